// The report designer's window driven as a person drives it: opened through the report,
// tabs clicked and dragged, objects pressed and dragged on the page, the units panel
// double-clicked, and closed with and without the save question.
#include "GuiTestUtil.h"
#include "DesignerWindowFixture.h"
#include "ModalStep.h"
#include "TempFolder.h"
#include "core/FileUtils.h"
#include "core/StringList.h"
#include "gui/ActnList.h"
#include "gui/Dialogs.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "gui/Timers.h"
#include "gui/Menus_p.h"
#include "gui/ToolBar.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/designer/dialogs/frxEditExpr.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/dialogs/frxEditTabOrder.h"
#include "report/designer/dialogs/frxNewItem.h"
#include "report/designer/window/frxStdWizard.h"
#include <QtGui/QCloseEvent>
#include <QtGui/QWindow>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include "report/model/frxDCtrl.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/designtime/frxPropertyEditor.h"
#include "MenuTestUtil.h"
#include <QtWidgets/QMenu>
#include <map>
#include <cstdio>
#include <unistd.h>
#include "report/designer/window/frxReportTree.h"
#include "gui/TreeView.h"
#include "report/designer/code/frxSynMemo.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/common/frxRes.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace guitest;

namespace {

// A dialog control wrapping a live button, counting its clicks.
class TClickCountingButton : public TfrxDialogControl {
public:
  explicit TClickCountingButton(TComponent* AOwner) : TfrxDialogControl(AOwner) {
    auto* b = new TButton(nullptr);
    b->OnClick = TNotifyEvent::Lambda([this](TObject*) { ++Clicks; });
    InitControl(b);
  }
  int Clicks = 0;
};

// Removes a designer component a test made, so the next test starts without restrictions.
struct TDesignerComponentHold {
  std::unique_ptr<TfrxDesigner> Component = std::make_unique<TfrxDesigner>(nullptr);
  ~TDesignerComponentHold() {
    Component.reset();
    TfrxDesigner::MakeCurrent(nullptr);
  }
};

std::vector<String> TabTexts(TfrxDesignerForm* W) {
  std::vector<String> r;
  for (int i = 0; i < W->Tab->Tabs()->Count(); ++i) r.push_back(W->Tab->Tabs()->Strings(i));
  return r;
}

TPoint TabCentre(TfrxDesignerForm* W, int Index) {
  TRect r = W->Tab->TabRect(Index);
  return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

}  // namespace

class DesignerWindowTest : public DesignerWindowFixture {
protected:

  // The window made directly, shown as the report shows it.
  TfrxDesignerForm* Open(bool Preview = false) {
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), Preview));
    W->SetBounds(0, 0, 1000, 700);
    W->Show();
    Application->ProcessMessages();
    return W;
  }

  // Where an object's document point lies on the workspace, in its client pixels.
  TPoint OnPage(double X, double Y) const {
    return {static_cast<int>(std::lround(X * W->Scale())), static_cast<int>(std::lround(Y * W->Scale()))};
  }

  // The report's own way in: RunDesigner, with Steps played once the window is up; the window
  // is then closed as the close box would.
  void RunDesigner(const std::function<void(TfrxDesignerForm*)>& Steps) {
    TTimer timer(nullptr);
    timer.SetInterval(10);
    bool ran = false;
    timer.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      auto* d = dynamic_cast<TfrxDesignerForm*>(Report->Designer());
      if (!d || !d->Visible() || ran) return;
      ran = true;
      timer.SetEnabled(false);
      Steps(d);
      if (!d->Closed()) d->Close();
      // A close refused (Cancel) is ended by the test's own second close.
      if (!d->Closed()) {
        d->SetClosed(true);
      }
    }));
    Report->RunDesigner();
    EXPECT_TRUE(ran);
  }
};

// ---------------------------------------------------------------- opening and tabs

TEST_F(DesignerWindowTest, AReportWithoutPagesOpensOnItsFirstPageWithTheCallerDisabled) {
  TForm caller(nullptr);
  caller.Show();
  caller.SetFocus();
  Application->ProcessMessages();
  std::vector<String> tabs;
  bool callerEnabled = true, pageShown = false, codeHidden = false;
  String units, caption, undo;
  RunDesigner([&](TfrxDesignerForm* d) {
    tabs = TabTexts(d);
    callerEnabled = caller.Enabled();
    pageShown = d->Page() == Report->PageAt(0) && d->ScrollBoxPanel->Visible();
    codeHidden = !d->CodePanel->Visible();
    units = d->StatusBar->Panels()->Items(0)->Text();
    caption = d->Caption();
    undo = d->UndoCmd->Caption();
  });
  EXPECT_EQ(tabs, (std::vector<String>{"代码", "Page1"}));
  EXPECT_FALSE(callerEnabled);
  EXPECT_TRUE(caller.Enabled());
  EXPECT_TRUE(pageShown);
  EXPECT_TRUE(codeHidden);
  EXPECT_EQ(units, "厘米");
  EXPECT_EQ(caption, "Vizerav Report - Untitled.fr3");
  EXPECT_EQ(undo, "撤消");
  EXPECT_EQ(Report->Designer(), nullptr);
}

// The program ending while the designer is up (its main window closed by the user, the list
// window that was active closed and freed with it): the designer's loop ends with the program
// and its window goes; the freed caller is not touched. Run in a process of its own, which the
// end of the program stays in; one still looping there is ended by its alarm and fails.
TEST_F(DesignerWindowTest, TheProgramEndingEndsTheDesignersLoopAndAFreedCallerIsLeftAlone) {
  auto endWhileDesigning = [this] {
    ::alarm(60);
    auto* caller = new TForm(nullptr);
    caller->Show();
    caller->SetFocus();
    Application->ProcessMessages();
    const bool callerActive = Screen->ActiveForm() == caller;
    bool callerDisabled = false;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    timer.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      auto* d = dynamic_cast<TfrxDesignerForm*>(Report->Designer());
      if (!d || !d->Visible()) return;
      timer.SetEnabled(false);
      callerDisabled = !caller->Enabled();
      delete caller;
      Application->Terminate();
    }));
    Report->RunDesigner();
    const bool ended = callerActive && callerDisabled && Report->Designer() == nullptr;
    std::fprintf(stderr, ended ? "the designer ended with the program\n" : "the designer did not end as it should\n");
    std::_Exit(ended ? 0 : 1);
  };
  EXPECT_EXIT(endWhileDesigning(), ::testing::ExitedWithCode(0), "the designer ended with the program");
}

TEST_F(DesignerWindowTest, TabsNameSubreportsAndUnnamedPagesAndShowTheirPages) {
  AddPage("Page1");
  TfrxReportPage* unnamed = AddPage("");
  TfrxReportPage* sub = AddPage("Page3");
  auto* s = Add<TfrxSubreport>(Report->PageAt(0), "Subreport1", 10, 10, 100, 20);
  s->SetPage(sub);
  Open();
  EXPECT_EQ(TabTexts(W), (std::vector<String>{"代码", "Page1", "页面2", "Subreport1"}));
  Click(W->Tab, TabCentre(W, 2));
  EXPECT_EQ(W->Page(), unnamed);
  EXPECT_EQ(W->Tab->TabIndex(), 2);
  Click(W->Tab, TabCentre(W, 0));
  EXPECT_EQ(W->Page(), nullptr);
  EXPECT_TRUE(W->CodePanel->Visible());
  EXPECT_FALSE(W->ScrollBoxPanel->Visible());
}

