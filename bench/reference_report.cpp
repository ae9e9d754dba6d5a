// The yardsticks for the disk report: write the fixed-principal note report that korvascr
// writes to korva.prn (summary block, column heading, one row per payment, CR LF line ends)
// with nothing in between, by one of several writers:
//   stdio      the C library's buffered formatted output (the default);
//   to_chars   std::to_chars into a buffer handed to write() in whole pieces of 256 KiB, with
//              room on the disk taken ahead, as korvascr's report channel writes korva.prn;
//   fmt        {fmt}'s compiled formats (FMT_COMPILE) into the same buffer;
//   prepared   korva's PreparedFormat (console/prepared_format.h) into a console::ReportBuffer,
//              its whole pieces handed to write() as the same buffer's are, one row at a time;
//   overlap    a trial of the same rows formed by several threads while the others' are
//              written (see write_overlapped; KORVA_BENCH_FORMERS threads, 3 by default);
//   floor      no formatting at all: as many bytes as a file already written (FILE) holds,
//              written to OUT with 64 KiB write() calls from one piece made beforehand, the
//              floor every writer stands on (timed from outside, as a whole process);
//   floor-ahead  the same bytes written as the buffer above writes them (pieces of 256 KiB,
//              room taken ahead): the kernel's part of the report as korvascr writes it.
// The benchmark times korvascr against these and compares the files byte for byte.
//
// The arithmetic is written out here again, independently of the programs' own, so that a
// byte-identical file also confirms korvascr's schedule. The widths are the report's: the
// terms are 32-bit floats widened to doubles, the balance a double, and each row's interest
// and total 32-bit floats. The report rounds a value exactly halfway between two cents away
// from zero; the C library, std::to_chars and {fmt} round such a tie to even, so their
// writers are handed the double one unit further from zero (exact below 2^46 at cents, far
// above any amount a report holds).
//
// usage: korva_bench_reference [--with=WRITER] FILE AMOUNT RATE PRINCIPAL NAME [monthly|weekly]
//        korva_bench_reference --with=floor FILE OUT
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "console/prepared_format.h"
#include "console/report_buffer.h"
#include "console/room_ahead.h"

namespace {

// Today as the reports stamp it: month with a blank for its leading zero, day, year's last two
// digits, joined by "-".
std::string today_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%2d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100);
    return text;
}

int fail(const char* what, const char* file) {
    std::fprintf(stderr, "korva_bench_reference: %s %s: %s\n", what, file, std::strerror(errno));
    return 1;
}

// The double a round-half-to-even formatter needs to print `value` at `precision` digits
// with an exact tie rounded away from zero: a tie has exactly precision + 1 bits after the
// binary point.
double away_at_ties(double value, int precision) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    if (biased == 0 || biased == 0x7FF) {
        return value;
    }
    const int lowest_bit = biased - 1075 + std::countr_zero(mantissa);
    return -lowest_bit == precision + 1 ? std::nextafter(value, std::copysign(HUGE_VAL, value))
                                        : value;
}

struct Terms {
    double amount;
    double annual_rate;
    double principal;
    std::int64_t count;
    bool weekly;
};

// One payment of the schedule, in the widths the report prints.
struct Row {
    long long number;
    double interest;   // a 32-bit float, widened
    double principal;  // a 32-bit float, widened
    double balance;
    double total;  // a 32-bit float, widened
};

// Where a schedule stands before the row `number`: what the rows from there on start from.
struct Stand {
    std::int64_t number = 1;
    double principal = 0;
    double balance = 0;
};

// The rows from `stand` on, `rows` of them at most (to the last row); `stand` is left before
// the row after the last one given.
template <typename Each>
void step_rows(const Terms& terms, Stand& stand, std::int64_t rows, Each each) {
    const float periods_per_year = terms.weekly ? 52.0f : 12.0f;
    const std::int64_t end = std::min(terms.count + 1, stand.number + rows);
    for (; stand.number < end; ++stand.number) {
        const auto interest = static_cast<float>(
            (terms.annual_rate / static_cast<double>(periods_per_year)) * stand.balance);
        if (stand.balance < stand.principal)
            stand.principal = stand.balance;
        const auto total = static_cast<float>(stand.principal + static_cast<double>(interest));
        stand.balance = stand.number == terms.count ? 0.0 : stand.balance - stand.principal;
        each(Row{static_cast<long long>(stand.number), static_cast<double>(interest),
                 static_cast<double>(static_cast<float>(stand.principal)), stand.balance,
                 static_cast<double>(total)});
    }
}

