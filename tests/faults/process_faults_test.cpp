// Failures of the outside world met by the real programs, driven by piped keys: no printer
// command, a printer command that refuses, dies, stops or ends without reading the job;
// korva.prn where it cannot be created or written, a pipe, or cut by a file-size limit; and
// standard output closed, cut by a file-size limit, or a pipe nobody reads. Each time the user
// must be told in one line and the report must still reach the screen, nothing lost; and
// nothing may hold the program past a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "console/devices/posix_io.h"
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
        {"lp crashes",
         "#!/bin/sh\nkill -SEGV $$\n",
         {"not printed", "lp was killed by signal 11 (Segmentation fault)"}},
        // lp that ends well without reading the whole job: the offset it leaves in the job
        // file, its standard input, tells.
        {"lp reads nothing", "#!/bin/sh\nexit 0\n", {"not printed", "lp read only 0 of"}},
        {"lp closes its input",
         "#!/bin/sh\nexec 0<&-\nexit 0\n",
         {"not printed", "lp read only 0 of"}},
        {"lp reads a part",
         "#!/bin/sh\nhead -c 100 >/dev/null\nexit 0\n",
         {"not printed", "lp read only 100 of"}},
        // A stopped lp would keep the program waiting for ever.
        {"lp stops itself", "#!/bin/sh\nkill -STOP $$\n", {"not printed", "lp was stopped"}},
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
        ASSERT_GE(told_at.size(), 1u) << result.out;
        // The whole report after the message: both interest lines.
        const std::size_t told = told_at[0];
        const std::size_t shown = result.out.find("10.00", told);
        EXPECT_NE(result.out.find("9.86", told), std::string::npos) << result.out;
        EXPECT_NE(shown, std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
        // A job that did not print is told again under the report, on the row above its
        // pause; one that never started has no such pause, and is told once.
        const std::size_t pause = result.out.find("\tNOT PRINTED.  PRESS RETURN TO CONTINUE");
        if (pause == std::string::npos) {
            EXPECT_EQ(told_at.size(), 1u) << result.out;
            continue;
        }
        const std::size_t again = result.out.rfind('\n', pause - 2) + 1;
        EXPECT_GT(again, shown) << result.out;
        EXPECT_NE(result.out.substr(again, pause - again).find(fault.words.back()),
                  std::string::npos)
            << result.out;
    }
}

// A job lp took whole is confirmed in one line, and the report is not shown.
TEST(PrinterFaults, AcceptedJobIsConfirmed) {
    TempDir dir;
    write_file(dir / "lp", "#!/bin/sh\ncat > job\n", 0755);
    RunOptions options;
    options.input = daily_note_to_printer;
    options.directory = dir.path();
    options.env["PATH"] = dir.path() + ":/bin:/usr/bin";
    const RunResult result = run_program({KORVA_PROGRAM}, options);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(lines_saying(result.out, {"The report was sent to the printer."}).size(), 1u)
        << result.out;
    EXPECT_EQ(result.out.find("9.86"), std::string::npos) << result.out;
    EXPECT_NE(read_file(dir / "job").find("9.86"), std::string::npos);
}

// Answers that run out at the pause after a report to the printer, before the report is
// complete and handed to lp: nothing is printed, and standard error says so in one line.
TEST(PrinterFaults, InputThatEndsBeforeTheJobIsSentIsTold) {
    const struct {
        const char* program;
        const char* name;
        std::string input;  // up to the pause after the daily note
    } cases[] = {
        {KORVA_PROGRAM, "korva", "\n3\nSmith\n1000\n.12\n30\ny\n"},
        {KORVASCR_PROGRAM, "korvascr", "\n3\nSmith\n1000\n.12\n30\nP\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "lp", "#!/bin/sh\ncat > job\n", 0755);
        RunOptions options;
        options.input = c.input;
        options.directory = dir.path();
        options.env["PATH"] = dir.path() + ":/bin:/usr/bin";
        const RunResult result = run_program({c.program}, options);
        ASSERT_TRUE(result.exited) << result.err;
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("PRESS RETURN TO CONTINUE"), std::string::npos) << result.out;
        EXPECT_EQ(result.err,
                  std::string(c.name) + ": the print job was abandoned and nothing was printed\n");
        EXPECT_NE(access((dir / "job").c_str(), F_OK), 0) << "lp was run";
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
    expect_told_and_shown(result, {"korva.prn", "permission", "folder"});
    EXPECT_NE(access((folder + "/korva.prn").c_str(), F_OK), 0);

    // A korva.prn there that could be written is replaced by a new file made in the folder:
    // the folder refuses it, and the earlier file is as it was.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    write_file(folder + "/korva.prn", "an earlier report\r\n", 0666);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const RunResult again = run_program({KORVASCR_PROGRAM}, options);
    expect_told_and_shown(again, {"korva.prn", "no permission to write in its folder"});
    EXPECT_EQ(read_file(folder + "/korva.prn"), "an earlier report\r\n");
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

// Each failure of a disk or a folder in its own plain words, the ones the messages above show
// (only a few can be brought about for real here: a quota or a permission refused to root
// cannot).
TEST(DiskFaults, EachDiskFailureIsToldInItsOwnWords) {
    const struct {
        int error;
        const char* words;
    } cases[] = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "disk quota used up"},
        {EFBIG, "file too large"},
        {EROFS, "disk write-protected"},
        {EACCES, "no permission"},
        {EPERM, "no permission"},
        {ENOENT, "no such folder"},
        {ENOTDIR, "path is not a folder"},
        {EISDIR, "it is a folder"},
        {EIO, "device error"},
        {ENAMETOOLONG, "file name too long"},  // the system's own words, lower-cased
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console::posix_io::plain_reason(c.error), c.words) << std::strerror(c.error);
    }
}

