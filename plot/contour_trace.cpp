// Contour tracing of one level: marks every crossed edge, then finds the
// start of each line by the boundary, missing-point and interior scans and
// follows it cell by cell. Index notation is the one in plot/contour.h.
//
// Exits tried in a cell, in order, by the direction of entry (this fixed
// order also decides saddle cells, where all four edges are crossed):
//
//            H(r,i)
//        +-----------+        down  from H(r,i):   V(r,i+1) R, H(r+1,i) D, V(r,i)   L
//        |           |        left  from V(r,i+1): H(r,i)   U, V(r,i)   L, H(r+1,i) D
// V(r,i) |  C(r,i)   | V(r,i+1)  up from H(r+1,i): V(r,i)   L, H(r,i)   U, V(r,i+1) R
//        |           |        right from V(r,i):   H(r+1,i) D, V(r,i+1) R, H(r,i)   U
//        +-----------+
//           H(r+1,i)
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "plot/contour.h"

namespace zlv {

namespace {

enum class Dir { Down, Left, Up, Right };

struct Edge {
    bool horiz = true;  // H(r, i) or V(r, i)
    int32_t r = 0, i = 0;
};

constexpr int16_t kMarkH = 1;
constexpr int16_t kMarkV = 2;

class Tracer {
public:
    Tracer(std::span<const float> a, int32_t nc, int32_t nr, float level, float eps, bool cyclic,
           std::span<int16_t> iw, std::span<float> x, std::span<float> y,
           const ContourLineSink& emit)
        : a_(a), nc_(nc), nr_(nr), c_(level), eps_(eps), cyclic_(cyclic), iw_(iw), x_(x), y_(y),
          emit_(emit) {}

    // nmiss < 0: the missing values are counted by the marking pass.
    void run(int32_t nmiss);

private:
    std::span<const float> a_;
    int32_t nc_, nr_;
    float c_, eps_;
    bool cyclic_;
    std::span<int16_t> iw_;
    std::span<float> x_, y_;
    const ContourLineSink& emit_;
    int32_t count_ = 0;  // crossings not yet used (with the interior scan's additions)

    // A(i, r) in the tracing frame: row r counted from the last row.
    float val(int32_t i, int32_t r) const {
        return a_[std::size_t(i - 1) + std::size_t(nr_ - r) * std::size_t(nc_)];
    }
    static bool valid(float v) { return v < kContourMissing; }  // NaN counts as missing
    bool crossed(float p, float q) const {
        if (!valid(p) || !valid(q)) return false;
        return p <= q ? (p <= c_ && c_ <= q) : (q <= c_ && c_ <= p);
    }
    int16_t& mark_at(int32_t r, int32_t i) {
        return iw_[std::size_t(i - 1) + std::size_t(r - 1) * std::size_t(nc_)];
    }
    bool exists(const Edge& e) const {
        if (e.r < 1 || e.i < 1 || e.r > nr_ || e.i > nc_) return false;
        return e.horiz ? e.i < nc_ : e.r < nr_;
    }
    bool marked(const Edge& e) {
        if (!exists(e)) return false;
        return (mark_at(e.r, e.i) & (e.horiz ? kMarkH : kMarkV)) != 0;
    }
    void unmark(const Edge& e) {
        if (exists(e)) mark_at(e.r, e.i) &= int16_t(~(e.horiz ? kMarkH : kMarkV));
    }

