// The console's screen: the grid the writer keeps, the named-screen driver the program's own
// text goes through, report text held until a run of it has gathered, the transcript of what
// was shown (when the host has no screen to show), and the bottom-row lines that say how a
// report went or how far it has come.
//
// The transcript is what a person would have read on the screen, in the order it was written:
// glyphs as UTF-8, "\n" as a line end, tab and backspace kept, carriage returns dropped; a move
// of the cursor to another row and a cleared screen start a new line, so that text placed on
// the screen does not run together. It never holds an escape sequence.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/format.h"
#include "console/grid.h"
#include "console/host.h"
#include "console/report_buffer.h"
#include "console/report_history.h"
#include "console/screen_driver.h"
#include "console/writer.h"

namespace korva::console {

// One line of report text as the screen shows it: tabs to the next multiple of 8, a carriage
// return back to column 0, a backspace one column left, the rest glyphs; cut at column 79
// rather than wrapped, so that every line keeps its own row.
std::array<std::uint8_t, screen_columns> glyph_row(std::string_view line);

class ScreenOutput {
  public:
    // What reaches the screen as report text is also kept in `history`, for the read-back.
    ScreenOutput(Host& host, const ScreenSet* screens, ReportHistory& history)
        : host_(host), history_(history), driver_(screens) {}
    ScreenOutput(const ScreenOutput&) = delete;
    ScreenOutput& operator=(const ScreenOutput&) = delete;

    // The program's own text: screen requests in it are obeyed.
    void write(std::string_view text);
    // The values a format shows are data, shown as their characters.
    void write_vprintf(const char* format, va_list args);
    // Typed keys, shown as they are and never taken for a screen request.
    void echo(std::string_view bytes);
    // Bytes shown on the screen by hand (through writer()), for the transcript.
    void transcribe(std::string_view bytes);

    void set_cursor(int row, int column);
    void clear_screen();
    void clear_to_end_of_line();
    void show_cursor(bool shown);

    // Bytes the driver held back, in case they began a screen request, reach the screen before
    // anything else changes it or a key is read.
    void flush_held_screen_request_bytes();

    // Report text for the screen: written as it stands, never taken for a screen request. It
    // is held until a run of it has gathered or anything else reaches the screen, and the
    // writer then takes the run whole.
    void show_report_text(std::string_view text);
    void show_held_report_text();
    // Where report text is held: a row of a report on the screen is formed straight into it.
    ReportBuffer& held_report_text() { return report_run_; }

    // A line (or two, when too long for one) on the bottom row of the screen just cleared, out
    // of the way of the dialogue that follows on it; the cursor stays where it was.
    void show_notice(std::string_view notice);

    // Paints `text` over row `row`, blanks after it, without moving the cursor.
    void paint_row(int row, std::string_view text);

    // How far a long report has come, on the bottom row while it is written; the row is given
    // back as it was by hide_progress.
    bool progress_shown() const { return progress_shown_; }
    void show_progress(std::string_view line);
    void hide_progress();

    // The grid as last written: report text still held is not on it yet.
    const Grid& grid() const { return grid_; }
    // Puts back a screen kept earlier (a copy of grid()).
    void restore(const Grid& screen) { grid_ = screen; }
    Writer& writer() { return writer_; }

  private:
    void apply(const std::vector<ScreenDriver::Event>& events);
    void transcript_new_line();

    Host& host_;
    ReportHistory& history_;
    Grid grid_;
    Writer writer_{grid_};
    ScreenDriver driver_;
    std::string format_buffer_;
    std::vector<TextSpan> argument_spans_;
    std::string transcript_text_;
    bool transcript_at_line_start_ = true;
    ReportBuffer report_run_;  // report text for the screen, not yet written
    bool progress_shown_ = false;
    std::array<Cell, screen_columns> row_under_progress_{};
};

}  // namespace korva::console
