/*
 * Parses one printf directive from left to right: flags, width, precision, length, conversion. A
 * shared cursor `at` moves past each part taken, so the order of the steps is the grammar itself.
 * Each part may be absent, and every read is preceded by a bounds check.
 */
#include "console/printf_directive.h"

#include <algorithm>

namespace korva::console::printf_grammar {
namespace {

int written_number(std::string_view format, std::size_t& at) {
    int value = 0;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
        // Capped at each digit, so a long run cannot grow the value further, yet all its digits
        // are consumed.
        value = std::min(value * 10 + (format[at++] - '0'), max_written_number);
    }
    return value;
}

}  // namespace

Directive read_directive(std::string_view format, std::size_t& at) {
    Directive directive;
    for (; at < format.size(); ++at) {
        if (format[at] == '-') {
            directive.left = true;
        } else if (format[at] == '0') {
            // Leading zeros end here as flags, so "08" gives zero and width 8.
            directive.zero = true;
        } else {
            break;
        }
    }
    if (at < format.size() && format[at] == '*') {
        directive.width_from_argument = true;
        ++at;
    } else {
        directive.width = written_number(format, at);
    }
    if (at < format.size() && format[at] == '.') {
        ++at;
        if (at < format.size() && format[at] == '*') {
            directive.precision_from_argument = true;
            ++at;
        } else {
            // A point without digits gives precision 0.
            directive.precision = written_number(format, at);
        }
    }
    if (at < format.size()) {
        const char c = format[at];
        const bool doubled = at + 1 < format.size() && format[at + 1] == c;
        switch (c) {
            case 'h':
                directive.length = doubled ? Length::hh : Length::h;
                break;
            case 'l':
                directive.length = doubled ? Length::ll : Length::l;
                break;
            case 'j':
                directive.length = Length::j;
                break;
            case 'z':
                directive.length = Length::z;
                break;
            case 't':
                directive.length = Length::t;
                break;
            default:
                break;
        }
        if (directive.length != Length::none) {
            // A doubled letter takes two characters: "lld" leaves `at` on 'd'.
            at += directive.length == Length::hh || directive.length == Length::ll ? 2 : 1;
        }
    }
    // If the format ends early, `conversion` keeps its initial value.
    if (at < format.size()) {
        directive.conversion = format[at++];
    }
    return directive;
}

}  // namespace korva::console::printf_grammar
