// The work of a play, measured where it is spent, on every device: each picture of the table
// (records whose estimate once fell far below their work: text of a giant font running past
// the picture, gradient triangles under XOR, a run-length bitmap of millions of pixels shrunk
// to one; and the tests' picture of giant Chinese text) drawn on a bitmap at its own size, at
// 4 and 12.5 times it (the part of it a window of at most 1,000 pixels a side shows), into PDF
// pages of 96 and 600 dpi, and onto a recording. Each play's processor time stays within its
// guard (with the one step that sees it passed: a play past its guard stops there); it is cut
// at the record its own size decides, the same on every device (expected here from the
// picture's make); and the message says what happened: nothing for a picture drawn whole, the
// record it is cut at for one cut, the record a device stopped it at for one stopped there.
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
      {"a recording", [](const TMetafileRecords& R) { return OnRecording(R); }},
  };
}

TEST(MetafileGuard, EachPlayStaysWithinItsGuardIsCutAsItsOwnSizeSaysAndSaysWhatHappened) {
  for (const TGuardPicture& picture : GuardPictures()) {
    for (const TGuardDevice& device : GuardDevices()) {
      SCOPED_TRACE(std::string(picture.Name) + " on " + device.Name);
      // A reading of its own for each device: what a play names stays with its reading.
      String bytes = picture.Bytes + String();
      auto records = TMetafileRecords::Read(TBytes(bytes.begin(), bytes.end()));
      ASSERT_EQ(records->Error(), "");
      const TMetafileRecords::TPlayCost cost = device.Play(*records);
      EXPECT_FALSE(cost.Abandoned);
      // Within the guard, but for the step that saw it passed.
      EXPECT_GT(cost.Guard, 0);
      EXPECT_LE(cost.Cpu, cost.Guard * 1.25 + 0.5e9) << cost.Cpu / 1e6 << " ms against " << cost.Guard / 1e6;
      EXPECT_EQ(cost.CutAt, picture.CutAt);
      EXPECT_EQ(cost.OverBound, picture.CutAt > 0);
      if (cost.Guarded) EXPECT_TRUE(cost.DeviceBound);
      const String said = records->PlayedInPart();
      if (picture.CutAt > 0) EXPECT_EQ(said, Format(SMetafileOverBound, {Int64(picture.CutAt)}));
      else if (cost.DeviceBound) EXPECT_EQ(said, Format(SMetafileDeviceBound, {Int64(std::int64_t(cost.Played) + 2)}));
      else EXPECT_EQ(said, "");
      std::printf("%s on %s: %.0f ms of processor time against a guard of %.0f ms%s%s\n", picture.Name, device.Name,
                  cost.Cpu / 1e6, cost.Guard / 1e6, cost.OverBound ? ", cut" : "",
                  cost.Guarded ? ", stopped by the guard" : cost.DeviceBound ? ", stopped by the device's bound" : "");
    }
  }
}

}  // namespace
