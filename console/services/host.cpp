// What every host does unless it knows better: today on the local clock, and a plain wait
// that shows nothing and watches no keys; and the Ctrl-C every host obeys.
#include "console/host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace korva::console {

int open_unnamed_temp_file(std::string& why) {
    const char* folder = std::getenv("TMPDIR");
    const bool named = folder != nullptr && *folder != '\0';
    std::string name = named ? folder : "/tmp";
    const std::string shown = named ? "TMPDIR" : "/tmp";
    name += "/korva-report-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // not handed to lp
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? shown + " is missing"
              : errno == EACCES || errno == EPERM || errno == EROFS
                  ? shown + " is not writable"
                  : shown + ": " + std::strerror(errno);
        return -1;
    }
    ::unlink(name.c_str());
    return fd;
}

void end_on_ctrl_c(std::deque<int>& keys) {
    if (std::find(keys.begin(), keys.end(), host_key::ctrl_c) != keys.end()) {
        keys.clear();
        throw Interrupted{SIGINT};
    }
}

bool Host::wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

Host::Waited Host::wait_for_device(int fd, int timeout_ms, DeviceWait how) {
    (void)how;
    return wait_readable(fd, timeout_ms) ? Waited::ready : Waited::timed_out;
}

std::tm Host::today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        // No local time to be had: the universal date is the next best thing.
        gmtime_r(&now, &local);
    }
    return local;
}

}  // namespace korva::console
