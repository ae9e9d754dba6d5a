// Report channels: disk files byte for byte, the print spooler through a fake lp on PATH, and
// every way the outside world can refuse a report, which must end with a one-line message and
// the report on the screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"

namespace korva::console {
namespace {

namespace fs = std::filesystem;
using Kinds = std::vector<OutputChannel::Kind>;
using testing::row_utf8;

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
        std::string pattern = (fs::temp_directory_path() / "korva-channel-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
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
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }

    // An lp that records its argument count and its input, one numbered job per run, then
    // does what `tail` says.
    void fake_lp(const std::string& tail) {
        write_script(dir_ / "lp", "n=$(ls \"" + dir_.string() +
                                      "\" | grep -c '^job')\n"
                                      "echo \"$#\" >> \"" +
                                      (dir_ / "argc").string() + "\"\ncat > \"" + dir_.string() +
                                      "/job$n\"\n" + tail);
    }

    fs::path dir_;
    fs::path old_cwd_;
    std::string old_path_;
    ScriptedHost host_;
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
    EXPECT_EQ(row_utf8(console_.screen(), 0), "");  // nothing of the report on the screen
}

TEST_F(ChannelTest, FileIsCompleteAtEachFlushAndLongReportsArriveWhole) {
    const fs::path file = "korva.prn";
    OutputChannel channel = console_.open_channel(file.string());
    console_.channel_write(channel, "header\n");
    console_.channel_flush(channel);
    EXPECT_EQ(read_file(file), "header\r\n");

    // Far more than one buffer's worth, so the file is written in several pieces.
    std::string expected = "header\r\n";
    for (int k = 1; k <= 20000; ++k) {
        console_.channel_printf(channel, "\n\r%6d payment", k);
        expected += "\r\n\r" + std::string(6 - std::to_string(k).size(), ' ') + std::to_string(k) +
                    " payment";
    }
    console_.close_channel(channel);
    EXPECT_EQ(read_file(file), expected);
}

TEST_F(ChannelTest, CloseDropsThePendingRestOfALine) {
    host_.type("yes\n");
    char answer = 0;
    ASSERT_EQ(console_.console_scan("%c", &answer), 1);
    ASSERT_TRUE(console_.has_pending_input());
    for (const char* name : {"con:", "korva.prn"}) {
        OutputChannel channel = console_.open_channel(name);
        console_.close_channel(channel);
        EXPECT_FALSE(console_.has_pending_input()) << name;
    }
}

TEST_F(ChannelTest, ConsoleChannelWritesOnTheScreenAsTyped) {
    ScreenSet screens;
    screens.add_file("box.scr", "screen BOX\narea 0 0 1 3\ntext\n|###|\nend\n");
    Console console(host_, &screens);
    OutputChannel channel = console.open_channel("con:");
    EXPECT_TRUE(channel.is_console());
    console.set_cursor(3, 0);
    // A name can hold anything a user types, a screen request included: it shows as typed.
    console.channel_printf(channel, "\tName: %s\n\rnext",
                           "\xFF\xFF"
                           "BOX/");
    console.close_channel(channel);
    EXPECT_EQ(row_utf8(console.screen(), 0), "");
    EXPECT_EQ(row_utf8(console.screen(), 3), "        Name: \u00A0\u00A0BOX/");
    EXPECT_EQ(row_utf8(console.screen(), 4), "next");
}

// A report that cannot go to its file is told about in one line and shown on the screen.
TEST_F(ChannelTest, FileThatCannotBeCreatedGoesToTheScreen) {
    const fs::path file = "missing/korva.prn";
    console_.console_write("Do you want output to go to Printer, Disk File or Monitor (P,D,M)?  d");
    OutputChannel channel = console_.open_channel(file.string());
    EXPECT_TRUE(channel.is_console());
    console_.channel_write(channel, "Direct Reduction\nDate:");
    console_.close_channel(channel);
    const Grid& grid = console_.screen();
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
    EXPECT_TRUE(channel.is_console());
    EXPECT_NE(row_utf8(console_.screen(), 0).find("(no permission)"), std::string::npos)
        << row_utf8(console_.screen(), 0);
}

// A full disk is found when the report is written: the message, then all that did not reach
// the file goes to the screen, for a report that fits in one buffer and one that does not.
TEST_F(ChannelTest, FullDiskSendsTheRestToTheScreen) {
    fs::create_symlink("/dev/full", "korva.prn");
    for (const int rows : {2, 10000}) {
        ScriptedHost host;
        host.set_transcript(true);
        Console console(host);
        OutputChannel channel = console.open_channel("korva.prn");
        ASSERT_EQ(channel.kind(), OutputChannel::Kind::file);
        std::string shown;
        for (int k = 1; k <= rows; ++k) {
            console.channel_printf(channel, "\n\rrow %d", k);
            shown += "\nrow " + std::to_string(k);
        }
        console.close_channel(channel);
        EXPECT_EQ(host.transcript_text,
                  "Could not write korva.prn (the disk is full); the rest is shown here.\n" + shown)
            << rows << " rows";
        EXPECT_EQ(row_utf8(console.screen(), console.screen().cursor_row),
                  "row " + std::to_string(rows));
    }
}

TEST_F(ChannelTest, PrinterGetsOneJobPerReportWithNoArguments) {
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
    EXPECT_EQ(read_file(dir_ / "job1"), long_job + "\r\n\r\n\r\r");
    EXPECT_FALSE(fs::exists(dir_ / "job2"));
    EXPECT_EQ(read_file(dir_ / "argc"), "0\n0\n");
    // lp's own words reach neither the screen nor a message.
    EXPECT_TRUE(testing::screen_is(console_.screen(), {}));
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
    ScriptedHost host("\n");
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    ASSERT_EQ(channel.kind(), OutputChannel::Kind::printer);
    console.channel_write(channel, "\tSummary\n");
    console.close_channel(channel);
    struct sigaction after {};
    ::sigaction(SIGCHLD, &old, &after);
    EXPECT_EQ(read_file(dir_ / "job0"), "\tSummary\r\n");
    EXPECT_TRUE(testing::screen_is(console.screen(), {}));
    EXPECT_EQ(host.keys_read, 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the program's own disposition is given back";
}

TEST_F(ChannelTest, PrinterChannelDroppedWithoutCloseSubmitsNothing) {
    fake_lp("exit 0\n");
    {
        OutputChannel channel = console_.open_channel("prn:");
        console_.channel_write(channel, "half a report");
    }
    EXPECT_FALSE(fs::exists(dir_ / "argc"));
}

TEST_F(ChannelTest, MissingLpIsToldAtOnceAndTheReportShowsInItsPlace) {
    console_.console_write("Do you wish the output to go to the printer? (Y or N):  y");
    OutputChannel channel = console_.open_channel("prn:");
    EXPECT_TRUE(channel.is_console());
    EXPECT_EQ(row_utf8(console_.screen(), 1),
              "No printer command (lp) was found; the report is shown here.");
    console_.channel_write(channel, "\tSummary\n");
    console_.close_channel(channel);
    EXPECT_EQ(row_utf8(console_.screen(), 2), "        Summary");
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
        {"kill -9 $$\n", "lp was stopped by signal 9"},
    };
    for (const auto& c : cases) {
        fake_lp(c.tail);
        ScriptedHost host("\n");
        Console console(host);
        OutputChannel channel = console.open_channel("prn:");
        ASSERT_EQ(channel.kind(), OutputChannel::Kind::printer);
        console.channel_write(channel, "\tLine one\n\r\tLine two\n");
        console.close_channel(channel);
        const Grid& grid = console.screen();
        const std::string message = row_utf8(grid, 0);
        EXPECT_EQ(message, "The report was not printed (" + c.reason + "); here it is:");
        EXPECT_LE(message.size(), 79u);
        EXPECT_EQ(row_utf8(grid, 1), "        Line one");
        EXPECT_EQ(row_utf8(grid, 2), "        Line two");
        EXPECT_EQ(row_utf8(grid, 5), "        NOT PRINTED (see above).  PRESS RETURN TO CONTINUE");
        EXPECT_EQ(host.keys_read, 1) << "the pause must wait for Return";
        fs::remove(dir_ / "job0");
    }
}

TEST_F(ChannelTest, LongLpMessageIsCutToOneRow) {
    fake_lp("echo 'lp: " + std::string(120, 'x') + "' >&2\nexit 1\n");
    ScriptedHost host("\n");
    Console console(host);
    OutputChannel channel = console.open_channel("prn:");
    console.channel_write(channel, "report");
    console.close_channel(channel);
    const std::string message = row_utf8(console.screen(), 0);
    EXPECT_EQ(message.size(), 79u);
    EXPECT_EQ(message.substr(message.size() - 17), "...); here it is:");
    EXPECT_EQ(row_utf8(console.screen(), 1), "report");
}

}  // namespace
}  // namespace korva::console
