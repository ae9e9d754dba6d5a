// The key decoder. Bytes are held until they make up a whole key, then decoded:
//   ESC [ ... final     a CSI sequence: the arrows, PgUp, PgDn, Home, End and Delete (ESC [ A,
//                       B, C, D, 5 ~, 6 ~, H, F, 1 ~, 4 ~, 7 ~, 8 ~, 3 ~, also with a modifier
//                       such as 1;5) are delivered as their key codes; the other editing and
//                       function keys and the bracketed paste markers ESC [ 200 ~ and
//                       ESC [ 201 ~ are dropped; the pasted text between the markers arrives
//                       as typed keys
//   ESC [ [ x           the Linux console's F1-F5: dropped
//   ESC O x             an SS3 sequence (arrows and F1-F4 on some terminals): the arrows, Home
//                       and End (A, B, C, D, H, F) delivered, the rest dropped
//   ESC ] ... BEL       a control string (OSC, and DCS, SOS, PM, APC: ESC P, X, ^, _), ended
//   ESC ] ... ESC \     by BEL or ST; dropped whole
//   ESC ESC, ESC CR     the ESC is the escape key on its own, and what follows it is read
//   ESC LF              as usual (an Escape and an Enter typed ahead together are both kept)
//   ESC [ M b x y       a mouse report (X10 form, three bytes of any value): dropped
//   ESC x               an Alt combination: dropped with its character, for no prompt
//                       takes such a key; but an ESC that came alone, and then x, is the
//                       escape key and x typed after it
//   ESC, then timeout() the escape key (27); should the rest of a key's CSI sequence come
//                       after all, as the next bytes, it is that key's (on a slow link)
// A character becomes its code page 437 code, or the visible stand-in code page 437 has for it
// (a base letter, '?'), so that nothing typed is lost without a trace; a combining mark is
// dropped, for the letter it belongs to came before it. Characters are read as UTF-8, or in the
// single-byte character set given (ISO-8859-1, say). Invalid or overlong UTF-8, C1 controls
// and the bytes a single-byte set leaves without a character are dropped.
// A glyph of a control code (a pasted "→") arrives as its stand-in, never as the control.
//
// Of the controls, the flow-control keys Ctrl-S and Ctrl-Q are dropped (a terminal that no
// longer obeys them still sends them), and Ctrl-\, the terminal's other interrupt key, comes
// as Ctrl-C.
#include "console/keys.h"

#include "console/cp437.h"
#include "console/line_editor.h"
#include "console/utf8.h"

