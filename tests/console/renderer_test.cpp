// The renderer against a small model of a terminal that understands exactly the sequences the
// renderer lists (tests/support/terminal_model.h): every frame, played on a terminal showing the
// front grid, must leave the back grid on it, and must say no more than the difference.
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "console/cp437.h"
#include "console/writer.h"
#include "tests/support/terminal_model.h"

namespace korva::console {
namespace {

using korva::testing::ModelCell;
using korva::testing::TerminalModel;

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
        {0x07, 0x0F, "\x1b[97;40m"},  // bright white on black: a pair of its own
        {0x1F, 0x4F, "\x1b[41m"},     // blue -> red background, foreground kept
        {0x17, 0x1E, "\x1b[93m"},     // yellow on blue, background kept
        {0x70, 0x07, "\x1b[m"},       // back to the terminal's own colours
        {0x1E, 0xCE, "\x1b[101m"},    // blink bit: bright red background
        {0x01, 0x17, "\x1b[37;44m"},  // both change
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

namespace korva::console {
namespace {

// A grid full of every attribute there is, behind a clean terminal.
Grid grid_of_every_attribute() {
    Grid grid;
    for (int i = 0; i < 256; ++i) {
        grid.at(i / 16, (i % 16) * 5) = Cell{'A', static_cast<std::uint8_t>(i)};
        grid.at(i / 16, (i % 16) * 5 + 1) = Cell{' ', static_cast<std::uint8_t>(i)};
    }
    grid.cursor_visible = false;
    return grid;
}

// On a light theme the terminal's own background is light: a coloured cell drawn on it would
// be bright yellow on white. Every cell whose attribute is not the terminal's own pair must
// come with both of its colours, whatever came before it.
TEST(Renderer, EveryColouredCellGetsItsOwnBackground) {
    for (const Colours colours : {Colours::sixteen, Colours::eight}) {
        TerminalFacts facts;
        facts.colours = colours;
        Grid back = grid_of_every_attribute();
        if (colours == Colours::eight) {
            for (int row = 0; row < screen_rows; ++row) {
                for (int column = 0; column < screen_columns; ++column) {
                    back.at(row, column).attribute &= 0x7F;  // no bright backgrounds to show
                }
            }
        }
        TerminalModel model;
        model.eight_colours = colours == Colours::eight;
        model.play(render_frame(nullptr, back, facts));
        std::string why;
        EXPECT_TRUE(model.shows(back, why)) << why;
        for (int row = 0; row < screen_rows; ++row) {
            for (int column = 0; column < screen_columns; ++column) {
                if (back.at(row, column).attribute != default_attribute) {
                    ASSERT_TRUE(model.cells[row][column].explicit_pair)
                        << "attribute " << int(back.at(row, column).attribute) << " at (" << row
                        << ", " << column << ")";
                }
            }
        }
        // Changing one coloured cell to another must keep the pair explicit too.
        Grid next = back;
        next.at(0, 0) = Cell{'B', 0x0E};
        next.at(0, 1) = Cell{'C', 0x1E};
        model.play(render_frame(&back, next, facts));
        EXPECT_TRUE(model.shows(next, why)) << why;
        EXPECT_TRUE(model.cells[0][0].explicit_pair && model.cells[0][1].explicit_pair);
    }
}

// Screens designed in colours paint every cell, the ordinary light grey on black included, so
// no cell shows the terminal's theme: after a full repaint, a cleared screen and any change,
// every cell has both colours of its own.
TEST(Renderer, PaintingEveryCellLeavesNoneInTheTerminalsColours) {
    std::mt19937 random(2026);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TerminalFacts facts;
    facts.paints_background = true;
    Grid front;
    TerminalModel model;
    model.play(render_frame(nullptr, front, facts));
    for (int frame = 0; frame < 60; ++frame) {
        Grid back = front;
        if (pick(6) == 0) {
            back.clear();
            ++back.clear_count;
        }
        for (int e = pick(8); e > 0; --e) {
            back.at(pick(screen_rows), pick(screen_columns)) =
                Cell{'x', pick(2) == 0 ? default_attribute : std::uint8_t{0x1F}};
        }
        model.play(render_frame(&front, back, facts));
        std::string why;
        ASSERT_TRUE(model.shows(back, why)) << "frame " << frame << ": " << why;
        for (int row = 0; row < screen_rows; ++row) {
            for (int column = 0; column < screen_columns; ++column) {
                ASSERT_TRUE(model.cells[row][column].explicit_pair)
                    << "frame " << frame << " (" << row << ", " << column << ")";
            }
        }
        front = back;
    }
    // Without colours, nothing is painted: as without the request.
    facts.colours = Colours::none;
    EXPECT_EQ(render_frame(nullptr, Grid{}, facts).find("\x1b[3"), std::string::npos);
}

// A window of 24 rows shows 24 of the screen's 25, those around the cursor: the row typed on is
// always in view, and the top row unless the cursor is on the bottom one.
TEST(Renderer, ATwentyFourRowWindowSeesTheRowsAroundTheCursor) {
    Grid grid;
    Writer writer(grid);
    for (int row = 0; row < screen_rows; ++row) {
        writer.set_cursor(row, 0);
        writer.write("row " + std::to_string(row));
    }
    const auto window_row = [](const TerminalModel& model, int row) {
        std::string text;
        for (int column = 0; column < 6; ++column) {
            text += static_cast<char>(model.cells[row][column].ch);
        }
        return text;
    };
    const struct {
        int cursor_row;
        int window_rows;
        bool bottom_row_told;  // a line told on the bottom row: shown with the cursor's row
        View view;
        const char* top;  // the window's first row
    } cases[] = {
        {24, 24, false, {1, 24}, "row 1 "},
        {12, 24, false, {0, 24}, "row 0 "},
        {0, 24, false, {0, 24}, "row 0 "},
        {23, 24, false, {0, 24}, "row 0 "},
        {24, 25, false, {0, 25}, "row 0 "},
        {24, 30, false, {0, 30}, "row 0 "},  // and the blank rows below the screen
        {12, 24, true, {1, 24}, "row 1 "},
        {0, 24, true, {0, 24}, "row 0 "},
        {12, 25, true, {0, 25}, "row 0 "},
        {1, 24, true, {1, 24}, "row 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor_row);
        grid.bottom_row_told = c.bottom_row_told;
        grid.cursor_row = c.cursor_row;
        grid.cursor_column = 5;
        const View view = view_following(grid, c.window_rows);
        EXPECT_EQ(view, c.view);
        TerminalModel model;
        model.play(render_frame(nullptr, grid, TerminalFacts{}, view));
        EXPECT_EQ(window_row(model, 0), c.top);
        EXPECT_EQ(window_row(model, model.row),
                  ("row " + std::to_string(c.cursor_row) + " ").substr(0, 6));
        EXPECT_EQ(model.row, c.cursor_row - view.top);
        if (view.rows == 24) {
            EXPECT_EQ(window_row(model, 24), "      ") << "nothing is drawn below the window";
        }
    }
}

// A window a little narrower than the screen sees it through a view that follows the cursor
// across: the start of the rows, their end, or the columns up to the cursor, each cut side
// marked on the window's edge column. A change later is drawn where the view shows it.
TEST(Renderer, ANarrowWindowSeesTheColumnsAroundTheCursorWithItsCutSidesMarked) {
    Grid grid;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            grid.at(row, column) =
                Cell{static_cast<std::uint8_t>('0' + column % 10), default_attribute};
        }
    }
    const struct {
        int cursor_column;
        int window_columns;
        int left;
        int columns;
        const char* start;  // the window's row, its first 6 columns
        const char* end;    // and its last 3
    } cases[] = {
        {10, 77, 0, 76, "012345", "45\u00BB"},        {75, 77, 0, 76, "012345", "45\u00BB"},
        {76, 77, 4, 76, "\u00AB45678", "789"},        {79, 77, 4, 76, "\u00AB45678", "789"},
        {50, 40, 41, 39, "\u00AB12345", "789"},       {39, 40, 2, 38, "\u00AB23456", "89\u00BB"},
        {10, 80, 0, screen_columns, "012345", "789"},
    };
    const auto window_text = [](const TerminalModel& model, int row, int from, int length) {
        std::string text;
        for (int column = from; column < from + length; ++column) {
            append_utf8(text, model.cells[row][column].ch);
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cursor_column) + " in " + std::to_string(c.window_columns));
        grid.cursor_row = 3;
        grid.cursor_column = c.cursor_column;
        const View view = view_following(grid, screen_rows, c.window_columns);
        EXPECT_EQ(view.left, c.left);
        EXPECT_EQ(view.columns, c.columns);
        ASSERT_EQ(view.width(), c.window_columns);
        TerminalModel model;
        model.play(render_frame(nullptr, grid, TerminalFacts{}, view));
        for (int row : {0, 3, screen_rows - 1}) {
            EXPECT_EQ(window_text(model, row, 0, 6), c.start) << "row " << row;
            EXPECT_EQ(window_text(model, row, c.window_columns - 3, 3), c.end) << "row " << row;
        }
        EXPECT_EQ(model.row, 3);
        EXPECT_EQ(model.column, c.cursor_column - view.left + (view.cut_left() ? 1 : 0));
        if (c.window_columns < screen_columns) {
            EXPECT_EQ(window_text(model, 3, c.window_columns, 1), " ") << "drawn past the window";
        }
        Grid changed = grid;
        changed.at(3, c.cursor_column) = Cell{'X', default_attribute};
        model.play(render_frame(&grid, changed, TerminalFacts{}, view));
        EXPECT_EQ(window_text(model, 3, model.column, 1), "X");
    }
}

TEST(Renderer, EightColourTerminalsGetBrightForegroundsAsBold) {
    TerminalFacts facts;
    facts.colours = Colours::eight;
    Grid front;
    front.cursor_visible = false;
    Grid back = front;
    back.at(0, 0) = Cell{'a', 0x1E};  // yellow (bright brown) on blue
    back.at(0, 1) = Cell{'b', 0x16};  // brown on blue: bold off, same background
    back.at(0, 2) = Cell{'c', 0x1F};  // bright white on blue
    const std::string bytes = render_frame(&front, back, facts);
    EXPECT_NE(bytes.find("\x1b[1;33;44ma\x1b[22;33mb\x1b[1;37mc\x1b[m"), std::string::npos)
        << bytes;
    // And in long runs of random frames the model, which refuses 90-97 and 100-107, must
    // always end up showing the grid.
    std::mt19937 random(2005);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    TerminalModel model;
    model.eight_colours = true;
    Grid shown;
    model.play(render_frame(nullptr, shown, facts));
    for (int frame = 0; frame < 200; ++frame) {
        Grid next = shown;
        for (int e = 0; e < 40; ++e) {
            next.at(pick(screen_rows), pick(screen_columns)) = Cell{
                static_cast<std::uint8_t>('a' + pick(26)), static_cast<std::uint8_t>(pick(128))};
        }
        model.play(render_frame(&shown, next, facts));
        std::string why;
        ASSERT_TRUE(model.shows(next, why)) << "frame " << frame << ": " << why;
        shown = next;
    }
}

TEST(Renderer, NoColoursMeansNoColourSequence) {
    TerminalFacts facts;
    facts.colours = Colours::none;
    const Grid back = grid_of_every_attribute();
    Grid next = back;
    next.at(24, 0) = Cell{'z', 0x4E};
    for (const std::string& bytes :
         {render_frame(nullptr, back, facts), render_frame(&back, next, facts)}) {
        TerminalModel model;
        model.play(bytes);
        EXPECT_FALSE(model.colour_sent);
        EXPECT_EQ(bytes.find("\x1b[3"), std::string::npos);
        EXPECT_EQ(bytes.find("\x1b[4"), std::string::npos);
    }
}

// A page of text moved a line back or on, as the read-back does, above a status line that
// changes: the terminal's region above the status line is scrolled by a row, and only the row
// scrolled in and the status line are drawn. Without the terminal's scrolling region, or in a
// window of 24 rows, the frame still leaves the grid; a change that is no such move is drawn
// as before.
TEST(Renderer, ALineBackOrOnScrollsRatherThanRepaints) {
    const auto page = [](int first_line, int rows_from) {
        Grid g;
        g.cursor_visible = false;
        for (int row = rows_from; row < screen_rows - 1; ++row) {
            write_at(g, row, 0,
                     "line " + std::to_string(first_line + row) + " of a report, long enough",
                     (first_line + row) % 3 == 0 ? 0x1E : default_attribute);
        }
        write_at(g, screen_rows - 1, 0, "Lines " + std::to_string(first_line) + "- of 400");
        g.cursor_row = screen_rows - 1;
        return g;
    };
    struct Case {
        const char* what;
        int window_rows;
        int from_line;
        int to_line;
        std::string scroll;  // the scroll expected, empty for none
    };
    const Case cases[] = {
        {"a line back", 25, 50, 49, "\x1b[1;24r\x1b[H\x1bM\x1b[r"},
        {"a line on", 25, 50, 51,
         "\x1b[1;24r\x1b[24H\x1b"
         "D\x1b[r"},
        {"a line back in 24 rows", 24, 50, 49, "\x1b[1;23r\x1b[H\x1bM\x1b[r"},
        {"a page back", 25, 50, 26, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int rows_from = k.window_rows == 25 ? 0 : 1;
        const Grid front = page(k.from_line, rows_from);
        const Grid back = page(k.to_line, rows_from);
        const View view = view_following(back, k.window_rows);
        for (const bool scrolls : {true, false}) {
            TerminalFacts facts;
            facts.scrolls_region = scrolls;
            const std::string bytes = render_frame(&front, back, facts, view);
            TerminalModel model;
            // The model's rows are the window's: a view from row 1 shows grid row 1 on row 0.
            Grid on_window;
            on_window.cursor_visible = false;
            for (int row = 0; row < view.rows; ++row) {
                for (int column = 0; column < screen_columns; ++column) {
                    on_window.at(row, column) = front.at(row + view.top, column);
                }
            }
            model.show(on_window);
            model.row = screen_rows - 1 - view.top;
            model.play(bytes);
            for (int row = 0; row < view.rows; ++row) {
                for (int column = 0; column < screen_columns; ++column) {
                    ASSERT_EQ(model.cells[row][column].ch,
                              cp437_to_unicode(back.at(row + view.top, column).glyph))
                        << bytes << " at (" << row << ", " << column << ")";
                }
            }
            const bool scrolled = scrolls && !k.scroll.empty();
            EXPECT_EQ(bytes.find(k.scroll) != std::string::npos && !k.scroll.empty(), scrolled)
                << bytes;
            EXPECT_EQ(model.scrolls, scrolled ? 1 : 0);
            if (scrolled) {
                // The row scrolled in and the status line's change, nothing more.
                EXPECT_LE(model.glyphs_drawn, screen_columns + 8) << bytes;
            }
        }
    }
}

// A terminal without colours that has bold and reverse (a vt100) shows a banner's white on red
// reversed and bold, bright text bold, and ordinary text plain; each change whole.
TEST(Renderer, NoColoursButBoldAndReverseShowTheEmphasis) {
    TerminalFacts facts;
    facts.colours = Colours::none;
    facts.bold = true;
    facts.reverse = true;
    Grid front;
    front.cursor_visible = false;
    Grid back = front;
    back.at(0, 0) = Cell{'R', 0x4F};  // bright white on red: bold and reverse
    back.at(0, 1) = Cell{'e', 0x0C};  // bright red on black: bold
    back.at(0, 2) = Cell{'k', 0x30};  // black on cyan: reverse
    back.at(0, 3) = Cell{'p', 0x07};  // plain
    back.at(0, 4) = Cell{'q', 0x03};  // cyan on black: plain too
    EXPECT_EQ(render_frame(&front, back, facts),
              "\x1b[1;7mR\x1b[0;1me\x1b[0;7mk\x1b[mpq\r");  // CR: the cursor back at (0, 0)
    facts.bold = false;                                     // a terminal with reverse alone
    EXPECT_EQ(render_frame(&front, back, facts), "\x1b[7mR\x1b[me\x1b[7mk\x1b[mpq\r");
}

// Another program wrote over the screen; the program then clears it. The terminal must be
// cleared too, not only the cells the program knows it changed.
TEST(Renderer, AClearedScreenIsErasedOnTheTerminalToo) {
    Grid front;
    for (int row = 0; row < screen_rows; ++row) {
        write_at(front, row, 0, "MAIN MENU");
    }
    TerminalModel model;
    model.show(front);
    model.cells[12][40] = ModelCell{U'!', default_attribute};  // output of another program
    Grid back = front;
    back.clear();
    ++back.clear_count;  // as the writer counts a clear
    write_at(back, 0, 0, "MAIN MENU");
    model.play(render_frame(&front, back, Charset::utf8));
    std::string why;
    EXPECT_TRUE(model.shows(back, why)) << why;
    EXPECT_EQ(model.erases, 1);
    // Without a clear the same change is a difference only.
    Grid again = back;
    write_at(again, 1, 0, "X");
    model.play(render_frame(&back, again, Charset::utf8));
    EXPECT_EQ(model.erases, 1);
}

TEST(Renderer, WithoutCursorOrAutowrapControlNothingItCannotDoIsSent) {
    TerminalFacts facts;
    facts.hides_cursor = false;
    facts.switches_autowrap = false;
    facts.corner_safe = false;
    Grid back;
    write_at(back, 24, 70, "0123456789");
    back.cursor_visible = false;
    const std::string bytes = render_frame(nullptr, back, facts);
    EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos) << bytes;
    // The bottom right cell would scroll a terminal whose autowrap stays on.
    EXPECT_NE(bytes.find("012345678"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("0123456789"), std::string::npos) << bytes;
    EXPECT_EQ(render_message("Please make this window larger", 40, 25, facts).find("\x1b[?25"),
              std::string::npos);
}

TEST(Renderer, MessageKeepsItsFirstWordsInAVerySmallWindow) {
    const std::string text =
        "Please make this window larger: the loan calculator needs 80 columns and 25 rows.";
    for (const int rows : {1, 2, 3}) {
        const std::string bytes = render_message(text, 10, rows);
        int line_feeds = 0;
        for (const char c : bytes) {
            line_feeds += c == '\n';
        }
        EXPECT_EQ(line_feeds, rows - 1) << bytes;
        EXPECT_NE(bytes.find("Please"), std::string::npos) << bytes;
    }
}

TEST(Renderer, SessionEndsEitherErasedOrWithTheLastScreenKept) {
    const TerminalFacts facts;
    const std::string erased = render_end(facts, false);
    EXPECT_NE(erased.find(escape::erase_display), std::string::npos);
    EXPECT_NE(erased.find(escape::show_cursor), std::string::npos);
    const std::string kept = render_end(facts, true);
    EXPECT_EQ(kept.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(kept.find("\x1b[25H\r\n"), std::string::npos) << "below the last row";
}

}  // namespace
}  // namespace korva::console
