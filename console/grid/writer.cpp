// Teletype output onto the grid: a report or a prompt is written as a stream of glyphs and a
// few controls, and the screen scrolls under it, so the same text shows the same way whether
// it came in one piece or a byte at a time.
#include "console/writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korva::console {

namespace {

// The controls the teletype acts on; every other byte is a glyph.
bool is_control(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte <= '\r' && (byte == '\n' || byte == '\r' || byte == '\b' || byte == '\t');
}

// The last line feed in [begin, end), or null.
const char* last_line_feed(const char* begin, const char* end) {
#if defined(__GLIBC__)
    return static_cast<const char*>(::memrchr(begin, '\n', static_cast<std::size_t>(end - begin)));
#else
    while (end != begin) {
        if (*--end == '\n') {
            return end;
        }
    }
    return nullptr;
#endif
}

}  // namespace

// Glyphs come in runs (a report row is nearly all of them): each run is found first and then
// laid into its row in one piece, up to the next control or the end of the row.
//
// From the bottom row every "\n" scrolls the screen one row (a wrap may scroll it more), so of
// a run holding more than 25 of them, everything before the 25th from its end scrolls away
// before anyone could see it: the writing starts at that "\n", which returns the carriage and
// brings in the blank row the rest is written on, and the screen ends exactly as if all of it
// had been written.
void Writer::write(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (grid_.cursor_row == screen_rows - 1) {
        const char* q = end;
        for (int line_feeds = 0; line_feeds < screen_rows && q != nullptr; ++line_feeds) {
            q = last_line_feed(p, q);
        }
        if (q != nullptr) {
            p = q;
        }
    }
    while (p != end) {
        if (is_control(*p)) {
            put(static_cast<std::uint8_t>(*p++));
            continue;
        }
        const int column = grid_.cursor_column;
        const char* const limit = p + std::min<std::ptrdiff_t>(end - p, screen_columns - column);
        const char* stop = p + 1;
        while (stop != limit && !is_control(*stop)) {
            ++stop;
        }
        Cell* cell = &grid_.at(grid_.cursor_row, column);
        for (const char* glyph = p; glyph != stop; ++glyph) {
            *cell++ = Cell{static_cast<std::uint8_t>(*glyph), default_attribute};
        }
        grid_.cursor_column = column + static_cast<int>(stop - p);
        p = stop;
        if (grid_.cursor_column == screen_columns) {
            carriage_return();
            line_feed();
        }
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
    if (grid_.cursor_row >= screen_rows - 1) {
        grid_.scroll_up();
        grid_.bottom_row_told = false;
    } else {
        ++grid_.cursor_row;
    }
}

void Writer::backspace() {
    if (grid_.cursor_column > 0) {
        --grid_.cursor_column;
    }
}

// A tab is blanks up to the next multiple of 8, so tabbed columns line up on the screen.
void Writer::tab() {
    do {
        glyph(' ');
    } while (grid_.cursor_column % 8 != 0);
}

void Writer::glyph(std::uint8_t code) {
    grid_.at(grid_.cursor_row, grid_.cursor_column) = Cell{code, default_attribute};
    if (++grid_.cursor_column == screen_columns) {
        carriage_return();
        line_feed();
    }
}

void Writer::set_cursor(int row, int column) {
    grid_.cursor_row = std::clamp(row, 0, grid_.rows() - 1);
    grid_.cursor_column = std::clamp(column, 0, screen_columns - 1);
}

void Writer::clear_screen() {
    grid_.clear();
    ++grid_.clear_count;
    grid_.bottom_row_told = false;
}

void Writer::clear_to_end_of_line() {
    for (int column = grid_.cursor_column; column < screen_columns; ++column) {
        grid_.at(grid_.cursor_row, column) = Cell{};
    }
}

void Writer::show_cursor(bool visible) {
    grid_.cursor_visible = visible;
}

void Writer::rows_below(int count) {
    std::array<Cell, screen_columns> blank;
    blank.fill(Cell{});
    grid_.rows_below.assign(static_cast<std::size_t>(std::max(count, 0)), blank);
}

void Writer::paint(int row, int column, Cell cell) {
    if (row >= 0 && row < grid_.rows() && column >= 0 && column < screen_columns) {
        grid_.at(row, column) = cell;
    }
}

}  // namespace korva::console
