// The soundness checks of the typed terms; see term_limits.h.
//
// What was measured (4 million random rates from 1e-12 to .35 and periods from one payment to
// the longest, both modes, against the annuity computed exactly with expm1 and log1p), in
// terms of x = (1 + i)^n - 1, the growth of the loan over its term (about rate x years for a
// monthly loan, rate x weeks / 52 for a weekly one):
//
// - `level_payment` rounds G = 1 + x to a float, whose steps just above 1 are 2^-23 apart, so
//   d = 1 - 1/G is off by up to 2^-24 (6.0e-8) and the payment by up to 2^-24 / x. Below
//   x = 6e-8 G is 1 and the payment inf (a one-week loan at .0000001; any loan at about 1e-9).
//   Payments more than 1% off were found up to x = 5.90e-6; from 100 x 2^-24 = 5.96e-6 on
//   none can be. Between x = 1.2e-7 and 5.9e-6 it depends on where 1 + x falls between two
//   floats: some terms give sound payments, their neighbours do not. 100000 at .00000001 for
//   30 years (x = 3e-7) pays 233.02 where the loan needs 277.78.
// - `loan_for_payment` rounds S = 1 / (1 + x) to a float just below 1, where the steps are
//   half as wide: 1 - S is 0 below x = 3e-8 (a loan of 0.00), and the loan more than 1% off up
//   to x = 2.95e-6. Of the sampled monthly terms with a sound payment, about 1 in 5,000 (all
//   with x below 3e-6) has an unsound loan; they are refused too, since the change menus and the
//   payment entry solve for the loan with the same rate and period, where no typed payment
//   could mend it.
// - Ordinary loans are far from this: 30 years need a rate above 2e-7, one year above 6e-6.
//   The 32-bit power still moves every payment by its own precision (a one-week loan below
//   about .003 is off by more than 0.1%); that is the arithmetic as designed.
//
// So the checks run the formulas themselves beside the exact annuity and refuse exactly the
// terms whose figures would be more than 1% off: a term with sound figures passes however
// close to the edge it lies, and no limit is guessed from the float's steps. Before the period
// is known, a rate is held to the longest period, so that some period always passes after it:
// every monthly rate from 1.48e-7 and every weekly rate from 2.95e-7 passes, none below 2.95e-9
// (monthly) or 5.9e-9 (weekly) does.
//
// A payment of one cent, the smallest admitted, repays 0.0097 over the shortest period (one
// payment at .35 a year), which prints as 0.01: a loan computed from a payment never prints
// 0.00. As a fixed principal it counts at most 99,999,993 payments, on the largest loan: a
// schedule of 7.8 GB, long but finite. A hundred millionth of a cent would count
// 99,999,897,482,747 rows, and a principal of 1e-45 would print as 0.00.
//
// The daily note needs no check: its simple interest has no power in it, and over 5 million
// sampled terms (rates down to 1e-45, days down to 1e-9) it stayed finite and within 1.2e-7
// of the exact interest wherever that shows a cent.
#include "loan/term_limits.h"

#include <cmath>

namespace korva::loan {

namespace {

constexpr double one_payment = 1.0;
// The typed cent: .01 read as a 32-bit float is 0.0099999998, so the limit is that float.
constexpr double one_cent = static_cast<double>(0.01F);
constexpr double sound_error = 0.01;

bool within_one_percent(double figure, double exact) {
    return std::isfinite(figure) && std::fabs(figure - exact) <= sound_error * exact;
}

// The payment on a loan of 1 and the loan that a payment of 1 repays, computed exactly.
double exact_payment(double i, double n) {
    return i / -std::expm1(-n * std::log1p(i));
}

double exact_loan(double i, double n) {
    return -std::expm1(-n * std::log1p(i)) / i;
}

double longest_period(PeriodMode mode) {
    return mode == PeriodMode::monthly ? limits::max_years : limits::max_weeks_or_days;
}

}  // namespace

bool annuity_sound(PeriodMode mode, WideRate annual_rate, WideCount term) {
    const auto ppy = static_cast<double>(mode_settings(mode).periods_per_year);
    const double n = number_of_payments(mode, term);
    const double i = annual_rate / ppy;
    // A payment is kept as a 32-bit float on first entry and as a double after a change.
    const double payment = level_payment(1.0, annual_rate, ppy, n);
    const double exact = exact_payment(i, n);
    if (!within_one_percent(payment, exact) ||
        !within_one_percent(static_cast<float>(payment), exact)) {
        return false;
    }
    if (mode == PeriodMode::weekly) {
        return true;
    }
    return within_one_percent(loan_for_payment(1.0, annual_rate, term), exact_loan(i, n));
}

TermFault check_payment(WideMoney payment) {
    return payment < one_cent ? TermFault::below_one_cent : TermFault::none;
}

TermFault check_rate(PeriodMode mode, WideRate annual_rate) {
    return annuity_sound(mode, annual_rate, longest_period(mode)) ? TermFault::none
                                                                  : TermFault::rate_too_small;
}

TermFault check_period(PeriodMode mode, WideRate annual_rate, WideCount term) {
    if (number_of_payments(mode, term) < one_payment) {
        return TermFault::less_than_one_payment;
    }
    return annuity_sound(mode, annual_rate, term) ? TermFault::none
                                                  : TermFault::period_too_short_for_rate;
}

TermFault check_rate_for_period(PeriodMode mode, WideRate annual_rate, WideCount term) {
    return annuity_sound(mode, annual_rate, term) ? TermFault::none : TermFault::rate_too_small;
}

TermFault check_typed_term(TermCheck check, double value, const SoundCheck& sound) {
    if (check == TermCheck::payment) {
        const TermFault fault = check_payment(value);
        if (fault != TermFault::none) {
            return fault;
        }
    }
    return sound ? sound(value) : TermFault::none;
}

}  // namespace korva::loan
