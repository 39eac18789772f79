// The lookup tables of the Display forms: the record layout on disk, the
// sorted insertion, the deletion with its marker, the live count, and the
// window's keys driven through the scripted key source.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "menus/lookup_table.h"
#include "menus/menu_screen.h"
#include "platform/units.h"
#include "support/coordinate_text.h"
#include "support/runlog.h"
#include "tests/common/random_bytes.h"
#include "tests/menus/forms_fixture.h"

namespace zlv {
namespace {

using test::kAck;
using test::kDown;
using test::kEnter;
using test::kF12;
using test::kF7;
using test::kF8;

// One area record (46 bytes): identifier and five 6-character fields.
std::string area_record(const std::string& id, const std::vector<std::string>& f) {
    std::string r = test::padded(id, 16);
    for (const auto& x : f) r += test::padded(x, 6);
    return r;
}
const std::string kMarker = "***DELETED***";
std::string deleted_record(std::size_t recl) { return kMarker + std::string(recl - 13, '\0'); }

const std::string kBoston = area_record("BOSTON", {"42.36", "N", " 71.06", "W", "5"});
const std::string kChicago = area_record("CHICAGO", {"41.88", "N", " 87.63", "W", "8"});
const std::string kDenverFields[] = {"39.77", "N", "104.87", "W", "10"};

class LookupTable : public test::FormsTest {};

TEST_F(LookupTable, InsertionKeepsTheTableSorted) {
    home.write_file("DATA/AREA.DSP", kBoston + kChicago);
    FormLines lines = test::form_lines({"39.77", "N", "104.87", "W", "10", "KEEP6", "KEEP7"});
    // DENVER goes after both; ATLANTA before all three.
    plat::kbd_use_script(kF8 + "DENVER" + kEnter + kF8 + "ATLANTA" + kEnter + kF12);
    MENUDISPLAYLOOKTABLE(1, 5, lines);
    const std::string denver = area_record("DENVER", {"39.77", "N", "104.87", "W", "10"});
    const std::string atlanta = area_record("ATLANTA", {"39.77", "N", "104.87", "W", "10"});
    EXPECT_EQ(home.read_file("DATA/AREA.DSP"), atlanta + kBoston + kChicago + denver);
    // The exchange lines are as they were; the scratch file is gone.
    EXPECT_EQ(lines[0], "39.77");
    EXPECT_EQ(lines[5], "KEEP6");
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "TEMP.DAT"));
}

TEST_F(LookupTable, DuplicateIdentifierIsRefusedWithMessage84) {
    home.write_file("DATA/AREA.DSP", kBoston + kChicago);
    FormLines lines = test::form_lines({"1", "N", "2", "W", "3"});
    EXPECT_TRUE(shows_message(kF8 + "CHICAGO" + kEnter, 84, "CHICAGO",
                              [&] { MENUDISPLAYLOOKTABLE(1, 5, lines); }));
    io::close_all();
    // After the message the identifier is asked again; F12 gives up and
    // leaves the table and the lines as they were.
    plat::kbd_use_script(kF8 + "CHICAGO" + kEnter + kAck + kF12 + kF12);
    MENUDISPLAYLOOKTABLE(1, 5, lines);
    EXPECT_EQ(home.read_file("DATA/AREA.DSP"), kBoston + kChicago);
    EXPECT_EQ(lines[4], "3");
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "TEMP.DAT"));
}

TEST_F(LookupTable, BlankIdentifierIsAskedAgainAndSixteenCharactersEndTheInput) {
    home.write_file("DATA/AREA.DSP", kBoston + kChicago);
    FormLines lines = test::form_lines({"1", "N", "2", "W", "3"});
    // Arrow keys are not typed into the identifier.
    plat::kbd_use_script(kF8 + kEnter + "ABCDEFGH" + kDown + "IJKLMNOP" + kF12);
    MENUDISPLAYLOOKTABLE(1, 5, lines);
    EXPECT_EQ(home.read_file("DATA/AREA.DSP"),
              area_record("ABCDEFGHIJKLMNOP", {"1", "N", "2", "W", "3"}) + kBoston + kChicago);
}

