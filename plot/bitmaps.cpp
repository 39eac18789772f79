// Bitmaps of the window by name; see bitmaps.h.
//
// Blocks: RUNSET (CBMPDR), SCRNGEO (IWIDTH, IHEIGT), PRTSET (PAGFUL).
#include "plot/bitmaps.h"

#include "common/blocks.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/lost_writes.h"
#include "support/runlog.h"

namespace zlv {

std::string_view trimmed_name(std::string_view name) {
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return name;
}

bool check_plain_name(std::string_view name, std::string_view what) {
    const std::string_view n = trimmed_name(name);
    if (plat::is_plain_name(n)) return true;
    // The name is shown as typed, with anything unprintable as "?".
    std::string shown;
    for (const char c : n) shown += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) ? '?' : c;
    const std::string line = " " + std::string(what) + " NAME " + (shown.empty() ? "(BLANK)" : shown) +
                             " REFUSED - NOT A PLAIN FILE NAME";
    runlog(line);
    WTZLVLN(0, line);
    return false;
}

std::string bitmap_file_name(std::string_view folder, std::string_view name) {
    std::string file(trimmed_name(folder));
    file += trimmed_name(name);
    file += ".BMP";
    return file;
}

void SAVEBMP(const Word& NAME) {
    PRTSET.PAGFUL = false;
    if (!check_plain_name(NAME.view(), "BITMAP")) return;
    const std::string file = bitmap_file_name(RUNSET.CBMPDR.view(), NAME.view());
    const auto& geo = SCRNGEO;
    if (!plat::img_save_bmp(plat::map_path(file), 0, 0, geo.IWIDTH - 1, geo.IHEIGT - 1)) {
        // The picture is still on the window: the user can save it again.
        const std::string line = " BITMAP " + file + " NOT WRITTEN - FOLDER MISSING, FULL OR NOT WRITABLE";
        runlog(line);
        WTZLVLN(0, line);
        report_lost_writes();
    }
}

}  // namespace zlv
