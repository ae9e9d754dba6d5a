// The command line both programs accept: --help (or -h) and --version, nothing else. Each
// program brings the part of its usage that is its own (what it does, the keys, files and
// environment that are its alone); the synopsis, the keys and the environment both have, the
// options, the exit status, the version line and the refusal of an unknown option or an
// argument are the same for both and made here. The options are read before the terminal is
// taken over, so a refused command line leaves the terminal untouched.
//
// The decision is a pure function, so tests read the status and both streams' text without a
// process; handle_options only writes what it decided.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korva::console {

// The program's own parts of --help are lines, each ending with a newline.
struct ProgramFacts {
    std::string_view name;              // the command's name, as in "korva"
    std::string_view version;           // as in "1.0"
    std::string_view about;             // what the program does, after the synopsis
    std::string_view keys = {};         // its own keys, listed after Y and before Ctrl-Z
    std::string_view files = {};        // what it writes, under Files
    std::string_view environment = {};  // what it reads besides TERM, LANG and PATH, after TERM
    std::string_view terms = {};        // the limits of the terms it asks for, under Terms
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

// Reads the options of `argv` for the program `facts` describes and writes what they produce.
// Returns the exit status when the program is to end now, or nothing when it is to run. A
// --help or --version text that cannot be written (standard output closed, a full disk) is
// told on standard error, with status 1.
std::optional<int> handle_options(int argc, const char* const* argv, const ProgramFacts& facts);

}  // namespace korva::console
