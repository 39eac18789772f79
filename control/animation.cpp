// Animation: frames built by running a typed line or a macro once per frame,
// saved as numbered bitmaps of the whole window, then played in a loop that
// the keyboard reader's ring controls, and deleted at the end.
//
// While an animation runs, the keyboard is read only by the reader thread
// (support/peek_keys); the loops here take keys from its ring between
// frames. When the key source has ended (a batch run), the frames are built,
// played once and deleted: nobody is there to stop the loop.
#include "control/animation.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/constants.h"
#include "control/alias.h"
#include "control/command_line.h"
#include "control/grid_words.h"
#include "control/interpreter.h"
#include "control/statement_refusals.h"
#include "fields/display_state.h"
#include "gridfile/level_hour_lists.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/labels.h"
#include "support/console.h"
#include "support/lost_writes.h"
#include "support/messages.h"
#include "support/peek_keys.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int kUnitMacro = 26;
constexpr int kMaxAttempts = 1000;
constexpr int kMaxHours = 1000;
constexpr int kPassPauseMs = 500;
constexpr int kKeyWaitMs = 10;  // the stepping's wait for the next key
constexpr int kScanUp = 72, kScanDown = 80;

constexpr std::string_view kBuilding = "BUILDING ANIMATION...PLEASE WAIT.   TO STOP, PRESS (S)";
constexpr std::string_view kHelpLine =
    "(S)STOP,(UP-ARROW)SPEED UP,(DN-ARROW)SLOW DOWN,(F)STEP FWD,(B)STEP BACK (L)TO LOOP";

bool animation_word(const Word& w) { return w == "ANIM" || w == "ANMA" || w == "ANFA"; }

bool untokenised_word(const Word& w) {
    static const char* const kWords[] = {"TSCI", "XSCI", "TSCT", "XSCT", "AREA", "BSMP"};
    for (const char* k : kWords)
        if (w == k) return true;
    return false;
}

void top_row(std::string_view text) {
    plat::text_set_color_rgb(kYellow);
    WTZLVLN(0, text);
}

// How the lines of one frame ended.
enum class FrameEnd {
    Done,       // the frame's lines ran out or its end word came
    Building,   // the building ends (end of the macro, "OPEN", "STOP COMMAND")
    Finish,     // the animation ends without playing (an exit word, FINDIT's ends)
};

struct Builder {
    std::span<float> g;
    std::span<Word> cmdlin;
    std::span<Delim> dlmlin;
    int32_t& nxm;
    int32_t& nym;
    int32_t lcmdfl;
    int16_t& kanim;
    int32_t nlines;
    std::vector<Word> typed_words;
    std::vector<Delim> typed_delims;
    int32_t loopf = 0;
    int32_t status = 0;
    std::array<Word, kGroupWords> cmdgrp{};
    std::array<Delim, kGroupWords> dlmgrp{};
    bool hour_list = false;   // one frame per hour of the file's hour list
    std::string macro_name{};  // the macro open on unit 26 ("" for a typed line)
    int32_t macro_line = 0;   // lines read since the macro was last rewound

    // A field an hour lacks drops that hour's frame by design; a statement
    // that fails so at every hour tried, or that fails for any other
    // reason, did less than asked and counts in an automatic run.
    struct Unfound {
        std::string text, why;
    };
    std::vector<Unfound> unfound{};
    std::set<std::string> done{};  // statements that ran through at some hour

    void count(const std::string& text, const StatementMark& mark, int32_t st) {
        if (st == 0) {
            done.insert(text);
            return;
        }
        const std::string shown = message_since(mark);
        if (hour_list && DIAGSET.LAUTO && refused_statement_count() == mark.refused &&
            is_not_found_message(shown)) {
            unfound.push_back({text, shown});
            return;
        }
        count_failed_statement(text, mark, st);
    }

    // At the end of the building: the fields not found at any hour.
    void count_unfound() {
        for (const Unfound& u : unfound)
            if (!done.contains(u.text))
                note_refused_statement(u.text, u.why + " - AT EVERY HOUR OF THE ANIMATION");
        unfound.clear();
    }

    void rewind_macro() {
        io::rewind(kUnitMacro);
        macro_line = 0;
    }

