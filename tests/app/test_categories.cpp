// Category codes and trees, and the category window driven offscreen: adding, renaming,
// deleting and picking, with its boxes answered by a script.
#include "AppWindows.h"
#include "StdTestUtil.h"

#include "app/ufrmBasic.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "gui/ComCtrls.h"
#include "gui/ToolBar.h"
#include "gui/TreeView.h"
#include "gui/Dialogs.h"
#include "gui/StdCtrls.h"

#include <QtGui/QImage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <functional>

namespace {

// Lengths decide the padding: an odd count such as "103" gains one leading zero, and an even count
// such as "1234" stays as it is. Ten digits already give an empty string, though nine still pad to
// ten, and empty input stays empty.
TEST(CategoryCodes, PadCodeAndCodeLevel) {
  struct TPad {
    const char *Code, *Padded;
  } pads[] = {{"1", "01"},       {"103", "0103"},  {"1234", "1234"}, {"10203", "010203"},
              {"12345678", "12345678"}, {"123456789", "0123456789"}, {"1234567890", ""}, {"", ""}};
  for (const TPad& p : pads) EXPECT_EQ(TFrm_Main::PadCode(p.Code), p.Padded) << p.Code;
  // Each digit of Pattern is the width of one group, and the level is the number of groups the
  // code fills exactly. With "23", the five characters of "01234" end after 2 + 3, so level 2;
  // with widths of two, "010" stops inside the second group and gives -1. Fifteen twos reach 30
  // characters, so 32 give -1 as well.
  struct TLevel {
    String Pattern, Code;
    int Level;
  } levels[] = {{"222222222222222", "010203", 3}, {"222222222222222", "010", -1}, {"222222222222222", "01", 1},
                {"222222222222222", String(30, '1'), 15}, {"222222222222222", String(32, '1'), -1},
                {"", "01", -1}, {"222", "", -1}, {"23", "01234", 2}};
  for (const TLevel& l : levels) EXPECT_EQ(TFrm_Main::CodeLevel(l.Pattern, l.Code), l.Level) << l.Code;
}

// The tree as text: one line a node, two blanks of indent a level.
String Outline(TTreeNode* Node, int Depth = 0) {
  // Each node brings its own line end, so the children's text can be appended as it comes. A node
  // at depth 2 starts with four blanks.
  String s = String(2 * Depth, ' ') + Node->Text() + "\n";
  for (int i = 0; i < Node->Count(); ++i) s += Outline(Node->Item(i), Depth + 1);
  return s;
}

class CategoryTreeTest : public AppWindowsTest {
protected:
  void SetUp() override {
    AppWindowsTest::SetUp();
    // The tree is owned by Host, so TearDown deletes only Host, and does so before the base
    // fixture is taken down.
    Host = new TForm(Application);
    Tree = new TTreeView(Host);
    Tree->SetParent(Host);
  }
  void TearDown() override {
    delete Host;
    AppWindowsTest::TearDown();
  }
  // Rows get the name "n" plus their code, which is why the outlines read "01-n01". The table name
  // goes into the statement as it stands; only code and name pass through SqlStr.
  void Codes(const String& table, std::vector<const char*> codes) {
    for (const char* c : codes)
      Exec("insert into " + table + " (code, name) values (" + SqlStr(c) + ", " + SqlStr(String("n") + c) + ")");
  }
  TForm* Host = nullptr;
  TTreeView* Tree = nullptr;
};

TEST_F(CategoryTreeTest, NodesGoUnderTheirParentOrTheNearestAncestorPresent) {
  // The second row has 0301 without 03, so it lands directly under the root. In the third, "010"
  // and "abc" are stored but fit no level, and the outline leaves them out.
  struct TCase {
    std::vector<const char*> Codes;
    const char* Outline;
  } cases[] = {
      {{"01", "0101", "0102", "02"}, "类别\n  01-n01\n    0101-n0101\n    0102-n0102\n  02-n02\n"},
      {{"01", "0301"}, "类别\n  01-n01\n  0301-n0301\n"},
      {{"01", "010", "0101", "abc"}, "类别\n  01-n01\n    0101-n0101\n"},
      // 0201 is missing: 020101 goes under 02, not under 0101 left over from the branch before.
      {{"01", "0101", "010101", "02", "020101"},
       "类别\n  01-n01\n    0101-n0101\n      010101-n010101\n  02-n02\n    020101-n020101\n"},
  };
  for (const TCase& c : cases) {
    // The cases share one table and one tree. The rows are cleared here, while the old nodes have
    // to be replaced by the fill itself, or the outline would show two cases at once.
    Exec("delete from Category_Cust");
    Codes("Category_Cust", c.Codes);
    Frm_Main->FillCodeTree(Tree, "Category_Cust", "类别");
    TTreeNode* root = Tree->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Outline(root), c.Outline);
    // Only the root is opened by the fill; its children stay closed.
    EXPECT_TRUE(root->Expanded());
    if (root->Count() > 0) {
      EXPECT_EQ(root->Item(0)->ImageIndex(), 0);
      EXPECT_FALSE(root->Item(0)->Expanded());
    }
  }
}

