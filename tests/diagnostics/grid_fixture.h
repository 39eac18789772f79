// Helpers for the calculator tests: grids drawn as text, stacks built from
// lists of grids, and a temporary folder with a run log.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "control/run_state.h"
#include "platform/paths.h"
#include "platform/units.h"
#include "support/runlog.h"

namespace zlv::test {

// A grid drawn as rows of numbers, the top line being the northern row
// (j = NY) as on a map; returns the values with the first index along x.
struct Drawn {
    int32_t nx = 0, ny = 0;
    std::vector<float> v;
};

inline Drawn draw(const std::vector<std::string>& rows_top_down) {
    Drawn d;
    std::vector<std::vector<float>> rows;
    for (const auto& line : rows_top_down) {
        std::istringstream in(line);
        std::vector<float> r;
        for (float x; in >> x;) r.push_back(x);
        rows.push_back(r);
    }
    d.ny = int32_t(rows.size());
    d.nx = d.ny > 0 ? int32_t(rows[0].size()) : 0;
    for (int32_t j = d.ny - 1; j >= 0; --j) {
        EXPECT_EQ(int32_t(rows[std::size_t(j)].size()), d.nx) << "ragged drawing";
        for (float x : rows[std::size_t(j)]) d.v.push_back(x);
    }
    return d;
}

// Compares two grids value by value (relative tolerance of single precision).
inline void expect_grid(const std::vector<float>& got, const std::vector<float>& want,
                        const std::string& what = "") {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        const float tol = std::max(std::fabs(want[k]) * 2e-6f, 1e-6f);
        EXPECT_NEAR(got[k], want[k], tol) << what << " at value " << k;
    }
}

// A temporary home folder (also the working folder) with the run log open.
class TempRunLog {
public:
    TempRunLog() {
        old_cwd_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("zlv_calc_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "DATA");
        std::filesystem::current_path(dir_);
        plat::set_home_dir(dir_);
        io::close(kUnitRunLog);
        EXPECT_EQ(io::open_text(kUnitRunLog, "M.OUT", io::Status::Replace), io::kOk);
    }
    ~TempRunLog() {
        io::close_all();
        std::filesystem::current_path(old_cwd_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempRunLog(const TempRunLog&) = delete;
    TempRunLog& operator=(const TempRunLog&) = delete;

    // Closes the run log and returns its lines.
    std::vector<std::string> lines() {
        io::close(kUnitRunLog);
        std::vector<std::string> v;
        std::ifstream f(dir_ / "M.OUT");
        for (std::string l; std::getline(f, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            v.push_back(l);
        }
        return v;
    }

private:
    std::filesystem::path dir_, old_cwd_;
};

// A grid of NX x NY values C.
inline std::vector<float> filled(int32_t nx, int32_t ny, float c) {
    return std::vector<float>(std::size_t(nx * ny), c);
}

// Value by value: missing markers and other huge values exactly, numbers
// within tol.
inline void expect_values(const std::vector<float>& got, const std::vector<float>& want, float tol,
                   const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (std::fabs(want[k]) >= 1.0e20f)
            EXPECT_FLOAT_EQ(got[k], want[k]) << what << " at value " << k;
        else
            EXPECT_NEAR(got[k], want[k], tol) << what << " at value " << k;
    }
}

}  // namespace zlv::test
