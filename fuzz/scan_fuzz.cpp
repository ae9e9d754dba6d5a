// console_scan with every format the programs use, on arbitrary lines. The first byte picks
// the format; the rest is typed. Each line is scanned twice: by scan_line directly, checking
// that the position only moves forward, stays inside the line and that a float field is never
// inf or nan; and through a Console on a scripted keyboard, read after read until the input
// ends, so the line editor, the pending rest and the 511-character limit are exercised too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/scan.h"
#include "tests/support/scripted_host.h"

namespace {

using namespace korva::console;

constexpr const char* formats[] = {"%c", "%f", "%d", "%4d", "%2d"};
constexpr std::size_t format_count = sizeof formats / sizeof formats[0];

void check(bool condition) {
    if (!condition)
        std::abort();
}

void scan_directly(const char* format, std::string_view line) {
    std::size_t position = 0;
    // Each pass either takes something or ends; the bound stops a scanner that never moves.
    for (std::size_t pass = 0; pass <= line.size() + 1; ++pass) {
        char character = 0;
        float number = 1.5f;
        std::int16_t whole = 7;
        const std::size_t before = position;
        int assigned = 0;
        switch (format[1]) {
            case 'c': {
                const ScanField field(&character);
                assigned = scan_line(format, line, position, std::span<const ScanField>(&field, 1));
                break;
            }
            case 'f': {
                const ScanField field(&number);
                assigned = scan_line(format, line, position, std::span<const ScanField>(&field, 1));
                check(std::isfinite(number));
                break;
            }
            default: {
                const ScanField field(&whole);
                assigned = scan_line(format, line, position, std::span<const ScanField>(&field, 1));
                break;
            }
        }
        check(position >= before && position <= line.size());
        check(assigned >= -1 && assigned <= 1);
        if (assigned != 1 || position == before)
            break;
    }
}

void scan_through_console(const char* format, std::string_view keys) {
    ScriptedHost host(keys);
    Console c(host);
    try {
        for (;;) {
            char character = 0;
            float number = 0;
            std::int16_t whole = 0;
            int assigned = 0;
            if (format[1] == 'c') {
                assigned = c.console_scan(format, &character);
            } else if (format[1] == 'f') {
                assigned = c.console_scan(format, &number);
                check(std::isfinite(number));
            } else {
                assigned = c.console_scan(format, &whole);
            }
            check(assigned >= -1 && assigned <= 1);
            // A rest that yields no field would be met again and again: drop it, as the
            // prompts do.
            if (assigned <= 0)
                c.drop_pending_input();
        }
    } catch (const InputEnded&) {
    } catch (const Interrupted&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* format = formats[data[0] % format_count];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    scan_directly(format, rest);
    scan_through_console(format, rest);
    return 0;
}
