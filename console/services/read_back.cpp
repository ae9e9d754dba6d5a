// The read-back at the pause after a report on the screen. A long report scrolls past in one
// run; at its pause the screen can page back through every line the report showed, from the
// first, with one status line on the bottom row, and any other key gives the screen back
// exactly as it was, so the dialogue goes on as if nothing had happened. The screen of the
// read-back is painted cell by cell over the screen the pause left (nothing is cleared), so
// that giving the old one back is a copy and the terminal redraws only what differs.
//
// The keys are those a pager's users know: Space, PgDn and Ctrl-F a page on, b, PgUp and
// Ctrl-B a page back, Down, Ctrl-E and j a line on, Up, Ctrl-Y and k a line back (a mouse
// wheel sends Ctrl-E and Ctrl-Y), g and Home to the first line, G and End to the last. The
// pause still means what it says: Enter goes on, and so does any key that is not one of these.
// Space and the letters are text the pause's answer could hold, so they page only while
// nothing is typed on the pause's line (or while a page is shown); once something is typed
// they are typed too. The keys that are no characters page whatever is typed.
#include "console/read_back.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "console/line_editor.h"

namespace korva::console {
namespace {

constexpr int status_row = screen_rows - 1;  // the bottom row is the status line

}  // namespace

void ReadBack::report_opened() {
    if (host_.wants_transcript()) {
        history_.clear();
    } else {
        history_.start();
    }
    ++open_reports_;
}

void ReadBack::report_closed() {
    if (open_reports_ > 0) {
        --open_reports_;
    }
}

void ReadBack::forget_ended_report() {
    if (open_reports_ == 0) {
        history_.clear();
    }
}

// Before any paging key finds out, a report whose text could not all be kept says so; any key
// gives the row back.
void ReadBack::start_pause(bool offered) {
    if (offered) {
        (void)history_.flush();
    }
    pause_told_cut_ = offered && history_.cut_short();
    pause_pages_ = offered && !history_.empty();
    if (pause_told_cut_) {
        tell_kept_part();
    } else if (pause_pages_) {
        show_hint();
    }
}

bool ReadBack::take_key(int key, const std::string& typed) {
    if (!(pause_pages_ || pause_told_cut_) || !pages(key, typed)) {
        return false;
    }
    if (pause_pages_) {
        move(key);
    } else if (pause_told_cut_ && !reading_back_) {
        tell_kept_part();
    }
    return true;
}

void ReadBack::leave() {
    if (reading_back_) {
        end();
    }
}

// The report's lines on a page: the rows the host shows above the status line. A window of 24
// rows sees the screen from its second row while the cursor is on the bottom one, so a page
// there starts a row lower and holds a line less; a taller window is a page as tall as itself,
// its rows below the screen the grid's rows below it.
int ReadBack::rows_per_page() const {
    if (host_.window_rows() > screen_rows) {
        return host_.window_rows() - 1;
    }
    return std::clamp(host_.rows_shown(), 2, screen_rows) - 1;
}

namespace {

enum class Move { line_back, line_on, page_back, page_on, first, last };

constexpr int ctrl(char letter) {
    return letter - 'A' + 1;
}

struct PagingKey {
    int key;
    Move move;
    bool character;  // a key that is also text, paging only on an empty line
};

constexpr PagingKey paging_keys[] = {
    {key::up, Move::line_back, false},      {ctrl('Y'), Move::line_back, false},
    {'k', Move::line_back, true},           {key::down, Move::line_on, false},
    {ctrl('E'), Move::line_on, false},      {'j', Move::line_on, true},
    {key::page_up, Move::page_back, false}, {ctrl('B'), Move::page_back, false},
    {'b', Move::page_back, true},           {key::page_down, Move::page_on, false},
    {ctrl('F'), Move::page_on, false},      {' ', Move::page_on, true},
    {key::home, Move::first, false},        {'g', Move::first, true},
    {key::end, Move::last, false},          {'G', Move::last, true},
};

const PagingKey* paging_key(int key) {
    for (const PagingKey& k : paging_keys) {
        if (k.key == key) {
            return &k;
        }
    }
    return nullptr;
}

}  // namespace

bool ReadBack::pages(int key, const std::string& typed) const {
    const PagingKey* k = paging_key(key);
    return k != nullptr && (!k->character || typed.empty() || reading_back_);
}

// At the right end of the bottom row, where the pause's own text and its answer leave room;
// not shown where the row has no room for it beside them.
void ReadBack::show_hint() {
    const std::size_t page_rows = static_cast<std::size_t>(rows_per_page());
    const std::string_view hint = wording_.read_back_hint;
    const int column = screen_columns - static_cast<int>(hint.size());
    if (history_.line_count() <= page_rows || hint.empty()) {
        return;  // the whole report is on the screen
    }
    // Two blanks at least between the pause's answer and the hint.
    const int free_from =
        screen_.grid().cursor_row == status_row ? screen_.grid().cursor_column + 2 : 0;
    if (free_from > column) {
        return;
    }
    for (int c = column; c < screen_columns; ++c) {
        if (screen_.grid().at(status_row, c).glyph != ' ') {
            return;
        }
    }
    for (std::size_t i = 0; i < hint.size(); ++i) {
        screen_.writer().paint(status_row, column + static_cast<int>(i),
                               Cell{static_cast<std::uint8_t>(hint[i])});
    }
    hint_column_ = column;
}

// The hint's cells that still hold it are blanked; a typed answer that ran over it stays.
void ReadBack::take_hint() {
    if (hint_column_ < 0) {
        return;
    }
    const std::string_view hint = wording_.read_back_hint;
    for (std::size_t i = 0; i < hint.size(); ++i) {
        const int c = hint_column_ + static_cast<int>(i);
        if (screen_.grid().at(status_row, c) == Cell{static_cast<std::uint8_t>(hint[i])}) {
            screen_.writer().paint(status_row, c, Cell{});
        }
    }
    hint_column_ = -1;
}

void ReadBack::move(int key) {
    const std::size_t page_rows = static_cast<std::size_t>(rows_per_page());
    const std::size_t total = history_.line_count();
    const std::size_t last_top = total > page_rows ? total - page_rows : 0;
    if (!reading_back_) {
        // The first key moves from where the report ended, as the screen shows it now.
        screen_before_ = screen_.grid();
        reading_back_ = true;
        top_ = last_top;
    }
    std::size_t top = top_;
    switch (paging_key(key)->move) {
        case Move::line_back:
            top = top > 0 ? top - 1 : 0;
            break;
        case Move::line_on:
            top = std::min(top + 1, last_top);
            break;
        case Move::page_back:
            top = top > page_rows ? top - page_rows : 0;
            break;
        case Move::page_on:
            top = std::min(top + page_rows, last_top);
            break;
        case Move::first:
            top = 0;
            break;
        case Move::last:
            top = last_top;
            break;
    }
    top_ = top;
    paint_page();
}

void ReadBack::paint_page() {
    const int page_rows = rows_per_page();
    // In a taller window the status line is the window's bottom row, below the screen.
    const int page_status_row = std::max(page_rows, screen_rows - 1);
    screen_.writer().rows_below(page_status_row + 1 - screen_rows);
    const int first_row = page_status_row - page_rows;
    const std::size_t total = history_.line_count();
    const std::vector<std::string> lines =
        history_.lines(top_, static_cast<std::size_t>(page_rows));
    std::string report_start;
    for (const std::string& line : history_.lines(0, static_cast<std::size_t>(page_rows))) {
        const auto glyphs = glyph_row(line);
        const std::string_view row(reinterpret_cast<const char*>(glyphs.data()), glyphs.size());
        report_start.append(row.substr(0, row.find_last_not_of(' ') + 1)).push_back('\n');
    }
    host_.read_back_report_start(report_start);
    for (int r = 0; r < page_status_row; ++r) {
        const auto index = static_cast<std::size_t>(r - first_row);
        screen_.paint_row(
            r, r >= first_row && index < lines.size() ? std::string_view(lines[index]) : "");
    }
    const std::size_t first = top_ + 1;
    const std::size_t last = top_ + lines.size();
    std::string status = "Lines " + std::to_string(first) + "-" + std::to_string(last) + " of " +
                         std::to_string(total);
    status += history_.cut_short() ? " (no room for the rest)." : ".";
    // The keys in as many words as the row has room for; how to go on is always said.
    constexpr std::array<std::string_view, 3> keys = {" PgUp PgDn Home End to read, Enter to go on",
                                                      " PgUp PgDn Home End, Enter to go on",
                                                      " Enter to go on"};
    std::size_t told = 0;
    while (told + 1 < keys.size() &&
           status.size() + keys[told].size() > static_cast<std::size_t>(screen_columns)) {
        ++told;
    }
    status += keys[told];
    screen_.paint_row(page_status_row, status);
    screen_.writer().set_cursor(page_status_row,
                                std::min<int>(static_cast<int>(status.size()), screen_columns - 1));
    screen_.writer().show_cursor(false);
}

// How much of the report can be read back, and why no more, over the bottom row (or the row
// above it, when the pause's own words are on the bottom row): the first paging key moves
// from the report's end as ever, and any other key gives the row back.
void ReadBack::tell_kept_part() {
    screen_before_ = screen_.grid();
    reading_back_ = true;
    const std::size_t total = history_.line_count();
    const std::size_t page_rows = static_cast<std::size_t>(rows_per_page());
    top_ = total > page_rows ? total - page_rows : 0;
    const std::string& why = history_.why_cut();
    std::string told;
    if (total == 0) {
        told = std::string(wording_.nothing_kept.before) + why +
               std::string(wording_.nothing_kept.after);
    } else {
        told = std::string(wording_.kept_part.before) + grouped(total) +
               std::string(wording_.kept_part.after_name) + why +
               std::string(wording_.kept_part.after);
    }
    screen_.paint_row(screen_.grid().cursor_row == status_row ? status_row - 1 : status_row, told);
}

void ReadBack::end() {
    screen_.restore(screen_before_);
    reading_back_ = false;
}

}  // namespace korva::console
