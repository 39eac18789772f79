// The lists of available hours and levels of the open grid file, their
// writer and readers, the hour and level steppers and ORDERLEVELSFC.
//
// Inventory notation (the block in "GRIDRCTY.DAT", unit 29, that the
// directory walk wrote at record IINVB of INVCOM): hour records, level
// records, parameter records, then per hour position h the pointer records
// of that hour; pointer (l - 1) NPRM + n is the directory position of level
// l, parameter n at that hour, 0 when the file has no such field.
//
// Blocks: INVCOM (IINVB, NPRM, NLVL, NFHR) and FLDSPEC (IFHR) are read;
// MODEFLG (LVTMNEW), RUNSET (CBUF, PLVL) are written.
#include "gridfile/level_hour_lists.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_format.h"
#include "platform/paths.h"
#include "gridfile/level_order.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/console_log.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int32_t kRecordBytes = 4;       // one list entry
constexpr int16_t kBlankHour = 8224;      // the bit pattern of two blanks
constexpr int32_t kSearchCapacity = 2000; // hours, levels of a file the search keeps
constexpr std::string_view kTimeFile = "CURRTIM.DSP";
constexpr std::string_view kLevelFile = "CURRLEV.DSP";

io::OpenSpec list_spec(std::string_view file, io::Status status) {
    io::OpenSpec s;
    s.file = std::string(file);
    s.status = status;
    s.access = io::Access::Direct;
    s.form = io::Form::Unformatted;
    s.recl = kRecordBytes;
    return s;
}

// Writes one list file anew: the entries or the single "????" record.
// False on any open or write failure (the unit is then closed).
bool write_list_file(std::string_view file, std::span<const Word> entries) {
    const int u = unit::kLists;
    // Deleted and created anew, so no record of an earlier list survives.
    if (io::open(u, list_spec(file, io::Status::Unknown)) != io::kOk) return false;
    io::close(u, true);
    if (io::open(u, list_spec(file, io::Status::New)) != io::kOk) {
        io::close(u);
        return false;
    }
    bool ok = true;
    if (entries.empty()) {
        ok = io::write_record(u, 1, kEmptyListRecord) == io::kOk;
    } else {
        for (std::size_t k = 0; k < entries.size() && ok; ++k)
            ok = io::write_record(u, int32_t(k + 1), entries[k].view()) == io::kOk;
    }
    io::close(u);
    return ok;
}

}  // namespace

// ---- helpers -----------------------------------------------------------------

int32_t hour_position(std::span<const int16_t> hours, int32_t nfhr, int32_t fhr) {
    const int32_t n = std::min<int32_t>(nfhr, int32_t(hours.size()));
    for (int32_t i = 0; i < n; ++i)
        if (hours[std::size_t(i)] == fhr) return i + 1;
    return 0;
}

Text<4> hour_record(int32_t hour) { return Text<4>(io::fmt_i(hour, 3) + " "); }

int read_list_file(std::string_view file, std::vector<Word>& out) {
    const int u = unit::kLists;
    out.clear();
    const int st = io::open(u, list_spec(file, io::Status::Old));
    if (st != io::kOk) {
        io::close(u);
        return st;
    }
    std::array<char, kRecordBytes> rec{};
    for (int32_t k = 1; k <= kCurrListCapacity; ++k) {
        if (io::read_record(u, k, rec) != io::kOk) break;
        out.push_back(Word(std::string_view(rec.data(), rec.size())));
    }
    io::close(u);
    return io::kOk;
}

bool walk_hour_pointers(int32_t hourpos, int32_t maxlvl, int32_t maxprm,
                        std::span<int16_t> ptrs,
                        const std::function<void(int32_t, int32_t, int16_t)>& visit) {
    namespace fmt = gridfmt;
    const auto& inv = INVCOM;
    if (inv.NPRM <= 0 || inv.NLVL <= 0 || hourpos < 1) return true;
    if (ptrs.size() < std::size_t(fmt::kPointersPerRecord)) return false;
    const int64_t nptr = int64_t(inv.NLVL) * inv.NPRM;
    const int64_t first = int64_t(inv.IINVB) + fmt::records_for(inv.NFHR, fmt::kHoursPerRecord) +
                          fmt::records_for(inv.NLVL, fmt::kCodesPerRecord) +
                          fmt::records_for(inv.NPRM, fmt::kCodesPerRecord) +
                          int64_t(hourpos - 1) * fmt::records_for(nptr, fmt::kPointersPerRecord);
    const int32_t nl = std::min(inv.NLVL, maxlvl);
    const int64_t limit = int64_t(nl) * inv.NPRM;  // pointers of the levels visited
    std::array<char, fmt::kInventoryRecordLength> rec{};
    int64_t loaded = -1;
    for (int64_t k = 0; k < limit; ++k) {
        const int32_t n = int32_t(k % inv.NPRM) + 1;
        if (n > maxprm) continue;
        const int64_t r = k / fmt::kPointersPerRecord;
        if (r != loaded) {
            if (first + r > INT32_MAX) return false;
            if (io::read_record(unit::kGridDirectory, int32_t(first + r), rec) != io::kOk)
                return false;
            for (int32_t e = 0; e < fmt::kPointersPerRecord; ++e)
                ptrs[std::size_t(e)] = fmt::get_i2(rec, 2 * e);
            loaded = r;
        }
        const int16_t pos = ptrs[std::size_t(k % fmt::kPointersPerRecord)];
        if (pos != 0) visit(int32_t(k / inv.NPRM) + 1, n, pos);
    }
    return true;
}

