// Geometry step of the directory walk: resolves PROJ and the projection
// parameters of the working grid (GRDGEO) once per walk.
//
//   version 1: grid identifier in "DATA\MAPTYPE.DAT"  -> the line's values
//              else grid letter in "GRIB\GRID.DAT"    -> W3FI71 -> KGDS(1)
//   version 2: KGDS(100) = 1 or 2 (world-area grids)  -> their own rules
//              else the letter must be in "GRIB\GRID.DAT"; KGDS(1) selects
//
// Words are numbered from 1 as in the grid description (word k is
// KGDS[k - 1]). Blocks: reads GRDFILE (IGRDID, FNAME), SCRNGEO (text size);
// reads and writes GDSCOM.KGDS and GRDGEO.
#include "gridfile/grid_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/unit_numbers.h"
#include "gridfile/grid_catalogue.h"
#include "gridfile/grid_file_check.h"
#include "gridfile/proj_polar_stereo.h"
#include "gridfile/projections.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {
namespace {

constexpr std::string_view kMapTypeFile = "DATA\\MAPTYPE.DAT";
constexpr std::string_view kGridTableFile = "GRIB\\GRID.DAT";
constexpr float kKmPerMilliDegree = 0.11111111f;  // 111.11 km per degree
constexpr float kKmPerDegree = 111.11111f;
constexpr float kPolarTrueLat = 60.0f;
constexpr float kLatLonShift = 89.0f;

// The pole of the last grid number found in the pole table (version 1).
struct PoleMemory {
    float polei = 0.0f, polej = 0.0f;
};
PoleMemory last_pole;

int32_t& word(Kgds& k, int n) { return k[static_cast<std::size_t>(n - 1)]; }
float fword(const Kgds& k, int n) { return static_cast<float>(k[static_cast<std::size_t>(n - 1)]); }

struct PoleRow {
    int16_t grid;
    float polei, polej;
};
constexpr std::array<PoleRow, 29> kPoles = {{
    {5, 27, 49},     {6, 27, 49},     {27, 33, 33},         {28, 33, 33},
    {201, 33, 33},   {224, 33, 33},   {55, 44, 38},         {56, 40, 73},
    {87, 31.91f, 112.53f},            {100, 40.5f, 88.5f},  {105, 40.5f, 88.5f},
    {101, 58.5f, 92.5f},              {103, 25.5f, 84.5f},  {104, 75.5f, 109.5f},
    {106, 80, 176},  {107, 46, 167},  {202, 33, 45},        {203, 27, 37},
    {205, 27, 57},   {207, 25, 51},   {213, 65, 89},        {214, 49, 101},
    {216, 94.909f, 121.198f},         {217, 188.818f, 241.397f},
    {219, 191, 231}, {220, 151, 181}, {223, 65, 65},        {240, 401, 1601},
    {242, 375.636f, 481.792f},
}};

int text_rows() { return SCRNGEO.NROWS > 0 ? SCRNGEO.NROWS : plat::kMaxHeight / plat::kCellH; }
int text_cols() { return SCRNGEO.NCOLS > 0 ? SCRNGEO.NCOLS : plat::kMaxWidth / plat::kCellW; }

// A line at row 6, column 1 of the current text window.
void show_at_row6(std::string_view text) {
    plat::text_set_position(6, 1);
    plat::text_write(text);
}

// Restricts text output to the rows from 5 down, full width, then shows
// the line at row 6 of that window.
void show_below_row5(std::string_view text) {
    plat::text_set_window(5, 1, std::max(text_rows(), 5), text_cols());
    show_at_row6(text);
}

// The grid table cannot be opened: the file of FNAME has no geometry.
void grid_table_missing(int status) {
    const std::string text = " GRID FILE REFUSED: " + std::string(kGridTableFile) + ": " +
                             io::status_text(status) + " - " + GRDFILE.FNAME.trimmed();
    show_below_row5(text);
    runlog(text);
    TWAIT(-5);
}

// Southern polar stereographic grids carry a negative mesh length.
float polar_mesh(const Kgds& k) {
    const float xmesh = 0.001f * fword(k, 8);
    return ((k[9] / 128) % 2 == 1) ? -xmesh : xmesh;
}

// Latitude/longitude grids that are not world-area grids (both versions,
// KGDS(1) = 0); sign is +1 for version 1, -1 for version 2.
void set_latlon(GrdGeo& geo, const Kgds& k, float sign) {
    geo.PROJ = "LTLN";
    geo.NXW = static_cast<int16_t>(k[1]);
    geo.NYW = static_cast<int16_t>(k[2]);
    geo.ORIENW = sign * 0.001f * fword(k, 5) - kLatLonShift;
    geo.POLEIW = 1.0f;
    geo.POLEJW = 1.0f;
    geo.XMESHW = fword(k, 9) * kKmPerMilliDegree;
    geo.TRULTW = 0.001f * fword(k, 7);
    geo.ALAT1 = 0.0f;
    geo.ALON1 = 0.0f;
    geo.DXM = 1000.0f * geo.XMESHW;
    geo.LTLNOK = 0;
}

void set_lambert(GrdGeo& geo, const Kgds& k) {
    geo.PROJ = "NLCC";
    geo.NXW = static_cast<int16_t>(k[1]);
    geo.NYW = static_cast<int16_t>(k[2]);
    geo.ORIENW = -0.001f * fword(k, 7);
    // Lambert positions are grid positions already: no pole offset (a
    // value left by an earlier grid would shift every map point).
    geo.POLEIW = 0.0f;
    geo.POLEJW = 0.0f;
    geo.XMESHW = 0.001f * fword(k, 8);
    geo.TRULTW = 0.001f * fword(k, 12);
    geo.ALAT1 = 0.001f * fword(k, 4);
    geo.ALON1 = -0.001f * fword(k, 5);
    geo.LTLNOK = 0;
}

void set_polar_common(GrdGeo& geo, const Kgds& k, int32_t orient_word) {
    geo.PROJ = "NPST";
    geo.NXW = static_cast<int16_t>(k[1]);
    geo.NYW = static_cast<int16_t>(k[2]);
    geo.ORIENW = -0.001f * static_cast<float>(orient_word);
    geo.XMESHW = polar_mesh(k);
    geo.TRULTW = kPolarTrueLat;
    geo.ALAT1 = 0.0f;
    geo.ALON1 = 0.0f;
    geo.LTLNOK = 0;
}

// Version 1: the line of "DATA\MAPTYPE.DAT".
void apply_maptype(const MapTypeLine& m, GrdGeo& geo, Kgds& k) {
    geo.ORIENW = m.orient;
    geo.POLEIW = m.polei;
    geo.POLEJW = m.polej;
    geo.XMESHW = m.xmesh;
    geo.TRULTW = m.trulat;
    geo.NXW = static_cast<int16_t>(m.nx);
    geo.NYW = static_cast<int16_t>(m.ny);
    geo.PROJ = m.proj;
    runlog("GRDDRX1: WAFS GRID");
    word(k, 2) = geo.NXW;
    word(k, 3) = geo.NYW;
    word(k, 5) = static_cast<int32_t>(geo.ORIENW);
    word(k, 7) = static_cast<int32_t>(geo.TRULTW);
    word(k, 9) = static_cast<int32_t>(1000.0f * geo.XMESHW);
    if (geo.PROJ == "LTLN") {
        geo.XMESHW = kKmPerDegree * geo.XMESHW;
        geo.DXM = 1000.0f * geo.XMESHW;
        geo.LTLNOK = 1;
    }
}

int32_t geometry_v1(GrdGeo& geo, Kgds& k) {
    const auto& file = GRDFILE;
    const Text<4> id = grid_id_text(file.IGRDID);
    if (auto m = find_maptype(id)) {
        apply_maptype(*m, geo, k);
        return kGeoOk;
    }
    show_at_row6("GRID TYPE IS NOT LISTED IN MAPTYPE.DAT, LOOKING IN GRID.DAT");
    TWAIT(-3);
    bool opened = false;
    int status = io::kOk;
    const auto grid = find_grid_letter(id[3], opened, &status);
    if (!opened) {
        grid_table_missing(status);
        return kGeoNotListedV1;
    }
    int32_t ier = 1;
    if (grid) W3FI71(*grid, k, ier);
    // A grid number the catalogue does not hold has no geometry either.
    if (!grid || ier != 0) {
        show_below_row5("GRID TYPE IS NOT LISTED IN GRID.DAT OR MAPTYPE.DAT");
        runlog(" GRID FILE REFUSED: GRID TYPE IS NOT LISTED IN GRID.DAT OR MAPTYPE.DAT - " +
               file.FNAME.trimmed());
        TWAIT(-3);
        return kGeoNotListedV1;
    }
    switch (k[0]) {
        case 0:
            set_latlon(geo, k, 1.0f);
            break;
        case 3:
            set_lambert(geo, k);
            break;
        case 5:
            GETPOLE(*grid, last_pole.polei, last_pole.polej);
            set_polar_common(geo, k, word(k, 7));
            geo.POLEIW = last_pole.polei;
            geo.POLEJW = last_pole.polej;
            break;
        default:
            break;  // other types leave the geometry as it was
    }
    return kGeoOk;
}

int32_t geometry_v2(GrdGeo& geo, Kgds& k) {
    const auto& file = GRDFILE;
    // The words as read from the directory, judged before any arithmetic
    // (the open has judged them already; the file may have changed since).
    if (const std::string why = grid_description_refusal(k); !why.empty()) {
        const std::string text = " GRID FILE REFUSED: " + why + " - " + file.FNAME.trimmed();
        show_below_row5(text);
        runlog(text);
        TWAIT(-5);
        return kGeoBadDescription;
    }
    const int32_t wafs = word(k, 100);
    if (wafs == 1 || wafs == 2) {
        runlog(wafs == 1 ? "WAFS GRID VERSION 1" : "WAFS GRID VERSION 2");
        geo.PROJ = "LTLN";
        geo.NXW = static_cast<int16_t>(k[1]);
        geo.NYW = static_cast<int16_t>(k[2]);
        geo.POLEIW = 1.0f;
        geo.POLEJW = 1.0f;
        geo.XMESHW = fword(k, 9) * kKmPerMilliDegree;
        geo.LTLNOK = 1;
        if (wafs == 1) {
            geo.ORIENW = fword(k, 5);
            geo.TRULTW = fword(k, 7);
            geo.DXM = 1000.0f * geo.XMESHW;
        } else {
            if (word(k, 5) == 60000) word(k, 5) = -300000;
            else if (word(k, 5) == 150000) word(k, 5) = -210000;
            geo.ORIENW = -0.001f * fword(k, 5);
            geo.TRULTW = 0.001f * fword(k, 4);
        }
        return kGeoOk;
    }
    bool opened = false;
    int status = io::kOk;
    const auto grid = find_grid_letter(grid_id_text(file.IGRDID)[3], opened, &status);
    if (!opened) {
        grid_table_missing(status);
        return kGeoNoGridTable;
    }
    if (!grid) {
        std::string text = "GRID TYPE IS NOT LISTED IN GRID.DAT, UNABLE TO USE: ";
        text += file.FNAME.trimmed();
        show_below_row5(text);
        runlog(text);
        TWAIT(-5);
        return kGeoLetterNotListed;
    }
    switch (k[0]) {
        case 0:
            set_latlon(geo, k, -1.0f);
            break;
        case 1:
            geo.PROJ = "MERC";
            geo.NXW = static_cast<int16_t>(k[1]);
            geo.NYW = static_cast<int16_t>(k[2]);
            geo.ORIENW = -0.001f * fword(k, 5);
            geo.POLEIW = 1.0f;
            geo.POLEJW = 1.0f;
            geo.XMESHW = 0.001f * fword(k, 13);  // word 13: grid length in metres
            geo.TRULTW = 0.001f * fword(k, 7);
            geo.ALAT1 = 0.0f;
            geo.ALON1 = 0.0f;
            geo.LTLNOK = 0;
            break;
        case 3:
            set_lambert(geo, k);
            break;
        case 5: {
            int32_t l = word(k, 7);
            if (l >= 180001) l -= 360000;
            set_polar_common(geo, k, l);
            // The pole: grid coordinates of the pole of the grid's hemisphere.
            std::array<float, 1> x{0.0f}, y{0.0f};
            std::array<float, 1> lat{geo.XMESHW < 0.0f ? -90.0f : 90.0f}, lon{0.0f};
            int32_t nret = 0;
            GDSWIZ05(k, -1, 1, x, y, nret, lat, lon);
            geo.POLEIW = x[0];
            geo.POLEJW = y[0];
            break;
        }
        default:
            break;  // other types leave the geometry as it was
    }
    return kGeoOk;
}

// Text of a fixed-column field, blank beyond the end of the line.
std::string_view field(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, std::min(line.size(), last) - (first - 1));
}

}  // namespace

