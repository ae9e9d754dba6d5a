// The report devices of the page. The browser has no spooler and no disk of ours: a report for
// the printer is laid out as preformatted text in a print frame and the browser's print dialog
// opens for it, one per report as lp gets one job per report; a disk file is offered as a
// download once its report is complete, with the bytes the native program writes to the file.
#pragma once

#include "console/device.h"

namespace korva::web {

class PrintFrame : public console::ReportDevice {
  public:
    Opened open(std::string_view name) override;
};

class Downloads : public console::ReportDevice {
  public:
    Opened open(std::string_view name) override;
};

}  // namespace korva::web
