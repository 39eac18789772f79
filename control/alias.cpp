// Alias expansion: the definitions of "DATA\ALIAS.DAT" and "USER\ALIAS.USR"
// are read afresh for every statement into one table in file order (the
// data file first, so its definition of a name wins), and the statement is
// scanned from its last word to its first. An alias is replaced by its
// expansion and the scan goes on with the last word it inserted, so an
// alias inside an expansion is expanded too.
//
// Three limits end every expansion: the statement's room (MAXW words), the
// fifteen words of a definition (a line with text beyond column 80 is
// refused, not cut), and kAliasDepth expansions nested inside one another,
// which stops an alias that stands for itself. A refused alias stays as it
// is, its message is shown until a key is pressed, and the scan goes on
// with the word before it.
//
// Notation: statement positions k = 1..NOUT; words[k - 1] is word k.
//
// Blocks: ALIASU (IUALR, the unit the files are read on).
#include "control/alias.h"

#include <algorithm>
#include <set>

#include "common/blocks.h"
#include "platform/units.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr int16_t kMsgTooLong = 207;   // the statement would exceed MAXW
constexpr int16_t kMsgOverlong = 202;  // the definition line is longer than 80 columns
constexpr int16_t kMsgTooDeep = 208;   // nested deeper than kAliasDepth
constexpr int16_t kMessageRow = 0;
constexpr int16_t kWaitForKey = 2;     // WTZLVMSG: key prompt on the next row, one key

// File faults already noted in the run log; each is written once a run.
std::set<std::string>& noted() {
    static std::set<std::string> s;
    return s;
}

void note_once(const std::string& line) {
    if (noted().insert(line).second) runlog(line);
}

std::string words_text(std::span<const Word> words, std::span<const Delim> delims, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) {
        s += words[std::size_t(k)].view();
        s += delims[std::size_t(k)].view();
    }
    return s;
}

// Reads one definition file into TABLE; false when it cannot be opened.
bool read_alias_file(std::string_view file, std::vector<AliasDef>& table) {
    const int unit = ALIASU.IUALR;
    if (io::open_text(unit, file, io::Status::Old) != io::kOk) {
        io::close(unit);
        return false;
    }
    std::string text;
    int damaged = 0, first_damaged = 0;  // lines that are not text
    for (int line = 1; line <= kAliasFileLines; ++line) {
        const int st = io::read_line(unit, text);
        if (st == io::kEof) break;
        if (st != io::kOk) {
            note_once(" " + std::string(file) + " UNREADABLE FROM LINE " + std::to_string(line) +
                      " - ITS LATER ALIASES ARE NOT DEFINED");
            break;
        }
        if (!is_text_line(text)) {
            if (damaged++ == 0) first_damaged = line;
            continue;
        }
        AliasDef d = parse_alias_line(text, file, line);
        if (!d.name.blank()) table.push_back(std::move(d));
    }
    io::close(unit);
    if (damaged > 0)
        note_once(" " + std::string(file) + ": " + std::to_string(damaged) + " LINE(S) NOT TEXT (FIRST LINE " +
                  std::to_string(first_damaged) + ") - NOT USED AS ALIASES");
    return true;
}

// Shows a refusal on the console until a key is pressed and notes it.
void refuse(int16_t msgno, const Word& name, const std::string& why) {
    runlog(" ALIAS " + name.str() + " NOT EXPANDED - " + why);
    WTZLVMSG(msgno, name.view(), kMessageRow, kWaitForKey);
}

}  // namespace

AliasDef parse_alias_line(std::string_view text, std::string_view file, int line) {
    AliasDef d;
    d.file = std::string(file);
    d.line = line;
    auto col = [&](std::size_t c) { return c <= text.size() ? text[c - 1] : ' '; };
    std::string name(4, ' ');
    for (std::size_t i = 0; i < 4; ++i) name[i] = col(1 + i);
    d.name = name;
    d.spare = col(5);
    for (int g = 0; g < kAliasWords; ++g) {
        const std::size_t c = 6 + 5 * std::size_t(g);
        std::string w(4, ' ');
        for (std::size_t i = 0; i < 4; ++i) w[i] = col(c + i);
        const char dl[1] = {col(c + 4)};
        d.words[std::size_t(g)] = w;
        d.delims[std::size_t(g)] = std::string_view(dl, 1);
    }
    d.count = kAliasWords;
    for (int g = 0; g < kAliasWords; ++g)
        if (d.words[std::size_t(g)].blank() && d.delims[std::size_t(g)].blank()) {
            d.count = g;
            break;
        }
    // Words beyond the fifteenth would be lost without a word.
    if (text.size() > kAliasLineColumns) {
        const std::string_view rest = text.substr(kAliasLineColumns);
        d.overlong = rest.find_first_not_of(" \t") != std::string_view::npos;
    }
    return d;
}

