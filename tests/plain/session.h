// A console over a scripted keyboard, for driving the plain edition the way a user does: the
// keys are typed in advance, and a run ends when the program waits for a key the script no
// longer has (InputEnded) or ends itself (ProgramExit).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "plain/plain.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"

namespace korva::plain::testing {

using korva::testing::row_utf8;
using korva::testing::rows_are;
using korva::testing::screen_is;

// An expected screen built as the Parts place things: code page 437 text put at (row, column).
struct Canvas {
    Canvas() : rows(console::screen_rows, std::string(console::screen_columns, ' ')) {}
    Canvas& put(int row, int column, std::string_view cp437) {
        rows[row].replace(column, cp437.size(), cp437);
        return *this;
    }
    // The rows as UTF-8, trailing blanks removed, for screen_is.
    std::vector<std::string> utf8() const {
        std::vector<std::string> out;
        for (const std::string& row : rows) {
            out.push_back(console::cp437_to_utf8(row.substr(0, row.find_last_not_of(' ') + 1)));
        }
        return out;
    }
    std::vector<std::string> rows;
};

// Output that goes on and on without reading a key (a prompt repeating itself forever) ends
// the run as a failure instead of hanging the test.
struct RunawayOutput {};
class BoundedHost : public console::ScriptedHost {
  public:
    using ScriptedHost::ScriptedHost;
    int read_key(const console::Grid& screen) override {
        outputs_since_key_ = 0;
        return ScriptedHost::read_key(screen);
    }
    void output_progress(const console::Grid&) override {
        if (++outputs_since_key_ > 200000) {
            throw RunawayOutput{};
        }
    }

  private:
    long outputs_since_key_ = 0;
};

struct Session {
    explicit Session(std::string_view keys) : host(keys) { host.set_transcript(true); }

    enum class End { returned, input_ended, exited, runaway };

    // Runs `step` on the console; says how it ended, and keeps the exit status.
    template <typename Step>
    End run(Step step) {
        try {
            step(console);
            return End::returned;
        } catch (const console::InputEnded&) {
            return End::input_ended;
        } catch (const console::ProgramExit& e) {
            exit_status = e.status;
            return End::exited;
        } catch (const RunawayOutput&) {
            return End::runaway;
        }
    }

    const console::Grid& screen() const { return console.screen(); }
    // How often `text` appears in what was written to the console so far.
    int count(std::string_view text) const {
        return korva::testing::occurrences(host.transcript_text, text);
    }

    BoundedHost host;
    console::Console console{host};
    std::optional<int> exit_status;
};

}  // namespace korva::plain::testing
