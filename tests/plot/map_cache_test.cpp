// The map cache: saving the layers of an area under an index record of its
// own slot, finding them again by area, projection and grid, freeing
// slots, and the index read with care when it is damaged, truncated or
// full. The last tests run QCNMP1, which takes a cached area instead of
// building it, and builds again when only the grid changed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/little_endian.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/map_background.h"
#include "plot/map_cache.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;
using mapcache::kRecordBytes;

// A sound layer file told apart by its label: one record per character of
// the label, then the end pair (each record framed by its 8-byte length).
std::string layer_of(const std::string& label) {
    // A record is 16 bytes: length 8, two 4-byte floats, length 8 again. The label "lines A" gives
    // 7 records and the end pair, 8 * 16 = 128 bytes, so labels of different lengths also give
    // files of different sizes.
    std::string b;
    auto record = [&b](float x, float y) {
        std::string r(16, '\0');
        le::put_i4(r, 0, 8);
        le::put_r4(r, 4, x);
        le::put_r4(r, 8, y);
        le::put_i4(r, 12, 8);
        b += r;
    };
    // Dividing by 1000 keeps x below 0.256, so a record reads as an ordinary line point: 'o' is
    // code 111 and becomes 0.111. The cast to uint8_t keeps characters above 127 from turning
    // negative.
    for (char c : label) record(float(uint8_t(c)) / 1000.0f, 0.5f);
    record(9.9e20f, 9.9e20f);
    return b;
}

// One index record as the test reads or plants it.
struct Rec {
    // Longitudes are west positive, as in MAPCTR.CENLON.
    float lat = 0, lon = 0, dist = 0;
    std::string proj;  // 4 bytes
    float orienw = 0;
    std::string name;  // 8 bytes
    std::string ext;   // 3 bytes
    // Value of mapcache::grid_key() when the map was saved; 0 in a freed record.
    uint32_t key = 0;
};

// Lays the fields out at the fixed offsets that rec_of reads back; a change to one must be made in
// the other. Byte 31 belongs to no field and stays zero.
std::string rec_bytes(const Rec& r) {
    std::string b(kRecordBytes, '\0');
    le::put_r4(b, 0, r.lat);
    le::put_r4(b, 4, r.lon);
    le::put_r4(b, 8, r.dist);
    // Appending the fill and then cutting to the field width pads short text and trims long text,
    // so the replace never changes the record length. Names are filled with blanks, projection and
    // extension with zero bytes: "*" becomes "*" and two zero bytes.
    b.replace(12, 4, (r.proj + std::string(4, '\0')).substr(0, 4));
    le::put_r4(b, 16, r.orienw);
    b.replace(20, 8, (r.name + std::string(8, ' ')).substr(0, 8));
    b.replace(28, 3, (r.ext + std::string(3, '\0')).substr(0, 3));
    le::put_i4(b, 32, int32_t(r.key));
    return b;
}

// Inverse of rec_bytes. Text fields keep their padding, which is why the tests compare the name
// with "WORLD" and three blanks. The string must hold a whole record.
Rec rec_of(const std::string& b) {
    Rec r;
    r.lat = le::get_r4(b, 0);
    r.lon = le::get_r4(b, 4);
    r.dist = le::get_r4(b, 8);
    r.proj = b.substr(12, 4);
    r.orienw = le::get_r4(b, 16);
    r.name = b.substr(20, 8);
    r.ext = b.substr(28, 3);
    r.key = uint32_t(le::get_i4(b, 32));
    return r;
}

