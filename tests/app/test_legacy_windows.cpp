// The older projects', internal units' and customers' windows driven offscreen, opened as
// their openers open them: created, given their mode, shown modally, freed.
#include "AppInput.h"
#include "LegacyFixture.h"
#include "StdTestUtil.h"

#include "app/legacy/LegacyPickers.h"
#include "app/legacy/U_Addemployee.h"
#include "app/legacy/U_S_Project.h"
#include "app/legacy/U_SelectCust.h"
#include "app/legacy/U_SelectProject.h"
#include "app/legacy/U_employee.h"
#include "grid/DBGridEh.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/DBCtrls.h"
#include "gui/Edit.h"
#include "gui/Memo.h"
#include "gui/Shell.h"
#include "gui/TreeView.h"

#include <memory>

using namespace appinput;

namespace {

// Base of the window tests below. ShowWith plays a list of steps against a modal window, TOpener
// stands in for the dialog that is waiting for a picker's choice, and StatusText reads the record
// count that a list shows. The separate fixtures add only the window they drive.
class LegacyWindowTest : public LegacyTest {
protected:
  // Shows Window modally with a person playing Steps; true when the window closed by itself
  // before the steps ran out.
  template <class T> bool ShowWith(T* Window, std::vector<TModalSteps::TStep> Steps) {
    // The steps have to be in place before ShowModal, because that call does not return until the
    // window has closed. Anything the test wants done or checked while the window is up therefore
    // belongs inside a step.
    TModalSteps person(std::move(Steps));
    Window->ShowModal();
    return !person.Overran();
  }
  // A dialog of the test's own that opened a picker in one mode: its edit takes the choice.
  // The mode's row of the program's own dialog comes back afterwards, or a later test of the
  // program finds that dialog's picker writing into nothing.
  struct TOpener {
    // Takes over the target of one picker and mode for the lifetime of this object. The registered
    // function captures this, so the object must stay where it is until the destructor has taken
    // the function out again.
    TOpener(TLegacyPicker Picker, int Mode) : FPicker(Picker), FMode(Mode) {
      Form.reset(new TForm(Application));
      Edit = new TEdit(Form.get());
      // The target already registered is copied before the next line replaces it. The copy is what
      // the destructor puts back.
      if (const auto* own = FindLegacyPickTarget(Picker, Mode)) FProgramTarget = *own;
      RegisterLegacyPickTarget(Picker, Mode, [this]() -> TCustomEdit* { return Edit; });
    }
    // Runs while Form and Edit still exist, so at no moment is there a registered function that
    // returns a freed edit.
    ~TOpener() {
      // An empty std::function tests false. A mode that had no target before is therefore
      // unregistered rather than given an empty one.
      if (FProgramTarget) RegisterLegacyPickTarget(FPicker, FMode, FProgramTarget);
      else UnregisterLegacyPickTarget(FPicker, FMode);
    }
    std::unique_ptr<TForm> Form;
    // Created with Form as its owner, so it is not deleted separately. It is valid as long as Form
    // is.
    TEdit* Edit = nullptr;

