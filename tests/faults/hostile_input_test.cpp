// Hostile keyboard input at every kind of prompt of both editions, on the in-memory console:
// lines far over the 511 characters a line holds, NUL and other control bytes, invalid UTF-8,
// arrow and function keys, pasted lines, Ctrl-Z and Ctrl-D, and names holding escape
// sequences, screen requests or shell syntax. Whatever is typed, the session must go on to its
// report and end cleanly, no control byte may reach the screen's transcript or the report file,
// and a typed name must show as the characters it holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "fault_support.h"
#include "plain/plain.h"
#include "screen/screen.h"
#include "tests/support/scripted_host.h"

namespace korva::faults {
namespace {

enum class Edition { plain, screen };

// The control bytes in `text` other than those a transcript or a report may hold.
std::string stray_controls(std::string_view text, std::string_view allowed) {
    std::string found;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == 0x7F) && allowed.find(c) == std::string_view::npos) {
            found += "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) +
                     std::string(1, "0123456789abcdef"[byte & 15]);
        }
    }
    return found;
}

struct Payload {
    const char* name;
    std::string keys;  // typed at the prompt, Enter follows
};

const std::vector<Payload>& payloads() {
    static const std::vector<Payload> list = {
        {"a line of 2000 characters", std::string(2000, 'x')},
        {"a number of 700 digits", std::string(700, '9')},
        {"NUL and other control bytes", std::string("\0\x01\x02\x07\x0b\x0c\x0e\x1f\x7f", 9)},
        {"invalid UTF-8", "\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc\xfe\xff\xc0\xaf"},
        {"arrow, function and editing keys",
         "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOP\x1b[15~\x1b[1;5C\x1b[3~\x1b[H\x1b[200~"},
        {"pasted lines with CR LF", "abc\r\ndef\r\n"},
        {"Ctrl-Z and Ctrl-D", "\x1a\x04\x1a"},
        {"escape sequences and shell syntax", "\x1b]0;owned\x07\x1b[2J$(touch pwned);`id`"},
    };
    return list;
}

// The kinds of wait a daily-note session meets, told from the screen: the error screens and
// pauses anywhere on it, the prompts on the cursor's row.
enum class Wait {
    title,
    menu,
    name,
    amount,
    rate,
    days,
    output,
    pause,
    confirm,
    error,
    leave,
    other
};

Wait wait_shown(const console::Grid& grid) {
    std::string all;
    for (int row = 0; row < console::screen_rows; ++row)
        all += grid.row_text(row) + "\n";
    if (all.find("Type Y or N and press ENTER") != std::string::npos)
        return Wait::confirm;
    if (all.find("Press ENTER to try again") != std::string::npos ||
        all.find("Please hit [ENTER]") != std::string::npos) {
        return Wait::error;
    }
    const std::string line = grid.row_text(grid.cursor_row);
    const std::pair<const char*, Wait> prompts[] = {
        {"Press ENTER to start", Wait::title},
        {"Selection", Wait::menu},
        {"Prepared for?", Wait::name},
        {"Loan Amount:", Wait::amount},
        {"Interest Rate:", Wait::rate},
        {"Days:", Wait::days},
        {"printer?", Wait::output},
        {"(P,D,M)", Wait::output},
        {"PRESS RETURN", Wait::pause},
        {"correct amount", Wait::confirm},
        {"main menu?", Wait::leave},
    };
    for (const auto& [text, wait] : prompts) {
        if (line.find(text) != std::string::npos)
            return wait;
    }
    return Wait::other;
}

// A keyboard that answers each wait as a careful user of the daily note would, and types the
// hostile keys once, at the first wait of the kind under test. The answers go on whatever the
// hostile keys did to the dialogue, so every case must still reach the report.
class AnsweringHost : public console::ScriptedHost {
  public:
    AnsweringHost(Wait target, std::string hostile, std::string output_answer)
        : ScriptedHost({}, Devices::system),
          target_(target),
          hostile_(std::move(hostile)),
          output_(std::move(output_answer)) {}

    int read_key(const console::Grid& screen) override {
        for (;;) {
            try {
                return ScriptedHost::read_key(screen);
            } catch (const console::InputEnded&) {
                if (++answers_ > 200)
                    throw;  // a dialogue that never ends fails the case
                type(answer(screen));
            }
        }
    }

  private:
    std::string answer(const console::Grid& screen) {
        const Wait wait = wait_shown(screen);
        if (wait == target_ && !typed_) {
            typed_ = true;
            return hostile_ + "\n";
        }
        switch (wait) {
            case Wait::menu:
                return "3\n";
            case Wait::name:
                return "Smith\n";
            case Wait::amount:
                return "1000\n";
            case Wait::rate:
                return ".12\n";
            case Wait::days:
                return "30\n";
            case Wait::output:
                return output_ + "\n";
            case Wait::confirm:
                return "N\n";
            case Wait::leave:
                return "N\n";
            default:
                return "\n";
        }
    }

    Wait target_;
    std::string hostile_;
    std::string output_;
    bool typed_ = false;
    int answers_ = 0;

  public:
    bool typed() const { return typed_; }
};

