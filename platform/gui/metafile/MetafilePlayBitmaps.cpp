// The player's bitmaps: device-independent bitmaps read within their record (every size and
// offset checked before a row is read, the pixels bounded before the image is made), JPEG and
// PNG bitmaps through the platform's readers, drawn at their destination unsmoothed with the
// raster operation asked; raster operations without a source, and gradient fills.
#include "gui/metafile/MetafilePlayBitmaps_p.h"

#include "gui/metafile/MetafilePlayDc_p.h"

#include "core/Streams.h"
#include "gui/DibLayout_p.h"
#include "gui/Graphics_p.h"
#include "gui/Jpeg.h"
#include "core/UserTexts.h"

#include <uemf.h>

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A bitmap whose pixels are not stored as they are (run lengths, JPEG, PNG) may ask for a
// picture far larger than its bytes: at most this many pixels (64 MB of them) are made.
constexpr std::int64_t kMaxPackedDibPixels = std::int64_t(1) << 24;
// Pieces a triangle of a gradient is cut into (each filled with its own colour).
constexpr int kMaxTriangleDepth = 6;

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiJpeg = 4, kBiPng = 5;

QRgb TableColour(const Byte* Entry) { return qRgb(Entry[2], Entry[1], Entry[0]); }

// The bit positions of a mask, for 16- and 32-bit pixels.
struct TBitField {
  std::uint32_t Mask = 0;
  int Shift = 0, Bits = 0;
  explicit TBitField(std::uint32_t M) : Mask(M) {
    if (!M) return;
    while (!((M >> Shift) & 1)) ++Shift;
    while (Bits + Shift < 32 && ((M >> (Shift + Bits)) & 1)) ++Bits;
  }
  int Of(std::uint32_t Pixel) const {
    if (!Bits) return 0;
    const std::uint32_t v = (Pixel & Mask) >> Shift;
    return Bits >= 8 ? int(v >> (Bits - 8)) : int(v * 255 / ((1u << Bits) - 1));
  }
};

