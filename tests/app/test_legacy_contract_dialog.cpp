// The contract dialog driven offscreen as the main window opens it: by class name through
// ShowLegacyRecordDialog, typed into with real keys and clicks, its pickers chosen from, saved,
// and the rows read back from the database. The dialog's own header is not included: its
// controls are reached by name, as a person sees them.
#include "AppInput.h"
#include "LegacyDialogTest.h"

#include "app/legacy/LegacyOpeners.h"
#include "app/legacy/LegacyRecordForm.h"
#include "controls/RzBtnEdt.h"
#include "controls/ToolEditDate.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/ComboBox.h"
#include "gui/DBCtrls.h"
#include "gui/Graphics.h"
#include "gui/StdCtrls.h"

using namespace appinput;

namespace {

// Drives the contract dialog from the outside: a test hands Show a step, Show arms it and opens
// the dialog modally by class name, and the step types, clicks and checks until it cancels the
// window. What was saved is checked after Show returns, by reading T_ht and the record tables.
// Message boxes are collected in Folder.Messages and answered from Answers, so a step must empty
// the list with TakeMessages before it checks the next message. An edit works on the row where
// Frm_Data->Qry_HT stands, so a test locates that row before opening the dialog. Pickers opened
// from the dialog need a TModalSteps of their own, nested in the outer step.
class ContractDialogTest : public LegacyDialogTest {
protected:
  void SetUp() override {
    LegacyTest::SetUp();
    // These rows fill the dialog's two lists: two for Combo_JKXZ, three for Combo_ZFFS. The tests
    // rely on the numbers and on 分期 being the third payment entry, index 2.
    for (const char* name : {"固定总价", "单价合同"}) Exec(String("insert into Dict_Depart (Name) values ('") + name + "')");
    for (const char* name : {"按进度", "一次付清", "分期"})
      Exec(String("insert into Dict_DepotName (Name) values ('") + name + "')");
    // The edit tests call Locate on Qry_HT before the dialog exists, so the query has to be open
    // by the end of SetUp.
    Frm_Data->OpenQuery(Frm_Data->Qry_HT, "select * from T_ht order by HTCode");
  }

