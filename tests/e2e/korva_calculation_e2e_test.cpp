// Whole calculations of the plain edition typed the way a user types them, on a real terminal:
// every answer is typed after its prompt shows, and every report is read back from the pane
// where it stands, row by row and column by column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "tests/support/tmux_session.h"

namespace korva::e2e {
namespace {

using namespace std::chrono_literals;
using korva::testing::patience;
using korva::testing::TmuxSession;

const std::string prompt = "Please Enter Your Selection and then hit <ENTER>";
const std::string return_question = "Would you like to return to the main menu? (Y or N)";
const std::string rule(62, '=');

// A row of the pane as tmux shows it: `text` from `column` on, trailing blanks dropped.
std::string at(int column, std::string_view text) {
    return std::string(static_cast<std::size_t>(column), ' ') + std::string(text);
}

std::string cents(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%9.2f", value);
    return text;
}

struct ScheduleRow {
    int number;
    float interest;
    float principal;
    double balance;
};

std::string schedule_line(const ScheduleRow& row) {
    char text[96];
    std::snprintf(text, sizeof text, "%16s%4d       %9.2f     %9.2f     %9.2f", "", row.number,
                  static_cast<double>(row.interest), static_cast<double>(row.principal),
                  row.balance);
    return text;
}

// The rows of a monthly level-payment loan, worked out here on their own from the loan
// arithmetic the reports follow: (1 + i)^n and the payment held as 32-bit floats, each
// period's interest and principal as 32-bit floats, the balance as a double never rounded.
std::vector<ScheduleRow> monthly_schedule(float amount, float rate, float years) {
    const double n = static_cast<double>(years) * 12.0;
    const double i = static_cast<double>(rate) / 12.0;
    const auto growth = static_cast<float>(std::pow(i + 1.0, n));
    const auto payment = static_cast<float>((i / (1.0 - 1.0 / static_cast<double>(growth))) *
                                            static_cast<double>(amount));
    std::vector<ScheduleRow> rows;
    double balance = amount;
    for (int k = 1; k <= static_cast<int>(n); ++k) {
        const auto interest = static_cast<float>(i * balance);
        balance -= static_cast<double>(payment) - static_cast<double>(interest);
        const auto principal =
            static_cast<float>(static_cast<double>(payment) - static_cast<double>(interest));
        rows.push_back({k, interest, principal, balance});
    }
    return rows;
}

std::string dump(const TmuxSession::Screen& screen) {
    std::string text = "the pane shows:\n";
    for (std::size_t row = 0; row < screen.size(); ++row) {
        text += (row < 10 ? " " : "") + std::to_string(row) + "|" + screen[row] + "\n";
    }
    return text;
}

std::string dump(const TmuxSession& s) {
    return dump(s.screen());
}

// The whole pane against the expected rows (rows beyond `expected` must be blank); a row
// given as `skip` is not compared.
const std::string skip = "\x01";
::testing::AssertionResult pane_is(const TmuxSession::Screen& screen,
                                   std::vector<std::string> expected) {
    expected.resize(screen.size());
    std::string differences;
    for (std::size_t row = 0; row < screen.size(); ++row) {
        if (expected[row] != skip && screen[row] != expected[row]) {
            differences += "row " + std::to_string(row) + ": expected |" + expected[row] +
                           "|\n        got      |" + screen[row] + "|\n";
        }
    }
    if (differences.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << differences << dump(screen);
}

// The date line of a report header: the date, then the name the report was prepared for. The
// program runs in UTC, so the date is the UTC day the calculation ran on: the day it started or,
// across a midnight, the day it ended.
void expect_date_line(const std::string& row, const std::string& name, std::time_t started) {
    const std::string head = at(8, "Date: ");
    const std::string tail = "      Prepared For: " + name;
    ASSERT_GT(row.size(), head.size() + tail.size()) << row;
    EXPECT_EQ(row.substr(0, head.size()), head) << row;
    EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << row;
    const std::string date = row.substr(head.size(), row.size() - head.size() - tail.size());
    const auto utc_stamp = [](std::time_t when) {
        std::tm day{};
        gmtime_r(&when, &day);
        return console::format_date_stamp(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    };
    const std::string first = utc_stamp(started);
    const std::string last = utc_stamp(std::time(nullptr));
    EXPECT_TRUE(date == first || date == last)
        << "date |" << date << "|, expected |" << first << "| or |" << last << "|";
}

class KorvaCalculationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        TmuxSession::Options options;
        options.program = KORVA_PROGRAM;
        options.environment = {"TZ=UTC"};
        started = std::time(nullptr);
        s = std::make_unique<TmuxSession>(options);
    }

    // Waits until `row` of the pane reads `text`: the last thing a screen writes, so the rest
    // of that screen is there too.
    bool wait_for_row(int row, const std::string& text,
                      std::chrono::milliseconds bound = patience) const {
        return s->wait_for(
            [&](const TmuxSession::Screen& screen) {
                return row < static_cast<int>(screen.size()) && screen[row] == text;
            },
            bound);
    }

    // Types `answer` and Enter once `shown` is on the pane.
    void answer(const std::string& shown, const std::string& text) const {
        ASSERT_TRUE(s->wait_for_text(shown)) << "waiting for " << shown << "\n" << dump(*s);
        s->type(text);
        s->press("Enter");
    }

    void choose_and_enter_terms(const std::string& choice, const std::string& name,
                                const std::string& amount, const std::string& rate,
                                const std::string& period_prompt, const std::string& period) {
        ASSERT_TRUE(s->wait_for_text("Press ENTER to start")) << dump(*s);
        s->press("Enter");
        ASSERT_NO_FATAL_FAILURE(answer(prompt, choice));
        ASSERT_NO_FATAL_FAILURE(answer("Who is this Report Prepared for?", name));
        ASSERT_NO_FATAL_FAILURE(answer("Enter Loan Amount:", amount));
        ASSERT_NO_FATAL_FAILURE(answer("Enter Interest Rate:", rate));
        ASSERT_NO_FATAL_FAILURE(answer(period_prompt, period));
    }

    // One step of a dialogue: once `row` of the pane reads `shown` (or, for row -1, `shown`
    // stands anywhere on it), `check` looks at the rest of the pane, then `typed` is typed
    // and Enter pressed.
    struct Step {
        int row;
        std::string shown;
        std::function<void()> check;
        std::string typed;
        std::chrono::milliseconds bound = patience;
    };

    void run_steps(const std::vector<Step>& steps) const {
        for (const Step& step : steps) {
            if (step.row < 0) {
                ASSERT_TRUE(s->wait_for_text(step.shown, step.bound))
                    << "waiting for " << step.shown << "\n"
                    << dump(*s);
            } else {
                ASSERT_TRUE(wait_for_row(step.row, step.shown, step.bound))
                    << "waiting for " << step.shown << " on row " << step.row << "\n"
                    << dump(*s);
            }
            if (step.check) {
                ASSERT_NO_FATAL_FAILURE(step.check());
            }
            if (!step.typed.empty()) {
                s->type(step.typed);
            }
            s->press("Enter");
        }
    }

    // The return question alone on a cleared screen, at column 5; "n" ends the program with
    // the terminal as it was found.
    void decline_return_and_expect_clean_end() const {
        ASSERT_TRUE(s->wait_for_text(return_question)) << dump(*s);
        const auto screen = s->screen();
        int shown_on = -1;
        for (std::size_t row = 0; row < screen.size(); ++row) {
            if (!screen[row].empty()) {
                EXPECT_EQ(shown_on, -1) << "more than the question on the pane\n" << dump(screen);
                shown_on = static_cast<int>(row);
            }
        }
        ASSERT_GE(shown_on, 0);
        EXPECT_EQ(screen[static_cast<std::size_t>(shown_on)], at(5, return_question));
        s->type("n");
        s->press("Enter");
        const auto status = s->wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the program did not end\n" << dump(*s);
        EXPECT_EQ(*status, 0);
        EXPECT_FALSE(s->modes_before().empty());
        EXPECT_EQ(s->modes_after(), s->modes_before()) << "terminal modes not restored";
    }

    std::unique_ptr<TmuxSession> s;
    std::time_t started{};
};

TEST_F(KorvaCalculationTest, MonthlyLoanSummaryScheduleAndPeriodSummaryOnTheConsole) {
    const std::vector<ScheduleRow> rows = monthly_schedule(100000.0F, .12F, 30.0F);
    ASSERT_EQ(rows.size(), 360U);

    ASSERT_NO_FATAL_FAILURE(choose_and_enter_terms("1", "John Doe", "100000", ".12",
                                                   "Enter the Period in Years:", "30"));
    const std::string printer_question =
        at(5, "Do you wish the output to go to the printer? (Y or N):");
    const std::string change_question = "Do You Wish to Change Any Variables? <Y or N> ";
    const std::string pause = at(8, "PRESS RETURN TO CONTINUE");
    // After a report longer than the screen, the pause's row also says it can be read back.
    const std::string long_pause = pause + std::string(17, ' ') + "PgUp or b reads the report back";
    const ScheduleRow& twelfth = rows[11];

    // The summary at the top left of a cleared screen, the change question below it.
    const auto summary = [&] {
        EXPECT_TRUE(
            pane_is(s->screen(), {
                                     at(17, "Direct Reduction Loan Amortization  (Monthly)"),
                                     "",
                                     skip,  // the date line, below
                                     at(8, rule),
                                     "",
                                     "",
                                     at(24, "Loan Amount:         100000.00"),
                                     "",
                                     at(24, "Interest Rate:          0.1200"),
                                     "",
                                     at(24, "Number of Payments:       360"),
                                     "",
                                     at(24, "Monthly Payment:       1028.61"),
                                     "",
                                     at(8, rule),
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     at(5, "Do You Wish to Change Any Variables? <Y or N>"),
                                 }));
        expect_date_line(s->screen()[2], "John Doe", started);
        const auto cursor = s->cursor();
        EXPECT_EQ(cursor.row, 22);
        EXPECT_EQ(cursor.column, 5 + static_cast<int>(change_question.size()));
    };
    // All 360 rows scroll past; at the pause the last 22 stand above it.
    const auto schedule_end = [&] {
        std::vector<std::string> expected;
        for (std::size_t k = 339; k <= 360; ++k) {
            expected.push_back(schedule_line(rows[k - 1]));
        }
        expected.insert(expected.end(), {"", "", long_pause});
        EXPECT_TRUE(pane_is(s->screen(), expected));
        EXPECT_EQ(s->text_at(21, 16, 4), " 360");
        EXPECT_EQ(s->text_at(21, 27, 9), "    10.19");
        EXPECT_EQ(s->text_at(21, 41, 9), "  1018.43");
        EXPECT_EQ(s->text_at(21, 55, 9), "     0.11");
    };
    // One row, and totals equal to that row's interest and principal.
    const auto period_summary = [&] {
        EXPECT_TRUE(pane_is(
            s->screen(),
            {
                "",
                "",
                "",
                at(16, "Mo. No.     Interest     Principal       Balance"),
                "",
                schedule_line(twelfth),
                "",
                "",
                "",
                at(8, "Summary for Payments  12 to 12"),
                "",
                at(8, "Total Interest Paid   " + cents(static_cast<double>(twelfth.interest))),
                at(8, "Total Principal Paid  " + cents(static_cast<double>(twelfth.principal))),
                "",
                "",
                pause,
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                // The schedule before it ran past the screen, and can still be read back.
                at(49, "PgUp or b reads the report back"),
            }));
        EXPECT_EQ(s->text_at(5, 16, 4), "  12");
    };

    ASSERT_NO_FATAL_FAILURE(run_steps({
        {8, printer_question, nullptr, "n"},
        {22, at(5, "Do You Wish to Change Any Variables? <Y or N>"), summary, "n"},
        {22, at(5, "Do You Want A Complete Amortization Schedule? <  Y or N >"), nullptr, "y"},
        {24, long_pause, schedule_end, "", 2 * patience},
        {24, at(5, "Do You Want A Period Summary Schedule? <  Y or N >"), nullptr, "y"},
        {-1, "Enter the Starting Payment Number:", nullptr, "12"},
        {-1, "Enter the Ending Payment Number:", nullptr, "12"},
        {15, pause, period_summary, ""},
    }));

    decline_return_and_expect_clean_end();
}

TEST_F(KorvaCalculationTest, DailyNoteReportOnTheConsole) {
    ASSERT_NO_FATAL_FAILURE(
        choose_and_enter_terms("3", "Jane Roe", "1000", ".12", "Enter the Period in Days:", "30"));
    // This report's printer question has no leading blanks.
    ASSERT_TRUE(wait_for_row(8, "Do you wish the output to go to the printer? (Y or N):"))
        << dump(*s);
    s->type("n");
    s->press("Enter");

    const std::string pause = at(8, "PRESS RETURN TO CONTINUE");
    ASSERT_TRUE(wait_for_row(23, pause)) << dump(*s);
    EXPECT_TRUE(
        pane_is(s->screen(), {
                                 at(17, "Daily Note -- Interest Calculator"),
                                 "",
                                 skip,  // the date line, below
                                 at(8, rule),
                                 "",
                                 "",
                                 at(24, "Loan Amount:           1000.00"),
                                 "",
                                 at(24, "Interest Rate:          0.1200"),
                                 "",
                                 at(24, "Number of Days:            30"),
                                 "",
                                 at(24, "Interest:                 9.86 *"),
                                 "",
                                 at(45, "    10.00 **"),
                                 "",
                                 at(8, rule),
                                 "",
                                 "",
                                 at(16, "Interest Calculated using (*) 365 Day Banking Year"),
                                 at(41, "(**) 360 Day Banking Year"),
                                 "",
                                 "",
                                 pause,
                             }));
    expect_date_line(s->screen()[2], "Jane Roe", started);
    // The days right-aligned in four places, each interest in its nine.
    EXPECT_EQ(s->text_at(10, 49, 4), "  30");
    EXPECT_EQ(s->text_at(12, 45, 11), "     9.86 *");
    EXPECT_EQ(s->text_at(14, 45, 12), "    10.00 **");
    const auto cursor = s->cursor();
    EXPECT_EQ(cursor.row, 23);
    EXPECT_EQ(cursor.column, 32);
    s->press("Enter");

    decline_return_and_expect_clean_end();
}

}  // namespace
}  // namespace korva::e2e
