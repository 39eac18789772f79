/*
 * Carries out the display set-up an opened grid file still owes, one switch case per kind.
 */
#include "plot/open_display.h"

#include "common/blocks.h"
#include "fields/display_state.h"
#include "gridfile/map_aux_grids.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/pen.h"

namespace zlv {

void set_up_open_display(OpenDisplay d, int32_t& IER) {
    switch (d) {
        case OpenDisplay::None: return;
        case OpenDisplay::GridChanged: {
            int32_t st = 0;
            SETQCN(999, 999, 999, st);
            break;
        }
        case OpenDisplay::FirstFile:
            if (!MODEFLG.MENUON) PLOTS();
            SETQCN(999, 999, 999, IER);
            break;
        // The slot is worked out from NLEV and NTIMES as SUBSET leaves them.
        case OpenDisplay::SameGrid:
            SUBSET();
            MPFLTN1(map_record_slot(SECTN.NLEV, SECTN.NTIMES), IER);
            break;
    }
    // None has returned by now, so its search position stays untouched.
    grid_open_display_done();
}

}  // namespace zlv
