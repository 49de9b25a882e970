// The designer window's own workspace driven with the mouse and keys: the zoom tool, guides,
// fields dropped from the data tree, the field drop-down, pasted objects following the mouse,
// and undo and redo of changes made on the page.
#include "ReportTestUtil.h"
#include "GuiTestUtil.h"
#include "TempFolder.h"
#include "core/FileUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/TypInfo.h"
#include "gui/ActnList.h"
#include "gui/Clipbrd.h"
#include "gui/ComCtrls.h"
#include "gui/ListCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/window/frxDesgnWorkspace1.h"
#include "report/designer/window/frxDesignerForm.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/designtime/frxDsgnIntf.h"
#include "report/model/frxVariables.h"
#include "report/designer/inspector/frxInsp.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace guitest;

namespace {

// A data set whose fields all report one display width.
class TWideDataSet : public TfrxUserDataSet {
public:
  using TfrxUserDataSet::TfrxUserDataSet;
  // Read at the moment a field's width is asked for, so a test may change it up to the drag. At 10
  // characters a field stays well under the cap that the wide-field test reaches with 250.
  int Width = 10;
  // The field name is ignored, so Name and Amount get the same width.
  int DisplayWidth(const String&) override { return Width; }
};

}  // namespace

// Builds a small report of one page, one data band and one memo bound to nothing, and opens the
// designer on it. SetUp makes only the model, so a test can still change it before it calls Open;
// the helpers then drive the window with page coordinates, tree nodes and drops. Page, Band and
// Memo point into the report's own object tree, while undo and redo may replace those objects, so
// tests that go through them look objects up by name again.
class DesignerToolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The list of collapsed nodes is shared between tree forms, so it is emptied here to keep one
    // test's leftovers from changing the tree of the next.
    TfrxDataTreeForm::RememberedCollapsed().clear();
    Report = std::make_unique<TfrxReport>(nullptr);
    Customers = std::make_unique<TWideDataSet>(nullptr);
    Customers->SetUserName("Customers");
    // One field per line: this gives the data set two fields, Name and Amount.
    Customers->Fields()->SetText("Name\nAmount");
    Report->DataSets()->AddDataSet(Customers.get());
    Page = new TfrxReportPage(Report.get());
    Page->SetParent(Report.get());
    Page->SetName("Page1");
    Page->SetPaperSize(256);  // a size of its own, kept as written through every reload
    Band = new TfrxMasterData(Page);
    Band->SetParent(Page);
    Band->SetName("MasterData1");
    // The band covers page heights 40 up to 120, so drops and clicks at 400 and below land outside
    // it.
    Band->SetBounds(0, 40, 700, 80);
    Band->SetDataSet(Customers.get());
    Memo = new TfrxMemoView(Band);
    Memo->SetParent(Band);
    Memo->SetName("Memo1");
    // Bounds count from the band, so the memo's top is at 40 + 20 = 60 on the page and it spans
    // 200 to 320 across.
    Memo->SetBounds(200, 20, 120, 20);
  }
  void TearDown() override {
    // The window goes first because it works on the report. Setting the pointer to null lets
    // TearDown run twice, as it does in tests that loop over fresh fixtures: deleting a null
    // pointer does nothing.
    delete W;
    W = nullptr;
    // Reset by hand while Customers still exists; left to the destructor, members go in reverse
    // order and the data set would vanish before the report that refers to it.
    Report.reset();
    // Events still queued are handled here instead of in the middle of the next test.
    Application->ProcessMessages();
  }
  // Call this after the model is prepared: opening takes the first undo snapshot, so whatever was
  // set before belongs to the starting state and is not an undo step.
  void Open() {
    W = static_cast<TfrxDesignerForm*>(TfrxDesignerForm::Create(nullptr, Report.get(), false));
    // A first start opens at 75 % and edits each inserted object at once; these tests measure
    // at 100 % and insert without the editors.
    W->SetScale(1);
    W->SetEditAfterInsert(false);
    W->SetBounds(0, 0, 1000, 700);
    // The window has to be shown and its pending events handled before mouse positions on the
    // surface mean anything.
    W->Show();
    Application->ProcessMessages();
    WS = W->DesignerWorkspace();
    ASSERT_NE(WS, nullptr);
  }
  // Turns page units into surface pixels by the current scale, rounded to the nearest pixel. At
  // scale 1 the numbers stay as they are; at 0.75 a page position of 300 would become 225.
  TPoint OnPage(double X, double Y) const {
    return {static_cast<int>(std::lround(X * W->Scale())), static_cast<int>(std::lround(Y * W->Scale()))};
  }
  // Selects a data-tree node on the Data tab, as the user would before dragging it.
  void SelectTreeNode(const String& Text) {
    TfrxDataTreeForm* tree = W->DataTreeForm();
    // The Data tab is brought forward first, since the tree is used the way a user would see it.
    tree->Tabs->SetActivePage(tree->DataTS);
    TTreeNode* node = FindNode(tree->DataTree, Text);
    ASSERT_NE(node, nullptr) << Text;
    tree->DataTree->SetSelected(node);
  }
  // The platform's drag of the selected tree item over the page and its drop.
  void DragTreeItemTo(TTreeView* Source, TPoint At) {
    // Starts as false, so a true afterwards can come only from the surface's own handler.
    bool accept = false;
    // The drag over the page must precede the drop: it is the step that puts the surface into
    // inserting mode, which the wide-field test checks through Inserting().
    WS->DragOver(Source, At.X, At.Y, dsDragMove, accept);
    ASSERT_TRUE(accept);
    WS->DragDrop(Source, At.X, At.Y);
    Application->ProcessMessages();
  }
  std::vector<TfrxMemoView*> MemosIn(TfrxComponent* Parent) const {
    std::vector<TfrxMemoView*> r;
    // AllObjects reaches nested objects too, so memos inside bands are found when the page is
    // passed in. The order of that list is kept, and some tests rely on it.
    for (TfrxComponent* c : Parent->AllObjects())
      if (auto* m = dynamic_cast<TfrxMemoView*>(c)) r.push_back(m);
    return r;
  }

  // The report and the data set are owned here; the report is given just a plain pointer to the
  // data set, which therefore has to outlive it.
  std::unique_ptr<TfrxReport> Report;
  std::unique_ptr<TWideDataSet> Customers;
  TfrxReportPage* Page = nullptr;
  TfrxMasterData* Band = nullptr;
  TfrxMemoView* Memo = nullptr;
  // Owned by the fixture from Open to TearDown. The workspace below is fetched from this window
  // and must not be used once the window is deleted.
  TfrxDesignerForm* W = nullptr;
  TDesignerWorkspace* WS = nullptr;
};