// ---- list builder and writer -----------------------------------------------

void GETLVTM(std::span<int32_t> hours, std::span<Word> levels, std::span<int16_t> ihrs,
             std::span<Word> lvls, std::span<int16_t> ptrs, int32_t& nhrs, int32_t& nlvl,
             int32_t nmax, bool& changed) {
    const auto& inv = INVCOM;
    changed = true;
    MODEFLG.LVTMNEW = true;
    nhrs = 0;
    nlvl = 0;
    const int32_t cap_h = std::min<int32_t>(nmax, int32_t(hours.size()));
    const int32_t cap_l = std::min<int32_t>(nmax, int32_t(levels.size()));

    // Hours of the file.
    int32_t st = 0;
    GDFHRS(ihrs, int32_t(ihrs.size()), st);
    const bool have_hours = st != 9999 && st != kInventoryReadError;
    if (have_hours) {
        const int32_t n = std::min({cap_h, inv.NFHR, int32_t(ihrs.size())});
        for (int32_t i = 0; i < n; ++i) hours[std::size_t(i)] = ihrs[std::size_t(i)];
        nhrs = std::max(n, 0);
    }
    if (st != 0 && st != 9999) WTZLVMSG(323, " ", 0, 1);

    // Levels with at least one field at the current hour; an hour that is
    // not in the file gives no levels and no message.
    const int32_t hourpos = hour_position(ihrs, have_hours ? inv.NFHR : 0, FLDSPEC.IFHR);
    if (hourpos == 0) return;
    int32_t lst = 0;
    GDLVLS(lvls, int32_t(lvls.size()), lst);
    if (lst == 9999) return;
    if (lst != 0 && lst != int32_t(lvls.size())) {
        WTZLVMSG(322, " ", 0, 1);
        return;
    }
    const int32_t known = std::min<int32_t>(inv.NLVL, int32_t(lvls.size()));
    int32_t last = 0;  // level index last appended
    walk_hour_pointers(hourpos, known, inv.NPRM, ptrs, [&](int32_t l, int32_t, int16_t) {
        if (l == last || nlvl >= cap_l) return;
        levels[std::size_t(nlvl++)] = lvls[std::size_t(l - 1)];
        last = l;
    });
}

namespace {

// What the lists on disk were written for: the active file and the hour.
struct ListsMadeFor {
    bool known = false;
    int16_t file = 0;
    std::string path;
    int16_t hour = 0;
};
ListsMadeFor& lists_made_for() {
    static ListsMadeFor m;
    return m;
}

}  // namespace

void SAVLVTM(char& ierr) {
    ierr = '0';
    lists_made_for() = {true, GRDFILE.IFILE, GRDFILE.FNAME.str(), FLDSPEC.IFHR};
    // Arrays for the length of the call.
    std::vector<int32_t> hours(kCurrListCapacity);
    std::vector<Word> levels(kCurrListCapacity);
    std::vector<int16_t> ihrs(kSearchCapacity);
    std::vector<Word> lvls(kSearchCapacity);
    std::vector<int16_t> ptrs(gridfmt::kPointersPerRecord);
    int32_t nhrs = 0, nlvl = 0;
    bool changed = false;
    GETLVTM(hours, levels, ihrs, lvls, ptrs, nhrs, nlvl, kCurrListCapacity, changed);
    if (!changed) return;

    if (nhrs > 0 && hours[std::size_t(nhrs - 1)] == kBlankHour) --nhrs;
    std::vector<Word> hour_words;
    for (int32_t k = 0; k < nhrs; ++k) hour_words.push_back(hour_record(hours[std::size_t(k)]));
    bool ok = write_list_file(kTimeFile, hour_words);
    if (ok) ok = write_list_file(kLevelFile, std::span<const Word>(levels.data(), std::size_t(nlvl)));
    if (!ok) {
        auto& cbuf = RUNSET.CBUF;
        cbuf = "SAVLVTM READ/OPEN ERROR";
        WRTMSG(3, 0, 12, 1, 1, cbuf.view(), int16_t(cbuf.size()));
        ierr = '1';
        lists_made_for().known = false;
    }
}

