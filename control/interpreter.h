// The statement interpreter DOIT: evaluates one statement of the command
// language on the grid stack.
//
// A statement is a run of words (Word) with one delimiter (Delim) after
// each. DOIT first looks at word 1 for actions that concern the whole
// statement (help, section set-ups, the return to the plan view, screen
// text); otherwise it evaluates the words from the last to the first, once
// per section level and time, offering each word in turn to its own early
// words, the number operands, the settings words (FLGSET), the grid
// calculator (GCMDS), its own late words and finally the field request
// (GRDGET), which pushes the fetched grid on the stack. At the end the plot
// stage draws what the stack holds.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/text.h"

namespace zlv {

// IERR in: the caller's preset (1 while a command file runs). Out: 0, 11
// when the statement failed, 998 after a listing, else the status the last
// service left. CMDGRP/DLMGRP may be rewritten (operator expansion, section
// set-ups) up to their size; CMDLIN/DLMLIN (the typed line) go to the label
// composition and the section set-ups.
void DOIT(std::span<Word> cmdgrp, std::span<Delim> dlmgrp, int32_t ncmgrp,
          std::span<Word> cmdlin, std::span<Delim> dlmlin, std::span<float> g, int32_t& nx,
          int32_t& ny, int32_t& ierr);

// DOIT's state that lasts from one statement to the next.
struct DoitSaved {
    bool started = false;      // the first call of the run has been made
    int32_t NSTKSV = 0;        // stack depth at the last plot stage ("LAST")
    int32_t NSTKCN = 0;        // depth handed on by a "CONT" statement
    Delim CDLMCN = Delim::blanks();  // continuation delimiter ("&" after CONT ... &)
    bool LCISV = false;        // keep CINTU across statements ("CISV")
    int16_t ICLRSV = 1;        // colour saved by "SCLR", restored by "RCLR"
    bool LNOTE1 = true;        // message 331 not shown yet
    // Section counters shared with the section set-ups.
    int32_t XSNPT = 0, XSNUSE = 0, XSNCOL = 0, XSNROW = 0, XSPT1 = 0, XSPT2 = 0;
    int32_t OPT = 0;           // option handed to some diagnostics
    Word CWORD = Word::blanks();  // the word evaluated last
};
inline DoitSaved DOITSV;

// Restores DOIT's saved state as at program start (the grid scratch file
// is opened again by the next call).
void reset_interpreter_state();
// When the label lines of the statements drawn on a section frame reach
// the section, the section is drawn again below them: its background and
// those statements once more (their dumps are not written again).
void draw_section_again_below_its_labels(std::span<float> g, int32_t& nx, int32_t& ny);

// Largest statement after the time and layer operators are expanded.
inline constexpr int32_t kMaxStatementWords = 150;

}  // namespace zlv
