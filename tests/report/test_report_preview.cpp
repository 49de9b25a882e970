// The report preview: the page layout, the preview window a report opens while it prepares,
// zoom, find, page commands, saving and opening prepared reports, page settings, editing a
// page in a designer, the progress window and the password prompt; all driven offscreen
// through real windows, keys and mouse.
#include "GuiTestUtil.h"
#include "MetafileSamples.h"
#include "TempFolder.h"

#include "core/FileUtils.h"
#include "core/IniFiles.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Buttons.h"
#include "gui/ComboBox.h"
#include "gui/ComCtrls.h"
#include "gui/ComCtrlsBasic.h"
#include "gui/Dialogs.h"
#include "gui/Edit.h"
#include "gui/Forms.h"
#include "gui/GdiDraw.h"
#include "gui/Menus.h"
#include "gui/Messages.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "gui/Window.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxShapes.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewDialogs.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"
#include "report/output/frxProgress.h"

#include "ModalStep.h"
#include "core/Scope.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TModalAnswer = report_test::TModalStep;

// A list report over N rows "Row <n>" with a page footer "第 [Page] 页，共 [TotalPages] 页".
class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override { Build(60); }
  void TearDown() override {
    CloseWindows();
    Application->ProcessMessages();
  }

  void Build(int N) {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(N);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Rows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Report.EngineOptions()->SetDoublePass(true);
    Report.EngineOptions()->SetReloadAfterRun(false);  // the test keeps pointers into the definition
    Page = new TfrxReportPage(&Report);
    Page->SetName("Page1");
    Page->SetPaperSize(9);
    for (auto set : {&TfrxReportPage::SetLeftMargin, &TfrxReportPage::SetRightMargin, &TfrxReportPage::SetTopMargin,
                     &TfrxReportPage::SetBottomMargin})
      (Page->*set)(10);
    Master = new TfrxMasterData(Page);
    Master->SetName("MasterData1");
    Master->SetTop(60);
    Master->SetHeight(40);
    Master->SetDataSet(&Rows);
    RowMemo = new TfrxMemoView(Master);
    RowMemo->SetName("RowMemo");
    RowMemo->SetText("Row [Rows.\"N\"]");
    RowMemo->SetBounds(10, 5, 300, 20);
    auto* footer = new TfrxPageFooter(Page);
    footer->SetName("PageFooter1");
    footer->SetTop(400);
    footer->SetHeight(30);
    auto* memo = new TfrxMemoView(footer);
    memo->SetName("FooterMemo");
    memo->SetText("第 [Page] 页，共 [TotalPages] 页");
    memo->SetBounds(0, 0, 300, 20);
  }

  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }
  TfrxPreviewForm* Window() { return dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm()); }
  TfrxPreview* Preview() { return Window() ? Window()->Preview() : nullptr; }

  // The report in a window of its own, not waiting for it; true once the run has finished.
  bool ShowAndWait() {
    Report.PreviewOptions()->SetModal(false);
    Report.PreviewOptions()->SetMaximized(false);
    Report.ShowReport();
    return guitest::WaitFor([&] { return Preview() && !Preview()->Preparing() && Store().Count() > 0; });
  }

  // The preview's find, its dialog answered: Text from the first page.
  void FindFromTheTop(const String& Text) {
    TDialogScript none;
    TModalAnswer answer([&](TCustomForm* f) {
      auto* d = dynamic_cast<TfrxSearchDialog*>(f);
      ASSERT_NE(d, nullptr);
      d->TextE->SetText(Text);
      d->TopCB->SetChecked(true);
      d->OkB->Click();
    });
    Preview()->Find();
    EXPECT_TRUE(answer.Done());
  }

  // The pages' window as it shows the pages once every page in view is drawn whole (a page that
  // plays a metafile draws it off this thread and shows a first look meanwhile).
  QImage DrawnPages() {
    EXPECT_TRUE(guitest::WaitFor([&] { return Preview()->Workspace()->PagesDrawn(); }));
    return guitest::WidgetOf(Preview()->Workspace())->grab().toImage();
  }

  void CloseWindows() {
    if (TfrxPreviewForm* w = Window()) {
      w->Close();
      Application->ProcessMessages();
    }
  }

  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
  TfrxReportPage* Page = nullptr;
  TfrxMasterData* Master = nullptr;
  TfrxMemoView* RowMemo = nullptr;
};

// ---------------------------------------------------------------- layout

TEST(PreviewPageList, RowsOfOneOrTwoPagesFoundAndMeasured) {
  TfrxPageList one;
  for (int i = 0; i < 3; ++i) one.AddPage(794, 1123);
  EXPECT_EQ(one.Items(0).Top, 10);
  EXPECT_EQ(one.Items(1).Top, 1143);
  EXPECT_EQ(one.Items(2).Top, 2276);
  EXPECT_EQ(one.MaxWidth(), 804);
  EXPECT_EQ(one.ExtentSize(1000, 1), (TPoint{804, 3399}));
  EXPECT_EQ(one.PageBounds(0, 1000, 1), (TRect{103, 10, 897, 1133}));  // centred in a wide window
  EXPECT_EQ(one.PageBounds(0, 500, 1).Left, 10);                       // from the left in a narrow one
  EXPECT_EQ(one.PageBounds(-1, 1000, 0.5), (TRect{302, 5, 699, 567}));  // no page: an A4 sheet

  struct FindCase {
    int Y;
    bool Exact;
    Extended Zoom;
    int Page;
  } finds[] = {{0, true, 1, -1}, {10, true, 1, 0}, {1142, true, 1, 0}, {1143, true, 1, 1},
               {1142 - 224, false, 1, 1}, {1142 - 226, false, 1, 0}, {5000, true, 1, 2}, {572, true, 0.5, 1}};
  for (const FindCase& c : finds) EXPECT_EQ(one.FindPage(c.Y, c.Exact, c.Zoom), c.Page) << c.Y << " " << c.Exact;

  TfrxPageList two;
  two.SetColumnCount(2);
  two.AddPage(794, 1123);
  two.AddPage(794, 1200);
  two.AddPage(794, 1123);
  EXPECT_EQ(two.Items(1).Top, two.Items(0).Top);
  EXPECT_EQ(two.Items(1).ColumnIndex, 1);
  EXPECT_EQ(two.Items(2).Top, 10 + 1200 + 10);  // below the taller page of the row
  EXPECT_EQ(two.MaxWidth(), 1608);
  EXPECT_EQ(two.PageBounds(1, 2000, 1).Left - two.PageBounds(0, 2000, 1).Right, 10);
}

