// Where a metafile is cut is decided once, at its own size, and every play keeps it: a table of
// pictures (a dotted pen one unit wide, a clip path of slanted bars, hatched ellipses, a clip
// path of too many rectangles, hatches past a large picture's bound, a bitmap claiming more
// pixels than its bytes may hold) by outputs (its own size, twice, four and twelve and a half
// times it in a preview's window, a PDF of 600 dpi): each output plays the same records, stops
// at the same record and names the picture with the same message, and the green square each
// picture ends with is there exactly when it is whole.
//
// A play keeps within its own device's memory at every size a preview shows and every
// resolution a printer uses, under a cap on the process's address space; a play that would
// pass its device's memory stops there and names the picture, and nothing else its drawings
// were estimated to take there stops it.
//
// And no drawing reaches the painter uncharged: a picture for each record type the player
// plays, EMF and WMF, played with a bound of nothing, draws nothing and is named.
#include "CostlyMetafiles.h"
#include "MemoryRise.h"
#include "MetafileWriter.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include "gui/metafile/MetafilePlayEmf_p.h"
#include "gui/metafile/MetafilePlayWmf_p.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtGui/QImage>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <uemf.h>
#include <uwmf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <cstring>
#include <map>

#include <sys/resource.h>

namespace {

namespace cm = costly_metafiles;
namespace mw = metafile_writer;

// The most pixels along a side a preview's window shows of a picture drawn large.
constexpr int kCutWindow = 1000;

// An output: a picture drawn Scale times its own size into a window of at most kCutWindow
// pixels along a side (its top left), or into a PDF of 600 dpi (Scale 0).
struct TCutOutput {
  const char* Name;
  double Scale;
};
constexpr TCutOutput kCutOutputs[] = {{"96 dpi", 1}, {"2 x", 2}, {"4 x", 4}, {"12.5 x", 12.5}, {"a PDF of 600 dpi", 0}};

// What an output drew: its play's cost and whether the green square is there.
struct TCutDrawn {
  TMetafileRecords::TPlayCost Cost;
  bool Green = false;
};

bool CutGreenAt(const QImage& Image, QPoint At) {
  const QRgb c = Image.pixel(std::min(At.x(), Image.width() - 1), std::min(At.y(), Image.height() - 1));
  return std::abs(qRed(c) - 0) < 40 && std::abs(qGreen(c) - 200) < 40 && std::abs(qBlue(c) - 0) < 40;
}

TCutDrawn CutDrawnOn(const TMetafileRecords& Records, const cm::TCutPicture& P, const TCutOutput& Output, const TempFolder& Dir) {
  TCutDrawn d;
  // The middle of the green square, in the picture's own pixels.
  const double middle = P.Width / 16.0;
  if (Output.Scale > 0) {
    const QRectF target(0, 0, P.Width * Output.Scale, P.Height * Output.Scale);
    QImage window(std::min(int(target.width()), kCutWindow), std::min(int(target.height()), kCutWindow), QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter p(&window);
    d.Cost = Records.RenderCosted(p, target);
    p.end();
    d.Green = CutGreenAt(window, QPoint(int(middle * Output.Scale), int(middle * Output.Scale)));
    return d;
  }
  const String pdf = Dir / "cut.pdf";
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QSizeF(P.Width * 25.4 / 96, P.Height * 25.4 / 96), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    d.Cost = Records.RenderCosted(p, QRectF(0, 0, P.Width * 600.0 / 96, P.Height * 600.0 / 96));
  }
  // The page as the PDF reader's renderer draws it, at 96 dpi.
  const TCommandRun page = RunCommand("pdftoppm -r 96 -png -singlefile " + Quoted(pdf) + " " + Quoted(Dir / "cut"));
  EXPECT_EQ(page.ExitCode, 0) << page.Output;
  const QImage img(QString::fromStdString(Dir / "cut.png"));
  EXPECT_FALSE(img.isNull());
  d.Green = !img.isNull() && CutGreenAt(img, QPoint(int(middle), int(middle)));
  return d;
}

TEST(MetafileCut, EachPictureIsDrawnOrCutAtTheSameRecordOnEveryOutput) {
  TempFolder dir;
  for (const cm::TCutPicture& picture : cm::CutPictures()) {
    SCOPED_TRACE(picture.Name);
    auto records = TMetafileRecords::Read(TBytes(picture.Bytes.begin(), picture.Bytes.end()));
    ASSERT_EQ(records->Error(), "");
    ASSERT_EQ(records->NaturalSize(), QSize(picture.Width, picture.Height));
    std::vector<TCutDrawn> drawn;
    for (const TCutOutput& output : kCutOutputs) {
      SCOPED_TRACE(output.Name);
      drawn.push_back(CutDrawnOn(*records, picture, output, dir));
      const TMetafileRecords::TPlayCost& cost = drawn.back().Cost;
      EXPECT_FALSE(cost.DeviceBound);
      EXPECT_FALSE(cost.Abandoned);
      EXPECT_LE(cost.Work, cost.Bound);
      // The same records as the first output's, the same record cut at.
      EXPECT_EQ(cost.Played, drawn.front().Cost.Played);
      EXPECT_EQ(cost.CutAt, drawn.front().Cost.CutAt);
      EXPECT_EQ(cost.OverBound, cost.CutAt > 0);
      EXPECT_EQ(drawn.back().Green, cost.CutAt == 0);
    }
    const std::int64_t at = drawn.front().Cost.CutAt;
    EXPECT_GE(at, picture.CutFrom);
    EXPECT_LE(at, picture.CutTo);
    // Named the same way whatever drew it.
    const String named = at ? "图元文件只绘制了一部分：从第 " + std::to_string(at) + " 条记录起，绘制它所需的工作超出了按文件大小允许的上限" : "";
    EXPECT_EQ(records->PlayedInPart(), named);
    // The records before the one cut at are those played (the header and the first after it
    // are records 1 and 2).
    if (at) {
      EXPECT_EQ(drawn.front().Cost.Played, std::size_t(at - 2));
    }
  }
}


// Gradient triangles over the whole picture, record after record: paper writes each record's
// triangles as a raster. At 600 dpi a raster of the device's own pixels weighs 39 times those
// of the picture at its own size, and took this picture past paper's time, stopped there where
// the screen drew it whole; at the resolution that keeps it within that time it is whole on the
// page too, its colours those of its corners (worked out by hand below), the green square after
// it drawn.
TEST(MetafileCut, GradientTrianglesWholeAtTheirOwnSizeAreWholeInAPdf) {
  mw::TEmfWriter w;
  for (int i = 0; i < 70; ++i)
    w.GradientTriangles({{0, 0, mw::Rgb(255, 0, 0)}, {160, 0, mw::Rgb(0, 255, 0)}, {0, 120, mw::Rgb(0, 0, 255)},
                         {160, 120, mw::Rgb(255, 255, 0)}},
                        {{0, 1, 2}, {1, 2, 3}});
  cm::EndWithGreenSquare(w, 160);
  const cm::TCutPicture picture{"gradient triangles", w.Bytes(160, 120), 160, 120, 0, 0};
  auto records = TMetafileRecords::Read(TBytes(picture.Bytes.begin(), picture.Bytes.end()));
  ASSERT_EQ(records->Error(), "");
  TempFolder dir;
  const TCutDrawn own = CutDrawnOn(*records, picture, kCutOutputs[0], dir);
  ASSERT_EQ(own.Cost.CutAt, 0);
  ASSERT_TRUE(own.Green);
  const TCutDrawn pdf = CutDrawnOn(*records, picture, {"a PDF of 600 dpi", 0}, dir);
  EXPECT_LE(pdf.Cost.Work, pdf.Cost.Bound) << "its estimate on paper within paper's time";
  EXPECT_FALSE(pdf.Cost.DeviceBound);
  EXPECT_EQ(pdf.Cost.Played, own.Cost.Played);
  EXPECT_EQ(records->PlayedInPart(), "");
  EXPECT_TRUE(pdf.Green);
  // At (150.5, 110.5) the triangle of the green, blue and yellow corners weighs them 0.079,
  // 0.059 and 0.862: red 220, green 240, blue 15.
  const QImage page(QString::fromStdString(dir / "cut.png"));
  ASSERT_FALSE(page.isNull());
  const QRgb c = page.pixel(150, 110);
  EXPECT_NEAR(qRed(c), 220, 25);
  EXPECT_NEAR(qGreen(c), 240, 25);
  EXPECT_NEAR(qBlue(c), 15, 25);
}

// ---------------------------------------------------------------- a device's own bounds

// Twenty bars slanted across the picture made the clip, and rectangles outlined and hatched
// under it: at twelve and a half times its size the clip holds a rectangle for each bar in each
// of 3,000 rows, and the painter, given it as a region, would make room for every one of them in
// every row (2 GB) as it draws the first.
String CutTwentyBars() {
  mw::TEmfWriter w;
  w.Record(59, String());
  std::vector<std::vector<mw::TPoint16>> bars;
  for (int i = 0; i < 20; ++i) bars.push_back({{i * 16 - 60, 0}, {i * 16 - 54, 0}, {i * 16 + 120, 240}, {i * 16 + 114, 240}});
  w.PolyPolygon(bars);
  w.Record(60, String());
  w.Record(67, {5});
  w.Select(w.Brush(2, mw::Rgb(200, 0, 0), 3));
  for (int i = 0; i < 10; ++i) w.Rectangle(i, i, 321 - i, 241 - i);
  return w.Bytes(320, 240);
}

// The largest window a test draws a picture into at a large size (twice a screen's).
constexpr int kCutLargestWindow = 2048;

// Plays Bytes at each size a preview shows (into a window of at most kCutLargestWindow pixels
// along a side) and into a PDF at each resolution from a screen's to a printer's, each cut at
// the same record; Why names what went wrong.
bool CutPlayedEverywhere(const String& Name, const String& Bytes, const String& Pdf, String& Why) {
  auto records = TMetafileRecords::Read(TBytes(Bytes.begin(), Bytes.end()));
  if (!records->Error().empty()) return true;
  const QSize natural = records->NaturalSize();
  TMetafileRecords::TCut cut;
  if (!records->Cut(cut)) {
    Why = Name + ": no cut decided";
    return false;
  }
  std::int64_t cutAt = -1;
  auto check = [&](const char* Where, const TMetafileRecords::TPlayCost& Cost) {
    // Whole, cut where its own size says, or stopped and named by its device (its memory, or
    // its guard); what its drawings were estimated to take there stops nothing.
    if (Cost.DeviceBound && records->PlayedInPart().empty()) Why = Name + " " + Where + ": stopped and not named";
    if (!Cost.DeviceBound && Cost.Played != cut.Records)
      Why = Name + " " + Where + ": " + std::to_string(Cost.Played) + " records drawn of " + std::to_string(cut.Records);
    // Cut at the same record at every size and resolution.
    if (cutAt < 0) cutAt = Cost.CutAt;
    if (Cost.CutAt != cutAt) Why = Name + " " + Where + ": cut at record " + std::to_string(Cost.CutAt) + ", not " + std::to_string(cutAt);
    return Why.empty();
  };
  for (const double scale : {1.0, 2.0, 4.0, 12.5}) {
    const QRectF target(0, 0, natural.width() * scale, natural.height() * scale);
    QImage window(std::min(int(target.width()), kCutLargestWindow), std::min(int(target.height()), kCutLargestWindow),
                  QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter p(&window);
    if (!check("on pixels", records->RenderCosted(p, target))) return false;
  }
  for (const int dpi : {96, 300, 600, 1200}) {
    QPdfWriter writer(QString::fromStdString(Pdf));
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QSizeF(natural.width() * 25.4 / 96, natural.height() * 25.4 / 96), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    if (!check("in a PDF", records->RenderCosted(p, QRectF(0, 0, natural.width() * dpi / 96.0, natural.height() * dpi / 96.0))))
      return false;
  }
  return true;
}

// In the process of its own: capped at a gigabyte of address space over what it holds once it
// has started, it plays every picture everywhere; ends with 0 when every play kept within its
// bounds, 1 naming the one that did not. A play that asks for more than the cap allows does
// not end here at all.
[[noreturn]] void CutPlayEverythingUnderACap(const String& Pdf) {
  // The pictures that ask a device for memory (clips of many rectangles, wide pens, bitmaps);
  // not those whose work is their pixels alone, which take the time of as many pixels.
  std::vector<std::pair<String, String>> pictures = {{"twenty slanted bars made the clip", CutTwentyBars()}};
  for (const cm::TCutPicture& p : cm::CutPictures())
    if (p.Width < 800 || p.CutFrom == p.CutTo) pictures.emplace_back(p.Name, p.Bytes);
  for (const cm::TCostly& c : cm::Pictures())
    if (c.Bytes.size() <= 100 * 1024 && !c.Pixels) pictures.emplace_back(c.Name, c.Bytes);
  for (const auto& [name, bytes] : cm::SoundPictures())
    if (String(name).find("clip") != String::npos) pictures.emplace_back(name, bytes);
  const long long space = memory_rise::StatusBytes("VmSize");
  const rlimit cap{rlim_t(space + (1LL << 30)), rlim_t(space + (1LL << 30))};
  if (space <= 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) {
    std::fprintf(stderr, "no cap on the address space\n");
    std::_Exit(2);
  }
  for (const auto& [name, bytes] : pictures) {
    String why;
    if (!CutPlayedEverywhere(name, bytes, Pdf, why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      std::_Exit(1);
    }
  }
  std::_Exit(0);
}

TEST(MetafileCut, EveryPlayKeepsWithinAGigabyteOfAddressSpaceAtEverySizeAndResolution) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder dir;
  EXPECT_EXIT(CutPlayEverythingUnderACap(dir / "capped.pdf"), ::testing::ExitedWithCode(0), "");
}

// A clip region of 4,096 dots, every other pixel of the picture's 128 x 128, moved before each
// of 800 fills over the whole picture (98 KB): at its own size, on pixels, it is well within its
// bound, and drawn whole; into a PDF every fill writes the 4,096 rectangles it is clipped to,
// some 390 MB of the page's content, past the 256 MB a play's device may take: the PDF's play
// stops there and names the picture, and the bitmap's does not. (Where writing those rectangles
// takes the PDF writer longer than its guard allows, the guard stops it first, as the same
// device's bound and under the same name.)
TEST(MetafileCut, APlayPastItsDevicesMemoryStopsThereAndNamesThePicture) {
  mw::TEmfWriter w;
  {
    String data;
    for (std::int64_t v : {32, 1, 4096, 16 * 4096, 0, 0, 128, 128}) mw::Put32(data, v);
    for (int i = 0; i < 4096; ++i)
      for (int v : {2 * (i % 64), 2 * (i / 64), 2 * (i % 64) + 1, 2 * (i / 64) + 1}) mw::Put32(data, v);
    String b;
    mw::Put32(b, std::int64_t(data.size()));
    mw::Put32(b, 5);  // RGN_COPY
    w.Record(75, b + data);
  }
  w.Select(w.Pen(5, 0, 0));
  w.Select(w.Brush(0, mw::Rgb(0, 0, 200)));
  for (int i = 0; i < 800; ++i) {
    w.Record(26, {i % 2 ? 1 : -1, 0});  // OFFSETCLIPRGN, back and forth
    w.Rectangle(0, 0, 129, 129);
  }
  const String bytes = w.Bytes(128, 128);
  ASSERT_LE(bytes.size(), 100u * 1024);
  auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(records->Error(), "");
  QImage image(128, 128, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    const TMetafileRecords::TPlayCost cost = records->RenderCosted(p, QRectF(0, 0, 128, 128));
    EXPECT_FALSE(cost.OverBound);
    EXPECT_FALSE(cost.DeviceBound);
  }
  EXPECT_EQ(records->PlayedInPart(), "");
  TempFolder dir;
  TMetafileRecords::TPlayCost cost;
  const long long rise = memory_rise::RiseDuring([&] {
    QPdfWriter writer(QString::fromStdString(dir / "held.pdf"));
    writer.setResolution(600);
    QPainter p(&writer);
    cost = records->RenderCosted(p, QRectF(0, 0, 800, 800));
  });
  EXPECT_FALSE(cost.OverBound);
  EXPECT_TRUE(cost.DeviceBound);
  EXPECT_GT(cost.Played, 100u);
  EXPECT_LT(cost.Played, 1600u);
  // Named with the record it stopped at, as the messages count them.
  EXPECT_EQ(records->PlayedInPart(), "图元文件只绘制了一部分：从第 " + std::to_string(cost.Played + 2) +
                                         " 条记录起，在这个大小或分辨率上绘制它所需的内存或时间超出了上限");
  if (rise >= 0) {
    EXPECT_LT(rise, 300LL << 20);
  }
}

// ---------------------------------------------------------------- a bound of nothing

// A record the record library made, appended whole (and let go).
void CutEmf(mw::TEmfWriter& W, char* Record) {
  ASSERT_NE(Record, nullptr);
  const auto* head = reinterpret_cast<const U_EMR*>(Record);
  W.RawRecord(String(Record, head->nSize));
  std::free(Record);
}

void CutWmf(mw::TWmfWriter& W, char* Record) {
  ASSERT_NE(Record, nullptr);
  std::uint32_t words;
  std::memcpy(&words, Record, 4);
  W.RawRecord(String(Record, 2 * std::size_t(words)));
  std::free(Record);
}

U_RECTL CutRectL(int L, int T, int R, int B) { return rectl_set(point32_set(L, T), point32_set(R, B)); }
U_RECT16 CutRect16(int L, int T, int R, int B) { return U_RECT16_set(point16_set(int16_t(L), int16_t(T)), point16_set(int16_t(R), int16_t(B))); }
const U_XFORM kCutIdentity = xform_set(1, 0, 0, 1, 0, 0);

// A blue 4 x 4 bitmap of 24 bits a pixel, its header and pixels.
struct TCutDib {
  PU_BITMAPINFO Info = bitmapinfo_set(bitmapinfoheader_set(4, 4, 1, 24, U_BI_RGB, 48, 3780, 3780, 0, 0), nullptr);
  String Pixels = [] {
    String p;
    for (int i = 0; i < 16; ++i) p += String("\xFF\x00\x00", 3);
    return p;
  }();
  ~TCutDib() { std::free(Info); }
  char* Px() { return Pixels.data(); }
};

// A region of two rectangles.
struct TCutRegion {
  U_RECTL Rects[2] = {CutRectL(10, 10, 60, 60), CutRectL(80, 20, 150, 90)};
  PU_RGNDATA Data = rgndata_set(rgndataheader_set(2, CutRectL(10, 10, 150, 90)), Rects);
  ~TCutRegion() { std::free(Data); }
};

// A picture for a record type: what it writes before the rectangle and text it may end with,
// and whether the record draws by itself (else they show what it set).
template <class W> struct TCutKindOf {
  bool Draws;
  std::function<void(W&)> Write;
};
using TCutKind = TCutKindOf<mw::TEmfWriter>;
using TCutWmfKind = TCutKindOf<mw::TWmfWriter>;

std::map<std::uint32_t, TCutKind> CutEmfKinds() {
  using W = mw::TEmfWriter;
  std::map<std::uint32_t, TCutKind> k;
  auto state = [&](std::uint32_t Type, std::function<void(W&)> F) { k[Type] = {false, std::move(F)}; };
  auto draws = [&](std::uint32_t Type, std::function<void(W&)> F) { k[Type] = {true, std::move(F)}; };
  const std::vector<U_POINTL> points = {point32_set(10, 10), point32_set(80, 90), point32_set(150, 10), point32_set(120, 90)};
  const std::vector<U_POINT16> points16 = {point16_set(10, 10), point16_set(80, 90), point16_set(150, 10), point16_set(120, 90)};
  const U_RECTL none = CutRectL(0, 0, -1, -1);
  // ---- mapping
  state(U_EMR_SETMAPMODE, [](W& w) { CutEmf(w, U_EMRSETMAPMODE_set(U_MM_TEXT)); });
  state(U_EMR_SETWINDOWEXTEX, [](W& w) { CutEmf(w, U_EMRSETWINDOWEXTEX_set(sizel_set(160, 100))); });
  state(U_EMR_SETWINDOWORGEX, [](W& w) { CutEmf(w, U_EMRSETWINDOWORGEX_set(point32_set(2, 2))); });
  state(U_EMR_SETVIEWPORTEXTEX, [](W& w) { CutEmf(w, U_EMRSETVIEWPORTEXTEX_set(sizel_set(160, 100))); });
  state(U_EMR_SETVIEWPORTORGEX, [](W& w) { CutEmf(w, U_EMRSETVIEWPORTORGEX_set(point32_set(2, 2))); });
  state(U_EMR_SCALEVIEWPORTEXTEX, [](W& w) { CutEmf(w, U_EMRSCALEVIEWPORTEXTEX_set(1, 1, 1, 1)); });
  state(U_EMR_SCALEWINDOWEXTEX, [](W& w) { CutEmf(w, U_EMRSCALEWINDOWEXTEX_set(1, 1, 1, 1)); });
  state(U_EMR_SETWORLDTRANSFORM, [](W& w) { CutEmf(w, U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 3, 3))); });
  state(U_EMR_MODIFYWORLDTRANSFORM, [](W& w) { CutEmf(w, U_EMRMODIFYWORLDTRANSFORM_set(kCutIdentity, U_MWT_IDENTITY)); });
  state(U_EMR_SETLAYOUT, [](W& w) { CutEmf(w, U_EMRSETLAYOUT_set(0)); });
  state(U_EMR_SAVEDC, [](W& w) { CutEmf(w, U_EMRSAVEDC_set()); });
  state(U_EMR_RESTOREDC, [](W& w) {
    CutEmf(w, U_EMRSAVEDC_set());
    CutEmf(w, U_EMRRESTOREDC_set(-1));
  });
  // ---- attributes
  state(U_EMR_SETBKMODE, [](W& w) { CutEmf(w, U_EMRSETBKMODE_set(U_OPAQUE)); });
  state(U_EMR_SETPOLYFILLMODE, [](W& w) { CutEmf(w, U_EMRSETPOLYFILLMODE_set(U_WINDING)); });
  state(U_EMR_SETROP2, [](W& w) { CutEmf(w, U_EMRSETROP2_set(U_R2_NOTCOPYPEN)); });
  state(U_EMR_SETSTRETCHBLTMODE, [](W& w) { w.StretchMode(U_HALFTONE); });
  state(U_EMR_SETTEXTALIGN, [](W& w) { CutEmf(w, U_EMRSETTEXTALIGN_set(U_TA_BASELINE)); });
  state(U_EMR_SETTEXTCOLOR, [](W& w) { CutEmf(w, U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 255))); });
  state(U_EMR_SETBKCOLOR, [](W& w) { CutEmf(w, U_EMRSETBKCOLOR_set(colorref3_set(0, 255, 0))); });
  state(U_EMR_SETBRUSHORGEX, [](W& w) { CutEmf(w, U_EMRSETBRUSHORGEX_set(point32_set(3, 3))); });
  state(U_EMR_SETARCDIRECTION, [](W& w) { CutEmf(w, U_EMRSETARCDIRECTION_set(U_AD_CLOCKWISE)); });
  state(U_EMR_SETMITERLIMIT, [](W& w) { w.Record(U_EMR_SETMITERLIMIT, {10}); });
  state(U_EMR_SETTEXTJUSTIFICATION, [](W& w) { w.Record(U_EMR_SETTEXTJUSTIFICATION, {8, 1}); });
  // ---- objects
  state(U_EMR_CREATEPEN, [](W& w) { w.Select(w.Pen(0, 3, mw::Rgb(0, 0, 255))); });
  state(U_EMR_EXTCREATEPEN, [](W& w) { w.Select(w.Pen(0, 3, mw::Rgb(0, 0, 255), true)); });
  state(U_EMR_CREATEBRUSHINDIRECT, [](W& w) { w.Select(w.Brush(2, mw::Rgb(0, 0, 255), 3)); });
  state(U_EMR_SELECTOBJECT, [](W& w) { CutEmf(w, U_EMRSELECTOBJECT_set(U_BLACK_BRUSH)); });
  state(U_EMR_DELETEOBJECT, [](W& w) {
    const int brush = w.Brush(0, mw::Rgb(0, 0, 255));
    CutEmf(w, U_EMRDELETEOBJECT_set(brush));
  });
  state(U_EMR_CREATEMONOBRUSH, [](W& w) {
    String bits;
    U_RGBQUAD colours[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
    PU_BITMAPINFO info = bitmapinfo_set(bitmapinfoheader_set(8, 8, 1, 1, U_BI_RGB, 32, 3780, 3780, 2, 0), colours);
    for (int y = 0; y < 8; ++y) bits += String(y % 2 ? "\x55\0\0\0" : "\xAA\0\0\0", 4);
    const int h = w.NewHandle();
    CutEmf(w, U_EMRCREATEMONOBRUSH_set(h, U_DIB_RGB_COLORS, info, 32, bits.data()));
    std::free(info);
    w.Select(h);
  });
  state(U_EMR_CREATEDIBPATTERNBRUSHPT, [](W& w) {
    TCutDib dib;
    const int h = w.NewHandle();
    CutEmf(w, U_EMRCREATEDIBPATTERNBRUSHPT_set(h, U_DIB_RGB_COLORS, dib.Info, 48, dib.Px()));
    w.Select(h);
  });
  state(U_EMR_EXTCREATEFONTINDIRECTW, [](W& w) {
    w.Select(w.Font(-20, 0, 700, u"Arial"));
    w.Text(10, 10, u"Hello");
  });
  auto palette = [](W& w) {
    U_LOGPLTNTRY entries[2] = {logpltntry_set(0, 0, 0, 255), logpltntry_set(0, 0, 255, 0)};
    PU_LOGPALETTE pal = logpalette_set(2, reinterpret_cast<PU_LOGPLTNTRY*>(&entries));
    const int h = w.NewHandle();
    CutEmf(w, U_EMRCREATEPALETTE_set(h, *pal));
    std::free(pal);
    CutEmf(w, U_EMRSELECTPALETTE_set(h));
    return h;
  };
  state(U_EMR_CREATEPALETTE, [palette](W& w) { palette(w); });
  state(U_EMR_SELECTPALETTE, [palette](W& w) { palette(w); });
  state(U_EMR_SETPALETTEENTRIES, [palette](W& w) {
    const int h = palette(w);
    U_LOGPLTNTRY entry = logpltntry_set(0, 255, 0, 0);
    CutEmf(w, U_EMRSETPALETTEENTRIES_set(h, 0, 1, &entry));
  });
  state(U_EMR_RESIZEPALETTE, [palette](W& w) { CutEmf(w, U_EMRRESIZEPALETTE_set(palette(w), 4)); });
  // ---- lines and shapes
  state(U_EMR_MOVETOEX, [](W& w) { w.MoveTo(30, 30); });
  draws(U_EMR_LINETO, [](W& w) { w.LineTo(150, 90); });
  draws(U_EMR_POLYBEZIER, [points, none](W& w) { CutEmf(w, U_EMRPOLYBEZIER_set(none, 4, points.data())); });
  draws(U_EMR_POLYBEZIER16, [points16, none](W& w) { CutEmf(w, U_EMRPOLYBEZIER16_set(none, 4, points16.data())); });
  draws(U_EMR_POLYBEZIERTO, [points, none](W& w) { CutEmf(w, U_EMRPOLYBEZIERTO_set(none, 3, points.data() + 1)); });
  draws(U_EMR_POLYBEZIERTO16, [points16, none](W& w) { CutEmf(w, U_EMRPOLYBEZIERTO16_set(none, 3, points16.data() + 1)); });
  draws(U_EMR_POLYGON, [points, none](W& w) { CutEmf(w, U_EMRPOLYGON_set(none, 4, points.data())); });
  draws(U_EMR_POLYGON16, [points16, none](W& w) { CutEmf(w, U_EMRPOLYGON16_set(none, 4, points16.data())); });
  draws(U_EMR_POLYLINE, [points, none](W& w) { CutEmf(w, U_EMRPOLYLINE_set(none, 4, points.data())); });
  draws(U_EMR_POLYLINE16, [points16, none](W& w) { CutEmf(w, U_EMRPOLYLINE16_set(none, 4, points16.data())); });
  draws(U_EMR_POLYLINETO, [points, none](W& w) { CutEmf(w, U_EMRPOLYLINETO_set(none, 4, points.data())); });
  draws(U_EMR_POLYLINETO16, [points16, none](W& w) { CutEmf(w, U_EMRPOLYLINETO16_set(none, 4, points16.data())); });
  const std::vector<std::uint32_t> counts = {2, 2};
  draws(U_EMR_POLYPOLYLINE, [points, counts, none](W& w) { CutEmf(w, U_EMRPOLYPOLYLINE_set(none, 2, counts.data(), 4, points.data())); });
  draws(U_EMR_POLYPOLYLINE16, [points16, counts, none](W& w) {
    CutEmf(w, U_EMRPOLYPOLYLINE16_set(none, 2, counts.data(), 4, points16.data()));
  });
  const std::vector<U_POINTL> squares = {point32_set(10, 10), point32_set(70, 10), point32_set(70, 70),
                                         point32_set(90, 20), point32_set(150, 20), point32_set(150, 90)};
  const std::vector<U_POINT16> squares16 = {point16_set(10, 10), point16_set(70, 10), point16_set(70, 70),
                                            point16_set(90, 20), point16_set(150, 20), point16_set(150, 90)};
  const std::vector<std::uint32_t> threes = {3, 3};
  draws(U_EMR_POLYPOLYGON, [squares, threes, none](W& w) { CutEmf(w, U_EMRPOLYPOLYGON_set(none, 2, threes.data(), 6, squares.data())); });
  draws(U_EMR_POLYPOLYGON16, [squares16, threes, none](W& w) {
    CutEmf(w, U_EMRPOLYPOLYGON16_set(none, 2, threes.data(), 6, squares16.data()));
  });
  // POLYDRAW and POLYDRAW16 (the record library's own leave them unpadded): the bounds, the
  // count, the points, a kind for each.
  for (const bool wide : {true, false})
    draws(wide ? U_EMR_POLYDRAW : U_EMR_POLYDRAW16, [wide](W& w) {
      String b;
      for (int v : {0, 0, -1, -1, 4}) mw::Put32(b, v);
      for (const auto& [x, y] : {std::pair{10, 10}, std::pair{80, 90}, std::pair{150, 10}, std::pair{120, 90}}) {
        if (wide) {
          mw::Put32(b, x);
          mw::Put32(b, y);
        } else {
          mw::Put16(b, x);
          mw::Put16(b, y);
        }
      }
      for (int kind : {U_PT_MOVETO, U_PT_LINETO, U_PT_LINETO, U_PT_LINETO}) mw::Put8(b, kind);
      w.Record(wide ? U_EMR_POLYDRAW : U_EMR_POLYDRAW16, b);
    });
  draws(U_EMR_RECTANGLE, [](W& w) { w.Rectangle(20, 20, 140, 80); });
  draws(U_EMR_ELLIPSE, [](W& w) { w.Ellipse(20, 20, 140, 80); });
  draws(U_EMR_ROUNDRECT, [](W& w) { CutEmf(w, U_EMRROUNDRECT_set(CutRectL(20, 20, 140, 80), sizel_set(20, 20))); });
  draws(U_EMR_ARC, [](W& w) { CutEmf(w, U_EMRARC_set(CutRectL(20, 20, 140, 80), point32_set(140, 50), point32_set(20, 50))); });
  draws(U_EMR_CHORD, [](W& w) { CutEmf(w, U_EMRCHORD_set(CutRectL(20, 20, 140, 80), point32_set(140, 50), point32_set(20, 50))); });
  draws(U_EMR_PIE, [](W& w) { CutEmf(w, U_EMRPIE_set(CutRectL(20, 20, 140, 80), point32_set(140, 50), point32_set(20, 50))); });
  draws(U_EMR_ARCTO, [](W& w) { CutEmf(w, U_EMRARCTO_set(CutRectL(20, 20, 140, 80), point32_set(140, 50), point32_set(20, 50))); });
  draws(U_EMR_ANGLEARC, [](W& w) { CutEmf(w, U_EMRANGLEARC_set(point32_set(80, 50), 30, 0, 270)); });
  draws(U_EMR_SETPIXELV, [](W& w) { CutEmf(w, U_EMRSETPIXELV_set(point32_set(50, 50), colorref3_set(0, 0, 255))); });
  // ---- paths
  auto path = [](W& w) {
    CutEmf(w, U_EMRBEGINPATH_set());
    w.Rectangle(20, 20, 140, 80);
    CutEmf(w, U_EMRENDPATH_set());
  };
  draws(U_EMR_FILLPATH, [path](W& w) {
    path(w);
    CutEmf(w, U_EMRFILLPATH_set(CutRectL(0, 0, -1, -1)));
  });
  draws(U_EMR_STROKEPATH, [path](W& w) {
    path(w);
    CutEmf(w, U_EMRSTROKEPATH_set(CutRectL(0, 0, -1, -1)));
  });
  draws(U_EMR_STROKEANDFILLPATH, [path](W& w) {
    path(w);
    CutEmf(w, U_EMRSTROKEANDFILLPATH_set(CutRectL(0, 0, -1, -1)));
  });
  for (std::uint32_t type : {U_EMR_BEGINPATH, U_EMR_ENDPATH})
    draws(type, [path](W& w) {
      path(w);
      CutEmf(w, U_EMRFILLPATH_set(CutRectL(0, 0, -1, -1)));
    });
  draws(U_EMR_CLOSEFIGURE, [](W& w) {
    CutEmf(w, U_EMRBEGINPATH_set());
    w.MoveTo(20, 20);
    w.LineTo(140, 20);
    w.LineTo(80, 80);
    CutEmf(w, U_EMRCLOSEFIGURE_set());
    CutEmf(w, U_EMRENDPATH_set());
    CutEmf(w, U_EMRSTROKEPATH_set(CutRectL(0, 0, -1, -1)));
  });
  draws(U_EMR_WIDENPATH, [](W& w) {
    w.Select(w.Pen(0, 6, 0, true));
    CutEmf(w, U_EMRBEGINPATH_set());
    w.MoveTo(20, 20);
    w.LineTo(140, 80);
    CutEmf(w, U_EMRENDPATH_set());
    CutEmf(w, U_EMRWIDENPATH_set());
    CutEmf(w, U_EMRFILLPATH_set(CutRectL(0, 0, -1, -1)));
  });
  state(U_EMR_SELECTCLIPPATH, [path](W& w) {
    path(w);
    CutEmf(w, U_EMRSELECTCLIPPATH_set(U_RGN_AND));
  });
  state(U_EMR_ABORTPATH, [](W& w) {
    CutEmf(w, U_EMRBEGINPATH_set());
    w.Rectangle(20, 20, 140, 80);
    CutEmf(w, U_EMRABORTPATH_set());
  });
  // ---- clipping and regions
  state(U_EMR_INTERSECTCLIPRECT, [](W& w) { CutEmf(w, U_EMRINTERSECTCLIPRECT_set(CutRectL(0, 0, 100, 60))); });
  state(U_EMR_EXCLUDECLIPRECT, [](W& w) { CutEmf(w, U_EMREXCLUDECLIPRECT_set(CutRectL(0, 0, 40, 40))); });
  state(U_EMR_OFFSETCLIPRGN, [](W& w) {
    CutEmf(w, U_EMRINTERSECTCLIPRECT_set(CutRectL(0, 0, 100, 60)));
    CutEmf(w, U_EMROFFSETCLIPRGN_set(point32_set(10, 10)));
  });
  state(U_EMR_SETMETARGN, [](W& w) {
    CutEmf(w, U_EMRINTERSECTCLIPRECT_set(CutRectL(0, 0, 100, 60)));
    CutEmf(w, U_EMRSETMETARGN_set());
  });
  state(U_EMR_EXTSELECTCLIPRGN, [](W& w) {
    TCutRegion region;
    CutEmf(w, U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, region.Data));
  });
  draws(U_EMR_FILLRGN, [](W& w) {
    TCutRegion region;
    const int brush = w.Brush(0, mw::Rgb(0, 0, 255));
    CutEmf(w, U_EMRFILLRGN_set(CutRectL(10, 10, 150, 90), brush, region.Data));
  });
  draws(U_EMR_FRAMERGN, [](W& w) {
    TCutRegion region;
    const int brush = w.Brush(0, mw::Rgb(0, 0, 255));
    CutEmf(w, U_EMRFRAMERGN_set(CutRectL(10, 10, 150, 90), brush, sizel_set(3, 3), region.Data));
  });
  draws(U_EMR_INVERTRGN, [](W& w) {
    TCutRegion region;
    CutEmf(w, U_EMRINVERTRGN_set(region.Data));
  });
  draws(U_EMR_PAINTRGN, [](W& w) {
    TCutRegion region;
    CutEmf(w, U_EMRPAINTRGN_set(region.Data));
  });
  // ---- text
  draws(U_EMR_EXTTEXTOUTW, [](W& w) { w.Text(10, 10, u"Hello"); });
  draws(U_EMR_EXTTEXTOUTA, [](W& w) { w.Text8(10, 10, "Hello"); });
  draws(U_EMR_POLYTEXTOUTW, [](W& w) { w.PolyText(true, {{10, 10, u"Hello"}}); });
  draws(U_EMR_POLYTEXTOUTA, [](W& w) { w.PolyText(false, {{10, 10, u"Hello"}}); });
  draws(U_EMR_SMALLTEXTOUT, [](W& w) {
    CutEmf(w, U_EMRSMALLTEXTOUT_set(point32_set(10, 10), 5, U_ETO_SMALL_CHARS | U_ETO_NO_RECT, U_GM_COMPATIBLE, 1, 1,
                                    CutRectL(0, 0, -1, -1), "Hello"));
  });
  // ---- bitmaps
  draws(U_EMR_BITBLT, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRBITBLT_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(4, 4), point32_set(0, 0), kCutIdentity,
                              colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, U_SRCCOPY, dib.Info, 48, dib.Px()));
  });
  draws(U_EMR_STRETCHBLT, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRSTRETCHBLT_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(100, 50), point32_set(0, 0),
                                  point32_set(4, 4), kCutIdentity, colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, U_SRCCOPY,
                                  dib.Info, 48, dib.Px()));
  });
  draws(U_EMR_MASKBLT, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRMASKBLT_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(4, 4), point32_set(0, 0), kCutIdentity,
                               colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, point32_set(0, 0), U_DIB_RGB_COLORS, U_SRCCOPY,
                               dib.Info, 48, dib.Px(), nullptr, 0, nullptr));
  });
  draws(U_EMR_PLGBLT, [](W& w) {
    TCutDib dib;
    U_POINTL corners[3] = {point32_set(20, 20), point32_set(120, 30), point32_set(10, 80)};
    CutEmf(w, U_EMRPLGBLT_set(CutRectL(0, 0, -1, -1), corners, point32_set(0, 0), point32_set(4, 4), kCutIdentity,
                              colorref3_set(255, 255, 255), U_DIB_RGB_COLORS, point32_set(0, 0), U_DIB_RGB_COLORS, dib.Info, 48,
                              dib.Px(), nullptr, 0, nullptr));
  });
  draws(U_EMR_SETDIBITSTODEVICE, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRSETDIBITSTODEVICE_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(0, 0), point32_set(4, 4),
                                         U_DIB_RGB_COLORS, 0, 4, dib.Info, 48, dib.Px()));
  });
  draws(U_EMR_STRETCHDIBITS, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRSTRETCHDIBITS_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(100, 50), point32_set(0, 0),
                                     point32_set(4, 4), U_DIB_RGB_COLORS, U_SRCCOPY, dib.Info, 48, dib.Px()));
  });
  draws(U_EMR_ALPHABLEND, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRALPHABLEND_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(100, 50), point32_set(0, 0),
                                  point32_set(4, 4), kCutIdentity, colorref3_set(255, 255, 255), U_DIB_RGB_COLORS,
                                  U_BLEND{0, 0, 200, 0}, dib.Info, 48, dib.Px()));
  });
  draws(U_EMR_TRANSPARENTBLT, [](W& w) {
    TCutDib dib;
    CutEmf(w, U_EMRTRANSPARENTBLT_set(CutRectL(0, 0, -1, -1), point32_set(20, 20), point32_set(100, 50), point32_set(0, 0),
                                      point32_set(4, 4), kCutIdentity, colorref3_set(255, 255, 255), U_DIB_RGB_COLORS,
                                      0x00FFFFFF, dib.Info, 48, dib.Px()));
  });
  draws(U_EMR_GRADIENTFILL, [](W& w) { w.GradientRect(20, 20, 140, 80, mw::Rgb(255, 0, 0), mw::Rgb(0, 0, 255), false); });
  return k;
}

