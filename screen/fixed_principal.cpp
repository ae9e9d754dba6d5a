// The fixed-principal note of the screen edition, monthly or weekly: each payment is the same
// principal plus the interest on the balance. The summary is shown on the KORVA5 screen, then
// written to the printer or the disk file, and the schedule follows on request.
//
// The count of payments comes from the whole parts of the amount and of the principal payment
// (loan::fixed_principal_count) and is kept as a wide integer, so every count shows in full.
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/reports.h"
#include "screen/screen.h"
#include "summary.h"

namespace korva::screen {

namespace {

using console::format_printf;

struct FixedPrincipalLabels {
    const char* title;
    const char* period;  // "Weekly " keeps its blank, seven characters like "Monthly"
};

FixedPrincipalLabels labels_for(PeriodMode mode) {
    if (mode == PeriodMode::monthly) {
        return {"     Note - Set Principal Repayment    (Monthly)", "Monthly"};
    }
    return {"     Note - Set Principal Repayment    (Weekly)", "Weekly "};
}

// The summary on the KORVA5 screen and in the report. The two space most lines differently,
// so those lines carry the screen's text and the report's.
std::vector<SummaryLine> summary_lines(const loan::FixedPrincipalTerms& terms, long long count,
                                       const char* period, const std::string& date) {
    const auto amount = static_cast<double>(terms.amount);
    const auto annual_rate = static_cast<double>(terms.annual_rate);
    const auto principal_payment = static_cast<double>(terms.principal_payment);
    const char* prepared_for = terms.prepared_for.c_str();
    constexpr std::string_view indent = "                    ";
    const std::string next = "\n\n\r\r" + std::string(indent);
    return {
        SummaryLine::both(1, 17, "                   ",
                          format_printf("NOTE AMORTIZATION - Fixed Principal (%s)", period)),
        {3, 5, format_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for),
         "\n\n          ",
         format_printf("Date: %s     Prepared For: %s", date.c_str(), prepared_for)},
        SummaryLine::rule("\n\r          "),
        {7, 22, format_printf("Loan Amount:               %9.2f", amount),
         "\n\n\r" + std::string(indent),
         format_printf("Loan Amount:                  %9.2f", amount)},
        {9, 22, format_printf("Interest Rate:                %.4f", annual_rate), next,
         format_printf("Interest Rate:                   %.4f", annual_rate)},
        {11, 22, format_printf("Number of Payments:           %4lld", count), next,
         format_printf("Number of Payments:               %4lld", count)},
        {13, 22, format_printf("%s Principal Payment: %9.2f", period, principal_payment), next,
         format_printf("%s Principal Payment:    %9.2f", period, principal_payment)},
        SummaryLine::rule("\n\n\r\r          "),
    };
}

void run_fixed_principal_report(Console& c, const loan::FixedPrincipalTerms& terms,
                                PeriodMode mode) {
    const FixedPrincipalLabels labels = labels_for(mode);
    const std::string date = c.date_stamp();
    const auto count =
        static_cast<long long>(loan::fixed_principal_count(terms.amount, terms.principal_payment));
    const std::vector<SummaryLine> lines = summary_lines(terms, count, labels.period, date);
    show_screen(c, "KORVA5");
    show_summary(c, lines);

    ChosenOutput out = report_summary(c, lines);
    OutputChannel& ch = out.channel;

    dialogue::print_fixed_principal_schedule(c, terms, mode, ch, report_layout);
}

}  // namespace

void run_fixed_principal(Console& c, PeriodMode mode) {
    loan::FixedPrincipalTerms t;
    show_title_box(c);
    c.console_write(labels_for(mode).title);
    read_prepared_for(c, t.prepared_for);
    t.amount = prompt_term(c, loan::TermPrompt::amount);
    t.annual_rate = static_cast<float>(rate_as_fraction(prompt_term(c, loan::TermPrompt::rate)));
    t.principal_payment = prompt_term(c, loan::TermPrompt::principal_payment);
    run_fixed_principal_report(c, t, mode);
}

}  // namespace korva::screen
