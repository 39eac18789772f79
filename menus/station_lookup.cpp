// The station lookup window. Each identifier field holds four characters;
// in mode 2 a full left field passes typing on to the right one. The table
// is read line by line in its fixed columns, every line of it.
#include "menus/station_lookup.h"

#include <array>
#include <string>

#include "common/unit_numbers.h"
#include "menus/menu_screen.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "sections/station_table.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

// The lists of the Specs forms use this unit too, so every way out after a successful open closes
// it.
constexpr int kTableUnit = unit::kLists;  // 60
constexpr char kTableFile[] = "DATA\\STNID.DAT";

constexpr int16_t kMsgCannotOpen = 2;
constexpr int16_t kMsgCannotRead = 68;
constexpr int16_t kMsgNotFound = 139;
constexpr int16_t kMsgSameStations = 140;

constexpr int16_t kMessageRow = 3;  // the menu message row of WRTMSG and CLRMSG

// The length travels separately from the text, so an empty insert goes out with length 0.
void menu_message(int16_t msg, std::string_view insert) {
    WRTMSG(kMessageRow, msg, 12, 1, 1, insert, int16_t(insert.size()));
}

std::string status_insert(int st) {
    return std::string(kTableFile) + " STNIDLKUP " + io::fmt_i(st, 4);
}

// The entry window's fields: one (mode 1) or left and right (mode 2).
struct Layout {
    std::array<form::FieldBox, 2> box;
    int nfields;
};
// Any mode other than 2 gets the single field. Its box is entered twice only to fill the array;
// nfields = 1 keeps the loops off the second copy.
Layout layout_for(int32_t mode) {
    if (mode == 2) return {{form::FieldBox{28, 36, 4}, form::FieldBox{28, 42, 4}}, 2};
    return {{form::FieldBox{32, 20, 4}, form::FieldBox{32, 20, 4}}, 1};
}

}  // namespace

