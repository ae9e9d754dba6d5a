// Exact fixed-point digits and prepared report formats.
//
// A finite double is m * 2^e with an integer m below 2^53. Its "%.pf" text is the integer
// N = m * 10^p * 2^e rounded to a whole number, with a point put p digits from the right. For
// e < 0 that is a division by 2^k (k = -e), and the rounding needs no more than one bit: the
// remainder of the division is at least half of 2^k exactly when bit k - 1 of m * 10^p is set,
// and then the result is rounded up, away from zero, which takes an exact tie with it. The
// sign is written apart, so a negative value that rounds to zero still shows its '-'.
//
// Money and rates are small: below 2^52 at up to 19 places, m * 10^p fits 128 bits (64 at up
// to three places), and one product and one shift give N, so a report's values never leave
// machine integers. Values beyond that (2^52 and more, N of 2^64 and more, or more than 19
// fraction digits) take the same steps on a number of 32-bit limbs.
//
// A report's fields are mostly right-aligned "%9.2f" of amounts below a million: N below 10^8
// has its eight digits looked up four at a time in tables made as the program is compiled (the
// whole part's with its leading zeros already blanks), the point put in by a shift, and the
// field stored in two pieces.
#include "console/money_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace korva::console {
namespace {

// The bits of a double: std::bit_cast where the standard library has it (the browser build's
// has not).
inline std::uint64_t bits_of(double value) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<std::uint64_t>(value);
#else
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
#endif
}

__extension__ typedef unsigned __int128 Uint128;

// The slack of a row's room and of the literal text for the copies of a few bytes below.
constexpr std::size_t overshoot = 16;

constexpr std::uint64_t powers_of_ten[20] = {1ULL,
                                             10ULL,
                                             100ULL,
                                             1000ULL,
                                             10000ULL,
                                             100000ULL,
                                             1000000ULL,
                                             10000000ULL,
                                             100000000ULL,
                                             1000000000ULL,
                                             10000000000ULL,
                                             100000000000ULL,
                                             1000000000000ULL,
                                             10000000000000ULL,
                                             100000000000000ULL,
                                             1000000000000000ULL,
                                             10000000000000000ULL,
                                             100000000000000000ULL,
                                             1000000000000000000ULL,
                                             10000000000000000000ULL};

// "00" to "99", two digits at a time.
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Digits of `value` (1 for 0): its bit width times log10(2) (1233 / 4096) is the count or one
// less, and one comparison tells which.
int decimal_length(std::uint64_t value) {
    const int guess = static_cast<int>(std::bit_width(value | 1) * 1233 >> 12);
    return guess + 1 - ((value | 1) < powers_of_ten[guess] ? 1 : 0);
}

// Writes `length` digits of `value` (leading zeros included) two at a time from the right so
// that they end at `end`, with a point `precision` digits from the right; returns where they
// start.
template <typename T>
char* write_scaled_back(char* end, T value, int length, int precision) {
    char* p = end;
    int left = precision;
    for (; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, &digit_pairs[static_cast<std::size_t>(value % 100) * 2], 2);
        value /= 100;
    }
    if (left != 0) {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    if (precision != 0) {
        *--p = '.';
    }
    for (left = length - precision; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, &digit_pairs[static_cast<std::size_t>(value % 100) * 2], 2);
        value /= 100;
    }
    if (left != 0) {
        *--p = static_cast<char>('0' + value);
    }
    return p;
}

// Writes exactly `length` digits of `value` (below 10^length), leading zeros included.
char* write_digits(char* out, std::uint64_t value, int length) {
    write_scaled_back(out + length, value, length, 0);
    return out + length;
}

char* write_decimal(char* out, std::uint64_t value) {
    return write_digits(out, value, decimal_length(value));
}

