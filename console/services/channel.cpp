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
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "console/cp437.h"

extern char** environ;

namespace korva::console {
namespace {

// Writes all of `bytes`, through partial writes and interruptions; 0 or the errno.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

struct OutputChannel::State {
    Kind kind = Kind::console;
    std::string name;  // as opened, for messages

    // Disk file: the descriptor; `buffer` holds the report text not yet written to it.
    int fd = -1;
    std::string buffer;

    // Printer: the whole report, submitted to lp at close; a temporary file keeps memory small
    // for a long schedule. It is written with write(2) on its descriptor only, so job_size is
    // exactly what it holds; `buffer` keeps what has not reached it yet.
    std::FILE* job = nullptr;
    std::size_t job_size = 0;
    std::string lp;  // the lp program found on PATH at open

    // Moves the buffer into the job file; 0 or the errno.
    int flush_job() {
        if (const int error = write_all(fileno(job), buffer)) {
            return error;
        }
        job_size += buffer.size();
        buffer.clear();
        return 0;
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

std::string device_text(std::string_view report) {
    std::string out;
    out.reserve(report.size() + report.size() / 16);
    for (const char c : report) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == '\n') {
            out += "\r\n";
        } else if (byte == '\r' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            out += c;
        } else {
            append_utf8(out, cp437_to_unicode(byte));
        }
    }
    return out;
}

// errno in the few words a user of a PC would recognise, short enough for a one-row message.
std::string plain_reason(int error) {
    switch (error) {
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "disk quota used up";
        case EROFS:
            return "disk write-protected";
        case EACCES:
        case EPERM:
            return "no permission";
        case ENOENT:
            return "no such folder";
        case ENOTDIR:
            return "path is not a folder";
        case EISDIR:
            return "it is a folder";
        case EIO:
            return "device error";
        default:
            break;
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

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

// The lp program on PATH, or empty. An empty PATH entry is the current directory.
std::string find_lp() {
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) {
            end = dirs.size();
        }
        std::string dir(dirs.substr(start, end - start));
        if (dir.empty()) {
            dir = ".";
        }
        const std::string candidate = dir + "/lp";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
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

// The first line lp wrote to its standard error, as code page 437 text fit for one row.
std::string first_error_line(int fd) {
    char line[256];
    ssize_t got = -1;
    while ((got = ::pread(fd, line, sizeof line, 0)) < 0 && errno == EINTR) {
    }
    if (got <= 0) {
        return {};
    }
    std::string_view said(line, static_cast<std::size_t>(got));
    said = said.substr(0, said.find('\n'));
    std::string text = utf8_to_cp437(said);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {
            c = ' ';  // no control code of lp's reaches the screen
        } else if (c == '\xFF') {
            c = ' ';  // nor the start of a screen request
        }
    }
    return text;
}

// While it lives, children become waitable: a program started with SIGCHLD ignored (which an
// exec passes on) would otherwise have lp reaped unseen, and a job that printed be told as lost.
class ChildrenWaitable {
  public:
    ChildrenWaitable() {
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigemptyset(&dflt.sa_mask);
        restore_ = ::sigaction(SIGCHLD, &dflt, &old_) == 0;
    }
    ~ChildrenWaitable() {
        if (restore_) {
            (void)::sigaction(SIGCHLD, &old_, nullptr);
        }
    }
    ChildrenWaitable(const ChildrenWaitable&) = delete;
    ChildrenWaitable& operator=(const ChildrenWaitable&) = delete;

  private:
    struct sigaction old_ {};
    bool restore_ = false;
};

// Runs lp on the job with no shell and no arguments: the user's default printer and lp
// settings apply. Its input is the job as device text in a temporary file (no pipe, so lp
// leaving early cannot hurt us), its output never reaches the terminal: stdout goes nowhere,
// stderr is kept for the message. Returns empty on success, otherwise why it did not print.
std::string submit_job(const OutputChannel::State& job) {
    std::FILE* device = private_tmpfile();
    if (device == nullptr) {
        return "could not prepare it: " + plain_reason(errno);
    }
    int error = read_back(fileno(job.job), job.job_size, [device](std::string_view part) {
        return write_all(fileno(device), device_text(part));
    });
    if (error == 0 && ::lseek(fileno(device), 0, SEEK_SET) != 0) {
        error = errno;
    }
    if (error != 0) {
        (void)std::fclose(device);
        return "could not prepare it: " + plain_reason(error);
    }
    std::FILE* errors = private_tmpfile();
    if (errors == nullptr) {
        error = errno;
        (void)std::fclose(device);
        return "could not prepare it: " + plain_reason(error);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    error = posix_spawn_file_actions_init(&actions);
    if (error == 0) {
        error = posix_spawnattr_init(&attributes);
        if (error != 0) {
            (void)posix_spawn_file_actions_destroy(&actions);
        }
    }
    if (error != 0) {
        (void)std::fclose(device);
        (void)std::fclose(errors);
        return "lp could not be started: " + plain_reason(error);
    }
    // lp starts with every signal at its default and none blocked, whatever the terminal
    // code has arranged for this program.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);  // no disposition to reset
    sigdelset(&all, SIGSTOP);
    const char* argv0 = "lp";
    char* const argv[] = {const_cast<char*>(argv0), nullptr};
    const ChildrenWaitable waitable;
    pid_t child = -1;
    if ((error = posix_spawn_file_actions_adddup2(&actions, fileno(device), STDIN_FILENO)) == 0 &&
        (error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                                  0)) == 0 &&
        (error = posix_spawn_file_actions_adddup2(&actions, fileno(errors), STDERR_FILENO)) == 0 &&
        (error = posix_spawnattr_setsigmask(&attributes, &none)) == 0 &&
        (error = posix_spawnattr_setsigdefault(&attributes, &all)) == 0 &&
        (error = posix_spawnattr_setflags(&attributes,
                                          POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) == 0) {
        error = posix_spawn(&child, job.lp.c_str(), &actions, &attributes, argv, environ);
    }
    (void)posix_spawn_file_actions_destroy(&actions);
    (void)posix_spawnattr_destroy(&attributes);
    (void)std::fclose(device);
    if (error != 0) {
        (void)std::fclose(errors);
        return "lp could not be started: " + plain_reason(error);
    }

    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    const int wait_error = errno;
    const std::string said = first_error_line(fileno(errors));
    (void)std::fclose(errors);
    if (waited < 0) {
        return "lp could not be followed: " + plain_reason(wait_error);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    if (!said.empty()) {
        return said.rfind("lp", 0) == 0 ? said : "lp: " + said;
    }
    if (WIFSIGNALED(status)) {
        return "lp was stopped by signal " + std::to_string(WTERMSIG(status));
    }
    return "lp ended with status " + std::to_string(WEXITSTATUS(status));
}

// Shows a collected print job on the console from its start, through `show`: what reached
// the job file, then what had not yet.
template <typename Show>
void replay_job(Console& console, const OutputChannel::State& job, Show show) {
    const int error = read_back(fileno(job.job), job.job_size, [&show](std::string_view part) {
        show(part);
        return 0;
    });
    if (error != 0) {
        tell_user(console, "(The report could not be read back: ", plain_reason(error), ".)");
        return;
    }
    show(job.buffer);
}

}  // namespace

// A report holds a name the user typed; on the screen it must show as typed, so report text
// bypasses the named-screen driver (bytes it still holds from earlier output go first).
void Console::show_report_text(std::string_view text) {
    settle();
    apply({ScreenDriver::Event{ScreenDriver::Event::Kind::text, std::string(text), nullptr}});
    host_.output_progress(grid_);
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
        int fd = -1;
        do {
            fd = ::open(state.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            tell_user(*this, "Could not create " + shown_name(state.name) + " (",
                      plain_reason(errno), "); the report is shown here.");
            state.kind = OutputChannel::Kind::console;
        } else {
            state.fd = fd;
            state.kind = OutputChannel::Kind::file;
            state.buffer.reserve(file_buffer_size);
        }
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
    if (state->kind == OutputChannel::Kind::file) {
        state->buffer += text;
        if (state->buffer.size() >= file_buffer_size) {
            channel_flush(channel);
        }
        return;
    }
    state->buffer += text;
    if (state->buffer.size() < file_buffer_size) {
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
    const int error = write_all(state->fd, device_text(state->buffer));
    if (error == 0) {
        state->buffer.clear();
        return;
    }
    // What this flush held may have reached the file in part; the console gets all of it, and
    // everything after it.
    tell_user(*this, "Could not write " + shown_name(state->name) + " (", plain_reason(error),
              "); the rest is shown here.");
    (void)::close(state->fd);  // the failure is already told; a second one adds nothing
    state->fd = -1;
    state->kind = OutputChannel::Kind::console;
    const std::string rest = std::move(state->buffer);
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
        const std::string failure =
            kept != 0 ? "could not keep it: " + plain_reason(kept) : submit_job(*state);
        if (!failure.empty()) {
            tell_user(*this, "The report was not printed (", failure, "); here it is:");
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
