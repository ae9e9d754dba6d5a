// The system's print spooler, reached through its lp command: a finished job (device text in a
// file) is handed to lp as its standard input, and lp is followed until it ends, stops or the
// user ends the program.
#pragma once

#include <cstddef>
#include <string>

#include "console/grid.h"
#include "console/host.h"

namespace korva::console {

// The lp program on PATH, or empty. An empty PATH entry is the current directory.
std::string find_lp();

// Runs `lp` with no shell and no arguments (the user's default printer and lp settings apply)
// on the job: `job_fd` holds `job_size` bytes of device text and is lp's standard input
// itself, so the offset lp leaves in it tells how much of the job it read. lp's standard
// output goes nowhere; the first line of its standard error is kept for the message. Waits
// through `host`: should the program be ended meanwhile, lp is ended with it, nothing is
// printed, and the host is left a note saying so. Returns empty when lp took the whole job and
// ended well, otherwise why the report was not printed, in a few words.
std::string run_print_command(const std::string& lp, int job_fd, std::size_t job_size, Host& host,
                              const Grid& screen);

// errno in the few words a user of a PC would recognise, short enough for a one-row message.
std::string plain_reason(int error);

}  // namespace korva::console
