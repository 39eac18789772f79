// Settings words that act on word 1 of the statement at every FLGSET call,
// so that they take effect at the first call (for the last word) and end
// the statement: the display area ("AREA", "ASTN"), the contour level
// count ("CNUM"), the time increment ("TINC"), the thinning ("THN" + #),
// the station-area distance ("NS" + two digits), and the user level and
// hour lists ("XLVL", "THRS", whose name word would otherwise be taken for
// a field before the list word is reached).
//
// Blocks: RUNSET (CBUF, TINC), GRDGEO (PROJ, LTLNOK, ORIENW), SECTN
// (AREACH, NLEV, NTIMES), XSCOM (CDSPMD), SETUP (CMODE), PLTSTAT (NCMAX,
// ISKIP).
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/display_mode.h"
#include "control/settings_words_internal.h"
#include "fields/display_state.h"
#include "gridfile/map_aux_grids.h"
#include "platform/listio.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/display_window.h"
#include "plot/grid_values.h"
#include "plot/pen.h"
#include "sections/station_table.h"
#include "support/console.h"
#include "support/coordinate_text.h"
#include "support/messages.h"
#include "support/plot_lists.h"
#include "support/text_utils.h"

namespace zlv::settings {

namespace {

constexpr float kNoArea = 99.0f;  // an area that could not be read

bool in_command_mode() { return SETUP.CMODE == "CMND"; }
bool in_section() { return SECTN.NLEV != 1 || SECTN.NTIMES != 1; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Message 255 on row 1 after the top row is cleared, in command mode only.
void area_message() {
    if (!in_command_mode()) return;
    BLZLVLN(0);
    CUZLVLN(0);
    WTZLVMSG(255, " ", 1, 0);
}

// A longitude of a latitude-longitude grid whose longitudes need adjusting
// is moved by 360 degrees into the range that ends at ORIENW + 89.
float adjusted_longitude(float lon) {
    const auto& geo = GRDGEO;
    if (!(geo.PROJ == "LTLN" && geo.LTLNOK <= 0)) return lon;
    if (lon >= 0.0f && lon <= 360.0f) return lon;
    const float top = geo.ORIENW + 89.0f;
    if (top - lon > 360.0f) lon += 360.0f;
    if (top - lon < 0.0f) lon -= 360.0f;
    return lon;
}

void set_area(float lat, float lon, float dist, bool read_ok) {
    if (read_ok) lon = adjusted_longitude(lon);
    SECTN.AREACH = true;
    int32_t st = 0;
    SETQCN(lat, lon, dist, st);
    area_message();
    SECTN.AREACH = false;
}

// "AREA lat lon dist": words 2 to 16 with their delimiters read as three
// numbers. A statement's "&" is no part of the numbers.
void area_word(Call& c) {
    auto& cbuf = RUNSET.CBUF;
    cbuf.clear_blank();
    for (int32_t k = 2; k <= 16; ++k) {
        const std::size_t at = std::size_t(5 * (k - 2) + 1);
        cbuf.put(at, c.word(k).view());
        const char d = c.delim(k)[0];
        cbuf.put(at + 4, std::string_view(d == '&' || d == '\0' ? " " : std::string_view(&d, 1)));
    }
    std::array<float, 3> v{kNoArea, kNoArea, kNoArea};
    char ierr = '0';
    IN2RL(std::span<char>(cbuf.c.data(), cbuf.size()), 3, v, ierr);
    const bool ok = ierr == '0';
    if (!ok) v = {kNoArea, kNoArea, kNoArea};
    set_area(v[0], v[1], v[2], ok);
    c.status = 999;
}

// "ASTN id [dist]": the area centred on a station.
void station_area_word(Call& c) {
    const Word id = c.word(2);
    float lat = kNoArea, lon = kNoArea, dist = kNoArea;
    bool found = false;
    if (!id.blank()) {
        const Word w3 = c.word(3);
        const std::string text = (w3.blank() ? state().cnsdst : w3).str() + "  ";
        char ierr = '0';
        float d = 0.0f;
        DEG2RL(-6, text, ' ', 1, d, ierr);
        if (ierr == '0') {
            float slat = 0.0f, slon = 0.0f;
            int32_t st = 0;
            STLTLN(id, slat, slon, st);
            if (st == 0) {
                lat = slat;
                lon = slon;
                dist = d;
                found = true;
            }
        }
    }
    set_area(lat, lon, dist, found);
    c.status = 999;
}

// "THN" + #: the thinning factor for the next area set-up.
void thinning_word(Call& c, const Word& w1) {
    const char t = w1[3];
    int32_t skip = -1;
    if (t >= '1' && t <= '9') {
        skip = t - '0';
    } else if (t >= 'A' && t <= 'Z') {
        // 2 to the power (letter code - 61): "A" 16, "B" 32, "C" 64 ... Letters
        // past "K" (16384) do not fit the 2-byte factor and are refused.
        const int p = int(t) - 61;
        if (p <= 14) skip = 1 << p;
    } else if (t == '0') {
        skip = 0;
    }
    if (skip < 0) {
        WTZLVMSG(324, w1.view(), 1, 0);
        WTZLVMSG(324, w1.view(), 0, 1);
        c.status = 999;
        return;
    }
    if (skip > 0) {
        PLTSTAT.ISKIP = int16_t(skip);
        SUBSET();
    }
    LSTDSRS();
    c.status = 999;
}

// An integer in word 2 (blanks ignored); message 241 when it is none.
bool word2_integer(const Call& c, int32_t& v) {
    if (io::read_i(c.word(2).view(), v)) return true;
    WTZLVMSG(241, c.word(2).view(), 0, 1);
    return false;
}

}  // namespace

bool statement_words(Call& c) {
    const Word w1 = c.word(1);
    if (w1 == "AREA") {
        area_word(c);
        return true;
    }
    if (w1 == "ASTN") {
        station_area_word(c);
        return true;
    }
    if (c.cword == "AREA") {
        // An area word inside a statement: the area is asked for again.
        XSCOM.CDSPMD = "M";
        int32_t st = 0;
        SETQCN(kNoArea, kNoArea, kNoArea, st);
        area_message();
        c.status = 900;
        return true;
    }
    if (w1 == "CNUM") {
        int32_t v = 0;
        if (word2_integer(c, v)) PLTSTAT.NCMAX = v;
        c.status = 999;
        return true;
    }
    if (w1 == "TINC") {
        int32_t v = 0;
        if (in_section()) {
            WTZLVMSG(225, "TINC", 0, 1);
        } else if (word2_integer(c, v)) {
            RUNSET.TINC = int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
        }
        c.status = 999;
        return true;
    }
    if (w1.starts_with("THN")) {
        if (in_section()) {
            WTZLVMSG(225, w1.view(), 0, 1);
            c.status = 999;
        } else {
            thinning_word(c, w1);
        }
        return true;
    }
    if (w1[0] == 'N' && w1[1] == 'S' && is_digit(w1[2]) && is_digit(w1[3])) {
        auto& d = state().cnsdst;
        d = "  ";
        d.put(3, w1.cols(3, 4));
        c.status = 999;
        return true;
    }
    if (w1 == "XLVL" || w1 == "THRS") {
        user_list_word(c, w1 == "XLVL");
        return true;
    }
    return false;
}

}  // namespace zlv::settings