namespace korva::console {
namespace {

constexpr char esc = '\x1b';
constexpr int ctrl_c = 3;
constexpr unsigned char ctrl_q = 0x11;
constexpr unsigned char ctrl_s = 0x13;
constexpr unsigned char ctrl_backslash = 0x1C;

// The code a character arrives as; none for a C1 control or a combining mark.
std::optional<int> key_of(char32_t ch) {
    if ((ch >= 0x80 && ch <= 0x9F) || (ch >= 0x0300 && ch <= 0x036F)) {
        return std::nullopt;
    }
    return cp437_stand_in(ch);
}

// A sequence of a fixed `length`: taken whole, or waited for.
std::size_t whole_or_wait(std::string_view rest, std::size_t length) {
    return rest.size() < length ? 0 : length;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    // The rest of a key's sequence that came after the timeout made its ESC the escape key, as
    // a slow link delivers it: taken as that key's sequence, never typed into an answer.
    const bool tail = escape_timed_out_ && held_.empty() && looks_like_csi_tail(bytes);
    escape_timed_out_ = false;
    if (tail) {
        held_ += esc;
    }
    // An ESC that came alone, followed by a read that starts no sequence, was the escape key
    // typed before another: a key's sequence and an Alt combination come in one piece, and
    // the key typed after Escape must not be taken for one and lost.
    if (held_.size() == 1 && held_[0] == esc && !bytes.empty() &&
        std::string_view("[O]PX^_").find(bytes[0]) == std::string_view::npos) {
        held_.clear();
        keys_.push_back(key::escape);
    }
    held_ += bytes;
    decode();
}

void KeyDecoder::timeout() {
    if (held_ == std::string(1, esc)) {
        keys_.push_back(key::escape);
        escape_timed_out_ = true;
    }
    held_.clear();  // an unfinished sequence or character will not be finished now
}

// What a key's CSI sequence sends after its ESC: "[", parameters, a final a key ends with
// (an arrow, Home, End, F1-F4, Shift-Tab, or "~" for the editing and function keys). A
// bracket typed after Escape, followed by a letter of a name, is no such thing.
bool KeyDecoder::looks_like_csi_tail(std::string_view bytes) {
    if (bytes.size() < 2 || bytes[0] != '[') {
        return false;
    }
    std::size_t j = 1;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
        ++j;
    }
    if (j == bytes.size()) {
        return j > 1;  // parameters so far: the rest of the sequence is still on its way
    }
    return std::string_view("ABCDHFPQRSZ~").find(bytes[j]) != std::string_view::npos;
}

std::optional<int> KeyDecoder::next() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

// Each step decodes the key at the start of `rest`: how many bytes it takes (0: the key is not
// whole yet, wait for more or for the timeout) and the key delivered, if any.
struct KeyDecoder::Step {
    std::size_t taken;
    std::optional<int> key;
};

KeyDecoder::Step KeyDecoder::escape_step(std::string_view rest) const {
    if (rest.size() < 2) {
        return {0, std::nullopt};  // a lone ESC or the start of a sequence
    }
    const auto second = static_cast<unsigned char>(rest[1]);
    if (second == '[' && rest.size() >= 3 && rest[2] == '[') {
        // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
        return {whole_or_wait(rest, 4), std::nullopt};
    }
    if (second == '[') {
        const std::size_t length = csi_length(rest);
        return {length, length == 0 ? std::nullopt : navigation_key(rest.substr(2, length - 2))};
    }
    if (second == 'O') {
        const std::size_t length = whole_or_wait(rest, 3);
        return {length, length == 0 ? std::nullopt : navigation_key(rest.substr(2, 1))};
    }
    if (second == ']' || second == 'P' || second == 'X' || second == '^' || second == '_') {
        return {control_string_length(rest), std::nullopt};
    }
    if (second == '\x1b' || second == '\r' || second == '\n') {
        // An Escape typed ahead of an Enter (or of another Escape) is the key on its own: the
        // Enter after it must not be lost as an Alt combination.
        return {1, key::escape};
    }
    if (second < 0x80 || single_byte_) {
        return {2, std::nullopt};
    }
    // Alt with a non-ASCII character: drop the ESC and the character, or with bytes that make
    // none only those the decoder takes as one step, so that a broken sequence does not swallow
    // the key after it.
    const Utf8Step step = decode_utf8(rest.substr(1));
    if (step.kind == Utf8Step::Kind::incomplete) {
        return {0, std::nullopt};
    }
    return {1 + step.length, std::nullopt};
}

// The key a CSI or SS3 sequence names, from its parameters and final byte (`body`, after
// ESC [ or ESC O): a modifier (";5" for Ctrl) does not change which key it is.
std::optional<int> KeyDecoder::navigation_key(std::string_view body) {
    struct Named {
        char final;
        std::string_view parameter;  // before any modifier; "1" is the same as none
        int key;
    };
    static constexpr Named named[] = {
        {'A', "", key::up},           {'B', "", key::down},     {'H', "", key::home},
        {'F', "", key::end},          {'~', "5", key::page_up}, {'~', "6", key::page_down},
        {'~', "1", key::home},        {'~', "7", key::home},    {'~', "4", key::end},
        {'~', "8", key::end},         {'D', "", key::left},     {'C', "", key::right},
        {'~', "3", key::delete_char},
    };
    if (body.empty()) {
        return std::nullopt;
    }
    const char final = body.back();
    std::string_view parameter = body.substr(0, body.size() - 1);
    parameter = parameter.substr(0, parameter.find(';'));
    if (final != '~' && parameter == "1") {
        parameter = {};
    }
    for (const Named& n : named) {
        if (n.final == final && n.parameter == parameter) {
            return n.key;
        }
    }
    return std::nullopt;
}

// Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, a final 0x40-0x7E. A malformed
// sequence is dropped up to the byte that broke it, which is then decoded on its own.
std::size_t KeyDecoder::csi_length(std::string_view rest) {
    std::size_t j = 2;
    while (j < rest.size() && static_cast<unsigned char>(rest[j]) >= 0x20 &&
           static_cast<unsigned char>(rest[j]) <= 0x3F) {
        ++j;
    }
    if (j == rest.size()) {
        return 0;
    }
    const auto final = static_cast<unsigned char>(rest[j]);
    if (final == 'M' && j == 2) {
        // A mouse report left switched on by another program: ESC [ M and three bytes of
        // button and position, which may be any bytes at all.
        return whole_or_wait(rest, 6);
    }
    return final >= 0x40 && final <= 0x7E ? j + 1 : j;
}

// A control string (a terminal's answer to a query, a title) is dropped up to its BEL or
// ESC \, however long. One left unfinished is dropped at the timeout.
std::size_t KeyDecoder::control_string_length(std::string_view rest) {
    std::size_t j = 2;
    while (j < rest.size() && rest[j] != '\a' &&
           !(rest[j] == '\x1b' && j + 1 < rest.size() && rest[j + 1] == '\\')) {
        ++j;
    }
    if (j == rest.size() || (rest[j] == '\x1b' && j + 1 == rest.size())) {
        return 0;
    }
    return j + (rest[j] == '\a' ? 1 : 2);
}

// A character of the input's character set as its key; invalid UTF-8 is dropped.
KeyDecoder::Step KeyDecoder::character_step(std::string_view rest) const {
    if (single_byte_) {
        const char32_t ch = (*single_byte_)[static_cast<unsigned char>(rest[0]) - 0x80];
        return {1, ch != 0 ? key_of(ch) : std::nullopt};
    }
    const Utf8Step step = decode_utf8(rest);
    if (step.kind == Utf8Step::Kind::incomplete) {
        return {0, std::nullopt};
    }
    std::optional<int> key;
    if (step.kind == Utf8Step::Kind::character) {
        key = key_of(step.character);
    }
    return {step.length, key};
}

void KeyDecoder::decode() {
    std::size_t i = 0;
    while (i < held_.size()) {
        const std::string_view rest = std::string_view(held_).substr(i);
        const auto byte = static_cast<unsigned char>(rest[0]);
        const bool after_cr = last_was_cr_;
        last_was_cr_ = false;
        Step step{1, std::nullopt};
        if (byte == '\x1b') {
            step = escape_step(rest);
        } else if (byte == '\r') {
            step.key = key::enter;
            last_was_cr_ = true;
        } else if (byte == '\n') {
            step.key = after_cr ? std::nullopt : std::optional<int>(key::enter);
        } else if (byte == 0x7F || byte == '\b') {
            step.key = key::backspace;
        } else if (byte == ctrl_s || byte == ctrl_q) {
            // dropped
        } else if (byte == ctrl_backslash) {
            step.key = ctrl_c;
        } else if (byte < 0x80) {
            step.key = byte;
        } else {
            step = character_step(rest);
        }
        if (step.taken == 0) {
            break;  // wait for more bytes or the timeout
        }
        i += step.taken;
        if (step.key) {
            keys_.push_back(*step.key);
        }
    }
    held_.erase(0, i);
}

}  // namespace korva::console
