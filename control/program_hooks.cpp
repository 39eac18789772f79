#include "control/program_hooks.h"

#include "gridfile/grid_open.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/console.h"

namespace zlv {

void install_program_hooks() {
    set_screen_erase_hook(erase_page_and_labels);
    set_open_display_hooks(OpenDisplayHooks{SETQCN, PLOTS, SUBSET});
}

}  // namespace zlv
