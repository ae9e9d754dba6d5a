// The fixed-principal note, monthly and weekly: the same principal is repaid every period and
// the interest on the balance is added to each payment. The number of payments comes from the
// whole parts of the amount and of the principal payment; it is counted in 64-bit integers,
// so amounts and payments of any size the prompts admit count right, and it is printed in full.
#include <string>

#include "dialogue/dialogue.h"
#include "dialogue/reports.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

using console::format_printf;
using loan::PeriodMode;

struct FixedPrincipalMode {
    const char* title;
    const char* period_label;
};

// Both settings are static, so the returned reference stays valid after the call and the report
// can hold it throughout. Any mode other than monthly gets the weekly wording.
const FixedPrincipalMode& settings_of(PeriodMode mode) {
    static constexpr FixedPrincipalMode monthly{"Note - Set Principal Repayment    (Monthly)",
                                                "Monthly"};
    static constexpr FixedPrincipalMode weekly{"Note - Set Principal Repayment    (Weekly)",
                                               "Weekly"};
    return mode == PeriodMode::monthly ? monthly : weekly;
}

void run_fixed_principal_report(Console& c, const loan::FixedPrincipalTerms& terms,
                                PeriodMode mode) {
    const FixedPrincipalMode& settings = settings_of(mode);
    const std::string date = c.date_stamp();
    OutputChannel channel =
        open_printer_or_console(c, "Do you wish the output to go to the printer? (Y or N):  ");

    const std::string next = "\n\n\r\r\t\t\t";
    const dialogue::ReportLine lines[] = {
        {"\t         ",
         format_printf("NOTE AMORTIZATION - Fixed Principal (%s)", settings.period_label)},
        {"\n\n\t",
         format_printf("Date: %s     Prepared For: %s", date.c_str(), terms.prepared_for.c_str())},
        report_rule("\n\r\t"),
        {"\n\n\r\t\t\t",
         format_printf("Loan Amount:                  %9.2f", static_cast<double>(terms.amount))},
        {next, format_printf("Interest Rate:                   %.4f",
                             static_cast<double>(terms.annual_rate))},
        {next, format_printf("Number of Payments:               %4lld",
                             static_cast<long long>(loan::fixed_principal_count(
                                 terms.amount, terms.principal_payment)))},
        {next, format_printf("%s Principal Payment:    %9.2f", settings.period_label,
                             static_cast<double>(terms.principal_payment))},
        report_rule("\n\n\r\r\t"),
    };
    dialogue::write_report_lines(c, channel, lines);

    dialogue::print_fixed_principal_schedule(c, terms, mode, channel, report_layout);
}

}  // namespace

void run_fixed_principal(Console& c, PeriodMode mode) {
    draw_title_box(c);
    c.console_write(settings_of(mode).title);
    c.set_cursor(7, 0);
    loan::FixedPrincipalTerms terms;
    terms.prepared_for = read_prepared_for(c);
    terms.amount = prompt_term(c, loan::TermPrompt::amount);
    terms.annual_rate = prompt_term(c, loan::TermPrompt::rate);
    terms.principal_payment = prompt_term(c, loan::TermPrompt::principal_payment);

    run_fixed_principal_report(c, terms, mode);
}

}  // namespace korva::plain
