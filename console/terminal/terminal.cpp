// The real terminal. Two ways of running meet here:
//   - standard input and output both terminals: the screen is taken over (raw input, the
//     alternate screen where the terminal has one, no autowrap) and the grid is drawn as frames
//     by the renderer; at the end the screen is cleared, so that on a terminal without an
//     alternate screen the shell's prompt does not come up among the leftovers. A window smaller
//     than the screen (80 x 24, the 77 x 25 of some terminals' default font) shows it through a
//     view that follows the cursor, down and across;
//   - either of them no terminal (answers from a pipe or a file, output to one), or an output
//     terminal whose description (terminfo, by TERM) says it cannot have its cursor moved: no
//     escape sequence is ever written; the console's transcript goes to standard output
//     instead, so that what was answered from a pipe stays readable in the terminal and its
//     scrollback. A terminal on the input side then gives keys one at a time without its own
//     echo (its interrupt key still works) where the transcript may come back to it (the same
//     terminal, a pipe: korva | tee log), for the transcript shows what is typed and with the
//     terminal's echo too every answer would show twice; with the output a file, the terminal
//     keeps its line mode and its echo.
//
// Text goes out in the locale's character set, UTF-8 or ASCII stand-ins, and typed text is read
// in it. Ctrl-L repaints the whole screen at any prompt, after another program wrote over it.
// Ctrl-D ends the input as the end of a pipe does. An output whose reader has gone ends the
// program at once, not at the next write.
//
// The pieces, each in its own file: the writer (output.h), the keyboard (input.h), the signals
// (signals.h) and the undo of every change made to the terminal (modes.h). This file decides the
// way of running and puts the pieces together: it draws the frames and acts on what the signals
// and the keys ask.
#include "console/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "console/line_editor.h"
#include "console/renderer.h"
#include "console/terminal_facts.h"
#include "input.h"
#include "modes.h"
#include "output.h"
#include "signals.h"