TEST_F(DesignerWindowTest, CaptionsAndHintsComeFromTheTextTable) {
  AddPage("Page1");
  Open();
  struct TCase {
    const char* Name;
    std::function<String(TComponent*)> Read;
    String Expected;
  };
  auto hint = [](TComponent* c) { return static_cast<TControl*>(c)->Hint(); };
  auto action = [](TComponent* c) { return static_cast<TAction*>(c)->Caption(); };
  auto item = [](TComponent* c) { return static_cast<TMenuItem*>(c)->Caption(); };
  auto filter = [](TComponent* c) { return static_cast<TOpenDialog*>(c)->Filter(); };
  const TCase cases[] = {
      {"UndoCmd", action, "撤消"},
      {"ExitCmd", action, "退出"},
      {"UndoMI", item, "撤消"},  // an item linked to an action shows the action's caption
      {"FileMenu", item, "文件(&F)"},
      {"AboutMI", item, "关于 Vizerav Report..."},
      {"ConnectionsMI", item, "连接..."},
      {"R90MI", item, "90度"},
      {"TextAlignBlockB", hint, "左对齐"},
      {"TextAlignLeftB", hint, "左对齐"},
      {"CenterHorzB", hint, "水平居中"},
      {"AlignHorzCentersB", hint, "水平居中"},
      {"SetToGridB", hint, "对齐到网格"},
      {"OpenScriptB", hint, "打开脚本"},
      {"OpenDialog", filter, "报表 (*.fr3)|*.fr3"},
      {"SaveScriptDialog", filter,
       "Pascal 文件 (*.pas)|*.pas|C++ 文件 (*.cpp)|*.cpp|JavaScript 文件 (*.js)|*.js|Basic 文件 (*.vb)|*.vb|"
       "所有文件|*.*"},
  };
  for (const TCase& c : cases) {
    TComponent* comp = W->FindComponent(c.Name);
    ASSERT_NE(comp, nullptr) << c.Name;
    EXPECT_EQ(c.Read(comp), c.Expected) << c.Name;
  }
  // Both last keys exist, the blank line between them notwithstanding; a key without a text
  // shows as itself.
  EXPECT_EQ(ResourceText(2475), "语言");
  EXPECT_EQ(ReportResources()->TextOf("dsNoSuchKey"), "dsNoSuchKey");
  EXPECT_EQ(ReportResources()->TextOf("dsSavePreviewChanges"), "保存变更至预览页面?");
}

// ---------------------------------------------------------------- the change flow

TEST_F(DesignerWindowTest, RenamingThePageInTheInspectorRenamesItsTabButAMemoLeavesTheTabs) {
  TfrxReportPage* page = AddPage("Page1");
  auto* memo = Add<TfrxMemoView>(page, "Memo1", 10, 10, 100, 20);
  Open();
  TObject inspector;
  W->Inspector = &inspector;
  int inspectorRefreshes = 0;
  W->RefreshInspector = [&] { ++inspectorRefreshes; };

  page->SetName("Invoice");
  W->OnModify(&inspector);
  EXPECT_EQ(TabTexts(W), (std::vector<String>{"代码", "Invoice"}));
  EXPECT_TRUE(W->Modified());
  EXPECT_EQ(W->ModifiedBy(), nullptr);

  // A memo renamed: the tabs stay, and with them the selection (a rebuild would reset it).
  W->SelectedObjects().assign(1, memo);
  inspectorRefreshes = 0;
  memo->SetName("Total");
  W->Tab->Tabs()->Strings(1);
  W->OnModify(&inspector);
  EXPECT_EQ(TabTexts(W), (std::vector<String>{"代码", "Invoice"}));
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{memo}));
  EXPECT_EQ(inspectorRefreshes, 0);  // the inspector reported it, so it is not refreshed
  W->OnModify(W->Workspace());
  EXPECT_EQ(inspectorRefreshes, 1);
}

TEST_F(DesignerWindowTest, TypingCodeMarksModifiedAndLeavingTheTabTakesOneSnapshot) {
  AddPage("Page1");
  Open();
  int snapshots = 0;
  W->SnapshotToUndo = [&] { ++snapshots; };
  Click(W->Tab, TabCentre(W, 0));
  W->CodeWindow()->SetFocus();
  TypeKey(Qt::Key_A, Qt::NoModifier, "a");
  TypeKey(Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_TRUE(W->Modified());
  EXPECT_TRUE(W->SaveCmd->Enabled());
  EXPECT_EQ(snapshots, 0);
  Click(W->Tab, TabCentre(W, 1));
  EXPECT_EQ(snapshots, 1);
  EXPECT_NE(Report->ScriptText()->Text().find("ab"), String::npos);
  Click(W->Tab, TabCentre(W, 0));
  Click(W->Tab, TabCentre(W, 1));
  EXPECT_EQ(snapshots, 1);  // nothing typed the second time
}

TEST_F(DesignerWindowTest, EachPageTabGetsItsScrollPositionBack) {
  TfrxReportPage* p1 = AddPage("Page1");
  p1->SetLargeDesignHeight(true);
  AddPage("Page2");
  Open();
  W->ScrollBox->VertScrollBar()->SetPosition(300);
  W->ScrollBox->HorzScrollBar()->SetPosition(40);
  int v = W->ScrollBox->VertScrollBar()->Position(), h = W->ScrollBox->HorzScrollBar()->Position();
  ASSERT_GT(v, 0);
  Click(W->Tab, TabCentre(W, 0));
  Click(W->Tab, TabCentre(W, 2));
  EXPECT_EQ(W->ScrollBox->VertScrollBar()->Position(), 0);
  Click(W->Tab, TabCentre(W, 1));
  EXPECT_EQ(W->ScrollBox->VertScrollBar()->Position(), v);
  EXPECT_EQ(W->ScrollBox->HorzScrollBar()->Position(), h);
  EXPECT_EQ(W->TabScrollPosition(1), IntToStr(h) + ":" + IntToStr(v));
}

// ---------------------------------------------------------------- reordering pages

TEST_F(DesignerWindowTest, DraggingATabOntoAnotherPageMovesThePageButNeverBeforeTheCode) {
  TfrxReportPage* a = AddPage("First");
  TfrxReportPage* b = AddPage("Second");
  Open();
  struct TCase {
    const char* What;
    int DropOn;
    std::vector<String> Tabs;
    TfrxPage* FirstPage;
  };
  const TCase cases[] = {
      {"onto the code tab", 0, {"代码", "First", "Second"}, a},
      {"onto the second page", 2, {"代码", "Second", "First"}, b},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Click(W->Tab, TabCentre(W, 1));
    TPoint from = TabCentre(W, 1), to = TabCentre(W, c.DropOn);
    Press(W->Tab, from);
    Move(W->Tab, {from.X + 10, from.Y}, Qt::LeftButton);
    Move(W->Tab, to, Qt::LeftButton);
    Release(W->Tab, to);
    Application->ProcessMessages();
    EXPECT_EQ(TabTexts(W), c.Tabs);
    EXPECT_EQ(Report->PageAt(0), c.FirstPage);
  }
  EXPECT_TRUE(W->Modified());
}

// ---------------------------------------------------------------- the preview designer

TEST_F(DesignerWindowTest, APreviewDesignerKeepsItsTabsRefusesUndoAndRestrictsCommands) {
  TDesignerComponentHold program;
  TfrxReportPage* page1 = AddPage("Page1");
  AddPage("Page2");
  auto* band = Add<TfrxMasterData>(page1, "MasterData1", 0, 40, 700, 80);
  auto* memo = Add<TfrxMemoView>(band, "Memo1", 37.7953, 18.89765, 94.48825, 18.89765);
  Open(true);
  EXPECT_NE(TfrxDesigner::Current(), program.Component.get());
  Click(W->Tab, TabCentre(W, 2));
  EXPECT_EQ(W->Page(), Report->PageAt(0));
  EXPECT_EQ(W->Tab->TabIndex(), 1);
  // A step made on the page stays: undo would bring back a report the preview does not hold.
  Click(W->Workspace(), OnPage(memo->AbsLeft() + 5, memo->AbsTop() + 5));
  ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{memo}));
  W->Workspace()->SetFocus();
  TypeKey(Qt::Key_Right, Qt::ControlModifier);
  const Extended moved = memo->Left();
  ASSERT_GT(moved, 37.7953);
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Report->FindObject("Memo1"), memo);
  EXPECT_EQ(memo->Left(), moved);
  for (TAction* a : {W->NewPageCmd, W->NewDialogCmd, W->NewReportCmd, W->OpenCmd, W->PreviewCmd, W->VariablesCmd,
                     W->DeletePageCmd})
    EXPECT_FALSE(a->Enabled()) << a->Name();
  EXPECT_TRUE(W->SaveAsCmd->Enabled());
  EXPECT_FALSE(W->ReportSettingsMI->Enabled());
  delete W;
  W = nullptr;
  EXPECT_EQ(TfrxDesigner::Current(), program.Component.get());
}

