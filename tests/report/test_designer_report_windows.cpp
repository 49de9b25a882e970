// The designer's evaluate, connections and report tree windows driven offscreen, and the
// report's connection look-up by name.
#include "GuiTestUtil.h"
#include "core/Registry.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/StrUtils.h"
#include "core/Variant.h"
#include "gui/Edit.h"
#include "gui/ListView.h"
#include "gui/Memo.h"
#include "gui/Messages.h"
#include "gui/TreeView.h"
#include "report/designer/dialogs/frxConnEditor.h"
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/dialogs/frxEvaluateForm.h"
#include "report/designer/window/frxReportTree.h"
#include "script/fs_iscript.h"

#include "DesignerFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {
using namespace designer_test;
using namespace guitest;

using ReportWindowsTest = DesignerDialogsTest;

// ---------------------------------------------------------------- evaluate

TEST_F(ReportWindowsTest, EnterEvaluatesAndShowsTheValueByItsKind) {
  // An expression and the text the result box must show for it.
  struct Case {
    const char* Expression;
    const char* Shown;
  };
  // One case for each way of showing a value: a number plain, a string in quotes, a truth value as
  // a word, and Null by name.
  const Case cases[] = {
      {"1 + 2", "3"}, {"'a'", "'a'"}, {"1 > 2", "False"}, {"2 > 1", "True"}, {"Null", "Null"},
  };
  std::vector<String> shown;
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxEvaluateForm*>(f);
    // "1 + 2" has five characters, so all of it is selected and typing would replace it.
    EXPECT_EQ(d->ExpressionE->SelLength(), 5) << "the given text opens selected";
    for (const Case& c : cases) {
      d->ExpressionE->SetText(c.Expression);
      // Return goes to the focused control, so the expression field needs the focus before each
      // key.
      d->ExpressionE->SetFocus();
      TypeKey(Qt::Key_Return);
      shown.push_back(d->ResultM->Text());
      EXPECT_EQ(d->ExpressionE->SelLength(), int(String(c.Expression).size())) << "selected again";
    }
    TypeKey(Qt::Key_Escape);
  });
  ShowEvaluateDialog(Designer.get(), Report.Script(), "1 + 2");
  // The loop below pairs the results with the cases by index, so their counts have to agree first.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(Trim(shown[i]), cases[i].Shown) << cases[i].Expression;
}

TEST_F(ReportWindowsTest, AnExpressionThatDoesNotCompileShowsItsErrorUnquoted) {
  String shown, error;
  // The script is asked directly for the expected message, so the test doesn't depend on its
  // wording. It must not be empty, or an empty result box would pass.
  Report.Script()->EvaluateExpression("1 +", error);
  ASSERT_FALSE(error.empty());
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxEvaluateForm*>(f);
    // Called directly, without a key, on the text the dialog was opened with.
    d->Evaluate();
    shown = Trim(d->ResultM->Text());
    d->SetModalResult(mrCancel);
  });
  ShowEvaluateDialog(Designer.get(), Report.Script(), "1 +");
  EXPECT_EQ(shown, error);
}

// ---------------------------------------------------------------- connections

class ConnectionsTest : public DesignerDialogsTest {
protected:
  // The connections are kept in the registry and outlive the report, so they are cleared both
  // before and after a test.
  void SetUp() override {
    DesignerDialogsTest::SetUp();
    Clear();
  }
  void TearDown() override {
    // Runs before the base class takes its part down, the reverse of SetUp.
    Clear();
    DesignerDialogsTest::TearDown();
  }
  static void Clear() {
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    r.DeleteKey(frxConnectionsKey);
  }
  static void Store(const std::map<String, String>& Values) {
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    // A failed ASSERT leaves Store but not the test that called it. The true lets the key be
    // created, as Clear has removed it.
    ASSERT_TRUE(r.OpenKey(frxConnectionsKey, true));
    for (auto& [name, value] : Values) r.WriteString(name, value);
  }
  static std::map<String, String> Stored() {
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    // The map orders the values by name, so a comparison doesn't depend on the order in which the
    // registry lists them.
    std::map<String, String> values;
    // A missing key gives an empty map. Opening it for reading doesn't create it, which the Cancel
    // test relies on when it asks whether the key exists.
    if (!r.OpenKeyReadOnly(frxConnectionsKey)) return values;
    TStringList names;
    r.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i) values[names[i]] = r.ReadString(names[i]);
    return values;
  }
};

