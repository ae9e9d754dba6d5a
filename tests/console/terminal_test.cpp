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
#include <string>

#include "console/program.h"
#include "console/renderer.h"

namespace korva::console {
namespace {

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
        ::alarm(10);
        ::_exit(run_program(ask_forever));
    }
    int status = -1;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return status;
}

TEST(TerminalHost, ClosedStandardDescriptorsEndTheSessionCleanly) {
    const struct {
        bool input;
        bool output;
    } cases[] = {{true, false}, {true, true}};
    for (const auto& c : cases) {
        const int status = run_with_closed(c.input, c.output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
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

// Keys from a pipe and the screen on a terminal, the terminal then left in its line mode: a quit
// signal (Ctrl-\ there) must give the terminal back before the program ends by it.
TEST(TerminalHost, QuitSignalGivesTheTerminalBack) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave_name = ::ptsname(master);
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        ::dup2(keys[0], STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::close(keys[0]);
        ::close(keys[1]);
        ::close(slave);
        ::close(master);
        ::setenv("TERM", "xterm", 1);  // a terminal that moves its cursor, whatever ran the test
        ::alarm(10);
        ::_exit(run_program(ask_forever));
    }
    ::close(keys[0]);
    std::string seen;
    EXPECT_TRUE(read_until(master, seen, "Press a key:"));
    ::kill(child, SIGQUIT);
    seen.clear();
    (void)read_until(master, seen, {});
    int status = -1;
    while (::waitpid(child, &status, 0) < 0) {
    }
    ::close(keys[1]);
    ::close(master);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(WEXITSTATUS(status)));
    EXPECT_NE(seen.find(escape::autowrap_on), std::string::npos);
    EXPECT_NE(seen.find(escape::show_cursor), std::string::npos);
}

}  // namespace
}  // namespace korva::console
