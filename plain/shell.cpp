// The plain edition's outer loop: the title screen, the main menu and its selection, the
// calculators, and the question whether to go back to the menu.
#include "console/dialogue.h"
#include "console/menus.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

using loan::PeriodMode;

void refuse_selection(Console& c) {
    c.console_printf("\nYou have entered an incorrect selection number !!");
    c.console_printf("\nPlease try again.\n");
}

}  // namespace

// An empty line assigns nothing and leaves the selection at 0, an incorrect one.
char read_selection(Console& c) {
    return dialogue::ask(c, "Please Enter Your Selection and then hit <ENTER>  ");
}

char ask_return_to_menu(Console& c) {
    c.clear_screen();
    return dialogue::ask(c, "\n\n     Would you like to return to the main menu? (Y or N)  ");
}

void run_shell(Console& c) {
    show_title_screen(c);
    const dialogue::Calculators calculators{run_direct_reduction, run_daily_note,
                                            run_fixed_principal};
    const dialogue::MenuWords words{show_main_menu, read_selection, refuse_selection,
                                    ask_return_to_menu};
    if (dialogue::run_main_menu(c, calculators, words) == dialogue::MenuEnd::exit_selected) {
        c.exit_program(0);
    }
}

}  // namespace korva::plain
