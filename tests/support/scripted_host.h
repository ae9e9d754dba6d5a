// A host that plays a script of keyboard bytes, decoded as a terminal would send them, and
// ends the input when the script runs out. Tests run whole sessions on it and read the screen
// cell by cell; it also keeps the screen as it stood at each wait for a key. Reports go to the
// real devices (lp on PATH, files in the current directory) unless a test gives devices of its
// own.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/keys.h"
#include "console/system_devices.h"

namespace korva::console {

class ScriptedHost : public Host {
  public:
    // `keys`: bytes as typed; "\r" and "\n" are both Enter, "\x7f" and "\b" backspace,
    // "\x1a" the end-of-input key, "\x03" Ctrl-C (the program is interrupted).
    explicit ScriptedHost(std::string_view keys = {});

    void type(std::string_view keys);
    void set_today(int year, int month, int day);
    void set_transcript(bool on) { transcript_on_ = on; }

    int read_key(const Grid& screen) override;
    bool wants_transcript() const override { return transcript_on_; }
    void transcript(std::string_view utf8) override { transcript_text += utf8; }
    std::tm today() const override { return today_; }
    ReportDevice& printer() override { return printer_device ? *printer_device : lp_; }
    ReportDevice& disk() override { return disk_device ? *disk_device : files_; }

    // Devices of the test's own in place of the real ones, when set.
    ReportDevice* printer_device = nullptr;
    ReportDevice* disk_device = nullptr;

    // The screen at each wait for a key, oldest first; kept only when keep_screens is set.
    bool keep_screens = false;
    std::vector<Grid> screens;
    std::string transcript_text;
    int keys_read = 0;

  private:
    std::string script_;
    std::size_t next_ = 0;
    KeyDecoder decoder_;
    bool timed_out_ = false;  // the end of the script has been told to the decoder
    std::tm today_{};
    bool transcript_on_ = false;
    LpPrinter lp_{*this};
    DiskFiles files_;
};

}  // namespace korva::console
