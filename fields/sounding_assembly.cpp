// Sounding assembly: every level of the grid file fetched plane by plane
// through the field request layer, so derived fields (a dew point from the
// humidity) serve as stored ones. Where the surface level lacks a field
// the near-surface levels stand in; levels whose fetch failed are filled
// linearly in level index from the levels around them; missing heights are
// built up with the hypsometric equation, Z2 = Z1 + (R/2g)(Tv1 + Tv2)
// ln(p1/p2), R/2g = 14.635 m/K.
//
// Notation: plane q (0-based) of level l of SNDARR starts at
// (q + 10 l) NX NY, as sounding_assembly.h writes down.
#include "fields/sounding_assembly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/constants.h"
#include "diagnostics/thermo_moist.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/field_read.h"
#include "gridfile/level_hour_lists.h"
#include "gridfile/level_order.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/console_log.h"
#include "support/runlog.h"

namespace zlv {
namespace {

constexpr int32_t kPlanes = 10;
constexpr int32_t kBoundaryDepths = 200;     // "B001" .. "B200"
constexpr float kDewpointJump = 5.0f;        // a near-surface dew point this much higher replaces it
constexpr float kDryDewpoint = 30.0f;        // depression given to an unfillable dew point
constexpr double kHalfRdOverG = 14.635;      // m/K
constexpr double kCelsiusPair = 7995.1;      // 14.635 x 2 x 273.15
constexpr float kInputMissing = 1.0e25f;
constexpr int32_t kNoLevelList = 1;          // the level list cannot be read
constexpr int32_t kNoSounding = 2;           // no level holds any of the sounding's quantities

enum Plane { kPres = 0, kHght = 1, kTemp = 2, kDwpt = 3, kUgrd = 4, kVgrd = 5, kNearSfc = 9 };

bool missing(float v) { return !(std::fabs(v) < kInputMissing); }

struct Sounding {
    std::vector<float>& a;
    std::size_t n;
    std::span<float> plane(int32_t level, int32_t q) {
        return std::span<float>(a).subspan((std::size_t(q) + kPlanes * std::size_t(level)) * n, n);
    }
};

// FLDSPEC's level and operators for the length of the assembly.
struct RequestSaved {
    Word clvl = FLDSPEC.CLVL;
    int16_t ifhr = FLDSPEC.IFHR;
    int16_t lvlop = FLDSPEC.LVLOP;
    ~RequestSaved() {
        FLDSPEC.CLVL = clvl;
        FLDSPEC.IFHR = ifhr;
        FLDSPEC.LVLOP = lvlop;
    }
};

// CODE at LEVEL through the field request layer into OUT; false on failure.
bool fetch(const char* code, const Word& level, std::span<float> work, int32_t nx, int32_t ny,
           std::span<float> out) {
    FLDSPEC.CLVL = level;
    int32_t st = 0;
    GRDGET(Word(code), work, nx, ny, st);
    if (st != 0) return false;
    std::copy_n(work.begin(), out.size(), out.begin());
    return true;
}

// True when the file holds CODE at LEVEL and HOUR (a check only; nothing
// is read).
bool stored_at(const char* code, const Word& level, int32_t hour) {
    auto& gd = GDSCOM;
    const int16_t probing = gd.IQPROB;
    gd.IQPROB = 1;
    std::vector<float> none(1);
    int32_t st = 0;
    GETIT(Word(code), none, level, int16_t(hour), st);
    gd.IQPROB = probing;
    return st == 0;
}

}  // namespace

void ORDERLEVEL(std::span<const Word> CLIST, int32_t NLIST, std::span<Word> CORD, int32_t& NORD,
                int32_t& NSFCB) {
    std::fill(CORD.begin(), CORD.end(), Word::blanks());
    NORD = 0;
    NSFCB = 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(NLIST, 0)), CLIST.size());
    auto put = [&](const Word& w) {
        if (std::size_t(NORD) < CORD.size()) CORD[std::size_t(NORD++)] = w;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (CLIST[i] == " SFC") {
            put(CLIST[i]);
            ++NSFCB;
        }
    // Boundary layers by depth, shallowest first.
    std::vector<std::pair<int32_t, std::size_t>> bl;
    for (std::size_t i = 0; i < n; ++i) {
        if (CLIST[i][0] != 'B') continue;
        ++NSFCB;
        int32_t d = 0;
        if (CLIST[i].view().substr(1).find('\0') != std::string_view::npos) continue;
        if (io::read_i(CLIST[i].view().substr(1), d) && d >= 1 && d <= kBoundaryDepths)
            bl.emplace_back(d, i);
    }
    std::stable_sort(bl.begin(), bl.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [d, i] : bl) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "B%03d", int(d));
        put(Word(buf));
    }
    std::vector<int32_t> hpa(CORD.size() - std::size_t(NORD));
    NORD += order_pressure_codes(CLIST, int32_t(n), false, CORD.subspan(std::size_t(NORD)), hpa);
}