// A code table without names fails on its first row; the tree still repaints afterwards and
// the next fill from a sound table shows.
TEST_F(CategoryTreeTest, AFailingFillLeavesTheTreeRepainting) {
  Exec("create table t_codes_only (code TEXT(30))");
  Exec("insert into t_codes_only (code) values ('01')");
  EXPECT_ANY_THROW(Frm_Main->FillCodeTree(Tree, "t_codes_only", "类别"));
  // A count above zero would mean an update was begun and not ended when the exception passed
  // through, and the tree would stay frozen. It is checked again after the good fill.
  EXPECT_EQ(Tree->Items()->UpdateCount(), 0);
  Codes("Category_Cust", {"01"});
  Frm_Main->FillCodeTree(Tree, "Category_Cust", "类别");
  EXPECT_EQ(Tree->Items()->UpdateCount(), 0);
  EXPECT_EQ(Outline(Tree->Items()->GetFirstNode()), "类别\n  01-n01\n");
}

TEST_F(CategoryTreeTest, TheCategoryTreeTakesOneKindAndSelectsItsRoot) {
  // Both kinds use code 01, so a fill that ignored TableName would show two nodes. The blanks
  // round the first name must be gone in the tree text.
  Exec("insert into dict_cate (code, name, TableName) values ('01', ' 甲 ', 'depart')");
  Exec("insert into dict_cate (code, name, TableName) values ('01', '合同', 'pacttype')");
  Frm_Main->FillCategoryTree(Tree, "depart", "部门类别");
  EXPECT_EQ(Outline(Tree->Items()->GetFirstNode()), "部门类别\n  01-甲\n");
  EXPECT_EQ(Tree->Selected(), Tree->Items()->GetFirstNode());
}

// ---------------------------------------------------------------- the window

