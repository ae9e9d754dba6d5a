// The menus both editions offer; see menus.h.
#include "dialogue/menus.h"

#include "dialogue/dialogue.h"

namespace korva::dialogue {

namespace {

// Keys are compared exactly, so case matters here, and the first entry wins if two share a key.
// The result points into the caller's table, or is null when no entry matches.
const MenuEntry* find_entry(std::span<const MenuEntry> menu, char key) {
    for (const MenuEntry& entry : menu) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

// Reads selections until one is on the menu, and returns its entry.
const MenuEntry& choose_from_menu(Console& c, std::span<const MenuEntry> menu,
                                  const MenuWords& words) {
    for (;;) {
        if (const MenuEntry* entry = find_entry(menu, words.read_selection(c))) {
            return *entry;
        }
        // The menu is not drawn again here; a refusal leads straight to the next read.
        words.refuse(c);
    }
}

struct ChangeChoice {
    char lower;
    char upper;
    loan::ChangedTerm changed;
};

constexpr ChangeChoice change_choices[] = {
    {'a', 'A', loan::ChangedTerm::amount},
    {'b', 'B', loan::ChangedTerm::payment},
    {'c', 'C', loan::ChangedTerm::term},
    {'d', 'D', loan::ChangedTerm::rate},
};

}  // namespace

void run_calculation(Console& c, std::span<const MenuEntry> menu, char key) {
    // The way out is on the menu but has a null `run`, so finding an entry is not enough to call
    // it.
    if (const MenuEntry* entry = find_entry(menu, key); entry != nullptr && entry->run) {
        entry->run(c);
    }
}

MenuEnd run_main_menu(Console& c, std::span<const MenuEntry> menu, const MenuWords& words) {
    for (;;) {
        words.show(c);
        const MenuEntry& entry = choose_from_menu(c, menu, words);
        // Tested before the call below, which would otherwise go through a null pointer.
        if (entry.run == nullptr) {
            return MenuEnd::exit_selected;
        }
        entry.run(c);
        // An empty line reads as '\0' through read_answer, which is_yes takes as no.
        if (!is_yes(words.ask_return(c))) {
            return MenuEnd::return_declined;
        }
    }
}

std::optional<loan::ChangedTerm> changed_term_of(char answer) {
    // 'B' matches the second line's `upper` and gives `payment`; 'e' matches none and gives
    // nullopt.
    for (const ChangeChoice& choice : change_choices) {
        if (answer == choice.lower || answer == choice.upper) {
            return choice.changed;
        }
    }
    return std::nullopt;
}

}  // namespace korva::dialogue
