// The outline pass of the map background: the points of a map outline file
// are decoded, thinned, projected onto the displayed sub-area and gathered
// into runs, which go into the outline layer as a move and lines.
//
// A run ends at a pen-up point (after it), at a jump of more than 0.6 of
// the window width (a wrap at the date line: the far point is dropped), at
// a segment lying wholly beyond one edge of the window (the next run starts
// at its far end), at a segment crossing the whole window from one edge to
// the opposite one (its far end is dropped), and when 249 points are
// buffered.
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/unit_numbers.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "plot/map_background.h"
#include "plot/map_internal.h"
#include "plot/map_layers.h"
#include "plot/map_outlines.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv::mapbg {
namespace {

constexpr int kPairs = 250;          // points of one record
constexpr std::size_t kRunMax = 249;  // points of one run
constexpr float kWrapWidth = 0.6f;   // jump that counts as a wrap
constexpr int64_t kMaxOffEarthPerMille = 5;  // off-earth points a map file may hold

struct XY {
    float x = 0.0f, y = 0.0f;
};

// Run building over the mapped points of one map file.
class RunBuilder {
public:
    // One mapped point; penup: it ends its line.
    void add(XY p, bool penup) {
        if (have_prev_ && !prev_ended_ && std::fabs(p.x - prev_.x) > kWrapWidth) {
            flush();                 // wrap: the far point is dropped
            remember(p, penup);
            return;
        }
        if (!run_.empty()) {
            const XY& q = run_.back();
            if (beyond_same_edge(q, p)) {
                flush();             // the run ends; p starts the next one
            } else if (crosses_window(q, p)) {
                flush();             // p is dropped
                remember(p, penup);
                return;
            }
        }
        run_.push_back(p);
        if (penup) {
            flush();
        } else if (run_.size() >= kRunMax) {
            flush();
            run_.push_back(p);       // the next run goes on from here
        }
        remember(p, penup);
    }
    // Writes what is still buffered (the end of the file).
    void finish() { flush(); }
    // A point that ends its line but has no position.
    void end_line() {
        flush();
        prev_ended_ = true;
    }

private:
    void remember(XY p, bool penup) {
        prev_ = p;
        have_prev_ = true;
        prev_ended_ = penup;
    }
    static bool beyond_same_edge(XY a, XY b) {
        return (a.x < 0.0f && b.x < 0.0f) || (a.x > 1.0f && b.x > 1.0f) ||
               (a.y < 0.0f && b.y < 0.0f) || (a.y > 1.0f && b.y > 1.0f);
    }
    static bool crosses_window(XY a, XY b) {
        return (a.x < 0.0f && b.x > 1.0f) || (a.x > 1.0f && b.x < 0.0f) ||
               (a.y < 0.0f && b.y > 1.0f) || (a.y > 1.0f && b.y < 0.0f);
    }
    void flush() {
        if (run_.size() >= 2) {
            PLOTMP(run_[0].x, run_[0].y, 3);
            for (std::size_t k = 1; k < run_.size(); ++k) PLOTMP(run_[k].x, run_[k].y, 2);
        }
        run_.clear();
    }

    std::vector<XY> run_;
    XY prev_;
    bool have_prev_ = false;
    bool prev_ended_ = true;
};

}  // namespace

bool decode_point(MapKind kind, int32_t rawlat, int32_t rawlon, MapPoint& p) {
    const bool is_short = kind == MapKind::Short;
    const int32_t end = is_short ? 6666 : 666666;
    const int32_t limit = is_short ? 3000 : 30000;
    const int32_t offset = is_short ? 5000 : 50000;
    const float unit = is_short ? 0.1f : 0.01f;
    if (rawlat == end) return false;
    p.penup = rawlat >= limit || rawlat <= -limit;
    if (p.penup) rawlat = rawlat > 0 ? rawlat - offset : rawlat + offset;
    p.lat = float(rawlat) * unit;
    p.lon = float(rawlon) * unit;
    return true;
}

std::string map_file_refusal(const MapFileCount& c) {
    if (c.points == 0) return "NO OUTLINE POINTS";
    if (c.off_earth * 1000 > c.points * kMaxOffEarthPerMille)
        return std::to_string(c.off_earth) + " OF " + std::to_string(c.points) + " POINTS OFF THE EARTH";
    return {};
}

