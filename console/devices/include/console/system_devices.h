// The system's report devices, for the real terminal's host (and tests that want real files
// and a real lp): each is in a file of its own, lp_printer.cpp and disk_files.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/device.h"
#include "console/host.h"

namespace korva::console {

// The printer as the system's print spooler: a report is collected as device text in a
// temporary file, which at finish becomes the standard input of the lp command found on PATH,
// run with no shell and no argument but the job's name (-t: the report's title and whom it is
// for), so that the user's default printer and lp settings apply: one job, the whole report or
// nothing.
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
    // An lp still at work on a job left to it goes on on its own.
    ~LpPrinter() override;
    Opened open(std::string_view name) override;
    // An lp left to finish is collected the moment it ends (a SIGCHLD handler holds on for as
    // long as one is at work), and what became of its job is kept until asked for here.
    Later later() override;

    // A seam for tests: called with lp's process id once it is started, before the program
    // first looks at it, so that a test can let lp run to a chosen point (read the whole job,
    // end) without a sleep.
    void on_start(std::function<void(pid_t)> started) { started_ = std::move(started); }

  private:
    struct Left {
        pid_t pid;
        std::FILE* errors;  // lp's standard error, for the reason its job did not print
        int slot;           // in the handler's table; -1 when it had no room
        bool holds_handler;
    };
    void leave(pid_t pid, std::FILE* errors);
    void collect();
    static void let_go(const Left& left);

    Host& host_;
    std::chrono::milliseconds stall_limit_;
    std::chrono::milliseconds unattended_limit_;
    std::vector<Left> left_;
    std::vector<std::string> ended_;  // outcomes not yet asked for
    std::function<void(pid_t)> started_;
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