// The first row with that caption, or null when there is none.
TListItem* RowNamed(TListView* View, const String& Name) {
  for (int i = 0; i < View->Items()->Count(); ++i)
    if (View->Items()->Item(i)->Caption() == Name) return View->Items()->Item(i);
  return nullptr;
}

TEST_F(ConnectionsTest, RowsAreEditedInPlaceAndOkRewritesTheWholeList) {
  Store({{"Main", "Data Source=main.db"}, {"Old", "Data Source=old.db"}, {"Gone", "x"}});
  Report.OnConnectionStringEdit =
      TfrxConnectionStringEditEvent::Lambda([](const String& S) { return S + ";Password=1"; });
  TModalStep step([&](TCustomForm* f) {
    auto* d = static_cast<TfrxConnEditorForm*>(f);
    ASSERT_EQ(d->ConnLV->Items()->Count(), 3);
    EXPECT_FALSE(d->Panel->Visible());
    // Rename "Old": the in-place edits sit over its row.
    TListItem* old = RowNamed(d->ConnLV, "Old");
    // The click lands halfway between the top and the bottom of the row.
    Click(d->ConnLV, TPoint{20, (old->DisplayRect(drBounds).Top + old->DisplayRect(drBounds).Bottom) / 2});
    ASSERT_TRUE(d->Panel->Visible());
    // The row's rectangle is measured inside the list, so the list's own top is added to compare
    // it with the panel.
    EXPECT_EQ(d->Panel->Top(), old->DisplayRect(drBounds).Top + d->ConnLV->Top());
    EXPECT_EQ(d->NameE->Text(), "Old");
    EXPECT_EQ(d->ConnE->Text(), "Data Source=old.db");
    // No step applies this text to the row. Going on to other rows has to carry it over, as the
    // stored "Renamed" shows.
    d->NameE->SetText("Renamed");
    d->ExpressionB->Click();  // the report's handler edits the string
    EXPECT_EQ(d->ConnE->Text(), "Data Source=old.db;Password=1");
    // Delete "Gone", add two rows of one name: the later one is kept.
    d->ConnLV->SetSelected(RowNamed(d->ConnLV, "Gone"));
    d->DeleteBClick(nullptr);
    // Both rows are named "Twice", but a registry key holds one value for a name, so writing them
    // in order leaves "second".
    for (const char* value : {"first", "second"}) {
      d->NewB->Click();
      EXPECT_EQ(d->NameE->Text(), "新名称");
      d->NameE->SetText("Twice");
      d->ConnE->SetText(value);
    }
    d->OKB->Click();
  });
  EXPECT_TRUE(EditConnections(Designer.get(), &Report));
  // "Old" and "Gone" have disappeared, so OK replaces the stored list and doesn't merely add to
  // it.
  EXPECT_EQ(Stored(), (std::map<String, String>{{"Main", "Data Source=main.db"},
                                                {"Renamed", "Data Source=old.db;Password=1"},
                                                {"Twice", "second"}}));
}

TEST_F(ConnectionsTest, CancelWritesNothingAndAMissingKeyListsNothing) {
  TModalStep first([&](TCustomForm* f) {
    auto* d = static_cast<TfrxConnEditorForm*>(f);
    EXPECT_EQ(d->ConnLV->Items()->Count(), 0);
    // Gives Cancel a new row to drop.
    d->NewB->Click();
    d->CancelB->Click();
  });
  EXPECT_FALSE(EditConnections(Designer.get(), &Report));
  EXPECT_TRUE(Stored().empty());
  TRegistry r;
  r.SetRootKey(HKEY_LOCAL_MACHINE);
  // Stored gives an empty map for a missing key and for an empty one alike, so the key itself is
  // looked for as well.
  EXPECT_FALSE(r.KeyExists(frxConnectionsKey));
}

