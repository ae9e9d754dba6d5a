// The programs' command line: the usual --help and --version, and a one-line refusal of the
// rest with a hint where the usage is to be found.
#include "console/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace korva::console {
namespace {

// Builds the outcome for a word the program does not take: `out` stays empty and `err` gets two
// lines. For the name korva and the word -x, the first reads korva: unknown option '-x' and the
// second points to korva --help.
OptionsOutcome refuse(const ProgramFacts& facts, std::string_view what, std::string_view arg) {
    OptionsOutcome outcome;
    outcome.run = false;
    outcome.status = usage_error_status;
    outcome.err.append(facts.name).append(": ").append(what).append(" '").append(arg);
    outcome.err.append("'\nTry '").append(facts.name).append(" --help' for more information.\n");
    return outcome;
}

// Takes the text by value so that it can be moved into `out`; `err` stays empty, so handle_options
// has nothing to write to standard error.
OptionsOutcome answer(std::string text) {
    OptionsOutcome outcome;
    outcome.run = false;
    outcome.status = 0;
    outcome.out = std::move(text);
    return outcome;
}

// Writes all of `text` to `stream` and makes sure it left the process; 0 or the errno.
int put(std::FILE* stream, const std::string& text) {
    // Cleared so that an errno left by an earlier call is not reported as the reason for this
    // write.
    errno = 0;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
    // fwrite may only fill the stream's buffer, so a full disk can first show at the flush. The
    // flush stands first in the condition so that it runs even after a short write.
    if (std::fflush(stream) != 0 || written != text.size()) {
        // A failure that set no errno becomes EIO, since 0 would read as success to the caller.
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace

std::string usage_text(const ProgramFacts& facts) {
    std::string text = "Usage: ";
    text.append(facts.name).append(" [--help | --version]\n\n").append(facts.about);
    // The heading and the general rule on numbers appear only for a program that has terms to
    // list.
    if (!facts.terms.empty()) {
        text.append("\nTerms:\n").append(facts.terms);
        text.append(
            "  A number ends at the first character that cannot continue it, and the\n"
            "  rest of its line is read by the questions after it: 6,5 as a rate is 6,\n"
            "  and 12,000 as an amount is 12. Type numbers with no commas and no $.\n");
    }
    text.append(
        "\nKeys:\n"
        "  Enter      ends every answer; a letter answer is the line's first character\n"
        "  Y, y       yes to a yes/no question; any other answer is no\n");
    // The program's lines are joined on as they are, so a last line without its newline would run
    // into the Left/Right line.
    text.append(facts.keys);
    text.append(
        "  Left/Right moves the cursor within an answer or the name, Home and End to\n"
        "             its ends; what is typed goes in where the cursor stands\n"
        "  Backspace  takes back the character before the cursor, Delete the one at it\n"
        "  Ctrl-U     takes back what is before the cursor, Ctrl-W the word before it\n"
        "  Ctrl-Z     the end-of-input key; when no more input can come (the end of\n"
        "             a piped input, a closed terminal) the program ends cleanly\n"
        "  Ctrl-D     ends the input there, as the end of a piped input does\n"
        "  Ctrl-C     ends the program at once (Ctrl-\\ too); the terminal is left as\n"
        "             it was found\n"
        "  Ctrl-L     draws the whole screen again\n"
        "  PgUp, b    at the pause after a report longer than the screen, page back\n"
        "             through it: PgDn, Space or Ctrl-F forward, Ctrl-B back, Up, k or\n"
        "             Ctrl-Y and Down, j or Ctrl-E a line, Home or g and End or G to\n"
        "             its ends; Enter goes on\n");
    text.append("\nFiles:\n").append(facts.files);
    text.append(
        "\nEnvironment:\n"
        "  TERM       the terminal's type: its terminfo entry says what it can do\n");
    text.append(facts.environment);
    text.append(
        "  LANG       the locale (LC_ALL and LC_CTYPE before it); UTF-8 gets box frames,\n"
        "             others ASCII; typed text is read in the locale's character set\n"
        "  PATH       searched for lp, which sends the reports to the default printer\n"
        "  TMPDIR     holds a screen report, unnamed, to page back through (else /tmp)\n");
    text.append(
        "\nOptions:\n"
        "  -h, --help  show this text and exit\n"
        "  --version   show the name and version and exit\n"
        "\nExit status: 0 when the program ends, 1 when a failure ends it, 2 for a command\n"
        "line it does not take.\n");
    return text;
}

// Only a first "--" lets the loop go on to another word; each other word returns at once. So
// --version --bogus prints the version, while --bogus --version is refused.
OptionsOutcome read_options(std::span<const char* const> args, const ProgramFacts& facts) {
    // Read in order, as getopt does: the first word that decides, decides.
    bool options_ended = false;
    for (const char* word : args) {
        const std::string_view arg = word;
        // Tested before the general '-' case, which would refuse it as an unknown option. After
        // it, even --help is refused as an unexpected argument.
        if (!options_ended && arg == "--") {
            options_ended = true;
        } else if (!options_ended && (arg == "--help" || arg == "-h")) {
            return answer(usage_text(facts));
        } else if (!options_ended && arg == "--version") {
            return answer(std::string(facts.name) + " " + std::string(facts.version) + "\n");
        } else if (!options_ended && arg.size() > 1 && arg.front() == '-') {
            // The size test comes first because front() needs a non-empty view; it also makes a
            // lone "-" an unexpected argument rather than an unknown option.
            return refuse(facts, "unknown option", arg);
        } else {
            // The calculator reads everything it needs from its dialogue; a word here is most
            // likely a mistake the user would want to hear about.
            return refuse(facts, "unexpected argument", arg);
        }
    }
    // Reached with no words or just "--": the defaults say run, with both texts empty.
    return OptionsOutcome{};
}

std::string_view program_version() {
    return KORVA_VERSION;
}

std::optional<int> handle_options(int argc, const char* const* argv, const ProgramFacts& facts) {
    // Skips the program's name: argc 3 gives the two words from argv[1]. An argc of 0 gives an
    // empty span rather than a size of -1 turned into a huge one.
    const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0),
                                            static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    const OptionsOutcome outcome = read_options(args, facts);
    if (outcome.run) {
        return std::nullopt;
    }
    if (const int error = put(stdout, outcome.out)) {
        // The name is a string_view, which need not end in a null byte, so its length is passed as
        // the precision.
        std::fprintf(stderr, "%.*s: cannot write to standard output: %s\n",
                     static_cast<int>(facts.name.size()), facts.name.data(), std::strerror(error));
        // Replaces the 0 that --help or --version would have returned, so that a calling script
        // sees the lost output.
        return 1;
    }
    // A refusal that cannot reach standard error has nowhere else to go; its status still tells.
    static_cast<void>(put(stderr, outcome.err));
    return outcome.status;
}

}  // namespace korva::console
