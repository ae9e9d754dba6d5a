/*
 * Turns a console grid into UTF-8 lines and checks them against expected text for the tests. Both
 * assertions go through one row-by-row comparison, which reads each row with its trailing spaces
 * cut off. Expected lines must therefore carry no trailing spaces, or they can't match.
 */
#include "tests/support/screen_expect.h"

#include <sstream>

#include "console/cp437.h"

namespace korva::testing {

std::string row_utf8(const console::Grid& grid, int row) {
    std::string text = grid.row_text(row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased
    // and the row reads as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return console::cp437_to_utf8(text);
}

std::vector<std::string> screen_utf8(const console::Grid& grid) {
    std::vector<std::string> rows;
    for (int row = 0; row < console::screen_rows; ++row) {
        rows.push_back(row_utf8(grid, row));
    }
    return rows;
}

int occurrences(std::string_view haystack, std::string_view needle) {
    int n = 0;
    // Resumes past the whole match, so overlaps don't count: "aa" in "aaaa" gives 2, not 3.
    for (std::size_t at = haystack.find(needle); at != std::string_view::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

namespace {

::testing::AssertionResult compare(const console::Grid& grid, int first_row, int last_row,
                                   const std::vector<std::string>& expected) {
    bool same = true;
    std::ostringstream diff;
    for (int row = first_row; row <= last_row; ++row) {
        const std::size_t index = row - first_row;
        // Rows beyond the end of the list must be blank, so an empty list passed to screen_is
        // demands an empty screen.
        const std::string want = index < expected.size() ? expected[index] : "";
        const std::string have = row_utf8(grid, row);
        if (want != have) {
            same = false;
            diff << "row " << row << "\n  want |" << want << "|\n  have |" << have << "|\n";
        }
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    diff << "whole screen (cursor at " << grid.cursor_row << ", " << grid.cursor_column << "):\n";
    for (int row = 0; row < console::screen_rows; ++row) {
        diff << (row < 10 ? " " : "") << row << " |" << row_utf8(grid, row) << "\n";
    }
    return ::testing::AssertionFailure() << diff.str();
}

}  // namespace

::testing::AssertionResult screen_is(const console::Grid& grid,
                                     const std::vector<std::string>& expected) {
    return compare(grid, 0, console::screen_rows - 1, expected);
}

::testing::AssertionResult rows_are(const console::Grid& grid, int first_row,
                                    const std::vector<std::string>& expected) {
    // The last row is inclusive: three lines from row 5 cover rows 5 to 7. An empty list compares
    // nothing and succeeds.
    return compare(grid, first_row, first_row + static_cast<int>(expected.size()) - 1, expected);
}

}  // namespace korva::testing
