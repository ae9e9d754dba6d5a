// Report channels: disk files byte for byte, the print spooler through a fake lp on PATH, and
// every way the outside world can refuse a report, which must end with a one-line message and
// the report on the screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/recorded_process.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_expect.h"

namespace korva::console {
namespace {

namespace fs = std::filesystem;
using Kinds = std::vector<OutputChannel::Kind>;
using testing::row_utf8;
using testing::same_text;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

// A temporary directory and a PATH of the test's choosing, both undone afterwards.
class ChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);  // "korva.prn" lands here, as in the current directory
        const char* path = std::getenv("PATH");
        old_path_ = path != nullptr ? path : "";
        // Never the real spooler: only the directory's own lp, if the test writes one.
        ::setenv("PATH", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::current_path(old_cwd_);
    }

    // A long report to korva.prn, its rows written one by one or in batches: what the bottom
    // row says of how far it has come.
    void shows_how_far_it_has_come(bool batched);

    // An lp that records its arguments (each on a line, a blank line after the last) and its
    // input, one numbered job per run, then does what `tail` says.
    void fake_lp(const std::string& tail) {
        write_script(dir_ / "lp",
                     "n=$(ls \"" + dir_.string() +
                         "\" | grep -c '^job')\n"
                         "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo; } >> \"" +
                         (dir_ / "args").string() + "\"\ncat > \"" + dir_.string() + "/job$n\"\n" +
                         tail);
    }

    const korva::testing::TempFolder folder_{"korva-channel"};
    const fs::path dir_ = folder_.path();
    // The lp a test's script records, ended with the test, pass or fail.
    const korva::testing::RecordedProcess lp_{dir_ / "pid"};
    fs::path old_cwd_;
    std::string old_path_;
    ScriptedHost host_{{}, ScriptedHost::Devices::system};  // the real lp and files, here
    Console console_{host_};
};

// Control bytes other than CR, LF and TAB, and bytes from 0x80 up, as their glyphs in UTF-8.
TEST_F(ChannelTest, FileGetsCrLfAndTheNameAsUtf8) {
    const fs::path file = "korva.prn";
    std::ofstream(file) << "an older, longer report that must be replaced entirely";
    OutputChannel channel = console_.open_channel(file.string());
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::file);
    console_.channel_printf(channel, "\tDate: %s  Prepared For: %s", "11-05-89",
                            "J\x81rg\x1b[2J\x07\x7f\xc9");
    console_.channel_write(channel, "\n\r\t===\n\r");
    console_.channel_printf(channel, "%9.2f\n\n\r\r", 0.125);
    console_.close_channel(channel);
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::closed);
    EXPECT_EQ(read_file(file),
              "\tDate: 11-05-89  Prepared For: J\xC3\xBCrg\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x8C\x82"
              "\xE2\x95\x94\r\n\r\t===\r\n\r     0.13\r\n\r\n\r\r");
    EXPECT_EQ(row_utf8(console_.grid(), 0), "");  // nothing of the report on the screen
}

// The earlier file stays as it was through every flush, and the report replaces it whole at
// the close.
TEST_F(ChannelTest, FileIsReplacedAtTheCloseAndLongReportsArriveWhole) {
    const fs::path file = "korva.prn";
    std::ofstream(file) << "an earlier report\r\n";
    OutputChannel channel = console_.open_channel(file.string());
    console_.channel_write(channel, "header\n");
    console_.channel_flush(channel);
    EXPECT_EQ(read_file(file), "an earlier report\r\n");

    // Far more than one buffer's worth, so the file is written in several pieces.
    std::string expected = "header\r\n";
    for (int k = 1; k <= 20000; ++k) {
        console_.channel_printf(channel, "\n\r%6d payment", k);
        expected += "\r\n\r" + std::string(6 - std::to_string(k).size(), ' ') + std::to_string(k) +
                    " payment";
    }
    console_.close_channel(channel);
    EXPECT_TRUE(same_text(read_file(file), expected));
}

// The rest of "yes" is dropped by the first close, the rest of "no" by the second, so that each
// read after a report waits for a new line.
TEST_F(ChannelTest, CloseDropsThePendingRestOfALine) {
    host_.type("yes\nno\n");
    char answer = 0;
    ASSERT_EQ(console_.console_scan("%c", &answer), 1);
    ASSERT_EQ(answer, 'y');
    OutputChannel screen = console_.open_channel("con:");
    console_.close_channel(screen);
    ASSERT_EQ(console_.console_scan("%c", &answer), 1);
    EXPECT_EQ(answer, 'n') << "the rest of yes was kept";
    OutputChannel file = console_.open_channel("korva.prn");
    console_.close_channel(file);
    EXPECT_THROW(console_.console_scan("%c", &answer), InputEnded) << "the rest of no was kept";
}

TEST_F(ChannelTest, ConsoleChannelWritesOnTheScreenAsTyped) {
    ScreenSet screens;
    screens.add_file("box.scr", "screen BOX\narea 0 0 1 3\ntext\n|###|\nend\n");
    Console console(host_, &screens);
    OutputChannel channel = console.open_channel("con:");
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::console);
    console.set_cursor(3, 0);
    // A name can hold anything a user types, a screen request included: it shows as typed.
    console.channel_printf(channel, "\tName: %s\n\rnext",
                           "\xFF\xFF"
                           "BOX/");
    console.close_channel(channel);
    EXPECT_EQ(row_utf8(console.grid(), 0), "");
    EXPECT_EQ(row_utf8(console.grid(), 3), "        Name: \u00A0\u00A0BOX/");
    EXPECT_EQ(row_utf8(console.grid(), 4), "next");
}

// A report that cannot go to its file is told about in one line and shown on the screen.
TEST_F(ChannelTest, FileThatCannotBeCreatedGoesToTheScreen) {
    const fs::path file = "missing/korva.prn";
    console_.console_write("Do you want output to go to Printer, Disk File or Monitor (P,D,M)?  d");
    OutputChannel channel = console_.open_channel(file.string());
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::console);
    console_.channel_write(channel, "Direct Reduction\nDate:");
    console_.close_channel(channel);
    const Grid& grid = console_.grid();
    EXPECT_EQ(row_utf8(grid, 1),
              "Could not create missing/korva.prn (no such folder); the report is shown here.");
    EXPECT_EQ(row_utf8(grid, 2), "Direct Reduction");
    EXPECT_EQ(row_utf8(grid, 3), "Date:");
}

TEST_F(ChannelTest, ReadOnlyFolderGoesToTheScreen) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only folder";
    }
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    OutputChannel channel = console_.open_channel("korva.prn");
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::console);
    EXPECT_NE(row_utf8(console_.grid(), 0).find("(no permission)"), std::string::npos)
        << row_utf8(console_.grid(), 0);
}

