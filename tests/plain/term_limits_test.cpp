// The soundness checks of the typed terms, against the annuity worked out independently in
// long double: every term they let through gives a payment (and, monthly, a loan for a
// payment) within 1% of the exact one, and every term whose figures are within 1% passes, so
// no figure that was sound is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "loan/term_limits.h"

namespace korva::loan {
namespace {

struct Exact {
    long double payment;  // on a loan of 1
    long double loan;     // for a payment of 1
};

Exact exact_annuity(long double i, long double n) {
    const long double discount = 1.0L - std::pow(1.0L + i, -n);
    return {i / discount, discount / i};
}

bool within_one_percent(double figure, long double exact) {
    return std::isfinite(figure) && std::fabs(figure - exact) <= 0.01L * exact;
}

TEST(TermLimits, LetThroughExactlyTheTermsWithSoundFigures) {
    std::mt19937_64 random(20261222);
    const auto log_uniform = [&](double low, double high) {
        return static_cast<float>(std::exp(
            std::uniform_real_distribution<double>(std::log(low), std::log(high))(random)));
    };
    for (const PeriodMode mode : {PeriodMode::monthly, PeriodMode::weekly}) {
        const bool monthly = mode == PeriodMode::monthly;
        const double ppy = monthly ? 12 : 52;
        int accepted = 0;
        int refused = 0;
        for (int k = 0; k < 200000; ++k) {
            const float rate = log_uniform(1e-11, .35);
            const float term = log_uniform(monthly ? 1.0 / 12 : 1.0, monthly ? 40 : 1040);
            const double n = monthly ? static_cast<double>(term) * 12 : term;
            if (n < 1) {
                continue;
            }
            const Exact exact = exact_annuity(static_cast<long double>(rate) / ppy, n);
            const double payment = level_payment(1.0, rate, ppy, n);
            const bool sound =
                within_one_percent(payment, exact.payment) &&
                within_one_percent(static_cast<float>(payment), exact.payment) &&
                (!monthly || within_one_percent(loan_for_payment(1.0, rate, term), exact.loan));
            const TermFault fault = check_period(mode, rate, term);
            ASSERT_EQ(fault == TermFault::none, sound)
                << (monthly ? "monthly " : "weekly ") << rate << " for " << term;
            (sound ? accepted : refused) += 1;
        }
        // The sample reaches well into both sides of the edge.
        EXPECT_GT(accepted, 50000);
        EXPECT_GT(refused, 50000);
    }
}

TEST(TermLimits, RefuseTheCausesOfUnsoundFigures) {
    constexpr PeriodMode monthly = PeriodMode::monthly;
    constexpr PeriodMode weekly = PeriodMode::weekly;
    struct Case {
        const char* what;
        TermFault fault;
        TermFault expected;
    };
    const Case cases[] = {
        // Before the period is known a rate is held to the longest one.
        {"weekly .0000001", check_rate(weekly, .0000001F), TermFault::rate_too_small},
        {"monthly 1e-9", check_rate(monthly, 1e-9F), TermFault::rate_too_small},
        {"monthly .00000001", check_rate(monthly, .00000001F), TermFault::rate_too_small},
        {"monthly .000001", check_rate(monthly, .000001F), TermFault::none},
        {"weekly .000001", check_rate(weekly, .000001F), TermFault::none},
        {"monthly .0001", check_rate(monthly, .0001F), TermFault::none},
        // Periods at the rate entered.
        {"one week at .0000001", check_period(weekly, .0000001F, 1),
         TermFault::period_too_short_for_rate},
        {"30 years at .00000001", check_period(monthly, .00000001F, 30),
         TermFault::period_too_short_for_rate},
        {"one year at .000001", check_period(monthly, .000001F, 1),
         TermFault::period_too_short_for_rate},
        {"40 years at .000001", check_period(monthly, .000001F, 40), TermFault::none},
        {"1e-7 years", check_period(monthly, .12F, 1e-7F), TermFault::less_than_one_payment},
        {".0833 years", check_period(monthly, .12F, .0833F), TermFault::less_than_one_payment},
        {"a twelfth of a year", check_period(monthly, .12F, 1.0F / 12), TermFault::none},
        {".99 weeks", check_period(weekly, .12F, .99F), TermFault::less_than_one_payment},
        {"one week", check_period(weekly, .12F, 1), TermFault::none},
        // A one-week loan at .003 is off by more than 0.1%, within 1%: the arithmetic as designed.
        {"one week at .003", check_period(weekly, .003F, 1), TermFault::none},
        // The loans of the worked examples.
        {"100000 at .12 for 30 years", check_period(monthly, .12F, 30), TermFault::none},
        {"2.55 years", check_period(monthly, .12F, 2.55F), TermFault::none},
        {"one year at one percent", check_period(monthly, .01F, 1), TermFault::none},
        {"520 weeks at .12", check_period(weekly, .12F, 520), TermFault::none},
        {"52 weeks at .35", check_period(weekly, .35F, 52), TermFault::none},
        // A new rate for the period held.
        {"1e-9 for 30 years", check_rate_for_period(monthly, 1e-9F, 30), TermFault::rate_too_small},
        {".06 for 30 years", check_rate_for_period(monthly, .06F, 30), TermFault::none},
        // Payments and principal payments.
        {"a payment of 1e-7", check_payment(1e-7F), TermFault::below_one_cent},
        {"a principal of 1e-45", check_payment(1e-45F), TermFault::below_one_cent},
        {"just below a cent", check_payment(.0099999F), TermFault::below_one_cent},
        {"a cent, as typed", check_payment(.01F), TermFault::none},
        {"a payment", check_typed_term(TermCheck::payment, .001F, {}), TermFault::below_one_cent},
        {"an amount", check_typed_term(TermCheck::amount, .001F, {}), TermFault::none},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.fault, k.expected) << k.what;
    }
}

// A loan computed from the smallest payment admitted, over the shortest period at the highest
// rate, still prints as a cent.
TEST(TermLimits, ACentRepaysAPrintedCent) {
    EXPECT_GE(loan_for_payment(.01F, .35F, static_cast<double>(1.0F / 12)), 0.005);
}

}  // namespace
}  // namespace korva::loan
