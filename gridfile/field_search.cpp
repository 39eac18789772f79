// The field search through the active file's inventory block in
// "GRIDRCTY.DAT": hour, level and name lists, then the pointer record of
// the hour that gives the field's directory position.
//
// The hour and level indices (INVCOM) are kept between calls and searched
// again only when the request changes them or another inventory becomes
// current; the name is searched on every call.
//
// Blocks: INVCOM (all), GRDFILE (IFILE read, IDIRP written).
#include <algorithm>
#include <array>
#include <string>

#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridfile/grid_format.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

namespace gf = gridfmt;

constexpr std::string_view kInventoryFile = "GRIDRCTY.DAT";
constexpr int32_t kNoEntries = 9999;  // the file has no entry of a kind
constexpr int16_t kNoHour = -9876;    // IFHC before any hour search
constexpr int32_t kNoIndex = -99;

// The lists last read and the inventory they belong to.
struct SearchCache {
    int32_t file = -99;  // file number the indices of INVCOM hold for
    int32_t invb = -1;   // its inventory block
    std::array<int16_t, kListCapacity> hours{};
    std::array<Word, kListCapacity> levels{};
    std::array<Word, kListCapacity> names{};
    std::array<int16_t, gf::kPointersPerRecord> ptrs{};
};

SearchCache& cache() {
    static SearchCache c;
    return c;
}

using InvRecord = std::array<char, gf::kInventoryBytesUsed>;

// Reads inventory record rec; a failure is shown with the routine's name.
bool read_inventory(int64_t rec, InvRecord& buf, std::string_view routine) {
    int st = io::kErrNoRecord;
    if (rec >= 1 && rec <= INT32_MAX)
        st = io::read_record(unit::kGridDirectory, static_cast<int32_t>(rec), buf);
    if (st == io::kOk) return true;
    runlog(" " + std::string(routine) + ": CANNOT READ GRIDRCTY.DAT RECORD " + std::to_string(rec));
    RDERR(routine, kInventoryFile, static_cast<int16_t>(st));
    return false;
}

// Record numbers of the parts of the inventory block.
int64_t hours_record() { return INVCOM.IINVB; }
int64_t levels_record() { return hours_record() + gf::records_for(INVCOM.NFHR, gf::kHoursPerRecord); }
int64_t names_record() { return levels_record() + gf::records_for(INVCOM.NLVL, gf::kCodesPerRecord); }
int64_t pointers_record() { return names_record() + gf::records_for(INVCOM.NPRM, gf::kCodesPerRecord); }

// Reads a code list of COUNT entries from record FIRST into CODES.
void read_codes(std::span<Word> codes, int32_t n, int32_t count, int64_t first,
                std::string_view routine, int32_t& stat) {
    stat = 0;
    if (count <= 0) {
        stat = kNoEntries;
        return;
    }
    const int64_t cap = std::clamp<int64_t>(n, 0, static_cast<int64_t>(codes.size()));
    const int64_t take = std::min<int64_t>(count, cap);
    InvRecord buf{};
    for (int64_t idx = 0; idx < take; ++idx) {
        const int64_t e = idx % gf::kCodesPerRecord;
        if (e == 0 && !read_inventory(first + idx / gf::kCodesPerRecord, buf, routine)) {
            stat = kInventoryReadError;
            return;
        }
        codes[static_cast<std::size_t>(idx)] = gf::get_a4(buf, 4 * e);
    }
    if (count > cap) stat = n;
}

void log_indices(std::string_view tag, int32_t stat) {
    const auto& inv = INVCOM;
    io::ListLine line;
    line << tag << inv.IFH << inv.ILV << inv.IPRFL << stat;
    runlog(line.str());
}

}  // namespace

void reset_field_search() { cache() = SearchCache{}; }

void GDFHRS(std::span<int16_t> HOURS, int32_t N, int32_t& STAT) {
    const auto& inv = INVCOM;
    STAT = 0;
    if (inv.NFHR <= 0) {
        STAT = kNoEntries;
        return;
    }
    const int64_t cap = std::clamp<int64_t>(N, 0, static_cast<int64_t>(HOURS.size()));
    const int64_t take = std::min<int64_t>(inv.NFHR, cap);
    InvRecord buf{};
    for (int64_t idx = 0; idx < take; ++idx) {
        const int64_t e = idx % gf::kHoursPerRecord;
        if (e == 0 && !read_inventory(hours_record() + idx / gf::kHoursPerRecord, buf, "GDFHRS")) {
            STAT = kInventoryReadError;
            return;
        }
        HOURS[static_cast<std::size_t>(idx)] = gf::get_i2(buf, 2 * e);
    }
    if (inv.NFHR > cap) STAT = N;
}

void GDLVLS(std::span<Word> LEVELS, int32_t N, int32_t& STAT) {
    read_codes(LEVELS, N, INVCOM.NLVL, levels_record(), "GDLVLS", STAT);
}

void GDPRMS(std::span<Word> NAMES, int32_t N, int32_t& STAT) {
    read_codes(NAMES, N, INVCOM.NPRM, names_record(), "GDPRMS", STAT);
}