  private:
    TLegacyPicker FPicker;
    int FMode;
    // What the program itself had registered for this picker and mode. It stays empty when there
    // was nothing.
    std::function<TCustomEdit*()> FProgramTarget;
  };
  // Reads the first panel, the one in which these windows write their record count.
  static String StatusText(TStatusBar* s) { return s->Panels()->Items(0)->Text(); }
};

// ---------------------------------------------------------------- internal-unit dialog

class UnitDialogTest : public LegacyWindowTest {
protected:
  // The unit query is opened before the dialog is created, since the dialog edits that query's
  // current row. Ordering by ID makes 一公司 the first row and 二公司 the next, which the edit tests
  // rely on. AddMode is left to each test and must be set before the dialog is shown.
  void SetUp() override {
    LegacyWindowTest::SetUp();
    Frm_Data->OpenQuery(Frm_Data->Qry_emloyee, "select * from Dict_Employee order by ID");
    D = CreateForm<TFrm_addemloyee>(Frm_Main);
  }
  void TearDown() override {
    delete D;
    LegacyWindowTest::TearDown();
  }
  // Presses OK as a user would, by a click on the button, so the checks made on saving run too.
  void Ok() { ClickOn(D->Bit_OK); }
  TFrm_addemloyee* D = nullptr;
};

// Runs two additions in one showing of the dialog. The first step is refused for an empty name and
// then saves O'Neil. The second is refused for the same name and then saves U'2. The apostrophes
// check that names are quoted properly both in the search for duplicates and in the insert.
TEST_F(UnitDialogTest, AddsUnitsOneAfterAnotherAndRefusesAnEmptyOrTakenName) {
  D->AddMode = 1;
  // False is expected here: in add mode a successful save leaves the dialog open for the next
  // unit, so the steps run out before the window closes.
  EXPECT_FALSE(ShowWith(D, {[&](TCustomForm*) {
                              EXPECT_EQ(D->Caption(), "新增内部单位信息");
                              EXPECT_EQ(D->DBNavigator1->Buttons(nbFirst)->Caption(), "第一条");
                              EXPECT_EQ(D->DBNavigator1->Buttons(nbLast)->Caption(), "末一条");
                              EXPECT_TRUE(D->DBNavigator1->Buttons(nbNext)->Glyph()->Empty());
                              Ok();
                              // The comparison is with the whole list, so a second message would
                              // fail it. Messages taken here are gone from the next call, which is
                              // why the second step sees only the duplicate-name message.
                              EXPECT_EQ(TakeMessages(), std::vector<String>{"员工名称不能为空!"});
                              TypeIntoEdit(D->Edit_Name, "O'Neil");
                              TypeIntoEdit(D->Edit_Mobile, "U09");
                              TypeIntoEdit(D->Edit_Email, "a@b.c");
                              Ok();
                            },
                            [&](TCustomForm*) {
                              // Empty edits show that the first unit was saved and that the dialog
                              // has made itself ready for another.
                              EXPECT_EQ(D->Edit_Name->Text(), "");
                              EXPECT_EQ(D->Edit_Email->Text(), "");
                              TypeIntoEdit(D->Edit_Name, "O'Neil");
                              Ok();
                              EXPECT_EQ(TakeMessages(), std::vector<String>{"员工名称有重复!"});
                              // After the refusal the focus is back on the name, so the user can
                              // correct it at once.
                              EXPECT_EQ(D->ActiveControl(), D->Edit_Name);
                              TypeIntoEdit(D->Edit_Name, "U'2");
                              Ok();
                            }}));
  // Inside an SQL literal an apostrophe is doubled, so 'O''Neil' matches the stored text O'Neil.
  EXPECT_EQ(Count("select count(*) from Dict_Employee where Name='O''Neil' and Mobile='U09' and Email='a@b.c'"), 1);
  EXPECT_EQ(Count("select count(*) from Dict_Employee where Name='U''2'"), 1);
  // Two units from the fixture plus the two saved here make 4. The two refused attempts left no
  // row behind.
  EXPECT_EQ(Count("select count(*) from Dict_Employee"), 4);
}

// Return has two meanings in this dialog. In an edit it moves the focus to the next one and leaves
// the text alone; on the OK button it presses the button.
TEST_F(UnitDialogTest, EnterMovesOnInEditsAndPressesTheOkButton) {
  D->AddMode = 1;
  ShowWith(D, {[&](TCustomForm*) {
    TypeIntoEdit(D->Edit_Name, "三公司");
    Key(Qt::Key_Return);
    EXPECT_EQ(D->ActiveControl(), D->Edit_Mobile);
    EXPECT_EQ(D->Edit_Name->Text(), "三公司");
    // The key goes to the control that has the focus, so the focus change is processed before
    // Return is sent. Without that the key could still reach the edit.
    D->Bit_OK->SetFocus();
    Application->ProcessMessages();
    Key(Qt::Key_Return);
  }});
  // Only the name was filled in, so this also shows that the other fields may stay empty when a
  // unit is added.
  EXPECT_EQ(Count("select count(*) from Dict_Employee where Name='三公司'"), 1);
}

// In edit mode the dialog shows the current row of the shared query. Moving with the navigator has
// to reload the edits, and a save has to go to the row moved to, not to the one the dialog was
// opened on.
TEST_F(UnitDialogTest, EditLoadsTheCurrentUnitFollowsTheNavigatorAndSaves) {
  TADOQuery* q = Frm_Data->Qry_emloyee;
  // The dialog loads whatever row is current when it is shown, so the row is chosen before
  // ShowWith.
  q->First();
  D->AddMode = 0;
  ShowWith(D, {[&](TCustomForm*) {
    EXPECT_EQ(D->Caption(), "编辑内部单位信息");
    EXPECT_EQ(D->Edit_Name->Text(), "一公司");
    EXPECT_EQ(D->Edit_fz->Text(), "赵经理");
    // Moves the query from 一公司 to 二公司. The edits are expected to follow without any further
    // action.
    ClickOn(D->DBNavigator1->Buttons(nbNext));
    EXPECT_EQ(D->Edit_Name->Text(), "二公司");
    EXPECT_EQ(D->Edit_Mobile->Text(), "U02");
    TypeIntoEdit(D->Edit_Tel, "010-888");
    Ok();
    // an edit stays open
    EXPECT_TRUE(D->Visible());
  }});
  EXPECT_EQ(Scalar("select Tel from Dict_Employee where Name='二公司'"), "010-888");
  // The row the dialog was opened on keeps its empty telephone number, so the save touched the
  // current unit alone.
  EXPECT_EQ(Scalar("select Tel from Dict_Employee where Name='一公司'"), "");
}

// Refuse makes updates of Dict_Employee fail, so pressing OK runs into a database error. The
// dialog must report it, keep the old name in the table and leave neither the query in edit state
// nor a transaction open.
TEST_F(UnitDialogTest, AFailingEditIsUndoneAndSaidSo) {
  Refuse("UPDATE", "Dict_Employee");
  Frm_Data->Qry_emloyee->First();
  D->AddMode = 0;
  ShowWith(D, {[&](TCustomForm*) {
    TypeIntoEdit(D->Edit_Name, "改名");
    Ok();
    EXPECT_EQ(TakeMessages(), std::vector<String>{"数据出错,数据不能保存!"});
    // A query left in edit state would still hold the rejected name and could try to post it again
    // on the next move.
    EXPECT_EQ(Frm_Data->Qry_emloyee->State(), dsBrowse);
  }});
  EXPECT_EQ(Count("select count(*) from Dict_Employee where Name='一公司'"), 1);
  // A transaction still open here would draw later statements on the same connection into it.
  EXPECT_FALSE(Frm_Data->ADOConnection1->InTransaction());
}

TEST_F(UnitDialogTest, DoubleClickOnTheEmailOpensAMailTo) {
  std::vector<String> opened;
  // Replaces the handler that opens links, so the test records the target and starts no mail
  // program. Returning true reports the link as opened.
  TShellHandler previous = SetShellHandler([&](const String& url) {
    opened.push_back(url);
    return true;
  });
  Frm_Data->Qry_emloyee->First();
  D->AddMode = 0;
  ShowWith(D, {[&](TCustomForm*) {
    EXPECT_EQ(D->Edit_Email->Hint(), "直接双击,即可发送邮件");
    DoubleClickAt(D->Edit_Email, {5, 5});
  }});
  // The handler is put back before the test ends because it refers to the local vector opened,
  // which is gone afterwards.
  SetShellHandler(previous);
  EXPECT_EQ(opened, std::vector<String>{"mailto:unit@example.com"});
}

// ---------------------------------------------------------------- internal-unit list

class UnitListTest : public LegacyWindowTest {
protected:
  // Only creates the window. The units are read later than that: rows inserted by a test after
  // SetUp are still listed when the window is shown.
  void SetUp() override {
    LegacyWindowTest::SetUp();
    L = CreateForm<TFrm_employee>(Frm_Main);
  }
  void TearDown() override {
    delete L;
    LegacyWindowTest::TearDown();
  }
  TFrm_employee* L = nullptr;
};

TEST_F(UnitListTest, OpensOnEveryUnitAndSearchesTheChosenColumn) {
  // The two names differ in one character, the underscore against the A. Searching for O'Neil_ has
  // to find both, which shows that the apostrophe is taken as text while the underscore keeps its
  // meaning as a LIKE wildcard.
  Unit("O'Neil_1", "X1");
  Unit("O'NeilA1", "X2");
  ShowWith(L, {[&](TCustomForm*) {
    EXPECT_EQ(L->Caption(), "内部单位");
    EXPECT_EQ(Column(Frm_Data->Qry_emloyee, "Name"), (std::vector<String>{"一公司", "二公司", "O'Neil_1", "O'NeilA1"}));
    EXPECT_EQ(StatusText(L->StatusBar1), "当前共有 4 条记录");
    EXPECT_EQ(L->Combo_Field->Text(), "单位名称");
    EXPECT_EQ(L->Edit_Key->Text(), "");
    struct {
      const char* Field;
      const char* Key;
      std::vector<String> Names;
    } cases[] = {{"单位名称", "O'Neil_", {"O'Neil_1", "O'NeilA1"}},  // "_" stands for any one character
                 {"单位名称", "公司", {"一公司", "二公司"}},
                 {"单位编码", "X2", {"O'NeilA1"}},
                 {"单位名称", "", {"一公司", "二公司", "O'Neil_1", "O'NeilA1"}}};
    // The searches run one after another in the same window, so each must replace the one before
    // instead of narrowing it. The last, with an empty key, brings back all four units.
    for (const auto& c : cases) {
      SCOPED_TRACE(String(c.Field) + " " + c.Key);
      // The column is picked by its caption. A caption missing from the box would give -1, which
      // leaves nothing selected, and the search would then end in the message checked further
      // down.
      L->Combo_Field->SetItemIndex(L->Combo_Field->Items()->IndexOf(c.Field));
      TypeIntoEdit(L->Edit_Key, c.Key);
      ClickOn(L->Btn_Search);
      EXPECT_EQ(Column(Frm_Data->Qry_emloyee, "Name"), c.Names);
      EXPECT_EQ(StatusText(L->StatusBar1), TFrm_Main::RecordCountText(int(c.Names.size())));
      // The button must be usable again after each search, whatever the number of rows found.
      EXPECT_TRUE(L->Btn_Search->Enabled());
    }
    // Index -1 clears the selection. Without a column the search must ask for one instead of
    // running.
    L->Combo_Field->SetItemIndex(-1);
    ClickOn(L->Btn_Search);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"请选择一种查询条件进行查询！"});
  }});
}

