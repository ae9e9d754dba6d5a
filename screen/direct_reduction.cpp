// The direct-reduction (level payment) loan of the screen edition: monthly with the choice of
// typing the payment or the loan amount, weekly from the loan amount; its summary on the
// KORVA5 screen with "Total to Repay", the change-variable menu for monthly loans, and the
// three-way choice of where the report goes.
//
// The typed terms are 32-bit floats and so is a payment or amount computed from them here; the
// report works on doubles, and what the change menu recomputes stays a double.
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/menus.h"
#include "dialogue/reports.h"
#include "loan/change.h"
#include "screen/screen.h"
#include "summary.h"

namespace korva::screen {

namespace {

using console::format_printf;
using dialogue::read_answer;
using loan::TermPrompt;

// "Weekly " keeps its blank: the labels line up with "Monthly".
const char* mode_label(PeriodMode mode) {
    return mode == PeriodMode::monthly ? "Monthly" : "Weekly ";
}

// The summary on the KORVA5 screen and in the report.
std::vector<SummaryLine> summary_lines(const loan::ScheduleTerms& terms, const std::string& date,
                                       const std::string& prepared_for) {
    const double n = terms.number_of_payments();
    const char* label = mode_label(terms.mode);
    constexpr std::string_view indent = "                      ";
    const std::string next = "\n\n\r\r" + std::string(indent);
    return {
        SummaryLine::both(1, 17, "                  ",
                          format_printf("Direct Reduction Loan Amortization  (%s)", label)),
        SummaryLine::both(
            3, 5, "\n\n          ",
            format_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for.c_str())),
        SummaryLine::rule("\n\r         "),
        SummaryLine::both(7, 25, "\n\r" + std::string(indent),
                          format_printf("Loan Amount:         %9.2f", terms.amount)),
        SummaryLine::both(9, 25, next,
                          format_printf("Interest Rate:          %.4f", terms.annual_rate)),
        SummaryLine::both(11, 25, next,
                          format_printf("Number of Payments:      %4d", static_cast<int>(n))),
        SummaryLine::both(13, 25, next,
                          format_printf("%s Payment:     %9.2f", label, terms.payment)),
        SummaryLine::both(15, 25, next,
                          format_printf("Total to Repay:      %9.2f", n * terms.payment)),
        SummaryLine::rule("\n\n\r\r         "),
    };
}

void show_change_menu(Console& c) {
    show_screen(c, "KORVA3");
    c.set_cursor(12, 50);
}

// A new rate may be typed as a percentage too.
const dialogue::ChangeMenu change_menu{
    .show = show_change_menu,
    .refusal =
        "\n          You have made an incorrect selection <a-d only>"
        "\n              Hit Return to try again.\n",
    .prompt_term = prompt_term,
    .in_use =
        [](loan::ChangedTerm changed, double typed) {
            return changed == loan::ChangedTerm::rate ? rate_as_fraction(typed) : typed;
        },
};

// The report of `typed` (the payment among them). The summary is shown, and changed as often
// as the user likes, before the output is chosen; the summary block and the schedules then go
// there.
void run_direct_reduction_report(Console& c, const loan::DirectReductionTerms& typed,
                                 PeriodMode mode) {
    loan::ScheduleTerms terms = loan::ScheduleTerms::of(typed, mode);
    const std::string date = c.date_stamp();
    for (;;) {
        show_screen(c, "KORVA5");
        show_summary(c, summary_lines(terms, date, typed.prepared_for));
        if (!dialogue::wants_change(c, mode, report_layout)) {
            break;
        }
        dialogue::change_variable(c, terms, change_menu);
    }
    ChosenOutput out = report_summary(c, summary_lines(terms, date, typed.prepared_for));
    dialogue::print_schedules(c, terms, out.channel, print_full_schedule, report_layout);
}

}  // namespace

void run_direct_reduction(Console& c, PeriodMode mode) {
    loan::DirectReductionTerms t;
    show_title_box(c);
    if (mode == PeriodMode::monthly) {
        c.console_write("MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)");
        read_prepared_for(c, t.prepared_for);
        // A rate or period too small for the 32-bit power of the annuity formulas is refused.
        t.annual_rate =
            static_cast<float>(rate_as_fraction(prompt_term(c, TermPrompt::rate, [](double rate) {
                return loan::check_rate(PeriodMode::monthly,
                                        static_cast<float>(rate_as_fraction(rate)));
            })));
        t.term = prompt_term(c, TermPrompt::years, [&](double years) {
            return loan::check_period(PeriodMode::monthly, t.annual_rate, years);
        });
        c.set_cursor(15, 10);
        c.console_write("Do you wish to enter (P)ayment or (L)oan Amount (P or L)? ");
        const char answer = read_answer(c);
        if (answer == 'p' || answer == 'P') {
            t.payment = prompt_term(c, TermPrompt::new_payment);
            // Not held to the loan-amount limits: a large payment may give a million or more.
            t.amount = static_cast<float>(
                loan::loan_for_payment(t.payment, t.annual_rate, static_cast<double>(t.term)));
        } else {
            t.amount = prompt_term(c, TermPrompt::amount);
            t.payment = static_cast<float>(
                loan::level_payment(mode, t.amount, t.annual_rate, static_cast<double>(t.term)));
        }
    } else {
        c.console_write("  Loan Amortization  --  Direct Reduction  (Weekly)");
        read_prepared_for(c, t.prepared_for);
        t.amount = prompt_term(c, TermPrompt::amount);
        t.annual_rate =
            static_cast<float>(rate_as_fraction(prompt_term(c, TermPrompt::rate, [](double rate) {
                return loan::check_rate(PeriodMode::weekly,
                                        static_cast<float>(rate_as_fraction(rate)));
            })));
        t.term = prompt_term(c, TermPrompt::weeks, [&](double weeks) {
            return loan::check_period(PeriodMode::weekly, t.annual_rate, weeks);
        });
        t.payment = static_cast<float>(
            loan::level_payment(mode, t.amount, t.annual_rate, static_cast<double>(t.term)));
    }
    run_direct_reduction_report(c, t, mode);
}

ChosenOutput choose_report_destination(Console& c) {
    c.set_cursor(22, 5);
    c.console_write("Do you want output to go to Printer, Disk File or Monitor (P,D,M)?  ");
    const char answer = read_answer(c);
    c.clear_screen();
    c.set_cursor(0, 0);
    // A printer or file that cannot be opened or written is told to the user in one line by
    // the channel, and the report then comes to the screen.
    if (answer == 'P' || answer == 'p') {
        return {c.open_channel("prn:"), false};
    }
    if (answer == 'D' || answer == 'd') {
        return {c.open_channel(report_file_name), false};
    }
    return {c.open_channel("con:"), true};
}

}  // namespace korva::screen
