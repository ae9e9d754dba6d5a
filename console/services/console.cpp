// The console services on a Host, each kept by its own part: the screen (screen_output.h), line
// input (line_input.h), the read-back (read_back.h) and the report channels
// (report_channels.h). The console only hands each call to its part.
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
      history_(ReportHistory::default_memory_room,
               [&host](std::string& why) { return host.open_report_store(why); }),
      screen_(host, screens, history_),
      read_back_(host, wording, screen_, history_),
      input_(host, screen_, read_back_),
      channels_(host, wording, screen_, input_, read_back_) {}

void Console::set_cursor(int row, int column) {
    screen_.set_cursor(row, column);
}

void Console::clear_screen() {
    screen_.clear_screen();
    channels_.tell_on_fresh_screen();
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
std::string Console::read_text_line() {
    return input_.read_text_line();
}

void Console::offer_read_back() {
    input_.offer_read_back();
}

void Console::drop_pending_input() {
    input_.drop_pending_input();
}

std::string Console::date_stamp() const {
    const std::tm today = host_.today();
    return format_date_stamp(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
}

OutputChannel Console::open_channel(std::string_view name) {
    return channels_.open_channel(name);
}

void Console::channel_printf(OutputChannel& channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    channels_.channel_vprintf(channel, format, args);
    va_end(args);
}

void Console::channel_write(OutputChannel& channel, std::string_view text) {
    channels_.channel_write(channel, text);
}

void Console::expect_rows(OutputChannel& channel, std::uint64_t rows) {
    channels_.expect_rows(channel, rows);
}

void Console::channel_flush(OutputChannel& channel) {
    channels_.channel_flush(channel);
}

void Console::close_channel(OutputChannel& channel) {
    channels_.close_channel(channel);
}

void Console::close_channel_before_pause(OutputChannel& channel) {
    channels_.close_channel_before_pause(channel);
}

void Console::exit_program(int status) {
    screen_.flush_held_screen_request_bytes();
    throw ProgramExit{status};
}

}  // namespace korva::console
