/*
 * Reduces a loop's count to a whole percentage and draws only when it differs from the one last
 * shown.
 */
#include "support/progress_line.h"

#include <utility>

#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

ProgressLine::ProgressLine(std::string text, int64_t total)
    : text_(std::move(text)), total_(total > 0 ? total : 1) {
    runlog_flush();  // a long loop follows
    plat::text_set_color_rgb(kYellow);
    BLZLVLN(0);
}

void ProgressLine::operator()(int64_t done) {
    // 1999 of 2000 gives 99.95, which the added 0.1 carries to 100.
    const int pct = int(100.0 * double(done) / double(total_) + 0.1);
    if (pct == shown_) return;
    shown_ = pct;
    plat::text_set_color_rgb(kYellow);
    show_progress(0, text_ + " " + std::to_string(pct) + "% COMPLETED");
}

}  // namespace zlv
