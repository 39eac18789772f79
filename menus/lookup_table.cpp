// The lookup window of the Display forms and the insertion and deletion of
// table entries. The table stays open on unit 60 while the window is up;
// every restart (after help, an insertion or a deletion) opens it again
// and rebuilds the list.
//
// An insertion or deletion moves many records. Done in place, a run killed
// halfway would leave a table with a name twice and no deleted-record
// marker; so the changed table is written whole beside the old one and
// renamed over it (platform/whole_file.h): the table is either the old one
// or the new one. The records come out as moving them in place would leave
// them, the deleted records and anything else after the live ones included.
#include "menus/lookup_table.h"

#include <algorithm>
#include <span>
#include <utility>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/whole_file.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"
#include "support/text_viewer.h"

namespace zlv {

namespace {

constexpr int kTableUnit = unit::kLists;     // 60
constexpr int kScratchUnit = unit::kStartup; // 61
constexpr char kScratchFile[] = "TEMP.DAT";

constexpr int16_t kMsgCannotOpen = 2;
constexpr int16_t kMsgEmptyTable = 74;
constexpr int16_t kMsgDuplicate = 84;
constexpr int16_t kMsgTableFull = 141;
constexpr int16_t kMsgCannotWrite = 144;

// Message on the menu message row, in red, with a beep, waiting for ENTER.
// The message and its key prompt take two text rows across the lookup list
// when the list is paged down to them; what they covered is put back
// afterwards instead of the black rows the message leaves.
void menu_message(int16_t msg, std::string_view insert) {
    const int rows = console_text_rows();
    const int top = (rows - 3) * plat::kCellH, bottom = (rows - 1) * plat::kCellH - 1;
    const plat::Image covered = plat::img_get(0, top, 80 * plat::kCellW - 1, bottom);
    WRTMSG(3, msg, 12, 1, 1, insert, int16_t(insert.size()));
    plat::img_put(covered, 0, top);
}

// The deleted-record marker: the first LDELM characters of DELMRK.
std::string_view deleted_marker() {
    const auto& mf = MAPFILE;
    std::size_t n = mf.LDELM > 0 ? std::size_t(mf.LDELM) : mf.DELMRK.trimmed_length();
    return mf.DELMRK.view().substr(0, std::min(n, mf.DELMRK.size()));
}

// A record: the identifier and NF fields of FW characters from LINES.
std::vector<char> make_record(const LookupId& id, const FormLines& lines, int32_t fw,
                              int32_t nf) {
    std::vector<char> rec;
    rec.insert(rec.end(), id.c.begin(), id.c.end());
    for (int32_t k = 0; k < nf; ++k) {
        const auto v = lines[std::size_t(k)].view().substr(0, std::size_t(fw));
        rec.insert(rec.end(), v.begin(), v.end());
    }
    return rec;
}

// Splits a record into the identifier and lines 1 .. NF (FW characters,
// the rest of each line blank).
void split_record(std::span<const char> rec, LookupId& id, FormLines& lines, int32_t fw,
                  int32_t nf) {
    id.assign(std::string_view(rec.data(), std::size_t(kLookupIdLength)));
    for (int32_t k = 0; k < nf; ++k)
        lines[std::size_t(k)].assign(std::string_view(
            rec.data() + kLookupIdLength + std::size_t(fw * k), std::size_t(fw)));
}

int read_rec(int unit, int32_t recl, int32_t rec, std::vector<char>& buf) {
    buf.assign(std::size_t(recl), '\0');
    return io::read_record(unit, rec, buf);
}

// Saves lines 1 .. NF in the scratch file; false (and message 2 with TAG)
// when it cannot be opened.
bool save_lines(const FormLines& lines, int32_t fw, int32_t nf, std::string_view tag) {
    io::OpenSpec spec;
    spec.file = kScratchFile;
    spec.status = io::Status::Unknown;
    spec.access = io::Access::Sequential;
    spec.form = io::Form::Unformatted;
    const int st = io::open(kScratchUnit, spec);
    if (st != io::kOk) {
        menu_message(kMsgCannotOpen, std::string("TEMP.DAT  ") + std::string(tag) + " " +
                                         io::fmt_i(st, 4, 4));
        return false;
    }
    std::vector<char> data;
    for (int32_t k = 0; k < nf; ++k) {
        const auto v = lines[std::size_t(k)].view().substr(0, std::size_t(fw));
        data.insert(data.end(), v.begin(), v.end());
    }
    io::write_unformatted(kScratchUnit, data);
    return true;
}

// Reads the scratch record back into lines 1 .. NF, then closes and deletes
// the scratch file.
void restore_lines(FormLines& lines, int32_t fw, int32_t nf) {
    io::rewind(kScratchUnit);
    std::vector<char> data;
    if (io::read_unformatted(kScratchUnit, data) == io::kOk) {
        data.resize(std::size_t(fw * nf), ' ');
        for (int32_t k = 0; k < nf; ++k)
            lines[std::size_t(k)].assign(
                std::string_view(data.data() + std::size_t(fw * k), std::size_t(fw)));
    }
    io::close(kScratchUnit, true);
}

// The identifier prompt of an insertion goes under the form whose table it
// is (the plan-view frame ends at y 294, the cross-section one at 404, the
// time-section one at 476), so that neither hides the other: the form row
// of its field, by table kind 1 to 3. What the prompt covers is put back
// when it closes.
constexpr int kPromptRows[] = {21, 28, 32};
int g_prompt_row = kPromptRows[0];

int prompt_top() { return (g_prompt_row - 1) * form::kRowH - 12; }
int prompt_bottom() { return (g_prompt_row - 1) * form::kRowH + form::kRowH; }
constexpr int kPromptRight = 400;

// Reads the identifier typed at the prompt into ID. False on F12.
bool ask_identifier(LookupId& id) {
    const form::FieldBox box{g_prompt_row, 19, kLookupIdLength};
    menu::fill(menu::kBlack, 0, prompt_top(), kPromptRight, prompt_bottom());
    menu::text_at(menu::kWhite, 1, (g_prompt_row - 1) * form::kRowH + 2, "Enter Lookup ID:");
    id.clear_blank();
    form::draw_field(box, id.view());
    std::size_t n = 0;
    for (;;) {
        const menu::Key key = menu::read_key();
        if (key.is(menu::kF12)) return false;
        if (key.enter()) return true;
        if (key.ext != 0 || key.code < 32 || key.code > 126) continue;
        id[n++] = char(key.code);
        form::draw_field(box, id.view());
        if (n >= std::size_t(kLookupIdLength)) return true;
    }
}

// Page layout of the list.
struct ListLayout {
    bool paged = false;
    int per_page = 0;
    int bottom = 0;
};
ListLayout list_layout(int32_t n) {
    const int maxy = menu::max_y();
    const int h = 14 * int(n);
    // A page ends above the page tab (B - 14 .. B), so its last line stays
    // readable.
    if (maxy - 14 < h + 70) return {true, std::max(1, (maxy - 84) / 14), maxy - 14};
    return {false, int(n), h + 80};
}

void draw_list(const std::vector<LookupId>& ids, const ListLayout& l, int page, int line) {
    const int b = l.bottom;
    menu::fill(menu::kBoxColour, 480, 40, 640, b);
    menu::outline(menu::kBlue, 482, 45, 638, b - 5);
    menu::outline(menu::kBlue, 484, 47, 636, b - 7);
    menu::fill(menu::kBoxColour, 488, 40, 552, 56);
    menu::text_at(menu::kBlue, 496, 42, "Lookup");
    if (l.paged) {
        // The tab reaches to the end of its text ("Page" and four columns).
        menu::fill(menu::kBoxColour, 488, b - 14, 490 + 9 * menu::kCharW + 1, b);
        menu::text_at(menu::kBlue, 490, b - 14, "Page " + io::fmt_i(page, 4));
    }
    const std::size_t first = std::size_t((page - 1) * l.per_page);
    for (int i = 1; i <= l.per_page && first + std::size_t(i) <= ids.size(); ++i) {
        if (i == line) menu::fill(menu::kBlue, 488, 54 + 14 * (i - 1), 634, 68 + 14 * (i - 1));
        menu::text_at(menu::kWhite, 490, 56 + 14 * (i - 1), ids[first + std::size_t(i - 1)].view());
    }
}

// The whole table file: its whole records and the bytes of a partial
// record after them.
struct TableImage {
    std::vector<std::vector<char>> records;
    std::vector<char> tail;
};

TableImage read_table(int unit, int32_t recl) {
    TableImage t;
    const int32_t whole = io::record_count(unit);
    std::vector<char> buf;
    for (int32_t r = 1; r <= whole; ++r) {
        if (read_rec(unit, recl, r, buf) != io::kOk) break;
        t.records.push_back(buf);
    }
    const int64_t rest = io::file_size(unit) - int64_t(whole) * recl;
    if (rest > 0 && int32_t(t.records.size()) == whole && read_rec(unit, recl, whole + 1, buf) == io::kOk)
        t.tail.assign(buf.begin(), buf.begin() + std::min<int64_t>(rest, recl));
    return t;
}

std::function<void(int32_t)>& write_hook() {
    static std::function<void(int32_t)> h;
    return h;
}

// Writes T beside the table open on UNIT, renames it over the table and
// opens the unit on the new file. False (the table as it was, a message
// shown) when it cannot be written.
bool replace_table(int unit, int32_t recl, const TableImage& t) {
    const std::filesystem::path path = io::unit_path(unit);
    bool ok = !path.empty() && io::flush(unit) == io::kOk;
    if (ok) {
        plat::WholeFile f(path);
        int32_t written = 0;
        for (const auto& rec : t.records) {
            if (!f.write(rec)) break;
            ++written;
            if (write_hook()) write_hook()(written);
        }
        ok = written == int32_t(t.records.size()) && (t.tail.empty() || f.write(t.tail)) && f.commit();
        io::files_changed(path);  // written by name, not through a unit
    }
    // The unit goes on with the file now under the table's name.
    io::OpenSpec spec;
    spec.file = path.string();
    spec.status = io::Status::Old;
    spec.access = io::Access::Direct;
    spec.form = io::Form::Unformatted;
    spec.recl = recl;
    const int st = io::open(unit, spec);
    if (!ok || st != io::kOk) {
        menu_message(kMsgCannotWrite, path.filename().string() + " LOOKUP " + io::fmt_i(st, 4, 4));
        return false;
    }
    return true;
}

}  // namespace

std::string_view lookup_table_file(int32_t kind) {
    switch (kind) {
        case 1: return "DATA\\AREA.DSP";
        case 2: return "DATA\\CROS.DSP";
        case 3: return "DATA\\TIME.DSP";
        default: return {};
    }
}

bool lookup_record_is_text(std::span<const char> rec) {
    return std::all_of(rec.begin(), rec.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 32 && b <= 126;
    });
}

