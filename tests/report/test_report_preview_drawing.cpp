// The preview while a page's picture takes seconds to draw: the window shows the page at once
// without the picture, answers keys, the wheel, zoom and its close meanwhile, and shows the
// picture once it is drawn; a picture that cannot be played is named in one error box.
//
// The picture is an EMF made here of 300,000 filled ellipses (7.2 MB, about as large as the
// pictures users keep in reports). While the test holds the background workers, its drawing
// waits in their queue, so "while the page draws" lasts as long as the test needs on any
// machine; once released, the drawing is real. A drawing nobody will see stops, and the window
// never waits for it: the test pauses a drawing in the middle of its play (where it asks
// whether it is still wanted) and sees it end when its window closes, zooms or pages on.
#include "GuiTestUtil.h"
#include "MemoryRise.h"
#include "MetafileSamples.h"
#include "PixelAreas.h"
#include "ReportTitlePage.h"

#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Background.h"
#include "gui/metafile/MetafilePlay_p.h"
#include "gui/Forms.h"
#include "gui/MessageBox.h"
#include "gui/Messages.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/output/frxPreviewPageImages.h"
#include "gui/Graphics_p.h"
#include "report/store/frxPreviewPages.h"

#include <QtCore/QDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr QRgb kGreen = qRgb(0, 160, 0);

// One page without margins: a text at the top, the picture 40 pixels below it (600 × 330, the
// picture's own proportions).
class PreviewDrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.PreviewOptions()->SetModal(false);
    Report.PreviewOptions()->SetMaximized(false);
    auto* title = AddTitlePage(Report, 400, /*NoMargins=*/true);
    Page = static_cast<TfrxReportPage*>(title->Parent());
    auto* memo = new TfrxMemoView(title);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 400, 24);
    memo->Font()->SetSize(14);
    memo->SetText("The text shows at once");
    Picture = new TfrxPictureView(title);
    Picture->SetName("Slow");
    Picture->SetBounds(0, 40, 600, 330);
  }
  void TearDown() override {
    if (TfrxPreviewForm* w = Window()) {
      w->Close();
      Application->ProcessMessages();
    }
    // Nothing of a page's drawing outlives the test.
    EXPECT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
  }

  void SetPicture(const String& Bytes) {
    TStringStream in(Bytes);
    in.SetPosition(0);
    Picture->LoadPictureFromStream(&in);
  }

  TfrxPreviewForm* Window() { return dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm()); }
  TfrxPreview* Preview() { return Window() ? Window()->Preview() : nullptr; }
  TfrxPreviewWorkspace* Pages() { return Preview()->Workspace(); }
  TfrxPageImages& Images() { return Pages()->PageImages(); }

  bool ShowAndWait(int PageCount = 1) {
    Report.ShowReport();
    return guitest::WaitFor(
        [&] { return Preview() && !Preview()->Preparing() && Preview()->PageCount() == PageCount; });
  }

  // What the pages' window shows now, without painting it anew: its client area.
  QImage Shown() {
    QImage widget = guitest::WidgetOf(Pages())->grab().toImage();
    // The client lies inside the sunken edge, two pixels wide, of the widget's picture.
    return widget.copy(2, 2, Pages()->ClientWidth(), Pages()->ClientHeight());
  }
  // Where a box of the page (pixels at zoom 1) shows in the client area.
  QRect OnScreen(int Left, int Top, int Width, int Height) {
    const Extended z = Preview()->Zoom();
    TRect page = Pages()->PageList().PageBounds(0, Pages()->ClientWidth(), z);
    OffsetRect(page, -Pages()->OffsetX(), -Pages()->OffsetY());
    auto at = [&](int v) { return int(std::lround(double(v * z))); };
    return QRect(page.Left + at(Left), page.Top + at(Top), at(Width), at(Height));
  }
  int GreenIn(const QImage& Img, const QRect& Box) { return pixel_areas::AreaOf(Img, kGreen, 30, Box).Count; }
  int InkIn(const QImage& Img, const QRect& Box) { return pixel_areas::InkOf(Img, Box).Count; }
  int Area(const QRect& Box) { return Box.width() * Box.height(); }

  // The picture moved onto a data band of Count rows, a page each (the text stays on the title).
  void RowsOfPictures(int Count) {
    Rows.SetUserName("Rows");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(Count);
    Report.DataSets()->AddDataSet(&Rows);
    auto* band = new TfrxMasterData(Page);
    band->SetName("MasterData1");
    band->SetTop(420);
    band->SetHeight(600);
    band->SetDataSet(&Rows);
    Picture->SetParent(band);
    Picture->SetTop(0);
  }

  TfrxUserDataSet Rows{nullptr};
  TfrxReport Report{nullptr};
  TfrxReportPage* Page = nullptr;
  TfrxPictureView* Picture = nullptr;
};

