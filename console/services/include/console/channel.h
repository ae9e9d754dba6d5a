// Report destinations. "con:" writes onto the screen; "prn:" goes to the host's printer, which
// gets the whole report at close as one job; any other name is a disk file of the host's, created
// or emptied (device.h). "\n" goes out as CR LF on every device. Report text is ASCII but for a
// name the user typed, whose other characters go out as the UTF-8 of their code page 437
// glyphs, so no typed byte reaches a printer or a file as a control code. When a destination
// cannot be opened or written, the console tells the user in one line and the report is shown
// on the screen instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korva::console {

class Console;
class ReportBuffer;

class OutputChannel {
  public:
    enum class Kind { console, printer, file, closed };

    OutputChannel();
    OutputChannel(OutputChannel&&) noexcept;
    OutputChannel& operator=(OutputChannel&&) noexcept;
    ~OutputChannel();  // an unclosed printer job is dropped, not printed

    Kind kind() const;

    struct State;  // defined in report_channels.cpp

    // A job is handed the report in pieces of this size (and a disk file whatever it holds
    // whenever the report pauses); the host gets its chance to act once a piece.
    static constexpr std::size_t piece_size = 256 * 1024;
    // Where report text is collected while the channel goes to a printer or a file, and
    // whether as device text; no buffer while it goes to the screen. Kept by the state, so
    // that a row of a report finds it without a call.
    struct Collecting {
        ReportBuffer* buffer = nullptr;
        bool device_form = false;
        std::uint64_t* rows = nullptr;  // the prepared rows the channel has taken
    };

  private:
    friend class ReportChannels;
    std::unique_ptr<State> state_;
    const Collecting* collecting_ = nullptr;  // the state's, while there is one
};

}  // namespace korva::console
