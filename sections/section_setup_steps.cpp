// Steps shared by the section set-ups (see section_setup_steps.h).
//
// Blocks: SECTN (IDSPMD), MAPCTR (CENLON) and CLRSTY (ICLRBK) are read;
// SECTN.IDSPMD is held at the plan view while the map is redone.
#include "sections/section_setup_steps.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "fields/display_state.h"
#include "platform/keyboard.h"
#include "platform/listio.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/contour.h"
#include "plot/display_area.h"
#include "plot/map_layers.h"
#include "plot/pen.h"
#include "plot/plot_page.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/refused_statements.h"
#include "support/runlog.h"

namespace zlv {

namespace {
constexpr std::size_t kFirstPositionWord = 1;  // word 2
constexpr std::size_t kPositionWordsEnd = 10;  // up to word 10
constexpr std::size_t kAnswerChars = 90;       // the text buffer CBUF
constexpr int32_t kEndOfInput = -1;            // the read status of an ended input
constexpr float kAreaKept = 990.0f;            // SETQCN: the area in force before
constexpr std::size_t kStatementWords = 16;     // words of one statement
constexpr std::string_view kBlankOrNul{" \0", 2};  // padding of words and messages
bool g_refusal_pending = false;
}  // namespace

std::string position_text(std::span<const Word> words, std::span<const Delim> delims) {
    std::string text = " ";
    for (std::size_t p = kFirstPositionWord; p < kPositionWordsEnd && p < words.size(); ++p) {
        text += words[p].view();
        const Delim d = p < delims.size() ? delims[p] : Delim::blanks();
        if (d == "&") break;
        text += d.str();
    }
    return text;
}

bool read_section_answer(std::string_view tag, std::string& line) {
    try {
        line = read_console_line(kAnswerChars);
        return true;
    } catch (const plat::KeySourceEnded&) {
        io::ListLine log;
        log << std::string(tag) + " KEYBD READ ERROR  ISTAT=" << kEndOfInput;
        runlog(log.str());
        line.clear();
        return false;
    }
}

std::string trimmed(const Word& w) {
    std::string s(w.view());
    const std::size_t a = s.find_first_not_of(kBlankOrNul);
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(kBlankOrNul);
    return s.substr(a, b - a + 1);
}

std::string section_message(int16_t n) {
    const std::string text = message_text(n);
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

void refuse_section(std::span<const Word> words, std::span<const Delim> delims,
                    std::string_view reason) {
    std::size_t n = std::min<std::size_t>(words.size(), kStatementWords);
    while (n > 0 && words[n - 1].blank()) --n;
    // The statement as the run log records it, each word with its delimiter.
    std::string text;
    for (std::size_t p = 0; p < n; ++p) {
        text += words[p].view();
        text += p < delims.size() ? delims[p].str() : " ";
    }
    // The separator "&" after the last word belongs to the line, not to it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '&')) text.pop_back();
    note_refused_statement(text, reason);
    if (DIAGSET.LAUTO) g_refusal_pending = true;
}

bool section_refusal_pending() { return g_refusal_pending; }

void clear_section_refusal() { g_refusal_pending = false; }

float near_map_centre(float lon) {
    const float d = lon - MAPCTR.CENLON;
    if (d > 180.0f) return lon - 360.0f;
    if (d < -180.0f) return lon + 360.0f;
    return lon;
}

void redo_plan_view_map() {
    auto& sec = SECTN;
    const int32_t mode = sec.IDSPMD;
    sec.IDSPMD = 1;
    int32_t st = 0;
    SETQCN(kAreaKept, kAreaKept, kAreaKept, st);
    sec.IDSPMD = mode;
}

std::string list_word_on_the_line(std::span<const Word> lwords) {
    for (std::size_t i = 0; i < lwords.size(); ++i) {
        const Word& w = lwords[i];
        if (!(w == "XLVL") && !(w == "THRS")) continue;
        const std::string name = i + 1 < lwords.size() ? trimmed(lwords[i + 1]) : std::string();
        return trimmed(w) + " " + name +
               " ON THE LINE OF A SECTION WOULD BE TAKEN ONLY AFTER THE SECTION - GIVE IT ON A LINE BEFORE";
    }
    return {};
}

std::string open_file_name() {
    std::string name = GRDFILE.FNAME.str();
    const std::size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void clear_section_frame() {
    plat::gfx_set_bk_color_rgb(plat::kStandardPalette[std::size_t(CLRSTY.ICLRBK & 15)]);
    // A new picture: the page being recorded and the label lines of the
    // plan view before it (its statement and statistics lines) end here,
    // so the section carries only its own labels.
    erase_page_and_labels();
    forget_contour_label_places();
    CLRSCRN();
    // The cleared window is the section's new frame: a display area set up
    // before it (the plan view's) must not lay its map under the section.
    clear_new_frame_request();
}

void close_section_frame() {
    PLOT(0.0f, 0.0f, kPenMove);
    SETCOLR(0);
    PLOT(1.0f, 0.0f, kPenDraw);
    XFERMAP();
}

}  // namespace zlv
