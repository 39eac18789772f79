// A small inventory in "GRIDRCTY.DAT" for the list and listing tests,
// written byte by byte in the cache's layout (unit 29, 164-byte direct
// records): the slot record of file 1 and, from record 36, the hour
// records, level records, parameter records and one pointer table per hour.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "platform/units.h"

namespace zlv::test {

struct Inventory {
    std::vector<int16_t> hours;        // ascending
    std::vector<std::string> levels;   // in the inventory's level order
    std::vector<std::string> params;   // in the inventory's parameter order
    // (hour index, level index, parameter index), all 1-based -> position
    std::map<std::tuple<int, int, int>, int16_t> pointers;
};

inline int ceil_div(int n, int d) { return n <= 0 ? 0 : (n + d - 1) / d; }

inline void put_i2(std::array<char, 164>& r, int at, int16_t v) {
    r[std::size_t(at)] = char(v & 0xFF);
    r[std::size_t(at + 1)] = char((v >> 8) & 0xFF);
}
inline void put_i4(std::array<char, 164>& r, int at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[std::size_t(at + i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
inline void put_text(std::array<char, 164>& r, int at, const std::string& s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) r[std::size_t(at) + i] = i < s.size() ? s[i] : ' ';
}

// Opens "GRIDRCTY.DAT" on unit 29 (as the start-up does), writes the slot
// record of file 1 and the inventory block at record 36, and sets INVCOM
// and GRDFILE as the opening of that file leaves them.
inline void write_inventory(const Inventory& inv, const std::string& name = "ETA.GRD") {
    io::OpenSpec s;
    s.file = "GRIDRCTY.DAT";
    s.status = io::Status::Replace;
    s.access = io::Access::Direct;
    s.form = io::Form::Unformatted;
    s.recl = 164;
    io::open(29, s);

    const int nf = int(inv.hours.size()), nl = int(inv.levels.size()), np = int(inv.params.size());
    std::array<char, 164> slot{};
    put_text(slot, 0, name, 60);
    put_i4(slot, 60, 13);  // F
    put_i4(slot, 64, 36);
    put_i4(slot, 138, np);
    put_i4(slot, 142, nl);
    put_i4(slot, 146, nf);
    io::write_record(29, 1, slot);

    int rec = 36;
    for (int r = 0; r < ceil_div(nf, 64); ++r) {
        std::array<char, 164> b{};
        for (int e = 0; e < 64 && r * 64 + e < nf; ++e) put_i2(b, 2 * e, inv.hours[std::size_t(r * 64 + e)]);
        io::write_record(29, rec++, b);
    }
    for (const auto* list : {&inv.levels, &inv.params}) {
        const int n = int(list->size());
        for (int r = 0; r < ceil_div(n, 32); ++r) {
            std::array<char, 164> b{};
            for (int e = 0; e < 32 && r * 32 + e < n; ++e)
                put_text(b, 4 * e, (*list)[std::size_t(r * 32 + e)], 4);
            io::write_record(29, rec++, b);
        }
    }
    const int per_hour = ceil_div(nl * np, 64);
    for (int h = 1; h <= nf; ++h) {
        std::vector<int16_t> table(std::size_t(per_hour * 64), 0);
        for (const auto& [key, pos] : inv.pointers) {
            const auto [hh, l, p] = key;
            if (hh == h) table[std::size_t((l - 1) * np + p - 1)] = pos;
        }
        for (int r = 0; r < per_hour; ++r) {
            std::array<char, 164> b{};
            for (int e = 0; e < 64; ++e) put_i2(b, 2 * e, table[std::size_t(r * 64 + e)]);
            io::write_record(29, rec++, b);
        }
    }

    auto& ic = INVCOM;
    ic.IINVB = 36;
    ic.NPRM = np;
    ic.NLVL = nl;
    ic.NFHR = nf;
    GRDFILE.IFILE = 1;
    GRDFILE.NFILES = 1;
}

// The records of a list file ("CURRTIM.DSP", "CURRLEV.DSP") as 4-character
// strings, read straight from the bytes.
inline std::vector<std::string> list_records(const std::string& bytes) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) out.push_back(bytes.substr(i, 4));
    return out;
}

}  // namespace zlv::test
