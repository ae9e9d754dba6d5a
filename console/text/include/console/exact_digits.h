// The exact digits of a double at a fixed number of places: the text "%.<p>f" gives, worked
// out from the binary value with integer arithmetic, so that a value exactly halfway between
// two printed results is known as such and rounded away from zero (every other value to the
// nearer one). A negative value that rounds to zero keeps its sign ("-0.00"); inf and nan are
// written as printf writes them. The console's printf and the prepared report formats both
// write their "%f" fields by the one writer this is the field of no width of, so a figure
// reads the same on every page of a report.
#pragma once

#include <cstddef>

namespace korva::console {

// The most fraction digits a prepared "%f" field may ask for.
inline constexpr int max_fixed_precision = 40;
// The longest text format_fixed writes at `precision`: a sign, 309 digits, the point and the
// fraction digits.
constexpr std::size_t fixed_length_at(int precision) {
    return 1 + 309 + 1 + static_cast<std::size_t>(precision);
}
inline constexpr std::size_t max_fixed_length = fixed_length_at(max_fixed_precision);

// Writes `value` as "%.<precision>f" would, ties rounded away from zero, with no padding;
// `precision` is 0 or more and `out` has room for fixed_length_at(precision) characters.
// Returns the end of what it wrote.
char* format_fixed(char* out, double value, int precision);

}  // namespace korva::console
