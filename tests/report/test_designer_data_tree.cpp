// The designer's data tree: the data sets and fields, variables and system variables,
// functions and classes of a report, the text each item hands to a drag or double click, and
// the collapsed data sets remembered from one designer to the next.
#include "ReportTestUtil.h"
#include "GuiTestUtil.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "gui/ComCtrls.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxDataTree.h"
#include "report/model/frxClass.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxDBSet.h"
#include "report/model/frxVariables.h"
#include "script/fs_iscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace guitest;

namespace {

// Minimal concrete designer, needed because the collapsed-set test has to give its tree a designer
// as owner. The overrides do nothing, so refreshes and repaints requested by the tree have no side
// effects, and AskExpression returns false without touching its String argument.
class TTreeDesigner : public TfrxCustomDesigner {
public:
  explicit TTreeDesigner(TfrxReport* R) : TfrxCustomDesigner(nullptr, R) {}
  void CurrentCodeLines(TStrings*) override {}
  bool AskExpression(String&) override { return false; }
  void DropSelection() override {}
  void RebuildPageTabs(int) override {}
  void RefreshFromReport() override {}
  void RefreshDataTree() override {}
  void RepaintPage() override {}
};

// Fixture around one report with one data set of two fields. The tests add what they need to
// Report, build a tree with MakeTree and then read nodes by their text. Trees are locals of the
// test bodies, so they are destroyed before the Report and Customers members they show.
class DataTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The remembered names are reached through the class, not through a form, so they outlive each
    // tree. Without this clearing, names left by one test would collapse nodes in the next.
    TfrxDataTreeForm::RememberedCollapsed().clear();
    Customers.SetUserName("Customers");
    Customers.Fields()->SetText("Name\nAmount");
    Report.DataSets()->AddDataSet(&Customers);
  }
  // The report has to be set before RefreshTrees, which fills the trees from it, so a test
  // prepares its data sets, variables and functions before calling this. Showing the form and
  // pumping messages gives the trees a real layout, which the node rectangles used for clicks
  // depend on.
  std::unique_ptr<TfrxDataTreeForm> MakeTree(TComponent* Owner = nullptr) {
    auto tree = std::make_unique<TfrxDataTreeForm>(Owner);
    tree->SetReport(&Report);
    tree->RefreshTrees();
    tree->Show();
    Application->ProcessMessages();
    return tree;
  }
  // Selects the node as the user does: on its tab, by a click on its text.
  String TextFor(TfrxDataTreeForm* Tree, TTabSheet* Sheet, TTreeView* View, const String& NodeText) {
    // The page is activated first and messages are pumped, so that the tree is visible and laid
    // out before its node rectangle is asked for.
    Tree->Tabs->SetActivePage(Sheet);
    Application->ProcessMessages();
    TTreeNode* node = FindNode(View, NodeText);
    // Failures come back as text because ASSERT macros need a function returning void. The caller
    // compares the result with the expected text, so the message then names the node that went
    // wrong.
    if (!node) return "(no node " + NodeText + ")";
    node->MakeVisible();
    TRect r = node->DisplayRect(true);
    // Four pixels inside the left edge of the text and halfway down its height, so the click lands
    // on the caption even when the text runs past the right edge of the view.
    Click(View, TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
    Application->ProcessMessages();
    if (View->Selected() != node)
      return "(not selected " + NodeText + " " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " in " +
             std::to_string(View->ClientWidth()) + "x" + std::to_string(View->ClientHeight()) + ")";
    return Tree->SelectedItemText();
  }

  TfrxReport Report{nullptr};
  TfrxUserDataSet Customers{nullptr};
};

