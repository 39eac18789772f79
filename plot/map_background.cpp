// The map background build of a display area: the extent of the sub-area
// in latitude and longitude, the spacing of the latitude and longitude
// lines, the outline layer from the map file or the map list, the line
// layer with its degree labels, and the section layer, which is rewritten
// on every call. An unchanged area keeps its outline and line layers; a
// changed one takes them from the map cache when it holds the area, and is
// built otherwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "gridfile/projections.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/display_area_internal.h"
#include "plot/display_window.h"
#include "plot/map_background.h"
#include "plot/map_cache.h"
#include "plot/map_internal.h"
#include "plot/map_layers.h"
#include "plot/map_outlines.h"
#include "support/console.h"
#include "support/refused_statements.h"

namespace zlv {
namespace {

// What the last build was made for. The projection and the file grid
// belong to it: the same centre on another grid is another map.
struct LastBuild {
    Text<8> name;
    float cenlat = 99999.0f, cenlon = 99999.0f, nsdist = 99999.0f;
    std::array<int32_t, 4> bounds{};
    Text<4> proj;
    uint32_t grid = 0;  // mapcache::grid_key() of the grid projected on
};
LastBuild g_last;

// Latitude and longitude range of the sub-area.
struct Extent {
    float minlat = 999.0f, maxlat = -999.0f, minlon = 999.0f, maxlon = -999.0f;
};

// Samples 13 rows of the sub-area (37 points on every third row, 12 on the
// others) and records the latitude and longitude range.
Extent area_extent(int32_t JMIN, int32_t JMAX, int32_t IMIN, int32_t IMAX) {
    const auto& geo = GRDGEO;
    const float x0 = float(IMIN) - geo.POLEIF, xe = float(IMAX) - geo.POLEIF;
    const float y0 = float(JMIN) - geo.POLEJF, ye = float(JMAX) - geo.POLEJF;
    Extent e;
    for (int row = 1; row <= 13; ++row) {
        const float y = y0 + float(row - 1) * (ye - y0) / 12.0f;
        const int npts = (row - 1) % 3 == 0 ? 37 : 12;
        for (int k = 0; k < npts; ++k) {
            const float x = x0 + float(k) * (xe - x0) / float(npts - 1);
            float lat = 0.0f, lon = 0.0f;
            W3FB05(x, y, geo.XMESHF, geo.ORIENF, geo.TRULTF, lat, lon);
            if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.01f) continue;
            // Into (-180, 180]; this also settles a sample that jumped across
            // the date line from the previous one.
            lon = std::fmod(lon + 3600.0f, 360.0f);
            if (lon < 0.0f) lon += 360.0f;
            if (lon > 180.0f) lon -= 360.0f;
            e.minlat = std::min(e.minlat, lat);
            e.maxlat = std::max(e.maxlat, lat);
            e.minlon = std::min(e.minlon, lon);
            e.maxlon = std::max(e.maxlon, lon);
        }
    }
    if (e.maxlat < e.minlat) e = {-90.01f, 90.01f, -180.01f, 180.01f};  // nothing projected
    if (e.maxlat > 70.0f) e.maxlat = 90.01f;
    if (e.minlat < -70.0f) e.minlat = -90.01f;
    if (e.maxlon > 160.0f) e.maxlon = 180.01f;
    if (e.minlon < -160.0f) e.minlon = -180.01f;
    return e;
}

using mapbg::Mapper;

bool inside(float x, float y) { return x > -0.001f && x < 1.001f && y > -0.001f && y < 1.001f; }

// The latitude and longitude lines as dots with their degree labels. The
// layer is opened first, so a label may come before any dot.
class LineLayer {
public:
    LineLayer(const Mapper& m, const mapbg::Spacing& s) : m_(m), s_(s) { mapbg::open_layer(0); }

