// The stored screens as they stand on top of each other. The input window is painted over the
// title frame and over the change-variable menu, and the error screens over the input window;
// what shows around a partial screen must still read as whole frames, so no line of a frame
// may run into the partial screen's edge and be cut off there.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "tests/screen/session.h"

namespace korva::screen::testing {
namespace {

using Glyphs = std::array<std::array<std::uint8_t, console::screen_columns>, console::screen_rows>;

void paint(Glyphs& glyphs, const console::StoredScreen& s) {
    for (int row = 0; row < s.height; ++row) {
        for (int column = 0; column < s.width; ++column) {
            glyphs[static_cast<std::size_t>(s.top + row)]
                  [static_cast<std::size_t>(s.left + column)] =
                      s.cells[static_cast<std::size_t>(row * s.width + column)].glyph;
        }
    }
}

bool has_any(std::uint8_t glyph, const std::string& set) {
    return set.find(static_cast<char>(glyph)) != std::string::npos;
}

struct Layering {
    const char* under;
    const char* over;
};

TEST(ScreenSet, NoFrameRunsIntoTheEdgeOfAPartialScreen) {
    // Box characters with a stroke going down, and with a stroke going up.
    const std::string down = console::utf8_to_cp437("│┤╡╢╖╕╣║╗┐┬├┼╞╟╔╦╠╬╤╥╓╒╫╪┌");
    const std::string up = console::utf8_to_cp437("│┤╡╢╣║╝╜╛┘└┴├┼╞╟╚╩╠╬╧╨╙╘╫╪");
    const Layering layerings[] = {
        {"BOX", "WINDOW"},     {"KORVA3", "WINDOW"},  {"WINDOW", "ERRAMT"},  {"WINDOW", "ERRAMT2"},
        {"WINDOW", "ERRINT"},  {"WINDOW", "ERRPERM"}, {"WINDOW", "ERRPERW"}, {"WINDOW", "ERRPAY"},
        {"WINDOW", "ERRPAY2"}, {"WINDOW", "ERRPER1"}, {"WINDOW", "ERRPER2"}, {"WINDOW", "ERRINT2"},
    };
    for (const Layering& l : layerings) {
        SCOPED_TRACE(std::string(l.over) + " over " + l.under);
        const console::StoredScreen* under = screens().find(l.under);
        const console::StoredScreen* over = screens().find(l.over);
        ASSERT_NE(under, nullptr);
        ASSERT_NE(over, nullptr);
        Glyphs glyphs{};
        for (auto& row : glyphs) {
            row.fill(' ');
        }
        paint(glyphs, *under);
        paint(glyphs, *over);
        const int above = over->top - 1;
        const int below = over->top + over->height;
        for (int column = over->left; column < over->left + over->width; ++column) {
            const auto c = static_cast<std::size_t>(column);
            if (above >= 0) {
                EXPECT_FALSE(has_any(glyphs[static_cast<std::size_t>(above)][c], down))
                    << "row " << above << ", column " << column;
            }
            if (below < console::screen_rows) {
                EXPECT_FALSE(has_any(glyphs[static_cast<std::size_t>(below)][c], up))
                    << "row " << below << ", column " << column;
            }
        }
    }
}

}  // namespace
}  // namespace korva::screen::testing