Text<4> grid_id_text(int32_t igrdid) {
    const auto u = static_cast<uint32_t>(igrdid);
    Text<4> t;
    for (std::size_t i = 0; i < 4; ++i) t[i] = static_cast<char>((u >> (8 * i)) & 0xFFu);
    return t;
}

void GETPOLE(int16_t GRIDNUM, float& POLEI, float& POLEJ) {
    for (const auto& p : kPoles) {
        if (p.grid == GRIDNUM) {
            POLEI = p.polei;
            POLEJ = p.polej;
            return;
        }
    }
}

std::optional<MapTypeLine> parse_maptype_line(std::string_view line) {
    MapTypeLine m;
    const auto id = field(line, 1, 4);
    m.id = Text<4>(id);
    const bool ok = io::read_f(field(line, 6, 15), 4, m.orient) &&
                    io::read_f(field(line, 16, 25), 4, m.polei) &&
                    io::read_f(field(line, 26, 35), 4, m.polej) &&
                    io::read_f(field(line, 36, 45), 4, m.xmesh) &&
                    io::read_f(field(line, 46, 55), 4, m.trulat) &&
                    io::read_i(field(line, 56, 60), m.nx) &&
                    io::read_i(field(line, 61, 65), m.ny);
    if (!ok) return std::nullopt;
    m.proj = Text<4>(field(line, 67, 70));
    return m;
}

