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
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <cmath>
#include <utility>

namespace {

// A bitmap whose pixels are not stored as they are (run lengths, JPEG, PNG) may ask for a
// picture far larger than its bytes: at most this many pixels (64 MB of them) are made.
constexpr std::int64_t kMaxPackedDibPixels = std::int64_t(1) << 24;
// The pixels of a gradient's raster made at a time (16 MB): a larger one is made in bands.
constexpr int kMaxGradientBand = 1 << 22;

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiJpeg = 4, kBiPng = 5;

// Rows of a bitmap made, or of a patch compared, between two questions whether the drawing
// goes on.
constexpr int kBitmapRowsAsked = 64;
// A bitmap's pixel written into a page of paper, a PDF file or a recording (compressed there);
// one of a raster with transparency, its alpha written with it (a PDF's mask beside its
// colours): a gradient's triangles' raster, clear outside them (of 640 x 480 pixels about
// 20 ms into a PDF, of 320 x 240 about 4 ms onto a recording).
constexpr double kWrittenPixel = 35, kWrittenMaskedPixel = 60;
// What a pixel of the patches' area counted at the picture's own size stands for when the
// shadow's resolution is chosen: kept, compared and written (kRunPixel and kPatchPixel below).
constexpr double kPatchAreaPixel = 22;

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
    // A bitmap of many rows is made for as long as its drawing goes on.
    if (y % kBitmapRowsAsked == kBitmapRowsAsked - 1 && !DrawingGoesOn()) return QImage();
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
  const bool runLengths = compression == kBiRle4 || compression == kBiRle8;
  if (runLengths) pixels = pixels > kMaxPackedDibPixels ? 0 : pixels;  // refused
  else if (compression == kBiJpeg || compression == kBiPng) pixels = std::min(pixels, kMaxPackedDibPixels);
  else pixels = std::min<std::int64_t>(pixels, std::int64_t(Bits.Size) * 8);  // rows missing are refused
  // Made of 32 bits (from run lengths: of 8 first).
  const TWork fresh = FreshBlockWork(4.0 * double(pixels)) + (runLengths ? FreshBlockWork(double(pixels)) : TWork{});
  if (runLengths ? !Afford(RunLengthWork(double(pixels)) + fresh) : !(AffordPixels(pixels) && (fresh.Time == 0 || Afford(fresh)))) return QImage();
  return DecodeDib(Info, Bits, Usage, S.Palette.get(), KeepAlpha);
}

QImage TRecordPlayer::MonochromeSource(const TRecordView& Info, const QImage& Image) const {
  const int bits = Info.U32(0) == 12 ? Info.U16(10) : Info.U16(14);
  if (bits != 1 || Image.isNull()) return Image;
  QImage out = Image.convertToFormat(QImage::Format_RGB32);
  const QRgb fg = S.TextColour | 0xFF000000u, bg = S.BkColour | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    if (y % kBitmapRowsAsked == kBitmapRowsAsked - 1 && !DrawingGoesOn()) return QImage();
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
};

constexpr TRopMode kRopModes[] = {
    {0xCC, QPainter::CompositionMode_SourceOver},               // SRCCOPY
    {0xEE, QPainter::RasterOp_SourceOrDestination},             // SRCPAINT
    {0x88, QPainter::RasterOp_SourceAndDestination},            // SRCAND
    {0x66, QPainter::RasterOp_SourceXorDestination},            // SRCINVERT
    {0x44, QPainter::RasterOp_SourceAndNotDestination},         // SRCERASE
    {0x33, QPainter::RasterOp_NotSource},                       // NOTSRCCOPY
    {0x11, QPainter::RasterOp_NotSourceAndNotDestination},      // NOTSRCERASE
    {0xBB, QPainter::RasterOp_NotSourceOrDestination},          // MERGEPAINT
    {0xC0, QPainter::CompositionMode_SourceOver},               // MERGECOPY (pattern left out)
};

const TRopMode& RopModeOf(Byte Code) {
  for (const TRopMode& m : kRopModes)
    if (m.Code == Code) return m;
  return kRopModes[0];
}

