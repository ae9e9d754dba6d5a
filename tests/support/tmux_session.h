// A real program on a real terminal: tmux runs it at 80x25 on a private server, the test types
// keys, waits (with a bound) for what the pane shows, and reads the exit status and the
// terminal's modes before and after the run.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace korva::testing {

using namespace std::chrono_literals;

// How long a wait for the pane lasts at most: sized for a machine loaded several times over
// its cores, where a program may take many seconds to start. A wait ends as soon as what it
// waits for is there, so the bound costs nothing when all is well.
inline constexpr std::chrono::milliseconds patience = 60s;

class TmuxSession {
  public:
    struct Options {
        std::string program;
        // Standard input from this file, or from a file holding input_text; else the terminal.
        std::optional<std::string> input_file;
        std::optional<std::string> input_text;
        bool output_to_file = false;  // standard output to a file, read back with output()
        // Standard output through this command to the terminal, as in `korva | cat`.
        std::optional<std::string> output_through;
        // NAME=value settings for the program alone (TERM, TERMINFO, NO_COLOR).
        std::vector<std::string> environment;
        int columns = 80;
        int rows = 25;
        // Run the program as a job of an interactive shell (job control, as a user would);
        // the exit status and the modes after the run are then not recorded.
        bool interactive_shell = false;
    };

    static bool tmux_available();

    explicit TmuxSession(const Options& options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void type(std::string_view text);  // literal text
    void press(std::string_view key);  // a tmux key name: Enter, C-c
    void resize(int columns, int rows);
    void hang_up();  // closes the terminal under the program

    // A variable of the pane as tmux formats it, `#{alternate_on}` say.
    std::string format(std::string_view variable) const;

    // The pane's rows as UTF-8, every row present.
    std::vector<std::string> screen() const;
    // Every row the pane holds, its scrollback history first, as UTF-8.
    std::vector<std::string> history() const;
    // `length` characters of `row` from `column`, counted in characters, not bytes.
    std::string text_at(int row, int column, int length) const;
    struct Cursor {
        int row;
        int column;
        bool visible;
    };
    Cursor cursor() const;

    using Screen = std::vector<std::string>;
    // Polls the pane until `ready` holds; false when `bound` passed first.
    bool wait_for(const std::function<bool(const Screen&)>& ready,
                  std::chrono::milliseconds bound = patience) const;
    bool wait_for_text(std::string_view text, std::chrono::milliseconds bound = patience) const;
    // The program's exit status as the shell saw it (128 + n when killed by signal n).
    std::optional<int> wait_for_exit(std::chrono::milliseconds bound = patience) const;
    std::optional<pid_t> program_pid(std::chrono::milliseconds bound = patience) const;
    // True once the program's process is gone (not even a zombie).
    bool wait_until_gone(pid_t pid, std::chrono::milliseconds bound = patience) const;

    std::string modes_before() const;  // `stty -g` before the program started
    std::string modes_after() const;   // and after it ended
    std::string modes_now() const;     // of the pane's terminal, read from outside
    std::string output() const;        // what the program wrote, with output_to_file

  private:
    std::string tmux(const std::vector<std::string>& args, bool check = true) const;
    // Ends the server and every process of the pane's session still running.
    void end() noexcept;
    static std::vector<pid_t> still_in_session(pid_t leader);
    std::string read_file(const std::string& name) const;

    std::string socket_;
    std::string socket_path_;
    pid_t pane_leader_ = 0;  // the pane's first process, the leader of its session
    unsigned long long pane_leader_started_ = 0;
    TempFolder folder_{"korva-tmux"};
    std::string dir_;
};

}  // namespace korva::testing