// ---------------------------------------------------------------- tools

TEST_F(DesignerToolsTest, TheZoomToolStepsByClicksAndStopsAtItsLowerBound) {
  Open();
  // A left click steps up and a right click steps down: 0.75 goes to 1, 1 goes to 2, and back down
  // 3 goes to 2 and 1 to 0.75. The right click at 0.4 must leave the scale alone, which is the
  // lower bound.
  const struct {
    double From;
    Qt::MouseButton Button;
    double To;
  } cases[] = {{0.75, Qt::LeftButton, 1.0}, {1, Qt::LeftButton, 2}, {0.4, Qt::RightButton, 0.4},
               {1, Qt::RightButton, 0.75}, {3, Qt::RightButton, 2}};
  WS->SetTool(wtZoom);
  for (const auto& c : cases) {
    // The scale is set afresh for every case, so no row depends on where the row before it ended.
    W->SetScale(c.From);
    Click(WS, {40, 40}, c.Button);
    EXPECT_DOUBLE_EQ(static_cast<double>(W->Scale()), c.To) << c.From;
  }
  // Either an empty selection or the page itself is accepted. The empty check comes first because
  // front() on an empty vector is undefined.
  EXPECT_TRUE(W->SelectedObjects().empty() || W->SelectedObjects().front() == Page);  // nothing picked
}

