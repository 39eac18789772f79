// MGRDLST: the listing of the fields of the active grid file at the hour of
// the current picture, then the lists of available hours and levels.
//
// Outside the menu screen the listing fills the window page by page (three
// header lines on text rows 2 to 4, entry lines from row 5, NROWS - 17
// entry lines a page) and asks before each further page; on the menu
// screen it goes into "TEMP.DAT" (unit 69), which the paged viewer shows
// and which is deleted afterwards. The header and every entry line also go
// to the run log.
//
// Blocks read: GRDFILE (IFILE, IGRDID, run date), INVCOM (the inventory),
// RUNSET (IFHRP, CLVLP), FLDSPEC (CLVL1, CLVL2, IFHR1, IFHR2), VERTAG,
// MODEFLG (MENUON, ILSTR), SCRNGEO (NROWS, NCOLS); SCRNGEO.IROW follows
// the listing's rows.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "gridfile/field_listing.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_format.h"
#include "gridfile/level_hour_lists.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_viewer.h"

namespace zlv {

namespace {

constexpr std::string_view kListingFile = "TEMP.DAT";
constexpr int32_t kEntriesPerLine = 8;
constexpr int32_t kRowsOffPage = 17;      // rows of a window not used for entries
constexpr int32_t kFirstEntryRow = 5;     // text row of the first entry line
constexpr std::size_t kSlotNameChars = 45;
constexpr std::size_t kNameShown = 40;
constexpr int32_t kPtrRecord = gridfmt::kPointersPerRecord;

// Grid-stack slices of the command loop's call (0-based value offsets).
constexpr std::size_t kNamesAt = 0, kLevelsAt = 1500, kLvlsAt = 3000, kPrmsAt = 3200,
                      kWorkAt = 3400;
constexpr int32_t kPairCapacity = 1500, kListWork = 200;
constexpr std::size_t kWorkShorts = 2000 + kPtrRecord;  // hour list and one pointer record


// Characters as a text line shows them: NUL and other control bytes blank.
std::string shown(std::string_view s) {
    std::string t(s);
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
    return t;
}

// The file's letter in "FIL" words: 1..9, then A, B, ...
char file_letter(int32_t ifile) {
    if (ifile >= 1 && ifile <= 9) return char('0' + ifile);
    if (ifile >= 10 && ifile <= 35) return char('A' + (ifile - 10));
    return '0';
}

// First 45 characters of the name in the active file's slot record.
std::string slot_name() {
    std::array<char, gridfmt::kInventoryRecordLength> rec{};
    const int32_t ifile = GRDFILE.IFILE;
    if (ifile < 1 || ifile > gridfmt::kSlotRecords ||
        io::read_record(unit::kGridDirectory, ifile, rec) != io::kOk)
        return std::string(kSlotNameChars, ' ');
    return std::string(rec.data(), kSlotNameChars);
}

std::array<std::string, 3> header_lines() {
    const auto& file = GRDFILE;
    const auto& run = RUNSET;
    const auto& spec = FLDSPEC;
    const auto& tag = VERTAG;
    std::array<std::string, 3> h;
    const std::size_t lv = std::size_t(std::clamp<int32_t>(tag.LVERS, 0, int32_t(tag.VERS.size())));
    h[0] = " " + shown(tag.VERS.view().substr(0, lv)) + "--GRID FILE" + io::fmt_i(file.IFILE, 2) +
           " (FIL" + file_letter(file.IFILE) + ") --> " + shown(slot_name().substr(0, kNameShown));
    std::array<char, 4> id{};
    const auto u = static_cast<uint32_t>(file.IGRDID);
    for (std::size_t i = 0; i < 4; ++i) id[i] = char((u >> (8 * i)) & 0xFF);
    h[1] = " MODEL=" + shown(std::string_view(id.data(), 4)) + " FROM " + io::fmt_i(file.IYR, 4) +
           "/" + io::fmt_i(file.IMO, 2, 2) + "/" + io::fmt_i(file.IDY, 2, 2) + "/" +
           io::fmt_i(file.IHR, 2, 2) + "    LISTING FOR FHR=" + io::fmt_i(run.IFHRP, 3);
    h[2] = " PARAMETERS SET TO:   LEVEL=" + shown(run.CLVLP.view()) + "   LAYER=" +
           shown(spec.CLVL1.view()) + "/" + shown(spec.CLVL2.view()) + "   FHRS=" +
           io::fmt_i(spec.IFHR1, 3) + "/" + io::fmt_i(spec.IFHR2, 3);
    return h;
}

// The (parameter, level) pairs of the hour of the current picture.
int32_t gather_pairs(std::span<Word> names, std::span<Word> levels, int32_t nmax,
                     std::span<Word> lvls, std::span<Word> prms, int32_t nlim,
                     std::span<int16_t> work) {
    const auto& inv = INVCOM;
    const int32_t cap = std::max(0, std::min({nmax, int32_t(names.size()), int32_t(levels.size())}));
    const int32_t lim = std::max(0, std::min({nlim, int32_t(lvls.size()), int32_t(prms.size())}));
    if (work.size() <= std::size_t(kPtrRecord)) return 0;
    std::span<int16_t> hours = work.first(work.size() - kPtrRecord);
    std::span<int16_t> ptrs = work.last(kPtrRecord);

    int32_t st = 0;
    GDFHRS(hours, int32_t(hours.size()), st);
    if (st == 9999 || st == kInventoryReadError) return 0;
    const int32_t hourpos = hour_position(hours, inv.NFHR, RUNSET.IFHRP);
    if (hourpos == 0) return 0;  // the hour is not in the file: no entries
    int32_t lst = 0, pst = 0;
    GDLVLS(lvls.first(std::size_t(lim)), lim, lst);
    GDPRMS(prms.first(std::size_t(lim)), lim, pst);
    if ((lst != 0 && lst != lim) || (pst != 0 && pst != lim)) return 0;

    int32_t n = 0;
    walk_hour_pointers(hourpos, lim, lim, ptrs, [&](int32_t l, int32_t p, int16_t) {
        if (n >= cap) return;
        names[std::size_t(n)] = prms[std::size_t(p - 1)];
        levels[std::size_t(n)] = lvls[std::size_t(l - 1)];
        ++n;
    });
    return n;
}

std::string entry_line(std::span<const Word> names, std::span<const Word> levels,
                       int32_t from, int32_t to) {
    std::string s;
    for (int32_t i = from; i < to; ++i)
        s += " " + shown(names[std::size_t(i)].view()) + shown(levels[std::size_t(i)].view());
    return s;
}

// Writes TEXT at column 1 of absolute text row ROW inside the console
// window whose first text row is TOP.
void write_row(int top, int row, std::string_view text) {
    plat::text_set_position(row - top + 1, 1);
    plat::text_write(text);
}

// Fills a typed work array from grid-stack values and back, byte for byte,
// as the stack holds 4-byte codes and 2-byte integers where the listing
// keeps them.
template <class T>
    requires std::is_trivially_copyable_v<T>
std::vector<T> from_stack(std::span<const float> g, std::size_t at, std::size_t count) {
    std::vector<T> v(count);
    const std::size_t bytes = count * sizeof(T);
    if ((at + (bytes + 3) / 4) <= g.size()) std::memcpy(static_cast<void*>(v.data()), g.data() + at, bytes);
    return v;
}
template <class T>
    requires std::is_trivially_copyable_v<T>
void to_stack(std::span<float> g, std::size_t at, const std::vector<T>& v) {
    const std::size_t bytes = v.size() * sizeof(T);
    if ((at + (bytes + 3) / 4) <= g.size()) std::memcpy(g.data() + at, v.data(), bytes);
}

}  // namespace

void MGRDLST(std::span<Word> names, std::span<Word> levels, int32_t nmax,
             std::span<Word> lvls, std::span<Word> prms, int32_t nlim,
             std::span<int16_t> work, int32_t& ier) {
    trace("MGRDLST", "start");
    auto& geo = SCRNGEO;
    const bool menu = MODEFLG.MENUON;
    const int u = unit::kGridListing;
    ier = 0;

    if (menu) {
        const int st = io::open_text(u, kListingFile, io::Status::Unknown);
        if (st != io::kOk) {
            ier = 999;
            const std::string insert = "TEMP MGRDLST " + io::fmt_i(st, 4, 4);
            WRTMSG(3, 2, 12, 1, 1, insert, int16_t(insert.size()));
            trace("MGRDLST", "end");
            return;
        }
    }

    const int32_t total = gather_pairs(names, levels, nmax, lvls, prms, nlim, work);
    const auto head = header_lines();
    for (const auto& line : head) runlog(line);

    const int rows = console_text_rows();
    const int32_t lines_per_page = std::max(rows - kRowsOffPage, 1);
    const int32_t per_page = kEntriesPerLine * lines_per_page;
    const int top = 1;  // first text row of the listing's console window
    int32_t next = 0;
    for (;;) {
        if (!menu) {
            plat::text_clear(0);
            plat::text_set_window(1, 1, std::clamp(geo.IROW + 27, 1, rows), console_text_cols());
            plat::text_set_bg_rgb(kBlack);
            plat::text_set_position(1, 1);
            plat::text_write(" AFTER PROMPT (?)--");
            plat::text_write("INPUT 4 CHARACTER COMMANDS AND DELIMITERS,  MENU,  OR  EXIT");
            plat::text_set_window(top + 1, 1, rows, console_text_cols());
            for (int i = 0; i < 3; ++i) write_row(top, 2 + i, head[std::size_t(i)]);
        } else {
            for (const auto& line : head) io::write_line(u, line);
        }

        const int32_t page_end = std::min(total, next + per_page);
        int row = kFirstEntryRow - 1;
        for (int32_t from = next; from < page_end; from += kEntriesPerLine) {
            const std::string line =
                entry_line(names, levels, from, std::min(page_end, from + kEntriesPerLine));
            if (menu) {
                io::write_line(u, line);
            } else {
                ++row;
                write_row(top, row, line);
                geo.IROW = int16_t(row);
            }
            runlog(line);
        }
        next = page_end;
        if (next >= total) break;
        if (menu) continue;

        write_row(top, row + 1,
                  "  ----------     Press [ENTER] to CONTINUE listing or [X] to STOP    -------");
        const std::string answer = read_console_line(80);
        if (answer.empty() || answer[0] == ' ') continue;
        BLZLVLN(int16_t(row + 1));
        BLZLVLN(int16_t(row + 2));
        break;
    }

    if (menu) {
        io::close(u);
        DSPFIL(MODEFLG.ILSTR, 0, "TEMP", 2);
        if (io::open_text(u, kListingFile, io::Status::Unknown) == io::kOk) io::close(u, true);
    }

    char st = '0';
    SAVLVTM(st);
    ier = st == '1' ? 1 : 0;
    trace("MGRDLST", "end");
}

void MGRDLST(std::span<float> g, int32_t& ier) {
    auto names = from_stack<Word>(g, kNamesAt, kPairCapacity);
    auto levels = from_stack<Word>(g, kLevelsAt, kPairCapacity);
    auto lvls = from_stack<Word>(g, kLvlsAt, kListWork);
    auto prms = from_stack<Word>(g, kPrmsAt, kListWork);
    auto work = from_stack<int16_t>(g, kWorkAt, kWorkShorts);
    MGRDLST(names, levels, kPairCapacity, lvls, prms, kListWork, work, ier);
    to_stack(g, kNamesAt, names);
    to_stack(g, kLevelsAt, levels);
    to_stack(g, kLvlsAt, lvls);
    to_stack(g, kPrmsAt, prms);
    to_stack(g, kWorkAt, work);
}

}  // namespace zlv
