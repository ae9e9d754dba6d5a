// The fixed-principal note of the screen edition, monthly or weekly: each payment is the same
// principal plus the interest on the balance. The summary is shown on the KORVA5 screen, then
// written to the printer or the disk file, and the schedule follows on request.
//
// The count of payments comes from the whole parts of the amount and of the principal payment
// (calc::fixed_principal_count) and is kept as a wide integer, so every count shows in full.
#include <cstdint>

#include "screen/screen.h"

namespace korva::screen {

namespace {

struct FixedPrincipalLabels {
    const char* title;
    const char* period;  // "Weekly " keeps its blank, seven characters like "Monthly"
    const char* number;
    float periods_per_year;
};

FixedPrincipalLabels labels_for(PeriodMode mode) {
    if (mode == PeriodMode::monthly) {
        return {"     Note - Set Principal Repayment    (Monthly)", "Monthly", "Mo. No.", 12.0F};
    }
    return {"     Note - Set Principal Repayment    (Weekly)", "Weekly ", "Wk. No.", 52.0F};
}

}  // namespace

void run_fixed_principal(Console& c, PeriodMode mode) {
    calc::LoanTerms t;
    show_title_box(c);
    c.console_write(labels_for(mode).title);
    read_prepared_for(c, t.prepared_for);
    t.amount = prompt_term(c, '1');
    t.annual_rate = prompt_term(c, '2');
    t.principal_payment = prompt_term(c, '6');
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

    show_screen(c, "KORVA5");
    c.set_cursor(1, 17);
    c.console_printf("NOTE AMORTIZATION - Fixed Principal (%s)", labels.period);
    c.set_cursor(3, 5);
    c.console_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for.c_str());
    c.set_cursor(7, 22);
    c.console_printf("Loan Amount:               %9.2f", amount);
    c.set_cursor(9, 22);
    c.console_printf("Interest Rate:                %.4f", annual_rate);
    c.set_cursor(11, 22);
    c.console_printf("Number of Payments:           %4lld", count_shown);
    c.set_cursor(13, 22);
    c.console_printf("%s Principal Payment: %9.2f", labels.period, principal_payment);

    ChosenOutput out = choose_output_channel(c);
    OutputChannel& ch = out.channel;
    if (!out.monitor) {
        c.channel_printf(ch, "                   NOTE AMORTIZATION - Fixed Principal (%s)",
                         labels.period);
        c.channel_printf(ch, "\n\n          Date: %s     Prepared For: %s", date.c_str(),
                         prepared_for.c_str());
        c.channel_write(ch, std::string("\n\r          ") + report_rule + "\n\r");
        c.channel_printf(ch, "\n\n\r                    Loan Amount:                  %9.2f",
                         amount);
        c.channel_printf(ch, "\n\n\r\r                    Interest Rate:                   %.4f",
                         annual_rate);
        c.channel_printf(ch, "\n\n\r\r                    Number of Payments:               %4lld",
                         count_shown);
        c.channel_printf(ch, "\n\n\r\r                    %s Principal Payment:    %9.2f",
                         labels.period, principal_payment);
        c.channel_write(ch, std::string("\n\n\r\r          ") + report_rule + "\n\r");
    }

    c.set_cursor(22, 10);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    char answer = '\0';
    c.console_scan("%c", &answer);
    if (answer == 'Y' || answer == 'y') {
        c.clear_screen();
        c.set_cursor(1, 0);
        c.channel_printf(
            ch, "\n\n\r\r          %s     Interest     Principal       Balance     Tot. Pay't\n",
            labels.number);
        calc::FixedPrincipalSchedule schedule(amount, annual_rate, count, principal_payment,
                                              labels.periods_per_year);
        while (!schedule.done()) {
            const calc::FixedPrincipalSchedule::Row row = schedule.next();
            c.channel_printf(ch, "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f",
                             static_cast<long long>(row.payment_number),
                             static_cast<double>(row.interest),
                             static_cast<double>(row.principal_payment), row.balance,
                             static_cast<double>(row.total_payment));
        }
        c.channel_printf(ch, "\n");
        c.channel_flush(ch);
        c.console_write("\n\n                     PRESS RETURN TO CONTINUE");
        char ignored = '\0';
        c.console_scan("%c", &ignored);
    }
    c.channel_printf(ch, "\n\n\r\r");
    c.close_channel(ch);
}

}  // namespace korva::screen
