// What the console services need from the world outside the program: keys to read, a place
// to show the screen, today's date, and the devices reports go to. The real terminal is one
// host; a test's scripted input is another, so a whole session can run on an in-memory screen.
#pragma once

#include <ctime>
#include <string_view>

#include "console/device.h"
#include "console/grid.h"

namespace korva::console {

// No more input can come (end of standard input, the terminal hung up): the program ends
// cleanly with exit status 0.
struct InputEnded {};
// Ctrl-C, or a signal that ends the program; `signal` is the signal to re-raise once the
// terminal is restored (SIGINT for Ctrl-C).
struct Interrupted {
    int signal;
};
// exit_program: ends the session with this status.
struct ProgramExit {
    int status;
};

class Host {
  public:
    virtual ~Host() = default;

    // Shows `screen`, then blocks for the next key: a code page 437 code, with 13 for Enter,
    // 8 for backspace and 26 for the end-of-input key (Ctrl-Z). Keys the terminal sends for
    // arrows and function keys are not delivered. Throws InputEnded or Interrupted.
    virtual int read_key(const Grid& screen) = 0;

    // Called as console output goes on (for a report to a printer or a file, once for every
    // piece handed to the device); a host may show a frame now and then and may throw
    // Interrupted when a signal asks the program to end.
    virtual void output_progress(const Grid& screen) { (void)screen; }

    // Blocks until `fd` (the end of a pipe, say) has something to read, or `timeout_ms` have
    // passed (false): a device waits so for the outside world (the print command at work). A
    // host that watches for signals and Ctrl-C throws Interrupted or InputEnded meanwhile, as
    // read_key does, so that no outside process can hold the program past the user's wish to
    // end it.
    virtual bool wait_readable(int fd, int timeout_ms);

    // One line for whoever started the program, said once the screen is given back: what was
    // left undone when the program was ended in the middle of something.
    virtual void note_for_exit(std::string_view line) { (void)line; }

    // True when the output is no terminal: the console then sends a plain UTF-8 transcript of
    // what it writes to transcript() instead of relying on the screen.
    virtual bool wants_transcript() const { return false; }
    virtual void transcript(std::string_view utf8) { (void)utf8; }

    // Today's local date.
    virtual std::tm today() const;

    // The devices behind the report destinations "prn:" (the printer) and any other name (a
    // disk file); see device.h.
    virtual ReportDevice& printer() = 0;
    virtual ReportDevice& disk() = 0;
};

}  // namespace korva::console
