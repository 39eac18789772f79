// Writer of grid data files, format versions 1 and 2.
//
// A file is a chain of blocks of fixed-length records: a directory record
// (header, for version 2 the 100 grid description words, then field slots)
// followed by F-1 fields of B records each. Each field is packed as a
// running sum of quantised increments (see field_packer.h).
//
// Notation: a field holds NX x NY values, x (column) fastest, rows from the
// south (row 1 first). Every option that selects one of the format's cases
// is exposed so that tests can build fixtures of each case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gridwrite/field_packer.h"
#include "gridwrite/map_grid.h"

namespace zlv::gridwrite {

// A four-character code, blank-padded on the right ("HGHT", " 500").
using Code4 = std::array<char, 4>;
Code4 code4(std::string_view s);
std::string code_text(const Code4& c);

// Level code of a number, right-justified in four characters (500 -> " 500").
Code4 level_code(int value, char suffix = '\0');

struct Field {
    Code4 parm{};             // parameter code
    Code4 level{};            // level code (" 500", " SFC", " MSL", "  2M")
    int16_t hour = 0;         // forecast hour (-1 analysis)
    std::vector<float> values;  // NX x NY, rows south to north
    PackOptions pack;         // packing case of this field
};

// How an empty slot is written (all three read as empty).
enum class EmptySlot { Code9999, Zero, Blank };

struct FileDesc {
    int version = 2;                    // 1 or 2
    int16_t year = 2000, month = 1, day = 1, hour = 0;  // run date (UTC)
    Code4 grid_id{'0', '0', '0', 'X'};  // fourth byte: the grid letter
    std::array<int32_t, 100> gds{};     // grid description words (version 2)
    int16_t xs = 1, xe = 2, ys = 1, ye = 2;  // header bounds
    int records_per_field = 1;          // B; 1 = one record per field
    int slots = 0;                      // F incl. the header slot; 0 = choose
    EmptySlot empty_style = EmptySlot::Code9999;
    int extra_empty_slots = 0;          // with slots = 0: F = fields + 1 + this
    bool sfc_as_zeros = false;          // write level " SFC" as "0000"
    bool two_digit_year = false;        // version 1: store the year mod 100
    Code4 v1_marker{'A', 'L', 'A', 'T'};  // version 1: field placed second
    bool pad_last_block = false;        // write zero records for empty slots
    std::vector<Field> fields;
};

struct FieldReport {
    Code4 parm{}, level{};
    int16_t hour = 0;
    int32_t position = 0;      // directory position E
    int32_t first_record = 0;  // R(E)
    PackResult pack;
};

struct WriteResult {
    bool ok = false;
    std::string error;            // why the file was not written
    int32_t gsz = 0;              // GSZ of the header
    int32_t points_for_size = 0;  // P used in the size rule (version 2: >= 2000)
    int32_t nword = 0;            // code words per field
    int32_t record_length = 0;    // RL in bytes
    int32_t slots = 0;            // F
    int32_t last = 0;             // record number of the last directory record
    int32_t blocks = 0;
    std::vector<FieldReport> fields;  // in file order
};

// Sizes of the format for P grid points, B records per field and version.
struct RecordSizes {
    int32_t p = 0, gsz = 0, nword = 0, record_length = 0;
};
RecordSizes record_sizes(int32_t nx, int32_t ny, int records_per_field, int version);

// Builds the whole file in memory.
std::vector<uint8_t> build_grid_file(const FileDesc& desc, WriteResult& result);

// A file of grid g named grid_id: run of 2024-01-15 12 UTC, header bounds
// the whole grid, the grid's description words; no fields yet.
FileDesc file_for_grid(const GridDef& g, std::string_view grid_id);

// Builds the file and writes it to path; result.ok tells whether it worked.
WriteResult write_grid_file(const std::string& path, const FileDesc& desc);

}  // namespace zlv::gridwrite