// The same for the WMF functions the player plays (by their low byte).

// A blue 4 x 4 bitmap of 16-bit colours, in the older form of a WMF blit's source.
U_BITMAP16* CutBitmap16() {
  String bits;
  for (int i = 0; i < 16; ++i) bits += String("\x1F\x00", 2);  // blue in 5-5-5
  return U_BITMAP16_set(0, 4, 4, 8, 16, bits.data());
}

std::map<std::uint8_t, TCutWmfKind> CutWmfKinds() {
  using W = mw::TWmfWriter;
  std::map<std::uint8_t, TCutWmfKind> k;
  auto state = [&](int Function, std::function<void(W&)> F) { k[std::uint8_t(Function & U_WMR_MASK)] = {false, std::move(F)}; };
  auto draws = [&](int Function, std::function<void(W&)> F) { k[std::uint8_t(Function & U_WMR_MASK)] = {true, std::move(F)}; };
  const U_COLORREF blue = colorref3_set(0, 0, 255);
  // ---- mapping
  state(U_WMR_SETMAPMODE, [](W& w) { CutWmf(w, U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC)); });
  state(U_WMR_SETWINDOWORG, [](W& w) { CutWmf(w, U_WMRSETWINDOWORG_set(point16_set(2, 2))); });
  state(U_WMR_SETWINDOWEXT, [](W& w) { CutWmf(w, U_WMRSETWINDOWEXT_set(point16_set(170, 110))); });
  state(U_WMR_OFFSETWINDOWORG, [](W& w) { CutWmf(w, U_WMROFFSETWINDOWORG_set(point16_set(2, 2))); });
  state(U_WMR_SCALEWINDOWEXT, [](W& w) { CutWmf(w, U_WMRSCALEWINDOWEXT_set(point16_set(1, 1), point16_set(1, 1))); });
  state(0x0149, [](W& w) { w.Record(0x0149, {0, 0}); });  // SETLAYOUT
  state(U_WMR_SAVEDC, [](W& w) { CutWmf(w, U_WMRSAVEDC_set()); });
  state(U_WMR_RESTOREDC, [](W& w) {
    CutWmf(w, U_WMRSAVEDC_set());
    CutWmf(w, U_WMRRESTOREDC_set(-1));
  });
  // ---- attributes
  state(U_WMR_SETBKCOLOR, [blue](W& w) { CutWmf(w, U_WMRSETBKCOLOR_set(blue)); });
  state(U_WMR_SETTEXTCOLOR, [blue](W& w) { CutWmf(w, U_WMRSETTEXTCOLOR_set(blue)); });
  state(U_WMR_SETBKMODE, [](W& w) { CutWmf(w, U_WMRSETBKMODE_set(U_OPAQUE)); });
  state(U_WMR_SETPOLYFILLMODE, [](W& w) { CutWmf(w, U_WMRSETPOLYFILLMODE_set(U_WINDING)); });
  state(U_WMR_SETROP2, [](W& w) { CutWmf(w, U_WMRSETROP2_set(U_R2_NOTCOPYPEN)); });
  state(U_WMR_SETSTRETCHBLTMODE, [](W& w) { w.StretchMode(U_HALFTONE); });
  state(U_WMR_SETTEXTALIGN, [](W& w) { CutWmf(w, U_WMRSETTEXTALIGN_set(U_TA_BASELINE)); });
  state(U_WMR_SETTEXTCHAREXTRA, [](W& w) { CutWmf(w, U_WMRSETTEXTCHAREXTRA_set(2)); });
  state(U_WMR_SETTEXTJUSTIFICATION, [](W& w) { CutWmf(w, U_WMRSETTEXTJUSTIFICATION_set(1, 8)); });
  // ---- objects
  state(U_WMR_CREATEPENINDIRECT, [](W& w) { w.Select(w.Pen(0, 3, mw::Rgb(0, 0, 255))); });
  state(U_WMR_CREATEBRUSHINDIRECT, [](W& w) { w.Select(w.Brush(2, mw::Rgb(0, 0, 255), 3)); });
  state(U_WMR_CREATEFONTINDIRECT, [](W& w) { w.Select(w.Font(-20, 0, 700, u"Arial")); });
  auto palette = [](W& w) {
    U_PLTNTRY entries[2] = {U_PLTNTRY_set(colorref3_set(0, 0, 255)), U_PLTNTRY_set(colorref3_set(0, 255, 0))};
    U_PALETTE* pal = U_PLTENTRY_set(0x0300, 2, entries);
    CutWmf(w, U_WMRCREATEPALETTE_set(pal));
    std::free(pal);
    const int made = w.Made();
    CutWmf(w, U_WMRSELECTPALETTE_set(std::uint16_t(made)));
    return made;
  };
  state(U_WMR_CREATEPALETTE, [palette](W& w) { palette(w); });
  state(U_WMR_SELECTPALETTE, [palette](W& w) { palette(w); });
  // The palette's first entry changed, by SETPALENTRIES or ANIMATEPALETTE.
  using TPaletteChange = char* (*)(U_PALETTE*);
  for (const auto& [function, change] : {std::pair<int, TPaletteChange>{U_WMR_SETPALENTRIES, [](U_PALETTE* P) { return U_WMRSETPALENTRIES_set(P); }},
                                         std::pair<int, TPaletteChange>{U_WMR_ANIMATEPALETTE, [](U_PALETTE* P) { return U_WMRANIMATEPALETTE_set(P); }}})
    state(function, [palette, change](W& w) {
      palette(w);
      U_PLTNTRY entry = U_PLTNTRY_set(colorref3_set(255, 0, 0));
      U_PALETTE* pal = U_PLTENTRY_set(0, 1, &entry);
      CutWmf(w, change(pal));
      std::free(pal);
    });
  state(U_WMR_RESIZEPALETTE, [palette](W& w) {
    palette(w);
    CutWmf(w, U_WMRRESIZEPALETTE_set(4));
  });
  state(U_WMR_CREATEPATTERNBRUSH, [](W& w) {
    U_BITMAP16* bm = CutBitmap16();
    String pattern;
    for (int i = 0; i < 16; ++i) pattern += String("\x1F\x00", 2);
    CutWmf(w, U_WMRCREATEPATTERNBRUSH_set(bm, pattern.data()));
    std::free(bm);
    w.Select(w.Made());
  });
  state(U_WMR_DIBCREATEPATTERNBRUSH, [](W& w) {
    TCutDib dib;
    CutWmf(w, U_WMRDIBCREATEPATTERNBRUSH_set(U_BS_DIBPATTERNPT, U_DIB_RGB_COLORS, dib.Info, 48, dib.Px(), nullptr));
    w.Select(w.Made());
  });
  state(U_WMR_CREATEREGION, [](W& w) { w.Region({{10, 10, 60, 40}}, true); });
  // Objects no document describes take a slot each: the pen after them is found where it is.
  for (int function : {0x06FE, 0x02FD, 0x00F8})
    state(function, [function](W& w) {
      w.Record(function, {0, 0});
      w.Made();
      w.Select(w.Pen(0, 3, mw::Rgb(0, 0, 255)));
    });
  state(U_WMR_SELECTOBJECT, [](W& w) { w.Select(w.Brush(0, mw::Rgb(0, 0, 255))); });
  state(U_WMR_DELETEOBJECT, [](W& w) { CutWmf(w, U_WMRDELETEOBJECT_set(std::uint16_t(w.Brush(0, mw::Rgb(0, 0, 255))))); });
  // ---- lines and shapes
  state(U_WMR_MOVETO, [](W& w) { w.MoveTo(30, 30); });
  draws(U_WMR_LINETO, [](W& w) { w.LineTo(150, 90); });
  draws(U_WMR_RECTANGLE, [](W& w) { w.Rectangle(20, 20, 140, 80); });
  draws(U_WMR_ELLIPSE, [](W& w) { w.Ellipse(20, 20, 140, 80); });
  draws(U_WMR_ROUNDRECT, [](W& w) { CutWmf(w, U_WMRROUNDRECT_set(20, 20, CutRect16(20, 20, 140, 80))); });
  draws(U_WMR_ARC, [](W& w) { CutWmf(w, U_WMRARC_set(point16_set(140, 50), point16_set(20, 50), CutRect16(20, 20, 140, 80))); });
  draws(U_WMR_PIE, [](W& w) { CutWmf(w, U_WMRPIE_set(point16_set(140, 50), point16_set(20, 50), CutRect16(20, 20, 140, 80))); });
  draws(U_WMR_CHORD, [](W& w) { CutWmf(w, U_WMRCHORD_set(point16_set(140, 50), point16_set(20, 50), CutRect16(20, 20, 140, 80))); });
  draws(U_WMR_POLYGON, [](W& w) { w.Polygon({{10, 10}, {80, 90}, {150, 10}}); });
  draws(U_WMR_POLYLINE, [](W& w) {
    const U_POINT16 points[3] = {point16_set(10, 10), point16_set(80, 90), point16_set(150, 10)};
    CutWmf(w, U_WMRPOLYLINE_set(3, points));
  });
  draws(U_WMR_POLYPOLYGON, [](W& w) { w.PolyPolygon({{{10, 10}, {70, 10}, {70, 70}}, {{90, 20}, {150, 20}, {150, 90}}}); });
  draws(U_WMR_SETPIXEL, [blue](W& w) { CutWmf(w, U_WMRSETPIXEL_set(blue, point16_set(50, 50))); });
  // ---- clipping and regions
  state(U_WMR_INTERSECTCLIPRECT, [](W& w) { w.IntersectClip(0, 0, 100, 60); });
  state(U_WMR_EXCLUDECLIPRECT, [](W& w) { CutWmf(w, U_WMREXCLUDECLIPRECT_set(CutRect16(0, 0, 40, 40))); });
  state(U_WMR_OFFSETCLIPRGN, [](W& w) {
    w.IntersectClip(0, 0, 100, 60);
    CutWmf(w, U_WMROFFSETCLIPRGN_set(point16_set(10, 10)));
  });
  state(U_WMR_SELECTCLIPREGION, [](W& w) { CutWmf(w, U_WMRSELECTCLIPREGION_set(std::uint16_t(w.Region({{10, 10, 150, 90}}, true)))); });
  auto region = [](W& w) { return std::uint16_t(w.Region({{10, 10, 60, 40}, {30, 40, 150, 90}}, true)); };
  draws(U_WMR_FILLREGION, [region](W& w) {
    const std::uint16_t r = region(w);
    CutWmf(w, U_WMRFILLREGION_set(r, std::uint16_t(w.Brush(0, mw::Rgb(0, 0, 255)))));
  });
  draws(U_WMR_FRAMEREGION, [region](W& w) {
    const std::uint16_t r = region(w);
    CutWmf(w, U_WMRFRAMEREGION_set(r, std::uint16_t(w.Brush(0, mw::Rgb(0, 0, 255))), 3, 3));
  });
  draws(U_WMR_PAINTREGION, [region](W& w) { CutWmf(w, U_WMRPAINTREGION_set(region(w))); });
  draws(U_WMR_INVERTREGION, [region](W& w) { CutWmf(w, U_WMRINVERTREGION_set(region(w))); });
  // ---- text
  draws(U_WMR_TEXTOUT, [](W& w) { CutWmf(w, U_WMRTEXTOUT_set(point16_set(10, 10), const_cast<char*>("Hello"))); });
  draws(U_WMR_EXTTEXTOUT, [](W& w) { w.Text8(10, 10, "Hello"); });
  // ---- bitmaps
  draws(U_WMR_PATBLT, [](W& w) { CutWmf(w, U_WMRPATBLT_set(point16_set(20, 20), point16_set(100, 50), U_PATCOPY)); });
  draws(U_WMR_BITBLT, [](W& w) {
    U_BITMAP16* bm = CutBitmap16();
    CutWmf(w, U_WMRBITBLT_set(point16_set(20, 20), point16_set(4, 4), point16_set(0, 0), U_SRCCOPY, bm));
    std::free(bm);
  });
  draws(U_WMR_STRETCHBLT, [](W& w) {
    U_BITMAP16* bm = CutBitmap16();
    CutWmf(w, U_WMRSTRETCHBLT_set(point16_set(20, 20), point16_set(100, 50), point16_set(0, 0), point16_set(4, 4), U_SRCCOPY, bm));
    std::free(bm);
  });
  draws(U_WMR_DIBBITBLT, [](W& w) {
    TCutDib dib;
    CutWmf(w, U_WMRDIBBITBLT_set(point16_set(20, 20), point16_set(4, 4), point16_set(0, 0), U_SRCCOPY, dib.Info, 48, dib.Px()));
  });
  draws(U_WMR_DIBSTRETCHBLT, [](W& w) {
    TCutDib dib;
    CutWmf(w, U_WMRDIBSTRETCHBLT_set(point16_set(20, 20), point16_set(100, 50), point16_set(0, 0), point16_set(4, 4), U_SRCCOPY,
                                      dib.Info, 48, dib.Px()));
  });
  draws(U_WMR_STRETCHDIB, [](W& w) {
    TCutDib dib;
    CutWmf(w, U_WMRSTRETCHDIB_set(point16_set(20, 20), point16_set(100, 50), point16_set(0, 0), point16_set(4, 4), U_DIB_RGB_COLORS,
                                   U_SRCCOPY, dib.Info, 48, dib.Px()));
  });
  draws(U_WMR_SETDIBTODEV, [](W& w) {
    // Colour use, scans, first scan, the source's y and x, height, width, the destination's y
    // and x, then the bitmap.
    TCutDib dib;
    String p;
    for (int v : {0, 4, 0, 0, 0, 4, 4, 20, 20}) mw::Put16(p, v);
    w.Record(0x0D33, p + String(reinterpret_cast<const char*>(dib.Info), 40) + dib.Pixels);
  });
  return k;
}

