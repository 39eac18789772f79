// The registry of logical unit numbers: every file is opened on its
// owner's fixed unit.
#pragma once

namespace zlv::unit {

inline constexpr int kConsoleOut = -1;      // console output
inline constexpr int kKeyboardLine = -4;    // keyboard line input
inline constexpr int kGridFile = 4;         // the open grid file
inline constexpr int kMessages = 18;        // "DATA\MESSAGES.FTN"
inline constexpr int kMapAux = 23;          // "MPFLTN.DAT" (open for the run)
inline constexpr int kCmdLog = 24;          // "CMDS.OUT" (open for the run)
inline constexpr int kRunLog = 25;          // "M.OUT" (open for the run)
inline constexpr int kMacro = 26;           // the macro file being run
inline constexpr int kShortText = 27;       // short-lived text files, word scratch file
inline constexpr int kGridDirectory = 29;   // "GRIDRCTY.DAT" (open for the run)
inline constexpr int kGridGds = 30;         // "GRIDGDS.DAT" (open for the run)
inline constexpr int kStartSpec = 31;       // "USER\INITGRID.SPC", "CMDS.LST", probes
inline constexpr int kHistoryCopy = 32;     // "CMDS.CPY"
inline constexpr int kAliasScratch = 33;    // alias scratch table
inline constexpr int kAliasFiles = 34;      // "DATA\ALIAS.DAT", "USER\ALIAS.USR"
inline constexpr int kStations = 37;        // "DATA\STNID.DAT"
inline constexpr int kProductList = 51;     // product list, palette
inline constexpr int kProductCommands = 52; // product command list
inline constexpr int kPageNames = 59;       // page names
inline constexpr int kLists = 60;           // "CURRLEV.DSP", "CURRTIM.DSP", short-lived files
inline constexpr int kStartup = 61;         // start-up files, grid file probe, help menu, tables
inline constexpr int kEndRecord = 62;       // "MTHSPECS.DAT", "MACROS\0000.CMD", map cache work
inline constexpr int kLabelStore = 63;      // label store
inline constexpr int kGridListing = 69;     // grid listing
inline constexpr int kItemTable = 71;       // "DATA\FILTBL.DAT"
inline constexpr int kLevelNames = 72;      // "GRIB\GRIBLEVL.DAT"
inline constexpr int kPlotPage = 85;        // the plot page being recorded
inline constexpr int kGridScratch = 97;     // the unnamed grid scratch file
inline constexpr int kExtraDirectory = 291; // "EXTRA.GRD"
inline constexpr int kGridDump = 299;       // "GRIDS.OUT"
inline constexpr int kLabelTemp = 661;      // "ZLVLBL.TMP"
inline constexpr int kLabelLog = 698;       // label log "ZLVLBL.GRD"
inline constexpr int kMapLayers = 946;      // map layer files
inline constexpr int kHelpAndMaps = 1945;   // help texts and map outline files

}  // namespace zlv::unit
