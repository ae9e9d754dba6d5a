// Line input on a Host: keys echoed through the screen, the pause after a report offered to
// the read-back key by key.
#include "console/line_input.h"

#include <utility>

namespace korva::console {

int LineInput::read_key() {
    screen_.flush_held_screen_request_bytes();
    return host_.read_key(screen_.grid());
}

std::string LineInput::read_text_line() {
    screen_.flush_held_screen_request_bytes();
    editor_.reset(screen_.grid().cursor_column, false);
    std::string echo_bytes;
    for (;;) {
        const int key = read_key();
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

std::optional<std::string> LineInput::read_line(bool may_read_back) {
    screen_.flush_held_screen_request_bytes();
    screen_.hide_progress();  // the report waits for the user now
    editor_.reset(screen_.grid().cursor_column);
    std::string echo_bytes;
    read_back_.start_pause(may_read_back);
    for (;;) {
        int key = 0;
        try {
            key = read_key();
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

void LineInput::drop_pending_input() {
    pending_.reset();
    pending_position_ = 0;
}

int LineInput::scan(const char* format, std::span<const ScanField> fields) {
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

}  // namespace korva::console