    int32_t mark_all();
    void crossing(const Edge& e, float& px, float& py) const;
    bool next_edge(Edge& e, Dir& d);
    void follow(Edge start, Dir d, bool from_scan);
    bool done() const { return count_ < 3; }
};

// Row by row in the tracing frame, eight cells at a time (two vectors of
// four lanes, GCC/Clang vector extensions), the rest of a row one by one.
// A value is "low" when valid and at or below the level, "high" when valid
// and at or above it; an edge is crossed when one end is low and the other
// high, which is crossed() without a branch. Returns the number of missing
// values.
int32_t Tracer::mark_all() {
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    using S8 = int16_t __attribute__((vector_size(16)));
    const std::size_t n = std::size_t(nc_);
    const F4 level = {c_, c_, c_, c_};
    const F4 missing_at = {kContourMissing, kContourMissing, kContourMissing, kContourMissing};
    auto load = [](const float* v) {
        F4 f;
        std::memcpy(&f, v, sizeof f);
        return f;
    };
    I4 counts = {0, 0, 0, 0}, missing4 = {0, 0, 0, 0};  // lanes hold -1 per hit
    // The marks of four cells (h: mark 1, v: mark 2, as -1 or 0 per lane).
    auto four = [&](const float* p, const float* q, I4 has_v) {
        const F4 here = load(p), right = load(p + 1), below = load(q);
        const I4 ok = here < missing_at, ok_r = right < missing_at, ok_b = below < missing_at;
        const I4 lo = ok & (here <= level), hi = ok & (here >= level);
        const I4 h = (lo & ok_r & (right >= level)) | (hi & ok_r & (right <= level));
        const I4 v = has_v & ((lo & ok_b & (below >= level)) | (hi & ok_b & (below <= level)));
        counts += h + v;
        missing4 += ~ok;
        return (h & kMarkH) | (v & kMarkV);
    };
    int32_t count = 0, missing = 0;
    for (int32_t r = 1; r <= nr_; ++r) {
        const float* p = &a_[std::size_t(nr_ - r) * n];
        const float* q = r < nr_ ? p - n : p;  // the row below (none for the last)
        const I4 has_v = r < nr_ ? I4{-1, -1, -1, -1} : I4{0, 0, 0, 0};
        int16_t* m = &iw_[std::size_t(r - 1) * n];
        std::size_t k = 0;
        for (; k + 8 < n; k += 8) {  // p[k + 8] exists: the horizontal edges need it
            // Marks are 0..3: the low halves of the 32-bit lanes hold them.
            const S8 lo4 = S8(four(p + k, q + k, has_v)), hi4 = S8(four(p + k + 4, q + k + 4, has_v));
            S8 marks;
            if constexpr (std::endian::native == std::endian::little) {
                marks = __builtin_shufflevector(lo4, hi4, 0, 2, 4, 6, 8, 10, 12, 14);
            } else {
                marks = __builtin_shufflevector(lo4, hi4, 1, 3, 5, 7, 9, 11, 13, 15);
            }
            std::memcpy(m + k, &marks, sizeof marks);
        }
        for (; k < n; ++k) {
            const std::size_t i = k + 1;
            const bool h = i < n && crossed(p[k], p[k + 1]);
            const bool v = r < nr_ && crossed(p[k], q[k]);
            m[k] = int16_t((h ? kMarkH : 0) | (v ? kMarkV : 0));
            count += int32_t(h) + int32_t(v);
            missing += int32_t(!valid(p[k]));
        }
    }
    count_ = count - (counts[0] + counts[1] + counts[2] + counts[3]);
    return missing - (missing4[0] + missing4[1] + missing4[2] + missing4[3]);
}

void Tracer::crossing(const Edge& e, float& px, float& py) const {
    const int32_t j = nr_ + 1 - e.r;
    const float a = val(e.i, e.r);
    const float b = e.horiz ? val(e.i + 1, e.r) : val(e.i, e.r + 1);
    const float diff = b - a;
    const float t = std::fabs(diff) > eps_ ? (c_ - a) / diff : 1.0f;
    if (e.horiz) {
        px = float(e.i) + t;
        py = float(j);
    } else {
        px = float(e.i);
        py = float(j) - t;
    }
}

// Moves from edge e in direction d into the next cell and picks its exit.
bool Tracer::next_edge(Edge& e, Dir& d) {
    struct Exit {
        Edge edge;
        Dir dir;
    };
    std::array<Exit, 3> exits{};
    const int32_t r = e.r, i = e.i;
    switch (d) {
    case Dir::Down:
        if (r >= nr_) return false;
        exits = {{{{false, r, i + 1}, Dir::Right}, {{true, r + 1, i}, Dir::Down}, {{false, r, i}, Dir::Left}}};
        break;
    case Dir::Left:
        if (i <= 1) return false;
        exits = {{{{true, r, i - 1}, Dir::Up}, {{false, r, i - 1}, Dir::Left}, {{true, r + 1, i - 1}, Dir::Down}}};
        break;
    case Dir::Up:
        if (r <= 1) return false;
        exits = {{{{false, r - 1, i}, Dir::Left}, {{true, r - 1, i}, Dir::Up}, {{false, r - 1, i + 1}, Dir::Right}}};
        break;
    case Dir::Right:
        if (i >= nc_) return false;
        exits = {{{{true, r + 1, i}, Dir::Down}, {{false, r, i + 1}, Dir::Right}, {{true, r, i}, Dir::Up}}};
        break;
    }
    for (const Exit& x : exits) {
        if (marked(x.edge)) {
            e = x.edge;
            d = x.dir;
            return true;
        }
    }
    return false;
}

// Follows one line from its start edge. A line that crosses the seam of a
// cyclic grid is handed out as one piece per side, so that no segment is
// drawn across the whole grid.
void Tracer::follow(Edge start, Dir d, bool from_scan) {
    Edge e = start;
    bool piece_from_scan = from_scan;
    bool first = true;
    int32_t n = 0;
    auto flush = [&] {
        if (n > 0) emit_(x_.first(std::size_t(n)), y_.first(std::size_t(n)), piece_from_scan);
        n = 0;
    };
    for (;;) {  // every step uses a marked edge, so the walk ends
        crossing(e, x_[std::size_t(n)], y_[std::size_t(n)]);
        ++n;
        if (n >= kContourLineMax) break;  // this edge keeps its mark
        --count_;
        if (!(first && piece_from_scan)) unmark(e);
        if (!first) {
            if (e.horiz && (e.r == 1 || e.r == nr_)) break;
            if (!e.horiz && (e.i == 1 || e.i == nc_)) {
                if (!cyclic_) break;
                // Cyclic grid: continue from the same crossing on the other
                // side, as a new piece; an edge already used ends the line.
                const Edge other{false, e.r, nc_ + 1 - e.i};
                if (!marked(other)) break;
                flush();
                e = other;
                piece_from_scan = false;
                first = true;
                continue;
            }
        }
        first = false;
        if (!next_edge(e, d)) break;
    }
    flush();
    if (from_scan) unmark(start);  // a line that did not close
}

void Tracer::run(int32_t nmiss) {
    const int32_t missing = mark_all();
    if (nmiss < 0) nmiss = missing;
    if (done()) return;

    // 1 to 4: the boundaries.
    for (int32_t i = 1; i < nc_; ++i) {
        if (marked({true, 1, i})) {
            follow({true, 1, i}, Dir::Down, false);
            if (done()) return;
        }
    }
    if (!cyclic_) {
        for (int32_t r = 1; r < nr_; ++r) {
            if (marked({false, r, nc_})) {
                follow({false, r, nc_}, Dir::Left, false);
                if (done()) return;
            }
        }
    }
    for (int32_t i = 1; i < nc_; ++i) {
        if (marked({true, nr_, i})) {
            follow({true, nr_, i}, Dir::Up, false);
            if (done()) return;
        }
    }
    if (!cyclic_) {
        for (int32_t r = 1; r < nr_; ++r) {
            if (marked({false, r, 1})) {
                follow({false, r, 1}, Dir::Right, false);
                if (done()) return;
            }
        }
    }

    // 5: lines that end at missing points, while the budget lasts.
    int32_t sr = 1, sc = 1;
    int32_t budget = nmiss;
    if (budget > 0) {
        sr = 2;
        sc = 2;
        bool stopped = false;
        for (int32_t r = 1; r <= nr_ && !stopped; ++r) {
            for (int32_t i = 1; i <= nc_ && !stopped; ++i) {
                if (budget <= 0) {
                    stopped = true;
                    sr = r;
                    sc = i;
                    break;
                }
                if (valid(val(i, r))) continue;
                // The four cells around the point: upper-left, lower-left,
                // upper-right, lower-right; of each the two edges away from it.
                struct Away {
                    bool has;
                    Edge h;
                    Dir hd;
                    Edge v;
                    Dir vd;
                };
                const std::array<Away, 4> cells{{
                    {r > 1 && i > 1, {true, r - 1, i - 1}, Dir::Up, {false, r - 1, i - 1}, Dir::Left},
                    {r < nr_ && i > 1, {true, r + 1, i - 1}, Dir::Down, {false, r, i - 1}, Dir::Left},
                    {r > 1 && i < nc_, {true, r - 1, i}, Dir::Up, {false, r - 1, i + 1}, Dir::Right},
                    {r < nr_ && i < nc_, {true, r + 1, i}, Dir::Down, {false, r, i + 1}, Dir::Right},
                }};
                bool again = true;
                while (again && budget > 0) {  // each start uses one mark
                    again = false;
                    for (const Away& c : cells) {
                        if (!c.has) continue;
                        const bool hm = marked(c.h), vm = marked(c.v);
                        if (hm == vm) continue;
                        const Edge s = hm ? c.h : c.v;
                        unmark(s);
                        budget -= 2;
                        follow(s, hm ? c.hd : c.vd, true);
                        if (done()) return;
                        again = true;
                        break;
                    }
                }
                if (budget <= 0) {
                    stopped = true;
                    sr = r;
                    sc = i;
                }
            }
        }
    }

    // 6: the interior; a closed line returns to its start edge. Cells
    // without marks are skipped eight at a time; the marks are read as the
    // scan reaches them, since every line clears the marks it uses.
    ++count_;
    auto eight_clear = [](const int16_t* m) {
        std::array<uint64_t, 2> w{};
        std::memcpy(w.data(), m, sizeof w);
        return (w[0] | w[1]) == 0;
    };
    for (int32_t r = sr; r < nr_; ++r) {
        const int16_t* row = &iw_[std::size_t(r - 1) * std::size_t(nc_)];
        for (int32_t i = (r == sr ? sc : 2); i < nc_; ++i) {
            if (row[i - 1] == 0) {
                while (i + 8 < nc_ && eight_clear(row + i)) i += 8;  // cells i+1 .. i+8
                continue;
            }
            for (;;) {  // each line removes its start mark
                const Edge v{false, r, i}, h{true, r, i};
                if (marked(v)) {
                    follow(v, Dir::Right, true);
                } else if (marked(h)) {
                    follow(h, Dir::Down, true);
                } else {
                    break;
                }
                if (done()) return;
                ++count_;
            }
        }
    }
}

}  // namespace

void trace_contour_level(std::span<const float> a, int32_t nc, int32_t nr, float level,
                         float eps, int32_t nmiss, bool cyclic, std::span<int16_t> iw,
                         std::span<float> x, std::span<float> y, const ContourLineSink& emit) {
    const std::size_t npts = nc > 0 && nr > 0 ? std::size_t(nc) * std::size_t(nr) : 0;
    if (nc < 2 || nr < 2 || a.size() < npts || iw.size() < npts ||
        x.size() < std::size_t(kContourLineMax) || y.size() < std::size_t(kContourLineMax))
        return;
    Tracer(a, nc, nr, level, eps, cyclic, iw, x, y, emit).run(std::max(nmiss, 0));
}

std::vector<ContourLine> contour_lines(std::span<const float> a, int32_t nc, int32_t nr,
                                       float level, float eps, bool cyclic) {
    std::vector<ContourLine> out;
    if (nc < 2 || nr < 2) return out;
    const std::size_t npts = std::size_t(nc) * std::size_t(nr);
    if (a.size() < npts) return out;
    // The marking pass writes every mark and counts the missing values.
    const auto iw = std::make_unique_for_overwrite<int16_t[]>(npts);
    std::array<float, kContourLineMax> x{}, y{};
    const ContourLineSink keep = [&](std::span<float> px, std::span<float> py, bool from_scan) {
        out.push_back({{px.begin(), px.end()}, {py.begin(), py.end()}, from_scan});
    };
    Tracer(a, nc, nr, level, eps, cyclic, {iw.get(), npts}, x, y, keep).run(-1);
    return out;
}

}  // namespace zlv
