// The contract edit window and the record picker over the contracts fixture, driven offscreen
// by clicks and keys: the checks before a save, saves in both modes, the all-or-nothing
// transaction with its attachments, closing without a save, the pickers and the type pick,
// and the main window's add and edit actions.
#include "AppInput.h"
#include "PactTest.h"

#include "app/AttachmentFiles.h"
#include "app/ufrmBasic.h"
#include "app/ufrmPact.h"
#include "app/ufrmPactAdd.h"
#include "app/ufrmSelect.h"
#include "core/DateUtils.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "grid/DBGridEh.h"
#include "gui/Calendar.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/Memo.h"
#include "gui/TreeView.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

using namespace appinput;
namespace fs = std::filesystem;

// Fixture for the contract dialog. A test opens the dialog in one of its modes, fills it by keys
// and picks, presses save, and then looks at three places: the tables through Db, Row and Tables,
// the document folder through PactDoc, and the messages shown.
class PactAddTest : public PactFixtureTest {
protected:
  void SetUp() override {
    PactFixtureTest::SetUp();
    LoginAsAdminAndShow();
    // The login has to have opened the contract list: the dialog's edit mode takes its contract
    // from there, and several tests read the list's footer and details after a save.
    ASSERT_NE(frmPact, nullptr);
  }
  void TearDown() override {
    // The dialog goes first, while the application and the data module whose queries it uses are
    // still there.
    Dlg.reset();
    PactFixtureTest::TearDown();
  }

  // The dialog as the actions make it, shown without a loop of its own so a test can drive it.
  void OpenDialog(Byte Mode) {
    // The new dialog is created before reset deletes the former one, so both exist for a moment.
    // The mode, 1 for add and 0 for edit, must be set before Show, because the window fills itself
    // according to it when it opens.
    Dlg.reset(CreateForm<TfrmPactAdd>(nullptr));
    Dlg->AddMode = Mode;
    Dlg->Show();
    Application->ProcessMessages();
  }
  void OpenToEdit(const String& Code) {
    // The edit mode works on the current row of the list's query, so the cursor moves first.
    // Locate takes the code as a plain value: HT'03 needs no quoting here.
    ASSERT_TRUE(Frm_Data->qryPact->Locate("PactCode", Code, {}));
    Application->ProcessMessages();
    OpenDialog(0);
  }
  // The seven required fields: the typed ones by keys, the picked ones as the pickers leave them.
  void Fill(const String& Code, const String& Name, const String& Money = "1000") {
    // Fill may run again in the same dialog, as typing replaces what an edit holds. The customer,
    // project and manager picks are addressed by table name, the type pick brings a name and a
    // code, and the save later stores both.
    TypeIntoEdit(Dlg->edtPactName, Name);
    TypeIntoEdit(Dlg->edtPactCode, Code);
    TypeIntoEdit(Dlg->edtPactMoney, Money);
    DeliverCategoryPick("pacttype", "施工合同", "0101");
    DeliverRecordPick("t_custom", "华建集团");
    DeliverRecordPick("dict_prj", "滨江大桥");
    DeliverRecordPick("dict_emp", "张工");
  }
  void Save() { ClickOn(Dlg->btnPost); }

  void AddFund(const char* Kind, const char* Money) {
    // The button starts a new row in the query behind the grid; the fields are set there and
    // posted. No contract code is given: the row gets it when the contract is saved.
    ClickOn(Dlg->Button2);
    TADOQuery* q = Frm_Data->qryPactZJAdd;
    q->FieldByName("zjtype")->SetAsString(Kind);
    q->FieldByName("money")->SetAsString(Money);
    q->Post();
  }
  void AddDelivery(const char* Goods) {
    ClickOn(Dlg->btnAdd);
    TADOQuery* q = Frm_Data->qryPactJHAdd;
    q->FieldByName("GoodsName")->SetAsString(Goods);
    q->Post();
  }
  // Attaches a file through the open dialog; Boxes message boxes after it are answered OK.
  void Attach(const String& Path, TDialogScript& Script, int Boxes = 0) {
    // The script must hold its answers before the click, in the order the dialogs come: the file
    // first, then a box for each refusal expected.
    Script.File(Path);
    for (int i = 0; i < Boxes; ++i) Script.Button(IDOK);
    ClickOn(Dlg->Button4);
  }
  String MakeFile(const String& Name, const String& Content) {
    // The file is written outside the program folder, so whatever appears under PactDoc was copied
    // there by the dialog.
    Outside.Write(Name, Content);
    return Outside / Name;
  }

  String Db(const String& sql) { return Scalar(sql); }
  int Count(const char* Table, const String& Code) {
    // SqlStr doubles the quote in codes such as HT'03, which would otherwise end the literal
    // early.
    return StrToInt(Db(String("select count(*) from ") + Table + " where PactCode=" + SqlStr(Code)));
  }
  // Each row of a statement, its values joined by '|'.
  std::vector<String> Rows(const String& sql) {
    // Qry_Str is shared. A call replaces the rows a test has opened there itself, so it must read
    // those first.
    TADOQuery* q = Frm_Data->Qry_Str;
    Frm_Data->OpenQuery(q, sql);
    std::vector<String> rows;
    for (q->First(); !q->Eof(); q->Next()) {
      String row;
      for (int i = 0; i < q->Fields()->Count(); ++i) row += (i ? "|" : "") + q->Fields()->Fields(i)->AsString();
      rows.push_back(row);
    }
    return rows;
  }
  String Row(const String& sql) {
    std::vector<String> rows = Rows(sql);
    // The marker tells a missing row from a row whose values are empty.
    return rows.empty() ? String("<none>") : rows[0];
  }
  // Every row of the contract tables, for a save that must change nothing.
  std::vector<String> Tables() {
    // Each line begins with its table's name, so a row lost in one table cannot be made up for by
    // an equal one in another. The comparison covers values as well as counts, which a count per
    // table would miss.
    std::vector<String> all;
    for (const char* t : {"t_pact", "t_pact_zj", "t_pact_jh", "t_pact_doc", "t_pact_fp"})
      for (const String& r : Rows(String("select * from ") + t)) all.push_back(t + String(":") + r);
    return all;
  }
  static String AskedTexts(const TDialogScript& Script) {
    String t;
    for (const TDialogRequest& r : Script.Asked()) t += "[" + r.Text + "]";
    return t;
  }
  TFolderContent PactDoc() const { return FolderContent(Folder / "PactDoc"); }
  // The column is found by its field name, so a changed column order does no harm. A missing
  // column gives a text that equals no amount and fails the comparison visibly.
  String ListFooter() {
    TDBGridEh* g = frmPact->dgPact;
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (SameText(g->Columns()->Items(i)->FieldName(), "PactMoney")) return g->GetFooterText(0, g->Columns()->Items(i));
    return "<no amount column>";
  }
  // The texts collect over the whole test. One that expects a certain message clears
  // Folder.Messages just before the click; tests that run a TDialogScript read its boxes from
  // Asked() instead.
  std::vector<String> Shown() const {
    std::vector<String> t;
    for (const TShownMessage& m : Folder.Messages) t.push_back(m.Text);
    return t;
  }
  void RefuseSecondFundRow(bool On) {
    // The trigger is made over a connection of its own and lives in the database file, so the
    // program's connection meets it too, until it is dropped. It lets a contract's first fund row
    // in and aborts the second, which makes a save fail halfway, after rows have already been
    // written.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Folder / "DataBase/kelm.mdb").c_str(), &db), SQLITE_OK);
    const char* sql = On ? "create trigger refuse_second_fund before insert on t_pact_zj "
                           "when (select count(*) from t_pact_zj where PactCode=new.PactCode)>=1 "
                           "begin select raise(abort, '第二条资金计划被拒绝'); end"
                         : "drop trigger refuse_second_fund";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  std::unique_ptr<TfrmPactAdd> Dlg;
  TempFolder Outside;  // files a user attaches from elsewhere
};

// ---------------------------------------------------------------- the window

// What the layout gives each component is checked by the layout sweep (test_layouts.cpp); here,
// what the window is when it opens to add a contract.
TEST_F(PactAddTest, AddModeOpensOnTodayWithEmptyDetailsAndOnlyTheTypedFieldsOpenToTyping) {
  // Rows that carry no contract code: a new contract must not take them in.
  Exec("insert into t_pact_zj (PactCode, money) values ('', 5)");
  Exec("insert into t_pact_doc (PactCode, DocName) values ('', '无主.txt')");
  OpenDialog(1);
  // The window registers itself in the global when it is created, although the test and not the
  // main window made it.
  EXPECT_EQ(frmPactAdd, Dlg.get());
  // What a picker fills is not typed.
  for (TEdit* e : {Dlg->edtPactType, Dlg->edtCustName, Dlg->edtPrjName, Dlg->edtPrjMan})
    EXPECT_TRUE(e->ReadOnly()) << e->Name();
  for (TEdit* e : {Dlg->edtPactName, Dlg->edtPactCode, Dlg->edtPactMoney}) EXPECT_FALSE(e->ReadOnly()) << e->Name();
  EXPECT_FALSE(Dlg->edtTypeCode->Visible());
  for (TDateTimePicker* d : {Dlg->dtPactDate, Dlg->dtBeginDate, Dlg->dtEndDate}) EXPECT_EQ(d->Date(), Today);
  // The change page is an edit's only.
  std::vector<String> pages;
  // A hidden page is still among the pages, so visibility is checked instead of the count.
  for (int i = 0; i < Dlg->pcDetail->PageCount(); ++i)
    if (Dlg->pcDetail->Pages(i)->TabVisible()) pages.push_back(Dlg->pcDetail->Pages(i)->Caption());
  EXPECT_EQ(pages, (std::vector<String>{"资金计划", "交货计划", "合同文件", "合同说明"}));
  // The grids start empty in add mode, even beside rows that carry no contract code.
  for (TADOQuery* q : {Frm_Data->qryPactZJAdd, Frm_Data->qryPactJHAdd, Frm_Data->qryPactDocAdd}) {
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->IsEmpty()) << q->Name();
  }
  EXPECT_GT(Dlg->dgPactZJAdd->Columns()->Count(), 0);
  EXPECT_NE(Dlg->dgPactZJAdd->PopupMenu(), nullptr);
  // Close clears the global but does not delete the object: Dlg still owns it until the next
  // reset.
  Dlg->Close();
  EXPECT_EQ(frmPactAdd, nullptr) << "the global lives only while the window is open";
}

