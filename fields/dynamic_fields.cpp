// Frontogenesis, isallobaric and inertial-advective winds, Jacobian and
// Q-vectors: the stack checks, the fetches and the stack effects around the
// arithmetic of diagnostics/dynamics.cpp.
//
// Blocks: FLDSPEC (IFHR1, IFHR2 read; IFHR and TIMOP set for the hour-pair
// fetches and put back), STKLBL (the names of CALCISAL's result slots).
//
// Notation: N is NSTK as the routine receives it, slot k (1-based) of a
// work array starts at (k-1)*NX*NY, n = NX*NY.
#include "fields/dynamic_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/blocks.h"
#include "common/grid_stack.h"
#include "diagnostics/dynamics.h"
#include "diagnostics/grid_window.h"
#include "fields/field_request.h"
#include "gridfile/map_aux_grids.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

using grid_window::grid_size;
using grid_window::name_slot;

constexpr float kSecondsPerHour = 3600.0f;
constexpr int16_t kAnalysisHour = -1;  // counted as hour 0 in a time interval

// One report line on the top text row and in the run log.
void report(std::string_view word, std::string_view what) {
    std::string line = " ---- ";
    line += word;
    line += ": ";
    line += what;
    line += " ----";
    WTZLVLN(0, line);
    runlog(line);
}

void report_status(std::string_view word, int32_t status) {
    switch (status) {
        case kDynTooFewGrids: report(word, "TOO FEW GRIDS OR NO ROOM ON THE GRID STACK"); break;
        case kDynGridTooNarrow: report(word, "THE GRID NEEDS TWO COLUMNS AND TWO ROWS"); break;
        case kDynSameHours: report(word, "THE HOUR PAIR SPANS NO TIME - SET TWO HOURS"); break;
        case kDynNoWindChoice: report(word, "NO WIND CHOICE - USE QVCT OR FVCT"); break;
        default: break;
    }
}

// The checks every front door makes before it fetches: the stack holds the
// grids the word needs (ENOUGH), the slots it uses fit in G (SLOTS of NX*NY
// values) and the grid can be differenced. 0 or the status, reported.
int32_t check(std::string_view word, bool enough, std::span<const float> g, int32_t nx,
              int32_t ny, int64_t slots) {
    int32_t status = 0;
    if (!enough || grid_size(nx, ny) == 0 || slots < 1 || slot_count(g, nx, ny) < slots)
        status = kDynTooFewGrids;
    else if (nx < 2 || ny < 2)
        status = kDynGridTooNarrow;
    report_status(word, status);
    return status;
}

// Fetches of one front door: each into its slot of G and copied out, the
// first failure kept and reported.
class Fetcher {
public:
    Fetcher(const DynamicSources& src, std::span<float> g, int32_t nx, int32_t ny)
        : src_(src), g_(g), nx_(nx), ny_(ny), n_(grid_size(nx, ny)) {}

    // The field CODE of the current request into slot k (with the slots
    // after it as the request's scratch); GRDGET reports its own failures.
    std::vector<float> field(const char* code, int32_t k) {
        std::vector<float> out;
        if (status_ != 0) return out;
        int32_t ier = 0;
        src_.field(Word(code), slots_from(g_, nx_, ny_, k), nx_, ny_, ier);
        if (ier != 0) {
            status_ = ier;
            return out;
        }
        const std::span<float> s = slot_span(g_, nx_, ny_, k);
        out.assign(s.begin(), s.end());
        return out;
    }

    // The map grid CODE into slot k; a grid the file lacks is reported as
    // the interpreter reports a failed map-grid fetch.
    std::vector<float> map(const char* code, int32_t k) {
        std::vector<float> out;
        if (status_ != 0) return out;
        const std::span<float> s = slot_span(g_, nx_, ny_, k);
        int32_t count = int32_t(n_);
        int32_t ier = 0;
        src_.map(s, count, Word(code), ier);
        if (ier != 0) {
            status_ = ier;
            const std::string line = not_found_line(Word(code), Word(" SFC"), 0);
            WTZLVLN(0, line);
            runlog(line);
            return out;
        }
        out.assign(s.begin(), s.end());
        return out;
    }

