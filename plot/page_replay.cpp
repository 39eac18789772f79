// Replay, reopening and naming of stored plot pages, the page listing and
// the page-save option.
//
// A page file holds unformatted records (plot/plot_page.h): pen records of
// four 2-byte integers x, y, colour, pen, and label text records of a
// 2-byte length and 132 characters that follow a label block record (pen
// 10, x the number of lines, y the text row).
#include "plot/page_replay.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/little_endian.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/labels.h"
#include "plot/map_layers.h"
#include "plot/plot_page.h"
#include "plot/screen_text.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/settings_file.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

constexpr std::string_view kLastPicture = "/ZELVAROX32/PRTFIL/SCRN1.BMP";
constexpr std::string_view kAutoMarker = "PRTFIL\\!AAA.SVG";
constexpr std::string_view kAutoMarkerLine = " DUMMY SVG FILE ";
constexpr std::string_view kAutoListing = "PRTFIL\\TMP1.DAT";
constexpr std::string_view kListMarker = "PRTFIL\\A.SVG";
constexpr std::string_view kListMarkerLine = " DUMMY SVG FILE";
constexpr std::string_view kPageListing = "DIRLST.DAT";
constexpr std::string_view kMenuPage = "PRTFIL\\MENU.SVG";
constexpr int kUnitAutoNames = 59;
constexpr int kUnitPageList = 60;
constexpr int kUnitPageDelete = 661;
constexpr int kUnitPageCopy = 662;  // a named page copied behind the page being recorded
constexpr int32_t kAutomaticNames = 17575;  // !AAB .. !ZZZ
constexpr int kNamesPerRow = 11;
// Columns of a listing row: rows are written blank-filled to this width so
// that they replace whatever an earlier screen left on them.
constexpr std::size_t kListRowChars = 79;

// Messages.
constexpr int16_t kMsgNoPages = 14;
constexpr int16_t kMsgAskOption = 58;
constexpr int16_t kMsgCannotOpen = 98;
constexpr int16_t kMsgOptionSet = 110;
constexpr int16_t kMsgNoOption = 111;
constexpr int16_t kMsgPageListHead = 113;
constexpr int16_t kMsgNoAutoName = 228;
constexpr int16_t kMsgListFailed = 234;
constexpr int16_t kMsgOptionIs = 332;
constexpr int16_t kMsgOptionEnd = 333;

// One pen record of a page.
struct PenRec {
    int16_t x = 0, y = 0, colour = 0, pen = 0;
};

bool read_pen_record(std::vector<char>& data, PenRec& r, int& ios) {
    ios = io::read_unformatted(kUnitPlotPage, data);
    if (ios != io::kOk) return false;
    if (data.size() != std::size_t(kPenRecordBytes)) return true;  // a label text record
    const std::span<const char> b(data.data(), data.size());
    r = {le::get_i2(b, 0), le::get_i2(b, 2), le::get_i2(b, 4), le::get_i2(b, 6)};
    return true;
}

bool is_pen_record(const std::vector<char>& data) {
    return data.size() == std::size_t(kPenRecordBytes);
}

// Opens the page NAME as an existing file on unit 85 (false when it is
// missing), or rewinds the page being recorded.
bool open_or_rewind(const Text<4>& name, Text<15>& file) {
    if (PAGEON.LPAGE) {
        io::rewind(kUnitPlotPage);
        return true;
    }
    int16_t ierr = 0;
    NAM2FIL(name, kUnitPlotPage, 'O', file, ierr);
    return ierr == 0;
}

// The label block of a label block record: its N line records are read
// back into the label store; the records it took.
int32_t restore_labels(const PenRec& r, bool& found) {
    int16_t nout = 0;
    bool present = false;
    RSTLBL(r.x, r.y, nout, present);
    if (present) found = true;
    return nout;
}

// A plain text file of one line, created when missing; an existing file is
// never written into (a real page may have the marker's name).
int ensure_marker(std::string_view file, std::string_view line) {
    if (io::file_exists(file)) return io::kOk;
    int st = io::open_text(kUnitPageDelete, file, io::Status::New);
    if (st == io::kOk) st = io::write_line(kUnitPageDelete, line);
    const int cst = io::close(kUnitPageDelete);
    return st != io::kOk ? st : cst;
}

