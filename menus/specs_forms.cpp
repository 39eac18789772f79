// The hour and level forms of the Specs window. Each shows three entry
// fields beside the list of what the open grid file has; a typed entry
// replaces the whole field and then passes editing to the next field; F9
// picks the first field from the list.
#include "menus/specs_forms.h"

#include <functional>
#include <string>

#include "common/blocks.h"
#include "gridfile/level_hour_lists.h"
#include "menus/form_fields.h"
#include "menus/menu_screen.h"
#include "menus/specs_lookup.h"
#include "menus/status_line.h"
#include "platform/listio.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/text_viewer.h"

namespace zlv {

namespace {

constexpr int16_t kMsgNotANumber = 9;
constexpr int16_t kMsgNegativeHour = 62;
constexpr int16_t kMsgSameHours = 69;
constexpr int16_t kMsgSameLevels = 70;

void refuse(int16_t msg) { WRTMSG(3, msg, 12, 1, 1, "", 0); }

// A field of a Specs form: its text box and its outline.
struct SpecField {
    form::FieldBox box;
    int x1, y1, x2, y2;  // the outline
};

void mark(const SpecField& f, bool on) {
    menu::outline(on ? menu::kYellow : menu::kBlack, f.x1, f.y1, f.x2, f.y2);
}

std::string fitted(std::string_view s, std::size_t w) {
    std::string t(s.substr(0, std::min(s.size(), w)));
    t.resize(w, ' ');
    return t;
}

// The fields a form edits, with the keys both forms share. WIDTH is the
// field width; the first key of an entry and up to WIDTH - 1 more make it.
struct SpecEditor {
    const SpecField* fields = nullptr;
    std::array<std::string, 3> text;
    std::size_t width = 3;
    bool digit_first = true;  // hour form: an entry starts with a digit
    std::size_t current = 0;

    void show(std::size_t i) const { form::draw_field(fields[i].box, text[i]); }
    void go(std::size_t i) {
        mark(fields[current], false);
        current = i % 3;
        mark(fields[current], true);
    }

