// Command lines: the CMDREC text layout, the tokeniser CHSTRP and the
// command history LSTCMD ("CMDS.LST" with its work copy "CMDS.CPY").
//
// Notation: columns are counted from 1 as in the CMDREC layout; group g of a
// line is columns 5g-4..5g, its word in 5g-4..5g-1 and its delimiter in 5g.
#include "control/command_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/blocks.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int kLineGroups = 16;   // words of a command line
constexpr int kLineCols = 80;     // CMDREC plus the 16th delimiter
constexpr int kKeptLines = 21;    // history lines kept in "CMDS.LST"

// The tokeniser lays the words out right to left in a work text wider than
// the line, so that a line whose words need more than 80 columns keeps its
// beginning; the end that does not fit is dropped. Each input character
// moves the position by at most 5 columns (one for the character, up to
// four to the next group boundary), so 80 + 5 * 80 columns always suffice.
// The width is a multiple of 5, which keeps the groups where the 80-column
// layout has them.
constexpr int kWorkCols = kLineCols + 5 * kLineCols;

char blank_nul(char c) { return c == '\0' ? ' ' : c; }

bool g_dropped_words = false;  // the last CHSTRP dropped words beyond the 16

// A history record as read from the file: cut or blank-padded to 79 columns.
std::string fit_record(std::string_view s) {
    std::string r(s.substr(0, std::min(s.size(), kCmdRecLength)));
    r.resize(kCmdRecLength, ' ');
    std::replace(r.begin(), r.end(), '\0', ' ');
    return r;
}

// Closes the history units whatever way LSTCMD leaves.
struct HistoryUnits {
    HistoryUnits() = default;
    HistoryUnits(const HistoryUnits&) = delete;
    HistoryUnits& operator=(const HistoryUnits&) = delete;
    ~HistoryUnits() {
        if (io::is_open(kUnitHistory)) io::close(kUnitHistory);
        if (io::is_open(kUnitHistoryCopy)) io::close(kUnitHistoryCopy);
    }
};

// Reads up to max records from the start of an open unit (fewer when the
// file ends or a read fails).
std::vector<std::string> read_records(int unit, int max) {
    std::vector<std::string> recs;
    std::string line;
    while (static_cast<int>(recs.size()) < max && io::read_line(unit, line) == io::kOk)
        recs.push_back(fit_record(line));
    return recs;
}

// Record v (1-based) of the history, blank when the file is shorter.
std::string history_record(int v) {
    if (io::rewind(kUnitHistory) != io::kOk) return std::string(kCmdRecLength, ' ');
    std::vector<std::string> recs = read_records(kUnitHistory, v);
    if (static_cast<int>(recs.size()) < v) return std::string(kCmdRecLength, ' ');
    return recs.back();
}

// The label of history record i: "1".."9", then "A".."L".
char history_label(int i) { return i <= 9 ? char('0' + i) : char('A' + (i - 10)); }

int text_columns() {
    return SCRNGEO.NCOLS > 0 ? SCRNGEO.NCOLS : plat::kMaxWidth / plat::kCellW;
}
int text_rows() {
    return SCRNGEO.NROWS > 0 ? SCRNGEO.NROWS : plat::kMaxHeight / plat::kCellH;
}

void write_at(int row, std::string_view text) {
    plat::text_set_position(row, 1);
    plat::text_write(text);
}

// The listing of "CMDS"/"LCMD" on the cleared window.
void show_history_listing() {
    auto& geo = SCRNGEO;
    ERSCRN();
    int last_row = std::clamp(geo.IROW + 27, 1, text_rows());
    plat::text_set_window(1, 1, last_row, text_columns());
    plat::text_set_bg_rgb(kBlack);
    plat::text_set_color_rgb(kYellow);
    // Rows 2 to 4 as list-directed output: one blank ahead of each text.
    write_at(2, std::string(14, ' '));
    write_at(3, "  AFTER PROMPT (?)--INPUT 4 LETTER COMMANDS AND DELIMITERS, MENU, EXIT, OR RPT#");
    write_at(4, "                 -->> LISTING OF LAST COMMANDS <<--");
    std::vector<std::string> recs;
    if (io::rewind(kUnitHistory) == io::kOk) recs = read_records(kUnitHistory, kKeptLines);
    recs.resize(kKeptLines, std::string(kCmdRecLength, ' '));
    for (int i = 1; i <= kKeptLines; ++i) {
        std::string row = " RPT";
        row += history_label(i);
        row += '-';
        row += recs[i - 1].substr(0, 74);  // words 1..14 with delimiters, word 15
        write_at(i + 4, row);
    }
    geo.IROW = kKeptLines + 5;  // the row after the last listed line
}

