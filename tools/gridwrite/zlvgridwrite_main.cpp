// zlvgridwrite: writes a grid data file of synthetic analytic fields on a
// chosen projection, for fixtures and demonstrations.
//
// Usage: zlvgridwrite --out FILE [options]
//   --version 1|2            format version (default 2)
//   --proj lambert|polar|mercator|latlon   (default lambert, NCEP grid 211)
//   --nx N --ny N            grid size
//   --lat1 D --lon1 D        south-west point, degrees (east positive)
//   --dx M --dy M            grid lengths in metres (polar: true at 60 N)
//   --lov D                  orientation longitude (Lambert, polar)
//   --latin D [--latin2 D]   Lambert cone latitude(s); Mercator true latitude
//   --dlon D --dlat D        latitude/longitude increments
//   --id XXXX                grid identifier, fourth character the grid letter
//   --date Y,M,D,H           run date (default 2024,1,15,12)
//   --hours 0,12,24          forecast hours of the weather fields
//   --levels 1000,850,500    pressure levels in hPa
//   --base 100|181           code base of every field (default 181)
//   --steps178               mark every field for 178 steps (base 181)
//   --records-per-field B    B > 1 splits every field over B records
//   --slots F                slots per directory record (F-1 fields a block)
//   --empty 9999|zero|blank  how trailing empty slots are written
//   --extra-empty N          trailing empty slots in the last block
//   --sfc-zeros              write the level " SFC" as "0000"
//   --two-digit-year         version 1: the year as two digits
//   --marker ALAT|MSG0       version 1: the field placed second (MSG0 adds
//                            a "MSG0" field of ones)
//   --pad                    write the records of the trailing empty slots
//
// Fields: the map fields "ALAT", "ALON", "FFFF", "DMAP", "EDIR" at " SFC",
// hour 0; "PRES" at " SFC" and " MSL" (hPa) and, per hour and level,
// "HGHT" (m, a standard atmosphere with a travelling wave of wavenumber 3),
// "TEMP" (K), "UGRD", "VGRD" (m/s, along the grid axes) and "RELH" (%).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "gridwrite/grid_file_writer.h"
#include "gridwrite/map_grid.h"

namespace gw = zlv::gridwrite;