// The file-size limit of the process (as `ulimit -f` sets it), with SIGXFSZ ignored as the
// terminal code ignores it: writes past it are refused with EFBIG, like a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &old_action_);
        rlimit limit = old_limit_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        ::sigaction(SIGXFSZ, &old_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_limit_{};
    struct sigaction old_action_ {};
};

// A refused write is found when the report is written: the earlier file is as it was, and
// the screen shows the whole report from its first byte, the pieces the new file had taken
// included, for a report that fits in one piece and one that does not, and a limit that falls
// inside a line end and one that falls inside a character of the name.
TEST_F(ChannelTest, RefusedWriteSendsTheReportToTheScreen) {
    const std::string message =
        "Could not write korva.prn (file too large); the report is shown here.";
    const struct {
        int rows;
        rlim_t limit;
    } cases[] = {
        {2, 0},
        {10000, 0},
        {10000, 12006},   // between the CR and the LF of a line end
        {40000, 300005},  // past the first piece, between the two bytes of the glyph of 0x81
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::ofstream("korva.prn", std::ios::binary) << "an earlier report\r\n";
        ScriptedHost host{{}, ScriptedHost::Devices::system};
        host.set_transcript(true);
        Console console(host);
        std::string report = "J\x81rgen";
        for (int k = 1; k <= c.rows; ++k) {
            report += "\n\rrow " + std::string(6 - std::to_string(k).size(), '0') +
                      std::to_string(k) + (k % 3 == 0 ? "\x81" : "");
        }
        {
            const FileSizeLimit limit(c.limit);
            OutputChannel channel = console.open_channel("korva.prn");
            ASSERT_EQ(channel.kind(), OutputChannel::Kind::file);
            for (std::size_t at = 0; at < report.size(); at += 100) {
                console.channel_write(channel, std::string_view(report).substr(at, 100));
            }
            console.close_channel(channel);
        }
        EXPECT_EQ(read_file("korva.prn"), "an earlier report\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
        const std::string transcript = host.transcript_text;
        ASSERT_EQ(transcript.substr(0, message.size() + 1), message + "\n");
        std::string shown;  // as the transcript shows it: UTF-8, no CR
        for (const char ch : report) {
            shown += ch == '\x81' ? std::string("\xC3\xBC") : ch == '\r' ? "" : std::string(1, ch);
        }
        EXPECT_TRUE(transcript.substr(message.size() + 1) == shown)
            << transcript.substr(message.size() + 1, 200) << "\n---\n"
            << shown.substr(0, 200);
    }
}

// korva.prn must be a disk file, or a link to one: a pipe with no reader would hold the program
// in its open for ever, a device would swallow the report. Either is refused at once.
TEST_F(ChannelTest, KorvaPrnThatIsNoDiskFileIsRefused) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ASSERT_EQ(::symlink("/dev/full", "device"), 0);
    ASSERT_EQ(::symlink("pipe", "to-pipe"), 0);
    const struct {
        const char* name;
        const char* what;
    } cases[] = {{"pipe", "a pipe"}, {"to-pipe", "a pipe"}, {"device", "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host{{}, ScriptedHost::Devices::system};
        Console console(host);
        OutputChannel channel = console.open_channel(c.name);
        EXPECT_EQ(channel.kind(), OutputChannel::Kind::console);
        console.channel_write(channel, "\tSummary\n");
        console.close_channel(channel);
        EXPECT_EQ(row_utf8(console.grid(), 0), std::string(c.name) + " is " + c.what +
                                                   ", not a disk file; the report is shown here.");
        EXPECT_EQ(row_utf8(console.grid(), 1), "        Summary");
    }
    // A link to a disk file is a disk file.
    std::ofstream("report.txt") << "an older report";
    ASSERT_EQ(::symlink("report.txt", "korva.prn"), 0);
    OutputChannel channel = console_.open_channel("korva.prn");
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::file);
    console_.channel_write(channel, "new\n");
    console_.close_channel(channel);
    EXPECT_EQ(read_file("report.txt"), "new\r\n");
    EXPECT_TRUE(testing::screen_is(console_.grid(), {}));
}

TEST_F(ChannelTest, PrinterGetsOneJobPerReportNamedByItsTitle) {
    fake_lp("echo 'request id is desk-1 (1 file(s))'\necho 'lp: a warning' >&2\nexit 0\n");
    // The second report is long enough to pass through the job file in several pieces.
    std::string long_report = "\tSummary two\n";
    std::string long_job = "\tSummary two\r\n";
    for (int k = 1; k <= 9000; ++k) {
        long_report += "\n\r\t" + std::to_string(k);
        long_job += "\r\n\r\t" + std::to_string(k);
    }
    const std::string reports[] = {"\tSummary one\n\r\tName: Z\x81rich\x1b", long_report};
    // lp's standard output and error must not reach the terminal: catch whatever reaches ours.
    const int saved_out = ::dup(STDOUT_FILENO);
    const int saved_err = ::dup(STDERR_FILENO);
    const int caught = ::open("caught", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(saved_out >= 0 && saved_err >= 0 && caught >= 0);
    ::dup2(caught, STDOUT_FILENO);
    ::dup2(caught, STDERR_FILENO);
    Kinds kinds;
    for (const auto& report : reports) {
        OutputChannel channel = console_.open_channel("prn:");
        kinds.push_back(channel.kind());
        console_.channel_write(channel, report);
        console_.channel_printf(channel, "\n\n\r\r");
        console_.close_channel(channel);
    }
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);
    ::close(caught);
    EXPECT_EQ(kinds, Kinds(2, OutputChannel::Kind::printer));
    EXPECT_EQ(read_file("caught"), "");
    EXPECT_EQ(read_file(dir_ / "job0"),
              "\tSummary one\r\n\r\tName: Z\xC3\xBCrich\xE2\x86\x90\r\n\r\n\r\r");
    EXPECT_TRUE(same_text(read_file(dir_ / "job1"), long_job + "\r\n\r\n\r\r"));
    EXPECT_FALSE(fs::exists(dir_ / "job2"));
    EXPECT_EQ(read_file(dir_ / "args"), "-t\nSummary one\n\n-t\nSummary two\n\n");
    // lp's own words reach neither the screen nor a message.
    EXPECT_TRUE(testing::screen_is(console_.grid(), {}));
}

