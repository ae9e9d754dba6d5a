// Formatted output: printf's conversions, with exact ties of "%f" rounded away from zero.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "console/format.h"

namespace korva::console {
namespace {

struct FloatCase {
    const char* format;
    double value;
    const char* expected;
};

// Ties are values whose binary expansion ends exactly at the digit after the precision; the C
// library would round those to even (0.12, 0.0312, -0.62). Near-ties that are not exact in
// binary (2.675, 1.005 lie just below) must round by their true value.
class FloatFormat : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatFormat, RoundsExactTiesAwayFromZero) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(format_printf(c.format, c.value), c.expected) << c.format << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatFormat,
    ::testing::Values(
        FloatCase{"%9.2f", 0.125, "     0.13"}, FloatCase{"%9.2f", -0.125, "    -0.13"},
        FloatCase{"%9.2f", 0.625, "     0.63"},
        FloatCase{"%9.2f", 1048576.375, "1048576.38"},  // widens past 9
        FloatCase{"%.4f", 0.03125, "0.0313"}, FloatCase{"%.3f", 0.0625, "0.063"},
        FloatCase{"%.0f", 0.5, "1"}, FloatCase{"%.0f", 2.5, "3"}, FloatCase{"%.0f", -4.5, "-5"},
        FloatCase{"%f", 0.0078125, "0.007813"},  // default precision 6
        FloatCase{"%9.2f", 2.675, "     2.67"}, FloatCase{"%9.2f", 1.005, "     1.00"},
        FloatCase{"%9.2f", 0.135, "     0.14"},
        FloatCase{"%9.2f", 0.25, "     0.25"},  // exact, no rounding needed
        FloatCase{"%9.2f", -0.001, "    -0.00"}, FloatCase{"%9.2f", -0.0, "    -0.00"},
        FloatCase{"%9.2f", 999999.99, "999999.99"}, FloatCase{"%-9.2f|", 0.125, "0.13     |"},
        FloatCase{"%09.2f", -0.125, "-00000.13"},
        FloatCase{"%9.2f", 1e20, "100000000000000000000.00"},
        // A tie where one unit in the last place is more than a cent: the exact value decides.
        FloatCase{"%.2f", 70368744177664.875, "70368744177664.88"},
        FloatCase{"%.2f", -70368744177664.875, "-70368744177664.88"},
        // Past the exact formatter's 40 places the rule holds too: 2^-42 is a tie at 41.
        FloatCase{"%.41f", 0x1p-42, "0.00000000000022737367544323205947875976563"},
        FloatCase{"%.41f", -0x1p-42, "-0.00000000000022737367544323205947875976563"},
        FloatCase{"%.41f", 0.5 - 0x1p-42, "0.49999999999977262632455676794052124023438"},
        FloatCase{"%.45f", 0x1p-42, "0.000000000000227373675443232059478759765625000"},
        FloatCase{"%.42f", 9.5, "9.500000000000000000000000000000000000000000"}));

// The smallest subnormal, 2^-1074, has 1074 fraction digits ending in ...5625, its first at the
// 324th place: cut one short it is a tie, and past its last digit only zeros follow. The
// largest double's 309 whole digits take a long fraction of zeros.
TEST(Format, FixedAtEveryPlaceOfTheExtremes) {
    const double tiniest = 0x1p-1074;
    for (const double value : {tiniest, -tiniest}) {
        const std::string sign = value < 0 ? "-" : "";
        const std::string zeros = sign + "0." + std::string(323, '0');
        EXPECT_EQ(format_printf("%.324f", value), zeros + "5");
        const std::string tie = format_printf("%.1073f", value);
        EXPECT_EQ(tie.size(), zeros.size() + 750);
        EXPECT_EQ(tie.substr(0, zeros.size() + 4), zeros + "4940");
        EXPECT_EQ(tie.substr(tie.size() - 3), "563");
        const std::string exact = format_printf("%.1074f", value);
        EXPECT_EQ(exact.substr(0, tie.size() - 1), tie.substr(0, tie.size() - 1));
        EXPECT_EQ(exact.substr(exact.size() - 4), "5625");
        EXPECT_EQ(format_printf("%.1090f", value), exact + std::string(16, '0'));
    }
    const std::string largest = format_printf("%.0f", 0x1.fffffffffffffp+1023);
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(format_printf("%.60f", -0x1.fffffffffffffp+1023),
              "-" + largest + "." + std::string(60, '0'));
}

