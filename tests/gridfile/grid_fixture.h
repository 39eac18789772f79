// Test fixture of the field reader: makes a grid file the active file as
// the opening and the directory walk leave it, without them.
//
// activate_grid_file reads the file's header and directory, writes its
// inventory block into "GRIDRCTY.DAT" (unit 29) in the cache layout
// (hours, levels, names, then the pointer records of each hour), opens the
// file on unit 4 with its record length and sets GRDFILE, GRDGEO, GDSCOM and
// INVCOM as the walk's last step does (whole grid, stride 1). The fuzz
// target uses it on arbitrary bytes, so it bounds everything it reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/text.h"
#include "common/unit_numbers.h"
#include "gridfile/grid_format.h"
#include "platform/units.h"

namespace zlv::testfix {

struct InvEntry {
    Word parm, level;
    int16_t hour = 0;
    int32_t pos = 0;  // directory position E
};

struct InvCounts {
    int32_t nprm = 0, nlvl = 0, nfhr = 0;
    int64_t records = 0;  // records of the block
};

// Blanks count below every other character (the cache's code order).
inline bool code_less(const Word& a, const Word& b) {
    for (std::size_t i = 0; i < 4; ++i) {
        const auto x = static_cast<unsigned char>(a.c[i] == ' ' ? 0 : a.c[i]);
        const auto y = static_cast<unsigned char>(b.c[i] == ' ' ? 0 : b.c[i]);
        if (x != y) return x < y;
    }
    return false;
}

// Writes the inventory block of ENTRIES from record BASE of UNIT (164-byte
// direct records). A later entry of the same field replaces an earlier one.
inline InvCounts write_inventory(int unit, int32_t base, std::span<const InvEntry> entries) {
    namespace gf = gridfmt;
    std::vector<int16_t> hours;
    std::vector<Word> levels, names;
    for (const auto& e : entries) {
        if (std::find(hours.begin(), hours.end(), e.hour) == hours.end()) hours.push_back(e.hour);
        if (std::find(levels.begin(), levels.end(), e.level) == levels.end()) levels.push_back(e.level);
        if (std::find(names.begin(), names.end(), e.parm) == names.end()) names.push_back(e.parm);
    }
    std::sort(hours.begin(), hours.end());
    std::sort(levels.begin(), levels.end(), code_less);
    std::sort(names.begin(), names.end(), code_less);
    InvCounts n{static_cast<int32_t>(names.size()), static_cast<int32_t>(levels.size()),
                static_cast<int32_t>(hours.size()), 0};
    int64_t rec = base;
    std::array<char, gf::kInventoryRecordLength> buf{};
    auto flush = [&] {
        io::write_record(unit, static_cast<int32_t>(rec++), buf);
        buf.fill(0);
    };
    for (std::size_t k = 0; k < hours.size(); ++k) {
        gf::put_i2(buf, 2 * static_cast<int64_t>(k % 64), hours[k]);
        if (k % 64 == 63 || k + 1 == hours.size()) flush();
    }
    auto put_codes = [&](const std::vector<Word>& codes) {
        for (std::size_t k = 0; k < codes.size(); ++k) {
            std::copy(codes[k].c.begin(), codes[k].c.end(), buf.begin() + 4 * (k % 32));
            if (k % 32 == 31 || k + 1 == codes.size()) flush();
        }
    };
    put_codes(levels);
    put_codes(names);
    const std::size_t table = static_cast<std::size_t>(n.nlvl) * n.nprm;
    const std::size_t per_hour = (table + 63) / 64;
    std::vector<int16_t> ptr(per_hour * 64);
    for (int16_t h : hours) {
        std::fill(ptr.begin(), ptr.end(), int16_t{0});
        for (const auto& e : entries) {
            if (e.hour != h) continue;
            const auto l = std::find(levels.begin(), levels.end(), e.level) - levels.begin();
            const auto p = std::find(names.begin(), names.end(), e.parm) - names.begin();
            ptr[static_cast<std::size_t>(l) * names.size() + static_cast<std::size_t>(p)] =
                static_cast<int16_t>(e.pos);
        }
        for (std::size_t r = 0; r < per_hour; ++r) {
            for (std::size_t e = 0; e < 64; ++e)
                gf::put_i2(buf, 2 * static_cast<int64_t>(e), ptr[r * 64 + e]);
            flush();
        }
    }
    n.records = rec - base;
    return n;
}

inline std::vector<char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Activated {
    bool ok = false;
    int version = 0;
    gridfmt::Header header;
    gridfmt::Sizes sizes;
    std::vector<InvEntry> entries;  // fields of the directory, file order
    InvCounts counts;
};

// Entries of the directory of BYTES (at most MAX_RECORDS directory records).
inline std::vector<InvEntry> directory_entries(std::span<const char> bytes, int version,
                                               const gridfmt::Header& h, const gridfmt::Sizes& s,
                                               int max_records = 64,
                                               std::size_t max_entries = gridfmt::kMaxEntries) {
    namespace gf = gridfmt;
    std::vector<InvEntry> out;
    int64_t e = 0;
    // 64-bit: a damaged header can hold any field count.
    const int64_t places = version == 1 ? int64_t(h.f) : int64_t(h.f) + 1;
    int64_t r = 1;
    for (int n = 0; n < max_records && r <= h.last && r >= 1; ++n) {
        const int64_t at = (r - 1) * s.recl;
        if (at >= static_cast<int64_t>(bytes.size())) break;
        const auto rec = bytes.subspan(static_cast<std::size_t>(at),
                                       static_cast<std::size_t>(std::min<int64_t>(
                                           s.recl, static_cast<int64_t>(bytes.size()) - at)));
        ++e;  // the header place
        for (int64_t k = 2; k <= places && e < gf::kMaxEntries && out.size() < max_entries; ++k) {
            const auto slot = gf::decode_slot(rec, version, static_cast<int32_t>(k));
            if (!slot) break;  // the rest of the slots lie outside the record
            if (gf::is_empty_code(slot->parm)) continue;
            ++e;
            out.push_back({slot->parm, gf::level_name(slot->level), slot->hour, static_cast<int32_t>(e)});
        }
        r += static_cast<int64_t>(s.b) * (int64_t(h.f) - 1) + 1;
    }
    return out;
}

// Makes the grid file PATH the active file number IFILE with its inventory
// block at record INVB of "GRIDRCTY.DAT" in the folder DIR.
inline Activated activate_grid_file(const std::string& path, const std::string& dir,
                                    int16_t ifile = 1, int32_t invb = 36,
                                    std::size_t max_entries = gridfmt::kMaxEntries) {
    namespace gf = gridfmt;
    Activated a;
    const std::vector<char> bytes = read_file(path);
    a.version = gf::probe_version(bytes);
    if (a.version == 0) return a;
    const auto h = gf::decode_header(bytes, a.version);
    if (!h || !gf::header_valid(*h) || h->f < 2) return a;
    a.header = *h;
    a.sizes = gf::sizes_of(*h, a.version);
    if (!gf::sizes_valid(a.sizes)) return a;
    a.entries = directory_entries(bytes, a.version, *h, a.sizes, 64, max_entries);

    io::OpenSpec inv{dir + "/GRIDRCTY.DAT", io::Status::Replace, io::Access::Direct,
                     io::Form::Unformatted, gf::kInventoryRecordLength, false, false};
    if (io::open(unit::kGridDirectory, inv) != io::kOk) return a;
    a.counts = write_inventory(unit::kGridDirectory, invb, a.entries);
    io::OpenSpec grid{path, io::Status::Old, io::Access::Direct, io::Form::Unformatted,
                      static_cast<int32_t>(a.sizes.recl), true, false};
    if (io::open(unit::kGridFile, grid) != io::kOk) return a;

    auto& file = GRDFILE;
    file.IFILE = ifile;
    file.NFILES = std::max(file.NFILES, ifile);
    file.FNAME = path;
    file.IRECL = static_cast<int16_t>(a.sizes.recl);
    file.IGSZ = h->gsz;
    file.IGRDID = h->grid_id;
    file.IXS = h->xs;
    file.IXE = h->xe;
    file.IYS = h->ys;
    file.IYE = h->ye;
    file.NENTRY = h->f;
    file.LASTREC = h->last;
    file.NWORD = static_cast<int32_t>(a.sizes.nword);
    GDSCOM.IFVERS = static_cast<int16_t>(a.version);
    auto& geo = GRDGEO;
    geo.IGRWIN = {h->xs, h->xe, h->ys, h->ye};
    geo.IRDWIN = geo.IGRWIN;
    geo.ISTRID = 1;
    auto& invc = INVCOM;
    invc.IINVB = invb;
    invc.NPRM = a.counts.nprm;
    invc.NLVL = a.counts.nlvl;
    invc.NFHR = a.counts.nfhr;
    a.ok = true;
    return a;
}

}  // namespace zlv::testfix
