// Reconstruction of a packed field: codes two per word, increments in
// extended precision, running sums rounded to single precision after every
// addition, column 1 running down the rows from START.
//
// Only the records that hold a code that is decoded are read: codes that
// are passed over (columns right of the window, all but the first column of
// rows outside it) only move the position, and a record is fetched when a
// code is taken from it.
#include "gridfile/field_unpack.h"

#include <cstdint>

namespace zlv::unpack {

namespace gf = gridfmt;

namespace {

// The field's code sequence over its B records. Word t (0-based over the
// concatenated records, record m = t div W, word t mod W within it) holds
// codes 2 (t - 6) and 2 (t - 6) + 1; the first word of the field is t = 6.
class CodeStream {
public:
    CodeStream(const Layout& lay, const gf::Packing& pack, std::span<char> buf, RecordSource& src,
               Outcome& out)
        : lay_(lay), pack_(pack), buf_(buf.first(static_cast<std::size_t>(lay.recl))), src_(src),
          out_(out), w_(lay.recl / 2) {
        seek(0);
    }

    // The next code; false when its record cannot be had (fault set).
    bool next(int& code) {
        if (!have_pair_) {
            if (rec_ != loaded_ && !load(rec_)) return false;
            const int16_t w = gf::get_i2(buf_, 2 * static_cast<int64_t>(k_));
            pair_ = gf::split_word(w, pack_.base, word_ == kFirstWord);
            have_pair_ = true;
        }
        if (half_ == 0) {
            code = pair_.high;
            half_ = 1;
        } else {
            code = pair_.low;
            half_ = 0;
            ++word_;
            have_pair_ = false;
            if (++k_ == w_) {
                k_ = 0;
                ++rec_;
            }
        }
        ++out_.codes_decoded;
        return true;
    }

    // Passes over n codes without decoding them.
    void skip(int64_t n) { seek(position() + n); }

private:
    static constexpr int64_t kFirstWord = gf::kFirstCodeWord - 1;

    int64_t position() const { return 2 * (word_ - kFirstWord) + half_; }

    void seek(int64_t pos) {
        word_ = kFirstWord + pos / 2;
        half_ = static_cast<int>(pos % 2);
        rec_ = word_ / w_;
        k_ = static_cast<int32_t>(word_ % w_);
        have_pair_ = false;
    }

    bool load(int64_t m) {
        if (m >= lay_.b) {
            out_.fault = Fault::PastField;
            out_.record = lay_.first_record + m;
            return false;
        }
        const int st = src_.read(lay_.first_record + m, buf_);
        ++out_.records_read;
        if (st != 0) {
            out_.fault = Fault::Read;
            out_.io_status = st;
            out_.record = lay_.first_record + m;
            return false;
        }
        loaded_ = m;
        return true;
    }

    const Layout& lay_;
    const gf::Packing& pack_;
    std::span<char> buf_;
    RecordSource& src_;
    Outcome& out_;
    int64_t w_;                // words per record
    int64_t word_ = 0;         // current word t
    int half_ = 0;             // 0: its high code is next, 1: its low code
    int64_t rec_ = 0;          // record of word t (0-based within the field)
    int32_t k_ = 0;            // word within that record
    int64_t loaded_ = 0;       // record held in the buffer (the first one)
    bool have_pair_ = false;
    gf::CodePair pair_{};
};

}  // namespace

bool layout_valid(const Layout& lay) {
    if (lay.first_record < 1 || lay.b < 1 || lay.nxf < 1 || lay.nyf < 1) return false;
    if (lay.recl < gf::kFieldHeaderBytes + 2 || lay.recl > gf::kMaxRecordLength) return false;
    // The last record of the field must still have a 4-byte record number.
    return lay.first_record + lay.b - 1 <= INT32_MAX;
}

bool window_valid(const Layout& lay, const Window& win) {
    return win.stride >= 1 && win.i1 >= 1 && win.i1 <= win.i2 && win.i2 <= lay.nxf &&
           win.j1 >= 1 && win.j1 <= win.j2 && win.j2 <= lay.nyf;
}

Outcome read_first(const Layout& lay, std::span<char> buf, RecordSource& src,
                   gf::Packing& pack) {
    Outcome out;
    if (!layout_valid(lay)) {
        out.fault = Fault::BadLayout;
        return out;
    }
    if (buf.size() < static_cast<std::size_t>(lay.recl)) {
        out.fault = Fault::SmallBuffer;
        return out;
    }
    const auto rec = buf.first(static_cast<std::size_t>(lay.recl));
    out.records_read = 1;
    out.record = lay.first_record;
    const int st = src.read(lay.first_record, rec);
    if (st != 0) {
        out.fault = Fault::Read;
        out.io_status = st;
        return out;
    }
    pack = *gf::decode_packing(rec);  // recl >= 12, so the header is there
    return out;
}

Outcome walk(const Layout& lay, const gf::Packing& pack, const Window& win, int32_t nxo,
             int32_t nyo, std::span<float> out, std::span<char> buf, RecordSource& src) {
    Outcome res;
    if (!layout_valid(lay)) {
        res.fault = Fault::BadLayout;
        return res;
    }
    if (buf.size() < static_cast<std::size_t>(lay.recl)) {
        res.fault = Fault::SmallBuffer;
        return res;
    }
    // The output must hold exactly the points the window keeps.
    if (!window_valid(lay, win) || nxo != kept(win.i1, win.i2, win.stride) ||
        nyo != kept(win.j1, win.j2, win.stride) ||
        static_cast<int64_t>(nxo) * nyo > static_cast<int64_t>(out.size())) {
        res.fault = Fault::BadWindow;
        return res;
    }

    CodeStream codes(lay, pack, buf, src, res);
    float sum = pack.start;       // running sum S
    float row_start = pack.start;  // column 1 of the row before
    int64_t next_row = win.j1;
    int32_t out_row = 0;
    for (int32_t j = 1; j <= lay.nyf; ++j) {
        const bool stored = (j == next_row);
        sum = row_start;
        int64_t next_col = win.i1;
        int32_t out_col = 0;
        float* row = stored ? out.data() + static_cast<std::ptrdiff_t>(out_row) * nxo : nullptr;
        for (int32_t i = 1; i <= lay.nxf; ++i) {
            if (i > win.i2 || (i > 1 && !stored)) {
                codes.skip(static_cast<int64_t>(lay.nxf) - i + 1);
                break;
            }
            int c = 0;
            if (!codes.next(c)) return res;
            sum = gf::add_increment(sum, gf::code_increment(c, pack));
            if (i == 1) row_start = sum;
            if (stored && i == next_col) {
                row[out_col++] = sum;
                next_col += win.stride;
                if (out_col == nxo) next_col = INT64_MAX;  // the row's last kept column
            }
        }
        if (stored) {
            // The walk ends at the last kept row: the one at or past J2, or
            // the NYO-th (so a J2 - J1 that is not a multiple of the stride
            // never stores a row past the output).
            if (j >= win.j2 || ++out_row == nyo) break;
            next_row = static_cast<int64_t>(j) + win.stride;
        }
    }
    return res;
}

}  // namespace zlv::unpack
