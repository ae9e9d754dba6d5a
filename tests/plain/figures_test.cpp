// The figures the calculators print, checked as they are printed ("%9.2f", halves away from
// zero): the annuity formulas, the direct-reduction schedule rows, the daily note and the
// fixed-principal rows. A figure one cent off is a fault, so every check compares the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/format.h"
#include "loan/change.h"
#include "loan/loan.h"

namespace korva::plain {
namespace {

using console::format_printf;
using loan::DirectReductionSchedule;

std::string money(double value) {
    return format_printf("%.2f", value);
}

std::string row_text(const DirectReductionSchedule::Row& row) {
    return format_printf("%d %.2f %.2f %.2f", static_cast<int>(row.number),
                         static_cast<double>(row.interest), static_cast<double>(row.principal),
                         row.balance);
}

// The payment as the calculator keeps it: a 32-bit float.
float payment_of(float amount, float rate, float term, bool monthly) {
    const double n = monthly ? static_cast<double>(term) * 12 : static_cast<double>(term);
    return static_cast<float>(loan::level_payment(amount, rate, monthly ? 12 : 52, n));
}

std::vector<std::string> schedule_rows(float amount, float rate, float term, bool monthly) {
    const loan::ModeSettings s =
        loan::mode_settings(monthly ? loan::PeriodMode::monthly : loan::PeriodMode::weekly);
    DirectReductionSchedule schedule(amount, rate, s.periods_per_year,
                                     payment_of(amount, rate, term, monthly),
                                     static_cast<double>(term) * s.payments_per_unit);
    std::vector<std::string> rows;
    while (!schedule.done()) {
        rows.push_back(row_text(schedule.next()));
    }
    return rows;
}

TEST(DirectReductionFigures, PaymentsAndSchedules) {
    struct Case {
        float amount, rate, term;
        bool monthly;
        const char* payment;
        std::size_t rows;
        std::vector<std::string> first;
        const char* last;
    };
    const Case cases[] = {
        {100000,
         .12F,
         30,
         true,
         "1028.61",
         360,
         {"1 1000.00 28.61 99971.39", "2 999.71 28.90 99942.49"},
         "360 10.19 1018.43 0.11"},
        {10000, .12F, 520, false, "33.04", 520, {"1 23.08 9.97 9990.03"}, "520 0.08 32.97 -0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.payment);
        EXPECT_EQ(money(payment_of(k.amount, k.rate, k.term, k.monthly)), k.payment);
        const std::vector<std::string> rows = schedule_rows(k.amount, k.rate, k.term, k.monthly);
        ASSERT_EQ(rows.size(), k.rows);
        for (std::size_t i = 0; i < k.first.size(); ++i) {
            EXPECT_EQ(rows[i], k.first[i]);
        }
        EXPECT_EQ(rows.back(), k.last);
    }
}

TEST(DirectReductionFigures, FractionalTermRunsWholeRowsOnly) {
    // 2.55 years: 30.6 payments in the exponent, 30 rows in the schedule.
    EXPECT_EQ(schedule_rows(10000, .12F, 2.55F, true).size(), 30U);
    EXPECT_EQ(schedule_rows(10000, .12F, 2.5F, true).size(), 30U);
    EXPECT_NE(money(payment_of(10000, .12F, 2.55F, true)),
              money(payment_of(10000, .12F, 2.5F, true)));
}

// The change-variable menu's arithmetic on the report of 100000 at .12 for 30 years: amount,
// rate, term, payment and the period summary's starting balance, to ten places. What it works
// out stays a double (a 32-bit payment on 50000 would be 514.3062744141); a new amount is
// where the period summary starts, as a 32-bit float.
TEST(DirectReductionFigures, ChangedTermsAreWorkedOutInDoubles) {
    using loan::ChangedTerm;
    struct Case {
        ChangedTerm changed;
        double value;
        const char* terms;
    };
    const Case cases[] = {
        {ChangedTerm::amount, 50000,
         "50000.0000000000 0.1199999973 30.0000000000 514.3062881792 50000.0000000000"},
        {ChangedTerm::payment, static_cast<double>(1028.61F),
         "99999.7482090833 0.1199999973 30.0000000000 1028.6099853516 99999.7500000000"},
        {ChangedTerm::term, static_cast<double>(2.5F),
         "100000.0000000000 0.1199999973 2.5000000000 3874.8114260603 100000.0000000000"},
        {ChangedTerm::rate, static_cast<double>(.06F),
         "100000.0000000000 0.0599999987 30.0000000000 599.5505179097 100000.0000000000"},
        // The screen edition's 8 percent, a fraction worked out in double precision.
        {ChangedTerm::rate, 0.08,
         "100000.0000000000 0.0800000000 30.0000000000 733.7645717000 100000.0000000000"},
    };
    loan::DirectReductionTerms typed;
    typed.amount = 100000;
    typed.annual_rate = .12F;
    typed.term = 30;
    typed.payment = payment_of(100000, .12F, 30, true);
    for (const Case& k : cases) {
        loan::ScheduleTerms terms = loan::ScheduleTerms::of(typed, loan::PeriodMode::monthly);
        loan::change_term(terms, k.changed, k.value);
        EXPECT_EQ(
            format_printf("%.10f %.10f %.10f %.10f %.10f", terms.amount, terms.annual_rate,
                          terms.term, terms.payment, static_cast<double>(terms.starting_balance)),
            k.terms);
    }
}

TEST(DailyNoteFigures, BothBankingYears) {
    struct Case {
        float amount, rate, days;
        const char* interest_365;
        const char* interest_360;
    };
    const Case cases[] = {
        {1000, .12F, 30, "9.86", "10.00"},
        {1000, .12F, 30.5F, "10.03", "10.17"},
        {999999.94F, .35F, 1040, "997260.19", "1011111.00"},
    };
    for (const Case& k : cases) {
        const loan::DailyNote note = loan::daily_note_interest(k.amount, k.rate, k.days);
        EXPECT_EQ(money(note.interest_365), k.interest_365);
        EXPECT_EQ(money(note.interest_360), k.interest_360);
    }
    EXPECT_EQ(format_printf("%.9f", static_cast<double>(
                                        loan::daily_note_interest(1000, .12F, 30).daily_rate_365)),
              "0.000328767");
}

TEST(FixedPrincipalFigures, Counts) {
    struct Case {
        float amount, principal;
        std::int64_t count;
    };
    const Case cases[] = {
        {1000, 300, 4},
        {1000, 10.90F, 100},
        {1000.50F, 100, 10},
        {1000, 1500, 1},
        {0.5F, 1, 0},
        {25000, 1000, 25},
        {999999, 40000, 25},
        {999999, 32768, 31},
        {100, 0.5F, 200},
        {10, 0.3F, 34},
        // 0.01 is held a hair below a cent; 1,000,000 payments of it repay 10000.
        {10000, 0.01F, 1000000},
        {999999, 0.01F, 99999900},
        // A principal payment of a tiny fraction of a cent: held at 2^53, not overflowed.
        {999999, 1e-38F, std::int64_t{1} << 53},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(loan::fixed_principal_count(k.amount, k.principal), k.count)
            << k.amount << " / " << k.principal;
    }
}

// The rows of a fixed-principal note as the reports print them: number, interest, principal,
// balance and total payment.
std::vector<std::string> fixed_principal_rows(float amount, float rate, float principal,
                                              loan::PeriodMode mode) {
    loan::FixedPrincipalTerms terms;
    terms.amount = amount;
    terms.annual_rate = rate;
    terms.principal_payment = principal;
    std::vector<std::string> rows;
    loan::fixed_principal_rows(terms, mode, [&](const auto&... figures) {
        rows.push_back(format_printf("%lld %.2f %.2f %.2f %.2f", figures...));
    });
    return rows;
}

TEST(FixedPrincipalFigures, Rows) {
    constexpr loan::PeriodMode monthly = loan::PeriodMode::monthly;
    struct Case {
        float amount, rate, principal;
        loan::PeriodMode mode;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1000,
         .12F,
         300,
         monthly,
         {"1 10.00 300.00 700.00 310.00", "2 7.00 300.00 400.00 307.00",
          "3 4.00 300.00 100.00 304.00", "4 1.00 100.00 0.00 101.00"}},
        {1000,
         .12F,
         300,
         loan::PeriodMode::weekly,
         {"1 2.31 300.00 700.00 302.31", "2 1.62 300.00 400.00 301.62",
          "3 0.92 300.00 100.00 300.92", "4 0.23 100.00 0.00 100.23"}},
        {1000, .12F, 1500, monthly, {"1 10.00 1000.00 0.00 1010.00"}},
        // 1000.50 at 100: 10 payments (no remainder of the whole parts); the last repays
        // 100.00 and sets the balance to 0 although 0.50 was never repaid. The interest of the
        // first is 10.005 held as the float 10.0050001, which prints as 10.01; the total,
        // 110.005 held as 110.0049973, prints as 110.00.
        {1000.5F,
         .12F,
         100,
         monthly,
         {"1 10.01 100.00 900.50 110.00", "2 9.01 100.00 800.50 109.00",
          "3 8.01 100.00 700.50 108.00", "4 7.00 100.00 600.50 107.00",
          "5 6.00 100.00 500.50 106.00", "6 5.01 100.00 400.50 105.00",
          "7 4.01 100.00 300.50 104.00", "8 3.00 100.00 200.50 103.00",
          "9 2.00 100.00 100.50 102.00", "10 1.00 100.00 0.00 101.00"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(fixed_principal_rows(k.amount, k.rate, k.principal, k.mode), k.rows);
    }
}

TEST(FixedPrincipalFigures, ShortLastPaymentThenZeros) {
    // 1000 at 10.90: 100 payments counted from the whole parts; row 92 repays the last 8.10
    // and the rows after it are all zero.
    const std::vector<std::string> rows =
        fixed_principal_rows(1000, .12F, 10.90F, loan::PeriodMode::monthly);
    ASSERT_EQ(rows.size(), 100U);
    EXPECT_EQ(rows[90], "91 0.19 10.90 8.10 11.09");
    EXPECT_EQ(rows[91], "92 0.08 8.10 0.00 8.18");
    for (std::size_t i = 92; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], std::to_string(i + 1) + " 0.00 0.00 0.00 0.00");
    }
    // 25000 at .10 with 1000 a month: first and last rows.
    const std::vector<std::string> big =
        fixed_principal_rows(25000, .10F, 1000, loan::PeriodMode::monthly);
    ASSERT_EQ(big.size(), 25U);
    EXPECT_EQ(big.front(), "1 208.33 1000.00 24000.00 1208.33");
    EXPECT_EQ(big.back(), "25 8.33 1000.00 0.00 1008.33");
}

}  // namespace
}  // namespace korva::plain
