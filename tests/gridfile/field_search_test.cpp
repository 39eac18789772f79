// The field search through the inventory: which searches a request
// repeats, the run-log lines, CHEKIT and the probe switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gridfile/field_search.h"
#include "platform/listio.h"
#include "reader_env.h"

namespace zlv::rdtest {
namespace {

// Three hours, two levels and three names, some combinations absent.
gw::FileDesc inventory_desc() {
    const int nx = 9, ny = 7;
    return file_desc(2, nx, ny,
                     {field("HGHT", " 500", 0, nx, ny, 1), field("TEMP", " 500", 0, nx, ny, 2),
                      field("HGHT", " 850", 12, nx, ny, 3), field("TEMP", " 850", 12, nx, ny, 4),
                      field("UGRD", " 850", 24, nx, ny, 5), field("HGHT", " 500", 24, nx, ny, 6)});
}

int32_t read(const char* name, const char* level, int16_t hour, std::vector<float>& grid) {
    int32_t ier = 0;
    GETIT(Word(name), grid, Word(level), hour, ier);
    return ier;
}

// Lines of the log that start one of the three index lines.
std::vector<std::string> index_tags(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.size() > 2 && l[2] == '-' && (l[1] == 'F' || l[1] == 'L' || l[1] == 'P'))
            out.push_back(l.substr(1, 1));
    return out;
}

TEST_F(ReaderTest, SearchLinesInTheRunLog) {
    open_file(inventory_desc());
    std::vector<float> grid(10000);
    ASSERT_EQ(read("TEMP", " 850", 12, grid), 0);
    const auto lines = log_lines();
    ASSERT_GE(lines.size(), 8U);
    // Hours -> 0 12 24, levels " 500" " 850" " SFC", names ALAT HGHT TEMP UGRD.
    EXPECT_EQ(lines[0], "   12");
    EXPECT_EQ(lines[1], " F-IFH/ILV/IPRFL/IER=           2         -99         -99           0");
    EXPECT_EQ(lines[2], "  850");
    EXPECT_EQ(lines[3], " L-IFH/ILV/IPRFL/IER=           2           2         -99           0");
    EXPECT_EQ(lines[4], " TEMP");
    EXPECT_EQ(lines[5], " P-IFH/ILV/IPRFL/IER=           2           2           3           0");
    // The location line: record 6 = slot 6 of block 0 (ALAT at 2, then the
    // fields in order), block of (F-1)B+1 records, block 0, slot 6.
    const int32_t f = GRDFILE.NENTRY;
    EXPECT_EQ(lines[6], " JGNM,IGRP,NGRP,NPST,NLFT,IFL,JGL=" + io::fmt_i(6, 7) + io::fmt_i(f, 7) +
                            io::fmt_i(0, 7) + io::fmt_i(0, 7) + io::fmt_i(6, 7) +
                            io::fmt_i(GRDFILE.IRECL, 7) + io::fmt_i(GRDFILE.IRECL / 2, 7));
    const auto& rep = result_.fields[4].pack;  // TEMP 850 12 is the fifth field written
    EXPECT_EQ(lines[7], " TEMP/ 850/    0    6 V,GN/X=" + io::fmt_f(rep.start, 11, 4) +
                            io::fmt_f(rep.v1, 11, 4) + io::fmt_f(rep.v2, 11, 4) +
                            "   1   9   1   7 1");
    EXPECT_EQ(GRDFILE.IDIRP, 6);
    EXPECT_EQ(FLDSPEC.CFLDRD, "TEMP");
}

TEST_F(ReaderTest, OnlyTheChangedSearchesRun) {
    open_file(inventory_desc());
    std::vector<float> grid(10000);
    struct Step {
        const char* name;
        const char* level;
        int16_t hour;
        int32_t ier;
        std::vector<std::string> searches;
        const char* why;
    };
    const Step steps[] = {
        {"HGHT", " 500", 0, 0, {"F", "L", "P"}, "first read"},
        {"TEMP", " 500", 0, 0, {"P"}, "same hour and level, other name"},
        {"HGHT", " 500", 24, 0, {"F", "P"}, "new hour keeps the level index"},
        {"HGHT", " 850", 24, 301, {"L", "P"}, "absent pointer"},
        {"HGHT", " 850", 12, 0, {"F", "P"}, "hour changes, level kept"},
        {"RELH", " 850", 12, 301, {"P"}, "name not in the file"},
        {"HGHT", " 850", 36, 301, {"F"}, "hour not in the file ends the search"},
        {"HGHT", "1000", 12, 301, {"L"}, "a failed hour search keeps the last hour"},
    };
    for (const auto& s : steps) {
        clear_log();
        EXPECT_EQ(read(s.name, s.level, s.hour, grid), s.ier) << s.why;
        EXPECT_EQ(index_tags(log_lines()), s.searches) << s.why;
    }
    // Another file becomes active: hour and level are searched again.
    open_file(inventory_desc(), "H.GRD", 2, 60);
    clear_log();
    const int16_t nfiles = GRDFILE.NFILES;
    EXPECT_EQ(read("HGHT", " 850", 12, grid), 0);
    EXPECT_EQ(index_tags(log_lines()), (std::vector<std::string>{"F", "L", "P"}));
    EXPECT_EQ(GRDFILE.NFILES, nfiles);  // reads never change the count of files
}

// A file walked again (it grew) gets a new inventory block under the same
// number: the cached indices must not be reused for the new lists.
TEST_F(ReaderTest, NewInventoryBlockOfTheSameFileSearchesAgain) {
    open_file(inventory_desc());
    std::vector<float> grid(10000);
    ASSERT_EQ(read("HGHT", " 850", 12, grid), 0);
    auto desc = inventory_desc();
    desc.fields.insert(desc.fields.begin() + 1, field("HGHT", " 850", 6, 9, 7, 8));
    open_file(desc, "G.GRD", 1, 80);  // hours now 0 6 12 24
    ASSERT_EQ(read("HGHT", " 850", 12, grid), 0);
    EXPECT_EQ(INVCOM.IFH, 3);
    const auto& want = result_.fields[4].pack.decoded;
    EXPECT_TRUE(same_bits(grid[0], want[0]));
}

TEST_F(ReaderTest, ChecksAndProbesReadNothing) {
    open_file(inventory_desc());
    std::vector<float> grid(10000, 77.0F);
    int32_t ier = 5;
    CHEKIT(Word("ALAT"), grid, Word(" SFC"), 0, ier);
    EXPECT_EQ(ier, 0);
    CHEKIT(Word("PRES"), grid, Word(" SFC"), 0, ier);
    EXPECT_EQ(ier, 301);
    GDSCOM.IQPROB = 1;
    ier = 0;
    GETIT(Word("TEMP"), grid, Word(" 500"), 0, ier);
    EXPECT_EQ(ier, 0);
    GETIT(Word("TEMP"), grid, Word(" 500"), 12, ier);
    EXPECT_EQ(ier, 301);
    EXPECT_EQ(field_read_stats().records_read, 0);
    EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](float v) { return v == 77.0F; }));
    GDSCOM.IQPROB = 0;
    ier = 0;
    GETIT(Word("TEMP"), grid, Word(" 500"), 0, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(field_read_stats().records_read, 1);
}

TEST_F(ReaderTest, ListReaders) {
    open_file(inventory_desc());
    std::array<int16_t, 8> hours{};
    int32_t stat = -1;
    GDFHRS(hours, 8, stat);
    EXPECT_EQ(stat, 0);
    EXPECT_EQ((std::vector<int16_t>(hours.begin(), hours.begin() + 3)), (std::vector<int16_t>{0, 12, 24}));
    std::array<Word, 2> two{};
    GDLVLS(two, 2, stat);
    EXPECT_EQ(stat, 2);  // three levels: the first two are returned
    EXPECT_EQ(two[0], " 500");
    EXPECT_EQ(two[1], " 850");
    std::array<Word, 8> names{};
    GDPRMS(names, 8, stat);
    EXPECT_EQ(stat, 0);
    EXPECT_EQ(names[3], "UGRD");
    INVCOM.NPRM = 0;
    GDPRMS(names, 8, stat);
    EXPECT_EQ(stat, 9999);
}

}  // namespace
}  // namespace zlv::rdtest
