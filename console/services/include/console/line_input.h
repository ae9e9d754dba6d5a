// The console's keyboard input, line based with a pending rest: console_scan reads a whole
// typed line (echoed and edited in place by a LineEditor) unless an unread rest of an earlier
// line is pending; what a read does not take stays pending for the next read, whatever its
// format, so that several answers can be typed ahead on one line ("100000 .12 30") and each
// question takes the next of them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "console/host.h"
#include "console/line_editor.h"
#include "console/read_back.h"
#include "console/scan.h"
#include "console/screen_output.h"

namespace korva::console {

class LineInput {
  public:
    LineInput(Host& host, ScreenOutput& screen, ReadBack& read_back)
        : host_(host), screen_(screen), read_back_(read_back) {}
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    // The fields of `format` from the pending rest, or from a new line when none is pending;
    // -1 for an empty line, which assigns nothing.
    int scan(const char* format, std::span<const ScanField> fields);
    // A line of text kept as typed, fresh from the keyboard (Console::read_text_line).
    std::string read_text_line();
    // The next key, once what the screen holds back is shown.
    int read_key();
    void drop_pending_input();
    // The next line read is the pause after a report, where the read-back's keys page.
    void offer_read_back() { read_back_offered_ = true; }

  private:
    // The typed line, or nothing when the end-of-input key abandoned it; `may_read_back`
    // when the read is the pause after a report.
    std::optional<std::string> read_line(bool may_read_back);

    Host& host_;
    ScreenOutput& screen_;
    ReadBack& read_back_;
    LineEditor editor_;
    std::optional<std::string> pending_;
    std::size_t pending_position_ = 0;
    bool read_back_offered_ = false;
};

}  // namespace korva::console
