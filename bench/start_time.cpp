// Measures how long a program takes from its start to a drawn screen: runs it on a fresh
// pseudo-terminal of 80 x 25 and reads what it draws until a marker text has appeared (or, with
// no marker, until the program ends, which is how `true` is timed). Each run is timed from the
// fork; the median and the best of the runs are printed, in milliseconds.
//
// usage: korva_bench_start RUNS MARKER PROGRAM [ARGS...]     (MARKER "" waits for the end)
#include <pty.h>
#include <signal.h>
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

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

// One run; returns milliseconds, or a negative value when the marker never came.
double run_once(const std::string& marker, char** command) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = Clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    std::string seen;
    bool found = false;
    const auto deadline = start + std::chrono::seconds(10);
    while (!found && Clock::now() < deadline) {
        pollfd descriptor{master, POLLIN, 0};
        if (poll(&descriptor, 1, 100) < 0 && errno != EINTR)
            break;
        if ((descriptor.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {  // the program ended (EIO on a closed pty)
            found = marker.empty();
            break;
        }
        seen.append(buffer, static_cast<std::size_t>(got));
        found = !marker.empty() && seen.find(marker) != std::string::npos;
    }
    const auto stop = Clock::now();
    // Hang the terminal up, as closing a terminal window does, and collect the child.
    close(master);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        if (i == 199) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        usleep(10000);
    }
    if (!found)
        return -1;
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: korva_bench_start RUNS MARKER PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string marker = argv[2];
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = run_once(marker, argv + 3);
        if (ms < 0) {
            std::fprintf(stderr, "korva_bench_start: %s did not show \"%s\" within 10 s\n", argv[3],
                         marker.c_str());
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.3f %.3f\n", times[times.size() / 2], times.front());
    return 0;
}
