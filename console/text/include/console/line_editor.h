// The line editor behind console_scan, fed one key at a time so that tests need no terminal.
// It echoes each accepted character and edits the line as a shell does: Left and Right move
// within it, Home and End go to its ends, typing inserts where the cursor stands, Backspace
// and Delete take the character before and at the cursor, Ctrl-U the text before the cursor
// and Ctrl-W the word before it. It ends on Enter (echoed as CR LF) and holds at most 511
// characters. Control keys other than tab are not part of a line and are not echoed; 0x7F
// counts as one.
#pragma once

#include <cstddef>
#include <string>

namespace korva::console {

// Key codes delivered by a host: code page 437 codes, with these controls among them.
namespace key {
constexpr int enter = 13;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int end_of_input = 26;  // Ctrl-Z: the typist is done, or the input has run out
constexpr int escape = 27;
constexpr int ctrl_u = 0x15;
constexpr int ctrl_w = 0x17;
// The keys that move through text already shown, above the 256 character codes so that no
// typed character can be one; the pause after a report on the screen pages with them.
constexpr int up = 0x100;
constexpr int down = 0x101;
constexpr int page_up = 0x102;
constexpr int page_down = 0x103;
constexpr int home = 0x104;
constexpr int end = 0x105;
// The keys that move and delete within a typed line.
constexpr int left = 0x106;
constexpr int right = 0x107;
constexpr int delete_char = 0x108;
// A code that stands for a character (a control among them), not for a moving or editing key.
constexpr bool is_character(int code) {
    return code < up;
}
}  // namespace key

class LineEditor {
  public:
    static constexpr std::size_t max_length = 511;

    enum class State { editing, done, ended };

    // Feeds one key; appends to `echo` what the screen should show for it. `done` after Enter,
    // `ended` after the end-of-input key (the line so far is then dropped).
    State feed(int key, std::string& echo);

    const std::string& line() const { return line_; }
    // Where typing goes: the count of characters before the cursor.
    std::size_t cursor() const { return cursor_; }
    // Starts a new line; `start_column` is where its echo begins, so that a backspace over a
    // tab can take back every column the tab took. Without `tabs_are_text` a tab is a control
    // key like the others: neither kept nor shown (a name is text of one line, not columns).
    void reset(int start_column = 0, bool tabs_are_text = true) {
        line_.clear();
        cursor_ = 0;
        start_column_ = start_column;
        tabs_are_text_ = tabs_are_text;
    }

  private:
    int column_at(std::size_t index) const;
    void take_back(std::size_t count, std::string& echo);
    void erase(std::size_t from, std::size_t count, std::string& echo);
    void insert(char c, std::string& echo);
    void move_to(std::size_t index, std::string& echo);
    void redraw_from(std::size_t index, int old_end, std::string& echo);
    std::string line_;
    std::size_t cursor_ = 0;
    int start_column_ = 0;
    bool tabs_are_text_ = true;
};

}  // namespace korva::console