// Gives each test an empty cache folder, a current map (projection, grid, name and centre) and two
// working layers. LSDMAP copies the working layers into a slot and GETMAP copies them back, so a
// test changes the globals or the files between the two and looks at the result.
class MapCacheTest : public test::ConsoleTest {
protected:
    void SetUp() override {
        test::ConsoleTest::SetUp();
        home.write_messages({{68, "ERROR READING FILE:"},
                             {99, "FILE NOT FOUND:"},
                             {200, "SAVING THE MAP BACKGROUND IN THE MAP CACHE"},
                             {201, "THIS MAP IS ALREADY IN THE MAP CACHE"},
                             {226, "RESTORING THE MAP BACKGROUND FROM THE MAP CACHE"},
                             {227, "READING MAP FILE"},
                             {235, "COPY INTO THE MAP CACHE FAILED"},
                             {236, "COPY FROM THE MAP CACHE FAILED"},
                             {237, "CANNOT DELETE MAP CACHE FILES"}});
        // LSDMAP does not make this folder itself; without it a save only reports the index file.
        fs::create_directories(home.dir() / "MAPFIL");
        io::open(25, {.file = "M.OUT", .status = io::Status::Replace});
        // The hemisphere letters appear in the lines of MAP.LST, which the first save test
        // compares character by character.
        LBLCOM.CHEMI = {Text<1>("N"), Text<1>("S"), Text<1>("E"), Text<1>("W")};
        auto& g = GRDGEO;
        g.PROJ = "NLCC";
        g.ORIENW = g.ORIENF = 95.0f;
        g.XMESHF = 81.2705f;
        g.TRULTF = 25.0f;
        g.NXF = 93;
        g.NYF = 65;
        g.IGRWIN = {1, 93, 1, 65};
        MAPFILE.MAPNAM = "WORLD";
        MAPCTR = {38.5f, 97.25f, 40.0f};
        layers(layer_of("outlines A"), layer_of("lines A"));
        // Comes last so that a test which expects an empty console sees no text from the setup.
        test::capture_console();
    }
    void layers(const std::string& temp, const std::string& ltln) const {
        home.write_file("QCONTEMP.OUT", temp);
        home.write_file("QCONLTLN.OUT", ltln);
    }
    std::string index() const { return home.read_file("MAPFIL/MAP.IDX"); }
    // Slots count from 1, so slot 2 starts at byte kRecordBytes. If the index is too short the
    // expectation fails and an all-zero record is returned, because substr past the end would
    // throw and end the test early.
    Rec record(int slot) const {
        const std::string b = index();
        EXPECT_GE(b.size(), std::size_t(kRecordBytes * slot));
        return rec_of(b.size() >= std::size_t(kRecordBytes * slot)
                          ? b.substr(std::size_t(kRecordBytes * (slot - 1)), kRecordBytes)
                          : std::string(kRecordBytes, '\0'));
    }
    // The extension is one behind the slot: copy("TEMP", 2) reads MAPFIL/QCONTEMP.001.
    std::string copy(const char* layer, int slot) const {
        return home.read_file(std::string("MAPFIL/QCON") + layer + "." + mapcache::slot_extension(slot));
    }
    bool copy_exists(const char* layer, int slot) const {
        return fs::exists(home.dir() / (std::string("MAPFIL/QCON") + layer + "." + mapcache::slot_extension(slot)));
    }
    // A record that is sound for its slot: the current map moved north by dlat.
    Rec entry(int slot, float dlat) const {
        // Reads the globals at the time of the call, so set MAPCTR and GRDGEO first. With dlat 0
        // the record matches the current map; with 5 it lies at 43.5 instead of 38.5, far outside
        // the matching tolerance.
        return {MAPCTR.CENLAT + dlat, MAPCTR.CENLON, MAPCTR.NSDIST, "NLCC", GRDGEO.ORIENW, "WORLD",
                mapcache::slot_extension(slot), mapcache::grid_key()};
    }
    // This is more than a question: a hit overwrites QCONTEMP.OUT and QCONLTLN.OUT with the cached
    // copies, and a missing or damaged copy frees its slot. Calling it twice can therefore meet a
    // different cache the second time.
    bool found() {
        bool f = false;
        GETMAP(f, GRDGEO.ORIENW);
        return f;
    }
    std::string runlog_text() const {
        // Unit 25 stays open during the test, so its lines are flushed before the file is read.
        io::flush(25);
        return home.read_file("M.OUT");
    }
    static bool shown(const std::string& text) { return test::console_text().find(text) != std::string::npos; }
};

// The extension is the slot number less one, as three upper-case hexadecimal digits: slot 17 gives
// 16, which is "010". Three digits end at FFF, which is slot 4096.
TEST(MapCacheNames, EverySlotHasAnExtensionOfItsOwn) {
    EXPECT_EQ(mapcache::slot_extension(1), "000");
    EXPECT_EQ(mapcache::slot_extension(2), "001");
    EXPECT_EQ(mapcache::slot_extension(17), "010");
    EXPECT_EQ(mapcache::slot_extension(mapcache::kMaxSlots), "FFF");
}

