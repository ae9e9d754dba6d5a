// Report text to device text and back: a report shown on the console from its spooled device
// text must be the report as written, whatever the pieces it is read back in.
#include <gtest/gtest.h>

#include <string>

#include "console/device.h"

namespace korva::console {
namespace {

// Every code but 0x00 (a blank either way) in one report, with "\n\r", "\r\n" and lone CRs.
std::string every_code() {
    std::string report = "\n\r\r\n\r\rx\r";
    for (int code = 1; code < 256; ++code) {
        report += static_cast<char>(code);
    }
    return report + "\n\n\r";
}

TEST(DeviceText, ReadsBackToTheReportInPiecesOfEverySize) {
    const std::string report = every_code();
    const std::string device = device_text(report);
    for (std::size_t piece = 1; piece <= device.size(); ++piece) {
        ReportTextDecoder decoder;
        std::string back;
        for (std::size_t at = 0; at < device.size(); at += piece) {
            back += decoder.feed(std::string_view(device).substr(at, piece));
        }
        back += decoder.finish();
        ASSERT_EQ(back, report) << "pieces of " << piece;
    }
}

TEST(DeviceText, ReportBytesWithinADevicePrefix) {
    const std::string report = "a\n\x81z";  // device: a CR LF C3 BC z
    const std::size_t expected[] = {0, 1, 1, 2, 2, 3, 4};
    for (std::size_t device = 0; device < std::size(expected); ++device) {
        EXPECT_EQ(report_bytes_within(report, device), expected[device]) << device;
    }
}

}  // namespace
}  // namespace korva::console
