// Stand-ins for the routines of settings_seams.h that are not built yet.
#include "control/settings_seams.h"

#include <string>

#include "control/runlog.h"

namespace zlv {

namespace {

std::string& missing_note() {
    static std::string note;
    return note;
}

// A later call overwrites a note not yet taken, so only the last routine's name survives.
void not_built(std::string_view routine) {
    runlog(" " + std::string(routine) + " NOT BUILT YET");
    missing_note() = std::string(routine);
}

}  // namespace

// Swapping with an empty local reads and clears the note in one step.
std::string take_missing_routine() {
    std::string n;
    n.swap(missing_note());
    return n;
}

void HELPX(std::string_view) { not_built("HELPX"); }

// With ierr 1, station_area_word keeps its 99.0 values and never uses these zeros.
void STLTLN(const Word&, float& lat, float& lon, int32_t& ierr) {
    not_built("STLTLN");
    lat = 0.0f;
    lon = 0.0f;
    ierr = 1;
}

void SAVEBMP(const Word&) { not_built("SAVEBMP"); }

void AUTONAM(Word& name, int16_t& ierr) {
    not_built("AUTONAM");
    name = Word::blanks();
    ierr = 1;
}

}  // namespace zlv
