// The report's text in a temporary file, with a sparse index of its line starts (see
// report_history.h). Short text is gathered until there is a piece of 256 KiB to write, and a
// long report's runs are written as they come, behind what was gathered, so that a long report
// costs one write call for a run, as the report's own devices take a piece.
#include "console/report_history.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVA_WIDE_COMPARE 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korva::console {
namespace {

constexpr std::size_t piece = 256 * 1024;

// A report's text is gone through in runs of 256 bytes, each counted at once; only in a run in
// which a kept line starts (one in some eighty, for a schedule) are its line feeds looked for
// one by one, and only up to that start.
constexpr std::size_t run = 256;

// The line feeds in the run at `at`: a compare leaves -1 in each byte that is one, so each byte
// of the sum counts down once for every line feed in its column, and the bytes are added up.
[[gnu::always_inline]] inline std::size_t line_feeds_in_run(const char* at) {
#if defined(KORVA_WIDE_COMPARE) || defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
    __m128i sum = _mm_setzero_si128();
    for (std::size_t k = 0; k < run; k += 16) {
        sum = _mm_sub_epi8(
            sum,
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k)), line_feed));
    }
    const __m128i halves = _mm_sad_epu8(sum, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
#else
    return static_cast<std::size_t>(std::count(at, at + run, '\n'));
#endif
}

#if defined(KORVA_WIDE_COMPARE)
// The same, 32 bytes at a time.
[[gnu::target("avx2"), gnu::always_inline]] inline std::size_t wide_line_feeds_in_run(
    const char* at) {
    const __m256i line_feed = _mm256_set1_epi8('\n');
    __m256i sum = _mm256_setzero_si256();
    for (std::size_t k = 0; k < run; k += 32) {
        sum = _mm256_sub_epi8(
            sum, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + k)),
                                   line_feed));
    }
    const __m256i quarters = _mm256_sad_epu8(sum, _mm256_setzero_si256());
    const __m128i halves =
        _mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
    return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}
#endif

// Goes through `text`, which starts at `offset` of the report, keeping the start of every
// stride-th line; `lines` is the count of line feeds before the text and grows by the text's.
template <typename LineFeedsInRun>
[[gnu::always_inline]] inline void walk_line_starts(std::string_view text, std::uint64_t offset,
                                                    std::size_t stride, std::size_t& lines,
                                                    std::vector<std::uint64_t>& starts,
                                                    LineFeedsInRun line_feeds_in) {
    std::size_t until_kept = stride - lines % stride;
    const auto one_by_one = [&](std::size_t from, std::size_t to) {
        for (; from != to; ++from) {
            if (text[from] == '\n') {
                ++lines;
                if (--until_kept == 0) {
                    starts.push_back(offset + from + 1);
                    until_kept = stride;
                }
            }
        }
    };
    std::size_t at = 0;
    for (; text.size() - at >= run; at += run) {
        std::size_t count = line_feeds_in(text.data() + at);
        for (const char *from = text.data() + at, *const stop = from + run; count >= until_kept;) {
            for (std::size_t k = 0; k < until_kept; ++k) {
                from = static_cast<const char*>(
                           std::memchr(from, '\n', static_cast<std::size_t>(stop - from))) +
                       1;
            }
            starts.push_back(offset + static_cast<std::uint64_t>(from - text.data()));
            lines += until_kept;
            count -= until_kept;
            until_kept = stride;
        }
        until_kept -= count;
        lines += count;
    }
    one_by_one(at, text.size());
}