  // Opens the dialog in AddMode as the main window does, with a person playing Steps; true
  // when the window closed by itself (not cancelled after the last step).
  bool Show(int AddMode, std::vector<TModalSteps::TStep> Steps) {
    // Must be built before the dialog opens: the call below returns only when the window has
    // closed, and the steps run inside it.
    TModalSteps person(std::move(Steps));
    EXPECT_TRUE(ShowLegacyRecordDialog(Frm_Main, "TFrm_Addht", AddMode));
    return !person.Overran();
  }
  // The cast goes to the shared base form because the dialog's own class is not visible here;
  // TypeCode is reached through it. Another kind of form gives null, which the callers do not
  // expect.
  static TLegacyRecordForm* Dialog(TCustomForm* F) { return dynamic_cast<TLegacyRecordForm*>(F); }
  static void Ok(TCustomForm* F) { ClickOn(C(F, "Bit_OK")); }
  static void Cancel(TCustomForm* F) { ClickOn(C(F, "Btn_Exit")); }
  // Whether the focus is in Control (a calculator edit focuses its inner editor).
  static bool FocusIn(TCustomForm* F, TWinControl* Control) {
    // Climbs from the focused control through its parents, so an edit counts as focused when a
    // control inside it holds the focus. With no active control the loop does not run and the
    // answer is false.
    for (TWinControl* c = F->ActiveControl(); c; c = c->Parent())
      if (c == Control) return true;
    return false;
  }
  // The read-only edits take what a picker would write; the category also sets the type code.
  static void Picked(TCustomForm* F, const String& Project, const String& Party1, const String& Party2) {
    C(F, "Edit_project")->SetText(Project);
    C(F, "Edit_HTJF")->SetText(Party1);
    C(F, "Edit_HTYF")->SetText(Party2);
    C(F, "Edit_TYPE")->SetText("一类甲");
    // The category has two halves: Edit_TYPE holds the name the empty check looks at, TypeCode
    // holds what is stored. That is why HTType reads back as 0101 and not as 一类甲.
    Dialog(F)->TypeCode = "0101";
  }
  // Column goes into the statement as it stands, so pass a literal column name; only Code is
  // quoted.
  String Row(const String& Column, const String& Code) {
    return Scalar("select " + Column + " from T_ht where HTCode=" + SqlStr(Code));
  }
  // The code the dialog is expected to propose for today's contract of this serial; Code(2) is the
  // one after Code(1).
  static String Code(int Serial) { return "HT-" + TodayText() + "-" + PadSerial(IntToStr(Serial)); }
};

// One window takes four clicks on OK: two saves that move the code from serial 1 to 3, then a
// refused name and a refused code. The window is never reopened between them, so leftovers of one
// contract would show in the next.
TEST_F(ContractDialogTest, AddsContractsOneAfterAnotherWithConsecutiveCodesAndRefusesATakenNameOrCode) {
  EXPECT_TRUE(Show(1, {[&](TCustomForm* F) {
    EXPECT_EQ(F->Caption(), "新增合同信息");
    EXPECT_EQ(dynamic_cast<TGroupBox*>(F->FindComponent("GroupBox1"))->Caption(), "基本信息");
    EXPECT_EQ(dynamic_cast<TBitBtn*>(C(F, "Bit_OK"))->Caption(), "确定&S");
    EXPECT_EQ(dynamic_cast<TBitBtn*>(C(F, "Btn_Exit"))->Caption(), "取消&Q");
    auto* nav = dynamic_cast<TDBNavigator*>(F->FindComponent("DBNavigator1"));
    // An ASSERT inside a step leaves only the step's function, not the test, so the remaining
    // typing and the closing click are skipped when it fails.
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->Buttons(nbLast)->Caption(), "末一条");
    EXPECT_EQ(C(F, "Edit_htcode")->Text(), Code(1));
    EXPECT_EQ(C(F, "Combo_SP")->Text(), "未审批");
    for (const char* date : {"QDDate", "BeginDate", "EndDate"}) EXPECT_EQ(D(F, date)->GetDateValue(), Today()) << date;
    auto* terms = dynamic_cast<TComboBox*>(C(F, "Combo_JKXZ"));
    auto* payment = dynamic_cast<TComboBox*>(C(F, "Combo_ZFFS"));
    EXPECT_EQ(terms->Items()->Count(), 2);
    ASSERT_EQ(payment->Items()->Count(), 3);
    EXPECT_EQ(payment->Items()->Strings(2), "分期");

    // The apostrophe in party B, and the one in the name below, must come through the save
    // unchanged; a value put into SQL unquoted would break the statement.
    Picked(F, "滨江大道", "一公司", "O'Neil Ltd");
    // The blanks around the name must not reach the table: the row is read back as "O'Neil 合同",
    // and the duplicate check further down types it without blanks.
    TypeIntoEdit(C(F, "Edit_HTName"), "  O'Neil 合同  ");
    TypeIntoEdit(C(F, "Edit_HTmoney"), "1200.5");
    TypeIntoEdit(C(F, "Edit_DFQY"), "李四");
    // Index 2 is 分期, which ZFFS must hold after the save.
    payment->SetItemIndex(2);
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    // The window stays open with the next code, as it first showed itself: no category, the
    // amounts back to their first texts.
    EXPECT_TRUE(F->Visible());
    EXPECT_EQ(C(F, "Edit_htcode")->Text(), Code(2));
    for (const char* cleared :
         {"Edit_project", "Edit_HTName", "Edit_HTJF", "Edit_HTYF", "Edit_DFQY", "Combo_ZFFS", "Edit_TYPE"})
      EXPECT_EQ(C(F, cleared)->Text(), "") << cleared;
    EXPECT_EQ(Dialog(F)->TypeCode, "");
    EXPECT_EQ(C(F, "Edit_HTmoney")->Text(), "0");

    Picked(F, "南湖公园", "二公司", "华建公司");
    TypeIntoEdit(C(F, "Edit_HTName"), "二期");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    EXPECT_EQ(C(F, "Edit_htcode")->Text(), Code(3));

    // A name already used, then a code another contract holds: each refused at its edit.
    Picked(F, "南湖公园", "二公司", "华建公司");
    // Everything else is valid here, with the free code of serial 3 still proposed, so only the
    // name can cause the refusal.
    TypeIntoEdit(C(F, "Edit_HTName"), "O'Neil 合同");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"合同名称有重复!"});
    EXPECT_TRUE(FocusIn(F, C(F, "Edit_HTName")));
    // The name is made free again before the code is set to HT1, a contract of the fixture;
    // otherwise the name's message would come first and hide the code's.
    TypeIntoEdit(C(F, "Edit_HTName"), "三期");
    TypeIntoEdit(C(F, "Edit_htcode"), "HT1");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"合同编号有重复!"});
    EXPECT_TRUE(FocusIn(F, C(F, "Edit_htcode")));
    Cancel(F);
  }}));
  EXPECT_EQ(Row("HTName", Code(1)), "O'Neil 合同");
  EXPECT_EQ(Row("HTmoney", Code(1)), "1200.5");
  EXPECT_EQ(Row("HTType", Code(1)), "0101");
  EXPECT_EQ(Row("htyf", Code(1)), "O'Neil Ltd");
  EXPECT_EQ(Row("ZFFS", Code(1)), "分期");
  EXPECT_EQ(Row("SPZT", Code(1)), "未审批");
  // The date is compared in the database as a date literal, so the test does not depend on how a
  // date column reads as text.
  EXPECT_EQ(Count("select count(*) from T_ht where HTCode=" + SqlStr(Code(1)) + " and qddate=" + SqlDate(Today())), 1);
  EXPECT_EQ(Row("HTName", Code(2)), "二期");
  EXPECT_EQ(Row("HTpoject", Code(2)), "南湖公园");
  // Two contracts of the fixture plus the two saved ones; the two refused attempts left no row.
  EXPECT_EQ(Count("select count(*) from T_ht"), 4);
}

