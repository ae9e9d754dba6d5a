// Prepared formats: rows laid out as the console's printf lays them out, line ends for a
// device, what a prepared format refuses, and the report buffer rows are formed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
#include <tuple>
#include <vector>

#include "console/format.h"
#include "console/prepared_format.h"
#include "console/report_buffer.h"

#include "tests/support/text_expect.h"
namespace korva::console {
namespace {

using korva::testing::same_text;

// The sweep is cut down where the code runs unoptimised or under the sanitizers.
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t sweep_step = 61;
#else
constexpr std::uint64_t sweep_step = 1;
#endif

void append_printf(std::string& out, const char* format, ...) KORVA_PRINTF_FORMAT(2, 3);
void append_printf(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    append_vprintf(out, format, args);
    va_end(args);
}

// A prepared row gives what printf gives for the same format and values, field by field.
TEST(PreparedFormat, RowsAreAsPrintf) {
    const char* format = "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f";
    const PreparedFormat row(format);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> money(-2e6, 2e6);
    std::string prepared;
    std::string expected;
    ReportBuffer collected;  // rows formed in its room, one after the other
    std::string all_expected;
    for (std::uint64_t i = 0; i < 200000 / sweep_step; ++i) {
        const auto number = static_cast<long long>(random() % 20000000) - 10000;
        const auto interest = static_cast<float>(std::round(money(random) * 8) / 8);
        const double principal = i % 3 == 0 ? 1.0 : money(random);
        const double balance = money(random) * (i % 5 == 0 ? 1e6 : 1.0);
        const auto total = static_cast<float>(principal + interest);
        prepared.clear();
        expected.clear();
        row.append(prepared, number, interest, principal, balance, total);
        append_printf(expected, format, number, static_cast<double>(interest), principal, balance,
                      static_cast<double>(total));
        ASSERT_EQ(prepared, expected);
        row.append(collected, number, interest, principal, balance, total);
        all_expected += expected;
    }
    EXPECT_TRUE(same_text(collected.view(), all_expected));
}

// A schedule's row (literal text, a count, amounts "%9.2f") has straight-line code of its own,
// and leaves a row it does not take to the general way: counts and amounts on either side of
// every edge of it, in the shapes it takes and the ones next to them, against printf.
TEST(PreparedFormat, ScheduleRowsOnEveryEdgeAreAsPrintf) {
    const long long counts[] = {1, 9, 10, 9999, 10000, 99999999, 100000000, 0, -1, 2147483648LL};
    const double amounts[] = {0.0,
                              -0.0,
                              0.004,
                              0.005,
                              -0.005,
                              9.995,
                              9.994999,
                              999.995,
                              99999.995,
                              -99999.99,
                              -99999.995,
                              -100000.0,
                              999999.99,
                              999999.994999,
                              999999.995,
                              1e6,
                              1048576.0,
                              std::ldexp(1.0, -13),
                              std::numeric_limits<double>::denorm_min(),
                              HUGE_VAL,
                              std::numeric_limits<double>::quiet_NaN()};
    const std::string sixteen(16, '-');
    const std::string row_formats[] = {
        "\n\r\t\t%4d       %9.2f     %9.2f     %9.2f",
        "%4lld%9.2f",
        "%8lld" + sixteen + "%9.2f" + sixteen + "%9.2f" + sixteen,
        "%d%9.2f%9.2f%9.2f%9.2f%9.2f|",
        // Next to the shape: a literal of 17, a wider amount, six amounts, a count of nine places.
        "%4d" + sixteen + "-%9.2f",
        sixteen + "-%4d%9.2f",
        "%4d%10.2f",
        "%4d%9.2f%9.2f%9.2f%9.2f%9.2f%9.2f",
        "%9d%9.2f",
    };
    for (const std::string& format : row_formats) {
        const std::size_t money =
            static_cast<std::size_t>(std::count(format.begin(), format.end(), 'f'));
        for (const LineEnds ends : {LineEnds::as_written, LineEnds::crlf}) {
            const PreparedFormat row(format, ends);
            std::size_t k = 0;
            for (const long long count : counts) {
                for (const double amount : amounts) {
                    // Each amount in turn in every place, the others ordinary.
                    std::array<double, 6> values{12.5, 1000.0, -3.25, 999.99, 0.01, 42.0};
                    values[k++ % money] = amount;
                    std::string expected;
                    const bool wide = format.find("ll") != std::string::npos;
                    const auto narrowed = static_cast<int>(count);
                    switch (money) {
                        case 1:
                            if (wide) {
                                append_printf(expected, format.c_str(), count, values[0]);
                            } else {
                                append_printf(expected, format.c_str(), narrowed, values[0]);
                            }
                            break;
                        case 2:
                            append_printf(expected, format.c_str(), count, values[0], values[1]);
                            break;
                        case 3:
                            append_printf(expected, format.c_str(), narrowed, values[0], values[1],
                                          values[2]);
                            break;
                        case 5:
                            append_printf(expected, format.c_str(), narrowed, values[0], values[1],
                                          values[2], values[3], values[4]);
                            break;
                        default:
                            append_printf(expected, format.c_str(), narrowed, values[0], values[1],
                                          values[2], values[3], values[4], values[5]);
                            break;
                    }
                    if (ends == LineEnds::crlf) {
                        for (std::size_t at = 0;
                             (at = expected.find('\n', at)) != std::string::npos; at += 2) {
                            expected.insert(at, "\r");
                        }
                    }
                    std::string formed;
                    ReportBuffer collected;
                    const auto append_both = [&](auto... v) {
                        row.append(formed, count, v...);
                        row.append(collected, count, v...);
                    };
                    switch (money) {
                        case 1:
                            append_both(values[0]);
                            break;
                        case 2:
                            append_both(values[0], values[1]);
                            break;
                        case 3:
                            append_both(values[0], values[1], values[2]);
                            break;
                        case 5:
                            append_both(values[0], values[1], values[2], values[3], values[4]);
                            break;
                        default:
                            append_both(values[0], values[1], values[2], values[3], values[4],
                                        values[5]);
                            break;
                    }
                    ASSERT_EQ(formed, expected)
                        << format << " count " << count << " amount " << amount;
                    ASSERT_EQ(collected.view(), expected) << format;
                }
            }
        }
    }
}

// A schedule's rows handed over a batch at a time, as a report hands them over, against printf
// row by row: counts one after another (the code takes the row before's count and adds one),
// counts with gaps, repeats and steps back between them, counts that cross a digit or leave
// eight digits, counts past 32 bits in a field of a long (printf takes them whole) and of an
// int (narrowed), in fields narrower than the count and in the widths no report uses, with an
// amount now and then that only the general way forms. Each batch is taken in pieces too, the
// buffer full after a few rows, as a report hands on its pieces.
TEST(PreparedFormat, BatchesOfScheduleRowsAreAsPrintf) {
    std::vector<long long> runs[] = {
        {},  // filled below: 1 to 150, past a batch of 64 and every carry to 100
        {1, 2, 4, 5, 9, 11, 12, 19, 21, 98, 100, 101, 199, 201, 999, 1001, 1002},
        {7, 7, 7, 8, 8, 6, 7, 5, 4, 3, 10, 9, 10, 11},
        {998, 999, 1000, 1001, 1003, 9998, 9999, 10000, 10001, 10003, 10004, 99999, 100000},
        {99999997, 99999998, 99999999, 100000000, 100000001, 5, 6, 0, 1, -1, 0, 1, 2},
        {4294967295LL, 4294967296LL, 4294967297LL, 4294967298LL, 3, 4294967300LL, 5, 6,
         4294967303LL, 8, 2147483647LL, 2147483648LL, 2147483649LL, -4294967290LL, 7},
        {(1LL << 40) + 1, (1LL << 40) + 2, 3, 4, (1LL << 62) + 5, 6, 7},
    };
    for (long long i = 1; i <= 150; ++i) {
        runs[0].push_back(i);
    }
    const std::string sixteen(16, '.');
    const char* const formats[] = {
        "\n\r          %4d       %9.2f     %9.2f     %9.2f     %9.2f",
        "%3d %9.2f %9.2f|",
        "%1d|%9.2f\n",
        "%d%9.2f%9.2f%9.2f%9.2f%9.2f",
        "%2d%9.2f%9.2f",
        "%5d%9.2f",
        "%8d%9.2f",
        "%4ld%9.2f%9.2f%9.2f",
        "%3lld%9.2f",
        "%6jd|%9.2f",
        "%ld%9.2f%9.2f",
    };
    for (const char* format : formats) {
        const bool wide =
            std::strchr(format, 'l') != nullptr || std::strchr(format, 'j') != nullptr;
        const std::size_t money =
            static_cast<std::size_t>(std::count(format, format + std::strlen(format), 'f'));
        const std::size_t per_row = money + 1;
        for (const LineEnds ends : {LineEnds::as_written, LineEnds::crlf}) {
            const PreparedFormat row(format, ends);
            for (const std::vector<long long>& counts : runs) {
                for (const bool with_general_amounts : {false, true}) {
                    std::vector<PreparedFormat::Number> numbers;
                    std::string expected;
                    for (std::size_t r = 0; r < counts.size(); ++r) {
                        std::array<double, 5> amounts{};
                        for (std::size_t m = 0; m < money; ++m) {
                            amounts[m] =
                                static_cast<double>((r * 7919 + m * 104729) % 2000000) / 8.0 -
                                100000.0;
                        }
                        if (with_general_amounts && r % 5 == 3) {
                            amounts[r % money] = r % 2 == 0 ? 1e6 : -99999.995;
                        }
                        PreparedFormat::Number count;
                        count.integer = counts[r];
                        numbers.push_back(count);
                        for (std::size_t m = 0; m < money; ++m) {
                            PreparedFormat::Number amount;
                            amount.floating = amounts[m];
                            numbers.push_back(amount);
                        }
                        const auto narrowed = static_cast<int>(counts[r]);
                        const double* a = amounts.data();
                        switch (money) {
                            case 1:
                                wide ? append_printf(expected, format, counts[r], a[0])
                                     : append_printf(expected, format, narrowed, a[0]);
                                break;
                            case 2:
                                wide ? append_printf(expected, format, counts[r], a[0], a[1])
                                     : append_printf(expected, format, narrowed, a[0], a[1]);
                                break;
                            case 3:
                                wide ? append_printf(expected, format, counts[r], a[0], a[1], a[2])
                                     : append_printf(expected, format, narrowed, a[0], a[1], a[2]);
                                break;
                            case 4:
                                append_printf(expected, format, narrowed, a[0], a[1], a[2], a[3]);
                                break;
                            default:
                                append_printf(expected, format, narrowed, a[0], a[1], a[2], a[3],
                                              a[4]);
                                break;
                        }
                    }
                    if (ends == LineEnds::crlf) {
                        for (std::size_t at = 0;
                             (at = expected.find('\n', at)) != std::string::npos; at += 2) {
                            expected.insert(at, "\r");
                        }
                    }
                    // All at once, and in pieces of about a hundred bytes.
                    for (const std::size_t piece : {std::size_t{1} << 30, std::size_t{100}}) {
                        ReportBuffer buffer;
                        std::size_t done = 0;
                        while (done < counts.size()) {
                            const std::size_t taken =
                                row.append_rows(buffer, numbers.data() + done * per_row,
                                                counts.size() - done, buffer.size() + piece);
                            ASSERT_GT(taken, 0u);
                            done += taken;
                        }
                        ASSERT_TRUE(same_text(buffer.view(), expected))
                            << format << " counts from " << counts.front() << " piece " << piece;
                    }
                }
            }
        }
    }
}

// Values on either side of where a field stops being one word of eight digits (a scaled value
// of 10^8), of where a sign no longer fits its blanks, and of a tie, in the layouts that take
// the word and those next to them, against printf.
TEST(PreparedFormat, FieldsOnTheEdgesOfTheEightDigitWordAreAsPrintf) {
    std::vector<double> values = {0.0, -0.0, 0.005, 0.125, -0.125, 0.375, 1.0, 9.995, 99999.995};
    for (int places = 0; places <= 7; ++places) {
        const double edge = std::pow(10.0, 8 - places);
        // The edges of the word, of its two halves of four digits, and of its first digit.
        for (const double around :
             {edge, edge / 10, edge / 100, edge / 1e4, edge / 1e5, 1.0 / std::pow(10.0, places)}) {
            double value = around;
            for (int step = 0; step < 4; ++step) {
                value = std::nextafter(value, 0.0);
            }
            for (int step = 0; step < 8; ++step) {
                values.push_back(value);
                values.push_back(value - 0.5 / std::pow(10.0, places));
                value = std::nextafter(value, HUGE_VAL);
            }
        }
    }
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(
            std::ldexp(static_cast<double>(random() >> 11), -(static_cast<int>(random() % 60))));
    }
    for (const char* format : {"%9.2f|", "%8.0f|", "%9.1f|", "%10.4f|", "%15.7f|", "%8.2f|",
                               "%12.3f|", "%9.8f|", "%7.0f|", "%16.2f|", "%9.2f%9.2f|"}) {
        const PreparedFormat prepared(format);
        const bool twice = std::strstr(format, "f%") != nullptr;
        for (const double magnitude : values) {
            for (const double value : {magnitude, -magnitude}) {
                std::string expected;
                std::string formed;
                if (twice) {
                    append_printf(expected, format, value, -value);
                    prepared.append(formed, value, -value);
                } else {
                    append_printf(expected, format, value);
                    prepared.append(formed, value);
                }
                ASSERT_EQ(formed, expected) << format << " of " << value;
            }
        }
    }
    const long long integers[] = {0,        1,         9,          10,         9999,
                                  10000,    99999999,  100000000,  1234567,    -1,
                                  -9999999, -99999999, -100000000, 2147483647, -2147483647 - 1};
    for (const char* format : {"%4lld|", "%8lld|", "%9lld|", "%12lld|", "%1lld|", "%4lld%4lld|"}) {
        const PreparedFormat prepared(format);
        const bool twice = std::strstr(format, "d%") != nullptr;
        for (const long long value : integers) {
            std::string expected;
            std::string formed;
            if (twice) {
                append_printf(expected, format, value, value / 7);
                prepared.append(formed, value, value / 7);
            } else {
                append_printf(expected, format, value);
                prepared.append(formed, value);
            }
            ASSERT_EQ(formed, expected) << format << " of " << value;
        }
    }
}

// Flags, widths, lengths and the other conversions, one format each, against printf.
TEST(PreparedFormat, FlagsWidthsAndConversionsAreAsPrintf) {
    const double doubles[] = {0.125,
                              -0.125,
                              -0.0,
                              1048576.375,
                              1e22,
                              3.0,
                              HUGE_VAL,
                              -HUGE_VAL,
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN()};
    for (const char* format :
         {"%9.2f", "%-9.2f|", "%09.2f", "%.0f", "%f", "%12f", "%1.2f", "%lf", "%-12.1f|"}) {
        for (const double value : doubles) {
            std::string expected;
            append_printf(expected, format, value);
            std::string prepared;
            PreparedFormat(format).append(prepared, value);
            EXPECT_EQ(prepared, expected) << format << " of " << value;
        }
    }
    const long long integers[] = {0, 7, -7, 42, 1234, -99999, 2147483647, -2147483647 - 1};
    for (const char* format :
         {"%d", "%4d", "%-4d|", "%04d", "%2d", "%ld", "%4lld", "%-6lld|", "%05lld"}) {
        const bool is_int = std::strchr(format, 'l') == nullptr;
        for (const long long value : integers) {
            std::string expected;
            if (is_int) {
                append_printf(expected, format, static_cast<int>(value));
            } else {
                append_printf(expected, format, value);
            }
            std::string prepared;
            PreparedFormat(format).append(prepared, value);
            EXPECT_EQ(prepared, expected) << format << " of " << value;
        }
    }
    const long long big = -9223372036854775807LL - 1;
    std::string prepared;
    PreparedFormat("%lld %u %hd %hhu %zu %%").append(prepared, big, -1, 70000, 300, std::size_t{9});
    EXPECT_EQ(prepared, "-9223372036854775808 4294967295 4464 44 9 %");

    std::string expected;
    append_printf(expected, "[%s|%8s|%-8s|%.2s|%c|%3c|%-3c|", "Loan", "ab", "ab", "abc", 'Y', 'n',
                  'n');
    expected += "(null)]";  // as the console's printf shows a missing text
    const char* none = nullptr;
    prepared.clear();
    PreparedFormat("[%s|%8s|%-8s|%.2s|%c|%3c|%-3c|%s]")
        .append(prepared, "Loan", std::string("ab"), std::string_view("ab"), "abc", 'Y', 'n', 'n',
                none);
    EXPECT_EQ(prepared, expected);
}

// The console's printf and a prepared format read a directive by one grammar: every flag,
// width and length it knows gives the same text both ways, the lengths narrowing the value as
// printf narrows its argument.
TEST(PreparedFormat, ReadsEveryDirectiveAsPrintfDoes) {
    struct IntegerCase {
        const char* format;
        long long value;
        const char* expected;
    };
    const IntegerCase cases[] = {
        {"%hhd", 300, "44"},
        {"%hhu", -1, "255"},
        {"%hd", 70000, "4464"},
        {"%-0-5d|", 42, "42   |"},
        {"%00005d", -42, "-0042"},
        {"%jd", -9000000000LL, "-9000000000"},
        {"%td", -12, "-12"},
        {"%zu", 9, "9"},
        {"%lu", 4294967296LL, "4294967296"},
        {"%x", 255, "ff"},
        {"%8x|", 48879, "    beef|"},
        {"%-6x|", 10, "a     |"},
        {"%08x", 3054, "00000bee"},
        {"%hhx", 0x1ff, "ff"},
        {"%llx", -1, "ffffffffffffffff"},
        {"%hx", -1, "ffff"},
        {"%.d", 0, nullptr},  // a precision on an integer: printf forms it, a prepared one not
    };
    for (const IntegerCase& c : cases) {
        std::string printed;
        // The value passed as its length names it, as printf takes it.
        const auto length = std::string_view(c.format).find_first_of("hljzt");
        const bool wide =
            length != std::string_view::npos && std::string_view(c.format)[length] != 'h';
        if (wide) {
            append_printf(printed, c.format, c.value);
        } else {
            append_printf(printed, c.format, static_cast<int>(c.value));
        }
        if (c.expected == nullptr) {
            EXPECT_EQ(printed, "");
            EXPECT_THROW(PreparedFormat{c.format}, std::invalid_argument) << c.format;
            continue;
        }
        EXPECT_EQ(printed, c.expected) << c.format;
        std::string prepared;
        PreparedFormat(c.format).append(prepared, c.value);
        EXPECT_EQ(prepared, c.expected) << c.format;
    }
}

// For a device every line end goes out as CR LF, the format's own and a text's alike; the
// widths still count the characters given.
TEST(PreparedFormat, WritesLineEndsAsCrLfForADevice) {
    const PreparedFormat header("\n\r\n  Name: %-6s|%c%.4f\n", LineEnds::crlf);
    std::string out = "kept";
    header.append(out, "a\nb", '\n', 0.03125);
    EXPECT_EQ(out, "kept\r\n\r\r\n  Name: a\r\nb   |\r\n0.0313\r\n");
    const PreparedFormat console("\n%s\n");
    out.clear();
    console.append(out, "a\nb");
    EXPECT_EQ(out, "\na\nb\n");
}

// A long value widens its field, and rows go into the room the buffer has.
TEST(PreparedFormat, WidensLongValuesAndAppendsToWhatIsThere) {
    const PreparedFormat field("%9.2f|");
    std::string out;
    field.append(out, -std::numeric_limits<double>::max());
    EXPECT_EQ(out.size(), 1 + 309 + 3 + 1u);
    EXPECT_EQ(out.substr(0, 4), "-179");
    EXPECT_EQ(out.substr(out.size() - 4), ".00|");
    out = "x";
    out.reserve(20000);
    const char* const buffer = out.data();
    for (int i = 0; i < 1000; ++i) {
        field.append(out, 0.125f);
    }
    EXPECT_EQ(out.size(), 1 + 1000 * 10u);
    EXPECT_EQ(out.substr(0, 11), "x     0.13|");
    EXPECT_EQ(out.data(), buffer);  // a buffer with room is never moved
}

// A row of more fields than a report has, one of them too long for machine integers: every
// field as printf gives it, into a string and into a report buffer.
TEST(PreparedFormat, ManyFieldsWithALongValueAreAsPrintf) {
    std::string format;
    for (int i = 0; i < 40; ++i) {
        format += "%.2f|";
    }
    const PreparedFormat row(format);
    const auto append_all = [&](auto& out, auto... values) { row.append(out, values...); };
    std::array<double, 40> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<double>(i) + 0.25;
    }
    values[33] = 1e300;
    std::string expected;
    for (const double value : values) {
        append_printf(expected, "%.2f|", value);
    }
    std::string into_string;
    ReportBuffer into_buffer;
    std::apply([&](auto... v) { append_all(into_string, v...); }, values);
    std::apply([&](auto... v) { append_all(into_buffer, v...); }, values);
    EXPECT_EQ(into_string, expected);
    EXPECT_EQ(into_buffer.view(), expected);
}