TEST_F(DesignerWindowTest, UndoOnAReportPageBringsBackTheReportBeforeTheLastStep) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 40, 700, 80);
  auto* memo = Add<TfrxMemoView>(band, "Memo1", 37.7953, 18.89765, 94.48825, 18.89765);
  Open();
  Click(W->Workspace(), OnPage(memo->AbsLeft() + 5, memo->AbsTop() + 5));
  ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{memo}));
  W->Workspace()->SetFocus();
  EXPECT_FALSE(W->UndoCmd->Enabled());  // nothing to undo yet
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Report->FindObject("Memo1"), memo);
  EXPECT_NEAR(memo->Left(), 37.7953, 1e-6);
  // Two steps to the right, each one undo step; undone one at a time from the last.
  TypeKey(Qt::Key_Right, Qt::ControlModifier);
  const Extended once = memo->Left();
  TypeKey(Qt::Key_Right, Qt::ControlModifier);
  const Extended twice = memo->Left();
  ASSERT_GT(twice, once);
  ASSERT_GT(once, 37.7953);
  EXPECT_TRUE(W->UndoCmd->Enabled());
  W->Workspace()->SetFocus();
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  auto* back = dynamic_cast<TfrxMemoView*>(Report->FindObject("Memo1"));
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->Left(), once, 1e-6);
  W->Workspace()->SetFocus();
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  back = dynamic_cast<TfrxMemoView*>(Report->FindObject("Memo1"));
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->Left(), 37.7953, 1e-6);
  EXPECT_FALSE(W->UndoCmd->Enabled());
  // Redo walks the two steps forward again; an undo then takes back the last of them.
  for (Extended expected : {once, twice}) {
    ASSERT_TRUE(W->RedoCmd->Enabled());
    W->RedoCmd->Execute();
    back = dynamic_cast<TfrxMemoView*>(Report->FindObject("Memo1"));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->Left(), expected, 1e-6);
  }
  EXPECT_FALSE(W->RedoCmd->Enabled());
  W->UndoCmd->Execute();
  back = dynamic_cast<TfrxMemoView*>(Report->FindObject("Memo1"));
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->Left(), once, 1e-6);
  EXPECT_TRUE(W->RedoCmd->Enabled());
}

// ---------------------------------------------------------------- closing

TEST_F(DesignerWindowTest, ClosingAsksToSaveAndTheAnswerDecidesTheReportsFlag) {
  TempFolder folder;
  struct TCase {
    const char* What;
    int Answer;
    bool Saved, Modified;
  };
  const TCase cases[] = {
      {"yes saves", IDYES, true, true},
      {"no discards", IDNO, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Report = std::make_unique<TfrxReport>(nullptr);
    AddPage("Page1");
    String file = folder / "r.fr3";
    DeleteFile(file);
    Report->SetFileName(file);
    TDialogScript script;
    script.Button(c.Answer);
    RunDesigner([&](TfrxDesignerForm* d) { d->FlagModified(true); });
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "保存修改至 r.fr3?");
    EXPECT_EQ(FileExists(file), c.Saved);
    EXPECT_EQ(Report->Modified(), c.Modified);
  }
}

