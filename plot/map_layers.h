// The drawn map layers: plotting, dumping and transferring them.
#pragma once

#include <cstdint>

namespace zlv {

// Draws layer file LAYER (0, 1, 2) with palette index COLOR.
void DMPMAP(int32_t LAYER, int16_t COLOR);

// Loads the bitmap of the display mode at pixel (0, 0); a failure is ignored.
void DMPXYMAP();

// New frame on the background: frame marker, bitmap, colour strip.
void DUMPMP();

// The start of a plot: with the forced colour on (IFRCLR 1) ICOLOR takes
// IOVCLR; a colour other than 0 is an overlay (NPLOT + 1), colour 0 a new
// frame (PLOTS, NPLOT 1, and in the section modes the frame marker and the
// colour strip). The background is the caller's (DUMPMP at NPLOT 1).
void start_plot(char MODE);

// A degree label centred on X at height Y; MODE 2 longitude (W, E), other
// latitude (N, S); SIZE the character advance (at least 0.005).
void PLDGMP(float X, float Y, float DEG, float SIZE, int32_t MODE);

// One record into the layer being written; IPEN > 0 outline layer, 0 line
// layer, < 0 section layer (when it opens a layer); |IPEN| 3 move, 4 dot,
// 999 end the layer, other draw.
void PLOTMP(float X, float Y, int32_t IPEN);

// Draws the layers and saves the window as the bitmap of the display mode.
void XFERMAP();

}  // namespace zlv
