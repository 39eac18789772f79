// Label composition: the label requests of a statement, the lines composed
// from them and from the label log, the default lines with the statistics
// line, the overlay chain, and what the window shows.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "fields/field_request.h"
#include "gridfile/grid_cache.h"
#include "platform/keyboard.h"
#include "platform/units.h"
#include "plot/label_composition.h"
#include "plot/labels.h"
#include "plot/page.h"
#include "plot/valid_dates.h"
#include "support/console.h"
#include "support/runlog.h"
#include "tests/plot/page_records.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

using test::padded;

// SetUp writes this text to DATA/FILTBL.DAT before it calls LBINIT.
const char* const kTable =
    "3 ZLVLBL\n"
    "1\n"
    "2\n"
    "5\n"
    "0 $$$$$$\n";

// One line of the command language: words and delimiters, a word written
// with "&" behind it gets that delimiter.
struct Line {
    // Sixteen words at most: line_of indexes both vectors with n and does not check the bound, so
    // a longer statement needs larger vectors here.
    std::vector<Word> words = std::vector<Word>(16, Word::blanks());
    std::vector<Delim> delims = std::vector<Delim>(16, Delim::blanks());
    int32_t n = 0;
};

// Splits on blanks, and runs of blanks count as one. "HGHT 500 LMN1&" gives n = 3 with the words
// HGHT, 500 and LMN1, and delims[2] holds "&".
Line line_of(const std::string& text) {
    Line l;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size()) break;
        std::size_t e = text.find(' ', p);
        if (e == std::string::npos) e = text.size();
        std::string w = text.substr(p, e - p);
        p = e;
        // The size test keeps a lone "&" as a word of its own. The delimiter is stored before n
        // goes up, so it shares the index of its word.
        if (w.size() > 1 && w.back() == '&') {
            l.delims[std::size_t(l.n)] = "&";
            w.pop_back();
        }
        // Short words are padded on the left, which is why the expected run lines show "HGHT  500
        // F24 C060" with two blanks before 500 and F24.
        l.words[std::size_t(l.n++)] = right_justified(w);
    }
    return l;
}

// A test logs a grid with fetched(), composes the labels of a statement with draw(), then reads
// the stored lines back through blocks() or the screen through row(). The state lives in global
// blocks, so a test that draws several unrelated pictures calls REWLBL between them.
class LabelCompositionTest : public test::ConsoleTest {
protected:
    // The ASSERTs stop the set-up at the first failure, and gtest then skips the test body, so no
    // test runs on a half-built state.
    void SetUp() override {
        test::ConsoleTest::SetUp();
        // The expected lines are built from these words: "24H-FORECAST" takes its tail from
        // message 105, the "THU" of a date comes from 97, and 106 appears whole. Changing a word
        // here changes the expected texts below.
        home.write_messages({{95, "JAN FEB MAR APR MAY JUN"},
                             {96, "JUL AUG SEP OCT NOV DEC"},
                             {97, "SUN MON TUE WED THU FRI SAT"},
                             {98, "FILE READ ERROR:"},
                             {101, "ANALYSIS H-GUESS UTC"},
                             {102, "VALID TIME NOT AVAILABLE"},
                             {104, "VALID FLIGHT-LEVEL LEVEL LAYER FILE SECTION"},
                             {105, "RUN HPA FLIGHT-LEVELS H-FORECAST STATION"},
                             {106, "NO FLIGHT LEVEL TEXT FOR THIS LEVEL"},
                             {107, "LABEL REQUESTS REFUSED"},
                             {127, "N S E W"}});
        home.write_file("DATA/FILTBL.DAT", kTable);
        // Levels and flight levels pair up by position: 850 gives 050 and 500 gives 180. Level 300
        // is not listed, which the LFL1 test for a level without text relies on. TITLE is what an
        // LFO word shows.
        home.write_file("USER/ZLVLBL.USR", "'TITLE'\n850 700 500 -1\n\n\n50 100 180 250\n");
        plat::kbd_use_script("");
        reset_label_composition();
        reset_valid_date_words();
        std::array<int32_t, 15> work{};
        // Starts at -1 so that the check below also fails if LBINIT never sets it.
        int32_t ier = -1;
        LBINIT(work, ier);
        ASSERT_EQ(ier, 0);
        ASSERT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);

