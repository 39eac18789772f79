// A benchmark reporter that prints the console output as usual and keeps
// the real time per iteration by benchmark name, so that a program can end
// with the ratios of its cases against a plain memory copy.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zlv::bench {

// Console output as usual, with the real time per iteration kept by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratio(const char* what, const std::string& word, const std::string& copy) const {
        const auto a = find(word);
        const auto b = find(copy);
        if (a <= 0.0 || b <= 0.0) return;
        std::printf("%-44s %8.2f x memory copy\n", what, a / b);
    }

private:
    double find(const std::string& prefix) const {
        for (const auto& [name, t] : times_)
            if (name.rfind(prefix, 0) == 0) return t;
        return -1.0;
    }
    std::map<std::string, double> times_;
};

}  // namespace zlv::bench