// The "CMD" + label display of one history line.
void show_history_line(char label, const std::string& rec) {
    plat::text_set_window(2, 2, 3, text_columns());
    plat::text_set_bg_rgb(kBlack);
    plat::text_set_color_rgb(kYellow);
    write_at(1, "    ");
    std::string row = "  RPT";
    row += label;
    row += '-';
    row += rec.substr(0, 74);
    write_at(2, row);
}

// Puts the line at the top of the history: the old records go to the work
// copy and come back behind it, so that the file holds the 21 newest lines.
void add_to_history(std::span<const Word> words, std::span<const Delim> delims) {
    if (io::open_text(kUnitHistoryCopy, kHistoryCopyFile, io::Status::Unknown) != io::kOk) return;
    if (io::rewind(kUnitHistory) != io::kOk) return;
    std::vector<std::string> old = read_records(kUnitHistory, kKeptLines);
    io::rewind(kUnitHistoryCopy);
    for (const std::string& r : old) io::write_line(kUnitHistoryCopy, r);
    io::rewind(kUnitHistory);
    io::rewind(kUnitHistoryCopy);
    // Kept as the run log shows it: no control byte is stored raw.
    io::write_line(kUnitHistory, runlog_text(cmdrec_text(words, delims)));
    std::vector<std::string> back = read_records(kUnitHistoryCopy,
                                                 std::min<int>(kKeptLines - 1, int(old.size())));
    // A short history file is filled up with blank lines.
    back.resize(kKeptLines - 1, std::string(kCmdRecLength, ' '));
    for (const std::string& r : back) io::write_line(kUnitHistory, r);
}

}  // namespace

std::string cmdrec_text(std::span<const Word> words, std::span<const Delim> delims) {
    std::string t(kCmdRecLength, ' ');
    for (std::size_t k = 0; k < kLineGroups && k < words.size(); ++k)
        for (std::size_t i = 0; i < 4; ++i) t[5 * k + i] = blank_nul(words[k][i]);
    for (std::size_t k = 0; k < kLineGroups - 1 && k < delims.size(); ++k)
        t[5 * k + 4] = blank_nul(delims[k][0]);
    return t;
}

void parse_cmdrec(std::string_view text, std::span<Word> words, std::span<Delim> delims) {
    std::array<char, kLineCols> t;
    t.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), kCmdRecLength), t.begin());
    for (std::size_t k = 0; k < kLineGroups && k < words.size(); ++k)
        words[k] = std::string_view(t.data() + 5 * k, 4);
    for (std::size_t k = 0; k < kLineGroups && k < delims.size(); ++k)
        delims[k] = std::string_view(t.data() + 5 * k + 4, 1);
}

void upper_case_line(std::span<Word> words, std::span<Delim> delims) {
    if (words.empty()) return;
    UPRCS1(words[0].c, 4);
    if (words[0].starts_with("TXT") || words[0].starts_with("LTX")) return;
    UPRCAS(words, int32_t(words.size()));
    for (std::size_t k = 0; k + 1 < delims.size(); ++k) UPRCS1(delims[k].c, 1);
}

void for_each_statement(std::span<const Word> words, std::span<const Delim> delims,
                        std::span<Word> group, std::span<Delim> gdelims,
                        const std::function<bool(int32_t)>& run) {
    CLRCMD(group, gdelims, int32_t(std::min(group.size(), gdelims.size())));
    int n = int(std::min(words.size(), delims.size()));
    while (n > 0 && words[std::size_t(n - 1)].blank() && delims[std::size_t(n - 1)].blank()) --n;
    int end = n;
    for (int pos = n; pos >= 1; --pos) {
        if (pos != 1 && delims[std::size_t(pos - 2)] != "&") continue;
        const int m = std::min<int>(end - pos + 1, int(std::min(group.size(), gdelims.size())));
        for (int k = 0; k < m; ++k) {
            group[std::size_t(k)] = words[std::size_t(pos - 1 + k)];
            gdelims[std::size_t(k)] = delims[std::size_t(pos - 1 + k)];
        }
        end = pos - 1;
        if (!run(m)) return;
    }
}

bool is_exit_word(const Word& w) {
    static const char* const kWords[] = {"X   ", "   X", "E   ", "   E", "S   ", "   S",
                                         "Q   ", "   Q", "END ", "EXIT", "QUIT", "STOP"};
    for (const char* k : kWords)
        if (w == k) return true;
    return false;
}

void CLRCMD(std::span<Word> words, std::span<Delim> delims, int32_t n) {
    if (n <= 0) return;
    const std::size_t m = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < m && i < words.size(); ++i) words[i].clear_blank();
    for (std::size_t i = 0; i < m && i < delims.size(); ++i) delims[i].clear_blank();
}