// ---------------------------------------------------------------- showing

TEST_F(PreviewTest, TheWindowOpensFirstAndFillsAsThePagesArePrepared) {
  std::vector<int> pagesWhenPrepared;
  bool windowBeforePages = false;
  Report.OnProgress = TfrxProgressEvent::Lambda([&](TfrxReport*, TfrxProgressType, int) {
    pagesWhenPrepared.push_back(Store().Count());
  });
  Report.PreviewOptions()->SetModal(false);
  Report.PreviewOptions()->SetMaximized(false);
  Report.ShowReport();
  windowBeforePages = Window() && Window()->Visible() && Store().Count() == 0;
  EXPECT_TRUE(windowBeforePages);
  ASSERT_TRUE(guitest::WaitFor([&] { return Preview() && !Preview()->Preparing() && Store().Count() > 0; }))
      << Report.Errors()->Text();
  EXPECT_FALSE(pagesWhenPrepared.empty());
  EXPECT_EQ(Preview()->PageCount(), Store().Count());
  EXPECT_GT(Store().Count(), 2);
  EXPECT_EQ(Preview()->Workspace()->PageList().Count(), Store().Count());
  EXPECT_EQ(Window()->StatusBar->Panels()->Items(0)->Text(), "页 1 / " + IntToStr(Store().Count()));
  EXPECT_EQ(Window()->CancelB->Caption(), "关闭");
  // The footer shows the count of the final pass.
  EXPECT_NE(Store().GetPage(0)->AllObjects().size(), 0u);
  String text;
  for (TfrxComponent* c : Store().GetPage(0)->AllObjects())
    if (auto* m = dynamic_cast<TfrxMemoView*>(c)) text += m->Text() + "|";
  EXPECT_NE(text.find("第 1 页，共 " + IntToStr(Store().Count()) + " 页"), String::npos) << text;
  EXPECT_NE(text.find("Row 1|"), String::npos) << text;

  // Page 1 is drawn: white paper with dark text where the first row stands.
  Window()->Repaint();
  QImage img = DrawnPages();
  TRect r = Preview()->Workspace()->PageList().PageBounds(0, Preview()->Workspace()->ClientWidth(), Preview()->Zoom());
  EXPECT_EQ(img.pixelColor(r.Left + 5, r.Top + 5), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(2, 2), QColor(128, 128, 128));
  int dark = 0;
  // The first row band stands at the top of the printable area; its text 5 below.
  int rowTop = static_cast<int>((10 * fr01cm + 5) * Preview()->Zoom());
  for (int y = r.Top + rowTop; y < r.Top + rowTop + 15; ++y)
    for (int x = r.Left + 40; x < r.Left + 120; ++x) dark += img.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark, 10);
  // The whole window as a person sees it, for a look at its tool bar, page and status bar.
  QDir().mkpath("screens");
  EXPECT_TRUE(guitest::WidgetOf(Window())->grab().toImage().save("screens/report_preview.png"));
}

// The view repaints only what changed: after the run and after each change of the view, what
// it shows is what painting all of it again shows. One pass: the footers' page count is only
// known when the run ends, after page 1 was first shown.
TEST_F(PreviewTest, TheViewAfterARunAndEachChangeIsWhatAFullPaintShows) {
  Report.EngineOptions()->SetDoublePass(false);
  RowMemo->SetText("Row [Rows.\"N\"] of [TotalPages#]");
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  Application->ProcessMessages();
  TfrxPreviewWorkspace* ws = Preview()->Workspace();
  auto shown = [&] {
    Application->ProcessMessages();
    return DrawnPages();
  };
  auto repainted = [&] {
    ws->Invalidate();
    return guitest::WidgetOf(ws)->grab().toImage();
  };
  struct Step {
    const char* What;
    std::function<void()> Do;
  } steps[] = {
      {"the run has finished", [] {}},
      {"zoom 50%", [&] { Preview()->SetZoom(0.5); }},
      {"the same zoom again", [&] { Preview()->SetZoom(0.5); }},
      {"two pages side by side", [&] { Preview()->SetZoomMode(zmManyPages); }},
      {"back to 100%", [&] { Preview()->SetZoom(1); }},
      {"scrolled down", [&] { ws->ChangeVertPosition(ws->VertPosition() + 700); }},
      {"a page added: every footer counts it", [&] { Preview()->AddPage(); }},
      {"a page deleted", [&] { Preview()->DeletePage(); }},
      {"whole page on page 2", [&] {
         Preview()->SetPageNo(2);
         Preview()->SetZoomMode(zmWholePage);
       }},
  };
  for (const Step& step : steps) {
    step.Do();
    QImage now = shown();
    EXPECT_TRUE(now == repainted()) << step.What;
  }
}

// Pages added by a run change only the pages that show the page count: the others stay on
// the screen as they are. A mark put over the finished page 1 while the run goes on outlives
// the end of the run unless page 1 has a text with the count, which must show the new one.
TEST_F(PreviewTest, PagesAddedRepaintOnlyThePagesThatShowTheCount) {
  auto* footer = dynamic_cast<TfrxMemoView*>(Report.FindObject("FooterMemo"));
  ASSERT_NE(footer, nullptr);
  Report.EngineOptions()->SetDoublePass(false);
  struct Case {
    const char* Footer;
    bool Repainted;
  } cases[] = {{"第 [Page] 页", false}, {"第 [Page] 页，共 [TotalPages#] 页", true}};
  for (const Case& c : cases) {
    footer->SetText(c.Footer);
    TPoint mark{-1, -1};
    Report.OnProgress = TfrxProgressEvent::Lambda([&](TfrxReport*, TfrxProgressType, int Count) {
      // The third page opens: page 1 is finished and was painted finished.
      if (Count != 3 || !Preview()) return;
      Application->ProcessMessages();
      TfrxPreviewWorkspace* ws = Preview()->Workspace();
      TRect r = ws->PageList().PageBounds(0, ws->ClientWidth(), Preview()->Zoom());
      mark = TPoint{r.Left + 5, r.Top + 5};
      HDC dc = GetDC(ws->Handle());
      SetPixel(dc, mark.X, mark.Y, RGB(255, 0, 0));
      ReleaseDC(ws->Handle(), dc);
    });
    ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
    Application->ProcessMessages();
    ASSERT_GT(Store().Count(), 2) << c.Footer;
    ASSERT_NE(mark.X, -1) << c.Footer;
    QImage img = DrawnPages();
    // The client lies inside the sunken edge, two pixels wide, of the widget's picture.
    const QColor at = img.pixelColor(mark.X + 2, mark.Y + 2);
    EXPECT_EQ(at == QColor(255, 0, 0), !c.Repainted) << c.Footer;
    if (c.Repainted) { EXPECT_EQ(at, QColor(Qt::white)) << c.Footer; }
    Report.OnProgress = TfrxProgressEvent();
    CloseWindows();
  }
}

