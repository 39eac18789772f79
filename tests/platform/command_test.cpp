// The command processor stand-in (DIR, COPY, DEL, the BATCH programs, and
// refusal of everything else) and the directory search.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/system.h"

namespace zlv::plat {
namespace {

namespace fs = std::filesystem;

// A fresh home folder inside a fresh temporary folder, so that files
// outside the home can be planted next to it.
class CommandTest : public ::testing::Test {
protected:
    // The old home is saved first so that TearDown can put it back. mkdtemp replaces the X
    // characters inside templ itself, so the folder name can be taken from templ only after the
    // call.
    void SetUp() override {
        saved_ = home_dir();
        std::string templ = (fs::temp_directory_path() / "zlv_cmd_XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        top_ = templ;
        home_ = top_ / "home";
        fs::create_directories(home_);
        set_home_dir(home_);
    }
    // The home setting goes back before the tree is deleted, so it does not point at a removed
    // folder. The error_code overload keeps a failed delete from throwing.
    void TearDown() override {
        set_home_dir(saved_);
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    // The unnamed stream is closed at the end of its statement, so the bytes are in the file
    // before a command looks at it.
    void write(const fs::path& rel, const std::string& text) {
        fs::create_directories((home_ / rel).parent_path());
        std::ofstream(home_ / rel, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a test that expects empty content
    // must check separately that the file exists.
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path saved_, top_, home_;
};

TEST_F(CommandTest, DirWritesSortedBareNames) {
    for (const char* n : {"PRTFIL/!AAC.SVG", "PRTFIL/!AAA.SVG", "PRTFIL/b.svg", "PRTFIL/A.SVG", "PRTFIL/X.TXT"})
        write(n, "p\n");
    // A folder whose name fits the pattern: /a:-d has to leave it out, and a DIR without that
    // switch has to list it.
    fs::create_directories(home_ / "PRTFIL/SUB.SVG");

    // Each question mark stands for one character, so !AAA and !AAC fit while A.SVG and b.svg do
    // not.
    EXPECT_EQ(sys_run_command("DIR PRTFIL\\!???.SVG /a:-d /o /b > PRTFIL\\TMP1.DAT"), 0);
    EXPECT_EQ(read(home_ / "PRTFIL/TMP1.DAT"), "!AAA.SVG\n!AAC.SVG\n");

    // Command, folder and pattern are found in either letter case, but the names are written as
    // they are stored.
    EXPECT_EQ(sys_run_command("dir prtfil\\*.svg /a:-d /o /b >DIRLST.DAT"), 0);
    EXPECT_EQ(read(home_ / "DIRLST.DAT"), "!AAA.SVG\n!AAC.SVG\nA.SVG\nb.svg\n");

    // Without /a:-d folders are listed too; a fixed-length command ends at its NUL.
    const char fixed[] = "DIR \\ZELVAROX32\\PRTFIL\\*.SVG /B > D2.DAT\0 garbage";
    // The size drops only the NUL that closes the literal; the inner NUL and the text behind it
    // are still passed in.
    EXPECT_EQ(sys_run_command(std::string_view(fixed, sizeof fixed - 1)), 0);
    // Sorting ignores letter case: in byte order SUB.SVG would come before b.svg.
    EXPECT_EQ(read(home_ / "D2.DAT"), "!AAA.SVG\n!AAC.SVG\nA.SVG\nb.svg\nSUB.SVG\n");

    EXPECT_EQ(sys_run_command("DIR PRTFIL\\*.SVG /a:-d /b >> D2.DAT"), 0) << "append";
    // The four file names take 9 + 9 + 6 + 6 = 30 bytes and appear twice; the 8 extra bytes are
    // the SUB.SVG line of the first listing, so 68 in all.
    EXPECT_EQ(read(home_ / "D2.DAT").size(), 2 * std::string("!AAA.SVG\n!AAC.SVG\nA.SVG\nb.svg\n").size() + 8);
}

TEST_F(CommandTest, DirWithoutMatchesWritesAnEmptyFileAndFails) {
    fs::create_directories(home_ / "PRTFIL");
    // The output file is created even though nothing matches, and the status is 1. The exists
    // check is needed because read gives the same empty string for a missing file.
    EXPECT_EQ(sys_run_command("DIR PRTFIL\\*.SVG /b > OUT.DAT"), 1);
    EXPECT_TRUE(fs::exists(home_ / "OUT.DAT"));
    EXPECT_EQ(read(home_ / "OUT.DAT"), "");
    EXPECT_EQ(sys_run_command("DIR MISSING\\*.SVG /b > OUT.DAT"), 1);
    write("A.DAT", "a");
    EXPECT_EQ(sys_run_command("DIR > NUL"), 0);
}

TEST_F(CommandTest, CopyToTemplatesAndBack) {
    write("QCONTEMP.OUT", "outline\n");
    write("QCONLTLN.OUT", "lines\n");
    write("OTHER.OUT", "other\n");
    fs::create_directories(home_ / "MAPFIL");

    // The star in the target takes over the part of the name matched in the source: QCONTEMP.OUT
    // supplies TEMP and becomes QCONTEMP.000.
    EXPECT_EQ(sys_run_command("COPY QCON*.OUT MAPFIL\\QCON*.000 >>NUL"), 0);
    EXPECT_EQ(read(home_ / "MAPFIL/QCONTEMP.000"), "outline\n");
    EXPECT_EQ(read(home_ / "MAPFIL/QCONLTLN.000"), "lines\n");
    EXPECT_FALSE(fs::exists(home_ / "MAPFIL/OTHER.000"));

    // Changing the file first makes the copy back visible; otherwise old and new content would be
    // equal.
    write("QCONTEMP.OUT", "changed\n");
    EXPECT_EQ(sys_run_command("COPY MAPFIL\\QCONTEMP.000 *.OUT >>NUL"), 0);
    EXPECT_EQ(read(home_ / "QCONTEMP.OUT"), "outline\n") << "the copy replaces the file";

    EXPECT_EQ(sys_run_command("copy /Y OTHER.OUT MAPFIL"), 0) << "into a folder";
    EXPECT_EQ(read(home_ / "MAPFIL/OTHER.OUT"), "other\n");
    EXPECT_EQ(sys_run_command("COPY /B OTHER.OUT NEW.TXT /Y"), 0);
    EXPECT_EQ(read(home_ / "NEW.TXT"), "other\n");
}

TEST_F(CommandTest, CopyFailures) {
    write("A.OUT", "a");
    write("B.OUT", "b");
    EXPECT_EQ(sys_run_command("COPY MISSING.OUT X.OUT"), 1);
    // Both A.OUT and B.OUT match, but the target has no star to tell them apart. The command must
    // fail before it writes, so ONE.TXT may not appear.
    EXPECT_EQ(sys_run_command("COPY *.OUT ONE.TXT"), 1) << "several files onto one name";
    EXPECT_FALSE(fs::exists(home_ / "ONE.TXT"));
    // Opening the target for writing would empty the source, so the check for the same file has to
    // come first; the next line proves that the content survived.
    EXPECT_EQ(sys_run_command("COPY A.OUT A.OUT"), 1) << "onto itself";
    EXPECT_EQ(read(home_ / "A.OUT"), "a");
    EXPECT_EQ(sys_run_command("COPY A.OUT NOFOLDER\\X.OUT"), 1);
}

TEST_F(CommandTest, DelRemovesMatchesOnly) {
    write("MAPFIL/QCONTEMP.000", "t");
    write("MAPFIL/QCONLTLN.000", "l");
    write("MAPFIL/QCONTEMP.001", "keep");
    EXPECT_EQ(sys_run_command("DEL MAPFIL\\*.000 >>NUL"), 0);
    EXPECT_FALSE(fs::exists(home_ / "MAPFIL/QCONTEMP.000"));
    EXPECT_FALSE(fs::exists(home_ / "MAPFIL/QCONLTLN.000"));
    EXPECT_TRUE(fs::exists(home_ / "MAPFIL/QCONTEMP.001"));
    EXPECT_EQ(sys_run_command("DEL MAPFIL\\*.000 >>NUL"), 0) << "nothing left to delete is no failure";
    EXPECT_EQ(sys_run_command("del /q mapfil\\qcontemp.001"), 0);
    EXPECT_FALSE(fs::exists(home_ / "MAPFIL/QCONTEMP.001"));
    write("MAPFIL/KEEP.DAT", "k");
    EXPECT_EQ(sys_run_command("DEL MAPFIL"), 1) << "a folder is never emptied";
    EXPECT_TRUE(fs::exists(home_ / "MAPFIL/KEEP.DAT"));
}

TEST_F(CommandTest, RefusesOtherCommandsAndEscapes) {
    write("SENT.SVG", "s");
    write("PRTFIL/P.SVG", "p");
    // Lies next to the home folder, so it can be reached by going up one level or by its absolute
    // path.
    std::ofstream(top_ / "outside.dat") << "o";
    const std::string outside = (top_ / "outside.dat").string();
    // The rows cover shell operators and quoting, paths that leave the home folder, a switch and a
    // folder wildcard that are not supported, misplaced or incomplete redirection, other programs,
    // and blank or control characters. A refusal gives -1, which sets it apart from the 1 of a
    // known command that failed.
    const std::vector<std::string> refused = {
        "DIR *.SVG /b > x; rm -rf /",
        "DIR *.SVG /b > x && rm SENT.SVG",
        "DIR *.SVG /b | rm SENT.SVG",
        "DEL SENT.SVG; echo",
        "DEL `echo SENT.SVG`",
        "DEL $(echo SENT.SVG)",
        "DEL \"SENT.SVG\"",
        "DEL ..\\outside.dat",
        "DEL PRTFIL\\..\\..\\outside.dat",
        "DEL " + outside,
        "COPY SENT.SVG ..\\stolen.svg",
        "COPY " + outside + " IN.DAT",
        "DIR ..\\* /b > L.DAT",
        "DIR *.SVG /b > ..\\L.DAT",
        "DIR *.SVG /s /b > L.DAT",
        "DEL PRTFIL\\*\\P.SVG",
        "COPY SENT.SVG X.SVG > LOG.TXT",
        "DIR *.SVG /b >",
        "ECHO hello",
        "rm -rf SENT.SVG",
        "/bin/rm SENT.SVG",
        "PRTFIL\\P.SVG",
        "",
        "   ",
        "DEL SENT.SVG\n",
    };
    // All rows run against the same files, so the checks after the loop hold for the whole list:
    // nothing deleted, nothing created inside or outside the home.
    for (const auto& c : refused) EXPECT_EQ(sys_run_command(c), -1) << c;
    EXPECT_TRUE(fs::exists(home_ / "SENT.SVG"));
    EXPECT_TRUE(fs::exists(home_ / "PRTFIL/P.SVG"));
    EXPECT_TRUE(fs::exists(top_ / "outside.dat"));
    EXPECT_FALSE(fs::exists(top_ / "stolen.svg"));
    EXPECT_FALSE(fs::exists(home_ / "x;"));
    EXPECT_FALSE(fs::exists(home_ / "L.DAT"));
    EXPECT_FALSE(fs::exists(top_ / "L.DAT"));
    EXPECT_FALSE(fs::exists(home_ / "IN.DAT"));
}

TEST_F(CommandTest, BatchProgramRunsWithArgumentVector) {
    // The brackets show where each argument begins and ends, pwd shows the working folder, and
    // exit status 3 cannot be mistaken for 0, 1 or -1.
    write("BATCH/PRINTPS",
          "#!/bin/sh\n"
          "for a in \"$@\"; do echo \"[$a]\"; done > printed.txt\n"
          "pwd >> printed.txt\n"
          "exit 3\n");
    // A freshly written file has no execute permission, and without it the program is refused.
    fs::permissions(home_ / "BATCH/PRINTPS", fs::perms::owner_all);
    EXPECT_EQ(sys_run_command("BATCH\\PRINTPS &PRT"), 3);
    // A shell would treat the & as an operator; here it must reach the script unchanged. canonical
    // resolves links in the path of the temporary folder before the comparison.
    EXPECT_EQ(read(home_ / "printed.txt"), "[&PRT]\n" + fs::canonical(home_).string() + "\n")
        << "one argument, taken literally, run in the home folder";

    EXPECT_EQ(sys_run_command("\\ZELVAROX32\\BATCH\\PRINTPS !AAB   "), 3);
    // The script's first redirection empties printed.txt, so these seven characters come from this
    // run. They also show that the trailing blanks were not passed on.
    EXPECT_EQ(read(home_ / "printed.txt").substr(0, 7), "[!AAB]\n");
    EXPECT_EQ(sys_run_command("batch\\printps ABCD"), 3) << "letter case of the folder and name";

    write("BATCH/OK", "#!/bin/sh\nexit 0\n");
    fs::permissions(home_ / "BATCH/OK", fs::perms::owner_all);
    EXPECT_EQ(sys_run_command("BATCH\\OK"), 0);
}

TEST_F(CommandTest, BatchProgramThatCannotRun) {
    write("BATCH/PLAIN", "#!/bin/sh\nexit 0\n");
    fs::permissions(home_ / "BATCH/PLAIN", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(sys_run_command("BATCH\\PLAIN X"), -1) << "not executable";
    EXPECT_EQ(sys_run_command("BATCH\\MISSING X"), -1);
    // Leaves ran.txt behind if it is ever started, so the last check can tell a refusal from a run
    // that merely returned -1.
    write("BATCH/PRINTPS", "#!/bin/sh\ntouch ran.txt\n");
    fs::permissions(home_ / "BATCH/PRINTPS", fs::perms::owner_all);
    EXPECT_EQ(sys_run_command("BATCH\\PRINTPS a;touch"), -1);
    EXPECT_EQ(sys_run_command("BATCH\\PRINTPS $(id)"), -1);
    EXPECT_EQ(sys_run_command("BATCH\\PRINTPS X > out.txt"), -1);
    EXPECT_EQ(sys_run_command("BATCH\\SUB\\PRINTPS X"), -1);
    EXPECT_FALSE(fs::exists(home_ / "ran.txt"));
}

TEST_F(CommandTest, FindFileWalksSortedMatches) {
    write("GRIDDATA/b.grd", "");
    write("GRIDDATA/A.GRD", "");
    write("GRIDDATA/C.TXT", "");
    fs::create_directories(home_ / "GRIDDATA/SUB");
    std::string name;
    std::vector<std::string> got;
    // Passing true starts a search and false continues it; the position is kept between calls, not
    // by the caller.
    for (bool ok = sys_find_file("\\ZELVAROX32\\GRIDDATA\\*", true, name); ok;
         ok = sys_find_file("\\ZELVAROX32\\GRIDDATA\\*", false, name))
        got.push_back(name);
    // Letter case is ignored, so b.grd comes before C.TXT. The two dot entries are reported, but
    // the folder SUB is not.
    EXPECT_EQ(got, (std::vector<std::string>{".", "..", "A.GRD", "b.grd", "C.TXT"}));
    // Running past the last match sets 18, while a search whose first call finds nothing sets 2.
    EXPECT_EQ(sys_last_errno(), 18);
    EXPECT_FALSE(sys_find_file("", false, name)) << "stays at the end";
    EXPECT_EQ(sys_last_errno(), 18);

    got.clear();
    // A continuing call ignores its pattern, so an empty one still finds b.grd after A.GRD.
    for (bool ok = sys_find_file("griddata\\*.GRD", true, name); ok; ok = sys_find_file("", false, name))
        got.push_back(name);
    EXPECT_EQ(got, (std::vector<std::string>{"A.GRD", "b.grd"}));

    EXPECT_FALSE(sys_find_file("GRIDDATA\\*.XYZ", true, name));
    EXPECT_EQ(sys_last_errno(), 2);
    EXPECT_FALSE(sys_find_file("NOFOLDER\\*", true, name));
    EXPECT_EQ(sys_last_errno(), 2);
}

}  // namespace
}  // namespace zlv::plat
