// The real terminal as a Host: the only code that touches termios, ioctl, read, write and
// signals. On a terminal it takes the screen over as a full-screen program does (raw mode,
// the alternate screen, no autowrap, as far as the terminal's terminfo description has them)
// and draws the console's grid with the renderer; every change it makes is undone on every way
// out. Standard input that is no terminal is read as typed lines; then, and where standard
// output is no terminal or one that cannot have its cursor moved, the output is a plain
// transcript, in UTF-8 or, where the locale's character set is another, in ASCII.
#pragma once

#include <memory>

#include "console/host.h"
#include "console/system_devices.h"
#include "console/wording.h"

namespace korva::console {

class Terminal : public Host {
  public:
    // Takes the terminal over; `wording` gives the message shown when the window is too small.
    // `paints_background`: every cell is drawn in its own colours, ordinary text too, for
    // screens designed in colours that must look the same on a light and a dark theme.
    explicit Terminal(const Wording& wording = standard_wording(), bool paints_background = false);
    ~Terminal() override;  // gives it back as it was found

    int read_key(const Grid& screen) override;
    void output_progress(const Grid& screen) override;
    bool wait_readable(int fd, int timeout_ms) override;
    Waited wait_for_device(int fd, int timeout_ms, DeviceWait how) override;
    void note_for_exit(std::string_view line) override;
    bool wants_transcript() const override;
    int rows_shown() const override;
    int window_rows() const override;
    bool keys_stop_a_wait() const override;
    void transcript(std::string_view utf8) override;
    ReportDevice& printer() override { return printer_; }
    ReportDevice& disk() override { return disk_; }

    // Sends the transcript still buffered; a failure throws as transcript() does.
    void flush();

    struct Impl;

  private:
    // Undoes every terminal change and lets go of the signals' state (the wake-up pipe among
    // it), for the destructor and a take-over that failed.
    void restore();

    std::unique_ptr<Impl> impl_;
    LpPrinter printer_{*this};
    DiskFiles disk_;
};

}  // namespace korva::console
