/*
 * Moves bytes to and from file descriptors and turns error codes into short phrases. Writing and
 * reading back both loop until the whole amount is done, because a single system call may transfer
 * less than asked, and both return the error code as their result. The temporary file's maker
 * instead returns null and leaves the code in errno. Either kind of code can be given to
 * plain_reason for display.
 */
#include "posix_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korva::console::posix_io {

int write_all(int fd, std::string_view bytes, std::size_t* written) {
    std::size_t count = 0;
    int error = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO is reported in its place; going on could loop
            // forever.
            error = n < 0 ? errno : EIO;
            break;
        }
        count += static_cast<std::size_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Stored on failure too: if 6 of 10 bytes go out before ENOSPC, the caller gets 6 along with
    // the error.
    if (written != nullptr) {
        *written = count;
    }
    return error;
}

std::string plain_reason(int error) {
    switch (error) {
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "disk quota used up";
        case EFBIG:
            return "file too large";
        case EROFS:
            return "disk write-protected";
        case EACCES:
        case EPERM:
            return "no permission";
        case ENOENT:
            return "no such folder";
        case ENOTDIR:
            return "path is not a folder";
        case EISDIR:
            return "it is a folder";
        case EIO:
            return "device error";
        default:
            break;
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::FILE* private_tmpfile() {
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
        // The present flags are read first so that setting FD_CLOEXEC keeps the others.
        const int flags = ::fcntl(fileno(file), F_GETFD);
        if (flags < 0 || ::fcntl(fileno(file), F_SETFD, flags | FD_CLOEXEC) < 0) {
            // fclose may change errno, so the code of the failed fcntl is kept across it.
            const int error = errno;
            (void)std::fclose(file);
            errno = error;
            return nullptr;
        }
    }
    return file;
}

int read_back(int fd, std::size_t size, const std::function<int(std::string_view)>& take) {
    char chunk[8192];
    std::size_t offset = 0;
    while (offset < size) {
        // pread leaves the descriptor's own offset alone. A size of 10000 is asked for as 8192
        // bytes, then 1808; a short read just makes more rounds.
        const ssize_t got =
            ::pread(fd, chunk, std::min(sizeof chunk, size - offset), static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return EIO;  // the file is shorter than what was written to it
        }
        // The view points into `chunk`, which the next round overwrites, so `take` must use or
        // copy the bytes before it returns.
        if (const int error = take(std::string_view(chunk, static_cast<std::size_t>(got)))) {
            return error;
        }
        offset += static_cast<std::size_t>(got);
    }
    return 0;
}

}  // namespace korva::console::posix_io
