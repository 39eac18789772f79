// Spherical forms of the four projections of the grid files (Snyder 1987,
// "Map Projections - A Working Manual", USGS PP 1395: polar stereographic
// eqs. 21-1 to 21-4, Lambert conformal conic 15-1 to 15-5, Mercator 7-1 to
// 7-4; south polar aspect 21-9 to 21-11), origin at the pole (or at the
// first point for Mercator), sphere of 6371.2 km. Grid coordinates count
// from 1 at the first stored point.
//
// Polar planes, Delta the longitude east of the orientation meridian and
// rho the distance from the pole:
//   north: x =  rho sin Delta, y = -rho cos Delta
//   south: x = -rho sin Delta, y = -rho cos Delta  (Snyder's south aspect
//          turned half a turn, as the program's projection has it)
#include "gridwrite/map_grid.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zlv::gridwrite {
namespace {

constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kTrueLatPolar = 60.0;  // polar grids are true at 60 N (60 S)

// Sign of the polar grid's hemisphere: 1 north, -1 south.
double hemisphere(const GridDef& g) { return g.south_pole ? -1.0 : 1.0; }

double wrap180(double a) {
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
    return a;
}
int32_t milli(double deg) { return static_cast<int32_t>(std::lround(deg * 1000.0)); }
int32_t milli_lon(double deg) { return milli(wrap180(deg)); }

// Lambert cone constant n and the factor F (Snyder 15-3, 15-2).
void lambert_cone(const GridDef& g, double& n, double& f) {
    double p1 = g.latin1 * kRad, p2 = g.latin2 * kRad;
    if (std::fabs(g.latin1 - g.latin2) < 1e-9) {
        n = std::sin(p1);
    } else {
        n = std::log(std::cos(p1) / std::cos(p2)) /
            std::log(std::tan(std::numbers::pi / 4 + p2 / 2) / std::tan(std::numbers::pi / 4 + p1 / 2));
    }
    f = std::cos(p1) * std::pow(std::tan(std::numbers::pi / 4 + p1 / 2), n) / n;
}

// Projection plane coordinates (metres) of an earth point.
void earth_to_plane(const GridDef& g, double lat, double lon, double& x, double& y) {
    const double R = kEarthRadiusM;
    switch (g.proj) {
        case Projection::Polar: {
            const double h = hemisphere(g);
            double rho = R * (1 + std::sin(kTrueLatPolar * kRad)) * std::cos(lat * kRad) /
                         (1 + h * std::sin(lat * kRad));
            double d = wrap180(lon - g.lov) * kRad;
            x = h * rho * std::sin(d);
            y = -rho * std::cos(d);
            break;
        }
        case Projection::Lambert: {
            double n = 0, f = 0;
            lambert_cone(g, n, f);
            double rho = R * f / std::pow(std::tan(std::numbers::pi / 4 + lat * kRad / 2), n);
            double t = n * wrap180(lon - g.lov) * kRad;
            x = rho * std::sin(t);
            y = -rho * std::cos(t);
            break;
        }
        case Projection::Mercator: {
            double k = R * std::cos(g.latin1 * kRad);
            x = k * wrap180(lon - g.lon1) * kRad;
            y = k * std::log(std::tan(std::numbers::pi / 4 + lat * kRad / 2));
            break;
        }
        case Projection::LatLon:
            x = lon;
            y = lat;
            break;
    }
}

// The values of a field are running sums along the rows (and down the first
// column), so one jump of 360 degrees would widen the increment range of the
// whole field and cost it its precision. Longitudes are made continuous along
// that path and then shifted by one multiple of 360 for all points, so that
// as many as possible lie within -180..180.
void unwrap_longitudes(std::vector<float>& lon, int nx, int ny) {
    std::vector<double> v(lon.begin(), lon.end());
    auto near = [](double x, double ref) {
        while (x - ref > 180.0) x -= 360.0;
        while (x - ref < -180.0) x += 360.0;
        return x;
    };
    for (int j = 0; j < ny; ++j) {
        size_t row = static_cast<size_t>(j) * nx;
        if (j > 0) v[row] = near(v[row], v[row - static_cast<size_t>(nx)]);
        for (int i = 1; i < nx; ++i) v[row + i] = near(v[row + i], v[row + i - 1]);
    }
    int best_k = 0;
    size_t best_n = 0;
    for (int k = -3; k <= 3; ++k) {
        size_t n = 0;
        for (double x : v) n += (x + 360.0 * k > -180.0 && x + 360.0 * k <= 180.0) ? 1 : 0;
        if (n >= best_n) { best_n = n; best_k = k; }  // ties: the larger shift
    }
    for (size_t k = 0; k < v.size(); ++k) lon[k] = static_cast<float>(v[k] + 360.0 * best_k);
}

}  // namespace

