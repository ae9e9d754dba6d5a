// The renderer: the difference of two grids as terminal bytes. See renderer.h for the escape
// sequences it sends and the colour mapping.
#include "console/renderer.h"

#include <array>
#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace korva::console {
namespace {

constexpr std::uint8_t pc_colour_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_parameter(int colour) {
    if (colour == 7) {
        return 39;  // the terminal's own text colour stands for the PC's light grey
    }
    return (colour < 8 ? 30 : 90) + pc_colour_to_ansi[colour & 7];
}

int background_parameter(int colour) {
    if (colour == 0) {
        return 49;  // the terminal's own background stands for the PC's black
    }
    return (colour < 8 ? 40 : 100) + pc_colour_to_ansi[colour & 7];
}

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

// CSI n <final>, the count left out when it is 1 (every terminal takes 1 as the default).
void append_count(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) {
        append_number(out, n);
    }
    out += final_byte;
}

void append_attribute_change(std::string& out, std::uint8_t from, std::uint8_t to) {
    if (from == to) {
        return;
    }
    if (to == default_attribute) {
        out += escape::reset_attributes;
        return;
    }
    out += "\x1b[";
    const int from_fg = from & 0x0F;
    const int to_fg = to & 0x0F;
    const int from_bg = from >> 4;
    const int to_bg = to >> 4;
    bool first = true;
    if (from_fg != to_fg) {
        append_number(out, foreground_parameter(to_fg));
        first = false;
    }
    if (from_bg != to_bg) {
        if (!first) {
            out += ';';
        }
        append_number(out, background_parameter(to_bg));
    }
    out += 'm';
}

struct Position {
    int row;
    int column;
};

std::string absolute_move(Position to) {
    std::string out = "\x1b[";
    if (to.row != 0 || to.column != 0) {
        append_number(out, to.row + 1);
        if (to.column != 0) {
            out += ';';
            append_number(out, to.column + 1);
        }
    }
    out += 'H';
    return out;
}

std::string relative_move(Position from, Position to) {
    std::string out;
    const int down = to.row - from.row;
    if (to.column == 0 && down == 1) {
        // CR LF: the row below is never past row 24, so the line feed never scrolls.
        return "\r\n";
    }
    if (to.column == 0 && from.column != 0) {
        out += '\r';
        from.column = 0;
    }
    if (down > 0) {
        append_count(out, down, 'B');
    } else if (down < 0) {
        append_count(out, -down, 'A');
    }
    const int right = to.column - from.column;
    if (right == -1) {
        out += '\b';
    } else if (right > 0) {
        append_count(out, right, 'C');
    } else if (right < 0) {
        append_count(out, -right, 'D');
    }
    return out;
}

// The cheapest bytes from `from` (unknown when empty) to `to`.
void append_move(std::string& out, std::optional<Position> from, Position to) {
    if (from && from->row == to.row && from->column == to.column) {
        return;
    }
    std::string best = absolute_move(to);
    if (from) {
        std::string relative = relative_move(*from, to);
        if (relative.size() < best.size()) {
            best = std::move(relative);
        }
    }
    out += best;
}

Position clamped_cursor(const Grid& grid) {
    const auto clamp = [](int value, int limit) {
        return value < 0 ? 0 : (value >= limit ? limit - 1 : value);
    };
    return {clamp(grid.cursor_row, screen_rows), clamp(grid.cursor_column, screen_columns)};
}

}  // namespace

void append_glyph(std::string& out, std::uint8_t glyph, Charset charset) {
    if (charset == Charset::utf8) {
        append_utf8(out, cp437_to_unicode(glyph));
        return;
    }
    const char c = cp437_to_ascii(glyph);
    // The stand-in must never be a control byte of its own.
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
}

std::string render_frame(const Grid* front, const Grid& back, Charset charset) {
    static const Grid blank_grid = [] {
        Grid g;
        g.cursor_visible = false;
        return g;
    }();

    std::string out;
    bool cursor_shown;
    std::optional<Position> at;
    if (front == nullptr) {
        out += escape::hide_cursor;
        out += escape::reset_attributes;
        out += escape::erase_display;
        front = &blank_grid;
        cursor_shown = false;
        at = Position{0, 0};
    } else {
        cursor_shown = front->cursor_visible;
        at = clamped_cursor(*front);
    }

    std::uint8_t attribute = default_attribute;
    for (int row = 0; row < screen_rows; ++row) {
        int first = 0;
        while (first < screen_columns && front->at(row, first) == back.at(row, first)) {
            ++first;
        }
        if (first == screen_columns) {
            continue;
        }
        int last = screen_columns - 1;
        while (front->at(row, last) == back.at(row, last)) {
            --last;
        }
        if (cursor_shown) {
            out += escape::hide_cursor;
            cursor_shown = false;
        }
        append_move(out, at, {row, first});
        for (int column = first; column <= last; ++column) {
            const Cell& cell = back.at(row, column);
            append_attribute_change(out, attribute, cell.attribute);
            attribute = cell.attribute;
            append_glyph(out, cell.glyph, charset);
        }
        // With autowrap off most terminals keep the cursor on column 79 after drawing there,
        // but not all agree; after the last column the position is taken as unknown.
        if (last + 1 < screen_columns) {
            at = Position{row, last + 1};
        } else {
            at.reset();
        }
    }
    append_attribute_change(out, attribute, default_attribute);
    append_move(out, at, clamped_cursor(back));
    if (back.cursor_visible && !cursor_shown) {
        out += escape::show_cursor;
    } else if (!back.cursor_visible && cursor_shown) {
        out += escape::hide_cursor;
    }
    return out;
}

std::string render_message(std::string_view text, int columns) {
    if (columns < 1) {
        columns = 1;
    }
    std::string out;
    out += escape::hide_cursor;
    out += escape::reset_attributes;
    out += escape::erase_display;
    std::string line;
    bool first_line = true;
    const auto end_line = [&] {
        if (!first_line) {
            out += "\r\n";
        }
        out += line;
        line.clear();
        first_line = false;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) {
            continue;
        }
        const std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
        if (!line.empty() && need > static_cast<std::size_t>(columns)) {
            end_line();
        }
        while (word.size() > static_cast<std::size_t>(columns)) {
            line = word.substr(0, columns);
            end_line();
            word.remove_prefix(columns);
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += word;
    }
    if (!line.empty()) {
        end_line();
    }
    return out;
}

}  // namespace korva::console
