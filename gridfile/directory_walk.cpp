// The directory walk of an opened grid file (GRDDIR, GRDDRX1, GRDDRX2) and
// the caches it writes.
//
// Notation: directory records R = 1, 1 + (F-1) B + 1, ...; within one, the
// places 1..F (version 1: F 20-byte slots, slot 1 the header; version 2:
// place 1 the 32-byte header, places 2..F+1 the ten-byte slots, the last of
// them the trailing empty slot). Directory positions E count the non-empty
// places in file order, headers included: with full records the header of
// block H is E = H F + 1, so (E-1) mod F = 0 marks a header entry.
//
// The inventory block written for a walk, from the next free record of
// "GRIDRCTY.DAT": the sorted hours, levels and parameter codes, then one
// pointer table per hour (entry (l-1) NPRM + n = position of level l,
// parameter n at that hour).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "gridfile/code_sort.h"
#include "gridfile/directory_walk.h"
#include "gridfile/grid_cache.h"
#include "gridfile/grid_file_check.h"
#include "gridfile/grid_format.h"
#include "gridfile/grid_geometry.h"
#include "gridfile/grid_open.h"
#include "gridfile/grid_open_internal.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

// Opens a grid file, reads its directory once and leaves the result in the common blocks and the
// cache file. GRDDIR picks the version and passes its run state to a Walk, which finds the cache
// slot, reads the header and then either reuses the slot or reads the directory, sorts the
// distinct lists and writes a new inventory block. Both paths end in finish, which publishes the
// geometry and the status. The steps must run in that order, because each one overwrites common
// fields that the next one reads.
constexpr int32_t kNoCachedLast = -9876;   // no slot of the file was found
constexpr int32_t kExtraRecordBytes = 10;  // "EXTRA.GRD": code I4, level I4, hour I2

// Private state of GRDDIR for the run.
struct WalkRunState {
    bool started = false;                     // the first call has blanked the slots
    int32_t next_free = gridfmt::kFirstInventoryRecord;  // next free inventory record
    int32_t inventory_base = 0;               // of the file being walked
    std::array<int16_t, 4> date{};            // run date of the file being walked
};
WalkRunState g_run;
GridWalkStats g_stats;

// One directory entry: parameter code, level as stored, hour.
struct Entry {
    Text<4> parm;
    Text<4> level;
    int16_t hour = 0;
};

// The working geometry the walk compares against at its end.
struct WorkingGeometry {
    Text<4> proj;
    float orienw = 0, poleiw = 0, polejw = 0, xmeshw = 0, trultw = 0;
    // The floats are compared exactly, so the smallest change of one value counts as a new
    // geometry.
    bool operator==(const WorkingGeometry&) const = default;
};
WorkingGeometry working_geometry() {
    const auto& g = GRDGEO;
    return {g.PROJ, g.ORIENW, g.POLEIW, g.POLEJW, g.XMESHW, g.TRULTW};
}

// "EXTRA.GRD": the entries from the 10001st on, one unformatted record each.
class ExtraDirectory {
public:
    // Frees the unit on an early return too, so that the next walk can open the file again.
    ~ExtraDirectory() { close(); }
    // The file is created at the first spilled entry, and Replace discards what an earlier walk
    // left in it. A directory that fits in memory never touches the unit.
    bool write(const Entry& e) {
        if (!open_) {
            if (io::open(kUnitExtraDirectory, {.file = "EXTRA.GRD", .status = io::Status::Replace,
                                               .access = io::Access::Sequential,
                                               .form = io::Form::Unformatted}) != io::kOk)
                return false;
            open_ = true;
        }
        std::array<char, kExtraRecordBytes> r{};
        for (std::size_t k = 0; k < 4; ++k) {
            r[k] = e.parm[k];
            r[4 + k] = e.level[k];
        }
        gridfmt::put_i2(r, 8, e.hour);
        ++g_stats.spilled_entries;
        return io::write_unformatted(kUnitExtraDirectory, r) == io::kOk;
    }
    // Fails when nothing was spilled, since there is then no open file to go back in.
    bool rewind() { return open_ && io::rewind(kUnitExtraDirectory) == io::kOk; }
    // Returns the next entry in the order written, so the caller has to keep its own position in
    // step. A record that is not exactly 10 bytes long counts as a read failure.
    bool read(Entry& e) {
        std::vector<char> r;
        if (!open_ || io::read_unformatted(kUnitExtraDirectory, r) != io::kOk ||
            r.size() != std::size_t(kExtraRecordBytes))
            return false;
        e.parm = gridfmt::get_a4(r, 0);
        e.level = gridfmt::get_a4(r, 4);
        e.hour = gridfmt::get_i2(r, 8);
        return true;
    }
    void close() {
        if (open_) io::close(kUnitExtraDirectory);
        open_ = false;
    }

private:
    bool open_ = false;
};

