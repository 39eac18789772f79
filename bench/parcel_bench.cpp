// CAPE and CIN of 200 x 200 columns (CALCCAPE, the surface parcel and the
// most unstable one) on one thread and on every core, each pass working
// every point out; and the pair of statements CAPE then CIN (the CIN kept
// from the CAPE pass) for the most unstable, surface and mixed-layer
// parcels, plain and with virtual temperatures (VTMP), on one thread, on
// every family of soundings of cape_families.h and on the real regional
// run's soundings at hour 24 repeated and perturbed to 200 x 200 ("eta24",
// when the GRIB sample and the converter are there), the most unstable one
// also on every core. Then the isentropic and potential-vorticity words
// (Isentropic/<family>/<word>/1thread: PRES and HGHT on the 320 K surface,
// PVTA of 700-500 hPa, IPVO of 310-330 K) on one thread on the same
// families laid on pressure levels (isentropic_families.h), each family's
// grid file written and opened in a home of its own. The ratios and the
// columns per second are printed at the end.
//
//   parcel_bench --write_families=DIR   writes each family as DIR/<name>.snd
//                                       (cape_families.h write_family) and
//                                       DIR/<name>.lev (its pressure levels,
//                                       write_level_family) and ends, for
//                                       bench/cape_vs_ncl.py
//   --profile_row_step=K                every family keeps only every K-th
//                                       row (bench/cape_profile.py)
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "bench/cape_families.h"
#include "bench/eta_home.h"
#include "bench/isentropic_families.h"
#include "common/blocks.h"
#include "common/text.h"
#include "diagnostics/cape_cin.h"
#include "diagnostics/column_threads.h"
#include "fields/isentropic_interp.h"
#include "fields/potential_vorticity.h"
#include "fields/sounding_assembly.h"
#include "gridfile/level_hour_lists.h"
#include "platform/window.h"

