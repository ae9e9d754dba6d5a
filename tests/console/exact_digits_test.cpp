// format_fixed: the same text as the console's earlier "%f" (to_chars on the value moved one
// unit further out at an exact tie, kept here as the reference) for tens of millions of
// values, every exact tie of the report conversions among them, and the prepared fields of
// cents and of rates holding the same digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/exact_digits.h"
#include "console/prepared_format.h"

namespace korva::console {
namespace {

// The sweeps are cut down where the code runs unoptimised or under the sanitizers, which are
// many times slower; every kind of value is still met there.
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t sweep_step = 61;  // odd, so a stride meets odd and even alike
#else
constexpr std::uint64_t sweep_step = 1;
#endif

// Bits after the binary point of a finite double: 0 for a whole number.
int fractional_bits(double value) {
    if (!std::isfinite(value) || value == 0.0) {
        return 0;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    return std::max(0, 53 - exponent - std::countr_zero(mantissa));
}

// The console's "%f" before format_fixed: to_chars, which works on the exact value, given the
// value one unit in the last place further from zero where it is exactly halfway at this
// precision (k bits after the point make a tie at precision k - 1), so that the tie rounds away
// from zero.
std::string earlier_fixed(double value, int precision) {
    if (std::isfinite(value) && fractional_bits(value) == precision + 1) {
        value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    }
    char text[max_fixed_length + 16];
    if (std::isfinite(value)) {
        const auto result =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
        return std::string(text, result.ptr);
    }
    const int length = std::snprintf(text, sizeof text, "%.*f", precision, value);
    return std::string(text, static_cast<std::size_t>(length));
}

// The exact decimal expansion of a double (a double with k bits after the point has exactly k
// decimals, which the C library writes in full when asked for them), cut at `precision` digits
// and rounded half away from zero by hand: a judge that shares no code with either formatter.
std::string exact_fixed(double value, int precision) {
    const int decimals = std::max(fractional_bits(value), precision + 1);
    std::string text(1 + 309 + 1 + static_cast<std::size_t>(decimals) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        std::snprintf(text.data(), text.size(), "%.*f", decimals, std::fabs(value))));
    const std::size_t point = text.find('.');
    bool round_up = text[point + static_cast<std::size_t>(precision) + 1] >= '5';
    text.resize(point + static_cast<std::size_t>(precision) + (precision > 0 ? 1 : 0));
    for (std::size_t i = text.size(); round_up; --i) {
        if (i == 0) {
            text.insert(0, "1");
            break;
        }
        if (text[i - 1] == '.') {
            continue;
        }
        round_up = text[i - 1] == '9';
        text[i - 1] = round_up ? '0' : static_cast<char>(text[i - 1] + 1);
    }
    return (std::signbit(value) ? "-" : "") + text;
}

// Compares format_fixed with the earlier "%f" value by value, and fails with the first
// few values that differ. The two may differ only on an exact tie in a binade whose unit in the
// last place is as large as the last digit shown (2^46 and up at cents, or small values at
// many digits): the earlier way of rounding such a tie away from zero, moving it one unit
// further out, moves it past the next printed result there. On those values format_fixed must
// give the exact expansion rounded half away from zero.
class Comparison {
  public:
    void check(double value, int precision) {
        char format[8];
        std::snprintf(format, sizeof format, "%%.%df", precision);
        expected_ = earlier_fixed(value, precision);
        char text[max_fixed_length];
        const char* end = format_fixed(text, value, precision);
        const std::string_view formed(text, static_cast<std::size_t>(end - text));
        ++compared_;
        if (precision == 2 || precision == 4) {
            check_field(value, precision, formed);
        }
        if (formed == expected_) {
            return;
        }
        const double unit =
            std::fabs(std::nextafter(value, std::copysign(HUGE_VAL, value)) - value);
        if (is_tie(value, precision) && unit >= std::pow(10.0, -precision) &&
            formed == exact_fixed(value, precision)) {
            ++earlier_overshoots_;
            return;
        }
        if (++differing_ <= 5) {
            char exact[64];
            std::snprintf(exact, sizeof exact, "%a", value);
            ADD_FAILURE() << format << " of " << exact << ": \"" << formed << "\", earlier \""
                          << expected_ << "\", exact \"" << exact_fixed(value, precision) << "\"";
        }
    }

