// What the console services need from the world outside the program: keys to read, a place
// to show the screen, today's date, and the devices reports go to. The real terminal is one
// host; a test's scripted input is another, so a whole session can run on an in-memory screen.
#pragma once

#include <chrono>
#include <ctime>
#include <deque>
#include <string_view>

#include "console/device.h"
#include "console/grid.h"

namespace korva::console {

// No more input can come (end of standard input, the terminal hung up): the program ends
// cleanly with exit status 0.
struct InputEnded {};
// The output can no longer reach anyone (a reader gone, a terminal hung up, the output closed):
// the program ends at once with exit status 1, the host having noted why for standard error.
struct OutputGone {};
// Ctrl-C, or a signal that ends the program; `signal` is the signal to re-raise once the
// terminal is restored (SIGINT for Ctrl-C).
struct Interrupted {
    int signal;
};
// exit_program: ends the session with this status.
struct ProgramExit {
    int status;
};

// Keys every host acts on itself, on a terminal and in the page alike: Ctrl-L repaints the whole
// screen and is no key of the program; Ctrl-C ends the program at once (see end_on_ctrl_c);
// Ctrl-D ends a terminal's input as the end of a pipe does (the page, whose input never ends,
// takes it as the end-of-input key).
namespace host_key {
inline constexpr int ctrl_c = 3;
inline constexpr int ctrl_d = 4;
inline constexpr int ctrl_l = 12;
}  // namespace host_key

// Ctrl-C among the keys read but not yet taken ends the program at once, whatever was typed
// before it: the keys are dropped and Interrupted{SIGINT} is thrown.
void end_on_ctrl_c(std::deque<int>& keys);

// The pace of frames during long output: at most one frame every frame_interval (about 30 a
// second, as smooth as a schedule scrolling needs to look), and the clock read only once every
// check_every calls of output_progress, so that the check costs nothing next to the output.
class FramePacing {
  public:
    static constexpr std::chrono::milliseconds frame_interval{33};
    static constexpr unsigned check_every = 256;

    // Counts one call of output_progress; true when a frame is due now.
    bool due() {
        if (++calls_ % check_every != 0) {
            return false;
        }
        return std::chrono::steady_clock::now() - last_frame_ >= frame_interval;
    }
    // A frame went out now.
    void drawn() { last_frame_ = std::chrono::steady_clock::now(); }

  private:
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point last_frame_{};
};

// A file made in TMPDIR (or /tmp) and removed from it at once, so that it goes when its
// descriptor is closed, whatever ends the program; not handed on to the programs this one
// starts. -1 when it cannot be made, `why` then saying so ("TMPDIR is missing").
int open_unnamed_temp_file(std::string& why);

class Host {
  public:
    virtual ~Host() = default;

    // Shows `screen`, then blocks for the next key: a code page 437 code, with 13 for Enter,
    // 8 for backspace and 26 for the end-of-input key (Ctrl-Z), or one of the moving, editing
    // and paging keys above 255 (line_editor.h); the terminal's function keys are not
    // delivered. Throws InputEnded or Interrupted.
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

    // The same wait as the user sees it, for a device that may keep the program waiting long
    // (the print command that has the whole job): with `tell`, the host shows the waiting
    // screen (below) in place of the console's; with `escape_ends`, the escape key typed ends
    // the wait, the user's sign not to wait any longer (other keys stay for the program). A
    // host with no screen or keys of its own to watch waits as wait_readable does.
    struct DeviceWait {
        bool tell = false;
        bool escape_ends = false;
    };
    enum class Waited { ready, timed_out, escape };
    virtual Waited wait_for_device(int fd, int timeout_ms, DeviceWait how);
    // True when a user at a keyboard can stop such a wait (the terminal in raw mode); keys
    // from a pipe or a script cannot.
    virtual bool keys_stop_a_wait() const { return false; }

    // The screen to show while a device keeps the program waiting, its bottom row saying what
    // for, and the same saying how to stop waiting, for the time when that can be done (none
    // where no key can stop it); set by the console around a delivery that may wait, null
    // otherwise.
    void set_waiting_screen(const Grid* screen, const Grid* stoppable = nullptr) {
        waiting_screen_ = screen;
        stoppable_screen_ = stoppable;
    }
    const Grid* waiting_screen(bool stoppable = false) const {
        return stoppable && stoppable_screen_ != nullptr ? stoppable_screen_ : waiting_screen_;
    }

    // One line for whoever started the program, said once the screen is given back: what was
    // left undone when the program was ended in the middle of something.
    virtual void note_for_exit(std::string_view line) { (void)line; }

    // Told as a page of a report read back is shown: the report's first kept lines, as many as
    // a page holds, one a line ("\n" between them) and as the screen shows them (code page
    // 437). Among them are the column names over its figures, which a host that says each
    // page in words names for a page from the middle, whose own rows never showed them. A
    // terminal shows the page itself and needs nothing more.
    virtual void read_back_report_start(std::string_view rows) { (void)rows; }

    // The file a report shown on the screen is kept in to be read back at its pause: one no
    // other program can find (open_unnamed_temp_file), or -1 where the host has none to give,
    // `why` then saying why in a few words (nothing where that is simply how the host keeps
    // it). The report is then kept in memory, within its bound.
    virtual int open_report_store(std::string& why) { return open_unnamed_temp_file(why); }

    // True when the output is no terminal: the console then sends a plain UTF-8 transcript of
    // what it writes to transcript() instead of relying on the screen.
    virtual bool wants_transcript() const { return false; }
    virtual void transcript(std::string_view utf8) { (void)utf8; }

    // How many of the screen's rows the host shows at once: all of them, or those a smaller
    // window sees through a view that follows the cursor (see the renderer's View).
    virtual int rows_shown() const { return screen_rows; }
    // The rows of the window the host shows the screen in: more than the screen's in a taller
    // window, where the rows below it show the grid's rows below the screen.
    virtual int window_rows() const { return rows_shown(); }

    // Today's local date, and the time as it runs on (for how long a report takes).
    virtual std::tm today() const;
    virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }

    // The devices behind the report destinations "prn:" (the printer) and any other name (a
    // disk file); see device.h.
    virtual ReportDevice& printer() = 0;
    virtual ReportDevice& disk() = 0;

  private:
    const Grid* waiting_screen_ = nullptr;
    const Grid* stoppable_screen_ = nullptr;
};

}  // namespace korva::console
