// The work of a play, measured where it is spent, on every device: each picture of the table
// (records whose estimate once fell far below their work: text of a giant font running past
// the picture, gradient triangles under XOR, a run-length bitmap of millions of pixels shrunk
// to one; the tests' picture of giant Chinese text; and pictures whose estimate on a device once
// stopped them where the screen drew them whole: frames mixed by XOR between lines drawn by
// copy, a long polyline of a dotted pen of its own style one unit wide) drawn on a bitmap at its
// own size, at 4 and 12.5 times it (the part of it a window of at most 1,000 pixels a side
// shows), into PDF pages of 96, 600 and 1,200 dpi, and onto a recording.
//
// The rule every row keeps: a picture is cut at the record its own size decides (expected here
// from the picture's make), the same on every device; a picture whole at its own size is whole
// on every device unless the work it really spends there passes its guard, which then stops it
// and names it with the record it stopped in. With the playing thread's own clock, each play's
// processor time stays within its guard (with the one step that sees it passed) and whatever
// did not pass it drew every record it was given; with a clock of the test's that stands still
// every play draws them all, whatever its drawings were estimated to take on its device; with
// one that leaps past any guard at its next reading every play stops at once and is named.
#include "CostlyMetafiles.h"
#include "MetafileWriter.h"
#include "TempFolder.h"

#include "core/Format.h"
#include "core/UserTexts.h"
#include "gui/metafile/MetafilePlay_p.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QPicture>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

namespace mw = metafile_writer;
namespace cm = costly_metafiles;

struct TGuardPicture {
  const char* Name;
  String Bytes;
  // The record it is cut at, at its own size (0: whole), as its make gives it.
  std::int64_t CutAt;
};

std::vector<TGuardPicture> GuardPictures() {
  std::vector<TGuardPicture> out;
  {
    // One text record: 20,000 W's at a font of 30,000 pixels, the first W's strokes across
    // the picture, the rest far past it.
    mw::TEmfWriter w;
    w.Select(w.Font(-30000, 0, 400, u"Arial"));
    w.Text(0, -8000, std::u16string(20000, u'W'));
    out.push_back({"20,000 W's of 30,000 pixels", w.Bytes(800, 600), 0});
  }
  {
    // 40 gradient triangles over the picture under XOR.
    mw::TEmfWriter w;
    w.Rop2(7);
    for (int i = 0; i < 20; ++i)
      w.GradientTriangles({{0, 0, mw::Rgb(255, 0, 0)}, {320, 0, mw::Rgb(0, 255, 0)}, {0, 240, mw::Rgb(0, 0, 255)},
                           {320, 240, mw::Rgb(255, 255, 0)}},
                          {{0, 1, 2}, {1, 2, 3}});
    out.push_back({"gradient triangles under XOR", w.Bytes(320, 240), 0});
  }
  {
    // A run-length bitmap of 2,048 x 1,024 (its 2 million pixels made, 16 MB held while they
    // are made at 8 bytes each, within the 32 MB a picture of 16 KB may hold) shrunk to one
    // pixel, then one of 4,096 x 4,096 (128 MB): cut at that one, the third record counted from
    // the header.
    mw::TEmfWriter w;
    w.Bitmap(10, 10, 1, 1, 2048, 1024, mw::RunLengthInfo(2048, 1024), String("\0\1", 2));
    w.Bitmap(20, 20, 1, 1, 4096, 4096, mw::RunLengthInfo(4096, 4096), String("\0\1", 2));
    out.push_back({"run-length bitmaps shrunk to one pixel", w.Bytes(320, 240), 3});
  }
  // Chinese text of a giant font over a picture of 600 x 400, whole at its own size
  // (CostlyMetafiles: text over a picture of 600 x 400 is drawn there).
  out.push_back({"giant Chinese text", cm::HugeTextEmf(20, 2000), 0});
  // 980 frames mixed by XOR, a line drawn by copy after each (4,904 records, 78 KB), and a
  // polyline of 6,000 points (48 KB) of a dotted pen one unit wide: whole at their own size.
  out.push_back({"frames mixed by XOR between lines drawn by copy", cm::XorFramesAndLines(), 0});
  out.push_back({"a polyline of 6,000 points of a dotted pen of its own style", cm::UserDottedPolyline(), 0});
  return out;
}

// A device the pictures are drawn on.
struct TGuardDevice {
  const char* Name;
  std::function<TMetafileRecords::TPlayCost(const TMetafileRecords&)> Play;
};

