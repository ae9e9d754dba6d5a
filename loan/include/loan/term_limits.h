// Where the loan arithmetic stops giving sound figures, as checks over the typed terms.
//
// The annuity formulas hold (1 + i)^n as a 32-bit float. When i x n is tiny the power rounds
// to 1 or next to it: the level payment becomes inf, or a figure far from the loan's true
// payment; the loan computed from a payment becomes 0.00. A period shorter than one payment
// prints 0 payments, and a payment of a fraction of a cent prints 0.00 and, as a fixed
// principal, makes a schedule of trillions of rows. These checks say which typed term causes
// such a figure, so that the term is refused and asked for again. They only refuse: a term they
// let through is computed by the same formulas, at the same widths, as any other.
//
// Each check is judged on a term as the caller will use it: a rate as a decimal fraction, a
// period in years (monthly loans) or weeks (weekly loans).
#pragma once

#include <functional>

#include "loan/loan.h"
#include "loan/terms.h"

namespace korva::loan {

// Why a typed term was refused beyond the limits of its validation kind.
enum class TermFault {
    none,
    below_one_cent,             // a payment or principal payment under .01
    less_than_one_payment,      // a period shorter than one payment
    period_too_short_for_rate,  // at the rate already entered, no sound payment this short
    rate_too_small,             // no sound payment at this rate over the period
};

// A payment or fixed principal payment must be at least one cent.
TermFault check_payment(WideMoney payment);

// The rate of a direct-reduction loan before its period is known: it must give sound figures
// at the longest period the prompts admit (40 years, 1040 weeks), so that some period always
// passes `check_period`.
TermFault check_rate(PeriodMode mode, WideRate annual_rate);

// The period of a direct-reduction loan, at the rate already entered.
TermFault check_period(PeriodMode mode, WideRate annual_rate, WideCount term);

// A new rate for the period already entered (the change-variable menus).
TermFault check_rate_for_period(PeriodMode mode, WideRate annual_rate, WideCount term);

// True when the annuity formulas give sound figures for these terms: the level payment is
// finite and within 1% of the annuity payment computed exactly, and for monthly loans (whose
// change menus and payment entry also solve for the loan) so is the loan for a payment.
bool annuity_sound(PeriodMode mode, WideRate annual_rate, WideCount term);

// A check of one typed term against the terms its calculator already holds; a prompt applies
// it once the term is within the limits of its validation kind.
using SoundCheck = std::function<TermFault(double typed_value)>;

// The checks of one typed term judged by `check`: the cent of a payment, then the caller's
// `sound`, if any.
TermFault check_typed_term(TermCheck check, double value, const SoundCheck& sound);

}  // namespace korva::loan
