// What the fault tests need around the programs: private temporary directories, and running a
// program with piped keys and a chosen environment under a time bound. (The programs in a real
// terminal go through the tests' shared tmux harness.)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace korva::faults {

using TempDir = korva::testing::TempFolder;

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents, int mode = 0644);

struct RunOptions {
    std::string input;                       // piped to standard input, then closed
    std::string directory;                   // working directory (empty: unchanged)
    std::map<std::string, std::string> env;  // set (or, with an empty value, removed)
    bool close_stdout = false;               // start with standard output closed, as `>&-` does
    bool as_nobody = false;                  // run as an unprivileged user (when root)
    std::chrono::seconds limit{60};
};

struct RunResult {
    bool exited = false;  // ended by itself with a status (not by a signal, not timed out)
    int status = -1;
    int signal = 0;
    bool timed_out = false;
    std::string out;
    std::string err;
};

RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options);

// A process as /proc shows it: its state letter ('R' running, 'S' sleeping; 0 when it is
// gone), and the bytes it has written so far (-1 when unknown).
char process_state(pid_t pid);
long long bytes_written(pid_t pid);

// The names in a folder, hidden ones too, sorted: what a session left there.
std::vector<std::string> files_in(const std::string& folder);

}  // namespace korva::faults
