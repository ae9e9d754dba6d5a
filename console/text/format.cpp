// printf for console and report output, for the conversions the programs use: %d, %u and %x
// (with h, l, ll and z), %c, %s, %f and %%, with the flags '-' and '0', widths and precisions
// written or taken from an argument ('*'). The digits come from to_chars, which works on the
// exact value as printf does and is several times faster (a long schedule formats four
// numbers a row). One thing is done as the PC's library did it: a value exactly halfway
// between two printed results of a "%f" is rounded away from zero, where the C library
// rounds such a tie to even.
//
// A tie needs the exact binary value of the double: a double with k fractional bits has a
// decimal expansion of exactly k fractional digits, the last of them a 5. So it is exactly
// halfway at precision p if and only if k == p + 1. Such a value is then formatted one unit in
// the last place further from zero, which is still far closer than the next tie (2^-(p+1) <
// 10^-p) and makes the digits round away from zero. Everything else, the sign of a
// negative value that rounds to zero and the widening of a long field included, is as printf.
#include "console/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace korva::console {
namespace {

// Fractional bits of a finite double: 0 for a whole number.
int fractional_bits(double value) {
    if (value == 0.0 || !std::isfinite(value)) {
        return 0;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1) * 2^exponent
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int lowest_bit = exponent - 53 + std::countr_zero(mantissa);
    return lowest_bit < 0 ? -lowest_bit : 0;
}

// The value to hand to the C library so that an exact tie comes out rounded away from zero.
double away_from_zero_at_ties(double value, int precision) {
    if (fractional_bits(value) == precision + 1) {
        return std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    }
    return value;
}

// Widths and precisions beyond these are not worth a terminal's screen or a report's line.
constexpr int max_width = 100000;

enum class Length { none, h, l, ll, z };

// The flags, width and precision of one conversion.
struct Field {
    bool left = false;  // '-'
    bool zero = false;  // '0'
    int width = 0;
    int precision = -1;  // none
};

// Appends `text` laid out in its field: `sign` first, then zeros when the field asks for
// them, or blanks on the side the field pads.
void append_field(std::string& out, const Field& field, std::string_view sign,
                  std::string_view text, bool zero_pad) {
    const std::size_t length = sign.size() + text.size();
    const auto width = static_cast<std::size_t>(field.width);
    const std::size_t pad = width > length ? width - length : 0;
    if (field.left) {
        out += sign;
        out += text;
        out.append(pad, ' ');
    } else if (zero_pad) {
        out += sign;
        out.append(pad, '0');
        out += text;
    } else {
        out.append(pad, ' ');
        out += sign;
        out += text;
    }
}

// Appends a number as to_chars wrote it ('-' first when negative).
void append_number(std::string& out, const Field& field, std::string_view digits, bool zero_pad) {
    std::string_view sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.remove_prefix(1);
    }
    append_field(out, field, sign, digits, zero_pad);
}

// An integer: a precision is the least number of digits (none at all for a zero at precision
// 0), and then the '0' flag is ignored.
template <typename T>
void append_integer(std::string& out, const Field& field, T value, int base) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, base);
    std::string_view digits(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    if (field.precision < 0) {
        append_number(out, field, digits, field.zero);
        return;
    }
    std::string_view sign;
    if (digits[0] == '-') {
        sign = "-";
        digits.remove_prefix(1);
    }
    if (field.precision == 0 && digits == "0") {
        digits = {};
    }
    const auto precision = static_cast<std::size_t>(field.precision);
    std::string padded(precision > digits.size() ? precision - digits.size() : 0, '0');
    padded += digits;
    append_field(out, field, sign, padded, false);
}

