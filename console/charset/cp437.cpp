// The code page 437 table and the UTF-8 conversions built on it.
#include "console/cp437.h"

#include <array>
#include <initializer_list>
#include <string_view>
#include <unordered_map>

namespace korva::console {
namespace {

// Unicode for every code page 437 code; 0x00-0x1F and 0x7F are the glyphs the text screen
// shows for them (0x00 and 0xFF show as blanks).
// Eight codes a row, as the code page is usually shown.
// clang-format off
constexpr std::array<char32_t, 256> unicode_of = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};
// clang-format on

const std::unordered_map<char32_t, std::uint8_t>& code_of() {
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        // Printable ASCII first, so a blank is 0x20 and not 0x00.
        for (int code = 255; code >= 0; --code) {
            map[unicode_of[code]] = static_cast<std::uint8_t>(code);
        }
        map[U' '] = 0x20;
        return map;
    }();
    return table;
}

// The letter each Latin letter of U+00C0-U+024F and U+1E00-U+1EFF is written on, blank where
// there is none: the first letter of the character's Unicode decomposition, or for a letter
// that has none, the one under its stroke, bar or hook (Ł on L, đ on d, ø on o, ı on i) or the
// first of a ligature (æ on a, ß on s). Sixty-four characters a line.
// clang-format off
constexpr std::string_view latin_bases =
    "AAAAAAACEEEEIIIIDNOOOOO OUUUUY saaaaaaaceeeeiiiidnooooo ouuuuy y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNn NnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"
    "bB     Cc DDd    F G   IKkl  Nn Oo  Pp     tTtTUu VYyZz         "
    "    DDdLLlNNnAaIiOoUuUuUuUuUu AaAa    GgKkOoOo  jDDdGg  NnAa    "
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt  Hh    ZzAaEeOoOoOoOoYylntj  ACcLTs"
    "z  BU EeJj  RrYy";
constexpr std::string_view latin_additional_bases =
    "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
    "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
    "WwWwWwWwWwXxXxYyZzZzZzhtwyas    AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
    "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy      ";
// clang-format on

// The base letter of a Latin letter, 0 for any other character.
char latin_base(char32_t ch) {
    struct Block {
        char32_t from;
        std::string_view bases;
    };
    for (const Block& block : {Block{0x00C0, latin_bases}, Block{0x1E00, latin_additional_bases}}) {
        if (ch >= block.from && ch - block.from < block.bases.size() &&
            block.bases[ch - block.from] != ' ') {
            return block.bases[ch - block.from];
        }
    }
    return 0;
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) {
    return unicode_of[code];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) {
        return static_cast<std::uint8_t>(ch);
    }
    const auto& table = code_of();
    if (auto found = table.find(ch); found != table.end()) {
        return found->second;
    }
    return std::nullopt;
}

char cp437_to_ascii(std::uint8_t code) {
    if (code >= 0x20 && code < 0x7F) {
        return static_cast<char>(code);
    }
    switch (unicode_of[code]) {
        case 0x2500:
        case 0x2550:
        case 0x2564:
        case 0x2565:
        case 0x2567:
        case 0x2568:
        case 0x2534:
        case 0x252C:
        case 0x2569:
        case 0x2566:
            return '-';
        case 0x2502:
        case 0x2551:
        case 0x2561:
        case 0x2562:
        case 0x255E:
        case 0x255F:
            return '|';
        case 0x2591:
        case 0x2592:
        case 0x2593:
        case 0x2588:
        case 0x2584:
        case 0x2580:
        case 0x258C:
        case 0x2590:
        case 0x25A0:
            return '#';
        case 0x0020:
        case 0x00A0:
            return ' ';
        // Arrows and pointers by the way they point.
        case 0x2192:
        case 0x25BA:
        case 0x00BB:
            return '>';
        case 0x2190:
        case 0x25C4:
        case 0x00AB:
            return '<';
        case 0x2191:
        case 0x25B2:
            return '^';
        case 0x2193:
        case 0x25BC:
            return 'v';
        case 0x2195:
        case 0x21A8:
            return '|';
        case 0x2194:
            return '-';
        case 0x00AA:
            return 'a';
        case 0x00BA:
            return 'o';
        case 0x2022:
        case 0x2219:
        case 0x00B7:
            return '.';
        default:
            break;
    }
    const char32_t u = unicode_of[code];
    if (const char base = latin_base(u); base != 0) {
        return base;
    }
    if (u >= 0x2500 && u <= 0x257F) {
        return '+';  // corners, tees and crossings
    }
    if (u >= 0x20 && u < 0x7F) {
        return static_cast<char>(u);
    }
    return '?';
}

std::uint8_t cp437_stand_in(char32_t ch) {
    if (const auto code = unicode_to_cp437(ch)) {
        if (*code >= 0x20 && *code != 0x7F) {
            return *code;
        }
        // A glyph of a control code (→, ♪) must not arrive as the control: its ASCII stand-in.
        return static_cast<std::uint8_t>(cp437_to_ascii(*code));
    }
    if (const char base = latin_base(ch); base != 0) {
        return static_cast<std::uint8_t>(base);
    }
    return '?';
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        append_utf8(out, unicode_of[c]);
    }
    return out;
}

std::string utf8_to_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = decode_utf8(text.substr(i));
        i += step.length;
        if (step.kind != Utf8Step::Kind::character) {
            out += '?';
        } else if (step.character < 0x80) {
            out += static_cast<char>(step.character);
        } else {
            const auto code = unicode_to_cp437(step.character);
            const char c = cp437_to_ascii(code ? *code : cp437_stand_in(step.character));
            out += c >= 0x20 && c < 0x7F ? c : '?';
        }
    }
    return out;
}

std::string utf8_to_cp437(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Step step = decode_utf8(text.substr(i));
        i += step.length;
        if (step.kind != Utf8Step::Kind::character) {
            out += '?';  // one for each broken sequence
        } else if (step.character < 0x80) {
            out += static_cast<char>(step.character);
        } else if (auto code = unicode_to_cp437(step.character)) {
            out += static_cast<char>(*code);
        } else {
            out += static_cast<char>(cp437_stand_in(step.character));
        }
    }
    return out;
}

}  // namespace korva::console
