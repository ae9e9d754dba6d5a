// The command line both programs accept: --help (or -h) and --version, nothing else. Each
// program brings the part of its usage that is its own (what it does, its keys, its files, the
// environment it reads); the synopsis, the options, the exit status, the version line and the
// refusal of an unknown option or an argument are the same for both and made here. The options are
// read before the terminal is taken over, so a refused command line leaves the terminal untouched.
//
// The decision is a pure function, so tests read the status and both streams' text without a
// process; handle_options only writes what it decided.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korva::console {

struct ProgramFacts {
    std::string_view name;     // the command's name, as in "korva"
    std::string_view version;  // as in "1.0"
    std::string_view about;    // the program's own part of --help, ending with a newline
};

struct OptionsOutcome {
    bool run = true;  // no option that ends the program: go on to the calculator
    int status = 0;   // the exit status when not `run`
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// Exit status of a command line that is refused, as is usual for a usage error.
constexpr int usage_error_status = 2;

// The whole --help text of the program.
std::string usage_text(const ProgramFacts& facts);

// `args` are the arguments after the program's name.
OptionsOutcome read_options(std::span<const char* const> args, const ProgramFacts& facts);

// The version of this build, the project's own, as in "1.0".
std::string_view program_version();

// Reads the options of `argv` for the program `name` (of this build's version, described by
// `about`) and writes what
// they produce. Returns the exit status when the program is to end now, or nothing when it is
// to run. A --help or --version text that cannot be written (standard output closed, a full
// disk) is told on standard error, with status 1.
std::optional<int> handle_options(int argc, const char* const* argv, std::string_view name,
                                  std::string_view about);

}  // namespace korva::console
