// The tmux harness. Each session has its own tmux server (a private socket) and its own
// directory for the wrapper script, the input, the output and the records of the run.
#include "tests/support/tmux_session.h"

#include "console/cp437.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a program in a tmux pane so that a test can type to it, read its screen and wait for it to
// end. The constructor prepares the input and the shell commands in the session's folder and
// starts a private tmux server; later calls reach the pane through tmux, which starts a client
// with run. What the program leaves behind comes back through files in that folder, such as its
// pid, exit status, terminal modes and output. Nothing signals the test, so the waits poll the
// screen, those files or /proc until a time limit.
extern char** environ;

namespace korva::testing {
namespace {

constexpr auto poll_interval = 10ms;  // between looks at the pane while waiting

// Makes one word for sh. Inside single quotes only the quote itself is special, so it closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The C library's own signals below SIGRTMIN (32, 33), which its posix_spawn leaves ignored in
// every child unless told to set them to their default. sigaddset refuses them; the set is a
// plain mask, a bit for each signal from 1.
sigset_t library_signals() {
    sigset_t set;
    sigemptyset(&set);
    constexpr unsigned bits = 8 * sizeof(set.__val[0]);
    for (int sig = 32; sig < SIGRTMIN; ++sig) {
        const auto bit = static_cast<unsigned>(sig - 1);
        set.__val[bit / bits] |= 1UL << (bit % bits);
    }
    return set;
}

// Runs argv, returns its standard output; `status` gets the exit status. `quiet` drops its
// standard error. tmux, and so the programs it runs, start with the C library's signals at
// their default, as a shell in a terminal would start them.
std::string run(const std::vector<std::string>& args, int& status, bool quiet = false) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The client's locale decides how tmux talks UTF-8, so tmux gets a UTF-8 one; the test's
    // own environment is left alone, as other tests in the same program may depend on it.
    std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.rfind("LANG=", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0) {
            env.emplace_back(entry);
        }
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const sigset_t defaults = library_signals();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    std::string text;
    if (error == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) != 0) {
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    ::close(out[0]);
    status = 127;
    if (error == 0) {
        int wstatus = 0;
        while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    return text;
}

// Looks before it checks the time, so ready is tried at least once even with a bound of 0. A slow
// check can run past the bound.
template <typename Ready>
bool poll_until(Ready ready, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (ready()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

// The state, session and start time of process `pid` (fields 3, 6 and 22 of its /proc stat,
// read after the command's name, which may hold any character); nothing once it is gone.
struct ProcessStat {
    char state;
    pid_t session;
    unsigned long long started;
};

std::optional<ProcessStat> process_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) {
        return std::nullopt;
    }
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(name_end + 1));
    std::string skipped;
    ProcessStat stat{};
    fields >> stat.state >> skipped >> skipped >> stat.session;  // state, parent, group, session
    for (int field = 7; field < 22; ++field) {
        fields >> skipped;
    }
    fields >> stat.started;
    if (!fields) {
        return std::nullopt;
    }
    return stat;
}

}  // namespace

// Goes to run directly, since no session or server is needed; a missing tmux gives status 127,
// hence false.
bool TmuxSession::tmux_available() {
    int status = 0;
    run({"tmux", "-V"}, status);
    return status == 0;
}

