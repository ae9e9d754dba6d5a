// The two menus both editions offer, by the characters that choose their entries: the main
// menu's five calculations (digits 1 to 5, and 6 to leave) and the change-variable menu's four
// terms (letters a to d). Each edition draws the menus and words their refusals itself.
#pragma once

#include <optional>

#include "console/console.h"
#include "loan/change.h"
#include "loan/loan.h"

namespace korva::dialogue {

using console::Console;

// What an edition shows and says around its main menu.
struct MenuWords {
    void (*show)(Console&);
    char (*read_selection)(Console&);
    void (*refuse)(Console&);      // tells the user that a selection is not on the menu
    char (*ask_return)(Console&);  // whether to return to the menu after a calculation
};

// The calculators an edition runs for the main menu's selections.
struct Calculators {
    void (*direct_reduction)(Console&, loan::PeriodMode);
    void (*daily_note)(Console&);
    void (*fixed_principal)(Console&, loan::PeriodMode);
};

enum class MenuEnd { exit_selected, return_declined };

// The shell's loop: the menu, selections read until one is on it, the chosen calculation run,
// and the question whether to return to the menu, until the user leaves by the exit selection
// or by any answer but yes.
MenuEnd run_main_menu(Console& c, const Calculators& calculators, const MenuWords& words);

// The term a change-variable menu answer chooses: a, b, c or d in either case; nothing for any
// other answer.
std::optional<loan::ChangedTerm> changed_term_of(char answer);

}  // namespace korva::dialogue