// Whether an image is all white.
bool CutBlank(const QImage& Image) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if ((Image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

// Played with its bound, and with a bound of nothing: what each drew.
struct TCutPlays {
  QImage Bound, Nothing;
  TMetafileRecords::TPlayCost NothingCost;
  String Error;
};

TCutPlays CutPlays(const String& Bytes) {
  TCutPlays out;
  auto records = TMetafileRecords::Read(TBytes(Bytes.begin(), Bytes.end()));
  out.Error = records->Error() + records->NotDrawn();
  for (QImage* image : {&out.Bound, &out.Nothing}) {
    *image = QImage(160, 100, QImage::Format_RGB32);
    image->fill(Qt::white);
    QPainter p(image);
    if (image == &out.Bound) records->RenderCosted(p, QRectF(0, 0, 160, 100));
    else out.NothingCost = records->RenderWithin(p, QRectF(0, 0, 160, 100), 0);
  }
  return out;
}

// The picture of each record type the player plays (Played, each named by Name), with its
// bound and with a bound of nothing: with its bound it draws something; with a bound of
// nothing it draws nothing at all and is named, cut at FirstRecord (counted as the messages
// count) or after it. A type played with no picture fails, and so does a picture of a type not
// played: a type played later must come with one.
template <class W, class TKey>
void CutEveryKindWithNothing(const std::map<TKey, TCutKindOf<W>>& Kinds, const std::vector<TKey>& Played,
                             std::int64_t FirstRecord, const std::function<String(TKey)>& Name) {
  for (const TKey type : Played) {
    SCOPED_TRACE(Name(type));
    const auto kind = Kinds.find(type);
    ASSERT_NE(kind, Kinds.end()) << "no picture for a type the player plays";
    W w;
    w.Select(w.Brush(0, mw::Rgb(255, 0, 0)));
    kind->second.Write(w);
    if (!kind->second.Draws) {
      w.Rectangle(30, 30, 130, 70);
      w.Text8(40, 40, "Hi");
    }
    const TCutPlays plays = CutPlays(w.Bytes(160, 100));
    ASSERT_EQ(plays.Error, "");
    EXPECT_FALSE(CutBlank(plays.Bound));
    EXPECT_TRUE(CutBlank(plays.Nothing));
    EXPECT_TRUE(plays.NothingCost.OverBound);
    EXPECT_GE(plays.NothingCost.CutAt, FirstRecord);
  }
  EXPECT_EQ(Played.size(), Kinds.size()) << "a picture for a type the player does not play";
}

TEST(MetafileCut, EveryEmfRecordThePlayerPlaysDrawsNothingWithABoundOfNothing) {
  std::vector<std::uint32_t> played;
  for (std::uint32_t type = U_EMR_MIN; type <= U_EMR_MAX; ++type)
    if (EmfPlayOf(type)) played.push_back(type);
  CutEveryKindWithNothing<mw::TEmfWriter, std::uint32_t>(CutEmfKinds(), played, 2, [](std::uint32_t T) { return String(U_emr_names(T)); });
}

TEST(MetafileCut, EveryWmfRecordThePlayerPlaysDrawsNothingWithABoundOfNothing) {
  std::vector<std::uint8_t> played;
  for (int function = 1; function <= 0xFF; ++function)
    if (WmfPlayOf(std::uint16_t(function))) played.push_back(std::uint8_t(function));
  CutEveryKindWithNothing<mw::TWmfWriter, std::uint8_t>(CutWmfKinds(), played, 1,
                                                        [](std::uint8_t F) { return std::to_string(int(F)); });
}

}  // namespace

// A picture of rectangles one after another (runs of them between changes of brush and pen, a
// pen drawing inside the frame among them, some overlapping the next), cut within a bound that
// its records up to a rectangle inside a run take: it is cut at that rectangle, named with it,
// and on pixels at its own size and at twice it draws exactly what the file of the records
// before it draws whole.
TEST(MetafileCut, RectanglesOneAfterAnotherDrawWhatTheRecordsBeforeTheirCutDraw) {
  using TStep = std::function<void(mw::TEmfWriter&)>;
  std::vector<TStep> steps;
  // The objects' slots, known once the steps that make them were written.
  auto made = std::make_shared<std::array<int, 4>>();
  steps.push_back([made](mw::TEmfWriter& w) { (*made)[0] = w.Brush(0, mw::Rgb(0, 160, 0)); });
  steps.push_back([made](mw::TEmfWriter& w) { (*made)[1] = w.Brush(0, mw::Rgb(0, 0, 200)); });
  steps.push_back([made](mw::TEmfWriter& w) { (*made)[2] = w.Pen(0, 1, mw::Rgb(0, 0, 0)); });
  steps.push_back([made](mw::TEmfWriter& w) { (*made)[3] = w.Pen(6, 3, mw::Rgb(200, 0, 0)); });  // inside the frame
  constexpr int kRectangles = 600, kCutAt = 460;
  std::size_t cutStep = 0;
  for (int i = 0; i < kRectangles; ++i) {
    if (i % 40 == 0) steps.push_back([made, i](mw::TEmfWriter& w) { w.Select((*made)[i / 40 % 2]); });
    if (i % 100 == 0) steps.push_back([made, i](mw::TEmfWriter& w) { w.Select((*made)[2 + i / 100 % 2]); });
    const int x = i % 30 * 8, y = i / 30 % 20 * 8, wide = i % 7 == 0 ? 12 : 6;
    if (i == kCutAt) cutStep = steps.size();
    steps.push_back([x, y, wide](mw::TEmfWriter& w) { w.Rectangle(x, y, x + wide, y + 6); });
  }
  auto file = [&](std::size_t Records) {
    mw::TEmfWriter w;
    for (std::size_t i = 0; i < Records; ++i) steps[i](w);
    const String bytes = w.Bytes(240, 160);
    return TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  };
  const auto whole = file(steps.size()), before = file(cutStep);
  ASSERT_EQ(whole->Error(), "");
  ASSERT_EQ(before->Error(), "");
  // What the records before the cut take at the picture's own size, and not a nanosecond more.
  const double bound = before->CutWithin(HUGE_VAL).Work + 1;
  const TMetafileRecords::TCut cut = whole->CutWithin(bound);
  EXPECT_EQ(cut.Records, cutStep);
  // Messages count the header first: the record not played is the one after those played.
  EXPECT_EQ(cut.At, std::int64_t(cutStep) + 2);
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const QRectF target(0, 0, 240 * scale, 160 * scale);
    QImage cutImage(target.size().toSize(), QImage::Format_RGB32), beforeImage = cutImage;
    cutImage.fill(Qt::white);
    beforeImage.fill(Qt::white);
    {
      QPainter p(&cutImage);
      const TMetafileRecords::TPlayCost cost = whole->RenderWithin(p, target, bound);
      EXPECT_TRUE(cost.OverBound);
      EXPECT_EQ(cost.Played, cut.Records);
    }
    {
      QPainter p(&beforeImage);
      EXPECT_FALSE(before->RenderWithin(p, target, HUGE_VAL).OverBound);
    }
    EXPECT_FALSE(CutBlank(beforeImage));
    EXPECT_TRUE(cutImage == beforeImage);
  }
}

