// The label system: start-up (LBINIT), the label store and its blocks
// (REWLBL, SAVLBL, GETLBL), copying blocks into a plot page and back
// (SVGLBL, RSTLBL), the label flags (RSETLBL, CLBLFLG) and the temporary
// label file (STMPLBL, GTMPLBL, CTMPLBL).
// The store layout is described in labels.h.
//
// Blocks: LBLCOM (label texts and flags, LMARK), LBLIDS (LLBREC, LBLSTA),
// PLTSTAT (ICOLOR of the page records).
#include "plot/labels.h"

#include "common/little_endian.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/plot_page.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/settings_file.h"

namespace zlv {

namespace {

constexpr int kUserItems = 15;             // level numbers and texts of the user file
constexpr int16_t kMsgHemisphere = 127;    // hemisphere letters N, S, E, W
constexpr int16_t kCloseMessages = 999;

using Record = std::array<char, kLabelRecl>;

void put_i32(Record& r, std::size_t at, int32_t v) { le::put_i4(r, at, v); }
int32_t get_i32(const Record& r, std::size_t at) { return le::get_i4(r, at); }

Record new_record() {
    Record r{};
    r[0] = LBLCOM.LMARK[0];
    r[1] = LBLCOM.LMARK[1];
    return r;
}

// Writes an empty store; the first failing status.
int rewind_store() {
    if (!io::is_open(kUnitLabelStore)) return io::kOk;
    int st = write_label_header(1, LabelHeader{2, 0, 1});
    if (st == io::kOk) st = write_label_header(2, LabelHeader{-1, 0, 0});
    return st;
}

// Positions unit 63 at ITEM of the user label file and reads it.
int read_user_item(int16_t item, std::initializer_list<io::ListTarget> targets, bool& positioned) {
    int16_t ierr = 0;
    POSFIL("ZLVLBL.USR  ", kUnitLabelStore, item, ierr);
    positioned = ierr == 0;
    if (!positioned) return io::kOk;
    return io::list_read(kUnitLabelStore, targets);
}

// Number of values before the first -1 (at most kUserItems).
int list_count(std::span<const int32_t> values) {
    int n = 0;
    while (n < kUserItems && values[std::size_t(n)] != -1) ++n;
    return n;
}

std::string left_justified(std::string s) {
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string(s.size(), ' ');
    std::string out = s.substr(first);
    out.resize(s.size(), ' ');
    return out;
}

// The hemisphere letters: the first character of each of the first four
// words of message 127; a letter the message does not give keeps N, S, E, W.
void read_hemisphere_letters() {
    auto& lbl = LBLCOM;
    std::string msg(78, ' ');
    GETMSG(kMsgHemisphere, std::span<char>(msg.data(), msg.size()));
    GETMSG(kCloseMessages, {});
    constexpr std::array<char, 4> kDefault{'N', 'S', 'E', 'W'};
    std::size_t k = 0, i = 0;
    while (k < 4 && i < msg.size()) {
        while (i < msg.size() && (msg[i] == ' ' || msg[i] == ',' || msg[i] == '\0')) ++i;
        if (i >= msg.size()) break;
        lbl.CHEMI[k++] = std::string_view(&msg[i], 1);
        while (i < msg.size() && msg[i] != ' ' && msg[i] != ',' && msg[i] != '\0') ++i;
    }
    for (; k < 4; ++k) lbl.CHEMI[k] = std::string_view(&kDefault[k], 1);
}

}  // namespace

// ---- store records ----------------------------------------------------------------

int read_label_header(int32_t rec, LabelHeader& h) {
    Record r{};
    int st = io::read_record(kUnitLabelStore, rec, std::span<char>(r));
    if (st != io::kOk) return st;
    h = {get_i32(r, 2), get_i32(r, 6), get_i32(r, 10)};
    return st;
}

int write_label_header(int32_t rec, const LabelHeader& h) {
    Record r = new_record();
    put_i32(r, 2, h[0]);
    put_i32(r, 6, h[1]);
    put_i32(r, 10, h[2]);
    return io::write_record(kUnitLabelStore, rec, std::span<const char>(r));
}

int read_label_line(int32_t rec, int16_t& length, std::span<char> text) {
    Record r{};
    int st = io::read_record(kUnitLabelStore, rec, std::span<char>(r));
    if (st != io::kOk) return st;
    length = le::get_i2(r, 2);
    std::fill(text.begin(), text.end(), ' ');
    const std::size_t n = std::min<std::size_t>(text.size(), kLabelTextLength);
    std::copy_n(r.begin() + 4, n, text.begin());
    return st;
}

int write_label_line(int32_t rec, int16_t length, std::string_view text) {
    Record r = new_record();
    le::put_i2(r, 2, length);
    std::fill(r.begin() + 4, r.end(), ' ');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kLabelTextLength), r.begin() + 4);
    return io::write_record(kUnitLabelStore, rec, std::span<const char>(r));
}

