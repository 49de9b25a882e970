#pragma once
// The range of drawing coordinates. Coordinates and lengths for drawing stay within
// ±MaxCoord: sums and differences of a few dozen such values still fit an int, and no surface
// shows anything that far out (at 600 dots per inch it is almost three kilometres). The drawing functions hold the device points they compute there, and
// code that turns its own units into pixels (a report's positions times a zoom) clamps before
// it rounds, so that no file or script can make a coordinate overflow. NaN becomes 0.
// Declares MaxCoord and ClampCoord.

constexpr int MaxCoord = 1 << 26;

template <class T> constexpr T ClampCoord(T v) {
  if (v != v) return T(0);
  return v < T(-MaxCoord) ? T(-MaxCoord) : v > T(MaxCoord) ? T(MaxCoord) : v;
}
