// Turns the console's grid into the bytes a terminal needs to show it, with no I/O: given the
// grid the terminal shows now (front) and the grid the program wants (back), it sends only
// the difference. Unchanged cells are skipped; in a row that changed, the cells from the first
// changed column to the last are drawn; the cursor moves the cheapest way; only the parts of
// the colour attribute that changed are sent. The cursor is hidden while drawing and left at
// the grid's cursor, shown only when the grid's cursor is visible. A frame starts and ends
// with the terminal's attributes at their defaults, so the front grid alone tells what the
// terminal shows.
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
//   ESC [ 2 J           erase the whole display, before a full repaint
//   ESC [ r ; c H       cursor to (r - 1, c - 1); ESC [ r H when c is 1
//   ESC [ n A / B       cursor up / down n rows (n left out when 1)
//   ESC [ n C / D       cursor right / left n columns (n left out when 1)
//   CR, CR LF, BS       column 0; column 0 of the next row; one column left
//   ESC [ m             all attributes to the terminal's defaults
//   ESC [ p ; ... m     colours: 30-37 / 90-97 foreground, 40-47 / 100-107 background,
//                       39 / 49 the terminal's own foreground / background
//
// Colours: the PC attribute's low nibble is the foreground, the high nibble the background.
// Light grey on black, the PC's ordinary text, is drawn in the terminal's own colours so the
// program keeps the look the user chose; other colours are the 16 ANSI colours, bright ones
// (8-15) as 90-97 and 100-107. The PC's blink bit is taken as a bright background, as with
// blinking switched off on a VGA adapter.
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

// The bytes that turn the terminal from showing `front` into showing `back`. With no front
// (at start, after a resize or a resume, when what the terminal shows is unknown) the display
// is erased and everything is drawn. Nothing at all comes out when front and back are equal.
std::string render_frame(const Grid* front, const Grid& back, Charset charset);

// A full-screen message in place of the grid, for a terminal too small to show it: the
// display erased, the text written from (0, 0) and wrapped at word ends to `columns`, the
// cursor hidden.
std::string render_message(std::string_view text, int columns);

// The bytes one glyph is drawn as: control codes as their PC glyphs, never as raw controls.
void append_glyph(std::string& out, std::uint8_t glyph, Charset charset);

}  // namespace korva::console
