// Parameter and level tables of the converter (see grib_codes.h).
#include "grib2grid/grib_codes.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zlv::grib2grid {
namespace {

using gridwrite::code4;
using gridwrite::Code4;

constexpr double kGravity = 9.80665;  // m/s2, geopotential to height

// Kinds of GRIB level a parameter is taken on, with the level code each
// gets in the file.
enum Lv : unsigned {
    kIsobaric = 1u << 0,     // isobaricInhPa: " 500", "1000"
    kNearGround = 1u << 1,   // heightAboveGround below 1000 m: "  2M", " 10M"
    kSurface = 1u << 2,      // " SFC"
    kMsl = 1u << 3,          // " MSL"
    kBoundary = 1u << 4,     // 30 hPa layer above the ground: "B" + depth of its middle
    kGroundLayer = 1u << 5,  // layer from the ground up: "B" + depth of its top
    kSigma = 1u << 6,        // sigma level below 1: "S" + sigma x 1000 ("S995")
    kTropopause = 1u << 7,   // " TRP"
    kMaxWind = 1u << 8,      // " MXW"
    kFreezing = 1u << 9,     // 0 degree isotherm: " FRZ"
    kCloudBase = 1u << 10,   // " CBL"
    kCloudTop = 1u << 11,    // " CTL"
    kColumn = 1u << 12,      // whole atmosphere as one layer: " CLM"
    kHeightLayer = 1u << 13, // heightAboveGroundLayer from the ground (level forced)
    kAnyLevel = 1u << 14,    // any level at all (level forced)
};
constexpr unsigned kUpper = kIsobaric | kNearGround;
constexpr unsigned kState = kUpper | kBoundary | kSigma;  // fields of a sounding

struct ParmRow {
    const char* short_name;  // ecCodes shortName
    const char* code;        // parameter code
    double scale;            // unit conversion
    unsigned on;             // level kinds (Lv) the field is taken on
    const char* level = nullptr;  // level code forced for every level taken
    double top = 0;          // kHeightLayer: the layer's top in metres
};

// One row per GRIB parameter the program uses. Codes of the program's own
// tables where there is one; "AVOR" for absolute vorticity ("ABSV" is a
// calculator word) and "HLC1", "HLC3" for the storm-relative helicity of
// the lowest 1 and 3 km, which no word of the command language uses.
// tools/grib2grid/FIELD-MAPPING.md lists the choices and the fields left out.
constexpr std::array kParms{
    ParmRow{"gh", "HGHT", 1.0, kUpper | kTropopause | kMaxWind | kFreezing | kCloudBase | kCloudTop},
    ParmRow{"z", "HGHT", 1.0 / kGravity, kUpper},
    ParmRow{"orog", "HGHT", 1.0, kSurface},
    ParmRow{"t", "TEMP", 1.0, kState | kTropopause | kMaxWind | kCloudTop},
    ParmRow{"2t", "TEMP", 1.0, kUpper},
    ParmRow{"u", "UGRD", 1.0, kState | kTropopause | kMaxWind},
    ParmRow{"v", "VGRD", 1.0, kState | kTropopause | kMaxWind},
    ParmRow{"10u", "UGRD", 1.0, kUpper},
    ParmRow{"10v", "VGRD", 1.0, kUpper},
    ParmRow{"r", "RELH", 1.0, kState | kFreezing | kColumn},
    ParmRow{"2r", "RELH", 1.0, kUpper},
    ParmRow{"q", "SPFH", 1.0, kState},
    ParmRow{"2sh", "SPFH", 1.0, kUpper},
    ParmRow{"dpt", "DWPT", 1.0, kState},
    ParmRow{"2d", "DWPT", 1.0, kUpper},
    ParmRow{"w", "VVEL", 1.0, kState},
    ParmRow{"pt", "THTA", 1.0, kState},
    ParmRow{"ws", "SPED", 1.0, kUpper},
    ParmRow{"absv", "AVOR", 1.0, kIsobaric},
    ParmRow{"prmsl", "PRES", 0.01, kMsl},
    ParmRow{"msl", "PRES", 0.01, kMsl},
    ParmRow{"mslet", "PRSE", 0.01, kMsl},
    ParmRow{"sp", "PRES", 0.01, kSurface},
    ParmRow{"pres", "PRES", 0.01, kTropopause | kMaxWind | kCloudBase | kCloudTop},
    ParmRow{"trpp", "PRES", 0.01, kTropopause},
    ParmRow{"pwat", "PWAT", 1.0, kAnyLevel, " SFC"},
    ParmRow{"cape", "CAPE", 1.0, kSurface | kGroundLayer},
    ParmRow{"cin", "CINH", 1.0, kSurface | kGroundLayer},
    // The program reads the best lifted index at the surface only.
    ParmRow{"4lftx", "LFTB", 1.0, kSurface | kGroundLayer, " SFC"},
    ParmRow{"lftx", "LFTX", 1.0, kSurface},
    ParmRow{"hlcy", "HLC1", 1.0, kHeightLayer, " SFC", 1000},
    ParmRow{"hlcy", "HLC3", 1.0, kHeightLayer, " SFC", 3000},
    // Categorical precipitation types (1 yes, 0 no), read at the surface.
    ParmRow{"crain", "CRAN", 1.0, kSurface},
    ParmRow{"cfrzr", "CZRN", 1.0, kSurface},
    ParmRow{"cicep", "CPEL", 1.0, kSurface},
    ParmRow{"tp", "TPC", 0.001, kSurface},     // + accumulation suffix
    ParmRow{"acpcp", "CPC", 0.001, kSurface},
    ParmRow{"lsp", "LPC", 0.001, kSurface},
    ParmRow{"ncpcp", "LPC", 0.001, kSurface},
};

bool whole(double x) { return std::fabs(x - std::round(x)) < 1e-6; }

// "B" and a depth in hPa of 1 to 999, or nothing.
std::optional<Code4> depth_code(char letter, double depth) {
    if (!whole(depth) || depth < 1 || depth > 999) return std::nullopt;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%03d", letter, static_cast<int>(std::lround(depth)));
    return code4(buf);
}

// The level code of a GRIB level when the row takes its kind; nothing else.
std::optional<Code4> level_for(const GribKey& k, const ParmRow& row) {
    const unsigned on = row.on;
    const std::string& t = k.type_of_level;
    if (on & kAnyLevel) return code4(row.level);
    std::optional<Code4> lev;
    if (t == "isobaricInhPa" && (on & kIsobaric)) {
        if (whole(k.level) && k.level >= 1 && k.level <= 9999)
            lev = gridwrite::level_code(static_cast<int>(std::lround(k.level)));
    } else if (t == "heightAboveGround" && (on & kNearGround)) {
        if (whole(k.level) && k.level >= 0 && k.level <= 999)
            lev = gridwrite::level_code(static_cast<int>(std::lround(k.level)), 'M');
    } else if (t == "surface" && (on & kSurface)) {
        lev = code4(" SFC");
    } else if (t == "meanSea" && (on & kMsl)) {
        lev = code4(" MSL");
    } else if (t == "pressureFromGroundLayer") {
        // A layer mean belongs to the middle of its layer, where the program
        // puts a "B" level (surface pressure minus the depth); a quantity of
        // the whole layer from the ground (CAPE of its parcels) is named by
        // the layer's depth.
        const double thick = k.top - k.bottom;
        if ((on & kBoundary) && std::fabs(thick - 30.0) < 1e-6 && k.bottom >= 0)
            lev = depth_code('B', 0.5 * (k.top + k.bottom));
        else if ((on & kGroundLayer) && k.bottom == 0)
            lev = depth_code('B', k.top);
    } else if (t == "sigma" && (on & kSigma)) {
        const double s = k.level * 1000.0;
        if (whole(s) && s >= 1 && s <= 999) lev = depth_code('S', s);
    } else if (t == "heightAboveGroundLayer" && (on & kHeightLayer)) {
        if (k.bottom == 0 && std::fabs(k.top - row.top) < 1e-6) lev = code4(" SFC");
    } else {
        static constexpr struct {
            const char* type;
            unsigned kind;
            const char* code;
        } kNamed[] = {
            {"tropopause", kTropopause, " TRP"}, {"maxWind", kMaxWind, " MXW"},
            {"isothermZero", kFreezing, " FRZ"}, {"cloudBase", kCloudBase, " CBL"},
            {"cloudTop", kCloudTop, " CTL"},     {"atmosphereSingleLayer", kColumn, " CLM"},
        };
        for (const auto& n : kNamed)
            if (t == n.type && (on & n.kind)) lev = code4(n.code);
    }
    if (lev && row.level) lev = code4(row.level);
    return lev;
}

}  // namespace

std::optional<MappedField> map_grib_field(const GribKey& key) {
    for (const ParmRow& row : kParms) {
        if (key.short_name != row.short_name) continue;
        auto lev = level_for(key, row);
        if (!lev) continue;  // another row of the same name may take it
        MappedField m;
        m.scale = row.scale;
        m.level = *lev;
        std::string code = row.code;
        if (code.size() == 3) {
            // Precipitation: the fourth character tells the accumulation
            // period when it is 1, 2, 3 or 6 hours ("TPC6"); "P" otherwise.
            long period = key.end_step - key.start_step;
            char suffix = (period == 1 || period == 2 || period == 3 || period == 6)
                              ? static_cast<char>('0' + period) : 'P';
            code += suffix;
        }
        m.parm = code4(code);
        m.is_u = (code == "UGRD");
        m.is_v = (code == "VGRD");
        return m;
    }
    return std::nullopt;
}

std::optional<Code4> parse_level_word(std::string_view word) {
    std::string w;
    for (char c : word) {
        if (c == ' ') continue;
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (w.empty() || w.size() > 4) return std::nullopt;
    for (char c : w)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return code4(std::string(4 - w.size(), ' ') + w);
}

}  // namespace zlv::grib2grid