TmuxSession::TmuxSession(const Options& options) {
    static std::atomic<int> counter{0};
    const std::string id = std::to_string(::getpid()) + "-" + std::to_string(counter++);
    socket_ = "korva-tmux-" + id;
    dir_ = folder_.path();

    std::string redirect;
    if (options.input_text) {
        std::ofstream(dir_ + "/input", std::ios::binary) << *options.input_text;
        redirect += " < input";
    } else if (options.input_file) {
        redirect += " < " + quote(*options.input_file);
    }
    if (options.output_to_file) {
        redirect += " > output";
    }
    if (options.output_through) {
        redirect += " | " + *options.output_through;
    }
    std::string settings;
    for (const std::string& setting : options.environment) {
        settings += quote(setting) + " ";
    }
    // The inner shell records its pid, then becomes the program, so the pid is the program's.
    const std::string launch = (settings.empty() ? "" : "env " + settings) +
                               "sh -c 'echo $$ > pid.tmp && mv pid.tmp pid && exec \"$0\"' " +
                               quote(options.program) + redirect;
    std::string command;
    if (options.interactive_shell) {
        command = "cd " + quote(dir_) + " && env ENV= PS1='$ ' sh -i";
    } else {
        std::ofstream(dir_ + "/run.sh") << "cd " << quote(dir_) << "\n"
                                        << "stty -g > before\n"
                                        << launch << "\n"
                                        << "status=$?\n"
                                        << "stty -g > after\n"
                                        << "echo $status > status.tmp && mv status.tmp status\n"
                                        // The pane stays alive, showing what the program
                                        // left, until the session ends.
                                        << "exec cat > /dev/null\n";
        command = "sh " + quote(dir_ + "/run.sh");
    }
    tmux({"start-server",
          ";",
          "set-option",
          "-g",
          "status",
          "off",
          ";",
          "set-option",
          "-g",
          "remain-on-exit",
          "on",
          ";",
          "new-session",
          "-d",
          "-s",
          "e2e",
          "-x",
          std::to_string(options.columns),
          "-y",
          std::to_string(options.rows),
          "env",
          "TERM=screen",
          "LANG=C.UTF-8",
          "LC_ALL=C.UTF-8",
          "sh",
          "-c",
          command});
    try {
        // tmux leaves its socket behind when the server is killed; end() removes it.
        socket_path_ = format("#{socket_path}");
        // A test process that dies before it can end its sessions (killed at the end of its
        // time, or crashed) has them ended all the same: the server watches for it, at most a
        // second late. The server ends the watch when it ends.
        tmux({"run-shell", "-b",
              "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; " +
                  "tmux -L " + quote(socket_) + " kill-server"});
        pane_leader_ = std::stoi(format("#{pane_pid}"));
        if (const auto stat = process_stat(pane_leader_)) {
            pane_leader_started_ = stat->started;
        }
        if (options.interactive_shell) {
            if (!wait_for([](const Screen& s) { return s[0].rfind("$", 0) == 0; })) {
                throw std::runtime_error("the shell in tmux did not start");
            }
            std::ofstream(dir_ + "/before") << modes_now();
            type(launch);
            press("Enter");
        }
    } catch (...) {
        end();  // no destructor runs for a session that did not start
        throw;
    }
}

TmuxSession::~TmuxSession() {
    end();
}

// The processes of session `leader` that have not ended (a zombie has).
std::vector<pid_t> TmuxSession::still_in_session(pid_t leader) {
    std::vector<pid_t> running;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.size() > 9 ||
            name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        const std::optional<ProcessStat> stat = process_stat(pid);
        if (stat && stat->session == leader && stat->state != 'Z') {
            running.push_back(pid);
        }
    }
    return running;
}

void TmuxSession::end() noexcept {
    try {
        tmux({"kill-server"}, false);
        // The server's end hangs up the pane. What of the pane's session is still there a
        // while later (a program that does not end on a hang-up, a stopped job, a printer
        // command it started) is killed, so that no test leaves a process behind, passed or
        // failed. The pane's first process leads that session: every process in it has the
        // session of that pid, unless the pid is now another process's.
        const std::optional<ProcessStat> leader = process_stat(pane_leader_);
        if (pane_leader_ > 0 && (!leader || leader->started == pane_leader_started_)) {
            poll_until([&] { return still_in_session(pane_leader_).empty(); }, 2s);
            for (const pid_t pid : still_in_session(pane_leader_)) {
                ::kill(pid, SIGKILL);
            }
            // A killed process is gone a moment after the signal, not at once.
            poll_until([&] { return still_in_session(pane_leader_).empty(); }, patience);
        }
    } catch (const std::exception&) {
        // Nothing more can be done for a session whose end cannot even be asked for.
    }
    std::error_code ignored;
    if (!socket_path_.empty()) {
        std::filesystem::remove(socket_path_, ignored);
    }
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, bool check) const {
    // The socket name keeps the session away from the user's own tmux server, and the empty
    // configuration keeps their settings out.
    std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    // Unchecked calls are the ones that may find the server gone; their complaints are noise.
    std::string out = run(argv, status, !check);
    if (check && status != 0) {
        throw std::runtime_error("tmux " + args.front() + " failed");
    }
    return out;
}

