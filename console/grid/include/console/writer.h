// The one piece of code that changes the screen. Its operations are named after the teletype
// controls the console's output acts on: carriage return, line feed (scrolling at row 24),
// backspace (one column left, never past column 0), tab (blanks to the next multiple of 8),
// and a glyph written at the cursor, which then advances and wraps to the next row after
// column 79. Every other byte, 0xFF and the control codes included, is a glyph, written in the
// default attribute; only the named-screen driver paints cells in other colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/grid.h"

namespace korva::console {

class Writer {
  public:
    explicit Writer(Grid& grid) : grid_(grid) {}

    // Console output: "\n" goes out as CR LF, CR, BS and TAB act as controls, the rest are glyphs.
    void write(std::string_view bytes);
    void put(std::uint8_t byte);

    void carriage_return();
    void line_feed();
    void backspace();
    void tab();
    void glyph(std::uint8_t code);

    void set_cursor(int row, int column);
    void clear_screen();          // the cursor does not move
    void clear_to_end_of_line();  // blanks from the cursor to column 79; the cursor does not move
    void show_cursor(bool visible);
    // Marks the bottom row as holding a line told out of the dialogue's way (see Grid).
    void tell_on_bottom_row(bool told) { grid_.bottom_row_told = told; }

    // Paints one cell without moving the cursor (used by the named-screen driver).
    void paint(int row, int column, Cell cell);
    // Gives the grid `count` blank rows below the screen (none: the screen alone), for a page as
    // tall as the window; only painting and the cursor reach them.
    void rows_below(int count);

  private:
    Grid& grid_;
};

}  // namespace korva::console
