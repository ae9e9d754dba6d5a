// The date every host gives unless it knows better: today on the local clock.
#include "console/host.h"

namespace korva::console {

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