template <typename Each>
void for_each_row(const Terms& terms, Each each) {
    Stand stand{1, terms.principal, terms.amount};
    step_rows(terms, stand, terms.count, each);
}

// The summary block and the column heading, formed once by the C library for every writer.
std::string report_head(const Terms& terms, const char* name) {
    const char* label = terms.weekly ? "Weekly " : "Monthly";
    const char* number_heading = terms.weekly ? "Wk. No." : "Mo. No.";
    std::string head;
    char line[512];
    const auto add = [&](int length) {
        head.append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
    };
    add(std::snprintf(line, sizeof line,
                      "                   NOTE AMORTIZATION - Fixed Principal (%s)", label));
    add(std::snprintf(line, sizeof line, "\r\n\r\n          Date: %s     Prepared For: %s",
                      today_stamp().c_str(), name));
    add(std::snprintf(
        line, sizeof line,
        "\r\n\r          ==============================================================\r\n\r"));
    add(std::snprintf(line, sizeof line,
                      "\r\n\r\n\r                    Loan Amount:                  %9.2f",
                      away_at_ties(terms.amount, 2)));
    add(std::snprintf(line, sizeof line,
                      "\r\n\r\n\r\r                    Interest Rate:                   %.4f",
                      away_at_ties(terms.annual_rate, 4)));
    add(std::snprintf(line, sizeof line,
                      "\r\n\r\n\r\r                    Number of Payments:               %4lld",
                      static_cast<long long>(terms.count)));
    add(std::snprintf(line, sizeof line,
                      "\r\n\r\n\r\r                    %s Principal Payment:    %9.2f", label,
                      away_at_ties(terms.principal, 2)));
    add(std::snprintf(line, sizeof line,
                      "\r\n\r\n\r\r          "
                      "==============================================================\r\n\r"));
    add(std::snprintf(
        line, sizeof line,
        "\r\n\r\n\r\r          %s     Interest     Principal       Balance     Tot. Pay't\r\n",
        number_heading));
    return head;
}

constexpr std::string_view report_tail = "\r\n\r\n\r\n\r\r";

// A buffer written out with write() in whole pieces of 256 KiB, with room on the disk taken
// ahead of them, as korva's report channel writes a file (a write that ends inside a page, and
// the next that starts there, cost the disk more); a writer forms each row straight into it.
class Output {
  public:
    static constexpr std::size_t piece = 256 * 1024;

    // `room_ahead`: room on the disk is taken ahead of the writes, as korva's files take it.
    Output(int fd, bool room_ahead) : fd_(fd), room_ahead_(room_ahead) {}
    ~Output() { room_.give_back(fd_); }

    // Room for at least `length` more bytes, the whole pieces written first if need be.
    char* room(std::size_t length) {
        if (used_ >= piece || used_ + length > buffer_.size()) {
            send_pieces();
        }
        return buffer_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void write(std::string_view text) {
        while (!text.empty()) {
            char* at = room(1);
            const std::size_t part = std::min(text.size(), buffer_.size() - used_);
            std::memcpy(at, text.data(), part);
            used_ += part;
            text.remove_prefix(part);
        }
    }
    bool flush() { return send(std::string_view(buffer_.data(), std::exchange(used_, 0))); }

    bool send(std::string_view bytes) {
        if (room_ahead_) {
            room_.before_write(fd_, sent_, bytes.size());
        }
        sent_ += bytes.size();
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                failed_ = true;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }
    bool failed() const { return failed_; }

  private:
    // The whole pieces held (or, short of one, all that is held), the rest moved to the front.
    void send_pieces() {
        const std::size_t whole = used_ >= piece ? used_ - used_ % piece : used_;
        send(std::string_view(buffer_.data(), whole));
        std::memmove(buffer_.data(), buffer_.data() + whole, used_ - whole);
        used_ -= whole;
    }

    int fd_;
    bool room_ahead_;
    korva::console::RoomAhead room_;
    std::uint64_t sent_ = 0;
    std::array<char, piece + 4096> buffer_;  // a piece and room for a row beyond it
    std::size_t used_ = 0;
    bool failed_ = false;
};

// "%<width>.2f" or "%<width>lld" by std::to_chars: the digits, then laid out right-aligned.
char* put_right(char* out, const char* digits, const char* end, int width) {
    for (auto pad = width - (end - digits); pad > 0; --pad)
        *out++ = ' ';
    return std::copy(digits, end, out);
}

char* put_money(char* out, double value) {
    std::array<char, 400> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(),
                                      away_at_ties(value, 2), std::chars_format::fixed, 2);
    return put_right(out, digits.data(), result.ptr, 9);
}