// Is the stored file the marker text rather than a page?
bool is_marker_file(std::string_view file) {
    if (io::open_text(kUnitPageDelete, file, io::Status::Old) != io::kOk) return false;
    std::string line;
    const bool marker = io::read_line(kUnitPageDelete, line) == io::kOk &&
                        line.find("DUMMY SVG FILE") != std::string::npos;
    io::close(kUnitPageDelete);
    return marker;
}

int run_listing(std::string command) {
    int32_t ier = 0;
    command.push_back('\0');
    CR_SYSTM(std::span<char>(command.data(), command.size()), ier);
    return ier;
}

// Deletes a page file (opened with status "UNKNOWN", closed with delete).
void delete_page_file(std::string_view file) {
    if (io::open_text(kUnitPageDelete, file, io::Status::Unknown) == io::kOk)
        io::close(kUnitPageDelete, true);
}

// The insert of message 98 for LSTSVG: the routine, the file name in 12
// characters, a blank and the status in four digits.
std::string open_failure(std::string_view file, int st) {
    std::string name(file.substr(0, 12));
    name.resize(12, ' ');
    return "LSTSVG " + name + " " + io::fmt_i(st, 4, 4);
}

void say_page_missing(const Text<15>& file) {
    BLZLVLN(1);
    CUZLVLN(1);
    WTZLVLN(1, " GRAPHICS SAVE FILE " + std::string(file.view()) + " NOT FOUND");
    TWAIT(-3);
    BLZLVLN(1);
}

bool same_page_name(const Text<4>& a, const Text<4>& b) {
    Text<4> ta = a, tb = b;
    UPRCS1(ta.c, 4);
    UPRCS1(tb.c, 4);
    return ta.trimmed() == tb.trimmed();
}

// Copies every record of the page NAME behind the records of the page being
// recorded on unit 85; the records copied, -1 when NAME cannot be opened.
int32_t copy_page_behind(const Text<4>& name, Text<15>& file) {
    int16_t ierr = 0;
    NAM2FIL(name, kUnitPageCopy, 'O', file, ierr);
    if (ierr != 0) return -1;
    int32_t copied = 0;
    std::vector<char> data;
    while (io::read_unformatted(kUnitPageCopy, data) == io::kOk) {
        if (io::write_unformatted(kUnitPlotPage, data) != io::kOk) break;
        ++copied;
    }
    io::close(kUnitPageCopy);
    return copied;
}

// Opens the page NAME again on unit 85 behind its last record.
bool reopen_at_end(const Text<4>& name) {
    Text<15> file = Text<15>::blanks();
    int16_t ierr = 0;
    NAM2FIL(name, kUnitPlotPage, 'O', file, ierr);
    if (ierr != 0) return false;
    std::vector<char> data;
    while (io::read_unformatted(kUnitPlotPage, data) == io::kOk) {
    }
    io::backspace(kUnitPlotPage);
    return true;
}

char letter_after(char c) { return c == 'Z' ? 'A' : char(c + 1); }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

Word next_automatic_name(const Word& name) {
    Word n = name;
    if (n[2] == 'A' && n[3] == 'A') {
        n[3] = 'B';
    } else if (!(n[1] == 'Z' && n[2] == 'Z' && n[3] == 'Z')) {
        n[3] = letter_after(n[3]);
        if (n[3] == 'A') {
            n[2] = letter_after(n[2]);
            if (n[2] == 'A') n[1] = letter_after(n[1]);
        }
    }
    // After the last name (nothing stepped) and at AAA the names start
    // again at AAB; ZZZ reached by a step is a name of its own.
    const std::string_view three = n.view().substr(1, 3);
    if ((three == "ZZZ" && n == name) || three == "AAA") {
        n[1] = 'A';
        n[2] = 'A';
        n[3] = 'B';
    }
    return n;
}

