// The designer's wheel, rulers, dialog placement and keys on a real desktop: the wheel turned
// and the keys pressed through the X server, what moved read from the controls and from the
// screen's pixels.
#include "DesignerDesktopFixture.h"
#include "TempFolder.h"

#include "core/SysUtils.h"
#include "gui/Clipbrd.h"
#include "gui/Timers.h"
#include "gui/TreeView.h"
#include "gui/WinScroll.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/designer/window/frxReportTree.h"
#include "report/model/frxMemoView.h"

#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

using namespace designer_desktop;

namespace {

constexpr double kPixelsPerCm = 37.7953;
// X key symbols.
constexpr std::uint32_t kCtrlKey = 0xFFE3;
constexpr std::uint32_t KeySymOf(char Letter) { return static_cast<std::uint32_t>(Letter - 'A' + 'a'); }

// The wheel turned by notches (negative: down) with the pointer at P.
void WheelAt(TPoint P, int Notches) {
  MoveTo(P);
  xdesktop::TurnWheel(Notches);
}

// What Check answers once it holds, or its last answer after five seconds: the screen and the
// controls are read again while the events the input caused are handled.
::testing::AssertionResult Eventually(const std::function<::testing::AssertionResult()>& Check) {
  ::testing::AssertionResult last = Check();
  WaitFor(
      [&] {
        last = Check();
        return static_cast<bool>(last);
      },
      5000);
  return last;
}

// Runs of lines holding dark pixels across a strip of the screen, as (first, last) screen
// coordinates along it: Along is the strip's length, Across the span of lines checked.
std::vector<std::pair<int, int>> DarkRuns(const QImage& Shot, bool Vertical, int Along0, int Length, int Across0,
                                          int Across1, int Darkest = 110) {
  std::vector<std::pair<int, int>> runs;
  for (int a = Along0; a < Along0 + Length; ++a) {
    bool dark = false;
    for (int c = Across0; c <= Across1 && !dark; ++c) {
      QPoint p = Vertical ? QPoint(c, a) : QPoint(a, c);
      dark = Shot.rect().contains(p) && qGray(Shot.pixel(p)) < Darkest;
    }
    if (!dark) continue;
    if (!runs.empty() && runs.back().second == a - 1) runs.back().second = a;
    else runs.push_back({a, a});
  }
  return runs;
}

// The middles of the numbers a ruler shows, on the screen along its length. A tick is a line
// one pixel thick across the ruler; a number spans several lines, its digits a few pixels
// apart at most.
std::vector<int> RulerLabels(const QImage& Shot, TfrxRuler* Ruler, bool Vertical) {
  TPoint o = Ruler->ClientToScreen({0, 0});
  const int along0 = Vertical ? o.Y : o.X, across0 = Vertical ? o.X : o.Y;
  const int length = Vertical ? Ruler->Height() : Ruler->Width(), across = Vertical ? Ruler->Width() : Ruler->Height();
  std::vector<std::pair<int, int>> numbers;
  for (auto run : DarkRuns(Shot, Vertical, along0, length, across0 + 3, across0 + across - 6)) {
    if (run.second - run.first < 1) continue;  // a tick
    if (!numbers.empty() && run.first - numbers.back().second <= 3) numbers.back().second = run.second;
    else numbers.push_back(run);
  }
  std::vector<int> middles;
  for (auto [first, last] : numbers)
    if (last - first >= 2) middles.push_back((first + last + 1) / 2);
  return middles;
}

// Each number of the ruler stands beside one of the marks and each mark within its reach has a
// number beside it (Slack pixels apart at most); the marks are screen coordinates, and the
// ruler shows First to Last of them (a number cut by either end is left out).
::testing::AssertionResult NumbersBesideMarks(const std::vector<int>& Labels, const std::vector<int>& Marks, int First,
                                              int Last, int Slack = 2) {
  auto near = [&](int v, const std::vector<int>& in) {
    return std::any_of(in.begin(), in.end(), [&](int x) { return std::abs(x - v) <= Slack; });
  };
  std::string out;
  for (int l : Labels)
    if (l >= First + 6 && l <= Last - 6 && !near(l, Marks)) out += " number at " + std::to_string(l) + " beside no mark;";
  for (int m : Marks)
    if (m >= First + 6 && m <= Last - 6 && !near(m, Labels)) out += " mark at " + std::to_string(m) + " without its number;";
  if (Labels.empty()) out += " no numbers;";
  if (out.empty()) return ::testing::AssertionSuccess();
  std::string all = " numbers:";
  for (int l : Labels) all += " " + std::to_string(l);
  all += "; marks:";
  for (int m : Marks) all += " " + std::to_string(m);
  return ::testing::AssertionFailure() << out << all;
}

// ---------------------------------------------------------------- the wheel and the rulers

// A report page with a line every centimetre down the page: the top edges of text objects
// 1 cm apart, framed on top only, which the page draws as black lines.
class DesignerPageInputTest : public DesignerDesktopTest {
protected:
  void BuildReport() override {
    TfrxReportPage* page = AddReportPage("Page1");
    for (int k = 1; k <= 26; ++k) {
      auto* m = new TfrxMemoView(page);
      m->SetParent(page);
      m->SetName("Mark" + IntToStr(k));
      m->SetBounds(2 * kPixelsPerCm, k * kPixelsPerCm, 3 * kPixelsPerCm, 0.4 * kPixelsPerCm);
      m->Frame()->SetTyp(TfrxFrameTypes{ftTop});
      m->Frame()->SetColor(clBlack);
    }
  }
  void SetUp() override {
    DesignerDesktopTest::SetUp();
    W->SetShowGrid(false);
  }
  // The screen rows of the marks drawn in the page area now.
  std::vector<int> MarkRows(const QImage& Shot) {
    TPoint column = W->Workspace()->ClientToScreen({static_cast<int>(std::lround(3 * kPixelsPerCm * W->Scale())), 0});
    TPoint top = W->ScrollBox->ClientToScreen({0, 0});
    std::vector<int> rows;
    for (auto [first, last] : DarkRuns(Shot, true, top.Y, W->ScrollBox->ClientHeight(), column.X, column.X, 60))
      rows.push_back(first);
    return rows;
  }
  ::testing::AssertionResult RulerBesideMarks() {
    QImage shot = xdesktop::Screenshot();
    TPoint top = W->ScrollBox->ClientToScreen({0, 0});
    return NumbersBesideMarks(RulerLabels(shot, W->LeftRuler, true), MarkRows(shot), top.Y,
                              top.Y + W->ScrollBox->ClientHeight());
  }
  int PageScroll() { return W->ScrollBox->VertScrollBar()->Position(); }
};

// The vertical ruler follows the page as it scrolls, by the wheel and by the scroll bar's
// arrow: its numbers stand beside the centimetre marks drawn on the page, before and after.
TEST_F(DesignerPageInputTest, TheVerticalRulerFollowsThePageScrolledByTheWheelOrTheArrow) {
  ASSERT_DOUBLE_EQ(W->Scale(), 0.75);
  ClickAt(W->ScrollBox->ClientToScreen({W->ScrollBox->ClientWidth() - 20, 20}));
  ASSERT_EQ(PageScroll(), 0);
  ASSERT_TRUE(WaitFor([&] { return MarkRows(xdesktop::Screenshot()).size() >= 10; })) << "the marks show";
  EXPECT_TRUE(Eventually([&] { return RulerBesideMarks(); })) << "before scrolling";

  WheelAt(Centre(W->ScrollBox), -3);
  ASSERT_TRUE(WaitFor([&] { return PageScroll() == 3 * 16; })) << "16 pixels a notch, not " << PageScroll();
  EXPECT_TRUE(Eventually([&] { return RulerBesideMarks(); })) << "after three notches of the wheel";
  xdesktop::SaveScreenshot("designer_ruler_after_wheel");

  SCROLLBARINFO bar;
  ASSERT_TRUE(GetScrollBarInfo(W->ScrollBox->Handle(), OBJID_VSCROLL, &bar));
  const TPoint arrow{(bar.rcScrollBar.Left + bar.rcScrollBar.Right) / 2, bar.rcScrollBar.Bottom - bar.dxyLineButton / 2};
  const int before = PageScroll();
  const int step = W->ScrollBox->VertScrollBar()->Increment();
  for (int i = 0; i < 3; ++i) ClickAt(arrow);
  ASSERT_TRUE(WaitFor([&] { return PageScroll() == before + 3 * step; })) << "the arrow scrolls down";
  EXPECT_TRUE(Eventually([&] { return RulerBesideMarks(); })) << "after three clicks on the arrow";
  xdesktop::SaveScreenshot("designer_ruler_after_arrow");
}

// The wheel scrolls what is under the mouse: the report tree, right after a click on one of
// its nodes and with the focus on the page, and the page while the inspector has the focus;
// nothing else moves.
TEST_F(DesignerPageInputTest, TheWheelScrollsTheReportTreeOrThePageUnderTheMouse) {
  TfrxReportTreeForm* treeForm = W->ReportTreeForm();
  ASSERT_NE(treeForm, nullptr);
  TTreeView* tree = treeForm->Tree;
  ASSERT_TRUE(tree->Visible() && treeForm->Visible());
  ASSERT_TRUE(tree->CanScrollByWheel()) << "more nodes than the tree shows";
  TfrxObjectInspector* insp = W->InspectorForm();
  auto treeTop = [&] { return GetScrollPos(tree->Handle(), SB_VERT); };
  auto inspectorTop = [&] { return insp->Box->VertScrollBar()->Position(); };

  // A click on the third node shown chooses its object.
  TTreeNode* node = tree->TopItem()->GetNextVisible()->GetNextVisible();
  const String chosen = node->Text();
  TRect r = node->DisplayRect(true);
  ClickAt(tree->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
  ASSERT_TRUE(WaitFor([&] { return W->SelectedObjects().size() == 1 && W->SelectedObjects().front()->Name() == chosen; }));
  ASSERT_TRUE(treeForm->ContainsControl(FindControl(GetFocus())));
  const int top = treeTop(), pageBefore = PageScroll();
  WheelAt(Centre(tree), -1);
  EXPECT_TRUE(WaitFor([&] { return treeTop() == top + 3; })) << "three rows a notch after a click on a node, not "
                                                             << treeTop() - top;
  EXPECT_EQ(PageScroll(), pageBefore) << "the page stays";

  // A click on the page's paper, away from the marks.
  ClickAt(W->Workspace()->ClientToScreen({static_cast<int>(7 * kPixelsPerCm * W->Scale()), 40}));
  ASSERT_TRUE(WaitFor([&] { return !treeForm->ContainsControl(FindControl(GetFocus())); }));
  const int pageChosen = treeTop();  // the tree shows the page's node on top
  WheelAt(Centre(tree), -1);
  EXPECT_TRUE(WaitFor([&] { return treeTop() == pageChosen + 3; })) << "with the focus on the page, not "
                                                                    << treeTop() - pageChosen;
  EXPECT_EQ(PageScroll(), pageBefore);
  xdesktop::SaveScreenshot("designer_wheel_over_tree");

  // A value of the inspector in editing; then the wheel over the page.
  ClickAt(insp->PB->ClientToScreen({insp->NameColumnWidth() + 20, insp->RowHeight() * 3 / 2}));
  ASSERT_TRUE(WaitFor([&] { return insp->ContainsControl(FindControl(GetFocus())); })) << "the inspector has the focus";
  const int inspFocused = inspectorTop(), treeNow = treeTop();
  WheelAt(Centre(W->ScrollBox), -2);
  EXPECT_TRUE(WaitFor([&] { return PageScroll() == pageBefore + 2 * 16; })) << "the page scrolls under the mouse";
  EXPECT_EQ(inspectorTop(), inspFocused) << "the inspector stays";
  EXPECT_EQ(treeTop(), treeNow);
  EXPECT_TRUE(insp->ContainsControl(FindControl(GetFocus()))) << "the focus stays in the inspector";
  xdesktop::SaveScreenshot("designer_wheel_over_page_inspector_focused");
}

// ---------------------------------------------------------------- dialog pages

// A report page and a dialog page with two buttons, the report saved in a file of its own.
class DesignerDialogInputTest : public DesignerDesktopTest {
protected:
  void BuildReport() override {
    AddReportPage("Page1");
    Dialog = new TfrxDialogPage(Report.get());
    Dialog->SetParent(Report.get());
    Dialog->SetName("DialogPage1");
    // Where the form covers neither ruler.
    Dialog->SetBounds(420, 260, 300, 220);
    for (int i = 1; i <= 2; ++i) {
      auto* b = new TfrxButtonControl(Dialog);
      b->SetParent(Dialog);
      b->SetName("Button" + IntToStr(i));
      b->SetBounds(24 + 100 * (i - 1), 40, 75, 25);
    }
    Report->SetFileName(Folder.Path() + "dialog.fr3");
  }
  // The dialog page's tab; its form, shown and managed.
  TCustomForm* OpenDialogTab() {
    ClickAt(TabCentre(2));
    TCustomForm* form = W->DesignedDialogForm();
    return form && Active(form) ? form : nullptr;
  }
  // The form managed and made the active window, so the keys go to it.
  bool Active(TCustomForm* Form) {
    return Managed(Form) && WaitFor([&] { return xdesktop::ActiveWindow() == XOf(Form); });
  }
  std::vector<String> DialogObjects() {
    std::vector<String> names;
    if (auto* page = dynamic_cast<TfrxDialogPage*>(Report->FindObject("DialogPage1")))
      for (int i = 0; i < page->ObjectCount(); ++i) names.push_back(page->Objects(i)->Name());
    return names;
  }
  std::vector<String> Selected() {
    std::vector<String> names;
    for (TfrxComponent* c : W->SelectedObjects()) names.push_back(c->Name());
    return names;
  }
  void CtrlKey(char Letter) { xdesktop::TypeKey(KeySymOf(Letter), {kCtrlKey}); }

  TempFolder Folder;
  TfrxDialogPage* Dialog = nullptr;
};

// On a dialog page the rulers count pixels of the form at 100 %, from its client area's
// corner, wherever the form lies: moved by its title bar, they follow it.
TEST_F(DesignerDialogInputTest, TheRulersMeasureTheDialogFormAtFullSizeFromItsCorner) {
  TCustomForm* form = OpenDialogTab();
  ASSERT_NE(form, nullptr);
  auto besideTheForm = [&]() -> ::testing::AssertionResult {
    TPoint corner = W->Workspace()->ClientToScreen({0, 0});
    QImage shot = xdesktop::Screenshot();
    TPoint ruler = W->TopRuler->ClientToScreen({0, 0});
    TPoint side = W->LeftRuler->ClientToScreen({0, 0});
    std::vector<int> columns, rows;
    for (int k = 1; k <= 12; ++k) {
      columns.push_back(corner.X + 100 * k);
      rows.push_back(corner.Y + 100 * k + 1);
    }
    auto across = NumbersBesideMarks(RulerLabels(shot, W->TopRuler, false), columns,
                                     W->ScrollBox->ClientToScreen({0, 0}).X, ruler.X + W->TopRuler->Width());
    if (!across) return across << " (top ruler)";
    auto down = NumbersBesideMarks(RulerLabels(shot, W->LeftRuler, true), rows, side.Y, side.Y + W->LeftRuler->Height());
    if (!down) return down << " (left ruler)";
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(Eventually(besideTheForm)) << "the form where it was designed";
  xdesktop::SaveScreenshot("designer_dialog_rulers");

  QRect frame = WidgetOf(form)->frameGeometry();
  QRect client = WidgetOf(form)->geometry();
  const TPoint title{frame.center().x(), (frame.top() + client.top()) / 2};
  DragTo(title, {title.X + 180, title.Y + 90});
  ASSERT_TRUE(WaitFor([&] { return WidgetOf(form)->frameGeometry().topLeft() == frame.topLeft() + QPoint(180, 90); }))
      << "the window manager moved the form";
  EXPECT_TRUE(Eventually(besideTheForm)) << "the form moved by its title bar";
  xdesktop::SaveScreenshot("designer_dialog_rulers_moved");
}

// A page set to the screen's centre shows its dialog centred in the preview, in one place
// whichever tab the preview starts from: the dialog page's (where the form stands at its
// designed place, well off the centre), a report page's or the code's. A page placed where it
// was designed shows its dialog there from every tab.
TEST_F(DesignerDialogInputTest, ThePreviewShowsTheDialogInOnePlaceFromEveryTab) {
  ASSERT_EQ(Dialog->Position(), poScreenCenter);
  // The dialog as the window manager shows it in the run: its frame, once managed.
  auto previewDialogFrame = [&](const std::string& Shot) -> std::optional<QRect> {
    std::optional<QRect> frame;
    TTimer steps(nullptr);
    steps.SetInterval(20);
    steps.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      for (int i = 0; Screen && i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (!f->Visible() || !f->FormState().Contains(fsModal)) continue;
        if (dynamic_cast<TfrxDialogForm*>(f)) {
          auto list = xdesktop::Stacking();
          if (std::find(list.begin(), list.end(), XOf(f)) == list.end()) return;  // not managed yet
          xdesktop::TScreenRect r = xdesktop::Geometry(xdesktop::FrameOf(XOf(f)));
          frame = QRect(r.Left, r.Top, r.Width, r.Height);
          xdesktop::SaveScreenshot(Shot);
          f->SetModalResult(mrCancel);
        } else {
          f->Close();
        }
        return;
      }
    }));
    W->PreviewCmd->Execute();
    Settle();
    return frame;
  };
  const QRect screen = QApplication::primaryScreen()->geometry();
  auto centred = [&](const QRect& f) -> ::testing::AssertionResult {
    // The frame around the form is the window manager's: its title bar comes above the form.
    QPoint m = f.center();
    if (std::abs(m.x() - screen.center().x()) <= 8 && std::abs(m.y() - screen.center().y()) <= 30)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "its middle at " << m.x() << "," << m.y() << ", the screen's at "
                                         << screen.center().x() << "," << screen.center().y();
  };
  auto page = [&] { return dynamic_cast<TfrxDialogPage*>(Report->FindObject("DialogPage1")); };

