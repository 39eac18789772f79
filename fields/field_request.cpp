// The field request layer: GRDGET with its operator passes, the single
// fetch that picks a stored read or a derivation, GETLVL, the failure
// report and the label-log line.
#include "fields/field_request.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/blocks.h"
#include "common/blocks_grid.h"
#include "common/blocks_plot.h"
#include "common/constants.h"
#include "diagnostics/grid_operators.h"
#include "fields/derived_fields.h"
#include "fields/display_state.h"
#include "fields/isentropic_interp.h"
#include "fields/stability_indices.h"
#include "gridfile/field_read.h"
#include "platform/listio.h"
#include "platform/units.h"
#include "platform/window.h"
#include "support/console.h"
#include "support/runlog.h"

namespace zlv {

namespace {

constexpr int kUnitLabelLogFile = 698;  // "ZLVLBL.GRD", opened by the label system

// Picture identifiers remembered when LLBREC was last found clear.
struct LabelMemory {
    // Both start at 0 and are compared as a pair with ILBID1 and ILBID2 of LBLIDS at the end of
    // GRDGET.
    int32_t id1 = 0, id2 = 0;
};
LabelMemory g_label_memory;

// How one fetch ended.
enum class Outcome {
    Ok,          // plane k holds the field
    Failed,      // report "NOT FOUND", drop the operators
    QuietAbort,  // "THTE" absent: return the status with no side effects
    Isentropic,  // the isentropic service failed and has been reported
};

// A default-constructed Fetch means success, so returning {} tells the caller that plane k is
// ready. On failure GRDGET hands status back as IER.
struct Fetch {
    Outcome outcome = Outcome::Ok;
    int32_t status = 0;
    bool celsius = false;  // the result is already in degrees Celsius
};

// These codes are tested before the stored read, so stored_or_derived sends them to MIXR and does
// not try GETLVL for them itself.
constexpr std::array<std::string_view, 11> kMoistureCodes = {
    "SPFH", "LVAP", "DPDP", "WBPT", "SVPR", "MIXR", "SMIX", "SDEF", "DWPT", "RELH", "VAPR"};

// Consulted only after GETLVL has failed, so a stored field of the same name wins over the
// computed index.
constexpr std::array<std::string_view, 40> kStabilityCodes = {
    "THLF", "TELF", "THCC", "TECC", "BRCH", "TELP", "THLC", "TELC", "HEQL", "MPCL",
    "DLCL", "THLP", "HLFC", "PEQL", "TEQL", "DEQL", "MLCL", "PLFC", "TLFC", "DLFC",
    "HLPL", "PLCL", "HLCL", "TLCL", "CNEG", "PLPL", "TLPL", "DLPL", "CPOS", "PCCL",
    "TCCL", "HCCL", "KINX", "TOTL", "VTOT", "CTOT", "LNDX", "LIFT", "SWET", "SHOW"};

// Codes that isentropic() requests from MAKTHT directly. DWPT and RELH are absent because they are
// built there from MIXR, PRES and TEMP.
constexpr std::array<std::string_view, 7> kIsentropicCodes = {"UGRD", "VGRD", "PSYM", "HGHT",
                                                              "PRES", "TEMP", "MIXR"};

template <std::size_t N>
bool is_one_of(const Word& w, const std::array<std::string_view, N>& list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view s) { return w == s; });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A size that is zero or negative gives 0 points, which makes plane() return an empty span and
// fetch() fail before anything is read.
std::size_t points(int32_t nx, int32_t ny) {
    if (nx <= 0 || ny <= 0) return 0;
    return std::size_t(nx) * std::size_t(ny);
}

// Plane k (1-based) of GRID with everything after it; empty when the
// plane does not fit in GRID.
std::span<float> plane(std::span<float> grid, int k, std::size_t n) {
    // With n = 100, plane 3 starts at offset 200 and needs a GRID of at least 300 values. The span
    // runs on to the end of GRID because the reader uses the space behind the plane as its record
    // buffer.
    const std::size_t off = std::size_t(k - 1) * n;
    if (n == 0 || off + n > grid.size()) return {};
    return grid.subspan(off);
}

// The grid operators take their index bounds as int16, so a larger size is held at the limit
// instead of wrapping: 40000 becomes 32767.
int16_t clip16(int32_t v) {
    return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                       std::numeric_limits<int16_t>::max()));
}