class CategoryWindowTest : public AppWindowsTest {
protected:
  // Code 01 exists in both kinds, so a statement that forgets the kind shows up in the other one.
  // The depart rows give three levels, three siblings under 01, and 0102 and 0103 without
  // children.
  void SetUp() override {
    AppWindowsTest::SetUp();
    for (const char* c : {"01", "0101", "010101", "0102", "0103", "02"})
      Cate("depart", c, String("部") + c);
    Cate("pacttype", "01", "合同甲");
  }
  void TearDown() override {
    // The window goes before the base fixture does. A test that frees it earlier sets W to null,
    // which makes this delete harmless; leaving the old pointer would free it twice.
    delete W;
    AppWindowsTest::TearDown();
  }
  void Cate(const String& kind, const String& code, const String& name) {
    Exec("insert into dict_cate (code, name, TableName) values (" + SqlStr(code) + ", " + SqlStr(name) + ", " +
         SqlStr(kind) + ")");
  }
  // The window shown (not modally) on a page.
  void Open(const String& page) {
    // The page is set before Show so that the window already has it when it comes up. An empty
    // page leaves the choice to the window, which then shows depart.
    W = CreateForm<TfrmBasic>(Frm_Main);
    W->PageCaption = page;
    W->Show();
  }
  TTreeNode* Node(const String& code) {
    for (int i = 0; i < W->tvBasic->Items()->Count(); ++i) {
      TTreeNode* n = W->tvBasic->Items()->Item(i);
      // The hyphen belongs to the match: "01-" finds the node 01 but not 0101, whose text begins
      // with "0101-". A code that is not in the tree gives null.
      if (StartsStr(code + "-", n->Text())) return n;
    }
    return nullptr;
  }
  void Select(const String& code) {
    TTreeNode* n = code.empty() ? W->tvBasic->Items()->GetFirstNode() : Node(code);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with the selection it had before.
    ASSERT_NE(n, nullptr) << code;
    W->tvBasic->SetSelected(n);
  }
  // The codes come back in text order, each followed by a blank, so expected strings end in a
  // blank too. The data module's Qry_Str is reopened by each call.
  String Codes(const String& kind) {
    TADOQuery* q = Frm_Data->Qry_Str;
    Frm_Data->OpenQuery(q, "select code from dict_cate where TableName=" + SqlStr(kind) + " order by code");
    String s;
    for (q->First(); !q->Eof(); q->Next()) s += q->Fields()->Fields(0)->AsString() + " ";
    return s;
  }
  // The tabs are left out on purpose: a window opened on a given page keeps them disabled even
  // while browsing.
  bool Browsing() {
    return W->TB_Add->Enabled() && W->TB_Edit->Enabled() && W->TB_Del->Enabled() && !W->TB_Save->Enabled() &&
           !W->TB_Cancel->Enabled() && W->tvBasic->Enabled() && !W->edtName->Enabled();
  }
  // While an edit is pending the tree and the tabs are locked too, so the selection cannot move
  // away from the node being worked on.
  bool Editing() {
    return !W->TB_Add->Enabled() && !W->TB_Edit->Enabled() && !W->TB_Del->Enabled() && W->TB_Save->Enabled() &&
           W->TB_Cancel->Enabled() && !W->tvBasic->Enabled() && !W->pcBasic->Enabled() && W->edtName->Enabled();
  }
  TfrmBasic* W = nullptr;
};

TEST_F(CategoryWindowTest, ProposedCodesIncrementTheLastGroupAtAnyDepth) {
  Open("部门类别");
  // The proposal is the highest code on the level plus one. Beside 0101 the last sibling is 0103,
  // so 0104; 0103 has no children, so its first is 010301. The root has no siblings, and both ways
  // of adding there give 03, after 02.
  struct TCase {
    const char* From;  // "" is the root
    bool Child;
    const char* Proposal;
  } cases[] = {{"0101", false, "0104"}, {"0103", true, "010301"}, {"01", true, "0104"},
               {"", true, "03"},       {"", false, "03"},        {"010101", false, "010102"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.From);
    Select(c.From);
    c.Child ? W->BeginAddChild() : W->BeginAddSibling();
    EXPECT_EQ(W->edtCode->Text(), c.Proposal);
    EXPECT_TRUE(Editing());
    // Cancel is needed before the next case, since the tree is disabled while editing. It also
    // puts the selected node's own code back into the edit.
    W->TB_Cancel->Click();
    EXPECT_TRUE(Browsing());
    EXPECT_EQ(W->edtCode->Text(), c.From);  // the selected node again
  }
  // Top level 01..09 stored: the next is 10; a full level proposes nothing; depth is no limit.
  for (const char* c : {"03", "04", "05", "06", "07", "08", "09"}) Cate("depart", c, "x");
  // 0199 uses up the two digits under 01. A sibling of 0103 then gets no proposal although 0104 to
  // 0198 are free, because the last code counts and gaps are not filled.
  Cate("depart", "0199", "满");
  // As a number this code is far beyond 64 bits, so the proposal can only come right if the last
  // group is counted on its own.
  String deep = "0101010101010101010101";
  Cate("depart", deep, "深");
  // Cate writes straight to the database, so the open tree knows the new rows only after a
  // refresh; without it Select could not find the deep node.
  W->tbRefresh->Click();
  struct TCase2 {
    String From;
    bool Child;
    String Proposal;
  } more[] = {{"", true, "10"}, {"0103", false, ""}, {deep, true, deep + "01"}, {deep, false, "0101010101010101010102"}};
  for (const TCase2& c : more) {
    SCOPED_TRACE(c.From);
    Select(c.From);
    c.Child ? W->BeginAddChild() : W->BeginAddSibling();
    EXPECT_EQ(W->edtCode->Text(), c.Proposal);
    W->TB_Cancel->Click();
  }
}

