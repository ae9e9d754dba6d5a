// The menus both editions offer; see menus.h.
#include "console/menus.h"

#include "console/dialogue.h"

namespace korva::dialogue {

namespace {

using loan::PeriodMode;

enum class Calculation { direct_reduction, daily_note, fixed_principal };

struct MenuChoice {
    char selection;
    Calculation calculation;
    PeriodMode mode;  // the daily note has none, and takes no notice of it
};

// The selections that run something. The exit digit is kept apart because it has no calculation,
// and a character found in neither place is refused.
constexpr MenuChoice menu_choices[] = {
    {'1', Calculation::direct_reduction, PeriodMode::monthly},
    {'2', Calculation::direct_reduction, PeriodMode::weekly},
    {'3', Calculation::daily_note, PeriodMode::monthly},
    {'4', Calculation::fixed_principal, PeriodMode::monthly},
    {'5', Calculation::fixed_principal, PeriodMode::weekly},
};
constexpr char exit_selection = '6';

// Reads selections until one is on the menu: its entry, or nullptr for the exit selection.
const MenuChoice* choose_from_menu(Console& c, const MenuWords& words) {
    for (;;) {
        const char selection = words.read_selection(c);
        if (selection == exit_selection) {
            return nullptr;
        }
        for (const MenuChoice& choice : menu_choices) {
            if (choice.selection == selection) {
                // The table has static storage, so the pointer stays valid after the return.
                return &choice;
            }
        }
        // Only the refusal comes between two attempts; the menu itself is drawn by run_main_menu,
        // once per round.
        words.refuse(c);
    }
}

void run(Console& c, const Calculators& calculators, const MenuChoice& choice) {
    // There is no default: a new Calculation needs its own case here, or choosing it would run
    // nothing and go straight on to the return question.
    switch (choice.calculation) {
        case Calculation::direct_reduction:
            calculators.direct_reduction(c, choice.mode);
            return;
        case Calculation::daily_note:
            calculators.daily_note(c);
            return;
        case Calculation::fixed_principal:
            calculators.fixed_principal(c, choice.mode);
            return;
    }
}

struct ChangeChoice {
    char lower;
    char upper;
    loan::ChangedTerm changed;
};

// Both cases of a letter are listed, so the lookup needs no case conversion and does not depend on
// the locale.
constexpr ChangeChoice change_choices[] = {
    {'a', 'A', loan::ChangedTerm::amount},
    {'b', 'B', loan::ChangedTerm::payment},
    {'c', 'C', loan::ChangedTerm::term},
    {'d', 'D', loan::ChangedTerm::rate},
};

}  // namespace

// Selection '2' runs direct_reduction with the weekly mode; a 'y' afterwards draws the menu again,
// while an 'n' or '\0' ends with return_declined. Selection '6' ends at once, without the return
// question.
MenuEnd run_main_menu(Console& c, const Calculators& calculators, const MenuWords& words) {
    for (;;) {
        words.show(c);
        const MenuChoice* choice = choose_from_menu(c, words);
        if (choice == nullptr) {
            return MenuEnd::exit_selected;
        }
        run(c, calculators, *choice);
        if (!is_yes(words.ask_return(c))) {
            return MenuEnd::return_declined;
        }
    }
}

// 'b' and 'B' both give payment; 'e' or the '\0' of an empty line matches no entry and gives
// nullopt, which the caller must check before using the value.
std::optional<loan::ChangedTerm> changed_term_of(char answer) {
    for (const ChangeChoice& choice : change_choices) {
        if (answer == choice.lower || answer == choice.upper) {
            return choice.changed;
        }
    }
    return std::nullopt;
}

}  // namespace korva::dialogue