namespace {

std::vector<double> number_list(std::string_view s) {
    std::vector<double> out;
    std::string cur;
    for (char c : std::string(s) + ",") {
        if (c == ',') {
            if (!cur.empty()) out.push_back(std::strtod(cur.c_str(), nullptr));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

int usage(const char* why) {
    std::fprintf(stderr, "zlvgridwrite: %s\n(see the comment at the top of zlvgridwrite_main.cpp)\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    gw::GridDef g = gw::ncep_grid_211();
    bool proj_given = false;
    gw::FileDesc desc = gw::file_for_grid(g, "211E");
    std::string out;
    std::vector<double> hours{0, 12, 24}, levels{1000, 850, 700, 500, 300};
    gw::PackOptions pack;

    for (int a = 1; a < argc; ++a) {
        std::string_view k = argv[a];
        auto val = [&]() -> std::string_view {
            if (a + 1 >= argc) return {};
            return argv[++a];
        };
        auto num = [&]() { return std::strtod(std::string(val()).c_str(), nullptr); };
        if (k == "--out") out = val();
        else if (k == "--version") desc.version = static_cast<int>(num());
        else if (k == "--proj") {
            std::string_view p = val();
            proj_given = true;
            if (p == "lambert") g.proj = gw::Projection::Lambert;
            else if (p == "polar") g.proj = gw::Projection::Polar;
            else if (p == "mercator") g.proj = gw::Projection::Mercator;
            else if (p == "latlon") g.proj = gw::Projection::LatLon;
            else return usage("unknown projection");
        }
        else if (k == "--nx") g.nx = static_cast<int>(num());
        else if (k == "--ny") g.ny = static_cast<int>(num());
        else if (k == "--lat1") g.lat1 = num();
        else if (k == "--lon1") g.lon1 = num();
        else if (k == "--dx") g.dx = num();
        else if (k == "--dy") g.dy = num();
        else if (k == "--lov") g.lov = num();
        else if (k == "--latin") g.latin1 = g.latin2 = num();
        else if (k == "--latin2") g.latin2 = num();
        else if (k == "--dlon") g.dlon = num();
        else if (k == "--dlat") g.dlat = num();
        else if (k == "--id") {
            std::string_view id = val();
            if (id.size() != 4) return usage("--id needs four characters");
            desc.grid_id = gw::code4(id);
        }
        else if (k == "--date") {
            auto d = number_list(val());
            if (d.size() != 4) return usage("--date needs Y,M,D,H");
            desc.year = static_cast<int16_t>(d[0]);
            desc.month = static_cast<int16_t>(d[1]);
            desc.day = static_cast<int16_t>(d[2]);
            desc.hour = static_cast<int16_t>(d[3]);
        }
        else if (k == "--hours") hours = number_list(val());
        else if (k == "--levels") levels = number_list(val());
        else if (k == "--base") {
            double b = num();
            if (b == 100) pack.base = gw::Base::B100;
            else if (b == 181) pack.base = gw::Base::B181;
            else return usage("--base must be 100 or 181");
        }
        else if (k == "--steps178") pack.steps178 = true;
        else if (k == "--records-per-field") desc.records_per_field = static_cast<int>(num());
        else if (k == "--slots") desc.slots = static_cast<int>(num());
        else if (k == "--extra-empty") desc.extra_empty_slots = static_cast<int>(num());
        else if (k == "--empty") {
            std::string_view e = val();
            if (e == "9999") desc.empty_style = gw::EmptySlot::Code9999;
            else if (e == "zero") desc.empty_style = gw::EmptySlot::Zero;
            else if (e == "blank") desc.empty_style = gw::EmptySlot::Blank;
            else return usage("--empty must be 9999, zero or blank");
        }
        else if (k == "--sfc-zeros") desc.sfc_as_zeros = true;
        else if (k == "--two-digit-year") desc.two_digit_year = true;
        else if (k == "--marker") {
            std::string_view m = val();
            if (m != "ALAT" && m != "MSG0") return usage("--marker must be ALAT or MSG0");
            desc.v1_marker = gw::code4(m);
        }
        else if (k == "--pad") desc.pad_last_block = true;
        else return usage(("unknown option " + std::string(k)).c_str());
    }
    if (out.empty()) return usage("--out FILE is required");
    if (proj_given && g.proj == gw::Projection::LatLon && g.dlon == 0) {
        g.dlon = g.dlat = 2.5;
    }
    if (std::string why = gw::check_grid(g); !why.empty()) return usage(why.c_str());
    if (hours.empty() || levels.empty()) return usage("empty hour or level list");

    desc.xs = 1;
    desc.xe = static_cast<int16_t>(g.nx);
    desc.ys = 1;
    desc.ye = static_cast<int16_t>(g.ny);
    desc.gds = gw::gds_words(g);

    const gw::MapFields map = gw::map_fields(g);
    const size_t n = map.alat.size();
    auto add = [&](const char* parm, gw::Code4 level, int hour, std::vector<float> v) {
        gw::Field f;
        f.parm = gw::code4(parm);
        f.level = level;
        f.hour = static_cast<int16_t>(hour);
        f.values = std::move(v);
        f.pack = pack;
        desc.fields.push_back(std::move(f));
    };
    const gw::Code4 sfc = gw::code4(" SFC");
    add("ALON", sfc, 0, map.alon);
    add("ALAT", sfc, 0, map.alat);
    add("FFFF", sfc, 0, map.ffff);
    add("DMAP", sfc, 0, map.dmap);
    add("EDIR", sfc, 0, map.edir);
    if (desc.v1_marker == gw::code4("MSG0")) add("MSG0", sfc, 0, std::vector<float>(n, 1.0F));

    constexpr double kRad = std::numbers::pi / 180.0;
    for (double hr : hours) {
        const double phase_t = 2.0 * std::numbers::pi * hr / 120.0;
        std::vector<float> ps(n), pm(n);
        for (size_t k = 0; k < n; ++k) {
            double lat = map.alat[k] * kRad, lon = -map.alon[k] * kRad;
            double w = std::cos(3 * lon - phase_t) * std::cos(lat);
            pm[k] = static_cast<float>(1013.0 + 12.0 * w);
            ps[k] = static_cast<float>(1000.0 + 10.0 * w);
        }
        add("PRES", sfc, static_cast<int>(hr), ps);
        add("PRES", gw::code4(" MSL"), static_cast<int>(hr), pm);
        for (double p : levels) {
            const double z0 = 44330.8 * (1.0 - std::pow(p / 1013.25, 0.190263));
            const double t0 = std::max(216.65, 288.15 * std::pow(p / 1013.25, 0.190263));
            std::vector<float> z(n), t(n), u(n), v(n), rh(n);
            for (size_t k = 0; k < n; ++k) {
                double latd = map.alat[k], lat = latd * kRad, lon = -map.alon[k] * kRad;
                double wave = std::cos(3 * lon - phase_t);
                z[k] = static_cast<float>(z0 + (40 + 0.015 * z0) * std::cos(lat) * wave -
                                          3.0 * (z0 / 1000.0) * (latd - 45.0));
                t[k] = static_cast<float>(t0 - 0.5 * (latd - 45.0) + 3.0 * std::cos(3 * lon - phase_t - 0.5));
                u[k] = static_cast<float>(10.0 + 0.003 * z0 * std::cos(lat));
                v[k] = static_cast<float>(8.0 * std::sin(3 * lon - phase_t));
                rh[k] = static_cast<float>(std::clamp(60.0 + 35.0 * std::sin(2 * lon + 3 * lat - phase_t), 1.0, 100.0));
            }
            gw::rotate_winds_to_grid(g, u, v);
            gw::Code4 lev = gw::level_code(static_cast<int>(p));
            add("HGHT", lev, static_cast<int>(hr), z);
            add("TEMP", lev, static_cast<int>(hr), t);
            add("UGRD", lev, static_cast<int>(hr), u);
            add("VGRD", lev, static_cast<int>(hr), v);
            add("RELH", lev, static_cast<int>(hr), rh);
        }
    }

    gw::WriteResult r = gw::write_grid_file(out, desc);
    if (!r.ok) {
        std::fprintf(stderr, "zlvgridwrite: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("zlvgridwrite: %s version %d, %zu fields, grid %d x %d, RL %d, F %d, LAST %d\n",
                out.c_str(), desc.version, r.fields.size(), g.nx, g.ny, r.record_length, r.slots, r.last);
    return 0;
}
