// Tree views: nodes placed under their parents (as the code trees are filled), deletion with
// the children, selection by mouse and keys with OnChanging/OnChange, expanding (also lazily),
// hit tests, renaming in place, sorting, scrolling, and what the painting shows.
#include "ListsTestUtil.h"

#include "core/ClassBuilder.h"
#include "gui/ItemView.h"
#include "gui/TreeView.h"
#include "core/Filer.h"
#include "core/SysUtils.h"
#include "gui/WinScroll.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace guitest;
using namespace stdtest;
using namespace liststest;

namespace {

// Exercises a tree view through its nodes, its events and its painted pixels. The fixture creates
// an empty tree and logs the selection and click events; most tests then fill it from code rows
// with FillCodes, look nodes up by their full label, and aim the mouse with points worked out from
// the label rectangles. Selecting from code logs events as well, so tests clear the log between
// preparing and checking. The scroll range tests run lists of steps, each starting from the tree
// the step before left behind.
struct TreeViewFixture : FormFixture {
  TTreeView* Tree = nullptr;
  std::vector<std::string> Log;
  void SetUp() override {
    FormFixture::SetUp();
    Tree = Add<TTreeView>(Rect(8, 8, 248, 208));
    // The allow flag is left as it comes, so selections go through unless a test puts its own
    // handler here.
    Tree->OnChanging = TTVChangingEvent::Lambda([this](TObject*, TTreeNode* n, bool&) { Log.push_back("changing " + Name(n)); });
    Tree->OnChange = TTVChangedEvent::Lambda([this](TObject*, TTreeNode* n) { Log.push_back("change " + Name(n)); });
    // Logs the node selected when the click event runs, not the node under the mouse. After a
    // vetoed change that is still the old node.
    Tree->OnClick = TNotifyEvent::Lambda([this](TObject*) { Log.push_back("click " + Name(Tree->Selected())); });
  }
  // Accepts null, so a test can log or compare the selection when nothing is selected.
  static std::string Name(TTreeNode* n) { return n ? n->Text() : std::string("nil"); }

  // The right edge of the widest visible label, and the horizontal scroll range the tree set.
  int WidestLabelRight() const {
    int right = 0;
    // The walk covers nodes under closed parents too, so IsVisible leaves out labels that nobody
    // can see. An empty tree gives 0.
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->IsVisible()) right = std::max(right, n->DisplayRect(true).Right);
    return right;
  }
  SCROLLINFO HorizontalScroll() const {
    SCROLLINFO si{};
    // GetScrollInfo needs the structure's size and the mask of wanted fields before the call.
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(Tree->Handle(), SB_HORZ, &si));
    return si;
  }
  // Runs steps that each change what the widest label measures: after each, the range read by
  // `Range` reaches the widest label's right edge exactly, and differs from the step before.
  struct RangeStep {
    const char* What;
    std::function<void()> Do;
  };
  void ExpectRangeFollows(const std::vector<RangeStep>& Steps, const std::function<int()>& Range) {
    // Starts at 0, so the first step too has to produce a range that is not empty.
    int last = 0;
    for (const RangeStep& s : Steps) {
      s.Do();
      // Range runs before the labels are measured because it may itself resize the tree.
      const int r = Range();
      EXPECT_EQ(r, WidestLabelRight()) << s.What;
      // Without this check, a step that left the widest label as it was would pass even if the
      // range were not updated.
      EXPECT_NE(r, last) << s.What << ": the widest label changed";
      last = r;
    }
  }

  // Fills the tree as the code windows do: rows sorted by code, each node under the last node
  // added on the level above (a level is two characters of code).
  void FillCodes(const std::vector<std::pair<String, String>>& rows, const String& rootText) {
    TTreeNodes* items = Tree->Items();
    items->BeginUpdate();
    items->Clear();
    // levels[k] holds the last node added at level k: the root at 0 and codes of up to 15 levels
    // above it. A row goes under whatever stands one level up, without its prefix being compared,
    // so the rows must be sorted and complete. "0301" straight after "02" would land under 02.
    TTreeNode* levels[16] = {};
    levels[0] = items->Add(nullptr, rootText);
    for (const auto& [code, name] : rows) {
      // "010101" has six characters and so goes to level 3, under the node in levels[2].
      int level = static_cast<int>(code.size()) / 2;
      // The odd length needs its own test: "030" gives 3 / 2 = 1, which would pass as a level. The
      // range is checked before levels[level - 1] is read, so the index stays inside the array.
      if (code.size() % 2 != 0 || level < 1 || level > 15 || !levels[level - 1]) continue;
      TTreeNode* n = items->AddChild(levels[level - 1], code + "-" + name);
      n->SetImageIndex(0);
      levels[level] = n;
    }
    items->EndUpdate();
    // Opens the root alone; the nodes below it stay closed, and tests that need deeper nodes in
    // view have to open them.
    levels[0]->Expand(false);
  }

  // Takes the middle of the label, so the node must be in view for the point to mean anything.
  TPoint LabelPoint(TTreeNode* n) {
    TRect r = n->DisplayRect(true);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Works back from the label: with the label at 60 and an indent of 20, x = 60 - 2 - 10 - 1 = 47.
  // This holds for a tree without images, since an image would push the label further from the
  // button.
  TPoint ButtonPoint(TTreeNode* n) {
    TRect r = n->DisplayRect(false);
    TRect label = n->DisplayRect(true);
    // The button sits half an indent before the node's column.
    int x = label.Left - 2 - Tree->Indent() / 2 - 1;
    (void)r;
    return {x, (label.Top + label.Bottom) / 2};
  }
  // Returns the first node in tree order whose whole text matches, or null. Callers mostly use the
  // result unchecked, so they must pass the full label, such as "01-合同" and not "01".
  TTreeNode* Find(const String& text) {
    for (TTreeNode* n = Tree->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
};

// Writes the tree as one line, with a dot for each level: a root with one child reads
// "类别;.01-合同;". One comparison then checks texts, order and depth together.
std::string Shape(TTreeNodes* items) {
  std::string s;
  for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) s += std::string(static_cast<std::size_t>(n->Level()), '.') + n->Text() + ";";
  return s;
}

}  // namespace

