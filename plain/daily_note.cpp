// The daily note: simple interest on a principal for a number of days, on a 365-day and on a
// 360-day banking year, reported on one page to the printer or the console.
#include <string>

#include "dialogue/reports.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

void run_daily_note_report(Console& c, const loan::DailyNoteTerms& terms,
                           const loan::DailyNote& note) {
    const std::string date = c.date_stamp();
    OutputChannel channel =
        open_printer_or_console(c, "Do you wish the output to go to the printer? (Y or N):  ");

    c.channel_printf(channel, "\t         Daily Note -- Interest Calculator             ");
    c.channel_printf(channel, "\n\n\tDate: %s      Prepared For: %s", date.c_str(),
                     terms.prepared_for.c_str());
    c.channel_printf(channel,
                     "\n\r\t==============================================================\n\r");
    c.channel_printf(channel, "\n\n\r\t\t\tLoan Amount:         %9.2f",
                     static_cast<double>(terms.amount));
    c.channel_printf(channel, "\n\n\r\r\t\t\tInterest Rate:          %.4f",
                     static_cast<double>(terms.annual_rate));
    c.channel_printf(channel, "\n\n\r\r\t\t\tNumber of Days:          %4d", truncated(terms.days));
    c.channel_printf(channel, "\n\n\r\r\t\t\tInterest:            %9.2f *",
                     static_cast<double>(note.interest_365));
    c.channel_printf(channel, "\n\n\r\r\t\t\t                     %9.2f **",
                     static_cast<double>(note.interest_360));
    c.channel_printf(
        channel, "\n\n\r\r\t==============================================================\n\r");
    c.channel_printf(channel, "\n\n\r\r\t\tInterest Calculated using (*) 365 Day Banking Year");
    c.channel_printf(channel, "\n\r\t\t                         (**) 360 Day Banking Year");
    finish_page(c, channel);
    dialogue::close_report(c, channel);
}

}  // namespace

void run_daily_note(Console& c) {
    draw_title_box(c);
    c.console_write("DAILY NOTE  --  INTEREST CALCULATOR             ");
    c.set_cursor(7, 0);
    loan::DailyNoteTerms terms;
    terms.prepared_for = read_prepared_for(c);
    terms.amount = prompt_term(c, loan::TermPrompt::amount);
    terms.annual_rate = prompt_term(c, loan::TermPrompt::rate);
    terms.days = prompt_term(c, loan::TermPrompt::days);

    run_daily_note_report(c, terms,
                          loan::daily_note_interest(terms.amount, terms.annual_rate, terms.days));
}

}  // namespace korva::plain
