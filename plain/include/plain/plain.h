// The plain edition of Korva: a shell that draws its own code page 437 frames, asks for the
// loan terms at typed prompts with validation messages in words, and writes its reports to the
// printer or the console. Every operation takes the console it works on as its first argument;
// nothing here is global, so a test can run a whole session on an in-memory console.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogue/menus.h"
#include "dialogue/reports.h"
#include "loan/loan.h"
#include "loan/schedule.h"
#include "loan/term_limits.h"
#include "loan/terms.h"

namespace korva::plain {

using console::Console;
using console::OutputChannel;
using console::ReportFormat;

// Frames and the title screen.
// Clears the screen, draws the calculators' empty title frame on rows 1 to 5 and leaves the
// visible cursor at (3, 15) for the title.
void draw_title_box(Console& c);
void show_title_screen(Console& c);
// The main menu drawn from its entries, in a frame that grows with them; leaves the visible
// cursor on the row below the frame at column 17, where the selection prompt goes.
void draw_main_menu(Console& c, std::span<const dialogue::MenuEntry> menu);
// The edition's own main menu: (21, 17) is the prompt's place.
void show_main_menu(Console& c);

// The shell.
char ask_return_to_menu(Console& c);
// The program's main loop: title screen, then menu and calculators until the user leaves.
// Selection 6 ends the program through exit_program(0); declining the return question
// returns normally.
void run_shell(Console& c);

// Term entry. The name holds at most 35 characters, edited as an answer is and stored exactly
// as the screen shows it.
std::string read_prepared_for(Console& c);
// Asks for the term until it passes its check; returns the accepted value as typed, a 32-bit
// float. A value within its check's limits must also pass `sound` (the terms it is judged
// with), and a payment must be at least a cent; otherwise write_term_fault explains and the
// prompt asks again.
float prompt_term(Console& c, loan::TermPrompt prompt, const loan::SoundCheck& sound = {});
// The messages of a fault other than none.
void write_term_fault(Console& c, loan::TermFault fault);
// The check of `prompt_term` within the limits of its kind: true accepts, false refuses after
// writing the check's messages.
bool validate_term(Console& c, double value, loan::TermCheck check);
// Writes the messages of a table line in order; a table's shorter lines end in null entries.
void write_messages(Console& c, std::span<const char* const> messages);

// The calculation the main menu's `key` chooses, as the menu runs it (the menu's table is in
// shell.cpp, beside the calculations' declarations; each calculation's dialogue and report are
// in a file of its own). A key that chooses no calculation runs nothing.
void run_calculation(Console& c, char key);

// Asks `question` on a cleared screen and opens the printer on Y or y, the console on anything
// else.
OutputChannel open_printer_or_console(Console& c, std::string_view question);

// The complete schedule of a direct-reduction loan, on request.
void print_full_schedule(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel);
// Where the reports' shared flows stand and how the edition's report pages end.
extern const dialogue::ReportLayout report_layout;

// Shared by the reports: a count or payment number as printed, truncated toward zero.
inline int truncated(double value) {
    return static_cast<int>(value);
}
// The rule of equals signs that opens and closes each report's summary block, after its lead.
dialogue::ReportLine report_rule(std::string_view lead);
// The end of a page of a report: its last line break, then "\n\n\tPRESS RETURN TO CONTINUE"
// and a wait for one character (or a pending one taken).
void finish_page(Console& c, OutputChannel& channel);

}  // namespace korva::plain