    // Dots every ST degrees along each meridian, interpolated in grid
    // space between the lines LAT1, LAT1 + SP, ... and LAT2.
    void meridians() {
        std::vector<int32_t> nodes;
        for (int32_t lat = s_.LAT1; lat <= s_.LAT2; lat += s_.SP) nodes.push_back(lat);
        if (nodes.empty() || nodes.back() < s_.LAT2) nodes.push_back(s_.LAT2);
        for (int32_t lon = s_.LON1; lon <= s_.LON2; lon += s_.SP) {
            float xa = 0.0f, ya = 0.0f;
            bool have_a = false;
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                float xb = 0.0f, yb = 0.0f;
                const bool have_b = m_.grid(float(nodes[k]), float(lon), xb, yb);
                if (k > 0 && have_a && have_b) {
                    const int32_t lo = nodes[k - 1], hi = nodes[k];
                    for (int32_t d = lo; d < hi; d += s_.ST) {
                        const float f = float(d - lo) / float(hi - lo);
                        meridian_dot(lon, d, xa + f * (xb - xa), ya + f * (yb - ya));
                    }
                }
                xa = xb;
                ya = yb;
                have_a = have_b;
            }
            if (have_a) meridian_dot(lon, nodes.back(), xa, ya);
        }
    }

    void parallels() {
        const int32_t npts = (s_.LON2 - s_.LON1 + s_.ST) / s_.ST;
        for (int32_t lat = s_.LAT1; lat <= s_.LAT2; lat += s_.SP) {
            for (int32_t k = 0; k < npts; ++k) {
                const int32_t lon = s_.LON1 + k * s_.ST;
                if (lon % s_.SP == 0) continue;  // the meridian has its own dots
                float x = 0.0f, y = 0.0f;
                if (!m_.to_unit(float(lat), float(lon), x, y) || !inside(x, y)) continue;
                const bool label = std::abs(lat) % s_.LSP == 0 && std::abs(lon) % s_.LSP == s_.LO;
                if (label && far_from_last(x, y)) {
                    write_label(x, y, float(lat), 1);
                } else {
                    dot(x, y);
                }
            }
        }
    }

    void end() { PLOTMP(0.0f, 0.0f, 999); }

private:
    void meridian_dot(int32_t lon, int32_t lat, float xi, float yj) {
        float x = 0.0f, y = 0.0f;
        m_.unit(xi, yj, x, y);
        if (!inside(x, y)) return;
        const int32_t alon = std::abs(lon), alat = std::abs(lat);
        const int32_t every = (int32_t(float(lat) * float(lat) * 0.000625f) + 1) * s_.LSP;
        const bool label = alon == 180 || (alon % every == 0 && alat % s_.LSP == s_.LO);
        if (label && far_from_last(x, y)) {
            write_label(x, y, float(lon), 2);
        } else {
            dot(x, y);
        }
    }
    void dot(float x, float y) { PLOTMP(x, y, 4); }
    bool far_from_last(float x, float y) const {
        const float dx = x - last_x_, dy = y - last_y_;
        return dx * dx + dy * dy > 0.08f;
    }
    void write_label(float x, float y, float deg, int32_t mode) {
        PLDGMP(x, y, deg, 0.007f, mode);
        last_x_ = x;
        last_y_ = y;
    }

    const Mapper& m_;
    const mapbg::Spacing& s_;
    float last_x_ = 9999.0f, last_y_ = 9999.0f;
};

