// The signal handlers and the state they share with the program. A handler may touch nothing
// but plain flags of static storage and write(2), so this state cannot live in an object; only
// one SignalWatch is open at a time (the Terminal refuses a second).
#include "signals.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/host.h"
#include "modes.h"

namespace korva::console {
namespace {

volatile std::sig_atomic_t signal_caught[NSIG];
volatile std::sig_atomic_t any_signal_caught;
volatile std::sig_atomic_t wake_write_fd = -1;

extern "C" void note_signal(int sig) {
    const int saved_errno = errno;
    signal_caught[sig] = 1;
    any_signal_caught = 1;
    if (wake_write_fd >= 0) {
        const char byte = 0;
        // A full pipe already holds a wake-up; nothing to do about a failed write here.
        [[maybe_unused]] const ssize_t n = ::write(wake_write_fd, &byte, 1);
    }
    errno = saved_errno;
}

// The signals that end the program once the terminal is given back, each by its own default
// action, looked at in this order: a kill's SIGTERM, Ctrl-C's SIGINT, the quit (Ctrl-\ on a
// terminal in its line mode), and every other one whose default ends a program and that it can
// be sent (a kill -USR1, timeout -s ALRM, a CPU-time limit's SIGXCPU, a power failure's SIGPWR,
// a kill -TRAP or -SYS from outside, a real-time signal), so that none of them can leave the
// terminal raw or a report cut short without a word. Those with a meaning of their own are not
// among them: a hang-up is the end of input, SIGPIPE and SIGXFSZ are ignored (a failed write
// says it), a stop and its continue suspend, and a crash has its own handler.
constexpr int fixed_ending_signals[] = {SIGTERM, SIGINT,    SIGQUIT, SIGUSR1,  SIGUSR2,
                                        SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGPWR,
                                        SIGIO,   SIGSYS,    SIGTRAP, SIGSTKFLT};

// The real-time ones are numbered by the C library at run time (it keeps the first few for
// itself), so the whole list is made once, before any handler is set.
const std::vector<int>& ending_signals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list(std::begin(fixed_ending_signals), std::end(fixed_ending_signals));
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
            list.push_back(sig);
        }
        return list;
    }();
    return signals;
}

// The signals below SIGRTMIN (32 and 33 on Linux) are the C library's own: it cancels threads
// and changes the ids of a process of many threads with them, and its sigaction refuses them.
// Sent from outside (kill -32), each would end the program by its default action with the
// terminal left raw. The kernel's own rt_sigaction can give them the same handler as the other
// ending signals, and here that is sound:
//  - this program cancels no thread, changes no ids and arms no timer that starts a thread, so
//    the C library never sends or expects these signals in it; the only other threads it runs
//    (a disk file's, see disk_files.cpp) take no signals, and the handler the C library sets for
//    its own at the first thread is replaced by what was there again as soon as it is made;
//  - only a signal found at its default action is taken: one the C library already handles, or
//    one the program was started with ignored, is left as it is;
//  - the action is the one the C library itself made for another ending signal, read back from
//    the kernel with only its handler replaced, so its flags and the trampoline the handler
//    returns through (which the C library keeps to itself) are the C library's own;
//  - posix_spawn's child (lp) runs with every signal blocked until it has reset every handler,
//    so it never runs ours in the memory it shares with the program until its exec;
//  - the undo puts back what was found, unless the C library has set its own since.
// The kernel's struct is read and written as x86-64 and AArch64 lay it out; elsewhere these
// signals keep their default action (the manual says so).
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
constexpr bool library_signals_caught = true;
struct KernelAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};
int kernel_sigaction(int sig, const KernelAction* action, KernelAction* old) {
    return static_cast<int>(::syscall(SYS_rt_sigaction, sig, action, old, sizeof(std::uint64_t)));
}
#else
constexpr bool library_signals_caught = false;
#endif

constexpr int first_library_signal = 32;

