// The comparison of long texts the tests share: where two texts part, said exactly, with what
// stands around it in each.
#include "tests/support/text_expect.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::testing {
namespace {

std::string rows(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "  " + std::to_string(i) + "     12.50\r\n";
    }
    return text;
}

TEST(SameText, SaysWhereTwoTextsPart) {
    const std::string report = rows(100000);
    EXPECT_TRUE(same_text(report, report));
    EXPECT_TRUE(same_text("", ""));

    std::string changed = report;
    const std::size_t at = changed.find("  50000 ") + 2;
    changed[at] = '6';  // the row of 50000 says 60000
    struct Case {
        std::string actual;
        std::string expected;
        std::size_t context;
        std::string message;
    };
    const Case cases[] = {
        {changed, report, 10,
         "the texts part at byte " + std::to_string(at) + " (line 50000, column 3); actual " +
             std::to_string(report.size()) + " bytes, expected " + std::to_string(report.size()) +
             "\n  actual:   \"... 12.50\\r\\n  60000     ...\""
             "\n  expected: \"... 12.50\\r\\n  50000     ...\"\n" +
             std::string(13 + 3 + 12, ' ') + "^"},
        // One text ends where the other goes on; a byte beyond ASCII and a tab as escapes.
        {"ab\tc", "ab\tc\xe2\x95\x90", 60,
         "the texts part at byte 4 (line 1, column 5); actual 4 bytes, expected 7"
         "\n  actual:   \"ab\\tc<end>\"\n  expected: \"ab\\tc\\xe2\\x95\\x90\"\n" +
             std::string(13 + 5, ' ') + "^"},
        {"x\n", "", 60,
         "the texts part at byte 0 (line 1, column 1); actual 2 bytes, expected 0"
         "\n  actual:   \"x\\n\"\n  expected: \"<end>\"\n" +
             std::string(13, ' ') + "^"},
    };
    for (const Case& c : cases) {
        const ::testing::AssertionResult result = same_text(c.actual, c.expected, c.context);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.message(), c.message);
    }
}

}  // namespace
}  // namespace korva::testing
