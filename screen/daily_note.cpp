// The daily note of the screen edition: simple interest on a principal for a number of days,
// on a 365-day and on a 360-day banking year. The results are shown on the KORVA3A screen and
// then, for the printer or the disk file, written as a report; the monitor gets no report
// body, since the screen already showed the figures.
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/reports.h"
#include "screen/screen.h"
#include "summary.h"

namespace korva::screen {

namespace {

using console::format_printf;

std::vector<SummaryLine> summary_lines(const loan::DailyNoteTerms& terms,
                                       const loan::DailyNote& note, const std::string& date) {
    // At most 1040 days: the check on the term holds it.
    const int days = static_cast<int>(terms.days);
    constexpr std::string_view indent = "                    ";
    const std::string next = "\n\n\r\r" + std::string(indent);
    return {
        SummaryLine::report_only(
            "", "                   Daily Note -- Interest Calculator             "),
        SummaryLine::both(3, 10, "\n\n          ",
                          format_printf("Date: %s      Prepared For: %s", date.c_str(),
                                        terms.prepared_for.c_str())),
        SummaryLine::rule("\n\r          "),
        SummaryLine::both(
            7, 20, "\n\n\r" + std::string(indent),
            format_printf("Loan Amount:         %9.2f", static_cast<double>(terms.amount))),
        SummaryLine::both(
            9, 20, next,
            format_printf("Interest Rate:          %.4f", static_cast<double>(terms.annual_rate))),
        SummaryLine::both(11, 20, next, format_printf("Number of Days:          %4d", days)),
        SummaryLine::both(
            13, 20, next,
            format_printf("Interest:            %9.2f *", static_cast<double>(note.interest_365))),
        SummaryLine::both(
            15, 20, next,
            format_printf("                     %9.2f **", static_cast<double>(note.interest_360))),
        SummaryLine::rule("\n\n\r\r          "),
        SummaryLine::report_only("\n\n\r\r               ",
                                 "Interest Calculated using (*) 365 Day Banking Year"),
        SummaryLine::report_only("\n\r                                        ",
                                 "(**) 360 Day Banking Year"),
    };
}

void run_daily_note_report(Console& c, const loan::DailyNoteTerms& terms,
                           const loan::DailyNote& note) {
    const std::vector<SummaryLine> lines = summary_lines(terms, note, c.date_stamp());
    show_screen(c, "KORVA3A");
    show_summary(c, lines);

    ChosenOutput out = report_summary(c, lines);
    OutputChannel& ch = out.channel;
    dialogue::end_report(c, ch, report_layout,
                         "\n\n                       PRESS RETURN TO CONTINUE");
}

}  // namespace

void run_daily_note(Console& c) {
    loan::DailyNoteTerms t;
    show_title_box(c);
    c.console_write("        DAILY NOTE  --  INTEREST CALCULATOR ");
    read_prepared_for(c, t.prepared_for);
    t.amount = prompt_term(c, loan::TermPrompt::amount);
    t.annual_rate = static_cast<float>(rate_as_fraction(prompt_term(c, loan::TermPrompt::rate)));
    t.days = prompt_term(c, loan::TermPrompt::days);
    run_daily_note_report(c, t, loan::daily_note_interest(t.amount, t.annual_rate, t.days));
}

}  // namespace korva::screen
