// Printing through the whole program: a recorded plot page printed with the
// "P" key at a macro pause (printer type POST, the print command
// BATCH\PRINTPS), and the window printed with "PRNT".
//
// With Debian's CUPS on the machine (cupsd, lp, lpadmin) a private
// scheduler is started as the test user on a spare loopback port, with one
// queue whose device is a file; the program finds it through CUPS_SERVER,
// and the jobs are read back from that file. Without CUPS the jobs must be
// left in the print folder PRTFIL instead, and the run log must say so.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/run_program.h"

namespace zlv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
constexpr const char* kLp = "/usr/bin/lp";

bool have_cups() {
    return fs::exists(kCupsd) && fs::exists(kLpadmin) && fs::exists(kLp);
}

// A loopback port nobody listens on at the moment.
int spare_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PostScript printer model that hands the document on as PostScript
// (CUPS's own pstops runs; a raw queue delivers nothing to a file device).
constexpr const char* kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ZLVTEST.PPD"
*Manufacturer: "ZLV"
*Product: "(ZLV Test)"
*ModelName: "ZLV Test"
*ShortNickName: "ZLV Test"
*NickName: "ZLV Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-postscript 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

// A private CUPS scheduler with the default queue TESTQ printing into a
// file; CUPS_SERVER points at it for the test and the programs it runs.
class PrivateCups {
public:
    PrivateCups() {
        char tmpl[] = "/tmp/zlv-cups-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) return;
        dir_ = tmpl;
        // Filters may run as the spooler's own user: the folders must be open to it.
        ::chmod(dir_.c_str(), 0755);
        for (const char* d : {"root", "spool", "cache", "state", "tmp", "log", "out"}) fs::create_directories(dir_ / d);
        ::chmod((dir_ / "out").c_str(), 0777);
        port_ = spare_port();
        std::ofstream(dir_ / "cups-files.conf")
            << "ServerRoot " << (dir_ / "root").string() << "\nRequestRoot " << (dir_ / "spool").string()
            << "\nCacheDir " << (dir_ / "cache").string() << "\nStateDir " << (dir_ / "state").string()
            << "\nTempDir " << (dir_ / "tmp").string() << "\nErrorLog " << (dir_ / "log/error_log").string()
            << "\nAccessLog " << (dir_ / "log/access_log").string() << "\nPageLog "
            << (dir_ / "log/page_log").string() << "\nPrintcap " << (dir_ / "printcap").string()
            << "\nFileDevice Yes\n";
        std::ofstream(dir_ / "cupsd.conf") << "Listen 127.0.0.1:" << port_
                                           << "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                                              "DefaultAuthType None\n<Location />\nOrder allow,deny\n"
                                              "Allow all\n</Location>\n<Policy default>\n<Limit All>\n"
                                              "Order deny,allow\n</Limit>\n</Policy>\n";
        std::ofstream(dir_ / "tmp" / "zlvtest.ppd") << kPpd;

        pid_ = ::fork();
        if (pid_ == 0) {
            const int log = ::open((dir_ / "log" / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, 1);
            ::dup2(log, 2);
            const std::string c = (dir_ / "cupsd.conf").string(), s = (dir_ / "cups-files.conf").string();
            ::execl(kCupsd, kCupsd, "-f", "-c", c.c_str(), "-s", s.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!accepts(port_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!accepts(port_)) return;
        ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
        out_ = dir_ / "out" / "job.ps";
        ready_ = run_quiet({kLpadmin, "-p", "TESTQ", "-v", "file://" + out_.string(), "-P",
                            (dir_ / "tmp" / "zlvtest.ppd").string(), "-E"}) &&
                 run_quiet({kLpadmin, "-d", "TESTQ"});
    }
    ~PrivateCups() {
        ::unsetenv("CUPS_SERVER");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool ready() const { return ready_; }
    std::string log() const { return slurp(dir_ / "log" / "stdout") + slurp(dir_ / "log" / "error_log"); }
    // The next job the queue wrote (the device file is replaced by each job).
    std::string take_job() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string job;
        while (std::chrono::steady_clock::now() < deadline) {
            job = slurp(out_);
            if (job.find("%%EOF") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::error_code ec;
        fs::remove(out_, ec);
        return job;
    }

private:
    fs::path dir_, out_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The pixels of a 24-bit bottom-up BMP as the RGB hex of its rows from the
// top, as the print job carries them.
std::string bmp_hex(const std::string& b) {
    auto u32 = [&](std::size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    if (b.size() < 54) return {};
    const uint32_t off = u32(10), w = u32(18), h = u32(22);
    const std::size_t stride = (w * 3 + 3) & ~3u;
    if (b.size() < off + stride * h) return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (uint32_t row = 0; row < h; ++row) {
        const std::size_t at = off + std::size_t(h - 1 - row) * stride;
        for (uint32_t x = 0; x < w; ++x)
            for (int c : {2, 1, 0}) {
                const auto v = uint8_t(b[at + x * 3 + std::size_t(c)]);
                out += kHex[v >> 4];
                out += kHex[v & 15];
            }
    }
    return out;
}

// The image data of a print job: the hex lines after "colorimage".
std::string job_hex(const std::string& job) {
    const std::size_t a = job.find("colorimage\n");
    if (a == std::string::npos) return {};
    const std::size_t b = job.find("grestore", a);
    std::string out;
    for (std::size_t i = a + 11; i < b && i < job.size(); ++i)
        if (job[i] != '\n' && job[i] != '\r') out += job[i];
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// A home with a grid file, the print command in BATCH and the printer type.
void prepare(const Home& home, const char* printer_type) {
    ASSERT_TRUE(make_grid_file(home, "GRIDDATA/TEST.GRD"));
    const fs::path cmd = home / "BATCH/PRINTPS";
    fs::copy_file(fs::path(ZLV_TOOLS_DIR) / "zlvprintps", cmd, fs::copy_options::overwrite_existing);
    fs::permissions(cmd, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    std::string mode = home.read("USER/ZLVMODE.DAT");
    const std::size_t at = mode.find("\nSCRN\n");
    ASSERT_NE(at, std::string::npos);
    mode.replace(at + 1, 4, printer_type);
    home.write("USER/ZLVMODE.DAT", mode);
}

// The page "&PRT" of the command-mode page option, printed at the pause
// after the plot, once the option has been chosen again: the named-pages
// option first, then the command-mode one (Enter after each option line,
// then P and Enter).
RunResult print_page(const Home& home) {
    home.write("MACROS/P1.CMD", "POPT N\nPOPT C\nHGHT 500 F24 C060\nDELT 6\n");
    return run_program(home, {"TEST.GRD", "P1"}, "\n\nP\n");
}

// The window printed with PRNT after the plot.
RunResult print_screen(const Home& home) {
    home.write("MACROS/P2.CMD", "HGHT 500 F24 C060\nPRNT\n");
    return run_program(home, {"TEST.GRD", "P2"}, "\n");
}

TEST(PrintingE2E, PagesAndTheScreenReachThePrinterOrThePrintFolder) {
    Home home;
    prepare(home, "POST");
    if (have_cups()) {
        PrivateCups cups;
        ASSERT_TRUE(cups.ready()) << cups.log();

        RunResult r = print_page(home);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const std::string page_job = cups.take_job();
        EXPECT_NE(page_job.find("ZELVAROX32 PAGE &PRT"), std::string::npos) << page_job.substr(0, 2000);
        // The contours of the page as moves and lines of the window's pixels.
        EXPECT_GT(count(page_job, " m\n"), 20) << page_job.substr(0, 2000);
        EXPECT_GT(count(page_job, " l\n"), 200);
        EXPECT_NE(page_job.find("0 0 1024 768 rectclip"), std::string::npos);

        r = print_screen(home);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const std::string screen_job = cups.take_job();
        EXPECT_NE(screen_job.find("1024 768 8 [1024 0 0 768 0 0]"), std::string::npos) << screen_job.substr(0, 2000);
        const std::string picture = bmp_hex(home.read("Screen.bmp"));
        ASSERT_EQ(picture.size(), std::size_t(1024) * 768 * 6);
        EXPECT_NE(picture.find_first_not_of('0'), std::string::npos);  // not a blank window
        EXPECT_TRUE(job_hex(screen_job) == picture) << "the printed picture is not the window";
        const auto log = home.lines("M.OUT");
        EXPECT_GE(find_prefix(log, " PRINTED Screen.bmp ON TESTQ"), 0);
        EXPECT_FALSE(fs::exists(home / "PRTFIL/SCREEN-001.PS"));
        EXPECT_FALSE(fs::exists(home / "PRTFIL/&PRT-001.PS"));
    } else {
        // Whatever CUPS clients there are find no scheduler here.
        ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(spare_port())).c_str(), 1);

        RunResult r = print_page(home);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const std::string page_job = home.read("PRTFIL/&PRT-001.PS");
        EXPECT_NE(page_job.find("ZELVAROX32 PAGE &PRT"), std::string::npos);
        EXPECT_GT(count(page_job, " l\n"), 200);
        auto log = home.lines("M.OUT");
        EXPECT_GE(find_prefix(log, " NO PRINTER - PAGE &PRT WRITTEN TO PRTFIL AS &PRT-NNN.PS"), 0);

        r = print_screen(home);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const std::string screen_job = home.read("PRTFIL/SCREEN-001.PS");
        const std::string picture = bmp_hex(home.read("Screen.bmp"));
        ASSERT_EQ(picture.size(), std::size_t(1024) * 768 * 6);
        EXPECT_TRUE(job_hex(screen_job) == picture) << "the filed picture is not the window";
        log = home.lines("M.OUT");
        EXPECT_GE(find_prefix(log, " NOT PRINTED (NO DEFAULT PRINTER): PRINT JOB WRITTEN AS PRTFIL\\SCREEN-001.PS"), 0);
        ::unsetenv("CUPS_SERVER");
    }
}

// Command mode starts with the command-mode page option and records its
// page from the start: "P" at the first pause prints the picture without
// the option being chosen first.
TEST(PrintingE2E, CommandModePageIsRecordedFromTheStartOfTheRun) {
    Home home;
    prepare(home, "POST");
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(spare_port())).c_str(), 1);
    home.write("MACROS/P3.CMD", "HGHT 500 F24 C060\nDELT 6\n");
    const RunResult r = run_program(home, {"TEST.GRD", "P3"}, "P\n");
    ::unsetenv("CUPS_SERVER");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string job = home.read("PRTFIL/&PRT-001.PS");
    EXPECT_NE(job.find("ZELVAROX32 PAGE &PRT"), std::string::npos) << home.read("M.OUT").substr(0, 3000);
    EXPECT_GT(count(job, " l\n"), 200);
}

}  // namespace
}  // namespace zlv::e2e
