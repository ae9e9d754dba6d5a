// The soundness checks of the typed terms, at their edges: terms one float apart on either
// side of a limit, each with the figures the annuity formulas give for it and the verdict. The
// exact annuity figures in the comments were worked out apart from this code, to 15 digits,
// from the typed float values; a term is sound when every figure it gives is within 1% of them.
#include <gtest/gtest.h>

#include <cmath>

#include "loan/term_limits.h"

namespace korva::loan {
namespace {

struct Edge {
    const char* what;
    PeriodMode mode;
    float rate;
    float term;        // years (monthly) or weeks
    double payment;    // the level payment on a loan of 1, as the formula gives it
    double loan;       // monthly: the loan a payment of 1 repays; weekly: unused
    TermFault period;  // check_period's verdict
};

TEST(TermLimits, EdgesOneFloatApart) {
    constexpr PeriodMode monthly = PeriodMode::monthly;
    constexpr PeriodMode weekly = PeriodMode::weekly;
    constexpr TermFault none = TermFault::none;
    constexpr TermFault too_short = TermFault::period_too_short_for_rate;
    const Edge edges[] = {
        // 40 years monthly, the rate at the edge of the payment: exact 0.00208333936966511 and
        // 0.00208333936966571, so the first payment is 1.0000039% off, the second 0.9999942%.
        {"monthly 40 years, payment 1% off", monthly, 1.4457063457484765e-07F, 40,
         0.0020625058940748576, 479.90248311897068, too_short},
        {"monthly 40 years, payment within 1%", monthly, 1.4457064878570236e-07F, 40,
         0.0020625060968129287, 479.90243594601725, none},
        // The smallest monthly rate that passes at 40 years. Its payment is 0.99% off; the loan
        // is the edge: exact 479.999971614027 and 479.999971614025, so 1.0000057% off for the
        // first and 0.9999981% for the second.
        {"monthly 40 years, loan 1% off", monthly, 2.9507249976745697e-09F, 40,
         0.0020627065226681857, 484.79999855518344, too_short},
        {"monthly 40 years, loan within 1%", monthly, 2.9507252197191747e-09F, 40,
         0.0020627066778886329, 484.79996207356754, none},
        // 1040 weeks: exact 0.000961541244418926 and 0.000961541244419199 (1.0000036% and
        // 0.9999939% off), then 0.000961538518332052 and 0.000961538518332056 (1.0000020% and
        // 0.9999946% off) at the smallest weekly rate that passes.
        {"weekly 1040 weeks, payment 1% off", weekly, 2.891412691496953e-07F, 1040,
         0.00095192579726531893, 0, too_short},
        {"weekly 1040 weeks, payment within 1%", weekly, 2.891412975714047e-07F, 1040,
         0.00095192589083673636, 0, none},
        {"weekly 1040 weeks, smallest rate 1% off", weekly, 5.900859356700039e-09F, 1040,
         0.00095192311360286271, 0, too_short},
        {"weekly 1040 weeks, smallest rate within 1%", weekly, 5.900859800789249e-09F, 1040,
         0.00095192318524306928, 0, none},
        // The period at a rate of .000001: both periods give the same figures, but the exact
        // loan of the shorter one is 12.747131675525 (1.0000024% off), of the longer one
        // 12.7471331060349 (0.9999911% off).
        {"monthly at .000001, 1.0622615814 years", monthly, 9.999999974752427e-07F,
         1.0622615814208984F, 0.07767237943361513, 12.874603303989623, too_short},
        {"monthly at .000001, 1.0622617006 years", monthly, 9.999999974752427e-07F,
         1.062261700630188F, 0.07767237943361513, 12.874603303989623, none},
        // At .00001 weekly the payment 0.80659709500830423 is 1.0000001% off the exact
        // 0.814744541239014 for the shorter period, 0.9999905% off 0.814744462106889 for the
        // longer one (its 32-bit copy, 0.80659711, is within 1% for both).
        {"weekly at .00001, 1.2273788452 weeks", weekly, 9.999999747378752e-06F,
         1.2273788452148438F, 0.80659709500830423, 0, too_short},
        {"weekly at .00001, 1.2273789644 weeks", weekly, 9.999999747378752e-06F,
         1.2273789644241333F, 0.80659709500830423, 0, none},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.what);
        const bool is_monthly = e.mode == monthly;
        const double n = is_monthly ? static_cast<double>(e.term) * 12 : e.term;
        EXPECT_DOUBLE_EQ(level_payment(1.0, e.rate, is_monthly ? 12 : 52, n), e.payment);
        if (is_monthly) {
            EXPECT_DOUBLE_EQ(loan_for_payment(1.0, e.rate, e.term), e.loan);
        }
        EXPECT_EQ(check_period(e.mode, e.rate, e.term), e.period);
        EXPECT_EQ(check_rate_for_period(e.mode, e.rate, e.term),
                  e.period == none ? none : TermFault::rate_too_small);
        // At the longest period a new rate and a first rate are judged alike.
        if (e.term == (is_monthly ? 40 : 1040)) {
            EXPECT_EQ(check_rate(e.mode, e.rate), check_rate_for_period(e.mode, e.rate, e.term));
        }
    }
}

// Less than one payment and less than one cent, one float apart: a twelfth of a year is held
// as 0.0833333358 (12 of them 1.0000000298 payments) and the float below it as 0.0833333284
// (0.99999994 payments); .01 is held as 0.0099999998, and the float below it is refused.
TEST(TermLimits, OnePaymentAndOneCentOneFloatApart) {
    EXPECT_EQ(check_period(PeriodMode::monthly, .12F, 0.0833333358168602F), TermFault::none);
    EXPECT_EQ(check_period(PeriodMode::monthly, .12F, 0.0833333283662796F),
              TermFault::less_than_one_payment);
    EXPECT_EQ(check_period(PeriodMode::weekly, .12F, 1.0F), TermFault::none);
    EXPECT_EQ(check_period(PeriodMode::weekly, .12F, 0.9999999403953552F),
              TermFault::less_than_one_payment);
    EXPECT_EQ(check_payment(0.009999999776482582F), TermFault::none);
    EXPECT_EQ(check_payment(0.009999998845160007F), TermFault::below_one_cent);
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