// Whether an operation takes a source at all; the destination.
bool RopUsesSource(Byte Code) { return ((Code >> 2) ^ Code) & 0x33; }
bool RopUsesDestination(Byte Code) { return ((Code >> 1) ^ Code) & 0x55; }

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
  QRectF src = Src.normalized().intersected(QRectF(Source.rect()));
  if (src.isEmpty()) return;
  // Paper draws a copy as it is; what combines the bitmap with the page is a patch.
  const Byte code = Byte((Rop >> 16) & 0xFF);
  if (!DrawsHere(box, code == 0xCC)) return;
  // The source's pixels are walked once whatever the device (a sixteenth of a pixel made): what
  // paper writes more is the device's pixels, charged below.
  if (!AffordImage(box & QRectF(FReach)) || !AffordPixels(std::int64_t(src.width() * src.height()) / 16)) return;
  QImage image = Source;
  // A bitmap shrunk onto the device loses pixels by the stretch mode's rule, at the device's
  // resolution, before it is drawn (one pixel to a pixel or more, then).
  const QPointF ex = x - o, ey = y - o;
  const QSize device(int(std::clamp(std::lround(DevicePixels(std::hypot(ex.x(), ex.y()))), 1L, long(INT_MAX))),
                     int(std::clamp(std::lround(DevicePixels(std::hypot(ey.x(), ey.y()))), 1L, long(INT_MAX))));
  const QRect whole = src.toAlignedRect() & Source.rect();
  // Paper keeps the pixels written, the bitmap's or, shrunk, the device's.
  if (!FRaster && !Afford(TWork{kWrittenPixel * std::min(double(whole.width()), double(device.width())) *
                                std::min(double(whole.height()), double(device.height()))}))
    return;
  if (device.width() < whole.width() || device.height() < whole.height()) {
    if (!Afford(ShrinkWork(double(whole.width()) * whole.height()))) return;
    image = ShrinkPixels(Source, whole, device, S.StretchMode);
    src = QRectF(image.rect());
  }
  if (!BeginDraw(-1, box)) return;
  QPainter::CompositionMode composition = FRaster ? RopModeOf(code).Raster : QPainter::CompositionMode_SourceOver;
  if (composition != QPainter::CompositionMode_SourceOver && image.hasAlphaChannel())
    image = image.convertToFormat(QImage::Format_RGB32);
  FPainter->setCompositionMode(composition);
  FPainterRop2 = -1;
  // The unit square onto the destination; a source rectangle upside down or mirrored in the
  // record mirrors the picture.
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
    case 0x55: InvertOut(PolygonRegion(corners, Qt::OddEvenFill)); return;
    case 0x5A:
      if (!DrawsHere(area.boundingRect(), false) || !AffordArea(area.boundingRect() & QRectF(FReach), 4, false) ||
          !BeginDraw(-1, area.boundingRect()))
        return;
      FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      FPainterRop2 = -1;
      FPainter->fillPath(area, MakeBrush(*S.Brush));
      return;
    default:
      // The brush fills; on paper an operation that takes the page is a patch.
      if (RopUsesDestination(code) && !DrawsHere(area.boundingRect(), false)) return;
      FillOut(area, MakeBrush(*S.Brush));
      return;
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

void TRecordPlayer::GradientTriangles(const std::vector<TPlayVertex>& Vertices,
                                      const std::vector<std::array<std::uint32_t, 3>>& Triangles) {
  if (!FPainter || FInPath || Triangles.empty()) return;
  // Each pixel of a triangle takes the colour its centre takes between the corners', the
  // triangles of the record in one raster: the device's own pixels, or on vectors a patch at
  // the device's resolution (pieces of one colour each show steps and, on paper, seams).
  std::vector<QPointF> out;
  out.reserve(Vertices.size());
  for (const TPlayVertex& v : Vertices) out.push_back(OutExact(v.At));
  QRectF box;
  double inside = 0, crossed = 0;  // the triangles' pixels and rows, out pixels
  for (const auto& t : Triangles) {
    const QPointF a = out[t[0]], b = out[t[1]], c = out[t[2]];
    const QRectF r = QPolygonF({a, b, c}).boundingRect();
    box |= r;
    inside += std::abs((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x())) / 2;
    crossed += r.height() + 1;
  }
  box &= QRectF(FReach).adjusted(-1, -1, 1, 1);
  if (box.isEmpty() || !Reaches(box)) return;
  // Raster pixels per out pixel: on paper the patches' resolution, as far as the picture's work
  // grown by its pixels stays within a share of paper's time (a page of 600 dpi weighs 39 times
  // the pixels of the picture at its own size; a picture of such records would be stopped by its
  // device where the screen drew it whole).
  // The charge pass counts their pixels with the patches': paper writes them as a raster, as it
  // writes a patch.
  // Their raster's pixels are written with their alpha beside them, each weighing that much more
  // than a patch's.
  if (FCharging) {
    const QRect counted = box.toAlignedRect() & FReach;
    if (!counted.isEmpty()) FPatchArea += double(counted.width()) * counted.height() * kWrittenMaskedPixel / kPatchAreaPixel;
  }
  const double k = FRaster ? 1 : ShadowZoom() / FZoom;
  const QRect grid = QRectF(box.topLeft() * k, box.bottomRight() * k).toAlignedRect();
  // The pixels of each triangle at the device's resolution are weighed, and each of its rows
  // set up; a band's raster is held while it is made. Paper writes the raster into the page.
  const double raster = std::min(double(grid.width()) * grid.height(), double(kMaxGradientBand));
  const double written = FRaster ? 0 : kWrittenMaskedPixel * double(grid.width()) * grid.height();
  if (!DrawsHere(box, true) || !AffordArea(box, 4.0 * double(Triangles.size()), false) ||
      !Afford(TrianglesWork(std::min(inside * k * k, 1e18), std::min(crossed * k, 1e18), raster) + TWork{written}) ||
      !BeginDraw(R2_COPYPEN, box))
    return;
  // In bands of rows, each a raster of at most kMaxGradientBand pixels.
  const int rows = std::max(1, int(kMaxGradientBand / std::max(1, grid.width())));
  for (int top = grid.top(); top <= grid.bottom(); top += rows) {
    const QRect band(grid.left(), top, grid.width(), std::min(rows, grid.bottom() + 1 - top));
    QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
      Refuse();
      return;
    }
    image.fill(0);
    const QPointF shift(band.left(), band.top());
    for (const auto& t : Triangles) {
      const QPointF a = out[t[0]] * k - shift, b = out[t[1]] * k - shift, c = out[t[2]] * k - shift;
      // Twice the signed area, and each corner's share of a point by the edge across from it.
      const double whole = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
      if (whole == 0 || !std::isfinite(whole)) continue;
      auto share = [whole](QPointF P, QPointF Q, QPointF R) {
        return ((Q.x() - P.x()) * (R.y() - P.y()) - (Q.y() - P.y()) * (R.x() - P.x())) / whole;
      };
      const QRect cover = QPolygonF({a, b, c}).boundingRect().toAlignedRect() & image.rect();
      const QRgb ca = Vertices[t[0]].Colour, cb = Vertices[t[1]].Colour, cc = Vertices[t[2]].Colour;
      // The corners' channels, taken apart once for every pixel.
      const std::array<int, 3> reds{qRed(ca), qRed(cb), qRed(cc)}, greens{qGreen(ca), qGreen(cb), qGreen(cc)},
          blues{qBlue(ca), qBlue(cb), qBlue(cc)};
      for (int y = cover.top(); y <= cover.bottom(); ++y) {
        // Each row of each triangle asks: a record of a few triangles may cover a page many
        // times over.
        if (!Going()) return;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Along a row each corner's share changes by the same step a pixel: the pixels where
        // all three can be at least nothing (a pixel more on each side, for the rounding of
        // the steps) are the only ones weighed, each by its shares as worked out whole.
        double from = cover.left(), to = cover.right();
        for (const auto& [p, q] : {std::pair{b, c}, std::pair{c, a}, std::pair{a, b}}) {
          const double at = share(p, q, QPointF(0.5, y + 0.5)), step = -(q.y() - p.y()) / whole;
          if (step == 0) {
            if (at < -1e-6) from = to + 1;
            continue;
          }
          const double zero = -at / step;
          if (!std::isfinite(zero)) continue;
          if (step > 0) from = std::max(from, std::floor(zero) - 1);
          else to = std::min(to, std::ceil(zero) + 1);
        }
        if (from > to) continue;
        for (int x = int(from); x <= int(to); ++x) {
          const QPointF p(x + 0.5, y + 0.5);
          const double wa = share(b, c, p), wb = share(c, a, p), wc = share(a, b, p);
          if (wa < 0 || wb < 0 || wc < 0) continue;
          auto mix = [&](const std::array<int, 3>& Channel) {
            return std::clamp(int(std::lround(wa * Channel[0] + wb * Channel[1] + wc * Channel[2])), 0, 255);
          };
          row[x] = qRgb(mix(reds), mix(greens), mix(blues));
        }
      }
    }
    FPainter->drawImage(QRectF(band.left() / k, band.top() / k, band.width() / k, band.height() / k), image);
  }
}

