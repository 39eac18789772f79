// The fuzz entry of the settings files: the first byte picks one of the
// files the item table "DATA\FILTBL.DAT" indexes; the rest is the item
// table, a NUL byte and the settings file (without a NUL: the shipped item
// table and the whole rest as the settings file). The file's own reader
// runs on it: the user settings, the palette, the label texts, the menu
// colours (item 6, as the start-up reads it); then the items 1..20 of the
// file are positioned by POSFIL in turn and their first lines read.
// Used by the libFuzzer target (fuzz_settings_file.cpp) and the replay test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/blocks.h"
#include "control/main_program.h"
#include "control/run_state.h"
#include "control/user_settings.h"
#include "fuzz/fuzz_home.h"
#include "platform/keyboard.h"
#include "platform/listio.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/colours.h"
#include "plot/labels.h"
#include "support/settings_file.h"

namespace zlv::fuzz {

inline constexpr std::size_t kSettingsMaxInput = 1 << 16;

// The settings files of the item table: key (as the readers pass it) and path.
struct SettingsFile {
    const char* key;
    const char* path;  // below the home folder
};
inline constexpr std::array<SettingsFile, 4> kSettingsFiles{{
    {"ZLVMODE.DAT ", "USER/ZLVMODE.DAT"},
    {"PALETTE.DAT ", "USER/PALETTE.DAT"},
    {"ZLVLBL.USR  ", "USER/ZLVLBL.USR"},
    {"MNUCLR.DAT  ", "USER/MNUCLR.DAT"},
}};

inline const FuzzHome& settings_file_home() {
    static const FuzzHome home("zlv-fuzz-set-");
    static const bool ready = [] {
        const FuzzHome& h = home;
        namespace fs = std::filesystem;
        for (const char* sub : {"DATA", "USER"}) fs::create_directories(h.dir() / sub);
        std::error_code ec;
        const fs::path shipped = fs::path(ZLV_SOURCE_DIR) / "data" / "DATA";
        fs::copy_file(shipped / "MESSAGES.FTN", h.dir() / "DATA" / "MESSAGES.FTN", ec);
        if (ec) std::ofstream(h.dir() / "DATA" / "MESSAGES.FTN", std::ios::binary)
                    << std::string(77 * 400, ' ');
        plat::window_reset();
        return true;
    }();
    (void)ready;
    return home;
}

inline const std::string& shipped_item_table() {
    static const std::string t = [] {
        std::ifstream in(std::filesystem::path(ZLV_SOURCE_DIR) / "data" / "DATA" / "FILTBL.DAT",
                         std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return t;
}

inline void write_whole(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline int settings_file_one(const uint8_t* data, std::size_t size) {
    if (size < 1 || size > kSettingsMaxInput) return 0;
    const auto& home = settings_file_home();
    io::close_all();
    plat::set_home_dir(home.dir());
    plat::sys_set_fast_clock(true);
    reset_run_state();
    set_fuzz_screen();
    SCRNGEO.NROWS2 = 54;

    const SettingsFile& f = kSettingsFiles[data[0] % kSettingsFiles.size()];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    write_whole(home.dir() / "DATA" / "FILTBL.DAT",
                nul == std::string_view::npos ? std::string_view(shipped_item_table()) : rest.substr(0, nul));
    write_whole(home.dir() / f.path, nul == std::string_view::npos ? rest : rest.substr(nul + 1));
    plat::kbd_use_script(std::string(64, '\r'));

    constexpr int kUnit = 61;
    try {
        switch (data[0] % kSettingsFiles.size()) {
            case 0: {
                LoopState s;
                UserSettings u;
                read_user_settings(s, u);
                io::close(kUnit);
                break;
            }
            case 1:
                reset_colour_state();
                SETCOLR(1);
                break;
            case 2: {
                std::array<int32_t, 15> work{};
                int32_t ier = 0;
                LBINIT(work, ier);
                break;
            }
            default:
                if (io::open_text(kUnit, "USER\\MNUCLR.DAT", io::Status::Old) == io::kOk) {
                    int16_t ierr = 0;
                    POSFIL(f.key, kUnit, 6, ierr);
                    int32_t colors[2] = {0, 0};
                    if (ierr == 0) io::list_read(kUnit, {&colors[0], &colors[1]});
                    io::close(kUnit);
                }
                break;
        }
        // The items of the file positioned in turn up to the first one the
        // table refuses (each refusal is a message and a wait), the first
        // line of each read.
        io::close_all();
        if (io::open_text(kUnit, std::string("USER\\") + (f.path + 5), io::Status::Old) == io::kOk) {
            for (int16_t item = 1; item <= 20; ++item) {
                int16_t ierr = 0;
                POSFIL(f.key, kUnit, item, ierr);
                if (ierr != 0) break;
                std::string line;
                io::read_line(kUnit, line);
            }
        }
    } catch (const plat::KeySourceEnded&) {
        // More key waits than scripted keys: the run would end here.
    }
    io::close_all();
    return 0;
}

}  // namespace zlv::fuzz
