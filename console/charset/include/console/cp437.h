// Code page 437, the text screen's character set, and its Unicode equivalents: the screen and the
// reports hold code page 437 bytes; terminals and report files get UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace korva::console {

// The Unicode character the screen shows for this code (0x00-0x1F and 0x7F as their glyphs).
char32_t cp437_to_unicode(std::uint8_t code);
// The code page 437 code for a Unicode character, if code page 437 has it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);
// A readable ASCII stand-in for terminals that cannot show UTF-8: frames as + - |, shades as #,
// arrows and pointers as > < ^ v, accented letters as their base letters; '?' where there is
// no fair stand-in.
char cp437_to_ascii(std::uint8_t code);
// The code a character read from outside (typed, pasted, said by another program) is kept as:
// its own code where code page 437 has it as a glyph; for a glyph whose code is a control
// (→, ♪), that glyph's ASCII stand-in, so the character never arrives as a control key;
// else a visible stand-in, the base letter of a Latin letter (Ł as L, ę as e, Ș as S) or '?'.
std::uint8_t cp437_stand_in(char32_t ch);

// Code page 437 text as UTF-8, every byte shown as its glyph.
std::string cp437_to_utf8(std::string_view text);
// UTF-8 text as ASCII, for a transcript where the locale's character set is not UTF-8: ASCII
// as it is (line ends, tabs and backspaces too), every other character as its stand-in, a
// frame's ═ as -, é as e, Ł as L, '?' where there is none.
std::string utf8_to_ascii(std::string_view text);
// UTF-8 text as code page 437: characters it lacks become their stand-ins (cp437_stand_in),
// each broken sequence '?'.
std::string utf8_to_cp437(std::string_view text);

}  // namespace korva::console
