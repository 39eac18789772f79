// Families of soundings for the CAPE benchmarks, in the layout of the parcel
// sounding array (cape_cin.h: value (i, j, plane q, level l) at
// i + NX (j + NY (q + 10 l)); planes 0..3 pressure hPa, height m,
// temperature and dew point Celsius), every column with all its levels:
//   ramp      the benchmark's own: pressure levels 1000 - 22.5 l hPa,
//             temperature t0 + 52 ln(max(p, 200)/1000) C with a 2 K warm
//             layer between 850 and 900 hPa, dew-point depression
//             min(30, dep0 + 0.06 (1000 - p)); t0 = 5 + 27 i/NX,
//             dep0 = 1 + 12 j/NY (dry and moist, warm and cold corners)
//   wk82      the convective profile of Weisman and Klemp (1982): potential
//             temperature theta0 + 43 (z/12 km)^1.25 K to the tropopause
//             at 12 km (213 K above it, potential temperature rising
//             exponentially), relative humidity 1 - 0.75 (z/12 km)^1.25
//             (0.25 above) with the mixing ratio held at most qv0 in the
//             boundary layer, which is so nearly saturated at its top;
//             theta0 298.5-301.5 K across the grid, qv0 12-16 g/kg down it
//   tropical  a deep moist tropical column: temperature
//             T0 - 4.5 z - 0.075 z^2 K (z in km) to 16 km, isothermal
//             above; relative humidity 0.95 - 0.02 z in the lowest 2 km,
//             falling by 0.05 per km above to 0.3; T0 298-302 K across,
//             the surface humidity 0.90-0.99 down the grid
// Both analytic families are integrated hydrostatically from 1000 hPa at
// 0 m and laid on the pressure levels 1000 - 22.5 l hPa (l = 0..39); every
// column's temperature and dew point carry a small perturbation (+-0.05 K,
// the dew point kept at or below the temperature) so that no two columns
// are equal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zlv::bench {

struct SoundingFamily {
    std::string name;
    int32_t nx = 0, ny = 0, levels = 0;
    std::vector<float> snd;  // NX x NY x 10 planes x LEVELS
    std::size_t points() const { return std::size_t(nx) * std::size_t(ny); }
    std::size_t at(int32_t i, int32_t j, int32_t q, int32_t l) const {
        return std::size_t(i) + std::size_t(nx) * (std::size_t(j) + std::size_t(ny) *
                                                   (std::size_t(q) + 10 * std::size_t(l)));
    }
};

// A number in [-1, 1] of (I, J, L, Q): the same everywhere it is made.
inline float wobble(int32_t i, int32_t j, int32_t l, int32_t q) {
    uint32_t h = uint32_t(i) * 0x9E3779B1u ^ uint32_t(j) * 0x85EBCA77u ^ uint32_t(l) * 0xC2B2AE3Du ^
                 uint32_t(q) * 0x27D4EB2Fu;
    h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12, h *= 0x297A2D39u, h ^= h >> 15;
    return float(h >> 8) / float(1u << 23) - 1.0f;
}

constexpr int32_t kFamilyNx = 200, kFamilyNy = 200, kFamilyLevels = 40;

inline SoundingFamily blank_family(const std::string& name, int32_t nx, int32_t ny,
                                   int32_t levels) {
    SoundingFamily f;
    f.name = name, f.nx = nx, f.ny = ny, f.levels = levels;
    f.snd.assign(f.points() * 10 * std::size_t(levels), 9.9e31f);
    return f;
}

// The rows a family made with only every STEP-th row keeps.
inline int32_t rows_kept(int32_t ny, int32_t step) {
    return (ny + step - 1) / std::max(step, 1);
}

// Each family maker keeps only the rows 0, ROW_STEP, 2 ROW_STEP, ... when
// ROW_STEP > 1 (the columns as in the whole family): a sample for the
// instruction profiles, which would take hours on the whole grid.
inline SoundingFamily ramp_family(int32_t row_step = 1) {
    SoundingFamily f =
        blank_family("ramp", kFamilyNx, rows_kept(kFamilyNy, row_step), kFamilyLevels);
    for (int32_t r = 0; r < f.ny; ++r)
        for (int32_t i = 0; i < f.nx; ++i) {
            const int32_t j = r * std::max(row_step, 1);
            const float t0 = 5.0f + 27.0f * float(i) / float(f.nx);  // ground temperature
            // The ground's dew-point depression.
            const float dep0 = 1.0f + 12.0f * float(j) / float(kFamilyNy);
            float z = 100.0f, tprev = 0, pprev = 0;
            for (int32_t l = 0; l < f.levels; ++l) {
                const float p = 1000.0f - 22.5f * float(l);
                const float t = t0 + 52.0f * std::log(std::max(p, 200.0f) / 1000.0f) +
                                (p < 900.0f && p > 850.0f ? 2.0f : 0.0f);
                const float td = t - std::min(30.0f, dep0 + 0.06f * (1000.0f - p));
                if (l > 0) z += 29.3f * (0.5f * (t + tprev) + 273.15f) * std::log(pprev / p);
                f.snd[f.at(i, r, 0, l)] = p, f.snd[f.at(i, r, 1, l)] = z;
                f.snd[f.at(i, r, 2, l)] = t, f.snd[f.at(i, r, 3, l)] = td;
                tprev = t, pprev = p;
            }
        }
    return f;
}

