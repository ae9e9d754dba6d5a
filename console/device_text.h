// Report text as it leaves for a device, and back. The program writes code page 437 with "\n"
// line ends; a printer or a file gets "\n" as CR LF and every byte that is not printable ASCII,
// CR, LF or TAB as the UTF-8 of its code page 437 glyph. A report that did not reach its device
// is shown on the console from the device text it had become, so the way back is exact too
// (but for code 0x00, whose glyph is a blank).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korva::console {

std::string device_text(std::string_view report);

// How many leading bytes of `report` have their device text wholly within the first
// `device_bytes` bytes of device_text(report): where the report stands when a device took
// only that much of it.
std::size_t report_bytes_within(std::string_view report, std::size_t device_bytes);

// Device text back to the report's own bytes, piece by piece: a CR or a character split at the
// end of one piece is finished by the next.
class ReportTextDecoder {
  public:
    std::string feed(std::string_view device);
    std::string finish();  // what is held when no piece follows

  private:
    std::string held_;
};

}  // namespace korva::console
