// The Products window of the menu bar: a category list
// ("\ZELVAROX32\MACROS\CMDMENU.LST", one title a line) and, per category
// k, a product list ("\ZELVAROX32\MACROS\Cmdmenu." and k in three digits;
// columns 1 to 4 of a line the macro code, columns 1 to 75 shown). The
// window returns the chosen product's macro code to the command loop.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/text.h"

namespace zlv {

// The category list. Returns MNUSTA '0' and: word 1 "0000", word 2 the
// code, delimiter 1 "." or ":" (a product); word 1 "0000" with delimiter 1
// "<", ">" or "^" (a step key); word 1 "CMND" (F9); word 1 as it was (F12,
// or the category list cannot be read); MNUSEL 1 or 3 with MNUREO true
// (Left, Right). With MNUOPN set and a category remembered, the product
// list of that category opens at once.
void MENUPRODUCTSWIN(bool& MNUOPN, std::span<Word> CMDLIN, std::span<Delim> DLMLIN,
                     int32_t NCMDW, int16_t& MNUSEL, bool& MNUREO, char& MNUSTA);

// The product list of category ICAT with its TITLE (76 characters).
// RESULT in: "2 " when the list is reopened for the category chosen last,
// "1 " after a choice, anything else for a fresh list. RESULT out: "0 "
// back to the categories (F12), "1 " the line holds a command (a product,
// F9 or a step key).
void MENUPRODUCTSCOMMANDWINDOW(bool MNUOPN, int16_t ICAT, std::span<Word> CMDLIN,
                               std::span<Delim> DLMLIN, const Text<76>& TITLE, int32_t NCMDW,
                               Text<2>& RESULT);

// "Cmdmenu." and the category number in three digits with leading zeros.
std::string product_list_name(int category);

// Forgets the remembered category and the saved list states (a new run).
void reset_products_window_state();

}  // namespace zlv
