// The line editor behind console_scan, fed one key at a time so that tests need no terminal.
// It echoes each accepted character, takes back the last one on backspace ("\b \b"), the whole
// line on Ctrl-U and the last word on Ctrl-W, ends on Enter (echoed as CR LF) and holds at most
// 511 characters. Control keys other than tab are not part of a line and are not echoed; 0x7F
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
// The keys that move through text already shown, above the 256 character codes so that no
// typed character can be one; only the pause after a report on the screen uses them.
constexpr int up = 0x100;
constexpr int down = 0x101;
constexpr int page_up = 0x102;
constexpr int page_down = 0x103;
constexpr int home = 0x104;
constexpr int end = 0x105;
constexpr bool is_navigation(int code) {
    return code >= up && code <= end;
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
    // Starts a new line; `start_column` is where its echo begins, so that a backspace over a
    // tab can take back every column the tab took.
    void reset(int start_column = 0) {
        line_.clear();
        start_column_ = start_column;
    }

  private:
    void take_back(std::size_t count, std::string& echo);
    std::string line_;
    int start_column_ = 0;
};

}  // namespace korva::console
