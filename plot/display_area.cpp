// The display area of the plan view: a map centre (latitude, longitude west
// positive) and a north-south distance in degrees of latitude become the
// plot window in full-grid units (PLTWIN), the displayed sub-area
// (IXWST..IYNTH of PLTSTAT) and the map background. The last plan-view area
// is kept in "INITMAP.CRD" for the next run. Also the longitude helpers and
// the contour-interval prompt.
//
// Area codes: 990 in all three values = the area in force before; latitude
// 999 = the area of "INITMAP.CRD"; a latitude beyond the pole with a
// distance of at least 0.001 = ask the user on text row 0.
#include "plot/display_area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "gridfile/map_aux_grids.h"
#include "gridfile/projections.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/display_area_internal.h"
#include "plot/display_window.h"
#include "plot/map_background.h"
#include "plot/pen.h"
#include "support/console.h"
#include "support/coordinate_text.h"
#include "support/lost_writes.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace display_detail {

PoleOffset pole_offset() {
    const auto& geo = GRDGEO;
    if (geo.PROJ == "NLCC") return {};
    return {geo.POLEIF, geo.POLEJF};
}

void earth_to_full_grid(float lat, float lon, float& xi, float& yj) {
    const auto& geo = GRDGEO;
    xi = std::numeric_limits<float>::quiet_NaN();
    yj = std::numeric_limits<float>::quiet_NaN();
    W3FB04(lat, lon, geo.XMESHF, geo.ORIENF, geo.TRULTF, xi, yj);
    const PoleOffset p = pole_offset();
    xi += p.i;
    yj += p.j;
}

float columns_per_turn() {
    const auto& geo = GRDGEO;
    if (geo.PROJ != "LTLN") return 0.0f;
    float lat0 = 0.0f, lon0 = 0.0f, lat1 = 0.0f, lon1 = 0.0f;
    W3FB05(0.0f, 0.0f, geo.XMESHF, geo.ORIENF, geo.TRULTF, lat0, lon0);
    W3FB05(1.0f, 0.0f, geo.XMESHF, geo.ORIENF, geo.TRULTF, lat1, lon1);
    const float step = std::fabs(lon1 - lon0);
    if (!(step > 0.0f) || !std::isfinite(step)) return 0.0f;
    const float turn = 360.0f / step;
    const auto& g = geo.IGRWIN;
    const float columns = float(int64_t(g[1]) - g[0] + 1);
    return columns >= turn - 0.5f ? turn : 0.0f;
}

namespace {
// Position relative to the pole of a latitude on the reference meridian.
void meridian_position(float lat, float& xi, float& yj) {
    const auto& geo = GRDGEO;
    xi = std::numeric_limits<float>::quiet_NaN();
    yj = std::numeric_limits<float>::quiet_NaN();
    W3FB04(lat, geo.ORIENF, geo.XMESHF, geo.ORIENF, geo.TRULTF, xi, yj);
}
float meridian_row(float lat) {
    float xi = 0.0f, yj = 0.0f;
    meridian_position(lat, xi, yj);
    return yj;
}

AreaWindow plan_window(float lat, float dist, float xc, float yc) {
    const auto& geo = GRDGEO;
    AreaWindow w;
    const float h = dist / 2.0f;
    const float ym = meridian_row(lat);
    w.yn = meridian_row(lat + 1.35f * h);
    w.ys = meridian_row(lat - h);
    const float half = 0.665f * (w.yn - w.ys);
    w.xllft = xc - half;
    w.xurht = xc + half;
    w.yllft = yc - (ym - w.ys);
    w.yurht = yc + (w.yn - ym);
    const bool usable = std::isfinite(w.xllft) && std::isfinite(w.xurht) &&
                        std::isfinite(w.yllft) && std::isfinite(w.yurht) &&
                        w.yn != w.ys && w.xurht != w.xllft && w.yurht != w.yllft;
    if (!usable) {
        // The whole grid window, half a mesh wider on each side.
        const PoleOffset p = pole_offset();
        const auto& g = geo.IGRWIN;
        w.whole_grid = true;
        w.xllft = float(g[0]) - 0.5f;
        w.xurht = float(g[1]) + 0.5f;
        w.yllft = float(g[2]) - 0.5f;
        w.yurht = float(g[3]) + 0.5f;
        w.ys = w.yllft - p.j;
        w.yn = w.yurht - p.j;
    }
    // A grid round the earth shows one turn at most, around the same middle:
    // a wider window would show the strip at its two sides twice.
    const float turn = columns_per_turn();
    if (turn > 0.0f && std::fabs(w.xurht - w.xllft) > turn) {
        const float mid = w.whole_grid ? 0.5f * (w.xllft + w.xurht) : xc;
        const float half = std::copysign(0.5f * turn, w.xurht - w.xllft);
        w.xllft = mid - half;
        w.xurht = mid + half;
    }
    return w;
}
}  // namespace

