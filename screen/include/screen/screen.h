// The screen edition of Korva. Its fixed screens (title, main menu, title box, input window,
// summaries, error screens) are named screens that the console's screen driver paints when
// the output asks for them by name; the program writes only its prompts, answers and figures
// on top of them. Every operation takes the console it works on as its first argument, so a
// test can run a whole session on an in-memory console with the real screen set.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogue/menus.h"
#include "loan/loan.h"
#include "loan/schedule.h"
#include "loan/term_limits.h"
#include "loan/terms.h"

namespace korva::screen {

using console::Console;
using console::OutputChannel;
using console::ReportFormat;
using loan::PeriodMode;

// The program's screen set, from the screen files embedded at build time.
console::ScreenSet screen_set();

// The named-screen request: the driver paints the screen; the cursor does not move.
void show_screen(Console& c, std::string_view name);

// The shell.
// The calculators' title frame (full screen, no clear first); the cursor is left at (3, 15).
void show_title_box(Console& c);
// The main menu's entries, the way out last; the menu screen shows each key and its words.
std::span<const dialogue::MenuEntry> main_menu_entries();
// The calculation the main menu's `key` chooses, as the menu runs it (the menu's table is in
// shell.cpp, beside the calculations' declarations; each calculation's dialogue and report are
// in a file of its own). A key that chooses no calculation runs nothing.
void run_calculation(Console& c, char key);
// The program's main loop; returns when the user leaves (selection 6, or no at the return
// question).
void run_shell(Console& c);

// Term entry, inside the input window at (15, 10).
// Reads the prepared-for name, at most 30 characters, edited as an answer; on return the cursor is
// at the start of the row below the name.
void read_prepared_for(Console& c, std::string& prepared_for);
// Asks for the term until it passes its check; returns the accepted value as typed, a 32-bit
// float. A value within its check's limits must also pass `sound` (the terms it is judged
// with), and a payment must be at least a cent; otherwise show_term_fault shows the error
// screen and the prompt asks again.
float prompt_term(Console& c, loan::TermPrompt prompt, const loan::SoundCheck& sound = {});
// The one-character answer to an error screen. The cursor is hidden while the screen waits for
// it: it would stand on the row below the refused answer, outside the box that asks.
char answer_error_screen(Console& c);
// The error screen of a term that would make unsound figures (a fault other than none), and
// the answer to it.
void show_term_fault(Console& c, loan::TermFault fault);
// The check of `prompt_term` within the limits of its kind: true accepts, false refuses after
// showing the check's error screen and reading the user's one-character answer to it.
bool validate_term(Console& c, double value, loan::TermCheck check);
// A rate as typed, a percentage (1 to 35) or a decimal fraction, as the decimal fraction,
// worked out in double precision. Each calculator turns its typed rate into the fraction as soon
// as it is accepted: at a first entry the fraction is then held as a 32-bit float, in the
// change-variable menu it stays a double.
double rate_as_fraction(double typed_rate);

// The report destination chosen at (22, 5): printer, the disk file korva.prn or the monitor.
struct ChosenOutput {
    OutputChannel channel;
    bool monitor = false;  // the monitor was chosen: the summary is not written again
};
constexpr std::string_view report_file_name = "korva.prn";
ChosenOutput choose_report_destination(Console& c);

// The complete schedule; monthly loans are dated and carry the interest paid in each calendar
// year and over the whole loan.
void print_full_schedule(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel);

}  // namespace korva::screen
