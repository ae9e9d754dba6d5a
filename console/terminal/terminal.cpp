// The real terminal. Three ways of running meet here:
//   - standard input and output both terminals: the screen is taken over (raw input, the
//     alternate screen where the terminal has one, no autowrap) and the grid is drawn as frames
//     by the renderer; at the end the screen is cleared, so that on a terminal without an
//     alternate screen the shell's prompt does not come up among the leftovers;
//   - output a terminal, input not (keys fed from a pipe or a file): the screen is drawn the
//     same way but on the terminal's own screen, left readable above the shell's prompt when
//     the program ends; the terminal stays in its line mode, only its echo is switched off so
//     that keys typed on it cannot scribble over the drawing, and Ctrl-C there still ends the
//     program;
//   - output no terminal, or a terminal whose description (terminfo, by TERM) says it cannot
//     have its cursor moved: no escape sequence is ever written; the console's transcript goes
//     to standard output instead. A terminal on the input side then gives keys one at a time
//     without its own echo (its signal keys still work) where the transcript may come back to
//     it (the same terminal, a pipe: korva | tee log), for the transcript shows what is typed
//     and with the terminal's echo too every answer would show twice; with the output a file,
//     the terminal keeps its line mode and its echo.
//
// Ctrl-L repaints the whole screen at any prompt, after another program wrote over it.
//
// Every change made to the terminal is pushed on a stack with its undo. The stack is unwound at
// the end and before a suspend, and applied again on resume. Signal handlers only note the
// signal and wake, through a pipe, whichever poll the program waits in: for a key, for room on
// the output, for the print command. The code around each poll acts on it.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/line_editor.h"
#include "console/renderer.h"
#include "console/terminal_facts.h"

