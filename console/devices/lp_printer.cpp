// The print spooler. A job is collected as device text, which the console forms as it writes
// the report, in a temporary file (a long schedule stays out of memory, and a job that does not
// print can be read back for the screen), and at finish that very file is lp's standard
// input: no pipe, so lp leaving early cannot hurt us, and the offset lp leaves in it tells whether
// it read the whole job. lp's output never reaches the terminal: its standard output goes nowhere,
// its standard error is kept for the reason told when it fails. lp runs in a process group of its
// own, so that it and whatever it starts can be ended together, and is followed through SIGCHLD,
// which wakes the host's wait through a pipe: a stop is seen as well as an end, and the host
// watches signals and keys meanwhile. An lp the user stopped waiting for is collected by the
// same handler the moment it ends, and what became of its job is kept for the console to tell.
#include "console/system_devices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/room_ahead.h"
#include "posix_io.h"

extern char** environ;

namespace korva::console {
namespace {

using posix_io::plain_reason;

// How long lp works before the user is told that the program waits for it.
constexpr std::chrono::milliseconds tell_after(500);

// The lp program on PATH, or empty. An empty PATH entry is the current directory.
std::string find_lp() {
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos) {
            end = dirs.size();
        }
        const std::string_view dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = std::string(dir) + "/lp";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

// The first line lp wrote to its standard error, as code page 437 text fit for one row.
std::string first_error_line(int fd) {
    char line[256];
    ssize_t got = -1;
    while ((got = ::pread(fd, line, sizeof line, 0)) < 0 && errno == EINTR) {
    }
    if (got <= 0) {
        return {};
    }
    std::string_view said(line, static_cast<std::size_t>(got));
    said = said.substr(0, said.find('\n'));
    std::string text = utf8_to_cp437(said);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {
            c = ' ';  // no control code of lp's reaches the screen
        } else if (c == '\xFF') {
            c = ' ';  // nor the start of a screen request
        }
    }
    return text;
}

volatile std::sig_atomic_t child_wake_fd = -1;

// The lp processes left to finish, for the SIGCHLD handler to collect: a pid (0: a free slot),
// and once the process has ended, its status. Collecting it there, with waitpid, which is safe
// in a handler, is what keeps an lp that ended from lingering as a zombie while the program
// waits for a key, which no wait of this file's could see. The program takes a collected
// status, or collects one the table had no room for, with SIGCHLD blocked
// (LpPrinter::collect).
struct LeftSlot {
    volatile std::sig_atomic_t pid = 0;
    volatile std::sig_atomic_t ended = 0;
    volatile std::sig_atomic_t status = 0;
};
LeftSlot left_slots[32];

extern "C" void note_child(int) {
    const int saved_errno = errno;
    for (LeftSlot& slot : left_slots) {
        const pid_t pid = slot.pid;
        int status = 0;
        if (pid > 0 && slot.ended == 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            slot.status = status;
            slot.ended = 1;
        }
    }
    if (child_wake_fd >= 0) {
        const char byte = 0;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t n = ::write(child_wake_fd, &byte, 1);
    }
    errno = saved_errno;
}

// note_child as SIGCHLD's disposition, for as long as anyone holds it: a job at work, an lp
// left to finish. It also makes children waitable: a program started with SIGCHLD ignored
// (which an exec passes on) would otherwise have lp reaped unseen, and a job that printed be
// told as lost. The disposition found is put back when the last hold goes.
class ChildHandler {
  public:
    // 0, or the error of setting the handler.
    static int hold() {
        if (holders_ == 0) {
            struct sigaction mine {};
            mine.sa_handler = note_child;
            sigemptyset(&mine.sa_mask);
            mine.sa_flags = SA_RESTART;
            if (::sigaction(SIGCHLD, &mine, &old_) != 0) {
                return errno;
            }
        }
        ++holders_;
        return 0;
    }
    static void release() {
        if (holders_ > 0 && --holders_ == 0) {
            (void)::sigaction(SIGCHLD, &old_, nullptr);
        }
    }

