// The fixed-principal note of the screen edition, monthly or weekly: each payment is the same
// principal plus the interest on the balance. The summary is shown on the KORVA5 screen, then
// written to the printer or the disk file, and the schedule follows on request.
//
// The count of payments comes from the whole parts of the amount and of the principal payment
// (calc::fixed_principal_count) and is kept as a wide integer, so every count shows in full.
#include <cstdint>
#include <vector>

#include "console/dialogue.h"
#include "screen/screen.h"
#include "screen/summary.h"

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
std::vector<SummaryLine> summary_lines(double amount, double annual_rate, long long count,
                                       double principal_payment, const char* period,
                                       const std::string& date, const std::string& prepared_for) {
    constexpr std::string_view indent = "                    ";
    const std::string next = "\n\n\r\r" + std::string(indent);
    return {
        SummaryLine::both(1, 17, "                   ",
                          format_printf("NOTE AMORTIZATION - Fixed Principal (%s)", period)),
        {3, 5, format_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for.c_str()),
         "\n\n          ",
         format_printf("Date: %s     Prepared For: %s", date.c_str(), prepared_for.c_str())},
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

}  // namespace

void run_fixed_principal(Console& c, PeriodMode mode) {
    calc::LoanTerms t;
    show_title_box(c);
    c.console_write(labels_for(mode).title);
    read_prepared_for(c, t.prepared_for);
    t.amount = prompt_term(c, calc::TermPrompt::amount);
    t.annual_rate = prompt_term(c, calc::TermPrompt::rate);
    t.principal_payment = prompt_term(c, calc::TermPrompt::principal_payment);
    t.annual_rate = rate_as_fraction(t.annual_rate);
    const std::int64_t payment_count = calc::fixed_principal_count(t.amount, t.principal_payment);
    run_fixed_principal_report(c, t.amount, t.annual_rate, payment_count, t.principal_payment,
                               t.prepared_for, mode);
}

void run_fixed_principal_report(Console& c, double amount, double annual_rate,
                                std::int64_t payment_count, double principal_payment,
                                const std::string& prepared_for, PeriodMode mode) {
    const FixedPrincipalLabels labels = labels_for(mode);
    const std::string date = c.date_stamp();
    const std::int64_t count = payment_count;
    const auto count_shown = static_cast<long long>(count);

    const std::vector<SummaryLine> lines = summary_lines(
        amount, annual_rate, count_shown, principal_payment, labels.period, date, prepared_for);
    show_screen(c, "KORVA5");
    show_summary(c, lines);

    ChosenOutput out = report_summary(c, lines);
    OutputChannel& ch = out.channel;

    c.set_cursor(22, 10);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    if (dialogue::read_yes(c)) {
        c.clear_screen();
        c.set_cursor(1, 0);
        c.channel_printf(
            ch, "\n\n\r\r          %s     Interest     Principal       Balance     Tot. Pay't\n",
            calc::number_heading(mode));
        calc::FixedPrincipalSchedule schedule(amount, annual_rate, count, principal_payment,
                                              calc::mode_settings(mode).periods_per_year);
        const ReportFormat row_format(
            "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f");
        c.expect_rows(ch, static_cast<std::uint64_t>(count));
        while (!schedule.done()) {
            const calc::FixedPrincipalSchedule::Row row = schedule.next();
            c.channel_printf(ch, row_format, static_cast<long long>(row.payment_number),
                             static_cast<double>(row.interest),
                             static_cast<double>(row.principal_payment), row.balance,
                             static_cast<double>(row.total_payment));
        }
        finish_page(c, ch, "\n\n                     PRESS RETURN TO CONTINUE");
    }
    c.channel_printf(ch, "\n\n\r\r");
    c.close_channel(ch);
}

}  // namespace korva::screen
