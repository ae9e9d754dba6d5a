// The real programs in a real terminal (tmux, 80 x 25): a signal, Ctrl-C or a hang-up in the
// middle of a long schedule (on the screen, to the disk file or the printer), while lp hangs, or
// while the terminal takes no output, must end the program within about a second and give the
// terminal back exactly as it was found (the same `stty -g`, the normal screen, a visible
// cursor); an lp that has the job but does not end must be told and left on Esc; a file-size
// limit must leave the session whole; and a name typed with escape sequences must show as
// characters, never act on the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fault_support.h"
#include "tests/support/recorded_process.h"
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

// Drives korvascr into a fixed-principal schedule of 999,999 at 12 percent, this principal
// payment, to this destination (P, D or M).
void start_schedule(TmuxSession& s, std::string_view principal_payment,
                    std::string_view destination) {
    ASSERT_NO_FATAL_FAILURE(converse(s, {
                                            {"Press ENTER to start", ""},
                                            {"Please Enter Your Selection", "4"},
                                            {"Who is this Report Prepared for?", "Smith"},
                                            {"Enter Loan Amount:", "999999"},
                                            {"Enter Interest Rate:", ".12"},
                                            {"Enter the Principal Payment:", principal_payment},
                                            {"Printer, Disk File or Monitor", destination},
                                            {"Complete Amortization Schedule", "Y"},
                                        }));
}

// A schedule of 999,999 rows on the monitor; `pid` is the program's.
void start_long_schedule(TmuxSession& s, pid_t& pid) {
    ASSERT_NO_FATAL_FAILURE(start_schedule(s, "1", "M"));
    // The first rows are on the screen; the whole schedule takes the best part of a second.
    ASSERT_TRUE(s.wait_for_text("1.00")) << shown(s);
    const auto started = s.program_pid();
    ASSERT_TRUE(started.has_value());
    pid = *started;
}

// From a report's pause to the end of the session: no to the main menu, exit status 0 and the
// terminal's modes as they were.
void end_session_at_the_pause(TmuxSession& s) {
    s.press("Enter");
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"return to the main menu", "N"}}));
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << shown(s);
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(s.modes_after(), s.modes_before());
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

void ask_to_end(TmuxSession& s, pid_t pid, const Ending& ending) {
    if (ending.signal != 0) {
        ASSERT_EQ(kill(pid, ending.signal), 0);
    } else {
        s.press("C-c");
    }
}

TEST(TerminalFaults, SignalInALongScheduleRestoresTheTerminal) {
    const std::vector<Ending> endings = {
        {"SIGINT", SIGINT, 128 + SIGINT},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"Ctrl-C typed", 0, 128 + SIGINT},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        TmuxSession s(program(KORVASCR_PROGRAM));
        pid_t pid = 0;
        ASSERT_NO_FATAL_FAILURE(start_long_schedule(s, pid));
        ASSERT_NO_FATAL_FAILURE(ask_to_end(s, pid, ending));
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the program did not end:\n" << shown(s);
        expect_stopped_in_schedule(s);
        EXPECT_EQ(*status, ending.expected_status);
        EXPECT_EQ(s.modes_after(), s.modes_before());
        EXPECT_EQ(s.format("#{alternate_on}"), "0");
        EXPECT_EQ(s.format("#{cursor_flag}"), "1");
    }
}

// A crash cannot unwind what the program did to the terminal, so the terminal is given back by
// the crash's own handler before the crash goes on: the same modes, the normal screen, the
// cursor shown, and the program ended by that signal.
TEST(TerminalFaults, CrashInALongScheduleStillGivesTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps a fault's handling to itself";
#endif
    for (const int crash : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(crash));
        TmuxSession s(program(KORVASCR_PROGRAM));
        pid_t pid = 0;
        ASSERT_NO_FATAL_FAILURE(start_long_schedule(s, pid));
        ASSERT_EQ(kill(pid, crash), 0);
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << "the program did not end:\n" << shown(s);
        EXPECT_EQ(*status, 128 + crash);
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
        pid_t pid = 0;
        ASSERT_NO_FATAL_FAILURE(start_long_schedule(s, pid));
        if (hang_up.close_terminal) {
            s.hang_up();
        } else {
            ASSERT_EQ(kill(pid, SIGHUP), 0);
        }
        EXPECT_TRUE(s.wait_until_gone(pid)) << "korvascr kept running after the hang-up";
        if (!hang_up.close_terminal) {
            ASSERT_TRUE(s.wait_for_exit().has_value()) << shown(s);
            expect_stopped_in_schedule(s);
            EXPECT_EQ(s.modes_after(), s.modes_before());
        }
    }
}

