// Reads the thermodynamic reference table (tests/diagnostics/
// thermo_reference.txt, written by make_thermo_reference.py): one row per
// line, a kind word and then numbers.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zlv::test {

// The numbers of the rows whose first word is KIND, in file order.
inline std::vector<std::vector<double>> reference_rows(const std::string& kind) {
    std::ifstream in(std::string(ZLV_SOURCE_DIR) + "/tests/diagnostics/thermo_reference.txt");
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first != kind) continue;
        std::vector<double> row;
        for (double v; words >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace zlv::test