bool draw_map_file(std::string_view dos_path, MapKind kind, int32_t NT, const Mapper& m,
                   std::string& refusal) {
    refusal.clear();
    const int unit = zlv::unit::kHelpAndMaps;
    if (io::open(unit, {.file = std::string(dos_path),
                        .status = io::Status::Old,
                        .access = io::Access::Binary,
                        .form = io::Form::Unformatted,
                        .read_only = true}) != io::kOk) {
        io::close(unit);
        return false;
    }
    WTZLVMSG(227, dos_path, 2, 0);
    const int32_t recl = record_length(kind);
    const std::size_t width = kind == MapKind::Short ? 2 : 4;
    // The points are read whole first: a damaged file is refused before
    // any of it is drawn.
    std::vector<MapPoint> points;
    std::vector<std::size_t> record_ends;  // end of each record's points in `points`
    MapFileCount count;
    std::vector<char> rec(std::size_t(recl), 0);
    for (int64_t r = 0;; ++r) {
        std::size_t got = 0;
        const int st = io::read_bytes(unit, r * recl, rec, got);
        if ((st != io::kOk && st != io::kEof) || got == 0) break;
        // A short last record holds only the whole pairs it has.
        const int npairs = int(std::min<std::size_t>(kPairs, got / (2 * width)));
        int n = 0;
        for (; n < npairs; ++n) {
            const std::size_t at = std::size_t(n) * 2 * width;
            const int32_t rawlat = width == 2 ? le::get_i2(rec, at) : le::get_i4(rec, at);
            const int32_t rawlon = width == 2 ? le::get_i2(rec, at + 2) : le::get_i4(rec, at + 4);
            MapPoint p;
            if (!decode_point(kind, rawlat, rawlon, p)) break;
            points.push_back(p);
            if (std::fabs(p.lat) > 90.0f || std::fabs(p.lon) > 360.0f) ++count.off_earth;
        }
        if (n == 0) break;  // a record that begins with the end code ends the file
        record_ends.push_back(points.size());
        if (got < rec.size()) break;  // the file ends inside this record
    }
    io::close(unit);
    count.points = int64_t(points.size());
    refusal = map_file_refusal(count);
    if (!refusal.empty()) return true;

    if (NT < 1) NT = 1;
    RunBuilder runs;
    bool prev_ended = true;
    // Thinning counts the points of each record from 1.
    std::size_t start = 0;
    for (const std::size_t end : record_ends) {
        const std::size_t n = end - start;
        for (std::size_t j = 1; j <= n; ++j) {
            const MapPoint& p = points[start + j - 1];
            const bool keep = prev_ended || p.penup || j == n || NT == 1 || int32_t(j) % NT == 1;
            if (!keep) continue;
            prev_ended = p.penup;
            // Damaged values: no position, but a pen-up still ends the line.
            if (std::fabs(p.lat) > 90.0f || std::fabs(p.lon) > 360.0f) {
                if (p.penup) runs.end_line();
                continue;
            }
            XY q;
            if (!m.to_unit(p.lat, p.lon, q.x, q.y)) {
                if (p.penup) runs.end_line();
                continue;
            }
            runs.add(q, p.penup);
        }
        start = end;
    }
    runs.finish();
    return true;
}

}  // namespace zlv::mapbg

namespace zlv {

void MAPFILEREAD(std::array<Text<80>, 20>& NAMES, int32_t& N, int32_t& IERR) {
    const int unit = zlv::unit::kLists;
    N = 0;
    if (io::open_text(unit, "USER\\MAPFILE.DAT", io::Status::Old) != io::kOk) {
        io::close(unit);
        mapbg::console_and_log(" ****ERROR OPENING MAPFILE.DAT");
        TWAIT(-3);
        IERR = 1;
        return;
    }
    for (auto& n : NAMES) n.clear_blank();
    std::string line;
    while (io::read_line(unit, line) == io::kOk) {
        std::string name = line.substr(0, std::min<std::size_t>(line.size(), 80));
        const std::size_t a = name.find_first_not_of(" \t");
        const std::size_t b = name.find_last_not_of(" \t\r");
        if (a == std::string::npos) continue;  // blank line
        name = name.substr(a, b - a + 1);
        // The names become paths in the data folder: plain names only (which
        // also keeps them within the 75 characters a path leaves).
        if (!plat::is_plain_name(name)) {
            runlog(" MAPFILE.DAT: NOT A PLAIN FILE NAME - " + name.substr(0, 75));
            continue;
        }
        if (N >= int32_t(NAMES.size())) {
            runlog(" MAPFILE.DAT: MORE THAN 20 MAP FILES - THE REST IS NOT READ");
            break;
        }
        NAMES[std::size_t(N)] = "DATA\\" + name;
        ++N;
    }
    io::close(unit);
    // A list that names no usable map file draws the world map instead
    // (the caller's fallback for a list that cannot be read), said here.
    if (N == 0) {
        runlog(" MAPFILE.DAT NAMES NO USABLE MAP FILE - DATA\\WORLD.MAP USED");
        IERR = 1;
        return;
    }
    IERR = 0;
}

}  // namespace zlv
