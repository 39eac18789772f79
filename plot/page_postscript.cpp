// A plot page as PostScript; see page_postscript.h and, for the records,
// plot_page.h.
//
// The page's coordinates are window pixels (column, row from the top); the
// drawing is set up so that they are used as they are: the frame (the
// window size of the page's frame marker) is placed in the page rectangle
// that STRETCHBMP gives and clipped there, as the window clips. Paper is
// white and the lines black; the line styles of the colour records stay.
#include "plot/page_postscript.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/little_endian.h"
#include "plot/colours.h"
#include "plot/plot_page.h"
#include "plot/print_job.h"
#include "platform/window.h"

namespace zlv {

namespace {

constexpr int kSegmentsPerStroke = 500;  // paths are stroked at least this often
constexpr int kMaxSide = 32768;

struct Record {
    bool label = false;      // a label text record
    int16_t x = 0, y = 0, colour = 0, pen = 0;
    int16_t length = 0;      // label text length (-3 an empty filler line)
    std::string_view text;   // label text, 132 characters
};

// The page's records up to its end or its first damaged record: a byte
// count that does not fit, or a closing count that differs.
std::vector<Record> read_records(std::span<const char> page) {
    std::vector<Record> out;
    std::size_t pos = 0;
    int labels_due = 0;  // label text records still to come in this block
    while (page.size() - pos >= 8) {
        const int32_t n = le::get_i4(page, pos);
        if (n < 0 || std::size_t(n) > page.size() - pos - 8) break;
        if (le::get_i4(page, pos + 4 + std::size_t(n)) != n) break;
        const std::span<const char> data = page.subspan(pos + 4, std::size_t(n));
        pos += std::size_t(n) + 8;
        Record r;
        if (n == kPageLabelRecordBytes && labels_due > 0) {
            --labels_due;
            r.label = true;
            r.length = le::get_i2(data, 0);
            r.text = std::string_view(data.data() + 2, std::size_t(kPageLabelTextLength));
        } else if (n == kPenRecordBytes) {
            r.x = le::get_i2(data, 0);
            r.y = le::get_i2(data, 2);
            r.colour = le::get_i2(data, 4);
            r.pen = le::get_i2(data, 6);
            labels_due = r.pen == kPenLabelBlock ? std::max<int>(r.x, 0) : 0;
        } else {
            labels_due = 0;
            continue;  // not a record of a page: passed over
        }
        out.push_back(r);
    }
    return out;
}

// The dash array of a 16-bit line-style mask (bit 15 first), in pixels:
// the mask turned to start with a set bit and end with a clear one, its
// runs of set and clear bits, cut to the shortest repeating period;
// "[]" for a solid line.
std::string dash_array(uint16_t mask) {
    if (mask == 0xFFFF || mask == 0) return "[]";
    auto rotl = [](uint16_t m) { return uint16_t((m << 1) | (m >> 15)); };
    for (int k = 0; k < 16 && !((mask & 0x8000) && !(mask & 1)); ++k) mask = rotl(mask);
    std::vector<int> runs;
    bool on = true;
    int run = 0;
    for (int bit = 15; bit >= 0; --bit) {
        const bool b = (mask >> bit) & 1;
        if (b == on) {
            ++run;
        } else {
            runs.push_back(run);
            on = b;
            run = 1;
        }
    }
    runs.push_back(run);
    std::size_t period = runs.size();
    for (std::size_t p = 2; p < runs.size(); p += 2) {
        if (runs.size() % p != 0) continue;
        bool repeats = true;
        for (std::size_t i = p; i < runs.size() && repeats; ++i) repeats = runs[i] == runs[i - p];
        if (repeats) {
            period = p;
            break;
        }
    }
    std::string s = "[";
    for (std::size_t i = 0; i < period; ++i) s += (i ? " " : "") + std::to_string(runs[i]);
    return s + "]";
}

std::string point(int x, int y, const char* op) {
    return std::to_string(x) + " " + std::to_string(y) + " " + op + "\n";
}

}  // namespace

std::string page_postscript(std::span<const char> page, std::string_view title) {
    const std::vector<Record> records = read_records(page);
    int width = kPageDefaultWidth, height = kPageDefaultHeight;
    for (const Record& r : records) {
        if (!r.label && r.pen == kPenFrame) {
            if (r.x > 0 && r.y > 0 && r.x <= kMaxSide && r.y <= kMaxSide) {
                width = r.x;
                height = r.y;
            }
            break;
        }
    }

    std::string s = postscript_begin(title);
    const PageRect rect = STRETCHBMP(width, height, kPrintableWidth - 1, kPrintableHeight - 1);
    char setup[160];
    std::snprintf(setup, sizeof setup, "%d %d translate %.6g %.6g scale\n", rect.x, rect.y,
                  double(rect.width) / width, double(rect.height) / height);
    s += setup;
    s += "0 0 " + std::to_string(width) + " " + std::to_string(height) + " rectclip\n";
    s += "1 setlinecap 1 setlinejoin 0.8 setlinewidth 0 setgray [] 0 setdash\n";
    s += "/Courier findfont 13.33 scalefont setfont\n";
    s += "newpath\n";

    bool have_point = false;  // the path has a current point
    int segments = 0;
    int label_row = 0;        // text row of the next label line
    int style = 0;            // line style in force (solid at the start)
    auto flush = [&] {
        if (have_point && segments > 0) s += "S\n";
        segments = 0;
    };
    for (const Record& r : records) {
        if (r.label) {
            if (r.length > 0) {
                std::string_view text = r.text.substr(0, std::min<std::size_t>(std::size_t(r.length), r.text.size()));
                while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
                if (!text.empty())
                    s += postscript_string(text) + " " + point(0, label_row * plat::kCellH + 11, "T");
            }
            ++label_row;
            continue;
        }
        const int16_t pen = r.pen;
        if (pen == kPenMove) {
            s += point(r.x, r.y, "m");
            have_point = true;
        } else if (pen == kPenDraw) {
            s += point(r.x, r.y, have_point ? "l" : "m");
            if (have_point) ++segments;
            have_point = true;
        } else if (pen <= kPenDot) {  // 4, and 0, 1 and negative codes: one dot
            s += point(r.x, r.y, "d");
            have_point = true;
            ++segments;
        } else if (pen >= kPenColour && pen <= kPenColour + 4) {
            if (pen - kPenColour != style) {
                flush();
                style = pen - kPenColour;
                s += dash_array(kLineStyleMasks[std::size_t(style)]) + " 0 setdash\n";
            }
        } else if (pen == kPenLabelBlock) {
            flush();
            label_row = r.y;
        }
        // 18 frame marker, 19 and 20 brackets, other codes: nothing drawn.
        if (segments >= kSegmentsPerStroke) flush();
    }
    if (have_point) s += "stroke\n";
    return s + postscript_end();
}

}  // namespace zlv