TEST_F(DesignerWindowTest, CancelKeepsTheWindowAndNoSaveRestrictionOrUnmodifiedAsksNothing) {
  AddPage("Page1");
  Open();
  W->FlagModified(true);
  {
    TDialogScript script;
    script.Button(IDCANCEL);
    W->Close();
    EXPECT_FALSE(W->Closed());
    EXPECT_EQ(script.Asked().size(), 1u);
  }
  struct TCase {
    const char* What;
    bool Modified;
    TfrxDesignerRestrictions Restrictions;
  };
  const TCase cases[] = {
      {"save blocked", true, {drDontSaveReport}},
      {"nothing changed", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TDesignerComponentHold program;
    program.Component->SetRestrictions(c.Restrictions);
    delete W;
    W = nullptr;
    Open();
    W->FlagModified(c.Modified);
    TDialogScript script;
    W->Close();
    EXPECT_TRUE(W->Closed());
    EXPECT_TRUE(script.Asked().empty());
  }
}

// ---------------------------------------------------------------- the page on the window

TEST_F(DesignerWindowTest, ThePageLiesInItsMarginsOnThePaperAtTheZoom) {
  TfrxReportPage* page = AddPage("Page1");
  page->SetPaperWidth(210);
  page->SetPaperHeight(297);
  page->SetLeftMargin(10);
  page->SetTopMargin(20);
  page->SetRightMargin(10);
  page->SetBottomMargin(10);
  Open();
  // A first start opens at 75 %; the page is measured at 100 %.
  W->SetScale(1);
  TfrxDesignerWorkspace* ws = W->Workspace();
  auto px = [](double mm) { return static_cast<int>(std::lround(mm * 96 / 25.4)); };
  EXPECT_EQ(ws->PageWidth(), px(210));
  EXPECT_EQ(ws->MarginsPanel()->Left(), 10);
  EXPECT_EQ(ws->MarginsPanel()->Width(), px(210));
  EXPECT_EQ(ws->Left(), 10 + px(10));
  EXPECT_EQ(ws->Top(), 10 + px(20));
  W->SetScale(2);
  EXPECT_EQ(W->ScaleCB->Text(), "200%");
  EXPECT_EQ(ws->MarginsPanel()->Width(), 2 * px(210));
  EXPECT_EQ(ws->Left(), 10 + 2 * px(10));
  // The rulers count from the objects' origin.
  EXPECT_EQ(W->TopRuler->Offset(), W->ScrollBox->Left() + ws->Left() + 2);
}

TEST_F(DesignerWindowTest, ZoomIsKeptWithinItsBounds) {
  AddPage("Page1");
  Open();
  struct TCase {
    double Asked, Kept;
  };
  for (const TCase& c : {TCase{0, 1}, TCase{25, 20}, TCase{-0.5, 1}, TCase{0.5, 0.5}}) {
    W->SetScale(c.Asked);
    EXPECT_DOUBLE_EQ(static_cast<double>(W->Scale()), c.Kept) << c.Asked;
    EXPECT_DOUBLE_EQ(static_cast<double>(W->Workspace()->Scale()), c.Kept) << c.Asked;
  }
}

TEST_F(DesignerWindowTest, DoubleClickingTheUnitsPanelCyclesUnitsOnReportPagesOnly) {
  AddPage("Page1");
  auto* dialog = new TfrxDialogPage(Report.get());
  dialog->SetParent(Report.get());
  dialog->SetName("Dialog1");
  Open();
  auto doubleClick = [&] {
    TPoint p{20, 5};
    Press(W->StatusBar, p, Qt::LeftButton, 1000);
    Release(W->StatusBar, p);
    SendMouse(W->StatusBar, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
    Release(W->StatusBar, p);
    Application->ProcessMessages();
  };
  auto panel = [&] { return W->StatusBar->Panels()->Items(0)->Text(); };
  const char* cycle[] = {"英寸", "像素", "厘米", "英寸"};
  for (const char* expected : cycle) {
    doubleClick();
    EXPECT_EQ(panel(), expected);
  }
  EXPECT_EQ(W->ReportUnits(), ruInches);
  EXPECT_EQ(W->Workspace()->GridType(), gkInch);
  EXPECT_NEAR(static_cast<double>(W->Workspace()->GridX()), 0.1 * 96, 1e-9);
  Click(W->Tab, TabCentre(W, 2));
  EXPECT_EQ(panel(), "像素");
  doubleClick();
  EXPECT_EQ(panel(), "像素");
  EXPECT_EQ(W->ReportUnits(), ruInches);
  Click(W->Tab, TabCentre(W, 1));
  EXPECT_EQ(panel(), "英寸");
}

TEST_F(DesignerWindowTest, GridStepsThatCannotServeTakeTheirDefaults) {
  AddPage("Page1");
  Open();
  W->SetGridSizes(0, -1, std::nan(""), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(W->GridSizeCm()), 0.1);
  EXPECT_DOUBLE_EQ(static_cast<double>(W->GridSizeInch()), 0.1);
  EXPECT_DOUBLE_EQ(static_cast<double>(W->GridSizePixels()), 4);
  EXPECT_DOUBLE_EQ(static_cast<double>(W->GridSizeDialog()), 4);
  EXPECT_NEAR(static_cast<double>(W->Workspace()->GridX()), 0.1 * 37.7953, 1e-9);
}

TEST_F(DesignerWindowTest, PressingAMemoSelectsItAndTheStatusBarShowsWhereItIs) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 40, 700, 80);
  auto* memo = Add<TfrxMemoView>(band, "Memo1", 37.7953, 18.89765, 94.48825, 18.89765);
  Open();
  int selections = 0;
  W->RefreshInspector = [&] { ++selections; };
  Click(W->Workspace(), OnPage(memo->AbsLeft() + 5, memo->AbsTop() + 5));
  ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{memo}));
  EXPECT_GE(selections, 1);
  EXPECT_EQ(W->PositionText(), "1.00; 0.50");
  EXPECT_EQ(W->SizeText(), "2.50; 0.50");
  EXPECT_TRUE(W->DeleteCmd->Enabled());
  // Empty paper: the page is selected again, and the size goes.
  Click(W->Workspace(), OnPage(600, 400));
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{page}));
  EXPECT_FALSE(W->DeleteCmd->Enabled());
}

// ---------------------------------------------------------------- dialog pages

TEST_F(DesignerWindowTest, ALiveButtonOnADialogPageIsSelectedNotClicked) {
  AddPage("Page1");
  auto* dialog = new TfrxDialogPage(Report.get());
  dialog->SetParent(Report.get());
  dialog->SetName("Dialog1");
  dialog->SetWidth(300);
  dialog->SetHeight(200);
  auto* button = new TClickCountingButton(dialog);
  button->SetParent(dialog);
  button->SetName("Button1");
  button->SetBounds(20, 20, 80, 24);
  Open();
  Click(W->Tab, TabCentre(W, 2));
  ASSERT_EQ(W->DesignedDialogForm(), dialog->Form());
  EXPECT_EQ(W->Workspace()->Parent(), dialog->Form());
  EXPECT_EQ(W->StatusBar->Panels()->Items(0)->Text(), "像素");
  EXPECT_EQ(W->Workspace()->GridType(), gkDialog);
  Click(button->Control(), {10, 10});
  EXPECT_EQ(button->Clicks, 0);
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{button}));
  // Back to the report page: the form is let go.
  Click(W->Tab, TabCentre(W, 1));
  EXPECT_EQ(W->DesignedDialogForm(), nullptr);
  EXPECT_EQ(dialog->Form()->Designer(), nullptr);
  EXPECT_FALSE(dialog->Form()->Visible());
  Click(button->Control(), {10, 10});
}

