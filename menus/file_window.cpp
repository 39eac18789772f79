// The File window: its drop-down (MENUFILEWIN, DRAWFILEWIN), the list of
// the grid-data folder (MENUFILESELECTWIN) and the list of the files of the
// run (MENUFILECHANGEWIN).
//
// Pixel notation as on the whole menu screen: x to the right, y down from
// the top. Both lists share one box: x 264 to 492, from y 42 (40 when
// paged) to 14 N + 70 (MAXY - 14 when paged), lines from y 56, 14 apart,
// the highlight bar (272, 54 + 14 (r - 1))-(484, 68 + 14 (r - 1)) under line r.
//
// Blocks: FILSEL (CFSEL, NFOPEN), GRDFILE (IFILE, NFILES, NX, NY), MODEFLG
// (ILSTR, ILSTC), SECTN (NLEV, NTIMES), SCRNGEO (MAXX, MAXY).
#include "menus/file_window.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "gridfile/field_listing.h"
#include "gridfile/grid_cache.h"
#include "menus/grid_file_switch.h"
#include "menus/list_viewer.h"
#include "menus/menu_hooks.h"
#include "menus/menu_screen.h"
#include "menus/status_line.h"
#include "platform/listio.h"
#include "platform/system.h"
#include "platform/units.h"
#include "support/console.h"

