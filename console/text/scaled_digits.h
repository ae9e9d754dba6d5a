// The fields of printf (format.cpp) and of the prepared report formats (prepared_format.cpp),
// one writer for each kind of value, and the characters of exact digits they are made of,
// inline where a long schedule forms millions of fields with them; the digits themselves are
// scaled and rounded by console/rounding.h.
//
// A report's fields are mostly right-aligned "%9.2f" of amounts below a million: a number below
// 10^8 has its eight digits looked up four at a time in tables made as the program is compiled
// (the whole part's with its leading zeros already blanks), the point put in by a shift, and
// the field stored as a word and a byte (write_cents_word).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "console/printf_directive.h"
#include "console/rounding.h"

namespace korva::console::digits {

using namespace rounding;

// "00" to "99", two digits at a time.
inline constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Digits of `value` (1 for 0): its bit width times log10(2) (1233 / 4096) is the count or one
// less, and one comparison tells which.
inline int decimal_length(std::uint64_t value) {
    const int guess = static_cast<int>(std::bit_width(value | 1) * 1233 >> 12);
    return guess + 1 - ((value | 1) < powers_of_ten[guess] ? 1 : 0);
}

// Writes `length` digits of `value` (leading zeros included) two at a time from the right so
// that they end at `end`, with a point `precision` digits from the right; returns where they
// start.
template <typename T>
char* write_scaled_back(char* end, T value, int length, int precision) {
    char* p = end;
    int left = precision;
    for (; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, &digit_pairs[static_cast<std::size_t>(value % 100) * 2], 2);
        value /= 100;
    }
    if (left != 0) {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    if (precision != 0) {
        *--p = '.';
    }
    for (left = length - precision; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, &digit_pairs[static_cast<std::size_t>(value % 100) * 2], 2);
        value /= 100;
    }
    if (left != 0) {
        *--p = static_cast<char>('0' + value);
    }
    return p;
}

// Writes exactly `length` digits of `value` (below 10^length), leading zeros included.
inline char* write_digits(char* out, std::uint64_t value, int length) {
    write_scaled_back(out + length, value, length, 0);
    return out + length;
}

// The four digits of each number below 10^4 as the bytes of a 32-bit word, the first digit in
// its lowest byte (as it is stored), each as its value 0 to 9: a table of 40 KB, built as the
// program is compiled. Two lookups give the eight digits of a number below 10^8.
inline constexpr std::array<std::uint32_t, 10000> four_digits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t i = 0; i < 10000; ++i) {
        table[i] = (i / 1000) | (i / 100 % 10) << 8 | (i / 10 % 10) << 16 | (i % 10) << 24;
    }
    return table;
}();

// Stores a word of characters, the first in its lowest byte, whatever the machine's byte order.
template <typename Word>
inline void store_word(char* out, Word word) {
    std::memcpy(out, &word, sizeof word);
    if constexpr (std::endian::native != std::endian::little) {
        std::reverse(out, out + sizeof word);
    }
}

// Numbers below 10^4 as four characters, the zeros before the first digit as spaces (0 as four
// spaces), the first in the lowest byte: the whole part of an amount before its last two
// digits has its blanks ready made.
inline constexpr std::array<std::uint32_t, 10000> blanked_four = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t i = 0; i < 10000; ++i) {
        std::uint32_t characters = 0;
        bool started = false;
        for (std::uint32_t k = 0, divisor = 1000; k < 4; ++k, divisor /= 10) {
            const std::uint32_t digit = i / divisor % 10;
            started = started || digit != 0;
            characters |= (started ? '0' + digit : ' ') << (8 * k);
        }
        table[i] = characters;
    }
    return table;
}();

// The nine characters that end a "%9.2f" field of a value below 10^8 cents (its sign apart):
// the whole part in six places, blanks before its first digit (one digit always shown), the
// point and the cents, stored as the high four digits, the low four, and the last two again
// one place on to make room for the point. Nothing past the nine is written.
[[gnu::always_inline]] inline void write_cents_word(char* out, std::uint32_t cents) {
    const std::uint32_t high = cents / 10000;
    const std::uint32_t low = cents - high * 10000;
    const std::uint32_t last = four_digits[low] | 0x30303030U;
    store_word(out, blanked_four[high]);
    store_word(out + 4, last);
    store_word(out + 7, static_cast<std::uint16_t>(last >> 16));
    out[6] = '.';
    if (cents < 1000) {
        out[4] = ' ';  // below 10.00 the first of the low four digits is a blank too
    }
}

// The eight digits of `value` (below 10^8) as characters, the first in the lowest byte, the
// zeros before its first digit as spaces (0 keeps its last digit); and how many are the
// value's own.
struct DigitText {
    std::uint64_t text;
    int shown;
};

