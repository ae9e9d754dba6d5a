// The direct-reduction (level payment) loan of the screen edition: monthly with the choice of
// typing the payment or the loan amount, weekly from the loan amount; its summary on the
// KORVA5 screen with "Total to Repay", the change-variable menu for monthly loans, and the
// three-way choice of where the report goes.
//
// The typed terms are 32-bit floats and so is a payment or amount computed from them here; the
// report works on doubles, and what the change menu recomputes stays a double.
#include <vector>

#include "console/dialogue.h"
#include "screen/screen.h"
#include "screen/summary.h"

namespace korva::screen {

namespace {

using calc::TermPrompt;
using console::format_printf;
using dialogue::read_answer;

// "Weekly " keeps its blank: the labels line up with "Monthly".
const char* mode_label(PeriodMode mode) {
    return mode == PeriodMode::monthly ? "Monthly" : "Weekly ";
}

struct Summary {
    double amount;
    double annual_rate;
    double term;
    double payment;
};

// The summary on the KORVA5 screen and in the report.
std::vector<SummaryLine> summary_lines(const Summary& s, PeriodMode mode, const std::string& date,
                                       const std::string& prepared_for) {
    const double n = calc::number_of_payments(mode, s.term);
    const char* label = mode_label(mode);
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
                          format_printf("Loan Amount:         %9.2f", s.amount)),
        SummaryLine::both(9, 25, next,
                          format_printf("Interest Rate:          %.4f", s.annual_rate)),
        SummaryLine::both(11, 25, next,
                          format_printf("Number of Payments:      %4d", static_cast<int>(n))),
        SummaryLine::both(13, 25, next, format_printf("%s Payment:     %9.2f", label, s.payment)),
        SummaryLine::both(15, 25, next, format_printf("Total to Repay:      %9.2f", n * s.payment)),
        SummaryLine::rule("\n\n\r\r         "),
    };
}

// A rate typed in the change menu, as the menu uses it: a percentage (1 or more) becomes the
// fraction in double precision.
double rate_in_use(double typed_rate) {
    return typed_rate >= 1 ? typed_rate / 100 : typed_rate;
}

// The change-variable menu: one term replaced and the others recomputed from it, with the
// monthly constants and in doubles. Returns when a valid letter was handled.
void change_variable(Console& c, Summary& s, float& starting_balance) {
    for (;;) {
        show_screen(c, "KORVA3");
        c.set_cursor(12, 50);
        const char choice = read_answer(c);
        switch (choice) {
            case 'a':
            case 'A':
                s.amount = prompt_term(c, TermPrompt::amount);
                starting_balance = static_cast<float>(s.amount);
                s.payment =
                    calc::level_payment(PeriodMode::monthly, s.amount, s.annual_rate, s.term);
                return;
            case 'b':
            case 'B':
                s.payment = prompt_term(c, TermPrompt::new_payment);
                s.amount = calc::loan_for_payment(s.payment, s.annual_rate, s.term);
                starting_balance = static_cast<float>(s.amount);
                return;
            case 'c':
            case 'C':
                s.term = prompt_term(c, TermPrompt::years, [&](double t) {
                    return calc::check_period(PeriodMode::monthly, s.annual_rate, t);
                });
                s.payment =
                    calc::level_payment(PeriodMode::monthly, s.amount, s.annual_rate, s.term);
                return;
            case 'd':
            case 'D':
                s.annual_rate = prompt_term(c, TermPrompt::rate, [&](double rate) {
                    return calc::check_rate_for_period(PeriodMode::monthly, rate_in_use(rate),
                                                       s.term);
                });
                s.annual_rate = rate_in_use(s.annual_rate);
                s.payment =
                    calc::level_payment(PeriodMode::monthly, s.amount, s.annual_rate, s.term);
                return;
            default:
                c.console_printf("\n          You have made an incorrect selection <a-d only>");
                c.console_printf("\n              Hit Return to try again.\n");
                read_answer(c);
                break;
        }
    }
}

}  // namespace

void run_direct_reduction(Console& c, PeriodMode mode) {
    calc::LoanTerms t;
    show_title_box(c);
    if (mode == PeriodMode::monthly) {
        c.console_write("MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)");
        read_prepared_for(c, t.prepared_for);
        // A rate or period too small for the 32-bit power of the annuity formulas is refused.
        t.annual_rate = rate_as_fraction(prompt_term(c, TermPrompt::rate, [](double rate) {
            return calc::check_rate(PeriodMode::monthly,
                                    rate_as_fraction(static_cast<float>(rate)));
        }));
        t.term = prompt_term(c, TermPrompt::years, [&](double years) {
            return calc::check_period(PeriodMode::monthly, t.annual_rate, years);
        });
        c.set_cursor(15, 10);
        c.console_write("Do you wish to enter (P)ayment or (L)oan Amount (P or L)? ");
        const char answer = read_answer(c);
        if (answer == 'p' || answer == 'P') {
            t.payment = prompt_term(c, TermPrompt::new_payment);
            // Not held to the loan-amount limits: a large payment may give a million or more.
            t.amount = static_cast<float>(
                calc::loan_for_payment(t.payment, t.annual_rate, static_cast<double>(t.term)));
        } else {
            t.amount = prompt_term(c, TermPrompt::amount);
            t.payment = static_cast<float>(
                calc::level_payment(mode, t.amount, t.annual_rate, static_cast<double>(t.term)));
        }
    } else {
        c.console_write("  Loan Amortization  --  Direct Reduction  (Weekly)");
        read_prepared_for(c, t.prepared_for);
        t.amount = prompt_term(c, TermPrompt::amount);
        t.annual_rate = prompt_term(c, TermPrompt::rate, [](double rate) {
            return calc::check_rate(PeriodMode::weekly, rate_as_fraction(static_cast<float>(rate)));
        });
        t.term = prompt_term(c, TermPrompt::weeks, [&](double weeks) {
            return calc::check_period(PeriodMode::weekly, rate_as_fraction(t.annual_rate), weeks);
        });
        t.annual_rate = rate_as_fraction(t.annual_rate);
        t.payment = static_cast<float>(
            calc::level_payment(mode, t.amount, t.annual_rate, static_cast<double>(t.term)));
    }
    run_direct_reduction_report(c, t.amount, t.annual_rate, t.term, t.payment, t.prepared_for,
                                mode);
}

ChosenOutput choose_output_channel(Console& c) {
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

void run_direct_reduction_report(Console& c, double amount, double annual_rate, double term,
                                 double payment, const std::string& prepared_for, PeriodMode mode) {
    Summary s{amount, annual_rate, term, payment};
    float starting_balance = static_cast<float>(amount);
    const std::string date = c.date_stamp();

    for (;;) {
        show_screen(c, "KORVA5");
        show_summary(c, summary_lines(s, mode, date, prepared_for));
        if (mode == PeriodMode::weekly) {
            break;
        }
        c.set_cursor(22, 10);
        c.console_write("Do You Wish to Change Any Variables? <Y or N> ");
        if (!dialogue::read_yes(c)) {
            break;
        }
        change_variable(c, s, starting_balance);
    }

    ChosenOutput out = report_summary(c, summary_lines(s, mode, date, prepared_for));
    const calc::ScheduleTerms terms{s.amount,  s.annual_rate, s.term,
                                    s.payment, mode,          starting_balance};
    print_full_schedule(c, terms, out.channel);
    print_period_summary(c, terms, out.channel);
    c.channel_printf(out.channel, "\n\n\r\r");
    c.close_channel(out.channel);
}

}  // namespace korva::screen
