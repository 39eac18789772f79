// Stand-ins for the routines not built yet; see stand_ins.h.
#include "control/stand_ins.h"

#include <string>

#include "common/blocks.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

void stand_in_not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}

void stand_in_crssctnsetup(Statement& s, int32_t& ierr) {
    stand_in_not_built(s.first().trimmed() + ": CROSS SECTIONS (CRSSCTNSETUP)");
    WTZLVLN(0, " CROSS SECTIONS NOT BUILT YET");
    ierr = 2;  // no section defined: back to the plan view
}

void stand_in_timsctnsetup(Statement& s, int32_t& ierr) {
    stand_in_not_built(s.first().trimmed() + ": TIME SECTIONS (TIMSCTNSETUP)");
    WTZLVLN(0, " TIME SECTIONS NOT BUILT YET");
    ierr = 2;
}

void stand_in_section_drawing(Statement&) { stand_in_not_built("SECTION DRAWING (DOQCON, VECTOR)"); }

void stand_in_xscout(Statement&) { stand_in_not_built("SECTION INTERPOLATION (XSCOUT)"); }

// ---- command loop ------------------------------------------------------------


void GRIDMENU32(std::span<Word> cmdlin, std::span<Delim> dlmlin, int32_t, std::span<float>,
                bool&) {
    stand_in_not_built("MENU SYSTEM: RETURNING TO COMMAND MODE -");
    for (auto& w : cmdlin) w = Word::blanks();
    for (auto& d : dlmlin) d = Delim::blanks();
    cmdlin[0] = "CMND";
}


// ---- settings words ------------------------------------------------------------

namespace {

std::string& missing_note() {
    static std::string note;
    return note;
}

void settings_not_built(std::string_view routine) {
    stand_in_not_built(routine);
    missing_note() = std::string(routine);
}

}  // namespace

std::string take_missing_routine() {
    std::string n;
    n.swap(missing_note());
    return n;
}

void STLTLN(const Word&, float& lat, float& lon, int32_t& ierr) {
    settings_not_built("STLTLN");
    lat = 0.0f;
    lon = 0.0f;
    ierr = 1;
}



}  // namespace zlv
