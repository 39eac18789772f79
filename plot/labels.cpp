// The label system's start-up (LBINIT), the store eraser (REWLBL), the
// label flag reset (RSETLBL), the temporary label file eraser (CTMPLBL),
// the store's record access.
// The store layout is described in labels.h.
//
// Blocks: LBLCOM (label texts and flags, LMARK), LBLIDS (LLBREC, LBLSTA),
// SCRNGEO (NCOLS).
#include "plot/labels.h"

#include "common/little_endian.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/messages.h"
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

// ---- GRFTXT -----------------------------------------------------------------------------


}  // namespace zlv