TEST_F(CategoryWindowTest, AddingAChildStoresItUnderItsKindAndRefusesBadCodes) {
  Open("部门类别");
  Select("0102");
  W->N2->Click();
  EXPECT_EQ(W->edtCode->Text(), "010201");
  // The name carries three traps: outer blanks to be trimmed, a quote to be escaped in the SQL,
  // and a hyphen like the one that separates code and name in the node text.
  W->edtName->SetText(" O'Neil-1 ");
  W->TB_Save->Click();
  EXPECT_TRUE(Browsing());
  EXPECT_EQ(Scalar("select name from dict_cate where TableName='depart' and code='010201'"), "O'Neil-1");
  TTreeNode* added = Node("010201");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Parent(), Node("0102"));
  // Selecting the new node fills the edits from the tree again. The text "010201-O'Neil-1" must be
  // split at its first hyphen for the name to come back whole.
  W->tvBasic->SetSelected(added);
  EXPECT_EQ(W->edtCode->Text(), "010201");
  EXPECT_EQ(W->edtName->Text(), "O'Neil-1");

  // The rows follow the order of the checks: digits only, then a length that fits the levels, then
  // uniqueness. "012" ends inside a group, the long code goes too deep, and 0101 is well formed
  // but stored already.
  struct TCase {
    const char *Code, *Box;
  } refused[] = {{"", "编码必须是数字!"},     {"1a", "编码必须是数字!"}, {"012", "编码规则出错!"},
                 {"0101010101010101010101010101010101", "编码规则出错!"}, {"0101", "编码重复!,不能保存!"}};
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.Code);
    W->TB_Add->Click();
    W->edtCode->SetText(c.Code);
    W->edtName->SetText("新");
    // The script has to exist before Save is clicked, because the box is answered during that
    // click.
    TDialogScript script;
    script.Button(IDOK);
    W->TB_Save->Click();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, c.Box);
    EXPECT_EQ(script.Asked()[0].Caption, "提示");
    EXPECT_NE(script.Asked()[0].Flags & MB_ICONINFORMATION, 0);
    // A refusal keeps the edit open with the add button disabled, so each round must cancel before
    // the next one can press it.
    EXPECT_TRUE(Editing());
    W->TB_Cancel->Click();
  }
  // Only 010201 from the first part has been added; no refused code left a row.
  EXPECT_EQ(Codes("depart"), "01 0101 010101 0102 010201 0103 02 ");
}

TEST_F(CategoryWindowTest, RenamingTouchesOneKindAndTheRootCannotBeEditedOrDeleted) {
  Cate("pacttype", "0101", "别的");
  Open("");
  Select("01");
  W->TB_Edit->Click();
  EXPECT_TRUE(Editing());
  W->edtName->SetText("改名");
  W->TB_Save->Click();
  EXPECT_EQ(Scalar("select name from dict_cate where TableName='depart' and code='01'"), "改名");
  EXPECT_EQ(Scalar("select name from dict_cate where TableName='pacttype' and code='01'"), "合同甲");

  Select("");
  TDialogScript script;
  // One answer is queued for each of the two boxes, the one for editing and the one for deleting
  // the root.
  script.Button(IDOK).Button(IDOK);
  W->TB_Edit->Click();
  W->TB_Del->Click();
  ASSERT_EQ(script.Asked().size(), 2u);
  EXPECT_EQ(script.Asked()[0].Text, "根节点不能编辑，请重新选择！");
  EXPECT_EQ(script.Asked()[1].Text, "根节点不能删除，请重新选择！");
  EXPECT_TRUE(Browsing());

  // No selection at all is a different case from the root being selected and has its own message.
  W->tvBasic->SetSelected(nullptr);
  TDialogScript none;
  none.Button(IDOK);
  W->TB_Del->Click();
  ASSERT_EQ(none.Asked().size(), 1u);
  EXPECT_EQ(none.Asked()[0].Text, "您没有选择节点，请选择！");
}