  private:
    static inline int holders_ = 0;
    static inline struct sigaction old_ {};
};

// While it lives, every change in a child's state (an end or a stop) writes a byte to a pipe.
class ChildWatch {
  public:
    ChildWatch() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            error_ = errno;
            return;
        }
        read_fd_ = fds[0];
        write_fd_ = fds[1];
        child_wake_fd = write_fd_;
        error_ = ChildHandler::hold();
        held_ = error_ == 0;
    }
    ~ChildWatch() {
        if (held_) {
            ChildHandler::release();
        }
        child_wake_fd = -1;
        if (read_fd_ >= 0) {
            (void)::close(read_fd_);
            (void)::close(write_fd_);
        }
    }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    int error() const { return error_; }
    int wake_fd() const { return read_fd_; }
    void drain() const {
        char bytes[64];
        while (::read(read_fd_, bytes, sizeof bytes) > 0) {
        }
    }

  private:
    bool held_ = false;
    int read_fd_ = -1;
    int write_fd_ = -1;
    int error_ = 0;
};

// SIGCHLD held back while the program looks at the table the handler fills.
class ChildSignalBlocked {
  public:
    ChildSignalBlocked() {
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        (void)::sigprocmask(SIG_BLOCK, &child, &old_);
    }
    ~ChildSignalBlocked() { (void)::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    ChildSignalBlocked(const ChildSignalBlocked&) = delete;
    ChildSignalBlocked& operator=(const ChildSignalBlocked&) = delete;

  private:
    sigset_t old_;
};

// Ends lp and whatever it started, stopped or not, and collects it.
void end_lp(pid_t child) {
    (void)::kill(-child, SIGKILL);
    (void)::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string signal_words(int sig) {
    const char* name = ::strsignal(sig);
    std::string words = "signal " + std::to_string(sig);
    if (name != nullptr && *name != '\0') {
        words += " (" + std::string(name) + ")";
    }
    return words;
}

// A temporary file closed when it goes.
struct TempFile {
    std::FILE* file = posix_io::private_tmpfile();
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (file != nullptr) {
            (void)std::fclose(file);
        }
    }
    int fd() const { return fileno(file); }
};

// The name the queue and the printer give the job (lp -t): the report's title, from its first
// line, and whom it was prepared for, from the line that says so, as in "Daily Note -- Interest
// Calculator for Smith". `start` is the job's first bytes, device text (UTF-8, CR LF). The
// name is the user's own text: it goes to lp as one argument of its own, never through a
// shell, with every control character a blank and every run of blanks one.
std::string job_title(std::string_view start) {
    constexpr std::string_view prepared_for = "Prepared For:";
    constexpr std::size_t longest = 200;  // well inside what a queue keeps of a job's name
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < start.size();) {
        std::size_t end = start.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            end = start.size();
        }
        lines.push_back(start.substr(at, end - at));
        at = end + 1;
    }
    const auto plain = [](std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            bool blank = c < 0x20 || c == 0x7F;
            if (c == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                blank = true;  // a C1 control character
                ++i;
            }
            if (blank || c == ' ') {
                if (!out.empty() && out.back() != ' ') {
                    out += ' ';
                }
            } else {
                out += static_cast<char>(c);
            }
        }
        while (!out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        return out;
    };
    std::string title;
    std::string name;
    for (const std::string_view line : lines) {
        if (title.empty()) {
            title = plain(line);
        } else if (const std::size_t at = line.find(prepared_for); at != std::string_view::npos) {
            name = plain(line.substr(at + prepared_for.size()));
            break;
        }
    }
    if (title.empty()) {
        title = "Korva report";
    }
    if (!name.empty()) {
        title += " for " + name;
    }
    if (title.size() > longest) {
        std::size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a character
        }
        title.resize(cut);
    }
    return title;
}

