// The Debian package, made by CPack from this build as `make package` makes it: its files and
// dependencies, the programs run from a scratch root it is unpacked into, and lintian's
// verdict. lintian missing is a failure when the CI variable says this is a CI run (CI
// installs it), and a skip elsewhere, after everything else has been checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fault_support.h"

namespace korva::faults {
namespace {

bool mentions(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

std::string describe(const RunResult& r) {
    std::ostringstream text;
    text << "status " << r.status << (r.timed_out ? " (timed out)" : "") << "\n" << r.out << r.err;
    return text.str();
}

bool succeeded(const RunResult& r) {
    return r.exited && r.status == 0;
}

bool on_path(const std::string& tool) {
    return succeeded(run_program({"sh", "-c", "command -v " + tool}, RunOptions{}));
}

bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// A daily note: 1000.00 at .12 for 30 days, on the screen, and out.
const std::string daily_note = "\n3\nSmith\n1000\n.12\n30\nn\n\nN\n";

TEST(Package, InstallsAndRunsFromAScratchRootAndPassesLintian) {
    TempDir out;
    RunOptions slow;
    slow.limit = std::chrono::seconds(240);
    const RunResult made =
        run_program({KORVA_CPACK, "--config", std::string(KORVA_BINARY_DIR) + "/CPackConfig.cmake",
                     "-B", out.path()},
                    slow);
    ASSERT_TRUE(succeeded(made)) << describe(made);
    std::vector<std::string> debs;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
        if (entry.path().extension() == ".deb") {
            debs.push_back(entry.path());
        }
    }
    ASSERT_EQ(debs.size(), 1u) << made.out;
    const std::string& deb = debs.front();

    // The dependencies come from the binaries. Linked statically they take no shared library
    // and the package depends on nothing; linked dynamically the C library and terminfo must be
    // among them (the C++ runtime is linked in either way).
    const RunResult depends = run_program({"dpkg-deb", "--field", deb, "Depends"}, RunOptions{});
    ASSERT_TRUE(succeeded(depends)) << describe(depends);
    if (KORVA_LINKED_STATICALLY) {
        const RunResult fields = run_program({"dpkg-deb", "--field", deb}, RunOptions{});
        ASSERT_TRUE(succeeded(fields)) << describe(fields);
        EXPECT_TRUE(mentions(fields.out, "\nPackage: korva\n")) << fields.out;
        EXPECT_FALSE(mentions(fields.out, "Depends:")) << fields.out;
    } else {
        EXPECT_TRUE(mentions(depends.out, "libc6")) << depends.out;
        EXPECT_TRUE(mentions(depends.out, "libtinfo6")) << depends.out;
    }
    const RunResult version = run_program({"dpkg-deb", "--field", deb, "Version"}, RunOptions{});
    EXPECT_EQ(version.out, KORVA_VERSION "\n");

    TempDir root;
    const RunResult unpacked = run_program({"dpkg", "-x", deb, root.path()}, RunOptions{});
    ASSERT_TRUE(succeeded(unpacked)) << describe(unpacked);
    const std::string doc = root / "usr/share/doc/korva/";
    EXPECT_EQ(read_file(doc + "copyright"),
              read_file(std::string(KORVA_SOURCE_DIR) + "/copyright"));
    EXPECT_EQ(read_file(doc + "README.md"),
              read_file(std::string(KORVA_SOURCE_DIR) + "/README.md"));
    EXPECT_TRUE(std::filesystem::is_regular_file(doc + "changelog.gz"));
    // lintian is told why the programs are static, only where they are.
    const std::string overrides = root / "usr/share/lintian/overrides/korva";
    if (KORVA_LINKED_STATICALLY) {
        EXPECT_EQ(read_file(overrides),
                  read_file(std::string(KORVA_SOURCE_DIR) + "/cmake/lintian-overrides"));
    } else {
        EXPECT_FALSE(std::filesystem::exists(overrides));
    }

    for (const char* program : {"korva", "korvascr"}) {
        SCOPED_TRACE(program);
        const std::string binary = root / (std::string("usr/bin/") + program);
        // Only the packaged program: nothing of the build on the search path.
        RunOptions options;
        options.env["PATH"] = "/usr/bin:/bin";
        const RunResult shown = run_program({binary, "--version"}, options);
        EXPECT_TRUE(succeeded(shown)) << describe(shown);
        EXPECT_EQ(shown.out, std::string(program) + " " KORVA_VERSION "\n");

        options.input = daily_note;
        const RunResult session = run_program({binary}, options);
        EXPECT_TRUE(succeeded(session)) << describe(session);
        EXPECT_TRUE(mentions(session.out, "9.86")) << session.out;
        EXPECT_TRUE(mentions(session.out, "10.00")) << session.out;
        EXPECT_EQ(session.err, "");

        // The page is compressed, and what it holds is the page of the sources.
        const std::string page = root / (std::string("usr/share/man/man1/") + program + ".1.gz");
        const RunResult page_text = run_program({"gzip", "-dc", page}, RunOptions{});
        EXPECT_TRUE(succeeded(page_text)) << describe(page_text);
        EXPECT_EQ(page_text.out,
                  read_file(std::string(KORVA_SOURCE_DIR) + "/man/" + program + ".1"));
    }

    if (!on_path("lintian")) {
        if (in_ci()) {
            FAIL() << "lintian is not installed; .ci/run installs it";
        }
        GTEST_SKIP() << "lintian is not installed; everything but its verdict was checked";
    }
    const RunResult lint = run_program({"lintian", "--fail-on", "error", deb}, slow);
    EXPECT_TRUE(succeeded(lint)) << describe(lint);
    std::istringstream lines(lint.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
}

}  // namespace
}  // namespace korva::faults