// Eighths are exact in binary, and the odd ones are exact ties at two decimals: the expected
// cents come from integer arithmetic on thousandths, rounded half away from zero (and -0.0
// keeps its sign, as in printf).
TEST(Format, EveryEighthRoundsHalfAwayFromZero) {
    for (long long whole : {0LL, 1LL, 7LL, 999LL, 123456LL, 99999999LL}) {
        for (int eighth = 0; eighth < 8; ++eighth) {
            for (int sign : {1, -1}) {
                const long long thousandths = whole * 1000 + eighth * 125;
                const long long cents = (thousandths + 5) / 10;
                char expected[64];
                std::snprintf(expected, sizeof expected, "%s%lld.%02lld", sign < 0 ? "-" : "",
                              cents / 100, cents % 100);
                const double value = sign * (static_cast<double>(whole) + eighth / 8.0);
                EXPECT_EQ(format_printf("%.2f", value), expected) << value;
            }
        }
    }
}

// Away from exact ties the digits are the C library's, which works on the exact value too.
// Where the two differ, the value must be an exact tie: its full expansion ends in a 5 just
// after the last digit shown.
TEST(Format, OnlyExactTiesDifferFromTheCLibrary) {
    struct Case {
        const char* format;
        std::size_t precision;
    };
    const Case cases[] = {{"%9.2f", 2}, {"%.4f", 4}, {"%12.1f", 1}};
    std::mt19937_64 random(1989);
    std::uniform_real_distribution<double> money(-2e6, 2e6);
    int differences = 0;
    for (int i = 0; i < 20000; ++i) {
        // Half of the values are whole cents and eighths, where ties are plentiful.
        const double value = i % 2 != 0 ? money(random) : std::round(money(random) * 8) / 8;
        for (const Case& c : cases) {
            char expected[64];
            std::snprintf(expected, sizeof expected, c.format, value);
            if (format_printf(c.format, value) == expected) {
                continue;
            }
            ++differences;
            char exact[400];
            std::snprintf(exact, sizeof exact, "%.60f", value);
            const std::string digits = exact;
            const std::size_t last = digits.find_last_not_of('0');
            EXPECT_EQ(last, digits.find('.') + c.precision + 1) << c.format << " of " << value;
            EXPECT_EQ(digits[last], '5') << c.format << " of " << value;
        }
    }
    EXPECT_GT(differences, 0);  // the ties were met, so the check above was exercised
}

TEST(Format, FloatArgumentsArePromotedAndTiesStillRoundAway) {
    const float value = 0.125f;
    EXPECT_EQ(format_printf("%9.2f %.4f", value, static_cast<double>(0.03125f)),
              "     0.13 0.0313");
}

TEST(Format, OtherConversionsAreAsPrintf) {
    const long long big = 123456789012LL;
    const short small = -7;
    EXPECT_EQ(format_printf("%s|%d|%4d|%lld|%c|%%|%-3d|%hd|%5s|%.2s|%x", "Loan", 42, 7, big, 'Y', 5,
                            small, "ab", "abc", 255u),
              "Loan|42|   7|123456789012|Y|%|5  |-7|   ab|ab|ff");
    EXPECT_EQ(format_printf("%*d|%-*d|%.*f", 5, 42, 4, 1, 2, 0.125), "   42|1   |0.13");
    EXPECT_EQ(format_printf("%zu %ld %u", std::size_t{9}, -3L, 4u), "9 -3 4");
}

TEST(Format, LongTextsAreKeptWhole) {
    const std::string name(1000, 'x');
    EXPECT_EQ(format_printf("[%s]", name.c_str()), "[" + name + "]");
    EXPECT_EQ(format_printf("%300d", 1), std::string(299, ' ') + "1");
}

// A precision passed as an argument is bounded as a written one is: no overflow, no output of
// gigabytes, and the digits still those of the value.
TEST(Format, HugePrecisionFromAnArgumentIsHeldToTheBound) {
    const std::string written = format_printf("%.99999999999f", 0.5);
    EXPECT_EQ(written.size(), 100002u);
    EXPECT_EQ(written.substr(0, 6), "0.5000");
    volatile int huge = INT_MAX;  // not a constant, so the compiler does not object
    EXPECT_EQ(format_printf("%.*f", huge, 0.5), written);
    EXPECT_EQ(format_printf("%.*d", huge, 5).size(), 100000u);
}

TEST(Format, AppendsToWhatIsThere) {
    std::string out = "Rate: ";
    const auto append = [&out](const char* format, ...) {
        va_list args;
        va_start(args, format);
        append_vprintf(out, format, args);
        va_end(args);
    };
    append("%.4f%s", 0.125, "!");
    EXPECT_EQ(out, "Rate: 0.1250!");
}

}  // namespace
}  // namespace korva::console