namespace zlv {

namespace {

using namespace menu;
using menu::kBlack;
using menu::kWhite;

constexpr std::size_t kMaxNames = 10000;   // names the file list holds
constexpr std::size_t kNameChars = 25;     // characters of a listed name
constexpr std::size_t kSlotNameChars = 20; // characters of an open-files name
constexpr int kErrNoMoreFiles = 18;        // the folder search's end
constexpr int kErrNoMatch = 2;             // nothing (more) found
constexpr int kErrOutOfMemory = 12;

// Kept for the run: a file was opened here, or a switch changed the grid.
bool& new_file_flag() {
    static bool f = false;
    return f;
}

// ---- the drop-down -------------------------------------------------------------

struct DropItem {
    int y;                   // top of the hot letter
    int bar_x2;              // right end of the highlight bar
    char letter;
    std::string_view rest;
};
constexpr DropItem kDropItems[3] = {
    {44, 200, 'S', "elect new forcast file"},
    {58, 168, 'C', "hange forcast file"},
    {72, 232, 'L', "ist forcast file contents"},
};

// ---- the two lists ---------------------------------------------------------------

struct PickList {
    std::string_view title;
    std::vector<std::string> names;
    int text_x = 276;
    std::string marked;      // lines showing this name get a "*" at x 276
};

enum class Picked { Quit, Help, Chosen };

int list_top(const ListPages& l) { return l.paged ? 40 : 42; }

// Line R's text; with BAR its bar first, blue when highlighted, else the
// box colour (which takes the old highlight away).
void draw_line(const PickList& p, const ListPages& l, int r, bool bar, bool highlighted) {
    const int y = 54 + kLineH * (r - 1);
    if (bar) fill(highlighted ? kBlue : kBoxColour, 272, y, 484, y + kLineH);
    const std::string& name = p.names[std::size_t(l.offset() + r - 1)];
    text_at(kWhite, p.text_x, 56 + kLineH * (r - 1), name);
    if (!p.marked.empty() && name == p.marked) text_at(kWhite, 276, 56 + kLineH * (r - 1), "*");
}

void draw_list(const PickList& p, const ListPages& l) {
    const int top = list_top(l);
    fill(kBoxColour, 264, top, 492, l.bottom);
    outline(kBlue, 266, 47, 490, l.bottom - 5);
    outline(kBlue, 268, 49, 488, l.bottom - 7);
    fill(kBoxColour, 272, top, 484, top + 16);
    text_at(kBlue, 280, top, p.title);
    if (l.paged) {
        fill(kBoxColour, 272, l.bottom - 14, 484, l.bottom);
        text_at(kBlue, 280, l.bottom - 14, "Page " + io::fmt_i(l.page, 4));
    }
    // The bar first, the text over it.
    if (l.lines() > 0 || l.n == 0) {
        const int y = 54 + kLineH * (l.line - 1);
        fill(kBlue, 272, y, 484, y + kLineH);
    }
    for (int r = 1; r <= l.lines(); ++r) draw_line(p, l, r, false, false);
}

// Runs a list until F12, F1 or ENTER on an entry; CHOSEN the entry number.
Picked pick(const PickList& p, int& chosen) {
    const int maxy = max_y();
    ListPages l = list_pages(int(p.names.size()), maxy, (maxy - 70) / 14 - 1, maxy - 14, 70);
    draw_list(p, l);
    for (;;) {
        const Key k = read_key();
        if (k.is(kF12) || k.is(kF1) || (k.enter() && l.entry() > 0)) {
            fill(kBlack, 264, list_top(l), 492, l.bottom);
            chosen = l.entry();
            return k.is(kF12) ? Picked::Quit : k.is(kF1) ? Picked::Help : Picked::Chosen;
        }
        const int before = l.line;
        ListPages::Move m = ListPages::Move::None;
        if (k.is(kDown)) m = l.down();
        else if (k.is(kUp)) m = l.up();
        else if (k.is(kPgDn)) m = l.next_page();
        else if (k.is(kPgUp)) m = l.prev_page();
        if (m == ListPages::Move::Bar) {
            draw_line(p, l, before, true, false);
            draw_line(p, l, l.line, true, true);
        } else if (m == ListPages::Move::Page) {
            draw_list(p, l);
        }
    }
}

// Column-wise: 15 times a word and its delimiter, then word 16.
std::string cmdrec(std::span<const Word> words, std::span<const Delim> delims) {
    std::string t(79, ' ');
    for (std::size_t k = 0; k < 16 && k < words.size(); ++k)
        for (std::size_t i = 0; i < 4; ++i) t[5 * k + i] = words[k][i] == '\0' ? ' ' : words[k][i];
    for (std::size_t k = 0; k < 15 && k < delims.size(); ++k)
        t[5 * k + 4] = delims[k][0] == '\0' ? ' ' : delims[k][0];
    return t;
}

void blank_line(std::span<Word> words, std::span<Delim> delims, int32_t n) {
    for (int32_t i = 0; i < n && std::size_t(i) < words.size(); ++i) words[std::size_t(i)] = Word::blanks();
    for (int32_t i = 0; i < n && std::size_t(i) < delims.size(); ++i)
        delims[std::size_t(i)] = Delim::blanks();
}

// Opens the file chosen in the list. False when the open reported -99.
// OPENED tells whether the open succeeded.
bool open_chosen(bool& MNUOPN, std::span<Word> CMDLIN, std::span<Delim> DLMLIN, int32_t NCMDW,
                 std::span<float> G, char& MNUSTA, bool& opened) {
    const auto& hooks = menu_hooks();
    // "OPEN" and the first 15 characters of the name as three words with
    // their delimiters, for the command record and the history.
    CMDLIN[0] = "OPEN";
    DLMLIN[0] = Delim::blanks();
    const Text<25>& name = FILSEL.CFSEL;
    for (std::size_t k = 0; k < 3; ++k) {
        Word w = Word::blanks();
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = name[5 * k + i];
            w[i] = c == '\0' ? ' ' : c;
        }
        Delim d = Delim::blanks();
        if (name[5 * k + 4] != '\0') d[0] = name[5 * k + 4];
        CMDLIN[k + 1] = w;
        DLMLIN[k + 1] = d;
    }
    if (io::is_open(unit::kCmdLog)) io::write_line(unit::kCmdLog, cmdrec(CMDLIN, DLMLIN));
    int32_t ier = 0;
    if (hooks.record_line) hooks.record_line(CMDLIN, DLMLIN, 1, ier);
    MODEFLG.ILSTR = 1;
    MODEFLG.ILSTC = 0;

    int32_t nx = GRDFILE.NX, ny = GRDFILE.NY;
    ier = 999;
    if (hooks.open_file) hooks.open_file(G, nx, ny, ier);
    if (ier == -99) {
        MNUSTA = '1';
        return false;
    }
    if (ier == 99) ier = 0;
    opened = ier == 0;
    if (ier == 0) {
        new_file_flag() = true;
        WTSPECLN();
    }
    CLRMSG(2);
    CLRMSG(3);
    blank_line(CMDLIN, DLMLIN, NCMDW);
    MNUOPN = false;
    return true;
}

// The names of slots 1 to N of "GRIDRCTY.DAT" (20 characters each); the
// reading ends at the first record that cannot be read.
std::vector<std::string> slot_names(int n) {
    std::vector<std::string> names;
    std::array<char, kCacheRecordBytes> rec{};
    for (int k = 1; k <= n; ++k) {
        if (io::read_record(kUnitGridCache, k, rec) != io::kOk) break;
        std::string s(rec.data(), kSlotNameChars);
        for (char& c : s)
            if (c == '\0') c = ' ';
        names.push_back(s);
    }
    return names;
}

}  // namespace

