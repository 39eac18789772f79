// Field read front doors: GETIT (read into the caller's grid, the record
// buffer after it), CHEKIT (does the field exist) and the unpacker GETIT1,
// which locates the field's records from its directory position, checks
// that the file's layout and the read window are usable, and hands the
// walk over the codes to field_unpack.
//
// Blocks: GRDFILE (IRECL, IGSZ, NENTRY, IXTRA, FNAME read; IDIRP written),
// GRDGEO (IRDWIN, ISTRID, IGRWIN), GDSCOM (IFVERS, IQPROB), FLDSPEC
// (CFLDRD written).
#include "gridfile/field_read.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/constants.h"
#include "common/unit_numbers.h"
#include "gridfile/field_search.h"
#include "gridfile/field_unpack.h"
#include "gridfile/grid_format.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "support/console.h"
#include "support/messages.h"
#include "support/runlog.h"

namespace zlv {

namespace {

namespace gf = gridfmt;
namespace up = unpack;

FieldReadStats g_stats;

// Records of the active grid file on unit 4.
class GridUnitSource final : public up::RecordSource {
public:
    int read(int64_t rec, std::span<char> buf) override {
        if (rec < 1 || rec > INT32_MAX) return io::kErrNoRecord;
        return io::read_record(unit::kGridFile, static_cast<int32_t>(rec), buf);
    }
};

std::string file_name() { return GRDFILE.FNAME.trimmed(); }

// A damaged or unreadable grid file: the reason in the run log, the file
// error on the message row.
void report_damage(std::string_view reason, int status) {
    runlog(" GETIT1: " + std::string(reason) + " - " + file_name());
    RDERR("GETIT1", file_name(), static_cast<int16_t>(status));
}

// A read window or caller's array that cannot be used.
void report_window(std::string_view reason) {
    const std::string line = " GETIT1: " + std::string(reason) + " - FIELD NOT READ";
    runlog(line);
    WTZLVLN(1, line);
}

}  // namespace

// The fields GETIT keeps for a KeptFieldReads scope, oldest first.
struct KeptFields {
    struct Field {
        Word name, level;
        int16_t fhr = 0;
        int32_t ier = 0;
        int16_t pos = 0;  // the directory position of a field read
        std::vector<float> values;
    };
    std::size_t capacity = 1;
    std::vector<Field> fields;
};

namespace {

KeptFields* g_kept = nullptr;

}  // namespace

KeptFieldReads::KeptFieldReads(std::size_t fields)
    : kept_(std::make_unique<KeptFields>()), outer_(g_kept) {
    kept_->capacity = std::max<std::size_t>(fields, 1);
    g_kept = kept_.get();
}

KeptFieldReads::~KeptFieldReads() { g_kept = outer_; }

FieldReadStats field_read_stats() { return g_stats; }
void reset_field_read_stats() { g_stats = FieldReadStats{}; }

void GETIT(const Word& NAME, std::span<float> GRID, const Word& LEVEL, int16_t FHR, int32_t& IER) {
    const auto& geo = GRDGEO;
    const auto& w = geo.IRDWIN;
    const int32_t nxo = up::kept(w[0], w[1], geo.ISTRID);
    const int32_t nyo = up::kept(w[2], w[3], geo.ISTRID);
    const auto n = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(nxo) * nyo, static_cast<int64_t>(GRID.size())));
    // The record buffer is the caller's storage after the output grid.
    const auto rest = GRID.subspan(n);
    const std::span<char> buf(reinterpret_cast<char*>(rest.data()), rest.size() * sizeof(float));
    KeptFields* kept = g_kept;
    if (kept == nullptr || GDSCOM.IQPROB == 1 || IER == kCheckOnly) {
        GETIT1(NAME, GRID.first(n), buf, nxo, nyo, LEVEL, FHR, IER);
        return;
    }
    for (const KeptFields::Field& f : kept->fields) {
        if (!(f.name == NAME && f.level == LEVEL && f.fhr == FHR)) continue;
        if (f.ier == 0 && f.values.size() != n) break;
        FLDSPEC.CFLDRD = NAME;
        IER = f.ier;
        if (f.ier == 0) {
            GRDFILE.IDIRP = f.pos;
            std::copy(f.values.begin(), f.values.end(), GRID.begin());
        }
        return;
    }
    GETIT1(NAME, GRID.first(n), buf, nxo, nyo, LEVEL, FHR, IER);
    if (IER != 0 && IER != kFieldAbsent) return;
    if (kept->fields.size() >= kept->capacity) kept->fields.erase(kept->fields.begin());
    KeptFields::Field f{NAME, LEVEL, FHR, IER, GRDFILE.IDIRP, {}};
    if (IER == 0) f.values.assign(GRID.begin(), GRID.begin() + std::ptrdiff_t(n));
    kept->fields.push_back(std::move(f));
}

