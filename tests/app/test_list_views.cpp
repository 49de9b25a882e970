// The lists after a change: an add inside or outside the search, an edit (one that takes the
// record out of the search too), a failed save, a delete or a state change leaves each list
// showing exactly what a search shows: the same rows, the grid's titles from T_FieldShow and
// footer totals, the current record's details, panels and totals, the right count, no row
// selected, and the changed record current when it is among the rows (else the first, as a
// search leaves it). Each view is compared with the one a search gives on
// the same row. The four lists of the program, the older records' internal units and the older
// contracts' own query.
#include "AppInput.h"
#include "ListViewsEmployees.h"
#include "PactTest.h"

#include "app/U_AddCust.h"
#include "app/U_Backup.h"
#include "app/U_Custom.h"
#include "app/ufrmEmp.h"
#include "app/ufrmPact.h"
#include "app/ufrmPactAdd.h"
#include "app/ufrmPrj.h"
#include "app/ufrmPrjAdd.h"
#include "app/legacy/U_Addemployee.h"
#include "app/legacy/U_employee.h"
#include "data/DatabaseFiles.h"
#include "grid/DBGridEh.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/Memo.h"
#include "gui/StdCtrls.h"

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

using namespace appinput;

// What a list shows: its rows (their keys, in order), each grid's column titles, the main
// grid's footer texts, the texts of its detail pages, panels, notes and totals, the status text
// and the key of the current record.
struct TView {
  std::vector<String> Rows;
  std::vector<std::vector<String>> Titles;
  std::vector<String> Totals;
  std::vector<String> Texts;
  std::vector<String> Selected;
  String Status;
  String Key;
  bool operator==(const TView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TView& v) {
  os << "key " << v.Key << ", status " << v.Status << "\n  rows:";
  for (const String& r : v.Rows) os << " " << r;
  os << "\n  totals:";
  for (const String& t : v.Totals) os << " [" << t << "]";
  os << "\n";
  for (const auto& grid : v.Titles) {
    os << "  titles:";
    for (const String& t : grid) os << " " << t;
    os << "\n";
  }
  os << "  texts:";
  for (const String& t : v.Texts) os << " [" << t << "]";
  os << "\n  selected:";
  for (const String& t : v.Selected) os << " " << t;
  return os;
}

std::vector<String> TitlesOf(TCustomDBGridEh* Grid) {
  std::vector<String> titles;
  for (int i = 0; i < Grid->Columns()->Count(); ++i) titles.push_back(Grid->Columns()->Items(i)->Title()->Caption());
  return titles;
}

String StatusOf(TStatusBar* Bar) {
  return Bar->Panels()->Count() > 0 ? Bar->Panels()->Items(0)->Text() : Bar->SimpleText();
}

String KeyOf(TDataSet* Query, const char* Field) {
  return Query->Active() && !Query->IsEmpty() ? Query->FieldByName(Field)->AsString() : String("<none>");
}

// The keys of the rows a list holds, in its order; its current row stays.
std::vector<String> RowsOf(TDataSet* Query, const char* Field) {
  std::vector<String> rows;
  if (!Query->Active()) return rows;
  TWalkScope walk(Query);
  for (Query->First(); !Query->Eof(); Query->Next()) rows.push_back(Query->FieldByName(Field)->AsString());
  return rows;
}

// The keys of the rows a grid shows selected, in its selection's order; the current row stays.
std::vector<String> SelectedOf(TCustomDBGridEh* Grid, const char* Field) {
  std::vector<String> keys;
  TDataSet* q = Grid->DataSource()->DataSet();
  if (!q->Active()) return keys;
  TWalkScope walk(q);
  TBookmarkListEh* rows = Grid->SelectedRows();
  for (int i = 0; i < rows->Count(); ++i)
    keys.push_back(q->BookmarkValid(rows->Items(i)) ? (q->GotoBookmark(rows->Items(i)), q->FieldByName(Field)->AsString())
                                                     : String("<gone>"));
  return keys;
}

// The footer texts of a grid, row by row, column by column.
std::vector<String> TotalsOf(TCustomDBGridEh* Grid) {
  std::vector<String> totals;
  for (int r = 0; r < Grid->FooterRowCount(); ++r)
    for (int c = 0; c < Grid->Columns()->Count(); ++c) totals.push_back(Grid->GetFooterText(r, Grid->Columns()->Items(c)));
  return totals;
}

// One list: how it opens, searches and shows itself, and the changes made to it through the
// program's own commands and dialogs.
struct TListCase {
  const char* Name;
  std::function<void()> Open;
  std::function<void()> Search;
  std::function<TView()> View;
  TDataSet* Query;
  const char* KeyField;
  std::function<void()> Add;     // adds the record "新" + the list's key
  std::function<void()> Edit;    // edits the current record
  std::function<void()> Failed;  // an add that fails (nothing when the list has none)
  std::function<void()> Delete;  // deletes the current record
  const char* NewKey;
  std::function<void()> State = nullptr;  // a state command on the current record, when the list has them
  std::function<void()> AddOutside = nullptr;  // adds the record OutsideKey, which the search leaves out
  const char* OutsideKey = "";
  const char* Table = "";  // where the records are stored
  bool Counted = true;  // the list counts its rows in a status bar
  std::function<void()> EditOut = nullptr;  // edits the current record so the search leaves it out
};

class ListViewsTest : public PactFixtureTest {
protected:
  void SetUp() override {
    PactFixtureTest::SetUp();
    for (const char* name : {"张工", "李工", "王工"})
      Exec("insert into dict_emp (EmpName, EmpSex, age, Depart, Place, InDate) values (" + SqlStr(name) +
           ", '男', '30', '工程部', '工程师', " + SqlDate(Today) + ")");
    LoginAsAdminAndShow();
    ASSERT_NE(frmPact, nullptr);
    Script = std::make_unique<TDialogScript>();
  }
  void TearDown() override {
    Units.reset();
    PactFixtureTest::TearDown();
  }

