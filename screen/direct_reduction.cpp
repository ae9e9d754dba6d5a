// The direct-reduction (level payment) loan of the screen edition: monthly with the choice of
// typing the payment or the loan amount, weekly from the loan amount; its summary on the
// KORVA5 screen with "Total to Repay", the change-variable menu for monthly loans, and the
// three-way choice of where the report goes.
//
// The typed terms are 32-bit floats and so is a payment or amount computed from them here; the
// report works on doubles, and what the change menu recomputes stays a double.
#include "screen/screen.h"

namespace korva::screen {

namespace {

struct ModeLabels {
    const char* mode;    // "Weekly " keeps its blank: the labels line up with "Monthly"
    const char* number;  // first column heading of the schedules
};

ModeLabels labels_for(PeriodMode mode) {
    return mode == PeriodMode::monthly ? ModeLabels{"Monthly", "Mo. No."}
                                       : ModeLabels{"Weekly ", "Wk. No."};
}

char read_answer(Console& c) {
    char answer = '\0';  // an empty line assigns nothing and counts as no
    c.console_scan("%c", &answer);
    return answer;
}

bool is_yes(char answer) {
    return answer == 'Y' || answer == 'y';
}

struct Summary {
    double amount;
    double annual_rate;
    double term;
    double payment;
};

void show_summary(Console& c, const Summary& s, const ModeLabels& labels, const std::string& date,
                  const std::string& prepared_for, double number_of_payments) {
    show_screen(c, "KORVA5");
    c.set_cursor(1, 17);
    c.console_printf("Direct Reduction Loan Amortization  (%s)", labels.mode);
    c.set_cursor(3, 5);
    c.console_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for.c_str());
    c.set_cursor(7, 25);
    c.console_printf("Loan Amount:         %9.2f", s.amount);
    c.set_cursor(9, 25);
    c.console_printf("Interest Rate:          %.4f", s.annual_rate);
    c.set_cursor(11, 25);
    c.console_printf("Number of Payments:      %4d", static_cast<int>(number_of_payments));
    c.set_cursor(13, 25);
    c.console_printf("%s Payment:     %9.2f", labels.mode, s.payment);
    c.set_cursor(15, 25);
    c.console_printf("Total to Repay:      %9.2f", number_of_payments * s.payment);
}

void write_summary(Console& c, OutputChannel& out, const Summary& s, const ModeLabels& labels,
                   const std::string& date, const std::string& prepared_for,
                   double number_of_payments) {
    c.channel_printf(out, "                  Direct Reduction Loan Amortization  (%s)",
                     labels.mode);
    c.channel_printf(out, "\n\n          Date: %s      Prepared For: %s", date.c_str(),
                     prepared_for.c_str());
    c.channel_write(out, std::string("\n\r         ") + report_rule + "\n\r");
    c.channel_printf(out, "\n\r                      Loan Amount:         %9.2f", s.amount);
    c.channel_printf(out, "\n\n\r\r                      Interest Rate:          %.4f",
                     s.annual_rate);
    c.channel_printf(out, "\n\n\r\r                      Number of Payments:      %4d",
                     static_cast<int>(number_of_payments));
    c.channel_printf(out, "\n\n\r\r                      %s Payment:     %9.2f", labels.mode,
                     s.payment);
    c.channel_printf(out, "\n\n\r\r                      Total to Repay:      %9.2f",
                     number_of_payments * s.payment);
    c.channel_write(out, std::string("\n\n\r\r         ") + report_rule + "\n\r");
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
                s.amount = prompt_term(c, '1');
                starting_balance = static_cast<float>(s.amount);
                s.payment = calc::level_payment(s.amount, s.annual_rate, 12, s.term * 12);
                return;
            case 'b':
            case 'B':
                s.payment = prompt_term(c, '7');
                s.amount = calc::loan_for_payment(s.payment, s.annual_rate, s.term);
                starting_balance = static_cast<float>(s.amount);
                return;
            case 'c':
            case 'C':
                s.term = prompt_term(c, '3', [&](double t) {
                    return calc::check_period(PeriodMode::monthly, s.annual_rate, t);
                });
                s.payment = calc::level_payment(s.amount, s.annual_rate, 12, s.term * 12);
                return;
            case 'd':
            case 'D':
                s.annual_rate = prompt_term(c, '2', [&](double rate) {
                    return calc::check_rate_for_period(PeriodMode::monthly, rate_in_use(rate),
                                                       s.term);
                });
                s.annual_rate = rate_in_use(s.annual_rate);
                s.payment = calc::level_payment(s.amount, s.annual_rate, 12, s.term * 12);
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
        t.annual_rate = rate_as_fraction(prompt_term(c, '2', [](double rate) {
            return calc::check_rate(PeriodMode::monthly,
                                    rate_as_fraction(static_cast<float>(rate)));
        }));
        t.term = prompt_term(c, '3', [&](double years) {
            return calc::check_period(PeriodMode::monthly, t.annual_rate, years);
        });
        c.set_cursor(15, 10);
        c.console_write("Do you wish to enter (P)ayment or (L)oan Amount (P or L)? ");
        const char answer = read_answer(c);
        if (answer == 'p' || answer == 'P') {
            t.payment = prompt_term(c, '7');
            // Not held to the loan-amount limits: a large payment may give a million or more.
            t.amount = static_cast<float>(
                calc::loan_for_payment(t.payment, t.annual_rate, static_cast<double>(t.term)));
        } else {
            t.amount = prompt_term(c, '1');
            t.payment = static_cast<float>(
                calc::level_payment(t.amount, t.annual_rate, 12, static_cast<double>(t.term) * 12));
        }
    } else {
        c.console_write("  Loan Amortization  --  Direct Reduction  (Weekly)");
        read_prepared_for(c, t.prepared_for);
        t.amount = prompt_term(c, '1');
        t.annual_rate = prompt_term(c, '2', [](double rate) {
            return calc::check_rate(PeriodMode::weekly, rate_as_fraction(static_cast<float>(rate)));
        });
        t.term = prompt_term(c, '4', [&](double weeks) {
            return calc::check_period(PeriodMode::weekly, rate_as_fraction(t.annual_rate), weeks);
        });
        t.annual_rate = rate_as_fraction(t.annual_rate);
        t.payment = static_cast<float>(calc::level_payment(t.amount, t.annual_rate, 52, t.term));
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
    const ModeLabels labels = labels_for(mode);
    const calc::ModeSettings settings = calc::mode_settings(mode);
    Summary s{amount, annual_rate, term, payment};
    float starting_balance = static_cast<float>(amount);
    const std::string date = c.date_stamp();
    const auto number_of_payments = [&] {
        return s.term * static_cast<double>(settings.payments_per_unit);
    };

    for (;;) {
        show_summary(c, s, labels, date, prepared_for, number_of_payments());
        if (mode == PeriodMode::weekly) {
            break;
        }
        c.set_cursor(22, 10);
        c.console_write("Do You Wish to Change Any Variables? <Y or N> ");
        if (!is_yes(read_answer(c))) {
            break;
        }
        change_variable(c, s, starting_balance);
    }

    ChosenOutput out = choose_output_channel(c);
    if (!out.monitor) {
        write_summary(c, out.channel, s, labels, date, prepared_for, number_of_payments());
    }
    ScheduleTerms terms;
    terms.amount = s.amount;
    terms.annual_rate = s.annual_rate;
    terms.term = s.term;
    terms.payment = s.payment;
    terms.mode = mode;
    terms.number_label = labels.number;
    terms.payments_per_unit = settings.payments_per_unit;
    terms.periods_per_year = settings.periods_per_year;
    terms.starting_balance = starting_balance;
    print_full_schedule(c, terms, out.channel);
    print_period_summary(c, terms, out.channel);
    c.channel_printf(out.channel, "\n\n\r\r");
    c.close_channel(out.channel);
}

}  // namespace korva::screen
