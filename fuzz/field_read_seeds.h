// Seed grid files of the field-reader fuzz target, made with the writer:
// both versions, both code bases, the 178-step marker, a negative first
// word, B > 1, several directory blocks, empty slots and odd point counts.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gridwrite/grid_file_writer.h"

namespace zlv::fuzz {

// Turns each row of a small spec table into a file description, fills its fields with computed
// values and has build_grid_file encode it into bytes. The result pairs the row's name with those
// bytes. A row the writer refuses is reported on stderr and left out, so the list can be shorter
// than the table.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> field_read_seeds() {
    namespace gw = gridwrite;
    // Row by row, i fastest: a sine wave along i that drops 0.3 per step of j. The seed shifts
    // both level and phase, so fields differ; seed 0 gives 280.0 at (0,0) and 279.4 at (0,2).
    auto values = [](int nx, int ny, int seed) {
        std::vector<float> v(static_cast<std::size_t>(nx) * ny);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                v[static_cast<std::size_t>(j) * nx + i] =
                    static_cast<float>(280.0 + seed + 9.0 * std::sin(0.4 * i + seed) - 0.3 * j);
        return v;
    };
    struct Spec {
        const char* name;
        int version, nx, ny, b, slots, fields;
        gw::Base base;
        bool s178, negative_first;
    };
    const Spec specs[] = {
        {"v1_base100", 1, 12, 10, 1, 0, 3, gw::Base::B100, false, false},
        {"v1_base181_blocks", 1, 9, 7, 1, 3, 5, gw::Base::B181, false, false},
        {"v1_b3_odd", 1, 31, 9, 3, 0, 2, gw::Base::Auto, false, true},
        {"v2_178", 2, 8, 6, 1, 0, 2, gw::Base::B181, true, false},
        {"v2_b2_empty", 2, 10, 5, 2, 6, 2, gw::Base::B100, false, true},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (const auto& s : specs) {
        gw::FileDesc d;
        d.version = s.version;
        // Bounds are inclusive and start at 1, so the end equals the point count: 1 to 12 for nx =
        // 12.
        d.xs = 1;
        d.xe = static_cast<int16_t>(s.nx);
        d.ys = 1;
        d.ye = static_cast<int16_t>(s.ny);
        d.gds[0] = 5;
        d.gds[1] = s.nx;
        d.gds[2] = s.ny;
        d.records_per_field = s.b;
        d.slots = s.slots;
        const char* parms[] = {"HGHT", "ALAT", "TEMP", "UGRD", "VGRD"};
        for (int k = 0; k < s.fields; ++k) {
            gw::Field f;
            f.parm = gw::code4(parms[k % 5]);
            // The second field pairs "ALAT" with the surface level; the others step by 50, so five
            // fields give 500, " SFC", 600, 650 and 700, at hours 0 to 24.
            f.level = k == 1 ? gw::code4(" SFC") : gw::level_code(500 + 50 * k);
            f.hour = static_cast<int16_t>(6 * k);
            f.values = values(s.nx, s.ny, k);
            f.pack.base = s.base;
            f.pack.steps178 = s.s178;
            if (s.negative_first && k == 0) f.pack.first_code = -3;
            d.fields.push_back(std::move(f));
        }
        gw::WriteResult res;
        auto bytes = gw::build_grid_file(d, res);
        if (res.ok) out.emplace_back(s.name, std::move(bytes));
        else std::fprintf(stderr, "seed %s: %s\n", s.name, res.error.c_str());
    }
    return out;
}

}  // namespace zlv::fuzz
