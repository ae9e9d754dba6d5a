// The field writers of printf and the prepared formats, format_fixed (a "%f" field of no
// width), and the wide way for the values a machine integer cannot scale: 2^52 and more, a
// scaled value of 2^64 and more, or more than 19 fraction digits are scaled and rounded as
// console/rounding.h says on a number of 32-bit limbs.
#include "console/exact_digits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "scaled_digits.h"

namespace korva::console {
namespace digits {
namespace {

// The most digits of the numbers below: a whole part of up to 309 digits, or a mantissa below
// 2^53 times 10^1074 (a subnormal's fraction digits) over 2^1074.
constexpr std::size_t longest_wide_digits = 309 + 1074 + 1;

// An unsigned number of up to 3840 bits, enough for the largest double and for a mantissa
// times 10^1074.
class Limbs {
  public:
    explicit Limbs(std::uint64_t value) {
        limbs_[0] = static_cast<std::uint32_t>(value);
        limbs_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = limbs_[1] != 0 ? 2 : 1;
    }

    void shift_left(int bits) {
        const int whole = bits / 32;
        const int part = bits % 32;
        if (part != 0) {
            std::uint32_t carry = 0;
            for (int i = 0; i < size_; ++i) {
                const std::uint32_t limb = limbs_[i];
                limbs_[i] = (limb << part) | carry;
                carry = limb >> (32 - part);
            }
            if (carry != 0) {
                limbs_[size_++] = carry;
            }
        }
        if (whole != 0) {
            std::memmove(&limbs_[whole], &limbs_[0], sizeof(std::uint32_t) * size_);
            std::fill_n(&limbs_[0], whole, 0u);
            size_ += whole;
        }
    }

    // Divides by 2^bits, rounded by money's rule; bits > 0.
    void shift_right_rounded(int bits) {
        shift_right(bits - 1);
        const std::uint32_t up = rounding::round_up(limbs_[0]);
        shift_right(1);
        add_small(up);
    }

    void shift_right(int bits) {
        const int whole = bits / 32;
        const int part = bits % 32;
        if (whole >= size_) {
            limbs_[0] = 0;
            size_ = 1;
        } else {
            for (int i = 0; i + whole < size_; ++i) {
                std::uint32_t limb = limbs_[i + whole] >> part;
                if (part != 0 && i + whole + 1 < size_) {
                    limb |= limbs_[i + whole + 1] << (32 - part);
                }
                limbs_[i] = limb;
            }
            size_ -= whole;
            trim();
        }
    }

    void multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    void add_small(std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (int i = 0; i < size_ && carry != 0; ++i) {
            const std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
            limbs_[i] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        if (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry);
        }
    }

    // Writes the decimal digits, most significant first; returns the end.
    char* write_decimal_to(char* out) {
        // Nine digits at a time, least significant group first.
        std::array<std::uint32_t, (longest_wide_digits + 8) / 9> groups;
        int count = 0;
        do {
            std::uint64_t remainder = 0;
            for (int i = size_ - 1; i >= 0; --i) {
                const std::uint64_t current = (remainder << 32) | limbs_[i];
                limbs_[i] = static_cast<std::uint32_t>(current / 1000000000u);
                remainder = current % 1000000000u;
            }
            trim();
            groups[count++] = static_cast<std::uint32_t>(remainder);
        } while (size_ > 1 || limbs_[0] != 0);
        out = write_digits(out, groups[count - 1], decimal_length(groups[count - 1]));
        for (int i = count - 2; i >= 0; --i) {
            out = write_digits(out, groups[i], 9);
        }
        return out;
    }

  private:
    void trim() {
        while (size_ > 1 && limbs_[size_ - 1] == 0) {
            --size_;
        }
    }

