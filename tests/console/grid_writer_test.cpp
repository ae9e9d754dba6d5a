// The writer's controls on the grid: push bytes, expect the cursor and the rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/writer.h"
#include "tests/support/screen_expect.h"

namespace korva::console {
namespace {

using korva::testing::rows_are;

struct WriterTest : ::testing::Test {
    Grid grid;
    Writer writer{grid};
};

TEST_F(WriterTest, NewlineIsCarriageReturnAndLineFeed) {
    writer.write("ab\ncd");
    EXPECT_TRUE(rows_are(grid, 0, {"ab", "cd"}));
    EXPECT_EQ(grid.cursor_row, 1);
    EXPECT_EQ(grid.cursor_column, 2);
}

TEST_F(WriterTest, CarriageReturnAloneOverwritesTheRow) {
    writer.write("abc\rX");
    EXPECT_TRUE(rows_are(grid, 0, {"Xbc"}));
}

TEST_F(WriterTest, BackspaceMovesLeftButNotPastColumnZero) {
    writer.write("ab\b\b\bX");
    EXPECT_TRUE(rows_are(grid, 0, {"Xb"}));
    EXPECT_EQ(grid.cursor_column, 1);
}

TEST_F(WriterTest, TabBlanksToTheNextMultipleOfEight) {
    writer.write("\tx\tyyyyyyy\tz");
    EXPECT_TRUE(rows_are(grid, 0, {"        x       yyyyyyy z"}));
    writer.set_cursor(1, 5);
    writer.write("ABCDEFGH");
    writer.set_cursor(1, 5);
    writer.write("\t");
    EXPECT_TRUE(rows_are(grid, 1, {"        DEFGH"}));
    EXPECT_EQ(grid.cursor_column, 8);
}

TEST_F(WriterTest, GlyphAtColumn79WrapsAndRow24Scrolls) {
    writer.write("top");
    writer.set_cursor(24, 78);
    writer.write("xyz");
    EXPECT_TRUE(rows_are(grid, 0, {""}));  // "top" scrolled off
    EXPECT_TRUE(rows_are(grid, 23, {std::string(78, ' ') + "xy", "z"}));
    EXPECT_EQ(grid.cursor_row, 24);
    EXPECT_EQ(grid.cursor_column, 1);
}

TEST_F(WriterTest, ControlBytesAndFFAreGlyphs) {
    writer.write("\x1b\x01\xff\xc9");
    EXPECT_EQ(grid.at(0, 0).glyph, 0x1B);
    EXPECT_TRUE(rows_are(grid, 0, {"←☺\u00a0╔"}));
}

TEST_F(WriterTest, ScrollingKeepsEveryRowInOrder) {
    for (int i = 0; i < 1000; ++i) {
        writer.write(std::to_string(i) + "\n");
    }
    EXPECT_TRUE(rows_are(grid, 22, {"998", "999", ""}));
    EXPECT_TRUE(rows_are(grid, 0, {"976"}));
}

TEST_F(WriterTest, ClearToEndOfLineKeepsTheCursor) {
    writer.write("abcdef");
    writer.set_cursor(0, 2);
    writer.clear_to_end_of_line();
    EXPECT_TRUE(rows_are(grid, 0, {"ab"}));
    EXPECT_EQ(grid.cursor_column, 2);
}

// A run of text handed to the writer whole leaves the screen exactly as the same bytes put one
// at a time: runs that end at a control, at the row's end or at the text's end, wraps, scrolls
// and cells painted in other colours in between, which a glyph written over takes back to the
// default attribute.
TEST_F(WriterTest, ARunWrittenWholeIsTheSameAsItsBytesOneByOne) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return (seed >> 16) & 0x7FFF;
    };
    const char pieces[] = {'\n', '\r', '\b', '\t', 'a', 'Z', ' ', '\x01', '\x0E', '\xFF', '\xB0'};
    // Both screens carry what earlier rounds wrote into the next.
    Grid one_by_one;
    Writer bytewise(one_by_one);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        // Every fourth text is long and full of line ends: most of it scrolls away unseen.
        const std::uint32_t length = round % 4 == 3 ? 3000 + next() % 3000 : next() % 400;
        for (std::uint32_t k = 0; k < length; ++k) {
            // Mostly glyphs, so that runs reach the end of a row.
            text += next() % 4 != 0 ? static_cast<char>('0' + next() % 40)
                                    : pieces[next() % sizeof pieces];
        }
        const int row = round % 2 == 1 ? screen_rows - 1 : static_cast<int>(next() % screen_rows);
        const int column = static_cast<int>(next() % screen_columns);
        const Cell painted{static_cast<std::uint8_t>('A' + next() % 26),
                           static_cast<std::uint8_t>(next() % 256)};
        const int painted_row = static_cast<int>(next() % screen_rows);
        const int painted_column = static_cast<int>(next() % screen_columns);
        for (Writer* w : {&writer, &bytewise}) {
            for (int k = 0; k < 40; ++k) {
                w->paint(painted_row, (painted_column + k) % screen_columns, painted);
            }
            w->set_cursor(row, column);
        }
        writer.write(text);
        for (const char c : text) {
            bytewise.put(static_cast<std::uint8_t>(c));
        }
        ASSERT_TRUE(grid == one_by_one) << "round " << round;
        // The glyph under the cursor's last write is in the default attribute.
        if (!text.empty() && static_cast<unsigned char>(text.back()) > '\r') {
            const int last_column = (grid.cursor_column + screen_columns - 1) % screen_columns;
            const int last_row = grid.cursor_column == 0 ? grid.cursor_row - 1 : grid.cursor_row;
            if (last_row >= 0) {
                ASSERT_EQ(grid.at(last_row, last_column).attribute, default_attribute);
            }
        }
        ASSERT_EQ(grid.cursor_row, one_by_one.cursor_row);
        ASSERT_EQ(grid.cursor_column, one_by_one.cursor_column);
    }
}

}  // namespace
}  // namespace korva::console
