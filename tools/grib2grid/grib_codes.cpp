// Parameter and level tables of the converter (see grib_codes.h).
#include "grib2grid/grib_codes.h"

#include <array>
#include <cctype>

namespace zlv::grib2grid {
namespace {

using gridwrite::code4;
using gridwrite::Code4;

constexpr double kGravity = 9.80665;  // m/s2, geopotential to height

// Level classes a parameter is accepted on.
enum class On { Upper, Surface, Msl, Any };

struct ParmRow {
    const char* short_name;  // ecCodes shortName
    const char* code;        // parameter code
    double scale;            // unit conversion
    On on;                   // where the field is taken
};

// One row per GRIB parameter the program uses. "absv" (absolute vorticity)
// is left out: "ABSV" is a calculator word of the interpreter.
constexpr std::array kParms{
    ParmRow{"gh", "HGHT", 1.0, On::Upper},
    ParmRow{"z", "HGHT", 1.0 / kGravity, On::Upper},
    ParmRow{"orog", "HGHT", 1.0, On::Surface},
    ParmRow{"t", "TEMP", 1.0, On::Upper},
    ParmRow{"2t", "TEMP", 1.0, On::Upper},
    ParmRow{"u", "UGRD", 1.0, On::Upper},
    ParmRow{"v", "VGRD", 1.0, On::Upper},
    ParmRow{"10u", "UGRD", 1.0, On::Upper},
    ParmRow{"10v", "VGRD", 1.0, On::Upper},
    ParmRow{"r", "RELH", 1.0, On::Upper},
    ParmRow{"2r", "RELH", 1.0, On::Upper},
    ParmRow{"q", "SPFH", 1.0, On::Upper},
    ParmRow{"2sh", "SPFH", 1.0, On::Upper},
    ParmRow{"dpt", "DWPT", 1.0, On::Upper},
    ParmRow{"2d", "DWPT", 1.0, On::Upper},
    ParmRow{"w", "VVEL", 1.0, On::Upper},
    ParmRow{"pt", "THTA", 1.0, On::Upper},
    ParmRow{"ws", "SPED", 1.0, On::Upper},
    ParmRow{"prmsl", "PRES", 0.01, On::Msl},
    ParmRow{"msl", "PRES", 0.01, On::Msl},
    ParmRow{"mslet", "PRSE", 0.01, On::Msl},
    ParmRow{"sp", "PRES", 0.01, On::Surface},
    ParmRow{"pwat", "PWAT", 1.0, On::Any},
    ParmRow{"cape", "CAPE", 1.0, On::Surface},
    ParmRow{"cin", "CINH", 1.0, On::Surface},
    ParmRow{"4lftx", "LFTB", 1.0, On::Surface},
    ParmRow{"lftx", "LFTX", 1.0, On::Surface},
    ParmRow{"tp", "TPC", 0.001, On::Surface},     // + accumulation suffix
    ParmRow{"acpcp", "CPC", 0.001, On::Surface},
    ParmRow{"lsp", "LPC", 0.001, On::Surface},
    ParmRow{"ncpcp", "LPC", 0.001, On::Surface},
};

// Level code of an upper-air or near-surface level; nothing for others.
std::optional<Code4> upper_level(const GribKey& k) {
    if (k.type_of_level == "isobaricInhPa" && k.level >= 1 && k.level <= 9999)
        return gridwrite::level_code(static_cast<int>(k.level));
    if (k.type_of_level == "heightAboveGround" && k.level >= 0 && k.level <= 999)
        return gridwrite::level_code(static_cast<int>(k.level), 'M');
    return std::nullopt;
}

}  // namespace

std::optional<MappedField> map_grib_field(const GribKey& key) {
    for (const ParmRow& row : kParms) {
        if (key.short_name != row.short_name) continue;
        MappedField m;
        m.scale = row.scale;
        std::string code = row.code;
        switch (row.on) {
            case On::Upper: {
                auto lev = upper_level(key);
                if (!lev) return std::nullopt;
                m.level = *lev;
                break;
            }
            case On::Surface:
                if (key.type_of_level != "surface") return std::nullopt;
                m.level = code4(" SFC");
                break;
            case On::Msl:
                if (key.type_of_level != "meanSea") return std::nullopt;
                m.level = code4(" MSL");
                break;
            case On::Any:
                m.level = code4(" SFC");
                break;
        }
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
