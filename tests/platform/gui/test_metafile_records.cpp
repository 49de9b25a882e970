// Every record type of the two formats is played, or passed over on purpose: the record
// library's own list of the types walked against the player's tables; records that draw what
// cannot be drawn here named; and the records played last (small and many-string texts, the
// parallelogram blit, symbol fonts, the miter limit, the brush origin, the mirrored layout,
// monochrome bitmaps, the meta region, palettes changed) each drawn onto a white bitmap and the
// pixels GDI's documented rules give for it checked.
#include "CostlyMetafiles.h"
#include "MetafileWriter.h"
#include "PixelAreas.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include "core/UserTexts.h"
#include "gui/metafile/ForeignMetafile.h"
#include "gui/metafile/MetafilePlayEmf_p.h"
#include "gui/metafile/MetafilePlayWmf_p.h"
#include "gui/metafile/MetafilePlay_p.h"

#include "core/Format.h"
#include "core/Streams.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <uemf.h>
#include <uwmf.h>

#include <cmath>
#include <functional>
#include <regex>

namespace {

namespace mw = metafile_writer;
using pixel_areas::TPixelArea;

constexpr std::uint32_t kRecRed = mw::Rgb(255, 0, 0), kRecGreen = mw::Rgb(0, 0xA0, 0), kRecBlue = mw::Rgb(0, 0, 255),
                        kRecYellow = mw::Rgb(255, 255, 0), kRecWhite = mw::Rgb(255, 255, 255);

QRgb RecQt(std::uint32_t ColorRef) {
  return 0xFF000000u | ((ColorRef & 0xFF) << 16) | (ColorRef & 0xFF00) | ((ColorRef >> 16) & 0xFF);
}
QRgb RecPixel(const QImage& Img, int X, int Y) { return Img.pixel(X, Y) | 0xFF000000u; }

QImage RecPlayed(const String& Bytes, int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::white);
  auto records = TMetafileRecords::Read(TBytes(Bytes.begin(), Bytes.end()));
  EXPECT_EQ(records->Error(), "");
  EXPECT_EQ(records->NotDrawn(), "");
  QPainter p(&img);
  records->Render(p, QRectF(0, 0, W, H));
  p.end();
  return img;
}

// ---------------------------------------------------------------- records written by hand

String RecFloat(float F) {
  String s;
  mw::PutFloat(s, F);
  return s;
}

// SMALLTEXTOUT: the reference point, the count, the options, GM_COMPATIBLE, the scales, the
// rectangle unless ETO_NO_RECT (0x100), the characters (8-bit with ETO_SMALL_CHARS, 0x200).
void RecSmallText(mw::TEmfWriter& E, int X, int Y, const std::u16string& Text, int Options) {
  String b;
  for (std::int64_t v : {std::int64_t(X), std::int64_t(Y), std::int64_t(Text.size()), std::int64_t(Options), std::int64_t(1)})
    mw::Put32(b, v);
  b += RecFloat(1) + RecFloat(1);
  if (!(Options & 0x100))
    for (int v : {0, 0, 0, 0}) mw::Put32(b, v);
  for (char16_t c : Text) {
    if (Options & 0x200) mw::Put8(b, int(c));
    else mw::Put16(b, int(c));
  }
  while (b.size() % 4) b += '\0';
  E.Record(108, b);
}

// A BITMAPINFOHEADER of 1 bit a pixel and its two colours, and its rows (bottom row first):
// Bit(x, y) gives each pixel's index, y counted from the top.
String RecDib1(int W, int H, std::uint32_t Colour0, std::uint32_t Colour1, const std::function<int(int, int)>& Bit, String* Bits) {
  String info;
  const int stride = (W + 31) / 32 * 4;
  for (std::int64_t v : {std::int64_t(40), std::int64_t(W), std::int64_t(H)}) mw::Put32(info, v);
  mw::Put16(info, 1);
  mw::Put16(info, 1);
  for (std::int64_t v : {std::int64_t(0), std::int64_t(stride) * H, std::int64_t(3780), std::int64_t(3780), std::int64_t(2), std::int64_t(0)})
    mw::Put32(info, v);
  for (std::uint32_t c : {Colour0, Colour1}) {  // RGBQUAD: blue, green, red, 0
    mw::Put8(info, int(c >> 16));
    mw::Put8(info, int(c >> 8));
    mw::Put8(info, int(c));
    mw::Put8(info, 0);
  }
  Bits->clear();
  for (int y = H - 1; y >= 0; --y) {
    String row(std::size_t(stride), '\0');
    for (int x = 0; x < W; ++x)
      if (Bit(x, y)) row[std::size_t(x / 8)] = char(row[std::size_t(x / 8)] | (0x80 >> (x % 8)));
    *Bits += row;
  }
  return info;
}

