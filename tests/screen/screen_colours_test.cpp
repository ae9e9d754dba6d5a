// Every stored screen as a terminal on a light theme shows it: a coloured cell drawn on the
// terminal's own background would be bright white or yellow on white. Each screen is painted,
// rendered and played on the terminal model, and every cell that has a colour must have come
// with a background of its own.
#include <gtest/gtest.h>

#include "console/renderer.h"
#include "console/writer.h"
#include "tests/screen/session.h"
#include "tests/support/terminal_model.h"

namespace korva::screen::testing {
namespace {

TEST(ScreenSet, EveryColouredCellOfEveryScreenHasItsOwnBackground) {
    const auto names = screens().names();
    ASSERT_FALSE(names.empty());
    int coloured = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        console::Grid grid;
        console::Writer writer(grid);
        console::ScreenDriver::paint(*screens().find(name), writer);
        korva::testing::TerminalModel model;
        model.play(console::render_frame(nullptr, grid, console::TerminalFacts{}));
        std::string why;
        ASSERT_TRUE(model.shows(grid, why)) << why;
        for (int row = 0; row < console::screen_rows; ++row) {
            for (int column = 0; column < console::screen_columns; ++column) {
                if (grid.at(row, column).attribute == console::default_attribute) {
                    continue;
                }
                ++coloured;
                ASSERT_TRUE(model.cells[row][column].explicit_pair)
                    << "(" << row << ", " << column << ") attribute "
                    << int(grid.at(row, column).attribute);
            }
        }
    }
    EXPECT_GT(coloured, 0) << "the screens have colours to check";
}

}  // namespace
}  // namespace korva::screen::testing