int32_t count_lookup_entries(int unit, int32_t recl) {
    const std::string_view marker = deleted_marker();
    std::vector<char> buf;
    // A partial record at the end of a damaged file is no entry, and
    // neither is a record that is not text (every written entry is).
    const int32_t whole = std::min(io::record_count(unit), kLookupMaxRecords);
    int32_t n = 0;
    while (n < whole) {
        if (read_rec(unit, recl, n + 1, buf) != io::kOk) break;
        if (std::string_view(buf.data(), buf.size()).starts_with(marker)) break;
        if (!lookup_record_is_text(buf)) break;
        ++n;
    }
    return n;
}

std::string lookup_table_damage(int unit, int32_t recl, int32_t n) {
    std::vector<char> buf;
    const int32_t whole = std::min(io::record_count(unit), kLookupMaxRecords);
    if (n < whole && read_rec(unit, recl, n + 1, buf) == io::kOk &&
        !std::string_view(buf.data(), buf.size()).starts_with(deleted_marker()) &&
        !lookup_record_is_text(buf))
        return "RECORD " + std::to_string(n + 1) + " NOT TEXT - THE " + std::to_string(n) +
               " ENTRIES BEFORE IT USED";
    const int64_t rest = io::file_size(unit) - int64_t(io::record_count(unit)) * recl;
    if (n == whole && whole < kLookupMaxRecords && rest > 0)
        return "ENDS IN " + std::to_string(rest) + " BYTES OF A PARTIAL RECORD - NOT AN ENTRY";
    return {};
}