TEST(PreparedFormat, RefusesWhatItDoesNotForm) {
    for (const char* format :
         {"%e",     "%g",    "%*d",  "%.*f", "%#x",  "%5%",  "%Lf",  "%.41f",
          "%05s",   "%lc",   "%.3d", "%",    "%9.2", "%n",   "%p",   "%2000d",
          "%+9.2f", "% .2f", "%+d",  "%F",   "%-*d", "%hhf", "%.3x", "%1001s"}) {
        EXPECT_THROW(PreparedFormat{format}, std::invalid_argument) << format;
    }
    const PreparedFormat row("%4d %9.2f %s");
    std::string out;
    EXPECT_THROW(row.append(out, 1, 2.0), std::invalid_argument);
    EXPECT_THROW(row.append(out, 1.0, 2.0, "x"), std::invalid_argument);
    EXPECT_THROW(row.append(out, 1, 2, "x"), std::invalid_argument);
    EXPECT_THROW(row.append(out, 1, 2.0, 3), std::invalid_argument);
    EXPECT_TRUE(out.empty());
    row.append(out, 1, 2.0, "x");
    EXPECT_EQ(out, "   1      2.00 x");
}

// What a report buffer holds survives its growth, a row written in its room counts only up to
// where it is committed, and the front goes as whole pieces are handed on.
TEST(ReportBuffer, KeepsItsTextThroughGrowthCommitsAndErasures) {
    ReportBuffer buffer;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
        if (i % 2 == 0) {
            buffer += piece;
        } else {
            char* room = buffer.room(512);
            std::memcpy(room, piece.data(), piece.size());
            std::memset(room + piece.size(), '#', 16);  // slack a row may write past its end
            buffer.commit(room + piece.size());
        }
        expected += piece;
        if (i % 1000 == 999) {
            buffer.erase_front(777);
            expected.erase(0, 777);
        }
    }
    EXPECT_EQ(buffer.view(), expected);
    buffer.reserve(buffer.size() + 100000);
    const char* const before = buffer.view().data();
    buffer.append(std::string(100000, 'x'));
    EXPECT_EQ(buffer.view().data(), before);  // reserved room: nothing moved
    buffer.erase_front(buffer.size() + 1);
    EXPECT_TRUE(buffer.empty());
}

}  // namespace
}  // namespace korva::console