TEST_F(PactAddTest, EditModeLoadsTheContractWithItsDetailsAndTheChangePage) {
  OpenToEdit("HT'03");
  // The code as stored is kept apart from the edit, because the edit may be typed over and the
  // save must still find the old rows.
  EXPECT_EQ(Dlg->OldCode, "HT'03");
  EXPECT_EQ(Dlg->edtPactCode->Text(), "HT'03");
  EXPECT_EQ(Dlg->edtPactName->Text(), "外墙工程合同");
  EXPECT_EQ(Dlg->edtPactType->Text(), "工程合同");
  EXPECT_EQ(Dlg->edtTypeCode->Text(), "01");
  EXPECT_EQ(Dlg->edtPactMoney->Text(), "80000");
  EXPECT_EQ(Dlg->edtCustName->Text(), "O'Hara 建设");
  EXPECT_EQ(Dlg->edtPrjName->Text(), "O'Hara 广场");
  EXPECT_EQ(Dlg->edtPrjMan->Text(), "王工");
  EXPECT_EQ(Dlg->dtEndDate->Date(), Today + 365);
  EXPECT_EQ(Dlg->mmPactNote->Text(), "外墙工程合同的说明");
  EXPECT_EQ(Dlg->mmPactCNote->Text(), "外墙工程合同的变更");
  // The page that add mode hides is open here, and its memo already holds the stored text.
  EXPECT_TRUE(Dlg->tsPactCNote->TabVisible());
  EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 1);
  EXPECT_EQ(Frm_Data->qryPactZJAdd->RecordCount(), 1);
  EXPECT_EQ(Frm_Data->qryPactJHAdd->RecordCount(), 1);
}

// ---------------------------------------------------------------- checks before a save

// A required field left empty, or holding blanks alone, is refused before anything is written,
// as every record dialog refuses it.
TEST_F(PactAddTest, AnEmptyOrBlankRequiredFieldIsRefused) {
  OpenDialog(1);
  // One snapshot serves the whole loop, since no round may write anything.
  std::vector<String> before = Tables();
  // Pointers to members let the list name the edits without a dialog; ->* applies them to the open
  // one. The list mixes typed and picked fields, as both kinds are required.
  TEdit* TfrmPactAddComponents::* const required[] = {
      &TfrmPactAddComponents::edtPactName, &TfrmPactAddComponents::edtPactCode, &TfrmPactAddComponents::edtPactType,
      &TfrmPactAddComponents::edtPactMoney, &TfrmPactAddComponents::edtCustName, &TfrmPactAddComponents::edtPrjName,
      &TfrmPactAddComponents::edtPrjMan};
  for (auto edit : required) {
    for (const char* text : {"", "   "}) {
      TEdit* e = Dlg.get()->*edit;
      SCOPED_TRACE(e->Name() + " '" + text + "'");
      // All seven fields are filled again in each round and then one is emptied, so that one can
      // be the only reason for the refusal.
      Fill("HT90", "检查合同");
      // SetText also reaches the read-only edits, which refuse typing alone.
      e->SetText(text);
      Folder.Messages.clear();
      Save();
      // An ASSERT, because the next lines read element 0 and would run past an empty list.
      ASSERT_EQ(Folder.Messages.size(), 1u);
      EXPECT_EQ(Folder.Messages[0].Text, "红色显示的字段不能为空，请您重新录入！");
      EXPECT_EQ(Folder.Messages[0].Caption, "提示");
      EXPECT_TRUE(Folder.Messages[0].Flags & MB_ICONWARNING);
      EXPECT_EQ(Tables(), before);
    }
  }
  // Filled again, the same click stores it.
  Fill("HT90", "检查合同");
  Folder.Messages.clear();
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(Row("select PactName from t_pact where PactCode='HT90'"), "检查合同");
}

TEST_F(PactAddTest, AnExistingCodeOrNameIsRefusedWithTheFocusOnItsEdit) {
  // The fixture's Chinese names have no letter case, so a Latin name is added. "TOWER contract"
  // must count as the same name, as "ht01" must as the same code.
  Exec("insert into t_pact (PactCode, PactName) values ('HT80', 'Tower Contract')");
  OpenDialog(1);
  std::vector<String> before = Tables();
  struct Case {
    const char* Code;
    const char* Name;
    const char* Message;
    TEdit* TfrmPactAddComponents::*Focus;
  } cases[] = {
      {"HT'03", "新合同", "合同编号重复，请您重新录入！", &TfrmPactAddComponents::edtPactCode},
      {"ht01", "新合同", "合同编号重复，请您重新录入！", &TfrmPactAddComponents::edtPactCode},
      {"HT91", "外墙工程合同", "合同名称重复，请您重新录入！", &TfrmPactAddComponents::edtPactName},
      {"HT91", "TOWER contract", "合同名称重复，请您重新录入！", &TfrmPactAddComponents::edtPactName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code + String(" ") + c.Name);
    Fill(c.Code, c.Name);
    // The focus is put on the amount first. If the save did not move it, the check on the code or
    // name edit below would fail.
    ClickOn(Dlg->edtPactMoney);
    Folder.Messages.clear();
    Save();
    ASSERT_EQ(Folder.Messages.size(), 1u);
    EXPECT_EQ(Folder.Messages[0].Text, c.Message);
    EXPECT_EQ(Folder.Messages[0].Caption, "提示");
    EXPECT_TRUE((Dlg.get()->*c.Focus)->Focused());
    EXPECT_EQ(Tables(), before);
  }
  // The code is looked at before the name.
  Fill("HT02", "桥梁设计合同");
  Folder.Messages.clear();
  Save();
  // The code and the name are both taken, and exactly one message comes: the check stops at the
  // first duplicate.
  ASSERT_EQ(Folder.Messages.size(), 1u);
  EXPECT_EQ(Folder.Messages[0].Text, "合同编号重复，请您重新录入！");
}

// ---------------------------------------------------------------- saving

