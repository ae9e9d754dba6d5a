// The renderer against a small model of a terminal that understands exactly the sequences the
// renderer lists: every frame, played on a terminal showing the front grid, must leave the back
// grid on it, and must say no more than the difference.
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "console/cp437.h"

namespace korva::console {
namespace {

// The terminal's view: Unicode characters with the PC attribute the SGR state stands for.
struct ModelCell {
    char32_t ch = U' ';
    std::uint8_t attribute = default_attribute;
    bool operator==(const ModelCell&) const = default;
};

class TerminalModel {
  public:
    std::array<std::array<ModelCell, screen_columns>, screen_rows> cells{};
    int row = 0;
    int column = 0;
    bool cursor_visible = true;
    bool hidden_while_drawing = true;  // no glyph was drawn with the cursor showing
    std::uint8_t attribute = default_attribute;
    int glyphs_drawn = 0;

    // Puts the model in the state the terminal is in after showing `grid`.
    void show(const Grid& grid) {
        for (int r = 0; r < screen_rows; ++r) {
            for (int c = 0; c < screen_columns; ++c) {
                cells[r][c] = {cp437_to_unicode(grid.at(r, c).glyph), grid.at(r, c).attribute};
            }
        }
        row = grid.cursor_row;
        column = grid.cursor_column;
        cursor_visible = grid.cursor_visible;
        attribute = default_attribute;
    }

