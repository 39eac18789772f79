// The families of cape_families.h as fields on pressure levels, for the
// isentropic and potential-vorticity words: temperature (K), height (m),
// wind (m/s) and relative humidity (%) on each level, the surface pressure
// and height, on a global latitude/longitude grid of 200 x 200 points (1.8
// degrees of longitude, 180/199 degrees of latitude, both poles), the grid
// NCL's spherical-harmonic routines take.
//   ramp, wk82, tropical  each column of the sounding family taken to the
//             levels 1000, 975, ..., 125 hPa (height, temperature and dew
//             point straight in ln p, the humidity from the dew point); the
//             wind u = (5 + 25 s) cos(lat), v = 6 s sin(3 lon) cos(lat),
//             s = min(z, 12 km) / 12 km, plus +-0.2 m/s per point and level
//             (the families carry no wind)
//   eta24     the real regional run at hour 24: its temperature, height,
//             wind and humidity on every pressure level that holds all
//             five, its surface pressure and terrain; the 93 x 65 points
//             repeated to 200 x 200, each copy moved by +-0.05 K and
//             +-0.05 m/s per point and level (made in parcel_bench, which
//             opens the run)
// The grids of the words are written as a grid file (level_family_file);
// the same values but the humidity go raw to NCL (write_level_family).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/cape_families.h"
#include "gridwrite/grid_file_writer.h"
#include "gridwrite/map_grid.h"

namespace zlv::bench {

struct LevelFamily {
    std::string name;
    int32_t nx = 0, ny = 0;
    std::vector<int32_t> levels;        // hPa, from the bottom up
    std::vector<float> t, z, u, v, rh;  // levels x ny x nx, first index slowest
    std::vector<float> ps, zs;          // surface pressure (hPa) and height (m)
    std::size_t points() const { return std::size_t(nx) * std::size_t(ny); }
    std::size_t at(int32_t i, int32_t j, int32_t l) const {
        return (std::size_t(l) * std::size_t(ny) + std::size_t(j)) * std::size_t(nx) +
               std::size_t(i);
    }
    void resize(int32_t nlev) {
        const std::size_t n = points() * std::size_t(nlev);
        t.assign(n, 0.0f), z.assign(n, 0.0f), u.assign(n, 0.0f), v.assign(n, 0.0f);
        rh.assign(n, 0.0f);
        ps.assign(points(), 0.0f), zs.assign(points(), 0.0f);
    }
};

// The hour the words are asked for, as on the real run.
constexpr int32_t kLevelFamilyHour = 24;

inline gridwrite::GridDef level_family_grid(int32_t nx, int32_t ny) {
    gridwrite::GridDef g;
    g.proj = gridwrite::Projection::LatLon;
    g.nx = nx, g.ny = ny;
    g.lat1 = -90.0, g.lon1 = 0.0;
    g.dlon = 360.0 / double(nx), g.dlat = 180.0 / double(ny - 1);
    g.uv_grid_relative = false;
    return g;
}

// The sounding family F (every column on the same pressure levels) on the
// levels 1000 - 25 k hPa inside its columns, with the analytic wind.
inline LevelFamily levels_of(const SoundingFamily& f) {
    LevelFamily out;
    out.name = f.name, out.nx = f.nx, out.ny = f.ny;
    const float top = f.snd[f.at(0, 0, 0, f.levels - 1)];
    for (int32_t p = 1000; float(p) >= top; p -= 25) out.levels.push_back(p);
    out.resize(int32_t(out.levels.size()));
    const gridwrite::GridDef g = level_family_grid(f.nx, f.ny);
    for (int32_t j = 0; j < f.ny; ++j)
        for (int32_t i = 0; i < f.nx; ++i) {
            double lat = 0, lon = 0;
            gridwrite::grid_to_earth(g, i + 1, j + 1, lat, lon);
            const double cl = std::cos(lat * 0.017453293), rl = lon * 0.017453293;
            const std::size_t pt = std::size_t(j) * std::size_t(f.nx) + std::size_t(i);
            out.ps[pt] = f.snd[f.at(i, j, 0, 0)];
            out.zs[pt] = f.snd[f.at(i, j, 1, 0)];
            int32_t m = 0;  // the sounding's layer m .. m+1 holds the level
            for (std::size_t k = 0; k < out.levels.size(); ++k) {
                const double p = out.levels[k];
                while (m + 2 < f.levels && f.snd[f.at(i, j, 0, m + 1)] > p) ++m;
                const double p1 = f.snd[f.at(i, j, 0, m)], p2 = f.snd[f.at(i, j, 0, m + 1)];
                const double w = std::log(p / p1) / std::log(p2 / p1);
                auto at = [&](int32_t q) {
                    const double a = f.snd[f.at(i, j, q, m)], b = f.snd[f.at(i, j, q, m + 1)];
                    return a + w * (b - a);
                };
                const std::size_t x = out.at(i, j, int32_t(k));
                const double z = at(1), s = std::min(z, 12000.0) / 12000.0;
                out.z[x] = float(z);
                out.t[x] = float(at(2) + 273.15);
                out.rh[x] = float(100.0 * es_bolton(at(3) + 273.15) / es_bolton(at(2) + 273.15));
                out.u[x] = float((5.0 + 25.0 * s) * cl + 0.2 * wobble(i, j, int32_t(k), 4));
                out.v[x] =
                    float(6.0 * s * std::sin(3.0 * rl) * cl + 0.2 * wobble(i, j, int32_t(k), 5));
            }
        }
    return out;
}

// FROM repeated to NX x NY points, every copy but the first moved by
// +-0.05 K and +-0.05 m/s per point and level.
inline LevelFamily tiled_levels(const LevelFamily& from, const std::string& name, int32_t nx,
                                int32_t ny) {
    LevelFamily out;
    out.name = name, out.nx = nx, out.ny = ny, out.levels = from.levels;
    out.resize(int32_t(from.levels.size()));
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            const int32_t si = i % from.nx, sj = j % from.ny;
            const float d = (i >= from.nx || j >= from.ny) ? 0.05f : 0.0f;
            const std::size_t p = std::size_t(j) * std::size_t(nx) + std::size_t(i);
            const std::size_t sp = std::size_t(sj) * std::size_t(from.nx) + std::size_t(si);
            out.ps[p] = from.ps[sp], out.zs[p] = from.zs[sp];
            for (int32_t l = 0; l < int32_t(from.levels.size()); ++l) {
                const std::size_t x = out.at(i, j, l), s = from.at(si, sj, l);
                out.z[x] = from.z[s];
                out.t[x] = from.t[s] + d * wobble(i, j, l, 2);
                out.u[x] = from.u[s] + d * wobble(i, j, l, 4);
                out.v[x] = from.v[s] + d * wobble(i, j, l, 5);
                out.rh[x] = from.rh[s];
            }
        }
    return out;
}