// The job is named for the queue and a PDF printer by the report's title and whom it is for:
// the user's own text, given to lp as one argument (no shell reads it), with no control
// character and no run of blanks, cut short within a character.
TEST_F(ChannelTest, PrintJobIsNamedByItsTitleAndWhomItIsFor) {
    fake_lp("exit 0\n");
    const std::string e_acute = "\xC3\xA9";
    std::string accents = "\tx";
    std::string cut = "x";
    for (int k = 0; k < 150; ++k) {
        accents += '\x82';  // an e acute, two bytes of device text
        if (k < 99) {
            cut += e_acute;
        }
    }
    const struct {
        std::string report;
        std::string title;
    } cases[] = {
        {"\t         Daily Note -- Interest Calculator             \n\n\tDate: 11-05-89      "
         "Prepared For: Smith\n\r\t====\n",
         "Daily Note -- Interest Calculator for Smith"},
        {"\tLoan\n\n\tDate: 11-05-89  Prepared For: -x $(id) `id` \x1b[2J;\t Z\x81rich\x7f\n",
         "Loan for -x $(id) `id` \xE2\x86\x90[2J; Z\xC3\xBCrich\xE2\x8C\x82"},
        {"\tLoan\n\n\tDate: 11-05-89      Prepared For:    \n", "Loan"},
        {"\n\n\r\r", "Korva report"},
        {accents, cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove(dir_ / "args");
        OutputChannel channel = console_.open_channel("prn:");
        console_.channel_write(channel, c.report);
        console_.close_channel(channel);
        EXPECT_EQ(read_file(dir_ / "args"), "-t\n" + c.title + "\n\n");
    }
}

// lp starts with every signal at its default and none blocked, whatever this program ignores
// or blocks, and the C library's own two (32, 33), which its posix_spawn would leave ignored.
TEST_F(ChannelTest, PrinterCommandStartsWithEverySignalAtItsDefault) {
    // What the shell had, as the program it becomes has it.
    fake_lp("exec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"" + (dir_ / "signals").string() +
            "\"\n");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &old), 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigset_t old_mask;
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &blocked, &old_mask), 0);
    OutputChannel channel = console_.open_channel("prn:");
    console_.channel_write(channel, "\tSummary\n");
    console_.close_channel(channel);
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(read_file(dir_ / "signals"),
              "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// A program started with SIGCHLD ignored (inherited through exec) must still see lp's status:
// a job that printed is not told as lost, nor shown again for the user to print twice.
TEST_F(ChannelTest, PrintedJobIsToldAsPrintedWhenChildSignalsAreIgnored) {
    fake_lp("exit 0\n");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &old), 0);
    ScriptedHost host("\n", ScriptedHost::Devices::system);
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    ASSERT_EQ(channel.kind(), OutputChannel::Kind::printer);
    console.channel_write(channel, "\tSummary\n");
    console.close_channel(channel);
    struct sigaction after {};
    ::sigaction(SIGCHLD, &old, &after);
    EXPECT_EQ(read_file(dir_ / "job0"), "\tSummary\r\n");
    EXPECT_TRUE(testing::screen_is(console.grid(), {}));
    EXPECT_EQ(host.keys_read, 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the program's own disposition is given back";
}

TEST_F(ChannelTest, PrinterChannelDroppedWithoutCloseSubmitsNothing) {
    fake_lp("exit 0\n");
    {
        OutputChannel channel = console_.open_channel("prn:");
        console_.channel_write(channel, "half a report");
    }
    EXPECT_FALSE(fs::exists(dir_ / "args"));
}

TEST_F(ChannelTest, MissingLpIsToldAtOnceAndTheReportShowsInItsPlace) {
    console_.console_write("Do you wish the output to go to the printer? (Y or N):  y");
    OutputChannel channel = console_.open_channel("prn:");
    EXPECT_EQ(channel.kind(), OutputChannel::Kind::console);
    EXPECT_EQ(row_utf8(console_.grid(), 1),
              "No printer command (lp) was found; the report is shown here.");
    console_.channel_write(channel, "\tSummary\n");
    console_.close_channel(channel);
    EXPECT_EQ(row_utf8(console_.grid(), 2), "        Summary");
    EXPECT_EQ(host_.keys_read, 0);  // no pause of its own: the report's pauses are its own
}

// When lp refuses the job, the user is told why in one line, then reads the whole report on
// the screen and presses Return.
TEST_F(ChannelTest, RefusedPrintJobIsShownOnTheScreenWithAPause) {
    const struct {
        std::string tail;
        std::string reason;
    } cases[] = {
        {"echo 'lp: no default destination' >&2\necho 'second line' >&2\nexit 1\n",
         "lp: no default destination"},
        {"echo 'Error - scheduler not responding' >&2\nexit 2\n",
         "lp: Error - scheduler not responding"},
        {"exit 3\n", "lp ended with status 3"},
        {"kill -9 $$\n", "lp was killed by signal 9 (Killed)"},
    };
    for (const auto& c : cases) {
        fake_lp(c.tail);
        ScriptedHost host("\n", ScriptedHost::Devices::system);
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        ASSERT_EQ(channel.kind(), OutputChannel::Kind::printer);
        console.channel_write(channel, "\tLine one\n\r\tLine two\n");
        console.close_channel(channel);
        const Grid& grid = console.grid();
        const std::string message = row_utf8(grid, 0);
        EXPECT_EQ(message, "The report was not printed (" + c.reason + "); here it is:");
        EXPECT_LE(message.size(), 79u);
        EXPECT_EQ(row_utf8(grid, 1), "        Line one");
        EXPECT_EQ(row_utf8(grid, 2), "        Line two");
        // The reason again under the report, beside the pause.
        EXPECT_EQ(row_utf8(grid, 4), "The report above was not printed (" + c.reason + ").");
        EXPECT_EQ(row_utf8(grid, 5), "        NOT PRINTED.  PRESS RETURN TO CONTINUE");
        EXPECT_EQ(host.keys_read, 1) << "the pause must wait for Return";
        fs::remove(dir_ / "job0");
    }
}

// lp's message longer than a row, with no blank to break it at: it goes on over the next
// rows, broken where each ends, and is given whole.
TEST_F(ChannelTest, LongLpMessageGoesOnOverTheNextRowsWhole) {
    fake_lp("echo 'lp: " + std::string(120, 'x') + "' >&2\nexit 1\n");
    ScriptedHost host("\n", ScriptedHost::Devices::system);
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, "report");
    console.close_channel(channel);
    const Grid& screen = console.grid();
    EXPECT_EQ(row_utf8(screen, 0), "The report was not printed (lp:");
    EXPECT_EQ(row_utf8(screen, 1), std::string(79, 'x'));
    EXPECT_EQ(row_utf8(screen, 2), std::string(41, 'x') + "); here it is:");
    EXPECT_EQ(row_utf8(screen, 3), "report");
}

}  // namespace
}  // namespace korva::console

