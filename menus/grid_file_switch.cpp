#include "menus/grid_file_switch.h"

#include "common/blocks.h"
#include "fields/display_state.h"
#include "gridfile/file_switch.h"
#include "menus/status_line.h"
#include "plot/open_display.h"

namespace zlv {

void switch_grid_file(const Word& CMD, std::span<float> WORK, int32_t& IER) {
    // A file on another grid is refused while a section is shown.
    FileSwitch fs = REOPEN(CMD, WORK, IER, SECTN.NLEV != 1 || SECTN.NTIMES != 1);
    if (!fs.opened) return;
    XSCOM.GRDCHG = fs.display == OpenDisplay::GridChanged;
    set_up_open_display(fs.display, fs.status);
    if (!file_switch_kept(fs, IER)) return;
    if (MODEFLG.MENUON) WTSPECLN();
    list_switched_file(fs, WORK, IER);
}

}  // namespace zlv
