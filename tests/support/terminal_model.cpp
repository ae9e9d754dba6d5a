// The terminal model: cursor moves, erases, colours and glyphs, as the renderer sends them.
#include "tests/support/terminal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "console/cp437.h"
#include "console/utf8.h"

namespace korva::testing {

using console::screen_columns;
using console::screen_rows;

// Gives play() its starting point. The colour state goes back to the default with no explicit
// flags, the same state shows() demands at the end of a frame. The scrolling region, the counters
// and eight_colours keep their values, so a test that changed them carries them into the next
// frame.
void TerminalModel::show(const console::Grid& grid) {
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            cells[r][c] = {console::cp437_to_unicode(grid.at(r, c).glyph), grid.at(r, c).attribute,
                           false};
        }
    }
    row = grid.cursor_row;
    column = grid.cursor_column;
    cursor_visible = grid.cursor_visible;
    attribute = console::default_attribute;
    fg_explicit_ = bg_explicit_ = bold_ = false;
}

// Dispatches on the byte at i; glyph() and control_sequence() take that index and return the one
// just past what they consumed. The ASSERT checks leave this function at once, so the bytes after
// such a failure are not played.
void TerminalModel::play(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // These two-byte sequences must be picked out first, because control_sequence() expects
        // '[' after ESC. The cursor-left sequence also ends in D but has '[' second, so it is not
        // caught here.
        if (b == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == 'M' || bytes[i + 1] == 'D')) {
            index(bytes[i + 1] == 'M' ? -1 : 1);
            i += 2;
        } else if (b == 0x1b) {
            i = control_sequence(bytes, i);
        } else if (b == '\r') {
            column = 0;
            ++i;
        } else if (b == '\n') {
            // Both tests are needed: with the region ending at row 9, a cursor below it on the
            // last row of the screen is not at region_bottom, yet has no row to move to.
            ASSERT_TRUE(row != region_bottom && row < screen_rows - 1)
                << "a line feed that would scroll";
            ++row;
            ++i;
        } else if (b == '\b') {
            column = column > 0 ? column - 1 : 0;
            ++i;
        } else {
            ASSERT_GE(b, 0x20) << "raw control byte " << int(b) << " sent to the terminal";
            i = glyph(bytes, i);
        }
    }
}

bool TerminalModel::shows(const console::Grid& grid, std::string& why) const {
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) {
            // The false here has no effect on the result, since ModelCell equality compares the
            // character and the attribute and leaves explicit_pair out.
            const ModelCell want{console::cp437_to_unicode(grid.at(r, c).glyph),
                                 grid.at(r, c).attribute, false};
            if (!(cells[r][c] == want)) {
                why = "cell (" + std::to_string(r) + ", " + std::to_string(c) + ") differs";
                return false;
            }
        }
    }
    if (row != grid.cursor_row || column != grid.cursor_column) {
        why = "cursor at (" + std::to_string(row) + ", " + std::to_string(column) + ")";
        return false;
    }
    if (cursor_visible != grid.cursor_visible) {
        why = "cursor visibility differs";
        return false;
    }
    // The attribute alone is not enough: colours 37;40 give 0x07, the same value a reset gives,
    // and then the flags alone tell that colours are still set.
    if (attribute != console::default_attribute || fg_explicit_ || bg_explicit_ || bold_) {
        why = "frame ended with colours still set";
        return false;
    }
    return true;
}

// Reverse index (-1) and index (1): a row up or down, the scrolling region scrolled where the
// cursor stands on its edge.
void TerminalModel::index(int direction) {
    const int edge = direction < 0 ? region_top : region_bottom;
    if (row != edge) {
        row += direction;
        return;
    }
    ++scrolls;
    // The vacated row takes the colours in force at the scroll, so a background left set shows up
    // later as differing cells.
    const ModelCell blank{U' ', attribute, fg_explicit_ && bg_explicit_};
    if (direction < 0) {
        // Copies from the far end so that each row is read before it is overwritten: for region 2
        // to 5, row 5 takes 4, 4 takes 3, 3 takes 2, and row 2 is then blanked. The other
        // direction runs the opposite way for the same reason.
        for (int r = region_bottom; r > region_top; --r) {
            cells[r] = cells[r - 1];
        }
    } else {
        for (int r = region_top; r < region_bottom; ++r) {
            cells[r] = cells[r + 1];
        }
    }
    cells[edge].fill(blank);
}

std::size_t TerminalModel::glyph(const std::string& bytes, std::size_t i) {
    const console::Utf8Step step = console::decode_utf8(std::string_view(bytes).substr(i));
    // At least one byte is consumed even if the decoder reports a length of 0; otherwise play()
    // would loop forever on the same index.
    const std::size_t length = std::max<std::size_t>(step.length, 1);
    if (step.kind != console::Utf8Step::Kind::character) {
        ADD_FAILURE() << (step.kind == console::Utf8Step::Kind::incomplete ? "incomplete"
                                                                           : "invalid")
                      << " UTF-8 sent to the terminal at byte " << i << " of " << bytes.size();
        return i + length;
    }
    const char32_t ch = step.character;
    // Cleared here and not set again by the model, so one glyph drawn with the cursor showing
    // marks all that follows.
    if (cursor_visible) {
        hidden_while_drawing = false;
    }
    cells[row][column] = {ch, attribute, fg_explicit_ && bg_explicit_};
    // In the last column the cursor stays put instead of wrapping, so a further glyph overwrites
    // that cell.
    if (column < screen_columns - 1) {
        ++column;
    }
    ++glyphs_drawn;
    return i + length;
}