TEST_F(PactAddTest, AnAddStoresTheContractWithItsDetailsAndTheListShowsItAtOnce) {
  OpenDialog(1);
  TDialogScript script;
  Fill("HT20", "新建合同", "2500.5");
  TypeIntoEdit(Dlg->mmPactNote, "说明文字");
  // The begin date is moved three days on, so that a mix-up with the contract date, which stays
  // today, would show.
  Dlg->dtBeginDate->SetDate(Today + 3);
  AddFund("收款", "1000");
  AddDelivery("钢筋");
  Attach(MakeFile("合同正文.txt", "正文"), script);
  Save();
  EXPECT_EQ(script.Unanswered(), 0) << AskedTexts(script);
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  // Two of these values were never typed: the type code 0101 came with the category pick, and the
  // state 未执行 is supplied by the save.
  EXPECT_EQ(Row("select PactName, PactType, typecode, PactMoney, CustName, PrjName, PrjMan, PactNote, f_check from "
                "t_pact where PactCode='HT20'"),
            "新建合同|施工合同|0101|2500.5|华建集团|滨江大桥|张工|说明文字|未执行");
  // Whole days: dated today, it is in the list's range that ends today.
  TADOQuery* q = Frm_Data->Qry_Str;
  Frm_Data->OpenQuery(q, "select PactDate, BeginDate from t_pact where PactCode='HT20'");
  // The comparison is exact, so a time of day stored with the date would fail it.
  EXPECT_EQ(q->FieldByName("PactDate")->AsDateTime(), Today);
  EXPECT_EQ(q->FieldByName("BeginDate")->AsDateTime(), Today + 3);
  EXPECT_EQ(Count("t_pact_zj", "HT20"), 1);
  EXPECT_EQ(Count("t_pact_jh", "HT20"), 1);
  EXPECT_EQ(Count("t_pact_doc", "HT20"), 1);
  // The row names the document's final place in PactDoc, not the staging folder it was first
  // copied to.
  EXPECT_EQ(Db("select DocPath from t_pact_doc where PactCode='HT20'"),
            pactfixture::DocumentPath(Folder.Path(), "合同正文.txt"));
  EXPECT_EQ(Folder.Read("PactDoc/合同正文.txt"), "正文");
  EXPECT_FALSE(DirectoryExists(Folder / "PactDoc/~staging")) << "nothing waits in staging after the commit";
  // The list's own query holds the new row, its footer counts it.
  EXPECT_EQ(Frm_Data->qryPact->FieldByName("PactCode")->AsString(), "HT20");
  EXPECT_EQ(ListFooter(), "1402501.00") << "the fixture's 1400000.5 and the new 2500.5";
  // The handler is called directly, with no sender, and searches with the conditions the list has
  // by itself. The contract is dated today and must be found inside them.
  frmPact->Btn_SearchClick(nullptr);
  EXPECT_TRUE(Frm_Data->qryPact->Locate("PactCode", "HT20", {})) << "a search for today finds it";
  // The dialog stays open for the next contract, cleared.
  EXPECT_TRUE(Dlg->Visible());
  // The code, the hidden type code, the note and the detail rows are all emptied; anything left
  // would slip into the next contract.
  EXPECT_EQ(Dlg->edtPactCode->Text(), "");
  EXPECT_EQ(Dlg->edtTypeCode->Text(), "");
  EXPECT_EQ(Dlg->mmPactNote->Text(), "");
  EXPECT_TRUE(Frm_Data->qryPactZJAdd->IsEmpty());
}

TEST_F(PactAddTest, TwoContractsInOneShowingEachKeepOnlyTheirOwnRows) {
  OpenDialog(1);
  TDialogScript script;
  Fill("HT-A", "合同A");
  AddFund("收款", "100");
  AddFund("付款", "40");
  // The first contract gets two funds and a document, the second only a delivery. Any detail rows
  // carried over from one save to the next would change the counts expected below.
  Attach(MakeFile("A附件.txt", "a"), script);
  Save();
  Fill("HT-B", "合同B");
  AddDelivery("水泥");
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  struct Expect {
    const char* Code;
    int Funds, Deliveries, Documents;
  } expect[] = {{"HT-A", 2, 0, 1}, {"HT-B", 0, 1, 0}};
  for (const Expect& e : expect) {
    SCOPED_TRACE(e.Code);
    EXPECT_EQ(Count("t_pact", e.Code), 1);
    EXPECT_EQ(Count("t_pact_zj", e.Code), e.Funds);
    EXPECT_EQ(Count("t_pact_jh", e.Code), e.Deliveries);
    EXPECT_EQ(Count("t_pact_doc", e.Code), e.Documents);
  }
  // Rows wait without a code until the save. One left behind would belong to no contract, though
  // the counts per contract could still be right.
  EXPECT_EQ(Db("select count(*) from t_pact_zj where PactCode is null or PactCode=''"), "0");
}

TEST_F(PactAddTest, AFundRowTypedIntoTheGridIsSavedWithTheContract) {
  OpenDialog(1);
  Fill("HT30", "键入合同");
  // The grid's page has to be in front, with its messages handled, before a click can land in one
  // of its cells.
  Dlg->pcDetail->SetActivePage(Dlg->tsPactZJ);
  Application->ProcessMessages();
  ClickOn(Dlg->Button2);
  TDBGridEh* g = Dlg->dgPactZJAdd;
  int money = -1;
  for (int i = 0; i < g->Columns()->Count(); ++i)
    if (SameText(g->Columns()->Items(i)->FieldName(), "money")) money = i;
  // The index stays -1 when no column shows the field; the check stops the test before a click on
  // a column that is not there.
  ASSERT_GE(money, 0);
  ClickCell(g, money, 0);
  Type("1234.5");
  // Return ends the cell's editor. Nothing here posts the row, unlike in AddFund, so the save
  // itself has to take it in as the grid leaves it.
  Key(Qt::Key_Return);
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(Db("select money from t_pact_zj where PactCode='HT30'"), "1234.5");
}

TEST_F(PactAddTest, AnEditRefusesAnotherContractsCodeAndMovesEveryDetailToANewCode) {
  OpenToEdit("HT'03");
  // Its own code and name are no duplicates; another contract's are.
  TypeIntoEdit(Dlg->edtPactCode, "HT02");
  Save();
  ASSERT_EQ(Shown(), std::vector<String>{"合同编号重复，请您重新录入！"});
  EXPECT_TRUE(Dlg->edtPactCode->Focused());
  EXPECT_EQ(Count("t_pact", "HT'03"), 1);
  Folder.Messages.clear();
  // The contract's own code is put back and must pass, so that the check reaches the name. That
  // the name is refused now proves that an edit does not count its own row as a duplicate.
  TypeIntoEdit(Dlg->edtPactCode, "HT'03");
  TypeIntoEdit(Dlg->edtPactName, "水泥采购合同");
  Save();
  ASSERT_EQ(Shown(), std::vector<String>{"合同名称重复，请您重新录入！"});
  EXPECT_TRUE(Dlg->edtPactName->Focused());

  Folder.Messages.clear();
  TypeIntoEdit(Dlg->edtPactName, "外墙工程合同");
  // The new code also holds a quote, so the statements that move the details have to quote both
  // the old and the new one.
  TypeIntoEdit(Dlg->edtPactCode, "HT'33");
  TypeIntoEdit(Dlg->mmPactCNote, "改了编号");
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_FALSE(Dlg->Visible()) << "an edit closes after its save";
  EXPECT_EQ(Count("t_pact", "HT'03"), 0);
  for (const char* t : {"t_pact_zj", "t_pact_jh", "t_pact_doc", "t_pact_fp"}) {
    // Zero under the old code and one under the new: the rows were moved, neither copied nor left
    // behind. t_pact_fp moves too.
    EXPECT_EQ(Count(t, "HT'03"), 0) << t;
    EXPECT_EQ(Count(t, "HT'33"), 1) << t;
  }
  // The code is written into the literal by hand, hence the doubled quote: HT''33 means HT'33.
  EXPECT_EQ(Row("select typecode, PactCNote from t_pact where PactCode='HT''33'"), "01|改了编号");
  // The list follows: the contract's details and notes under its new code.
  EXPECT_EQ(frmPact->edtPactCode->Text(), "HT'33");
  EXPECT_EQ(Frm_Data->qryPactFP->RecordCount(), 1);
  EXPECT_EQ(frmPact->mmPactCNote->Text(), "改了编号");
}

