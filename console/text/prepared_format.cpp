// Prepared report formats: a format read once into literal runs and fields, each row's values
// then written straight into the room of the caller's buffer, the digits of the money fields
// from the tables of scaled_digits.h.
#include "console/prepared_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/exact_digits.h"
#include "console/printf_directive.h"
#include "scaled_digits.h"

namespace korva::console {

using namespace digits;

namespace {

[[noreturn]] void refuse(std::string_view format, const char* why) {
    throw std::invalid_argument("PreparedFormat \"" + std::string(format) + "\": " + why);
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
        const printf_grammar::Directive directive = printf_grammar::read_directive(format, at);
        if (directive.conversion == '\0') {
            refuse(format, "it ends inside a conversion");
        }
        if (directive.width_from_argument || directive.precision_from_argument) {
            refuse(format, "a width or precision from an argument");
        }
        if (directive.width > max_width || directive.precision > max_width) {
            refuse(format, "a width or precision too large");
        }
        Field field{};
        static_cast<printf_grammar::Layout&>(field) = directive.layout();
        field.length = directive.length;
        switch (directive.conversion) {
            case 'd':
                field.conversion = Conversion::decimal;
                break;
            case 'u':
                field.conversion = Conversion::unsigned_decimal;
                break;
            case 'x':
                field.conversion = Conversion::hexadecimal;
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
                field.conversion =
                    directive.conversion == 's' ? Conversion::text : Conversion::character;
                if (field.zero || field.length != Length::none ||
                    (directive.conversion == 'c' && field.precision >= 0)) {
                    refuse(format, "a number's flag, a length or a precision on a text");
                }
                break;
            default:
                refuse(format, "a conversion a prepared format does not form");
        }
        if (is_integer(field.conversion) && field.precision >= 0) {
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
        if (is_integer(field.conversion)) {
            fixed_room_ += static_cast<std::size_t>(std::max(field.width, 21));
            field.word = !field.left && !field.zero && field.conversion != Conversion::hexadecimal;
        } else if (field.conversion == Conversion::character) {
            fixed_room_ += static_cast<std::size_t>(std::max(field.width, 1) + 1);
        } else if (field.conversion == Conversion::fixed && field.precision <= 19) {
            // Below 2^64 a scaled value has at most 20 digits, with a sign and a point.
            scaled_room_ += static_cast<std::size_t>(std::max(field.width, 22));
            field.word = !field.left && !field.zero && field.precision == 2 && field.width >= 9;
        }
        if (field.conversion == Conversion::text) {
            text_fields_.push_back(static_cast<std::uint32_t>(i));
            scaled_room_ += std::max(static_cast<std::size_t>(field.width), static_text_room);
        }
    }
    scaled_row_fits_ = fixed_room_ + scaled_room_ + overshoot <= scaled_row_room;
    choose_schedule_row();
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

void PreparedFormat::choose_schedule_row() {
    if (fields_.size() < 2 || fields_.size() > most_schedule_money + 1) {
        return;
    }
    const Field& count = fields_.front();
    const bool wide_count = count.length == Length::l || count.length == Length::ll ||
                            count.length == Length::j || count.length == Length::z ||
                            count.length == Length::t;
    if (count.conversion != Conversion::decimal || !count.word || count.width > 8 ||
        (count.length != Length::none && !wide_count) || count.literal_end > 16) {
        return;
    }
    ScheduleShape shape;
    shape.before_count_length = static_cast<std::uint8_t>(count.literal_end);
    std::copy_n(literals_.data(), count.literal_end, shape.before_count.data());
    shape.count_width = static_cast<std::uint8_t>(count.width);
    std::size_t at = 0;
    for (std::size_t i = 1; i < fields_.size(); ++i) {
        const Field& money = fields_[i];
        const std::size_t literal = money.literal_end - money.literal_start;
        if (money.conversion != Conversion::fixed || !money.word || money.width != 9 ||
            literal > 16) {
            return;
        }
        std::copy_n(literals_.data() + money.literal_start, literal, shape.rest.data() + at);
        at += literal;
        shape.money_at[i - 1] = static_cast<std::uint8_t>(at);
        std::fill_n(shape.rest.data() + at, 9, ' ');
        at += 9;
    }
    const std::size_t last = fields_.back().literal_end;
    if (literal_length_ - last > 16) {
        return;
    }
    std::copy_n(literals_.data() + last, literal_length_ - last, shape.rest.data() + at);
    at += literal_length_ - last;
    shape.rest_length = static_cast<std::uint8_t>(at);
    schedule_shape_ = shape;
    const std::size_t money = fields_.size() - 1;
    static constexpr ScheduleRowsWriter narrow[] = {&PreparedFormat::write_schedule_rows<1, true>,
                                                    &PreparedFormat::write_schedule_rows<2, true>,
                                                    &PreparedFormat::write_schedule_rows<3, true>,
                                                    &PreparedFormat::write_schedule_rows<4, true>,
                                                    &PreparedFormat::write_schedule_rows<5, true>};
    static constexpr ScheduleRowsWriter wide[] = {&PreparedFormat::write_schedule_rows<1, false>,
                                                  &PreparedFormat::write_schedule_rows<2, false>,
                                                  &PreparedFormat::write_schedule_rows<3, false>,
                                                  &PreparedFormat::write_schedule_rows<4, false>,
                                                  &PreparedFormat::write_schedule_rows<5, false>};
    static_assert(std::size(narrow) == most_schedule_money);
    schedule_rows_ = (wide_count ? wide : narrow)[money - 1];
}

namespace {

// What a schedule's row writer needs of its shape, taken into locals once a batch: a store
// through a char* could be to anything, and would have it all loaded again.
struct ShapeInHand {
    const char* before_count;
    const char* rest;
    std::array<std::uint8_t, 5> money_at;
    std::size_t before;
    std::size_t rest_length;
    std::size_t width;
};

// The count of the row before, its characters and their span, when that row was written by
// the code below: the next row's count is mostly one more, and its characters the same but
// for the last.
struct CountInHand {
    std::int64_t count = 0;
    std::uint64_t text = 0;
    std::size_t span = 0;  // none: no row before was written here
};

// One row of a schedule (see write_schedule_rows); nullptr when it is not for this code.
template <std::size_t Money, bool NarrowCount>
[[gnu::always_inline]] inline char* write_one_schedule_row(char* p, const double* amounts,
                                                           std::int64_t count,
                                                           const ShapeInHand& shape,
                                                           CountInHand& last) {
    if constexpr (NarrowCount) {
        count = static_cast<int>(count);
    }
    // None, negative, or beyond eight digits: the general way.
    bool general = static_cast<std::uint64_t>(count - 1) >= 100000000 - 1;
    std::uint64_t count_word = 0;
    std::size_t span = shape.width;
    // The characters' word ends in the last digit (the top byte as stored): one more than the
    // count before with a last digit below 9 is that count's word with its top byte one more.
    constexpr std::uint64_t last_digit = std::uint64_t{1} << 56;
    if (last.span != 0 && count == last.count + 1 && (last.text >> 56) != '9') {
        count_word = last.text + last_digit;
        span = last.span;
    } else if (count < 10000 && shape.width >= 4) {
        // Four digits at most, in a field of four places or more: one lookup.
        count_word =
            0x20202020U | std::uint64_t{blanked_four[static_cast<std::size_t>(general ? 1 : count)]}
                              << 32;
    } else {
        const DigitText digits = digit_text(static_cast<std::uint32_t>(general ? 1 : count));
        count_word = digits.text;
        span = std::max(shape.width, static_cast<std::size_t>(digits.shown));
    }
    last = general ? CountInHand{} : CountInHand{count, count_word, span};

    std::memcpy(p, shape.before_count, 16);
    p += shape.before;
    // The count's last `span` characters of its word; what follows them is overwritten next.
    store_word(p, count_word >> (8 * (8 - span)));
    p += span;
    // The rest of the row at once (whole sixteens of it), then each amount into its place.
    constexpr std::size_t rest_copied = (Money * (16 + 9) + 16 + 15) / 16 * 16;
    std::memcpy(p, shape.rest, rest_copied);
    unsigned negative = 0;
    for (std::size_t i = 0; i < Money; ++i) {
        const Cents amount = scale_cents(amounts[i]);
        const bool beyond = amount.cents >= 100000000;
        general |= beyond;
        negative |= (amount.negative ? 1U : 0U) << i;
        write_cents_word(p + shape.money_at[i],
                         static_cast<std::uint32_t>(beyond ? 0 : amount.cents));
    }
    if (general) {
        return nullptr;
    }
    for (std::size_t i = 0; negative != 0; ++i, negative >>= 1) {
        if ((negative & 1) != 0) {
            // The characters of its own: the digits, at least three, and the point.
            const Cents amount = scale_cents(amounts[i]);
            const auto shown = static_cast<std::size_t>(scaled_length(amount.cents, 2) + 1);
            if (shown == 9) {
                return nullptr;  // no blank before the digits: the sign widens the field
            }
            p[shape.money_at[i] + 8 - shown] = '-';
        }
    }
    return p + shape.rest_length;
}

}  // namespace

template <std::size_t Money, bool NarrowCount>
std::size_t PreparedFormat::write_schedule_rows(char*& out, const Number* values, std::size_t count,
                                                const char* stop) const {
    static_assert(Money <= most_schedule_money);
    constexpr std::size_t rest_copied = (Money * (16 + 9) + 16 + 15) / 16 * 16;
    static_assert(rest_copied <= schedule_rest_room);
    const ScheduleShape& shape = schedule_shape_;
    const ShapeInHand in_hand{shape.before_count.data(), shape.rest.data(), shape.money_at,
                              shape.before_count_length, shape.rest_length, shape.count_width};
    char* p = out;
    std::size_t done = 0;
    CountInHand last;
    for (; done < count && p < stop; ++done, values += Money + 1) {
        std::array<double, Money> amounts;
        for (std::size_t i = 0; i < Money; ++i) {
            amounts[i] = values[i + 1].floating;
        }
        char* const end = write_one_schedule_row<Money, NarrowCount>(
            p, amounts.data(), values[0].integer, in_hand, last);
        if (end == nullptr) {
            break;
        }
        p = end;
    }
    out = p;
    return done;
}

std::size_t PreparedFormat::append_rows(ReportBuffer& out, const Number* rows, std::size_t count,
                                        std::size_t fill_to) const {
    const std::size_t per_row = fields_.size();
    std::size_t done = 0;
    // Room is asked for a batch of rows at a time, each row's room at the most it can take.
    constexpr std::size_t most_at_once = 64;
    while (done < count && out.size() < fill_to) {
        const std::size_t batch = std::min(count - done, most_at_once);
        char* const start = out.room(batch * scaled_row_room);
        char* end = start;
        std::size_t taken = 0;
        if (schedule_rows_ != nullptr) {
            taken = (this->*schedule_rows_)(end, rows + done * per_row, batch,
                                            start + (fill_to - out.size()));
        }
        out.commit(end);
        done += taken;
        if (taken < batch && out.size() < fill_to) {
            append_numbers(out, rows + done * per_row);  // a row for the general way
            ++done;
        }
    }
    return done;
}

void PreparedFormat::append_numbers(ReportBuffer& out, const Number* row) const {
    if (scaled_row_fits_) {
        if (const char* end = write_numbers(out.room(scaled_row_room), row)) {
            out.commit(end);
            return;
        }
    }
    append_wide_numbers(out, row);
}

void PreparedFormat::append_numbers(std::string& out, const Number* row) const {
    if (scaled_row_fits_) {
        std::array<char, scaled_row_room>
            formed{};  // zeroed: the compiler cannot see it is written first
        if (const char* end = write_numbers(formed.data(), row)) {
            out.append(formed.data(), static_cast<std::size_t>(end - formed.data()));
            return;
        }
    }
    append_wide_numbers(out, row);
}

template <typename Out>
void PreparedFormat::append_wide_numbers(Out& out, const Number* row) const {
    // On the stack for the rows reports write; a format of more fields than that is no report's.
    std::array<Value, 32> small{};
    std::vector<Value> large;
    Value* packed = small.data();
    if (fields_.size() > small.size()) {
        large.resize(fields_.size());
        packed = large.data();
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        packed[i].kind = field_kind(fields_[i].conversion);
        if (packed[i].kind == Value::Kind::floating) {
            packed[i].floating = row[i].floating;
        } else if (packed[i].kind == Value::Kind::text) {
            packed[i].text = {row[i].text, std::strlen(row[i].text)};
        } else {
            packed[i].integer = row[i].integer;
        }
    }
    append_values(out, packed);
}

namespace {

// Copies of a few bytes, sixteen at a time, as fill_short fills: a copy may read as far past
// the end of what it copies (the literals carry that slack).
char* copy_short(char* out, const char* from, std::size_t length) {
    std::memcpy(out, from, 16);
    for (std::size_t i = 16; i < length; i += 16) {
        std::memcpy(out + i, from + i, 16);
    }
    return out + length;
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
        if (const char* end = write_fields<false>(row.data(), values)) {
            out.append(row.data(), static_cast<std::size_t>(end - row.data()));
            return;
        }
    }
    append_in_place(out, longest(values), [&](char* p) { return write_fields<true>(p, values); });
}

void PreparedFormat::append_values(ReportBuffer& out, const Value* values) const {
    char* const start = out.room(longest(values) + overshoot);
    out.commit(write_fields<true>(start, values));
}

inline char* PreparedFormat::write_scaled_field(char* p, const Field& field, double value) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    if (field.word) {
        const Cents scaled = scale_cents(value);
        if (scaled.cents < 100000000) {
            // The field ends in the nine characters of its digits, made from tables: the
            // spaces before them, then the characters, then the sign.
            constexpr std::size_t word_length = 9;
            const auto width = static_cast<std::size_t>(field.width);
            if (width > word_length) {
                p = fill_short(p, width - word_length, ' ');
            }
            write_cents_word(p, static_cast<std::uint32_t>(scaled.cents));
            if (scaled.negative) {
                // The characters of its own: the digits, at least three, and the point.
                const auto shown = static_cast<std::size_t>(scaled_length(scaled.cents, 2) + 1);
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
    return write_scaled_fixed(p, field, value);
}

inline char* PreparedFormat::write_integer_field(char* p, const Field& field,
                                                 std::int64_t raw) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    if (field.conversion == Conversion::character) {
        const auto c = static_cast<char>(static_cast<unsigned char>(raw));
        return write_text(p, field, &c, 1, line_ends_ == LineEnds::crlf);
    }
    const Magnitude number = narrowed(field.length, field.conversion == Conversion::decimal, raw);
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
    return write_integer(p, field, number, field.conversion == Conversion::hexadecimal);
}

char* PreparedFormat::write_text_field(char* p, const Field& field, const Value::Text& text) const {
    p = copy_short(p, literals_.data() + field.literal_start,
                   field.literal_end - field.literal_start);
    std::size_t shown = text.size;
    if (field.precision >= 0) {
        shown = std::min(shown, static_cast<std::size_t>(field.precision));
    }
    return write_text(p, field, text.data, shown, line_ends_ == LineEnds::crlf);
}

char* PreparedFormat::write_text_field(char* p, const Field& field, const char* text) const {
    const std::size_t length = std::strlen(text);
    return length <= static_text_room ? write_text_field(p, field, {text, length}) : nullptr;
}

char* PreparedFormat::finish_row(char* p) const {
    const std::uint32_t start = fields_.empty() ? 0 : fields_.back().literal_end;
    return copy_short(p, literals_.data() + start, literal_length_ - start);
}

template <bool Wide, typename Values>
char* PreparedFormat::write_fields(char* p, const Values* values) const {
    // Every field's writer inlined in one loop: a row's four amounts and its number cost no
    // call each, and the fields' work overlaps.
    for (const Field& field : fields_) {
        const Values value = *values++;
        if (field.conversion == Conversion::fixed) {
            char* const next = write_scaled_field(p, field, value.floating);
            if (Wide && next == nullptr) {
                p = write_fixed(copy_short(p, literals_.data() + field.literal_start,
                                           field.literal_end - field.literal_start),
                                field, value.floating);
                continue;
            }
            p = next;
        } else if (field.conversion == Conversion::text) {
            p = write_text_field(p, field, value.text);
        } else {
            p = write_integer_field(p, field, value.integer);
            continue;
        }
        if (p == nullptr) {
            return nullptr;
        }
    }
    return finish_row(p);
}

}  // namespace korva::console