// A distinct list: values in first-seen order, searched over its first
// kMaxDistinct places.
template <typename T>
struct DistinctList {
    std::vector<T> values;
    // True means the value is in the list, whether it was new or already there. False means one
    // thing: a new value met a full list, which the walk takes as a reason to refuse the file.
    bool add(const T& v) {
        const std::size_t n = std::min(values.size(), std::size_t(kMaxDistinct));
        if (std::find(values.begin(), values.begin() + std::ptrdiff_t(n), v) !=
            values.begin() + std::ptrdiff_t(n))
            return true;
        if (values.size() >= std::size_t(kMaxDistinct)) return false;
        values.push_back(v);
        return true;
    }
};

// Returns false so that a caller can report, set the status and leave in a single return
// statement.
bool walk_refused(int32_t& IER, const Text<60>& name) {
    // An inconsistent directory: the slot is not written.
    runlog(" GRID FILE REFUSED: DIRECTORY CANNOT BE READ - " + name.trimmed());
    WTZLVMSG(135, "nfile", 0, DIAGSET.LAUTO ? 0 : 2);  // no key waited for in automatic mode
    IER = 999;
    return false;
}

// Widening of a version-1 run year: 0..49 are 2000.., 51..199 are 1900..
int16_t widen_year(int16_t y) {
    if (y >= 0 && y <= 49) return int16_t(y + 2000);
    if (y >= 51 && y <= 199) return int16_t(y + 1900);
    return y;
}

// The walk of both versions.
class Walk {
public:
    // The date, inventory base, next record and status are references to the caller's variables.
    // Each assignment in the walk is therefore visible outside at once, and advancing nextrc_
    // reserves cache records for later walks as well.
    Walk(int version, const Text<60>& name, std::array<int16_t, 4>& date, int32_t& invbas,
         int32_t& nextrc, int32_t& ier)
        : version_(version), name_(name), date_(date), invbas_(invbas), nextrc_(nextrc), ier_(ier) {}

    void run();

private:
    bool find_slot();
    bool open_and_read_header();
    bool read_directory();
    bool read_record(int32_t r, std::vector<char>& buf);
    bool take_entry(const Entry& e);
    bool build_inventory();
    bool write_slot_and_lists();
    void finish();

    int version_;
    const Text<60>& name_;
    std::array<int16_t, 4>& date_;
    int32_t& invbas_;
    int32_t& nextrc_;
    int32_t& ier_;

    // Taken before the slot search, which may already load another geometry from the cache.
    WorkingGeometry before_;
    int slot_ = 0;                   // the file's slot record
    int32_t cached_last_ = kNoCachedLast;
    RctySlot cached_;                // the slot record loaded from the cache
    gridfmt::Header header_;         // record 1
    gridfmt::Sizes sizes_;
    int32_t b_ = 1;                  // records per field

    std::vector<Entry> entries_;     // positions 1..10000
    int64_t positions_ = 0;          // all positions, spilled ones included
    ExtraDirectory extra_;
    DistinctList<Text<4>> parms_, levels_;
    DistinctList<int16_t> hours_;
};

