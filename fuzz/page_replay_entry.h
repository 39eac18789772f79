// The fuzz entry of the plot page replay: the input bytes are a stored page
// "PRTFIL\FUZZ.SVG". It is replayed on the window (SEEPAG), reopened
// behind the records replayed (SETPAG) and reopened after printing with its
// label store rebuilt (RSTPRT). Used by the libFuzzer target
// (fuzz_page_replay.cpp), the seed writer and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/run_state.h"
#include "fuzz/fuzz_home.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/page_replay.h"
#include "support/runlog.h"

namespace zlv::fuzz {

inline constexpr std::size_t kPageMaxInput = 1 << 18;

inline const std::filesystem::path& page_replay_home() {
    static const FuzzHome home("zlv-fuzz-page-");
    static const bool ready = [] {
        for (const char* sub : {"DATA", "PRTFIL"}) std::filesystem::create_directories(home.dir() / sub);
        write_blank_messages(home.dir());
        plat::window_reset();
        return true;
    }();
    (void)ready;
    return home.dir();
}

inline int page_replay_one(const uint8_t* data, std::size_t size) {
    if (size > kPageMaxInput) return 0;
    const auto& home = page_replay_home();
    io::close_all();
    plat::set_home_dir(home);
    plat::sys_set_fast_clock(true);
    reset_run_state();
    set_fuzz_screen();
    SETUP.CMODE = "CMND";
    {
        std::ofstream out(home / "PRTFIL" / "FUZZ.SVG", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    io::files_changed();
    io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace);
    int32_t st = 0;
    SEEPAG(Text<4>("FUZZ"), st);
    SETPAG(Text<4>("FUZZ"));
    io::close_all();
    RSTPRT(Text<4>("FUZZ"));
    io::close_all();
    return 0;
}

// One unformatted page record: its byte count, the data, the count again.
inline std::string page_record(const std::string& d) {
    std::string n(4, '\0');
    const uint32_t c = uint32_t(d.size());
    for (int k = 0; k < 4; ++k) n[std::size_t(k)] = char((c >> (8 * k)) & 0xFF);
    return n + d + n;
}

inline std::string page_pen(int16_t x, int16_t y, int16_t c, int16_t p) {
    std::string d(8, '\0');
    const int16_t v[4] = {x, y, c, p};
    for (int k = 0; k < 4; ++k) {
        d[std::size_t(2 * k)] = char(uint16_t(v[k]) & 0xFF);
        d[std::size_t(2 * k + 1)] = char((uint16_t(v[k]) >> 8) & 0xFF);
    }
    return page_record(d);
}

inline std::string page_label(const std::string& text) {
    std::string d(134, ' ');
    d[0] = char(text.size());
    d[1] = 0;
    d.replace(2, text.size(), text);
    return page_record(d);
}

// Seeds: pages of every pen code the replay knows.
inline std::vector<std::pair<std::string, std::string>> page_replay_seeds() {
    return {
        {"lines", page_pen(100, 100, 0, 3) + page_pen(200, 100, 0, 2) + page_pen(0, 3, 1, 7) +
                      page_pen(200, 300, 0, 2) + page_pen(300, 300, 0, 4)},
        {"colours", page_pen(0, 5, 2, 5) + page_pen(0, 1, 3, 6) + page_pen(0, 2, 4, 8) +
                        page_pen(0, 4, 1, 9) + page_pen(10, 10, 0, 999) + page_pen(0, 0, 0, 18)},
        {"labels", page_pen(3, 2, 0, 10) + page_label("HGHT 500 MB") + page_label("F24") +
                       page_label("VALID 12Z") + page_pen(5, 5, 0, 3)},
        {"markers", page_pen(400, 400, 7, 19) + page_pen(20, 20, 3, 20) + page_pen(40, 40, 0, 2)},
    };
}

}  // namespace zlv::fuzz