bool plan_view() { return SECTN.NLEV == 1 && SECTN.NTIMES == 1; }

void clear_top_row() {
    BLZLVLN(0);
    CUZLVLN(0);
}

// GADDC over the whole grid of plane p (values above 1E25 become 1E30).
void add_constant(std::span<float> p, float c, int32_t nx, int32_t ny) {
    GADDC(p, p, c, nx, ny, 1, clip16(nx), 1, clip16(ny));
}

void multiply_constant(std::span<float> p, float c, int32_t nx, int32_t ny) {
    GMULTC(p, p, c, nx, ny, 1, clip16(nx), 1, clip16(ny));
}

// OUT := A + B (sign >= 0) or A - B (sign < 0), whole grid.
void sum_or_difference(std::span<const float> a, std::span<const float> b, std::span<float> out,
                       int16_t sign, int32_t nx, int32_t ny) {
    // OUT may be the same plane as B. GRDGET relies on this by passing the second operand as A and
    // the first as both B and OUT, which yields second minus first in place.
    GSUMDF(a, b, out, sign, nx, ny, 1, clip16(nx), 1, clip16(ny));
}

// Saturation vapour pressure (hPa) of the relative-humidity formula, x in K.
double es_kelvin(double x) { return std::exp(26.66082 - 0.009137902 * x - 6106.396 / x); }

// Holds the grid, its size and the quiet flag for one GRDGET call. Level, hour and plane are
// passed to each fetch, so a derivation can request its inputs through the same object without
// touching the operators in FLDSPEC.
class Requester {
public:
    Requester(std::span<float> grid, int32_t nx, int32_t ny, bool quiet)
        : grid_(grid), nx_(nx), ny_(ny), n_(points(nx, ny)), quiet_(quiet) {}

    // One fetch of code C at level L and hour H into plane k.
    Fetch fetch(const Word& c, const Word& l, int32_t h, int k);

private:
    Fetch stored_or_derived(const Word& c, const Word& l, int32_t h, int k);
    // EARLIER is the status of the step that failed before this fallback; it is handed back when
    // the isentropic route cannot supply the code either.
    Fetch isentropic(const Word& c, const Word& l, int32_t h, int k, int32_t earlier);
    Fetch nested_input(const Word& c, const Word& l, int32_t h, int k);
    void to_celsius(std::span<float> p) { add_constant(p, -273.16f, nx_, ny_); }

    std::span<float> grid_;
    int32_t nx_, ny_;
    std::size_t n_;
    bool quiet_;
};

// A status of 0 is replaced by kFieldAbsent, so a failed fetch cannot reach the caller of GRDGET
// looking like success.
Fetch failed(int32_t status) { return {Outcome::Failed, status == 0 ? kFieldAbsent : status}; }

Fetch Requester::fetch(const Word& c, const Word& l, int32_t h, int k) {
    std::span<float> pk = plane(grid_, k, n_);
    if (pk.empty()) {
        runlog(" GRDGET: NO ROOM ON THE GRID STACK FOR " + c.str() + " AT " + l.str());
        return failed(kFieldBadWindow);
    }
    // Stored temperatures are kelvin; "TEMP" and "DWPT" are handed out in
    // degrees Celsius, "TMPK" (read as "TEMP") stays in kelvin.
    Fetch f = stored_or_derived(c, l, h, k);
    // The test uses the requested code, not the name read, so TMPK stays in kelvin. The celsius
    // flag prevents a second subtraction on a dew point that DPTEMP already gave in Celsius: 10
    // would otherwise become -263.16.
    if (f.outcome == Outcome::Ok && !f.celsius && (c == "TEMP" || c == "DWPT")) to_celsius(pk);
    return f;
}