namespace korva::console {
namespace {

// What the signal handlers share with the program. A handler may touch nothing but plain flags
// of static storage and write(2), so this state cannot live in the Terminal object; only one
// Terminal exists at a time (the constructor refuses a second).
volatile std::sig_atomic_t signal_caught[NSIG];
volatile std::sig_atomic_t any_signal_caught;
volatile std::sig_atomic_t wake_fd = -1;
bool terminal_active = false;

extern "C" void note_signal(int sig) {
    const int saved_errno = errno;
    signal_caught[sig] = 1;
    any_signal_caught = 1;
    if (wake_fd >= 0) {
        const char byte = 0;
        // A full pipe already holds a wake-up; nothing to do about a failed write here.
        [[maybe_unused]] const ssize_t n = ::write(wake_fd, &byte, 1);
    }
    errno = saved_errno;
}

// The signals that end the program once the terminal is given back, each by its own default
// action, looked at in this order: a kill's SIGTERM, Ctrl-C's SIGINT, the quit (Ctrl-\ on a
// terminal in its line mode), and every other one whose default ends a program and that it can
// be sent (a kill -USR1, timeout -s ALRM, a CPU-time limit's SIGXCPU).
constexpr int ending_signals[] = {SIGTERM, SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// A crash (a fault in the program, or an abort) cannot run the undo stack: the program's state
// is not to be trusted then. What the handler needs to give the terminal back is kept ready
// here instead, as plain data: the modes to put back and the bytes that leave the screen as it
// was found. The handler sets them, then the crash takes its own course. The bytes that enter
// the screen wait to go out with the first frame (see hold); until they have, the handler sends
// them first, so that the terminal sees what it would have seen had they gone out at once.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
termios crash_modes;
volatile std::sig_atomic_t crash_modes_fd = -1;
char crash_held[32];
volatile std::sig_atomic_t crash_held_length = 0;
char crash_bytes[128];
volatile std::sig_atomic_t crash_bytes_length = 0;
volatile std::sig_atomic_t crash_bytes_fd = -1;

extern "C" void give_back_on_crash(int sig) {
    if (crash_bytes_fd >= 0 && crash_held_length > 0) {
        [[maybe_unused]] const ssize_t n =
            ::write(crash_bytes_fd, crash_held, static_cast<std::size_t>(crash_held_length));
    }
    if (crash_bytes_fd >= 0 && crash_bytes_length > 0) {
        [[maybe_unused]] const ssize_t n =
            ::write(crash_bytes_fd, crash_bytes, static_cast<std::size_t>(crash_bytes_length));
    }
    if (crash_modes_fd >= 0) {
        ::tcsetattr(crash_modes_fd, TCSANOW, &crash_modes);
    }
    // The handler was reset on entry: the signal now ends the program by its default action.
    ::raise(sig);
}

bool take_signal(int sig) {
    if (signal_caught[sig] == 0) {
        return false;
    }
    signal_caught[sig] = 0;
    return true;
}

constexpr int escape_timeout_ms = 50;           // how long a lone ESC waits for the rest of a key
constexpr long frame_interval_ns = 33'000'000;  // at most about 30 frames a second
constexpr unsigned progress_check_every = 256;  // output_progress reads the clock this often
constexpr std::size_t transcript_limit = 64 * 1024;
constexpr int ctrl_c = 3;
constexpr int ctrl_d = 4;  // the end of input on a terminal in its line mode
constexpr int ctrl_l = 12;

long long monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string output_failure_text(int error) {
    return std::string("cannot write to standard output: ") + std::strerror(error);
}

// A pipe or a socket may lead back to the terminal (korva | tee log); a file does not, and the
// terminal's own echo is then the only sight of what is typed.
bool output_may_show(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Output that can no longer reach anyone (closed, a broken pipe, a terminal gone) ends the
// session as the end of input does, with a note on standard error for whoever can still read
// it; any other failure (a full disk, say) is an error the program ends with.
bool output_is_gone(int error) {
    return error == EPIPE || error == EBADF || error == EIO || error == ENXIO;
}

}  // namespace

struct Terminal::Impl {
    struct Change {
        std::function<void()> apply;
        std::function<void()> undo;
        bool reapply_on_resume;  // terminal modes are; signal dispositions stay through a stop
    };

    const Wording* wording = nullptr;
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
    bool screen_mode = false;           // the grid is drawn on the output terminal
    bool raw_input = false;             // keys come raw from the terminal
    bool typed_for_transcript = false;  // keys one at a time from a terminal, for a transcript
    bool keep_last_screen = false;      // drawn on the terminal's own screen, left readable
    TerminalFacts facts;

    std::vector<Change> changes;
    int pipe_read = -1;
    int pipe_write = -1;

    KeyDecoder decoder;
    std::deque<int> keys;
    bool input_ended = false;

    std::optional<Grid> front;  // what the terminal shows; empty when unknown
    bool message_shown = false;
    int rows = screen_rows;
    int columns = screen_columns;

    std::string transcript_buffer;
    bool output_dead = false;
    std::string failure_note;  // said on standard error once the terminal is given back
    unsigned progress_calls = 0;
    long long last_frame_ns = 0;

    // Writes `data`, taking what is written off its front. The wait for room on the output is
    // made in poll, not inside write (a pipe that poll found room in takes a piece of PIPE_BUF
    // without waiting; a terminal that fills in the middle of a piece gives back what it took
    // when a signal comes), so a reader that stops reading cannot hold the program past a
    // signal: with `watch` set, a noted signal or a key typed on a raw terminal ends the wait
    // with `wake_up`. A deadline (0: none) bounds the wait with ETIMEDOUT. Returns 0 once all
    // is written, or the errno.
    static constexpr int wake_up = -1;
    static constexpr std::size_t write_piece = 4096;  // PIPE_BUF: fits where poll saw room
    int write_out(std::string_view& data, bool watch, long long deadline_ns) {
        while (!data.empty()) {
            pollfd fds[3] = {{out, POLLOUT, 0}, {pipe_read, POLLIN, 0}, {in, POLLIN, 0}};
            const nfds_t count = !watch ? 1 : raw_input && !input_ended ? 3 : 2;
            int timeout = -1;
            if (deadline_ns != 0) {
                const long long left_ms = (deadline_ns - monotonic_ns()) / 1'000'000;
                if (left_ms <= 0) {
                    return ETIMEDOUT;
                }
                timeout = static_cast<int>(std::min<long long>(left_ms, 60'000));
            }
            const int ready = ::poll(fds, count, timeout);
            if (ready < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return errno;
            }
            if (ready == 0) {
                continue;  // the deadline is checked at the top
            }
            if (count > 1 && ((fds[1].revents & POLLIN) || (count > 2 && fds[2].revents != 0))) {
                return wake_up;
            }
            if (fds[0].revents & POLLNVAL) {
                return EBADF;
            }
            if (fds[0].revents == 0) {
                continue;
            }
            const ssize_t n = ::write(out, data.data(), std::min(data.size(), write_piece));
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                continue;
            }
            return n < 0 ? errno : EIO;
        }
        return 0;
    }

    // While output waits: a signal that ends the program, or Ctrl-C typed, ends it now; any
    // other signal stays noted for the next look, after the write.
    void check_ending_signals() {
        char drain[64];
        while (::read(pipe_read, drain, sizeof drain) > 0) {
        }
        if (raw_input && !input_ended) {
            read_ahead();
            check_break();
        }
        if (any_signal_caught != 0) {
            end_if_asked();
        }
    }

    // Ends the program for a noted signal that asks for it (SIGHUP as the end of input).
    void end_if_asked() {
        for (const int sig : ending_signals) {
            if (take_signal(sig)) {
                throw Interrupted{sig};
            }
        }
        if (take_signal(SIGHUP)) {
            throw InputEnded{};
        }
    }

    // What the take-over would write before the first frame (the alternate screen, autowrap
    // off) waits here and goes out in the same write as whatever is written next, in the same
    // order: the terminal gets the same bytes, and a start is spared a wait and a write each.
    std::string held;
    void hold(std::string_view data) {
        crash_held_length = 0;
        if (held.size() + data.size() <= sizeof crash_held) {
            std::copy(data.begin(), data.end(), crash_held + held.size());
        }
        held += data;
        if (held.size() <= sizeof crash_held) {
            crash_held_length = static_cast<std::sig_atomic_t>(held.size());
        }
    }
    // `data` with the held bytes in front of it (in `joined`); the held bytes count as sent.
    std::string_view with_held(std::string_view data, std::string& joined) {
        if (held.empty()) {
            return data;
        }
        joined.swap(held);
        joined += data;
        return joined;
    }
    void sent_held() { crash_held_length = 0; }

    void emit(std::string_view data) {
        if (output_dead) {
            throw InputEnded{};
        }
        std::string joined;
        data = with_held(data, joined);
        int error = 0;
        while ((error = write_out(data, true, 0)) == wake_up) {
            check_ending_signals();
        }
        sent_held();
        if (error != 0) {
            output_dead = true;
            if (output_is_gone(error)) {
                failure_note = output_failure_text(error) + "; the program ends";
                throw InputEnded{};
            }
            throw std::runtime_error(output_failure_text(error));
        }
    }

    // For the way out and a suspend: failures are past caring about, a dead output is not
    // retried, and an output nobody reads is given up after a moment, not waited for.
    static constexpr long long quiet_wait_ns = 300'000'000;
    void emit_quietly(std::string_view data) {
        std::string joined;
        data = with_held(data, joined);
        if (!output_dead && write_out(data, false, monotonic_ns() + quiet_wait_ns) != 0) {
            output_dead = true;
        }
        sent_held();
    }

    void push(std::function<void()> apply, std::function<void()> undo, bool reapply) {
        apply();
        changes.push_back({std::move(apply), std::move(undo), reapply});
    }

    // For a change already made: only its undo is kept. Such changes are signal dispositions,
    // which stay through a stop, so a resume has nothing of theirs to apply again.
    void push_undo(std::function<void()> undo) {
        changes.push_back({nullptr, std::move(undo), false});
    }

    // Gives `sig` the disposition `handler` with `flags` and returns the one it replaces, read
    // by the same call, so no signal can come between the reading and the setting.
    static struct sigaction set_disposition(int sig, void (*handler)(int), int flags) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = flags;
        struct sigaction old {};
        sigaction(sig, &action, &old);
        return old;
    }

    // Sets a disposition and keeps its undo.
    void replace_disposition(int sig, void (*handler)(int), int flags) {
        const struct sigaction old = set_disposition(sig, handler, flags);
        push_undo([sig, old] { sigaction(sig, &old, nullptr); });
    }

    // A signal the program was started with ignored (nohup, a background job) stays so: it is
    // put back at once, and if it came in that moment, it is forgotten, as being ignored it
    // would have been.
    void install_handler(int sig, bool unless_ignored) {
        // SA_RESTART: other code's plain reads and writes go on undisturbed.
        const struct sigaction old = set_disposition(sig, note_signal, SA_RESTART);
        if (unless_ignored && old.sa_handler == SIG_IGN) {
            sigaction(sig, &old, nullptr);
            signal_caught[sig] = 0;
            return;
        }
        push_undo([sig, old] { sigaction(sig, &old, nullptr); });
    }

    void take_over() {
        make_wake_pipe();
        const bool in_tty = ::isatty(in) == 1;
        const bool out_tty = ::isatty(out) == 1;
        if (out_tty) {
            if (const auto described = terminal_facts_from_environment()) {
                facts = *described;
                screen_mode = true;
            }
        }
        keep_last_screen = screen_mode && !in_tty;
        typed_for_transcript = !screen_mode && in_tty && (out_tty || output_may_show(out));
        install_signal_handlers();
        set_terminal_modes(in_tty);
        if (screen_mode) {
            enter_screen();
        }
        guard_against_crashes();
    }

    // The pipe through which the signal handlers wake the poll in read_key; it never blocks,
    // and no program the print command starts inherits it.
    void make_wake_pipe() {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("cannot set up the terminal: ") +
                                     std::strerror(errno));
        }
        // Started with standard input or output closed, the pipe would get descriptor 0 or 1
        // and the program would read its own wake-ups, or its own output, as keys. Those stay
        // closed, to be seen as the end of input and a vanished output. (The copy keeps the
        // pipe's O_NONBLOCK, which belongs to the pipe, not to the descriptor.)
        for (int i = 0; i < 2; ++i) {
            if (fds[i] <= STDERR_FILENO) {
                const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
                const int error = errno;
                ::close(fds[i]);
                if (moved < 0) {
                    ::close(fds[1 - i]);
                    throw std::runtime_error(std::string("cannot set up the terminal: ") +
                                             std::strerror(error));
                }
                fds[i] = moved;
            }
        }
        pipe_read = fds[0];
        pipe_write = fds[1];
        wake_fd = pipe_write;
    }

