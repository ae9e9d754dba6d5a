// Turns the bytes a keyboard sends into the console's key codes, fed a few bytes at a time so
// tests need no terminal and no clock. Characters, in UTF-8 or in a single-byte character set,
// arrive as their code page 437 codes where code page 437 has them, as a visible stand-in
// where it has not (Ł as L, € as '?'); invalid UTF-8 is dropped. The escape sequences of
// arrow, function and editing keys are recognised, and those that move through text (the
// arrows, PgUp, PgDn, Home, End) and Delete delivered as key codes above 255, the rest dropped;
// a lone ESC is told apart from the start of a sequence by a timeout the caller signals with
// timeout(); the rest of a sequence that comes after that timeout is still taken as its key's.
//
// CR and LF are both Enter (a CR LF pair counts once, as pasted text may carry it); DEL (0x7F)
// and BS are backspace. Ctrl-S and Ctrl-Q are dropped, Ctrl-\ comes as Ctrl-C (3). Every
// other byte below 0x80 is delivered as it is, Ctrl-C, Ctrl-D (4, the end of a terminal's
// input, which the host acts on) and Ctrl-Z (26) included. The same decoder serves a raw
// terminal and lines read from a pipe.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace korva::console {

// The characters of the bytes 0x80 to 0xFF in a single-byte character set (for ISO-8859-1,
// U+0080 to U+00FF), 0 for a byte that stands for none.
using HighHalf = std::array<char32_t, 128>;

class KeyDecoder {
  public:
    // Bytes 0x80 and up are read as characters of the set `high` describes, each alone, not as
    // UTF-8. `high` must outlive the decoder.
    void read_single_byte(const HighHalf& high) { single_byte_ = &high; }
    void feed(std::string_view bytes);
    // No more bytes came in time (or none will come): a held lone ESC becomes the escape key,
    // and an incomplete UTF-8 character is dropped.
    void timeout();
    // True while bytes are held that more bytes may complete.
    bool holding() const { return !held_.empty(); }

    std::optional<int> next();

  private:
    struct Step;
    void decode();
    Step escape_step(std::string_view rest) const;
    static std::size_t csi_length(std::string_view rest);
    static std::optional<int> navigation_key(std::string_view body);
    static std::size_t control_string_length(std::string_view rest);
    static bool looks_like_csi_tail(std::string_view bytes);
    Step character_step(std::string_view rest) const;
    std::string held_;
    std::deque<int> keys_;
    bool last_was_cr_ = false;
    bool escape_timed_out_ = false;  // the last timeout() made a held ESC the escape key
    const HighHalf* single_byte_ = nullptr;
};

}  // namespace korva::console