// korva.prn that is a pipe with no reader: opening it for writing would wait for a reader for
// ever. It is refused at once, and the report is shown.
TEST(DiskFaults, KorvaPrnIsAPipe) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "korva.prn").c_str(), 0644), 0);
    RunOptions options;
    options.input = schedule_to_disk;
    options.directory = dir.path();
    options.limit = std::chrono::seconds(60);
    const RunResult result = run_program({KORVASCR_PROGRAM}, options);
    ASSERT_FALSE(result.timed_out) << "the program waited on the pipe";
    expect_told_and_shown(result, {"korva.prn is a pipe, not a disk file"});
}

// The screen edition's fixed-principal schedule of 5000 rows (about 340 KB), to the disk file
// or the printer, under a file-size limit of 64 KB (`ulimit -f 128` of sh, in 512-byte blocks).
std::string long_schedule_to(char destination) {
    return std::string("\n4\nSmith\n5000\n.12\n1\n") + destination + "\nY\n\n\nN\n";
}

const std::string last_row = "5000            0.01          1.00          0.00          1.01";

RunResult run_under_file_size_limit(const TempDir& dir, char destination) {
    RunOptions options;
    options.input = long_schedule_to(destination);
    options.directory = dir.path();
    options.env["PATH"] = dir.path() + ":/bin:/usr/bin";
    return run_program({"sh", "-c", "ulimit -f 128 && exec \"$0\"", KORVASCR_PROGRAM}, options);
}

// Past the limit a write is refused (the program must not be killed by SIGXFSZ): the user is
// told in one line, the earlier file is as it was, and the whole report is on the screen,
// nothing lost and nothing twice.
TEST(DiskFaults, FileSizeLimitInTheMiddleOfAReport) {
    TempDir dir;
    write_file(dir / "korva.prn", "an earlier report\r\n");
    const RunResult limited = run_under_file_size_limit(dir, 'D');
    ASSERT_TRUE(limited.exited) << "ended by signal " << limited.signal;
    EXPECT_EQ(limited.status, 0);
    const std::string message =
        "Could not write korva.prn (file too large); the report is shown here.\n";
    ASSERT_EQ(count_of(limited.out, message), 1u) << limited.out.substr(0, 2000);
    EXPECT_EQ(read_file(dir / "korva.prn"), "an earlier report\r\n");
    // The whole report as the transcript shows it, from a run to the monitor.
    const RunResult whole = run_under_file_size_limit(dir, 'M');
    ASSERT_TRUE(whole.exited);
    const std::size_t rest = limited.out.find(message) + message.size();
    const std::string first_rows = whole.out.substr(whole.out.find("Mo. No."), 2000);
    EXPECT_NE(limited.out.find(first_rows, rest), std::string::npos)
        << "the report on the screen does not start where it should";
    EXPECT_EQ(count_of(limited.out, last_row), 1u);
}

TEST(PrinterFaults, FileSizeLimitWhileTheJobIsCollected) {
    TempDir dir;
    write_file(dir / "lp", "#!/bin/sh\ncat > job\n", 0755);
    const RunResult result = run_under_file_size_limit(dir, 'P');
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 0);
    const std::vector<std::size_t> told =
        lines_saying(result.out, {"Could not collect the print job (file too large)"});
    ASSERT_EQ(told.size(), 1u) << result.out.substr(0, 2000);
    // The whole schedule follows, from its summary to its last row; no partial job was sent.
    EXPECT_NE(result.out.find("Number of Payments:", told[0]), std::string::npos);
    EXPECT_NE(result.out.find(last_row, told[0]), std::string::npos);
    EXPECT_NE(access((dir / "job").c_str(), F_OK), 0);
}