namespace {

using zlv::bench::SoundingFamily;

// The real regional run's soundings at hour 24 as CALCCAPE sees them: the
// statement's assembly (GETPARCEL) of the whole grid and each column's point
// sounding (the levels it keeps, from the ground up). Columns on high
// ground keep fewer levels: so that every column has as many as the one
// with the most (as NCL needs them), levels are added in the deepest layers
// (in ln p) at their middle, height, temperature and dew point straight in
// ln p, every level of the run kept. Then repeated and perturbed to
// 200 x 200. Empty when the run cannot be opened.
SoundingFamily eta24_family() {
    SoundingFamily none;
    zlv::bench::EtaHome h;
    if (!h.ok) {
        std::fprintf(stderr, "eta24 family left out: %s\n", h.why.c_str());
        return none;
    }
    auto& fs = zlv::FLDSPEC;
    fs.IFHR = 24;
    char st = '0';
    zlv::SAVLVTM(st);  // the level list of hour 24, which the assembly reads
    std::vector<float> snd, terrain;
    std::vector<zlv::Word> levels(1000, zlv::Word::blanks());
    int32_t nsnd = 0, iret = 0;
    h.use_whole_grid();
    zlv::GETPARCEL(snd, nsnd, levels, terrain, h.nx, h.ny, 1, iret);
    if (iret != 0 || nsnd < 2) {
        std::fprintf(stderr, "eta24 family left out: no sounding at hour 24\n");
        return none;
    }
    zlv::PointSounding s;
    int32_t most = 0;
    for (int32_t j = 0; j < h.ny; ++j)
        for (int32_t i = 0; i < h.nx; ++i) {
            zlv::point_sounding(snd, nsnd, h.nx, h.ny, i, j, 0, s);
            if (s.n < 2) return none;
            most = std::max(most, s.n);
        }
    SoundingFamily run = zlv::bench::blank_family("eta", h.nx, h.ny, most);
    for (int32_t j = 0; j < h.ny; ++j)
        for (int32_t i = 0; i < h.nx; ++i) {
            zlv::point_sounding(snd, nsnd, h.nx, h.ny, i, j, 0, s);
            std::vector<double> p(s.p.begin(), s.p.begin() + s.n), z(s.z.begin(), s.z.begin() + s.n),
                t(s.t.begin(), s.t.begin() + s.n), td(s.td.begin(), s.td.begin() + s.n);
            while (int32_t(p.size()) < most) {
                std::size_t deep = 0;
                for (std::size_t k = 1; k + 1 < p.size(); ++k)
                    if (p[k] / p[k + 1] > p[deep] / p[deep + 1]) deep = k;
                const double pm = std::sqrt(p[deep] * p[deep + 1]);
                auto mid = [&](const std::vector<double>& v) { return 0.5 * (v[deep] + v[deep + 1]); };
                const auto at = std::ptrdiff_t(deep + 1);
                z.insert(z.begin() + at, mid(z)), t.insert(t.begin() + at, mid(t));
                td.insert(td.begin() + at, mid(td)), p.insert(p.begin() + at, pm);
            }
            for (int32_t l = 0; l < most; ++l) {
                const std::size_t k = std::size_t(l);
                run.snd[run.at(i, j, 0, l)] = float(p[k]), run.snd[run.at(i, j, 1, l)] = float(z[k]);
                run.snd[run.at(i, j, 2, l)] = float(t[k]);
                run.snd[run.at(i, j, 3, l)] = std::min(float(td[k]), float(t[k]));
            }
        }
    return zlv::bench::tiled_family(run, "eta24", zlv::bench::kFamilyNx, zlv::bench::kFamilyNy);
}

// The families by name, each made when first asked for ("eta24" may come
// out empty: levels 0).
const char* const kFamilyNames[] = {"ramp", "eta24", "wk82", "tropical"};

// --profile_row_step=K: every family keeps only every K-th row (for the
// instruction profiles of bench/cape_profile.py); 1 the whole grid.
int32_t g_row_step = 1;

const SoundingFamily& family(const std::string& name) {
    static std::map<std::string, std::unique_ptr<SoundingFamily>> made;
    auto& f = made[name];
    if (!f) {
        f = std::make_unique<SoundingFamily>(
            name == "ramp"    ? zlv::bench::ramp_family(g_row_step)
            : name == "eta24" ? zlv::bench::every_nth_row(eta24_family(), g_row_step)
            : name == "wk82"  ? zlv::bench::wk82_family(g_row_step)
                              : zlv::bench::tropical_family(g_row_step));
    }
    return *f;
}

const SoundingFamily& ramp() { return family("ramp"); }

void run(benchmark::State& state, int32_t iopt, int32_t choice, int32_t threads) {
    zlv::plat::window_reset();
    const SoundingFamily& f = ramp();
    std::vector<float> out(f.points());
    zlv::DIAGSET.IPARCL = choice;
    zlv::set_column_threads(threads);
    const zlv::ParcelSettings settings = zlv::parcel_settings(f.levels);
    for (auto _ : state) {
        zlv::forget_kept_cape_cin();  // every pass works the points out
        zlv::CALCCAPE(out, f.snd, f.levels, f.nx, f.ny, iopt, settings);
        benchmark::DoNotOptimize(out.data());
    }
    zlv::set_column_threads(0);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.points()));
}

// The process's CPU time outside the kernel (s).
double user_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec);
}