TEST_F(DataTreeTest, ItemsHandOverTheTextTheyStandFor) {
  // The leading space makes this entry a category. The tree shows it as "Totals" without the
  // space, and the variable added after it becomes its child, as the parent check below confirms.
  Report.Variables()->SetVariables(" Totals", Variant());
  Report.Variables()->SetVariables("Total", 5);
  auto tree = MakeTree();
  struct TCase {
    TTabSheet* Sheet;
    TTreeView* View;
    String Node, Expected;
  };
  // Fields and variables come back in angle brackets. A function comes back as a call with its
  // arguments left out: IIF has three parameters, so two commas remain, while Date has none and
  // gets no parentheses.
  const std::vector<TCase> cases = {
      {tree->DataTS, tree->DataTree, "Name", "<Customers.\"Name\">"},
      {tree->DataTS, tree->DataTree, "Customers", ""},  // a data set stands for nothing
      {tree->VariablesTS, tree->VariablesTree, "Page#", "<Page#>"},
      {tree->VariablesTS, tree->VariablesTree, "Total", "<Total>"},
      {tree->FunctionsTS, tree->FunctionsTree, "IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", "IIF(,,)"},
      {tree->FunctionsTS, tree->FunctionsTree, "Date: TDateTime", "Date"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TextFor(tree.get(), c.Sheet, c.View, c.Node), c.Expected) << c.Node;
  // The last case left the functions page active, so the data tab must report itself inactive
  // before it is chosen again.
  EXPECT_FALSE(tree->IsDataTabActive());
  tree->Tabs->SetActivePage(tree->DataTS);
  EXPECT_TRUE(tree->IsDataTabActive());
  // The categories and the system variables.
  ASSERT_NE(FindNode(tree->VariablesTree, "Totals"), nullptr);
  EXPECT_EQ(FindNode(tree->VariablesTree, "Total")->Parent(), FindNode(tree->VariablesTree, "Totals"));
  EXPECT_EQ(FindNode(tree->VariablesTree, "TotalPages#")->Parent()->Text(), "系统变量");
}

TEST_F(DataTreeTest, NoDataSetsAndHiddenFunctionsAreNotShown) {
  // Drops the data set added by SetUp, so the data tree has nothing to list and shows one
  // placeholder node instead.
  Report.DataSets()->Clear();
  // The category name "hidden" keeps the function out of the tree. Neither the function nor a node
  // called "hidden" may turn up, while the other categories stay.
  Report.Script()->RegisterFunction("function SecretHelper(A: Integer): Integer", nullptr, "hidden");
  auto tree = MakeTree();
  ASSERT_EQ(tree->DataTree->Items()->Count(), 1);
  EXPECT_EQ(tree->DataTree->Items()->GetFirstNode()->Text(), "没有数据库可以使用");
  tree->Tabs->SetActivePage(tree->FunctionsTS);
  Application->ProcessMessages();
  ASSERT_GT(tree->FunctionsTree->Items()->Count(), 1);
  EXPECT_EQ(tree->FunctionsTree->Items()->GetFirstNode()->Text(), "函数");
  EXPECT_EQ(FindNode(tree->FunctionsTree, "SecretHelper(A: Integer): Integer"), nullptr);
  EXPECT_EQ(FindNode(tree->FunctionsTree, "hidden"), nullptr);
  EXPECT_NE(FindNode(tree->FunctionsTree, "其他"), nullptr);  // the category's own text
}

// Choosing a function shows its signature and, below it, what the function does: a text of
// the table keyed by the function's name, never the bare name again.
TEST_F(DataTreeTest, EveryFunctionSaysWhatItDoes) {
  auto tree = MakeTree();
  tree->Tabs->SetActivePage(tree->FunctionsTS);
  Application->ProcessMessages();
  std::vector<String> bare;
  int functions = 0;
  // The index runs over the nodes of all levels. Nodes with children are categories and nodes
  // without Data carry no function, so both are skipped.
  for (int i = 0; i < tree->FunctionsTree->Items()->Count(); ++i) {
    TTreeNode* node = tree->FunctionsTree->Items()->Item(i);
    if (node->Count() > 0 || !node->Data()) continue;
    ++functions;
    tree->FunctionsTree->SetSelected(node);
    Application->ProcessMessages();
    EXPECT_NE(tree->FunctionNameL->Caption().find(node->Text()), String::npos);
    // Cuts the signature at the first parenthesis or colon: "Date: TDateTime" gives "Date", and
    // "IIF(Expr: ..." gives "IIF".
    const String name = node->Text().substr(0, node->Text().find_first_of("(:"));
    const String description = tree->FunctionDescL->Caption();
    if (description.empty() || SameText(description, name)) bare.push_back(name);
  }
  // Guards against an empty pass: if the loop met no functions, the list of bare names would be
  // empty too and prove nothing.
  EXPECT_GE(functions, 60);
  // Joined into one string so that a failure prints the names of all functions lacking a
  // description at once.
  String names;
  for (const String& n : bare) names += n + " ";
  EXPECT_EQ(names, "");
}

TEST_F(DataTreeTest, ClassMembersAppearOnFirstExpansion) {
  auto tree = MakeTree();
  tree->Tabs->SetActivePage(tree->ClassesTS);
  Application->ProcessMessages();
  TTreeNode* top = tree->ClassesTree->Items()->GetFirstNode();
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->Count(), 0);
  TTreeNode* cls = nullptr;
  // Compares the first 14 characters, including the " =", so a class whose name merely begins with
  // TfrxMemoView does not match. The loop ends at the first hit.
  for (int i = 0; i < top->Count() && !cls; ++i)
    if (top->Item(i)->Text().compare(0, 14, "TfrxMemoView =") == 0) cls = top->Item(i);
  ASSERT_NE(cls, nullptr);
  // The single "more..." child makes the class expandable before its members are listed. The first
  // expansion replaces it with the real list.
  ASSERT_EQ(cls->Count(), 1);
  EXPECT_EQ(cls->Item(0)->Text(), "more...");
  cls->Expand(false);
  ASSERT_GT(cls->Count(), 1);
  std::vector<String> members;
  for (int i = 0; i < cls->Count(); ++i) members.push_back(cls->Item(i)->Text());
  EXPECT_NE(std::find(members.begin(), members.end(), "property WordWrap: Boolean"), members.end());
  EXPECT_EQ(std::find(members.begin(), members.end(), "more..."), members.end());
  // A second expansion must not append the members again, so the count has to equal the one taken
  // after the first.
  cls->Collapse(false);
  cls->Expand(false);
  EXPECT_EQ(cls->Count(), static_cast<int>(members.size()));  // listed once
}

