/*
 * Puts the shared blocks back to their start values by assigning each a freshly built object, then
 * has the interpreter reset its own state.
 */
#include "common/run_state.h"

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "control/interpreter.h"

namespace zlv {

// A new shared block needs its own line here, or its values survive the reset.
void reset_run_state() {
    FLDSPEC = FldSpec{};
    SETUP = Setup{};
    PRTSET = PrtSet{};
    MAPFILE = MapFile{};
    VERTAG = VerTag{};
    ALIASU = AliasU{};
    RUNSET = RunSet{};
    SCRNGEO = ScrnGeo{};
    DIAGSET = DiagSet{};
    DBGCOM = DbgCom{};
    ANIMOV = AniMov{};
    PEEKAPPMODULE = PeekAppModule{};
    MODEFLG = ModeFlg{};
    SECTN = Sectn{};
    XSCOM = XsCom{};
    LVLSAV = LvlSav{};
    GRDFILE = GrdFile{};
    FILSEL = FilSel{};
    GDSCOM = GdsCom{};
    INVCOM = InvCom{};
    GRDGEO = GrdGeo{};
    PLTSTAT = PltStat{};
    DRWLIM = DrwLim{};
    PLTWIN = PltWin{};
    MAPCTR = MapCtr{};
    CLRSTY = ClrSty{};
    PAGEON = PageOn{};
    // Not all zeros: IDMSORD returns to 1, 2, 4, 3, 1, 2, 3, 4.
    LBLCOM = LblCom{};
    LBLIDS = LblIds{};
    // Slot names become blanks, not NULs; the grid values in the slots are untouched by this.
    STKLBL = StkLbl{};
    reset_interpreter_state();
}

}  // namespace zlv
