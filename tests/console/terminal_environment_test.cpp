// The real terminal host as TERM, NO_COLOR and the way it was started make it: a session runs in
// a child on a pseudo-terminal of the test's own, and the test reads every byte that reached
// the terminal (and standard output, when that is a pipe). An alarm in the child bounds a hang.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/program.h"
#include "console/screen_driver.h"
#include "tests/support/screen_expect.h"
#include "tests/support/temp_folder.h"

namespace korva::screen_files {
std::vector<std::pair<std::string_view, std::string_view>> demo_screens();
}

namespace korva::console {
namespace {

using korva::testing::occurrences;

const ScreenSet& demo_set() {
    static const ScreenSet set = [] {
        ScreenSet s;
        for (const auto& [name, contents] : screen_files::demo_screens()) {
            s.add_file(name, contents);
        }
        return s;
    }();
    return set;
}

// A coloured screen, a question, and the end.
void show_and_ask(Console& console) {
    console.console_write(screen_request("DEMO"));
    console.set_cursor(22, 2);
    console.console_write("Answer: ");
    char answer = 0;
    (void)console.console_scan("%c", &answer);
    console.console_write("Thank you.\n");
}

// The same, then one more question: its frame shows only if the output still flows.
void show_and_ask_again(Console& console) {
    show_and_ask(console);
    console.console_write("Again: ");
    char answer = 0;
    (void)console.console_scan("%c", &answer);
}

using Environment = std::vector<std::pair<const char*, std::optional<std::string>>>;

struct Session {
    std::string terminal;  // every byte that reached the pseudo-terminal
    std::string output;    // standard output, when it was a pipe or a file
    int status = -1;
};

// Where standard output goes; the keyboard is always the pseudo-terminal.
enum class Output { terminal, pipe, file };

// Reads `fd` into `into` as far as it goes now; false once it is closed (EIO on a
// pseudo-terminal whose other side is closed).
bool read_some(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && errno == EINTR;
}

// Runs show_and_ask with the keyboard on a pseudo-terminal and the output there too, or on a
// pipe or a file; `answer` is typed once "Answer:" has come. With another `shell`, `again` is
// typed once "Again:" has come.
Session run_session(const Environment& environment, Output where, const std::string& answer,
                    void (*shell)(Console&) = show_and_ask, const std::string& again = {}) {
    Session session;
    const bool output_to_pipe = where == Output::pipe;
    const korva::testing::TempFolder folder("korva-output");
    const std::string file_name = folder / "output";
    int file = -1;
    if (where == Output::file) {
        file = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(file, 0);
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    const std::string slave_name = ::ptsname(master);
    int out[2] = {-1, -1};
    if (output_to_pipe) {
        EXPECT_EQ(::pipe(out), 0);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int slave = ::open(slave_name.c_str(), O_RDWR);  // the controlling terminal
        ::dup2(slave, STDIN_FILENO);
        ::dup2(output_to_pipe ? out[1] : file >= 0 ? file : slave, STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        for (const int fd : {slave, null, master, out[0], out[1], file}) {
            if (fd > STDERR_FILENO) {
                ::close(fd);
            }
        }
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        for (const auto& [name, value] : environment) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        ::alarm(60);  // a session that hangs is ended, with room for a loaded machine
        ::_exit(run_program(shell, &demo_set()));
    }
    if (output_to_pipe) {
        ::close(out[1]);
    }
    std::vector<pollfd> fds = {{master, POLLIN, 0}};
    if (output_to_pipe) {
        fds.push_back({out[0], POLLIN, 0});
    }
    bool typed = false;
    bool typed_again = false;
    if (where == Output::file) {
        // The question goes to the file; the answer is typed once it is there, so that the
        // terminal's echo, if any, is the one the program left it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!typed && std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(file_name, std::ios::binary);
            const std::string so_far{std::istreambuf_iterator<char>(in), {}};
            if (so_far.find("Answer:") != std::string::npos) {
                typed = true;
                EXPECT_EQ(::write(master, answer.data(), answer.size()),
                          static_cast<ssize_t>(answer.size()));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    while (fds[0].fd >= 0 || (fds.size() > 1 && fds[1].fd >= 0)) {
        if (::poll(fds.data(), fds.size(), 60'000) <= 0) {
            ADD_FAILURE() << "the session neither ended nor wrote";
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 &&
                !read_some(fds[i].fd, i == 0 ? session.terminal : session.output)) {
                fds[i].fd = -1;
            }
        }
        if (!typed && (session.terminal + session.output).find("Answer:") != std::string::npos) {
            typed = true;
            EXPECT_EQ(::write(master, answer.data(), answer.size()),
                      static_cast<ssize_t>(answer.size()));
        }
        if (typed && !again.empty() && !typed_again &&
            (session.terminal + session.output).find("Again:") != std::string::npos) {
            typed_again = true;
            EXPECT_EQ(::write(master, again.data(), again.size()),
                      static_cast<ssize_t>(again.size()));
        }
    }
    EXPECT_TRUE(typed) << "the question never came";
    EXPECT_TRUE(again.empty() || typed_again) << "the second question never came";
    ::close(master);
    if (output_to_pipe) {
        ::close(out[0]);
    }
    while (::waitpid(child, &session.status, 0) < 0 && errno == EINTR) {
    }
    if (file >= 0) {
        std::ifstream in(file_name, std::ios::binary);
        session.output.assign(std::istreambuf_iterator<char>(in), {});
        ::close(file);
    }
    EXPECT_TRUE(WIFEXITED(session.status) && WEXITSTATUS(session.status) == 0)
        << "status " << session.status;
    return session;
}

// The colour sequences among the bytes: SGR with parameters (ESC [ m alone is a reset).
int colour_sequences(const std::string& bytes) {
    int count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 2)) {
        std::size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
            ++end;
        }
        if (end < bytes.size() && bytes[end] == 'm' && end > at + 2) {
            ++count;
        }
    }
    return count;
}

TEST(TerminalEnvironment, ATerminalThatCannotMoveItsCursorGetsThePlainTranscript) {
    const struct {
        const char* what;
        std::optional<std::string> term;
    } cases[] = {{"TERM=dumb", "dumb"},
                 {"TERM unset", std::nullopt},
                 {"TERM unknown", "no-such-terminal-type"},
                 {"TERM empty", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Session s = run_session({{"TERM", c.term}}, Output::terminal, "qwerty\r");
        EXPECT_EQ(s.terminal.find('\x1b'), std::string::npos) << s.terminal;
        EXPECT_NE(s.terminal.find("DEMONSTRATION SCREEN"), std::string::npos) << s.terminal;
        EXPECT_NE(s.terminal.find("Thank you."), std::string::npos) << s.terminal;
        // The terminal's own echo is off: the transcript alone shows what was typed.
        EXPECT_EQ(occurrences(s.terminal, "qwerty"), 1) << s.terminal;
    }
}

TEST(TerminalEnvironment, NoColorGivesNoColourSequence) {
    const Session coloured =
        run_session({{"TERM", "xterm"}, {"NO_COLOR", ""}}, Output::terminal, "a\r");
    EXPECT_GT(colour_sequences(coloured.terminal), 0) << "an empty NO_COLOR asks nothing";
    // Stored screens paint their ordinary cells too (light grey on black), as every other.
    EXPECT_NE(coloured.terminal.find(";37;40m"), std::string::npos) << coloured.terminal;
    const Session plain =
        run_session({{"TERM", "xterm"}, {"NO_COLOR", "1"}}, Output::terminal, "a\r");
    EXPECT_EQ(colour_sequences(plain.terminal), 0) << plain.terminal;
    EXPECT_NE(plain.terminal.find("DEMONSTRATION SCREEN"), std::string::npos);
}

// On a terminal taken over, Ctrl-S is a key like any other: with the terminal's flow control
// left on it would stop the output, and the screen would freeze until a Ctrl-Q.
TEST(TerminalEnvironment, CtrlSTypedDoesNotFreezeTheScreen) {
    const Session s =
        run_session({{"TERM", "xterm"}}, Output::terminal, "\x13\r", show_and_ask_again, "y\r");
    EXPECT_NE(s.terminal.find("Again:"), std::string::npos) << "the output stopped at Ctrl-S";
}

// korva | tee log: the keyboard a terminal, the output a pipe that shows on that terminal too.
// The answer must reach the terminal and the pipe once between them, not once each.
TEST(TerminalEnvironment, KeyboardATerminalAndOutputAPipeShowEachAnswerOnce) {
    const Session s = run_session({{"TERM", "xterm"}}, Output::pipe, "qwerty\r");
    EXPECT_EQ(occurrences(s.terminal + s.output, "qwerty"), 1)
        << "terminal: " << s.terminal << "\noutput: " << s.output;
    EXPECT_EQ(s.output.find('\x1b'), std::string::npos);
    EXPECT_NE(s.output.find("Answer: qwerty"), std::string::npos) << s.output;
}

// korva > file: the transcript goes where nobody sees it as it is typed, so the terminal keeps
// its line mode and its own echo.
TEST(TerminalEnvironment, OutputToAFileLeavesTheKeyboardItsEcho) {
    const Session s = run_session({{"TERM", "xterm"}}, Output::file, "qwerty\r");
    EXPECT_EQ(occurrences(s.terminal, "qwerty"), 1) << s.terminal;
    EXPECT_NE(s.output.find("Answer: qwerty"), std::string::npos) << s.output;
}

}  // namespace
}  // namespace korva::console
