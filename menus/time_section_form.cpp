// The time-section entry form. It opens on the last definition saved in
// "TSCT.INF"; the time kind is the run setting ITMSRC itself, the level
// kind is the form's own and sets ILVSRC when a letter is typed.
#include "menus/time_section_form.h"

#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "menus/display_form_loop.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/coordinate_text.h"

namespace zlv {

namespace {

// Fields, in editing order.
enum : std::size_t {
    kLat, kLatHemi, kLon, kLonHemi, kLevelKind, kLevelName, kTimeKind, kHourName, kFieldCount
};
constexpr std::size_t kPointFields = 4;
constexpr int32_t kTimeTable = 3;

// Reads "TSCT.INF": the point, the level kind, the time kind (into ITMSRC)
// and the two list names. The point lines are filled only when both
// records were read.
void read_saved_definition(FormLines& lines, int16_t& kind, Text<4>& lvname, Text<4>& hrname) {
    auto& run = RUNSET;
    if (io::open_text(unit::kShortText, "TSCT.INF", io::Status::Old) != io::kOk) return;
    float lat = 0.0f, lon = 0.0f;
    int st = io::list_read(unit::kShortText, {&lat, &lon});
    int16_t k = kind, count = 0;
    Text<4> lv = Text<4>::blanks(), hr = Text<4>::blanks();
    if (st == io::kOk)
        st = io::list_read(unit::kShortText, {&k, &run.ITMSRC, &count, io::text_target(lv),
                                              io::text_target(hr)});
    io::close(unit::kShortText);
    if (st != io::kOk) return;
    kind = k;
    lvname = lv;
    hrname = hr;
    form::put_position_lines(lat, lon, lines, 0);
}

void draw_form(const form::FormEditor& ed) {
    menu::clear_help_row();
    DRAWLINEONE(10);
    form::draw_form_frame(408, 476);
    form::draw_text_box(16, 126, 328, 154, 128,
                        {"Define the latitude and longitude for", "the time section point:"});
    form::draw_level_kind_boxes(208, 280, 210, 292);
    form::draw_text_box(16, 334, 368, 378, 336,
                        {"Enter [U] Preset Forcast Times", "Enter [A] All Model Forcast Times",
                         "Enter [X] User Defined Times (CMD: THRS)"});
    form::draw_text_box(16, 390, 296, 420, 392,
                        {"Enter 4 Letter File Name for User", "Defined Times (****.HRS)"});
    form::draw_text_box(16, 432, 296, 462, 434,
                        {"To cancel the time section point,", "press [F5][Enter]."});
    menu::text_at(menu::kYellow, 24, 166, "Latitude:");
    menu::text_at(menu::kYellow, 192, 166, "Longitude:");
    ed.draw_all();
}

void erase_form() {
    menu::fill(menu::kBlack, 0, 112, 408, 480);
    menu::fill(menu::kBlack, 0, 110, 470, 364);
}

// The macro of a completed form: the list words in their order, then the
// time-section line. The isentropic and height levels need no level word:
// the section word chooses them.
std::vector<std::string> macro_lines(int16_t time_kind, int16_t level_kind,
                                     const std::string& lvname, const std::string& hrname,
                                     float lat, float lon) {
    std::vector<std::string> m{"LOOP"};
    const std::string xlvl = "XLVL " + lvname;
    if (time_kind == 10) {
        m.push_back("THRS " + hrname);
    } else if (time_kind == 2) {
        if (level_kind == 10) m.push_back(xlvl);  // "XLVL" comes before "ATIM"
        m.push_back("ATIM");
    }
    if (level_kind == 2) m.push_back("ALVL");
    if (level_kind == 10 && time_kind != 2) m.push_back(xlvl);
    const char* word = level_kind == 3 ? "TSCI" : level_kind == 4 ? "TSCH" : "TSCT";
    m.push_back(word + form::position_text(lat, lon));
    m.push_back("EMAP");
    m.push_back("ENDL");
    return m;
}

}  // namespace

void MENUDISPLAYTIMEENTRY(FormLines& lines, std::span<Word> words, std::span<Delim> delims,
                          int32_t n, char& status) {
    auto& run = RUNSET;
    status = '1';
    run.ILVSRC = 1;
    run.ITMSRC = 1;
    int16_t kind = 1;
    for (std::size_t k = 0; k < kPointFields; ++k) lines[k].clear_blank();

    form::FormEditor ed;
    form::add_position_fields(ed, 11, 15, 37);
    ed.add({15, 49, 1}, form::FieldKind::Letter, "UAIHX");
    ed.add({20, 46, 4}, form::FieldKind::Name);
    ed.add({23, 49, 1}, form::FieldKind::Letter, "UAX");
    ed.add({26, 46, 4}, form::FieldKind::Name);
    ed.on_letter = [&](std::size_t field, char letter) {
        if (field == kLevelKind) {
            kind = form::list_kind_of(letter);
            run.ILVSRC = kind;
        } else if (field == kTimeKind) {
            run.ITMSRC = form::list_kind_of(letter);
        }
    };

    // Opening, and again after the help text: the saved definition.
    auto take_defaults = [&] {
        Text<4> lv = Text<4>::blanks(), hr = Text<4>::blanks();
        read_saved_definition(lines, kind, lv, hr);
        ed.from_lines(lines, kPointFields);
        ed.set(kLevelKind, std::string(1, form::list_kind_letter(kind)));
        ed.set(kLevelName, lv.view());
        ed.set(kTimeKind, std::string(1, form::list_kind_letter(run.ITMSRC)));
        ed.set(kHourName, hr.view());
    };
    form::DisplayForm f;
    f.lookup_table = kTimeTable;
    f.lookup_fields = kPointFields;
    f.station_mode = 1;
    f.first_field = kLat;
    f.take_defaults = take_defaults;
    f.draw = [&] { draw_form(ed); };
    f.erase = erase_form;
    f.after_clear = [&] {
        kind = 1;
        run.ILVSRC = 1;
        run.ITMSRC = 1;
        for (std::size_t k : {std::size_t(kLevelKind), std::size_t(kTimeKind)}) {
            ed.set(k, "U");
            form::draw_field(ed.fields[k].box, "U");
        }
    };
    f.enter = [&] {
        float lat = 99.99f, lon = 99.99f;
        if (!ed.all_blank(0, kPointFields)) {
            ed.to_lines(lines, kPointFields);
            if (!form::read_position(lines, kLat, lat, lon)) return false;
        }
        form::complete_form(words, delims, n,
                            macro_lines(run.ITMSRC, kind, ed.text(kLevelName), ed.text(kHourName),
                                        lat, lon),
                            status);
        return true;
    };
    form::run_display_form(ed, lines, f);
}

}  // namespace zlv
