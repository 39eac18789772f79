// Isentropic fields, potential vorticity, storm motion and helicity on the
// converted regional run, against the reference table that
// make_isentropic_reference.py writes from the run's stored fields with
// MetPy's documented definitions (isentropic_interpolation,
// potential_vorticity_baroclinic, bunkers_storm_motion,
// storm_relative_helicity), and the helicity against the model's own
// 0-3 km helicity for its pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/converted_samples.h"
#include "tests/e2e/grid_dump_reader.h"
#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

struct Ref {
    std::string qty, level, kind;
    int i = 0, j = 0;
    double value = 0;
};

std::vector<Ref> reference() {
    std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/tests/e2e/isentropic_reference.txt");
    std::vector<Ref> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Ref r;
        s >> r.qty >> r.level >> r.kind >> r.i >> r.j >> r.value;
        out.push_back(r);
    }
    return out;
}

// The statements dumped, keyed as the table names them.
struct Wanted {
    const char* qty;
    const char* level;
    const char* statement;
};
const Wanted kWanted[] = {
    {"PRES", "I300", "DUMP PRES I300 F24"},
    {"UGRD", "I300", "DUMP UGRD I300 F24"},
    {"VGRD", "I300", "DUMP VGRD I300 F24"},
    {"HGHT", "I300", "DUMP HGHT I300 F24"},
    {"PRES", "I310", "DUMP PRES I310 F24"},
    {"UGRD", "I310", "DUMP UGRD I310 F24"},
    {"VGRD", "I310", "DUMP VGRD I310 F24"},
    {"HGHT", "I310", "DUMP HGHT I310 F24"},
    {"PVTA", "500", "DUMP PVTA LAYR 500 300 500 F24"},
    {"IPVO", "I300", "DUMP IPVO LAYR I300 I310 I300 F24"},
    {"RMSU", "0000", "DUMP RMSU F24"},
    {"RMSV", "0000", "DUMP RMSV F24"},
    {"SRHR", "03KM", "DUMP SRHR 03KM F24"},
    {"HLC3", "SFC", "DUMP HLC3 SFC F24"},
};

struct Pairs {
    std::vector<double> want, got;
    double corr() const {
        const double n = double(want.size());
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (std::size_t k = 0; k < want.size(); ++k) {
            sx += want[k], sy += got[k], sxx += want[k] * want[k], syy += got[k] * got[k];
            sxy += want[k] * got[k];
        }
        return (sxy / n - sx / n * sy / n) /
               std::sqrt((sxx / n - sx / n * sx / n) * (syy / n - sy / n * sy / n));
    }
    double median_abs_difference() const {
        std::vector<double> d;
        for (std::size_t k = 0; k < want.size(); ++k) d.push_back(std::fabs(got[k] - want[k]));
        std::sort(d.begin(), d.end());
        return d.empty() ? 0 : d[d.size() / 2];
    }
};

class IsentropicRealE2E : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_CONVERTER();
        ASSERT_TRUE(convert(home_, by_name("ETA.GRD")));
        // Start at hour 24, where the run has its levels.
        std::string spc = home_.read("USER/INITGRID.SPC");
        spc.replace(0, spc.find('\n'), " 500 850 500  24   0  12   0   0");
        home_.write("USER/INITGRID.SPC", spc);
        std::string macro = "LOOP\nFULG\n";
        for (const Wanted& w : kWanted) macro += std::string(w.statement) + "\n";
        home_.write("MACROS/I.CMD", macro + "ENDL\n");
        RunResult r = run_program(home_, {"ETA.GRD", "I"}, "");
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const auto dumps = parse_dumps(home_.lines("GRIDS.OUT"));
        ASSERT_EQ(dumps.size(), std::size(kWanted)) << home_.read("M.OUT");
        for (std::size_t k = 0; k < dumps.size(); ++k)
            dumps_[std::string(kWanted[k].qty) + " " + kWanted[k].level] = dumps[k];
        refs_ = reference();
        ASSERT_GT(refs_.size(), 150u) << "reference table missing";
    }

    double at(const Ref& r) {
        const Dump& d = dumps_.at(r.qty + " " + r.level);
        return d.values.at(std::size_t(r.j) * std::size_t(d.nx) + std::size_t(r.i));
    }

    Home home_;
    std::map<std::string, Dump> dumps_;
    std::vector<Ref> refs_;
};

TEST_F(IsentropicRealE2E, SurfacesAndPotentialVorticityFollowMetPysDefinitions) {
    // Named differences of the definitions:
    //  - pressure: p^kappa linear in theta here, temperature linear in ln p
    //    with Newton's solution in MetPy (a few tenths of a hPa);
    //  - winds: linear in p^kappa here, linear in theta in MetPy;
    //  - heights: linear in theta in both; the dump's five digits (1 m);
    //  - PVTA: the same finite-layer form; five-digit dumps of the inputs
    //    and g = 9.80616 against 9.80665;
    //  - IPVO: the layer depth from the two surfaces' pressures, which carry
    //    the pressure difference above on a 50 to 100 hPa layer.
    struct Tol {
        const char* qty;
        double abs, rel;
    };
    const Tol tols[] = {{"PRES", 1.0, 0}, {"UGRD", 0.05, 0}, {"VGRD", 0.05, 0}, {"HGHT", 5.0, 0},
                        {"PVTA", 0.002, 0.005}, {"IPVO", 0.005, 0.02}};
    int checked = 0;
    for (const Ref& r : refs_) {
        const Tol* t = nullptr;
        for (const Tol& x : tols)
            if (r.qty == x.qty) t = &x;
        if (t == nullptr) continue;
        const double got = at(r);
        EXPECT_NEAR(got, r.value, t->abs + t->rel * std::fabs(r.value))
            << r.qty << " " << r.level << " " << r.kind << " at " << r.i << "," << r.j;
        ++checked;
    }
    EXPECT_GT(checked, 120);
}