TEST_F(LookupTable, DeletionMovesTheRestDownAndMarksTheLastRecord) {
    const std::string third = area_record("DENVER", {"39.77", "N", "104.87", "W", "10"});
    home.write_file("DATA/AREA.DSP", kBoston + kChicago + third);
    FormLines lines = test::form_lines({"1", "N", "2", "W", "3"});
    // F7 on CHICAGO, then F12: the form gets the deleted entry's fields.
    plat::kbd_use_script(kDown + kF7 + kF12);
    MENUDISPLAYLOOKTABLE(1, 5, lines);
    EXPECT_EQ(home.read_file("DATA/AREA.DSP"), kBoston + third + deleted_record(46));
    EXPECT_EQ(lines[0], "41.88");
    EXPECT_EQ(lines[2], " 87.63");
    EXPECT_EQ(lines[4], "8");
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "TEMP.DAT"));

    // Reopened, the table lists two entries (the key source ends while the
    // list is shown).
    plat::kbd_use_script("x");
    EXPECT_THROW(MENUDISPLAYLOOKTABLE(1, 5, lines), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(490, 56 + 14, 6), "DENVER");
    EXPECT_EQ(screen().text_at(490, 56 + 28, 6), "      ");
    io::close_all();
}

// A table of COUNT sorted area entries, then a deleted record.
std::string big_table(int count) {
    std::string t;
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "A%05d", i);
        t += area_record(id, {"40.00", "N", "100.00", "W", "10"});
    }
    return t + deleted_record(46);
}

TEST_F(LookupTable, ARunKilledWhileTheTableChangesLeavesTheOldTableWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string before = big_table(3999);
    struct Row { std::string keys; const char* what; };
    for (const Row& r : {Row{kDown + kF7, "deleting record 2"},
                         Row{kF8 + "A00000X" + kEnter, "inserting as record 2"}}) {
        home.write_file("DATA/AREA.DSP", before);
        FormLines lines = test::form_lines({"1", "N", "2", "W", "3"});
        EXPECT_EXIT(
            {
                // The run ends halfway through writing the changed table.
                set_lookup_write_hook([](int32_t written) {
                    if (written == 2000) std::raise(SIGKILL);
                });
                plat::kbd_use_script(r.keys + kF12);
                MENUDISPLAYLOOKTABLE(1, 5, lines);
                std::exit(0);
            },
            testing::KilledBySignal(SIGKILL), "")
            << r.what;
        EXPECT_TRUE(home.read_file("DATA/AREA.DSP") == before) << r.what;
        // The same change, not interrupted, is whole: one entry less or more.
        plat::kbd_use_script(r.keys + kF12);
        MENUDISPLAYLOOKTABLE(1, 5, lines);
        io::OpenSpec spec{"DATA\\AREA.DSP", io::Status::Old, io::Access::Direct,
                          io::Form::Unformatted, 46};
        ASSERT_EQ(io::open(unit::kLists, spec), io::kOk);
        const int32_t n = count_lookup_entries(unit::kLists, 46);
        EXPECT_EQ(n, r.keys.find('X') != std::string::npos ? 4000 : 3998) << r.what;
        const auto ids = read_lookup_ids(unit::kLists, 46, n);
        for (std::size_t i = 1; i < ids.size(); ++i) ASSERT_LT(ids[i - 1], ids[i]) << r.what << " " << i;
        io::close(unit::kLists);
    }
}

TEST_F(LookupTable, AFullTableRefusesAnInsertionWithAMessage) {
    home.write_file("DATA/AREA.DSP", big_table(32000));
    FormLines lines = test::form_lines({"1", "N", "2", "W", "3"});
    EXPECT_TRUE(shows_message(kF8, 141, "DATA\\AREA.DSP", [&] { MENUDISPLAYLOOKTABLE(1, 5, lines); }));
    io::close_all();
    plat::kbd_use_script(kF8 + kAck + kF12);
    MENUDISPLAYLOOKTABLE(1, 5, lines);
    EXPECT_EQ(home.read_file("DATA/AREA.DSP").size(), 32001u * 46u);
}

