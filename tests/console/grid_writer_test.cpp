// The writer's controls on the grid: push bytes, expect the cursor and the rows.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korva::console