// An amount that is no number fails the save as any error does, and the second line says
// which field holds what; a database refusal is the failure alone.
TEST_F(PactAddTest, AnAmountThatIsNoNumberIsNamedWithItsFieldUnderTheFailure) {
  std::vector<String> before = Tables();
  struct Case {
    const char* Amount;
    const char* Shown;
  };
  // Two of the texts begin with a valid number. They are refused too, so the amount must be a
  // number to its last character and is never cut down to 12 or 12.5.
  const Case cases[] = {
      {"abc", "操作失败！\n合同金额: 'abc' 不是有效的数值"},
      {"12abc", "操作失败！\n合同金额: '12abc' 不是有效的数值"},
      {"12.5.3", "操作失败！\n合同金额: '12.5.3' 不是有效的数值"},
  };
  OpenDialog(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Amount);
    Fill("HT41", "金额合同", c.Amount);
    Folder.Messages.clear();
    Save();
    EXPECT_EQ(Shown(), std::vector<String>{c.Shown});
    EXPECT_EQ(Tables(), before);
  }
  // The same dialog goes on with a valid amount. Now the database refuses the second fund row, and
  // the message has no second line, since no field is to blame.
  RefuseSecondFundRow(true);
  Fill("HT41", "金额合同", "100");
  AddFund("收款", "1");
  AddFund("收款", "2");
  Folder.Messages.clear();
  Save();
  EXPECT_EQ(Shown(), std::vector<String>{"操作失败！"});
  EXPECT_EQ(Tables(), before);
}

TEST_F(PactAddTest, AFailedSaveChangesNothingKeepsTheInputAndTheFixedSaveStoresOnce) {
  // The trigger is in place before the first save, but the first attempt stops at the amount. Only
  // the second, with the amount put right, gets as far as the fund rows.
  RefuseSecondFundRow(true);
  OpenDialog(1);
  TDialogScript script;
  Fill("HT40", "失败合同", "abc");
  AddFund("收款", "100");
  AddFund("付款", "50");
  AddDelivery("钢材");
  Attach(MakeFile("失败附件.txt", "f"), script);
  std::vector<String> tables = Tables();
  // Taken after the attachment, so the snapshot includes the staged copy: a failed save must leave
  // it in staging, ready for the next try.
  TFolderContent files = PactDoc();
  String footer = ListFooter();
  int listed = Frm_Data->qryPact->RecordCount();

  struct Attempt {
    const char* Why;
    std::function<void()> Fix;  // what the next attempt changes first
  } attempts[] = {
      {"an amount that is not a number", [] {}},
      {"a database refusal of the second fund row", [&] { TypeIntoEdit(Dlg->edtPactMoney, "9000"); }},
  };
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.Why);
    // The cause of the former failure is removed first. The first attempt has nothing to change,
    // as its bad amount is already typed in.
    a.Fix();
    Folder.Messages.clear();
    script.Button(IDOK);
    Save();
    // Only the beginning is compared, because the first failure adds a line about the amount and
    // the second does not.
    ASSERT_TRUE(StartsStr("操作失败！", script.Asked().back().Text));
    EXPECT_EQ(Tables(), tables);
    EXPECT_EQ(PactDoc(), files);
    EXPECT_EQ(ListFooter(), footer);
    EXPECT_EQ(Frm_Data->qryPact->RecordCount(), listed) << "no failed row stays in the list";
    // The list's query must not be left in the middle of an insert, where the next move of its
    // cursor would try to post the failed row.
    EXPECT_EQ(Frm_Data->qryPact->State(), dsBrowse);
    // The input stays for another try.
    EXPECT_EQ(Dlg->edtPactCode->Text(), "HT40");
    EXPECT_EQ(Dlg->edtCustName->Text(), "华建集团");
    // The detail rows survive the rollback in the dialog's own queries. Lost here, the save after
    // the fix would store a contract without them and report nothing.
    EXPECT_EQ(Frm_Data->qryPactZJAdd->RecordCount(), 2);
    EXPECT_EQ(Frm_Data->qryPactJHAdd->RecordCount(), 1);
    EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 1);
  }
  RefuseSecondFundRow(false);
  // Nothing is entered again: the same input is saved once the trigger is gone. One contract, two
  // funds, one delivery and one document show that the failed attempts left no duplicates.
  Save();
  EXPECT_EQ(script.Unanswered(), 0);
  EXPECT_EQ(Count("t_pact", "HT40"), 1);
  EXPECT_EQ(Count("t_pact_zj", "HT40"), 2);
  EXPECT_EQ(Count("t_pact_jh", "HT40"), 1);
  EXPECT_EQ(Count("t_pact_doc", "HT40"), 1);
  EXPECT_EQ(Db("select PactMoney from t_pact where PactCode='HT40'"), "9000");
  EXPECT_EQ(Folder.Read("PactDoc/失败附件.txt"), "f");
  EXPECT_EQ(Frm_Data->qryPact->RecordCount(), listed + 1);
}

// ---------------------------------------------------------------- attachments

TEST_F(PactAddTest, AttachingStagesTheCopyAndRefusesTakenNamesAndUnreadableFiles) {
  OpenDialog(1);
  TFolderContent before = PactDoc();
  TDialogScript script;
  String quoted = MakeFile("合同'A.txt", "甲");
  Attach(quoted, script);
  EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 1);
  // The copy is already made while the dialog is open, but in the staging folder, so the original
  // may change or vanish before the save.
  EXPECT_EQ(Folder.Read("PactDoc/~staging/合同'A.txt"), "甲");
  EXPECT_FALSE(FileExists(Folder / "PactDoc/合同'A.txt")) << "in place only after the commit";

  struct Refused {
    const char* Why;
    String Path;
    String Message;
  } refused[] = {
      {"the same name again before the save", MakeFile("合同'A.txt", "乙"), TfrmPactAdd::DuplicateFileText},
      {"a name stored for another contract", MakeFile("施工图.txt", "新"), TfrmPactAdd::DuplicateFileText},
      {"a file that cannot be read", Outside / "断开.txt", String(TfrmPactAdd::CopyFailedText) + Outside / "断开.txt"},
  };
  // The link exists under its name but leads nowhere, so the file can be chosen while opening it
  // fails. The table above holds only its path; the link has to be made before the loop uses it.
  fs::create_symlink(Outside / "nowhere", fs::path(Outside / "断开.txt"));
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.Why);
    Attach(r.Path, script, 1);
    ASSERT_EQ(script.Asked().back().Kind, dkMessageBox);
    EXPECT_EQ(script.Asked().back().Text, r.Message);
    EXPECT_EQ(script.Asked().back().Caption, "提示");
    // The count stays at the one accepted document: a refusal leaves no row that would point to a
    // file never copied.
    EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 1) << "no row";
  }
  EXPECT_EQ(Folder.Read("PactDoc/~staging/合同'A.txt"), "甲") << "the refused copy made none";
  EXPECT_EQ(Folder.Read("PactDoc/施工图.txt"), "文件 施工图.txt");
  // The folder expected is built from the first snapshot plus two entries. A partial copy of the
  // unreadable file, under whatever name, would be a third and fail the comparison.
  TFolderContent staged = before;
  staged["~staging"] = "<folder>";
  staged["~staging/合同'A.txt"] = "甲";
  EXPECT_EQ(PactDoc(), staged) << "no half-written copy is left either";
  EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(PactAddTest, ClosingWithoutASaveLeavesTheFolderAndTheStoredDocumentsAsTheyWere) {
  TFolderContent before = PactDoc();
  std::vector<String> tables = Tables();
  {
    OpenDialog(1);
    TDialogScript script;
    Attach(MakeFile("未保存.txt", "x"), script);
    ClickOn(Dlg->btnClose);
    EXPECT_FALSE(Dlg->Visible());
    EXPECT_EQ(PactDoc(), before) << "the staged copy went with the window";
  }
  {
    OpenToEdit("HT01");
    Dlg->pcDetail->SetActivePage(Dlg->tsPactDoc);
    // The delete button works on the current row, so the cursor moves to the document first.
    ASSERT_TRUE(Frm_Data->qryPactDocAdd->Locate("DocName", "施工图.txt", {}));
    ClickOn(Dlg->Button5);
    // HT01 has two documents; the row leaves the grid at once while the file stays.
    EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 1);
    EXPECT_TRUE(FileExists(Folder / "PactDoc/施工图.txt")) << "the file waits for the commit";
    ClickOn(Dlg->btnClose);
  }
  EXPECT_EQ(PactDoc(), before);
  // The deletion was held only in the dialog, so closing discards it and the stored row is
  // unchanged.
  EXPECT_EQ(Tables(), tables);
}

