// The report flows both editions share: the period summary of a direct-reduction loan, the
// fixed-principal note's schedule, and the change-variable menu's loop. Each edition brings its
// layout: where its questions stand, the indents of its screen text and of its report lines,
// and how a page of its report ends.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "loan/change.h"
#include "loan/loan.h"
#include "loan/schedule.h"
#include "loan/term_limits.h"

namespace korva::dialogue {

using console::Console;
using console::OutputChannel;

struct ReportLayout {
    int question_column;  // of the questions asked on row 22
    // Before the screen text of the period summary's questions and refusals.
    const char* indent;
    // Before the period summary's heading and rows, and before its closing lines.
    const char* table_indent;
    const char* closing_indent;
    // Before the fixed-principal schedule's heading and rows.
    const char* fixed_principal_indent;
    // What the pauses after the period summary and after the fixed-principal schedule say.
    const char* period_summary_pause;
    const char* fixed_principal_pause;
    // Clears what the fixed-principal schedule's question leaves on the screen and places the
    // cursor for the rows that come to the screen.
    void (*make_room)(Console& c);
    // The end of a page of the report: its last line break, then the pause that says
    // `pause_text`.
    void (*finish_page)(Console& c, OutputChannel& channel, std::string_view pause_text);
};

// A line of a report: what precedes it (line breaks and indent) and its text.
struct ReportLine {
    std::string lead;
    std::string text;
};
// The lines in order, each after its lead: a range of ReportLine, or of any line that has a
// lead and a text as ReportLine does (an edition's summary line, which also says where the
// screen shows it).
template <typename Lines>
void write_report_lines(Console& c, OutputChannel& channel, const Lines& lines) {
    for (const auto& line : lines) {
        c.channel_write(channel, line.lead + line.text);
    }
}

// The end of every report: two line breaks, then the channel flushed and closed.
void close_report(Console& c, OutputChannel& channel);
// The end of a report whose last page ends in a pause that says `pause_text`: the page's end,
// the pause, and the report closed. A file (the screen edition's korva.prn) gets its closing
// bytes and is closed before the pause, so that it is whole and in place while the user reads
// the screen; the screen and the printer get them after it, where the screen has always shown
// them.
void end_report(Console& c, OutputChannel& channel, const ReportLayout& layout,
                const char* pause_text);

// The schedules of a direct-reduction loan on `channel`, which they close: the edition's
// complete schedule, each on request, then the period summary.
void print_schedules(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel,
                     void (*print_full_schedule)(Console& c, const loan::ScheduleTerms& terms,
                                                 OutputChannel& channel),
                     const ReportLayout& layout);

// Asks on row 22 whether the complete schedule of the fixed-principal note is wanted and, if
// so, writes it to `channel`; either way it ends the report and closes the channel.
void print_fixed_principal_schedule(Console& c, const loan::FixedPrincipalTerms& terms,
                                    loan::PeriodMode mode, OutputChannel& channel,
                                    const ReportLayout& layout);

// Whether the user asks, on row 22, to change a term; the menu is offered for monthly loans
// only.
bool wants_change(Console& c, loan::PeriodMode mode, const ReportLayout& layout);

// An edition's change-variable menu.
struct ChangeMenu {
    void (*show)(Console& c);  // the menu, the cursor where the answer is typed
    std::string_view refusal;  // written after an answer that is none of its letters
    // The edition's prompt for a term, as its first entry asks for one.
    float (*prompt_term)(Console& c, loan::TermPrompt prompt, const loan::SoundCheck& sound);
    // A typed value as the term it changes holds it.
    double (*in_use)(loan::ChangedTerm changed, double typed);
};

// The change-variable menu: the term chosen (the menu shown until one of its letters is), its
// new value asked for, and the terms that follow from it worked out again.
void change_variable(Console& c, loan::ScheduleTerms& terms, const ChangeMenu& menu);

}  // namespace korva::dialogue
