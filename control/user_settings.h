// The user settings "USER\ZLVMODE.DAT": read item by item through the item
// table, then applied to the run's blocks.
#pragma once

#include <array>
#include <cstdint>

#include "common/text.h"
#include "control/main_program.h"

namespace zlv {

// Values of "ZLVMODE.DAT" as read, before they are applied; the defaults
// are those of a missing file.
struct UserSettings {
    Text<4> start_mode = "MENU";
    Text<55> datdir;
    Text<8> units;
    Text<8> mapnam = "WORLD";
    Text<4> prttyp = "SCRN";
    Text<60> bmpdir;
    float prtscl = 1.0f;
    std::array<Text<1>, 3> stepk{Text<1>("<"), Text<1>("^"), Text<1>(">")};
    std::array<int32_t, 3> cycle{0, 48, 12};
};

// Reads the items in the order 1, 2, 3, 4, 5, 15, 6, 16, 14: an item the
// item table does not list is skipped; an item that cannot be read ends
// the reading. s.IERRM keeps the last positioning status.
void read_user_settings(LoopState& s, UserSettings& u);
// Start mode, data directory, units, map path and mode, printer, bitmap
// folder, print scale, step keys and hour cycle.
void apply_user_settings(LoopState& s, const UserSettings& u);

}  // namespace zlv