    int32_t status() const { return status_; }

private:
    const DynamicSources& src_;
    std::span<float> g_;
    int32_t nx_, ny_;
    std::size_t n_;
    int32_t status_ = 0;
};

// Sets the current hour for the fetches of one hour of a pair with the time
// operator set aside; puts IFHR back, and TIMOP unless a failed request has
// dropped it (GRDGET clears both operators on failure).
class HourPair {
public:
    HourPair() : ifhr_(FLDSPEC.IFHR), timop_(FLDSPEC.TIMOP) {}
    ~HourPair() {
        FLDSPEC.IFHR = ifhr_;
        if (!failed_) FLDSPEC.TIMOP = timop_;
    }
    HourPair(const HourPair&) = delete;
    HourPair& operator=(const HourPair&) = delete;

    void at(int16_t hour) {
        FLDSPEC.IFHR = hour;
        FLDSPEC.TIMOP = 0;
    }
    void failed() { failed_ = true; }

private:
    int16_t ifhr_, timop_;
    bool failed_ = false;
};

// Seconds between the two hours of the pair, in single precision, the
// analysis hour counted as 0.
float pair_seconds() {
    auto hour = [](int16_t h) { return h == kAnalysisHour ? 0 : int32_t(h); };
    return float(hour(FLDSPEC.IFHR2) - hour(FLDSPEC.IFHR1)) * kSecondsPerHour;
}

const char* vector_word(int32_t choice) {
    return choice == 1 ? "FVCT" : choice == 2 ? "QVCT" : "?VCT";
}

}  // namespace

const DynamicSources& grid_file_sources() {
    static const DynamicSources sources{
        [](const Word& code, std::span<float> grid, int32_t nx, int32_t ny, int32_t& ier) {
            GRDGET(code, grid, nx, ny, ier);
        },
        [](std::span<float> grid, int32_t& n, const Word& code, int32_t& ier) {
            MPFLTN(grid, n, code, ier);
        }};
    return sources;
}

void CALCFRTG(std::span<const float> U, std::span<const float> V, std::span<float> OUT,
              std::span<float> B, int32_t NX, int32_t NY, std::span<const float>, int32_t NSTK,
              int32_t& IER, const DynamicSources& src) {
    const std::size_t n = grid_size(NX, NY);
    // B-relative slots: theta at NSTK+2, the spacing grid at NSTK+11.
    const bool enough = NSTK >= 2 && U.size() >= n && V.size() >= n && OUT.size() >= n;
    IER = check("FRTG", enough, B, NX, NY, int64_t(NSTK) + 11);
    if (IER != 0) return;
    Fetcher fetch(src, B, NX, NY);
    const std::vector<float> d = fetch.map("DMAP", NSTK + 11);
    const std::vector<float> theta = fetch.field("THTA", NSTK + 2);
    IER = fetch.status();
    if (IER != 0) return;
    frontogenesis(theta, U.first(n), V.first(n), grid_spacing(d), NX, NY, OUT.first(n));
}

void CALCISAL(std::span<float> G, int32_t NX, int32_t NY, int32_t& NSTK, int32_t& IER,
              const DynamicSources& src) {
    const int32_t n0 = NSTK;
    IER = check("ISAL", n0 >= 1, G, NX, NY, int64_t(n0) + 8);
    if (IER != 0) return;
    const float seconds = pair_seconds();
    if (seconds == 0.0f) {
        IER = kDynSameHours;
        report_status("ISAL", IER);
        return;
    }
    Fetcher fetch(src, G, NX, NY);
    const std::vector<float> d = fetch.map("DMAP", n0 + 7);
    const std::vector<float> f = fetch.map("FFFF", n0 + 8);
    IER = fetch.status();
    if (IER != 0) return;
    std::vector<float> z1, z2;
    {
        HourPair pair;
        pair.at(FLDSPEC.IFHR1);
        z1 = fetch.field("HGHT", n0);
        pair.at(FLDSPEC.IFHR2);
        z2 = fetch.field("HGHT", n0 + 2);
        if (fetch.status() != 0) pair.failed();
    }
    IER = fetch.status();
    if (IER != 0) return;
    isallobaric_wind(z1, z2, seconds, grid_spacing(d), f, NX, NY, slot_span(G, NX, NY, n0),
                     slot_span(G, NX, NY, n0 + 1));
    name_slot(STKLBL.CSTKLB, n0, "UGEO");
    name_slot(STKLBL.CSTKLB, n0 + 1, "VGEO");
    NSTK = n0 + 1;
}

