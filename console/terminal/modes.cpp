// The undo stack of the terminal host's changes, and the terminal modes it sets.
#include "modes.h"

#include <unistd.h>

#include <utility>

#include "signals.h"

namespace korva::console {

void Changes::push(std::function<void()> apply, std::function<void()> undo,
                   bool reapply_on_resume) {
    apply();
    changes_.push_back({std::move(apply), std::move(undo), reapply_on_resume});
}

void Changes::push_undo(std::function<void()> undo) {
    changes_.push_back({nullptr, std::move(undo), false});
}

void Changes::unwind(bool for_suspend) {
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        if (!for_suspend || change->reapply_on_resume) {
            change->undo();
        }
    }
}

void Changes::unwind_all() {
    unwind(false);
    changes_.clear();
}

void Changes::unwind_for_suspend() {
    unwind(true);
}

void Changes::reapply() {
    for (auto& change : changes_) {
        if (change.reapply_on_resume) {
            change.apply();
        }
    }
}

void Changes::push_modes(int fd, const termios& saved, const termios& changed) {
    push([fd, changed] { ::tcsetattr(fd, TCSANOW, &changed); },
         [fd, saved] { ::tcsetattr(fd, TCSANOW, &saved); }, true);
    crash_guard::modes(fd, saved);
}

termios raw_modes(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

termios keys_only_modes(const termios& saved) {
    termios keys_only = saved;
    keys_only.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    // Ctrl-\ and the flow-control keys come as keys too: the decoder takes Ctrl-\ as Ctrl-C and
    // drops Ctrl-S and Ctrl-Q, so that no key freezes the output or ends the program otherwise.
    keys_only.c_iflag &= ~static_cast<tcflag_t>(IXON);
    keys_only.c_cc[VQUIT] = _POSIX_VDISABLE;
    keys_only.c_cc[VMIN] = 1;
    keys_only.c_cc[VTIME] = 0;
    return keys_only;
}

}  // namespace korva::console
