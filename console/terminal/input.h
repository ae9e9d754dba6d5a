// The terminal host's keyboard: standard input read and decoded into keys, the keys the host
// acts on itself, and the wait for the next one.
#pragma once

#include <deque>

#include "console/keys.h"

namespace korva::console {

class TerminalInput {
  public:
    // How the keys come. `raw`: from a terminal in raw mode, where Ctrl-C typed ends the
    // program at once, whatever was typed before it, and keys typed during long output are
    // read as it goes (to see that Ctrl-C). `typed_one_by_one`: from a terminal that gives keys
    // one at a time for a transcript. Otherwise keys from a file or a pipe take effect in their
    // turn. In every kind, Ctrl-D ends the input there, as the end of a pipe does (a pty passes
    // the end of its own input on as Ctrl-D).
    struct Kind {
        bool raw = false;
        bool typed_one_by_one = false;
    };

    explicit TerminalInput(int fd) : fd_(fd) {}
    void set_kind(Kind kind) { kind_ = kind; }

    bool raw() const { return kind_.raw; }
    bool ended() const { return ended_; }
    // The descriptor a wait for output watches for Ctrl-C: the raw keyboard while it lasts.
    int watched_fd() const { return kind_.raw && !ended_ ? fd_ : -1; }

    std::deque<int>& keys() { return keys_; }
    // Reads typed text in a single-byte character set (see KeyDecoder); `high` must last.
    void read_single_byte(const HighHalf& high) { decoder_.read_single_byte(high); }

    // Blocks until input, a wake-up on `wake_fd`, the lone-ESC timeout or word that the reader
    // of `output_fd` has gone. Input that has ended is not waited for. Returns the poll events
    // of `output_fd` that tell its reader has gone (POLLERR, POLLHUP, POLLNVAL), else 0.
    short wait(int wake_fd, int output_fd);
    // Reads what has been typed without waiting, during long output.
    void read_ahead();
    // For a wait of the host's own (for a device) that reads keys as they come: true while a
    // lone ESC or part of a key is held, how long such a wait may block (no longer than the
    // lone-ESC timeout while one is held), and the timeout, which makes a held ESC the key.
    bool holding() const { return decoder_.holding(); }
    int wait_ms(int longest) const;
    void time_out();
    // On a raw terminal, Ctrl-C among the keys read ends the program (Interrupted{SIGINT}).
    void check_break();
    // Takes the keys the host acts on itself from the front of the queue; true when one of
    // them was Ctrl-L, which asks for the whole screen to be drawn again. At Ctrl-D the input
    // ends, and what came after it is dropped.
    bool take_host_keys();

  private:
    void read_now();
    void decoded();

    int fd_;
    Kind kind_;
    KeyDecoder decoder_;
    std::deque<int> keys_;
    bool ended_ = false;
};

}  // namespace korva::console
