// printf for console and report output. The C library does the conversions; this file walks
// the format itself, so that it can fetch each argument with its own type and change the one
// thing the PC's library did differently: a value exactly halfway between two printed results
// of a "%f" is rounded away from zero, where the C library rounds such a tie to even.
//
// A tie needs the exact binary value of the double: a double with k fractional bits has a
// decimal expansion of exactly k fractional digits, the last of them a 5. So it is exactly
// halfway at precision p if and only if k == p + 1. Such a value is then formatted one unit in
// the last place further from zero, which is still far closer than the next tie (2^-(p+1) <
// 10^-p) and makes the C library round it away from zero. Everything else, the sign of a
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

enum class Length { none, hh, h, l, ll, j, z, t, L };

// Formats one conversion (`directive` is "%...x", NUL-terminated) with one argument and appends it.
template <typename T>
void append_one(std::string& out, const char* directive, T value) {
    std::array<char, 128> buffer;
    const int length = std::snprintf(buffer.data(), buffer.size(), directive, value);
    if (length < 0) {
        return;  // an encoding error; nothing sensible to show
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
        out.append(buffer.data(), static_cast<std::size_t>(length));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::snprintf(out.data() + start, static_cast<std::size_t>(length) + 1, directive, value);
    out.resize(start + static_cast<std::size_t>(length));
}

// The flags and width of one conversion, for the conversions formatted here without the C
// library: to_chars gives the same digits as printf (it too works on the exact value), several
// times faster, and a long schedule formats four numbers per row.
struct Field {
    bool left = false;   // '-'
    bool plus = false;   // '+'
    bool space = false;  // ' '
    bool zero = false;   // '0'
    bool other = false;  // '#' or '\'': left to the C library
    int width = 0;
};

// Appends `digits` (a to_chars result, '-' first when negative) laid out in its field.
void append_field(std::string& out, const Field& field, std::string_view digits) {
    std::string_view sign;
    if (!digits.empty() && digits[0] == '-') {
        sign = "-";
        digits.remove_prefix(1);
    } else if (field.plus) {
        sign = "+";
    } else if (field.space) {
        sign = " ";
    }
    const std::size_t length = sign.size() + digits.size();
    const auto width = static_cast<std::size_t>(field.width);
    const std::size_t pad = width > length ? width - length : 0;
    if (field.left) {
        out += sign;
        out += digits;
        out.append(pad, ' ');
    } else if (field.zero) {
        out += sign;
        out.append(pad, '0');
        out += digits;
    } else {
        out.append(pad, ' ');
        out += sign;
        out += digits;
    }
}

bool append_fixed(std::string& out, const Field& field, double value, int precision) {
    if (field.other || !std::isfinite(value) || precision > 60) {
        return false;
    }
    std::array<char, 400> buffer;  // the largest double has 309 digits before the point
#if defined(__cpp_lib_to_chars)
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, precision);
    if (result.ec != std::errc{}) {
        return false;
    }
    const auto length = static_cast<std::size_t>(result.ptr - buffer.data());
#else
    // A standard library without floating to_chars (the browser build's): its snprintf also
    // converts the exact binary value.
    const int written = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    if (written < 0 || static_cast<std::size_t>(written) >= buffer.size()) {
        return false;
    }
    const auto length = static_cast<std::size_t>(written);
#endif
    append_field(out, field, std::string_view(buffer.data(), length));
    return true;
}