void CHEKIT(const Word& NAME, std::span<float> GRID, const Word& LEVEL, int16_t FHR, int32_t& IER) {
    IER = kCheckOnly;
    GETIT1(NAME, GRID.first(std::min<std::size_t>(1, GRID.size())), {}, 1, 1, LEVEL, FHR, IER);
}

void GETIT1(const Word& NAME, std::span<float> GRID, std::span<char> BUF, int32_t NXO,
            int32_t NYO, const Word& LEVEL, int16_t FHR, int32_t& IER) {
    auto& file = GRDFILE;
    const auto& geo = GRDGEO;
    const auto& gds = GDSCOM;

    // 1-2. The search; a check only ends here.
    if (gds.IQPROB == 1) IER = kCheckOnly;
    FLDSPEC.CFLDRD = NAME;
    int16_t pos = 0;
    int32_t stat = 0;
    GETITG(FHR, LEVEL, FLDSPEC.CFLDRD, pos, stat);
    if (stat != 0) {
        IER = (stat == kInventoryReadError) ? kFieldReadError : kFieldAbsent;
        return;
    }
    file.IDIRP = pos;
    if (IER == kCheckOnly) {
        IER = 0;
        return;
    }

    // 3. The window relative to the file grid and the field's records.
    const auto& g = geo.IGRWIN;  // IS, IE, JS, JE
    const auto& w = geo.IRDWIN;  // I1, I2, J1, J2
    const int64_t nxf = int64_t{g[1]} - g[0] + 1;
    const int64_t nyf = int64_t{g[3]} - g[2] + 1;
    const int32_t f = file.NENTRY;
    if (nxf < 1 || nyf < 1 || nxf > INT32_MAX || nyf > INT32_MAX || file.IGSZ < 1 || f < 2 ||
        pos < 1) {
        report_damage("GRID BOUNDS, GSZ, SLOTS OR POSITION NOT USABLE", io::kErrRead);
        IER = kFieldReadError;
        return;
    }
    const gf::Sizes sz = gf::sizes_of(static_cast<int32_t>(nxf), static_cast<int32_t>(nyf),
                                      file.IGSZ, gds.IFVERS);
    const int32_t b = sz.b;
    const gf::Place pl = gf::place_of(pos, f, b);
    const int64_t block = static_cast<int64_t>(f - 1) * b + 1;
    const int32_t words = file.IRECL / 2;

    // 4. The location line.
    {
        std::string line = " JGNM,IGRP,NGRP,NPST,NLFT,IFL,JGL=";
        for (int64_t v : {pl.record, block, pl.h, block * pl.h, int64_t{pl.p}, int64_t{file.IRECL},
                          int64_t{words}})
            line += io::fmt_i(v, 7);
        runlog(line);
    }

    if (pl.p < 2) {
        report_damage("DIRECTORY POSITION IS A HEADER SLOT", io::kErrRead);
        IER = kFieldReadError;
        return;
    }
    if (file.IRECL != sz.recl || !gf::sizes_valid(sz)) {
        report_damage("RECORD LENGTH DOES NOT MATCH THE GRID", io::kErrRecordLength);
        IER = kFieldReadError;
        return;
    }
    const up::Layout lay{pl.record, b, file.IRECL, static_cast<int32_t>(nxf),
                         static_cast<int32_t>(nyf)};
    if (!up::layout_valid(lay)) {
        report_damage("FIELD RECORDS OUTSIDE THE FILE", io::kErrNoRecord);
        IER = kFieldReadError;
        return;
    }
    const up::Window win{w[0] - g[0] + 1, w[1] - g[0] + 1, w[2] - g[2] + 1, w[3] - g[2] + 1,
                         geo.ISTRID};
    if (!up::window_valid(lay, win) || NXO != up::kept(win.i1, win.i2, win.stride) ||
        NYO != up::kept(win.j1, win.j2, win.stride)) {
        report_window("READ WINDOW OR STRIDE OUTSIDE THE GRID");
        IER = kFieldBadWindow;
        return;
    }
    if (static_cast<int64_t>(GRID.size()) < static_cast<int64_t>(NXO) * NYO ||
        BUF.size() < static_cast<std::size_t>(file.IRECL)) {
        report_window("GRID ARRAY TOO SMALL FOR THE FIELD AND ITS RECORD BUFFER");
        IER = kFieldBadWindow;
        return;
    }

    // 5. The first record: START, V1, V2 and its code words.
    GridUnitSource src;
    gf::Packing pack;
    up::Outcome first = up::read_first(lay, BUF, src, pack);
    g_stats.records_read += first.records_read;
    if (first.fault != up::Fault::None) {
        report_damage("CANNOT READ RECORD " + std::to_string(first.record), first.io_status);
        IER = kFieldReadError;
        return;
    }

    // Packing constants that are not numbers, infinite, or increments
    // beyond the range of any value (a value above the missing threshold is
    // no datum, so no difference of two data is either) can only come from
    // damage: the field is refused rather than contoured from them. START
    // may be the missing value itself (a field without a valid point).
    const auto usable_increment = [](float v) { return std::fabs(v) <= kMissingFieldTest; };
    if (!(std::isfinite(pack.start) && usable_increment(pack.v1) && usable_increment(pack.v2) &&
          std::isfinite(pack.delta))) {
        std::string line = " GETIT1: " + NAME.str() + "/" + LEVEL.str() + "/" + io::fmt_i(FHR, 4) +
                           " RECORD " + std::to_string(lay.first_record) +
                           ": PACKING CONSTANTS NOT USABLE (START,V1,V2=";
        for (float v : {pack.start, pack.v1, pack.v2})
            line += std::isnan(v) ? " NAN" : std::isinf(v) ? (v > 0 ? " +INF" : " -INF") : io::fmt_e(v, 12, 4);
        line += ") - FIELD REFUSED - " + file_name();
        runlog(line);
        WTZLVLN(1, line);
        IER = kFieldReadError;
        return;
    }

    // 6. The field line.
    {
        std::string line = " " + NAME.str() + "/" + LEVEL.str() + "/" + io::fmt_i(file.IXTRA, 5) +
                           io::fmt_i(file.IDIRP, 5) + " V,GN/X=";
        for (float v : {pack.start, pack.v1, pack.v2}) line += io::fmt_f(v, 11, 4);
        for (int32_t v : w) line += io::fmt_i(v, 4);
        line += io::fmt_i(geo.ISTRID, 2);
        runlog(line);
    }

    // 7-8. The walk over the codes.
    const up::Outcome res = up::walk(lay, pack, win, NXO, NYO, GRID, BUF, src);
    g_stats.records_read += res.records_read;
    g_stats.codes_decoded += res.codes_decoded;
    if (res.fault == up::Fault::Read) {
        report_damage("CANNOT READ RECORD " + std::to_string(res.record), res.io_status);
        IER = kFieldReadError;
        return;
    }
    if (res.fault != up::Fault::None) {
        report_damage("CODE WORDS RUN PAST THE FIELD'S RECORDS", io::kErrRead);
        IER = kFieldReadError;
        return;
    }
    ++g_stats.fields_read;
    IER = 0;
}

}  // namespace zlv
