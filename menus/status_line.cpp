// WTSPECLN: the status line of the menu screen.
//
// The line, composed in CBUF with nothing between the fields but what is
// shown: label 1 and CLVL, a blank, label 2 and CLVL1 "/" CLVL2, a blank,
// label 3 and IFHR, a blank, label 4 and IFHR1 "/" IFHR2, a blank, label 5
// and the grid identifier; two blanks, the run date and time (FMTDAT
// layout 3, hour 0); a blank, the display-mode letter, "/" and the
// thinning letter. Hours take three columns, right-justified.
//
// Blocks: FLDSPEC (levels, hours), GRDFILE (IGRDID), SCRNGEO (MAXX, MAXY)
// are read; RUNSET (CBUF) is written.
#include "menus/status_line.h"

#include <array>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "gridfile/grid_geometry.h"
#include "menus/menu_hooks.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/valid_dates.h"
#include "support/messages.h"
#include "support/settings_file.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kUnitColours = unit::kStartup;  // "USER\MNUCLR.DAT"
constexpr std::size_t kLabelWidth = 8;

struct Labels {
    bool first = true;                     // labels not read yet
    std::array<std::string, 6> text;       // trimmed, at least one character
};
Labels& labels() {
    static Labels l;
    return l;
}

// The two colours of item 2 (read and not used), then the labels of
// message 20. False, with the failure reported, when either fails.
bool read_labels(Labels& l) {
    auto& run = RUNSET;
    run.CBUF = "MNUCLR.DAT";
    int st = io::open_text(kUnitColours, "USER\\MNUCLR.DAT", io::Status::Old);
    if (st != io::kOk) {
        RDERR("ZLVMNU", run.CBUF.trimmed(), int16_t(st));
        return false;
    }
    int16_t perr = 0;
    POSFIL("MNUCLR.DAT  ", int16_t(kUnitColours), 2, perr);
    if (perr != 0) {
        io::close(kUnitColours);
        return false;
    }
    int32_t colours[2] = {0, 0};
    st = io::list_read(kUnitColours, {&colours[0], &colours[1]});
    io::close(kUnitColours);
    if (st != io::kOk) {
        RDERR("ZLVMNU", run.CBUF.trimmed(), int16_t(st));
        return false;
    }

    GETMSG(20, std::span<char>(run.CBUF.data(), 90));
    GETMSG(999, std::span<char>());
    const std::size_t len = run.CBUF.trimmed_length();
    std::array<char, 6 * kLabelWidth> words{};
    char ierr = '0';
    PARSE1(run.CBUF.view(), int32_t(len), 6, int16_t(kLabelWidth), words, ierr);
    if (ierr != '0') {
        WRTMSG(3, 16, 12, 1, 0, std::string_view(&ierr, 1), 1);
        return false;
    }
    for (std::size_t k = 0; k < 6; ++k) {
        std::string w(words.data() + k * kLabelWidth, kLabelWidth);
        while (!w.empty() && (w.back() == ' ' || w.back() == '\0')) w.pop_back();
        if (w.empty()) w = " ";
        l.text[k] = w;
    }
    l.first = false;
    return true;
}

// A 4-character field with NULs (the empty state) shown as blanks.
std::string shown(const Text<4>& t) {
    std::string s = t.str();
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

}  // namespace

void reset_status_line_state() { labels() = Labels{}; }

void WTSPECLN() {
    auto& l = labels();
    if (l.first && !read_labels(l)) return;
    const auto& fs = FLDSPEC;
    auto& run = RUNSET;

    int16_t mode = 0;
    char letter = ' ', thin = ' ';
    if (menu_hooks().display_letters) menu_hooks().display_letters(mode, letter, thin);
    if (letter == '\0') letter = ' ';
    if (thin == '\0') thin = ' ';

    std::string line = l.text[0] + shown(fs.CLVL) + " " + l.text[1] + shown(fs.CLVL1) + "/" +
                       shown(fs.CLVL2) + " " + l.text[2] + io::fmt_i(fs.IFHR, 3) + " " +
                       l.text[3] + io::fmt_i(fs.IFHR1, 3) + "/" + io::fmt_i(fs.IFHR2, 3) + " " +
                       l.text[4] + shown(grid_id_text(GRDFILE.IGRDID));
    run.CBUF = Text<90>::blanks();
    run.CBUF.put(1, line);
    std::size_t len = run.CBUF.trimmed_length();
    if (len + 3 <= 90) FMTDAT(3, 0, std::span<char>(run.CBUF.data() + len + 2, 90 - (len + 2)));
    len = run.CBUF.trimmed_length();
    const char tail[3] = {letter, '/', thin};
    run.CBUF.put(len + 2, std::string_view(tail, 3));

    std::string text = run.CBUF.str();
    for (char& c : text)
        if (c == '\0') c = ' ';
    const int maxy = menu::max_y();
    menu::fill(plat::rgb(0, 255, 0), 0, maxy - 13, menu::max_x(), maxy);
    menu::text_at(menu::kBlack, 0, maxy - 12, text);
}

}  // namespace zlv
