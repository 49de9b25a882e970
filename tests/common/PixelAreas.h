#pragma once
// Where pixels of a kind lie in an image: how many there are and the box around them.
#include <QtCore/QRect>
#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>

namespace pixel_areas {

struct TPixelArea {
  int Count = 0;
  int Left = 1 << 20, Top = 1 << 20, Right = -1, Bottom = -1;
};

// The pixels for which Is(colour) holds, within a rectangle (the whole image when null).
template <class F>
TPixelArea AreaWhere(const QImage& Img, F Is, QRect Within = QRect()) {
  if (Within.isNull()) Within = Img.rect();
  Within &= Img.rect();
  TPixelArea a;
  for (int y = Within.top(); y <= Within.bottom(); ++y)
    for (int x = Within.left(); x <= Within.right(); ++x) {
      if (!Is(Img.pixel(x, y))) continue;
      ++a.Count;
      a.Left = std::min(a.Left, x);
      a.Top = std::min(a.Top, y);
      a.Right = std::max(a.Right, x + 1);
      a.Bottom = std::max(a.Bottom, y + 1);
    }
  return a;
}

inline bool NearColour(QRgb A, QRgb B, int Tolerance) {
  return std::abs(qRed(A) - qRed(B)) <= Tolerance && std::abs(qGreen(A) - qGreen(B)) <= Tolerance &&
         std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

inline TPixelArea AreaOf(const QImage& Img, QRgb Colour, int Tolerance = 40, QRect Within = QRect()) {
  return AreaWhere(Img, [&](QRgb c) { return NearColour(c, Colour, Tolerance); }, Within);
}

// Dark pixels: text and lines.
inline TPixelArea InkOf(const QImage& Img, QRect Within = QRect()) {
  return AreaWhere(Img, [](QRgb c) { return qGray(c) < 100; }, Within);
}

}  // namespace pixel_areas