    void install_signal_handlers() {
        // A reader gone (SIGPIPE) or a file-size limit reached (SIGXFSZ) must not kill the
        // program with the terminal taken over: ignored, they come back from write as EPIPE and
        // EFBIG, a failure like any other, told to the user.
        for (const int sig : {SIGPIPE, SIGXFSZ}) {
            replace_disposition(sig, SIG_IGN, 0);
        }
        // The terminal is given back before the signal's own ending.
        for (const int sig : ending_signals) {
            install_handler(sig, true);
        }
        install_handler(SIGHUP, true);
        if (screen_mode) {
            install_handler(SIGWINCH, false);
        }
        if (screen_mode || typed_for_transcript) {
            install_handler(SIGTSTP, true);
            install_handler(SIGCONT, false);
        }
    }

    // Raw keys from an input terminal under a drawn screen; with keys from elsewhere, only the
    // output terminal's echo is switched off. Under a transcript, an input terminal gives keys
    // one at a time without its echo; its signal keys and its output's line ends stay.
    void set_terminal_modes(bool in_tty) {
        termios saved{};
        if (screen_mode && in_tty && ::tcgetattr(in, &saved) == 0) {
            raw_input = true;
            termios raw = saved;
            raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                  IGNCR | ICRNL | IXON);
            raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
            raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
            raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
            raw.c_cflag |= CS8;
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            push_modes(in, saved, raw);
        } else if (typed_for_transcript && ::tcgetattr(in, &saved) == 0) {
            termios keys_only = saved;
            keys_only.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
            keys_only.c_cc[VMIN] = 1;
            keys_only.c_cc[VTIME] = 0;
            push_modes(in, saved, keys_only);
        } else if (screen_mode && ::tcgetattr(out, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
            push_modes(out, saved, quiet);
        }
    }

