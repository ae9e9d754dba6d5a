// The terminal host's writer. The wait for room on the output is made in poll, not inside
// write (a pipe that poll found room in takes a piece of PIPE_BUF without waiting; a terminal
// that fills in the middle of a piece gives back what it took when a signal comes), so a
// reader that stops reading cannot hold the program past a signal or a Ctrl-C.
#include "output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "console/host.h"
#include "signals.h"

namespace korva::console {
namespace {

constexpr int wake_up = -1;
constexpr std::size_t write_piece = 4096;  // PIPE_BUF: fits where poll saw room
constexpr long long quiet_wait_ns = 300'000'000;

long long monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string output_failure_text(int error) {
    return std::string("cannot write to standard output: ") + std::strerror(error);
}

// Output that can no longer reach anyone, as opposed to one that failed.
bool output_is_gone(int error) {
    return error == EPIPE || error == EBADF || error == EIO || error == ENXIO;
}

}  // namespace

// Writes `data`, taking what is written off its front. With a `watch`, a noted signal or a
// key typed on a raw terminal ends the wait with wake_up. A deadline (0: none) bounds the
// wait with ETIMEDOUT. Returns 0 once all is written, or the errno.
int TerminalOutput::write_out(std::string_view& data, OutputWatch* watch, long long deadline_ns) {
    while (!data.empty()) {
        pollfd fds[3] = {{fd_, POLLOUT, 0},
                         {watch ? watch->wake_fd() : -1, POLLIN, 0},
                         {watch ? watch->key_fd() : -1, POLLIN, 0}};
        int timeout = -1;
        if (deadline_ns != 0) {
            const long long left_ms = (deadline_ns - monotonic_ns()) / 1'000'000;
            if (left_ms <= 0) {
                return ETIMEDOUT;
            }
            timeout = static_cast<int>(std::min<long long>(left_ms, 60'000));
        }
        const int ready = ::poll(fds, watch ? 3 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return errno;
        }
        if (ready == 0) {
            continue;  // the deadline is checked at the top
        }
        if ((fds[1].revents & POLLIN) || fds[2].revents != 0) {
            return wake_up;
        }
        if (fds[0].revents & POLLNVAL) {
            return EBADF;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        const ssize_t n = ::write(fd_, data.data(), std::min(data.size(), write_piece));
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

void TerminalOutput::hold(std::string_view data) {
    held_ += data;
    crash_guard::held(held_);
}

// `data` with the held bytes in front of it (in `joined`); the held bytes count as sent.
std::string_view TerminalOutput::with_held(std::string_view data, std::string& joined) {
    if (held_.empty()) {
        return data;
    }
    joined.swap(held_);
    joined += data;
    return joined;
}

void TerminalOutput::sent_held() {
    crash_guard::held({});
}

void TerminalOutput::reader_gone(short events) {
    dead_ = true;
    // A pipe's reader gone is POLLERR, a terminal hung up POLLHUP, a closed output POLLNVAL.
    const int error = (events & POLLNVAL) ? EBADF : (events & POLLERR) ? EPIPE : EIO;
    note(output_failure_text(error) + "; the program ends");
    throw OutputGone{};
}

void TerminalOutput::emit(std::string_view data, OutputWatch& watch) {
    if (dead_) {
        throw OutputGone{};
    }
    std::string joined;
    data = with_held(data, joined);
    int error = 0;
    while ((error = write_out(data, &watch, 0)) == wake_up) {
        watch.woken();
    }
    sent_held();
    if (error != 0) {
        dead_ = true;
        if (output_is_gone(error)) {
            note(output_failure_text(error) + "; the program ends");
            throw OutputGone{};
        }
        throw std::runtime_error(output_failure_text(error));
    }
}

void TerminalOutput::emit_quietly(std::string_view data) {
    std::string joined;
    data = with_held(data, joined);
    if (!dead_ && write_out(data, nullptr, monotonic_ns() + quiet_wait_ns) != 0) {
        dead_ = true;
    }
    sent_held();
}

void TerminalOutput::transcript(std::string_view utf8, OutputWatch& watch) {
    transcript_ += utf8;
    if (transcript_.size() >= transcript_limit) {
        flush_transcript(watch);
    }
}

void TerminalOutput::flush_transcript(OutputWatch& watch) {
    if (transcript_.empty()) {
        return;
    }
    std::string pending;
    pending.swap(transcript_);
    emit(pending, watch);
}

void TerminalOutput::flush_transcript_quietly() {
    if (!transcript_.empty()) {
        emit_quietly(transcript_);
        transcript_.clear();
    }
}

void TerminalOutput::note(std::string_view line) {
    if (!note_.empty()) {
        note_ += "; ";
    }
    note_ += line;
}

// Standard error is often the terminal whose output may be stuck: the note waits for room no
// longer than the way out does.
void TerminalOutput::tell_note() {
    if (note_.empty()) {
        return;
    }
    const std::string line = std::string(program_invocation_short_name) + ": " + note_ + "\n";
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(quiet_wait_ns / 1'000'000)) > 0) {
        // Nothing is left to tell a failure of this last line to.
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    }
    note_.clear();
}

}  // namespace korva::console
