// The messages of the plain edition for a term that is within the limits of its kind but
// would make the calculation's figures unsound (see loan/term_limits.h). They follow the
// validation messages: what was wrong, what it must be, and another chance.
#include "dialogue/dialogue.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

struct FaultMessages {
    loan::TermFault fault;
    const char* messages[4];
};

constexpr FaultMessages fault_messages[] = {
    {loan::TermFault::below_one_cent,
     {"\nYou have entered an incorrect payment amount.", "\nIt must be at least one cent (.01).",
      "\nUse no '$' or commas in the value.\n", "\nPlease try again."}},
    {loan::TermFault::less_than_one_payment,
     {"\nYou have entered an incorrect period.",
      "\nIt must be long enough for at least one payment.\n", "\nPlease try again."}},
    {loan::TermFault::period_too_short_for_rate,
     {"\nYou have entered an incorrect period.",
      "\nAt this interest rate it is too short for the payment to be computed.",
      "\nPlease enter a longer period.\n", "\nPlease try again."}},
    {loan::TermFault::rate_too_small,
     {"\nYou have entered an incorrect interest rate.",
      "\nIt is too small for the payment of this loan to be computed.",
      "\nExample:  12.5 percent would be entered as  .1250\n", "\nPlease try again."}},
};

}  // namespace

void write_term_fault(Console& c, loan::TermFault fault) {
    write_messages(c, dialogue::line_of(fault_messages, &FaultMessages::fault, fault).messages);
}

}  // namespace korva::plain