void reset_file_window_state() { new_file_flag() = false; }

std::vector<std::string> grid_folder_names(std::string_view pattern) {
    std::vector<std::string> names;
    std::string name;
    for (bool first = true;; first = false) {
        if (!plat::sys_find_file(pattern, first, name)) {
            const int e = plat::sys_last_errno();
            if (e != kErrNoMoreFiles && e != kErrNoMatch)
                WTZLVLN(0, e == kErrOutOfMemory ? "Out of memory" : "Invalid file or path name");
            break;
        }
        if (name == "." || name == "..") continue;
        if (names.size() < kMaxNames) names.push_back(name.substr(0, kNameChars));
    }
    return names;
}

Word file_change_word(int k) {
    Word w = "FIL ";
    w[3] = k <= 9 ? char('0' + k) : char('7' + k);
    return w;
}

void DRAWFILEWIN(int16_t item) {
    fill(menu::kBlack, 8, 29, 240, 98);
    if (item == -1) return;
    if (item < 1 || item > 3) return;
    fill(kBoxColour, 8, 29, 240, 98);
    outline(menu::kWhite, 12, 35, 236, 91);
    const DropItem& sel = kDropItems[item - 1];
    fill(kBlue, 16, sel.y - 2, sel.bar_x2, sel.y + 12);
    for (int i = 0; i < 3; ++i) {
        const DropItem& it = kDropItems[i];
        text_at(i == item - 1 ? kHotLetter : kBlue, 16, it.y, std::string_view(&it.letter, 1));
        text_at(menu::kWhite, 24, it.y, it.rest);
    }
}

void MENUFILESELECTWIN(Text<25>& CFSEL, bool& MNUNEF, bool& LFILOK) {
    for (;;) {
        clear_help_row();
        DRAWLINEONE(3);
        PickList p;
        p.title = "Select new forcast file";
        p.names = grid_folder_names("\\ZELVAROX32\\GRIDDATA\\*");
        int chosen = 0;
        switch (pick(p, chosen)) {
            case Picked::Quit:
                MNUNEF = true;
                return;
            case Picked::Help:
                DSPFIL(0, 0, "FILN_MNU", 1);
                continue;
            case Picked::Chosen:
                CFSEL = Text<25>::blanks();
                CFSEL.put(1, p.names[std::size_t(chosen - 1)]);
                MNUNEF = false;
                LFILOK = true;
                return;
        }
    }
}

void MENUFILECHANGEWIN(std::span<Word> CMDLIN, std::span<Delim> DLMLIN, int32_t NCMDW,
                       std::span<float> G, bool& NEWFILE) {
    auto& gf = GRDFILE;
    for (;;) {
        clear_help_row();
        DRAWLINEONE(3);
        gf.NFILES = FILSEL.NFOPEN;
        // Without a file opened yet the list shows one blank line and
        // choosing it does nothing; the count of opened files stays 0 for
        // the grid-file opening. The slots are not read then: until the
        // first open empties them they hold what an earlier run (or damage)
        // left.
        const int nopen = FILSEL.NFOPEN;
        PickList p;
        p.title = "Change forcast file";
        p.text_x = 280;
        p.names = nopen > 0 ? slot_names(nopen) : std::vector<std::string>{std::string(kSlotNameChars, ' ')};
        if (gf.IFILE >= 1) {
            const std::vector<std::string> active = slot_names(gf.IFILE);
            if (int(active.size()) == gf.IFILE) p.marked = active.back();
        }
        int chosen = 0;
        switch (pick(p, chosen)) {
            case Picked::Quit:
                return;
            case Picked::Help:
                DSPFIL(0, 0, "FILC_MNU", 1);
                continue;
            case Picked::Chosen:
                break;
        }
        if (chosen == gf.IFILE || nopen == 0) return;
        blank_line(CMDLIN, DLMLIN, NCMDW);
        CMDLIN[0] = file_change_word(chosen);
        int32_t st = 0;
        switch_grid_file(CMDLIN[0], G, st);
        if (st == 99) {
            st = 0;
            NEWFILE = true;
        }
        CLRMSG(2);
        CLRMSG(3);
        if (st == 0) WTSPECLN();
        return;
    }
}

