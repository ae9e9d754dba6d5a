// The plain edition's outer loop: the title screen, the main menu and its selection, the
// calculators, and the question whether to go back to the menu.
#include "dialogue/dialogue.h"
#include "dialogue/menus.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

using loan::PeriodMode;

}  // namespace

// The calculations, each in a file of its own.
void run_direct_reduction(Console& c, PeriodMode mode);  // direct_reduction.cpp
void run_daily_note(Console& c);                         // daily_note.cpp
void run_fixed_principal(Console& c, PeriodMode mode);   // fixed_principal.cpp

namespace {

// The main menu's calculations in the menu's order, the way out last: the menu is drawn and
// its selections dispatched from this table.
constexpr dialogue::MenuEntry main_menu[] = {
    {'1', "MORTGAGE or INSTALLMENT LOAN  (monthly)",
     [](Console& c) { run_direct_reduction(c, PeriodMode::monthly); }},
    {'2', "AMORTIZATION    (weekly)",
     [](Console& c) { run_direct_reduction(c, PeriodMode::weekly); }},
    {'3', "DAILY NOTE  --  Interest Calculator", run_daily_note},
    {'4', "NOTE  -  Set Principal Repayment  (monthly)",
     [](Console& c) { run_fixed_principal(c, PeriodMode::monthly); }},
    {'5', "NOTE  -  Set Principal Repayment (weekly)",
     [](Console& c) { run_fixed_principal(c, PeriodMode::weekly); }},
    {'6', "EXIT  PROGRAM", nullptr},
};

void refuse_selection(Console& c) {
    c.console_printf("\nYou have entered an incorrect selection number !!");
    c.console_printf("\nPlease try again.\n");
}

// An empty line assigns nothing and leaves the selection at 0, an incorrect one.
char read_selection(Console& c) {
    return dialogue::ask(c, "Please Enter Your Selection and then hit <ENTER>  ");
}

}  // namespace

void run_calculation(Console& c, char key) {
    dialogue::run_calculation(c, main_menu, key);
}

void show_main_menu(Console& c) {
    draw_main_menu(c, main_menu);
}

char ask_return_to_menu(Console& c) {
    c.clear_screen();
    return dialogue::ask(c, "\n\n     Would you like to return to the main menu? (Y or N)  ");
}

void run_shell(Console& c) {
    show_title_screen(c);
    const dialogue::MenuWords words{show_main_menu, read_selection, refuse_selection,
                                    ask_return_to_menu};
    if (dialogue::run_main_menu(c, main_menu, words) == dialogue::MenuEnd::exit_selected) {
        c.exit_program(0);
    }
}

}  // namespace korva::plain