// Saturation vapour pressure (hPa) over water, Bolton (1980), T in K.
inline double es_bolton(double tk) { return 6.112 * std::exp(17.67 * (tk - 273.15) / (tk - 29.65)); }

// The dew point (Celsius) of vapour pressure E (hPa), Bolton's inverse.
inline double dew_point_of(double e) {
    const double x = std::log(e / 6.112);
    return 243.5 * x / (17.67 - x);
}

// A column given by its temperature (K) and relative humidity as functions
// of height (m), with the mixing ratio held at most QMAX (kg/kg), laid on
// the family's pressure levels: the hydrostatic integration in 50-m steps
// from 1000 hPa at 0 m, T and the dew point at a level straight in ln p
// between the steps around it. J is the column's row in the family (its
// perturbation), R the row it is stored in (J but in a sample of rows).
template <class Temp, class Humidity>
void analytic_column(SoundingFamily& f, int32_t i, int32_t j, int32_t r, const Temp& temp,
                     const Humidity& humidity, double qmax) {
    constexpr double kRd = 287.04, kG = 9.80665, kDz = 50.0;
    auto state = [&](double z, double p, double& tk, double& td) {
        tk = temp(z);
        const double es = es_bolton(tk);
        double e = std::clamp(humidity(z), 0.01, 1.0) * es;
        const double q = 0.622 * e / (p - e);
        if (q > qmax) e = qmax * p / (0.622 + qmax);
        td = std::min(dew_point_of(e), tk - 273.15);
    };
    double z = 0, p = 1000.0, tk = 0, td = 0;
    state(z, p, tk, td);
    int32_t l = 0;
    double zprev = z, pprev = p, tprev = tk, tdprev = td;
    while (l < f.levels) {
        const double pl = 1000.0 - 22.5 * double(l);
        if (p <= pl) {
            const double w = p == pprev ? 0.0 : std::log(pl / pprev) / std::log(p / pprev);
            const double zl = zprev + w * (z - zprev);
            const double tl = tprev + w * (tk - tprev) - 273.15;
            const double tdl = tdprev + w * (td - tdprev);
            const float dt = 0.05f * wobble(i, j, l, 2), dd = 0.05f * wobble(i, j, l, 3);
            const float tf = float(tl) + dt;
            f.snd[f.at(i, r, 0, l)] = float(pl), f.snd[f.at(i, r, 1, l)] = float(zl);
            f.snd[f.at(i, r, 2, l)] = tf;
            f.snd[f.at(i, r, 3, l)] = std::min(float(tdl) + dd, tf);
            ++l;
            continue;
        }
        zprev = z, pprev = p, tprev = tk, tdprev = td;
        // Heun's step of d ln p / dz = -g / (Rd Tv).
        auto tv = [&](double tkk, double pp, double tdd) {
            const double e = es_bolton(tdd + 273.15), q = 0.622 * e / (pp - e);
            return tkk * (1 + 0.608 * q);
        };
        const double k1 = -kG / (kRd * tv(tk, p, td));
        double t2 = 0, td2 = 0;
        state(z + kDz, p * std::exp(k1 * kDz), t2, td2);
        const double k2 = -kG / (kRd * tv(t2, p * std::exp(k1 * kDz), td2));
        p *= std::exp(0.5 * (k1 + k2) * kDz);
        z += kDz;
        state(z, p, tk, td);
    }
}

inline SoundingFamily wk82_family(int32_t row_step = 1) {
    SoundingFamily f =
        blank_family("wk82", kFamilyNx, rows_kept(kFamilyNy, row_step), kFamilyLevels);
    constexpr double kZtr = 12000.0, kThetaTr = 343.0, kTtr = 213.0, kG = 9.80665, kCp = 1004.0;
    for (int32_t r = 0; r < f.ny; ++r)
        for (int32_t i = 0; i < f.nx; ++i) {
            const int32_t j = r * std::max(row_step, 1);
            const double theta0 = 298.5 + 3.0 * double(i) / double(f.nx - 1);
            const double qv0 = 0.012 + 0.004 * double(j) / double(kFamilyNy - 1);
            // Theta of height; the temperature needs the pressure, so the
            // column is integrated with T from theta at the pressure of a
            // dry standard column (the difference is far below the
            // perturbations' effect on the search).
            auto p_std = [&](double z) { return 1000.0 * std::pow(1.0 - 2.25577e-5 * z, 5.25588); };
            auto theta = [&](double z) {
                return z <= kZtr ? theta0 + (kThetaTr - theta0) * std::pow(z / kZtr, 1.25)
                                 : kThetaTr * std::exp(kG / (kCp * kTtr) * (z - kZtr));
            };
            auto temp = [&](double z) {
                const double p = std::max(p_std(std::min(z, 30000.0)), 5.0);
                return theta(z) * std::pow(p / 1000.0, 0.2857);
            };
            auto rh = [&](double z) { return z <= kZtr ? 1.0 - 0.75 * std::pow(z / kZtr, 1.25) : 0.25; };
            analytic_column(f, i, j, r, temp, rh, qv0);
        }
    return f;
}

