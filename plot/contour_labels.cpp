// Drawing of one traced contour line: mapping to the unit square, the
// closure test, the two label positions, the running-mean smoothing through
// a ring of 101 sub-points and the gaps where the level's number is written.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "plot/contour.h"

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"

#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/grid_values.h"
#include "plot/pen.h"
#include "plot/stroke_glyphs.h"

namespace zlv {

namespace {

constexpr float kCloseTolerance = 0.01f;   // first and last point of a closed line
constexpr float kLabelSpacing = 15.0f;     // second label at least this many heights away
constexpr float kLabelWindowY = 1.5f;      // label window half-height in label heights

// The label rectangles placed on the picture, in window pixels.
struct LabelBox {
    float x0, y0, x1, y1;
    float value;  // the number written there
};
std::vector<LabelBox>& label_places() {
    static std::vector<LabelBox> places;
    return places;
}
constexpr float kDigitPixelsHigh = 10.0f;  // a digit's strokes, 5 / 4 pixel a row over 8 rows
constexpr float kLabelMarginPixels = 4.0f; // kept free left and right of each label: two
                                           // labels stand a digit apart, not run together
constexpr float kLabelMarginRows = 1.0f;   // above and below: the two rows of a section's
                                           // bottom labels stand 13 pixels apart
constexpr std::size_t kMostLabelPlaces = 4000;

// The box of a label centred at (x, y) in the unit square, HALF its half
// width there.
LabelBox label_box(float x, float y, float half, float value) {
    const float w = float(std::max<int>(SCRNGEO.IXMAX, 1));
    const float h = float(std::max<int>(SCRNGEO.IYMAX, 1));
    const float cx = x * w, cy = y * h, hw = half * w + kLabelMarginPixels;
    const float hh = 0.5f * kDigitPixelsHigh + kLabelMarginRows;
    return {cx - hw, cy - hh, cx + hw, cy + hh, value};
}

// The same number written again at the same place (the second pass of a
// section's background, a picture redrawn) is the label already there.
bool same_label(const LabelBox& a, const LabelBox& b) {
    return a.value == b.value && std::fabs(a.x0 - b.x0) < 1.0f && std::fabs(a.y0 - b.y0) < 1.0f;
}

bool overlaps_a_label(const LabelBox& b) {
    for (const LabelBox& o : label_places()) {
        if (same_label(b, o)) return false;
        if (b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1) return true;
    }
    return false;
}

// A line lying along a line already labelled with the same number (a
// contour through grid values that equal its level is traced on both
// sides of them, as the hour lines of a time section are): its label would
// stand in the same column within the spacing of a line's own two labels.
// It takes none, so that the labels of a set of such lines stand in the
// same rows. Sections only: the plan view keeps its labels as they were.
bool repeats_a_label(const LabelBox& b, float spacing_pixels) {
    if (SECTN.NLEV <= 1 && SECTN.NTIMES <= 1) return false;
    const float cx = 0.5f * (b.x0 + b.x1), cy = 0.5f * (b.y0 + b.y1);
    for (const LabelBox& o : label_places()) {
        if (o.value != b.value || same_label(b, o)) continue;
        const float dx = std::fabs(0.5f * (o.x0 + o.x1) - cx), dy = std::fabs(0.5f * (o.y0 + o.y1) - cy);
        if (dx < 1.0f && dy < spacing_pixels) return true;
    }
    return false;
}

void keep_label_place(const LabelBox& b) {
    for (const LabelBox& o : label_places())
        if (same_label(b, o)) return;
    if (label_places().size() < kMostLabelPlaces) label_places().push_back(b);
}

ContourDrawing& drawing_slot() {
    static ContourDrawing d = window_contour_drawing();
    return d;
}

// The running mean and the label gaps of one line.
class Smoother {
public:
    Smoother(std::span<float> xs, std::span<float> ys, int32_t w, const ContourLabelSpec& label,
             const ContourDrawing& d)
        : xs_(xs), ys_(ys), w_(w), label_(label), d_(d) {}

    void set_labels(bool on, float p1x, float p1y, bool has2, float p2x, float p2y) {
        labels_ = on;
        has_pos_ = on;
        px_ = p1x;
        py_ = p1y;
        has2_ = has2;
        p2x_ = p2x;
        p2y_ = p2y;
    }

    // Open line: pen down at the first point once the second sub-point comes.
    void add(float x, float y, bool open, float x0, float y0) {
        if (count_ < w_) {
            push(x, y);
            if (open && count_ == 2) {
                d_.plot(x0, y0, 3);
                pen_ = 2;
            }
            if (count_ == w_) {
                steady_ = true;
                return;
            }
            if (open && count_ >= 2) {
                pen_ = 2;
                draw_mean();
            }
            return;
        }
        pop();
        push(x, y);
        draw_mean();
    }