// Starts lp with `input` as its standard input, /dev/null as its output and `errors` as its
// standard error, every signal at its default (the C library's own too) and none blocked,
// whatever the terminal code has arranged for this program, in a process group of its own;
// `title` names the job. 0 or the error of the start.
int spawn_lp(const std::string& lp, const std::string& title, int input, int errors, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int error = posix_spawn_file_actions_init(&actions);
    if (error != 0) {
        return error;
    }
    if ((error = posix_spawnattr_init(&attributes)) != 0) {
        (void)posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);  // no disposition to reset
    sigdelset(&all, SIGSTOP);
    // The C library's own signals below SIGRTMIN (32, 33), which sigfillset leaves out and its
    // posix_spawn would leave ignored in lp: the set is a plain mask, a bit for each signal.
    constexpr unsigned bits = 8 * sizeof(all.__val[0]);
    for (int sig = 32; sig < SIGRTMIN; ++sig) {
        const auto bit = static_cast<unsigned>(sig - 1);
        all.__val[bit / bits] |= 1UL << (bit % bits);
    }
    std::string argv0 = "lp";
    std::string title_option = "-t";
    std::string title_text = title;
    char* const argv[] = {argv0.data(), title_option.data(), title_text.data(), nullptr};
    if ((error = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO)) == 0 &&
        (error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                                  0)) == 0 &&
        (error = posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO)) == 0 &&
        (error = posix_spawnattr_setsigmask(&attributes, &none)) == 0 &&
        (error = posix_spawnattr_setsigdefault(&attributes, &all)) == 0 &&
        (error = posix_spawnattr_setpgroup(&attributes, 0)) == 0 &&
        (error =
             posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                       POSIX_SPAWN_SETPGROUP)) == 0) {
        error = posix_spawn(&child, lp.c_str(), &actions, &attributes, argv, environ);
    }
    (void)posix_spawn_file_actions_destroy(&actions);
    (void)posix_spawnattr_destroy(&attributes);
    return error;
}

// How lp ended, as the reason a job did not print; empty when it printed. `taken` is how much
// of the job's `size` bytes lp read.
std::string lp_outcome(int status, const std::string& said, std::size_t taken, std::size_t size) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (taken < size) {
            return "lp read only " + std::to_string(taken) + " of " + std::to_string(size) +
                   " bytes";
        }
        return {};
    }
    if (!said.empty()) {
        return said.rfind("lp", 0) == 0 ? said : "lp: " + said;
    }
    if (WIFSIGNALED(status)) {
        return "lp was killed by " + signal_words(WTERMSIG(status));
    }
    return "lp ended with status " + std::to_string(WEXITSTATUS(status));
}

class PrintJob : public ReportJob {
  public:
    // `leave` takes an lp left to finish and the file its errors go to.
    using Leave = std::function<void(pid_t, std::FILE*)>;
    PrintJob(Host& host, std::chrono::milliseconds stall_limit,
             std::chrono::milliseconds unattended_limit, std::string lp, std::FILE* spool,
             Leave leave, std::function<void(pid_t)> started)
        : host_(host),
          stall_limit_(stall_limit),
          unattended_limit_(unattended_limit),
          lp_(std::move(lp)),
          spool_(spool),
          leave_(std::move(leave)),
          started_(std::move(started)) {}
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob() override { (void)std::fclose(spool_); }

    // The spool is written with write(2) on its descriptor only, so size_ is exactly what it
    // holds of whole parts; a part that failed is not counted, even where some of it reached
    // the file.
    std::string write(std::string_view report) override {
        room_.before_write(fileno(spool_), size_, report.size());
        if (const int error = posix_io::write_all(fileno(spool_), report)) {
            return plain_reason(error);
        }
        size_ += report.size();
        return {};
    }
    bool takes_device_text() const override { return true; }

    std::string finish() override { return submit(); }
    bool left_to_deliver() const override { return left_to_deliver_; }
    bool took_it_all() const override { return took_it_all_; }

    std::string replay(const std::function<void(std::string_view)>& show) const override {
        ReportTextDecoder decoder;
        const int error =
            posix_io::read_back(fileno(spool_), size_, [&show, &decoder](std::string_view part) {
                show(decoder.feed(part));
                return 0;
            });
        show(decoder.finish());
        return error == 0 ? std::string() : plain_reason(error);
    }

