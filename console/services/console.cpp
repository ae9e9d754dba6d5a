// The console services on a Host. Output goes through the named-screen driver to the writer,
// and, when the host has no screen to show (output is no terminal), also into a plain UTF-8
// transcript. Input is line based with a pending rest: what one console_scan leaves of a typed
// line is what the next one reads, so that several answers can be typed ahead on one line
// ("100000 .12 30") and each question takes the next of them.
//
// The transcript is what a person would have read on the screen, in the order it was written:
// glyphs as UTF-8, "\n" as a line end, tab and backspace kept, carriage returns dropped; a move
// of the cursor to another row and a cleared screen start a new line, so that text placed on
// the screen does not run together. It never holds an escape sequence.
#include "console/console.h"

#include <cstdarg>
#include <utility>

#include "console/cp437.h"

namespace korva::console {

std::string format_date_stamp(int year, int month, int day) {
    return format_printf("%2d-%02d-%02d", month, day, ((year % 100) + 100) % 100);
}

Console::Console(Host& host, const ScreenSet* screens, const Wording& wording)
    : host_(host),
      wording_(wording),
      driver_(screens),
      history_(ReportHistory::default_memory_room,
               [&host](std::string& why) { return host.open_report_store(why); }) {}

Console::~Console() {
    tell_printer_news_on_exit();
}

// Transcript bookkeeping lives here rather than in the header: a Console is one per session.
namespace {

// Appends console bytes to a transcript line by line; `at_line_start` says whether the
// transcript ends with a line end (or is empty).
void transcribe(std::string& out, std::string_view bytes, bool& at_line_start) {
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

void Console::send_transcript(std::string_view bytes) {
    if (!host_.wants_transcript()) {
        return;
    }
    transcript_text_.clear();
    transcribe(transcript_text_, bytes, transcript_at_line_start_);
    host_.transcript(transcript_text_);
}

void Console::transcript_new_line() {
    if (host_.wants_transcript() && !transcript_at_line_start_) {
        host_.transcript("\n");
        transcript_at_line_start_ = true;
    }
}

void Console::apply(const std::vector<ScreenDriver::Event>& events) {
    show_held_report_text();
    for (const auto& event : events) {
        if (event.kind == ScreenDriver::Event::Kind::text) {
            writer_.write(event.text);
            send_transcript(event.text);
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

// Bytes the driver held back, in case they began a screen request, reach the screen before
// anything else changes it or a key is read.
void Console::flush_held_screen_request_bytes() {
    apply(driver_.flush());
}

void Console::output(std::string_view bytes) {
    apply(driver_.feed(bytes));
    host_.output_progress(grid_);
}

// Echo of typed keys goes straight to the writer: what a user types is never taken for a
// screen request.
void Console::echo(std::string_view bytes) {
    writer_.write(bytes);
    send_transcript(bytes);
}

void Console::set_cursor(int row, int column) {
    flush_held_screen_request_bytes();
    if (row != grid_.cursor_row) {
        transcript_new_line();
    }
    writer_.set_cursor(row, column);
}

void Console::clear_screen() {
    flush_held_screen_request_bytes();
    transcript_new_line();
    writer_.clear_screen();
    take_printer_news();
    if (!notice_.empty()) {
        show_notice();
    }
}

// On the bottom row of a fresh screen, out of the way of the dialogue that follows on it; the
// cursor stays where the dialogue expects it.
void Console::show_notice() {
    if (delivered_ != nullptr && !delivered_->still_in_place()) {
        notice_ = shown_name(delivered_name_) + std::string(wording_.report_gone);
    }
    delivered_.reset();
    const int row = grid_.cursor_row;
    const int column = grid_.cursor_column;
    // A notice too long for the row (a printer's own reason, say) takes the row above too, and
    // no more: the rest of the screen is the dialogue's.
    std::vector<std::string_view> rows = rows_of(notice_, screen_columns - 1);
    if (rows.size() > 2) {
        rows.resize(2);
    }
    int at = screen_rows - static_cast<int>(rows.size());
    for (const std::string_view text : rows) {
        writer_.set_cursor(at++, 0);
        writer_.write(text);
    }
    writer_.tell_on_bottom_row(true);
    send_transcript(notice_);
    transcript_new_line();
    writer_.set_cursor(row, column);
    notice_.clear();
}

void Console::clear_to_end_of_line() {
    flush_held_screen_request_bytes();
    writer_.clear_to_end_of_line();
}

void Console::cursor_off() {
    flush_held_screen_request_bytes();
    writer_.show_cursor(false);
}

void Console::cursor_on() {
    flush_held_screen_request_bytes();
    writer_.show_cursor(true);
}

void Console::console_write(std::string_view text) {
    output(text);
}

// The values a format shows are data: a typed name that holds the bytes of a screen request
// is shown as its characters, never obeyed. Only the program's own text, the format, reaches
// the named-screen driver.
void Console::console_printf(const char* format, ...) {
    format_buffer_.clear();
    argument_spans_.clear();
    va_list args;
    va_start(args, format);
    append_vprintf(format_buffer_, format, args, &argument_spans_);
    va_end(args);
    const std::string_view text = format_buffer_;
    std::size_t done = 0;
    for (const TextSpan& span : argument_spans_) {
        apply(driver_.feed(text.substr(done, span.start - done)));
        flush_held_screen_request_bytes();
        apply({ScreenDriver::Event{ScreenDriver::Event::Kind::text,
                                   std::string(text.substr(span.start, span.length)), nullptr}});
        done = span.start + span.length;
    }
    output(text.substr(done));
}

int Console::read_host_key() {
    flush_held_screen_request_bytes();
    return host_.read_key(grid_);
}

// A fresh key from the keyboard, for a question answered by one key: a pending rest of a typed
// line is neither used nor dropped, and stays for the next console_scan.
int Console::read_key_echo() {
    int key = read_host_key();
    while (!key::is_character(key)) {
        key = read_host_key();  // nothing to move through here
    }
    switch (key) {
        case key::end_of_input:
            break;  // nothing to show
        case key::enter:
            writer_.carriage_return();
            break;
        case key::backspace:
            writer_.backspace();
            send_transcript("\b");
            break;
        case key::tab:
            writer_.tab();
            send_transcript("\t");
            break;
        default:
            writer_.glyph(static_cast<std::uint8_t>(key));
            send_transcript(std::string(1, static_cast<char>(key)));
            break;
    }
    return key;
}

std::string Console::read_text_line() {
    flush_held_screen_request_bytes();
    editor_.reset(grid_.cursor_column, false);
    std::string echo_bytes;
    for (;;) {
        const int key = read_host_key();
        if (key == key::enter) {
            writer_.carriage_return();
            return editor_.line();
        }
        if (key == key::end_of_input) {
            continue;  // not text, and a name is not abandoned
        }
        echo_bytes.clear();
        editor_.feed(key, echo_bytes);
        echo(echo_bytes);
    }
}

std::optional<std::string> Console::read_line(bool may_read_back) {
    flush_held_screen_request_bytes();
    hide_progress();  // the report waits for the user now
    editor_.reset(grid_.cursor_column);
    std::string echo_bytes;
    // A report whose text could not all be kept to be read back says so on the bottom row at
    // its pause, before any paging key finds out; any key gives the row back.
    if (may_read_back) {
        (void)history_.flush();
    }
    const bool told_cut = may_read_back && history_.cut_short();
    may_read_back = may_read_back && !history_.empty();
    if (told_cut) {
        tell_kept_part();
    } else if (may_read_back) {
        show_read_back_hint();
    }
    for (;;) {
        int key = 0;
        try {
            key = read_host_key();
        } catch (...) {
            // The input ended or the program is being ended: the screen it leaves is the
            // pause's, not a page of the read-back.
            if (reading_back_) {
                end_read_back();
            }
            throw;
        }
        if ((may_read_back || told_cut) && pages(key, editor_.line())) {
            if (may_read_back) {
                read_back(key);
            } else if (told_cut && !reading_back_) {
                tell_kept_part();
            }
            continue;
        }
        if (reading_back_) {
            end_read_back();
        }
        echo_bytes.clear();
        const LineEditor::State state = editor_.feed(key, echo_bytes);
        // The first key that shows on the pause's line, or ends it, ends the hint too: it is
        // not left behind on the screen the dialogue goes on with.
        if (!echo_bytes.empty() || state != LineEditor::State::editing) {
            take_read_back_hint();
        }
        echo(echo_bytes);
        if (state == LineEditor::State::done) {
            host_.output_progress(grid_);
            return editor_.line();
        }
        if (state == LineEditor::State::ended) {
            return std::nullopt;
        }
    }
}

void Console::drop_pending_input() {
    pending_.reset();
    pending_position_ = 0;
}

int Console::scan(const char* format, std::span<const ScanField> fields) {
    // Offered for this read alone: taken from a pending rest, it is not offered at all.
    const bool may_read_back = std::exchange(read_back_offered_, false);
    if (!may_read_back && open_reports_ == 0) {
        // A read that is no report's pause: the last report's pauses are behind it, and what
        // it kept to be read back, with its room on the disk, goes now, not at the next report.
        history_.clear();
    }
    if (!pending_) {
        std::optional<std::string> line = read_line(may_read_back);
        if (may_read_back && open_reports_ == 0) {
            // The pause after a report that has ended was its last: the text it kept, and the
            // temporary file's room, go now rather than at the next report.
            history_.clear();
        }
        if (!line || line->empty()) {
            return -1;  // an empty line, or the end-of-input key: nothing assigned
        }
        pending_ = std::move(*line);
        pending_position_ = 0;
    }
    const int result = scan_line(format, *pending_, pending_position_, fields);
    if (pending_position_ >= pending_->size()) {
        drop_pending_input();
    }
    return result;
}

std::string Console::date_stamp() const {
    const std::tm today = host_.today();
    return format_date_stamp(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
}

void Console::exit_program(int status) {
    flush_held_screen_request_bytes();
    throw ProgramExit{status};
}

}  // namespace korva::console
