// The fuzz entry of the program's data files: the first byte picks one of
// the files below, the rest is its content; the file's own reader runs on
// it with the run log open, so that a damaged file is named there (the
// replay test checks the line of each damage it knows). Used by the
// libFuzzer target (fuzz_data_file.cpp) and the replay test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "control/alias.h"
#include "control/main_program.h"
#include "control/run_state.h"
#include "control/user_settings.h"
#include "fuzz/fuzz_home.h"
#include "gridfile/grid_geometry.h"
#include "menus/lookup_table.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/units.h"
#include "platform/window.h"
#include "plot/map_internal.h"
#include "plot/map_layers.h"
#include "plot/map_outlines.h"
#include "sections/station_table.h"
#include "support/runlog.h"

namespace zlv::fuzz {

inline constexpr std::size_t kDataFileMaxInput = 1 << 18;

// The data files of the entry, by the first byte of an input.
enum class DataFile { WorldMap, Aliases, MapTypes, MapList, UserSettings, Stations, LookupTable };
struct DataFileRow {
    DataFile file;
    const char* path;  // below the home folder
};
inline constexpr std::array<DataFileRow, 7> kDataFiles{{
    {DataFile::WorldMap, "DATA/WORLD.MAP"},
    {DataFile::Aliases, "DATA/ALIAS.DAT"},
    {DataFile::MapTypes, "DATA/MAPTYPE.DAT"},
    {DataFile::MapList, "USER/MAPFILE.DAT"},
    {DataFile::UserSettings, "USER/ZLVMODE.DAT"},
    {DataFile::Stations, "DATA/STNID.DAT"},
    {DataFile::LookupTable, "DATA/CROS.DSP"},
}};

inline const FuzzHome& data_file_home() {
    static const FuzzHome home("zlv-fuzz-data-");
    static const bool ready = [] {
        namespace fs = std::filesystem;
        for (const char* sub : {"DATA", "USER", "GRIB"}) fs::create_directories(home.dir() / sub);
        std::error_code ec;
        const fs::path shipped = fs::path(ZLV_SOURCE_DIR) / "data";
        for (const char* f : {"DATA/MESSAGES.FTN", "DATA/FILTBL.DAT", "GRIB/GRID.DAT"})
            fs::copy_file(shipped / f, home.dir() / f, fs::copy_options::overwrite_existing, ec);
        if (!fs::exists(home.dir() / "DATA" / "MESSAGES.FTN")) write_blank_messages(home.dir());
        plat::window_reset();
        return true;
    }();
    (void)ready;
    return home;
}

// The run log of the last input (the replay test reads it).
inline std::filesystem::path data_file_log() { return data_file_home().dir() / "M.OUT"; }

inline int data_file_one(const uint8_t* data, std::size_t size) {
    if (size < 1 || size > kDataFileMaxInput) return 0;
    const auto& home = data_file_home();
    io::close_all();
    plat::set_home_dir(home.dir());
    plat::sys_set_fast_clock(true);
    reset_run_state();
    set_fuzz_screen();
    const DataFileRow& row = kDataFiles[data[0] % kDataFiles.size()];
    {
        std::ofstream out(home.dir() / row.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    io::open(kUnitRunLog, {.file = "M.OUT", .status = io::Status::Replace});
    plat::kbd_use_script(std::string(64, '\r'));
    try {
        switch (row.file) {
            case DataFile::WorldMap: {
                // A grid of 93 x 65 points on a polar stereographic
                // projection; the outline layer goes to the working folder.
                auto& geo = GRDGEO;
                geo.XMESHF = 190.5f;
                geo.ORIENF = 105.0f;
                geo.TRULTF = 60.0f;
                geo.POLEIF = 33.0f;
                geo.POLEJF = 45.0f;
                MAPCTR = {45.0f, 100.0f, 30.0f};
                const mapbg::Mapper m{1, 1, 93, 65};
                std::string refusal;
                mapbg::draw_map_file("DATA\\WORLD.MAP", mapbg::MapKind::Short, 1, m, refusal);
                if (!refusal.empty()) runlog(" MAP FILE DATA\\WORLD.MAP REFUSED (" + refusal + ")");
                PLOTMP(0.0f, 0.0f, 999);
                break;
            }
            case DataFile::Aliases:
                (void)read_alias_table();
                break;
            case DataFile::MapTypes:
                (void)find_maptype(Text<4>("P104"));
                break;
            case DataFile::MapList: {
                std::array<Text<80>, 20> names{};
                int32_t n = 0, ierr = 0;
                MAPFILEREAD(names, n, ierr);
                break;
            }
            case DataFile::UserSettings: {
                LoopState s;
                UserSettings u;
                read_user_settings(s, u);
                apply_user_settings(s, u);
                break;
            }
            case DataFile::Stations: {
                float lat = 0.0f, lon = 0.0f;
                int32_t ierr = 0;
                STLTLN(Word(" INL"), lat, lon, ierr);
                break;
            }
            case DataFile::LookupTable: {
                // The cross-section lookup window: ENTER takes the first
                // entry (after the message of a damaged table).
                MAPFILE.LDELM = int16_t(MAPFILE.DELMRK.trimmed_length());
                FormLines lines;
                for (auto& l : lines) l.clear_blank();
                MENUDISPLAYLOOKTABLE(2, 8, lines);
                break;
            }
        }
    } catch (const plat::KeySourceEnded&) {
        // More key waits than scripted keys: the run would end here.
    }
    io::close_all();
    return 0;
}

}  // namespace zlv::fuzz
