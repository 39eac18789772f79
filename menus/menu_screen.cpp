// The menu screen's shared pieces: key reading, drawing helpers, the help
// row variants, the menu bar and the hot-key alphabet.
//
// Blocks: SCRNGEO (MAXX, MAXY) is read, through support/screen_paint.h.
#include "menus/menu_screen.h"

#include <array>
#include <utility>

#include "support/messages.h"

namespace zlv {

namespace menu {

Key read_key() {
    Key k;
    DIRIKEYS(k.code, k.ext);
    return k;
}

void clear_help_row() { fill(kBlack, 1, 0, max_x(), kHelpRowBottom); }

// From x 0: the menus draw nothing in that column, but console messages
// (text rows from column 1) do, and would leave a sliver of their first
// letters beside every window.
void erase_window_area() { fill(kBlack, 0, kWindowTop, max_x(), max_y() - 14); }

void refuse_without_file() {
    constexpr int16_t kMsgNoFileYet = 142;
    WRTMSG(3, kMsgNoFileYet, 12, 1, 0, "", 0);
}

int hot_key_line(const Key& key, std::span<const char, 36> alphabet) {
    if (key.ext != 0) return 0;
    int c = key.code;
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    for (std::size_t k = 0; k < alphabet.size(); ++k)
        if (int(uint8_t(alphabet[k])) == c) return int(k) + 1;
    return 0;
}

void run_drop_down(const std::function<void()>& draw, const std::function<DropKey(const Key&)>& key,
                   const std::function<bool()>& form) {
    bool wait_for_key = true;  // the window opens waiting for a key
    for (;;) {
        draw();
        bool form_now = !wait_for_key;
        wait_for_key = false;
        bool redraw = false;
        while (!form_now && !redraw) {
            switch (key(read_key())) {
                case DropKey::Ignore: break;
                case DropKey::Leave: return;
                case DropKey::Open: form_now = true; break;
                case DropKey::RedrawOpen: redraw = true; break;
                case DropKey::RedrawWait:
                    redraw = true;
                    wait_for_key = true;
                    break;
            }
        }
        if (form_now) {
            if (form()) return;
            wait_for_key = true;
        }
    }
}

}  // namespace menu

namespace {

using namespace menu;

// One help-row variant: the key names (yellow), the words (white) and the
// red boxes under the words (x from-to, y 0 to 14). Both texts start at
// (16, 1); their blanks line the words up with their boxes.
struct HelpRow {
    std::string_view keys;
    std::string_view words;
    std::pair<int, int> boxes[7];  // unused entries {0, 0}
};

const HelpRow kHelpRows[12] = {
    // 1: menu bar
    {"F1      ENTER", "  Help       Select", {{32, 64}, {120, 168}}},
    // 2: File and Specs windows
    {"F1      F12      ENTER", "  Help     Quit       Select", {{32, 64}, {104, 136}, {192, 240}}},
    // 3: file lists
    {"F1      F12      ENTER        PgUp           PgDn",
     "  Help     Quit       Select      Prev Page      Nxt Pg",
     {{32, 64}, {104, 136}, {192, 240}, {288, 360}, {408, 456}}},
    // 4: text viewer
    {"F12      PgUp           PgDn", "   Quit      Frst Page      Nxt Page",
     {{40, 72}, {120, 192}, {240, 304}}},
    // 5: Products category list
    {"F1      F12      ENTER        F9         PgUp           PgDn",
     "  Help     Quit       Select    Command      Prev Page      Nxt Page",
     {{32, 64}, {104, 136}, {192, 240}, {272, 328}, {376, 448}, {496, 560}}},
    // 6: Products product list
    {"F1      F12          ENTER        F2         F3          F9",
     "  Help     Category       Select    Overlay    Printopt    Command",
     {{32, 64}, {104, 168}, {224, 272}, {304, 360}, {392, 456}, {488, 544}}},
    // 7: a form row no window uses
    {"F1      F12      ENTER     F5          F6            F9",
     "  Help     Quit       Set    Clr Form    Clr Field     Lookup",
     {{32, 64}, {104, 136}, {192, 216}, {248, 312}, {344, 416}, {456, 504}}},
    // 8: hour and level forms
    {"F1      F12      ENTER     F6            F9",
     "  Help     Quit       Set    Clr Field     Lookup",
     {{32, 64}, {104, 136}, {192, 216}, {248, 320}, {360, 408}}},
    // 9: Display window
    {"F1      F12      F2             ENTER", "  Help     Quit    Change Mode       Define",
     {{32, 64}, {104, 136}, {168, 256}, {312, 360}}},
    // 10: Display entry forms
    {"F1      F12      ENTER     F5          F6            F9        F11",
     "  Help     Quit       Set    Clr Form    Clr Field     Lookup     StnID",
     {{32, 64}, {104, 136}, {192, 216}, {248, 312}, {344, 416}, {456, 504}, {544, 584}}},
    // 11: lookup tables
    {"F1      F12      ENTER        F7        F8        PgUp           PgDn",
     "  Help     Quit       Select    Delete    Insert      Prev Page      Nxt Page",
     {{32, 64}, {104, 136}, {192, 240}, {272, 320}, {352, 400}, {448, 520}, {568, 632}}},
    // 12: station identifier lookup
    {"F12      ENTER      F5          F6", "   Quit       Save    Clr Form    Clr Field",
     {{40, 72}, {128, 160}, {192, 256}, {288, 360}}},
};

// The bar's item boxes (x from-to, y 14 to 28) and hot letters, File .. Exit.
struct BarItem {
    int x1, x2;
    char letter;
};
constexpr BarItem kBarItems[6] = {{8, 40, 'F'},     {56, 120, 'P'},  {136, 176, 'S'},
                                  {192, 248, 'D'},  {264, 328, 'C'}, {336, 368, 'E'}};
// The rest of the names, drawn over the letters with a transparent background.
constexpr std::string_view kBarNames = " ile   roducts   pecs   isplay   ommand   xit";

}  // namespace

void DRAWLINEONE(int16_t n) {
    clear_help_row();
    if (n < 1 || n > 12) return;
    const HelpRow& row = kHelpRows[n - 1];
    text_at(kYellow, 16, 1, row.keys);
    for (auto [x1, x2] : row.boxes)
        if (x2 > 0) fill(kRed, x1, 0, x2, kHelpRowBottom);
    text_at(kWhite, 16, 1, row.words);
}

void DRAWLINETWO(int16_t n) {
    if (n < 1 || n > 6) return;
    fill(kBlue, 1, kBarTop, max_x(), kBarBottom);
    const BarItem& sel = kBarItems[n - 1];
    fill(kBoxColour, sel.x1, kBarTop, sel.x2, kBarBottom);
    for (int i = 0; i < 6; ++i) {
        const BarItem& it = kBarItems[i];
        text_at(i == n - 1 ? kBlue : kHotLetter, it.x1, 16, std::string_view(&it.letter, 1));
    }
    text_at(kWhite, 8, 16, kBarNames);
}

void BUILDALFNUMARRAY(std::span<char, 36> keys) {
    for (int k = 0; k < 26; ++k) keys[std::size_t(k)] = char('A' + k);
    for (int k = 0; k < 9; ++k) keys[std::size_t(26 + k)] = char('1' + k);
    keys[35] = '0';
}

}  // namespace zlv
