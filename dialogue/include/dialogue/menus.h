// The two menus both editions offer: the main menu, run from an edition's table of its
// calculations, and the change-variable menu's four terms (letters a to d). Each edition draws
// the menus and words their refusals itself.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "loan/change.h"
#include "loan/loan.h"

namespace korva::dialogue {

using console::Console;

// An entry of an edition's main menu: the key that chooses it, its words on the menu, and
// what it runs. Each edition lists its calculations in one table of these, from which its menu
// is drawn and dispatched; the way out comes last and runs nothing.
struct MenuEntry {
    char key;
    std::string_view label;
    void (*run)(Console&);  // nullptr for the way out
};

// What an edition shows and says around its main menu.
struct MenuWords {
    void (*show)(Console&);
    char (*read_selection)(Console&);
    void (*refuse)(Console&);      // tells the user that a selection is not on the menu
    char (*ask_return)(Console&);  // whether to return to the menu after a calculation
};

// Runs the calculation `key` chooses on `menu`; a key that chooses none runs nothing.
void run_calculation(Console& c, std::span<const MenuEntry> menu, char key);

enum class MenuEnd { exit_selected, return_declined };

// The shell's loop: the menu, selections read until one is on it, the chosen calculation run,
// and the question whether to return to the menu, until the user leaves by the way out or by
// any answer but yes.
MenuEnd run_main_menu(Console& c, std::span<const MenuEntry> menu, const MenuWords& words);

// The term a change-variable menu answer chooses: a, b, c or d in either case; nothing for any
// other answer.
std::optional<loan::ChangedTerm> changed_term_of(char answer);

}  // namespace korva::dialogue
