// The map cache: the outline and line layers of display areas kept in
// "MAPFIL\" and found again by area, so that a known area needs no
// rebuilding of its map background.
//
// Index "MAPFIL\MAP.IDX" (unit 27): unformatted direct records of 36 bytes,
// no header, record n describing slot n, numbers little-endian:
//   0-3   centre latitude (9999.99 marks a free slot)
//   4-7   centre longitude, west positive, within -180..180
//   8-11  north-south distance, degrees of latitude
//   12-15 projection code (the 4 characters of PROJ)
//   16-19 reference longitude ORIENW
//   20-27 map name                     28-30 extension of the slot's copies
//   31    zero                         32-35 grid key (see grid_key)
// Layer copies "MAPFIL\QCONTEMP.###" (outlines) and "MAPFIL\QCONLTLN.###"
// (lines); the extension of slot n is n - 1 in three hexadecimal digits
// ("000" for slot 1), so that every slot keeps copies of its own. The
// section layer is not cached.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zlv {

// Saves the current map: MODE 1 into slot 1, anything else into the first
// free slot or a new one. Opens the index, runs SAVMAP, closes units 27 and
// 62, and puts MENUON back as it was on entry.
void LSDMAP(int32_t MODE);

// Saves the current map into the cache; the index must be open on unit 27.
// A map already cached is not saved again (message 201).
void SAVMAP(int32_t MODE);

// Looks the current map up (ORIENW = REFLON first) and copies its layers
// back into the working folder; FOUND true when both were restored.
// Opens and closes the index itself; a missing index is no error.
void GETMAP(bool& FOUND, float REFLON);

// Deletes the layer copies of slot IREC and frees its index record; IERR 0
// done, else the status of the deletion (the record is then unchanged).
// The index must be open on unit 27.
void DELMAP(int32_t IREC, int32_t& IERR);

namespace mapcache {

inline constexpr int32_t kRecordBytes = 36;
inline constexpr int32_t kMaxSlots = 4096;  // three hexadecimal digits of extension
inline constexpr float kFreeLatitude = 9999.99f;

// The extension of the layer copies of a slot (1..kMaxSlots): "000".."FFF".
std::string slot_extension(int32_t slot);

// A key of the file grid in use (projection, its constants, the full grid
// and its description words): layers projected on one grid are not valid
// on another, even with the same centre. Never 0.
uint32_t grid_key();

// Forgets which damaged index was reported this run and what the working
// layers hold (new run, tests).
void reset_map_cache_state();

// The working layer file WORK ("QCONTEMP.OUT", "QCONLTLN.OUT") was written
// whole for the map in force (WRITTEN true), or its write failed: a save
// refuses a layer that failed or belongs to another map.
void note_layer_written(std::string_view work, bool written);
// The working layer WORK was written but lacks what was asked of it (WHY,
// for the save's refusal): a save refuses it.
void note_layer_incomplete(std::string_view work, std::string_view why);

// Layer copies above this size are not read (refused as unreadable).
inline constexpr int64_t kMaxLayerBytes = int64_t(1) << 28;

// Why the bytes of a layer copy are not a whole map layer file (records of
// 8 data bytes framed by their lengths, the end pair last); empty when
// they are.
std::string layer_file_refusal(std::span<const char> bytes);

}  // namespace mapcache

}  // namespace zlv