TEST_F(DataTreeTest, CollapsedDataSetsAreRememberedByExactName) {
  // The names are chosen so that one ends with the other. A plain search for "DS," would also hit
  // inside "MyDS,", and DS would wrongly come up collapsed.
  TfrxUserDataSet myDs(nullptr), ds(nullptr);
  myDs.SetUserName("MyDS");
  myDs.Fields()->SetText("A");
  ds.SetUserName("DS");
  ds.Fields()->SetText("B");
  Report.DataSets()->AddDataSet(&myDs);
  Report.DataSets()->AddDataSet(&ds);
  {
    TTreeDesigner designer(&Report);
    auto tree = MakeTree(&designer);
    FindNode(tree->DataTree, "MyDS")->Collapse(false);
    // A refresh keeps what the user collapsed.
    tree->RefreshTrees();
    EXPECT_FALSE(FindNode(tree->DataTree, "MyDS")->Expanded());
    EXPECT_TRUE(FindNode(tree->DataTree, "DS")->Expanded());
    tree.reset();  // a designer's tree leaves its collapsed sets behind
  }
  // Each remembered name is followed by a comma, and the sets left expanded, DS and Customers, are
  // not written.
  EXPECT_EQ(TfrxDataTreeForm::RememberedCollapsed(), "MyDS,");
  auto tree = MakeTree();
  EXPECT_FALSE(FindNode(tree->DataTree, "MyDS")->Expanded());
  EXPECT_TRUE(FindNode(tree->DataTree, "DS")->Expanded());
  EXPECT_TRUE(FindNode(tree->DataTree, "Customers")->Expanded());
}

TEST_F(DataTreeTest, DoubleClickReachesTheOwnersHandlerAndColourReachesEveryTree) {
  auto tree = MakeTree();
  String got;
  // The handler reads the selected item, so the node must already be selected when the double
  // click arrives. The single Click sent first sees to that.
  tree->OnDblClick = TNotifyEvent::Lambda([&](TObject*) { got = tree->SelectedItemText(); });
  TTreeNode* node = FindNode(tree->DataTree, "Amount");
  ASSERT_NE(node, nullptr);
  TRect r = node->DisplayRect(true);
  TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  Click(tree->DataTree, p);
  Press(tree->DataTree, p, Qt::LeftButton, 20);
  SendMouse(tree->DataTree, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
  Release(tree->DataTree, p);
  Application->ProcessMessages();
  EXPECT_EQ(got, "<Customers.\"Amount\">");
  tree->SetTreeColor(clYellow);
  // The colour is set once on the form and has to reach the four trees, including those on pages
  // that have not been opened.
  for (TTreeView* t : {tree->DataTree, tree->VariablesTree, tree->FunctionsTree, tree->ClassesTree})
    EXPECT_EQ(t->Color(), clYellow);
  EXPECT_FALSE(tree->CBPanel->Visible());
  EXPECT_TRUE(tree->InsFieldCB->Checked());
  EXPECT_FALSE(tree->InsCaptionCB->Checked());
}

}  // namespace
