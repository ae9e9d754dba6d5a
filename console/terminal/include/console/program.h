// The entry both programs share: take the terminal over, run the shell on a console, and end
// as the PC program did, with exit status 0, on every way out but a signal (Ctrl-C, SIGINT,
// SIGTERM), after which the terminal is restored and the signal's own ending follows.
#pragma once

#include <functional>

#include "console/console.h"

namespace korva::console {

// `wording`: what the console and the terminal tell the user in the program's words.
int run_program(const std::function<void(Console&)>& shell, const ScreenSet* screens = nullptr,
                const Wording& wording = standard_wording());

}  // namespace korva::console