// ---- LBINIT -------------------------------------------------------------------------

void LBINIT(std::span<int32_t> work, int32_t& ier) {
    auto& lbl = LBLCOM;
    ier = 0;
    auto fail = [&](std::string_view file, int status) {
        RDERR("LBINIT", file, int16_t(status));
        if (io::is_open(kUnitLabelStore)) io::close(kUnitLabelStore);
        ier = 1;
    };

    // 1. The label log, kept open for the run, starts with its start line.
    if (io::is_open(kUnitLabelLog)) io::close(kUnitLabelLog);
    int st = io::open_text(kUnitLabelLog, kLabelLogFile, io::Status::Unknown);
    if (st == io::kOk) st = io::write_line(kUnitLabelLog, "--START");
    if (st != io::kOk) return fail(kLabelLogFile, st);

    // 2. The user texts: title, level numbers, level texts.
    lbl.LTITLE.clear_blank();
    lbl.LTITL = 0;
    lbl.NLTXT = 0;
    if (io::is_open(kUnitLabelStore)) io::close(kUnitLabelStore);
    st = io::open_text(kUnitLabelStore, kLabelUserFile, io::Status::Old);
    if (st != io::kOk) return fail(kLabelUserFile, st);

    bool positioned = false;
    st = read_user_item(1, {io::text_target(lbl.LTITLE)}, positioned);
    if (!positioned) {
        // POSFIL has shown its own report.
        io::close(kUnitLabelStore);
        ier = 1;
        return;
    }
    if (st != io::kOk) return fail(kLabelUserFile, st);
    lbl.LTITL = int16_t(lbl.LTITLE.trimmed_length());

    std::array<int32_t, kUserItems> values{};
    std::array<int, 2> counts{};
    for (int16_t item = 2; item <= 3; ++item) {
        // Unread values stay -1: a list shorter than fifteen ends there.
        values.fill(-1);
        std::array<io::ListTarget, kUserItems> targets;
        for (int i = 0; i < kUserItems; ++i) targets[std::size_t(i)] = &values[std::size_t(i)];
        int16_t ierr = 0;
        POSFIL("ZLVLBL.USR  ", kUnitLabelStore, item, ierr);
        if (ierr != 0) {
            io::close(kUnitLabelStore);
            ier = 1;
            return;
        }
        st = io::list_read(kUnitLabelStore, std::span<const io::ListTarget>(targets));
        if (st != io::kOk && st != io::kEof) return fail(kLabelUserFile, st);
        const int n = list_count(values);
        counts[std::size_t(item - 2)] = n;
        for (int i = 0; i < n; ++i) {
            const int32_t v = values[std::size_t(i)];
            if (i < int(work.size())) work[std::size_t(i)] = v;
            if (item == 2) {
                lbl.LTXT2[std::size_t(i)] = io::fmt_i(v, 4);
            } else {
                lbl.LTXT3[std::size_t(i)] = left_justified(io::fmt_i(v, 4, 3));
            }
        }
    }
    lbl.NLTXT = int16_t(std::min(counts[0], counts[1]));
    io::close(kUnitLabelStore);

    // 3. Hemisphere letters.
    read_hemisphere_letters();

    // 4. A new, empty label store.
    io::OpenSpec spec;
    spec.file = std::string(kLabelStoreFile);
    spec.status = io::Status::Unknown;
    spec.access = io::Access::Direct;
    spec.form = io::Form::Unformatted;
    spec.recl = kLabelRecl;
    st = io::open(kUnitLabelStore, spec);
    if (st == io::kOk) st = io::close(kUnitLabelStore, true);
    if (st == io::kOk) st = io::open(kUnitLabelStore, spec);
    if (st != io::kOk) return fail(kLabelStoreFile, st);
    lbl.LMARK = std::string_view("\n\0", 2);
    st = rewind_store();
    if (st != io::kOk) return fail(kLabelStoreFile, st);
    RSETLBL();
    LBLIDS.LLBREC = false;
    LBLIDS.LBLSTA = false;
}

