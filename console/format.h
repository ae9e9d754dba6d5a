// printf conventions for console and report output, with one rule of the PC's library kept:
// a value exactly halfway between two printed results is rounded away from zero ("%9.2f" of
// 0.125 is "     0.13", "%.4f" of .03125 is "0.0313"), where the C library would round the tie
// to even. Everything else is as printf: negative values that round to zero keep their sign,
// and a field widens for a value longer than its width.
#pragma once

#include <cstdarg>
#include <string>

namespace korva::console {

#define KORVA_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))

void append_vprintf(std::string& out, const char* format, va_list args);
std::string format_printf(const char* format, ...) KORVA_PRINTF_FORMAT(1, 2);

}  // namespace korva::console