// A curve is charged for the pieces its flattening makes, every curve of a line alike: a line
// of 1 to 4 curves, each the one before moved right by whole pixels, costs the same more with
// each curve added.
TEST(MetafileCut, EveryCurveOfALineIsChargedItsFlattening) {
  auto work = [](int Curves) {
    mw::TEmfWriter w;
    String r;
    for (int v : {0, 0, 400, 100}) mw::Put32(r, v);  // bounds
    mw::Put32(r, 1 + 3 * Curves);
    for (int v : {10, 50}) mw::Put32(r, v);
    for (int i = 0; i < Curves; ++i)
      for (int v : {20 + 40 * i, 10, 40 + 40 * i, 90, 50 + 40 * i, 50}) mw::Put32(r, v);
    w.Record(2, r);  // POLYBEZIER
    const String bytes = w.Bytes(400, 100);
    const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(records->Error(), "");
    return records->CutWithin(HUGE_VAL).Work;
  };
  const double one = work(1), two = work(2), three = work(3), four = work(4);
  EXPECT_GT(two - one, 0);
  EXPECT_NEAR(three - two, two - one, 1e-9 * four);
  EXPECT_NEAR(four - three, two - one, 1e-9 * four);
}

// The charge of a clip is the drawing's that first meets it, whatever kind that drawing is: a
// rectangle on pixels (charged apart from its drawing) takes the clip's charge with its own just
// as an ellipse does. Each drawing lies inside the clip's single rectangle, so the clip changes
// nothing of their own charges, and each picture's charge with the clip less the same picture's
// without it is the clip's alone: the same for both kinds, and not nothing.
TEST(MetafileCut, AClipIsChargedWithTheFirstDrawingOfAnyKindThatMeetsIt) {
  auto work = [](bool Clipped, bool Rectangles) {
    mw::TEmfWriter w;
    if (Clipped) w.Record(30, {10, 10, 200, 140});  // INTERSECTCLIPRECT
    for (int i = 0; i < 3; ++i) {
      if (Rectangles) w.Rectangle(20 + i * 40, 20, 50 + i * 40, 60);
      else w.Ellipse(20 + i * 40, 20, 50 + i * 40, 60);
    }
    const String bytes = w.Bytes(240, 160);
    const auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(records->Error(), "");
    return records->CutWithin(HUGE_VAL).Work;
  };
  const double byRectangles = work(true, true) - work(false, true), byEllipses = work(true, false) - work(false, false);
  EXPECT_GT(byEllipses, 0);
  EXPECT_NEAR(byRectangles, byEllipses, 1e-6 * byEllipses);
}