// The identifier prompt of each form's table closes without leaving a black
// band across the form: what it covered comes back (a band at y 308 to 336
// cut the cross-section form's boxes).
TEST_F(LookupTable, ThePromptOfEveryFormPutsBackWhatItCovered) {
    constexpr uint32_t kForm = 0x345678;
    struct Row { int32_t kind, nf; };
    for (const Row r : {Row{1, 5}, Row{2, 8}, Row{3, 4}}) {
        SCOPED_TRACE(r.kind);
        plat::gfx_set_color_rgb(kForm);
        plat::gfx_rectangle(3, 0, 100, 470, 560);
        FormLines lines = test::form_lines({});
        plat::kbd_use_script(kF8 + kF12 + kF12);
        MENUDISPLAYLOOKTABLE(r.kind, r.nf, lines);
        int other = 0;
        for (int y = 100; y <= 560; ++y)
            for (int x = 0; x <= 470; ++x) other += plat::gfx_get_pixel_rgb(x, y) != kForm;
        EXPECT_EQ(other, 0);
        io::close_all();
    }
}

// A message over a paged list (the full table's) takes two text rows
// across it; the list under them comes back with it.
TEST_F(LookupTable, AMessageOverAPagedListLeavesTheListWhole) {
    home.write_file("DATA/AREA.DSP", big_table(32000));
    FormLines lines = test::form_lines({"1", "N", "2", "W", "3"});
    auto band = [] {
        std::vector<uint32_t> px;
        for (int y = 700; y <= 750; ++y)
            for (int x = 480; x <= 640; ++x) px.push_back(plat::gfx_get_pixel_rgb(x, y));
        return px;
    };
    plat::kbd_use_script(std::string("x"));
    EXPECT_THROW(MENUDISPLAYLOOKTABLE(1, 5, lines), plat::KeySourceEnded);
    io::close_all();
    const std::vector<uint32_t> list = band();
    plat::kbd_use_script(kF8 + kAck + "x");
    EXPECT_THROW(MENUDISPLAYLOOKTABLE(1, 5, lines), plat::KeySourceEnded);
    io::close_all();
    EXPECT_TRUE(band() == list);
}

TEST_F(LookupTable, LiveEntriesEndAtTheFirstDeletedRecord) {
    // Record 3 deleted, record 4 valid: two live entries.
    home.write_file("DATA/AREA.DSP", kBoston + kChicago + deleted_record(46) +
                                         area_record("ZURICH", {"47.37", "N", "8.54", "E", "3"}));
    io::OpenSpec spec{"DATA\\AREA.DSP", io::Status::Old, io::Access::Direct,
                      io::Form::Unformatted, 46};
    ASSERT_EQ(io::open(unit::kLists, spec), io::kOk);
    EXPECT_EQ(count_lookup_entries(unit::kLists, 46), 2);
    const auto ids = read_lookup_ids(unit::kLists, 46, 2);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], "CHICAGO");
    // Places: before, between, after, and 0 for an identifier already there
    // (compared as 16-character texts).
    EXPECT_EQ(lookup_insert_place(unit::kLists, 46, 2, LookupId("ATLANTA")), 1);
    EXPECT_EQ(lookup_insert_place(unit::kLists, 46, 2, LookupId("BOSTONX")), 2);
    EXPECT_EQ(lookup_insert_place(unit::kLists, 46, 2, LookupId("DENVER")), 3);
    EXPECT_EQ(lookup_insert_place(unit::kLists, 46, 2, LookupId("CHICAGO")), 0);
    io::close(unit::kLists);
}

TEST_F(LookupTable, EnterCopiesTheHighlightedEntryIntoTheExchangeLines) {
    // A cross-section table: 8 fields, 64-byte records.
    std::string rec = test::padded("DEN-KC", 16);
    for (const char* f : {"39.77", "N", "104.87", "W", "39.12", "N", " 94.59", "W"})
        rec += test::padded(f, 6);
    home.write_file("DATA/CROS.DSP", test::padded("AAA", 64) + rec);
    FormLines lines = test::form_lines({"x", "x", "x", "x", "x", "x", "x", "x"});
    lines[0] = "OLD TEXT BEYOND SIX";
    plat::kbd_use_script(kDown + kEnter);
    MENUDISPLAYLOOKTABLE(2, 8, lines);
    EXPECT_EQ(lines[0], "39.77");  // the rest of the line blank
    EXPECT_EQ(lines[2], "104.87");
    EXPECT_EQ(lines[6], " 94.59");
    EXPECT_EQ(lines[7], "W");
    // The box is erased.
    EXPECT_EQ(plat::gfx_get_pixel_rgb(500, 50), 0u);
}