char* put_count(char* out, long long value) {
    std::array<char, 24> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return put_right(out, digits.data(), result.ptr, 4);
}

// The longest row a buffer must have room for: five fields of the largest double.
constexpr std::size_t row_room = 80 + 5 * 400;

void write_to_chars(Output& out, const Terms& terms) {
    for_each_row(terms, [&out](const Row& row) {
        char* p = out.room(row_room);
        p = std::copy_n("\r\n\r          ", 13, p);
        p = put_count(p, row.number);
        p = std::copy_n("       ", 7, p);
        p = put_money(p, row.interest);
        p = std::copy_n("     ", 5, p);
        p = put_money(p, row.principal);
        p = std::copy_n("     ", 5, p);
        p = put_money(p, row.balance);
        p = std::copy_n("     ", 5, p);
        p = put_money(p, row.total);
        out.commit(p);
    });
}

void write_fmt(Output& out, const Terms& terms) {
    for_each_row(terms, [&out](const Row& row) {
        char* p = out.room(row_room);
        p = fmt::format_to(
            p,
            FMT_COMPILE("\r\n\r          {:4}       {:9.2f}     {:9.2f}     {:9.2f}     {:9.2f}"),
            row.number, away_at_ties(row.interest, 2), away_at_ties(row.principal, 2),
            away_at_ties(row.balance, 2), away_at_ties(row.total, 2));
        out.commit(p);
    });
}

void write_prepared(Output& out, const Terms& terms) {
    const korva::console::PreparedFormat format(
        "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f",
        korva::console::LineEnds::crlf);
    // Collected as the channel collects a report: each row formed in the buffer's own room,
    // room reserved once for a piece and the rows beyond it, the whole pieces sent as soon as
    // there are any and the rest moved to the front.
    korva::console::ReportBuffer text;
    text.reserve(Output::piece + Output::piece / 4);
    for_each_row(terms, [&](const Row& row) {
        format.append(text, row.number, row.interest, row.principal, row.balance, row.total);
        if (text.size() >= Output::piece) {
            const std::size_t whole = text.size() - text.size() % Output::piece;
            out.send(text.view().substr(0, whole));
            text.erase_front(whole);
        }
    });
    out.send(text.view());
}

