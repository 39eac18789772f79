// Map auxiliary grids: MPFLTN's codes over the read window (stored,
// scaled, masked, substituted), DXM by projection, and MPFLTN1's records in
// "MPFLTN.DAT": one slot per display mode, rewritten only when that mode's
// geometry changed, each record the window's values then zeros.
#include "gridfile/map_aux_grids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "reader_env.h"

namespace zlv::rdtest {
namespace {

constexpr int32_t kRecordBytes = 20000;
constexpr std::size_t kRecordValues = 5000;

gw::Field values_field(const char* parm, int nx, int ny, float base, float step) {
    gw::Field f;
    f.parm = gw::code4(parm);
    f.level = gw::code4(" SFC");
    f.hour = 0;
    f.values.resize(std::size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            f.values[std::size_t(j) * nx + i] = base + step * float(i) + 0.5f * step * float(j);
    return f;
}

// A file of the map fields; OMIT names fields left out.
gw::FileDesc map_desc(int nx, int ny, std::vector<std::string> omit = {}) {
    gw::FileDesc d;
    d.version = 2;
    d.grid_id = gw::code4("211E");
    d.xs = 1;
    d.xe = int16_t(nx);
    d.ys = 1;
    d.ye = int16_t(ny);
    d.gds[0] = 3;
    d.gds[1] = nx;
    d.gds[2] = ny;
    struct Spec {
        const char* parm;
        float base, step;
    };
    const Spec specs[] = {
        {"ALAT", 20.0f, 0.5f},   {"ALON", -120.0f, 0.7f}, {"FFFF", 5e-5f, 1e-6f},
        {"DMAP", 40000.0f, 90.0f}, {"EDIR", -12.0f, 0.3f}, {"GRDX", 1.0f, 1.0f},
        {"GRDY", 2.0f, 0.5f},    {"CLAT", 0.6f, 0.004f},  {"MSG0", 0.0f, 0.05f},
        {"MSG1", 0.0f, 0.013f},
    };
    for (const Spec& s : specs) {
        if (std::find(omit.begin(), omit.end(), s.parm) != omit.end()) continue;
        d.fields.push_back(values_field(s.parm, nx, ny, s.base, s.step));
    }
    return d;
}

class MapAuxTest : public ReaderTest {
public:
    void SetUp() override {
        ReaderTest::SetUp();
        ASSERT_EQ(io::open(unit::kMapAux, {.file = path("MPFLTN.DAT"),
                                           .status = io::Status::Unknown,
                                           .access = io::Access::Direct,
                                           .form = io::Form::Unformatted,
                                           .recl = kRecordBytes}),
                  io::kOk);
    }

    // Makes the file of DESC the active one with the whole grid in memory.
    void activate(const gw::FileDesc& desc, const char* proj = "NLCC") {
        nx_ = desc.xe;
        ny_ = desc.ye;
        open_file(desc);
        GRDFILE.NX = int16_t(nx_);
        GRDFILE.NY = int16_t(ny_);
        GRDGEO.PROJ = proj;
        GRDGEO.XMESHF = 40.635f;
        GRDGEO.XMESHW = 40.635f;
    }
    // Thins the window in memory to every STRIDE-th point from column and row 1.
    void thin(int32_t stride) {
        auto& geo = GRDGEO;
        const int32_t kx = (nx_ - 1) / stride + 1, ky = (ny_ - 1) / stride + 1;
        geo.ISTRID = stride;
        geo.IRDWIN = {1, 1 + (kx - 1) * stride, 1, 1 + (ky - 1) * stride};
        geo.XMESHW = float(stride) * geo.XMESHF;
        GRDFILE.NX = int16_t(kx);
        GRDFILE.NY = int16_t(ky);
    }

    // The stored values of PARM as the reader rebuilds them, over the window.
    std::vector<float> stored(const char* parm) const {
        for (const auto& r : result_.fields) {
            if (gw::code_text(r.parm) != parm) continue;
            const auto& geo = GRDGEO;
            std::vector<float> out;
            for (int j = geo.IRDWIN[2]; j <= geo.IRDWIN[3]; j += geo.ISTRID)
                for (int i = geo.IRDWIN[0]; i <= geo.IRDWIN[1]; i += geo.ISTRID)
                    out.push_back(r.pack.decoded[std::size_t(j - 1) * nx_ + std::size_t(i - 1)]);
            return out;
        }
        ADD_FAILURE() << parm << " not in the file";
        return {};
    }
    std::size_t points() const { return std::size_t(GRDFILE.NX) * GRDFILE.NY; }

    // MPFLTN into a grid of the window plus a guard tail; returns IER.
    int32_t map(const char* name, std::vector<float>& g, int32_t ier = -5) {
        g.assign(points() + 16, -7.0f);
        int32_t n = 42;
        MPFLTN(g, n, Word(name), ier);
        EXPECT_EQ(n, 42);
        for (std::size_t p = points(); p < g.size(); ++p) EXPECT_EQ(g[p], -7.0f) << name << " " << p;
        return ier;
    }

    std::vector<float> record(int32_t k) const {
        std::vector<char> b(kRecordBytes, 0);
        EXPECT_EQ(io::read_record(unit::kMapAux, k, b), io::kOk) << "record " << k;
        std::vector<float> v(kRecordValues);
        for (std::size_t p = 0; p < kRecordValues; ++p) v[p] = le::get_r4(b, 4 * p);
        return v;
    }
    // Record K holds VALUES, then zeros.
    void expect_record(int32_t k, const std::vector<float>& values) const {
        SCOPED_TRACE("record " + std::to_string(k));
        const std::vector<float> r = record(k);
        const std::size_t n = std::min(values.size(), kRecordValues);
        for (std::size_t p = 0; p < n; ++p) ASSERT_FLOAT_EQ(r[p], values[p]) << p;
        for (std::size_t p = n; p < kRecordValues; ++p) ASSERT_EQ(r[p], 0.0f) << p;
    }
    int calls_logged() const {
        int c = 0;
        for (const auto& l : log_lines())
            if (l.find("===>>> MPFLTN1 CALLED") != std::string::npos) ++c;
        return c;
    }
    std::string last_call() const {
        std::string last;
        for (const auto& l : log_lines())
            if (l.find("===>>> MPFLTN1 CALLED") != std::string::npos) last = l;
        return last;
    }

    int nx_ = 0, ny_ = 0;
};

// The run-log line of a write of the slot whose records follow BASE.
std::string call_line(int32_t base) {
    io::ListLine line;
    line << " ===>>> MPFLTN1 CALLED" << base;
    return line.str();
}

std::vector<float> cosines(std::vector<float> lat) {
    for (float& v : lat) v = std::cos(v / 57.295f);
    return lat;
}
std::vector<float> mask(std::vector<float> v) {
    for (float& x : v) x = x < 0.2f ? 1.0f : 0.0f;
    return v;
}
std::vector<float> times(std::vector<float> v, float f) {
    for (float& x : v) x *= f;
    return v;
}

// ---- MPFLTN --------------------------------------------------------------------

TEST_F(MapAuxTest, StoredCodesAreTheFileFieldsOverTheThinnedWindow) {
    activate(map_desc(21, 13));
    for (int32_t stride : {1, 4}) {
        thin(stride);
        for (const char* code : {"ALAT", "ALON", "FFFF", "EDIR", "GRDX", "GRDY"}) {
            SCOPED_TRACE(std::string(code) + " stride " + std::to_string(stride));
            std::vector<float> g;
            ASSERT_EQ(map(code, g), 0);
            const std::vector<float> want = stored(code);
            ASSERT_EQ(want.size(), points());
            for (std::size_t p = 0; p < points(); ++p) ASSERT_FLOAT_EQ(g[p], want[p]);
        }
    }
}

TEST_F(MapAuxTest, DerivedCodes) {
    activate(map_desc(21, 13));
    thin(4);
    std::vector<float> g;
    // The map factor counts the thinning.
    ASSERT_EQ(map("DMAP", g), 0);
    const auto dmap = times(stored("DMAP"), 4.0f);
    for (std::size_t p = 0; p < points(); ++p) EXPECT_FLOAT_EQ(g[p], dmap[p]);
    // The stored cosine of latitude when the file has one.
    ASSERT_EQ(map("CSLT", g), 0);
    const auto clat = stored("CLAT");
    for (std::size_t p = 0; p < points(); ++p) EXPECT_FLOAT_EQ(g[p], clat[p]);
    // The mask: 1 below 0.2, else 0; both occur.
    ASSERT_EQ(map("MSG1", g), 0);
    const auto m = mask(stored("MSG1"));
    ASSERT_NE(std::count(m.begin(), m.end(), 1.0f), 0);
    ASSERT_NE(std::count(m.begin(), m.end(), 0.0f), 0);
    for (std::size_t p = 0; p < points(); ++p) EXPECT_EQ(g[p], m[p]);
    ASSERT_EQ(map("MSG0", g), 0);
    const auto msg0 = stored("MSG0");
    for (std::size_t p = 0; p < points(); ++p) EXPECT_FLOAT_EQ(g[p], msg0[p]);
}

TEST_F(MapAuxTest, AbsentFieldsFallBackOrLeaveTheGrid) {
    activate(map_desc(21, 13, {"CLAT", "MSG0", "MSG1", "FFFF"}));
    std::vector<float> g;
    // Cosine of the stored latitude.
    ASSERT_EQ(map("CSLT", g), 0);
    const auto c = cosines(stored("ALAT"));
    for (std::size_t p = 0; p < points(); ++p) EXPECT_FLOAT_EQ(g[p], c[p]);
    // MSG0: 1.0 everywhere, the read status still reported.
    ASSERT_EQ(map("MSG0", g), kFieldAbsent);
    for (std::size_t p = 0; p < points(); ++p) EXPECT_EQ(g[p], 1.0f);
    // Others: the status, the grid as it was.
    for (const char* code : {"MSG1", "FFFF"}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(map(code, g), kFieldAbsent);
        for (std::size_t p = 0; p < points(); ++p) ASSERT_EQ(g[p], -7.0f);
    }
}

TEST_F(MapAuxTest, LongitudesTurnWithinHalfATurnOfTheSectionsMiddle) {
    activate(map_desc(21, 13));  // longitudes -120 .. 71.1, west positive
    std::vector<float> stored_lon;
    ASSERT_EQ(map("ALON", stored_lon), 0);
    stored_lon[5] = 1e30f;  // a missing value stays as it is
    struct Case {
        float xlon1, xlon2, middle;
    };
    const Case cases[] = {
        {170.0f, -170.0f, 180.0f},  // 170W to 170E across the seam: 0 .. 360
        {-100.0f, -60.0f, -80.0f},  // 100E to 60E: -260 .. 100, nothing moves
        {80.0f, 120.0f, 100.0f},    // 80W to 120W: -80 .. 280, the east part moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.middle);
        std::vector<float> g = stored_lon;
        longitudes_along_section(g, c.xlon1, c.xlon2);
        for (std::size_t p = 0; p < points(); ++p) {
            if (p == 5) {
                EXPECT_EQ(g[p], 1e30f);
                continue;
            }
            EXPECT_LE(std::fabs(g[p] - c.middle), 180.0f) << p;
            EXPECT_NEAR(std::remainder(g[p] - stored_lon[p], 360.0f), 0.0f, 1e-3f) << p;
        }
        for (std::size_t p = points(); p < g.size(); ++p) EXPECT_EQ(g[p], -7.0f) << p;
    }
}

TEST_F(MapAuxTest, GridLengthByProjectionAndUnknownCodes) {
    activate(map_desc(9, 7));
    struct Row {
        const char* proj;
        int32_t stride;
        float xmesh;
        float dxm;
    };
    const Row rows[] = {
        {"MERC", 2, 40.635f, 81270.0f},
        {"LTLN", 1, 2.5f, 2500.0f},
        {"NPST", 2, 40.635f, 0.0f},
        {"NLCC", 1, 40.635f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.proj);
        GRDGEO.PROJ = r.proj;
        GRDGEO.XMESHF = r.xmesh;
        thin(r.stride);
        GRDGEO.DXM = -1.0f;
        std::vector<float> g;
        ASSERT_EQ(map("ALAT", g), 0);
        EXPECT_NEAR(GRDGEO.DXM, r.dxm, 0.01f);
        // An unknown code: grid and status as they were, DXM still set.
        GRDGEO.DXM = -1.0f;
        EXPECT_EQ(map("XXXX", g, 12345), 12345);
        for (std::size_t p = 0; p < points(); ++p) ASSERT_EQ(g[p], -7.0f);
        EXPECT_NEAR(GRDGEO.DXM, r.dxm, 0.01f);
    }
}

// Full-grid mode: the derived codes treat the whole window.
TEST_F(MapAuxTest, WindowOfMoreThan5000PointsIsTreatedWhole) {
    activate(map_desc(90, 60));
    ASSERT_GT(points(), kRecordValues);
    std::vector<float> g;
    ASSERT_EQ(map("MSG1", g), 0);
    const auto m = mask(stored("MSG1"));
    for (std::size_t p = 0; p < points(); ++p) ASSERT_EQ(g[p], m[p]) << p;
}

// ---- MPFLTN1 -------------------------------------------------------------------

// The slot of the display mode the test has set in SECTN.
int32_t slot_now() { return map_record_slot(SECTN.NLEV, SECTN.NTIMES); }

TEST_F(MapAuxTest, RecordsOfThePlanSlotHoldTheEightFieldsThenZeros) {
    activate(map_desc(21, 13));
    thin(2);
    int32_t ier = -1;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(last_call(), call_line(0));
    EXPECT_EQ(last_call(), "  ===>>> MPFLTN1 CALLED           0");  // list-directed
    EXPECT_EQ(io::record_count(unit::kMapAux), 8);
    const auto alat = stored("ALAT");
    expect_record(1, alat);
    expect_record(2, stored("ALON"));
    expect_record(3, stored("FFFF"));
    expect_record(4, times(stored("DMAP"), 2.0f));
    expect_record(5, stored("EDIR"));
    expect_record(6, stored("CLAT"));
    expect_record(7, stored("MSG0"));
    expect_record(8, mask(stored("MSG1")));
}

TEST_F(MapAuxTest, SlotIsRewrittenOnlyWhenItsGeometryChanges) {
    activate(map_desc(21, 13));
    int32_t ier = 0;
    MPFLTN1(slot_now(), ier);
    ASSERT_EQ(calls_logged(), 1);
    // A marker in record 1 survives a second call with the same window.
    std::vector<char> marker(kRecordBytes, 0x11);
    ASSERT_EQ(io::write_record(unit::kMapAux, 1, marker), io::kOk);
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 1);
    EXPECT_EQ(record(1)[0], le::get_r4(marker, 0));
    // Differences within 0.01 in the reals do not count.
    GRDGEO.XMESHW += 0.005f;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 1);