namespace korva::console {
namespace {

// A report longer than what the stand-in lp below takes of it.
std::string long_report_text() {
    std::string text = "\tSummary";
    for (int k = 1; k <= 40; ++k) {
        text += "\n\r\tRow " + std::to_string(k);
    }
    return text + "\n";
}

// lp that ends well but did not read the whole job: the job is told as not printed, with how
// much lp took, and shown whole on the screen.
TEST_F(ChannelTest, PrinterCommandThatDoesNotReadTheWholeJob) {
    const std::string report = long_report_text();
    const std::size_t job_size = report.size() + 41;  // each "\n" goes out as CR LF
    const struct {
        std::string tail;
        std::size_t read;
    } cases[] = {
        {"exit 0\n", 0},
        {"exec 0<&-\nexit 0\n", 0},
        {"head -c 100 >/dev/null\nexit 0\n", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        write_script(dir_ / "lp", c.tail);
        ScriptedHost host("\n", ScriptedHost::Devices::system);
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        ASSERT_EQ(channel.kind(), OutputChannel::Kind::printer);
        console.channel_write(channel, report);
        console.close_channel(channel);
        const Grid& grid = console.grid();
        // The report is taller than the screen, so the first message has scrolled off: here
        // the report's end, the reason again and the pause.
        EXPECT_EQ(row_utf8(grid, 20), "        Row 40");
        EXPECT_EQ(row_utf8(grid, 22), "The report above was not printed (lp read only " +
                                          std::to_string(c.read) + " of " +
                                          std::to_string(job_size) + " bytes).");
        EXPECT_EQ(row_utf8(grid, 23), "        NOT PRINTED.  PRESS RETURN TO CONTINUE");
        EXPECT_EQ(host.keys_read, 1);
    }
    // The message itself, with a transcript that keeps every line.
    write_script(dir_ / "lp", "head -c 100 >/dev/null\nexit 0\n");
    ScriptedHost host("\n", ScriptedHost::Devices::system);
    host.set_transcript(true);
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, report);
    console.close_channel(channel);
    const std::string told = "The report was not printed (lp read only 100 of " +
                             std::to_string(job_size) +
                             " bytes); here it is:\n\tSummary\n\tRow 1\n";
    EXPECT_EQ(host.transcript_text.substr(0, told.size()), told);
}

// lp killed by a signal is told in words, whole on one row; lp's first error line keeps what
// follows bytes that are not UTF-8, each byte or broken character shown as one '?'; a stopped
// lp is given up. lp is gone afterwards in each case.
TEST_F(ChannelTest, PrinterCommandFailuresAreToldInWords) {
    const struct {
        std::string tail;
        std::string message;
    } cases[] = {
        {"kill -SEGV $$\n",
         "The report was not printed: lp was killed by signal 11 (Segmentation fault)."},
        {"printf 'lp: caf\\351 \\377\\376 ok \\342\\224 x\\n' >&2\nexit 1\n",
         "The report was not printed (lp: caf? ?? ok ? x); here it is:"},
        {"kill -STOP $$\n",
         "The report was not printed (lp was stopped; the job is abandoned); "
         "here it is:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        write_script(dir_ / "lp", "echo $$ > \"" + (dir_ / "pid").string() + "\"\n" + c.tail);
        ScriptedHost host("\n", ScriptedHost::Devices::system);
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        console.channel_write(channel, "\tLine one\n");
        console.close_channel(channel);
        EXPECT_EQ(row_utf8(console.grid(), 0), c.message);
        EXPECT_EQ(row_utf8(console.grid(), 1), "        Line one");
        // lp is gone, a stopped one too: nothing of the job is left to print later.
        const pid_t pid = std::stoi(read_file(dir_ / "pid"));
        EXPECT_NE(::kill(pid, 0), 0);
    }
}

// An lp that cannot be run (the interpreter its first line names is missing) is told as
// missing, not as a folder that is not there.
TEST_F(ChannelTest, PrinterCommandThatCannotRunIsToldMissing) {
    std::ofstream(dir_ / "lp") << "#!/nonexistent/sh\n";
    fs::permissions(dir_ / "lp", fs::perms::owner_all);
    ScriptedHost host("\n", ScriptedHost::Devices::system);
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, "\tLine one\n");
    console.close_channel(channel);
    EXPECT_EQ(row_utf8(console.grid(), 0),
              "The report was not printed (lp or what runs it is missing); here it is:");
    EXPECT_EQ(row_utf8(console.grid(), 1), "        Line one");
}

// A host whose user ends the program while the printer command is still at work.
class EndingHost : public ScriptedHost {
  public:
    explicit EndingHost(fs::path started)
        : ScriptedHost({}, Devices::system), started_(std::move(started)) {}
    bool wait_readable(int fd, int timeout_ms) override {
        (void)timeout_ms;
        // Once lp has started for sure (it says so in a file), the signal comes.
        for (int tries = 0; tries < 1000 && !fs::exists(started_); ++tries) {
            pollfd wake{fd, POLLIN, 0};
            (void)::poll(&wake, 1, 10);
        }
        throw Interrupted{SIGTERM};
    }
    void note_for_exit(std::string_view line) override { notes += std::string(line) + "\n"; }
    std::string notes;