// Proves the order of the checks by filling one edit per round. All six start as blanks, so the
// first OK names the project; with that filled the second names the code, and so on to the
// category in round six. The seventh OK finds nothing missing and saves.
TEST_F(ContractDialogTest, TheSixChecksRunInOrderOnTrimmedTextsWithTheFocusOnEach) {
  // Filled one after another with the value each check wants; blanks alone count as empty.
  const struct {
    // The edit that is checked, which is also where the focus has to be after the refusal.
    const char* Control;
    const char* Message;
    // Written into the edit after its message, so that the next OK gets past this check and
    // reaches the following one.
    const char* Value;
  } checks[] = {{"Edit_project", "所属项目不能为空!", "滨江大道"}, {"Edit_htcode", "合同编号不能为空!", "HT9"},
                {"Edit_HTName", "合同名称不能为空!", "九号合同"},   {"Edit_HTJF", "合同甲方不能为空!", "一公司"},
                {"Edit_HTYF", "合同乙方不能为空!", "华建公司"},     {"Edit_TYPE", "合同类别不能为空!", "一类"}};
  Show(1, {[&](TCustomForm* F) {
    for (const auto& c : checks) C(F, c.Control)->SetText("   ");
    for (const auto& c : checks) {
      SCOPED_TRACE(c.Control);
      Ok(F);
      // Asserted before element 0 is read; exactly one message also shows that checking stops at
      // the first empty edit.
      ASSERT_EQ(Folder.Messages.size(), 1u);
      EXPECT_EQ(Folder.Messages[0].Text, c.Message);
      EXPECT_EQ(Folder.Messages[0].Caption, "提醒");
      // Masked because the flags may carry other bits, such as the choice of buttons, besides the
      // icon.
      EXPECT_EQ(Folder.Messages[0].Flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
      // Without emptying the list the next round would find two messages and fail its count of
      // one.
      TakeMessages();
      EXPECT_TRUE(FocusIn(F, C(F, c.Control)));
      C(F, c.Control)->SetText(c.Value);
    }
    // The loop filled only the category's text. The code is set separately, and 01 is what HTType
    // must hold afterwards.
    Dialog(F)->TypeCode = "01";
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    Cancel(F);
  }});
  EXPECT_EQ(Row("HTName", "HT9"), "九号合同");
  EXPECT_EQ(Row("HTType", "HT9"), "01");
}

// Opens on HT2, steps back to HT1, is refused the code HT2, then renames HT1 to HT1-X. In the end
// the counts for HT1-X are all 1 and those for HT1 all 0, while HT2 keeps its own rows.
TEST_F(ContractDialogTest, AnEditShowsTheContractFollowsTheNavigatorCarriesAChangedCodeAndStaysOpen) {
  // Edit mode shows the row the query stands on, so this must come before Show.
  ASSERT_TRUE(Frm_Data->Qry_HT->Locate("HTCode", Variant("HT2"), {}));
  // The record queries are opened whole, with rows of other contracts in them, so carrying the new
  // code has to pick out HT1's rows. The counts for HT2 at the end check that.
  for (const TLegacyRecordKind& k : LegacyRecordKinds())
    Frm_Data->OpenQuery(LegacyQuery(k), String("select * from ") + k.Table);
  EXPECT_TRUE(Show(0, {[&](TCustomForm* F) {
    EXPECT_EQ(F->Caption(), "编辑合同信息");
    EXPECT_EQ(C(F, "Edit_htcode")->Text(), "HT2");
    EXPECT_EQ(C(F, "Edit_HTName")->Text(), "二号合同");
    EXPECT_EQ(C(F, "Edit_TYPE")->Text(), "一类");
    EXPECT_EQ(C(F, "Edit_HTmoney")->Text(), "500");
    EXPECT_EQ(D(F, "QDDate")->GetDateValue(), Today() - 10);
    // No start date was stored: the edit shows none.
    EXPECT_EQ(D(F, "BeginDate")->GetDateValue(), 0);
    auto* nav = dynamic_cast<TDBNavigator*>(F->FindComponent("DBNavigator1"));
    // Prior moves Qry_HT from HT2 to HT1, and the edits must be filled again from the new row.
    ClickOn(nav->Buttons(nbPrior));
    EXPECT_EQ(C(F, "Edit_htcode")->Text(), "HT1");
    EXPECT_EQ(C(F, "Edit_HTName")->Text(), "一号合同");
    TypeIntoEdit(C(F, "Edit_htcode"), "HT2");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"合同编号有重复!"});
    TypeIntoEdit(C(F, "Edit_htcode"), "HT1-X");
    TypeIntoEdit(C(F, "Edit_HTName"), "一号合同改");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    // An edit leaves the window open; a second save of the same contract is no duplicate of
    // itself.
    EXPECT_TRUE(F->Visible());
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    Cancel(F);
  }}));
  EXPECT_EQ(RowsOf("HT1-X"), std::vector<int>(10, 1));
  EXPECT_EQ(RowsOf("HT1"), std::vector<int>(10, 0));
  EXPECT_EQ(Row("HTName", "HT1-X"), "一号合同改");
  EXPECT_EQ(RowsOf("HT2"), std::vector<int>(10, 1));
}