    // Open line: the ring empties, ending on the last point.
    void drain() {
        for (;;) {  // one sub-point less per step
            pop();
            if (count_ < 1) break;
            draw_mean();
        }
    }

    bool steady() const { return steady_; }
    int32_t drawn() const { return drawn_; }
    void start_closed() { pen_ = 3; }

private:
    std::span<float> xs_, ys_;
    int32_t w_;
    const ContourLabelSpec& label_;
    const ContourDrawing& d_;
    int32_t head_ = 0, count_ = 0;  // oldest slot and sub-points held
    float sx_ = 0, sy_ = 0;         // running sums
    bool steady_ = false;
    int16_t pen_ = 3;
    int32_t drawn_ = 0;             // means passed to the pen or hidden by a label
    bool labels_ = false, has_pos_ = false, has2_ = false, in_window_ = false;
    float px_ = 0, py_ = 0, p2x_ = 0, p2y_ = 0;

    void push(float x, float y) {
        const auto k = std::size_t((head_ + count_) % kContourRingSlots);
        xs_[k] = x;
        ys_[k] = y;
        sx_ += x;
        sy_ += y;
        ++count_;
    }
    void pop() {
        if (count_ == 0) return;
        const auto k = std::size_t(head_);
        sx_ -= xs_[k];
        sy_ -= ys_[k];
        head_ = (head_ + 1) % kContourRingSlots;
        --count_;
        if (count_ == 0) sx_ = sy_ = 0;
    }
    void draw_mean() {
        const float mx = sx_ / float(count_), my = sy_ / float(count_);
        ++drawn_;
        if (labels_ && has_pos_ && std::fabs(mx - px_) < label_.gap &&
            std::fabs(my - py_) < kLabelWindowY * label_.ht) {
            if (!in_window_) {
                if (!label_.text.empty() && d_.plttext)
                    d_.plttext(px_ - label_.width, py_ - label_.ht / 2.0f, label_.text, label_.ht);
                else
                    d_.pltdig(px_ - label_.width, py_ - label_.ht / 2.0f, label_.value, label_.ht);
                in_window_ = true;
            }
            pen_ = 3;
            return;
        }
        if (in_window_) {
            in_window_ = false;
            has_pos_ = has2_;
            px_ = p2x_;
            py_ = p2y_;
            has2_ = false;
        }
        d_.plot(mx, my, pen_);
        pen_ = 2;
    }
};

}  // namespace

ContourDrawing window_contour_drawing() {
    ContourDrawing d;
    d.ctrans = CTRANS;
    d.plot = PLOT;
    d.pltdig = [](float x, float y, float value, float size) { PLTDIG(x, y, value, size); };
    d.plttext = [](float x, float y, std::string_view text, float size) { PLTDTX(x, y, text, size); };
    return d;
}

void set_contour_drawing(ContourDrawing d) { drawing_slot() = std::move(d); }
void forget_contour_label_places() { label_places().clear(); }

bool take_label_place(float x, float y, float width, float value) {
    const LabelBox b = label_box(x, y, 0.5f * width, value);
    if (overlaps_a_label(b)) return false;
    keep_label_place(b);
    return true;
}
const ContourDrawing& contour_drawing() { return drawing_slot(); }

void draw_contour_line(std::span<float> x, std::span<float> y, bool from_scan, int32_t nc,
                       int32_t nr, int32_t ns, const ContourLabelSpec& label,
                       std::span<float> xs, std::span<float> ys, const ContourDrawing& d) {
    if (!d.ctrans || !d.plot) return;
    const auto n = int32_t(std::min(x.size(), y.size()));
    if (xs.size() < std::size_t(kContourRingSlots) || ys.size() < std::size_t(kContourRingSlots))
        return;
    for (int32_t k = 0; k < n; ++k) {
        x[std::size_t(k)] -= 1.0f;
        y[std::size_t(k)] -= 1.0f;
    }
    d.ctrans(x, y, n, nc, nr);
    if (n < 3) return;
    auto X = [&](int32_t k1) { return x[std::size_t(k1 - 1)]; };  // 1-based points
    auto Y = [&](int32_t k1) { return y[std::size_t(k1 - 1)]; };

    const bool closed = from_scan && std::fabs(X(1) - X(n)) < kCloseTolerance &&
                        std::fabs(Y(1) - Y(n)) < kCloseTolerance;

    // Label positions.
    const int32_t k = n < 5 ? n - 1 : (n < 20 ? (n + 1) / 2 : n / 3);
    const int32_t q = int64_t(nc) * int64_t(nr) > 100 ? k : k + 1;
    const float p1x = 0.5f * (X(q - 1) + X(q)), p1y = 0.5f * (Y(q - 1) + Y(q));
    bool has2 = false;
    float p2x = 0, p2y = 0;
    if (2 * k < n) {
        p2x = 0.5f * (X(2 * k - 1) + X(2 * k));
        p2y = 0.5f * (Y(2 * k - 1) + Y(2 * k));
        has2 = std::fabs(p2x - p1x) > kLabelSpacing * label.ht ||
               std::fabs(p2y - p1y) > kLabelSpacing * label.ht;
    }
    bool labels_on = std::fabs(label.ht) >= 1.0e-10f && bool(d.pltdig);
    float l1x = p1x, l1y = p1y;
    if (labels_on) {
        // A label place already taken by another label: the label moves to
        // the first free place along its line (the middle, the quarters,
        // then every point in turn), or is left out. A moved label stands
        // alone on its line.
        auto free_at = [&](float ax, float ay) { return !overlaps_a_label(label_box(ax, ay, label.width, label.value)); };
        const float spacing = kLabelSpacing * label.ht * float(std::max<int>(SCRNGEO.IYMAX, 1));
        const bool repeated = repeats_a_label(label_box(l1x, l1y, label.width, label.value), spacing);
        bool placed = !repeated && free_at(l1x, l1y);
        if (!placed && !repeated) {
            has2 = false;
            std::vector<int32_t> order{n / 2 + 1, n / 4 + 1, (3 * n) / 4 + 1};
            for (int32_t c = 2; c <= n; ++c) order.push_back(c);
            for (int32_t c : order) {
                if (c < 2 || c > n) continue;
                const float ax = 0.5f * (X(c - 1) + X(c)), ay = 0.5f * (Y(c - 1) + Y(c));
                if (ax < 0.0f || ax > 1.0f || ay < 0.0f || ay > 1.0f || !free_at(ax, ay)) continue;
                l1x = ax;
                l1y = ay;
                placed = true;
                break;
            }
        }
        if (placed) keep_label_place(label_box(l1x, l1y, label.width, label.value));
        if (has2 && placed && free_at(p2x, p2y)) {
            keep_label_place(label_box(p2x, p2y, label.width, label.value));
        } else {
            has2 = false;
        }
        labels_on = placed;
    }

    const int32_t w = 2 * std::clamp(ns, int32_t(1), int32_t(50)) + 1;
    Smoother sm(xs, ys, w, label, d);
    sm.set_labels(labels_on, l1x, l1y, has2, p2x, p2y);
    if (closed) sm.start_closed();

    const int32_t minsub = n > 5 ? 2 : std::max(ns, int32_t(1));
    auto feed_segment = [&](int32_t seg, float& px, float& py, auto&& add) {
        const float dx = X(seg + 1) - X(seg), dy = Y(seg + 1) - Y(seg);
        const int32_t nsub = std::max(minsub, int32_t(10.0f * (std::fabs(dx) + std::fabs(dy)) + 0.5f));
        const float sx = dx / float(nsub), sy = dy / float(nsub);
        for (int32_t s = 0; s < nsub; ++s) {
            px += sx;
            py += sy;
            if (!add(px, py)) return false;
        }
        return true;
    };

    float px = X(1), py = Y(1);
    auto add_all = [&](float ax, float ay) {
        sm.add(ax, ay, !closed, X(1), Y(1));
        return true;
    };
    add_all(px, py);
    for (int32_t seg = 1; seg < n; ++seg) feed_segment(seg, px, py, add_all);

    if (!closed) {
        sm.drain();
        return;
    }
    if (!sm.steady()) return;  // too short to fill the ring
    // Closed line: round again from the first segment for W more means.
    const int32_t target = sm.drawn() + w;
    auto add_more = [&](float ax, float ay) {
        sm.add(ax, ay, false, 0, 0);
        return sm.drawn() < target;
    };
    px = X(1);
    py = Y(1);
    for (int32_t round = 0; round < 2 && sm.drawn() < target; ++round) {  // W <= sub-points of one round
        for (int32_t seg = 1; seg < n && sm.drawn() < target; ++seg) {
            if (!feed_segment(seg, px, py, add_more)) break;
        }
        px = X(1);
        py = Y(1);
    }
}

}  // namespace zlv
