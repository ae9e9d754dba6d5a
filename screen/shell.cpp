// The screen edition's shell: the title screen, the main menu and its selection, the return
// question after each calculation. The screens themselves are named screens; the shell writes
// only the selection prompt, its two messages and the return question.
#include <utility>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/menus.h"
#include "screen/screen.h"

namespace korva::screen_files {
// Compiled by korva_compile_screens from the files in screen/screens.
console::ScreenSet korvascr_screens();
}  // namespace korva::screen_files

namespace korva::screen {

// The calculations, each in a file of its own.
void run_direct_reduction(Console& c, PeriodMode mode);  // direct_reduction.cpp
void run_daily_note(Console& c);                         // daily_note.cpp
void run_fixed_principal(Console& c, PeriodMode mode);   // fixed_principal.cpp

namespace {

// The main menu's calculations in the menu's order, the way out last, each with its words as
// the menu screen shows them: its selections are dispatched from this table.
constexpr dialogue::MenuEntry main_menu[] = {
    {'1', "Mortgage or Instalment Loan  ─  Monthly Payments",
     [](Console& c) { run_direct_reduction(c, PeriodMode::monthly); }},
    {'2', "Direct Reduction Loan  ─  Weekly Payments",
     [](Console& c) { run_direct_reduction(c, PeriodMode::weekly); }},
    {'3', "Daily Note  ─  Interest Calculator", run_daily_note},
    {'4', "Note with Fixed Principal Repayment  ─  Monthly",
     [](Console& c) { run_fixed_principal(c, PeriodMode::monthly); }},
    {'5', "Note with Fixed Principal Repayment  ─  Weekly",
     [](Console& c) { run_fixed_principal(c, PeriodMode::weekly); }},
    {'6', "Leave the Program", nullptr},
};

void refuse_selection(Console& c) {
    c.console_printf("\n          You have entered an incorrect selection number !!");
    c.console_printf("\n                    Please try again.\n\n");
}

}  // namespace

std::span<const dialogue::MenuEntry> main_menu_entries() {
    return main_menu;
}

void run_calculation(Console& c, char key) {
    dialogue::run_calculation(c, main_menu, key);
}

console::ScreenSet screen_set() {
    return screen_files::korvascr_screens();
}

void show_screen(Console& c, std::string_view name) {
    c.console_write(console::screen_request(name));
}

void show_title_box(Console& c) {
    show_screen(c, "BOX");
    c.set_cursor(3, 15);
}

namespace {

void show_title_screen(Console& c) {
    c.clear_screen();
    show_screen(c, "KORVA");
    c.set_cursor(24, 74);
    // Any line ends the title; what follows its first character stays pending for the first
    // selection read.
    dialogue::read_answer(c);
}

// The main menu, cursor at (22, 0) for the selection prompt.
void show_main_menu(Console& c) {
    c.clear_screen();
    show_screen(c, "KORVA2");
    c.set_cursor(22, 0);
}

// The first character of the typed line; an empty line leaves the selection at '\0', an
// incorrect selection.
char read_selection(Console& c) {
    return dialogue::ask(c, "          Please Enter Your Selection and then hit <ENTER>  ");
}

char ask_return_to_menu(Console& c) {
    c.clear_screen();
    return dialogue::ask(c, "\n\n          Would you like to return to the main menu? (Y or N)  ");
}

}  // namespace

void run_shell(Console& c) {
    show_title_screen(c);
    const dialogue::MenuWords words{show_main_menu, read_selection, refuse_selection,
                                    ask_return_to_menu};
    // Either way out leaves the screen as it stands.
    dialogue::run_main_menu(c, main_menu, words);
}

}  // namespace korva::screen
