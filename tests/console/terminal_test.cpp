// The real terminal host started the ways a program can be started from a script or a service
// (standard input, or standard input and output, closed), and ended by a signal while it draws
// on a terminal. Each run is a child process, so the descriptors and signal handlers it changes
// are its own; an alarm in the child bounds a hang.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/program.h"
#include "console/renderer.h"
#include "console/terminal.h"

namespace korva::console {
namespace {

// The seconds a child of a test may run before it is ended as hung: a session of a few
// questions, with room for a machine loaded several times over its cores.
constexpr unsigned hang_limit = 60;

// A shell that asks for keys without end: only the end of the input can stop it.
void ask_forever(Console& console) {
    for (;;) {
        console.console_write("Press a key: ");
        char answer = 0;
        (void)console.console_scan("%c", &answer);
    }
}

// Runs the shell in a child with the given standard descriptors closed (the rest on
// /dev/null); the child's wait status.
int run_with_closed(bool close_input, bool close_output) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);  // the note on a vanished output is not the test's
        ::close(null);
        if (close_input) {
            ::close(STDIN_FILENO);
        }
        if (close_output) {
            ::close(STDOUT_FILENO);
        }
        ::alarm(hang_limit);
        ::_exit(run_program(ask_forever));
    }
    int status = -1;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return status;
}

// Input closed cannot be read at all, which ends the program as a failure does (status 1), as
// an output closed does, which can reach no one; neither holds the program.
TEST(TerminalHost, ClosedStandardDescriptorsEndTheSession) {
    const struct {
        bool input;
        bool output;
        int status;
    } cases[] = {{true, false, 1}, {true, true, 1}};
    for (const auto& c : cases) {
        const int status = run_with_closed(c.input, c.output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
            << "input closed " << c.input << ", output closed " << c.output << ": "
            << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                    : "status " + std::to_string(WEXITSTATUS(status)));
    }
}

// Reads the pseudo-terminal's output until `text` has come (empty: until the child's side is
// gone); false if it never came.
bool read_until(int master, std::string& seen, std::string_view text) {
    char buffer[4096];
    while (text.empty() || seen.find(text) == std::string::npos) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text.empty();  // EIO: every descriptor of the child's side is closed
        }
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// A new pseudo-terminal: its master side, and the name of its slave side in `slave_name`; -1 if
// there is none.
int open_terminal(std::string& slave_name) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0) {
        return -1;
    }
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave_name = ::ptsname(master);
    return master;
}

// In a child: keys and screen both on the terminal of that name, one that moves its cursor
// whatever ran the test.
void on_terminal(const std::string& slave_name) {
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    ::setenv("TERM", "xterm", 1);
}

// Keys and the screen on a terminal: `sig` is sent once the prompt is drawn. The child's wait
// status, and what it wrote after the signal.
struct SignalledSession {
    int status = -1;
    std::string written_after;
};

SignalledSession end_drawn_session_by(int sig) {
    SignalledSession session;
    std::string slave_name;
    const int master = open_terminal(slave_name);
    if (master < 0) {
        return session;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::close(master);
        on_terminal(slave_name);
        ::alarm(hang_limit);
        ::_exit(run_program(ask_forever));
    }
    std::string seen;
    EXPECT_TRUE(read_until(master, seen, "Press a key:"));
    ::kill(child, sig);
    (void)read_until(master, session.written_after, {});
    while (::waitpid(child, &session.status, 0) < 0) {
    }
    ::close(master);
    return session;
}

std::string ending_of(int status) {
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                               : "status " + std::to_string(WEXITSTATUS(status));
}

// A quit signal (a kill -QUIT) must give the terminal back before the program ends by it.
TEST(TerminalHost, QuitSignalGivesTheTerminalBack) {
    const SignalledSession session = end_drawn_session_by(SIGQUIT);
    const int status = session.status;
    const std::string& seen = session.written_after;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << ending_of(status);
    EXPECT_NE(seen.find(escape::autowrap_on), std::string::npos);
    EXPECT_NE(seen.find(escape::show_cursor), std::string::npos);
}

