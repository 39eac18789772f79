#include "control/program_hooks.h"

#include "common/blocks_grid.h"
#include "control/command_line.h"
#include "control/display_mode.h"
#include "control/grid_words.h"
#include "control/interpreter.h"
#include "control/startup.h"
#include "menus/menu_hooks.h"
#include "plot/plot_page.h"
#include "support/console.h"

namespace zlv {

namespace {

// The menus run a line of their own as one statement, the line itself
// standing for the typed line.
void run_menu_statement(std::span<Word> words, std::span<Delim> delims, int32_t n,
                        std::span<float> g, int32_t& ierr) {
    int32_t nx = GRDFILE.NX, ny = GRDFILE.NY;
    DOIT(words, delims, n, words, delims, g, nx, ny, ierr);
}

}  // namespace

void install_program_hooks() {
    set_screen_erase_hook(erase_page_and_labels);
    set_menu_hooks(MenuHooks{CMDOPEN, LSTCMD, run_menu_statement, ISENT_SV, GETDSRS});
}

}  // namespace zlv
