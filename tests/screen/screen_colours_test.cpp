// Every stored screen as a terminal on a light theme shows it: a cell drawn on the terminal's
// own background would be bright white or yellow on white, or the inside of a window white
// between its cyan frames. Each screen is painted, rendered as the screen edition renders it
// and played on the terminal model, and every cell must have come with a background of its own.
#include <gtest/gtest.h>

#include "console/renderer.h"
#include "console/writer.h"
#include "tests/screen/session.h"
#include "tests/support/terminal_model.h"

namespace korva::screen::testing {
namespace {

TEST(ScreenSet, EveryCellOfEveryScreenHasItsOwnBackground) {
    const auto names = screens().names();
    ASSERT_FALSE(names.empty());
    int coloured = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        console::Grid grid;
        console::Writer writer(grid);
        console::ScreenDriver::paint(*screens().find(name), writer);
        korva::testing::TerminalModel model;
        console::TerminalFacts facts;
        facts.paints_background = true;
        model.play(console::render_frame(nullptr, grid, facts));
        std::string why;
        ASSERT_TRUE(model.shows(grid, why)) << why;
        for (int row = 0; row < console::screen_rows; ++row) {
            for (int column = 0; column < console::screen_columns; ++column) {
                coloured += grid.at(row, column).attribute != console::default_attribute;
                ASSERT_TRUE(model.cells[row][column].explicit_pair)
                    << "(" << row << ", " << column << ") attribute "
                    << int(grid.at(row, column).attribute);
            }
        }
    }
    EXPECT_GT(coloured, 0) << "the screens have colours to check";
}

// A word is written in one colour: a colour row that stands a column off its text shows a
// word's first or last letter in the colour beside it.
TEST(ScreenSet, EveryWordIsInOneColour) {
    for (const std::string& name : screens().names()) {
        SCOPED_TRACE(name);
        console::Grid grid;
        console::Writer writer(grid);
        console::ScreenDriver::paint(*screens().find(name), writer);
        for (int row = 0; row < console::screen_rows; ++row) {
            const auto letter = [&](int column) {
                const std::uint8_t glyph = grid.at(row, column).glyph;
                return (glyph >= 'A' && glyph <= 'Z') || (glyph >= 'a' && glyph <= 'z');
            };
            for (int column = 1; column < console::screen_columns; ++column) {
                if (letter(column) && letter(column - 1)) {
                    EXPECT_EQ(grid.at(row, column).attribute, grid.at(row, column - 1).attribute)
                        << "(" << row << ", " << column << ") " << grid.row_text(row);
                }
            }
        }
    }
}

}  // namespace
}  // namespace korva::screen::testing
