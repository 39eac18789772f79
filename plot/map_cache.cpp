// The map cache: the outline and line layers of the current display area
// copied into "MAPFIL\" under an index record, found again by area (name,
// centre, distance, projection, reference longitude and file grid), and
// freed again. The layout of the index is in map_cache.h.
//
// Copies and deletions name every file in full (no wildcards) and go
// through the program's own command processor (CR_SYSTM); the names are
// built here from fixed layer names and the slot's extension, never taken
// from the index file.
//
// Layer copies are checked before they replace the working layers: a copy
// must be a whole layer file (records of two values framed by their
// lengths, the end pair last) and, where the save recorded them in the
// sums file "MAPFIL\MAP.SUM", have the size and CRC-32 the save wrote. A
// refused copy frees its slot (as a missing one does), is named in the run
// log, and the map is built afresh. Sums file, unit 62 while it is used:
// unformatted direct records of 20 bytes, record n for slot n, numbers
// little-endian: 0-3 CRC-32 of the slot's 36-byte index record as the save
// wrote it (a record that no longer matches it has no sums), 4-7 size and
// 8-11 CRC-32 of the outline copy, 12-15 size and 16-19 CRC-32 of the line
// copy. Caches saved without sums are checked for their form only.
//
// A damaged index is read with care: a record that is not free and does
// not hold a sound entry for its slot (wrong extension, numbers out of
// range, unprintable names), a partial last record, and records beyond
// the last slot are kept as they are, never matched and never reused; the
// run is told once.
#include "plot/map_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/little_endian.h"
#include "common/text.h"
#include "common/unit_numbers.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "plot/display_area.h"
#include "support/console.h"
#include "support/coordinate_text.h"
#include "support/messages.h"
#include "support/refused_statements.h"
#include "support/runlog.h"
#include "support/settings_file.h"

