// The key decoder on arbitrary bytes, as a terminal or a pipe may send them: escape sequences
// cut anywhere, broken UTF-8, control strings that never end, mouse reports. The bytes are
// decoded three ways (all at once, one byte at a time, and in pieces whose lengths the bytes
// themselves choose), each ended by the timeout; the three must give the same keys, for the
// decoder must not depend on how the reads happened to split the input, but for one thing it
// reads from the split on purpose: an ESC that ends a read, followed by a byte that starts no
// sequence, is the escape key typed on its own (a terminal sends an Alt combination in one
// piece), so the pieces here never end there. Every key must be one
// the console knows (a code page 437 code, LF and DEL never as themselves, or a paging key),
// and once the timeout has come nothing is held and an Enter typed next arrives as Enter. A
// fourth run, with a timeout after every piece, must keep to the same rules.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/line_editor.h"

namespace {

using korva::console::KeyDecoder;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Feeds `bytes` in pieces, the i-th `length(i)` bytes long, with the timeout after each piece
// when `timeout_each` and after the last in any case; gives the keys decoded.
template <typename Length>
std::vector<int> decode(KeyDecoder& decoder, std::string_view bytes, Length length,
                        bool timeout_each) {
    std::vector<int> keys;
    auto take_keys = [&] {
        while (const auto key = decoder.next()) {
            keys.push_back(*key);
        }
    };
    for (std::size_t at = 0, piece = 0; at < bytes.size(); ++piece) {
        std::size_t n = std::min<std::size_t>(length(piece), bytes.size() - at);
        while (at + n < bytes.size() && bytes[at + n - 1] == '\x1b' &&
               std::string_view("[O]PX^_").find(bytes[at + n]) == std::string_view::npos) {
            ++n;  // the byte after an ESC in the same read, as a terminal sends an Alt key
        }
        decoder.feed(bytes.substr(at, n));
        at += n;
        if (timeout_each) {
            decoder.timeout();
        }
        take_keys();
    }
    decoder.timeout();
    take_keys();
    check(!decoder.holding());
    return keys;
}

void check_keys(const std::vector<int>& keys, std::string_view bytes) {
    std::size_t high_bytes = 0;
    for (const char byte : bytes) {
        high_bytes += static_cast<unsigned char>(byte) >= 0x80 ? 1 : 0;
    }
    std::size_t high_keys = 0;
    for (const int key : keys) {
        // A moving, editing or paging key (from an escape sequence of three bytes at least) or
        // a character.
        check((key >= 0 && key <= 0xFF) ||
              (key >= korva::console::key::up && key <= korva::console::key::delete_char));
        check(key != '\n' && key != 0x7F);
        high_keys += key >= 0x80 && key <= 0xFF ? 1 : 0;
    }
    // A key above 0x7F is a character of at least two UTF-8 bytes.
    check(high_keys * 2 <= high_bytes);
    check(keys.size() <= bytes.size());  // every key takes a byte of its own at least
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Piece lengths of 1 to 8, taken from the bytes in turn.
    const auto chosen = [&](std::size_t piece) {
        return 1 + static_cast<unsigned char>(bytes[piece % bytes.size()]) % 8;
    };

    KeyDecoder whole;
    const std::vector<int> keys = decode(
        whole, bytes, [&](std::size_t) { return size; }, false);
    check_keys(keys, bytes);
    KeyDecoder by_byte;
    check(decode(
              by_byte, bytes, [](std::size_t) { return std::size_t{1}; }, false) == keys);
    KeyDecoder pieces;
    check(decode(pieces, bytes, chosen, false) == keys);
    KeyDecoder timed;
    check_keys(decode(timed, bytes, chosen, true), bytes);

    // After the timeout, an Enter is an Enter whatever came before it.
    for (KeyDecoder* decoder : {&whole, &by_byte, &pieces, &timed}) {
        decoder->feed("\r");
        const auto key = decoder->next();
        check(key && *key == korva::console::key::enter && !decoder->next());
    }
    return 0;
}
