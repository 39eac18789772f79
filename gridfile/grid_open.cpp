// GRDOPN: making a grid file the active file.
//
// One pass of the choosing loop, in three steps: take a name (history,
// menu choice, automatic-mode file or prompt); admit the file (refuse a
// 36th file and a file already open, probe the version, check the header
// and the whole directory (grid_file_check.h), decide whether the grid
// changes); and only then switch to it (give up the active file, walk the
// new one, insist on "ALAT" at " SFC", name the display set-up its
// caller owes).
// Everything that can refuse a file from its bytes runs before unit 4 is
// closed; what only the walk can tell (the grid letter, the catalogue, the
// caches) and the "ALAT" check come after, so a switch keeps what it gives
// up and puts it back on failure. Either way a refused file leaves the
// active file open and current. The name of the file in use, typed at the
// prompt, keeps it.
#include "gridfile/grid_open.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/directory_walk.h"
#include "gridfile/field_read.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_file_check.h"
#include "gridfile/grid_format.h"
#include "gridfile/grid_geometry.h"
#include "gridfile/grid_open_internal.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/help.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kUnitHistory = 31;        // "CMDS.LST", opened briefly
// Columns of a file name that the history, the duplicate check and the
// listings keep: a longer name is refused, never cut into another name.
constexpr std::size_t kNameColumns = 45;

// Private state of GRDOPN for the run.
struct OpenRunState {
    int32_t count = 0;                  // files opened in this run (the next file's number - 1)
    Text<60> name = Text<60>("PASS1");  // the name buffer
    int16_t last_msg = 0;               // number of the last message
    GridOpenRefusal refusal;            // what the last call refused, and why
    bool grid_changed = false;          // this pass's file changes the grid
    OpenDisplay display = OpenDisplay::None;  // what the last call's caller sets up
};
OpenRunState g_open;

// Columns 6 on of the first record of the command history: the name after
// "OPEN" and its delimiter (columns 6 to 50 hold it when it fits). Blank
// when the history cannot be read.
std::string history_name() {
    std::string line;
    if (io::open_text(kUnitHistory, "CMDS.LST", io::Status::Old) != io::kOk) return {};
    const int st = io::read_line(kUnitHistory, line);
    io::close(kUnitHistory);
    if (st != io::kOk || line.size() <= 5) return {};
    return line.substr(5);
}

