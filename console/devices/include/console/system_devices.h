// The system's report devices, for the real terminal's host (and tests that want real files
// and a real lp): each is in a file of its own, lp_printer.cpp and disk_files.cpp.
#pragma once

#include <chrono>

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
    // user stops waiting (Host::wait_for_device), when it is left to finish on its own.
    explicit LpPrinter(Host& host, std::chrono::milliseconds stall_limit = std::chrono::seconds(15))
        : host_(host), stall_limit_(stall_limit) {}
    Opened open(std::string_view name) override;

  private:
    Host& host_;
    std::chrono::milliseconds stall_limit_;
};

// Disk files: the named file is created or emptied, and written as the report goes; emptied
// only as the report starts to go in, and locked from the open to the close, so that a second
// report to the same file is refused while the first is written (Opened::in_use). Only a disk
// file (or a link to one) is opened: a pipe or a device is refused.
class DiskFiles : public ReportDevice {
  public:
    Opened open(std::string_view name) override;
};

}  // namespace korva::console