  for (TPosition position : {poScreenCenter, poDesigned}) {
    SCOPED_TRACE(position == poDesigned ? "designed place" : "the screen's centre");
    ASSERT_NE(page(), nullptr);
    page()->SetPosition(position);
    const std::string name = position == poDesigned ? "designed" : "centred";
    // From the dialog page's tab, then from the report page's and from the code's.
    ASSERT_NE(OpenDialogTab(), nullptr);
    std::optional<QRect> fromDialog = previewDialogFrame("designer_preview_" + name + "_from_dialog_tab");
    ASSERT_TRUE(fromDialog) << "no dialog showed";
    // The run works on the report and the designer reads its definition back afterwards.
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(TPoint(static_cast<int>(page()->Left()), static_cast<int>(page()->Top())), (TPoint{420, 260}))
        << "the page keeps its designed place";
    if (position == poDesigned) EXPECT_EQ(fromDialog->topLeft(), QPoint(420, 260)) << "its frame where it was designed";
    else EXPECT_TRUE(centred(*fromDialog));
    for (int tab : {1, 0}) {
      ClickAt(TabCentre(tab));
      ASSERT_EQ(W->DesignedDialogForm(), nullptr);
      std::optional<QRect> fromOther =
          previewDialogFrame("designer_preview_" + name + (tab ? "_from_report_tab" : "_from_code_tab"));
      ASSERT_TRUE(fromOther) << "no dialog showed from tab " << tab;
      EXPECT_EQ(*fromOther, *fromDialog) << "the same place and size from tab " << tab;
    }
  }
}

