// The screen-text actions (SCRNTXT): free text on a text row, text that
// waits in the temporary label file for the next labels, the temporary
// lines moved into the label store, and all blocks of the store drawn on
// the text rows.
//
// Blocks: LBLCOM (LLBPND, LLINE, LLTXT).
#include "plot/screen_text.h"

#include <algorithm>
#include <string>

#include "common/blocks_plot.h"
#include "plot/labels.h"
#include "support/console.h"

namespace zlv {

namespace {

constexpr int kTextColumns = 80;     // a screen text line
constexpr int kLastTextRow = 30;     // the lowest row of screen text and labels
constexpr int kMaxTextRowNumber = 29;
constexpr int kTextPairs = 16;       // word and delimiter pairs of a text
constexpr int16_t kWhiteText = 1;

// Words 2..NW (at most 16) as four characters and a delimiter each.
std::string statement_text(std::span<const Word> words, std::span<const Delim> delims, int32_t nw) {
    std::string text(kTextColumns, ' ');
    const int32_t last = std::min<int32_t>({nw, kTextPairs + 1, int32_t(words.size())});
    for (int32_t i = 2; i <= last; ++i) {
        const std::size_t at = std::size_t(5 * (i - 2));
        const Word& w = words[std::size_t(i - 1)];
        for (std::size_t c = 0; c < 4; ++c) text[at + c] = w[c] == '\0' ? ' ' : w[c];
        if (std::size_t(i - 1) < delims.size()) {
            const char d = delims[std::size_t(i - 1)][0];
            text[at + 4] = d == '\0' ? ' ' : d;
        }
    }
    return text;
}

std::string trimmed(std::string s) {
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    s.resize(n);
    return s;
}

// A text row's line: trimmed, but the full 80 columns on rows 2 and 3.
void write_row(int16_t row, std::string text) {
    text = trimmed(std::move(text));
    if (row == 2 || row == 3) text.resize(kTextColumns, ' ');
    GRFTXT(row, 1, kWhiteText, text);
}

// Every block of the store on the text rows.
void draw_store() {
    const auto& lbl = LBLCOM;
    int32_t mode = 1, row = 0, header = 0, k = 0;
    bool last = false, block_end = false, line_read = false;
    for (;;) {
        const bool new_block = mode != 0;
        GETLBL(mode, row, last, block_end, line_read, header);
        if (new_block) k = 0;
        if (line_read) {
            ++k;
            if (lbl.LLINE > 0) {
                const int32_t r = std::min<int32_t>(std::max<int32_t>(row, 0) + k, kLastTextRow);
                const std::size_t n = std::min<std::size_t>(std::size_t(lbl.LLINE), kTextColumns);
                write_row(int16_t(r), std::string(lbl.LLTXT.view().substr(0, n)));
            }
        }
        if (block_end) {
            if (last) break;
            mode = 2;
        }
    }
}

// The temporary lines into the open block, each appended to its line.
void move_temporary_lines() {
    int32_t mode = 1, item = 0, ier = 0;
    std::string text;
    for (;;) {
        GTMPLBL(mode, item, text);
        if (mode == -2) break;
        bool close = false;
        SAVLBL(item, 0, text, true, close, ier);
        if (mode == -1) break;
    }
}

}  // namespace

void SCRNTXT(std::string_view ACTION, int32_t NUM, std::span<const Word> WORDS,
             std::span<const Delim> DELIMS, int32_t NW) {
    const std::string_view act = ACTION.substr(0, std::min<std::size_t>(ACTION.size(), 3));
    const bool ltx = act == "LTX", txt = act == "TXT", wrx = act == "WRX";
    if (ltx) LBLCOM.LLBPND = true;
    std::string text;
    if (ltx || txt) text = statement_text(WORDS, DELIMS, NW);
    if (txt || wrx) CUZLVLN(0);
    if (txt) {
        const int32_t row = std::min<int32_t>(std::max<int32_t>(NUM, 1), kMaxTextRowNumber) + 1;
        write_row(int16_t(row), text);
    } else if (wrx) {
        draw_store();
    }
    if (ltx) {
        STMPLBL(std::max<int32_t>(NUM, 1), trimmed(text));
    } else if (!txt && !wrx) {
        move_temporary_lines();
    }
}

}  // namespace zlv
