// printf for console and report output. The directive is read by the grammar it shares with
// the prepared formats (printf_directive.h); integers come from to_chars, and the digits of a
// "%f" from format_fixed (exact_digits.h), which works on the exact binary value with integer
// arithmetic. A value exactly halfway between two printed results is rounded away from zero,
// where the C library would round the tie to even: a schedule's cents then come out the same
// whichever way the figure was reached. Everything else, the sign of a negative value that
// rounds to zero and the widening of a long field included, is as printf.
#include "console/format.h"

#include "console/exact_digits.h"
#include "console/printf_directive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace korva::console {
namespace {

using printf_grammar::Length;

// The flags, width and precision of one conversion, its '*' taken from the arguments.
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
// before it.
// The rare field of more places than a report's: its text on the heap.
std::string long_fixed(double value, int precision) {
    std::string text(fixed_length_at(precision), '\0');
    text.resize(
        static_cast<std::size_t>(format_fixed(text.data(), value, precision) - text.data()));
    return text;
}

void append_fixed(std::string& out, const Field& field, double value) {
    const int precision = field.precision < 0 ? 6 : field.precision;
    if (precision > max_fixed_precision) {
        append_number(out, field, long_fixed(value, precision), field.zero && std::isfinite(value));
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

// The field of a directive, a width or precision from an argument read as printf reads it:
// a negative width is the '-' flag, a negative precision is none, and both are held to the
// bound of a written one.
Field field_of(const printf_grammar::Directive& directive, va_list& ap) {
    constexpr int bound = printf_grammar::max_written_number;
    Field field{directive.left, directive.zero, directive.width, directive.precision};
    if (directive.width_from_argument) {
        const int width = va_arg(ap, int);
        if (width < 0) {
            field.left = true;
        }
        field.width = width == INT_MIN ? bound : std::min(std::abs(width), bound);
    }
    if (directive.precision_from_argument) {
        field.precision = std::max(std::min(va_arg(ap, int), bound), -1);
    }
    return field;
}

void append_signed(std::string& out, const Field& field, Length length, va_list& ap) {
    switch (length) {
        case Length::hh:
            append_integer(out, field, static_cast<signed char>(va_arg(ap, int)), 10);
            break;
        case Length::h:
            append_integer(out, field, static_cast<short>(va_arg(ap, int)), 10);
            break;
        case Length::l:
            append_integer(out, field, va_arg(ap, long), 10);
            break;
        case Length::ll:
            append_integer(out, field, va_arg(ap, long long), 10);
            break;
        case Length::j:
            append_integer(out, field, va_arg(ap, std::intmax_t), 10);
            break;
        case Length::z:
            append_integer(out, field, va_arg(ap, std::make_signed_t<std::size_t>), 10);
            break;
        case Length::t:
            append_integer(out, field, va_arg(ap, std::ptrdiff_t), 10);
            break;
        default:
            append_integer(out, field, va_arg(ap, int), 10);
            break;
    }
}

void append_unsigned(std::string& out, const Field& field, Length length, va_list& ap, int base) {
    switch (length) {
        case Length::hh:
            append_integer(out, field, static_cast<unsigned char>(va_arg(ap, unsigned)), base);
            break;
        case Length::h:
            append_integer(out, field, static_cast<unsigned short>(va_arg(ap, unsigned)), base);
            break;
        case Length::l:
            append_integer(out, field, va_arg(ap, unsigned long), base);
            break;
        case Length::ll:
            append_integer(out, field, va_arg(ap, unsigned long long), base);
            break;
        case Length::j:
            append_integer(out, field, va_arg(ap, std::uintmax_t), base);
            break;
        case Length::z:
            append_integer(out, field, va_arg(ap, std::size_t), base);
            break;
        case Length::t:
            append_integer(out, field, va_arg(ap, std::make_unsigned_t<std::ptrdiff_t>), base);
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
    const std::string_view text(format);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '%') {
            const std::size_t next = std::min(text.find('%', at), text.size());
            out.append(text.substr(at, next - at));
            at = next;
            continue;
        }
        const std::size_t directive_start = at++;
        const printf_grammar::Directive directive = printf_grammar::read_directive(text, at);
        const Field field = field_of(directive, ap);
        const Length length = directive.length;
        const char conversion = directive.conversion;
        if (conversion == '\0') {
            break;  // a format ending inside a conversion: nothing more to show
        }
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
                out.append(text.substr(directive_start, at - directive_start));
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
