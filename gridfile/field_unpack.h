// The walk over the codes of one packed field: the reconstruction of its
// values as running sums, for a read window thinned by a stride.
//
// Notation: i columns 1..NXF (fastest), j rows 1..NYF from the first row
// stored; the window I1..I2, J1..J2 counts in these numbers. The codes run
// two per 16-bit word from word 7 of the field's first record, then through
// all words of its further records.
//
// The records come from a RecordSource, so that the same walk serves the
// grid file on its unit and bytes held in memory (the fuzz target).
#pragma once

#include <cstdint>
#include <span>

#include "gridfile/grid_format.h"

namespace zlv::unpack {

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads record rec (1-based) into buf (buf.size() bytes); 0 or a status.
    virtual int read(int64_t rec, std::span<char> buf) = 0;
};

struct Layout {
    int64_t first_record = 0;  // R(E)
    int32_t b = 1;             // records per field
    int32_t recl = 0;          // record length in bytes
    int32_t nxf = 0, nyf = 0;  // file grid
};

struct Window {
    int32_t i1 = 1, i2 = 1, j1 = 1, j2 = 1;  // within the file grid, inclusive
    int32_t stride = 1;
};

enum class Fault {
    None,
    Read,        // the record source failed (io_status)
    PastField,   // the codes run past the field's B records
    BadLayout,   // record length, B or grid unusable
    BadWindow,   // window outside the grid, stride below 1, output too small
    SmallBuffer  // the record buffer is shorter than a record
};

struct Outcome {
    Fault fault = Fault::None;
    int io_status = 0;
    int64_t record = 0;         // record concerned by a fault
    int64_t records_read = 0;
    int64_t codes_decoded = 0;
};

// Points a window keeps along one axis: (b - a) div stride + 1.
inline int32_t kept(int32_t a, int32_t b, int32_t stride) {
    return (stride >= 1 && b >= a) ? (b - a) / stride + 1 : 0;
}

bool layout_valid(const Layout& lay);
bool window_valid(const Layout& lay, const Window& win);

// Reads the field's first record into buf and decodes START, V1, V2 and
// the code base.
Outcome read_first(const Layout& lay, std::span<char> buf, RecordSource& src,
                   gridfmt::Packing& pack);
// Walks the codes (buf still holding the first record) and stores the
// window's values, NXO x NYO, in out. Rows outside the window cost only
// their first code; columns right of the window none; the walk ends after
// the last stored row.
Outcome walk(const Layout& lay, const gridfmt::Packing& pack, const Window& win, int32_t nxo,
             int32_t nyo, std::span<float> out, std::span<char> buf, RecordSource& src);

}  // namespace zlv::unpack
