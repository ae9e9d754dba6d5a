// Times a report in a terminal as a person at it waits for it: the program runs on a fresh
// pseudo-terminal of 80 x 25 whose other end only drains what is written to it (as fast as the
// kernel hands it over, the way a fast terminal reads), and each answer of a scripted session
// is typed as soon as its question has been drawn. The time is taken from the fork to the
// moment the script's marker text has come through: the whole run up to it, the screen's work
// included. Runs of several scripts take turns round by round, each round in a new order, so
// that whatever else the machine does falls on all of them alike.
//
// A script is a text file of steps, one a line: the text to wait for, a tab, and the line to
// type (sent with a carriage return, as ENTER). A step whose line starts with "!" stops the
// clock when its text comes (the rest of the line is typed all the same), and the steps after
// it end the session. The texts are looked for in the
// stream with its escape sequences left out: the program draws each row's changed run of
// cells as one run of characters, with a change of colour where the row changes colour.
//
// A file named for a session (its report's file, say) is removed before each of its runs and
// outside its time, so that a report can be timed written new beside one that replaces it.
//
// Prints, for each script, its label, the median time in seconds and the largest peak RSS in
// KiB of its runs.
//
// usage: korva_bench_screen ROUNDS PROGRAM LABEL DIR SCRIPT REMOVE [LABEL DIR SCRIPT REMOVE]...
//   (REMOVE may be "-" for none)
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "median.h"

namespace {

using korva::bench::median;

using Clock = std::chrono::steady_clock;

struct Step {
    std::string wait_for;
    std::string type;  // after a "!", which stops the clock
};

struct Session {
    std::string label;
    std::string dir;
    std::vector<Step> steps;
    std::string remove;
    std::vector<double> seconds;
    long peak_kib = 0;
};

std::vector<Step> read_script(const char* path) {
    std::ifstream in(path);
    std::vector<Step> steps;
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        steps.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return steps;
}

// The characters of a stream, its escape sequences left out, read as they come.
class Characters {
  public:
    void feed(const char* bytes, std::size_t length, std::string& out) {
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            switch (state_) {
                case State::text:
                    if (c == 0x1B) {
                        state_ = State::escape;
                    } else if (c >= 0x20) {
                        out.push_back(static_cast<char>(c));
                    }
                    break;
                case State::escape:
                    // A control sequence runs to its final byte; any other ends at the next byte.
                    state_ = c == '[' ? State::control : State::text;
                    break;
                case State::control:
                    if (c >= 0x40 && c <= 0x7E) {
                        state_ = State::text;
                    }
                    break;
            }
        }
    }

  private:
    enum class State { text, escape, control };
    State state_ = State::text;
};

void type(int master, const std::string& text) {
    const std::string line = text + "\r";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t put = ::write(master, line.data() + done, line.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<std::size_t>(put);
    }
}

// One run; false when a step's text never came.
bool run_once(const std::string& program, Session& session) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    if (session.remove != "-") {
        ::unlink(session.remove.c_str());
    }
    const auto start = Clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    if (child == 0) {
        if (::chdir(session.dir.c_str()) != 0) {
            _exit(126);
        }
        ::setenv("TERM", "xterm-256color", 1);
        char* command[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(command[0], command);
        _exit(127);
    }
    // Only the stream since the last step's text is searched, with room for a text cut in two
    // by a read.
    std::string seen;
    Characters characters;
    std::size_t step = 0;
    double stopped = -1;
    const auto deadline = start + std::chrono::seconds(600);
    static char buffer[1 << 16];
    while (step < session.steps.size() && Clock::now() < deadline) {
        pollfd descriptor{master, POLLIN, 0};
        if (::poll(&descriptor, 1, 1000) < 0 && errno != EINTR) {
            break;
        }
        if ((descriptor.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {  // the program ended (EIO on a closed pty)
            break;
        }
        characters.feed(buffer, static_cast<std::size_t>(got), seen);
        while (step < session.steps.size()) {
            const Step& next = session.steps[step];
            const auto at = seen.find(next.wait_for);
            if (at == std::string::npos) {
                const std::size_t keep = next.wait_for.size();
                if (seen.size() > keep) {
                    seen.erase(0, seen.size() - keep);
                }
                break;
            }
            seen.erase(0, at + next.wait_for.size());
            if (next.type.starts_with('!')) {
                stopped = std::chrono::duration<double>(Clock::now() - start).count();
                type(master, next.type.substr(1));
            } else {
                type(master, next.type);
            }
            ++step;
        }
    }
    const bool finished = step == session.steps.size();
    // The session's last answers end the program; a run that went wrong is ended here.
    int status = 0;
    rusage usage{};
    for (int waited_ms = 0; ::wait4(child, &status, WNOHANG, &usage) != child; ++waited_ms) {
        if (waited_ms == 5000) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            break;
        }
        char drain[4096];
        pollfd descriptor{master, POLLIN, 0};
        if (::poll(&descriptor, 1, 1) > 0 && ::read(master, drain, sizeof drain) <= 0) {
            ::wait4(child, &status, 0, &usage);
            break;
        }
    }
    ::close(master);
    if (!finished || stopped < 0) {
        std::fprintf(stderr, "korva_bench_screen: no \"%s\" came\n",
                     step < session.steps.size() ? session.steps[step].wait_for.c_str() : "");
        return false;
    }
    session.seconds.push_back(stopped);
    session.peak_kib = std::max(session.peak_kib, usage.ru_maxrss);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || (argc - 3) % 4 != 0) {
        std::fprintf(stderr,
                     "usage: korva_bench_screen ROUNDS PROGRAM LABEL DIR SCRIPT REMOVE "
                     "[LABEL DIR SCRIPT REMOVE]...\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    const std::string program = argv[2];
    std::vector<Session> sessions;
    for (int i = 3; i + 3 < argc; i += 4) {
        sessions.push_back({argv[i], argv[i + 1], read_script(argv[i + 2]), argv[i + 3], {}, 0});
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < sessions.size(); ++k) {
            Session& session = sessions[(k + static_cast<std::size_t>(round)) % sessions.size()];
            if (!run_once(program, session)) {
                std::fprintf(stderr,
                             "korva_bench_screen: %s: the session of %s did not run "
                             "through\n",
                             program.c_str(), session.label.c_str());
                return 1;
            }
        }
    }
    for (const Session& session : sessions) {
        std::printf("%s %.6f %ld\n", session.label.c_str(), median(session.seconds),
                    session.peak_kib);
    }
    return 0;
}