        // The active file: grid 211E, run of 8 December 2004 at 12 UTC,
        // slot 1 of the cache.
        auto& gf = GRDFILE;
        // Copies the four characters without the terminating zero straight into the bytes of the
        // field.
        std::memcpy(&gf.IGRDID, "211E", 4);
        gf.IYR = 2004;
        gf.IMO = 12;
        gf.IDY = 8;
        gf.IHR = 12;
        gf.IFILE = 1;
        // Direct access with a fixed record length, so that the slots can be written by number. It
        // must be open before write_cache_slot is called.
        io::OpenSpec cache;
        cache.file = "GRIDRCTY.DAT";
        cache.status = io::Status::Replace;
        cache.access = io::Access::Direct;
        cache.form = io::Form::Unformatted;
        cache.recl = kCacheRecordBytes;
        ASSERT_EQ(io::open(kUnitGridCache, cache), 0);
        RctySlot slot;
        slot.name = "GRIDDATA/ETA.GRD";
        ASSERT_EQ(write_cache_slot(1, slot), 0);
        // The second slot exists for tests that pass file 2 to fetched(); its name shows that the
        // log line, not IFILE, picks the file of a requested label.
        slot.name = "GRIDDATA/OTHER.GRD";
        ASSERT_EQ(write_cache_slot(2, slot), 0);

        // These values feed the default identification line: "LVL= 500:LYR= 850/ 500 :FHR=
        // 24:FHRS=  0/ 12". The requested labels take level and hours from the label log instead.
        auto& fs = FLDSPEC;
        fs.CLVL = " 500";
        fs.CLVL1 = " 850";
        fs.CLVL2 = " 500";
        fs.IFHR = 24;
        fs.IFHR1 = 0;
        fs.IFHR2 = 12;
        // Stored as maximum, minimum, mean, deviation, while the statistics line prints the
        // minimum first.
        PLTSTAT.FSTAT = {5915.06f, 5019.84f, 5610.14f, 257.2f};
    }

    // What GRDGET leaves for a fetched grid.
    static void fetched(int32_t h1, const char* l1, int32_t file = 1, int32_t h2 = -999,
                        const char* l2 = "-999") {
        // The parameters come in another order than those of label_log_line, so that the second
        // hour and level can be left out. -999 stands for "none": fetched(24, " 500") logs "  24
        // -999  500 -999    1".
        ASSERT_EQ(io::write_line(kUnitLabelLog, label_log_line(h1, h2, l1, l2, file)), 0);
        LBLIDS.LLBREC = true;
    }
    // The statement TEXT (a whole line) drawn: its label words, then WRTLBL.
    static void draw(const std::string& text, int32_t iwrt = 1, float r1 = 0, float r2 = 0,
                     float r3 = 0, float r4 = 0) {
        const Line l = line_of(text);
        // The word range is counted from 1 and includes its end, so it covers the whole statement.
        LBLIDS.ILBID3 = 1;
        LBLIDS.ILBID4 = l.n;
        // Goes from the last word to the first, so the requests are stored in reverse order of
        // writing. The order of texts sharing a line, and of the names in a refusal, is expected
        // to match.
        for (int32_t i = l.n; i >= 1; --i) {
            const Word& w = l.words[std::size_t(i - 1)];
            // The fourth character gives the number: LMN2 passes 2, while a letter as in LNDF or
            // LDEF passes 15.
            for (const char* code : {"LTM", "LLL", "LSN", "LPL", "LFL", "LMN", "LFO", "LDN", "LLN",
                                     "LFD", "LWT", "LND", "LDE"})
                if (w.starts_with(code)) LBLCMD(code, w[3] >= '0' && w[3] <= '9' ? w[3] - '0' : 15);
        }
        WRTLBL(iwrt, l.words, l.delims, kLabelCommandWords, r1, r2, r3, r4);
    }

    // The blocks of the store: row and the lines' texts ("" for a filler).
    struct Block {
        int32_t row;
        std::vector<std::string> lines;
        bool operator==(const Block&) const = default;
        friend void PrintTo(const Block& b, std::ostream* os) {
            *os << "row " << b.row << ":";
            for (const auto& l : b.lines) *os << " [" << l << "]";
        }
    };
    // Reads the store through GETLBL. Mode 1 starts at the first block and mode 2 goes on to the
    // next one; end closes a block and last marks the final one.
    static std::vector<Block> blocks() {
        std::vector<Block> out;
        int32_t mode = 1, row = 0, hdr = 0;
        bool last = false, end = false, read = false;
        // The bound of 100 calls keeps a store that never reports its last block from hanging the
        // test.
        for (int guard = 0; guard < 100; ++guard) {
            // Taken before the call, because the loop never clears mode itself: it counts on
            // GETLBL to set it to 0 while the lines of one block are read.
            const bool fresh = mode != 0;
            GETLBL(mode, row, last, end, read, hdr);
            if (fresh) out.push_back({row, {}});
            // A negative LLINE marks a filler. Trimming drops trailing blanks, so expected texts
            // must not end in one, but the leading blank stays.
            if (read) out.back().lines.push_back(LBLCOM.LLINE < 0 ? "" : LBLCOM.LLTXT.trimmed());
            if (end) {
                if (last) break;
                mode = 2;
            }
        }
        // The open block without lines is no block of the frame.
        if (!out.empty() && out.back().lines.empty()) out.pop_back();
        return out;
    }
    std::string row(int r, int n = 100) const { return screen().row_text(r, 1, n); }
    // Pads to the full compared width, so text left over to the right of a line makes the
    // comparison fail.
    static std::string shown(std::string s, int n = 100) { return padded(std::move(s), std::size_t(n)); }
};

