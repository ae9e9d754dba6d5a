// The console services on a Host, each kept by its own part: the screen (screen_output.h) and,
// here for now, line input, the report channels and the read-back. Input is line based with a
// pending rest: what one console_scan leaves of a typed line is what the next one reads, so
// that several answers can be typed ahead on one line ("100000 .12 30") and each question
// takes the next of them.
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
      history_(ReportHistory::default_memory_room,
               [&host](std::string& why) { return host.open_report_store(why); }),
      screen_(host, screens, history_),
      read_back_(host, wording, screen_, history_) {}

Console::~Console() {
    tell_printer_news_on_exit();
}

void Console::set_cursor(int row, int column) {
    screen_.set_cursor(row, column);
}

void Console::clear_screen() {
    screen_.clear_screen();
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
    screen_.show_notice(notice_);
    notice_.clear();
}

void Console::clear_to_end_of_line() {
    screen_.clear_to_end_of_line();
}

void Console::cursor_off() {
    screen_.show_cursor(false);
}

void Console::cursor_on() {
    screen_.show_cursor(true);
}

void Console::console_write(std::string_view text) {
    screen_.write(text);
}

void Console::console_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    screen_.write_vprintf(format, args);
    va_end(args);
}

int Console::read_host_key() {
    screen_.flush_held_screen_request_bytes();
    return host_.read_key(screen_.grid());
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
            screen_.writer().carriage_return();
            break;
        case key::backspace:
            screen_.writer().backspace();
            screen_.transcribe("\b");
            break;
        case key::tab:
            screen_.writer().tab();
            screen_.transcribe("\t");
            break;
        default:
            screen_.writer().glyph(static_cast<std::uint8_t>(key));
            screen_.transcribe(std::string(1, static_cast<char>(key)));
            break;
    }
    return key;
}

std::string Console::read_text_line() {
    screen_.flush_held_screen_request_bytes();
    editor_.reset(screen_.grid().cursor_column, false);
    std::string echo_bytes;
    for (;;) {
        const int key = read_host_key();
        if (key == key::enter) {
            screen_.writer().carriage_return();
            return editor_.line();
        }
        if (key == key::end_of_input) {
            continue;  // not text, and a name is not abandoned
        }
        echo_bytes.clear();
        editor_.feed(key, echo_bytes);
        screen_.echo(echo_bytes);
    }
}

std::optional<std::string> Console::read_line(bool may_read_back) {
    screen_.flush_held_screen_request_bytes();
    screen_.hide_progress();  // the report waits for the user now
    editor_.reset(screen_.grid().cursor_column);
    std::string echo_bytes;
    read_back_.start_pause(may_read_back);
    for (;;) {
        int key = 0;
        try {
            key = read_host_key();
        } catch (...) {
            // The input ended or the program is being ended: the screen it leaves is the
            // pause's, not a page of the read-back.
            read_back_.leave();
            throw;
        }
        if (read_back_.take_key(key, editor_.line())) {
            continue;
        }
        read_back_.leave();
        echo_bytes.clear();
        const LineEditor::State state = editor_.feed(key, echo_bytes);
        // The first key that shows on the pause's line, or ends it, ends the hint too: it is
        // not left behind on the screen the dialogue goes on with.
        if (!echo_bytes.empty() || state != LineEditor::State::editing) {
            read_back_.take_hint();
        }
        screen_.echo(echo_bytes);
        if (state == LineEditor::State::done) {
            host_.output_progress(screen_.grid());
            return editor_.line();
        }
        if (state == LineEditor::State::ended) {
            return std::nullopt;
        }
    }
}

void Console::offer_read_back() {
    read_back_offered_ = true;
}

void Console::drop_pending_input() {
    pending_.reset();
    pending_position_ = 0;
}

int Console::scan(const char* format, std::span<const ScanField> fields) {
    // Offered for this read alone: taken from a pending rest, it is not offered at all.
    const bool may_read_back = std::exchange(read_back_offered_, false);
    if (!may_read_back) {
        read_back_.forget_ended_report();  // a read that is no report's pause
    }
    if (!pending_) {
        std::optional<std::string> line = read_line(may_read_back);
        if (may_read_back) {
            read_back_.forget_ended_report();  // the pause after a report that has ended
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
    screen_.flush_held_screen_request_bytes();
    throw ProgramExit{status};
}

}  // namespace korva::console
