// The line editor fed one key at a time: the line it keeps, the echo it asks for, its state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/grid.h"
#include "console/line_editor.h"
#include "console/writer.h"

namespace korva::console {
namespace {

// One typed answer, checked only after its last key: the keys go in one after the other, line is
// what the editor then holds, echo is all the output of all the keys joined, and state is what the
// last key returned.
struct EditCase {
    const char* name;
    // Screen column where the answer begins. It decides how wide a tab is, and so how many columns
    // a backspace over it must blank.
    int start_column;
    std::vector<int> keys;
    std::string line;
    std::string echo;
    LineEditor::State state;
};

// GoogleTest finds this overload through the namespace of its argument and shows the case's name
// in place of the struct's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, KeepsAndEchoes) {
    const EditCase& c = GetParam();
    LineEditor editor;
    editor.reset(c.start_column);
    // One string for all keys: feed adds to it and leaves what earlier keys put there.
    std::string echo;
    LineEditor::State state = LineEditor::State::editing;
    for (int key : c.keys) {
        state = editor.feed(key, echo);
    }
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(echo, c.echo);
    EXPECT_EQ(state, c.state);
}

using S = LineEditor::State;
// Takes one column off the screen. The writer's backspace only moves left, so a blank must
// overwrite the glyph and a second backspace returns to its place.
const std::string erase = "\b \b";

// Tabs run to the next multiple of eight. From column 10, "abc" ends at 13 and the tab reaches 16,
// so taking it back needs three erases. From column 13, 'a' fills one column and the tab two, 14
// to 16, again three for Ctrl-U. Ctrl-W takes the blanks before the cursor as well as the word:
// "23 " goes and "1 " stays. End of input empties the line but leaves its echo on the screen.
INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        EditCase{"enter_ends_the_line", 0, {'1', '2', 13}, "12", "12\r\n", S::done},
        EditCase{
            "backspace_takes_back", 0, {'a', 'b', 8, 'c'}, "ac", "ab" + erase + "c", S::editing},
        EditCase{"backspace_on_nothing", 0, {8, 8, 'x'}, "x", "x", S::editing},
        EditCase{"controls_are_ignored", 0, {1, 'a', 27, 7, 0x7F, 10, 3, 0}, "a", "a", S::editing},
        EditCase{
            "glyphs_are_text", 0, {0xC9, 0x82, 0xFF}, "\xC9\x82\xFF", "\xC9\x82\xFF", S::editing},
        EditCase{"tab_is_kept", 0, {'\t', 'x'}, "\tx", "\tx", S::editing},
        EditCase{"backspace_over_a_tab_at_0",
                 0,
                 {'\t', 8},
                 "",
                 "\t" + erase + erase + erase + erase + erase + erase + erase + erase,
                 S::editing},
        EditCase{"backspace_over_a_tab_at_13",
                 10,
                 {'a', 'b', 'c', '\t', 8},
                 "abc",
                 "abc\t" + erase + erase + erase,
                 S::editing},
        EditCase{"ctrl_u_takes_back_the_line",
                 0,
                 {'9', '9', 0x15, '1'},
                 "1",
                 "99" + erase + erase + "1",
                 S::editing},
        EditCase{"ctrl_u_over_a_tab",
                 13,
                 {'a', '\t', 0x15},
                 "",
                 "a\t" + erase + erase + erase,
                 S::editing},
        EditCase{"ctrl_w_takes_back_the_last_word",
                 0,
                 {'1', ' ', '2', '3', ' ', 0x17, 'x'},
                 "1 x",
                 "1 23 " + erase + erase + erase + "x",
                 S::editing},
        EditCase{"ctrl_w_on_nothing", 0, {0x17, 0x15, 'y'}, "y", "y", S::editing},
        EditCase{"end_of_input_drops_the_line", 0, {'4', '2', 26}, "", "42", S::ended}));

// Editing inside the line, as a shell does it: the line kept, where the cursor stands in it,
// and what the screen shows once the echo has gone through the writer (the prompt "> " first,
// so the answer starts at column 2).
struct InPlaceCase {
    const char* name;
    std::vector<int> keys;
    std::string line;
    // Index into line, not a screen column: a tab is one character here but may span several
    // columns.
    std::size_t cursor;
    std::string row;  // the screen's row, trailing blanks left out
    int column;       // the screen's cursor
};

