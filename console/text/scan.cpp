// The formatted read on one typed line. It takes what scanf takes from a line: a character as
// it is, or a number made of a sign, digits, a point and an exponent, and it stops at the
// first character that cannot continue the field. Nothing is read past the line, so a
// field that meets the end of the line simply ends the scan.
//
// Choices scanf leaves to the library, made so that no typed text can do harm:
//   - A number never reads "inf", "nan" or hex; an 'e' is part of a number only with digits
//     after it (and its sign), so "1e" reads 1 and leaves "e" pending.
//   - A float too large for 32 bits is held at the largest float of its sign; one too small is
//     0 (of its sign). A %d too large for 16 bits is held at -32768 or 32767, not wrapped.
//   - A field that takes a sign or a point and then finds no digit consumes them (as scanf
//     did); the text pending starts at the first character that could not continue it.
//   - A line that ends (after blanks) before the first field could take anything gives -1, as
//     an empty line does.
#include "console/scan.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace korva::console {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

void skip_blanks(std::string_view line, std::size_t& position) {
    while (position < line.size() && is_blank(line[position])) {
        ++position;
    }
}

// The characters a field may still look at: the line from `position`, at most `width` of them.
std::string_view window(std::string_view line, std::size_t position, std::size_t width) {
    return line.substr(position, width);
}

// Takes an optional sign and digits; returns how many characters it took and whether any
// digit was among them.
struct Taken {
    std::size_t length = 0;
    bool digits = false;
};

Taken take_integer(std::string_view text) {
    Taken taken;
    if (taken.length < text.size() && (text[0] == '+' || text[0] == '-')) {
        ++taken.length;
    }
    while (taken.length < text.size() && is_digit(text[taken.length])) {
        ++taken.length;
        taken.digits = true;
    }
    return taken;
}

Taken take_float(std::string_view text) {
    Taken taken = take_integer(text);
    if (taken.length < text.size() && text[taken.length] == '.') {
        ++taken.length;
        while (taken.length < text.size() && is_digit(text[taken.length])) {
            ++taken.length;
            taken.digits = true;
        }
    }
    if (taken.digits && taken.length < text.size() &&
        (text[taken.length] == 'e' || text[taken.length] == 'E')) {
        const Taken exponent = take_integer(text.substr(taken.length + 1));
        if (exponent.digits) {
            taken.length += 1 + exponent.length;
        }
    }
    return taken;
}

float to_float(std::string_view number) {
    const bool negative = number[0] == '-';
    if (number[0] == '+' || number[0] == '-') {
        number.remove_prefix(1);
    }
    float value = 0.0f;
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    const bool out_of_range = error == std::errc::result_out_of_range;
#else
    // A standard library without floating from_chars (the browser build's): strtof rounds
    // alike and says ERANGE where from_chars says out of range.
    const std::string text(number);
    errno = 0;
    value = std::strtof(text.c_str(), nullptr);
    const bool out_of_range = errno == ERANGE;
#endif
    if (out_of_range) {
        // Out of range either way: tell overflow from underflow by the decimal magnitude, the
        // place of the first significant digit plus the exponent.
        long magnitude = 0;
        bool seen_point = false;
        bool significant = false;
        std::size_t i = 0;
        for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
            if (number[i] == '.') {
                seen_point = true;
            } else if (!seen_point) {
                significant = significant || number[i] != '0';
                magnitude += significant ? 1 : 0;
            } else if (!significant) {
                significant = number[i] != '0';
                magnitude -= significant ? 0 : 1;
            }
        }
        long exponent = 0;
        if (i < number.size()) {
            std::string_view digits = number.substr(i + 1);
            const bool exponent_negative = digits[0] == '-';
            if (digits[0] == '+' || digits[0] == '-') {
                digits.remove_prefix(1);
            }
            for (char c : digits) {
                exponent = std::min(exponent * 10 + (c - '0'), 1'000'000L);
            }
            if (exponent_negative) {
                exponent = -exponent;
            }
        }
        value = magnitude + exponent > 0 ? FLT_MAX : 0.0f;
    }
    return negative ? -value : value;
}

std::int16_t to_int16(std::string_view number) {
    const bool negative = number[0] == '-';
    if (number[0] == '+' || number[0] == '-') {
        number.remove_prefix(1);
    }
    long value = 0;
    for (char c : number) {
        value = std::min(value * 10 + (c - '0'), 100'000L);
    }
    value = negative ? -value : value;
    value = std::clamp<long>(value, std::numeric_limits<std::int16_t>::min(),
                             std::numeric_limits<std::int16_t>::max());
    return static_cast<std::int16_t>(value);
}

template <typename T>
T* field_as(std::span<const ScanField> fields, std::size_t index) {
    if (index >= fields.size()) {
        throw std::invalid_argument("console_scan: more conversions than fields");
    }
    T* const* field = std::get_if<T*>(&fields[index]);
    if (field == nullptr || *field == nullptr) {
        throw std::invalid_argument("console_scan: a field does not fit its conversion");
    }
    return *field;
}

}  // namespace

int scan_line(std::string_view format, std::string_view line, std::size_t& position,
              std::span<const ScanField> fields) {
    int assigned = 0;
    bool took_any = false;  // whether some conversion found a character to look at
    std::size_t field = 0;
    std::size_t f = 0;
    const auto finish = [&](int result) {
        skip_blanks(line, position);
        return result;
    };
    while (f < format.size()) {
        const char c = format[f];
        if (is_blank(c)) {
            skip_blanks(line, position);
            ++f;
            continue;
        }
        if (c != '%' || (f + 1 < format.size() && format[f + 1] == '%')) {
            // A literal character must be matched.
            f += c == '%' ? 2 : 1;
            if (position < line.size() && line[position] == c) {
                ++position;
                continue;
            }
            return finish(assigned);
        }
        ++f;
        std::size_t width = 0;
        while (f < format.size() && is_digit(format[f])) {
            width =
                std::min<std::size_t>(width * 10 + static_cast<std::size_t>(format[f] - '0'), 4096);
            ++f;
        }
        if (f == format.size()) {
            throw std::invalid_argument("console_scan: format ends inside a conversion");
        }
        const char conversion = format[f++];
        switch (conversion) {
            case 'c': {
                char* out = field_as<char>(fields, field++);
                const std::string_view text = window(line, position, width == 0 ? 1 : width);
                if (text.empty()) {
                    return finish(took_any ? assigned : -1);
                }
                took_any = true;
                text.copy(out, text.size());
                position += text.size();
                ++assigned;
                break;
            }
            case 'f':
            case 'd': {
                float* const real = conversion == 'f' ? field_as<float>(fields, field) : nullptr;
                std::int16_t* const integer =
                    conversion == 'd' ? field_as<std::int16_t>(fields, field) : nullptr;
                ++field;
                skip_blanks(line, position);
                const std::string_view text =
                    window(line, position, width == 0 ? std::string_view::npos : width);
                if (text.empty()) {
                    return finish(took_any ? assigned : -1);
                }
                took_any = true;
                const Taken taken = conversion == 'f' ? take_float(text) : take_integer(text);
                position += taken.length;
                if (!taken.digits) {
                    return assigned;  // the unfit character stays pending
                }
                const std::string_view number = text.substr(0, taken.length);
                if (real != nullptr) {
                    *real = to_float(number);
                } else {
                    *integer = to_int16(number);
                }
                ++assigned;
                break;
            }
            default:
                throw std::invalid_argument("console_scan: unknown conversion");
        }
    }
    return finish(assigned);
}

}  // namespace korva::console
