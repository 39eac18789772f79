// Plot page recording switch: the page being recorded is open on unit 85.
// The recorder's declarations live in plot_page.h.
#pragma once

#include "plot/plot_page.h"
