// Damaged files, caches and unusable windows: a status and a message,
// never a read or write outside the caller's array.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "gridfile/field_search.h"
#include "reader_env.h"

namespace zlv::rdtest {
namespace {

namespace fs = std::filesystem;

// A 30 x 20 grid with two fields at one level and hour. With b = 1 each field takes one record:
// ALAT, which the writer puts first, is record 2, HGHT record 3 and TEMP record 4. b is the number
// of records per field.
gw::FileDesc small_desc(int b = 1) {
    const int nx = 30, ny = 20;
    return file_desc(1, nx, ny, {field("HGHT", " 500", 0, nx, ny, 1), field("TEMP", " 500", 0, nx, ny, 2)}, b);
}

// The level and hour stay fixed at " 500" and 0, so a refusal comes from the damage done
// beforehand or from the size of grid, not from the request.
int32_t read_into(std::vector<float>& grid, const char* name = "TEMP") {
    int32_t ier = 0;
    GETIT(Word(name), grid, Word(" 500"), 0, ier);
    return ier;
}

bool log_has(const std::vector<std::string>& lines, std::string_view text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// One kind of damage and the refusal it must give. damage runs after a good file has been opened,
// so it can spoil the file on disk, the common blocks or the stored inventory; log_text is a
// fragment expected somewhere in the run log.
struct BadCase {
    const char* name;
    std::function<void(ReaderTest&)> damage;
    int32_t ier;
    const char* log_text;
};

TEST_F(ReaderTest, DamagedFilesAndBlocksAreRefused) {
    const BadCase cases[] = {
        {"file truncated before the field",
         [](ReaderTest& t) { fs::resize_file(t.path("G.GRD"), 3 * GRDFILE.IRECL); }, 302,
         "CANNOT READ RECORD 4"},
        {"second record of a B = 3 field missing",
         [](ReaderTest& t) {
             t.open_file(small_desc(3));
             // Index 2 is TEMP, after ALAT and HGHT. Records count from 1, so cutting at
             // first_record * IRECL keeps TEMP's first record and drops its second and third.
             const auto& rep = t.result_.fields[2];
             fs::resize_file(t.path("G.GRD"), int64_t{rep.first_record} * GRDFILE.IRECL);
         },
         302, "CANNOT READ RECORD"},
        {"record length does not match the grid", [](ReaderTest&) { GRDFILE.IRECL += 2; }, 302,
         "RECORD LENGTH DOES NOT MATCH"},
        {"GSZ zero", [](ReaderTest&) { GRDFILE.IGSZ = 0; }, 302, "NOT USABLE"},
        {"GSZ absurd", [](ReaderTest&) { GRDFILE.IGSZ = 999999; }, 302, "RECORD LENGTH"},
        {"slots per record below 2", [](ReaderTest&) { GRDFILE.NENTRY = 1; }, 302, "NOT USABLE"},
        {"grid bounds reversed", [](ReaderTest&) { GRDGEO.IGRWIN = {30, 1, 1, 20}; }, 302, "NOT USABLE"},
        {"window outside the grid", [](ReaderTest&) { GRDGEO.IRDWIN = {1, 31, 1, 20}; }, 303,
         "READ WINDOW"},
        {"window reversed", [](ReaderTest&) { GRDGEO.IRDWIN = {5, 4, 1, 20}; }, 303, "READ WINDOW"},
        {"stride zero", [](ReaderTest&) { GRDGEO.ISTRID = 0; }, 303, "READ WINDOW"},
        {"inventory block beyond the cache", [](ReaderTest&) { INVCOM.IINVB = 5000; }, 302, "GRIDRCTY"},
        {"absurd inventory counts",
         [](ReaderTest&) {
             // The product of these two counts alone is near 2^62, so a bounds check that
             // multiplied them in 32 bits would overflow.
             INVCOM.NFHR = INT32_MAX;
             INVCOM.NLVL = INT32_MAX;
         },
         302, "GRIDRCTY"},
        {"negative inventory counts", [](ReaderTest&) { INVCOM.NPRM = -5; }, 301, "P-IFH"},
        {"pointer to a header slot",
         [](ReaderTest&) {
             // Pointers count slots from 1 through blocks of NENTRY, so NENTRY + 1 is the first
             // slot of the second block, which holds a header and no field.
             const testfix::InvEntry e{Word("TEMP"), Word(" 500"), 0, GRDFILE.NENTRY + 1};
             testfix::write_inventory(unit::kGridDirectory, 36, std::span(&e, 1));
             // The counts must match the single entry just written, or the search would use the
             // old list sizes on the new block.
             INVCOM.NPRM = INVCOM.NLVL = INVCOM.NFHR = 1;
         },
         302, "HEADER SLOT"},
        {"pointer far past the end of the file",
         [](ReaderTest&) {
             const testfix::InvEntry e{Word("TEMP"), Word(" 500"), 0, 32000};
             testfix::write_inventory(unit::kGridDirectory, 36, std::span(&e, 1));
             INVCOM.NPRM = INVCOM.NLVL = INVCOM.NFHR = 1;
         },
         302, "CANNOT READ RECORD"},
        {"negative pointer",
         [](ReaderTest&) {
             const testfix::InvEntry e{Word("TEMP"), Word(" 500"), 0, -3};
             testfix::write_inventory(unit::kGridDirectory, 36, std::span(&e, 1));
             INVCOM.NPRM = INVCOM.NLVL = INVCOM.NFHR = 1;
         },
         302, "NOT USABLE"},
        {"grid file not open", [](ReaderTest&) { io::close(unit::kGridFile); }, 302, "CANNOT READ RECORD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change shared common blocks and ask for the same field, so both the run state and
        // the remembered search indices are reset before the file is opened afresh.
        reset_run_state();
        reset_field_search();
        open_file(small_desc());
        c.damage(*this);
        io::files_changed();  // a damage done by name, behind the open units
        // Cleared after the damage, so a matching line can only come from the read below.
        clear_log();
        // Sized after the damage, because a case may change IRECL: 600 points, a record buffer and
        // 64 spare floats. A 303 therefore never means a short array here.
        std::vector<float> grid(30 * 20 + GRDFILE.IRECL / 4 + 64, 5.0F);
        const std::vector<float> before = grid;
        EXPECT_EQ(read_into(grid), c.ier);
        EXPECT_TRUE(log_has(log_lines(), c.log_text)) << c.log_text;
        // A refused read stores nothing before its checks pass.
        if (c.ier == 303) {
            EXPECT_EQ(grid, before);
        }
    }
}

TEST_F(ReaderTest, ArrayTooSmallForFieldAndBuffer) {
    open_file(small_desc());
    // One float less than the 600 points plus IRECL / 4 for the record buffer.
    std::vector<float> grid(30 * 20 + GRDFILE.IRECL / 4 - 1, 5.0F);
    EXPECT_EQ(read_into(grid), 303);
    EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](float v) { return v == 5.0F; }));
    std::vector<float> none;
    EXPECT_EQ(read_into(none), 303);
    // CHEKIT needs no array at all.
    int32_t ier = 0;
    CHEKIT(Word("TEMP"), none, Word(" 500"), 0, ier);
    EXPECT_EQ(ier, 0);
}

// Code words of a field that would run past its B records: refused when the
// grid needs more codes than the records hold.
TEST_F(ReaderTest, CodesPastTheFieldRecordsAreRefused) {
    open_file(small_desc(3));
    // Pretend the grid has more rows than the file's records hold.
    GRDGEO.IGRWIN[3] = 200;
    // The window follows the enlarged grid and the array below has room for all 6000 points, so
    // neither can cause a 303 and the refusal has to be 302.
    GRDGEO.IRDWIN = GRDGEO.IGRWIN;
    std::vector<float> grid(30 * 200 + GRDFILE.IRECL / 4 + 8);
    EXPECT_EQ(read_into(grid), 302);
}

}  // namespace
}  // namespace zlv::rdtest
