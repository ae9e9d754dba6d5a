// A disk file, replaced whole or not at all. The report is written to a new file in the same
// folder as the file it replaces, and takes that file's name in one rename once it is complete,
// its closing bytes included: until then the earlier file is there as it was, and a program
// ended at any moment (a signal, a kill that cannot be caught, a power cut) leaves either the
// earlier report or the new one, whole, never a part. Where there is an earlier report, the
// new file's data is on the disk before it takes the name (fdatasync), so that a power cut
// cannot leave the name on a file whose data never reached the disk, and a write the disk
// failed only later is told rather than lost; so that the wait is short, the data is sent to
// the disk as the report is written (EarlyWriteback below). A file with no earlier one to keep
// is named without waiting for the disk, as a power cut can only cost it the new report.
// The new file is made unnamed (O_TMPFILE)
// where the file system can, so that a kill leaves nothing of it behind; elsewhere it is made
// under a hidden name beside the file and removed on every way out the program can catch (a
// kill -9 there leaves that hidden file, never a cut korva.prn).
//
// What the user set on the earlier file stays: the new one gets its mode and, as far as the
// system lets this user, its owner and group. A name that is a symbolic link keeps being one:
// the file at the link's end is replaced, in that file's folder. A file with several hard
// links is replaced under the name the report was sent to (or the link's end); its other names
// keep the earlier report, as an editor's save leaves them.
//
// One report at a time: the folder the file is replaced in is locked (flock) from the open to
// the end of the report. A lock on the earlier file would not do: the rename puts a new file
// under the name, and one session would lock the old file while another locked the new one (or
// none, while there is no file yet). The folder stays the same through every rename, so a
// second program sending a report to the same file, under whichever of its names, is refused
// at once and shows its report on the screen.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "console/room_ahead.h"
#include "console/system_devices.h"
#include "posix_io.h"

namespace korva::console {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file's full path as the user would look for it: the folder the program runs in and the
// name, a link not followed. Only the name, should the folder have no name to give.
std::string full_path(const std::string& name) {
    if (!name.empty() && name.front() == '/') {
        return name;
    }
    std::string folder(4096, '\0');
    if (::getcwd(folder.data(), folder.size()) == nullptr) {
        return name;
    }
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path the report replaces: `path` itself, or, where it is a symbolic link, the path at
// the end of its links, there or not yet. ELOOP for a chain of links that never ends.
int file_replaced(std::string& path) {
    for (int links = 0; links < 40; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return 0;
        }
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return errno;
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : folder_of(path) + "/" + target;
    }
    return ELOOP;
}

// A name beside `base` that nothing else uses, hidden: the new file's name in its folder for
// the moment before it takes the file's own.
std::string hidden_name(const std::string& base) {
    static std::minstd_rand draw(static_cast<unsigned>(::getpid()) ^
                                 static_cast<unsigned>(std::random_device{}()));
    return "." + base + ".new-" + std::to_string(draw());
}

#if defined(__linux__)
// The kernel's own calls for a signal's action and a thread's mask, which the C library's own
// refuse for its signals (32, 33). An action is read and written back whole, as the kernel keeps
// it, in room enough for any architecture's.
struct alignas(8) KernelAction {
    unsigned char bytes[64];
};
int kernel_sigaction(int sig, const KernelAction* action, KernelAction* old) {
    return static_cast<int>(::syscall(SYS_rt_sigaction, sig, action, old, sizeof(std::uint64_t)));
}
int kernel_sigprocmask(int how, const std::uint64_t* set, std::uint64_t* old) {
    return static_cast<int>(::syscall(SYS_rt_sigprocmask, how, set, old, sizeof(std::uint64_t)));
}
#endif

// Sends a replacing report's data to the disk while the report is still being written, so that
// the fdatasync before the rename has little left to wait for (for 77 MB, under a millisecond in
// place of 17). Sent from the report's own thread, each piece would cost that thread the
// submission's time (a quarter of a millisecond for every 4 MiB), about as much as it saves; a
// thread of its own does it beside the writes, started once the report reaches its first 4 MiB.
// The thread touches nothing of the report but its descriptor, which outlives it, and takes no
// signals (they go to the program's own thread); it never fails a report: a write the disk
// refuses is told by the fdatasync after it.
class EarlyWriteback {
  public:
    // `fd`: the new file.
    explicit EarlyWriteback(int fd) : fd_(fd) {}
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;
    ~EarlyWriteback() { stop(); }

    // The file holds `end` bytes of the report now.
    void written(std::uint64_t end) {
        if (end < told_ + step) {
            return;
        }
        told_ = end;
        if (!thread_.joinable() && !without_thread_) {
            without_thread_ = !in_background([this] { run(); }, thread_);
        }
        {
            const std::lock_guard lock(mutex_);
            end_ = end;
        }
        wake_.notify_one();
    }