    // TCSANOW, never TCSAFLUSH: keys typed ahead of the program are kept.
    void push_modes(int fd, const termios& saved, const termios& changed) {
        push([fd, changed] { ::tcsetattr(fd, TCSANOW, &changed); },
             [fd, saved] { ::tcsetattr(fd, TCSANOW, &saved); }, true);
        crash_modes = saved;
        crash_modes_fd = fd;
    }

    // Ready for a crash: the modes are kept by push_modes, the bytes are the way out the undo
    // stack sends. Not under AddressSanitizer, whose own handler reports the fault.
    void guard_against_crashes() {
#if !defined(__SANITIZE_ADDRESS__)
        if (way_out.size() <= sizeof crash_bytes) {
            std::copy(way_out.begin(), way_out.end(), crash_bytes);
            crash_bytes_length = static_cast<std::sig_atomic_t>(way_out.size());
            crash_bytes_fd = out;
        }
        // Undone once the handlers are: nothing is left for a crash to give back then.
        push_undo([] {
            crash_modes_fd = -1;
            crash_bytes_fd = -1;
            crash_bytes_length = 0;
            crash_held_length = 0;
        });
        for (const int sig : crash_signals) {
            replace_disposition(sig, give_back_on_crash, SA_RESETHAND | SA_NODEFER);
        }
#endif
    }