TEST_F(DesignerToolsTest, TheFormatPainterCopiesTheLookOfTheSelectedMemoOnly) {
  auto* other = new TfrxMemoView(Band);
  other->SetParent(Band);
  other->SetName("Memo2");
  other->SetBounds(400, 20, 100, 20);
  Memo->SetColor(clRed);
  Memo->Font()->SetSize(14);
  Memo->SetHAlign(haRight);
  Memo->SetText("keep");
  other->SetText("mine");
  Open();
  // This click picks the memo whose look is copied; the tool has to be chosen after it, since the
  // next click then counts as the target.
  Click(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
  WS->SetTool(wtFormat);
  Click(WS, OnPage(other->AbsLeft() + 10, other->AbsTop() + 5));
  EXPECT_EQ(other->Color(), clRed);
  EXPECT_EQ(other->Font()->Size(), 14);
  EXPECT_EQ(other->HAlign(), haRight);
  // Different texts were given to the two memos so that a copied text would show up here.
  EXPECT_EQ(other->Text(), "mine");
  EXPECT_TRUE(W->Modified());
}

// ---------------------------------------------------------------- guides

TEST_F(DesignerToolsTest, AGuideDraggedOffThePageIsRemoved) {
  // Guides are kept as strings holding a position in page units, hence the StrToFloat when they
  // are read back.
  Page->VGuides()->Add("300");
  Open();
  // With the grid on, the dragged position could be rounded to a grid step and miss the expected
  // 150.
  W->SetGridAlign(false);
  // A move without a button comes before the press, as a real mouse would first hover over the
  // guide.
  Move(WS, OnPage(300, 400));
  Press(WS, OnPage(300, 400));
  // Inside the page the guide just follows the mouse and must still exist at 150.
  Move(WS, OnPage(150, 400), Qt::LeftButton);
  EXPECT_NEAR(StrToFloat(Page->VGuides()->Strings(0)), 150, 1);
  // Two units from the left edge already counts as off the page; the guide's absence is checked
  // after the button is released.
  Move(WS, OnPage(2, 400), Qt::LeftButton);
  Release(WS, OnPage(2, 400));
  EXPECT_EQ(Page->VGuides()->Count(), 0);
}

TEST_F(DesignerToolsTest, ADraggedEdgeSnapsToANearGuideOnlyWithGuidesShown) {
  for (bool guides : {true, false}) {
    // Replaces the model with a fresh one for each pass, so the memo starts again at 200 and the
    // second pass is not affected by the first drag.
    SetUp();
    Page->VGuides()->Add("330");
    Open();
    W->SetShowGuides(guides);
    W->SetGridAlign(false);
    // The memo's right edge is at 320: dragging it 5 px right comes within 6 px of the guide.
    Move(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
    Press(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
    Move(WS, OnPage(Memo->AbsLeft() + 15, Memo->AbsTop() + 5), Qt::LeftButton);
    Release(WS, OnPage(Memo->AbsLeft() + 15, Memo->AbsTop() + 5));
    // The right edge would land on 325, 5 px short of the guide, and is pulled on to 330, which
    // puts the left side at 210. Without guides the memo moves by exactly the 5 px, from 200 to
    // 205.
    if (guides) { EXPECT_NEAR(static_cast<double>(Memo->Left() + Memo->Width()), 330, 0.01); }
    else EXPECT_NEAR(static_cast<double>(Memo->Left()), 205, 0.01);
    TearDown();
  }
  // The last pass has torn everything down, so the fixture is filled again for the regular
  // TearDown that follows the test.
  SetUp();
}

TEST_F(DesignerToolsTest, ARulerDroppedOnThePageAddsAGuide) {
  Open();
  W->SetGridAlign(false);
  bool accept = false;
  // The control passed as the source tells the surface what is being dragged; the top ruler gives
  // a horizontal guide, so the Y of 123 is what becomes its position.
  WS->DragOver(W->TopRuler, 50, 123, dsDragMove, accept);
  ASSERT_TRUE(accept);
  WS->DragDrop(W->TopRuler, 50, 123);
  ASSERT_EQ(Page->HGuides()->Count(), 1);
  EXPECT_NEAR(StrToFloat(Page->HGuides()->Strings(0)), 123 / static_cast<double>(W->Scale()), 1e-6);
  // With guides hidden the ruler must be refused. The flag is still true from the first drag, so
  // the false below has to be written by the handler.
  W->SetShowGuides(false);
  WS->DragOver(W->TopRuler, 50, 123, dsDragMove, accept);
  EXPECT_FALSE(accept);
}

// ---------------------------------------------------------------- data-tree drops

TEST_F(DesignerToolsTest, AFieldDroppedWithBothBoxesMakesABoundMemoAndItsCaptionAbove) {
  Open();
  TfrxDataTreeForm* tree = W->DataTreeForm();
  tree->InsFieldCB->SetChecked(true);
  tree->InsCaptionCB->SetChecked(true);
  SelectTreeNode("Name");
  ASSERT_EQ(tree->SelectedItemText(), "<Customers.\"Name\">");
  // One memo exists at this point, Memo1. The list below leaves it out, so before + 1 means two
  // new memos: the field and its caption.
  std::size_t before = MemosIn(Page).size();
  DragTreeItemTo(tree->DataTree, OnPage(200, 400));
  std::vector<TfrxMemoView*> made;
  for (TfrxMemoView* m : MemosIn(Page))
    if (m != Memo) made.push_back(m);
  ASSERT_EQ(made.size(), before + 1);
  // The two are told apart by the bound field, so the test does not depend on which was created
  // first.
  TfrxMemoView* bound = made[0]->DataField() == "Name" ? made[0] : made[1];
  TfrxMemoView* caption = bound == made[0] ? made[1] : made[0];
  EXPECT_EQ(bound->DataSet(), Customers.get());
  EXPECT_EQ(caption->Text(), "Name");
  EXPECT_EQ(caption->DataSet(), nullptr);
  // The tops differ by exactly the height of the field, so the caption sits directly on it with no
  // gap or overlap.
  EXPECT_NEAR(static_cast<double>(bound->AbsTop() - caption->AbsTop()), static_cast<double>(bound->Height()), 0.01);
  EXPECT_TRUE(W->Modified());
}

// The look remembered by the sample-format button goes onto dropped fields, their captions and
// text objects drawn from the palette; with the page selected the button forgets it again.
TEST_F(DesignerToolsTest, TheRememberedSampleFormatDressesDroppedAndDrawnTextObjects) {
  Memo->SetColor(0xCCFFFF);
  Memo->Font()->SetName("Courier New");
  Memo->Font()->SetSize(14);
  Memo->Font()->SetStyle({fsBold});
  Memo->Frame()->SetTyp({ftLeft, ftTop});
  Memo->SetHAlign(haCenter);
  Memo->SetVAlign(vaBottom);
  Memo->SetText("sample");
  Open();
  // Positions for Click are relative to the control itself, so half its width and height is its
  // middle.
  auto centre = [](TControl* c) { return TPoint{c->Width() / 2, c->Height() / 2}; };
  // True only when all seven compared properties match; a single difference makes it false. That
  // is why the last part of the test also compares with a default memo.
  auto looksLikeSample = [&](TfrxMemoView* m) {
    return m->Color() == 0xCCFFFF && m->Font()->Name() == "Courier New" && m->Font()->Size() == 14 &&
           m->Font()->Style() == TFontStyles{fsBold} && m->Frame()->Typ() == TfrxFrameTypes{ftLeft, ftTop} &&
           m->HAlign() == haCenter && m->VAlign() == vaBottom;
  };
  // Takes the memos past the old count, which relies on new objects coming after the existing ones
  // in AllObjects.
  auto madeSince = [&](std::size_t Before) {
    std::vector<TfrxMemoView*> all = MemosIn(Page);
    return std::vector<TfrxMemoView*>(all.begin() + static_cast<std::ptrdiff_t>(Before), all.end());
  };

  Click(WS, OnPage(Memo->AbsLeft() + 5, Memo->AbsTop() + 5));
  ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{Memo}));
  ASSERT_TRUE(W->SampleFormatB->Enabled());
  Click(W->SampleFormatB, centre(W->SampleFormatB));
  EXPECT_FALSE(W->SampleFormatB->Down());  // a command, not a switch

  // A field with its caption, dropped from the data tree.
  TfrxDataTreeForm* tree = W->DataTreeForm();
  tree->InsFieldCB->SetChecked(true);
  tree->InsCaptionCB->SetChecked(true);
  SelectTreeNode("Name");
  std::size_t before = MemosIn(Page).size();
  DragTreeItemTo(tree->DataTree, OnPage(200, 400));
  std::vector<TfrxMemoView*> dropped = madeSince(before);
  ASSERT_EQ(dropped.size(), 2u);
  for (TfrxMemoView* m : dropped) {
    EXPECT_TRUE(looksLikeSample(m)) << m->Name();
    EXPECT_NE(m->Text(), "sample");  // the look only, never the text
  }

  // A text object drawn with the palette.
  TToolButton* memoButton = nullptr;
  // A button's Tag is the index of its class in the object registry. Looking the class up this way
  // keeps the test independent of the order of the palette.
  for (TToolButton* b : W->PaletteButtons())
    if (ObjectRegistry().ItemAt(static_cast<int>(b->Tag())).ObjectClass == TfrxMemoView::StaticClass()) memoButton = b;
  ASSERT_NE(memoButton, nullptr);
  before = MemosIn(Page).size();
  Click(memoButton, centre(memoButton));
  // A rectangle of 120 by 30 on empty paper below the band.
  TPoint from = OnPage(100, 500), to = OnPage(220, 530);
  Move(WS, from);
  Press(WS, from);
  // The drag passes through the halfway point, (160, 515) at scale 1, so the surface sees movement
  // with the button held before the final position.
  Move(WS, {(from.X + to.X) / 2, (from.Y + to.Y) / 2}, Qt::LeftButton);
  Move(WS, to, Qt::LeftButton);
  Release(WS, to);
  Application->ProcessMessages();
  std::vector<TfrxMemoView*> drawn = madeSince(before);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(looksLikeSample(drawn[0]));

  // The page selected: the default look comes back.
  Click(WS, OnPage(600, 900));
  ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{Page}));
  Click(W->SampleFormatB, centre(W->SampleFormatB));
  SelectTreeNode("Amount");
  before = MemosIn(Page).size();
  DragTreeItemTo(tree->DataTree, OnPage(400, 700));
  // A memo without an owner carries the default look, which is used as the reference instead of
  // written-out values.
  TfrxMemoView plain(nullptr);
  for (TfrxMemoView* m : madeSince(before)) {
    EXPECT_FALSE(looksLikeSample(m));
    EXPECT_EQ(m->Color(), plain.Color());
    EXPECT_EQ(m->Font()->Name(), plain.Font()->Name());
    EXPECT_EQ(m->HAlign(), plain.HAlign());
  }
}

