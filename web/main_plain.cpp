// korva, the plain edition, in the page.
#include <emscripten.h>

#include "console/web_host.h"
#include "plain/plain.h"

// What the title screen draws in block letters, in reading order, for the page's text view,
// which reads each as a word: the logo's three letters, each the first of the word spelled out
// beside it (LOANS, MORTGAGES, NOTES).
EM_JS(void, say_block_words, (), { Module.korvaPage.blockWords = [ 'L', 'M', 'N' ]; });

int main() {
    say_block_words();
    return korva::web::korva_run_web_session(
        [](korva::console::Console& c) { korva::plain::run_shell(c); }, nullptr);
}
