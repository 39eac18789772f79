// GRDOPN: making a grid file the active file.
//
// One pass of the choosing loop: take a name (history, menu choice,
// automatic-mode file or prompt), refuse a 36th file and a file already
// open, probe the version, check the header and the whole directory
// (grid_file_check.h), decide whether the grid changes, and only then give
// up the active file, walk the new one and insist on "ALAT" at " SFC".
// Everything that can refuse a file runs before unit 4 is closed, so a
// refused file leaves the active file open and its blocks untouched.
#include "gridfile/grid_open.h"

#include <algorithm>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/field_read.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_file_check.h"
#include "gridfile/grid_format.h"
#include "gridfile/grid_geometry.h"
#include "gridfile/grid_open_internal.h"
#include "gridfile/map_aux_grids.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/stand_ins.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

OpenDisplayHooks g_display_hooks;

constexpr int kUnitHistory = 31;        // "CMDS.LST", opened briefly
constexpr int32_t kProbeRecl = 100;     // record length of the version probe

// Private state of GRDOPN for the run.
struct OpenRunState {
    int32_t count = 0;                  // files opened in this run (the next file's number - 1)
    Text<60> name = Text<60>("PASS1");  // the name buffer
    int16_t last_msg = 0;               // number of the last message
};
OpenRunState g_open;

// Columns 6 to 50 of the first record of the command history: the name
// after "OPEN" and its delimiter. Blank when the history cannot be read.
std::string history_name() {
    std::string line;
    if (io::open_text(kUnitHistory, "CMDS.LST", io::Status::Old) != io::kOk) return {};
    const int st = io::read_line(kUnitHistory, line);
    io::close(kUnitHistory);
    if (st != io::kOk || line.size() <= 5) return {};
    return line.substr(5, 45);
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\0')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\0')) --b;
    return std::string(s.substr(a, b - a));
}

// Whether the first 45 characters of a slot name stand for NAME (compared
// as texts of different lengths are: the shorter blank-extended).
bool same_name45(const Text<45>& slot, const Text<60>& name) {
    for (std::size_t k = 0; k < 45; ++k) {
        const char a = slot[k] == '\0' ? ' ' : slot[k];
        const char b = name[k] == '\0' ? ' ' : name[k];
        if (a != b) return false;
    }
    for (std::size_t k = 45; k < 60; ++k)
        if (name[k] != ' ' && name[k] != '\0') return false;
    return true;
}

std::string opened_line(int32_t id, std::initializer_list<int32_t> values) {
    std::string s = " OPENED - " + grid_id_text(id).str();
    for (char& ch : s)
        if (ch == '\0') ch = ' ';  // no file yet: a zero identifier
    for (int32_t v : values) s += io::fmt_i(v, 6);
    return s;
}

// The header of the file at PATH: version probe, then the header with the
// record length of its version. Returns the message number of a failure
// (133 cannot be opened, 135 cannot be read), 0 when read.
int16_t probe_file(const std::string& path, int& version, gridfmt::Header& h) {
    const io::OpenSpec probe{.file = path, .status = io::Status::Old,
                             .access = io::Access::Direct, .form = io::Form::Unformatted,
                             .recl = kProbeRecl, .read_only = true};
    if (io::open(kUnitGridProbe, probe) != io::kOk) return 133;
    std::array<char, kProbeRecl> r{};
    int st = io::read_record(kUnitGridProbe, 1, r);
    io::close(kUnitGridProbe);
    if (st != io::kOk) return 135;
    version = gridfmt::probe_version(r);
    runlog(version == 1 ? "FILE IS VERSION 1" : "FILE IS VERSION 2");

    io::OpenSpec head = probe;
    head.recl = version == 1 ? 20 : 24;
    if (io::open(kUnitGridProbe, head) != io::kOk) return 135;
    std::array<char, 24> hr{};
    st = io::read_record(kUnitGridProbe, 1, std::span<char>(hr.data(), std::size_t(head.recl)));
    io::close(kUnitGridProbe);
    if (st != io::kOk) return 135;
    // Version 2 reads 24 bytes: the run date words are not needed here.
    std::array<char, 32> full{};
    std::copy(hr.begin(), hr.end(), full.begin());
    auto d = gridfmt::decode_header(full, version);
    if (!d) return 135;
    h = *d;
    return 0;
}

