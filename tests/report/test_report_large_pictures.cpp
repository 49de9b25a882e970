// A report holding a picture far larger than one tag of the element tree's reader once took (a
// 30 MB EMF, its digits 60 MB): saved and opened again, prepared, shown in the preview window,
// printed to PDF, and its prepared pages saved and opened again, the picture's bytes unchanged
// all the way and held once while the report runs.
#include "GuiTestUtil.h"
#include "MetafileSamples.h"
#include "PixelAreas.h"
#include "ReportTitlePage.h"
#include "ReportTestUtil.h"
#include "TempFolder.h"
#include "../platform/print/PrintTestUtil.h"

#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "gui/Application.h"
#include "gui/Jpeg.h"
#include "gui/Pictures.h"
#include "gui/metafile/ForeignMetafile.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cstdint>

namespace {

// 1,250,000 rectangles of 24 bytes: an EMF of 30 MB.
const String& Picture() {
  static const String emf = metafile_samples::EmfWithRectangles(1250000);
  return emf;
}

// Where the picture stands on its page, in report pixels from the paper's corner (the page
// has no margins).
constexpr int kLeft = 100, kTop = 60, kSide = 400;

// A one-page report whose title band holds the picture.
void Build(TfrxReport& R) {
  auto* title = AddTitlePage(R, 500, /*NoMargins=*/true);
  auto* view = new TfrxPictureView(title);
  view->SetName("Picture1");
  view->SetBounds(kLeft, kTop, kSide, kSide);
  TStringStream in(Picture());
  in.SetPosition(0);
  ASSERT_EQ(view->LoadPictureFromStream(&in), 0);
}

// The metafile of the picture object named Picture1 among Objects.
const TForeignMetafile* MetafileIn(const std::vector<TfrxComponent*>& Objects) {
  for (TfrxComponent* c : Objects)
    if (auto* v = dynamic_cast<TfrxPictureView*>(c); v && v->Name() == "Picture1")
      return dynamic_cast<const TForeignMetafile*>(v->Picture()->Graphic());
  return nullptr;
}

bool IsPicture(const TForeignMetafile* M) {
  return M && M->Data().size() == Picture().size() &&
         std::equal(M->Data().begin(), M->Data().end(), Picture().begin(),
                    [](Byte a, char b) { return a == static_cast<Byte>(b); });
}

// Upper-case digits of some bytes, two a byte.
String HexDigits(const String& Bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  String out(2 * Bytes.size(), '\0');
  for (std::size_t i = 0; i < Bytes.size(); ++i) {
    out[2 * i] = kDigits[static_cast<Byte>(Bytes[i]) >> 4];
    out[2 * i + 1] = kDigits[static_cast<Byte>(Bytes[i]) & 15];
  }
  return out;
}

String LittleEndian32(std::uint32_t V) {
  return String{char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)};
}

// What of a box of a page is drawn on: the pixels that are not paper white, and their bounds.
pixel_areas::TPixelArea Ink(const QImage& Page, const QRect& Box) {
  return pixel_areas::AreaWhere(Page, [](QRgb c) { return !pixel_areas::NearColour(c, qRgb(255, 255, 255), 30); }, Box);
}

// The page holds the picture where it stands: its rows of small rectangles and their outlines
// cover the picture's box from edge to edge (a screen draws them apart, with paper between; a
// PDF reader blends them), and the paper around it is white.
void ExpectThePictureOn(const QImage& Page, QPoint At) {
  ASSERT_FALSE(Page.isNull());
  const QRect box(At, QSize(kSide, kSide));
  const pixel_areas::TPixelArea ink = Ink(Page, box);
  EXPECT_GT(ink.Count, kSide * kSide / 4);
  EXPECT_LE(ink.Left, box.left() + 4);
  EXPECT_LE(ink.Top, box.top() + 4);
  EXPECT_GE(ink.Right, box.right() - 4);
  EXPECT_GE(ink.Bottom, box.bottom() - 4);
  for (const QRect& paper : {QRect(box.left(), box.bottom() + 10, kSide, 20), QRect(box.right() + 10, box.top(), 20, kSide)})
    EXPECT_EQ(Ink(Page, paper).Count, 0);
}

