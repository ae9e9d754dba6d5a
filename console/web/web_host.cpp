// The web host and the session around it. The page side (korva-page.js, as Module.korvaPage)
// keeps the keys xterm.js reports in a queue and answers the calls below: write bytes to the
// terminal, hand over the queued key bytes, wait until there are some, let the browser run a
// turn, tell today's date, and hear that the session has ended.
#include "console/web_host.h"

#include <emscripten.h>

#include <exception>
#include <string>

#include "console/line_editor.h"
#include "console/renderer.h"

namespace korva::web {
namespace {

// clang-format off
EM_JS(void, page_write, (const char* data, int size), {
    Module.korvaPage.write(HEAPU8.slice(data, data + size));
});

// Copies at most `capacity` queued key bytes (UTF-8, as xterm.js reports them) to `buffer`.
EM_JS(int, page_take_input, (char* buffer, int capacity), {
    return Module.korvaPage.takeInput(HEAPU8, buffer, capacity);
});

EM_ASYNC_JS(void, page_wait_input, (), {
    await Module.korvaPage.waitInput();
});

// One turn of the browser's event loop during long output, so that the page takes keys (and
// Ctrl-C) meanwhile. After a new frame the turn is a timer's, which lets the browser paint it;
// otherwise (a report to a device, the screen unchanged) a message's, which the browser does
// not hold back as it holds back timers that follow one another.
EM_ASYNC_JS(void, page_yield, (int paint), {
    await new Promise((resolve) => {
        if (paint) {
            setTimeout(resolve, 0);
        } else {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
        }
    });
});

// Today in the browser's local time: year, month (1 to 12) and day.
EM_JS(void, page_today, (int* year, int* month, int* day), {
    const now = new Date();
    HEAP32[year >> 2] = now.getFullYear();
    HEAP32[month >> 2] = now.getMonth() + 1;
    HEAP32[day >> 2] = now.getDate();
});

EM_JS(void, page_report_start, (const char* rows, int size), {
    Module.korvaPage.reportStart(HEAPU8.slice(rows, rows + size));
});

EM_JS(void, page_session_ended, (), {
    Module.korvaPage.sessionEnded();
});
// clang-format on

}  // namespace

WebHost::WebHost(bool paints_background) : paints_background_(paints_background) {}

void WebHost::send(std::string_view bytes) {
    if (!bytes.empty()) {
        page_write(bytes.data(), static_cast<int>(bytes.size()));
    }
}

bool WebHost::draw(const console::Grid& screen) {
    console::TerminalFacts facts;  // xterm.js: UTF-8, sixteen colours and every control
    facts.paints_background = paints_background_;
    const std::string bytes = console::render_frame(front_ ? &*front_ : nullptr, screen, facts);
    send(bytes);
    front_ = screen;
    pacing_.drawn();
    return !bytes.empty();
}

std::tm WebHost::today() const {
    int year = 0;
    int month = 0;
    int day = 0;
    page_today(&year, &month, &day);
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    return date;
}

void WebHost::read_back_report_start(std::string_view rows) {
    page_report_start(rows.data(), static_cast<int>(rows.size()));
}

void WebHost::take_input(bool wait) {
    char buffer[4096];
    for (;;) {
        const int got = page_take_input(buffer, static_cast<int>(sizeof buffer));
        if (got > 0) {
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
            // xterm.js reports a key's whole sequence at once: a lone ESC is the escape key.
            decoder_.timeout();
            while (const auto key = decoder_.next()) {
                keys_.push_back(*key);
            }
            continue;
        }
        if (!wait || !keys_.empty()) {
            break;
        }
        page_wait_input();
    }
    console::end_on_ctrl_c(keys_);
}

int WebHost::read_key(const console::Grid& screen) {
    for (;;) {
        take_input(false);
        if (!keys_.empty()) {
            const int key = keys_.front();
            keys_.pop_front();
            // Ctrl-L repaints the whole screen, as on a terminal, and is no key of the program.
            if (key == console::host_key::ctrl_l) {
                front_.reset();
                continue;
            }
            // A page's input never ends: Ctrl-D is the end-of-input key, as Ctrl-Z is, and never
            // a character of an answer.
            return key == console::host_key::ctrl_d ? console::key::end_of_input : key;
        }
        draw(screen);
        take_input(true);
    }
}

void WebHost::output_progress(const console::Grid& screen) {
    if (!pacing_.due()) {
        return;
    }
    page_yield(draw(screen) ? 1 : 0);
    take_input(false);
}

// The program's words, but for the printer: the page hands a report to the browser's print
// dialog, which never says whether it was printed or the dialog cancelled.
const console::Wording& page_wording() {
    static const console::Wording words = [] {
        console::Wording page = console::standard_wording();
        page.printed = "The report was handed to the browser's print dialog.";
        return page;
    }();
    return words;
}

extern "C" int korva_run_web_session(void (*shell)(console::Console&),
                                     const console::ScreenSet* screens) {
    // The stored screens are designed in colours, the insides of their windows too.
    WebHost host(screens != nullptr);
    std::string failure;
    host.send(console::escape::enter_alternate_screen);
    try {
        console::Console console(host, screens, page_wording());
        try {
            shell(console);
        } catch (const console::ProgramExit&) {
        }
        host.draw(console.grid());
    } catch (const console::InputEnded&) {
    } catch (const console::Interrupted&) {
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "an unexpected failure ended the program";
    }
    // As a terminal is given back when the program ends: the page's own screen returns, with
    // a line on what happened and how to go on.
    std::string closing(console::escape::reset_attributes);
    closing += console::escape::leave_alternate_screen;
    closing += console::escape::show_cursor;
    if (!failure.empty()) {
        closing += "Korva stopped: " + failure + "\r\n";
    }
    closing += "The session has ended. Press Enter, or reload the page, to start again.\r\n";
    host.send(closing);
    page_session_ended();
    return failure.empty() ? 0 : 1;
}

}  // namespace korva::web
