// The overlay sets of a new section, driven statement by statement, level
// by level and word by word (see section_overlays.h).
#include "control/section_overlays.h"

#include <string>
#include <vector>

#include "sections/overlay_statement.h"

namespace zlv {

namespace {

// The words of level K of a cross-section statement, from the last to the first.
OverlayWord cross_level_words(CrossOverlayStatement& s, int32_t k, std::span<const Word> lwords,
                              std::span<const Delim> ldelims, SectionWordChain chain) {
    // The first result other than Next decides the level, and the words to its left are not run:
    // with nw = 3 and word 2 answering StatementEnds, word 1 is never evaluated.
    for (int32_t j = s.nw; j >= 1; --j) {
        OverlayWord w = cross_overlay_word(s, j, k, lwords, ldelims);
        // The section evaluator leaves this word to the chain. The reply is turned into an
        // OverlayWord so that one test below serves both sources; a cross section has no times,
        // hence t and ntimes fixed at 1.
        if (w == OverlayWord::Chain)
            w = overlay_word_of(chain({.st = s, .words = s.words, .delims = s.delims, .nw = s.nw,
                                       .i = j, .cword = s.word(j), .t = 1, .k = k, .ntimes = 1,
                                       .g = s.g, .nx = s.nx, .ny = s.ny,
                                       .icolor_entry = s.icolor_start}));
        if (w != OverlayWord::Next) return w;
    }
    return OverlayWord::Next;
}

// One cross-section statement: the levels, then the drawing. False when it
// ended the set-up.
bool run_cross_statement(CrossOverlayStatement& s, std::span<const Word> lwords,
                         std::span<const Delim> ldelims, const SectionGridSize& n,
                         int32_t& status, SectionWordChain chain) {
    // A false return here ends the whole set-up, not just this statement: the caller runs no
    // further set and no second pass.
    if (!begin_cross_overlay_statement(s)) return false;
    const int32_t nlev = cross_overlay_levels();
    for (int32_t k = 1; k <= nlev; ++k) {
        begin_cross_overlay_level(s, k);
        const OverlayWord e = cross_level_words(s, k, lwords, ldelims, chain);
        if (e == OverlayWord::SetupEnds) return false;
        // Drops the remaining levels and the drawing, yet returns true, so the caller goes on with
        // the next set.
        if (e == OverlayWord::StatementEnds) {
            end_cross_overlay_statement();
            return true;
        }
        // An error end also returns true: it is reported through status only, and a later
        // statement still runs and may replace that status.
        if (e == OverlayWord::ErrorEnd) {
            cross_overlay_error_end(s, status);
            return true;
        }
        // The three endings have returned above, so the flag is true when the words ran out
        // normally and false for any other result. A false return stops the levels, but the
        // statement is still drawn.
        if (!end_cross_overlay_level(s, k, e == OverlayWord::Next, n)) break;
    }
    draw_cross_overlay_statement(s, lwords, ldelims, n, status);
    return true;
}

// The words of one time and level of a time-section statement, from the
// last to the first.
OverlayWord time_level_words(TimeOverlayStatement& e, SectionWordChain chain) {
    for (int32_t j = e.nw; j >= 1; --j) {
        OverlayWord w = time_overlay_word(e, j);
        if (w == OverlayWord::Chain) {
            const Word cword = e.word(j);
            // What begin_time_chain_word returns must be taken before the chain runs and handed to
            // end_time_chain_word afterwards, which also turns the chain's reply into an
            // OverlayWord.
            const TimeChainLayer kept = begin_time_chain_word(cword);
            const SectionWordResult r =
                chain({.st = e.st, .words = e.words, .delims = e.delims, .nw = e.nw, .i = j,
                       .cword = cword, .t = e.it, .k = e.k, .ntimes = e.ntim, .g = e.g,
                       .nx = e.nx, .ny = e.ny, .icolor_entry = e.colour_entry});
            w = end_time_chain_word(e, kept, r);
        }
        if (w != OverlayWord::Next) return w;
    }
    return OverlayWord::Next;
}

// One time-section statement: the times and levels, then the drawing.
// False when it ended the set-up.
bool run_time_statement(TimeOverlayStatement& e, int32_t& status, SectionWordChain chain) {
    if (!begin_time_overlay_statement(e)) return false;
    // Times are the outer loop and levels the inner one: with ntim = 2 and nlev = 3 the order is
    // (1,1), (1,2), (1,3), (2,1) and so on. The words of the statement are evaluated afresh for
    // each pair.
    for (int32_t it = 1; it <= e.ntim; ++it) {
        begin_time_overlay_column(e, it);
        for (int32_t k = 1; k <= e.nlev; ++k) {
            begin_time_overlay_level(e, k);
            const OverlayWord r = time_level_words(e, chain);
            if (r == OverlayWord::SetupEnds) return false;
            // Leaves both loops at once, so neither end_time_overlay_column nor the drawing runs
            // for this statement; the true return lets the next set follow.
            if (r == OverlayWord::StatementEnds) {
                end_time_overlay_statement();
                return true;
            }
            if (r == OverlayWord::ErrorEnd) {
                time_overlay_error_end(e, status);
                return true;
            }
            // The break leaves only the level loop; the column is still closed below, and that
            // call decides whether another time follows.
            if (!end_time_overlay_level(e, r == OverlayWord::Next, status)) break;
        }
        if (!end_time_overlay_column(e)) break;
    }
    draw_time_overlay_statement(e, status);
    return true;
}

}  // namespace

OverlayEnd evaluate_cross_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                           int32_t& nw, std::span<const Word> lwords,
                                           std::span<const Delim> ldelims, std::span<float> g,
                                           int32_t nx, int32_t ny, const SectionGridSize& n,
                                           int32_t& status, SectionWordChain chain) {
    // Spans too short for a full statement are refused before a set is loaded, which leaves nw and
    // status untouched; first(kOverlayWords) below relies on this check.
    if (words.size() < std::size_t(kOverlayWords) || delims.size() < std::size_t(kOverlayWords))
        return OverlayEnd::SetupEnds;
    auto run = [&](int32_t last) -> bool {
        // A new object for each statement, so that no evaluator state is carried from one set to
        // the next. The caller's nw and the statement's own count are set together.
        CrossOverlayStatement s;
        s.words = words.first(kOverlayWords);
        s.delims = delims.first(kOverlayWords);
        s.nw = nw = last;
        s.g = g;
        s.nx = nx;
        s.ny = ny;
        return run_cross_statement(s, lwords, ldelims, n, status, chain);
    };
    std::vector<std::string> lines;
    for (int pass = 1; pass <= 2; ++pass) {
        // The file is read again on each pass, so the choice between its lines and the built-in
        // sets is also made anew. A file that opens but holds no words draws nothing and does not
        // bring in the built-in sets.
        if (!read_overlay_lines(kCrossSectionOverlayFile, lines)) {
            for (std::size_t i = 0; i < cross_section_built_in_sets(); ++i)
                if (!run(load_cross_section_built_in_set(i, words, delims)))
                    return OverlayEnd::SetupEnds;
            continue;
        }
        for (const std::string& l : lines) {
            // A line without words holds no statement: it is passed over.
            const int32_t last = split_overlay_line(l, words, delims);
            if (last == 0) continue;
            if (!run(last)) return OverlayEnd::SetupEnds;
        }
    }
    return OverlayEnd::Finished;
}

