// The interpreter's map-grid words ("ALAT", "ALON", "DMAP", ...) put the
// map field of the active grid file on the stack, named by the word; a
// field the file lacks fails the statement like an absent field, except
// "MSG0", which has its substitute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gridfile/grid_fixture.h"
#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/grid_stack.h"
#include "control/interpreter.h"
#include "control/interpreter_internal.h"
#include "control/run_state.h"
#include "fields/display_state.h"
#include "gridfile/field_read.h"
#include "gridfile/field_search.h"
#include "gridwrite/grid_file_writer.h"
#include "platform/units.h"
#include "support/runlog.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace gw = gridwrite;

constexpr int kNx = 7, kNy = 5, kN = kNx * kNy;

// Builds a surface field whose values rise by 0.25 from point to point, so a shifted or reordered
// grid does not compare equal. With base 30 the 35 points run from 30.0 to 38.5.
gw::Field sfc_field(const char* parm, float base) {
    gw::Field f;
    f.parm = gw::code4(parm);
    f.level = gw::code4(" SFC");
    f.values.resize(kN);
    for (int p = 0; p < kN; ++p) f.values[std::size_t(p)] = base + 0.25f * float(p);
    return f;
}

class MapGridWords : public test::ConsoleTest {
protected:
    // The base set-up comes first because the home directory is used right after it, and the
    // tables and run log are in place before the grid file is activated. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        test::ConsoleTest::SetUp();
        reset_field_search();
        std::filesystem::create_directories(home.dir() / "GRIB");
        home.write_messages({{205, "NO GRIDS TO DISPLAY"}});
        home.write_file("GRIB/GRIBLEVL.DAT", "  1 1000 1000 HPA\n 22  SFC SURFACE\n");
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);

        gw::FileDesc d;
        d.version = 2;
        d.grid_id = gw::code4("211E");
        d.xe = kNx;
        d.ye = kNy;
        d.gds[0] = 3;
        d.gds[1] = kNx;
        d.gds[2] = kNy;
        // Only these two fields are in the file; the tests rely on "ALON", "FFFF" and "MSG0" being
        // absent.
        d.fields = {sfc_field("ALAT", 30.0f), sfc_field("DMAP", 1000.0f)};
        const std::string file = (home.dir() / "G.GRD").string();
        written_ = gw::write_grid_file(file, d);
        ASSERT_TRUE(written_.ok) << written_.error;
        ASSERT_TRUE(testfix::activate_grid_file(file, home.dir().string()).ok);
        GRDFILE.NX = kNx;
        GRDFILE.NY = kNy;
        GRDGEO.PROJ = "NLCC";
        // Room for 30 grids of 35 points, filled with -1, a value no test expects, so a point that
        // was never written shows up in the comparisons.
        g_.assign(std::size_t(kN) * 30, -1.0f);
    }

    // Runs one word as a whole statement: it stands right-justified in the first group, all other
    // groups are blank, and the 16-group line passed along is a copy of the start of the same
    // statement. The result is the interpreter's error code, 0 for success and 11 in these tests
    // for a field the file lacks.
    int32_t run(std::string_view word) {
        std::vector<Word> w(kGroupWords, Word::blanks());
        std::vector<Delim> d(kGroupWords, Delim::blanks());
        w[0] = right_justified(word);
        std::vector<Word> lw(w.begin(), w.begin() + 16);
        std::vector<Delim> ld(d.begin(), d.begin() + 16);
        int32_t nx = kNx, ny = kNy, ierr = 0;
        DOIT(w, d, 1, lw, ld, g_, nx, ny, ierr);
        return ierr;
    }
    // Gives the values as they decode from the packed field, so any rounding by the packing does
    // not count as a difference. An unknown name gives a static empty vector, which keeps the
    // returned reference valid.
    const std::vector<float>& decoded(const char* parm) const {
        for (const auto& r : written_.fields)
            if (gw::code_text(r.parm) == parm) return r.pack.decoded;
        static const std::vector<float> none;
        return none;
    }

    gw::WriteResult written_;
    std::vector<float> g_;
};

