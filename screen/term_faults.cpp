// The error screens of the screen edition for a term that is within the limits of its kind
// but would make the calculation's figures unsound (see plain/loan/term_limits.h). Like the other
// error screens, each is painted under the input window and answered with one character
// before the prompt asks again.
#include "console/dialogue.h"
#include "screen/screen.h"

namespace korva::screen {

namespace {

struct FaultScreen {
    calc::TermFault fault;
    const char* screen;
};

constexpr FaultScreen fault_screens[] = {
    {calc::TermFault::below_one_cent, "ERRPAY2"},
    {calc::TermFault::less_than_one_payment, "ERRPER1"},
    {calc::TermFault::period_too_short_for_rate, "ERRPER2"},
    {calc::TermFault::rate_too_small, "ERRINT2"},
};

}  // namespace

void show_term_fault(Console& c, calc::TermFault fault) {
    show_screen(c, dialogue::line_of(fault_screens, &FaultScreen::fault, fault).screen);
    dialogue::read_answer(c);
}

}  // namespace korva::screen