// Takes the C library's signals (see above) for note_signal, with an action made after that of
// the first of `models` whose handler the C library has just set to note_signal (a signal the
// program was started with ignored is not). Each undo goes on `changes`.
void install_library_handlers(Changes& changes, const std::vector<int>& models) {
    if constexpr (library_signals_caught) {
        KernelAction made{};
        const bool found_model = std::any_of(models.begin(), models.end(), [&made](int model) {
            return kernel_sigaction(model, nullptr, &made) == 0 && made.handler == note_signal;
        });
        if (!found_model) {
            return;
        }
        for (int sig = first_library_signal; sig < SIGRTMIN; ++sig) {
            KernelAction found{};
            if (kernel_sigaction(sig, nullptr, &found) != 0 || found.handler != SIG_DFL) {
                continue;
            }
            if (kernel_sigaction(sig, &made, nullptr) != 0) {
                continue;
            }
            changes.push_undo([sig, found] {
                KernelAction now{};
                if (kernel_sigaction(sig, nullptr, &now) == 0 && now.handler == note_signal) {
                    (void)kernel_sigaction(sig, &found, nullptr);
                }
            });
        }
    } else {
        (void)changes;
        (void)models;
    }
}

// Gives `sig` its default action, a signal of the C library's too (whose sigaction would
// refuse it).
void set_default_action(int sig) {
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    if (sigaction(sig, &dflt, nullptr) == 0) {
        return;
    }
    if constexpr (library_signals_caught) {
        KernelAction plain{};
        plain.handler = SIG_DFL;
        (void)kernel_sigaction(sig, &plain, nullptr);
    }
}

// A crash cannot run the undo stack: the program's state is not to be trusted then. What the
// handler needs to give the terminal back is kept ready here instead, as plain data: the modes
// to put back and the bytes that leave the screen as it was found. The bytes that enter the
// screen wait to go out with the first frame (see TerminalOutput::hold); until they have, the
// handler sends them first, so that the terminal sees what it would have seen had they gone
// out at once.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
termios crash_modes;
volatile std::sig_atomic_t crash_modes_fd = -1;
char crash_held[32];
volatile std::sig_atomic_t crash_held_length = 0;
char crash_bytes[128];
volatile std::sig_atomic_t crash_bytes_length = 0;
volatile std::sig_atomic_t crash_bytes_fd = -1;

extern "C" void give_back_on_crash(int sig) {
    if (crash_bytes_fd >= 0 && crash_held_length > 0) {
        [[maybe_unused]] const ssize_t n =
            ::write(crash_bytes_fd, crash_held, static_cast<std::size_t>(crash_held_length));
    }
    if (crash_bytes_fd >= 0 && crash_bytes_length > 0) {
        [[maybe_unused]] const ssize_t n =
            ::write(crash_bytes_fd, crash_bytes, static_cast<std::size_t>(crash_bytes_length));
    }
    if (crash_modes_fd >= 0) {
        ::tcsetattr(crash_modes_fd, TCSANOW, &crash_modes);
    }
    // The handler was reset on entry: the signal now ends the program by its default action.
    ::raise(sig);
}

// Gives `sig` the disposition `handler` with `flags` and returns the one it replaces, read by
// the same call, so no signal can come between the reading and the setting.
struct sigaction set_disposition(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction old {};
    sigaction(sig, &action, &old);
    return old;
}

// Sets a disposition and keeps its undo.
void replace_disposition(Changes& changes, int sig, void (*handler)(int), int flags) {
    const struct sigaction old = set_disposition(sig, handler, flags);
    changes.push_undo([sig, old] { sigaction(sig, &old, nullptr); });
}

// A signal the program was started with ignored (nohup, a background job) stays so: it is put
// back at once, and if it came in that moment, it is forgotten, as being ignored it would have
// been.
void install_handler(Changes& changes, int sig, bool unless_ignored) {
    // SA_RESTART: other code's plain reads and writes go on undisturbed.
    const struct sigaction old = set_disposition(sig, note_signal, SA_RESTART);
    if (unless_ignored && old.sa_handler == SIG_IGN) {
        sigaction(sig, &old, nullptr);
        signal_caught[sig] = 0;
        return;
    }
    changes.push_undo([sig, old] { sigaction(sig, &old, nullptr); });
}

std::runtime_error set_up_failure(int error) {
    return std::runtime_error(std::string("cannot set up the terminal: ") + std::strerror(error));
}

}  // namespace

// The pipe never blocks, and no program the print command starts inherits it.
void SignalWatch::open() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw set_up_failure(errno);
    }
    // Started with standard input or output closed, the pipe would get descriptor 0 or 1 and
    // the program would read its own wake-ups, or its own output, as keys. Those stay closed,
    // to be seen as the end of input and a vanished output. (The copy keeps the pipe's
    // O_NONBLOCK, which belongs to the pipe, not to the descriptor.)
    for (int i = 0; i < 2; ++i) {
        if (fds[i] <= STDERR_FILENO) {
            const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            const int error = errno;
            ::close(fds[i]);
            if (moved < 0) {
                ::close(fds[1 - i]);
                throw set_up_failure(error);
            }
            fds[i] = moved;
        }
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    wake_write_fd = write_fd_;
}

