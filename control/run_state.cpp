/*
 * Returns the program's process-wide state to its starting values so that another run can begin in
 * the same process. Shared blocks are overwritten with freshly built defaults first, then each
 * module clears what it keeps privately, and the hooks are wired last. The list is kept by hand: a
 * new block or a new module-private memory has to be added here, or its value carries over into
 * the next run.
 */
#include "control/run_state.h"

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "control/alias.h"
#include "control/display_mode.h"
#include "control/interpreter.h"
#include "control/program_hooks.h"
#include "control/settings_words.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_geometry.h"
#include "gridfile/grid_open.h"
#include "gridfile/map_aux_grids.h"
#include "gridfile/projections.h"
#include "menus/menu_loop.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/grid_dump.h"
#include "plot/grid_values.h"
#include "plot/label_composition.h"
#include "plot/display_window.h"
#include "plot/map_background.h"
#include "plot/page_replay.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/scalar_plot.h"
#include "plot/valid_dates.h"
#include "sections/cross_section_overlays.h"
#include "sections/cross_section_setup.h"
#include "sections/time_section_overlays.h"
#include "sections/time_section_setup.h"
#include "support/lost_writes.h"
#include "support/peek_keys.h"
#include "support/plot_lists.h"
#include "support/refused_statements.h"

namespace zlv {

// The command loop's LoopState is not reset here; its owner has to supply a fresh one.
void reset_run_state() {
    // Assigning a default object keeps the block at its address, so references such as those
    // BSMP_WORD takes to RUNSET and MAPFILE stay valid.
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
    PEEKEND();  // an animation's key reader does not outlive the run
    MODEFLG = ModeFlg{};
    SECTN = Sectn{};
    XSCOM = XsCom{};
    LVLSAV = LvlSav{};
    // Menu statements read NX and NY from this block at each call, so they get its defaults until
    // the fields are set again.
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
    LBLCOM = LblCom{};
    LBLIDS = LblIds{};
    STKLBL = StkLbl{};
    // State that routines keep between calls for the run.
    reset_interpreter_state();
    reset_alias_state();
    reset_flgset_state();
    reset_display_letters();
    reset_field_request();
    reset_field_search();
    reset_grid_open_state();
    reset_geometry_memory();
    reset_projection_memory();
    reset_grid_dump();
    reset_lost_writes();
    reset_refused_statements();
    reset_pen_state();
    reset_plot_page_state();
    reset_colour_state();
    reset_map_background_state();
    reset_section_text_rows();
    reset_scalar_plot_state();
    reset_grid_values_state();
    reset_map_aux_state();
    reset_display_area_state();
    reset_valid_date_words();
    reset_label_composition();
    reset_menu_state();
    reset_time_section_setup();
    reset_time_section_overlays();
    reset_cross_section_setup();
    reset_cross_section_overlays();
    // Cleared after the module resets, so nothing they might record here survives.
    PAGREC = PagRec{};
    install_program_hooks();
}

}  // namespace zlv