// The dialog form moved by its title bar and sized by its corner, as the window manager moves
// and sizes it: each drag writes the form's place and size into the page as one undo step, the
// report saved keeps them, the preview shows the dialog at its new size, and one Ctrl+Z puts
// the form back where the drag took it from.
TEST_F(DesignerDialogInputTest, TheDialogFormMovedAndSizedByItsFrameIsSavedOneStepADrag) {
  TCustomForm* form = OpenDialogTab();
  ASSERT_NE(form, nullptr);
  auto page = [&] { return dynamic_cast<TfrxDialogPage*>(Report->FindObject("DialogPage1")); };
  auto bounds = [&] {
    TfrxDialogPage* p = page();
    return p ? std::vector<int>{static_cast<int>(p->Left()), static_cast<int>(p->Top()), static_cast<int>(p->Width()),
                                static_cast<int>(p->Height())}
             : std::vector<int>{};
  };
  ASSERT_EQ(bounds(), (std::vector<int>{420, 260, 300, 220}));
  const int steps = W->UndoBuffer()->UndoCount();
  ASSERT_FALSE(W->Modified());

  // Moved by the title bar: 100 right, 50 down.
  QRect frame = WidgetOf(form)->frameGeometry();
  QRect client = WidgetOf(form)->geometry();
  const TPoint title{frame.center().x(), (frame.top() + client.top()) / 2};
  DragTo(title, {title.X + 100, title.Y + 50});
  ASSERT_TRUE(WaitFor([&] { return WidgetOf(form)->frameGeometry().topLeft() == frame.topLeft() + QPoint(100, 50); }))
      << "the window manager moved the form";
  EXPECT_TRUE(WaitFor([&] { return bounds() == std::vector<int>{520, 310, 300, 220}; })) << "the page follows the move";
  EXPECT_EQ(W->UndoBuffer()->UndoCount(), steps + 1) << "one step for the move";
  EXPECT_TRUE(W->Modified());

  // Sized by the lower right corner: 60 wider, 40 higher.
  frame = WidgetOf(form)->frameGeometry();
  const QSize before = WidgetOf(form)->size();
  const TPoint corner{frame.right() - 1, frame.bottom() - 1};
  DragTo(corner, {corner.X + 60, corner.Y + 40});
  ASSERT_TRUE(WaitFor([&] { return WidgetOf(form)->size() == before + QSize(60, 40); }))
      << "the window manager sized the form";
  EXPECT_TRUE(WaitFor([&] { return bounds() == std::vector<int>{520, 310, 360, 260}; })) << "the page follows the size";
  EXPECT_EQ(W->UndoBuffer()->UndoCount(), steps + 2) << "one step for the size";
  xdesktop::SaveScreenshot("designer_dialog_moved_and_sized");
  const QSize sized = WidgetOf(form)->size();

  // Saved and read back: the file holds the new place and size.
  W->SaveCmd->Execute();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Folder.Path() + "dialog.fr3"); }));
  EXPECT_EQ(W->UndoBuffer()->UndoCount(), steps + 2) << "the save is no step of its own";
  {
    TfrxReport saved(nullptr);
    saved.LoadFromFile(Folder.Path() + "dialog.fr3");
    auto* p = dynamic_cast<TfrxDialogPage*>(saved.FindObject("DialogPage1"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((std::vector<int>{static_cast<int>(p->Left()), static_cast<int>(p->Top()), static_cast<int>(p->Width()),
                                static_cast<int>(p->Height())}),
              (std::vector<int>{520, 310, 360, 260}));
  }

  // The preview shows the dialog at the size it was given.
  std::optional<QSize> shown;
  {
    TTimer watch(nullptr);
    watch.SetInterval(20);
    watch.SetOnTimer(TNotifyEvent::Lambda([&](TObject*) {
      for (int i = 0; Screen && i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (!f->Visible() || !f->FormState().Contains(fsModal)) continue;
        if (dynamic_cast<TfrxDialogForm*>(f)) {
          if (!WidgetOf(f)->windowHandle() || !WidgetOf(f)->windowHandle()->isExposed()) return;
          shown = WidgetOf(f)->size();
          f->SetModalResult(mrCancel);
        } else {
          f->Close();
        }
        return;
      }
    }));
    W->PreviewCmd->Execute();
    Settle();
  }
  ASSERT_TRUE(shown) << "no dialog showed";
  EXPECT_EQ(*shown, sized) << "the preview's dialog has the new size";

  // One Ctrl+Z takes the size back, a second the move. The designer read the report back after
  // the run and shows the dialog's form again, active.
  form = W->DesignedDialogForm();
  ASSERT_TRUE(form && Active(form));
  CtrlKey('Z');
  EXPECT_TRUE(WaitFor([&] { return bounds() == std::vector<int>{520, 310, 300, 220}; })) << "the size undone";
  ASSERT_TRUE(W->DesignedDialogForm() && Active(W->DesignedDialogForm()));
  CtrlKey('Z');
  EXPECT_TRUE(WaitFor([&] { return bounds() == std::vector<int>{420, 260, 300, 220}; })) << "the move undone";
  ASSERT_NE(W->DesignedDialogForm(), nullptr);
  EXPECT_TRUE(WaitFor([&] {
    return WidgetOf(W->DesignedDialogForm())->frameGeometry().topLeft() == QPoint(420, 260);
  })) << "the form back at its place";
}

// One action on the dialog form is one undo step: after a cut, one Ctrl+Z brings the control
// back; a paste put down by a click (the keys let go while the control follows the mouse) is
// taken back whole by one Ctrl+Z; a paste taken back by Esc leaves no step at all.
TEST_F(DesignerDialogInputTest, OneActionOnTheDialogFormIsOneUndoStep) {
  TCustomForm* form = OpenDialogTab();
  ASSERT_NE(form, nullptr);
  const std::vector<String> both{"Button1", "Button2"};
  auto placeOf = [&](const String& Name) {
    auto* c = dynamic_cast<TfrxComponent*>(Report->FindObject(Name));
    return c ? TPoint(static_cast<int>(c->Left()), static_cast<int>(c->Top())) : TPoint{-1, -1};
  };
  auto active = [&] { return W->DesignedDialogForm() && Active(W->DesignedDialogForm()); };
  // Ctrl with a letter, the letter let go only once the command ran and Done holds.
  auto heldCtrlKey = [&](char Letter, const std::function<bool()>& Done) {
    xdesktop::PressKey(kCtrlKey);
    xdesktop::PressKey(KeySymOf(Letter));
    bool done = WaitFor(Done);
    xdesktop::ReleaseKey(KeySymOf(Letter));
    xdesktop::ReleaseKey(kCtrlKey);
    Settle();
    return done;
  };

  // Cut, then one Ctrl+Z.
  ClickAt(W->Workspace()->ClientToScreen({24 + 30, 40 + 12}));
  ASSERT_TRUE(WaitFor([&] { return Selected() == std::vector<String>{"Button1"}; }));
  ASSERT_TRUE(heldCtrlKey('X', [&] { return DialogObjects() == std::vector<String>{"Button2"}; })) << "Ctrl+X cuts";
  ASSERT_TRUE(active());
  CtrlKey('Z');
  EXPECT_TRUE(WaitFor([&] { return DialogObjects() == both; })) << "one Ctrl+Z brings the cut control back";
  EXPECT_EQ(placeOf("Button1"), (TPoint{24, 40}));

  // Copy Button2, paste it and put it down with a click, then one Ctrl+Z.
  ASSERT_TRUE(active());
  ClickAt(W->Workspace()->ClientToScreen({124 + 30, 40 + 12}));
  ASSERT_TRUE(WaitFor([&] { return Selected() == std::vector<String>{"Button2"}; }));
  CtrlKey('C');
  ASSERT_TRUE(WaitFor([&] { return Clipboard()->AsText().find("Name=\"Button2\"") != String::npos; }));
  const std::vector<String> pasted{"Button1", "Button2", "Button3"};
  ASSERT_TRUE(heldCtrlKey('V', [&] { return DialogObjects() == pasted; })) << "Ctrl+V pastes";
  const TPoint drop = W->Workspace()->ClientToScreen({200, 120});
  MoveTo({drop.X - 20, drop.Y - 20});
  ClickAt(drop);
  ASSERT_EQ(DialogObjects(), pasted);
  const TPoint put = placeOf("Button3");
  EXPECT_GT(put.X + put.Y, 40) << "put down where it was clicked, not at the corner";
  ASSERT_TRUE(active());
  CtrlKey('Z');
  EXPECT_TRUE(WaitFor([&] { return DialogObjects() == both; })) << "one Ctrl+Z takes the paste back whole";
  EXPECT_EQ(placeOf("Button2"), (TPoint{124, 40}));

  // A paste taken back by Esc: as before it, with no step to undo.
  ASSERT_TRUE(active());
  const int steps = W->UndoBuffer()->UndoCount();
  ASSERT_TRUE(heldCtrlKey('V', [&] { return DialogObjects() == pasted; })) << "Ctrl+V pastes";
  xdesktop::TypeKey(0xFF1B);  // Esc
  EXPECT_TRUE(WaitFor([&] { return DialogObjects() == both; })) << "Esc takes the paste back";
  Settle();
  EXPECT_EQ(W->UndoBuffer()->UndoCount(), steps) << "no step for a paste taken back";
  xdesktop::SaveScreenshot("designer_dialog_undo_steps");
}

// Ctrl with C, V, X, Z, Y, A and S on the dialog form runs the designer's commands: all
// selected, copied, pasted, undone, redone, cut and saved.
TEST_F(DesignerDialogInputTest, CtrlKeysOnTheDialogFormRunTheDesignersCommands) {
  TCustomForm* form = OpenDialogTab();
  ASSERT_NE(form, nullptr);
  const TPoint empty = W->Workspace()->ClientToScreen({250, 150});
  ClickAt(empty);
  ASSERT_TRUE(WaitFor([&] { return Selected() == std::vector<String>{"DialogPage1"}; }));
  Clipboard()->SetAsText("");

  CtrlKey('A');
  EXPECT_TRUE(WaitFor([&] { return Selected() == std::vector<String>{"Button1", "Button2"}; })) << "Ctrl+A selects all";
  CtrlKey('C');
  WaitFor([&] { return !Clipboard()->AsText().empty(); });
  const String copied = Clipboard()->AsText();
  EXPECT_EQ(copied.rfind("#FR3 clipboard#", 0), 0u) << "Ctrl+C copies: " << copied;
  EXPECT_NE(copied.find("Name=\"Button1\""), String::npos);
  EXPECT_NE(copied.find("Name=\"Button2\""), String::npos);

  CtrlKey('V');
  const std::vector<String> pasted{"Button1", "Button2", "Button3", "Button4"};
  EXPECT_TRUE(WaitFor([&] { return DialogObjects() == pasted; })) << "Ctrl+V pastes";
  ClickAt(empty);  // the pasted buttons follow the mouse until a click puts them down
  EXPECT_EQ(DialogObjects(), pasted);

  CtrlKey('Z');
  ASSERT_TRUE(WaitFor([&] { return DialogObjects().size() == 2; })) << "Ctrl+Z undoes the paste";
  // The report read anew has a form of its own for the page.
  ASSERT_TRUE(W->DesignedDialogForm() && Active(W->DesignedDialogForm()));
  CtrlKey('Y');
  ASSERT_TRUE(WaitFor([&] { return DialogObjects() == pasted; })) << "Ctrl+Y redoes it";
  ASSERT_TRUE(W->DesignedDialogForm() && Active(W->DesignedDialogForm()));

  ClickAt(W->Workspace()->ClientToScreen({24 + 30, 40 + 12}));
  ASSERT_TRUE(WaitFor([&] { return Selected() == std::vector<String>{"Button1"}; }));
  CtrlKey('X');
  EXPECT_TRUE(WaitFor([&] { return DialogObjects() == std::vector<String>{"Button2", "Button3", "Button4"}; }))
      << "Ctrl+X cuts";
  const String cut = Clipboard()->AsText();
  EXPECT_NE(cut.find("Name=\"Button1\""), String::npos);
  EXPECT_EQ(cut.find("Name=\"Button2\""), String::npos);
  xdesktop::SaveScreenshot("designer_dialog_after_keys");

  const String file = Folder.Path() + "dialog.fr3";
  ASSERT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(W->Modified());
  CtrlKey('S');
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(file); })) << "Ctrl+S saves";
  EXPECT_FALSE(W->Modified());
  TfrxReport saved(nullptr);
  saved.LoadFromFile(file);
  auto* page = dynamic_cast<TfrxDialogPage*>(saved.FindObject("DialogPage1"));
  ASSERT_NE(page, nullptr);
  std::vector<String> names;
  for (int i = 0; i < page->ObjectCount(); ++i) names.push_back(page->Objects(i)->Name());
  EXPECT_EQ(names, (std::vector<String>{"Button2", "Button3", "Button4"}));
}

}  // namespace