// ---------------------------------------------------------------- outlines of runs

namespace {

using TInterval = std::pair<int, int>;  // [first, second)

// The parts of A (sorted, apart) outside B (sorted, apart), appended to Out.
void Subtract(const std::vector<TInterval>& A, const std::vector<TInterval>& B, std::vector<TInterval>& Out) {
  std::size_t j = 0;
  for (const TInterval& a : A) {
    int from = a.first;
    while (j < B.size() && B[j].second <= from) ++j;
    for (std::size_t k = j; k < B.size() && B[k].first < a.second; ++k) {
      if (B[k].first > from) Out.push_back({from, B[k].first});
      from = std::max(from, B[k].second);
    }
    if (from < a.second) Out.push_back({from, a.second});
  }
}

std::int64_t CornerKey(int X, int Y) { return (std::int64_t(Y) << 32) | std::uint32_t(X); }
QPoint CornerOf(std::int64_t Key) { return QPoint(int(std::uint32_t(Key)), int(Key >> 32)); }

// The corners of a closed outline kept: those farther than Tolerance (less for a thin outline) from
// the straight edge that would replace them (split at the corner farthest from the first, each
// half by halves).
void Simplify(std::vector<QPoint>& Corners, double Tolerance, QPolygonF& Out) {
  const std::size_t n = Corners.size();
  Out.clear();
  // Straightening moves an edge by up to Tolerance: a part thinner than twice that (a strip a
  // pixel high, a slanted line a pixel wide) could close into a sliver or a wedge. The outline's
  // area over its length is half its width where it is a band: an edge moves by at most half of
  // that, so that a band whose two edges both move in keeps half its width.
  double twiceArea = 0, length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const QPoint a = Corners[i], b = Corners[(i + 1) % n];
    twiceArea += double(a.x()) * b.y() - double(b.x()) * a.y();
    length += std::abs(b.x() - a.x()) + std::abs(b.y() - a.y());
  }
  if (length > 0) Tolerance = std::min(Tolerance, std::abs(twiceArea) / 4 / length);
  if (n < 4 || Tolerance <= 0) {
    for (const QPoint& c : Corners) Out << QPointF(c);
    return;
  }
  std::size_t far = 0;
  double most = -1;
  for (std::size_t i = 1; i < n; ++i) {
    const QPoint d = Corners[i] - Corners[0];
    const double dd = double(d.x()) * d.x() + double(d.y()) * d.y();
    if (dd > most) most = dd, far = i;
  }
  std::vector<char> keep(n + 1, 0);
  keep[0] = keep[far] = keep[n] = 1;
  auto at = [&](std::size_t i) { return QPointF(Corners[i % n]); };
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, far}, {far, n}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    if (b <= a + 1) continue;
    // Distances from the line through A and B, times its length (no root in the loop).
    const QPointF pa = at(a), d = at(b) - pa;
    const double length = std::hypot(d.x(), d.y());
    double worst = -1;
    std::size_t at_worst = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const QPointF p = at(i) - pa;
      const double cross = length > 0 ? std::abs(d.x() * p.y() - d.y() * p.x()) : std::hypot(p.x(), p.y());
      if (cross > worst) worst = cross, at_worst = i;
    }
    if (worst > Tolerance * std::max(length, 1.0)) {
      keep[at_worst] = 1;
      stack.push_back({a, at_worst});
      stack.push_back({at_worst, b});
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) Out << at(i);
}

}  // namespace