// An unsigned number of up to 1280 bits, enough for the largest double times 10^40.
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

    // Divides by 2^bits, rounding half away from zero; bits > 0.
    void shift_right_rounded(int bits) {
        const int round_bit = bits - 1;
        const bool round_up =
            round_bit / 32 < size_ && ((limbs_[round_bit / 32] >> (round_bit % 32)) & 1u) != 0;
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
        if (round_up) {
            add_small(1);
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
        std::array<std::uint32_t, 48> groups;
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
        out = write_decimal(out, groups[count - 1]);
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

    std::array<std::uint32_t, 40> limbs_{};
    int size_ = 1;
};

// The rare values: m * 2^e at `precision` digits through Limbs.
char* format_fixed_wide(char* out, std::uint64_t mantissa, int exponent, int precision) {
    Limbs number(mantissa);
    if (exponent > 0) {
        number.shift_left(exponent);
    }
    if (exponent < 0) {
        for (int left = precision; left > 0; left -= 9) {
            number.multiply_small(static_cast<std::uint32_t>(powers_of_ten[std::min(left, 9)]));
        }
        number.shift_right_rounded(-exponent);
    }
    // The digits of N, then (for a whole number) the fraction's zeros, with zeros before them
    // to make at least one whole digit; then the point before the last `precision` digits.
    std::array<char, max_fixed_length + 64> digits;
    char* start = digits.data() + precision + 1;
    char* end = number.write_decimal_to(start);
    if (exponent >= 0) {
        end = std::fill_n(end, precision, '0');
    }
    while (end - start < precision + 1) {
        *--start = '0';
    }
    const char* point = end - precision;
    out = std::copy(static_cast<const char*>(start), point, out);
    if (precision > 0) {
        *out++ = '.';
        out = std::copy(point, static_cast<const char*>(end), out);
    }
    return out;
}

// |value| * 10^p rounded half away from zero on the exact value, when that is done in machine
// integers: value finite and below 2^52 (every amount and rate a report holds), p at most 19
// and the result below 2^64. `power` is 10^p. The mantissa m (below 2^53) times 10^p stays
// below 2^117, so one 128-bit product and one shift give the result and its round bit.
struct Scaled {
    std::uint64_t digits;
    bool negative;
    bool fits;
};

inline Scaled scale_exact(double value, std::uint64_t power) {
    const auto bits = bits_of(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const bool negative = (bits >> 63) != 0;
    if (biased >= 1075) {
        return {0, negative, false};  // 2^52 and beyond, inf and nan: the wide way
    }
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased != 0 ? fraction | (std::uint64_t{1} << 52) : fraction;
    const int shift = biased != 0 ? 1075 - biased : 1074;  // value = m * 2^-shift, shift >= 1
    // Shifted one bit short, so that the lowest bit left is the round bit.
    const int round_shift = shift - 1;
    if (power <= 1000) {
        // Up to three places the product stays below 2^63: one 64-bit multiply and shift.
        const std::uint64_t halves = (mantissa * power) >> std::min(round_shift, 63);
        return {(halves >> 1) + (halves & 1), negative, true};
    }
    const Uint128 product = Uint128{mantissa} * power;
    if (round_shift < 64) {
        // Every value of 2^-12 and more: the two halves of the product put together.
        const auto low = static_cast<std::uint64_t>(product);
        const auto high = static_cast<std::uint64_t>(product >> 64);
        if ((high >> round_shift) != 0) {
            return {0, negative, false};
        }
        const std::uint64_t halves = (low >> round_shift) | ((high << 1) << (63 - round_shift));
        return {(halves >> 1) + (halves & 1), negative, true};
    }
    // A shift of 118 or more leaves nothing of a product below 2^117: the value rounds to 0.
    const Uint128 halves = product >> std::min(round_shift, 127);
    const Uint128 rounded = (halves >> 1) + (halves & 1);
    if ((rounded >> 64) != 0) {
        return {0, negative, false};
    }
    return {static_cast<std::uint64_t>(rounded), negative, true};
}

// The four digits of each number below 10^4 as the bytes of a 32-bit word, the first digit in
// its lowest byte (as it is stored), each as its value 0 to 9: a table of 40 KB, built as the
// program is compiled. Two lookups give the eight digits of a number below 10^8.
constexpr std::array<std::uint32_t, 10000> four_digits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t i = 0; i < 10000; ++i) {
        table[i] = (i / 1000) | (i / 100 % 10) << 8 | (i / 10 % 10) << 16 | (i % 10) << 24;
    }
    return table;
}();

inline void store_word(char* out, std::uint64_t word) {
    if constexpr (std::endian::native != std::endian::little) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(out, &word, sizeof word);
}

