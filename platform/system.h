// Run-time services: arguments, clock, sleep, beep, stop, the command
// processor stand-in, directory search, threads.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zlv::plat {

// ---- the run --------------------------------------------------------------
// Thrown by sys_stop; caught at the top of the program thread, which prints
// the stop text to standard error and ends the process with the code.
struct ProgramStop {
    std::string text;
    int code = 0;
};
[[noreturn]] void sys_stop(std::string_view text, int code);
void sys_runtime_start();

// Runs the program: with a display, the window thread owns SDL and the
// program runs on its own thread; headless, on the calling thread.
// Returns the process exit code (0 normal exit, 1 error exit).
int plat_run(int argc, char** argv, const std::function<void()>& program);
bool plat_headless();

// Command-line arguments after the program name (index 1 = first).
int sys_arg_count();
std::string sys_get_arg(int index);
void sys_set_args(std::vector<std::string> args);  // tests, plat_run

// ---- clock ----------------------------------------------------------------
// Time of day: hour, minute, second, hundredths.
void sys_get_time(int16_t& hour, int16_t& minute, int16_t& second, int16_t& hundredths);
void sys_sleep_ms(int32_t ms);
// Fast clock (tests): a virtual time of day, started from the real one at
// its first use; sleeping advances it instead of waiting, and each reading
// advances it by one hundredth (so clock-polling waits end). On when the
// environment has ZLV_FAST_CLOCK=1, unless sys_set_fast_clock decided.
void sys_set_fast_clock(bool on);
bool sys_fast_clock();
void sys_beep(int frequency_hz, int duration_ms);

// ---- command processor ----------------------------------------------------
// Carries out the few command lines the system builds, with our own code
// (never a shell). Command words and flags in any letter case; blanks
// separate tokens, ">" and ">>" also stand alone; a NUL ends the line.
//   DIR [<pattern>] [/b] [/o] [/a:-d] [> <file> | >> <file>]
//       bare names (no folder) of the matching files, sorted by name, one
//       per line (LF), into the file (">>" appends; NUL discards; without
//       a redirection, to standard output). A folder as pattern lists it.
//       Status 0, or 1 when nothing matches (the file is still written).
//   COPY [/y] [/b] <from> [<to>] [>NUL | >>NUL]
//       <from> may hold wildcards in its name part; <to> is a folder, a
//       file name, or a name template ("MAPFIL\QCON*.000", "*.OUT": '*'
//       takes the rest of the source's name or extension part, '?' its
//       character there). Existing files are replaced. Status 0, or 1
//       when nothing matches or a copy fails (several files onto one plain
//       file name, a file onto itself).
//   DEL [/q] [/f] <pattern>... [>NUL | >>NUL]
//       deletes the matching files (wildcards in the name part only).
//       Status 0, also when nothing matches; 1 when a file could not be
//       deleted or the pattern names a folder.
//   [\ZELVAROX32\]BATCH\<name> <arg>...   (the print batch "BATCH\PRINTPS")
//       runs the file as a program (fork/exec with an argument vector) in
//       the home folder, standard input from /dev/null; arguments must be
//       plain names. Status: its exit status (128 + signal when killed);
//       -1 when the file is missing or not executable.
// Every name goes through map_path and must stay inside the home folder
// (no ".."); characters other than those of plain names, folder
// separators, ':' and the wildcards are refused. Anything else: -1.
int sys_run_command(std::string_view command);

// ---- the working folder ---------------------------------------------------
// Why no new file can be made in FOLDER (the system's words for the failed
// attempt, upper case), or empty when one can: a file of a name no other
// uses is created there and removed again.
std::string sys_folder_write_problem(const std::string& folder);

// ---- directory search -----------------------------------------------------
// Finds the first (first = true) or next file matching a DOS wildcard
// pattern ("PRTFIL\*.SVG"), sorted by name; returns false when there is
// none, setting the last error number (18 = no more files, 2 = folder
// missing or no match at the first call). A pattern that matches "." and
// ".." ("*", "*.*") reports those two first (the file lists skip them).
bool sys_find_file(std::string_view pattern, bool first, std::string& name);
int sys_last_errno();

// ---- threads --------------------------------------------------------------
struct CriticalSection {
    std::mutex m;
    void enter() { m.lock(); }
    void leave() { m.unlock(); }
};

}  // namespace zlv::plat
