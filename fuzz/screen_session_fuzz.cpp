// A whole session of korvascr, the screen edition, with its stored screens, on arbitrary
// keyboard input.
#include "fuzz/session_fuzz.h"
#include "screen/screen.h"

namespace {

const korva::console::ScreenSet& screen_set() {
    static const korva::console::ScreenSet set = korva::screen::screen_set();
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    (void)screen_set();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korva::fuzz::run_session(data, size, &screen_set(),
                             [](korva::console::Console& c) { korva::screen::run_shell(c); });
    return 0;
}