TEST_F(PactAddTest, ADocumentDeletedAndSavedLosesRowAndFileTogether) {
  OpenToEdit("HT01");
  ASSERT_TRUE(Frm_Data->qryPactDocAdd->Locate("DocName", "施工图.txt", {}));
  ClickOn(Dlg->Button5);
  // The save is what carries out the deletion: the row goes with the transaction, and the file
  // must not outlive it.
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(Db("select count(*) from t_pact_doc where DocName='施工图.txt'"), "0");
  EXPECT_FALSE(FileExists(Folder / "PactDoc/施工图.txt"));
  EXPECT_EQ(Folder.Read("PactDoc/补充协议.txt"), "文件 补充协议.txt") << "the other document stays";
  EXPECT_FALSE(DirectoryExists(Folder / "PactDoc/~staging"));
}

// A save that fails keeps a deleted document's file where its row still is.
TEST_F(PactAddTest, AFailedSaveGivesADeletedDocumentItsFileBack) {
  OpenToEdit("HT01");
  TFolderContent before = PactDoc();
  ASSERT_TRUE(Frm_Data->qryPactDocAdd->Locate("DocName", "施工图.txt", {}));
  ClickOn(Dlg->Button5);
  // A wrong amount is the simplest way to make the save fail after the document was marked for
  // deletion.
  TypeIntoEdit(Dlg->edtPactMoney, "abc");
  Save();
  EXPECT_EQ(Shown(), std::vector<String>{"操作失败！\n合同金额: 'abc' 不是有效的数值"});
  // The whole folder is compared, so this covers the file's content and also that it was not left
  // in staging.
  EXPECT_EQ(PactDoc(), before);
  EXPECT_EQ(Count("t_pact_doc", "HT01"), 2);
}

TEST(AttachmentRecovery, StagedFilesMoveInWithTheirRowsAndEverythingElseGoes) {
  // These tests do without the fixture: the recovery needs only a program folder and the data
  // module, no login and no window.
  RenewApplication();
  TProgramFolder folder;
  Application->CreateForm<TFrm_Data>(&Frm_Data);
  Frm_Data->ADOConnection1->Execute(
      "insert into t_pact_doc (PactCode, DocName, DocPath) values ('HT01', '已存.txt', 'x'), ('HT01', '替换.txt', 'y')");
  // Five situations: a row whose file never moved in, a row whose old file is still in place and
  // gives way to the staged one, a staged file without a row, half a copy under a temporary name,
  // and a file outside staging. The row decides: with one the staged file moves in, without one it
  // is deleted.
  folder.Write("PactDoc/~staging/已存.txt", "committed");
  folder.Write("PactDoc/~staging/替换.txt", "new");
  folder.Write("PactDoc/替换.txt", "old");
  folder.Write("PactDoc/~staging/无行.txt", "orphan");
  folder.Write("PactDoc/~staging/.无行.txt.Ab12Cd", "half");
  folder.Write("PactDoc/其他.txt", "kept");
  RecoverAllAttachments();
  EXPECT_EQ(folder.Read("PactDoc/已存.txt"), "committed");
  EXPECT_EQ(folder.Read("PactDoc/替换.txt"), "new");
  EXPECT_EQ(folder.Read("PactDoc/其他.txt"), "kept") << "files outside staging are not its business";
  EXPECT_FALSE(FileExists(folder / "PactDoc/无行.txt"));
  EXPECT_FALSE(DirectoryExists(folder / "PactDoc/~staging"));
  RecoverAllAttachments();  // nothing left to do, and no folder made
  // PrjDoc never had a staging folder, and running the recovery must not create one.
  EXPECT_FALSE(DirectoryExists(folder / "PrjDoc/~staging"));
  // The application is replaced while the temporary folder still exists; the folder itself goes at
  // the end of the scope.
  RenewApplication();
}

// ---------------------------------------------------------------- names that reach other files

namespace {

// Names that differ only in case, in the alphabets a user's files are named in.
struct TCasePair {
  const char* Stored;  // of HT01, with its file
  const char* Other;   // of another contract
};
// Most pairs lie outside ASCII, where SQLite's built-in case rules do not reach. A check that
// relied on those alone would pass for Plan.txt and fail for the accented, full-width, Greek and
// Cyrillic names.
const TCasePair kCasePairs[] = {{"Plan.txt", "plan.txt"},     {"École.txt", "école.txt"},
                                {"Ａ计划.txt", "ａ计划.txt"},   {"Σχέδιο.txt", "σχέδιο.txt"},
                                {"Договор.txt", "договор.txt"}};

// DocName values that are no plain file name, as typed, restored from a backup or planted.
const char* const kBadNames[] = {"../x", "..\\x", "/abs", "a/b", "..", ""};

}  // namespace

TEST_F(PactAddTest, ANameThatDiffersOnlyInCaseNeverReachesAnotherContractsFile) {
  for (const TCasePair& p : kCasePairs) {
    SCOPED_TRACE(p.Stored);
    // The row and its file are put in place directly, as an earlier save would have left them.
    Frm_Data->ADOConnection1->Execute("insert into t_pact_doc (PactCode, DocName, DocPath) values ('HT01', " +
                                      SqlStr(p.Stored) + ", " +
                                      SqlStr(pactfixture::DocumentPath(Folder.Path(), p.Stored)) + ")");
    Folder.Write(String("PactDoc/") + p.Stored, "HT01");
    // Attached to a second contract: the name is taken.
    {
      OpenToEdit("HT02");
      TDialogScript script;
      Attach(MakeFile(p.Other, "HT02"), script, 1);
      ASSERT_EQ(script.Asked().back().Kind, dkMessageBox);
      EXPECT_EQ(script.Asked().back().Text, TfrmPactAdd::DuplicateFileText);
      EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 0);
      // The refused document does not block the contract: the save goes through and stores no
      // document row.
      Save();
      EXPECT_EQ(Count("t_pact_doc", "HT02"), 0);
      // The dialog is gone before the table is changed behind it; the next one loads the new row
      // afresh.
      Dlg.reset();
    }
    EXPECT_EQ(Folder.Read(String("PactDoc/") + p.Stored), "HT01");
    EXPECT_FALSE(Folder.Exists(String("PactDoc/") + p.Other));
    // Stored for the second contract too (restored from an older backup), without a file of
    // its own: deleting it deletes no file of the first.
    Frm_Data->ADOConnection1->Execute("insert into t_pact_doc (PactCode, DocName, DocPath) values ('HT02', " +
                                      SqlStr(p.Other) + ", " +
                                      SqlStr(pactfixture::DocumentPath(Folder.Path(), p.Other)) + ")");
    {
      OpenToEdit("HT02");
      ASSERT_TRUE(Frm_Data->qryPactDocAdd->Locate("DocName", p.Other, {}));
      ClickOn(Dlg->Button5);
      // The row of the second contract names a file that does not exist in that spelling. A
      // deletion that looked the name up without regard to case would remove HT01's file instead.
      Save();
      Dlg.reset();
    }
    EXPECT_EQ(Count("t_pact_doc", "HT02"), 0);
    EXPECT_EQ(Folder.Read(String("PactDoc/") + p.Stored), "HT01");
    // Besides the file, the first contract's row must survive, so the deletion has to match more
    // than the name regardless of case.
    EXPECT_EQ(Db("select count(*) from t_pact_doc where PactCode='HT01' and DocName=" + SqlStr(p.Stored)), "1");
  }
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
}