// PLGBLT (79): the source's top-left, top-right and bottom-left corners onto three points,
// with a mask where one is given (MaskInfo empty: none).
void RecPlgBlt(mw::TEmfWriter& E, const std::array<mw::TPoint16, 3>& To, int W, int H, const String& Info, const String& Bits,
               const String& MaskInfo = String(), const String& MaskBits = String()) {
  String b;
  for (int v : {0, 0, -1, -1}) mw::Put32(b, v);
  for (const mw::TPoint16& p : To) {
    mw::Put32(b, p.X);
    mw::Put32(b, p.Y);
  }
  for (int v : {0, 0, W, H}) mw::Put32(b, v);
  for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) mw::PutFloat(b, f);
  mw::Put32(b, 0xFFFFFF);
  mw::Put32(b, 0);  // DIB_RGB_COLORS
  const std::int64_t infoAt = 140, bitsAt = infoAt + std::int64_t(Info.size());
  const std::int64_t maskAt = bitsAt + std::int64_t(Bits.size()), maskBitsAt = maskAt + std::int64_t(MaskInfo.size());
  for (std::int64_t v : {infoAt, std::int64_t(Info.size()), bitsAt, std::int64_t(Bits.size())}) mw::Put32(b, v);
  for (int v : {0, 0, 0}) mw::Put32(b, v);  // the mask's corner, DIB_RGB_COLORS
  for (std::int64_t v : {MaskInfo.empty() ? 0 : maskAt, std::int64_t(MaskInfo.size()), MaskInfo.empty() ? 0 : maskBitsAt,
                         std::int64_t(MaskBits.size())})
    mw::Put32(b, v);
  b += Info + Bits + MaskInfo + MaskBits;
  while (b.size() % 4) b += '\0';
  E.Record(79, b);
}

// POLYLINE (4) of 32-bit points.
void RecPolyline(mw::TEmfWriter& E, const std::vector<mw::TPoint16>& Points) { costly_metafiles::PointsRecord(E, 4, Points); }

// CREATEDIBPATTERNBRUSHPT (94) of a 24-bit bitmap, in a new slot.
int RecPatternBrush(mw::TEmfWriter& E, const String& Info, const String& Bits) {
  const int h = E.NewHandle();
  String b;
  for (std::int64_t v : {std::int64_t(h), std::int64_t(0), std::int64_t(32), std::int64_t(Info.size()),
                         std::int64_t(32 + Info.size()), std::int64_t(Bits.size())})
    mw::Put32(b, v);
  E.Record(94, b + Info + Bits);
  return h;
}

// ---------------------------------------------------------------- the record library's list

// The record library names its EMF types U_EMR_<name>, numbers no record has U_EMR_UNDEF<n>; its
// WMF functions likewise, functions no record has U_WMR_<two hex digits>.
// A picture's bytes are read once however many blocks hold them: a copy in a block of its own
// is found by its bytes, and then by its block; a block gone takes no later block's read, even
// one made at the same address.
TEST(MetafileRecords, ACopyOfAPicturesBytesIsFoundByItsBlockAndABlockGoneLeavesNoTrace) {
  auto block = [](int Side) {
    const String bytes = mw::TEmfWriter().Bytes(Side, Side);
    return std::shared_ptr<const TBytes>(new TBytes(bytes.begin(), bytes.end()));
  };
  const auto original = block(10);
  const auto read = TMetafileRecords::Read(original);
  ASSERT_EQ(read->Error(), "");
  auto copy = block(10);
  ASSERT_NE(copy.get(), original.get());
  EXPECT_EQ(TMetafileRecords::Read(copy), read);
  EXPECT_EQ(TMetafileRecords::Read(copy), read);
  const TBytes* gone = copy.get();
  copy.reset();
  // Blocks of other bytes, of the same length: the heap hands the freed address out again.
  std::vector<std::shared_ptr<const TBytes>> others;
  for (int side = 11; side < 40; ++side) {
    others.push_back(block(side));
    ASSERT_EQ(others.back()->size(), original->size());
    const auto other = TMetafileRecords::Read(others.back());
    EXPECT_NE(other, read) << "side " << side << (others.back().get() == gone ? ", at the address of the copy gone" : "");
    EXPECT_EQ(other->Data(), *others.back());
  }
}

// Pictures of the same length alike but for one point of a long line, two of them and a dozen:
// each has a read of its own, and a copy of each in a block of its own finds that read.
TEST(MetafileRecords, PicturesAlikeButForAFewBytesHaveReadsOfTheirOwnThatTheirCopiesFind) {
  auto bytesOf = [](int Which) {
    mw::TEmfWriter e;
    std::vector<mw::TPoint16> points;
    for (int i = 0; i < 200; ++i) points.push_back({i, i % 7});
    points[100].Y = 1000 + Which;
    RecPolyline(e, points);
    const String bytes = e.Bytes(300, 1100);
    return std::shared_ptr<const TBytes>(new TBytes(bytes.begin(), bytes.end()));
  };
  for (int count : {2, 12}) {
    SCOPED_TRACE(count);
    std::vector<std::shared_ptr<const TBytes>> blocks;
    std::vector<std::shared_ptr<const TMetafileRecords>> reads;
    for (int i = 0; i < count; ++i) {
      blocks.push_back(bytesOf(100 * count + i));
      ASSERT_EQ(blocks.back()->size(), blocks.front()->size());
      reads.push_back(TMetafileRecords::Read(blocks.back()));
      ASSERT_EQ(reads.back()->Error(), "");
      EXPECT_EQ(reads.back()->Data(), *blocks.back());
      for (int j = 0; j < i; ++j) EXPECT_NE(reads[std::size_t(j)], reads.back()) << i << " took " << j << "'s read";
    }
    for (int i = count - 1; i >= 0; --i) {
      const auto copy = bytesOf(100 * count + i);
      ASSERT_NE(copy.get(), blocks[std::size_t(i)].get());
      EXPECT_EQ(TMetafileRecords::Read(copy), reads[std::size_t(i)]) << "copy of " << i;
    }
  }
}