void SignalWatch::close() {
    wake_write_fd = -1;
    if (read_fd_ >= 0) {
        ::close(read_fd_);
        ::close(write_fd_);
        read_fd_ = -1;
        write_fd_ = -1;
    }
    for (auto& flag : signal_caught) {
        flag = 0;
    }
    any_signal_caught = 0;
}

void SignalWatch::install(Changes& changes, bool resizes, bool stops) {
    // A reader gone (SIGPIPE) or a file-size limit reached (SIGXFSZ) must not kill the program
    // with the terminal taken over: ignored, they come back from write as EPIPE and EFBIG, a
    // failure like any other, told to the user.
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
        replace_disposition(changes, sig, SIG_IGN, 0);
    }
    // The terminal is given back before the signal's own ending.
    for (const int sig : ending_signals()) {
        install_handler(changes, sig, true);
    }
    install_library_handlers(changes, ending_signals());
    install_handler(changes, SIGHUP, true);
    if (resizes) {
        install_handler(changes, SIGWINCH, false);
    }
    if (stops) {
        install_handler(changes, SIGTSTP, true);
        install_handler(changes, SIGCONT, false);
    }
}

// Not under AddressSanitizer, whose own handler reports the fault.
void SignalWatch::guard_against_crashes(Changes& changes, int out, std::string_view way_out) {
#if defined(__SANITIZE_ADDRESS__)
    (void)changes;
    (void)out;
    (void)way_out;
#else
    if (way_out.size() <= sizeof crash_bytes) {
        std::copy(way_out.begin(), way_out.end(), crash_bytes);
        crash_bytes_length = static_cast<std::sig_atomic_t>(way_out.size());
        crash_bytes_fd = out;
    }
    // Undone once the handlers are: nothing is left for a crash to give back then.
    changes.push_undo([] {
        crash_modes_fd = -1;
        crash_bytes_fd = -1;
        crash_bytes_length = 0;
        crash_held_length = 0;
    });
    for (const int sig : crash_signals) {
        replace_disposition(changes, sig, give_back_on_crash, SA_RESETHAND | SA_NODEFER);
    }
#endif
}

bool SignalWatch::any() const {
    return any_signal_caught != 0;
}

void SignalWatch::drain() {
    char bytes[64];
    while (::read(read_fd_, bytes, sizeof bytes) > 0) {
    }
}

void SignalWatch::clear() {
    any_signal_caught = 0;
    drain();
}

bool SignalWatch::take(int sig) {
    if (signal_caught[sig] == 0) {
        return false;
    }
    signal_caught[sig] = 0;
    return true;
}

void SignalWatch::end_if_asked() {
    for (const int sig : ending_signals()) {
        if (take(sig)) {
            throw Interrupted{sig};
        }
    }
    for (int sig = first_library_signal; sig < SIGRTMIN; ++sig) {
        if (take(sig)) {
            throw Interrupted{sig};
        }
    }
    if (take(SIGHUP)) {
        throw InputEnded{};
    }
}

void SignalWatch::stop_as_asked(Changes& changes) {
    changes.unwind_for_suspend();
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    struct sigaction mine {};
    sigaction(SIGTSTP, &dflt, &mine);
    std::raise(SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &mine, nullptr);
    take(SIGCONT);
    changes.reapply();
}

int end_by_signal(int sig) {
    set_default_action(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // raise refuses the C library's own signals; kill sends any, and a signal a process sends
    // itself, unblocked, is delivered before kill returns.
    if (std::raise(sig) != 0) {
        (void)::kill(::getpid(), sig);
    }
    return 128 + sig;
}

namespace crash_guard {

void modes(int fd, const termios& saved) {
    crash_modes = saved;
    crash_modes_fd = fd;
}

void held(std::string_view bytes) {
    crash_held_length = 0;
    if (bytes.size() <= sizeof crash_held) {
        std::copy(bytes.begin(), bytes.end(), crash_held);
        crash_held_length = static_cast<std::sig_atomic_t>(bytes.size());
    }
}

}  // namespace crash_guard
}  // namespace korva::console
