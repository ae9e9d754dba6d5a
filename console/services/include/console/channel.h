// Report destinations. "con:" writes onto the screen; "prn:" goes to the host's printer, which
// gets the whole report at close as one job; any other name is a disk file of the host's, created
// or emptied (device.h). "\n" goes out as CR LF on every device. Report text is ASCII but for a
// name the user typed, whose other characters go out as the UTF-8 of their code page 437
// glyphs, so no typed byte reaches a printer or a file as a control code. When a destination
// cannot be opened or written, the console tells the user in one line and the report is shown
// on the screen instead.
#pragma once

#include <memory>
#include <string>

namespace korva::console {

class Console;

class OutputChannel {
  public:
    enum class Kind { console, printer, file, closed };

    OutputChannel();
    OutputChannel(OutputChannel&&) noexcept;
    OutputChannel& operator=(OutputChannel&&) noexcept;
    ~OutputChannel();  // an unclosed printer job is dropped, not printed

    Kind kind() const;

    struct State;  // defined in channel.cpp

  private:
    friend class Console;
    std::unique_ptr<State> state_;
};

}  // namespace korva::console