TEST(AttachmentRecovery, AStagedFileNeverTakesThePlaceOfAnotherSpelling) {
  for (const TAttachmentKind* kind : {&PactDocuments, &PrjDocuments}) {
    // Four runs, both kinds of document with and without a row for the staged spelling. Each run
    // starts with a new application and folder, so nothing is carried over.
    for (bool rowStored : {true, false}) {
      SCOPED_TRACE(String(kind->Folder) + (rowStored ? " row stored" : " no row"));
      RenewApplication();
      TProgramFolder folder;
      Application->CreateForm<TFrm_Data>(&Frm_Data);
      // The two tables differ in the name of their code column; the document columns are the same.
      const String codeColumn = kind == &PactDocuments ? "PactCode" : "PrjCode";
      for (const TCasePair& p : kCasePairs) {
        String insert = String("insert into ") + kind->Table + " (" + codeColumn + ", DocName, DocPath) values ";
        Frm_Data->ADOConnection1->Execute(insert + "('A', " + SqlStr(p.Stored) + ", 'x')");
        // The row of the other spelling belongs to a second record, B. Without it only A's row
        // exists, whose name differs from the staged file's in case alone.
        if (rowStored) Frm_Data->ADOConnection1->Execute(insert + "('B', " + SqlStr(p.Other) + ", 'y')");
        folder.Write(String(kind->Folder) + "/" + p.Stored, "stored");
        folder.Write(String(kind->Folder) + "/~staging/" + p.Other, "staged");
      }
      RecoverAllAttachments();
      for (const TCasePair& p : kCasePairs) {
        SCOPED_TRACE(p.Other);
        EXPECT_EQ(folder.Read(String(kind->Folder) + "/" + p.Stored), "stored");
        // With its own row the staged file moves in beside the stored one. Without it, A's row
        // must not count as its claim, and the file is deleted.
        EXPECT_EQ(folder.Read(String(kind->Folder) + "/" + p.Other), rowStored ? "staged" : "");
        // Read gives an empty text for a missing file, so existence is checked separately to tell
        // it from an empty one.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::path(folder / (String(kind->Folder) + "/" + p.Other))),
                  rowStored);
      }
      EXPECT_FALSE(DirectoryExists(folder / (String(kind->Folder) + "/~staging")));
    }
  }
  RenewApplication();
}

// A name typed over in the document grid: the name and the path are those of the file
// attached, so the grid does not take them, and the staged file is saved under its own name.
TEST_F(PactAddTest, ANameTypedOverInTheDocumentGridIsNotTakenAndTheFileIsSaved) {
  OpenDialog(1);
  Fill("HT40", "改名合同");
  TDialogScript script;
  Attach(MakeFile("new.txt", "new"), script);
  Dlg->pcDetail->SetActivePage(Dlg->tsPactDoc);
  Application->ProcessMessages();
  TDBGridEh* g = Dlg->dgPactDocAdd;
  // An ordinary new name is tried as well as the bad ones: the column refuses any typing and does
  // not merely sort out bad names.
  std::vector<String> values = {"renamed.txt"};
  for (const char* bad : kBadNames) values.push_back(bad);
  for (const char* column : {"DocName", "DocPath"}) {
    int col = -1;
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (SameText(g->Columns()->Items(i)->FieldName(), column)) col = i;
    ASSERT_GE(col, 0) << column;
    // The setting is checked first, then the effect: the keys below are pressed as a user would
    // press them, F2 for the editor and Return to finish.
    EXPECT_TRUE(g->Columns()->Items(col)->ReadOnly()) << column;
    for (const String& v : values) {
      ClickCell(g, col, 0);
      Key(Qt::Key_F2);
      TypeOver(v);
      Key(Qt::Key_Return);
    }
  }
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  // Both columns still hold the values of the file attached, after every text was typed into each
  // of them.
  EXPECT_EQ(Row("select DocName, DocPath from t_pact_doc where PactCode='HT40'"),
            "new.txt|" + pactfixture::DocumentPath(Folder.Path(), "new.txt"));
  EXPECT_EQ(Folder.Read("PactDoc/new.txt"), "new");
  EXPECT_FALSE(Folder.Exists("PactDoc/renamed.txt"));
}

// DocName values that are no plain file name (from a restored backup, say): deleting such a
// row deletes no file, and the recovery at start moves none, inside the folder or out of it.
TEST_F(PactAddTest, ANameThatIsNoPlainFileNameReachesNoFile) {
  TempFolder elsewhere;
  elsewhere.Write("abs", "absolute");
  // This is the file that "../x" reaches when it is joined to PactDoc. Together with a/b and the
  // absolute path, a bad name has a real target it could hit, so a missing check would do visible
  // damage.
  Folder.Write("x", "the program's own file");
  Folder.Write("PactDoc/a/b", "in a sub-folder");
  const String config = Folder.Read("Config.ini");
  // "/abs" stands in the list for an absolute path; here it becomes the real path of a file in a
  // temporary folder, so the test touches nothing outside its own folders.
  auto nameOf = [&](const char* bad) { return String(bad) == "/abs" ? elsewhere / "abs" : String(bad); };
  // Run after each stage, this reads every possible target again, along with an ordinary document
  // and the configuration file.
  auto untouched = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Folder.Read("x"), "the program's own file");
    EXPECT_EQ(elsewhere.Read("abs"), "absolute");
    EXPECT_EQ(Folder.Read("PactDoc/a/b"), "in a sub-folder");
    EXPECT_EQ(Folder.Read("PactDoc/施工图.txt"), "文件 施工图.txt");
    EXPECT_EQ(Folder.Read("Config.ini"), config);
  };
  for (const char* bad : kBadNames)
    Frm_Data->ADOConnection1->Execute("insert into t_pact_doc (PactCode, DocName, DocPath) values ('HT05', " +
                                      SqlStr(nameOf(bad)) + ", " + SqlStr(nameOf(bad)) + ")");
  // Recovery at start: a staged file whose name a bad row names stays where it is.
  Folder.Write("PactDoc/~staging/..\\x", "staged");
  // The backslash is an ordinary character in a file name here, so such a file can really lie in
  // staging. A row names it, so it is not an orphan to delete, but its name forbids moving it in.
  RecoverAllAttachments();
  untouched("recovery at start");
  EXPECT_EQ(Folder.Read("PactDoc/~staging/..\\x"), "staged") << "not lost either";
  // The leftover is removed by hand so that the dialog below starts without a staging folder.
  DeleteFile(Folder / "PactDoc/~staging/..\\x");
  RemoveDir(Folder / "PactDoc/~staging");

  OpenToEdit("HT05");
  std::vector<String> told;
  for (const char* bad : kBadNames) {
    ASSERT_TRUE(Frm_Data->qryPactDocAdd->Locate("DocName", nameOf(bad), {})) << bad;
    ClickOn(Dlg->Button5);
    // One message per deletion, with the name in it, saying that only the row goes. The list grows
    // in the order of the clicks.
    told.push_back(DocumentRowOnlyText + nameOf(bad));
  }
  EXPECT_EQ(Shown(), told);
  Save();
  // Compared with the same list again: the save added no message, so it neither failed nor
  // complained about the names a second time.
  EXPECT_EQ(Shown(), told) << "the save itself went through";
  EXPECT_EQ(Count("t_pact_doc", "HT05"), 0);
  untouched("deleted and saved");
  // Attaching a file whose own name is no plain file name is refused the same way.
  TDialogScript script;
  // The file exists and can be read; its name alone is the reason for the refusal.
  Outside.Write("..\\x", "chosen");
  Attach(Outside / "..\\x", script, 1);
  ASSERT_EQ(script.Asked().back().Kind, dkMessageBox);
  EXPECT_EQ(script.Asked().back().Text, DocumentNameText + String("..\\x"));
  EXPECT_EQ(Frm_Data->qryPactDocAdd->RecordCount(), 0);
  untouched("attached");
}