// A trial of forming the rows and writing them at once: one thread steps the schedule and
// notes where it stands every `chunk_rows` rows; `formers` threads each take the next chunk,
// form its rows with korva's prepared format into a buffer of their own (the values handed
// over as numbers, as korva's channel hands them), and once the chunk
// before has told where it ends, write theirs there with pwrite(). The room for the whole
// report (at most the longest row's length a row) is taken once ahead, and what it did not
// fill given back at the end. False when a write failed.
bool write_overlapped(int fd, const Terms& terms, const std::string& head, int formers) {
    constexpr std::int64_t chunk_rows = 8192;
    const korva::console::PreparedFormat format(
        "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f",
        korva::console::LineEnds::crlf);
    const auto chunks = static_cast<std::size_t>((terms.count + chunk_rows - 1) / chunk_rows);
    std::vector<Stand> stands(chunks);
    std::vector<std::uint64_t> ends(chunks + 1);
    std::atomic<std::size_t> stood{0};  // the stands noted so far
    std::atomic<std::size_t> ended{0};  // the chunks whose end is known
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    ends[0] = head.size();

    const auto put = [&](const char* data, std::size_t length, std::uint64_t at) {
        while (length > 0) {
            const ssize_t written = ::pwrite(fd, data, length, static_cast<off_t>(at));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                failed = true;
                return;
            }
            data += written;
            length -= static_cast<std::size_t>(written);
            at += static_cast<std::uint64_t>(written);
        }
    };
    const std::uint64_t room = head.size() + report_tail.size() +
                               static_cast<std::uint64_t>(terms.count) * (13 + 4 + 7 + 4 * 14);
    int taken = 0;
    do {
        taken = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(room));
    } while (taken != 0 && errno == EINTR);
    put(head.data(), head.size(), 0);

    std::thread stepper([&] {
        Stand stand{1, terms.principal, terms.amount};
        for (std::size_t k = 0; k < chunks; ++k) {
            stands[k] = stand;
            stood.store(k + 1, std::memory_order_release);
            stood.notify_all();
            step_rows(terms, stand, chunk_rows, [](const Row&) {});
        }
    });
    const auto form = [&] {
        korva::console::ReportBuffer text;
        text.reserve(static_cast<std::size_t>(chunk_rows) * 96);
        constexpr std::size_t batch_rows = 256;
        std::vector<korva::console::PreparedFormat::Number> batch(batch_rows * 5);
        for (std::size_t k = next++; k < chunks && !failed; k = next++) {
            for (std::size_t seen = stood.load(std::memory_order_acquire); seen <= k;
                 seen = stood.load(std::memory_order_acquire))
                stood.wait(seen);
            Stand stand = stands[k];
            text.clear();
            // The rows' values handed over as numbers a batch at a time, as the channel does.
            std::size_t held = 0;
            const auto form_held = [&] {
                for (std::size_t done = 0; done < held;)
                    done +=
                        format.append_rows(text, batch.data() + done * 5, held - done, SIZE_MAX);
                held = 0;
            };
            step_rows(terms, stand, chunk_rows, [&](const Row& row) {
                korva::console::PreparedFormat::pack_numbers(batch.data() + held * 5, row.number,
                                                             row.interest, row.principal,
                                                             row.balance, row.total);
                if (++held == batch_rows)
                    form_held();
            });
            form_held();
            // Where the chunk starts is known once every chunk before it has told its end.
            for (std::size_t known = ended.load(std::memory_order_acquire); known < k;
                 known = ended.load(std::memory_order_acquire))
                ended.wait(known);
            const std::uint64_t at = ends[k];
            ends[k + 1] = at + text.size();
            ended.store(k + 1, std::memory_order_release);
            ended.notify_all();
            put(text.view().data(), text.size(), at);
        }
    };
    std::vector<std::thread> others;
    for (int k = 1; k < formers; ++k)
        others.emplace_back(form);
    form();
    for (std::thread& other : others)
        other.join();
    stepper.join();
    if (failed)
        return false;
    put(report_tail.data(), report_tail.size(), ends[chunks]);
    // The room taken past the report's end is given back.
    if (taken == 0 && ::ftruncate(fd, static_cast<off_t>(ends[chunks] + report_tail.size())) != 0)
        return false;
    return !failed;
}

int write_stdio(const char* file, const Terms& terms, const std::string& head) {
    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr)
        return fail("cannot create", file);
    std::fwrite(head.data(), 1, head.size(), out);
    for_each_row(terms, [out](const Row& row) {
        std::fprintf(out, "\r\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f",
                     row.number, away_at_ties(row.interest, 2), away_at_ties(row.principal, 2),
                     away_at_ties(row.balance, 2), away_at_ties(row.total, 2));
    });
    std::fwrite(report_tail.data(), 1, report_tail.size(), out);
    if (std::fclose(out) != 0)
        return fail("cannot write", file);
    return 0;
}