// Every other signal whose default ends a program (a kill -USR1, timeout -s ALRM, a CPU-time
// limit's SIGXCPU) gives the terminal back too, and the program still ends by that signal.
TEST(TerminalHost, EveryOtherEndingSignalGivesTheTerminalBack) {
    for (const int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
        const SignalledSession session = end_drawn_session_by(sig);
        const int status = session.status;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << ::strsignal(sig) << ": " << ending_of(status);
        EXPECT_NE(session.written_after.find(escape::autowrap_on), std::string::npos)
            << ::strsignal(sig);
        EXPECT_NE(session.written_after.find(escape::show_cursor), std::string::npos)
            << ::strsignal(sig);
    }
}

// The take-over's own bytes (the alternate screen, autowrap off) wait to go out with the first
// frame. A program that ends, or crashes, before drawing anything must still send them first, so
// the terminal sees the screen entered and left again, the same bytes either way. Keys and screen
// are a terminal here; the child's wait status and everything it wrote.
SignalledSession take_over_and_leave(bool crash) {
    SignalledSession session;
    std::string slave_name;
    const int master = open_terminal(slave_name);
    if (master < 0) {
        return session;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::close(master);
        on_terminal(slave_name);
        ::alarm(hang_limit);
        {
            Terminal terminal;
            if (crash) {
                std::abort();
            }
        }
        ::_exit(0);
    }
    (void)read_until(master, session.written_after, {});
    while (::waitpid(child, &session.status, 0) < 0) {
    }
    ::close(master);
    return session;
}

TEST(TerminalHost, EndOrCrashBeforeTheFirstFrameLeavesTheScreenAsEntered) {
    const SignalledSession ended = take_over_and_leave(false);
    EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0)
        << ending_of(ended.status);
    const std::string entered =
        std::string(escape::enter_alternate_screen) + std::string(escape::autowrap_off);
    const std::string left =
        std::string(escape::autowrap_on) + std::string(escape::leave_alternate_screen);
    const std::string& seen = ended.written_after;
    EXPECT_EQ(seen.rfind(entered, 0), 0u) << seen;
    ASSERT_GE(seen.size(), entered.size() + left.size()) << seen;
    EXPECT_EQ(seen.substr(seen.size() - left.size()), left) << seen;
    EXPECT_NE(seen.find(escape::show_cursor), std::string::npos) << seen;
#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer keeps an abort's handling to itself
    const SignalledSession crashed = take_over_and_leave(true);
    EXPECT_TRUE(WIFSIGNALED(crashed.status) && WTERMSIG(crashed.status) == SIGABRT)
        << ending_of(crashed.status);
    EXPECT_EQ(crashed.written_after, seen);
#endif
}

// A signal the program was started with ignored (nohup's hang-up) stays ignored through the
// take-over; the others are the terminal's while it is taken over, and every one is as it was
// once it is given back. The child on a terminal exits with a bit set for each fault it saw.
TEST(TerminalHost, SignalsIgnoredAtTheStartStayIgnored) {
    std::string slave_name;
    const int master = open_terminal(slave_name);
    ASSERT_GE(master, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        on_terminal(slave_name);
        ::alarm(hang_limit);
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
        const auto handler = [](int sig) {
            struct sigaction now {};
            ::sigaction(sig, nullptr, &now);
            return now.sa_handler;
        };
        int faults = 0;
        {
            Terminal terminal;
            faults |= handler(SIGHUP) != SIG_IGN ? 1 : 0;
            faults |= handler(SIGTERM) == SIG_DFL || handler(SIGTERM) == SIG_IGN ? 2 : 0;
        }
        faults |= handler(SIGHUP) != SIG_IGN ? 4 : 0;
        faults |= handler(SIGTERM) != SIG_DFL ? 8 : 0;
        ::_exit(faults);
    }
    std::string seen;
    (void)read_until(master, seen, {});
    int status = -1;
    while (::waitpid(child, &status, 0) < 0) {
    }
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending_of(status);
}

}  // namespace
}  // namespace korva::console