// The rows of an uncompressed bitmap laid out by L (inside Info) with its pixels in Bits.
QImage DecodeDibRows(const TRecordView& Info, const TDibParts& L, const TRecordView& Bits,
                     const std::vector<QRgb>& Table, bool Alpha) {
  const int w = L.Width, h = L.Height;
  QImage img(w, h, Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (img.isNull()) return img;
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (L.Bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (L.Compression == kBiBitFields)
    for (int i = 0; i < 3; ++i) masks[i] = Info.U32(40 + std::size_t(4 * i));
  const TBitField r(masks[0]), g(masks[1]), b(masks[2]);
  auto indexed = [&](std::size_t i) { return i < Table.size() ? Table[i] : qRgb(0, 0, 0); };
  for (int y = 0; y < h; ++y) {
    const Byte* row = Bits.P + std::size_t(L.TopDown ? y : h - 1 - y) * L.Stride;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      switch (L.Bits) {
        case 1: out[x] = indexed((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: out[x] = indexed((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
        case 8: out[x] = indexed(row[x]); break;
        case 16: {
          const std::uint32_t p = std::uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
          out[x] = qRgb(r.Of(p), g.Of(p), b.Of(p));
          break;
        }
        case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        default: {
          std::uint32_t p;
          std::memcpy(&p, row + 4 * x, 4);
          if (L.Compression == kBiBitFields) out[x] = qRgb(r.Of(p), g.Of(p), b.Of(p));
          // A 32-bit bitmap's fourth byte is its alpha only where a blend asks for it; to
          // every other operation it is nothing (the pixel is opaque whatever it holds).
          else out[x] = Alpha ? p : (p | 0xFF000000u);
          break;
        }
      }
    }
  }
  return img;
}

// Run-length rows through the platform's BMP reader (the same bytes as a BMP file).
QImage DecodeDibRunLengths(const TRecordView& Info, const TDibParts& L, const TRecordView& Bits,
                           const std::vector<QRgb>& Table) {
  QByteArray bmp;
  const std::size_t tableBytes = Table.size() * 4;
  const std::size_t headerAt = 14, tableAt = headerAt + L.HeaderSize, bitsAt = tableAt + tableBytes;
  bmp.resize(qsizetype(bitsAt + Bits.Size));
  char* d = bmp.data();
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(d + at, &v, 4); };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, std::uint32_t(bmp.size()));
  put32(6, 0);
  put32(10, std::uint32_t(bitsAt));
  std::memcpy(d + headerAt, Info.P, L.HeaderSize);
  put32(headerAt + 32, std::uint32_t(Table.size()));
  for (std::size_t i = 0; i < Table.size(); ++i) {
    const QRgb c = Table[i];
    const Byte e[4] = {Byte(qBlue(c)), Byte(qGreen(c)), Byte(qRed(c)), 0};
    std::memcpy(d + tableAt + 4 * i, e, 4);
  }
  // Bits lie within their record (DecodeDib refuses run lengths without any).
  std::memcpy(d + bitsAt, Bits.P, Bits.Size);
  QImage img;
  img.loadFromData(bmp, "BMP");
  return img.convertToFormat(QImage::Format_RGB32);
}

// A JPEG or PNG file held as a bitmap's bits.
QImage DecodePacked(const TRecordView& Bits, std::uint32_t Compression, String* Why) {
  if (Compression == kBiJpeg) {
    try {
      TJPEGImage jpeg;
      TBytesStream in(TBytes(Bits.P, Bits.P + Bits.Size));
      jpeg.LoadFromStream(&in);
      if (std::int64_t(jpeg.Width()) * jpeg.Height() > kMaxPackedDibPixels) {
        if (Why) *Why = SPicTooLarge;
        return QImage();
      }
      return ImageOf(*jpeg.Bitmap()).convertToFormat(QImage::Format_RGB32);
    } catch (const Exception& e) {
      if (Why) *Why = e.Message();
      return QImage();
    }
  }
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(Bits.P), qsizetype(Bits.Size));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "PNG");
  const QSize size = reader.size();
  if (!size.isValid() || std::int64_t(size.width()) * size.height() > kMaxPackedDibPixels) {
    if (Why) *Why = SPicPngUnreadable;
    return QImage();
  }
  QImage img = reader.read();
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage DecodeDib(TRecordView Info, TRecordView Bits, std::uint32_t Usage, const TPlayPalette* Palette, bool KeepAlpha,
                 String* Why) {
  String why;
  if (Info.Size < 40 && Info.U32(0) != 12) why = SPicHeaderCut;
  const std::uint32_t compression = Info.Size >= 40 ? Info.U32(16) : kBiRgb;
  if (why.empty() && (compression == kBiJpeg || compression == kBiPng)) {
    QImage img = DecodePacked(Bits, compression, &why);
    if (Why && !why.empty()) *Why = why;
    return img;
  }
  TDibParts L;
  if (why.empty()) why = ReadDibLayout(Info.P, Info.Size, false, L);
  if (why.empty()) {
    const bool packed = L.Compression == kBiRle4 || L.Compression == kBiRle8;
    if (packed && std::int64_t(L.Width) * L.Height > kMaxPackedDibPixels) why = SPicTooLarge;
    // Run lengths need at least their end; the bits of a record may be none at all (no bytes,
    // or an offset outside the record), and no copy is made from nowhere.
    else if (packed && (Bits.Size == 0 || !Bits.P)) why = SPicPixelsCut;
    else if (!packed && std::uint64_t(L.Stride) * std::uint64_t(L.Height) > Bits.Size)
      why = SPicPixelsCut;
  }
  if (!why.empty()) {
    if (Why) *Why = why;
    return QImage();
  }
  // The colour table: colours, or (DIB_PAL_COLORS) indices into the palette selected.
  std::vector<QRgb> table;
  table.reserve(L.Colours);
  for (std::size_t i = 0; i < L.Colours; ++i) {
    const Byte* e = Info.P + L.ColoursAt + i * L.ColourSize;
    if (Usage == U_DIB_PAL_COLORS) {
      const std::size_t index = std::size_t(e[0] | (e[1] << 8));
      table.push_back(Palette && index < Palette->Entries.size() ? Palette->Entries[index] : qRgb(0, 0, 0));
    } else {
      table.push_back(TableColour(e));
    }
  }
  if (L.Compression == kBiRle4 || L.Compression == kBiRle8) return DecodeDibRunLengths(Info, L, Bits, table);
  return DecodeDibRows(Info, L, Bits, table, KeepAlpha && L.Bits == 32 && L.Compression == kBiRgb);
}

// ---------------------------------------------------------------- palettes

void TPlayPalette::Set(std::size_t Start, const std::vector<QRgb>& Values) const {
  for (std::size_t i = 0; i < Values.size() && Start < Entries.size() && i < Entries.size() - Start; ++i)
    Entries[Start + i] = Values[i];
}

std::vector<QRgb> PaletteEntries(const TRecordView& R, std::size_t At, std::size_t Count) {
  std::vector<QRgb> entries;
  for (std::size_t i = 0; i < std::min(Count, kMaxPaletteEntries) && R.Has(At + 4 * i, 4); ++i)
    entries.push_back(qRgb(R.U8(At + 4 * i), R.U8(At + 4 * i + 1), R.U8(At + 4 * i + 2)));
  return entries;
}

void TPlayPalette::Resize(std::size_t Count) const { Entries.resize(std::min(Count, kMaxPaletteEntries), qRgb(0, 0, 0)); }

// ---------------------------------------------------------------- a record's bitmap

QImage TRecordPlayer::Dib(TRecordView Info, TRecordView Bits, std::uint32_t Usage, bool KeepAlpha) {
  // The pixels the header asks for are charged before any is made (a run-length or JPEG
  // bitmap may ask for far more than its bytes; the others hold theirs).
  const bool core = Info.U32(0) == 12;
  const std::int64_t w = core ? Info.U16(4) : std::abs(std::int64_t(Info.I32(4)));
  const std::int64_t h = core ? Info.U16(6) : std::abs(std::int64_t(Info.I32(8)));
  const std::uint32_t compression = !core && Info.Size >= 40 ? Info.U32(16) : kBiRgb;
  std::int64_t pixels = w * h;
  if (compression == kBiRle4 || compression == kBiRle8) pixels = pixels > kMaxPackedDibPixels ? 0 : pixels;  // refused
  else if (compression == kBiJpeg || compression == kBiPng) pixels = std::min(pixels, kMaxPackedDibPixels);
  else pixels = std::min<std::int64_t>(pixels, std::int64_t(Bits.Size) * 8);  // rows missing are refused
  if (!AffordPixels(pixels)) return QImage();
  return DecodeDib(Info, Bits, Usage, S.Palette.get(), KeepAlpha);
}

QImage TRecordPlayer::MonochromeSource(const TRecordView& Info, const QImage& Image) const {
  const int bits = Info.U32(0) == 12 ? Info.U16(10) : Info.U16(14);
  if (bits != 1 || Image.isNull()) return Image;
  QImage out = Image.convertToFormat(QImage::Format_RGB32);
  const QRgb fg = S.TextColour | 0xFF000000u, bg = S.BkColour | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) row[x] = qGray(row[x]) >= 128 ? bg : fg;
  }
  return out;
}

