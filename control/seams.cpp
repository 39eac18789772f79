// Stand-ins for routines not built yet; see seams.h.
#include "control/seams.h"

#include <string>

#include "control/console/messages.h"
#include "control/runlog.h"

namespace zlv {

namespace {
void not_built(std::string_view what) {
    std::string line = " ";
    line += what;
    line += " NOT BUILT YET";
    runlog(line);
}
}  // namespace

void ALIAS(std::span<Word>, std::span<Delim>, int32_t, int32_t m, int32_t& ncmgrp) {
    // Without alias tables every statement stands as typed.
    ncmgrp = m;
}

void LSTFIL() { not_built("FILE LIST"); }

void ANIMATION(std::span<float>, std::span<Word>, std::span<Delim>, int32_t&, int32_t&,
               int32_t&, int16_t&, int32_t&) {
    not_built("ANIMATION");
    WTZLVMSG(0, "ANIMATION NOT BUILT YET", 1, 1);
}

void GRIDMENU32(std::span<Word> cmdlin, std::span<Delim> dlmlin, int32_t, std::span<float>,
                bool&) {
    not_built("MENU SYSTEM: RETURNING TO COMMAND MODE -");
    for (auto& w : cmdlin) w = Word::blanks();
    for (auto& d : dlmlin) d = Delim::blanks();
    // Both spans are blanked first, so "CMND" is the only word left of the old line; cmdlin must
    // hold at least one element.
    cmdlin[0] = "CMND";
}

void PRINTSCREEN() { not_built("PRNT: PRINTING"); }
void PRTONE(const Text<4>&) { not_built("PAGE PRINTING"); }
void SEEPAG(const Text<4>&, int32_t& status) {
    not_built("PLOT PAGE REPLAY");
    status = 1;
}
void SETPAG(const Text<4>&) {}

void HELP() { not_built("HELP MENU"); }

}  // namespace zlv
