// The line editor fed one key at a time: the line it keeps, the echo it asks for, its state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_editor.h"

namespace korva::console {
namespace {

// Each case gives a fresh editor a start column and a run of key codes, and the parameterised test
// feeds them one by one. The editor adds its echo to one string across the whole run, so the
// expected echo also contains text that was later erased. The kept line, that echo and the last
// state are then compared. A separate test fills the line to its limit.
struct EditCase {
    const char* name;
    int start_column;
    std::vector<int> keys;
    std::string line;
    std::string echo;
    LineEditor::State state;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, KeepsAndEchoes) {
    const EditCase& c = GetParam();
    LineEditor editor;
    // Must come before the first key: the column decides how many cells a tab covers, and so how
    // many erasures take it back.
    editor.reset(c.start_column);
    std::string echo;
    LineEditor::State state = LineEditor::State::editing;
    for (int key : c.keys) {
        // Each key overwrites the state, so only the one returned for the last key is checked.
        state = editor.feed(key, echo);
    }
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(echo, c.echo);
    EXPECT_EQ(state, c.state);
}

using S = LineEditor::State;
const std::string erase = "\b \b";

// Tab stops are 8 columns apart: starting at 10, "abc" reaches 13 and the tab runs to 16, so one
// backspace erases 3 cells.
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

TEST(LineEditor, HoldsAtMost511Characters) {
    LineEditor editor;
    std::string echo;
    for (int i = 0; i < 600; ++i) {
        editor.feed('a' + i % 26, echo);
    }
    EXPECT_EQ(editor.line().size(), LineEditor::max_length);
    EXPECT_EQ(echo, editor.line());  // keys past the limit are not echoed either
    // From here the echo also holds the erasure, so it no longer equals the line.
    editor.feed(8, echo);
    editor.feed('!', echo);  // room again after a backspace
    EXPECT_EQ(editor.line().size(), LineEditor::max_length);
    // The 511th letter was 'q' (510 % 26 is 16), so '!' shows that the backspace freed that place.
    EXPECT_EQ(editor.line().back(), '!');
    // Enter still ends a full line.
    EXPECT_EQ(editor.feed(13, echo), LineEditor::State::done);
}

}  // namespace
}  // namespace korva::console