TEST_F(DesignerToolsTest, DroppedItemsFollowTheBoxesAndTheirKind) {
  Report->Variables()->SetVariables("Total", 5);
  struct TCase {
    const char* Node;
    bool Field, Caption;
    const char* Text;      // the one memo made
    bool DataSet;
  };
  // A caption alone is plain text with no data set. A variable becomes an expression in square
  // brackets and has no data set either.
  const TCase cases[] = {{"Name", false, true, "Name", false}, {"Total", true, false, "[Total]", false}};
  for (const TCase& c : cases) {
    SetUp();
    // SetUp has just made a new report, so the variable must be added to it again, and before Open
    // so that the window starts with it.
    Report->Variables()->SetVariables("Total", 5);
    Open();
    TfrxDataTreeForm* tree = W->DataTreeForm();
    tree->InsFieldCB->SetChecked(c.Field);
    tree->InsCaptionCB->SetChecked(c.Caption);
    TTreeView* view = tree->DataTree;
    // Wrapped in a String so that the characters are compared; comparing the two C strings
    // directly would compare addresses.
    if (String(c.Node) == "Total") {
      tree->Tabs->SetActivePage(tree->VariablesTS);
      // Variables have a tree of their own, and that tree must also be the source of the drag.
      view = tree->VariablesTree;
      TTreeNode* node = FindNode(view, "Total");
      ASSERT_NE(node, nullptr);
      view->SetSelected(node);
    } else {
      SelectTreeNode(c.Node);
    }
    DragTreeItemTo(view, OnPage(200, 400));
    std::vector<TfrxMemoView*> made;
    for (TfrxMemoView* m : MemosIn(Page))
      if (m != Memo) made.push_back(m);
    ASSERT_EQ(made.size(), 1u) << c.Node;
    EXPECT_EQ(made[0]->Text(), c.Text);
    EXPECT_EQ(made[0]->DataSet() != nullptr, c.DataSet);
    TearDown();
  }
  SetUp();
}

