// What both session fuzz targets share: arbitrary bytes are played as keyboard input to a
// whole session on the in-memory console until the input ends. Every way a session may end
// (the input runs out, the program exits, Ctrl-C) is a clean end; anything else that escapes,
// a crash or a sanitizer report is a fault.
//
// Reports go to the scripted host's in-memory devices, so no input starts a print job or
// writes a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "tests/support/scripted_host.h"

namespace korva::fuzz {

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