// korvascr started by a script of the test's own, which becomes it (the same process): in
// `dir`, with `setup` (a PATH, a ulimit) done first.
TmuxSession::Options wrapped(const TempDir& dir, const std::string& setup) {
    write_file(dir / "start",
               "#!/bin/sh\ncd '" + dir.path() + "' || exit 126\n" + setup +
                   "\nexec '" KORVASCR_PROGRAM "'\n",
               0755);
    return program(dir / "start");
}

// Each ending, as the pane's shell reports it, soon after it is asked for.
const std::vector<Ending> every_ending = {
    {"SIGINT", SIGINT, 128 + SIGINT},
    {"SIGTERM", SIGTERM, 128 + SIGTERM},
    {"SIGHUP", SIGHUP, 0},
    {"Ctrl-C typed", 0, 128 + SIGINT},
};
// The program ends at once; on a machine loaded several times over its cores "at once" may
// still be many seconds, and a program that did not end would go on far longer.
constexpr auto soon = 20s;

void end_and_expect_terminal_back(TmuxSession& s, pid_t pid, const Ending& ending) {
    ASSERT_NO_FATAL_FAILURE(ask_to_end(s, pid, ending));
    const auto status = s.wait_for_exit(soon);
    ASSERT_TRUE(status.has_value()) << "the program did not end:\n" << shown(s);
    EXPECT_EQ(*status, ending.expected_status);
    EXPECT_EQ(s.modes_after(), s.modes_before());
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
}

// A report to the disk file or the printer shows nothing for a long while; a signal or Ctrl-C
// must still end it at once, not when the report is done or the disk full.
TEST(TerminalFaults, SignalInAnEndlessReportToDiskOrPrinter) {
    for (const char* destination : {"D", "P"}) {
        for (const Ending& ending : every_ending) {
            SCOPED_TRACE(std::string(destination) + ", " + ending.name);
            TempDir dir;
            write_file(dir / "lp", "#!/bin/sh\ncat > job\n", 0755);
            TmuxSession s(wrapped(dir, "PATH='" + dir.path() + "':/usr/bin:/bin"));
            // 9,999,990 rows: far longer than any test waits for.
            ASSERT_NO_FATAL_FAILURE(start_schedule(s, ".1", destination));
            const auto pid = s.program_pid();
            ASSERT_TRUE(pid.has_value());
            // Well into the report: a few megabytes written to the file or the print job.
            ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
                return bytes_written(*pid) > 4'000'000;
            })) << shown(s);
            end_and_expect_terminal_back(s, *pid, ending);
            EXPECT_NE(access((dir / "job").c_str(), F_OK), 0) << "a part of the job was printed";
        }
    }
}

// Every signal whose default action ends a program, the real-time ones included and the two
// the C library keeps for itself below them (32 and 33, which its sigaction refuses), that the
// program does not take as something else (a hang-up is the end of input, SIGPIPE and SIGXFSZ
// are ignored, a crash has its own handler).
struct EndingSignal {
    std::string name;
    int signal;
};
std::vector<EndingSignal> every_ending_signal() {
    std::vector<EndingSignal> signals = {
        {"SIGTERM", SIGTERM},     {"SIGINT", SIGINT},       {"SIGQUIT", SIGQUIT},
        {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
        {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGXCPU", SIGXCPU},
        {"SIGPWR", SIGPWR},       {"SIGIO", SIGIO},         {"SIGSYS", SIGSYS},
        {"SIGTRAP", SIGTRAP},     {"SIGSTKFLT", SIGSTKFLT}, {"signal 32", 32},
        {"signal 33", 33},
    };
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        signals.push_back({"SIGRTMIN+" + std::to_string(sig - SIGRTMIN), sig});
    }
    return signals;
}

// Sends `sig` and expects what SIGTERM brings: the program ended by that same signal, its
// terminal modes and the shell's screen back, the cursor shown, and `told` (when not empty)
// said on the way out.
void end_by_signal_and_expect_terminal_back(TmuxSession& s, pid_t pid, int sig,
                                            std::string_view told) {
    ASSERT_EQ(kill(pid, sig), 0);
    const auto status = s.wait_for_exit(soon);
    ASSERT_TRUE(status.has_value()) << "the program did not end:\n" << shown(s);
    EXPECT_EQ(*status, 128 + sig);
    EXPECT_EQ(s.modes_after(), s.modes_before());
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
    EXPECT_EQ(s.format("#{cursor_flag}"), "1");
    if (!told.empty()) {
        EXPECT_TRUE(s.wait_for_text(told)) << shown(s);
    }
}

// The default action of some of them leaves a core file: none is wanted here.
constexpr const char* no_core = "ulimit -c 0";

TEST(TerminalFaults, EveryEndingSignalAtAPromptGivesTheTerminalBack) {
    for (const EndingSignal& ending : every_ending_signal()) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        TmuxSession s(wrapped(dir, no_core));
        ASSERT_NO_FATAL_FAILURE(converse(s, {{"Press ENTER to start", ""}}));
        ASSERT_TRUE(s.wait_for_text("Please Enter Your Selection")) << shown(s);
        const auto pid = s.program_pid();
        ASSERT_TRUE(pid.has_value());
        end_by_signal_and_expect_terminal_back(s, *pid, ending.signal, {});
    }
}