template <typename T>
void append_integer(std::string& out, const Field& field, T value) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    append_field(
        out, field,
        std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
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
        // One conversion: %[flags][width][.precision][length]conversion. It is rebuilt in
        // `directive` with any '*' replaced by its argument, so snprintf sees one argument only.
        std::string directive = "%";
        Field field;
        ++p;
        for (;; ++p) {
            if (*p == '-') {
                field.left = true;
            } else if (*p == '+') {
                field.plus = true;
            } else if (*p == ' ') {
                field.space = true;
            } else if (*p == '0') {
                field.zero = true;
            } else if (*p == '#' || *p == '\'') {
                field.other = true;
            } else {
                break;
            }
            directive += *p;
        }
        if (*p == '*') {
            const int width = va_arg(ap, int);
            if (width < 0) {  // a negative width is the '-' flag
                field.left = true;
                directive += '-';
            }
            field.width = width == INT_MIN ? max_width : std::min(std::abs(width), max_width);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') {
                field.width = std::min(field.width * 10 + (*p++ - '0'), max_width);
            }
        }
        if (field.width > 0) {
            directive += std::to_string(field.width);
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                // Negative: as if none was given. Held to the same bound as a written one.
                precision = std::min(va_arg(ap, int), max_width);
                ++p;
            } else {
                precision = 0;
                while (*p >= '0' && *p <= '9') {
                    precision = std::min(precision * 10 + (*p++ - '0'), max_width);
                }
            }
            if (precision >= 0) {
                directive += '.' + std::to_string(precision);
            }
        }
        Length length = Length::none;
        switch (*p) {
            case 'h':
                length = p[1] == 'h' ? Length::hh : Length::h;
                break;
            case 'l':
                length = p[1] == 'l' ? Length::ll : Length::l;
                break;
            case 'j':
                length = Length::j;
                break;
            case 'z':
                length = Length::z;
                break;
            case 't':
                length = Length::t;
                break;
            case 'L':
                length = Length::L;
                break;
            default:
                break;
        }
        if (length != Length::none) {
            const int size = (length == Length::hh || length == Length::ll) ? 2 : 1;
            directive.append(p, static_cast<std::size_t>(size));
            p += size;
        }
        const char conversion = *p;
        if (conversion == '\0') {
            break;  // a format ending inside a conversion: nothing more to show
        }
        ++p;
        directive += conversion;
        const std::size_t start = out.size();
        switch (conversion) {
            case '%':
                out += '%';
                break;
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                if (precision < 0 && !field.other && (conversion == 'd' || conversion == 'i')) {
                    // The common cases, without the C library.
                    if (length == Length::none) {
                        append_integer(out, field, va_arg(ap, int));
                        break;
                    }
                    if (length == Length::l) {
                        append_integer(out, field, va_arg(ap, long));
                        break;
                    }
                    if (length == Length::ll) {
                        append_integer(out, field, va_arg(ap, long long));
                        break;
                    }
                }
                switch (length) {
                    case Length::l:
                        append_one(out, directive.c_str(), va_arg(ap, long));
                        break;
                    case Length::ll:
                        append_one(out, directive.c_str(), va_arg(ap, long long));
                        break;
                    case Length::j:
                        append_one(out, directive.c_str(), va_arg(ap, std::intmax_t));
                        break;
                    case Length::z:
                        append_one(out, directive.c_str(), va_arg(ap, std::size_t));
                        break;
                    case Length::t:
                        append_one(out, directive.c_str(), va_arg(ap, std::ptrdiff_t));
                        break;
                    default:  // int, and short and char arrive promoted to int
                        append_one(out, directive.c_str(), va_arg(ap, int));
                        break;
                }
                break;
            case 'f':
            case 'F':
                if (length == Length::L) {
                    append_one(out, directive.c_str(), va_arg(ap, long double));
                } else {
                    const int digits = precision < 0 ? 6 : precision;
                    const double value = away_from_zero_at_ties(va_arg(ap, double), digits);
                    if (conversion == 'F' || !append_fixed(out, field, value, digits)) {
                        append_one(out, directive.c_str(), value);
                    }
                }
                break;
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (length == Length::L) {
                    append_one(out, directive.c_str(), va_arg(ap, long double));
                } else {
                    append_one(out, directive.c_str(), va_arg(ap, double));
                }
                break;
            case 'c':
                append_one(out, directive.c_str(), va_arg(ap, int));
                break;
            case 's':
                if (const char* text = va_arg(ap, const char*)) {
                    append_one(out, directive.c_str(), text);
                } else {
                    append_one(out, directive.c_str(), "(null)");
                }
                break;
            case 'p':
                append_one(out, directive.c_str(), va_arg(ap, void*));
                break;
            case 'n':
                (void)va_arg(ap, void*);  // writes through a pointer: never honoured
                break;
            default:
                out += directive;  // not a conversion: shown as written
                break;
        }
        // Only a text or a character can carry bytes of the console's own controls.
        if (from_arguments != nullptr && out.size() > start &&
            (conversion == 's' || conversion == 'c')) {
            from_arguments->push_back(TextSpan{start, out.size() - start});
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
