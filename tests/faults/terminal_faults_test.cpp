// The real programs in a real terminal (tmux, 80 x 25): a signal or a hang-up in the middle of
// a long schedule must end the program promptly and give the terminal back exactly as it was
// found (the same `stty -g`, the normal screen, a visible cursor); and a name typed with escape
// sequences must show as characters, never act on the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault_support.h"

namespace korva::faults {
namespace {

using namespace std::chrono_literals;

// The pane's shell notes the terminal's settings, runs the program, notes how it ended and
// the settings again, then waits so that the pane stays to be read.
std::string wrapped(const std::string& program) {
    return "stty -g > before; '" + program +
           "'; echo $? > status; stty -g > after; echo DONE; sleep 600";
}

// Drives korvascr into a fixed-principal schedule of 999,999 rows on the monitor.
void start_long_schedule(const Tmux& tmux) {
    ASSERT_TRUE(tmux.wait_for("Press ENTER to start"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Please Enter Your Selection"));
    tmux.keys({"4", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Who is this Report Prepared for?"));
    tmux.keys({"Smith", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Enter Loan Amount:"));
    tmux.keys({"999999", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Enter Interest Rate:"));
    tmux.keys({".12", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Enter the Principal Payment:"));
    tmux.keys({"1", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Printer, Disk File or Monitor"));
    tmux.keys({"M", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Complete Amortization Schedule"));
    tmux.keys({"Y", "Enter"});
    // The first rows are on the screen; the whole schedule takes the best part of a second.
    ASSERT_TRUE(tmux.wait_for("1.00", 20s)) << tmux.screen();
}

// The program was stopped in its schedule, not at the pause after it.
void expect_stopped_in_schedule(const Tmux& tmux) {
    EXPECT_EQ(tmux.screen().find("PRESS RETURN TO CONTINUE"), std::string::npos)
        << "the schedule had ended before the program was stopped:\n"
        << tmux.screen();
}

struct Ending {
    const char* name;
    int signal;           // sent to the program; 0: Ctrl-C typed on the keyboard
    int expected_status;  // as the pane's shell reports it
};

TEST(TerminalFaults, SignalInALongScheduleRestoresTheTerminal) {
    const std::vector<Ending> endings = {
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"Ctrl-C typed", 0, 128 + SIGINT},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        Tmux tmux(wrapped(KORVASCR_PROGRAM), dir.path());
        start_long_schedule(tmux);
        if (HasFatalFailure())
            return;
        const auto program = child_of(tmux.pane_pid());
        ASSERT_TRUE(program.has_value());
        if (ending.signal != 0) {
            ASSERT_EQ(kill(*program, ending.signal), 0);
        } else {
            tmux.keys({"C-c"});
        }
        ASSERT_TRUE(tmux.wait_for("DONE", 10s)) << "the program did not end:\n" << tmux.screen();
        expect_stopped_in_schedule(tmux);
        EXPECT_EQ(read_file(dir / "status"), std::to_string(ending.expected_status) + "\n");
        EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before"));
        EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
        EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
    }
}

TEST(TerminalFaults, HangUpInALongScheduleEndsTheProgram) {
    struct HangUp {
        const char* name;
        bool kill_session;  // else SIGHUP to the program itself
    };
    for (const HangUp& hang_up : {HangUp{"tmux kill-session", true}, HangUp{"kill -HUP", false}}) {
        SCOPED_TRACE(hang_up.name);
        TempDir dir;
        Tmux tmux(wrapped(KORVASCR_PROGRAM), dir.path());
        start_long_schedule(tmux);
        if (HasFatalFailure())
            return;
        const auto program = child_of(tmux.pane_pid());
        ASSERT_TRUE(program.has_value());
        if (hang_up.kill_session) {
            tmux.kill_session();
        } else {
            ASSERT_EQ(kill(*program, SIGHUP), 0);
        }
        EXPECT_TRUE(process_gone(*program, 10s)) << "korvascr kept running after the hang-up";
        if (!hang_up.kill_session) {
            ASSERT_TRUE(tmux.wait_for("DONE", 10s)) << tmux.screen();
            expect_stopped_in_schedule(tmux);
            EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before"));
        }
    }
}

// Typed at the name prompt of the plain edition: a title change, a screen clear and shell
// syntax. The name must show as characters in the report, and the pane keep its title.
TEST(TerminalFaults, EscapeSequencesInANameDoNotReachTheTerminal) {
    TempDir dir;
    Tmux tmux(wrapped(KORVA_PROGRAM), dir.path());
    const std::string title = tmux.format("#{pane_title}");
    ASSERT_TRUE(tmux.wait_for("Press ENTER to start"));
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Please Enter Your Selection"));
    tmux.keys({"3", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Who is this Report Prepared for?"));
    tmux.literal("\x1b]2;OWNED\x07\x1b[2J$(id)`id`");
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("Enter Loan Amount:"));
    tmux.keys({"1000", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Enter Interest Rate:"));
    tmux.keys({".12", "Enter"});
    ASSERT_TRUE(tmux.wait_for("Enter the Period in Days:"));
    tmux.keys({"30", "Enter"});
    ASSERT_TRUE(tmux.wait_for("printer?"));
    tmux.keys({"n", "Enter"});
    ASSERT_TRUE(tmux.wait_for("PRESS RETURN TO CONTINUE"));
    const std::string screen = tmux.screen();
    const std::size_t prepared = screen.find("Prepared For:");
    ASSERT_NE(prepared, std::string::npos) << screen;
    EXPECT_NE(screen.find("$(id)`id`", prepared), std::string::npos) << screen;
    EXPECT_NE(screen.find("9.86"), std::string::npos) << screen;
    EXPECT_EQ(tmux.format("#{pane_title}"), title);
    tmux.keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for("return to the main menu"));
    tmux.keys({"N", "Enter"});
    ASSERT_TRUE(tmux.wait_for("DONE"));
    EXPECT_EQ(read_file(dir / "status"), "0\n");
    EXPECT_EQ(read_file(dir / "after"), read_file(dir / "before"));
}

}  // namespace
}  // namespace korva::faults