    // The bytes that give the screen back, in one piece for the undo and the crash handler
    // alike; empty where no screen is drawn.
    std::string way_out;

    // The alternate screen (unless the last screen is to stay readable) and autowrap off,
    // where the terminal has them, held for the first frame, and the size to draw on. Frames
    // hide the cursor and set colours: the way out shows it, resets them and clears the
    // screen (or leaves the last one readable), then turns autowrap back on and leaves the
    // alternate screen.
    void enter_screen() {
        const bool alternate = facts.alternate_screen && !keep_last_screen;
        way_out = render_end(facts, keep_last_screen);
        if (facts.switches_autowrap) {
            way_out += escape::autowrap_on;
        }
        if (alternate) {
            way_out += escape::leave_alternate_screen;
        }
        push(
            [this, alternate] {
                if (alternate) {
                    hold(escape::enter_alternate_screen);
                }
                if (facts.switches_autowrap) {
                    hold(escape::autowrap_off);
                }
            },
            [this] { emit_quietly(way_out); }, true);
        query_size();
    }

    void unwind(bool for_suspend) {
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if (!for_suspend || change->reapply_on_resume) {
                change->undo();
            }
        }
        if (!for_suspend) {
            changes.clear();
        }
    }

    void reapply() {
        for (auto& change : changes) {
            if (change.reapply_on_resume) {
                change.apply();
            }
        }
        query_size();
    }