namespace {

// What the tokeniser makes of a character of the line.
enum class CharKind : uint8_t {
    Text,       // part of a word
    Space,      // ends a word
    Separator,  // "," and brackets: read as a blank
    Delimiter,  // ";", ":", "&", "/" ("/" becomes "&")
    Period,     // a delimiter where it ends a word (see is_delimiter)
};

constexpr std::array<CharKind, 256> make_char_kinds() {
    std::array<CharKind, 256> k{};
    k.fill(CharKind::Text);
    k[std::size_t(' ')] = CharKind::Space;
    for (char c : std::string_view(",()[]{}")) k[std::size_t(uint8_t(c))] = CharKind::Separator;
    for (char c : std::string_view(";:&/")) k[std::size_t(uint8_t(c))] = CharKind::Delimiter;
    k[std::size_t('.')] = CharKind::Period;
    return k;
}
constexpr std::array<CharKind, 256> kCharKinds = make_char_kinds();

CharKind char_kind(char c) { return kCharKinds[std::size_t(uint8_t(c))]; }

// The 80-column text of a line (index 1..80, one blank guard column after
// it): words in the word columns, delimiters in the multiples of 5, the
// separators already blank.
using LineText = std::array<char, kLineCols + 2>;
using WorkText = std::array<char, kWorkCols + 1>;

LineText line_text(std::span<const Word> win, std::span<const Delim> din, std::size_t nw,
                   std::size_t nd) {
    LineText t;
    t.fill(' ');
    for (std::size_t k = 0; k < std::min<std::size_t>(kLineGroups, nw); ++k)
        for (std::size_t i = 0; i < 4; ++i) t[5 * k + i + 1] = blank_nul(win[k][i]);
    for (std::size_t k = 0; k < std::min<std::size_t>(kLineGroups, nd); ++k)
        t[5 * k + 5] = blank_nul(din[k][0]);
    for (int c = 1; c <= kLineCols; ++c)
        if (char_kind(t[std::size_t(c)]) == CharKind::Separator) t[std::size_t(c)] = ' ';
    return t;
}

// A period is a delimiter in column 1 or before a blank or a "C";
// elsewhere it is part of a word (the point of a number).
bool is_delimiter(const LineText& t, int c) {
    switch (char_kind(t[std::size_t(c)])) {
        case CharKind::Delimiter: return true;
        case CharKind::Period:
            return c == 1 || t[std::size_t(c + 1)] == ' ' || t[std::size_t(c + 1)] == 'C';
        default: return false;
    }
}

// The right-to-left scan of T into the work text O (index 1..kWorkCols):
// each word ends at a group's last word column, each delimiter stands in
// a group's delimiter column.
WorkText scan_right_to_left(const LineText& t) {
    WorkText o;
    o.fill(' ');
    int p = kWorkCols;
    bool in_word = false;
    for (int c = kLineCols; c >= 1; --c) {
        const char x = t[std::size_t(c)];
        if (is_delimiter(t, c)) {
            p = p / 5 * 5;
            if (p < 5) break;  // no room left (cannot happen with the wide work text)
            o[std::size_t(p)] = x == '/' ? '&' : x;
        } else if (x == ' ') {
            if (!in_word) continue;
            in_word = false;
            p = p / 5 * 5;
            if (p == 0) break;
        } else {
            if (p <= 1) break;  // no room left
            --p;
            o[std::size_t(p)] = x;
            in_word = true;
        }
    }
    return o;
}

// The first group of O whose last word column is not blank becomes group
// 1; what lies beyond the 80 columns from there is dropped.
std::array<char, kLineCols + 1> first_groups(const WorkText& o) {
    std::array<char, kLineCols + 1> line;
    line.fill(' ');
    for (int g = 1; g <= kWorkCols / 5; ++g) {
        if (o[std::size_t(5 * g - 1)] == ' ') continue;
        const int start = 5 * (g - 1) + 1;
        for (int k = 1; k <= kLineCols && start + k - 1 <= kWorkCols; ++k)
            line[std::size_t(k)] = o[std::size_t(start + k - 1)];
        for (int k = start + kLineCols; k <= kWorkCols; ++k)
            if (o[std::size_t(k)] != ' ') g_dropped_words = true;
        break;
    }
    return line;
}

}  // namespace

