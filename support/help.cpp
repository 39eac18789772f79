// Help: the menu of "DATA\CMDHLP.MNU" and the texts of "HELP\".
//
// Files, once for the whole family:
// - the menu file: every line is one menu line (77 characters shown);
// - "HELP.DAT", "HLPC.DAT", "HLPG.DAT": paged texts (79 characters a line);
//   a line beginning "%" ends the text, a later line beginning "**-" starts
//   a new page. The last two are also command lists: columns 1-4 the word
//   (left-justified), 5-77 its description, "%%%%" ends the list, and lines
//   beginning " ...", "... ", four blanks or "**- " are layout lines;
// - "WORD.HLP": the detailed help of one word, ended by "%%%%" or the end
//   of the file; its first line doubles as the word's description.
// Rows count from 0 at the top as in console.h. A line that cannot be read
// (longer than the unit reads, or damaged) ends the text with a message
// saying so, as the end line would.
//
// Blocks: SCRNGEO (IROW, NROWS, NCOLS) is read, RUNSET (CBUF) receives the
// description line.
#include "support/help.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr std::size_t kMenuChars = 77;   // menu line shown
constexpr std::size_t kLineChars = 79;   // help line shown
constexpr int kHlpxFirstRow = 3;         // HLPX's first text row
constexpr int kHlpxPageLines = 19;       // HLPX lines a page (rows 3 to 21)
constexpr int kHlpxPromptRow = 22;       // HLPX's "more" message
constexpr int kListPageRows = 23;        // HELPA rows a page

constexpr std::string_view kMenuFile = "DATA\\CMDHLP.MNU";
constexpr std::string_view kPagePrompt =
    "> To Continue HELP - Press [ENTER] -- To eXit HELP - Type [X] [ENTER] >";


// The console window over text rows 0..LAST, black, cursor at its top left.
void console_window(int last) {
    const int rows = console_text_rows();
    plat::text_set_window(1, 1, std::clamp(last + 1, 1, rows), console_text_cols());
    plat::text_set_bg_rgb(kBlack);
    plat::text_set_color_rgb(kWhite);
    plat::text_set_position(1, 1);
}
void console_top() { console_window(console_text_rows() - 1); }

// One console line: the text and a line end.
void console_line(std::string_view text) {
    plat::text_write(text);
    plat::text_write("\n");
}

std::string first_chars(std::string_view s, std::size_t n) {
    std::string t(s.substr(0, std::min(s.size(), n)));
    t.resize(n, ' ');
    return t;
}

bool is_layout_line(std::string_view line) {
    const std::string head = first_chars(line, 4);
    return head == " ..." || head == "... " || head == "    " || head == "**- ";
}
bool is_list_end(std::string_view line) { return line.starts_with("%%%%"); }

// The text saying that a help file holds a line that cannot be read; it is
// written to the run log too.
std::string unreadable_line(std::string_view file) {
    std::string text = " ---- ";
    text += file;
    text += ": A LINE CANNOT BE READ (TOO LONG OR DAMAGED) - THE TEXT ENDS HERE ----";
    runlog(text);
    return text;
}

// The word left-justified, as the command lists write it.
std::string left_word(std::string_view w) {
    std::string s(w.substr(0, std::min<std::size_t>(w.size(), 4)));
    s.erase(0, s.find_first_not_of(' '));
    s.resize(4, ' ');
    return s;
}

// CBUF as the description row shows it: a blank, the word, its text.
void description_to_cbuf(std::string_view line) {
    auto& buf = RUNSET.CBUF;
    buf.clear_blank();
    const std::string l = first_chars(line, 77);
    buf.put(2, std::string_view(l).substr(0, 4));
    buf.put(6, std::string_view(l).substr(4, 73));
}

// Waits for one keyboard line after the page prompt; true to go on (the
// answer's first character blank or no answer at all).
bool page_prompt_goes_on() {
    plat::text_write(kPagePrompt);
    const std::string answer = read_console_line(80);
    return answer.empty() || answer[0] == ' ';
}

// HELPX's pages; the file is open on the help unit.
void page_file(std::string_view path) {
    const int u = unit::kHelpAndMaps;
    ERSCRN();
    console_top();
    std::string line;
    bool first = true;
    bool ended = false;
    std::string held;  // the "**-" line that opens the next page
    bool have_held = false;
    for (;;) {
        if (have_held) {
            console_line(" " + first_chars(held, kLineChars));
            have_held = false;
        }
        // One page.
        for (;;) {
            const int st = io::read_line(u, line);
            if (st != io::kOk) {
                if (st != io::kEof) console_line(unreadable_line(path));
                ended = true;
                break;
            }
            if (!first && line.starts_with("%")) {
                ended = true;
                break;
            }
            if (!first && line.starts_with("**-")) {
                held = line;
                have_held = true;
                break;
            }
            first = false;
            console_line(" " + first_chars(line, kLineChars));
        }
        if (!page_prompt_goes_on() || ended) return;
        ERSCRN();
        console_top();
    }
}