    // Runs the statements of the line from the last to the first; false
    // when the animation is to end.
    bool run_statements() {
        bool go_on = true;
        for_each_statement(cmdlin, dlmlin, cmdgrp, dlmgrp, [&](int32_t m) {
            const std::string text = statement_as_written(cmdgrp, dlmgrp, m);
            int32_t ncmgrp = 0;
            ALIAS(cmdgrp, dlmgrp, kGroupWords, m, ncmgrp);
            if (is_exit_word(cmdlin[0])) return go_on = false;
            int32_t ier = 0;
            // The read window a statement run before set up (THN#, AREA).
            nxm = GRDFILE.NX;
            nym = GRDFILE.NY;
            const StatementMark mark;
            FINDIT(cmdgrp, dlmgrp, ncmgrp, g, nxm, nym, ier);
            if (ier == -99 || ier == 9999) return go_on = false;
            if (ier >= 0) {
                status = ier;
                count(text, mark, ier);
                return false;
            }
            ier = lcmdfl;
            DOIT(cmdgrp, dlmgrp, ncmgrp, cmdlin, dlmlin, g, nxm, nym, ier);
            report_lost_writes();
            status = ier;
            count(text, mark, ier);
            if (ier != 0) return false;
            CLRCMD(std::span<Word>(cmdgrp).first(std::size_t(std::max<int32_t>(ncmgrp, 0))),
                   std::span<Delim>(dlmgrp).first(std::size_t(std::max<int32_t>(ncmgrp, 0))),
                   ncmgrp);
            return true;
        });
        return go_on;
    }

    // The next line of the frame into CMDLIN; false at the end of the macro.
    bool next_line() {
        if (lcmdfl != 1) {
            std::copy(typed_words.begin(), typed_words.end(), cmdlin.begin());
            std::copy(typed_delims.begin(), typed_delims.end(), dlmlin.begin());
            return true;
        }
        std::string text;
        if (io::read_line(kUnitMacro, text) != io::kOk) return false;
        ++macro_line;
        parse_cmdrec(text, cmdlin, dlmlin);
        note_cut_macro_line(macro_name, macro_line, text);
        upper_case_line(cmdlin, dlmlin);
        if (cmdlin[0].starts_with("TXT") || cmdlin[0].starts_with("LTX")) return true;
        // An untokenised line keeps its columns up to the end of its
        // statement, as in the command loop.
        if (untokenised_word(cmdlin[0])) {
            cut_after_untokenised_statement(cmdlin, dlmlin);
        } else {
            CHSTRP(cmdlin, dlmlin, cmdlin, dlmlin, int32_t(cmdlin.size()));
            if (CHSTRP_dropped_words())
                note_dropped_macro_words(macro_name, macro_line, cmdlin[cmdlin.size() - 1]);
        }
        return true;
    }

    FrameEnd frame() {
        status = 0;
        for (int32_t l = 1; l <= nlines; ++l) {
            if (!next_line()) {
                io::close(kUnitMacro);
                lcmdfl_closed = true;
                return FrameEnd::Building;
            }
            const Word w1 = cmdlin[0];
            if (lcmdfl == 1 && w1 == "OPEN") {
                WTZLVMSG(244, " ", 0, 1);
                if (DIAGSET.LAUTO) note_refused_statement("OPEN", message_text(244));
                return FrameEnd::Building;
            }
            if (animation_word(w1)) {
                kanim = w1 == "ANIM" ? 1 : w1 == "ANMA" ? 2 : 3;
                status = 1;
                continue;
            }
            if (w1 == "ENDA" || (w1 == "STOP" && cmdlin[1] == "ANIM")) {
                kanim = 0;
                status = 1;
                return FrameEnd::Done;
            }
            if (kanim == 0) {
                status = 1;
                return FrameEnd::Done;
            }
            if (w1 == "STOP" && (cmdlin[1] == "COMM" || cmdlin[2] == "MAND"))
                return FrameEnd::Building;
            if (w1 == "LOOP") {
                loopf = 1;
                status = 1;
                continue;
            }
            if (w1 == "ENDL" || (w1 == "STOP" && cmdlin[1] == "LOOP")) {
                loopf = 0;
                if (kanim != 3 && lcmdfl == 1) rewind_macro();
                return FrameEnd::Done;
            }
            if (lcmdfl == 1 && loopf != 1) return FrameEnd::Done;
            runlog(" " + cmdrec_text(cmdlin, dlmlin));
            nxm = GRDFILE.NX;
            nym = GRDFILE.NY;
            Word& first = cmdlin[0];
            if (first == "TUTR") first = "TEXT";
            if (first == "HELP" || first == "HLPX" || first == "TEXT" || first.starts_with("TXT")) {
                const std::string text = statement_as_written(cmdlin, dlmlin, int32_t(cmdlin.size()));
                const StatementMark mark;
                int32_t ier = lcmdfl;
                DOIT(cmdlin, dlmlin, int32_t(cmdlin.size()), cmdlin, dlmlin, g, nxm, nym, ier);
                report_lost_writes();
                status = ier;
                count_failed_statement(text, mark, ier);
            } else if (is_exit_word(first) || !run_statements()) {
                return FrameEnd::Finish;
            }
        }
        return FrameEnd::Done;
    }

