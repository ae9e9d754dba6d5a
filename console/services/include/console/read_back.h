// The read-back at the pause after a report on the screen: what the report showed, kept in a
// ReportHistory while it runs, paged through at its pause with the keys read_back.cpp tells,
// and the screen given back exactly as it was when any other key is typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/grid.h"
#include "console/host.h"
#include "console/report_history.h"
#include "console/screen_output.h"
#include "console/wording.h"

namespace korva::console {

class ReadBack {
  public:
    ReadBack(Host& host, const Wording& wording, ScreenOutput& screen, ReportHistory& history)
        : host_(host), wording_(wording), screen_(screen), history_(history) {}
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    // A report has started: what its pause pages back through starts here. Without a screen
    // to page on (a transcript) nothing is kept.
    void report_opened();
    void report_closed();
    // A line told to the user while a report is on the screen (why it is there, say), so that
    // the read-back shows it too: a long report would scroll it away.
    void keep_line(std::string_view line) { history_.append_line(line); }
    // Once no report is open: the last report's pauses are behind it, and what it kept to be
    // read back, with its room on the disk, goes now rather than at the next report.
    void forget_ended_report();

    // A line is about to be read; `offered` when it is the pause after a report. A report
    // whose text could not all be kept says so on the bottom row at once; one longer than the
    // screen has a hint there that it can be read back.
    void start_pause(bool offered);
    // Whether `key`, typed at that line with `typed` on it so far, paged (and so is no part of
    // the answer).
    bool take_key(int key, const std::string& typed);
    // Gives the screen back as it was at the pause, if a page of the read-back is shown.
    void leave();
    // The hint's going, once the pause's line shows a typed key or ends.
    void take_hint();

  private:
    void move(int key);
    void end();
    void paint_page();
    void tell_kept_part();
    int rows_per_page() const;
    // Whether `key` pages at the pause; the letters and Space only while `typed` is empty.
    bool pages(int key, const std::string& typed) const;
    void show_hint();

    Host& host_;
    const Wording& wording_;
    ScreenOutput& screen_;
    ReportHistory& history_;
    int open_reports_ = 0;  // channels opened and not yet closed
    // The pause of the moment: whether its keys page, and whether it told of a cut-short text.
    bool pause_pages_ = false;
    bool pause_told_cut_ = false;
    bool reading_back_ = false;
    std::size_t top_ = 0;  // the report's line on the screen's top row
    Grid screen_before_;
    int hint_column_ = -1;  // where the hint starts on the bottom row; -1: not shown
};

}  // namespace korva::console
