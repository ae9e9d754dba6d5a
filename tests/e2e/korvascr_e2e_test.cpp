// The screen edition on a real terminal: one calculation through menu choice 1 and back, each
// named screen read back from the pane where the program's own text lands on it, and the
// terminal given back as it was found.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace korva::e2e {
namespace {

using namespace std::chrono_literals;
using korva::testing::TmuxSession;

#ifdef KORVASCR_PROGRAM

std::string dump(const TmuxSession& s) {
    std::string text = "the pane shows:\n";
    for (const auto& row : s.screen()) {
        text += "|" + row + "\n";
    }
    return text;
}

// text_at counts characters; the screens' frames are several bytes each in UTF-8.
int characters(const std::string& utf8) {
    // Counts the bytes that begin a character by leaving out UTF-8 continuation bytes, whose top
    // two bits are 10. For "║ a" the five bytes give 3: one for the frame, whose other two bytes
    // are skipped, one for the blank and one for the letter.
    int n = 0;
    for (unsigned char ch : utf8) {
        n += (ch & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Rows and columns count from 0. Blanks in the text are compared like any other character, so a
// text of blanks alone asks for an empty place; the steps use that to prove that an earlier screen
// is gone.
struct Expect {
    int row;
    int column;
    std::string text;
};

// Waits until the pane shows every expected text at its place, and the cursor where the
// answer is read.
::testing::AssertionResult shows(const TmuxSession& s, const std::vector<Expect>& expected,
                                 int cursor_row, int cursor_column) {
    // Every text and the cursor are tested in the same pass, so a half-drawn screen only means
    // another try. The screen handed to the lambda is not used, as the session is asked for each
    // place directly.
    const bool ready = s.wait_for([&](const TmuxSession::Screen&) {
        for (const Expect& e : expected) {
            if (s.text_at(e.row, e.column, characters(e.text)) != e.text) {
                return false;
            }
        }
        // The cursor is part of being ready: a prompt may be on the pane before the program has
        // moved to where it reads the answer, and the next keys are sent as soon as this holds.
        const TmuxSession::Cursor c = s.cursor();
        return c.row == cursor_row && c.column == cursor_column;
    });
    if (ready) {
        return ::testing::AssertionSuccess();
    }
    // The message quotes only the first expected text, so a step must list at least one. The
    // cursor is read again here to report where it ended up.
    const TmuxSession::Cursor c = s.cursor();
    return ::testing::AssertionFailure()
           << "expected \"" << expected.front().text << "\" at (" << expected.front().row << ", "
           << expected.front().column << ") and more, the cursor at (" << cursor_row << ", "
           << cursor_column << "); the cursor is at (" << c.row << ", " << c.column << ")\n"
           << dump(s);
}

// One step of a dialogue: what the pane shows (and where the cursor waits) before the keys
// are typed, then the keys, each line ended with Enter.
struct Step {
    // Printed when the step fails; many steps share a prompt position, so this tells which point
    // of the dialogue was reached.
    const char* what;
    std::vector<Expect> expected;
    int cursor_row;
    int cursor_column;
    std::string typed;  // empty: Enter alone
};

// The two closing blanks are included here, which makes the text 50 characters long; set in by ten
// blanks, it leaves the cursor at column 60.
const std::string prompt = "Please Enter Your Selection and then hit <ENTER>  ";
// This heading and the two menu headings begin with the frame's left edge, so matching them at
// column 0 checks the frame and the indent together.
const std::string title = "║                        L O A N    C A L C U L A T O R";
const std::string main_menu = "║                              M A I N    M E N U";
const std::string change_menu = "║                              CHANGE A VARIABLE";

// The order is the dialogue itself, as each answer brings up the screen of the next step. Where an
// answer follows its prompt, the cursor column is the prompt's column plus its length: 10 and 34
// give 44 for the name. The rate 40 is there to be refused, and 12 then shows as 0.1200. Thirty
// years make 360 payments; the total of 370300.52 comes from the unrounded payment, since 360
// times 1028.61 would be 370299.60. Choice c replaces only the term, so 15 years give 180 payments
// of 1200.17 on the same loan.
const std::vector<Step> choice_one_steps = {
    {"KORVA: the title, its \"Press ENTER\" text ending before the cursor at (24, 74)",
     {{8, 0, title}, {24, 51, "Press ENTER to start ►"}},
     24,
     74,
     ""},
    {"KORVA2: the menu, the selection prompt ten blanks in on row 22",
     {{4, 0, main_menu},
      {6, 14, " 1    Mortgage or Instalment Loan"},
      {22, 0, "          " + prompt}},
     22,
     60,
     "1"},
    {"BOX with its title at (3, 15), the WINDOW with the name prompt at (15, 10)",
     {{1, 10, "╔"},
      {3, 10, "║    MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)"},
      {13, 0, "▄▄▄▄▄▄▄▄▄▄"},
      {15, 10, "Who is this Report Prepared for?  "}},
     15,
     44,
     "Jo Smith"},
    {"the rate prompt", {{15, 10, "Enter Interest Rate:  "}}, 15, 32, "40"},
    {"ERRINT under the input band, the refused answer still in view, the cursor below it",
     {{15, 10, "Enter Interest Rate:  40"},
      {18, 29, "INTEREST RATE REFUSED"},
      {21, 28, "Press ENTER to try again"}},
     16,
     0,
     ""},
    {"the rate asked again, the error screen gone",
     {{15, 10, "Enter Interest Rate:    "}, {18, 0, "                    "}},
     15,
     32,
     "12"},
    {"the years prompt", {{15, 10, "Enter the Period in Years:  "}}, 15, 38, "30"},
    {"payment or loan amount",
     {{15, 10, "Do you wish to enter (P)ayment or (L)oan Amount (P or L)? "}},
     15,
     68,
     "L"},
    {"the amount prompt", {{15, 10, "Enter Loan Amount:  "}}, 15, 30, "100000"},
    {"KORVA5 with the summary, the change question at (22, 10)",
     {{1, 17, "Direct Reduction Loan Amortization  (Monthly)"},
      {7, 25, "Loan Amount:         100000.00"},
      {9, 25, "Interest Rate:          0.1200"},
      {11, 25, "Number of Payments:       360"},
      {13, 25, "Monthly Payment:       1028.61"},
      {15, 25, "Total to Repay:      370300.52"},
      {22, 10, "Do You Wish to Change Any Variables? <Y or N> "}},
     22,
     56,
     "y"},
    {"KORVA3, the answer read at (12, 50)",
     {{2, 0, change_menu}, {6, 12, " a   Loan Amount"}},
     12,
     50,
     "n"},
    {"a letter not on the menu",
     {{14, 0, "          You have made an incorrect selection <a-d only>"},
      {15, 0, "              Hit Return to try again."}},
     16,
     0,
     ""},
    {"KORVA3 again", {{2, 0, change_menu}}, 12, 50, "c"},
    {"the years asked over the change menu",
     {{2, 0, change_menu}, {15, 10, "Enter the Period in Years:  "}},
     15,
     38,
     "15"},
    {"the summary with the new term",
     {{11, 25, "Number of Payments:       180"}, {13, 25, "Monthly Payment:       1200.17"}},
     22,
     56,
     "N"},
    {"the destination question",
     {{22, 5, "Do you want output to go to Printer, Disk File or Monitor (P,D,M)?  "}},
     22,
     73,
     "M"},
    {"the monitor: a cleared screen with the schedule question alone",
     {{1, 17, "                                             "},
      {22, 10, "Do You Want A Complete Amortization Schedule? <  Y or N > "}},
     22,
     68,
     "N"},
    {"the period summary question",
     {{24, 10, "Do You Want A Period Summary Schedule? <  Y or N > "}},
     24,
     61,
     "N"},
    {"the return question",
     {{24, 10, "Would you like to return to the main menu? (Y or N)  "}},
     24,
     63,
     "Y"},
    {"KORVA2 again", {{4, 0, main_menu}, {22, 0, "          " + prompt}}, 22, 60, "6"},
};

TEST(KorvascrTest, ScreenSequenceOfOneCalculationThroughChoiceOne) {
    // This is a plain test with no fixture, so it checks for tmux itself, before a session is
    // opened.
    if (!TmuxSession::tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TmuxSession::Options options;
    options.program = KORVASCR_PROGRAM;
    TmuxSession s(options);

    for (const Step& step : choice_one_steps) {
        // Stops at the first screen that is wrong, because the remaining answers would then go to
        // questions they were not written for.
        ASSERT_TRUE(shows(s, step.expected, step.cursor_row, step.cursor_column)) << step.what;
        if (!step.typed.empty()) {
            s.type(step.typed);
        }
        // Enter is sent for every step, also after an empty answer, where it alone dismisses the
        // title or an error message.
        s.press("Enter");
    }
    // The last step chose 6 at the main menu, so the program should now end by itself with status
    // 0, with no signal or end of input involved.
    const auto exit = s.wait_for_exit();
    ASSERT_TRUE(exit.has_value()) << dump(s);
    EXPECT_EQ(*exit, 0);
    // Compared only after the exit, when the program has had its chance to put the terminal's
    // modes back.
    EXPECT_EQ(s.modes_after(), s.modes_before());
}

#endif

}  // namespace
}  // namespace korva::e2e