AreaWindow set_plan_window(float lat, float dist, float xc, float yc) {
    const AreaWindow w = plan_window(lat, dist, xc, yc);
    auto& win = PLTWIN;
    auto& st = PLTSTAT;
    win.XLLFT = w.xllft;
    win.XURHT = w.xurht;
    win.YLLFT = w.yllft;
    win.YURHT = w.yurht;
    st.IXWST = trunc_i2(std::fmin(w.xllft, w.xurht));
    st.IXEST = trunc_i2(double(std::fmax(w.xllft, w.xurht)) + 0.99999);
    st.IYSTH = trunc_i2(std::fmin(w.yllft, w.yurht));
    st.IYNTH = trunc_i2(double(std::fmax(w.yllft, w.yurht)) + 0.99999);
    return w;
}

int16_t trunc_i2(double v) {
    if (std::isnan(v)) return 0;
    v = std::clamp(v, double(std::numeric_limits<int16_t>::min()),
                   double(std::numeric_limits<int16_t>::max()));
    return int16_t(std::trunc(v));
}

}  // namespace display_detail

namespace {

using namespace display_detail;

constexpr float kCode990 = 990.0f;      // the area in force before
constexpr float kCode999 = 999.0f;      // the area of "INITMAP.CRD"
constexpr float kNoDistance = 1.0e-20f; // below this a distance counts as none
constexpr float kMinDistance = 0.001f;  // below: the grid centre is used
constexpr float kDefaultBelow = 0.01f;  // at or below: the default distance
constexpr float kMaxDistance = 360.0f;  // larger distances are limited to this
constexpr float kNotAsked = 99999.0f;   // preset of the prompt's values
constexpr int kPromptChars = 90;        // characters kept of the prompt answer
constexpr int kMaxPrompts = 2;          // prompts per set-up at most
constexpr char kInitMap[] = "INITMAP.CRD";
constexpr int kUnitInitMap = unit::kStartSpec;  // unit 31

// State kept between set-ups for the run.
struct AreaMemory {
    float lat = 0.0f, lon = 0.0f, dist = 0.0f;  // the previous area (code 990)
    float grid_lat = 0.0f, grid_lon = 0.0f;     // the grid centre last found
};
AreaMemory& memory() {
    static AreaMemory m;
    return m;
}

struct Area {
    float lat = 0.0f, lon = 0.0f, dist = 0.0f;
};

// The value rounds to the code (NaN never does).
bool is_code(float v, float code) { return std::round(v) == code; }

// Whether an area lies within the limits "INITMAP.CRD" is written with
// (and its latitude on the earth).
bool initmap_limits(const Area& a) {
    return std::fabs(a.lat) <= 90.0f && std::fabs(a.lon) < 988.01f && std::fabs(a.dist) < 988.01f;
}

// "INITMAP.CRD": latitude, longitude, distance; 0, 0, 0 (the grid centre
// with the default distance) when the file is missing. A file that cannot
// be read or holds values the program never writes there is named in the
// run log and counts as missing: a damaged file must not ask for an area
// at every open.
Area read_initmap() {
    Area a;
    if (io::open_text(kUnitInitMap, kInitMap, io::Status::Old) != io::kOk) return a;
    const int st = io::list_read(kUnitInitMap, {&a.lat, &a.lon, &a.dist});
    io::close(kUnitInitMap);
    const char* why = st != io::kOk ? "CANNOT BE READ"
                      : !(std::isfinite(a.lat) && std::isfinite(a.lon) && std::isfinite(a.dist))
                          ? "NOT A NUMBER"
                      : !initmap_limits(a) ? "OUT OF RANGE" : nullptr;
    if (why == nullptr) {
        // The program writes only distances it used, never one at or below
        // the default's threshold: such a value was put there by hand or by
        // damage, and what replaces it is named as for the values above.
        if (!(a.dist > kDefaultBelow)) {
            std::string value = io::fmt_f(a.dist, 12, 3);
            value.erase(0, value.find_first_not_of(' '));
            runlog(std::string(" ") + kInitMap + " DISTANCE " + value +
                   (std::fabs(a.dist) < kMinDistance ? " - GRID CENTER USED" : " - DEFAULT DISTANCE USED"));
        }
        return a;
    }
    runlog(std::string(" ") + kInitMap + " " + why + " - GRID CENTER USED");
    return Area{};
}

// Rewrites "INITMAP.CRD" with the map centre, only within its limits. It
// is written whole: a failed write keeps the previous centre and is
// reported.
void write_initmap(const MapCtr& m) {
    if (!(std::fabs(m.NSDIST) < 988.01f && std::fabs(m.CENLAT) < 90.01f &&
          std::fabs(m.CENLON) < 988.01f))
        return;
    if (io::open(kUnitInitMap, {.file = kInitMap, .status = io::Status::Replace, .whole = true}) == io::kOk) {
        io::ListLine line;
        line << m.CENLAT << m.CENLON << m.NSDIST;
        io::list_write(kUnitInitMap, line);
        io::close(kUnitInitMap);
    }
    report_lost_writes();
}

// A distance safe to compute with: not a number counts as none (the default
// distance), a very large one is limited. Negative distances keep their
// meaning (the default distance around the given centre).
void limit_distance(float& dist) {
    if (std::isnan(dist)) {
        runlog(" SETQCN - DISTANCE IS NOT A NUMBER, DEFAULT DISTANCE USED");
        dist = 0.0f;
    } else if (std::fabs(dist) > kMaxDistance) {
        io::ListLine line;
        line << " SETQCN - DISTANCE TOO LARGE, LIMITED TO" << kMaxDistance;
        runlog(line.str());
        dist = std::copysign(kMaxDistance, dist);
    }
}

void log_values(std::string_view tag, float a, float b, float c) {
    io::ListLine line;
    line << tag << a << b << c;
    runlog(line.str());
}

// " 45N" / " 95W": a blank, the last N characters of the degree text of
// the truncated value and its hemisphere letter.
std::string degree_text(float value, int16_t code, std::size_t keep) {
    std::array<char, 6> text{};
    char hemi = ' ';
    const float v = std::isfinite(value) ? std::trunc(std::clamp(value, -1.0e6f, 1.0e6f)) : 0.0f;
    RL2DEG(v, code, 1, text, hemi);
    const std::size_t w = (code == 5) ? 5 : 6;
    return " " + std::string(text.data() + (w - keep), keep) + hemi;
}

std::string prompt_line(float glat, float glon) {
    const auto& mc = MAPCTR;
    auto lon_text = [](float lon) {
        float l = lon;
        LONGLIM(lon, l);  // 260 W is shown as 100 E
        return degree_text(l, 6, 3);
    };
    const float d = std::isfinite(mc.NSDIST) ? std::clamp(mc.NSDIST, -9999.0f, 9999.0f) : 0.0f;
    std::string s = "MAP=";
    s += degree_text(mc.CENLAT, 5, 2) + lon_text(mc.CENLON) + io::fmt_i(int64_t(d), 4);
    s += " (GRID CTR=";
    s += degree_text(glat, 5, 2) + lon_text(glon);
    s += ")--CTR LT/LN/N-S DIST: ";
    return s;
}

// Asks for an area on row 0. False when the answer gives none (the set-up
// then ends with nothing changed).
bool ask_area(float glat, float glon, Area& a) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(prompt_line(glat, glon));
    const std::string answer = read_console_line(kPromptChars);
    BLZLVLN(0);
    CUZLVLN(0);
    std::array<char, kPromptChars> text;
    text.fill(' ');
    std::copy_n(answer.begin(), std::min(answer.size(), text.size()), text.begin());
    std::array<float, 3> v{kNotAsked, kNotAsked, kNotAsked};
    char ierr = '0';
    IN2RL(text, 3, v, ierr);
    if (ierr != '0' || !(v[2] <= kNotAsked - 1.0f)) {
        runlog(" SETQCN - NO AREA GIVEN, AREA UNCHANGED");
        return false;
    }
    a = {v[0], v[1], v[2]};
    return true;
}