// Three saves that cannot succeed: a change of code stopped in a record table, an amount that is
// not a number, and an insert the database refuses. After each, the tables must be as before and
// the query must not be left in an edit or insert state.
TEST_F(ContractDialogTest, AFailingEditOrAnAmountThatIsNoNumberWritesNothing) {
  ASSERT_TRUE(Frm_Data->Qry_HT->Locate("HTCode", Variant("HT1"), {}));
  // Only updates of T_htsp are refused, one of the tables a changed code is carried to. The
  // contract row itself could be updated, so the counts below tell a full undo from a half-done
  // rename.
  Refuse("UPDATE", "T_htsp");
  Show(0, {[&](TCustomForm* F) {
    TypeIntoEdit(C(F, "Edit_htcode"), "HT1-Y");
    Ok(F);
    ASSERT_EQ(Folder.Messages.size(), 1u);
    EXPECT_EQ(Folder.Messages[0].Text, "保存数据失败!");
    EXPECT_EQ(Folder.Messages[0].Caption, "提醒");
    TakeMessages();
    EXPECT_TRUE(F->Visible());
    // The old code is put back so that the next save differs from the stored contract in the
    // amount and not in the code.
    TypeIntoEdit(C(F, "Edit_htcode"), "HT1");
    C(F, "Edit_HTBZJ")->SetText("12a");
    Ok(F);
    EXPECT_EQ(TakeMessages().size(), 1u);
    EXPECT_TRUE(FocusIn(F, C(F, "Edit_HTBZJ")));
    EXPECT_EQ(Frm_Data->Qry_HT->State(), dsBrowse);
    // Mended before leaving, or the edit itself would refuse to give up the focus.
    C(F, "Edit_HTBZJ")->SetText("0");
    Cancel(F);
  }});
  EXPECT_EQ(RowsOf("HT1"), std::vector<int>(10, 1));
  EXPECT_EQ(RowsOf("HT1-Y"), std::vector<int>(10, 0));
  // BZJ was empty in the fixture and still is: neither 12a nor the mended 0 was written.
  EXPECT_EQ(Row("BZJ", "HT1"), "");
  // An add refused by the database is cancelled and reported the same way.
  Refuse("INSERT", "T_ht");
  Show(1, {[&](TCustomForm* F) {
    Picked(F, "滨江大道", "一公司", "华建公司");
    TypeIntoEdit(C(F, "Edit_HTName"), "新合同");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"保存数据失败!"});
    EXPECT_EQ(Frm_Data->Qry_HT->State(), dsBrowse);
    Cancel(F);
  }});
  // Only the fixture's two contracts are left, so the refused insert added none.
  EXPECT_EQ(Count("select count(*) from T_ht"), 2);
}

