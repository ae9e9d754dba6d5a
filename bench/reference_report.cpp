// The yardstick for the disk report: writes the fixed-principal note report that korvascr
// writes to korva.prn (summary block, column heading, one row per payment, CR LF line ends)
// straight through the C library's buffered formatted output, with nothing in between. The
// benchmark times korvascr against this and compares the two files byte for byte.
//
// The arithmetic is written out here again, independently of the programs' own, so that a
// byte-identical file also confirms korvascr's schedule. The widths are the report's: the
// terms are 32-bit floats widened to doubles, the balance a double, and each row's interest
// and total 32-bit floats.
//
// usage: korva_bench_reference FILE AMOUNT RATE PRINCIPAL NAME [monthly|weekly]
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: korva_bench_reference FILE AMOUNT RATE PRINCIPAL NAME "
                     "[monthly|weekly]\n");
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

    const char* label = weekly ? "Weekly " : "Monthly";
    const char* number_heading = weekly ? "Wk. No." : "Mo. No.";
    const float periods_per_year = weekly ? 52.0f : 12.0f;
    const double amount = amount_typed;
    const double annual_rate = rate_typed;
    double principal = principal_typed;

    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr)
        return fail("cannot create", file);
    const std::string date = today_stamp();

    std::fprintf(out, "                   NOTE AMORTIZATION - Fixed Principal (%s)", label);
    std::fprintf(out, "\r\n\r\n          Date: %s     Prepared For: %s", date.c_str(), name);
    std::fprintf(
        out,
        "\r\n\r          ==============================================================\r\n\r");
    std::fprintf(out, "\r\n\r\n\r                    Loan Amount:                  %9.2f", amount);
    std::fprintf(out, "\r\n\r\n\r\r                    Interest Rate:                   %.4f",
                 annual_rate);
    std::fprintf(out, "\r\n\r\n\r\r                    Number of Payments:               %4lld",
                 static_cast<long long>(count));
    std::fprintf(out, "\r\n\r\n\r\r                    %s Principal Payment:    %9.2f", label,
                 principal);
    std::fprintf(out,
                 "\r\n\r\n\r\r          "
                 "==============================================================\r\n\r");

    std::fprintf(
        out, "\r\n\r\n\r\r          %s     Interest     Principal       Balance     Tot. Pay't\r\n",
        number_heading);
    double balance = amount;
    for (std::int64_t number = 1; number <= count; ++number) {
        const auto interest =
            static_cast<float>((annual_rate / static_cast<double>(periods_per_year)) * balance);
        if (balance < principal)
            principal = balance;
        const auto total = static_cast<float>(principal + static_cast<double>(interest));
        balance = number == count ? 0.0 : balance - principal;
        std::fprintf(out, "\r\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f",
                     static_cast<long long>(number), static_cast<double>(interest),
                     static_cast<double>(static_cast<float>(principal)), balance,
                     static_cast<double>(total));
    }
    std::fprintf(out, "\r\n");
    std::fprintf(out, "\r\n\r\n\r\r");
    if (std::fclose(out) != 0)
        return fail("cannot write", file);
    return 0;
}
