// The read-back store: lines as the report wrote them, found from any line however long the
// report, nothing left in the temporary folder, and a full disk cutting the history short
// without losing what it kept.
#include "console/report_history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korva::console {
namespace {

using Lines = std::vector<std::string>;

std::string row(std::size_t n) {
    return "  " + std::to_string(n) + "   payment " + std::to_string(n * 7 % 1000) + ".25";
}

TEST(ReportHistory, KeepsLinesAsWrittenWithCrBeforeLineFeedDropped) {
    ReportHistory h;
    h.start();
    h.append("\r\n\r\nTitle\r\n");
    h.append("a\tb\r");  // a line written in two pieces, a CR of its own kept inside
    h.append("c\r\n");
    h.append("last, no line feed");
    EXPECT_EQ(h.line_count(), 5u);
    EXPECT_EQ(h.lines(0, 10), (Lines{"", "", "Title", "a\tb\rc", "last, no line feed"}));
    EXPECT_EQ(h.lines(3, 1), (Lines{"a\tb\rc"}));
    EXPECT_EQ(h.lines(4, 3), (Lines{"last, no line feed"}));
    EXPECT_TRUE(h.lines(5, 1).empty());
    EXPECT_FALSE(h.cut_short());
}

TEST(ReportHistory, FindsEveryPageOfALongReportWrittenInOddPieces) {
    ReportHistory h;
    h.start();
    constexpr std::size_t rows = 300000;
    std::string text;
    for (std::size_t n = 0; n < rows; ++n) {
        text += row(n) + "\r\n";
    }
    // Pieces of a size that splits rows, line ends and the file's own 256 KiB pieces.
    for (std::size_t at = 0; at < text.size(); at += 997) {
        h.append(std::string_view(text).substr(at, 997));
    }
    ASSERT_EQ(h.line_count(), rows);
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, ReportHistory::line_stride - 1,
                              ReportHistory::line_stride, 2 * ReportHistory::line_stride + 7,
                              std::size_t{123457}, rows - 24, rows - 1}) {
        const Lines page = h.lines(first, 24);
        ASSERT_EQ(page.size(), std::min<std::size_t>(24, rows - first)) << first;
        for (std::size_t i = 0; i < page.size(); ++i) {
            ASSERT_EQ(page[i], row(first + i)) << "line " << first + i;
        }
    }
}

// Runs of blank lines put several kept line starts close together; a line far longer than a
// stride of short ones puts none in a long stretch.
TEST(ReportHistory, FindsLinesAmongRunsOfBlankLinesAndVeryLongOnes) {
    std::vector<std::string> expected;
    std::string text;
    const auto add = [&](const std::string& line) {
        expected.push_back(line);
        text += line + "\n";
    };
    for (int part = 0; part < 3; ++part) {
        for (std::size_t n = 0; n < 3 * ReportHistory::line_stride + 5; ++n) {
            add("");
        }
        add(std::string(5000, 'x') + std::to_string(part));
        for (std::size_t n = 0; n < ReportHistory::line_stride + 9; ++n) {
            add(row(n));
        }
    }
    for (const std::size_t piece : {text.size(), std::size_t{301}}) {
        ReportHistory h;
        h.start();
        for (std::size_t at = 0; at < text.size(); at += piece) {
            h.append(std::string_view(text).substr(at, piece));
        }
        ASSERT_EQ(h.line_count(), expected.size());
        for (std::size_t first = 0; first < expected.size(); first += 37) {
            const Lines page = h.lines(first, 3);
            for (std::size_t i = 0; i < page.size(); ++i) {
                ASSERT_EQ(page[i], expected[first + i])
                    << "line " << first + i << ", pieces of " << piece;
            }
        }
    }
}

