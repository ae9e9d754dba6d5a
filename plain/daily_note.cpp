// The daily note: simple interest on a principal for a number of days, on a 365-day and on a
// 360-day banking year, reported on one page to the printer or the console.
#include <string>

#include "dialogue/reports.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

using console::format_printf;

// Both interest figures come from the same terms: 10000 at .10 for 90 days shows 246.58 on the
// 365-day year and 250.00 on the 360-day one. The days print as a whole number, though the
// interest counts a typed fraction.
void run_daily_note_report(Console& c, const loan::DailyNoteTerms& terms,
                           const loan::DailyNote& note) {
    const std::string date = c.date_stamp();
    // Asking clears the screen before and after the answer, so a console report starts at the top
    // left of an empty screen.
    OutputChannel channel =
        open_printer_or_console(c, "Do you wish the output to go to the printer? (Y or N):  ");

    const std::string next = "\n\n\r\r\t\t\t";
    const dialogue::ReportLine lines[] = {
        {"\t         ", "Daily Note -- Interest Calculator             "},
        {"\n\n\t",
         format_printf("Date: %s      Prepared For: %s", date.c_str(), terms.prepared_for.c_str())},
        report_rule("\n\r\t"),
        {"\n\n\r\t\t\t",
         format_printf("Loan Amount:         %9.2f", static_cast<double>(terms.amount))},
        {next,
         format_printf("Interest Rate:          %.4f", static_cast<double>(terms.annual_rate))},
        {next, format_printf("Number of Days:          %4d", truncated(terms.days))},
        {next,
         format_printf("Interest:            %9.2f *", static_cast<double>(note.interest_365))},
        {next,
         format_printf("                     %9.2f **", static_cast<double>(note.interest_360))},
        report_rule("\n\n\r\r\t"),
        {"\n\n\r\r\t\t", "Interest Calculated using (*) 365 Day Banking Year"},
        {"\n\r\t\t", "                         (**) 360 Day Banking Year"},
    };
    dialogue::write_report_lines(c, channel, lines);
    // The page is finished through the channel, so closing comes last.
    finish_page(c, channel);
    dialogue::close_report(c, channel);
}

}  // namespace

void run_daily_note(Console& c) {
    draw_title_box(c);
    // The box leaves the cursor inside it at row 3, column 15, so the title is written before the
    // cursor moves below the frame.
    c.console_write("DAILY NOTE  --  INTEREST CALCULATOR             ");
    c.set_cursor(7, 0);
    loan::DailyNoteTerms terms;
    terms.prepared_for = read_prepared_for(c);
    terms.amount = prompt_term(c, loan::TermPrompt::amount);
    // Unlike a direct-reduction rate, this one takes no soundness check: simple interest raises no
    // power that could round to 1.
    terms.annual_rate = prompt_term(c, loan::TermPrompt::rate);
    terms.days = prompt_term(c, loan::TermPrompt::days);

    run_daily_note_report(c, terms,
                          loan::daily_note_interest(terms.amount, terms.annual_rate, terms.days));
}

}  // namespace korva::plain