// Numbers below 10^4 as four characters, the zeros before the first digit as spaces (0 as four
// spaces), the first in the lowest byte: the whole part of an amount before its last two
// digits has its blanks ready made.
constexpr std::array<std::uint32_t, 10000> blanked_four = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t i = 0; i < 10000; ++i) {
        std::uint32_t characters = 0;
        bool started = false;
        for (std::uint32_t k = 0, divisor = 1000; k < 4; ++k, divisor /= 10) {
            const std::uint32_t digit = i / divisor % 10;
            started = started || digit != 0;
            characters |= (started ? '0' + digit : ' ') << (8 * k);
        }
        table[i] = characters;
    }
    return table;
}();

// The nine characters that end a "%9.2f" field of a value below 10^8 cents (its sign apart):
// the whole part in six places, blanks before its first digit (one digit always shown), the
// point and the cents. Writes up to six bytes past them, inside the slack of a row's room.
[[gnu::always_inline]] inline void write_cents_word(char* out, std::uint32_t cents) {
    const std::uint32_t high = cents / 10000;
    const std::uint32_t low = cents - high * 10000;
    // Below 10.00 the first of the low four digits is a blank too.
    const std::uint32_t last =
        (four_digits[low] | 0x30303030U) - (high == 0 && low < 1000 ? 0x10U : 0U);
    const std::uint64_t text = blanked_four[high] | std::uint64_t{last} << 32;
    store_word(out, text);
    store_word(out + 6, std::uint64_t{'.'} | ((text >> 48) << 8));
}

// The eight digits of `value` (below 10^8) as characters, the first in the lowest byte, the
// zeros before its first digit as spaces (0 keeps its last digit); and how many are the
// value's own.
struct DigitText {
    std::uint64_t text;
    int shown;
};

inline DigitText digit_text(std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value - high * 10000;
    const std::uint64_t digits = four_digits[high] | std::uint64_t{four_digits[low]} << 32;
    // The first digit shown is the first that is not 0, or the last one: every bit below its
    // lowest set bit is set, and a digit's own low bits never reach 0x10, so that bit is set in
    // each byte before it and in no other.
    const std::uint64_t first = digits | (std::uint64_t{1} << 56);
    const std::uint64_t blanks = ((first & (0 - first)) - 1) & 0x1010101010101010ULL;
    // '0' less 0x10 is ' '.
    const std::uint64_t text = (digits | 0x3030303030303030ULL) - blanks;
    return {text, 8 - std::countr_zero(first) / 8};
}

// The digits a scaled value shows: all of its own, and at least one before the point.
inline int scaled_length(std::uint64_t scaled, int precision) {
    return std::max(decimal_length(scaled), precision + 1);
}

// Writes `scaled` (of `length` digits) ending at `end`, in 32-bit steps where it fits them.
inline char* place_scaled(char* end, std::uint64_t scaled, int length, int precision) {
    if (scaled <= UINT32_MAX) {
        return write_scaled_back(end, static_cast<std::uint32_t>(scaled), length, precision);
    }
    return write_scaled_back(end, scaled, length, precision);
}

// The digits of a value scale_exact does not take (or of inf and nan), its sign not written.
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

}  // namespace

char* format_fixed(char* out, double value, int precision) {
    if (precision <= 19) {
        const Scaled scaled = scale_exact(value, powers_of_ten[precision]);
        if (scaled.fits) {
            const int digits = scaled_length(scaled.digits, precision);
            char* const end = out + (scaled.negative ? 1 : 0) + digits + (precision > 0 ? 1 : 0);
            place_scaled(end, scaled.digits, digits, precision);
            if (scaled.negative) {
                *out = '-';
            }
            return end;
        }
    }
    if ((bits_of(value) >> 63) != 0) {
        *out++ = '-';
    }
    return write_wide_fixed(out, value, precision);
}

// ---------------------------------------------------------------------------------------------

namespace {

[[noreturn]] void refuse(std::string_view format, const char* why) {
    throw std::invalid_argument("PreparedFormat \"" + std::string(format) + "\": " + why);
}

// A written number in a format; stops at the first non-digit.
int read_number(std::string_view format, std::size_t& at, int most) {
    int number = 0;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
        number = number * 10 + (format[at++] - '0');
        if (number > most) {
            refuse(format, "a width or precision too large");
        }
    }
    return number;
}