void Walk::run() {
    auto& gf = GRDFILE;
    auto& geo = GRDGEO;
    // Failure is the preset status, so the early returns below need not set it. It is replaced by
    // finish, or by the geometry status when that step fails.
    ier_ = 999;
    geo.LTLNOK = 0;
    before_ = working_geometry();
    gf.FNAME = name_;

    if (!find_slot()) return;
    if (!open_and_read_header()) return;

    // The slot is trusted when the header just read from the file still agrees with it in size,
    // field count, grid and window. A file that has grown under the same name has another last
    // record and is walked again.
    const bool hit = cached_last_ != kNoCachedLast && cached_last_ == header_.last &&
                     cached_.f == header_.f && cached_.gsz == header_.gsz &&
                     cached_.grid_id == header_.grid_id && cached_.xs == header_.xs &&
                     cached_.xe == header_.xe && cached_.ys == header_.ys &&
                     cached_.ye == header_.ye && cached_.recl == gf.IRECL;
    if (hit) {
        ++g_stats.cache_hits;
        // The directory is not read on this path, so the run date has to come from the slot, where
        // the year was stored already widened.
        gf.IYR = cached_.date[0];
        gf.IMO = cached_.date[1];
        gf.IDY = cached_.date[2];
        gf.IHR = cached_.date[3];
        invbas_ = cached_.inventory;
        finish();
        return;
    }

    ++g_stats.walks;
    geo.DXM = 0;
    if (!read_directory()) {
        extra_.close();
        return;
    }
    const bool built = build_inventory();
    // Closed after build_inventory and not before, because that step reads the spilled entries
    // back once for each hour.
    extra_.close();
    if (!built) return;
    // The field reader's hour and level indices belong to the old inventory.
    INVCOM.IFHC = -9876;
    INVCOM.CLVLC = "....";
    finish();
}

// Slot search: the slot of the file is its file number (slot number = file
// number); without one, the slot holding the name or else the first free one.
bool Walk::find_slot() {
    const int ifile = GRDFILE.IFILE;
    if (ifile >= 1 && ifile <= kCacheSlots) {
        slot_ = ifile;
    } else {
        for (int k = 1; k <= kCacheSlots && slot_ == 0; ++k) {
            RctySlot s = read_cache_slot(k);
            if (s.name.blank() || s.name == name_) slot_ = k;
        }
    }
    // The status stays at the 999 that run has set.
    if (slot_ == 0) {
        WTZLVLN(1, " ERROR - FILE NOT FOUND - LIMIT 35");
        return false;
    }
    RctySlot s = read_cache_slot(slot_);
    // A slot that holds another file's name is not loaded; cached_last_ then keeps its marker,
    // which forces a full walk and lets the slot be overwritten. For a matching slot the geometry
    // and inventory sizes are restored here, so that a cache hit needs no further calculation. The
    // header fields are replaced afterwards by those of the file.
    if (s.name == name_ && s.valid()) {
        cached_ = s;
        auto& gf = GRDFILE;
        auto& geo = GRDGEO;
        auto& inv = INVCOM;
        gf.NENTRY = s.f;
        invbas_ = s.inventory;
        gf.IGRDID = s.grid_id;
        gf.IGSZ = s.gsz;
        gf.IXS = s.xs;
        gf.IXE = s.xe;
        gf.IYS = s.ys;
        gf.IYE = s.ye;
        gf.LASTREC = s.last;
        gf.IRECL = s.recl;
        b_ = s.b;
        geo.PROJ = s.proj;
        geo.ORIENW = s.orienw;
        geo.POLEIW = s.poleiw;
        geo.POLEJW = s.polejw;
        geo.XMESHW = s.xmeshw;
        geo.TRULTW = s.trultw;
        geo.ALAT1 = s.alat1;
        geo.ALON1 = s.alon1;
        geo.NXW = s.nxw;
        geo.NYW = s.nyw;
        inv.NPRM = s.nprm;
        inv.NLVL = s.nlvl;
        inv.NFHR = s.nfhr;
        geo.LTLNOK = s.ltlnok;
        read_cache_gds(slot_, GDSCOM.KGDS);
        cached_last_ = s.last;
    }
    return true;
}