TEST_F(TreeViewFixture, CodeRowsLandUnderTheirParents) {
  FillCodes({{"01", "合同"}, {"0101", "采购"}, {"010101", "设备"}, {"0102", "销售"}, {"02", "其他"}, {"030", "坏码"}},
            "合同类别");
  EXPECT_EQ(Shape(Tree->Items()), "合同类别;.01-合同;..0101-采购;...010101-设备;..0102-销售;.02-其他;");
  TTreeNode* root = Tree->Items()->GetFirstNode();
  // Count on a node takes in its direct children only, here 01 and 02, while Count on Items takes
  // in the whole tree.
  EXPECT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(0)->Count(), 2);
  EXPECT_EQ(Tree->Items()->Count(), 6) << "the odd-length code has no place";
  TTreeNode* device = Find("010101-设备");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Level(), 3);
  EXPECT_EQ(device->Parent()->Text(), "0101-采购");
  // The index runs in tree order from 0: root, 01, 0101, and then this node at 3, whether or not
  // it is in view.
  EXPECT_EQ(device->AbsoluteIndex(), 3);
  EXPECT_EQ(Tree->Items()->Item(3), device);
  EXPECT_TRUE(device->HasAsParent(root));
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_TRUE(root->Expanded()) << "the root opens one level";
  EXPECT_FALSE(Find("01-合同")->Expanded());
  EXPECT_FALSE(device->IsVisible());
}

TEST_F(TreeViewFixture, DeletingANodeDeletesItsChildrenAndMovesTheSelection) {
  FillCodes({{"01", "合同"}, {"0101", "采购"}, {"010101", "设备"}, {"02", "其他"}}, "合同类别");
  std::vector<std::string> deleted;
  // The text is read inside the handler, so a node still has to be intact when its deletion is
  // reported. The handler refers to a local, and the tree is emptied before the test ends.
  Tree->OnDeletion = TTVExpandedEvent::Lambda([&](TObject*, TTreeNode* n) { deleted.push_back(n->Text()); });
  Tree->SetSelected(Find("01-合同"));
  // SetSelected has just logged its own two events, which would otherwise mix with those of the
  // deletion.
  Log.clear();
  Find("01-合同")->Delete();
  EXPECT_EQ(Shape(Tree->Items()), "合同类别;.02-其他;");
  EXPECT_EQ(deleted, (std::vector<std::string>{"010101-设备", "0101-采购", "01-合同"})) << "children first";
  EXPECT_EQ(Tree->Items()->Count(), 2);
  EXPECT_EQ(Name(Tree->Selected()), "02-其他") << "the selection moves to the next sibling";
  EXPECT_EQ(Log, (std::vector<std::string>{"changing 02-其他", "change 02-其他"}));
  // The last child gone, the parent takes the selection.
  Log.clear();
  Find("02-其他")->Delete();
  EXPECT_EQ(Name(Tree->Selected()), "合同类别");
  // Clearing the tree selects nothing and says nothing.
  Log.clear();
  Tree->Items()->Clear();
  EXPECT_EQ(Tree->Selected(), nullptr);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(Tree->Items()->Count(), 0);
}

