// The line editor behind console_scan: typed characters are echoed and kept where the cursor
// stands; Left, Right, Home and End move the cursor, Backspace and Delete take the character
// before and at it, Ctrl-U the text before it and Ctrl-W the word before it (with the blanks
// after that word), as in a shell; Enter ends the line and the end-of-input key abandons it.
// Control keys other than tab are not text: they are neither kept nor echoed, so a stray key
// cannot put a control code into a typed answer.
//
// The echo is the bytes the writer turns into the screen's change. At the end of the line it is
// the plain one (a character, or "\b \b" per column taken back); inside the line the rest of the
// line is written again from the change on, what it no longer covers blanked, and the cursor
// brought back with backspaces. An edit inside a line that has wrapped past the row's end is
// shown only on the row the cursor is on.
#include "console/line_editor.h"

#include <algorithm>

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

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// The column of the character at `index`, counted on from the start column without wrapping
// (80 is a multiple of 8, so the tab stops are the same either way).
int LineEditor::column_at(std::size_t index) const {
    int column = start_column_;
    for (std::size_t i = 0; i < index; ++i) {
        column = line_[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    }
    return column;
}

// Takes back the last `count` characters one by one, each with every column it took (a tab
// several).
void LineEditor::take_back(std::size_t count, std::string& echo) {
    for (std::size_t i = 0; i < count; ++i) {
        const int before = column_after(line_, start_column_);
        line_.pop_back();
        const int after = column_after(line_, start_column_);
        const int cells = before > after ? before - after : 1;
        for (int j = 0; j < cells; ++j) {
            echo += "\b \b";
        }
    }
    cursor_ = line_.size();
}

// The line from `index` on written again, the screen's cursor standing at the column of
// `index`; `old_end` is the column the line ended at before the change.
void LineEditor::redraw_from(std::size_t index, int old_end, std::string& echo) {
    echo.append(line_, index);
    const int end = column_at(line_.size());
    if (old_end > end) {
        echo.append(static_cast<std::size_t>(old_end - end), ' ');
    }
    echo.append(static_cast<std::size_t>(std::max(old_end, end) - column_at(cursor_)), '\b');
}

// Takes `count` characters from `from` out of the line; the cursor was at `from` + `count`
// (Backspace, Ctrl-U, Ctrl-W) or at `from` (Delete), and stays at `from`.
void LineEditor::erase(std::size_t from, std::size_t count, std::string& echo) {
    if (count == 0) {
        return;
    }
    if (from + count == line_.size() && cursor_ == line_.size()) {
        take_back(count, echo);
        return;
    }
    echo.append(static_cast<std::size_t>(column_at(cursor_) - column_at(from)), '\b');
    const int old_end = column_at(line_.size());
    line_.erase(from, count);
    cursor_ = from;
    redraw_from(from, old_end, echo);
}

void LineEditor::insert(char c, std::string& echo) {
    if (line_.size() >= max_length) {
        return;
    }
    if (cursor_ == line_.size()) {
        line_ += c;
        echo += c;
        cursor_ = line_.size();
        return;
    }
    const int old_end = column_at(line_.size());
    line_.insert(cursor_, 1, c);
    ++cursor_;
    redraw_from(cursor_ - 1, old_end, echo);
}

// Back with backspaces; on by writing again what the cursor passes (a tab's cells are blanks).
void LineEditor::move_to(std::size_t index, std::string& echo) {
    if (index < cursor_) {
        echo.append(static_cast<std::size_t>(column_at(cursor_) - column_at(index)), '\b');
    } else {
        echo.append(line_, cursor_, index - cursor_);
    }
    cursor_ = index;
}

LineEditor::State LineEditor::feed(int key, std::string& echo) {
    switch (key) {
        case key::enter:
            echo += "\r\n";
            return State::done;
        case key::end_of_input:
            line_.clear();
            cursor_ = 0;
            return State::ended;
        case key::backspace:
            if (cursor_ > 0) {
                erase(cursor_ - 1, 1, echo);
            }
            return State::editing;
        case key::delete_char:
            if (cursor_ < line_.size()) {
                erase(cursor_, 1, echo);
            }
            return State::editing;
        case key::ctrl_u:
            erase(0, cursor_, echo);
            return State::editing;
        case key::ctrl_w: {
            std::size_t keep = cursor_;
            while (keep > 0 && is_blank(line_[keep - 1])) {
                --keep;
            }
            while (keep > 0 && !is_blank(line_[keep - 1])) {
                --keep;
            }
            erase(keep, cursor_ - keep, echo);
            return State::editing;
        }
        case key::left:
            move_to(cursor_ > 0 ? cursor_ - 1 : 0, echo);
            return State::editing;
        case key::right:
            move_to(std::min(cursor_ + 1, line_.size()), echo);
            return State::editing;
        case key::home:
            move_to(0, echo);
            return State::editing;
        case key::end:
            move_to(line_.size(), echo);
            return State::editing;
        default:
            break;
    }
    const bool text =
        (key == key::tab && tabs_are_text_) || (key >= 0x20 && key <= 0xFF && key != 0x7F);
    if (text) {
        insert(static_cast<char>(key), echo);
    }
    return State::editing;
}

}  // namespace korva::console