TEST_F(PreviewTest, AMissingDataSetIsReportedAndTheWindowCloses) {
  TfrxUserDataSet gone(nullptr);
  gone.SetUserName("Gone");
  TfrxDataSetItem* entry = Report.DataSets()->AddDataSet(&gone);
  entry->SetDataSet(nullptr);
  entry->SetDataSetName("Missing");  // a name no data set has any longer
  Report.PreviewOptions()->SetModal(false);
  Report.ShowReport();
  ASSERT_NE(Window(), nullptr);
  ASSERT_TRUE(guitest::WaitFor([&] { return Window() == nullptr; }));
  EXPECT_NE(Report.Errors()->Text().find("数据库 \"Missing\" 不存在"), String::npos) << Report.Errors()->Text();
}

TEST_F(PreviewTest, OldStyleProgressShowsAProgressWindowAndNoPreviewWhenPreparingFails) {
  Report.SetOldStyleProgress(true);
  std::vector<bool> progressSeen;
  Report.OnProgress = TfrxProgressEvent::Lambda(
      [&](TfrxReport* R, TfrxProgressType, int) { progressSeen.push_back(R->ProgressWindow() != nullptr); });
  RowMemo->SetText("[NoSuchFunction(1)]");
  Report.ShowReport();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(Report.ProgressWindow(), nullptr);
  EXPECT_FALSE(Report.Errors()->Text().empty());
  // The same report without the fault runs with its progress window open and then shows.
  RowMemo->SetText("Row [Rows.\"N\"]");
  Report.PreviewOptions()->SetModal(false);
  Report.ShowReport();
  ASSERT_FALSE(progressSeen.empty());
  EXPECT_TRUE(progressSeen.back());
  ASSERT_NE(Window(), nullptr);
  EXPECT_GT(Store().Count(), 0);
}

TEST_F(PreviewTest, ShowReportWhilePreparingIsIgnored) {
  int starts = 0;
  bool askedAgain = false;
  Report.OnProgressStart = TfrxProgressEvent::Lambda([&](TfrxReport*, TfrxProgressType, int) { ++starts; });
  Report.OnProgress = TfrxProgressEvent::Lambda([&](TfrxReport* R, TfrxProgressType, int p) {
    if (p == 2 && !askedAgain) {
      askedAgain = true;
      R->ShowReport();
      EXPECT_FALSE(R->Prepare());
    }
  });
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  EXPECT_TRUE(askedAgain);
  EXPECT_EQ(starts, 1);  // one run, both passes
  EXPECT_EQ(Preview()->PageCount(), Store().Count());
}

// ---------------------------------------------------------------- zoom, pages, keys

TEST_F(PreviewTest, ZoomFromTheBoxTheSetterAndTheWheel) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  TfrxPreviewForm* w = Window();
  w->ZoomCB->SetText("150 %");
  w->ZoomCB->SetFocus();
  guitest::TypeKey(Qt::Key_Return, Qt::NoModifier, "\r");
  Application->ProcessMessages();
  EXPECT_DOUBLE_EQ(static_cast<double>(Preview()->Zoom()), 1.5);
  EXPECT_EQ(w->ZoomCB->Text(), "150%");
  // The box is the library's flat one; its list is wider than the box.
  EXPECT_EQ(w->ZoomCB->ListWidth(), 100);
  w->ZoomCB->SetDroppedDown(true);
  Application->ProcessMessages();
  EXPECT_EQ(w->ZoomCB->ListBox()->Width(), 100);
  EXPECT_EQ(w->ZoomCB->ListBox()->Height(), w->ZoomCB->EntryHeight() * w->ZoomCB->Items()->Count() + 4);  // 8 of 10
  w->ZoomCB->SetDroppedDown(false);
  EXPECT_DOUBLE_EQ(static_cast<double>(Preview()->Zoom()), 1.5);
  Preview()->SetZoom(0.1);
  EXPECT_DOUBLE_EQ(static_cast<double>(Preview()->Zoom()), 0.25);
  Preview()->SetZoom(0.35);
  Preview()->WheelScroll(-120, false, true);
  EXPECT_NEAR(static_cast<double>(Preview()->Zoom()), 0.3, 1e-9);
  // Many pages: two sheets in a row.
  w->Zoom50B->Click();
  EXPECT_EQ(Preview()->ZoomMode(), zmManyPages);
  EXPECT_EQ(Preview()->Workspace()->PageList().Items(1).Top, Preview()->Workspace()->PageList().Items(0).Top);
}

