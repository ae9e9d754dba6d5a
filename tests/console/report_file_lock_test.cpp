// The disk files as reports meet them in a real folder: one report at a time in a file,
// whichever of its names (the file's own, a link to it) each report was sent to; the earlier
// report kept whole until the new one is finished, and then replaced whole, keeping what the
// user set on the file, with nothing of a report that was not finished left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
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

// What a report that is dropped (the program ended) or finished leaves in the folder, by what
// was there before and how much of the report went in: the earlier file until the finish,
// then the new report, whole; and no other file, ever.
TEST_F(ReportFileLock, EarlierReportStaysUntilTheNewOneIsFinished) {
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
        {"dropped written", "an earlier report\r\n", "row\r\n", false, "an earlier report\r\n"},
        {"dropped written, new", nullptr, "row\r\n", false, nullptr},
        {"finished, shorter", "an earlier report, long\r\n", "new\r\n", true, "new\r\n"},
        {"finished into an empty file", "", "new\r\n", true, "new\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        if (c.before != nullptr) {
            put("korva.prn", c.before);
        }
        {
            ReportDevice::Opened opened = files.open(path("korva.prn"));
            ASSERT_NE(opened.job, nullptr) << opened.reason;
            EXPECT_EQ(opened.job->write(c.written), "");
            if (c.before != nullptr) {
                EXPECT_EQ(contents("korva.prn"), c.before);  // written, not yet finished
            } else {
                EXPECT_FALSE(fs::exists(dir_ / "korva.prn"));
            }
            if (c.finished) {
                EXPECT_EQ(opened.job->finish(), "");
            }
        }
        EXPECT_EQ(fs::exists(dir_ / "korva.prn"), c.after != nullptr);
        if (c.after != nullptr) {
            EXPECT_EQ(contents("korva.prn"), c.after);
        }
        const auto entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
        EXPECT_EQ(entries, c.after != nullptr ? 1 : 0) << "a file left beside korva.prn";
    }
}

// A finished report keeps what the user set on the file it replaced: its mode, and a name that
// is a link stays a link, the file at its end replaced in that file's own folder. A link to no
// file yet gets a new file at its end, with the mode new files get, and only once finished.
TEST_F(ReportFileLock, AReplacedFileKeepsItsModeAndItsLink) {
    fs::create_directory(dir_ / "elsewhere");
    put("elsewhere/target.prn", "an earlier report\r\n");
    ASSERT_EQ(::chmod(path("elsewhere/target.prn").c_str(), 0640), 0);
    fs::create_symlink("elsewhere/target.prn", dir_ / "korva.prn");
    ReportDevice::Opened opened = files.open(path("korva.prn"));
    ASSERT_NE(opened.job, nullptr) << opened.reason;
    EXPECT_EQ(opened.job->write("new\r\n"), "");
    EXPECT_EQ(opened.job->finish(), "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "korva.prn")));
    EXPECT_EQ(contents("elsewhere/target.prn"), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path("elsewhere/target.prn").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    const mode_t mask = ::umask(027);
    fs::create_symlink("made.prn", dir_ / "link.prn");
    for (const bool finished : {false, true}) {
        opened = files.open(path("link.prn"));
        ASSERT_NE(opened.job, nullptr) << opened.reason;
        EXPECT_FALSE(fs::exists(dir_ / "made.prn"));
        if (finished) {
            EXPECT_EQ(opened.job->finish(), "");
        }
        opened.job.reset();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "link.prn")));
        EXPECT_EQ(fs::exists(dir_ / "made.prn"), finished);
    }
    ::umask(mask);
    ASSERT_EQ(::stat(path("made.prn").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A file with another hard link: the name the report was sent to gets the new report, and
// the other name keeps the earlier one.
TEST_F(ReportFileLock, AnotherHardLinkKeepsTheEarlierReport) {
    put("korva.prn", "an earlier report\r\n");
    fs::create_hard_link(dir_ / "korva.prn", dir_ / "kept.prn");
    ReportDevice::Opened opened = files.open(path("korva.prn"));
    ASSERT_NE(opened.job, nullptr) << opened.reason;
    EXPECT_EQ(opened.job->write("new\r\n"), "");
    EXPECT_EQ(opened.job->finish(), "");
    EXPECT_EQ(contents("korva.prn"), "new\r\n");
    EXPECT_EQ(contents("kept.prn"), "an earlier report\r\n");
}

// The folder replaced by another program between its open and its lock: the lock taken is
// not on the folder of that name, so the name is opened again, and the report goes to the
// folder that has the name now, which stays locked while the report is written.
TEST_F(ReportFileLock, AFolderReplacedBetweenItsOpenAndItsLockIsOpenedAgain) {
    fs::create_directory(dir_ / "reports");
    int calls = 0;
    files.between_open_and_lock([this, &calls] {
        if (++calls == 1) {
            fs::rename(dir_ / "reports", dir_ / "moved");
            fs::create_directory(dir_ / "reports");
        }
    });
    ReportDevice::Opened opened = files.open(path("reports/korva.prn"));
    ASSERT_NE(opened.job, nullptr) << opened.reason;
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(files.open(path("reports/korva.prn")).in_use);
    EXPECT_FALSE(files.open(path("moved/korva.prn")).in_use);
    EXPECT_EQ(opened.job->write("new\r\n"), "");
    EXPECT_EQ(opened.job->finish(), "");
    EXPECT_EQ(contents("reports/korva.prn"), "new\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "moved/korva.prn"));
}

// A file removed or replaced by another program while the report was written does not keep
// the report out: the finished report takes the name whole, as it would have a moment later.
TEST_F(ReportFileLock, AFileRemovedOrReplacedMeanwhileGetsTheReport) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        put("korva.prn", "an earlier report\r\n");
        ReportDevice::Opened opened = files.open(path("korva.prn"));
        ASSERT_NE(opened.job, nullptr) << opened.reason;
        EXPECT_EQ(opened.job->write("row\r\n"), "");
        fs::remove(dir_ / "korva.prn");
        if (replaced) {
            put("korva.prn", "another program's file\r\n");
        }
        EXPECT_EQ(opened.job->finish(), "");
        EXPECT_EQ(contents("korva.prn"), "row\r\n");
    }
}

// A long report has room on the disk taken ahead of its writes, and the room it did not fill
// given back when it is finished: the file takes no more of the disk than its bytes, and holds
// them exactly.
TEST_F(ReportFileLock, RoomTakenAheadIsGivenBack) {
    const std::string piece(1 << 20, 'x');
    ReportDevice::Opened opened = files.open(path("korva.prn"));
    ASSERT_NE(opened.job, nullptr) << opened.reason;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(opened.job->write(piece), "");
    }
    ASSERT_EQ(opened.job->write("tail\r\n"), "");
    EXPECT_EQ(opened.job->finish(), "");
    struct stat info {};
    ASSERT_EQ(::stat(path("korva.prn").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 3 * piece.size() + 6);
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 3 * piece.size() + 64 * 1024);
    EXPECT_EQ(contents("korva.prn"), piece + piece + piece + "tail\r\n");
}

