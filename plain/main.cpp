// korva, the plain edition: the shell on the real terminal. Command-line arguments are
// ignored, as the PC program ignored them.
#include "console/program.h"
#include "plain/plain.h"

int main() {
    return korva::console::run_program(
        [](korva::console::Console& c) { korva::plain::run_shell(c); });
}