// ---- store and flags ----------------------------------------------------------------

void REWLBL() {
    int st = rewind_store();
    if (st != io::kOk) RDERR("REWLBL", kLabelStoreFile, int16_t(st));
}

void RSETLBL() {
    auto& lbl = LBLCOM;
    lbl.LNDFLG = false;
    lbl.LLBPND = false;
    CTMPLBL();
    lbl.NLREQ = 0;
}

void CTMPLBL() {
    io::OpenSpec spec;
    spec.file = std::string(kLabelTempFile);
    spec.status = io::Status::Unknown;
    spec.access = io::Access::Direct;
    spec.form = io::Form::Formatted;
    spec.recl = kLabelRecl;
    if (io::is_open(kUnitLabelTemp)) io::close(kUnitLabelTemp);
    int st = io::open(kUnitLabelTemp, spec);
    if (st == io::kOk) {
        std::string rec = io::fmt_i(0, 4);
        rec.resize(std::size_t(kLabelRecl), ' ');
        st = io::write_record(kUnitLabelTemp, 1, std::span<const char>(rec.data(), rec.size()));
        int cst = io::close(kUnitLabelTemp);
        if (st == io::kOk) st = cst;
    }
    if (st != io::kOk) RDERR("CTMPLBL", kLabelTempFile, int16_t(st));
}

// ---- checked store access -----------------------------------------------------------