// A bitmap showing the picture at Zoom times its size, or the part of it a window of at most
// 1,000 pixels a side shows.
TMetafileRecords::TPlayCost OnBitmap(const TMetafileRecords& Records, double Zoom) {
  const QSize n = Records.NaturalSize();
  const QSizeF whole(n.width() * Zoom, n.height() * Zoom);
  QImage image(std::min(int(whole.width()), 1000), std::min(int(whole.height()), 1000), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  return Records.RenderCosted(p, QRectF(QPointF(0, 0), whole));
}

// A PDF page of Dpi, the picture at its own size an inch in, written to memory.
TMetafileRecords::TPlayCost OnPdf(const TMetafileRecords& Records, int Dpi) {
  QBuffer file;
  file.open(QIODevice::WriteOnly);
  QPdfWriter writer(&file);
  writer.setResolution(Dpi);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Portrait, QMarginsF()));
  QPainter p(&writer);
  const QSize n = Records.NaturalSize();
  const double k = Dpi / 96.0;
  return Records.RenderCosted(p, QRectF(Dpi, Dpi, n.width() * k, n.height() * k));
}

TMetafileRecords::TPlayCost OnRecording(const TMetafileRecords& Records) {
  QPicture recording;
  QPainter p(&recording);
  const QSize n = Records.NaturalSize();
  return Records.RenderCosted(p, QRectF(0, 0, n.width(), n.height()));
}

std::vector<TGuardDevice> GuardDevices() {
  return {
      {"a bitmap at its own size", [](const TMetafileRecords& R) { return OnBitmap(R, 1); }},
      {"a bitmap at 4 times it", [](const TMetafileRecords& R) { return OnBitmap(R, 4); }},
      {"a bitmap at 12.5 times it", [](const TMetafileRecords& R) { return OnBitmap(R, 12.5); }},
      {"a PDF page of 96 dpi", [](const TMetafileRecords& R) { return OnPdf(R, 96); }},
      {"a PDF page of 600 dpi", [](const TMetafileRecords& R) { return OnPdf(R, 600); }},
      {"a PDF page of 1,200 dpi", [](const TMetafileRecords& R) { return OnPdf(R, 1200); }},
      {"a recording", [](const TMetafileRecords& R) { return OnRecording(R); }},
  };
}

// A reading of its own for each play: what a play names stays with its reading. The cut is
// decided first, on the thread's own clock, as every play's first reading decides it.
std::shared_ptr<const TMetafileRecords> ReadAnew(const TGuardPicture& Picture, TMetafileRecords::TCut& Cut) {
  String bytes = Picture.Bytes + String();
  auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(records->Error(), "");
  EXPECT_TRUE(records->Cut(Cut));
  EXPECT_EQ(Cut.At, Picture.CutAt);
  return records;
}

// What a play that was not stopped by its device says: the records its own size gives, cut or
// whole, named so or not at all.
void ExpectDrawnAsItsOwnSizeSays(const TGuardPicture& Picture, const TMetafileRecords& Records,
                                 const TMetafileRecords::TCut& Cut, const TMetafileRecords::TPlayCost& Cost) {
  EXPECT_FALSE(Cost.DeviceBound);
  EXPECT_FALSE(Cost.Guarded);
  EXPECT_FALSE(Cost.Abandoned);
  EXPECT_EQ(Cost.Played, Cut.Records) << "every record its own size gives is drawn";
  EXPECT_EQ(Cost.CutAt, Picture.CutAt);
  EXPECT_EQ(Cost.OverBound, Picture.CutAt > 0);
  EXPECT_EQ(Records.PlayedInPart(), Picture.CutAt > 0 ? Format(SMetafileOverBound, {Int64(Picture.CutAt)}) : String());
}

