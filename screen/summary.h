// A summary of the screen edition as one table of lines: where the screen shows each line and
// what the report writes for it. The summary screen and the report's summary block are drawn
// from the same table, so they show the same figures from the same values; where the two
// word a line differently, the line carries both texts. With it, the end of each page the
// reports write.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogue/reports.h"
#include "screen/screen.h"

namespace korva::screen {

// Its report line (lead and text) is written as every report line is (write_report_lines).
struct SummaryLine {
    int row = -1;  // where the screen shows it; -1: a line of the report only
    int column = 0;
    std::string shown;  // the screen's text
    std::string lead;   // what precedes the line in the report: line breaks and indent
    std::string text;   // the report's text

    // A line the screen and the report word alike.
    static SummaryLine both(int row, int column, std::string_view lead, std::string text) {
        return {row, column, text, std::string(lead), text};
    }
    static SummaryLine report_only(std::string_view lead, std::string text) {
        return {-1, 0, {}, std::string(lead), std::move(text)};
    }
    // The rule of equals signs that opens and closes the report's summary block.
    static SummaryLine rule(std::string_view lead);
};

// The lines at their places on the screen. The texts are values, shown as they are: a typed
// name holding the bytes of a screen request is shown as its characters.
void show_summary(console::Console& c, std::span<const SummaryLine> lines);

// Asks where the report goes and writes the summary block there, unless the monitor was
// chosen: the screen already shows the summary.
ChosenOutput report_summary(console::Console& c, std::span<const SummaryLine> lines);

// The end of a page of the report: its last line break written and flushed, so that all of
// it is out before the user is asked to go on, then the pause `pause_text` asks for.
void finish_page(console::Console& c, console::OutputChannel& channel, std::string_view pause_text);

// Where the reports' shared flows stand and how the edition's report pages end.
extern const dialogue::ReportLayout report_layout;

}  // namespace korva::screen
