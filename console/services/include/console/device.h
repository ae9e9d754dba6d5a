// The report devices: the places a report can go other than the screen, beside the Host that
// offers them. A real terminal's host has the print spooler and disk files; a test's host may
// have devices that keep the report in memory or fail on purpose; another host may print and
// download through a browser. The console's report channels (channel.h) drive a device
// through this interface alone, and when it fails they tell the user and show the report on
// the screen instead.
//
// A device tells a failure as a reason only: a few plain words that fit in a one-row message
// ("the disk is full", "lp ended with status 3"), never a sentence of its own. The message
// around the reason is the program's (wording.h). Every step returns empty when it went well.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/report_buffer.h"

namespace korva::console {

// One report on its way to a device, from open to finish. Dropped before finish (the program
// was interrupted), it delivers nothing more: a print job is not printed.
class ReportJob {
  public:
    virtual ~ReportJob() = default;

    // Takes the next part of the report: as the program wrote it, code page 437 bytes with
    // "\n" line ends, or, for a job that takes_device_text, as device text (below), which the
    // console then forms as it writes the report, so a long report is not gone over twice. A
    // failed part counts as not taken, in full, unless held() says what of it the device kept;
    // the console sends nothing more after a failure.
    virtual std::string write(std::string_view report) = 0;
    virtual bool takes_device_text() const { return false; }
    // Delivers the report: a print job goes to the spooler, a file is closed. A device that
    // waits for the outside world waits through its host, which may end the program
    // meanwhile (by an exception); the job is then abandoned, nothing delivered.
    virtual std::string finish() = 0;
    // For a device that delivers as it goes: what it holds of the report, as the bytes of
    // device text it received in all (none: what it held before the report is as it was),
    // and, after a failed write, how many leading bytes of the failed part (in the form the job
    // takes) reached it whole. Nothing when the device does not say.
    struct Held {
        std::size_t device_bytes = 0;
        std::size_t of_failed_part = 0;
    };
    virtual std::optional<Held> held() const { return std::nullopt; }
    // Where a person finds the delivered report (a disk file's full path), for the line that
    // tells them; nothing for a device that has no such place.
    virtual std::string place() const { return {}; }
    // After a finish that went well: whether the report is still where place() says, or
    // another program has removed or replaced it since. A device that cannot tell says it is.
    virtual bool still_in_place() const { return true; }
    // After a finish that returned a reason: the user stopped waiting for the device, which was
    // left to deliver the report on its own and may yet; the reason says how it was left.
    virtual bool left_to_deliver() const { return false; }
    // While or after a finish that was cut off (the program ended meanwhile): whether the
    // device had already taken the whole report, so that it may have been delivered after all.
    virtual bool took_it_all() const { return false; }
    // For a device that delivers only at finish: hands every part it took, in order and as the
    // program wrote it (device text turned back), to `show`, so that a report that could not
    // be delivered can still be read on the screen.
    // A device that delivers as it goes keeps nothing and shows nothing.
    virtual std::string replay(const std::function<void(std::string_view)>& show) const {
        (void)show;
        return {};
    }
};

class ReportDevice {
  public:
    virtual ~ReportDevice() = default;

    struct Opened {
        std::unique_ptr<ReportJob> job;  // none when the device could not take the report
        // Why not; `absent` when the device is not there at all (no print command), rather
        // than there and failing.
        std::string reason;
        bool absent = false;
        // The name is there but is no disk file: the reason says what it is ("a pipe").
        bool not_a_file = false;
        // Another program is sending a report to the same file.
        bool in_use = false;
    };
    // A job for one report; `name` is the destination as the program named it (the file's
    // name for disk files).
    virtual Opened open(std::string_view name) = 0;

    // What became of the jobs left to deliver on their own (ReportJob::left_to_deliver): for
    // each that has ended since the last call, empty when it delivered, otherwise why not
    // (a reason, as a failed finish gives it); `still`, how many are at work yet.
    struct Later {
        std::vector<std::string> ended;
        std::size_t still = 0;
    };
    virtual Later later() { return {}; }
};

// Report text as a printer or a file receives it: "\n" becomes CR LF, and any byte that is not
// printable ASCII, CR, LF or TAB becomes the UTF-8 of its code page 437 glyph, so that no
// typed byte reaches a printer or a file as a control code. append_device_text forms it at
// the end of `out`, with no string of its own.
std::string device_text(std::string_view report);
void append_device_text(std::string& out, std::string_view report);
void append_device_text(ReportBuffer& out, std::string_view report);
// True when every byte of `text` goes to a printer or a file as it is (printable ASCII, CR, LF
// and TAB): a prepared format may then copy it into device text unchanged.
bool goes_out_as_is(std::string_view text);

// How many leading bytes of `report` have their device text wholly within the first
// `device_bytes` bytes of device_text(report): where the report stands when a device took
// only that much of it.
std::size_t report_bytes_within(std::string_view report, std::size_t device_bytes);
// The same for device text itself: how many of its first `device_bytes` bytes stand for whole
// bytes of the report (a CR LF or a character cut short there does not count).
std::size_t device_bytes_within(std::string_view device, std::size_t device_bytes);

// Device text back to the report's own bytes, piece by piece (a CR or a character split at the
// end of one piece is finished by the next): a device that keeps device text can show it on
// the screen as the program wrote it, but for code 0x00, whose glyph is a blank.
class ReportTextDecoder {
  public:
    std::string feed(std::string_view device);
    std::string finish();  // what is held when no piece follows

  private:
    std::string held_;
};

}  // namespace korva::console