void PrintTo(const InPlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class InPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, EditsWhereTheCursorStands) {
    const InPlaceCase& c = GetParam();
    Grid grid;
    Writer writer(grid);
    writer.write("> ");
    LineEditor editor;
    // The prompt fills columns 0 and 1; the editor must know this for its tab stops to agree with
    // the writer's.
    editor.reset(2);
    for (int key : c.keys) {
        // Fresh for each key, because feed appends: a string kept across keys would send earlier
        // echo to the screen again.
        std::string echo;
        editor.feed(key, echo);
        writer.write(echo);
    }
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(editor.cursor(), c.cursor);
    std::string row = grid.row_text(0);
    // The blank after the prompt would go too if nothing followed it, so a case needs a row that
    // ends in a visible glyph.
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, "> " + c.row);
    EXPECT_EQ(grid.cursor_row, 0);
    EXPECT_EQ(grid.cursor_column, c.column);
}

constexpr int left = key::left;
constexpr int right = key::right;
constexpr int home = key::home;
constexpr int end = key::end;
constexpr int del = key::delete_char;

// In "a, tab, b" the tab runs from column 3 to 8. With 'x' inserted it starts at 4, shrinks to
// four blanks and b stays at 8. When a tab itself is deleted, 'c' moves from column 8 to 3 and its
// old place must be blanked.
INSTANTIATE_TEST_SUITE_P(
    Keys, InPlace,
    ::testing::Values(
        InPlaceCase{"left_then_type_inserts", {'1', '0', left, '5'}, "150", 2, "150", 4},
        InPlaceCase{"home_then_type", {'2', '5', home, '.'}, ".25", 1, ".25", 3},
        InPlaceCase{"end_after_home", {'a', 'b', home, end, 'c'}, "abc", 3, "abc", 5},
        InPlaceCase{"backspace_inside", {'1', '2', '3', left, 8}, "13", 1, "13", 3},
        InPlaceCase{"delete_inside", {'1', '2', '3', home, del}, "23", 0, "23", 2},
        InPlaceCase{"delete_at_the_end_does_nothing", {'1', '2', del}, "12", 2, "12", 4},
        InPlaceCase{"left_at_the_start_stays", {'7', home, left, left, '1'}, "17", 1, "17", 3},
        InPlaceCase{"right_at_the_end_stays", {'7', right, right, '1'}, "71", 2, "71", 4},
        InPlaceCase{"right_moves_on", {'a', 'b', 'c', home, right, 'x'}, "axbc", 2, "axbc", 4},
        InPlaceCase{"ctrl_u_takes_what_is_before_the_cursor",
                    {'9', '9', '1', '2', left, left, 0x15},
                    "12",
                    0,
                    "12",
                    2},
        InPlaceCase{"ctrl_w_takes_the_word_before_the_cursor",
                    {'1', ' ', '2', '3', ' ', '4', left, left, 0x17},
                    "1  4",
                    2,
                    "1  4",
                    4},
        InPlaceCase{"insert_before_a_tab_keeps_its_stop",
                    {'a', '\t', 'b', home, 'x'},
                    "xa\tb",
                    1,
                    "xa    b",
                    3},
        InPlaceCase{
            "delete_before_a_tab", {'a', 'b', '\t', 'c', home, del}, "b\tc", 0, "b     c", 2},
        InPlaceCase{"deletes_blank_what_the_line_left",
                    {'a', '\t', 'c', home, right, del},
                    "ac",
                    1,
                    "ac",
                    3}));

TEST(LineEditor, HoldsAtMost511Characters) {
    LineEditor editor;
    std::string echo;
    // The count must stay above max_length, or the limit is never reached.
    for (int i = 0; i < 600; ++i) {
        editor.feed('a' + i % 26, echo);
    }
    EXPECT_EQ(editor.line().size(), LineEditor::max_length);
    EXPECT_EQ(echo, editor.line());  // keys past the limit are not echoed either
    // The full line drops to one below the limit, so exactly one more key fits.
    editor.feed(8, echo);
    editor.feed('!', echo);  // room again after a backspace
    EXPECT_EQ(editor.line().size(), LineEditor::max_length);
    EXPECT_EQ(editor.line().back(), '!');
    // Enter is still taken when the line is full.
    EXPECT_EQ(editor.feed(13, echo), LineEditor::State::done);
}

}  // namespace
}  // namespace korva::console