namespace {

// The levels of the hour's list in vertical order (ORDERLEVEL with IORDER
// 1, else the pressure levels only); false when the list cannot be read.
bool ordered_levels(int32_t IORDER, std::vector<Word>& ordered, int32_t& nord) {
    std::vector<Word> listed;
    if (read_level_list(FLDSPEC.IFHR, listed) != io::kOk) return false;
    ordered.assign(kCurrListCapacity, Word::blanks());
    nord = 0;
    if (IORDER == 1) {
        int32_t nsfcb = 0;
        ORDERLEVEL(listed, int32_t(listed.size()), ordered, nord, nsfcb);
    } else {
        std::vector<int32_t> hpa(kCurrListCapacity);
        ORDERLEVELNONBL(listed, int32_t(listed.size()), ordered, hpa, nord, SECTN.IDSPMD > 1);
    }
    return true;
}

// Whether the level LV holds any of the sounding's quantities at the hour.
bool sounding_level(const Word& lv) {
    for (const char* code : {"TEMP", "DWPT", "RELH", "HGHT", "PRES", "UGRD", "VGRD"})
        if (stored_at(code, lv, FLDSPEC.IFHR)) return true;
    return false;
}

// A level that holds none of the sounding's quantities at the hour holds
// layer quantities only (the CAPE of the lowest 90 or 180 hPa is filed at
// "B090", "B180"): it is no level of the sounding, and filling it would
// only make one up. A level lacking some quantities stays and is filled
// later. The surface always stays. False when no level kept holds any
// of them (an hour that stores map fields only): there is no sounding.
bool leave_out_layer_levels(std::vector<Word>& ordered, int32_t& nord) {
    int32_t kept = 0;
    bool any = false;
    for (int32_t l = 0; l < nord; ++l) {
        const Word lv = ordered[std::size_t(l)];
        const bool holds = sounding_level(lv);
        if (lv != " SFC" && !holds) {
            runlog("GETPARCEL: NOTHING OF A SOUNDING AT " + lv.str() + " - LEFT OUT");
            continue;
        }
        any = any || holds;
        ordered[std::size_t(kept++)] = lv;
    }
    for (int32_t l = kept; l < nord; ++l) ordered[std::size_t(l)] = Word::blanks();
    nord = kept;
    return any;
}

// The terrain at hour 0, or at HOUR for a run that stores it with the
// forecast only, into TERHGT (missing when neither has it); true when read.
bool read_terrain(std::span<float> work, int16_t hour, std::size_t n, std::vector<float>& TERHGT) {
    TERHGT.assign(n, kMissingField);
    int32_t st = 0;
    GETIT("HGHT", work, Word(" SFC"), 0, st);
    if (st != 0 && hour != 0) {
        st = 0;
        GETIT("HGHT", work, Word(" SFC"), hour, st);
    }
    if (st == 0) std::copy_n(work.begin(), n, TERHGT.begin());
    return st == 0;
}

// What the fetches of the levels found missing: the data and dew-point
// flags start the gap filling, the height flag the height filling;
// ABSENT[l] the planes (temperature, dew point, winds) of level l that
// failed.
struct Gaps {
    bool data = false, dew = false, height = false;
    std::vector<std::array<bool, 4>> absent;
};

// One level's planes, with the surface's substitutes (B015 for its
// temperature and dew point, the near-surface dew points, the 10-m winds)
// and, for a level without a stored height, the terrain at the surface.
class LevelFetch {
public:
    LevelFetch(Sounding& s, std::span<float> work, int32_t nx, int32_t ny,
               std::span<const float> terrain, bool have_terrain, Gaps& gaps)
        : s_(s), work_(work), nx_(nx), ny_(ny), terrain_(terrain), have_terrain_(have_terrain),
          gaps_(gaps) {}

