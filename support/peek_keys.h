// The animation's keyboard reader: a second thread reads the keyboard into a
// ring of 256 places while frames are built and played, so the loops can
// look for keys without stopping. The ring, its indices and the stop word
// are touched only inside one critical section.
#pragma once

#include <cstdint>

namespace zlv {

// Starts the reader (ring empty, stop word clear). A reader still running is
// stopped first.
void PEEKSTART();
// True when a key is waiting in the ring.
bool USERPEEKCHAR();
// Takes the next key into C; with the ring empty, beeps and gives a blank.
void USERGETCHAR(char& C);
// Stops the reader when it still runs and waits for it to end.
void PEEKEND();
// The next key of the ring: KIND 0 and the character code, or KIND 1 and
// the scan code of an extended key (first code 0 or 224). Direct-key mode is
// switched on first. An empty ring gives a blank (and the beep).
void MTDIRIKEYS(int32_t& KEY, int16_t& KIND);

// The reader ended on "s" or "S" (the stop word holds the stop value).
bool peek_stopped();
// The reader ended because the key source ended (no keys will come).
bool peek_input_ended();

// The ring's arithmetic, for tests: 256 places, at most 255 keys held.
inline constexpr int kPeekRingPlaces = 256;

}  // namespace zlv
