// The progress line of a long grid loop: a text and the percentage done on
// the top text row, in yellow, rewritten only when the percentage moves.
#pragma once

#include <cstdint>
#include <string>

namespace zlv {

class ProgressLine {
public:
    // Clears the top row; nothing is written until the first call.
    ProgressLine(std::string text, int64_t total);
    // Shows "TEXT nn% COMPLETED" for DONE of the total.
    void operator()(int64_t done);

private:
    std::string text_;
    int64_t total_;
    int shown_ = -1;
};

}  // namespace zlv
