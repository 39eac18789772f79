// The plan-view entry form. It opens on the current map centre and
// distance (MAPCTR); F9 and F11 fill it from the area table or from a
// station; ENTER converts the fields and writes the macro.
#include "menus/plan_form.h"

#include <array>
#include <string>

#include "common/blocks_plot.h"
#include "menus/display_form_loop.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "support/coordinate_text.h"

namespace zlv {

namespace {

// Fields, in editing order.
enum : std::size_t { kLat, kLatHemi, kLon, kLonHemi, kDist, kFieldCount };

constexpr int32_t kAreaTable = 1;

// The fields from the current map centre and distance.
void take_defaults(form::FormEditor& ed) {
    const auto& mc = MAPCTR;
    FormLines centre = blank_form_lines();
    form::put_position_lines(mc.CENLAT, mc.CENLON, centre, kLat);
    ed.from_lines(centre, kDist);
    // The distance: a plain number (kind -6), no letter.
    std::array<char, 6> t{};
    char none = ' ';
    RL2DEG(mc.NSDIST, -6, 1, std::span<char>(t.data(), t.size()), none);
    ed.set(kDist, std::string_view(t.data(), t.size()));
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
    form::add_position_fields(ed, 12, 21, 49);
    ed.add({15, 44, 6}, form::FieldKind::Digits);
    form::DisplayForm f;
    f.lookup_table = kAreaTable;
    f.lookup_fields = kFieldCount;
    f.station_mode = 1;
    f.first_field = kLat;
    f.take_defaults = [&] { take_defaults(ed); };
    f.draw = [&] { draw_form(ed); };
    f.erase = erase_form;
    f.after_station = [&] { ed.set(kDist, "10"); };
    f.enter = [&] {
        float lat = 0.0f, lon = 0.0f, dist = 0.0f;
        if (!ed.all_blank(0, kFieldCount)) {
            ed.to_lines(lines, kFieldCount);
            if (!form::read_position(lines, kLat, lat, lon)) return false;
            if (!form::read_plain_number(lines[kDist], dist)) return false;
        }
        form::complete_form(words, delims, n,
                            {"LOOP",
                             "AREA " + io::fmt_f(lat, 6, 2) + " " + io::fmt_f(lon, 7, 2) + " " +
                                 io::fmt_f(dist, 6, 2),
                             "EMAP", "ENDL"},
                            status);
        return true;
    };
    form::run_display_form(ed, lines, f);
}

}  // namespace zlv
