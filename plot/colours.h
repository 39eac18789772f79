// Colours and line styles: colour codes (a palette slot and a line style at
// once), the user's palette "USER\PALETTE.DAT", the colour strip, clearing
// the window and the white-on-black copy for printing from the screen.
//
// Colour codes (LSTYLE 0; the code after a CLRNUM override):
//   1..16  solid, slot = code        17..32 dashed, slot = code - 16
//   33..35 dotted, slot = code - 20  36, 37 dotted, slot 17
//   38     dotted, slot 18           above 38 solid, slot 17
// Slots 17..20: map layer 0, map layer 1, background, map layer 2.
#pragma once

#include <array>
#include <cstdint>

namespace zlv {

// The line-style masks of styles 0 solid, 1 dash, 2 dots, 3 dash-dot,
// 4 long dash.
inline constexpr std::array<uint16_t, 5> kLineStyleMasks{0xFFFF, 0xF0F0, 0x5555, 0xE4E4,
                                                         0xFCFC};
// The built-in palette: window palette index of slots 1..22.
inline constexpr std::array<int16_t, 22> kBuiltInPalette{13, 12, 15, 14, 11, 10, 9, 6, 5, 4, 3,
                                                         2,  1,  8,  7,  0,  7,  7, 7, 0, 14, 7};
inline constexpr int kUnitPalette = 51;

// Sets the drawing colour, line-style mask and background of the window by
// colour code, updates CLRSTY and records the change in the plot page. The
// palette file is loaded at the first call that finds it.
void SETCOLR(int16_t icolr);
// One-shot colour override for the next SETCOLR with a code below 36.
void CLRNUM(int16_t iclr);
// Sets the drawing colour to palette slot SLOT (17 to 22, the slots the
// colour codes do not all reach: the map layers') and the line style STYLE
// (0..4), and records it in the plot page as a colour record that names the
// slot (see plot_page.h). A slot outside 17..22 is taken as colour code SLOT.
void set_palette_slot_pen(int16_t slot, int16_t style);
// The pen of map layer LAYER (0, 1, 2: slots 17, 18, 20, with the layer's
// line style from the palette file), set and recorded as above.
void set_map_layer_pen(int layer);
// The line style (0..4) whose mask is MASK; 0 for a mask of no style.
int16_t line_style_of_mask(uint16_t mask);
// The colour strip along the bottom of the window: the codes 1..35 side by
// side, 2, 4 or 6 pixel rows high by the window height.
void CLRBAR();
// Clears the whole window to the background colour.
void CLRSCRN();
// Turns the picture into white on black, shifted one column right and
// scaled vertically by PRTSCL, framed in white.
void BLKWHT();

// Window palette index of slot 1..22 as SETCOLR uses it (tests).
int16_t palette_slot(int slot);
// Restores the built-in palette and the load state for a new run (tests).
void reset_colour_state();

}  // namespace zlv
