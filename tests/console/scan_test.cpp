// The formatted read on one line: what each conversion takes, what it assigns and what stays
// pending.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>

#include "console/scan.h"

namespace korva::console {
namespace {

// The three sentinels are values that no successful read in the tables below yields, so a field
// that still holds one was not assigned.
constexpr char no_char = '#';
constexpr float no_float = -123.0f;
constexpr std::int16_t no_int = -999;

// One read of one field. The field starts at a sentinel, so a conversion that takes nothing
// is seen to leave it alone; `rest` is the text left pending after the read.
struct ScanCase {
    const char* format;
    const char* line;
    int result;
    // The type held here must match the conversion, since it picks which variable is compared.
    // Integers are spelled std::int16_t{...} because a plain int converts to none of the three
    // alternatives without ambiguity or narrowing.
    std::variant<char, float, std::int16_t> value;
    const char* rest;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScanCase; without it a failing case is printed as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.format << " on \"" << c.line << '"';
}

class ScanLine : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanLine, TakesWhatTheConversionAllows) {
    const ScanCase& c = GetParam();
    char ch = no_char;
    float number = no_float;
    std::int16_t integer = no_int;
    const std::string_view format = c.format;
    // The conversion letter alone decides, wherever it stands, so a width does not matter: "%3f"
    // gives the float and "%4d" falls through to the integer. This relies on each format holding a
    // single conversion.
    ScanField field = format.find('c') != std::string_view::npos   ? ScanField(&ch)
                      : format.find('f') != std::string_view::npos ? ScanField(&number)
                                                                   : ScanField(&integer);
    std::size_t position = 0;
    const std::string line = c.line;
    // The result is the number of fields assigned, 0 when the text does not fit the conversion,
    // and -1 when the line ends before anything could be tried.
    EXPECT_EQ(scan_line(c.format, line, position, std::span(&field, 1)), c.result);
    EXPECT_EQ(line.substr(position), c.rest);
    std::visit(
        [&](auto expected) {
            using T = decltype(expected);
            if constexpr (std::is_same_v<T, char>) {
                EXPECT_EQ(ch, expected);
            } else if constexpr (std::is_same_v<T, float>) {
                // Exact equality is meant: the value read must be the same float the compiler
                // makes of the literal.
                EXPECT_EQ(number, expected);
            } else {
                EXPECT_EQ(integer, expected);
            }
        },
        c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, ScanLine,
    ::testing::Values(ScanCase{"%c", "1 2", 1, '1', "2"},  // blanks after a field are skipped
                      ScanCase{"%c", " y", 1, ' ', "y"},   // but not before %c
                      ScanCase{"%c", "\tx", 1, '\t', "x"}, ScanCase{"%c", "Y", 1, 'Y', ""},
                      ScanCase{"%c", ",000", 1, ',', "000"}));

// A failed number still uses up the sign or point it began with: "-x" leaves "x" and ".e5" leaves
// "e5". An incomplete exponent is given back whole, so "1e+x" leaves "e+x". With "%3f", "12e5"
// offers only "12e", which reads as 12 and leaves "e5".
INSTANTIATE_TEST_SUITE_P(
    Floats, ScanLine,
    ::testing::Values(
        ScanCase{"%f", "250000", 1, 250000.0f, ""}, ScanCase{"%f", " \t .125abc", 1, 0.125f, "abc"},
        ScanCase{"%f", ".35", 1, 0.35f, ""}, ScanCase{"%f", "-5.5  7", 1, -5.5f, "7"},
        ScanCase{"%f", "+12.", 1, 12.0f, ""}, ScanCase{"%f", "1,000", 1, 1.0f, ",000"},
        ScanCase{"%f", "1.2.3", 1, 1.2f, ".3"}, ScanCase{"%f", "2E+3x", 1, 2000.0f, "x"},
        ScanCase{"%f", "15e-1", 1, 1.5f, ""},
        ScanCase{"%f", "1e", 1, 1.0f, "e"},  // an exponent needs digits
        ScanCase{"%f", "1e+x", 1, 1.0f, "e+x"}, ScanCase{"%f", "0x1A", 1, 0.0f, "x1A"},  // no hex
        ScanCase{"%f", "$100", 0, no_float, "$100"}, ScanCase{"%f", "inf", 0, no_float, "inf"},
        ScanCase{"%f", "nan", 0, no_float, "nan"}, ScanCase{"%f", "-x", 0, no_float, "x"},
        ScanCase{"%f", ".e5", 0, no_float, "e5"}, ScanCase{"%f", "   ", -1, no_float, ""},
        ScanCase{"%f", "1e999", 1, FLT_MAX, ""},  // held at the largest float
        ScanCase{"%f", "-123456789e300", 1, -FLT_MAX, ""},
        ScanCase{"%f", "0.000001e-999", 1, 0.0f, ""},
        ScanCase{"%f", "999999.99", 1, 1000000.0f, ""},  // the nearest 32-bit float
        ScanCase{"%3f", "12345", 1, 123.0f, "45"}, ScanCase{"%3f", "12e5", 1, 12.0f, "e5"}));

// Leading blanks do not count towards the width: "%4d" on "  -12 x" gives -12, where counting them
// would stop at -1. Values out of range are held at the nearest 16-bit limit.
INSTANTIATE_TEST_SUITE_P(Integers, ScanLine,
                         ::testing::Values(ScanCase{"%4d", "19863", 1, std::int16_t{1986}, "3"},
                                           ScanCase{"%2d", "123", 1, std::int16_t{12}, "3"},
                                           ScanCase{"%4d", "  -12 x", 1, std::int16_t{-12}, "x"},
                                           ScanCase{"%d", "+7", 1, std::int16_t{7}, ""},
                                           ScanCase{"%d", "12.5", 1, std::int16_t{12}, ".5"},
                                           ScanCase{"%d", "99999", 1, std::int16_t{32767}, ""},
                                           ScanCase{"%d", "-40000", 1, std::int16_t{-32768}, ""},
                                           ScanCase{"%2d", "x1", 0, no_int, "x1"}));

TEST(ScanLine, ManyFieldsStopAtTheFirstThatTakesNothing) {
    char answer = no_char;
    float amount = no_float;
    std::int16_t month = no_int;
    const ScanField fields[] = {&answer, &amount, &month};
    std::size_t position = 0;
    EXPECT_EQ(scan_line("%c %f%d", "y 2.5 x", position, fields), 2);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(amount, 2.5f);
    EXPECT_EQ(month, no_int);
    // The blank after 2.5 is skipped before %d fails, so the position rests on the 'x' at index 6.
    EXPECT_EQ(position, 6u);

    char other = no_char;
    const ScanField characters[] = {&answer, &other};
    position = 0;
    // The line ends before the second %c, yet the result is 1 and not -1, because one field was
    // already assigned.
    EXPECT_EQ(scan_line("%c%c", "q", position, characters), 1);
    EXPECT_EQ(answer, 'q');
    EXPECT_EQ(other, no_char);
}

TEST(ScanLine, ReadsOnFromAPosition) {
    float value = no_float;
    const ScanField field = &value;
    const std::string line = "1 2.5";
    std::size_t position = 2;
    EXPECT_EQ(scan_line("%f", line, position, std::span(&field, 1)), 1);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(position, line.size());
}

TEST(ScanLine, AFieldOfTheWrongTypeIsRefused) {
    std::int16_t integer = 0;
    const ScanField field = &integer;
    std::size_t position = 0;
    EXPECT_THROW(scan_line("%f", "1", position, std::span(&field, 1)), std::invalid_argument);
    position = 0;
    // Here the type is right, but the second conversion has no field to go to.
    EXPECT_THROW(scan_line("%d%d", "1 2", position, std::span(&field, 1)), std::invalid_argument);
}

}  // namespace
}  // namespace korva::console