    // Waits for the thread to end; what it sent is on its way to the disk.
    void stop() {
        if (!thread_.joinable()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Runs `work` on a new thread that takes no signals, into `thread`; false when there is no
    // thread to be had.
    template <class Work>
    static bool in_background(Work work, std::thread& thread) {
#if defined(__linux__)
        // The C library's first thread sets its own handler for one of its signals (33, by
        // which it changes the ids of a process of many threads), over the program's, which
        // ends the program on it as on any ending signal: what was there is put back. A 33
        // sent from outside in the moment between (once in the program's life, tens of
        // microseconds) would meet the C library's handler, which passes over it.
        constexpr int library_signals[] = {32, 33};
        KernelAction saved[std::size(library_signals)] = {};
        bool read[std::size(library_signals)] = {};
        for (std::size_t k = 0; k < std::size(library_signals); ++k) {
            read[k] = kernel_sigaction(library_signals[k], nullptr, &saved[k]) == 0;
        }
        const std::uint64_t all = ~std::uint64_t{0};
        std::uint64_t before = 0;
        (void)kernel_sigprocmask(SIG_BLOCK, &all, &before);
        bool made = true;
        try {
            thread = std::thread([work = std::move(work), all]() mutable {
                // Every signal, the C library's too, goes to the program's own thread.
                (void)kernel_sigprocmask(SIG_BLOCK, &all, nullptr);
                work();
            });
        } catch (const std::system_error&) {
            made = false;
        }
        (void)kernel_sigprocmask(SIG_SETMASK, &before, nullptr);
        for (std::size_t k = 0; k < std::size(library_signals); ++k) {
            if (read[k]) {
                (void)kernel_sigaction(library_signals[k], &saved[k], nullptr);
            }
        }
        return made;
#else
        // Elsewhere the report's own thread does without: the fdatasync does all of it.
        (void)work;
        (void)thread;
        return false;
#endif
    }

  private:
    // Smaller steps leave less for the fdatasync but slow the writes more; 4 MiB is about
    // where the sum is least.
    static constexpr std::uint64_t step = 4 << 20;

    void run() {
        std::uint64_t sent = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this, sent] { return stopping_ || end_ > sent; });
            if (stopping_) {
                return;
            }
            const std::uint64_t end = end_;
            lock.unlock();
            // Only starts the writes: the pages go to the disk while the report goes on.
#if defined(__linux__)
            (void)::sync_file_range(fd_, static_cast<off_t>(sent), static_cast<off_t>(end - sent),
                                    SYNC_FILE_RANGE_WRITE);
#endif
            sent = end;
            lock.lock();
        }
    }

    int fd_;
    std::uint64_t told_ = 0;  // the report's own thread's: the end last told
    bool without_thread_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t end_ = 0;  // under mutex_: where the data to send ends
    bool stopping_ = false;  // under mutex_
    std::thread thread_;
};

// Closes the earlier report, replaced now, on a thread of its own where it is long: its last
// descriptor going frees its pages and blocks (and, on a disk mounted to discard what is freed,
// waits for the disk to discard them), about 10 ms for 77 MB, which need not hold up the
// report's end. The program's end waits for it, as for any thread.
void let_go_of_replaced(int earlier_fd, bool long_file) {
    std::thread closer;
    if (!long_file ||
        !EarlyWriteback::in_background([earlier_fd] { (void)::close(earlier_fd); }, closer)) {
        (void)::close(earlier_fd);
        return;
    }
    closer.detach();
}

class DiskFile : public ReportJob {
  public:
    // `folder_fd`: the folder the file is replaced in, locked; `base`: the file's name there;
    // `earlier`: whether a file of that name was there at the open.
    DiskFile(int folder_fd, std::string place, const std::string& folder, std::string base,
             bool earlier)
        : folder_fd_(folder_fd),
          place_(std::move(place)),
          target_(folder + "/" + base),
          base_(std::move(base)),
          earlier_(earlier) {}
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;
    // Dropped unfinished (the program was ended, or a write failed): the new file goes, and the
    // earlier one is as it was. There is no one left to tell should that fail.
    ~DiskFile() override {
        writeback_.reset();
        if (earlier_fd_ >= 0) {
            (void)::close(earlier_fd_);
        }
        if (fd_ >= 0) {
            (void)::close(fd_);
        }
        if (!named_.empty()) {
            (void)::unlinkat(folder_fd_, named_.c_str(), 0);
        }
        if (folder_fd_ >= 0) {
            (void)::close(folder_fd_);
        }
        if (placed_fd_ >= 0) {
            (void)::close(placed_fd_);
        }
    }

