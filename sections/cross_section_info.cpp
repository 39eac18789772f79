// "XSCT.INF" written and read back; see cross_section_info.h.
#include "sections/cross_section_info.h"

#include <string>

#include "common/unit_numbers.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "sections/section_info_records.h"

namespace zlv {

namespace {

// Writing and reading share one unit and one record order: section ends, level list, stations,
// level codes. Both functions open the file, stop at the first record that fails and close the
// unit on every path, so neither leaves it open for the next user.
constexpr int kUnit = unit::kShortText;

std::string quoted(const Text<4>& t) { return quoted_name(t); }

}  // namespace

int write_xsct_info(const XsctInfo& info) {
    int st = io::open(kUnit, {.file = kXsctInfoFile, .status = io::Status::Replace});
    if (st != io::kOk) {
        io::close(kUnit);
        return st;
    }
    io::ListLine r1;
    r1 << info.lat1 << info.lon1 << info.lat2 << info.lon2;
    io::ListLine r2;
    // The count is written as given, not taken from levels.size(); it must match the list, because
    // the reader uses it to read record 4.
    r2 << int32_t(info.ilvsrc) << int32_t(info.nplvl) << quoted(info.clvlfn);
    io::ListLine r3;
    // Joined into one list item, so the blank between the two quoted names is set here.
    r3 << (quoted(info.stn1) + " " + quoted(info.stn2));
    st = io::list_write(kUnit, r1);
    if (st == io::kOk) st = io::list_write(kUnit, r2);
    if (st == io::kOk) st = io::list_write(kUnit, r3);
    if (st == io::kOk && !info.levels.empty()) st = write_level_record(kUnit, info.levels);
    const int cst = io::close(kUnit);
    // The first write error wins; a close error is reported only when every write succeeded.
    return st != io::kOk ? st : cst;
}

int read_xsct_info(XsctInfo& info) {
    if (io::open_text(kUnit, kXsctInfoFile, io::Status::Old) != io::kOk) {
        io::close(kUnit);
        return 0;
    }
    int records = 0;
    // Each record into working copies first, so that a record that fails
    // leaves the caller's values as they were.
    float a = info.lat1, b = info.lon1, c = info.lat2, d = info.lon2;
    if (io::list_read(kUnit, {&a, &b, &c, &d}) == io::kOk) {
        info.lat1 = a;
        info.lon1 = b;
        info.lat2 = c;
        info.lon2 = d;
        ++records;
        int16_t lv = info.ilvsrc, np = info.nplvl;
        Text<4> lf = info.clvlfn;
        // Nested because records are sequential: if record 3 fails, the result is 2, with ends and
        // level list replaced but stations and level codes kept.
        if (io::list_read(kUnit, {&lv, &np, io::text_target(lf)}) == io::kOk) {
            info.ilvsrc = lv;
            info.nplvl = np;
            info.clvlfn = lf;
            ++records;
            Text<4> s1 = info.stn1, s2 = info.stn2;
            if (io::list_read(kUnit, {io::text_target(s1), io::text_target(s2)}) == io::kOk) {
                info.stn1 = s1;
                info.stn2 = s2;
                ++records;
                if (read_level_record(kUnit, info.nplvl, info.levels)) ++records;
            }
        }
    }
    io::close(kUnit);
    return records;
}

}  // namespace zlv
