// Report text to device text and back: a report shown on the console from its spooled device
// text must be the report as written, whatever the pieces it is read back in. And text from
// other programs: each byte that is not UTF-8 is one '?', the good text after it kept.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "console/device_text.h"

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

TEST(Utf8ToCp437, EachInvalidByteIsOneReplacement) {
    const struct {
        const char* utf8;
        const char* cp437;
    } cases[] = {
        {"caf\xE9 ok", "caf? ok"},                         // a Latin-1 byte
        {"\xE2\x94 x", "?? x"},                            // a character cut short
        {"\xE2\x94\x80\xE2\x94", "\xC4??"},                // ... at the end
        {"\xFF\xFE\x80ok", "???ok"},                       // bytes that never start a character
        {"\xC0\xAF\xE0\x80\xAF", "?????"},                 // overlong forms
        {"\xED\xA0\x80!", "???!"},                         // a surrogate
        {"\xF4\x90\x80\x80.", "????."},                    // past U+10FFFF
        {"\xC3\xA9\xE2\x95\x94\xC2\xA0", "\x82\xC9\xFF"},  // good text unchanged
        {"\xF0\x9F\x98\x80", "?"},                         // a whole character code page 437 lacks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
    }
}

}  // namespace
}  // namespace korva::console