namespace zlv {

using mapcache::kFreeLatitude;
using mapcache::kMaxSlots;
using mapcache::kRecordBytes;

namespace {

constexpr int kUnitIndex = unit::kShortText;  // 27
constexpr int kUnitList = unit::kEndRecord;   // 62
constexpr const char* kIndexFile = "MAPFIL\\MAP.IDX";
constexpr const char* kListFile = "MAPFIL\\MAP.LST";
constexpr const char* kSumsFile = "MAPFIL\\MAP.SUM";
constexpr int32_t kSumsRecord = 20;  // bytes of a sums record
constexpr int32_t kListRecord = 90;  // characters of a map list line

constexpr int16_t kMsgReadError = 68;      // ERROR READING FILE:
constexpr int16_t kMsgNotFound = 99;       // FILE NOT FOUND:
constexpr int16_t kMsgSaving = 200;
constexpr int16_t kMsgCached = 201;        // already in the cache
constexpr int16_t kMsgRestoring = 226;
constexpr int16_t kMsgCopyInFailed = 235;
constexpr int16_t kMsgCopyOutFailed = 236;
constexpr int16_t kMsgDeleteFailed = 237;

constexpr float kTolerance = 0.01f;  // degrees: centre and distance of the same map

// The cached layers: the working file and the name part of its copies.
struct Layer {
    const char* work;
    const char* name;
};
constexpr std::array<Layer, 2> kLayers{{{"QCONTEMP.OUT", "QCONTEMP"}, {"QCONLTLN.OUT", "QCONLTLN"}}};

// CRC-32 (the IEEE polynomial, reflected, as zlib and PNG use it).
uint32_t crc32(std::span<const char> bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) c = table[(c ^ uint8_t(b)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string copy_name(const Layer& l, int32_t slot) {
    return std::string("MAPFIL\\") + l.name + "." + mapcache::slot_extension(slot);
}

// One index record.
struct Entry {
    float lat = kFreeLatitude, lon = 0.0f, dist = 0.0f;
    std::array<char, 4> proj{};  // compared as one 4-byte value
    float orienw = 0.0f;
    Text<8> name;
    std::array<char, 3> ext{};
    uint32_t key = 0;
};

std::array<char, kRecordBytes> encode(const Entry& e) {
    std::array<char, kRecordBytes> b{};
    le::put_r4(b, 0, e.lat);
    le::put_r4(b, 4, e.lon);
    le::put_r4(b, 8, e.dist);
    std::copy(e.proj.begin(), e.proj.end(), b.begin() + 12);
    le::put_r4(b, 16, e.orienw);
    std::copy(e.name.c.begin(), e.name.c.end(), b.begin() + 20);
    std::copy(e.ext.begin(), e.ext.end(), b.begin() + 28);
    le::put_i4(b, 32, int32_t(e.key));
    return b;
}

Entry decode(std::span<const char> b) {
    Entry e;
    e.lat = le::get_r4(b, 0);
    e.lon = le::get_r4(b, 4);
    e.dist = le::get_r4(b, 8);
    std::copy_n(b.begin() + 12, 4, e.proj.begin());
    e.orienw = le::get_r4(b, 16);
    std::copy_n(b.begin() + 20, 8, e.name.c.begin());
    std::copy_n(b.begin() + 28, 3, e.ext.begin());
    e.key = uint32_t(le::get_i4(b, 32));
    return e;
}

std::array<char, 3> ext_of(int32_t slot) {
    const std::string s = mapcache::slot_extension(slot);
    return {s[0], s[1], s[2]};
}

bool is_free(const Entry& e) { return e.lat > 9999.0f && e.lat < 10000.0f; }

bool printable(std::span<const char> s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '\0' || (c >= ' ' && c <= '~'); });
}

// A live record that can be trusted for slot `slot`.
bool sound(const Entry& e, int32_t slot) {
    return e.ext == ext_of(slot) && std::isfinite(e.lat) && std::fabs(e.lat) <= 90.01f &&
           std::isfinite(e.lon) && std::fabs(e.lon) <= 180.01f && std::isfinite(e.dist) &&
           std::isfinite(e.orienw) && printable(e.proj) && printable(e.name.c);
}

// The identity of the map in force.
Entry current_map() {
    Entry e;
    LONGLIM(MAPCTR.CENLON, e.lon);
    e.lat = MAPCTR.CENLAT;
    e.dist = MAPCTR.NSDIST;
    std::copy(GRDGEO.PROJ.c.begin(), GRDGEO.PROJ.c.end(), e.proj.begin());
    e.orienw = GRDGEO.ORIENW;
    e.name = MAPFILE.MAPNAM;
    e.key = mapcache::grid_key();
    return e;
}

bool same_map(const Entry& rec, const Entry& want) {
    return rec.name == want.name && rec.orienw == want.orienw && rec.proj == want.proj &&
           rec.key == want.key && std::fabs(rec.dist - want.dist) <= kTolerance &&
           std::fabs(rec.lat - want.lat) <= kTolerance && std::fabs(rec.lon - want.lon) <= kTolerance;
}

// What a walk through the index found.
struct Scan {
    int32_t match = 0;       // first matching slot, 0 none
    int32_t first_free = 0;  // first free slot, 0 none
    int32_t next_new = 1;    // the slot a new record takes: after the last record, whole or not
    int32_t damaged = 0;     // records kept but not used
    bool read_error = false; // a record could not be read; the walk stopped there
};

// Reads the records from slot `from` on until a match (or the end).
Scan scan_index(int32_t from, const Entry& want) {
    Scan s;
    const int32_t whole = io::record_count(kUnitIndex);
    const int64_t size = io::file_size(kUnitIndex);
    const bool partial = size > 0 && size % kRecordBytes != 0;
    s.next_new = whole + 1 + (partial ? 1 : 0);
    if (partial) ++s.damaged;
    if (whole > kMaxSlots) s.damaged += whole - kMaxSlots;
    const int32_t last = std::min(whole, kMaxSlots);
    std::array<char, kRecordBytes> b{};
    for (int32_t slot = from; slot <= last; ++slot) {
        if (io::read_record(kUnitIndex, slot, b) != io::kOk) {
            s.read_error = true;
            break;
        }
        const Entry e = decode(b);
        const bool never_written = std::all_of(b.begin(), b.end(), [](char c) { return c == '\0'; });
        if (never_written || is_free(e)) {
            if (s.first_free == 0) s.first_free = slot;
        } else if (!sound(e, slot)) {
            ++s.damaged;
        } else if (same_map(e, want)) {
            s.match = slot;
            break;
        }
    }
    return s;
}

bool g_damage_reported = false;

// What the working layer files hold as far as this run knows: nothing known
// (they were not written or restored in the run), the map they were
// written or restored for, or a write that failed (the file on disk is then
// an older one, of another area perhaps).
struct WorkLayer {
    enum class State { Unknown, Written, Failed, Incomplete } state = State::Unknown;
    Entry map;        // the map of a written layer
    std::string why;  // what an incomplete layer lacks
};
std::array<WorkLayer, 2> g_work;

std::size_t layer_index(std::string_view work) {
    for (std::size_t k = 0; k < kLayers.size(); ++k)
        if (work == kLayers[k].work) return k;
    return kLayers.size();
}

// Why working layer K must not be saved for the map in force; empty when
// it may.
std::string work_layer_refusal(std::size_t k, const Entry& want) {
    const WorkLayer& w = g_work[k];
    if (w.state == WorkLayer::State::Failed)
        return std::string(kLayers[k].work) + " WAS NOT WRITTEN (DISK FULL OR NOT WRITABLE)";
    if (w.state == WorkLayer::State::Incomplete) return w.why;
    if (w.state == WorkLayer::State::Written && !same_map(w.map, want))
        return std::string(kLayers[k].work) + " HOLDS THE MAP OF ANOTHER AREA";
    return {};
}

// Tells the user that the index holds records that are kept but not used
// (they are never overwritten): on every save, and once a run for the
// look-ups that every new map background makes.
void report_damage(const Scan& s, bool every_time) {
    if (s.damaged == 0 && !s.read_error) return;
    const std::string text =
        std::string(kIndexFile) + (s.read_error ? " - A RECORD CANNOT BE READ"
                                                : " - " + std::to_string(s.damaged) + " DAMAGED RECORD(S) KEPT, NOT USED");
    runlog(" MAP CACHE: ERROR READING FILE " + text);
    if (g_damage_reported && !every_time) return;
    g_damage_reported = true;
    WTZLVMSG(kMsgReadError, text, 0, 1);
}

// Shows a message of our own on row 0 (3 seconds) and logs it.
void tell(std::string_view text) {
    runlog(" MAP CACHE: " + std::string(text));
    WTZLVMSG(0, text, 0, 1);
}

// Runs one command line of the command processor.
int32_t run(const std::string& command) {
    std::vector<char> cmd(command.begin(), command.end());
    cmd.resize(std::max<std::size_t>(cmd.size() + 1, 90), ' ');
    int32_t ier = 0;
    CR_SYSTM(cmd, ier);
    return ier;
}

// The hemisphere letter of a value under convention 1 (N = 5 latitude,
// 6 longitude).
char letter(float v, int16_t n) {
    std::array<char, 6> t{};
    char hemi = ' ';
    RL2DEG(v, n, 1, t, hemi);
    return hemi;
}

std::string printable_text(std::span<const char> s) {
    std::string out(s.begin(), s.end());
    for (char& c : out)
        if (c == '\0') c = ' ';
    return out;
}

// The map list line of a slot (90 characters).
std::string list_line(const Entry& e, int32_t slot) {
    const std::string blanks(8, ' ');
    std::string l = " " + mapcache::slot_extension(slot) + blanks.substr(0, 6);
    l += io::fmt_f(std::fabs(e.lat), 4, 1) + " " + letter(e.lat, 5) + blanks.substr(0, 4);
    l += io::fmt_f(std::fabs(e.lon), 5, 1) + " " + letter(e.lon, 6) + blanks.substr(0, 4);
    l += io::fmt_f(e.dist, 5, 1) + blanks.substr(0, 5);
    l += printable_text(e.proj) + blanks;
    l += io::fmt_f(std::fabs(e.orienw), 5, 1) + " " + letter(e.orienw, 6) + blanks.substr(0, 3);
    l += printable_text(e.name.c);
    l.resize(std::size_t(kListRecord), ' ');
    return l;
}

void write_list_line(const Entry& e, int32_t slot) {
    const int st = io::open(kUnitList, {.file = kListFile, .status = io::Status::Unknown,
                                        .access = io::Access::Direct, .form = io::Form::Formatted,
                                        .recl = kListRecord});
    if (st != io::kOk) return;  // the list is only for reading by people; the index is what counts
    const std::string l = list_line(e, slot);
    io::write_record(kUnitList, slot, l);
}

// The bytes of a file, read through unit 62; false when it cannot be read.
bool read_copy(const std::string& file, std::vector<char>& bytes) {
    bytes.clear();
    if (io::open(kUnitList, {.file = file, .status = io::Status::Old, .access = io::Access::Binary,
                             .read_only = true}) != io::kOk)
        return false;
    const int64_t size = io::file_size(kUnitList);
    bool ok = size >= 0 && size <= mapcache::kMaxLayerBytes;
    if (ok) {
        bytes.resize(std::size_t(size));
        std::size_t got = 0;
        ok = size == 0 || (io::read_bytes(kUnitList, 0, bytes, got) == io::kOk && got == bytes.size());
    }
    io::close(kUnitList);
    return ok;
}

// What a save recorded of a slot's copies.
struct Sums {
    uint32_t index_crc = 0;
    std::array<int32_t, 2> size{};
    std::array<uint32_t, 2> crc{};
};

std::array<char, kSumsRecord> encode_sums(const Sums& m) {
    std::array<char, kSumsRecord> b{};
    le::put_i4(b, 0, int32_t(m.index_crc));
    for (std::size_t k = 0; k < 2; ++k) {
        le::put_i4(b, 4 + 8 * k, m.size[k]);
        le::put_i4(b, 8 + 8 * k, int32_t(m.crc[k]));
    }
    return b;
}

// The sums of slot `slot` whose index record is `rec`; none when the file
// or the record is missing or was written for another index record.
std::optional<Sums> read_sums(int32_t slot, std::span<const char> rec) {
    if (io::open(kUnitList, {.file = kSumsFile, .status = io::Status::Old, .access = io::Access::Direct,
                             .form = io::Form::Unformatted, .recl = kSumsRecord}) != io::kOk)
        return std::nullopt;
    std::array<char, kSumsRecord> b{};
    const bool read = slot <= io::record_count(kUnitList) && io::read_record(kUnitList, slot, b) == io::kOk;
    io::close(kUnitList);
    if (!read) return std::nullopt;
    Sums m;
    m.index_crc = uint32_t(le::get_i4(b, 0));
    for (std::size_t k = 0; k < 2; ++k) {
        m.size[k] = le::get_i4(b, 4 + 8 * k);
        m.crc[k] = uint32_t(le::get_i4(b, 8 + 8 * k));
    }
    if (m.index_crc != crc32(rec)) return std::nullopt;
    return m;
}

// Records the sizes and sums of the copies of slot `slot` as they are on
// disk. A failure only leaves the slot without sums (checked for form).
void write_sums(int32_t slot, std::span<const char> rec) {
    Sums m;
    m.index_crc = crc32(rec);
    std::vector<char> bytes;
    for (std::size_t k = 0; k < kLayers.size(); ++k) {
        if (!read_copy(copy_name(kLayers[k], slot), bytes)) return;
        m.size[k] = int32_t(bytes.size());
        m.crc[k] = crc32(bytes);
    }
    if (io::open(kUnitList, {.file = kSumsFile, .status = io::Status::Unknown, .access = io::Access::Direct,
                             .form = io::Form::Unformatted, .recl = kSumsRecord}) != io::kOk)
        return;
    io::write_record(kUnitList, slot, encode_sums(m));
    io::close(kUnitList);
}

}  // namespace

namespace mapcache {

std::string layer_file_refusal(std::span<const char> b) {
    constexpr std::size_t kRecord = 16;  // 4-byte length, two values, 4-byte length
    if (b.empty()) return "EMPTY";
    if (b.size() % kRecord != 0) return std::to_string(b.size()) + " BYTES, NOT WHOLE RECORDS";
    for (std::size_t at = 0; at < b.size(); at += kRecord) {
        if (le::get_i4(b, at) != 8 || le::get_i4(b, at + 12) != 8)
            return "RECORD " + std::to_string(at / kRecord + 1) + " NOT FRAMED AS A LAYER RECORD";
    }
    const std::size_t last = b.size() - kRecord;
    if (!(le::get_r4(b, last + 4) > 9.0e20f && le::get_r4(b, last + 8) > 9.0e20f))
        return "NO END RECORD";
    return {};
}

}  // namespace mapcache

namespace {

// Why the copy of layer k of slot `slot` is not to be restored, empty when
// it is sound.
std::string copy_refusal(std::size_t k, int32_t slot, const std::optional<Sums>& sums) {
    std::vector<char> bytes;
    if (!read_copy(copy_name(kLayers[k], slot), bytes)) return "CANNOT BE READ";
    if (sums) {
        if (int64_t(bytes.size()) != sums->size[k])
            return std::to_string(bytes.size()) + " BYTES, SAVED WITH " + std::to_string(sums->size[k]);
        if (crc32(bytes) != sums->crc[k]) return "CHECKSUM DIFFERS FROM THE SAVED ONE";
    }
    return mapcache::layer_file_refusal(bytes);
}

}  // namespace

namespace mapcache {

std::string slot_extension(int32_t slot) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03X", unsigned(std::clamp(slot - 1, 0, kMaxSlots - 1)));
    return buf;
}

uint32_t grid_key() {
    const auto& g = GRDGEO;
    std::vector<char> b;
    auto put_i = [&b](int32_t v) {
        std::array<char, 4> w{};
        le::put_i4(w, 0, v);
        b.insert(b.end(), w.begin(), w.end());
    };
    auto put_r = [&b](float v) {
        std::array<char, 4> w{};
        le::put_r4(w, 0, v);
        b.insert(b.end(), w.begin(), w.end());
    };
    b.insert(b.end(), g.PROJ.c.begin(), g.PROJ.c.end());
    put_i(g.LTLNOK);
    for (float v : {g.ALAT1, g.ALON1, g.ORIENF, g.POLEIF, g.POLEJF, g.XMESHF, g.TRULTF}) put_r(v);
    put_i(g.NXF);
    put_i(g.NYF);
    for (int32_t v : g.IGRWIN) put_i(v);
    for (int32_t v : g.KGDSC) put_i(v);
    uint32_t h = 2166136261u;  // FNV-1a, 32 bits
    for (char c : b) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return h == 0 ? 1u : h;
}

void reset_map_cache_state() {
    g_damage_reported = false;
    g_work = {};
}

void note_layer_written(std::string_view work, bool written) {
    const std::size_t k = layer_index(work);
    if (k >= g_work.size()) return;  // the section layer is not cached
    g_work[k].state = written ? WorkLayer::State::Written : WorkLayer::State::Failed;
    g_work[k].map = current_map();
    g_work[k].why.clear();
}

void note_layer_incomplete(std::string_view work, std::string_view why) {
    const std::size_t k = layer_index(work);
    if (k >= g_work.size() || g_work[k].state == WorkLayer::State::Failed) return;
    g_work[k].state = WorkLayer::State::Incomplete;
    g_work[k].why = why;
}

}  // namespace mapcache

