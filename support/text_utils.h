// Word, number and text utilities on fixed-length texts.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/text.h"

namespace zlv {

// Whether a line read from a text data file is text: printable ASCII and
// tabs only (a carriage return at its end is no part of it). Random or
// binary bytes in a table fail it on nearly every line.
bool is_text_line(std::string_view line);

// Value of one character: digits 0..9, letters A..Z 10..35, else 9999.
int16_t char_value(char c);
void CCHSUB(const Word& word, std::array<char, 4>& ch, std::array<int16_t, 4>& vals);
void ICHSUB(int32_t iword, std::array<char, 4>& ch, std::array<int16_t, 4>& vals);
void UPRCAS(std::span<Word> words, int32_t n);
void UPRCS1(std::span<char> text, int32_t n);
// WORDS holds NWORDS consecutive fields of WIDTH characters.
void PARSE1(std::string_view text, int32_t nchar, int16_t nwords, int16_t width,
            std::span<char> words, char& ierr);
void SUBSTR(std::span<char> text, int16_t& istart, int16_t& iend, int16_t& ierr);
void IN2CHR(int16_t ival, Word& word);
// FIELDS: the form's fields, 72 characters each (field k at k-1).
void CHKLIM(int16_t ifld, std::span<Text<72>> fields, char type, std::string_view lower,
            std::string_view upper, int16_t nchr, char& ierr);

}  // namespace zlv