// Latitude and longitude of the middle of the grid window.
void grid_centre(float& glat, float& glon) {
    const auto& geo = GRDGEO;
    const auto& g = geo.IGRWIN;
    const PoleOffset p = pole_offset();
    const float xi = float((int64_t(g[0]) + g[1]) / 2) - p.i;
    const float yj = float((int64_t(g[2]) + g[3]) / 2) - p.j;
    glat = 0.0f;
    glon = 0.0f;
    W3FB05(xi, yj, geo.XMESHF, geo.ORIENF, geo.TRULTF, glat, glon);
}

// The north-south extent of the grid along the reference meridian through
// the column of LAT, widened for wide grids.
float default_distance(float lat) {
    const auto& geo = GRDGEO;
    const auto& g = geo.IGRWIN;
    const PoleOffset p = pole_offset();
    float xcol = 0.0f, ydum = 0.0f;
    meridian_position(lat, xcol, ydum);
    const int64_t npts = int64_t(g[3]) - g[2] + 2;
    float sum = 0.0f;
    float prev = 0.0f;
    bool have_prev = false;
    for (int64_t k = 0; k < npts; ++k) {
        const float row = float(g[2]) - 0.5f + float(k) - p.j;
        float alat = 999.0f, alon = 0.0f;
        W3FB05(xcol, row, geo.XMESHF, geo.ORIENF, geo.TRULTF, alat, alon);
        // Points the projection cannot convert (999) are left out.
        if (!std::isfinite(alat) || std::fabs(alat) >= 998.0f) {
            have_prev = false;
            continue;
        }
        if (have_prev) sum += std::fabs(alat - prev);
        prev = alat;
        have_prev = true;
    }
    const int64_t wide = int64_t(g[1]) - g[0], high = int64_t(g[3]) - g[2];
    if (high > 0) {
        const float r = float(wide) / float(high);
        if (r > 1.566667f) sum *= r * 0.6382979f;
    }
    return sum;
}

}  // namespace