std::vector<AliasDef> read_alias_table() {
    std::vector<AliasDef> table;
    if (!read_alias_file(kAliasDataFile, table)) {
        note_once(" " + std::string(kAliasDataFile) + " MISSING - NO ALIASES ARE EXPANDED");
        return table;
    }
    read_alias_file(kAliasUserFile, table);
    return table;
}

void expand_aliases(std::span<const AliasDef> table, std::span<Word> words,
                    std::span<Delim> delims, int32_t maxw, int32_t nin, int32_t& nout) {
    const int32_t room = int32_t(std::min<std::size_t>({std::size_t(std::max(maxw, 0)),
                                                         words.size(), delims.size()}));
    nout = std::clamp(nin, 0, room);
    if (table.empty()) return;
    // depth[k - 1]: how many expansions produced word k (0 for the typed words).
    std::vector<int> depth(std::size_t(room), 0);
    int expansions = 0;
    bool logged = false;  // the statement before expansion is in the run log
    int passed = 0;
    while (passed < nout) {
        const int k = nout - passed;
        const Word word = words[std::size_t(k - 1)];
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const AliasDef& d) { return d.name == word; });
        if (found == table.end()) {
            ++passed;
            continue;
        }
        const AliasDef& a = *found;
        const int m = a.count;
        if (!logged) runlog(" " + words_text(words, delims, nout));
        logged = true;
        runlog(" " + a.name.str() + "=" + words_text(a.words, a.delims, m));
        if (a.overlong) {
            refuse(kMsgOverlong, a.name,
                   "LINE " + std::to_string(a.line) + " OF " + a.file + " IS LONGER THAN " +
                       std::to_string(kAliasLineColumns) + " COLUMNS (" +
                       std::to_string(kAliasWords) + " WORDS)");
            ++passed;
            continue;
        }
        if (nout + m - 1 > room) {
            refuse(kMsgTooLong, a.name,
                   "THE STATEMENT WOULD HAVE MORE THAN " + std::to_string(room) + " WORDS");
            ++passed;
            continue;
        }
        const int d = depth[std::size_t(k - 1)];
        if (d >= kAliasDepth) {
            refuse(kMsgTooDeep, a.name,
                   "ALIASES NESTED MORE THAN " + std::to_string(kAliasDepth) + " DEEP");
            ++passed;
            continue;
        }
        const Delim last = delims[std::size_t(nout - 1)];
        if (m == 0) {
            // An empty expansion takes the alias word out of the statement.
            for (int i = k; i < nout; ++i) {
                words[std::size_t(i - 1)] = words[std::size_t(i)];
                delims[std::size_t(i - 1)] = delims[std::size_t(i)];
                depth[std::size_t(i - 1)] = depth[std::size_t(i)];
            }
            words[std::size_t(nout - 1)] = Word::blanks();
            delims[std::size_t(nout - 1)] = Delim::blanks();
        } else {
            // Words k..NOUT move m - 1 places towards the end; word k's
            // delimiter lands after the last expansion word.
            for (int i = nout; i >= k; --i) {
                words[std::size_t(i + m - 2)] = words[std::size_t(i - 1)];
                delims[std::size_t(i + m - 2)] = delims[std::size_t(i - 1)];
                depth[std::size_t(i + m - 2)] = depth[std::size_t(i - 1)];
            }
            for (int j = 0; j < m; ++j) {
                const std::size_t p = std::size_t(k - 1 + j);
                words[p] = a.words[std::size_t(j)];
                if (j < m - 1 || !a.delims[std::size_t(j)].blank()) delims[p] = a.delims[std::size_t(j)];
                depth[p] = d + 1;
            }
        }
        nout += m - 1;
        if (nout > 0) delims[std::size_t(nout - 1)] = last;
        ++expansions;
    }
    if (expansions > 0) runlog(" " + words_text(words, delims, nout));
}

void ALIAS(std::span<Word> words, std::span<Delim> delims, int32_t maxw, int32_t nin,
           int32_t& nout) {
    const std::vector<AliasDef> table = read_alias_table();
    expand_aliases(table, words, delims, maxw, nin, nout);
}

void reset_alias_state() { noted().clear(); }

}  // namespace zlv