// While the page's picture draws, the page shows its text and a blank picture box; keys and
// the wheel scroll and zoom the pages; the zoom starts the drawing again for the new zoom, in
// place of the one in flight. Once drawn, the picture shows without anything else asked.
TEST_F(PreviewDrawingTest, TheWindowAnswersWhileThePicturesDrawingIsInFlightAndShowsItOnceDrawn) {
  SetPicture(metafile_samples::ManyEllipsesEmf(300000));
  auto hold = std::make_unique<TBackgroundHold>();
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  Preview()->SetZoom(1);
  QImage first = Shown();
  ASSERT_TRUE(Images().ShowsImage(0));
  EXPECT_FALSE(Images().Finished(0));
  EXPECT_FALSE(Pages()->PagesDrawn()) << "a first look is not the page drawn";
  EXPECT_EQ(BackgroundJobsBusy(), 1);
  const QRect text = OnScreen(0, 0, 400, 24), picture = OnScreen(0, 40, 600, 330);
  EXPECT_GT(InkIn(first, text), 30) << "the page's text shows before its picture is drawn";
  EXPECT_EQ(GreenIn(first, picture), 0);
  EXPECT_GT(pixel_areas::AreaOf(first, qRgb(255, 255, 255), 0, picture).Count, Area(picture) * 9 / 10);
  QDir().mkpath("screens");
  EXPECT_TRUE(guitest::WidgetOf(Window())->grab().save("screens/report_preview_slow_picture_first_look.png"));

  // A key scrolls the pages.
  Pages()->SetFocus();
  const int top = Pages()->VertPosition();
  guitest::TypeKey(Qt::Key_Down);
  EXPECT_EQ(Pages()->VertPosition(), top + 8);
  // The wheel with Ctrl zooms; the page's drawing for zoom 1 gives way to one for 1.1.
  guitest::TurnWheel(Pages(), {Pages()->ClientWidth() / 2, Pages()->ClientHeight() / 2}, 120, Qt::ControlModifier);
  EXPECT_NEAR(double(Preview()->Zoom()), 1.1, 1e-9);
  QImage zoomed = Shown();
  EXPECT_GT(InkIn(zoomed, OnScreen(0, 0, 400, 24)), 30);
  EXPECT_FALSE(Images().Finished(0));
  EXPECT_EQ(BackgroundJobsBusy(), 1) << "the drawing for zoom 1 was dropped, not queued behind";
  EXPECT_EQ(Window()->ZoomCB->Text(), "110%");

  // Released, the page is drawn for real and shows of itself.
  hold.reset();
  ASSERT_TRUE(guitest::WaitFor([&] { return Pages()->PagesDrawn(); }));
  EXPECT_TRUE(Images().Finished(0));
  QImage drawn = Shown();
  const QRect box = OnScreen(0, 40, 600, 330);
  EXPECT_GT(GreenIn(drawn, box), Area(box) / 5);
  EXPECT_GT(InkIn(drawn, OnScreen(0, 0, 400, 24)), 30);
  // Outside the picture's box nothing green.
  EXPECT_EQ(GreenIn(drawn, OnScreen(0, 380, 600, 200)), 0);
  EXPECT_TRUE(guitest::WidgetOf(Window())->grab().save("screens/report_preview_slow_picture.png"));

  // Zooms after the drawing show the drawn page stretched until the new one is finished.
  hold = std::make_unique<TBackgroundHold>();
  for (double zoom : {0.5, 0.75}) {
    SCOPED_TRACE(zoom);
    Preview()->SetZoom(zoom);
    QImage stretched = Shown();
    const QRect box = OnScreen(0, 40, 600, 330);
    EXPECT_FALSE(Images().Finished(0));
    EXPECT_FALSE(Pages()->PagesDrawn());
    EXPECT_GT(GreenIn(stretched, box), Area(box) / 5);
    EXPECT_EQ(GreenIn(stretched, OnScreen(0, 380, 600, 200)), 0);
  }
  hold.reset();
  ASSERT_TRUE(guitest::WaitFor([&] { return Pages()->PagesDrawn(); }));
  EXPECT_GT(GreenIn(Shown(), OnScreen(0, 40, 600, 330)), Area(OnScreen(0, 40, 600, 330)) / 5);
}

