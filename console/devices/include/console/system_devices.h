// The system's report devices, for the real terminal's host (and tests that want real files
// and a real lp): each is in a file of its own, lp_printer.cpp and disk_files.cpp.
#pragma once

#include "console/device.h"

namespace korva::console {

// The printer as the system's print spooler: a report is collected in a temporary file and
// sent at finish as one print job to the lp command found on PATH, run with no shell and no
// arguments, so that the user's default printer and lp settings apply.
class LpPrinter : public ReportDevice {
  public:
    Opened open(std::string_view name) override;
};

// Disk files: the named file is created or emptied, and written as the report goes.
class DiskFiles : public ReportDevice {
  public:
    Opened open(std::string_view name) override;
};

}  // namespace korva::console
