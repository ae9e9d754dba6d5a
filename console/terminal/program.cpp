// The programs' entry: the terminal taken over, the shell run on a console, and every way out
// turned into the ending a shell expects, with the terminal given back first.
#include "console/program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "console/terminal.h"
#include "signals.h"

namespace korva::console {
int run_program(const std::function<void(Console&)>& shell, const ScreenSet* screens,
                const Wording& wording) {
    int status = 0;
    int signal_to_raise = 0;
    std::string failure;
    std::unique_ptr<Terminal> terminal;
    try {
        // The stored screens are designed in colours, the insides of their windows too.
        terminal = std::make_unique<Terminal>(wording, screens != nullptr);
        {
            Console console(*terminal, screens, wording);
            try {
                shell(console);
            } catch (const ProgramExit& exit) {
                status = exit.status;
            }
        }
        terminal->flush();
    } catch (const InputEnded&) {
        status = 0;
    } catch (const OutputGone&) {
        status = 1;
    } catch (const Interrupted& interrupted) {
        signal_to_raise = interrupted.signal;
    } catch (const std::exception& error) {
        failure = error.what();
        status = 1;
    } catch (...) {
        failure = "an unexpected failure ended the program";
        status = 1;
    }
    // The terminal as it was found, before anything is said on stderr or a signal ends us.
    terminal.reset();
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, failure.c_str());
    }
    if (signal_to_raise != 0) {
        return end_by_signal(signal_to_raise);
    }
    return status;
}

}  // namespace korva::console
