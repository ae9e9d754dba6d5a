// Turns the console's grid into the bytes a terminal needs to show it, with no I/O: given the
// grid the terminal shows now (front) and the grid the program wants (back), it sends only
// the difference. Unchanged cells are skipped; in a row that changed, the cells from the first
// changed column to the last are drawn; the cursor moves the cheapest way; of the colour
// attribute, only what changed is sent. The cursor is hidden while drawing and left at
// the grid's cursor, shown only when the grid's cursor is visible. A frame starts and ends
// with the terminal's attributes at their defaults, so the front grid alone tells what the
// terminal shows. A screen the program cleared since the front grid was drawn is erased on
// the terminal too, so that whatever another program wrote there goes with it.
//
// The renderer speaks the ANSI (ECMA-48) dialect only; the terminal host uses it for a
// terminal whose description says it addresses the cursor that way, and hands it the facts
// of that description that drawing depends on (TerminalFacts).
//
// Every escape sequence sent to the terminal, by this file and by the terminal host:
//
//   ESC [ ? 1049 h      enter the alternate screen (the shell's screen is kept aside)
//   ESC [ ? 1049 l      leave it, bringing the shell's screen back
//   ESC [ ? 7 l         autowrap off: a glyph in column 79 must not move the cursor on
//   ESC [ ? 7 h         autowrap on again
//   ESC [ ? 25 l        hide the cursor (while drawing, and when the grid's cursor is off)
//   ESC [ ? 25 h        show the cursor
//   ESC [ H             cursor home, (0, 0)
//   ESC [ 2 J           erase the whole display, before a full repaint and at the end
//   ESC [ r ; c H       cursor to (r - 1, c - 1); ESC [ r H when c is 1
//   ESC [ n A / B       cursor up / down n rows (n left out when 1)
//   ESC [ n C / D       cursor right / left n columns (n left out when 1)
//   CR, CR LF, BS       column 0; column 0 of the next row; one column left
//   « and »             not sequences but glyphs: the marks of a screen cut by a narrow window
//   ESC [ t ; b r       the scrolling region, rows t - 1 to b - 1 (the cursor goes home),
//   ESC M / ESC D       and a scroll of it by one row, down (reverse index, on its top row)
//   ESC [ r             or up (index, on its bottom row); then the whole screen again: where
//                       the rows above the bottom one moved by one row as they stand (a line
//                       back or on in a text read back), and the terminal has csr, ri and ind
//   ESC [ m             all attributes to the terminal's defaults
//   ESC [ p ; ... m     colours: 30-37 / 90-97 foreground, 40-47 / 100-107 background;
//                       on an eight-colour terminal 1 / 22 (bold / normal) for the bright
//                       foregrounds instead of 90-97
//   ESC [ 0 ; 1 ; 7 m   on a terminal without colours whose description has bold and rev:
//                       bold (1) for a bright foreground, reverse (7) for a background not
//                       black, after a reset (0) where either was on (ESC [ m takes them off)
//
// Colours: a cell attribute's low nibble is the foreground, the high nibble the background.
// Light grey on black, the screen's ordinary text, is drawn in the terminal's own colours so the
// program keeps the look the user chose, unless the facts ask for every cell to be painted
// (paints_background: screens designed in colours, whose insides must not show the terminal's
// theme between their frames); then it is an explicit pair too, and after an erase every cell
// is drawn, blanks included. Every other attribute is drawn as the pair it is, an explicit
// foreground on an explicit background (black included), so that a screen looks the same on a
// light theme as on a dark one. Bright colours (8-15) are 90-97 and 100-107 where
// the terminal has sixteen colours. The attribute's blink bit is taken as a bright
// background, as a text screen with blinking switched off shows it. A terminal without colours (or
// a user who set NO_COLOR) gets no colour at all; a terminal without colours gets the bold and
// reverse its description has, so that a banner still stands out.
#pragma once

#include <string>
#include <string_view>

#include "console/grid.h"

