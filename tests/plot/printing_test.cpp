// Bitmaps and printing: the picture's rectangle on the page, plain-name
// checks of bitmap and page names, a plot page drawn as PostScript, the
// print spooler (stand-in lpstat and lp programs on PATH) with its fallback
// into the print folder, and the print command of the POST printer type.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/print.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/bitmaps.h"
#include "plot/page_postscript.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "plot/print_job.h"
#include "plot/printing.h"
#include "support/runlog.h"
#include "tests/common/small_disk.h"
#include "tests/support/console_fixture.h"

namespace zlv {
namespace {

namespace fs = std::filesystem;

// ---- page bytes -----------------------------------------------------------

void put32(std::string& r, int32_t v) {
    for (int i = 0; i < 4; ++i) r += char((uint32_t(v) >> (8 * i)) & 0xFF);
}
void put16(std::string& r, int16_t v) {
    r += char(uint16_t(v) & 0xFF);
    r += char(uint16_t(v) >> 8);
}
std::string pen(int16_t x, int16_t y, int16_t c, int16_t p) {
    std::string r;
    put32(r, 8);
    put16(r, x);
    put16(r, y);
    put16(r, c);
    put16(r, p);
    put32(r, 8);
    return r;
}
std::string label_line(int16_t length, const std::string& text) {
    std::string r;
    put32(r, 134);
    put16(r, length);
    std::string t = text;
    t.resize(132, ' ');
    r += t;
    put32(r, 134);
    return r;
}

// ---- PATH with stand-in programs ------------------------------------------

// Replaces PATH for the test's lifetime with one folder of stand-in
// programs (none, so that the spooler's clients are missing, or scripts).
class FakePath {
public:
    explicit FakePath(const fs::path& dir) : dir_(dir) {
        const char* p = std::getenv("PATH");
        saved_ = p != nullptr ? p : "";
        fs::create_directories(dir_);
        ::setenv("PATH", dir_.c_str(), 1);
    }
    ~FakePath() { ::setenv("PATH", saved_.c_str(), 1); }
    FakePath(const FakePath&) = delete;
    FakePath& operator=(const FakePath&) = delete;
    void script(const std::string& name, const std::string& body) const {
        const fs::path p = dir_ / name;
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
    }

private:
    fs::path dir_;
    std::string saved_;
};

// The default printer FAKEQ; lp keeps its arguments and its input in the
// home folder and ends with STATUS.
void fake_cups(const FakePath& path, const fs::path& home, int status) {
    path.script("lpstat", "echo 'system default destination: FAKEQ'\n");
    path.script("lp", "printf '%s\\n' \"$@\" > '" + (home / "LP.ARGS").string() + "'\n/bin/cat > '" +
                          (home / "LP.DATA").string() + "'\necho 'request id is FAKEQ-7 (0 file(s))'\nexit " +
                          std::to_string(status) + "\n");
}

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_run_state();
        plat::sys_set_fast_clock(true);  // message waits pass at once
        test::setup_screen();
        fs::create_directories(home.dir() / "PRTFIL");
        fs::create_directories(home.dir() / "BATCH");
        home.write_numbered_messages(340);
        home.write_file("M.OUT", "");
        io::open_text(kUnitRunLog, "M.OUT", io::Status::Old);
    }
    std::string log() {
        io::flush(kUnitRunLog);
        return home.read_file("M.OUT");
    }
    bool exists(const std::string& rel) const { return fs::exists(home.dir() / rel); }
    test::TempHome home;
};

// ---- the picture on the page ----------------------------------------------

