// Process and directory helpers for the fault tests.
#include "fault_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace korva::faults {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// look for a missing report or a vanished process test for empty text and not for an exception.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& contents, int mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << contents;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    // The inner block has closed the stream by now. Setting the mode explicitly makes it exact,
    // whereas the mode given at creation is cut down by the umask.
    if (chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        throw std::runtime_error("cannot chmod " + path);
    }
}

namespace {

// Takes one read of at most 64 KiB, so a flood on one stream cannot keep the caller from the other
// or from its deadline. EINTR and EAGAIN leave the stream open for the next poll; end of file or
// another error closes it.
void drain(int fd, std::string& into, bool& open) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options) {
    int in_pipe[2];
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps the spare pipe ends out of the program, which would otherwise hold the
    // write end of its own input and never see it end. The copies dup2 makes do not inherit the
    // flag.
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
        pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> command = argv;
    if (options.as_nobody && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr)
            throw std::runtime_error("no user nobody");
        // The program becomes an argument of setpriv, and "--" keeps its own options from being
        // read as setpriv's. Without root the command runs unchanged.
        command.insert(command.begin(),
                       {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                        "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"});
    }
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(in_pipe[0], STDIN_FILENO);
        if (options.close_stdout) {
            close(STDOUT_FILENO);
        } else {
            dup2(out_pipe[1], STDOUT_FILENO);
        }
        dup2(err_pipe[1], STDERR_FILENO);
        // This comes before exec, so a relative program path is resolved from the new directory.
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : options.env) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> args;
        for (const std::string& arg : command)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // The environment is already changed here, so a PATH in the options also decides where the
        // program is found.
        execvp(args[0], args.data());
        // A failed exec reaches the caller as an ordinary exit with status 127, and a failed chdir
        // as 126. _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    close(in_pipe[0]);
    // While the parent holds a write end, reading the output never reaches end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);

    // Keys go in from a thread, so a program that stops reading cannot stall the test.
    std::thread feeder([fd = in_pipe[1], input = options.input] {
        // A program that exits with input unread makes write fail with EPIPE; the default SIGPIPE
        // would end the test process instead.
        signal(SIGPIPE, SIG_IGN);
        std::size_t sent = 0;
        while (sent < input.size()) {
            const ssize_t n = write(fd, input.data() + sent, input.size() - sent);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        close(fd);
    });

    RunResult result;
    bool out_open = true;
    bool err_open = true;
    const auto deadline = Clock::now() + options.limit;
    while (out_open || err_open) {
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The count is cut to whole milliseconds, so 0.4 ms left is 0 and counts as timed out.
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 200))) < 0 &&
            errno != EINTR) {
            break;
        }
        // A closed pipe with nothing left in it may report only POLLHUP, and the read that follows
        // is what marks it closed.
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            drain(out_pipe[0], result.out, out_open);
        }
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            drain(err_pipe[0], result.err, err_open);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    feeder.join();
    close(out_pipe[0]);
    close(err_pipe[0]);
    // After a timeout the defaults stay: not exited, status -1, signal 0, although SIGKILL was
    // sent.
    if (!result.timed_out) {
        result.exited = WIFEXITED(status);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

char process_state(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');  // the name in parentheses may hold anything
    // In "42 (a) b) S 1" the last parenthesis is at 8, so the state is at 10, 'S'. A vanished
    // process gives empty text, hence '\0'.
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '\0';
}

long long bytes_written(pid_t pid) {
    const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    const std::size_t at = io.find("wchar: ");
    // Seven is the length of "wchar: ", and stoll stops at the line's end: "wchar: 512" gives 512.
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace korva::faults
