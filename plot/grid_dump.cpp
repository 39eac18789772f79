// FILDMP: one grid appended to "GRIDS.OUT" as text.
#include "plot/grid_dump.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/grid_cache.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/whole_file.h"
#include "support/lost_writes.h"
#include "support/runlog.h"

namespace zlv {

namespace {

// Set at load, cleared by the first dump written: that one starts the file
// afresh.
bool g_first_dump = true;

constexpr int kValuesPerLine = 7;

// Appends a fixed-width text with NUL bytes (never-assigned texts) as blanks.
void put_text(std::string& s, std::string_view t) {
    for (char c : t) s += c == '\0' ? ' ' : c;
}

int write_crlf(const std::string& line) { return io::write_line(kUnitGridDump, line + '\r'); }

// The active file's number as one character: 0-9, then A for 10 up to Z for 35.
char file_character(int32_t ifile) {
    if (ifile >= 0 && ifile <= 9) return char('0' + ifile);
    if (ifile >= 10 && ifile <= 35) return char('A' + (ifile - 10));
    return '*';
}

// The grid identifier's four bytes as characters (as the header holds them).
std::string grid_id_text(int32_t id) {
    std::array<char, 4> b{};
    std::memcpy(b.data(), &id, 4);
    std::string s;
    put_text(s, std::string_view(b.data(), 4));
    return s;
}

// FNAME gets the first 45 characters of the active file's slot record in
// "GRIDRCTY.DAT"; when that record cannot be read FNAME stays as it is.
void refresh_file_name() {
    auto& gf = GRDFILE;
    if (gf.IFILE < 1 || !io::is_open(kUnitGridCache)) return;
    std::array<char, kCacheRecordBytes> rec{};
    if (io::read_record(kUnitGridCache, gf.IFILE, rec) != io::kOk) return;
    gf.FNAME.assign(std::string_view(rec.data(), 45));
}

// The first dump of the run replaces the file and is written whole; the
// later ones are added at its end. Between dumps the file is closed, so
// what is in it is complete.
bool open_dump_file() {
    io::OpenSpec spec;
    spec.file = kGridDumpFile;
    if (g_first_dump) {
        spec.status = io::Status::Replace;
        spec.whole = true;
    } else {
        spec.status = io::Status::Unknown;
        spec.append = true;
    }
    const int st = io::open(kUnitGridDump, spec);
    if (st != io::kOk) {
        runlog(" FILDMP: CANNOT OPEN GRIDS.OUT, STATUS " + std::to_string(st));
        report_lost_writes();
    }
    return st == io::kOk;
}

}  // namespace

std::string dump_value(float v) { return io::fmt_e(double(v), 11, 5); }

void reset_grid_dump() { g_first_dump = true; }

void FILDMP(std::span<const float> G, int32_t NX, int32_t NY, std::span<const Word> WORDS,
            std::span<const Delim> DELIMS, int32_t NWORDS, int32_t K) {
    const int64_t npts = (NX > 0 && NY > 0) ? int64_t(NX) * int64_t(NY) : 0;
    if (npts > int64_t(G.size())) {
        runlog(" FILDMP: GRID OF " + std::to_string(NX) + " BY " + std::to_string(NY) +
               " VALUES DOES NOT FIT THE WORK ARRAY - NOTHING DUMPED");
        return;
    }
    if (!open_dump_file()) return;
    const int64_t start = io::file_size(kUnitGridDump);  // a failed dump is cut off here

    const auto& fs = FLDSPEC;
    const auto& gf = GRDFILE;

    // Levels and hours of line 3, by the operators.
    Word lv1 = fs.CLVL, lv2 = Word::blanks();
    if (fs.LVLOP == 1) lv1 = fs.CLVL1;
    if (fs.LVLOP == 2) lv1 = fs.CLVL2;
    if (fs.LVLOP > 2) {
        lv1 = fs.CLVL1;
        lv2 = fs.CLVL2;
    }
    int32_t hr1 = fs.IFHR;
    if (fs.TIMOP == 1 || fs.TIMOP > 2) hr1 = fs.IFHR1;
    if (fs.TIMOP == 2) hr1 = fs.IFHR2;

    refresh_file_name();

    std::string l1 = " ";
    l1 += grid_id_text(gf.IGRDID);
    l1 += ":LVL=";
    put_text(l1, fs.CLVL.view());
    l1 += ":LYR=";
    put_text(l1, fs.CLVL1.view());
    l1 += '/';
    put_text(l1, fs.CLVL2.view());
    l1 += ":FHR=";
    l1 += io::fmt_i(fs.IFHR, 3);
    l1 += " :FHRS=";
    l1 += io::fmt_i(fs.IFHR1, 3);
    l1 += '/';
    l1 += io::fmt_i(fs.IFHR2, 3);
    l1 += "::FIL";
    l1 += file_character(gf.IFILE);
    l1 += '=';
    put_text(l1, gf.FNAME.view().substr(0, 22));

    std::string l2 = " ";
    l2 += io::fmt_i(gf.IYR, 4);
    l2 += '/';
    l2 += io::fmt_i(gf.IMO, 2);
    l2 += '/';
    l2 += io::fmt_i(gf.IDY, 2);
    l2 += '/';
    l2 += io::fmt_i(gf.IHR, 2);
    l2 += "--";
    const int64_t nlist = std::min<int64_t>({NWORDS, 13, int64_t(WORDS.size())});
    for (int64_t i = 0; i < nlist; ++i) {
        put_text(l2, WORDS[std::size_t(i)].view());
        put_text(l2, std::size_t(i) < DELIMS.size() ? DELIMS[std::size_t(i)].view()
                                                     : std::string_view(" "));
    }

    // The name of the grid: the word after the dump word, blanks when the
    // dump word ends the statement.
    Word param = Word::blanks();
    if (K >= 1 && K < NWORDS && std::size_t(K) < WORDS.size()) param = WORDS[std::size_t(K)];

    std::string l3 = " NX,NY,PARAM,LV1,LV2,HR1,HR2=";
    l3 += io::fmt_i(NX, 5);
    l3 += io::fmt_i(NY, 5);
    l3 += "  ";
    put_text(l3, param.view());
    l3 += ' ';
    put_text(l3, lv1.view());
    l3 += ' ';
    put_text(l3, lv2.view());
    l3 += io::fmt_i(hr1, 5);
    if (fs.TIMOP > 2) l3 += io::fmt_i(fs.IFHR2, 5);

    int st = write_crlf(l1);
    if (st == io::kOk) st = write_crlf(l2);
    if (st == io::kOk) st = write_crlf(l3);
    std::string line;
    line.reserve(11 * kValuesPerLine);
    for (int64_t i = 0; i < npts && st == io::kOk; ++i) {
        line += dump_value(G[std::size_t(i)]);
        if ((i + 1) % kValuesPerLine == 0 || i + 1 == npts) {
            st = write_crlf(line);
            line.clear();
        }
    }
    if (st == io::kOk) st = write_crlf(" ----END GRID----");
    const std::filesystem::path file = io::unit_path(kUnitGridDump);
    const int closed = io::close(kUnitGridDump);  // the first dump is put in place here
    if (st == io::kOk) st = closed;
    if (st == io::kOk) {
        g_first_dump = false;
    } else {
        // A first dump leaves the old file as it was; a later one that
        // could not be written completely is taken off the file's end.
        plat::note_lost_write(file);
        if (!g_first_dump && start >= 0) {
            std::error_code ec;
            std::filesystem::resize_file(file, std::uintmax_t(start), ec);
            io::files_changed(file);
        }
        runlog(" FILDMP: WRITE ERROR ON GRIDS.OUT, STATUS " + std::to_string(st));
    }
    report_lost_writes();
}

}  // namespace zlv
