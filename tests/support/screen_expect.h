// Screen comparisons that read like the screen: the expected rows are given as UTF-8 text
// (frames as their box characters), trailing blanks ignored, and a failure prints both
// screens side by side, the differing rows marked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/grid.h"

namespace korva::testing {

// Row `row` of the grid as UTF-8, trailing blanks removed.
std::string row_utf8(const console::Grid& grid, int row);
// All 25 rows.
std::vector<std::string> screen_utf8(const console::Grid& grid);

// How often `needle` stands in `haystack` (a transcript, a report), counted without overlap.
int occurrences(std::string_view haystack, std::string_view needle);

// Rows not listed (beyond expected.size()) must be blank.
::testing::AssertionResult screen_is(const console::Grid& grid,
                                     const std::vector<std::string>& expected);
// Only the rows from `first_row` on that `expected` lists are compared.
::testing::AssertionResult rows_are(const console::Grid& grid, int first_row,
                                    const std::vector<std::string>& expected);

}  // namespace korva::testing
