// The editing loop that the three Display forms share: the command keys of
// a form (quit, help, clear, lookup table, station lookup, enter) and what
// each does to the fields, with the form's own steps handed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "menus/form_fields.h"

namespace zlv::form {

struct DisplayForm {
    int32_t lookup_table = 1;        // MENUDISPLAYLOOKTABLE kind: 1 area, 2 cross, 3 time
    std::size_t lookup_fields = 0;   // fields handed to the lookup window and back
    int32_t station_mode = 1;        // STNIDLKUP mode: 1 one station, 2 two (4 fields each)
    std::size_t first_field = 0;     // where editing starts
    std::function<void()> take_defaults;  // the fields as the form opens (again after help)
    std::function<void()> draw;           // the whole form
    std::function<void()> erase;          // the form's area, when it is left
    std::function<void()> after_clear;    // F5: what the form sets besides blank fields
    std::function<void()> after_station;  // the fields the station lookup leaves to the form
    // ENTER: true when the fields were read and the macro handed over.
    std::function<bool()> enter;
};

// Fills the fields of ED, draws the form and runs it until it is completed
// or left with F12.
void run_display_form(FormEditor& ed, FormLines& lines, const DisplayForm& f);

}  // namespace zlv::form
