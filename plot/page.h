// Plot page recording switch: the page being recorded is open on unit 85.
#pragma once

namespace zlv {

inline constexpr int kUnitPlotPage = 85;

// Restarts the page being recorded (the next record replaces it from its
// start) and empties the label store.
void DRWREW();
// Stops recording, closes the page, and empties the label store.
void DRWSTP();

}  // namespace zlv