TEST(ReportHistory, StartForgetsTheLastReportAndLeavesNoFileBehind) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("korva-history-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", folder.c_str(), 1);
    {
        ReportHistory h;
        h.start();
        h.append("first report\n");
        h.start();
        h.append("second\n");
        EXPECT_EQ(h.lines(0, 5), (Lines{"second"}));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    // A folder that is missing or cannot be written: the text is kept in memory, and why
    // there is no file is said; with no room in memory either, nothing is kept, and why.
    const struct {
        std::string folder;
        std::size_t memory_room;
        std::string why;
    } cases[] = {
        {(folder / "missing").string(), 1024, "TMPDIR is missing"},
        {"/sys", 1024, "TMPDIR is not writable"},
        {(folder / "missing").string(), 0, "TMPDIR is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + std::to_string(c.memory_room));
        ::setenv("TMPDIR", c.folder.c_str(), 1);
        ReportHistory h(c.memory_room);
        h.start();
        h.append("text\n");
        EXPECT_EQ(h.why_in_memory(), c.why);
        EXPECT_EQ(h.cut_short(), c.memory_room == 0);
        EXPECT_EQ(h.lines(0, 2), c.memory_room == 0 ? Lines{} : Lines{"text"});
        EXPECT_EQ(h.why_cut(), c.memory_room == 0 ? c.why : "");
    }
    old != nullptr ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
    std::filesystem::remove_all(folder);
}

// A file size limit stands in for a full disk: the write fails (EFBIG, SIGXFSZ ignored).
TEST(ReportHistory, AFullDiskKeepsTheLinesWrittenBeforeIt) {
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 600000;  // two 256 KiB pieces and part of a third
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ReportHistory h;
    h.start();
    std::size_t written = 0;
    for (std::size_t n = 0; n < 60000; ++n) {
        h.append(row(n) + "\r\n");
        written += row(n).size() + 2;
    }
    const std::size_t count = h.line_count();
    const Lines tail = h.lines(count - 2, 5);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(h.cut_short());
    EXPECT_GT(count, 1000u);
    EXPECT_LT(count, 60000u);
    // Every line but the last is whole; the last is what the file kept of it.
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], row(count - 2));
    EXPECT_EQ(row(count - 1).rfind(tail[1], 0), 0u) << tail[1];
    EXPECT_EQ(h.lines(0, 1), (Lines{row(0)}));
}

// Where no temporary file can be made (the page has no file system), the text is kept in
// memory, every page of it found as from the file, up to the room it is given.
TEST(ReportHistory, WithoutATemporaryFileTheTextIsKeptInMemoryUpToItsRoom) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TMPDIR", "/nonexistent/korva-no-folder", 1);
    constexpr std::size_t rows = 20000;
    std::string text;
    for (std::size_t n = 0; n < rows; ++n) {
        text += row(n) + "\r\n";
    }
    const struct {
        std::size_t room;
        bool whole;
    } cases[] = {
        {4 * 1024 * 1024, true},
        {200000, false},
        {300000, false},  // more than a piece: the room counts what earlier pieces took
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        ReportHistory h(c.room);
        h.start();
        for (std::size_t at = 0; at < text.size(); at += 997) {
            h.append(std::string_view(text).substr(at, 997));
        }
        (void)h.flush();  // as at the pause
        EXPECT_EQ(h.cut_short(), !c.whole);
        const std::size_t count = h.line_count();
        if (c.whole) {
            ASSERT_EQ(count, rows);
        } else {
            // What the room held: every line but the last whole, the last the start of one.
            EXPECT_GT(count, 1000u);
            EXPECT_LT(count, rows);
            const Lines tail = h.lines(count - 1, 2);
            ASSERT_EQ(tail.size(), 1u);
            EXPECT_EQ(row(count - 1).rfind(tail[0], 0), 0u) << tail[0];
        }
        for (std::size_t first :
             {std::size_t{0}, ReportHistory::line_stride + 3, std::size_t{2700}, count - 25}) {
            const Lines page = h.lines(first, 24);
            ASSERT_EQ(page.size(), 24u) << first;
            for (std::size_t i = 0; i < page.size(); ++i) {
                ASSERT_EQ(page[i], row(first + i)) << "line " << first + i;
            }
        }
    }
    old != nullptr ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
}