// Bytes that are no metafile are refused, and the picture stays what it was: its bytes, its
// size (40 x 20 as written) and its drawing.
TEST(MetafileRecords, BytesThatAreNoMetafileLeaveThePictureAsItWas) {
  auto streamOf = [](const String& Bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    stream->SetPosition(0);
    return stream;
  };
  const String written = mw::TEmfWriter().Bytes(40, 20);
  TForeignMetafile metafile;
  metafile.LoadFromStream(streamOf(written).get());
  for (const String& junk : {String("not a metafile at all, only text"), String(60, '\0'), String("\x01\x00")}) {
    EXPECT_THROW(metafile.LoadFromStream(streamOf(junk).get()), EInvalidGraphic);
    EXPECT_EQ(metafile.Data(), TBytes(written.begin(), written.end()));
    EXPECT_TRUE(metafile.Enhanced());
    EXPECT_EQ(metafile.Width(), 40);
    EXPECT_EQ(metafile.Height(), 20);
    EXPECT_EQ(metafile.PlayError(), "");
  }
}

TEST(MetafileRecords, EveryRecordTypeTheRecordLibraryKnowsIsPlayedOrPassedOverWithItsReason) {
  auto taken = [](const TRecordTake& Take) {
    return Take.Known && (Take.Played || (Take.Unused && *Take.Unused) || (Take.Lost && *Take.Lost));
  };
  int emf = 0, wmf = 0, played = 0;
  for (unsigned type = U_EMR_MIN; type <= U_EMR_MAX; ++type) {
    const String name = U_emr_names(type);
    if (name.find("UNDEF") != String::npos) continue;
    const TRecordTake take = EmfRecordTake(type);
    EXPECT_TRUE(taken(take)) << name << " is neither played nor passed over with a reason";
    EXPECT_EQ(take.Played, EmfPlayOf(type) != nullptr) << name;
    ++emf;
    played += take.Played;
  }
  EXPECT_EQ(emf, 119);  // 122 numbers, three of them no record's
  const std::regex unassigned("U_WMR_[0-9A-F]{2}");
  for (int i = U_WMR_MIN; i <= U_WMR_MAX; ++i) {
    const String name = U_wmr_names(i);
    if (std::regex_match(name, unassigned)) continue;
    const std::uint16_t function = std::uint16_t(U_wmr_values(i));
    const TRecordTake take = WmfRecordTake(function);
    EXPECT_TRUE(taken(take)) << name << " is neither played nor passed over with a reason";
    EXPECT_EQ(take.Played, WmfPlayOf(function) != nullptr) << name;
    ++wmf;
  }
  EXPECT_EQ(wmf, 73);
  // Among them the records that draw text and bitmaps the player passed over before.
  for (unsigned type : {U_EMR_SMALLTEXTOUT, U_EMR_POLYTEXTOUTA, U_EMR_POLYTEXTOUTW, U_EMR_PLGBLT, U_EMR_SETLAYOUT,
                        U_EMR_SETTEXTJUSTIFICATION, U_EMR_SETMETARGN})
    EXPECT_TRUE(EmfRecordTake(type).Played) << U_emr_names(type);
  EXPECT_GT(played, 90);
  // A number no record has is no type the player knows.
  for (unsigned type : {0u, unsigned(U_EMR_UNDEF69), 123u, 0x4001u}) EXPECT_FALSE(EmfRecordTake(type).Known) << type;
}

