// Start-up and shutdown of the main program.
//
// Start-up order: window, run log, page-save letters, label system, menu
// colours, logo or automatic mode, user settings, the files kept open for
// the run, the initial field request, the history reset; then the command
// loop (or the automatic sequence). Every run ends through take_exit or
// take_error_exit.
#include <algorithm>
#include <filesystem>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "control/command_line.h"
#include "control/main_program.h"
#include "control/program_hooks.h"
#include "control/startup.h"
#include "control/user_settings.h"
#include "fields/display_state.h"
#include "platform/keyboard.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/whole_file.h"
#include "platform/window.h"
#include "plot/labels.h"
#include "plot/plot_page.h"
#include "support/console.h"
#include "support/lost_writes.h"
#include "support/messages.h"
#include "support/plot_lists.h"
#include "support/refused_statements.h"
#include "support/runlog.h"
#include "support/settings_file.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kUnitStartup = 61;
constexpr int kUnitInitSpec = 31;
constexpr int kUnitMthSpecs = 62;

const std::string kBanner = "   ZELVAROX32 Release - VERSION 3.3 04/03/2007";
const std::string kVersionLine = "           Release - VERSION 3.3 04/03/2007";
const std::string kNotice = "GRIDDED MODEL OUTPUT - DISPLAY AND ANALYSIS";

std::string pad(std::string s, std::size_t n) {
    if (s.size() < n) s.resize(n, ' ');
    return s;
}

void show_logo() {
    auto& geo = SCRNGEO;
    int x = geo.IWIDTH / 2 - 311;
    int y0 = geo.IHEIGT / 2 - 177;
    if (io::open_text(kUnitStartup, "DATA\\LOGO-32.DAT", io::Status::Old) == io::kOk) {
        plat::gfx_set_color_rgb(plat::rgb(255, 255, 0));
        int drawn = 0;
        std::string line;
        for (int i = 1; i <= 22; ++i) {
            if (io::read_line(kUnitStartup, line) != io::kOk) break;
            line.resize(81, ' ');  // columns 2-81, padded; column 1 is not shown
            line.erase(0, 1);
            plat::gfx_move_to(x, y0 + 14 * i);
            plat::gfx_out_text(line);
            ++drawn;
        }
        if (drawn == 22) {
            plat::gfx_move_to(x, y0 + 322);
            plat::gfx_out_text(pad(kVersionLine, 81));
        }
        io::close(kUnitStartup);
    }
    TWAIT(-2);
    plat::gfx_set_color_rgb(plat::rgb(255, 255, 0));
    plat::gfx_move_to(x, y0);
    plat::gfx_out_text(kNotice);
    TWAIT(-2);
}

// Line 1 of "USER\INITGRID.SPC": the initial field request in fixed columns.
int read_initial_request(const std::string& line) {
    std::string t = pad(line, 32);
    auto& f = FLDSPEC;
    f.CLVL = t.substr(0, 4);
    f.CLVL1 = t.substr(4, 4);
    f.CLVL2 = t.substr(8, 4);
    int32_t v[5];
    for (int k = 0; k < 5; ++k) {
        if (!io::read_i(std::string_view(t).substr(std::size_t(12 + 4 * k), 4), v[k]))
            return io::kErrConvert;
    }
    // A forecast hour is at most three digits (the hour words hold no
    // more) and negative only as -1, -3 or -6; another value is named and
    // hour 0 used.
    for (int k = 0; k < 3; ++k) {
        const int32_t h = v[k];
        if ((h >= 0 && h <= 999) || h == -1 || h == -3 || h == -6) continue;
        runlog(" USER\\INITGRID.SPC: HOUR " + std::to_string(h) + " IS NOT A FORECAST HOUR - HOUR 0 USED");
        v[k] = 0;
    }
    f.IFHR = int16_t(v[0]);
    f.IFHR1 = int16_t(v[1]);
    f.IFHR2 = int16_t(v[2]);
    f.LVLOP = int16_t(v[3]);
    f.TIMOP = int16_t(v[4]);
    return io::kOk;
}

std::string request_log_line() {
    auto& f = FLDSPEC;
    return "LVL,BTM,TOP,IFHR,HR1,HR2,LYR?,TIM?=" + f.CLVL.str() + " " + f.CLVL1.str() + " " +
           f.CLVL2.str() + " " + io::fmt_i(f.IFHR, 3) + io::fmt_i(f.IFHR1, 3) +
           io::fmt_i(f.IFHR2, 3) + io::fmt_i(f.LVLOP, 3) + io::fmt_i(f.TIMOP, 3);
}

