// The plain edition on a real terminal: its screens where they belong, its endings, and the
// terminal given back as it was found on every way out.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <memory>

#include "tests/support/tmux_session.h"

namespace korva::e2e {
namespace {

using namespace std::chrono_literals;
using korva::testing::TmuxSession;

// Both edges of this text matter to the tests: it starts at column 17 of row 21 and is 48
// characters long, and two blanks follow it on the screen. Typed text therefore starts at column
// 67, and checks that include an answer add the two blanks themselves.
const std::string prompt = "Please Enter Your Selection and then hit <ENTER>";

// Appends whole strings rather than single bytes, because a frame character such as ▓ takes three
// bytes in UTF-8. Zero or fewer times gives an empty string.
std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

class KorvaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the tests below need no check of
        // their own before they open a session.
        if (!TmuxSession::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    // The options come by value, so filling in the default program leaves the caller's copy alone.
    // A test names a program only when it wants another edition.
    static std::unique_ptr<TmuxSession> start(TmuxSession::Options options = {}) {
        if (options.program.empty()) {
            options.program = KORVA_PROGRAM;
        }
        return std::make_unique<TmuxSession>(options);
    }

    // Past the title screen to the selection prompt.
    static void reach_menu(TmuxSession& s) {
        // A failed ASSERT leaves only this helper, with the failure recorded; the calling test
        // carries on from its next line.
        ASSERT_TRUE(s.wait_for_text("Press ENTER to start")) << dump(s);
        s.press("Enter");
        ASSERT_TRUE(s.wait_for_text(prompt)) << dump(s);
    }

    // `last_screen` is the text the end of the transcript shows when keys came from a file or a
    // pipe: it is then left readable, the cursor on a new line below it.
    static void expect_ended_cleanly(const TmuxSession& s, int status,
                                     const char* last_screen = nullptr) {
        // The exit has to be waited for first: the modes, the screen and the cursor below are
        // checked as the program left them, not while it is still restoring them.
        const auto exit = s.wait_for_exit();
        ASSERT_TRUE(exit.has_value()) << "the program did not end\n" << dump(s);
        EXPECT_EQ(*exit, status);
        // Two empty strings would compare equal, so without this check the comparison below could
        // pass with no modes read at all.
        EXPECT_FALSE(s.modes_before().empty());
        EXPECT_EQ(s.modes_after(), s.modes_before()) << "terminal modes not restored";
        if (last_screen != nullptr) {
            // The program has already ended, so nothing more will be drawn and a zero wait is
            // enough.
            EXPECT_TRUE(s.wait_for_text(last_screen, 0ms)) << dump(s);
            EXPECT_EQ(s.cursor().column, 0);
            // tmux reports 0 here when the pane is on its normal screen, which is where the
            // transcript has to stand to remain readable.
            EXPECT_EQ(s.format("#{alternate_on}"), "0");
        } else {
            // Back on the shell's own screen: the program's screens went with the alternate
            // one.
            EXPECT_FALSE(s.wait_for_text("MAIN MENU", 0ms)) << dump(s);
            // A text that should be absent is looked for with a zero wait, since a longer one
            // would run to its full time on every passing run.
            EXPECT_FALSE(s.wait_for_text("Press ENTER", 0ms)) << dump(s);
        }
        EXPECT_TRUE(s.cursor().visible);
    }

    // The bar before each row shows where column 0 is, so leading blanks can be counted in a
    // failure message.
    static std::string dump(const TmuxSession& s) {
        std::string text = "the pane shows:\n";
        for (const auto& row : s.screen()) {
            text += "|" + row + "\n";
        }
        return text;
    }
};

// What both editions share: the first screen comes up on the terminal, and the end of input
// or Ctrl-C there ends the program with the terminal as it was found.
TEST_F(KorvaTest, EveryEditionStartsAndEndsCleanly) {
    // The second edition joins the list only in a build that defines its path; otherwise the loop
    // runs once.
    std::vector<std::string> programs = {KORVA_PROGRAM};
#ifdef KORVASCR_PROGRAM
    programs.push_back(KORVASCR_PROGRAM);
#endif
    for (const auto& program : programs) {
        SCOPED_TRACE(program);
        TmuxSession::Options options;
        options.program = program;
        options.input_file = "/dev/null";
        // The temporary session lasts until the end of this statement, so it is gone before the
        // next one starts. "ENTER" is enough of the first screen to look for in either edition.
        expect_ended_cleanly(TmuxSession(options), 0, "ENTER");

        // Without this reset the second session would also read /dev/null and end by itself before
        // Ctrl-C was typed.
        options.input_file.reset();
        TmuxSession s(options);
        // Any row with text will do, because the editions draw different first screens and this
        // test is not about their layout.
        ASSERT_TRUE(s.wait_for([](const TmuxSession::Screen& screen) {
            return std::any_of(screen.begin(), screen.end(),
                               [](const std::string& row) { return !row.empty(); });
        })) << "nothing shown";
        s.press("C-c");
        // A shell reports death by a signal as 128 plus its number, so SIGINT, which is 2, gives
        // 130.
        expect_ended_cleanly(s, 128 + SIGINT);
    }
}

TEST_F(KorvaTest, TitleScreenAndMainMenuStandWhereTheyBelong) {
    auto s = start();
    ASSERT_TRUE(s->wait_for_text("Press ENTER to start")) << dump(*s);
    // The four blanks are part of the check: the words must start at column 52, with nothing drawn
    // in columns 48 to 51.
    EXPECT_EQ(s->text_at(24, 48, 24), "    Press ENTER to start");
    EXPECT_EQ(s->text_at(8, 52, 5), "KORVA");
    // The length is in characters, not bytes: 31 blocks cover columns 45 to 75 although the string
    // holds 93 bytes.
    EXPECT_EQ(s->text_at(4, 45, 31), repeat("▓", 31));
    EXPECT_EQ(s->text_at(5, 45, 2), "▓░");
    EXPECT_EQ(s->text_at(2, 0, 1), "╔");

    s->press("Enter");
    ASSERT_TRUE(s->wait_for_text(prompt)) << dump(*s);
    EXPECT_EQ(s->text_at(0, 8, 1), "╔");
    EXPECT_EQ(s->text_at(0, 68, 1), "╗");
    EXPECT_EQ(s->text_at(6, 8, 1), "╠");
    EXPECT_EQ(s->text_at(20, 68, 1), "╝");
    EXPECT_EQ(s->text_at(2, 20, 18), "KORVA -- MAIN MENU");
    struct Line {
        int row;
        std::string text;
    };
    for (const Line& line : {
             Line{8, "MORTGAGE or INSTALLMENT LOAN  (monthly)      ====>  1"},
             Line{10, "AMORTIZATION    (weekly)                     ====>  2"},
             Line{12, "DAILY NOTE  --  Interest Calculator          ====>  3"},
             Line{14, "NOTE  -  Set Principal Repayment  (monthly)  ====>  4"},
             Line{16, "NOTE  -  Set Principal Repayment (weekly)    ====>  5"},
             Line{18, "                EXIT  PROGRAM                ====>  6"},
         }) {
        // The byte count can serve as the character count because these lines are plain ASCII; a
        // line with a frame character would need counting another way.
        EXPECT_EQ(s->text_at(line.row, 13, static_cast<int>(line.text.size())), line.text);
    }
    EXPECT_EQ(s->text_at(21, 17, static_cast<int>(prompt.size())), prompt);
    const auto cursor = s->cursor();
    EXPECT_EQ(cursor.row, 21);
    // 17 for the start, 48 for the prompt and 2 for the blanks after it put the cursor at column
    // 67.
    EXPECT_EQ(cursor.column, 17 + static_cast<int>(prompt.size()) + 2);
    EXPECT_TRUE(cursor.visible);
}

TEST_F(KorvaTest, IncorrectSelectionIsRefusedWithBothMessagesThenSixEnds) {
    auto s = start();
    reach_menu(*s);
    // The menu offers 1 to 6, so 7 is the first number past its end.
    s->type("7");
    s->press("Enter");
    ASSERT_TRUE(s->wait_for_text("Please try again.")) << dump(*s);
    // The echoed line, the two messages and the new prompt at column 0; the menu scrolled up
    // by one row and stays on the screen.
    EXPECT_EQ(s->text_at(20, 17, static_cast<int>(prompt.size()) + 3), prompt + "  7");
    // The whole row is compared, so anything left over from the menu beside the message fails the
    // test.
    EXPECT_EQ(s->screen()[22], "You have entered an incorrect selection number !!");
    EXPECT_EQ(s->screen()[23], "Please try again.");
    EXPECT_EQ(s->text_at(24, 0, static_cast<int>(prompt.size())), prompt);
    // The title stood on row 2 when the menu was drawn, and the scroll by one row brings it to row
    // 1.
    EXPECT_EQ(s->text_at(1, 20, 18), "KORVA -- MAIN MENU");
    EXPECT_EQ(s->cursor().row, 24);

    s->type("6");
    s->press("Enter");
    expect_ended_cleanly(*s, 0);
}

TEST_F(KorvaTest, EndsCleanlyWhenInputEnds) {
    // Each case sets either the file or the text and leaves the other empty, so a session has one
    // source of input.
    struct Case {
        const char* what;
        std::optional<std::string> file;
        std::optional<std::string> text;
        const char* last_screen;
    };
    // The first newline answers the title screen, and what follows goes to the selection. In "\n1"
    // the 1 has no newline after it, and the menu is still expected to be the last screen.
    for (const Case& c : {
             Case{"input from /dev/null", "/dev/null", std::nullopt, "Press ENTER to start"},
             Case{"input ends at the selection", std::nullopt, "\n", "MAIN MENU"},
             Case{"input ends after a refused selection", std::nullopt, "\n9\n",
                  "Please try again."},
             Case{"input ends in the middle of a line", std::nullopt, "\n1", "MAIN MENU"},
         }) {
        SCOPED_TRACE(c.what);
        TmuxSession::Options options;
        options.input_file = c.file;
        options.input_text = c.text;
        auto s = start(options);
        expect_ended_cleanly(*s, 0, c.last_screen);
    }
}

TEST_F(KorvaTest, TypedLinesFromAFileRunTheDialogue) {
    TmuxSession::Options options;
    // The empty line passes the title and 6 chooses the exit, so here the program ends by its own
    // menu and not by running out of input.
    options.input_text = "\n6\n";
    auto s = start(options);
    expect_ended_cleanly(*s, 0, "MAIN MENU");
}

TEST_F(KorvaTest, OutputToAFileIsAPlainTranscript) {
    TmuxSession::Options options;
    options.input_text = "\n8\n6\n";
    options.output_to_file = true;
    auto s = start(options);
    // No last screen is named, because the transcript goes to the file and the pane should show
    // none of the program's text.
    expect_ended_cleanly(*s, 0);
    const std::string out = s->output();
    // Terminal control sequences start with the escape byte, so finding none rules them all out
    // with one search.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "escape sequences in the transcript";
    for (const char* text : {"Press ENTER to start", "KORVA -- MAIN MENU", "╔═══",
                             "You have entered an incorrect selection number !!"}) {
        EXPECT_NE(out.find(text), std::string::npos) << text << " missing from:\n" << out;
    }
}

TEST_F(KorvaTest, EndingBySignalOrHangUpRestoresTheTerminal) {
    struct Case {
        const char* what;
        int signal;  // sent to the program; 0: Ctrl-C typed
        int status;  // as the shell reports it
    };
    // SIGINT and SIGTERM must show up as 130 and 143, while a hang-up counts as an ordinary ending
    // with status 0.
    for (const Case& c : {
             Case{"Ctrl-C typed", 0, 128 + SIGINT},
             Case{"SIGINT", SIGINT, 128 + SIGINT},
             Case{"SIGTERM", SIGTERM, 128 + SIGTERM},
             Case{"SIGHUP", SIGHUP, 0},
         }) {
        SCOPED_TRACE(c.what);
        auto s = start();
        reach_menu(*s);
        s->type("12");  // half a line typed
        // Waiting for the echo makes sure the program is in the middle of reading a line when the
        // signal comes, rather than still drawing the menu.
        ASSERT_TRUE(s->wait_for_text(prompt + "  12")) << dump(*s);
        if (c.signal == 0) {
            // The typed key reaches the program through the terminal, while the other cases signal
            // the process directly; both ways must restore the modes.
            s->press("C-c");
        } else {
            const auto pid = s->program_pid();
            ASSERT_TRUE(pid.has_value());
            ASSERT_EQ(::kill(*pid, c.signal), 0);
        }
        expect_ended_cleanly(*s, c.status);
    }
}

TEST_F(KorvaTest, EndsWhenTheTerminalHangsUp) {
    auto s = start();
    reach_menu(*s);
    // The pid is taken before the hang-up, while the session can still be asked for it; afterwards
    // it is what the end of the program is checked by.
    const auto pid = s->program_pid();
    ASSERT_TRUE(pid.has_value());
    s->hang_up();
    EXPECT_TRUE(s->wait_until_gone(*pid)) << "the program outlived its terminal";
}

TEST_F(KorvaTest, TooSmallAWindowIsAskedToGrowThenShowsTheScreen) {
    TmuxSession::Options options;
    options.columns = 36;
    options.rows = 10;
    auto s = start(options);
    ASSERT_TRUE(s->wait_for_text("Please make this window")) << dump(*s);
    EXPECT_FALSE(s->wait_for_text("Press ENTER", 0ms));
    s->resize(100, 30);  // larger than needed: the screen stands at the top left
    ASSERT_TRUE(s->wait_for_text("Press ENTER to start")) << dump(*s);
    EXPECT_EQ(s->text_at(24, 48, 24), "    Press ENTER to start");
    EXPECT_FALSE(s->wait_for_text("Please make", 0ms)) << dump(*s);
    s->press("Enter");
    ASSERT_TRUE(s->wait_for_text(prompt)) << dump(*s);
    EXPECT_EQ(s->text_at(0, 8, 1), "╔");
}

// A window a little under 80 x 24 (77 x 25 is one terminal's default) shows the screen as
// 80 x 24 does, through a view that follows the cursor down and across, the cut side marked.
TEST_F(KorvaTest, AWindowALittleUnderTheScreenSeesItThroughAView) {
    TmuxSession::Options options;
    options.columns = 77;
    options.rows = 23;
    auto s = start(options);
    ASSERT_TRUE(s->wait_for_text("Press ENTER to start")) << dump(*s);
    EXPECT_FALSE(s->wait_for_text("Please make", 0ms)) << dump(*s);
    // The title's last row, with the cursor, is in view; the rows' ends are cut on the right.
    EXPECT_EQ(s->text_at(22, 48, 24), "    Press ENTER to start");
    EXPECT_EQ(s->text_at(0, 76, 1), "\u00BB");
    EXPECT_EQ(s->text_at(22, 76, 1), "\u00BB");
    s->press("Enter");
    ASSERT_TRUE(s->wait_for_text(prompt)) << dump(*s);
    EXPECT_EQ(s->text_at(0, 8, 1), "\u2554");  // the menu's frame from its top
    const TmuxSession::Cursor cursor = s->cursor();
    EXPECT_EQ(cursor.row, 21);
    EXPECT_EQ(cursor.column, 17 + static_cast<int>(prompt.size()) + 2);
    s->type("6");
    s->press("Enter");
    const auto status = s->wait_for_exit();
    ASSERT_TRUE(status.has_value()) << dump(*s);
    EXPECT_EQ(*status, 0);
}

TEST_F(KorvaTest, SuspendGivesTheTerminalBackAndResumeRepaints) {
    TmuxSession::Options options;
    // Stopping a program and bringing it back with fg needs job control, which a shell normally
    // has only when it is interactive.
    options.interactive_shell = true;
    auto s = start(options);
    reach_menu(*s);
    const auto pid = s->program_pid();
    ASSERT_TRUE(pid.has_value());
    // SIGTSTP can be caught, which gives the program a chance to put the terminal back before it
    // stops; SIGSTOP would not.
    ASSERT_EQ(::kill(*pid, SIGTSTP), 0);
    // The shell is back on its own screen and in its own modes while the program is stopped.
    ASSERT_TRUE(s->wait_for([](const TmuxSession::Screen& screen) {
        for (const auto& row : screen) {
            if (row.find("MAIN MENU") != std::string::npos) {
                return false;
            }
        }
        return true;
    })) << dump(*s);
    // The shell's own message shows that it has noticed the stop, so the modes read next are the
    // ones it works in.
    ASSERT_TRUE(s->wait_for_text("Stopped")) << dump(*s);
    EXPECT_EQ(s->modes_now(), s->modes_before());

    s->type("fg");
    s->press("Enter");
    ASSERT_TRUE(s->wait_for_text("KORVA -- MAIN MENU")) << dump(*s);
    EXPECT_EQ(s->text_at(21, 17, static_cast<int>(prompt.size())), prompt);
    // Equal modes here would mean that the program had repainted its screen but was still reading
    // in the shell's modes.
    EXPECT_NE(s->modes_now(), s->modes_before()) << "raw mode not taken again";
    s->type("6");
    s->press("Enter");
    // The interactive shell outlives the program, so the end is seen from the pid and not from the
    // session's exit status.
    ASSERT_TRUE(s->wait_until_gone(*pid));
    ASSERT_TRUE(s->wait_for([](const TmuxSession::Screen& screen) {
        // The row must be "$" and nothing else, so the earlier "$ fg" line does not match. Waiting
        // for it lets the shell take the terminal back before its modes are compared.
        return std::find(screen.begin(), screen.end(), "$") != screen.end();  // a new prompt
    })) << dump(*s);
    EXPECT_EQ(s->modes_now(), s->modes_before());
}

}  // namespace
}  // namespace korva::e2e