// Ended by a signal in the middle of a long report to korva.prn, the program leaves the
// earlier korva.prn byte for byte, says so, and leaves nothing of the cut report in the folder.
TEST(TerminalFaults, EveryEndingSignalInALongDiskReportLeavesTheEarlierFile) {
    const std::string earlier = "an earlier report\r\n";
    for (const EndingSignal& ending : every_ending_signal()) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        write_file(dir / "korva.prn", earlier);
        TmuxSession s(wrapped(dir, no_core));
        // 9,999,990 rows: far longer than any test waits for.
        ASSERT_NO_FATAL_FAILURE(start_schedule(s, ".1", "D"));
        const auto pid = s.program_pid();
        ASSERT_TRUE(pid.has_value());
        ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
            return bytes_written(*pid) > 1'000'000;
        })) << shown(s);
        // The line is wider than the pane: its start is looked for.
        end_by_signal_and_expect_terminal_back(s, *pid, ending.signal,
                                               "korvascr: korva.prn was left as it was");
        EXPECT_EQ(read_file(dir / "korva.prn"), earlier);
        // The wrapper's own start script is there too; nothing else.
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"korva.prn", "start"}));
    }
}

// korvascr's daily note sent to the printer, up to the moment lp is given the report (the
// pause after it, answered).
void daily_note_to(TmuxSession& s, const std::string& destination) {
    ASSERT_NO_FATAL_FAILURE(converse(s, {
                                            {"Press ENTER to start", ""},
                                            {"Please Enter Your Selection", "3"},
                                            {"Who is this Report Prepared for?", "Smith"},
                                            {"Enter Loan Amount:", "1000"},
                                            {"Enter Interest Rate:", ".12"},
                                            {"Enter the Period in Days:", "30"},
                                            {"Printer, Disk File or Monitor", destination},
                                        }));
}
void daily_note_to_printer(TmuxSession& s) {
    ASSERT_NO_FATAL_FAILURE(daily_note_to(s, "P"));
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"PRESS RETURN TO CONTINUE", ""}}));
}

// A printer command that never ends: the program waits for it, but ends with it on a signal
// or Ctrl-C, says on the way out that nothing was printed, and leaves no lp behind.
TEST(TerminalFaults, PrinterCommandThatNeverEndsIsEndedWithTheProgram) {
    for (const Ending& ending : every_ending) {
        SCOPED_TRACE(ending.name);
        TempDir dir;
        const korva::testing::RecordedProcess left(dir / "lp.pid");  // should the test fail
        write_file(dir / "lp", "#!/bin/sh\necho $$ > lp.pid\nexec sleep 100000\n", 0755);
        TmuxSession s(wrapped(dir, "PATH='" + dir.path() + "':/usr/bin:/bin"));
        ASSERT_NO_FATAL_FAILURE(daily_note_to_printer(s));
        const auto pid = s.program_pid();
        ASSERT_TRUE(pid.has_value());
        ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
            return !read_file(dir / "lp.pid").empty();
        })) << "lp never started";
        const pid_t lp = std::stoi(read_file(dir / "lp.pid"));
        end_and_expect_terminal_back(s, *pid, ending);
        if (ending.signal != SIGHUP) {
            EXPECT_TRUE(s.wait_for_text("the print job was abandoned and nothing was printed"))
                << shown(s);
        }
        EXPECT_TRUE(s.wait_until_gone(lp, soon)) << "lp was left running";
    }
}