// The window closes while its page's drawing waits, and while it runs: the drawing is dropped
// (it never reaches the closed window) and its memory goes with it.
TEST_F(PreviewDrawingTest, TheWindowClosesWhileThePageDraws) {
  SetPicture(metafile_samples::ManyEllipsesEmf(300000));
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "the drawing waits" : "the drawing runs");
    guitest::TBoxRecorder boxes;
    auto hold = held ? std::make_unique<TBackgroundHold>() : nullptr;
    ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
    Shown();
    ASSERT_TRUE(Images().ShowsImage(0));
    ASSERT_EQ(BackgroundJobsBusy(), held ? 1 : BackgroundJobsBusy());
    Window()->SetFocus();
    // The window's close key (its release finds no window left).
    guitest::SendKey(QEvent::KeyPress, Qt::Key_Escape);
    ASSERT_TRUE(guitest::WaitFor([&] { return Window() == nullptr; }));
    if (held) { EXPECT_EQ(BackgroundJobsBusy(), 0) << "a waiting drawing goes with its window"; }
    hold.reset();
    EXPECT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
    Application->ProcessMessages();
    EXPECT_TRUE(boxes.Calls.empty());
  }
}

// A drawing nobody will see stops, and the window never waits for one: while page 1's drawing
// is caught in the middle of its play, the window answers a posted message; a zoom shows the
// page at once and the drawing for the zoom before stops; paging on stops the drawing of the
// page gone out of view; closing the window stops its drawing and gives its memory back;
// reopening the preview meanwhile shows the new window and its drawing runs alone.
TEST_F(PreviewDrawingTest, ADrawingNobodyWillSeeStopsAndTheWindowNeverWaitsForIt) {
  SetPicture(metafile_samples::WidePenEmf(100));  // 800 KB that take seconds to draw
  // Page 2 shows the same picture.
  auto* page2 = new TfrxReportPage(&Report);
  page2->SetName("Page2");
  page2->SetPaperSize(9);
  auto* title2 = new TfrxReportTitle(page2);
  title2->SetName("ReportTitle2");
  title2->SetBounds(0, 0, 718, 400);
  auto* picture2 = new TfrxPictureView(title2);
  picture2->SetName("Slow2");
  picture2->SetBounds(0, 40, 600, 330);
  picture2->Picture()->Assign(Picture->Picture());
  // A drawing under way stops where it asks whether it is still wanted, until it is dropped.
  TBackgroundPause pause;
  // Exactly one drawing in flight, caught in its play: every other one has stopped (a paused
  // drawing ends only when it is dropped).
  auto oneCaught = [] { return guitest::WaitFor([] { return BackgroundJobsBusy() == 1 && BackgroundJobsPaused() == 1; }); };
  // The window answers a message posted to it while the drawing is in flight: its message 1025
  // shows the zoom in the zoom box.
  auto answers = [&] {
    const String zoom = IntToStr(int(std::lround(double(Preview()->Zoom() * 100)))) + "%";
    Window()->ZoomCB->SetText("");
    PostMessage(Window()->Handle(), WM_USER + 1, 0, 0);
    return guitest::WaitFor([&] { return Window()->ZoomCB->Text() == zoom; }) && BackgroundJobsPaused() == 1;
  };

  ASSERT_TRUE(ShowAndWait(2)) << Report.Errors()->Text();
  Preview()->SetZoom(1);
  Shown();
  ASSERT_TRUE(oneCaught());
  EXPECT_TRUE(answers());

  // A zoom: the page shows at once, its last look stretched; the drawing for zoom 1 stopped.
  Preview()->SetZoom(2);
  EXPECT_GT(InkIn(Shown(), OnScreen(0, 0, 400, 24)), 30);
  ASSERT_TRUE(oneCaught()) << "the drawing for zoom 1 stopped";
  EXPECT_TRUE(answers());

  // Page 2 in view, page 1 out of it: page 1's drawing stopped, page 2's runs.
  Preview()->SetPageNo(2);
  Shown();
  ASSERT_TRUE(Images().ShowsImage(1));
  EXPECT_FALSE(Images().Finished(1));
  ASSERT_TRUE(oneCaught()) << "page 1's drawing stopped when it went out of view";
  EXPECT_TRUE(answers());

  // Closed: its drawing stops (with the pause still on) and the memory of its image (a whole
  // page at 350 %, 44 MB) comes back.
  Preview()->SetZoom(3.5);
  Shown();
  ASSERT_TRUE(oneCaught());
  const long long drawing = memory_rise::StatusBytes("VmRSS");
  Window()->Close();
  ASSERT_TRUE(guitest::WaitFor([&] { return Window() == nullptr; }));
  ASSERT_TRUE(guitest::WaitFor([] { return BackgroundJobsBusy() == 0; }));
  // The image goes when the drawing's last holder lets it go, which may be a moment after the
  // job has ended (its result handed back through the loop): waited for, not read once.
  if (memory_rise::Measurable()) {
    EXPECT_TRUE(guitest::WaitFor([&] { return drawing - memory_rise::StatusBytes("VmRSS") > (40LL << 20); }))
        << "resident " << memory_rise::StatusBytes("VmRSS") << " bytes, " << drawing << " while drawing";
  }

  // Reopened as soon as the window before is gone, its drawing not waited for: the new window
  // shows and answers, and its drawing is the only one left.
  ASSERT_TRUE(ShowAndWait(2)) << Report.Errors()->Text();
  Shown();
  ASSERT_TRUE(oneCaught());
  Window()->Close();
  ASSERT_TRUE(guitest::WaitFor([&] { return Window() == nullptr; }));
  ASSERT_TRUE(ShowAndWait(2)) << Report.Errors()->Text();
  EXPECT_GT(InkIn(Shown(), OnScreen(0, 0, 400, 24)), 30);
  ASSERT_TRUE(oneCaught()) << "the closed window's drawing stopped";
  EXPECT_TRUE(answers());
}