TEST(StretchToPage, KeepsTheAspectInTheMiddleThreeFifthsAndNarrowsWidePictures) {
    struct Row {
        int bw, bh, w, h;
        PageRect want;
        const char* why;
    };
    const Row rows[] = {
        // T = 6599/5 = 1319, D = 6599 - 2638 = 3961; aspect 133, B = 5268 > W.
        {800, 600, 4799, 6599, {0, 1319, 4799, 3961}, "too wide: narrowed to W from the left edge"},
        // aspect 75, B = 75 * 3961 / 100 = 2970, X = (4799 - 2970) / 2 = 914.
        {600, 800, 4799, 6599, {914, 1319, 2970, 3961}, "tall picture centred across"},
        // The window on this system's page: T = 671, D = 2015, B = 2679 > W 2329.
        {1024, 768, kPrintableWidth - 1, kPrintableHeight - 1, {0, 671, 2329, 2015}, "window on A4"},
        {0, 768, 4799, 6599, {0, 0, 0, 0}, "no pixels: nothing to place"},
        {1024, 0, 4799, 6599, {0, 0, 0, 0}, "no rows: no division by zero"},
    };
    for (const auto& r : rows) {
        const PageRect got = STRETCHBMP(r.bw, r.bh, r.w, r.h);
        EXPECT_EQ(got.x, r.want.x) << r.why;
        EXPECT_EQ(got.y, r.want.y) << r.why;
        EXPECT_EQ(got.width, r.want.width) << r.why;
        EXPECT_EQ(got.height, r.want.height) << r.why;
    }
}

// ---- names from input -----------------------------------------------------

TEST_F(PrintingTest, BitmapNamesArePlainNamesJoinedToTheBitmapFolder) {
    fs::create_directories(home.dir() / "PICS");
    RUNSET.CBMPDR = "PICS\\";
    PRTSET.PAGFUL = true;
    SAVEBMP(Word("AB"));
    EXPECT_TRUE(exists("PICS/AB.BMP"));
    EXPECT_FALSE(PRTSET.PAGFUL);  // after a save the page counts as empty
    RUNSET.CBMPDR = Text<60>::blanks();
    SAVEBMP(Word("  CD"));
    EXPECT_TRUE(exists("CD.BMP"));  // blank folder: the working folder
    EXPECT_EQ(bitmap_file_name(" C:\\PICS\\ ", " AB "), "C:\\PICS\\AB.BMP");

    // Names that are paths or hold other characters write nothing.
    for (const char* bad : {"..\\A", "../A", "A/B", "C:AB", "A B", "    "}) {
        const auto before = std::distance(fs::directory_iterator(home.dir()), fs::directory_iterator());
        SAVEBMP(Word(bad));
        EXPECT_EQ(std::distance(fs::directory_iterator(home.dir()), fs::directory_iterator()), before) << bad;
        EXPECT_FALSE(exists("A.BMP")) << bad;
    }
    EXPECT_NE(log().find(" BITMAP NAME ..\\A REFUSED - NOT A PLAIN FILE NAME"), std::string::npos);
    EXPECT_NE(log().find(" BITMAP NAME (BLANK) REFUSED"), std::string::npos);
}

TEST_F(PrintingTest, AFailedBitmapWriteIsReported) {
    RUNSET.CBMPDR = "NOFOLDER\\";
    SAVEBMP(Word("AB"));
    EXPECT_NE(log().find(" BITMAP NOFOLDER\\AB.BMP NOT WRITTEN"), std::string::npos);
}

TEST_F(PrintingTest, PageNamesThatAreNotPlainNeverReachThePrintCommand) {
    // A print command that would leave a trace if it ran.
    const fs::path cmd = home.dir() / "BATCH" / "PRINTPS";
    std::ofstream(cmd) << "#!/bin/sh\ntouch RAN\n";
    ::chmod(cmd.c_str(), 0755);
    PRTSET.PRTTYP = "POST";
    for (const char* bad : {";RM", "A/B", "..", "A B", "..\\X", "$(X"}) {
        int32_t istat = 0;
        PRTONE(Text<4>(bad), istat);
        EXPECT_EQ(istat, 1) << bad;
    }
    // Pages printed only through their page-save option, and a missing page.
    for (const char* refused : {"MENU", "&PRT", "  ZZ"}) {
        int32_t istat = 0;
        PRTONE(Text<4>(refused), istat);
        EXPECT_EQ(istat, 1) << refused;
    }
    EXPECT_FALSE(exists("RAN"));
    EXPECT_NE(log().find(" PAGE NAME ;RM REFUSED - NOT A PLAIN FILE NAME"), std::string::npos);
}

// ---- a page as PostScript -------------------------------------------------

