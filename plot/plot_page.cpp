// The plot page recorder: the recording switch (DRWPAG, DRWREW, DRWSTP),
// the page records on unit 85 and the mapping between page names and page
// file names (NAM2FIL, FIL2NAM). The record layout is in plot_page.h.
#include "plot/plot_page.h"

#include "common/little_endian.h"

#include <array>
#include <span>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "plot/labels.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr std::string_view kPageFolder = "PRTFIL\\";
constexpr std::string_view kPageExtension = ".SVG";

struct PageState {
    Text<4> name = Text<4>::blanks();  // page being (or last) recorded
    bool write_failed = false;         // a failed write was reported for this page
};
PageState& page_state() {
    static PageState s;
    return s;
}

void put_i16(char* at, int16_t v) { le::put_i2(std::span<char>(at, 2), 0, v); }

void write_record(std::span<const char> data) {
    auto& st = page_state();
    const int ios = io::write_unformatted(kUnitPlotPage, data);
    if (ios != io::kOk && !st.write_failed) {
        st.write_failed = true;
        runlog(" PLOT PAGE " + st.name.trimmed() + ": RECORD NOT WRITTEN, STATUS " +
               std::to_string(ios));
    }
}

}  // namespace

const Text<4>& page_name() { return page_state().name; }

void reset_plot_page_state() { page_state() = PageState{}; }

void write_pen_record(int16_t x, int16_t y, int16_t colour, int16_t pen) {
    if (!PAGEON.LPAGE) return;
    PRTSET.PAGFUL = true;
    std::array<char, kPenRecordBytes> rec{};
    put_i16(&rec[0], x);
    put_i16(&rec[2], y);
    put_i16(&rec[4], colour);
    put_i16(&rec[6], pen);
    write_record(rec);
}

void write_page_label_line(int16_t length, std::string_view text) {
    if (!PAGEON.LPAGE) return;
    std::array<char, kPageLabelRecordBytes> rec{};
    put_i16(&rec[0], length);
    for (std::size_t i = 0; i < std::size_t(kPageLabelTextLength); ++i)
        rec[2 + i] = i < text.size() ? text[i] : ' ';
    write_record(rec);
}

void NAM2FIL(const Text<4>& name, int16_t iunit, char cstat, Text<15>& filnam, int16_t& ierr) {
    ierr = 1;
    // The name without its leading and trailing blanks (NUL counts as blank).
    const std::string_view v = name.view();
    std::size_t a = 0, b = v.size();
    while (a < b && (v[a] == ' ' || v[a] == '\0')) ++a;
    while (b > a && (v[b - 1] == ' ' || v[b - 1] == '\0')) --b;
    const std::string_view core = v.substr(a, b - a);
    std::string file(kPageFolder);
    file += core;
    file += kPageExtension;
    filnam = file;
    // The name becomes part of a path: only a plain file name is opened.
    if (core.empty() || !plat::is_plain_name(core)) return;

    io::OpenSpec spec;
    spec.file = file;
    spec.status = (cstat == 'O') ? io::Status::Old : io::Status::Unknown;
    spec.access = io::Access::Sequential;
    spec.form = io::Form::Unformatted;
    if (io::open(iunit, spec) == io::kOk) ierr = 0;
}

void FIL2NAM(const Text<15>& filnam, Text<4>& name) {
    name = Text<4>::blanks();
    const std::string_view v = filnam.view();
    const std::size_t bs = v.find('\\');
    if (bs == std::string_view::npos) return;
    const std::size_t ext = v.find(kPageExtension, bs + 1);
    if (ext == std::string_view::npos || ext == bs + 1) return;
    name = v.substr(bs + 1, ext - bs - 1);
}

void DRWPAG(const Text<4>& name) {
    auto& st = page_state();
    const bool same_page_open =
        PAGEON.LPAGE && name == st.name && io::is_open(kUnitPlotPage);
    // Another page ends here; a close error is of no consequence.
    if (PAGEON.LPAGE && name != st.name) io::close(kUnitPlotPage);

    PAGEON.LPAGE = true;
    PRTSET.PAGFUL = false;
    st.name = name;
    if (!same_page_open) {
        st.write_failed = false;
        Text<15> filnam;
        int16_t ierr = 0;
        NAM2FIL(name, int16_t(kUnitPlotPage), 'U', filnam, ierr);
        if (ierr != 0) {
            // Recording with no file behind it would lose the page without a
            // word: recording stays off and the user is told.
            PAGEON.LPAGE = false;
            const std::string line = " PLOT PAGE FILE " + filnam.trimmed() +
                                     " CANNOT BE OPENED - PAGE NOT RECORDED";
            runlog(line);
            WTZLVLN(0, line);
        }
    }
    REWLBL();
}

void DRWREW() {
    if (PAGEON.LPAGE) {
        PRTSET.PAGFUL = false;
        page_state().write_failed = false;
        if (io::is_open(kUnitPlotPage)) io::rewind(kUnitPlotPage);
    }
    REWLBL();
}

void DRWSTP() {
    if (PAGEON.LPAGE || io::is_open(kUnitPlotPage)) {
        PRTSET.PAGFUL = false;
        PAGEON.LPAGE = false;
        io::close(kUnitPlotPage);
    }
    REWLBL();
}

void erase_page_and_labels() {
    const auto& prt = PRTSET;
    if (prt.POPTC == prt.POPTL[1] || prt.POPTC == prt.POPTL[4]) {
        DRWREW();
    } else {
        DRWSTP();
    }
    RSETLBL();
}

}  // namespace zlv
