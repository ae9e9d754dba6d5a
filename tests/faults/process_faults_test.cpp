// Failures of the outside world met by the real programs, driven by piped keys: no printer
// command, a printer command that refuses or dies, korva.prn where it cannot be created or
// written, and standard output closed. Each time the user must be told in one line, and the
// report must still reach the screen: nothing is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_support.h"

namespace korva::faults {
namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Where the lines of `text` that hold every one of `words` start; the wording around them is
// the console's own.
std::vector<std::size_t> lines_saying(const std::string& text,
                                      const std::vector<std::string>& words) {
    std::vector<std::size_t> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        bool all = true;
        for (const std::string& word : words)
            all = all && line.find(word) != std::string::npos;
        if (all)
            found.push_back(start);
        start = end + 1;
    }
    return found;
}

// The plain edition's daily note sent to the printer: the keys, and two figures of its report.
const std::string daily_note_to_printer = "\n3\nSmith\n1000\n.12\n30\ny\n\n\nN\n";

struct PrinterFault {
    const char* name;
    const char* lp_script;           // the lp put on PATH; null: no lp at all
    std::vector<std::string> words;  // what the one line the user is told must say
};

TEST(PrinterFaults, UserIsToldAndTheReportIsShownInstead) {
    const std::vector<PrinterFault> faults = {
        {"no lp on PATH", nullptr, {"(lp)", "found"}},
        {"lp refuses the job",
         "#!/bin/sh\ncat >/dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n",
         {"not printed", "lp: The printer or class does not"}},
        {"lp fails without a word",
         "#!/bin/sh\ncat >/dev/null\nexit 3\n",
         {"not printed", "lp", "status 3"}},
        {"lp is killed", "#!/bin/sh\nkill -9 $$\n", {"not printed", "lp", "signal 9"}},
    };
    for (const PrinterFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        if (fault.lp_script != nullptr)
            write_file(dir / "lp", fault.lp_script, 0755);
        RunOptions options;
        options.input = daily_note_to_printer;
        options.directory = dir.path();
        // sh and cat for the fake lp; nothing else of the system's.
        options.env["PATH"] = dir.path() + (fault.lp_script != nullptr ? ":/bin:/usr/bin" : "");
        const RunResult result = run_program({KORVA_PROGRAM}, options);
        ASSERT_TRUE(result.exited) << result.err;
        EXPECT_EQ(result.status, 0);
        const std::vector<std::size_t> told_at = lines_saying(result.out, fault.words);
        ASSERT_EQ(told_at.size(), 1u) << result.out;
        // The whole report after the message: both interest lines.
        const std::size_t told = told_at[0];
        EXPECT_NE(result.out.find("9.86", told), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("10.00", told), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// korvascr's fixed-principal note with its schedule to korva.prn (1000.00 at 12 percent,
// 300.00 a month: four rows, the last with a total of 101.00).
const std::string schedule_to_disk = "\n4\nSmith\n1000\n12\n300\nD\nY\n\nN\n";

void expect_told_and_shown(const RunResult& result, const std::vector<std::string>& words) {
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0);
    const std::vector<std::size_t> told_at = lines_saying(result.out, words);
    ASSERT_EQ(told_at.size(), 1u) << result.out;
    const std::size_t told = told_at[0];
    // The summary block and every row, the first and the last, come after the message.
    EXPECT_NE(result.out.find("Number of Payments:", told), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("310.00", told), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("101.00", told), std::string::npos) << result.out;
}

TEST(DiskFaults, DirectoryThatCannotBeWritten) {
    // Root may write anywhere, so the program runs as an unprivileged user there.
    TempDir dir;
    const std::string folder = dir / "locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    RunOptions options;
    options.input = schedule_to_disk;
    options.directory = folder;
    options.as_nobody = true;
    const RunResult result = run_program({KORVASCR_PROGRAM}, options);
    expect_told_and_shown(result, {"korva.prn", "permission"});
    EXPECT_NE(access((folder + "/korva.prn").c_str(), F_OK), 0);
}

TEST(DiskFaults, WriteProtectedDisk) {
    // A read-only mount refuses root too; it needs a mount namespace of the test's own.
    TempDir dir;
    const RunResult probe = run_program({"unshare", "-m", "--propagation", "private", "sh", "-c",
                                         "mount -t tmpfs -o ro tmpfs \"$1\"", "sh", dir.path()},
                                        RunOptions{});
    if (!probe.exited || probe.status != 0) {
        GTEST_SKIP() << "no read-only mount can be made here (unshare/mount refused: " << probe.err
                     << ")";
    }
    RunOptions options;
    options.input = schedule_to_disk;
    const RunResult result =
        run_program({"unshare", "-m", "--propagation", "private", "sh", "-c",
                     "mount -t tmpfs -o ro tmpfs \"$1\" && cd \"$1\" && exec \"$2\"", "sh",
                     dir.path(), KORVASCR_PROGRAM},
                    options);
    expect_told_and_shown(result, {"korva.prn", "write-protected"});
}

// A disk really full: a small file system of the test's own, filled up before the program runs
// (a device such as /dev/full is no disk file, and is refused before anything is written).
TEST(DiskFaults, FullDisk) {
    TempDir dir;
    const char* fill =
        "mount -t tmpfs -o size=64k tmpfs \"$1\" && cd \"$1\" && "
        "{ head -c 1000000 /dev/zero > filler 2>/dev/null; true; }";
    const RunResult probe = run_program(
        {"unshare", "-m", "--propagation", "private", "sh", "-c", fill, "sh", dir.path()},
        RunOptions{});
    if (!probe.exited || probe.status != 0) {
        GTEST_SKIP() << "no small file system can be mounted here (unshare/mount refused: "
                     << probe.err << ")";
    }
    RunOptions options;
    options.input = schedule_to_disk;
    const RunResult result =
        run_program({"unshare", "-m", "--propagation", "private", "sh", "-c",
                     std::string(fill) + " && exec \"$2\"", "sh", dir.path(), KORVASCR_PROGRAM},
                    options);
    expect_told_and_shown(result, {"korva.prn", "full"});
}

// With standard output closed nothing can be shown; the program must not hang on its input or
// crash, and must say on standard error, in one line, why the user sees nothing.
TEST(OutputFaults, StandardOutputClosed) {
    for (const char* program : {KORVA_PROGRAM, KORVASCR_PROGRAM}) {
        SCOPED_TRACE(program);
        RunOptions options;
        options.input = "\n3\nSmith\n1000\n.12\n30\nn\n\nN\n";
        options.close_stdout = true;
        options.limit = std::chrono::seconds(20);
        const RunResult result = run_program({program}, options);
        ASSERT_FALSE(result.timed_out);
        ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(count_of(result.err, "\n"), 1u) << result.err;
        EXPECT_EQ(lines_saying(result.err, {"output"}).size(), 1u) << result.err;
    }
}

}  // namespace
}  // namespace korva::faults