// Pages without a played picture draw straight onto the window, as before: nothing goes off
// the thread for them.
TEST_F(PreviewDrawingTest, APageWithoutPlayedPicturesDrawsAtOnce) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  ASSERT_TRUE(guitest::WaitFor([&] { return Pages()->PagesDrawn(); }));
  QImage shown = Shown();
  EXPECT_FALSE(Images().ShowsImage(0));
  EXPECT_EQ(BackgroundJobsBusy(), 0);
  EXPECT_GT(InkIn(shown, OnScreen(0, 0, 400, 24)), 30);
}

// Scrolled through a long report whose every page holds a picture, the preview keeps the images
// of the pages in sight and of those seen last, not of every page: by the last page the first
// one's image is gone, and far fewer images are kept than there are pages.
TEST_F(PreviewDrawingTest, ImagesOfPagesLongOutOfSightGo) {
  RowsOfPictures(80);
  SetPicture(metafile_samples::Emf());
  Report.ShowReport();
  ASSERT_TRUE(guitest::WaitFor([&] { return Preview() && !Preview()->Preparing() && Preview()->PageCount() > 60; }))
      << Report.Errors()->Text();
  const int count = Preview()->PageCount();
  for (int page = 1; page <= count; ++page) {
    Preview()->SetPageNo(page);
    Shown();
    ASSERT_TRUE(guitest::WaitFor([&] { return Images().Finished(page - 1); })) << page;
  }
  Shown();
  EXPECT_TRUE(Images().Finished(count - 1));
  EXPECT_FALSE(Images().ShowsImage(0));
  EXPECT_LT(Images().ImagesKept(), count / 2);
  Window()->Close();
  Application->ProcessMessages();
  Report.DataSets()->Clear();
}

