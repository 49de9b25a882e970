#pragma once
// What a bitmap of thin vertical lines shows when a blit stretches it, by each stretch mode's
// rule as GDI documents it: the source pixels that meet in one destination pixel give their AND
// (BLACKONWHITE), their OR (WHITEONBLACK), the one at the middle of their run (COLORONCOLOR) or
// their average (HALFTONE); a bitmap that grows shows each source pixel (the nearest).
#include <algorithm>
#include <cmath>

namespace stretch_rules {

// The bitmap: 16 columns, black at 0, 5, 10 and 15, white elsewhere (one line in each run of
// four the bitmap shrinks to a quarter of, each at another place in its run).
constexpr int kColumns = 16;
inline bool LineColumn(int X) { return X % 5 == 0; }

// The grey (0 black, 255 white) of column J of N device pixels the 16 columns are stretched
// into; -1 where a growing bitmap's column falls between two source columns (not asked).
inline int StretchedGrey(int Mode, int N, int J) {
  if (N >= kColumns) {
    const double at = (J + 0.5) * kColumns / N, part = at - std::floor(at);
    if (part < 0.25 || part > 0.75) return -1;
    return LineColumn(int(at)) ? 0 : 255;
  }
  const int first = J * kColumns / N, end = std::max(first + 1, (J + 1) * kColumns / N);
  int lines = 0;
  for (int x = first; x < end; ++x) lines += LineColumn(x);
  const int count = end - first;
  switch (Mode) {
    case 1: return lines > 0 ? 0 : 255;                                     // BLACKONWHITE: AND
    case 2: return lines == count ? 0 : 255;                                // WHITEONBLACK: OR
    case 3: return LineColumn((2 * J + 1) * kColumns / (2 * N)) ? 0 : 255;  // COLORONCOLOR
    default: return (255 * (count - lines) + count / 2) / count;            // HALFTONE
  }
}

}  // namespace stretch_rules
