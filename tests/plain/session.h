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

// An expected screen built as the Parts place things: code page 437 text put at (row, column).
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

// The session fixture both editions share, on a console with no named screens.
using Session = korva::testing::Session;

}  // namespace korva::plain::testing