  // Shows a dialog without a loop of its own, lets Fill set it and saves; an edit closes itself.
  template <class T> void SaveThrough(T** Global, Byte Mode, const std::function<void(T*)>& Fill) {
    std::unique_ptr<T> dialog(CreateForm<T>(nullptr, Global));
    dialog->AddMode = Mode;
    dialog->Show();
    Application->ProcessMessages();
    Fill(dialog.get());
    ClickOn(dialog->btnPost);
    dialog->Close();
    Application->ProcessMessages();
  }
  // Boxes are answered by the script (unasked ones by their cancel button) for the whole test.
  void Answer(std::initializer_list<int> Buttons) {
    for (int b : Buttons) Script->Button(b);
  }
  void Run(TBasicAction* Action) {
    Action->Execute();
    Application->ProcessMessages();
  }

  std::vector<TListCase> Lists() {
    TADOQuery* units = Frm_Data->Qry_emloyee;
    TADOQuery* contracts = Frm_Data->Qry_HT;
    TADOQuery* pact = Frm_Data->qryPact;
    TADOQuery* prj = Frm_Data->qryPrj;
    TADOQuery* cust = Frm_Data->Qry_Cust;
    TADOQuery* emp = Frm_Data->qryEmp;
    auto fillPact = [](const String& Money) {
      return [Money](TfrmPactAdd* d) {
        d->edtPactName->SetText("新合同");
        d->edtPactCode->SetText("HT新");
        d->edtPactType->SetText("施工合同");
        d->edtTypeCode->SetText("0101");
        d->edtPactMoney->SetText(Money);
        d->edtCustName->SetText("华建集团");
        d->edtPrjName->SetText("滨江大桥");
        d->edtPrjMan->SetText("张工");
      };
    };
    auto fillCust = [](const String& Capital) {
      return [Capital](TFrm_AddCust* d) {
        d->edtCustCode->SetText("KH新");
        d->edtCustName->SetText("新建客户");
        d->edtPhone->SetText("010-2");
        d->edtCustMan->SetText("代表");
        d->edtZZmoney->SetText(Capital);
        d->edtZContact->SetText("张三");
        d->edtZPlace->SetText("经理");
      };
    };
    return {
        {"contracts",
         [this] { Run(Frm_Main->Pact_M); },
         [] { ClickOn(frmPact->Btn_Search); },
         [pact] {
           TfrmPact* w = frmPact;
           TView v;
           for (TCustomDBGridEh* g : {static_cast<TCustomDBGridEh*>(w->dgPact), static_cast<TCustomDBGridEh*>(w->dgPactDoc),
                                      static_cast<TCustomDBGridEh*>(w->dgPactZJ), static_cast<TCustomDBGridEh*>(w->dgPactJH),
                                      static_cast<TCustomDBGridEh*>(w->dgPactFP)})
             v.Titles.push_back(TitlesOf(g));
           for (TTabSheet* p : {w->tsPactDoc, w->tsPactZJ, w->tsPactJH, w->tsPactFP}) v.Texts.push_back(p->Caption());
           for (TLabel* l : {w->lblCustName, w->lblCustCode, w->lblZContact, w->lblPrjName, w->lblPrjCode, w->lblIn1,
                             w->lblIn2, w->lblIn3, w->lblOut1, w->lblOut2, w->lblOut3})
             v.Texts.push_back(l->Caption());
           v.Texts.push_back(w->mmPactNote->Text());
           v.Texts.push_back(w->edtPactCode->Text());
           v.Rows = RowsOf(pact, "PactCode");
           v.Selected = SelectedOf(w->dgPact, "PactCode");
           v.Totals = TotalsOf(w->dgPact);
           v.Status = StatusOf(w->StatusBar1);
           v.Key = KeyOf(pact, "PactCode");
           return v;
         },
         pact,
         "PactCode",
         [this, fillPact] { SaveThrough<TfrmPactAdd>(&frmPactAdd, 1, fillPact("1000")); },
         [this] {
           SaveThrough<TfrmPactAdd>(&frmPactAdd, 0, [](TfrmPactAdd* d) { d->edtPactName->SetText("改过的合同"); });
         },
         [this, fillPact] {
           // Refused after the contract row was posted: its fund row cannot be stored.
           RawSql("create trigger refuse_funds before insert on t_pact_zj begin select raise(abort, 'refused'); end");
           Answer({IDOK});
           SaveThrough<TfrmPactAdd>(&frmPactAdd, 1, [fillPact](TfrmPactAdd* d) {
             fillPact("1000")(d);
             d->edtPactCode->SetText("HT拒");
             d->edtPactName->SetText("被拒合同");
             ClickOn(d->Button2);
             Frm_Data->qryPactZJAdd->FieldByName("zjtype")->SetAsString("收款");
             Frm_Data->qryPactZJAdd->Post();
           });
           RawSql("drop trigger refuse_funds");
         },
         [this] {
           Answer({IDYES});
           Run(Frm_Main->PactDel);
         },
         "HT新",
         [] {
           frmPact->dgPact->SelectedRows()->SetCurrentRowSelected(true);
           frmPact->N15Click(frmPact->N15);  // "合同已终止"
         },
         [this, fillPact] {
           // Dated before the search's first day.
           SaveThrough<TfrmPactAdd>(&frmPactAdd, 1, [this, fillPact](TfrmPactAdd* d) {
             fillPact("500")(d);
             d->edtPactCode->SetText("HT外");
             d->edtPactName->SetText("范围外合同");
             d->dtPactDate->SetDate(Today - 400);
           });
         },
         "HT外", "t_pact", true,
         [this] {
           SaveThrough<TfrmPactAdd>(&frmPactAdd, 0, [this](TfrmPactAdd* d) { d->dtPactDate->SetDate(Today - 400); });
         }},
        {"projects",
         [this] { Run(Frm_Main->Prj_M); },
         [this] {
           // Projects set up in the last hundred days: the fixture's two and the new one.
           frmPrj->dtBeginDate->SetDate(Today - 100);
           ClickOn(frmPrj->Btn_Search);
         },
         [prj] {
           TView v;
           v.Rows = RowsOf(prj, "PrjCode");
           v.Titles = {TitlesOf(frmPrj->dgPrj), TitlesOf(frmPrj->dgPrjDoc)};
           v.Totals = TotalsOf(frmPrj->dgPrj);
           v.Texts = {frmPrj->mmPrjNote->Text(), frmPrj->edtPrjCode->Text()};
           v.Status = StatusOf(frmPrj->StatusBar1);
           v.Key = KeyOf(prj, "PrjCode");
           return v;
         },
         prj,
         "PrjCode",
         [this] {
           SaveThrough<TfrmPrjAdd>(&frmPrjAdd, 1, [](TfrmPrjAdd* d) {
             d->edtPrjName->SetText("新项目");
             d->edtPrjType->SetText("桥梁");
             d->edtPrjCode->SetText("XM新");
             d->edtCustName->SetText("华建集团");
             d->edtPrjMan->SetText("张工");
             d->mmPrjNote->SetText("新项目的说明");
           });
         },
         [this] {
           SaveThrough<TfrmPrjAdd>(&frmPrjAdd, 0, [](TfrmPrjAdd* d) { d->mmPrjNote->SetText("改过的说明"); });
         },
         nullptr,
         [this] {
           Answer({IDYES, IDYES});
           Run(Frm_Main->PrjDel);
         },
         "XM新",
         [] { frmPrj->N15Click(frmPrj->N15); },  // "项目已终止"
         [this] {
           // Set up before the search's first day.
           SaveThrough<TfrmPrjAdd>(&frmPrjAdd, 1, [this](TfrmPrjAdd* d) {
             d->edtPrjName->SetText("旧项目");
             d->edtPrjType->SetText("桥梁");
             d->edtPrjCode->SetText("XM外");
             d->edtCustName->SetText("华建集团");
             d->edtPrjMan->SetText("张工");
             d->dtPrjDate->SetDate(Today - 400);
           });
         },
         "XM外", "dict_prj", true,
         [this] {
           SaveThrough<TfrmPrjAdd>(&frmPrjAdd, 0, [this](TfrmPrjAdd* d) {
             // Required values the fixture's projects may lack.
             for (TEdit* e : {d->edtPrjType, d->edtCustName, d->edtPrjMan})
               if (e->Text().empty()) e->SetText("补");
             d->dtPrjDate->SetDate(Today - 400);
           });
         }},
        {"customers",
         [this] { Run(Frm_Main->Cust_M); },
         [] {
           // Customers whose name holds "建".
           Frm_Custom->Edit_Key->SetText("建");
           ClickOn(Frm_Custom->Btn_Search);
         },
         [cust] {
           TView v;
           v.Rows = RowsOf(cust, "CustCode");
           v.Selected = SelectedOf(Frm_Custom->dgCust, "CustCode");
           v.Titles = {TitlesOf(Frm_Custom->dgCust), TitlesOf(Frm_Custom->dgCustContact)};
           v.Totals = TotalsOf(Frm_Custom->dgCust);
           v.Texts = {Frm_Custom->dbedtCustCode->Text()};
           v.Status = StatusOf(Frm_Custom->StatusBar1);
           v.Key = KeyOf(cust, "CustCode");
           return v;
         },
         cust,
         "CustCode",
         [this, fillCust] { SaveThrough<TFrm_AddCust>(&Frm_AddCust, 1, fillCust("5000")); },
         [this] {
           SaveThrough<TFrm_AddCust>(&Frm_AddCust, 0, [](TFrm_AddCust* d) { d->edtCustName->SetText("改建的客户"); });
         },
         [this, fillCust] { SaveThrough<TFrm_AddCust>(&Frm_AddCust, 1, fillCust("abc")); },
         [this] {
           Answer({IDYES, IDYES});
           Run(Frm_Main->DelCust);
         },
         "KH新",
         nullptr,
         [this, fillCust] {
           SaveThrough<TFrm_AddCust>(&Frm_AddCust, 1, [fillCust](TFrm_AddCust* d) {
             fillCust("5000")(d);
             d->edtCustCode->SetText("KH外");
             d->edtCustName->SetText("远方贸易");
           });
         },
         "KH外", "t_custom", true,
         [this, fillCust] {
           // The fixture's customers lack some required values: they are given here.
           SaveThrough<TFrm_AddCust>(&Frm_AddCust, 0, [fillCust](TFrm_AddCust* d) {
             String code = d->edtCustCode->Text();
             fillCust("5000")(d);
             d->edtCustCode->SetText(code);
             d->edtCustName->SetText("改名贸易");
           });
         }},
        {"employees",
         [this] { Run(Frm_Main->Emp_M); },
         [] {
           // Employees whose name holds "工".
           frmEmp->edtKey->SetText("工");
           ClickOn(frmEmp->Btn_Search);
         },
         [emp] {
           TView v;
           v.Rows = RowsOf(emp, "EmpName");
           v.Selected = SelectedOf(frmEmp->dgEmp, "EmpName");
           v.Titles = {TitlesOf(frmEmp->dgEmp)};
           v.Totals = TotalsOf(frmEmp->dgEmp);
           v.Status = StatusOf(frmEmp->StatusBar1);
           v.Key = KeyOf(emp, "EmpName");
           return v;
         },
         emp,
         "EmpName",
         [] { SaveEmployeeDialog(1, "新员工", "28"); },
         [] { SaveEmployeeDialog(0, "", "29"); },
         nullptr,
         [this] {
           Answer({IDYES, IDYES});
           Run(Frm_Main->EmpDel);
         },
         "新员工",
         nullptr,
         [] { SaveEmployeeDialog(1, "外聘顾问", "40"); },
         "外聘顾问", "dict_emp", true,
         [] { SaveEmployeeDialog(0, "改名顾问", "29"); }},
        {"internal units",
         [this] {
           for (const char* name : {"一公司", "二公司", "监理站"})
             Exec(String("insert into Dict_Employee (Name, Mobile) values ('") + name + "', 'U')");
           Units.reset(CreateForm<TFrm_employee>(Frm_Main, &Frm_employee));
           Units->Show();
           Application->ProcessMessages();
         },
         [this] {
           // Units whose name holds "公司".
           Units->Combo_Field->SetItemIndex(Units->Combo_Field->Items()->IndexOf("单位名称"));
           Units->Edit_Key->SetText("公司");
           ClickOn(Units->Btn_Search);
         },
         [this, units] {
           TView v;
           v.Rows = RowsOf(units, "Name");
           v.Titles = {TitlesOf(Units->DBGridEh1)};
           v.Totals = TotalsOf(Units->DBGridEh1);
           v.Status = StatusOf(Units->StatusBar1);
           v.Key = KeyOf(units, "Name");
           return v;
         },
         units,
         "Name",
         [this] { SaveUnit(1, "新公司"); },
         [this] { SaveUnit(0, ""); },
         nullptr,
         [this] {
           Answer({IDYES});
           Run(Frm_Main->delemployee);
         },
         "新公司",
         nullptr,
         [this] { SaveUnit(1, "外单位"); },
         "外单位", "Dict_Employee", true,
         [this] { SaveUnit(0, "改名单位"); }},
        {"older contracts",
         [] {},
         [] {
           // Its statement has no condition: every older contract.
           Frm_Data->Qry_HT->Close();
           Frm_Data->Qry_HT->Open();
         },
         [contracts] {
           TView v;
           v.Rows = RowsOf(contracts, "HTCode");
           v.Key = KeyOf(contracts, "HTCode");
           return v;
         },
         contracts,
         "HTCode",
         [this] { SaveOlderContract(Frm_Main->AddHT, "新旧合同"); },
         [this] { SaveOlderContract(Frm_Main->editht, "改过的旧合同"); },
         nullptr,
         [this] {
           Answer({IDYES});
           Run(Frm_Main->delht);
         },
         "HT-新",
         nullptr,
         nullptr,
         "",
         "T_ht",
         false},
    };
  }