// Returns 0, or the status of the failing open or read.
int read_initgrid() {
    int st = io::open_text(kUnitInitSpec, "USER\\INITGRID.SPC", io::Status::Old);
    if (st != io::kOk) return st;
    std::string line;
    st = io::read_line(kUnitInitSpec, line);
    if (st == io::kOk) st = read_initial_request(line);
    if (st == io::kOk) {
        runlog(request_log_line());
        auto& r = RUNSET;
        r.CLVL0 = FLDSPEC.CLVL;
        r.CLVL10 = FLDSPEC.CLVL1;
        r.CLVL20 = FLDSPEC.CLVL2;
        r.IFHR0 = FLDSPEC.IFHR;
        r.IFHR10 = FLDSPEC.IFHR1;
        r.IFHR20 = FLDSPEC.IFHR2;
        int32_t ier = 0;
        RDPLTM(3, kUnitInitSpec, r.NPLVL, r.PLVL, r.NTIM, r.TIM, r.TINC, ier);
        st = ier;
    }
    io::close(kUnitInitSpec);
    return st;
}

void reset_history() {
    std::array<Word, kLineWords> w;
    std::array<Delim, kLineWords> d;
    CLRCMD(w, d, kLineWords);
    std::string blank = cmdrec_text(w, d);
    for (int unit : {kUnitHistory, kUnitHistoryCopy}) {
        io::open_text(unit, unit == kUnitHistory ? "CMDS.LST" : "CMDS.CPY", io::Status::Replace);
        for (int i = 0; i < 22; ++i) io::write_line(unit, blank);
        io::close(unit);
    }
}

void open_run_files() {
    io::open(23, {.file = "MPFLTN.DAT", .status = io::Status::Unknown, .access = io::Access::Direct,
                  .form = io::Form::Unformatted, .recl = 20000});
    io::open(24, {.file = "CMDS.OUT", .status = io::Status::Replace});
    io::open(29, {.file = "GRIDRCTY.DAT", .status = io::Status::Unknown,
                  .access = io::Access::Direct, .form = io::Form::Unformatted, .recl = 164});
    io::open(30, {.file = "GRIDGDS.DAT", .status = io::Status::Unknown,
                  .access = io::Access::Direct, .form = io::Form::Unformatted, .recl = 400});
}

// A run that cannot write its working folder has no run log to say why:
// the reason goes on the console (row 0, shown for 3 seconds in a window,
// where nobody could read it otherwise) and on standard error, and the run
// ends through the error exit.
[[noreturn]] void stop_unwritable(const std::string& reason) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_set_color_rgb(kRed);
    plat::text_write(" " + reason);
    if (!plat::plat_headless()) TWAIT(-3);
    io::close_all();
    plat::sys_stop("ZELVAROX32: " + reason + "\nZELVAROX32 ERROR EXIT", 1);
}

// The working folder must take the run log and the run's files.
void check_working_folder() {
    const std::string folder = plat::home_dir().string();
    if (const std::string why = plat::sys_folder_write_problem(folder); !why.empty())
        stop_unwritable("THE WORKING FOLDER " + folder + " CANNOT BE WRITTEN (" + why +
                        "): IT MUST TAKE THE RUN LOG M.OUT AND THE RUN'S FILES");
}

// Removes what writes of a killed run left: the temporary files beside
// the result files of the working folder and of its folders.
void remove_stale_temp_files() {
    namespace fs = std::filesystem;
    const fs::path home = plat::home_dir();
    int removed = plat::remove_stale_temp_files(home);
    std::error_code ec;
    for (fs::directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) removed += plat::remove_stale_temp_files(it->path());
    if (removed > 0)
        runlog(" REMOVED " + std::to_string(removed) + " TEMPORARY FILE(S) OF AN INTERRUPTED RUN");
}

}  // namespace

void GRAPHICSMODE() {
    plat::WinConfig cfg;
    cfg.title.fill(' ');
    std::string_view title = "ZELVAROX32";
    std::copy(title.begin(), title.end(), cfg.title.begin());
    cfg.title[title.size()] = '\0';
    plat::win_set_config(cfg);
    plat::win_get_config(cfg);
    SCRNGEO.IXPIX = int16_t(cfg.numxpixels - 1);
    SCRNGEO.IYPIX = int16_t(cfg.numypixels - 1);
}

