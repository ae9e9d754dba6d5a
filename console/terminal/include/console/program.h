// The entry both programs share: take the terminal over, run the shell on a console, and end
// with exit status 0 when the program ends by its menu or at the end of its input, both of them
// a finished session. A failure ends it with status 1, told in one line on standard error; a
// signal (Ctrl-C, SIGINT, SIGTERM) ends it by that signal's own ending, so that whoever started
// it sees it was stopped. Either way the terminal is restored first.
#pragma once

#include <functional>

#include "console/console.h"

namespace korva::console {

// `wording`: what the console and the terminal tell the user in the program's words.
int run_program(const std::function<void(Console&)>& shell, const ScreenSet* screens = nullptr,
                const Wording& wording = standard_wording());

}  // namespace korva::console