void STNIDLKUP(int32_t& mode, FormLines& lines, Text<2>& key) {
    // Blanked before anything can fail, because blank lines are how the caller sees that no
    // position came back.
    for (FormLine& l : lines) l.clear_blank();
    key.clear_blank();
    std::array<Word, 2> ids{Word::blanks(), Word::blanks()};
    const Layout lay = layout_for(mode);
    const bool two = lay.nfields == 2;

    menu::clear_help_row();
    DRAWLINEONE(12);
    if (two)
        menu::text_at(menu::kWhite, 8, 436, "Type left and right Station IDs:");
    else
        menu::text_at(menu::kWhite, 8, 498, "Type Station ID:");
    for (int f = 0; f < lay.nfields; ++f) form::draw_field(lay.box[std::size_t(f)], "    ");

    // Opened before the first key is read, so a missing table is reported before the user types
    // anything.
    int st = io::open_text(kTableUnit, kTableFile, io::Status::Old);
    if (st != io::kOk) {
        menu_message(kMsgCannotOpen, status_insert(st));
        return;
    }

    int active = 0;
    std::size_t place = 0;
    // Moves typing to the start of field f. The old field is unmarked before active changes. The
    // text of f stays, so new characters replace it one by one: "KD" followed by a typed "X" shows
    // "XD".
    auto activate = [&](int f) {
        form::mark_field(lay.box[std::size_t(active)], false);
        active = f;
        place = 0;
        form::mark_field(lay.box[std::size_t(active)], true);
    };
    auto show = [&](int f) { form::draw_field(lay.box[std::size_t(f)], ids[std::size_t(f)].view()); };
    auto blank_all = [&] {
        for (int f = 0; f < lay.nfields; ++f) {
            ids[std::size_t(f)].clear_blank();
            show(f);
        }
    };
    activate(0);

    for (;;) {
        const menu::Key k = menu::read_key();
        if (k.is(menu::kF12)) {
            if (two)
                menu::fill(menu::kBlack, 0, 425, 400, 451);
            else
                menu::fill(menu::kBlack, 0, 490, 400, 520);
            io::close(kTableUnit);
            return;
        }
        if (k.is(menu::kF5)) {
            blank_all();
            activate(0);
            continue;
        }
        if (k.is(menu::kF6)) {
            ids[std::size_t(active)].clear_blank();
            show(active);
            place = 0;
            continue;
        }
        if (k.ext != 0) continue;  // other extended keys are never typed
        // Tab goes from left to right; from the right field it blanks both and starts over at the
        // left. With a single field it does nothing.
        if (k.code == form::kTab) {
            if (!two) continue;
            if (active == 0) {
                activate(1);
            } else {
                blank_all();
                activate(0);
            }
            continue;
        }
        if (k.code != menu::kEnter) {
            if (k.code < 32 || k.code > 126) continue;
            // Reached in the right or the single field, where place stays at 4 and further
            // characters are dropped until F5, F6 or Tab.
            if (place >= 4) continue;  // a field holds four characters
            ids[std::size_t(active)][place++] = char(k.code);
            show(active);
            // Typing "AAAABBBB" therefore fills both fields without a Tab.
            if (place >= 4 && two && active == 0) activate(1);
            continue;
        }

        // ENTER: look the identifiers up.
        if (ids[0].blank() || (two && ids[1].blank())) {
            if (two) activate(1);
            continue;
        }
        std::array<Word, 2> want{};
        for (int f = 0; f < lay.nfields; ++f) {
            // The search key is built in a separate copy, so ids keeps the characters as typed.
            want[std::size_t(f)] = station_key(ids[std::size_t(f)]);
            UPRCS1(std::span<char>(want[std::size_t(f)].c), 4);
        }
        // With one field the second flag starts true, so the loop below waits for the first
        // station only.
        std::array<bool, 2> found{false, !two};
        std::array<float, 2> lat{}, lon{};
        std::string line;
        bool failed = false;
        // Reading stops once each wanted station is found; a damaged line counts as a failure only
        // when it comes before that point.
        while (!(found[0] && found[1])) {
            st = io::read_line(kTableUnit, line);
            // The end of the table is no failure: a flag still false leads to the not-found
            // message.
            if (st == io::kEof) break;
            Word id;
            float la = 0.0f, lo = 0.0f;
            if (st != io::kOk || !read_station_line(line, id, la, lo)) {
                failed = true;
                // The line was read but its columns did not convert, so the good read status is
                // replaced by an error code for the message.
                if (st == io::kOk) st = io::kErrConvert;
                break;
            }
            for (int f = 0; f < lay.nfields; ++f) {
                const std::size_t i = std::size_t(f);
                // The first line with a given identifier wins over later duplicates. Both fields
                // are tested against each line, so two equal identifiers are satisfied by the same
                // line and are refused after the loop.
                if (!found[i] && id == want[i]) {
                    found[i] = true;
                    lat[i] = la;
                    lon[i] = lo;
                }
            }
        }
        if (failed) {
            io::close(kTableUnit);
            menu_message(kMsgCannotRead, status_insert(st));
            return;
        }
        if (!(found[0] && found[1])) {
            io::rewind(kTableUnit);
            menu_message(kMsgNotFound, "");
        } else if (two && want[0] == want[1]) {
            // Equality is judged on the converted search keys, not on the characters typed.
            menu_message(kMsgSameStations, "");
        } else {
            // The exchange texts count west as positive, so the table's longitude changes sign:
            // -77.5 is passed as 77.5. The last argument is the zero-based first line, 0 for the
            // left or only station and 4 for the right.
            form::put_position_texts(lat[0], -lon[0], lines, 0);
            if (two) form::put_position_texts(lat[1], -lon[1], lines, 4);
        }
        // One complete ENTER ends the window whatever the outcome; a refused entry is not offered
        // again here.
        io::close(kTableUnit);
        // The menu message row, where the messages above are written; the
        // legacy row 0 of the 25-row model would be the menu bar's.
        CLRMSG(kMessageRow);
        return;
    }
}

}  // namespace zlv