// For each of four edits, clicks its button, lets a nested person choose in the picker that opens,
// and compares the edit with the choice. Then saves, to show that picked values are stored like
// typed ones.
TEST_F(ContractDialogTest, EachButtonsPickerWritesItsChoiceIntoTheDialog) {
  // The picker a button opens, and what a person does there.
  struct TPick {
    const char* Button;
    const char* Picker;
    // Runs inside the picker and has to end with the click that chooses, since that is what closes
    // the picker.
    std::function<void(TCustomForm*)> Choose;
    const char* Edit;
    const char* Value;
  };
  auto click = [](TCustomForm* P, const char* Name) { ClickOn(dynamic_cast<TControl*>(P->FindComponent(Name))); };
  const TPick picks[] = {
      {"Edit_project", "TFrm_SelectProject",
       [&](TCustomForm* P) {
         dynamic_cast<TDataSet*>(P->FindComponent("Qry_Select"))->Last();
         click(P, "Btn_Select");
       },
       "Edit_project", "南湖公园"},
      {"Edit_HTJF", "TFrm_employee",
       [&](TCustomForm* P) {
         // This picker's list is the shared Frm_Data query, while the project and customer pickers
         // are searched through a query of their own.
         ASSERT_TRUE(Frm_Data->Qry_emloyee->Locate("Name", Variant("二公司"), {}));
         click(P, "ToolButton1");
       },
       "Edit_HTJF", "二公司"},
      {"Edit_HTYF", "TFrm_SelectCust",
       [&](TCustomForm* P) {
         ASSERT_TRUE(dynamic_cast<TDataSet*>(P->FindComponent("Qry_Cust"))->Locate("CustCode", Variant("C02"), {}));
         click(P, "Btn_Select");
       },
       "Edit_HTYF", "O'Neil Ltd"},
      {"Edit_TYPE", "TFrm_Tree",
       [&](TCustomForm* P) {
         EXPECT_EQ(P->Caption(), "合同类别");
         auto* tree = dynamic_cast<TCustomTreeView*>(P->FindComponent("TreeView1"));
         TTreeNode* root = tree->Items()->GetFirstNode();
         // True expands the levels below too, so the node two levels under the root is on show
         // when it is clicked.
         root->Expand(true);
         TTreeNode* node = root->getFirstChild()->getFirstChild();
         ASSERT_NE(node, nullptr);
         ClickNode(tree, node);
         click(P, "TB_Select");
       },
       "Edit_TYPE", "一类甲"},
  };
  Show(1, {[&](TCustomForm* F) {
    for (const TPick& p : picks) {
      SCOPED_TRACE(p.Button);
      // Armed before the click, because the button's picker is modal and the click returns only
      // after it has closed. Made anew in each round, so every picker gets exactly one step.
      TModalSteps person({[&](TCustomForm* P) { p.Choose(P); }});
      ClickOn(dynamic_cast<TRzButtonEdit*>(C(F, p.Button))->ButtonOf(TRzButtonEdit::MainIndex));
      EXPECT_EQ(person.Met(), std::vector<String>{p.Picker});
      EXPECT_FALSE(person.Overran());
      EXPECT_EQ(C(F, p.Edit)->Text(), p.Value);
    }
    EXPECT_EQ(Dialog(F)->TypeCode, "0101");
    // The name has no picker, and the code was proposed when the window opened, so this is the
    // last value the six checks need.
    TypeIntoEdit(C(F, "Edit_HTName"), "选来的合同");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    Cancel(F);
  }});
  EXPECT_EQ(Row("HTpoject", Code(1)), "南湖公园");
  EXPECT_EQ(Row("HTjf", Code(1)), "二公司");
  EXPECT_EQ(Row("htyf", Code(1)), "O'Neil Ltd");
  EXPECT_EQ(Row("HTType", Code(1)), "0101");
}

