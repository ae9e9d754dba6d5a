// The tmux harness itself: a session that ends, passed or failed, leaves nothing running.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"

namespace korva::e2e {
namespace {

using namespace std::chrono_literals;
using korva::testing::TempFolder;
using korva::testing::TmuxSession;

// Whether process `pid` still runs (a zombie does not).
bool running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text)) {
        return false;
    }
    const std::size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] != 'Z';
}

pid_t read_pid(const std::filesystem::path& file) {
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

// A program that does not end on a hang-up and has started one more that does not either,
// as a stuck printer command may: neither outlives the session.
TEST(TmuxHarness, EndsWhatThePaneStartedWhenTheSessionEnds) {
    if (!TmuxSession::tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const TempFolder folder("korva-harness");
    const std::filesystem::path dir = folder.path();
    const std::filesystem::path program = dir / "stubborn";
    std::ofstream(program) << "#!/bin/sh\n"
                           << "trap '' HUP\n"
                           << "echo $$ > " << (dir / "program") << "\n"
                           << "sleep 100000 &\n"
                           << "echo $! > " << (dir / "child") << "\n"
                           << "echo started\n"
                           << "wait\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    pid_t stubborn = 0;
    pid_t child = 0;
    for (const bool interactive_shell : {false, true}) {
        SCOPED_TRACE(interactive_shell ? "as a job of a shell" : "as the pane's program");
        {
            TmuxSession::Options options;
            options.program = program.string();
            options.interactive_shell = interactive_shell;
            TmuxSession s(options);
            ASSERT_TRUE(s.wait_for_text("started"));
            stubborn = read_pid(dir / "program");
            child = read_pid(dir / "child");
            ASSERT_TRUE(stubborn > 0 && running(stubborn));
            ASSERT_TRUE(child > 0 && running(child));
        }
        EXPECT_FALSE(running(stubborn)) << "the program outlived its session";
        EXPECT_FALSE(running(child)) << "what the program started outlived its session";
    }
}

// A test process killed with its sessions open (at the end of its time, say) leaves neither
// their tmux servers nor their programs running.
TEST(TmuxHarness, EndsTheSessionsOfATestProcessThatWasKilled) {
    if (!TmuxSession::tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const TempFolder folder("korva-harness");
    const std::filesystem::path dir = folder.path();
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        TmuxSession::Options options;
        options.program = "/bin/cat";
        TmuxSession s(options);
        const std::optional<pid_t> program = s.program_pid();
        std::ofstream(dir / "pids")
            << (program ? *program : 0) << " " << s.format("#{pid}") << "\n";
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(test, &status, 0), test);
    pid_t program = 0;
    pid_t server = 0;
    std::ifstream(dir / "pids") >> program >> server;
    ASSERT_TRUE(program > 0 && server > 0) << "the session in the test process did not start";
    const auto deadline = std::chrono::steady_clock::now() + korva::testing::patience;
    while ((running(program) || running(server)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(running(server)) << "the tmux server outlived the test process";
    EXPECT_FALSE(running(program)) << "the program outlived the test process";
}

}  // namespace
}  // namespace korva::e2e
