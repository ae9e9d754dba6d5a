// The read-back's store at the size of the longest report: a fixed-principal schedule of
// 10,000,000 rows appended as the screen shows it, then pages of 24 lines read from its first
// line, its last, a thousand random places and a run of PgUp from the end, each timed. The time
// to append is printed beside the time to format the same rows alone, and the store's own
// memory beside the process's peak. Prints figures, asserts nothing.
//
// usage: korva_bench_read_back [ROWS]   (10,000,000 unless told)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/report_history.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One row as the fixed-principal note writes it on the screen.
int format_row(char* out, std::size_t size, long long n) {
    const double interest = static_cast<double>(n % 9973) / 100.0;
    return std::snprintf(out, size, "\n\r\t%4lld       %9.2f     %9.2f     %9.2f     %9.2f", n,
                         interest, 0.10, static_cast<double>(n) / 10.0, interest + 0.10);
}

struct Timing {
    double worst = 0;
    double median = 0;
};

template <typename Read>
Timing time_pages(const std::vector<std::size_t>& tops, Read read) {
    std::vector<double> each;
    each.reserve(tops.size());
    for (const std::size_t top : tops) {
        const auto start = Clock::now();
        read(top);
        each.push_back(ms_since(start));
    }
    std::sort(each.begin(), each.end());
    return {each.back(), each[each.size() / 2]};
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const long long rows = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    constexpr std::size_t page = 24;
    char text[128];

    // The formatting alone, for the scale of the append below.
    auto start = Clock::now();
    std::size_t bytes = 0;
    for (long long n = 1; n <= rows; ++n) {
        bytes += static_cast<std::size_t>(format_row(text, sizeof text, n));
    }
    const double format_ms = ms_since(start);

    korva::console::ReportHistory history;
    start = Clock::now();
    history.start();
    history.append("\t         NOTE AMORTIZATION - Fixed Principal (Weekly)\n");
    for (long long n = 1; n <= rows; ++n) {
        const int length = format_row(text, sizeof text, n);
        history.append(std::string_view(text, static_cast<std::size_t>(length)));
    }
    history.append("\n");
    const double append_ms = ms_since(start);
    const std::size_t lines = history.line_count();
    const std::size_t last_top = lines - page;

    std::size_t shown = 0;  // so that no read is left out
    const auto read = [&](std::size_t top) { shown += history.lines(top, page).size(); };
    std::vector<std::size_t> random_tops(1000);
    std::mt19937_64 random(1989);
    std::uniform_int_distribution<std::size_t> anywhere(0, last_top);
    for (std::size_t& top : random_tops) {
        top = anywhere(random);
    }
    std::vector<std::size_t> page_ups;
    for (std::size_t top = last_top; page_ups.size() < 1000 && top >= page; top -= page) {
        page_ups.push_back(top - page);
    }
    const Timing first = time_pages(std::vector<std::size_t>(20, 0), read);
    const Timing last = time_pages(std::vector<std::size_t>(20, last_top), read);
    const Timing anywhere_timing = time_pages(random_tops, read);
    const Timing up = time_pages(page_ups, read);

    std::printf("read-back store: %zu lines, %.1f MB of text%s\n", lines,
                static_cast<double>(bytes) / 1e6, history.cut_short() ? " (cut short)" : "");
    std::printf("  append: %8.1f ms   (formatting the same rows alone: %.1f ms, ratio %.2f)\n",
                append_ms, format_ms, append_ms / format_ms);
    std::printf("  page of %zu lines, worst / median in ms (target: under 20 per PgUp):\n", page);
    std::printf("    Home (first line)        %8.3f / %8.3f\n", first.worst, first.median);
    std::printf("    End (last line)          %8.3f / %8.3f\n", last.worst, last.median);
    std::printf("    1000 random places       %8.3f / %8.3f\n", anywhere_timing.worst,
                anywhere_timing.median);
    std::printf("    %4zu PgUp from the end    %8.3f / %8.3f\n", page_ups.size(), up.worst,
                up.median);
    std::printf("  index: %zu line starts kept (every %zu-th line), %.1f KiB\n",
                lines / korva::console::ReportHistory::line_stride + 1,
                korva::console::ReportHistory::line_stride,
                static_cast<double>((lines / korva::console::ReportHistory::line_stride + 1) *
                                    sizeof(std::uint64_t)) /
                    1024.0);
    std::printf("  peak memory of this process: %ld KiB (lines read: %zu)\n", peak_rss_kib(),
                shown);
    return 0;
}