void reset_display_area_state() { memory() = AreaMemory{}; }

void ADJLON(float LONIN, float& LONOUT) {
    const auto& geo = GRDGEO;
    LONOUT = LONIN;
    if (LONIN > 989.0f) return;
    for (int pass = 0; pass < 2; ++pass) {
        if (geo.PROJ == "LTLN") {
            if (LONIN < 0.0f || LONIN > 360.0f) {
                const float ref = geo.ORIENW + (geo.LTLNOK == 0 ? 89.0f : 0.0f);
                if (ref - LONOUT > 360.0f) LONOUT += 360.0f;
                if (ref - LONOUT < 0.0f) LONOUT -= 360.0f;
            }
        } else if (geo.PROJ == "MERC") {
            if (LONOUT < 0.0f) LONOUT += 360.0f;
        } else {
            if (geo.ORIENW - LONOUT > 180.0f) LONOUT += 360.0f;
            if (geo.ORIENW - LONOUT < -180.0f) LONOUT -= 360.0f;
        }
    }
}

void LONGLIM(float LONIN, float& LONOUT) {
    LONOUT = LONIN;
    if (!(LONIN < 988.0f)) return;
    for (int pass = 0; pass < 2; ++pass) {
        if (LONOUT > 180.0f)
            LONOUT -= 360.0f;
        else if (LONOUT < -180.0f)
            LONOUT += 360.0f;
    }
}

