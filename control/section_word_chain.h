// The interpreter's word chain for the words of the section set-ups'
// overlay sets that the section evaluators do not take
// (sections/section_words.h): early words, number operands, settings
// words, grid calculator, late words and the field request, as DOIT runs
// them for one word.
#pragma once

#include "sections/section_words.h"

namespace zlv {

SectionWordResult section_word_chain(const SectionWordCall& c);

}  // namespace zlv