// A value too large for the fixed buffer, or not finite, goes to the C library.
void append_fixed_by_printf(std::string& out, const Field& field, double value, int precision) {
    std::string directive = "%";
    directive += field.left ? "-" : "";
    directive += field.zero ? "0" : "";
    directive += std::to_string(field.width) + "." + std::to_string(precision) + "f";
    const int length = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (length <= 0) {
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::snprintf(out.data() + start, static_cast<std::size_t>(length) + 1, directive.c_str(),
                  value);
    out.resize(start + static_cast<std::size_t>(length));
}

#if !defined(__cpp_lib_to_chars)
// Where the standard library has no floating to_chars (the browser build's), the digits of a
// value below 2^53 with at most 9 decimals come from integer arithmetic, as exact as to_chars
// and many times quicker than the C library: the whole part is the integer below the value,
// and the fraction, exactly m / 2^k, times 10^precision is rounded to the nearest integer,
// an exact tie to the even one, as to_chars rounds. Returns the length written to `buffer`,
// or 0 for a value it does not take.
std::size_t fixed_by_integers(char* buffer, double value, int precision) {
    __extension__ typedef unsigned __int128 Wide;
    const double magnitude = std::fabs(value);
    if (!(magnitude < 0x1p53) || precision > 9) {
        return 0;
    }
    std::uint64_t whole = static_cast<std::uint64_t>(magnitude);
    const double fraction = magnitude - static_cast<double>(whole);  // exact
    std::uint64_t scale = 1;
    for (int i = 0; i < precision; ++i) {
        scale *= 10;
    }
    std::uint64_t decimals = 0;
    if (fraction != 0) {
        int exponent = 0;
        const double mantissa =
            std::frexp(fraction, &exponent);  // fraction = mantissa * 2^exponent
        const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
        const int k = 53 - exponent;  // fraction = m / 2^k, k > 53
        const Wide product = static_cast<Wide>(m) * scale;
        if (k < 128) {
            decimals = static_cast<std::uint64_t>(product >> k);
            const Wide rest = product - (static_cast<Wide>(decimals) << k);
            const Wide half = static_cast<Wide>(1) << (k - 1);
            if (rest > half || (rest == half && (decimals & 1) != 0)) {
                ++decimals;
            }
        }
        if (decimals == scale) {
            ++whole;
            decimals = 0;
        }
    }
    char* p = buffer;
    if (std::signbit(value)) {
        *p++ = '-';
    }
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0) {
        *p++ = digits[--count];
    }
    if (precision > 0) {
        *p++ = '.';
        for (int i = precision - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + decimals % 10);
            decimals /= 10;
        }
        p += precision;
    }
    return static_cast<std::size_t>(p - buffer);
}
#endif

void append_fixed(std::string& out, const Field& field, double value) {
    const int precision = field.precision < 0 ? 6 : field.precision;
    value = away_from_zero_at_ties(value, precision);
#if defined(__cpp_lib_to_chars)
    std::array<char, 400> buffer;  // the largest double has 309 digits before the point
    if (std::isfinite(value) && precision <= 60) {
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, precision);
        if (result.ec == std::errc{}) {
            append_number(out, field,
                          std::string_view(buffer.data(),
                                           static_cast<std::size_t>(result.ptr - buffer.data())),
                          field.zero);
            return;
        }
    }
#else
    std::array<char, 32> buffer;
    if (const std::size_t length = fixed_by_integers(buffer.data(), value, precision)) {
        append_number(out, field, std::string_view(buffer.data(), length), field.zero);
        return;
    }
#endif
    append_fixed_by_printf(out, field, value, precision);
}

// A text: a precision is the most bytes shown of it.
void append_text(std::string& out, const Field& field, const char* text) {
    if (text == nullptr) {
        text = "(null)";
    }
    const std::size_t length = field.precision < 0
                                   ? std::strlen(text)
                                   : strnlen(text, static_cast<std::size_t>(field.precision));
    append_field(out, field, {}, std::string_view(text, length), false);
}

// A width or precision written in the format, held to the bound.
int written_number(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min(value * 10 + (*p++ - '0'), max_width);
    }
    return value;
}