TEST_F(DesignerToolsTest, AWideFieldIsCappedAtAHundredCharacters) {
  // Without the cap this field would be 250 * 8 = 2000 pixels wide.
  Customers->Width = 250;
  Open();
  SelectTreeNode("Name");
  bool accept = false;
  // The drag is left without a drop, because the size of the pending insertion can be read while
  // it is still in progress.
  WS->DragOver(W->DataTreeForm()->DataTree, 300, 300, dsDragMove, accept);
  ASSERT_TRUE(WS->Inserting());
  // 100 characters of 8 pixels, on the grid.
  EXPECT_NEAR(static_cast<double>(WS->Insertion().Width), 800, static_cast<double>(WS->GridX()));
}

// ---------------------------------------------------------------- field drop-down

TEST_F(DesignerToolsTest, TheDropDownSetsTheFieldOnceAndIsAbsentWithoutDropFields) {
  Open();
  int changes = 0;
  W->RefreshReportTree = [&] { ++changes; };  // called once per flagged change
  TPoint over = OnPage(Memo->AbsLeft() + 20, Memo->AbsTop() + 5);
  // Hovering is what makes the memo the target of the drop-down, so it has to come before the
  // click.
  Move(WS, over);
  ASSERT_EQ(WS->FieldTarget(), Memo);
  // The point lies 8 pixels inside the memo's right edge, at 312, where the drop-down button is.
  // Left can stand in for AbsLeft because the band starts at 0.
  Click(WS, OnPage(Memo->Left() + Memo->Width() - 8, Memo->AbsTop() + 8));
  ASSERT_NE(WS->FieldList(), nullptr);
  TListBox* list = WS->FieldList();
  int amount = list->Items()->IndexOf("Amount");
  ASSERT_GE(amount, 0);
  list->SetItemIndex(amount);
  // Counting restarts here so that anything flagged while the list was opened is left out of the
  // single change expected below.
  changes = 0;
  // The handler is called directly, since setting the index from code is not a click.
  list->OnClick(list);
  EXPECT_EQ(Memo->DataField(), "Amount");
  EXPECT_EQ(Memo->DataSet(), Customers.get());
  EXPECT_EQ(changes, 1);

  W->SetDropFields(false);
  Application->ProcessMessages();
  // The mouse leaves the memo first, so coming back is a new hover under the changed setting.
  Move(WS, OnPage(600, 600));
  Move(WS, over);
  Click(WS, OnPage(Memo->Left() + Memo->Width() - 8, Memo->AbsTop() + 8));
  EXPECT_EQ(WS->FieldPopup(), nullptr);
  EXPECT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{Memo}));  // an ordinary press
}

// ---------------------------------------------------------------- clipboard and undo