// A daily note to the printer, whose lp (the script in `dir`, which writes its pid to lp.pid once
// it has the whole job) is left to finish on Esc; `lp` is its pid. The report is taller than the
// screen: the line that told why has scrolled away (the console's own test reads it); the pause
// says it again below the report.
void leave_lp_on_esc(TmuxSession& s, const TempDir& dir, pid_t& lp) {
    ASSERT_NO_FATAL_FAILURE(daily_note_to_printer(s));
    const std::string notice =
        "The report is being sent to the printer. Press Esc to stop waiting.";
    ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen& rows) {
        return rows.size() == 25 && rows[24].starts_with(notice);
    })) << shown(s);
    ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
        return !read_file(dir / "lp.pid").empty();
    })) << "lp never had the whole job";
    lp = std::stoi(read_file(dir / "lp.pid"));
    s.press("Escape");
    ASSERT_TRUE(s.wait_for_text("NOT PRINTED YET.  PRESS RETURN TO CONTINUE")) << shown(s);
}

// A printer command that takes the whole job and then does not end: the bottom row says that
// the report is being sent to the printer, and Esc stops the wait. lp is left to finish; the
// report comes to the screen, then the pause, and the session goes on to its end, which says
// that lp is still at work.
TEST(TerminalFaults, PrinterCommandThatHasTheJobIsLeftOnEsc) {
    TempDir dir;
    const korva::testing::RecordedProcess left(dir / "lp.pid");  // left on Esc, ended here
    write_file(dir / "lp", "#!/bin/sh\ncat > job\necho $$ > lp.pid\nexec sleep 100000\n", 0755);
    TmuxSession s(wrapped(dir, "PATH='" + dir.path() + "':/usr/bin:/bin"));
    pid_t lp = 0;
    ASSERT_NO_FATAL_FAILURE(leave_lp_on_esc(s, dir, lp));
    EXPECT_NE(shown(s).find("9.86"), std::string::npos) << shown(s);
    EXPECT_NE(shown(s).find("10.00"), std::string::npos) << shown(s);
    EXPECT_EQ(shown(s).find("Press Esc to stop waiting."), std::string::npos) << shown(s);
    EXPECT_EQ(kill(lp, 0), 0) << "lp was not left to finish";
    ASSERT_NO_FATAL_FAILURE(end_session_at_the_pause(s));
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
    // Still at work as the program ends: said on the way out.
    EXPECT_TRUE(s.wait_for_text("lp is still at work on the report left to it")) << shown(s);
}

// An lp left on Esc that ends later, while the program waits at the pause: it is collected at
// once (no zombie left), and the next screen says the report was printed.
TEST(TerminalFaults, PrinterCommandLeftOnEscThatEndsLaterIsTold) {
    TempDir dir;
    const korva::testing::RecordedProcess left(dir / "lp.pid");  // should the test fail
    ASSERT_EQ(mkfifo((dir / "go").c_str(), 0600), 0);
    write_file(dir / "lp", "#!/bin/sh\ncat > job\necho $$ > lp.pid\nread line < go\nexit 0\n",
               0755);
    TmuxSession s(wrapped(dir, "PATH='" + dir.path() + "':/usr/bin:/bin"));
    pid_t lp = 0;
    ASSERT_NO_FATAL_FAILURE(leave_lp_on_esc(s, dir, lp));
    // lp goes on: it reads the fifo's line and ends.
    const int go = open((dir / "go").c_str(), O_WRONLY);
    ASSERT_GE(go, 0);
    ASSERT_EQ(write(go, "go\n", 3), 3);
    close(go);
    // Gone, not even a zombie, while the program still waits for a key.
    EXPECT_TRUE(s.wait_for([&](const TmuxSession::Screen&) { return kill(lp, 0) != 0; }))
        << "lp is left a zombie";
    s.press("Enter");
    EXPECT_TRUE(s.wait_for_text("The report left to the printer has been printed.")) << shown(s);
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"return to the main menu", "N"}}));
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << shown(s);
    EXPECT_EQ(*status, 0);
}