// The wheel scrolls what is under the mouse: over the outline (more entries than it shows) the
// outline moves by the user's wheel lines and the pages stay, whether the focus is on the pages,
// on the preview after a click on an entry, or on the outline; over the pages, and over the rest
// of the window, the window passes it to the preview: 20 pixels a notch, or with Ctrl a tenth
// of zoom.
TEST_F(PreviewTest, TheWheelScrollsTheOutlineUnderTheMouseAndThePagesElsewhere) {
  Master->SetOutlineText("<Rows.\"N\">");
  Report.PreviewOptions()->SetOutlineVisible(true);
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  Preview()->SetZoom(1);
  TTreeView* tree = Preview()->OutlineTree();
  TfrxPreviewWorkspace* pages = Preview()->Workspace();
  ASSERT_EQ(tree->Items()->Count(), 60);
  ASSERT_TRUE(tree->CanScrollByWheel()) << "more entries than the outline shows";
  ASSERT_TRUE(pages->CanScrollByWheel());
  auto topEntry = [&] { return tree->TopItem() ? tree->TopItem()->AbsoluteIndex() : -1; };
  const int lines = Mouse->WheelScrollLines();
  // The entries of the outline's second line, clicked: the preview takes the focus.
  auto clickAnEntry = [&] {
    TRect r = tree->TopItem()->GetNext()->DisplayRect(true);
    guitest::Click(tree, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    ASSERT_TRUE(Preview()->Focused()) << "the preview has the focus after a click on an entry";
  };
  struct Case {
    const char* What;
    std::function<void()> Focus;
    TControl* Over;
    int Delta;
    Qt::KeyboardModifiers Mods;
    int EntriesMoved, PixelsMoved;
    double ZoomChange;
  };
  const Case cases[] = {
      {"over the outline, the pages focused", [&] { pages->SetFocus(); }, tree, -120, Qt::NoModifier, lines, 0, 0},
      {"over the outline after a click on an entry", clickAnEntry, tree, -240, Qt::NoModifier, 2 * lines, 0, 0},
      {"back up over the outline, the outline focused", [&] { tree->SetFocus(); }, tree, 120, Qt::NoModifier, -lines,
       0, 0},
      {"over the pages, the outline focused", [&] { tree->SetFocus(); }, pages, -120, Qt::NoModifier, 0, 20, 0},
      {"over the pages after a click on an entry", clickAnEntry, pages, -240, Qt::NoModifier, 0, 20, 0},
      {"Ctrl over the pages", [&] { tree->SetFocus(); }, pages, 120, Qt::ControlModifier, 0, 0, 0.1},
      {"over the status bar, the outline focused", [&] { tree->SetFocus(); }, Window()->StatusBar, -120,
       Qt::NoModifier, 0, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Preview()->SetZoom(1);
    tree->SetTopItem(tree->Items()->Item(10));
    pages->ChangeVertPosition(300);
    c.Focus();
    Application->ProcessMessages();
    const int entry = topEntry(), pixel = pages->VertPosition();
    ASSERT_EQ(entry, 10);
    guitest::TurnWheel(c.Over, {c.Over->ClientWidth() / 2, c.Over->ClientHeight() / 2}, c.Delta, c.Mods);
    EXPECT_EQ(topEntry() - entry, c.EntriesMoved);
    if (c.ZoomChange == 0) { EXPECT_EQ(pages->VertPosition() - pixel, c.PixelsMoved); }
    EXPECT_NEAR(static_cast<double>(Preview()->Zoom()), 1 + c.ZoomChange, 1e-9);
  }
}

TEST_F(PreviewTest, KeysAndButtonsMoveThroughThePages) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  Preview()->SetZoom(1);
  int count = Preview()->PageCount();
  ASSERT_GT(count, 2);
  Preview()->Workspace()->SetFocus();
  guitest::TypeKey(Qt::Key_End);
  EXPECT_EQ(Preview()->PageNo(), count);
  guitest::TypeKey(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(Preview()->PageNo(), count - 1);
  guitest::TypeKey(Qt::Key_Home);
  EXPECT_EQ(Preview()->PageNo(), 1);
  EXPECT_EQ(Preview()->Workspace()->VertPosition(), 0);
  int before = Preview()->Workspace()->VertPosition();
  guitest::TypeKey(Qt::Key_Down);
  EXPECT_EQ(Preview()->Workspace()->VertPosition(), before + 8);
  Window()->NextB->Click();
  EXPECT_EQ(Preview()->PageNo(), 2);
  EXPECT_EQ(Window()->PageE->Text(), "2");
  Preview()->SetPageNo(0);
  EXPECT_EQ(Preview()->PageNo(), 1);
  Preview()->SetPageNo(count + 5);
  EXPECT_EQ(Preview()->PageNo(), count);
}

// ---------------------------------------------------------------- find

TEST_F(PreviewTest, FindFramesTheHitContinuesOnThatPageAndLeavesTheViewWithoutOne) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  Preview()->SetZoom(1);
  int rowsPerPage = 0;
  for (TfrxComponent* c : Store().GetPage(0)->AllObjects()) rowsPerPage += c->Name() == "MasterData1";
  ASSERT_GT(rowsPerPage, 1);
  // Row numbers of page 3 start after two full pages; "Row 2n+1" is found only there.
  String wanted = "Row " + IntToStr(2 * rowsPerPage + 1);
  FindFromTheTop(wanted);
  EXPECT_TRUE(PreviewSearch().TextFound);
  EXPECT_EQ(Preview()->Workspace()->SearchPage(), 2);
  int firstRecord = PreviewSearch().LastFoundRecord;
  // The hit is in view.
  TRect r = Preview()->Workspace()->PageList().PageBounds(2, Preview()->Workspace()->ClientWidth(), 1);
  EXPECT_GE(r.Top + PreviewSearch().FoundRect.Top, Preview()->Workspace()->VertPosition());
  EXPECT_LE(r.Top + PreviewSearch().FoundRect.Bottom,
            Preview()->Workspace()->VertPosition() + Preview()->Workspace()->ClientHeight());
  // Framed: the found text is drawn inverted.
  Preview()->Workspace()->Repaint();
  QImage img = DrawnPages();
  const TRect& f = PreviewSearch().FoundRect;
  int left = r.Left - Preview()->Workspace()->HorzPosition(), top = r.Top - Preview()->Workspace()->VertPosition();
  int dark = 0, all = 0;
  for (int y = top + f.Top + 2; y < top + f.Bottom - 2; ++y)
    for (int x = left + f.Left; x < left + f.Right; ++x, ++all) dark += img.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark * 2, all) << dark << " of " << all;  // mostly black: white paper inverted

  // F3 continues: "Row 1" matches "Row 1x" rows later on page 3 or beyond.
  PreviewSearch().SearchText = "Row";
  Preview()->Workspace()->SetSearchPage(2);
  Preview()->FindNext();
  EXPECT_EQ(Preview()->Workspace()->SearchPage(), 2);
  EXPECT_GT(PreviewSearch().LastFoundRecord, firstRecord);

  int pos = Preview()->Workspace()->VertPosition();
  PreviewSearch().SearchText = "nowhere at all";
  PreviewSearch().LastFoundRecord = -1;
  Preview()->Workspace()->SetSearchPage(0);
  Preview()->FindNext();
  EXPECT_FALSE(PreviewSearch().TextFound);
  EXPECT_EQ(Preview()->Workspace()->VertPosition(), pos);
}

