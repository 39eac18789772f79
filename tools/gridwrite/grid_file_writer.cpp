// Layout of a grid data file: sizes, directory records and field records.
//
// Block H (H = 0, 1, ...) starts at record D(H) = 1 + H*((F-1)*B + 1) with
// its directory record; the field in slot p (2..F) of block H starts at
// record H*((F-1)*B + 1) + (p-2)*B + 2 and has directory position H*F + p.
// Records are counted from 1; multi-byte numbers are little-endian.
#include "gridwrite/grid_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace zlv::gridwrite {
namespace {

// Builds a whole grid file in memory and then writes it to disk. The description is checked and
// the record sizes, slots per directory and number of blocks are worked out before a zeroed buffer
// is allocated. Each block then gets its directory record, and each field is packed and its words
// are spread over its records. Any failure along the way gives an empty buffer and an error text,
// so no file is opened for a description that cannot be built. The reported sizes and field
// positions come from the same numbers used for the layout.
constexpr int32_t kMaxRecordLength = 32766;
constexpr int32_t kMaxGsz = 999999;
constexpr int32_t kMaxEntries = 32767;
constexpr int kV2HeaderBytes = 32;
constexpr int kV2SlotsStart = 432;  // header + 100 description words
constexpr int kV2SlotBytes = 10;
constexpr int kV1SlotBytes = 20;

// Keeps the low 16 bits without a range check, so callers must pass values that fit. Writing byte
// by byte makes the file independent of the host's byte order.
void put_i16(std::vector<uint8_t>& b, size_t at, int32_t v) {
    auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    b[at] = static_cast<uint8_t>(u & 0xFF);
    b[at + 1] = static_cast<uint8_t>(u >> 8);
}
void put_i32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
}
void put_f32(std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t u = 0;
    // Copies the bit pattern; a cast to an integer would convert the value instead.
    std::memcpy(&u, &v, 4);
    put_i32(b, at, static_cast<int32_t>(u));
}
void put_code(std::vector<uint8_t>& b, size_t at, const Code4& c) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(c[k]);
}
int32_t code_as_i4(const Code4& c) {
    uint32_t u = 0;
    // The step through uint8_t stops characters above 127 from being sign-extended into the higher
    // bytes. The first character becomes the lowest byte, as put_code and put_i32 lay it out.
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(static_cast<uint8_t>(c[k])) << (8 * k);
    return static_cast<int32_t>(u);
}
// Tests all three patterns that put_empty can write, whichever style the file uses, so a real code
// cannot look like an unused slot.
bool reads_as_empty(const Code4& c) {
    int32_t v = code_as_i4(c);
    return v == 9999 || v == 0 || c == Code4{' ', ' ', ' ', ' '};
}
void put_empty(std::vector<uint8_t>& b, size_t at, EmptySlot style) {
    switch (style) {
        case EmptySlot::Code9999: put_i32(b, at, 9999); break;
        case EmptySlot::Zero: put_i32(b, at, 0); break;
        case EmptySlot::Blank: put_code(b, at, Code4{' ', ' ', ' ', ' '}); break;
    }
}

// Takes the result by value, so sizes and field reports gathered before the failure stay in it.
WriteResult fail(WriteResult r, std::string why) {
    r.ok = false;
    r.error = std::move(why);
    return r;
}

}  // namespace

Code4 code4(std::string_view s) {
    Code4 c{' ', ' ', ' ', ' '};
    // Short text keeps its trailing blanks and longer text is cut after four characters.
    for (size_t k = 0; k < 4 && k < s.size(); ++k) c[k] = s[k];
    return c;
}

std::string code_text(const Code4& c) { return std::string(c.begin(), c.end()); }

Code4 level_code(int value, char suffix) {
    char buf[16];
    // Right-aligns the number: 850 without a suffix gives " 850", and 10 with suffix S gives "
    // 10S". Four digits leave no room, so 1000 with a suffix is cut to "1000".
    if (suffix != '\0') std::snprintf(buf, sizeof buf, "%3d%c", value, suffix);
    else std::snprintf(buf, sizeof buf, "%4d", value);
    return code4(std::string_view(buf).substr(0, 4));
}