// The party-A picker opened from the dialog with no internal unit yet: a unit added, edited and
// deleted through its own tool buttons is listed and counted at once, and the one chosen lands
// in the dialog.
TEST_F(ContractDialogTest, ThePartyAPickerCountsTheUnitsAddedEditedAndDeletedThroughIt) {
  // Starts from an empty list, so the counts 0, 2 and 1 below come only from what the picker does.
  Exec("delete from Dict_Employee");
  auto button = [](TCustomForm* P, const char* Name) { return dynamic_cast<TControl*>(P->FindComponent(Name)); };
  // Reads the first panel when the bar has panels and its simple text otherwise, so the count is
  // found either way.
  auto status = [&](TCustomForm* P) {
    auto* bar = dynamic_cast<TStatusBar*>(P->FindComponent("StatusBar1"));
    return bar->Panels()->Count() > 0 ? bar->Panels()->Items(0)->Text() : bar->SimpleText();
  };
  auto names = [] {
    std::vector<String> n;
    TDataSet* q = Frm_Data->Qry_emloyee;
    // The walk runs the picker's own query to its end. The check further down that the current row
    // is still 总公司 after names() holds only if this scope puts the position back.
    TWalkScope walk(q);
    for (q->First(); !q->Eof(); q->Next()) n.push_back(q->FieldByName("Name")->AsString());
    return n;
  };
  // The unit dialog: Name typed (kept when empty), saved, closed.
  auto unit = [](const String& Name) {
    // Name is captured by copy because the step runs later, when the argument of unit is gone.
    return [Name](TCustomForm* D) {
      EXPECT_EQ(D->ClassName(), "TFrm_addemloyee");
      if (!Name.empty()) TypeIntoEdit(C(D, "Edit_Name"), Name);
      TypeIntoEdit(C(D, "Edit_Tel"), "010-7");
      ClickOn(C(D, "Bit_OK"));
      ClickOn(C(D, "Btn_Exit"));
    };
  };
  Show(1, {[&](TCustomForm* F) {
    // Three windows are stacked here: the contract dialog, the picker, and the unit dialog, each
    // with its own TModalSteps in a narrower scope than the one below it.
    TModalSteps person({[&](TCustomForm* P) {
      EXPECT_EQ(status(P), "当前共有 0 条记录");
      for (const char* name : {"一分公司", "二分公司"}) {
        TModalSteps dialog({unit(name)});
        ClickOn(button(P, "TB_Add"));
        EXPECT_FALSE(dialog.Overran());
      }
      EXPECT_EQ(names(), (std::vector<String>{"一分公司", "二分公司"}));
      EXPECT_EQ(status(P), "当前共有 2 条记录");
      ASSERT_TRUE(Frm_Data->Qry_emloyee->Locate("Name", Variant("一分公司"), {}));
      {
        TModalSteps dialog({[&](TCustomForm* D) {
          C(D, "Edit_Name")->SetText("");
          // Builds the step and runs it at once on the dialog that is already open, rather than
          // handing it to TModalSteps.
          unit("总公司")(D);
        }});
        ClickOn(button(P, "TB_Edit"));
        EXPECT_FALSE(dialog.Overran());
      }
      EXPECT_EQ(names(), (std::vector<String>{"总公司", "二分公司"}));
      EXPECT_EQ(Frm_Data->Qry_emloyee->FieldByName("Name")->AsString(), "总公司");
      ASSERT_TRUE(Frm_Data->Qry_emloyee->Locate("Name", Variant("二分公司"), {}));
      // The answer must be waiting before the click, because the question is asked and answered
      // within it.
      Answers = {IDYES};
      ClickOn(button(P, "TB_Del"));
      EXPECT_EQ(names(), std::vector<String>{"总公司"});
      EXPECT_EQ(status(P), "当前共有 1 条记录");
      ClickOn(button(P, "ToolButton1"));
    }});
    ClickOn(dynamic_cast<TRzButtonEdit*>(C(F, "Edit_HTJF"))->ButtonOf(TRzButtonEdit::MainIndex));
    EXPECT_FALSE(person.Overran());
    EXPECT_EQ(C(F, "Edit_HTJF")->Text(), "总公司");
    Cancel(F);
  }});
  EXPECT_EQ(Count("select count(*) from Dict_Employee"), 1);
}