// A picture holding a record that draws what cannot be drawn here, or a record of no type the
// player knows, is named with the record (counted from 1, the header first) and what it draws;
// the rest of it is drawn. One whose records all draw, or change nothing drawn here, is not.
TEST(MetafileRecords, APictureHoldingARecordThatCannotBeDrawnHereIsNamedAndTheRestDrawn) {
  struct TCase {
    const char* Name;
    bool Enhanced;
    std::function<void(mw::TMetaWriter&)> Extra;  // written after a red rectangle
    const char* What;                               // the user text naming it; null: nothing named
    int Index;  // the record's number: an EMF's header is its first, a WMF's window its first two
  };
  auto emf = [](mw::TMetaWriter& W) -> mw::TEmfWriter& { return static_cast<mw::TEmfWriter&>(W); };
  auto wmf = [](mw::TMetaWriter& W) -> mw::TWmfWriter& { return static_cast<mw::TWmfWriter&>(W); };
  const TCase cases[] = {
      {"EMF flood fill", true, [&](mw::TMetaWriter& w) { emf(w).Record(53, {50, 50, 0, 1}); }, SMetaLostFloodFill, 7},
      {"EMF OpenGL", true, [&](mw::TMetaWriter& w) { emf(w).Record(102, {0}); }, SMetaLostOpenGl, 7},
      {"EMF of a number no record has", true, [&](mw::TMetaWriter& w) { emf(w).Record(117, {0}); }, SMetaLostUnknown, 7},
      {"EMF+ records alone", true,
       [&](mw::TMetaWriter& w) {
         // A comment: its size, "EMF+", the EMF+ header (type 0x4001, flags 0: not dual).
         String c;
         mw::Put32(c, 32);
         mw::Put32(c, 0x2B464D45);
         for (std::int64_t v : {0x4001LL, 28LL, 16LL, 0xDBC01002LL, 0LL, 96LL, 96LL}) mw::Put32(c, v);
         emf(w).Record(70, c);
       },
       SMetaLostEmfPlusOnly, 7},
      {"EMF of colour management and escapes", true,
       [&](mw::TMetaWriter& w) {
         emf(w).Record(98, {2});                  // SETICMMODE
         emf(w).Record(106, {4, 4, 0});           // EXTESCAPE
         emf(w).Record(16, {1});                  // SETMAPPERFLAGS
         emf(w).Record(70, {8, 0x2B464D45, 0});   // a comment
       },
       nullptr, 0},
      {"WMF flood fill", false, [&](mw::TMetaWriter& w) { wmf(w).Record(0x0419, {0, 0, 50, 50}); }, SMetaLostFloodFill, 8},
      {"WMF of a function no record has", false, [&](mw::TMetaWriter& w) { wmf(w).Record(0x0077, {0}); }, SMetaLostUnknown, 8},
      {"WMF of escapes and viewports", false,
       [&](mw::TMetaWriter& w) {
         wmf(w).Record(0x0626, {15, 0});       // an escape (a comment)
         wmf(w).Record(0x020D, {5, 5});        // SETVIEWPORTORG
         wmf(w).Record(0x0231, {1, 0});        // SETMAPPERFLAGS
       },
       nullptr, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<mw::TMetaWriter> w;
    if (c.Enhanced) w = std::make_unique<mw::TEmfWriter>();
    else w = std::make_unique<mw::TWmfWriter>();
    w->Select(w->Pen(5, 0, 0));
    w->Select(w->Brush(0, kRecRed));
    w->Rectangle(10, 10, 41, 41);
    c.Extra(*w);
    const String bytes = w->Bytes(100, 60);
    const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(records->Error(), "");
    const String named = c.What ? Format(SMetafileNotAllDrawn, {Format(SMetaLostAt, {Int64(c.Index), String(c.What)})}) : String();
    EXPECT_EQ(records->NotDrawn(), named);
    // The picture says so, and draws the rest.
    TForeignMetafile picture;
    TBytesStream in(TBytes(bytes.begin(), bytes.end()));
    picture.LoadFromStream(&in);
    EXPECT_EQ(picture.PlayError(), named);
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      records->Render(p, QRectF(0, 0, 100, 60));
    }
    EXPECT_EQ(pixel_areas::AreaOf(img, RecQt(kRecRed), 0).Count, 30 * 30);
  }
}

// ---------------------------------------------------------------- the records played last

struct TRecFeature {
  const char* Name;
  bool Enhanced;
  int W, H;
  std::function<void(mw::TMetaWriter&)> Draw;
  std::function<void(const QImage&)> Check;
};

QFontMetricsF RecFace(const char* Family, int Pixels) {
  QFont f(Family);
  f.setPixelSize(Pixels);
  return QFontMetricsF(f);
}

// The ink of a band, and its bottom row.
TPixelArea RecInk(const QImage& Img, int Left, int Top, int Width, int Height) {
  return pixel_areas::InkOf(Img, QRect(Left, Top, Width, Height));
}

mw::TEmfWriter& RecEmf(mw::TMetaWriter& W) { return static_cast<mw::TEmfWriter&>(W); }

// Four Greek letters where the symbol font's codes "abgd" stand: beta and gamma reach below the
// baseline, alpha and delta do not (b and d, read as letters, would not; g would).
void RecCheckGreek(const QImage& Img, int Top) {
  TPixelArea cells[4];
  for (int k = 0; k < 4; ++k) {
    cells[k] = RecInk(Img, 10 + 40 * k, Top - 5, 40, 70);
    ASSERT_GT(cells[k].Count, 30) << k;
  }
  const int baseline = cells[0].Bottom;  // alpha stands on it
  EXPECT_NEAR(cells[3].Bottom, baseline, 2);
  EXPECT_GT(cells[1].Bottom - baseline, 6);
  EXPECT_GT(cells[2].Bottom - baseline, 6);
}

