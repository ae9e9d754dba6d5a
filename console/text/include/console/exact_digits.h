// The exact digits of a double at a fixed number of places: the text "%.<p>f" gives, worked
// out from the binary value with integer arithmetic, so that a value exactly halfway between
// two printed results is known as such and rounded away from zero (every other value to the
// nearer one). A negative value that rounds to zero keeps its sign ("-0.00"); inf and nan are
// written as printf writes them. The console's printf and the prepared report formats both
// take their "%f" digits from here, so a figure reads the same on every page of a report.
#pragma once

#include <cstddef>

namespace korva::console {

// The most fraction digits format_fixed forms (and a prepared "%f" field may ask for).
inline constexpr int max_fixed_precision = 40;
// The longest text format_fixed writes: a sign, 309 digits, the point and the fraction digits.
inline constexpr std::size_t max_fixed_length = 1 + 309 + 1 + max_fixed_precision;

// Writes `value` as "%.<precision>f" would, ties rounded away from zero, with no padding;
// `precision` is 0 to max_fixed_precision and `out` has room for max_fixed_length characters.
// Returns the end of what it wrote.
char* format_fixed(char* out, double value, int precision);

}  // namespace korva::console
