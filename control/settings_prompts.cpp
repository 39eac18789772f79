// Settings words that ask at the keyboard: the level ("SLVL"), the layer
// ("SLYR"), the forecast hour ("SFHR", "FHOR"), the hour pair ("SFHS",
// "FHRS") and the contour interval ("CINT").
//
// Each prompt clears the top row, writes a line of blanks that ends in the
// underscores of the answer field, goes back up to that line and writes
// the prompt text over it, so that the answer is typed into the field.
//
// Blocks: FLDSPEC (CLVL1, CLVL2, IFHR1, IFHR2, LVLOP, TIMOP), PLTSTAT (CINTU).
#include <cmath>
#include <string>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "common/constants.h"
#include "common/grid_stack.h"
#include "control/settings_words_internal.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/display_area.h"
#include "plot/grid_values.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/text_utils.h"

namespace zlv::settings {

namespace {

constexpr float kSpeedFactor = 0.51f;  // CINTU preset: this part of the largest speed

// MAX: characters kept of the answer (hours may be longer than their field).
std::string ask(int blanks, std::string_view field, std::string_view prompt, std::size_t max) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(std::string(std::size_t(blanks), ' ') + std::string(field) + "\n");
    CUZLVLN(0);
    plat::text_write(prompt);
    return read_console_line(max);
}

// Columns a..b (1-based) of an answer, upper-cased, "0000" the surface.
Word level_answer(const std::string& answer, std::size_t a) {
    std::string s = answer.size() >= a ? answer.substr(a - 1, 4) : std::string();
    Word w(s);
    UPRCS1(w.c, 4);
    return surface_alias(w);
}

}  // namespace

void level_prompt(Call& c) {
    const std::string a =
        ask(52, "____", " INPUT DESIRED LEVEL (4 CHARACTERS-RIGHT JUSTIFIED):", 4);
    c.clvlst = level_answer(a, 1);
    FLDSPEC.LVLOP = 0;
    c.status = 999;
}

void layer_prompt(Call& c) {
    const std::string a =
        ask(55, "____ ____", " INPUT BOTTOM/TOP OF LAYER (2 X 4 CHARS-RIGHT JUSTIFY):", 9);
    FLDSPEC.CLVL1 = level_answer(a, 1);
    FLDSPEC.CLVL2 = level_answer(a, 6);
    c.status = 999;
}

void hour_prompt(Call& c) {
    const std::string a =
        ask(49, "__", " INPUT FORECAST HOUR (INTEGER, e.g., 12, 24,...):", 8);
    int16_t h = 0;
    if (io::list_read_text(a, {&h}) == io::kOk) {
        c.ifhrst = h;
        FLDSPEC.TIMOP = 0;
    } else {
        WTZLVMSG(241, a, 0, 1);
    }
    c.status = 1000;
}

void hour_pair_prompt(Call& c) {
    const std::string a =
        ask(51, "__ __", " INPUT TWO FORECAST HOURS (2 INTEGERS, e.g. 12 24):", 16);
    int16_t h1 = 0, h2 = 0;
    if (io::list_read_text(a, {&h1, &h2}) == io::kOk) {
        FLDSPEC.IFHR1 = h1;
        FLDSPEC.IFHR2 = h2;
    } else {
        WTZLVMSG(241, a, 0, 1);
    }
    c.status = 1000;
}

void interval_prompt(Call& c) {
    auto& ps = PLTSTAT;
    std::span<const float> examined;
    if (c.nstk == 2) {
        // A vector pair: the speed of every point goes into the slot above.
        const auto u = slot_span(c.g, c.nx, c.ny, 1);
        const auto v = slot_span(c.g, c.nx, c.ny, 2);
        const auto s = slot_span(c.g, c.nx, c.ny, 3);
        if (!s.empty()) {
            float top = 0.0f;
            for (std::size_t k = 0; k < s.size(); ++k) {
                if (std::fabs(u[k]) > kMissingFieldTest || std::fabs(v[k]) > kMissingFieldTest) {
                    s[k] = kMissingField;
                    continue;
                }
                s[k] = std::sqrt(u[k] * u[k] + v[k] * v[k]);
                top = std::max(top, s[k]);
            }
            ps.CINTU = kSpeedFactor * top;
            examined = s;
        } else {
            examined = v;
        }
    } else if (c.nstk >= 1) {
        examined = slot_span(c.g, c.nx, c.ny, c.nstk);
    }
    if (!examined.empty()) {
        PRTMXN(examined, c.nx, 1, int16_t(c.nx), 1, c.ny);
    }
    int32_t st = 0;
    SETQCV(st);
    if (st != 0) ps.CINTU = 0.0f;
    c.status = 1000;
}

}  // namespace zlv::settings