// A metafile picture's text is found as the page's own is: the find frames it where the
// picture draws it. The EMF draws "Picture text 合同" 20 pixels high from (10, 40) of its 200 ×
// 100; the picture shows it at its own size 400 pixels in, at the top of the first page, whose
// margins are 10 mm (37.8 pixels).
TEST_F(PreviewTest, FindSeesTheTextOfAMetafilePicture) {
  auto* title = new TfrxReportTitle(Page);
  title->SetName("ReportTitle1");
  title->SetHeight(110);
  auto* picture = new TfrxPictureView(title);
  picture->SetName("Picture1");
  picture->SetBounds(400, 0, 200, 100);
  TStringStream bytes(metafile_samples::EmfWithText(u"Picture text 合同"));
  bytes.SetPosition(0);
  picture->LoadPictureFromStream(&bytes);
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  Preview()->SetZoom(1);
  // The view with the picture drawn, and where the first page's corner is in it.
  auto Shot = [&] {
    Preview()->Workspace()->Repaint();
    return DrawnPages();
  };
  auto PageOrigin = [&] {
    const TRect r = Preview()->Workspace()->PageList().PageBounds(0, Preview()->Workspace()->ClientWidth(), 1);
    return TPoint{r.Left - Preview()->Workspace()->HorzPosition(), r.Top - Preview()->Workspace()->VertPosition()};
  };
  const QImage plain = Shot();
  const TPoint plainAt = PageOrigin();
  FindFromTheTop("text 合同");
  ASSERT_TRUE(PreviewSearch().TextFound);
  EXPECT_EQ(Preview()->Workspace()->SearchPage(), 0);
  const TRect& f = PreviewSearch().FoundRect;
  EXPECT_NEAR(f.Left, 37.8 + 400 + 10, 3);
  EXPECT_NEAR(f.Top, 37.8 + 40, 5);
  EXPECT_NEAR(f.Bottom, 37.8 + 60, 5);
  EXPECT_GT(f.Right, f.Left + 100);  // the whole line, not a letter
  EXPECT_LE(f.Right, 37.8 + 600);
  // Framed: where the text is, the page is drawn inverted, each pixel the opposite of what it
  // was before the find.
  const QImage framed = Shot();
  const TPoint at = PageOrigin();
  int inverted = 0, all = 0;
  for (int y = f.Top + 2; y < f.Bottom - 2; ++y)
    for (int x = f.Left; x < f.Right; ++x, ++all) {
      const QColor a = plain.pixelColor(plainAt.X + x, plainAt.Y + y), b = framed.pixelColor(at.X + x, at.Y + y);
      inverted += std::abs(a.red() + b.red() - 255) < 40 && std::abs(a.green() + b.green() - 255) < 40 &&
                  std::abs(a.blue() + b.blue() - 255) < 40;
    }
  EXPECT_GT(inverted * 10, all * 9) << inverted << " of " << all;
}

// ---------------------------------------------------------------- files and pages

TEST_F(PreviewTest, SavedUnderAnotherExtensionAndOpenedAgain) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  TempFolder folder;
  int count = Store().Count();
  {
    TDialogScript script;
    script.File((folder / "x.txt"));
    Preview()->SaveWithDialog();
  }
  EXPECT_TRUE(FileExists((folder / "x.fp3")));
  EXPECT_FALSE(FileExists((folder / "x.txt")));
  Preview()->Clear();
  EXPECT_EQ(Preview()->PageCount(), 0);
  EXPECT_EQ(Preview()->PageNo(), 0);
  {
    TDialogScript script;
    script.File((folder / "x.fp3"));
    Preview()->LoadWithDialog();
  }
  EXPECT_EQ(Preview()->PageCount(), count);
  EXPECT_EQ(Preview()->Workspace()->PageList().Count(), count);
  EXPECT_EQ(Preview()->PageNo(), 1);
}

TEST_F(PreviewTest, PagesAreAddedAndDeletedButTheLastOneStays) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  int count = Preview()->PageCount();
  Preview()->Last();
  Preview()->DeletePage();
  EXPECT_EQ(Preview()->PageCount(), count - 1);
  EXPECT_EQ(Preview()->PageNo(), count - 1);
  Preview()->First();
  Preview()->AddPage();
  EXPECT_EQ(Preview()->PageCount(), count);
  EXPECT_EQ(Preview()->Workspace()->PageList().Count(), count);
  while (Preview()->PageCount() > 1) Preview()->DeletePage();
  Preview()->DeletePage();
  EXPECT_EQ(Preview()->PageCount(), 1);
  EXPECT_EQ(Preview()->PageNo(), 1);
}

// ---------------------------------------------------------------- the window's options

TEST_F(PreviewTest, ButtonsFollowTheOptionsAndCommandsWaitForPages) {
  TfrxPreviewButtons buttons = TfrxPreviewOptions::AllButtons();
  buttons.Exclude(pbZoom);
  Report.PreviewOptions()->SetButtons(buttons);
  Report.PreviewOptions()->SetAllowEdit(false);
  Report.PreviewOptions()->SetModal(false);
  Report.ShowReport();
  TfrxPreviewForm* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->FindComponent("Sep1"), nullptr);
  EXPECT_FALSE(w->Zoom100B->Visible());
  EXPECT_FALSE(w->Sep3->Visible());
  EXPECT_FALSE(w->FullScreenBtn->Visible());
  EXPECT_TRUE(w->PrintB->Visible());
  EXPECT_FALSE(w->ExportB->Visible());  // no export filter registered
  EXPECT_FALSE(w->PrintB->Enabled());  // nothing prepared yet
  EXPECT_FALSE(w->SaveB->Enabled());
  ASSERT_TRUE(guitest::WaitFor([&] { return Preview() && !Preview()->Preparing() && Store().Count() > 0; }))
      << Report.Errors()->Text();
  EXPECT_TRUE(w->PrintB->Enabled());
  EXPECT_FALSE(w->NewPageB->Enabled());
  EXPECT_FALSE(w->DelPageB->Enabled());
  // The right-click menu: print's hint first; the walk ends at the second separator.
  TMenuItem* items = w->RightMenu->Items();
  ASSERT_GT(items->Count(), 0);
  EXPECT_EQ(items->Items(0)->Caption(), w->PrintB->Hint());
  int lines = 0;
  for (int i = 0; i < items->Count(); ++i) lines += items->Items(i)->Caption() == "-";
  EXPECT_EQ(lines, 1);
}