// The whole-file check before the active file is given up. A re-open whose
// cached inventory is still valid needs only the header and the extent.
GridFileCheck check_file(const std::string& path, int version, const gridfmt::Header& h,
                         bool cached) {
    GridFileCheck c;
    if (io::open(kUnitGridProbe, {.file = path, .status = io::Status::Old,
                                  .access = io::Access::Binary, .read_only = true}) != io::kOk) {
        c.why = "FILE CANNOT BE READ";
        return c;
    }
    const int64_t bytes = io::file_size(kUnitGridProbe);
    c = cached ? check_grid_extent(h, version, bytes) : check_grid_file(kUnitGridProbe, version, h, bytes);
    io::close(kUnitGridProbe);
    return c;
}

// Is the slot of the active file number a valid cache of this header?
bool cache_still_valid(const Text<60>& name, const gridfmt::Header& h) {
    const int k = GRDFILE.IFILE;
    if (k < 1 || k > kCacheSlots) return false;
    RctySlot s = read_cache_slot(k);
    return s.name == name && s.valid() && s.last == h.last && s.f == h.f && s.gsz == h.gsz &&
           s.grid_id == h.grid_id && s.xs == h.xs && s.xe == h.xe && s.ys == h.ys && s.ye == h.ye;
}

enum class Pass { Return, Again };