const TRecFeature kRecFeatures[] = {
    {"SMALLTEXTOUT: its text at its point, 16-bit and 8-bit, without a rectangle and with one", true, 300, 150,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-30, 0, 400, u"Arial"));
       RecSmallText(RecEmf(w), 10, 10, u"HHHH", 0x100);
       RecSmallText(RecEmf(w), 10, 55, u"HHHH", 0x100 | 0x200);
       RecSmallText(RecEmf(w), 10, 100, u"HHHH", 0x200);
     },
     [](const QImage& img) {
       const QFontMetricsF m = RecFace("Liberation Sans", 30);
       for (int top : {10, 55, 100}) {
         SCOPED_TRACE(top);
         const TPixelArea ink = RecInk(img, 0, top - 5, 300, 45);
         EXPECT_GT(ink.Count, 200);
         EXPECT_NEAR(ink.Left, 10 + 2, 2);  // the capital's side bearing
         EXPECT_NEAR(ink.Right, 10 + m.horizontalAdvance("HHHH"), 4);
         // Capitals stand on the baseline, the cell's top at the point.
         EXPECT_NEAR(ink.Bottom, top + m.ascent(), 2);
         EXPECT_GE(ink.Top, top);
       }
     }},
    {"POLYTEXTOUTW and POLYTEXTOUTA: each text at its own point", true, 300, 120,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-30, 0, 400, u"Arial"));
       RecEmf(w).PolyText(true, {{10, 10, u"HH"}, {160, 60, u"HHH"}});
       RecEmf(w).PolyText(false, {{10, 60, u"H"}});
     },
     [](const QImage& img) {
       const QFontMetricsF m = RecFace("Liberation Sans", 30);
       const double h = m.horizontalAdvance("H");
       struct TAt {
         int X, Y, N;
       };
       for (const TAt& at : {TAt{10, 10, 2}, TAt{160, 60, 3}, TAt{10, 60, 1}}) {
         SCOPED_TRACE(at.X * 1000 + at.Y);
         const TPixelArea ink = RecInk(img, at.X - 5, at.Y - 5, int(h * at.N) + 10, 45);
         EXPECT_GT(ink.Count, 80 * at.N);
         EXPECT_NEAR(ink.Right, at.X + h * at.N, 4);
         EXPECT_NEAR(ink.Bottom, at.Y + m.ascent(), 2);
       }
       EXPECT_EQ(RecInk(img, 80, 0, 70, 120).Count, 0);  // between them nothing
     }},
    {"PLGBLT: the bitmap's corners at the three points, the fourth their parallelogram's", true, 100, 100,
     [](mw::TMetaWriter& w) {
       String bits;
       const String info = mw::Dib24(2, 2, [](int x, int y) { return y == 0 ? (x == 0 ? kRecRed : kRecGreen) : (x == 0 ? kRecBlue : kRecYellow); }, &bits);
       RecPlgBlt(RecEmf(w), {{{20, 10}, {80, 30}, {10, 70}}}, 2, 2, info, bits);
     },
     [](const QImage& img) {
       // A point at (u, v) of the source's unit square lies at A + u (B - A) + v (C - A):
       // each pixel's middle, a quarter in from its corner.
       auto at = [](double u, double v) { return QPoint(int(20 + u * 60 + v * -10), int(10 + u * 20 + v * 60)); };
       const struct {
         double U, V;
         std::uint32_t Colour;
       } pixels[] = {{0.25, 0.25, kRecRed}, {0.75, 0.25, kRecGreen}, {0.25, 0.75, kRecBlue}, {0.75, 0.75, kRecYellow}};
       for (const auto& p : pixels) EXPECT_EQ(RecPixel(img, at(p.U, p.V).x(), at(p.U, p.V).y()), RecQt(p.Colour)) << p.U << p.V;
       // Outside it: the corners of the picture, and beyond each side's middle.
       for (QPoint out : {QPoint(5, 5), QPoint(95, 95), QPoint(95, 5), QPoint(5, 95), at(0.5, -0.1), at(1.1, 0.5), at(0.5, 1.1),
                          at(-0.1, 0.5)})
         EXPECT_EQ(RecPixel(img, out.x(), out.y()), RecQt(kRecWhite)) << out.x() << "," << out.y();
     }},
    {"PLGBLT through a mask keeps the page where the mask's bit is clear", true, 60, 60,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kRecYellow));
       w.Rectangle(0, 0, 61, 61);
       String bits, maskBits;
       const String info = mw::Dib24(2, 2, [](int, int) { return kRecRed; }, &bits);
       const String mask = RecDib1(2, 2, 0x000000, 0xFFFFFF, [](int x, int y) { return x == y; }, &maskBits);
       RecPlgBlt(RecEmf(w), {{{10, 10}, {50, 10}, {10, 50}}}, 2, 2, info, bits, mask, maskBits);
     },
     [](const QImage& img) {
       EXPECT_EQ(RecPixel(img, 20, 20), RecQt(kRecRed));
       EXPECT_EQ(RecPixel(img, 40, 40), RecQt(kRecRed));
       EXPECT_EQ(RecPixel(img, 40, 20), RecQt(kRecYellow));
       EXPECT_EQ(RecPixel(img, 20, 40), RecQt(kRecYellow));
     }},
    {"a symbol font's codes draw its Greek letters, 16-bit and 8-bit, where the font named is not here", true, 200, 150,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-40, 0, 400, u"Symbol", 2));
       w.TextEx(10, 10, "abgd", 0, {0, 0}, {0, 0}, {40, 40, 40, 40});
       String b;
       for (char16_t c : u"abgd") {
         if (c) mw::Put16(b, c);
       }
       RecEmf(w).TextRecord(84, 10, 80, b, 4, {40, 40, 40, 40});
     },
     [](const QImage& img) {
       RecCheckGreek(img, 10);
       RecCheckGreek(img, 80);
     }},
    {"a symbol font's codes in a WMF", false, 200, 80,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-40, 0, 400, u"Symbol", 2));
       w.TextEx(10, 10, "abgd", 0, {0, 0}, {0, 0}, {40, 40, 40, 40});
     },
     [](const QImage& img) { RecCheckGreek(img, 10); }},
    {"SETMITERLIMIT: a float (or, from a writer that wrote it so, an integer); a join whose miter is longer than the "
     "limit times the pen's width is bevelled",
     true, 400, 100,
     [](mw::TMetaWriter& w) {
       // A geometric pen 10 wide, mitred joins. Each figure a peak whose arms part at an angle
       // t: its miter reaches 5 / sin(t / 2) above the apex, its bevel 5 sin(t / 2).
       w.Select(w.Pen(0, 10, 0, true));
       RecPolyline(RecEmf(w), {{40, 89}, {50, 50}, {60, 89}});     // sin(t/2) 1/4: 20 above, within the default 10
       RecEmf(w).Record(58, RecFloat(3));
       RecPolyline(RecEmf(w), {{130, 85}, {150, 50}, {170, 85}});  // 1/2: 10 above, within 3
       RecPolyline(RecEmf(w), {{240, 89}, {250, 50}, {260, 89}});  // 1/4: past 3, bevelled 1.25 above
       RecEmf(w).Record(58, {10});
       RecPolyline(RecEmf(w), {{340, 89}, {350, 50}, {360, 89}});  // 1/4: within 10 again
     },
     [](const QImage& img) {
       auto ink = [&](int X, int Y) { return qGray(img.pixel(X, Y)) < 100; };
       EXPECT_TRUE(ink(50, 50 - 17));
       EXPECT_TRUE(ink(150, 50 - 8));
       EXPECT_FALSE(ink(150, 50 - 12));
       EXPECT_TRUE(ink(250, 50));
       EXPECT_FALSE(ink(250, 50 - 4));
       EXPECT_FALSE(ink(250, 50 - 15));
       EXPECT_TRUE(ink(350, 50 - 17));
     }},
    {"SETBRUSHORGEX: a hatch and a pattern start at the brush origin", true, 96, 40,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.BkColour(kRecGreen);
       w.BkMode(2);
       RecEmf(w).Record(13, {3, 5});
       w.Select(w.Brush(2, kRecRed, 4));  // HS_CROSS: lines at column and row 7 of each 8 from the origin
       w.Rectangle(0, 0, 49, 41);
       String bits;
       const String info = mw::Dib24(8, 8, [](int x, int y) { return x == 0 && y == 0 ? kRecBlue : kRecWhite; }, &bits);
       w.Select(RecPatternBrush(RecEmf(w), info, bits));
       w.Rectangle(48, 0, 97, 41);
     },
     [](const QImage& img) {
       for (int y = 0; y < 40; ++y)
         for (int x = 0; x < 96; ++x) {
           const bool hatch = x < 48;
           const QRgb want = hatch ? ((x - 3 + 8) % 8 == 7 || (y - 5 + 8) % 8 == 7 ? RecQt(kRecRed) : RecQt(kRecGreen))
                                   : ((x - 3) % 8 == 0 && (y - 5 + 8) % 8 == 0 ? RecQt(kRecBlue) : RecQt(kRecWhite));
           ASSERT_EQ(RecPixel(img, x, y), want) << x << "," << y;
         }
     }},
    {"SETLAYOUT right to left: shapes, text and bitmaps mirrored about the picture's middle, the glyphs upright", true, 96, 96,
     [](mw::TMetaWriter& w) {
       RecEmf(w).Record(115, {1});
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kRecRed));
       w.Rectangle(10, 10, 31, 31);
       String bits;
       const String info = mw::Dib24(2, 1, [](int x, int) { return x == 0 ? kRecBlue : kRecGreen; }, &bits);
       w.Bitmap(10, 40, 20, 10, 2, 1, info, bits);
       w.Select(w.Font(-30, 0, 400, u"Arial"));
       w.Text(10, 55, u"L");
     },
     [](const QImage& img) {
       // x lands on 96 - x: the square on 66..85 (a pixel either way, as its excluded edge
       // falls), nothing where it was.
       const TPixelArea red = pixel_areas::AreaOf(img, RecQt(kRecRed), 0);
       EXPECT_EQ(red.Count, 20 * 20);
       EXPECT_NEAR(red.Left, 66, 1);
       EXPECT_NEAR(red.Right, 86, 1);
       EXPECT_EQ(red.Top, 10);
       // The bitmap mirrored: its first column (blue) on the right.
       EXPECT_EQ(RecPixel(img, 70, 45), RecQt(kRecGreen));
       EXPECT_EQ(RecPixel(img, 82, 45), RecQt(kRecBlue));
       // The text ends at 86 and reads as it is: the L's stem at its left.
       const TPixelArea l = RecInk(img, 0, 50, 96, 46);
       EXPECT_GT(l.Count, 50);
       EXPECT_NEAR(l.Right, 86, 3);
       EXPECT_LT(l.Left, 80);
       const TPixelArea stem = RecInk(img, l.Left, l.Top, 3, 5);
       const TPixelArea foot = RecInk(img, l.Right - 3, l.Top, 3, 5);
       EXPECT_GT(stem.Count, 5);
       EXPECT_EQ(foot.Count, 0);
     }},
    {"SETLAYOUT right to left keeping bitmaps' orientation: the bitmap mirrored in place only", true, 96, 40,
     [](mw::TMetaWriter& w) {
       RecEmf(w).Record(115, {1 | 8});
       String bits;
       const String info = mw::Dib24(2, 1, [](int x, int) { return x == 0 ? kRecBlue : kRecGreen; }, &bits);
       w.Bitmap(10, 10, 20, 10, 2, 1, info, bits);
     },
     [](const QImage& img) {
       EXPECT_EQ(RecPixel(img, 70, 15), RecQt(kRecBlue));
       EXPECT_EQ(RecPixel(img, 82, 15), RecQt(kRecGreen));
       EXPECT_EQ(RecPixel(img, 15, 15), RecQt(kRecWhite));
     }},
    {"SETLAYOUT right to left in a WMF: mirrored about the middle of the picture", false, 96, 40,
     [](mw::TMetaWriter& w) {
       static_cast<mw::TWmfWriter&>(w).Record(0x0149, {1, 0});
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kRecRed));
       w.Rectangle(10, 10, 31, 31);
     },
     [](const QImage& img) {
       const TPixelArea red = pixel_areas::AreaOf(img, RecQt(kRecRed), 0);
       EXPECT_EQ(red.Count, 20 * 20);
       EXPECT_NEAR(red.Left, 66, 1);
     }},
    {"a bitmap of one bit a pixel copied by a blit is monochrome: its black takes the text colour, its white the "
     "background's; drawn by STRETCHDIBITS, its table's colours",
     true, 100, 60,
     [](mw::TMetaWriter& w) {
       w.TextColour(kRecRed);
       w.BkColour(kRecBlue);
       String bits;
       const String info = RecDib1(2, 1, 0x000000, 0xFFFFFF, [](int x, int) { return x; }, &bits);
       w.BitBlt(0, 0, 2, 1, info, bits, 0x00CC0020);
       // Its table the other way round: white for 0, black for 1.
       const String turned = RecDib1(2, 1, 0xFFFFFF, 0x000000, [](int x, int) { return x; }, &bits);
       w.BitBlt(10, 0, 2, 1, turned, bits, 0x00CC0020);
       const String plain = RecDib1(2, 1, kRecYellow, kRecGreen, [](int x, int) { return x; }, &bits);
       w.Bitmap(20, 0, 2, 1, 2, 1, plain, bits);
     },
     [](const QImage& img) {
       const std::pair<int, std::uint32_t> pixels[] = {{0, kRecRed},  {1, kRecBlue},    {10, kRecBlue},
                                                       {11, kRecRed}, {20, kRecYellow}, {21, kRecGreen}};
       for (const auto& [x, colour] : pixels) EXPECT_EQ(RecPixel(img, x, 0), RecQt(colour)) << x;
     }},
    {"SETTEXTJUSTIFICATION in an EMF: the extra goes to the text's break", true, 300, 50,
     [](mw::TMetaWriter& w) {
       w.Select(w.Font(-30, 0, 400, u"Arial"));
       w.Text(10, 0, u"H H");
       RecEmf(w).Record(120, {40, 1});
       w.Text(10, 25, u"H H");
     },
     [](const QImage& img) {
       const TPixelArea plain = RecInk(img, 0, 0, 300, 25), spread = RecInk(img, 0, 25, 300, 25);
       EXPECT_EQ(spread.Left, plain.Left);
       EXPECT_EQ(spread.Right - plain.Right, 40);
     }},
    {"SETMETARGN: the clip becomes the meta region, which a clip selected later stays within", true, 100, 60,
     [](mw::TMetaWriter& w) {
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, kRecRed));
       w.IntersectClip(10, 10, 50, 50);
       RecEmf(w).Record(28, String());
       // EXTSELECTCLIPRGN: the whole picture's region (RGNDATA: its header, one rectangle),
       // RGN_COPY; then none at all.
       String region;
       for (int v : {48, 5, 32, 1, 1, 16, 0, 0, 100, 60, 0, 0, 100, 60}) mw::Put32(region, v);
       RecEmf(w).Record(75, region);
       w.Rectangle(0, 0, 101, 31);
       RecEmf(w).Record(75, {0, 5});
       w.Select(w.Brush(0, kRecGreen));
       w.Rectangle(0, 30, 101, 61);
     },
     [](const QImage& img) {
       const TPixelArea red = pixel_areas::AreaOf(img, RecQt(kRecRed), 0), green = pixel_areas::AreaOf(img, RecQt(kRecGreen), 0);
       EXPECT_EQ(red.Count, 40 * 20);
       EXPECT_EQ(red.Left, 10);
       EXPECT_EQ(green.Count, 40 * 20);
       EXPECT_EQ(green.Right, 50);  // the first column and row past it
       EXPECT_EQ(green.Bottom, 50);
     }},
    {"a WMF's palette holds red, green and blue in that order; SETPALENTRIES and RESIZEPALETTE change it", false, 100, 30,
     [](mw::TMetaWriter& w) {
       auto& m = static_cast<mw::TWmfWriter&>(w);
       m.Record(0x00F7, {0x300, 2, 0, 0, 0x4020, 0});  // LOGPALETTE: black; red 0x20, green 0x40, blue 0
       const int palette = m.Made();
       m.Record(0x0234, {palette});                   // SELECTPALETTE
       w.Select(w.Pen(5, 0, 0));
       w.Select(w.Brush(0, 0x01000001));              // PALETTEINDEX(1)
       w.Rectangle(0, 0, 31, 31);
       m.Record(0x0037, {1, 1, 0x00E0, 0x00C0});     // entry 1: red 0xE0, green 0, blue 0xC0
       w.Select(w.Brush(0, 0x01000001));
       w.Rectangle(30, 0, 61, 31);
       m.Record(0x0139, {3});                         // three entries: the third black
       m.Record(0x0037, {2, 1, 0xFF00, 0x0000});     // entry 2: green 0xFF
       w.Select(w.Brush(0, 0x01000002));
       w.Rectangle(60, 0, 91, 31);
     },
     [](const QImage& img) {
       EXPECT_EQ(RecPixel(img, 15, 15), qRgb(0x20, 0x40, 0x00));
       EXPECT_EQ(RecPixel(img, 45, 15), qRgb(0xE0, 0x00, 0xC0));
       EXPECT_EQ(RecPixel(img, 75, 15), qRgb(0x00, 0xFF, 0x00));
     }},
};