namespace {

constexpr int kStoreDamaged = -1000;   // a status of the checks below, never an i/o status
constexpr std::string_view kStartLine = "--START";

// A store or page found damaged: the run log and row 0 say what was wrong.
void report_damage(std::string_view what, std::string_view why) {
    std::string line = " ";
    line += what;
    line += " DAMAGED - ";
    line += why;
    runlog(line);
    WTZLVLN(0, line);
}

// A request the store refuses: the run log and row 0 say why.
void report_refusal(std::string_view text) {
    std::string line = " ";
    line += text;
    runlog(line);
    WTZLVLN(0, line);
}

// A damaged store is reported and emptied, so the next picture starts on a
// sound store.
void store_damaged(std::string_view why) {
    report_damage("LABEL STORE ZLVLBL.DAT", std::string(why) + " - LABELS EMPTIED");
    rewind_store();
}

std::string rec_text(int32_t rec) { return "RECORD " + std::to_string(rec); }

// A line length as a store or page record holds it: -3 a filler line,
// 0..132 a text length. Anything else is taken from the text itself.
int16_t checked_length(int16_t length, std::span<const char> text) {
    if (length == -3 || (length >= 0 && length <= kLabelTextLength)) return length;
    std::size_t n = std::min<std::size_t>(text.size(), kLabelTextLength);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    return int16_t(n);
}

// Record 1 and the header of the open block it names.
struct OpenBlock {
    LabelHeader store{};   // open header, last closed, blocks
    int32_t header = 0;    // record of the open block's header
    LabelHeader block{};   // next (-1), lines, row
};

// Reads record 1 and the open block's header and checks them against the
// file: the header lies inside it, is marked open and holds a line count a
// block can have, whose lines lie inside the file. An i/o status, or
// kStoreDamaged with WHY.
int load_open_block(OpenBlock& b, std::string& why) {
    const int32_t records = io::record_count(kUnitLabelStore);
    int st = read_label_header(1, b.store);
    if (st != io::kOk) return st;
    b.header = b.store[0];
    if (b.header < 2 || b.header > records) {
        why = "OPEN BLOCK AT " + rec_text(b.header) + " OF " + std::to_string(records);
        return kStoreDamaged;
    }
    st = read_label_header(b.header, b.block);
    if (st != io::kOk) return st;
    const int32_t n = b.block[1];
    if (b.block[0] != -1 || n < 0 || n > kMaxLabelLines || n > records - b.header) {
        why = "BLOCK HEADER AT " + rec_text(b.header);
        return kStoreDamaged;
    }
    return io::kOk;
}

// ---- the plot page side of a block ----

// Label text records taken from the page since the last RSTLBL began.
int32_t g_page_lines_read = 0;

// The next label text record of the page on unit 85 into LLINE and LLTXT.
// A record of any other size (a pen record) is left for the caller to read
// next. An i/o status, or kStoreDamaged for a wrong record.
int read_page_label(std::string& why) {
    auto& lbl = LBLCOM;
    std::vector<char> data;
    const int st = io::read_unformatted(kUnitPlotPage, data);
    if (st != io::kOk) return st;
    if (data.size() != std::size_t(kPageLabelRecordBytes)) {
        io::backspace(kUnitPlotPage);
        why = "A RECORD OF " + std::to_string(data.size()) + " BYTES IN A LABEL BLOCK";
        return kStoreDamaged;
    }
    ++g_page_lines_read;
    const std::span<const char> b(data.data(), data.size());
    lbl.LLTXT.assign(std::string_view(data.data() + 2, std::size_t(kPageLabelTextLength)));
    lbl.LLINE = checked_length(le::get_i2(b, 0), std::span<const char>(lbl.LLTXT.c));
    return io::kOk;
}

// ---- the walk of GETLBL ----

struct Walk {
    int32_t next = -1;         // header of the next block; -1 none
    int32_t header = 0;        // header of the block being walked
    int32_t lines = 0;         // its lines
    int32_t line = 0;          // lines read of it
    int32_t last_closed = 0;   // magnitude of record 1's last closed block
    int32_t records = 0;       // records of the store at the start
};
Walk g_walk;

// ---- the temporary label file ----

io::OpenSpec temp_spec() {
    io::OpenSpec spec;
    spec.file = std::string(kLabelTempFile);
    spec.status = io::Status::Unknown;
    spec.access = io::Access::Direct;
    spec.form = io::Form::Formatted;
    spec.recl = kLabelRecl;
    return spec;
}

int write_temp_count(int32_t count) {
    std::string rec = io::fmt_i(count, 4);
    rec.resize(std::size_t(kLabelRecl), ' ');
    return io::write_record(kUnitLabelTemp, 1, std::span<const char>(rec.data(), rec.size()));
}

// The count of record 1; 0 when it cannot be read or is no count.
int32_t read_temp_count() {
    std::array<char, kLabelRecl> rec{};
    if (io::read_record(kUnitLabelTemp, 1, std::span<char>(rec)) != io::kOk) return 0;
    int32_t n = 0;
    if (!io::read_i(std::string_view(rec.data(), 4), n) || n < 0) return 0;
    return std::min(n, kMaxTempLines);
}

struct TempWalk {
    int32_t count = 0;   // lines in the file
    int32_t read = 0;    // lines delivered
};
TempWalk g_temp;

// Empties and closes the temporary file after its lines were read.
void finish_temp() {
    write_temp_count(0);
    io::close(kUnitLabelTemp);
    g_temp = TempWalk{};
}

}  // namespace

// ---- SAVLBL -----------------------------------------------------------------------------

