// Report formats prepared once.
//
// A long schedule prints four amounts a row for a million rows, so the row's format is parsed
// once into runs of literal text and fields, and each row's values are appended into the
// caller's buffer in one pass: the digits of a "%9.2f" or "%.4f" field are worked out from the
// binary value with integer arithmetic, and a line end of the format or of a text argument is
// written as CR LF as it is formed, when the format is prepared for a device.
//
// The digits are exactly those of format_fixed (console/exact_digits.h), and the rounding rule
// is money's one rule (console/rounding.h): a value exactly halfway between two
// printed results is rounded away from zero, every other value to the nearer one; a negative
// value that rounds to zero keeps its sign ("-0.00"); a field widens for a value longer than
// its width, up to the 309 digits of the largest double; inf and nan print as printf prints
// them. Appending allocates nothing but the growth of the caller's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/printf_directive.h"
#include "console/report_buffer.h"

namespace korva::console {

// How the line ends of a prepared format and of its text arguments go out.
enum class LineEnds {
    as_written,  // "\n" stays "\n" (the console's writer takes it as CR LF itself)
    crlf,        // every "\n" is written as "\r\n" (a printer or a disk file)
};

// A text for a %s field that lasts as long as the program and is written into it (a month's
// name), of printable characters alone: a row of numbers carries it by its address, so that rows
// with such a text go by the batch as other rows of numbers do, and it goes out to every device
// as it is. Anything but a constant text of printable characters is refused as the program is
// compiled.
class StaticText {
  public:
    consteval StaticText(const char* text) : text_(text) {
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p < ' ' || *p > '~') {
                throw std::invalid_argument("a static text of printable characters alone");
            }
        }
    }
    const char* c_str() const { return text_; }
    operator std::string_view() const { return text_; }

  private:
    const char* text_;
};

// A printf format parsed once, by the console's printf grammar (console/printf_directive.h).
// It takes the conversions reports use: %d %u %x (any length of the grammar), %f (no length
// but l), %s, %c and %%, with the flags '-' and '0' (the last for numbers only), a written
// width and a written precision of at most 1000 (for %f at most max_fixed_precision, for %s
// the most characters shown; none on an integer or a %c). A width or precision from an
// argument ('*') is refused: the fields are settled when the format is prepared. The values are
// passed with their own types: any integer for %d %u %c (narrowed as the length modifier says, as
// printf would), float or double for %f, and const char*, std::string, std::string_view or a
// StaticText for %s.
// A format with anything else, or values that do not match its fields, throws
// std::invalid_argument: both are mistakes in the program, not in what a user typed.
class PreparedFormat {
  public:
    explicit PreparedFormat(std::string_view format, LineEnds line_ends = LineEnds::as_written);

    // Appends the format with `values` in its fields to `out`; into a report buffer the row is
    // formed straight in its room.
    template <typename... Values>
    void append(std::string& out, const Values&... values) const {
        append_row(out, values...);
    }
    template <typename... Values>
    void append(ReportBuffer& out, const Values&... values) const {
        append_row(out, values...);
    }

    // A value of a row of numbers: an integer for %d %u %c, a double for %f, a StaticText's
    // characters for %s.
    union Number {
        std::int64_t integer;
        double floating;
        const char* text;
    };
    // Whether rows of `Values` can be handed over as numbers (append_rows): a format of numbers
    // alone, the values of its kinds, and room for a row on the stack.
    template <typename... Values>
    bool takes_numbers() const {
        return sizeof...(Values) == fields_.size() && sizeof...(Values) <= 32 &&
               kinds_of<Values...>() == kinds_ && scaled_row_fits_ && (is_number<Values>() && ...);
    }
    template <typename... Values>
    static void pack_numbers(Number* into, const Values&... values) {
        ((*into++ = number(values)), ...);
    }
    // Rows of numbers, `count` of them one after another (each as many numbers as the format
    // has fields), appended until they are all in or `out` holds `fill_to` bytes or more:
    // returns how many went in. A schedule's rows go by straight-line code a batch at a time,
    // with the shape of the row looked at once a batch; a row it does not take goes the
    // general way, as exact.
    std::size_t append_rows(ReportBuffer& out, const Number* rows, std::size_t count,
                            std::size_t fill_to) const;
    // One row of numbers, as append would write it.
    void append_numbers(std::string& out, const Number* row) const;
    void append_numbers(ReportBuffer& out, const Number* row) const;