// As many bytes as `from` holds, written to `to` in write() calls of `piece` bytes from one
// piece made beforehand (the first bytes of `from`): the kernel's work of taking a report of
// that size into the page cache, and nothing else. Timed from outside as a whole process, as
// the programs are.
int write_floor(const char* from, const char* to, std::size_t piece_size, bool room_ahead) {
    std::FILE* in = std::fopen(from, "rb");
    if (in == nullptr)
        return fail("cannot open", from);
    std::vector<char> piece(piece_size);
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
    if (std::fseek(in, 0, SEEK_END) != 0)
        return fail("cannot read", from);
    const long size = std::ftell(in);
    std::fclose(in);
    if (got == 0 || size < 0)
        return fail("cannot read", from);
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail("cannot create", to);
    bool failed = false;
    {
        Output out(fd, room_ahead);
        const auto step = static_cast<long>(piece_size);
        for (long at = 0; at < size; at += step) {
            const auto length = static_cast<std::size_t>(std::min<long>(size - at, step));
            if (!out.send(std::string_view(piece.data(), length)))
                break;
        }
        failed = out.failed();
    }
    if (failed || ::close(fd) != 0)
        return fail("cannot write", to);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view with = "stdio";
    if (argc > 1 && std::strncmp(argv[1], "--with=", 7) == 0) {
        with = argv[1] + 7;
        --argc;
        ++argv;
    }
    if (with == "floor" && argc == 3)
        return write_floor(argv[1], argv[2], 64 * 1024, false);
    if (with == "floor-ahead" && argc == 3)
        return write_floor(argv[1], argv[2], Output::piece, true);
    if (argc < 6 || (with != "stdio" && with != "to_chars" && with != "fmt" && with != "prepared" &&
                     with != "overlap")) {
        std::fprintf(
            stderr,
            "usage: korva_bench_reference [--with=stdio|to_chars|fmt|prepared|overlap] FILE "
            "AMOUNT RATE PRINCIPAL NAME [monthly|weekly]\n"
            "       korva_bench_reference --with=floor|floor-ahead FILE OUT\n");
        return 2;
    }
    const char* file = argv[1];
    const float amount_typed = std::strtof(argv[2], nullptr);
    float rate_typed = std::strtof(argv[3], nullptr);
    const float principal_typed = std::strtof(argv[4], nullptr);
    const char* name = argv[5];
    const bool weekly = argc > 6 && std::strcmp(argv[6], "weekly") == 0;

    // A rate typed as a percentage becomes a fraction, held as a float.
    if (rate_typed >= 1.0f)
        rate_typed = static_cast<float>(static_cast<double>(rate_typed) / 100);

    // The count from the whole parts: quotient, plus one for a remainder; a principal below
    // 1.00 counts the payments that repay the amount with it.
    const auto whole_amount = static_cast<std::int64_t>(amount_typed);
    const auto whole_principal = static_cast<std::int64_t>(principal_typed);
    std::int64_t count = 0;
    if (whole_principal > 0) {
        count = whole_amount / whole_principal + (whole_amount % whole_principal != 0 ? 1 : 0);
    } else {
        count = static_cast<std::int64_t>(
            std::ceil(static_cast<double>(amount_typed) / static_cast<double>(principal_typed)));
    }
    const Terms terms{amount_typed, rate_typed, principal_typed, count, weekly};
    const std::string head = report_head(terms, name);
    if (with == "stdio")
        return write_stdio(file, terms, head);

    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail("cannot create", file);
    if (with == "overlap") {
        const char* threads = std::getenv("KORVA_BENCH_FORMERS");
        const bool written = write_overlapped(fd, terms, head, threads ? std::atoi(threads) : 3);
        if (!written || ::close(fd) != 0)
            return fail("cannot write", file);
        return 0;
    }
    bool failed = false;
    {
        Output out(fd, true);
        out.write(head);
        if (with == "to_chars") {
            write_to_chars(out, terms);
        } else if (with == "fmt") {
            write_fmt(out, terms);
        } else {
            out.flush();
            write_prepared(out, terms);
        }
        out.write(report_tail);
        out.flush();
        failed = out.failed();
    }
    if (failed || ::close(fd) != 0)
        return fail("cannot write", file);
    return 0;
}