// The order of the cases matters: the H levels, THTA and the moisture codes return before the
// stored read, and the derivations below it mostly depend on its status in ier.
Fetch Requester::stored_or_derived(const Word& c, const Word& l, int32_t h, int k) {
    std::span<float> pk = plane(grid_, k, n_);
    const Word rd = c == "TMPK" ? Word("TEMP") : c;
    int32_t ier = 0;

    // 1. Constant-height levels.
    if (l[0] == 'H') {
        // This call takes the whole grid and the plane number, unlike the others here, which take
        // the span starting at plane k.
        GETCONSTHGHT(rd, grid_, k, nx_, ny_, l, h, ier);
        return ier == 0 ? Fetch{} : failed(ier);
    }
    // 2. Potential temperature.
    if (c == "THTA") {
        THETA(pk, nx_, ny_, l, h, ier);
        return ier == 0 ? Fetch{} : failed(ier);
    }
    // 3. The moisture family.
    if (is_one_of(c, kMoistureCodes)) {
        MIXR(pk, nx_, ny_, l, h, c, ier);
        if (ier != 0 && l[0] == 'I') return isentropic(c, l, h, k, ier);
        return ier == 0 ? Fetch{} : failed(ier);
    }
    // 4. A stored field, with the derivations that stand in for it.
    GETLVL(rd, pk, nx_, ny_, l, h, ier);
    // CAPE and CINH missing at the requested level are tried once more at the surface. GETLVL
    // leaves that level in CLVL, which GRDGET restores when it finishes.
    if ((c == "CAPE" || c == "CINH") && ier != 0) {
        ier = 0;
        GETLVL(rd, pk, nx_, ny_, Word(" SFC"), h, ier);
    }
    if (ier != 0 && c == "THTE") return {Outcome::QuietAbort, ier};
    if (ier != 0 && c == "VTMK") {
        // The inputs occupy planes k+1 to k+3, so a fetch into plane 3 needs room through plane 6
        // at least. They are read in ascending order because the reader's buffer lies behind the
        // plane being read and would overwrite an input already stored there.
        Fetch t = nested_input(Word("TEMP"), l, h, k + 1);
        if (t.outcome != Outcome::Ok) return t;
        Fetch p = nested_input(Word("PRES"), l, h, k + 2);
        if (p.outcome != Outcome::Ok) return p;
        Fetch td = nested_input(Word("DWPT"), l, h, k + 3);
        if (td.outcome != Outcome::Ok) return td;
        // Clears the status of the failed read, which would otherwise still be in ier when the
        // derivation is entered.
        ier = 0;
        CALCVTEMP(pk, plane(grid_, k + 1, n_), plane(grid_, k + 2, n_), nx_, ny_, ier,
                  plane(grid_, k + 3, n_));
    } else if (ier != 0 && is_one_of(c, kStabilityCodes)) {
        ier = 0;
        GETSTAB(c, pk, nx_, ny_, l, h, ier);
    } else if (c == "PWBZ" || c == "TWBZ" || (c == "HWBZ" && ier != 0)) {
        // PWBZ and TWBZ are computed even if the stored read succeeded, while HWBZ is computed
        // only if it failed. The two wet-bulb and condensation-pressure branches below follow the
        // same pattern.
        ier = 0;
        CALCWBZ(pk, nx_, ny_, l, h, c == "PWBZ" ? 1 : c == "TWBZ" ? 2 : 3, ier);
    } else if (c == "WBTK" || c == "WBTC" || (c == "WBTF" && ier != 0)) {
        ier = 0;
        CALCWBT(pk, nx_, ny_, l, h, c == "WBTK" ? 1 : c == "WBTC" ? 2 : 3, ier);
    } else if (c == "CNPR" || (c == "CNPD" && ier != 0)) {
        ier = 0;
        CONDPR(pk, nx_, ny_, l, h, c == "CNPR" ? 1 : 2, ier);
    }
    // Reached with a nonzero status when neither the stored read nor a derivation delivered the
    // field.
    if (ier != 0 && l[0] == 'I') return isentropic(c, l, h, k, ier);
    return ier == 0 ? Fetch{} : failed(ier);
}

