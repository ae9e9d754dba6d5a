// The plain edition as a good citizen of the terminal it runs on, in tmux: a repaint on Ctrl-L
// after another program wrote over the screen, each answer once with the output through a
// pipe, a cleared screen at the end where the terminal has no alternate screen, and keys held
// while the window is too small.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"

namespace korva::e2e {
namespace {

using namespace std::chrono_literals;
using korva::testing::TmuxSession;

const std::string prompt = "Please Enter Your Selection and then hit <ENTER>";

class TerminalCitizen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    static TmuxSession::Options korva() {
        TmuxSession::Options options;
        options.program = KORVA_PROGRAM;
        return options;
    }

    static std::string dump(const TmuxSession& s) {
        std::string text = "the pane shows:\n";
        for (const auto& row : s.screen()) {
            text += "|" + row + "\n";
        }
        return text;
    }

    static void reach_menu(TmuxSession& s) {
        ASSERT_TRUE(s.wait_for_text("Press ENTER to start")) << dump(s);
        s.press("Enter");
        ASSERT_TRUE(s.wait_for_text(prompt)) << dump(s);
    }

    // A window far too small: the notice's first words still show at its top.
    static void shrink_to_the_notice(TmuxSession& s) {
        s.resize(20, 3);
        ASSERT_TRUE(s.wait_for([](const TmuxSession::Screen& screen) {
            return !screen.empty() && screen[0].rfind("Please make", 0) == 0;
        })) << dump(s);
    }

    static int count_on_screen(const TmuxSession& s, const std::string& text) {
        int count = 0;
        for (const auto& row : s.screen()) {
            for (auto at = row.find(text); at != std::string::npos;
                 at = row.find(text, at + text.size())) {
                ++count;
            }
        }
        return count;
    }
};

// A background job, `write` or a mail notice writes straight to the terminal. Ctrl-L at the
// prompt brings the program's screen back exactly.
TEST_F(TerminalCitizen, CtrlLRepaintsTheScreenAfterForeignOutput) {
    TmuxSession s(korva());
    reach_menu(s);
    const TmuxSession::Screen menu = s.screen();
    const std::string tty = s.format("#{pane_tty}");
    {
        std::ofstream foreign(tty);
        foreign << "\r\n\x1b[10;5HMessage from a background job\r\nYou have new mail\r\n";
    }
    ASSERT_TRUE(s.wait_for_text("You have new mail")) << dump(s);
    s.press("C-l");
    ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen& now) { return now == menu; })) << dump(s);
    // Ctrl-L is no part of the answer: the selection typed after it is read as it stands.
    s.type("6");
    s.press("Enter");
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << dump(s);
    EXPECT_EQ(*status, 0);
}

// The prepared-for name keeps every key typed, controls included: Ctrl-L there repaints and
// is still no part of the name.
TEST_F(TerminalCitizen, CtrlLIsNeverKeptAsACharacter) {
    TmuxSession s(korva());
    reach_menu(s);
    s.type("3");
    s.press("Enter");
    const std::string question = "Who is this Report Prepared for?";
    ASSERT_TRUE(s.wait_for_text(question)) << dump(s);
    s.type("An");
    s.press("C-l");
    s.type("n");
    ASSERT_TRUE(s.wait_for_text(question + "  Ann")) << dump(s);
    EXPECT_EQ(count_on_screen(s, "\u2640"), 0) << "Ctrl-L shown as its glyph\n" << dump(s);
    s.press("C-c");
    EXPECT_TRUE(s.wait_for_exit().has_value()) << dump(s);
}

// korva | cat: the output a pipe, the keyboard the terminal. The terminal's own echo would show
// each answer a second time beside the transcript's.
TEST_F(TerminalCitizen, OutputThroughAPipeShowsEachAnswerOnce) {
    TmuxSession::Options options = korva();
    options.output_through = "cat";
    TmuxSession s(options);
    ASSERT_TRUE(s.wait_for_text("Press ENTER to start")) << dump(s);
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text(prompt)) << dump(s);
    s.type("7788");
    ASSERT_TRUE(s.wait_for_text("7788")) << dump(s);
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("Please try again.")) << dump(s);
    EXPECT_EQ(count_on_screen(s, "7788"), 1) << dump(s);
    s.type("6");
    s.press("Enter");
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << dump(s);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(s.modes_after(), s.modes_before()) << "terminal modes not restored";
}

// A terminal description without an alternate screen (as GNU screen has by default): the
// program draws on the terminal's own screen, and clears it when it ends, so that the shell's
// prompt does not come up among the last screen's leftovers.
TEST_F(TerminalCitizen, ATerminalWithoutAnAlternateScreenEndsCleared) {
    const korva::testing::TempFolder folder("korva-terminfo");
    const std::string& dir = folder.path();
    std::ofstream(dir + "/noalt.src")
        << "korva-noalt|screen without its alternate screen,\n\tsmcup@, rmcup@, use=screen,\n";
    const std::string tic = "tic -x -o '" + dir + "' '" + dir + "/noalt.src' > /dev/null 2>&1";
    ASSERT_EQ(std::system(tic.c_str()), 0) << "tic could not compile the description";

    TmuxSession::Options options = korva();
    options.environment = {"TERM=korva-noalt", "TERMINFO=" + dir};
    {
        TmuxSession s(options);
        reach_menu(s);
        EXPECT_EQ(s.format("#{alternate_on}"), "0") << "no alternate screen to switch to";
        s.type("6");
        s.press("Enter");
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << dump(s);
        EXPECT_EQ(*status, 0);
        const TmuxSession::Screen after = s.screen();
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](const std::string& row) {
            return row.empty();
        })) << dump(s);
        EXPECT_TRUE(s.cursor().visible);
    }
}

