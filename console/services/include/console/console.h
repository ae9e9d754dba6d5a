// The console services both editions are written against: an 80 x 25 text screen, line-based
// keyboard input with a pending rest, formatted output, the date and the report channels.
// A Console runs on a Host, so the same code drives a real terminal or a test's script.
//
// Input is line based. console_scan reads a whole typed line (echoed and edited in place, at
// most 511 characters) unless an unread rest of an earlier line is pending; what a read does
// not take stays pending for the next read, whatever its format. An empty line assigns
// nothing and returns -1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/channel.h"
#include "console/format.h"
#include "console/grid.h"
#include "console/host.h"
#include "console/line_input.h"
#include "console/read_back.h"
#include "console/report_channels.h"
#include "console/report_history.h"
#include "console/scan.h"
#include "console/screen_output.h"
#include "console/wording.h"

namespace korva::console {

// Today as month-day-year, two digits each joined by "-", the month's leading zero shown as a
// blank and the year as its last two digits: 5 November 1989 is "11-05-89", 4 March 2005 is
// " 3-04-05".
std::string format_date_stamp(int year, int month, int day);

class Console {
  public:
    // `wording`: what the console tells the user about reports in the program's words.
    explicit Console(Host& host, const ScreenSet* screens = nullptr,
                     const Wording& wording = standard_wording());
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    // What became of a print job left to finish and not yet told is noted for the way out.
    ~Console() = default;

    // Screen.
    void set_cursor(int row, int column);
    void clear_screen();
    void clear_to_end_of_line();
    void cursor_off();
    void cursor_on();
    void console_write(std::string_view text);
    // The text of a %s or %c argument is shown as it is: only the format can request a screen.
    void console_printf(const char* format, ...) KORVA_PRINTF_FORMAT(2, 3);

    // Keyboard.
    template <typename... Fields>
    int console_scan(const char* format, Fields*... fields) {
        const ScanField list[] = {ScanField(fields)..., ScanField(static_cast<char*>(nullptr))};
        return input_.scan(format, std::span<const ScanField>(list, sizeof...(fields)));
    }
    // A line of text kept as typed (a name), fresh from the keyboard: a pending rest is neither
    // used nor dropped. It is edited as an answer is (see LineEditor), but a tab, the
    // end-of-input key and the other control keys are neither kept nor shown, so the screen
    // shows exactly the text returned. Enter takes the cursor back to column 0 of its row,
    // with no line feed.
    std::string read_text_line();
    // Drops the pending rest of the current line, so that the next read waits for a new one.
    void drop_pending_input();
    // The next line read is the pause after a report: the paging keys (read_back.cpp) page
    // through everything the report showed on the screen, from its first line, and any other
    // key gives the screen back as it was before it goes on as usual. When the report ran past
    // the screen, the bottom row says so until a key is typed.
    void offer_read_back();

    std::string date_stamp() const;

    // Report channels (see channel.h).
    OutputChannel open_channel(std::string_view name);
    void channel_printf(OutputChannel& channel, const char* format, ...) KORVA_PRINTF_FORMAT(3, 4);
    // A row of a prepared format, formed straight into what the channel collects: on its way
    // to a printer or a file it is device text at once, with nothing allocated for it.
    template <typename... Values>
    void channel_printf(OutputChannel& channel, const ReportFormat& format,
                        const Values&... values) {
        channels_.channel_printf(channel, format, values...);
    }
    // The rows of a long report in one prepared format: `produce` is called with a function
    // that takes each row's values, as channel_printf(channel, format, values...) would, and
    // the rows are formed a batch at a time, exactly as they would be one by one. Nothing else
    // may be written to the console or the channel while `produce` runs.
    template <typename Produce>
    void channel_rows(OutputChannel& channel, const ReportFormat& format, Produce&& produce) {
        channels_.channel_rows(channel, format, std::forward<Produce>(produce));
    }
    void channel_write(OutputChannel& channel, std::string_view text);
    // How many rows of a prepared format the report is about to write to the channel: a
    // report to a printer or a file that takes longer than a second says on the bottom row how
    // many of them it has written.
    void expect_rows(OutputChannel& channel, std::uint64_t rows);
    void channel_flush(OutputChannel& channel);
    // Flushes and closes; drops the console's pending input rest.
    void close_channel(OutputChannel& channel);
    // The same for a report whose pause is still to come: the pending rest stays for it (the
    // caller drops it after the pause). A file is whole and in place at its pause so.
    void close_channel_before_pause(OutputChannel& channel);

    [[noreturn]] void exit_program(int status);

    // The grid of the screen as it stands, for the host and for tests: report text still held
    // is shown first. A const console can only give the grid as it was last written; the
    // console holds report text only until the report pauses or ends, or anything else happens.
    const Grid& grid() {
        screen_.show_held_report_text();
        return screen_.grid();
    }
    const Grid& grid() const { return screen_.grid(); }

  private:
    Host& host_;
    ReportHistory history_;
    ScreenOutput screen_;
    ReadBack read_back_;
    LineInput input_;
    ReportChannels channels_;
};

}  // namespace korva::console