std::vector<LookupId> read_lookup_ids(int unit, int32_t recl, int32_t n) {
    std::vector<LookupId> ids;
    std::vector<char> buf;
    for (int32_t r = 1; r <= n; ++r) {
        if (read_rec(unit, recl, r, buf) != io::kOk) break;
        ids.emplace_back(std::string_view(buf.data(), std::size_t(kLookupIdLength)));
    }
    return ids;
}

int32_t lookup_insert_place(int unit, int32_t recl, int32_t n, const LookupId& id) {
    std::vector<char> buf;
    for (int32_t r = 1; r <= n; ++r) {
        if (read_rec(unit, recl, r, buf) != io::kOk) return r;
        const LookupId have(std::string_view(buf.data(), std::size_t(kLookupIdLength)));
        if (have == id) return 0;
        if (id < have) return r;
    }
    return n + 1;
}

void INSRTLK(int32_t unit, int32_t& n, int32_t idlen, FormLines& lines, int32_t fw, int32_t nf) {
    const int32_t recl = idlen + fw * nf;
    if (!save_lines(lines, fw, nf, "INSRTLK")) return;
    // What the prompt covers, put back however the insertion ends.
    struct Covered {
        plat::Image image = plat::img_get(0, prompt_top(), kPromptRight, prompt_bottom());
        ~Covered() { plat::img_put(image, 0, prompt_top()); }
    } covered;
    LookupId id;
    int32_t place = 0;
    for (;;) {
        if (!ask_identifier(id)) {
            io::close(kScratchUnit, true);
            return;
        }
        if (id.blank()) {
            BEEP();
            continue;
        }
        place = n == 0 ? 1 : lookup_insert_place(unit, recl, n, id);
        if (place != 0) break;
        menu_message(kMsgDuplicate, id.view());
    }
    // Records place .. N move up one, over record N + 1.
    restore_lines(lines, fw, nf);
    TableImage t = read_table(unit, recl);
    std::vector<char> added = make_record(id, lines, fw, nf);
    added.resize(std::size_t(recl), '\0');
    const std::size_t at = std::size_t(place - 1);
    if (std::size_t(n) < t.records.size()) t.records.erase(t.records.begin() + n);
    else t.tail.clear();  // record N + 1 reaches over the partial record
    t.records.insert(t.records.begin() + std::ptrdiff_t(std::min(at, t.records.size())), std::move(added));
    if (replace_table(unit, recl, t)) ++n;
}