void set_screen_geometry(int16_t ixpix, int16_t iypix) {
    auto& geo = SCRNGEO;
    geo.IXPIX = ixpix;
    geo.IYPIX = iypix;
    geo.IXMAX = geo.MAXX = ixpix;
    geo.IYMAX = geo.MAXY = iypix;
    geo.IWIDTH = int16_t(ixpix + 1);
    geo.IHEIGT = int16_t(iypix + 1);
    geo.ICHRW = 8;
    geo.IROW = 14;
    geo.NCOLS = geo.NCOLS2 = int16_t(geo.IWIDTH / 8);
    geo.NROWS = geo.NROWS2 = int16_t(geo.IHEIGT / 14);
}

void WRITMTH(int16_t n, int16_t nh, const Text<90>& path, const Text<4>& text,
             const std::array<Text<3>, 3>& items, std::span<const Text<3>> hours, int32_t& ier) {
    // Written whole: a failed write keeps the previous file.
    if (int st = io::open(kUnitMthSpecs, {.file = "MTHSPECS.DAT", .status = io::Status::Replace, .whole = true});
        st != io::kOk) {
        report_lost_writes();
        RDERR("WRITMTH", "MTHSPECS.DAT", int16_t(st));
        ier = 1;
        return;
    }
    io::write_line(kUnitMthSpecs, io::fmt_i(n, 2));
    io::write_line(kUnitMthSpecs, path.str().substr(0, 40));
    io::write_line(kUnitMthSpecs, text.str());
    io::write_line(kUnitMthSpecs, items[0].str() + " " + items[1].str() + " " + items[2].str());
    std::string line = io::fmt_i(nh, 2);
    for (int16_t i = 0; i < nh && std::size_t(i) < hours.size(); ++i) {
        line += " " + hours[std::size_t(i)].str();
    }
    io::write_line(kUnitMthSpecs, line);
    ier = io::close(kUnitMthSpecs) == io::kOk ? 0 : 1;
    report_lost_writes();
}

void ISENT_SV(int32_t& ier) {
    ier = 0;
    if (GRDFILE.IFILE <= 0) return;
    // The file name as recorded in its slot of the grid-file cache.
    std::array<char, 164> rec{};
    std::string name;
    if (io::read_record(29, GRDFILE.IFILE, rec) == io::kOk) {
        name.assign(rec.data(), 60);
        std::replace(name.begin(), name.end(), '\0', ' ');
    }
    std::size_t a = name.find_first_not_of(' ');
    name = (a == std::string::npos) ? std::string() : name.substr(a);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    Text<90> path;
    if (plat::names_a_path(name)) {
        path = name;
    } else {
        path = SETUP.DATDIR.trimmed() + "\\" + name;
    }
    std::array<Text<3>, 3> items{Text<3>::blanks(), Text<3>::blanks(), Text<3>::blanks()};
    std::array<Text<3>, 1> hours{Text<3>(io::fmt_i(FLDSPEC.IFHR, 3))};
    WRITMTH(3, 1, path, Text<4>::blanks(), items, hours, ier);
}

namespace {

// What standard error says of a failed end: the files not written and the
// statements refused in automatic mode, the reasons noted for the end, and
// the stop text. Empty for a run that did all it was asked.
std::string failed_end_text(bool failed) {
    std::string why;
    if (DIAGSET.LAUTO && !lost_write_names().empty())
        why += "FILES NOT WRITTEN: " + lost_write_names() + "\n";
    if (DIAGSET.LAUTO && refused_statement_count() > 0)
        why += "STATEMENTS REFUSED: " + std::to_string(refused_statement_count()) + " (SEE M.OUT)\n";
    why += exit_reason_lines();
    if (!failed && why.empty()) return {};
    // An end whose reason nobody noted still says where to look.
    if (why.empty()) why = "ZELVAROX32: THE RUN ENDED FAILED (SEE M.OUT)\n";
    return why + "ZELVAROX32 ERROR EXIT";
}

}  // namespace

void take_exit(LoopState& s) {
    plat::text_clear(0);
    // A listing (998) and a switch to a file on another grid (99) end their
    // statements with a status of their own; neither is a failure of the run.
    if (s.IERRM == 998 || s.IERRM == 99) s.IERRM = 0;
    if (s.IERRM == 0) {
        int32_t ier = 0;
        ISENT_SV(ier);
    }
    report_lost_writes();
    runlog("ZELVAROX32 ENDING - GOODBYE");
    io::close_all();
    report_lost_writes();  // the files closed last; on the console only
    // Automatic mode ends as failed when a result file could not be written
    // or a statement was refused (its reason is in the run log); this is
    // said also when the run ends failed for another reason.
    const std::string text = failed_end_text(s.IERRM != 0);
    plat::sys_stop(text, text.empty() ? 0 : 1);
}