void SAVLBL(int32_t N, int32_t ROW, std::string_view TEXT, bool APPEND, bool& CLOSE,
            int32_t& IER) {
    auto& lbl = LBLCOM;
    IER = 0;
    const bool close_block = CLOSE;
    CLOSE = false;
    auto io_fail = [&](int unit, int st) {
        RDERR("SAVLBL", "UNIT=" + io::fmt_i(unit, 2), int16_t(st));
        IER = 1;
    };
    if (!io::is_open(kUnitLabelStore)) {
        IER = 1;  // no label system (its start-up reports a failure)
        return;
    }
    if (N < -kMaxLabelLines || N > kMaxLabelLines) {
        report_refusal("LABEL LINE " + std::to_string(N) + " BEYOND LINE " +
                       std::to_string(kMaxLabelLines) + " - NOT STORED");
        IER = 1;
        return;
    }
    OpenBlock b;
    std::string why;
    int st = load_open_block(b, why);
    if (st == kStoreDamaged) {
        store_damaged(why);
        IER = 1;
        return;
    }
    if (st != io::kOk) return io_fail(kUnitLabelStore, st);
    const int32_t h = b.header;
    int32_t lines = b.block[1];
    if (ROW > 0) b.block[2] = ROW;

    if (N > 0) {
        lbl.LLTXT.clear_blank();
        if (lines < N) {
            for (int32_t k = lines + 1; k < N; ++k) {
                st = write_label_line(h + k, -3, "");
                if (st != io::kOk) return io_fail(kUnitLabelStore, st);
            }
            lbl.LLINE = -3;
        } else {
            st = read_label_line(h + N, lbl.LLINE, std::span<char>(lbl.LLTXT.c));
            if (st != io::kOk) return io_fail(kUnitLabelStore, st);
            lbl.LLINE = checked_length(lbl.LLINE, std::span<const char>(lbl.LLTXT.c));
        }
        // A filler or empty line takes the text from column 2; a line with
        // text gets it four blanks after its own.
        const bool held_text = lbl.LLINE > 0;
        const std::size_t col = held_text ? std::size_t(lbl.LLINE) + 5 : 2;
        lbl.LLTXT.put(col, TEXT);
        lbl.LLINE = int16_t(lbl.LLTXT.trimmed_length());
        if (!held_text || APPEND) {
            st = write_label_line(h + N, lbl.LLINE, lbl.LLTXT.view());
            if (st != io::kOk) return io_fail(kUnitLabelStore, st);
            lines = std::max(lines, N);
        }
    } else if (N < 0) {
        st = read_page_label(why);
        if (st == kStoreDamaged) {
            report_damage("PLOT PAGE LABEL BLOCK", why);
            IER = 1;
            return;
        }
        if (st != io::kOk) return io_fail(kUnitPlotPage, st);
        st = write_label_line(h - N, lbl.LLINE, lbl.LLTXT.view());
        if (st != io::kOk) return io_fail(kUnitLabelStore, st);
        lines = std::max(lines, -N);
    }

    if (close_block) {
        if (lines > 0) {
            const int32_t next = h + lines + 1;
            st = write_label_header(h, LabelHeader{next, lines, b.block[2]});
            if (st == io::kOk) st = write_label_header(1, LabelHeader{next, h, b.store[2] + 1});
            if (st == io::kOk) st = write_label_header(next, LabelHeader{-1, 0, 0});
            if (st != io::kOk) return io_fail(kUnitLabelStore, st);
            return;
        }
    }
    st = write_label_header(h, LabelHeader{-1, lines, b.block[2]});
    if (st != io::kOk) return io_fail(kUnitLabelStore, st);
}

// ---- GETLBL -----------------------------------------------------------------------------

void GETLBL(int32_t& MODE, int32_t& ROW, bool& LAST, bool& BLOCKEND, bool& LINEREAD,
            int32_t& HEADER) {
    auto& lbl = LBLCOM;
    auto& w = g_walk;
    LINEREAD = false;
    auto stop = [&] {
        LAST = true;
        BLOCKEND = true;
        w.next = -1;
        w.line = w.lines;
        MODE = 0;
    };
    auto io_fail = [&](int st) {
        RDERR("GETLBL", kLabelStoreFile, int16_t(st));
        stop();
    };
    auto damaged = [&](std::string_view why) {
        store_damaged(why);
        stop();
    };

    if (!io::is_open(kUnitLabelStore)) return stop();
    if (MODE == 1) {
        LabelHeader store{};
        const int st = read_label_header(1, store);
        if (st != io::kOk) return io_fail(st);
        w = Walk{};
        w.records = io::record_count(kUnitLabelStore);
        w.last_closed = store[1] == INT32_MIN ? INT32_MAX : std::abs(store[1]);
        w.next = 2;
        MODE = 2;
    }
    if (MODE == 2) {
        if (w.next == -1) return stop();
        // Blocks follow one another: every header lies behind the lines of
        // the one before, inside the file, so the walk always ends.
        if (w.next < 2 || w.next <= w.header + w.lines || w.next > w.records)
            return damaged("BLOCK HEADER AT " + rec_text(w.next));
        LabelHeader h{};
        const int st = read_label_header(w.next, h);
        if (st != io::kOk) return io_fail(st);
        if (h[1] < 0 || h[1] > kMaxLabelLines || h[1] > w.records - w.next ||
            (h[0] != -1 && h[0] <= w.next + h[1]))
            return damaged("BLOCK HEADER AT " + rec_text(w.next));
        w.header = w.next;
        w.next = h[0];
        w.lines = h[1];
        w.line = 0;
        ROW = h[2];
        HEADER = w.header;
        LAST = h[0] == -1 || w.header >= w.last_closed;
        BLOCKEND = w.lines == 0;
        if (BLOCKEND) {
            MODE = 0;
            return;
        }
    }
    if (w.line >= w.lines) {
        BLOCKEND = true;
        MODE = 0;
        return;
    }
    ++w.line;
    const int st = read_label_line(w.header + w.line, lbl.LLINE, std::span<char>(lbl.LLTXT.c));
    if (st != io::kOk) return io_fail(st);
    lbl.LLINE = checked_length(lbl.LLINE, std::span<const char>(lbl.LLTXT.c));
    LINEREAD = true;
    BLOCKEND = w.line >= w.lines;
    MODE = 0;
}

