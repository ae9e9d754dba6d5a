// Report channels: the screen, the print spooler and disk files.
//
// A channel keeps the report as the program wrote it (code page 437, "\n" line ends) until it
// leaves for its device; only then is it turned into device text: "\n" becomes CR LF, and any
// byte that is not printable ASCII, CR, LF or TAB becomes the UTF-8 of its code page 437
// glyph. Keeping the program's own bytes means a report that cannot reach its device can
// still be shown on the console exactly as it would have been shown there in the first place.
//
// Failures of the outside world never lose a report silently: the user gets one line saying
// what failed and why, and the report (or the part of it not yet delivered) goes to the
// console instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/channel.h"
#include "console/console.h"
#include "console/device_text.h"
#include "console/print_command.h"

namespace korva::console {
namespace {

// Writes all of `bytes`, through partial writes and interruptions; 0 or the errno. `written`
// counts what reached the descriptor, all of it or not.
int write_all(int fd, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        written += static_cast<std::size_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

struct OutputChannel::State {
    Kind kind = Kind::console;
    std::string name;  // as opened, for messages

    // Disk file: the descriptor; `buffer` holds the report text not yet written to it, and
    // `file_size` counts the device text that has reached the file.
    int fd = -1;
    std::string buffer;
    std::size_t file_size = 0;

    // Printer: the whole report, handed to lp at close; a temporary file keeps memory small
    // for a long schedule. It holds the job as device text, written with write(2) on its
    // descriptor only, so job_size is exactly what it holds; `buffer` keeps the report text
    // that has not reached it yet.
    std::FILE* job = nullptr;
    std::size_t job_size = 0;
    std::string lp;  // the lp program found on PATH at open

    // Moves the buffer into the job file; 0 or the errno. After a failure the job file ends
    // with the last character that reached it whole, and the buffer holds the rest.
    int flush_job() {
        std::size_t written = 0;
        const int error = write_all(fileno(job), device_text(buffer), written);
        if (error == 0) {
            job_size += written;
            buffer.clear();
            return 0;
        }
        const std::size_t whole = report_bytes_within(buffer, written);
        job_size += device_text(std::string_view(buffer).substr(0, whole)).size();
        buffer.erase(0, whole);
        return error;
    }

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // A channel dropped without close_channel (the program was interrupted) prints nothing
    // and writes nothing more: there is no one left to tell if that failed.
    ~State() {
        if (fd >= 0) {
            (void)::close(fd);
        }
        if (job != nullptr) {
            (void)std::fclose(job);
        }
    }
};

OutputChannel::OutputChannel() = default;
OutputChannel::OutputChannel(OutputChannel&&) noexcept = default;
OutputChannel& OutputChannel::operator=(OutputChannel&&) noexcept = default;
OutputChannel::~OutputChannel() = default;

OutputChannel::Kind OutputChannel::kind() const {
    return state_ ? state_->kind : Kind::closed;
}

namespace {

// A disk file is written in pieces of this size, and whenever the report pauses.
constexpr std::size_t file_buffer_size = 64 * 1024;
constexpr std::size_t message_width = 79;  // one row, without the cursor wrapping

// Tells the user one line on a fresh row: prefix, reason, suffix. A reason too long for the
// row is shortened, and should even that not do, the line's end.
void tell_user(Console& console, std::string_view prefix, std::string reason,
               std::string_view suffix) {
    const std::size_t fixed = prefix.size() + suffix.size();
    if (fixed + reason.size() > message_width && fixed + 3 < message_width) {
        reason = reason.substr(0, message_width - fixed - 3) + "...";
    }
    std::string line(prefix);
    line += reason;
    line += suffix;
    if (line.size() > message_width) {
        line = line.substr(0, message_width - 3) + "...";
    }
    if (console.screen().cursor_column != 0) {
        console.console_write("\n");
    }
    console.console_write(line);
    console.console_write("\n");
}

// A file name as a message shows it: its end, which names the file, if it is long.
std::string shown_name(const std::string& name) {
    constexpr std::size_t longest = 20;
    return name.size() > longest ? "..." + name.substr(name.size() - (longest - 3)) : name;
}

// A temporary file that lp and other children do not inherit.
std::FILE* private_tmpfile() {
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
        const int flags = ::fcntl(fileno(file), F_GETFD);
        if (flags < 0 || ::fcntl(fileno(file), F_SETFD, flags | FD_CLOEXEC) < 0) {
            const int error = errno;
            (void)std::fclose(file);
            errno = error;
            return nullptr;
        }
    }
    return file;
}

// Reads the first `size` bytes of a file in pieces, handing each to `take`, which returns 0 or
// an errno. Returns 0 or the errno of the first failure.
template <typename Take>
int read_back(int fd, std::size_t size, Take take) {
    char chunk[8192];
    std::size_t offset = 0;
    while (offset < size) {
        const ssize_t got =
            ::pread(fd, chunk, std::min(sizeof chunk, size - offset), static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return EIO;  // the file is shorter than what was written to it
        }
        if (const int error = take(std::string_view(chunk, static_cast<std::size_t>(got)))) {
            return error;
        }
        offset += static_cast<std::size_t>(got);
    }
    return 0;
}

// Shows a collected print job on the console from its start, through `show`: what reached
// the job file (device text, turned back into the report's own), then what had not yet.
template <typename Show>
void replay_job(Console& console, const OutputChannel::State& job, Show show) {
    ReportTextDecoder decoder;
    const int error =
        read_back(fileno(job.job), job.job_size, [&show, &decoder](std::string_view part) {
            show(decoder.feed(part));
            return 0;
        });
    if (error != 0) {
        tell_user(console, "(The report could not be read back: ", plain_reason(error), ".)");
        return;
    }
    show(decoder.finish());
    show(job.buffer);
}

// What a path that is not a plain disk file is, in a user's words; empty for a disk file.
std::string not_a_disk_file(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    return S_ISFIFO(mode)   ? "a pipe"
           : S_ISCHR(mode)  ? "a device"
           : S_ISBLK(mode)  ? "a disk device"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a disk file";
}

}  // namespace

// A report holds a name the user typed; on the screen it must show as typed, so report text
// bypasses the named-screen driver (bytes it still holds from earlier output go first).
void Console::show_report_text(std::string_view text) {
    settle();
    apply({ScreenDriver::Event{ScreenDriver::Event::Kind::text, std::string(text), nullptr}});
    host_.output_progress(grid_);
}

// Opens a disk file for a report, or tells why not and leaves the channel on the console. Only
// a plain disk file (or a link to one) will do: a pipe, a device or a socket would hold the
// report back or swallow it, so none is opened for writing long enough to block, or written.
void Console::open_report_file(OutputChannel::State& state) {
    state.kind = OutputChannel::Kind::console;
    const std::string shown = shown_name(state.name);
    const auto refuse = [&](const std::string& what) {
        tell_user(*this, shown + " is ", what, ", not a disk file; the report is shown here.");
    };
    struct stat info {};
    if (::stat(state.name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        refuse(not_a_disk_file(info.st_mode));
        return;
    }
    int fd = -1;
    do {
        fd = ::open(state.name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO) {
        refuse("a pipe");  // made a pipe with no reader since the look above
        return;
    }
    if (fd < 0) {
        tell_user(*this, "Could not create " + shown + " (", plain_reason(errno),
                  "); the report is shown here.");
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        (void)::close(fd);
        refuse(not_a_disk_file(info.st_mode));
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        (void)::close(fd);
        tell_user(*this, "Could not create " + shown + " (", plain_reason(error),
                  "); the report is shown here.");
        return;
    }
    state.fd = fd;
    state.kind = OutputChannel::Kind::file;
    state.buffer.reserve(file_buffer_size);
}

OutputChannel Console::open_channel(std::string_view name) {
    OutputChannel channel;
    channel.state_ = std::make_unique<OutputChannel::State>();
    OutputChannel::State& state = *channel.state_;
    state.name = std::string(name);
    if (name == "con:") {
        state.kind = OutputChannel::Kind::console;
    } else if (name == "prn:") {
        state.lp = find_lp();
        if (state.lp.empty()) {
            tell_user(*this, "", "No printer command (lp) was found",
                      "; the report is shown here.");
            state.kind = OutputChannel::Kind::console;
        } else if ((state.job = private_tmpfile()) == nullptr) {
            tell_user(*this, "Could not start the print job (", plain_reason(errno),
                      "); the report is shown here.");
            state.kind = OutputChannel::Kind::console;
        } else {
            state.kind = OutputChannel::Kind::printer;
        }
    } else {
        open_report_file(state);
    }
    return channel;
}

void Console::channel_printf(OutputChannel& channel, const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    append_vprintf(text, format, args);
    va_end(args);
    channel_write(channel, text);
}

void Console::channel_write(OutputChannel& channel, std::string_view text) {
    OutputChannel::State* state = channel.state_.get();
    // A closed channel still shows what is written to it: better on the screen than lost.
    if (state == nullptr || state->kind == OutputChannel::Kind::console) {
        show_report_text(text);
        return;
    }
    // A report to a file or the printer shows nothing for a long while: the host still gets
    // its chance to act on a signal or Ctrl-C.
    host_.output_progress(grid_);
    state->buffer += text;
    if (state->buffer.size() < file_buffer_size) {
        return;
    }
    if (state->kind == OutputChannel::Kind::file) {
        channel_flush(channel);
        return;
    }
    if (const int error = state->flush_job()) {
        // The temporary disk is full: show what was collected and go on on the console.
        tell_user(*this, "Could not collect the print job (", plain_reason(error),
                  "); the report is shown here.");
        replay_job(*this, *state, [this](std::string_view part) { show_report_text(part); });
        state->buffer.clear();
        state->kind = OutputChannel::Kind::console;
    }
}

void Console::channel_flush(OutputChannel& channel) {
    OutputChannel::State* state = channel.state_.get();
    if (state == nullptr || state->kind != OutputChannel::Kind::file || state->buffer.empty()) {
        return;
    }
    std::size_t written = 0;
    const int error = write_all(state->fd, device_text(state->buffer), written);
    state->file_size += written;
    if (error == 0) {
        state->buffer.clear();
        return;
    }
    // The file keeps what reached it; the console shows the report from the first byte that
    // did not, so that nothing is lost and nothing is shown twice.
    const std::string shown = shown_name(state->name);
    if (state->file_size == 0) {
        tell_user(*this, "Could not write " + shown + " (", plain_reason(error),
                  "); the report is shown here.");
    } else {
        tell_user(*this, shown + " holds only " + std::to_string(state->file_size) + " bytes (",
                  plain_reason(error), "); the rest is shown here.");
    }
    (void)::close(state->fd);  // the failure is already told; a second one adds nothing
    state->fd = -1;
    state->kind = OutputChannel::Kind::console;
    const std::string rest = state->buffer.substr(report_bytes_within(state->buffer, written));
    state->buffer.clear();
    show_report_text(rest);
}

void Console::close_channel(OutputChannel& channel) {
    // A file's last piece first; if that fails, the channel has become the console.
    channel_flush(channel);
    // The channel is closed from here on, whatever happens below.
    const std::unique_ptr<OutputChannel::State> state = std::move(channel.state_);
    if (state != nullptr && state->kind == OutputChannel::Kind::file) {
        const int fd = std::exchange(state->fd, -1);
        // On Linux the descriptor is gone even when close is interrupted.
        if (::close(fd) != 0 && errno != EINTR) {
            tell_user(*this, "Could not finish " + shown_name(state->name) + " (",
                      plain_reason(errno), "); the file may be incomplete.");
        }
    } else if (state != nullptr && state->kind == OutputChannel::Kind::printer) {
        const int kept = state->flush_job();
        const std::string failure = kept != 0 ? "could not keep it: " + plain_reason(kept)
                                              : run_print_command(state->lp, fileno(state->job),
                                                                  state->job_size, host_, grid_);
        if (failure.empty()) {
            // Said on the next screen, below its dialogue: this one is about to be cleared.
            notice_ = "The report was sent to the printer.";
        } else {
            // A reason that the usual frame would cut (lp killed by a signal with a long
            // name) is given whole in a shorter one.
            const std::string_view lead = "The report was not printed";
            if (lead.size() + failure.size() + 16 > message_width &&
                lead.size() + failure.size() + 3 <= message_width) {
                tell_user(*this, std::string(lead) + ": ", failure, ".");
            } else {
                tell_user(*this, std::string(lead) + " (", failure, "); here it is:");
            }
            replay_job(*this, *state, [this](std::string_view part) { show_report_text(part); });
            // The job may be longer than the screen, so the line that told why may have
            // scrolled away: the pause says again that this is the report that did not print,
            // and lets the user read it before the program goes on and clears the screen.
            drop_pending_input();
            console_write("\n\n\tNOT PRINTED (see above).  PRESS RETURN TO CONTINUE");
            char answer = 0;
            (void)console_scan("%c", &answer);
        }
    }
    drop_pending_input();
}

}  // namespace korva::console
