// The level and time lists of a time section; see time_section_lists.h.
//
// Blocks: RUNSET (NTIM, TIM of the preset hours) is written by
// preset_hours; SECTN (IDSPMD, through the level ordering) is read.
#include "sections/time_section_lists.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "gridfile/level_hour_lists.h"
#include "gridfile/level_order.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr const char* kStartRequestFile = "USER\\INITGRID.SPC";
constexpr const char* kTimeList = "CURRTIM.DSP";
constexpr int32_t kPresetMax = 19;     // codes or hours on one line of the start-up file
constexpr int16_t kIsenFirst = 270;    // I270 .. I400, 10 K apart
constexpr int16_t kIsenCount = 14;

// The built-in height lists: the three digits of each code.
constexpr std::array<int16_t, 14> kFeetDigits = {5,   50,  100, 150, 200, 250, 300,
                                                 350, 400, 450, 500, 550, 600, 650};
constexpr std::array<int16_t, 12> kMetreDigits = {20,  40,  60,  80,  100, 120,
                                                  140, 160, 180, 200, 220, 240};

Text<4> coded(char letter, int16_t digits) {
    std::string s(1, letter);
    s += io::fmt_i(digits, 3, 3);
    return Text<4>(s);
}

// A preset code that names no level (neither a letter nor a digit 1 to 9,
// for instance "0000" or blanks) stands for the surface.
bool names_a_level(const Text<4>& code) {
    for (char c : code.c)
        if ((c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9')) return true;
    return false;
}

// Line LINE (1-based) of the start-up request file; false when it cannot
// be read.
bool start_request_line(int line, std::string& text) {
    const int u = unit::kStartSpec;
    if (io::open_text(u, kStartRequestFile, io::Status::Old) != io::kOk) {
        io::close(u);
        return false;
    }
    bool ok = io::skip_lines(u, line - 1) == io::kOk && io::read_line(u, text) == io::kOk;
    io::close(u);
    return ok;
}

std::string_view field(const std::string& text, std::size_t col, std::size_t width) {
    if (col - 1 >= text.size()) return {};
    return std::string_view(text).substr(col - 1, width);
}

}  // namespace

void builtin_levels(int16_t kind, bool feet, std::span<Text<4>> plvl, int16_t& nplvl,
                    LevelValues& values) {
    values.fill(0.0f);
    int16_t n = 0;
    auto put = [&](const Text<4>& code, float value) {
        if (std::size_t(n) < plvl.size()) plvl[std::size_t(n)] = code;
        if (n < kMaxTimeSectionLevels) values[std::size_t(n)] = value;
        ++n;
    };
    if (kind == 3) {
        for (int16_t k = 0; k < kIsenCount; ++k) {
            const int16_t theta = int16_t(kIsenFirst + 10 * k);
            put(coded('I', theta), float(theta));
        }
    } else if (feet) {
        for (int16_t d : kFeetDigits) put(coded('H', d), 0.1f * float(d));
    } else {
        for (int16_t d : kMetreDigits) put(coded('H', d), 0.1f * float(d));
    }
    nplvl = int16_t(std::min<std::size_t>(std::size_t(n), plvl.size()));
}

void preset_levels(std::span<Text<4>> plvl, int16_t& nplvl) {
    std::string line;
    if (!start_request_line(2, line)) return;  // a read failure keeps what was there
    int32_t n = 0;
    if (!io::read_i(field(line, 1, 2), n)) return;
    n = std::clamp<int32_t>(n, 0, std::min<int32_t>(kPresetMax, int32_t(plvl.size())));
    for (int32_t k = 0; k < n; ++k) {
        Text<4> code = Text<4>(field(line, std::size_t(3 + 4 * k), 4));
        if (!names_a_level(code)) code = " SFC";
        plvl[std::size_t(k)] = code;
    }
    nplvl = int16_t(n);
    std::string log = " NPLVL,PLVL= " + io::fmt_i(n, 2);
    for (int32_t k = 0; k < n; ++k) {
        if (k > 0 && k % 10 == 0) {
            runlog(log);
            log.clear();
        }
        log += " ";
        log += plvl[std::size_t(k)].view();
    }
    runlog(log);
}

int model_levels(std::span<Text<4>> plvl, int16_t& nplvl) {
    std::vector<Word> codes;
    if (read_list_file("CURRLEV.DSP", codes) != io::kOk) return kListOpenFailed;
    std::vector<Word> ordered(kMaxListEntries);
    std::vector<int32_t> pres(kMaxListEntries);
    int32_t nord = 0;
    ORDERLEVELNONBL(codes, int32_t(codes.size()), ordered, pres, nord, SECTN.IDSPMD > 1);
    const std::size_t n = std::min<std::size_t>(plvl.size(), ordered.size());
    for (std::size_t k = 0; k < n; ++k) plvl[k] = ordered[k];
    nplvl = int16_t(std::clamp<int32_t>(nord, 0, int32_t(n)));
    return kListOk;
}

std::vector<int16_t> thin_preset_hours(std::span<const int16_t> hours, int16_t tinc) {
    const int32_t ntim = int32_t(hours.size());
    const int32_t t = std::max<int32_t>(1, tinc);
    const int32_t n = (t + ntim - 1) / t;
    std::vector<int16_t> list;
    bool met_zero = false;
    for (int32_t idx = 0; idx < ntim && int32_t(list.size()) < n; idx += t) {
        list.push_back(hours[std::size_t(idx)]);
        if (hours[std::size_t(idx)] == 0) {
            met_zero = true;
            break;
        }
    }
    if (!met_zero) list.push_back(0);
    return list;
}

int preset_hours(std::vector<int16_t>& source) {
    auto& rs = RUNSET;
    std::string line;
    if (!start_request_line(3, line)) return kListReadFailed;
    int32_t ntim = 0, tinc = 0;
    if (!io::read_i(field(line, 1, 2), ntim) || !io::read_i(field(line, 79, 2), tinc))
        return kListReadFailed;
    ntim = std::clamp<int32_t>(ntim, 0, kPresetMax);
    std::vector<int16_t> hours;
    for (int32_t k = 0; k < ntim; ++k) {
        int32_t h = 0;
        if (!io::read_i(field(line, std::size_t(3 + 4 * k), 4), h)) return kListReadFailed;
        hours.push_back(int16_t(h));
    }
    // The thinning takes the hours latest first, ending at hour 0; a line
    // written from hour 0 upward is taken the same way.
    std::sort(hours.begin(), hours.end(), std::greater<int16_t>());
    const std::vector<int16_t> list = thin_preset_hours(hours, int16_t(tinc));
    rs.NTIM = int16_t(list.size());
    rs.TINC = int16_t(tinc);
    std::copy(list.begin(), list.end(), rs.TIM.begin());
    std::string log = "NTIM,TINC,TIM=" + io::fmt_i(rs.NTIM, 3) + io::fmt_i(tinc, 3);
    for (int16_t h : list) log += io::fmt_i(h, 4);
    runlog(log);
    source.assign(list.rbegin(), list.rend());
    return kListOk;
}

int file_hours(std::vector<int16_t>& source) {
    std::vector<Word> recs;
    if (read_list_file(kTimeList, recs) != io::kOk) return kListOpenFailed;
    source.clear();
    for (const Word& r : recs) {
        int32_t h = 0;
        if (r.blank() || !io::read_i(r.view(), h)) return kListReadFailed;
        source.push_back(int16_t(h));
    }
    return kListOk;
}

std::vector<int16_t> regular_times(std::span<const int16_t> source, bool all_hours,
                                   int32_t nplvl, int16_t& step) {
    std::vector<int16_t> times;
    step = 0;
    if (source.empty()) return times;
    const int32_t last = source.back();
    if (all_hours) {
        step = last > 85 ? 6 : (nplvl < 11 ? 3 : 2);
        // The times are hours of the file: the step is made a multiple of
        // the spacing its hours have in common (2 on a file of every 3
        // hours would put two columns in three on hours it does not hold).
        int32_t spacing = 0;
        for (std::size_t i = 1; i < source.size(); ++i)
            if (source[i] > source[i - 1]) spacing = std::gcd(spacing, source[i] - source[i - 1]);
        if (spacing > 0 && step % spacing != 0) step = int16_t((step / spacing + 1) * spacing);
    } else if (source.size() >= 2) {
        step = source[1];
    }
    // No step (a one-hour list, or a step of 0 or less) gives no times:
    // hour 0 repeated would not make a time axis.
    if (step <= 0 || last < 0) return times;
    for (int32_t h = 0; h <= last && int32_t(times.size()) < kMaxListEntries; h += step)
        times.push_back(int16_t(h));
    std::reverse(times.begin(), times.end());
    return times;
}

}  // namespace zlv