  private:
    fs::path started_;
};

// What the user is told depends on how much of the job lp had: one that had it all may have
// handed it on before it was ended.
TEST_F(ChannelTest, PrinterCommandThatNeverEndsIsEndedWithTheProgram) {
    const struct {
        const char* reads;
        const char* told;
    } cases[] = {
        {"", "the print job was abandoned and nothing was printed\n"},
        {"cat > /dev/null\n",
         "lp was ended with the program after it had the whole report, which may or may not be "
         "printed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reads);
        fs::remove(dir_ / "pid");
        write_script(dir_ / "lp", std::string(c.reads) + "echo $$ > \"" + (dir_ / "pid").string() +
                                      "\"\nexec sleep 100000\n");
        EndingHost host(dir_ / "pid");
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        console.channel_write(channel, "\tLine one\n");
        EXPECT_THROW(console.close_channel(channel), Interrupted);
        EXPECT_EQ(host.notes, c.told);
        const pid_t pid = std::stoi(read_file(dir_ / "pid"));
        EXPECT_NE(::kill(pid, 0), 0) << "lp is still running";
    }
}

// A host whose user ends the program after so many steps of output.
class InterruptedAfter : public ScriptedHost {
  public:
    explicit InterruptedAfter(int steps, std::string_view keys = {})
        : ScriptedHost(keys, Devices::system), steps_(steps) {}
    void output_progress(const Grid&) override {
        if (--steps_ == 0) {
            throw Interrupted{SIGTERM};
        }
    }
    void note_for_exit(std::string_view line) override { notes += std::string(line) + "\n"; }
    std::string notes;

  private:
    int steps_;
};

// A report that pauses before it closes holds its print job open at the pause: the program
// ended there (the answers run out, a signal) says on the way out that nothing was printed,
// and once, for the job sent at the close tells its own outcome.
TEST_F(ChannelTest, PrintJobNotYetSentWhenTheProgramEndsIsTold) {
    write_script(dir_ / "lp", "cat > /dev/null\n");
    const struct {
        const char* keys;  // at the pause
        const char* told;
    } cases[] = {
        {"", "the print job was abandoned and nothing was printed\n"},
        {"\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        InterruptedAfter host(1'000'000, c.keys);
        {
            Console console(host);
            OutputChannel channel = console.open_channel("prn:");
            console.channel_write(channel, "\tLine one\n");
            char answer = 0;
            try {
                (void)console.console_scan("%c", &answer);
                console.close_channel(channel);
            } catch (const InputEnded&) {
            }
        }
        EXPECT_EQ(host.notes, c.told);
    }
}

// Ended in the middle of a report to korva.prn, before or after pieces of it were handed to
// the new file, the program says on the way out that the earlier report is still there,
// untouched, and nothing of the new one is left. The host gets its chance to act once for
// every piece the file is to be handed, not on every row: ended at its first chance, the rows
// written are those that filled the first piece.
TEST_F(ChannelTest, FileEndedWithTheProgramIsLeftAsItWas) {
    const std::string earlier = "an earlier report\r\n";
    const std::string row = "\t  1      12.50\n";
    const std::string device_row = "\t  1      12.50\r\n";
    const struct {
        int chance;  // the host's chance that ends the program
        bool paused_after_first_row;
        std::string note;
        std::string file;
    } cases[] = {
        {3, true, "korva.prn was left as it was: the program was ended before the report went in\n",
         earlier},
        {1, false,
         "korva.prn was left as it was: the program was ended before the report went in\n",
         earlier},
    };
    for (const auto& c : cases) {
        std::ofstream(dir_ / "korva.prn", std::ios::binary) << earlier;
        InterruptedAfter host(c.chance);
        std::size_t rows = 0;
        {
            Console console(host);
            OutputChannel channel = console.open_channel("korva.prn");
            const auto write_rows = [&] {
                for (; rows < 100000; ++rows) {
                    console.channel_write(channel, row);
                    if (c.paused_after_first_row && rows == 0) {
                        console.channel_flush(channel);
                    }
                }
            };
            EXPECT_THROW(write_rows(), Interrupted);
        }
        EXPECT_EQ(host.notes, c.note);
        EXPECT_EQ(read_file(dir_ / "korva.prn"), c.file);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
        if (c.chance == 1) {
            // The row that filled the first piece brought the chance.
            EXPECT_LT(rows * device_row.size(), OutputChannel::piece_size);
            EXPECT_GE((rows + 1) * device_row.size(), OutputChannel::piece_size);
        }
    }
}

// lp that hangs, reading nothing and never ending, would hold the program for ever: after a
// while without progress its job is abandoned, and the report shown.
// One line printed through an lp that is given up after `stall_limit` without progress.
struct ImpatientPrinting {
    explicit ImpatientPrinting(std::chrono::milliseconds stall_limit) : printer(host, stall_limit) {
        host.printer_device = &printer;
        OutputChannel channel = console.open_channel("prn:");
        console.channel_write(channel, "\tLine one\n");
        console.close_channel(channel);
    }
    ScriptedHost host{"\n"};
    LpPrinter printer;
    Console console{host};
};

TEST_F(ChannelTest, PrinterCommandThatHangsIsAbandoned) {
    write_script(dir_ / "lp", "echo $$ > \"" + (dir_ / "pid").string() + "\"\nexec sleep 100000\n");
    ImpatientPrinting printing(std::chrono::milliseconds(300));
    Console& console = printing.console;
    EXPECT_EQ(row_utf8(console.grid(), 0),
              "The report was not printed (lp stalled; the job is abandoned); here it is:");
    EXPECT_EQ(row_utf8(console.grid(), 1), "        Line one");
    const pid_t pid = std::stoi(read_file(dir_ / "pid"));
    EXPECT_NE(::kill(pid, 0), 0) << "lp is still running";
}

// lp that has read the whole job may wait on its server longer than a stall: it is waited for,
// and the job counts as printed.
// With answers from a pipe or a script no one can stop the wait: lp that has had the whole job
// and does not end is left to finish after a while, told as the user's leaving it is, and is
// waited for (not left a zombie) when the next job starts.
TEST_F(ChannelTest, PrinterCommandThatNeverEndsIsLeftWhenNoOneCanStopTheWait) {
    write_script(dir_ / "lp", "cat > \"" + (dir_ / "job").string() + "\"\necho $$ > \"" +
                                  (dir_ / "pid").string() + "\"\nexec sleep 100000\n");
    ScriptedHost host("\n", ScriptedHost::Devices::system);
    host.set_transcript(true);
    LpPrinter printer(host, std::chrono::milliseconds(200), std::chrono::milliseconds(300));
    host.printer_device = &printer;
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, "\tLine one\n");
    console.close_channel(channel);
    EXPECT_EQ(host.transcript_text,
              "The report is not printed yet (lp was left to finish the job); here it is:\n"
              "\tLine one\n"
              "\nThe report above is not printed yet (lp was left to finish the job).\n"
              "\tNOT PRINTED YET.  PRESS RETURN TO CONTINUE\n");
    const pid_t pid = std::stoi(read_file(dir_ / "pid"));
    EXPECT_EQ(::kill(pid, 0), 0) << "lp was ended, not left";
    ::kill(pid, SIGKILL);
    // The next job waits for the lp that was left, now ended, without waiting.
    for (int tries = 0; tries < 100 && ::kill(pid, 0) == 0; ++tries) {
        write_script(dir_ / "lp", "cat > /dev/null\n");
        OutputChannel next = console.open_channel("prn:");
        console.close_channel(next);
    }
    EXPECT_NE(::kill(pid, 0), 0) << "lp is left a zombie";
}

TEST_F(ChannelTest, PrinterCommandThatHasReadEverythingIsWaitedFor) {
    write_script(dir_ / "lp", "cat > \"" + (dir_ / "job").string() + "\"\nsleep 1\nexit 0\n");
    ImpatientPrinting printing(std::chrono::milliseconds(200));
    Console& console = printing.console;
    EXPECT_EQ(read_file(dir_ / "job"), "\tLine one\r\n");
    EXPECT_EQ(row_utf8(console.grid(), 0), "");
    console.clear_screen();
    EXPECT_EQ(row_utf8(console.grid(), 24), "The report was sent to the printer.");
}

// lp that has the whole job and does not end: the host is asked to show the screen with the
// bottom row saying that the report is being sent to the printer, and may stop the wait (the
// terminal does so on Esc); lp is then left to finish, and the report is shown in full with
// one line saying so, then the pause.
// Stops waiting as soon as it may, once the wait has been told.
struct ImpatientUser : ScriptedHost {
    using ScriptedHost::ScriptedHost;
    bool keys_stop_a_wait() const override { return true; }  // a user at the keyboard
    Waited wait_for_device(int fd, int timeout_ms, DeviceWait how) override {
        if (how.tell && !told && waiting_screen() != nullptr) {
            told = *waiting_screen(how.escape_ends);
        }
        if (how.escape_ends && told) {
            return Waited::escape;
        }
        return ScriptedHost::wait_for_device(fd, timeout_ms, how);
    }
    void note_for_exit(std::string_view line) override { notes += std::string(line) + "\n"; }
    std::optional<Grid> told;  // the screen shown while lp worked
    std::string notes;         // said on the way out
};

// Before lp has the whole job, Esc cannot stop the wait: the bottom row does not offer it.
TEST_F(ChannelTest, PrinterCommandStillReadingIsToldWithoutEsc) {
    write_script(dir_ / "lp", "echo $$ > \"" + (dir_ / "pid").string() + "\"\nexec sleep 100000\n");
    ImpatientUser host("\n", ScriptedHost::Devices::system);
    LpPrinter printer(host, std::chrono::seconds(2));
    host.printer_device = &printer;
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, "\tLine one\n");
    console.close_channel(channel);
    ASSERT_TRUE(host.told.has_value()) << "the wait was never told";
    EXPECT_EQ(row_utf8(*host.told, 24), "The report is being sent to the printer.");
    EXPECT_EQ(row_utf8(console.grid(), 0),
              "The report was not printed (lp stalled; the job is abandoned); here it is:");
}

TEST_F(ChannelTest, PrinterCommandThatHasTheJobIsToldAndMayBeLeft) {
    write_script(dir_ / "lp", "cat > \"" + (dir_ / "job").string() + "\"\necho $$ > \"" +
                                  (dir_ / "pid").string() + "\"\nexec sleep 100000\n");
    ImpatientUser host("\n", ScriptedHost::Devices::system);
    Console console(host);
    console.console_write("\n\n                     PRESS RETURN TO CONTINUE");
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, "\tLine one\n\r\tLine two\n");
    host.set_transcript(true);
    console.close_channel(channel);

