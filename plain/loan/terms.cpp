// The one-character codes of the loan terms.
#include "plain/loan/terms.h"

#include <stdexcept>
#include <string>

namespace korva::calc {

TermPrompt prompt_for_code(char code) {
    if (code < '1' || code > '7') {
        throw std::invalid_argument(std::string("unknown prompt code '") + code + "'");
    }
    // The enumerators must stay in the order of their codes: '4' - '1' is 3, which is weeks.
    return static_cast<TermPrompt>(code - '1');
}

TermCheck check_for_code(char kind) {
    if (kind < 'a' || kind > 'e') {
        throw std::invalid_argument(std::string("unknown validation kind '") + kind + "'");
    }
    // This too rests on enumerator order: 'd' - 'a' is 3, period_weeks_or_days; a check added at
    // the end needs the range above widened.
    return static_cast<TermCheck>(kind - 'a');
}

}  // namespace korva::calc
