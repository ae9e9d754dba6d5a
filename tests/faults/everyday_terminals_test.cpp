// The programs on the terminals people start them in: a window of 80 x 24, `script` passing the
// end of its input on as Ctrl-D, answers piped in with a terminal for the output, a locale
// without UTF-8, and names typed in Latin-1 and in UTF-8 that must reach korva.prn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "fault_support.h"
#include "tests/support/tmux_session.h"

namespace korva::faults {
namespace {

using namespace std::chrono_literals;
using korva::testing::TmuxSession;

std::string shown(const std::vector<std::string>& rows) {
    std::string text = "the pane shows:\n";
    for (const auto& row : rows) {
        text += "|" + row + "\n";
    }
    return text;
}

struct Question {
    std::string text;   // on the cursor's row, ending just before the cursor
    std::string reply;  // then typed, and the line ended
};

struct Calculation {
    const char* name;
    const char* program;
    std::vector<Question> questions;
};

const std::vector<Calculation> calculations = {
    {"korva",
     KORVA_PROGRAM,
     {
         {"Press ENTER to start", ""},
         {"Please Enter Your Selection and then hit <ENTER>", "1"},
         {"Who is this Report Prepared for?", "Jo Smith"},
         {"Enter Loan Amount:", "100000"},
         {"Enter Interest Rate:", ".12"},
         {"Enter the Period in Years:", "30"},
         {"Do you wish the output to go to the printer? (Y or N):", "n"},
         {"Do You Wish to Change Any Variables? <Y or N>", "n"},
         {"Do You Want A Complete Amortization Schedule? <  Y or N >", "y"},
         {"PRESS RETURN TO CONTINUE", ""},
         {"Do You Want A Period Summary Schedule? <  Y or N >", "n"},
         {"Would you like to return to the main menu? (Y or N)", "n"},
     }},
    {"korvascr",
     KORVASCR_PROGRAM,
     {
         {"Press ENTER to start ►", ""},
         {"Please Enter Your Selection and then hit <ENTER>", "1"},
         {"Who is this Report Prepared for?", "Jo Smith"},
         {"Enter Interest Rate:", "12"},
         {"Enter the Period in Years:", "30"},
         {"Do you wish to enter (P)ayment or (L)oan Amount (P or L)?", "L"},
         {"Enter Loan Amount:", "100000"},
         {"Do You Wish to Change Any Variables? <Y or N>", "N"},
         {"Do you want output to go to Printer, Disk File or Monitor (P,D,M)?", "M"},
         {"Do You Want A Complete Amortization Schedule? <  Y or N >", "Y"},
         {"What year does the Loan Start (EG: 1986)?", "2026"},
         {"What month number is the first payment?", "3"},
         {"PRESS RETURN TO CONTINUE", ""},
         {"Do You Want A Period Summary Schedule? <  Y or N >", "N"},
         {"Would you like to return to the main menu? (Y or N)", "n"},
     }},
};

// True once `question` stands on the cursor's row and ends at most three blanks before it.
bool asks(const TmuxSession& s, const std::string& question) {
    const TmuxSession::Cursor cursor = s.cursor();
    const auto rows = s.screen();
    if (cursor.row < 0 || cursor.row >= static_cast<int>(rows.size())) {
        return false;
    }
    const std::string row = console::utf8_to_cp437(rows[static_cast<std::size_t>(cursor.row)]);
    const std::string text = console::utf8_to_cp437(question);
    const std::size_t at = row.find(text);
    const auto end = static_cast<int>(at + text.size());
    return at != std::string::npos && end <= cursor.column && cursor.column <= end + 3;
}

// The most common size terminals open at: the 25-row screen is shown 24 rows at a time, each
// question and the answer typed after it always in view, and the window is never asked to grow.
TEST(EverydayTerminals, AWholeCalculationInEightyByTwentyFour) {
    for (const Calculation& calculation : calculations) {
        SCOPED_TRACE(calculation.name);
        TmuxSession::Options options;
        options.program = calculation.program;
        options.rows = 24;
        TmuxSession s(options);
        for (const Question& question : calculation.questions) {
            ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
                return asks(s, question.text);
            })) << "not in view: "
                << question.text << "\n"
                << shown(s.screen());
            EXPECT_FALSE(s.wait_for_text("Please make", 0ms));
            s.type(question.reply);
            s.press("Enter");
        }
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << shown(s.screen());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(s.modes_after(), s.modes_before());
    }
}