TEST(PagePostScript, MovesLinesDotsStylesAndLabelsInWindowPixels) {
    const std::string page = pen(1024, 768, 0, kPenFrame) + pen(10, 20, 0, kPenMove) +
                             pen(30, 40, 0, kPenDraw) + pen(0, 3, 0, kPenColour + 2) +  // dots
                             pen(50, 60, 0, kPenDraw) + pen(5, 6, 0, kPenDot) +
                             pen(0, 0, 0, kPenDigitGroup) +                            // not drawn
                             pen(2, 2, 0, kPenLabelBlock) + label_line(10, "HGHT (500)") +
                             label_line(-3, "") + pen(0, 1, 0, kPenColour) + pen(70, 80, 0, kPenDraw);
    const std::string ps = page_postscript(page, "ZELVAROX32 PAGE AB");
    auto at = [&](const std::string& text) { return ps.find(text); };

    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(at("%%Title: (ZELVAROX32 PAGE AB)\n"), std::string::npos);
    // The window (1024 x 768 from the frame marker) in its page rectangle.
    EXPECT_NE(at("0 671 translate 2.27441 2.6237 scale\n"), std::string::npos) << ps.substr(0, 1200);
    EXPECT_NE(at("0 0 1024 768 rectclip\n"), std::string::npos);
    // In the order of the records: move, line, the dotted style, line, dot,
    // the label line (row 2: 2 * 14 + 11), solid again, line.
    const std::vector<std::string> order{"10 20 m\n30 40 l\n", "S\n[1 1] 0 setdash\n",
                                         "50 60 l\n", "5 6 d\n", "S\n(HGHT \\(500\\)) 0 39 T\n",
                                         "[] 0 setdash\n70 80 l\n", "stroke\n", "showpage\n", "%%EOF\n"};
    std::size_t last = 0;
    for (const auto& o : order) {
        const std::size_t p = ps.find(o, last);
        ASSERT_NE(p, std::string::npos) << o << "\n" << ps;
        last = p + o.size();
    }
    // The filler label line and the bracket record draw nothing.
    EXPECT_EQ(at("0 53 T"), std::string::npos);
    EXPECT_EQ(at("0 0 d\n"), std::string::npos);
}

TEST(PagePostScript, LineStylesBecomeTheirDashPatterns) {
    const std::string expected[] = {"[]", "[4 4]", "[1 1]", "[3 2 1 2]", "[6 2]"};
    for (int style = 0; style < 5; ++style) {
        // From another style, as a style that stays the same is not repeated.
        const std::string ps = page_postscript(
            pen(0, 0, 0, int16_t(kPenColour + (style + 1) % 5)) + pen(0, 0, 0, int16_t(kPenColour + style)), "T");
        EXPECT_NE(ps.find(expected[style] + " 0 setdash\n"), std::string::npos) << style;
    }
}

// A map layer's colour record names its palette slot in x: printed like any
// colour record (black, in the record's line style), the layer's strokes
// behind it all on the paper.
TEST(PagePostScript, MapLayerColourRecordsPrintTheirStrokesInTheirStyle) {
    const std::string page = pen(1024, 768, 0, kPenFrame) + pen(18, 38, 0, kPenColour + 1) +
                             pen(10, 20, 0, kPenMove) + pen(30, 40, 0, kPenDraw) +
                             pen(17, 39, 0, kPenColour) + pen(50, 60, 0, kPenMove) +
                             pen(70, 80, 0, kPenDraw) + pen(20, 39, 0, kPenColour) +
                             pen(90, 99, 0, kPenDraw);
    const std::string ps = page_postscript(page, "T");
    const std::vector<std::string> order{"[4 4] 0 setdash\n10 20 m\n30 40 l\n",
                                         "S\n[] 0 setdash\n50 60 m\n70 80 l\n90 99 l\n",
                                         "stroke\n"};
    std::size_t last = 0;
    for (const auto& o : order) {
        const std::size_t p = ps.find(o, last);
        ASSERT_NE(p, std::string::npos) << o << "\n" << ps;
        last = p + o.size();
    }
    // The slot in x is no point of the picture.
    EXPECT_EQ(ps.find("18 38"), std::string::npos);
    EXPECT_EQ(ps.find("17 39"), std::string::npos);
}