std::size_t OutlineOfRuns(const TPatchRuns& Runs, std::uint32_t Labels, double Tolerance, std::vector<QPolygonF>& Out) {
  // The edges between the pixels in and those out, each with the pixels in on its left as it
  // goes (y down): a row's runs that stay alike over several rows (a band) make one edge down
  // their left and one up their right; where a band's runs differ from those above, the parts
  // of either alone make the edges across.
  struct TEdge {
    std::int64_t From, To;
  };
  std::vector<TEdge> edges;
  std::vector<TInterval> above, here, parts;
  int bandTop = 0;
  auto closeBand = [&](int Y) {
    for (const TInterval& i : above) {
      edges.push_back({CornerKey(i.first, bandTop), CornerKey(i.first, Y)});
      edges.push_back({CornerKey(i.second, Y), CornerKey(i.second, bandTop)});
    }
    parts.clear();
    Subtract(here, above, parts);  // in below only: the top of what is in, leftwards
    for (const TInterval& i : parts) edges.push_back({CornerKey(i.second, Y), CornerKey(i.first, Y)});
    parts.clear();
    Subtract(above, here, parts);  // in above only: the bottom, rightwards
    for (const TInterval& i : parts) edges.push_back({CornerKey(i.first, Y), CornerKey(i.second, Y)});
    std::swap(above, here);
    bandTop = Y;
  };
  const int rows = Runs.Rows();
  for (int y = 0; y <= rows; ++y) {
    here.clear();
    if (y < rows)
      for (int k = Runs.RowStart[std::size_t(y)]; k < Runs.RowStart[std::size_t(y) + 1]; ++k) {
        const TPatchRuns::TRun& r = Runs.Runs[std::size_t(k)];
        if (!(Labels >> r.Label & 1u)) continue;
        if (!here.empty() && here.back().second == r.X0) here.back().second = r.X1;
        else here.push_back({r.X0, r.X1});
      }
    if (here != above) closeBand(y);
  }
  // Edges joined end to start into closed outlines; where two outlines touch at a corner either
  // way of going on closes them (the even-odd fill counts edges, not how they are joined).
  std::vector<std::pair<std::int64_t, std::uint32_t>> starts(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) starts[i] = {edges[i].From, std::uint32_t(i)};
  std::sort(starts.begin(), starts.end());
  std::vector<char> used(edges.size(), 0);
  std::vector<QPoint> corners;
  QPolygonF polygon;
  std::size_t count = 0;
  for (std::size_t first = 0; first < edges.size(); ++first) {
    if (used[first]) continue;
    corners.clear();
    std::size_t e = first;
    const std::int64_t start = edges[first].From;
    for (;;) {
      used[e] = 1;
      const QPoint from = CornerOf(edges[e].From);
      // A corner only where the outline turns.
      if (corners.size() >= 2) {
        const QPoint a = corners[corners.size() - 2], b = corners.back();
        if ((a.x() == b.x() && b.x() == from.x()) || (a.y() == b.y() && b.y() == from.y())) corners.pop_back();
      }
      corners.push_back(from);
      if (edges[e].To == start) break;
      // Where two outlines touch at a corner (pixels meeting only there), the edge turning right
      // goes on: the pixels of a thin slanted line make one outline, not one each.
      const QPoint in = CornerOf(edges[e].To) - from;
      std::size_t next = edges.size();
      for (auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(edges[e].To, std::uint32_t(0)));
           it != starts.end() && it->first == edges[e].To; ++it) {
        if (used[it->second]) continue;
        const QPoint out = CornerOf(edges[it->second].To) - CornerOf(edges[it->second].From);
        const bool right = in.x() * out.y() - in.y() * out.x() > 0;
        if (next == edges.size() || right) next = it->second;
        if (right) break;
      }
      if (next == edges.size()) break;  // cannot happen: every corner is passed through
      e = next;
    }
    // The last corner and the first may lie on one edge with their neighbours.
    while (corners.size() >= 3) {
      const QPoint a = corners[corners.size() - 2], b = corners.back(), c = corners.front();
      if ((a.x() == b.x() && b.x() == c.x()) || (a.y() == b.y() && b.y() == c.y())) corners.pop_back();
      else break;
    }
    while (corners.size() >= 3) {
      const QPoint a = corners.back(), b = corners[0], c = corners[1];
      if ((a.x() == b.x() && b.x() == c.x()) || (a.y() == b.y() && b.y() == c.y())) corners.erase(corners.begin());
      else break;
    }
    if (corners.size() < 3) continue;
    Simplify(corners, Tolerance, polygon);
    count += std::size_t(polygon.size());
    Out.push_back(polygon);
  }
  return count;
}

