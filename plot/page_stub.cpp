// DRWREW and DRWSTP as a narrow seam until page recording is built: they
// only act on unit 85 (rewind or close it when it is open) and the
// recording flags PAGEON and PAGFUL, then empty the label store. Starting a
// page (DRWPAG) and the pen records belong to the page recorder that
// replaces this file.
#include "plot/page.h"

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/units.h"
#include "plot/labels.h"

namespace zlv {

void DRWREW() {
    if (PAGEON.LPAGE && io::is_open(kUnitPlotPage)) {
        PRTSET.PAGFUL = false;
        io::rewind(kUnitPlotPage);
    }
    REWLBL();
}

void DRWSTP() {
    if (PAGEON.LPAGE || io::is_open(kUnitPlotPage)) {
        PRTSET.PAGFUL = false;
        PAGEON.LPAGE = false;
        if (io::is_open(kUnitPlotPage)) io::close(kUnitPlotPage);
    }
    REWLBL();
}

}  // namespace zlv
