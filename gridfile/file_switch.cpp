// The file switch (REOPEN) and the list of opened files (LSTFIL).
//
// Every file opened in the run keeps its number, the number of its slot in
// "GRIDRCTY.DAT" (grid_cache.h). The switch makes another number active and
// hands it to GRDOPN as a re-open, which takes the slot's cached inventory
// instead of walking the directory again. A file word is four characters:
// "F", "I", the mode and the count n (char_value: "1".."9", "A".."Z").
//
// Blocks read: GRDFILE (IFILE, NFILES), MODEFLG (MENUON); written: IFILE.
#include "gridfile/file_switch.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/field_listing.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_open.h"
#include "gridfile/grid_open_internal.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int32_t kGridChanged = 99;   // REOPEN's status when the grid changed
constexpr int32_t kIllegalWord = 999;

constexpr std::size_t kListedName = 40;  // characters of a name in the listing

// Private state of the switch for the run.
struct SwitchRunState {
    int32_t previous = 0;  // target of the last switch (0: none yet)
};
SwitchRunState g_switch;

// "SFIL": the file word typed at the prompt row, in upper case.
Word asked_file_word() {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(std::string(48, ' ') + "____");
    CUZLVLN(0);
    plat::text_write(" INPUT DESIRED FILE NUMBER (e.g.,FIL1,FIL2,...):");
    Word w(read_console_line(4));
    UPRCAS(std::span<Word>(&w, 1), 1);
    return w;
}

// The character that names file k in the file words: "1".."9", "A".."Z".
char file_character(int32_t k) { return k <= 9 ? char('0' + k) : char('A' + (k - 10)); }

}  // namespace

std::optional<int32_t> file_switch_target(const Word& cmd, int32_t ifile, int32_t nfiles,
                                          int32_t previous) {
    std::array<char, 4> ch{};
    std::array<int16_t, 4> vals{};
    CCHSUB(cmd, ch, vals);
    const int32_t n = vals[3];
    if (ch[0] != 'F' || ch[1] != 'I' || n < 1 || n > kMaxGridFiles) return std::nullopt;
    int32_t target = previous;
    if (ch[2] == 'L') target = n;
    if (ch[2] == '+') target = ifile + n;
    if (ch[2] == '-') target = ifile - n;
    if (target < 1) target = 1;
    if (target > nfiles) target = nfiles;
    return target;
}

FileSwitch REOPEN(Word CMD, std::span<float> WORK, int32_t& IER, bool in_section) {
    trace("REOPEN", "start");
    auto& gf = GRDFILE;
    if (CMD == "SFIL") CMD = asked_file_word();
    const std::optional<int32_t> target =
        file_switch_target(CMD, gf.IFILE, gf.NFILES, g_switch.previous);
    if (!target) {
        IER = kIllegalWord;
        WTZLVLN(1, " ILLEGAL COMMAND TO CHANGE FORECAST FILE:  " + CMD.str());
        trace("REOPEN", "end");
        return {};
    }
    g_switch.previous = *target;
    if (*target == gf.IFILE) {
        trace("REOPEN", "end");
        return {};
    }

    FileSwitch fs{.opened = true, .before = gf.IFILE};
    gf.IFILE = int16_t(*target);
    int32_t nx = 0, ny = 0;
    fs.display = GRDOPN(false, nx, ny, WORK, fs.status, in_section);
    trace("REOPEN", "end");
    return fs;
}

bool file_switch_kept(const FileSwitch& fs, int32_t& IER) {
    if (fs.status <= 0 && fs.status != -99) return true;
    // The open has shown why and kept the previous file in use.
    GRDFILE.IFILE = fs.before;
    IER = fs.status;
    return false;
}

void list_switched_file(const FileSwitch& fs, std::span<float> WORK, int32_t& IER) {
    IER = fs.status == -1 ? kGridChanged : fs.status;
    if (MODEFLG.MENUON || IER == kGridChanged) {
        int32_t listed = 0;
        MGRDLST(WORK, listed);
        if (listed > 0) IER = listed;
    }
}

void LSTFIL() {
    trace("LSTFIL", "start");
    const auto& gf = GRDFILE;
    const int rows = SCRNGEO.NROWS > 0 ? SCRNGEO.NROWS
                                       : std::max(plat::framebuffer().height / plat::kCellH, 2);
    const int cols = SCRNGEO.NCOLS > 0 ? SCRNGEO.NCOLS
                                       : std::max(plat::framebuffer().width / plat::kCellW, 1);
    plat::text_clear(0);
    plat::text_set_window(2, 1, rows, cols);
    plat::text_set_position(3, 1);
    plat::text_write("      -->> LISTING OF OPENED GRID DATA FILES <<--");
    const int32_t n = std::min<int32_t>(gf.NFILES, kCacheSlots);
    for (int32_t i = 1; i <= n; ++i) {
        // The slot name is read into a local: FNAME keeps naming the active
        // file for the field reader's messages.
        const Text<45> name = read_cache_slot_name45(int(i));
        std::string line = i == gf.IFILE ? " ACTIVE =>" : std::string(10, ' ');
        line += " FILE # " + io::fmt_i(i, 2) + " (FIL" + file_character(i) + ") IS ---> ";
        std::string shown(name.view().substr(0, kListedName));
        for (char& c : shown)
            if (c == '\0') c = ' ';
        line += shown;
        plat::text_set_position(3 + int(i), 1);
        plat::text_write(line);
        runlog(line);
    }
    trace("LSTFIL", "end");
}

namespace detail {
void reset_file_switch_state() { g_switch = SwitchRunState{}; }
}  // namespace detail

}  // namespace zlv