// A file-size limit (`ulimit -f`) reached by korva.prn must not kill the program with the
// terminal taken over: the report goes on on the screen, and the session to its end.
TEST(TerminalFaults, FileSizeLimitLeavesTheSessionAndTheTerminalWhole) {
    TempDir dir;
    TmuxSession s(wrapped(dir, "ulimit -f 128"));
    ASSERT_NO_FATAL_FAILURE(converse(s, {
                                            {"Press ENTER to start", ""},
                                            {"Please Enter Your Selection", "4"},
                                            {"Who is this Report Prepared for?", "Smith"},
                                            {"Enter Loan Amount:", "5000"},
                                            {"Enter Interest Rate:", ".12"},
                                            {"Enter the Principal Payment:", "1"},
                                            {"Printer, Disk File or Monitor", "D"},
                                            {"Complete Amortization Schedule", "Y"},
                                        }));
    // The last row came to the screen before the pause.
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUE")) << shown(s);
    EXPECT_NE(shown(s).find("5000            0.01          1.00          0.00          1.01"),
              std::string::npos)
        << shown(s);
    ASSERT_NO_FATAL_FAILURE(end_session_at_the_pause(s));
    EXPECT_EQ(s.format("#{alternate_on}"), "0");
    EXPECT_FALSE(std::filesystem::exists(dir / "korva.prn"));  // never got the whole report
}

// At the pause after a report to korva.prn the file is already whole and in place; removed
// there by another program, the next screen says that it is gone rather than where it is.
TEST(TerminalFaults, KorvaPrnRemovedAtThePauseIsToldGone) {
    TempDir dir;
    TmuxSession s(wrapped(dir, ""));
    ASSERT_NO_FATAL_FAILURE(daily_note_to(s, "D"));
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUE")) << shown(s);
    const std::string file = read_file(dir / "korva.prn");
    EXPECT_TRUE(file.ends_with("360 Day Banking Year\r\n\r\n\r\n\r\r")) << file;
    ASSERT_TRUE(std::filesystem::remove(dir / "korva.prn"));
    s.press("Enter");
    EXPECT_TRUE(s.wait_for_text("korva.prn is gone: another program removed or replaced it."))
        << shown(s);
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"return to the main menu", "N"}}));
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << shown(s);
    EXPECT_EQ(s.modes_after(), s.modes_before());
}

// A report on the screen far larger than a small temporary folder (a tmpfs of 50 MiB, mounted
// for the program alone): at its pause the read-back's store has left at least half of the
// folder free and says that it kept only part, and once the pause is over its room is given
// back, while the program goes on.
TEST(TerminalFaults, TheReadBackLeavesASmallTmpfsRoomAndGivesItBackAfterThePause) {
    TempDir dir;
    const std::string folder = dir / "tmp";
    std::filesystem::create_directory(folder);
    const std::string mount =
        "mount -t tmpfs -o size=50m tmpfs \"$0\" && TMPDIR=\"$0\" exec \"$1\"";
    RunOptions probe;
    probe.input = "";
    if (!run_program({"unshare", "-m", "sh", "-c", mount, folder, "/bin/true"}, probe).exited) {
        GTEST_SKIP() << "no private mount of a tmpfs here";
    }
    write_file(dir / "start",
               "#!/bin/sh\nexec unshare -m sh -c '" + mount + "' '" + folder +
                   "' '" KORVASCR_PROGRAM "'\n",
               0755);
    TmuxSession s(program(dir / "start"));
    ASSERT_NO_FATAL_FAILURE(start_schedule(s, "1", "M"));  // 999,999 rows
    ASSERT_TRUE(s.wait_for_text("PRESS RETURN TO CONTINUE", 120s)) << shown(s);
    const auto pid = s.program_pid();
    ASSERT_TRUE(pid.has_value());
    // The program's own view of the folder, through its mounts.
    const std::string seen = "/proc/" + std::to_string(*pid) + "/root" + folder;
    const auto used_and_free = [&seen] {
        struct statvfs info {};
        EXPECT_EQ(::statvfs(seen.c_str(), &info), 0) << seen;
        const auto mib = [&info](unsigned long blocks) {
            return static_cast<double>(blocks * info.f_frsize) / (1 << 20);
        };
        return std::pair<double, double>{mib(info.f_blocks - info.f_bfree), mib(info.f_bavail)};
    };
    const auto [used, free] = used_and_free();
    EXPECT_GT(used, 20.0);
    EXPECT_GE(free, 25.0);
    EXPECT_TRUE(s.wait_for_text("Kept to read back: lines 1-")) << shown(s);
    s.press("Enter");
    ASSERT_TRUE(s.wait_for_text("return to the main menu")) << shown(s);
    EXPECT_LT(used_and_free().first, 1.0);
    s.type("N");
    s.press("Enter");
    const auto status = s.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << shown(s);
    EXPECT_EQ(*status, 0);
}