TEST(PagePostScript, ADamagedRecordEndsThePageAndAMissingMarkerMeansTheFullWindow) {
    std::string page = pen(1, 2, 0, kPenMove) + pen(3, 4, 0, kPenDraw);
    std::string bad = pen(5, 6, 0, kPenDraw);
    bad[bad.size() - 1] = 9;  // the closing count differs
    page += bad + pen(7, 8, 0, kPenDraw);
    const std::string ps = page_postscript(page, "T");
    EXPECT_NE(ps.find("1 2 m\n3 4 l\n"), std::string::npos);
    EXPECT_EQ(ps.find("5 6 l"), std::string::npos);
    EXPECT_EQ(ps.find("7 8 l"), std::string::npos);
    EXPECT_NE(ps.find("0 0 1024 768 rectclip\n"), std::string::npos);
    // An empty page is still a whole document with nothing drawn.
    const std::string empty = page_postscript({}, "T");
    EXPECT_NE(empty.find("%%EOF\n"), std::string::npos);
    EXPECT_EQ(empty.find(" l\n"), std::string::npos);
}

TEST(BitmapPostScript, PixelsGoAsRgbHexRowsFromTheTop) {
    plat::Image img;
    img.width = 2;
    img.height = 1;
    img.pixels = {plat::rgb(255, 0, 0), plat::rgb(0, 0, 255)};
    const std::string ps = bitmap_postscript(img, "ZELVAROX32");
    EXPECT_NE(ps.find("2 1 8 [2 0 0 1 0 0]\n"), std::string::npos);
    EXPECT_NE(ps.find("colorimage\nFF00000000FF\n"), std::string::npos);
    // A 2 x 1 picture is too wide for the page: the page width, from the left.
    EXPECT_NE(ps.find("0 671 translate 2329 2015 scale\n"), std::string::npos);
}

// ---- the spooler and its fallback -----------------------------------------

TEST(DefaultDestination, TheNameOfLpstatsReply) {
    EXPECT_EQ(plat::parse_default_destination("system default destination: TESTQ\n"), "TESTQ");
    EXPECT_EQ(plat::parse_default_destination("system default destination: Q2/draft\n"), "Q2");
    EXPECT_EQ(plat::parse_default_destination("no system default destination\n"), "");
    EXPECT_EQ(plat::parse_default_destination("system default destination: -x\n"), "");
}

TEST_F(PrintingTest, AJobGoesToTheDefaultPrinterOnLpsInput) {
    FakePath path(home.dir() / "bin");
    fake_cups(path, home.dir(), 0);
    const std::string doc = "%!PS-Adobe-3.0\n(a job) pop\n";
    const JobOutcome r = deliver_print_job(doc, "SCREEN");
    EXPECT_EQ(r.kind, JobOutcome::Kind::Printed);
    EXPECT_EQ(r.printer, "FAKEQ");
    EXPECT_EQ(home.read_file("LP.ARGS"), "-d\nFAKEQ\n-t\nZELVAROX32\n-n\n1\n");
    EXPECT_EQ(home.read_file("LP.DATA"), doc);
    EXPECT_TRUE(fs::is_empty(home.dir() / "PRTFIL"));
}

TEST_F(PrintingTest, WithoutAPrinterJobsAreFiledUnderNewNamesInThePrintFolder) {
    struct Case {
        const char* what;
        int lp_status;  // -1: no lpstat and no lp at all
        const char* reason;
    };
    const Case cases[] = {
        {"no spooler", -1, "NO DEFAULT PRINTER"},
        {"lp refuses the job", 1, "LP FAILED WITH STATUS 1: request id is FAKEQ-7"},
    };
    for (const auto& c : cases) {
        fs::remove_all(home.dir() / "PRTFIL");
        fs::create_directories(home.dir() / "PRTFIL");
        FakePath path(home.dir() / (std::string("bin") + std::to_string(c.lp_status + 1)));
        if (c.lp_status >= 0) fake_cups(path, home.dir(), c.lp_status);
        const JobOutcome first = deliver_print_job("JOB 1\n", "Screen");
        const JobOutcome second = deliver_print_job("JOB 2\n", "Screen");
        EXPECT_EQ(first.kind, JobOutcome::Kind::Filed) << c.what;
        EXPECT_EQ(first.file, "PRTFIL\\SCREEN-001.PS") << c.what;
        EXPECT_EQ(second.file, "PRTFIL\\SCREEN-002.PS") << c.what;
        EXPECT_EQ(first.reason.rfind(c.reason, 0), 0u) << first.reason;
        EXPECT_EQ(home.read_file("PRTFIL/SCREEN-001.PS"), "JOB 1\n") << c.what;
        EXPECT_EQ(home.read_file("PRTFIL/SCREEN-002.PS"), "JOB 2\n") << c.what;
    }
}