// An input of a derivation: a request of its own at the working level and
// hour, as GRDGET would make it for that level and hour with no operator
// (temperatures in Celsius), leaving the calling request's state alone.
Fetch Requester::nested_input(const Word& c, const Word& l, int32_t h, int k) {
    Fetch f = fetch(c, l, h, k);
    // Only the outermost request may end without a report, so a silent abort of an input becomes
    // an ordinary failure. GRDGET then reports it under the code originally requested.
    if (f.outcome == Outcome::QuietAbort) f.outcome = Outcome::Failed;
    return f;
}

Fetch Requester::isentropic(const Word& c, const Word& l, int32_t h, int k, int32_t earlier) {
    if (!(is_digit(l[1]) && is_digit(l[2]) && is_digit(l[3]))) return failed(99);
    Text<3> theta;
    theta.put(1, l.view().substr(1, 3));
    const Word rd = c == "TMPK" ? Word("TEMP") : c;
    std::span<float> pk = plane(grid_, k, n_);
    int32_t istat = 0;

    if (is_one_of(rd, kIsentropicCodes)) {
        MAKTHT(rd, pk, 1, theta, h, nx_, ny_, istat);
        if (istat == 0) return {};
        // A quiet request skips the message and the wait but still returns the same failure.
        if (!quiet_) {
            clear_top_row();
            const char* text = nullptr;
            if (istat == 1) text = " NO ISENTROPIC DATA CALCULATED ";
            if (istat == 2) text = " NO ISENTROPIC DATA CALCULATED - NOT ENOUGH DATA ";
            if (istat == 3)
                text = " NO ISENTROPIC DATA CALCULATED -                    BOTTOM PRESSURE MISSING ";
            if (text != nullptr) {
                note_shown_message(text);  // the reason a refused statement gives
                plat::text_write(text);
            }
            if (plan_view()) TWAIT(-1);
        }
        // The separate outcome keeps GRDGET from adding a NOT FOUND line to the message above. The
        // caller sees kFieldAbsent whichever value istat had.
        return {Outcome::Isentropic, kFieldAbsent};
    }
    if (c == "DWPT" || c == "RELH") {
        std::span<float> pk1 = plane(grid_, k + 1, n_);
        if (pk1.empty()) return failed(earlier);
        // Mixing ratio goes into plane k and pressure into the plane after it; DPTEMP then
        // overwrites the mixing ratio with the dew point. For RELH the pressure plane is reused
        // for temperature.
        MAKTHT(Word("MIXR"), pk, 1, theta, h, nx_, ny_, istat);
        if (istat != 0) return failed(earlier);
        MAKTHT(Word("PRES"), pk1, 1, theta, h, nx_, ny_, istat);
        if (istat != 0) return failed(earlier);
        DPTEMP(pk, pk1, nx_, ny_, pk);
        if (c == "DWPT") return {Outcome::Ok, 0, true};
        MAKTHT(Word("TEMP"), pk1, 1, theta, h, nx_, ny_, istat);
        if (istat != 0) return failed(earlier);
        for (std::size_t i = 0; i < n_; ++i) {
            const float td = pk[i], t = pk1[i];
            if (td > kMissingFieldTest || t > kMissingFieldTest || t <= 0.0f) {
                pk[i] = kMissingField;  // no humidity without both inputs
                continue;
            }
            // The dew point is in Celsius and the temperature in kelvin, so only the former is
            // shifted. A dew point of 10 with a temperature of 293.16 K gives about 12.28 / 23.39,
            // or 52.5 percent.
            const double rh = 100.0 * es_kelvin(double(td) + 273.16) / es_kelvin(double(t));
            // Values over 100 are all stored as 100.1, which keeps them distinct from exact
            // saturation: 103 becomes 100.1, while 100 stays 100.
            pk[i] = rh > 100.0 ? 100.1f : float(rh);
        }
        return {};
    }
    return failed(earlier);
}