// CallerMode decides who receives the chosen unit. Modes 1 and 2 have an opener here: its edit
// gets the name and the list closes. In modes 0 and 4 the button delivers nothing and the list
// stays open.
TEST_F(UnitListTest, ChooseHandsTheUnitToItsOpenerAndAPlainListKeepsIt) {
  struct {
    int Mode;
    bool Delivered;
  } cases[] = {{1, true}, {2, true}, {0, false}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    // Both openers are registered in every round, so a name sent to the wrong one shows up in its
    // edit. They are declared before the list and so outlive it.
    TOpener project(TLegacyPicker::Unit, 1), contract(TLegacyPicker::Unit, 2);
    std::unique_ptr<TFrm_employee> list(CreateForm<TFrm_employee>(Frm_Main));
    list->CallerMode = c.Mode;
    bool closed = ShowWith(list.get(), {[&](TCustomForm*) {
      // The last unit is chosen, so a list that always handed over its first row would fail.
      Frm_Data->Qry_emloyee->Last();
      ClickOn(list->ToolButton1);
    }});
    EXPECT_EQ(closed, c.Delivered);
    EXPECT_EQ(project.Edit->Text(), c.Mode == 1 ? "二公司" : "");
    EXPECT_EQ(contract.Edit->Text(), c.Mode == 2 ? "二公司" : "");
  }
}

