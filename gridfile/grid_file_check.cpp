// Safety checks of a grid file before it replaces the active one; see
// grid_file_check.h. Blocks are numbered H = 0, 1, ...; block H's
// directory record is record D(H) = 1 + H ((F-1) B + 1); records count
// from 1 and record n starts at byte (n-1) RL.
#include "gridfile/grid_file_check.h"

#include <set>
#include <vector>

#include "platform/units.h"

namespace zlv {

namespace {

GridFileCheck refuse(GridFileCheck c, std::string why) {
    c.ok = false;
    c.why = std::move(why);
    return c;
}

// The items two directory headers must share (the run date of version 2
// may differ).
gridfmt::Header chain_items(gridfmt::Header h) {
    h.year = h.month = h.day = h.hour = 0;
    return h;
}

int64_t chain_stride(const gridfmt::Header& h, const gridfmt::Sizes& s) {
    return int64_t(h.f - 1) * s.b + 1;
}

}  // namespace

GridFileCheck check_grid_header(const gridfmt::Header& h, int version) {
    GridFileCheck c;
    if (version != 1 && version != 2) return refuse(c, "UNKNOWN VERSION");
    if (!gridfmt::header_valid(h)) return refuse(c, "GSZ OR BOUNDS OUT OF RANGE");
    const int64_t nxf = int64_t(h.xe) - h.xs + 1, nyf = int64_t(h.ye) - h.ys + 1;
    if (nxf > kMaxGridSide || nyf > kMaxGridSide) return refuse(c, "GRID TOO LARGE");
    c.sizes = gridfmt::sizes_of(h, version);
    if (!gridfmt::sizes_valid(c.sizes)) return refuse(c, "NO USABLE RECORD LENGTH");
    if (h.f < 2) return refuse(c, "SLOTS PER DIRECTORY RECORD BELOW 2");
    if (gridfmt::directory_bytes(version, h.f) > c.sizes.recl)
        return refuse(c, "DIRECTORY SLOTS DO NOT FIT THE RECORD");
    if (h.last < 1) return refuse(c, "LAST DIRECTORY RECORD BELOW 1");
    if ((int64_t(h.last) - 1) % chain_stride(h, c.sizes) != 0)
        return refuse(c, "LAST DIRECTORY RECORD OFF THE BLOCK CHAIN");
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
    if (int64_t(h.last) * c.sizes.recl > file_bytes)
        return refuse(c, "FILE ENDS BEFORE ITS LAST DIRECTORY RECORD");
    return c;
}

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
    std::set<Text<4>> parms, levels;
    std::set<int16_t> hours;
    bool seen_empty = false;
    int64_t last_field_record = 0;

    for (int64_t hb = 0; hb < c.blocks; ++hb) {
        const int64_t d = 1 + hb * stride;
        std::size_t got = 0;
        if (io::read_bytes(unit, (d - 1) * rl, rec, got) != io::kOk || int64_t(got) != dir_bytes)
            return refuse(c, "DIRECTORY RECORD CANNOT BE READ");
        auto h = gridfmt::decode_header(rec, version);
        if (!h || chain_items(*h) != chain_items(h1))
            return refuse(c, "LATER DIRECTORY HEADER DIFFERS FROM RECORD 1");
        if (seen_empty) return refuse(c, "EMPTY SLOT BEFORE A LATER DIRECTORY RECORD");
        Text<4> id = gridfmt::get_a4(rec, 0);
        if (gridfmt::is_empty_code(id)) return refuse(c, "EMPTY HEADER SLOT");
        ++c.entries;
        for (int32_t place = 2; place <= last_place; ++place) {
            auto s = gridfmt::decode_slot(rec, version, place);
            if (!s) return refuse(c, "DIRECTORY SLOT OUTSIDE THE RECORD");
            const bool empty = gridfmt::is_empty_code(s->parm);
            if (place > h1.f) {  // the trailing slot of version 2
                if (!empty) return refuse(c, "TRAILING SLOT IS NOT EMPTY");
                continue;
            }
            if (empty) {
                seen_empty = true;
                continue;
            }
            if (seen_empty) return refuse(c, "EMPTY SLOT IN THE MIDDLE OF THE DIRECTORY");
            ++c.entries;
            ++c.fields;
            if (c.entries > gridfmt::kMaxEntries)
                return refuse(c, "MORE DIRECTORY ENTRIES THAN POSITIONS HOLD");
            parms.insert(s->parm);
            levels.insert(gridfmt::level_name(s->level));
            hours.insert(s->hour);
            if (parms.size() > std::size_t(kMaxDistinct) ||
                levels.size() > std::size_t(kMaxDistinct) ||
                hours.size() > std::size_t(kMaxDistinct))
                return refuse(c, "MORE THAN 9999 CODES, LEVELS OR HOURS");
            last_field_record = gridfmt::field_record(hb, place, h1.f, c.sizes.b) + c.sizes.b - 1;
        }
    }
    if (c.fields == 0) return refuse(c, "NO FIELDS IN THE DIRECTORY");
    if (last_field_record * rl > file_bytes) return refuse(c, "FILE ENDS BEFORE ITS LAST FIELD");

    c.nprm = int32_t(parms.size());
    c.nlvl = int32_t(levels.size());
    c.nfhr = int32_t(hours.size());
    const int64_t table =
        gridfmt::records_for(int64_t(c.nlvl) * c.nprm, gridfmt::kPointersPerRecord) *
        gridfmt::kPointersPerRecord;
    if (table > kMaxPointerTable) {
        c.table_too_big = true;
        return refuse(c, "POINTER TABLE TOO LARGE");
    }
    const int64_t inv = gridfmt::records_for(c.nfhr, gridfmt::kHoursPerRecord) +
                        gridfmt::records_for(c.nlvl, gridfmt::kCodesPerRecord) +
                        gridfmt::records_for(c.nprm, gridfmt::kCodesPerRecord) +
                        int64_t(c.nfhr) * (table / gridfmt::kPointersPerRecord);
    if (inv > kMaxInventoryRecords) return refuse(c, "INVENTORY BLOCK TOO LARGE");
    c.ok = true;
    return c;
}

}  // namespace zlv