TEST_F(ConnectionsTest, ANamedConnectionReachesTheReportsHandler) {
  Store({{"Main", "Data Source=main.db"}});
  std::vector<String> got;
  Report.ReportOptions()->SetConnectionName("Main");  // no handler: nothing to tell
  Report.OnConnectionStringEdit = TfrxConnectionStringEditEvent::Lambda([&](const String& S) {
    got.push_back(S);
    return S;
  });
  // The name is the same as before and still reaches the handler, now that there is one.
  Report.ReportOptions()->SetConnectionName("Main");
  // A name that isn't stored gives the handler an empty string, and the report keeps the name.
  Report.ReportOptions()->SetConnectionName("Unknown");
  EXPECT_EQ(got, (std::vector<String>{"Data Source=main.db", ""}));
  EXPECT_EQ(Report.ReportOptions()->ConnectionName(), "Unknown");
}

// ---------------------------------------------------------------- report tree

class ReportTreeTest : public DesignerDialogsTest {
protected:
  void SetUp() override {
    DesignerDialogsTest::SetUp();
    Page->SetName("Page1");
    Tree = new TfrxReportTreeForm(Designer.get());
    // The form is set up before it is shown, and the pending events run before a test looks at the
    // tree.
    Tree->InitForm();
    Tree->Show();
    Application->ProcessMessages();
  }
  // One line for each node: two blanks a level, its text and its image number. A node at level 3
  // thus starts with six blanks, as in "      Memo1 75".
  std::vector<String> Lines() const {
    std::vector<String> lines;
    for (int i = 0; i < Tree->Tree->Items()->Count(); ++i) {
      TTreeNode* n = Tree->Tree->Items()->Item(i);
      lines.push_back(String(std::size_t(n->Level()) * 2, ' ') + n->Text() + " " + std::to_string(n->ImageIndex()));
    }
    return lines;
  }
  // The first node with that text, or null when there is none.
  TTreeNode* NodeOf(const String& Text) const {
    for (int i = 0; i < Tree->Tree->Items()->Count(); ++i)
      if (Tree->Tree->Items()->Item(i)->Text() == Text) return Tree->Tree->Items()->Item(i);
    return nullptr;
  }
  TfrxReportTreeForm* Tree = nullptr;  // owned by the designer
};

TEST_F(ReportTreeTest, TheTreeShowsEveryObjectInItsParentsOrder) {
  // Created after the data band, so it comes after it in the tree: the order is that of the page's
  // children, not the order of printing.
  auto* title = new TfrxReportTitle(Page);
  title->SetName("ReportTitle1");
  Tree->RebuildTree();
  EXPECT_EQ(Lines(), (std::vector<String>{"Report 28", "  Page1 29", "    MasterData1 31", "      Memo1 75",
                                          "    ReportTitle1 31"}));
  // A node without children has nothing to expand, so it passes either way.
  for (int i = 0; i < Tree->Tree->Items()->Count(); ++i) EXPECT_TRUE(Tree->Tree->Items()->Item(i)->Expanded() ||
                                                                     Tree->Tree->Items()->Item(i)->Count() == 0);
}

