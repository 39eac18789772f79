// Station lookup in the station table "DATA\STNID.DAT" (layout in
// station_table.h).
#include "sections/station_table.h"

#include <algorithm>
#include <string>

#include "common/unit_numbers.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/messages.h"

namespace zlv {

namespace {

constexpr int16_t kMsgNotFound = 277;
constexpr int16_t kMsgTableError = 278;
constexpr const char* kStationTable = "DATA\\STNID.DAT";

// Columns a .. b (1-based) of the line, blank-padded as a short record reads.
std::string columns(std::string_view line, std::size_t a, std::size_t b) {
    std::string s(b - a + 1, ' ');
    for (std::size_t p = a; p <= b && p <= line.size(); ++p) s[p - a] = line[p - 1];
    return s;
}

// The not-found message names the identifier asked for (a section takes
// two, and the user must see which one is missing).
int16_t g_last_message = 0;  // message of the last failed lookup

void show(int16_t msgno, std::string_view insert = " ") {
    g_last_message = msgno;
    WTZLVMSG(msgno, insert, 0, 1);
}

}  // namespace

Word station_key(const Word& id) {
    std::size_t n = Word::size();
    while (n > 0 && (id[n - 1] == ' ' || id[n - 1] == '\0')) --n;
    Word key = Word::blanks();
    for (std::size_t p = 0; p < n; ++p) key[Word::size() - n + p] = id[p];
    return key;
}

bool read_station_line(std::string_view line, Word& id, float& lat, float& lon_east) {
    id = Word(columns(line, 1, 4));
    return io::read_f(columns(line, 5, 10), 2, lat) && io::read_f(columns(line, 11, 17), 2, lon_east);
}

void STLTLN(const Word& id, float& lat, float& lon, int32_t& ierr) {
    const Word key = station_key(id);
    g_last_message = 0;
    ierr = 1;
    lat = 0.0f;
    lon = 0.0f;
    constexpr int unit = unit::kStations;
    if (io::open_text(unit, kStationTable, io::Status::Unknown) != io::kOk) {
        show(kMsgTableError);
        return;
    }
    int16_t msg = kMsgNotFound;
    std::string line;
    for (int32_t n = 0; n < kMaxStationLines; ++n) {
        const int st = io::read_line(unit, line);
        if (st == io::kEof) {
            if (n == 0) msg = kMsgTableError;  // an empty table (or one just created) has no stations
            break;
        }
        if (st != io::kOk) {
            msg = kMsgTableError;
            break;
        }
        Word sid;
        float slat = 0.0f, slon = 0.0f;
        if (!read_station_line(line, sid, slat, slon)) {
            msg = kMsgTableError;
            break;
        }
        if (sid == key) {
            lat = slat;
            lon = -slon;
            ierr = 0;
            msg = 0;
            break;
        }
    }
    io::close(unit);
    if (msg == kMsgNotFound) {
        const std::string_view k = key.view();
        show(msg, k.substr(std::min(k.find_first_not_of(' '), k.size())));
    } else if (msg != 0) {
        show(msg);
    }
}

int16_t station_lookup_message() { return g_last_message; }

}  // namespace zlv
