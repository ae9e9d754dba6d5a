// Report channels: the screen, and the devices the host offers for the printer and disk files.
//
// A channel collects the report in the form its device's job takes it: as the program wrote it
// (code page 437, "\n" line ends), or as device text, formed as the report is written, in one
// pass. A report that cannot reach its device is shown on the console as the program wrote it,
// from device text turned back where need be, exactly as it would have been shown there in the
// first place.
//
// Failures of the outside world never lose a report silently: the user gets one line saying
// what failed and why, and the report (or the part of it not yet delivered) goes to the
// console instead. A disk file delivers as it goes, so after a failure the rest is shown; the
// printer delivers at the end, so the whole report is shown, from what the job collected.
#include "console/report_channels.h"

#include <array>
#include <chrono>
#include <cstdarg>
#include <utility>

#include "console/cp437.h"

namespace korva::console {

struct OutputChannel::State {
    Kind kind = Kind::console;
    Collecting collecting;  // follows `kind`: set_kind changes both
    std::string name;       // as opened, for messages
    // The device's job, while the channel is a printer or a file; dropped unfinished, it
    // delivers nothing more.
    std::unique_ptr<ReportJob> job;
    bool device_form = false;  // the job takes device text, and `buffer` holds it
    // Report text not yet given to the job.
    ReportBuffer buffer;
    ReportBuffer* screen_run = nullptr;  // what a report on the console is collected into

    // How far the report has come, for the bottom row while a long one is written.
    std::chrono::steady_clock::time_point started;
    std::uint64_t rows = 0;
    std::uint64_t rows_due = 0;  // none said