TEST_F(CategoryWindowTest, DeletingABranchRemovesItsCodesByPrefixInItsKindOnly) {
  Cate("pacttype", "0101", "别的");
  Cate("depart", "0%", "怪");  // typed text is no pattern
  Open("部门类别");
  Select("01");
  {
    // The block ends this script before the next one is made, so each delete is answered by its
    // own.
    TDialogScript script;
    script.Button(IDCANCEL);
    W->TB_Del->Click();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].Text, "如果您选择的是父节点，其子节点也将会删除，点击确定继续！");
    // MB_OKCANCEL has the value 1, so a box with nothing but an OK button would fail this test.
    EXPECT_NE(script.Asked()[0].Flags & MB_OKCANCEL, 0);
  }
  EXPECT_EQ(Codes("depart"), "0% 01 0101 010101 0102 0103 02 ");
  Select("01");
  TDialogScript script;
  script.Button(IDOK);
  W->TB_Del->Click();
  // Deleting 01 takes each depart code that begins with 01: itself, 0101, 010101, 0102 and 0103.
  // "0%" and 02 begin differently and stay, as does the same branch under pacttype.
  EXPECT_EQ(Codes("depart"), "0% 02 ");
  EXPECT_EQ(Codes("pacttype"), "01 0101 ");
  EXPECT_EQ(Node("01"), nullptr);
}

TEST_F(CategoryWindowTest, AGivenPageLocksTheTabsAndTheMenuLeavesThemFree) {
  Open("合同类别");
  EXPECT_EQ(W->Caption(), "基本信息设置");
  EXPECT_EQ(W->pcBasic->ActivePage(), W->pacttype);
  EXPECT_EQ(W->Kind(), "pacttype");
  EXPECT_FALSE(W->pcBasic->Enabled());
  EXPECT_EQ(Outline(W->tvBasic->Items()->GetFirstNode()), "合同类别\n  01-合同甲\n");
  // Refreshing releases the tabs that the given page had locked.
  W->tbRefresh->Click();
  EXPECT_TRUE(W->pcBasic->Enabled());
  delete W;
  W = nullptr;
  Open("");
  EXPECT_TRUE(W->pcBasic->Enabled());
  EXPECT_EQ(W->Kind(), "depart");
}

// A dialog that takes a picked department, as the employee dialog does.
class CategoryPickTest : public CategoryWindowTest {
protected:
  void SetUp() override {
    CategoryWindowTest::SetUp();
    Dialog = new TForm(Application);
    NameEdit = new TEdit(Dialog);
    CodeEdit = new TEdit(Dialog);
    // The edits belong to Dialog, so the registration must stop delivering once Dialog is freed.
    RegisterCategoryPickTarget("depart", Dialog, NameEdit, CodeEdit);
  }
  void TearDown() override {
    delete Dialog;
    CategoryWindowTest::TearDown();
  }
  // Opens the window modally to pick a department and plays Step in it.
  int PickThrough(std::function<void()> Step) {
    W = CreateForm<TfrmBasic>(Frm_Main);
    W->PageCaption = "部门类别";
    W->SelectKind = "depart";
    // ShowModal does not return until the window is closed, so the step has to be lined up
    // beforehand. Overran tells whether the window was still up after the step.
    TModalSteps person({[&](TCustomForm*) { Step(); }});
    int result = W->ShowModal();
    EXPECT_FALSE(person.Overran());
    return result;
  }
  TForm* Dialog = nullptr;
  TEdit* NameEdit = nullptr;
  TEdit* CodeEdit = nullptr;
};