namespace korva::console {

namespace escape {
inline constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
inline constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";
inline constexpr std::string_view autowrap_off = "\x1b[?7l";
inline constexpr std::string_view autowrap_on = "\x1b[?7h";
inline constexpr std::string_view hide_cursor = "\x1b[?25l";
inline constexpr std::string_view show_cursor = "\x1b[?25h";
inline constexpr std::string_view reset_attributes = "\x1b[m";
inline constexpr std::string_view erase_display = "\x1b[H\x1b[2J";
}  // namespace escape

// How glyphs reach the terminal: as their Unicode characters in UTF-8, or as readable ASCII
// stand-ins for a terminal whose locale is not UTF-8.
enum class Charset { utf8, ascii };

// How many colours the terminal's description has: none, the eight ANSI colours, or sixteen
// (the bright ones as colours of their own).
enum class Colours { none, eight, sixteen };

// What the terminal can do, as far as the bytes sent to it depend on it.
struct TerminalFacts {
    Charset charset = Charset::utf8;
    Colours colours = Colours::sixteen;
    bool hides_cursor = true;       // it can hide and show the cursor
    bool switches_autowrap = true;  // autowrap can be turned off
    // A glyph in the bottom right corner leaves the screen where it is: autowrap is off or
    // absent, or the terminal holds the wrap back until the next glyph.
    bool corner_safe = true;
    bool alternate_screen = true;  // it keeps the shell's screen aside while the program runs
    // Every cell goes out with its own colours, light grey on black too (see above).
    bool paints_background = false;
    // It has a scrolling region and scrolls it a row down and up (csr, ri, ind).
    bool scrolls_region = false;
    // With no colours: the bold and reverse the terminal has, for bright text and coloured
    // backgrounds.
    bool bold = false;
    bool reverse = false;
};

// The part of the screen a window shows: `rows` rows from `top`, on the window's rows from its
// first, and `columns` columns from `left`. A window of 80 x 24, the size many terminals start
// at, sees the 25-row screen through a view that follows the cursor; a window narrower than the
// screen sees it through one that follows the cursor across as well, with the side where the
// screen is cut marked on the window's edge column by an arrowhead (« on the left, » on the
// right), which takes that column's place.
struct View {
    int top = 0;
    int rows = screen_rows;
    int left = 0;
    int columns = screen_columns;
    bool cut_left() const { return left > 0; }
    bool cut_right() const { return left + columns < screen_columns; }
    // The window's columns: the screen's shown, and the marks.
    int width() const { return columns + (cut_left() ? 1 : 0) + (cut_right() ? 1 : 0); }
    friend bool operator==(const View&, const View&) = default;
};

// The most rows a view shows of a window taller than the screen.
constexpr int tallest_view = 200;

// The view of `grid` for a window of `window_rows` rows and `window_columns` columns. Down: the
// whole screen where it fits, and the window's rows below it (up to tallest_view), which show
// the grid's rows below the screen where it has them (a read-back as tall as the window) and
// are blank otherwise; else the top of the screen as far down as the cursor's row allows (the
// row being typed on, the question waiting for its answer), so that a screen's title shows
// unless the cursor is below; the bottom of the screen where its bottom row holds a line told
// there (Grid::bottom_row_told) and the cursor's row is in view with it. Across, the whole
// width where it fits; else the start of the rows as far right as the cursor's column allows;
// else their end, where the cursor is in it; else the columns that end at the cursor's, cut on
// both sides.
View view_following(const Grid& grid, int window_rows, int window_columns = screen_columns);

// The bytes that turn the terminal from showing `front` into showing `back`, both through
// `view`. With no front (at start, after a resize or a resume, when what the terminal shows is
// unknown, or when the view has moved), or when the program cleared the screen since `front`,
// the display is erased and everything is drawn. Nothing at all comes out when front and back
// are equal.
std::string render_frame(const Grid* front, const Grid& back, const TerminalFacts& facts,
                         View view = {});
// The same for a terminal with every capability, glyphs in `charset`.
std::string render_frame(const Grid* front, const Grid& back, Charset charset);

// A full-screen message in place of the grid, for a terminal too small to show it: the
// display erased, the text written from (0, 0) and wrapped at word ends to `columns`, at most
// `rows` lines of it so that nothing scrolls its first words away, the cursor hidden.
std::string render_message(std::string_view text, int columns, int rows = screen_rows,
                           const TerminalFacts& facts = {});

// The bytes that end a session on the terminal: attributes reset and the cursor shown; the
// last screen either erased (so the shell's prompt does not appear among its leftovers where
// there is no alternate screen to leave, or the alternate screen does not keep it apart), or
// kept readable with the cursor on a new line below it.
std::string render_end(const TerminalFacts& facts, bool keep_last_screen);

// The bytes one glyph is drawn as: control codes as their code page 437 glyphs, never as raw
// controls.
void append_glyph(std::string& out, std::uint8_t glyph, Charset charset);

}  // namespace korva::console
