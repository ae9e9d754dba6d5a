// The change-variable menu of a monthly direct-reduction loan: one term of the report replaced
// by a typed value, and the terms that follow from it worked out again. Both editions offer the
// menu in their own words and layouts; its arithmetic is this.
//
// The menu is offered for monthly loans only, so it computes with the monthly constants. What
// it works out stays a double: a new payment is not held to 32 bits as the payment computed
// from the typed terms is, nor is a new amount, though the period summary starts from a 32-bit
// copy of it.
#pragma once

#include "loan/schedule.h"
#include "loan/term_limits.h"
#include "loan/terms.h"

namespace korva::loan {

// The terms the menu offers to change, in the order it lists them.
enum class ChangedTerm { amount, payment, term, rate };

// The prompt that asks for the new value of `changed`.
TermPrompt prompt_for(ChangedTerm changed);

// Whether `value` may replace `changed` in `terms`: a new period at the rate held, and a new
// rate (a decimal fraction) over the period held, must give sound figures. A new amount or
// payment needs nothing beyond its prompt's own check.
TermFault check_change(const ScheduleTerms& terms, ChangedTerm changed, double value);

// `value` in place of `changed`, and what follows from it: a new amount, period or rate gives
// a new payment, a new payment the amount it repays. A new amount, typed or worked out, is
// where the period summary starts.
void change_term(ScheduleTerms& terms, ChangedTerm changed, double value);

}  // namespace korva::loan