TEST_F(CategoryPickTest, APickWritesTheNameAndCodeIntoTheOpenDialogAndCloses) {
  EXPECT_EQ(PickThrough([&] {
              Select("0102");
              W->tbSelect->Click();
            }),
            mrOk);
  EXPECT_EQ(NameEdit->Text(), "部0102");
  EXPECT_EQ(CodeEdit->Text(), "0102");
  // PickThrough leaves its window in W, so it is freed here before a second one takes its place.
  delete W;
  W = nullptr;
  // The root can be picked too: it delivers its caption as the name and an empty code, which
  // clears an earlier choice.
  PickThrough([&] {
    Select("");
    W->tvBasicDblClick(W->tvBasic);
  });
  EXPECT_EQ(NameEdit->Text(), "部门类别");
  EXPECT_EQ(CodeEdit->Text(), "");
}

TEST_F(CategoryPickTest, AFreedDialogTakesNoMorePicks) {
  // Dialog is set to null because TearDown deletes it again. The delivery must then report false
  // instead of writing into freed edits.
  delete Dialog;
  Dialog = nullptr;
  EXPECT_FALSE(DeliverCategoryPick("depart", "x", "01"));
}

TEST_F(CategoryWindowTest, TheMenuItemShowsTheWindowModally) {
  TModalSteps person({[&](TCustomForm* f) {
    auto* w = dynamic_cast<TfrmBasic*>(f);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->PageCaption.empty());
    EXPECT_TRUE(w->pcBasic->Enabled());
    w->tbExit->Click();
  }});
  // The click returns only when the modal window has closed, so the loop below can check that no
  // such form is left on the screen.
  Frm_Main->N20->Click();
  EXPECT_FALSE(person.Overran());
  EXPECT_EQ(person.Met(), (std::vector<String>{"TfrmBasic"}));
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_EQ(dynamic_cast<TfrmBasic*>(Screen->Forms(i)), nullptr);
}

TEST_F(CategoryWindowTest, TheEditsFollowTheSelectionMovedByKeys) {
  Open("部门类别");
  Select("");
  // The message goes straight to the tree, so the test does not depend on which control has the
  // focus.
  W->tvBasic->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(W->edtCode->Text(), "01");
  EXPECT_EQ(W->edtName->Text(), "部01");
  W->tvBasic->Perform(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(W->edtCode->Text(), "");
  EXPECT_EQ(W->edtName->Text(), "部门类别");
}

// The window as its user works it: a click on a node, "新增&A"'s arrow and "新增同级节点" in
// its menu, the name typed over the proposal's, "保存&S" clicked.
TEST_F(CategoryWindowTest, AUserAddsASiblingWithTheMouseAndTheKeyboard) {
  Open("部门类别");
  W->tvBasic->FullExpand();
  // Pending messages are handled first, so that the rectangle is taken from the tree as it is laid
  // out after expanding.
  Application->ProcessMessages();
  TRect r = Node("0102")->DisplayRect(true);
  guitest::Click(W->tvBasic, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_EQ(W->edtCode->Text(), "0102");
  EXPECT_EQ(W->edtName->Text(), "部0102");

  // Chooses the sibling entry once the arrow's menu is up (inside the menu's own loop).
  QStringList entries;
  // The menu runs a loop of its own inside the click on the arrow, and code after that click waits
  // until the menu is gone. The timer is therefore started first and fires within that loop.
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    watch.stop();
    // The texts are gathered before an entry is triggered, since triggering starts the edit.
    for (QAction* a : menu->actions()) entries << a->text();
    for (QAction* a : menu->actions())
      if (a->text() == "新增同级节点") a->trigger();
    // Triggering an action from code does not close its popup; a menu left open would keep the
    // click from returning.
    if (QWidget* still = QApplication::activePopupWidget()) still->close();
  });
  watch.start();
  // Four pixels from the right edge is the arrow part of the button, while Save is clicked near
  // its left edge.
  guitest::Click(W->TB_Add, {W->TB_Add->Width() - 4, W->TB_Add->Height() / 2});
  ASSERT_TRUE(guitest::WaitFor([&] { return Editing(); }));
  EXPECT_EQ(entries, (QStringList{"新增同级节点", "新增下级节点"}));
  EXPECT_EQ(W->edtCode->Text(), "0104");
  EXPECT_TRUE(W->edtName->Focused());

  // Home followed by Shift+End selects the whole name, so the committed text replaces it instead
  // of joining it.
  guitest::TypeKey(Qt::Key_Home);
  guitest::TypeKey(Qt::Key_End, Qt::ShiftModifier);
  stdtest::Commit(W->edtName, "采购部");
  EXPECT_EQ(W->edtName->Text(), "采购部");
  guitest::Click(W->TB_Save, {8, W->TB_Save->Height() / 2});
  Application->ProcessMessages();
  EXPECT_TRUE(Browsing());
  EXPECT_EQ(Scalar("select name from dict_cate where TableName='depart' and code='0104'"), "采购部");
  ASSERT_NE(Node("0104"), nullptr);
  EXPECT_EQ(Node("0104")->Parent(), Node("01"));
}

