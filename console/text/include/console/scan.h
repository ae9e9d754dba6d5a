// The formatted read behind console_scan, on one line of typed text. Fields are taken from
// the line at a position; after them blanks are skipped, and whatever is left stays pending
// for the next read, whatever its format.
//   %c  the next character, blanks not skipped
//   %f  a 32-bit float: blanks skipped, then a sign, digits, one point and an exponent; never
//       inf, nan or hex. An overflowing value is held at the largest float of its sign.
//   %d  a 16-bit integer: blanks skipped, then a sign and digits; held at -32768 and 32767
// A width ("%4d", "%2d") bounds the characters a field takes. A conversion stops at the
// first character that cannot continue it; one that finds no digits leaves its variable
// unchanged, and the scan ends there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace korva::console {

using ScanField = std::variant<char*, float*, std::int16_t*>;

// Scans `line` from `position` by `format`; returns the number of fields assigned and leaves
// `position` after the last character taken and the blanks that follow it.
int scan_line(std::string_view format, std::string_view line, std::size_t& position,
              std::span<const ScanField> fields);

}  // namespace korva::console