TEST(MetafileGuard, EachPlayStaysWithinItsGuardIsCutAsItsOwnSizeSaysAndSaysWhatHappened) {
  for (const TGuardPicture& picture : GuardPictures()) {
    for (const TGuardDevice& device : GuardDevices()) {
      SCOPED_TRACE(std::string(picture.Name) + " on " + device.Name);
      TMetafileRecords::TCut cut;
      auto records = ReadAnew(picture, cut);
      const TMetafileRecords::TPlayCost cost = device.Play(*records);
      EXPECT_FALSE(cost.Abandoned);
      // Within the guard, but for the step that saw it passed.
      EXPECT_GT(cost.Guard, 0);
      EXPECT_LE(cost.Cpu, cost.Guard * 1.25 + 0.5e9) << cost.Cpu / 1e6 << " ms against " << cost.Guard / 1e6;
      EXPECT_EQ(cost.CutAt, picture.CutAt);
      EXPECT_EQ(cost.OverBound, picture.CutAt > 0);
      // Stopped by its device only where its real work passed the guard; else drawn as its own
      // size says.
      if (cost.Guarded) {
        EXPECT_TRUE(cost.DeviceBound);
        EXPECT_LT(cost.Played, cut.Records + 1);
        if (picture.CutAt > 0) EXPECT_EQ(records->PlayedInPart(), Format(SMetafileOverBound, {Int64(picture.CutAt)}));
        else EXPECT_EQ(records->PlayedInPart(), Format(SMetafileDeviceBound, {Int64(std::int64_t(cost.Played) + 2)}));
      } else {
        ExpectDrawnAsItsOwnSizeSays(picture, *records, cut, cost);
      }
      std::printf("%s on %s: %.0f ms of processor time against a guard of %.0f ms (%.0f ms estimated)%s%s\n", picture.Name,
                  device.Name, cost.Cpu / 1e6, cost.Guard / 1e6, cost.Work / 1e6, cost.OverBound ? ", cut" : "",
                  cost.Guarded ? ", stopped by the guard" : cost.DeviceBound ? ", stopped by the device's bound" : "");
    }
  }
}

// The test's clocks the guard reads: one that stands still, one that leaps a day at each reading.
double StillClock() { return 0; }
std::atomic<double> gLeapingNow{0};
double LeapingClock() { return gLeapingNow.fetch_add(86400e9) + 86400e9; }

class MetafileGuardClock : public ::testing::Test {
protected:
  void TearDown() override { SetMetafileCpuClockForTests(nullptr); }
};

// With the clock standing still the guard never stops a play: what a device draws is then what
// the estimates let it draw, and they let it draw every record its own size gives, on every
// device, whatever they say its drawings take there.
TEST_F(MetafileGuardClock, WhatItsOwnSizeDrawsWholeEveryDeviceDrawsWholeUnlessItsGuardStopsIt) {
  for (const TGuardPicture& picture : GuardPictures()) {
    for (const TGuardDevice& device : GuardDevices()) {
      SCOPED_TRACE(std::string(picture.Name) + " on " + device.Name);
      TMetafileRecords::TCut cut;
      auto records = ReadAnew(picture, cut);
      SetMetafileCpuClockForTests(&StillClock);
      const TMetafileRecords::TPlayCost cost = device.Play(*records);
      SetMetafileCpuClockForTests(nullptr);
      ExpectDrawnAsItsOwnSizeSays(picture, *records, cut, cost);
    }
  }
}

// With a clock that passes any guard at its next reading, every play stops at its first step
// on every device, by the guard, and names the picture with the record it stopped in (one cut
// at its own size keeps that name: the cut is the first thing wrong with it); the cut itself
// stays the estimate's.
TEST_F(MetafileGuardClock, APlayWhoseWorkPassesItsGuardStopsAtOnceOnEveryDeviceAndIsNamed) {
  for (const TGuardPicture& picture : GuardPictures()) {
    for (const TGuardDevice& device : GuardDevices()) {
      SCOPED_TRACE(std::string(picture.Name) + " on " + device.Name);
      TMetafileRecords::TCut cut;
      auto records = ReadAnew(picture, cut);
      SetMetafileCpuClockForTests(&LeapingClock);
      const TMetafileRecords::TPlayCost cost = device.Play(*records);
      SetMetafileCpuClockForTests(nullptr);
      EXPECT_TRUE(cost.Guarded);
      EXPECT_TRUE(cost.DeviceBound);
      EXPECT_FALSE(cost.Abandoned);
      EXPECT_EQ(cost.CutAt, picture.CutAt);
      EXPECT_EQ(cost.OverBound, picture.CutAt > 0);
      EXPECT_LT(cost.Played, cut.Records);
      if (picture.CutAt > 0) EXPECT_EQ(records->PlayedInPart(), Format(SMetafileOverBound, {Int64(picture.CutAt)}));
      else EXPECT_EQ(records->PlayedInPart(), Format(SMetafileDeviceBound, {Int64(std::int64_t(cost.Played) + 2)}));
    }
  }
}

}  // namespace
