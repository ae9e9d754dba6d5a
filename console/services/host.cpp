// What every host does unless it knows better: today on the local clock, and a plain wait
// that shows nothing and watches no keys; and the Ctrl-C every host obeys.
#include "console/host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace korva::console {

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