TEST_F(LookupTable, EnterOnAnEmptyTableShowsMessage74AndCreatesTheTable) {
    FormLines lines = test::form_lines({"40", "N", "105", "W"});
    EXPECT_TRUE(shows_message(kEnter, 74, "", [&] { MENUDISPLAYLOOKTABLE(3, 4, lines); }));
    io::close_all();
    plat::kbd_use_script(kEnter + kAck);
    MENUDISPLAYLOOKTABLE(3, 4, lines);
    EXPECT_EQ(lines[0], "40");
    EXPECT_TRUE(std::filesystem::exists(home.dir() / "DATA" / "TIME.DSP"));
    // F7 on an empty table does nothing.
    plat::kbd_use_script(kF7 + kF12);
    MENUDISPLAYLOOKTABLE(3, 4, lines);
    EXPECT_EQ(home.read_file("DATA/TIME.DSP"), "");
}

TEST_F(LookupTable, ShortWindowShowsTheFirstPageWithItsNumber) {
    // The page ends above the page tab: (200 - 84) / 14 = 8 lines.
    SCRNGEO.MAXY = 200;
    std::string table;
    for (int i = 0; i < 12; ++i)
        table += area_record(std::string("AREA") + char('A' + i), {"1", "N", "2", "W", "3"});
    home.write_file("DATA/AREA.DSP", table);
    FormLines lines = test::form_lines({});
    // The key source ends while the list is shown.
    plat::kbd_use_script(std::string("x"));
    EXPECT_THROW(MENUDISPLAYLOOKTABLE(1, 5, lines), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(490, 56 + 14 * 7, 5), "AREAH");
    EXPECT_EQ(screen().text_at(490, 186 - 14, 9), "Page    1");
    // Down past the page's last line shows page 2 from AREAI.
    std::string keys;
    for (int i = 0; i < 8; ++i) keys += kDown;
    plat::kbd_use_script(keys + "x");
    EXPECT_THROW(MENUDISPLAYLOOKTABLE(1, 5, lines), plat::KeySourceEnded);
    EXPECT_EQ(screen().text_at(490, 56 + 14, 5), "AREAJ");  // AREAI is highlighted
    EXPECT_EQ(screen().text_at(490, 56 + 14 * 3, 5), "AREAL");
    EXPECT_EQ(screen().text_at(490, 56 + 14 * 4, 5), "     ");
    EXPECT_EQ(screen().text_at(490, 186 - 14, 9), "Page    2");
    io::close_all();
}

