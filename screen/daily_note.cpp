// The daily note of the screen edition: simple interest on a principal for a number of days,
// on a 365-day and on a 360-day banking year. The results are shown on the KORVA3A screen and
// then, for the printer or the disk file, written as a report; the monitor gets no report
// body, since the screen already showed the figures.
#include "screen/screen.h"

namespace korva::screen {

void run_daily_note(Console& c) {
    calc::LoanTerms t;
    show_title_box(c);
    c.console_write("        DAILY NOTE  --  INTEREST CALCULATOR ");
    read_prepared_for(c, t.prepared_for);
    t.amount = prompt_term(c, '1');
    t.annual_rate = prompt_term(c, '2');
    t.term = prompt_term(c, '5');
    t.annual_rate = rate_as_fraction(t.annual_rate);
    const calc::DailyNote note = calc::daily_note_interest(t.amount, t.annual_rate, t.term);
    run_daily_note_report(c, t.amount, t.annual_rate, t.term, note.interest_365, t.prepared_for,
                          note.interest_360);
}

void run_daily_note_report(Console& c, double amount, double annual_rate, double term,
                           double interest_365, const std::string& prepared_for,
                           double interest_360) {
    const std::string date = c.date_stamp();
    const int days = static_cast<int>(term);  // at most 1040: the check on the term holds it
    show_screen(c, "KORVA3A");
    c.set_cursor(3, 10);
    c.console_printf("Date: %s      Prepared For: %s", date.c_str(), prepared_for.c_str());
    c.set_cursor(7, 20);
    c.console_printf("Loan Amount:         %9.2f", amount);
    c.set_cursor(9, 20);
    c.console_printf("Interest Rate:          %.4f", annual_rate);
    c.set_cursor(11, 20);
    c.console_printf("Number of Days:          %4d", days);
    c.set_cursor(13, 20);
    c.console_printf("Interest:            %9.2f *", interest_365);
    c.set_cursor(15, 20);
    c.console_printf("                     %9.2f **", interest_360);

    ChosenOutput out = choose_output_channel(c);
    OutputChannel& ch = out.channel;
    if (!out.monitor) {
        c.channel_printf(ch, "                   Daily Note -- Interest Calculator             ");
        c.channel_printf(ch, "\n\n          Date: %s      Prepared For: %s", date.c_str(),
                         prepared_for.c_str());
        c.channel_write(ch, std::string("\n\r          ") + report_rule + "\n\r");
        c.channel_printf(ch, "\n\n\r                    Loan Amount:         %9.2f", amount);
        c.channel_printf(ch, "\n\n\r\r                    Interest Rate:          %.4f",
                         annual_rate);
        c.channel_printf(ch, "\n\n\r\r                    Number of Days:          %4d", days);
        c.channel_printf(ch, "\n\n\r\r                    Interest:            %9.2f *",
                         interest_365);
        c.channel_printf(ch, "\n\n\r\r                                         %9.2f **",
                         interest_360);
        c.channel_write(ch, std::string("\n\n\r\r          ") + report_rule + "\n\r");
        c.channel_printf(
            ch, "\n\n\r\r               Interest Calculated using (*) 365 Day Banking Year");
        c.channel_printf(ch,
                         "\n\r                                        (**) 360 Day Banking Year");
    }
    c.channel_printf(ch, "\n");
    c.channel_flush(ch);
    c.console_write("\n\n                       PRESS RETURN TO CONTINUE");
    char ignored = '\0';
    c.console_scan("%c", &ignored);
    c.channel_printf(ch, "\n\n\r\r");
    c.close_channel(ch);
}

}  // namespace korva::screen
