// Animation: a product over the forecast hours of the run, or a series of
// freely composed pictures, built as numbered frame bitmaps in ANIMATE\ and
// played in a loop under keyboard control; the frames are deleted at the
// end.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/text.h"

namespace zlv {

// Builds and plays an animation. CMDLIN/DLMLIN: the typed line run once per
// frame, or the line that called the macro on unit 26 (LCMDFL 1; then
// overwritten by the macro's lines). KANIM: 1 "ANIM", 2 "ANMA" (one frame
// per listed hour), 3 "ANFA" (one frame per LOOP block). NLINES: lines per
// frame (1 typed, 9999 macro).
void ANIMATION(std::span<float> g, std::span<Word> cmdlin, std::span<Delim> dlmlin,
               int32_t& nx, int32_t& ny, int32_t& lcmdfl, int16_t& kanim, int32_t& nlines);

// The host path of frame K ("\ZELVAROX32\ANIMATE\" + K in 3 columns + ".BMP").
std::string animation_frame_name(int k);

// The most frames one animation stores: the frame number has three columns.
inline constexpr int kMaxAnimationFrames = 999;

// The play's key handling, apart from the window and the clock, for tests.
struct PlayState {
    int frames = 0;       // frames stored
    int shown = 1;        // the frame on the window (1-based)
    int delay_ms = 50;    // after each frame; never below 0
    bool stepping = false;
};
// What a key does between frames (PAUSE: after a pass rather than after a
// frame, where the arrows move the delay by 1 ms rather than 10). KIND and
// KEY as MTDIRIKEYS gives them.
void play_key(PlayState& p, int32_t key, int16_t kind, bool pause);
// What a key does while stepping: true when it leaves stepping for the loop.
bool step_key(PlayState& p, int32_t key, int16_t kind);

}  // namespace zlv