TEST_F(PrintingTest, AFullPrintFolderIsReportedAndKeepsWhatItHolds) {
    FakePath path(home.dir() / "bin");  // no spooler
    ASSERT_EQ(deliver_print_job("JOB 1\n", "SCREEN").kind, JobOutcome::Kind::Filed);
    // The next job's file cannot be written whole: writes past the file-size
    // limit fail as on a full disk.
    const JobOutcome r = zlv::testing::with_file_size_limit(
        1000, [] { return deliver_print_job(std::string(70000, 'x'), "SCREEN"); });
    EXPECT_EQ(r.kind, JobOutcome::Kind::Lost);
    EXPECT_NE(r.reason.find("CANNOT WRITE SCREEN-002.PS IN PRTFIL"), std::string::npos) << r.reason;
    EXPECT_FALSE(exists("PRTFIL/SCREEN-002.PS"));
    for (const auto& e : fs::directory_iterator(home.dir() / "PRTFIL"))  // no temporary file left
        EXPECT_EQ(e.path().filename().string().find(".zlvtmp-"), std::string::npos) << e.path();
    EXPECT_EQ(home.read_file("PRTFIL/SCREEN-001.PS"), "JOB 1\n");  // nothing lost

    // Through the bitmap route the user is told on the prompt row too.
    plat::gfx_set_color_index(15);
    plat::gfx_rectangle(3, 10, 10, 20, 20);
    PRINTSCREEN();  // SCREEN-002 is free again and is written
    // Room for the screen bitmap, not for the larger job made of it.
    const auto bitmap = fs::file_size(plat::map_path(kScreenBitmap));
    const auto job = fs::file_size(home.dir() / "PRTFIL" / "SCREEN-002.PS");
    ASSERT_GT(job, bitmap + 2);
    zlv::testing::with_file_size_limit(bitmap + (job - bitmap) / 2, [] { PRINTSCREEN(); });
    EXPECT_NE(log().find(" NOT PRINTED (NO DEFAULT PRINTER): PRINT JOB WRITTEN AS PRTFIL\\SCREEN-002.PS"),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("CANNOT WRITE SCREEN-003.PS IN PRTFIL): PRINT JOB NOT WRITTEN"), std::string::npos)
        << log();
}

TEST_F(PrintingTest, PrintScreenPrintsTheWindowAsSavedInScreenBmp) {
    FakePath path(home.dir() / "bin");
    fake_cups(path, home.dir(), 0);
    plat::gfx_set_color_rgb(plat::rgb(0x12, 0x34, 0x56));
    plat::gfx_rectangle(3, 0, 0, 1023, 0);  // the top row
    PRINTSCREEN();
    ASSERT_TRUE(exists("Screen.bmp"));
    const std::string job = home.read_file("LP.DATA");
    EXPECT_NE(job.find("1024 768 8 [1024 0 0 768 0 0]\n"), std::string::npos);
    EXPECT_NE(job.find("colorimage\n123456123456"), std::string::npos);
    EXPECT_NE(log().find(" PRINTED Screen.bmp ON FAKEQ: request id is FAKEQ-7"), std::string::npos) << log();

    // A bitmap that cannot be read prints nothing and says so.
    fs::remove(home.dir() / "LP.DATA");
    PRINTBMP("NONE.BMP");
    EXPECT_FALSE(exists("LP.DATA"));
    EXPECT_NE(log().find(" PRINT: BITMAP NONE.BMP CANNOT BE READ - NOTHING PRINTED"), std::string::npos);
}