// A long report replacing a long one, its data sent to the disk as it is written and the
// earlier report let go of once it is replaced: until the new one is finished the earlier is
// there whole; a report dropped in the middle, or whose write fails (a file size limit stands
// in for a full disk), leaves it as it was, and shows again just the bytes the file took; a
// finished one is there whole, and the next report replaces it in turn.
TEST_F(ReportFileLock, ALongReportReplacesALongOneWholeOrNotAtAll) {
    const std::string earlier(17 << 20, 'e');
    const std::string piece(256 << 10, 'n');
    const struct {
        const char* name;
        int pieces;
        std::size_t size_limit;  // 0: none
        bool finished;
    } cases[] = {
        {"dropped after 8 MiB", 32, 0, false},
        {"a write failed at 10 MiB", 48, (10 << 20) + 1000, false},
        {"finished at 20 MiB", 80, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        put("korva.prn", earlier);
        struct rlimit old_limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        {
            ReportDevice::Opened opened = files.open(path("korva.prn"));
            ASSERT_NE(opened.job, nullptr) << opened.reason;
            if (c.size_limit != 0) {
                struct rlimit limit = old_limit;
                limit.rlim_cur = c.size_limit;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            }
            std::size_t taken = 0;
            std::string failed;
            for (int k = 0; k < c.pieces && failed.empty(); ++k) {
                failed = opened.job->write(piece);
                taken += failed.empty() ? piece.size() : 0;
            }
            ::setrlimit(RLIMIT_FSIZE, &old_limit);
            EXPECT_EQ(failed, c.size_limit != 0 ? "file too large" : "");
            EXPECT_EQ(taken, c.size_limit != 0 ? c.size_limit / piece.size() * piece.size()
                                               : c.pieces * piece.size());
            EXPECT_EQ(contents("korva.prn"), earlier) << "not yet finished";
            std::size_t shown = 0;
            EXPECT_EQ(opened.job->replay([&shown](std::string_view part) { shown += part.size(); }),
                      "");
            EXPECT_EQ(shown, taken);
            if (c.finished) {
                EXPECT_EQ(opened.job->finish(), "");
                EXPECT_EQ(contents("korva.prn"), std::string(taken, 'n'));
            }
        }
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(contents("korva.prn"),
                  c.finished ? std::string(c.pieces * piece.size(), 'n') : earlier);
        const auto entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
        EXPECT_EQ(entries, 1) << "a file left beside korva.prn";
        if (c.finished) {
            ReportDevice::Opened next = files.open(path("korva.prn"));
            ASSERT_NE(next.job, nullptr) << next.reason;
            EXPECT_EQ(next.job->write(earlier), "");
            EXPECT_EQ(next.job->finish(), "");
            EXPECT_EQ(contents("korva.prn"), earlier);
        }
    }
}

// Where the file system makes no unnamed files, the new file is made under a hidden name
// beside the earlier one: it is there while the report is written, gone again when the report
// is dropped, and korva.prn's when it is finished; the earlier file is as it was until then.
TEST_F(ReportFileLock, AHiddenNewFileIsGoneWhenTheReportIsDroppedOrFinished) {
    files.make_named_files();
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "dropped");
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        put("korva.prn", "an earlier report\r\n");
        {
            ReportDevice::Opened opened = files.open(path("korva.prn"));
            ASSERT_NE(opened.job, nullptr) << opened.reason;
            EXPECT_EQ(opened.job->write("new\r\n"), "");
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
            EXPECT_EQ(contents("korva.prn"), "an earlier report\r\n");
            if (finished) {
                EXPECT_EQ(opened.job->finish(), "");
            }
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
        EXPECT_EQ(contents("korva.prn"), finished ? "new\r\n" : "an earlier report\r\n");
    }
}

}  // namespace
}  // namespace korva::console
