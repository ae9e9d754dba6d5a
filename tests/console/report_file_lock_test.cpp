// The disk files as reports meet them in a real folder: one report at a time in a file,
// whichever of its names (the file's own, a link to it) each report was sent to; the earlier
// report kept whole until the new one starts to go in, and then gone entirely, with no tail
// of it left behind a shorter new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/system_devices.h"

namespace korva::console {
namespace {

namespace fs = std::filesystem;

class ReportFileLock : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korva-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string contents(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    fs::path dir_;
    DiskFiles files;
};

// A second report to the same file is refused while the first is open, through the same name
// or another one, and taken once the first is closed; a link stays a link throughout.
TEST_F(ReportFileLock, OneReportAtATimeWhicheverNameItIsSentTo) {
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        {"report.prn", "report.prn"},
        {"korva.prn", "report.prn"},  // korva.prn links to report.prn
        {"report.prn", "korva.prn"},
        {"korva.prn", "again.prn"},  // two links to the one file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        put("report.prn", "an earlier report\r\n");
        fs::create_symlink("report.prn", dir_ / "korva.prn");
        fs::create_symlink(dir_ / "report.prn", dir_ / "again.prn");

        ReportDevice::Opened first = files.open(path(c.first));
        ASSERT_NE(first.job, nullptr) << first.reason;
        ReportDevice::Opened refused = files.open(path(c.second));
        EXPECT_EQ(refused.job, nullptr);
        EXPECT_TRUE(refused.in_use);
        EXPECT_FALSE(refused.not_a_file);
        EXPECT_EQ(contents("report.prn"), "an earlier report\r\n");  // refused: not touched

        EXPECT_EQ(first.job->write("first\r\n"), "");
        EXPECT_TRUE(files.open(path(c.second)).in_use);  // nor while the report is written
        EXPECT_EQ(first.job->finish(), "");
        first.job.reset();
        EXPECT_EQ(contents("report.prn"), "first\r\n");

        ReportDevice::Opened second = files.open(path(c.second));
        ASSERT_NE(second.job, nullptr) << second.reason;
        EXPECT_EQ(second.job->write("second\r\n"), "");
        EXPECT_EQ(second.job->finish(), "");
        EXPECT_EQ(contents("report.prn"), "second\r\n");
        EXPECT_TRUE(fs::is_symlink(dir_ / "korva.prn"));
        EXPECT_TRUE(fs::is_symlink(dir_ / "again.prn"));
    }
}

// What a report that is dropped (the program ended) or finished leaves in the file, by what
// was there before and how much of the report went in.
TEST_F(ReportFileLock, EarlierReportStaysUntilTheNewOneGoesIn) {
    const struct {
        const char* name;
        const char* before;  // null: no file
        const char* written;
        bool finished;
        const char* after;  // null: no file
    } cases[] = {
        {"dropped unwritten", "an earlier report\r\n", "", false, "an earlier report\r\n"},
        {"dropped unwritten, new", nullptr, "", false, nullptr},
        {"finished unwritten, new", nullptr, "", true, ""},
        {"dropped written", "an earlier report\r\n", "row\r\n", false, "row\r\n"},
        {"dropped written, new", nullptr, "row\r\n", false, "row\r\n"},
        {"finished, shorter", "an earlier report, long\r\n", "new\r\n", true, "new\r\n"},
        {"finished into an empty file", "", "new\r\n", true, "new\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(dir_ / "korva.prn", ignored);
        if (c.before != nullptr) {
            put("korva.prn", c.before);
        }
        {
            ReportDevice::Opened opened = files.open(path("korva.prn"));
            ASSERT_NE(opened.job, nullptr) << opened.reason;
            if (c.before != nullptr) {
                EXPECT_EQ(contents("korva.prn"), c.before);  // the open leaves it as it is
            }
            EXPECT_EQ(opened.job->write(c.written), "");
            if (c.finished) {
                EXPECT_EQ(opened.job->finish(), "");
            }
        }
        EXPECT_EQ(fs::exists(dir_ / "korva.prn"), c.after != nullptr);
        if (c.after != nullptr) {
            EXPECT_EQ(contents("korva.prn"), c.after);
        }
    }
}

// A link to a file not yet there, dropped unwritten: the file made at the link's end goes,
// and the link stays, as it was.
TEST_F(ReportFileLock, ALinkToNoFileStaysALinkWhenNothingWentIn) {
    fs::create_symlink("target.txt", dir_ / "korva.prn");
    {
        ReportDevice::Opened opened = files.open(path("korva.prn"));
        ASSERT_NE(opened.job, nullptr) << opened.reason;
        EXPECT_TRUE(fs::exists(dir_ / "target.txt"));
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "korva.prn")));
    EXPECT_FALSE(fs::exists(dir_ / "target.txt"));
}

// A file removed or replaced by another program while its report was written is no longer
// where the user would look: finishing it says so instead of succeeding.
TEST_F(ReportFileLock, AFileRemovedOrReplacedMeanwhileIsAFailure) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        ReportDevice::Opened opened = files.open(path("korva.prn"));
        ASSERT_NE(opened.job, nullptr) << opened.reason;
        EXPECT_EQ(opened.job->write("row\r\n"), "");
        fs::remove(dir_ / "korva.prn");
        if (replaced) {
            put("korva.prn", "another program's file\r\n");
        }
        EXPECT_EQ(opened.job->finish(), "it was removed or replaced meanwhile");
    }
    // Left in place, it finishes as ever.
    fs::remove(dir_ / "korva.prn");
    ReportDevice::Opened opened = files.open(path("korva.prn"));
    ASSERT_NE(opened.job, nullptr);
    EXPECT_EQ(opened.job->write("row\r\n"), "");
    EXPECT_EQ(opened.job->finish(), "");
}

// A long report has room on the disk taken ahead of its writes, and the room it did not fill
// given back when it is finished or dropped: the file takes no more of the disk than its
// bytes, and holds them exactly.
TEST_F(ReportFileLock, RoomTakenAheadIsGivenBack) {
    const std::string piece(1 << 20, 'x');
    const auto disk_bytes = [this] {
        struct stat info {};
        EXPECT_EQ(::stat(path("korva.prn").c_str(), &info), 0);
        return static_cast<std::uint64_t>(info.st_blocks) * 512;
    };
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "dropped");
        {
            ReportDevice::Opened opened = files.open(path("korva.prn"));
            ASSERT_NE(opened.job, nullptr) << opened.reason;
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(opened.job->write(piece), "");
            }
            if (disk_bytes() < 4 * piece.size()) {
                GTEST_SKIP() << "this file system takes no room ahead of writes";
            }
            ASSERT_EQ(opened.job->write("tail\r\n"), "");
            if (finished) {
                EXPECT_EQ(opened.job->finish(), "");
            }
        }
        EXPECT_EQ(fs::file_size(dir_ / "korva.prn"), 3 * piece.size() + 6);
        EXPECT_LT(disk_bytes(), 3 * piece.size() + 64 * 1024);
        EXPECT_EQ(contents("korva.prn"), piece + piece + piece + "tail\r\n");
    }
}

}  // namespace
}  // namespace korva::console