void SETFHRFL(std::span<int16_t> HOURS, int16_t FHR, int32_t N, int32_t& STAT) {
    auto& inv = INVCOM;
    GDFHRS(HOURS, N, STAT);
    if (STAT == kInventoryReadError || STAT == kNoEntries) return;
    const int64_t n = std::min<int64_t>({inv.NFHR, N, static_cast<int64_t>(HOURS.size())});
    for (int64_t k = 0; k < n; ++k) {
        if (HOURS[static_cast<std::size_t>(k)] == FHR) {
            inv.IFH = static_cast<int16_t>(k + 1);
            inv.IFHC = FHR;
            STAT = 0;
            return;
        }
    }
    STAT = inv.NFHR;
}

void SETLVLFL(std::span<Word> LEVELS, const Word& LEVEL, int32_t N, int32_t& STAT) {
    auto& inv = INVCOM;
    GDLVLS(LEVELS, N, STAT);
    if (STAT == kInventoryReadError || STAT == kNoEntries) return;
    const int64_t n = std::min<int64_t>({inv.NLVL, N, static_cast<int64_t>(LEVELS.size())});
    for (int64_t k = 0; k < n; ++k) {
        if (LEVELS[static_cast<std::size_t>(k)] == LEVEL) {
            inv.ILV = static_cast<int32_t>(k + 1);
            inv.CLVLC = LEVEL;
            STAT = 0;
            return;
        }
    }
    STAT = inv.NLVL;
}

void SETPRMFL(std::span<Word> NAMES, const Word& NAME, std::span<int16_t> PTRS, int32_t N,
              int16_t& POS, int32_t& STAT) {
    auto& inv = INVCOM;
    POS = 0;
    GDPRMS(NAMES, N, STAT);
    if (STAT == kInventoryReadError || STAT == kNoEntries) return;
    const int64_t n = std::min<int64_t>({inv.NPRM, N, static_cast<int64_t>(NAMES.size())});
    int64_t found = 0;
    for (int64_t k = 0; k < n && found == 0; ++k)
        if (NAMES[static_cast<std::size_t>(k)] == NAME) found = k + 1;
    if (found == 0) {
        STAT = inv.NPRM;
        return;
    }
    inv.IPRFL = static_cast<int32_t>(found);
    STAT = 0;
    // Place of (level ILV, name n) in the hour's pointer records.
    const int64_t k = found + (static_cast<int64_t>(inv.ILV) - 1) * inv.NPRM;
    const int64_t per_hour =
        gf::records_for(static_cast<int64_t>(inv.NLVL) * inv.NPRM, gf::kPointersPerRecord);
    const int64_t rec = pointers_record() + per_hour * (static_cast<int64_t>(inv.IFH) - 1) +
                        (k - 1) / gf::kPointersPerRecord;
    InvRecord buf{};
    if (!read_inventory(rec, buf, "SETPRMFL")) {
        STAT = kInventoryReadError;
        return;
    }
    const std::size_t m = std::min(PTRS.size(), std::size_t{gf::kPointersPerRecord});
    for (std::size_t e = 0; e < m; ++e) PTRS[e] = gf::get_i2(buf, 2 * static_cast<int64_t>(e));
    POS = gf::get_i2(buf, 2 * ((k - 1) % gf::kPointersPerRecord));
    GRDFILE.IDIRP = POS;
    if (POS == 0) STAT = -inv.NPRM;
}

void GETITG(int16_t FHR, const Word& LEVEL, const Word& NAME, int16_t& POS, int32_t& STAT) {
    auto& inv = INVCOM;
    auto& c = cache();
    STAT = 0;
    POS = 0;
    // Another file, or another inventory block of the same file (it was
    // walked again after it grew), or a cleared INVCOM: search hour and
    // level again.
    if (GRDFILE.IFILE != c.file || inv.IINVB != c.invb || inv.CLVLC.empty()) {
        inv.IFH = kNoIndex;
        inv.ILV = kNoIndex;
        inv.IPRFL = kNoIndex;
        inv.CLVLC = "....";
        inv.IFHC = kNoHour;
    }
    if (inv.IFHC != FHR || inv.IFH < 1) {
        SETFHRFL(c.hours, FHR, kListCapacity, STAT);
        runlog(" " + io::fmt_i(FHR, 4));
        log_indices("F-IFH/ILV/IPRFL/IER=", STAT);
        if (STAT != 0) return;
    }
    if (inv.CLVLC != LEVEL || inv.ILV < 1) {
        SETLVLFL(c.levels, LEVEL, kListCapacity, STAT);
        runlog(" " + LEVEL.str());
        log_indices("L-IFH/ILV/IPRFL/IER=", STAT);
        if (STAT != 0) return;
    }
    SETPRMFL(c.names, NAME, c.ptrs, kListCapacity, POS, STAT);
    runlog(" " + NAME.str());
    log_indices("P-IFH/ILV/IPRFL/IER=", STAT);
    if (STAT != 0) return;
    c.file = GRDFILE.IFILE;
    c.invb = inv.IINVB;
}

}  // namespace zlv