TEST_F(ReportTreeTest, AClickedNodeBecomesTheSelectionAndTheCurrentObjectIsShown) {
  int chosen = 0;
  // Counts the choices, to tell a click by the user from a selection the tree sets by itself.
  Tree->OnObjectChosen = TNotifyEvent::Lambda([&](TObject*) { ++chosen; });
  // Set before the rebuild, which picks the node to select from this list.
  Designer->SelectedObjects() = {Memo};
  Tree->RebuildTree();
  EXPECT_EQ(Tree->Tree->Selected(), NodeOf("Memo1"));
  EXPECT_EQ(chosen, 0) << "showing the current object chooses nothing";
  TTreeNode* band = NodeOf("MasterData1");
  TRect r = band->DisplayRect(true);
  Click(Tree->Tree, TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
  // Lets the events that follow the click run before the selection is read.
  Application->ProcessMessages();
  EXPECT_EQ(Designer->SelectedObjects(), (std::vector<TfrxComponent*>{Band}));
  EXPECT_EQ(chosen, 1);
}

// A report read again (an undo, a reopened file) has new objects: the nodes, unchanged as long as
// the names, classes and places are, must lead to the new objects, and the tree must look as a
// rebuild leaves it; a renamed object among them still rebuilds the tree.
TEST_F(ReportTreeTest, AReportReadAgainIsShownByNodesLeadingToItsNewObjects) {
  auto* title = new TfrxReportTitle(Page);
  title->SetName("ReportTitle1");
  Tree->RebuildTree();
  const std::vector<String> shown = Lines();
  // Collapsed on purpose: the update below must open it again even though it can keep the nodes.
  NodeOf("MasterData1")->Collapse(false);
  TMemoryStream saved;
  Report.SaveToStream(&saved);
  auto readAgain = [&](const String& MemoName) {
    // Saving and loading both leave the stream past its data, so it is wound back before each
    // read.
    saved.SetPosition(0);
    Report.LoadFromStream(&saved);
    // Looked up by name, because the pointers taken before the load no longer stand for the
    // report's objects. The checks below do the same.
    auto* memo = static_cast<TfrxComponent*>(Report.FindObject("Memo1"));
    memo->SetName(MemoName);
    Designer->SelectedObjects() = {memo};
    Tree->UpdateTree();
  };

  readAgain("Memo1");
  EXPECT_EQ(Lines(), shown);
  for (const char* name : {"Page1", "MasterData1", "Memo1", "ReportTitle1"})
    EXPECT_EQ(NodeOf(name)->Data(), Report.FindObject(name)) << name;
  // The report itself is not replaced by loading, so the root still leads to the same object.
  EXPECT_EQ(NodeOf("Report")->Data(), &Report);
  EXPECT_TRUE(NodeOf("MasterData1")->Expanded()) << "expanded as after a rebuild";
  EXPECT_EQ(Tree->Tree->Selected(), NodeOf("Memo1"));
  TTreeNode* band = NodeOf("MasterData1");
  TRect r = band->DisplayRect(true);
  Click(Tree->Tree, TPoint{r.Left + 4, (r.Top + r.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_EQ(Designer->SelectedObjects(), (std::vector<TfrxComponent*>{static_cast<TfrxComponent*>(Report.FindObject("MasterData1"))}));

  // The load brings back "Memo1" and the rename follows before the tree is updated, so a single
  // name differs from the nodes shown.
  readAgain("Total");
  EXPECT_EQ(NodeOf("Memo1"), nullptr);
  ASSERT_NE(NodeOf("Total"), nullptr);
  EXPECT_EQ(NodeOf("Total")->Data(), Report.FindObject("Total"));
  EXPECT_EQ(Tree->Tree->Selected(), NodeOf("Total"));
}

TEST_F(ReportTreeTest, DeleteInTheTreeDeletesThroughTheDesignSurface) {
  TfrxDesignerWorkspace surface(nullptr);
  // The surface is given the addresses of these two lists and works on them directly, so the
  // deletion can be read from objects afterwards.
  TfrxDesignerWorkspace::TObjectList objects{Band, Memo}, selected{Memo};
  surface.SetLists(&objects, &selected);
  surface.SetPage(Page);
  Tree->Surface = &surface;
  // The memo is selected in the designer as well as on the surface, so the tree shows its node as
  // the selected one.
  Designer->SelectedObjects() = {Memo};
  Tree->RebuildTree();
  // The Delete key has to arrive at the tree, not at the surface.
  Tree->Tree->SetFocus();
  TypeKey(Qt::Key_Delete);
  // The memo must be gone from its band as well as from the surface's list below.
  EXPECT_EQ(Band->ObjectCount(), 0);
  EXPECT_EQ(objects, (TfrxDesignerWorkspace::TObjectList{Band}));
}

}  // namespace