// A name of the longest length a folder takes (83 Chinese characters): attached, saved and
// deleted like any other.
// A document named as the staging folder could never take its place in the folder beside it:
// the name is refused in any letter case as one that can name no file, and nothing of it is
// stored or left behind.
TEST_F(PactAddTest, ADocumentNamedAsTheStagingFolderIsRefused) {
  OpenDialog(1);
  TDialogScript script;
  Fill("HT21", "暂存名合同", "100");
  // The second spelling shows that the comparison ignores letter case, although a case-sensitive
  // file system would take it as another folder.
  for (const char* name : {"~staging", "~STAGING"}) {
    SCOPED_TRACE(name);
    Attach(MakeFile(name, "内容"), script, 1);
    ASSERT_EQ(script.Asked().back().Kind, dkMessageBox);
    EXPECT_EQ(script.Asked().back().Text, DocumentNameText + String(name));
  }
  // The same dialog then takes an ordinary document, so the refusals have not left the staging in
  // a state that blocks the save.
  Attach(MakeFile("正常.txt", "正常"), script);
  Save();
  EXPECT_EQ(script.Unanswered(), 0) << AskedTexts(script);
  EXPECT_EQ(Rows("select DocName from t_pact_doc where PactCode='HT21'"), std::vector<String>{"正常.txt"});
  EXPECT_EQ(Folder.Read("PactDoc/正常.txt"), "正常");
  EXPECT_FALSE(DirectoryExists(Folder / "PactDoc/~staging")) << "nothing waits in staging after the commit";
}

TEST_F(PactAddTest, ADocumentOfTheLongestNameIsAttachedSavedAndDeleted) {
  String name;
  // Each character takes 3 bytes in UTF-8: 83 × 3 + 4 for ".txt" = 253 bytes. One more would make
  // 256, beyond the 255 bytes that common file systems allow for a name.
  for (int i = 0; i < 83; ++i) name += "档";
  name += ".txt";
  ASSERT_EQ(name.size(), 253u);
  OpenToEdit("HT02");
  TDialogScript script;
  Attach(MakeFile(name, "long"), script);
  EXPECT_EQ(script.Unanswered(), 0);
  Save();
  EXPECT_TRUE(Shown().empty()) << Shown()[0];
  EXPECT_EQ(Folder.Read("PactDoc/" + name), "long");
  EXPECT_EQ(Count("t_pact_doc", "HT02"), 1);
  OpenToEdit("HT02");
  // No Locate is needed: the contract has this one document, and its row is current when the
  // dialog opens.
  ClickOn(Dlg->Button5);
  Save();
  EXPECT_FALSE(Folder.Exists("PactDoc/" + name));
  EXPECT_EQ(Count("t_pact_doc", "HT02"), 0);
}

// ---------------------------------------------------------------- pickers

TEST_F(PactAddTest, ThePickerSearchesHandsTheNameBackAndCloses) {
  OpenDialog(1);
  // A known text is put in first, so that the emptied edit further down is the picker's doing and
  // was not empty all along.
  Dlg->edtCustName->SetText("原来的客户");
  auto search = [](TfrmSelect* p, const String& Key) {
    ClickOn(p->edtKey);
    TypeOver(Key);
    ClickOn(p->Btn_Search);
  };
  auto doubleClickGrid = [](TfrmSelect* p) {
    // The grid's raw cells include the indicator column and the title row; the two offsets lead
    // past them to the first data cell. The cell has a place even when the list is empty, which
    // the first part of the test uses.
    TRect r = p->dgSelect->CellRect(p->dgSelect->DataToRawColumn(0), p->dgSelect->TopDataOffset());
    TPoint c = Middle(r);
    guitest::Press(p->dgSelect, c, Qt::LeftButton, 1000);
    guitest::Release(p->dgSelect, c);
    guitest::SendMouse(p->dgSelect, QEvent::MouseButtonDblClick, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 20);
    guitest::Release(p->dgSelect, c);
    Application->ProcessMessages();
  };
  // A key that matches nothing: an empty list whose double click empties the edit.
  {
    // The steps are set up before the button is clicked, because the click runs the picker's modal
    // loop and comes back only when the picker has closed.
    TModalSteps steps({[&](TCustomForm* m) {
      auto* p = dynamic_cast<TfrmSelect*>(m);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Caption(), "客户名称选择");
      EXPECT_EQ(p->StatusBar1->Panels()->Items(1)->Text(), "您可以双击表格选择添加内容");
      EXPECT_EQ(p->cmbField->Text(), "客户名称");
      EXPECT_EQ(Frm_Data->qrySelect->RecordCount(), 3);
      search(p, "不存在的客户");
      EXPECT_EQ(p->StatusBar1->Panels()->Items(0)->Text(), "当前共有 0 条记录");
      // There is no row to take a name from. The double click still closes the picker and hands
      // back an empty name, which replaces the text set above.
      doubleClickGrid(p);
    }});
    ClickOn(Dlg->btnSelectCust);
    EXPECT_FALSE(steps.Overran());
    EXPECT_EQ(steps.Met().size(), 1u);
  }
  EXPECT_EQ(Dlg->edtCustName->Text(), "");
  // A name with a quote is found and handed back.
  {
    TModalSteps steps({[&](TCustomForm* m) {
      auto* p = static_cast<TfrmSelect*>(m);
      search(p, "O'Hara");
      // The quote in the key must be escaped in the search; otherwise the statement would break
      // instead of finding the one customer.
      EXPECT_EQ(p->StatusBar1->Panels()->Items(0)->Text(), "当前共有 1 条记录");
      doubleClickGrid(p);
    }});
    ClickOn(Dlg->btnSelectCust);
    EXPECT_FALSE(steps.Overran());
  }
  EXPECT_EQ(Dlg->edtCustName->Text(), "O'Hara 建设");
  EXPECT_EQ(TModalSteps::ModalForm(), nullptr) << "the picker closed";
}

TEST_F(PactAddTest, EachPickerListsItsTableAndCloseHandsNothingBack) {
  // The expected row counts rest on these inserts: two employees, and a fourth customer beside the
  // three seen with the fixture alone.
  Exec("insert into dict_emp (EmpName, EmpSex) values ('张工', '男'), ('李工', '女')");
  Exec("insert into t_custom (CustCode, CustName) values ('KH04', '无联系人公司')");
  OpenDialog(1);
  Dlg->edtPrjMan->SetText("原经理");
  struct Case {
    TButton* TfrmPactAddComponents::*Button;
    const char* Caption;
    const char* Table;
    const char* List;
    const char* Result;
    int Rows;
  } cases[] = {
      {&TfrmPactAddComponents::btnSelectCust, "客户名称选择", "t_custom", "custselect", "custname", 4},
      {&TfrmPactAddComponents::btnSelectPrj, "项目名称选择", "dict_prj", "prjselect", "prjname", 2},
      {&TfrmPactAddComponents::btnSelectEmp, "项目经理选择", "dict_emp", "empselect", "empname", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    TModalSteps steps({[&](TCustomForm* m) {
      auto* p = dynamic_cast<TfrmSelect*>(m);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Caption(), c.Caption);
      EXPECT_EQ(p->SourceTable, c.Table);
      EXPECT_EQ(p->ListName, c.List);
      EXPECT_EQ(p->ResultField, c.Result);
      EXPECT_EQ(Frm_Data->qrySelect->RecordCount(), c.Rows);
      EXPECT_GT(p->dgSelect->Columns()->Count(), 0);
      ClickOn(p->btnCLose);
    }});
    // The button is named by a member pointer, so one loop covers the three pickers. Clicking the
    // dialog's real button also checks which table, list and result field it passes on.
    ClickOn(Dlg.get()->*c.Button);
    EXPECT_FALSE(steps.Overran());
  }
  // The list was open and a row was current, so the difference from a double click lies in the way
  // the picker was closed.
  EXPECT_EQ(Dlg->edtPrjMan->Text(), "原经理") << "closing hands nothing back";
}

