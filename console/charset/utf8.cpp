#include "console/utf8.h"

namespace korva::console {
namespace {

// How many bytes the sequence a lead byte starts has: 1 for ASCII, 2 to 4, 0 for a byte that
// starts none.
std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

}  // namespace

Utf8Step decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = utf8_sequence_length(lead);
    if (length == 0) {
        return {Utf8Step::Kind::invalid, 0, 1};
    }
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    std::size_t have = 1;
    // The first byte that is no continuation ends the sequence, so that a broken one does not
    // swallow what follows it.
    while (have < length && have < bytes.size() &&
           (static_cast<unsigned char>(bytes[have]) & 0xC0) == 0x80) {
        ch = (ch << 6) | (static_cast<unsigned char>(bytes[have]) & 0x3F);
        ++have;
    }
    if (have < length) {
        return {have == bytes.size() ? Utf8Step::Kind::incomplete : Utf8Step::Kind::invalid, 0,
                have};
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < smallest[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        return {Utf8Step::Kind::invalid, 0, length};
    }
    return {Utf8Step::Kind::character, ch, length};
}

void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

}  // namespace korva::console