    ASSERT_TRUE(host.told.has_value()) << "the wait was never told";
    EXPECT_EQ(row_utf8(*host.told, 2), "                     PRESS RETURN TO CONTINUE");
    EXPECT_EQ(row_utf8(*host.told, 24),
              "The report is being sent to the printer. Press Esc to stop waiting.");
    EXPECT_EQ(host.transcript_text,
              "\nThe report is not printed yet (lp was left to finish the job); here it is:\n"
              "\tLine one\n\tLine two\n"
              "\nThe report above is not printed yet (lp was left to finish the job).\n"
              "\tNOT PRINTED YET.  PRESS RETURN TO CONTINUE\n");
    EXPECT_EQ(host.keys_read, 1) << "the pause must wait for Return";
    EXPECT_EQ(row_utf8(console.grid(), 24), "");  // the notice was the host's to show only
    EXPECT_EQ(read_file(dir_ / "job"), "\tLine one\r\n\r\tLine two\r\n");
    const std::string pid_text = read_file(dir_ / "pid");
    ASSERT_FALSE(pid_text.empty());
    const pid_t lp = std::stoi(pid_text);
    EXPECT_EQ(::kill(lp, 0), 0) << "lp was not left to finish";
    ::kill(lp, SIGKILL);
}

// Opens the fifo `path` for writing once its reader (a stand-in lp) has it open, and writes a
// line to it: lp goes on. False when no reader came within a bound sized for a loaded machine.
bool release(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool written = ::write(fd, "go\n", 3) == 3;
            ::close(fd);
            return written;
        }
        if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ::poll(nullptr, 0, 10);
    }
}

// True once `pid` is gone, not even a zombie: its parent has collected it.
bool collected(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::kill(pid, 0) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ::poll(nullptr, 0, 10);
    }
    return true;
}

// An lp the user stopped waiting for (Esc) that ends later is collected at once, not left a
// zombie until the next job, and what became of the job is told: on the bottom row of the next
// fresh screen, or, when none came before the program ended, on the way out, where an lp still
// at work is told too.
TEST_F(ChannelTest, PrinterCommandLeftOnEscIsToldWhenItEnds) {
    const struct {
        std::string ending;  // what lp does once released; empty: it is not released
        bool next_screen;    // a fresh screen comes before the console goes
        std::string bottom_row;
        std::string notes;
    } cases[] = {
        {"exit 0\n", true, "The report left to the printer has been printed.", ""},
        {"echo 'lp: the queue went away' >&2\nexit 3\n", true,
         "The report left to the printer was not printed (lp: the queue went away).", ""},
        {"exit 0\n", false, "", "the report left to lp has been printed\n"},
        {"kill -KILL $$\n", false, "",
         "the report left to lp was not printed (lp was killed by signal 9 (Killed))\n"},
        {"", true, "", "lp is still at work on the report left to it, which may yet print\n"},
    };
    ASSERT_EQ(::mkfifo((dir_ / "go").c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending + c.bottom_row + c.notes);
        fs::remove(dir_ / "pid");
        write_script(dir_ / "lp", "echo $$ > \"" + (dir_ / "pid").string() +
                                      "\"\ncat > /dev/null\nread line < \"" +
                                      (dir_ / "go").string() + "\"\n" + c.ending);
        ImpatientUser host("\n", ScriptedHost::Devices::system);
        pid_t lp = 0;
        {
            Console console(host);
            OutputChannel channel = console.open_channel("prn:");
            console.channel_write(channel, "\tLine one\n");
            console.close_channel(channel);
            ASSERT_EQ(row_utf8(console.grid(), 3),
                      "The report above is not printed yet (lp was left to finish the job).");
            lp = std::stoi(read_file(dir_ / "pid"));
            if (!c.ending.empty()) {
                ASSERT_TRUE(release(dir_ / "go"));
                EXPECT_TRUE(collected(lp)) << "lp is left a zombie";
            }
            if (c.next_screen) {
                console.clear_screen();
                EXPECT_EQ(row_utf8(console.grid(), 24), c.bottom_row);
                console.clear_screen();  // told once
                EXPECT_EQ(row_utf8(console.grid(), 24), "");
            }
        }
        EXPECT_EQ(host.notes, c.notes);
        lp_.end();
    }
}

