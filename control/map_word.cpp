// "BSMP": change the map background file.
//
// The map name comes from the typed line as the history recorded it
// (columns 5 to 20 of record 1 of "CMDS.LST"; a "BSMP" line is not
// tokenised), or from a prompt when the line names none or the named file
// does not open. The file is only tested for existence here; the display
// area is redrawn with it by the drawing side.
//
// Blocks: RUNSET (CBUF) is the name buffer; MAPFILE (MAPPTH, MAPNAM) is
// written on success.
#include <string>

#include "common/blocks.h"
#include "common/unit_numbers.h"
#include "control/grid_words.h"
#include "control/map_word.h"
#include "gridfile/map_aux_grids.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/display_area.h"
#include "plot/pen.h"
#include "support/console.h"

namespace zlv {

namespace {

constexpr std::size_t kNameChars = 8;   // characters of a map name
constexpr std::string_view kFolder = "DATA\\";
constexpr std::string_view kPrompt = " INPUT MAP BASE FILE NAME-- ";

// Columns 5 to 20 of the first history line; empty when it cannot be read.
std::string typed_map_name() {
    std::string line;
    if (io::open_text(unit::kStartSpec, "CMDS.LST", io::Status::Old) != io::kOk) return {};
    const int st = io::read_line(unit::kStartSpec, line);
    io::close(unit::kStartSpec);
    if (st != io::kOk || line.size() < 5) return {};
    return line.substr(4, 16);
}

// Text row 0 prepared and TEXT written at its start, line not ended.
void top_row(std::string_view text) {
    BLZLVLN(0);
    CUZLVLN(0);
    plat::text_write(text);
}

}  // namespace

void BSMP_WORD(int32_t& ier) {
    auto& run = RUNSET;
    auto& map = MAPFILE;
    ier = 0;
    run.CBUF.clear_blank();
    run.CBUF = typed_map_name();

    bool asked = false;
    for (;;) {
        if (run.CBUF.blank()) {
            if (asked) break;  // an empty answer gives up: the background stays
            top_row(kPrompt);
            run.CBUF = read_console_line(kNameChars);
            asked = true;
            continue;
        }
        // The name: from the first non-blank character, 8 characters.
        const std::string_view buf = run.CBUF.view();
        const std::size_t a = buf.find_first_not_of(" \0", 0, 2);
        Text<8> name(buf.substr(a, kNameChars));
        const std::string path = std::string(kFolder) + name.trimmed() + ".MAP";

        top_row(std::string(45, ' ') + " TESTING MAP FILE " + path);
        TWAIT(-2);
        // A name with a folder part or odd characters never reaches a path.
        bool found = false;
        if (plat::is_plain_name(name.trimmed()) &&
            io::open_text(unit::kStartSpec, path, io::Status::Old) == io::kOk) {
            io::close(unit::kStartSpec);
            found = true;
        }
        if (found) {
            map.MAPPTH = path;
            map.MAPNAM = name;
            int32_t st = 0;
            SETQCN(999.0f, 999.0f, 999.0f, st);
            ier = 0;
            break;
        }
        WTZLVLN(0, "ERROR OPEN" + path);
        TWAIT(-2);  // long enough to be read before the prompt replaces it
        top_row(kPrompt);
        run.CBUF = read_console_line(kNameChars);
        asked = true;
    }
}

}  // namespace zlv
