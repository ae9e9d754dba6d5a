// The screen edition on a real terminal: one calculation through menu choice 1 and back, each
// named screen read back from the pane where the program's own text lands on it, and the
// terminal given back as it was found.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    int n = 0;
    for (unsigned char ch : utf8) {
        n += (ch & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

struct Expect {
    int row;
    int column;
    std::string text;
};

// Waits until the pane shows every expected text at its place, and the cursor where the
// answer is read.
::testing::AssertionResult shows(const TmuxSession& s, const std::vector<Expect>& expected,
                                 int cursor_row, int cursor_column) {
    const bool ready = s.wait_for([&](const TmuxSession::Screen&) {
        for (const Expect& e : expected) {
            if (s.text_at(e.row, e.column, characters(e.text)) != e.text) {
                return false;
            }
        }
        const TmuxSession::Cursor c = s.cursor();
        return c.row == cursor_row && c.column == cursor_column;
    });
    if (ready) {
        return ::testing::AssertionSuccess();
    }
    const TmuxSession::Cursor c = s.cursor();
    return ::testing::AssertionFailure()
           << "expected \"" << expected.front().text << "\" at (" << expected.front().row << ", "
           << expected.front().column << ") and more, the cursor at (" << cursor_row << ", "
           << cursor_column << "); the cursor is at (" << c.row << ", " << c.column << ")\n"
           << dump(s);
}

TEST(KorvascrTest, ScreenSequenceOfOneCalculationThroughChoiceOne) {
    if (!TmuxSession::tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TmuxSession::Options options;
    options.program = KORVASCR_PROGRAM;
    TmuxSession s(options);

    // KORVA: the title, its "Press ENTER" text ending before the cursor at (24, 74).
    ASSERT_TRUE(shows(s,
                      {{8, 0, "║                        L O A N    C A L C U L A T O R"},
                       {24, 51, "Press ENTER to start ►"}},
                      24, 74));
    s.press("Enter");
    // KORVA2: the menu, the selection prompt ten blanks in on row 22.
    const std::string prompt = "Please Enter Your Selection and then hit <ENTER>  ";
    ASSERT_TRUE(shows(s,
                      {{4, 0, "║                              M A I N    M E N U"},
                       {6, 14, " 1    Mortgage or Instalment Loan"},
                       {22, 0, "          " + prompt}},
                      22, 60));
    s.type("1");
    s.press("Enter");
    // BOX with its title at (3, 15), the WINDOW with the name prompt at (15, 10).
    ASSERT_TRUE(shows(s,
                      {{1, 10, "╔"},
                       {3, 10, "║    MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)"},
                       {13, 0, "▄▄▄▄▄▄▄▄▄▄"},
                       {15, 10, "Who is this Report Prepared for?  "}},
                      15, 44));
    s.type("Jo Smith");
    s.press("Enter");
    ASSERT_TRUE(shows(s, {{15, 10, "Enter Interest Rate:  "}}, 15, 32));
    s.type("40");
    s.press("Enter");
    // ERRINT under the input band, the refused answer still in view, the cursor below it.
    ASSERT_TRUE(shows(s,
                      {{15, 10, "Enter Interest Rate:  40"},
                       {18, 29, "INTEREST RATE REFUSED"},
                       {21, 28, "Press ENTER to try again"}},
                      16, 0));
    s.press("Enter");
    ASSERT_TRUE(
        shows(s, {{15, 10, "Enter Interest Rate:    "}, {18, 0, "                    "}}, 15, 32));
    s.type("12");
    s.press("Enter");
    ASSERT_TRUE(shows(s, {{15, 10, "Enter the Period in Years:  "}}, 15, 38));
    s.type("30");
    s.press("Enter");
    ASSERT_TRUE(
        shows(s, {{15, 10, "Do you wish to enter (P)ayment or (L)oan Amount (P or L)? "}}, 15, 68));
    s.type("L");
    s.press("Enter");
    ASSERT_TRUE(shows(s, {{15, 10, "Enter Loan Amount:  "}}, 15, 30));
    s.type("100000");
    s.press("Enter");
    // KORVA5 with the summary, the change question at (22, 10).
    ASSERT_TRUE(shows(s,
                      {{1, 17, "Direct Reduction Loan Amortization  (Monthly)"},
                       {7, 25, "Loan Amount:         100000.00"},
                       {9, 25, "Interest Rate:          0.1200"},
                       {11, 25, "Number of Payments:       360"},
                       {13, 25, "Monthly Payment:       1028.61"},
                       {15, 25, "Total to Repay:      370300.52"},
                       {22, 10, "Do You Wish to Change Any Variables? <Y or N> "}},
                      22, 56));
    s.type("y");
    s.press("Enter");
    // KORVA3, the answer read at (12, 50).
    ASSERT_TRUE(shows(
        s,
        {{2, 0, "║                              CHANGE A VARIABLE"}, {6, 12, " a   Loan Amount"}},
        12, 50));
    s.type("n");
    s.press("Enter");
    ASSERT_TRUE(shows(s,
                      {{14, 0, "          You have made an incorrect selection <a-d only>"},
                       {15, 0, "              Hit Return to try again."}},
                      16, 0));
    s.press("Enter");
    ASSERT_TRUE(shows(s, {{2, 0, "║                              CHANGE A VARIABLE"}}, 12, 50));
    s.type("c");
    s.press("Enter");
    ASSERT_TRUE(shows(s,
                      {{2, 0, "║                              CHANGE A VARIABLE"},
                       {15, 10, "Enter the Period in Years:  "}},
                      15, 38));
    s.type("15");
    s.press("Enter");
    ASSERT_TRUE(shows(
        s, {{11, 25, "Number of Payments:       180"}, {13, 25, "Monthly Payment:       1200.17"}},
        22, 56));
    s.type("N");
    s.press("Enter");
    ASSERT_TRUE(
        shows(s, {{22, 5, "Do you want output to go to Printer, Disk File or Monitor (P,D,M)?  "}},
              22, 73));
    s.type("M");
    s.press("Enter");
    // The monitor: a cleared screen with the schedule question alone.
    ASSERT_TRUE(shows(s,
                      {{1, 17, "                                             "},
                       {22, 10, "Do You Want A Complete Amortization Schedule? <  Y or N > "}},
                      22, 68));
    s.type("N");
    s.press("Enter");
    ASSERT_TRUE(
        shows(s, {{24, 10, "Do You Want A Period Summary Schedule? <  Y or N > "}}, 24, 61));
    s.type("N");
    s.press("Enter");
    ASSERT_TRUE(
        shows(s, {{24, 10, "Would you like to return to the main menu? (Y or N)  "}}, 24, 63));
    s.type("Y");
    s.press("Enter");
    ASSERT_TRUE(shows(s,
                      {{4, 0, "║                              M A I N    M E N U"},
                       {22, 0, "          " + prompt}},
                      22, 60));
    s.type("6");
    s.press("Enter");
    const auto exit = s.wait_for_exit();
    ASSERT_TRUE(exit.has_value()) << dump(s);
    EXPECT_EQ(*exit, 0);
    EXPECT_EQ(s.modes_after(), s.modes_before());
}

#endif

}  // namespace
}  // namespace korva::e2e
