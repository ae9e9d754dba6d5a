// A host that plays a script of typed bytes through the same key decoder as the terminal, so
// that a test types exactly what a user would. When the script runs out, a held ESC becomes the
// escape key (as the terminal's timeout would make it), and then the input has ended.
#include "tests/support/scripted_host.h"

#include <csignal>
#include <memory>

namespace korva::console {

namespace {

class MemoryJob : public ReportJob {
  public:
    explicit MemoryJob(MemoryDevice::Report& report) : report_(report) {}
    std::string write(std::string_view part) override {
        report_.text += part;
        return {};
    }
    std::string finish() override {
        report_.finished = true;
        return {};
    }

  private:
    MemoryDevice::Report& report_;
};

}  // namespace

ReportDevice::Opened MemoryDevice::open(std::string_view name) {
    reports.push_back({std::string(name), {}, false});
    Opened opened;
    opened.job = std::make_unique<MemoryJob>(reports.back());
    return opened;
}

ScriptedHost::ScriptedHost(std::string_view keys, Devices where) : devices(where), script_(keys) {
    set_today(1989, 11, 5);
}

ReportDevice& ScriptedHost::printer() {
    if (printer_device != nullptr) {
        return *printer_device;
    }
    return devices == Devices::system ? static_cast<ReportDevice&>(lp_) : printed;
}

ReportDevice& ScriptedHost::disk() {
    if (disk_device != nullptr) {
        return *disk_device;
    }
    return devices == Devices::system ? static_cast<ReportDevice&>(files_) : filed;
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
