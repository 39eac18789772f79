// The cross-section entry form. It opens on the last definition saved in
// "XSCT.INF"; the level kind starts as "U" at every opening and follows the
// saved kind when the file can be read.
#include "menus/cross_section_form.h"

#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "fields/display_state.h"
#include "menus/display_form_loop.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/coordinate_text.h"

namespace zlv {

namespace {

// Fields, in editing order: the eight end-point fields, then the level kind
// and the level-list name.
enum : std::size_t {
    kLeftLat, kLeftLatHemi, kLeftLon, kLeftLonHemi,
    kRightLat, kRightLatHemi, kRightLon, kRightLonHemi,
    kLevelKind, kLevelName, kFieldCount
};
constexpr std::size_t kEndFields = 8;
constexpr int32_t kCrossTable = 2;

// Reads "XSCT.INF": the ends into SECTN, the level kind and the list name.
// The end-point lines are filled only when both records were read.
void read_saved_definition(FormLines& lines, int16_t& kind, Text<4>& name) {
    auto& sec = SECTN;
    if (io::open_text(unit::kShortText, "XSCT.INF", io::Status::Old) != io::kOk) return;
    int st = io::list_read(unit::kShortText, {&sec.XLAT1, &sec.XLON1, &sec.XLAT2, &sec.XLON2});
    int16_t k = kind, count = 0;
    Text<4> nm = Text<4>::blanks();
    if (st == io::kOk) st = io::list_read(unit::kShortText, {&k, &count, io::text_target(nm)});
    io::close(unit::kShortText);
    if (st != io::kOk) return;
    kind = k;
    name = nm;
    form::put_position_lines(sec.XLAT1, sec.XLON1, lines, 0);
    form::put_position_lines(sec.XLAT2, sec.XLON2, lines, 4);
}

void draw_form(const form::FormEditor& ed) {
    menu::clear_help_row();
    DRAWLINEONE(10);
    form::draw_form_frame(416, 404);
    form::draw_text_box(16, 126, 344, 154, 128,
                        {"Define the latitude and longitude for", "the cross section path:"});
    form::draw_level_kind_boxes(235, 308, 238, 320);
    form::draw_text_box(16, 362, 304, 392, 364,
                        {"To cancle the cross section path,", "Press [F5][ENTER]."});
    menu::text_at(menu::kYellow, 32, 182, "Left:   Latitude");
    menu::text_at(menu::kYellow, 248, 182, "Longitude");
    menu::text_at(menu::kYellow, 32, 210, "Right:  Latitude");
    menu::text_at(menu::kYellow, 248, 210, "Longitude");
    ed.draw_all();
}

void erase_form() {
    menu::fill(menu::kBlack, 0, 112, 416, 410);
    menu::fill(menu::kBlack, 0, 110, 470, 364);
}

// The macro of a completed form.
std::vector<std::string> macro_lines(int16_t kind, const std::string& name, float lat1,
                                     float lon1, float lat2, float lon2) {
    const std::string ends = form::position_text(lat1, lon1) + form::position_text(lat2, lon2);
    std::vector<std::string> m{"LOOP"};
    switch (kind) {
        case 2: m.push_back("ALVL"); m.push_back("XSCT" + ends); break;
        case 3: m.push_back("XSCI" + ends); break;
        case 4: m.push_back("XSCH" + ends); break;
        case 10: m.push_back("XLVL " + name); m.push_back("XSCT" + ends); break;
        default: m.push_back("XSCT" + ends); break;
    }
    m.push_back("EMAP");
    m.push_back("ENDL");
    return m;
}

}  // namespace

void MENUDISPLAYCROSSENTRY(FormLines& lines, std::span<Word> words, std::span<Delim> delims,
                           int32_t n, char& status) {
    auto& run = RUNSET;
    status = '1';
    int16_t kind = 1;
    for (std::size_t k = 0; k < kEndFields; ++k) lines[k].clear_blank();

    form::FormEditor ed;
    form::add_position_fields(ed, 12, 22, 42);
    form::add_position_fields(ed, 14, 22, 42);
    ed.add({17, 49, 1}, form::FieldKind::Letter, "UAIHX", true);
    ed.add({21, 46, 4}, form::FieldKind::Name);
    ed.on_letter = [&](std::size_t field, char letter) {
        if (field != kLevelKind) return;
        kind = form::list_kind_of(letter);
        run.ILVSRC = kind;
    };

    // Opening, and again after the help text: the saved definition.
    auto take_defaults = [&] {
        Text<4> name = Text<4>::blanks();
        read_saved_definition(lines, kind, name);
        ed.from_lines(lines, kEndFields);
        ed.set(kLevelKind, std::string(1, form::list_kind_letter(kind)));
        ed.set(kLevelName, name.view());
    };
    form::DisplayForm f;
    f.lookup_table = kCrossTable;
    f.lookup_fields = kEndFields;
    f.station_mode = 2;
    f.first_field = kLeftLat;
    f.take_defaults = take_defaults;
    f.draw = [&] { draw_form(ed); };
    f.erase = erase_form;
    f.after_clear = [&] {
        kind = 1;
        run.ILVSRC = 1;
        ed.set(kLevelKind, "U");
        form::draw_field(ed.fields[kLevelKind].box, "U");
    };
    f.enter = [&] {
        float lat1 = 99.99f, lon1 = 99.99f, lat2 = 0.0f, lon2 = 0.0f;
        if (!ed.all_blank(0, kEndFields)) {
            ed.to_lines(lines, kEndFields);
            // One message at a time: the right end is read once the left one is.
            if (!form::read_position(lines, kLeftLat, lat1, lon1) ||
                !form::read_position(lines, kRightLat, lat2, lon2))
                return false;
        }
        form::complete_form(words, delims, n,
                            macro_lines(kind, ed.text(kLevelName), lat1, lon1, lat2, lon2),
                            status);
        return true;
    };
    form::run_display_form(ed, lines, f);
}

}  // namespace zlv
