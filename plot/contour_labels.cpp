// Drawing of one traced contour line: mapping to the unit square, the
// closure test, the two label positions, the running-mean smoothing through
// a ring of 101 sub-points and the gaps where the level's number is written.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "plot/contour.h"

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
    return d;
}

void set_contour_drawing(ContourDrawing d) { drawing_slot() = std::move(d); }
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
    const bool labels_on = std::fabs(label.ht) >= 1.0e-10f && bool(d.pltdig);

    const int32_t w = 2 * std::clamp(ns, int32_t(1), int32_t(50)) + 1;
    Smoother sm(xs, ys, w, label, d);
    sm.set_labels(labels_on, p1x, p1y, has2, p2x, p2y);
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
