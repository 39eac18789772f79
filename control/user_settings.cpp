/*
 * Reads the user's start-up choices from "USER\ZLVMODE.DAT" into a UserSettings, then checks them
 * and spreads them over the shared blocks and the loop state. Reading leaves the value already in
 * the structure wherever the file or an item gives none, so applying works on a complete set even
 * without the file. Values that cannot be used are replaced while applying, not while reading.
 */
#include "control/user_settings.h"

#include <cctype>
#include <string>

#include "common/blocks.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "support/settings_file.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kUnitStartup = 61;

// Reads one item of "ZLVMODE.DAT" from the positioned unit.
int read_user_item(int item, UserSettings& u) {
    switch (item) {
        case 1: return io::list_read(kUnitStartup, {io::text_target(u.start_mode)});
        case 2: return io::list_read(kUnitStartup, {io::text_target(u.datdir)});
        case 3: return io::list_read(kUnitStartup, {io::text_target(u.units)});
        case 4: return io::list_read(kUnitStartup, {io::text_target(u.mapnam)});
        case 5: return io::list_read(kUnitStartup, {io::text_target(u.prttyp)});
        case 15: return io::list_read(kUnitStartup, {io::text_target(u.bmpdir)});
        case 6: return io::list_read(kUnitStartup, {&u.prtscl});
        case 16:
            return io::list_read(kUnitStartup, {io::text_target(u.stepk[0]),
                                                io::text_target(u.stepk[1]),
                                                io::text_target(u.stepk[2])});
        case 14:
            return io::list_read(kUnitStartup, {&u.cycle[0], &u.cycle[1], &u.cycle[2]});
        // An item added to kOrder but not here ends up in this branch, which stops the reading of
        // the items after it.
        default: return io::kErrRead;
    }
}

}  // namespace

void read_user_settings(LoopState& s, UserSettings& u) {
    if (io::open_text(kUnitStartup, "USER\\ZLVMODE.DAT", io::Status::Old) != io::kOk) return;
    // The order decides what survives an unreadable item: a bad item 6 leaves 16 and 14 at their
    // defaults, while the items before it are kept.
    static constexpr int kOrder[] = {1, 2, 3, 4, 5, 15, 6, 16, 14};
    for (int item : kOrder) {
        int16_t ierr = 0;
        POSFIL("ZLVMODE.DAT ", kUnitStartup, int16_t(item), ierr);
        s.IERRM = ierr;
        if (ierr != 0) continue;  // not in the item table: keep the default
        // Read into a copy, so that an item of several values that fails part way, such as the
        // hour cycle, does not leave a mix of new and old values.
        UserSettings trial = u;
        if (read_user_item(item, trial) != io::kOk) break;  // unreadable: stop here
        u = trial;
    }
    io::close(kUnitStartup);
}

// Needs the page option letters (POPTL) and the automatic flag (LAUTO) set beforehand; start-up
// does both before the call.
void apply_user_settings(LoopState& s, const UserSettings& u) {
    PRTSET.POPTC = "P";
    RUNSET.LFEET = (u.units == "FEET");
    PRTSET.PRTSCL = (u.prtscl <= 0.0f) ? 1.0f : u.prtscl;

    // The map background file: a plain name only, since it becomes a path.
    std::string name = u.mapnam.trimmed();
    std::size_t a = name.find_first_not_of(' ');
    name = (a == std::string::npos) ? std::string() : name.substr(a);
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (name.empty() || !plat::is_plain_name(name)) {
        if (!name.empty()) runlog(" MAP NAME IN ZLVMODE.DAT IS NOT A PLAIN NAME - WORLD USED");
        name = "WORLD";
    }
    MAPFILE.MAPNAM = name;
    MAPFILE.MAPPTH = "DATA\\" + name + ".MAP";
    DIAGSET.LOTHER = (MAPFILE.MAPPTH == "DATA\\OTHER.MAP");
    // LWORLD is true for every map but "OTHER", not just for "WORLD": "europe" gives
    // "DATA\EUROPE.MAP" with LWORLD set.
    DIAGSET.LWORLD = !DIAGSET.LOTHER;

    std::string dir = u.datdir.trimmed();
    // Paths are built as DATDIR, a backslash and the file name, so a closing backslash is dropped
    // here: "D:\GRIB\" becomes "D:\GRIB". What is left with fewer than two characters, an empty
    // entry included, becomes "C:".
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    if (dir.size() < 2) dir = "C:";
    SETUP.DATDIR = dir;

    Text<4> mode = u.start_mode;
    UPRCS1(mode.c, 4);
    Text<4> prt = u.prttyp;
    UPRCS1(prt.c, 4);
    PRTSET.PRTTYP = (prt == "POST") ? Text<4>("POST") : Text<4>("SCRN");
    RUNSET.CBMPDR = u.bmpdir;
    for (int k = 0; k < 3; ++k) {
        s.CSTEPK[std::size_t(k)] = u.stepk[std::size_t(k)].blank() ? Delim(" ") : u.stepk[std::size_t(k)];
    }
    // The hour cycle steps from its first to its last hour: a step of 0 or
    // less would never move, a first hour after the last never wrap, and a
    // value beyond a 2-byte hour would be cut into another one. Such a
    // cycle is named and the default one used.
    std::array<int32_t, 3> cycle = u.cycle;
    const char* why = nullptr;
    // The range test comes first because the hours are narrowed to 16 bits below. One bad value
    // replaces the whole cycle: 0 48 0 is refused for its step, while equal first and last hours
    // pass.
    for (int32_t v : cycle)
        if (v < -32768 || v > 32767) why = "A VALUE BEYOND A 2-BYTE HOUR";
    if (why == nullptr && cycle[2] <= 0) why = "STEP NOT ABOVE 0";
    if (why == nullptr && cycle[0] > cycle[1]) why = "FIRST HOUR AFTER THE LAST";
    if (why != nullptr) {
        const UserSettings defaults;
        auto text = [](const std::array<int32_t, 3>& c) {
            return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
        };
        runlog(" ZLVMODE.DAT ITEM 14 (HOUR CYCLE " + text(cycle) + ") NOT USABLE, " + why + " - " +
               text(defaults.cycle) + " USED");
        cycle = defaults.cycle;
    }
    s.BEGT = int16_t(cycle[0]);
    s.ENDT = int16_t(cycle[1]);
    s.DELT = int16_t(cycle[2]);

    // The mode's first letter alone decides. The page option is then moved between letters 1 and 4
    // of POPTL, so that command mode does not keep the menu's page option, nor menu mode the
    // command one.
    if (mode[0] == 'C') {
        SETUP.CMODE = "CMND";
        MODEFLG.CMDON = true;
        if (PRTSET.POPTC == PRTSET.POPTL[1]) PRTSET.POPTC = PRTSET.POPTL[4];
    } else {
        SETUP.CMODE = "MENU";
        MODEFLG.CMDON = false;
        if (PRTSET.POPTC == PRTSET.POPTL[4]) PRTSET.POPTC = PRTSET.POPTL[1];
    }
    // Automatic mode changes only the mode word: CMDON and the page option stay as the user's
    // start mode set them.
    if (DIAGSET.LAUTO) SETUP.CMODE = "CMND";
    s.CPRVW = SETUP.CMODE;
}


}  // namespace zlv
