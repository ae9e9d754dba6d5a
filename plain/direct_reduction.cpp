// The direct-reduction (level payment) calculator, monthly and weekly, and its summary report
// with the change-variable menu. The report runs in passes: each pass asks where the output
// goes, opens that channel and writes the whole summary; a change ends the pass and closes its
// channel, so a printer receives one full summary per pass. The last pass's channel stays open
// for the schedules.
#include <string>

#include "dialogue/dialogue.h"
#include "dialogue/menus.h"
#include "dialogue/reports.h"
#include "loan/change.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

using loan::PeriodMode;

constexpr const char* printer_question =
    "     Do you wish the output to go to the printer? (Y or N):  ";

using console::format_printf;
using dialogue::read_answer;
using loan::TermPrompt;

struct MenuLine {
    int row;
    int column;
    const char* text;
};

constexpr MenuLine change_menu_lines[] = {
    {3, 30, "CHANGE VARIABLE MENU"},          {6, 25, "a ==>   Change Loan Amount"},
    {7, 25, "b ==>   Change Payment Amount"}, {8, 25, "c ==>   Change Number of Payments"},
    {9, 25, "d ==>   Change Interest Rate"},  {12, 20, "Enter Variable To Change:  "},
};

void show_change_menu(Console& c) {
    c.clear_screen();
    for (const MenuLine& line : change_menu_lines) {
        c.set_cursor(line.row, line.column);
        c.console_write(line.text);
    }
}

// A new value is held as it was typed.
const dialogue::ChangeMenu change_menu{
    .show = show_change_menu,
    .refusal = "\nYou have made an incorrect selection <a-d only>\n   Hit Return to try again.\n",
    .prompt_term = prompt_term,
    .in_use = [](loan::ChangedTerm, double typed) { return typed; },
};

// One pass's summary, to the channel chosen for it.
void write_summary(Console& c, OutputChannel& channel, const loan::ScheduleTerms& terms,
                   const std::string& prepared_for) {
    const char* mode_label = terms.mode == PeriodMode::monthly ? "Monthly" : "Weekly";
    const std::string date = c.date_stamp();
    const std::string next = "\n\n\r\r\t\t\t";
    const dialogue::ReportLine lines[] = {
        {"\t         ", format_printf("Direct Reduction Loan Amortization  (%s)", mode_label)},
        {"\n\n\t",
         format_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for.c_str())},
        report_rule("\n\r\t"),
        {"\n\n\r\t\t\t", format_printf("Loan Amount:         %9.2f", terms.amount)},
        {next, format_printf("Interest Rate:          %.4f", terms.annual_rate)},
        {next,
         format_printf("Number of Payments:      %4d", truncated(terms.number_of_payments()))},
        {next, format_printf("%s Payment:     %9.2f", mode_label, terms.payment)},
        report_rule("\n\n\r\r\t"),
    };
    dialogue::write_report_lines(c, channel, lines);
}

}  // namespace

OutputChannel open_printer_or_console(Console& c, std::string_view question) {
    c.clear_screen();
    c.set_cursor(8, 0);
    c.console_write(question);
    const char answer = read_answer(c);
    c.clear_screen();
    c.set_cursor(0, 0);
    return c.open_channel(dialogue::is_yes(answer) ? "prn:" : "con:");
}

namespace {

// The report of `typed` (the payment among them): the summary, the change-variable menu of a
// monthly loan, and the schedules.
void run_direct_reduction_report(Console& c, const loan::DirectReductionTerms& typed,
                                 PeriodMode mode) {
    loan::ScheduleTerms terms = loan::ScheduleTerms::of(typed, mode);
    OutputChannel channel;
    for (;;) {
        channel = open_printer_or_console(c, printer_question);
        write_summary(c, channel, terms, typed.prepared_for);
        if (!dialogue::wants_change(c, mode, report_layout)) {
            break;
        }
        dialogue::change_variable(c, terms, change_menu);
        c.close_channel(channel);
    }
    dialogue::print_schedules(c, terms, channel, print_full_schedule, report_layout);
}

}  // namespace

void run_direct_reduction(Console& c, PeriodMode mode) {
    draw_title_box(c);
    c.console_write(mode == PeriodMode::monthly
                        ? "MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)"
                        : "Loan Amortization  --  Direct Reduction  (Weekly)");
    c.set_cursor(7, 0);
    loan::DirectReductionTerms terms;
    terms.prepared_for = read_prepared_for(c);
    terms.amount = prompt_term(c, TermPrompt::amount);
    // A rate or period too small for the 32-bit power of the annuity formulas is refused.
    terms.annual_rate = prompt_term(c, TermPrompt::rate,
                                    [mode](double rate) { return loan::check_rate(mode, rate); });
    terms.term =
        prompt_term(c, mode == PeriodMode::monthly ? TermPrompt::years : TermPrompt::weeks,
                    [&](double t) { return loan::check_period(mode, terms.annual_rate, t); });

    // Monthly loans run term x 12 payments, a double product of the typed float term; weekly
    // loans run `term` payments. The payment is kept as a 32-bit float from here on.
    terms.payment = static_cast<float>(loan::level_payment(mode, terms.amount, terms.annual_rate,
                                                           static_cast<double>(terms.term)));

    run_direct_reduction_report(c, terms, mode);
}

}  // namespace korva::plain
