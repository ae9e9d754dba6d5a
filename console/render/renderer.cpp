// The renderer: the difference of two grids as terminal bytes. See renderer.h for the escape
// sequences it sends and the colour mapping.
#include "console/renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "console/cp437.h"

namespace korva::console {
namespace {

constexpr std::uint8_t pc_colour_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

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

void append_parameter(std::string& out, bool& first, int parameter) {
    if (!first) {
        out += ';';
    }
    append_number(out, parameter);
    first = false;
}

// The attribute state of the terminal before a frame's first cell and after its last: its own
// colours, not any screen attribute.
constexpr int terminal_colours = -1;

// The SGR parameters of one colour state after another. Light grey on black, the screen's
// ordinary text, is the terminal's own pair (a reset) unless the facts say every cell is painted;
// every other attribute is a pair of explicit colours, so only the half that changed between two
// such attributes needs sending.
// Without colours, the emphasis an attribute is drawn with: bold for a bright foreground,
// reverse for a background that is not black, each where the terminal has it.
struct Emphasis {
    bool bold = false;
    bool reverse = false;
    friend bool operator==(const Emphasis&, const Emphasis&) = default;
};

Emphasis emphasis_of(int attribute, const TerminalFacts& facts) {
    if (attribute == terminal_colours) {
        return {};
    }
    return {facts.bold && (attribute & 0x08) != 0, facts.reverse && (attribute & 0x70) != 0};
}

// Emphasis is set whole, after a reset (0) where some was on, so that taking off one of the
// two needs no code of its own.
void append_emphasis_change(std::string& out, int from, int to, const TerminalFacts& facts) {
    const Emphasis before = emphasis_of(from, facts);
    const Emphasis after = emphasis_of(to, facts);
    if (before == after) {
        return;
    }
    if (!after.bold && !after.reverse) {
        out += escape::reset_attributes;
        return;
    }
    out += "\x1b[";
    bool first = true;
    if (before.bold || before.reverse) {
        append_parameter(out, first, 0);
    }
    if (after.bold) {
        append_parameter(out, first, 1);
    }
    if (after.reverse) {
        append_parameter(out, first, 7);
    }
    out += 'm';
}

void append_attribute_change(std::string& out, int from, int to, const TerminalFacts& facts) {
    const Colours colours = facts.colours;
    if (from == to) {
        return;
    }
    if (colours == Colours::none) {
        append_emphasis_change(out, from, to, facts);
        return;
    }
    if (to == terminal_colours || (to == default_attribute && !facts.paints_background)) {
        if (from != terminal_colours && (from != default_attribute || facts.paints_background)) {
            out += escape::reset_attributes;
        }
        return;
    }
    const bool from_default =
        from == terminal_colours || (from == default_attribute && !facts.paints_background);
    const int from_fg = from & 0x0F;
    const int to_fg = to & 0x0F;
    const int from_bg = from >> 4;
    const int to_bg = to >> 4;
    out += "\x1b[";
    bool first = true;
    if (from_default || from_fg != to_fg) {
        const int ansi = pc_colour_to_ansi[to_fg & 7];
        if (colours == Colours::sixteen) {
            append_parameter(out, first, (to_fg < 8 ? 30 : 90) + ansi);
        } else {
            // Eight colours: a bright foreground is the bold one, as eight-colour terminals
            // show it; bold is taken off again only where it was set.
            const bool bold_now = !from_default && from_fg >= 8;
            if (to_fg >= 8 && !bold_now) {
                append_parameter(out, first, 1);
            } else if (to_fg < 8 && bold_now) {
                append_parameter(out, first, 22);
            }
            append_parameter(out, first, 30 + ansi);
        }
    }
    if (from_default || from_bg != to_bg) {
        const int ansi = pc_colour_to_ansi[to_bg & 7];
        append_parameter(out, first, (to_bg < 8 || colours != Colours::sixteen ? 40 : 100) + ansi);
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
        // CR LF: the row below is never past the view's last, so the line feed never scrolls.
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

// The window's column that shows the screen's `column`.
int window_column(View view, int column) {
    return column - view.left + (view.cut_left() ? 1 : 0);
}

// The grid's cursor on the window, within the view.
Position clamped_cursor(const Grid& grid, View view) {
    const auto clamp = [](int value, int low, int high) {
        return value < low ? low : (value > high ? high : value);
    };
    return {
        clamp(grid.cursor_row - view.top, 0, view.rows - 1),
        window_column(view, clamp(grid.cursor_column, view.left, view.left + view.columns - 1))};
}

constexpr std::uint8_t cut_left_mark = 0xAE;   // «
constexpr std::uint8_t cut_right_mark = 0xAF;  // »

// A cell of the window: the grid's, or a blank below the rows the grid has.
const Cell& cell_at(const Grid& grid, int row, int column) {
    static const Cell blank{};
    return row < grid.rows() ? grid.at(row, column) : blank;
}

bool same_row(const Grid& a, int a_row, const Grid& b, int b_row) {
    for (int column = 0; column < screen_columns; ++column) {
        if (!(cell_at(a, a_row, column) == cell_at(b, b_row, column))) {
            return false;
        }
    }
    return true;
}

// The rows of the view but its last (where a status line changes on its own) moved by one row
// as they stand from `front` to `back`: 1 down, -1 up, 0 neither, or not so that scrolling
// them would spare drawing more than half of them.
int scroll_of(const Grid& front, const Grid& back, View view) {
    const int top = view.top;
    const int bottom = view.top + view.rows - 2;
    if (bottom - top < 2) {
        return 0;
    }
    for (const int shift : {1, -1}) {
        int spared = 0;
        bool moved = true;
        for (int row = top; row <= bottom && moved; ++row) {
            const int from = row - shift;
            if (from < top || from > bottom) {
                continue;  // the row scrolled in
            }
            moved = same_row(back, row, front, from);
            spared += moved && !same_row(back, row, front, row);
        }
        if (moved && spared * 2 > bottom - top) {
            return shift;
        }
    }
    return 0;
}

// Scrolls the view's rows but its last by `shift` on the terminal, and makes `scrolled` the
// grid it then shows; the row scrolled in is returned, its content unknown (a terminal fills
// it with its own background). The cursor's place is unknown after it.
int append_scroll(std::string& out, const Grid& front, int shift, View view, Grid& scrolled) {
    const int top = view.top;
    const int bottom = view.top + view.rows - 2;
    out += "\x1b[";
    append_number(out, top - view.top + 1);
    out += ';';
    append_number(out, bottom - view.top + 1);
    out += 'r';
    out += shift > 0 ? absolute_move({0, 0}) + "\x1bM"
                     : absolute_move({bottom - view.top, 0}) +
                           "\x1b"
                           "D";
    out += "\x1b[r";
    scrolled = front;
    if (scrolled.rows() <= bottom) {
        std::array<Cell, screen_columns> blank;
        blank.fill(Cell{});
        scrolled.rows_below.resize(static_cast<std::size_t>(bottom + 1 - screen_rows), blank);
    }
    for (int row = top; row <= bottom; ++row) {
        const int from = row - shift;
        if (from >= top && from <= bottom) {
            for (int column = 0; column < screen_columns; ++column) {
                scrolled.at(row, column) = cell_at(front, from, column);
            }
        }
    }
    return shift > 0 ? top : bottom;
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
    TerminalFacts facts;
    facts.charset = charset;
    return render_frame(front, back, facts);
}

View view_following(const Grid& grid, int window_rows, int window_columns) {
    View view;
    if (window_rows >= screen_rows) {
        // The rows below the screen are the grid's rows below it, blank but for a read-back.
        view.rows = std::min(window_rows, tallest_view);
    } else {
        const int row = std::clamp(grid.cursor_row, 0, screen_rows - 1);
        view.rows = window_rows;
        // A line told on the bottom row is shown too, unless the cursor is above the view
        // that ends with it.
        view.top = grid.bottom_row_told && row >= screen_rows - window_rows
                       ? screen_rows - window_rows
                       : std::max(0, row - window_rows + 1);
    }
    if (window_columns < screen_columns) {
        const int column = std::clamp(grid.cursor_column, 0, screen_columns - 1);
        const int one_mark = std::max(1, window_columns - 1);
        if (column < one_mark) {
            view.columns = one_mark;  // the start of the rows, cut on the right
        } else if (column >= screen_columns - one_mark) {
            view.left = screen_columns - one_mark;  // their end, cut on the left
            view.columns = one_mark;
        } else {
            view.columns = std::max(1, window_columns - 2);  // cut on both sides
            view.left = column - view.columns + 1;
        }
    }
    return view;
}

std::string render_frame(const Grid* front, const Grid& back, const TerminalFacts& facts,
                         View view) {
    static const Grid blank_grid = [] {
        Grid g;
        g.cursor_visible = false;
        return g;
    }();

    std::string out;
    bool cursor_shown;
    std::optional<Position> at;
    if (front == nullptr || front->clear_count != back.clear_count) {
        if (facts.hides_cursor) {
            out += escape::hide_cursor;
        }
        out += escape::reset_attributes;
        out += escape::erase_display;
        front = &blank_grid;
        cursor_shown = false;
        at = Position{0, 0};
    } else {
        cursor_shown = front->cursor_visible;
        at = clamped_cursor(*front, view);
    }

    // A text moved by a row is scrolled on the terminal rather than drawn again.
    Grid scrolled;
    int unknown_row = -1;
    // Not where the window cuts the screen: the row scrolled in would lose its marks.
    if (front != &blank_grid && facts.scrolls_region && !view.cut_left() && !view.cut_right()) {
        if (const int shift = scroll_of(*front, back, view); shift != 0) {
            if (cursor_shown && facts.hides_cursor) {
                out += escape::hide_cursor;
                cursor_shown = false;
            }
            unknown_row = append_scroll(out, *front, shift, view, scrolled);
            front = &scrolled;
            at.reset();
        }
    }

    // After an erase the terminal shows its own background, which a screen that paints every
    // cell must cover: every cell is drawn, blanks included.
    const bool draw_all =
        front == &blank_grid && facts.paints_background && facts.colours != Colours::none;
    int attribute = terminal_colours;
    const int width = view.width();
    const auto hide_while_drawing = [&] {
        if (cursor_shown && facts.hides_cursor) {
            out += escape::hide_cursor;
            cursor_shown = false;
        }
    };
    // One glyph or a run of them, in `attribute`, from the window's (row, column).
    const auto draw_run = [&](int on_window, int first_on_window, auto&& glyphs) {
        hide_while_drawing();
        append_move(out, at, {on_window, first_on_window});
        const int after = glyphs();
        // With autowrap off most terminals keep the cursor on the last column after drawing
        // there, but not all agree; after the last column the position is taken as unknown.
        if (after < width) {
            at = Position{on_window, after};
        } else {
            at.reset();
        }
    };
    // Grid row `row` is drawn on the window's row `row - view.top`, grid column `column` on the
    // window's column window_column(view, column).
    const int first_column = view.left;
    const int last_column = view.left + view.columns - 1;
    for (int row = view.top; row < view.top + view.rows; ++row) {
        const int on_window = row - view.top;
        const bool bottom = on_window == view.rows - 1;
        int first = first_column;
        int last = last_column;
        if (draw_all && row >= back.rows()) {
            continue;  // erased, in the terminal's own colours
        }
        if (!draw_all && row != unknown_row) {
            while (first <= last_column &&
                   cell_at(*front, row, first) == cell_at(back, row, first)) {
                ++first;
            }
            if (first > last_column) {
                continue;
            }
            while (cell_at(*front, row, last) == cell_at(back, row, last)) {
                --last;
            }
        }
        // Where a glyph in the bottom right corner would scroll the whole screen up, that one
        // cell is left as it is.
        if (!facts.corner_safe && bottom && window_column(view, last) == width - 1) {
            if (first == last) {
                continue;
            }
            --last;
        }
        draw_run(on_window, window_column(view, first), [&] {
            for (int column = first; column <= last; ++column) {
                const Cell& cell = cell_at(back, row, column);
                // Below the grid's rows the window keeps the terminal's own colours.
                const int wanted = row < back.rows() ? cell.attribute : terminal_colours;
                append_attribute_change(out, attribute, wanted, facts);
                attribute = wanted;
                append_glyph(out, cell.glyph, facts.charset);
            }
            return window_column(view, last) + 1;
        });
    }
    // The marks of a cut screen stay where they are once drawn: a view that moves, like a
    // resize, draws everything afresh.
    if (front == &blank_grid && (view.cut_left() || view.cut_right())) {
        for (int on_window = 0; on_window < view.rows; ++on_window) {
            const auto mark = [&](int column, std::uint8_t glyph) {
                draw_run(on_window, column, [&] {
                    append_attribute_change(out, attribute, terminal_colours, facts);
                    attribute = terminal_colours;
                    append_glyph(out, glyph, facts.charset);
                    return column + 1;
                });
            };
            if (view.cut_left()) {
                mark(0, cut_left_mark);
            }
            if (view.cut_right() && (facts.corner_safe || on_window != view.rows - 1)) {
                mark(width - 1, cut_right_mark);
            }
        }
    }
    append_attribute_change(out, attribute, terminal_colours, facts);
    append_move(out, at, clamped_cursor(back, view));
    if (facts.hides_cursor) {
        if (back.cursor_visible && !cursor_shown) {
            out += escape::show_cursor;
        } else if (!back.cursor_visible && cursor_shown) {
            out += escape::hide_cursor;
        }
    }
    return out;
}

std::string render_message(std::string_view text, int columns, int rows,
                           const TerminalFacts& facts) {
    columns = columns < 1 ? 1 : columns;
    rows = rows < 1 ? 1 : rows;
    std::string out;
    if (facts.hides_cursor) {
        out += escape::hide_cursor;
    }
    out += escape::reset_attributes;
    out += escape::erase_display;
    std::string line;
    int lines = 0;
    // Lines past the last row are left out: a line feed there would scroll the first words,
    // the ones that say what is wrong, off the top.
    const auto end_line = [&] {
        if (lines < rows) {
            if (lines > 0) {
                out += "\r\n";
            }
            out += line;
        }
        line.clear();
        ++lines;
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

std::string render_end(const TerminalFacts& facts, bool keep_last_screen) {
    std::string out(escape::reset_attributes);
    if (keep_last_screen) {
        out += absolute_move({screen_rows - 1, 0});
        out += "\r\n";
    } else {
        out += escape::erase_display;
    }
    if (facts.hides_cursor) {
        out += escape::show_cursor;
    }
    return out;
}

}  // namespace korva::console