// ---- requests --------------------------------------------------------------------

TEST_F(LabelCompositionTest, LabelRequestsAreStoredOrRefusedWithTheirText) {
    struct Row {
        const char* code;
        // One level and one time make a plan view; more than one of either makes a section, here
        // 10 levels or 8 times.
        int16_t nlev, ntimes;
        int preset;            // requests already stored
        std::string refusal;   // shown on row 0; empty when accepted
    };
    // Twelve requests is the limit: with 11 stored the next is accepted and makes 12, with 12
    // stored it is refused. That message ends in the code and the maximum, "LTM12".
    const std::vector<Row> rows = {
        {"LMN", 1, 1, 0, ""},
        {"LLL", 1, 1, 0, "LLL#/LSN# NOT ALLOWED WITH PLAN VIEW"},
        {"LSN", 1, 1, 3, "LLL#/LSN# NOT ALLOWED WITH PLAN VIEW"},
        {"LLL", 10, 1, 0, ""},
        {"LPL", 10, 1, 0, "LPL#/LFL# NOT ALLOWED WITH TIME/CROSS SECTION"},
        {"LFL", 1, 8, 0, "LPL#/LFL# NOT ALLOWED WITH TIME/CROSS SECTION"},
        {"LTM", 1, 1, 11, ""},
        {"LTM", 1, 1, 12, "TOO MANY LABEL REQUESTS. CMD,MAX=  LTM12"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.code) + " after " + std::to_string(r.preset));
        // A new screen for each row, since an accepted request must leave row 0 blank even after a
        // row that wrote a refusal there.
        test::setup_screen();
        SECTN.NLEV = r.nlev;
        SECTN.NTIMES = r.ntimes;
        // Only the count is preset; the entries below it are not filled in.
        LBLCOM.NLREQ = int16_t(r.preset);
        LBLCMD(r.code, 7);
        if (r.refusal.empty()) {
            EXPECT_EQ(LBLCOM.NLREQ, r.preset + 1);
            EXPECT_EQ(LBLCOM.LRQCOD[std::size_t(r.preset)].str(), r.code);
            EXPECT_EQ(LBLCOM.LRQNUM[std::size_t(r.preset)], 7);
            EXPECT_EQ(row(0, 80), std::string(80, ' '));
        } else {
            // A refusal must leave the count as it was, so the request takes no slot.
            EXPECT_EQ(LBLCOM.NLREQ, r.preset);
            EXPECT_EQ(row(0, 80), padded(r.refusal, 80));
        }
    }
}

// ---- default lines -------------------------------------------------------------------