TEST(MetafileRecords, EachRecordPlayedLastDrawsAsGdiDrawsIt) {
  for (std::size_t i = 0; i < std::size(kRecFeatures); ++i) {
    const TRecFeature& f = kRecFeatures[i];
    SCOPED_TRACE(f.Name);
    std::unique_ptr<mw::TMetaWriter> w;
    if (f.Enhanced) w = std::make_unique<mw::TEmfWriter>();
    else w = std::make_unique<mw::TWmfWriter>();
    f.Draw(*w);
    const QImage img = RecPlayed(w->Bytes(f.W, f.H), f.W, f.H);
    img.save(QString("screens/metafile_records_%1.png").arg(i));
    f.Check(img);
  }
}

// On a PDF page the texts of SMALLTEXTOUT, POLYTEXTOUT and a symbol font are text: the PDF
// reader finds each, the symbol font's as its Greek letters.
TEST(MetafileRecords, OnAPdfTheTextsOfTheTextRecordsPlayedLastAreText) {
  mw::TEmfWriter w;
  w.Select(w.Font(-20, 0, 400, u"Arial"));
  w.BkMode(1);
  RecSmallText(w, 10, 10, u"Small wide", 0x100);
  RecSmallText(w, 10, 40, u"Small narrow", 0x300);
  w.PolyText(true, {{10, 70, u"Poly first"}, {200, 70, u"Poly second"}});
  w.PolyText(false, {{10, 100, u"Poly narrow"}});
  w.Select(w.Font(-20, 0, 400, u"Symbol", 2));
  w.Text8(10, 130, "abgd");
  const String bytes = w.Bytes(400, 160);
  const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  TempFolder dir;
  const String pdf = dir / "texts.pdf";
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(600);
    QPainter p(&writer);
    records->Render(p, QRectF(600, 600, 4000, 1600));
  }
  const TCommandRun text = RunCommand("pdftotext " + Quoted(pdf) + " -");
  ASSERT_EQ(text.ExitCode, 0) << text.Output;
  for (const char* t : {"Small wide", "Small narrow", "Poly first", "Poly second", "Poly narrow", "αβγδ"})
    EXPECT_NE(text.Output.find(t), String::npos) << t << " in " << text.Output;
  // The preview's search finds them as the reader does.
  String found;
  for (const TKeptText& t : records->Texts(QRectF(0, 0, 400, 160))) found += t.Text.toStdString() + "|";
  EXPECT_EQ(found, "Small wide|Small narrow|Poly first|Poly second|Poly narrow|αβγδ|");
}

}  // namespace
