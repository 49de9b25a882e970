// The expression dialog driven offscreen: the line it opens with, the data tree's double click
// and drag, what OK and Cancel hand back, and the remembered place.
#include "ReportTestUtil.h"
#include "GuiTestUtil.h"
#include "core/IniFiles.h"
#include "core/Scope.h"
#include "gui/ComCtrls.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/dialogs/frxEditExpr.h"
#include "report/common/frxRes.h"

#include "DesignerFixture.h"

#include <gtest/gtest.h>

namespace {
using namespace designer_test;
using namespace guitest;

using ExpressionEditorTest = DesignerDialogsTest;

// Gives the middle of a node's rectangle, for use as a mouse position on its tree. MakeVisible has
// to come first: bringing the node into view can move it, and a rectangle read earlier would then
// be out of date.
TPoint CentreOf(TTreeNode* Node) {
  Node->MakeVisible();
  TRect r = Node->DisplayRect(true);
  return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

TEST_F(ExpressionEditorTest, OkHandsBackTheLineAndCancelAnEmptyText) {
  struct Case {
    const char* Start;
    const char* Typed;  // nullptr: left as it opened
    bool Ok;
    const char* Answer;
  };
  // The third case types "3" and cancels, so it expects neither the typed text nor the starting "1
  // + 2" but an empty string. The last case accepts an empty line, where only the returned true
  // tells OK from Cancel.
  const Case cases[] = {
      {"1 + 2", nullptr, true, "1 + 2"},
      {"1 + 2", "<Customers.\"Name\">", true, "<Customers.\"Name\">"},
      {"1 + 2", "3", false, ""},
      {"", nullptr, true, ""},
  };
  for (const Case& c : cases) {
    String shown;
    // The step is set up before the dialog is asked for, because its body works on the open form
    // while AskExpressionDialog is still running. What it captures by reference is checked after
    // that call returns.
    TModalStep step([&](TCustomForm* f) {
      auto* d = static_cast<TfrxExprEditorForm*>(f);
      shown = d->ExprMemo->Text();
      // Tests the pointer, not the text: nullptr leaves the line alone, while an empty string
      // would clear it.
      if (c.Typed) d->ExprMemo->SetText(c.Typed);
      (c.Ok ? d->OkB : d->CancelB)->Click();
    });
    // Passed in as the opening line and overwritten with the answer, so each case starts from a
    // fresh copy.
    String expression = c.Start;
    EXPECT_EQ(AskExpressionDialog(Designer.get(), expression), c.Ok) << c.Start;
    EXPECT_EQ(shown, c.Start);
    EXPECT_EQ(expression, c.Answer);
  }
}

TEST_F(ExpressionEditorTest, ADoubleClickInTheTreePutsTheItemAtTheCaret) {
  String seenCaption;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxExprEditorForm*>(f);
    seenCaption = d->Caption();
    TfrxDataTreeForm* tree = d->DataTree();
    EXPECT_EQ(tree->Tabs->Parent(), d) << "the tree's tabs sit in the dialog";
    // In "1 + 2" the offsets 0 to 3 hold "1 + ", so start 4 with length 1 selects the "2". The
    // inserted field replaces it, which is why the expected result has no "2" left.
    d->ExprMemo->SetSelStart(4);  // after "1 + "
    d->ExprMemo->SetSelLength(1);
    TTreeNode* node = FindNode(tree->DataTree, "Amount");
    ASSERT_NE(node, nullptr);
    TPoint p = CentreOf(node);
    Click(tree->DataTree, p);
    Press(tree->DataTree, p, Qt::LeftButton, 20);
    SendMouse(tree->DataTree, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
    Release(tree->DataTree, p);
    Application->ProcessMessages();
    d->OkB->Click();
  });
  String expression = "1 + 2";
  EXPECT_TRUE(AskExpressionDialog(Designer.get(), expression));
  EXPECT_EQ(expression, "1 + <Customers.\"Amount\">");
  EXPECT_EQ(seenCaption, ResourceText(4400));
}

TEST_F(ExpressionEditorTest, OnlyItemsOfItsOwnTreeAreDroppedOnTheLine) {
  TTreeView foreign(nullptr);
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxExprEditorForm*>(f);
    TfrxDataTreeForm* tree = d->DataTree();
    TTreeNode* set = FindNode(tree->DataTree, "Customers");
    TTreeNode* field = FindNode(tree->DataTree, "Name");
    ASSERT_TRUE(set && field);
    struct Case {
      TObject* Source;
      TTreeNode* Selected;
      bool Accepted;
    };
    const Case cases[] = {
        {tree->DataTree, field, true},
        {tree->DataTree, set, false},  // a data set stands for no text
        {&foreign, field, false},
        {d->OkB, field, false},
    };
    for (const Case& c : cases) {
      // The selection is made in the dialog's own tree even when the source is another control.
      // With the field selected in three of the cases, the source alone decides between them.
      tree->DataTree->SetSelected(c.Selected);
      // Starts as the opposite of the expected answer, so a handler that never sets it fails the
      // case.
      bool accept = !c.Accepted;
      d->ExprMemo->OnDragOver(d->ExprMemo, c.Source, 1, 1, dsDragMove, accept);
      EXPECT_EQ(accept, c.Accepted) << c.Selected->Text();
    }
    // A real drag from the field to the line.
    d->ExprMemo->SetText("");
    TPoint p = CentreOf(field);
    Press(tree->DataTree, p, Qt::LeftButton, 1000);
    // A short move with the button held, still over the tree, lets the drag begin there before the
    // pointer jumps to the line.
    Move(tree->DataTree, TPoint{p.X + 12, p.Y}, Qt::LeftButton);
    Move(d->ExprMemo, TPoint{10, 10}, Qt::LeftButton);
    Release(d->ExprMemo, TPoint{10, 10});
    Application->ProcessMessages();
    d->OkB->Click();
  });
  String expression;
  EXPECT_TRUE(AskExpressionDialog(Designer.get(), expression));
  EXPECT_EQ(expression, "<Customers.\"Name\">");
}

TEST_F(ExpressionEditorTest, TheDialogRemembersItsPlaceButNeverAHiddenState) {
  std::unique_ptr<TCustomIniFile> store = Report.OpenSettingsStore();
  const String section = "Form.TfrxExprEditorForm";
  // Clears the section however the test ends, so the stored size does not reach other tests.
  // Declared after the store, it runs while the store still exists.
  TScopeExit clean([&] { store->EraseSection(section); });
  store->EraseSection(section);
  store->WriteBool(section, "Visible", false);
  store->WriteInteger(section, "Width", 700);
  bool shown = false;
  TModalStep step([&](TCustomForm* f) {
    shown = f->Visible();
    // The stored 700 arriving here proves the section was read, so the dialog being visible is not
    // just a result of ignored settings.
    EXPECT_EQ(f->Width(), 700);
    f->SetBounds(f->Left(), f->Top(), 610, 480);
    static_cast<TfrxExprEditorForm*>(f)->CancelB->Click();
  });
  String expression;
  EXPECT_FALSE(AskExpressionDialog(Designer.get(), expression));
  EXPECT_TRUE(shown);
  // 610 differs from the stored 700 and from the default 0, so only a save made on closing passes,
  // here after Cancel.
  EXPECT_EQ(store->ReadInteger(section, "Width", 0), 610);
  EXPECT_EQ(store->ReadInteger(section, "Height", 0), 480);
}

}  // namespace
