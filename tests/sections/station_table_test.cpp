// Station lookup in "DATA\STNID.DAT": keys with trailing or leading blanks,
// the sign of the longitude, the first of two equal identifiers, the
// 10000-line limit, and missing or damaged tables.
#include <gtest/gtest.h>

#include <string>

#include "sections/station_table.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

class StationTable : public test::ConsoleTest {
protected:
    test::TempHome home;
    struct Result { float lat = -1, lon = -1; int32_t ierr = -1; };
    Result look(const Word& id) {
        Result r;
        STLTLN(id, r.lat, r.lon, r.ierr);
        return r;
    }
};

TEST_F(StationTable, FoundByRightJustifiedKey) {
    home.write_file("DATA/STNID.DAT",
                    "KBOS 42.36 -71.01 BOSTON\n"
                    " DEN 39.77-104.87 DENVER\n"
                    " DEN 10.00  10.00 SECOND LINE WITH THE SAME IDENTIFIER\n"
                    "EGLL 51.48  -0.45\n");
    struct Row { const char* id; float lat, lon; };
    const Row rows[] = {
        {"DEN ", 39.77f, 104.87f},   // trailing blank: the same key as " DEN"
        {" DEN", 39.77f, 104.87f},   // the first of two lines wins
        {"KBOS", 42.36f, 71.01f},
        {"EGLL", 51.48f, 0.45f},
    };
    for (const Row& r : rows) {
        const Result got = look(r.id);
        EXPECT_EQ(got.ierr, 0) << r.id;
        EXPECT_FLOAT_EQ(got.lat, r.lat) << r.id;
        EXPECT_FLOAT_EQ(got.lon, r.lon) << r.id;
    }
    EXPECT_EQ(station_key("AB  "), Word("  AB"));
    const Result none = look("XXXX");
    EXPECT_EQ(none.ierr, 1);
    EXPECT_EQ(none.lat, 0.0f);
    EXPECT_EQ(none.lon, 0.0f);
}

// The not-found message names the identifier that was asked for; the
// table's own failure names none.
TEST_F(StationTable, TheNotFoundMessageNamesTheIdentifier) {
    home.write_messages({{277, "STATION NOT FOUND IN DATA\\STNID.DAT"},
                         {278, "CANNOT READ THE STATION TABLE DATA\\STNID.DAT"}});
    home.write_file("DATA/STNID.DAT", " FFC 33.36 -84.57\nKORD 41.98 -87.90\n");
    struct Row { const char* id; const char* shown; };
    const Row rows[] = {
        {"ORD ", "STATION NOT FOUND IN DATA\\STNID.DAT  ORD"},  // a 3-letter key, blank in front
        {"KATL", "STATION NOT FOUND IN DATA\\STNID.DAT  KATL"},
        {"    ", "STATION NOT FOUND IN DATA\\STNID.DAT"},
    };
    for (const Row& r : rows) {
        test::capture_console();
        EXPECT_EQ(look(r.id).ierr, 1) << r.id;
        EXPECT_NE(test::console_text().find(r.shown), std::string::npos) << test::console_text();
    }
    home.write_file("DATA/STNID.DAT", "AAAA  xx.x  10.00\n");
    test::capture_console();
    EXPECT_EQ(look("KORD").ierr, 1);
    EXPECT_NE(test::console_text().find("CANNOT READ THE STATION TABLE DATA\\STNID.DAT"), std::string::npos);
    EXPECT_EQ(test::console_text().find("KORD"), std::string::npos) << test::console_text();
    plat::detail::set_text_echo({});
}

TEST_F(StationTable, OnlyTheFirst10000LinesAreSearched) {
    std::string table;
    for (int n = 0; n < kMaxStationLines; ++n) table += "ZZZZ 10.00  20.00\n";
    table += "LATE 30.00 -40.00\n";
    home.write_file("DATA/STNID.DAT", table);
    EXPECT_EQ(look("LATE").ierr, 1);
    EXPECT_EQ(look("ZZZZ").ierr, 0);
}

TEST_F(StationTable, MissingOrDamagedTable) {
    // A missing table is left behind empty, and nothing is found.
    const Result r = look("KBOS");
    EXPECT_EQ(r.ierr, 1);
    EXPECT_TRUE(std::filesystem::exists(home.dir() / "DATA" / "STNID.DAT"));
    EXPECT_EQ(home.read_file("DATA/STNID.DAT"), "");
    // A line whose numbers do not convert stops the search.
    home.write_file("DATA/STNID.DAT", "AAAA  xx.x  10.00\nKBOS 42.36 -71.01\n");
    EXPECT_EQ(look("KBOS").ierr, 1);
}

}  // namespace
}  // namespace zlv
