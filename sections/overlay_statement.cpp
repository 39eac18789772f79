// Shared pieces of the section overlay evaluators; see overlay_statement.h.
//
// Blocks written: FLDSPEC (LVLOP, TIMOP, CLVL, IFHR), PLTSTAT (CINTU, LFMT,
// ICOLOR), DRWLIM (VMN, VMX), CLRSTY (LSTYLE, ISGN), STKLBL, DIAGSET
// (LONECT, ONECTV); SECTN and RUNSET (CLVLP, IFHRP) are read.
#include "sections/overlay_statement.h"

#include <algorithm>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/grid_stack.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/labels.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

// Moves overlay statements from a file or a built-in word list into parallel word and delimiter
// arrays, and sets and resets the global plot settings around a statement. File text goes through
// read_overlay_lines and split_overlay_line, a built-in list through load_built_in_set; both give
// the word count that begin_overlay_statement takes. The begin and end steps meet only in the
// global blocks, so what one statement sets there lasts until the end step clears it.
constexpr float kNoLowLimit = -9.0e31f;
constexpr float kNoHighLimit = 9.0e31f;
// Word p (from 0) starts at column 5p with its delimiter at 5p + 4, so the last word fills columns
// 75 to 78 and column 79 is the spare.
constexpr std::size_t kRecordChars = 5 * kOverlayWords;  // 16 words, 15 delimiters and a spare column

}  // namespace

bool read_overlay_lines(const char* file, std::vector<std::string>& lines) {
    constexpr int unit = unit::kShortText;
    lines.clear();
    if (io::open_text(unit, file, io::Status::Old) != io::kOk) {
        io::close(unit);
        return false;
    }
    std::string line;
    for (;;) {
        const int st = io::read_line(unit, line);
        // Tested before the push, so the end of the file adds no empty statement.
        if (st == io::kEof) break;
        // Only the columns of one statement are kept of an over-long line.
        if (line.size() > kRecordChars) line.resize(kRecordChars);
        lines.push_back(line);
        if (st != io::kOk) break;
    }
    io::close(unit);
    return true;
}

int32_t split_overlay_line(std::string_view line, std::span<Word> words, std::span<Delim> delims) {
    std::string rec(line.substr(0, std::min(line.size(), kRecordChars)));
    // The padding keeps each substr start inside the record; a four-character line would otherwise
    // throw at the second word.
    rec.resize(kRecordChars, ' ');
    const std::string_view r(rec);
    const std::size_t n = std::min({std::size_t(kOverlayWords), words.size(), delims.size()});
    int32_t nw = 0;
    for (std::size_t p = 0; p < n; ++p) {
        words[p] = Word(r.substr(p * 5, 4));
        delims[p] = p + 1 < std::size_t(kOverlayWords) ? Delim(r.substr(p * 5 + 4, 1)) : Delim::blanks();
        // Overwritten rather than counted, so blank words inside the statement are included: words
        // 1 and 3 alone give 3.
        if (!words[p].blank()) nw = int32_t(p + 1);
    }
    return nw;
}

int32_t load_built_in_set(std::span<const char* const> set, std::span<Word> words,
                          std::span<Delim> delims) {
    const std::size_t n = std::min({std::size_t(kOverlayWords), words.size(), delims.size()});
    std::fill_n(words.begin(), n, Word::blanks());
    std::fill_n(delims.begin(), n, Delim::blanks());
    int32_t nw = 0;
    for (const char* w : set) {
        if (std::size_t(nw) >= n) break;
        words[std::size_t(nw++)] = Word(w);
    }
    // Marks the last word stored, also when the set was cut to the array size; an empty set gets
    // no "&".
    if (nw > 0) delims[std::size_t(nw - 1)] = "&";
    return nw;
}

bool begin_overlay_statement(std::span<Word> words, std::span<Delim> delims, int32_t nw,
                             int16_t& colour_entry) {
    auto& ps = PLTSTAT;
    FLDSPEC.LVLOP = 0;
    FLDSPEC.TIMOP = 0;
    STKLBL = StkLbl{};
    colour_entry = ps.ICOLOR;
    // A count of 0 is treated as 1, so the first delimiter is looked at; both arrays must hold at
    // least one entry.
    const std::size_t last = std::size_t(std::clamp<int32_t>(nw, 1, int32_t(delims.size())) - 1);
    // Has to come before the colour test below, so that "OLAY" keeps the running colour number.
    if (words[0] == "OLAY") delims[last] = "&";
    if (delims[last] != "&") ps.ICOLOR = 0;
    if (words[0] != "SLIN") return true;
    int32_t v = 0;
    io::read_i(words[1].view(), v);
    DIAGSET.LONECT = true;
    DIAGSET.ONECTV = float(v);
    // Applied after the possible restart: a colour of 3 becomes 2 with a final "&", and -1 without
    // one.
    ps.ICOLOR = int16_t(ps.ICOLOR - 1);
    return false;
}

void log_overlay_statement(std::span<const Word> words, std::span<const Delim> delims) {
    runlog(" WRITE COMMAND SET");
    std::string rec = " ";
    for (std::size_t p = 0; p < std::size_t(kOverlayWords); ++p) {
        rec += p < words.size() ? words[p].str() : std::string(4, ' ');
        if (p + 1 < std::size_t(kOverlayWords)) rec += p < delims.size() ? delims[p].str() : " ";
    }
    runlog(rec);
}

bool is_lst_digit(const Word& w) { return w.starts_with("LST") && w[3] >= '1' && w[3] <= '9'; }

namespace {
bool g_note_331 = true;  // message 331 not shown yet in this run
}  // namespace

void note_reuse_word(const Word& w) {
    // "LAST" shows nothing itself but uses up the one showing, until reset_reuse_note.
    if (w == "LAST") g_note_331 = false;
    if (!is_lst_digit(w) || !g_note_331) return;
    WTZLVMSG(331, " ", 0, 1);
    g_note_331 = false;
}

void reset_reuse_note() { g_note_331 = true; }

void end_overlay_statement(bool keep_interval) {
    auto& fs = FLDSPEC;
    fs.LVLOP = 0;
    fs.TIMOP = 0;
    if (!keep_interval) PLTSTAT.CINTU = 0.0f;
    DRWLIM.VMN = kNoLowLimit;
    DRWLIM.VMX = kNoHighLimit;
    CLRSTY.LSTYLE = 0;
    CLRSTY.ISGN = 0;
    PLTSTAT.LFMT = 0;
    // With exactly one level and one time the statement's own level and hour stay in force.
    if (SECTN.NLEV != 1 || SECTN.NTIMES != 1) {
        fs.CLVL = RUNSET.CLVLP;
        fs.IFHR = RUNSET.IFHRP;
    }
}

void overlay_error_end(int16_t pending, const Delim& last_delim, bool keep_interval,
                       int32_t& status) {
    if (pending != 0) WTZLVMSG(pending, " ", 0, 0);
    status = kOverlayFailed;
    CLBLFLG();
    CTMPLBL();
    // end_overlay_statement leaves ICOLOR alone, so this step back carries over to the next
    // statement.
    if (last_delim == "&") PLTSTAT.ICOLOR = int16_t(PLTSTAT.ICOLOR - 1);
    end_overlay_statement(keep_interval);
}

}  // namespace zlv