// A bitmap kept in the prepared pages (on each of a dozen pages) is decoded once, not again for
// every page built from the store to be shown: each page gets its pixels.
TEST_F(PreviewDrawingTest, ABitmapKeptInThePreparedPagesIsDecodedOnceForAllItsPages) {
  TBitmap photo;
  photo.SetPixelFormat(pf24bit);
  photo.SetSize(97, 61);
  photo.Canvas()->Brush()->SetColor(TColor(RGB(10, 200, 30)));
  photo.Canvas()->FillRect(Rect(0, 0, 97, 61));
  Picture->Picture()->SetGraphic(&photo);
  RowsOfPictures(12);
  ASSERT_TRUE(Report.Prepare()) << Report.Errors()->Text();
  // The pages as a saved preview file holds them: read back, none is built yet.
  TMemoryStream saved;
  static_cast<TfrxPreviewPages*>(Report.PreviewPages())->SaveToStream(&saved);
  saved.SetPosition(0);
  auto* pages = static_cast<TfrxPreviewPages*>(Report.PreviewPages());
  pages->LoadFromStream(&saved);
  ASSERT_GE(pages->Count(), 12);
  const long before = BmpFilesDecoded();
  int withPicture = 0;
  for (int i = 0; i < pages->Count(); ++i) {
    SCOPED_TRACE(i);
    TfrxReportPage* page = pages->GetPage(i);
    ASSERT_NE(page, nullptr);
    auto* shown = dynamic_cast<TfrxPictureView*>(page->FindObject("Slow"));
    if (!shown) continue;  // the title page holds only the text
    auto* bitmap = dynamic_cast<TBitmap*>(shown->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 97);
    EXPECT_EQ(bitmap->Canvas()->Pixels(50, 30), TColor(RGB(10, 200, 30)));
    ++withPicture;
  }
  EXPECT_GE(withPicture, 12);
  EXPECT_LE(BmpFilesDecoded() - before, 1);
}

// A damaged picture is named in one error box a preview, whether the run reads its definition
// back afterwards or not (what is read back says nothing new), however often its page is drawn.
// Loading the report names it once too.
TEST_F(PreviewDrawingTest, ADamagedPictureIsNamedInOneErrorBoxAPreview) {
  String damaged(100, '\0');
  damaged.replace(40, 4, " EMF");
  SetPicture(damaged);
  Report.EngineOptions()->SetNewSilentMode(simMessageBoxes);
  const String named = "Slow: 图元文件无法播放：文件头已损坏";
  auto naming = [&](const guitest::TBoxRecorder& Boxes) {
    int n = 0;
    for (const auto& c : Boxes.Calls) n += c.Text.find(named) != String::npos;
    return n;
  };
  for (bool reload : {true, false}) {
    SCOPED_TRACE(reload ? "read back after the run" : "kept as the run left it");
    Report.EngineOptions()->SetReloadAfterRun(reload);
    TMemoryStream saved;
    Report.SaveToStream(&saved);
    guitest::TBoxRecorder boxes;
    saved.SetPosition(0);
    Report.LoadFromStream(&saved);
    EXPECT_EQ(naming(boxes), 1) << "loading";
    boxes.Calls.clear();
    ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
    Shown();
    Preview()->SetZoom(2);
    Shown();
    Window()->Close();
    Application->ProcessMessages();
    EXPECT_EQ(naming(boxes), 1);
    EXPECT_EQ(boxes.Calls.size(), 1u);
  }
}

