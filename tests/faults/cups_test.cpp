// Real printing: a CUPS scheduler of the test's own (private configuration, socket, spool, log
// and state directories under a temporary directory; the machine's own CUPS is never touched)
// with one raw queue, made the default on that scheduler, whose backend copies each job to a
// file. A whole plain-edition session sends its daily-note report to the printer, and the
// queue must receive exactly the report's text with CR LF line ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "console/console.h"
#include "fault_support.h"
#include "plain/plain.h"
#include "tests/support/scripted_host.h"

namespace korva::faults {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* cupsd_program = "/usr/sbin/cupsd";

// The test's backend: reports its device class when CUPS asks, otherwise copies the job (from
// the file CUPS names, or standard input) to the file in its device URI, whole or not at all.
constexpr const char* backend_script = R"(#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct korvafile "Unknown" "Korva test file"'
    exit 0
fi
out=${DEVICE_URI#korvafile:}
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi || exit 1
mv "$out.part" "$out"
)";

class PrivateCups {
  public:
    explicit PrivateCups(const TempDir& dir) : dir_(dir) {
        for (const char* sub : {"conf", "bin", "bin/backend", "bin/daemon", "spool", "spool/tmp",
                                "log", "cache", "state", "home", "out"}) {
            const std::string path = dir_ / sub;
            if (mkdir(path.c_str(), 0755) != 0)
                throw std::runtime_error("mkdir " + path);
        }
        // cupsd starts backends through its cups-exec helper, which it looks for beside them.
        if (symlink("/usr/lib/cups/daemon/cups-exec", (dir_ / "bin/daemon/cups-exec").c_str()) !=
            0) {
            throw std::runtime_error("cannot link cups-exec");
        }
        // cupsd runs a backend as root only when no one else may change it (0700, root's).
        write_file(dir_ / "bin/backend/korvafile", backend_script, 0700);
        socket_ = dir_ / "cups.sock";
        write_file(dir_ / "conf/cupsd.conf",
                   "Listen " + socket_ +
                       "\n"
                       "LogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                       "</Policy>\n");
        write_file(dir_ / "conf/cups-files.conf",
                   "ServerRoot " + dir_ / "conf" + "\nServerBin " + dir_ / "bin" + "\nCacheDir " +
                       dir_ / "cache" + "\nStateDir " + dir_ / "state" + "\nRequestRoot " +
                       dir_ / "spool" + "\nTempDir " + dir_ / "spool/tmp" + "\nAccessLog " +
                       dir_ / "log/access_log" + "\nErrorLog " + dir_ / "log/error_log" +
                       "\nPageLog " + dir_ / "log/page_log" +
                       "\nFileDevice No\nSandboxing Relaxed\nSystemGroup root\n");
        pid_ = fork();
        if (pid_ == 0) {
            execl(cupsd_program, cupsd_program, "-f", "-c", (dir_ / "conf/cupsd.conf").c_str(),
                  "-s", (dir_ / "conf/cups-files.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PrivateCups() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Environment that points the CUPS clients at this scheduler and nowhere else.
    RunOptions client() const {
        RunOptions options;
        options.env["CUPS_SERVER"] = socket_;
        options.env["HOME"] = dir_ / "home";
        options.env["LPDEST"] = "";
        options.env["PRINTER"] = "";
        options.limit = 30s;
        return options;
    }

    // Waits until the scheduler answers; false (with its log) if it never does.
    bool ready(std::string& why) const {
        const auto deadline = Clock::now() + 20s;
        for (;;) {
            const RunResult status = run_program({"lpstat", "-r"}, client());
            if (status.exited && status.out.find("is running") != std::string::npos)
                return true;
            int child_status = 0;
            if (waitpid(pid_, &child_status, WNOHANG) == pid_ || Clock::now() > deadline) {
                why = "cupsd did not start: " + read_file(dir_ / "log/error_log");
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    std::string log() const { return read_file(dir_ / "log/error_log"); }

  private:
    const TempDir& dir_;
    std::string socket_;
    pid_t pid_ = -1;
};

// The daily note's report as the printer must receive it: the report's texts in order, each
// "\n" sent as CR LF.
std::string expected_daily_note(const std::string& date, const std::string& name) {
    char money[4][32];
    std::snprintf(money[0], sizeof money[0], "%9.2f", 1000.0);
    std::snprintf(money[1], sizeof money[1], "%9.2f", 9.86);
    std::snprintf(money[2], sizeof money[2], "%9.2f", 10.0);
    const std::string rule = "==============================================================";
    std::string text =
        std::string("\t         Daily Note -- Interest Calculator             ") +
        "\n\n\tDate: " + date + "      Prepared For: " + name + "\n\r\t" + rule + "\n\r" +
        "\n\n\r\t\t\tLoan Amount:         " + money[0] +
        "\n\n\r\r\t\t\tInterest Rate:          0.1200" +
        "\n\n\r\r\t\t\tNumber of Days:            30" +
        "\n\n\r\r\t\t\tInterest:            " + money[1] + " *" +
        "\n\n\r\r\t\t\t                     " + money[2] + " **" + "\n\n\r\r\t" + rule + "\n\r" +
        "\n\n\r\r\t\tInterest Calculated using (*) 365 Day Banking Year" +
        "\n\r\t\t                         (**) 360 Day Banking Year" + "\n" + "\n\n\r\r";
    std::string device;
    for (const char c : text) {
        if (c == '\n') {
            device += "\r\n";
        } else {
            device += c;
        }
    }
    return device;
}

TEST(RealPrinting, DailyNoteReachesTheDefaultQueueExactly) {
    if (access(cupsd_program, X_OK) != 0) {
        GTEST_SKIP() << "cupsd is not installed (Debian packages cups, cups-daemon, cups-client)";
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "a private cupsd with a backend of the test's own needs root";
    }
    TempDir dir;
    PrivateCups cups(dir);
    std::string why;
    ASSERT_TRUE(cups.ready(why)) << why;
    const std::string job_file = dir / "out/job";
    const RunResult added = run_program(
        {"lpadmin", "-p", "korvatest", "-E", "-v", "korvafile:" + job_file, "-m", "raw"},
        cups.client());
    ASSERT_TRUE(added.exited && added.status == 0) << added.err << cups.log();
    const RunResult made_default = run_program({"lpadmin", "-d", "korvatest"}, cups.client());
    ASSERT_TRUE(made_default.exited && made_default.status == 0) << made_default.err;

    // The session runs here, with the clients' environment of the private scheduler.
    for (const auto& [name, value] : cups.client().env) {
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    console::ScriptedHost host("\n3\nSmith\n1000\n.12\n30\ny\n\nN\n",
                               console::ScriptedHost::Devices::system);
    host.set_transcript(true);
    host.set_today(1989, 11, 5);
    console::Console c(host);
    try {
        plain::run_shell(c);
    } catch (const console::InputEnded&) {
    } catch (const console::ProgramExit&) {
    }
    EXPECT_EQ(host.transcript_text.find("printer did not take"), std::string::npos)
        << host.transcript_text;

    const auto deadline = Clock::now() + 30s;
    while (access(job_file.c_str(), F_OK) != 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(access(job_file.c_str(), F_OK), 0) << "the queue received no job\n" << cups.log();
    EXPECT_EQ(read_file(job_file), expected_daily_note("11-05-89", "Smith"));
}

}  // namespace
}  // namespace korva::faults