int read_level_list(int32_t hour, std::vector<Word>& out) {
    const ListsMadeFor& m = lists_made_for();
    const bool current = m.known && m.file == GRDFILE.IFILE && m.path == GRDFILE.FNAME.str() &&
                         m.hour == hour;
    // Lists that were never written (no listing since the open) stay
    // missing: the caller reports them.
    std::error_code ec;
    const bool on_disk = std::filesystem::exists(plat::resolve_existing(kLevelFile), ec);
    if (!current && on_disk && GRDFILE.IFILE > 0 && hour >= -32768 && hour <= 32767) {
        auto& fs = FLDSPEC;
        const int16_t kept = fs.IFHR;
        fs.IFHR = int16_t(hour);
        char st = '0';
        SAVLVTM(st);
        fs.IFHR = kept;
    }
    return read_list_file(kLevelFile, out);
}

// ---- steppers ---------------------------------------------------------------

void SETFHR(char op, int32_t n, int16_t& fhr, int16_t, int16_t, int32_t& ier) {
    std::vector<Word> recs;
    read_list_file(kTimeFile, recs);  // a missing file is an empty list
    std::vector<int32_t> list;
    const bool empty = recs.empty() || (recs.size() == 1 && recs[0] == kEmptyListRecord);
    if (!empty) {
        for (const Word& w : recs) {
            int32_t h = 0;
            if (!io::read_i(w.view(), h)) {
                console_and_log(" ****ERROR READING PARMETERS FROM LVTM");
                return;
            }
            list.push_back(h);
        }
    }
    const int32_t len = int32_t(list.size());
    int32_t p = 0;
    for (int32_t i = 0; i < len; ++i)
        if (list[std::size_t(i)] == fhr) p = i + 1;
    if (op == '+') p += n;
    else if (op == '-') p -= n;
    ier = (p < 1 || p > len) ? 2 : 0;
    if (len > 0) fhr = int16_t(list[std::size_t(std::clamp(p, 1, len) - 1)]);
}

void SETLVL(char op, int32_t n, Word& level, int16_t index, int16_t nlev,
            const SectionLevels& section, int32_t& ier) {
    auto& run = RUNSET;
    int32_t len = 0;
    if (!section.levels.empty()) {
        const std::span<const Word> from = section.levels;
        len = std::clamp<int32_t>(run.NPLVL, 0, int32_t(run.PLVL.size()));
        const int32_t copy = std::min<int32_t>(len, int32_t(from.size()));
        std::copy_n(from.begin(), copy, run.PLVL.begin());
    } else {
        std::vector<Word> recs;
        if (read_list_file(kLevelFile, recs) != io::kOk) {
            console_and_log(" ****ERROR OPENING CURRLEV.DSP");
            return;
        }
        std::array<int32_t, kCurrListCapacity> nums{};
        std::array<Word, kCurrListCapacity> ordered{};
        int32_t nord = 0;
        ORDERLEVELNONBL(recs, int32_t(recs.size()), ordered, nums, nord, section.shown);
        std::copy(ordered.begin(), ordered.end(), run.PLVL.begin());
        len = nord;
    }

    int32_t p = 0;
    if (nlev > 1) {
        p = index;
    } else {
        ier = 1;
        for (int32_t i = 0; i < len; ++i)
            if (run.PLVL[std::size_t(i)] == level) p = i + 1;
        if (p == 0) return;
    }
    ier = 0;
    if (op == '+') p += n;
    else if (op == '-') p -= n;
    if (p < 1 || p > len) ier = 2;
    if (len > 0) level = run.PLVL[std::size_t(std::clamp(p, 1, len) - 1)];
}

// ---- ordering ---------------------------------------------------------------

void ORDERLEVELSFC(std::span<const Word> levels, int32_t n, std::span<Word> out,
                   int32_t& nout) {
    std::fill(out.begin(), out.end(), Word::blanks());
    nout = 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(n, 0)), levels.size());
    for (std::size_t i = 0; i < count && std::size_t(nout) < out.size(); ++i)
        if (levels[i] == " SFC") out[std::size_t(nout++)] = levels[i];
    // Pressure levels from 1000 hPa upward (equal pressures in list order).
    std::vector<int32_t> nums(out.size() - std::size_t(nout));
    nout += order_pressure_codes(levels, int32_t(count), false, out.subspan(std::size_t(nout)), nums);
}

}  // namespace zlv
