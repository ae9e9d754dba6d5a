// The read-back at a report's pause on a real terminal, in both editions: a schedule longer than
// the screen paged back to its first line and forward to its last, every row read off the pane
// and held against the figures the report prints; a key that is not for paging gives the pause
// its screen back as it was, and the dialogue goes on. A report of a million rows pages from its
// start, and a report the printer refused keeps its reason in view at the pause and at both ends
// of the read-back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"

namespace korva::e2e {
namespace {

using namespace std::chrono_literals;
using korva::testing::TempFolder;
using korva::testing::TmuxSession;

constexpr int status_row = 24;
constexpr int page_rows = 24;

std::string dump(const TmuxSession::Screen& screen) {
    std::string text = "the pane shows:\n";
    for (std::size_t row = 0; row < screen.size(); ++row) {
        text += (row < 10 ? " " : "") + std::to_string(row) + "|" + screen[row] + "\n";
    }
    return text;
}

// A pause's row after a report longer than the screen: its text, and at the row's right end the
// line that tells how to read the report back.
std::string with_hint(const std::string& pause) {
    const std::string hint = "PgUp or b reads the report back";
    return pause + std::string(80 - hint.size() - pause.size(), ' ') + hint;
}

// A question on the pane and the answer typed to it (Enter after it).
struct Exchange {
    std::string shown;
    std::string typed;
};

void converse(TmuxSession& s, const std::vector<Exchange>& steps) {
    for (const Exchange& step : steps) {
        ASSERT_TRUE(s.wait_for_text(step.shown, 60s)) << "waiting for " << step.shown << "\n"
                                                      << dump(s.screen());
        if (!step.typed.empty()) {
            s.type(step.typed);
        }
        s.press("Enter");
    }
}

// The status line of the read-back: "Lines 1-24 of 384. ..." as its three numbers.
struct Status {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t total = 0;
};

std::optional<Status> status_of(const std::string& row) {
    Status st;
    int used = 0;
    if (std::sscanf(row.c_str(), "Lines %zu-%zu of %zu.%n", &st.first, &st.last, &st.total,
                    &used) != 3 ||
        used == 0 || !row.ends_with("PgUp PgDn Home End to read, Enter to go on")) {
        return std::nullopt;
    }
    return st;
}

// The words of a line, split at blanks.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

bool is_amount(const std::string& word) {
    const std::size_t point = word.find('.');
    return point != std::string::npos && point + 3 == word.size() && point > 0 &&
           word.find_first_not_of("-0123456789.") == std::string::npos;
}

// A schedule row: its number, then (after a month's name in a dated schedule) interest,
// principal and balance, and in a fixed-principal note the whole payment after them.
struct Row {
    long number;
    std::vector<std::string> figures;
};

std::optional<Row> row_of(const std::string& line, std::size_t figure_count) {
    const std::vector<std::string> w = words(line);
    if (w.size() < figure_count + 1 || w[0].find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const std::vector<std::string> figures(w.end() - static_cast<long>(figure_count), w.end());
    for (const std::string& figure : figures) {
        if (!is_amount(figure)) {
            return std::nullopt;
        }
    }
    if (w.size() > figure_count + 2) {
        return std::nullopt;
    }
    return Row{std::stol(w[0]), figures};
}

// A read-back driven from the pane: each key's page waited for by its status line, and every
// line read kept by its number, so that a line read twice must read the same.
class ReadBack {
  public:
    explicit ReadBack(TmuxSession& s) : s_(s) {}

    // Presses `key` and waits for the page whose first line is `first` (0: any page).
    ::testing::AssertionResult press(const std::string& key, std::size_t first = 0) {
        s_.press(key);
        std::optional<Status> shown;
        TmuxSession::Screen screen;
        const bool ready = s_.wait_for([&](const TmuxSession::Screen& now) {
            shown = status_of(now[status_row]);
            screen = now;
            return shown && (first == 0 || shown->first == first);
        });
        if (!ready) {
            return ::testing::AssertionFailure()
                   << "no page from line " << first << " after " << key << "\n"
                   << dump(screen);
        }
        status = *shown;
        if (status.last - status.first + 1 != std::min<std::size_t>(page_rows, status.total)) {
            return ::testing::AssertionFailure() << "a page of the wrong size\n" << dump(screen);
        }
        for (std::size_t line = status.first; line <= status.last; ++line) {
            const std::string& text = screen[line - status.first];
            const auto [at, fresh] = lines.emplace(line, text);
            if (!fresh && at->second != text) {
                return ::testing::AssertionFailure() << "line " << line << " read |" << at->second
                                                     << "| before, |" << text << "| now\n"
                                                     << dump(screen);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The top line a page key leads to from the page shown now.
    std::size_t page_above() const {
        return status.first > page_rows ? status.first - page_rows : 1;
    }
    std::size_t page_below() const {
        const std::size_t last_top = status.total - page_rows + 1;
        return std::min(status.first + page_rows, last_top);
    }

    Status status;
    std::map<std::size_t, std::string> lines;  // by number, from 1

  private:
    TmuxSession& s_;
};

struct KnownRow {
    long number;
    std::vector<std::string> figures;
};

struct Edition {
    const char* name;
    const char* program;
    std::vector<Exchange> to_pause;  // from the start to the schedule's pause
    std::string pause;
    std::vector<Exchange> after_pause;  // from its Enter to the end of the program
};

// 100000 at .12 for 30 years, monthly: rows worked out on their own from the loan arithmetic
// (the payment and each period's interest and principal as 32-bit floats, the balance a double).
const std::vector<KnownRow> thirty_year_rows = {
    {1, {"1000.00", "28.61", "99971.39"}},   {2, {"999.71", "28.90", "99942.49"}},
    {12, {"996.69", "31.92", "99637.12"}},   {181, {"857.06", "171.56", "85534.17"}},
    {348, {"124.81", "903.80", "11577.21"}}, {360, {"10.19", "1018.43", "0.11"}},
};

// The screen edition's monthly loan, from its start to the schedule sent to `destination`.
std::vector<Exchange> korvascr_thirty_years(const std::string& destination) {
    return {{"Press ENTER to start", ""},
            {"Please Enter Your Selection", "1"},
            {"Who is this Report Prepared for?", "Jo Smith"},
            {"Enter Interest Rate:", "12"},
            {"Enter the Period in Years:", "30"},
            {"(P)ayment or (L)oan Amount", "L"},
            {"Enter Loan Amount:", "100000"},
            {"Do You Wish to Change Any Variables?", "N"},
            {"Printer, Disk File or Monitor", destination},
            {"Do You Want A Complete Amortization Schedule?", "Y"},
            {"What year does the Loan Start", "2020"},
            {"What month number is the first payment?", "1"}};
}

std::vector<Edition> editions() {
    std::vector<Edition> out;
#ifdef KORVA_PROGRAM
    out.push_back({"korva",
                   KORVA_PROGRAM,
                   {{"Press ENTER to start", ""},
                    {"Please Enter Your Selection", "1"},
                    {"Who is this Report Prepared for?", "Jo Smith"},
                    {"Enter Loan Amount:", "100000"},
                    {"Enter Interest Rate:", ".12"},
                    {"Enter the Period in Years:", "30"},
                    {"Do you wish the output to go to the printer?", "n"},
                    {"Do You Wish to Change Any Variables?", "n"},
                    {"Do You Want A Complete Amortization Schedule?", "y"}},
                   "        PRESS RETURN TO CONTINUE",
                   {{"Do You Want A Period Summary Schedule?", "n"},
                    {"Would you like to return to the main menu?", "n"}}});
#endif
#ifdef KORVASCR_PROGRAM
    out.push_back({"korvascr",
                   KORVASCR_PROGRAM,
                   korvascr_thirty_years("M"),
                   "                     PRESS RETURN TO CONTINUE",
                   {{"Do You Want A Period Summary Schedule?", "N"},
                    {"Would you like to return to the main menu?", "Y"},
                    {"Please Enter Your Selection", "6"}}});
#endif
    return out;
}

// Types the edition's answers up to its report's pause, and waits for the pause with its hint.
void to_pause(TmuxSession& s, const Edition& edition) {
    ASSERT_NO_FATAL_FAILURE(converse(s, edition.to_pause));
    ASSERT_TRUE(s.wait_for(
        [&](const TmuxSession::Screen& screen) {
            return screen[status_row] == with_hint(edition.pause);
        },
        60s))
        << dump(s.screen());
}

class ReadBackE2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    static void expect_clean_end(const TmuxSession& s) {
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the program did not end\n" << dump(s.screen());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(s.modes_after(), s.modes_before()) << "terminal modes not restored";
    }
};

TEST_F(ReadBackE2eTest, ThirtyYearScheduleReadBackToItsFirstRowAndForwardAgain) {
    for (const Edition& edition : editions()) {
        SCOPED_TRACE(edition.name);
        TmuxSession::Options options;
        options.program = edition.program;
        TmuxSession s(options);
        ASSERT_NO_FATAL_FAILURE(to_pause(s, edition));
        const TmuxSession::Screen pause_screen = s.screen();
        const TmuxSession::Cursor pause_cursor = s.cursor();

        // Up from the end of the report a line, then a page at a time to its first line.
        ReadBack r(s);
        ASSERT_TRUE(r.press("Up"));
        const std::size_t total = r.status.total;
        ASSERT_GT(total, 360u);
        EXPECT_EQ(r.status.last, total - 1);
        while (r.status.first > 1) {
            ASSERT_TRUE(r.press("PPage", r.page_above()));
        }
        // Forward again a page at a time to the last line, then a line back and forth.
        while (r.status.last < total) {
            ASSERT_TRUE(r.press("NPage", r.page_below()));
        }
        ASSERT_TRUE(r.press("Up", total - page_rows));
        ASSERT_TRUE(r.press("Down", total - page_rows + 1));
        ASSERT_TRUE(r.press("Home", 1));
        ASSERT_TRUE(r.press("End", total - page_rows + 1));
        ASSERT_EQ(r.lines.size(), total);
        // The keys of a pager, and those a mouse wheel sends.
        const std::size_t last_top = total - page_rows + 1;
        const std::pair<const char*, std::size_t> pager_keys[] = {
            {"g", 1},   {"Space", 25}, {"b", 1},   {"C-f", 25}, {"C-b", 1},
            {"C-e", 2}, {"j", 3},      {"C-y", 2}, {"k", 1},    {"G", last_top},
        };
        for (const auto& [key, first] : pager_keys) {
            ASSERT_TRUE(r.press(key, first)) << key;
        }

        // Every row of the schedule once and in order, the known rows with their figures, and
        // each row the pause showed as the pause showed it.
        std::map<long, std::string> rows;
        long expected = 1;
        for (const auto& [line, text] : r.lines) {
            if (const auto row = row_of(text, 3)) {
                ASSERT_EQ(row->number, expected) << "line " << line << ": " << text;
                rows.emplace(row->number, text);
                ++expected;
            }
        }
        EXPECT_EQ(expected, 361);
        for (const KnownRow& known : thirty_year_rows) {
            ASSERT_TRUE(rows.count(known.number)) << known.number;
            EXPECT_EQ(row_of(rows[known.number], 3)->figures, known.figures) << rows[known.number];
        }
        int rows_on_pause = 0;
        for (const std::string& text : pause_screen) {
            if (const auto row = row_of(text, 3)) {
                EXPECT_EQ(rows[row->number], text);
                ++rows_on_pause;
            }
        }
        EXPECT_GE(rows_on_pause, 12);

        // Escape is no paging key: the pause's screen comes back as it was, cursor and all.
        s.press("Escape");
        ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen& screen) {
            return screen == pause_screen;
        })) << dump(s.screen());
        const TmuxSession::Cursor cursor = s.cursor();
        EXPECT_EQ(cursor.row, pause_cursor.row);
        EXPECT_EQ(cursor.column, pause_cursor.column);
        EXPECT_TRUE(cursor.visible);
        // Enter ends the pause, and the dialogue goes on to the program's end.
        s.press("Enter");
        ASSERT_NO_FATAL_FAILURE(converse(s, edition.after_pause));
        ASSERT_NO_FATAL_FAILURE(expect_clean_end(s));
    }
}

#ifdef KORVA_PROGRAM
// A window of 132 x 43 pages through its whole height: 42 lines a page, the status line on its
// bottom row, a line back scrolled in place; Enter gives the pause back, the rows below the
// screen blank again.
TEST_F(ReadBackE2eTest, ATallWindowPagesThroughItsWholeHeight) {
    TmuxSession::Options options;
    options.program = KORVA_PROGRAM;
    options.columns = 132;
    options.rows = 43;
    TmuxSession s(options);
    const std::vector<Edition> all = editions();
    const Edition& plain = all.front();
    ASSERT_NO_FATAL_FAILURE(to_pause(s, plain));
    const TmuxSession::Screen pause_screen = s.screen();
    const auto page_from = [&](std::size_t first) {
        std::optional<Status> shown;
        TmuxSession::Screen screen;
        const bool ready = s.wait_for([&](const TmuxSession::Screen& now) {
            shown = status_of(now[42]);
            screen = now;
            return shown && shown->first == first;
        });
        EXPECT_TRUE(ready) << dump(screen);
        if (ready) {
            EXPECT_EQ(shown->last, first + 41) << dump(screen);
        }
        return screen;
    };
    s.press("Home");
    const TmuxSession::Screen first_page = page_from(1);
    s.press("Space");
    const TmuxSession::Screen second_page = page_from(43);
    s.press("k");
    const TmuxSession::Screen line_back = page_from(42);
    // The page a line back is the second one a row lower, with the first page's last line on top.
    EXPECT_EQ(line_back[0], first_page[41]);
    for (int row = 1; row < 42; ++row) {
        EXPECT_EQ(line_back[row], second_page[row - 1]) << row;
    }
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("Do You Want A Period Summary Schedule?")) << dump(s.screen());
    const TmuxSession::Screen after = s.screen();
    for (int row = 25; row < 43; ++row) {
        EXPECT_EQ(after[row], "") << row;
    }
    EXPECT_EQ(pause_screen[42], "");
}

// 100000 repaid .10 a week: a million rows, paged from the first at once.
TEST_F(ReadBackE2eTest, AMillionRowNotePagesFromItsStart) {
    TmuxSession::Options options;
    options.program = KORVA_PROGRAM;
    TmuxSession s(options);
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"Press ENTER to start", ""},
                                         {"Please Enter Your Selection", "5"},
                                         {"Who is this Report Prepared for?", "Jo Smith"},
                                         {"Enter Loan Amount:", "100000"},
                                         {"Enter Interest Rate:", ".12"},
                                         {"Enter the Payment on Principal:", ".1"},
                                         {"Do you wish the output to go to the printer?", "n"},
                                         {"Do You Want A Complete Amortization Schedule?", "y"}}));
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUE", 120s)) << dump(s.screen());

    ReadBack r(s);
    ASSERT_TRUE(r.press("Home", 1));
    const std::size_t total = r.status.total;
    EXPECT_GT(total, 1000000u);
    // Weekly interest on 100000 at .12 is 230.77; each payment repays .10 of it.
    std::vector<Row> first_rows;
    for (const auto& [line, text] : r.lines) {
        if (const auto row = row_of(text, 4)) {
            first_rows.push_back(*row);
        }
    }
    ASSERT_GE(first_rows.size(), 5u) << dump(s.screen());
    EXPECT_EQ(first_rows[0].number, 1);
    EXPECT_EQ(first_rows[0].figures,
              (std::vector<std::string>{"230.77", "0.10", "99999.90", "230.87"}));
    EXPECT_EQ(first_rows[1].number, 2);
    ASSERT_TRUE(r.press("NPage", 25));
    ASSERT_TRUE(r.press("End", total - page_rows + 1));
    const auto last = row_of(r.lines.rbegin()->second, 4);
    ASSERT_TRUE(last.has_value()) << r.lines.rbegin()->second;
    EXPECT_EQ(last->number, 1000000);
    EXPECT_EQ(last->figures[2], "0.00");
    ASSERT_TRUE(r.press("PPage", total - 2 * page_rows + 1));

    s.press("Enter");
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"Would you like to return to the main menu?", "n"}}));
    ASSERT_NO_FATAL_FAILURE(expect_clean_end(s));
}
#endif

