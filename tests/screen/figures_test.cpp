// The figures the calculators show and write, against the values worked out for these terms:
// the summary on its screen (payment, loan amount from a payment, total to repay, percentage
// rates), the dated schedule in korva.prn with its yearly and whole-loan interest lines, the
// year and month questions, the daily note and the fixed-principal note.
#include <sstream>
#include <string>
#include <vector>

#include "tests/screen/session.h"

namespace korva::screen::testing {
namespace {

// Row `row` of the screen from `column` on, up to the screen's right frame, trailing blanks
// removed.
std::string field(const console::Grid& grid, int row, int column) {
    std::string text = grid.row_text(row).substr(static_cast<std::size_t>(column), 79 - column);
    text.erase(text.find_last_not_of(' ') + 1);
    return console::cp437_to_utf8(text);
}

struct SummaryCase {
    const char* what;
    PeriodMode mode;
    const char* keys;  // from the name on, up to the first question after the summary
    const char* amount;
    const char* rate;
    const char* count;
    const char* payment;
    const char* total;
};

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, ShowsTheFiguresOnTheSummaryScreen) {
    const SummaryCase& t = GetParam();
    Session s(t.keys);
    EXPECT_FALSE(
        s.run([&](Console& c) { run_calculation(c, t.mode == PeriodMode::monthly ? '1' : '2'); }));
    const console::Grid& g = s.screen();
    ASSERT_TRUE(shows(g, "KORVA5")) << korva::testing::screen_is(g, {}).message();
    const std::string label = t.mode == PeriodMode::monthly ? "Monthly" : "Weekly ";
    EXPECT_EQ(field(g, 1, 17), "Direct Reduction Loan Amortization  (" + label + ")");
    EXPECT_EQ(field(g, 3, 5), "Date: 11-05-89      Prepared For: Jo");
    EXPECT_EQ(field(g, 7, 25), std::string("Loan Amount:         ") + t.amount);
    EXPECT_EQ(field(g, 9, 25), std::string("Interest Rate:          ") + t.rate);
    EXPECT_EQ(field(g, 11, 25), std::string("Number of Payments:      ") + t.count);
    EXPECT_EQ(field(g, 13, 25), label + " Payment:     " + t.payment);
    EXPECT_EQ(field(g, 15, 25), std::string("Total to Repay:      ") + t.total);
}

INSTANTIATE_TEST_SUITE_P(
    Loans, Summary,
    ::testing::Values(SummaryCase{"percent", PeriodMode::monthly, "Jo\r12.5\r30\rL\r100000\r",
                                  "100000.00", "0.1250", " 360", "  1067.26", "384212.81"},
                      SummaryCase{"fraction", PeriodMode::monthly, "Jo\r.125\r30\rL\r100000\r",
                                  "100000.00", "0.1250", " 360", "  1067.26", "384212.81"},
                      SummaryCase{"loan", PeriodMode::monthly, "Jo\r.12\r30\rL\r100000\r",
                                  "100000.00", "0.1200", " 360", "  1028.61", "370300.52"},
                      SummaryCase{"payment", PeriodMode::monthly, "Jo\r.12\r30\rP\r1028.61\r",
                                  " 99999.75", "0.1200", " 360", "  1028.61", "370299.59"},
                      SummaryCase{"big_payment", PeriodMode::monthly, "Jo\r.12\r30\rp\r20000\r",
                                  "1944366.63", "0.1200", " 360", " 20000.00", "7200000.00"},
                      SummaryCase{"odd_term", PeriodMode::monthly, "Jo\r.12\r2.55\rP\r1028.61\r",
                                  " 27000.32", "0.1200", "  30", "  1028.61", " 31475.46"},
                      SummaryCase{"one_percent", PeriodMode::monthly, "Jo\r1\r1\rx\r1200\r",
                                  "  1200.00", "0.0100", "  12", "   100.54", "  1206.50"},
                      SummaryCase{"weekly", PeriodMode::weekly, "Jo\r10000\r.12\r520\r",
                                  " 10000.00", "0.1200", " 520", "    33.04", " 17182.40"},
                      SummaryCase{"weekly_percent", PeriodMode::weekly, "Jo\r10000\r35\r52\r",
                                  " 10000.00", "0.3500", "  52", "   228.56", " 11885.15"}),
    [](const ::testing::TestParamInfo<SummaryCase>& p) { return std::string(p.param.what); });

// The change menu recomputes in doubles with the monthly constants; a rate typed as 9 is .09.
TEST(ChangeMenu, RateAsPercentageRecomputesThePayment) {
    Session s("Jo\r.12\r30\rL\r100000\rY\rd\r9\r");
    EXPECT_FALSE(s.run([](Console& c) { run_calculation(c, '1'); }));
    const console::Grid& g = s.screen();
    EXPECT_EQ(field(g, 9, 25), "Interest Rate:          0.0900");
    EXPECT_EQ(field(g, 13, 25), "Monthly Payment:        804.62");
}

// The change menu takes a rate from 1 on as a percentage, compared as the double it keeps: a
// rate of exactly 1 is one percent, not 100 percent.
TEST(ChangeMenu, RateOfExactlyOneIsOnePercent) {
    Session s("Jo\r.12\r30\rL\r100000\rY\rd\r1\r");
    EXPECT_FALSE(s.run([](Console& c) { run_calculation(c, '1'); }));
    const console::Grid& g = s.screen();
    EXPECT_EQ(field(g, 9, 25), "Interest Rate:          0.0100");
    EXPECT_EQ(field(g, 13, 25), "Monthly Payment:        321.64");
}

std::vector<std::string> report_lines(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = report.find("\r\n", from)) != std::string::npos; from = at + 2) {
        lines.push_back(report.substr(from, at - from));
    }
    lines.push_back(report.substr(from));
    return lines;
}