// HELPA's rows read from the open file; false when a line could not be read.
std::size_t read_list_rows(std::span<HelpRow> work, bool& unreadable) {
    const int u = unit::kHelpAndMaps;
    std::size_t n = 0;
    std::string line;
    unreadable = false;
    while (n < work.size()) {
        const int st = io::read_line(u, line);
        if (st != io::kOk) {
            unreadable = st != io::kEof;
            break;
        }
        if (is_list_end(line)) break;
        if (is_layout_line(line)) continue;
        work[n++] = HelpRow(line);
    }
    return n;
}

// The sort key of a row: its first four characters as one number, the first
// character most significant and signed.
int32_t row_key(const HelpRow& r) {
    const auto b = [&](std::size_t i) { return uint32_t(static_cast<unsigned char>(r[i])); };
    const int32_t hi = int32_t(static_cast<signed char>(r[0]));
    return int32_t(uint32_t(hi) << 24 | b(1) << 16 | b(2) << 8 | b(3));
}

// Selection sort over whole rows; "<=" takes the last of equal keys first.
void sort_rows(std::span<HelpRow> rows) {
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        std::size_t best = i;
        for (std::size_t j = i; j < rows.size(); ++j)
            if (row_key(rows[j]) <= row_key(rows[best])) best = j;
        if (best != i) std::swap(rows[i], rows[best]);
    }
}

// Does the file open (status OLD)? It is closed again.
bool file_opens(std::string_view path) {
    const int u = unit::kHelpAndMaps;
    if (io::open_text(u, path, io::Status::Old) != io::kOk) return false;
    io::close(u);
    return true;
}

}  // namespace

std::string help_file_name(const Word& word) {
    std::string s = word.trimmed();
    s.erase(0, s.find_first_not_of(' '));
    // Signs and marks of the language ("FH+1", "HLP=", "????") are spelled
    // as "%" and two hex digits, so that the name stays plain; a folder
    // separator, a drive or a character that is no mark refuses the word.
    std::string name;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
                          c == '$' || c == '&' || c == '!' || c == '#';
        if (keep) {
            name += c;
        } else if (u > ' ' && u < 127 && c != '/' && c != '\\' && c != ':') {
            constexpr char kHex[] = "0123456789ABCDEF";
            name += '%';
            name += kHex[u >> 4];
            name += kHex[u & 15];
        } else {
            return {};
        }
    }
    return plat::is_plain_name(name) ? name : std::string();
}

void HELPX(std::string_view file) {
    const int u = unit::kHelpAndMaps;
    const std::string path = "HELP\\" + std::string(file);
    if (!plat::is_plain_name(file) || io::open_text(u, path, io::Status::Old) != io::kOk) {
        CUZLVLN(0);
        return;
    }
    page_file(path);
    io::close(u);
    CUZLVLN(0);
}

void HELPA(std::span<HelpRow> work, std::string_view file) {
    const int u = unit::kHelpAndMaps;
    const std::string path = "HELP\\" + std::string(file);
    if (!plat::is_plain_name(file) || io::open_text(u, path, io::Status::Old) != io::kOk) {
        CUZLVLN(0);
        return;
    }
    ERSCRN();
    console_top();
    for (int i = 0; i < 6; ++i) console_line(" ");
    console_line(" " + std::string(31, ' ') + "ALPHABETIZING");
    bool unreadable = false;
    const std::size_t n = read_list_rows(work, unreadable);
    if (unreadable) {
        console_line(unreadable_line(path));
        TWAIT(-2);
    }
    const std::span<HelpRow> rows = work.first(n);
    sort_rows(rows);

    ERSCRN();
    console_top();
    int on_page = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (on_page == 0) console_line(" " + std::string(17, ' ') + "ALPHABETICAL HELP");
        console_line(" " + std::string(rows[i].view()));
        ++on_page;
        if (on_page == kListPageRows || i + 1 == rows.size()) {
            if (!page_prompt_goes_on()) break;
            on_page = 0;
            ERSCRN();
            console_top();
        }
    }
    io::close(u);
    CUZLVLN(0);
}