// Enter is pressed twice: in the code edit it moves on to the name, and on the focused OK button
// it saves.
TEST_F(ContractDialogTest, EnterMovesToTheNextControlAndOnOkSaves) {
  Show(1, {[&](TCustomForm* F) {
    Picked(F, "滨江大道", "一公司", "华建公司");
    ClickOn(C(F, "Edit_htcode"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(FocusIn(F, C(F, "Edit_HTName")));
    // Types into whatever has the focus, so the text lands in the name only because Enter moved
    // there.
    TypeOver("回车合同");
    C(F, "Bit_OK")->SetFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    Cancel(F);
  }});
  EXPECT_EQ(Row("HTName", Code(1)), "回车合同");
}

// Saves a picture for a person to look at; the test checks that the file was written and compares
// no pixels.
TEST_F(ContractDialogTest, AScreenshotOfTheContractDialog) {
  ASSERT_TRUE(Frm_Data->Qry_HT->Locate("HTCode", Variant("HT1"), {}));
  Show(0, {[&](TCustomForm* F) {
    TypeIntoEdit(C(F, "Edit_DFQY"), "张三");
    TypeIntoEdit(C(F, "Edit_HTBZJBL"), "5");
    ForceDirectories("screenshots");
    EXPECT_TRUE(GrabToPng(F, "screenshots/legacy_contract_dialog.png"));
    Cancel(F);
  }});
}

}  // namespace
