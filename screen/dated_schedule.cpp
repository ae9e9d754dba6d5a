// The two schedules of the screen edition's direct-reduction report. The complete schedule of
// a monthly loan is dated: the user gives the starting year and the month of the first
// payment, each row carries its month's name, each December closes a calendar year with the
// interest paid in it, and the last payment closes the final year and the whole loan. The
// period summary prints a range of rows and their totals.
//
// Every row is computed from the first payment by the shared amortization step, with the row
// counter in a double (loan::DirectReductionSchedule) so that no count overflows it. The year
// and loan interest totals are 32-bit float sums, as the printed figures require.
#include <array>
#include <cstdint>
#include <string>

#include "dialogue/dialogue.h"
#include "screen/screen.h"
#include "summary.h"

namespace korva::screen {

namespace {

using console::StaticText;
using dialogue::read_answer;
using loan::months_per_year;

// Index 0 is the blank name of an undated row.
constexpr std::array<StaticText, months_per_year + 1> month_names{
    "    ", "Jan ", "Feb ", "Mar ", "Apr ", "May ", "June",
    "July", "Aug ", "Sept", "Oct ", "Nov ", "Dec "};

// Asks on a cleaned row 22 until the answer lies in [low, high]. `format` bounds the digits
// taken ("%4d", "%2d"); what is left on the line stays pending for the next question.
std::int16_t ask_in_range(Console& c, const char* question, const char* format, std::int16_t low,
                          std::int16_t high, const char* refusal, const char* try_again) {
    std::int16_t value = 0;
    for (;;) {
        c.set_cursor(22, 0);
        c.clear_to_end_of_line();
        c.set_cursor(22, 10);
        c.console_write(question);
        c.console_scan(format, &value);
        if (value >= low && value <= high) {
            return value;
        }
        // The pause takes one character of any pending rest, so a repeated question always
        // meets fresh text.
        c.console_printf("%s", refusal);
        c.console_printf("%s", try_again);
        read_answer(c);
    }
}

// The month's name, each four characters; index 1 is January.
StaticText month_name(int month) {
    return month >= 1 && month <= months_per_year ? month_names[static_cast<std::size_t>(month)]
                                                  : month_names[0];
}

}  // namespace

void print_full_schedule(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel) {
    c.set_cursor(22, report_layout.question_column);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    if (!dialogue::read_yes(c)) {
        return;
    }
    const bool dated = terms.mode == PeriodMode::monthly;
    std::int16_t year = 0;
    std::int16_t month = 0;
    float year_interest = 0;
    float loan_interest = 0;
    if (dated) {
        year = ask_in_range(c, "What year does the Loan Start (EG: 1986)?  ", "%4d", 1900, 2100,
                            "\n          You have made an incorrect selection <1900-2100 only>",
                            "\n                 Hit Return to try again.\n\n");
        month =
            ask_in_range(c, "What month number is the first payment?  ", "%2d", 1, months_per_year,
                         "\n          You have made an incorrect selection <1-12 only>",
                         "\n               Hit Return to try again.\n\n");
    }

    c.clear_screen();
    c.set_cursor(1, 0);
    c.channel_printf(channel,
                     "\n\n\r\r                 %s    Interest     Principal       Balance\n",
                     loan::number_heading(terms.mode));
    const double n = terms.number_of_payments();
    loan::DirectReductionSchedule schedule = terms.full_schedule();
    if (!dated) {
        // An undated row leaves the month's four places blank.
        const ReportFormat row_format("\n\r               %4d       %9.2f     %9.2f     %9.2f");
        c.channel_rows(channel, row_format, [&](const auto& write) {
            while (!schedule.done()) {
                const loan::DirectReductionSchedule::Row row = schedule.next();
                write(static_cast<int>(row.number), static_cast<double>(row.interest),
                      static_cast<double>(row.principal), row.balance);
            }
        });
    }
    // The rows of each calendar year go as one run of rows, its month's name in each, and the
    // year's totals (and at the last payment the loan's) after it.
    const ReportFormat row_format("\n\r               %4d %s  %9.2f     %9.2f     %9.2f");
    const ReportFormat year_total(
        "\n\n\r\r                    %4d  %9.2f    Total Interest Paid \n\r");
    while (!schedule.done()) {
        loan::DirectReductionSchedule::Row row{};
        c.channel_rows(channel, row_format, [&](const auto& write) {
            for (;;) {
                row = schedule.next();
                write(static_cast<int>(row.number), month_name(month),
                      static_cast<double>(row.interest), static_cast<double>(row.principal),
                      row.balance);
                year_interest = loan::add_to_total(year_interest, row.interest);
                loan_interest = loan::add_to_total(loan_interest, row.interest);
                if (schedule.done() || n == row.number || month == months_per_year) {
                    return;
                }
                ++month;
            }
        });
        if (n == row.number) {
            c.channel_printf(channel, year_total, year, static_cast<double>(year_interest));
            c.channel_printf(channel,
                             "\n\n\r\r                          %9.2f    Total Interest Paid on "
                             "Loan",
                             static_cast<double>(loan_interest));
            // So that a last payment in December gets its year line once, from these lines.
            month = 1;
        }
        ++month;
        if (month == months_per_year + 1) {
            month = 1;
            c.channel_printf(channel, year_total, year, static_cast<double>(year_interest));
            year_interest = 0;
            ++year;
        }
    }
    finish_page(c, channel, "\n\n                     PRESS RETURN TO CONTINUE");
}

}  // namespace korva::screen
