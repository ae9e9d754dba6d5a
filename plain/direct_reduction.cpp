// The direct-reduction (level payment) calculator, monthly and weekly, and its summary report
// with the change-variable menu. The report runs in passes: each pass asks where the output
// goes, opens that channel and writes the whole summary; a change ends the pass and closes its
// channel, so a printer receives one full summary per pass. The last pass's channel stays open
// for the schedules.
#include <string>

#include "console/dialogue.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

using calc::PeriodMode;

constexpr const char* printer_question =
    "     Do you wish the output to go to the printer? (Y or N):  ";
constexpr const char* rule =
    "\n\r\t==============================================================\n\r";
constexpr const char* closing_rule =
    "\n\n\r\r\t==============================================================\n\r";

using calc::TermPrompt;
using dialogue::read_answer;

struct MenuLine {
    int row;
    int column;
    const char* text;
};

constexpr MenuLine change_menu[] = {
    {3, 30, "CHANGE VARIABLE MENU"},          {6, 25, "a ==>   Change Loan Amount"},
    {7, 25, "b ==>   Change Payment Amount"}, {8, 25, "c ==>   Change Number of Payments"},
    {9, 25, "d ==>   Change Interest Rate"},  {12, 20, "Enter Variable To Change:  "},
};

// Shows the change-variable menu until one of a to d (either case) is chosen.
char choose_variable(Console& c) {
    for (;;) {
        c.clear_screen();
        for (const MenuLine& line : change_menu) {
            c.set_cursor(line.row, line.column);
            c.console_write(line.text);
        }
        const char choice = read_answer(c);
        switch (choice) {
            case 'a':
            case 'A':
            case 'b':
            case 'B':
            case 'c':
            case 'C':
            case 'd':
            case 'D':
                return static_cast<char>(choice | 0x20);
            default:
                break;
        }
        c.console_printf("\nYou have made an incorrect selection <a-d only>");
        c.console_printf("\n   Hit Return to try again.\n");
        read_answer(c);
    }
}

}  // namespace

OutputChannel choose_output_channel(Console& c, std::string_view question) {
    c.clear_screen();
    c.set_cursor(8, 0);
    c.console_write(question);
    const char answer = read_answer(c);
    c.clear_screen();
    c.set_cursor(0, 0);
    return c.open_channel(dialogue::is_yes(answer) ? "prn:" : "con:");
}

void run_direct_reduction(Console& c, PeriodMode mode) {
    draw_title_box(c);
    c.console_write(mode == PeriodMode::monthly
                        ? "MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)"
                        : "Loan Amortization  --  Direct Reduction  (Weekly)");
    c.set_cursor(7, 0);
    calc::LoanTerms terms;
    terms.prepared_for = read_prepared_for(c);
    terms.amount = prompt_term(c, TermPrompt::amount);
    // A rate or period too small for the 32-bit power of the annuity formulas is refused.
    terms.annual_rate = prompt_term(c, TermPrompt::rate,
                                    [mode](double rate) { return calc::check_rate(mode, rate); });
    terms.term =
        prompt_term(c, mode == PeriodMode::monthly ? TermPrompt::years : TermPrompt::weeks,
                    [&](double t) { return calc::check_period(mode, terms.annual_rate, t); });

    // Monthly loans run term x 12 payments, a double product of the typed float term; weekly
    // loans run `term` payments. The payment is kept as a 32-bit float from here on.
    terms.payment = static_cast<float>(calc::level_payment(mode, terms.amount, terms.annual_rate,
                                                           static_cast<double>(terms.term)));

    run_direct_reduction_report(c, terms.amount, terms.annual_rate, terms.term, terms.payment,
                                terms.prepared_for, mode);
}

void run_direct_reduction_report(Console& c, double amount, double annual_rate, double term,
                                 double payment, const std::string& prepared_for, PeriodMode mode) {
    const bool monthly = mode == PeriodMode::monthly;
    const char* mode_label = monthly ? "Monthly" : "Weekly";
    // The period summary starts from a 32-bit copy of the amount, the complete schedule from
    // the amount itself.
    float starting_balance = static_cast<float>(amount);

    OutputChannel channel;
    for (;;) {
        channel = choose_output_channel(c, printer_question);
        const std::string date = c.date_stamp();
        const double payments = calc::number_of_payments(mode, term);

        c.channel_printf(channel, "\t         Direct Reduction Loan Amortization  (%s)",
                         mode_label);
        c.channel_printf(channel, "\n\n\tDate: %s      Prepared For: %s", date.c_str(),
                         prepared_for.c_str());
        c.channel_write(channel, rule);
        c.channel_printf(channel, "\n\n\r\t\t\tLoan Amount:         %9.2f", amount);
        c.channel_printf(channel, "\n\n\r\r\t\t\tInterest Rate:          %.4f", annual_rate);
        c.channel_printf(channel, "\n\n\r\r\t\t\tNumber of Payments:      %4d",
                         truncated(payments));
        c.channel_printf(channel, "\n\n\r\r\t\t\t%s Payment:     %9.2f", mode_label, payment);
        c.channel_write(channel, closing_rule);

        if (!monthly) {
            break;
        }
        c.set_cursor(22, 5);
        c.console_write("Do You Wish to Change Any Variables? <Y or N> ");
        if (!dialogue::read_yes(c)) {
            break;
        }

        // The menu exists for monthly loans only, so the recomputation uses monthly constants.
        // Recomputed values stay full doubles.
        switch (choose_variable(c)) {
            case 'a':
                amount = static_cast<double>(prompt_term(c, TermPrompt::amount));
                starting_balance = static_cast<float>(amount);
                payment = calc::level_payment(PeriodMode::monthly, amount, annual_rate, term);
                break;
            case 'b':
                payment = static_cast<double>(prompt_term(c, TermPrompt::new_payment));
                amount = calc::loan_for_payment(payment, annual_rate, term);
                starting_balance = static_cast<float>(amount);
                break;
            case 'c':
                term = static_cast<double>(prompt_term(c, TermPrompt::years, [&](double t) {
                    return calc::check_period(mode, annual_rate, t);
                }));
                payment = calc::level_payment(PeriodMode::monthly, amount, annual_rate, term);
                break;
            default:  // 'd'
                annual_rate =
                    static_cast<double>(prompt_term(c, TermPrompt::rate, [&](double rate) {
                        return calc::check_rate_for_period(mode, rate, term);
                    }));
                payment = calc::level_payment(PeriodMode::monthly, amount, annual_rate, term);
                break;
        }
        c.close_channel(channel);
    }

    const calc::ScheduleTerms schedule{amount, annual_rate, term, payment, mode, starting_balance};
    print_full_schedule(c, schedule, channel);
    print_period_summary(c, schedule, channel);

    c.channel_printf(channel, "\n\n\r\r");
    c.close_channel(channel);
}

}  // namespace korva::plain
