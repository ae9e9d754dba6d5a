// What both editions do at their prompts, in one place: a yes answer, a one-character answer,
// a number whose answer gave none dropped whole and a pause (the menus are in
// dialogue/menus.h, the report flows in dialogue/reports.h). The editions bring only their own
// words.
//
// Input is line based: a one-character answer is the first character of the typed line, and
// what the answer leaves stays pending for the next read.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "console/console.h"
#include "console/line_editor.h"

namespace korva::dialogue {

using console::Console;

// 'Y' or 'y'; every other answer, an empty line included, is no.
inline bool is_yes(char answer) {
    return answer == 'Y' || answer == 'y';
}

// The first character of the pending rest or of a newly typed line; '\0' for an empty line.
char read_answer(Console& c);
inline bool read_yes(Console& c) {
    return is_yes(read_answer(c));
}
// Writes `question` and reads the one-character answer to it.
char ask(Console& c, std::string_view question);
// Writes `text` and waits for one character (or takes a pending one).
void pause(Console& c, std::string_view text);

// Reads a number with "%f" into `value`; returns the fields assigned. An answer that gave no
// number is dropped whole: left pending, the next attempt would meet the same text again
// instead of waiting for a newly typed line. `value` keeps what it held when none was given.
int read_number(Console& c, float& value);

// The line of a prompt or validation table whose `field` is `key`. Every key the program
// passes has its line; one without is a fault in the program, and throws std::logic_error.
template <typename Entry, std::size_t size, typename Key>
const Entry& line_of(const Entry (&table)[size], Key Entry::*field, Key key) {
    for (const Entry& entry : table) {
        if (entry.*field == key) {
            return entry;
        }
    }
    throw std::logic_error("a table of the dialogue has no line for this key");
}

}  // namespace korva::dialogue