std::string maptype_line_refusal(const MapTypeLine& m) {
    struct Value {
        const char* what;
        double v, lo, hi;
    };
    const Value values[] = {
        {"COLUMNS", double(m.nx), 1, kMaxGridSide},  {"ROWS", double(m.ny), 1, kMaxGridSide},
        {"REFERENCE LONGITUDE", m.orient, -360, 360}, {"TRUE LATITUDE", m.trulat, -90, 90},
        {"MESH LENGTH", m.xmesh, -20000, 20000},     {"POLE COLUMN", m.polei, -1e6, 1e6},
        {"POLE ROW", m.polej, -1e6, 1e6},
    };
    for (const Value& x : values)
        if (!(x.v >= x.lo && x.v <= x.hi)) return std::string(x.what) + " OUT OF RANGE";
    // Every projection divides by the mesh length; Lambert's cone by the
    // sine of its true latitude.
    if (m.xmesh == 0.0f) return "MESH LENGTH 0";
    if (m.proj == "NLCC" && m.trulat == 0.0f) return "TRUE LATITUDE 0";
    return {};
}

std::optional<MapTypeLine> find_maptype(const Text<4>& id) {
    constexpr int unit = unit::kShortText;
    if (io::open_text(unit, kMapTypeFile, io::Status::Old) != io::kOk) return std::nullopt;
    std::optional<MapTypeLine> found;
    std::string line;
    int damaged = 0, first_damaged = 0, number = 0;  // lines not in the table's layout
    while (io::read_line(unit, line) == io::kOk) {
        ++number;
        if (!is_text_line(line) || (line.find_first_not_of(" \r") != std::string::npos && !parse_maptype_line(line))) {
            if (damaged++ == 0) first_damaged = number;
            continue;
        }
        if (line.size() < 4 || Text<4>(std::string_view(line).substr(0, 4)) != id) continue;
        // A line whose numbers do not read, or lie out of range, is passed over.
        if (auto m = parse_maptype_line(line)) {
            if (const std::string why = maptype_line_refusal(*m); !why.empty()) {
                runlog(" " + std::string(kMapTypeFile) + ": LINE FOR " + id.str() +
                       " PASSED OVER - " + why);
                continue;
            }
            found = m;
            break;
        }
    }
    io::close(unit);
    if (damaged > 0)
        runlog(" " + std::string(kMapTypeFile) + ": " + std::to_string(damaged) +
               " LINE(S) NOT IN ITS LAYOUT (FIRST LINE " + std::to_string(first_damaged) + ") PASSED OVER" +
               (found ? std::string() : " - GRID " + id.str() + " LOOKED UP IN " + std::string(kGridTableFile)));
    return found;
}

std::optional<int16_t> find_grid_letter(char letter, bool& opened, int* status) {
    constexpr int unit = unit::kShortText;
    const int st = io::open_text(unit, kGridTableFile, io::Status::Old);
    if (status != nullptr) *status = st;
    opened = st == io::kOk;
    if (!opened) return std::nullopt;
    std::optional<int16_t> found;
    std::string line;
    while (io::read_line(unit, line) == io::kOk) {
        if (line.size() < 5 || line[4] != letter) continue;
        int32_t n = 0;
        if (io::read_i(field(line, 1, 3), n)) {
            found = static_cast<int16_t>(n);
            break;
        }
    }
    io::close(unit);
    return found;
}

void resolve_grid_geometry(int16_t VERSION, int32_t& IER) {
    auto& geo = GRDGEO;
    auto& k = GDSCOM.KGDS;
    IER = VERSION == 1 ? geometry_v1(geo, k) : geometry_v2(geo, k);
}

void reset_geometry_memory() { last_pole = PoleMemory{}; }

}  // namespace zlv