    void query_size() {
        winsize ws{};
        if (::ioctl(out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            columns = ws.ws_col;
        } else {
            rows = screen_rows;
            columns = screen_columns;
        }
        front.reset();
        message_shown = false;
    }

    bool too_small() const {
        return rows < screen_rows || columns < screen_columns;
    }

    void draw(const Grid& grid) {
        if (!screen_mode) {
            return;
        }
        if (too_small()) {
            if (!message_shown) {
                emit(render_message(
                    wording->window_too_small(screen_columns, screen_rows, columns, rows), columns,
                    rows, facts));
                message_shown = true;
            }
            return;
        }
        const std::string bytes = render_frame(front ? &*front : nullptr, grid, facts);
        if (!bytes.empty()) {
            emit(bytes);
        }
        front = grid;
        last_frame_ns = monotonic_ns();
    }

    void flush_transcript() {
        if (transcript_buffer.empty()) {
            return;
        }
        std::string pending;
        pending.swap(transcript_buffer);
        emit(pending);
    }

    // Stops the program as the shell asked (SIGTSTP): the terminal is given back first, and on
    // return from the stop everything is applied again and the screen repainted.
    void suspend() {
        unwind(true);
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigemptyset(&dflt.sa_mask);
        struct sigaction mine {};
        sigaction(SIGTSTP, &dflt, &mine);
        std::raise(SIGTSTP);
        // Continued.
        sigaction(SIGTSTP, &mine, nullptr);
        take_signal(SIGCONT);
        reapply();
    }

    // Acts on the signals noted since the last look.
    void handle_signals() {
        if (any_signal_caught == 0) {
            return;
        }
        any_signal_caught = 0;
        char drain[64];
        while (::read(pipe_read, drain, sizeof drain) > 0) {
        }
        end_if_asked();
        if (take_signal(SIGTSTP)) {
            suspend();
        }
        if (take_signal(SIGCONT)) {
            // Stopped some other way (SIGSTOP): whatever the terminal went through meanwhile,
            // put the modes back and repaint.
            reapply();
        }
        if (take_signal(SIGWINCH)) {
            query_size();
        }
    }

    void read_input() {
        char buffer[4096];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n > 0) {
            decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // End of the file or pipe, or the terminal hung up (EIO).
            decoder.timeout();
            input_ended = true;
        }
        while (const auto key = decoder.next()) {
            keys.push_back(*key);
        }
    }

    // Ctrl-C typed on the terminal ends the program at once, whatever was typed before it, as
    // Ctrl-Break did. Keys from a file take effect in their turn instead.
    void check_break() {
        if (raw_input && std::find(keys.begin(), keys.end(), ctrl_c) != keys.end()) {
            keys.clear();
            throw Interrupted{SIGINT};
        }
    }

    // Blocks until input, a signal or the lone-ESC timeout. Input that has ended is not
    // waited for: only a signal can then end the wait.
    void wait_for_input() {
        pollfd fds[2] = {{pipe_read, POLLIN, 0}, {input_ended ? -1 : in, POLLIN, 0}};
        const int timeout = decoder.holding() ? escape_timeout_ms : -1;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                return;
            }
            throw std::runtime_error(std::string("cannot wait for the keyboard: ") +
                                     std::strerror(errno));
        }
        if (ready == 0) {
            decoder.timeout();
            while (const auto key = decoder.next()) {
                keys.push_back(*key);
            }
            return;
        }
        if (fds[1].revents & POLLNVAL) {
            input_ended = true;  // standard input was closed
        } else if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            read_input();
        }
    }

    // Keys the host acts on itself: Ctrl-L repaints (and is no key of the program), Ctrl-D
    // typed for a transcript ends the input as it would in the terminal's line mode.
    void take_host_keys() {
        while (!keys.empty() &&
               (keys.front() == ctrl_l || (typed_for_transcript && keys.front() == ctrl_d))) {
            if (keys.front() == ctrl_d) {
                keys.clear();
                input_ended = true;
                return;
            }
            keys.pop_front();
            front.reset();
            message_shown = false;
        }
    }

    // Keys typed while the window is too small wait there, unseen and not acted on, until the
    // window is large enough to show what they do. Once the terminal is gone (its input ended)
    // no window will grow, and the keys go on.
    bool holding_keys() const {
        return screen_mode && raw_input && too_small() && !input_ended;
    }

    // Reads what has been typed without waiting, during long output.
    void read_ahead() {
        pollfd p{in, POLLIN, 0};
        if (!input_ended && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            read_input();
        }
    }
};

Terminal::Terminal(const Wording& wording) : impl_(std::make_unique<Impl>()) {
    impl_->wording = &wording;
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
        t.check_break();
        t.take_host_keys();
        if (!t.keys.empty() && !t.holding_keys()) {
            const int key = t.keys.front();
            t.keys.pop_front();
            if (key == ctrl_c) {
                throw Interrupted{SIGINT};
            }
            return key;
        }
        if (t.input_ended) {
            throw InputEnded{};
        }
        t.draw(screen);
        t.flush_transcript();
        // Keys typed while the frame went out were read with it (to see Ctrl-C at once): they
        // are taken before any wait.
        if (!t.keys.empty() || t.input_ended) {
            continue;
        }
        t.wait_for_input();
    }
}

