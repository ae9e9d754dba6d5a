// The console services on a Host, each kept by its own part: the screen (screen_output.h), line
// input (line_input.h), the read-back (read_back.h) and, here for now, the report channels.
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
      read_back_(host, wording, screen_, history_),
      input_(host, screen_, read_back_) {}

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

// A fresh key from the keyboard, for a question answered by one key: a pending rest of a typed
// line is neither used nor dropped, and stays for the next console_scan.
int Console::read_key_echo() {
    int key = input_.read_key();
    while (!key::is_character(key)) {
        key = input_.read_key();  // nothing to move through here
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
    return input_.read_text_line();
}

void Console::offer_read_back() {
    input_.offer_read_back();
}

void Console::drop_pending_input() {
    input_.drop_pending();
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
