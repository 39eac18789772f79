// Reads the dumps of "GRIDS.OUT" back: three header lines, the values in
// fields of 11 characters, and the end line.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace zlv::e2e {

// One dump of "GRIDS.OUT".
struct Dump {
    std::string line1, line2, line3;
    int nx = 0, ny = 0;
    // Cut at fixed columns with the blanks kept, so a level reads " 500" and a missing one is four
    // blanks.
    std::string param, lv1, lv2, hr1, hr2;
    std::vector<double> values;
    // Stays false when the lines run out before the end line; values then holds what was read so
    // far.
    bool ended = false;
};

inline std::vector<Dump> parse_dumps(const std::vector<std::string>& lines) {
    std::vector<Dump> out;
    std::size_t k = 0;
    while (k + 2 < lines.size()) {
        Dump d;
        d.line1 = lines[k];
        d.line2 = lines[k + 1];
        d.line3 = lines[k + 2];
        k += 3;
        std::string l3 = d.line3;
        // Padding keeps the substr calls below from throwing on a line with trailing fields
        // missing; line3 itself stays as read.
        l3.resize(std::max<std::size_t>(l3.size(), 65), ' ');
        d.nx = std::atoi(l3.substr(29, 5).c_str());
        d.ny = std::atoi(l3.substr(34, 5).c_str());
        d.param = l3.substr(41, 4);
        d.lv1 = l3.substr(46, 4);
        d.lv2 = l3.substr(51, 4);
        d.hr1 = l3.substr(55, 5);
        d.hr2 = l3.substr(60, 5);
        for (; k < lines.size(); ++k) {
            if (lines[k] == " ----END GRID----") {
                d.ended = true;
                ++k;
                break;
            }
            // Only full 11-character fields are read, so a shorter remainder at the end of a line
            // is dropped.
            for (std::size_t c = 0; c + 11 <= lines[k].size(); c += 11)
                d.values.push_back(std::strtod(lines[k].substr(c, 11).c_str(), nullptr));
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zlv::e2e
