// The screen edition's tests on the shared session fixture (tests/support/session.h), with the
// real screen set: the screen at each wait is kept, so a test can ask which named screen the
// user was looking at when a key was read.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "screen/screen.h"
#include "tests/support/screen_expect.h"
#include "tests/support/session.h"
#include "tests/support/temp_folder.h"

namespace korva::screen::testing {

using korva::testing::row_utf8;

inline const console::ScreenSet& screens() {
    static const console::ScreenSet set = screen_set();
    return set;
}

// A stored screen as it must look, written out in stored_screens_test.cpp: the rows it covers
// (every screen spans the full width) as UTF-8 text, trailing blanks left out, and their
// attributes as runs ("0B*1 1F*78 0B*1").
struct ExpectedScreen {
    std::string_view name;
    int top;  // the first row the screen covers
    std::vector<std::string_view> rows;
    std::vector<std::string_view> colours;
};
const ExpectedScreen* expected_screen(std::string_view name);

// True when row `row` of the grid reads as that row of the named screen is written out.
inline bool shows(const console::Grid& grid, std::string_view name, int row) {
    const ExpectedScreen* s = expected_screen(name);
    if (s == nullptr || row < s->top || row >= s->top + static_cast<int>(s->rows.size())) {
        return false;
    }
    return row_utf8(grid, row) == s->rows[static_cast<std::size_t>(row - s->top)];
}

// The row of each screen that the program never writes over: it identifies the screen.
struct Signature {
    std::string_view name;
    int row;
};
inline constexpr Signature signatures[] = {
    {"KORVA", 8},    {"KORVA2", 4},   {"BOX", 1},     {"WINDOW", 13},  {"KORVA5", 0},
    {"KORVA3", 2},   {"KORVA3A", 1},  {"ERRAMT", 18}, {"ERRAMT2", 18}, {"ERRINT", 18},
    {"ERRPERM", 18}, {"ERRPERW", 18}, {"ERRPAY", 18}, {"ERRPAY2", 18}, {"ERRPER1", 18},
    {"ERRPER2", 18}, {"ERRINT2", 18},
};

// The named screens a grid shows, in the order of the table above.
inline std::vector<std::string> screens_shown(const console::Grid& grid) {
    std::vector<std::string> found;
    for (const Signature& s : signatures) {
        if (shows(grid, s.name, s.row)) {
            found.emplace_back(s.name);
        }
    }
    return found;
}

inline bool shows(const console::Grid& grid, std::string_view name) {
    for (const Signature& s : signatures) {
        if (s.name == name) {
            return shows(grid, name, s.row);
        }
    }
    return false;
}

// The shared session fixture with the real screen set, today fixed at 5 November 1989, and the
// screen at each wait for a key kept.
struct Session : korva::testing::Session {
    explicit Session(std::string_view keys, Devices devices = Devices::in_memory)
        : korva::testing::Session(keys, &screens(), devices) {
        host.keep_screens = true;
        host.set_today(1989, 11, 5);
    }

    // Runs `step` on the console; true when it returned, false when it ended by running out
    // of keys. The screen edition never ends itself, and output that runs on without reading
    // a key fails the test.
    template <typename Step>
    bool run(Step step) {
        const End end = korva::testing::Session::run(step);
        EXPECT_NE(end, End::runaway) << "output ran on without reading a key";
        EXPECT_NE(end, End::exited) << "the screen edition ended itself";
        return end == End::returned;
    }
};

// The screen at the first key of each typed line: the moment the user starts to answer.
inline std::vector<console::Grid> screens_at_line_starts(const Session& s, std::string_view keys) {
    std::vector<console::Grid> out;
    bool line_start = true;
    for (std::size_t i = 0; i < keys.size() && i < s.host.screens.size(); ++i) {
        if (line_start) {
            out.push_back(s.host.screens[i]);
        }
        line_start = keys[i] == '\r';
    }
    return out;
}

// Each test that reads back the report file runs in a fresh temporary directory of its own,
// and its sessions write korva.prn there, on the real disk.
class InTempDir : public ::testing::Test {
  protected:
    struct Session : screen::testing::Session {
        explicit Session(std::string_view keys) : screen::testing::Session(keys, Devices::system) {}
    };

    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    static std::string read_report() {
        std::ifstream in(std::string(report_file_name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    korva::testing::TempFolder folder_{"korvascr"};
    std::filesystem::path previous_;
};

// Report text as the programs hand it over, with each "\n" sent as CR LF.
inline std::string crlf(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n') {
            out += "\r\n";
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace korva::screen::testing