// A file that does not exist reads as an empty string, the same as an empty one.
std::string TmuxSession::read_file(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// With -l the text goes in letter by letter: "Enter" is typed as five letters.
void TmuxSession::type(std::string_view text) {
    tmux({"send-keys", "-t", "e2e", "-l", std::string(text)});
}

// Without -l tmux looks the word up as a key name, such as Enter, Escape or C-c.
void TmuxSession::press(std::string_view key) {
    tmux({"send-keys", "-t", "e2e", std::string(key)});
}

// The pane fills its window, so its terminal changes size and the program is told with SIGWINCH.
void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// Closes the pane's terminal as a lost connection would. The session ends with its only pane, so
// checked calls such as type throw from then on.
void TmuxSession::hang_up() {
    tmux({"kill-pane", "-t", "e2e"});
}

std::string TmuxSession::format(std::string_view variable) const {
    std::string value = tmux({"display-message", "-p", "-t", "e2e", std::string(variable)});
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

std::vector<std::string> TmuxSession::screen() const {
    const std::string text = tmux({"capture-pane", "-p", "-t", "e2e"}, false);
    std::vector<std::string> rows;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    // The leading 0 keeps stoi from throwing when tmux prints nothing; "25" becomes "025", still
    // read as decimal 25. The resize adds blank rows up to the pane's height and drops none that
    // were captured.
    const int height =
        std::stoi("0" + tmux({"display-message", "-p", "-t", "e2e", "#{pane_height}"}, false));
    rows.resize(static_cast<std::size_t>(std::max(height, static_cast<int>(rows.size()))));
    return rows;
}

std::vector<std::string> TmuxSession::history() const {
    // The dashes ask for everything from the oldest scrolled-off line to the bottom of the pane.
    // Unlike screen, the result is not padded to the pane's height.
    const std::string text = tmux({"capture-pane", "-p", "-S", "-", "-E", "-", "-t", "e2e"}, false);
    std::vector<std::string> rows;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    return rows;
}

std::string TmuxSession::text_at(int row, int column, int length) const {
    const auto rows = screen();
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        return {};
    }
    // The pane shows code page 437 glyphs: counted as such, one character is one column.
    std::string line = console::utf8_to_cp437(rows[row]);
    // Padding keeps substr in range and the result length columns wide: "abc" at column 2 with
    // length 4 gives c and three blanks.
    line.resize(std::max(line.size(), static_cast<std::size_t>(column + length)), ' ');
    return console::cp437_to_utf8(std::string_view(line).substr(column, length));
}

TmuxSession::Cursor TmuxSession::cursor() const {
    // tmux counts both positions from 0, and the flag is 1 while the cursor shows.
    std::stringstream in(
        tmux({"display-message", "-p", "-t", "e2e", "#{cursor_y} #{cursor_x} #{cursor_flag}"}));
    Cursor c{-1, -1, false};
    int flag = 0;
    in >> c.row >> c.column >> flag;
    c.visible = flag != 0;
    return c;
}

bool TmuxSession::wait_for(const std::function<bool(const Screen&)>& ready,
                           std::chrono::milliseconds bound) const {
    // Each look captures the pane afresh.
    return poll_until([&] { return ready(screen()); }, bound);
}

bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds bound) const {
    return wait_for(
        [&](const Screen& s) {
            // The text must stand within one row; a phrase broken over two rows is not found.
            for (const auto& row : s) {
                if (row.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        bound);
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds bound) const {
    const std::string path = dir_ + "/status";
    if (!poll_until([&] { return std::filesystem::exists(path); }, bound)) {
        return std::nullopt;
    }
    return std::stoi(read_file("status"));
}

std::optional<pid_t> TmuxSession::program_pid(std::chrono::milliseconds bound) const {
    // The file appears just before the shell becomes the program, so having the pid does not mean
    // that anything has been drawn yet.
    const std::string path = dir_ + "/pid";
    if (!poll_until([&] { return std::filesystem::exists(path); }, bound)) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stol(read_file("pid")));
}

bool TmuxSession::wait_until_gone(pid_t pid, std::chrono::milliseconds bound) const {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    return poll_until(
        [&] {
            // The line starts like "1234 (cat) S", so the third word is the state. If it cannot be
            // read, the process counts as gone.
            std::ifstream in(stat);
            std::string pid_field, name, state;
            if (!(in >> pid_field >> name >> state)) {
                return true;
            }
            return state == "Z";  // ended; only its parent has not collected it yet
        },
        bound);
}

std::string TmuxSession::modes_before() const {
    return read_file("before");
}
std::string TmuxSession::modes_after() const {
    return read_file("after");
}

std::string TmuxSession::modes_now() const {
    // The call is checked, so a pane that is gone throws; only a failing stty gives an empty
    // string. The result has the same stty -g form as the before and after files, so they can be
    // compared as text.
    const std::string tty = tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"});
    int status = 0;
    std::string modes = run({"stty", "-F", tty.substr(0, tty.find('\n')), "-g"}, status);
    return status == 0 ? modes : std::string();
}

// Filled only when output_to_file is set; complete once the program has ended, so wait for the
// exit first.
std::string TmuxSession::output() const {
    return read_file("output");
}

}  // namespace korva::testing