TEST_F(PactAddTest, AnEmptyKeyListsRowsWhoseSearchColumnIsEmptyAndDatesAreSearchFields) {
  Exec("insert into t_custom (CustCode, CustName) values ('KH04', '无联系人公司')");
  OpenDialog(1);
  TModalSteps steps({[&](TCustomForm* m) {
    auto* p = static_cast<TfrmSelect*>(m);
    std::vector<String> fields;
    for (int i = 0; i < p->cmbField->Items()->Count(); ++i) fields.push_back(p->cmbField->Items()->Strings(i));
    EXPECT_EQ(fields, (std::vector<String>{"客户名称", "客户编号", "客户类型", "主要联系人", "办公电话", "地址"}));
    // Index 3 is 主要联系人, the contact, which the new customer lacks.
    p->cmbField->SetItemIndex(3);
    ClickOn(p->Btn_Search);
    // In SQL a null matches no LIKE pattern, not even '%%'. An empty key must therefore add no
    // condition, or the fourth customer would be missing.
    EXPECT_EQ(Frm_Data->qrySelect->RecordCount(), 4) << "the customer without a contact too";
    ClickOn(p->edtKey);
    Type("Sean");
    ClickOn(p->Btn_Search);
    // With a key the same column is really searched, and the customer without a contact drops out
    // again.
    EXPECT_EQ(Frm_Data->qrySelect->RecordCount(), 1);
    EXPECT_TRUE(p->Btn_Search->Enabled());
    ClickOn(p->btnCLose);
  }});
  ClickOn(Dlg->btnSelectCust);
  EXPECT_FALSE(steps.Overran());
}

TEST_F(PactAddTest, ADateColumnOfTheProjectPickerIsSearchedByItsText) {
  OpenDialog(1);
  TModalSteps steps({[&](TCustomForm* m) {
    auto* p = static_cast<TfrmSelect*>(m);
    p->cmbField->SetItemIndex(p->cmbField->Items()->IndexOf("起始日期"));
    ClickOn(p->edtKey);
    // The date is typed in the form the column is compared in, so a stored day has to be turned
    // into yyyy-mm-dd text before it can match.
    Type(FormatDateTime("yyyy-mm-dd", Today - 10));
    ClickOn(p->Btn_Search);
    ASSERT_EQ(Frm_Data->qrySelect->RecordCount(), 1);
    EXPECT_EQ(Frm_Data->qrySelect->FieldByName("PrjName")->AsString(), "O'Hara 广场");
    ClickOn(p->btnCLose);
  }});
  ClickOn(Dlg->btnSelectPrj);
  EXPECT_FALSE(steps.Overran());
}

TEST_F(PactAddTest, APickReachesEveryOpenDialogOfItsTableAndNoneThatIsGone) {
  OpenDialog(1);
  auto other = std::make_unique<TEdit>(nullptr);
  auto dialog = std::make_unique<TComponent>(nullptr);
  // The target is tied to a component, here a bare one in place of a second dialog, and ends with
  // it. The edit lives on, so the count below depends on the dialog alone.
  RegisterRecordPickTarget("t_custom", dialog.get(), other.get());
  // The result is the number of edits filled: the contract dialog's own customer edit and the one
  // registered here.
  EXPECT_EQ(DeliverRecordPick("t_custom", "华建集团"), 2);
  EXPECT_EQ(other->Text(), "华建集团");
  EXPECT_EQ(Dlg->edtCustName->Text(), "华建集团");
  EXPECT_EQ(DeliverRecordPick("dict_prj", "滨江大桥"), 1) << "the project is the contract dialog's alone";
  dialog.reset();
  EXPECT_EQ(DeliverRecordPick("t_custom", "绿源科技"), 1);
  Dlg->Close();
  // Dlg still holds the object, so it is the closing and not the deletion that ends the
  // registration.
  EXPECT_EQ(DeliverRecordPick("t_custom", "绿源科技"), 0) << "a closed dialog takes no pick";
}

TEST_F(PactAddTest, TheTypeComesFromTheCategoryWindow) {
  OpenDialog(1);
  TModalSteps steps({[&](TCustomForm* m) {
    auto* w = dynamic_cast<TfrmBasic*>(m);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PageCaption, "合同类别");
    // The category window also serves for upkeep; the kind set here tells it that a choice is
    // wanted and where to deliver it.
    EXPECT_EQ(w->SelectKind, "pacttype");
    TTreeNode* node = nullptr;
    for (int i = 0; i < w->tvBasic->Items()->Count(); ++i)
      if (w->tvBasic->Items()->Item(i)->Text() == "0101-施工合同") node = w->tvBasic->Items()->Item(i);
    ASSERT_NE(node, nullptr);
    // The click selects the node and the double click hands it over. Its text "0101-施工合同" arrives
    // split in two: the name in the visible edit, the code in the hidden one.
    ClickNode(w->tvBasic, node);
    DoubleClickNode(w->tvBasic, node);
  }});
  ClickOn(Dlg->btnPactType);
  EXPECT_FALSE(steps.Overran());
  EXPECT_EQ(Dlg->edtPactType->Text(), "施工合同");
  EXPECT_EQ(Dlg->edtTypeCode->Text(), "0101");
}

// ---------------------------------------------------------------- the main window's actions

TEST_F(PactAddTest, TheActionsOpenTheWindowModallyInTheirModes) {
  // Each person at the keyboard goes with the window it served: the next window may take the
  // freed one's address.
  {
    // Two steps, the first to look and the second to act. Execute returns after the second has
    // closed the window, so the checks behind it see the window gone.
    TModalSteps add({[&](TCustomForm* m) {
                       auto* d = dynamic_cast<TfrmPactAdd*>(m);
                       ASSERT_NE(d, nullptr);
                       EXPECT_EQ(frmPactAdd, d);
                       EXPECT_EQ(d->AddMode, 1);
                       EXPECT_FALSE(d->tsPactCNote->TabVisible());
                       EXPECT_EQ(d->edtPactCode->Text(), "");
                       // Without an owner, no other component deletes the window; the action that
                       // created it has to.
                       EXPECT_EQ(d->Owner(), nullptr);
                     },
                     [](TCustomForm* m) { ClickOn(static_cast<TfrmPactAdd*>(m)->btnClose); }});
    Frm_Main->PactAdd->Execute();
    EXPECT_FALSE(add.Overran());
    EXPECT_EQ(frmPactAdd, nullptr);
  }
  // The edit action takes the list's current contract, so the cursor is set before it runs.
  ASSERT_TRUE(Frm_Data->qryPact->Locate("PactCode", "HT02", {}));
  {
    TModalSteps edit({[&](TCustomForm* m) {
                        auto* d = static_cast<TfrmPactAdd*>(m);
                        EXPECT_EQ(d->AddMode, 0);
                        EXPECT_EQ(d->OldCode, "HT02");
                        EXPECT_TRUE(d->tsPactCNote->TabVisible());
                        TypeIntoEdit(d->edtPactMoney, "130000");
                      },
                      [](TCustomForm* m) { ClickOn(static_cast<TfrmPactAdd*>(m)->btnPost); }});
    Frm_Main->PactEdit->Execute();
    EXPECT_FALSE(edit.Overran());
    EXPECT_EQ(edit.Met().size(), 2u) << "the save closed the window";
  }
  // The amount typed inside the modal window is read back from the table, which shows that the
  // save was committed by the time the action returned.
  EXPECT_EQ(Db("select PactMoney from t_pact where PactCode='HT02'"), "130000");

  // Without a current contract there is nothing to edit.
  Frm_Data->OpenQuery(Frm_Data->qryPact, "select * from t_pact where 1=0");
  // The step cancels a window that should not come, so that a failure shows as an entry in Met and
  // not as a test that never ends.
  TModalSteps none({[](TCustomForm* m) { m->SetModalResult(mrCancel); }});
  Frm_Main->PactEdit->Execute();
  Application->ProcessMessages();
  EXPECT_TRUE(none.Met().empty());
}

}  // namespace

namespace {

TEST_F(PactAddTest, Screenshot) {
  OpenToEdit("HT01");
  Dlg->pcDetail->SetActivePage(Dlg->tsPactZJ);
  Application->ProcessMessages();
  ForceDirectories("screenshots");
  ASSERT_TRUE(GrabToPng(Dlg.get(), "screenshots/contract_edit.png"));
  // The file must also have some size: a picture with nothing drawn on it would compress to far
  // less than a window full of text.
  EXPECT_GT(FileSize("screenshots/contract_edit.png"), 5000);
  TModalSteps steps({[&](TCustomForm* m) {
    ASSERT_TRUE(GrabToPng(m, "screenshots/record_picker.png"));
    // Setting the modal result ends the picker's loop without a pick, and the click on the button
    // returns.
    m->SetModalResult(mrCancel);
  }});
  ClickOn(Dlg->btnSelectPrj);
  EXPECT_GT(FileSize("screenshots/record_picker.png"), 5000);
}

}  // namespace