void SEEPAG(const Text<4>& NAME, int32_t& ISTAT) {
    auto& cs = CLRSTY;
    auto& pg = PAGEON;
    auto& prt = PRTSET;

    // Image mode: the last picture's bitmap.
    if (RUNSET.IFRCLR == 1) {
        ISTAT = plat::img_load_bmp(plat::map_path(kLastPicture), 0, 0) ? 0 : 1;
        return;
    }

    const int16_t iclr = cs.ICLR, lstyle = cs.LSTYLE;
    ISTAT = 1;
    PAGREC.NPGREC = 0;
    const bool recording = pg.LPAGE;

    // The page: the one being recorded, else the named one.
    Text<15> file = Text<15>::blanks();
    if (recording) {
        io::rewind(kUnitPlotPage);
        pg.LPAGE = false;
    } else {
        int16_t ierr = 0;
        NAM2FIL(NAME, kUnitPlotPage, 'O', file, ierr);
        if (ierr != 0) {
            if (SETUP.CMODE == "MENU" && NAME == "MENU") return;
            say_page_missing(file);
            return;
        }
    }

    LBLCOM.LREPLY = true;
    REWLBL();

    // The records, by pen code.
    bool labels = false;
    std::vector<char> data;
    PenRec r;
    int ios = 0;
    while (read_pen_record(data, r, ios)) {
        ++PAGREC.NPGREC;
        if (!is_pen_record(data)) continue;  // a label line outside a block
        if (r.pen >= kPenColour && r.pen <= kPenColour + 4 && r.x >= 17 && r.x <= 22) {
            // A palette slot the colour codes do not reach (a map layer's).
            set_palette_slot_pen(r.x, int16_t(r.pen - kPenColour));
        } else if (r.pen >= kPenColour && r.pen <= kPenColour + 4) {
            // The colour code in force when the record was written.
            CLRNUM(0);
            cs.LSTYLE = int16_t(r.pen - kPenColour);
            SETCOLR(r.y);
        } else if (r.pen == kPenMove) {
            plat::gfx_move_to(r.x, r.y);
        } else if (r.pen == kPenDraw) {
            plat::gfx_line_to(r.x, r.y);
        } else if (r.pen == kPenDot) {
            plat::gfx_move_to(r.x, r.y);
            plat::gfx_line_to(r.x, r.y);
        } else if (r.pen == kPenLabelBlock) {
            PAGREC.NPGREC += restore_labels(r, labels);
        } else if (r.pen == kPenFrame) {
            // A new frame: its background, as the frame was started on it.
            DMPXYMAP();
        }
    }

    // The tail.
    cs.ICLR = iclr;
    cs.LSTYLE = lstyle;
    SETCOLR(cs.ICLR);
    if (PAGREC.NPGREC > 0) ISTAT = 0;
    if (labels) SCRNTXT("WRX", 0, {}, {}, 0);
    pg.LPAGE = recording;
    if (!recording) {
        io::close(kUnitPlotPage);
    } else {
        io::backspace(kUnitPlotPage);
        if (PAGREC.NPGREC > 0) prt.PAGFUL = true;
    }
    CUZLVLN(0);
}

void replay_named_page(const Text<4>& NAME, int32_t& ISTAT) {
    const bool other_page = RUNSET.IFRCLR != 1 && PAGEON.LPAGE && io::is_open(kUnitPlotPage) &&
                            !same_page_name(page_name(), NAME);
    if (!other_page) {
        SEEPAG(NAME, ISTAT);
        return;
    }
    // The page asked for goes behind what the page being recorded holds, so
    // that this page keeps the picture the window shows; then the page asked
    // for is replayed from its own file and recording goes on behind it.
    ISTAT = 1;
    Text<15> file = Text<15>::blanks();
    const int32_t copied = copy_page_behind(NAME, file);
    if (copied < 0) {
        PAGREC.NPGREC = 0;
        if (!(SETUP.CMODE == "MENU" && NAME == "MENU")) say_page_missing(file);
        return;
    }
    if (copied == 0) {
        PAGREC.NPGREC = 0;
        return;
    }
    const Text<4> recorded = page_name();
    io::close(kUnitPlotPage);
    PAGEON.LPAGE = false;
    SEEPAG(NAME, ISTAT);
    if (reopen_at_end(recorded)) {
        PAGEON.LPAGE = true;
        PRTSET.PAGFUL = true;
    } else {
        runlog(" PLOT PAGE " + recorded.trimmed() + " CANNOT BE OPENED AGAIN - RECORDING STOPPED");
    }
}