void CHSTRP(std::span<const Word> win, std::span<const Delim> din, std::span<Word> wout,
            std::span<Delim> dout, int32_t n) {
    g_dropped_words = false;
    if (n <= 0) return;
    const std::size_t nw = std::min({static_cast<std::size_t>(n), win.size(), wout.size()});
    const std::size_t nd = std::min({static_cast<std::size_t>(n), din.size(), dout.size()});

    // Lines that are not tokenised are copied as they are.
    const bool keep = (nd > 0 && (din[0] == "." || din[0] == ";")) ||
                      (nw > 0 && (win[0].starts_with("TXT") || win[0] == "TEXT"));
    if (keep) {
        if (win.data() != wout.data()) std::copy_n(win.begin(), nw, wout.begin());
        if (din.data() != dout.data()) std::copy_n(din.begin(), nd, dout.begin());
        return;
    }

    // T is built before any output is written, so shared input and output
    // storage is safe.
    const auto line = first_groups(scan_right_to_left(line_text(win, din, nw, nd)));
    for (std::size_t k = 0; k < std::min<std::size_t>(kLineGroups, nw); ++k)
        wout[k] = std::string_view(line.data() + 5 * k + 1, 4);
    for (std::size_t k = 0; k < std::min<std::size_t>(kLineGroups, nd); ++k)
        dout[k] = std::string_view(line.data() + 5 * k + 5, 1);
    // Entries beyond the 16 of a line are not part of the text: copied.
    if (nw > kLineGroups && win.data() != wout.data())
        std::copy(win.begin() + kLineGroups, win.begin() + nw, wout.begin() + kLineGroups);
    if (nd > kLineGroups && din.data() != dout.data())
        std::copy(din.begin() + kLineGroups, din.begin() + nd, dout.begin() + kLineGroups);
}

bool CHSTRP_dropped_words() { return g_dropped_words; }

bool cut_after_untokenised_statement(std::span<Word> words, std::span<Delim> delims) {
    if (words.size() < kLineGroups || delims.size() < kLineGroups) return false;
    const std::string text = cmdrec_text(words, delims);
    const std::size_t amp = text.find('&', 4);  // 0-based; column amp + 1
    if (amp == std::string::npos) return false;
    // The statement: the columns before the "&" in their places; the "&"
    // is the delimiter of the group that holds the statement's last column
    // (or of the group whose word the "&" would begin).
    const std::size_t groups = amp / 5 + 1;
    std::array<Word, kLineGroups> head_w, rest_w;
    std::array<Delim, kLineGroups> head_d, rest_d;
    parse_cmdrec(std::string_view(text).substr(0, amp), head_w, head_d);
    head_d[groups - 1] = "&";
    parse_cmdrec(std::string_view(text).substr(amp + 1), rest_w, rest_d);
    CHSTRP(rest_w, rest_d, rest_w, rest_d, kLineGroups);
    for (std::size_t k = 0; k < kLineGroups; ++k) {
        words[k] = k < groups ? head_w[k] : rest_w[k - groups];
        delims[k] = k < groups ? head_d[k] : rest_d[k - groups];
    }
    return true;
}

void LSTCMD(std::span<Word> words, std::span<Delim> delims, int32_t nlines, int32_t& ier) {
    ier = 0;
    if (words.empty() || delims.empty()) return;
    // Macro calls are not kept.
    if (delims[0] == "." || delims[0] == ":") return;

    std::array<char, 4> ch{};
    std::array<int16_t, 4> vals{};
    CCHSUB(words[0], ch, vals);

    HistoryUnits units;
    const bool open = io::open_text(kUnitHistory, kHistoryFile, io::Status::Unknown) == io::kOk;

    if (words[0] == "CMDS" || words[0] == "LCMD") {
        show_history_listing();
        ier = 1;
        return;
    }
    if (nlines != 1 || !open) return;

    const std::string_view head(ch.data(), 3);
    const int v = vals[3];
    if ((head == "RPT" || head == "CMD") && v >= 1 && v <= kKeptLines) {
        const bool overlay = delims[0] == "&";
        const std::string rec = history_record(v);
        parse_cmdrec(rec, words, delims);
        if (head == "RPT") {
            // With "&" after the RPT word the repeated line ends in "&": the
            // delimiter of the word before the first blank word among 2..16.
            if (overlay) {
                const std::size_t nw = std::min<std::size_t>(kLineGroups, words.size());
                std::size_t last = nw;  // 1-based word that gets the "&"
                for (std::size_t i = 2; i <= nw; ++i) {
                    if (words[i - 1].blank()) {
                        last = i - 1;
                        break;
                    }
                }
                if (last >= 1 && last <= delims.size()) delims[last - 1] = "&";
            }
            ier = 0;
        } else {
            show_history_line(ch[3], rec);
            ier = 1;
        }
        return;
    }
    add_to_history(words, delims);
}

}  // namespace zlv