    void operator()(int32_t l, const Word& lv) {
        l_ = l, lv_ = lv, sfc_ = lv == " SFC";
        pressure();
        height();
        temperature();
        dew_point();
        winds();
    }

private:
    bool get(const char* code, const Word& level, int32_t plane) {
        return fetch(code, level, work_, nx_, ny_, s_.plane(l_, plane));
    }
    void none(int32_t plane) { std::fill_n(s_.plane(l_, plane).begin(), s_.n, kMissingField); }
    std::array<bool, 4>& absent() { return gaps_.absent[std::size_t(l_)]; }

    void pressure() {
        if (!get("PRES", lv_, kPres)) none(kPres);
    }
    // Levels without a stored height (the boundary layers among them) get
    // theirs from the level below by the hypsometric equation: 10 m for
    // each hPa above the ground, as a fixed rule gives, puts a layer
    // hundreds of metres too low on the mountains, where a hPa is 12 m and
    // more.
    void height() {
        if (get("HGHT", lv_, kHght)) return;
        if (sfc_ && have_terrain_) {
            std::copy_n(terrain_.begin(), s_.n, s_.plane(l_, kHght).begin());
        } else {
            none(kHght);
            gaps_.height = true;
        }
    }
    void temperature() {
        if (get("TEMP", lv_, kTemp) || (sfc_ && get("TEMP", Word("B015"), kTemp))) return;
        none(kTemp);
        gaps_.data = absent()[0] = true;
    }
    void dew_point() {
        if (get("DWPT", lv_, kDwpt)) {
            if (sfc_) near_surface_dew_point();
        } else if (!(sfc_ && get("DWPT", Word("B015"), kDwpt))) {
            none(kDwpt);
            gaps_.dew = absent()[1] = true;
        }
    }
    // The first near-surface dew point the file holds replaces the
    // surface's where it is more than kDewpointJump higher.
    void near_surface_dew_point() {
        if (!(get("DWPT", Word("  2M"), kNearSfc) || get("DWPT", Word(" 10M"), kNearSfc) ||
              get("DWPT", Word("B015"), kNearSfc)))
            return;
        auto near = s_.plane(l_, kNearSfc), td = s_.plane(l_, kDwpt);
        for (std::size_t k = 0; k < s_.n; ++k)
            if (!missing(near[k]) && !missing(td[k]) && near[k] > td[k] + kDewpointJump)
                td[k] = near[k];
    }
    void winds() {
        const int32_t planes[2] = {kUgrd, kVgrd};
        const char* codes[2] = {"UGRD", "VGRD"};
        for (int w = 0; w < 2; ++w) {
            if (get(codes[w], lv_, planes[w]) || (sfc_ && get(codes[w], Word(" 10M"), planes[w])))
                continue;
            none(planes[w]);
            gaps_.data = absent()[std::size_t(2 + w)] = true;
        }
    }

