// What every host does unless it knows better: today on the local clock, and a plain wait.
#include "console/host.h"

#include <poll.h>

#include <cerrno>

namespace korva::console {

void Host::wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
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