// ---- SVGLBL and RSTLBL ----------------------------------------------------------------

void SVGLBL() {
    if (!io::is_open(kUnitLabelStore)) return;
    LabelHeader store{};
    int st = read_label_header(1, store);
    if (st != io::kOk) return RDERR("SVGLBL", kLabelStoreFile, int16_t(st));
    const int32_t block = store[1];
    if (block <= 0) return;  // none closed, or copied already
    const int32_t records = io::record_count(kUnitLabelStore);
    if (block < 2 || block > records) return store_damaged("LAST CLOSED BLOCK AT " + rec_text(block));
    LabelHeader h{};
    st = read_label_header(block, h);
    if (st != io::kOk) return RDERR("SVGLBL", kLabelStoreFile, int16_t(st));
    if (h[2] == 0) return;  // no row: never copied
    // The page counts the lines and holds the row in 2 bytes.
    if (h[1] < 1 || h[1] > kMaxLabelLines || h[1] > records - block || h[2] < 0 || h[2] > 32767)
        return store_damaged("BLOCK HEADER AT " + rec_text(block));

    // All lines first, so that the page never gets a block whose lines are
    // missing.
    struct Line {
        int16_t length;
        std::array<char, kLabelTextLength> text;
    };
    std::vector<Line> lines(static_cast<std::size_t>(h[1]));
    for (int32_t k = 1; k <= h[1]; ++k) {
        Line& l = lines[std::size_t(k - 1)];
        st = read_label_line(block + k, l.length, std::span<char>(l.text));
        if (st != io::kOk) return RDERR("SVGLBL", kLabelStoreFile, int16_t(st));
        l.length = checked_length(l.length, std::span<const char>(l.text));
    }
    write_pen_record(int16_t(h[1]), int16_t(h[2]), PLTSTAT.ICOLOR, kPenLabelBlock);
    for (const Line& l : lines)
        write_page_label_line(l.length, std::string_view(l.text.data(), l.text.size()));
    store[1] = -block;
    st = write_label_header(1, store);
    if (st != io::kOk) RDERR("SVGLBL", kLabelStoreFile, int16_t(st));
}

void RSTLBL(int16_t N, int16_t ROW, int16_t& NOUT, bool& PRESENT) {
    LBLCOM.LLBPND = false;
    NOUT = 0;
    PRESENT = false;
    if (N < 0 || N > kMaxLabelLines) {
        report_damage("PLOT PAGE LABEL BLOCK",
                      "A BLOCK OF " + std::to_string(N) + " LINES - NOT RESTORED");
        return;
    }
    g_page_lines_read = 0;
    int32_t ier = 0;
    for (int32_t k = 1; k <= N; ++k) {
        bool close = k == N;
        SAVLBL(-k, close ? ROW : 0, "", false, close, ier);
        if (ier != 0) break;
    }
    NOUT = int16_t(g_page_lines_read);
    if (ier != 0 && NOUT > 0) {
        // The lines read so far make the block.
        bool close = true;
        SAVLBL(0, ROW, "", false, close, ier);
    }
    PRESENT = NOUT > 0;
}

// ---- CLBLFLG --------------------------------------------------------------------------

