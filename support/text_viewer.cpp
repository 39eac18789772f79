// DSPFIL: a text file shown in a grey box on the menu screen, page by page.
//
// Pixel notation: x to the right, y down from the top of the window; the
// box starts at y 98 below the help row and the menu bar, its lines at
// x 16 from y 112, 14 pixels apart. The file is read whole (at most 1000
// lines of 80 characters, the rest dropped) and closed before it is shown.
//
// Blocks: SCRNGEO (MAXX, MAXY) is read, RUNSET (CBUF) receives the message
// inserts.
#include "support/text_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/dirikeys.h"
#include "support/messages.h"
#include "support/screen_paint.h"

namespace zlv {

namespace {

using plat::rgb;

constexpr std::size_t kLineWidth = 80;   // characters per line
constexpr std::size_t kMaxLines = 1000;  // lines held
constexpr std::size_t kNameChars = 15;   // characters of NAME used
constexpr std::size_t kPathChars = 20;   // composed file name
constexpr int kBoxTop = 98;              // first pixel row of the box
constexpr int kBoxRight = 640;
constexpr int kFirstLineY = 112;
constexpr int kLineX = 16;
constexpr int kLineH = 14;

constexpr uint32_t kGrey = rgb(160, 160, 160);
constexpr uint32_t kBlue = rgb(0, 0, 255);
constexpr uint32_t kBlack = rgb(0, 0, 0);
constexpr uint32_t kYellow = rgb(255, 255, 0);
constexpr uint32_t kRed = rgb(255, 0, 0);
constexpr uint32_t kWhite = rgb(255, 255, 255);

// Extended key codes (second byte).
constexpr int32_t kKeyF12 = 134;
constexpr int32_t kKeyPageDown = 81;
constexpr int32_t kKeyPageUp = 73;

using paint::fill;
using paint::max_x;
using paint::max_y;
using paint::text_at;

void clear_help_row() { fill(kBlack, 1, 0, max_x(), 14); }

// The help row of the viewer: F12 Quit, PgUp first page, PgDn next page.
void draw_help_row() {
    clear_help_row();
    text_at(kYellow, 16, 1, "F12      PgUp           PgDn");
    for (auto [x1, x2] : {std::pair{40, 72}, std::pair{120, 192}, std::pair{240, 304}})
        fill(kRed, x1, 0, x2, 14);
    text_at(kWhite, 16, 1, "   Quit      Frst Page      Nxt Page");
}

void show_error(int16_t msgno) {
    const std::string insert = RUNSET.CBUF.trimmed();
    WRTMSG(3, msgno, 12, 1, 1, RUNSET.CBUF.view(), int16_t(std::max<std::size_t>(insert.size(), 1)));
}

std::string fixed_line(std::string_view s) {
    std::string t(s.substr(0, std::min(s.size(), kLineWidth)));
    t.resize(kLineWidth, ' ');
    return t;
}

}  // namespace

ViewerLayout viewer_layout(int nlines, int maxy) {
    ViewerLayout l;
    l.paged = kLineH * nlines + 70 > maxy - 14;
    if (l.paged) {
        l.bottom = maxy - 14;
        // A window too small for one line still shows one per page.
        l.per_page = std::max((l.bottom - 126) / kLineH, 1);
    } else {
        l.bottom = kLineH * nlines + 126;
        l.per_page = nlines;
    }
    return l;
}

void DSPFIL(int16_t, int16_t, std::string_view name, int32_t mode) {
    auto& run = RUNSET;
    // NAME without trailing blanks, at most 15 characters of it.
    std::string key(name.substr(0, std::min(name.size(), kNameChars)));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.pop_back();
    if (key.empty() || key.find_first_not_of(' ') == std::string::npos) {
        run.CBUF.clear_blank();
        show_error(mode == 1 ? 21 : 22);
        clear_help_row();
        return;
    }
    std::string file = (mode == 1 ? "HELP\\" : "") + key + (mode == 1 ? ".HLP" : ".DAT");
    if (file.size() > kPathChars) file.resize(kPathChars);

    // The key comes from the menus or the listing; a name with a folder part
    // is refused as a file that does not exist.
    int st = plat::is_plain_name(key) ? io::open_text(unit::kGridListing, file, io::Status::Old)
                                      : io::kErrNotFound;
    if (st != io::kOk) {
        if (st == io::kErrNotFound) {
            run.CBUF = file;
            show_error(mode == 1 ? 21 : 99);
        } else {
            run.CBUF = file + " DSPFIL " + io::fmt_i(st, 4);
            show_error(2);
        }
        clear_help_row();
        return;
    }
    std::vector<std::string> lines;
    std::string line;
    while (io::read_line(unit::kGridListing, line) == io::kOk) {
        if (lines.size() < kMaxLines) lines.push_back(fixed_line(line));
    }
    io::close(unit::kGridListing);

    const int n = int(lines.size());
    const ViewerLayout lay = viewer_layout(n, max_y());
    const uint32_t ink = mode == 1 ? kBlue : kBlack;
    int page = 1;

    draw_help_row();
    for (;;) {
        fill(kGrey, 1, kBoxTop, kBoxRight, lay.bottom);
        plat::gfx_set_color_rgb(ink);
        if (lay.paged) {
            plat::gfx_rectangle(2, 4, 104, 636, lay.bottom - 5);
            fill(kGrey, 8, lay.bottom - 14, 104, lay.bottom);
            text_at(ink, 16, lay.bottom - 14, "Page " + io::fmt_i(page, 4));
        } else {
            plat::gfx_rectangle(2, 8, 104, 632, kLineH * n + 120);
        }
        const int first = lay.paged ? (page - 1) * lay.per_page : 0;
        const int last = lay.paged ? std::min(page * lay.per_page, n) : n;
        for (int i = first; i < last; ++i)
            text_at(ink, kLineX, kFirstLineY + kLineH * (i - first), lines[std::size_t(i)]);

        // Keys until one changes the page or closes the viewer.
        bool redraw = false;
        while (!redraw) {
            int32_t k = 0;
            int16_t ext = 0;
            DIRIKEYS(k, ext);
            if (ext != 1) continue;
            if (k == kKeyF12) {
                fill(kBlack, 1, kBoxTop, kBoxRight, lay.bottom);
                clear_help_row();
                return;
            }
            if (k == kKeyPageDown && lay.paged && page * lay.per_page < n) {
                ++page;
                redraw = true;
            } else if (k == kKeyPageUp && page != 1) {
                --page;
                redraw = true;
            }
        }
    }
}

}  // namespace zlv
