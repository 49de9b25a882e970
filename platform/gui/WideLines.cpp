// Wide lines as one-pixel lines side by side, cut to the clip box.
#include "gui/WideLines.h"

#include "gui/Canvas.h"

#include <algorithm>

// A line k away can reach the clip box while its farthest point is at most one pixel short of it.
// With X from 10 to 20 and a clip from 0 to 100, k is held to -21 through 91; Int64 keeps the
// subtractions from overflowing.
void ShiftedLines(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, int From, int To, bool ShiftX) {
  const TRect clip = Canvas->ClipRect();
  const Int64 lo = ShiftX ? std::max(X1, X2) : std::max(Y1, Y2), hi = ShiftX ? std::min(X1, X2) : std::min(Y1, Y2);
  const Int64 low = ShiftX ? clip.Left : clip.Top, high = ShiftX ? clip.Right : clip.Bottom;
  const Int64 first = std::max<Int64>(From, low - lo - 1), last = std::min<Int64>(To, high - hi + 1);
  for (Int64 k = first; k <= last; ++k) {
    const int d = static_cast<int>(k);
    if (ShiftX) {
      Canvas->MoveTo(X1 + d, Y1);
      Canvas->LineTo(X2 + d, Y2);
    } else {
      Canvas->MoveTo(X1, Y1 + d);
      Canvas->LineTo(X2, Y2 + d);
    }
  }
}
