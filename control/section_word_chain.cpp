// One word of a section overlay statement down the interpreter's chain.
// The evaluator's own state travels in the call; a Statement is built
// around it for the word stages and copied back afterwards.
#include "control/section_word_chain.h"

#include "common/blocks.h"
#include "common/blocks_plot.h"
#include "control/interpreter_internal.h"
#include "control/settings_words.h"
#include "diagnostics/grid_calculator.h"
#include "support/text_utils.h"

namespace zlv {

namespace {

SectionWordResult from_outcome(WordOutcome o) {
    switch (o) {
    case WordOutcome::NotTaken:
    case WordOutcome::Done:
    case WordOutcome::Restart: return SectionWordResult::Done;
    case WordOutcome::Fail:
    case WordOutcome::PassLikeFail: return SectionWordResult::LevelFails;
    case WordOutcome::EndTail: return SectionWordResult::SetupEnds;
    case WordOutcome::EndResets:
    case WordOutcome::EndNoTail: return SectionWordResult::StatementEnds;
    }
    return SectionWordResult::LevelFails;
}

SectionWordResult chain(Statement& s) {
    if (WordOutcome o = early_words(s); o != WordOutcome::NotTaken) return from_outcome(o);
    s.empty_msg = 205;
    if (s.i > 1)
        if (WordOutcome o = number_stage(s); o != WordOutcome::NotTaken) return from_outcome(o);

    int32_t cmdstat = 0;
    FLGSET(s.g, s.nx, s.ny, s.nstk, s.words, s.delims, s.i, s.nskip, cmdstat);
    if (cmdstat == kCmdError) return SectionWordResult::ErrorEnd;
    if (cmdstat == kCmdEnds) {
        PLTSTAT.ICOLOR = s.icolor_entry;
        return SectionWordResult::SetupEnds;
    }
    if (cmdstat == kCmdTaken) {
        // i - nskip < 2 means no word is left before this one and its operands. With an empty
        // stack, i = 3 and nskip = 2 end the set-up, while nskip = 1 lets word 1 follow.
        if (s.nstk == 0 && s.i - s.nskip < 2) return SectionWordResult::SetupEnds;
        return SectionWordResult::Done;
    }

    // Room for the extra slots is checked before GCMDS runs, so a full stack fails the level
    // first.
    const int32_t more = (s.cword == "ZERO" || s.cword == "SCPY") ? 1 : s.cword == "VCPY" ? 2 : 0;
    if (more > 0 && !stack_room(s, more, s.cword.view())) return SectionWordResult::LevelFails;
    int32_t calc = 0;
    GCMDS(s.g, s.nx, s.ny, s.nstk, s.cword, calc, STKLBL.CSTKLB);
    if (calc == kCalcListing) return SectionWordResult::StatementEnds;
    if (calc == kCalcDone) return SectionWordResult::Done;
    if (calc == kCalcTooFew) return SectionWordResult::LevelFails;

    if (WordOutcome o = late_words(s); o != WordOutcome::NotTaken) return from_outcome(o);
    return from_outcome(fetch_word(s, s.cword));
}

}  // namespace

SectionWordResult section_word_chain(const SectionWordCall& c) {
    int32_t ierr = 0;
    Statement s(ierr);
    s.words = c.words;
    s.delims = c.delims;
    s.nw = c.nw;
    s.lwords = c.words;
    s.ldelims = c.delims;
    s.g = c.g;
    s.nx = c.nx;
    s.ny = c.ny;
    s.nstk = c.st.nstk;
    s.nskip = 0;
    s.i = c.i;
    s.t = c.t;
    s.k = c.k;
    s.cword = c.cword;
    CCHSUB(s.cword, s.ch, s.vals);
    s.cdopt = c.st.cdopt;
    s.cvopt = c.st.cvopt;
    s.lblsw = c.st.lblsw;
    s.icolor_entry = c.icolor_entry;
    s.empty_msg = c.st.empty_msg;
    s.start_level = FLDSPEC.CLVL;
    const SectionWordResult r = chain(s);
    // Copied back whatever the result; other changes to the Statement, and ierr, are dropped.
    c.st.nstk = s.nstk;
    c.st.nskip = s.nskip;
    c.st.cdopt = s.cdopt;
    c.st.cvopt = s.cvopt;
    c.st.lblsw = s.lblsw;
    c.st.empty_msg = s.empty_msg;
    return r;
}

}  // namespace zlv