TEST_F(MapCacheTest, FirstSaveCreatesTheIndexAtRecordTwoWithCopiesAndTheListLine) {
    // 200 degrees west is the same meridian as 200 - 360 = -160, that is 160 east. The index holds
    // the negative value, while the list line shows 160.0 with the letter E.
    MAPCTR.CENLON = 200.0f;  // stored as -160
    LSDMAP(0);
    EXPECT_TRUE(shown("SAVING THE MAP BACKGROUND IN THE MAP CACHE"));
    const std::string idx = index();
    ASSERT_EQ(idx.size(), 2u * kRecordBytes);
    // A save with mode 0 starts at slot 2 and leaves slot 1 to mode 1, so a fresh index already
    // has two records.
    EXPECT_EQ(idx.substr(0, kRecordBytes), std::string(kRecordBytes, '\0'));  // record 1 unwritten
    const Rec r = record(2);
    EXPECT_FLOAT_EQ(r.lat, 38.5f);
    EXPECT_FLOAT_EQ(r.lon, -160.0f);
    EXPECT_FLOAT_EQ(r.dist, 40.0f);
    EXPECT_EQ(r.proj, "NLCC");
    EXPECT_FLOAT_EQ(r.orienw, 95.0f);
    EXPECT_EQ(r.name, "WORLD   ");
    EXPECT_EQ(r.ext, "001");
    EXPECT_EQ(r.key, mapcache::grid_key());
    EXPECT_EQ(copy("TEMP", 2), layer_of("outlines A"));
    EXPECT_EQ(copy("LTLN", 2), layer_of("lines A"));
    // Both units must be free again after a save; 27 is the one the index is opened on.
    EXPECT_FALSE(io::is_open(27));
    EXPECT_FALSE(io::is_open(62));

    // The map list: record 2 of 90 characters.
    const std::string list = home.read_file("MAPFIL/MAP.LST");
    // The list is addressed by slot like the index: the line of slot 2 starts at character 90,
    // after the place of slot 1.
    ASSERT_EQ(list.size(), 180u);
    const std::string expect = test::padded(
        " 001      38.5 N    160.0 E     40.0     NLCC         95.0 W   WORLD   ", 90);
    EXPECT_EQ(list.substr(90), expect);
}

TEST_F(MapCacheTest, SaveModeOneWritesSlotOneWithoutSearching) {
    // Slot 2 already holds this very map, so a search would have reported it. Mode 1 fills the
    // empty first record instead, and the index keeps its two records.
    LSDMAP(0);
    LSDMAP(1);  // the same map again, into slot 1
    EXPECT_EQ(index().size(), 2u * kRecordBytes);
    EXPECT_EQ(record(1).ext, "000");
    EXPECT_EQ(copy("TEMP", 1), layer_of("outlines A"));
    EXPECT_FALSE(shown("ALREADY IN THE MAP CACHE"));
}

TEST_F(MapCacheTest, TheSameMapWithinATolerancePointZeroOneIsNotSavedTwice) {
    struct Row {
        float dlat, dlon, ddist;
        bool same;
    };
    // Each of the three values is varied on its own, to half the tolerance and to twice it. The
    // exact limit of 0.01 is not used, since float rounding could put it on either side.
    const Row rows[] = {
        {0, 0, 0, true},        {0.005f, 0, 0, true},  {0, -0.005f, 0.005f, true},
        {0.02f, 0, 0, false},   {0, 0.02f, 0, false},  {0, 0, 0.02f, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.dlat) + " " + std::to_string(r.dlon) + " " + std::to_string(r.ddist));
        // Without its index the cache counts as empty, so the first save of each row lands in slot
        // 2 whatever the row before left behind.
        fs::remove(home.dir() / "MAPFIL/MAP.IDX");
        MAPCTR = {38.5f, 97.25f, 40.0f};
        LSDMAP(0);
        MAPCTR = {38.5f + r.dlat, 97.25f + r.dlon, 40.0f + r.ddist};
        // Drops the messages of the first save, so only the second save can produce the text
        // looked for.
        test::capture_console();
        LSDMAP(0);
        EXPECT_EQ(shown("THIS MAP IS ALREADY IN THE MAP CACHE"), r.same);
        // A map taken as the same leaves records 1 and 2; a new one is appended as record 3.
        EXPECT_EQ(index().size(), (r.same ? 2u : 3u) * kRecordBytes);
    }
}

// A second map must not replace the copies of the first.
TEST_F(MapCacheTest, EveryCachedMapKeepsItsOwnCopies) {
    LSDMAP(0);
    MAPCTR.CENLAT = 45.0f;
    layers(layer_of("outlines B"), layer_of("lines B"));
    LSDMAP(0);
    ASSERT_EQ(index().size(), 3u * kRecordBytes);
    EXPECT_EQ(record(3).ext, "002");
    EXPECT_EQ(copy("TEMP", 2), layer_of("outlines A"));
    EXPECT_EQ(copy("TEMP", 3), layer_of("outlines B"));

    // Different contents in the working layers prove that the text found afterwards came from the
    // cache and was not simply left there.
    layers(layer_of("stale"), layer_of("stale"));
    MAPCTR.CENLAT = 38.5f;
    ASSERT_TRUE(found());
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), layer_of("outlines A"));
    EXPECT_EQ(home.read_file("QCONLTLN.OUT"), layer_of("lines A"));
    MAPCTR.CENLAT = 45.0f;
    ASSERT_TRUE(found());
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), layer_of("outlines B"));
    EXPECT_NE(runlog_text().find(" MAP CACHE: MAP RESTORED FROM SLOT 3"), std::string::npos);
}

