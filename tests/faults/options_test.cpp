// The real programs' command line: the usage each one prints, its version, and a refused
// command line that ends the program before it reads a key or draws anything.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "fault_support.h"

namespace korva::faults {
namespace {

// What the calculator would answer to if it ran: past the title, a daily note, and out.
const std::string session = "\n3\nSmith\n1000\n.12\n30\nn\n\nN\n";

struct Program {
    const char* path;
    const char* name;
};
const Program programs[] = {{KORVA_PROGRAM, "korva"}, {KORVASCR_PROGRAM, "korvascr"}};

bool mentions(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

TEST(ProgramOptions, HelpIsTheUsageOnStandardOutput) {
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        RunOptions options;
        options.input = session;
        const RunResult result = run_program({p.path, "--help"}, options);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << result.out;
        for (const char* word : {"Keys:", "Enter", "Ctrl-C", "Files:", "Environment:", "TERM",
                                 "LANG", "PATH", "lp", "--help", "--version", "Exit status"}) {
            EXPECT_TRUE(mentions(result.out, word)) << word;
        }
        // Only the screen edition writes a file, and only it has colours to turn off.
        const bool screen_edition = std::string(p.name) == "korvascr";
        EXPECT_EQ(mentions(result.out, "korva.prn"), screen_edition);
        EXPECT_EQ(mentions(result.out, "NO_COLOR"), screen_edition);
        // Readable in the narrowest usual terminal; and it is the usage, not a session.
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(line.size(), 80u) << line;
        }
        EXPECT_FALSE(mentions(result.out, "MAIN MENU"));
        EXPECT_FALSE(mentions(result.out, "\x1b"));
    }
}

TEST(ProgramOptions, VersionIsTheProjectsVersion) {
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        const RunResult result = run_program({p.path, "--version"}, RunOptions{});
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::string(p.name) + " " KORVA_VERSION "\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(ProgramOptions, RefusedCommandLineEndsBeforeTheCalculator) {
    for (const Program& p : programs) {
        for (const char* word : {"--bogus", "-x", "loan.txt"}) {
            SCOPED_TRACE(std::string(p.name) + " " + word);
            RunOptions options;
            options.input = session;
            const RunResult result = run_program({p.path, word}, options);
            ASSERT_TRUE(result.exited);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            std::istringstream lines(result.err);
            std::string first;
            std::string second;
            std::string more;
            std::getline(lines, first);
            std::getline(lines, second);
            EXPECT_FALSE(std::getline(lines, more)) << result.err;
            EXPECT_EQ(first.rfind(std::string(p.name) + ": ", 0), 0u) << first;
            EXPECT_TRUE(mentions(first, std::string("'") + word + "'")) << first;
            EXPECT_EQ(second, std::string("Try '") + p.name + " --help' for more information.");
        }
    }
}

// The section of a roff manual page from ".SH name" to the next section.
std::string man_section(const std::string& page, const std::string& name) {
    const std::size_t start = page.find(".SH " + name + "\n");
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The words in capitals that open the lines of a section of the usage ("  TERM  the ...").
std::vector<std::string> usage_entries(const std::string& usage, const std::string& heading) {
    std::vector<std::string> names;
    const std::size_t start = usage.find("\n" + heading + ":\n");
    if (start == std::string::npos) {
        return names;
    }
    std::istringstream lines(usage.substr(start + heading.size() + 3));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (!word.empty() && std::isupper(static_cast<unsigned char>(word[0]))) {
            names.push_back(word);
        }
    }
    return names;
}

// The manual page says what --help says: the same options, environment and files.
TEST(ProgramOptions, ManualPageAgreesWithTheUsage) {
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string usage = run_program({p.path, "--help"}, RunOptions{}).out;
        const std::string page = read_file(std::string(KORVA_SOURCE_DIR) + "/man/" + p.name + ".1");
        const std::string environment = man_section(page, "ENVIRONMENT");
        const std::vector<std::string> names = usage_entries(usage, "Environment");
        EXPECT_FALSE(names.empty()) << usage;
        for (const std::string& name : names) {
            EXPECT_TRUE(mentions(environment, name)) << name;
        }
        // Each variable the page describes under its own heading is in the usage too.
        std::istringstream lines(environment);
        for (std::string line, previous; std::getline(lines, line); previous = line) {
            if (previous == ".TP" && line.rfind(".B ", 0) == 0) {
                EXPECT_TRUE(mentions(usage, line.substr(3))) << line;
            }
        }
        const std::string options = man_section(page, "OPTIONS");
        for (const char* option : {"\\-h", "\\-\\-help", "\\-\\-version", "status 2"}) {
            EXPECT_TRUE(mentions(options, option)) << option;
        }
        EXPECT_EQ(mentions(man_section(page, "FILES"), ".B korva.prn"),
                  mentions(usage, "  korva.prn"));
        // Both tell the limits of every term, and how the rest of a line is read.
        const std::string terms = man_section(page, "TERMS");
        for (const char* limit : {"under one million", "under 999", "at most .35", "40 years",
                                  "1040 weeks or days", "6,5", "12,000"}) {
            EXPECT_TRUE(mentions(terms, limit)) << limit;
            EXPECT_TRUE(mentions(usage, limit)) << limit;
        }
        EXPECT_EQ(mentions(terms, "percentage from 1 to"), p.name == std::string("korvascr"));
        EXPECT_EQ(mentions(usage, "from 1 to 35"), p.name == std::string("korvascr"));
        EXPECT_TRUE(mentions(man_section(page, "SYNOPSIS"), "\\-\\-version"));
        EXPECT_TRUE(mentions(man_section(page, "EXIT STATUS"), ".B 2\n"));
        // Both tell the status of a failure (--help to a closed output is one).
        EXPECT_TRUE(mentions(man_section(page, "EXIT STATUS"), ".B 1\n"));
        EXPECT_TRUE(mentions(usage, " 1 when a failure ends it")) << usage;
    }
}

// A usage that cannot be written must not pass for one that was.
TEST(ProgramOptions, HelpToAClosedOutputIsAFailure) {
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        RunOptions options;
        options.close_stdout = true;
        const RunResult result = run_program({p.path, "--help"}, options);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_TRUE(mentions(result.err, "standard output")) << result.err;
    }
}

}  // namespace
}  // namespace korva::faults