// The last look at how much of the job lp read is taken after it has ended: an lp that read
// the whole job and ended before the program first looked at it printed it, and one that read
// only part of it did not. (The seam lets lp run to its end before that first look.)
TEST_F(ChannelTest, PrinterCommandThatEndsBeforeTheFirstLookIsJudgedByWhatItRead) {
    const std::string report = long_report_text();
    const std::size_t job_size = report.size() + 41;  // each "\n" goes out as CR LF
    const struct {
        std::string tail;
        std::string told;  // on the next fresh screen's bottom row, or the first row
    } cases[] = {
        {"cat > /dev/null\nexit 0\n", "The report was sent to the printer."},
        {"head -c 100 >/dev/null\nexit 0\n",
         "The report above was not printed (lp read only 100 of " + std::to_string(job_size) +
             " bytes)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        write_script(dir_ / "lp", c.tail);
        ScriptedHost host("\n", ScriptedHost::Devices::system);
        LpPrinter printer(host);
        printer.on_start([](pid_t pid) {
            siginfo_t info{};
            // Ended, and left for the printer to collect.
            ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
        });
        host.printer_device = &printer;
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        console.channel_write(channel, report);
        console.close_channel(channel);
        const bool printed = c.told.starts_with("The report was sent");
        if (printed) {
            console.clear_screen();
        }
        EXPECT_EQ(row_utf8(console.grid(), printed ? 24 : 22), c.told);
    }
}

// Only a user at the keyboard can end the wait for lp that has the whole job (with Esc, which
// the bottom row then offers) and is never cut short by the limit for unattended runs: lp that
// ends after that limit has gone by is waited for, and its job printed. Answers from a pipe or
// a script cannot press Esc, so it is not offered, and lp is left to finish after the limit.
constexpr std::chrono::milliseconds unattended_limit{800};  // long enough for the wait to be told

TEST_F(ChannelTest, OnlyAUserAtTheKeyboardIsOfferedEscAndOutwaitsTheUnattendedLimit) {
    struct Watcher : ScriptedHost {
        Watcher(bool at_keyboard, fs::path go_fifo)
            : ScriptedHost("\n", Devices::system), keys(at_keyboard), go(std::move(go_fifo)) {}
        bool keys_stop_a_wait() const override { return keys; }
        Waited wait_for_device(int fd, int timeout_ms, DeviceWait how) override {
            if (how.tell && waiting_screen(how.escape_ends) != nullptr) {
                bottom_row = row_utf8(*waiting_screen(how.escape_ends), 24);
            }
            const auto now = std::chrono::steady_clock::now();
            if (how.escape_ends && !had_it_all) {
                had_it_all = now;
            }
            // lp ends well after the unattended limit.
            if (had_it_all && !released && now - *had_it_all > 4 * unattended_limit) {
                released = release(go);
            }
            return ScriptedHost::wait_for_device(fd, timeout_ms, how);
        }
        bool keys;
        fs::path go;
        std::string bottom_row;  // of the last waiting screen shown
        std::optional<std::chrono::steady_clock::time_point> had_it_all;
        bool released = false;
    };
    const struct {
        bool keys;
        std::string waiting;
        int row;  // of the outcome, after the next fresh screen where it printed
        std::string outcome;
    } cases[] = {
        {true, "The report is being sent to the printer. Press Esc to stop waiting.", 24,
         "The report was sent to the printer."},
        {false, "The report is being sent to the printer.", 0,
         "The report is not printed yet (lp was left to finish the job); here it is:"},
    };
    ASSERT_EQ(::mkfifo((dir_ / "go").c_str(), 0600), 0);
    write_script(dir_ / "lp", "echo $$ > \"" + (dir_ / "pid").string() +
                                  "\"\ncat > /dev/null\nread line < \"" + (dir_ / "go").string() +
                                  "\"\nexit 0\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        Watcher host(c.keys, dir_ / "go");
        LpPrinter printer(host, std::chrono::seconds(15), unattended_limit);
        host.printer_device = &printer;
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        console.channel_write(channel, "\tLine one\n");
        console.close_channel(channel);
        EXPECT_EQ(host.bottom_row, c.waiting);
        if (c.row == 24) {
            console.clear_screen();
        }
        EXPECT_EQ(row_utf8(console.grid(), c.row), c.outcome);
        lp_.end();
    }
}

// Ended while lp works, the program tells on the way out what may have become of the job, by
// how far lp had read it at that moment: lp that had it all, though no earlier look saw it, may
// have handed it on already.
TEST_F(ChannelTest, EndedJustAfterLpReadTheWholeJobTheJobMayBePrinted) {
    struct EndedAtTheFirstWait : ScriptedHost {
        EndedAtTheFirstWait(fs::path go_fifo, fs::path had_it)
            : ScriptedHost("\n", Devices::system), go(std::move(go_fifo)), had(std::move(had_it)) {}
        Waited wait_for_device(int, int, DeviceWait) override {
            // lp waits on the fifo before it reads anything: this is the program's first wait.
            if (release(go)) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!fs::exists(had) && std::chrono::steady_clock::now() < deadline) {
                    ::poll(nullptr, 0, 10);
                }
            }
            throw Interrupted{SIGTERM};
        }
        void note_for_exit(std::string_view line) override { notes += std::string(line) + "\n"; }
        fs::path go;
        fs::path had;
        std::string notes;
    };
    ASSERT_EQ(::mkfifo((dir_ / "go").c_str(), 0600), 0);
    write_script(dir_ / "lp", "echo $$ > \"" + (dir_ / "pid").string() + "\"\nread line < \"" +
                                  (dir_ / "go").string() + "\"\ncat > /dev/null\necho > \"" +
                                  (dir_ / "had").string() + "\"\nexec sleep 100000\n");
    EndedAtTheFirstWait host(dir_ / "go", dir_ / "had");
    {
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        console.channel_write(channel, "\tLine one\n");
        EXPECT_THROW(console.close_channel(channel), Interrupted);
    }
    ASSERT_TRUE(fs::exists(dir_ / "had")) << "lp never read the job";
    EXPECT_EQ(host.notes,
              "lp was ended with the program after it had the whole report, which may or may not "
              "be printed\n");
}

// A job the printer took is confirmed in one line on the bottom row of the next screen, out of
// the way of its dialogue.
TEST_F(ChannelTest, PrintedJobIsConfirmedBelowTheNextDialogue) {
    fake_lp("exit 0\n");
    OutputChannel channel = console_.open_channel("prn:");
    console_.channel_write(channel, "\tSummary\n");
    console_.close_channel(channel);
    EXPECT_TRUE(testing::screen_is(console_.grid(), {}));
    console_.clear_screen();
    console_.console_write("\n\n     Would you like to return to the main menu? (Y or N)  ");
    EXPECT_EQ(row_utf8(console_.grid(), 2),
              "     Would you like to return to the main menu? (Y or N)");
    EXPECT_EQ(row_utf8(console_.grid(), 24), "The report was sent to the printer.");
    console_.clear_screen();  // said once
    EXPECT_EQ(row_utf8(console_.grid(), 24), "");
}

}  // namespace
}  // namespace korva::console

