// The interpreter's word chain handed to the section set-ups' evaluators
// (sections/section_words.h): early words, number operands, settings
// words, grid calculator, late words and the field request, as DOIT runs
// them for one word.
#pragma once

#include "sections/section_words.h"

namespace zlv {

SectionWordResult section_word_chain(SectionWordCall& c);

}  // namespace zlv