// The same centre on another projection or grid is another map.
TEST_F(MapCacheTest, LookUpComparesProjectionReferenceLongitudeAndGrid) {
    LSDMAP(0);
    struct Row {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own change to the globals.
        void (*change)();
    };
    const Row rows[] = {
        {"projection", [] { GRDGEO.PROJ = "NPST"; }},
        {"reference longitude", [] { GRDGEO.ORIENW = 105.0f; }},
        {"mesh", [] { GRDGEO.XMESHF = 40.6353f; }},
        {"pole", [] { GRDGEO.POLEIF = 3.0f; }},
        {"grid size", [] { GRDGEO.NXF = 185; }},
        {"grid description", [] { GRDGEO.KGDSC[0] = 5; }},
        {"map name", [] { MAPFILE.MAPNAM = "OTHER"; }},
    };
    const GrdGeo saved = GRDGEO;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Going back to the saved grid before each change makes every row differ from the first
        // map in one respect only.
        GRDGEO = saved;
        MAPFILE.MAPNAM = "WORLD";
        r.change();
        EXPECT_FALSE(found());
        test::capture_console();
        // The rows stay in the cache as they are added, so each new map is compared with the first
        // one and with those of the earlier rows.
        LSDMAP(0);  // saved as a map of its own
        EXPECT_FALSE(shown("ALREADY IN THE MAP CACHE"));
    }
    GRDGEO = saved;
    MAPFILE.MAPNAM = "WORLD";
    EXPECT_TRUE(found());
    // Records 1 and 2 and one for each of the seven rows make nine; the last look-up still finds
    // the first map among them.
    EXPECT_EQ(index().size(), (2u + std::size(rows)) * kRecordBytes);
}

TEST_F(MapCacheTest, NoIndexMeansNotFoundWithoutAMessage) {
    EXPECT_FALSE(found());
    EXPECT_TRUE(test::console_text().empty()) << test::console_text();
    EXPECT_FALSE(fs::exists(home.dir() / "MAPFIL/MAP.IDX"));
    EXPECT_FALSE(io::is_open(27));
}

TEST_F(MapCacheTest, MissingCopyFreesTheSlotWhichTheNextSaveReuses) {
    LSDMAP(0);
    MAPCTR.CENLAT = 45.0f;
    LSDMAP(0);  // slot 3
    // Extension 002 belongs to slot 3. Its QCONTEMP.002 is still there and sound, so the test can
    // tell whether GETMAP overwrites one working layer before it knows that both copies are
    // usable.
    fs::remove(home.dir() / "MAPFIL/QCONLTLN.002");
    layers(layer_of("working"), layer_of("working"));
    test::capture_console();
    EXPECT_FALSE(found());
    EXPECT_TRUE(shown("FILE NOT FOUND:  MAPFIL\\QCONLTLN.002"));
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), layer_of("working"));  // nothing half restored
    // Freeing a slot also deletes the copy that was still present.
    EXPECT_FALSE(copy_exists("TEMP", 3));
    const Rec freed = record(3);
    // The special latitude marks a free record. The extension stays, so the record still belongs
    // to its slot, and the key is cleared.
    EXPECT_FLOAT_EQ(freed.lat, mapcache::kFreeLatitude);
    EXPECT_EQ(freed.ext, "002");
    EXPECT_EQ(freed.key, 0u);
    EXPECT_EQ(copy("TEMP", 2), layer_of("outlines A"));  // the other map is untouched

    MAPCTR.CENLAT = 50.0f;
    layers(layer_of("outlines C"), layer_of("lines C"));
    LSDMAP(0);
    EXPECT_EQ(index().size(), 3u * kRecordBytes);  // reused, not appended
    EXPECT_FLOAT_EQ(record(3).lat, 50.0f);
    EXPECT_EQ(copy("LTLN", 3), layer_of("lines C"));
    EXPECT_TRUE(found());
}