void LSDMAP(int32_t MODE) {
    const bool menuon = MODEFLG.MENUON;
    const int st = io::open(kUnitIndex, {.file = kIndexFile, .status = io::Status::Unknown,
                                         .access = io::Access::Direct, .form = io::Form::Unformatted,
                                         .recl = kRecordBytes});
    if (st == io::kOk) {
        SAVMAP(MODE);
    } else {
        tell("CANNOT OPEN THE MAP CACHE INDEX " + std::string(kIndexFile));
    }
    io::close(kUnitIndex);
    io::close(kUnitList);
    MODEFLG.MENUON = menuon;
}

void SAVMAP(int32_t MODE) {
    Entry e = current_map();
    int32_t slot = 1;
    if (MODE != 1) {
        const Scan s = scan_index(2, e);
        report_damage(s, true);
        if (s.match != 0) {
            WTZLVMSG(kMsgCached, " ", 0, 1);
            return;
        }
        if (s.read_error) return;  // the rest of the index is unknown: nothing is risked
        slot = s.first_free != 0 ? s.first_free : std::max(s.next_new, 2);
        if (slot > kMaxSlots) {
            tell("MAP CACHE FULL (" + std::to_string(kMaxSlots) + " MAPS) - MAP NOT SAVED");
            return;
        }
    }
    // A layer whose write failed, or that was made for another area, would
    // be restored under this area's fields by every later run.
    for (std::size_t k = 0; k < kLayers.size(); ++k) {
        if (const std::string why = work_layer_refusal(k, e); !why.empty()) {
            tell(why + " - MAP NOT SAVED");
            if (DIAGSET.LAUTO) note_refused_statement("SVMP", why + " - MAP NOT SAVED");
            return;
        }
    }
    WTZLVMSG(kMsgSaving, " ", 0, 1);

    e.ext = ext_of(slot);
    for (const Layer& l : kLayers) {
        if (run("COPY " + std::string(l.work) + " " + copy_name(l, slot) + " >>NUL") != 0) {
            WTZLVMSG(kMsgCopyInFailed, " ", 0, 1);
            return;
        }
    }
    const auto rec = encode(e);
    if (io::write_record(kUnitIndex, slot, rec) != io::kOk || io::flush(kUnitIndex) != io::kOk) {
        WTZLVMSG(kMsgCopyInFailed, kIndexFile, 0, 1);
        return;
    }
    write_sums(slot, rec);
    runlog(" MAP CACHE: MAP SAVED IN SLOT " + std::to_string(slot));
    if (slot == 1) {
        BLZLVLN(0);
        CUZLVLN(0);
    } else {
        write_list_line(e, slot);
    }
}