    Sounding& s_;
    std::span<float> work_;
    int32_t nx_, ny_;
    std::span<const float> terrain_;
    bool have_terrain_;
    Gaps& gaps_;
    int32_t l_ = 0;
    Word lv_;
    bool sfc_ = false;
};

// Levels whose fetch failed, filled from the levels around them: linear in
// level index over a gap of one or two levels, a dew point without a span
// the temperature less kDryDewpoint.
void fill_gaps(Sounding& s, int32_t nsnd, std::span<const Word> SNDLVL, Gaps& gaps) {
    const std::size_t n = s.n;
    const int32_t planes[4] = {kTemp, kDwpt, kUgrd, kVgrd};
    auto& absent = gaps.absent;
    auto is_absent = [&](int32_t l, int q) {
        return l >= nsnd || absent[std::size_t(l)][std::size_t(q)];
    };
    for (int32_t l = 0; l < nsnd; ++l) {
        runlog("GETPARCEL: LEVEL = " + SNDLVL[std::size_t(l)].str());
        for (int q = 0; q < 4; ++q) {
            if (!is_absent(l, q)) continue;
            const int32_t span = !is_absent(l + 1, q) ? 1 : !is_absent(l + 2, q) ? 2 : 0;
            if (span > 0 && l > 0) {
                auto lo = s.plane(l - 1, planes[q]), hi = s.plane(l + span, planes[q]);
                auto plo = s.plane(l - 1, kPres), phi = s.plane(l + span, kPres);
                for (int32_t m = 1; m <= span; ++m) {
                    auto x = s.plane(l - 1 + m, planes[q]);
                    auto px = s.plane(l - 1 + m, kPres);
                    // Only between neighbours that lie below and above the
                    // level at the point: a pressure level under the ground
                    // follows the boundary layers in the list but is no
                    // neighbour of theirs.
                    for (std::size_t k = 0; k < n; ++k)
                        x[k] = missing(lo[k]) || missing(hi[k]) ||
                                       !(plo[k] > px[k] && px[k] > phi[k])
                                   ? kMissingField
                                   : lo[k] + float(m) * (hi[k] - lo[k]) / float(span + 1);
                    absent[std::size_t(l - 1 + m)][std::size_t(q)] = false;
                }
            } else if (span == 0 && planes[q] == kDwpt) {
                auto t = s.plane(l, kTemp), td = s.plane(l, kDwpt);
                for (std::size_t k = 0; k < n; ++k)
                    td[k] = missing(t[k]) ? kMissingField : t[k] - kDryDewpoint;
                absent[std::size_t(l)][std::size_t(q)] = false;
            }
        }
    }
}

// Missing heights from the level below by the hypsometric equation.
void fill_heights(Sounding& s, int32_t nsnd) {
    for (int32_t l = 1; l < nsnd; ++l) {
        auto z = s.plane(l, kHght), z0 = s.plane(l - 1, kHght);
        auto p = s.plane(l, kPres), p0 = s.plane(l - 1, kPres);
        auto t = s.plane(l, kTemp), t0 = s.plane(l - 1, kTemp);
        auto td = s.plane(l, kDwpt), td0 = s.plane(l - 1, kDwpt);
        for (std::size_t k = 0; k < s.n; ++k) {
            if (z[k] != kMissingField) continue;
            if (missing(z0[k]) || missing(p[k]) || missing(p0[k]) || !(p[k] > 0) || !(p0[k] > 0))
                continue;
            const float tv0 = TV(t0[k], td0[k], p0[k]), tv = TV(t[k], td[k], p[k]);
            if (missing(tv0) || missing(tv)) continue;
            const double dz = (kHalfRdOverG * (double(tv0) + tv) + kCelsiusPair) *
                              std::log(double(p0[k]) / p[k]);
            if (std::isfinite(dz)) z[k] = float(z0[k] + dz);
        }
    }
}

}  // namespace

