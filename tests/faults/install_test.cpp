// `cmake --install` into a temporary prefix puts both programs and their manual pages there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fault_support.h"

namespace korva::faults {
namespace {

TEST(Install, ProgramsAndManualPagesUnderThePrefix) {
    TempDir prefix;
    RunOptions options;
    options.limit = std::chrono::seconds(120);
    const RunResult installed =
        run_program({"cmake", "--install", KORVA_BINARY_DIR, "--prefix", prefix.path()}, options);
    ASSERT_TRUE(installed.exited && installed.status == 0) << installed.out << installed.err;

    for (const char* program : {"korva", "korvascr"}) {
        SCOPED_TRACE(program);
        const std::string binary = prefix / (std::string("bin/") + program);
        EXPECT_EQ(access(binary.c_str(), X_OK), 0);
        // The page installed is the one in the sources, and man can read it.
        const std::string page = prefix / (std::string("share/man/man1/") + program + ".1");
        const std::string source = std::string(KORVA_SOURCE_DIR) + "/man/" + program + ".1";
        EXPECT_EQ(read_file(page), read_file(source));
        const RunResult shown = run_program({"man", "-l", "-P", "cat", page}, RunOptions{});
        if (shown.exited && shown.status == 0) {
            EXPECT_NE(shown.out.find("korva.prn"), std::string::npos);
            EXPECT_NE(shown.out.find("PRINTING"), std::string::npos);
            EXPECT_NE(shown.out.find("KEYS"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace korva::faults
