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

// Code page 437 text as UTF-8, every byte shown as its glyph.
std::string cp437_to_utf8(std::string_view text);
// UTF-8 text as code page 437: characters it lacks, and each broken sequence, become '?'.
std::string utf8_to_cp437(std::string_view text);

}  // namespace korva::console