    // A file's report the program is ended in the middle of (by a signal, Ctrl-C or the end of
    // input, at a row or at a question) keeps what reached the file, and the user is told on
    // the way out that the file holds only part of the report.
    // One that had none of the report yet is as it was, and the user is told that instead.
    // A print job ended so before it was sent (at the pause some reports make before they
    // close) is told on the way out as abandoned; once it is being sent, its delivery tells.
    Host* host = nullptr;
    std::uint64_t delivered = 0;  // bytes the file has taken
    std::string abandoned_note;
    std::string untouched_note;
    bool abandoned_told = false;
    void tell_abandoned() {
        if (!abandoned_told && host != nullptr) {
            abandoned_told = true;
            const std::optional<ReportJob::Held> held = job->held();
            host->note_for_exit(held && held->device_bytes == 0 ? untouched_note : abandoned_note);
        }
    }
    void set_kind(Kind to) {
        kind = to;
        collecting = to == Kind::printer || to == Kind::file
                         ? Collecting{&buffer, device_form, &rows}
                         : Collecting{screen_run, false, &rows};
    }
    ~State() {
        if ((kind != Kind::file && kind != Kind::printer) || job == nullptr) {
            return;  // closed, or never a file or a print job
        }
        try {
            tell_abandoned();
        } catch (...) {
            // Nothing more can be done for the file while the program is being ended.
        }
    }
};

OutputChannel::OutputChannel() = default;
OutputChannel::OutputChannel(OutputChannel&&) noexcept = default;
OutputChannel& OutputChannel::operator=(OutputChannel&&) noexcept = default;
OutputChannel::~OutputChannel() = default;

OutputChannel::Kind OutputChannel::kind() const {
    return state_ ? state_->kind : Kind::closed;
}

namespace {

constexpr std::size_t message_width = 79;  // one row, without the cursor wrapping

// A file name as a message shows it: its end, which names the file, if it is long.
std::string shown_name(const std::string& name) {
    constexpr std::size_t longest = 20;
    return name.size() > longest ? "..." + name.substr(name.size() - (longest - 3)) : name;
}

// Where a report to a file is, in one row: a path too long for it keeps its end, which names
// the file and its nearest folders.
std::string report_is_in(const Wording& words, std::string place, std::uint64_t bytes) {
    const Wording::FileMessage& frame = words.report_is_in;
    const std::string tail =
        std::string(frame.after_name) + grouped(bytes) + std::string(frame.after);
    const std::size_t room = message_width - frame.before.size() - tail.size();
    if (place.size() > room && room > 3) {
        place = "..." + place.substr(place.size() - (room - 3));
    }
    return std::string(frame.before) + place + tail;
}

// One line of prefix, reason and suffix, the reason whole.
std::string message_line(std::string_view prefix, std::string_view reason,
                         std::string_view suffix) {
    // A reason that ends a sentence (lp's own words may) brings its period: no second one,
    // after it or after the bracket it stands in.
    std::string closing(suffix);
    if (!reason.empty() && reason.back() == '.') {
        if (closing.starts_with('.')) {
            closing.erase(0, 1);
        } else if (closing.starts_with(").")) {
            closing.erase(1, 1);
        }
    }
    std::string line(prefix);
    line += reason;
    line += closing;
    return line;
}

}  // namespace

// Tells the user one line on a fresh row: prefix, reason, suffix. A line too long for one row
// goes on over the next, broken between words, so that the reason is always given whole.
void ReportChannels::tell_user(std::string_view prefix, std::string reason,
                               std::string_view suffix) {
    const std::string line = message_line(prefix, reason, suffix);
    screen_.show_held_report_text();
    if (screen_.grid().cursor_column != 0) {
        screen_.write("\n");
    }
    for (const std::string_view row : rows_of(line, message_width)) {
        screen_.write(row);
        screen_.write("\n");
        // Told while a report is on the screen, so the read-back at its pause shows it too: a
        // long report would scroll it away.
        read_back_.keep_line(row);
    }
}

void ReportChannels::tell_user(const Wording::Message& message, std::string reason) {
    tell_user(message.before, std::move(reason), message.after);
}

void ReportChannels::tell_user(const Wording::FileMessage& message, const std::string& name,
                               std::string reason) {
    std::string prefix(message.before);
    prefix += shown_name(name);
    prefix += message.after_name;
    tell_user(prefix, std::move(reason), message.after);
}

// Report text a channel collected, shown as the program wrote it.
void ReportChannels::show_collected(const OutputChannel::State& state, std::string_view text) {
    if (!state.device_form) {
        screen_.show_report_text(text);
        return;
    }
    ReportTextDecoder decoder;
    std::string shown = decoder.feed(text);
    shown += decoder.finish();
    screen_.show_report_text(shown);
}

// Shows a printer job on the console from its start: what the job collected (the job gives it
// back as the program wrote it), then `rest`, which it had not yet taken.
void ReportChannels::replay_job(const OutputChannel::State& state, std::string_view rest) {
    const std::string failure =
        state.job->replay([this](std::string_view part) { screen_.show_report_text(part); });
    if (!failure.empty()) {
        // What the job could not give back is lost; what it had not yet taken is still shown.
        tell_user(wording_.not_read_back, failure);
    }
    show_collected(state, rest);
}

OutputChannel ReportChannels::open_channel(std::string_view name) {
    // A new report: what its pause pages back through starts here. Without a screen to page
    // on (a transcript) nothing is kept.
    read_back_.report_opened();
    OutputChannel channel;
    channel.state_ = std::make_unique<OutputChannel::State>();
    OutputChannel::State& state = *channel.state_;
    channel.collecting_ = &state.collecting;
    state.screen_run = &screen_.held_report_text();
    state.name = std::string(name);
    const auto take_job = [this, &state](ReportDevice::Opened& opened, OutputChannel::Kind kind) {
        state.job = std::move(opened.job);
        state.device_form = state.job->takes_device_text();
        state.set_kind(kind);
        state.host = &host_;
    };
    if (name == "con:") {
        state.set_kind(OutputChannel::Kind::console);
    } else if (name == "prn:") {
        ReportDevice::Opened opened = host_.printer().open(name);
        if (opened.job == nullptr) {
            tell_user(opened.absent ? wording_.printer_absent : wording_.printer_not_started,
                      opened.reason);
            state.set_kind(OutputChannel::Kind::console);
        } else {
            take_job(opened, OutputChannel::Kind::printer);
            state.abandoned_note = std::string(wording_.print_abandoned);
        }
    } else {
        ReportDevice::Opened opened = host_.disk().open(name);
        if (opened.job == nullptr) {
            tell_user(opened.not_a_file ? wording_.file_not_a_file
                      : opened.in_use   ? wording_.file_in_use
                                        : wording_.file_not_created,
                      state.name, opened.reason);
            state.set_kind(OutputChannel::Kind::console);
        } else {
            take_job(opened, OutputChannel::Kind::file);
            state.abandoned_note = state.name + std::string(wording_.file_abandoned);
            state.untouched_note = state.name + std::string(wording_.file_left_as_it_was);
        }
    }
    if (state.kind != OutputChannel::Kind::console) {
        state.started = host_.now();
        // Room for a full buffer and the row that fills it: the buffer never grows after this.
        state.buffer.reserve(OutputChannel::piece_size + OutputChannel::piece_size / 4);
    }
    return channel;
}

void ReportChannels::channel_vprintf(OutputChannel& channel, const char* format, va_list args) {
    format_buffer_.clear();
    append_vprintf(format_buffer_, format, args);
    channel_write(channel, format_buffer_);
}

void ReportChannels::RowBatch::flush() {
    const PreparedFormat::Number* row = numbers_.data();
    std::size_t left = rows_;
    rows_ = 0;
    while (left > 0) {
        const OutputChannel::Collecting* into = channel_.collecting_;
        if (into == nullptr || into->buffer == nullptr) {
            // A closed channel shows its rows on the screen, one by one.
            for (; left > 0; --left, row += per_row_) {
                channels_.format_buffer_.clear();
                format_.screen().append_numbers(channels_.format_buffer_, row);
                channels_.channel_write(channel_, channels_.format_buffer_);
            }
            return;
        }
        if (into->buffer == &channels_.screen_.held_report_text() &&
            channels_.screen_.held_report_text().empty()) {
            channels_.screen_.flush_held_screen_request_bytes();  // what the screen holds back goes
                                                                  // before the report
        }
        const PreparedFormat& format = into->device_form ? format_.device() : format_.screen();
        const std::size_t taken =
            format.append_rows(*into->buffer, row, left, OutputChannel::piece_size);
        *into->rows += taken;
        left -= taken;
        row += taken * per_row_;
        channels_.collected(channel_, *into->buffer);
    }
}

void ReportChannels::channel_write(OutputChannel& channel, std::string_view text) {
    OutputChannel::State* state = channel.state_.get();
    // A closed channel still shows what is written to it: better on the screen than lost.
    if (state == nullptr || state->kind == OutputChannel::Kind::console) {
        screen_.show_report_text(text);
        return;
    }
    if (state->device_form) {
        append_device_text(state->buffer, text);
    } else {
        state->buffer += text;
    }
    collected(channel, state->buffer);
}

void ReportChannels::hand_on_pieces(OutputChannel& channel) {
    OutputChannel::State* state = channel.state_.get();
    if (state->kind == OutputChannel::Kind::console) {
        screen_.show_held_report_text();  // a run of rows collected for the screen
        return;
    }
    // A report to a file or the printer shows nothing for a long while: the host still gets
    // its chance to act on a signal or Ctrl-C, once a piece. A file the program is ended in
    // the middle of keeps what reached it, and the user is told so on the way out.
    try {
        host_.output_progress(screen_.grid());
    } catch (...) {
        if (state->kind == OutputChannel::Kind::file) {
            state->tell_abandoned();  // at once, and once
        }
        throw;
    }
    show_progress(*state);
    // Whole pieces only, the rest kept for the next: a write of a whole number of pages goes
    // to the disk far faster than one that ends inside a page and the next that starts there.
    const std::size_t whole =
        state->buffer.size() - state->buffer.size() % OutputChannel::piece_size;
    if (state->kind == OutputChannel::Kind::file) {
        flush_file(state, whole);
        return;
    }
    const std::string_view pieces = state->buffer.view().substr(0, whole);
    if (const std::string failure = state->job->write(pieces); !failure.empty()) {
        // The temporary disk is full: show what was collected and go on on the console.
        screen_.hide_progress();
        tell_user(wording_.printer_not_collected, failure);
        replay_job(*state, state->buffer.view());
        state->buffer.clear();
        state->job.reset();
        state->set_kind(OutputChannel::Kind::console);
        return;
    }
    state->buffer.erase_front(whole);
}

void ReportChannels::expect_rows(OutputChannel& channel, std::uint64_t rows) {
    if (channel.state_ != nullptr) {
        channel.state_->rows_due = rows;
    }
}

// Once a second has gone by: the report is long enough for the user to wonder.
void ReportChannels::show_progress(OutputChannel::State& state) {
    using namespace std::chrono_literals;
    if (!screen_.progress_shown() && host_.now() - state.started < 1s) {
        return;
    }
    std::string line(wording_.writing_report);
    const std::uint64_t due = state.rows_due;
    line += grouped(due != 0 ? std::min(state.rows, due) : state.rows);
    if (due != 0) {
        line += wording_.writing_report_of;
        line += grouped(due);
    }
    line += wording_.writing_report_rows;
    screen_.show_progress(line);
}

void ReportChannels::channel_flush(OutputChannel& channel) {
    OutputChannel::State* state = channel.state_.get();
    if (state == nullptr || state->kind == OutputChannel::Kind::console) {
        screen_.show_held_report_text();
        return;
    }
    if (state->kind != OutputChannel::Kind::file || state->buffer.empty()) {
        return;
    }
    flush_file(state, state->buffer.size());
}

void ReportChannels::flush_file(OutputChannel::State* state, std::size_t length) {
    const std::string failure = state->job->write(state->buffer.view().substr(0, length));
    if (failure.empty()) {
        state->delivered += length;
        state->buffer.erase_front(length);
        return;
    }
    // The file keeps what reached it; the console shows the report from the first byte that
    // did not, so that nothing is lost and nothing is shown twice. A device that does not say
    // what it kept has the whole failed part shown.
    screen_.hide_progress();
    const std::optional<ReportJob::Held> held = state->job->held();
    if (!held) {
        tell_user(wording_.file_not_written, state->name, failure);
    } else if (held->device_bytes == 0) {
        // Nothing of the report is in the file (one replaced only when its report is finished
        // holds none of it until then): the report is shown from its first byte, what the job
        // took and kept to give back first, then what it did not take.
        tell_user(wording_.file_not_written_at_all, state->name, failure);
        notice_ = std::string(wording_.file_not_replaced.before) + shown_name(state->name) +
                  std::string(wording_.file_not_replaced.after_name);
        replay_job(*state, state->buffer.view().substr(held->of_failed_part));
        state->buffer.clear();
        state->job.reset();
        state->set_kind(OutputChannel::Kind::console);
        return;
    } else {
        const Wording::CutMessage& cut = wording_.file_cut_short;
        tell_user(std::string(cut.before) + shown_name(state->name) + std::string(cut.after_name) +
                      grouped(held->device_bytes) + std::string(cut.after_bytes),
                  failure, cut.after);
    }
    // The line above scrolls away with the rest of the report on the screen: where a file
    // holds a part of it, the next screen says so again, where a file written whole is placed.
    if (held && held->device_bytes > 0) {
        notice_ = std::string(wording_.file_kept_part.before) + shown_name(state->name) +
                  std::string(wording_.file_kept_part.after_name) + grouped(held->device_bytes) +
                  std::string(wording_.file_kept_part.after);
    }
    state->job.reset();  // the failure is already told; one in closing the file adds nothing
    state->set_kind(OutputChannel::Kind::console);
    const std::string rest(state->buffer.view().substr(held ? held->of_failed_part : 0));
    state->buffer.clear();
    show_collected(*state, rest);
}

// The printer's job is delivered at its close; one that does not print is shown in full, and
// the pause lets the user read it before the program goes on and clears the screen. While the
// spooler takes its time, the host may show the screen as it stands with its bottom row saying
// why the program waits; a spooler the user stopped waiting for counts as not printed yet.
void ReportChannels::finish_print_job(OutputChannel::State& state) {
    state.abandoned_told = true;  // from here on the outcome is told as the job is delivered
    std::string failure = state.job->write(state.buffer.view());
    if (!failure.empty()) {
        failure.insert(0, wording_.printer_not_kept);
    } else {
        state.buffer.clear();
        // Esc is offered only once it works: when lp has the whole job, and a key can stop
        // the wait at all.
        const auto saying = [this](std::string_view words) {
            Grid screen = screen_.grid();
            Writer bottom(screen);
            bottom.set_cursor(screen_rows - 1, 0);
            bottom.clear_to_end_of_line();
            bottom.write(words);
            bottom.tell_on_bottom_row(true);
            bottom.set_cursor(screen_.grid().cursor_row, screen_.grid().cursor_column);
            return screen;
        };
        const Grid waiting = saying(wording_.printing);
        const Grid stoppable =
            saying(std::string(wording_.printing) + std::string(wording_.printing_stop));
        host_.set_waiting_screen(&waiting, host_.keys_stop_a_wait() ? &stoppable : nullptr);
        try {
            failure = state.job->finish();
        } catch (...) {
            host_.set_waiting_screen(nullptr);
            // The program is being ended while lp works: lp is ended with it. One that had the
            // whole job may have handed it on already.
            host_.note_for_exit(state.job->took_it_all() ? wording_.print_ended_unsure
                                                         : wording_.print_abandoned);
            throw;
        }
        host_.set_waiting_screen(nullptr);
    }
    if (failure.empty()) {
        // Said on the next screen, below its dialogue: this one is about to be cleared.
        notice_ = wording_.printed;
        return;
    }
    // A reason that the usual frame would cut (lp killed by a signal with a long name) is given
    // whole in a shorter one.
    const bool left = state.job->left_to_deliver();
    const auto tell = [this, &failure](const Wording::Message& usual,
                                       const Wording::Message& shorter) {
        const auto length = [&failure](const Wording::Message& frame) {
            return frame.before.size() + failure.size() + frame.after.size();
        };
        tell_user(
            length(usual) > message_width && length(shorter) <= message_width ? shorter : usual,
            failure);
    };
    if (left) {
        tell(wording_.not_yet_printed, wording_.not_yet_printed);
    } else {
        tell(wording_.not_printed, wording_.not_printed_short);
    }
    replay_job(state, state.buffer.view());
    // The job may be longer than the screen, so the line that told why may have scrolled away:
    // it is told again under the report, beside the pause.
    input_.drop_pending_input();
    screen_.write("\n");
    if (left) {
        tell(wording_.not_yet_printed_again, wording_.not_yet_printed_again);
    } else {
        tell(wording_.not_printed_again, wording_.not_printed_again_short);
    }
    screen_.write(left ? wording_.not_yet_printed_pause : wording_.not_printed_pause);
    input_.offer_read_back();
    char answer = 0;
    const ScanField field(&answer);
    (void)input_.scan("%c", std::span<const ScanField>(&field, 1));
}

void ReportChannels::show_notice() {
    if (delivered_ != nullptr && !delivered_->still_in_place()) {
        notice_ = shown_name(delivered_name_) + std::string(wording_.report_gone);
    }
    delivered_.reset();
    screen_.show_notice(notice_);
    notice_.clear();
}

// A job left to finish is told on the next fresh screen; a notice of its own goes first.
void ReportChannels::tell_on_fresh_screen() {
    take_printer_news();
    if (!notice_.empty()) {
        show_notice();
    }
}

ReportChannels::~ReportChannels() {
    tell_printer_news_on_exit();
}

void ReportChannels::gather_printer_news() {
    ReportDevice::Later later = host_.printer().later();
    for (std::string& reason : later.ended) {
        printer_news_.push_back(std::move(reason));
    }
    printers_at_work_ = later.still;
}

// A job left to finish is told when it ends, on the next fresh screen (the pause that said it
// was not printed yet is gone by then), so that the user need not print it again.
void ReportChannels::take_printer_news() {
    gather_printer_news();
    if (!notice_.empty() || printer_news_.empty()) {
        return;  // a notice of its own first; the news waits for the next screen
    }
    const std::string reason = std::move(printer_news_.front());
    printer_news_.pop_front();
    notice_ = reason.empty() ? std::string(wording_.printed_later)
                             : message_line(wording_.not_printed_later.before, reason,
                                            wording_.not_printed_later.after);
}

void ReportChannels::tell_printer_news_on_exit() noexcept {
    try {
        gather_printer_news();
        for (const std::string& reason : printer_news_) {
            const Wording::Message& frame = wording_.not_printed_later_at_exit;
            host_.note_for_exit(reason.empty() ? std::string(wording_.printed_later_at_exit)
                                               : std::string(frame.before) + reason +
                                                     std::string(frame.after));
        }
        printer_news_.clear();
        if (printers_at_work_ > 0) {
            host_.note_for_exit(wording_.still_printing_at_exit);
        }
    } catch (...) {
        // Nothing more can be told while the program is being ended.
    }
}

void ReportChannels::close_channel(OutputChannel& channel) {
    close_channel_before_pause(channel);
    input_.drop_pending_input();
}

void ReportChannels::close_channel_before_pause(OutputChannel& channel) {
    // A file's last piece first; if that fails, the channel has become the console.
    channel_flush(channel);
    // The channel is closed from here on, whatever happens below.
    const std::unique_ptr<OutputChannel::State> state = std::move(channel.state_);
    channel.collecting_ = nullptr;
    if (state != nullptr) {
        read_back_.report_closed();
    }
    if (state != nullptr) {
        screen_.hide_progress();
    }
    if (state != nullptr && state->kind == OutputChannel::Kind::file) {
        const std::string failure = state->job->finish();
        const std::string place = state->job->place();
        if (!failure.empty()) {
            // The file is as it was: the report is shown from what the job took.
            tell_user(wording_.file_not_finished, state->name, failure);
            notice_ = std::string(wording_.file_not_replaced.before) + shown_name(state->name) +
                      std::string(wording_.file_not_replaced.after_name);
            replay_job(*state, {});
            state->job.reset();  // told: nothing is left to tell on the way out
        } else if (!place.empty()) {
            // Said on the next screen, as a printed job is: where the report is now, unless
            // another program has removed or replaced it by then (at the pause, say).
            notice_ = report_is_in(wording_, utf8_to_cp437(place), state->delivered);
            delivered_ = std::move(state->job);
            delivered_name_ = state->name;
        } else {
            state->job.reset();
        }
    } else if (state != nullptr && state->kind == OutputChannel::Kind::printer) {
        finish_print_job(*state);
    }
    // The report has ended: what of it came to the screen is shown now.
    screen_.show_held_report_text();
}

}  // namespace korva::console
