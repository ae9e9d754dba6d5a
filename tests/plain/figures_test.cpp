// The figures the calculators print, checked as they are printed ("%9.2f", halves away from
// zero): the annuity formulas, the direct-reduction schedule rows, the daily note and the
// fixed-principal rows. A figure one cent off is a fault, so every check compares the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/format.h"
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

TEST(DirectReductionFigures, ChangedVariablesRecompute) {
    // Recomputed values stay doubles.
    EXPECT_EQ(money(loan::level_payment(50000.0, static_cast<double>(.12F), 12, 30.0 * 12)),
              "514.31");
    EXPECT_EQ(
        money(loan::loan_for_payment(static_cast<double>(1028.61F), static_cast<double>(.12F), 30)),
        "99999.75");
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

TEST(FixedPrincipalFigures, Rows) {
    struct Case {
        float amount, rate, principal, periods_per_year;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1000,
         .12F,
         300,
         12,
         {"1 10.00 300.00 700.00 310.00", "2 7.00 300.00 400.00 307.00",
          "3 4.00 300.00 100.00 304.00", "4 1.00 100.00 0.00 101.00"}},
        {1000,
         .12F,
         300,
         52,
         {"1 2.31 300.00 700.00 302.31", "2 1.62 300.00 400.00 301.62",
          "3 0.92 300.00 100.00 300.92", "4 0.23 100.00 0.00 100.23"}},
        {1000, .12F, 1500, 12, {"1 10.00 1000.00 0.00 1010.00"}},
    };
    for (const Case& k : cases) {
        const std::int64_t count = loan::fixed_principal_count(k.amount, k.principal);
        loan::FixedPrincipalSchedule schedule(k.amount, k.rate, count, k.principal,
                                              k.periods_per_year);
        std::vector<std::string> rows;
        while (!schedule.done()) {
            const auto r = schedule.next();
            rows.push_back(format_printf(
                "%lld %.2f %.2f %.2f %.2f", static_cast<long long>(r.payment_number),
                static_cast<double>(r.interest), static_cast<double>(r.principal_payment),
                r.balance, static_cast<double>(r.total_payment)));
        }
        ASSERT_EQ(rows.size(), k.rows.size());
        EXPECT_EQ(rows, k.rows);
    }
}

TEST(FixedPrincipalFigures, ShortLastPaymentThenZeros) {
    // 1000 at 10.90: 100 payments counted from the whole parts; row 92 repays the last 8.10
    // and the rows after it are all zero.
    loan::FixedPrincipalSchedule schedule(1000, static_cast<double>(.12F), 100,
                                          static_cast<double>(10.90F), 12);
    std::vector<loan::FixedPrincipalSchedule::Row> rows;
    while (!schedule.done()) {
        rows.push_back(schedule.next());
    }
    ASSERT_EQ(rows.size(), 100U);
    EXPECT_EQ(money(rows[91].principal_payment), "8.10");
    EXPECT_EQ(money(rows[91].balance), "0.00");
    for (std::size_t i = 92; i < rows.size(); ++i) {
        EXPECT_EQ(format_printf("%.2f %.2f %.2f %.2f", static_cast<double>(rows[i].interest),
                                static_cast<double>(rows[i].principal_payment), rows[i].balance,
                                static_cast<double>(rows[i].total_payment)),
                  "0.00 0.00 0.00 0.00");
    }
    // 1000.50 at 100: 10 payments (no remainder of the whole parts); the last repays 100.00
    // and sets the balance to 0 although 0.50 was never repaid.
    loan::FixedPrincipalSchedule uneven(1000.5, static_cast<double>(.12F),
                                        loan::fixed_principal_count(1000.50F, 100), 100, 12);
    loan::FixedPrincipalSchedule::Row tenth{};
    while (!uneven.done()) {
        tenth = uneven.next();
    }
    EXPECT_EQ(tenth.payment_number, 10);
    EXPECT_EQ(money(tenth.principal_payment) + " " + money(tenth.balance), "100.00 0.00");
    // 25000 at .10 with 1000 a month: first and last rows.
    loan::FixedPrincipalSchedule big(25000, static_cast<double>(.10F), 25, 1000, 12);
    const auto first = big.next();
    EXPECT_EQ(money(first.interest) + " " + money(first.total_payment), "208.33 1208.33");
    loan::FixedPrincipalSchedule::Row last{};
    while (!big.done()) {
        last = big.next();
    }
    EXPECT_EQ(money(last.interest) + " " + money(last.total_payment), "8.33 1008.33");
}

}  // namespace
}  // namespace korva::plain