// A terminal that stops taking output (as after Ctrl-S, or a terminal program that hangs):
// the program's writes would wait for ever, but a signal must still end it, and give the
// terminal its modes back.
TEST(TerminalFaults, TerminalThatStopsTakingOutputStillEndsOnASignal) {
    for (const Ending& ending : every_ending) {
        SCOPED_TRACE(ending.name);
        TmuxSession s(program(KORVASCR_PROGRAM));
        pid_t pid = 0;
        ASSERT_NO_FATAL_FAILURE(start_long_schedule(s, pid));
        const std::string tty = s.format("#{pane_tty}");
        const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << tty;
        ASSERT_EQ(tcflow(fd, TCOOFF), 0);
        // The program fills what the terminal holds and waits in its output; the schedule
        // is then still far from done.
        long long last = -1;
        ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
            const long long now = bytes_written(pid);
            return process_state(pid) == 'S' && std::exchange(last, now) == now;
        })) << "the program was never held by the terminal";
        // Typed keys still come in while the output waits: Ctrl-C is seen too.
        ASSERT_NO_FATAL_FAILURE(ask_to_end(s, pid, ending));
        const bool gone = s.wait_until_gone(pid, soon);
        tcflow(fd, TCOON);
        close(fd);
        ASSERT_TRUE(gone) << "the program did not end";
        const auto status = s.wait_for_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, ending.expected_status);
        EXPECT_EQ(s.modes_after(), s.modes_before());
    }
}

// How many descriptors the process is waiting on in poll (the second argument of poll and
// ppoll alike), or -1 when it is not in one or /proc does not say.
int descriptors_polled(pid_t pid) {
    const std::string call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    unsigned long number = 0;
    unsigned long first = 0;
    unsigned long second = 0;
    if (std::sscanf(call.c_str(), "%lu %lx %lx", &number, &first, &second) != 3) {
        return -1;
    }
#if defined(__x86_64__)
    const bool polling = number == 7 || number == 271;  // poll, ppoll
#else
    const bool polling = number == 73;  // ppoll, the only one on the other Linux ports
#endif
    return polling ? static_cast<int>(second) : -1;
}

// Keys typed while the program waits to send a frame are read then (so that Ctrl-C ends it at
// once): they must still be answered, not waited for again.
TEST(TerminalFaults, KeysTypedWhileTheOutputWaitsAreNotLost) {
    TmuxSession s(program(KORVASCR_PROGRAM));
    ASSERT_NO_FATAL_FAILURE(converse(s, {{"Press ENTER to start", ""}}));
    ASSERT_TRUE(s.wait_for_text("Please Enter Your Selection")) << shown(s);
    const auto pid = s.program_pid();
    ASSERT_TRUE(pid.has_value());
    const std::string tty = s.format("#{pane_tty}");
    const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << tty;
    ASSERT_EQ(tcflow(fd, TCOOFF), 0);
    // The echo of the 4 waits for the terminal: the program polls its output, the signal pipe
    // and the keyboard (three descriptors; waiting for a key it polls two).
    s.type("4");
    const bool held =
        s.wait_for([&](const TmuxSession::Screen&) { return descriptors_polled(*pid) == 3; });
    s.press("Enter");
    // Enter is read (nothing is left for the program to read) while the frame still waits;
    // then the terminal takes output again.
    ASSERT_TRUE(s.wait_for([&](const TmuxSession::Screen&) {
        int unread = -1;
        return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 && descriptors_polled(*pid) == 3;
    }));
    tcflow(fd, TCOON);
    close(fd);
    EXPECT_TRUE(held) << "the program never waited for the terminal";
    EXPECT_TRUE(s.wait_for_text("Who is this Report Prepared for?", soon)) << shown(s);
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
    ASSERT_NO_FATAL_FAILURE(end_session_at_the_pause(s));
}

}  // namespace
}  // namespace korva::faults