void DELETLK(int32_t sel, int32_t unit, int32_t& n, int32_t idlen, LookupId& idbuf,
             FormLines& lines, int32_t fw, int32_t nf) {
    const int32_t recl = idlen + fw * nf;
    if (!save_lines(lines, fw, nf, "DELETLK")) return;
    // Records sel + 1 .. N move down one; record N becomes a deleted record.
    TableImage t = read_table(unit, recl);
    if (sel >= 1 && sel <= n && std::size_t(n) <= t.records.size()) {
        idbuf.assign(std::string_view(t.records[std::size_t(n - 1)].data(), std::size_t(idlen)));
        t.records.erase(t.records.begin() + (sel - 1));
        std::vector<char> dead(std::size_t(recl), '\0');
        const std::string_view marker = deleted_marker();
        std::copy(marker.begin(), marker.end(), dead.begin());
        t.records.insert(t.records.begin() + (n - 1), std::move(dead));
        if (replace_table(unit, recl, t)) --n;
    }
    restore_lines(lines, fw, nf);
}

void set_lookup_write_hook(std::function<void(int32_t)> hook) { write_hook() = std::move(hook); }

void MENUDISPLAYLOOKTABLE(int32_t kind, int32_t nf, FormLines& lines) {
    const std::string_view file = lookup_table_file(kind);
    if (file.empty() || nf < 1 || nf > int32_t(lines.size())) return;
    const int32_t recl = lookup_record_length(nf);
    g_prompt_row = kPromptRows[std::size_t(kind - 1)];
    bool damage_named = false;
    for (;;) {
        // (Re)start: help row, table, list.
        menu::clear_help_row();
        DRAWLINEONE(11);
        io::OpenSpec spec;
        spec.file = std::string(file);
        spec.status = io::Status::Unknown;
        spec.access = io::Access::Direct;
        spec.form = io::Form::Unformatted;
        spec.recl = recl;
        const int st = io::open(kTableUnit, spec);
        if (st != io::kOk) {
            menu_message(kMsgCannotOpen, std::string(file) + " DSPLOOK " + io::fmt_i(st, 4, 4));
            return;
        }
        int32_t n = count_lookup_entries(kTableUnit, recl);
        // A damaged table is named once a window, on the message row and
        // in the run log, with what of it is used.
        if (!damage_named) {
            damage_named = true;
            if (const std::string why = lookup_table_damage(kTableUnit, recl, n); !why.empty()) {
                const std::string line = std::string(file) + " " + why;
                runlog(" " + line);
                menu_message(0, line);
            }
        }
        const std::vector<LookupId> ids = read_lookup_ids(kTableUnit, recl, n);
        const ListLayout layout = list_layout(n);
        const int pages = layout.paged ? std::max(1, (int(n) + layout.per_page - 1) / layout.per_page) : 1;
        int page = 1, line = 1;
        auto lines_on_page = [&] {
            return std::max(0, std::min(layout.per_page, int(n) - (page - 1) * layout.per_page));
        };
        auto erase_box = [&] { menu::fill(menu::kBlack, 480, 40, 640, layout.bottom); };
        draw_list(ids, layout, page, line);

        bool restart = false;
        while (!restart) {
            const menu::Key key = menu::read_key();
            const int32_t sel = (page - 1) * layout.per_page + line;
            if (key.is(menu::kF12)) {
                io::close(kTableUnit);
                erase_box();
                return;
            }
            if (key.is(menu::kF1)) {
                io::close(kTableUnit);
                DSPFIL(0, 0, "DSP_LOOK", 1);
                restart = true;
            } else if (key.is(menu::kDown)) {
                if (line < lines_on_page()) {
                    ++line;
                } else if (page < pages) {
                    ++page;
                    line = 1;
                }
                draw_list(ids, layout, page, line);
            } else if (key.is(menu::kUp)) {
                if (line > 1) {
                    --line;
                } else if (page > 1) {
                    --page;
                    line = layout.per_page;
                }
                draw_list(ids, layout, page, line);
            } else if (key.is(menu::kPgDn)) {
                if (page < pages) {
                    ++page;
                    line = 1;
                    draw_list(ids, layout, page, line);
                }
            } else if (key.is(menu::kPgUp)) {
                if (page > 1) {
                    --page;
                    line = 1;
                    draw_list(ids, layout, page, line);
                }
            } else if (key.enter()) {
                if (n == 0) {
                    runlog(" " + std::string(file) + ": " + message_text(kMsgEmptyTable));
                    menu_message(kMsgEmptyTable, "");
                } else {
                    std::vector<char> buf;
                    LookupId id;
                    if (read_rec(kTableUnit, recl, sel, buf) == io::kOk) {
                        for (int32_t k = 0; k < nf; ++k) lines[std::size_t(k)].clear_blank();
                        split_record(buf, id, lines, kLookupFieldWidth, nf);
                    }
                }
                io::close(kTableUnit);
                erase_box();
                return;
            } else if (key.is(menu::kF7)) {
                if (n == 0) continue;
                std::vector<char> buf;
                LookupId idbuf;
                if (read_rec(kTableUnit, recl, sel, buf) == io::kOk)
                    split_record(buf, idbuf, lines, kLookupFieldWidth, nf);
                DELETLK(sel, kTableUnit, n, kLookupIdLength, idbuf, lines, kLookupFieldWidth, nf);
                erase_box();
                restart = true;
            } else if (key.is(menu::kF8)) {
                // A full table takes no more: the entry would fall beyond the live count.
                if (n >= kLookupMaxRecords) {
                    menu_message(kMsgTableFull, std::string(file));
                    continue;
                }
                erase_box();
                INSRTLK(kTableUnit, n, kLookupIdLength, lines, kLookupFieldWidth, nf);
                restart = true;
            }
        }
    }
}

}  // namespace zlv