TEST_F(MapGridWords, AlatLeavesTheLatitudeGridOnTheStack) {
    ASSERT_EQ(run("ALAT"), 0);
    EXPECT_EQ(DOITSV.NSTKSV, 1);
    EXPECT_EQ(STKLBL.CSTKLB[0], "ALAT");
    const auto& lat = decoded("ALAT");
    // Guards the loop below, since a name that was not written gives an empty vector.
    ASSERT_EQ(lat.size(), std::size_t(kN));
    for (int p = 0; p < kN; ++p) EXPECT_FLOAT_EQ(g_[std::size_t(p)], lat[std::size_t(p)]) << p;
}

TEST_F(MapGridWords, AbsentMapFieldFailsTheStatementButMsg0HasItsSubstitute) {
    EXPECT_EQ(run("FFFF"), 11);
    EXPECT_EQ(DOITSV.NSTKSV, 0);
    // The unit stays open while the file is read by name, so buffered lines must be written out
    // first.
    io::flush(kUnitRunLog);
    EXPECT_NE(home.read_file("M.OUT").find("FFFF  SFC   0 NOT FOUND"), std::string::npos);

    ASSERT_EQ(run("MSG0"), 0);
    EXPECT_EQ(DOITSV.NSTKSV, 1);
    EXPECT_EQ(STKLBL.CSTKLB[0], "MSG0");
    // The substitute is 1 at every point, distinct from the -1 the storage was filled with.
    for (int p = 0; p < kN; ++p) EXPECT_EQ(g_[std::size_t(p)], 1.0f) << p;
}

// "XLTN" and "XLNT" are rewritten by the early list and reach the late
// list's map-grid words as "ALON" or "ALAT" (the file has only "ALAT").
TEST_F(MapGridWords, SectionDirectionWordsBecomeALatitudeOrLongitudeGrid) {
    struct Row {
        float lat1, lon1, lat2, lon2;
        const char* word;
        const char* becomes;
    };
    // Each word is tried in both directions because its meaning swaps. From 40,-100 to 40,-90 only
    // the longitude changes and "XLTN" becomes "ALON"; from 30,-100 to 45,-100 only the latitude
    // changes and the same word becomes "ALAT". "XLNT" gives the other one each time.
    const Row rows[] = {
        {40.0f, -100.0f, 40.0f, -90.0f, "XLTN", "ALON"},   // east-west section
        {40.0f, -100.0f, 40.0f, -90.0f, "XLNT", "ALAT"},
        {30.0f, -100.0f, 45.0f, -100.0f, "XLTN", "ALAT"},  // north-south section
        {30.0f, -100.0f, 45.0f, -100.0f, "XLNT", "ALON"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.word) + " -> " + r.becomes);
        SECTN.XLAT1 = r.lat1;
        SECTN.XLON1 = r.lon1;
        SECTN.XLAT2 = r.lat2;
        SECTN.XLON2 = r.lon2;
        // Starts an empty log for each row. The first and last rows look for the same "ALON" line,
        // so the last could otherwise pass on what the first one left.
        io::close(kUnitRunLog);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        if (std::string_view(r.becomes) == "ALAT") {
            ASSERT_EQ(run(r.word), 0);
            EXPECT_EQ(STKLBL.CSTKLB[0], "ALAT");
            EXPECT_FLOAT_EQ(g_[0], decoded("ALAT")[0]);
        } else {
            // With no "ALON" in the file the statement fails, and the name in the log line is what
            // proves the rewriting.
            EXPECT_EQ(run(r.word), 11);
            io::flush(kUnitRunLog);
            EXPECT_NE(home.read_file("M.OUT").find("ALON  SFC   0 NOT FOUND"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zlv