    // A report's field of cents forms its digits its own way (eight at once, from tables), a
    // schedule's row its cents by a shift of its own, and a field of four places its digits
    // straight into the field: each must hold what format_fixed gives, right-aligned in its
    // nine places.
    void check_field(double value, int precision, std::string_view formed) {
        std::string expected(formed.size() < 9 ? 9 - formed.size() : 0, ' ');
        expected += formed;
        field_text_.clear();
        (precision == 2 ? cents_field_ : rate_field_).append(field_text_, value);
        if (field_text_ != expected && ++differing_ <= 5) {
            ADD_FAILURE() << "%9." << precision << "f field of " << value << ": '" << field_text_
                          << "', expected '" << expected << "'";
        }
        if (precision == 2) {
            field_text_.clear();
            schedule_row_.append(field_text_, 7, value);
            if (field_text_ != "7" + expected && ++differing_ <= 5) {
                ADD_FAILURE() << "schedule row of " << value << ": '" << field_text_
                              << "', expected '7" << expected << "'";
            }
        }
    }

    // The value and its negative.
    void check_both_signs(double value, int precision) {
        check(value, precision);
        check(-value, precision);
    }

    // A value, the doubles on either side and the floats on either side, each with both signs:
    // the values that lie just past a tie, where a wrong round bit shows.
    void check_around(double value, int precision) {
        check_both_signs(value, precision);
        check_both_signs(std::nextafter(value, 0.0), precision);
        check_both_signs(std::nextafter(value, HUGE_VAL), precision);
        const auto single = static_cast<float>(value);
        check_both_signs(std::nextafter(single, 0.0f), precision);
        check_both_signs(std::nextafter(single, HUGE_VALF), precision);
    }

    ~Comparison() {
        EXPECT_EQ(differing_, 0u) << "of " << compared_ << " values";
        EXPECT_GT(compared_, 0u);
        if (earlier_overshoots_ > 0) {
            std::printf("%llu of %llu values: exact where the earlier rule overshoots a tie\n",
                        static_cast<unsigned long long>(earlier_overshoots_),
                        static_cast<unsigned long long>(compared_));
        }
    }

  private:
    // A tie at p digits has exactly p + 1 bits after the binary point.
    static bool is_tie(double value, int precision) {
        return fractional_bits(value) == precision + 1;
    }

