// The console's screen. Output goes through the named-screen driver to the writer, and, when
// the host has no screen to show (output is no terminal), also into a plain UTF-8 transcript.
#include "console/screen_output.h"

#include <algorithm>

#include "console/channel.h"
#include "console/cp437.h"
#include "console/wording.h"

namespace korva::console {

namespace {

// Appends console bytes to a transcript line by line; `at_line_start` says whether the
// transcript ends with a line end (or is empty).
void transcribe_into(std::string& out, std::string_view bytes, bool& at_line_start) {
    for (char c : bytes) {
        switch (c) {
            case '\r':
                break;
            case '\n':
                out += '\n';
                at_line_start = true;
                break;
            case '\t':
            case '\b':
                out += c;
                at_line_start = false;
                break;
            default:
                append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(c)));
                at_line_start = false;
                break;
        }
    }
}

}  // namespace

std::array<std::uint8_t, screen_columns> glyph_row(std::string_view line) {
    std::array<std::uint8_t, screen_columns> row;
    row.fill(' ');
    int column = 0;
    for (const char c : line) {
        if (c == '\t') {
            column = (column / 8 + 1) * 8;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\b') {
            column = std::max(0, column - 1);
        } else if (column < screen_columns) {
            row[static_cast<std::size_t>(column++)] = static_cast<std::uint8_t>(c);
        }
    }
    return row;
}

void ScreenOutput::transcribe(std::string_view bytes) {
    if (!host_.wants_transcript()) {
        return;
    }
    transcript_text_.clear();
    transcribe_into(transcript_text_, bytes, transcript_at_line_start_);
    host_.transcript(transcript_text_);
}

void ScreenOutput::transcript_new_line() {
    if (host_.wants_transcript() && !transcript_at_line_start_) {
        host_.transcript("\n");
        transcript_at_line_start_ = true;
    }
}

void ScreenOutput::apply(const std::vector<ScreenDriver::Event>& events) {
    show_held_report_text();
    for (const auto& event : events) {
        if (event.kind == ScreenDriver::Event::Kind::text) {
            writer_.write(event.text);
            transcribe(event.text);
        } else if (event.screen != nullptr) {
            ScreenDriver::paint(*event.screen, writer_);
            if (host_.wants_transcript()) {
                transcript_new_line();
                std::string text = event.screen->text_utf8();
                if (!text.empty() && text.back() != '\n') {
                    text += '\n';
                }
                host_.transcript(text);
                transcript_at_line_start_ = true;
            }
        }
    }
}

void ScreenOutput::flush_held_screen_request_bytes() {
    apply(driver_.flush());
}

void ScreenOutput::write(std::string_view text) {
    apply(driver_.feed(text));
    host_.output_progress(grid_);
}

// Echo of typed keys goes straight to the writer: what a user types is never taken for a
// screen request.
void ScreenOutput::echo(std::string_view bytes) {
    writer_.write(bytes);
    transcribe(bytes);
}

void ScreenOutput::set_cursor(int row, int column) {
    flush_held_screen_request_bytes();
    if (row != grid_.cursor_row) {
        transcript_new_line();
    }
    writer_.set_cursor(row, column);
}

void ScreenOutput::clear_screen() {
    flush_held_screen_request_bytes();
    transcript_new_line();
    writer_.clear_screen();
}

void ScreenOutput::show_notice(std::string_view notice) {
    const int row = grid_.cursor_row;
    const int column = grid_.cursor_column;
    // A notice too long for the row (a printer's own reason, say) takes the row above too, and
    // no more: the rest of the screen is the dialogue's.
    std::vector<std::string_view> rows = rows_of(notice, screen_columns - 1);
    if (rows.size() > 2) {
        rows.resize(2);
    }
    int at = screen_rows - static_cast<int>(rows.size());
    for (const std::string_view text : rows) {
        writer_.set_cursor(at++, 0);
        writer_.write(text);
    }
    writer_.tell_on_bottom_row(true);
    transcribe(notice);
    transcript_new_line();
    writer_.set_cursor(row, column);
}

void ScreenOutput::clear_to_end_of_line() {
    flush_held_screen_request_bytes();
    writer_.clear_to_end_of_line();
}

void ScreenOutput::show_cursor(bool shown) {
    flush_held_screen_request_bytes();
    writer_.show_cursor(shown);
}

// Only the program's own text, the format, reaches the named-screen driver: a typed name that
// holds the bytes of a screen request is shown as its characters, never obeyed.
void ScreenOutput::write_vprintf(const char* format, va_list args) {
    format_buffer_.clear();
    argument_spans_.clear();
    append_vprintf(format_buffer_, format, args, &argument_spans_);
    const std::string_view text = format_buffer_;
    std::size_t done = 0;
    for (const TextSpan& span : argument_spans_) {
        apply(driver_.feed(text.substr(done, span.start - done)));
        flush_held_screen_request_bytes();
        apply({ScreenDriver::Event{ScreenDriver::Event::Kind::text,
                                   std::string(text.substr(span.start, span.length)), nullptr}});
        done = span.start + span.length;
    }
    write(text.substr(done));
}

// A report holds a name the user typed; on the screen it must show as typed, so report text
// bypasses the named-screen driver (bytes it still holds from earlier output go first). Rows
// are gathered into runs, so that the writer can leave out what scrolls away within one.
void ScreenOutput::show_report_text(std::string_view text) {
    if (report_run_.empty()) {
        flush_held_screen_request_bytes();
    }
    report_run_ += text;
    if (report_run_.size() >= OutputChannel::piece_size) {
        show_held_report_text();
    }
}

void ScreenOutput::show_held_report_text() {
    if (report_run_.empty()) {
        return;
    }
    writer_.write(report_run_.view());
    transcribe(report_run_.view());
    history_.append(report_run_.view());
    report_run_.clear();
    host_.output_progress(grid_);
}

void ScreenOutput::paint_row(int row, std::string_view text) {
    const auto glyphs = glyph_row(text);
    for (int column = 0; column < screen_columns; ++column) {
        writer_.paint(row, column, Cell{glyphs[static_cast<std::size_t>(column)]});
    }
}

void ScreenOutput::show_progress(std::string_view line) {
    if (!progress_shown_) {
        for (int column = 0; column < screen_columns; ++column) {
            row_under_progress_[static_cast<std::size_t>(column)] =
                grid_.at(screen_rows - 1, column);
        }
        progress_shown_ = true;
        writer_.tell_on_bottom_row(true);
    }
    paint_row(screen_rows - 1, line);
}

// A count left standing would be taken for one still going on.
void ScreenOutput::hide_progress() {
    if (!progress_shown_) {
        return;
    }
    progress_shown_ = false;
    writer_.tell_on_bottom_row(false);
    for (int column = 0; column < screen_columns; ++column) {
        writer_.paint(screen_rows - 1, column,
                      row_under_progress_[static_cast<std::size_t>(column)]);
    }
}

}  // namespace korva::console