// Standard output redirected to a file that reaches the file-size limit: the program is not
// killed by SIGXFSZ but ends as on a full disk, with one line on standard error saying why
// the rest of the screen's text is missing.
TEST(OutputFaults, FileSizeLimitOnRedirectedOutput) {
    TempDir dir;
    RunOptions options;
    options.input = long_schedule_to('M');
    options.directory = dir.path();
    const RunResult result =
        run_program({"sh", "-c", "ulimit -f 128 && exec \"$0\" > out", KORVASCR_PROGRAM}, options);
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "korvascr: cannot write to standard output: File too large\n");
    EXPECT_EQ(read_file(dir / "out").size(), 65536u);
}

// Standard output into a pipe nobody reads (`korvascr | sleep 600`): once the pipe is full the
// program cannot write, yet SIGTERM, SIGINT and SIGHUP must end it within about a second, with
// the ending each one asks for, however long the reader sleeps.
TEST(OutputFaults, BlockedStandardOutputEndsOnASignal) {
    const struct {
        const char* name;
        int signal;
        int status;  // the exit status, or 0 when the program must end by the signal itself
    } cases[] = {{"SIGTERM", SIGTERM, 0}, {"SIGINT", SIGINT, 0}, {"SIGHUP", SIGHUP, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int in[2];
        int out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        // 999,999 rows to the monitor: far more than a pipe holds.
        const std::string keys = "\n4\nSmith\n999999\n.12\n1\nM\nY\n";
        ASSERT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        close(in[1]);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            execl(KORVASCR_PROGRAM, KORVASCR_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        // Wait, with a bound, until the pipe is full (its pages are never quite filled) and the
        // program sleeps: it is then held in its output.
        const int capacity = fcntl(out[0], F_GETPIPE_SZ);
        const auto held = [&] {
            int queued = 0;
            return ioctl(out[0], FIONREAD, &queued) == 0 && queued > capacity / 2 &&
                   process_state(child) == 'S';
        };
        const auto full_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!held() && std::chrono::steady_clock::now() < full_by) {
            pollfd none{-1, 0, 0};
            poll(&none, 0, 5);
        }
        EXPECT_TRUE(held()) << "the program was never held by the full pipe";
        ASSERT_EQ(kill(child, c.signal), 0);
        const auto sent = std::chrono::steady_clock::now();
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(20)) {
            pollfd none{-1, 0, 0};
            poll(&none, 0, 5);
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the program did not end within 20 seconds of the signal";
        } else if (c.signal == SIGHUP) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        close(out[0]);
    }
}

// With standard output closed nothing can be shown; the program must not hang on its input or
// crash, and must say on standard error, in one line, why the user sees nothing.
TEST(OutputFaults, StandardOutputClosed) {
    for (const char* program : {KORVA_PROGRAM, KORVASCR_PROGRAM}) {
        SCOPED_TRACE(program);
        RunOptions options;
        options.input = "\n3\nSmith\n1000\n.12\n30\nn\n\nN\n";
        options.close_stdout = true;
        options.limit = std::chrono::seconds(60);
        const RunResult result = run_program({program}, options);
        ASSERT_FALSE(result.timed_out);
        ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(count_of(result.err, "\n"), 1u) << result.err;
        EXPECT_EQ(lines_saying(result.err, {"output"}).size(), 1u) << result.err;
    }
}

// Standard input that cannot be read at all would look like input that ended at once: the
// program says so in one line on standard error and ends with status 1, before it shows
// anything.
TEST(InputFaults, StandardInputThatCannotBeReadIsTold) {
    const struct {
        const char* redirection;  // of the shell that becomes the program
        const char* why;
    } cases[] = {
        {"<&-", "it is closed"},
        {"< /", "it is a directory"},
        {"0> /dev/null", "it is open for writing only"},
    };
    for (const char* program : {KORVA_PROGRAM, KORVASCR_PROGRAM}) {
        const std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.redirection);
            RunOptions options;
            options.limit = std::chrono::seconds(20);
            const RunResult result = run_program(
                {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.redirection, program}, options);
            ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, name + ": cannot read standard input: " + c.why + "\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

}  // namespace
}  // namespace korva::faults
