// The plan-view display window of a converted sample, computed from
// outside: the area the run left in "INITMAP.CRD" put through PROJ by the
// rule of the area set-up, in full-grid columns and rows; with it a pixel
// of a picture or a plot page maps back to a grid position.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/proj_tool.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {

// A grid and its projection as PROJ knows it: arguments, the first grid
// point (east longitude) and the mesh length in metres; positions are
// 1-based columns and rows, rows counted south to north. Without PROJ
// arguments the grid is one of latitude and longitude, the mesh in degrees.
struct GridProj {
    std::vector<std::string> proj;
    double lat1, lon1_east, mesh;
    double orient_west;  // reference meridian, west positive
};

struct GridPos {
    double col = 0, row = 0;
    bool ok = false;
};

inline std::vector<GridPos> to_grid(const GridProj& g, const std::vector<std::array<double, 2>>& latlon) {
    std::vector<GridPos> res;
    if (g.proj.empty()) {
        for (const auto& p : latlon)
            res.push_back({std::fmod(p[1] - g.lon1_east + 720.0, 360.0) / g.mesh + 1.0,
                           (p[0] - g.lat1) / g.mesh + 1.0, true});
        return res;
    }
    std::vector<test::XY> in{{g.lon1_east, g.lat1, true}};
    for (const auto& p : latlon) {
        // A latitude past the pole (the window's north edge of a polar
        // area) lies on the meridian opposite, as the projections take it.
        if (p[0] > 90.0) in.push_back({p[1] + 180.0, 180.0 - p[0], true});
        else if (p[0] < -90.0) in.push_back({p[1] + 180.0, -180.0 - p[0], true});
        else in.push_back({p[1], p[0], true});
    }
    const auto out = test::run_tool("proj", g.proj, in);
    if (out.size() != in.size() || !out[0].ok) return res;
    for (std::size_t i = 1; i < out.size(); ++i)
        res.push_back({(out[i].a - out[0].a) / g.mesh + 1.0, (out[i].b - out[0].b) / g.mesh + 1.0,
                       out[i].ok});
    return res;
}

// The plot window of a plan-view area in full-grid units, by the rule of
// the area set-up, with PROJ for every position.
struct Window {
    double xl = 0, yl = 0, xr = 0, yr = 0;
};

inline bool plan_window(const GridProj& g, double lat, double lon_west, double dist, Window& w) {
    const double h = dist / 2.0;
    const double ref = -g.orient_west;
    const auto p = to_grid(g, {{lat, -lon_west}, {lat, ref}, {lat + 1.35 * h, ref}, {lat - h, ref}});
    if (p.size() != 4) return false;
    const double xc = p[0].col, yc = p[0].row, ym = p[1].row, yn = p[2].row, ys = p[3].row;
    w = {xc - 0.665 * (yn - ys), yc - (ym - ys), xc + 0.665 * (yn - ys), yc + (yn - ym)};
    return true;
}

inline bool read_area(const Home& home, double& lat, double& lon, double& dist) {
    std::istringstream in(home.read("INITMAP.CRD"));
    return bool(in >> lat >> lon >> dist);
}

// A pixel (column, row from the top) of a 1024 x 768 picture as a full-grid
// position through the window W.
inline GridPos pixel_to_grid(const Window& w, double px, double py, int ixmax = 1023,
                             int iymax = 767) {
    return {w.xl + px / ixmax * (w.xr - w.xl), w.yl + (iymax - py) / iymax * (w.yr - w.yl), true};
}

}  // namespace zlv::e2e
