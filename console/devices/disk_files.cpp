// A disk file, written with write(2) as the report goes, so that what the console has flushed
// is in the file. Only a disk file will do: a pipe would hold the program in its open until a
// reader came, and a device would swallow the report or hold it back; neither is written.
//
// One report at a time: the file is locked (flock) from its open to its close, so that a
// second program sending a report to the same file is refused at once and shows its report
// on the screen, rather than writing into the first one's. The lock is on the file itself, so
// a name that is a link to the file shares it with the file's own name, and the file keeps its
// identity (its links, owner and permissions) as it is replaced report by report. The earlier
// report stays as it was until the new one starts to go in: the file is emptied at the first
// write, never at the open, so that a program ended before any of its report was written
// leaves the file as it found it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/room_ahead.h"
#include "console/system_devices.h"
#include "posix_io.h"

namespace korva::console {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file's full path as the user would look for it: the folder the program runs in and the
// name, a link not followed. Only the name, should the folder have no name to give.
std::string full_path(const std::string& name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) {
        return name;
    }
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

class DiskFile : public ReportJob {
  public:
    // `created`: the file was not there before this open, and goes again should nothing of the
    // report ever be written to it.
    DiskFile(int fd, std::string path, bool created)
        : fd_(fd), path_(std::move(path)), created_(created) {}
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    // Dropped after a failure or unfinished: the descriptor goes, and there is no one left to
    // tell should closing it fail.
    ~DiskFile() override {
        if (fd_ < 0) {
            return;
        }
        if (written_to_) {
            room_.give_back(fd_);
        }
        if (created_ && !written_to_) {
            // Still locked, so no other report is in it: the file goes if the name still leads
            // to it. A link that named a file not yet there stays, and the file made at its end
            // goes: the link is as it was.
            struct stat mine {};
            struct stat named {};
            std::string made = path_;
            if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
                made = resolved;
                std::free(resolved);
            }
            if (::fstat(fd_, &mine) == 0 && ::lstat(made.c_str(), &named) == 0 &&
                same_file(mine, named)) {
                (void)::unlink(made.c_str());
            }
        }
        (void)::close(fd_);
    }

    // A part that fails may have reached the file in part (a full disk, a file-size limit):
    // held() says how much.
    std::string write(std::string_view report) override {
        if (report.empty()) {
            return {};
        }
        if (!written_to_) {
            written_to_ = true;
            if (const int error = empty_file()) {
                return posix_io::plain_reason(error);
            }
        }
        room_.before_write(fd_, held_.device_bytes, report.size());
        std::size_t written = 0;
        const int error = posix_io::write_all(fd_, report, &written);
        held_.device_bytes += written;
        if (error == 0) {
            return {};
        }
        held_.of_failed_part = device_bytes_within(report, written);
        return posix_io::plain_reason(error);
    }
    bool takes_device_text() const override { return true; }

    std::optional<Held> held() const override { return held_; }
    std::string place() const override { return full_path(path_); }

    std::string finish() override {
        room_.give_back(fd_);
        // A report whose file was removed or replaced by another program meanwhile is not where
        // the user will look for it: that is a failure, told as one.
        struct stat mine {};
        struct stat named {};
        const bool still_named = ::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 &&
                                 same_file(mine, named);
        const int fd = std::exchange(fd_, -1);
        // On Linux the descriptor is gone even when close is interrupted.
        if (::close(fd) != 0 && errno != EINTR) {
            return posix_io::plain_reason(errno);
        }
        return still_named ? std::string() : "it was removed or replaced meanwhile";
    }

    // Opened without waiting; written waiting, as a disk file always is. 0 or the errno.
    int wait_in_writes() const {
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return errno;
        }
        return 0;
    }

  private:
    // The earlier report goes as the new one starts. An empty file is left as it is: emptying
    // one has the file system write the new report out to the disk as soon as it is closed (a
    // guard for programs that replace a file's contents), which a report written to a new file
    // is spared. 0 or the errno.
    int empty_file() const {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            return errno;
        }
        if (info.st_size != 0 && ::ftruncate(fd_, 0) != 0) {
            return errno;
        }
        return 0;
    }

    int fd_;
    std::string path_;
    bool created_;
    bool written_to_ = false;  // a write has been made: the earlier contents are gone
    Held held_;
    RoomAhead room_;
};

// What a path that is not a disk file is, in a user's words.
std::string what_it_is(mode_t mode) {
    return S_ISFIFO(mode)   ? "a pipe"
           : S_ISCHR(mode)  ? "a device"
           : S_ISBLK(mode)  ? "a disk device"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISSOCK(mode) ? "a socket"
                            : "something else";
}

// Opens `path` for writing, without waiting, as it is or, when it is not there, created;
// `created` says which. -1 with errno set when it cannot be opened.
int open_for_report(const std::string& path, bool& created) {
    created = false;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    // Not there (or a link to nothing, whose target is then created). Should another program
    // create it in between, it is opened all the same and counted as new: it was not there
    // before either of them, and the one that gets the lock decides what becomes of it.
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    created = fd >= 0;
    return fd;
}

}  // namespace

ReportDevice::Opened DiskFiles::open(std::string_view name) {
    const std::string path(name);
    Opened opened;
    const auto refuse = [&opened](mode_t mode) {
        opened.not_a_file = true;
        opened.reason = what_it_is(mode);
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        refuse(info.st_mode);
        return opened;
    }
    // A file another program removed or replaced between this one's open and its lock is not
    // the file of that name any more: the name is opened again, a few times at most.
    constexpr int tries = 3;
    for (int attempt = 1;; ++attempt) {
        bool created = false;
        const int fd = open_for_report(path, created);
        if (fd < 0 && errno == ENXIO) {
            refuse(S_IFIFO);  // a pipe with no reader
            return opened;
        }
        if (fd < 0) {
            opened.reason = posix_io::plain_reason(errno);
            return opened;
        }
        // Not locked, and not written, until it is known to be a disk file: it may have become
        // something else since the look above.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            (void)::close(fd);
            refuse(info.st_mode);
            return opened;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                (void)::close(fd);
                opened.in_use = true;
                return opened;
            }
            // A file system that keeps no locks (ENOLCK, EOPNOTSUPP) still takes the report,
            // as it would have without them.
        }
        struct stat named {};
        if (attempt < tries && (::stat(path.c_str(), &named) != 0 || !same_file(info, named))) {
            (void)::close(fd);
            continue;
        }
        auto job = std::make_unique<DiskFile>(fd, path, created);
        if (const int error = job->wait_in_writes()) {
            opened.reason = posix_io::plain_reason(error);
            return opened;  // the job goes, and a file it created with it
        }
        opened.job = std::move(job);
        return opened;
    }
}

}  // namespace korva::console