TEST_F(IsentropicRealE2E, StormMotionAndHelicityFollowBunkersPattern) {
    // The storm motion's shear vector is the height ladder's (the mean of
    // 1.5 km to the top of the column against the mean of 0.5 and 1 km) and
    // its mean wind the plain mean of the 0.5-6 km ladder; Bunkers' method
    // takes the 5.5-6 km mean against the 0-0.5 km mean and pressure-weighted
    // means. So the motions agree in pattern and within several m/s, and the
    // helicity carries that difference of the storm motion over the 0-3 km
    // hodograph.
    std::map<std::string, Pairs> p;
    for (const Ref& r : refs_) {
        if (r.qty != "RMSU" && r.qty != "RMSV" && r.qty != "SRHR") continue;
        p[r.qty].want.push_back(r.value);
        p[r.qty].got.push_back(at(r));
    }
    ASSERT_EQ(p["RMSU"].want.size(), 24u);
    ASSERT_EQ(p["SRHR"].want.size(), 24u);
    for (const char* q : {"RMSU", "RMSV"}) {
        SCOPED_TRACE(q);
        EXPECT_GT(p[q].corr(), 0.9);
        EXPECT_LT(p[q].median_abs_difference(), 4.0);
        for (std::size_t k = 0; k < p[q].want.size(); ++k)
            EXPECT_NEAR(p[q].got[k], p[q].want[k], 15.0) << k;
    }
    EXPECT_GT(p["SRHR"].corr(), 0.9);
    EXPECT_LT(p["SRHR"].median_abs_difference(), 30.0);

    // Against the model's own 0-3 km helicity (its storm motion is its own):
    // the same pattern over the grid.
    const Dump &srh = dumps_.at("SRHR 03KM"), &model = dumps_.at("HLC3 SFC");
    Pairs all;
    for (std::size_t k = 0; k < srh.values.size(); ++k)
        if (std::fabs(srh.values[k]) < 1e20 && std::fabs(model.values[k]) < 1e20) {
            all.want.push_back(model.values[k]);
            all.got.push_back(srh.values[k]);
        }
    ASSERT_GT(all.want.size(), 5000u);
    EXPECT_GT(all.corr(), 0.7);
}

// Hour 0 of the converted regional run stores its map fields only. The
// height of an isentropic surface, every potential vorticity word, on
// pressure and on isentropic layers, and the equivalent potential
// temperatures (whose inputs are asked for quietly) are refused there with
// a reason, first, in the middle and last in the macro, instead of an
// empty map the run reports as done or a refusal that says nothing; at
// hour 24 the same words still draw.
TEST(IsentropicHourE2E, DerivedWordsAtAnHourWithoutLevelsAreRefusedWithAReason) {
    REQUIRE_CONVERTER();
    Home home;
    ASSERT_TRUE(convert(home, by_name("ETA.GRD")));
    const char* macro =
        "LOOP\nHGHT I320 F00\nPVTA LAYR 700 500 700 F00\nPRES I320 F00\nTHTE 850 F00 C004\n"
        "HGHT I320 F24\nSAVS HI32\nPVEA LAYR 700 500 700 F00\nIPVO LAYR I300 I310 I300 F00\n"
        "THTS 850 F00\nTTHE LAYR 850 500 850 F00\nPVTE LAYR 700 500 700 F24\nSAVS PVTE\n"
        "IPVA LAYR I300 I310 I300 F00\nENDL\n";
    expect_refused_run(
        home, "ETA.GRD", macro,
        {.count = 9,
         .refused =
             {" STATEMENT REFUSED: HGHT I320 F00 - NO ISENTROPIC DATA CALCULATED - NOT ENOUGH DATA",
              " STATEMENT REFUSED: THTE 850 F00 C004 - ---- THTE  850   0 NOT FOUND - TRY AGAIN",
              " STATEMENT REFUSED: THTS 850 F00 - ---- THTS  850   0 NOT FOUND - TRY AGAIN",
              " STATEMENT REFUSED: TTHE LAYR 850 500 850 F00 - ---- TTHE  850   0 NOT FOUND - TRY AGAIN",
              " STATEMENT REFUSED: PRES I320 F00 - NO ISENTROPIC DATA CALCULATED - NOT ENOUGH DATA",
              " STATEMENT REFUSED: PVTA LAYR 700 500 700 F00 - ---- PVTA  700   0 NOT FOUND - TRY AGAIN",
              " STATEMENT REFUSED: PVEA LAYR 700 500 700 F00 - ---- PVEA  700   0 NOT FOUND - TRY AGAIN",
              " STATEMENT REFUSED: IPVO LAYR I300 I310 I300 F00 - ---- IPVO I300   0 NOT FOUND - TRY AGAIN",
              " STATEMENT REFUSED: IPVA LAYR I300 I310 I300 F00 - ---- IPVA I300   0 NOT FOUND - TRY AGAIN"},
         .kept = {"HGHT I320 F24", "PVTE LAYR 700 500 700 F24"},
         .pictures = {"HI32", "PVTE"}});
}

}  // namespace
}  // namespace zlv::e2e
