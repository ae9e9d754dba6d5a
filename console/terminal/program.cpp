// The programs' entry: the terminal taken over, the shell run on a console, and every way out
// turned into the ending a shell expects, with the terminal given back first.
#include "console/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/terminal.h"
#include "signals.h"

namespace korva::console {
namespace {

// Why standard input cannot be read at all, or empty: closed, a directory, or open for writing
// only, it would give no key and look like input that ended at once, and the program would end
// without a word and with status 0.
std::string unreadable_input() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) {
        return errno == EBADF ? "it is closed" : std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "it is a directory";
    }
    const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY) {
        return "it is open for writing only";
    }
    return {};
}

}  // namespace

int run_program(const std::function<void(Console&)>& shell, const ScreenSet* screens,
                const Wording& wording) {
    if (const std::string why = unreadable_input(); !why.empty()) {
        std::fprintf(stderr, "%s: cannot read standard input: %s\n", program_invocation_short_name,
                     why.c_str());
        return 1;
    }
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