namespace korva::console {
namespace {

// A report written whole to a file is placed for the user on the next screen's bottom row,
// where a printed job is confirmed: the file's full path and its size.
TEST_F(ChannelTest, AFileReportSaysWhereItIsOnTheNextScreen) {
    ScriptedHost host({}, ScriptedHost::Devices::system);
    Console console(host);
    OutputChannel channel = console.open_channel("korva.prn");
    ASSERT_EQ(channel.kind(), OutputChannel::Kind::file);
    for (int row = 0; row < 1000; ++row) {
        console.channel_write(channel, "Row 12345\n");  // 11 bytes with its CR LF
    }
    console.close_channel(channel);
    ASSERT_EQ(fs::file_size(dir_ / "korva.prn"), 11000u);
    EXPECT_EQ(row_utf8(console.grid(), 24), "");  // not before the screen is cleared
    console.clear_screen();
    EXPECT_EQ(row_utf8(console.grid(), 24),
              "The report is in " + (dir_ / "korva.prn").string() + " (11,000 bytes).");
    // A window a row short shows the bottom row for it.
    EXPECT_TRUE(console.grid().bottom_row_told);
    console.clear_screen();
    EXPECT_EQ(row_utf8(console.grid(), 24), "");  // told once

    // A folder named in letters beyond ASCII is shown in them, as the screen has them.
    fs::create_directory(dir_ / "työ");
    OutputChannel elsewhere = console.open_channel("työ/korva.prn");
    console.channel_write(elsewhere, "Row 12345\n");
    console.close_channel(elsewhere);
    console.clear_screen();
    EXPECT_EQ(row_utf8(console.grid(), 24),
              "The report is in " + (dir_ / "työ" / "korva.prn").string() + " (11 bytes).");

    // A report of several pieces is told its whole size, not its last piece's; a path too
    // long for the row keeps its end, which names the file and its nearest folders.
    const fs::path deep = dir_ / std::string(60, 'd') / "reports";
    fs::create_directories(deep);
    OutputChannel big = console.open_channel((deep / "korva.prn").string());
    for (int row = 0; row < 100000; ++row) {
        console.channel_write(big, "Row 12345\n");
    }
    console.close_channel(big);
    ASSERT_EQ(fs::file_size(deep / "korva.prn"), 1100000u);
    console.clear_screen();
    const std::string told = row_utf8(console.grid(), 24);
    EXPECT_EQ(told.size(), 79u) << told;
    EXPECT_TRUE(told.starts_with("The report is in ...ddd")) << told;
    EXPECT_TRUE(told.ends_with("ddd/reports/korva.prn (1,100,000 bytes).")) << told;
}

// A file removed or replaced by another program after its report went in (at the pause, say)
// is not where the user will look: the next screen says it is gone, not where it is.
TEST_F(ChannelTest, AFileRemovedOrReplacedBeforeTheNextScreenIsToldGone) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        ScriptedHost host({}, ScriptedHost::Devices::system);
        Console console(host);
        OutputChannel channel = console.open_channel("korva.prn");
        console.channel_write(channel, "Row 12345\n");
        console.close_channel(channel);
        fs::remove(dir_ / "korva.prn");
        if (replaced) {
            std::ofstream(dir_ / "korva.prn") << "another program's file\r\n";
        }
        console.clear_screen();
        EXPECT_EQ(row_utf8(console.grid(), 24),
                  "korva.prn is gone: another program removed or replaced it.");
    }
}

}  // namespace
}  // namespace korva::console

namespace korva::console {
namespace {

// A file that fills up during its report is left as it was: the next screen says so again, as
// the line that told it scrolled away with the report on the screen.
TEST_F(ChannelTest, AFileLeftAsItWasIsToldOnTheNextScreen) {
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ScriptedHost host({}, ScriptedHost::Devices::system);
    Console console(host);
    OutputChannel channel = console.open_channel("korva.prn");
    for (int row = 0; row < 20000; ++row) {
        console.channel_write(channel, "Row 12345\n");
    }
    console.close_channel(channel);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(fs::exists(dir_ / "korva.prn"));
    console.clear_screen();
    EXPECT_EQ(row_utf8(console.grid(), 24), "The report is not in korva.prn, which is as it was.");
}

// A host whose clock runs half a second on at every look, and which keeps what the bottom row
// said while a report was written.
class SlowClockHost : public ScriptedHost {
  public:
    SlowClockHost() : ScriptedHost("\r", Devices::system) { keep_screens = true; }
    std::chrono::steady_clock::time_point now() const override {
        looks_ += 1;
        return std::chrono::steady_clock::time_point{} + looks_ * std::chrono::milliseconds(500);
    }
    void output_progress(const Grid& screen) override {
        const std::string bottom = row_utf8(screen, 24);
        if (bottom != "" && (seen.empty() || seen.back() != bottom)) {
            seen.push_back(bottom);
        }
    }
    std::vector<std::string> seen;

  private:
    mutable int looks_ = 0;
};

// A report to a file that takes longer than a second says how far it has come on the bottom
// row, and gives the row back as it was when it is done.
TEST_F(ChannelTest, ALongFileReportShowsHowFarItHasCome) {
    // The same whether the rows come one by one or in batches.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "in batches" : "one by one");
        shows_how_far_it_has_come(batched);
    }
}

// A write that fails once the count is on the bottom row takes the count away before the
// report comes to the screen: the rows the screen shows scroll over the whole screen, and the
// last of them stays in view.
TEST_F(ChannelTest, TheCountGoesWhenAWriteFails) {
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 5 * OutputChannel::piece_size;  // the count is shown by then
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    SlowClockHost host;
    Console console(host);
    OutputChannel channel = console.open_channel("korva.prn");
    const ReportFormat row("\n\r%6d  %9.2f");
    constexpr int rows = 160000;
    console.expect_rows(channel, rows);
    for (int n = 1; n <= rows; ++n) {
        console.channel_printf(channel, row, n, 1.5);
    }
    console.channel_printf(channel, "\nlast row");
    console.close_channel(channel);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_GE(host.seen.size(), 2u);
    EXPECT_TRUE(host.seen[1].starts_with("Writing the report: ")) << host.seen[1];
    const Grid& screen = console.grid();
    EXPECT_EQ(row_utf8(screen, 24), "last row");
    EXPECT_EQ(row_utf8(screen, 23), "160000       1.50");
    EXPECT_FALSE(screen.bottom_row_told);
}

void ChannelTest::shows_how_far_it_has_come(bool batched) {
    SlowClockHost host;
    Console console(host);
    console.set_cursor(24, 0);
    console.console_write("under it");
    OutputChannel channel = console.open_channel("korva.prn");
    const ReportFormat row("\n\r%6d  %9.2f");
    constexpr int rows = 160000;  // 20 bytes a row: a dozen pieces of 256 KiB
    console.expect_rows(channel, rows);
    if (batched) {
        console.channel_rows(channel, row, [&](const auto& write) {
            for (int n = 1; n <= rows; ++n) {
                write(n, 1.5);
            }
        });
    } else {
        for (int n = 1; n <= rows; ++n) {
            console.channel_printf(channel, row, n, 1.5);
        }
    }
    // A pause of the report's own: the count goes, as the report waits for the user.
    char answer = 0;
    (void)console.console_scan("%c", &answer);
    ASSERT_EQ(host.screens.size(), 1u);
    EXPECT_EQ(row_utf8(host.screens[0], 24), "under it");
    console.close_channel(channel);
    ASSERT_GE(host.seen.size(), 4u);
    EXPECT_EQ(host.seen.front(), "under it");
    // Told from the first piece after a second, in rows a piece holds, each count larger.
    EXPECT_EQ(host.seen[1], "Writing the report: 26,215 of 160,000 rows");
    EXPECT_EQ(host.seen[2], "Writing the report: 39,322 of 160,000 rows");
    EXPECT_EQ(row_utf8(console.grid(), 23), "under it");  // the pause's Enter scrolled it
}

}  // namespace
}  // namespace korva::console
