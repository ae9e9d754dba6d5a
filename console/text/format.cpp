// printf for console and report output. The directive is read by the grammar it shares with
// the prepared formats (printf_directive.h), and each field is written by the writer of its
// kind of value that the prepared formats use too (scaled_digits.h): the digits of a "%f" are
// worked out from the exact binary value with integer arithmetic. A value exactly halfway
// between two printed results is rounded away from zero, where the C library would round the
// tie to even: a schedule's cents then come out the same whichever way the figure was reached.
// Everything else, the sign of a negative value that rounds to zero and the widening of a long
// field included, is as printf.
#include "console/format.h"

#include "console/printf_directive.h"
#include "scaled_digits.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace korva::console {
namespace {

using namespace digits;

// The field of a directive, a width or precision from an argument read as printf reads it:
// a negative width is the '-' flag, a negative precision is none, and both are held to the
// bound of a written one.
Layout field_of(const printf_grammar::Directive& directive, va_list& ap) {
    constexpr int bound = printf_grammar::max_written_number;
    Layout field = directive.layout();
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

// An integer argument of the type its length names (hh and h arrive as an int).
template <typename Signed, typename Unsigned>
std::int64_t argument(va_list& ap, bool is_signed) {
    return is_signed ? static_cast<std::int64_t>(va_arg(ap, Signed))
                     : static_cast<std::int64_t>(va_arg(ap, Unsigned));
}

Magnitude integer_argument(Length length, bool is_signed, va_list& ap) {
    std::int64_t raw = 0;
    switch (length) {
        case Length::l:
            raw = argument<long, unsigned long>(ap, is_signed);
            break;
        case Length::ll:
            raw = argument<long long, unsigned long long>(ap, is_signed);
            break;
        case Length::j:
            raw = argument<std::intmax_t, std::uintmax_t>(ap, is_signed);
            break;
        case Length::z:
            raw = argument<std::make_signed_t<std::size_t>, std::size_t>(ap, is_signed);
            break;
        case Length::t:
            raw = argument<std::ptrdiff_t, std::make_unsigned_t<std::ptrdiff_t>>(ap, is_signed);
            break;
        default:
            raw = argument<int, unsigned>(ap, is_signed);
            break;
    }
    return narrowed(length, is_signed, raw);
}

// Forms a field of at most `room` characters at the end of `out`: on the stack, as most are
// short, and appended in one piece, or else in room at the end of `out`.
template <typename Write>
void append_formed(std::string& out, std::size_t room, Write write) {
    constexpr std::size_t short_room = 64;
    if (room <= short_room) {
        char field[short_room + overshoot];
        out.append(field, static_cast<std::size_t>(write(field) - field));
        return;
    }
    append_in_place(out, room, write);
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
        const Layout field = field_of(directive, ap);
        const char conversion = directive.conversion;
        if (conversion == '\0') {
            break;  // a format ending inside a conversion: nothing more to show
        }
        const auto width = static_cast<std::size_t>(field.width);
        const std::size_t start = out.size();
        switch (conversion) {
            case '%':
                out += '%';
                break;
            case 'd':
            case 'u':
            case 'x': {
                const Magnitude number = integer_argument(directive.length, conversion == 'd', ap);
                // 20 digits and a sign at most, or the precision's digits.
                const std::size_t room =
                    std::max(width, static_cast<std::size_t>(std::max(field.precision, 0)) + 21);
                append_formed(out, room, [&](char* p) {
                    return write_integer(p, field, number, conversion == 'x');
                });
                break;
            }
            case 'f': {
                Layout fixed = field;
                fixed.precision = field.precision < 0 ? 6 : field.precision;
                const double value = va_arg(ap, double);
                append_formed(out, fixed_room(value, fixed.width, fixed.precision),
                              [&](char* p) { return write_fixed(p, fixed, value); });
                break;
            }
            case 'c':
            case 's': {
                const char c = conversion == 'c' ? static_cast<char>(va_arg(ap, int)) : '\0';
                const char* shown = conversion == 'c' ? &c : va_arg(ap, const char*);
                if (shown == nullptr) {
                    shown = "(null)";
                }
                // A text's precision is the most bytes shown of it.
                const std::size_t length =
                    conversion == 'c' ? 1
                    : field.precision < 0
                        ? std::strlen(shown)
                        : strnlen(shown, static_cast<std::size_t>(field.precision));
                append_formed(out, std::max(width, length),
                              [&](char* p) { return write_text(p, field, shown, length, false); });
                // Only a text or a character can carry bytes of the console's own controls.
                if (from_arguments != nullptr && (conversion == 'c' || out.size() > start)) {
                    from_arguments->push_back(TextSpan{start, out.size() - start});
                }
                break;
            }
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
