// The loan arithmetic both editions share: the annuity formulas, one period of a
// direct-reduction loan, the daily note's simple interest and the fixed-principal note's count
// and schedule rows. Pure functions, no console.
//
// The widths are part of the result. Terms are typed as 32-bit floats; the power inside the
// annuity formulas, each period's interest and principal, and the daily rates are held as
// 32-bit floats; balances and report arguments are 64-bit doubles. Nothing is rounded to cents:
// money is rounded only when printed. Which number is money, a rate or a count, and at which
// width, is said by the names of loan/quantities.h.
#pragma once

#include <cstdint>
#include <string>

#include "loan/quantities.h"

namespace korva::loan {

enum class PeriodMode { monthly, weekly };

// What each calculator hands its report: the terms as typed, 32-bit floats, with the name the
// report is prepared for. A rate is always the decimal fraction, .1250 for 12.5 percent, however
// it was typed.

// A direct-reduction (level payment) loan, monthly or weekly.
struct DirectReductionTerms {
    Money amount = 0;
    Rate annual_rate = 0;
    Count term = 0;     // in units of the loan's mode: years of monthly payments, or weeks
    Money payment = 0;  // the level payment per period, computed from the others or typed
    std::string prepared_for;
};

// A daily note.
struct DailyNoteTerms {
    Money amount = 0;
    Rate annual_rate = 0;
    Count days = 0;
    std::string prepared_for;
};

// A note repaying a fixed principal each period, monthly or weekly.
struct FixedPrincipalTerms {
    Money amount = 0;
    Rate annual_rate = 0;
    Money principal_payment = 0;  // per period
    std::string prepared_for;
};

// The level payment that repays `amount` over `number_of_payments` periods:
// i / (1 - 1/G) * amount, with i = annual_rate / periods_per_year and G = (1 + i)^n held as a
// 32-bit float, evaluated in this order (the exponent first).
WideMoney level_payment(WideMoney amount, WideRate annual_rate, WideCount periods_per_year,
                        WideCount number_of_payments);

// The loan a monthly `payment` repays over `years`: payment / (i / (1 - S)), with
// i = annual_rate / 12 and S = (1 + i)^(-years * 12) held as a 32-bit float.
WideMoney loan_for_payment(WideMoney payment, WideRate annual_rate, WideCount years);

struct PeriodParts {
    Money interest;
    Money principal;
};

// One payment of a direct-reduction loan: the interest on the balance (a 32-bit float), the
// balance reduced by the payment less that interest (a double, never stopped at zero), and the
// principal part (a 32-bit float).
PeriodParts amortize_period(WideMoney& balance, WideRate annual_rate, Count periods_per_year,
                            WideMoney payment);

// The schedule of a direct-reduction loan, every row computed from the first payment: row k
// (1, 2, ...) is written while number_of_payments >= k. The counter is a double, which holds
// every row number exactly, so a schedule always ends.
class DirectReductionSchedule {
  public:
    DirectReductionSchedule(WideMoney balance, WideRate annual_rate, Count periods_per_year,
                            WideMoney payment, WideCount number_of_payments)
        : balance_(balance),
          annual_rate_(annual_rate),
          periods_per_year_(periods_per_year),
          payment_(payment),
          number_of_payments_(number_of_payments) {}

    struct Row {
        WideCount number;  // k; printed truncated
        Money interest;
        Money principal;
        WideMoney balance;
    };

    bool done() const { return !(number_of_payments_ >= next_number_); }
    Row next() {
        const PeriodParts parts =
            amortize_period(balance_, annual_rate_, periods_per_year_, payment_);
        const Row row{next_number_, parts.interest, parts.principal, balance_};
        next_number_ += 1.0;
        return row;
    }

