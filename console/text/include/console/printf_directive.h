// The grammar of a printf conversion, read in one place for the console's printf (format.cpp)
// and for the report formats prepared once (prepared_format.cpp):
//   %[flags][width][.precision][length]conversion
// flags '-' and '0' in any order and number, a width and a precision written or '*' (taken
// from an argument), the lengths hh h l ll j z t, and any conversion character. What each of
// them does with a directive, and which it refuses, is its own: printf takes '*' from its
// arguments and shows a conversion it does not know as written; a prepared format fixes its
// fields once, so it refuses both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korva::console::printf_grammar {

// A written width or precision is held to this: no screen or report line is wider.
inline constexpr int max_written_number = 100000;

enum class Length : std::uint8_t { none, hh, h, l, ll, j, z, t };

// How a field is laid out: the flags, the width and the precision.
struct Layout {
    bool left = false;  // '-'
    bool zero = false;  // '0'
    int width = 0;
    int precision = -1;  // none
};

struct Directive {
    bool left = false;  // '-'
    bool zero = false;  // '0'
    bool width_from_argument = false;
    bool precision_from_argument = false;
    int width = 0;
    int precision = -1;  // none; a '.' with no digits is 0
    Length length = Length::none;
    char conversion = '\0';  // '\0': the format ended inside the directive

    // The layout alone. The directive keeps its flags together before its numbers, not a
    // Layout within it: so it is returned from read_directive without a slow reload.
    Layout layout() const { return {left, zero, width, precision}; }
};

// Reads the directive whose '%' is just before `at`; leaves `at` after its conversion
// character (or at the end of `format`).
Directive read_directive(std::string_view format, std::size_t& at);

}  // namespace korva::console::printf_grammar
