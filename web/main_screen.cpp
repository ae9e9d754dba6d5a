// korvascr, the screen edition, in the page, with the screen set embedded as in the program.
#include "console/web_host.h"
#include "screen/screen.h"

int main() {
    const korva::console::ScreenSet set = korva::screen::screen_set();
    return korva::web::korva_run_web_session(
        [](korva::console::Console& c) { korva::screen::run_shell(c); }, &set);
}
