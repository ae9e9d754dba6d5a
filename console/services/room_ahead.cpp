#include "console/room_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korva::console {

void RoomAhead::before_write(int fd, std::uint64_t end, std::size_t length, std::uint64_t most) {
    // A report of a few pages gains nothing, as a rule; past that the room taken at a time grows
    // with the report, from 4 MiB to 64 MiB, so that few steps are taken and little is left over.
    const std::uint64_t needed = end + length;
    if (refused_ || needed < worth_it_ || needed <= taken_to_) {
        return;
    }
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    constexpr std::uint64_t least_step = 4 << 20;
    constexpr std::uint64_t most_step = 64 << 20;
    const std::uint64_t to = std::min(needed + std::clamp(end, least_step, most_step), most);
    const std::uint64_t from = std::max(taken_to_, end);
    if (to <= from) {
        return;
    }
    int result = -1;
    do {
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                             static_cast<off_t>(to - from));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Not there, or no room for it: the writes find out what room there is themselves.
        refused_ = true;
        return;
    }
    taken_to_ = to;
#else
    (void)fd;
    (void)most;
    refused_ = true;
#endif
}

void RoomAhead::give_back(int fd) {
    if (taken_to_ == 0) {
        return;
    }
    taken_to_ = 0;
    // Cutting the file to its own size gives back the room taken past it.
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        int result = -1;
        do {
            result = ::ftruncate(fd, info.st_size);
        } while (result != 0 && errno == EINTR);
    }
}

}  // namespace korva::console
