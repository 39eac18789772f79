// GRIB messages through the ecCodes C API (see grib_messages.h).
//
// Scanning: ecCodes gives the values in the message's scanning order
// (iScansNegatively, jScansPositively, jPointsAreConsecutive); they are
// stored here with i running west to east fastest and j south to north.
// A south polar stereographic grid is stored turned half a turn, i along
// GRIB's -x and j along -y, as the program's projection lays southern grids
// out (gridwrite/map_grid.h): as if the message scanned the other way in
// both directions.
#include "grib2grid/grib_messages.h"

#include <eccodes.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <memory>

namespace zlv::grib2grid {
namespace {

using gridwrite::GridDef;
using gridwrite::Projection;

constexpr float kMissing = 9.9e31F;
constexpr double kRad = 3.14159265358979323846 / 180.0;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
struct HandleDeleter {
    void operator()(codes_handle* h) const { codes_handle_delete(h); }
};

long get_long(codes_handle* h, const char* key, long fallback = 0) {
    long v = fallback;
    if (codes_get_long(h, key, &v) != 0) return fallback;
    return v;
}
double get_double(codes_handle* h, const char* key, double fallback = 0) {
    double v = fallback;
    if (codes_get_double(h, key, &v) != 0) return fallback;
    return v;
}
std::string get_string(codes_handle* h, const char* key) {
    char buf[256] = {};
    size_t len = sizeof buf;
    if (codes_get_string(h, key, buf, &len) != 0) return {};
    return std::string(buf);
}
bool defined(codes_handle* h, const char* key) { return codes_is_defined(h, key) != 0; }

// A polar stereographic grid centred on the south pole.
bool south_polar(codes_handle* h) {
    return get_string(h, "gridType") == "polar_stereographic" &&
           (get_long(h, "projectionCentreFlag") & 128) != 0;
}

// The order in which the message gives its points, as the stored grid sees
// it (turned half a turn on a south polar grid).
struct Scan {
    bool i_neg = false, j_pos = true, j_cons = false;
};
Scan scan_of(codes_handle* h) {
    Scan s;
    s.i_neg = get_long(h, "iScansNegatively") != 0;
    s.j_pos = get_long(h, "jScansPositively") != 0;
    s.j_cons = get_long(h, "jPointsAreConsecutive") != 0;
    if (south_polar(h)) {
        s.i_neg = !s.i_neg;
        s.j_pos = !s.j_pos;
    }
    return s;
}

// Index in the message's scanning order of stored point (i, j), both from 0
// (i west to east and j south to north, or turned as Scan says).
size_t source_index(size_t i, size_t j, size_t nx, size_t ny, const Scan& s) {
    const size_t ii = s.i_neg ? nx - 1 - i : i;
    const size_t jj = s.j_pos ? j : ny - 1 - j;
    return s.j_cons ? ii * ny + jj : jj * nx + ii;
}

// The earth of the message. A sphere gives its radius. An ellipsoid is
// replaced by its conformal sphere at the grid's reference latitude, which
// keeps the grid lengths there; elsewhere the points drift by up to a few
// tenths of a degree, which the position check reports. False with the
// problem noted when the message gives no usable size.
bool read_earth(codes_handle* h, double ref_lat, GribMessage& m) {
    m.earth_oblate = get_long(h, "earthIsOblate") != 0;
    if (!m.earth_oblate) {
        const double r = get_double(h, "radius", 0);
        if (!(r > 1.0e6 && r < 1.0e8)) {
            m.grid_problem = "the message gives no usable earth radius";
            return false;
        }
        m.earth_radius_m = r;
        return true;
    }
    const double a = get_double(h, "earthMajorAxisInMetres", 0);
    const double b = get_double(h, "earthMinorAxisInMetres", 0);
    if (!(a > 1.0e6 && a < 1.0e8 && b > 0.9 * a && b <= a)) {
        m.grid_problem = "the message gives no usable earth ellipsoid";
        return false;
    }
    const double e2 = 1.0 - (b * b) / (a * a);
    const double s = std::sin(ref_lat * kRad);
    m.earth_radius_m = a * std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);
    return true;
}

// Grid definition with point (1, 1) at the first stored point: the
// south-west corner (on a south polar grid, turned, the corner farthest
// along GRIB's x and y).
void read_grid(codes_handle* h, GribMessage& m) {
    GridDef& g = m.grid;
    const std::string type = get_string(h, "gridType");
    const Scan scan = scan_of(h);
    const bool i_neg = scan.i_neg, j_pos = scan.j_pos;
    const double lat_first = get_double(h, "latitudeOfFirstGridPointInDegrees");
    const double lon_first = get_double(h, "longitudeOfFirstGridPointInDegrees");
    if (get_long(h, "alternativeRowScanning") != 0) {
        m.grid_problem = "alternating row scanning is not supported";
        return;
    }
    if (type == "regular_ll") {
        g.proj = Projection::LatLon;
        g.nx = static_cast<int>(get_long(h, "Ni"));
        g.ny = static_cast<int>(get_long(h, "Nj"));
        const double lat_last = get_double(h, "latitudeOfLastGridPointInDegrees");
        const double lon_last = get_double(h, "longitudeOfLastGridPointInDegrees");
        g.dlon = get_double(h, "iDirectionIncrementInDegrees");
        g.dlat = get_double(h, "jDirectionIncrementInDegrees");
        if (g.ny > 1 && !(g.dlat > 0)) g.dlat = std::fabs(lat_last - lat_first) / (g.ny - 1);
        if (g.nx > 1 && !(g.dlon > 0)) {
            double span = std::fmod(std::fabs(lon_last - lon_first) + 360.0, 360.0);
            g.dlon = span / (g.nx - 1);
        }
        g.lat1 = std::min(lat_first, lat_last);
        g.lon1 = i_neg ? lon_last : lon_first;
        g.uv_grid_relative = true;
        // Only reported: the positions of these grids do not depend on it.
        read_earth(h, 0, m);
        m.grid_problem.clear();
    } else if (type == "lambert" || type == "polar_stereographic" || type == "mercator") {
        g.nx = static_cast<int>(get_long(h, "Nx", get_long(h, "Ni")));
        g.ny = static_cast<int>(get_long(h, "Ny", get_long(h, "Nj")));
        g.lat1 = lat_first;
        g.lon1 = lon_first;
        if (type == "lambert") {
            g.proj = Projection::Lambert;
            g.lov = get_double(h, "LoVInDegrees");
            g.latin1 = get_double(h, "Latin1InDegrees");
            g.latin2 = get_double(h, "Latin2InDegrees", g.latin1);
            g.dx = get_double(h, "DxInMetres");
            g.dy = get_double(h, "DyInMetres");
            if (!read_earth(h, 0.5 * (g.latin1 + g.latin2), m)) return;
        } else if (type == "polar_stereographic") {
            g.proj = Projection::Polar;
            g.south_pole = south_polar(h);
            g.lov = get_double(h, "orientationOfTheGridInDegrees");
            // The file's polar grids are true at 60 N (60 S on a southern
            // grid): scale the grid length from the message's true latitude
            // (GRIB 1 gives none: 60 of the grid's hemisphere).
            const double pole_side = g.south_pole ? -1.0 : 1.0;
            double lad = defined(h, "LaDInDegrees") ? get_double(h, "LaDInDegrees", 60.0 * pole_side)
                                                    : 60.0 * pole_side;
            double k = (1 + std::sin(60.0 * kRad)) / (1 + std::sin(pole_side * lad * kRad));
            g.dx = get_double(h, "DxInMetres") * k;
            g.dy = get_double(h, "DyInMetres") * k;
            if (!read_earth(h, lad, m)) return;
        } else {
            g.proj = Projection::Mercator;
            g.latin1 = get_double(h, "LaDInDegrees");
            g.dx = get_double(h, "DiInMetres");
            g.dy = get_double(h, "DjInMetres");
            if (!read_earth(h, g.latin1, m)) return;
        }
        // The program projects every grid on its own sphere. Distances in
        // the projection plane grow in proportion to the earth's radius, so
        // the mesh scaled by the ratio of the radii puts every point where
        // it lies on the earth of the message.
        const double to_program = gridwrite::kEarthRadiusM / m.earth_radius_m;
        g.dx *= to_program;
        g.dy *= to_program;
        g.uv_grid_relative = true;
        // The first point of the message may be another corner.
        if (i_neg || !j_pos) {
            double lat = 0, lon = 0;
            gridwrite::grid_to_earth(g, i_neg ? 2 - g.nx : 1, j_pos ? 1 : 2 - g.ny, lat, lon);
            g.lat1 = lat;
            g.lon1 = lon;
        }
    } else {
        m.grid_problem = "grid type " + type + " is not supported";
        return;
    }
    if (g.lon1 > 180.0) g.lon1 -= 360.0;
    if (std::string why = gridwrite::check_grid(g); !why.empty()) {
        m.grid_problem = why;
        return;
    }
    m.grid_ok = true;
}

// ecCodes' messages go to standard error, except while a position check
// asks for positions ecCodes may not compute (an ellipsoid on a polar
// stereographic grid): the check then reports nothing measured.
bool g_quiet_eccodes = false;
void log_eccodes(const codes_context*, int level, const char* text) {
    if (g_quiet_eccodes || level == CODES_LOG_DEBUG) return;
    std::fprintf(stderr, "zlvgrib2grid: ecCodes: %s\n", text);
}

// Largest distance, in degrees of arc, between the points of the grid as
// gridwrite places them (the program's projection arithmetic) and the
// positions ecCodes gives for the message; -1 when ecCodes gives none.
double position_error(codes_handle* h, const GridDef& g) {
    size_t n = 0;
    if (codes_get_size(h, "values", &n) != 0) return -1;
    const size_t nx = static_cast<size_t>(g.nx), ny = static_cast<size_t>(g.ny);
    if (n != nx * ny) return -1;
    std::vector<double> lat(n), lon(n), val(n);
    g_quiet_eccodes = true;
    const int got = codes_grib_get_data(h, lat.data(), lon.data(), val.data());
    g_quiet_eccodes = false;
    if (got != 0) return -1;
    const Scan scan = scan_of(h);
    double worst = 0;
    for (size_t j = 0; j < ny; ++j) {
        for (size_t i = 0; i < nx; ++i) {
            double la = 0, lo = 0;
            gridwrite::grid_to_earth(g, static_cast<double>(i + 1), static_cast<double>(j + 1), la, lo);
            const size_t k = source_index(i, j, nx, ny, scan);
            // Haversine: well conditioned for the small distances sought.
            const double p1 = la * kRad, p2 = lat[k] * kRad;
            const double dl = std::remainder(lo - lon[k], 360.0) * kRad;
            const double sp = std::sin(0.5 * (p2 - p1)), sl = std::sin(0.5 * dl);
            const double a = sp * sp + std::cos(p1) * std::cos(p2) * sl * sl;
            worst = std::max(worst, 2.0 * std::asin(std::min(1.0, std::sqrt(a))) / kRad);
        }
    }
    return worst;
}

}  // namespace

