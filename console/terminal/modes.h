// Every change the terminal host makes to the process's surroundings (a terminal mode, a signal
// disposition, the screen taken over) is pushed here with its undo. The stack is unwound on
// every way out and before a suspend, and what a stop undid is applied again on resume. The
// terminal modes themselves, for each way of running, are made here too.
#pragma once

#include <termios.h>

#include <functional>
#include <vector>

namespace korva::console {

class Changes {
  public:
    // Makes a change now and keeps its undo. `reapply_on_resume`: undone for a suspend and
    // applied again on resume (terminal modes are; signal dispositions stay through a stop).
    void push(std::function<void()> apply, std::function<void()> undo, bool reapply_on_resume);
    // For a change already made: only its undo is kept. Such changes are signal dispositions,
    // which stay through a stop, so a resume has nothing of theirs to apply again.
    void push_undo(std::function<void()> undo);
    // Undoes every change, last first: all of them for good, or for a suspend only those a
    // resume applies again (which stay on the stack).
    void unwind_all();
    void unwind_for_suspend();
    // On resume: applies again what a suspend undid.
    void reapply();

    // Sets the modes of terminal `fd` to `changed` and keeps the undo to `saved`, which a crash
    // also puts back (see signals.h). TCSANOW, never TCSAFLUSH: keys typed ahead are kept.
    void push_modes(int fd, const termios& saved, const termios& changed);

  private:
    struct Change {
        std::function<void()> apply;
        std::function<void()> undo;
        bool reapply_on_resume;
    };
    void unwind(bool for_suspend);
    std::vector<Change> changes_;
};

// Raw keys for a screen the program draws: every byte as typed, no echo, no signal keys (the
// program reads Ctrl-C as a key and ends at once itself), no flow control (Ctrl-S would freeze
// the screen), no output processing (the renderer places every line end itself).
termios raw_modes(const termios& saved);
// Keys one at a time without echo, for a transcript that shows what is typed; the interrupt
// and suspend keys and the output's line ends stay.
termios keys_only_modes(const termios& saved);

}  // namespace korva::console
