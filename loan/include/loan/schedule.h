// What the direct-reduction schedules of both editions are computed from, and the engine of
// the period summary: the checks of the range the user asks for, the rows it takes and their
// totals. The editions print the rows and the totals in their own layouts.
#pragma once

#include "loan/loan.h"

namespace korva::loan {

// The months of a calendar year, for schedules dated by month.
constexpr int months_per_year = 12;

// The level payment of a loan of `term` units of `mode` (years of monthly payments, or weeks):
// level_payment with the mode's periods per year over term x payments per unit payments.
WideMoney level_payment(PeriodMode mode, WideMoney amount, WideRate annual_rate, WideCount term);

struct ScheduleTerms {
    WideMoney amount = 0;  // the complete schedule starts here
    WideRate annual_rate = 0;
    WideCount term = 0;
    WideMoney payment = 0;
    PeriodMode mode = PeriodMode::monthly;
    Money starting_balance = 0;  // the period summary starts here

    // The report's terms of a loan of `mode` as typed: each widened to a double, and the
    // period summary starting from the amount as typed.
    static ScheduleTerms of(const DirectReductionTerms& typed, PeriodMode mode) {
        return {typed.amount, typed.annual_rate, typed.term, typed.payment, mode, typed.amount};
    }
    WideCount number_of_payments() const { return loan::number_of_payments(mode, term); }
    // The schedule of these terms from `balance`.
    DirectReductionSchedule schedule_from(WideMoney balance) const {
        return {balance, annual_rate, mode_settings(mode).periods_per_year, payment,
                number_of_payments()};
    }
    // The complete schedule, from the amount itself.
    DirectReductionSchedule full_schedule() const { return schedule_from(amount); }
};

// The range of a period summary: the first payment lies from 1 to the number of payments, the
// last from the first to the number of payments. A payment number is a 32-bit float as typed.
inline bool first_payment_fits(Count first, WideCount number_of_payments) {
    return !(first < 1.0F || static_cast<double>(first) > number_of_payments);
}
inline bool last_payment_fits(Count last, Count first, WideCount number_of_payments) {
    return !(last < first || static_cast<double>(last) > number_of_payments);
}

struct PeriodTotals {
    Money interest = 0;
    Money principal = 0;
};

// The period summary's rows, first to last, each handed to `write_row`, and their totals. Every
// row is computed from the first payment, starting from the 32-bit starting balance, so a row
// here is the row the complete schedule of that balance prints.
template <typename WriteRow>
PeriodTotals period_summary(const ScheduleTerms& terms, Count first, Count last,
                            WriteRow&& write_row) {
    PeriodTotals totals;
    DirectReductionSchedule schedule =
        terms.schedule_from(static_cast<double>(terms.starting_balance));
    while (!schedule.done()) {
        const DirectReductionSchedule::Row row = schedule.next();
        if (row.number >= static_cast<double>(first) && row.number <= static_cast<double>(last)) {
            write_row(row);
            totals.interest = add_to_total(totals.interest, row.interest);
            totals.principal = add_to_total(totals.principal, row.principal);
        }
    }
    return totals;
}

}  // namespace korva::loan