TEST_F(LabelCompositionTest, APictureWithoutLabelWordsGetsTheDefaultLines) {
    fetched(24, " 500");
    draw("HGHT 500 F24 C060");
    const std::string id = " 211E:LVL= 500:LYR= 850/ 500 :FHR= 24:FHRS=  0/ 12::FIL1=GRIDDATA/ETA.GRD";
    // Ends in a blank because the composed line has one after the last word. The screen row is
    // compared with it, while blocks() has trimmed it, hence the substr below.
    const std::string run = " 2004/12/ 8/12--HGHT  500  F24 C060 ";
    const std::string stats = " V:ZLV-32 3.3 --N/X/MN/SD=  5019.84  5915.06  5610.14   257.20";
    EXPECT_EQ(blocks(), (std::vector<Block>{{1, {id, run.substr(0, run.size() - 1), stats}}}));
    // On the text rows below the prompt row, in white.
    EXPECT_EQ(row(1), shown(id));
    EXPECT_EQ(row(2), shown(run));
    EXPECT_EQ(row(3), shown(stats));
    EXPECT_EQ(test::GlyphReader::color_at(8, 14), kWhite);
    // The request list and the label log are ready for the next statement.
    EXPECT_EQ(LBLCOM.NLREQ, 0);
    EXPECT_FALSE(LBLIDS.LLBREC);
    // Flushed first, so that the file on disk holds what was written to the unit.
    io::flush(kUnitLabelLog);
    // The line of the grid is still in the file after the draw; it is the cleared LLBREC that says
    // no grid is logged.
    EXPECT_EQ(home.read_file("ZLVLBL.GRD"), "--START\n  24 -999  500 -999    1\n");

    // With the statistics line off there are two lines.
    REWLBL();
    VERTAG.ISTATL = 0;
    fetched(24, " 500");
    draw("HGHT 500 F24 C060");
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].lines.size(), 2u);
}

TEST_F(LabelCompositionTest, StatisticsValuesTakeNineColumns) {
    struct Row {
        float v;
        const char* text;
    };
    // Plain form holds while the number needs at most eight columns: 99999.99 and -9999.99 stay,
    // 100000 and -10000 change to exponents. Sizes below 0.1 also use exponents, except zero and
    // values as tiny as 1.0e-21, which show as 0.00.
    const std::vector<Row> rows = {
        {123456.0f, " 1.23E+05"}, {99999.99f, " 99999.99"}, {100000.0f, " 1.00E+05"},
        {-9999.99f, " -9999.99"}, {-10000.0f, "-1.00E+04"}, {0.05f, " 5.00E-02"},
        {0.1f, "     0.10"},      {0.0f, "     0.00"},      {1.0e-21f, "     0.00"},
        {-0.01f, "-1.00E-02"},    {257.2f, "   257.20"},
    };
    for (const Row& r : rows) EXPECT_EQ(statistics_value(r.v), r.text) << r.v;

    // A wind picture's largest speed of 123456 shows as 1.23E+05.
    PLTSTAT.FSTAT = {123456.0f, 0.5f, 20.0f, 3.0f};
    std::string text;
    bool close = false;
    // Called directly, the text has no leading blank; the lines in the store do have one.
    WRTSTS(text, false, close, 0);
    EXPECT_EQ(text, "V:ZLV-32 3.3 --N/X/MN/SD=     0.50 1.23E+05    20.00     3.00");
}

// ---- requested lines -----------------------------------------------------------------

