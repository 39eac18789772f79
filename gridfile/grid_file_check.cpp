// Safety checks of a grid file before it replaces the active one; see
// grid_file_check.h. Blocks are numbered H = 0, 1, ...; block H's
// directory record is record D(H) = 1 + H ((F-1) B + 1); records count
// from 1 and record n starts at byte (n-1) RL.
#include "gridfile/grid_file_check.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include "gridfile/proj_lambert.h"
#include "platform/units.h"

namespace zlv {

namespace {

// Works on a copy of the result, so the sizes and counts gathered so far still reach the caller
// beside the reason. Clearing ok matters because check_grid_header has already set it when the
// later checks refuse.
GridFileCheck refuse(GridFileCheck c, std::string why) {
    c.ok = false;
    c.why = std::move(why);
    return c;
}

// The items two directory headers must share (the run date of version 2
// may differ).
gridfmt::Header chain_items(gridfmt::Header h) {
    // With the date zeroed on both sides, a plain comparison of two headers covers all their other
    // items.
    h.year = h.month = h.day = h.hour = 0;
    return h;
}

// Records from one directory record to the next: one for the directory itself and B for each of
// the F-1 fields. With F = 10 and B = 3 the stride is 28, so directory records are 1, 29, 57 and
// so on.
int64_t chain_stride(const gridfmt::Header& h, const gridfmt::Sizes& s) {
    return int64_t(h.f - 1) * s.b + 1;
}

// ---- grid description words ---------------------------------------------------

// The range of one word (1-based) and what it means.
struct WordRange {
    int word;
    // Both bounds are inclusive.
    int64_t lo, hi;
    const char* what;
};

constexpr int64_t kLat = 90000;           // millidegrees
constexpr int64_t kInsidePoles = 89999;   // Mercator reaches no pole
constexpr int64_t kLon = 360000;
constexpr int64_t kLengthM = 20000000;    // grid lengths in metres: half the equator
constexpr int64_t kStepMilli = 360000;    // grid increments in millidegrees
constexpr int64_t kSide = kMaxGridSide;

constexpr WordRange kCommon[] = {
    {2, 1, kSide, "COLUMNS"},          {3, 1, kSide, "ROWS"},
    {4, -kLat, kLat, "FIRST LATITUDE"}, {5, -kLon, kLon, "FIRST LONGITUDE"},
    {6, 0, 255, "RESOLUTION FLAGS"},   {11, 0, 255, "SCANNING MODE"},
};
// Only the column step must be positive; a row step of 0 passes.
constexpr WordRange kLatLon[] = {
    {7, -kLat, kLat, "LAST LATITUDE"},   {8, -kLon, kLon, "LAST LONGITUDE"},
    {9, 1, kStepMilli, "COLUMN STEP"}, {10, 0, kStepMilli, "ROW STEP"},
};
constexpr WordRange kMercator[] = {
    {2, 2, kSide, "COLUMNS"},
    {4, -kInsidePoles, kInsidePoles, "FIRST LATITUDE"},
    {7, -kInsidePoles, kInsidePoles, "LAST LATITUDE"},
    {8, -kLon, kLon, "LAST LONGITUDE"},
    {9, -kInsidePoles, kInsidePoles, "TRUE LATITUDE"},
    {12, 0, kLengthM, "COLUMN LENGTH"},
    {13, 1, kLengthM, "ROW LENGTH"},
};
// A true latitude of 0 lies within these ranges; projection_refusal turns it away afterwards.
constexpr WordRange kLambert[] = {
    {7, -kLon, kLon, "ORIENTATION"},     {8, 1, kLengthM, "COLUMN LENGTH"},
    {9, 0, kLengthM, "ROW LENGTH"},      {10, 0, 255, "PROJECTION CENTRE"},
    {12, -kLat, kLat, "TRUE LATITUDE 1"}, {13, -kLat, kLat, "TRUE LATITUDE 2"},
};
constexpr WordRange kPolar[] = {
    {7, -kLon, kLon, "ORIENTATION"}, {8, 1, kLengthM, "COLUMN LENGTH"},
    {9, 1, kLengthM, "ROW LENGTH"},  {10, 0, 255, "PROJECTION CENTRE"},
};
// The world-area grids (word 100 = 1, 2), which read their own words.
constexpr WordRange kWorldArea1[] = {
    {2, 1, kSide, "COLUMNS"},         {3, 1, kSide, "ROWS"},
    {5, -kLon, kLon, "ORIENTATION"},  {7, -kLat, kLat, "TRUE LATITUDE"},
    {9, 1, kStepMilli, "GRID STEP"},
};
constexpr WordRange kWorldArea2[] = {
    {2, 1, kSide, "COLUMNS"},         {3, 1, kSide, "ROWS"},
    {4, -kLat, kLat, "TRUE LATITUDE"}, {5, -kLon, kLon, "ORIENTATION"},
    {9, 1, kStepMilli, "GRID STEP"},
};

std::string word_text(int word, const char* what) {
    return "DESCRIPTION WORD " + std::to_string(word) + " (" + what + ") ";
}

// Reports the first word outside its range, and an empty string when all fit. A word 4 of 95000
// gives "DESCRIPTION WORD 4 (FIRST LATITUDE) 95000 NOT IN -90000..90000". The caller must make
// sure that k reaches the highest word in the table.
std::string out_of(std::span<const int32_t> k, std::span<const WordRange> ranges) {
    for (const WordRange& r : ranges) {
        const int64_t v = k[std::size_t(r.word - 1)];
        if (v < r.lo || v > r.hi)
            return word_text(r.word, r.what) + std::to_string(v) + " NOT IN " +
                   std::to_string(r.lo) + ".." + std::to_string(r.hi);
    }
    return {};
}

// What the words in range still make unusable: the projections divide by
// the sine of Lambert's true latitude and by 1 + sin of a polar grid's
// first latitude (taken toward the grid's own pole), so neither may be 0.
std::string projection_refusal(std::span<const int32_t> k) {
    // Lets the tests below use the 1-based word numbers of the tables.
    auto w = [&k](int n) { return k[std::size_t(n - 1)]; };
    if (k[0] == 3) {
        if (w(12) == 0) return word_text(12, "TRUE LATITUDE 1") + "0: NO CONE";
        // Angles go from millidegrees to degrees and the grid length from metres to kilometres,
        // while longitudes change sign from east positive to west positive. An orientation of
        // -95000 is passed as 95.0, a length of 40635 as 40.635.
        if (!lambert_cone_sound(0.001f * float(w(4)), -0.001f * float(w(5)), 0.001f * float(w(8)),
                                -0.001f * float(w(7)), 0.001f * float(w(12)), w(2), w(3)))
            return word_text(12, "TRUE LATITUDE 1") + std::to_string(w(12)) +
                   " TOO NEAR THE EQUATOR FOR GRID LENGTH " + std::to_string(w(8));
    }
    if (k[0] == 5) {
        // 1 + sin reaches 0 in single precision well before the pole itself.
        constexpr int64_t kNearFarPole = 89900;
        // The bit of value 128 in word 10 marks a south polar grid, and h turns the latitude
        // toward the grid's own pole. A south grid starting at 89950 gives -89950 and is refused;
        // one starting at 20826 gives -20826 and passes.
        const int64_t h = (w(10) / 128) % 2 == 1 ? -1 : 1;
        if (h * w(4) <= -kNearFarPole)
            return word_text(4, "FIRST LATITUDE") + std::to_string(w(4)) + " AT THE FAR POLE";
    }
    return {};
}

}  // namespace

// Returns an empty string for a usable description, otherwise the first reason found. The length
// test comes first because word 100 is read right after it.
std::string grid_description_refusal(std::span<const int32_t> k) {
    if (k.size() < std::size_t(gridfmt::kGdsWords)) return "GRID DESCRIPTION INCOMPLETE";
    // Word 100 is looked at before the grid type: the world-area grids are judged by their own
    // table alone, without the type, common or projection tests.
    const int32_t world = k[99];
    if (world == 1) return out_of(k, kWorldArea1);
    if (world == 2) return out_of(k, kWorldArea2);
    if (world != 0)
        return word_text(100, "WORLD AREA") + std::to_string(world) + " NOT 0, 1 OR 2";
    std::span<const WordRange> own;
    switch (k[0]) {
        case 0: own = kLatLon; break;
        case 1: own = kMercator; break;
        case 3: own = kLambert; break;
        case 5: own = kPolar; break;
        default:
            return word_text(1, "GRID TYPE") + std::to_string(k[0]) + " NOT 0, 1, 3 OR 5";
    }
    // The type's own ranges first: Mercator's columns are stricter.
    if (std::string why = out_of(k, own); !why.empty()) return why;
    if (std::string why = out_of(k, kCommon); !why.empty()) return why;
    // Runs last, since its arithmetic counts on words already known to be in range.
    return projection_refusal(k);
}

// Judges the header by its numbers alone, without reading the file. The order matters: the record
// sizes depend on the version and the grid corners, and the chain tests depend on the sizes and on
// F.
GridFileCheck check_grid_header(const gridfmt::Header& h, int version) {
    GridFileCheck c;
    if (version != 1 && version != 2) return refuse(c, "UNKNOWN VERSION");
    if (h.gsz < 1 || h.gsz > gridfmt::kMaxGsz)
        return refuse(c, "GSZ " + std::to_string(h.gsz) + " NOT IN 1.." +
                             std::to_string(gridfmt::kMaxGsz));
    if (h.xs >= h.xe)
        return refuse(c, "XS " + std::to_string(h.xs) + " NOT BELOW XE " + std::to_string(h.xe));
    if (h.ys >= h.ye)
        return refuse(c, "YS " + std::to_string(h.ys) + " NOT BELOW YE " + std::to_string(h.ye));
    // Both corners belong to the grid, so XS 1 and XE 65 make 65 columns. The sums are widened
    // first so that extreme corners cannot overflow.
    const int64_t nxf = int64_t(h.xe) - h.xs + 1, nyf = int64_t(h.ye) - h.ys + 1;
    if (nxf > kMaxGridSide || nyf > kMaxGridSide) return refuse(c, "GRID TOO LARGE");
    c.sizes = gridfmt::sizes_of(h, version);
    if (!gridfmt::sizes_valid(c.sizes)) return refuse(c, "NO USABLE RECORD LENGTH");
    // One slot of each directory record is the header, so F must be 2 to leave room for a field.
    // This must also come before the chain test: F = 0 with B = 1 would make the stride 0 and the
    // remainder below a division by zero.
    if (h.f < 2) return refuse(c, "SLOTS PER DIRECTORY RECORD BELOW 2");
    if (gridfmt::directory_bytes(version, h.f) > c.sizes.recl)
        return refuse(c, "DIRECTORY SLOTS DO NOT FIT THE RECORD");
    if (h.last < 1) return refuse(c, "LAST DIRECTORY RECORD BELOW 1");
    // With a stride of 28, record 57 is on the chain (56 is a multiple of 28) and record 58 is
    // not.
    if ((int64_t(h.last) - 1) % chain_stride(h, c.sizes) != 0)
        return refuse(c, "LAST DIRECTORY RECORD OFF THE BLOCK CHAIN");
    // Last record 57 with stride 28 gives 56 / 28 + 1 = 3 blocks.
    c.blocks = (int64_t(h.last) - 1) / chain_stride(h, c.sizes) + 1;
    // Every block before the last is full (F entries), the last has its header.
    if ((c.blocks - 1) * h.f + 1 > gridfmt::kMaxEntries)
        return refuse(c, "MORE DIRECTORY ENTRIES THAN POSITIONS HOLD");
    c.ok = true;
    return c;
}

GridFileCheck check_grid_extent(const gridfmt::Header& h, int version, int64_t file_bytes) {
    GridFileCheck c = check_grid_header(h, version);
    if (!c.ok) return c;
    // The last directory record must be there in full, so the file needs at least LAST times the
    // record length in bytes.
    if (int64_t(h.last) * c.sizes.recl > file_bytes)
        return refuse(c, "FILE ENDS BEFORE ITS LAST DIRECTORY RECORD");
    return c;
}

// Walks every directory record, the first included, so h1 is itself compared with what the file
// holds. The counts gathered on the way then decide whether the inventory fits the limits.
GridFileCheck check_grid_file(int unit, int version, const gridfmt::Header& h1,
                              int64_t file_bytes) {
    GridFileCheck c = check_grid_extent(h1, version, file_bytes);
    if (!c.ok) return c;
    const int64_t rl = c.sizes.recl;
    const int64_t stride = chain_stride(h1, c.sizes);
    const int64_t dir_bytes = gridfmt::directory_bytes(version, h1.f);
    // Version 2 reads F ten-byte slots: places 2..F+1, the last the
    // trailing empty slot.
    const int32_t last_place = version == 1 ? h1.f : h1.f + 1;

    std::vector<char> rec(std::size_t(dir_bytes), 0);
    // Sets, because the inventory size depends on the distinct names, levels and hours, not on the
    // number of fields.
    std::set<Text<4>> parms, levels;
    std::set<int16_t> hours;
    // Kept across blocks: once an empty slot is met, no field and no further directory record may
    // follow.
    bool seen_empty = false;
    int64_t last_field_record = 0;

    for (int64_t hb = 0; hb < c.blocks; ++hb) {
        const int64_t d = 1 + hb * stride;
        std::size_t got = 0;
        // A read that succeeds but comes up short is refused too; otherwise rec could hold bytes
        // left from the block before.
        if (io::read_bytes(unit, (d - 1) * rl, rec, got) != io::kOk || int64_t(got) != dir_bytes)
            return refuse(c, "DIRECTORY RECORD CANNOT BE READ");
        auto h = gridfmt::decode_header(rec, version);
        if (!h || chain_items(*h) != chain_items(h1))
            return refuse(c, "LATER DIRECTORY HEADER DIFFERS FROM RECORD 1");
        if (seen_empty) return refuse(c, "EMPTY SLOT BEFORE A LATER DIRECTORY RECORD");
        // The description words are stored in each directory record, so they are tested for every
        // block and not just the first.
        if (version == 2) {
            std::array<int32_t, gridfmt::kGdsWords> kgds{};
            for (int32_t k = 1; k <= gridfmt::kGdsWords; ++k) {
                const auto w = gridfmt::gds_word(rec, k);
                if (!w) return refuse(c, "DIRECTORY RECORD CANNOT BE READ");
                kgds[std::size_t(k - 1)] = *w;
            }
            if (std::string why = grid_description_refusal(kgds); !why.empty())
                return refuse(c, why);
        }
        Text<4> id = gridfmt::get_a4(rec, 0);
        if (gridfmt::is_empty_code(id)) return refuse(c, "EMPTY HEADER SLOT");
        // The header slot counts as an entry but not as a field.
        ++c.entries;
        for (int32_t place = 2; place <= last_place; ++place) {
            auto s = gridfmt::decode_slot(rec, version, place);
            if (!s) return refuse(c, "DIRECTORY SLOT OUTSIDE THE RECORD");
            const bool empty = gridfmt::is_empty_code(s->parm);
            if (place > h1.f) {  // the trailing slot of version 2
                if (!empty) return refuse(c, "TRAILING SLOT IS NOT EMPTY");
                // Skipped without setting seen_empty: every full version 2 block ends in this
                // slot, and marking it would refuse any file of more than one block.
                continue;
            }
            if (empty) {
                seen_empty = true;
                continue;
            }
            if (seen_empty) return refuse(c, "EMPTY SLOT IN THE MIDDLE OF THE DIRECTORY");
            ++c.entries;
            ++c.fields;
            // check_grid_header could count only the header slot of the last block; here its
            // fields are counted as well.
            if (c.entries > gridfmt::kMaxEntries)
                return refuse(c, "MORE DIRECTORY ENTRIES THAN POSITIONS HOLD");
            parms.insert(s->parm);
            levels.insert(gridfmt::level_name(s->level));
            hours.insert(s->hour);
            // Tested after each insertion, so no set grows more than one past the limit however
            // long the directory is.
            if (parms.size() > std::size_t(kMaxDistinct) ||
                levels.size() > std::size_t(kMaxDistinct) ||
                hours.size() > std::size_t(kMaxDistinct))
                return refuse(c, "MORE THAN 9999 CODES, LEVELS OR HOURS");
            // Last record of this field: its first record plus B - 1. Slots are walked in
            // ascending order, so the value left after the loops belongs to the last field.
            last_field_record = gridfmt::field_record(hb, place, h1.f, c.sizes.b) + c.sizes.b - 1;
        }
    }
    if (c.fields == 0) return refuse(c, "NO FIELDS IN THE DIRECTORY");
    if (last_field_record * rl > file_bytes) return refuse(c, "FILE ENDS BEFORE ITS LAST FIELD");

    c.nprm = int32_t(parms.size());
    c.nlvl = int32_t(levels.size());
    c.nfhr = int32_t(hours.size());
    // Pointers of one hour, rounded up to whole records: 30 levels and 20 names give 600 pointers,
    // 10 records, hence 640.
    const int64_t table =
        gridfmt::records_for(int64_t(c.nlvl) * c.nprm, gridfmt::kPointersPerRecord) *
        gridfmt::kPointersPerRecord;
    if (table > kMaxPointerTable) {
        // Lets the caller tell this refusal from the others without reading the text. It must be
        // set before refuse copies the result.
        c.table_too_big = true;
        return refuse(c, "POINTER TABLE TOO LARGE");
    }
    // The same sum as inventory_block_records, which must stay in step with it; the table is
    // already a whole number of records, so the division is exact.
    const int64_t inv = gridfmt::records_for(c.nfhr, gridfmt::kHoursPerRecord) +
                        gridfmt::records_for(c.nlvl, gridfmt::kCodesPerRecord) +
                        gridfmt::records_for(c.nprm, gridfmt::kCodesPerRecord) +
                        int64_t(c.nfhr) * (table / gridfmt::kPointersPerRecord);
    if (inv > kMaxInventoryRecords) return refuse(c, "INVENTORY BLOCK TOO LARGE");
    c.ok = true;
    return c;
}

}  // namespace zlv