// A new dialog page is designed as a form: the page's form shows with the surface in it, the
// units and the inspector are pixels, the palette offers the dialog controls, and a control
// put on the form is listed by the tab order editor, which the surface's menu opens.
TEST_F(DesignerWindowTest, ANewDialogPageIsDesignedAsAFormWithItsControls) {
  AddPage("Page1");
  Open();
  W->NewDialogCmd->Execute();
  Application->ProcessMessages();
  auto* dialog = dynamic_cast<TfrxDialogPage*>(W->Page());
  ASSERT_NE(dialog, nullptr);
  TCustomForm* form = W->DesignedDialogForm();
  ASSERT_EQ(form, dialog->Form());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
  EXPECT_EQ(W->Workspace()->Parent(), form);
  EXPECT_TRUE(W->Workspace()->Visible());
  EXPECT_EQ(W->StatusBar->Panels()->Items(0)->Text(), "像素");
  TfrxObjectInspector* insp = W->InspectorForm();
  std::map<String, String> shown;
  for (int i = 0; i < insp->RowCount(); ++i)
    if (insp->RowEditor(i)) shown[insp->RowName(i)] = insp->RowEditor(i)->ValueText();
  EXPECT_EQ(shown["Width"], "300");
  EXPECT_EQ(shown["Height"], "200");

  // The palette: the dialog controls, none of the report's objects.
  std::map<String, TToolButton*> offered;
  for (TToolButton* b : W->PaletteButtons())
    if (b->Visible() && b->Tag() >= 0 && b->Tag() < ObjectRegistry().Count())
      if (TClass c = ObjectRegistry().ItemAt(static_cast<int>(b->Tag())).ObjectClass) offered[c->Name()] = b;
  for (const char* name : {"TfrxLabelControl", "TfrxEditControl", "TfrxMemoControl", "TfrxButtonControl",
                           "TfrxCheckBoxControl", "TfrxComboBoxControl"})
    EXPECT_EQ(offered.count(name), 1u) << name;
  EXPECT_EQ(offered.count("TfrxMemoView"), 0u);
  ASSERT_EQ(offered.count("TfrxButtonControl"), 1u);
  QDir().mkpath("screens");
  WidgetOf(W)->grab().toImage().save("screens/designer_with_dialog_page.png");
  WidgetOf(form)->grab().toImage().save("screens/designer_dialog_form.png");
  // Each picked in the palette, then put on the form by a click where the mouse came to.
  Click(offered["TfrxButtonControl"], {5, 5});
  Move(W->Workspace(), {40, 30});
  Click(W->Workspace(), {40, 30});
  Click(offered["TfrxEditControl"], {5, 5});
  Move(W->Workspace(), {40, 80});
  Click(W->Workspace(), {40, 80});
  Application->ProcessMessages();
  auto* button = dynamic_cast<TfrxButtonControl*>(Report->FindObject("Button1"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Parent(), dialog);
  EXPECT_EQ(button->Control()->Parent(), form);
  ASSERT_NE(Report->FindObject("Edit1"), nullptr);
  W->Repaint();
  form->Repaint();
  Application->ProcessMessages();
  QDir().mkpath("screens");
  WidgetOf(form)->grab().toImage().save("screens/designer_dialog_page.png");
  // What the person sees: the form where it lies on the screen, over the designer window.
  QImage seen = WidgetOf(W)->grab().toImage();
  {
    QPainter p(&seen);
    p.drawImage(WidgetOf(form)->mapToGlobal(QPoint()) - WidgetOf(W)->mapToGlobal(QPoint()), WidgetOf(form)->grab().toImage());
  }
  seen.save("screens/designer_with_dialog_page.png");

  // The surface's menu has the tab order, which lists the form's controls.
  std::vector<String> listed;
  TModalStep order([&](TCustomForm* f) {
    auto* editor = dynamic_cast<TfrxTabOrderEditorForm*>(f);
    ASSERT_NE(editor, nullptr);
    for (int i = 0; i < editor->ControlsLB->Items()->Count(); ++i) listed.push_back(editor->ControlsLB->Items()->Strings(i));
    editor->CancelB->Click();
  });
  bool found = false;
  mnutest::WhilePopupOpen([&](QMenu* m) {
    QAction* a = mnutest::FindEntry(m, QString::fromUtf8("Tab 次序..."));
    if (!a) return;
    found = true;
    a->trigger();
  });
  Click(W->Workspace(), {150, 150}, Qt::RightButton);
  Application->ProcessMessages();
  EXPECT_TRUE(found) << "the tab order in the surface's menu";
  EXPECT_TRUE(order.Done());
  EXPECT_EQ(listed, (std::vector<String>{"Button1: Button", "Edit1: Edit"}));
}

// The font box shows the start of the font's name: on a dialog page the page's Tahoma, whole,
// the caret at its start; a name longer than the box keeps its start in view.
TEST_F(DesignerWindowTest, TheFontBoxShowsTheStartOfTheFontsName) {
  AddPage("Page1");
  Open();
  W->NewDialogCmd->Execute();
  Application->ProcessMessages();
  ASSERT_NE(W->DesignedDialogForm(), nullptr);
  auto* line = WidgetOf(W->FontNameCB)->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(W->FontNameCB->Text(), "Tahoma");
  EXPECT_GT(line->width(), line->fontMetrics().horizontalAdvance("Tahoma") + 4) << "the box holds the name whole";
  QDir().mkpath("screens");
  WidgetOf(W->TextTB1)->grab().toImage().save("screens/designer_font_box_dialog_page.png");
  const String longName = "Microsoft Sans Serif Condensed Long Name";
  W->FontNameCB->SetText(longName);
  EXPECT_EQ(line->cursorPosition(), 0);
  EXPECT_LT(line->width(), line->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
  QImage shot = WidgetOf(W->FontNameCB)->grab().toImage();
  shot.save("screens/designer_font_box_long_name.png");
}

// The wheel over the docked inspector scrolls it by a row while the focus is on the page: the
// inspector need not take the focus first.
TEST_F(DesignerWindowTest, TheWheelOverTheInspectorScrollsItWithoutTheFocus) {
  auto* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 40, 700, 60);
  Add<TfrxMemoView>(band, "Memo1", 10, 0, 200, 20);
  Open();
  W->SetBounds(0, 0, 1000, 500);
  Application->ProcessMessages();
  TfrxObjectInspector* insp = W->InspectorForm();
  ASSERT_GT(insp->RowCount() * insp->RowHeight(), insp->Box->ClientHeight()) << "more rows than the box shows";
  W->ScrollBox->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(insp->ContainsControl(FindControl(GetFocus())));
  const int before = insp->Box->VertScrollBar()->Position();
  const int pageBefore = W->ScrollBox->VertScrollBar()->Position();
  TPoint s = insp->PB->ClientToScreen({40, 40});
  QWheelEvent wheel(QPointF(40, 40), QPointF(s.X, s.Y), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(WidgetOf(insp->InnerPanel), &wheel);
  Application->ProcessMessages();
  EXPECT_EQ(insp->Box->VertScrollBar()->Position(), before + insp->RowHeight()) << "one row down";
  EXPECT_EQ(W->ScrollBox->VertScrollBar()->Position(), pageBefore) << "the page stays";
  EXPECT_FALSE(insp->ContainsControl(FindControl(GetFocus()))) << "the focus stays on the page";
}

// The report wizard is modal over the designer: while it is up the designer's close box does
// nothing and the window manager keeps the wizard above the designer; the designer goes on
// once the wizard has closed.
TEST_F(DesignerWindowTest, TheReportWizardIsModalOverTheDesignerWindow) {
  AddPage("Page1");
  bool newItemUp = false, wizardUp = false, designerStayed = false, wizardStayed = false;
  QWindow *owner = nullptr, *designerWindow = nullptr;
  RunDesigner([&](TfrxDesignerForm* d) {
    TTimer steps(nullptr);
    steps.SetInterval(10);
    steps.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      for (int i = 0; Screen && i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (!f->Visible() || !f->FormState().Contains(fsModal)) continue;
        if (auto* n = dynamic_cast<TfrxNewItemForm*>(f); n && !newItemUp) {
          newItemUp = true;
          n->ItemsLB->SetItemIndex(n->ItemsLB->Items()->IndexOf("标准报表向导"));
          n->OkB->Click();
        } else if (auto* w = dynamic_cast<TfrxStdWizardForm*>(f); w && !wizardUp) {
          wizardUp = true;
          owner = WidgetOf(w)->windowHandle() ? WidgetOf(w)->windowHandle()->transientParent() : nullptr;
          designerWindow = WidgetOf(d)->windowHandle();
          // The window manager's close button of the designer.
          QCloseEvent close;
          QApplication::sendEvent(WidgetOf(d), &close);
          Application->ProcessMessages();
          designerStayed = d->Visible() && !d->Closed();
          wizardStayed = w->Visible() && w->FormState().Contains(fsModal);
          w->SetModalResult(mrCancel);
        }
      }
    }));
    d->NewItemCmd->Execute();
    steps.SetEnabled(false);
  });
  EXPECT_TRUE(newItemUp);
  EXPECT_TRUE(wizardUp);
  EXPECT_TRUE(designerStayed) << "the designer waits for its wizard";
  EXPECT_TRUE(wizardStayed) << "no wizard is left orphaned";
  EXPECT_NE(owner, nullptr);
  EXPECT_EQ(owner, designerWindow) << "the wizard is kept above the designer";
}