// The grid file of F: the map fields at hour 0, the surface pressure and
// height and every level's TEMP, HGHT, UGRD, VGRD and RELH at kLevelFamilyHour.
inline gridwrite::FileDesc level_family_file(const LevelFamily& f) {
    namespace gw = gridwrite;
    const gw::GridDef g = level_family_grid(f.nx, f.ny);
    gw::FileDesc d = gw::file_for_grid(g, "200G");
    // Records of at most 32766 bytes, as the format allows.
    while (gw::record_sizes(f.nx, f.ny, d.records_per_field, d.version).record_length > 32766)
        ++d.records_per_field;
    const gw::MapFields map = gw::map_fields(g);
    auto add = [&](const char* parm, gw::Code4 level, int hour, const float* v) {
        gw::Field fl;
        fl.parm = gw::code4(parm);
        fl.level = level;
        fl.hour = int16_t(hour);
        fl.values.assign(v, v + f.points());
        d.fields.push_back(std::move(fl));
    };
    const gw::Code4 sfc = gw::code4(" SFC");
    add("ALON", sfc, 0, map.alon.data());
    add("ALAT", sfc, 0, map.alat.data());
    add("FFFF", sfc, 0, map.ffff.data());
    add("DMAP", sfc, 0, map.dmap.data());
    add("EDIR", sfc, 0, map.edir.data());
    add("PRES", sfc, kLevelFamilyHour, f.ps.data());
    add("HGHT", sfc, kLevelFamilyHour, f.zs.data());
    for (std::size_t l = 0; l < f.levels.size(); ++l) {
        const gw::Code4 code = gw::level_code(f.levels[l]);
        const std::size_t o = l * f.points();
        add("TEMP", code, kLevelFamilyHour, f.t.data() + o);
        add("HGHT", code, kLevelFamilyHour, f.z.data() + o);
        add("UGRD", code, kLevelFamilyHour, f.u.data() + o);
        add("VGRD", code, kLevelFamilyHour, f.v.data() + o);
        add("RELH", code, kLevelFamilyHour, f.rh.data() + o);
    }
    return d;
}

// F as raw data for NCL: the header "NX NY LEVELS" as three 32-bit
// integers, the levels (hPa) as LEVELS floats, then temperature (K),
// height (m), u and v (m/s), each LEVELS x NY x NX, the first index
// slowest, then the surface pressure (hPa) and height (m), NY x NX each.
inline bool write_level_family(const LevelFamily& f, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const int32_t head[3] = {f.nx, f.ny, int32_t(f.levels.size())};
    bool ok = std::fwrite(head, sizeof head, 1, out) == 1;
    std::vector<float> lev(f.levels.begin(), f.levels.end());
    ok = ok && std::fwrite(lev.data(), sizeof(float), lev.size(), out) == lev.size();
    for (const std::vector<float>* a : {&f.t, &f.z, &f.u, &f.v, &f.ps, &f.zs})
        ok = ok && std::fwrite(a->data(), sizeof(float), a->size(), out) == a->size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace zlv::bench
