// The system's report devices, for the real terminal's host (and tests that want real files
// and a real lp): each is in a file of its own, lp_printer.cpp and disk_files.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "console/device.h"
#include "console/host.h"

namespace korva::console {

// The printer as the system's print spooler: a report is collected as device text in a
// temporary file, which at finish becomes the standard input of the lp command found on PATH,
// run with no shell and no arguments, so that the user's default printer and lp settings
// apply: one job, the whole report or nothing.
class LpPrinter : public ReportDevice {
  public:
    // lp is waited for through `host`, which may end the program meanwhile. An lp that stops
    // reading its job before the end of it and does not end for `stall_limit` has hung, and
    // the job is abandoned; one that has read it all is waited for until it ends, or until the
    // user stops waiting (Host::wait_for_device), when it is left to finish on its own. With
    // no one at a keyboard to stop waiting (Host::keys_stop_a_wait), an lp that has had the
    // whole job for `unattended_limit` is left to finish so.
    explicit LpPrinter(Host& host, std::chrono::milliseconds stall_limit = std::chrono::seconds(15),
                       std::chrono::milliseconds unattended_limit = std::chrono::seconds(60))
        : host_(host), stall_limit_(stall_limit), unattended_limit_(unattended_limit) {}
    LpPrinter(const LpPrinter&) = delete;
    LpPrinter& operator=(const LpPrinter&) = delete;
    ~LpPrinter() override { reap_left(); }
    Opened open(std::string_view name) override;

  private:
    // An lp left to finish is this program's child until it ends: it is waited for, without
    // waiting, whenever another job starts and when the device goes.
    void reap_left();

    Host& host_;
    std::chrono::milliseconds stall_limit_;
    std::chrono::milliseconds unattended_limit_;
    std::vector<pid_t> left_;
};

// Disk files: the named file is replaced whole when its report is finished, and not at all
// before (see disk_files.cpp); its folder is locked from the open to the end, so that a second
// report to the same file is refused while the first is written (Opened::in_use). Only a disk
// file (or a link to one) is replaced: a pipe or a device is refused.
class DiskFiles : public ReportDevice {
  public:
    Opened open(std::string_view name) override;

    // For tests: called in open between opening the folder and locking it, the moment another
    // program may replace it unseen.
    void between_open_and_lock(std::function<void()> call) {
        between_open_and_lock_ = std::move(call);
    }

    // For tests: the new file made under a hidden name, as where the file system makes no
    // unnamed files.
    void make_named_files() { unnamed_files_ = false; }

  private:
    std::function<void()> between_open_and_lock_;
    bool unnamed_files_ = true;
};

}  // namespace korva::console