// Nearest int16 hour, or false when it does not fit the reader's hour.
bool reader_hour(int32_t hour, int16_t& fhr) {
    if (hour < std::numeric_limits<int16_t>::min() || hour > std::numeric_limits<int16_t>::max())
        return false;
    fhr = int16_t(hour);
    return true;
}

void read_stored(const Word& name, std::span<float> grid, const Word& level, int32_t hour,
                 int32_t& ier) {
    int16_t fhr = 0;
    // An hour outside the int16 range counts as an absent field. A plain cast would wrap 40000 to
    // -25536 and ask for a different hour.
    if (!reader_hour(hour, fhr)) {
        ier = kFieldAbsent;
        return;
    }
    ier = 0;
    GETIT(name, grid, level, fhr, ier);
}

}  // namespace

std::string label_log_line(int32_t hour1, int32_t hour2, const Word& level1, const Word& level2,
                           int32_t file) {
    std::string s;
    s.reserve(24);
    s += io::fmt_i(hour1, 4);
    s += ' ';
    s += io::fmt_i(hour2, 4);
    s += ' ';
    s += level1.view();
    s += ' ';
    s += level2.view();
    s += ' ';
    s += io::fmt_i(file, 4);
    // Null characters in a level become blanks, so the line stays plain text with its columns in
    // place.
    for (char& ch : s)
        if (ch == '\0') ch = ' ';
    return s;
}

std::string not_found_line(const Word& code, const Word& level, int32_t hour) {
    std::string s = " ---- ";
    s += code.view();
    s += ' ';
    s += level.view();
    s += ' ';
    s += io::fmt_i(hour, 3);
    s += " NOT FOUND - TRY AGAIN  ----  ";
    for (char& ch : s)
        if (ch == '\0') ch = ' ';
    return s;
}

float YGDIST() { return GRDGEO.DXM; }

void reset_field_request() { g_label_memory = LabelMemory{}; }