std::size_t count_line_feeds(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

std::optional<std::uint64_t> ReportHistory::free_space_of(int fd) {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

ReportHistory::~ReportHistory() {
    clear();
}

void ReportHistory::clear() {
    room_ = RoomAhead();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    in_memory_ = false;
    memory_.clear();
    memory_.shrink_to_fit();
    pending_.clear();
    pending_.shrink_to_fit();
    size_ = kept_ = 0;
    complete_lines_ = 0;
    open_line_ = false;
    cut_short_ = false;
    file_ends_a_line_ = true;
    starts_.clear();
    left_free_ = least_left_free;
    why_cut_.clear();
    why_in_memory_.clear();
}

void ReportHistory::start() {
    clear();
    starts_.push_back(0);
    fd_ = open_store_(why_in_memory_);
    in_memory_ = fd_ < 0 && memory_room_ > 0;
    cut_short_ = fd_ < 0 && !in_memory_;
    if (cut_short_) {
        why_cut_ = why_in_memory_.empty() ? "no room for it" : why_in_memory_;
    }
    if (fd_ >= 0) {
        if (const std::optional<std::uint64_t> free = free_space_(fd_)) {
            left_free_ = std::max(least_left_free, *free / 2);
        }
    }
    if (!cut_short_) {
        pending_.reserve(piece);
    }
}

void ReportHistory::note_line_starts(std::string_view text) {
#if defined(KORVA_WIDE_COMPARE)
    // Every x86-64 compares 16 bytes at once; most today compare 32.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        note_line_starts_wide(text);
        return;
    }
#endif
    walk_line_starts(text, size_, line_stride, complete_lines_, starts_, &line_feeds_in_run);
}

#if defined(KORVA_WIDE_COMPARE)
[[gnu::target("avx2")]] void ReportHistory::note_line_starts_wide(std::string_view text) {
    walk_line_starts(text, size_, line_stride, complete_lines_, starts_, &wide_line_feeds_in_run);
}
#endif

void ReportHistory::append(std::string_view text) {
    if (starts_.empty() || cut_short_ || text.empty()) {
        return;  // not started, or no room
    }
    note_line_starts(text);
    open_line_ = text.back() != '\n';
    size_ += text.size();
    if (const std::size_t total = pending_.size() + text.size(); total >= piece) {
        // Whole pieces go into the store behind what was pending, as they are (a run of a long
        // report is not copied first), and the rest waits for the next: a write of whole pages
        // goes to the file system far faster than one that ends inside a page.
        const std::size_t now = total - total % piece - pending_.size();
        (void)keep(text.substr(0, now), text.substr(now));
        return;
    }
    pending_.append(text);
}

void ReportHistory::append_line(std::string_view text) {
    if (open_line_) {
        append("\n");
    }
    append(text);
    append("\n");
}

std::size_t ReportHistory::store(std::string_view first, std::string_view second) {
    if (in_memory_) {
        const auto room =
            static_cast<std::size_t>(memory_room_ - std::min<std::uint64_t>(kept_, memory_room_));
        std::size_t taken = 0;
        for (const std::string_view text : {first, second}) {
            for (std::size_t at = 0; at < text.size() && taken < room;) {
                if (memory_.empty() || memory_.back().size() == piece) {
                    memory_.emplace_back().reserve(piece);
                }
                std::string& last = memory_.back();
                const std::size_t take =
                    std::min({text.size() - at, piece - last.size(), room - taken});
                last.append(text.substr(at, take));
                at += take;
                taken += take;
            }
        }
        if (taken < first.size() + second.size()) {
            why_cut_ =
                why_in_memory_.empty() ? "memory holds no more" : why_in_memory_ + ", memory full";
        }
        return taken;
    }
    std::string why_not;
    const std::uint64_t room = file_room(first.size() + second.size(), why_not);
    if (room < first.size() + second.size()) {
        why_cut_ = why_not;
        if (room <= first.size()) {
            first = first.substr(0, static_cast<std::size_t>(room));
            second = {};
        } else {
            second = second.substr(0, static_cast<std::size_t>(room) - first.size());
        }
    }
    // Room is taken ahead of the writes as far as the file may grow, not only for this write.
    room_.before_write(fd_, kept_, first.size() + second.size(), kept_ + room);
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    iovec* part = parts;
    std::size_t left = 2;
    std::size_t written = 0;
    while (left > 0) {
        if (part->iov_len == 0) {
            ++part;
            --left;
            continue;
        }
        const ssize_t n = ::writev(fd_, part, static_cast<int>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            why_cut_ = n < 0 && errno == ENOSPC  ? "the disk is full"
                       : n < 0 && errno == EFBIG ? "file too large"
                       : n < 0                   ? std::strerror(errno)
                                                 : "the file takes no more";
            break;
        }
        written += static_cast<std::size_t>(n);
        for (auto done = static_cast<std::size_t>(n); done > 0 && left > 0;) {
            const std::size_t of_this = std::min(done, part->iov_len);
            part->iov_base = static_cast<char*>(part->iov_base) + of_this;
            part->iov_len -= of_this;
            done -= of_this;
            if (part->iov_len == 0) {
                ++part;
                --left;
            }
        }
    }
    return written;
}

std::uint64_t ReportHistory::file_room(std::uint64_t wanted, std::string& why_not) {
    std::uint64_t room = most_kept > kept_ ? most_kept - kept_ : 0;
    // Room taken ahead of the writes is the file's already, counted as used by the file system
    // but not yet written; a write that fits in it needs no look at the free space.
    const std::uint64_t ahead =
        std::min(room_.taken_to() > kept_ ? room_.taken_to() - kept_ : 0, room);
    if (wanted <= ahead) {
        return ahead;
    }
    why_not = "it keeps at most " + std::to_string(most_kept >> 20) + " MiB";
    if (const std::optional<std::uint64_t> free = free_space_(fd_)) {
        const std::uint64_t usable = *free + ahead > left_free_ ? *free + ahead - left_free_ : 0;
        if (usable < room) {
            room = usable;
            why_not = "the temporary folder is nearly full";
        }
    }
    return room;
}

bool ReportHistory::flush() {
    return keep({});
}

bool ReportHistory::keep(std::string_view then, std::string_view carried) {
    const std::string_view first = pending_;
    const std::size_t written = store(first, then);
    const std::size_t total = first.size() + then.size();
    kept_ += written;
    // The byte at `at` of what was pending followed by `then`.
    const auto byte = [&](std::size_t at) {
        return at < first.size() ? first[at] : then[at - first.size()];
    };
    if (written == total) {
        if (total > 0) {
            file_ends_a_line_ = byte(total - 1) == '\n';
        }
        pending_.assign(carried);
        return true;
    }
    complete_lines_ -= count_line_feeds(carried);
    // The file is full: what it holds stays readable; what it could not take is forgotten,
    // and so is everything after.
    cut_short_ = true;
    complete_lines_ -= count_line_feeds(first.substr(std::min(written, first.size())));
    complete_lines_ -=
        count_line_feeds(then.substr(written > first.size() ? written - first.size() : 0));
    const bool ends_a_line = written > 0 ? byte(written - 1) == '\n' : file_ends_a_line_;
    open_line_ = kept_ > 0 && !ends_a_line;
    size_ = kept_;
    while (starts_.size() > 1 && starts_.back() > kept_) {
        starts_.pop_back();
    }
    pending_.clear();
    pending_.shrink_to_fit();
    return false;
}

std::size_t ReportHistory::line_count() const {
    return complete_lines_ + (open_line_ ? 1 : 0);
}

bool ReportHistory::read_at(std::uint64_t offset, char* into, std::size_t length) {
    if (in_memory_) {
        while (length > 0) {
            const std::string& from = memory_[static_cast<std::size_t>(offset / piece)];
            const auto at = static_cast<std::size_t>(offset % piece);
            const std::size_t take = std::min(length, from.size() - at);
            std::memcpy(into, from.data() + at, take);
            into += take;
            length -= take;
            offset += take;
        }
        return true;
    }
    while (length > 0) {
        const ssize_t n = ::pread(fd_, into, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        into += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::vector<std::string> ReportHistory::lines(std::size_t first, std::size_t count) {
    std::vector<std::string> out;
    const std::size_t total = line_count();
    if (first >= total || count == 0) {
        return out;
    }
    count = std::min(count, total - first);
    if (!cut_short_ && !pending_.empty()) {
        flush();
    }
    std::uint64_t offset = starts_[std::min(first / line_stride, starts_.size() - 1)];
    std::size_t skip = first - std::min(first / line_stride, starts_.size() - 1) * line_stride;
    std::string line;
    char buffer[8192];
    while (offset < kept_ && out.size() < count) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, kept_ - offset));
        if (!read_at(offset, buffer, length)) {
            break;
        }
        offset += length;
        for (std::size_t i = 0; i < length && out.size() < count; ++i) {
            if (buffer[i] != '\n') {
                if (skip == 0) {
                    line.push_back(buffer[i]);
                }
                continue;
            }
            if (skip > 0) {
                --skip;
                continue;
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            out.push_back(std::move(line));
            line.clear();
        }
    }
    if (out.size() < count && skip == 0 && open_line_ && offset >= kept_) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace korva::console
