// A whole session of korva, the plain edition, on arbitrary keyboard input.
#include "fuzz/session_fuzz.h"
#include "plain/plain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korva::fuzz::run_session(data, size, nullptr,
                             [](korva::console::Console& c) { korva::plain::run_shell(c); });
    return 0;
}