// ---------------------------------------------------------------- project picker

class ProjectPickerTest : public LegacyWindowTest {
protected:
  void SetUp() override {
    LegacyWindowTest::SetUp();
    P = CreateForm<TFrm_SelectProject>(Frm_Main);
  }
  void TearDown() override {
    delete P;
    LegacyWindowTest::TearDown();
  }
  // The project codes in the order the picker lists them, so the comparisons check the order as
  // well as the rows.
  std::vector<String> Codes() { return Column(P->Qry_Select, "ProjectCode"); }
  TFrm_SelectProject* P = nullptr;
};

// The search runs on each key release and matches codes by what has been typed so far. P and P0
// keep all three projects, P01 leaves P01 and P0101, P010 leaves P0101 alone, and Backspace
// returns to P01 with its two.
TEST_F(ProjectPickerTest, EveryKeyReleaseSearchesAndClearingListsAllAgain) {
  ShowWith(P, {[&](TCustomForm*) {
    EXPECT_EQ(P->Caption(), "选择项目");
    EXPECT_EQ(Codes(), (std::vector<String>{"P01", "P0101", "P02"}));
    EXPECT_EQ(StatusText(P->StatusBar1), "当前共有 3 条记录");
    EXPECT_EQ(P->DBGridEh1->Columns()->Items(0)->FieldName(), "ProjectCode");
    ClickOn(P->Edit_ProjectCode);
    struct {
      int Key;
      const char* Text;
      std::vector<String> Codes;
    } steps[] = {{Qt::Key_P, "P", {"P01", "P0101", "P02"}},
                 {Qt::Key_0, "0", {"P01", "P0101", "P02"}},
                 {Qt::Key_1, "1", {"P01", "P0101"}},
                 {Qt::Key_0, "0", {"P0101"}},
                 {Qt::Key_Backspace, "", {"P01", "P0101"}}};
    for (const auto& s : steps) {
      // Sends real key events. Setting the edit's text directly would not produce the key release
      // that starts the search.
      guitest::TypeKey(s.Key, Qt::NoModifier, QString::fromUtf8(s.Text));
      Application->ProcessMessages();
      EXPECT_EQ(Codes(), s.Codes) << P->Edit_ProjectCode->Text();
      EXPECT_EQ(StatusText(P->StatusBar1), TFrm_Main::RecordCountText(int(s.Codes.size())));
    }
    TypeOver("");
    EXPECT_EQ(Codes(), (std::vector<String>{"P01", "P0101", "P02"}));
    // a quote is typed text; two edits narrow together
    TypeIntoEdit(P->Edit_ProjectName, "O'Neil");
    // The apostrophe finds the one project whose name contains it. A statement built without
    // escaping would break on this input.
    EXPECT_EQ(Codes(), std::vector<String>{"P0101"});
    TypeIntoEdit(P->Edit_GCName, "x");
    // The name still reads O'Neil, and no such project also has x in the other edit. Both
    // conditions hold together, so nothing is left.
    EXPECT_TRUE(Codes().empty());
  }});
  // A search that finds nothing is an ordinary result here and brings up no message box.
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ProjectPickerTest, ACategoryNodeListsItsProjectsAndThoseBelowIt) {
  ShowWith(P, {[&](TCustomForm*) {
    TTreeNode* root = P->TreeView1->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), "项目分类");
    // Expands the whole tree below the root, so the category node is visible and can be
    // double-clicked.
    root->Expand(true);
    TTreeNode* first = root->getFirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "01-一类");
    DoubleClickNode(P->TreeView1, first);
    // The category 01 brings P01 and P0101 but not P02, while the root further down stands for all
    // projects.
    EXPECT_EQ(Codes(), (std::vector<String>{"P01", "P0101"}));
    EXPECT_EQ(StatusText(P->StatusBar1), "当前共有 2 条记录");
    DoubleClickNode(P->TreeView1, root);
    EXPECT_EQ(Codes(), (std::vector<String>{"P01", "P0101", "P02"}));
  }});
}