// Keys typed while the "make this window larger" notice is up are never acted on unseen: they
// are dropped, as the notice says, and the question still waits once the window has grown.
TEST_F(TerminalCitizen, KeysTypedWhileTheWindowIsTooSmallAreDropped) {
    TmuxSession s(korva());
    reach_menu(s);
    ASSERT_NO_FATAL_FAILURE(shrink_to_the_notice(s));
    s.type("6");
    s.press("Enter");
    EXPECT_FALSE(s.wait_for_exit(1s).has_value()) << "the selection was acted on unseen";
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text(prompt)) << dump(s);
    EXPECT_FALSE(s.wait_for_exit(1s).has_value()) << "the selection was replayed unseen";
    s.type("6");
    s.press("Enter");
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << dump(s);
    EXPECT_EQ(*status, 0);
}

// Ctrl-C and Ctrl-\ end the program at once at the notice, whatever was typed before them.
TEST_F(TerminalCitizen, CtrlCEndsTheProgramAtTheTooSmallNoticeAfterOtherKeys) {
    for (const char* interrupt : {"C-c", "C-\\"}) {
        SCOPED_TRACE(interrupt);
        TmuxSession s(korva());
        reach_menu(s);
        ASSERT_NO_FATAL_FAILURE(shrink_to_the_notice(s));
        s.type("3");
        s.press("Enter");
        s.type("x");
        s.press(interrupt);
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "Ctrl-C waited behind the keys before it\n" << dump(s);
        EXPECT_EQ(*status, 128 + SIGINT);
        EXPECT_EQ(s.modes_after(), s.modes_before()) << "terminal modes not restored";
    }
}

// A question as the screen shows it, and the answer typed to it.
using Answer = std::pair<std::string, std::string>;

// From the main menu to the pause after a daily note shown on the screen.
std::vector<Answer> daily_note_to_its_pause() {
    return {{prompt, "3"},
            {"Who is this Report Prepared for?", "Jo"},
            {"Enter Loan Amount:", "1000"},
            {"Enter Interest Rate:", ".1"},
            {"Enter the Period in Days:", "30"},
            {"Do you wish the output to go to the printer?", "n"}};
}

// Busy processes, one for each processor, for as long as it lives: a machine as loaded as the
// programs' users' can be, while a test races keys against the screens.
class Load {
  public:
    Load() {
        const unsigned n = std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Bounded, so that a test that dies leaves no spinning child behind for long.
                const auto end = std::chrono::steady_clock::now() + 300s;
                while (std::chrono::steady_clock::now() < end) {
                }
                ::_exit(0);
            }
            if (pid > 0) {
                children_.push_back(pid);
            }
        }
    }
    ~Load() {
        for (const pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

  private:
    std::vector<pid_t> children_;
};

// Each answer is sent the moment its question shows, round after round on a loaded machine,
// and typed ahead too, before its question is drawn: every key reaches the question it answers.
TEST_F(TerminalCitizen, EveryKeySentAsItsQuestionIsDrawnReachesIt) {
    const Load load;
    TmuxSession s(korva());
    ASSERT_TRUE(s.wait_for_text("Press ENTER to start", 60s)) << dump(s);
    s.press("Enter");
    std::vector<Answer> answers = daily_note_to_its_pause();
    answers.push_back({"PRESS RETURN TO CONTINUE", ""});
    answers.push_back({"Would you like to return to the main menu?", "y"});
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 3 == 2) {
            // The whole round at once, before its questions are drawn.
            std::string keys;
            for (const auto& [question, answer] : answers) {
                keys += answer + "\r";
            }
            s.type(keys);
            continue;
        }
        for (const auto& [question, answer] : answers) {
            ASSERT_TRUE(s.wait_for_text(question, 60s)) << "a key was lost\n" << dump(s);
            s.type(answer);
            s.press("Enter");
        }
    }
    ASSERT_TRUE(s.wait_for_text(prompt, 60s)) << dump(s);
    s.type("6");
    s.press("Enter");
    const auto status = s.wait_for_exit(60s);
    ASSERT_TRUE(status.has_value()) << "a key was lost\n" << dump(s);
    EXPECT_EQ(*status, 0);
}

// Over a slow link the bytes of one key come apart: PgDn at the pause, its ESC a good while
// before the rest (the gap is the link's, not a wait for the program), is never typed there.
TEST_F(TerminalCitizen, AKeySplitAfterItsEscapeIsNotTypedIntoTheAnswer) {
    TmuxSession s(korva());
    reach_menu(s);
    for (const auto& [question, answer] : daily_note_to_its_pause()) {
        ASSERT_TRUE(s.wait_for_text(question)) << dump(s);
        s.type(answer);
        s.press("Enter");
    }
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUE")) << dump(s);
    s.press("Escape");
    std::this_thread::sleep_for(200ms);
    s.type("[6~");
    s.type("z");
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUEz")) << dump(s);
    s.press("C-c");
    EXPECT_TRUE(s.wait_for_exit().has_value()) << dump(s);
}

}  // namespace
}  // namespace korva::e2e
