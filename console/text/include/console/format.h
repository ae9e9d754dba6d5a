// printf conventions for console and report output, for the conversions the programs use:
// %d, %u and %x (with the lengths hh, h, l, ll, j, z and t), %c, %s, %f and %%, with the flags
// '-' and '0' and widths and precisions, written or '*'. Any other conversion is shown as
// written and takes no argument. One rounding rule differs from the C library's: a value
// exactly halfway between two printed results is rounded away from zero ("%9.2f" of 0.125 is
// "     0.13", "%.4f" of .03125 is "0.0313"), so that a tie in cents always goes the same way,
// where the C library would round it to even. Everything else is as printf: negative values
// that round to zero keep their sign, and a field widens for a value longer than its width.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace korva::console {

#define KORVA_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))

void append_vprintf(std::string& out, const char* format, va_list args);

// Where in the output a conversion's text lies: the console tells the program's own text from
// the values it shows (a typed name among them).
struct TextSpan {
    std::size_t start;
    std::size_t length;
};
// The same, recording in `from_arguments` the span of the text of every %s and %c, in order.
void append_vprintf(std::string& out, const char* format, va_list args,
                    std::vector<TextSpan>* from_arguments);
std::string format_printf(const char* format, ...) KORVA_PRINTF_FORMAT(1, 2);

}  // namespace korva::console
