// The plain edition's tests on the shared session fixture (tests/support/session.h), and the
// expected screens they draw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "plain/plain.h"
#include "tests/support/screen_expect.h"
#include "tests/support/session.h"

namespace korva::plain::testing {

using korva::testing::row_utf8;
using korva::testing::rows_are;
using korva::testing::screen_is;

// An expected screen built a piece at a time: code page 437 text put at (row, column).
struct Canvas {
    Canvas() : rows(console::screen_rows, std::string(console::screen_columns, ' ')) {}
    Canvas& put(int row, int column, std::string_view cp437) {
        rows[row].replace(column, cp437.size(), cp437);
        return *this;
    }
    // The rows as UTF-8, trailing blanks removed, for screen_is.
    std::vector<std::string> utf8() const {
        std::vector<std::string> out;
        for (const std::string& row : rows) {
            out.push_back(console::cp437_to_utf8(row.substr(0, row.find_last_not_of(' ') + 1)));
        }
        return out;
    }
    std::vector<std::string> rows;
};

// Whether the grid shows `drawing` with its top left cell at (top, left): the rows as UTF-8
// text, frames as their box characters, where a '?' stands for any glyph the test leaves open.
inline ::testing::AssertionResult draws(const console::Grid& grid, int top, int left,
                                        const std::vector<std::string>& drawing) {
    std::string differences;
    for (std::size_t i = 0; i < drawing.size(); ++i) {
        const int row = top + static_cast<int>(i);
        const std::string want = console::utf8_to_cp437(drawing[i]);
        const std::string got =
            grid.row_text(row).substr(static_cast<std::size_t>(left), want.size());
        for (std::size_t column = 0; column < want.size(); ++column) {
            if (want[column] != '?' && (column >= got.size() || got[column] != want[column])) {
                differences += "row " + std::to_string(row) + ": expected |" + drawing[i] +
                               "|\n        got      |" + console::cp437_to_utf8(got) + "|\n";
                break;
            }
        }
    }
    if (differences.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differences;
}

// The session fixture both editions share, on a console with no named screens.
using Session = korva::testing::Session;

}  // namespace korva::plain::testing