    // A cross section writes slot 2 and leaves slot 1.
    SECTN.NLEV = 5;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 2);
    EXPECT_EQ(last_call(), call_line(8));
    EXPECT_EQ(io::record_count(unit::kMapAux), 16);
    expect_record(9, stored("ALAT"));
    EXPECT_EQ(record(1)[0], le::get_r4(marker, 0));
    // Back in the plan view: slot 1 is still current.
    SECTN.NLEV = 1;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 2);
    EXPECT_EQ(record(1)[0], le::get_r4(marker, 0));
    // A time section uses slot 3.
    SECTN.NTIMES = 4;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 3);
    EXPECT_NE(last_call().find("16"), std::string::npos);
    SECTN.NTIMES = 1;

    // Any change of the plan geometry rewrites slot 1.
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"projection", [] { GRDGEO.PROJ = "NPST"; }},
        {"stride", [] { GRDGEO.ISTRID = 2; GRDGEO.IRDWIN = {1, 21, 1, 13}; }},
        {"read window", [] { GRDGEO.IRDWIN[1] = 19; }},
        {"grid window", [] { GRDGEO.IGRWIN[3] = 12; }},
        {"orientation", [] { GRDGEO.ORIENW += 0.5f; }},
        {"pole", [] { GRDGEO.POLEJW += 0.02f; }},
        {"true latitude", [] { GRDGEO.TRULTW = 25.0f; }},
    };
    int expected = calls_logged();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        ASSERT_EQ(io::write_record(unit::kMapAux, 1, marker), io::kOk);
        MPFLTN1(slot_now(), ier);
        EXPECT_EQ(calls_logged(), ++expected);
        EXPECT_EQ(ier, 0);
        EXPECT_NE(record(1)[0], le::get_r4(marker, 0));
    }
}