    bool lcmdfl_closed = false;
};

// The hour texts of "CURRTIM.DSP"; false (after the message) when the list
// cannot be read.
bool read_hours(std::vector<Word>& hours) {
    runlog("ANIMATION: READING - CURRTIM.DSP");
    const int st = read_list_file("CURRTIM.DSP", hours);
    if (st != io::kOk) return false;
    if (hours.size() > std::size_t(kMaxHours)) hours.resize(std::size_t(kMaxHours));
    std::string line = "ANIMATION: CTIMFLD = ";
    for (const Word& h : hours) line += h.str();
    runlog(line);
    return true;
}

void delete_frames(int stored) {
    for (int k = 1; k <= stored; ++k) {
        std::error_code ec;
        std::filesystem::remove(animation_frame_name(k), ec);  // a frame already gone is skipped
    }
}

// Waits for the next key of the ring; false when the reader has stopped
// (or its source ended) and no key is left.
bool wait_key(int32_t& key, int16_t& kind) {
    for (;;) {
        if (USERPEEKCHAR()) {
            MTDIRIKEYS(key, kind);
            return true;
        }
        if (peek_stopped() || peek_input_ended()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kKeyWaitMs));
    }
}

bool show_frame(int k) {
    return plat::img_load_bmp(animation_frame_name(k), 0, 0);
}

// The play loop over the stored frames until the reader stops.
void play(PlayState& p) {
    for (;;) {
        if (!p.stepping) {
            for (int i = 1; i <= p.frames && !p.stepping; ++i) {
                show_frame(i);
                plat::sys_sleep_ms(p.delay_ms);
                if (peek_stopped()) return;
                if (USERPEEKCHAR()) {
                    int32_t key = 0;
                    int16_t kind = 0;
                    MTDIRIKEYS(key, kind);
                    play_key(p, key, kind, false);
                }
            }
            if (!p.stepping) {
                plat::sys_sleep_ms(kPassPauseMs);
                if (peek_stopped()) return;
                if (USERPEEKCHAR()) {
                    int32_t key = 0;
                    int16_t kind = 0;
                    MTDIRIKEYS(key, kind);
                    play_key(p, key, kind, true);
                } else if (peek_input_ended()) {
                    return;  // played once; no keys will come
                }
            }
            p.shown = 1;
            continue;
        }
        show_frame(p.shown);
        int32_t key = 0;
        int16_t kind = 0;
        if (!wait_key(key, kind)) return;
        if (step_key(p, key, kind)) p.shown = 1;
    }
}

}  // namespace

std::string animation_frame_name(int k) {
    return plat::map_path("\\ZELVAROX32\\ANIMATE\\" + io::fmt_i(k, 3) + ".BMP").string();
}

void play_key(PlayState& p, int32_t key, int16_t kind, bool pause) {
    const int step = pause ? 1 : 10;
    if (kind == 1 && key == kScanDown) {
        p.delay_ms += step;
    } else if (kind == 1 && key == kScanUp) {
        p.delay_ms = std::max(p.delay_ms - step, 0);
    } else if (kind == 0 && (key == 'f' || key == 'F' || key == 'b' || key == 'B')) {
        p.stepping = true;
        p.shown = 1;
    }
}

bool step_key(PlayState& p, int32_t key, int16_t kind) {
    if (kind != 0 || p.frames < 1) return false;
    if (key == 'f' || key == 'F') {
        p.shown = p.shown >= p.frames ? 1 : p.shown + 1;
    } else if (key == 'b' || key == 'B') {
        p.shown = p.shown <= 1 ? p.frames : p.shown - 1;
    } else if (key == 'l' || key == 'L') {
        p.stepping = false;
        return true;
    }
    return false;
}

