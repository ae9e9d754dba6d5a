// The loan arithmetic; see loan/loan.h for the widths and the evaluation orders kept here.
#include "loan/loan.h"

#include <cmath>

#include "loan/schedule.h"

namespace korva::loan {

WideMoney level_payment(WideMoney amount, WideRate annual_rate, WideCount periods_per_year,
                        WideCount number_of_payments) {
    const double n = number_of_payments;
    const double base = (annual_rate / periods_per_year) + 1;
    const float g = static_cast<float>(std::pow(base, n));
    const double i = annual_rate / periods_per_year;
    const double d = 1 - (1 / static_cast<double>(g));
    return (i / d) * amount;
}

WideMoney loan_for_payment(WideMoney payment, WideRate annual_rate, WideCount years) {
    const double exponent = (-years) * 12;
    const double base = (annual_rate / 12) + 1;
    const float s = static_cast<float>(std::pow(base, exponent));
    return payment / ((annual_rate / 12) / (1 - static_cast<double>(s)));
}

PeriodParts amortize_period(WideMoney& balance, WideRate annual_rate, Count periods_per_year,
                            WideMoney payment) {
    const float interest = static_cast<float>((annual_rate / periods_per_year) * balance);
    balance = balance - (payment - interest);
    const float principal = static_cast<float>(payment - interest);
    return {interest, principal};
}

DailyNote daily_note_interest(Money amount, Rate annual_rate, Count days) {
    DailyNote note{};
    note.daily_rate_365 = static_cast<float>(static_cast<double>(annual_rate) / 365);
    note.daily_rate_360 = static_cast<float>(static_cast<double>(annual_rate) / 360);
    note.interest_365 = static_cast<float>((static_cast<double>(note.daily_rate_365) * days) *
                                           static_cast<double>(amount));
    note.interest_360 = static_cast<float>((static_cast<double>(note.daily_rate_360) * days) *
                                           static_cast<double>(amount));
    return note;
}

namespace {

// The smallest number of payments of a principal below 1.00 that repays the amount, judged at
// the precision the terms are held in: the typed payment is a 32-bit float a hair off its
// decimal (0.01 is held as 0.0099999998), and n payments repay the amount once n times the
// payment, held as a float, reaches it. So 10000 at 0.01 counts 1,000,000 payments, not one
// more row of zeros. A payment of a tiny fraction of a cent would need more rows than any
// counter holds: such a count is held at 2^53, below which every row number is exact.
PaymentNumber count_for_fractional_payment(Money amount, Money principal_payment) {
    constexpr double largest = 9007199254740992.0;
    const double payment = principal_payment;
    const auto repays = [&](double n) { return static_cast<float>(n * payment) >= amount; };
    // Sums above the midpoint between the amount and the float below it round to the amount.
    const double threshold = (static_cast<double>(amount) + std::nextafter(amount, 0.0F)) / 2;
    double count = std::ceil(threshold / payment);
    if (!(count < largest)) {
        return static_cast<std::int64_t>(largest);
    }
    // The division itself rounds: settle the last step by the test it stands for.
    while (count > 1 && repays(count - 1)) {
        count -= 1;
    }
    while (!repays(count)) {
        count += 1;
    }
    return static_cast<std::int64_t>(count);
}

}  // namespace

PaymentNumber fixed_principal_count(Money amount, Money principal_payment) {
    const auto whole_amount = static_cast<std::int64_t>(amount);
    const auto whole_payment = static_cast<std::int64_t>(principal_payment);
    if (whole_payment == 0) {
        return count_for_fractional_payment(amount, principal_payment);
    }
    const std::int64_t quotient = whole_amount / whole_payment;
    return whole_amount % whole_payment == 0 ? quotient : quotient + 1;
}

ModeSettings mode_settings(PeriodMode mode) {
    return mode == PeriodMode::monthly ? ModeSettings{12.0F, 12.0F} : ModeSettings{1.0F, 52.0F};
}

const char* number_heading(PeriodMode mode) {
    return mode == PeriodMode::monthly ? "Mo. No." : "Wk. No.";
}

WideMoney level_payment(PeriodMode mode, WideMoney amount, WideRate annual_rate, WideCount term) {
    return level_payment(amount, annual_rate,
                         static_cast<double>(mode_settings(mode).periods_per_year),
                         number_of_payments(mode, term));
}

}  // namespace korva::loan
