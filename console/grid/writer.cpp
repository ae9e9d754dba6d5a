// Teletype output onto the grid, as the PC's BIOS did it.
#include "console/writer.h"

#include <algorithm>

namespace korva::console {

void Writer::write(std::string_view bytes) {
    for (char c : bytes) {
        put(static_cast<std::uint8_t>(c));
    }
}

void Writer::put(std::uint8_t byte) {
    switch (byte) {
        case '\n':
            carriage_return();
            line_feed();
            break;
        case '\r':
            carriage_return();
            break;
        case '\b':
            backspace();
            break;
        case '\t':
            tab();
            break;
        default:
            glyph(byte);
            break;
    }
}

void Writer::carriage_return() {
    grid_.cursor_column = 0;
}

void Writer::line_feed() {
    if (grid_.cursor_row == screen_rows - 1) {
        grid_.scroll_up();
    } else {
        ++grid_.cursor_row;
    }
}

void Writer::backspace() {
    if (grid_.cursor_column > 0) {
        --grid_.cursor_column;
    }
}

// The PC console expands a tab into blanks up to the next multiple of 8.
void Writer::tab() {
    do {
        glyph(' ');
    } while (grid_.cursor_column % 8 != 0);
}

void Writer::glyph(std::uint8_t code) {
    grid_.at(grid_.cursor_row, grid_.cursor_column) = Cell{code, attribute_};
    if (++grid_.cursor_column == screen_columns) {
        carriage_return();
        line_feed();
    }
}

void Writer::set_cursor(int row, int column) {
    grid_.cursor_row = std::clamp(row, 0, screen_rows - 1);
    grid_.cursor_column = std::clamp(column, 0, screen_columns - 1);
}

void Writer::clear_screen() {
    grid_.clear();
    ++grid_.clear_count;
}

void Writer::clear_to_end_of_line() {
    for (int column = grid_.cursor_column; column < screen_columns; ++column) {
        grid_.at(grid_.cursor_row, column) = Cell{};
    }
}

void Writer::show_cursor(bool visible) {
    grid_.cursor_visible = visible;
}

void Writer::paint(int row, int column, Cell cell) {
    if (row >= 0 && row < screen_rows && column >= 0 && column < screen_columns) {
        grid_.at(row, column) = cell;
    }
}

}  // namespace korva::console
