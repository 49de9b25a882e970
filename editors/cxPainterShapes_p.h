#pragma once
// Private to the look-and-feel painters (cx*Painter*.cpp): the small drawing steps they all
// take.
#include "editors/cxCanvas.h"

// R filled with one colour.
inline void Fill(TcxCanvas* C, const TRect& R, TColor Colour) {
  C->UseBrushColor(Colour);
  C->FillArea(R);
}

// R moved in by D on every side (out for a negative D).
inline TRect Inflated(TRect R, int D) {
  InflateRect(R, -D, -D);
  return R;
}