// The outlines of the map file or of every file of the map list.
void outline_layer(int32_t NT, const Mapper& m) {
    auto& map = MAPFILE;
    std::string missing;  // why outlines asked for are not in the layer
    auto one_file = [&](mapbg::MapKind kind) {
        const std::string path = map.MAPPTH.trimmed();
        std::string refusal;
        if (mapbg::draw_map_file(path, kind, NT, m, refusal)) {
            if (refusal.empty()) return;
            // A file that is not a map file draws nothing: the map has no
            // outlines of it, which the run log says.
            mapbg::console_and_log(" MAP FILE " + path + " CANNOT BE READ AS A MAP FILE (" + refusal +
                                   ") - NO OUTLINES OF IT DRAWN");
            missing = path + " CANNOT BE READ AS A MAP FILE (" + refusal + ")";
            if (!DIAGSET.LAUTO) TWAIT(-3);
            return;
        }
        CLRSCRN();
        mapbg::console_and_log("ERROR - MAPFILE " + path + " NOT FOUND");
        missing = path + " NOT FOUND";
        TWAIT(-3);
    };
    if (DIAGSET.LWORLD || !DIAGSET.LOTHER) {
        one_file(mapbg::MapKind::Short);
    } else {
        std::array<Text<80>, 20> names{};
        int32_t n = 0, ierr = 0;
        MAPFILEREAD(names, n, ierr);
        if (ierr != 0) {
            DIAGSET.LWORLD = true;
            map.MAPPTH = "DATA\\WORLD.MAP";
            one_file(mapbg::MapKind::Short);
        } else {
            for (int32_t k = 0; k < n; ++k) {
                map.MAPPTH = names[std::size_t(k)];
                one_file(mapbg::MapKind::Long);
            }
        }
    }
    PLOTMP(0.0f, 0.0f, 999);  // opens the layer first when no outline was written
    // A picture drawn without the map it asked for fails a batch run, and
    // such a layer is never saved in the map cache.
    if (!missing.empty()) {
        mapcache::note_layer_incomplete("QCONTEMP.OUT", "THE MAP HAS NO OUTLINES: " + missing);
        if (DIAGSET.LAUTO) note_refused_statement("MAP " + MAPFILE.MAPNAM.trimmed(), missing + " - MAP DRAWN WITHOUT ITS OUTLINES");
    }
}

// The cross-section line and the time-section point.
void section_layer(const Mapper& m) {
    const auto& sec = SECTN;
    if (sec.XLAT1 <= 90.0f && sec.NLEV != 0) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (m.to_unit(sec.XLAT1, sec.XLON1, x1, y1) && m.to_unit(sec.XLAT2, sec.XLON2, x2, y2)) {
            PLOTMP(x1, y1, -3);
            PLOTMP(x2, y2, -2);
        }
    }
    if (sec.TLAT <= 90.0f && sec.NTIMES != 0) {
        float x = 0, y = 0;
        if (m.to_unit(sec.TLAT, sec.TLON, x, y)) {
            const std::array<std::array<float, 2>, 4> from{{{x, y - 0.012f}, {x, y + 0.012f},
                                                             {x - 0.008f, y}, {x + 0.008f, y}}};
            for (const auto& f : from) {
                PLOTMP(f[0], f[1], -3);
                PLOTMP(x, y, -2);
            }
        }
    }
    PLOTMP(0.0f, 0.0f, -999);
}

}  // namespace