// `script` gives the program a terminal for its input and passes the end of the piped answers on
// as Ctrl-D: the program ends there as at the end of a pipe, in a name or in an answer, with
// Ctrl-D typed into neither.
TEST(EverydayTerminals, UnderScriptTheEndOfThePipedAnswersEndsTheProgram) {
    if (std::system("script --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "script (util-linux) is not installed";
    }
    const struct {
        const char* program;
        const char* answers;
    } cases[] = {
        {KORVA_PROGRAM, "\n1\nJo\n100"},  // the end in the loan amount
        {KORVA_PROGRAM, "\n1\nJo"},       // in the name, which takes keys as they come
        {KORVASCR_PROGRAM, "\n1\nJo\n12\n"},
        {KORVASCR_PROGRAM, "\n3\nJo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.answers);
        RunOptions options;
        options.input = c.answers;
        options.env = {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}};
        options.limit = 60s;
        const RunResult result = run_program({"script", "-qec", c.program, "/dev/null"}, options);
        ASSERT_FALSE(result.timed_out) << "the program waited on after its input ended";
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.find("\xE2\x99\xA6"), std::string::npos) << "Ctrl-D shown as ♦";
    }
}

// Answers piped in while the terminal is the output: everything the person asked for stays in
// the terminal and its scrollback once the program is done, the summary above all.
TEST(EverydayTerminals, PipedAnswersLeaveTheSummaryInThePanesHistory) {
    const struct {
        const char* program;
        const char* answers;
        std::vector<std::string> kept;
    } cases[] = {
        {KORVA_PROGRAM,
         "\n1\nJo Smith\n100000\n.12\n30\nn\nn\nn\nn\nn\n",
         {"Loan Amount:         100000.00", "Monthly Payment:       1028.61",
          "Would you like to return to the main menu? (Y or N)  n"}},
        {KORVASCR_PROGRAM,
         "\n3\nJo Smith\n1000\n12\n30\nM\n\nn\n",
         {"Interest:                 9.86 *", "Prepared For: Jo Smith",
          "Would you like to return to the main menu? (Y or N)  n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        TmuxSession::Options options;
        options.program = c.program;
        options.input_text = c.answers;
        TmuxSession s(options);
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << shown(s.screen());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(s.modes_after(), s.modes_before());
        const auto history = s.history();
        for (const std::string& text : c.kept) {
            EXPECT_TRUE(std::any_of(
                history.begin(), history.end(),
                [&](const std::string& row) { return row.find(text) != std::string::npos; }))
                << "lost: " << text << "\n"
                << shown(history);
        }
    }
}

// Reads `fd` until `text` has come or `bound` has passed; all that was read.
std::string read_until(int fd, const std::string& text, std::chrono::seconds bound) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            seen.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return seen;
}

// `korva | head`: once the reader of the output has gone, the program ends at once, while it
// waits for an answer that may never come, with status 1 and one line on standard error.
TEST(EverydayTerminals, AReaderThatHasGoneEndsTheProgramAtOnce) {
    for (const char* program : {KORVA_PROGRAM, KORVASCR_PROGRAM}) {
        SCOPED_TRACE(program);
        int in[2];
        int out[2];
        int err[2];
        ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(in[0], STDIN_FILENO);  // answers that never come
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::execl(program, program, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        EXPECT_NE(read_until(out[0], "Press ENTER", 60s).find("Press ENTER"), std::string::npos);
        ::close(out[0]);  // the reader goes
        const std::string said = read_until(err[0], "\n", 20s);
        int status = 0;
        pid_t ended = 0;
        const auto bound = std::chrono::steady_clock::now() + 20s;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < bound) {
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 5);
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the program waited on with nobody to read its output";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("standard output"), std::string::npos) << said;
        ::close(in[1]);
        ::close(err[0]);
    }
}

bool ascii_only(const std::string& bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A locale without UTF-8 gets no byte beyond ASCII, whether the output is a terminal that cannot
// move its cursor (TERM=dumb, through `script`) or a pipe: frames, shades and typed letters all
// as their ASCII stand-ins.
TEST(EverydayTerminals, ALocaleWithoutUtf8GetsOnlyAscii) {
    const std::string piped_name =
        "Jos\xC3\xA9 \xC5\x81\xC3\xB3"
        "d\xC5\xBA";  // José Łódź
    const struct {
        const char* program;
        bool through_script;
        std::string answers;
        const char* shown;  // what the transcript must hold, in ASCII
    } cases[] = {
        {KORVA_PROGRAM, true, "\n3\nJo\n1000\n.12\n30\nn\n\nn\n", "Interest:"},
        {KORVASCR_PROGRAM, true, "\n3\nJo\n1000\n12\n30\nM\n\nn\n", "+-----"},
        {KORVA_PROGRAM, false, "\n3\n" + piped_name + "\n1000\n.12\n30\nn\n\nn\n",
         "Prepared For: Jose Lodz"},
        {KORVASCR_PROGRAM, false, "\n3\n" + piped_name + "\n1000\n12\n30\nM\n\nn\n",
         "Prepared For: Jose Lodz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + (c.through_script ? " TERM=dumb" : " | pipe"));
        if (c.through_script && std::system("script --version > /dev/null 2>&1") != 0) {
            continue;
        }
        RunOptions options;
        options.input = c.answers;
        options.env = {{"TERM", "dumb"}, {"LC_ALL", "C"}, {"LANG", ""}, {"LC_CTYPE", ""}};
        options.limit = 60s;
        const std::vector<std::string> argv =
            c.through_script ? std::vector<std::string>{"script", "-qec", c.program, "/dev/null"}
                             : std::vector<std::string>{c.program};
        const RunResult result = run_program(argv, options);
        ASSERT_TRUE(result.exited && result.status == 0) << result.err;
        EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
        EXPECT_TRUE(ascii_only(result.out)) << result.out;
    }
}

// A name typed in the locale's character set reaches korva.prn as the same letters, and what
// code page 437 lacks as a letter a reader knows, never as nothing.
TEST(EverydayTerminals, ALatin1AndAUtf8NameReachKorvaPrn) {
    TempDir locales;
    const bool latin1 = std::system(("localedef -i en_US -f ISO-8859-1 '" + locales.path() +
                                     "/en_US.ISO-8859-1' > /dev/null 2>&1")
                                        .c_str()) == 0;
    const struct {
        const char* locale;
        std::string typed;
        std::string in_the_file;  // UTF-8, as korva.prn holds it
    } cases[] = {
        {"en_US.ISO-8859-1", "Jos\xE9 M\xFCller", "Jos\xC3\xA9 M\xC3\xBCller"},
        {"C.UTF-8", "\xC5\x81ukasz Wa\xC5\x82\xC4\x99sa", "Lukasz Walesa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        if (!latin1 && std::string(c.locale) != "C.UTF-8") {
            ADD_FAILURE() << "localedef could not make " << c.locale << " (Debian's locales)";
            continue;
        }
        TempDir dir;
        RunOptions options;
        options.input = "\n3\n" + c.typed + "\n1000\n12\n30\nD\n\nn\n";
        options.directory = dir.path();
        options.env = {{"LOCPATH", locales.path()}, {"LC_ALL", c.locale}, {"LANG", ""}};
        options.limit = 60s;
        const RunResult result = run_program({KORVASCR_PROGRAM}, options);
        ASSERT_TRUE(result.exited && result.status == 0) << result.err;
        const std::string prn = read_file(dir / "korva.prn");
        EXPECT_NE(prn.find("Prepared For: " + c.in_the_file + "\r\n"), std::string::npos) << prn;
    }
}

}  // namespace
}  // namespace korva::faults