std::string check_grid(const GridDef& g) {
    if (g.nx < 2 || g.ny < 2) return "the grid needs at least 2 columns and 2 rows";
    switch (g.proj) {
        case Projection::LatLon:
            if (!(g.dlon > 0) || !(g.dlat > 0)) return "latitude/longitude increments must be positive";
            if (g.lat1 < -90.0001 || g.lat1 + (g.ny - 1) * g.dlat > 90.0001)
                return "latitudes beyond the poles";
            break;
        case Projection::Mercator:
            if (!(std::fabs(g.latin1) < 89) || !(g.dx > 0) || !(g.dy > 0)) return "bad Mercator parameters";
            break;
        case Projection::Lambert:
            if (!(g.latin1 > 0) || !(g.latin2 > 0)) return "only northern Lambert conformal grids are supported";
            if (!(g.dx > 0) || !(g.dy > 0)) return "grid lengths must be positive";
            break;
        case Projection::Polar:
            if (!(g.dx > 0) || !(g.dy > 0)) return "grid lengths must be positive";
            if (!(hemisphere(g) * g.lat1 > -89.9))
                return g.south_pole ? "first point too close to the north pole"
                                    : "first point too close to the south pole";
            break;
    }
    return {};
}

std::array<int32_t, 100> gds_words(const GridDef& g) {
    std::array<int32_t, 100> w{};
    auto W = [&](int k) -> int32_t& { return w[static_cast<size_t>(k - 1)]; };
    W(2) = g.nx;
    W(3) = g.ny;
    const int32_t flags = g.uv_grid_relative ? 8 : 0;
    switch (g.proj) {
        case Projection::LatLon:
            W(1) = 0;
            W(4) = milli(g.lat1 + (g.ny - 1) * g.dlat);  // northern row
            W(5) = milli_lon(g.lon1);
            W(6) = 128;
            W(7) = milli(g.lat1);                        // southern row: row 1
            W(8) = milli_lon(g.lon1 + (g.nx - 1) * g.dlon);
            W(9) = milli(g.dlon);
            W(10) = milli(g.dlat);
            W(11) = 0;
            break;
        case Projection::Mercator: {
            double lat_last = 0, lon_last = 0;
            grid_to_earth(g, g.nx, g.ny, lat_last, lon_last);
            W(1) = 1;
            W(4) = milli(g.lat1);
            W(5) = milli_lon(g.lon1);
            W(6) = 128 | flags;
            W(7) = milli(lat_last);
            W(8) = milli_lon(lon_last);
            W(9) = milli(g.latin1);
            W(11) = 64;
            W(12) = static_cast<int32_t>(std::lround(g.dx));
            W(13) = static_cast<int32_t>(std::lround(g.dy));
            break;
        }
        case Projection::Lambert:
            W(1) = 3;
            W(4) = milli(g.lat1);
            W(5) = milli_lon(g.lon1);
            W(6) = flags;
            W(7) = milli_lon(g.lov);
            W(8) = static_cast<int32_t>(std::lround(g.dx));
            W(9) = static_cast<int32_t>(std::lround(g.dy));
            W(10) = 0;
            W(11) = 64;
            W(12) = milli(g.latin1);
            W(13) = milli(g.latin2);
            break;
        case Projection::Polar:
            W(1) = 5;
            W(4) = milli(g.lat1);
            W(5) = milli_lon(g.lon1);
            W(6) = flags;
            W(7) = milli_lon(g.lov);
            W(8) = static_cast<int32_t>(std::lround(g.dx));
            W(9) = static_cast<int32_t>(std::lround(g.dy));
            W(10) = g.south_pole ? 128 : 0;  // projection centre: the south pole
            W(11) = 64;
            break;
    }
    return w;
}

void grid_to_earth(const GridDef& g, double x, double y, double& lat, double& lon) {
    const double R = kEarthRadiusM;
    if (g.proj == Projection::LatLon) {
        lat = g.lat1 + (y - 1) * g.dlat;
        lon = g.lon1 + (x - 1) * g.dlon;
        return;
    }
    double x1 = 0, y1 = 0;
    earth_to_plane(g, g.lat1, g.lon1, x1, y1);
    const double px = x1 + (x - 1) * g.dx, py = y1 + (y - 1) * g.dy;
    switch (g.proj) {
        case Projection::Polar: {
            const double h = hemisphere(g);
            double rho = std::hypot(px, py);
            lon = g.lov + std::atan2(h * px, -py) / kRad;
            lat = h * (90.0 - 2.0 * std::atan(rho / (R * (1 + std::sin(kTrueLatPolar * kRad)))) / kRad);
            break;
        }
        case Projection::Lambert: {
            double n = 0, f = 0;
            lambert_cone(g, n, f);
            double rho = std::hypot(px, py);
            lon = g.lov + std::atan2(px, -py) / n / kRad;
            lat = (rho <= 0) ? 90.0 : 2.0 * std::atan(std::pow(R * f / rho, 1.0 / n)) / kRad - 90.0;
            break;
        }
        case Projection::Mercator: {
            double k = R * std::cos(g.latin1 * kRad);
            lon = g.lon1 + (px / k) / kRad;
            lat = 2.0 * std::atan(std::exp(py / k)) / kRad - 90.0;
            break;
        }
        case Projection::LatLon: break;
    }
    lon = wrap180(lon);
}