void CLBLFLG() {
    LBLCOM.NLREQ = 0;
    LBLIDS.LLBREC = false;
    LBLIDS.LBLSTA = false;
    if (!io::is_open(kUnitLabelLog)) return;
    // Behind the start line, where the next grid line is written; a log
    // that lost its start line gets it again.
    std::string line;
    int st = io::rewind(kUnitLabelLog);
    if (st == io::kOk) st = io::read_line(kUnitLabelLog, line);
    if (st != io::kOk || line != kStartLine) {
        st = io::rewind(kUnitLabelLog);
        if (st == io::kOk) st = io::write_line(kUnitLabelLog, kStartLine);
    }
    if (st != io::kOk) RDERR("CLBLFLG", kLabelLogFile, int16_t(st));
}

// ---- the temporary label file -------------------------------------------------------

void STMPLBL(int32_t ITEM, std::string_view TEXT) {
    if (io::is_open(kUnitLabelTemp)) io::close(kUnitLabelTemp);
    int st = io::open(kUnitLabelTemp, temp_spec());
    if (st != io::kOk) return RDERR("STMPLBL", kLabelTempFile, int16_t(st));
    const int32_t count = read_temp_count();
    if (count >= kMaxTempLines) {
        io::close(kUnitLabelTemp);
        report_refusal("TEMPORARY LABEL FILE ZLVLBL.TMP FULL AT " + std::to_string(kMaxTempLines) +
                       " LINES - LINE NOT STORED");
        return;
    }
    const std::string_view text = TEXT.substr(0, std::min<std::size_t>(TEXT.size(), kTempTextLength));
    std::size_t len = text.size();
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\0')) --len;
    std::string rec = io::fmt_i(std::clamp(ITEM, 1, kMaxTempLines), 4) + io::fmt_i(int64_t(len), 4) + " ";
    rec += text.substr(0, len);
    rec.resize(std::size_t(kLabelRecl), ' ');
    st = write_temp_count(count + 1);
    if (st == io::kOk)
        st = io::write_record(kUnitLabelTemp, count + 2, std::span<const char>(rec.data(), rec.size()));
    const int cst = io::close(kUnitLabelTemp);
    if (st == io::kOk) st = cst;
    if (st != io::kOk) RDERR("STMPLBL", kLabelTempFile, int16_t(st));
}

void GTMPLBL(int32_t& MODE, int32_t& ITEM, std::string& TEXT) {
    auto& t = g_temp;
    if (MODE == 1) {
        if (io::is_open(kUnitLabelTemp)) io::close(kUnitLabelTemp);
        if (io::open(kUnitLabelTemp, temp_spec()) != io::kOk) {
            MODE = -2;
            return;
        }
        t = TempWalk{};
        t.count = read_temp_count();
        if (t.count == 0) {
            finish_temp();
            MODE = -2;
            return;
        }
        MODE = 0;
    }
    if (MODE != 0 || !io::is_open(kUnitLabelTemp) || t.read >= t.count) {
        if (io::is_open(kUnitLabelTemp)) finish_temp();
        MODE = -2;
        return;
    }
    std::array<char, kLabelRecl> rec{};
    const int32_t recno = t.read + 2;
    const int st = io::read_record(kUnitLabelTemp, recno, std::span<char>(rec));
    int32_t item = 0, len = 0;
    if (st != io::kOk || !io::read_i(std::string_view(rec.data(), 4), item) || item < 1 ||
        item > kMaxTempLines) {
        finish_temp();
        if (st != io::kOk) RDERR("GTMPLBL", kLabelTempFile, int16_t(st));
        else report_damage("TEMPORARY LABEL FILE ZLVLBL.TMP", rec_text(recno) + " - LINES DROPPED");
        MODE = -2;
        return;
    }
    const std::string_view body(rec.data() + 9, std::size_t(kTempTextLength));
    if (!io::read_i(std::string_view(rec.data() + 4, 4), len) || len < 0 || len > kTempTextLength) {
        std::size_t n = body.size();
        while (n > 0 && (body[n - 1] == ' ' || body[n - 1] == '\0')) --n;
        len = int32_t(n);
    }
    ITEM = item;
    TEXT.assign(body.substr(0, std::size_t(len)));
    ++t.read;
    if (t.read >= t.count) {
        finish_temp();
        MODE = -1;
    } else {
        MODE = 0;
    }
}

}  // namespace zlv
