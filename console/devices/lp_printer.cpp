// The print spooler. A job is collected in a temporary file as the program wrote it (a long
// schedule stays out of memory, and a job that does not print can be read back for the
// screen); at finish it is turned into device text in a second temporary file, which becomes
// lp's standard input (no pipe, so lp leaving early cannot hurt us). lp's output never
// reaches the terminal: its standard output goes nowhere, its standard error is kept for the
// reason told when it fails.
#include "console/system_devices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "console/cp437.h"
#include "posix_io.h"

extern char** environ;

namespace korva::console {
namespace {

using posix_io::plain_reason;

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
        std::string dir(dirs.substr(start, end - start));
        if (dir.empty()) {
            dir = ".";
        }
        const std::string candidate = dir + "/lp";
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

// While it lives, children become waitable: a program started with SIGCHLD ignored (which an
// exec passes on) would otherwise have lp reaped unseen, and a job that printed be told as lost.
class ChildrenWaitable {
  public:
    ChildrenWaitable() {
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigemptyset(&dflt.sa_mask);
        restore_ = ::sigaction(SIGCHLD, &dflt, &old_) == 0;
    }
    ~ChildrenWaitable() {
        if (restore_) {
            (void)::sigaction(SIGCHLD, &old_, nullptr);
        }
    }
    ChildrenWaitable(const ChildrenWaitable&) = delete;
    ChildrenWaitable& operator=(const ChildrenWaitable&) = delete;

  private:
    struct sigaction old_ {};
    bool restore_ = false;
};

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

// Starts lp with `input` as its standard input, /dev/null as its output and `errors` as its
// standard error, every signal at its default and none blocked, whatever the terminal code
// has arranged for this program. 0 or the error of the start.
int spawn_lp(const std::string& lp, int input, int errors, pid_t& child) {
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
    const char* argv0 = "lp";
    char* const argv[] = {const_cast<char*>(argv0), nullptr};
    if ((error = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO)) == 0 &&
        (error = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                                  0)) == 0 &&
        (error = posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO)) == 0 &&
        (error = posix_spawnattr_setsigmask(&attributes, &none)) == 0 &&
        (error = posix_spawnattr_setsigdefault(&attributes, &all)) == 0 &&
        (error = posix_spawnattr_setflags(&attributes,
                                          POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) == 0) {
        error = posix_spawn(&child, lp.c_str(), &actions, &attributes, argv, environ);
    }
    (void)posix_spawn_file_actions_destroy(&actions);
    (void)posix_spawnattr_destroy(&attributes);
    return error;
}

// How lp ended, as the reason a job did not print; empty when it printed.
std::string lp_outcome(int status, const std::string& said) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    if (!said.empty()) {
        return said.rfind("lp", 0) == 0 ? said : "lp: " + said;
    }
    if (WIFSIGNALED(status)) {
        return "lp was stopped by signal " + std::to_string(WTERMSIG(status));
    }
    return "lp ended with status " + std::to_string(WEXITSTATUS(status));
}

class PrintJob : public ReportJob {
  public:
    PrintJob(std::string lp, std::FILE* spool) : lp_(std::move(lp)), spool_(spool) {}
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob() override { (void)std::fclose(spool_); }

    // The spool is written with write(2) on its descriptor only, so size_ is exactly what it
    // holds.
    std::string write(std::string_view report) override {
        if (const int error = posix_io::write_all(fileno(spool_), report)) {
            return plain_reason(error);
        }
        size_ += report.size();
        return {};
    }

    std::string finish() override { return submit(); }

    std::string replay(const std::function<void(std::string_view)>& show) const override {
        const int error =
            posix_io::read_back(fileno(spool_), size_, [&show](std::string_view part) {
                show(part);
                return 0;
            });
        return error == 0 ? std::string() : plain_reason(error);
    }

  private:
    // The job as device text, in `device`, read from its start; 0 or the errno.
    int prepare(const TempFile& device) const {
        int error = posix_io::read_back(fileno(spool_), size_, [&device](std::string_view part) {
            return posix_io::write_all(device.fd(), device_text(part));
        });
        if (error == 0 && ::lseek(device.fd(), 0, SEEK_SET) != 0) {
            error = errno;
        }
        return error;
    }

    // Runs lp on the job and waits for it. Empty when it printed, otherwise why not.
    std::string submit() const {
        const TempFile device;
        if (device.file == nullptr) {
            return "could not prepare it: " + plain_reason(errno);
        }
        if (const int error = prepare(device)) {
            return "could not prepare it: " + plain_reason(error);
        }
        const TempFile errors;
        if (errors.file == nullptr) {
            return "could not prepare it: " + plain_reason(errno);
        }
        const ChildrenWaitable waitable;
        pid_t child = -1;
        if (const int error = spawn_lp(lp_, device.fd(), errors.fd(), child)) {
            return "lp could not be started: " + plain_reason(error);
        }
        int status = 0;
        pid_t waited = -1;
        while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited < 0) {
            return "lp could not be followed: " + plain_reason(errno);
        }
        return lp_outcome(status, first_error_line(errors.fd()));
    }

    std::string lp_;  // the lp program found on PATH at open
    std::FILE* spool_;
    std::size_t size_ = 0;
};

}  // namespace

ReportDevice::Opened LpPrinter::open(std::string_view name) {
    (void)name;  // one printer: the user's default
    Opened opened;
    std::string lp = find_lp();
    if (lp.empty()) {
        opened.absent = true;
        opened.reason = "No printer command (lp) was found";
    } else if (std::FILE* spool = posix_io::private_tmpfile()) {
        opened.job = std::make_unique<PrintJob>(std::move(lp), spool);
    } else {
        opened.reason = plain_reason(errno);
    }
    return opened;
}

}  // namespace korva::console