using korva::testing::occurrences;

std::string index_of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return std::to_string(i);
        }
    }
    return "missing";
}

using DatedSchedule = InTempDir;

// "\n\r" before each row makes the row the line after an empty one; year lines are followed by
// "\n\r" too. Lines are compared whole.
TEST_F(DatedSchedule, ThirtyYearsFromMarch1986) {
    Session s("Jo\r.12\r30\rL\r100000\rN\rD\rY\r1986\r3\r\rN\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '1'); }));
    const std::vector<std::string> lines = report_lines(read_report());
    const std::string first = "\r                  1 Mar     1000.00         28.61      99971.39";
    const std::string row10 = "\r                 10 Dec      997.32         31.29      99700.65";
    const std::string year1986 = "\r\r                    1986    9986.77    Total Interest Paid ";
    const std::string row11 = "\r                 11 Jan      997.01         31.61      99669.04";
    const std::string last = "\r                360 Feb       10.19       1018.43          0.11";
    const std::string year2016 = "\r\r                    2016      30.45    Total Interest Paid ";
    const std::string loan =
        "\r\r                          270300.78    Total Interest Paid on Loan";
    const std::string at_first = index_of(lines, first);
    ASSERT_NE(at_first, "missing");
    const std::size_t f = std::stoul(at_first);
    EXPECT_EQ(index_of(lines, row10), std::to_string(f + 9));
    EXPECT_EQ(index_of(lines, year1986), std::to_string(f + 11));
    EXPECT_EQ(index_of(lines, row11), std::to_string(f + 13));
    const std::string at_last = index_of(lines, last);
    ASSERT_NE(at_last, "missing");
    const std::size_t l = std::stoul(at_last);
    EXPECT_EQ(index_of(lines, year2016), std::to_string(l + 2));
    EXPECT_EQ(index_of(lines, loan), std::to_string(l + 5));
    EXPECT_EQ(occurrences(read_report(), "Total Interest Paid \r\n"), 31);
}

TEST_F(DatedSchedule, JanuaryStartWritesTheLastYearLineOnce) {
    Session s("Jo\r.12\r30\rL\r100000\rN\rD\rY\r1986\r1\r\rN\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '1'); }));
    const std::string report = read_report();
    const std::vector<std::string> lines = report_lines(report);
    EXPECT_EQ(occurrences(report, "Total Interest Paid \r\n"), 30);  // 1986 to 2015
    EXPECT_EQ(occurrences(report, "    2015 "), 1);
    EXPECT_EQ(occurrences(report, "Total Interest Paid on Loan"), 1);
    const std::string at_last =
        index_of(lines, "\r                360 Dec       10.19       1018.43          0.11");
    ASSERT_NE(at_last, "missing");
    const std::size_t l = std::stoul(at_last);
    ASSERT_LT(l + 5, lines.size());
    EXPECT_EQ(lines[l + 2].substr(0, 26), "\r\r                    2015");
    EXPECT_EQ(lines[l + 5].substr(lines[l + 5].size() - 27), "Total Interest Paid on Loan");
}

// N = 30.6 is never equal to a row number: the closing lines are not written, and of the
// calendar years only the completed ones get their line.
TEST_F(DatedSchedule, TermThatIsNoWholeCountOfPaymentsHasNoClosingLines) {
    Session s("Jo\r.12\r2.55\rP\r1028.61\rN\rD\rY\r2000\r1\r\rN\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '1'); }));
    const std::string report = read_report();
    EXPECT_EQ(occurrences(report, "Total Interest Paid on Loan"), 0);
    EXPECT_EQ(occurrences(report, "Total Interest Paid \r\n"), 2);
    EXPECT_EQ(occurrences(report, "  30 June"), 1);
    EXPECT_EQ(occurrences(report, "  31 "), 0);
}

TEST_F(DatedSchedule, WeeklyScheduleHasNoDatesAndNoTotals) {
    Session s("Jo\r10000\r.12\r520\rD\rY\r\rN\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '2'); }));
    const std::string report = read_report();
    EXPECT_EQ(occurrences(report, "Wk. No.    Interest"), 1);
    EXPECT_EQ(occurrences(report,
                          "\r\n\r                  1           23.08          9.97       9990.03"),
              1);
    EXPECT_EQ(occurrences(report,
                          "\r\n\r                520            0.08         32.97         -0.00"),
              1);
    EXPECT_EQ(occurrences(report, "Total Interest Paid"), 0);
    EXPECT_EQ(s.count("What year"), 0);
}

// The year and month questions: limits, refusals with their two messages and a pause each,
// and digits beyond the field's width left for the next question.
struct StartCase {
    const char* keys;  // answers to the year and month questions and their pauses
    int year_refusals;
    int month_refusals;
    const char* first_row;  // the first row's number and month name
    const char* year_line;  // the year of the first year line
};

class StartQuestions : public InTempDir, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartQuestions, AcceptOnlyYearsAndMonthsInRange) {
    const StartCase& t = GetParam();
    // A quarter-year loan: three rows, the first year line after the first December.
    Session s(std::string("Jo\r.12\r.25\rL\r1000\rN\rD\rY\r") + t.keys + "\r\rN\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '1'); }));
    EXPECT_EQ(s.count("<1900-2100 only>"), t.year_refusals);
    EXPECT_EQ(s.count("<1-12 only>"), t.month_refusals);
    const std::string report = read_report();
    EXPECT_EQ(occurrences(report, std::string("\r\n\r                  ") + t.first_row), 1)
        << report;
    EXPECT_EQ(occurrences(report, std::string("                    ") + t.year_line + "  "), 1)
        << report;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StartQuestions,
    ::testing::Values(StartCase{"1899\r\r1900\r12", 1, 0, "1 Dec ", "1900"},
                      StartCase{"2101\r\r2100\r11", 1, 0, "1 Nov ", "2100"},
                      StartCase{"1986\r0\r\r13\r\r12", 0, 2, "1 Dec ", "1986"},
                      // No number: each refusal's pause takes one character of the rest.
                      StartCase{"abc\r1986\rx\r1", 3, 1, "1 Jan ", "1986"},
                      // Four digits for the year: the 3 is the month, taken without waiting.
                      StartCase{"19863", 0, 0, "1 Mar ", "1986"}));

// Period summaries of one row, the twelfth: the keys after the summary question, how often
// each bound is refused, and what the report shows.
struct OneRowCase {
    const char* what;
    const char* keys;
    const char* start_refusal;
    int start_refusals;
    const char* end_refusal;
    int end_refusals;
    const char* row;
    const char* interest;
    const char* principal;
};

TEST_F(DatedSchedule, PeriodSummariesOfOneRow) {
    const OneRowCase cases[] = {
        // 100000 at .12 for 30 years. Start 0 and 400 refused, 12 taken; end 11 and 361
        // refused, 12 taken; a start with no number in it asks again instead of meeting the
        // same text forever.
        {"thirty years", "Jo\r.12\r30\rL\r100000\rN\rD\rN\rY\rx\r0\r400\r12\r11\r361\r12\r\r",
         "It must be larger than zero and less than 360", 3,
         "It must be greater than 12 and less than 360", 2,
         "\r\n\r            12          996.69         31.92      99637.12",
         "Total Interest Paid      996.69", "Total Principal Paid      31.92"},
        // A loan of whole years runs exactly term x 12 payments, so its last payment is also
        // the largest first one: 10000 at .12 for one year, 12 to 12. The figures of its last
        // row, worked out exactly from the 32-bit rate and payment (0.119999997 and
        // 888.488220215): interest 8.7968709, principal 879.6913494, and the balance after it
        // -0.0042447, a little overpaid.
        {"the last payment of one year", "Jo\r.12\r1\rL\r10000\rN\rD\rN\rY\r13\r12\r13\r12\r\r",
         "It must be larger than zero and less than 12", 1,
         "It must be greater than 12 and less than 12", 1,
         "\r\n\r            12            8.80        879.69         -0.00",
         "Total Interest Paid        8.80", "Total Principal Paid     879.69"},
    };
    for (const OneRowCase& k : cases) {
        SCOPED_TRACE(k.what);
        Session s(k.keys);
        ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '1'); }));
        EXPECT_EQ(s.count(k.start_refusal), k.start_refusals);
        EXPECT_EQ(s.count(k.end_refusal), k.end_refusals);
        const std::string report = read_report();
        EXPECT_EQ(occurrences(report, k.row), 1) << report;
        EXPECT_EQ(occurrences(report, "\r\n\r            11 "), 0);
        EXPECT_EQ(occurrences(report, "\r\n\r            13 "), 0);
        EXPECT_EQ(occurrences(report, "Summary for Payments  12 to 12"), 1);
        EXPECT_EQ(occurrences(report, k.interest), 1);
        EXPECT_EQ(occurrences(report, k.principal), 1);
    }
}

