// Long texts compared: a report, a transcript, a file a program wrote. GoogleTest's own
// comparison of two strings of many lines works out a diff of every line against every other,
// which for a schedule of thousands of rows takes minutes to fail; same_text says at once where
// the texts first part, with a window of each around that byte, and how long each is.
//
//     EXPECT_TRUE(same_text(read_file(report), expected)) << "the monthly schedule";
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace korva::testing {

// `text` with its line ends, other control characters and bytes beyond ASCII as C escapes, so
// a CR, a tab or a stray byte in a report can be seen for what it is.
inline std::string escaped(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\\':
                shown += "\\\\";
                break;
            case '"':
                shown += "\\\"";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7f) {
                    shown += "\\x";
                    shown += hex[byte >> 4];
                    shown += hex[byte & 15];
                } else {
                    shown += c;
                }
        }
    }
    return shown;
}

// Success when `actual` is `expected` byte for byte; else where they first differ (the byte,
// and its line and column in both, counted from 1), `context` bytes either side of it in each,
// escaped, a caret under the first differing byte, and both lengths.
inline ::testing::AssertionResult same_text(std::string_view actual, std::string_view expected,
                                            std::size_t context = 60) {
    const auto parted =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(parted.first - actual.begin());
    if (at == actual.size() && at == expected.size()) {
        return ::testing::AssertionSuccess();
    }
    const std::string_view before = actual.substr(0, at);
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    const std::size_t from = at > context ? at - context : 0;
    const std::string lead = (from > 0 ? "..." : "") + escaped(actual.substr(from, at - from));
    const auto window = [&](std::string_view text) {
        if (at >= text.size()) {
            return lead + "<end>";
        }
        return lead + escaped(text.substr(at, context)) + (at + context < text.size() ? "..." : "");
    };
    constexpr std::string_view actual_label = "\n  actual:   \"";
    return ::testing::AssertionFailure()
           << "the texts part at byte " << at << " (line " << line << ", column " << column
           << "); actual " << actual.size() << " bytes, expected " << expected.size()
           << actual_label << window(actual) << "\"\n  expected: \"" << window(expected) << "\"\n"
           << std::string(actual_label.size() - 1 + lead.size(), ' ') << "^";
}

}  // namespace korva::testing
