// The level-name table "GRIB\GRIBLEVL.DAT" and the user level and hour
// lists ("USER\name.LVL", "USER\name.HRS") of the words "XLVL" and "THRS".
//
// GRIBLEVL.DAT: one level name per line in columns 5 to 8 (columns 1 to 4
// are not used); at most 50 lines are read; a line with blank columns 5
// to 8 gives no name (a blank word must never count as a level).
//
// Blocks: RUNSET (level and time lists, ILVSRC, ITMSRC), SECTN (CLVLFN,
// CHRSFN).
#include <string>

#include "common/blocks.h"
#include "control/settings_words_internal.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "support/messages.h"
#include "support/plot_lists.h"
#include "support/refused_statements.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv::settings {

namespace {

constexpr int kUnitLevelNames = 72;
constexpr int kUnitUserList = 27;
constexpr std::string_view kLevelNameFile = "GRIB\\GRIBLEVL.DAT";

// Reads the table; returns the open or read status (0 when it ended well).
int load_level_names(std::vector<Word>& names) {
    names.clear();
    int st = io::open_text(kUnitLevelNames, kLevelNameFile, io::Status::Old);
    if (st != io::kOk) return st;
    std::string line;
    std::size_t damaged = 0, first_damaged = 0;  // lines that are not text
    for (std::size_t n = 0; n < kMaxLevelNames; ++n) {
        st = io::read_line(kUnitLevelNames, line);
        if (st == io::kEof) {
            st = io::kOk;
            break;
        }
        if (st != io::kOk) break;
        if (!is_text_line(line)) {
            if (damaged++ == 0) first_damaged = n + 1;
            continue;
        }
        line.resize(std::max<std::size_t>(line.size(), 8), ' ');
        Word name(std::string_view(line).substr(4, 4));
        if (!name.blank()) names.push_back(name);
    }
    io::close(kUnitLevelNames);
    if (damaged > 0)
        runlog(" " + std::string(kLevelNameFile) + ": " + std::to_string(damaged) + " LINE(S) NOT TEXT (FIRST LINE " +
               std::to_string(first_damaged) + ") - NOT USED AS LEVEL NAMES");
    return st;
}

}  // namespace

bool read_level_names(Call& c) {
    auto& s = state();
    if (s.levels_read) return true;
    s.levels_read = true;
    const int st = load_level_names(s.grblvn);
    if (st != io::kOk) {
        s.grblvn.clear();
        WTZLVMSG(315, io::fmt_i(st, 4), 0, 1);
        c.status = 999;
        return false;
    }
    if (s.grblvn.empty()) {
        WTZLVMSG(314, " ", 0, 1);
        c.status = 999;
        return false;
    }
    return true;
}

void user_list_word(Call& c, bool levels) {
    auto& rs = RUNSET;
    auto& s = state();
    const Word name = c.word(2);
    // "USER\xxxx.xxx": the name in characters 6 to 9; a name shorter than
    // four characters loses its blanks rather than putting them in the path.
    std::string bare;
    for (char ch : name.view())
        if (ch != ' ' && ch != '\0') bare.push_back(ch);
    const std::string file = "USER\\" + bare + (levels ? ".LVL" : ".HRS");
    runlog(" " + c.word(1).str() + " RESET FILE=" + file);

    int st = io::kErrOpen;
    if (plat::is_plain_name(bare)) st = io::open_text(kUnitUserList, file, io::Status::Old);
    if (st == io::kOk) {
        int32_t ier = 0;
        RDPLTM(levels ? 1 : 2, kUnitUserList, rs.NPLVL, rs.PLVL, rs.NTIM, rs.TIM, rs.TINC, ier);
        io::close(kUnitUserList);
        st = ier;
    }
    s.list_status = st;
    if (st == io::kOk) {
        // The list in force is the user's only once it has been read.
        if (levels) {
            SECTN.CLVLFN = name;
            rs.ILVSRC = 10;
        } else {
            SECTN.CHRSFN = name;
            rs.ITMSRC = 10;
        }
    } else {
        RDERR("FLGSET", file, int16_t(st));
        // The sections that follow would use another list without a word:
        // the statement counts as refused, so a batch run says so.
        note_refused_statement(c.word(1).str() + " " + bare,
                               (levels ? "THE LEVEL LIST " : "THE HOUR LIST ") + file +
                                   " CANNOT BE READ");
    }
    c.status = 999;
}

}  // namespace zlv::settings
