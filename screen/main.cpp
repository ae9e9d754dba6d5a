// korvascr, the screen edition: the shell on the real terminal, with the screen set embedded
// in the program. Command-line arguments are ignored, as the PC program ignored them.
#include "console/program.h"
#include "screen/screen.h"

int main() {
    const korva::console::ScreenSet set = korva::screen::screen_set();
    return korva::console::run_program(
        [](korva::console::Console& c) { korva::screen::run_shell(c); }, &set);
}