    // One value as a field receives it.
    struct Value {
        enum class Kind : std::uint8_t { integer, floating, text };
        Kind kind;
        struct Text {
            const char* data;
            std::size_t size;
        };
        union {
            std::int64_t integer;
            double floating;
            Text text;
        };
    };

  private:
    template <typename Out, typename... Values>
    void append_row(Out& out, const Values&... values) const {
        constexpr std::size_t count = sizeof...(Values);
        if (count != fields_.size() || kinds_of<Values...>() != kinds_ || count > 32) {
            const std::array<Value, count> packed{pack(values)...};
            check_values(packed.data(), count);
        }
        // A row of numbers is formed in room sized for every value scaled in machine integers
        // (the buffer's own, or a row on the stack), all its fields in one call; a value beyond
        // that has the row formed the general way.
        if constexpr ((is_number<Values>() && ...)) {
            const std::array<Number, count> numbers{number(values)...};
            append_numbers(out, numbers.data());
        } else {
            const std::array<Value, count> packed{pack(values)...};
            append_values(out, packed.data());
        }
    }

    enum class Conversion : std::uint8_t {
        decimal,
        unsigned_decimal,
        hexadecimal,
        fixed,
        text,
        character
    };
    using Length = printf_grammar::Length;
    static constexpr bool is_integer(Conversion conversion) {
        return conversion == Conversion::decimal || conversion == Conversion::unsigned_decimal ||
               conversion == Conversion::hexadecimal;
    }
    struct Field : printf_grammar::Layout {
        // The literal text before this field, in literals_.
        std::uint32_t literal_start;
        std::uint32_t literal_end;
        Conversion conversion;
        Length length;
        // A right-aligned %f field of cents in 9 places or more, or a right-aligned decimal
        // field: a value below 10^8 (once scaled) has its eight digits formed at once.
        bool word = false;
    };

    // What a field takes, and the kinds of a row's values two bits each (the first 32 of them),
    // worked out as the program is compiled, so that a row is checked with one comparison.
    template <typename T>
    static constexpr Value::Kind kind_of() {
        if constexpr (std::is_same_v<T, bool>) {
            static_assert(!std::is_same_v<T, bool>, "a bool has no printf conversion");
            return Value::Kind::integer;
        } else if constexpr (std::is_integral_v<T>) {
            static_assert(sizeof(T) <= sizeof(std::int64_t));
            return Value::Kind::integer;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
            return Value::Kind::floating;
        } else {
            static_assert(std::is_convertible_v<const T&, std::string_view>,
                          "no printf conversion takes this type");
            return Value::Kind::text;
        }
    }
    // Whether a row of numbers can carry a value of this type.
    template <typename T>
    static constexpr bool is_number() {
        return kind_of<T>() != Value::Kind::text || std::is_same_v<T, StaticText>;
    }
    static constexpr unsigned kind_code(Value::Kind kind) {
        return static_cast<unsigned>(kind) + 1;
    }
    template <typename... Values>
    static constexpr std::uint64_t kinds_of() {
        std::uint64_t kinds = 0;
        unsigned at = 0;
        ((kinds |= at < 32 ? std::uint64_t{kind_code(kind_of<Values>())} << (2 * at) : 0, ++at),
         ...);
        return kinds;
    }
    static Value::Kind field_kind(Conversion conversion);

    template <typename T>
    static Value pack(const T& value) {
        Value packed{};
        packed.kind = kind_of<T>();
        if constexpr (kind_of<T>() == Value::Kind::integer) {
            packed.integer = static_cast<std::int64_t>(value);
        } else if constexpr (kind_of<T>() == Value::Kind::floating) {
            packed.floating = static_cast<double>(value);
        } else if constexpr (std::is_convertible_v<const T&, const char*>) {
            const char* text = value;
            const std::string_view shown = text != nullptr ? text : "(null)";
            packed.text = {shown.data(), shown.size()};
        } else {
            const std::string_view shown = value;
            packed.text = {shown.data(), shown.size()};
        }
        return packed;
    }