void append_literal(std::string& literals, std::string_view text, LineEnds line_ends) {
    for (const char c : text) {
        if (c == '\n' && line_ends == LineEnds::crlf) {
            literals += '\r';
        }
        literals += c;
    }
}

// Widest field a report could want; more is surely a mistake.
constexpr int max_width = 1000;

}  // namespace

PreparedFormat::PreparedFormat(std::string_view format, LineEnds line_ends)
    : line_ends_(line_ends) {
    std::size_t at = 0;
    while (at < format.size()) {
        const std::size_t percent = std::min(format.find('%', at), format.size());
        append_literal(literals_, format.substr(at, percent - at), line_ends);
        at = percent;
        if (at == format.size()) {
            break;
        }
        ++at;
        if (at < format.size() && format[at] == '%') {
            literals_ += '%';
            ++at;
            continue;
        }
        Field field{};
        for (; at < format.size(); ++at) {
            const char flag = format[at];
            if (flag == '-') {
                field.left = true;
            } else if (flag == '0') {
                field.zero = true;
            } else {
                break;
            }
        }
        field.width = read_number(format, at, max_width);
        if (at < format.size() && format[at] == '.') {
            ++at;
            field.precision = read_number(format, at, max_width);
        }
        if (at < format.size() && format[at] == '*') {
            refuse(format, "a width or precision from an argument");
        }
        field.length = Length::none;
        if (at < format.size()) {
            const char c = format[at];
            const bool doubled = at + 1 < format.size() && format[at + 1] == c;
            if (c == 'h') {
                field.length = doubled ? Length::hh : Length::h;
            } else if (c == 'l') {
                field.length = doubled ? Length::ll : Length::l;
            } else if (c == 'j') {
                field.length = Length::j;
            } else if (c == 'z') {
                field.length = Length::z;
            } else if (c == 't') {
                field.length = Length::t;
            }
            if (field.length != Length::none) {
                at += (field.length == Length::hh || field.length == Length::ll) ? 2 : 1;
            }
        }
        if (at == format.size()) {
            refuse(format, "it ends inside a conversion");
        }
        const char conversion = format[at++];
        const bool number_flags = field.zero;
        switch (conversion) {
            case 'd':
                field.conversion = Conversion::decimal;
                break;
            case 'u':
                field.conversion = Conversion::unsigned_decimal;
                break;
            case 'f':
                field.conversion = Conversion::fixed;
                if (field.precision < 0) {
                    field.precision = 6;
                }
                if (field.precision > max_fixed_precision) {
                    refuse(format, "more fraction digits than a prepared format forms");
                }
                if (field.length != Length::none && field.length != Length::l) {
                    refuse(format, "a length modifier on %f");
                }
                break;
            case 's':
            case 'c':
                field.conversion = conversion == 's' ? Conversion::text : Conversion::character;
                if (number_flags || field.length != Length::none ||
                    (conversion == 'c' && field.precision >= 0)) {
                    refuse(format, "a number's flag, a length or a precision on a text");
                }
                break;
            default:
                refuse(format, "a conversion a prepared format does not form");
        }
        if ((field.conversion == Conversion::decimal ||
             field.conversion == Conversion::unsigned_decimal) &&
            field.precision >= 0) {
            refuse(format, "a precision on an integer");
        }
        field.literal_start = fields_.empty() ? 0 : fields_.back().literal_end;
        field.literal_end = static_cast<std::uint32_t>(literals_.size());
        fields_.push_back(field);
    }
    literal_length_ = literals_.size();
    literals_.append(overshoot, '\0');
    fixed_room_ = literal_length_;
    scaled_room_ = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Field& field = fields_[i];
        if (i < 32) {
            kinds_ |= std::uint64_t{kind_code(field_kind(field.conversion))} << (2 * i);
        }
        if (field.conversion == Conversion::decimal ||
            field.conversion == Conversion::unsigned_decimal) {
            fixed_room_ += static_cast<std::size_t>(std::max(field.width, 21));
            field.word = !field.left && !field.zero;
        } else if (field.conversion == Conversion::character) {
            fixed_room_ += static_cast<std::size_t>(std::max(field.width, 1) + 1);
        } else if (field.conversion == Conversion::fixed && field.precision <= 19) {
            // Below 2^64 a scaled value has at most 20 digits, with a sign and a point.
            field.power = powers_of_ten[field.precision];
            scaled_room_ += static_cast<std::size_t>(std::max(field.width, 22));
            field.word = !field.left && !field.zero && field.precision == 2 && field.width >= 9;
        }
        if (field.conversion == Conversion::text) {
            text_fields_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    scaled_row_fits_ = fixed_room_ + scaled_room_ + overshoot <= scaled_row_room;
}

PreparedFormat::Value::Kind PreparedFormat::field_kind(Conversion conversion) {
    switch (conversion) {
        case Conversion::fixed:
            return Value::Kind::floating;
        case Conversion::text:
            return Value::Kind::text;
        default:
            return Value::Kind::integer;
    }
}

namespace {

// The room a fixed field of `value` can take: the integer digits of a double below 2^n are at
// most n * log10(2) + 1, one more for a carry from the rounding, a sign and the point.
std::size_t fixed_room(double value, int width, int precision) {
    const auto biased = static_cast<int>((bits_of(value) >> 52) & 0x7FF);
    const int binary_digits = std::max(biased - 1022, 1);
    const int decimal_digits = (binary_digits * 1234 >> 12) + 2;
    return static_cast<std::size_t>(std::max(width, decimal_digits + 2 + precision));
}

// Copies and fills of a few bytes, sixteen at a time: they may write up to fifteen bytes past
// the end (the room of a row has that slack, and whatever follows overwrites them), and a copy
// may read as far past the end of what it copies (the literals carry that slack). The first
// sixteen go unconditionally: the literal runs and the padding of a report's fields are short.
char* copy_short(char* out, const char* from, std::size_t length) {
    std::memcpy(out, from, 16);
    for (std::size_t i = 16; i < length; i += 16) {
        std::memcpy(out + i, from + i, 16);
    }
    return out + length;
}

char* fill_short(char* out, std::size_t length, char c) {
    char sixteen[16];
    std::memset(sixteen, c, sizeof sixteen);
    std::memcpy(out, sixteen, 16);
    for (std::size_t i = 16; i < length; i += 16) {
        std::memcpy(out + i, sixteen, 16);
    }
    return out + length;
}

// A number's field of `width`: filled first with what pads it, its body of `length`
// characters (the sign counted) then written back from `body_end`. The sign goes before the
// padding zeros or right before the digits.
struct Placed {
    char* body_end;
    char* next;
};

inline Placed place_number(char* out, std::size_t length, bool negative, int width, bool left,
                           bool zero) {
    const std::size_t span = std::max(static_cast<std::size_t>(width), length);
    const bool zeros = zero && !left;
    fill_short(out, span, zeros ? '0' : ' ');
    char* const body_end = left ? out + length : out + span;
    if (negative) {
        *(zeros ? out : body_end - length) = '-';
    }
    return {body_end, out + span};
}

// The part of a text's field before its body of `length` characters. Sets `after` to the
// spaces that follow the body.
char* open_text_field(char* out, std::size_t length, int width, bool left, std::size_t& after) {
    const std::size_t pad = static_cast<std::size_t>(width) > length ? width - length : 0;
    after = left ? pad : 0;
    return left ? out : fill_short(out, pad, ' ');
}

// An integer value as printf takes the argument of a conversion: narrowed to the type its
// length modifier names, then split into magnitude and sign.
struct Magnitude {
    std::uint64_t value;
    bool negative;
};

template <typename T>
Magnitude as_argument(std::int64_t raw) {
    const auto narrow = static_cast<T>(raw);
    if constexpr (std::is_signed_v<T>) {
        if (narrow < 0) {
            return {0 - static_cast<std::uint64_t>(narrow), true};
        }
    }
    return {static_cast<std::uint64_t>(narrow), false};
}

}  // namespace

std::size_t PreparedFormat::text_room(const Value* values) const {
    std::size_t room = 0;
    for (const std::uint32_t i : text_fields_) {
        const Field& field = fields_[i];
        const std::size_t shown =
            field.precision >= 0
                ? std::min(values[i].text.size, static_cast<std::size_t>(field.precision))
                : values[i].text.size;
        room += std::max(static_cast<std::size_t>(field.width),
                         line_ends_ == LineEnds::crlf ? 2 * shown : shown);
    }
    return room;
}

std::size_t PreparedFormat::longest(const Value* values) const {
    std::size_t room = fixed_room_ + text_room(values);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        if (field.conversion == Conversion::fixed) {
            room += fixed_room(values[i].floating, field.width, field.precision);
        }
    }
    return room;
}

