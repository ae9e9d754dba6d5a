// The plain edition's outer loop: the title screen, the main menu and its selection, the
// calculators, and the question whether to go back to the menu.
#include "plain/plain.h"

namespace korva::plain {

namespace {

using calc::PeriodMode;

// Selections '1' to '5' start a calculator; '6' ends the program.
struct MenuEntry {
    char selection;
    void (*run)(Console&);
};

constexpr MenuEntry menu_entries[] = {
    {'1', [](Console& c) { run_direct_reduction(c, PeriodMode::monthly); }},
    {'2', [](Console& c) { run_direct_reduction(c, PeriodMode::weekly); }},
    {'3', [](Console& c) { run_daily_note(c); }},
    {'4', [](Console& c) { run_fixed_principal(c, PeriodMode::monthly); }},
    {'5', [](Console& c) { run_fixed_principal(c, PeriodMode::weekly); }},
};
constexpr char exit_selection = '6';

bool is_yes(char answer) {
    return answer == 'Y' || answer == 'y';
}

}  // namespace

char read_selection(Console& c) {
    c.console_write("Please Enter Your Selection and then hit <ENTER>  ");
    // An empty line assigns nothing and leaves the selection at 0, an incorrect one.
    char selection = 0;
    c.console_scan("%c", &selection);
    return selection;
}

char ask_return_to_menu(Console& c) {
    c.clear_screen();
    c.console_write("\n\n     Would you like to return to the main menu? (Y or N)  ");
    char answer = 0;
    c.console_scan("%c", &answer);
    return answer;
}

void run_shell(Console& c) {
    show_title_screen(c);
    for (;;) {
        show_main_menu(c);
        const MenuEntry* entry = nullptr;
        for (;;) {
            const char selection = read_selection(c);
            if (selection == exit_selection) {
                c.exit_program(0);
            }
            for (const MenuEntry& e : menu_entries) {
                if (e.selection == selection) {
                    entry = &e;
                }
            }
            if (entry != nullptr) {
                break;
            }
            c.console_printf("\nYou have entered an incorrect selection number !!");
            c.console_printf("\nPlease try again.\n");
        }
        entry->run(c);
        if (!is_yes(ask_return_to_menu(c))) {
            return;
        }
    }
}

}  // namespace korva::plain