void GETMAP(bool& FOUND, float REFLON) {
    FOUND = false;
    GRDGEO.ORIENW = REFLON;
    if (io::open(kUnitIndex, {.file = kIndexFile, .status = io::Status::Old, .access = io::Access::Direct,
                              .form = io::Form::Unformatted, .recl = kRecordBytes}) != io::kOk)
        return;
    const Scan s = scan_index(1, current_map());
    report_damage(s, false);
    if (s.match == 0) {
        io::close(kUnitIndex);
        return;
    }
    const int32_t slot = s.match;
    FOUND = true;
    if (MODEFLG.MENUON) WTZLVMSG(kMsgRestoring, " ", 0, 0);
    // Both copies must be there before either replaces a working layer.
    for (const Layer& l : kLayers) {
        const std::string copy = copy_name(l, slot);
        if (!io::file_exists(copy)) {
            int32_t st = 0;
            DELMAP(slot, st);
            FOUND = false;
            runlog(" MAP CACHE: " + copy + " NOT FOUND - MAP BUILT AFRESH");
            WTZLVMSG(kMsgNotFound, copy, 0, 5);
            break;
        }
    }
    // A damaged copy would draw a map without outlines: refused like a
    // missing one, and the map is built afresh.
    if (FOUND) {
        std::array<char, kRecordBytes> rec{};
        io::read_record(kUnitIndex, slot, rec);
        const std::optional<Sums> sums = read_sums(slot, rec);
        for (std::size_t k = 0; k < kLayers.size(); ++k) {
            const std::string why = copy_refusal(k, slot, sums);
            if (why.empty()) continue;
            const std::string copy = copy_name(kLayers[k], slot);
            runlog(" MAP CACHE: " + copy + " REFUSED - " + why + " - MAP BUILT AFRESH");
            int32_t st = 0;
            DELMAP(slot, st);
            FOUND = false;
            WTZLVMSG(kMsgReadError, copy + " - " + why, 0, 1);
            break;
        }
    }
    for (std::size_t k = 0; FOUND && k < kLayers.size(); ++k) {
        if (run("COPY " + copy_name(kLayers[k], slot) + " " + kLayers[k].work + " >>NUL") != 0) {
            WTZLVMSG(kMsgCopyOutFailed, " ", 0, 1);
            FOUND = false;
        }
    }
    if (FOUND) {
        runlog(" MAP CACHE: MAP RESTORED FROM SLOT " + std::to_string(slot));
        for (const Layer& l : kLayers) mapcache::note_layer_written(l.work, true);
    }
    io::close(kUnitIndex);
}

void DELMAP(int32_t IREC, int32_t& IERR) {
    IERR = 0;
    if (!io::is_open(kUnitIndex)) {
        IERR = io::kErrNotOpen;
    } else if (IREC < 1 || IREC > std::min(io::record_count(kUnitIndex), kMaxSlots)) {
        IERR = io::kErrNoRecord;
    } else {
        std::string command = "DEL";
        for (const Layer& l : kLayers) command += " " + copy_name(l, IREC);
        IERR = run(command + " >>NUL");
    }
    if (IERR != 0) {
        WTZLVMSG(kMsgDeleteFailed, " ", 0, 1);
        return;
    }
    Entry e;  // free: latitude 9999.99, the rest 0
    e.name = MAPFILE.MAPNAM;
    e.ext = ext_of(IREC);
    if (io::write_record(kUnitIndex, IREC, encode(e)) != io::kOk || io::flush(kUnitIndex) != io::kOk) {
        IERR = io::kErrWrite;
        WTZLVMSG(kMsgDeleteFailed, kIndexFile, 0, 1);
    }
}

}  // namespace zlv