TEST(LargePictures, AReportWithAThirtyMegabytePictureIsSavedOpenedPreparedPrintedAndItsPagesKept) {
  TempFolder dir;
  {
    TfrxReport made(nullptr);
    Build(made);
    made.SaveToFile(dir / "large.fr3");
  }
  // The file holds the picture as the format has it: the property Data, a binary value of the
  // graphic's class name and its bytes, as upper-case digits.
  const String head =
      String("\x04" "Data" "\x0A") + LittleEndian32(std::uint32_t(1 + 16 + Picture().size())) + "\x10" "TForeignMetafile";
  EXPECT_NE(dir.Read("large.fr3").find(" Picture.PropData=\"" + HexDigits(head + Picture()) + "\""), String::npos);

  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(report.LoadFromFile(dir / "large.fr3"));
  EXPECT_EQ(report.Errors()->Text(), "");
  const TForeignMetafile* loaded = MetafileIn(report.AllObjects());
  ASSERT_TRUE(IsPicture(loaded));
  EXPECT_EQ(loaded->PlayError(), "");

  // Prepared (the run keeps the report and reloads it), the printed picture holds the very
  // bytes the report holds: once in memory.
  ASSERT_TRUE(report.Prepare()) << report.Errors()->Text();
  auto& store = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  ASSERT_EQ(store.Count(), 1);
  loaded = MetafileIn(report.AllObjects());
  ASSERT_TRUE(IsPicture(loaded));
  const TForeignMetafile* printed = MetafileIn(store.GetPage(0)->AllObjects());
  ASSERT_TRUE(IsPicture(printed));
  EXPECT_EQ(printed->Data().data(), loaded->Data().data());

  // Printed to PDF: one page, and on it the picture where it stands.
  const String pdf = dir / "large.pdf";
  ASSERT_TRUE(PrintToPdf(report, pdf));
  EXPECT_EQ(printtest::Shell("qpdf --show-npages '" + pdf + "'"), "1\n");
  ExpectThePictureOn(QImage(QString::fromStdString(printtest::PdfFirstPagePng(std::string(pdf)))), QPoint(kLeft, kTop));

  // The prepared pages saved and opened in another report: the same page and picture.
  store.SaveToFile(dir / "large.fp3");
  TfrxReport viewer(nullptr);
  viewer.EngineOptions()->SetNewSilentMode(simSilent);
  auto& pages = *static_cast<TfrxPreviewPages*>(viewer.PreviewPages());
  ASSERT_TRUE(pages.LoadFromFile(dir / "large.fp3"));
  EXPECT_EQ(viewer.Errors()->Text(), "");
  ASSERT_EQ(pages.Count(), 1);
  EXPECT_TRUE(IsPicture(MetafileIn(pages.GetPage(0)->AllObjects())));
  // Saved again, the file is the same.
  pages.SaveToFile(dir / "again.fp3");
  EXPECT_EQ(dir.Read("again.fp3"), dir.Read("large.fp3"));
}

// A JPEG picture, which keeps its compressed bytes too, is read back as it was and held once
// while the report runs.
TEST(LargePictures, AJpegPictureReadBackIsHeldOnceWhileTheReportRuns) {
  TempFolder dir;
  TBytes original;
  {
    TfrxReport made(nullptr);
    Build(made);
    // Noise compresses badly: a picture of a few megabytes.
    TBitmap noise;
    noise.SetPixelFormat(pf24bit);
    noise.SetSize(1500, 1500);
    std::uint32_t seed = 7;
    for (int y = 0; y < noise.Height(); ++y) {
      Byte* row = noise.ScanLine(y);
      for (int x = 0; x < 4 * noise.Width(); ++x) row[x] = Byte((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    noise.ImageChanged();
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(95);
    jpeg.Assign(&noise);
    jpeg.JPEGNeeded();
    original = jpeg.Data();
    ASSERT_GT(original.size(), 1000000u);
    auto* view = dynamic_cast<TfrxPictureView*>(made.FindObject("Picture1"));
    view->Picture()->SetGraphic(&jpeg);
    made.SaveToFile(dir / "jpeg.fr3");
  }
  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(report.LoadFromFile(dir / "jpeg.fr3"));
  EXPECT_EQ(report.Errors()->Text(), "");
  ASSERT_TRUE(report.Prepare()) << report.Errors()->Text();
  auto jpegIn = [](const std::vector<TfrxComponent*>& Objects) -> const TJPEGImage* {
    for (TfrxComponent* c : Objects)
      if (auto* v = dynamic_cast<TfrxPictureView*>(c); v && v->Name() == "Picture1")
        return dynamic_cast<const TJPEGImage*>(v->Picture()->Graphic());
    return nullptr;
  };
  const TJPEGImage* loaded = jpegIn(report.AllObjects());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Data(), original);
  auto& store = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  const TJPEGImage* printed = jpegIn(store.GetPage(0)->AllObjects());
  ASSERT_NE(printed, nullptr);
  EXPECT_EQ(printed->Data().data(), loaded->Data().data());
}

// The preview window a report opens while it prepares stays open and shows the page with its
// picture: a run that failed to reload the report closed it.
TEST(LargePictures, ThePreviewWindowShowsThePageWithThePicture) {
  TempFolder dir;
  {
    TfrxReport made(nullptr);
    Build(made);
    made.SaveToFile(dir / "large.fr3");
  }
  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(report.LoadFromFile(dir / "large.fr3"));
  report.PreviewOptions()->SetModal(false);
  report.PreviewOptions()->SetMaximized(false);
  report.ShowReport();
  auto window = [&] { return dynamic_cast<TfrxPreviewForm*>(report.PreviewForm()); };
  auto& store = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  TScopeExit close([&] {
    if (TfrxPreviewForm* w = window()) w->Close();
    Application->ProcessMessages();
  });
  ASSERT_TRUE(guitest::WaitFor([&] { return window() && !window()->Preview()->Preparing() && store.Count() > 0; }))
      << report.Errors()->Text();
  EXPECT_EQ(report.Errors()->Text(), "");
  TfrxPreviewForm* w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible());
  w->SetBounds(0, 0, 900, 800);
  TfrxPreview* preview = w->Preview();
  preview->SetZoom(1);
  auto* workspace = preview->Workspace();
  // The page as the window shows it, once it has drawn the page.
  const auto at = [&] {
    const TRect page = workspace->PageList().PageBounds(0, workspace->ClientWidth(), 1);
    return QPoint(page.Left - workspace->HorzPosition() + kLeft, page.Top - workspace->VertPosition() + kTop);
  };
  ASSERT_TRUE(guitest::WaitFor([&] { return workspace->PagesDrawn(); }));
  ExpectThePictureOn(guitest::WidgetOf(workspace)->grab().toImage(), at());
}

}  // namespace