    std::array<std::uint32_t, 120> limbs_{};
    int size_ = 1;
};

// The rare values: m * 2^e at `precision` digits through Limbs. For e < 0 the value is
// m * 5^k / 10^k (k = -e), so it has k fraction digits: N = m * 10^p / 2^k is formed at no more
// than k of them, rounded when p cuts some off, and the places past k are zeros, as are those
// of a whole number.
char* format_fixed_wide(char* out, std::uint64_t mantissa, int exponent, int precision) {
    const int formed = exponent < 0 ? std::min(precision, -exponent) : 0;
    Limbs number(mantissa);
    if (exponent > 0) {
        number.shift_left(exponent);
    }
    if (exponent < 0) {
        for (int left = formed; left > 0; left -= 9) {
            number.multiply_small(static_cast<std::uint32_t>(powers_of_ten[std::min(left, 9)]));
        }
        number.shift_right_rounded(-exponent);
    }
    // The digits of N, then the point before its last `formed` digits, with zeros before them to
    // make at least one whole digit.
    std::array<char, longest_wide_digits> digits;
    const char* const end = number.write_decimal_to(digits.data());
    const auto length = static_cast<int>(end - digits.data());
    const char* point = end - std::min(formed, length);
    if (length <= formed) {
        *out++ = '0';
    } else {
        out = std::copy(static_cast<const char*>(digits.data()), point, out);
    }
    if (precision > 0) {
        *out++ = '.';
        out = std::fill_n(out, std::max(formed - length, 0), '0');
        out = std::copy(point, end, out);
        out = std::fill_n(out, precision - formed, '0');
    }
    return out;
}

}  // namespace

char* write_wide_fixed(char* out, double value, int precision) {
    const auto bits = bits_of(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        return std::copy_n(mantissa == 0 ? "inf" : "nan", 3, out);
    }
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    return format_fixed_wide(out, mantissa, exponent, precision);
}

char* write_integer(char* out, const Layout& field, Magnitude number, bool hexadecimal) {
    std::uint64_t value = number.value;
    int digits =
        hexadecimal ? static_cast<int>(std::bit_width(value | 1) + 3) / 4 : decimal_length(value);
    int shown = digits;
    Layout layout = field;
    if (field.precision >= 0) {
        layout.zero = false;
        digits = field.precision == 0 && value == 0 ? 0 : digits;
        shown = std::max(digits, field.precision);
    }
    const auto length = static_cast<std::size_t>(shown + (number.negative ? 1 : 0));
    const Placed placed = place_number(out, length, number.negative, layout);
    char* end = placed.body_end - digits;
    if (hexadecimal) {
        for (char* p = placed.body_end; p != end; value >>= 4) {
            *--p = "0123456789abcdef"[value & 15];
        }
    } else {
        write_digits(end, value, digits);
    }
    std::fill_n(end - (shown - digits), shown - digits, '0');
    return placed.next;
}

char* write_scaled_fixed(char* out, const Layout& field, double value) {
    const int precision = field.precision;
    if (precision > 19) {
        return nullptr;
    }
    const Scaled scaled = scale_exact(value, powers_of_ten[precision]);
    if (!scaled.fits) {
        return nullptr;
    }
    // The length is known before the digits: they go straight into place.
    const int digits = scaled_length(scaled.digits, precision);
    const auto length =
        static_cast<std::size_t>(digits + (precision > 0 ? 1 : 0) + (scaled.negative ? 1 : 0));
    const Placed placed = place_number(out, length, scaled.negative, field);
    // In 32-bit steps where the digits fit them.
    if (scaled.digits <= UINT32_MAX) {
        write_scaled_back(placed.body_end, static_cast<std::uint32_t>(scaled.digits), digits,
                          precision);
    } else {
        write_scaled_back(placed.body_end, scaled.digits, digits, precision);
    }
    return placed.next;
}

char* write_fixed(char* out, const Layout& field, double value) {
    if (char* end = write_scaled_fixed(out, field, value)) {
        return end;
    }
    // The length is known once the digits are written: they are moved along for the padding.
    const auto bits = bits_of(value);
    const bool negative = (bits >> 63) != 0;
    const bool zeros = field.zero && !field.left && ((bits >> 52) & 0x7FF) != 0x7FF;
    *out = '-';
    char* const body = out + (negative ? 1 : 0);
    char* end = write_wide_fixed(body, value, field.precision);
    const auto length = static_cast<std::size_t>(end - out);
    const auto width = static_cast<std::size_t>(field.width);
    if (width <= length) {
        return end;
    }
    if (field.left) {
        return std::fill_n(end, width - length, ' ');
    }
    char* const from = zeros ? body : out;
    std::memmove(from + (width - length), from, static_cast<std::size_t>(end - from));
    std::fill_n(from, width - length, zeros ? '0' : ' ');
    return out + width;
}

char* write_text(char* out, const Layout& field, const char* text, std::size_t length, bool crlf) {
    const auto width = static_cast<std::size_t>(field.width);
    const std::size_t pad = width > length ? width - length : 0;
    if (!field.left) {
        out = fill_short(out, pad, ' ');
    }
    if (crlf) {
        for (std::size_t k = 0; k < length; ++k) {
            if (text[k] == '\n') {
                *out++ = '\r';
            }
            *out++ = text[k];
        }
    } else {
        out = std::copy_n(text, length, out);
    }
    return field.left ? fill_short(out, pad, ' ') : out;
}

}  // namespace digits

char* format_fixed(char* out, double value, int precision) {
    digits::Layout field;
    field.precision = precision;
    return digits::write_fixed(out, field, value);
}

}  // namespace korva::console