namespace korva::console {
namespace {

bool terminal_active = false;

// The ways of running, as the top of this file tells them.
enum class Way {
    full_screen,       // both terminals: raw keys, the screen taken over
    transcript_typed,  // a transcript; keys typed on a terminal one at a time, no echo
    transcript,        // a transcript; the terminal, if any, keeps its line mode
};

bool draws(Way way) {
    return way == Way::full_screen;
}

// The smallest window the screen is shown in: a smaller one sees the screen through a view that
// follows the cursor, down and across (the renderer's View). Below this, too little of a
// question and its answer would show to follow the dialogue: the window is asked to grow.
constexpr int least_rows = 12;
constexpr int least_columns = 40;

// A pipe or a socket may lead back to the terminal (korva | tee log); a file does not, and the
// terminal's own echo is then the only sight of what is typed.
bool output_may_show(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

struct Terminal::Impl final : OutputWatch {
    const Wording* wording = nullptr;
    bool paints_background = false;
    Way way = Way::transcript;
    TerminalFacts facts;
    Charset transcript_charset = Charset::utf8;
    // A transcript on a terminal ends on a line of its own, so that the shell's prompt does not
    // come up after the last question.
    bool transcript_on_terminal = false;
    bool transcript_at_line_start = true;
    HighHalf single_byte{};  // the input's single-byte set, where the locale has one
    Changes changes;
    SignalWatch signals;
    TerminalInput input{STDIN_FILENO};
    TerminalOutput output{STDOUT_FILENO};
    FramePacing pacing;

    std::optional<Grid> front;  // what the terminal shows; empty when unknown
    View view;                  // the part of the screen the window shows
    bool message_shown = false;
    int rows = screen_rows;
    int columns = screen_columns;
    // The bytes that give the screen back, in one piece for the undo and the crash handler
    // alike; empty where no screen is drawn.
    std::string way_out;

    // While output waits: a signal that ends the program, or Ctrl-C typed, ends it now; any
    // other signal stays noted for the next look, after the write.
    int wake_fd() const override { return signals.wake_fd(); }
    int key_fd() const override { return input.watched_fd(); }
    void woken() override {
        signals.drain();
        if (input.watched_fd() >= 0) {
            input.read_ahead();
            input.check_break();
        }
        if (signals.any()) {
            signals.end_if_asked();
        }
    }

    void take_over() {
        signals.open();
        termios in_modes{};
        termios out_modes{};
        const bool in_tty = ::tcgetattr(STDIN_FILENO, &in_modes) == 0;
        const bool out_tty = ::tcgetattr(output.fd(), &out_modes) == 0;
        const LocaleCharset charset = locale_charset_from_environment();
        transcript_charset = charset.output;
        if (charset.single_byte) {
            single_byte = *charset.single_byte;
            input.read_single_byte(single_byte);
        }
        std::optional<TerminalFacts> described;
        if (in_tty && out_tty) {
            described = terminal_facts_from_environment(charset.output);
        }
        if (described) {
            facts = *described;
            facts.paints_background = paints_background;
            way = Way::full_screen;
        } else {
            way = in_tty && (out_tty || output_may_show(output.fd())) ? Way::transcript_typed
                                                                      : Way::transcript;
        }
        transcript_on_terminal = out_tty && way != Way::full_screen;
        input.set_kind(
            {.raw = way == Way::full_screen, .typed_one_by_one = way == Way::transcript_typed});
        signals.install(changes, draws(way), way != Way::transcript);
        switch (way) {
            case Way::full_screen:
                changes.push_modes(STDIN_FILENO, in_modes, raw_modes(in_modes));
                break;
            case Way::transcript_typed:
                changes.push_modes(STDIN_FILENO, in_modes, keys_only_modes(in_modes));
                break;
            case Way::transcript:
                break;
        }
        if (draws(way)) {
            enter_screen();
        }
        signals.guard_against_crashes(changes, output.fd(), way_out);
    }

    // The alternate screen and autowrap off, where the terminal has them, held for the first
    // frame, and the size to draw on. Frames hide the cursor and set colours: the way out shows
    // it, resets them and clears the screen, then turns autowrap back on and leaves the
    // alternate screen.
    void enter_screen() {
        const bool alternate = facts.alternate_screen;
        way_out = render_end(facts, false);
        if (facts.switches_autowrap) {
            way_out += escape::autowrap_on;
        }
        if (alternate) {
            way_out += escape::leave_alternate_screen;
        }
        changes.push(
            [this, alternate] {
                if (alternate) {
                    output.hold(escape::enter_alternate_screen);
                }
                if (facts.switches_autowrap) {
                    output.hold(escape::autowrap_off);
                }
            },
            [this] { output.emit_quietly(way_out); }, true);
        query_size();
    }

    void query_size() {
        winsize ws{};
        if (::ioctl(output.fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            columns = ws.ws_col;
        } else {
            rows = screen_rows;
            columns = screen_columns;
        }
        repaint();
        // The keys read before the window became too small are those it keeps.
        if (!holding_keys()) {
            kept_while_small.reset();
        } else if (!kept_while_small) {
            kept_while_small = input.keys().size();
        }
    }

    // The next frame draws the whole screen.
    void repaint() {
        front.reset();
        message_shown = false;
    }

    bool too_small() const { return rows < least_rows || columns < least_columns; }

    void draw(const Grid& grid) {
        if (!draws(way)) {
            return;
        }
        if (too_small()) {
            if (!message_shown) {
                output.emit(render_message(
                                wording->window_too_small(least_columns, least_rows, columns, rows),
                                columns, rows, facts),
                            *this);
                message_shown = true;
            }
            return;
        }
        // The view follows the cursor; where it moved, every row it shows is drawn afresh.
        if (const View next = view_following(grid, rows, columns); next != view) {
            view = next;
            front.reset();
        }
        const std::string bytes = render_frame(front ? &*front : nullptr, grid, facts, view);
        if (!bytes.empty()) {
            output.emit(bytes, *this);
        }
        front = grid;
        pacing.drawn();
    }

    // Acts on the signals noted since the last look.
    void handle_signals() {
        if (!signals.any()) {
            return;
        }
        signals.clear();
        signals.end_if_asked();
        if (signals.take(SIGTSTP)) {
            signals.stop_as_asked(changes);
            query_size();
        }
        if (signals.take(SIGCONT)) {
            // Stopped some other way (SIGSTOP): whatever the terminal went through meanwhile,
            // put the modes back and repaint.
            changes.reapply();
            query_size();
        }
        if (signals.take(SIGWINCH)) {
            query_size();
        }
    }

    // On a raw terminal: keys typed meanwhile are read, and a Ctrl-C among them ends the
    // program now.
    void look_for_break() {
        if (input.raw()) {
            input.read_ahead();
            input.check_break();
        }
    }

    // While the window is too small the program waits: keys typed ahead before it shrank wait
    // with it, and keys typed while the notice is up are dropped, as the notice says, for they
    // would answer questions no one can see. Ctrl-C among them still ends the program at once.
    // Once the terminal is gone (its input ended) no window will grow, and the keys go on.
    bool holding_keys() const { return draws(way) && input.raw() && too_small() && !input.ended(); }
    std::optional<std::size_t> kept_while_small;  // the keys typed before the window shrank

    void drop_keys_typed_while_small() {
        std::deque<int>& keys = input.keys();
        if (holding_keys() && kept_while_small && keys.size() > *kept_while_small) {
            keys.resize(*kept_while_small);
        }
    }

    void flush_transcript() { output.flush_transcript(*this); }
};

Terminal::Terminal(const Wording& wording, bool paints_background)
    : impl_(std::make_unique<Impl>()) {
    impl_->wording = &wording;
    impl_->paints_background = paints_background;
    if (terminal_active) {
        throw std::logic_error("only one terminal can be taken over at a time");
    }
    terminal_active = true;
    try {
        impl_->take_over();
    } catch (...) {
        restore();
        throw;
    }
}

Terminal::~Terminal() {
    restore();
}

int Terminal::read_key(const Grid& screen) {
    Impl& t = *impl_;
    for (;;) {
        t.handle_signals();
        t.input.check_break();
        if (t.input.take_host_keys()) {
            t.repaint();
        }
        t.drop_keys_typed_while_small();
        auto& keys = t.input.keys();
        if (!keys.empty() && !t.holding_keys()) {
            const int key = keys.front();
            keys.pop_front();
            if (key == host_key::ctrl_c) {
                throw Interrupted{SIGINT};
            }
            return key;
        }
        if (t.input.ended()) {
            throw InputEnded{};
        }
        t.draw(screen);
        t.flush_transcript();
        // Keys typed while the frame went out were read with it (to see Ctrl-C at once): they
        // are taken before any wait. Keys held for a window too small are not: the wait reads
        // what comes after them, Ctrl-C or Ctrl-\ among it.
        if ((!keys.empty() && !t.holding_keys()) || t.input.ended()) {
            continue;
        }
        if (const short gone = t.input.wait(t.signals.wake_fd(), t.output.fd()); gone != 0) {
            // A terminal that hung up sends its SIGHUP too: that is the end of the input.
            t.handle_signals();
            t.output.reader_gone(gone);
        }
    }
}

void Terminal::output_progress(const Grid& screen) {
    Impl& t = *impl_;
    t.handle_signals();
    if (!t.pacing.due() || !draws(t.way)) {
        return;
    }
    t.look_for_break();
    t.draw(screen);
}

bool Terminal::wait_readable(int fd, int timeout_ms) {
    return wait_for_device(fd, timeout_ms, {}) == Waited::ready;
}

// Keys typed meanwhile are read as they come (Ctrl-C ends the program at once) and kept for
// the program, but for the escape key that ends the wait; a lone ESC is told from the start of
// a key's sequence as at a prompt.
Host::Waited Terminal::wait_for_device(int fd, int timeout_ms, DeviceWait how) {
    Impl& t = *impl_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        t.handle_signals();
        t.look_for_break();
        if (how.escape_ends) {
            std::deque<int>& keys = t.input.keys();
            if (const auto escape = std::find(keys.begin(), keys.end(), key::escape);
                escape != keys.end()) {
                keys.erase(escape);
                return Waited::escape;
            }
        }
        if (how.tell && waiting_screen() != nullptr) {
            t.draw(*waiting_screen(how.escape_ends));
        }
        t.flush_transcript();
        pollfd fds[3] = {
            {fd, POLLIN, 0}, {t.signals.wake_fd(), POLLIN, 0}, {t.input.watched_fd(), POLLIN, 0}};
        const long long left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
        if (left_ms <= 0) {
            return Waited::timed_out;
        }
        const bool holding = t.input.raw() && t.input.holding();
        const int ready = ::poll(fds, 3, t.input.wait_ms(static_cast<int>(left_ms)));
        if (ready < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error(std::string("cannot wait for the printer command: ") +
                                     std::strerror(errno));
        }
        if (ready > 0 && fds[0].revents != 0) {
            return Waited::ready;
        }
        if (ready == 0 && holding) {
            t.input.time_out();
        }
    }
}

void Terminal::note_for_exit(std::string_view line) {
    impl_->output.note(line);
}

bool Terminal::keys_stop_a_wait() const {
    return impl_->input.raw();
}

int Terminal::rows_shown() const {
    const Impl& t = *impl_;
    return draws(t.way) && !t.too_small() ? std::min(t.rows, screen_rows) : screen_rows;
}

int Terminal::window_rows() const {
    const Impl& t = *impl_;
    return draws(t.way) && !t.too_small() ? std::min(t.rows, tallest_view) : screen_rows;
}

bool Terminal::wants_transcript() const {
    return !draws(impl_->way);
}

void Terminal::transcript(std::string_view utf8) {
    Impl& t = *impl_;
    if (draws(t.way)) {
        return;
    }
    if (!utf8.empty()) {
        t.transcript_at_line_start = utf8.back() == '\n';
    }
    if (t.transcript_charset == Charset::ascii) {
        t.output.transcript(utf8_to_ascii(utf8), t);
    } else {
        t.output.transcript(utf8, t);
    }
}

void Terminal::flush() {
    impl_->flush_transcript();
}

void Terminal::restore() {
    Impl& t = *impl_;
    t.output.flush_transcript_quietly();
    if (t.transcript_on_terminal && !t.transcript_at_line_start) {
        t.output.emit_quietly("\n");
    }
    t.changes.unwind_all();
    t.output.tell_note();
    // The signals' state is let go, so that another Terminal starts afresh.
    t.signals.close();
    terminal_active = false;
}

}  // namespace korva::console