// Paged through, zoomed far and closed, a report of many pages of pictures never has the
// window's thread draw a picture: each paint shows a worker's image of the page or its first
// look, and the workers' answers repaint the window of themselves. Told by the structure, not
// by a time: while the workers are held every page in view shows its first look (its text, a
// blank picture box) and its drawing waits; no play ever runs inside a window's paint; once
// released, the view comes to show its pages drawn without the test invalidating anything; a
// close while drawings wait and run is not held by them.
TEST_F(PreviewDrawingTest, PagingZoomingAndClosingNeverDrawAPictureOnTheWindowsThread) {
  RowsOfPictures(12);
  SetPicture(metafile_samples::ManyEllipsesEmf(20000));
  const long plays = MetafilePlaysInWindowPaints();
  auto hold = std::make_unique<TBackgroundHold>();
  Report.ShowReport();
  ASSERT_TRUE(guitest::WaitFor([&] { return Preview() && !Preview()->Preparing() && Preview()->PageCount() > 5; }))
      << Report.Errors()->Text();
  // A step: the window painted, its pages in view showing their first looks, their drawings
  // waiting for the workers.
  auto step = [&](const char* What) {
    SCOPED_TRACE(What);
    Shown();
    EXPECT_FALSE(Pages()->PagesDrawn());
    EXPECT_GE(BackgroundJobsBusy(), 1);
    EXPECT_EQ(MetafilePlaysInWindowPaints(), plays);
  };
  Pages()->SetFocus();
  for (double zoom : {3.0, 4.0}) {
    Preview()->SetZoom(zoom);
    step("zoomed");
    for (int i = 0; i < 6; ++i) {
      guitest::TypeKey(Qt::Key_PageDown);
      Shown();
      EXPECT_EQ(MetafilePlaysInWindowPaints(), plays);
    }
    guitest::TypeKey(Qt::Key_PageDown, Qt::ControlModifier);
    step("the next page");
    guitest::TurnWheel(Pages(), {Pages()->ClientWidth() / 2, Pages()->ClientHeight() / 2}, 120, Qt::ControlModifier);
    step("a notch of the wheel with Ctrl");
  }
  // Released, the drawings arrive and repaint the pages in view of themselves.
  hold.reset();
  ASSERT_TRUE(guitest::WaitFor([&] { return Pages()->PagesDrawn(); }));
  EXPECT_GT(GreenIn(Shown(), QRect(0, 0, Pages()->ClientWidth(), Pages()->ClientHeight())), 0);
  // Closed while drawings wait (held) and run: the window goes; what was in flight is dropped.
  hold = std::make_unique<TBackgroundHold>();
  guitest::TypeKey(Qt::Key_PageDown, Qt::ControlModifier);
  Shown();
  ASSERT_GE(BackgroundJobsBusy(), 1);
  Window()->Close();
  ASSERT_TRUE(guitest::WaitFor([&] { return Window() == nullptr; }));
  EXPECT_EQ(BackgroundJobsBusy(), 0) << "a waiting drawing goes with its window";
  hold.reset();
  EXPECT_EQ(MetafilePlaysInWindowPaints(), plays);
  Report.DataSets()->Clear();
}

}  // namespace