void take_error_exit(LoopState& s) {
    s.IERRM = 1;
    io::close(kUnitStartup);
    report_lost_writes();
    runlog("ZELVAROX32 ENDING - GOODBYE");
    io::close_all();
    report_lost_writes();
    plat::sys_stop(failed_end_text(true), 1);
}

namespace {

// Whether an argument fits its 44-character field (blanks after it do not
// count).
bool fits_automatic_field(std::string_view arg) {
    const std::size_t last = arg.find_last_not_of(' ');
    return last == std::string_view::npos || last < DIAGSET.AUTOFILE.size();
}

}  // namespace

void automatic_step(LoopState& s, std::span<float> g) {
    std::size_t n = s.args.size();
    std::size_t i = s.next_arg;
    // An argument longer than its field is never cut into the name of
    // another file: a grid file is passed over (as one that cannot be
    // opened), the macro is not run and the run ends as failed.
    while (i <= n && !fits_automatic_field(s.args[i - 1])) {
        runlog((i < n ? "ZELVAROX32 AUTOFILE = " : "ZELVAROX32 AUTOMACRO = ") + s.args[i - 1]);
        runlog(i < n ? " NAME LONGER THAN 44 CHARACTERS - PASSED OVER"
                     : " NAME LONGER THAN 44 CHARACTERS - MACRO NOT RUN");
        WTZLVMSG(i < n ? 133 : 282, "NAME LONGER THAN 44 CHARACTERS", 1, 1);
        if (i == n) {
            s.argument_refused = true;
            note_exit_reason("MACRO NAME LONGER THAN 44 CHARACTERS - MACRO NOT RUN: " + s.args[i - 1]);
        }
        s.next_arg = ++i;
    }
    if (i < n) {
        DIAGSET.AUTOFILE = s.args[i - 1];
        runlog("ZELVAROX32 AUTOFILE = " + s.args[i - 1]);
        s.next_arg = i + 1;
        s.NPASS = 0;
        // The open of the file before, if it failed, has said so; the pass
        // of this file starts without the loop's pause after a failure.
        s.IERRM = 0;
    } else if (i == n) {
        const std::string& arg = s.args[i - 1];
        DIAGSET.AUTOMACRO = arg;
        runlog("ZELVAROX32 AUTOMACRO = " + arg);
        s.next_arg = i + 1;
        s.CMDLIN[0] = std::string_view(DIAGSET.AUTOMACRO.view()).substr(0, 4);
        // A macro named by a path is opened at that path; a plain name is a
        // macro word, looked up in MACROS\.
        s.macro_path = plat::names_a_path(arg) ? DIAGSET.AUTOMACRO.trimmed() : std::string();
        PLTSTAT.ICOLOR = -1;
        start_macro_now(s, g, Delim(":"));
    } else {
        if (s.argument_refused && s.IERRM == 0) s.IERRM = 1;
        take_exit(s);
    }
}