// Reads %[flags][width][.precision][length] after the '%'.
Field read_field(const char*& p, va_list& ap, Length& length) {
    Field field;
    for (;; ++p) {
        if (*p == '-') {
            field.left = true;
        } else if (*p == '0') {
            field.zero = true;
        } else {
            break;
        }
    }
    if (*p == '*') {
        const int width = va_arg(ap, int);
        if (width < 0) {  // a negative width is the '-' flag
            field.left = true;
        }
        field.width = width == INT_MIN ? max_width : std::min(std::abs(width), max_width);
        ++p;
    } else {
        field.width = written_number(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            // Negative: as if none was given. Held to the same bound as a written one.
            field.precision = std::min(va_arg(ap, int), max_width);
            ++p;
        } else {
            field.precision = written_number(p);
        }
        if (field.precision < 0) {
            field.precision = -1;
        }
    }
    length = Length::none;
    if (*p == 'h') {
        length = Length::h;
        ++p;
    } else if (*p == 'l') {
        length = p[1] == 'l' ? Length::ll : Length::l;
        p += length == Length::ll ? 2 : 1;
    } else if (*p == 'z') {
        length = Length::z;
        ++p;
    }
    return field;
}

void append_signed(std::string& out, const Field& field, Length length, va_list& ap) {
    switch (length) {
        case Length::h:
            append_integer(out, field, static_cast<short>(va_arg(ap, int)), 10);
            break;
        case Length::l:
            append_integer(out, field, va_arg(ap, long), 10);
            break;
        case Length::ll:
            append_integer(out, field, va_arg(ap, long long), 10);
            break;
        case Length::z:
            append_integer(out, field, va_arg(ap, std::make_signed_t<std::size_t>), 10);
            break;
        default:
            append_integer(out, field, va_arg(ap, int), 10);
            break;
    }
}

void append_unsigned(std::string& out, const Field& field, Length length, va_list& ap, int base) {
    switch (length) {
        case Length::h:
            append_integer(out, field, static_cast<unsigned short>(va_arg(ap, unsigned)), base);
            break;
        case Length::l:
            append_integer(out, field, va_arg(ap, unsigned long), base);
            break;
        case Length::ll:
            append_integer(out, field, va_arg(ap, unsigned long long), base);
            break;
        case Length::z:
            append_integer(out, field, va_arg(ap, std::size_t), base);
            break;
        default:
            append_integer(out, field, va_arg(ap, unsigned), base);
            break;
    }
}

}  // namespace

void append_vprintf(std::string& out, const char* format, va_list args) {
    append_vprintf(out, format, args, nullptr);
}

void append_vprintf(std::string& out, const char* format, va_list args,
                    std::vector<TextSpan>* from_arguments) {
    va_list ap;
    va_copy(ap, args);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const std::size_t count = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
            out.append(p, count);
            p += count;
            continue;
        }
        const char* const directive = p++;
        Length length = Length::none;
        const Field field = read_field(p, ap, length);
        const char conversion = *p;
        if (conversion == '\0') {
            break;  // a format ending inside a conversion: nothing more to show
        }
        ++p;
        const std::size_t start = out.size();
        switch (conversion) {
            case '%':
                out += '%';
                break;
            case 'd':
                append_signed(out, field, length, ap);
                break;
            case 'u':
                append_unsigned(out, field, length, ap, 10);
                break;
            case 'x':
                append_unsigned(out, field, length, ap, 16);
                break;
            case 'f':
                append_fixed(out, field, va_arg(ap, double));
                break;
            case 'c': {
                const char c = static_cast<char>(va_arg(ap, int));
                append_field(out, field, {}, std::string_view(&c, 1), false);
                // Only a text or a character can carry bytes of the console's own controls.
                if (from_arguments != nullptr) {
                    from_arguments->push_back(TextSpan{start, out.size() - start});
                }
                break;
            }
            case 's':
                append_text(out, field, va_arg(ap, const char*));
                if (from_arguments != nullptr && out.size() > start) {
                    from_arguments->push_back(TextSpan{start, out.size() - start});
                }
                break;
            default:
                // No conversion the programs use: shown as written, its argument left alone.
                out.append(directive, static_cast<std::size_t>(p - directive));
                break;
        }
    }
    va_end(ap);
}

std::string format_printf(const char* format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    append_vprintf(out, format, args);
    va_end(args);
    return out;
}

}  // namespace korva::console