// Whether a name as given ends within the name columns (blanks and NULs
// after it do not count).
bool fits_name_columns(std::string_view text) {
    const std::size_t last = text.find_last_not_of(std::string_view(" \0", 2));
    return last == std::string_view::npos || last < kNameColumns;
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

// What the probe found: the message of a failure (133 the file cannot be
// opened, 135 its header cannot be read) and why, or message 0.
struct Probe {
    int16_t msg = 0;
    std::string why;
};

// The header of the file at PATH: its size, the version probe (bytes 40 to
// 43), then the header of that version.
Probe probe_file(const std::string& path, int& version, gridfmt::Header& h) {
    const int st = io::open(kUnitGridProbe, {.file = path, .status = io::Status::Old,
                                             .access = io::Access::Binary, .read_only = true});
    if (st != io::kOk) return {133, io::status_text(st)};
    const int64_t bytes = io::file_size(kUnitGridProbe);
    std::array<char, gridfmt::kProbeBytes> r{};
    std::size_t got = 0;
    const int rs = bytes < gridfmt::kProbeBytes ? io::kEof : io::read_bytes(kUnitGridProbe, 0, r, got);
    io::close(kUnitGridProbe);
    if (bytes < gridfmt::kProbeBytes)
        return {135, "FILE HAS " + std::to_string(std::max<int64_t>(bytes, 0)) +
                         " BYTES, A HEADER NEEDS " + std::to_string(gridfmt::kProbeBytes)};
    if (rs != io::kOk || got != r.size()) return {135, "HEADER " + io::status_text(rs)};
    version = gridfmt::probe_version(r);
    runlog(version == 1 ? "FILE IS VERSION 1" : "FILE IS VERSION 2");
    auto d = gridfmt::decode_header(r, version);
    if (!d) return {135, "HEADER CANNOT BE READ"};
    h = *d;
    h.year = h.month = h.day = h.hour = 0;  // the run date words are not needed here
    return {};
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

// The text of message MSG with its insert, whole, as the run log keeps it
// (the insert alone when the message file gives no text).
std::string refusal_text(int16_t msg, std::string_view insert) {
    const std::string m = trim(message_text(msg));
    GETMSG(999, {});
    const std::string i = trim(insert);
    return m.empty() ? i : i.empty() ? m : m + " " + i;
}

// One pass of the choosing loop: how GRDOPN was called and its status.
struct PassCall {
    bool newfile;  // a new file (false: the active file again)
    bool in_section;  // a cross or time section is shown
    int16_t row;   // message row
    int32_t& ier;  // GRDOPN's status
    bool& typed;   // the name was typed at the prompt in this pass

    // After a failure: return in menu mode, for a re-open, after -99 and in
    // automatic mode (its file would only fail again); else ask again.
    Pass after_failure() const {
        if (MODEFLG.MENUON || !newfile || ier == -99 || DIAGSET.LAUTO) return Pass::Return;
        g_open.name = Text<60>::blanks();
        return Pass::Again;
    }
    // In automatic mode the message is shown without its 3-second pause:
    // nobody watches, and the open ends after this pass. The refusal goes
    // to the run log as well (LOGGED: the caller has written its line).
    Pass fail(int16_t msg, std::string_view insert, bool logged = false) const {
        g_open.last_msg = msg;
        g_open.refusal = {g_open.name.trimmed(), refusal_text(msg, insert)};
        if (!logged) runlog(" GRID FILE REFUSED: " + g_open.refusal.why);
        WTZLVMSG(msg, insert, row, DIAGSET.LAUTO ? 0 : 1);
        return after_failure();
    }
};

// A step of the pass answers how the pass ends, or nothing to go on.
using Step = std::optional<Pass>;

// ---- take the name ----------------------------------------------------------

// The name typed at the prompt, or the automatic-mode file.
void ask_name(bool& too_long, bool& typed) {
    Text<60>& name = g_open.name;
    BLZLVLN(0);
    CUZLVLN(0);
    if (DIAGSET.LAUTO) {
        name.assign(DIAGSET.AUTOFILE);
    } else {
        const auto& v = VERTAG;
        plat::text_write(" " + std::string(v.VERS.view().substr(
                                   0, std::size_t(std::clamp<int32_t>(v.LVERS, 0, 13)))) +
                         " - Input FILENAME, HELP or EXIT-->");
        const std::string line = read_console_line(60);
        too_long = !fits_name_columns(line);
        name = line;
        typed = true;
    }
    for (char& c : name.c)
        if (c == '\0') c = ' ';
    runlog(name.trimmed());
}

// The name of a new file: the history's on the first pass, then the menu
// choice, or the automatic-mode file or the answer at the prompt, with
// "EXIT", "HELP" and a name too long for the name columns answered here.
Step take_new_name(const PassCall& p) {
    Text<60>& name = g_open.name;
    bool too_long = false;  // the name given runs past the name columns
    if (name == "PASS1") {
        name = Text<60>::blanks();
        const std::string given = history_name();
        too_long = !fits_name_columns(given);
        name.put(1, given);
    }
    if (MODEFLG.MENUON) {
        name = Text<60>::blanks();
        for (std::size_t k = 0; k < 25; ++k)
            if (FILSEL.CFSEL[k] != '\0') name[k] = FILSEL.CFSEL[k];
        if (name.blank()) {
            g_open.last_msg = 132;
            WTZLVMSG(132, "CMDS.LST", p.row, 1);
            return Pass::Return;
        }
        runlog(name.trimmed());
        return std::nullopt;
    }
    if (name.blank()) ask_name(too_long, p.typed);
    if (name.blank()) {
        if (DIAGSET.LAUTO) return p.fail(132, "CMDS.LST");
        return Pass::Again;
    }
    UPRCS1(name.c, 60);
    if (name == "EXIT" || name == "X") {
        p.ier = 9999;
        return Pass::Return;
    }
    if (name == "HELP") {
        HELP();
        name = Text<60>::blanks();
        return DIAGSET.LAUTO ? Pass::Return : Pass::Again;
    }
    if (too_long) {
        runlog(" GRID FILE NAME LONGER THAN 45 CHARACTERS - NOT OPENED");
        return p.fail(133, "NAME LONGER THAN 45 CHARACTERS");
    }
    return std::nullopt;
}

// The name of the file in use typed at the prompt (after a refused file,
// for instance): the user stays with it; nothing is opened, IER 0.
Step stay_with_active(const PassCall& p, int32_t& NX, int32_t& NY) {
    const auto& gf = GRDFILE;
    if (!p.newfile || !p.typed || g_open.count == 0) return std::nullopt;
    if (gf.IFILE < 1 || gf.IFILE > std::min<int>(gf.NFILES, kCacheSlots)) return std::nullopt;
    if (!same_name45(read_cache_slot_name45(gf.IFILE), g_open.name)) return std::nullopt;
    const std::string text = " STAYING WITH THE ACTIVE FILE: " + g_open.name.trimmed();
    WTZLVLN(p.row, text);
    runlog(text);
    NX = gf.NX;
    NY = gf.NY;
    p.ier = 0;
    return Pass::Return;
}

// A re-open: the name of the active file's cache slot.
Step take_active_name(const PassCall& p) {
    const int k = GRDFILE.IFILE;
    if (k < 1 || k > kCacheSlots) return p.fail(133, " ");
    g_open.name = read_cache_slot(k).name;
    return std::nullopt;
}

Step take_name(const PassCall& p) { return p.newfile ? take_new_name(p) : take_active_name(p); }

// ---- admit the file -----------------------------------------------------------
// Everything that can refuse the file, before the active file is given up.

// The file being admitted.
struct Admitted {
    std::string path;
    int version = 2;
    gridfmt::Header h;
    bool first_file = false;  // no file was open before
};

// A new file: no 36th file, and none already open.
Step refuse_another(const PassCall& p) {
    const auto& gf = GRDFILE;
    const Text<60>& name = g_open.name;
    if (g_open.count >= kMaxGridFiles || gf.NFILES >= kMaxGridFiles)
        return p.fail(329, name.trimmed());
    for (int k = 1; k <= std::min<int>(gf.NFILES, kCacheSlots); ++k)
        if (same_name45(read_cache_slot_name45(k), name)) return p.fail(134, name.trimmed());
    return std::nullopt;
}

// A refused file: why in the run log, and on the console with the message.
Step refuse_file(const PassCall& p, int16_t msg, const std::string& why) {
    const std::string name = g_open.name.trimmed();
    runlog(" GRID FILE REFUSED: " + why + " - " + name);
    const Pass end = p.fail(msg, name + " - " + why, true);
    g_open.refusal = {name, why};
    return end;
}

// The version probe and the header, then the whole file.
Step probe_and_check(const PassCall& p, Admitted& f) {
    const auto& gf = GRDFILE;
    const Text<60>& name = g_open.name;
    f.path = grid_file_path(name.view());
    runlog(f.path);
    if (const Probe pr = probe_file(f.path, f.version, f.h); pr.msg != 0)
        return refuse_file(p, pr.msg, pr.why);
    const gridfmt::Header& h = f.h;
    runlog(opened_line(gf.IGRDID, {gf.IGSZ, gf.IXS, gf.IXE, gf.IYS, gf.IYE}));
    runlog(opened_line(h.grid_id, {h.gsz, h.xs, h.xe, h.ys, h.ye, h.f, h.last}));

    if (const GridFileCheck hc = check_grid_header(h, f.version); !hc.ok)
        return refuse_file(p, 135, hc.why);
    const GridFileCheck c =
        check_file(f.path, f.version, h, !p.newfile && cache_still_valid(name, h));
    if (!c.ok) {
        if (c.table_too_big) runlog(" MAX DIRECTORY SIZE EXCEEDED >>" + io::fmt_i(kMaxPointerTable, 10));
        return refuse_file(p, 135, c.why);
    }
    return std::nullopt;
}

// Grid change against the active file's grid: refused in a section,
// otherwise noted and announced.
Step grid_change(const PassCall& p, const Admitted& f) {
    const auto& gf = GRDFILE;
    const auto& geo = GRDGEO;
    const gridfmt::Header& h = f.h;
    bool changed = h.xs != geo.IGRWIN[0] || h.xe != geo.IGRWIN[1] || h.ys != geo.IGRWIN[2] ||
                   h.ye != geo.IGRWIN[3];
    if (!changed && h.grid_id != gf.IGRDID) {
        bool opened = false;
        const auto number = find_grid_letter(grid_id_text(gf.IGRDID)[3], opened);
        changed = !(opened && number);
    }
    if (changed) {
        if (p.in_section)
            return p.fail(225, p.newfile ? "SELECT FILE" : "CHANGE FILE");
        g_open.grid_changed = true;
        WTZLVMSG(128, " ", 2, 1);
    }
    return std::nullopt;
}

Step admit_file(const PassCall& p, Admitted& f) {
    if (p.newfile) {
        if (Step end = refuse_another(p)) return end;
    }
    if (MODEFLG.MENUON) WTZLVMSG(p.newfile ? 129 : 130, g_open.name.trimmed(), 2, 0);
    if (Step end = probe_and_check(p, f)) return end;
    f.first_file = g_open.count == 0;
    if (!f.first_file) return grid_change(p, f);
    return std::nullopt;
}

// ---- switch to it ---------------------------------------------------------------

// What a switch gives up: the blocks of the active file and the run's
// count. A switch that fails after the give-up (the walk, the catalogue or
// the "ALAT" check refused the file) puts them back and opens the active
// file again on unit 4, so the file in use stays open and current; a new
// file that failed takes no number and leaves no slot behind.
struct ActiveFile {
    GrdFile file = GRDFILE;
    GrdGeo geo = GRDGEO;
    InvCom inv = INVCOM;
    GdsCom gds = GDSCOM;
    int16_t nfopen = FILSEL.NFOPEN;
    int32_t count = g_open.count;
    // The file on unit 4 (a re-open has already set IFILE to its target,
    // so the slot number does not name it); empty when none is open.
    std::string path =
        io::is_open(kUnitGridFile) ? io::unit_path(kUnitGridFile).string() : std::string();
};

// Unit 4 on the active file again, as the walk opened it.
void reopen_active_file(const ActiveFile& a) {
    if (io::open(kUnitGridFile, {.file = a.path, .status = io::Status::Old,
                                 .access = io::Access::Direct, .form = io::Form::Unformatted,
                                 .recl = a.file.IRECL, .read_only = true}) == io::kOk)
        return;
    runlog(" ACTIVE GRID FILE CANNOT BE OPENED AGAIN: " + a.path);
    WTZLVMSG(133, a.file.FNAME.trimmed(), 1, 1);
}

void restore_active_file(const PassCall& p, const ActiveFile& a) {
    // The slot of the refused file: blank for a new file; for a re-open its
    // name stays (the listings and the switch need it) and its inventory is
    // dropped, so that the next open walks the file again.
    const int k = GRDFILE.IFILE;
    if (k >= 1 && k <= kCacheSlots && (!p.newfile || k > a.count)) {
        RctySlot dropped;
        if (!p.newfile) dropped.name = read_cache_slot(k).name;
        write_cache_slot(k, dropped);
    }
    io::close(kUnitGridFile);
    GRDFILE = a.file;
    GRDGEO = a.geo;
    INVCOM = a.inv;
    GDSCOM = a.gds;
    FILSEL.NFOPEN = a.nfopen;
    g_open.count = a.count;
    g_open.grid_changed = false;
    if (a.path.empty()) return;
    reopen_active_file(a);
    runlog(" GRID FILE NOT OPENED - THE ACTIVE FILE STAYS IN USE");
}

// The active file is given up and the admitted one counted and walked.
// False when the walk failed (IER > 0).
bool walk_file(const PassCall& p, const Admitted& f, int32_t& NX, int32_t& NY,
               std::span<float> WORK) {
    auto& gf = GRDFILE;
    const Text<60>& name = g_open.name;
    if (!f.first_file) io::close(kUnitGridFile);
    GDSCOM.IFVERS = int16_t(f.version);

    NX = int32_t(f.h.xe) - f.h.xs + 1;
    NY = int32_t(f.h.ye) - f.h.ys + 1;
    if (p.newfile) {
        ++g_open.count;
        gf.NFILES = int16_t(g_open.count);
        gf.IFILE = int16_t(g_open.count);
        FILSEL.NFOPEN = int16_t(g_open.count);
        gf.FNAME = name.view().substr(0, 45);
        gf.IDIRP = 2;
    }

    p.ier = 0;
    GRDDIR(name, NX, NY, WORK, GDSCOM.IFVERS, p.ier);
    return p.ier <= 0;
}

// The file must hold "ALAT" at " SFC"; without it IER is -99.
bool has_latitudes(const PassCall& p, std::span<float> WORK) {
    int32_t check = 0;
    CHEKIT(Word("ALAT"), WORK, Word(" SFC"), 0, check);
    if (check == 0) return true;
    p.ier = -99;
    g_open.refusal = {g_open.name.trimmed(), refusal_text(316, g_open.name.trimmed())};
    runlog(" GRID FILE REFUSED: " + g_open.refusal.why);
    // Each waits for a key, but not in automatic mode, where no key comes.
    WTZLVMSG(316, g_open.name.trimmed(), p.row, DIAGSET.LAUTO ? 0 : 2);
    WTZLVMSG(317, " ", p.row, DIAGSET.LAUTO ? 0 : 2);
    return false;
}

// The display set-up the caller owes: the area again for a changed grid
// (IER -1), the first file's frame and area, or a file on the same grid's
// read window and map fields (IER 0; the set-up gives its own status).
void owe_display(const PassCall& p, const Admitted& f) {
    if (g_open.grid_changed) {
        g_open.display = OpenDisplay::GridChanged;
        p.ier = -1;
    } else {
        g_open.display = f.first_file ? OpenDisplay::FirstFile : OpenDisplay::SameGrid;
        p.ier = 0;
    }
}

Pass switch_to(const PassCall& p, const Admitted& f, int32_t& NX, int32_t& NY,
               std::span<float> WORK) {
    const ActiveFile active;
    if (!walk_file(p, f, NX, NY, WORK)) {
        // The walk has logged why; the status says how it ended.
        g_open.refusal = {g_open.name.trimmed(), "DIRECTORY NOT READ (STATUS " + std::to_string(p.ier) + ")"};
        restore_active_file(p, active);
        return p.after_failure();
    }
    if (!has_latitudes(p, WORK)) {
        restore_active_file(p, active);
        return Pass::Return;
    }
    owe_display(p, f);
    GRDFILE.IDIRP = 2;
    return Pass::Return;
}

Pass one_pass(bool NEWFILE, bool in_section, int32_t& NX, int32_t& NY, std::span<float> WORK,
              int32_t& IER, int16_t row) {
    bool typed = false;
    const PassCall p{NEWFILE, in_section, row, IER, typed};
    IER = 999;
    g_open.grid_changed = false;
    if (Step end = take_name(p)) return *end;
    if (Step end = stay_with_active(p, NX, NY)) return *end;
    Admitted f;
    if (Step end = admit_file(p, f)) return *end;
    return switch_to(p, f, NX, NY, WORK);
}

}  // namespace

std::string grid_file_path(std::string_view name) {
    const std::string n = trim(name);
    if (plat::names_a_path(n)) return n;
    const std::string dir = trim(SETUP.DATDIR.view());
    if (dir.empty()) return n;
    return dir + "\\" + n;
}

OpenDisplay GRDOPN(bool NEWFILE, int32_t& NX, int32_t& NY, std::span<float> WORK, int32_t& IER,
                   bool in_section) {
    trace("GRDOPN", "start");
    const int16_t row = MODEFLG.MENUON ? 2 : 1;
    g_open.name = "PASS1";
    g_open.refusal = {};
    g_open.display = OpenDisplay::None;
    while (one_pass(NEWFILE, in_section, NX, NY, WORK, IER, row) == Pass::Again) {
    }
    GRDFILE.NFILES = int16_t(g_open.count);
    trace("GRDOPN", "end");
    return g_open.display;
}

void grid_open_display_done() { GRDFILE.IDIRP = 2; }

int16_t grid_open_last_message() { return g_open.last_msg; }

const GridOpenRefusal& grid_open_refusal() { return g_open.refusal; }

void reset_grid_open_state() {
    g_open = OpenRunState{};
    detail::reset_directory_walk_state();
    detail::reset_file_switch_state();
}

}  // namespace zlv
