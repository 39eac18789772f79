// Test helpers for the menu forms and windows: key bytes as DIRIKEYS reads
// them, a home folder with numbered messages ("MESSAGE n") whose echo is
// captured, the hemisphere letters, and readers of files and records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "menus/form_fields.h"
#include "platform/keyboard.h"
#include "tests/support/console_fixture.h"

namespace zlv::test {

// An extended key: 0 and its code.
inline std::string ext(int code) { return std::string(1, '\0') + char(code); }
inline const std::string kF1 = ext(59), kF2 = ext(60), kF5 = ext(63), kF6 = ext(64),
                         kF7 = ext(65), kF8 = ext(66), kF9 = ext(67), kF11 = ext(133),
                         kF12 = ext(134), kUp = ext(72), kDown = ext(80), kLeft = ext(75),
                         kRight = ext(77), kPgUp = ext(73), kPgDn = ext(81);
inline const std::string kEnter = "\r", kTab = "\t";
// What a message that waits takes: ENTER, then the one further key it reads.
inline const std::string kAck = "\r ";

// The lines of a text file.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Exchange lines from up to eight texts.
inline FormLines form_lines(const std::vector<std::string>& texts) {
    FormLines l;
    for (auto& x : l) x.clear_blank();
    for (std::size_t i = 0; i < texts.size() && i < l.size(); ++i) l[i] = texts[i];
    return l;
}

// Console set-up for the forms: messages "MESSAGE n", N S E W letters,
// the console echo captured.
class FormsTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        home.write_numbered_messages(300);
        LBLCOM.CHEMI = {Text<1>("N"), Text<1>("S"), Text<1>("E"), Text<1>("W")};
        MAPFILE.LDELM = int16_t(MAPFILE.DELMRK.trimmed_length());
        std::filesystem::create_directories(home.dir() / "MACROS");
        std::filesystem::create_directories(home.dir() / "HELP");
    }
    // Text row (0-based) of the window that holds TEXT from column 1 or 2
    // (where the menu messages are written); -1 when none does.
    int row_with(const std::string& text) const {
        const int rows = (SCRNGEO.MAXY + 1) / plat::kCellH;
        for (int r = 0; r < rows; ++r)
            if (screen().row_text(r, 1, 80).find(text) != std::string::npos) return r;
        return -1;
    }
    // Runs F with KEYS, which end while a message waits for ENTER; true
    // when "MESSAGE n" (then INSERT) is on the screen at that moment.
    template <class F>
    bool shows_message(const std::string& keys, int n, const std::string& insert, F f) {
        plat::kbd_use_script(keys);
        bool ended = false;
        try {
            f();
        } catch (const plat::KeySourceEnded&) {
            ended = true;
        }
        std::string text = "MESSAGE " + std::to_string(n);
        if (!insert.empty()) text += " " + insert;
        return ended && row_with(text) >= 0;
    }
};

}  // namespace zlv::test
