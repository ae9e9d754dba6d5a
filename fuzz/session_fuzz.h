// What both session fuzz targets share: arbitrary bytes are played as keyboard input to a
// whole session on the in-memory console until the input ends. Every way a session may end
// (the input runs out, the program exits, Ctrl-C) is a clean end; anything else that escapes,
// a crash or a sanitizer report is a fault.
//
// Reports a session writes to korva.prn land in a private directory made for the run, and no
// lp is on PATH, so a printer report takes the console fallback instead of spawning a print
// job for every input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "tests/support/scripted_host.h"

namespace korva::fuzz {

inline std::string& session_directory() {
    static std::string directory;
    return directory;
}

inline void remove_session_directory() {
    const std::string& directory = session_directory();
    if (directory.empty())
        return;
    (void)std::remove((directory + "/korva.prn").c_str());
    (void)rmdir(directory.c_str());
}

// Moves into a fresh temporary directory, which is also the only directory on PATH.
inline void enter_session_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korva-fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("korva fuzz: cannot make a private directory");
        std::abort();
    }
    session_directory() = pattern;
    setenv("PATH", pattern.c_str(), 1);
    std::atexit(remove_session_directory);
}

template <typename Shell>
void run_session(const std::uint8_t* data, std::size_t size, const console::ScreenSet* screens,
                 Shell shell) {
    console::ScriptedHost host(std::string_view(reinterpret_cast<const char*>(data), size));
    host.set_today(2005, 3, 4);
    console::Console c(host, screens);
    try {
        shell(c);
    } catch (const console::InputEnded&) {
    } catch (const console::ProgramExit&) {
    } catch (const console::Interrupted&) {
    }
}

}  // namespace korva::fuzz