TEST_F(MapAuxTest, ResetForgetsTheSlots) {
    activate(map_desc(9, 7));
    int32_t ier = 0;
    MPFLTN1(slot_now(), ier);
    reset_map_aux_state();
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 2);
}

// Fields the file lacks: the substitutes, zeros for the rest, status 0.
TEST_F(MapAuxTest, MissingFieldsStillGiveEightRecords) {
    activate(map_desc(9, 7, {"ALON", "FFFF", "DMAP", "EDIR", "CLAT", "MSG0", "MSG1"}));
    int32_t ier = -1;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(ier, 0);
    const std::vector<float> zeros;
    expect_record(1, stored("ALAT"));
    for (int32_t k : {2, 3, 4, 5, 8}) expect_record(k, zeros);
    expect_record(6, cosines(stored("ALAT")));
    expect_record(7, std::vector<float>(points(), 1.0f));
}

// Full-grid mode: a record holds the first 5000 values of the window.
TEST_F(MapAuxTest, WindowOfMoreThan5000PointsWritesTheFirst5000) {
    activate(map_desc(90, 60));
    int32_t ier = -1;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(io::record_count(unit::kMapAux), 8);
    const auto alat = stored("ALAT");
    ASSERT_EQ(alat.size(), 5400u);
    expect_record(1, alat);  // compares the first 5000
    expect_record(8, mask(stored("MSG1")));
}