void STQCN1(float FLAT, float FLON, float BLOWUP, int32_t& /*ISTAT*/) {
    auto& st = PLTSTAT;
    auto& win = PLTWIN;
    auto& mc = MAPCTR;
    auto& mem = memory();
    const auto& geo = GRDGEO;
    const auto& g = geo.IGRWIN;

    DRWLIM.VMN = -9.0e31f;
    DRWLIM.VMX = 9.0e31f;

    const bool code990 = is_code(FLAT, kCode990) && is_code(FLON, kCode990) &&
                         is_code(BLOWUP, kCode990);
    Area a;
    if (code990) {
        a = {mem.lat, mem.lon, mem.dist};
    } else {
        a = is_code(FLAT, kCode999) ? read_initmap() : Area{FLAT, FLON, BLOWUP};
        // Steps 3 to 6; an answer beyond the pole takes "INITMAP.CRD" and
        // goes through them again.
        for (int prompts = 0;; ++prompts) {
            limit_distance(a.dist);
            if (std::fabs(a.dist) > kNoDistance) ADJLON(a.lon, a.lon);
            st.ICOLOR = 0;
            log_values(" SETQCN - FLAT,FLON,BLOWUP", a.lat, a.lon, a.dist);
            BLZLVLN(0);
            CUZLVLN(0);
            grid_centre(mem.grid_lat, mem.grid_lon);
            if (!(std::fabs(a.lat) > 90.0001f && std::fabs(a.dist) >= kMinDistance)) break;
            if (prompts == kMaxPrompts) {
                // "INITMAP.CRD" asks for the prompt again: the grid centre.
                a = Area{};
                continue;
            }
            if (!ask_area(mem.grid_lat, mem.grid_lon, a)) return;
            limit_distance(a.dist);
            if (std::fabs(a.lat) <= 90.001f) break;
            a = read_initmap();
        }
        mem.lat = a.lat;
        mem.lon = a.lon;
        mem.dist = a.dist;
        st.NPLOT = 1;
        request_new_frame();
        if (std::fabs(a.dist) > kNoDistance) ADJLON(a.lon, a.lon);
    }

    // Centre check on the grid window; a longitude of 989 and more is a code,
    // not a place.
    float xi = 0.0f, yj = 0.0f;
    earth_to_full_grid(a.lat, a.lon, xi, yj);
    const bool inside = std::isfinite(xi) && std::isfinite(yj) && std::fabs(a.lon) < 989.0f &&
                        yj <= float(g[3]) && yj >= float(g[2]) && xi <= float(g[1]) &&
                        xi >= float(g[0]);
    if (!inside) {
        log_values(" SETQCN - CENTER OFF THE GRID, GRID CENTER USED", a.lat, a.lon, a.dist);
        a.dist = 0.0f;
        mem.lat = mem.lon = mem.dist = 0.0f;
    }

    if (std::fabs(a.dist) < kMinDistance) {
        a.lat = mem.grid_lat;
        a.lon = mem.grid_lon;
        if (std::fabs(a.dist) > kNoDistance) ADJLON(a.lon, a.lon);
    }
    float xc = 0.0f, yc = 0.0f;
    earth_to_full_grid(a.lat, a.lon, xc, yc);
    {
        io::ListLine line;
        line << "FLAT,FLON,YJ,XI" << a.lat << a.lon << yc << xc;
        runlog(line.str());
    }

    if (a.dist <= kDefaultBelow) a.dist = default_distance(a.lat);

    {
        io::ListLine line;
        line << " MESH" << a.lat << geo.ORIENF << geo.XMESHF << geo.TRULTF;
        runlog(line.str());
    }
    if (set_plan_window(a.lat, a.dist, xc, yc).whole_grid)
        log_values(" SETQCN - NO USABLE WINDOW, WHOLE GRID SHOWN", a.lat, a.lon, a.dist);
    mc.CENLAT = a.lat;
    mc.CENLON = a.lon;
    mc.NSDIST = a.dist;

    QCNMP1(st.IYSTH, st.IYNTH, st.IXWST, st.IXEST);

    if (SECTN.NLEV == 1 && SECTN.NTIMES == 1) {
        if (!(code990 && inside)) {
            log_values(" MAP CENTER LAT/LON/N-S DIST=", mc.CENLAT, mc.CENLON, mc.NSDIST);
            write_initmap(mc);
        }
    } else {
        win.XLLFT = win.YLLFT = win.XURHT = win.YURHT = 9.9e31f;
    }

    st.IXWST = std::max<int16_t>(st.IXWST, trunc_i2(g[0]));
    st.IXEST = std::min<int16_t>(st.IXEST, trunc_i2(g[1]));
    st.IYSTH = std::max<int16_t>(st.IYSTH, trunc_i2(g[2]));
    st.IYNTH = std::min<int16_t>(st.IYNTH, trunc_i2(g[3]));
}