  // The internal-unit dialog as the list's tool buttons open it: adds Name, or edits the
  // current unit's telephone; it stays open after either, and is closed here.
  void SaveUnit(int Mode, const String& Name) {
    TModalSteps person({[&](TCustomForm* F) {
      auto* dialog = dynamic_cast<TFrm_addemloyee*>(F);
      ASSERT_NE(dialog, nullptr);
      if (!Name.empty()) dialog->Edit_Name->SetText(Name);
      dialog->Edit_Tel->SetText("010-9");
      ClickOn(dialog->Bit_OK);
      ClickOn(dialog->Btn_Exit);
    }});
    Run(Mode == 1 ? Frm_Main->Addemployee : Frm_Main->editemployee);
    EXPECT_FALSE(person.Overran());
  }

  // The older contract dialog as the main window opens it through Action: an add of contract
  // "HT-新", or an edit of the current contract, named Name; it stays open after either.
  void SaveOlderContract(TBasicAction* Action, const String& Name) {
    TModalSteps person({[&](TCustomForm* F) {
      auto text = [F](const char* Control) { return dynamic_cast<TControl*>(F->FindComponent(Control)); };
      if (Action == Frm_Main->AddHT) {
        text("Edit_project")->SetText("滨江大道");
        text("Edit_htcode")->SetText("HT-新");
        text("Edit_HTJF")->SetText("一公司");
        text("Edit_HTYF")->SetText("华建集团");
        text("Edit_TYPE")->SetText("一类");
      }
      text("Edit_HTName")->SetText(Name);
      ClickOn(text("Bit_OK"));
      ClickOn(text("Btn_Exit"));
    }});
    Run(Action);
    EXPECT_FALSE(person.Overran());
  }