TEST_F(PreviewTest, EscCancelsAPreparationAndTheWindowDoesNotCloseMeanwhile) {
  Rows.SetRangeEndCount(3000);
  bool closedWhilePreparing = false;
  bool escaped = false;
  Report.OnProgress = TfrxProgressEvent::Lambda([&](TfrxReport* R, TfrxProgressType, int p) {
    if (p != 3 || escaped) return;
    escaped = true;
    Window()->Close();
    closedWhilePreparing = !Window() || !Window()->Visible();
    Window()->SetFocus();
    guitest::TypeKey(Qt::Key_Escape);
  });
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  EXPECT_TRUE(escaped);
  EXPECT_FALSE(closedWhilePreparing);
  EXPECT_TRUE(Report.Terminated());
  EXPECT_LT(Store().Count(), 50);
  EXPECT_EQ(Window()->CancelB->Caption(), "关闭");
  Window()->CancelB->Click();  // not preparing: the button closes the window
  EXPECT_TRUE(guitest::WaitFor([&] { return Window() == nullptr; }));
}

// A double click on the pages, as a person makes it.
void DoubleClick(TControl* c, TPoint p) {
  guitest::Press(c, p, Qt::LeftButton, 1000);
  guitest::Release(c, p);
  guitest::SendMouse(c, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
  guitest::Release(c, p);
  Application->ProcessMessages();
}

TEST_F(PreviewTest, FullScreenHidesTheBarsAndADoubleClickOnThePagesLeavesIt) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  TfrxPreviewForm* w = Window();
  TControl* pages = Preview()->Workspace();
  const TFormBorderStyle border = w->BorderStyle();
  const TWindowState state = w->WindowState();
  ASSERT_NE(border, bsNone);

  // Outside full screen a double click on the pages changes nothing.
  DoubleClick(pages, {30, 30});
  EXPECT_FALSE(w->FullScreen());
  EXPECT_TRUE(w->ToolBar->Visible());

  w->FullScreenBtn->Click();
  Application->ProcessMessages();
  EXPECT_TRUE(w->FullScreen());
  EXPECT_FALSE(w->ToolBar->Visible());
  EXPECT_FALSE(w->StatusBar->Visible());
  EXPECT_EQ(w->BorderStyle(), bsNone);
  EXPECT_EQ(w->WindowState(), wsMaximized);

  DoubleClick(pages, {30, 30});
  EXPECT_FALSE(w->FullScreen());
  EXPECT_TRUE(w->ToolBar->Visible());
  EXPECT_TRUE(w->StatusBar->Visible());
  EXPECT_EQ(w->BorderStyle(), border);
  EXPECT_EQ(w->WindowState(), state);
}

