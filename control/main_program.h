// The main program: start-up, the command loop, automatic mode and the exits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/text.h"

namespace zlv {

// Long-lived state of the command loop, owned by the main program.
struct LoopState {
    int32_t IERRM = 0;          // status of the loop
    bool LFILOK = false;        // a grid file is open
    std::array<Word, kLineWords> CMDLIN{};   // words of the current line
    std::array<Delim, kLineWords> DLMLIN{};  // delimiter after each word
    std::array<Word, kGroupWords> CMDGRP{};  // one statement after alias expansion
    std::array<Delim, kGroupWords> DLMGRP{};
    int32_t NCMGRP = 0;         // words of the statement after alias expansion
    int32_t NXM = 0, NYM = 0;   // grid size handed down
    int32_t LCMDFL = 0;         // 1 while a macro runs
    int16_t KANIM = 0;          // animation kind: 0 none, 1 ANIM, 2 ANMA, 3 ANFA
    int32_t NPASS = 0;          // pass counter of command mode
    bool LPROD = false;         // the last menu result was a product
    bool LMSTOP = false;        // the last pause between macro lines was left with a key
    int16_t BEGT = 0, ENDT = 48, DELT = 12;  // hour cycle of the step keys
    int16_t ISTEP = 0;          // step key of the line: 0 none, 1 back, 2 same, 3 forward
    Word CLSTMC = Word::blanks();            // last macro run
    std::array<Delim, 3> CSTEPK{Delim("<"), Delim("^"), Delim(">")};
    Word CPRVW = Word::blanks();             // start mode word, then previous first word
    Delim CMACDL;               // delimiter of the current macro call (NUL)
    Text<15> CMDFIL;            // path of the current macro file
    std::string macro_path;     // the next macro start's file when given as a path, else empty
    int32_t LOOPF = 0;          // 1 between LOOP and ENDL
    int32_t NLINES = 1;         // lines the pass runs

    // Automatic mode: the command-line arguments and the next one to use.
    std::vector<std::string> args;
    std::size_t next_arg = 1;
    bool argument_refused = false;  // the macro argument was refused: the run ends as failed
};

// The command loop; returns only through the exits.
[[noreturn]] void command_loop(LoopState& s, std::span<float> g);
// The exits. take_exit writes the end-of-run record when the status is 0.
[[noreturn]] void take_exit(LoopState& s);
[[noreturn]] void take_error_exit(LoopState& s);

// One step of automatic mode (before the first pass and after every pass).
void automatic_step(LoopState& s, std::span<float> g);
// Automatic mode's macro: the macro start with CMDLIN(1) as the macro word
// and the given call delimiter, then the end of the pass.
void start_macro_now(LoopState& s, std::span<float> g, const Delim& call);

}  // namespace zlv
