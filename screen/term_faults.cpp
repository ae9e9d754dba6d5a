// The error screens of the screen edition for a term that is within the limits of its kind
// but would make the calculation's figures unsound (see loan/term_limits.h). Like the other
// error screens, each is painted under the input window and answered with one character
// before the prompt asks again.
#include "dialogue/dialogue.h"
#include "screen/screen.h"

namespace korva::screen {

namespace {

struct FaultScreen {
    loan::TermFault fault;
    const char* screen;
};

constexpr FaultScreen fault_screens[] = {
    {loan::TermFault::below_one_cent, "ERRPAY2"},
    {loan::TermFault::less_than_one_payment, "ERRPER1"},
    {loan::TermFault::period_too_short_for_rate, "ERRPER2"},
    {loan::TermFault::rate_too_small, "ERRINT2"},
};

}  // namespace

void show_term_fault(Console& c, loan::TermFault fault) {
    show_screen(c, dialogue::line_of(fault_screens, &FaultScreen::fault, fault).screen);
    answer_error_screen(c);
}

}  // namespace korva::screen
