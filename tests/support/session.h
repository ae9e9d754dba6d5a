// A console over a scripted keyboard, for driving either edition the way a user does: the keys
// are typed in advance, and a run ends when the program returns, waits for a key the script no
// longer has, ends itself, or goes on writing without ever reading a key (a prompt repeating
// itself forever), which ends the run as a failure instead of hanging the test.
#pragma once

#include <optional>
#include <string_view>

#include "console/console.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"

namespace korva::testing {

// Thrown by the host when output runs on without a key being read.
struct RunawayOutput {};

class BoundedHost : public console::ScriptedHost {
  public:
    using ScriptedHost::ScriptedHost;
    // Far more output than any screen or report between two keys that the tests write.
    static constexpr long outputs_per_key = 200000;

    int read_key(const console::Grid& screen) override {
        outputs_since_key_ = 0;
        return ScriptedHost::read_key(screen);
    }
    void output_progress(const console::Grid&) override {
        if (++outputs_since_key_ > outputs_per_key) {
            throw RunawayOutput{};
        }
    }

  private:
    long outputs_since_key_ = 0;
};

struct Session {
    using Devices = console::ScriptedHost::Devices;

    // `screens`: the named screens the console paints (the screen edition's set), or none;
    // `devices`: where reports go (kept in the host's memory unless a test wants the system's).
    explicit Session(std::string_view keys, const console::ScreenSet* screens = nullptr,
                     Devices devices = Devices::in_memory)
        : host(keys, devices), console(host, screens) {
        host.set_transcript(true);
    }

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

    const console::Grid& screen() const { return console.grid(); }
    // How often `text` appears in what was written to the console so far.
    int count(std::string_view text) const { return occurrences(host.transcript_text, text); }

    BoundedHost host;
    console::Console console;
    std::optional<int> exit_status;
};

// A session whose reports go to the system's devices: lp on PATH, files in the current
// directory. A fixture that sets those up names it Session for its tests.
struct SystemDevicesSession : Session {
    explicit SystemDevicesSession(std::string_view keys,
                                  const console::ScreenSet* screens = nullptr)
        : Session(keys, screens, Devices::system) {}
};

}  // namespace korva::testing
