// The signals the terminal host watches. Their handlers only note the signal and wake, through
// a pipe, whichever poll the program waits in (for a key, for room on the output, for the print
// command); the code around each poll acts on it. A crash (a fault in the program, or an abort)
// cannot wait for that: its own handler gives the terminal back from plain data kept ready by
// crash_guard, and the crash then takes its course.
#pragma once

#include <termios.h>

#include <string_view>

namespace korva::console {

class Changes;

class SignalWatch {
  public:
    // The wake-up pipe; throws std::runtime_error when it cannot be made. Only one watch can be
    // open at a time: the handlers' state is the process's.
    void open();
    // Lets go of the pipe and of every noted signal, so that another watch starts afresh.
    void close();
    // The pipe's end to poll: readable once a signal was noted.
    int wake_fd() const { return read_fd_; }

    // Handlers for the signals that end the program and for a hang-up, always; for a change of
    // the window's size with `resizes`; for a stop from the keyboard and the continue after it
    // with `stops`. SIGPIPE and SIGXFSZ are ignored. Each disposition's undo goes on `changes`.
    void install(Changes& changes, bool resizes, bool stops);
    // Readies the crash handler: `way_out` is what gives the screen back, written to `out`.
    void guard_against_crashes(Changes& changes, int out, std::string_view way_out);

    // Whether any signal was noted since the last clear(); clear() also empties the pipe.
    bool any() const;
    void clear();
    void drain();
    // Takes a noted `sig`: true once for each time it was noted and not yet taken.
    bool take(int sig);
    // Ends the program for a noted signal that asks for it: Interrupted{sig} for an ending one,
    // InputEnded for a hang-up.
    void end_if_asked();
    // Stops the program as the shell asked (SIGTSTP): what `changes` did to the terminal is
    // undone first, and applied again once the program is continued.
    void stop_as_asked(Changes& changes);

  private:
    int read_fd_ = -1;
    int write_fd_ = -1;
};

// Ends the process by `sig` with its default action, so the shell that started the program
// sees the usual ending (for Ctrl-C: killed by SIGINT), the C library's own signals (32, 33)
// among them. Returns only if the signal did not end the process, with the status a shell
// reports for it.
int end_by_signal(int sig);

// What the crash handler puts back, set as the terminal is taken over: the modes of one
// terminal, and the bytes held for the first frame (the output's, see output.h).
namespace crash_guard {
void modes(int fd, const termios& saved);
void held(std::string_view bytes);
}  // namespace crash_guard

}  // namespace korva::console