void PreparedFormat::check_values(const Value* values, std::size_t count) const {
    if (count != fields_.size()) {
        throw std::invalid_argument("PreparedFormat: " + std::to_string(count) + " values for " +
                                    std::to_string(fields_.size()) + " fields");
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i].kind != field_kind(fields_[i].conversion)) {
            throw std::invalid_argument("PreparedFormat: value " + std::to_string(i + 1) +
                                        " does not match its field");
        }
    }
}

void PreparedFormat::append_values(std::string& out, const Value* values) const {
    // A row is formed on the stack, in the room it takes when every amount scales in machine
    // integers, and appended in one piece. A row with a value beyond that, or too long for the
    // stack, is formed again in the buffer itself with room for its longest.
    const std::size_t texts = text_fields_.empty() ? 0 : text_room(values);
    if (fixed_room_ + scaled_room_ + texts + overshoot <= scaled_row_room) {
        std::array<char, scaled_row_room> row;
        if (const char* end = write_values(row.data(), values, false)) {
            out.append(row.data(), static_cast<std::size_t>(end - row.data()));
            return;
        }
    }
    const std::size_t room = longest(values) + overshoot;
    const std::size_t start = out.size();
    out.resize(start + room);
    const char* end = write_values(out.data() + start, values, true);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void PreparedFormat::append_values(ReportBuffer& out, const Value* values) const {
    char* const start = out.room(longest(values) + overshoot);
    out.commit(write_values(start, values, true));
}

inline char* PreparedFormat::write_scaled_field(char* p, const Field& field, double value) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    if (field.word) {
        const Scaled scaled = scale_exact(value, field.power);
        if (scaled.fits && scaled.digits < 100000000) {
            // The field ends in the nine characters of its digits, made from tables: the
            // spaces before them, then the characters, then the sign.
            constexpr std::size_t word_length = 9;
            const auto width = static_cast<std::size_t>(field.width);
            if (width > word_length) {
                p = fill_short(p, width - word_length, ' ');
            }
            write_cents_word(p, static_cast<std::uint32_t>(scaled.digits));
            if (scaled.negative) {
                // The characters of its own: the digits, at least three, and the point.
                const auto shown = static_cast<std::size_t>(scaled_length(scaled.digits, 2) + 1);
                if (shown == word_length && width == word_length) {
                    // No blank before the digits: the sign widens the field.
                    std::memmove(p + 1, p, word_length);
                    *p++ = '-';
                } else {
                    p[word_length - shown - 1] = '-';
                }
            }
            return p + word_length;
        }
    }
    return write_scaled_digits(p, field, value);
}

