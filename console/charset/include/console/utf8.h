// UTF-8, the one decoder and the encoder. Keys from the terminal, the rows of screen files and
// text from other programs are all decoded here, strictly: a character is accepted only in its
// shortest form, never a surrogate and never beyond U+10FFFF; 0xC0, 0xC1 and 0xF5-0xFF start
// nothing, and a continuation byte must follow its lead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korva::console {

struct Utf8Step {
    enum class Kind {
        character,   // `character`, `length` bytes long
        invalid,     // `length` bytes that make no character: an impossible lead, a lead and
                     // the continuation bytes before the byte that broke its sequence, or a
                     // whole sequence that is overlong, a surrogate or out of range
        incomplete,  // a sequence that the bytes end inside; `length` is all that is there
    };
    Kind kind;
    char32_t character = 0;
    std::size_t length = 0;
};

// The step at the start of `bytes` (not empty); an ASCII byte is a character of its own.
Utf8Step decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t ch);

}  // namespace korva::console