  // The view after a change, beside the one a search gives on the same row. Key is the record
  // the list is to stand on; "" for the first row, as a search leaves the list.
  void ExpectAsSearched(const TListCase& L, const char* Step, const String& Key) {
    SCOPED_TRACE(Step);
    Application->ProcessMessages();
    TView changed = L.View();
    String key = Key.empty() ? (changed.Rows.empty() ? String("<none>") : changed.Rows.front()) : Key;
    EXPECT_EQ(changed.Key, key);
    EXPECT_EQ(int(changed.Rows.size()), L.Query->RecordCount());
    if (L.Counted) {
      EXPECT_EQ(changed.Status, "当前共有 " + IntToStr(L.Query->RecordCount()) + " 条记录");
    }
    L.Search();
    if (key != "<none>") {
      ASSERT_TRUE(L.Query->Locate(L.KeyField, key, {})) << key;
    }
    Application->ProcessMessages();
    EXPECT_EQ(changed, L.View());
  }

  // Runs SQL on the database file with SQLite itself (triggers the program's dialect cannot state).
  void RawSql(const String& Sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Folder / "DataBase/kelm.mdb").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  std::unique_ptr<TDialogScript> Script;
  std::unique_ptr<TFrm_employee> Units;
};

}  // namespace

TEST_F(ListViewsTest, AfterEachChangeAListShowsWhatASearchShows) {
  for (const TListCase& l : Lists()) {
    SCOPED_TRACE(l.Name);
    l.Open();
    // Searched first: the list then holds what the search chooses, the new record included.
    l.Search();
    l.Add();
    ExpectAsSearched(l, "added", l.NewKey);
    if (l.AddOutside) {
      // Stored, but not among the rows the search chooses.
      l.AddOutside();
      ExpectAsSearched(l, "added outside", "");
      EXPECT_EQ(Scalar(String("select count(*) from ") + l.Table + " where " + l.KeyField + "=" + SqlStr(l.OutsideKey)), "1");
      EXPECT_FALSE(l.Query->Locate(l.KeyField, l.OutsideKey, {}));
      ASSERT_TRUE(l.Query->Locate(l.KeyField, l.NewKey, {}));
      Application->ProcessMessages();
    }
    l.Edit();
    ExpectAsSearched(l, "edited", l.NewKey);
    if (l.State) {
      l.State();
      ExpectAsSearched(l, "state changed", l.NewKey);
    }
    if (l.Failed) {
      // A save that fails leaves the list on the row it stood on, the first one here (an
      // appended row would stand last).
      l.Query->First();
      Application->ProcessMessages();
      String key = KeyOf(l.Query, l.KeyField);
      ASSERT_NE(key, l.NewKey);
      l.Failed();
      ExpectAsSearched(l, "failed", key);
    }
    ASSERT_TRUE(l.Query->Locate(l.KeyField, l.NewKey, {}));
    Application->ProcessMessages();
    l.Delete();
    EXPECT_FALSE(l.Query->Locate(l.KeyField, l.NewKey, {}));
    Application->ProcessMessages();
    TView after = l.View();
    ExpectAsSearched(l, "deleted", after.Key);
    if (l.EditOut) {
      // Stored, and no longer among the rows the search chooses.
      String key = KeyOf(l.Query, l.KeyField);
      l.EditOut();
      ExpectAsSearched(l, "edited out", "");
      EXPECT_NE(KeyOf(l.Query, l.KeyField), key);
    }
  }
}