char* PreparedFormat::write_scaled_digits(char* p, const Field& field, double value) const {
    if (field.power == 0) {
        return nullptr;
    }
    const Scaled scaled = scale_exact(value, field.power);
    if (!scaled.fits) {
        return nullptr;
    }
    // The length is known before the digits: they go straight into place.
    const int precision = field.precision;
    const int digits = scaled_length(scaled.digits, precision);
    const auto length =
        static_cast<std::size_t>(digits + (precision > 0 ? 1 : 0) + (scaled.negative ? 1 : 0));
    const Placed placed =
        place_number(p, length, scaled.negative, field.width, field.left, field.zero);
    place_scaled(placed.body_end, scaled.digits, digits, precision);
    return placed.next;
}

char* PreparedFormat::write_wide_field(char* p, const Field& field, double value) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    const auto bits = bits_of(value);
    const bool negative = (bits >> 63) != 0;
    const bool finite = ((bits >> 52) & 0x7FF) != 0x7FF;
    std::array<char, max_fixed_length> body;
    const char* end = write_wide_fixed(body.data(), value, field.precision);
    const auto digits = static_cast<std::size_t>(end - body.data());
    const Placed placed = place_number(p, digits + (negative ? 1 : 0), negative, field.width,
                                       field.left, field.zero && finite);
    std::copy_n(body.data(), digits, placed.body_end - digits);
    return placed.next;
}