void GETPARCEL(std::vector<float>& SNDARR, int32_t& NSND, std::span<Word> SNDLVL,
               std::vector<float>& TERHGT, int32_t NX, int32_t NY, int32_t IORDER,
               int32_t& IRET) {
    auto& ds = DIAGSET;
    IRET = 0;
    if (NX <= 0 || NY <= 0) return;
    const std::size_t n = std::size_t(NX) * std::size_t(NY);

    std::vector<Word> ordered;
    int32_t nord = 0;
    if (!ordered_levels(IORDER, ordered, nord)) {
        console_and_log(" ****ERROR OPENING CURRLEV.DSP");
        IRET = kNoLevelList;
        return;
    }
    if (!leave_out_layer_levels(ordered, nord)) {
        // The arrays are still made (every value missing), for callers that
        // work on whatever the hour holds.
        runlog("GETPARCEL: NO SOUNDING AT HOUR" + io::fmt_i(FLDSPEC.IFHR, 4));
        IRET = kNoSounding;
    }
    for (int32_t l = 0; l < nord; ++l) runlog("GETPARCEL: LEVEL = " + ordered[std::size_t(l)].str());
    const int32_t nsnd = std::min(nord, kMaxSndLevels);
    std::fill(SNDLVL.begin(), SNDLVL.end(), Word::blanks());
    for (int32_t l = 0; l < nord && std::size_t(l) < SNDLVL.size(); ++l)
        SNDLVL[std::size_t(l)] = ordered[std::size_t(l)];

    const RequestSaved saved;
    FLDSPEC.LVLOP = 0;  // each fetch at the level set for it
    // Each field of a level is read once: the dew point derived from the
    // humidity reads the level's temperature and pressure again, and the
    // surface's substitutes are B015's fields, read again at that level a
    // few levels on.
    const KeptFieldReads kept(16);
    // Room for a fetch and everything the request layer keeps behind it.
    std::vector<float> work(std::max(kGridStackSize, 24 * n), 0.0f);

    const bool terrain = read_terrain(work, saved.ifhr, n, TERHGT);
    ds.IAGL = terrain ? 1 : 0;
    ds.IESTIM = terrain ? 0 : 1;
    for (std::size_t k = 0; k < ds.PLVLST.size(); ++k)
        ds.PLVLST[k] = k < SNDLVL.size() ? SNDLVL[k] : Word::blanks();

    SNDARR.assign(std::size_t(kPlanes) * std::size_t(nsnd) * n, kMissingField);
    Sounding s{SNDARR, n};
    Gaps gaps;
    gaps.absent.assign(std::size_t(nsnd), {false, false, false, false});
    LevelFetch fetch_level(s, work, NX, NY, TERHGT, terrain, gaps);
    for (int32_t l = 0; l < nsnd; ++l) fetch_level(l, SNDLVL[std::size_t(l)]);

    if (gaps.data || gaps.dew) {
        runlog("GETPARCEL: FILLING DATA");
        ds.IESTIM = 1;
        fill_gaps(s, nsnd, SNDLVL, gaps);
    }
    if (gaps.height) {
        ds.IESTIM = 1;
        fill_heights(s, nsnd);
    }
    NSND = nsnd;
}

ParcelSettings parcel_settings(int32_t NSND) {
    const auto& ds = DIAGSET;
    ParcelSettings s;
    s.iparcl = ds.IPARCL;
    s.lvtmp = ds.LVTMP;
    s.lfeet = RUNSET.LFEET;
    s.trace = (DBGCOM.IDEBUG & 1) != 0;
    s.iestim = ds.IESTIM;
    s.iagl = ds.IAGL;
    const Word level = FLDSPEC.CLVL;
    for (int32_t k = 0; k < std::min<int32_t>(NSND, int32_t(ds.PLVLST.size())); ++k)
        if (ds.PLVLST[std::size_t(k)].view() == level.view()) s.parcel_level = k + 1;
    return s;
}

}  // namespace zlv