// ---------------------------------------------------------------- raster patches

namespace {

// A patch needs no more than a 600-dpi page shows of the picture at its own size.
constexpr double kPatchZoom = 600.0 / 96;
// The shadow of a picture made patches of: at most this many pixels (16 MB).
constexpr double kMaxShadowPixels = double(1 << 22);
// The share of a device's time the shadow may take: drawn at a resolution where the picture's
// work at its own size, grown by its pixels, stays within it.
constexpr double kShadowShare = 0.5;
// A pixel of the shadow a run of patches may change: kept as it was before the run, compared at
// its end. A pixel of a patch written into the page (a PDF compresses it, a recording of the
// page as much again; 8 bytes held while the patch is made and cut to the pixels changed).
constexpr TWork kRunPixel{2}, kPatchPixel{20, 8};
static_assert(kRunPixel.Time + kPatchPixel.Time == kPatchAreaPixel);
// The most rectangles the pixels a run may change are kept as: a run of scattered records is
// drawn in parts, each a patch of its own, rather than join its parts again and again.
constexpr int kMaxRunRects = 256;

double AreaOf(const QRect& R) { return R.isEmpty() ? 0 : double(R.width()) * R.height(); }

}  // namespace

// The picture played on pixels beside the play on vectors, as far as its patches need it: what
// the page holds under each patch, as the records drew it (on white paper).
//
// Records made patches one after another are drawn as one patch: the run of them joins the
// pixels each may change (Run, within RunBox), kept in Before as they were before the run the
// first time one of them reaches them; when the run ends (a drawing goes to the page as vectors,
// a record is made a patch under another clip, the play ends) the pixels that differ from before
// are written into the page once, under the clip the run's records had.
struct TRecordPlayer::TShadow {
  QImage Image;
  QPainter Painter;
  std::unique_ptr<TRecordPlayer> Player;  // ends before the painter does
  std::size_t At = 0;                     // the next record it plays
  double Charged = 0;                     // its work, charged to the play
  QPoint Origin;                          // its pixels' grid: out pixel p at p * Scale - Origin
  double Scale = 1;
  QImage Before;
  QRegion Run;
  QRect RunBox;
  bool RunClipped = false;
  QRegion RunClip;
  TPatchRuns Changed;        // the pixels a run changed (ChangedRuns), rows from RunTop's
  int RunTop = 0;
  std::vector<QRgb> Colours;  // of its runs' labels (from 1)
  ~TShadow() {
    Player.reset();
    if (Painter.isActive()) Painter.end();
  }
};

void TRecordPlayer::TShadowEnd::operator()(TShadow* Shadow) const { delete Shadow; }

void TRecordPlayer::SetStretchMode(int Mode) {
  if (Mode >= BLACKONWHITE && Mode <= HALFTONE) S.StretchMode = Mode;
}

double TRecordPlayer::PatchZoom() const { return std::min(FZoom, kPatchZoom); }

double TRecordPlayer::DevicePixels(double OutLength) const { return FRaster ? OutLength : OutLength * PatchZoom() / FZoom; }

bool TRecordPlayer::DrawsHereCounted(const QRectF& Out, bool VectorsCan) {
  // At its own size the pixels paper would make patches of are counted (ShadowZoom).
  if (FCharging && !VectorsCan) FPatchArea += std::max(0.0, AreaOf(Out.normalized().toAlignedRect() & FReach));
  if (FRaster || !FPainter || (VectorsCan && !FPatching)) return true;
  FPatching = true;
  FPatchBox |= Out.normalized();
  return false;
}

bool TRecordPlayer::ShadowTo(std::size_t End) {
  TShadow& s = *FShadow;
  while (s.At < End && !s.Player->OverBound() && !s.Player->Abandoned()) s.At = s.Player->PlayRecord(s.At);
  s.Player->FlushRects();
  // The shadow's drawings are this play's work, charged as they are done.
  const double work = s.Player->Work();
  if (!Afford(TWork{work - s.Charged})) return false;
  s.Charged = work;
  if (s.Player->OverBound()) Refuse();
  return !OverBound() && !s.Player->Abandoned();
}

double TRecordPlayer::ShadowZoom() const {
  // The shadow draws the records the picture's own pixels cost FOwnWork for, and its patches
  // keep, compare and write the pixels of their drawings (FPatchArea at its own size), on as
  // many times more pixels as its zoom squared: at most a share of the device's time (never
  // below the picture's own pixels, which the device's time always affords: its bound is twice
  // the picture's, the work within that).
  double zoom = PatchZoom();
  const double own = FOwnWork + FPatchArea * kPatchAreaPixel;
  if (own > 0) zoom = std::min(zoom, std::max(1.0, std::sqrt(kShadowShare * FBound / own)));
  // A whole number of the shadow's pixels for each of the picture's, where there are more: its
  // patterns' tiles are then made that large once, not placed by a scale at every fill.
  return zoom > 1 ? std::floor(zoom) : zoom;
}