struct DailyCase {
    const char* keys;
    const char* rate;
    const char* interest_365;
    const char* interest_360;
};

class DailyNote : public ::testing::TestWithParam<DailyCase> {};

TEST_P(DailyNote, ShowsBothBankingYears) {
    const DailyCase& t = GetParam();
    Session s(t.keys);
    EXPECT_FALSE(s.run([](Console& c) { run_calculation(c, '3'); }));
    const console::Grid& g = s.screen();
    ASSERT_TRUE(shows(g, "KORVA3A"));
    EXPECT_EQ(field(g, 3, 10), "Date: 11-05-89      Prepared For: Jo");
    EXPECT_EQ(field(g, 7, 20), "Loan Amount:           1000.00");
    EXPECT_EQ(field(g, 9, 20), std::string("Interest Rate:          ") + t.rate);
    EXPECT_EQ(field(g, 11, 20), "Number of Days:            30");
    EXPECT_EQ(field(g, 13, 20), std::string("Interest:            ") + t.interest_365 + " *");
    EXPECT_EQ(field(g, 15, 20), std::string("                     ") + t.interest_360 + " **");
}

INSTANTIATE_TEST_SUITE_P(
    Rates, DailyNote,
    ::testing::Values(DailyCase{"Jo\r1000\r.12\r30\r", "0.1200", "     9.86", "    10.00"},
                      DailyCase{"Jo\r1000\r12\r30\r", "0.1200", "     9.86", "    10.00"},
                      DailyCase{"Jo\r1000\r1\r30\r", "0.0100", "     0.82", "     0.83"},
                      DailyCase{"Jo\r1000\r35\r30\r", "0.3500", "    28.77", "    29.17"}));

