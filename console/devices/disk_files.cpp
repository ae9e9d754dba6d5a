// A disk file, written with write(2) as the report goes, so that what the console has flushed
// is in the file. Only a disk file will do: a pipe would hold the program in its open until a
// reader came, and a device would swallow the report or hold it back; neither is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "console/system_devices.h"
#include "posix_io.h"

namespace korva::console {
namespace {

class DiskFile : public ReportJob {
  public:
    DiskFile(int fd, std::string place) : fd_(fd), place_(std::move(place)) {}
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    // Dropped after a failure or unfinished: the descriptor goes, and there is no one left to
    // tell should closing it fail.
    ~DiskFile() override {
        if (fd_ >= 0) {
            (void)::close(fd_);
        }
    }

    // A part that fails may have reached the file in part (a full disk, a file-size limit):
    // held() says how much.
    std::string write(std::string_view report) override {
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
    std::string place() const override { return place_; }

    std::string finish() override {
        const int fd = std::exchange(fd_, -1);
        // On Linux the descriptor is gone even when close is interrupted.
        if (::close(fd) != 0 && errno != EINTR) {
            return posix_io::plain_reason(errno);
        }
        return {};
    }

  private:
    int fd_;
    std::string place_;
    Held held_;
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
    // Not emptied, and without waiting, until it is known to be a disk file: it may have
    // become something else since the look above.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO) {
        refuse(S_IFIFO);  // a pipe with no reader
        return opened;
    }
    if (fd < 0) {
        opened.reason = posix_io::plain_reason(errno);
        return opened;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        (void)::close(fd);
        refuse(info.st_mode);
        return opened;
    }
    // An empty file is left as it is: emptying one has the file system write the new report
    // out to the disk as soon as it is closed (a guard for programs that replace a file's
    // contents), which a report written to a new file is spared.
    const int flags = ::fcntl(fd, F_GETFL);
    if ((info.st_size != 0 && ::ftruncate(fd, 0) != 0) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        opened.reason = posix_io::plain_reason(errno);
        (void)::close(fd);
        return opened;
    }
    opened.job = std::make_unique<DiskFile>(fd, full_path(path));
    return opened;
}

}  // namespace korva::console