// Unpacks the attribute into foreground and background, applies the parameters from left to right,
// and packs it again: 0;31;44 gives foreground 4 and background 1, so 0x14.
void TerminalModel::sgr(const std::vector<int>& params) {
    // ANSI numbers count red as 1 and blue as 4, PC attributes the other way round, so 1 and 4
    // change places, as do 3 and 6.
    static constexpr int ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // On an eight-colour terminal the bright bit of the foreground is the bold state.
    int fg = attribute & (eight_colours ? 0x07 : 0x0F);
    int bg = attribute >> 4;
    const auto reset = [&] {
        fg = 7;
        bg = 0;
        fg_explicit_ = bg_explicit_ = bold_ = false;
    };
    if (params.empty()) {
        reset();
    }
    for (const int p : params) {
        if (p == 0) {
            reset();
        } else if (p == 1 && eight_colours) {
            bold_ = true;
        } else if (p == 22 && eight_colours) {
            bold_ = false;
        } else if (p == 39) {
            fg = 7;
            fg_explicit_ = false;
        } else if (p == 49) {
            bg = 0;
            bg_explicit_ = false;
        } else if (p >= 30 && p <= 37) {
            fg = ansi_to_pc[p - 30];
            fg_explicit_ = true;
        } else if (p >= 90 && p <= 97 && !eight_colours) {
            fg = ansi_to_pc[p - 90] + 8;
            fg_explicit_ = true;
        } else if (p >= 40 && p <= 47) {
            bg = ansi_to_pc[p - 40];
            bg_explicit_ = true;
        } else if (p >= 100 && p <= 107 && !eight_colours) {
            bg = ansi_to_pc[p - 100] + 8;
            bg_explicit_ = true;
        } else {
            ADD_FAILURE() << "unexpected SGR parameter " << p;
        }
        // Bold and the default-colour parameters 39 and 49 count as well; a plain reset does not.
        if (p != 0) {
            colour_sent = true;
        }
    }
    // Applied after the loop so that 1;31 and 31;1 both give 12. Since bold_ outlives the call, a
    // later 32 alone gives 10, still bright.
    if (eight_colours && bold_) {
        fg |= 8;
    }
    attribute = static_cast<std::uint8_t>(bg << 4 | fg);
}

// Reads with at(), so a sequence cut short throws std::out_of_range instead of reading past the
// end.
std::size_t TerminalModel::control_sequence(const std::string& bytes, std::size_t i) {
    EXPECT_EQ(bytes.at(i + 1), '[');
    i += 2;
    const bool private_mode = bytes.at(i) == '?';
    if (private_mode) {
        ++i;
    }
    std::vector<int> params;
    std::string number;
    while (i < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) {
        if (bytes[i] == ';') {
            params.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
        } else {
            number += bytes[i];
        }
        ++i;
    }
    // The last number has no semicolon after it and is stored here: "12;5" gives 12 and 5. An
    // empty last parameter is dropped, which leaves its default to the cases below.
    if (!number.empty()) {
        params.push_back(std::stoi(number));
    }
    const char final_byte = bytes.at(i);
    const int n = params.empty() ? 1 : params[0];
    if (private_mode) {
        EXPECT_EQ(params, std::vector<int>{25}) << "only the cursor mode is set in a frame";
        cursor_visible = final_byte == 'h';
        return i + 1;
    }
    switch (final_byte) {
        case 'H':
            // Positions arrive counted from 1 and are kept from 0: 5;10 becomes row 4, column 9,
            // and no parameters mean the top left corner.
            row = (params.size() > 0 ? params[0] : 1) - 1;
            column = (params.size() > 1 ? params[1] : 1) - 1;
            break;
        case 'A':
            row -= n;
            break;
        case 'B':
            row += n;
            break;
        case 'C':
            column += n;
            break;
        case 'D':
            column -= n;
            break;
        case 'J':
            EXPECT_EQ(n, 2);
            ++erases;
            for (auto& r : cells) {
                r.fill(ModelCell{U' ', attribute, fg_explicit_ && bg_explicit_});
            }
            break;
        case 'm':
            sgr(params);
            break;
        case 'r':
            // Without parameters the region is the whole screen again. Setting it also sends the
            // cursor home, so the bytes that follow must place the cursor anew.
            region_top = (params.size() > 0 ? params[0] : 1) - 1;
            region_bottom = (params.size() > 1 ? params[1] : screen_rows) - 1;
            EXPECT_LT(region_top, region_bottom);
            row = 0;
            column = 0;
            break;
        default:
            ADD_FAILURE() << "unexpected sequence ending in " << final_byte;
    }
    // Relative moves are not clamped at the edges, so an overshoot is reported here.
    EXPECT_TRUE(row >= 0 && row < screen_rows && column >= 0 && column < screen_columns)
        << "cursor moved off the screen to (" << row << ", " << column << ")";
    return i + 1;
}

}  // namespace korva::testing