void GETLVL(const Word& NAME, std::span<float> GRID, int32_t NX, int32_t NY, const Word& LEVEL,
            int32_t HOUR, int32_t& IER) {
    // Written before the read, so CLVL changes even if the read fails. A direct caller that needs
    // the old level must save it, as GRDGET does.
    FLDSPEC.CLVL = LEVEL;
    // Cleared on each call and set again below only when one of the three full precipitation names
    // was read successfully.
    PLTWIN.IPCPFL = 0;
    read_stored(NAME, GRID, LEVEL, HOUR, IER);

    const bool precip = NAME == "CPCP" || NAME == "TPCP" || NAME == "LPCP";
    if (IER != 0) {
        if (NAME == "PRES") {
            if (LEVEL == " MSL") {
                // The substitutes are tried in this order and the first one present is used; the
                // derived pressure follows only if all three are absent.
                for (std::string_view alt : {"PRSR", "PRSE", "PRSS"}) {
                    read_stored(Word(alt), GRID, LEVEL, HOUR, IER);
                    if (IER == 0) break;
                }
            }
            if (IER != 0) {
                // The derived pressure is final: no substitutes, no floors.
                IER = 0;
                PRES(GRID, NX, NY, LEVEL, HOUR, IER);
                return;
            }
        } else if (precip) {
            // Replaces the last letter, so CPCP is tried as CPC6, CPC3, CPC2 and then CPC1,
            // stopping at the first success.
            for (char last : {'6', '3', '2', '1'}) {
                Word alt = NAME;
                alt[3] = last;
                read_stored(alt, GRID, LEVEL, HOUR, IER);
                if (IER == 0) break;
            }
        }
        if (IER != 0) return;
    }

    const std::size_t n = std::min(points(NX, NY), GRID.size());
    if (precip) PLTWIN.IPCPFL = 1;
    // Tests the requested name by its first three letters, so a direct request for CPC6 is scaled
    // as well, although IPCPFL stays 0 for it.
    const std::string_view first3 = NAME.view().substr(0, 3);
    if (first3 == "CPC" || first3 == "TPC" || first3 == "LPC") {
        // Amounts in hundredths; dry points are marked just below zero.
        for (std::size_t i = 0; i < n; ++i) {
            float& v = GRID[i];
            if (v > kMissingFieldTest) continue;  // missing stays missing
            // An amount of 0.25 becomes 25, and 0.0005 becomes -0.000001, so a dry point stays
            // distinguishable from a small positive amount.
            v = v > 0.000999f ? v * 100.0f : -1.0e-6f;
        }
    }
    if (NAME == "MIXR" || NAME == "RELH" || NAME == "SPFH") {
        // The negated comparison also replaces NaN, which a plain less-than test would leave in
        // place. Large missing values exceed the floor and are kept.
        for (std::size_t i = 0; i < n; ++i)
            if (!(GRID[i] > 1.0e-5f)) GRID[i] = 1.0e-5f;
    }
}