// The file is opened twice. The record length follows from the header, so the first open uses
// 36-byte records just to read that header, and the second uses the length worked out from it.
bool Walk::open_and_read_header() {
    auto& gf = GRDFILE;
    const std::string path = grid_file_path(name_.view());
    gf.FNAME = path;
    const auto fail_open = [&] {
        WTZLVLN(1, " ERROR OPENING GRID FILE:  " + name_.trimmed());
        return false;
    };
    if (io::open(kUnitGridFile, {.file = path, .status = io::Status::Old,
                                 .access = io::Access::Direct, .form = io::Form::Unformatted,
                                 .recl = 36, .read_only = true}) != io::kOk)
        return fail_open();
    std::array<char, 36> r1{};
    const int st = io::read_record(kUnitGridFile, 1, r1);
    io::close(kUnitGridFile);
    auto h = st == io::kOk ? gridfmt::decode_header(r1, version_) : std::nullopt;
    if (!h) return fail_open();
    header_ = *h;
    gf.IGRDID = h->grid_id;
    gf.IGSZ = h->gsz;
    gf.IXS = h->xs;
    gf.IXE = h->xe;
    gf.IYS = h->ys;
    gf.IYE = h->ye;
    gf.NENTRY = h->f;
    gf.LASTREC = h->last;
    // Version 2 keeps the date in the header as four 2-byte values from byte 24. Version 1 takes
    // it from the first field slot, and its year is not widened at this point; read_directory does
    // that when the file is walked.
    const int64_t date_at = version_ == 1 ? gridfmt::kFirstSlotDateV1 : 24;
    for (std::size_t k = 0; k < 4; ++k) g_run.date[k] = gridfmt::get_i2(r1, date_at + 2 * int64_t(k));

    // Has to pass before the sizes are used, since they set the record length and the buffer of
    // the walk.
    const GridFileCheck c = check_grid_header(*h, version_);
    if (!c.ok) {
        runlog(" GRID FILE REFUSED: " + c.why + " - " + name_.trimmed());
        WTZLVMSG(135, name_.trimmed() + " - " + c.why, 1, DIAGSET.LAUTO ? 0 : 1);  // no pause in automatic mode
        return false;
    }
    sizes_ = c.sizes;
    b_ = sizes_.b;
    gf.NWORD = int32_t(sizes_.nword);
    gf.IRECL = int16_t(sizes_.recl);
    // On success the unit stays open: read_directory needs it, and nothing in the walk closes it
    // afterwards.
    if (io::open(kUnitGridFile, {.file = path, .status = io::Status::Old,
                                 .access = io::Access::Direct, .form = io::Form::Unformatted,
                                 .recl = gf.IRECL, .read_only = true}) != io::kOk)
        return fail_open();
    return true;
}

bool Walk::read_record(int32_t r, std::vector<char>& buf) {
    // Counted before the read, so a failed read is included.
    ++g_stats.directory_records;
    return io::read_record(kUnitGridFile, r, buf) == io::kOk;
}

// Numbers the entries from 1 in file order and keeps the first ones in memory, the later ones in
// the spill file. build_inventory stores these numbers as int16_t, so kMaxEntries must not go
// above 32767. False means too many entries or a failed spill write.
bool Walk::take_entry(const Entry& e) {
    ++positions_;
    if (positions_ > gridfmt::kMaxEntries) return false;
    if (positions_ <= kEntriesInMemory) {
        entries_.push_back(e);
        return true;
    }
    return extra_.write(e);
}