// A small temporary folder (50 MiB free, as a tmpfs may have): the file keeps the report's
// start and stops where half the free space is left to other programs, whole lines readable
// up to there, and says why; written in whole pieces of 256 KiB, never one that ends inside.
TEST(ReportHistory, ASmallFolderKeepsTheStartAndLeavesHalfItsRoom) {
    constexpr std::uint64_t free_at_start = 50ULL << 20;
    std::vector<std::uint64_t> sizes;  // the file's size at each look
    ReportHistory h;
    h.measure_free_space([&sizes](int fd) -> std::optional<std::uint64_t> {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            return std::nullopt;
        }
        sizes.push_back(static_cast<std::uint64_t>(info.st_size));
        const auto used = static_cast<std::uint64_t>(info.st_blocks) * 512;
        return used < free_at_start ? free_at_start - used : 0;
    });
    h.start();
    const std::string run = [] {
        std::string text;
        for (std::size_t n = 0; n < 3000; ++n) {
            text += row(n) + "\r\n";
        }
        return text;
    }();
    std::uint64_t appended = 0;
    while (appended < 100ULL << 20) {
        h.append(run);
        appended += run.size();
    }
    EXPECT_TRUE(h.cut_short());
    EXPECT_EQ(h.why_cut(), "the temporary folder is nearly full");
    ASSERT_FALSE(sizes.empty());
    EXPECT_LE(sizes.back(), free_at_start / 2);
    EXPECT_GE(sizes.back(), free_at_start / 2 - (1 << 20));
    for (const std::uint64_t size : sizes) {
        if (size < sizes.back()) {
            EXPECT_EQ(size % (256 * 1024), 0u) << size;
        }
    }
    const std::size_t count = h.line_count();
    const Lines tail = h.lines(count - 2, 1);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0], row((count - 2) % 3000));
    EXPECT_EQ(h.lines(0, 1), (Lines{row(0)}));
}

// A long report's file takes its room on the disk steps ahead of its writes, each step far
// more than a piece, as the report's own file does, where the file system takes room ahead.
TEST(ReportHistory, TakesRoomForALongReportStepsAheadOfItsWrites) {
    std::string why;
    const int probe = open_unnamed_temp_file(why);
    ASSERT_GE(probe, 0) << why;
    const bool takes_room = ::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    ::close(probe);
    if (!takes_room) {
        GTEST_SKIP() << "the temporary folder's file system takes no room ahead";
    }
    int store = -1;
    ReportHistory h(ReportHistory::default_memory_room, [&store](std::string& why_not) {
        return store = open_unnamed_temp_file(why_not);
    });
    h.start();
    std::string text;
    for (std::size_t n = 0; n < 3000; ++n) {
        text += row(n) + "\r\n";
    }
    for (std::uint64_t appended = 0; appended < 16ULL << 20; appended += text.size()) {
        h.append(text);
    }
    EXPECT_FALSE(h.cut_short());
    struct stat info {};
    ASSERT_EQ(::fstat(store, &info), 0);
    EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512,
              static_cast<std::uint64_t>(info.st_size) + (2ULL << 20));
}

// A line the program tells while the report is kept starts a line of its own, also after a
// last row left open; and a write of nothing changes nothing, also right after a whole piece
// that ended inside a line.
TEST(ReportHistory, ToldLinesAndEmptyWritesKeepTheLinesAsTheScreenShowsThem) {
    ReportHistory h;
    h.start();
    std::string piece(256 * 1024 - 7, 'x');
    piece += "\npartly";  // a whole piece, its last line open
    h.append(piece);
    h.append("");
    h.append(" done\nlast row, open");
    h.append_line("The report was not printed (lp ended with status 3).");
    h.append("");
    EXPECT_EQ(h.line_count(), 4u);
    EXPECT_EQ(h.lines(1, 5), (Lines{"partly done", "last row, open",
                                    "The report was not printed (lp ended with status 3)."}));
}

}  // namespace
}  // namespace korva::console