void GRDGET(const Word& NAME, std::span<float> GRID, int32_t NX, int32_t NY, int32_t& IER) {
    trace("grdget", "start");
    auto& fs = FLDSPEC;
    auto& ids = LBLIDS;
    // NAME is a reference, so the copy keeps the code fixed for later tests and the report even if
    // the caller passed a word that changes during the fetches.
    const Word code = NAME;
    ids.IFUSED = GRDFILE.IFILE;
    const Word saved_level = fs.CLVL;
    // -999 marks a second hour or level that was not used; the log line prints it as it stands.
    ids.IHUSED = {-999, -999};
    ids.CLUSED = {Word("-999"), Word("-999")};
    // IER carries the quiet request on entry, so it must be examined before it is cleared for
    // output.
    const bool quiet = IER == kQuietRequest;
    IER = 0;

    // Must precede the choice of first_hour below. The animation hour stays in IFHR after the
    // call.
    if (ANIMOV.IAFRM == 1 && ANIMOV.IAOFF == 0) fs.IFHR = ANIMOV.IAHOUR;

    const int16_t lvlop = fs.LVLOP, timop = fs.TIMOP;
    // Operators above 2 combine two operands and start with the first one, so TIMOP 4 begins at
    // IFHR1 while TIMOP 2 goes straight to IFHR2. The level is chosen by the same scheme.
    const int32_t first_hour = (timop == 1 || timop > 2) ? fs.IFHR1 : timop == 2 ? fs.IFHR2 : fs.IFHR;
    const Word first_level = (lvlop == 1 || lvlop > 2) ? fs.CLVL1 : lvlop == 2 ? fs.CLVL2 : saved_level;
    const int passes = timop > 2 ? 2 : 1;

    Requester req(GRID, NX, NY, quiet);
    const std::size_t n = points(NX, NY);
    Word level = first_level;
    int32_t hour = first_hour;

    auto finish = [&] {
        fs.CLVL = saved_level;
        trace("grdget", "end");
    };
    // Level and hour are captured by reference, so the report names the operand that failed. A
    // silent abort leaves LVLOP and TIMOP set; the other failures clear them.
    auto fail = [&](const Fetch& f) {
        IER = f.status;
        if (f.outcome == Outcome::QuietAbort) {
            finish();
            return;
        }
        if (f.outcome == Outcome::Failed && !quiet) {
            const std::string line = not_found_line(code, level, hour);
            clear_top_row();
            note_shown_message(line);
            plat::text_write(line);
            runlog(line);
            if (plan_view() && DIAGSET.ISTBOK == 1) TWAIT(-1);
        }
        fs.LVLOP = 0;
        fs.TIMOP = 0;
        finish();
    };

    // Pass t leaves its result in plane t and uses plane t+1 for the second level. With LVLOP 4
    // and TIMOP 4, pass 1 leaves the layer difference at IFHR1 in plane 1, and pass 2 leaves that
    // at IFHR2 in plane 2 using plane 3, so the first result survives.
    for (int t = 1; t <= passes; ++t) {
        hour = t == 2 ? fs.IFHR2 : first_hour;
        ids.IHUSED[std::size_t(t - 1)] = hour;
        level = first_level;
        ids.CLUSED[0] = level;
        Fetch f = req.fetch(code, level, hour, t);
        if (f.outcome != Outcome::Ok) return fail(f);
        if (lvlop > 2) {
            level = fs.CLVL2;
            ids.CLUSED[1] = level;
            f = req.fetch(code, level, hour, t + 1);
            if (f.outcome != Outcome::Ok) return fail(f);
            std::span<float> pt = plane(GRID, t, n), pt1 = plane(GRID, t + 1, n);
            sum_or_difference(pt1, pt, pt, lvlop == 4 ? -1 : 1, NX, NY);
            if (lvlop == 3) multiply_constant(pt, 0.5f, NX, NY);
        }
    }

    if (timop > 2) {
        std::span<float> p1 = plane(GRID, 1, n), p2 = plane(GRID, 2, n);
        // Operators 4 and 5 subtract the first hour from the second; 3 and 6 add, and 3 is then
        // halved into a mean.
        sum_or_difference(p2, p1, p1, (timop == 4 || timop == 5) ? -1 : 1, NX, NY);
        if (timop == 3) multiply_constant(p1, 0.5f, NX, NY);
        if (timop == 5) {
            // An hour of -1 counts as hour 0 in the time span.
            const int32_t h1 = fs.IFHR1 == -1 ? 0 : fs.IFHR1;
            const int32_t h2 = fs.IFHR2 == -1 ? 0 : fs.IFHR2;
            const float seconds = float(h2 - h1) * 3600.0f;
            // Hours 6 and 12 give 21600 seconds, so the difference is multiplied by 1/21600. Equal
            // hours give a factor of 1 instead of a division by zero.
            multiply_constant(p1, std::fabs(seconds) <= 0.001f ? 1.0f : 1.0f / seconds, NX, NY);
        }
    }

    // One label-log line per request while the picture identifiers stay
    // those of the first request since the label system last cleared LLBREC.
    if (!ids.LLBREC) g_label_memory = {ids.ILBID1, ids.ILBID2};
    // A pressure request in a section with several levels or times is not logged and does not set
    // LLBREC.
    const bool section_pres = code == "PRES" && (SECTN.NLEV > 1 || SECTN.NTIMES > 1);
    if (g_label_memory.id1 == ids.ILBID1 && g_label_memory.id2 == ids.ILBID2 && !section_pres) {
        // Set even when the log file is not open, so the remembered identifiers stay fixed either
        // way.
        ids.LLBREC = true;
        if (io::is_open(kUnitLabelLogFile))
            io::write_line(kUnitLabelLogFile, label_log_line(ids.IHUSED[0], ids.IHUSED[1],
                                                             ids.CLUSED[0], ids.CLUSED[1],
                                                             ids.IFUSED));
    }
    // Success restores CLVL but leaves LVLOP and TIMOP as they were, so the next request uses the
    // same operators unless the caller changes them.
    finish();
}

}  // namespace zlv