TEST_F(LabelCompositionTest, RequestedLinesReplaceTheDefaultOnes) {
    struct Row {
        const char* statement;
        std::vector<std::string> lines;  // of the block, "" a filler
    };
    const std::vector<Row> rows = {
        // Two texts on one line: the second four blanks after the first.
        {"HGHT 500 F24 LFD1 LTM1", {" VALID 12 UTC THU  9 DEC 2004    RUN 12 UTC  8 DEC 2004"}},
        {"HGHT 500 F24 LMN2 LPL1", {" LEVEL=500", " 211E"}},
        {"HGHT 500 F24 LFL1 LLN3", {" FLIGHT-LEVEL 180 (500 HPA)", "", "  24H-FORECAST"}},
        {"HGHT 500 F24 LDN1 LFO2", {" FILE=GRIDDATA/ETA.GRD", " TITLE"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.statement);
        REWLBL();
        fetched(24, " 500");
        draw(r.statement);
        EXPECT_EQ(blocks(), (std::vector<Block>{{1, r.lines}}));
    }
    // Layers and hour pairs; a level without a user text.
    REWLBL();
    fetched(12, " 850", 2, 24, " 500");
    draw("HGHT LTM1 LPL2 LFL3 LDN4 LLN5");
    EXPECT_EQ(blocks(),
              (std::vector<Block>{{1,
                                   {" VALID 00 UTC THU  9 DEC 2004-12 UTC THU  9 DEC 2004",
                                    " LAYER=850/500", " FLIGHT-LEVELS 050-180",
                                    " FILE=GRIDDATA/OTHER.GRD"}}}));
    REWLBL();
    fetched(24, " 300");
    draw("HGHT LFL1");
    EXPECT_EQ(blocks(), (std::vector<Block>{{1, {" NO FLIGHT LEVEL TEXT FOR THIS LEVEL"}}}));
}

// LWT5 passes 5 as the row, and rows count from 0. The usual row 1 must then stay blank.
TEST_F(LabelCompositionTest, ARowWordMovesTheBlock) {
    fetched(24, " 500");
    draw("HGHT LWT5 LMN1");
    EXPECT_EQ(blocks(), (std::vector<Block>{{5, {" 211E"}}}));
    EXPECT_EQ(row(5, 8), padded(" 211E", 8));  // text row 6 counted from 1
    EXPECT_EQ(row(1, 8), std::string(8, ' '));
}

// The flag set by LND outlives its statement: the plain "HGHT 500" after it still gets no lines.
// Each draw needs its own fetched(), because a draw clears LLBREC.
TEST_F(LabelCompositionTest, NoDefaultLinesFromLndUntilLde) {
    fetched(24, " 500");
    draw("HGHT LNDF");
    EXPECT_TRUE(blocks().empty());
    EXPECT_TRUE(LBLCOM.LNDFLG);
    fetched(24, " 500");
    draw("HGHT 500");
    EXPECT_TRUE(blocks().empty());
    fetched(24, " 500");
    draw("HGHT LDEF");
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].lines.size(), 3u);
    EXPECT_FALSE(LBLCOM.LNDFLG);
}

TEST_F(LabelCompositionTest, SectionLabelsNameTheEndsAndTheStations) {
    // Makes the picture a section; with one level and one time LBLCMD would refuse LLL and LSN.
    SECTN.NLEV = 10;
    XSCOM.CXSSTN = {Word("DEN "), Word("OMA ")};
    fetched(24, " 500");
    // Coordinates are rounded to whole degrees and positive longitudes are west: 39.75 and 104.87
    // become 40N/105W.
    draw("XSCT LLL1 LSN2", 1, 39.75f, 104.87f, 41.3f, 95.9f);
    EXPECT_EQ(blocks(), (std::vector<Block>{{1, {" SECTION: 40N/105W=>41N/ 96W", " STATION: DEN =>OMA"}}}));
    // The identification line of a section between stations.
    REWLBL();
    fetched(24, " 500");
    draw("XSCT", 1, 39.75f, 104.87f, 41.3f, 95.9f);
    ASSERT_EQ(blocks().size(), 1u);
    EXPECT_EQ(blocks()[0].lines[0],
              " 211E:DEN >OMA @40N/105W=>41N/ 96W :FHR= 24:FHRS=  0/ 12::FIL1=GRIDDATA/ETA.GRD");
    // Without stations the station line is dropped.
    REWLBL();
    XSCOM.CXSSTN = {Word::blanks(), Word::blanks()};
    fetched(24, " 500");
    // Negative values turn to south and east, so -33.4 and -70.6 give 33S/ 71E. A longitude of 190
    // west passes the date line and becomes 360 - 190 = 170E.
    draw("XSCT LSN2 LLL1", 1, -33.4f, -70.6f, 10.0f, 190.0f);
    EXPECT_EQ(blocks(), (std::vector<Block>{{1, {" SECTION: 33S/ 71E=>10N/170E"}}}));
}

// ---- the overlay chain ------------------------------------------------------------------

TEST_F(LabelCompositionTest, AnOverlayAddsItsLinesBelowThoseOfTheFrame) {
    // "TEMP 500 & HGHT 500": HGHT first, then TEMP drawn over it.
    fetched(24, " 500");
    draw("HGHT 500");
    fetched(24, " 500");
    draw("TEMP 500&");
    const auto b = blocks();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].row, 1);
    // The first block has three lines on rows 1 to 3, so the overlay starts at 1 + 3 = 4 and its
    // run line lands on row 5.
    EXPECT_EQ(b[1].row, 4);
    EXPECT_EQ(b[1].lines[1], " 2004/12/ 8/12--TEMP  500&");
    EXPECT_EQ(row(2, 30), padded(" 2004/12/ 8/12--HGHT  500", 30));
    EXPECT_EQ(row(5, 30), padded(" 2004/12/ 8/12--TEMP  500&", 30));
}