// What is handed over depends on the mode too. Mode 1 delivers the code, P02, while modes 2 and 4
// deliver the name, 南湖公园. For modes 0 and 3 no edit is filled and the picker stays open.
TEST_F(ProjectPickerTest, TheChoiceGoesToTheOpenerOfTheModeOnly) {
  struct {
    int Mode;
    const char* Value;
  } cases[] = {{1, "P02"}, {2, "南湖公园"}, {4, "南湖公园"}, {0, ""}, {3, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    TOpener bills(TLegacyPicker::Project, 1), billNames(TLegacyPicker::Project, 2),
        contract(TLegacyPicker::Project, 4);
    std::unique_ptr<TFrm_SelectProject> picker(CreateForm<TFrm_SelectProject>(Frm_Main));
    picker->CallerMode = c.Mode;
    bool closed = ShowWith(picker.get(), {[&](TCustomForm*) {
      // P02 is the last row in the picker's order, so both its code and its name are known to the
      // table of cases.
      picker->Qry_Select->Last();
      ClickOn(picker->Btn_Select);
    }});
    // An empty expected value means that nothing is delivered, and then the window must not close.
    // The conversion to String is needed because comparing two char pointers would compare
    // addresses.
    EXPECT_EQ(closed, String(c.Value) != "");
    EXPECT_EQ(bills.Edit->Text(), c.Mode == 1 ? c.Value : "");
    EXPECT_EQ(billNames.Edit->Text(), c.Mode == 2 ? c.Value : "");
    EXPECT_EQ(contract.Edit->Text(), c.Mode == 4 ? c.Value : "");
  }
}

TEST_F(ProjectPickerTest, ItsAddButtonOpensTheProjectDialogOverItAndTheNewProjectIsListed) {
  std::unique_ptr<TFrm_SelectProject> picker(CreateForm<TFrm_SelectProject>(Frm_Main));
  picker->CallerMode = 4;
  TOpener contract(TLegacyPicker::Project, 4);
  // Shared by both steps of the picker: the first stores the count and the second compares with
  // it.
  int before = 0;
  // Each window has its own person: the picker's next step waits while the dialog is up.
  bool closed = ShowWith(picker.get(), {[&](TCustomForm*) {
                                          before = picker->Qry_Select->RecordCount();
                                          // These steps are set up before the click on Btn_Add,
                                          // because that click does not return until the project
                                          // dialog has closed.
                                          TModalSteps dialog({[&](TCustomForm* d) {
                                            EXPECT_EQ(d->ClassName(), "TFrm_AddProject");
                                            TypeIntoEdit(dynamic_cast<TWinControl*>(d->FindComponent("Edit_ProjectCode")), "P77");
                                            TypeIntoEdit(dynamic_cast<TWinControl*>(d->FindComponent("Edit_ProjectName")), "新项目");
                                            ClickOn(dynamic_cast<TControl*>(d->FindComponent("Btn_OK")));
                                            // Listed and counted behind the dialog, which stays open.
                                            EXPECT_EQ(picker->Qry_Select->RecordCount(), before + 1);
                                            EXPECT_EQ(StatusText(picker->StatusBar1),
                                                      TFrm_Main::RecordCountText(before + 1));
                                            // Saving does not close the project dialog, so it is
                                            // closed by its own button. Otherwise its steps would
                                            // run out and Overran would be true.
                                            ClickOn(dynamic_cast<TControl*>(d->FindComponent("BitBtn1")));
                                          }});
                                          ClickOn(picker->Btn_Add);
                                          EXPECT_FALSE(dialog.Overran());
                                        },
                                        [&](TCustomForm*) {
                                          EXPECT_EQ(picker->Qry_Select->RecordCount(), before + 1);
                                          // Makes the new project current before it is chosen. A
                                          // failing ASSERT leaves only this lambda, so the
                                          // selection is skipped and the checks after ShowWith
                                          // fail as well.
                                          ASSERT_TRUE(picker->Qry_Select->Locate("ProjectCode", Variant("P77"), {}));
                                          ClickOn(picker->Btn_Select);
                                        }});
  EXPECT_TRUE(closed);
  // Mode 4 takes the name of the project, so the edit holds 新项目 and not P77.
  EXPECT_EQ(contract.Edit->Text(), "新项目");
}

// ---------------------------------------------------------------- customer picker

class CustomerPickerTest : public LegacyWindowTest {
protected:
  // Puts the two fixture customers into different categories, so that a double click on the first
  // category lists C01 alone. C01 is given the longer category code 0101, so it has to be found
  // from a node above its own.
  void SetUp() override {
    LegacyWindowTest::SetUp();
    Exec("update T_Custom set Contact='李先生', CustType='0101' where CustCode='C01'");
    Exec("update T_Custom set CustType='02' where CustCode='C02'");
  }
};

TEST_F(CustomerPickerTest, SearchesAsTypedAndCountsWhatItFinds) {
  std::unique_ptr<TFrm_SelectCust> picker(CreateForm<TFrm_SelectCust>(Frm_Main));
  TFrm_SelectCust* p = picker.get();
  ShowWith(p, {[&](TCustomForm*) {
    EXPECT_EQ(p->Caption(), "请选择客户");
    // The opening listing writes its count without spaces around the number. Searches and the
    // refresh write it with spaces, so the two forms are checked separately.
    EXPECT_EQ(StatusText(p->StatusBar1), "当前共有2条客户记录");
    EXPECT_EQ(p->TreeView1->Items()->GetFirstNode()->Text(), "单位分类");
    struct {
      TEdit* Edit;
      const char* Text;
      std::vector<String> Names;
    } cases[] = {{p->Edit_Name, "O'Neil", {"O'Neil Ltd"}},
                 {p->Edit_Name, "", {"华建公司", "O'Neil Ltd"}},
                 {p->Edit_Code, "C0", {}},  // the code is compared whole
                 {p->Edit_Code, "C01", {"华建公司"}},
                 {p->Edit_Code, "", {"华建公司", "O'Neil Ltd"}}};
    // Each edit is emptied again before the other is used. A text left in the name edit would
    // otherwise take part in the search by code.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Text);
      TypeIntoEdit(c.Edit, c.Text);
      EXPECT_EQ(Column(p->Qry_Cust, "CustName"), c.Names);
      EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 " + IntToStr(int(c.Names.size())) + " 条客户记录");
    }
    p->TreeView1->Items()->GetFirstNode()->Expand(true);
    DoubleClickNode(p->TreeView1, p->TreeView1->Items()->GetFirstNode()->getFirstChild());
    EXPECT_EQ(Column(p->Qry_Cust, "CustName"), std::vector<String>{"华建公司"});
    EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 1 条客户记录");
    // The refresh drops the category chosen in the tree, so both customers are back.
    ClickOn(p->btRefu);
    EXPECT_EQ(Column(p->Qry_Cust, "CustName").size(), 2u);
    // The count follows the refresh too: it never tells the one of the listing before.
    EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 2 条客户记录");
  }});
}