    static constexpr std::size_t scaled_row_room = 512;
    template <typename T>
    static Number number(const T& value) {
        Number n;
        if constexpr (kind_of<T>() == Value::Kind::integer) {
            n.integer = static_cast<std::int64_t>(value);
        } else if constexpr (kind_of<T>() == Value::Kind::floating) {
            n.floating = static_cast<double>(value);
        } else {
            n.text = value.c_str();
        }
        return n;
    }
    // A whole row of numbers, its values in the kinds of its fields, into room of
    // scaled_row_room; nullptr when a value does not scale in machine integers. A schedule's
    // row goes by its own straight-line code, and when that leaves it, the general way.
    char* write_numbers(char* p, const Number* values) const {
        if (schedule_rows_ != nullptr) {
            char* end = p;
            if ((this->*schedule_rows_)(end, values, 1, end + 1) == 1) {
                return end;
            }
        }
        return write_fields<false>(p, values);
    }
    // A row of numbers whose values are not all in machine integers, the general way.
    template <typename Out>
    void append_wide_numbers(Out& out, const Number* row) const;
    // The row of a schedule: literal text, a count ("%4d" and the like), then up to
    // most_schedule_money amounts "%9.2f". Such a row is written by straight-line code made
    // for its number of amounts, chosen once when the format is prepared: the literal text
    // before the count, the count, then the rest of the row at once from a copy with blanks
    // where the amounts go, and each amount's nine characters into its place. It gives
    // nullptr, the row to be formed the general way, for a count beyond eight digits or
    // negative, an amount of a million or more, and a negative one that widens its field.
    static constexpr std::size_t most_schedule_money = 5;
    static constexpr std::size_t schedule_rest_room = most_schedule_money * (16 + 9) + 16 + 3;
    struct ScheduleShape {
        std::array<char, 16> before_count{};
        std::array<char, schedule_rest_room> rest{};  // after the count, blanks for the amounts
        std::array<std::uint8_t, most_schedule_money> money_at{};  // where in `rest`
        std::uint8_t before_count_length = 0;
        std::uint8_t count_width = 0;
        std::uint8_t rest_length = 0;
    };
    // Up to `count` rows from `values` at `out`, each started while `out` is before `stop`;
    // moves `out` past them and returns how many, fewer when a row is not for this code.
    template <std::size_t Money, bool NarrowCount>
    std::size_t write_schedule_rows(char*& out, const Number* values, std::size_t count,
                                    const char* stop) const;
    void choose_schedule_row();
    using ScheduleRowsWriter = std::size_t (PreparedFormat::*)(char*&, const Number*, std::size_t,
                                                               const char*) const;
    ScheduleRowsWriter schedule_rows_ = nullptr;
    ScheduleShape schedule_shape_;
    // Each writes the literal text before the field and then the field; the scaled one returns
    // nullptr for a value that does not scale in machine integers (or a field that never does).
    char* write_scaled_field(char* p, const Field& field, double value) const;
    char* write_integer_field(char* p, const Field& field, std::int64_t raw) const;
    char* write_text_field(char* p, const Field& field, const Value::Text& text) const;
    // A StaticText's field in a row of numbers; nullptr for a text longer than the room a row
    // keeps for it (static_text_room).
    char* write_text_field(char* p, const Field& field, const char* text) const;
    static constexpr std::size_t static_text_room = 32;
    char* finish_row(char* p) const;  // the literal text after the last field

    void check_values(const Value* values, std::size_t count) const;
    void append_values(std::string& out, const Value* values) const;
    void append_values(ReportBuffer& out, const Value* values) const;
    // A row of Values or Numbers. Returns nullptr, having written part of the row, when a
    // value does not scale in machine integers and the row is not `Wide` (with room for its
    // longest), or a StaticText is too long.
    template <bool Wide, typename Values>
    char* write_fields(char* out, const Values* values) const;
    std::size_t text_room(const Value* values) const;
    std::size_t longest(const Value* values) const;

    std::string literals_;  // all literal text, line ends already as they go out, and slack
    std::size_t literal_length_ = 0;
    std::vector<Field> fields_;
    std::vector<std::uint32_t> text_fields_;
    std::uint64_t kinds_ = 0;
    std::size_t fixed_room_ = 0;    // room the literals and the integer fields can take
    std::size_t scaled_room_ = 0;   // and the fixed fields, when every value scales
    bool scaled_row_fits_ = false;  // a row of them, with slack, has room on the stack
    LineEnds line_ends_;
};

}  // namespace korva::console
