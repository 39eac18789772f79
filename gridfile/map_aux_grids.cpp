// Map auxiliary grids: MPFLTN hands one map field of the active grid file
// (or a quantity derived from it) to the caller for the grid window in
// memory; MPFLTN1 copies the set of eight map fields of the current display
// mode into "MPFLTN.DAT" (unit 23) when that mode's geometry changed.
//
// Every map field is read at level " SFC", hour 0, through GETIT, into a
// work buffer of this file (the reader needs its record buffer after the
// grid), and copied to the caller only when the read succeeded: a missing
// field leaves the caller's grid as it was.
//
// Blocks: GRDGEO (PROJ, ISTRID, XMESHF, IRDWIN, IGRWIN, working-grid
// geometry read; DXM written), GRDFILE (NX, NY, IRECL).
#include "gridfile/map_aux_grids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/blocks_grid.h"
#include "common/constants.h"
#include "common/little_endian.h"
#include "common/unit_numbers.h"
#include "gridfile/field_read.h"
#include "gridfile/field_unpack.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int32_t kRecordValues = 5000;  // values per record of "MPFLTN.DAT"
constexpr int32_t kSlotRecords = 8;      // records per display mode
constexpr float kDegPerRad = 57.295f;

// The geometry a slot was last written for. All zero until the first write.
struct SlotGeometry {
    float TRULTW = 0, POLEJW = 0, XMESHW = 0, POLEIW = 0, ORIENW = 0;
    Text<4> PROJ;
    int32_t ISTRID = 0;
    std::array<int32_t, 4> IRDWIN{};
    std::array<int32_t, 4> IGRWIN{};
};
std::array<SlotGeometry, 3> g_slots{};

SlotGeometry current_geometry() {
    const auto& geo = GRDGEO;
    SlotGeometry c;
    c.TRULTW = geo.TRULTW;
    c.POLEJW = geo.POLEJW;
    c.XMESHW = geo.XMESHW;
    c.POLEIW = geo.POLEIW;
    c.ORIENW = geo.ORIENW;
    c.PROJ = geo.PROJ;
    c.ISTRID = geo.ISTRID;
    c.IRDWIN = geo.IRDWIN;
    c.IGRWIN = geo.IGRWIN;
    return c;
}

bool same_geometry(const SlotGeometry& a, const SlotGeometry& b) {
    auto near = [](float x, float y) { return std::fabs(x - y) <= 0.01f; };
    return near(a.TRULTW, b.TRULTW) && near(a.POLEJW, b.POLEJW) && near(a.XMESHW, b.XMESHW) &&
           near(a.POLEIW, b.POLEIW) && near(a.ORIENW, b.ORIENW) && a.PROJ == b.PROJ &&
           a.ISTRID == b.ISTRID && a.IRDWIN == b.IRDWIN && a.IGRWIN == b.IGRWIN;
}

// Points of the read window as the reader delivers them; 0 when the window
// is unusable or larger than the grid stack could ever hold.
std::size_t window_points() {
    const auto& geo = GRDGEO;
    const int64_t nxo = unpack::kept(geo.IRDWIN[0], geo.IRDWIN[1], geo.ISTRID);
    const int64_t nyo = unpack::kept(geo.IRDWIN[2], geo.IRDWIN[3], geo.ISTRID);
    const int64_t n = nxo * nyo;
    if (n <= 0 || n > static_cast<int64_t>(kGridStackSize)) return 0;
    return static_cast<std::size_t>(n);
}

// Points of the grid in memory (NX by NY of GRDFILE), at most LIMIT.
std::size_t memory_points(std::size_t limit) {
    const int64_t n = int64_t{GRDFILE.NX} * int64_t{GRDFILE.NY};
    if (n <= 0) return 0;
    return std::min(static_cast<std::size_t>(n), limit);
}

// Reads the stored map field NAME into OUT (as many values as both hold).
// Returns the reader's status; OUT is untouched unless it is 0.
int32_t read_map_field(const Word& name, std::span<float> out) {
    const std::size_t n = window_points();
    if (n == 0) return kFieldBadWindow;
    // The grid, then the reader's record buffer.
    const std::size_t buffer = (static_cast<std::size_t>(std::max<int16_t>(GRDFILE.IRECL, 0)) +
                                sizeof(float) - 1) / sizeof(float);
    std::vector<float> work(n + buffer + 1, 0.0f);
    int32_t ier = 0;
    GETIT(name, work, Word(" SFC"), 0, ier);
    if (ier != 0) return ier;
    const std::size_t m = std::min(n, out.size());
    std::copy_n(work.begin(), m, out.begin());
    return 0;
}

// Values of a successfully read field that a derived code treats.
std::size_t read_points(std::span<float> g) { return std::min(window_points(), g.size()); }