    void play(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = control_sequence(bytes, i);
            } else if (b == '\r') {
                column = 0;
                ++i;
            } else if (b == '\n') {
                ASSERT_LT(row, screen_rows - 1) << "a line feed that would scroll";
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

    bool shows(const Grid& grid, std::string& why) const {
        for (int r = 0; r < screen_rows; ++r) {
            for (int c = 0; c < screen_columns; ++c) {
                const ModelCell want{cp437_to_unicode(grid.at(r, c).glyph),
                                     grid.at(r, c).attribute};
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
        if (attribute != default_attribute) {
            why = "frame ended with colours still set";
            return false;
        }
        return true;
    }

  private:
    std::size_t glyph(const std::string& bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        char32_t ch = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) {
            ch = lead & 0x07;
            length = 4;
        } else if (lead >= 0xE0) {
            ch = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            ch = lead & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length; ++k) {
            ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        if (cursor_visible) {
            hidden_while_drawing = false;
        }
        cells[row][column] = {ch, attribute};
        if (column < screen_columns - 1) {
            ++column;
        }
        ++glyphs_drawn;
        return i + length;
    }

    void sgr(const std::vector<int>& params) {
        static constexpr int ansi_to_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int fg = attribute & 0x0F;
        int bg = attribute >> 4;
        if (params.empty()) {
            fg = 7;
            bg = 0;
        }
        for (const int p : params) {
            if (p == 0) {
                fg = 7;
                bg = 0;
            } else if (p == 39) {
                fg = 7;
            } else if (p == 49) {
                bg = 0;
            } else if (p >= 30 && p <= 37) {
                fg = ansi_to_pc[p - 30];
            } else if (p >= 90 && p <= 97) {
                fg = ansi_to_pc[p - 90] + 8;
            } else if (p >= 40 && p <= 47) {
                bg = ansi_to_pc[p - 40];
            } else if (p >= 100 && p <= 107) {
                bg = ansi_to_pc[p - 100] + 8;
            } else {
                ADD_FAILURE() << "unexpected SGR parameter " << p;
            }
        }
        attribute = static_cast<std::uint8_t>(bg << 4 | fg);
    }

    std::size_t control_sequence(const std::string& bytes, std::size_t i) {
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
                for (auto& r : cells) {
                    r.fill(ModelCell{U' ', attribute});
                }
                break;
            case 'm':
                sgr(params);
                break;
            default:
                ADD_FAILURE() << "unexpected sequence ending in " << final_byte;
        }
        EXPECT_TRUE(row >= 0 && row < screen_rows && column >= 0 && column < screen_columns)
            << "cursor moved off the screen to (" << row << ", " << column << ")";
        return i + 1;
    }
};

void write_at(Grid& grid, int row, int column, std::string_view text,
              std::uint8_t attribute = default_attribute) {
    for (const char c : text) {
        grid.at(row, column++) = Cell{static_cast<std::uint8_t>(c), attribute};
    }
}

TEST(Renderer, EqualGridsGiveNoBytes) {
    Grid grid;
    write_at(grid, 3, 10, "SAME", 0x1E);
    grid.cursor_row = 4;
    EXPECT_EQ(render_frame(&grid, grid, Charset::utf8), "");
}

TEST(Renderer, ChangedCellsRedrawOnlyFromFirstToLastChangeOfTheirRow) {
    Grid front;
    write_at(front, 5, 0, "Monthly Payment  ....  123.45");
    front.cursor_visible = false;
    Grid back = front;
    back.at(5, 23) = Cell{'9'};  // "123.45" -> "923.49"
    back.at(5, 28) = Cell{'9'};
    const std::string bytes = render_frame(&front, back, Charset::ascii);

    TerminalModel model;
    model.show(front);
    model.play(bytes);
    std::string why;
    EXPECT_TRUE(model.shows(back, why)) << why;
    EXPECT_EQ(model.glyphs_drawn, 6) << "columns 23 to 28 only";
    EXPECT_NE(bytes.find("923.49"), std::string::npos);
}

TEST(Renderer, CursorHiddenWhileDrawingAndLeftWhereTheGridSays) {
    struct Case {
        bool front_visible;
        bool back_visible;
        bool change_cell;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, false}, Case{true, false, false}}) {
        Grid front;
        front.cursor_visible = c.front_visible;
        Grid back = front;
        if (c.change_cell) {
            write_at(back, 12, 40, "x");
        }
        back.cursor_row = 21;
        back.cursor_column = 67;
        back.cursor_visible = c.back_visible;
        TerminalModel model;
        model.show(front);
        model.play(render_frame(&front, back, Charset::utf8));
        std::string why;
        EXPECT_TRUE(model.shows(back, why)) << why;
        EXPECT_TRUE(model.hidden_while_drawing);
    }
}

TEST(Renderer, SendsOnlyTheColourThatChanged) {
    struct Case {
        std::uint8_t from;
        std::uint8_t to;
        std::string sgr;  // what must be sent between the two glyphs
    };
    const Case cases[] = {
        {0x07, 0x0F, "\x1b[97m"},     // bright white: foreground only
        {0x1F, 0x4F, "\x1b[41m"},     // blue -> red background, foreground kept
        {0x17, 0x1E, "\x1b[93m"},     // yellow on blue, background kept
        {0x70, 0x07, "\x1b[m"},       // back to the terminal's own colours
        {0x1E, 0xCE, "\x1b[101m"},    // blink bit: bright red background
        {0x01, 0x17, "\x1b[39;44m"},  // both change
    };
    for (const Case& c : cases) {
        Grid front;
        front.cursor_visible = false;
        Grid back = front;
        back.at(0, 0) = Cell{'a', c.from};
        back.at(0, 1) = Cell{'b', c.to};
        const std::string bytes = render_frame(&front, back, Charset::ascii);
        const auto a = bytes.find('a');
        const auto b = bytes.find('b');
        ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << bytes;
        EXPECT_EQ(bytes.substr(a + 1, b - a - 1), c.sgr) << int(c.from) << " -> " << int(c.to);

        TerminalModel model;
        model.show(front);
        model.play(bytes);
        std::string why;
        EXPECT_TRUE(model.shows(back, why)) << why;
    }
}

TEST(Renderer, GlyphsAsUnicodeOrReadableAsciiNeverAsControls) {
    Grid front;
    Grid back;
    // A frame corner, a shade, a control code's glyph (0x1A, the arrow) and 0x7F.
    back.at(0, 0) = Cell{0xC9};
    back.at(0, 1) = Cell{0xB2};
    back.at(0, 2) = Cell{0x1A};
    back.at(0, 3) = Cell{0x7F};
    back.at(0, 4) = Cell{0x0D};
    const std::string utf8 = render_frame(&front, back, Charset::utf8);
    EXPECT_NE(utf8.find("╔▓→⌂♪"), std::string::npos) << utf8;
    const std::string ascii = render_frame(&front, back, Charset::ascii);
    for (const char ch : ascii) {
        const auto b = static_cast<unsigned char>(ch);
        EXPECT_TRUE(b == 0x1b || b == '\r' || b == '\n' || b == '\b' || (b >= 0x20 && b < 0x7F))
            << "byte " << int(b);
    }
    EXPECT_NE(ascii.find("+#"), std::string::npos) << ascii;
}

TEST(Renderer, UnknownFrontErasesAndDrawsEverything) {
    Grid back;
    write_at(back, 0, 8, "KORVA -- MAIN MENU", 0x1F);
    write_at(back, 24, 70, "0123456789", 0x70);  // up to column 79
    back.cursor_row = 24;
    back.cursor_column = 79;
    TerminalModel model;
    for (auto& row : model.cells) {
        row.fill(ModelCell{U'#', 0x4E});  // whatever the terminal showed before
    }
    model.row = 13;
    model.play(render_frame(nullptr, back, Charset::utf8));
    std::string why;
    EXPECT_TRUE(model.shows(back, why)) << why;
    EXPECT_TRUE(model.hidden_while_drawing);
}

// Long runs of random edits, scrolls, colours and cursor moves: each frame, played on the
// terminal showing the previous grid, must leave exactly the new grid.
TEST(Renderer, RandomFramesAlwaysLeaveTheBackGrid) {
    std::mt19937 random(1989);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Grid front;
    TerminalModel model;
    model.play(render_frame(nullptr, front, Charset::utf8));
    for (int frame = 0; frame < 400; ++frame) {
        Grid back = front;
        const int edits = pick(4) == 0 ? 200 : pick(6);
        for (int e = 0; e < edits; ++e) {
            const std::uint8_t attribute =
                pick(3) == 0 ? static_cast<std::uint8_t>(pick(256)) : default_attribute;
            back.at(pick(screen_rows), pick(screen_columns)) =
                Cell{static_cast<std::uint8_t>(pick(256)), attribute};
        }
        if (pick(5) == 0) {
            back.scroll_up();
        }
        back.cursor_row = pick(screen_rows);
        back.cursor_column = pick(screen_columns);
        back.cursor_visible = pick(4) != 0;
        model.play(render_frame(&front, back, Charset::utf8));
        std::string why;
        ASSERT_TRUE(model.shows(back, why)) << "frame " << frame << ": " << why;
        ASSERT_TRUE(model.hidden_while_drawing) << "frame " << frame;
        front = back;
    }
}

TEST(Renderer, MessageWrapsAtWordEndsToTheWidth) {
    const std::string bytes = render_message("Please make this window larger now", 12);
    EXPECT_NE(bytes.find("Please make\r\nthis window\r\nlarger now"), std::string::npos) << bytes;
}

}  // namespace
}  // namespace korva::console