// Follows the chain of directory records, checks each one and collects the distinct codes, levels
// and hours. Nothing is written to the cache here, so a refusal at any place leaves the old slot
// as it was.
bool Walk::read_directory() {
    auto& gf = GRDFILE;
    std::vector<char> rec(std::size_t(gf.IRECL), 0);
    if (!read_record(1, rec)) return walk_refused(ier_, name_);
    auto h1 = gridfmt::decode_header(rec, version_);
    if (!h1) return walk_refused(ier_, name_);
    const int32_t f = h1->f;
    const int32_t last = h1->last;
    gf.NENTRY = f;
    gf.LASTREC = last;
    // Both versions hold F-1 fields in a record. With F = 5, version 1 has them in places 2 to 5;
    // version 2 has them there too and adds place 6, which must be empty.
    const int32_t last_place = version_ == 1 ? f : f + 1;
    bool seen_empty = false;

    for (int64_t r = 1; r <= last;) {
        if (r == 1) {
            io::ListLine line;
            line << " GSZ,XS/E,YS/E=" << gf.IGSZ << int32_t(gf.IXS) << int32_t(gf.IXE)
                 << int32_t(gf.IYS) << int32_t(gf.IYE);
            runlog(line.str());
        }
        // Done for each directory record, so the words of the last one read are those that remain.
        if (version_ == 2) {
            for (int32_t k = 1; k <= gridfmt::kGdsWords; ++k)
                GDSCOM.KGDS[std::size_t(k - 1)] = *gridfmt::gds_word(rec, k);
        }
        if (r == 1) {
            if (version_ == 1) {
                auto s2 = gridfmt::decode_slot(rec, 1, 2);
                if (!s2) return walk_refused(ier_, name_);
                date_ = {widen_year(s2->year), s2->month, s2->day, s2->run_hour};
            } else {
                date_ = {h1->year, h1->month, h1->day, h1->hour};
            }
            gf.IYR = date_[0];
            gf.IMO = date_[1];
            gf.IDY = date_[2];
            gf.IHR = date_[3];
            // When GRDDIR is the caller, date_ already refers to this array. The copy matters for
            // a caller of GRDDRX1 or GRDDRX2 that passes an array of its own.
            g_run.date = date_;
        }
        // Place 1: the header, with the grid identifier as its code, GSZ as
        // its level and F (version 1) or YE (version 2) as its hour.
        Entry head;
        head.parm = gridfmt::get_a4(rec, 0);
        head.level = gridfmt::get_a4(rec, 4);
        head.hour = version_ == 1 ? gridfmt::get_i2(rec, 16) : gridfmt::get_i2(rec, 14);
        // A record may not follow one that had an empty place. Positions count non-empty places,
        // and the header test in build_inventory, (e - 1) % f, holds only if every earlier record
        // is full.
        if (gridfmt::is_empty_code(head.parm) || seen_empty) return walk_refused(ier_, name_);
        // The header takes a position of its own, which keeps the numbering in step with the
        // places of the file.
        if (!take_entry(head)) return walk_refused(ier_, name_);
        for (int32_t place = 2; place <= last_place; ++place) {
            auto s = gridfmt::decode_slot(rec, version_, place);
            if (!s) return walk_refused(ier_, name_);
            const bool empty = gridfmt::is_empty_code(s->parm);
            if (place > f) {
                if (!empty) return walk_refused(ier_, name_);
                continue;
            }
            // An empty place gets no position, and from here on each remaining place has to be
            // empty too.
            if (empty) {
                seen_empty = true;
                continue;
            }
            if (seen_empty) return walk_refused(ier_, name_);
            // The lists hold the converted level name, while the entry keeps the level as stored.
            // build_inventory converts it again in the same way before its lookup.
            const Text<4> level = gridfmt::level_name(s->level);
            if (!parms_.add(s->parm) || !levels_.add(level) || !hours_.add(s->hour))
                return walk_refused(ier_, name_);
            if (!take_entry({s->parm, s->level, s->hour})) return walk_refused(ier_, name_);
        }
        // Skips the fields of this block. With F = 5 and 3 records per field, the directory after
        // record 1 is at 1 + 3 * 4 + 1 = 14 and the next at 27. The 64-bit sum cannot overflow
        // before it is compared with the last record.
        const int64_t next = r + int64_t(b_) * (f - 1) + 1;
        if (next > last) break;
        r = next;
        if (!read_record(int32_t(r), rec)) return walk_refused(ier_, name_);
        auto h = gridfmt::decode_header(rec, version_);
        // Every later header must repeat the first one, since the sizes and the step to the next
        // record were taken from that one.
        if (!h || h->grid_id != h1->grid_id || h->gsz != h1->gsz || h->xs != h1->xs ||
            h->xe != h1->xe || h->ys != h1->ys || h->ye != h1->ye || h->f != f || h->last != last)
            return walk_refused(ier_, name_);
    }
    // Guarantees at least one hour, and with it the first pass in build_inventory, which writes
    // the slot.
    if (hours_.values.empty()) return walk_refused(ier_, name_);
    return true;
}

