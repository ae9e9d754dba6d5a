// The characters of exact digits, shared by format_fixed (exact_digits.cpp) and the prepared
// report formats (prepared_format.cpp), inline because a long schedule forms millions of
// fields with them; the digits themselves are scaled and rounded by console/rounding.h.
//
// A report's fields are mostly right-aligned "%9.2f" of amounts below a million: a number below
// 10^8 has its eight digits looked up four at a time in tables made as the program is compiled
// (the whole part's with its leading zeros already blanks), the point put in by a shift, and
// the field stored as a word and a byte (write_cents_word).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

inline void store_word(char* out, std::uint64_t word) {
    if constexpr (std::endian::native != std::endian::little) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out, &word, sizeof word);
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

inline void store_four(char* out, std::uint32_t word) {
    if constexpr (std::endian::native != std::endian::little) {
        word = __builtin_bswap32(word);
    }
    std::memcpy(out, &word, sizeof word);
}

inline void store_two(char* out, std::uint16_t pair) {
    if constexpr (std::endian::native != std::endian::little) {
        pair = __builtin_bswap16(pair);
    }
    std::memcpy(out, &pair, sizeof pair);
}

// The nine characters that end a "%9.2f" field of a value below 10^8 cents (its sign apart):
// the whole part in six places, blanks before its first digit (one digit always shown), the
// point and the cents, stored as the high four digits, the low four, and the last two again
// one place on to make room for the point. Nothing past the nine is written.
[[gnu::always_inline]] inline void write_cents_word(char* out, std::uint32_t cents) {
    const std::uint32_t high = cents / 10000;
    const std::uint32_t low = cents - high * 10000;
    const std::uint32_t last = four_digits[low] | 0x30303030U;
    store_four(out, blanked_four[high]);
    store_four(out + 4, last);
    store_two(out + 7, static_cast<std::uint16_t>(last >> 16));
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

// Writes `scaled` (of `length` digits) ending at `end`, in 32-bit steps where it fits them.
inline char* place_scaled(char* end, std::uint64_t scaled, int length, int precision) {
    if (scaled <= UINT32_MAX) {
        return write_scaled_back(end, static_cast<std::uint32_t>(scaled), length, precision);
    }
    return write_scaled_back(end, scaled, length, precision);
}

// The digits of a value scale_exact does not take (or of inf and nan), its sign not written:
// through as many 32-bit limbs as the value needs.
char* write_wide_fixed(char* out, double value, int precision);

}  // namespace korva::console::digits
