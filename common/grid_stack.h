// The grid stack GRDWRK, the names of its slots and the identifiers of the
// picture being built.
//
// GRDWRK itself is one block of kGridStackSize values owned by the main
// program (make_grid_stack) and handed down as std::span<float>. It is viewed as
// slots of NX*NY values: slot k (1-based) starts at (k-1)*NX*NY, and
// element (i, j) of slot k is at (k-1)*NX*NY + (j-1)*NX + (i-1), i along x
// fastest. NSTK, the number of grids on the stack, is kept by whoever
// evaluates a statement; slot NSTK is the top and the slots above it are
// scratch. STKLBL names the first 20 slots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "common/constants.h"
#include "common/text.h"

namespace zlv {

// STKLBL: one four-character name per stack slot, blank when unnamed.
struct StkLbl {
    std::array<Text<4>, kStackLabels> CSTKLB = [] {
        std::array<Text<4>, kStackLabels> a{};
        a.fill(Text<4>::blanks());
        return a;
    }();
};
inline StkLbl STKLBL;

// The slot names as the routines that name stack slots take them: the
// caller hands in STKLBL.CSTKLB (or, in a test, names of its own).
using StackNames = std::span<Text<4>, kStackLabels>;

// LBLIDS: identifiers of the picture being built, read by the field request
// for the label log and by the label composition.
struct LblIds {
    int32_t ILBID1 = 0;   // current time index (1 in the plan view)
    int32_t ILBID2 = 0;   // current level index (1 in the plan view)
    int32_t ILBID3 = 0;   // index of the word being evaluated
    int32_t ILBID4 = 0;   // words of the statement after expansion
    bool LLBREC = false;  // a label-log line was written for these identifiers
    bool LBLSTA = false;  // statistics label pending ("LAST", "LST" + digit)
    std::array<int32_t, 2> IHUSED{-999, -999};  // hours used by the last request
    std::array<Text<4>, 2> CLUSED{Text<4>("-999"), Text<4>("-999")};  // levels used
    int32_t IFUSED = 0;   // grid file number used by the last request
};
inline LblIds LBLIDS;

// Storage of the grid stack: zeroed values from calloc, whose pages the
// system maps only when a slot is first used, so a run pays for the slots
// it touches and not for the whole 10 MB at start-up.
struct GridStackFree {
    void operator()(float* p) const { std::free(p); }
};
using GridStackStorage = std::unique_ptr<float[], GridStackFree>;

inline GridStackStorage make_grid_stack(std::size_t n = kGridStackSize) {
    GridStackStorage p(static_cast<float*>(std::calloc(n, sizeof(float))));
    if (!p) throw std::bad_alloc();
    return p;
}

// Number of whole slots of nx*ny values that g holds (0 for an empty grid size).
inline int32_t slot_count(std::span<const float> g, int32_t nx, int32_t ny) {
    const int64_t n = int64_t(nx) * int64_t(ny);
    if (n <= 0) return 0;
    return int32_t(int64_t(g.size()) / n);
}

// Slot k (1-based) of the stack; an empty span when it does not fit in g.
inline std::span<float> slot_span(std::span<float> g, int32_t nx, int32_t ny, int32_t k) {
    const int64_t n = int64_t(nx) * int64_t(ny);
    if (n <= 0 || k < 1 || int64_t(k) * n > int64_t(g.size())) return {};
    return g.subspan(std::size_t(int64_t(k - 1) * n), std::size_t(n));
}

// Slot k and everything above it, as the routines that use the planes
// after their result plane as scratch take it.
inline std::span<float> slots_from(std::span<float> g, int32_t nx, int32_t ny, int32_t k) {
    const int64_t n = int64_t(nx) * int64_t(ny);
    if (n <= 0 || k < 1 || int64_t(k - 1) * n >= int64_t(g.size())) return {};
    return g.subspan(std::size_t(int64_t(k - 1) * n));
}

}  // namespace zlv
