// lp as a child process. It runs in a process group of its own, so that it and anything it
// starts can be ended together, and SIGCHLD wakes the wait through a pipe, so that a stop is
// seen as well as an end, and the host can watch signals and keys while lp works.
#include "console/print_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/cp437.h"

extern char** environ;

namespace korva::console {
namespace {

volatile std::sig_atomic_t child_wake_fd = -1;

extern "C" void note_child(int) {
    const int saved_errno = errno;
    if (child_wake_fd >= 0) {
        const char byte = 0;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t n = ::write(child_wake_fd, &byte, 1);
    }
    errno = saved_errno;
}

// While it lives, every change in a child's state (an end or a stop) writes a byte to a pipe.
// It also makes children waitable: a program started with SIGCHLD ignored (which an exec
// passes on) would otherwise have lp reaped unseen, and a job that printed be told as lost.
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
        struct sigaction mine {};
        mine.sa_handler = note_child;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESTART;
        if (::sigaction(SIGCHLD, &mine, &old_) != 0) {
            error_ = errno;
        } else {
            restore_ = true;
        }
    }
    ~ChildWatch() {
        if (restore_) {
            (void)::sigaction(SIGCHLD, &old_, nullptr);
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
    struct sigaction old_ {};
    bool restore_ = false;
    int read_fd_ = -1;
    int write_fd_ = -1;
    int error_ = 0;
};

// A temporary file that lp and other children do not inherit.
int private_temporary_fd(std::FILE*& file) {
    file = std::tmpfile();
    if (file == nullptr) {
        return -1;
    }
    const int fd = fileno(file);
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
        const int error = errno;
        (void)std::fclose(file);
        file = nullptr;
        errno = error;
        return -1;
    }
    return fd;
}

// The first line lp wrote to its standard error, as code page 437 text fit for one row: each
// byte that is not UTF-8 shows as one '?'.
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

// Ends lp and whatever it started, stopped or not, and collects it.
void end_print_command(pid_t child) {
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

}  // namespace

std::string plain_reason(int error) {
    switch (error) {
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "disk quota used up";
        case EFBIG:
            return "file too large";
        case EROFS:
            return "disk write-protected";
        case EACCES:
        case EPERM:
            return "no permission";
        case ENOENT:
            return "no such folder";
        case ENOTDIR:
            return "path is not a folder";
        case EISDIR:
            return "it is a folder";
        case EIO:
            return "device error";
        default:
            break;
    }
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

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

std::string run_print_command(const std::string& lp, int job_fd, std::size_t job_size, Host& host,
                              const Grid& screen) {
    if (::lseek(job_fd, 0, SEEK_SET) != 0) {
        return "could not prepare it: " + plain_reason(errno);
    }
    std::FILE* errors_file = nullptr;
    const int errors = private_temporary_fd(errors_file);
    if (errors < 0) {
        return "could not prepare it: " + plain_reason(errno);
    }
    struct ErrorsCloser {
        std::FILE* file;
        ~ErrorsCloser() { (void)std::fclose(file); }
    } errors_closer{errors_file};

    const ChildWatch watch;
    if (watch.error() != 0) {
        return "lp could not be followed: " + plain_reason(watch.error());
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int error = posix_spawn_file_actions_init(&actions);
    if (error == 0) {
        error = posix_spawnattr_init(&attributes);
        if (error != 0) {
            (void)posix_spawn_file_actions_destroy(&actions);
        }
    }
    if (error != 0) {
        return "lp could not be started: " + plain_reason(error);
    }
    // lp starts with every signal at its default and none blocked, whatever the terminal code
    // has arranged for this program, in a process group of its own.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);  // no disposition to reset
    sigdelset(&all, SIGSTOP);
    const char* argv0 = "lp";
    char* const argv[] = {const_cast<char*>(argv0), nullptr};
    pid_t child = -1;
    if ((error = posix_spawn_file_actions_adddup2(&actions, job_fd, STDIN_FILENO)) == 0 &&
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
    if (error != 0) {
        return "lp could not be started: " + plain_reason(error);
    }

    int status = 0;
    for (;;) {
        const pid_t waited = ::waitpid(child, &status, WNOHANG | WUNTRACED);
        if (waited == child && WIFSTOPPED(status)) {
            // A stopped lp would hold the program for ever; its job is given up.
            end_print_command(child);
            return "lp was stopped; the job is abandoned";
        }
        if (waited == child) {
            break;
        }
        if (waited < 0 && errno != EINTR) {
            const int wait_error = errno;
            end_print_command(child);
            return "lp could not be followed: " + plain_reason(wait_error);
        }
        try {
            host.wait_readable(watch.wake_fd(), screen);
        } catch (...) {
            end_print_command(child);
            host.note_for_exit("the print job was abandoned and nothing was printed");
            throw;
        }
        watch.drain();
    }

    const std::string said = first_error_line(errors);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // lp read its standard input through the descriptor it shares with us.
        const off_t taken = ::lseek(job_fd, 0, SEEK_CUR);
        if (taken >= 0 && static_cast<std::size_t>(taken) < job_size) {
            return "lp read only " + std::to_string(taken) + " of " + std::to_string(job_size) +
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

}  // namespace korva::console