// A session in a private directory (for korva.prn) with no lp on PATH, so that nothing a test
// types can start a print job.
class HostileInput : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(getcwd(old_directory_, sizeof old_directory_), old_directory_);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        const char* path = std::getenv("PATH");
        old_path_ = path != nullptr ? path : "";
        setenv("PATH", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        ASSERT_EQ(chdir(old_directory_), 0);
    }

    struct Outcome {
        std::string transcript;              // UTF-8, as a person read the screen
        std::string report;                  // korva.prn as written, if it was
        std::vector<console::Grid> screens;  // at each wait for a key
        bool hostile_typed = false;          // the wait under test came
    };

    // A daily note in `edition`, `hostile` typed at the first wait of kind `target`.
    Outcome run(Edition edition, Wait target, const std::string& hostile,
                const std::string& output_answer) {
        static const console::ScreenSet screens = screen::screen_set();
        AnsweringHost host(target, hostile, output_answer);
        host.set_transcript(true);
        host.keep_screens = true;
        console::Console c(host, edition == Edition::screen ? &screens : nullptr);
        try {
            if (edition == Edition::plain) {
                plain::run_shell(c);
            } else {
                screen::run_shell(c);
            }
        } catch (const console::InputEnded&) {
        } catch (const console::ProgramExit&) {
        }
        // Anything else (Interrupted included: no test here types Ctrl-C) fails the test.
        EXPECT_GE(c.grid().cursor_row, 0);
        EXPECT_LT(c.grid().cursor_row, console::screen_rows);
        EXPECT_GE(c.grid().cursor_column, 0);
        EXPECT_LT(c.grid().cursor_column, console::screen_columns);
        return {host.transcript_text, read_file(dir_ / "korva.prn"), host.screens, host.typed()};
    }

    TempDir dir_;
    char old_directory_[4096] = {};
    std::string old_path_;
};

TEST_F(HostileInput, EveryPromptOfBothEditionsSurvivesEveryPayload) {
    const std::pair<const char*, Wait> targets[] = {
        {"title", Wait::title},
        {"main menu", Wait::menu},
        {"prepared-for name", Wait::name},
        {"loan amount", Wait::amount},
        {"interest rate", Wait::rate},
        {"output question", Wait::output},
        {"closing pause", Wait::pause},
    };
    for (const Edition edition : {Edition::plain, Edition::screen}) {
        for (const auto& [where, target] : targets) {
            for (const Payload& payload : payloads()) {
                SCOPED_TRACE(std::string(edition == Edition::plain ? "korva" : "korvascr") + ", " +
                             where + ": " + payload.name);
                (void)unlink("korva.prn");
                const Outcome outcome =
                    run(edition, target, payload.keys, edition == Edition::plain ? "n" : "D");
                EXPECT_TRUE(outcome.hostile_typed);
                // The 365-day interest of 1000.00 at .12 for 30 days: the session got to its
                // results, on the screen and, for the screen edition's disk answer, in the file.
                EXPECT_NE(outcome.transcript.find("9.86"), std::string::npos);
                EXPECT_EQ(stray_controls(outcome.transcript, "\n\t\b"), "");
                EXPECT_EQ(stray_controls(outcome.report, "\r\n\t"), "");
                if (!outcome.report.empty()) {
                    EXPECT_NE(outcome.report.find("9.86"), std::string::npos);
                }
                EXPECT_NE(access("pwned", F_OK), 0);
            }
        }
    }
}

// A name of escape sequences and shell syntax shows as its characters in the report, on the
// screen and in the file; no shell ever sees it, and no control code of it reaches a device.
TEST_F(HostileInput, NameWithEscapesAndShellSyntaxIsReportedAsCharacters) {
    const std::string name = "\x1b]0;owned\x07$(touch pwned);`id`";
    const std::string shown = "$(touch pwned);`id`";
    const Outcome plain_run = run(Edition::plain, Wait::name, name, "n");
    const std::size_t prepared = plain_run.transcript.rfind("Prepared For:");
    ASSERT_NE(prepared, std::string::npos) << plain_run.transcript;
    EXPECT_NE(plain_run.transcript.find(shown, prepared), std::string::npos)
        << plain_run.transcript;

    const Outcome screen_run = run(Edition::screen, Wait::name, name, "D");
    const std::size_t in_file = screen_run.report.find("Prepared For:");
    ASSERT_NE(in_file, std::string::npos) << screen_run.report;
    EXPECT_NE(screen_run.report.find(shown, in_file), std::string::npos) << screen_run.report;
    EXPECT_EQ(stray_controls(screen_run.report, "\r\n"), "");
    EXPECT_NE(access("pwned", F_OK), 0);
}

// The bytes of a screen request typed into a name (Ctrl-Z is stored as 0xFF) must not make the
// driver paint a screen when the summary prints the name: the characters stay on the screen.
TEST_F(HostileInput, ScreenRequestInANameIsNotObeyed) {
    const Outcome outcome = run(Edition::screen, Wait::name,
                                "\x1a\x1a"
                                "BOX/",
                                "M");
    bool shown = false;
    for (const console::Grid& grid : outcome.screens) {
        for (int row = 0; row < console::screen_rows && !shown; ++row) {
            const std::string text = grid.row_text(row);
            shown = text.find("Prepared For:") != std::string::npos &&
                    text.find("BOX/") != std::string::npos;
        }
    }
    if (!shown) {
        for (const console::Grid& grid : outcome.screens) {
            if (wait_shown(grid) != Wait::output)
                continue;
            for (int row = 0; row < console::screen_rows; ++row) {
                std::fprintf(stderr, "%2d|%s\n", row,
                             console::cp437_to_utf8(grid.row_text(row)).c_str());
            }
            break;
        }
    }
    EXPECT_TRUE(shown) << "the summary never showed the name \"\\xff\\xffBOX/\" as characters";
}

}  // namespace
}  // namespace korva::faults