using FixedPrincipal = InTempDir;

TEST_F(FixedPrincipal, WeeklyNoteDividesTheRateBy52) {
    Session s("Jo\r1000\r.12\r300\rD\rY\r\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '5'); }));
    const std::string report = read_report();
    EXPECT_EQ(occurrences(report, "NOTE AMORTIZATION - Fixed Principal (Weekly )"), 1);
    EXPECT_EQ(occurrences(report, "Weekly  Principal Payment:       300.00"), 1);
    EXPECT_EQ(occurrences(report, "Wk. No."), 1);
    for (const char* row : {"   1            2.31        300.00        700.00        302.31",
                            "   2            1.62        300.00        400.00        301.62",
                            "   3            0.92        300.00        100.00        300.92",
                            "   4            0.23        100.00          0.00        100.23"}) {
        EXPECT_EQ(occurrences(report, std::string("\r\n\r          ") + row), 1) << row;
    }
}

TEST(FixedPrincipalSummary, ShowsTheWeeklyLabelsOnTheSummaryScreen) {
    Session s("Jo\r25000\r10\r1000\r");
    EXPECT_FALSE(s.run([](Console& c) { run_calculation(c, '5'); }));
    const console::Grid& g = s.screen();
    ASSERT_TRUE(shows(g, "KORVA5"));
    EXPECT_EQ(field(g, 1, 17), "NOTE AMORTIZATION - Fixed Principal (Weekly )");
    EXPECT_EQ(field(g, 7, 22), "Loan Amount:                25000.00");
    EXPECT_EQ(field(g, 9, 22), "Interest Rate:                0.1000");
    EXPECT_EQ(field(g, 11, 22), "Number of Payments:             25");
    EXPECT_EQ(field(g, 13, 22), "Weekly  Principal Payment:   1000.00");
}

}  // namespace
}  // namespace korva::screen::testing