// The inspector opens wide enough for what it shows: each name of the page's rows whole in the
// name column, and each value beside it in the value column, whatever width the stored layout
// gave it for another font.
TEST_F(DesignerWindowTest, TheInspectorOpensWideEnoughForItsNamesAndValues) {
  AddPage("Page1");
  Open();
  TfrxObjectInspector* insp = W->InspectorForm();
  ASSERT_GT(insp->RowCount(), 10);
  TCanvas* c = insp->PB->Canvas();
  for (int i = 0; i < insp->RowCount(); ++i) {
    if (insp->RowLevel(i) != 0) continue;
    const String name = insp->RowName(i);
    c->Font()->Assign(insp->Font());
    if (name == "Name") c->Font()->SetStyle({fsBold});
    EXPECT_LE(13 + c->TextWidth(name), insp->NameColumnWidth()) << name;
    c->Font()->Assign(insp->Font());
    TfrxPropertyEditor* ed = insp->RowEditor(i);
    if (!ed) continue;
    const TfrxPropertyTraits traits = ed->Traits();
    const int buttons = (traits.Contains(TraitDialog) ? 15 : 0) + (traits.Contains(TraitValueList) ? 15 : 0);
    const String value = ed->ValueText();
    if (c->TextWidth(value) > 150) continue;  // a long value is cut
    // The value as the edit box shows it on its row: its text and a margin each side.
    EXPECT_LE(c->TextWidth(value) + 8 + buttons, insp->PB->Width() - insp->NameColumnWidth()) << name << " = " << value;
  }
  Application->ProcessMessages();
  QDir().mkpath("screens");
  WidgetOf(insp)->grab().toImage().save("screens/designer_inspector.png");
}

// ---------------------------------------------------------------- for a person

TEST_F(DesignerWindowTest, TheWindowWithASmallReportIsSavedAsAPicture) {
  TfrxReportPage* page = AddPage("Page1");
  auto* title = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 718, 40);
  auto* t = Add<TfrxMemoView>(title, "Memo1", 200, 8, 300, 24);
  t->SetText("合同一览表");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 80, 718, 30);
  auto* m = Add<TfrxMemoView>(band, "Memo2", 10, 5, 160, 20);
  m->SetText("[项目名称]");
  Open();
  Click(W->Workspace(), OnPage(m->AbsLeft() + 5, m->AbsTop() + 5));
  W->Repaint();
  Application->ProcessMessages();
  QImage img = WidgetOf(W)->grab().toImage();
  QDir().mkpath("screens");
  ASSERT_TRUE(img.save("screens/designer_window.png"));
  // The paper is white where the grey scroll box shows around it.
  auto pixelAt = [&](TControl* c, TPoint p) {
    TPoint s = c->ClientToScreen(p);
    QPoint local = WidgetOf(W)->mapFromGlobal(QPoint(s.X, s.Y));
    return img.pixel(local) & 0xFFFFFF;
  };
  EXPECT_EQ(pixelAt(W->Workspace()->MarginsPanel(), {3, 3}), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(W->ScrollBox, {3, 3}), 0x808080u);
}

