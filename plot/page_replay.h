// Stored plot pages: replaying a page on the window (SEEPAG), reopening it
// so that further drawing is appended (SETPAG, RSTPRT after printing), the
// automatic page names (AUTONAM), the listing of the stored pages (LSTSVG,
// the word "LSVG") and the page-save option (SETPOPT, the word "POPT").
//
// A page is "PRTFIL\name.SVG" (plot/plot_page.h); the page being recorded
// is open on unit 85 while PAGEON.LPAGE is set.
#pragma once

#include <cstdint>

#include "common/text.h"

namespace zlv {

// PAGREC: records, label text records included, that the last replay read.
struct PagRec {
    int32_t NPGREC = 0;
};
inline PagRec PAGREC;

// Replays the page NAME (the page being recorded, whatever NAME says, while
// one is); ISTAT 0 when at least one record was replayed, 1 otherwise. In
// image mode (IFRCLR 1) the last picture's bitmap is loaded instead (ISTAT
// 0 when it loaded). The colour state is the same afterwards.
void SEEPAG(const Text<4>& NAME, int32_t& ISTAT);
// The page NAME replayed as the words "NAME;" and "REST NAME" ask: that
// page, also while another page is being recorded; its records are then
// appended to the page being recorded, which goes on recording behind them.
// ISTAT as SEEPAG's.
void replay_named_page(const Text<4>& NAME, int32_t& ISTAT);
// Reopens the page NAME (or rewinds the page being recorded) and skips the
// records the last replay read, so that recording appends behind them.
void SETPAG(const Text<4>& NAME);
// Reopens the page NAME after printing and rebuilds its label store from
// it; nothing is drawn.
void RSTPRT(const Text<4>& NAME);
// The next free automatic page name ("!AAB" .. "!ZZZ") into NAME; IERR 0
// found, 1 failed (the message has been shown).
void AUTONAM(Word& NAME, int16_t& IERR);
// Lists the stored pages on the text rows (the word "LSVG").
void LSTSVG();
// Chooses the page-save option by the letter at the end of WORD (asked for
// at the keyboard when WORD is blank and IFLAG is 1).
void SETPOPT(const Word& WORD, int32_t IFLAG);

// The automatic name after NAME ("!" and three letters): the letters count
// up from AAB to ZZZ; after ZZZ (and from AAA) comes AAB.
Word next_automatic_name(const Word& name);

}  // namespace zlv