// Unusable surroundings: no crash, status 0, nothing remembered.
TEST_F(MapAuxTest, UnwritableFileOrUnusableWindowIsSurvived) {
    activate(map_desc(9, 7));
    io::close(unit::kMapAux);
    int32_t ier = -1;
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(ier, 0);
    MPFLTN1(slot_now(), ier);
    EXPECT_EQ(calls_logged(), 2);  // tried again: the first attempt was not remembered
    bool reported = false;
    for (const auto& l : log_lines()) reported |= l.find("CANNOT WRITE MPFLTN.DAT") != std::string::npos;
    EXPECT_TRUE(reported);

    // A read window outside the grid: the read fails, the grid is kept.
    GRDGEO.IRDWIN = {1, 400, 1, 7};
    std::vector<float> g;
    EXPECT_NE(map("ALAT", g), 0);
    for (std::size_t p = 0; p < points(); ++p) ASSERT_EQ(g[p], -7.0f);
    GRDGEO.ISTRID = 0;
    EXPECT_NE(map("DMAP", g), 0);
    EXPECT_EQ(map("MSG0", g), kFieldBadWindow);
    for (std::size_t p = 0; p < points(); ++p) ASSERT_EQ(g[p], 1.0f);
}

}  // namespace
}  // namespace zlv::rdtest