void ANIMATION(std::span<float> g, std::span<Word> cmdlin, std::span<Delim> dlmlin,
               int32_t& nx, int32_t& ny, int32_t& lcmdfl, int16_t& kanim, int32_t& nlines) {
    if (lcmdfl == 1) io::rewind(kUnitMacro);
    if (SECTN.NTIMES > 1) {
        top_row("TIME SECTION MODE...UNABLE TO ANIMATE");
        TWAIT(3);
        return;
    }
    int stored = 0;
    // However the animation ends (also through an exception out of a
    // frame), the hour override ends, the reader stops and the frames go.
    struct Finish {
        int& stored;
        ~Finish() {
            ANIMOV.IAFRM = 0;
            PEEKEND();
            delete_frames(stored);
        }
    } finish_guard{stored};
    PEEKSTART();
    if (kanim == 1 || kanim == 2) ANIMOV.IAFRM = 1;
    ANIMOV.IAOFF = int16_t(lcmdfl);

    Builder b{g, cmdlin, dlmlin, nx, ny, lcmdfl, kanim, std::max<int32_t>(nlines, 1), {}, {}};
    b.typed_words.assign(cmdlin.begin(), cmdlin.end());
    b.typed_delims.assign(dlmlin.begin(), dlmlin.end());
    b.hour_list = kanim == 1 || kanim == 2;
    if (lcmdfl == 1) b.macro_name = io::unit_path(kUnitMacro).stem().string();

    bool finish = false;
    std::vector<Word> hours;
    const bool hour_list = kanim == 1 || kanim == 2;
    if (hour_list && !read_hours(hours)) finish = true;

    bool building = !finish;
    std::size_t j = 0;  // the hour of the attempt
    for (int attempt = 1; building && attempt <= kMaxAttempts; ++attempt) {
        if (hour_list) {
            ++j;
            if (j > hours.size()) break;
            int32_t hour = 0;
            if (!io::read_i(hours[j - 1].view().substr(0, 3), hour)) break;
            FLDSPEC.IFHR = int16_t(hour);
            if (ANIMOV.IAFRM == 1) ANIMOV.IAHOUR = FLDSPEC.IFHR;
        } else if (kanim == 0) {
            break;  // no hour list to go on with
        }
        PLTSTAT.NPLOT = 1;
        PLTSTAT.ICOLOR = 0;
        CLRSCRN();
        top_row(kBuilding);
        runlog("ANIMATION: IFHXXX = " + io::fmt_i(FLDSPEC.IFHR, 4));

        const FrameEnd end = b.frame();
        if (end == FrameEnd::Finish) {
            finish = true;
            break;
        }
        if (end == FrameEnd::Done && b.status == 0) {
            if (stored >= kMaxAnimationFrames) {
                top_row("ANIMATION HOLDS AT MOST 999 FRAMES - THE REST ARE LEFT OUT");
                TWAIT(3);
                break;
            }
            runlog("ANIMATION: STORE THE IMAGE");
            plat::gfx_set_color_rgb(kYellow);
            plat::gfx_move_to(16, 1);
            plat::gfx_out_text(kHelpLine);
            const int k = stored + 1;
            if (!plat::img_save_bmp(animation_frame_name(k), 0, 0, SCRNGEO.IWIDTH - 1,
                                    SCRNGEO.IHEIGT - 1)) {
                std::error_code ec;
                std::filesystem::remove(animation_frame_name(k), ec);
                runlog(" ANIMATION: FRAME " + io::fmt_i(k, 3) + " COULD NOT BE WRITTEN");
                top_row("ANIMATION FRAME COULD NOT BE WRITTEN - BUILDING STOPS");
                TWAIT(3);
                break;
            }
            stored = k;
            top_row(kBuilding);
            TWAIT(-1);
            REWLBL();
        }
        if (end == FrameEnd::Building) break;
        if (peek_stopped()) {
            finish = true;
            break;
        }
        if (USERPEEKCHAR()) {
            int32_t key = 0;
            int16_t kind = 0;
            MTDIRIKEYS(key, kind);
            if (kind == 0 && (key == 's' || key == 'S')) {
                finish = true;
                break;
            }
        }
    }

    b.count_unfound();

    if (!finish) {
        if (lcmdfl == 1 && !b.lcmdfl_closed) io::close(kUnitMacro);
        runlog("ANIMATION: EXECUTE THE ANIMATION LOOP");
        io::flush(kUnitRunLog);  // the log is current while the frames play
        if (stored == 0) {
            top_row("NO ANIMATION BUILT");
        } else {
            // The frames carry the control row as graphics text; the
            // terminal of a headless run gets it as the window shows it.
            plat::text_echo(kHelpLine);
            PlayState p;
            p.frames = stored;
            play(p);
        }
    }
}

}  // namespace zlv