// An overlay (the statement followed by "&") whose first grid is the one
// the picture below it showed asks for no second copy of its labels; one
// with another grid does.
TEST_F(LabelCompositionTest, AnOverlayOfTheSameGridComposesNoRequestedLabels) {
    fetched(24, " 500");
    draw("HGHT 500 LMN1");
    ASSERT_EQ(blocks().size(), 1u);

    // line_of takes the "&" off LMN1 and stores it as the delimiter of the last word, which is
    // what makes the statement an overlay.
    Line overlay = line_of("HGHT 500 LMN1&");
    LBLIDS.ILBID3 = 1;
    LBLIDS.ILBID4 = overlay.n;
    // Logs the same hour, level and file as the first picture, so the count of blocks stays at
    // one.
    fetched(24, " 500");
    LBLCMD("LMN", 1);
    WRTLBL(1, overlay.words, overlay.delims, kLabelCommandWords, 0, 0, 0, 0);
    EXPECT_EQ(blocks().size(), 1u);

    LBLIDS.ILBID3 = 1;
    LBLIDS.ILBID4 = overlay.n;
    // Only the level differs from the picture below, and that is enough for the labels to be
    // composed again.
    fetched(24, " 850");
    LBLCMD("LMN", 1);
    WRTLBL(1, overlay.words, overlay.delims, kLabelCommandWords, 0, 0, 0, 0);
    const auto b = blocks();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1].lines, (std::vector<std::string>{" 211E"}));
}

// "LAST" with labels but no grid logged for the picture: the requests are
// refused by name on the request's line.
TEST_F(LabelCompositionTest, LabelsForAPictureWithoutItsGridsAreRefused) {
    LBLIDS.LBLSTA = true;
    draw("LAST LMN2 LTM3");
    EXPECT_EQ(blocks(), (std::vector<Block>{{1, {"", "", " LABEL REQUESTS REFUSED:  LTM LMN"}}}));
}

// With iwrt 0 no block is stored, yet the requests and the log are still reset, so nothing carries
// over into the next statement.
TEST_F(LabelCompositionTest, APictureThatDrewNothingStoresNothing) {
    fetched(24, " 500");
    draw("HGHT LMN1", 0);
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(LBLCOM.NLREQ, 0);
    // The log starts again behind its start line.
    fetched(12, " 850");
    io::flush(kUnitLabelLog);
    EXPECT_EQ(home.read_file("ZLVLBL.GRD"), "--START\n  12 -999  850 -999    1\n");
}

TEST_F(LabelCompositionTest, TheBlockOfARecordedPageIsCopiedIntoIt) {
    io::OpenSpec page;
    page.file = "PAGE.SVG";
    page.status = io::Status::Replace;
    page.form = io::Form::Unformatted;
    ASSERT_EQ(io::open(kUnitPlotPage, page), 0);
    // Set after the page unit is open, since the draw below copies its label block into that unit.
    PAGEON.LPAGE = true;
    fetched(24, " 500");
    draw("HGHT 500");
    // Closed before reading, so that the file is complete.
    io::close(kUnitPlotPage);
    const std::string bytes = home.read_file("PAGE.SVG");
    // One pen record of 16 bytes, then 142 bytes for each of the three default lines: 16 + 426 =
    // 442.
    ASSERT_EQ(bytes.size(), 16u + 3 * 142u);
    EXPECT_EQ(test::pen_records(bytes.substr(0, 16))[0], (test::PenRecord{3, 1, 0, kPenLabelBlock}));
    // The text of a label record starts 6 bytes into it.
    EXPECT_EQ(bytes.substr(16 + 6, 5), " 211E");
}

TEST_F(LabelCompositionTest, AVocabularyThatCannotBeSplitComposesNothing) {
    // Replaced after LBINIT has run and still expected to take effect, so the words must be looked
    // up when labels are composed. The overlong second word must stop the whole composition, and
    // the requests are dropped all the same.
    home.write_messages({{104, "VALID FLIGHT-LEVEL-OF-THE-LEVEL LEVEL LAYER FILE SECTION"}});
    fetched(24, " 500");
    draw("HGHT 500 LMN1");
    EXPECT_TRUE(blocks().empty());
    EXPECT_EQ(LBLCOM.NLREQ, 0);
}

}  // namespace
}  // namespace zlv