void scale(std::span<float> g, float f) {
    for (float& v : g) v *= f;
}
void cosine_of_latitude(std::span<float> g) {
    for (float& v : g) v = std::cos(v / kDegPerRad);
}
void mask_below_0_2(std::span<float> g) {
    for (float& v : g) v = v < 0.2f ? 1.0f : 0.0f;
}

bool one_of(const Word& w, std::initializer_list<const char*> list) {
    for (const char* x : list)
        if (w == x) return true;
    return false;
}

// The map field NAME into G by the table of codes, without touching DXM:
// IER the read status; an unknown code leaves G and IER as they were.
void map_field(std::span<float> G, const Word& NAME, int32_t& IER) {
    const auto& geo = GRDGEO;
    if (one_of(NAME, {"ALAT", "ALON", "FFFF", "EDIR", "GRDX", "GRDY"})) {
        IER = read_map_field(NAME, G);
    } else if (NAME == "DMAP") {
        IER = read_map_field(NAME, G);
        if (IER == 0 && geo.ISTRID != 1)
            scale(G.first(read_points(G)), static_cast<float>(geo.ISTRID));
    } else if (NAME == "CSLT") {
        IER = read_map_field("CLAT", G);
        if (IER != 0) {
            IER = read_map_field("ALAT", G);
            if (IER == 0) cosine_of_latitude(G.first(read_points(G)));
        }
    } else if (NAME == "MSG0") {
        IER = read_map_field(NAME, G);
        if (IER != 0) {
            const std::size_t n = memory_points(G.size());
            std::fill_n(G.begin(), n, 1.0f);
        }
    } else if (NAME == "MSG1") {
        IER = read_map_field(NAME, G);
        if (IER == 0) mask_below_0_2(G.first(read_points(G)));
    }
}

}  // namespace

void reset_map_aux_state() { g_slots = {}; }

void MPFLTN(std::span<float> G, int32_t& /*N*/, const Word& NAME, int32_t& IER) {
    auto& geo = GRDGEO;
    geo.DXM = (geo.PROJ == "MERC" || geo.PROJ == "LTLN")
                  ? static_cast<float>(geo.ISTRID) * geo.XMESHF * 1000.0f
                  : 0.0f;
    map_field(G, NAME, IER);
}

void longitudes_along_section(std::span<float> G, float XLON1, float XLON2) {
    const float half = std::remainder(XLON2 - XLON1, 360.0f) * 0.5f;
    const float middle = std::remainder(XLON1 + half, 360.0f);
    for (float& v : G.first(read_points(G))) {
        if (!(std::fabs(v) <= 1000.0f)) continue;  // missing
        v = middle + std::remainder(v - middle, 360.0f);
    }
}

int32_t map_record_slot(int32_t nlev, int32_t ntimes) { return ntimes != 1 ? 3 : nlev != 1 ? 2 : 1; }

void MPFLTN1(int32_t slot, int32_t& IER) {
    IER = 0;
    slot = std::clamp<int32_t>(slot, 1, 3);
    SlotGeometry& saved = g_slots[static_cast<std::size_t>(slot - 1)];
    const SlotGeometry now = current_geometry();
    if (same_geometry(now, saved)) return;

    const int32_t base = (slot - 1) * kSlotRecords;
    {
        io::ListLine line;
        line << " ===>>> MPFLTN1 CALLED" << base;
        runlog(line.str());
    }

    // Record base + n holds the n-th of these fields over the window in
    // memory: its first 5000 values, then zeros. A field the file does not
    // hold is written as zeros ("MSG0" has its substitute).
    static constexpr std::array<const char*, kSlotRecords> kRecordCodes = {
        "ALAT", "ALON", "FFFF", "DMAP", "EDIR", "CSLT", "MSG0", "MSG1"};
    std::vector<float> field(window_points());
    const std::size_t per_record = std::min<std::size_t>(field.size(), kRecordValues);
    std::vector<char> record(static_cast<std::size_t>(kRecordValues) * sizeof(float));
    int write_status = io::kOk;
    for (int32_t k = 1; k <= kSlotRecords; ++k) {
        std::fill(field.begin(), field.end(), 0.0f);
        int32_t ier = 0;  // read failures leave the zeros and are not reported
        map_field(field, Word(kRecordCodes[static_cast<std::size_t>(k - 1)]), ier);
        std::fill(record.begin(), record.end(), char{0});
        for (std::size_t p = 0; p < per_record; ++p) le::put_r4(record, p * sizeof(float), field[p]);
        const int st = io::write_record(unit::kMapAux, base + k, record);
        if (st != io::kOk && write_status == io::kOk) write_status = st;
    }

    if (write_status != io::kOk) {
        // Not remembered, so that the next call tries again.
        runlog(" MPFLTN1: CANNOT WRITE MPFLTN.DAT - STATUS " + std::to_string(write_status));
        return;
    }
    saved = now;
}

}  // namespace zlv