// Only modes 6 and 9 have an opener here. The other two modes must leave both edits empty and the
// picker open.
TEST_F(CustomerPickerTest, TheChoiceGoesToTheOpenerOfModes6And9) {
  struct {
    int Mode;
    bool Delivered;
  } cases[] = {{6, true}, {9, true}, {0, false}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    TOpener bills(TLegacyPicker::Customer, 6), contract(TLegacyPicker::Customer, 9);
    std::unique_ptr<TFrm_SelectCust> picker(CreateForm<TFrm_SelectCust>(Frm_Main));
    picker->CallerMode = c.Mode;
    bool closed = ShowWith(picker.get(), {[&](TCustomForm*) {
      // The last customer listed is O'Neil Ltd, whose apostrophe has to arrive in the opener's
      // edit unchanged.
      picker->Qry_Cust->Last();
      ClickOn(picker->Btn_Select);
    }});
    EXPECT_EQ(closed, c.Delivered);
    EXPECT_EQ(bills.Edit->Text(), c.Mode == 6 ? "O'Neil Ltd" : "");
    EXPECT_EQ(contract.Edit->Text(), c.Mode == 9 ? "O'Neil Ltd" : "");
  }
}

// A customer added from the picker is listed at once, under the search typed, and counted;
// so is every further one of the same showing of the dialog.
TEST_F(CustomerPickerTest, CustomersAddedThroughItsAddButtonAreListedAndCountedAtOnce) {
  std::unique_ptr<TFrm_SelectCust> picker(CreateForm<TFrm_SelectCust>(Frm_Main));
  TFrm_SelectCust* p = picker.get();
  // Fills the edits of the add dialog by component name and posts. It sets the texts directly, as
  // typing is not what is being tested, and leaves the dialog open so that it can be called again
  // for another customer.
  auto addCustomer = [](TCustomForm* d, const char* Code, const char* Name) {
    for (const auto& [edit, text] : std::vector<std::pair<const char*, String>>{
             {"edtCustCode", Code}, {"edtCustName", Name}, {"edtPhone", "010-3"}, {"edtCustMan", "法人"},
             {"edtZContact", "联系人"}, {"edtZPlace", "经理"}})
      dynamic_cast<TControl*>(d->FindComponent(edit))->SetText(text);
    ClickOn(dynamic_cast<TControl*>(d->FindComponent("btnPost")));
  };
  ShowWith(p, {[&](TCustomForm*) {
    // Added to the opening listing: counted as it counts.
    TModalSteps first({[&](TCustomForm* d) {
      addCustomer(d, "C05", "开张客户");
      EXPECT_EQ(StatusText(p->StatusBar1), "当前共有3条客户记录");
      ClickOn(dynamic_cast<TControl*>(d->FindComponent("btnClose")));
    }});
    ClickOn(p->Button1);
    EXPECT_FALSE(first.Overran());
    // From here on the picker is narrowed to names containing Neil. The customers added next must
    // be listed under this search, not in place of it.
    TypeIntoEdit(p->Edit_Name, "Neil");
    ASSERT_EQ(Column(p->Qry_Cust, "CustName"), std::vector<String>{"O'Neil Ltd"});
    TModalSteps dialog({[&](TCustomForm* d) {
      EXPECT_EQ(d->ClassName(), "TFrm_AddCust");
      addCustomer(d, "C03", "O'Neil 二局");
      // Behind the dialog, which stays open for the next customer.
      EXPECT_EQ(Column(p->Qry_Cust, "CustName"), (std::vector<String>{"O'Neil Ltd", "O'Neil 二局"}));
      // The picker stands on the customer just added, so it could be chosen straight away.
      EXPECT_EQ(p->Qry_Cust->FieldByName("CustCode")->AsString(), "C03");
      EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 2 条客户记录");
      // This name does not contain Neil. The customer is stored but must not appear in the
      // narrowed list, so the count stays at 2.
      addCustomer(d, "C04", "远东贸易");
      EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 2 条客户记录");
      ClickOn(dynamic_cast<TControl*>(d->FindComponent("btnClose")));
    }});
    ClickOn(p->Button1);
    EXPECT_FALSE(dialog.Overran());
    EXPECT_EQ(Column(p->Qry_Cust, "CustName"), (std::vector<String>{"O'Neil Ltd", "O'Neil 二局"}));
    EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 2 条客户记录");
    TypeIntoEdit(p->Edit_Name, "");
    // With the search cleared all are counted: two from the fixture, C05 from the first showing of
    // the dialog, and C03 and C04 from the second.
    EXPECT_EQ(StatusText(p->StatusBar1), "当前共有 5 条客户记录");
  }});
  EXPECT_TRUE(TakeMessages().empty());
}