bool TRecordPlayer::MakeShadow() {
  // Over what of the device the picture can draw, at the patches' resolution.
  const QRectF bounds = QRectF(FDeviceBounds) & FBase.mapRect(FTarget);
  if (bounds.isEmpty()) return false;
  double scale = ShadowZoom() / FZoom;
  const double pixels = bounds.width() * bounds.height() * scale * scale;
  if (pixels > kMaxShadowPixels) scale *= std::sqrt(kMaxShadowPixels / pixels);
  const QRect grid = QRectF(bounds.topLeft() * scale, bounds.bottomRight() * scale).toAlignedRect();
  // Its pixels made, and held till the play ends; as many again for what its runs keep.
  const double held = 8.0 * grid.width() * grid.height();
  if (!AffordPixels(std::int64_t(double(grid.width()) * grid.height())) || !Afford(TWork{0, 0, held})) return false;
  std::unique_ptr<TShadow, TShadowEnd> shadow(new TShadow);
  shadow->Image = QImage(grid.size(), QImage::Format_RGB32);
  shadow->Before = QImage(grid.size(), QImage::Format_RGB32);
  if (shadow->Image.isNull() || shadow->Before.isNull()) {
    Refuse();
    return false;
  }
  shadow->Image.fill(Qt::white);
  shadow->Origin = grid.topLeft();
  shadow->Scale = scale;
  shadow->Painter.begin(&shadow->Image);
  shadow->Painter.setTransform(FBase * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(-grid.left(), -grid.top()));
  TMetafileRecords::TCut cut;
  cut.Records = FToPlay;
  shadow->Player = std::make_unique<TRecordPlayer>(Records, &shadow->Painter, FTarget, nullptr, FClipToTarget, cut);
  shadow->Player->FPageShadow = true;
  shadow->Player->FGuardOf = this;
  // What the shadow's device holds is the play's device's memory too.
  shadow->Player->FMemoryBound = std::max(0.0, FMemoryBound - FHeld);
  shadow->At = Layout.First;
  FShadow = std::move(shadow);
  return true;
}

void TRecordPlayer::MakePatch(std::size_t At, std::size_t End) {
  FPatching = false;
  const QRectF box = std::exchange(FPatchBox, QRectF());
  if ((!FShadow && !MakeShadow()) || !ShadowTo(At)) return;
  TShadow& s = *FShadow;
  const QRect r = QRectF(box.topLeft() * s.Scale, box.bottomRight() * s.Scale).toAlignedRect().translated(-s.Origin) &
                  s.Image.rect();
  // A run is drawn under one clip, and kept as a few rectangles.
  if (FPatchRun && (s.RunClipped != S.Clipped || s.RunClip != S.Clip || s.Run.rectCount() >= kMaxRunRects)) DrawPatchRun();
  if (!r.isEmpty() && !JoinPatchRun(r)) return;
  ShadowTo(End);
}

bool TRecordPlayer::JoinPatchRun(const QRect& R) {
  TShadow& s = *FShadow;
  // The pixels no record of the run reached before are kept as they are, and compared at the
  // run's end; as much of the run's box as it grows by is written into the page (charged now,
  // so that a play stopped later still draws the records it played).
  const QRegion fresh = QRegion(R).subtracted(s.Run);
  double freshPixels = 0;
  for (const QRect& f : fresh) freshPixels += AreaOf(f);
  const QRect box = s.RunBox | R;
  const TWork written = kPatchPixel * AreaOf(box);
  if (!Afford(kRunPixel * freshPixels + TWork{written.Time - kPatchPixel.Time * AreaOf(s.RunBox), written.Bytes})) return false;
  if (!FPatchRun) {
    s.RunClipped = S.Clipped;
    s.RunClip = S.Clip;
  }
  for (const QRect& f : fresh)
    for (int y = f.top(); y <= f.bottom(); ++y)
      if (y % kBitmapRowsAsked == 0 && !Going()) return false;
      else std::memcpy(s.Before.scanLine(y) + 4 * f.left(), s.Image.constScanLine(y) + 4 * f.left(), 4 * std::size_t(f.width()));
  s.Run += fresh;
  s.RunBox = box;
  FPatchRun = true;
  return true;
}

namespace {

// Writing a page's patch, as processor time (ns): an image, fixed and for each of its pixels
// (packed, compressed, with its mask); a fill, fixed and for each corner of its outline (written
// as text and compressed with the page).
constexpr double kImageTime = 40000, kImagePixelTime = 30, kFillTime = 3000, kCornerTime = 600;
// The most colours a patch's runs name (its labels are bits of a word).
constexpr int kMaxPatchColours = 31;

}  // namespace