    // Makes the new file, with the earlier file's mode and owner, unnamed where the file
    // system can and `unnamed` allows; 0 or the errno.
    int make(const struct stat* earlier, bool unnamed) {
#if defined(O_TMPFILE)
        errno = EOPNOTSUPP;
        while (unnamed) {
            fd_ = ::openat(folder_fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EINTR) {
                break;
            }
        }
        // Not every file system makes unnamed files (EOPNOTSUPP, EISDIR on an older kernel):
        // the new file is then made under a hidden name, removed again should the report not
        // be finished.
        const bool unnamed_refused = fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR ||
                                                 errno == EINVAL || errno == ENOSYS);
        if (fd_ < 0 && !unnamed_refused) {
            return errno;
        }
#else
        (void)unnamed;
        const bool unnamed_refused = true;
#endif
        if (unnamed_refused) {
            for (int tries = 0; fd_ < 0 && tries < 100; ++tries) {
                const std::string name = hidden_name(base_);
                fd_ =
                    ::openat(folder_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd_ >= 0) {
                    named_ = name;
                } else if (errno != EEXIST && errno != EINTR) {
                    return errno;
                }
            }
            if (fd_ < 0) {
                return EEXIST;
            }
        }
        if (earlier != nullptr) {
            // What the user set on the earlier file. An owner this user may not give (another
            // user's file in a shared folder) stays this user's, and so does the group then.
            if (earlier->st_uid != ::geteuid() || earlier->st_gid != ::getegid()) {
                if (::fchown(fd_, earlier->st_uid, earlier->st_gid) != 0) {
                    (void)::fchown(fd_, static_cast<uid_t>(-1), earlier->st_gid);
                }
            }
            if (::fchmod(fd_, earlier->st_mode & 07777) != 0) {
                return errno;
            }
            // Held, so that its blocks are freed when this descriptor goes, not in the rename.
            earlier_fd_ =
                ::openat(folder_fd_, base_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            earlier_long_ = earlier->st_size >= long_file;
            writeback_ = std::make_unique<EarlyWriteback>(fd_);
        }
        return 0;
    }

    std::string write(std::string_view report) override {
        if (report.empty()) {
            return {};
        }
        room_.before_write(fd_, taken_, report.size());
        std::size_t written = 0;
        const int error = posix_io::write_all(fd_, report, &written);
        if (error != 0) {
            // A part written in part is not taken: the rest of what is replayed starts with it.
            (void)::ftruncate(fd_, static_cast<off_t>(taken_));
            return posix_io::plain_reason(error);
        }
        taken_ += written;
        if (writeback_) {
            writeback_->written(taken_);
        }
        return {};
    }
    bool takes_device_text() const override {
        return true;
    }

    // The report reaches the file only at finish, whole: until then the file holds none of
    // it, and after a failed write replay shows on the screen what was taken.
    std::optional<Held> held() const override {
        return Held{};
    }
    std::string replay(const std::function<void(std::string_view)>& show) const override {
        ReportTextDecoder decoder;
        const int error =
            posix_io::read_back(fd_, taken_, [&show, &decoder](std::string_view part) {
                show(decoder.feed(part));
                return 0;
            });
        show(decoder.finish());
        return error == 0 ? std::string() : posix_io::plain_reason(error);
    }

    std::string place() const override {
        return full_path(place_);
    }

    // The new file takes the name: linked in under its own name where there was no earlier
    // file (a name that appeared meanwhile is replaced as the earlier one would be), else
    // under a hidden one first and renamed over the earlier file in one step.
    std::string finish() override {
        room_.give_back(fd_);
        writeback_.reset();
        if (earlier_ && ::fdatasync(fd_) != 0) {
            return posix_io::plain_reason(errno);
        }
        if (named_.empty()) {
            if (int error = link_in(earlier_ ? std::string() : base_); error == EEXIST) {
                error = link_in({});
                if (error != 0) {
                    return posix_io::plain_reason(error);
                }
            } else if (error != 0) {
                return posix_io::plain_reason(error);
            }
        }
        if (!named_.empty()) {
            if (::renameat(folder_fd_, named_.c_str(), folder_fd_, base_.c_str()) != 0) {
                return posix_io::plain_reason(errno);
            }
            named_.clear();
        }
        if (earlier_fd_ >= 0) {
            let_go_of_replaced(std::exchange(earlier_fd_, -1), earlier_long_);
        }
        // Held on to, so that its number cannot pass to another file while the notice that
        // says where it is waits for the next screen.
        placed_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        // The report is in place: the folder's lock goes with the descriptors, so that the
        // next report may follow while this one's pause is on the screen.
        (void)::close(std::exchange(folder_fd_, -1));
        const int fd = std::exchange(fd_, -1);
        // On Linux the descriptor is gone even when close is interrupted.
        if (::close(fd) != 0 && errno != EINTR) {
            return posix_io::plain_reason(errno);
        }
        return {};
    }

