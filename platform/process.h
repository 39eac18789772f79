// Running another program: an argument vector handed to fork/exec and
// awaited, never a command line for a shell. The command processor's print
// batch and the print spooler's clients (lp, lpstat) run through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zlv::plat {

struct RunOptions {
    std::filesystem::path cwd;      // working folder of the child; empty: ours
    const std::string* input = nullptr;  // standard input; nullptr: /dev/null
    std::string* output = nullptr;  // standard output and error, collected; nullptr: ours
    int timeout_s = 0;              // the child is killed after this long; 0: no limit
};

// Status of a run that never got to an exit status of its own.
inline constexpr int kNotRun = -1;

// Runs PROGRAM (a path, or a bare name looked up in PATH) with ARGS as
// argv[1..]. Returns its exit status, 128 + the signal when it was killed
// (also by the time limit), kNotRun when it cannot be started (missing, not
// executable, no process).
int sys_run_program(std::string_view program, const std::vector<std::string>& args,
                    const RunOptions& options = {});

// The executable file a bare NAME stands for in PATH (a name with a "/" is
// taken as it is); empty when there is none.
std::filesystem::path sys_find_program(std::string_view name);

}  // namespace zlv::plat