inline SoundingFamily tropical_family(int32_t row_step = 1) {
    SoundingFamily f =
        blank_family("tropical", kFamilyNx, rows_kept(kFamilyNy, row_step), kFamilyLevels);
    for (int32_t r = 0; r < f.ny; ++r)
        for (int32_t i = 0; i < f.nx; ++i) {
            const int32_t j = r * std::max(row_step, 1);
            const double t0 = 298.0 + 4.0 * double(i) / double(f.nx - 1);
            const double rh0 = 0.99 - 0.09 * double(j) / double(kFamilyNy - 1);
            auto temp = [&](double z) {
                const double km = std::min(z, 16000.0) / 1000.0;
                return t0 - 4.5 * km - 0.075 * km * km;
            };
            auto rh = [&](double z) {
                const double km = z / 1000.0;
                const double top = rh0 - 0.04;  // at 2 km
                return km <= 2.0 ? rh0 - 0.02 * km : std::max(0.3, top - 0.05 * (km - 2.0));
            };
            analytic_column(f, i, j, r, temp, rh, 1.0);
        }
    return f;
}

// The family FROM's soundings repeated to fill NX x NY columns, each copy
// moved by a small perturbation of its temperatures and dew points
// (+-0.05 K, the dew point kept at or below the temperature), so that no
// two columns are equal; levels with a missing value keep it.
inline SoundingFamily tiled_family(const SoundingFamily& from, const std::string& name,
                                   int32_t nx, int32_t ny) {
    SoundingFamily f = blank_family(name, nx, ny, from.levels);
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            const int32_t si = i % from.nx, sj = j % from.ny;
            const bool copy = i >= from.nx || j >= from.ny;
            for (int32_t l = 0; l < from.levels; ++l)
                for (int32_t q = 0; q < 10; ++q) f.snd[f.at(i, j, q, l)] = from.snd[from.at(si, sj, q, l)];
            for (int32_t l = 0; l < from.levels && copy; ++l) {
                float& t = f.snd[f.at(i, j, 2, l)];
                float& td = f.snd[f.at(i, j, 3, l)];
                if (std::fabs(t) > 1e30f || std::fabs(td) > 1e30f) continue;
                t += 0.05f * wobble(i, j, l, 2);
                td = std::min(td + 0.05f * wobble(i, j, l, 3), t);
            }
        }
    return f;
}

// Every STEP-th row of FROM (rows 0, STEP, 2 STEP, ...), all its columns,
// as the makers' ROW_STEP, for a family made whole (eta24).
inline SoundingFamily every_nth_row(const SoundingFamily& from, int32_t step) {
    if (step <= 1) return from;
    const int32_t ny = rows_kept(from.ny, step);
    SoundingFamily f = blank_family(from.name, from.nx, ny, from.levels);
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < from.nx; ++i)
            for (int32_t l = 0; l < from.levels; ++l)
                for (int32_t q = 0; q < 10; ++q)
                    f.snd[f.at(i, j, q, l)] = from.snd[from.at(i, j * step, q, l)];
    return f;
}

// The family as raw floats for other programs: the header "NX NY LEVELS"
// as three 32-bit integers, then pressure (hPa), height (m), temperature
// and dew point (Celsius), each LEVELS x NY x NX, the first index slowest.
inline bool write_family(const SoundingFamily& f, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const int32_t head[3] = {f.nx, f.ny, f.levels};
    bool ok = std::fwrite(head, sizeof head, 1, out) == 1;
    std::vector<float> plane(f.points());
    for (int32_t q = 0; q < 4 && ok; ++q)
        for (int32_t l = 0; l < f.levels && ok; ++l) {
            for (int32_t j = 0; j < f.ny; ++j)
                for (int32_t i = 0; i < f.nx; ++i)
                    plane[std::size_t(j) * std::size_t(f.nx) + std::size_t(i)] = f.snd[f.at(i, j, q, l)];
            ok = std::fwrite(plane.data(), sizeof(float), plane.size(), out) == plane.size();
        }
    return std::fclose(out) == 0 && ok;
}

}  // namespace zlv::bench
