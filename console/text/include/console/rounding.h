// Money's one rounding rule, and the scaling of a double in machine integers that applies it.
//
// A figure is its exact binary value rounded to the nearest unit of its last place, and a value
// exactly halfway between two units goes away from zero. The formatters round the magnitude and
// write the sign apart (a negative value that rounds to zero still shows its '-'), so away from
// zero is up: the magnitude goes up exactly when what is cut off is half a unit or more.
//
// Every formatter takes that decision from round_halves and round_up: it cuts the exact
// magnitude one binary place short of whole units, leaving it in halves (whatever was below a
// half dropped), and the last of those bits is the half.
//
// A finite double is m * 2^e with an integer m below 2^53, so |value| * 10^p is
// m * 10^p * 2^e, for e < 0 a division by 2^k (k = -e). Money and rates are small: below 2^52
// at up to 19 places, m * 10^p fits 128 bits (64 at up to three places), and one product and
// one shift give the halves (scale_exact); cents below a million take a shift looked up by the
// exponent (scale_cents). Values beyond that are scaled through wider numbers by the same rule
// (exact_digits.cpp).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace korva::console::rounding {

// 1 when `halves` (a magnitude in halves of a unit, cut short) holds the half that rounds up.
template <typename U>
constexpr U round_up(U halves) {
    return halves & 1;
}

// `halves` rounded to whole units: the nearer one, and away from zero for an exact half.
template <typename U>
constexpr U round_halves(U halves) {
    return (halves >> 1) + round_up(halves);
}

// The bits of a double: std::bit_cast where the standard library has it (the browser build's
// has not).
inline std::uint64_t bits_of(double value) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<std::uint64_t>(value);
#else
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
#endif
}

__extension__ typedef unsigned __int128 Uint128;

// 10^0 to 10^19, every power of ten below 2^64.
inline constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& each : powers) {
        each = power;
        power *= 10;
    }
    return powers;
}();

// |value| * 10^p rounded, when that is done in machine integers: value finite and below 2^52
// (every amount and rate a report holds), p at most 19 and the result below 2^64. `power` is
// 10^p. The mantissa m (below 2^53) times 10^p stays below 2^117, so one 128-bit product and
// one shift give the halves.
struct Scaled {
    std::uint64_t digits;
    bool negative;
    bool fits;
};

inline Scaled scale_exact(double value, std::uint64_t power) {
    const auto bits = bits_of(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const bool negative = (bits >> 63) != 0;
    if (biased >= 1075) {
        return {0, negative, false};  // 2^52 and beyond, inf and nan: the wide way
    }
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
    const int shift = biased != 0 ? 1075 - biased : 1074;  // value = m * 2^-shift, shift >= 1
    // Shifted one bit short, so that the lowest bit left is the half.
    const int round_shift = shift - 1;
    if (power <= 1000) {
        // Up to three places the product stays below 2^63: one 64-bit multiply and shift.
        return {round_halves((mantissa * power) >> std::min(round_shift, 63)), negative, true};
    }
    const Uint128 product = Uint128{mantissa} * power;
    if (round_shift < 64) {
        // Every value of 2^-12 and more: the two halves of the product put together.
        const auto low = static_cast<std::uint64_t>(product);
        const auto high = static_cast<std::uint64_t>(product >> 64);
        if ((high >> round_shift) != 0) {
            return {0, negative, false};
        }
        return {round_halves((low >> round_shift) | ((high << 1) << (63 - round_shift))), negative,
                true};
    }
    // A shift of 118 or more leaves nothing of a product below 2^117: the value rounds to 0.
    const Uint128 rounded = round_halves(product >> std::min(round_shift, 127));
    if ((rounded >> 64) != 0) {
        return {0, negative, false};
    }
    return {static_cast<std::uint64_t>(rounded), negative, true};
}

// |value| in cents, rounded, when that is below 10^8 (an amount below a million): the money
// fields of a schedule's rows. value = m * 2^-k with m below 2^53 (k from the biased exponent
// b: k = 1075 - b); below 2^20, m * 100 stays below 2^60, and m * 100 shifted right by k - 1
// leaves the cents in halves. The shift is looked up by b: none at 2^20 and beyond (inf and nan
// too), so that the result is 10^8 or more, and 63 below 2^-12, so that it is 0, as such a
// value rounds (a zero or a subnormal among them, whatever its mantissa).
inline constexpr std::array<std::uint8_t, 2048> cents_round_shift = [] {
    std::array<std::uint8_t, 2048> shifts{};
    for (int biased = 0; biased < 2048; ++biased) {
        shifts[biased] =
            static_cast<std::uint8_t>(biased >= 1023 + 20 ? 0 : std::min(1074 - biased, 63));
    }
    return shifts;
}();

struct Cents {
    std::uint64_t cents;  // 10^8 or more: not an amount below a million
    bool negative;
};

[[gnu::always_inline]] inline Cents scale_cents(double value) {
    const auto bits = bits_of(value);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    return {round_halves((mantissa * 100) >> cents_round_shift[(bits >> 52) & 0x7FF]),
            (bits >> 63) != 0};
}

}  // namespace korva::console::rounding