RecordSizes record_sizes(int32_t nx, int32_t ny, int records_per_field, int version) {
    RecordSizes s;
    int32_t p = nx * ny;
    if (version == 2 && p < 2000) p = 2000;
    const int b = std::max(records_per_field, 1);
    s.p = p;
    // GSZ holds the point count when a field takes one record and the records per field otherwise.
    s.gsz = (b == 1) ? p : b;
    // Rounds half the points up: 2000 gives 1000.51, cut to 1000, and 2001 gives 1001.01, cut to
    // 1001.
    s.nword = static_cast<int32_t>(p * 0.5 + 0.51);
    // Room for 12 bytes of START, V1 and V2 plus the words, shared over b records and cut to an
    // even length. For p = 2000, one record gives 2013.02, so 2012 bytes; two records give
    // 1007.52, so 1006 bytes each.
    int32_t rl = static_cast<int32_t>(static_cast<double>(b + 2 * s.nword + 11) / b + 1.02);
    s.record_length = rl - (rl % 2);
    return s;
}

std::vector<uint8_t> build_grid_file(const FileDesc& desc, WriteResult& result) {
    WriteResult r;
    std::vector<uint8_t> out;
    // Every failure leaves through here, so the caller's result is set and the partly filled
    // buffer is dropped.
    auto give_up = [&](std::string why) {
        result = fail(r, std::move(why));
        return std::vector<uint8_t>{};
    };

    if (desc.version != 1 && desc.version != 2) return give_up("version must be 1 or 2");
    if (!(desc.xs < desc.xe) || !(desc.ys < desc.ye)) return give_up("bounds need XS < XE and YS < YE");
    if (reads_as_empty(desc.grid_id)) return give_up("grid identifier would read as an empty slot");
    const int32_t nx = desc.xe - desc.xs + 1, ny = desc.ye - desc.ys + 1;
    const int b = desc.records_per_field;
    if (b < 1) return give_up("records per field must be at least 1");
    const RecordSizes sz = record_sizes(nx, ny, b, desc.version);
    // With equal numbers, GSZ could not show which of its two meanings applies.
    if (b > 1 && sz.gsz == sz.p) return give_up("records per field equals the point count");
    if (sz.gsz > kMaxGsz) return give_up("GSZ above 999999");
    if (sz.record_length > kMaxRecordLength)
        return give_up("record length above 32766 bytes: use more records per field");
    // The 6 words taken off are the three 4-byte floats at the head of the field. Passing this
    // check keeps the word loop below inside the field's own records.
    if (static_cast<int64_t>(b) * (sz.record_length / 2) - 6 < (static_cast<int64_t>(nx) * ny + 1) / 2)
        return give_up("records per field too small for the grid");
    const int32_t rl = sz.record_length;
    r.gsz = sz.gsz;
    r.points_for_size = sz.p;
    r.nword = sz.nword;
    r.record_length = rl;

    // Field order; version 1 keeps its marker field second.
    std::vector<const Field*> order;
    // Holds pointers into desc.fields, so the caller's description must stay unchanged while the
    // file is built.
    for (const Field& f : desc.fields) order.push_back(&f);
    if (order.empty()) return give_up("no fields");
    for (const Field* f : order) {
        if (reads_as_empty(f->parm)) return give_up("a parameter code reads as an empty slot");
        if (f->values.size() != static_cast<size_t>(nx) * static_cast<size_t>(ny))
            return give_up("field " + code_text(f->parm) + " does not match the grid size");
    }
    if (desc.version == 1) {
        if (desc.v1_marker != code4("ALAT") && desc.v1_marker != code4("MSG0"))
            return give_up("version-1 marker must be ALAT or MSG0");
        if (order.size() < 2) return give_up("a version-1 file needs at least two fields");
        // Second place means slot 3, whose code lies at byte 40 of the first directory record.
        // Only the marker moves; the other fields keep their relative order.
        if (order[1]->parm != desc.v1_marker) {
            auto it = std::find_if(order.begin(), order.end(),
                                   [&](const Field* f) { return f->parm == desc.v1_marker; });
            if (it == order.end())
                return give_up("version 1 needs a field " + code_text(desc.v1_marker));
            const Field* m = *it;
            order.erase(it);
            order.insert(order.begin() + 1, m);
        }
    }

    // Slots per directory record.
    const int32_t cap = (desc.version == 1) ? rl / kV1SlotBytes
                                            : (rl - kV2SlotsStart) / kV2SlotBytes;
    int32_t f_slots = desc.slots;
    if (f_slots == 0) {
        // With slots left at 0, one block takes all the fields and the extra empty slots if they
        // fit, otherwise the record is filled. Raising the result to 3 may pass cap, which the
        // check below catches.
        f_slots = std::min<int64_t>(cap, static_cast<int64_t>(order.size()) + 1 + desc.extra_empty_slots);
        f_slots = std::max(f_slots, 3);
    }
    if (f_slots < 3) return give_up("at least 3 slots per directory record");
    if (f_slots > cap) return give_up("slots per directory record do not fit in the record");
    if (desc.version == 1 && f_slots > 32767) return give_up("too many slots for version 1");
    // Slot 1 holds the header, so a block carries F - 1 fields. With F = 3, two records per field
    // and 5 fields, there are 3 blocks, stride is 5 and the last block starts at record 11.
    const int32_t per_block = f_slots - 1;
    const int32_t blocks = static_cast<int32_t>((order.size() + per_block - 1) / per_block);
    const int64_t stride = static_cast<int64_t>(per_block) * b + 1;
    const int64_t last = 1 + static_cast<int64_t>(blocks - 1) * stride;
    if (static_cast<int64_t>(blocks) * f_slots > kMaxEntries)
        return give_up("more than 32767 directory entries");
    if (desc.version == 1 && last > 32767) return give_up("LAST above 32767 (version 1)");
    // Keeps the record numbers in a range where the casts to int32_t lose nothing.
    if (last > INT32_MAX / 2) return give_up("file too large");
    r.slots = f_slots;
    r.last = static_cast<int32_t>(last);
    r.blocks = blocks;

    // Without padding the file ends after the last real field. In the example above, 5 - 4 = 1
    // field remains, so there are 13 records, against 15 with padding.
    const size_t in_last = order.size() - static_cast<size_t>(blocks - 1) * per_block;
    const int64_t records = last + static_cast<int64_t>(desc.pad_last_block ? per_block : in_last) * b;
    // Starting from zeros settles every byte not written later, such as directory tails and the
    // unused ends of field records.
    out.assign(static_cast<size_t>(records) * rl, 0);

    const Code4 sfc = code4(" SFC");
    auto record_at = [&](int64_t rec) { return static_cast<size_t>(rec - 1) * rl; };

    for (int32_t h = 0; h < blocks; ++h) {
        const size_t dir = record_at(1 + h * stride);
        // Header.
        put_code(out, dir, desc.grid_id);
        put_i32(out, dir + 4, sz.gsz);
        put_i16(out, dir + 8, desc.xs);
        put_i16(out, dir + 10, desc.xe);
        put_i16(out, dir + 12, desc.ys);
        put_i16(out, dir + 14, desc.ye);
        // From byte 16 the headers differ: version 1 has two 16-bit numbers and puts the date in
        // each slot, while version 2 has 32-bit numbers and one date in the header.
        if (desc.version == 1) {
            put_i16(out, dir + 16, f_slots);
            put_i16(out, dir + 18, r.last);
        } else {
            put_i32(out, dir + 16, f_slots);
            put_i32(out, dir + 20, r.last);
            put_i16(out, dir + 24, desc.year);
            put_i16(out, dir + 26, desc.month);
            put_i16(out, dir + 28, desc.day);
            put_i16(out, dir + 30, desc.hour);
            for (int k = 0; k < 100; ++k) put_i32(out, dir + kV2HeaderBytes + 4 * k, desc.gds[k]);
        }
        // Field slots p = 2 .. F.
        for (int32_t p = 2; p <= f_slots; ++p) {
            const size_t at = (desc.version == 1) ? dir + static_cast<size_t>(p - 1) * kV1SlotBytes
                                                  : dir + kV2SlotsStart + static_cast<size_t>(p - 2) * kV2SlotBytes;
            const size_t idx = static_cast<size_t>(h) * per_block + (p - 2);
            // Blocks fill in order, so empty slots occur only in the last one.
            if (idx >= order.size()) {
                put_empty(out, at, desc.empty_style);
                continue;
            }
            const Field& fld = *order[idx];
            // The replacement affects only the directory; the report keeps the level as given.
            Code4 lev = (desc.sfc_as_zeros && fld.level == sfc) ? code4("0000") : fld.level;
            put_code(out, at, fld.parm);
            put_code(out, at + 4, lev);
            if (desc.version == 1) {
                put_i16(out, at + 8, desc.two_digit_year ? desc.year % 100 : desc.year);
                put_i16(out, at + 10, desc.month);
                put_i16(out, at + 12, desc.day);
                put_i16(out, at + 14, desc.hour);
                put_i16(out, at + 16, fld.hour);
            } else {
                put_i16(out, at + 8, fld.hour);
            }

            // The field's records.
            FieldReport rep;
            rep.parm = fld.parm;
            rep.level = fld.level;
            rep.hour = fld.hour;
            rep.position = h * f_slots + p;
            // With F = 3, stride 5 and two records per field, slot 2 of block 1 starts at 5 + 0 +
            // 2 = 7, right after the directory in record 6.
            const int64_t first = static_cast<int64_t>(h) * stride + static_cast<int64_t>(p - 2) * b + 2;
            rep.first_record = static_cast<int32_t>(first);
            rep.pack = pack_field(fld.values, nx, ny, fld.pack);
            if (!rep.pack.ok)
                return give_up("field " + code_text(fld.parm) + " " + code_text(fld.level) + ": " +
                               rep.pack.error);
            size_t rec = record_at(first);
            put_f32(out, rec, rep.pack.start);
            put_f32(out, rec + 4, rep.pack.v1);
            put_f32(out, rec + 8, rep.pack.v2);
            size_t pos = rec + 12;
            size_t rec_end = rec + static_cast<size_t>(rl);
            int64_t cur = first;
            for (int16_t w : rep.pack.words) {
                // Later records of a field have no header and are words from their first byte. The
                // even record length means a word never straddles two records. With 1006-byte
                // records, the first holds 497 words and the second 503, together the 1000 words
                // of 2000 points.
                if (pos + 2 > rec_end) {
                    ++cur;
                    pos = record_at(cur);
                    rec_end = pos + static_cast<size_t>(rl);
                }
                put_i16(out, pos, w);
                pos += 2;
            }
            rep.pack.words.clear();  // keep reports small
            r.fields.push_back(std::move(rep));
        }
    }

    if (desc.version == 2) {
        // The version probe must not mistake this file for version 1.
        const Code4 probe{static_cast<char>(out[40]), static_cast<char>(out[41]),
                          static_cast<char>(out[42]), static_cast<char>(out[43])};
        if (probe == code4("ALAT") || probe == code4("MSG0"))
            return give_up("grid description word 3 would read as a version-1 marker");
    }
    r.ok = true;
    result = std::move(r);
    return out;
}

WriteResult write_grid_file(const std::string& path, const FileDesc& desc) {
    WriteResult r;
    std::vector<uint8_t> bytes = build_grid_file(desc, r);
    // Returning before the stream is opened matters because opening truncates: an existing file at
    // this path survives a failed build.
    if (!r.ok) return r;
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    if (!os) return fail(r, "cannot create " + path);
    os.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!os) return fail(r, "cannot write " + path);
    return r;
}

// The date is a fixed default that callers can overwrite. Fields are not set here, and
// build_grid_file refuses a description without them. The grid sizes are narrowed to 16 bits, so
// they must not exceed 32767.
FileDesc file_for_grid(const GridDef& g, std::string_view grid_id) {
    FileDesc d;
    d.year = 2024;
    d.month = 1;
    d.day = 15;
    d.hour = 12;
    d.grid_id = code4(grid_id);
    d.xe = static_cast<int16_t>(g.nx);
    d.ye = static_cast<int16_t>(g.ny);
    d.gds = gds_words(g);
    return d;
}

}  // namespace zlv::gridwrite
