// Shared between the files of the statement interpreter: the state of the
// statement being evaluated and the word stages DOIT runs for each word.
//
// Notation: words and delimiters are 1-based as the statement counts them
// (word i is words[i-1]); k = nstk is the depth before a word; slot k+1 is
// the first free slot of the stack (common/grid_stack.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "common/grid_stack.h"
#include "common/text.h"

namespace zlv {

// What a word stage did with the word.
enum class WordOutcome {
    NotTaken,     // not this stage's word: the next stage gets it
    Done,         // taken: evaluation goes on with the word to its left
    Fail,         // the failure path (the service has reported)
    EndTail,      // the statement ends with the tail, no plot
    EndResets,    // the statement ends with the resets and the tail, no plot
    EndNoTail,    // the statement ends at once: no plot, no tail
    PassLikeFail, // "CONT": the pass ends as a failed one, the stack is handed on
    Restart,      // the file changed under a section: start again at the display mode
};

// The statement being evaluated by one DOIT call.
struct Statement {
    std::span<Word> words;      // statement words (capacity = size)
    std::span<Delim> delims;    // their delimiters
    int32_t nw = 0;             // words in use
    std::span<Word> lwords;     // the typed line
    std::span<Delim> ldelims;
    std::span<float> g;         // the grid stack
    int32_t nx = 1, ny = 1;     // grid size in memory

    int32_t nstk = 0;           // grids on the stack
    int32_t nskip = 0;          // words still to skip (operands of a word to their right)
    int32_t i = 0;              // index of the word being evaluated
    int32_t t = 1, k = 1;       // time and level index of the pass
    Word cword;                 // the word being evaluated
    std::array<char, 4> ch{};   // its characters
    std::array<int16_t, 4> vals{};  // and their values

    Word cdopt = "MXN ";        // display option of the plot stage
    Word cvopt = Word::blanks();  // value-marker option
    int32_t lblsw = 1;          // labels on (1) / off (0)
    int16_t icolor_entry = 0;   // ICOLOR at entry
    int32_t ierr_entry = 0;     // IERR preset at entry
    int16_t empty_msg = 0;      // message for an empty stack at the plot stage
    int32_t last_depth = 0;     // depth taken by "LAST" / "LST" + digit (0: neither)
    bool last_used = false;     // "LAST" or "LST" + digit occurred
    int32_t passes_done = 0;    // completed section passes
    int32_t pass_depth = 0;     // depth at the last completed pass
    int32_t times_done = 0;     // times of a time section with a completed pass
    int32_t last_time_done = 0; // the last of them (index into TIM)
    uint32_t levels_done = 0;   // bit k-1: level k of the section had a completed pass
    int32_t last_level_done = 0;  // the last such level (index into PLVL)
    Word start_level;           // CLVL at the start of the pass

    int32_t& ierr;              // the caller's status

    Statement(int32_t& e) : ierr(e) {}
    Word& word(int32_t n) { return words[std::size_t(n - 1)]; }
    Delim& delim(int32_t n) { return delims[std::size_t(n - 1)]; }
    const Word& first() const { return words[0]; }
    // Slots of the stack that g holds, and the ones that can be named.
    int32_t slots() const { return slot_count(g, nx, ny); }
    int32_t capacity() const { return slots() < kStackLabels ? slots() : kStackLabels; }
    std::span<float> slot(int32_t s) { return slot_span(g, nx, ny, s); }
    std::span<float> from(int32_t s) { return slots_from(g, nx, ny, s); }
    bool in_section() const;
};

// ---- checks shared by the stages ------------------------------------------
// True when the stack can take `more` grids (named slots and slots of g);
// otherwise the refusal is reported on the top row and in the run log.
bool stack_room(Statement& s, int32_t more, std::string_view word);
// True when the stack holds at least NEED grids for the word s.cword;
// otherwise the refusal is reported on the top row and in the run log, as
// the calculator's words report it.
bool stack_holds(Statement& s, int32_t need);
// The same for the word WORD (an operator whose number follows it).
bool stack_holds(const Statement& s, int32_t need, const Word& word);
// The field request's "NOT FOUND" line of CODE at LEVEL and HOUR on the top
// row and in the run log, for a word that found nothing to work from.
void report_not_found(const Word& code, const Word& level, int32_t hour);
// A four-character word read as a number (sign, digits, one decimal point;
// blanks around it ignored); false when it is not one.
bool word_number(const Word& w, float& value);
bool is_layer_or_time_operator(const Word& w);
// Slots k+1..k+n exist in g (scratch slots above the top, not named);
// otherwise the refusal is reported.
bool scratch_room(Statement& s, int32_t n);
// The index window 1..n of the element operators, n at most 32767.
int16_t whole_window(int32_t n);
bool is_section_pv_word(const Word& w);
// The first words of the statements carried out while a section refused
// in a batch run is pending: file switches and the level and hour lists.
bool carried_out_without_section(const Word& w1);

// ---- word stages (interpreter_words.cpp) --------------------
// DOIT's early words: labels, operator conversion, colours, display
// options, "CONT", "LAST", "LST" + digit, map words.
WordOutcome early_words(Statement& s);
// Number operands: word i a number, its operator at i-1 (or "DIST" at i-2).
WordOutcome number_stage(Statement& s);
// DOIT's late words: file, level and hour steps, diagnostics, map grids.
WordOutcome late_words(Statement& s);
// The wind, kinematic and dynamic words of the late list
// (interpreter_wind_words.cpp): derivatives, vorticity, divergence,
// deformation, advection, the geostrophic and thermal wind, direction and
// speed, frontogenesis, the isallobaric and inertial-advective winds,
// Q-vectors, the Jacobian, the distance grid, the components along a cross
// section and the stability words.
bool is_wind_word(const Statement& s);
WordOutcome wind_words(Statement& s);
// The distance grid from (lat, lon) into slot nstk+1; nstk + 1.
WordOutcome distance_grid(Statement& s, float lat, float lon);
// The general fetch of s.cword into slot nstk+1.
WordOutcome fetch_word(Statement& s, const Word& code);

// Tests: a stand-in for GRDGET in the interpreter's fetches (it gets the
// code, the span from the result slot up, and GRDGET's IER preset; it
// returns GRDGET's status). An empty function restores GRDGET.
using FetchStandIn = std::function<int32_t(const Word& code, std::span<float> grid, int32_t ier)>;
void set_fetch_stand_in(FetchStandIn f);
// GRDGET, or the stand-in while one is set.
void request_field(const Word& code, std::span<float> grid, int32_t nx, int32_t ny,
                   int32_t& ier);

// ---- the plot stage (interpreter_plot_stage.cpp) ---------------------------
// The plan-view drawing of the stack: one grid to DOQCON, two grids (u, v)
// to the wind drawing, three or more nothing; the slots are the same
// afterwards (saved to and read back from the grid scratch file).
void plan_drawing(Statement& s);
// The whole window saved as the bitmap of the last picture
// ("/ZELVAROX32/PRTFIL/SCRN1.BMP").
void save_picture();

// ---- the grid scratch file (unit 97, interpreter_plot_stage.cpp) -----------
void gridscratch_open();
// Writes the values as one record, reads one record back into them (after
// a rewind when rewind_first); a failure is noted in the run log.
void gridscratch_write(std::span<const float> a, bool rewind_first);
void gridscratch_read(std::span<float> a, bool rewind_first);

}  // namespace zlv