// ---------------------------------------------------------------- project search

TEST_F(LegacyWindowTest, ProjectSearchReopensTheProjectQueryOnTheTypedParts) {
  // Each row gives the three typed parts and the projects expected. Filled parts must all match
  // and empty ones do not restrict: P0 alone fits every project, but together with the leader 王
  // only P02 remains. A percent sign acts as a wildcard and finds everything.
  struct {
    const char* Code;
    const char* Name;
    const char* Leader;
    std::vector<String> Codes;
  } cases[] = {{"", "", "", {"P01", "P0101", "P02"}},
               {"P01", "", "", {"P01", "P0101"}},
               {"", "O'Neil", "", {"P0101"}},
               {"P0", "", "王", {"P02"}},
               {"", "%", "", {"P01", "P0101", "P02"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.Code) + "|" + c.Name + "|" + c.Leader);
    std::unique_ptr<TFrm_S_Project> search(CreateForm<TFrm_S_Project>(Frm_Main));
    // True is expected, as this dialog closes itself on OK.
    EXPECT_TRUE(ShowWith(search.get(), {[&](TCustomForm*) {
      EXPECT_EQ(search->Caption(), "查询项目");
      EXPECT_EQ(search->Edit_ProjectCode->Text(), "");
      TypeIntoEdit(search->Edit_ProjectCode, c.Code);
      TypeIntoEdit(search->Edit_ProjectName, c.Name);
      TypeIntoEdit(search->Edit_Leader, c.Leader);
      ClickOn(search->Btn_OK);
    }}));
    // The result is read after the dialog has closed. It is left in the shared project query of
    // the data module, not in the search window.
    EXPECT_EQ(Column(Frm_Data->Qry_Project, "ProjectCode"), c.Codes);
  }
}

