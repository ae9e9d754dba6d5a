// The key decoder. Bytes are held until they make up a whole key, then decoded:
//   ESC [ ... final     a CSI sequence (arrows, editing and function keys, bracketed paste
//                       markers ESC [ 200 ~ and ESC [ 201 ~): dropped; the pasted text between
//                       the markers arrives as typed keys
//   ESC [ [ x           the Linux console's F1-F5: dropped
//   ESC O x             an SS3 sequence (arrows and F1-F4 on some terminals): dropped
//   ESC ] ... BEL       a control string (OSC, and DCS, SOS, PM, APC: ESC P, X, ^, _), ended
//   ESC ] ... ESC \     by BEL or ST; dropped whole
//   ESC ESC, ESC CR     the ESC is the escape key on its own, and what follows it is read
//   ESC LF              as usual (an Escape and an Enter typed ahead together are both kept)
//   ESC [ M b x y       a mouse report (X10 form, three bytes of any value): dropped
//   ESC x               an Alt combination: dropped with its character, for the PC program
//                       had no such keys
//   ESC, then timeout() the escape key (27)
// A UTF-8 character becomes its code page 437 code. Characters that code page 437 lacks,
// invalid or overlong UTF-8, and characters whose code page 437 code is below 0x20 or 0x7F
// (the glyphs of the control codes: a pasted "→" must not arrive as Ctrl-Z, nor "♪" as Enter)
// are dropped.
#include "console/keys.h"

#include "console/cp437.h"
#include "console/line_editor.h"

namespace korva::console {
namespace {

constexpr char esc = '\x1b';

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that starts none.
std::size_t utf8_length(unsigned char lead) {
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

// Decodes a whole UTF-8 sequence; nullopt-like 0xFFFFFFFF for an invalid one.
constexpr char32_t invalid = 0xFFFFFFFF;
char32_t decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    char32_t ch = lead & (0x7F >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) {
            return invalid;
        }
        ch = (ch << 6) | (c & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < smallest[bytes.size()] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        return invalid;
    }
    return ch;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    held_ += bytes;
    decode();
}

void KeyDecoder::timeout() {
    if (held_ == std::string(1, esc)) {
        keys_.push_back(key::escape);
    }
    held_.clear();  // an unfinished sequence or character will not be finished now
}

std::optional<int> KeyDecoder::next() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::decode() {
    std::size_t i = 0;
    // Consumes `count` bytes; the key, if any, is delivered.
    const auto take = [&](std::size_t count, std::optional<int> key) {
        i += count;
        if (key) {
            keys_.push_back(*key);
        }
    };
    while (i < held_.size()) {
        const auto byte = static_cast<unsigned char>(held_[i]);
        const std::size_t left = held_.size() - i;
        const bool after_cr = last_was_cr_;
        last_was_cr_ = false;
        if (byte == '\x1b') {
            if (left < 2) {
                break;  // a lone ESC or the start of a sequence: wait for more or a timeout
            }
            const auto second = static_cast<unsigned char>(held_[i + 1]);
            if (second == '[' && left >= 3 && held_[i + 2] == '[') {
                // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
                if (left < 4) {
                    break;
                }
                take(4, std::nullopt);
            } else if (second == '[') {
                // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final 0x40-0x7E.
                std::size_t j = i + 2;
                while (j < held_.size() && static_cast<unsigned char>(held_[j]) >= 0x20 &&
                       static_cast<unsigned char>(held_[j]) <= 0x3F) {
                    ++j;
                }
                if (j == held_.size()) {
                    break;
                }
                const auto final = static_cast<unsigned char>(held_[j]);
                if (final == 'M' && j == i + 2) {
                    // A mouse report left switched on by another program: ESC [ M and three
                    // bytes of button and position, which may be any bytes at all.
                    if (held_.size() < j + 4) {
                        break;
                    }
                    take(j + 4 - i, std::nullopt);
                    continue;
                }
                // A malformed sequence is dropped up to the byte that broke it, which is then
                // decoded on its own.
                take(final >= 0x40 && final <= 0x7E ? j + 1 - i : j - i, std::nullopt);
            } else if (second == 'O') {
                if (left < 3) {
                    break;
                }
                take(3, std::nullopt);
            } else if (second == ']' || second == 'P' || second == 'X' || second == '^' ||
                       second == '_') {
                // A control string (a terminal's answer to a query, a title): dropped up to its
                // BEL or ESC \, however long. One left unfinished is dropped at the timeout.
                std::size_t j = i + 2;
                while (j < held_.size() && held_[j] != '\a' &&
                       !(held_[j] == '\x1b' && j + 1 < held_.size() && held_[j + 1] == '\\')) {
                    ++j;
                }
                if (j == held_.size() || (held_[j] == '\x1b' && j + 1 == held_.size())) {
                    break;
                }
                take(j + (held_[j] == '\a' ? 1 : 2) - i, std::nullopt);
            } else if (second == '\x1b' || second == '\r' || second == '\n') {
                // An Escape typed ahead of an Enter (or of another Escape) is the key on its
                // own: the Enter after it must not be lost as an Alt combination.
                take(1, key::escape);
            } else if (second < 0x80) {
                take(2, std::nullopt);
            } else {
                // Alt with a non-ASCII character: drop the ESC and the whole character.
                const std::size_t length = utf8_length(second);
                if (length != 0 && left < 1 + length) {
                    break;
                }
                take(1 + (length == 0 ? 1 : length), std::nullopt);
            }
        } else if (byte == '\r') {
            take(1, key::enter);
            last_was_cr_ = true;
        } else if (byte == '\n') {
            take(1, after_cr ? std::nullopt : std::optional<int>(key::enter));
        } else if (byte == 0x7F || byte == '\b') {
            take(1, key::backspace);
        } else if (byte < 0x80) {
            take(1, byte);
        } else {
            const std::size_t length = utf8_length(byte);
            if (length == 0) {
                take(1, std::nullopt);  // a stray continuation byte or an impossible lead
                continue;
            }
            // Stop at the first byte that is no continuation, so an invalid sequence does not
            // swallow the keys after it.
            std::size_t have = 1;
            while (have < length && have < left &&
                   (static_cast<unsigned char>(held_[i + have]) & 0xC0) == 0x80) {
                ++have;
            }
            if (have < length) {
                if (have == left) {
                    break;  // incomplete yet
                }
                take(have, std::nullopt);
                continue;
            }
            const char32_t ch = decode_utf8(std::string_view(held_).substr(i, length));
            std::optional<int> key;
            if (ch != invalid) {
                if (const auto code = unicode_to_cp437(ch);
                    code && *code >= 0x20 && *code != 0x7F) {
                    key = *code;
                }
            }
            take(length, key);
        }
    }
    held_.erase(0, i);
}

}  // namespace korva::console