    std::uint64_t earlier_overshoots_ = 0;
    const PreparedFormat cents_field_{"%9.2f"};
    const PreparedFormat rate_field_{"%9.4f"};
    const PreparedFormat schedule_row_{"%d%9.2f"};
    std::string field_text_;
    std::string expected_;
    std::uint64_t compared_ = 0;
    std::uint64_t differing_ = 0;
};

// Every odd multiple of 2^-(p + 1) below a bound is an exact tie at p digits: 0.125 at cents,
// 0.03125 at four places. These are all of them that a float can hold, at both signs.
TEST(ExactDigitsEquality, EveryFloatTieAtCents) {
    Comparison comparison;
    for (std::uint64_t n = 1; n < (1u << 24); n += 2 * sweep_step) {
        comparison.check_both_signs(static_cast<double>(n) / 8, 2);
    }
}

TEST(ExactDigitsEquality, EveryFloatTieAtFourPlaces) {
    Comparison comparison;
    for (std::uint64_t n = 1; n < (1u << 24); n += 2 * sweep_step) {
        comparison.check_both_signs(static_cast<double>(n) / 32, 4);
    }
}

// The ties of the money range, with the doubles and floats on either side of each.
TEST(ExactDigitsEquality, AroundEveryTieBelowAQuarterMillion) {
    Comparison comparison;
    for (std::uint64_t n = 1; n < (1u << 21); n += 2 * sweep_step) {
        comparison.check_around(static_cast<double>(n) / 8, 2);
    }
    for (std::uint64_t n = 1; n < (1u << 19); n += 2 * sweep_step) {
        comparison.check_around(static_cast<double>(n) / 32, 4);
    }
}

// Ties only a double holds (whole parts up to 2^50), and ties at every precision to 19, drawn
// at random from each binade.
TEST(ExactDigitsEquality, DoubleTiesOfEveryBinadeAndPrecision) {
    Comparison comparison;
    std::mt19937_64 random(11);
    const std::uint64_t draws = 20000 / sweep_step + 1;
    for (int binade = 0; binade <= 50; ++binade) {
        for (std::uint64_t i = 0; i < draws; ++i) {
            const std::uint64_t whole =
                (std::uint64_t{1} << binade) + random() % (std::uint64_t{1} << binade);
            comparison.check_around(
                static_cast<double>(whole) + static_cast<double>(2 * (random() % 4) + 1) / 8, 2);
        }
    }
    for (int precision = 0; precision <= 19; ++precision) {
        const int bits = precision + 1;
        for (std::uint64_t i = 0; i < 2 * draws; ++i) {
            // An odd numerator of at most 52 - bits whole bits keeps the value exact.
            const std::uint64_t numerator = (random() >> (bits + 12)) | 1;
            comparison.check_around(std::ldexp(static_cast<double>(numerator), -bits), precision);
        }
    }
}

// Any bit pattern: huge values, subnormals, inf and nan of both signs, every precision.
TEST(ExactDigitsEquality, RandomDoublesAtEveryPrecision) {
    Comparison comparison;
    std::mt19937_64 random(1989);
    for (std::uint64_t i = 0; i < 500000 / sweep_step; ++i) {
        const double value = std::bit_cast<double>(random());
        comparison.check(value, static_cast<int>(random() % (max_fixed_precision + 1)));
        comparison.check(value, 2);
    }
    // Values near the report's magnitudes, with all their bits random.
    std::uniform_real_distribution<double> money(-1e7, 1e7);
    for (std::uint64_t i = 0; i < 4000000 / sweep_step; ++i) {
        const double value = money(random);
        comparison.check(value, 2);
        comparison.check(value, 4);
    }
}

TEST(ExactDigitsEquality, RandomFloatsAndTypedCents) {
    Comparison comparison;
    std::mt19937_64 random(1990);
    for (std::uint64_t i = 0; i < 4000000 / sweep_step; ++i) {
        const auto value =
            static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
        comparison.check(value, 2);
        comparison.check(value, 4);
    }
    // Amounts as a user types them, read into floats and held as doubles: 1234.56, 0.07 ...
    for (std::uint64_t cents = 0; cents < 100000000; cents += 37 * sweep_step) {
        comparison.check_both_signs(
            static_cast<double>(static_cast<float>(static_cast<double>(cents) / 100)), 2);
    }
}

// Every power of two from the smallest subnormal to the largest binade, with its neighbours,
// at every precision; and the edges of the range.
TEST(ExactDigitsEquality, EveryPowerOfTwoAndTheEdges) {
    Comparison comparison;
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        for (int precision = 0; precision <= max_fixed_precision;
             precision += sweep_step > 1 ? 7 : 1) {
            comparison.check_both_signs(power, precision);
            comparison.check_both_signs(std::nextafter(power, 0.0), precision);
            comparison.check_both_signs(std::nextafter(power, HUGE_VAL), precision);
        }
    }
    const double edges[] = {0.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            HUGE_VAL,
                            std::numeric_limits<double>::quiet_NaN(),
                            0.005,
                            0.995,
                            9.995,
                            999999.995,
                            18446744073709551615.0,
                            18446744073709551616.0};
    for (const double value : edges) {
        for (int precision = 0; precision <= max_fixed_precision; ++precision) {
            comparison.check_both_signs(value, precision);
        }
    }
}

struct FixedCase {
    double value;
    int precision;
    const char* expected;
};

// The rounding rule spelled out, so a fault shared with printf's own path would still show.
TEST(ExactDigits, RoundsTiesAwayFromZeroOnTheExactValue) {
    const FixedCase cases[] = {
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},
        {1.005, 2, "1.00"},
        {0.135, 2, "0.14"},
        {0.03125, 4, "0.0313"},
        {-0.03125, 4, "-0.0313"},
        {0.5, 0, "1"},
        {2.5, 0, "3"},
        {-0.001, 2, "-0.00"},
        {-0.0, 2, "-0.00"},
        {0.0, 0, "0"},
        {9.995, 2, "9.99"},
        {9.9951, 2, "10.00"},
        {999999.99, 2, "999999.99"},
        {5e-324, 2, "0.00"},
        {-5e-324, 4, "-0.0000"},
        {1e20, 2, "100000000000000000000.00"},
        {0.1, 25, "0.1000000000000000055511151"},
        // Ties where one unit in the last place is more than a cent (2^46 + 7/8), or more than
        // the last of 40 digits: the exact value decides, not its neighbour.
        {70368744177664.875, 2, "70368744177664.88"},
        {0x1p-41, 40, "0.0000000000004547473508864641189575195313"},
    };
    for (const FixedCase& c : cases) {
        char text[max_fixed_length];
        const char* end = format_fixed(text, c.value, c.precision);
        const std::string formed(static_cast<const char*>(text), end);
        EXPECT_EQ(formed, c.expected) << c.value << " at " << c.precision;
    }
    char text[max_fixed_length];
    const char* end = format_fixed(text, std::numeric_limits<double>::max(), max_fixed_precision);
    EXPECT_EQ(static_cast<std::size_t>(end - text), max_fixed_length - 1);  // no sign
    EXPECT_EQ(std::string(text, 10), "1797693134");
}

}  // namespace
}  // namespace korva::console