// ---------------------------------------------------------------- blits

namespace {

struct TRopMode {
  Byte Code;
  QPainter::CompositionMode Raster;
  // On paper, where bits cannot be combined: the colour the operation leaves the page as it
  // is with (white for AND, black for OR and XOR) is left out of the picture.
  int KeyColour;  // -1: drawn as it is
};

constexpr TRopMode kRopModes[] = {
    {0xCC, QPainter::CompositionMode_SourceOver, -1},               // SRCCOPY
    {0xEE, QPainter::RasterOp_SourceOrDestination, 0x000000},       // SRCPAINT
    {0x88, QPainter::RasterOp_SourceAndDestination, 0xFFFFFF},      // SRCAND
    {0x66, QPainter::RasterOp_SourceXorDestination, 0x000000},      // SRCINVERT
    {0x44, QPainter::RasterOp_SourceAndNotDestination, -1},         // SRCERASE
    {0x33, QPainter::RasterOp_NotSource, -1},                       // NOTSRCCOPY
    {0x11, QPainter::RasterOp_NotSourceAndNotDestination, -1},      // NOTSRCERASE
    {0xBB, QPainter::RasterOp_NotSourceOrDestination, 0xFFFFFF},    // MERGEPAINT
    {0xC0, QPainter::CompositionMode_SourceOver, -1},               // MERGECOPY (pattern left out)
};

const TRopMode& RopModeOf(Byte Code) {
  for (const TRopMode& m : kRopModes)
    if (m.Code == Code) return m;
  return kRopModes[0];
}

// Whether an operation takes a source at all.
bool RopUsesSource(Byte Code) { return ((Code >> 2) ^ Code) & 0x33; }

QImage WithoutColour(const QImage& Img, QRgb Key) {
  QImage out = Img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] & 0xFFFFFF) == (Key & 0xFFFFFF)) row[x] = 0;
  }
  return out;
}

}  // namespace

