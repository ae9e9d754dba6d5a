// The daily note: simple interest on a principal for a number of days, on a 365-day and on a
// 360-day banking year, reported on one page to the printer or the console.
#include <string>

#include "plain/plain.h"

namespace korva::plain {

void run_daily_note(Console& c) {
    draw_title_box(c);
    c.console_write("DAILY NOTE  --  INTEREST CALCULATOR             ");
    c.set_cursor(7, 0);
    calc::LoanTerms terms;
    terms.prepared_for = read_prepared_for(c);
    terms.amount = prompt_term(c, calc::TermPrompt::amount);
    terms.annual_rate = prompt_term(c, calc::TermPrompt::rate);
    terms.term = prompt_term(c, calc::TermPrompt::days);

    const calc::DailyNote note =
        calc::daily_note_interest(terms.amount, terms.annual_rate, terms.term);
    run_daily_note_report(c, terms.amount, terms.annual_rate, terms.term,
                          static_cast<double>(note.interest_365), terms.prepared_for,
                          static_cast<double>(note.interest_360));
}

void run_daily_note_report(Console& c, double amount, double annual_rate, double term,
                           double interest_365, const std::string& prepared_for,
                           double interest_360) {
    const std::string date = c.date_stamp();
    OutputChannel channel =
        choose_output_channel(c, "Do you wish the output to go to the printer? (Y or N):  ");

    c.channel_printf(channel, "\t         Daily Note -- Interest Calculator             ");
    c.channel_printf(channel, "\n\n\tDate: %s      Prepared For: %s", date.c_str(),
                     prepared_for.c_str());
    c.channel_printf(channel,
                     "\n\r\t==============================================================\n\r");
    c.channel_printf(channel, "\n\n\r\t\t\tLoan Amount:         %9.2f", amount);
    c.channel_printf(channel, "\n\n\r\r\t\t\tInterest Rate:          %.4f", annual_rate);
    c.channel_printf(channel, "\n\n\r\r\t\t\tNumber of Days:          %4d", truncated(term));
    c.channel_printf(channel, "\n\n\r\r\t\t\tInterest:            %9.2f *", interest_365);
    c.channel_printf(channel, "\n\n\r\r\t\t\t                     %9.2f **", interest_360);
    c.channel_printf(
        channel, "\n\n\r\r\t==============================================================\n\r");
    c.channel_printf(channel, "\n\n\r\r\t\tInterest Calculated using (*) 365 Day Banking Year");
    c.channel_printf(channel, "\n\r\t\t                         (**) 360 Day Banking Year");
    c.channel_printf(channel, "\n");

    press_return_to_continue(c);
    c.channel_printf(channel, "\n\n\r\r");
    c.close_channel(channel);
}

}  // namespace korva::plain
