// Micro-benchmarks of the two inner loops of a long report: formatting one money value and one
// schedule row (today's printf-style formatter, the exact formatter with a prepared format,
// and the C library for scale), and computing one schedule step.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <string>

#include "console/exact_digits.h"
#include "console/format.h"
#include "console/prepared_format.h"
#include "console/report_buffer.h"
#include "loan/loan.h"

namespace {

using namespace korva;

void append_row(std::string& out, const char* format, ...) KORVA_PRINTF_FORMAT(2, 3);
void append_row(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    console::append_vprintf(out, format, args);
    va_end(args);
}

void BM_format_printf_money(benchmark::State& state) {
    double value = 123456.785;
    for (auto _ : state) {
        std::string text = console::format_printf("%9.2f", value);
        benchmark::DoNotOptimize(text);
        value += 0.01;
    }
}
BENCHMARK(BM_format_printf_money);

// The same value by the exact formatter: the digits alone, and laid out by a prepared "%9.2f"
// into a reused buffer.
void BM_format_fixed_money(benchmark::State& state) {
    double value = 123456.785;
    char text[console::max_fixed_length];
    for (auto _ : state) {
        char* end = console::format_fixed(text, value, 2);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
        value += 0.01;
    }
}
BENCHMARK(BM_format_fixed_money);

void BM_prepared_money(benchmark::State& state) {
    const console::PreparedFormat format("%9.2f");
    std::string out;
    double value = 123456.785;
    for (auto _ : state) {
        out.clear();
        format.append(out, value);
        benchmark::DoNotOptimize(out.data());
        value += 0.01;
    }
}
BENCHMARK(BM_prepared_money);

// One fixed-principal row as the report formats it, appended to a reused buffer.
void BM_append_vprintf_row(benchmark::State& state) {
    std::string out;
    long long number = 1;
    double balance = 999999.0;
    for (auto _ : state) {
        out.clear();
        append_row(out, "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f", number,
                   balance * 0.01, 1.0, balance, balance * 0.01 + 1.0);
        benchmark::DoNotOptimize(out.data());
        ++number;
        // A schedule's balances: from 999,999.00 down to 1.00, and again.
        balance = balance > 1.0 ? balance - 1.0 : 999999.0;
    }
}
BENCHMARK(BM_append_vprintf_row);

// The same row by a format prepared once, with its line end written as CR LF for a device,
// formed in the room of a report buffer as the report channel collects it.
void BM_prepared_row(benchmark::State& state) {
    const console::PreparedFormat row(
        "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f", console::LineEnds::crlf);
    console::ReportBuffer out;
    long long number = 1;
    double balance = 999999.0;
    for (auto _ : state) {
        out.clear();
        row.append(out, number, balance * 0.01, 1.0, balance, balance * 0.01 + 1.0);
        benchmark::DoNotOptimize(out.view().data());
        ++number;
        // A schedule's balances: from 999,999.00 down to 1.00, and again.
        balance = balance > 1.0 ? balance - 1.0 : 999999.0;
    }
}
BENCHMARK(BM_prepared_row);

// The C library's snprintf on the same row, for scale.
void BM_snprintf_row(benchmark::State& state) {
    char out[128];
    long long number = 1;
    double balance = 999999.0;
    for (auto _ : state) {
        std::snprintf(out, sizeof out,
                      "\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f", number,
                      balance * 0.01, 1.0, balance, balance * 0.01 + 1.0);
        benchmark::DoNotOptimize(out);
        ++number;
        // A schedule's balances: from 999,999.00 down to 1.00, and again.
        balance = balance > 1.0 ? balance - 1.0 : 999999.0;
    }
}
BENCHMARK(BM_snprintf_row);

void BM_amortize_period(benchmark::State& state) {
    double balance = 250000.0;
    for (auto _ : state) {
        const loan::PeriodParts parts = loan::amortize_period(balance, 0.0825, 12.0f, 1878.17);
        benchmark::DoNotOptimize(parts);
        if (balance < 0)
            balance = 250000.0;
    }
}
BENCHMARK(BM_amortize_period);

void BM_fixed_principal_next(benchmark::State& state) {
    loan::FixedPrincipalSchedule schedule(999999.0, 0.12f, 999999, 1.0, 12.0f);
    for (auto _ : state) {
        if (schedule.done()) {
            state.PauseTiming();
            schedule = loan::FixedPrincipalSchedule(999999.0, 0.12f, 999999, 1.0, 12.0f);
            state.ResumeTiming();
        }
        const loan::FixedPrincipalSchedule::Row row = schedule.next();
        benchmark::DoNotOptimize(row);
    }
}
BENCHMARK(BM_fixed_principal_next);

}  // namespace

BENCHMARK_MAIN();
