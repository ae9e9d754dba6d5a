// Drawing a summary table on the screen and in the report; see summary.h.
#include "summary.h"

#include "dialogue/dialogue.h"
#include "screen/screen.h"

namespace korva::screen {

namespace {

// The rule of 62 equals signs that opens and closes each report's summary block.
constexpr std::string_view report_rule =
    "==============================================================";

}  // namespace

// The row of -1 that report_only sets keeps the rule off the screen; the line break after the
// signs is part of its text, while the breaks before it come from `lead`.
SummaryLine SummaryLine::rule(std::string_view lead) {
    return report_only(lead, std::string(report_rule) + "\n\r");
}

void show_summary(console::Console& c, std::span<const SummaryLine> lines) {
    for (const SummaryLine& line : lines) {
        if (line.row >= 0) {
            c.set_cursor(line.row, line.column);
            // Passed as an argument, not as the format, so a percent sign in a typed name is
            // printed as it is.
            c.console_printf("%s", line.shown.c_str());
        }
    }
}

// The returned channel is the one the summary went to, so the caller's schedule follows it there.
ChosenOutput report_summary(console::Console& c, std::span<const SummaryLine> lines) {
    ChosenOutput out = choose_report_destination(c);
    if (!out.monitor) {
        dialogue::write_report_lines(c, out.channel, lines);
    }
    return out;
}

void finish_page(console::Console& c, console::OutputChannel& channel,
                 std::string_view pause_text) {
    c.channel_printf(channel, "\n");
    c.channel_flush(channel);
    dialogue::pause(c, pause_text);
}

namespace {

// Leaves the cursor on the second row, as rows count from 0.
void make_room(console::Console& c) {
    c.clear_screen();
    c.set_cursor(1, 0);
}

}  // namespace

// Both the direct-reduction and the fixed-principal reports pass this one table, so a change here
// reaches both.
const dialogue::ReportLayout report_layout{
    .question_column = 10,
    .indent = "          ",
    .table_indent = "          ",
    .closing_indent = "          ",
    .fixed_principal_indent = "          ",
    .period_summary_pause = "\n\n                       PRESS RETURN TO CONTINUE",
    .fixed_principal_pause = "\n\n                     PRESS RETURN TO CONTINUE",
    .make_room = make_room,
    .finish_page = finish_page,
};

}  // namespace korva::screen
