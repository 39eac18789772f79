// Replays the seeds of the data-file fuzz target (the shipped files) and the
// inputs kept in fuzz/corpus/data_file through the fuzz entry, and a table
// of damaged files, each with the run-log line that must name it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/data_file_entry.h"
#include "fuzz/text_seeds.h"
#include "tests/common/fuzz_replay.h"
#include "tests/common/random_bytes.h"

namespace {

namespace fs = std::filesystem;
using zlv::fuzz::DataFile;
constexpr auto run = zlv::test::run_entry;

const fs::path kData = fs::path(ZLV_SOURCE_DIR) / "data";

// Reads the whole log of the data-file entry unchanged, binary mode keeping its line ends. A log
// that cannot be opened comes back as an empty string: the searches that expect no match then
// still hold, while those that expect a line fail and print nothing.
std::string log_text() {
    std::ifstream in(zlv::fuzz::data_file_log(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

using zlv::test::random_bytes;

// The first byte of an input selects the file to damage and the rest is that file's contents. An
// empty file is therefore a one-byte input, which is not the same case as the empty input run in
// the first test.
std::string input(DataFile f, const std::string& bytes) { return std::string(1, char(f)) + bytes; }

TEST(FuzzDataFileReplay, SeedsAndKeptInputsRunClean) {
    const auto seeds = zlv::fuzz::data_file_seeds(kData);
    ASSERT_GE(seeds.size(), 6u);
    for (const auto& in : zlv::test::replay_inputs(seeds, "data_file")) {
        EXPECT_EQ(run(zlv::fuzz::data_file_one, in), 0);
        // A sound shipped file is named nowhere as damaged.
        const std::string log = log_text();
        // These three checks run for the inputs kept in the corpus as well as for the seeds, so an
        // input whose run logs one of these phrases fails here even when the entry returns 0.
        EXPECT_EQ(log.find("REFUSED"), std::string::npos) << log;
        EXPECT_EQ(log.find("NOT TEXT"), std::string::npos) << log;
        EXPECT_EQ(log.find("NOT IN ITS LAYOUT"), std::string::npos) << log;
    }
    // Without even the selecting byte the entry must still return 0.
    EXPECT_EQ(run(zlv::fuzz::data_file_one, ""), 0);
}

TEST(FuzzDataFileReplay, EachDamageIsNamedWithWhatWasUsedInstead) {
    std::string settings;
    {
        std::ifstream in(kData / "USER" / "ZLVMODE.DAT", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        settings = ss.str();
    }
    std::string no_step = settings;
    // The pattern is 8 characters long, counting the line end that ties it to the start of a line;
    // the new text has 7, so the settings shrink by one byte. If the shipped settings lose this
    // line, find gives npos and replace throws, so the test fails instead of running on undamaged
    // text.
    no_step.replace(no_step.find("\n0 48 12"), 8, "\n0 48 0");
    std::string backwards = settings;
    backwards.replace(backwards.find("\n0 48 12"), 8, "\n48 0 12");

    struct Row {
        const char* what;
        DataFile file;
        std::string bytes;
        // Searched for as a substring, so a row over random bytes can leave out the counts that
        // depend on them.
        const char* line;
    };
    // In the row cut short, 64 + 10 bytes make one full record and 10 bytes over, the number its
    // message gives.
    const Row rows[] = {
        {"empty map file", DataFile::WorldMap, "", " MAP FILE DATA\\WORLD.MAP REFUSED (NO OUTLINE POINTS)"},
        {"random map file", DataFile::WorldMap, random_bytes(5000), " POINTS OFF THE EARTH)"},
        {"random aliases", DataFile::Aliases, random_bytes(3000), " LINE(S) NOT TEXT (FIRST LINE 1) - NOT USED AS ALIASES"},
        {"random map types", DataFile::MapTypes, random_bytes(3000),
         " PASSED OVER - GRID P104 LOOKED UP IN GRIB\\GRID.DAT"},
        {"map types with a bad number", DataFile::MapTypes,
         "P104   105.0000   75.5000  109.5000   9X.7550   60.0000  147  110 NPST\n",
         " DATA\\MAPTYPE.DAT: 1 LINE(S) NOT IN ITS LAYOUT (FIRST LINE 1) PASSED OVER - GRID P104 LOOKED UP"},
        {"random map list", DataFile::MapList, random_bytes(3000),
         " MAPFILE.DAT NAMES NO USABLE MAP FILE - DATA\\WORLD.MAP USED"},
        {"empty map list", DataFile::MapList, "", " MAPFILE.DAT NAMES NO USABLE MAP FILE - DATA\\WORLD.MAP USED"},
        {"hour cycle without a step", DataFile::UserSettings, no_step,
         " ZLVMODE.DAT ITEM 14 (HOUR CYCLE 0 48 0) NOT USABLE, STEP NOT ABOVE 0 - 0 48 12 USED"},
        {"random lookup table", DataFile::LookupTable, random_bytes(3000),
         " DATA\\CROS.DSP RECORD 1 NOT TEXT - THE 0 ENTRIES BEFORE IT USED"},
        {"lookup table cut short", DataFile::LookupTable, std::string(64 + 10, 'A'),
         " DATA\\CROS.DSP ENDS IN 10 BYTES OF A PARTIAL RECORD - NOT AN ENTRY"},
        {"empty lookup table", DataFile::LookupTable, "", " DATA\\CROS.DSP: THE TABLE IS EMPTY - NOTHING TO SELECT"},
        {"hour cycle backwards", DataFile::UserSettings, backwards,
         " ZLVMODE.DAT ITEM 14 (HOUR CYCLE 48 0 12) NOT USABLE, FIRST HOUR AFTER THE LAST - 0 48 12 USED"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Damage is no failure of the entry: it returns 0 and only the log tells what was wrong.
        EXPECT_EQ(run(zlv::fuzz::data_file_one, input(row.file, row.bytes)), 0);
        const std::string log = log_text();
        EXPECT_NE(log.find(row.line), std::string::npos) << log;
    }
    // An empty station table is one that cannot be read, not one without
    // the station.
    EXPECT_EQ(run(zlv::fuzz::data_file_one, input(DataFile::Stations, "")), 0);
    // The message number takes no argument and reflects the run just made, so it is read before
    // the next run replaces it.
    EXPECT_EQ(zlv::station_lookup_message(), 278);
    EXPECT_EQ(run(zlv::fuzz::data_file_one, input(DataFile::Stations, " XYZ 40.00 -100.00\n")), 0);
    EXPECT_EQ(zlv::station_lookup_message(), 277);
}

}  // namespace
