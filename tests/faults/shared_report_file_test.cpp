// Two korvascr in one folder, both sending a report to korva.prn: whatever the order and the
// lengths, korva.prn ends up byte for byte as one of them would have left it alone, and the
// other is told that it did not get there and shows its report on the screen. And an earlier
// korva.prn survives, byte for byte, a session that ends in any way before its report is
// finished, with nothing of the cut report left for the next session to find.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"

namespace korva::faults {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// korvascr fed keys as the test goes, its transcript read as it comes: a session can be held
// at a prompt while another runs.
class LiveSession {
  public:
    explicit LiveSession(const std::string& directory) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);  // the notes said on the way out, in order
            if (::chdir(directory.c_str()) != 0) {
                ::_exit(126);
            }
            ::execl(KORVASCR_PROGRAM, "korvascr", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        keys_ = in[1];
        out_ = out[0];
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~LiveSession() {
        if (keys_ >= 0) {
            ::close(keys_);
        }
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        ::close(out_);
    }
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    void type(const std::string& keys) {
        std::size_t sent = 0;
        while (sent < keys.size()) {
            const ssize_t n = ::write(keys_, keys.data() + sent, keys.size() - sent);
            ASSERT_GT(n, 0);
            sent += static_cast<std::size_t>(n);
        }
    }
    // Reads the transcript until `count` times `text` are in it; false when the bound passed.
    bool wait_for(const std::string& text, int count = 1, std::chrono::seconds bound = 30s) {
        const auto deadline = Clock::now() + bound;
        while (occurrences(text) < count) {
            if (Clock::now() >= deadline || !read_some(deadline)) {
                return occurrences(text) >= count;
            }
        }
        return true;
    }
    // Ends the keys and reads everything; the exit status, -1 unless it exited.
    int finish() {
        ::close(keys_);
        keys_ = -1;
        const auto deadline = Clock::now() + 60s;
        while (read_some(deadline)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& transcript() const { return transcript_; }
    pid_t pid() const { return pid_; }
    // Sends `sig` and waits for the end; the signal that ended it, 0 when it exited.
    int end_by(int sig) {
        ::close(keys_);
        keys_ = -1;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        const auto deadline = Clock::now() + 10s;
        while (read_some(deadline)) {
        }
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

  private:
    int occurrences(const std::string& text) const {
        int count = 0;
        for (std::size_t at = transcript_.find(text); at != std::string::npos;
             at = transcript_.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    // False at the end of the output or the deadline.
    bool read_some(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[65536];
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        transcript_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int keys_ = -1;
    int out_ = -1;
    bool ended_ = false;
    std::string transcript_;
};

// A report to korva.prn in two steps: the keys up to a prompt the session is held at (once
// `held_at` shows), then the rest of the session.
struct DiskReport {
    const char* name;
    std::string to_hold;
    std::string held_at;
    std::string rest;
    std::string last_row;  // on the screen when the report is shown there
};

const std::string pause = "PRESS RETURN TO CONTINUE";

// A schedule of 100,000 rows (about 7.5 MB), and a daily note, each held at the pause after
// it: the report is finished by then, and korva.prn replaced.
const DiskReport long_schedule{"long schedule", "\n4\nLong\n1000\n12\n.01\nD\nY\n", pause, "\nN\n",
                               "100000            0.00          0.01          0.00          0.01"};
const DiskReport short_note{"short note", "\n3\nShort\n1000\n12\n30\nD\n", pause, "\nN\n",
                            "Interest Calculated using (*) 365 Day Banking Year"};
// A dated schedule held at the start-year question: the file is opened, nothing written yet.
const DiskReport unstarted_schedule{
    "schedule at its start year", "\n1\nYear\n12\n1\nL\n1000\nN\nD\nY\n",
    "What year does the Loan Start", "2024\n1\n\nN\nN\n", "Total Interest Paid on Loan"};
// The same held at the pause after its schedule, the period summary still to be asked for: the
// schedule is written, the report not finished.
const DiskReport open_schedule{"schedule at its first pause",
                               unstarted_schedule.to_hold + "2024\n1\n", pause, "\nN\nN\n",
                               "Total Interest Paid on Loan"};

const std::string in_use = "korva.prn is in use by another program; the report is shown here.";

// korva.prn as the report leaves it when it runs alone.
std::string solo(const DiskReport& report) {
    TempDir dir;
    LiveSession s(dir.path());
    s.type(report.to_hold + report.rest);
    EXPECT_EQ(s.finish(), 0) << s.transcript();
    EXPECT_EQ(s.transcript().find(in_use), std::string::npos);
    return read_file(dir / "korva.prn");
}

TEST(SharedReportFile, SecondReportWhileTheFirstIsOpenIsShownAndTheFileIsTheFirsts) {
    const struct {
        const DiskReport& first;
        const DiskReport& second;
    } cases[] = {
        {open_schedule, short_note},
        {open_schedule, long_schedule},
        {unstarted_schedule, short_note},
        {unstarted_schedule, long_schedule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first.name) + " first, then " + c.second.name);
        const std::string first_alone = solo(c.first);
        ASSERT_FALSE(first_alone.empty());
        ASSERT_NE(first_alone, solo(c.second));
        TempDir dir;
        write_file(dir / "korva.prn", "an earlier report\r\n");
        LiveSession first(dir.path());
        first.type(c.first.to_hold);
        ASSERT_TRUE(first.wait_for(c.first.held_at)) << first.transcript();

        // The second runs to its end while the first is held: told once, and its whole report
        // on its screen; korva.prn untouched by it.
        const std::string before = read_file(dir / "korva.prn");
        LiveSession second(dir.path());
        second.type(c.second.to_hold + c.second.rest);
        EXPECT_EQ(second.finish(), 0);
        const std::string& shown = second.transcript();
        const std::size_t told = shown.find(in_use);
        ASSERT_NE(told, std::string::npos) << shown;
        EXPECT_EQ(shown.find(in_use, told + 1), std::string::npos) << "told more than once";
        EXPECT_NE(shown.find(c.second.last_row, told), std::string::npos) << shown;
        EXPECT_TRUE(read_file(dir / "korva.prn") == before) << "korva.prn changed";

        first.type(c.first.rest);
        EXPECT_EQ(first.finish(), 0);
        EXPECT_EQ(first.transcript().find(in_use), std::string::npos) << first.transcript();
        const std::string file = read_file(dir / "korva.prn");
        EXPECT_TRUE(file == first_alone) << file.size() << " bytes, alone " << first_alone.size();
    }
}

// Both at once, unheld, a few times: the file is one of the two reports whole, and a report
// that is not in it was told.
TEST(SharedReportFile, TwoAtOnceLeaveOneWholeReport) {
    const std::string long_alone = solo(long_schedule);
    const std::string short_alone = solo(short_note);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        LiveSession a(dir.path());
        LiveSession b(dir.path());
        const bool long_first = round % 2 == 0;
        (long_first ? a : b).type(long_schedule.to_hold + long_schedule.rest);
        (long_first ? b : a).type(short_note.to_hold + short_note.rest);
        const LiveSession& with_long = long_first ? a : b;
        const LiveSession& with_short = long_first ? b : a;
        EXPECT_EQ(a.finish(), 0);
        EXPECT_EQ(b.finish(), 0);
        const std::string file = read_file(dir / "korva.prn");
        const bool long_told = with_long.transcript().find(in_use) != std::string::npos;
        const bool short_told = with_short.transcript().find(in_use) != std::string::npos;
        EXPECT_FALSE(long_told && short_told);
        ASSERT_TRUE(file == long_alone || file == short_alone) << file.size() << " bytes";
        if (file == long_alone && short_told) {
            EXPECT_NE(with_short.transcript().find(short_note.last_row), std::string::npos);
        }
        if (file == short_alone && long_told) {
            EXPECT_NE(with_long.transcript().find(long_schedule.last_row), std::string::npos);
        }
    }
}

// Ended at the start-year question (the end of its keys), a session leaves the earlier
// korva.prn byte for byte, and says so on the way out.
TEST(SharedReportFile, EarlierReportSurvivesAnEndAtTheStartYear) {
    TempDir dir;
    std::string earlier = "\r\n                  Direct Reduction Loan Amortization  (Monthly)\r\n";
    for (int k = 0; k < 2000; ++k) {
        earlier += "\r                  " + std::to_string(k) + " Jan       10.00\r\n";
    }
    write_file(dir / "korva.prn", earlier);
    RunOptions options;
    options.input = unstarted_schedule.to_hold;
    options.directory = dir.path();
    const RunResult result = run_program({KORVASCR_PROGRAM}, options);
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(unstarted_schedule.held_at), std::string::npos) << result.out;
    const std::string after = read_file(dir / "korva.prn");
    EXPECT_TRUE(after == earlier) << after.size() << " bytes, not the " << earlier.size()
                                  << " of the earlier report";
    EXPECT_EQ(result.err,
              "korvascr: korva.prn was left as it was: the program was ended before the report "
              "went in\n");
}

// Held at the pause after its report, a session has finished it: korva.prn is the whole
// report, its closing bytes included, and another session may replace it meanwhile.
TEST(SharedReportFile, AtThePauseAfterTheReportTheFileIsWhole) {
    for (const DiskReport* report : {&short_note, &long_schedule}) {
        SCOPED_TRACE(report->name);
        const std::string alone = solo(*report);
        TempDir dir;
        LiveSession held(dir.path());
        held.type(report->to_hold);
        ASSERT_TRUE(held.wait_for(report->held_at)) << held.transcript();
        EXPECT_TRUE(read_file(dir / "korva.prn") == alone) << read_file(dir / "korva.prn").size();
        LiveSession other(dir.path());
        other.type(short_note.to_hold + short_note.rest);
        EXPECT_EQ(other.finish(), 0);
        EXPECT_EQ(other.transcript().find(in_use), std::string::npos) << other.transcript();
        held.type(report->rest);
        EXPECT_EQ(held.finish(), 0);
    }
}

// Killed (kill -9, which nothing can catch) or ended by SIGTERM in the middle of writing a
// long report, a session leaves the earlier korva.prn byte for byte and no other file; the
// next session's report replaces it as if nothing had happened.
TEST(SharedReportFile, ASessionEndedMidWriteLeavesTheEarlierFileAndNothingElse) {
    const std::string earlier = "an earlier report\r\n";
    const std::string next_alone = solo(short_note);
    for (const int sig : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(sig == SIGKILL ? "kill -9" : "SIGTERM");
        TempDir dir;
        write_file(dir / "korva.prn", earlier);
        {
            LiveSession s(dir.path());
            // 9,999,990 rows: far longer than the test waits.
            s.type("\n4\nHuge\n999999\n.12\n.1\nD\nY\n");
            const auto deadline = Clock::now() + 60s;
            // The report goes in at hundreds of megabytes a second: /proc is looked at often.
            while (bytes_written(s.pid()) < 4'000'000 && Clock::now() < deadline) {
                std::this_thread::sleep_for(1ms);
            }
            ASSERT_GE(bytes_written(s.pid()), 4'000'000) << s.transcript();
            EXPECT_EQ(s.end_by(sig), sig);
            if (sig == SIGTERM) {
                EXPECT_NE(s.transcript().find("korva.prn was left as it was"), std::string::npos)
                    << s.transcript();
            }
        }
        EXPECT_TRUE(read_file(dir / "korva.prn") == earlier);
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"korva.prn"});
        LiveSession next(dir.path());
        next.type(short_note.to_hold + short_note.rest);
        EXPECT_EQ(next.finish(), 0);
        EXPECT_TRUE(read_file(dir / "korva.prn") == next_alone);
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"korva.prn"});
    }
}

}  // namespace
}  // namespace korva::faults
