#include "common/run_state.h"

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"

namespace zlv {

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
    PAGEON = PageOn{};
    LBLCOM = LblCom{};
    LBLIDS = LblIds{};
}

}  // namespace zlv
