// A process a test's stand-in program records by writing its id to a file (a fake lp's
// `echo $$ > pid`), ended when the object goes, however the test ended: the test's own
// children never outlive it. The program korva starts lp in a process group of its own,
// so the group is ended, and whatever it started with it; a file that was never written, or
// names a group that is gone, ends nothing.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace korva::testing {

class RecordedProcess {
  public:
    explicit RecordedProcess(std::filesystem::path pid_file) : pid_file_(std::move(pid_file)) {}
    ~RecordedProcess() { end(); }
    RecordedProcess(const RecordedProcess&) = delete;
    RecordedProcess& operator=(const RecordedProcess&) = delete;

    void end() const {
        std::ifstream in(pid_file_);
        long pid = 0;
        if (!(in >> pid) || pid <= 1) {
            return;
        }
        const auto group = static_cast<pid_t>(pid);
        if (::kill(-group, SIGKILL) == 0) {
            // Collected if it is the test's own child; another's is its parent's to collect.
            int status = 0;
            (void)::waitpid(group, &status, 0);
        }
    }

  private:
    std::filesystem::path pid_file_;
};

}  // namespace korva::testing