  private:
    // Runs lp on the job and follows it to its end, or until the user stops waiting for it.
    // Empty when it printed, otherwise why not. Should the host end the program meanwhile, lp
    // is ended first.
    std::string submit() {
        if (::lseek(fileno(spool_), 0, SEEK_SET) != 0) {
            return "could not prepare it: " + plain_reason(errno);
        }
        TempFile errors;
        if (errors.file == nullptr) {
            return "could not prepare it: " + plain_reason(errno);
        }
        const ChildWatch watch;
        if (watch.error() != 0) {
            return "lp could not be followed: " + plain_reason(watch.error());
        }
        char start[512];
        ssize_t got = -1;
        while ((got = ::pread(fileno(spool_), start, sizeof start, 0)) < 0 && errno == EINTR) {
        }
        const std::string title =
            job_title(std::string_view(start, got > 0 ? static_cast<std::size_t>(got) : 0));
        pid_t child = -1;
        if (const int error = spawn_lp(lp_, title, fileno(spool_), errors.fd(), child)) {
            // lp was there when it was looked for: a missing file now is lp gone since, or the
            // interpreter its first line names (plain_reason would say "no such folder").
            return error == ENOENT ? std::string("lp or what runs it is missing")
                                   : "lp could not be started: " + plain_reason(error);
        }
        if (started_) {
            started_(child);
        }
        int status = 0;
        // lp's progress is the offset it has read the job to; a stall is time without any
        // before it has read the whole job. Once it has it all, lp may wait on its server as
        // long as it takes: killing it then could lose a job it has already handed on. The user
        // is told that the program waits for it, and may stop waiting (lp is then left to
        // finish on its own) or end the program (lp is ended with it).
        off_t read_to = 0;
        const auto started = std::chrono::steady_clock::now();
        auto stalled_since = started;
        bool gave_up = false;
        std::optional<std::chrono::steady_clock::time_point> had_it_all_since;
        for (;;) {
            const pid_t waited = ::waitpid(child, &status, WNOHANG | WUNTRACED);
            if (waited == child && WIFSTOPPED(status)) {
                // A stopped lp would hold the program for ever; its job is given up.
                end_lp(child);
                return "lp was stopped; the job is abandoned";
            }
            if (waited == child) {
                break;
            }
            if (waited < 0 && errno != EINTR) {
                const int error = errno;
                end_lp(child);
                return "lp could not be followed: " + plain_reason(error);
            }
            if (gave_up) {
                left_to_deliver_ = true;
                leave_(child, std::exchange(errors.file, nullptr));
                return "lp was left to finish the job";
            }
            const off_t offset = ::lseek(fileno(spool_), 0, SEEK_CUR);
            const auto now = std::chrono::steady_clock::now();
            if (offset != read_to) {
                read_to = offset;
                stalled_since = now;
            } else if (static_cast<std::size_t>(offset) < size_ &&
                       now - stalled_since >= stall_limit_) {
                end_lp(child);
                return "lp stalled; the job is abandoned";
            }
            if (offset >= 0 && static_cast<std::size_t>(offset) >= size_ && !had_it_all_since) {
                had_it_all_since = now;
                took_it_all_ = true;
            }
            // Answers from a pipe or a script cannot stop the wait: lp that has had the whole
            // job that long is left to finish, as a user would leave it, rather than hold the
            // program for ever.
            if (had_it_all_since && !host_.keys_stop_a_wait() &&
                now - *had_it_all_since >= unattended_limit_) {
                gave_up = true;
                continue;
            }
            // A look at lp's progress every second at least, and one when the wait is to be
            // told.
            const auto tell_at = started + tell_after;
            auto look_in =
                std::min<std::chrono::milliseconds>(std::chrono::seconds(1), stall_limit_);
            if (now < tell_at) {
                look_in =
                    std::min(look_in, std::chrono::ceil<std::chrono::milliseconds>(tell_at - now));
            }
            Host::DeviceWait how;
            how.tell = now >= tell_at;
            how.escape_ends = offset >= 0 && static_cast<std::size_t>(offset) >= size_;
            try {
                gave_up = host_.wait_for_device(watch.wake_fd(), static_cast<int>(look_in.count()),
                                                how) == Host::Waited::escape;
            } catch (...) {
                // How far lp had read when the program was ended decides what the user is told.
                const off_t read = ::lseek(fileno(spool_), 0, SEEK_CUR);
                took_it_all_ =
                    took_it_all_ || (read >= 0 && static_cast<std::size_t>(read) >= size_);
                end_lp(child);
                throw;
            }
            watch.drain();
        }
        // lp read its standard input through the file offset it shares with the spool.
        const off_t taken = ::lseek(fileno(spool_), 0, SEEK_CUR);
        return lp_outcome(status, first_error_line(errors.fd()),
                          taken < 0 ? size_ : static_cast<std::size_t>(taken), size_);
    }

