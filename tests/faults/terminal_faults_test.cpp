// The real programs in a real terminal (tmux, 80 x 25): a signal or a hang-up in the middle of
// a long schedule must end the program promptly and give the terminal back exactly as it was
// found (the same `stty -g`, the normal screen, a visible cursor); and a name typed with escape
// sequences must show as characters, never act on the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/tmux_session.h"

namespace korva::faults {
namespace {

using namespace std::chrono_literals;
using korva::testing::TmuxSession;

TmuxSession::Options program(const std::string& path) {
    TmuxSession::Options options;
    options.program = path;
    return options;
}

// The pane's rows, one text to search.
std::string shown(const TmuxSession& s) {
    std::string text;
    for (const auto& row : s.screen()) {
        text += row + "\n";
    }
    return text;
}

struct Step {
    std::string_view prompt;  // waited for on the pane
    std::string_view reply;   // then typed, and the line ended
};

// Answers each prompt in turn, once it shows.
void converse(TmuxSession& s, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        ASSERT_TRUE(s.wait_for_text(step.prompt)) << "no prompt " << step.prompt << "\n"
                                                  << shown(s);
        if (!step.reply.empty()) {
            s.type(step.reply);
        }
        s.press("Enter");
    }
}

// Drives korvascr into a fixed-principal schedule of 999,999 rows on the monitor.
void start_long_schedule(TmuxSession& s) {
    ASSERT_NO_FATAL_FAILURE(converse(s, {
                                            {"Press ENTER to start", ""},
                                            {"Please Enter Your Selection", "4"},
                                            {"Who is this Report Prepared for?", "Smith"},
                                            {"Enter Loan Amount:", "999999"},
                                            {"Enter Interest Rate:", ".12"},
                                            {"Enter the Principal Payment:", "1"},
                                            {"Printer, Disk File or Monitor", "M"},
                                            {"Complete Amortization Schedule", "Y"},
                                        }));
    // The first rows are on the screen; the whole schedule takes the best part of a second.
    ASSERT_TRUE(s.wait_for_text("1.00", 20s)) << shown(s);
}

// The program was stopped in its schedule, not at the pause after it.
void expect_stopped_in_schedule(const TmuxSession& s) {
    const std::string screen = shown(s);
    EXPECT_EQ(screen.find("PRESS RETURN TO CONTINUE"), std::string::npos)
        << "the schedule had ended before the program was stopped:\n"
        << screen;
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
        TmuxSession s(program(KORVASCR_PROGRAM));
        start_long_schedule(s);
        if (HasFatalFailure())
            return;
        const auto pid = s.program_pid();
        ASSERT_TRUE(pid.has_value());
        if (ending.signal != 0) {
            ASSERT_EQ(kill(*pid, ending.signal), 0);
        } else {
            s.press("C-c");
        }
        const auto status = s.wait_for_exit(10s);
        ASSERT_TRUE(status.has_value()) << "the program did not end:\n" << shown(s);
        expect_stopped_in_schedule(s);
        EXPECT_EQ(*status, ending.expected_status);
        EXPECT_EQ(s.modes_after(), s.modes_before());
        EXPECT_EQ(s.format("#{alternate_on}"), "0");
        EXPECT_EQ(s.format("#{cursor_flag}"), "1");
    }
}

TEST(TerminalFaults, HangUpInALongScheduleEndsTheProgram) {
    struct HangUp {
        const char* name;
        bool close_terminal;  // tmux kills the pane; else SIGHUP to the program itself
    };
    for (const HangUp& hang_up :
         {HangUp{"terminal closed (tmux kill-pane)", true}, HangUp{"kill -HUP", false}}) {
        SCOPED_TRACE(hang_up.name);
        TmuxSession s(program(KORVASCR_PROGRAM));
        start_long_schedule(s);
        if (HasFatalFailure())
            return;
        const auto pid = s.program_pid();
        ASSERT_TRUE(pid.has_value());
        if (hang_up.close_terminal) {
            s.hang_up();
        } else {
            ASSERT_EQ(kill(*pid, SIGHUP), 0);
        }
        EXPECT_TRUE(s.wait_until_gone(*pid, 10s)) << "korvascr kept running after the hang-up";
        if (!hang_up.close_terminal) {
            ASSERT_TRUE(s.wait_for_exit(10s).has_value()) << shown(s);
            expect_stopped_in_schedule(s);
            EXPECT_EQ(s.modes_after(), s.modes_before());
        }
    }
}

// Typed at the name prompt of the plain edition: a title change, a screen clear and shell
// syntax. The name must show as characters in the report, and the pane keep its title.
TEST(TerminalFaults, EscapeSequencesInANameDoNotReachTheTerminal) {
    TmuxSession s(program(KORVA_PROGRAM));
    const std::string title = s.format("#{pane_title}");
    ASSERT_NO_FATAL_FAILURE(
        converse(s, {
                        {"Press ENTER to start", ""},
                        {"Please Enter Your Selection", "3"},
                        {"Who is this Report Prepared for?", "\x1b]2;OWNED\x07\x1b[2J$(id)`id`"},
                        {"Enter Loan Amount:", "1000"},
                        {"Enter Interest Rate:", ".12"},
                        {"Enter the Period in Days:", "30"},
                        {"printer?", "n"},
                    }));
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUE"));
    const std::string screen = shown(s);
    const std::size_t prepared = screen.find("Prepared For:");
    ASSERT_NE(prepared, std::string::npos) << screen;
    EXPECT_NE(screen.find("$(id)`id`", prepared), std::string::npos) << screen;
    EXPECT_NE(screen.find("9.86"), std::string::npos) << screen;
    EXPECT_EQ(s.format("#{pane_title}"), title);
    s.press("Enter");
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"return to the main menu", "N"}}));
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << shown(s);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(s.modes_after(), s.modes_before());
}

}  // namespace
}  // namespace korva::faults