// Sorts the lists, then goes through all positions once for each hour to fill and write that
// hour's pointer table. The memory needed is thus one table, whatever the number of hours.
bool Walk::build_inventory() {
    auto& inv = INVCOM;
    auto& gf = GRDFILE;
    inv.NPRM = int32_t(parms_.values.size());
    inv.NLVL = int32_t(levels_.values.size());
    inv.NFHR = int32_t(hours_.values.size());
    ORDER4(parms_.values, inv.NPRM, 'C');
    ORDER4(levels_.values, inv.NLVL, 'C');
    ORDER2(hours_.values, inv.NFHR);

    // The table is padded to whole cache records. If a record took 10 pointers, 25 level and
    // parameter pairs would need 3 records and a table of 30.
    const int64_t table_records =
        gridfmt::records_for(int64_t(inv.NLVL) * inv.NPRM, gridfmt::kPointersPerRecord);
    const int64_t table = table_records * gridfmt::kPointersPerRecord;
    if (table > kMaxPointerTable) {
        const std::string msg = " MAX DIRECTORY SIZE EXCEEDED >>" + io::fmt_i(kMaxPointerTable, 10);
        WTZLVLN(1, msg);
        runlog(msg);
        ier_ = 999;
        return false;
    }
    if (inventory_block_records(inv.NFHR, inv.NLVL, inv.NPRM) > kMaxInventoryRecords) {
        ier_ = 999;
        return walk_refused(ier_, name_);
    }

    // Built after the sorting, because the numbers are the 1-based places in the sorted lists.
    std::map<Text<4>, int32_t> parm_index, level_index;
    for (int32_t n = 0; n < inv.NPRM; ++n) parm_index.emplace(parms_.values[std::size_t(n)], n + 1);
    for (int32_t l = 0; l < inv.NLVL; ++l) level_index.emplace(levels_.values[std::size_t(l)], l + 1);

    const int32_t f = gf.NENTRY;
    std::vector<int16_t> table_h(std::size_t(table), 0);
    for (int32_t h = 1; h <= inv.NFHR; ++h) {
        const int16_t hour = hours_.values[std::size_t(h - 1)];
        // A zero that remains means there is no field for that level and parameter at this hour.
        std::fill(table_h.begin(), table_h.end(), int16_t(0));
        for (int64_t e = 1; e <= positions_; ++e) {
            Entry en;
            if (e <= kEntriesInMemory) {
                en = entries_[std::size_t(e - 1)];
            } else {
                // Each hour starts the spill file again at its first entry. The read must stay
                // ahead of the tests below: skipping it for one position would shift every later
                // entry.
                if (e == kEntriesInMemory + 1 && !extra_.rewind()) return walk_refused(ier_, name_);
                if (!extra_.read(en)) return walk_refused(ier_, name_);
            }
            // With F = 5 the headers are positions 1, 6, 11 and so on.
            if ((e - 1) % f == 0) continue;  // the header entry of a directory record
            if (gridfmt::is_empty_code(en.parm) || en.level.blank()) continue;
            if (en.hour != hour) continue;
            const Text<4> level = gridfmt::level_name(en.level);
            auto pn = parm_index.find(en.parm);
            auto pl = level_index.find(level);
            if (pn == parm_index.end() || pl == level_index.end()) {
                WTZLVLN(1, "ERROR CREATING FIELD INVENTORY");
                runlog("ERROR CREATING FIELD INVENTORY -- FILE= " + name_.trimmed());
                runlog("FIELD:  NAME,LEVEL,HOUR= " + en.parm.str() + " " + level.str() + " " +
                       io::fmt_i(en.hour, 6));
                continue;
            }
            // With 4 parameters, level 3 and parameter 2 give (3 - 1) * 4 + 2 = 10, stored at
            // index 9. If a field occurs twice, the later position replaces the earlier one.
            const int64_t k = int64_t(pl->second - 1) * inv.NPRM + pn->second;
            table_h[std::size_t(k - 1)] = int16_t(e);
        }
        // Done once, ahead of the first pointer table, because the slot and the lists come before
        // the tables in the block. The geometry is resolved first since the slot stores it; if
        // that fails, its status goes to the caller and no slot is written.
        if (h == 1) {
            int32_t st = 0;
            resolve_grid_geometry(int16_t(version_), st);
            if (st != kGeoOk) {
                ier_ = st;
                return false;
            }
            io::ListLine line;
            line << (version_ == 1 ? "GRDDRX1: GRID DESCRIPTION SECTION ="
                                   : "GRDDRX2: GRID DESCRIPTION SECTION =");
            for (int32_t w : GDSCOM.KGDS) line << w;
            runlog(line.str());
            if (!write_slot_and_lists()) return false;
        }
        for (int64_t rr = 0; rr < table_records; ++rr) {
            std::span<const int16_t> part(table_h.data() + rr * gridfmt::kPointersPerRecord,
                                          std::size_t(gridfmt::kPointersPerRecord));
            if (write_cache_i2_record(nextrc_++, part) != io::kOk) {
                RDERR("GRDDIR", "GRIDRCTY.DAT", 38);
                ier_ = 999;
                return false;
            }
        }
    }
    return true;
}