// Every button of the standard tool bar and of the palette shows its picture inside its bar:
// the face holds drawn pixels, and none of the strips' background colour leaks through the mask.
// The formatting and alignment bars show their groups apart, a drawn separator between each
// two groups and nowhere else.
TEST_F(DesignerWindowTest, ToolBarAndPaletteButtonsShowTheirPicturesAndTheFormattingBarsTheirGroups) {
  AddPage("Page1");
  Open();
  W->AlignTB->SetShown(true);  // hidden in the default layout
  W->Repaint();
  Application->ProcessMessages();
  QImage img = WidgetOf(W)->grab().toImage();
  QDir().mkpath("screens");
  ASSERT_TRUE(img.save("screens/designer_tool_bars.png"));
  const COLORREF face = ColorToRGB(clBtnFace);
  const QRgb faceRgb = qRgb(GetRValue(face), GetGValue(face), GetBValue(face));
  const QRgb stripBackground = qRgb(0, 128, 128);
  for (TToolBar* bar : {W->StandardTB1, W->ObjectsTB1}) {
    TRect client = bar->ClientRect();
    int shown = 0;
    for (int i = 0; i < bar->ControlCount(); ++i) {
      auto* b = dynamic_cast<TToolButton*>(bar->Controls(i));
      if (!b || !b->Visible() || b->IsSeparator() || b->Down()) continue;
      SCOPED_TRACE(static_cast<TComponent*>(b)->Name() + " " + b->Hint());
      EXPECT_GE(b->ImageIndex(), 0);
      TRect r = b->BoundsRect();
      // A button pushed out of its bar shows nothing.
      r = {std::max(r.Left, client.Left), std::max(r.Top, client.Top), std::min(r.Right, client.Right),
           std::min(r.Bottom, client.Bottom)};
      TPoint origin = bar->ClientToScreen({0, 0});
      QPoint at = WidgetOf(W)->mapFromGlobal(QPoint(origin.X, origin.Y));
      int drawn = 0, leaked = 0;
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
          QRgb px = img.pixel(at.x() + x, at.y() + y) | 0xFF000000;
          drawn += px != faceRgb;
          leaked += px == stripBackground;
        }
      EXPECT_GE(drawn, 12);
      EXPECT_EQ(leaked, 0);
      ++shown;
    }
    EXPECT_GE(shown, 6) << bar->Name();
  }

  struct Groups {
    TToolBar* Bar;
    const char* Shown;  // the bar's controls from left to right, "|" for a separator
  };
  const Groups bars[] = {
      {W->TextTB1, "StyleCB FontNameCB FontSizeCB BoldB ItalicB UnderlineB | FontB FontColorB HighlightB RotateB | "
                   "TextAlignLeftB TextAlignCenterB TextAlignRightB TextAlignBlockB | "
                   "TextAlignTopB TextAlignMiddleB TextAlignBottomB"},
      {W->FrameTB1, "FrameTopB FrameBottomB FrameLeftB FrameRightB | FrameAllB FrameNoB ShadowB | "
                    "FillColorB FrameColorB FrameStyleB FrameWidthCB"},
      {W->AlignTB1, "AlignLeftsB AlignHorzCentersB AlignRightsB | AlignTopsB AlignVertCentersB AlignBottomsB | "
                    "SpaceHorzB SpaceVertB | CenterHorzB CenterVertB | SameWidthB SameHeightB"},
  };
  const COLORREF shadow = ColorToRGB(clBtnShadow);
  const QRgb shadowRgb = qRgb(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow));
  for (const Groups& g : bars) {
    SCOPED_TRACE(g.Bar->Name());
    std::vector<TControl*> shown;
    for (int i = 0; i < g.Bar->ControlCount(); ++i)
      if (g.Bar->Controls(i)->Visible()) shown.push_back(g.Bar->Controls(i));
    std::stable_sort(shown.begin(), shown.end(), [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    String order;
    // The bar by itself, without the dock around it.
    QImage barImg = WidgetOf(g.Bar)->grab().toImage();
    TPoint origin = g.Bar->ClientToScreen({0, 0});
    QPoint at = WidgetOf(g.Bar)->mapFromGlobal(QPoint(origin.X, origin.Y));
    for (TControl* c : shown) {
      auto* b = dynamic_cast<TToolButton*>(c);
      const bool separator = b && b->IsSeparator();
      order += String(order.empty() ? "" : " ") + (separator ? String("|") : static_cast<TComponent*>(c)->Name());
      if (!separator) continue;
      // The separator's groove: a column of the shadow colour down the middle of its gap.
      TRect r = c->BoundsRect();
      int groove = 0;
      for (int x = r.Left; x < r.Right; ++x) {
        int run = 0;
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y) run += (barImg.pixel(at.x() + x, at.y() + y) | 0xFF000000) == shadowRgb;
        groove = std::max(groove, run);
      }
      EXPECT_GE(groove, r.Height() - 6) << "separator at " << r.Left;
    }
    EXPECT_EQ(order, g.Shown);
  }
}

// ---------------------------------------------------------------- asking for expressions

TEST_F(DesignerWindowTest, AnExpressionAskedOfTheWindowIsEditedInTheExpressionDialog) {
  AddPage("Page1");
  Open();
  struct Case {
    const char* Typed;
    bool Ok;
    const char* Answer;
  };
  const Case cases[] = {{"<Set.\"F\"> + 1", true, "<Set.\"F\"> + 1"}, {"2", false, ""}};
  for (const Case& c : cases) {
    String shown;
    report_test::TModalStep step([&](TCustomForm* f) {
      auto* d = dynamic_cast<TfrxExprEditorForm*>(f);
      ASSERT_NE(d, nullptr);
      shown = d->ExprMemo->Text();
      d->ExprMemo->SetText(c.Typed);
      (c.Ok ? d->OkB : d->CancelB)->Click();
    });
    String expression = "start";
    EXPECT_EQ(W->AskExpression(expression), c.Ok);
    EXPECT_EQ(shown, "start");
    EXPECT_EQ(expression, c.Answer);
  }
}

// ---------------------------------------------------------------- the report tree

TEST_F(DesignerWindowTest, TheReportTreeFollowsChangesChoosesObjectsAndDeletesThroughTheSurface) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band = Add<TfrxMasterData>(page, "MasterData1", 0, 20, 700, 40);
  Add<TfrxMemoView>(band, "Memo1", 10, 0, 100, 18);
  Open();
  TfrxReportTreeForm* tree = W->ReportTreeForm();
  ASSERT_NE(tree, nullptr);
  tree->Show();
  Application->ProcessMessages();
  auto texts = [&] {
    std::vector<String> t;
    for (int i = 0; i < tree->Tree->Items()->Count(); ++i) t.push_back(tree->Tree->Items()->Item(i)->Text());
    return t;
  };
  EXPECT_EQ(texts(), (std::vector<String>{"Report", "Page1", "MasterData1", "Memo1"}));
  // A click on the band's node selects it on the surface.
  TTreeNode* node = tree->Tree->Items()->Item(2);
  TRect r = node->DisplayRect(true);
  guitest::Click(tree->Tree, TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{band}));
  EXPECT_EQ(W->Workspace()->SelectedCount(), 1);
  // A change elsewhere rebuilds the tree.
  Add<TfrxMemoView>(band, "Memo2", 120, 0, 100, 18);
  W->FlagModified(true);
  EXPECT_EQ(texts(), (std::vector<String>{"Report", "Page1", "MasterData1", "Memo1", "Memo2"}));
  EXPECT_EQ(tree->Tree->Selected()->Text(), "MasterData1");
  // Delete in the tree deletes the selection through the surface.
  tree->Tree->SetFocus();
  guitest::TypeKey(Qt::Key_Delete);
  Application->ProcessMessages();
  EXPECT_EQ(page->FindObject("MasterData1"), nullptr);
  EXPECT_EQ(texts(), (std::vector<String>{"Report", "Page1"}));
}