void ZELVAROX32() {
    LoopState s;
    for (int i = 1; i <= plat::sys_arg_count(); ++i) s.args.push_back(plat::sys_get_arg(i));
    const GridStackStorage grid_stack = make_grid_stack();
    std::span<float> g(grid_stack.get(), kGridStackSize);

    try {
        // 1. run-time and run flags
        plat::sys_runtime_start();
        plat::install_ending_signal_handlers();
        install_program_hooks();
        DBGCOM.IDEBUG = 0;
        DIAGSET.LWORLD = false;
        DIAGSET.LAUTO = false;
        DIAGSET.LVTMP = false;
        DIAGSET.ISHEARFLG = 0;
        DIAGSET.LOTHER = false;
        DIAGSET.IPARCL = 1;
        DIAGSET.ISTBOK = 1;

        // 2. the window and its font
        GRAPHICSMODE();
        plat::win_set_exit_mode(2);
        DIAGSET.LFULG = false;
        DIAGSET.LONECT = false;
        plat::win_select_font("h12w8");

        // 3. screen geometry and display state
        set_screen_geometry(SCRNGEO.IXPIX, SCRNGEO.IYPIX);
        RUNSET.ITMSRC = 1;
        RUNSET.ILVSRC = 1;
        SECTN.IDSPMD = 1;
        SECTN.AREACH = true;
        SECTN.XSDEF = SECTN.TSDEF = SECTN.MAPRDR = false;
        RUNSET.IOVCLR = 0;

        // 4. the run log, in a working folder that can be written
        check_working_folder();
        if (int st = io::open(kUnitRunLog, {.file = "M.OUT", .status = io::Status::Replace}); st != io::kOk)
            stop_unwritable("THE RUN LOG M.OUT CANNOT BE WRITTEN IN " + plat::home_dir().string() +
                            " (STATUS " + std::to_string(st) + ")");
        runlog(pad(kBanner, 81));
        runlog("ZELVAROX32 STARTING - HELLO");
        runlog("FONT TYPE = " + pad(std::string(plat::win_font_face()), 32).substr(0, 32));
        remove_stale_temp_files();

        // 5. deleted-record marker
        MAPFILE.LDELM = int16_t(MAPFILE.DELMRK.trimmed_length());

        // 6. page-save option letters from message 59; none when the message
        // file could not give it (GETMSG has said why), so that no word
        // splitting error waits for a key about a message never read
        GETMSG(59, RUNSET.CBUF.c);
        std::array<char, 5 * 12> words{};
        char perr = '0';
        if (RUNSET.CBUF.blank()) words.fill(' ');
        else PARSE1(RUNSET.CBUF.view(), 78, 5, 12, words, perr);
        for (std::size_t k = 0; k < 5; ++k) {
            PRTSET.POPTW[k] = std::string_view(words.data() + 12 * k, 12);
            PRTSET.POPTL[k] = std::string_view(words.data() + 12 * k, 1);
        }

        // 7. the label system
        std::array<int32_t, 15> lblwork{};
        int32_t lblst = 0;
        LBINIT(lblwork, lblst);
        if (lblst != 0) {
            s.IERRM = lblst;
            note_exit_reason("THE LABEL SYSTEM CANNOT BE SET UP (STATUS " + std::to_string(lblst) + ", SEE M.OUT)");
            take_exit(s);
        }

        // 8. menu colours (read, not used further)
        int st = io::open_text(kUnitStartup, "USER\\MNUCLR.DAT", io::Status::Old);
        if (st != io::kOk) {
            RDERR("ZELVAROX", "USER\\MNUCLR.DAT", int16_t(st));
            note_exit_reason(rderr_log_line("ZELVAROX", "USER\\MNUCLR.DAT", int16_t(st)));
            take_error_exit(s);
        }
        int16_t perr16 = 0;
        POSFIL("MNUCLR.DAT  ", kUnitStartup, 6, perr16);
        if (perr16 != 0) {
            note_exit_reason("USER\\MNUCLR.DAT CANNOT BE POSITIONED (SEE M.OUT)");
            take_error_exit(s);
        }
        int32_t colors[2] = {0, 0};
        st = io::list_read(kUnitStartup, {&colors[0], &colors[1]});
        if (st != io::kOk) {
            RDERR("ZELVAROX", "USER\\MNUCLR.DAT", int16_t(st));
            note_exit_reason(rderr_log_line("ZELVAROX", "USER\\MNUCLR.DAT", int16_t(st)));
            take_error_exit(s);
        }
        io::close(kUnitStartup);

        // 9. automatic mode or the logo
        if (!s.args.empty()) {
            runlog("ZELVAROX32 IN AUTOMATIC MODE ");
            DIAGSET.LAUTO = true;
        } else {
            show_logo();
        }

        // 10, 11. user settings
        UserSettings u;
        read_user_settings(s, u);
        apply_user_settings(s, u);
        // The command-mode page option records its page from the start, as
        // choosing it with "POPT" does, so that a print finds it.
        if (!PRTSET.POPTC.blank() && PRTSET.POPTC == PRTSET.POPTL[4]) DRWPAG(PRTSET.CPRTPG);

        // 12. the files kept open for the run
        CLRCMD(s.CMDLIN, s.DLMLIN, kLineWords);
        open_run_files();

        // 13. the initial field request and the plot lists
        st = read_initgrid();
        if (st != io::kOk) {
            s.IERRM = 1;
            RDERR("ZELVAROX", "USER\\INITGRID.SPC", int16_t(st));
            note_exit_reason(rderr_log_line("ZELVAROX", "USER\\INITGRID.SPC", int16_t(st)));
            take_exit(s);
        }
        RUNSET.IFHRP = FLDSPEC.IFHR;
        RUNSET.CLVLP = FLDSPEC.CLVL;

        // 14. the command history
        reset_history();

        // 15. automatic sequence or the command loop
        if (DIAGSET.LAUTO) automatic_step(s, g);
        command_loop(s, g);
    } catch (const plat::KeySourceEnded& e) {
        runlog(std::string("ZELVAROX32: KEYBOARD INPUT ENDED - ") + e.what());
        note_exit_reason(std::string("KEYBOARD INPUT ENDED - ") + e.what());
        take_error_exit(s);
    }
}

}  // namespace zlv