// Takes the next free record as the start of the block, then writes the slot, the grid description
// and the hours, levels and parameters in turn. A reader finds the lists by this order and the
// three counts, so both must match. After the first failed write ok stays false and the others are
// skipped.
bool Walk::write_slot_and_lists() {
    auto& gf = GRDFILE;
    auto& geo = GRDGEO;
    auto& inv = INVCOM;
    invbas_ = nextrc_;
    RctySlot s;
    s.name = name_;
    s.f = gf.NENTRY;
    s.inventory = invbas_;
    s.grid_id = gf.IGRDID;
    s.date = date_;
    s.gsz = gf.IGSZ;
    s.xs = gf.IXS;
    s.xe = gf.IXE;
    s.ys = gf.IYS;
    s.ye = gf.IYE;
    s.last = gf.LASTREC;
    s.recl = gf.IRECL;
    s.b = int16_t(b_);
    s.proj = geo.PROJ;
    s.orienw = geo.ORIENW;
    s.poleiw = geo.POLEIW;
    s.polejw = geo.POLEJW;
    s.xmeshw = geo.XMESHW;
    s.trultw = geo.TRULTW;
    s.alat1 = geo.ALAT1;
    s.alon1 = geo.ALON1;
    s.nxw = geo.NXW;
    s.nyw = geo.NYW;
    s.nprm = inv.NPRM;
    s.nlvl = inv.NLVL;
    s.nfhr = inv.NFHR;
    s.ltlnok = geo.LTLNOK;
    bool ok = write_cache_slot(slot_, s) == io::kOk;
    ok = ok && write_cache_gds(slot_, GDSCOM.KGDS) == io::kOk;
    // The last record of a list may be a short one, hence the minimum with the values left.
    const auto& hv = hours_.values;
    for (std::size_t i = 0; ok && i < hv.size(); i += gridfmt::kHoursPerRecord)
        ok = write_cache_i2_record(nextrc_++, std::span<const int16_t>(hv).subspan(
                 i, std::min<std::size_t>(gridfmt::kHoursPerRecord, hv.size() - i))) == io::kOk;
    for (const auto* list : {&levels_.values, &parms_.values}) {
        for (std::size_t i = 0; ok && i < list->size(); i += gridfmt::kCodesPerRecord)
            ok = write_cache_code_record(nextrc_++, std::span<const Text<4>>(*list).subspan(
                     i, std::min<std::size_t>(gridfmt::kCodesPerRecord, list->size() - i))) ==
                 io::kOk;
    }
    if (!ok) {
        RDERR("GRDDIR", "GRIDRCTY.DAT", 38);
        ier_ = 999;
    }
    return ok;
}