TEST_F(TreeViewFixture, ClickingALabelSelectsAndAVetoKeepsTheSelection) {
  FillCodes({{"01", "合同"}, {"02", "其他"}}, "类别");
  Click(Tree, LabelPoint(Find("02-其他")));
  Application->ProcessMessages();
  // The click is reported after the change, so its handler already sees the new selection.
  EXPECT_EQ(Log, (std::vector<std::string>{"changing 02-其他", "change 02-其他", "click 02-其他"}));
  EXPECT_TRUE(Tree->Focused());
  // This replaces the fixture's handler, so "changing" is no longer logged. The veto shows in the
  // missing "change" and in the click naming the old node.
  Tree->OnChanging = TTVChangingEvent::Lambda([](TObject*, TTreeNode*, bool& allow) { allow = false; });
  Log.clear();
  Click(Tree, LabelPoint(Find("01-合同")));
  Application->ProcessMessages();
  EXPECT_EQ(Name(Tree->Selected()), "02-其他");
  EXPECT_EQ(Log, (std::vector<std::string>{"click 02-其他"}));
  // Code selects through the same question.
  Tree->SetSelected(Find("01-合同"));
  EXPECT_EQ(Name(Tree->Selected()), "02-其他");
}

TEST_F(TreeViewFixture, ButtonsAndDoubleClicksExpandKeysWalk) {
  FillCodes({{"01", "合同"}, {"0101", "采购"}, {"0102", "销售"}, {"02", "其他"}}, "类别");
  std::vector<std::string> expanded;
  Tree->OnExpanded = TTVExpandedEvent::Lambda([&](TObject*, TTreeNode* n) { expanded.push_back(n->Text()); });
  TTreeNode* contracts = Find("01-合同");
  // The result is a set and is compared whole, so no other part may be reported along with the
  // button.
  EXPECT_EQ(Tree->GetHitTestInfoAt(ButtonPoint(contracts).X, ButtonPoint(contracts).Y), THitTests{htOnButton});
  Click(Tree, ButtonPoint(contracts));
  Application->ProcessMessages();
  EXPECT_TRUE(contracts->Expanded());
  EXPECT_EQ(expanded, std::vector<std::string>{"01-合同"});
  EXPECT_EQ(Tree->Selected(), nullptr) << "the button does not select";
  // Keys: Down walks the shown nodes, Left closes or climbs, Right opens or descends.
  Tree->SetSelected(Tree->Items()->GetFirstNode());
  Tree->SetFocus();
  Log.clear();
  struct Step {
    int key;
    const char* selected;
    bool contractsOpen;
  };
  // Each step starts where the one before ended. Left on 0101, which has no children, climbs to
  // 01, and a second Left closes 01, so Down then skips to 02. Back on 01, the first Right only
  // opens it and the second moves to its first child.
  const Step steps[] = {{Qt::Key_Down, "01-合同", true},   {Qt::Key_Down, "0101-采购", true}, {Qt::Key_Left, "01-合同", true},
                        {Qt::Key_Left, "01-合同", false},  {Qt::Key_Down, "02-其他", false}, {Qt::Key_Up, "01-合同", false},
                        {Qt::Key_Right, "01-合同", true},  {Qt::Key_Right, "0101-采购", true}, {Qt::Key_End, "02-其他", true},
                        {Qt::Key_Home, "类别", true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.selected);
    Key(s.key);
    EXPECT_EQ(Name(Tree->Selected()), s.selected);
    EXPECT_EQ(contracts->Expanded(), s.contractsOpen);
  }
  // A double click on a node opens and closes it.
  TPoint p = LabelPoint(contracts);
  // Sends the four events Qt gives for a double click: press, release, double click, release. The
  // key steps left the node open, so the double click has to close it.
  Press(Tree, p, Qt::LeftButton, 1000);
  Release(Tree, p);
  SendMouse(Tree, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
  Release(Tree, p);
  Application->ProcessMessages();
  EXPECT_FALSE(contracts->Expanded());
}

TEST_F(TreeViewFixture, CollapsingHidesTheSelectionInItsParent) {
  FillCodes({{"01", "合同"}, {"0101", "采购"}}, "类别");
  TTreeNode* child = Find("0101-采购");
  // Only the root is open after FillCodes, so 01 has to be opened first; otherwise the collapse
  // below would have nothing to hide.
  child->MakeVisible();
  Tree->SetSelected(child);
  Log.clear();
  Find("01-合同")->Collapse(false);
  EXPECT_EQ(Name(Tree->Selected()), "01-合同");
  EXPECT_EQ(Log, (std::vector<std::string>{"changing 01-合同", "change 01-合同"}));
}

TEST_F(TreeViewFixture, ANodeWithHasChildrenIsFilledWhenItFirstOpens) {
  TTreeNode* lazy = Tree->Items()->Add(nullptr, "延迟加载");
  // Makes the node count as having children while it has none, which gives it the button clicked
  // below.
  lazy->SetHasChildren(true);
  int fills = 0;
  Tree->OnExpanding = TTVExpandingEvent::Lambda([&](TObject*, TTreeNode* n, bool& allow) {
    // The children are added before the node opens, and the count keeps a later opening from
    // adding them again.
    if (n->Count() == 0) {
      ++fills;
      Tree->Items()->AddChild(n, "子节点一");
      Tree->Items()->AddChild(n, "子节点二");
    }
    allow = true;
  });
  EXPECT_TRUE(lazy->HasChildren());
  EXPECT_EQ(lazy->Count(), 0);
  Click(Tree, ButtonPoint(lazy));
  Application->ProcessMessages();
  EXPECT_TRUE(lazy->Expanded());
  EXPECT_EQ(lazy->Count(), 2);
  // Collapsing with false keeps the children, so the second Expand finds two of them and does not
  // fill again.
  lazy->Collapse(false);
  lazy->Expand(false);
  EXPECT_EQ(fills, 1) << "filled once";
  // A veto keeps it closed.
  lazy->Collapse(false);
  Tree->OnExpanding = TTVExpandingEvent::Lambda([](TObject*, TTreeNode*, bool& allow) { allow = false; });
  // Expanding from code asks OnExpanding just as a click on the button does.
  lazy->Expand(false);
  EXPECT_FALSE(lazy->Expanded());
}

TEST_F(TreeViewFixture, HitTestsNameThePartsOfARow) {
  TCustomImageList* images = TCustomImageList::CreateSize(16, 16);
  TBitmap bmp;
  bmp.SetSize(16, 16);
  // FillCodes gives its nodes image index 0, so the list needs one image, even a blank one.
  images->AddMasked(&bmp, clNone);
  // Set before the label is measured, because the icons take room to its left.
  Tree->SetImages(images);
  FillCodes({{"01", "合同"}, {"0101", "采购"}}, "类别");
  TTreeNode* n = Find("01-合同");
  TRect label = n->DisplayRect(true);
  int cy = (label.Top + label.Bottom) / 2;
  struct Case {
    int x, y;
    THitTests expected;
  };
  // The points are worked out from the label of 01, which has a child and therefore a button. The
  // button lies 16 pixels further left than ButtonPoint would put it, because the icon stands
  // between. Points outside the client area are tested as well and get sets of their own.
  const Case cases[] = {
      {label.Left + 3, cy, {htOnItem, htOnLabel}},
      {label.Left - 5, cy, {htOnItem, htOnIcon}},
      {label.Left - 16 - 2 - Tree->Indent() / 2 - 1, cy, {htOnButton}},
      {1, cy, {htOnIndent}},
      {label.Right + 10, cy, {htOnRight}},
      {10, Tree->ClientHeight() - 2, {htNowhere}},
      {10, -3, {htAbove}},
      {Tree->ClientWidth() + 2, 5, {htToRight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(Tree->GetHitTestInfoAt(c.x, c.y), c.expected);
  }
  EXPECT_EQ(Tree->GetNodeAt(label.Left + 3, cy), n);
  EXPECT_EQ(Tree->GetNodeAt(label.Right + 10, cy), n) << "the row right of the label is still the node's";
  // Only two rows are shown, so a point near the bottom edge lies below the last node.
  EXPECT_EQ(Tree->GetNodeAt(10, Tree->ClientHeight() - 2), nullptr);
  // The test owns the image list, so the tree has to let go of it before it is deleted.
  Tree->SetImages(nullptr);
  delete images;
}

TEST_F(TreeViewFixture, LabelsAreRenamedInPlace) {
  FillCodes({{"01", "合同"}}, "类别");
  TTreeNode* n = Find("01-合同");
  std::string edited;
  // The text is passed by reference: edited keeps what was typed, and the "!" added afterwards
  // ends up in the node.
  Tree->OnEdited = TTVEditedEvent::Lambda([&](TObject*, TTreeNode* node, String& s) {
    edited = s;
    s += "!";
  });
  ASSERT_TRUE(n->EditText());
  ASSERT_TRUE(Tree->IsEditing());
  TCustomEdit* ed = Tree->EditControl();
  ASSERT_NE(ed, nullptr);
  EXPECT_TRUE(ed->Focused());
  EXPECT_EQ(ed->Text(), "01-合同");
  // Counted in characters and not in bytes: two digits, a hyphen and two Chinese characters make
  // 5.
  EXPECT_EQ(ed->SelLength(), 5) << "the whole label is selected";
  Commit(ed, "新名");
  Key(Qt::Key_Return);
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(edited, "新名");
  EXPECT_EQ(n->Text(), "新名!") << "OnEdited may change the new text";
  EXPECT_TRUE(Tree->Focused()) << "the focus goes back to the tree";
  // Escape keeps the old text; a read-only tree does not edit.
  ASSERT_TRUE(n->EditText());
  Commit(Tree->EditControl(), "丢弃");
  Key(Qt::Key_Escape);
  // Still a single "!", so the text typed before Escape was dropped and nothing was added to the
  // old one.
  EXPECT_EQ(n->Text(), "新名!");
  Tree->SetReadOnly(true);
  EXPECT_FALSE(n->EditText());
  // F2 edits the selected node of an editable tree.
  Tree->SetReadOnly(false);
  Tree->SetSelected(n);
  Tree->SetFocus();
  // The key needs both the focus on the tree and a selected node, which the two lines above
  // provide.
  Key(Qt::Key_F2);
  EXPECT_TRUE(Tree->IsEditing());
  Key(Qt::Key_Escape);
}

TEST_F(TreeViewFixture, SortedTreesKeepEachLevelInTextOrder) {
  Tree->SetSortType(stText);
  TTreeNode* root = Tree->Items()->Add(nullptr, "根");
  // The sort type is set before these are added, so each child is put in its place as it arrives.
  for (const char* s : {"丙", "甲", "乙", "B", "a"}) Tree->Items()->AddChild(root, s);
  std::string order;
  for (TTreeNode* c = root->getFirstChild(); c; c = c->getNextSibling()) order += c->Text() + " ";
  EXPECT_EQ(order, "a B 丙 甲 乙 ") << "Latin without regard to case, then Chinese by reading";
  // Item 0 is "a". As "zz" it belongs after B but before the Chinese texts, so it moves to index 1
  // and the last node stays 乙.
  root->Item(0)->SetText("zz");
  EXPECT_EQ(root->GetLastChild()->Text(), "乙");
  EXPECT_EQ(root->Item(1)->Text(), "zz") << "a renamed node moves to its place";
}

TEST_F(TreeViewFixture, ManyNodesScrollAndMakeVisibleBringsOneIntoView) {
  TTreeNode* root = Tree->Items()->Add(nullptr, "根");
  for (int i = 0; i < 60; ++i) Tree->Items()->AddChild(root, "节点" + IntToStr(i));
  root->Expand(false);
  ASSERT_NE(Tree->WindowStyle() & WS_VSCROLL, 0u);
  TTreeNode* last = root->GetLastChild();
  // A node out of view may give an empty rectangle or one below the client area, and the test
  // accepts either.
  EXPECT_TRUE(IsRectEmpty(last->DisplayRect(false)) || last->DisplayRect(false).Top >= Tree->ClientHeight());
  last->MakeVisible();
  TRect r = last->DisplayRect(false);
  EXPECT_GE(r.Top, 0);
  EXPECT_LE(r.Bottom, Tree->ClientHeight());
  // The scroll position counts rows. With the root open every node is shown, so it equals the top
  // node's index in the whole tree.
  EXPECT_EQ(GetScrollPos(Tree->Handle(), SB_VERT), Tree->TopItem()->AbsoluteIndex());
  // Many nodes follow number 10, enough to fill the view, so it really can stand at the top.
  Tree->SetTopItem(root->Item(10));
  EXPECT_EQ(Tree->TopItem(), root->Item(10));
}

TEST_F(TreeViewFixture, TheSelectionShowsAsTheFocusAndHideSelectionSay) {
  FillCodes({{"01", "合同"}}, "类别");
  TTreeNode* n = Find("01-合同");
  Tree->SetSelected(n);
  TRect label = n->DisplayRect(true);
  // Left of the text, inside the focus rectangle.
  TPoint probe{label.Left + 1, (label.Top + label.Bottom) / 2};
  // Repaints and pumps messages before reading the pixel, so the colour shows the present state
  // and not an earlier painting.
  auto colourAt = [&] {
    Tree->Repaint();
    Application->ProcessMessages();
    return At(Form, Tree, probe.X, probe.Y);
  };
  Tree->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(colourAt(), SysQColor(COLOR_HIGHLIGHT)) << "focused: the highlight";
  // The edit lies to the right of the tree and is there to take the focus away from it.
  auto* other = Add<TEdit>(Rect(260, 8, 340, 29));
  other->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(Tree->Focused());
  EXPECT_EQ(colourAt(), QColor(255, 255, 255)) << "unfocused with HideSelection: nothing";
  Tree->SetHideSelection(false);
  EXPECT_EQ(colourAt(), SysQColor(COLOR_BTNFACE)) << "kept visible, in the face colour";
}

// A tree that selects whole rows and shows lines keeps its lines and expanders: the rows are
// not filled over them, selected or not (the platform selects whole rows only without lines).
TEST_F(TreeViewFixture, AWholeRowSelectingTreeKeepsItsExpandersAndLines) {
  Tree->SetRowSelect(true);
  Tree->SetHideSelection(false);
  FillCodes({{"01", "合同"}, {"0101", "施工"}, {"02", "其他"}}, "类别");
  TTreeNode* parent = Find("01-合同");
  ASSERT_FALSE(parent->Expanded());
  const TPoint button = ButtonPoint(parent);
  auto colourAt = [&](int X, int Y) {
    Tree->Repaint();
    Application->ProcessMessages();
    return At(Form, Tree, X, Y);
  };
  // The root is selected first, so the row of 01 is tested unselected and then selected. The
  // button point stays valid because selecting a node does not move the rows.
  for (TTreeNode* selected : {Find("类别"), parent}) {
    Tree->SetSelected(selected);
    EXPECT_EQ(colourAt(button.X, button.Y), SysQColor(COLOR_WINDOWTEXT)) << selected->Text() << ": the plus's bar";
    EXPECT_EQ(colourAt(button.X - 4, button.Y), SysQColor(COLOR_BTNSHADOW)) << selected->Text() << ": its box";
  }
}

TEST_F(TreeViewFixture, CustomDrawingChangesTheItemsLook) {
  FillCodes({{"01", "合同"}, {"02", "其他"}}, "类别");
  Tree->OnCustomDrawItem = TTVCustomDrawItemEvent::Lambda([](TCustomTreeView* tv, TTreeNode* n, TCustomDrawState, bool& def) {
    // Only the brush is changed; setting def to true lets the tree go on and draw the item with
    // it. The second pixel below shows that the colour does not carry over to another node.
    if (n->Text() == "02-其他") tv->Canvas()->Brush()->SetColor(clYellow);
    def = true;
  });
  Tree->Repaint();
  Application->ProcessMessages();
  TRect r = Find("02-其他")->DisplayRect(true);
  EXPECT_EQ(At(Form, Tree, r.Left + 1, (r.Top + r.Bottom) / 2), QColor(255, 255, 0));
  TRect other = Find("01-合同")->DisplayRect(true);
  EXPECT_EQ(At(Form, Tree, other.Left + 1, (other.Top + other.Bottom) / 2), QColor(255, 255, 255));
}

namespace {

// The horizontal range is measured once and kept through resizes; each step here changes what
// the widest label measures, so a range kept too long no longer reaches its right edge.
TEST_F(TreeViewFixture, TheHorizontalRangeFollowsTextsFontsAndNodesThroughResizes) {
  TTreeNode* root = Tree->Items()->Add(nullptr, "根");
  for (int i = 0; i < 5; ++i) Tree->Items()->AddChild(root, "节点" + IntToStr(i));
  root->Expand(false);
  auto range = [&] {
    // A resize asks the tree for its width again.
    Tree->SetWidth(Tree->Width() == 60 ? 61 : 60);
    SCROLLINFO si = HorizontalScroll();
    // In a scrolled tree the label rectangles would be shifted, and their right edges could not be
    // compared with the range.
    EXPECT_EQ(si.nPos, 0);
    // nMax is the last position and not the size: a range of 200 pixels has nMax = 199.
    return si.nMax + 1;
  };
  // The first step changes nothing and checks the tree as filled. The deeper node is made visible
  // because a label under a closed parent does not count towards the widest one.
  ExpectRangeFollows({
      {"filled", [] {}},
      {"a label made longer", [&] { root->Item(2)->SetText("一个长得多的节点名称在这里"); }},
      {"a larger font", [&] { Tree->Font()->SetHeight(-20); }},
      {"the long label shortened", [&] { root->Item(2)->SetText("短"); }},
      {"a deeper, longer node", [&] { Tree->Items()->AddChild(root->Item(0), "更深一层而且更长的节点名称")->MakeVisible(); }},
  }, range);
}

}  // namespace

namespace {

// The scroll range is read at once after each change, without a resize: a batch measures its
// labels when it ends, a node added, renamed or removed outside a batch is measured by itself,
// and a tree filled again after a font change measures the same texts in the new font.
TEST_F(TreeViewFixture, TheHorizontalRangeIsRightAfterBatchesAndSingleChanges) {
  // The long label goes under child Count / 2: with 300 nodes that is index 150, labelled Memo151.
  // The tree is expanded inside the batch, so that label is already in view when the batch ends.
  // An empty Longest adds no such node.
  auto fill = [&](int Count, const String& Longest) {
    TTreeNodes* items = Tree->Items();
    items->BeginUpdate();
    items->Clear();
    TTreeNode* root = items->Add(nullptr, "报表");
    for (int i = 0; i < Count; ++i) items->AddChild(root, "Memo" + IntToStr(i + 1));
    if (!Longest.empty()) items->AddChild(root->Item(Count / 2), Longest);
    Tree->FullExpand();
    items->EndUpdate();
  };
  // Shared by the later steps: it is null until the step that adds the node, and no step may use
  // it after the one that deletes it. The steps therefore depend on their order.
  TTreeNode* added = nullptr;
  ExpectRangeFollows({
      {"a batch of 300 nodes", [&] { fill(300, ""); }},
      {"the batch again with a long label one level down", [&] { fill(300, "一个长得多的节点名称在这里一个长得多的"); }},
      {"the same texts after a larger font", [&] {
         // The font changes before the refill, so the same texts are measured again and must give
         // a new width.
         Tree->Font()->SetHeight(-22);
         fill(300, "一个长得多的节点名称在这里一个长得多的");
       }},
      {"a longer node added outside a batch",
       [&] { added = Tree->Items()->AddChild(Tree->Items()->GetFirstNode(), "在批处理之外加入的一个更长更长更长的节点名称"); }},
      {"that node renamed shorter", [&] { added->SetText("短"); }},
      {"that node renamed longer again", [&] { added->SetText("又一次变得更长更长更长更长更长更长的节点名称"); }},
      {"that node removed", [&] { added->Delete(); }},
      {"the long label collapsed out of sight", [&] { Tree->Items()->GetFirstNode()->Item(150)->Collapse(false); }},
  }, [&] { return HorizontalScroll().nMax + 1; });
}

}  // namespace