// A restore closes every query with the connection: each open list shows the restored rows
// again, on the record it stood on, as a search shows them.
TEST_F(ListViewsTest, AfterARestoreEachOpenListShowsWhatASearchShowsOnItsRow) {
  Folder.Write("Config.ini", "[Config]\r\nDBName=kelm\r\nDirectoryList=" + Folder / "Save" + "\r\n");
  ForceDirectories(Folder / "Save");
  BackupDatabase(*Frm_Data->ADOConnection1, Folder / "Save/good.mdb");
  // The program's own lists: the older records' lists are modal and cannot be open meanwhile.
  std::vector<TListCase> lists = Lists();
  lists.resize(4);
  std::vector<TView> before;
  for (const TListCase& l : lists) {
    l.Open();
    l.Search();
    l.Query->Last();
    Application->ProcessMessages();
    before.push_back(l.View());
  }
  {
    std::unique_ptr<TFrm_Backup> window(CreateForm<TFrm_Backup>(Frm_Main));
    window->Mode = 2;
    window->Show();
    Application->ProcessMessages();
    window->FileListBox1->Update();
    window->FileListBox1->SetFileName(Folder / "Save/good.mdb");
    Answer({IDYES, IDOK});
    ClickOn(window->Btn_Store);
    ASSERT_EQ(Script->Asked().back().Text, TFrm_Backup::RestoreDoneText);
    window->Close();
  }
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(lists[i].Name);
    EXPECT_EQ(lists[i].View(), before[i]);
    ExpectAsSearched(lists[i], "restored", before[i].Key);
  }
}