void MENUFILEWIN(bool& MNUOPN, bool& MNUNEF, std::span<Word> CMDLIN, std::span<Delim> DLMLIN,
                 int32_t NCMDW, std::span<float> G, bool& LFILOK, int16_t& MNUSEL,
                 bool& MNUREO, char& MNUSTA) {
    int16_t item = 1;
    bool redraw_only = true;
    // The steps of the window; each pass of the loop runs one.
    enum class Step { Top, Draw, Keys, CarryOut, FileList, Close, CloseAtOnce };
    Step step = Step::Top;
    for (;;) {
        switch (step) {
            case Step::Top:
                if (!(MNUOPN && MNUNEF)) {
                    clear_help_row();
                    DRAWLINEONE(2);
                    DRAWLINETWO(kItemFile);
                }
                step = Step::Draw;
                break;
            case Step::Draw:
                erase_window_area();
                DRAWFILEWIN(item);
                if (MNUOPN && MNUNEF) {
                    step = Step::FileList;
                } else if (redraw_only) {
                    redraw_only = false;
                    step = Step::Keys;
                } else {
                    step = Step::CarryOut;
                }
                break;
            case Step::Keys: {
                const Key k = read_key();
                if (k.is(kF12)) {
                    MNUOPN = false;
                    step = Step::Close;
                } else if (k.is(kF1)) {
                    DSPFIL(0, 0, "FILE_MNU", 1);
                    step = Step::Top;
                } else if (k.is(kDown) && item < 3) {
                    ++item;
                    redraw_only = true;
                    step = Step::Draw;
                } else if (k.is(kUp) && item > 1) {
                    --item;
                    redraw_only = true;
                    step = Step::Draw;
                } else if (k.is_letter('S') || k.is_letter('C') || k.is_letter('L')) {
                    item = k.is_letter('S') ? 1 : k.is_letter('C') ? 2 : 3;
                    step = Step::Draw;
                } else if (k.is(kRight)) {
                    MNUSEL = kItemProducts;
                    MNUREO = true;
                    step = Step::Close;
                } else if (k.enter()) {
                    step = Step::CarryOut;
                }
                break;
            }
            case Step::CarryOut:
                if (item != 1 && MNUNEF && !LFILOK) {
                    refuse_without_file();
                    step = Step::Keys;
                } else if (item == 1) {
                    step = Step::FileList;
                } else if (item == 2) {
                    MENUFILECHANGEWIN(CMDLIN, DLMLIN, NCMDW, G, new_file_flag());
                    redraw_only = true;
                    step = Step::Top;
                } else {
                    int32_t st = 0;
                    MGRDLST(G, st);
                    redraw_only = true;
                    step = Step::Top;
                }
                break;
            case Step::FileList:
                MENUFILESELECTWIN(FILSEL.CFSEL, MNUNEF, LFILOK);
                if (MNUNEF) {
                    // Keys are read at once, without a redraw, so nothing
                    // is left for a redraw-only flag to hold back: the next
                    // hot letter carries its item out at once.
                    MNUOPN = false;
                    redraw_only = false;
                    step = Step::Keys;
                } else {
                    redraw_only = true;
                    bool opened = false;
                    step = open_chosen(MNUOPN, CMDLIN, DLMLIN, NCMDW, G, MNUSTA, opened)
                               ? Step::Top
                               : Step::CloseAtOnce;
                    // A choice that did not open (a bad header, a file that
                    // is no grid file) while no file is open leaves nothing
                    // to work on: the other items stay locked until an open
                    // succeeds.
                    if (!opened && GRDFILE.IFILE < 1) {
                        MNUNEF = true;
                        LFILOK = false;
                    }
                }
                break;
            case Step::Close:
                if (new_file_flag()) {
                    // A section on the screen is set up again for the active file.
                    CMDLIN[0] = Word::blanks();
                    DLMLIN[0] = Delim::blanks();
                    if (SECTN.NTIMES > 1) CMDLIN[0] = "TIME";
                    else if (SECTN.NLEV > 1) CMDLIN[0] = "CROS";
                    if (!CMDLIN[0].blank() && menu_hooks().run_statement) {
                        int32_t ierr = 0;
                        menu_hooks().run_statement(CMDLIN, DLMLIN, NCMDW, G, ierr);
                    }
                    CMDLIN[0] = Word::blanks();
                    CLRMSG(2);
                    CLRMSG(3);
                }
                [[fallthrough]];
            case Step::CloseAtOnce:
                DRAWFILEWIN(-1);
                clear_help_row();
                return;
        }
    }
}

}  // namespace zlv