bool read_grib_file(const std::string& path, std::vector<GribMessage>& out, std::string& error) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    // NCEP writes u and v as two fields of one GRIB 2 message.
    codes_grib_multi_support_on(nullptr);
    codes_context_set_logging_proc(codes_context_get_default(), log_eccodes);
    bool checked = false;
    GridDef checked_grid;
    double checked_error = -1;
    for (int count = 1;; ++count) {
        int err = 0;
        std::unique_ptr<codes_handle, HandleDeleter> h(
            codes_handle_new_from_file(nullptr, f.get(), PRODUCT_GRIB, &err));
        if (!h) {
            if (err != 0) {
                error = "message " + std::to_string(count) + " of " + path + ": " + codes_get_error_message(err);
                return false;
            }
            break;  // end of file
        }
        GribMessage m;
        m.key.short_name = get_string(h.get(), "shortName");
        m.key.type_of_level = get_string(h.get(), "typeOfLevel");
        m.key.level = get_double(h.get(), "level");
        m.key.top = get_double(h.get(), "topLevel");
        m.key.bottom = get_double(h.get(), "bottomLevel");
        // Edition 2 gives pressure layers in Pa; edition 1 gives them in
        // hPa, height layers in hm and sigma in 1/10000.
        const long edition = get_long(h.get(), "edition", 2);
        const std::string& tl = m.key.type_of_level;
        if (tl == "pressureFromGroundLayer" && edition == 2) {
            m.key.top *= 0.01;
            m.key.bottom *= 0.01;
        } else if (tl == "heightAboveGroundLayer" && edition == 1) {
            m.key.top *= 100.0;
            m.key.bottom *= 100.0;
        } else if (tl == "sigma" && edition == 1) {
            m.key.level *= 1.0e-4;
        }
        m.key.start_step = get_long(h.get(), "startStep");
        m.key.end_step = get_long(h.get(), "endStep");
        m.data_date = get_long(h.get(), "dataDate");
        m.data_time = get_long(h.get(), "dataTime");
        // ecCodes names the flag for some grid templates only (not for GRIB 2
        // polar stereographic grids); bit value 8 of the resolution and
        // component flags is the same flag in both editions.
        if (defined(h.get(), "uvRelativeToGrid"))
            m.uv_relative_to_grid = get_long(h.get(), "uvRelativeToGrid", 1) != 0;
        else if (defined(h.get(), "resolutionAndComponentFlags"))
            m.uv_relative_to_grid = (get_long(h.get(), "resolutionAndComponentFlags") & 8) != 0;
        if (map_grib_field(m.key)) {
            read_grid(h.get(), m);
            if (m.grid_ok) {
                size_t n = 0;
                codes_get_size(h.get(), "values", &n);
                const size_t nx = static_cast<size_t>(m.grid.nx), ny = static_cast<size_t>(m.grid.ny);
                if (n != nx * ny) {
                    m.grid_ok = false;
                    m.grid_problem = "value count does not match the grid";
                } else {
                    std::vector<double> raw(n);
                    if (codes_get_double_array(h.get(), "values", raw.data(), &n) != 0) {
                        error = "cannot decode the values of message " + std::to_string(count);
                        return false;
                    }
                    const bool bitmap = get_long(h.get(), "bitmapPresent") != 0;
                    const double missing = get_double(h.get(), "missingValue", 9999);
                    const Scan scan = scan_of(h.get());
                    m.values.assign(n, 0.0F);
                    for (size_t j = 0; j < ny; ++j) {
                        for (size_t i = 0; i < nx; ++i) {
                            double val = raw[source_index(i, j, nx, ny, scan)];
                            if (bitmap && val == missing) {
                                m.values[j * nx + i] = kMissing;
                                ++m.missing_points;
                            } else {
                                m.values[j * nx + i] = static_cast<float>(val);
                            }
                        }
                    }
                    // Positions are checked once for every new grid.
                    if (!checked || !same_grid(m.grid, checked_grid)) {
                        checked_error = position_error(h.get(), m.grid);
                        checked_grid = m.grid;
                        checked = true;
                    }
                    m.position_error_deg = checked_error;
                }
            }
        }
        out.push_back(std::move(m));
    }
    return true;
}

bool same_grid(const GridDef& a, const GridDef& b) {
    auto near = [](double x, double y) { return std::fabs(x - y) < 1e-4; };
    return a.proj == b.proj && a.south_pole == b.south_pole && a.nx == b.nx && a.ny == b.ny &&
           near(a.lat1, b.lat1) && near(a.lon1, b.lon1) && near(a.dx, b.dx) && near(a.dy, b.dy) &&
           near(a.lov, b.lov) && near(a.latin1, b.latin1) && near(a.dlon, b.dlon) && near(a.dlat, b.dlat);
}

}  // namespace zlv::grib2grid