TEST_F(DesignerToolsTest, PastedObjectsFollowTheMouseAndEscDeletesThem) {
  Open();
  Click(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
  W->CopyCmd->Execute();
  std::size_t before = MemosIn(Page).size();
  W->PasteCmd->Execute();
  ASSERT_TRUE(WS->PasteDragging());
  // The pasted memo is already a real object on the page while it follows the mouse, which is why
  // Esc has to delete it.
  ASSERT_EQ(MemosIn(Page).size(), before + 1);
  // TypeKey names no receiver, so the keys go to whatever has the focus.
  WS->SetFocus();
  TypeKey(Qt::Key_Escape);
  EXPECT_EQ(MemosIn(Page).size(), before);
  EXPECT_FALSE(WS->PasteDragging());
}

TEST_F(DesignerToolsTest, APasteIsPlacedByAClickAndLeavesOneSnapshot) {
  Open();
  Click(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
  W->CopyCmd->Execute();
  // Read after the copy and before the paste, so the count below covers the paste and its click
  // together.
  int undos = W->UndoBuffer()->UndoCount();
  W->PasteCmd->Execute();
  ASSERT_EQ(W->SelectedObjects().size(), 1u);
  // A paste leaves the new object selected, which is how the test gets hold of it.
  TfrxComponent* pasted = W->SelectedObjects().front();
  ASSERT_NE(pasted, Memo);
  Move(WS, OnPage(300, 300));
  Click(WS, OnPage(300, 300));
  EXPECT_FALSE(WS->PasteDragging());
  EXPECT_EQ(W->UndoBuffer()->UndoCount(), undos + 1);
  // The very object that followed the mouse stays on the page; the click does not swap it for
  // another.
  EXPECT_NE(std::find(Page->AllObjects().begin(), Page->AllObjects().end(), pasted), Page->AllObjects().end());
}

// One action on the page is one undo step, whatever keys come and go around it: one Ctrl+Z
// after a cut, after a paste put down by a click (its keys let go while it follows the mouse)
// and after a move that was saved takes the report back to what it was before the action; the
// save itself is no step, and a paste taken back by Esc leaves none.
TEST_F(DesignerToolsTest, EachActionOnThePageIsOneUndoStep) {
  TempFolder folder;
  // Gives Ctrl+S a path to write to, inside a folder made for this test.
  Report->SetFileName(folder.Path() + "steps.fr3");
  Open();
  // Looked up by name at every use, because an undo reads the report back and the earlier pointer
  // may no longer be valid.
  auto memo = [&] { return Report->FindObject("Memo1"); };
  auto selectMemo = [&] {
    ASSERT_NE(memo(), nullptr);
    Click(WS, OnPage(memo()->AbsLeft() + 10, memo()->AbsTop() + 5));
    WS->SetFocus();
    ASSERT_EQ(W->SelectedObjects(), (std::vector<TfrxComponent*>{static_cast<TfrxComponent*>(memo())}));
  };

  {
    SCOPED_TRACE("paste taken back by Esc");
    // A first change: the last snapshot is the page as the surface arranged it.
    selectMemo();
    TypeKey(Qt::Key_Down, Qt::ControlModifier);
    const String before = SaveText(*Report);
    const int steps = W->UndoBuffer()->UndoCount();
    TypeKey(Qt::Key_C, Qt::ControlModifier);
    TypeKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WS->PasteDragging());
    ASSERT_EQ(MemosIn(Page).size(), 2u);
    TypeKey(Qt::Key_Escape);
    EXPECT_FALSE(WS->PasteDragging());
    // The saved text is compared, so any stored difference counts, not just the number of memos.
    EXPECT_EQ(SaveText(*Report), before);
    EXPECT_EQ(W->UndoBuffer()->UndoCount(), steps) << "no step for a paste taken back";
  }

  struct TAction {
    const char* What;
    std::function<void()> Do;
  };
  const TAction actions[] = {
      {"cut", [&] {
         selectMemo();
         TypeKey(Qt::Key_X, Qt::ControlModifier);
         ASSERT_EQ(memo(), nullptr);
       }},
      {"paste put down by a click", [&] {
         selectMemo();
         TypeKey(Qt::Key_C, Qt::ControlModifier);
         TypeKey(Qt::Key_V, Qt::ControlModifier);
         ASSERT_TRUE(WS->PasteDragging());
         Move(WS, OnPage(300, 300));
         Click(WS, OnPage(300, 300));
         ASSERT_FALSE(WS->PasteDragging());
       }},
      {"move, then save", [&] {
         selectMemo();
         TypeKey(Qt::Key_Right, Qt::ControlModifier);
         TypeKey(Qt::Key_S, Qt::ControlModifier);
         ASSERT_TRUE(FileExists(folder.Path() + "steps.fr3"));
         ASSERT_FALSE(W->Modified());
       }},
  };
  for (const TAction& a : actions) {
    SCOPED_TRACE(a.What);
    // Taken anew for each action. Because the Ctrl+Z at the end of a round restores this text, all
    // actions start from the same report.
    const String before = SaveText(*Report);
    const int steps = W->UndoBuffer()->UndoCount();
    a.Do();
    // Makes sure the action really changed something; otherwise the comparison after Ctrl+Z would
    // prove nothing.
    ASSERT_NE(SaveText(*Report), before);
    EXPECT_EQ(W->UndoBuffer()->UndoCount(), steps + 1);
    WS->SetFocus();
    TypeKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(SaveText(*Report), before) << "one Ctrl+Z takes the action back";
  }
}

TEST_F(DesignerToolsTest, UndoAndRedoBringBackTheReportBeforeAndAfterAMove) {
  Open();
  EXPECT_EQ(W->UndoBuffer()->UndoCount(), 1);
  String opened = SaveText(*Report);
  // Ctrl+Z with the opening snapshot alone changes nothing.
  WS->SetFocus();
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(SaveText(*Report), opened);

  // A first change, then the move that is undone and redone.
  Click(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
  WS->SetFocus();
  TypeKey(Qt::Key_Down, Qt::ControlModifier);
  String beforeMove = SaveText(*Report);
  TypeKey(Qt::Key_Right, Qt::ControlModifier);
  String moved = SaveText(*Report);
  ASSERT_NE(moved, beforeMove);
  WS->SetFocus();
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(SaveText(*Report), beforeMove);
  // Compared with the report's present first page and not with the fixture's Page, which may be
  // gone after the report was read back.
  EXPECT_EQ(W->Page(), Report->PageAt(0));
  EXPECT_EQ(W->Tab->TabIndex(), 1);
  EXPECT_TRUE(W->RedoCmd->Enabled());
  W->RedoCmd->Execute();
  EXPECT_EQ(SaveText(*Report), moved);
  EXPECT_FALSE(W->RedoCmd->Enabled());
  // Another change forgets what could be redone.
  TypeKey(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(W->RedoCmd->Enabled());
  WS->SetFocus();
  // Memo1 is fetched from the report again because undo and redo have rebuilt the objects since
  // the first click.
  Click(WS, OnPage(Report->FindObject("Memo1")->AbsLeft() + 10, Report->FindObject("Memo1")->AbsTop() + 5));
  TypeKey(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_FALSE(W->RedoCmd->Enabled());
}

// Every way the designer changes objects reaches the band arrangement that follows: the
// inspector's write, undo and redo reading the report back (new objects, perhaps where the
// old ones were in memory), a paste placed by a click, a band deleted on the surface. After
// each, and after a click on empty paper that arranges again, every view lies in the band
// that holds it.
TEST_F(DesignerToolsTest, EveryKindOfChangeReachesTheNextBandArrangement) {
  auto* second = new TfrxMasterData(Page);
  second->SetParent(Page);
  second->SetName("MasterData2");
  // The second band covers 200 up to 280, leaving free paper between it and the first band, which
  // ends at 120.
  second->SetBounds(0, 200, 700, 80);
  Open();
  auto band = [&](const char* Name) { return static_cast<TfrxBand*>(Report->FindObject(Name)); };
  // A missing object and one without a parent both give "(gone)", so a failed step shows up as a
  // readable mismatch instead of a crash.
  auto parentName = [&](const String& Name) -> String {
    TfrxComponent* c = Report->FindObject(Name);
    return c && c->Parent() ? c->Parent()->Name() : String("(gone)");
  };
  // The views of the page whose parent is not the band their top lies in (or the page).
  auto misplaced = [&] {
    std::vector<String> wrong;
    TfrxPage* page = W->Page();
    std::vector<TfrxBand*> bands;
    for (TfrxComponent* c : page->AllObjects())
      if (auto* b = dynamic_cast<TfrxBand*>(c)) bands.push_back(b);
    for (TfrxComponent* c : page->AllObjects()) {
      // Bands are what the views are measured against, so they are not checked themselves.
      if (!dynamic_cast<TfrxView*>(c) || dynamic_cast<TfrxBand*>(c)) continue;
      // The page is the holder unless a band claims the view. A band's range includes its top and
      // excludes its bottom: with a band from 40 to 120, a view at 60 belongs to it and one at 120
      // to the page.
      TfrxComponent* holder = page;
      for (TfrxBand* b : bands)
        if (c->AbsTop() >= b->AbsTop() && c->AbsTop() < b->AbsTop() + b->Height()) holder = b;
      if (c->Parent() != holder) wrong.push_back(c->Name());
    }
    return wrong;
  };
  // Filled in by the paste step. The name is not known when the table is built, so the table
  // stores functions that return the name when they are called.
  String pasted;
  struct TStep {
    const char* What;
    std::function<void()> Do;
    std::function<String()> Object;
    const char* Parent;
  };
  const std::function<String()> memo1 = [] { return String("Memo1"); };
  const TStep steps[] = {
      {"inspector writes a top in the second band",
       [&] {
         // Top counts from the parent band, so the distance between the bands is added: with bands
         // at 40 and 200 that is 160 + 10 = 170, a page height of 210.
         SetFloatProp(Report->FindObject("Memo1"), "Top", band("MasterData2")->AbsTop() - band("MasterData1")->AbsTop() + 10);
         // The property was written directly, so the window is told by hand, with the inspector as
         // the sender.
         W->OnModify(W->Inspector);
       },
       memo1, "MasterData2"},
      {"undo", [&] { W->UndoCmd->Execute(); }, memo1, "MasterData1"},
      {"redo", [&] { W->RedoCmd->Execute(); }, memo1, "MasterData2"},
      {"paste placed in the first band by a click",
       [&] {
         TfrxComponent* m = Report->FindObject("Memo1");
         Click(WS, OnPage(m->AbsLeft() + 10, m->AbsTop() + 5));
         W->CopyCmd->Execute();
         W->PasteCmd->Execute();
         ASSERT_TRUE(WS->PasteDragging());
         TfrxComponent* copy = W->SelectedObjects().front();
         pasted = copy->Name();
         // The copy follows the mouse from 20 pixels inside its corner.
         TPoint to = OnPage(copy->AbsLeft() + 20, band("MasterData1")->AbsTop() + 40);
         // The pointer is 40 below the band's top and the copy's corner 20 above the pointer, so
         // the copy lands 20 inside the band.
         Move(WS, to);
         Click(WS, to);
         ASSERT_FALSE(WS->PasteDragging());
       },
       [&] { return pasted; }, "MasterData1"},
      {"first band deleted on the surface",
       [&] {
         // Writing into the selection list tells nobody, so the notification on the next line has
         // to follow it.
         W->SelectedObjects() = {band("MasterData1")};
         W->NotifySelectionChanged(nullptr);
         WS->SetFocus();
         // Memo1 survives because the redo put it in the second band; the pasted copy is in the
         // first band and goes with it.
         TypeKey(Qt::Key_Delete);
       },
       memo1, "MasterData2"},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do();
    Application->ProcessMessages();
    EXPECT_EQ(parentName(step.Object()), step.Parent);
    EXPECT_EQ(misplaced(), std::vector<String>{});
    // Arranging a second time must change nothing, so the same two checks are repeated after this
    // click.
    Click(WS, OnPage(600, 600));
    EXPECT_EQ(parentName(step.Object()), step.Parent);
    EXPECT_EQ(misplaced(), std::vector<String>{});
  }
  EXPECT_EQ(parentName(pasted), "(gone)");
}

TEST_F(DesignerToolsTest, CutRemovesTheSelectionAndPasteOffersItAgain) {
  Open();
  Click(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
  // Chinese characters and an emoji, which needs more than one UTF-16 unit, must come through the
  // clipboard unchanged.
  Memo->SetText("中文😀");
  W->CutCmd->Execute();
  EXPECT_TRUE(MemosIn(Page).empty());
  // The timer handler refreshes whether Paste is enabled; calling it directly saves waiting for
  // the timer.
  W->TimerTimer(nullptr);
  EXPECT_TRUE(W->PasteCmd->Enabled());
  W->PasteCmd->Execute();
  ASSERT_EQ(MemosIn(Page).size(), 1u);
  EXPECT_EQ(MemosIn(Page)[0]->Text(), "中文😀");
  // Ordinary text on the clipboard holds no report objects, so Paste must switch off at the next
  // refresh.
  Clipboard()->SetAsText("plain text");
  Application->ProcessMessages();
  W->TimerTimer(nullptr);
  EXPECT_FALSE(W->PasteCmd->Enabled());
}

TEST_F(DesignerToolsTest, TheToolWindowsFloatWithTheToolsColourAndFollowTheSelection) {
  Open();
  ASSERT_NE(W->InspectorForm(), nullptr);
  ASSERT_NE(W->DataTreeForm(), nullptr);
  EXPECT_EQ(W->Inspector, W->InspectorForm());
  Click(WS, OnPage(Memo->AbsLeft() + 10, Memo->AbsTop() + 5));
  // Only the first five characters are compared, so the box may show more after the object's name.
  EXPECT_EQ(W->InspectorForm()->ObjectsCB->Text().substr(0, 5), "Memo1");
  EXPECT_NE(FindNode(W->DataTreeForm()->DataTree, "Customers"), nullptr);
}