#ifdef KORVASCR_PROGRAM
// An lp that takes the job and fails: the report comes to the screen, and its pause has the
// reason beside it; the read-back starts with the line that said it and ends with it again.
TEST_F(ReadBackE2eTest, APrinterFailureKeepsItsReasonInViewAtThePause) {
    TempFolder dir("korva-readback");
    {
        std::FILE* lp = std::fopen((dir / "lp").c_str(), "w");
        ASSERT_NE(lp, nullptr);
        std::fputs(
            "#!/bin/sh\ncat > /dev/null\necho 'lp: The printer is out of paper' >&2\n"
            "exit 1\n",
            lp);
        std::fclose(lp);
        ASSERT_EQ(::chmod((dir / "lp").c_str(), 0755), 0);
    }
    TmuxSession::Options options;
    options.program = KORVASCR_PROGRAM;
    options.environment = {"PATH=" + dir.path() + ":/usr/bin:/bin"};
    TmuxSession s(options);
    std::vector<Exchange> steps = korvascr_thirty_years("P");
    // Its pause comes before the printer is given the job.
    steps.push_back({"PRESS RETURN TO CONTINUE", ""});
    steps.push_back({"Do You Want A Period Summary Schedule?", "N"});
    ASSERT_NO_FATAL_FAILURE(converse(s, steps));
    const std::string told =
        "The report was not printed (lp: The printer is out of paper); "
        "here it is:";
    const std::string again = "The report above was not printed (lp: The printer is out of paper).";
    ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen& screen) {
        return screen[status_row] == with_hint("        NOT PRINTED.  PRESS RETURN TO CONTINUE");
    })) << dump(s.screen());
    const TmuxSession::Screen pause_screen = s.screen();
    EXPECT_EQ(pause_screen[status_row - 1], again) << dump(pause_screen);
    EXPECT_NE(dump(pause_screen).find("360 Dec       10.19       1018.43          0.11"),
              std::string::npos)
        << dump(pause_screen);

    ReadBack r(s);
    ASSERT_TRUE(r.press("Home", 1));
    EXPECT_EQ(r.lines[1], told);
    EXPECT_NE(r.lines[2].find("Direct Reduction Loan Amortization"), std::string::npos)
        << r.lines[2];
    ASSERT_TRUE(r.press("End"));
    EXPECT_EQ(r.lines[r.status.total], again);

    s.press("Enter");
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"Would you like to return to the main menu?", "Y"},
                                         {"Please Enter Your Selection", "6"}}));
    ASSERT_NO_FATAL_FAILURE(expect_clean_end(s));
}
#endif

}  // namespace
}  // namespace korva::e2e