void CALCINAD(std::span<float> G, int32_t NX, int32_t NY, int32_t& NSTK, int32_t& IER,
              const DynamicSources& src) {
    const int32_t n0 = NSTK;
    IER = check("INAD", n0 >= 1, G, NX, NY, int64_t(n0) + 10);
    if (IER != 0) return;
    Fetcher fetch(src, G, NX, NY);
    const std::vector<float> d = fetch.map("DMAP", n0 + 10);
    const std::vector<float> f = fetch.map("FFFF", n0 + 9);
    IER = fetch.status();
    if (IER != 0) return;
    std::vector<float> u1, v1, u2, v2;
    {
        HourPair pair;
        pair.at(FLDSPEC.IFHR1);
        u1 = fetch.field("UGRD", n0 + 3);
        v1 = fetch.field("VGRD", n0 + 4);
        pair.at(FLDSPEC.IFHR2);
        u2 = fetch.field("UGRD", n0 + 5);
        v2 = fetch.field("VGRD", n0 + 6);
        if (fetch.status() != 0) pair.failed();
    }
    IER = fetch.status();
    if (IER != 0) return;
    inertial_advective_wind(u1, v1, u2, v2, grid_spacing(d), f, NX, NY, slot_span(G, NX, NY, n0),
                            slot_span(G, NX, NY, n0 + 1));
    NSTK = n0 + 1;
}

void CALCJCBN(std::span<float> G, int32_t NX, int32_t NY, int32_t& NSTK, int32_t& IER,
              const DynamicSources& src) {
    const int32_t n0 = NSTK;
    IER = check("JCBN", n0 >= 2, G, NX, NY, n0);
    if (IER != 0) return;
    std::vector<float> work(grid_size(NX, NY), 0.0f);
    int32_t count = int32_t(work.size());
    int32_t ier = 0;
    src.map(work, count, Word("DMAP"), ier);
    if (ier != 0) {
        IER = ier;
        const std::string line = not_found_line(Word("DMAP"), Word(" SFC"), 0);
        WTZLVLN(0, line);
        runlog(line);
        return;
    }
    const std::span<float> a = slot_span(G, NX, NY, n0 - 1);
    jacobian(a, slot_span(G, NX, NY, n0), grid_spacing(work), NX, NY, a);
    NSTK = n0 - 1;
}

void QFVECTOR(std::span<float> B, int32_t NX, int32_t NY, int32_t CHOICE, int32_t NSTK,
              std::span<const float>, std::span<const float>, int32_t& IER,
              const DynamicSources& src) {
    const char* word = vector_word(CHOICE);
    if (CHOICE != 1 && CHOICE != 2) {
        IER = kDynNoWindChoice;
        report_status(word, IER);
        return;
    }
    const int32_t k = NSTK + 1;
    IER = check(word, NSTK >= 0, B, NX, NY, int64_t(k) + (CHOICE == 2 ? 11 : 9));
    if (IER != 0) return;
    Fetcher fetch(src, B, NX, NY);
    const std::vector<float> d = fetch.map("DMAP", k + 9);
    const std::vector<float> f = CHOICE == 2 ? fetch.map("FFFF", k + 10) : std::vector<float>{};
    const std::vector<float> theta = fetch.field("THTA", k);
    std::vector<float> u, v;
    if (CHOICE == 1) {
        u = fetch.field("UGRD", k + 1);
        v = fetch.field("VGRD", k + 2);
    } else {
        const std::vector<float> z = fetch.field("HGHT", k + 11);
        if (fetch.status() == 0) {
            u.assign(z.size(), 0.0f);
            v.assign(z.size(), 0.0f);
            geostrophic_wind(z, grid_spacing(d), f, NX, NY, u, v);
        }
    }
    IER = fetch.status();
    if (IER != 0) return;
    q_vector(theta, u, v, grid_spacing(d), NX, NY, slot_span(B, NX, NY, k),
             slot_span(B, NX, NY, k + 1));
}

}  // namespace zlv
