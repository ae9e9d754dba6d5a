// The pause after a report on the screen pages back through every line the report showed, and
// any other key gives the screen back as it was and is read as usual. Nowhere else do the
// paging keys do anything.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"

namespace korva::console {
namespace {

using korva::testing::row_utf8;

const std::string page_up = "\x1b[5~";
const std::string page_down = "\x1b[6~";
const std::string up = "\x1b[A";
const std::string down = "\x1bOB";  // SS3, as some terminals send it
const std::string home = "\x1b[H";
const std::string end = "\x1b[4~";

std::string row_text(int n) {
    return "\t\t" + std::to_string(n) + "   interest " + std::to_string(n * 3) + ".50";
}
std::string row_shown(int n) {  // as the screen shows it: tabs to column 16
    return std::string(16, ' ') + std::to_string(n) + "   interest " + std::to_string(n * 3) +
           ".50";
}

// A report of `rows` rows on the screen (a heading line, then one row a line), then its pause
// ("PRESS RETURN", read as the pause reads it) with `keys` typed, on a host of type `Keys`.
template <typename Keys = ScriptedHost>
struct ReportAtPause {
    explicit ReportAtPause(int rows, const std::string& keys,
                           const char* destination = "con:", ReportDevice* printer = nullptr)
        : host(keys) {
        host.keep_screens = true;
        host.printer_device = printer;
        OutputChannel channel = console.open_channel(destination);
        console.channel_write(channel, "HEADING\n");
        for (int n = 1; n <= rows; ++n) {
            console.channel_printf(channel, "%s\n", row_text(n).c_str());
        }
        console.close_channel(channel);
        console.console_write("\n\tPRESS RETURN");
        console.offer_read_back();
        assigned = console.console_scan("%c", &answer);
    }
    Keys host;
    Console console{host};
    int assigned = 0;
    char answer = 0;
};

TEST(ReadBack, PagesFromTheFirstLineToTheLastAndGivesTheScreenBackOnEnter) {
    // Screens at each wait: [0] the pause, then one after each paging key, the last one
    // before Enter.
    ReportAtPause<> r(360, page_up + home + down + page_down + end + down + up + "\r");
    const std::vector<Grid>& at = r.host.screens;
    ASSERT_EQ(at.size(), 8u);
    const Grid& pause = at[0];
    // The bottom row tells of the read-back, at its right end.
    EXPECT_EQ(row_utf8(pause, 24),
              "        PRESS RETURN" + std::string(29, ' ') + "PgUp or b reads the report back");
    EXPECT_EQ(row_utf8(pause, 23), "");
    EXPECT_EQ(row_utf8(pause, 22), row_shown(360));

    // 361 lines; the screen holds 24 of them above the status line.
    const auto shows_from = [](const Grid& g, int first_line) {
        for (int row = 0; row < 24; ++row) {
            const int line = first_line + row;  // line 1 is the heading, line n+1 row n
            const std::string expected = line == 1 ? "HEADING" : row_shown(line - 1);
            if (row_utf8(g, row) != expected) {
                return ::testing::AssertionFailure()
                       << "row " << row << ": " << row_utf8(g, row) << " / " << expected;
            }
        }
        return ::testing::AssertionSuccess();
    };
    const auto status = [](int first, int last) {
        return "Lines " + std::to_string(first) + "-" + std::to_string(last) +
               " of 361. PgUp PgDn Home End to read, Enter to go on";
    };
    EXPECT_TRUE(shows_from(at[1], 314));  // PgUp: a page above the last one
    EXPECT_EQ(row_utf8(at[1], 24), status(314, 337));
    // The cursor, hidden, waits at the status line's end.
    EXPECT_EQ(at[1].cursor_row, 24);
    EXPECT_EQ(at[1].cursor_column, static_cast<int>(status(314, 337).size()));
    EXPECT_TRUE(shows_from(at[2], 1));  // Home
    EXPECT_EQ(row_utf8(at[2], 24), status(1, 24));
    EXPECT_TRUE(shows_from(at[3], 2));    // Down
    EXPECT_TRUE(shows_from(at[4], 26));   // PgDn
    EXPECT_TRUE(shows_from(at[5], 338));  // End
    EXPECT_EQ(row_utf8(at[5], 24), status(338, 361));
    EXPECT_TRUE(shows_from(at[6], 338));  // Down on the last page: no line past the end
    EXPECT_EQ(row_utf8(at[6], 24), status(338, 361));
    EXPECT_TRUE(shows_from(at[7], 337));  // Up
    EXPECT_FALSE(at[7].cursor_visible);

    // Enter: the pause's screen as it was, then the line is read as usual.
    Grid after = r.console.grid();
    EXPECT_EQ(r.assigned, -1);  // an empty line
    for (int row = 0; row < 23; ++row) {
        EXPECT_EQ(row_utf8(after, row), row_utf8(pause, row + 1)) << row;  // Enter scrolled it
    }
    EXPECT_EQ(row_utf8(after, 23), "        PRESS RETURN");  // the hint went with the pause
    EXPECT_TRUE(after.cursor_visible);
}

// The keys of a pager and of a mouse wheel: the first line each sequence leaves on the page of
// a report of 101 lines (the last page starts at line 78).
TEST(ReadBack, PagerKeys) {
    struct Case {
        std::string keys;
        int first_line;
    };
    const Case cases[] = {
        {"g", 1},      {"gG", 78},   {"g ", 25},   {"g\x06", 25}, {"g b", 1},
        {"g \x02", 1}, {"gj", 2},    {"g\x05", 2}, {"gjk", 1},    {"gj\x19", 1},
        {"k", 77},     {"\x19", 77}, {"b", 54},    {"j", 78},     {end + "g", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        ReportAtPause<> r(100, k.keys + "\r");
        ASSERT_GE(r.host.screens.size(), 2u);
        const Grid& last_page = r.host.screens.back();  // as the Enter found it
        const std::string first =
            "Lines " + std::to_string(k.first_line) + "-" + std::to_string(k.first_line + 23);
        EXPECT_EQ(row_utf8(last_page, 24).rfind(first + " of 101.", 0), 0u)
            << row_utf8(last_page, 24);
        EXPECT_EQ(r.assigned, -1);  // the pause read an empty line: none of them was typed
    }
}

// Space and the letters are text once something is typed on the pause's line; the keys that
// are no characters still page. A report that fits the screen has no hint.
TEST(ReadBack, LettersAreTypedAfterTextAndShortReportsHaveNoHint) {
    ReportAtPause<> typed(100, "xb \x05\r");
    ASSERT_EQ(typed.host.screens.size(), 5u);                                  // before each key
    EXPECT_EQ(row_utf8(typed.host.screens[3], 24), "        PRESS RETURNxb");  // the hint went
    EXPECT_EQ(row_utf8(typed.host.screens[4], 24).rfind("Lines 78-101 of 101.", 0), 0u);
    EXPECT_EQ(typed.answer, 'x');

    ReportAtPause<> short_report(10, "\r");
    EXPECT_EQ(row_utf8(short_report.host.screens[0], 12), "        PRESS RETURN");
    EXPECT_EQ(row_utf8(short_report.host.screens[0], 24), "");
}

TEST(ReadBack, ATypedAnswerGivesTheScreenBackAndIsReadAsUsual) {
    ReportAtPause<> r(100, home + "x\r");
    ASSERT_EQ(r.host.screens.size(), 3u);
    EXPECT_EQ(row_utf8(r.host.screens[1], 0), "HEADING");
    EXPECT_EQ(r.assigned, 1);
    EXPECT_EQ(r.answer, 'x');
    // The x was echoed on the pause's own row, as it is without paging.
    EXPECT_EQ(row_utf8(r.host.screens[2], 24), "        PRESS RETURNx");
}

TEST(ReadBack, PagesTheStartOfAMillionRowReport) {
    ReportAtPause<> r(1000000, home + down + "\r");
    ASSERT_EQ(r.host.screens.size(), 3u);
    EXPECT_EQ(row_utf8(r.host.screens[1], 0), "HEADING");
    EXPECT_EQ(row_utf8(r.host.screens[1], 23), row_shown(23));
    EXPECT_EQ(row_utf8(r.host.screens[1], 24),
              "Lines 1-24 of 1000001. PgUp PgDn Home End to read, Enter to go on");
    EXPECT_EQ(row_utf8(r.host.screens[2], 0), row_shown(1));
}

// A printer that is not there: the report is shown in its place, and the line that says so
// (soon scrolled away by a long report) is the first line its pause reads back.
class AbsentPrinter : public ReportDevice {
  public:
    Opened open(std::string_view) override {
        Opened opened;
        opened.absent = true;
        opened.reason = "No printer command (lp) was found";
        return opened;
    }
};

TEST(ReadBack, TheLineThatToldWhyTheReportIsHereIsReadBackWithIt) {
    AbsentPrinter printer;
    ReportAtPause<> r(200, home + "\r", "prn:", &printer);
    ASSERT_EQ(r.host.screens.size(), 2u);
    const Grid& first_page = r.host.screens[1];
    EXPECT_EQ(row_utf8(first_page, 0),
              "No printer command (lp) was found; the report is shown here.");
    EXPECT_EQ(row_utf8(first_page, 1), "HEADING");
    EXPECT_EQ(row_utf8(first_page, 2), row_shown(1));
    EXPECT_EQ(row_utf8(first_page, 24),
              "Lines 1-24 of 202. PgUp PgDn Home End to read, Enter to go on");
}

// A temporary folder with little room keeps only the report's start: the status line says so
// and still fits its row, with how to go on in it.
TEST(ReadBack, AReportKeptOnlyInPartSaysSoOnOneRow) {
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 200000;  // a full disk, for the history's file
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ReportAtPause<> r(20000, home + "\r");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_EQ(r.host.screens.size(), 2u);
    const std::string status = row_utf8(r.host.screens[1], 24);
    EXPECT_EQ(status.rfind("Lines 1-24 of ", 0), 0u) << status;
    EXPECT_NE(status.find(" (no room for the rest). "), std::string::npos) << status;
    EXPECT_TRUE(status.ends_with("Enter to go on")) << status;
    EXPECT_LE(status.size(), 80u);
    EXPECT_EQ(row_utf8(r.host.screens[1], 0), "HEADING");
}

// The input ends, or Ctrl-C ends the program, while a page of the read-back is on the screen:
// the screen left behind is the pause's.
TEST(ReadBack, TheProgramEndedWhileReadingBackLeavesThePausesScreen) {
    for (const std::string& last_key : {std::string(), std::string("\x03")}) {
        SCOPED_TRACE(last_key.empty() ? "end of input" : "Ctrl-C");
        ScriptedHost host(page_up + home + last_key);
        host.keep_screens = true;
        Console console(host);
        OutputChannel channel = console.open_channel("con:");
        for (int n = 1; n <= 100; ++n) {
            console.channel_printf(channel, "%s\n", row_text(n).c_str());
        }
        console.close_channel(channel);
        console.console_write("\n\tPRESS RETURN");
        console.offer_read_back();
        char answer = 0;
        bool ended = false;
        try {
            (void)console.console_scan("%c", &answer);
        } catch (const InputEnded&) {
            ended = true;
        } catch (const Interrupted&) {
            ended = true;
        }
        ASSERT_TRUE(ended);
        ASSERT_EQ(host.screens.size(), 3u);
        EXPECT_EQ(row_utf8(host.screens[2], 0), row_shown(1));  // the read-back was on
        for (int row = 0; row < screen_rows; ++row) {
            EXPECT_EQ(row_utf8(console.grid(), row), row_utf8(host.screens[0], row)) << row;
        }
        EXPECT_TRUE(console.grid().cursor_visible);
    }
}

TEST(ReadBack, PagingKeysDoNothingAwayFromTheReportsPause) {
    // Away from a pause Home edits the answer: "7", Home, "1" is 17.
    ScriptedHost host(page_up + home + "7" + home + "1\r" + page_up + "\r");
    host.keep_screens = true;
    Console console(host);
    OutputChannel channel = console.open_channel("con:");
    console.channel_write(channel, "a report line\n");
    console.close_channel(channel);
    console.console_write("Number? ");
    float number = 0;
    ASSERT_EQ(console.console_scan("%f", &number), 1);  // no pause offered: nothing pages
    EXPECT_EQ(number, 17.0f);
    // Offered to a read that a pending rest answers, and so not to the read after it.
    ScriptedHost host2(std::string("ab\r") + home + "\r");
    host2.keep_screens = true;
    Console console2(host2);
    OutputChannel channel2 = console2.open_channel("con:");
    console2.channel_write(channel2, "a report line\n");
    console2.close_channel(channel2);
    char first = 0;
    ASSERT_EQ(console2.console_scan("%c", &first), 1);  // leaves "b" pending
    console2.offer_read_back();
    char second = 0;
    ASSERT_EQ(console2.console_scan("%c", &second), 1);
    EXPECT_EQ(second, 'b');
    char third = 0;
    (void)console2.console_scan("%c", &third);
    for (const Grid& g : host.screens) {
        EXPECT_NE(row_utf8(g, 24).rfind("Lines ", 0), 0u);
    }
    for (const Grid& g : host2.screens) {
        EXPECT_NE(row_utf8(g, 24).rfind("Lines ", 0), 0u);
    }
}

// A window of 24 rows sees the screen from its second row while the cursor is on the bottom
// one: a page there is 23 lines, from the second row, so that the first line shown is seen.
TEST(ReadBack, AWindowOf24RowsSeesEveryLineOfItsPage) {
    struct SmallWindow : ScriptedHost {
        using ScriptedHost::ScriptedHost;
        int rows_shown() const override { return 24; }
    };
    ReportAtPause<SmallWindow> r(100, home + page_down + "\r");
    const std::vector<Grid>& at = r.host.screens;
    ASSERT_EQ(at.size(), 3u);
    const Grid& top = at[1];
    EXPECT_EQ(row_utf8(top, 0), "");
    EXPECT_EQ(row_utf8(top, 1), "HEADING");
    EXPECT_EQ(row_utf8(top, 23), row_shown(22));
    EXPECT_EQ(row_utf8(top, 24), "Lines 1-23 of 101. PgUp PgDn Home End to read, Enter to go on");
    EXPECT_EQ(row_utf8(at[2], 1), row_shown(23));  // PgDn: the next 23 lines
}

// A window taller than the screen is a page as tall as itself: 42 lines above the status line
// on its bottom row, below the screen; giving the pause back takes the rows below away again.
TEST(ReadBack, ATallerWindowPagesThroughItsWholeHeight) {
    struct TallWindow : ScriptedHost {
        using ScriptedHost::ScriptedHost;
        int window_rows() const override { return 43; }
    };
    ReportAtPause<TallWindow> r(100, home + page_down + down + "\r");
    const std::vector<Grid>& at = r.host.screens;
    ASSERT_EQ(at.size(), 4u);
    const Grid& top = at[1];
    ASSERT_EQ(top.rows(), 43);
    EXPECT_EQ(row_utf8(top, 0), "HEADING");
    EXPECT_EQ(row_utf8(top, 24), row_shown(24));
    EXPECT_EQ(row_utf8(top, 41), row_shown(41));
    EXPECT_EQ(row_utf8(top, 42), "Lines 1-42 of 101. PgUp PgDn Home End to read, Enter to go on");
    EXPECT_EQ(top.cursor_row, 42);
    EXPECT_EQ(row_utf8(at[2], 0), row_shown(42));  // PgDn: the next 42 lines
    EXPECT_EQ(row_utf8(at[3], 42),
              "Lines 44-85 of 101. PgUp PgDn Home End to read, Enter to go on");
    EXPECT_EQ(r.console.grid().rows(), screen_rows);
    EXPECT_EQ(row_utf8(r.console.grid(), 23), "        PRESS RETURN");
}

// The pause after an ended report is the last that pages back through it: its text goes with
// that pause. With no screen to page on (a transcript), nothing is kept at all.
TEST(ReadBack, KeptUntilTheReportsLastPauseAndNotWithoutAScreen) {
    for (const bool transcript : {false, true}) {
        SCOPED_TRACE(transcript ? "transcript" : "screen");
        ScriptedHost host(home + "\r" + home + "\r");
        host.keep_screens = true;
        host.set_transcript(transcript);
        Console console(host);
        OutputChannel channel = console.open_channel("con:");
        console.channel_write(channel, "HEADING\nrow\n");
        console.close_channel(channel);
        char answer = 0;
        for (int pause = 0; pause < 2; ++pause) {
            console.console_write("\n\tPRESS RETURN");
            console.offer_read_back();
            (void)console.console_scan("%c", &answer);
        }
        // Screens at each key: the first pause's Home pages only on a screen; the second
        // pause's Home has nothing left to page.
        ASSERT_EQ(host.screens.size(), 4u);
        const auto paged = [](const Grid& g) { return row_utf8(g, 24).rfind("Lines ", 0) == 0; };
        EXPECT_EQ(paged(host.screens[1]), !transcript);
        EXPECT_FALSE(paged(host.screens[3]));
    }
}

// With TMPDIR missing or not writable the report is kept in memory and pages back as ever;
// with no room to keep any of it, the pause says so at once, and says why, and the next key
// gives the screen back.
TEST(ReadBack, NoTemporaryFolderOrNoRoomIsSaidAtThePause) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    for (const char* folder : {"/nonexistent/korva-no-room", "/sys"}) {
        SCOPED_TRACE(folder);
        ::setenv("TMPDIR", folder, 1);
        ReportAtPause<> r(30, home + "\r");
        ASSERT_EQ(r.host.screens.size(), 2u);
        // Kept in memory, the report can be read back, and the pause says so.
        EXPECT_EQ(
            row_utf8(r.host.screens[0], 24),
            "        PRESS RETURN                             PgUp or b reads the report back");
        EXPECT_EQ(row_utf8(r.host.screens[1], 24),
                  "Lines 1-24 of 31. PgUp PgDn Home End to read, Enter to go on");
    }
    old != nullptr ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");

    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 0;  // a disk with no room at all, for the history's file
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const ReportAtPause<> r(30, home + "\r");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(r.host.screens.size(), 2u);  // at the pause, and at Enter after Home
    // Above the pause's own words, which are on the bottom row.
    for (const Grid& at : r.host.screens) {
        EXPECT_EQ(row_utf8(at, 23),
                  "Nothing of this report can be read back (file too large); Enter goes on.");
        EXPECT_EQ(row_utf8(at, 24), "        PRESS RETURN");
        EXPECT_EQ(row_utf8(at, 22), row_shown(30));  // the screen is the pause's
    }
    EXPECT_EQ(r.assigned, -1);
    EXPECT_EQ(row_utf8(r.console.grid(), 23), "        PRESS RETURN");
}

}  // namespace
}  // namespace korva::console
