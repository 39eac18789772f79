/*
 * Runs a Display form as a loop over the commands the field editor returns, until quit or an
 * accepted Enter erases the form and ends it. The form's own steps come in as callbacks:
 * take_defaults, draw, erase and enter are called untested and must be set, while after_clear and
 * after_station may be empty. Around a table lookup the fields travel out and back through the
 * exchange lines.
 */
#include "menus/display_form_loop.h"

#include "common/text.h"
#include "menus/lookup_table.h"
#include "menus/station_lookup.h"
#include "support/text_viewer.h"

namespace zlv::form {

void run_display_form(FormEditor& ed, FormLines& lines, const DisplayForm& f) {
    f.take_defaults();
    f.draw();
    ed.start(f.first_field);
    for (;;) {
        switch (ed.edit()) {
            case FormCommand::Quit:
                f.erase();
                return;
            case FormCommand::Help:
                DSPFIL(0, 0, "DSP_FRM", 1);
                f.take_defaults();
                break;
            case FormCommand::ClearForm:
                ed.clear_all();
                // Comes after clear_all, so what the form sets here is not blanked again.
                if (f.after_clear) f.after_clear();
                ed.start(f.first_field);
                continue;  // the fields are redrawn; the rest of the form stands
            case FormCommand::Lookup:
                ed.to_lines(lines, f.lookup_fields);
                MENUDISPLAYLOOKTABLE(f.lookup_table, int32_t(f.lookup_fields), lines);
                ed.from_lines(lines, f.lookup_fields);
                break;
            case FormCommand::Station: {
                int32_t mode = f.station_mode;
                Text<2> key;
                const std::size_t count = 4 * std::size_t(f.station_mode);
                STNIDLKUP(mode, lines, key);
                // Blank lines: no station found, or the lookup was left.
                // What the user typed stays in the fields then.
                bool found = false;
                for (std::size_t k = 0; k < count && k < lines.size(); ++k)
                    found = found || !lines[k].blank();
                if (found) {
                    ed.from_lines(lines, count);
                    if (f.after_station) f.after_station();
                }
                break;
            }
            case FormCommand::Enter:
                if (f.enter()) {
                    f.erase();
                    return;
                }
                break;  // redrawn, edited again
        }
        // Help, both lookups and a refused Enter arrive here, their break leaving only the switch.
        f.draw();
        ed.start(f.first_field);
    }
}

}  // namespace zlv::form
