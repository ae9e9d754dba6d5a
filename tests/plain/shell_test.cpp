// The drawn screens (title box, main menu, title screen) cell by cell, and the shell's rules:
// which selection lines start which calculator, what an incorrect one shows, and how the
// program ends.
#include <string>

#include "tests/plain/session.h"

namespace korva::plain::testing {
namespace {

const std::string blanks8(8, ' ');
std::string frame(char left, char fill, char right) {
    return blanks8 + left + std::string(59, fill) + right;
}
const std::string frame_top = frame('\xC9', '\xCD', '\xBB');
const std::string frame_side = frame('\xBA', ' ', '\xBA');
const std::string frame_divider = frame('\xCC', '\xCD', '\xB9');
const std::string frame_bottom = frame('\xC8', '\xCD', '\xBC');

TEST(Frames, TitleBoxIsTheOnlyThingOnTheScreen) {
    Session s("");
    s.console.set_cursor(10, 10);
    s.console.console_write("left over");
    draw_title_box(s.console);
    Canvas want;
    want.put(1, 0, frame_top).put(5, 0, frame_bottom);
    for (int row = 2; row <= 4; ++row) {
        want.put(row, 0, frame_side);
    }
    EXPECT_TRUE(screen_is(s.screen(), want.utf8()));
    EXPECT_EQ(s.screen().cursor_row, 3);
    EXPECT_EQ(s.screen().cursor_column, 15);
    EXPECT_TRUE(s.screen().cursor_visible);
}

TEST(Frames, MainMenu) {
    Session s("");
    show_main_menu(s.console);
    Canvas want;
    want.put(0, 0, frame_top).put(6, 0, frame_divider).put(20, 0, frame_bottom);
    for (int row : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        want.put(row, 0, frame_side);
    }
    want.put(2, 20, "KORVA -- MAIN MENU")
        .put(8, 13, "MORTGAGE or INSTALLMENT LOAN  (monthly)      ====>  1")
        .put(10, 13, "AMORTIZATION    (weekly)                     ====>  2")
        .put(12, 13, "DAILY NOTE  --  Interest Calculator          ====>  3")
        .put(14, 13, "NOTE  -  Set Principal Repayment  (monthly)  ====>  4")
        .put(16, 13, "NOTE  -  Set Principal Repayment (weekly)    ====>  5")
        .put(18, 13, "                EXIT  PROGRAM                ====>  6");
    // The two lines under the heading are the program's own; they start where the menu puts
    // them and stay inside the frame.
    const std::string line3 = s.screen().row_text(3);
    const std::string line5 = s.screen().row_text(5);
    EXPECT_NE(line3.substr(25, 43).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(line3.substr(9, 16), std::string(16, ' '));
    EXPECT_EQ(line5.substr(9, 3), "   ");
    EXPECT_NE(line5[12], ' ');
    want.put(3, 9, line3.substr(9, 59)).put(5, 9, line5.substr(9, 59));
    EXPECT_TRUE(screen_is(s.screen(), want.utf8()));
    EXPECT_EQ(s.screen().cursor_row, 21);
    EXPECT_EQ(s.screen().cursor_column, 17);
    EXPECT_TRUE(s.screen().cursor_visible);
}

TEST(Frames, TitleScreen) {
    Session s("\r");
    s.host.keep_screens = true;
    ASSERT_EQ(s.run(show_title_screen), Session::End::returned);
    ASSERT_EQ(s.host.keys_read, 1);  // one line, ENTER alone
    const console::Grid& g = s.host.screens.front();
    auto glyph = [&](int row, int column) { return static_cast<char>(g.at(row, column).glyph); };

    // Three logo frames, each 12 columns by 7 rows, holding a block letter of dark shade.
    const std::vector<std::string> logo_frame = {
        "╔══════════╗", "║ ???????? ║", "║ ???????? ║", "║ ???????? ║",
        "║ ???????? ║", "║ ???????? ║", "╚══════════╝",
    };
    for (int top : {2, 9, 16}) {
        SCOPED_TRACE(top);
        EXPECT_TRUE(draws(g, top, 0, logo_frame));
        int shaded = 0;
        for (int row = top + 1; row <= top + 5; ++row) {
            for (int column = 2; column <= 9; ++column) {
                const char ch = glyph(row, column);
                EXPECT_TRUE(ch == ' ' || ch == '\xB2') << row << ", " << column;
                shaded += ch == '\xB2';
            }
        }
        EXPECT_GT(shaded, 8);
        // The rest of the word stands to the right of the frame, within column 36.
        std::string right;
        for (int row = top + 1; row <= top + 5; ++row) {
            right += g.row_text(row).substr(12, 25);
            EXPECT_EQ(g.row_text(row).substr(37, 8), std::string(8, ' '));
        }
        EXPECT_NE(right.find_first_not_of(' '), std::string::npos);
    }
    for (int row : {0, 1, 23}) {
        EXPECT_EQ(row_utf8(g, row), "");
    }

    // The title panel: dark outer edge, light inner edge, texts at their places.
    const std::string dark_edge = "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓";
    const std::string inside = "▓░???????????????????????????░▓    ";
    std::vector<std::string> panel = {dark_edge};
    panel.insert(panel.end(), 16, inside);
    panel.push_back(dark_edge);
    panel[4] = "▓░     KORVA  ???????????????░▓    ";
    EXPECT_TRUE(draws(g, 4, 45, panel));
    for (auto [row, column] : {std::pair{10, 57}, {14, 52}, {16, 52}, {18, 50}, {19, 52}}) {
        EXPECT_EQ(glyph(row, column - 1), ' ');
        EXPECT_NE(glyph(row, column), ' ') << row;
    }
    EXPECT_EQ(row_utf8(g, 24), std::string(48, ' ') + "    Press ENTER to start");
    EXPECT_EQ(g.cursor_row, 24);
    EXPECT_EQ(g.cursor_column, 72);
    EXPECT_TRUE(g.cursor_visible);
}

const char* const daily_note_title = "DAILY NOTE  --  INTEREST CALCULATOR";
const char* const incorrect = "You have entered an incorrect selection number !!";

// Which calculator a selection line starts: its title stands in the title box when the
// script runs out at the name prompt.
TEST(Shell, SelectionRules) {
    struct Case {
        const char* keys;  // title line, then selection lines
        int incorrect_messages;
        const char* title;  // nullptr: still at the selection prompt
    };
    const Case cases[] = {
        {"\r1\r", 0, "MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)"},
        {"\r2\r", 0, "Loan Amortization  --  Direct Reduction  (Weekly)"},
        {"\r3\r", 0, daily_note_title},
        {"\r4\r", 0, "Note - Set Principal Repayment    (Monthly)"},
        {"\r5\r", 0, "Note - Set Principal Repayment    (Weekly)"},
        {"\r31\r", 0, daily_note_title},  // only the first character counts
        {"\r 3\r", 1, daily_note_title},  // a blank is wrong; the 3 is still pending
        {"x3\r", 0, daily_note_title},    // the title line's rest is the selection
        {"\r7\r0\ra\r\r", 4, nullptr},    // 7, 0, a letter, an empty line
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        Session s(k.keys);
        ASSERT_EQ(s.run(run_shell), Session::End::input_ended);
        EXPECT_EQ(s.count(incorrect), k.incorrect_messages);
        EXPECT_EQ(s.count("Please try again."), k.incorrect_messages);
        if (k.title != nullptr) {
            EXPECT_EQ(s.screen().row_text(3).substr(15, std::string(k.title).size()), k.title);
            EXPECT_EQ(row_utf8(s.screen(), 7), "        Who is this Report Prepared for?");
        } else {
            EXPECT_EQ(s.count("KORVA -- MAIN MENU"), 1);
            EXPECT_EQ(row_utf8(s.screen(), 24), "Please Enter Your Selection and then hit <ENTER>");
        }
    }
}

TEST(Shell, IncorrectSelectionPromptsUnderTheMessages) {
    // The menu is not drawn again: the messages and the new prompt scroll it up one row.
    Session s("\r9\r");
    ASSERT_EQ(s.run(run_shell), Session::End::input_ended);
    const console::Grid& g = s.screen();
    const std::string prompt = "Please Enter Your Selection and then hit <ENTER>";
    EXPECT_TRUE(rows_are(
        g, 18,
        {console::cp437_to_utf8(frame_side), console::cp437_to_utf8(frame_bottom),
         std::string(17, ' ') + prompt + "  9", "", incorrect, "Please try again.", prompt}));
    EXPECT_EQ(row_utf8(g, 0), console::cp437_to_utf8(frame_side));
    EXPECT_EQ(g.cursor_row, 24);
    EXPECT_EQ(g.cursor_column, 50);
}

TEST(Shell, SixEndsAtOnceWithStatusZero) {
    for (const char* keys : {"\r6\r", "\r61\r"}) {
        Session s(keys);
        ASSERT_EQ(s.run(run_shell), Session::End::exited) << keys;
        EXPECT_EQ(s.exit_status, 0);
        EXPECT_EQ(s.screen().row_text(2).substr(20, 18), "KORVA -- MAIN MENU");
        EXPECT_EQ(s.screen().row_text(21).substr(17, 51),
                  "Please Enter Your Selection and then hit <ENTER>  6");
        EXPECT_EQ(s.count("Would you like"), 0);
    }
}

// A whole daily note, then the return question.
const char* const daily_note_run = "\r3\rSmith\r1000\r.12\r30\rn\r\r";

TEST(Shell, ReturnQuestion) {
    struct Case {
        const char* answer;
        Session::End end;
        int menus;  // main menus drawn
    };
    const Case cases[] = {
        {"n\r", Session::End::returned, 1},  {"N\r", Session::End::returned, 1},
        {"\r", Session::End::returned, 1},  // ENTER alone is no
        {"x\r", Session::End::returned, 1},  {"y\r6\r", Session::End::exited, 2},
        {"Y\r6\r", Session::End::exited, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        Session s(std::string(daily_note_run) + k.answer);
        EXPECT_EQ(s.run(run_shell), k.end);
        EXPECT_EQ(s.count("KORVA -- MAIN MENU"), k.menus);
        EXPECT_EQ(s.count("Would you like to return to the main menu? (Y or N)"), 1);
    }
}

TEST(Shell, ReturnQuestionTwoRowsBelowTheCursorOnABlankScreen) {
    Session s("\r");
    s.console.set_cursor(10, 30);
    s.console.console_write("report text");
    s.run(ask_return_to_menu);
    Canvas want;
    want.put(12, 0, "     Would you like to return to the main menu? (Y or N)");
    EXPECT_TRUE(screen_is(s.screen(), want.utf8()));

    // Near the bottom the question scrolls the screen.
    Session low("n\r");
    low.console.set_cursor(24, 0);
    EXPECT_EQ(ask_return_to_menu(low.console), 'n');
    EXPECT_EQ(row_utf8(low.screen(), 24), "");
    EXPECT_EQ(row_utf8(low.screen(), 23).substr(0, 30), "     Would you like to return ");
}

}  // namespace
}  // namespace korva::plain::testing
