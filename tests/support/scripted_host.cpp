// A host that plays a script of typed bytes through the same key decoder as the terminal, so
// that a test types exactly what a user would. When the script runs out, a held ESC becomes the
// escape key (as the terminal's timeout would make it), and then the input has ended.
#include "tests/support/scripted_host.h"

#include <csignal>

namespace korva::console {

ScriptedHost::ScriptedHost(std::string_view keys) : script_(keys) {
    set_today(1989, 11, 5);
}

void ScriptedHost::type(std::string_view keys) {
    script_ += keys;
    timed_out_ = false;
}

void ScriptedHost::set_today(int year, int month, int day) {
    today_ = std::tm{};
    today_.tm_year = year - 1900;
    today_.tm_mon = month - 1;
    today_.tm_mday = day;
}

int ScriptedHost::read_key(const Grid& screen) {
    if (keep_screens) {
        screens.push_back(screen);
    }
    for (;;) {
        if (const auto key = decoder_.next()) {
            if (*key == 3) {
                throw Interrupted{SIGINT};
            }
            ++keys_read;
            return *key;
        }
        if (next_ < script_.size()) {
            decoder_.feed(std::string_view(script_).substr(next_++, 1));
        } else if (!timed_out_) {
            decoder_.timeout();
            timed_out_ = true;
        } else {
            throw InputEnded{};
        }
    }
}

}  // namespace korva::console
