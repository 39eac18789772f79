// The plan-view entry form. It opens on the current map centre and
// distance (MAPCTR); F9 and F11 fill it from the area table or from a
// station; ENTER converts the fields and writes the macro.
#include "menus/plan_form.h"

#include <array>
#include <string>

#include "common/blocks_plot.h"
#include "menus/lookup_table.h"
#include "menus/menu_screen.h"
#include "menus/station_lookup.h"
#include "platform/listio.h"
#include "plot/display_area.h"
#include "support/coordinate_text.h"
#include "support/text_viewer.h"

namespace zlv {

namespace {

// Fields, in editing order.
enum : std::size_t { kLat, kLatHemi, kLon, kLonHemi, kDist, kFieldCount };

constexpr int32_t kAreaTable = 1;

// A value as a position text of kind N (5 latitude, 6 longitude, -6 a
// plain number) and its letter.
void value_text(float v, int16_t n, std::string& text, char& hemi) {
    std::array<char, 6> t{};
    const std::size_t w = n == 5 ? 5 : 6;
    RL2DEG(v, n, 1, std::span<char>(t.data(), w), hemi);
    text.assign(t.data(), w);
}

// The fields from the current map centre and distance.
void take_defaults(form::FormEditor& ed) {
    const auto& mc = MAPCTR;
    std::string t;
    char hemi = ' ';
    value_text(mc.CENLAT, 5, t, hemi);
    ed.set(kLat, t);
    ed.set(kLatHemi, std::string(1, hemi));
    float lon = 0.0f;
    LONGLIM(mc.CENLON, lon);
    value_text(lon, 6, t, hemi);
    ed.set(kLon, t);
    ed.set(kLonHemi, std::string(1, hemi));
    value_text(mc.NSDIST, -6, t, hemi);
    ed.set(kDist, t);
}

void draw_form(const form::FormEditor& ed) {
    menu::clear_help_row();
    DRAWLINEONE(10);
    form::draw_form_frame(464, 294);
    form::draw_text_box(16, 126, 384, 154, 128,
                        {"Define the center latitude, center longitude",
                         "and the north-south display distance:"});
    form::draw_text_box(16, 266, 400, 280, 268,
                        {"To display the entire grid, press [F5][Enter]."});
    menu::text_at(menu::kYellow, 24, 182, "Center Latitude:");
    menu::text_at(menu::kYellow, 232, 182, "Center Longitude:");
    menu::text_at(menu::kYellow, 24, 230, "North-South display distance (degrees):");
    ed.draw_all();
}

void erase_form() { menu::fill(menu::kBlack, 0, 110, 470, 364); }

}  // namespace

void MENUDISPLAYPLANENTRY(FormLines& lines, std::span<Word> words, std::span<Delim> delims,
                          int32_t n, char& status) {
    status = '1';
    for (std::size_t k = 0; k < 6; ++k) lines[k].clear_blank();

    form::FormEditor ed;
    ed.add({12, 21, 5}, form::FieldKind::Digits);
    ed.add({12, 27, 1}, form::FieldKind::Letter, "NS");
    ed.add({12, 49, 6}, form::FieldKind::Digits);
    ed.add({12, 56, 1}, form::FieldKind::Letter, "EW");
    ed.add({15, 44, 6}, form::FieldKind::Digits);
    take_defaults(ed);
    draw_form(ed);
    ed.start(kLat);

    for (;;) {
        switch (ed.edit()) {
            case form::FormCommand::Quit:
                erase_form();
                return;
            case form::FormCommand::Help:
                DSPFIL(0, 0, "DSP_FRM", 1);
                take_defaults(ed);
                break;
            case form::FormCommand::ClearForm:
                ed.clear_all();
                ed.start(kLat);
                continue;
            case form::FormCommand::Lookup:
                ed.to_lines(lines, kFieldCount);
                MENUDISPLAYLOOKTABLE(kAreaTable, int32_t(kFieldCount), lines);
                ed.from_lines(lines, kFieldCount);
                break;
            case form::FormCommand::Station: {
                int32_t mode = 1;
                Text<2> key;
                STNIDLKUP(mode, lines, key);
                ed.from_lines(lines, 4);
                ed.set(kDist, "10");
                break;
            }
            case form::FormCommand::Enter: {
                float lat = 0.0f, lon = 0.0f, dist = 0.0f;
                if (!ed.all_blank(0, kFieldCount)) {
                    ed.to_lines(lines, kFieldCount);
                    char e3 = '0';
                    const bool at = form::read_position(lines, kLat, lat, lon);
                    DEG2RL(-6, lines[kDist].view(), ' ', 1, dist, e3);
                    if (!at || e3 != '0') break;  // redraw, edit again
                }
                form::complete_form(words, delims, n,
                                    {"LOOP",
                                     "AREA " + io::fmt_f(lat, 6, 2) + " " + io::fmt_f(lon, 7, 2) +
                                         " " + io::fmt_f(dist, 6, 2),
                                     "EMAP", "ENDL"},
                                    status);
                erase_form();
                return;
            }
        }
        draw_form(ed);
        ed.start(kLat);
    }
}

}  // namespace zlv