// A damaged layer copy would draw a map without outlines: whatever the
// damage, it is refused with its reason in the run log, its slot is freed
// and the working layers stay as they were (the map is then built afresh).
TEST_F(MapCacheTest, DamagedLayerCopiesAreRefusedAndFreeTheirSlot) {
    // 100 label records and the end record make 101 * 16 = 1616 bytes, the size quoted in the
    // expected reasons.
    const std::string outlines = layer_of(std::string(100, 'o'));  // 1616 bytes
    struct Row {
        const char* what;
        const char* layer;
        std::string bytes;  // the copy after the damage; empty: computed below
        const char* why;
    };
    std::string changed = outlines;
    // Byte 20 is the lowest byte of x in the second record, just after its length at bytes 16 to
    // 19. Size and framing still hold, so only the checksum can tell the difference.
    changed[20] ^= 0x01;  // one value changed, the records still framed
    std::string noise(1616, '\0');
    // A fixed arithmetic pattern gives the same noise on every run. It has the size of the saved
    // outlines, so as a TEMP copy it passes the size test and fails on the checksum; as a LTLN
    // copy it is refused by size, since that layer was saved with 128 bytes.
    for (std::size_t k = 0; k < noise.size(); ++k) noise[k] = char((k * 2654435761u) >> 13);
    const Row rows[] = {
        {"cut to 1000 bytes", "TEMP", outlines.substr(0, 1000), "1000 BYTES, SAVED WITH 1616"},
        {"emptied", "TEMP", "", "0 BYTES, SAVED WITH 1616"},
        {"random bytes", "TEMP", noise, "CHECKSUM DIFFERS FROM THE SAVED ONE"},
        {"one value changed", "TEMP", changed, "CHECKSUM DIFFERS FROM THE SAVED ONE"},
        {"random line layer", "LTLN", noise, "BYTES, SAVED WITH"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Removes index, sums and copies together, so the save below gets slot 2 and extension 001
        // in every row.
        fs::remove_all(home.dir() / "MAPFIL");
        fs::create_directories(home.dir() / "MAPFIL");
        layers(outlines, layer_of("lines A"));
        LSDMAP(0);  // slot 2, copies "001"
        ASSERT_TRUE(copy_exists("TEMP", 2));
        home.write_file(std::string("MAPFIL/QCON") + r.layer + ".001", r.bytes);
        layers(layer_of("working"), layer_of("working"));
        EXPECT_FALSE(found());
        const std::string line = std::string(" MAP CACHE: MAPFIL\\QCON") + r.layer + ".001 REFUSED - ";
        const std::string log = runlog_text();
        // The run log grows over all rows, and several of them write the same start of line;
        // searching from the end finds the entry of this row.
        const auto at = log.rfind(line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.substr(at, 120).find(r.why), std::string::npos) << log.substr(at, 120);
        EXPECT_NE(log.find("MAP BUILT AFRESH", at), std::string::npos);
        EXPECT_EQ(home.read_file("QCONTEMP.OUT"), layer_of("working"));
        EXPECT_EQ(home.read_file("QCONLTLN.OUT"), layer_of("working"));
        EXPECT_FLOAT_EQ(record(2).lat, mapcache::kFreeLatitude);
        EXPECT_FALSE(copy_exists("TEMP", 2));
        // The freed record no longer matches, so the second look-up ends before it opens a copy.
        EXPECT_FALSE(found());  // the damage is not met again
    }
}

// Without the sums (a cache saved before they were kept) a copy is judged
// by its form; a sound cache is restored and left byte for byte as it was.
TEST_F(MapCacheTest, SoundCopiesAreRestoredAndTheCacheIsLeftAsItWas) {
    LSDMAP(0);
    ASSERT_TRUE(fs::exists(home.dir() / "MAPFIL/MAP.SUM"));
    // Both files are kept as text to show that a successful restore writes to neither of them.
    const std::string idx = index(), sums = home.read_file("MAPFIL/MAP.SUM");
    layers(layer_of("working"), layer_of("working"));
    EXPECT_TRUE(found());
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), layer_of("outlines A"));
    EXPECT_EQ(index(), idx);
    EXPECT_EQ(home.read_file("MAPFIL/MAP.SUM"), sums);
    EXPECT_EQ(copy("TEMP", 2), layer_of("outlines A"));

    // With no sums there is no saved size or checksum to compare with, so only the record form of
    // the copy is judged.
    fs::remove(home.dir() / "MAPFIL/MAP.SUM");
    EXPECT_TRUE(found());
    // The first 16 bytes are one whole, correctly framed record. Size and framing pass, and only
    // the absent end pair gives the file away.
    home.write_file("MAPFIL/QCONLTLN.001", layer_of("lines A").substr(0, 16));  // no end record
    EXPECT_FALSE(found());
    EXPECT_NE(runlog_text().find("QCONLTLN.001 REFUSED - NO END RECORD"), std::string::npos);
}

