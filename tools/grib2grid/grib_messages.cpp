// GRIB messages through the ecCodes C API (see grib_messages.h).
//
// Scanning: ecCodes gives the values in the message's scanning order
// (iScansNegatively, jScansPositively, jPointsAreConsecutive); they are
// stored here with i running west to east fastest and j south to north.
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

// Grid definition with point (1, 1) at the south-west corner.
void read_grid(codes_handle* h, GribMessage& m) {
    GridDef& g = m.grid;
    const std::string type = get_string(h, "gridType");
    const bool i_neg = get_long(h, "iScansNegatively") != 0;
    const bool j_pos = get_long(h, "jScansPositively") != 0;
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
        } else if (type == "polar_stereographic") {
            g.proj = Projection::Polar;
            if (get_long(h, "projectionCentreFlag") & 128) {
                m.grid_problem = "south polar stereographic grids are not supported";
                return;
            }
            g.lov = get_double(h, "orientationOfTheGridInDegrees");
            // The file's polar grids are true at 60 N: scale the grid length.
            double lad = defined(h, "LaDInDegrees") ? get_double(h, "LaDInDegrees", 60.0) : 60.0;
            constexpr double kRad = 3.14159265358979323846 / 180.0;
            double k = (1 + std::sin(60.0 * kRad)) / (1 + std::sin(lad * kRad));
            g.dx = get_double(h, "DxInMetres") * k;
            g.dy = get_double(h, "DyInMetres") * k;
        } else {
            g.proj = Projection::Mercator;
            g.latin1 = get_double(h, "LaDInDegrees");
            g.dx = get_double(h, "DiInMetres");
            g.dy = get_double(h, "DjInMetres");
        }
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

}  // namespace

bool read_grib_file(const std::string& path, std::vector<GribMessage>& out, std::string& error) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    // NCEP writes u and v as two fields of one GRIB 2 message.
    codes_grib_multi_support_on(nullptr);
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
        m.key.level = get_long(h.get(), "level");
        m.key.start_step = get_long(h.get(), "startStep");
        m.key.end_step = get_long(h.get(), "endStep");
        m.data_date = get_long(h.get(), "dataDate");
        m.data_time = get_long(h.get(), "dataTime");
        m.uv_relative_to_grid = get_long(h.get(), "uvRelativeToGrid", 1) != 0;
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
                    const bool i_neg = get_long(h.get(), "iScansNegatively") != 0;
                    const bool j_pos = get_long(h.get(), "jScansPositively") != 0;
                    const bool j_cons = get_long(h.get(), "jPointsAreConsecutive") != 0;
                    m.values.assign(n, 0.0F);
                    for (size_t j = 0; j < ny; ++j) {
                        for (size_t i = 0; i < nx; ++i) {
                            size_t ii = i_neg ? nx - 1 - i : i;
                            size_t jj = j_pos ? j : ny - 1 - j;
                            size_t src = j_cons ? ii * ny + jj : jj * nx + ii;
                            double val = raw[src];
                            if (bitmap && val == missing) {
                                m.values[j * nx + i] = kMissing;
                                ++m.missing_points;
                            } else {
                                m.values[j * nx + i] = static_cast<float>(val);
                            }
                        }
                    }
                }
            }
        }
        out.push_back(std::move(m));
    }
    return true;
}

bool same_grid(const GridDef& a, const GridDef& b) {
    auto near = [](double x, double y) { return std::fabs(x - y) < 1e-4; };
    return a.proj == b.proj && a.nx == b.nx && a.ny == b.ny && near(a.lat1, b.lat1) &&
           near(a.lon1, b.lon1) && near(a.dx, b.dx) && near(a.dy, b.dy) && near(a.lov, b.lov) &&
           near(a.latin1, b.latin1) && near(a.dlon, b.dlon) && near(a.dlat, b.dlat);
}

}  // namespace zlv::grib2grid
