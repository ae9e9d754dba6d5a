// A host that plays a script of keyboard bytes, decoded as a terminal would send them, and
// ends the input when the script runs out. Tests run whole sessions on it and read the screen
// cell by cell; it also keeps the screen as it stood at each wait for a key. Reports are kept
// in memory unless a test asks for the system's devices (lp on PATH, files in the current
// directory) or gives devices of its own.
#pragma once

#include <ctime>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/keys.h"
#include "console/system_devices.h"

namespace korva::console {

// A device that keeps each report in memory, as the program wrote it (code page 437, "\n"
// line ends), and always takes it.
class MemoryDevice : public ReportDevice {
  public:
    struct Report {
        std::string name;  // the destination as the program named it
        std::string text;
        bool finished = false;  // delivered, not dropped on the way
    };
    Opened open(std::string_view name) override;
    std::deque<Report> reports;  // oldest first (a deque: an open job keeps its place)
};

class ScriptedHost : public Host {
  public:
    enum class Devices { in_memory, system };

    // `keys`: bytes as typed; "\r" and "\n" are both Enter, "\x7f" and "\b" backspace,
    // "\x1a" the end-of-input key, "\x03" Ctrl-C (the program is interrupted).
    explicit ScriptedHost(std::string_view keys = {}, Devices where = Devices::in_memory);

    void type(std::string_view keys);
    void set_today(int year, int month, int day);
    void set_transcript(bool on) { transcript_on_ = on; }

    int read_key(const Grid& screen) override;
    bool wants_transcript() const override { return transcript_on_; }
    void transcript(std::string_view utf8) override { transcript_text += utf8; }
    std::tm today() const override { return today_; }
    ReportDevice& printer() override;
    ReportDevice& disk() override;

    // Where reports go when the test gives no devices of its own: `printed` and `filed` here,
    // or the system's own devices.
    Devices devices;
    MemoryDevice printed;
    MemoryDevice filed;
    // Devices of the test's own, when set.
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