// ---- the printer types ----------------------------------------------------

TEST_F(PrintingTest, PostRunsThePrintCommandWithThePageClosedAndReopensItAfter) {
    // The print command notes its arguments and the page file's size.
    const fs::path cmd = home.dir() / "BATCH" / "PRINTPS";
    std::ofstream(cmd) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > ARGS.TXT\n"
                          "wc -c < \"PRTFIL/$1.SVG\" | tr -d ' ' > SIZE.TXT\nexit 0\n";
    ::chmod(cmd.c_str(), 0755);
    PRTSET.PRTTYP = "POST";
    DRWPAG(Text<4>("AB"));
    PLOTPX(10.0f, 20.0f, kPenMove);
    PLOTPX(30.0f, 40.0f, kPenDraw);
    int32_t istat = 9;
    PRTONE(Text<4>("  AB"), istat);  // a right-justified word names the same page
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(home.read_file("ARGS.TXT"), "1\nAB\n");
    EXPECT_EQ(home.read_file("SIZE.TXT"), "32\n");  // both records were on disk
    EXPECT_TRUE(PAGEON.LPAGE);
    EXPECT_TRUE(io::is_open(kUnitPlotPage));
    PLOTPX(50.0f, 60.0f, kPenDraw);  // drawing goes on appending
    DRWSTP();
    EXPECT_EQ(home.read_file("PRTFIL/AB.SVG").size(), 48u);

    // The print command's outcomes as the program reports them.
    struct Outcome {
        int status;
        const char* logged;
    };
    const Outcome outcomes[] = {
        {kPrintPsFiled, " NO PRINTER - PAGE AB WRITTEN TO PRTFIL AS AB-NNN.PS"},
        {kPrintPsNotFiled, " NO PRINTER AND PRINT FOLDER PRTFIL FULL OR NOT WRITABLE - PAGE AB NOT PRINTED"},
        {7, " PRINT COMMAND BATCH\\PRINTPS AB ENDED WITH STATUS 7"},
    };
    for (const auto& o : outcomes) {
        std::ofstream(cmd) << "#!/bin/sh\nexit " << o.status << "\n";
        PRTONE(Text<4>("AB"), istat);
        EXPECT_NE(log().find(o.logged), std::string::npos) << o.status;
    }
}

TEST_F(PrintingTest, ScreenTypeReplaysThePageAndPrintsItsBlackAndWhiteCopy) {
    FakePath path(home.dir() / "bin");  // no spooler: the job is filed
    PRTSET.PRTTYP = "SCRN";
    PRTSET.PRTSCL = 1.0f;
    plat::gfx_set_color_index(12);
    DRWPAG(Text<4>("AB"));
    PLOTPX(10.0f, 20.0f, kPenMove);
    PLOTPX(300.0f, 20.0f, kPenDraw);
    PLOTPX(500.0f, 100.0f, kPenDot);  // the lowest row: the copy's frame is drawn there
    DRWSTP();
    plat::gfx_clear_screen();
    int32_t istat = 9;
    PRTONE(Text<4>("AB"), istat);
    EXPECT_EQ(istat, 0);
    ASSERT_TRUE(exists("PRTFIL/SCREEN-001.PS")) << log();
    EXPECT_TRUE(exists("Screen.bmp"));
    // The copy printed is the replayed line, white on black.
    // The copy printed is the replayed line, white on black and moved one
    // column right; afterwards the window is cleared (no page is open).
    plat::Image printed;
    ASSERT_TRUE(plat::img_read_bmp(home.dir() / "Screen.bmp", printed));
    auto at = [&](int x, int y) { return printed.pixels[std::size_t(y) * 1024 + std::size_t(x)]; };
    EXPECT_EQ(at(150, 20), plat::kStandardPalette[15]);
    EXPECT_EQ(at(301, 20), plat::kStandardPalette[15]);
    EXPECT_EQ(at(10, 20), plat::kStandardPalette[0]);
    EXPECT_EQ(plat::gfx_get_pixel_index(150, 20), 0);
}

}  // namespace
}  // namespace zlv