void SETQCN(float FLAT, float FLON, float BLOWUP, int32_t& ISTAT) {
    const auto& sg = SCRNGEO;
    // The map background is built on the screen, and the screen shown
    // before comes back after it. Without the menu the screen was just
    // cleared: clearing it again in that colour restores it without a copy.
    if (!MODEFLG.MENUON) {
        plat::gfx_clear_screen();
        const uint32_t shown_bk = plat::gfx_get_bk_color_rgb();
        STQCN1(FLAT, FLON, BLOWUP, ISTAT);
        const uint32_t map_bk = plat::gfx_get_bk_color_rgb();
        plat::gfx_set_bk_color_rgb(shown_bk);
        plat::gfx_clear_screen();
        plat::gfx_set_bk_color_rgb(map_bk);
    } else {
        const plat::Image saved = plat::img_get(0, 0, sg.IWIDTH, sg.IHEIGT);
        STQCN1(FLAT, FLON, BLOWUP, ISTAT);
        plat::gfx_clear_screen();
        plat::img_put(saved, 0, 0);
    }
    SUBSET();
    MPFLTN1(map_record_slot(SECTN.NLEV, SECTN.NTIMES), ISTAT);
}

void SETQCV(int32_t& ISTAT) {
    auto& st = PLTSTAT;
    if (st.NPLOT == 0) {
        st.NSMTH = 0;
        st.ICYCL = 0;
        st.CBASE = -3.0e25f;
        st.CINTU = 0.0f;
    }
    // Ends with a line that holds a number; every other line asks again.
    for (;;) {
        BLZLVLN(0);
        CUZLVLN(0);
        plat::text_write(" CONTOUR INTERVAL =" + io::fmt_e(st.CINTU, 12, 1) +
                         " - INPUT NEW VALUE - ");
        const std::string line = read_console_line(80);
        float v = st.CINTU;
        if (io::list_read_text(line, {&v}) == io::kOk && std::isfinite(v)) {
            st.CINTU = v;
            break;
        }
    }
    ISTAT = 0;
}

}  // namespace zlv
