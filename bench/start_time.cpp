// Measures how long programs take from their start to a drawn screen, side by side: runs each
// on a fresh pseudo-terminal of 80 x 25 and reads what it draws until a marker text has appeared
// (or, with no marker, until the program ends, which is how `true` is timed). The programs take
// turns round by round, each round in a new order, so that whatever else the machine does falls
// on all of them alike. Each run is timed from the fork. The terminal is then hung up, as
// closing a terminal window does, and the time from the hang-up until the program has ended is
// taken too: the program leaves by an exception then, and that time shows what the first
// exception costs.
//
// Prints, for each program, the median and the best time to the marker in milliseconds, the
// median's ratio to the first program's (the reference, `true`) and the median time from the
// hang-up to the end.
//
// usage: korva_bench_start ROUNDS TARGET LABEL MARKER PROGRAM [LABEL MARKER PROGRAM]...
//   (MARKER "" waits for the end; TARGET is the ratio printed as the target, e.g. 1.3)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "median.h"

namespace {

using korva::bench::median;

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Program {
    std::string label;
    std::string marker;
    std::string path;
    std::vector<double> start_ms;
    std::vector<double> hang_up_ms;
};

// Waits for the child to end, up to `limit_ms`; true once it has been reaped.
bool reap_within(pid_t child, int limit_ms) {
    int status = 0;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const int ready = ::poll(&p, 1, limit_ms);
        ::close(pidfd);
        if (ready > 0) {
            return ::waitpid(child, &status, 0) == child;
        }
        return ::waitpid(child, &status, WNOHANG) == child;
    }
    for (int waited_us = 0; waited_us < limit_ms * 1000; waited_us += 100) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            return true;
        }
        ::usleep(100);
    }
    return false;
}

// One run; false when the marker never came.
bool run_once(Program& program) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    char* command[] = {program.path.data(), nullptr};
    const auto start = Clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) {
        execv(command[0], command);
        _exit(127);
    }
    std::string seen;
    bool found = false;
    const auto deadline = start + std::chrono::seconds(10);
    while (!found && Clock::now() < deadline) {
        pollfd descriptor{master, POLLIN, 0};
        if (poll(&descriptor, 1, 100) < 0 && errno != EINTR) {
            break;
        }
        if ((descriptor.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {  // the program ended (EIO on a closed pty)
            found = program.marker.empty();
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(got));
        found = !program.marker.empty() && seen.find(program.marker) != std::string::npos;
    }
    const auto stop = Clock::now();
    close(master);
    if (!reap_within(child, 2000)) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    const auto ended = Clock::now();
    if (!found) {
        return false;
    }
    program.start_ms.push_back(ms_between(start, stop));
    if (!program.marker.empty()) {
        program.hang_up_ms.push_back(ms_between(stop, ended));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 3) % 3 != 0) {
        std::fprintf(stderr,
                     "usage: korva_bench_start ROUNDS TARGET LABEL MARKER PROGRAM "
                     "[LABEL MARKER PROGRAM]...\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    const double target = std::atof(argv[2]);
    std::vector<Program> programs;
    for (int i = 3; i + 2 < argc; i += 3) {
        programs.push_back({argv[i], argv[i + 1], argv[i + 2], {}, {}});
    }
    // One round first that is not counted: it brings the programs into the page cache.
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& program =
                programs[(k + static_cast<std::size_t>(round + 1)) % programs.size()];
            const std::size_t kept = program.start_ms.size();
            if (!run_once(program)) {
                std::fprintf(stderr, "korva_bench_start: %s did not show \"%s\" within 10 s\n",
                             program.path.c_str(), program.marker.c_str());
                return 1;
            }
            if (round < 0) {
                program.start_ms.resize(kept);
                program.hang_up_ms.clear();
            }
        }
    }
    const double reference = median(programs.front().start_ms);
    std::printf("   %-20s %8s %8s %10s %10s\n", "", "median", "best", "x median", "hang-up");
    for (const Program& program : programs) {
        const double m = median(program.start_ms);
        std::printf("   %-20s %8.3f %8.3f %9.2fx", program.label.c_str(), m,
                    *std::min_element(program.start_ms.begin(), program.start_ms.end()),
                    m / reference);
        if (!program.hang_up_ms.empty()) {
            std::printf(" %10.3f   %s (target <= %.1f)", median(program.hang_up_ms),
                        m / reference <= target ? "within" : "MISSES", target);
        }
        std::printf("\n");
    }
    return 0;
}