void SETPAG(const Text<4>& NAME) {
    Text<15> file = Text<15>::blanks();
    if (!open_or_rewind(NAME, file)) return;
    // The records the last replay read, counted in 4 bytes (a long page
    // must not wrap the count).
    int32_t skipped = 0;
    std::vector<char> data;
    while (skipped < PAGREC.NPGREC) {
        if (io::read_unformatted(kUnitPlotPage, data) != io::kOk) {
            io::backspace(kUnitPlotPage);
            break;
        }
        ++skipped;
    }
    PAGEON.LPAGE = true;
    if (skipped > 0) PRTSET.PAGFUL = true;
}

void RSTPRT(const Text<4>& NAME) {
    Text<15> file = Text<15>::blanks();
    if (!open_or_rewind(NAME, file)) return;
    REWLBL();
    int32_t count = 0;
    bool labels = false;
    std::vector<char> data;
    PenRec r;
    int ios = 0;
    while (true) {
        if (!read_pen_record(data, r, ios)) {
            io::backspace(kUnitPlotPage);
            break;
        }
        ++count;
        if (is_pen_record(data) && r.pen == kPenLabelBlock) count += restore_labels(r, labels);
    }
    PAGEON.LPAGE = true;
    if (count > 0) PRTSET.PAGFUL = true;
}

void AUTONAM(Word& NAME, int16_t& IERR) {
    IERR = 0;
    auto fail = [&] {
        WTZLVMSG(kMsgNoAutoName, " ", 0, 1);
        IERR = 1;
    };
    ensure_marker(kAutoMarker, kAutoMarkerLine);
    if (run_listing("DIR PRTFIL\\!???.SVG /a:-d /o /b > " + std::string(kAutoListing)) != 0) {
        fail();
        return;
    }
    int st = io::open_text(kUnitAutoNames, kAutoListing, io::Status::Old);
    if (st != io::kOk) {
        RDERR("AUTONAM", kAutoListing, int16_t(st));
        fail();
        return;
    }
    // The listing is sorted: the last automatic name listed wins.
    std::set<std::string> listed;
    std::string line;
    while ((st = io::read_line(kUnitAutoNames, line)) == io::kOk) {
        line.resize(4, ' ');
        if (line[0] == '!' && line[1] != ' ' && line[2] != ' ' && line[3] != ' ') {
            NAME = Word(line);
            listed.insert(upper(line));
        }
    }
    if (st != io::kEof) {
        io::close(kUnitAutoNames);
        RDERR("AUTONAM", kAutoListing, int16_t(st));
        fail();
        return;
    }
    io::close(kUnitAutoNames, true);
    NAME = Word(upper(NAME.str()));

    // The next name whose page does not exist yet; at most one round. The
    // listing answers for the names it holds, the file itself for the rest.
    Word candidate = NAME;
    for (int32_t tries = 0; tries < kAutomaticNames; ++tries) {
        candidate = next_automatic_name(candidate);
        if (listed.count(candidate.str()) != 0) continue;
        if (!io::file_exists("PRTFIL\\" + candidate.str() + ".SVG")) {
            NAME = candidate;
            return;
        }
    }
    runlog(" AUTONAM: ALL 17575 AUTOMATIC PAGE NAMES ARE IN USE");
    fail();
}