void Terminal::output_progress(const Grid& screen) {
    Impl& t = *impl_;
    t.handle_signals();
    if (++t.progress_calls % progress_check_every != 0 || !t.screen_mode) {
        return;
    }
    if (monotonic_ns() - t.last_frame_ns < frame_interval_ns) {
        return;
    }
    if (t.raw_input) {
        t.read_ahead();
        t.check_break();
    }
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
    const long long deadline = monotonic_ns() + static_cast<long long>(timeout_ms) * 1'000'000;
    for (;;) {
        t.handle_signals();
        if (t.raw_input) {
            t.read_ahead();
            t.check_break();
        }
        if (how.escape_ends) {
            if (const auto escape = std::find(t.keys.begin(), t.keys.end(), key::escape);
                escape != t.keys.end()) {
                t.keys.erase(escape);
                return Waited::escape;
            }
        }
        if (how.tell && waiting_screen() != nullptr) {
            t.draw(*waiting_screen());
        }
        t.flush_transcript();
        pollfd fds[3] = {{fd, POLLIN, 0}, {t.pipe_read, POLLIN, 0}, {t.in, POLLIN, 0}};
        const nfds_t count = t.raw_input && !t.input_ended ? 3 : 2;
        const long long left_ms = (deadline - monotonic_ns()) / 1'000'000;
        if (left_ms <= 0) {
            return Waited::timed_out;
        }
        const bool holding = t.raw_input && t.decoder.holding();
        const int ready = ::poll(
            fds, count,
            static_cast<int>(holding ? std::min<long long>(left_ms, escape_timeout_ms) : left_ms));
        if (ready < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error(std::string("cannot wait for the printer command: ") +
                                     std::strerror(errno));
        }
        if (ready > 0 && fds[0].revents != 0) {
            return Waited::ready;
        }
        if (ready == 0 && holding) {
            t.decoder.timeout();
            while (const auto key = t.decoder.next()) {
                t.keys.push_back(*key);
            }
        }
    }
}

void Terminal::note_for_exit(std::string_view line) {
    Impl& t = *impl_;
    if (!t.failure_note.empty()) {
        t.failure_note += "; ";
    }
    t.failure_note += line;
}

bool Terminal::wants_transcript() const {
    return !impl_->screen_mode;
}

void Terminal::transcript(std::string_view utf8) {
    Impl& t = *impl_;
    if (t.screen_mode) {
        return;
    }
    t.transcript_buffer += utf8;
    if (t.transcript_buffer.size() >= transcript_limit) {
        t.flush_transcript();
    }
}

void Terminal::flush() {
    impl_->flush_transcript();
}

void Terminal::finish(const Grid& screen) {
    if (impl_->keep_last_screen) {
        impl_->draw(screen);
    }
}

void Terminal::restore() {
    Impl& t = *impl_;
    if (!t.transcript_buffer.empty()) {
        t.emit_quietly(t.transcript_buffer);
        t.transcript_buffer.clear();
    }
    t.unwind(false);
    if (!t.failure_note.empty()) {
        // Standard error is often the terminal whose output may be stuck: the note waits for
        // room no longer than the way out does.
        const std::string line =
            std::string(program_invocation_short_name) + ": " + t.failure_note + "\n";
        pollfd p{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(Impl::quiet_wait_ns / 1'000'000)) > 0) {
            // Nothing is left to tell a failure of this last line to.
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
        }
        t.failure_note.clear();
    }
    // The signals' state is let go, so that another Terminal starts afresh.
    wake_fd = -1;
    if (t.pipe_read >= 0) {
        ::close(t.pipe_read);
        ::close(t.pipe_write);
        t.pipe_read = -1;
        t.pipe_write = -1;
    }
    for (auto& flag : signal_caught) {
        flag = 0;
    }
    any_signal_caught = 0;
    terminal_active = false;
}

}  // namespace korva::console
