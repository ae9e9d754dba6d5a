// The terminal host's keyboard.
#include "input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/host.h"

namespace korva::console {
namespace {

// How long a lone ESC waits for the rest of a key: as long as programs wait over ssh and other
// slow links, where the bytes of one key can come apart. A lone Escape takes that long to act.
constexpr int escape_timeout_ms = 500;

}  // namespace

void TerminalInput::decoded() {
    while (const auto key = decoder_.next()) {
        keys_.push_back(*key);
    }
}

void TerminalInput::read_now() {
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        // End of the file or pipe, or the terminal hung up (EIO).
        decoder_.timeout();
        ended_ = true;
    }
    decoded();
}

short TerminalInput::wait(int wake_fd, int output_fd) {
    // No events asked for on the output: poll tells of an error or a hang-up there anyway.
    pollfd fds[3] = {{wake_fd, POLLIN, 0}, {ended_ ? -1 : fd_, POLLIN, 0}, {output_fd, 0, 0}};
    const int timeout = decoder_.holding() ? escape_timeout_ms : -1;
    const int ready = ::poll(fds, 3, timeout);
    if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) {
            return 0;
        }
        throw std::runtime_error(std::string("cannot wait for the keyboard: ") +
                                 std::strerror(errno));
    }
    if (ready == 0) {
        decoder_.timeout();
        decoded();
        return 0;
    }
    if (fds[1].revents & POLLNVAL) {
        ended_ = true;  // standard input was closed
    } else if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        read_now();
    }
    return static_cast<short>(fds[2].revents & (POLLERR | POLLHUP | POLLNVAL));
}

int TerminalInput::wait_ms(int longest) const {
    return decoder_.holding() ? std::min(longest, escape_timeout_ms) : longest;
}

void TerminalInput::time_out() {
    decoder_.timeout();
    decoded();
}

void TerminalInput::read_ahead() {
    pollfd p{fd_, POLLIN, 0};
    if (!ended_ && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        read_now();
    }
}

void TerminalInput::check_break() {
    if (kind_.raw) {
        end_on_ctrl_c(keys_);
    }
}

bool TerminalInput::take_host_keys() {
    bool repaint = false;
    while (!keys_.empty()) {
        if (keys_.front() == host_key::ctrl_l) {
            keys_.pop_front();
            repaint = true;
        } else if (keys_.front() == host_key::ctrl_d) {
            keys_.clear();
            ended_ = true;
            break;
        } else {
            break;
        }
    }
    return repaint;
}

}  // namespace korva::console