double map_factor(const GridDef& g, double lat) {
    const double c = std::cos(lat * kRad);
    switch (g.proj) {
        case Projection::Polar:
            return (1 + std::sin(kTrueLatPolar * kRad)) / (1 + hemisphere(g) * std::sin(lat * kRad));
        case Projection::Lambert: {
            double n = 0, f = 0;
            lambert_cone(g, n, f);
            double rho = kEarthRadiusM * f / std::pow(std::tan(std::numbers::pi / 4 + lat * kRad / 2), n);
            return (c > 1e-12) ? n * rho / (kEarthRadiusM * c) : 1e12;
        }
        case Projection::Mercator:
            return std::cos(g.latin1 * kRad) / std::max(c, 1e-12);
        case Projection::LatLon:
            return 1.0;
    }
    return 1.0;
}

double grid_rotation(const GridDef& g, double lon) {
    switch (g.proj) {
        // North: +y points to the pole at Delta = 0 and turns with Delta.
        // South: +y points to the pole too, which is due south at Delta = 0,
        // and turns against Delta.
        case Projection::Polar:
            return g.south_pole ? wrap180(180.0 - (lon - g.lov)) : wrap180(lon - g.lov);
        case Projection::Lambert: {
            double n = 0, f = 0;
            lambert_cone(g, n, f);
            return n * wrap180(lon - g.lov);
        }
        case Projection::Mercator:
        case Projection::LatLon: return 0.0;
    }
    return 0.0;
}

MapFields map_fields(const GridDef& g) {
    MapFields m;
    const size_t n = static_cast<size_t>(g.nx) * static_cast<size_t>(g.ny);
    m.alat.resize(n);
    m.alon.resize(n);
    m.ffff.resize(n);
    m.dmap.resize(n);
    m.edir.resize(n);
    for (int j = 1; j <= g.ny; ++j) {
        for (int i = 1; i <= g.nx; ++i) {
            size_t k = static_cast<size_t>(j - 1) * g.nx + (i - 1);
            double lat = 0, lon = 0;
            grid_to_earth(g, i, j, lat, lon);
            m.alat[k] = static_cast<float>(lat);
            m.alon[k] = static_cast<float>(wrap180(-lon));  // west positive
            m.ffff[k] = static_cast<float>(2.0 * kOmega * std::sin(lat * kRad));
            double d = 0;
            if (g.proj == Projection::LatLon) {
                // Spacing along the row; at a pole the width half a row away.
                double c = std::max(std::cos(lat * kRad), std::sin(0.5 * g.dlat * kRad));
                d = kEarthRadiusM * g.dlon * kRad * c;
            } else {
                d = g.dx / map_factor(g, lat);
            }
            m.dmap[k] = static_cast<float>(d);
            m.edir[k] = static_cast<float>(grid_rotation(g, lon));
        }
    }
    unwrap_longitudes(m.alon, g.nx, g.ny);
    return m;
}

void rotate_winds_to_grid(const GridDef& g, std::vector<float>& u, std::vector<float>& v) {
    if (g.proj == Projection::LatLon || g.proj == Projection::Mercator) return;
    for (int j = 1; j <= g.ny; ++j) {
        for (int i = 1; i <= g.nx; ++i) {
            size_t k = static_cast<size_t>(j - 1) * g.nx + (i - 1);
            if (k >= u.size() || k >= v.size()) return;
            if (!(std::fabs(u[k]) < 1e25F) || !(std::fabs(v[k]) < 1e25F)) continue;
            double lat = 0, lon = 0;
            grid_to_earth(g, i, j, lat, lon);
            double a = grid_rotation(g, lon) * kRad;
            double ue = u[k], ve = v[k];
            u[k] = static_cast<float>(ue * std::cos(a) - ve * std::sin(a));
            v[k] = static_cast<float>(ue * std::sin(a) + ve * std::cos(a));
        }
    }
}

GridDef ncep_grid_211() {
    GridDef g;
    g.proj = Projection::Lambert;
    g.nx = 93;
    g.ny = 65;
    g.lat1 = 12.19;
    g.lon1 = -133.459;
    g.dx = g.dy = 81271;
    g.lov = -95;
    g.latin1 = g.latin2 = 25;
    return g;
}

}  // namespace zlv::gridwrite
