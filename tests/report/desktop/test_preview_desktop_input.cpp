// The report preview's wheel on a real desktop: the wheel turned through the X server over the
// outline and over the pages, what moved read from the controls.
#include "DesignerDesktopFixture.h"

#include "gui/TreeView.h"
#include "gui/Window.h"
#include "gui/WinScroll.h"
#include "report/model/frxBands.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxMemoView.h"
#include "report/output/frxPreview.h"
#include "report/output/frxPreviewForm.h"
#include "report/store/frxPreviewPages.h"

#include <cmath>

using namespace designer_desktop;

namespace {

constexpr std::uint32_t kControlKeySym = 0xFFE3;

// A list report of 60 rows, each an entry of the outline, shown in its window without waiting.
class PreviewDesktopTest : public ::testing::Test {
protected:
  void SetUp() override {
    Rows.SetUserName("Rows");
    Rows.Fields()->SetText("N");
    Rows.SetRangeEnd(reCount);
    Rows.SetRangeEndCount(60);
    Rows.OnGetValue = TfrxGetValueEvent::Lambda([this](const String&, Variant& v) { v = Variant(Rows.RecNo() + 1); });
    Report.DataSets()->AddDataSet(&Rows);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TfrxReportPage(&Report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    auto* master = new TfrxMasterData(page);
    master->SetName("MasterData1");
    master->SetHeight(40);
    master->SetDataSet(&Rows);
    master->SetOutlineText("<Rows.\"N\">");
    auto* memo = new TfrxMemoView(master);
    memo->SetName("RowMemo");
    memo->SetText("Row [Rows.\"N\"]");
    memo->SetBounds(10, 5, 300, 20);
    Report.PreviewOptions()->SetModal(false);
    Report.PreviewOptions()->SetMaximized(false);
    Report.PreviewOptions()->SetOutlineVisible(true);
    Report.ShowReport();
    ASSERT_TRUE(WaitFor([&] { return Preview() && !Preview()->Preparing() && Preview()->PageCount() > 1; }));
    ASSERT_TRUE(Managed(Window()));
    Settle();
  }
  void TearDown() override {
    if (TfrxPreviewForm* w = Window()) w->Close();
    Settle();
  }
  TfrxPreviewForm* Window() { return dynamic_cast<TfrxPreviewForm*>(Report.PreviewForm()); }
  TfrxPreview* Preview() { return Window() ? Window()->Preview() : nullptr; }

  TfrxReport Report{nullptr};
  TfrxUserDataSet Rows{nullptr};
};

// Over the outline the outline moves by the user's wheel lines, right after a click on an entry
// (which gives the preview the focus) and with the focus on the outline; over the pages they
// move 20 pixels a notch with the focus on the outline, and with Ctrl they zoom by a tenth.
TEST_F(PreviewDesktopTest, TheWheelScrollsTheOutlineOrThePagesUnderTheMouse) {
  TTreeView* tree = Preview()->OutlineTree();
  TfrxPreviewWorkspace* pages = Preview()->Workspace();
  ASSERT_EQ(tree->Items()->Count(), 60);
  ASSERT_TRUE(tree->CanScrollByWheel()) << "more entries than the outline shows";
  const int lines = Mouse->WheelScrollLines();
  auto treeTop = [&] { return GetScrollPos(tree->Handle(), SB_VERT); };
  auto wheelAt = [](TPoint P, int Notches) {
    MoveTo(P);
    xdesktop::TurnWheel(Notches);
  };

  TTreeNode* entry = tree->TopItem()->GetNext()->GetNext();
  TRect r = entry->DisplayRect(true);
  ClickAt(tree->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
  ASSERT_TRUE(WaitFor([&] { return Preview()->Focused(); })) << "a click on an entry gives the preview the focus";
  const int top = treeTop(), pixel = pages->VertPosition();
  wheelAt(Centre(tree), -1);
  EXPECT_TRUE(WaitFor([&] { return treeTop() == top + lines; })) << "after a click on an entry, not "
                                                                 << treeTop() - top;
  EXPECT_EQ(pages->VertPosition(), pixel) << "the pages stay";

  tree->SetFocus();
  wheelAt(Centre(tree), 1);
  EXPECT_TRUE(WaitFor([&] { return treeTop() == top; })) << "with the focus on the outline, not " << treeTop() - top;
  EXPECT_EQ(pages->VertPosition(), pixel);
  xdesktop::SaveScreenshot("preview_wheel_over_outline");

  wheelAt(Centre(pages), -2);
  EXPECT_TRUE(WaitFor([&] { return pages->VertPosition() == pixel + 2 * 20; }))
      << "the pages scroll under the mouse, not " << pages->VertPosition() - pixel;
  EXPECT_EQ(treeTop(), top) << "the outline stays";
  EXPECT_TRUE(tree->Focused()) << "the focus stays on the outline";

  const double zoom = static_cast<double>(Preview()->Zoom());
  xdesktop::PressKey(kControlKeySym);
  Settle();
  xdesktop::TurnWheel(1);
  EXPECT_TRUE(WaitFor([&] { return std::abs(static_cast<double>(Preview()->Zoom()) - (zoom + 0.1)) < 1e-9; }))
      << "Ctrl with the wheel over the pages zooms, to " << static_cast<double>(Preview()->Zoom());
  xdesktop::ReleaseKey(kControlKeySym);
  Settle();
  EXPECT_EQ(treeTop(), top);
  xdesktop::SaveScreenshot("preview_wheel_zoom");
}

}  // namespace
