// The statement vocabulary of the section evaluators (see section_words.h).
#include "sections/section_words.h"

#include "common/grid_stack.h"
#include "fields/field_request.h"

namespace zlv {

namespace {

// Null until set_section_word_hook installs one; while it is null, section_word falls back to
// plain_fetch.
SectionWordHook g_hook = nullptr;

// Without the command layer: the word is a parameter code.
SectionWordResult plain_fetch(SectionWordCall& c) {
    c.empty_msg = 205;
    const int32_t slots = slot_count(c.g, c.nx, c.ny);
    // The new grid needs both a free slot in G and a label entry: with 4 slots and NSTK 4, 5 > 4
    // fails here, before GRDGET can write past the end.
    if (c.nstk + 1 > slots || c.nstk + 1 > kStackLabels) return SectionWordResult::LevelFails;
    int32_t ier = 0;
    GRDGET(c.cword, slots_from(c.g, c.nx, c.ny, c.nstk + 1), c.nx, c.ny, ier);
    if (ier != 0) return SectionWordResult::LevelFails;
    // Raised only after a successful fetch, so a failed one leaves the stack depth as it was.
    ++c.nstk;
    STKLBL.CSTKLB[std::size_t(c.nstk - 1)] = c.cword;
    return SectionWordResult::Done;
}

}  // namespace

void set_section_word_hook(SectionWordHook hook) { g_hook = hook; }

SectionWordResult section_word(SectionWordCall& c) { return g_hook ? g_hook(c) : plain_fetch(c); }

SectionWordResult section_word(SectionWordState& state, std::span<Word> words,
                               std::span<Delim> delims, int32_t nw, int32_t i, const Word& cword,
                               int32_t t, int32_t k, int32_t ntimes, std::span<float> g,
                               int32_t nx, int32_t ny, int16_t icolor_entry) {
    SectionWordCall c;
    static_cast<SectionWordState&>(c) = state;
    c.words = words;
    c.delims = delims;
    c.nw = nw;
    c.i = i;
    c.cword = cword;
    c.t = t;
    c.k = k;
    c.ntimes = ntimes;
    c.g = g;
    c.nx = nx;
    c.ny = ny;
    c.icolor_entry = icolor_entry;
    const SectionWordResult r = section_word(c);
    // Slices the state part back out of the call, whatever the result, so changes made before a
    // failure also reach the caller.
    state = c;
    return r;
}

}  // namespace zlv