  private:
    WideMoney balance_;
    WideRate annual_rate_;
    Count periods_per_year_;
    WideMoney payment_;
    WideCount number_of_payments_;
    WideCount next_number_ = 1.0;
};

// A running total of 32-bit float amounts: each sum is taken in double precision and held as
// a 32-bit float, as the reports' totals are.
inline Money add_to_total(Money total, Money value) {
    return static_cast<float>(static_cast<double>(total) + static_cast<double>(value));
}

// The limits of the typed terms, as doubles exactly. A typed value is a 32-bit float, so the
// confirmation band means 1 <= value < 999 and the amount limit value < one million.
namespace limits {
constexpr double max_amount = 999999.9899999996;  // also the payment limit
constexpr double confirm_low = 1.0;
constexpr double confirm_high = 998.9999999999999;  // the largest double below 999
constexpr double max_rate = 0.35;
constexpr double max_years = 40.0;
constexpr double max_weeks_or_days = 1040.0;
}  // namespace limits

// Simple interest for `days` days on a 365-day and a 360-day banking year.
struct DailyNote {
    Rate daily_rate_365;
    Rate daily_rate_360;
    Money interest_365;
    Money interest_360;
};
DailyNote daily_note_interest(Money amount, Rate annual_rate, Count days);

// The number of payments of a fixed-principal note, from the whole parts of the amount and of
// the principal payment: their quotient, plus one when the division leaves a remainder. Formed
// in wide integers, so amounts and payments of 32768 and more count right. A principal payment
// below 1.00 (whole part 0) counts the smallest number of payments that repays the amount with
// it: ceil(amount / principal_payment).
PaymentNumber fixed_principal_count(Money amount, Money principal_payment);

// The fixed-principal schedule, row by row. The principal is lowered to the balance once the
// balance is smaller, and the row whose number equals the count sets the balance to 0.
class FixedPrincipalSchedule {
  public:
    FixedPrincipalSchedule(WideMoney amount, WideRate annual_rate, PaymentNumber payment_count,
                           WideMoney principal_payment, Count periods_per_year)
        : balance_(amount),
          period_rate_(annual_rate / periods_per_year),
          payment_count_(payment_count),
          principal_payment_(principal_payment) {}

    struct Row {
        PaymentNumber payment_number;
        Money interest;
        Money principal_payment;
        WideMoney balance;
        Money total_payment;
    };

    bool done() const { return next_number_ > payment_count_; }
    // Inline, with the rate of one period worked out once (the same quotient every row): a
    // schedule can be a million rows long.
    Row next() {
        Row row{};
        row.payment_number = next_number_;
        row.interest = static_cast<float>(period_rate_ * balance_);
        if (balance_ < principal_payment_) {
            principal_payment_ = balance_;
        }
        row.total_payment = static_cast<float>(principal_payment_ + row.interest);
        if (next_number_ == payment_count_) {
            balance_ = 0;
        } else {
            balance_ = balance_ - principal_payment_;
        }
        row.principal_payment = static_cast<float>(principal_payment_);
        row.balance = balance_;
        ++next_number_;
        return row;
    }

  private:
    WideMoney balance_;
    WideRate period_rate_;  // the annual rate over the periods a year
    PaymentNumber payment_count_;
    WideMoney principal_payment_;
    PaymentNumber next_number_ = 1;
};

// Per-mode settings of the direct-reduction report.
struct ModeSettings {
    Count payments_per_unit;  // payments per unit of `term`
    Count periods_per_year;   // divisor of the annual rate
};
ModeSettings mode_settings(PeriodMode mode);
// The first column's heading of the schedules of `mode`: "Mo. No." or "Wk. No.".
const char* number_heading(PeriodMode mode);

// The payments of a loan of `term` units of `mode`: term x payments per unit, a double.
inline WideCount number_of_payments(PeriodMode mode, WideCount term) {
    return term * static_cast<double>(mode_settings(mode).payments_per_unit);
}

// Every row of the fixed-principal schedule of `terms`, in order, handed to `write_row` as the
// reports print it: the payment number as a long long, then the interest, the principal
// payment, the balance and the total payment as doubles (all but the balance 32-bit floats
// widened). The count of payments is fixed_principal_count's.
template <typename WriteRow>
void fixed_principal_rows(const FixedPrincipalTerms& terms, PeriodMode mode, WriteRow&& write_row) {
    FixedPrincipalSchedule schedule(terms.amount, terms.annual_rate,
                                    fixed_principal_count(terms.amount, terms.principal_payment),
                                    terms.principal_payment, mode_settings(mode).periods_per_year);
    while (!schedule.done()) {
        const FixedPrincipalSchedule::Row row = schedule.next();
        write_row(static_cast<long long>(row.payment_number), static_cast<double>(row.interest),
                  static_cast<double>(row.principal_payment), row.balance,
                  static_cast<double>(row.total_payment));
    }
}

}  // namespace korva::loan
