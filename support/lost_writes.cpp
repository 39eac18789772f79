#include "support/lost_writes.h"

#include <filesystem>
#include <string_view>

#include "platform/paths.h"
#include "platform/whole_file.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

std::string g_names;

// The file as the user knows it: relative to the working folder when it
// lies in it.
std::string shown_name(const std::filesystem::path& file) {
    const std::filesystem::path rel = file.lexically_relative(plat::home_dir());
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    return file.generic_string();
}

}  // namespace

void report_lost_writes() {
    // Writing the report may lose the run log itself: that is noted once
    // (a unit that failed stays failed) and reported in the next round.
    for (auto lost = plat::take_lost_writes(); !lost.empty(); lost = plat::take_lost_writes()) {
        for (const auto& file : lost) {
            const std::string name = shown_name(file);
            if ((" " + g_names + " ").find(" " + name + " ") == std::string::npos) {
                if (!g_names.empty()) g_names += ' ';
                g_names += name;
            }
            const std::string line = " FILE NOT WRITTEN: " + name + " - DISK FULL OR NOT WRITABLE";
            WTZLVLN(0, line);
            runlog(line);
        }
    }
}

const std::string& lost_write_names() { return g_names; }

void reset_lost_writes() {
    (void)plat::take_lost_writes();
    g_names.clear();
}

}  // namespace zlv