void LSTSVG() {
    // The marker makes sure the listing finds a file.
    int st = ensure_marker(kListMarker, kListMarkerLine);
    if (st != io::kOk) {
        WTZLVMSG(kMsgCannotOpen, open_failure(kListMarker, st), 0, 1);
        return;
    }
    if (run_listing("DIR PRTFIL\\*.SVG /a:-d /o /b > " + std::string(kPageListing)) != 0) {
        WTZLVMSG(kMsgListFailed, " ", 0, 1);
        return;
    }
    std::string head = message_text(kMsgPageListHead);
    GETMSG(999, {});
    head.resize(std::max(head.size(), kListRowChars), ' ');
    LOCATE(1, 0);
    WRTSTR(head, int16_t(head.size()), 15, 0);
    plat::text_echo(head);  // graphics text: a headless run's terminal gets it too

    st = io::open_text(kUnitPageList, kPageListing, io::Status::Old);
    if (st != io::kOk) {
        WTZLVMSG(kMsgCannotOpen, open_failure(kPageListing, st), 0, 1);
        return;
    }
    const bool list_marker_is_page = !is_marker_file(kListMarker);
    int16_t row = 1;
    int listed = 0, in_row = 0;
    std::string out;
    auto write_row = [&] {
        ++row;
        LOCATE(row, 0);
        out.resize(kListRowChars, ' ');
        WRTSTR(out, int16_t(out.size()), 15, 0);
        plat::text_echo(out);
        out.clear();
        in_row = 0;
    };
    std::string line;
    while (io::read_line(kUnitPageList, line) == io::kOk) {
        line.resize(12, ' ');
        if (line[0] == ' ' || line[0] == '!') continue;
        std::string_view l(line);
        // The marker is skipped, a real page named "A" is not.
        if (l.substr(0, 5) == "A.SVG" && !list_marker_is_page) continue;
        // Right-justified by the first blank of the field.
        std::string field = line;
        if (auto b = line.find(' '); b != std::string::npos)
            field = std::string(12 - b, ' ') + line.substr(0, b);
        if (field.substr(9, 3) != "SVG" || field.substr(4, 4) == "&PRT") continue;
        out += (in_row == 0 ? "" : "  ") + field.substr(4, 4);
        ++listed;
        if (++in_row == kNamesPerRow) write_row();
    }
    io::close(kUnitPageList, true);
    if (in_row > 0) write_row();
    if (listed == 0) WTZLVMSG(kMsgNoPages, " ", 2, 1);
}

void SETPOPT(const Word& WORD, int32_t IFLAG) {
    auto& p = PRTSET;
    const bool command_mode = SETUP.CMODE == "CMND";
    const bool menu_shown = MODEFLG.MENUON;

    char letter = WORD[3];
    if (WORD.blank()) {
        letter = ' ';
        if (IFLAG == 1) {
            WTZLVMSG(kMsgAskOption, " ", 0, 4);
            const std::string a = message_text(kMsgOptionIs), b = message_text(kMsgOptionEnd);
            GETMSG(999, {});
            WTZLVLN(1, a + " " + std::string(p.POPTC.view()) + " " + b);
            const std::string typed = read_console_line(1);
            letter = typed.empty() ? ' ' : upper(typed)[0];
        }
    }
    auto letter_of = [&](int k) { return p.POPTL[std::size_t(k - 1)][0]; };
    if (command_mode && letter == letter_of(2)) letter = letter_of(5);
    if (!command_mode && !menu_shown && letter == letter_of(5)) letter = letter_of(2);
    if (letter == ' ') return;

    int chosen = 0;
    for (int k = 1; k <= 5 && chosen == 0; ++k) {
        const bool allowed = k == 1 || k == 3 || k == 4 || (k == 2 && !command_mode) ||
                             (k == 5 && (command_mode || menu_shown));
        if (allowed && letter == letter_of(k)) chosen = k;
    }
    if (chosen == 0) {
        WTZLVMSG(kMsgNoOption, WORD.view().substr(2, 2), 0, 1);
        return;
    }
    int previous = 0;
    for (int k = 1; k <= 5; ++k)
        if (!p.POPTC.blank() && p.POPTC[0] == letter_of(k)) previous = k;
    if (previous == chosen) return;
    p.POPTC = std::string_view(&letter, 1);

    if (!menu_shown) plat::gfx_clear_screen();
    if (previous == 1 || previous == 2) {
        DRWSTP();
        delete_page_file(kMenuPage);
    }
    if (previous == 5) {
        DRWSTP();
        delete_page_file("PRTFIL\\" + p.CPRTPG.trimmed() + ".SVG");
    }
    if (chosen == 5 || (!command_mode && !menu_shown && chosen == 1)) DRWPAG(p.CPRTPG);
    if (IFLAG == 1 && command_mode) WTZLVMSG(kMsgOptionSet, p.POPTW[std::size_t(chosen - 1)].view(), 0, 1);
}

}  // namespace zlv
