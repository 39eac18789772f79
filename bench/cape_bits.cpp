// The float bits of every CALCCAPE option, hashed, for checking that a
// change to the parcel searches leaves every result as it was (run by
// bench/cape_bitwise.py, once with each of two builds, and compared).
//
//   cape_bits DIR [THREADS]
//
// DIR holds families written by parcel_bench --write_families (ramp.snd,
// eta24.snd, wk82.snd, tropical.snd; those missing are left out). Of each
// the columns at every second row and column are taken (100 x 100 of the
// 200 x 200: the whole range of each family in a quarter of the time),
// plus a family of random soundings made here ("random": inversions, dry
// and saturated layers, levels a fraction of a hPa apart, missing values,
// ground from 1050 to 600 hPa). For each family, parcel choice 0, 1, 2 and
// the virtual temperature off and on: options -1 and 1 worked out afresh
// and then taken from the kept grids, in both orders, then 2..30. One line
// per call, the hash of its grid's float bits; the last line hashes them
// all.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "diagnostics/cape_cin.h"
#include "diagnostics/column_threads.h"
#include "fields/sounding_assembly.h"
#include "platform/window.h"

namespace {

constexpr float kMissing = 9.9e31f;

struct Family {
    std::string name;
    int nx = 0, ny = 0, nl = 0;
    std::vector<float> snd;  // NX x NY x 10 planes x NL, as CALCCAPE reads it
    float& at(int i, int j, int q, int l) {
        return snd[std::size_t(i) + std::size_t(nx) * (std::size_t(j) + std::size_t(ny) *
                                                          (std::size_t(q) + 10 * std::size_t(l)))];
    }
};

// Every second row and column of the family in PATH (write_family's
// layout); false when the file is not there.
bool load(const std::string& path, const std::string& name, Family& f) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    int32_t head[3];
    if (std::fread(head, sizeof head, 1, in) != 1 || head[0] < 1 || head[1] < 1 || head[2] < 1) {
        std::fclose(in);
        return false;
    }
    const int nx = head[0], ny = head[1], nl = head[2];
    f.name = name, f.nx = (nx + 1) / 2, f.ny = (ny + 1) / 2, f.nl = nl;
    f.snd.assign(std::size_t(f.nx) * f.ny * 10 * nl, kMissing);
    std::vector<float> plane(std::size_t(nx) * ny);
    for (int q = 0; q < 4; ++q)
        for (int l = 0; l < nl; ++l) {
            if (std::fread(plane.data(), sizeof(float), plane.size(), in) != plane.size()) {
                std::fclose(in);
                return false;
            }
            for (int j = 0; j < ny; j += 2)
                for (int i = 0; i < nx; i += 2) f.at(i / 2, j / 2, q, l) = plane[std::size_t(j) * nx + i];
        }
    std::fclose(in);
    return true;
}

// Random soundings of many shapes, the same on every run.
Family random_family() {
    Family f;
    f.name = "random", f.nx = 60, f.ny = 60, f.nl = 40;
    f.snd.assign(std::size_t(f.nx) * f.ny * 10 * f.nl, kMissing);
    uint64_t s = 0x2545F4914F6CDD1Dull;
    auto uniform = [&s]() {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return double(s >> 11) / double(1ull << 53);
    };
    for (int j = 0; j < f.ny; ++j)
        for (int i = 0; i < f.nx; ++i) {
            const int levels = 2 + int(uniform() * 38);
            double p = 600.0 + 450.0 * uniform();
            double t = -15.0 + 50.0 * uniform();
            double dep = uniform() < 0.3 ? 0.0 : 15.0 * uniform();
            double z = 50.0 + 1500.0 * uniform();
            const double lapse = 0.004 + 0.006 * uniform();  // K per hPa-ish of 1 m per 0.1 hPa
            for (int l = 0; l < levels; ++l) {
                f.at(i, j, 0, l) = float(p), f.at(i, j, 1, l) = float(z);
                f.at(i, j, 2, l) = float(t), f.at(i, j, 3, l) = float(t - dep);
                if (uniform() < 0.02) f.at(i, j, int(uniform() * 4), l) = kMissing;
                const double dp = uniform() < 0.1 ? 0.2 + uniform() : 5.0 + 60.0 * uniform();
                if (p - dp < 20.0) break;
                const double tk = t + 273.15;
                z += 29.3 * tk * std::log(p / (p - dp));
                double dt = -lapse * 10.0 * dp * (0.5 + uniform());
                if (uniform() < 0.1) dt = 5.0 * uniform();  // an inversion
                p -= dp, t = std::max(t + dt, -85.0);
                dep = uniform() < 0.2 ? 0.0 : std::min(40.0, std::max(0.0, dep + 6.0 * (uniform() - 0.4)));
            }
        }
    return f;
}

uint64_t fnv(const std::vector<float>& v) {
    uint64_t h = 1469598103934665603ull;
    for (float x : v) {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 255u)) * 1099511628211ull;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cape_bits FAMILY_DIR [THREADS]\n");
        return 2;
    }
    zlv::plat::window_reset();
    zlv::set_column_threads(argc > 2 ? std::atoi(argv[2]) : 1);
    std::vector<Family> families;
    for (const char* name : {"ramp", "eta24", "wk82", "tropical"}) {
        Family f;
        if (load(std::string(argv[1]) + "/" + name + ".snd", name, f)) families.push_back(std::move(f));
        else std::printf("%-9s not found, left out\n", name);
    }
    families.push_back(random_family());
    uint64_t all = 0;
    for (Family& f : families) {
        std::vector<float> out(std::size_t(f.nx) * f.ny);
        for (int parcel : {0, 1, 2})
            for (int vt : {0, 1}) {
                zlv::DIAGSET.IPARCL = parcel;
                zlv::DIAGSET.LVTMP = vt != 0;
                const zlv::ParcelSettings settings = zlv::parcel_settings(f.nl);
                auto one = [&](int iopt, const char* tag) {
                    zlv::CALCCAPE(out, f.snd, f.nl, f.nx, f.ny, iopt, settings);
                    const uint64_t h = fnv(out);
                    all = all * 31 + h;
                    std::printf("%-9s parcel %d vtmp %d opt %3d %-6s %016llx\n", f.name.c_str(), parcel,
                                vt, iopt, tag, static_cast<unsigned long long>(h));
                };
                zlv::forget_kept_cape_cin();
                one(-1, "fresh");
                one(1, "kept");
                zlv::forget_kept_cape_cin();
                one(1, "fresh");
                one(-1, "kept");
                for (int iopt = 2; iopt <= 30; ++iopt) one(iopt, "");
                std::fflush(stdout);
            }
    }
    std::printf("ALL %016llx\n", static_cast<unsigned long long>(all));
    return 0;
}