// A node with sub-categories shows its expander, a plus while it is closed and a minus once it
// is open, and the lines that tie it to its siblings: read from the window's picture.
TEST_F(CategoryWindowTest, ANodeWithSubCategoriesShowsItsExpanderAndItsLines) {
  Open("");
  Application->ProcessMessages();
  TTreeNode* first = Node("01");
  ASSERT_NE(first, nullptr);
  ASSERT_FALSE(first->Expanded());
  auto shot = [&] {
    W->tvBasic->Repaint();
    Application->ProcessMessages();
    return guitest::WidgetOf(W->tvBasic)->grab().toImage();
  };
  // The expander is centred half an indent left of the node's label, on its middle line.
  TRect label = first->DisplayRect(true);
  // The grabbed picture includes the widget's frame, while DisplayRect counts from the client
  // area. Half the width difference is the frame on one side: with 204 against 200 pixels, inset
  // is 2.
  const int inset = (guitest::WidgetOf(W->tvBasic)->width() - W->tvBasic->ClientWidth()) / 2;
  // With label.Left 40, an indent of 20 and an inset of 2, bx is 40 - 2 - 10 - 1 + 2 = 29.
  const int bx = label.Left - 2 - W->tvBasic->Indent() / 2 - 1 + inset, cy = (label.Top + label.Bottom) / 2 + inset;
  // The limit of 80 separates the dark sign from the box round it, whose grey of 0x80 is 128.
  auto ink = [](QRgb c) { return qGray(c) < 80; };
  QImage closed = shot();
  ForceDirectories("screenshots");
  closed.save("screenshots/category_tree.png");
  EXPECT_TRUE(ink(closed.pixel(bx, cy))) << "the bar of the plus";
  EXPECT_TRUE(ink(closed.pixel(bx, cy - 2))) << "the upright of the plus";
  EXPECT_EQ(closed.pixel(bx - 4, cy) & 0xFFFFFF, 0x808080u) << "the box round it";
  // A dotted line leaves gaps, so two neighbouring rows are looked at and one coloured pixel is
  // enough.
  auto dotted = [&](int y) { return (closed.pixel(bx, y) & 0xFFFFFF) != 0xFFFFFF || (closed.pixel(bx, y + 1) & 0xFFFFFF) != 0xFFFFFF; };
  EXPECT_TRUE(dotted(label.Bottom + inset + 2)) << "the dotted line down to 02";
  first->Expand(false);
  // The bar must stay and the upright two pixels above it must go, which is the whole difference
  // between plus and minus.
  QImage open = shot();
  EXPECT_TRUE(ink(open.pixel(bx, cy)));
  EXPECT_FALSE(ink(open.pixel(bx, cy - 2))) << "a minus now";
}

TEST_F(CategoryWindowTest, ScreenshotOfTheWindowAddingAChild) {
  ForceDirectories("screenshots");
  Open("");
  W->tvBasic->FullExpand();
  Select("0102");
  W->BeginAddChild();
  Application->ProcessMessages();
  EXPECT_TRUE(GrabToPng(W, "screenshots/category_window.png"));
  // The size limit catches a picture file that was created but holds next to nothing.
  EXPECT_GT(FileSize("screenshots/category_window.png"), 1000);
  W->TB_Cancel->Click();
}

}  // namespace