    enum class Cmd { Quit, Help, List, Enter };
    // Reads keys until a command key.
    Cmd edit() {
        mark(fields[current], true);
        for (;;) {
            const menu::Key k = menu::read_key();
            if (k.is(menu::kF12)) return Cmd::Quit;
            if (k.is(menu::kF9)) return Cmd::List;
            if (k.is(menu::kF1)) return Cmd::Help;
            if (k.is(menu::kF6)) {
                text[current].assign(width, ' ');
                show(current);
                continue;
            }
            if (k.enter()) return Cmd::Enter;
            if (k.is_char('\t')) {
                go(current + 1);
                continue;
            }
            const bool starts = k.ext == 0 && (digit_first ? (k.code >= '0' && k.code <= '9')
                                                           : (k.code >= 32 && k.code < 127));
            if (!starts) {
                go(current + 1);  // any other key: the next field
                continue;
            }
            // The entry: this key and up to WIDTH - 1 further characters;
            // ENTER ends it early and is taken as ENTER of the form (so "6"
            // and ENTER store hour 6); extended keys are never stored.
            std::string& t = text[current];
            t.assign(width, ' ');
            t[0] = char(k.code);
            show(current);
            for (std::size_t p = 1; p < width;) {
                const menu::Key more = menu::read_key();
                if (more.enter()) return Cmd::Enter;
                if (more.ext != 0 || more.code < 32 || more.code > 126) continue;
                t[p++] = char(more.code);
                show(current);
            }
            go(current + 1);
        }
    }
};

// What both forms draw first: help row variant 8, the double frame
// (0, Y1)-(X2, Y2) and the box of the note, (16, NOTE_Y1)-(X2 - 16, NOTE_Y2).
void draw_spec_frame(int x2, int y1, int y2, int note_y1, int note_y2) {
    menu::clear_help_row();
    DRAWLINEONE(8);
    menu::outline(menu::kHotLetter, 0, y1, x2, y2);
    menu::outline(menu::kHotLetter, 2, y1 + 2, x2 - 2, y2 - 2);
    menu::fill(menu::kBoxColour, 16, note_y1, x2 - 16, note_y2);
}

// ---- the hour form -------------------------------------------------------------

constexpr SpecField kHourFields[3] = {
    {{11, 26, 3}, 199, 159, 225, 177},
    {{13, 30, 3}, 231, 191, 257, 208},
    {{13, 39, 3}, 303, 191, 329, 208},
};

void draw_hour_form(const SpecEditor& ed) {
    draw_spec_frame(536, 112, 224, 122, 158);
    menu::text_at(menu::kWhite, 24, 128, "Define the forcast hour and time range by entering or");
    menu::text_at(menu::kWhite, 24, 142,
                  "selecting the values from the list of available forcast hours.");
    menu::text_at(menu::kYellow, 24, 168, "Forcast hour (FHR):");
    menu::text_at(menu::kYellow, 24, 196, "Time range (FHRS):  Start      End");
    for (std::size_t i = 0; i < 3; ++i) ed.show(i);
}

// A whole number in the first three characters; false when it is not one.
bool read_hour(std::string_view s, int32_t& v) { return io::read_i(s.substr(0, 3), v); }

bool allowed_hour(int32_t h) { return h >= 0 || h == -6 || h == -3 || h == -1; }

// ---- the level form ------------------------------------------------------------

constexpr SpecField kLevelFields[3] = {
    {{12, 12, 4}, 87, 175, 120, 193},
    {{14, 25, 4}, 191, 207, 225, 225},
    {{14, 42, 4}, 327, 207, 361, 225},
};
constexpr form::FieldBox kLevelHour{10, 22, 3};

void draw_level_form(const SpecEditor& ed, std::string_view hour) {
    draw_spec_frame(504, 102, 238, 116, 159);
    menu::text_at(menu::kWhite, 24, 118, "Define the vertical level/layer by entering or");
    menu::text_at(menu::kWhite, 24, 132, "selecting the values from the list of available levels");
    menu::text_at(menu::kWhite, 24, 146, "for forcast hour");
    menu::text_at(menu::kYellow, 24, 182, "LEVEL:");
    menu::text_at(menu::kYellow, 24, 210, "LAYER:  Bottom level        Top level");
    form::draw_field(kLevelHour, hour);
    for (std::size_t i = 0; i < 3; ++i) ed.show(i);
}

// What ENTER on a Specs form came to: the fields stored (the form is left),
// or refused with the whole form redrawn, or with only its fields shown.
enum class SpecEnter { Stored, Redraw, Stay };

// The keys both Specs forms share around their own steps: DRAW draws the
// form, beside which the list window shows LIST; F9 hands the value chosen
// from the list to CHOSEN; ENTER validates and stores; LEAVE erases the form.
void run_spec_form(SpecEditor& ed, const char* list, const std::function<void()>& draw,
                   const std::function<void(const Text<4>&)>& chosen,
                   const std::function<SpecEnter()>& enter, const std::function<void()>& leave) {
    bool redraw = true;
    for (;;) {
        if (redraw) {
            draw();
            Text<4> none;
            MENUSPECSLOOKUPWIN(list, none, 0);
            ed.current = 0;
        }
        redraw = true;
        switch (ed.edit()) {
            case SpecEditor::Cmd::Quit:
                leave();
                return;
            case SpecEditor::Cmd::List: {
                // The list leaves R empty (NUL) when it is left without a
                // choice; a cancelled list leaves the field as it was.
                Text<4> r;
                MENUSPECSLOOKUPWIN(list, r, 1);
                if (!r.empty()) chosen(r);
                continue;
            }
            case SpecEditor::Cmd::Help:
                DSPFIL(0, 0, "SPT_FRM ", 1);
                continue;
            case SpecEditor::Cmd::Enter: break;
        }
        const SpecEnter e = enter();
        if (e == SpecEnter::Stored) {
            leave();
            return;
        }
        redraw = e == SpecEnter::Redraw;
    }
}

}  // namespace

Text<4> level_field_code(const Text<4>& typed) {
    std::string s = typed.str();
    for (char& c : s)
        if (c == '\0') c = ' ';
    if (s[3] == ' ') s = " " + s.substr(0, 3);
    // An entry of one to three characters, right-justified.
    const auto a = s.find_first_not_of(' ');
    if (a != std::string::npos) {
        const auto b = s.find_last_not_of(' ');
        const std::string t = s.substr(a, b - a + 1);
        if (t.size() <= 3) s = std::string(4 - t.size(), ' ') + t;
    }
    if (s.find_first_not_of(" 0") == std::string::npos) return Text<4>(" SFC");
    if (s[0] == '0') s[0] = ' ';
    return Text<4>(s);
}

void MENUSPECSFORCASTENTRY(HourFormLines& lines, char& MNUSTA) {
    auto& fs = FLDSPEC;
    auto& run = RUNSET;
    const int16_t hour_at_open = fs.IFHR;
    SpecEditor ed;
    ed.fields = kHourFields;
    ed.width = 3;
    ed.digit_first = true;
    for (auto& l : lines) l.clear_blank();
    lines[0] = io::fmt_i(fs.IFHR, 3);
    lines[1] = io::fmt_i(fs.IFHR1, 3);
    lines[2] = io::fmt_i(fs.IFHR2, 3);
    for (std::size_t i = 0; i < 3; ++i) ed.text[i] = fitted(lines[i].view(), 3);

    auto draw = [&] {
        // Later drawings take the lines from the fields.
        for (std::size_t i = 0; i < 3; ++i) lines[i] = ed.text[i];
        MNUSTA = '1';
        draw_hour_form(ed);
    };
    auto chosen = [&](const Text<4>& r) { ed.text[0] = fitted(r.view(), 3); };
    auto enter = [&] {
        for (auto& t : ed.text)
            if (t[2] == ' ') t = " " + t.substr(0, 2);
        for (std::size_t i = 0; i < 3; ++i) lines[i] = ed.text[i];
        int32_t v[3] = {};
        bool numbers = true, negative = false;
        for (std::size_t i = 0; i < 3; ++i) {
            if (!read_hour(lines[i].view(), v[i])) numbers = false;
            else if (!allowed_hour(v[i])) negative = true;
        }
        // The same first and last hour, however the fields were typed.
        const bool same = numbers && v[1] == v[2];
        if (!numbers || same || negative) {
            refuse(!numbers ? kMsgNotANumber : same ? kMsgSameHours : kMsgNegativeHour);
            for (std::size_t i = 0; i < 3; ++i) ed.show(i);
            mark(kHourFields[ed.current], false);
            ed.current = 0;
            return SpecEnter::Stay;
        }
        if (ed.text[0].find_first_not_of(' ') != std::string::npos) fs.IFHR = int16_t(v[0]);
        if (ed.text[1].find_first_not_of(' ') != std::string::npos) fs.IFHR1 = int16_t(v[1]);
        if (ed.text[2].find_first_not_of(' ') != std::string::npos) fs.IFHR2 = int16_t(v[2]);
        run.IFHR0 = fs.IFHR;
        run.IFHR10 = fs.IFHR1;
        run.IFHR20 = fs.IFHR2;
        WTSPECLN();
        if (fs.IFHR != hour_at_open) SAVLVTM(MNUSTA);
        return SpecEnter::Stored;
    };
    run_spec_form(ed, "ZLVTIME ", draw, chosen, enter,
                  [] { menu::fill(menu::kBlack, 0, 112, 536, 224); });
}

void MENUSPECSVERTICALENTRY(LevelFormLines& lines, char& MNUSTA) {
    auto& fs = FLDSPEC;
    SpecEditor ed;
    ed.fields = kLevelFields;
    ed.width = 4;
    ed.digit_first = false;
    for (auto& l : lines) l.clear_blank();
    lines[0] = io::fmt_i(fs.IFHR, 3);
    lines[1] = fs.CLVL.view();
    lines[2] = fs.CLVL1.view();
    lines[3] = fs.CLVL2.view();
    auto from_lines = [&] {
        for (std::size_t i = 0; i < 3; ++i) ed.text[i] = fitted(lines[i + 1].view(), 4);
    };
    from_lines();

    auto draw = [&] {
        for (std::size_t i = 0; i < 3; ++i) lines[i + 1] = ed.text[i];
        MNUSTA = '1';
        draw_level_form(ed, lines[0].view().substr(0, 3));
    };
    auto chosen = [&](const Text<4>& r) { ed.text[0] = r.str(); };
    auto enter = [&] {
        // Each field in the level-code form, back into the fields.
        for (std::size_t i = 0; i < 3; ++i) {
            lines[i + 1] = level_field_code(Text<4>(ed.text[i])).view();
            ed.text[i] = fitted(lines[i + 1].view(), 4);
        }
        if (lines[2].view().substr(0, 4) == lines[3].view().substr(0, 4)) {
            refuse(kMsgSameLevels);
            from_lines();  // the form starts again from its lines
            return SpecEnter::Redraw;
        }
        if (ed.text[0].find_first_not_of(' ') != std::string::npos) fs.CLVL = ed.text[0];
        if (ed.text[1].find_first_not_of(' ') != std::string::npos) fs.CLVL1 = ed.text[1];
        if (ed.text[2].find_first_not_of(' ') != std::string::npos) fs.CLVL2 = ed.text[2];
        WTSPECLN();
        return SpecEnter::Stored;
    };
    run_spec_form(ed, "ZLVLEVL ", draw, chosen, enter,
                  [] { menu::fill(menu::kBlack, 0, 102, 504, 238); });
}

}  // namespace zlv
