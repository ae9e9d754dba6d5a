// The command line: what each combination of words decides, and exactly what goes to which
// stream. A refused command line must say one line about the word it refuses, then where the
// usage is, on standard error only, with the usual status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/options.h"

namespace korva::console {
namespace {

const ProgramFacts facts{"korva", "9.8", "What the test program does.\n"};
const std::string usage = usage_text(facts);

const std::string hint = "Try 'korva --help' for more information.\n";
const std::string version = "korva 9.8\n";

struct OptionsCase {
    const char* name;
    std::vector<const char*> args;
    bool run;
    int status;
    std::string out;
    std::string err;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class Options : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(Options, DecideStatusAndStreams) {
    const OptionsCase& c = GetParam();
    const OptionsOutcome outcome = read_options(c.args, facts);
    EXPECT_EQ(outcome.run, c.run);
    if (!c.run) {
        EXPECT_EQ(outcome.status, c.status);
    }
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
}

// The program's own words between the synopsis and the options the parser itself knows.
TEST(Options, UsageFramesTheProgramsOwnWords) {
    EXPECT_EQ(
        usage.rfind("Usage: korva [--help | --version]\n\nWhat the test program does.\n\n", 0), 0u)
        << usage;
    for (const char* option : {"\n  -h, --help ", "\n  --version ", "\nExit status: "}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(usage.back(), '\n');
}

// A program's own terms, keys, files and environment come among those both programs share,
// each where its section reads them: keys after Y and before Ctrl-Z, variables after TERM.
TEST(Options, UsagePutsTheProgramsOwnLinesInTheirSections) {
    const ProgramFacts own{"korva",
                           "9.8",
                           "About.\n",
                           "  F1         its key\n",
                           "  its.file   its file\n",
                           "  ITS_VAR    its variable\n",
                           "  its term   its limits\n"};
    const std::string text = usage_text(own);
    const auto at = [&](const char* part) {
        const std::size_t where = text.find(part);
        EXPECT_NE(where, std::string::npos) << part << " in\n" << text;
        return where;
    };
    // Terms between what the program does and its keys, with how a line's rest is read.
    EXPECT_LT(at("About.\n\nTerms:\n  its term   its limits\n  A number ends "), at("\nKeys:\n"));
    EXPECT_LT(at("\n  Y, y "), at("\n  F1         its key\n"));
    EXPECT_LT(at("\n  F1         its key\n"), at("\n  Ctrl-Z "));
    EXPECT_LT(at("\nFiles:\n  its.file   its file\n"), at("\nEnvironment:\n  TERM "));
    EXPECT_LT(at("\n  TERM "), at("\n  ITS_VAR    its variable\n  LANG "));
    EXPECT_LT(at("\n  PATH "), at("\nOptions:\n"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Options,
    ::testing::Values(
        OptionsCase{"none", {}, true, 0, "", ""},
        OptionsCase{"end_of_options_alone", {"--"}, true, 0, "", ""},
        OptionsCase{"help", {"--help"}, false, 0, usage, ""},
        OptionsCase{"short_help", {"-h"}, false, 0, usage, ""},
        OptionsCase{"version", {"--version"}, false, 0, version, ""},
        OptionsCase{"first_word_decides_help", {"--help", "--bogus"}, false, 0, usage, ""},
        OptionsCase{"first_word_decides_version", {"--version", "x"}, false, 0, version, ""},
        OptionsCase{
            "unknown_long", {"--bogus"}, false, 2, "", "korva: unknown option '--bogus'\n" + hint},
        OptionsCase{"unknown_short", {"-x"}, false, 2, "", "korva: unknown option '-x'\n" + hint},
        OptionsCase{"help_with_a_value",
                    {"--help=all"},
                    false,
                    2,
                    "",
                    "korva: unknown option '--help=all'\n" + hint},
        OptionsCase{"unknown_before_help",
                    {"--bogus", "--help"},
                    false,
                    2,
                    "",
                    "korva: unknown option '--bogus'\n" + hint},
        OptionsCase{"argument",
                    {"loan.txt"},
                    false,
                    2,
                    "",
                    "korva: unexpected argument 'loan.txt'\n" + hint},
        OptionsCase{"dash_alone", {"-"}, false, 2, "", "korva: unexpected argument '-'\n" + hint},
        OptionsCase{"help_after_end_of_options",
                    {"--", "--help"},
                    false,
                    2,
                    "",
                    "korva: unexpected argument '--help'\n" + hint}),
    [](const ::testing::TestParamInfo<OptionsCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace korva::console
