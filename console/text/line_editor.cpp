// The line editor behind console_scan: typed characters are echoed and kept, backspace takes
// back the last one, Enter ends the line and the end-of-input key abandons it. Control keys other
// than tab are not text: they are neither kept nor echoed, so a stray key cannot put a control code
// into a typed answer.
#include "console/line_editor.h"

namespace korva::console {
namespace {

// The column after `text` written from `column`: tabs stop at multiples of 8 and the screen
// wraps after column 79, as the writer does it.
int column_after(const std::string& text, int column) {
    for (char c : text) {
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
        column %= 80;
    }
    return column;
}

}  // namespace

LineEditor::State LineEditor::feed(int key, std::string& echo) {
    switch (key) {
        case key::enter:
            echo += "\r\n";
            return State::done;
        case key::end_of_input:
            line_.clear();
            return State::ended;
        case key::backspace: {
            if (line_.empty()) {
                return State::editing;
            }
            // A tab took several columns: take them all back.
            const int before = column_after(line_, start_column_);
            line_.pop_back();
            const int after = column_after(line_, start_column_);
            const int cells = before > after ? before - after : 1;
            for (int i = 0; i < cells; ++i) {
                echo += "\b \b";
            }
            return State::editing;
        }
        default:
            break;
    }
    const bool text = key == key::tab || (key >= 0x20 && key <= 0xFF && key != 0x7F);
    if (text && line_.size() < max_length) {
        line_ += static_cast<char>(key);
        echo += static_cast<char>(key);
    }
    return State::editing;
}

}  // namespace korva::console
