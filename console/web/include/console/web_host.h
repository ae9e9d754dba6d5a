// The console in a browser tab. The page's terminal (xterm.js) is the screen and the keyboard:
// the renderer's bytes for each frame go to it, and the bytes it reports for typed keys go
// through the same key decoder as a real terminal's. A read blocks the program, not the page:
// the wait for a key is an asynchronous call that Asyncify turns into a blocking one, so the
// calculators run unchanged while the browser goes on drawing and taking keys.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/grid.h"
#include "console/host.h"
#include "console/keys.h"
#include "console/web_devices.h"

namespace korva::web {

class WebHost : public console::Host {
  public:
    // `paints_background`: every cell in its own colours, for screens designed in colours (as
    // on a terminal, see console::TerminalFacts).
    explicit WebHost(bool paints_background = false);

    int read_key(const console::Grid& screen) override;
    void output_progress(const console::Grid& screen) override;
    // The browser's local date.
    std::tm today() const override;
    // The report's first lines go to the page, which names a read-back page's columns.
    void read_back_report_start(std::string_view rows) override;
    // The page is built without a file system: a report is kept in memory to be read back.
    int open_report_store(std::string& why) override {
        (void)why;
        return -1;
    }
    console::ReportDevice& printer() override { return printer_; }
    console::ReportDevice& disk() override { return disk_; }

    // Shows the screen now, if it differs from what the page shows; true when it did.
    bool draw(const console::Grid& screen);
    // Sends bytes to the page's terminal as they are, for the few controls of the session's
    // start and end (the alternate screen and the closing line).
    void send(std::string_view bytes);

  private:
    // Takes the keys the page has collected; waits for one when `wait` and there are none.
    void take_input(bool wait);

    PrintFrame printer_;
    Downloads disk_;
    console::KeyDecoder decoder_;
    std::deque<int> keys_;
    std::optional<console::Grid> front_;
    bool paints_background_;
    console::FramePacing pacing_;
};

// Runs one session of an edition in the page: the shell on a console on the web host, ended
// by its own way out, by Ctrl-C or by the page, and then a line saying how to start again.
//
// The only function of the browser build that catches exceptions, so it has C linkage: the
// build lets this name alone catch (see the top CMakeLists.txt), and every other call is a plain
// call rather than one through the JavaScript trampoline that catching needs.
extern "C" int korva_run_web_session(void (*shell)(console::Console&),
                                     const console::ScreenSet* screens);

}  // namespace korva::web