void HLPC(const Word& word) {
    const int u = unit::kHelpAndMaps;
    RUNSET.CBUF.clear_blank();
    const std::string want = left_word(word.view());
    std::string line;
    // A blank word matches no entry (the lists' blank lines are layout).
    if (want != "    ") {
        for (const char* list : {"HELP\\HLPC.DAT", "HELP\\HLPG.DAT"}) {
            if (io::open_text(u, list, io::Status::Old) != io::kOk) {
                BLZLVLN(0);
                CUZLVLN(0);
                plat::text_set_color_rgb(kYellow);
                plat::text_write(std::string(" UNABLE TO OPEN ") + list);
                TWAIT(-2);
                continue;
            }
            while (io::read_line(u, line) == io::kOk && !is_list_end(line)) {
                if (is_layout_line(line) || first_chars(line, 4) != want) continue;
                description_to_cbuf(line);
                WTZLVLN(1, RUNSET.CBUF.view());
                io::close(u);
                CUZLVLN(0);
                return;
            }
            io::close(u);
        }
    }
    const std::string name = help_file_name(word);
    if (!name.empty() && io::open_text(u, "HELP\\" + name + ".HLP", io::Status::Old) == io::kOk) {
        const bool read = io::read_line(u, line) == io::kOk;
        io::close(u);
        if (read) {
            description_to_cbuf(line);
            WTZLVLN(1, RUNSET.CBUF.view());
            CUZLVLN(0);
            return;
        }
    }
    WTZLVMSG(247, word.view(), 1, 0);
}

void HLPX(const Word& word) {
    const int u = unit::kHelpAndMaps;
    // Only a plain name becomes a path; any other word has no help file.
    const std::string name = help_file_name(word);
    const std::string help = "HELP\\" + name + ".HLP";
    const bool have_help = !name.empty() && file_opens(help);
    const bool have_macro = !name.empty() && file_opens("MACROS\\" + name + ".CMD");
    if (!have_help) {
        WTZLVMSG(249, word.view(), 2, 0);
        HLPC(word);
        return;
    }
    ERSCRN();
    WTZLVMSG(248, word.view(), 1, 0);
    if (!have_macro) HLPC(word);
    if (io::open_text(u, help, io::Status::Old) != io::kOk) {
        CUZLVLN(0);
        return;
    }
    std::string line;
    int row = kHlpxFirstRow;
    const auto more = [&] {
        WTZLVMSG(250, " ", kHlpxPromptRow, 0);
        (void)read_console_line(80);
        CUZLVLN(kHlpxFirstRow);
        // The next page starts on empty rows: a short last page must not
        // leave lines of the page before it standing.
        for (int r = kHlpxFirstRow; r <= kHlpxPromptRow; ++r) BLZLVLN(int16_t(r));
        row = kHlpxFirstRow;
    };
    for (;;) {
        const int st = io::read_line(u, line);
        if (st != io::kOk) {
            if (st != io::kEof) {
                if (row == kHlpxFirstRow + kHlpxPageLines) more();
                WTZLVLN(int16_t(row++), unreadable_line(help));
            }
            break;
        }
        if (is_list_end(line)) break;
        if (row == kHlpxFirstRow + kHlpxPageLines) more();
        WTZLVLN(int16_t(row++), first_chars(line, kLineChars));
    }
    if (row > kHlpxFirstRow) {
        WTZLVMSG(250, " ", kHlpxPromptRow, 0);
        (void)read_console_line(80);
    }
    ERSCRN();
    CUZLVLN(0);
    io::close(u);
}

void HELP() {
    const int u = unit::kStartup;
    if (io::open_text(u, kMenuFile, io::Status::Old) != io::kOk) {
        ERSCRN();
        WTZLVLN(0, " ---- THE HELP MENU DATA\\CMDHLP.MNU CANNOT BE OPENED ----");
        runlog(" ---- THE HELP MENU DATA\\CMDHLP.MNU CANNOT BE OPENED ----");
        return;
    }
    std::vector<HelpRow> work(kHelpListRows);
    plat::text_clear(0);
    bool skip_erase = false;
    std::string line;
    for (;;) {
        console_window(SCRNGEO.IROW + 26);
        if (!skip_erase) ERSCRN();
        skip_erase = false;
        CUZLVLN(3);
        plat::text_set_color_rgb(kWhite);
        for (;;) {
            const int st = io::read_line(u, line);
            if (st == io::kEof) break;
            if (st != io::kOk) {
                WTZLVLN(0, unreadable_line(kMenuFile));
                return;
            }
            console_line(first_chars(line, kMenuChars));
        }
        io::rewind(u);
        plat::text_write(" OPTION? ");
        std::string typed = read_console_line(80);
        Word answer(std::string_view(typed).substr(0, std::min<std::size_t>(typed.size(), 4)));
        UPRCAS(std::span<Word>(&answer, 1), 1);
        if (answer == "1") {
            HELPX("HELP.DAT");
        } else if (answer == "2") {
            HELPX("HLPC.DAT");
        } else if (answer == "3") {
            HELPA(work, "HLPC.DAT");
        } else if (answer == "4") {
            HELPX("HLPG.DAT");
        } else if (answer == "5") {
            HELPA(work, "HLPG.DAT");
        } else if (answer == "X") {
            break;
        } else if (answer.blank()) {
            // Enter alone names no command word: the menu again.
            continue;
        } else {
            ERSCRN();
            HLPX(answer);
            skip_erase = true;
        }
    }
    ERSCRN();
}

}  // namespace zlv
