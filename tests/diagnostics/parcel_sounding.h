// Point soundings for the parcel tests: pressure levels from 1000 hPa up
// by 50 hPa, temperatures from a lapse rate in ln p with an optional
// inversion, dew points from a depression, heights by the hypsometric
// equation (R/g = 29.3 m/K) from 100 m.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "diagnostics/cape_cin.h"

namespace zlv::test {

struct Column {
    std::vector<float> p, z, t, td;
    int32_t n() const { return int32_t(p.size()); }
};

// T(p) and TD(p) in Celsius at the pressures 1000, 950, ..., TOP hPa.
inline Column column_of(const std::function<float(float)>& t,
                        const std::function<float(float)>& td, float top = 100.0f,
                        float step = 50.0f) {
    Column c;
    for (float p = 1000.0f; p >= top - 0.01f; p -= step) {
        c.p.push_back(p);
        c.t.push_back(t(p));
        c.td.push_back(std::min(td(p), t(p)));
    }
    c.z.push_back(100.0f);
    for (std::size_t k = 1; k < c.p.size(); ++k) {
        const double tm = 0.5 * (c.t[k - 1] + c.t[k]) + 273.15;
        c.z.push_back(float(c.z[k - 1] + 29.3 * tm * std::log(double(c.p[k - 1]) / c.p[k])));
    }
    return c;
}

// A warm, moist summer column: 52 K per unit of ln p (about 6.5 K/km) up
// to 200 hPa, isothermal above; the dew-point depression grows from
// DEP0 at the ground by 2.5 K per 50 hPa, to 30 K at most.
inline Column summer_column(float t0 = 30.0f, float dep0 = 4.0f) {
    auto t = [t0](float p) {
        const float pp = std::max(p, 200.0f);
        return t0 + 52.0f * std::log(pp / 1000.0f);
    };
    auto td = [t, dep0](float p) { return t(p) - std::min(30.0f, dep0 + 2.5f * (1000.0f - p) / 50.0f); };
    return column_of(t, td);
}

// The point sounding of a column.
inline PointSounding point_of(const Column& c, int32_t kpar = 0) {
    PointSounding s;
    s.n = c.n();
    for (std::size_t k = 0; k < c.p.size(); ++k) {
        s.p[k] = c.p[k], s.z[k] = c.z[k], s.t[k] = c.t[k], s.td[k] = c.td[k];
    }
    s.kpar = kpar;
    return s;
}

}  // namespace zlv::test