void TRecordPlayer::Blit(const QRectF& Dest, const QImage& Source, const QRectF& Src, std::uint32_t Rop) {
  if (!FPainter || Source.isNull() || FInPath) return;
  const Byte code = Byte((Rop >> 16) & 0xFF);
  if (!RopUsesSource(code)) {
    PatBlt(Dest, Rop);
    return;
  }
  BlitOnto({Dest.topLeft(), Dest.topRight(), Dest.bottomLeft()}, Source, Src, Rop);
}

void TRecordPlayer::BlitOnto(const std::array<QPointF, 3>& Corners, const QImage& Source, const QRectF& Src,
                             std::uint32_t Rop) {
  if (!FPainter || Source.isNull() || FInPath) return;
  // The destination's corners in out pixels: a parallelogram (a turned world transform, or
  // the record's own). A mirrored layout mirrors the bitmap too, unless it keeps its
  // orientation: then its left side stays left.
  QPointF o = Out(Corners[0]), x = Out(Corners[1]), y = Out(Corners[2]);
  if ((S.Layout & U_LAYOUT_RTL) && (S.Layout & U_LAYOUT_BITMAPORIENTATIONPRESERVED)) {
    y += x - o;
    std::swap(o, x);
  }
  const QRectF box = QPolygonF({o, x, y, x + y - o}).boundingRect();
  if (!Reaches(box) || box.width() * box.height() == 0) return;
  for (double v : {Src.x(), Src.y(), Src.width(), Src.height()})
    if (!std::isfinite(v)) return;
  const QRectF src = Src.normalized().intersected(QRectF(Source.rect()));
  if (src.isEmpty()) return;
  if (!AffordArea(box & QRectF(FReach), 4, false) || !AffordPixels(std::int64_t(src.width() * src.height()) / (FRaster ? 16 : 1)))
    return;
  if (!BeginDraw(-1, box)) return;
  const TRopMode& mode = RopModeOf(Byte((Rop >> 16) & 0xFF));
  QImage image = Source;
  QPainter::CompositionMode composition = mode.Raster;
  if (!FRaster) {
    composition = QPainter::CompositionMode_SourceOver;
    if (mode.KeyColour >= 0) image = WithoutColour(Source, QRgb(mode.KeyColour));
  } else if (composition != QPainter::CompositionMode_SourceOver && image.hasAlphaChannel()) {
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  FPainter->setCompositionMode(composition);
  FPainterRop2 = -1;
  // The unit square onto the destination; a source rectangle upside down or mirrored in the
  // record mirrors the picture.
  const QPointF ex = x - o, ey = y - o;
  FPainter->setTransform(QTransform(ex.x(), ex.y(), ey.x(), ey.y(), o.x(), o.y()));
  QRectF from = src;
  if (Src.width() < 0 || Src.height() < 0) {
    image = image.mirrored(Src.width() < 0, Src.height() < 0);
    from = QRectF(Src.width() < 0 ? image.width() - src.right() : src.left(),
                  Src.height() < 0 ? image.height() - src.bottom() : src.top(), src.width(), src.height());
  }
  FPainter->drawImage(QRectF(0, 0, 1, 1), image, from);
  FPainter->setTransform(QTransform());
}

void TRecordPlayer::PatBlt(const QRectF& Dest, std::uint32_t Rop) {
  if (!FPainter || FInPath) return;
  const Byte code = Byte((Rop >> 16) & 0xFF);
  QPolygonF corners;
  for (QPointF c : {Dest.topLeft(), Dest.topRight(), Dest.bottomRight(), Dest.bottomLeft()}) corners << Out(c);
  QPainterPath area;
  area.addPolygon(corners);
  area.closeSubpath();
  if (!Reaches(area.boundingRect())) return;
  switch (code) {
    case 0xAA: return;  // the destination as it is
    case 0x00: FillOut(area, QBrush(Qt::black)); return;
    case 0xFF: FillOut(area, QBrush(Qt::white)); return;
    case 0x55:
      if (FRaster) InvertOut(PolygonRegion(corners, Qt::OddEvenFill));
      return;
    case 0x5A:
      if (!FRaster || !AffordArea(area.boundingRect() & QRectF(FReach), 4, false) || !BeginDraw(-1, area.boundingRect())) return;
      FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      FPainterRop2 = -1;
      FPainter->fillPath(area, MakeBrush(*S.Brush));
      return;
    default: FillOut(area, MakeBrush(*S.Brush)); return;
  }
}

void TRecordPlayer::AlphaBlend(const QRectF& Dest, const QImage& Source, const QRectF& Src, int ConstantAlpha,
                               bool SourceAlpha) {
  if (!FPainter || Source.isNull()) return;
  const qreal opacity = FPainter->opacity();
  FPainter->setOpacity(opacity * std::clamp(ConstantAlpha, 0, 255) / 255.0);
  Blit(Dest, SourceAlpha ? Source : Source.convertToFormat(QImage::Format_RGB32), Src, 0x00CC0020);
  FPainter->setOpacity(opacity);
}

// ---------------------------------------------------------------- gradients

void TRecordPlayer::GradientRect(const TPlayVertex& A, const TPlayVertex& B, bool Vertical) {
  if (!FPainter || FInPath) return;
  // Filled as a rectangle is: its right and bottom edges outside.
  const QRectF logical = QRectF(A.At, B.At);
  const QPointF o = Out(logical.topLeft()), x = Out(logical.topRight()), y = Out(logical.bottomLeft());
  const QPolygonF corners({o, x, x + y - o, y});
  QLinearGradient g(o, Vertical ? y : x);
  g.setColorAt(0, QColor::fromRgb(A.Colour));
  g.setColorAt(1, QColor::fromRgb(B.Colour));
  QPainterPath area;
  area.addPolygon(corners);
  area.closeSubpath();
  FillOut(area, QBrush(g));
}

void TRecordPlayer::GradientTriangle(const TPlayVertex& A, const TPlayVertex& B, const TPlayVertex& C, int Pieces) {
  if (!FPainter || FInPath) return;
  const QPointF a = OutExact(A.At), b = OutExact(B.At), c = OutExact(C.At);
  if (!Reaches(QPolygonF({a, b, c}).boundingRect())) return;
  // Cut into pieces a few pixels across (at most 4^depth), each in the colour of its middle.
  const double side = std::max({std::hypot(b.x() - a.x(), b.y() - a.y()), std::hypot(c.x() - b.x(), c.y() - b.y()),
                                std::hypot(a.x() - c.x(), a.y() - c.y())});
  int depth = 0;
  while (depth < kMaxTriangleDepth && side / (1 << depth) > 4 && (4 << (2 * depth)) <= Pieces) ++depth;
  const int n = 1 << depth;
  auto colourAt = [&](double u, double v) {
    const double w = 1 - u - v;
    auto mix = [&](auto channel) {
      return std::clamp(int(std::lround(w * channel(A.Colour) + u * channel(B.Colour) + v * channel(C.Colour))), 0, 255);
    };
    return QColor(mix([](QRgb q) { return qRed(q); }), mix([](QRgb q) { return qGreen(q); }), mix([](QRgb q) { return qBlue(q); }));
  };
  auto at = [&](double u, double v) { return a + u * (b - a) + v * (c - a); };
  const QRectF box = QPolygonF({a, b, c}).boundingRect();
  if (!AffordArea(box & QRectF(FReach), 4.0 * n * n, true) || !BeginDraw(R2_COPYPEN, box)) return;
  FPainter->setPen(Qt::NoPen);
  FPainterPenOf.reset();
  for (int i = 0; i < n; ++i)
    for (int j = 0; i + j < n; ++j) {
      const double u = double(i) / n, v = double(j) / n, d = 1.0 / n;
      FPainter->setBrush(colourAt(u + d / 3, v + d / 3));
      FPainter->drawPolygon(QPolygonF({at(u, v), at(u + d, v), at(u, v + d)}));
      if (i + j + 1 < n) {
        FPainter->setBrush(colourAt(u + 2 * d / 3, v + 2 * d / 3));
        FPainter->drawPolygon(QPolygonF({at(u + d, v), at(u + d, v + d), at(u, v + d)}));
      }
    }
  FPainterBrushOf.reset();
}