inline char* PreparedFormat::write_integer_field(char* p, const Field& field,
                                                 std::int64_t raw) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    if (field.conversion == Conversion::character) {
        // A line end counts as the one character it was given as.
        const auto c = static_cast<char>(static_cast<unsigned char>(raw));
        std::size_t after = 0;
        p = open_text_field(p, 1, field.width, field.left, after);
        if (c == '\n' && line_ends_ == LineEnds::crlf) {
            *p++ = '\r';
        }
        *p++ = c;
        return fill_short(p, after, ' ');
    }
    // Narrowed to the type the length modifier names, as printf takes it.
    const bool is_signed = field.conversion == Conversion::decimal;
    Magnitude number{};
    switch (field.length) {
        case Length::hh:
            number = is_signed ? as_argument<signed char>(raw) : as_argument<unsigned char>(raw);
            break;
        case Length::h:
            number = is_signed ? as_argument<short>(raw) : as_argument<unsigned short>(raw);
            break;
        case Length::none:
            number = is_signed ? as_argument<int>(raw) : as_argument<unsigned>(raw);
            break;
        default:
            number = is_signed ? as_argument<std::int64_t>(raw) : as_argument<std::uint64_t>(raw);
            break;
    }
    if (field.word && number.value < 100000000) {
        // The eight digits as a word with blanks for their leading zeros; a field of eight or
        // fewer places is the word's last characters stored at once, the rest of the word
        // overwritten by what follows.
        const DigitText digits = digit_text(static_cast<std::uint32_t>(number.value));
        const std::uint64_t text = digits.text;
        const auto length = static_cast<std::size_t>(digits.shown + (number.negative ? 1 : 0));
        const std::size_t span = std::max(static_cast<std::size_t>(field.width), length);
        if (span <= 8) {
            store_word(p, text >> (8 * (8 - span)));
        } else {
            fill_short(p, span - 8, ' ');
            store_word(p + span - 8, text);
        }
        if (number.negative) {
            p[span - length] = '-';
        }
        return p + span;
    }
    const int digits = decimal_length(number.value);
    const Placed placed =
        place_number(p, static_cast<std::size_t>(digits + (number.negative ? 1 : 0)),
                     number.negative, field.width, field.left, field.zero);
    write_digits(placed.body_end - digits, number.value, digits);
    return placed.next;
}

char* PreparedFormat::write_text_field(char* p, const Field& field, const Value::Text& text) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    std::size_t shown = text.size;
    if (field.precision >= 0) {
        shown = std::min(shown, static_cast<std::size_t>(field.precision));
    }
    std::size_t after = 0;
    p = open_text_field(p, shown, field.width, field.left, after);
    if (line_ends_ == LineEnds::crlf) {
        for (std::size_t k = 0; k < shown; ++k) {
            if (text.data[k] == '\n') {
                *p++ = '\r';
            }
            *p++ = text.data[k];
        }
    } else {
        p = std::copy_n(text.data, shown, p);
    }
    return fill_short(p, after, ' ');
}

char* PreparedFormat::finish_row(char* p) const {
    const std::uint32_t start = fields_.empty() ? 0 : fields_.back().literal_end;
    return copy_short(p, literals_.data() + start, literal_length_ - start);
}

char* PreparedFormat::write_number_row(char* p, const Number* values) const {
    // Every field's writer inlined in one loop: a row's four amounts and its number cost no
    // call each, and the fields' work overlaps.
    for (const Field& field : fields_) {
        const Number value = *values++;
        if (field.conversion == Conversion::fixed) {
            p = write_scaled_field(p, field, value.floating);
            if (p == nullptr) {
                return nullptr;
            }
        } else {
            p = write_integer_field(p, field, value.integer);
        }
    }
    return finish_row(p);
}

char* PreparedFormat::write_values(char* p, const Value* values, bool wide) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& field = fields_[i];
        const Value& value = values[i];
        switch (field.conversion) {
            case Conversion::fixed:
                if (char* next = write_scaled_field(p, field, value.floating)) {
                    p = next;
                } else if (wide) {
                    p = write_wide_field(p, field, value.floating);
                } else {
                    return nullptr;  // room for the longest first
                }
                break;
            case Conversion::text:
                p = write_text_field(p, field, value.text);
                break;
            default:
                p = write_integer_field(p, field, value.integer);
                break;
        }
    }
    return finish_row(p);
}

}  // namespace korva::console