int TRecordPlayer::ChangedRuns(const QRegion& Run, QRect& Changed, double& Corners) {
  TShadow& s = *FShadow;
  TPatchRuns& runs = s.Changed;
  const QRect box = Run.boundingRect();
  const int rows = box.height();
  runs.Runs.clear();
  runs.RowStart.assign(std::size_t(rows) + 1, 0);
  s.Colours.assign(1, 0);
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  QRgb lastColour = 0;
  std::uint8_t lastLabel = 0;
  int nextRow = 0;                             // the first row whose start is not yet set
  std::size_t aboveStart = 0, aboveCount = 0;  // the runs of the last row that had any
  int aboveY = INT_MIN;
  Corners = 0;
  // The run's rectangles by bands (one row range each, sorted along it), each row's runs in turn.
  for (auto it = Run.begin(); it != Run.end();) {
    const int bandTop = it->top(), bandBottom = it->bottom();
    const auto bandEnd = std::find_if(it, Run.end(), [&](const QRect& R) { return R.top() != bandTop; });
    for (int y = bandTop; y <= bandBottom; ++y) {
      if (y % kBitmapRowsAsked == 0 && !Going()) return -1;
      const int row = y - box.top();
      while (nextRow <= row) runs.RowStart[std::size_t(nextRow++)] = int(runs.Runs.size());
      const std::size_t rowStart = runs.Runs.size();
      const auto* was = reinterpret_cast<const QRgb*>(s.Before.constScanLine(y));
      const auto* now = reinterpret_cast<const QRgb*>(s.Image.constScanLine(y));
      for (auto part = it; part != bandEnd; ++part)
        for (int x = part->left(), end = part->right() + 1; x < end;) {
          const QRgb c = now[x];
          if (c == was[x]) {
            ++x;
            continue;
          }
          // The pixels of that colour that changed, from here on: a run.
          int x1 = x + 1;
          while (x1 < end && now[x1] == c && was[x1] != c) ++x1;
          if (c != lastColour || lastLabel == 0) {
            std::size_t l = 1;
            while (l < s.Colours.size() && s.Colours[l] != c) ++l;
            if (l == s.Colours.size()) {
              if (l > std::size_t(kMaxPatchColours)) return 0;
              s.Colours.push_back(c);
            }
            lastColour = c;
            lastLabel = std::uint8_t(l);
          }
          if (runs.Runs.size() > rowStart && runs.Runs.back().X1 == x && runs.Runs.back().Label == lastLabel) runs.Runs.back().X1 = x1;
          else runs.Runs.push_back({x, x1, lastLabel});
          x = x1;
        }
      const std::size_t count = runs.Runs.size() - rowStart;
      if (count == 0) continue;
      left = std::min(left, runs.Runs[rowStart].X0);
      right = std::max(right, runs.Runs.back().X1 - 1);
      top = std::min(top, y);
      bottom = y;
      // The corners the outlines can have at most: where a row's runs differ from those above.
      const bool same = count == aboveCount && y == aboveY + 1 &&
                        std::equal(runs.Runs.begin() + std::ptrdiff_t(rowStart), runs.Runs.end(),
                                   runs.Runs.begin() + std::ptrdiff_t(aboveStart),
                                   [](const TPatchRuns::TRun& A, const TPatchRuns::TRun& B) {
                                     return A.X0 == B.X0 && A.X1 == B.X1 && A.Label == B.Label;
                                   });
      if (!same) Corners += 2.0 * double(count + aboveCount);
      aboveStart = rowStart;
      aboveCount = count;
      aboveY = y;
    }
    it = bandEnd;
  }
  Corners += 2.0 * double(aboveCount);
  while (nextRow <= rows) runs.RowStart[std::size_t(nextRow++)] = int(runs.Runs.size());
  if (right < 0) return 1;
  Changed = QRect(QPoint(left, top), QPoint(right, bottom));
  return 2;
}

bool TRecordPlayer::PatchOutlines(const QRect& Changed, double Corners, std::vector<std::pair<QRgb, QPainterPath>>& Fills) {
  TShadow& s = *FShadow;
  const TPatchRuns& runs = s.Changed;
  const int labels = int(s.Colours.size()) - 1;
  // Outlines of many stairs (slanted lines, hatches) cost more than the pixels' image.
  const double imageTime = kImageTime + kImagePixelTime * AreaOf(Changed);
  if (kFillTime * labels + kCornerTime * Corners > imageTime) return false;
  std::array<double, kMaxPatchColours + 1> pixels{};
  for (const TPatchRuns::TRun& r : runs.Runs) pixels[r.Label] += r.X1 - r.X0;
  std::size_t most = 1;
  for (std::size_t l = 2; l <= std::size_t(labels); ++l)
    if (pixels[l] > pixels[most]) most = l;
  // The most common colour fills the outline of all the pixels, each other colour its own over it
  // (no seam of what lies under between two colours). Stairs of single pixels (a slanted line's,
  // its steps uneven) are straight edges within about a pixel of the shadow's, and of the page's
  // where the shadow's are larger.
  const double tolerance = std::min(1.25, 1.5 * s.Scale);
  double fillTime = 0;
  std::vector<QPolygonF> polygons;
  const QTransform toOut = QTransform::fromTranslate(s.Origin.x(), s.RunTop + s.Origin.y()) *
                           QTransform::fromScale(1 / s.Scale, 1 / s.Scale);
  auto fill = [&](std::uint32_t Labels, QRgb Colour) {
    polygons.clear();
    const std::size_t corners = OutlineOfRuns(runs, Labels, tolerance, polygons);
    fillTime += kFillTime + kCornerTime * double(corners);
    if (fillTime > imageTime) return false;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Their corners held to the device's units as every point the records draw is (written whole
    // on a printer's, where they had nine figures after the point each).
    QPolygonF out;
    for (const QPolygonF& p : polygons) {
      out.resize(p.size());
      for (qsizetype i = 0; i < p.size(); ++i) out[i] = Held(toOut.map(p[i]));
      path.addPolygon(out);
      path.closeSubpath();
    }
    Fills.emplace_back(Colour, std::move(path));
    return true;
  };
  const std::uint32_t all = labels == 31 ? ~1u : ((1u << (labels + 1)) - 2u);
  bool fills = fill(all, s.Colours[most]);
  for (std::size_t l = 1; fills && l <= std::size_t(labels); ++l)
    if (l != most) fills = fill(1u << l, s.Colours[l]);
  if (!fills) Fills.clear();
  return fills;
}

