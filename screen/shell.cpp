// The screen edition's shell: the title screen, the main menu and its selection, the return
// question after each calculation. The screens themselves are named screens; the shell writes
// only the selection prompt, its two messages and the return question.
#include "screen/screen.h"

namespace korva::screens {
// Compiled by korva_compile_screens from the files in screen/screens.
console::ScreenSet korvascr_screens();
}  // namespace korva::screens

namespace korva::screen {

console::ScreenSet screen_set() {
    return screens::korvascr_screens();
}

void show_screen(Console& c, std::string_view name) {
    c.console_write(console::screen_request(name));
}

void show_title_box(Console& c) {
    show_screen(c, "BOX");
    c.set_cursor(3, 15);
}

void show_title_screen(Console& c) {
    c.clear_screen();
    show_screen(c, "KORVA");
    c.set_cursor(24, 74);
    // Any line ends the title; what follows its first character stays pending for the first
    // selection read.
    char ignored = '\0';
    c.console_scan("%c", &ignored);
}

void show_main_menu(Console& c) {
    c.clear_screen();
    show_screen(c, "KORVA2");
    c.set_cursor(22, 0);
}

char read_selection(Console& c) {
    c.console_write("          Please Enter Your Selection and then hit <ENTER>  ");
    char selection = '\0';  // an empty line leaves it, and '\0' is an incorrect selection
    c.console_scan("%c", &selection);
    return selection;
}

char ask_return_to_menu(Console& c) {
    c.clear_screen();
    c.console_write("\n\n          Would you like to return to the main menu? (Y or N)  ");
    char answer = '\0';
    c.console_scan("%c", &answer);
    return answer;
}

void run_shell(Console& c) {
    show_title_screen(c);
    for (;;) {
        show_main_menu(c);
        char selection = read_selection(c);
        while (selection < '1' || selection > '6') {
            c.console_printf("\n          You have entered an incorrect selection number !!");
            c.console_printf("\n                    Please try again.\n\n");
            selection = read_selection(c);
        }
        switch (selection) {
            case '1':
                run_direct_reduction(c, PeriodMode::monthly);
                break;
            case '2':
                run_direct_reduction(c, PeriodMode::weekly);
                break;
            case '3':
                run_daily_note(c);
                break;
            case '4':
                run_fixed_principal(c, PeriodMode::monthly);
                break;
            case '5':
                run_fixed_principal(c, PeriodMode::weekly);
                break;
            default:  // '6': the screen is left as it stands
                return;
        }
        const char answer = ask_return_to_menu(c);
        if (answer != 'Y' && answer != 'y') {
            return;
        }
    }
}

}  // namespace korva::screen