// The tree keeps its nodes through changes that leave the objects' names and places alone, so
// each step here must show up in it: a missed rename, delete, move or undo leaves old lines.
TEST_F(DesignerWindowTest, TheReportTreeFollowsRenamesDeletesMovesAndUndoAndKeepsItsNodesOtherwise) {
  TfrxReportPage* page = AddPage("Page1");
  auto* band1 = Add<TfrxMasterData>(page, "MasterData1", 0, 20, 700, 40);
  auto* band2 = Add<TfrxMasterData>(page, "MasterData2", 0, 80, 700, 40);
  auto* memo1 = Add<TfrxMemoView>(band1, "Memo1", 10, 0, 100, 18);
  auto* memo2 = Add<TfrxMemoView>(band1, "Memo2", 120, 0, 100, 18);
  Open();
  TfrxReportTreeForm* tree = W->ReportTreeForm();
  ASSERT_NE(tree, nullptr);
  tree->Show();
  Application->ProcessMessages();
  auto lines = [&] {
    std::vector<String> t;
    for (int i = 0; i < tree->Tree->Items()->Count(); ++i) {
      TTreeNode* n = tree->Tree->Items()->Item(i);
      t.push_back(String(std::size_t(n->Level()) * 2, ' ') + n->Text());
    }
    return t;
  };
  auto nodes = [&] {
    std::vector<TTreeNode*> n;
    for (int i = 0; i < tree->Tree->Items()->Count(); ++i) n.push_back(tree->Tree->Items()->Item(i));
    return n;
  };
  ASSERT_EQ(lines(), (std::vector<String>{"Report", "  Page1", "    MasterData1", "      Memo1", "      Memo2",
                                          "    MasterData2"}));

  // A change of size keeps every node; choosing another object only moves the tree's selection.
  const std::vector<TTreeNode*> before = nodes();
  memo1->SetWidth(150);
  W->FlagModified(true);
  W->SelectedObjects() = {memo2};
  W->NotifySelectionChanged(nullptr);
  EXPECT_EQ(nodes(), before);
  ASSERT_NE(tree->Tree->Selected(), nullptr);
  EXPECT_EQ(tree->Tree->Selected()->Text(), "Memo2");

  struct Step {
    const char* What;
    std::function<void()> Do;
    std::vector<String> Expect;
  };
  const Step steps[] = {
      {"rename", [&] { memo1->SetName("Total"); W->FlagModified(true); },
       {"Report", "  Page1", "    MasterData1", "      Total", "      Memo2", "    MasterData2"}},
      // The last child of one band becomes the only child of the next: same order, other parent.
      {"move between bands", [&] { memo2->SetParent(band2); W->FlagModified(true); },
       {"Report", "  Page1", "    MasterData1", "      Total", "    MasterData2", "      Memo2"}},
      {"delete on the surface",
       [&] {
         W->SelectedObjects() = {memo1};
         W->NotifySelectionChanged(nullptr);
         W->Workspace()->SetFocus();
         guitest::TypeKey(Qt::Key_Delete);
         Application->ProcessMessages();
       },
       {"Report", "  Page1", "    MasterData1", "    MasterData2", "      Memo2"}},
      {"undo of the delete",
       [&] {
         W->UndoCmd->Execute();
         Application->ProcessMessages();
       },
       {"Report", "  Page1", "    MasterData1", "      Total", "    MasterData2", "      Memo2"}},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(lines(), s.Expect) << s.What;
  }
}

// ---------------------------------------------------------------- event handlers

// A double click on an event in the inspector of the designer window writes the handler's stub
// into the code page, shows it with the caret in its body, and the report keeps it: in its
// script, in the saved file, and in a run.
TEST_F(DesignerWindowTest, TheEventEditorWritesTheHandlerIntoTheCodePageTheFileAndTheRun) {
  TfrxReportPage* page = AddPage("Page1");
  auto* title = Add<TfrxReportTitle>(page, "ReportTitle1", 0, 0, 718, 40);
  auto* memo = Add<TfrxMemoView>(title, "Memo1", 10, 5, 300, 20);
  memo->SetText("as designed");
  Report->ScriptText()->SetText("begin\r\n\r\nend.\r\n");
  Open();
  Click(W->Workspace(), OnPage(memo->AbsLeft() + 5, memo->AbsTop() + 5));
  ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{memo}));
  TfrxObjectInspector* insp = W->InspectorForm();
  insp->Tab->SetTabIndex(1);
  insp->Tab->OnChange(insp->Tab);
  int row = -1;
  for (int i = 0; i < insp->RowCount(); ++i)
    if (insp->RowName(i) == "OnBeforePrint") row = i;
  ASSERT_GE(row, 0);
  const int y = row * insp->RowHeight() + insp->RowHeight() / 2;
  Click(insp->PB, TPoint{insp->NameColumnWidth() - 8, y});
  Click(insp->Edit1, TPoint{5, 5});  // the second press of a double click

  EXPECT_EQ(memo->OnBeforePrint(), "Memo1OnBeforePrint");
  EXPECT_EQ(W->Page(), nullptr) << "the code page is shown";
  EXPECT_TRUE(W->CodePanel->Visible());
  TStrings* code = W->CodeWindow()->GetTrimmedLines();
  EXPECT_EQ(code->Text(),
            "procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n\r\nend;\r\n\r\nbegin\r\n\r\nend.\r\n");
  EXPECT_EQ(W->CodeWindow()->CaretPos(), (TPoint{3, 3})) << "in the body, two blanks in";
  EXPECT_EQ(Report->ScriptText()->Text(), code->Text()) << "the report has the script the page shows";

  // What the user types into the body runs with the report; the saved file has it all.
  W->CodeWindow()->ReplaceSelection("Memo1.Text := 'set by the handler';");
  Click(W->Tab, TabCentre(W, 1));
  TempFolder dir;
  Report->SetFileName(dir / "handler.fr3");
  W->SaveCmd->Execute();
  const String saved = dir.Read("handler.fr3");
  EXPECT_NE(saved.find("OnBeforePrint=\"Memo1OnBeforePrint\""), String::npos) << saved;
  EXPECT_NE(saved.find("procedure Memo1OnBeforePrint(Sender: TfrxComponent);"), String::npos) << saved;
  TfrxReport loaded(nullptr);
  ASSERT_TRUE(loaded.LoadFromFile(dir / "handler.fr3"));
  ASSERT_TRUE(loaded.Prepare()) << loaded.Errors()->Text();
  TfrxReportPage* out = static_cast<TfrxPreviewPages*>(loaded.PreviewPages())->GetPage(0);
  String shown;
  for (int i = 0; i < out->ObjectCount(); ++i)
    for (int k = 0; k < out->Objects(i)->ObjectCount(); ++k)
      if (auto* m = dynamic_cast<TfrxMemoView*>(out->Objects(i)->Objects(k))) shown += m->Text();
  EXPECT_EQ(shown, "set by the handler");

  // A second double click only goes to the handler.
  Click(W->Workspace(), OnPage(memo->AbsLeft() + 5, memo->AbsTop() + 5));
  ASSERT_EQ(insp->RowName(row), "OnBeforePrint");
  Click(insp->PB, TPoint{insp->NameColumnWidth() - 8, y});
  Click(insp->Edit1, TPoint{5, 5});
  EXPECT_EQ(W->CodeWindow()->GetTrimmedLines()->Text(), Report->ScriptText()->Text());
  EXPECT_EQ(W->CodeWindow()->CaretPos(), (TPoint{1, 3}));
}

// ---------------------------------------------------------------- keyboard

TEST_F(DesignerWindowTest, AltWithTheFileMenusLetterOpensTheFileMenu) {
  Open();
  W->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(IsAccel(U'f', W->FileMenu->Caption())) << W->FileMenu->Caption();
  guitest::SendKey(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  guitest::TypeKey(Qt::Key_F, Qt::AltModifier, "f");
  guitest::SendKey(QEvent::KeyRelease, Qt::Key_Alt);
  Application->ProcessMessages();
  QMenuBar* bar = W->MainMenu->MenuBar();
  ASSERT_NE(bar, nullptr);
  QAction* open = bar->activeAction();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open, bar->actions().value(0)) << "the first menu, 文件";
  ASSERT_NE(open->menu(), nullptr);
  EXPECT_TRUE(open->menu()->isVisible());
  open->menu()->close();
  Application->ProcessMessages();
}