// After a walk and after a cache hit.
void Walk::finish() {
    auto& gf = GRDFILE;
    auto& geo = GRDGEO;
    // Copies the working values to their counterparts for the file, and starts both windows at the
    // full extent from the header.
    ier_ = 0;
    geo.KGDSC = GDSCOM.KGDS;
    geo.ORIENF = geo.ORIENW;
    geo.POLEIF = geo.POLEIW;
    geo.POLEJF = geo.POLEJW;
    geo.XMESHF = geo.XMESHW;
    geo.TRULTF = geo.TRULTW;
    geo.NXF = geo.NXW;
    geo.NYF = geo.NYW;
    geo.IGRWIN = {gf.IXS, gf.IXE, gf.IYS, gf.IYE};
    geo.IRDWIN = geo.IGRWIN;
    geo.ISTRID = 1;
    INVCOM.IINVB = invbas_;
    g_run.inventory_base = invbas_;
    // Status -1 is a success too: it tells the caller that the working geometry differs from the
    // one before the call.
    if (!(working_geometry() == before_)) ier_ = -1;
}

void walk(int version, const Text<60>& NAME, std::array<int16_t, 4>& IDATE, int32_t& INVBAS,
          int32_t& NEXTRC, int32_t& IER) {
    Walk w(version, NAME, IDATE, INVBAS, NEXTRC, IER);
    w.run();
}

}  // namespace

void GRDDIR(const Text<60>& NAME, int32_t& NX, int32_t& NY, std::span<float> WORK,
            int16_t VERSION, int32_t& IER) {
    trace("GRDDIR", "start");
    // Blank slots match no file name, so the first open of each file in a run leads to a walk.
    if (!g_run.started) {
        // A run starts with an empty cache.
        g_run.started = true;
        g_run.next_free = gridfmt::kFirstInventoryRecord;
        for (int k = 1; k <= kCacheSlots; ++k) write_cache_slot(k, RctySlot{});
    }
    // Any version other than 1 is handled as version 2.
    if (VERSION == 1)
        GRDDRX1(NAME, NX, NY, WORK, g_run.date, g_run.inventory_base, g_run.next_free, IER);
    else
        GRDDRX2(NAME, NX, NY, WORK, g_run.date, g_run.inventory_base, g_run.next_free, IER);
    trace("GRDDIR", "end");
}

// Works on the caller's counters and does not blank the slots, which GRDDIR does on its first
// call.
void GRDDRX1(const Text<60>& NAME, int32_t&, int32_t&, std::span<float>,
             std::array<int16_t, 4>& IDATE, int32_t& INVBAS, int32_t& NEXTRC, int32_t& IER) {
    walk(1, NAME, IDATE, INVBAS, NEXTRC, IER);
}

void GRDDRX2(const Text<60>& NAME, int32_t&, int32_t&, std::span<float>,
             std::array<int16_t, 4>& IDATE, int32_t& INVBAS, int32_t& NEXTRC, int32_t& IER) {
    walk(2, NAME, IDATE, INVBAS, NEXTRC, IER);
}

// The reference shows the live counters, so a caller that compares two moments has to copy them.
const GridWalkStats& grid_walk_stats() { return g_stats; }

namespace detail {
// The next GRDDIR call then acts as the first of a run, blanking the slots and reusing the
// inventory records from the start.
void reset_directory_walk_state() {
    g_run = WalkRunState{};
    g_stats = GridWalkStats{};
}
}  // namespace detail

}  // namespace zlv