double clock_seconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The two statements CAPE and then CIN on THREADS threads (0: every core)
// over the family F: the second takes the CIN grid that the first worked
// out along with the CAPE. Besides the benchmark's own time, each pass is
// timed on the clocks that bench/cape_vs_ncl.py reads on NCL's side: the
// boot-time clock (the one of /proc/uptime) and the process's CPU time. The
// counters give them with the thread count, the mean (no CAPE counted as
// 0) and largest CAPE and the number of points with CAPE. VIRTUAL: the
// parcel's buoyancy from virtual temperatures.
void run_pair(benchmark::State& state, const SoundingFamily& f, int32_t choice, int32_t threads,
              bool virtual_t) {
    zlv::plat::window_reset();
    std::vector<float> cape(f.points()), cin(f.points());
    zlv::DIAGSET.IPARCL = choice;
    zlv::DIAGSET.LVTMP = virtual_t;
    zlv::set_column_threads(threads);
    const zlv::ParcelSettings settings = zlv::parcel_settings(f.levels);
    double wall = 0, cpu = 0, user = 0;
    for (auto _ : state) {
        const double w0 = clock_seconds(CLOCK_BOOTTIME), c0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID),
                     u0 = user_seconds();
        zlv::forget_kept_cape_cin();
        zlv::CALCCAPE(cape, f.snd, f.levels, f.nx, f.ny, 1, settings);
        benchmark::DoNotOptimize(cape.data());
        zlv::CALCCAPE(cin, f.snd, f.levels, f.nx, f.ny, -1, settings);
        benchmark::DoNotOptimize(cin.data());
        wall += clock_seconds(CLOCK_BOOTTIME) - w0;
        cpu += clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        user += user_seconds() - u0;
    }
    double sum = 0, top = 0, points = 0;
    for (float c : cape)
        if (c > 0) sum += c, top = std::max(top, double(c)), ++points;
    const double n = double(std::max<int64_t>(int64_t(state.iterations()), 1));
    state.counters["threads"] = zlv::column_threads();
    state.counters["boot_s"] = wall / n;
    state.counters["cpu_s"] = cpu / n;
    state.counters["user_s"] = user / n;
    state.counters["mean_cape"] = sum / double(f.points());
    state.counters["max_cape"] = top;
    state.counters["cape_points"] = points;
    zlv::DIAGSET.LVTMP = false;
    zlv::set_column_threads(0);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.points()));
}

