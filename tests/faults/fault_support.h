// What the fault tests need around the programs: private temporary directories, running a
// program with piped keys and a chosen environment under a time bound, and a tmux server of
// the test's own with a pane of 80 x 25 whose screen can be waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korva::faults {

// A fresh directory under $TMPDIR, removed with all it holds when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents, int mode = 0644);

struct RunOptions {
    std::string input;                       // piped to standard input, then closed
    std::string directory;                   // working directory (empty: unchanged)
    std::map<std::string, std::string> env;  // set (or, with an empty value, removed)
    bool close_stdout = false;               // start with standard output closed, as `>&-` does
    bool as_nobody = false;                  // run as an unprivileged user (when root)
    std::chrono::seconds limit{60};
};

struct RunResult {
    bool exited = false;  // ended by itself with a status (not by a signal, not timed out)
    int status = -1;
    int signal = 0;
    bool timed_out = false;
    std::string out;
    std::string err;
};

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options);

// A tmux server on a private socket, so nothing here touches a user's own tmux; it is killed
// with everything it runs when the object goes.
class Tmux {
  public:
    // Starts `command` (run by sh) in a detached 80 x 25 session in `directory`.
    Tmux(const std::string& command, const std::string& directory);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string screen() const;  // the pane's 25 rows, as capture-pane prints them
    // Polls the pane until `text` shows, for at most `limit`; false if it never did.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    void keys(const std::vector<std::string>& keys) const;  // send-keys, tmux key names
    void literal(const std::string& text) const;            // send-keys -l
    std::string format(const std::string& variable) const;  // display-message -p
    pid_t pane_pid() const;
    void kill_session() const;

  private:
    std::string tmux(const std::vector<std::string>& arguments) const;
    std::string socket_;
};

// The first child of `parent` (the program a pane's shell runs), waiting up to `limit`.
std::optional<pid_t> child_of(pid_t parent,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));
bool process_gone(pid_t pid, std::chrono::milliseconds limit);

}  // namespace korva::faults