    bool still_in_place() const override {
        struct stat placed {};
        struct stat named {};
        return placed_fd_ < 0 || (::fstat(placed_fd_, &placed) == 0 &&
                                  ::stat(target_.c_str(), &named) == 0 && same_file(placed, named));
    }

  private:
    // An earlier report long enough that freeing it is worth a thread of its own.
    static constexpr off_t long_file = 16 << 20;

    // Links the unnamed file into the folder as `name`, or, when `name` is empty, under a
    // hidden name (kept in named_). 0 or the errno.
    int link_in(const std::string& name) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int tries = 0; tries < 100; ++tries) {
            const std::string as = name.empty() ? hidden_name(base_) : name;
            int result =
                ::linkat(AT_FDCWD, self.c_str(), folder_fd_, as.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
            if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
                // No /proc: the descriptor itself, which takes privileges some systems give.
                result = ::linkat(fd_, "", folder_fd_, as.c_str(), AT_EMPTY_PATH);
            }
#endif
            if (result == 0) {
                if (name.empty()) {
                    named_ = as;
                }
                return 0;
            }
            if (errno != EEXIST || !name.empty()) {
                return errno;
            }
        }
        return EEXIST;
    }

    int folder_fd_;
    int fd_ = -1;
    std::string place_;   // the name as the report was sent to it
    std::string target_;  // the file it replaces, at the end of any links
    int placed_fd_ = -1;  // the file, once it has taken the name
    std::string base_;
    bool earlier_;
    std::string named_;  // the new file's hidden name, while it has one
    std::size_t taken_ = 0;
    RoomAhead room_{0};
    std::unique_ptr<EarlyWriteback> writeback_;  // while an earlier report waits to be replaced
    int earlier_fd_ = -1;                        // that report, read only
    bool earlier_long_ = false;
};

// What a path that is not a disk file is, in a user's words.
std::string what_it_is(mode_t mode) {
    return S_ISFIFO(mode)   ? "a pipe"
           : S_ISCHR(mode)  ? "a device"
           : S_ISBLK(mode)  ? "a disk device"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISSOCK(mode) ? "a socket"
                            : "something else";
}

}  // namespace

ReportDevice::Opened DiskFiles::open(std::string_view name) {
    Opened opened;
    const auto refuse = [&opened](mode_t mode) {
        opened.not_a_file = true;
        opened.reason = what_it_is(mode);
    };
    const auto fail = [&opened](int error) {
        opened.reason = posix_io::plain_reason(error);
        return std::move(opened);
    };
    std::string path(name);
    if (const int error = file_replaced(path)) {
        return fail(error);
    }
    const std::string folder = folder_of(path);
    // A folder another program renamed or replaced between this one's open and its lock is
    // not the folder of that name any more: it is opened again, a few times at most.
    constexpr int tries = 3;
    for (int attempt = 1;; ++attempt) {
        int folder_fd = -1;
        do {
            folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (folder_fd < 0 && errno == EINTR);
        if (folder_fd < 0) {
            return fail(errno);
        }
        if (between_open_and_lock_) {
            between_open_and_lock_();
        }
        if (::flock(folder_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                (void)::close(folder_fd);
                opened.in_use = true;
                return opened;
            }
            // A file system that keeps no locks (ENOLCK, EOPNOTSUPP) still takes the report,
            // as it would have without them.
        }
        struct stat locked {};
        struct stat named {};
        if (attempt < tries && (::fstat(folder_fd, &locked) != 0 ||
                                ::stat(folder.c_str(), &named) != 0 || !same_file(locked, named))) {
            (void)::close(folder_fd);
            continue;
        }
        // Looked at under the lock: no other report changes it now.
        struct stat earlier {};
        const bool there = ::fstatat(folder_fd, base_of(path).c_str(), &earlier, 0) == 0;
        if (!there && errno != ENOENT) {
            const int error = errno;
            (void)::close(folder_fd);
            return fail(error);
        }
        if (there && !S_ISREG(earlier.st_mode)) {
            (void)::close(folder_fd);
            refuse(earlier.st_mode);
            return opened;
        }
        auto job =
            std::make_unique<DiskFile>(folder_fd, std::string(name), folder, base_of(path), there);
        if (const int error = job->make(there ? &earlier : nullptr, unnamed_files_)) {
            // The new file is made in the folder: a file there that could be written is no
            // help when the folder cannot be, and the reason says which of them refused.
            if (error == EACCES || error == EPERM) {
                opened.reason = "no permission to write in its folder";
                return opened;
            }
            return fail(error);  // the job goes, and the new file with it
        }
        opened.job = std::move(job);
        return opened;
    }
}

}  // namespace korva::console
