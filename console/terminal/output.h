// The terminal host's writer: everything that goes to standard output (frames, the transcript,
// the way out) goes through here, and so does the one line left for standard error at the end.
#pragma once

#include <string>
#include <string_view>

namespace korva::console {

// What a wait for room on the output watches besides: the wake-up pipe of the signal handlers
// and, on a raw terminal, the keyboard. When either has something, woken() acts on it (and may
// throw, to end the program) and the wait goes on.
class OutputWatch {
  public:
    virtual int wake_fd() const = 0;
    virtual int key_fd() const = 0;  // -1: no keyboard to watch
    virtual void woken() = 0;

  protected:
    ~OutputWatch() = default;
};

class TerminalOutput {
  public:
    explicit TerminalOutput(int fd) : fd_(fd) {}
    int fd() const { return fd_; }

    // Bytes to go out in the same write as whatever is written next, in the same order (what
    // the take-over writes before the first frame): the terminal gets the same bytes, and a
    // start is spared a wait and a write each.
    void hold(std::string_view data);

    // Writes all of `data`, waiting for room as long as it takes, with `watch` heard meanwhile.
    // Output that can no longer reach anyone (closed, a broken pipe, a terminal gone) ends the
    // program at once (OutputGone), with a note for standard error; any other failure (a full
    // disk, say) is a std::runtime_error the program ends with. Once failed, the output is not
    // tried again.
    void emit(std::string_view data, OutputWatch& watch);
    // The output's reader has gone, as its poll `events` (POLLERR, POLLHUP, POLLNVAL) tell while
    // the program waits for something else: the program ends as at a failed write.
    [[noreturn]] void reader_gone(short events);
    // For the way out and a suspend: failures are past caring about, a dead output is not
    // retried, and an output nobody reads is given up after a moment, not waited for.
    void emit_quietly(std::string_view data);

    // The transcript is gathered and sent in pieces of transcript_limit.
    void transcript(std::string_view utf8, OutputWatch& watch);
    void flush_transcript(OutputWatch& watch);
    void flush_transcript_quietly();

    // A line for whoever started the program, said on standard error once the terminal is
    // given back (by tell_note); lines noted earlier come first, joined by "; ".
    void note(std::string_view line);
    void tell_note();

  private:
    static constexpr std::size_t transcript_limit = 64 * 1024;
    int write_out(std::string_view& data, OutputWatch* watch, long long deadline_ns);
    std::string_view with_held(std::string_view data, std::string& joined);
    void sent_held();

    int fd_;
    bool dead_ = false;
    std::string held_;
    std::string transcript_;
    std::string note_;
};

}  // namespace korva::console
