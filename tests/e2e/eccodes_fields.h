// Fields of the regional sample (eta.grb) as ecCodes decodes them, for the
// checks from outside: rows from the south, columns from the west, as the
// converter writes them into ETA.GRD.
#pragma once

#ifdef ZLV_HAVE_ECCODES
#include <eccodes.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"

namespace zlv::e2e {

inline constexpr int kEtaNx = 93, kEtaNy = 65;  // NCEP grid 211

// SHORT_NAME on the level LEVEL of TYPE (ecCodes' typeOfLevel) at hour 24;
// false when the sample has no such message.
inline bool eccodes_field(const std::string& short_name, const std::string& want_type,
                          long want_level, std::vector<double>& out) {
    FILE* f = std::fopen((kSamples + "/eta.grb").c_str(), "rb");
    if (!f) return false;
    // The regional run writes u and v as two fields of one message.
    codes_grib_multi_support_on(nullptr);
    int err = 0;
    bool found = false;
    while (codes_handle* h = codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err)) {
        char name[64] = {}, type[64] = {};
        size_t len = sizeof name, tlen = sizeof type;
        long level = 0, step = 0;
        codes_get_string(h, "shortName", name, &len);
        codes_get_string(h, "typeOfLevel", type, &tlen);
        codes_get_long(h, "level", &level);
        codes_get_long(h, "endStep", &step);
        if (short_name == name && want_type == type && level == want_level &&
            step == 24) {
            size_t n = 0;
            codes_get_size(h, "values", &n);
            std::vector<double> v(n);
            long i_neg = 0, j_pos = 0, j_cons = 0;
            codes_get_double_array(h, "values", v.data(), &n);
            codes_get_long(h, "iScansNegatively", &i_neg);
            codes_get_long(h, "jScansPositively", &j_pos);
            codes_get_long(h, "jPointsAreConsecutive", &j_cons);
            if (n == std::size_t(kEtaNx) * kEtaNy) {
                out.assign(n, 0.0);
                for (int j = 0; j < kEtaNy; ++j)
                    for (int i = 0; i < kEtaNx; ++i) {
                        const int ii = i_neg ? kEtaNx - 1 - i : i, jj = j_pos ? j : kEtaNy - 1 - j;
                        const std::size_t src = j_cons ? std::size_t(ii) * kEtaNy + std::size_t(jj)
                                                       : std::size_t(jj) * kEtaNx + std::size_t(ii);
                        out[std::size_t(j) * kEtaNx + std::size_t(i)] = v[src];
                    }
                found = true;
            }
        }
        codes_handle_delete(h);
        if (found) break;
    }
    std::fclose(f);
    return found;
}

// SHORT_NAME on the pressure level LEVEL (hPa) at hour 24.
inline bool eccodes_isobaric(const std::string& short_name, long level,
                             std::vector<double>& out) {
    return eccodes_field(short_name, "isobaricInhPa", level, out);
}

}  // namespace zlv::e2e
#endif  // ZLV_HAVE_ECCODES
