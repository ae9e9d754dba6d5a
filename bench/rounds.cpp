// Times whole processes side by side: each command runs once a round, the commands taking turns
// (each round in a new order), so that whatever else the machine does falls on all of them
// alike. Each run is timed from the fork to the end of the process, as a user waits for it, with
// its standard input from a file and its standard output and error thrown away; a file named
// for it is removed before each run and outside its time (a report that finds no korva.prn, a
// floor that finds no output file), so that no run pays for emptying what the one before wrote.
//
// Prints one line for each command: its name, then the median wall time, the median user and
// system CPU times in seconds, and the largest peak RSS in KiB of its runs.
//
// usage: korva_bench_rounds ROUNDS COMMAND [; COMMAND]...
//   COMMAND: NAME DIR STDIN REMOVE PATH_PREFIX PROGRAM [ARG]...
//   (STDIN, REMOVE and PATH_PREFIX may be "-" for none; a lone ";" ends a command)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

struct Command {
    std::string name;
    std::string dir;
    std::string stdin_file;
    std::string remove;
    std::string path_prefix;
    std::vector<std::string> argv;
    std::vector<double> wall;
    std::vector<double> user;
    std::vector<double> system;
    long peak_kib = 0;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

bool run_once(Command& c) {
    if (c.remove != "-") {
        ::unlink(c.remove.c_str());
    }
    std::vector<char*> argv;
    for (std::string& arg : c.argv) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::string path = c.path_prefix == "-" ? "" : c.path_prefix + ":";
    path += std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    const auto started = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        const int in = ::open(c.stdin_file == "-" ? "/dev/null" : c.stdin_file.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || ::chdir(c.dir.c_str()) != 0) {
            ::_exit(126);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("PATH", path.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return false;
    }
    const std::chrono::duration<double> took = Clock::now() - started;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s ended with status %d\n", c.name.c_str(), status);
        return false;
    }
    c.wall.push_back(took.count());
    c.user.push_back(seconds(usage.ru_utime));
    c.system.push_back(seconds(usage.ru_stime));
    c.peak_kib = std::max(c.peak_kib, usage.ru_maxrss);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: korva_bench_rounds ROUNDS NAME DIR STDIN REMOVE PATH_PREFIX PROGRAM "
                     "[ARG]... [; NAME ...]\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 2; i < argc;) {
        if (argc - i < 6) {
            std::fprintf(stderr,
                         "bench: a command needs NAME DIR STDIN REMOVE PATH_PREFIX PROGRAM\n");
            return 2;
        }
        Command c;
        c.name = argv[i];
        c.dir = argv[i + 1];
        c.stdin_file = argv[i + 2];
        c.remove = argv[i + 3];
        c.path_prefix = argv[i + 4];
        i += 5;
        for (; i < argc && std::strcmp(argv[i], ";") != 0; ++i) {
            c.argv.emplace_back(argv[i]);
        }
        ++i;  // the ";"
        commands.push_back(std::move(c));
    }
    std::vector<std::size_t> order(commands.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    for (int round = 0; round < rounds; ++round) {
        // A new order each round: no command always runs right after the same one.
        std::rotate(order.begin(), order.begin() + (round % static_cast<int>(order.size())),
                    order.end());
        for (const std::size_t k : order) {
            if (!run_once(commands[k])) {
                return 1;
            }
        }
        if (round % 2 == 1) {
            std::reverse(order.begin(), order.end());
        }
    }
    for (const Command& c : commands) {
        std::printf("%s %.6f %.6f %.6f %ld\n", c.name.c_str(), median(c.wall), median(c.user),
                    median(c.system), c.peak_kib);
    }
    return 0;
}
