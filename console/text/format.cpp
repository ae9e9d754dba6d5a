// printf for console and report output, for the conversions the programs use: %d, %u and %x
// (with h, l, ll and z), %c, %s, %f and %%, with the flags '-' and '0', widths and precisions
// written or taken from an argument ('*'). Integers come from to_chars; the digits of a "%f"
// come from format_fixed (money_format.h), which works on the exact binary value with integer
// arithmetic and rounds a value exactly halfway between two printed results away from zero, as
// the PC's library did (the C library rounds such a tie to even). Everything else, the sign of
// a negative value that rounds to zero and the widening of a long field included, is as printf.
#include "console/format.h"

#include "console/money_format.h"

#include <algorithm>
#include <array>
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

// A value that is not finite is laid out as printf lays it out ("inf", "-nan"), with no zeros
// before it. Past max_fixed_precision decimals, far more than a float or a report's double has
// to give, the C library writes the digits (its exact expansion, a tie that far out to even).
void append_fixed(std::string& out, const Field& field, double value) {
    const int precision = field.precision < 0 ? 6 : field.precision;
    if (precision > max_fixed_precision) {
        const int length = std::snprintf(nullptr, 0, "%.*f", precision, value);
        std::string digits(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
        std::snprintf(digits.data(), digits.size(), "%.*f", precision, value);
        digits.pop_back();
        append_number(out, field, digits, field.zero && std::isfinite(value));
        return;
    }
    std::array<char, max_fixed_length> buffer;
    const char* end = format_fixed(buffer.data(), value, precision);
    append_number(out, field,
                  std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())),
                  field.zero && std::isfinite(value));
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