TEST_F(LookupTable, DamagedTablesAreNamedAndTheEntriesBeforeTheDamageUsed) {
    // A table that is not text from some record on (random bytes), or that
    // ends in a partial record, is named on the message row and in the run
    // log; the entries before the damage are listed, the rest are not.
    // A sound table, and a deleted record's zero bytes, say nothing.
    std::string den = test::padded("DEN-KC", 16), slc = test::padded("SLC-PIT", 16);
    for (const char* f : {"39.77", "N", "104.87", "W", "39.12", "N", " 94.59", "W"}) {
        den += test::padded(f, 6);
        slc += test::padded(f, 6);
    }
    std::string binary = test::random_bytes(64, 7);
    binary[20] = '\x01';  // surely not text
    struct Case {
        const char* what;
        std::string table;
        int32_t listed;
        std::string said;  // "" for nothing
    };
    const Case cases[] = {
        {"random bytes", test::random_bytes(640, 3), 0,
         "DATA\\CROS.DSP RECORD 1 NOT TEXT - THE 0 ENTRIES BEFORE IT USED"},
        {"a damaged third record", den + slc + binary + den, 2,
         "DATA\\CROS.DSP RECORD 3 NOT TEXT - THE 2 ENTRIES BEFORE IT USED"},
        {"a partial record", den + slc + "ABC-DEF   40.0", 2,
         "DATA\\CROS.DSP ENDS IN 14 BYTES OF A PARTIAL RECORD - NOT AN ENTRY"},
        {"sound", den + slc, 2, ""},
        {"deleted", den + deleted_record(64) + binary, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu::fill(menu::kBlack, 0, 0, menu::max_x(), menu::max_y());  // the case before
        home.write_file("DATA/CROS.DSP", c.table);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
        FormLines lines = test::form_lines({"KEEP"});
        // The keys end while the window waits: on the message when there is one.
        plat::kbd_use_script("");
        EXPECT_THROW(MENUDISPLAYLOOKTABLE(2, 8, lines), plat::KeySourceEnded);
        if (!c.said.empty()) {
            EXPECT_GE(row_with(c.said), 0);
        }
        io::close(unit::kLists);
        // Taken: the list holds the entries before the damage.
        plat::kbd_use_script(std::string(c.said.empty() ? "" : kAck) + "x");
        EXPECT_THROW(MENUDISPLAYLOOKTABLE(2, 8, lines), plat::KeySourceEnded);
        if (c.listed == 2) {
            EXPECT_EQ(screen().text_at(490, 56 + 14, 7), "SLC-PIT");
        }
        EXPECT_EQ(count_lookup_entries(unit::kLists, 64), c.listed);
        io::close_all();
        EXPECT_EQ(lines[0], "KEEP");
        std::vector<std::string> log;
        std::ifstream in(home.dir() / "M.OUT");
        for (std::string l; std::getline(in, l);) log.push_back(l);
        const std::vector<std::string> want =
            c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{" " + c.said, " " + c.said};
        EXPECT_EQ(log, want);
        // The table itself is left as it was.
        EXPECT_EQ(home.read_file("DATA/CROS.DSP"), c.table);
    }
}

TEST_F(LookupTable, TableThatCannotBeOpenedShowsMessage2) {
    // A folder where the table should be: it cannot be opened; the lines stay.
    std::filesystem::create_directories(home.dir() / "DATA" / "AREA.DSP");
    FormLines lines = test::form_lines({"40"});
    plat::kbd_use_script("");
    EXPECT_THROW(MENUDISPLAYLOOKTABLE(1, 5, lines), plat::KeySourceEnded);
    EXPECT_GE(row_with("MESSAGE 2 DATA\\AREA.DSP DSPLOOK 00"), 0);
    EXPECT_EQ(lines[0], "40");
}

TEST_F(LookupTable, ShippedTablesAreSortedAndTheirPositionsRead) {
    // The tables of data/DATA: whole records, identifiers ascending and
    // distinct, every position readable as the forms read it (an entry of
    // blank fields is the whole grid).
    namespace fs = std::filesystem;
    for (int32_t kind = 1; kind <= 3; ++kind) {
        const std::string name = std::string(lookup_table_file(kind)).substr(5);
        fs::copy_file(fs::path(ZLV_SOURCE_DIR) / "data/DATA" / name, home.dir() / "DATA" / name,
                      fs::copy_options::overwrite_existing);
        const int32_t nf = kind == 1 ? 5 : kind == 2 ? 8 : 4;
        const int32_t recl = lookup_record_length(nf);
        const std::string bytes = home.read_file("DATA/" + name);
        ASSERT_EQ(bytes.size() % std::size_t(recl), 0u) << name;
        const int32_t n = int32_t(bytes.size()) / recl;
        EXPECT_GE(n, 4) << name;
        io::OpenSpec spec{"DATA\\" + name, io::Status::Old, io::Access::Direct,
                          io::Form::Unformatted, recl};
        ASSERT_EQ(io::open(unit::kLists, spec), io::kOk);
        EXPECT_EQ(count_lookup_entries(unit::kLists, recl), n) << name;
        const auto ids = read_lookup_ids(unit::kLists, recl, n);
        io::close(unit::kLists);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_FALSE(ids[i].blank()) << name;
            if (i > 0) {
                EXPECT_LT(ids[i - 1], ids[i]) << name << " " << ids[i].str();
            }
            const std::string rec = bytes.substr(i * std::size_t(recl), std::size_t(recl));
            if (rec.find_first_not_of(' ', 16) == std::string::npos) continue;
            for (int32_t k = 0; k + 1 < nf; k += 2) {
                if (kind == 1 && k == 4) break;
                const std::string v = rec.substr(16 + 6 * std::size_t(k), 6);
                const char hemi = rec[16 + 6 * std::size_t(k + 1)];
                float value = 0.0f;
                char err = '0';
                DEG2RL((k / 2) % 2 == 0 ? 5 : 6, v, hemi, 1, value, err);
                EXPECT_EQ(err, '0') << name << " " << ids[i].str() << " field " << k + 1;
            }
        }
    }
}

}  // namespace
}  // namespace zlv