    Host& host_;
    std::chrono::milliseconds stall_limit_;
    std::chrono::milliseconds unattended_limit_;
    std::string lp_;  // the lp program found on PATH at open
    std::FILE* spool_;
    std::size_t size_ = 0;
    RoomAhead room_;  // in the spool, given back with it
    bool left_to_deliver_ = false;
    bool took_it_all_ = false;  // lp had read the whole job
    Leave leave_;
    std::function<void(pid_t)> started_;
};

}  // namespace

LpPrinter::~LpPrinter() {
    collect();
    // Those still at work go on on their own; nothing here will hear of them again.
    for (const Left& left : left_) {
        let_go(left);
    }
}

void LpPrinter::leave(pid_t pid, std::FILE* errors) {
    Left left{pid, errors, -1, ChildHandler::hold() == 0};
    {
        const ChildSignalBlocked blocked;
        for (std::size_t i = 0; i < std::size(left_slots); ++i) {
            if (left_slots[i].pid == 0) {
                left_slots[i].ended = 0;
                left_slots[i].pid = pid;
                left.slot = static_cast<int>(i);
                break;
            }
        }
    }
    left_.push_back(left);
    // It may have ended before the handler knew it.
    collect();
}

void LpPrinter::let_go(const Left& left) {
    if (left.slot >= 0) {
        left_slots[left.slot].pid = 0;
        left_slots[left.slot].ended = 0;
    }
    if (left.errors != nullptr) {
        (void)std::fclose(left.errors);
    }
    if (left.holds_handler) {
        ChildHandler::release();
    }
}

// An lp the handler collected, or one it had no slot for that has ended since, gives its
// outcome as a job finished there would have: it had the whole job when it was left.
void LpPrinter::collect() {
    const ChildSignalBlocked blocked;
    std::erase_if(left_, [this](const Left& left) {
        int status = 0;
        if (left.slot >= 0 && left_slots[left.slot].ended != 0) {
            status = left_slots[left.slot].status;
        } else if (const pid_t waited = ::waitpid(left.pid, &status, WNOHANG); waited == 0) {
            return false;  // at work yet
        } else if (waited < 0) {
            if (errno != ECHILD) {
                return false;  // looked at again next time
            }
            status = -1;  // collected by other code
        }
        ended_.push_back(status == -1
                             ? std::string("its end went unseen")
                             : lp_outcome(status, first_error_line(fileno(left.errors)), 0, 0));
        let_go(left);
        return true;
    });
}

ReportDevice::Later LpPrinter::later() {
    if (left_.empty() && ended_.empty()) {
        return {};  // nothing to look at: the common case, asked at every fresh screen
    }
    collect();
    Later news;
    news.ended = std::exchange(ended_, {});
    news.still = left_.size();
    return news;
}

ReportDevice::Opened LpPrinter::open(std::string_view name) {
    (void)name;  // one printer: the user's default
    collect();
    Opened opened;
    std::string lp = find_lp();
    if (lp.empty()) {
        opened.absent = true;
        opened.reason = "No printer command (lp) was found";
    } else if (std::FILE* spool = posix_io::private_tmpfile()) {
        opened.job = std::make_unique<PrintJob>(
            host_, stall_limit_, unattended_limit_, std::move(lp), spool,
            [this](pid_t pid, std::FILE* errors) { leave(pid, errors); }, started_);
    } else {
        opened.reason = plain_reason(errno);
    }
    return opened;
}

}  // namespace korva::console