void BM_Cape_Surface_1Thread(benchmark::State& s) { run(s, 1, 1, 1); }
void BM_Cape_Surface_AllCores(benchmark::State& s) { run(s, 1, 1, 0); }
void BM_Cin_Surface_AllCores(benchmark::State& s) { run(s, -1, 1, 0); }
void BM_Cape_MostUnstable_1Thread(benchmark::State& s) { run(s, 1, 0, 1); }
void BM_Cape_MostUnstable_AllCores(benchmark::State& s) { run(s, 1, 0, 0); }
void BM_Cin_MostUnstable_AllCores(benchmark::State& s) { run(s, -1, 0, 0); }
BENCHMARK(BM_Cape_Surface_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Cape_Surface_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cin_Surface_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Cape_MostUnstable_1Thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Cape_MostUnstable_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Cin_MostUnstable_AllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The parcels of the pair benchmarks: the name and DIAGSET's IPARCL.
struct Parcel {
    const char* name;
    int32_t choice;
};
constexpr Parcel kParcels[] = {{"MostUnstable", 0}, {"Surface", 1}, {"MixedLayer", 2}};

// CapeThenCin/<family>/<parcel>/<plain|vtmp>/<1thread|allcores>: every
// family and parcel, plain and with VTMP, on one thread; the most unstable
// one also on every core. Registered at run time, as the families are.
void register_pairs() {
    for (const char* fname : kFamilyNames)
        for (const Parcel& p : kParcels)
            for (bool virt : {false, true})
                for (int32_t threads : {1, 0}) {
                    if (threads == 0 && p.choice != 0) continue;
                    const std::string family_name = fname;
                    const std::string name = std::string("CapeThenCin/") + fname + "/" + p.name +
                                             (virt ? "/vtmp" : "/plain") +
                                             (threads == 1 ? "/1thread" : "/allcores");
                    const int32_t choice = p.choice;
                    benchmark::RegisterBenchmark(
                        name.c_str(), [family_name, choice, threads, virt](benchmark::State& s) {
                            const SoundingFamily& f = family(family_name);
                            if (f.levels == 0) {
                                s.SkipWithError("family not available");
                                for (auto _ : s) {}
                                return;
                            }
                            run_pair(s, f, choice, threads, virt);
                        })
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->Iterations(1);
                }
}

// ---- the isentropic and potential-vorticity words -------------------------

using zlv::bench::LevelFamily;

// The real regional run at hour 24 on its pressure levels: every level
// holding TEMP, HGHT, UGRD, VGRD and RELH, with the surface pressure and the
// terrain; repeated and perturbed to 200 x 200 (fewer rows with
// --profile_row_step). Empty when the run cannot be opened.
LevelFamily eta24_levels() {
    LevelFamily none;
    zlv::bench::EtaHome h;
    if (!h.ok) {
        std::fprintf(stderr, "eta24 levels left out: %s\n", h.why.c_str());
        return none;
    }
    h.use_whole_grid();
    const std::size_t n = h.points();
    auto get = [&](const char* parm, const zlv::Word& level, int16_t hour,
                   std::vector<float>& out) {
        int32_t ier = 0;
        zlv::GETIT(zlv::Word(parm), h.work, level, hour, ier);
        if (ier != 0) return false;
        out.assign(h.work.begin(), h.work.begin() + std::ptrdiff_t(n));
        return true;
    };
    LevelFamily run;
    run.name = "eta", run.nx = h.nx, run.ny = h.ny;
    std::vector<float> ps, zs;
    const zlv::Word sfc(" SFC");
    if (!get("PRES", sfc, 24, ps) || (!get("HGHT", sfc, 24, zs) && !get("HGHT", sfc, 0, zs))) {
        std::fprintf(stderr, "eta24 levels left out: no surface pressure or terrain at hour 24\n");
        return none;
    }
    std::vector<std::vector<float>> t, z, u, v, rh;
    for (int32_t p = 1000; p >= 50; p -= 25) {
        const zlv::Word code = zlv::right_justified(std::to_string(p));
        std::vector<float> a, b, c, d, e;
        if (get("TEMP", code, 24, a) && get("HGHT", code, 24, b) && get("UGRD", code, 24, c) &&
            get("VGRD", code, 24, d) && get("RELH", code, 24, e)) {
            run.levels.push_back(p);
            t.push_back(std::move(a)), z.push_back(std::move(b));
            u.push_back(std::move(c)), v.push_back(std::move(d)), rh.push_back(std::move(e));
        }
    }
    if (run.levels.size() < 3) {
        std::fprintf(stderr, "eta24 levels left out: fewer than three pressure levels\n");
        return none;
    }
    run.resize(int32_t(run.levels.size()));
    run.ps = ps, run.zs = zs;
    for (std::size_t l = 0; l < run.levels.size(); ++l) {
        std::copy(t[l].begin(), t[l].end(), run.t.begin() + std::ptrdiff_t(l * n));
        std::copy(z[l].begin(), z[l].end(), run.z.begin() + std::ptrdiff_t(l * n));
        std::copy(u[l].begin(), u[l].end(), run.u.begin() + std::ptrdiff_t(l * n));
        std::copy(v[l].begin(), v[l].end(), run.v.begin() + std::ptrdiff_t(l * n));
        std::copy(rh[l].begin(), rh[l].end(), run.rh.begin() + std::ptrdiff_t(l * n));
    }
    return zlv::bench::tiled_levels(run, "eta24", zlv::bench::kFamilyNx,
                                    (zlv::bench::kFamilyNy + g_row_step - 1) / g_row_step);
}

LevelFamily level_family(const std::string& name) {
    return name == "eta24" ? eta24_levels() : zlv::bench::levels_of(family(name));
}

// The home with the grid file of one family opened (one at a time: the
// program has one active file); null when it could not be made.
std::unique_ptr<zlv::bench::PlotHome> g_level_home;
std::string g_level_home_family;

zlv::bench::PlotHome* level_home(const std::string& name) {
    if (g_level_home_family != name) {
        g_level_home.reset();  // closes the other family's files first
        g_level_home_family = name;
        const LevelFamily f = level_family(name);
        if (f.levels.empty()) return nullptr;
        g_level_home = std::make_unique<zlv::bench::PlotHome>(zlv::bench::level_family_file(f));
        if (!g_level_home->ok) {
            std::fprintf(stderr, "%s levels: %s\n", name.c_str(), g_level_home->why.c_str());
            g_level_home.reset();
            return nullptr;
        }
        zlv::FLDSPEC.IFHR = zlv::bench::kLevelFamilyHour;
        char st = '0';
        zlv::SAVLVTM(st);  // the level list of the hour asked for
    }
    return g_level_home.get();
}

// The words timed, each as the statement's request makes it: MAKTHT for a
// quantity on an isentropic surface (the request of "PRES I320 F24";
// "HGHT I320" goes through THTAHGHT), CALCPV for the pressure layer and
// CALCIPV for the isentropic layer. The fields are read from the open grid
// file by the words themselves, as in the program.
struct LevelWord {
    const char* name;       // in the benchmark's name
    const char* statement;  // as a user writes it
};
constexpr LevelWord kLevelWords[] = {
    {"PRES-I320", "PRES I320 F24"},
    {"HGHT-I320", "HGHT I320 F24"},
    {"PVTA-700-500", "PVTA LAYR 700 500 700 F24"},
    {"IPVO-I310-I330", "IPVO LAYR I310 I330 I310 F24"},
};

void level_word_passes(benchmark::State& state, zlv::bench::PlotHome* h, std::size_t word);

void run_level_word(benchmark::State& state, const std::string& fname, std::size_t word) {
    zlv::bench::PlotHome* h = level_home(fname);
    if (h == nullptr) {
        state.SkipWithError("family not available");
        for (auto _ : state) {
        }
        return;
    }
    level_word_passes(state, h, word);
}

// The timed passes of the word (apart, so that a profile can count them
// alone, without the family's grid file being made).
[[gnu::noinline]] void level_word_passes(benchmark::State& state, zlv::bench::PlotHome* h,
                                         std::size_t word) {
    auto& fs = zlv::FLDSPEC;
    const int32_t nx = h->nx, ny = h->ny, hour = zlv::bench::kLevelFamilyHour;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    std::span<float> g(h->work);
    zlv::Text<3> th320;
    th320.put(1, "320");
    zlv::set_column_threads(1);
    fs.IFHR = hour;
    fs.LVLOP = 0;
    int32_t status = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double w0 = clock_seconds(CLOCK_BOOTTIME),
                     c0 = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
        switch (word) {
            case 0:
                fs.CLVL = zlv::Word("I320");
                zlv::MAKTHT(zlv::Word("PRES"), g, 1, th320, hour, nx, ny, status);
                break;
            case 1:
                fs.CLVL = zlv::Word("I320");
                zlv::MAKTHT(zlv::Word("HGHT"), g, 1, th320, hour, nx, ny, status);
                break;
            case 2:
                fs.CLVL = zlv::Word(" 700"), fs.CLVL1 = zlv::Word(" 700"),
                fs.CLVL2 = zlv::Word(" 500");
                zlv::CALCPV(g, 1, nx, ny, zlv::Word("PVTA"));
                break;
            default:
                fs.CLVL = zlv::Word("I310"), fs.CLVL1 = zlv::Word("I310"),
                fs.CLVL2 = zlv::Word("I330");
                zlv::CALCIPV(g, nx, ny, 1, zlv::Word("I310"), zlv::Word("I330"), zlv::Word("IPVO"));
                break;
        }
        benchmark::DoNotOptimize(g.data());
        wall += clock_seconds(CLOCK_BOOTTIME) - w0;
        cpu += clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    }
    // The mean of the points that have a value, to set beside NCL's.
    double sum = 0, sum_abs = 0, count = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (std::fabs(g[k]) < 1e29f && std::isfinite(g[k]))
            sum += g[k], sum_abs += std::fabs(g[k]), ++count;
    const double iters = double(std::max<int64_t>(int64_t(state.iterations()), 1));
    state.counters["boot_s"] = wall / iters;
    state.counters["cpu_s"] = cpu / iters;
    state.counters["mean"] = count > 0 ? sum / count : 0.0;
    state.counters["mean_abs"] = count > 0 ? sum_abs / count : 0.0;
    state.counters["points"] = count;
    state.counters["status"] = status;
    zlv::set_column_threads(0);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Isentropic/<family>/<word>/1thread: every family and word, one thread.
void register_level_words() {
    for (const char* fname : kFamilyNames)
        for (std::size_t w = 0; w < std::size(kLevelWords); ++w) {
            const std::string family_name = fname;
            const std::string name =
                std::string("Isentropic/") + fname + "/" + kLevelWords[w].name + "/1thread";
            benchmark::RegisterBenchmark(
                name.c_str(),
                [family_name, w](benchmark::State& s) { run_level_word(s, family_name, w); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
}

// Console output as usual, with the real time per iteration kept by name.
class TimeKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e-3;  // ms to s
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& prefix) const {
        for (const auto& [name, t] : times)
            if (name.rfind(prefix, 0) == 0) return t;
        return -1.0;
    }
    void print(const char* what, const std::string& many, const std::string& one) const {
        const double a = time(many), b = time(one);
        if (a <= 0 || b <= 0) return;
        std::printf("%-24s all cores / one thread time %5.2f, %9.0f columns/s\n", what, a / b,
                    double(ramp().points()) / a);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kRowStep = "--profile_row_step=";
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], kRowStep, std::strlen(kRowStep)) != 0) continue;
        g_row_step = std::max(1, std::atoi(argv[k] + std::strlen(kRowStep)));
        for (int m = k; m + 1 < argc; ++m) argv[m] = argv[m + 1];
        --argc, --k;
    }
    constexpr const char* kWrite = "--write_families=";
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], kWrite, std::strlen(kWrite)) != 0) continue;
        const std::string dir = argv[k] + std::strlen(kWrite);
        for (const char* name : kFamilyNames) {
            const SoundingFamily& f = family(name);
            if (f.levels == 0) continue;
            const std::string path = dir + "/" + f.name + ".snd";
            if (!zlv::bench::write_family(f, path)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s %d %d %d\n", path.c_str(), f.nx, f.ny, f.levels);
        }
        for (const char* name : kFamilyNames) {
            const LevelFamily f = level_family(name);
            if (f.levels.empty()) continue;
            const std::string path = dir + "/" + f.name + ".lev";
            if (!zlv::bench::write_level_family(f, path)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s %d %d %d\n", path.c_str(), f.nx, f.ny, int(f.levels.size()));
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_pairs();
    register_level_words();
    TimeKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_level_home.reset();
    std::printf("\nCAPE of 200 x 200 columns, 40 levels, %d threads against one (below 1 is"
                " faster):\n",
                zlv::column_threads());
    reporter.print("surface parcel:", "BM_Cape_Surface_AllCores", "BM_Cape_Surface_1Thread");
    reporter.print("most unstable parcel:", "BM_Cape_MostUnstable_AllCores",
                   "BM_Cape_MostUnstable_1Thread");
    std::printf("CAPE and then CIN (two statements, the second from the first's pass), one"
                " thread, columns/s:\n");
    for (const char* fname : kFamilyNames)
        for (const Parcel& p : kParcels)
            for (const char* v : {"plain", "vtmp"}) {
                const double t = reporter.time(std::string("CapeThenCin/") + fname + "/" +
                                               p.name + "/" + v + "/1thread");
                if (t > 0)
                    std::printf("  %-10s %-13s %-6s %9.0f\n", fname, p.name, v,
                                double(family(fname).points()) / t);
            }
    std::printf("The isentropic and potential-vorticity words, 200 x 200 points, one thread,"
                " points/s:\n");
    for (const char* fname : kFamilyNames)
        for (const LevelWord& w : kLevelWords) {
            const double t =
                reporter.time(std::string("Isentropic/") + fname + "/" + w.name + "/1thread");
            if (t > 0)
                std::printf("  %-10s %-30s %9.0f\n", fname, w.statement,
                            double(zlv::bench::kFamilyNx * zlv::bench::kFamilyNy) / t);
        }
    benchmark::Shutdown();
    return 0;
}
