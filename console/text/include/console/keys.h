// Turns the bytes a keyboard sends into the console's key codes, fed a few bytes at a time so
// tests need no terminal and no clock. UTF-8 characters arrive as their code page 437 codes
// where code page 437 has them (others, and invalid UTF-8, are dropped); the escape sequences
// of arrow, function and editing keys are recognised, and those that move through text
// (Up, Down, PgUp, PgDn, Home, End) delivered as key codes above 255, the rest dropped; a lone ESC
// is told apart from the start of a sequence by a timeout the caller signals with timeout().
//
// CR and LF are both Enter (a CR LF pair counts once, as pasted text may carry it); DEL (0x7F)
// and BS are backspace. Every other byte below 0x80 is delivered as it is, Ctrl-C (3) and
// Ctrl-Z (26) included. The same decoder serves a raw terminal and lines read from a pipe.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace korva::console {

class KeyDecoder {
  public:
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
    static Step escape_step(std::string_view rest);
    static std::size_t csi_length(std::string_view rest);
    static std::optional<int> navigation_key(std::string_view body);
    static std::size_t control_string_length(std::string_view rest);
    static Step character_step(std::string_view rest);
    std::string held_;
    std::deque<int> keys_;
    bool last_was_cr_ = false;
};

}  // namespace korva::console