// ---------------------------------------------------------------- pictures

// The project picker narrowed to a category and the internal-unit dialog, as a user sees them
// (screenshots/).
TEST_F(LegacyWindowTest, ScreenshotsOfTheProjectPickerAndTheUnitDialog) {
  // The folder is relative to the working directory and is created first, so that the pictures can
  // be written on a first run.
  ForceDirectories("screenshots");
  std::unique_ptr<TFrm_SelectProject> picker(CreateForm<TFrm_SelectProject>(Frm_Main));
  ShowWith(picker.get(), {[&](TCustomForm*) {
    TTreeNode* root = picker->TreeView1->Items()->GetFirstNode();
    root->Expand(true);
    DoubleClickNode(picker->TreeView1, root->getFirstChild());
    // The picture is taken inside the step, the only time at which the window is on show.
    EXPECT_TRUE(GrabToPng(picker.get(), "screenshots/legacy_project_picker.png"));
  }});
  // In edit mode the dialog shows the current unit, so the query has to be open before the dialog
  // is.
  Frm_Data->OpenQuery(Frm_Data->Qry_emloyee, "select * from Dict_Employee order by ID");
  std::unique_ptr<TFrm_addemloyee> dialog(CreateForm<TFrm_addemloyee>(Frm_Main));
  dialog->AddMode = 0;
  ShowWith(dialog.get(), {[&](TCustomForm*) {
    EXPECT_TRUE(GrabToPng(dialog.get(), "screenshots/legacy_unit_dialog.png"));
  }});
}

}  // namespace
