// "TSCT.INF" written and read back; see time_section_info.h.
#include "sections/time_section_info.h"

#include <string>

#include "common/unit_numbers.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "sections/section_info_records.h"

namespace zlv {

namespace {

constexpr int kUnit = unit::kShortText;

std::string quoted(const Text<4>& t) { return quoted_name(t); }

}  // namespace

// Each record is written only while the status is still kOk, so the first failure stops the rest
// and its code is what the caller gets.
int write_tsct_info(const TsctInfo& info) {
    int st = io::open_text(kUnit, kTsctInfoFile, io::Status::Unknown);
    if (st != io::kOk) {
        io::close(kUnit);
        return st;
    }
    // Rewritten from its start: the previous definition is replaced whole.
    io::rewind(kUnit);
    io::ListLine r1;
    r1 << info.tlat << info.tlon;
    io::ListLine r2;
    r2 << int32_t(info.ilvsrc) << int32_t(info.itmsrc) << int32_t(info.nplvl)
       << (quoted(info.clvlfn) + " " + quoted(info.chrsfn));
    io::ListLine r3;
    r3 << quoted(info.ctsstn);
    st = io::list_write(kUnit, r1);
    if (st == io::kOk) st = io::list_write(kUnit, r2);
    if (st == io::kOk) st = io::list_write(kUnit, r3);
    // Hours go out only behind a level record: the reader goes by position and would take them for
    // record 4. It counts the codes by nplvl, so the caller keeps nplvl equal to levels.size().
    if (st == io::kOk && !info.levels.empty()) {
        st = write_level_record(kUnit, info.levels);
        if (st == io::kOk && !info.hours.empty()) st = write_hour_record(kUnit, info.hours);
    }
    const int cst = io::close(kUnit);
    // A write error outranks the close status, which is reported only when all the writes
    // succeeded.
    return st != io::kOk ? st : cst;
}

int read_tsct_info(TsctInfo& info) {
    // Status Old keeps a read from creating the file; a failed open gives 0, the same as an
    // unreadable first record.
    if (io::open_text(kUnit, kTsctInfoFile, io::Status::Old) != io::kOk) {
        io::close(kUnit);
        return 0;
    }
    // The nesting makes the count a prefix: 2 means the position and the list settings were
    // replaced while the station identifier kept its old value.
    int records = 0;
    // Each record into working copies first, so that a record that fails
    // leaves the caller's values as they were.
    float lat = info.tlat, lon = info.tlon;
    if (io::list_read(kUnit, {&lat, &lon}) == io::kOk) {
        info.tlat = lat;
        info.tlon = lon;
        ++records;
        int16_t lv = info.ilvsrc, tm = info.itmsrc, np = info.nplvl;
        Text<4> lf = info.clvlfn, hf = info.chrsfn;
        if (io::list_read(kUnit, {&lv, &tm, &np, io::text_target(lf), io::text_target(hf)}) ==
            io::kOk) {
            info.ilvsrc = lv;
            info.itmsrc = tm;
            info.nplvl = np;
            info.clvlfn = lf;
            info.chrsfn = hf;
            ++records;
            Text<4> id = info.ctsstn;
            if (io::list_read(kUnit, {io::text_target(id)}) == io::kOk) {
                info.ctsstn = id;
                ++records;
                // Uses the count just taken from record 2, so this read has to follow that
                // assignment.
                if (read_level_record(kUnit, info.nplvl, info.levels)) {
                    ++records;
                    if (read_hour_record(kUnit, info.hours)) ++records;
                }
            }
        }
    }
    io::close(kUnit);
    return records;
}

}  // namespace zlv
