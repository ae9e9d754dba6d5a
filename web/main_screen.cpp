// korvascr, the screen edition, in the page, with the screen set embedded as in the program.
#include <emscripten.h>

#include "console/web_host.h"
#include "screen/screen.h"

// What the title screen draws in block letters, in reading order, for the page's text view,
// which reads each as a word: the program's name across the top.
EM_JS(void, say_block_words, (), { Module.korvaPage.blockWords = ['KORVA']; });

int main() {
    say_block_words();
    const korva::console::ScreenSet set = korva::screen::screen_set();
    return korva::web::korva_run_web_session(
        [](korva::console::Console& c) { korva::screen::run_shell(c); }, &set);
}
