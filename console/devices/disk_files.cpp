// A disk file, written with write(2) as the report goes, so that what the console has flushed
// is in the file.
#include "console/system_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "posix_io.h"

namespace korva::console {
namespace {

class DiskFile : public ReportJob {
  public:
    explicit DiskFile(int fd) : fd_(fd) {}
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    // Dropped after a failure or unfinished: the descriptor goes, and there is no one left to
    // tell should closing it fail.
    ~DiskFile() override {
        if (fd_ >= 0) {
            (void)::close(fd_);
        }
    }

    std::string write(std::string_view report) override {
        const int error = posix_io::write_all(fd_, device_text(report));
        return error == 0 ? std::string() : posix_io::plain_reason(error);
    }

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
};

}  // namespace

ReportDevice::Opened DiskFiles::open(std::string_view name) {
    const std::string path(name);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    Opened opened;
    if (fd < 0) {
        opened.reason = posix_io::plain_reason(errno);
    } else {
        opened.job = std::make_unique<DiskFile>(fd);
    }
    return opened;
}

}  // namespace korva::console
