// The shared records of "XSCT.INF" and "TSCT.INF"; see section_info_records.h.
#include "sections/section_info_records.h"

#include <array>

#include "platform/listio.h"
#include "platform/units.h"

namespace zlv {

namespace {

constexpr int32_t kMostLevels = 25;
constexpr int32_t kMostHours = 50;
constexpr int16_t kUnread = -32768;  // an hour the record did not fill

}  // namespace

std::string quoted_name(const Text<4>& t) {
    std::string s = "'";
    for (char c : t.c) s += (c == '\0' || c == '\'') ? ' ' : c;
    s += "'";
    return s;
}

int write_level_record(int unit, std::span<const Text<4>> levels) {
    std::string items;
    for (const Text<4>& l : levels) items += (items.empty() ? "" : " ") + quoted_name(l);
    io::ListLine r;
    r << items;
    return io::list_write(unit, r);
}

bool read_level_record(int unit, int32_t n, std::vector<Text<4>>& levels) {
    if (n < 1 || n > kMostLevels) return false;
    std::vector<Text<4>> codes(std::size_t(n), Text<4>::blanks());
    std::vector<io::ListTarget> targets;
    for (Text<4>& c : codes) targets.push_back(io::text_target(c));
    if (io::list_read(unit, targets) != io::kOk) return false;
    levels = std::move(codes);
    return true;
}

int write_hour_record(int unit, std::span<const int16_t> hours) {
    io::ListLine r;
    r << int32_t(hours.size());
    for (int16_t h : hours) r << int32_t(h);
    return io::list_write(unit, r);
}

bool read_hour_record(int unit, std::vector<int16_t>& hours) {
    // The count and as many hours as the longest list: a shorter record
    // ends the read early, and the hours it did not fill stay unread.
    int16_t n = 0;
    std::array<int16_t, kMostHours> h{};
    h.fill(kUnread);
    std::vector<io::ListTarget> targets{&n};
    for (int16_t& v : h) targets.push_back(&v);
    const int st = io::list_read(unit, targets);
    if (st != io::kOk && st != io::kEof) return false;
    if (n < 2 || n > kMostHours) return false;
    for (int32_t i = 0; i < n; ++i)
        if (h[std::size_t(i)] == kUnread) return false;
    hours.assign(h.begin(), h.begin() + n);
    return true;
}

}  // namespace zlv
