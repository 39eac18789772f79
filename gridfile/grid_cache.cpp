// Byte layout of the slot records of "GRIDRCTY.DAT" and the record reads
// and writes of both caches. Numbers are little-endian; the bytes of a
// record after its last item are zero.
#include "gridfile/grid_cache.h"

#include <cstring>

#include "common/little_endian.h"
#include "platform/units.h"

namespace zlv {

namespace {

// The two caches are read and written through these wrappers; at is a byte offset counted from 0
// into the record.
void put_i16(CacheRecord& r, std::size_t at, int16_t v) { le::put_i2(r, at, v); }
void put_i32(CacheRecord& r, std::size_t at, int32_t v) { le::put_i4(r, at, v); }
void put_r4(CacheRecord& r, std::size_t at, float v) { le::put_r4(r, at, v); }
int16_t get_i16(std::span<const char> r, std::size_t at) { return le::get_i2(r, at); }
int32_t get_i32(std::span<const char> r, std::size_t at) { return le::get_i4(r, at); }
float get_r4(std::span<const char> r, std::size_t at) { return le::get_r4(r, at); }
// Copies exactly N characters with no length test, so at + N must not pass the end of the record.
template <std::size_t N>
void put_text(CacheRecord& r, std::size_t at, const Text<N>& t) {
    for (std::size_t k = 0; k < N; ++k) r[at + k] = t[k];
}
template <std::size_t N>
Text<N> get_text(std::span<const char> r, std::size_t at) {
    Text<N> t;
    for (std::size_t k = 0; k < N; ++k) t[k] = r[at + k];
    return t;
}

}  // namespace

// Lays the members out packed, which a memory copy of the struct would not: the first real sits at
// byte 106 and the three counts start at 138, neither a multiple of 4. Each offset here must match
// the one in decode_slot_record. The items end at byte 153, leaving ten zero bytes.
CacheRecord encode_slot_record(const RctySlot& s) {
    CacheRecord r{};
    put_text(r, 0, s.name);
    put_i32(r, 60, s.f);
    put_i32(r, 64, s.inventory);
    put_i32(r, 68, s.grid_id);
    for (std::size_t k = 0; k < 4; ++k) put_i16(r, 72 + 2 * k, s.date[k]);
    put_i32(r, 80, s.gsz);
    put_i16(r, 84, s.xs);
    put_i16(r, 86, s.xe);
    put_i16(r, 88, s.ys);
    put_i16(r, 90, s.ye);
    put_i32(r, 92, s.last);
    put_i16(r, 96, s.recl);
    put_i16(r, 98, s.b);
    put_i16(r, 100, s.reserved);
    put_text(r, 102, s.proj);
    // Seven reals in a row from byte 106: the last starts at 106 + 4 * 6 = 130 and ends at 133,
    // just before nxw.
    const float reals[7] = {s.orienw, s.poleiw, s.polejw, s.xmeshw, s.trultw, s.alat1, s.alon1};
    for (std::size_t k = 0; k < 7; ++k) put_r4(r, 106 + 4 * k, reals[k]);
    put_i16(r, 134, s.nxw);
    put_i16(r, 136, s.nyw);
    put_i32(r, 138, s.nprm);
    put_i32(r, 142, s.nlvl);
    put_i32(r, 146, s.nfhr);
    put_i32(r, 150, s.ltlnok);
    return r;
}

// Inverse of encode_slot_record. It takes the bytes as they come and tests no value; whether the
// slot is usable is for valid() to tell.
RctySlot decode_slot_record(std::span<const char, kCacheRecordBytes> rec) {
    std::span<const char> r(rec);
    RctySlot s;
    s.name = get_text<60>(r, 0);
    s.f = get_i32(r, 60);
    s.inventory = get_i32(r, 64);
    s.grid_id = get_i32(r, 68);
    for (std::size_t k = 0; k < 4; ++k) s.date[k] = get_i16(r, 72 + 2 * k);
    s.gsz = get_i32(r, 80);
    s.xs = get_i16(r, 84);
    s.xe = get_i16(r, 86);
    s.ys = get_i16(r, 88);
    s.ye = get_i16(r, 90);
    s.last = get_i32(r, 92);
    s.recl = get_i16(r, 96);
    s.b = get_i16(r, 98);
    s.reserved = get_i16(r, 100);
    s.proj = get_text<4>(r, 102);
    s.orienw = get_r4(r, 106);
    s.poleiw = get_r4(r, 110);
    s.polejw = get_r4(r, 114);
    s.xmeshw = get_r4(r, 118);
    s.trultw = get_r4(r, 122);
    s.alat1 = get_r4(r, 126);
    s.alon1 = get_r4(r, 130);
    s.nxw = get_i16(r, 134);
    s.nyw = get_i16(r, 136);
    s.nprm = get_i32(r, 138);
    s.nlvl = get_i32(r, 142);
    s.nfhr = get_i32(r, 146);
    s.ltlnok = get_i32(r, 150);
    return s;
}

RctySlot read_cache_slot(int k) {
    CacheRecord r{};
    // The status is dropped here, so a caller cannot tell a failed read from an empty slot. Either
    // way F is 0 and valid() is false.
    if (io::read_record(kUnitGridCache, k, r) != io::kOk) return RctySlot{};
    return decode_slot_record(r);
}

// Replaces the whole record, so to change one member the slot must be read first and written back
// complete.
int write_cache_slot(int k, const RctySlot& s) {
    CacheRecord r = encode_slot_record(s);
    return io::write_record(kUnitGridCache, k, r);
}

Text<45> read_cache_slot_name45(int k) {
    RctySlot s = read_cache_slot(k);
    Text<45> t;
    t.assign(s.name);
    return t;
}

// Unlike read_cache_slot, this hands the read status back, and on failure kgds keeps what it held
// before the call.
int read_cache_gds(int k, std::array<int32_t, 100>& kgds) {
    std::array<char, kGdsRecordBytes> r{};
    int st = io::read_record(kUnitGridGds, k, r);
    if (st != io::kOk) return st;
    for (std::size_t w = 0; w < 100; ++w) kgds[w] = get_i32(r, 4 * w);
    return st;
}

int write_cache_gds(int k, const std::array<int32_t, 100>& kgds) {
    std::array<char, kGdsRecordBytes> r{};
    for (std::size_t w = 0; w < 100; ++w) {
        // put_i32 takes only the 164-byte slot record, so the words of this 400-byte record are
        // split by hand. Going through unsigned keeps the shifts plain for negative words: -90000
        // is FFFEA070 in hex and is stored as 70 A0 FE FF.
        auto u = uint32_t(kgds[w]);
        for (std::size_t b = 0; b < 4; ++b) r[4 * w + b] = char((u >> (8 * b)) & 0xFF);
    }
    return io::write_record(kUnitGridGds, k, r);
}

int write_cache_i2_record(int32_t rec, std::span<const int16_t> values) {
    CacheRecord r{};
    // Values past the record's capacity are dropped without a status, so a longer list must be
    // split by the caller. A shorter one leaves zeros behind it.
    for (std::size_t k = 0; k < values.size() && k < std::size_t(gridfmt::kHoursPerRecord); ++k)
        put_i16(r, 2 * k, values[k]);
    return io::write_record(kUnitGridCache, rec, r);
}

int write_cache_code_record(int32_t rec, std::span<const Text<4>> codes) {
    CacheRecord r{};
    // Unused places keep zero bytes, not blanks. Codes past the capacity are dropped, as in
    // write_cache_i2_record.
    for (std::size_t k = 0; k < codes.size() && k < std::size_t(gridfmt::kCodesPerRecord); ++k)
        put_text(r, 4 * k, codes[k]);
    return io::write_record(kUnitGridCache, rec, r);
}

int64_t inventory_block_records(int64_t nfhr, int64_t nlvl, int64_t nprm) {
    using gridfmt::records_for;
    // For 20 hours, 30 levels and 20 names the lists take 1 + 1 + 1 records. Each hour's 600
    // pointers need 10 records of 64, so the block takes 3 + 20 * 10 = 203.
    return records_for(nfhr, gridfmt::kHoursPerRecord) + records_for(nlvl, gridfmt::kCodesPerRecord) +
           records_for(nprm, gridfmt::kCodesPerRecord) +
           nfhr * records_for(nlvl * nprm, gridfmt::kPointersPerRecord);
}

}  // namespace zlv