Pass one_pass(bool NEWFILE, int32_t& NX, int32_t& NY, std::span<float> WORK, int32_t& IER,
              int16_t row) {
    auto& gf = GRDFILE;
    auto& geo = GRDGEO;
    Text<60>& name = g_open.name;
    IER = 999;
    XSCOM.GRDCHG = false;

    // After a failure: return in menu mode, for a re-open, after -99 and in
    // automatic mode (its file would only fail again); else ask again.
    const auto after_failure = [&]() {
        if (MODEFLG.MENUON || !NEWFILE || IER == -99 || DIAGSET.LAUTO) return Pass::Return;
        name = Text<60>::blanks();
        return Pass::Again;
    };
    const auto fail = [&](int16_t msg, std::string_view insert) {
        g_open.last_msg = msg;
        WTZLVMSG(msg, insert, row, 1);
        return after_failure();
    };

    int16_t msgno = 129;
    if (NEWFILE) {
        if (name == "PASS1") {
            name = Text<60>::blanks();
            name.put(1, history_name());
        }
        if (MODEFLG.MENUON) {
            name = Text<60>::blanks();
            for (std::size_t k = 0; k < 25; ++k)
                if (FILSEL.CFSEL[k] != '\0') name[k] = FILSEL.CFSEL[k];
            if (name.blank()) {
                g_open.last_msg = 132;
                WTZLVMSG(132, "CMDS.LST", row, 1);
                return Pass::Return;
            }
            runlog(name.trimmed());
        } else {
            if (name.blank()) {
                BLZLVLN(0);
                CUZLVLN(0);
                if (DIAGSET.LAUTO) {
                    name.assign(DIAGSET.AUTOFILE);
                } else {
                    const auto& v = VERTAG;
                    plat::text_write(" " + std::string(v.VERS.view().substr(
                                               0, std::size_t(std::clamp<int32_t>(v.LVERS, 0, 13)))) +
                                     " - Input FILENAME, HELP or EXIT-->");
                    name = read_console_line(60);
                }
                for (char& c : name.c)
                    if (c == '\0') c = ' ';
                runlog(name.trimmed());
            }
            if (name.blank()) {
                if (DIAGSET.LAUTO) return fail(132, "CMDS.LST");
                return Pass::Again;
            }
            UPRCS1(name.c, 60);
            if (name == "EXIT" || name == "X") {
                IER = 9999;
                return Pass::Return;
            }
            if (name == "HELP") {
                HELP();
                name = Text<60>::blanks();
                return DIAGSET.LAUTO ? Pass::Return : Pass::Again;
            }
        }
        if (g_open.count >= kMaxGridFiles || gf.NFILES >= kMaxGridFiles)
            return fail(329, name.trimmed());
        for (int k = 1; k <= std::min<int>(gf.NFILES, kCacheSlots); ++k)
            if (same_name45(read_cache_slot_name45(k), name)) return fail(134, name.trimmed());
    } else {
        msgno = 130;
        if (gf.IFILE < 1 || gf.IFILE > kCacheSlots) return fail(133, " ");
        name = read_cache_slot(gf.IFILE).name;
    }
    if (MODEFLG.MENUON) WTZLVMSG(msgno, name.trimmed(), 2, 0);

    // Path and probe.
    const std::string path = grid_file_path(name.view());
    runlog(path);
    int version = 2;
    gridfmt::Header h;
    if (int16_t m = probe_file(path, version, h); m != 0) return fail(m, name.trimmed());
    runlog(opened_line(gf.IGRDID, {gf.IGSZ, gf.IXS, gf.IXE, gf.IYS, gf.IYE}));
    runlog(opened_line(h.grid_id, {h.gsz, h.xs, h.xe, h.ys, h.ye, h.f, h.last}));

    // Validity of the header, then of the whole file.
    if (!gridfmt::header_valid(h)) return fail(135, name.trimmed());
    const GridFileCheck c = check_file(path, version, h, !NEWFILE && cache_still_valid(name, h));
    if (!c.ok) {
        if (c.table_too_big) runlog(" MAX DIRECTORY SIZE EXCEEDED >>" + io::fmt_i(kMaxPointerTable, 10));
        runlog(" GRID FILE REFUSED: " + c.why);
        return fail(135, name.trimmed());
    }

    // Grid change against the active file's grid.
    const bool first_file = g_open.count == 0;
    if (!first_file) {
        bool changed = h.xs != geo.IGRWIN[0] || h.xe != geo.IGRWIN[1] || h.ys != geo.IGRWIN[2] ||
                       h.ye != geo.IGRWIN[3];
        if (!changed && h.grid_id != gf.IGRDID) {
            bool opened = false;
            const auto number = find_grid_letter(grid_id_text(gf.IGRDID)[3], opened);
            changed = !(opened && number);
        }
        if (changed) {
            if (SECTN.NLEV != 1 || SECTN.NTIMES != 1)
                return fail(225, NEWFILE ? "SELECT FILE" : "CHANGE FILE");
            XSCOM.GRDCHG = true;
            WTZLVMSG(128, " ", 2, 1);
        }
        io::close(kUnitGridFile);
    }
    GDSCOM.IFVERS = int16_t(version);

    NX = int32_t(h.xe) - h.xs + 1;
    NY = int32_t(h.ye) - h.ys + 1;
    if (NEWFILE) {
        ++g_open.count;
        gf.NFILES = int16_t(g_open.count);
        gf.IFILE = int16_t(g_open.count);
        FILSEL.NFOPEN = int16_t(g_open.count);
        gf.FNAME = name.view().substr(0, 45);
        gf.IDIRP = 2;
    }

    IER = 0;
    GRDDIR(name, NX, NY, WORK, GDSCOM.IFVERS, IER);
    if (IER > 0) return after_failure();

    int32_t check = 0;
    CHEKIT(Word("ALAT"), WORK, Word(" SFC"), 0, check);
    if (check != 0) {
        IER = -99;
        WTZLVMSG(316, name.trimmed(), row, 2);
        WTZLVMSG(317, " ", row, 2);
        return Pass::Return;
    }

    const auto& hooks = g_display_hooks;
    if (XSCOM.GRDCHG) {
        int32_t st = 0;
        if (hooks.area) hooks.area(999, 999, 999, st);
        IER = -1;
    } else if (first_file) {
        if (!MODEFLG.MENUON && hooks.new_frame) hooks.new_frame();
        if (hooks.area) hooks.area(999, 999, 999, IER);
    } else {
        if (hooks.read_window) hooks.read_window();
        MPFLTN1(IER);
    }
    gf.IDIRP = 2;
    return Pass::Return;
}

}  // namespace

void set_open_display_hooks(const OpenDisplayHooks& hooks) { g_display_hooks = hooks; }

std::string grid_file_path(std::string_view name) {
    const std::string n = trim(name);
    if (n.find(':') != std::string::npos || n.find('\\') != std::string::npos) return n;
    const std::string dir = trim(SETUP.DATDIR.view());
    if (dir.empty()) return n;
    return dir + "\\" + n;
}

void GRDOPN(bool NEWFILE, int32_t& NX, int32_t& NY, std::span<float> WORK, int32_t& IER) {
    trace("GRDOPN", "start");
    const int16_t row = MODEFLG.MENUON ? 2 : 1;
    g_open.name = "PASS1";
    while (one_pass(NEWFILE, NX, NY, WORK, IER, row) == Pass::Again) {
    }
    GRDFILE.NFILES = int16_t(g_open.count);
    trace("GRDOPN", "end");
}

int16_t grid_open_last_message() { return g_open.last_msg; }

void reset_grid_open_state() {
    g_open = OpenRunState{};
    detail::reset_directory_walk_state();
}

}  // namespace zlv