namespace mapbg {

float near_longitude(float lon, float ref) {
    float d = std::fmod(lon - ref, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return ref + d;
}

bool Mapper::grid(float lat, float lon, float& xi, float& yj) const {
    const auto& geo = GRDGEO;
    W3FB04(lat, near_longitude(lon, MAPCTR.CENLON), geo.XMESHF, geo.ORIENF, geo.TRULTF, xi, yj);
    xi += geo.POLEIF - float(imin);
    yj += geo.POLEJF - float(jmin);
    if (turn > 0.0f && std::isfinite(xi)) {
        float k = std::fmod(xi - west, turn);
        if (k < 0.0f) k += turn;
        xi = west + k;
    }
    return std::isfinite(xi) && std::isfinite(yj);
}

void Mapper::unit(float xi, float yj, float& x, float& y) const {
    std::array<float, 1> xa{xi}, ya{yj};
    CTRANS(xa, ya, 1, nc, nr);
    x = xa[0];
    y = ya[0];
}

bool Mapper::to_unit(float lat, float lon, float& x, float& y) const {
    float xi = 0.0f, yj = 0.0f;
    if (!grid(lat, lon, xi, yj)) return false;
    unit(xi, yj, x, y);
    return std::isfinite(x) && std::isfinite(y);
}

Spacing line_spacing(float minlat, float maxlat, float minlon, float maxlon) {
    Spacing s;
    const float r = maxlat - minlat;
    s.SP = r > 119.9f ? 30 : r > 79.9f ? 20 : r > 39.9f ? 10 : 5;
    s.NT = std::max(1, int32_t(0.02f * r));
    s.ST = std::max(1, s.SP / 10);
    s.LSP = std::max(10, s.SP);
    s.LO = s.SP >= 10 ? s.SP / 2 : 3;
    const int32_t k = 1000 / s.SP;
    s.LAT1 = (int32_t(minlat + 999.0f) / s.SP - k) * s.SP;
    s.LON1 = (int32_t(minlon + 999.0f) / s.SP - k) * s.SP;
    s.LAT2 = (int32_t(maxlat + 1001.0f) / s.SP - k) * s.SP + s.SP;
    s.LON2 = (int32_t(maxlon + 1001.0f) / s.SP - k) * s.SP + s.SP;
    s.LON1 = std::max(s.LON1, -180);
    s.LON2 = std::min(s.LON2, 180);
    s.LAT1 = std::max(s.LAT1, -90);
    s.LAT2 = std::min(s.LAT2, 90);
    return s;
}

}  // namespace mapbg

void QCNMP1(int32_t JMIN, int32_t JMAX, int32_t IMIN, int32_t IMAX) {
    const auto& ctr = MAPCTR;
    if (JMIN != 0 || JMAX != 0 || IMIN != 0 || IMAX != 0) {
        mapbg::reset_layer_state();
        Mapper m{IMIN, JMIN, IMAX - IMIN + 1, JMAX - JMIN + 1};
        if (PLTWIN.XLLFT < 1.0e29f) {
            m.turn = display_detail::columns_per_turn();
            m.west = std::fmin(PLTWIN.XLLFT, PLTWIN.XURHT) - float(IMIN);
        }
        const std::array<int32_t, 4> bounds{JMIN, JMAX, IMIN, IMAX};
        const uint32_t grid = mapcache::grid_key();
        const bool same = g_last.name == MAPFILE.MAPNAM && g_last.cenlat == ctr.CENLAT &&
                          g_last.cenlon == ctr.CENLON && g_last.nsdist == ctr.NSDIST &&
                          g_last.bounds == bounds && g_last.proj == GRDGEO.PROJ && g_last.grid == grid;
        bool cached = false;
        if (!same) {
            g_last = {MAPFILE.MAPNAM, ctr.CENLAT, ctr.CENLON, ctr.NSDIST, bounds, GRDGEO.PROJ, grid};
            GETMAP(cached, GRDGEO.ORIENW);  // a cached map needs no rebuilding
        }
        if (!same && !cached) {
            const Extent e = area_extent(JMIN, JMAX, IMIN, IMAX);
            const mapbg::Spacing s = mapbg::line_spacing(e.minlat, e.maxlat, e.minlon, e.maxlon);
            outline_layer(s.NT, m);
            LineLayer lines(m, s);
            lines.meridians();
            lines.parallels();
            lines.end();
        }
        section_layer(m);
    }
    if (SECTN.MAPRDR || SECTN.AREACH) XFERMAP();
    CLRSCRN();
    g_last.cenlat = ctr.CENLAT;
    g_last.cenlon = ctr.CENLON;
    g_last.nsdist = ctr.NSDIST;
}

void reset_map_background_state() {
    mapbg::reset_layer_state();
    mapcache::reset_map_cache_state();
    g_last = LastBuild{};
}

}  // namespace zlv