[[gnu::always_inline]] inline DigitText digit_text(std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value - high * 10000;
    const std::uint64_t digits = four_digits[high] | std::uint64_t{four_digits[low]} << 32;
    // The first digit shown is the first that is not 0, or the last one: every bit below its
    // lowest set bit is set, and a digit's own low bits never reach 0x10, so that bit is set in
    // each byte before it and in no other.
    const std::uint64_t first = digits | (std::uint64_t{1} << 56);
    const std::uint64_t blanks = ((first & (0 - first)) - 1) & 0x1010101010101010ULL;
    // '0' less 0x10 is ' '.
    const std::uint64_t text = (digits | 0x3030303030303030ULL) - blanks;
    return {text, 8 - std::countr_zero(first) / 8};
}

// The digits a scaled value shows: all of its own, and at least one before the point.
inline int scaled_length(std::uint64_t scaled, int precision) {
    return std::max(decimal_length(scaled), precision + 1);
}

// The digits of a value scale_exact does not take (or of inf and nan), its sign not written:
// through as many 32-bit limbs as the value needs.
char* write_wide_fixed(char* out, double value, int precision);

using printf_grammar::Layout;
using printf_grammar::Length;

// The slack past a field's room that the fills of a few bytes below may write into.
inline constexpr std::size_t overshoot = 16;

// Fills of a few bytes, sixteen at a time: they may write up to fifteen bytes past the end
// (whatever follows overwrites them). The first sixteen go unconditionally: the padding of a
// report's fields is short.
inline char* fill_short(char* out, std::size_t length, char c) {
    char sixteen[16];
    std::memset(sixteen, c, sizeof sixteen);
    std::memcpy(out, sixteen, 16);
    for (std::size_t i = 16; i < length; i += 16) {
        std::memcpy(out + i, sixteen, 16);
    }
    return out + length;
}

// A number's field: filled first with what pads it, when anything does, its body of `length`
// characters (the sign counted) then written back from `body_end`. The sign goes before the
// padding zeros or right before the digits.
struct Placed {
    char* body_end;
    char* next;
};

inline Placed place_number(char* out, std::size_t length, bool negative, const Layout& field) {
    const std::size_t span = std::max(static_cast<std::size_t>(field.width), length);
    const bool zeros = field.zero && !field.left;
    if (span > length) {
        fill_short(out, span, zeros ? '0' : ' ');
    }
    char* const body_end = field.left ? out + length : out + span;
    if (negative) {
        *(zeros ? out : body_end - length) = '-';
    }
    return {body_end, out + span};
}

// An integer value as printf takes the argument of a conversion: narrowed to the type its
// length modifier names, then split into magnitude and sign.
struct Magnitude {
    std::uint64_t value;
    bool negative;
};

template <typename T>
Magnitude as_argument(std::int64_t raw) {
    const auto narrow = static_cast<T>(raw);
    if constexpr (std::is_signed_v<T>) {
        if (narrow < 0) {
            return {0 - static_cast<std::uint64_t>(narrow), true};
        }
    }
    return {static_cast<std::uint64_t>(narrow), false};
}

inline Magnitude narrowed(Length length, bool is_signed, std::int64_t raw) {
    switch (length) {
        case Length::hh:
            return is_signed ? as_argument<signed char>(raw) : as_argument<unsigned char>(raw);
        case Length::h:
            return is_signed ? as_argument<short>(raw) : as_argument<unsigned short>(raw);
        case Length::none:
            return is_signed ? as_argument<int>(raw) : as_argument<unsigned>(raw);
        default:
            return is_signed ? as_argument<std::int64_t>(raw) : as_argument<std::uint64_t>(raw);
    }
}

// The writers of one field each, at `out`, in room for the field and `overshoot` more; each
// returns the end of the field. An integer's precision is the least number of digits shown
// (none at all for a zero at precision 0), and then the '0' flag is ignored.
char* write_integer(char* out, const Layout& field, Magnitude number, bool hexadecimal);
// A "%f" at the field's precision (0 or more) when the value scales in machine integers;
// nullptr otherwise.
char* write_scaled_fixed(char* out, const Layout& field, double value);
// A "%f" of any value, inf and nan as printf writes them (with no zeros before them).
char* write_fixed(char* out, const Layout& field, double value);
// A text of `length` bytes, each line end written as CR LF when `crlf`; a line end counts as
// the one character it was given as.
char* write_text(char* out, const Layout& field, const char* text, std::size_t length, bool crlf);

// Forms text of at most `room` characters at the end of `out`, in room of `overshoot` more.
template <typename Write>
void append_in_place(std::string& out, std::size_t room, Write write) {
    const std::size_t start = out.size();
    out.resize(start + room + overshoot);
    out.resize(static_cast<std::size_t>(write(out.data() + start) - out.data()));
}

// The room a fixed field of `value` can take: the integer digits of a double below 2^n are at
// most n * log10(2) + 1, one more for a carry from the rounding, a sign and the point.
inline std::size_t fixed_room(double value, int width, int precision) {
    const auto biased = static_cast<int>((bits_of(value) >> 52) & 0x7FF);
    const int binary_digits = std::max(biased - 1022, 1);
    const int decimal_digits = (binary_digits * 1234 >> 12) + 2;
    return static_cast<std::size_t>(std::max(width, decimal_digits + 2 + precision));
}

}  // namespace korva::console::digits
