// The text screen as plain data: 80 columns by 25 rows of cells, each a code page 437
// character and a colour attribute, plus the cursor and whether it shows. Rows are kept in a
// ring so that scrolling the screen up one row costs the same however much has scrolled before.
// Only the writer changes a grid; the renderer and the tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::console {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

// A colour attribute byte: low nibble foreground, high nibble background (0x07: light grey on
// black).
constexpr std::uint8_t default_attribute = 0x07;

struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t attribute = default_attribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Grid {
  public:
    Grid() { clear(); }

    // Rows and columns are zero-based screen positions; row 0 is the top row on the screen.
    // Rows from 25 on are the rows below the screen (rows_below).
    const Cell& at(int row, int column) const {
        return row < screen_rows ? cells_[physical(row)][column]
                                 : rows_below[static_cast<std::size_t>(row - screen_rows)][column];
    }
    Cell& at(int row, int column) {
        return row < screen_rows ? cells_[physical(row)][column]
                                 : rows_below[static_cast<std::size_t>(row - screen_rows)][column];
    }
    // The screen's rows and those below it.
    int rows() const { return screen_rows + static_cast<int>(rows_below.size()); }

    // Moves every row up by one and blanks the bottom row (default attribute).
    void scroll_up();
    // Blanks every cell with the default attribute; the cursor is left where it is.
    void clear();

    // The row's 80 glyphs as code page 437 bytes.
    std::string row_text(int row) const;

    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = true;
    // How many times the program cleared the screen. Not part of what the screen shows (==
    // ignores it): it tells a renderer that the real terminal is to be cleared too.
    std::uint32_t clear_count = 0;
    // The bottom row holds a line told out of the dialogue's way (where a report went, how
    // far a long one has come). Not part of what the screen shows either: it tells a window
    // too short for the whole screen to show the bottom row rather than the top one. A clear or
    // a scroll ends it.
    bool bottom_row_told = false;
    // Rows below the screen's 25, for a window taller than the screen: the read-back of a report
    // pages through the whole window with them. None unless it does; a clear drops them, and
    // scrolling leaves them be.
    std::vector<std::array<Cell, screen_columns>> rows_below;

    friend bool operator==(const Grid& a, const Grid& b);

  private:
    int physical(int row) const { return (top_ + row) % screen_rows; }
    std::array<std::array<Cell, screen_columns>, screen_rows> cells_{};
    int top_ = 0;
};

}  // namespace korva::console