// layer_file_refusal returns an empty text for a sound file and otherwise the reason. The sound
// sample has three records, 48 bytes; 40 bytes are two and a half records, and 32 bytes are the
// two label records without the end.
TEST(MapLayerForm, WholeLayerFilesOnly) {
    const std::string sound = layer_of("ab");
    struct Row {
        std::string bytes;
        const char* why;
    };
    std::string unframed = sound;
    // Offset 16 is the first byte of the leading length of record 2, which turns the 8 into a 9.
    unframed[16] = 9;  // record 2 says 9 bytes
    const Row rows[] = {
        {sound, ""},
        {"", "EMPTY"},
        {sound.substr(0, 40), "40 BYTES, NOT WHOLE RECORDS"},
        {unframed, "RECORD 2 NOT FRAMED AS A LAYER RECORD"},
        {sound.substr(0, 32), "NO END RECORD"},
    };
    for (const Row& r : rows) EXPECT_EQ(mapcache::layer_file_refusal(r.bytes), r.why) << r.bytes.size();
}

TEST_F(MapCacheTest, DelmapFreesARecordAndRefusesSlotsThatAreNotThere) {
    LSDMAP(0);
    // DELMAP works on the index through unit 27 and does not open it, so the caller must; the last
    // call of this test shows the error when the unit is closed.
    io::open(27, {.file = "MAPFIL\\MAP.IDX", .status = io::Status::Old, .access = io::Access::Direct,
                  .form = io::Form::Unformatted, .recl = kRecordBytes});
    // A start value other than 0 shows that DELMAP sets the code itself on success.
    int32_t ierr = -5;
    DELMAP(2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(copy_exists("TEMP", 2));
    EXPECT_FALSE(copy_exists("LTLN", 2));
    EXPECT_FLOAT_EQ(record(2).lat, mapcache::kFreeLatitude);
    EXPECT_EQ(record(2).name, "WORLD   ");

    const std::string before = index();
    // Below the first slot, one past the two records of this index, and far beyond the largest
    // slot.
    for (int32_t slot : {0, -1, 3, 99999}) {
        SCOPED_TRACE(slot);
        test::capture_console();
        DELMAP(slot, ierr);
        EXPECT_NE(ierr, 0);
        EXPECT_TRUE(shown("CANNOT DELETE MAP CACHE FILES"));
        EXPECT_EQ(index(), before);
    }
    io::close(27);
    DELMAP(2, ierr);  // the index is not open
    EXPECT_NE(ierr, 0);
}

TEST_F(MapCacheTest, FailingCopyLeavesTheIndexUnchanged) {
    // One of the two layers is gone, so the save fails part way. No record may then be written, or
    // a later look-up would match a map without its copies.
    fs::remove(home.dir() / "QCONLTLN.OUT");
    LSDMAP(0);
    EXPECT_TRUE(shown("COPY INTO THE MAP CACHE FAILED"));
    EXPECT_EQ(index().size(), 0u);
    EXPECT_FALSE(found());

    layers(layer_of("outlines A"), layer_of("lines A"));
    LSDMAP(0);
    fs::remove_all(home.dir() / "MAPFIL");
    test::capture_console();
    LSDMAP(0);  // no cache folder: told, nothing made
    EXPECT_TRUE(shown("MAPFIL\\MAP.IDX"));
    EXPECT_FALSE(fs::exists(home.dir() / "MAPFIL"));
}

// Damaged records are kept as they are, never matched, never reused and
// never used to name files; the run is told.
TEST_F(MapCacheTest, DamagedRecordsAreKeptAndSkipped) {
    struct Row {
        const char* what;
        // Takes the record by value and returns the altered one, so each row starts from a sound
        // record.
        Rec (*damage)(Rec);
    };
    const Row rows[] = {
        {"extension of another slot", [](Rec r) { r.ext = "000"; return r; }},
        {"wildcard extension", [](Rec r) { r.ext = "*"; return r; }},
        {"latitude not a number", [](Rec r) { r.lat = std::nanf(""); return r; }},
        {"latitude out of range", [](Rec r) { r.lat = 500.0f; return r; }},
        {"unprintable name", [](Rec r) { r.name = "WOR\x01LD"; return r; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Slot 2 the damaged copy of the current map, slot 3 a sound record of another.
        const std::string planted = std::string(kRecordBytes, '\0') + rec_bytes(r.damage(entry(2, 0))) +
                                    rec_bytes(entry(3, 5.0f));
        // Apart from its damage, record 2 describes the current map and its copies exist, so the
        // look-up can fail only because the record itself is rejected. The zero record 1 is not
        // counted as damaged.
        home.write_file("MAPFIL/MAP.IDX", planted);
        layers(layer_of("outlines D"), layer_of("lines D"));
        home.write_file("MAPFIL/QCONTEMP.001", layer_of("old 2"));
        home.write_file("MAPFIL/QCONLTLN.001", layer_of("old 2"));
        test::capture_console();
        EXPECT_FALSE(found());
        EXPECT_TRUE(shown("ERROR READING FILE:  MAPFIL\\MAP.IDX - 1 DAMAGED RECORD(S) KEPT, NOT USED"));

        LSDMAP(0);  // the current map goes into a new slot 4
        const std::string idx = index();
        ASSERT_EQ(idx.size(), 4u * kRecordBytes);
        // The first three records must stay byte for byte, the damaged one included, and its
        // copies too: the new map is appended as slot 4 and does not take over slot 2.
        EXPECT_EQ(idx.substr(0, 3 * kRecordBytes), planted);
        EXPECT_EQ(record(4).ext, "003");
        EXPECT_EQ(copy("TEMP", 2), layer_of("old 2"));
        EXPECT_EQ(copy("TEMP", 4), layer_of("outlines D"));
        EXPECT_TRUE(found());
        // Clears what the cache module remembers between calls before the next row plants another
        // index.
        mapcache::reset_map_cache_state();
    }
}

TEST_F(MapCacheTest, TruncatedIndexKeepsItsTailAndGrowsAfterIt) {
    const std::string whole = std::string(kRecordBytes, '\0') + rec_bytes(entry(2, 5.0f));
    // The first 20 bytes reach through the reference longitude, so centre, distance and projection
    // all match the current map, but name, extension and key are missing.
    const std::string tail = rec_bytes(entry(3, 0)).substr(0, 20);  // the current map, cut short
    home.write_file("MAPFIL/MAP.IDX", whole + tail);
    EXPECT_FALSE(found());  // the cut record is not trusted
    EXPECT_TRUE(shown("1 DAMAGED RECORD(S)"));
    LSDMAP(0);
    const std::string idx = index();
    // Slot 3 is partly taken by the tail, so the new record starts at the next whole record
    // boundary, slot 4, and the cut bytes stay where they were.
    ASSERT_EQ(idx.size(), 4u * kRecordBytes);
    EXPECT_EQ(idx.substr(0, whole.size() + tail.size()), whole + tail);
    EXPECT_EQ(record(4).ext, "003");
    EXPECT_TRUE(found());
}

TEST_F(MapCacheTest, FullCacheIsToldAndAFreedSlotMakesRoom) {
    std::string planted(kRecordBytes, '\0');
    for (int slot = 2; slot <= mapcache::kMaxSlots; ++slot) {
        Rec r = entry(slot, 0);
        // Steps of 0.1 in distance are ten times the matching tolerance, so no two planted records
        // are the same map: slot 2 has 40.2 and slot 3 has 40.3.
        r.dist += 0.1f * float(slot);
        planted += rec_bytes(r);
    }
    home.write_file("MAPFIL/MAP.IDX", planted);
    // No planted record lies at this latitude, so the save has to look for a free slot and finds
    // none.
    MAPCTR.CENLAT = -10.0f;
    LSDMAP(0);
    EXPECT_TRUE(shown("MAP CACHE FULL (4096 MAPS) - MAP NOT SAVED"));
    EXPECT_EQ(index(), planted);
    // The index is the one entry in the folder: the save stopped before it made copies, a list or
    // sums.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.dir() / "MAPFIL"), fs::directory_iterator()), 1);
    EXPECT_NE(runlog_text().find("MAP CACHE FULL"), std::string::npos);

    Rec freed = entry(100, 0);
    freed.lat = mapcache::kFreeLatitude;
    // Slot 100 starts after 99 records. The replacement has the same length, so the records behind
    // it keep their places.
    planted.replace(std::size_t(99 * kRecordBytes), kRecordBytes, rec_bytes(freed));
    home.write_file("MAPFIL/MAP.IDX", planted);
    LSDMAP(0);
    EXPECT_EQ(index().size(), planted.size());
    EXPECT_FLOAT_EQ(record(100).lat, -10.0f);
    EXPECT_EQ(copy("TEMP", 100), layer_of("outlines A"));
}

// ---- the map background build with the cache ---------------------------

// A one-degree lat/lon grid: column = east longitude, row = latitude; the
// area spans columns -100..-60, rows 20..60.
class MapCacheBuildTest : public MapCacheTest {
protected:
    void SetUp() override {
        MapCacheTest::SetUp();
        auto& g = GRDGEO;
        // Clears the projection, size and reference longitude set by the base class, which would
        // otherwise enter the records and the key of this grid.
        g = GrdGeo{};
        g.PROJ = "LTLN";
        g.LTLNOK = 1;
        g.XMESHF = 1.0f / 0.009f;
        PLTSTAT.IXWST = -100;
        PLTSTAT.IXEST = -60;
        PLTSTAT.IYSTH = 20;
        PLTSTAT.IYNTH = 60;
        PLTWIN = {-100.0f, 20.0f, -60.0f, 60.0f, 0};
        // Must agree with the bounds that build() passes: centre latitude (20 + 60) / 2 = 40,
        // centre longitude 80 west from columns -100 to -60, and 60 - 20 = 40 rows.
        MAPCTR = {40.0f, 80.0f, 40.0f};
        DIAGSET.LAUTO = true;
        DIAGSET.LWORLD = true;
        SECTN.IDSPMD = 1;
        SECTN.AREACH = false;
        // One coast line from 30N 90W to 50N 70W.
        std::string rec(1000, '\0');
        // Values are tenths of a degree, with west positive. 5500 is 500 plus the pen-up mark of
        // 5000, so the line ends at 50.0 N, and 6666 closes the record. The remaining pairs of the
        // 250 stay zero and are not reached.
        const std::array<std::pair<int16_t, int16_t>, 3> pts{{{300, 900}, {5500, 700}, {6666, 0}}};
        for (std::size_t k = 0; k < pts.size(); ++k) {
            le::put_i2(rec, 4 * k, pts[k].first);
            le::put_i2(rec, 4 * k + 2, pts[k].second);
        }
        home.write_file("DATA/WORLD.MAP", rec);
        // Makes the first build of a test start without a remembered area, which could otherwise
        // be taken as already drawn.
        reset_map_background_state();
    }
    // Rows come first, then columns.
    void build() const { QCNMP1(20, 60, -100, -60); }
};

TEST_F(MapCacheBuildTest, ACachedAreaIsRestoredInsteadOfBuilt) {
    build();
    const std::string temp = home.read_file("QCONTEMP.OUT"), ltln = home.read_file("QCONLTLN.OUT");
    // 16 bytes would be the end record alone, that is a layer without any outline, and the
    // comparisons below would then prove little.
    ASSERT_GT(temp.size(), 16u);
    LSDMAP(0);

    // A new run on the same area, the map file gone: a build would report it.
    reset_map_background_state();
    fs::remove(home.dir() / "DATA/WORLD.MAP");
    layers(layer_of("other area"), layer_of("other area"));
    build();
    EXPECT_EQ(runlog_text().find("ERROR - MAPFILE"), std::string::npos);
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), temp);
    EXPECT_EQ(home.read_file("QCONLTLN.OUT"), ltln);
    EXPECT_GT(home.read_file("QCONTEMP.XST").size(), 0u);  // the section layer is always written
}

TEST_F(MapCacheBuildTest, ADamagedCachedAreaIsBuiltAfresh) {
    build();
    const std::string temp = home.read_file("QCONTEMP.OUT");
    LSDMAP(0);
    // Half of the outline layer no longer has the size saved with it, so GETMAP refuses the copy
    // and QCNMP1 goes on to read WORLD.MAP, which this test leaves in place.
    home.write_file("MAPFIL/QCONTEMP.001", temp.substr(0, temp.size() / 2));
    reset_map_background_state();
    layers(layer_of("other area"), layer_of("other area"));
    build();
    EXPECT_NE(runlog_text().find("QCONTEMP.001 REFUSED"), std::string::npos);
    EXPECT_EQ(home.read_file("QCONTEMP.OUT"), temp);  // built again, with its outlines
}

TEST_F(MapCacheBuildTest, SameCentreAndSubAreaOnAnotherGridIsBuiltAgain) {
    build();
    // With the map file gone, a build that reads it leaves an error in the run log. That line
    // serves as the sign of whether QCNMP1 built or kept the layers.
    fs::remove(home.dir() / "DATA/WORLD.MAP");
    build();  // unchanged: the layers stay
    EXPECT_EQ(runlog_text().find("ERROR - MAPFILE"), std::string::npos);
    // Nothing was saved with LSDMAP here, so the cache cannot supply the area. The test is about
    // the area QCNMP1 remembers from its last build, which must include the grid and not just
    // centre and bounds.
    GRDGEO.XMESHF = 2.0f / 0.009f;  // another grid, same centre and bounds
    build();
    EXPECT_NE(runlog_text().find("ERROR - MAPFILE DATA\\WORLD.MAP NOT FOUND"), std::string::npos);
}

}  // namespace
}  // namespace zlv
