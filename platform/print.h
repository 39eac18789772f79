// The system's print spooler: CUPS through its command-line clients.
//
// The default printer is what "lpstat -d" names; a job is handed to "lp"
// on its standard input (a PostScript document), so no file of it needs to
// exist. Both clients take the server from the environment (CUPS_SERVER)
// and its client.conf as usual; nothing goes through a shell.
#pragma once

#include <string>
#include <string_view>

namespace zlv::plat {

// Longest wait for one client (lpstat, lp) before it is given up.
inline constexpr int kSpoolerTimeoutS = 120;

// The default printer's name; false when there is none, or no spooler.
bool prt_default_printer(std::string& name);

// What became of a job handed to the spooler.
struct SpoolResult {
    int status = 0;      // lp's exit status; -1 when lp could not be run
    std::string reply;   // what lp said (its request id, or its error)
    bool printed() const { return status == 0; }
};
// Prints DOCUMENT on PRINTER as one job named TITLE.
SpoolResult prt_submit(std::string_view printer, std::string_view title, const std::string& document);

// The name in the reply of "lpstat -d" ("system default destination: X"),
// empty when it names none (tests).
std::string parse_default_destination(std::string_view reply);

}  // namespace zlv::plat
