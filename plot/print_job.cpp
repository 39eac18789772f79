// Print jobs on the system's print spooler; see print_job.h.
//
// A job is one PostScript page. Its drawing works in device dots of the
// printable area: the page set-up moves the origin to the top left corner
// of that area and turns y downwards, so that window pixels and dots both
// count from the top, as the window does.
#include "plot/print_job.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/blocks.h"
#include "platform/paths.h"
#include "platform/print.h"
#include "platform/whole_file.h"
#include "support/console.h"
#include "support/refused_statements.h"
#include "support/runlog.h"

namespace zlv {

namespace fs = std::filesystem;

namespace {

constexpr int kPageWidthPt = 595;   // A4 in points
constexpr int kPageHeightPt = 842;
constexpr int kMaxJobFiles = 999;   // BASE-001.PS .. BASE-999.PS
// Counted in hex digits: at 6 digits a pixel, 72 makes a line of 12 pixels.
constexpr std::size_t kHexPerLine = 72;

// Folds ASCII letters only, so the result does not depend on the locale; other bytes pass
// unchanged.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}

// Writes DOCUMENT as FILE, through a temporary file beside it, so that a
// failing write (a full folder) leaves no half job behind.
bool write_whole(const fs::path& file, const std::string& document, std::string& error) {
    plat::WholeFile out(file);
    out.write(document);
    if (!out.commit()) {
        // Names the file without its folder, since file_job adds " IN " and the folder behind this
        // text.
        error = "CANNOT WRITE " + file.filename().string();
        return false;
    }
    return true;
}

// Files the job in the print folder under the first free numbered name.
void file_job(const std::string& document, std::string_view base, JobOutcome& r) {
    // r.reason must already say why the job was not printed: each failure below is appended to it
    // behind "; ".
    const fs::path folder = plat::resolve_existing(kPrintFolder);
    std::error_code ec;
    // The error_code form does not throw; a folder that is missing or cannot be examined counts as
    // none, and the job is Lost rather than the folder created.
    if (!fs::is_directory(folder, ec)) {
        r.kind = JobOutcome::Kind::Lost;
        r.reason += "; NO PRINT FOLDER " + std::string(kPrintFolder);
        return;
    }
    for (int n = 1; n <= kMaxJobFiles; ++n) {
        char num[8];
        std::snprintf(num, sizeof num, "-%03d", n);
        const std::string name = upper(base) + num + ".PS";
        const fs::path file = folder / name;
        // symlink_status looks at the link itself, so a link whose target is gone still occupies
        // its number.
        if (fs::exists(fs::symlink_status(file, ec))) continue;
        std::string error;
        // A failed write ends the search; later numbers are not tried.
        if (!write_whole(file, document, error)) {
            r.kind = JobOutcome::Kind::Lost;
            r.reason += "; " + error + " IN " + std::string(kPrintFolder);
            return;
        }
        r.kind = JobOutcome::Kind::Filed;
        r.file = std::string(kPrintFolder) + "\\" + name;
        return;
    }
    // Reached only when all the numbers 1 to 999 are taken.
    r.kind = JobOutcome::Kind::Lost;
    r.reason += "; " + std::string(kPrintFolder) + " HOLDS " + std::to_string(kMaxJobFiles) + " " +
                upper(base) + " JOBS ALREADY";
}

}  // namespace

std::string postscript_string(std::string_view s) {
    std::string out = "(";
    for (const char c : s) {
        // Plain char may be signed; as unsigned, bytes from 0x80 up compare as large values and
        // become "?" like the control characters. A line break therefore cannot end the %%Title
        // comment early. "A(1)" comes out as "(A\(1\))".
        const auto u = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += (u < 0x20 || u >= 0x7F) ? '?' : c;
    }
    return out + ")";
}

PageRect STRETCHBMP(int32_t bw, int32_t bh, int32_t w, int32_t h) {
    PageRect r;
    if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return r;
    r.y = h / 5;                                     // top margin
    r.height = h - 2 * (h / 5);                      // the middle three fifths
    // 64 bits because BW * 100 can overflow 32. On this page (W 2329, H 3357) y is 671 and the
    // height 2015. A 600 x 800 picture has aspect 75, so b = 1511, x = 409 and the width is 1511.
    // An 800 x 600 one has aspect 133 and b = 2679, more than W, so x is 0 and the width 2329.
    // When BW * 100 is below BH the aspect truncates to 0 and the width with it.
    const int64_t aspect = (int64_t(bw) * 100) / bh;  // in hundredths, truncated
    const int64_t b = aspect * r.height / 100;
    r.x = int(std::max<int64_t>((int64_t(w) - b) / 2, 0));
    r.width = int(std::min<int64_t>(b, w));
    return r;
}

int GETDEFPRINTER(std::span<char> buf, uint32_t& size) {
    std::string name;
    if (!plat::prt_default_printer(name)) return 0;
    // The smaller of the caller's SIZE and the real buffer bounds the copy; the >= below keeps one
    // place for the NUL. SIZE itself is not changed.
    const std::size_t room = std::min<std::size_t>(size, buf.size());
    if (name.size() >= room) return 0;
    std::copy(name.begin(), name.end(), buf.begin());
    buf[name.size()] = '\0';
    return 1;
}

std::string postscript_begin(std::string_view title) {
    // 72 / 300 gives 0.24 points a dot and a margin of 18 points, so the set-up line reads "18 824
    // translate 0.24 -0.24 scale". The negative y scale is what makes rows count downwards.
    const double pt_per_dot = 72.0 / kPageDpi;
    const double margin_pt = kPageMarginDots * pt_per_dot;
    char setup[128];
    std::snprintf(setup, sizeof setup, "%g %g translate %g %g scale\n", margin_pt,
                  kPageHeightPt - margin_pt, pt_per_dot, -pt_per_dot);
    std::string s;
    s += "%!PS-Adobe-3.0\n";
    s += "%%Title: " + postscript_string(title) + "\n";
    s += "%%Creator: (ZELVAROX32)\n";
    s += "%%BoundingBox: 0 0 " + std::to_string(kPageWidthPt) + " " + std::to_string(kPageHeightPt) + "\n";
    s += "%%DocumentMedia: A4 595 842 0 () ()\n";
    s += "%%LanguageLevel: 2\n";
    s += "%%Pages: 1\n";
    s += "%%EndComments\n";
    s += "%%BeginProlog\n";
    s += "/m {moveto} bind def\n";
    s += "/l {lineto} bind def\n";
    s += "/d {moveto 0 0 rlineto} bind def\n";                       // one dot
    // stroke discards the path and its current point, so the point is put on the stack first and
    // set again afterwards. A current point must exist when S is used.
    s += "/S {currentpoint stroke moveto} bind def\n";              // stroke, keep the pen
    // The second scale undoes the page's y flip, without which the letters would stand upside
    // down; grestore brings back both the flip and the earlier pen position.
    s += "/T {gsave moveto 1 -1 scale show grestore} bind def\n";   // (text) x y T
    s += "%%EndProlog\n";
    s += "%%Page: 1 1\n";
    // Matched by the grestore in postscript_end, so the drawing between them must leave its own
    // gsave and grestore balanced.
    s += "gsave\n";
    s += setup;
    return s;
}

std::string postscript_end() { return "grestore\nshowpage\n%%Trailer\n%%EOF\n"; }

std::string bitmap_postscript(const plat::Image& img, std::string_view title) {
    std::string s = postscript_begin(title);
    // STRETCHBMP takes the largest coordinates, hence one less than the printable size.
    const PageRect r = STRETCHBMP(img.width, img.height, kPrintableWidth - 1, kPrintableHeight - 1);
    const std::size_t n = std::size_t(img.width) * std::size_t(img.height);
    // An empty rectangle or a pixel count that does not match the size skips the picture; the
    // document is still a complete page, only blank.
    if (r.width > 0 && r.height > 0 && img.pixels.size() == n) {
        const std::string bw = std::to_string(img.width), bh = std::to_string(img.height);
        s += std::to_string(r.x) + " " + std::to_string(r.y) + " translate " + std::to_string(r.width) +
             " " + std::to_string(r.height) + " scale\n";
        // Holds one image row, 3 bytes a pixel.
        s += "/zlvrow " + bw + " 3 mul string def\n";
        // Image rows from the top: with y down, row 0 of the matrix is the top.
        s += bw + " " + bh + " 8 [" + bw + " 0 0 " + bh + " 0 0]\n";
        // The samples are read from the document itself, so the hex digits must follow this line
        // directly. readhexstring skips line breaks, which lets the lines end regardless of image
        // rows.
        s += "{currentfile zlvrow readhexstring pop} false 3 colorimage\n";
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Room for 6 digits a pixel, the line breaks, and a little for the ending.
        s.reserve(s.size() + n * 6 + n * 6 / kHexPerLine + 64);
        std::size_t on_line = 0;
        for (const uint32_t p : img.pixels) {
            for (const int v : {plat::red_of(p), plat::green_of(p), plat::blue_of(p)}) {
                s += kHex[v >> 4];
                s += kHex[v & 15];
            }
            on_line += 6;
            if (on_line >= kHexPerLine) {
                s += '\n';
                on_line = 0;
            }
        }
        // Puts the closing grestore on a line of its own; a last line of exactly 12 pixels has
        // already been ended.
        if (on_line != 0) s += '\n';
    }
    return s + postscript_end();
}

JobOutcome deliver_print_job(const std::string& document, std::string_view base) {
    JobOutcome r;
    std::array<char, 512> buf{};
    uint32_t size = uint32_t(buf.size());
    if (GETDEFPRINTER(buf, size) == 1) {
        r.printer = buf.data();
        // The name is passed on only after GETDEFPRINTER reported that it fitted; one too long for
        // the buffer counts as no default printer.
        const plat::SpoolResult sent = plat::prt_submit(r.printer, kPrintJobTitle, document);
        if (sent.printed()) {
            r.kind = JobOutcome::Kind::Printed;
            r.reason = sent.reply;
            return r;
        }
        // Status -1 stands for a missing lp command; other statuses are shown with the spooler's
        // reply, if there is one.
        r.reason = sent.status == -1 ? "NO LP COMMAND"
                                     : "LP FAILED WITH STATUS " + std::to_string(sent.status) +
                                           (sent.reply.empty() ? "" : ": " + sent.reply);
    } else {
        r.reason = "NO DEFAULT PRINTER";
    }
    file_job(document, base, r);
    return r;
}

void PRINTBMP(std::string_view file) {
    plat::Image img;
    if (!plat::img_read_bmp(plat::resolve_existing(file), img)) {
        runlog(" PRINT: BITMAP " + std::string(file) + " CANNOT BE READ - NOTHING PRINTED");
        if (DIAGSET.LAUTO) note_refused_statement("PRNT", "BITMAP " + std::string(file) + " CANNOT BE READ - NOTHING PRINTED");
        return;
    }
    // The stem names a filed job: PLOT.BMP becomes PLOT-001.PS, or the next free number.
    const std::string stem = fs::path(std::string(file)).stem().string();
    const JobOutcome r = deliver_print_job(bitmap_postscript(img, kPrintJobTitle), stem);
    switch (r.kind) {
        case JobOutcome::Kind::Printed:
            runlog(" PRINTED " + std::string(file) + " ON " + r.printer +
                   (r.reason.empty() ? "" : ": " + r.reason));
            break;
        case JobOutcome::Kind::Filed:
            runlog(" NOT PRINTED (" + r.reason + "): PRINT JOB WRITTEN AS " + r.file);
            break;
        case JobOutcome::Kind::Lost: {
            // The log gets the detailed reason, while row 0 gets a fixed text. Nothing in this
            // function deletes the bitmap, whatever the outcome.
            runlog(" NOT PRINTED (" + r.reason + "): PRINT JOB NOT WRITTEN");
            WTZLVLN(0, " PRINT FOLDER PRTFIL FULL OR NOT WRITABLE - NOTHING PRINTED, " + std::string(file) +
                           " KEPT");
            if (DIAGSET.LAUTO) note_refused_statement("PRNT", "PRINT FOLDER PRTFIL FULL OR NOT WRITABLE - NOTHING PRINTED");
            break;
        }
    }
}

}  // namespace zlv