void TRecordPlayer::DrawPatchRun() {
  if (!FPatchRun) return;
  FPatchRun = false;
  TShadow& s = *FShadow;
  const QRegion run = std::exchange(s.Run, QRegion());
  [[maybe_unused]] const QRect box = std::exchange(s.RunBox, QRect());
  // The pixels the run changed, as runs of a colour along its rows; the rest of its box stays as
  // the page has it.
  s.RunTop = run.boundingRect().top();
  QRect changed;
  double corners = 0;
  const int found = ChangedRuns(run, changed, corners);
  if (found < 0) return;
  // How many pixels changed, to know a patch that leaves none of its box as it was.
  double changedPixels = 0;
  if (found == 2)
    for (const TPatchRuns::TRun& r : s.Changed.Runs) changedPixels += r.X1 - r.X0;
  if (found == 0) {  // more colours than runs name: the pixels as they are
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (const QRect& part : run)
      for (int y = part.top(); y <= part.bottom(); ++y) {
        if (y % kBitmapRowsAsked == 0 && !Going()) return;
        const auto* was = reinterpret_cast<const QRgb*>(s.Before.constScanLine(y));
        const auto* now = reinterpret_cast<const QRgb*>(s.Image.constScanLine(y));
        for (int x = part.left(); x <= part.right(); ++x)
          if (now[x] != was[x]) {
            ++changedPixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
      }
    if (right < 0) return;
    changed = QRect(QPoint(left, top), QPoint(right, bottom));
  } else if (found == 1) {
    return;
  }
  assert(box.contains(changed));
  const QRect place = changed.translated(s.Origin);
  const QRectF out(place.left() / s.Scale, place.top() / s.Scale, place.width() / s.Scale, place.height() / s.Scale);
  // A patch of a few colours over flat drawings goes into the page as the outline of each
  // colour's pixels filled with it, where its corners cost less to write than the pixels.
  std::vector<std::pair<QRgb, QPainterPath>> fills;
  QImage patch;
  if (found == 0 || !PatchOutlines(changed, corners, fills)) {
    // Every pixel of the box changed (a fill over all it reached): the shadow's own pixels, an
    // opaque image the page's writer takes as it is, without an alpha to weigh.
    if (changedPixels == AreaOf(changed)) {
      patch = QImage(changed.size(), QImage::Format_RGB32);
      if (patch.isNull()) {
        Refuse();
        return;
      }
      for (int y = changed.top(); y <= changed.bottom(); ++y)
        if (y % kBitmapRowsAsked == 0 && !Going()) return;
        else std::memcpy(patch.scanLine(y - changed.top()), s.Image.constScanLine(y) + 4 * changed.left(), 4 * std::size_t(changed.width()));
    }
  }
  if (patch.isNull() && fills.empty()) {
    patch = QImage(changed.size(), QImage::Format_ARGB32);
    if (patch.isNull()) {
      Refuse();
      return;
    }
    patch.fill(0);
    const int left = changed.left(), top = changed.top();
    if (found == 2) {
      const TPatchRuns& runs = s.Changed;
      for (int row = 0; row < runs.Rows(); ++row) {
        if (row % kBitmapRowsAsked == 0 && !Going()) return;
        if (runs.RowStart[std::size_t(row)] == runs.RowStart[std::size_t(row) + 1]) continue;
        auto* to = reinterpret_cast<QRgb*>(patch.scanLine(s.RunTop + row - top)) - left;
        for (int k = runs.RowStart[std::size_t(row)]; k < runs.RowStart[std::size_t(row) + 1]; ++k) {
          const TPatchRuns::TRun& r = runs.Runs[std::size_t(k)];
          std::fill(to + r.X0, to + r.X1, s.Colours[r.Label] | 0xFF000000u);
        }
      }
    } else {
      for (const QRect& whole : run) {
        const QRect part = whole & changed;
        for (int y = part.top(); y <= part.bottom(); ++y) {
          if (y % kBitmapRowsAsked == 0 && !Going()) return;
          const auto* was = reinterpret_cast<const QRgb*>(s.Before.constScanLine(y));
          const auto* now = reinterpret_cast<const QRgb*>(s.Image.constScanLine(y));
          auto* to = reinterpret_cast<QRgb*>(patch.scanLine(y - top)) - left;
          for (int x = part.left(); x <= part.right(); ++x)
            if (now[x] != was[x]) to[x] = now[x] | 0xFF000000u;
        }
      }
    }
  }
  // Drawn under the clip its records had, its work charged as they joined it: drawn too when a
  // record after the run stopped the play.
  const bool clipped = std::exchange(S.Clipped, s.RunClipped);
  QRegion clip = std::exchange(S.Clip, s.RunClip);
  ClipChanged();
  const bool over = std::exchange(FOverBound, false);
  FCharged = true;
  if (BeginDraw(R2_COPYPEN, out)) {
    if (fills.empty()) FPainter->drawImage(out, patch);
    for (const auto& [colour, path] : fills) FPainter->fillPath(path, QColor::fromRgb(colour));
  }
  FOverBound = FOverBound || over;
  S.Clipped = clipped;
  S.Clip = std::move(clip);
  ClipChanged();
}