bool evaluate_time_section_overlays(std::span<Word> words, std::span<Delim> delims,
                                    int32_t& nw, std::span<float> g, int32_t nx, int32_t ny,
                                    const SectionGridSize& n, const LevelValues& values,
                                    int32_t& status, SectionWordChain chain) {
    // One object serves all the sets of both passes, unlike the cross section; run must therefore
    // reset the word state and the reused flag, and take nw, which has to be loaded before the
    // call.
    TimeOverlayStatement e{.words = words, .delims = delims, .g = g, .nx = nx, .ny = ny, .n = n,
                           .values = values, .st = {}};
    auto run = [&]() {
        e.nw = nw;
        e.st = SectionWordState{};
        e.reused = false;
        return run_time_statement(e, status, chain);
    };
    std::vector<std::string> lines;
    for (int pass = 1; pass <= 2; ++pass) {
        if (read_overlay_lines(kTimeSectionOverlayFile, lines)) {
            // Cleared once per pass rather than once per line, and only on the file route; the
            // built-in sets start with the status as it stands.
            status = 0;
            for (const std::string& line : lines) {
                nw = split_overlay_line(line, words, delims);
                if (nw == 0) continue;  // a blank line holds no statement
                if (!run()) return false;
            }
            nw = 0;
        } else {
            for (std::size_t i = 0; i < time_section_built_in_sets(); ++i) {
                nw = load_time_section_built_in_set(i, words, delims);
                if (!run()) return false;
            }
        }
    }
    return true;
}

void set_up_cross_section(const CrossSectionRequest& r) {
    // With any result but Due no overlay is evaluated and the background is not finished; the
    // request stays as the set-up left it.
    if (CRSSCTNSETUP(r) != SectionBackground::Due) return;
    const SectionGridSize n{r.xsnpt, r.xsnuse, r.xsncol, r.xsnrow};
    int32_t status = 0;
    const OverlayEnd end = evaluate_cross_section_overlays(r.words, r.delims, r.nw, r.lwords,
                                                           r.ldelims, r.g, r.nx, r.ny, n, status);
    // Runs even when a word ended the set-up early; the flag tells the two cases apart.
    finish_cross_section_background(r, end == OverlayEnd::Finished, status);
}

void set_up_time_section(const TimeSectionRequest& r) {
    const TimeSectionBackground b = TIMSCTNSETUP(r);
    if (b == TimeSectionBackground::None) return;
    // Here xsnuse fills both of the first two sizes, where the cross section passes xsnpt and
    // xsnuse.
    const SectionGridSize n{r.xsnuse, r.xsnuse, r.xsncol, r.xsnrow};
    // The status goes straight into the request's ierr, so the finishing call needs only the drawn
    // flag.
    const bool drawn = evaluate_time_section_overlays(r.words, r.delims, r.nw, r.g, r.nx, r.ny, n,
                                                      time_section_level_values(), r.ierr);
    finish_time_section_background(r, b, drawn);
}

}  // namespace zlv