TEST_F(PreviewTest, MinimisingTakesTheWholeProgramAndItsActivationBringsItBackWithThePreviewActive) {
  TForm main(nullptr);
  main.SetBounds(0, 0, 300, 200);
  TForm* oldMain = Application->MainForm();
  Application->SetMainForm(&main);
  TScopeExit restoreMain([&] { Application->SetMainForm(oldMain); });
  main.Show();
  int minimised = 0, restored = 0;
  Application->OnMinimize = TNotifyEvent::Lambda([&](TObject*) { ++minimised; });
  Application->OnRestore = TNotifyEvent::Lambda([&](TObject*) { ++restored; });
  TScopeExit events([] {
    Application->OnMinimize = nullptr;
    Application->OnRestore = nullptr;
  });
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  TfrxPreviewForm* w = Window();

  // Coming back while nothing is minimised changes nothing.
  SendMessage(w->Handle(), WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(restored, 0);

  SendMessage(w->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  Application->ProcessMessages();
  EXPECT_EQ(minimised, 1);
  EXPECT_EQ(main.WindowState(), wsMinimized);
  EXPECT_NE(w->WindowState(), wsMinimized);  // the program, not the window alone

  // Deactivation does nothing; activation restores the program with the preview active.
  SendMessage(w->Handle(), WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(restored, 0);
  SendMessage(w->Handle(), WM_ACTIVATEAPP, 1, 0);
  Application->ProcessMessages();
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(main.WindowState(), wsNormal);
  EXPECT_EQ(Screen->ActiveCustomForm(), w);
}

// ---------------------------------------------------------------- page settings

class PageSettingsTest : public PreviewTest {
protected:
  void SetUnits(int Units) {
    std::unique_ptr<TCustomIniFile> store = Report.OpenSettingsStore();
    store->WriteInteger("Form.TfrxDesignerForm", "Units", Units);
  }
  void TearDown() override {
    SetUnits(0);
    PreviewTest::TearDown();
  }
  // Shows the dialog on Page, lets Step fill it, confirms.
  void Edit(TfrxReportPage* Target, const std::function<void(TfrxPageSettingsForm*)>& Step) {
    TfrxPageSettingsForm form(nullptr);
    form.InitForm();
    form.EditedPage = Target;
    form.OwnerReport = &Report;
    TModalAnswer answer([&](TCustomForm* f) {
      Step(static_cast<TfrxPageSettingsForm*>(f));
      static_cast<TfrxPageSettingsForm*>(f)->OKB->Click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
  }
};

TEST_F(PageSettingsTest, InchesCustomSizesAndStrayUnits) {
  SetUnits(1);
  String shown;
  Edit(Page, [&](TfrxPageSettingsForm* f) {
    shown = f->WidthE->Text() + " " + f->HeightE->Text() + " " + f->UnitL1->Caption();
    f->WidthE->SetText("8.5");
  });
  EXPECT_EQ(shown, "8.27 11.69 in");
  EXPECT_NEAR(static_cast<double>(Page->PaperWidth()), 215.9, 1e-6);

  SetUnits(0);
  Page->SetPaperSize(256);
  Page->SetPaperWidth(100);
  Page->SetPaperHeight(150);
  String landscape, again;
  Edit(Page, [&](TfrxPageSettingsForm* f) {
    f->LandscapeRB->SetChecked(true);
    f->PortraitRBClick(f->LandscapeRB);
    landscape = f->WidthE->Text() + " " + f->HeightE->Text();
    f->SizeCBClick(f->SizeCB);  // the custom entry picked again
    again = f->WidthE->Text() + " " + f->HeightE->Text();
  });
  EXPECT_EQ(landscape, "15 10");
  EXPECT_EQ(again, "15 10");

  SetUnits(7);
  Edit(Page, [&](TfrxPageSettingsForm* f) { shown = f->WidthE->Text() + " " + f->UnitL1->Caption(); });
  EXPECT_EQ(shown, "15 cm");
  EXPECT_NEAR(static_cast<double>(Page->PaperWidth()), 150, 1e-6);
}

TEST_F(PageSettingsTest, ApplyToAllPreparesTheTemplateAgainButChangesLoadedPagesInPlace) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  TempFolder folder;
  Preview()->SaveToFile((folder / "a.fp3"));
  auto setup = [&] {
    TModalAnswer answer([&](TCustomForm* f) {
      auto* s = static_cast<TfrxPageSettingsForm*>(f);
      s->LandscapeRB->SetChecked(true);
      s->PortraitRBClick(s->LandscapeRB);
      s->ApplyToAllRB->SetChecked(true);
      s->OKB->Click();
    });
    Preview()->PageSetup();
    EXPECT_TRUE(answer.Done());
  };
  int before = Store().Count();
  setup();
  ASSERT_TRUE(guitest::WaitFor([&] { return !Preview()->Preparing(); }));
  EXPECT_EQ(Page->Orientation(), poLandscape);
  EXPECT_GT(Store().Count(), before);  // a lower page holds fewer rows
  EXPECT_GT(Store().GetPageSize(0).X, Store().GetPageSize(0).Y);

  Page->SetOrientation(poPortrait);
  Preview()->LoadFromFile((folder / "a.fp3"));
  ASSERT_EQ(Store().Count(), before);
  setup();
  EXPECT_EQ(Store().Count(), before);  // the loaded pages are kept
  EXPECT_EQ(Page->Orientation(), poPortrait);
  for (int i = 0; i < Store().Count(); ++i) EXPECT_GT(Store().GetPageSize(i).X, Store().GetPageSize(i).Y) << i;
}

// ---------------------------------------------------------------- editing in a designer

class TStubDesigner : public TfrxCustomDesigner {
public:
  using TfrxCustomDesigner::TfrxCustomDesigner;
  static inline std::function<void(TStubDesigner*)> OnShown;
  static inline int Made = 0;
  void CurrentCodeLines(TStrings*) override {}
  bool AskExpression(String&) override { return false; }
  void DropSelection() override {}
  void RebuildPageTabs(int) override {}
  void RefreshFromReport() override {}
  void RefreshDataTree() override {}
  void RepaintPage() override {}
  void Dispatch(TMessage& M) override {
    TfrxCustomDesigner::Dispatch(M);
    if (M.Msg == WM_USER + 1) Started = true;
  }
  bool Started = false;
};

class DesignerHold {
public:
  DesignerHold() {
    FOld = DesignerClass;
    DesignerClass = [](TComponent* Owner, TfrxReport* R, bool P) -> TfrxCustomDesigner* {
      auto* d = new TStubDesigner(Owner, R, P);
      ++TStubDesigner::Made;
      TTimer* t = new TTimer(d);
      t->SetInterval(10);
      t->SetOnTimer(TNotifyEvent::Lambda([d, t](TObject*) {
        t->SetEnabled(false);
        if (TStubDesigner::OnShown) TStubDesigner::OnShown(d);
        d->SetClosed(true);
      }));
      return d;
    };
  }
  ~DesignerHold() {
    DesignerClass = FOld;
    TStubDesigner::OnShown = nullptr;
  }

private:
  TfrxDesignerClass FOld;
};

TEST_F(PreviewTest, EditPageFlattensThePageAndKeepsTheDesignersChange) {
  ASSERT_TRUE(ShowAndWait()) << Report.Errors()->Text();
  DesignerHold hold;
  Extended memoLeft = -1, memoTop = -1;
  bool band = true, formDisabled = false;
  TStubDesigner::OnShown = [&](TStubDesigner* d) {
    formDisabled = !Window()->Enabled();
    TfrxComponent* page = d->Report()->PageAt(0);
    band = false;
    for (TfrxComponent* c : page->AllObjects()) band = band || dynamic_cast<TfrxBand*>(c) != nullptr;
    for (TfrxComponent* c : page->AllObjects())
      if (auto* m = dynamic_cast<TfrxMemoView*>(c); m && m->Text() == "Row 2") {
        memoLeft = m->Left();
        memoTop = m->Top();
        m->SetText("Edited");
      }
    d->FlagModified(true);
  };
  Window()->SetFocus();
  Preview()->EditPage();
  EXPECT_FALSE(band);
  EXPECT_TRUE(formDisabled);
  EXPECT_TRUE(Window()->Enabled());
  EXPECT_DOUBLE_EQ(static_cast<double>(memoLeft), 10);
  TfrxComponent* first = nullptr;
  for (TfrxComponent* c : Store().GetPage(0)->AllObjects())
    if (auto* m = dynamic_cast<TfrxMemoView*>(c); m && m->Text() == "Edited") first = m;
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(static_cast<double>(memoTop), static_cast<double>(first->Top()), 1e-6);
  // The second row's band stood 40 down the page; its text 5 below the band's top.
  EXPECT_NEAR(static_cast<double>(memoTop), 45, 1e-6);
}

TEST_F(PreviewTest, RunDesignerNeedsADesignerAndGivesAnEmptyReportItsFirstPage) {
  TfrxReport empty(nullptr);
  {
    TRestore<TfrxDesignerClass> none(DesignerClass, nullptr);
    empty.RunDesigner();  // no designer: nothing
  }
  EXPECT_EQ(empty.CountPages(), 0);
  DesignerHold hold;
  TForm caller(nullptr);
  caller.Show();
  caller.SetFocus();
  Application->ProcessMessages();
  bool disabled = false, started = false;
  TStubDesigner::OnShown = [&](TStubDesigner* d) {
    disabled = !caller.Enabled();
    started = d->Started;
  };
  empty.RunDesigner();
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(started);
  EXPECT_TRUE(caller.Enabled());
  ASSERT_EQ(empty.CountPages(), 1);
  EXPECT_EQ(empty.PageAt(0)->Name(), "Page1");
  EXPECT_EQ(empty.Designer(), nullptr);
}

// ---------------------------------------------------------------- links under the mouse

// fixtures/preview/links.fr3: a title holding a text linked to a web address, one linked to
// page 1 and one without a link. The mouse moved over each in the preview window shows the
// link's target in the status bar and the hand cursor; over the text without a link, or over
// the paper, the status bar shows no target any more.
TEST(PreviewLinks, TheTargetOfTheLinkUnderTheMouseShowsInTheStatusBar) {
  TfrxReport report(nullptr);
  report.EngineOptions()->SetNewSilentMode(simSilent);
  ASSERT_TRUE(report.LoadFromFile(String(KELM_REPORT_FIXTURES_DIR) + "/preview/links.fr3")) << report.Errors()->Text();
  report.PreviewOptions()->SetModal(false);
  report.PreviewOptions()->SetMaximized(false);
  report.ShowReport();
  auto window = [&] { return dynamic_cast<TfrxPreviewForm*>(report.PreviewForm()); };
  auto& store = *static_cast<TfrxPreviewPages*>(report.PreviewPages());
  TScopeExit close([&] {
    if (TfrxPreviewForm* w = window()) w->Close();
    Application->ProcessMessages();
  });
  ASSERT_TRUE(guitest::WaitFor([&] { return window() && !window()->Preview()->Preparing() && store.Count() > 0; }));
  TfrxPreviewForm* w = window();
  w->SetBounds(0, 0, 900, 700);
  TfrxPreview* preview = w->Preview();
  preview->SetZoom(1);
  Application->ProcessMessages();
  auto* workspace = preview->Workspace();
  TfrxReportPage* page = store.GetPage(0);
  // A point a few pixels inside the object, as the workspace shows page 1 at zoom 1.
  auto over = [&](const String& Name) {
    TRect r = workspace->PageList().PageBounds(0, workspace->ClientWidth(), 1);
    for (TfrxComponent* c : page->AllObjects())
      if (c->Name() == Name)
        return TPoint{int(r.Left - workspace->HorzPosition() + page->LeftMargin() * fr01cm + c->AbsLeft() + 5),
                      int(r.Top - workspace->VertPosition() + page->TopMargin() * fr01cm + c->AbsTop() + 5)};
    ADD_FAILURE() << Name;
    return TPoint{};
  };
  auto status = [&] { return w->StatusBar->Panels()->Items(1)->Text(); };
  struct TCase {
    const char* Object;  // nullptr: the paper outside every object
    const char* Target;
  } cases[] = {
      {"Linked", "https://example.com/合同/7"}, {"Plain", ""}, {"ToPage", "@1"}, {nullptr, ""}, {"Linked", "https://example.com/合同/7"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Object ? c.Object : "paper");
    TPoint p = over(c.Object ? c.Object : "Plain");
    if (!c.Object) p.Y += 300;
    guitest::Move(workspace, p);
    Application->ProcessMessages();
    EXPECT_EQ(status(), c.Target);
    if (*c.Target) {
      EXPECT_EQ(workspace->Cursor(), crHandPoint);
    }
  }
  // The panel holding it, the bar's last, takes the rest of the bar: room for the target.
  EXPECT_GE(w->StatusBar->PanelRect(1).Width(), 300);
}

// ---------------------------------------------------------------- progress, password

TEST(ReportProgressWindow, MessagePlaceCancelAndTheDisabledForm) {
  TForm owner(nullptr);
  owner.Show();
  owner.SetFocus();
  Application->ProcessMessages();
  {
    TfrxProgress progress(nullptr);
    progress.InitForm();
    EXPECT_EQ(progress.DisabledForm(), &owner);
    EXPECT_FALSE(owner.Enabled());
    struct Case {
      bool Bar;
      int Top;
    } cases[] = {{false, 35}, {true, 15}};
    for (const Case& c : cases) {
      progress.OpenWindow(10, "Working", c.Bar, true);
      EXPECT_EQ(progress.LMessage->Top(), c.Top);
      EXPECT_EQ(progress.Bar->Visible(), c.Bar);
      EXPECT_EQ(progress.LMessage->Caption(), "Working");
    }
    progress.CancelB->Click();
    Application->ProcessMessages();
    EXPECT_TRUE(progress.CancelRequested());
    EXPECT_FALSE(progress.Visible());
    EXPECT_TRUE(owner.Enabled());
    progress.Show();
    TPoint inside = progress.ClientToScreen(TPoint{30, 90});
    EXPECT_EQ(SendMessage(progress.Handle(), WM_NCHITTEST, 0, LPARAM((inside.Y << 16) | (inside.X & 0xFFFF))), HTCAPTION);
  }
  EXPECT_TRUE(owner.Enabled());
}

TEST(ReportPasswordPrompt, OkGivesTheTextCancelRefuses) {
  String typed;
  {
    TModalAnswer answer([](TCustomForm* f) {
      auto* p = dynamic_cast<TfrxPasswordForm*>(f);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->PasswordE->PasswordChar(), '*');
      p->PasswordE->SetText("secret");
      p->OkB->Click();
    });
    EXPECT_TRUE(AskReportPassword(typed));
  }
  EXPECT_EQ(typed, "secret");
  TModalAnswer cancel([](TCustomForm* f) { static_cast<TfrxPasswordForm*>(f)->CancelB->Click(); });
  EXPECT_FALSE(AskReportPassword(typed));
}

}  // namespace
