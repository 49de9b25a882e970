// The nine record dialogs of the older contracts driven offscreen as the main window opens
// them: by class name through ShowLegacyRecordDialog, typed into with real keys and clicks,
// saved, and the rows read back from the database. The dialogs' own headers are not included:
// their controls are reached by name, as a person sees them.
#include "AppInput.h"
#include "LegacyDialogTest.h"

#include "app/U_tree.h"
#include "app/legacy/LegacyOpeners.h"
#include "app/legacy/LegacyRecordForm.h"
#include "controls/RzBtnEdt.h"
#include "controls/ToolEditDate.h"
#include "gui/Buttons.h"
#include "gui/ComboBox.h"
#include "gui/DBCtrls.h"
#include "gui/Dialogs.h"
#include "gui/Graphics.h"

#include <map>

using namespace appinput;

namespace {

// What a person sees of each dialog and where its values land.
struct TDialogCase {
  const char* Window;
  const char* Table;
  const char* AddCaption;
  const char* EditCaption;
  const char* Name;          // the required name's edit
  const char* NameColumn;
  const char* NameMessage;
  const char* Code;          // the read-only code edit; "" for the two plans
  const char* CodeColumn;
  const char* Prefix;
  const char* Date;          // a date edit
  const char* DateColumn;
  const char* Amount;        // a calculator edit
  const char* AmountColumn;
  const char* Stored;        // the name of the row the fixture put in for each contract
};

const TDialogCase kDialogs[] = {
    {"TFrm_htbg", "T_htBG", "新增合同变更", "编辑合同变更", "Edit_bgName", "BGname", "变更名称不能为空", "Edit_bgcode",
     "BGcode", "BG-", "DE_bgDate", "BGDate", "Edit_bgmoney", "BGmoney", "变更"},
    {"TFrm_htbl", "T_htBl", "新增合同报量", "编辑合同保量", "Edit_bLName", "blname", "报量名称不能为空", "Edit_blcode",
     "blcode", "BL-", "DE_blDate", "blDate", "Edit_blmoney", "blmoney", "报量"},
    {"TFrm_htsp", "T_htsp", "新增合同索赔", "编辑合同索赔", "Edit_spName", "SPname", "索赔名称不能为空", "Edit_spcode",
     "SPcode", "SP-", "DE_spDate", "SPDate", "Edit_spmoney", "SPmoney", "索赔"},
    {"TFrm_htjs", "T_htJS", "新增合同结算", "编辑合同结算", "Edit_jsName", "JSname", "结算名称不能为空", "Edit_jscode",
     "JScode", "JS-", "DE_jsDate", "jsDate", "Edit_jsmoney", "JSmoney", "结算"},
    {"TFrm_htjh", "T_HTfk", "新增付款计划", "编辑付款计划", "Edit_jhName", "jhname", "计划名称不能为空", "", "", "",
     "DE_zxDate", "ZXDate", "Edit_money", "jhmoney", "付款计划"},
    {"TFrm_htfk", "T_HTfk1", "新增合同付款", "编辑合同付款", "Edit_fkName", "fkname", "付款名称不能为空", "Edit_fkcode",
     "fkcode", "FK-", "DE_fkDate", "fkDate", "Edit_fkmoney", "fkmoney", "付款"},
    {"TFrm_htwd", "T_HTwd", "新增合同文档", "编辑合同文档", "Edit_wdname", "wdname", "文档名称不能为空", "Edit_wdcode",
     "wdcode", "WD-", "DE_bzDate", "bzDate", "", "", "文档"},
    {"TFrm_htskjh", "T_htsk", "新增收款计划", "编辑收款计划", "Edit_jhName", "jhname", "计划名称不能为空", "", "", "",
     "DE_zxDate", "ZXDate", "Edit_money", "money", "收款计划"},
    {"TFrm_htsk", "T_htsk1", "新增合同收款", "编辑合同收款", "Edit_skName", "skname", "收款名称不能为空", "Edit_skcode",
     "skcode", "SK-", "DE_skDate", "skDate", "Edit_skmoney", "skmoney", "收款"},
};

class RecordDialogTest : public LegacyDialogTest {
protected:
  void SetUp() override {
    LegacyTest::SetUp();
    OpenLegacyQueries("HT1");
  }

  // Opens Window in AddMode as the main window does, with a person playing Steps; true when
  // the window closed by itself (not cancelled after the last step).
  bool Show(const String& Window, int AddMode, std::vector<TModalSteps::TStep> Steps) {
    TModalSteps person(std::move(Steps));
    EXPECT_TRUE(ShowLegacyRecordDialog(Frm_Main, Window, AddMode)) << Window;
    return !person.Overran();
  }
  static void Ok(TCustomForm* F) { ClickOn(C(F, "Btn_OK")); }
  static void Cancel(TCustomForm* F) { ClickOn(C(F, "BitBtn1")); }
  // Whether the focus is in Control (a calculator edit focuses its inner editor).
  static bool FocusIn(TCustomForm* F, TWinControl* Control) {
    for (TWinControl* c = F->ActiveControl(); c; c = c->Parent())
      if (c == Control) return true;
    return false;
  }
  String Value(const TDialogCase& d, const String& Column, const String& Where) {
    return Scalar("select " + Column + " from " + d.Table + " where " + Where);
  }
  int Rows(const TDialogCase& d, const String& Where = "1=1") {
    return Count(String("select count(*) from ") + d.Table + " where " + Where);
  }
  static String Named(const TDialogCase& d, const String& Name) { return String(d.NameColumn) + "=" + SqlStr(Name); }
  static String TodayCode(const TDialogCase& d, int Serial) {
    return String(d.Prefix) + TodayText() + "-" + PadSerial(IntToStr(Serial));
  }
  // Moves the record query of Window to the row of contract Code.
  void RecordOf(const TDialogCase& d, const String& Code) {
    ASSERT_TRUE(LegacyQuery(*FindLegacyKind(d.Window))->Locate("HTCode", Variant(Code), {})) << d.Window;
  }
};

TEST_F(RecordDialogTest, EveryDialogAddsTwoRecordsInOneOpeningWithConsecutiveCodesAndClearsBetween) {
  for (const TDialogCase& d : kDialogs) {
    SCOPED_TRACE(d.Window);
    bool code = *d.Code != 0;
    EXPECT_TRUE(Show(d.Window, 1, {[&](TCustomForm* F) {
      EXPECT_EQ(F->Caption(), d.AddCaption);
      EXPECT_EQ(F->Position(), poScreenCenter);
      auto* nav = dynamic_cast<TDBNavigator*>(F->FindComponent("DBNavigator1"));
      ASSERT_NE(nav, nullptr);
      EXPECT_EQ(nav->Buttons(nbFirst)->Caption(), "第一条");
      EXPECT_EQ(nav->Buttons(nbLast)->Caption(), "末一条");
      EXPECT_FALSE(nav->Buttons(nbInsert)->Visible());
      if (code) {
        EXPECT_EQ(C(F, d.Code)->Text(), TodayCode(d, 1));
      }
      EXPECT_EQ(D(F, d.Date)->GetDateValue(), Today());
      TypeIntoEdit(C(F, d.Name), "第一条记录");
      D(F, d.Date)->SetDateValue(Today() - 7);
      if (*d.Amount) TypeIntoEdit(C(F, d.Amount), "12.5");
      ClickOn(C(F, "Memo1"));
      Type("memo text");
      Ok(F);
      EXPECT_EQ(TakeMessages(), std::vector<String>{});
      // Still open for the next record: emptied, dated today, with the next code.
      EXPECT_EQ(C(F, d.Name)->Text(), "");
      EXPECT_EQ(C(F, "Memo1")->Text(), "");
      EXPECT_EQ(D(F, d.Date)->GetDateValue(), Today());
      if (code) {
        EXPECT_EQ(C(F, d.Code)->Text(), TodayCode(d, 2));
      }
      TypeIntoEdit(C(F, d.Name), "O'Neil");
      Ok(F);
      EXPECT_EQ(TakeMessages(), std::vector<String>{});
      if (code) {
        EXPECT_EQ(C(F, d.Code)->Text(), TodayCode(d, 3));
      }
      Cancel(F);
    }}));
    EXPECT_EQ(Rows(d, "HTCode='HT1'"), 3);
    EXPECT_EQ(Value(d, "memo", Named(d, "第一条记录")), "memo text");
    EXPECT_EQ(Value(d, "HTCode", Named(d, "O'Neil")), "HT1");
    EXPECT_EQ(Count(String("select count(*) from ") + d.Table + " where " + Named(d, "第一条记录") + " and " +
                    d.DateColumn + "=" + SqlDate(Today() - 7)),
              1);
    EXPECT_EQ(Count(String("select count(*) from ") + d.Table + " where " + Named(d, "O'Neil") + " and " +
                    d.DateColumn + "=" + SqlDate(Today())),
              1);
    if (*d.Amount) {
      EXPECT_EQ(Value(d, d.AmountColumn, Named(d, "第一条记录")), "12.5");
    }
    if (code) {
      EXPECT_EQ(Value(d, d.CodeColumn, Named(d, "第一条记录")), TodayCode(d, 1));
      EXPECT_EQ(Value(d, d.CodeColumn, Named(d, "O'Neil")), TodayCode(d, 2));
    }
  }
}

TEST_F(RecordDialogTest, AnEditShowsItsRowFollowsTheNavigatorKeepsItsContractAndCloses) {
  for (const TDialogCase& d : kDialogs) {
    SCOPED_TRACE(d.Window);
    // The record of the second contract is edited while the first is current.
    RecordOf(d, "HT2");
    String id = Value(d, "rowid", "HTCode='HT2'");
    EXPECT_TRUE(Show(d.Window, 0, {[&](TCustomForm* F) {
      EXPECT_EQ(F->Caption(), d.EditCaption);
      EXPECT_EQ(C(F, d.Name)->Text(), d.Stored);
      EXPECT_EQ(D(F, d.Date)->GetDateValue(), Today() - 5);
      auto* nav = dynamic_cast<TDBNavigator*>(F->FindComponent("DBNavigator1"));
      // The navigator steps the dialog's own query, and the fields follow it.
      ClickOn(nav->Buttons(nbFirst));
      EXPECT_EQ(LegacyQuery(*FindLegacyKind(d.Window))->FieldByName("HTCode")->AsString(), "HT1");
      ClickOn(nav->Buttons(nbLast));
      EXPECT_EQ(LegacyQuery(*FindLegacyKind(d.Window))->FieldByName("HTCode")->AsString(), "HT2");
      EXPECT_EQ(C(F, d.Name)->Text(), d.Stored);
      TypeIntoEdit(C(F, d.Name), "改过的");
      D(F, d.Date)->SetDateValue(0);
      Ok(F);
      EXPECT_EQ(TakeMessages(), std::vector<String>{});
    }}));
    EXPECT_EQ(Value(d, d.NameColumn, "rowid=" + id), "改过的");
    EXPECT_EQ(Value(d, "HTCode", "rowid=" + id), "HT2");
    // The emptied date is stored as none.
    EXPECT_EQ(Rows(d, "rowid=" + id + " and " + d.DateColumn + " is null"), 1);
    EXPECT_EQ(Value(d, d.NameColumn, "HTCode='HT1'"), d.Stored);
  }
}

TEST_F(RecordDialogTest, AnEmptyNameOrAnAmountThatIsNoNumberIsRefusedWithTheFocusOnItAndNothingWritten) {
  for (const TDialogCase& d : kDialogs) {
    SCOPED_TRACE(d.Window);
    int before = Rows(d);
    Show(d.Window, 1, {[&](TCustomForm* F) {
      Ok(F);
      ASSERT_EQ(Folder.Messages.size(), 1u);
      EXPECT_EQ(Folder.Messages[0].Text, d.NameMessage);
      EXPECT_EQ(Folder.Messages[0].Caption, "提醒");
      EXPECT_EQ(Folder.Messages[0].Flags & MB_ICONINFORMATION, MB_ICONINFORMATION);
      TakeMessages();
      EXPECT_TRUE(FocusIn(F, C(F, d.Name)));
      if (*d.Amount) {
        TypeIntoEdit(C(F, d.Name), "x");
        C(F, d.Amount)->SetText("12a");
        Ok(F);
        std::vector<String> shown = TakeMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("12a"), String::npos) << shown[0];
        EXPECT_TRUE(FocusIn(F, C(F, d.Amount)));
        EXPECT_EQ(LegacyQuery(*FindLegacyKind(d.Window))->State(), dsBrowse);
        // The fields are kept for the person to mend.
        EXPECT_EQ(C(F, d.Name)->Text(), "x");
      }
      // A name of blanks only is a name (the amount mended first: the calculator edit keeps
      // the focus while its text is no number).
      if (*d.Amount) C(F, d.Amount)->SetText("3");
      TypeIntoEdit(C(F, d.Name), "  ");
      Ok(F);
      EXPECT_EQ(TakeMessages(), std::vector<String>{});
      Cancel(F);
    }});
    EXPECT_EQ(Rows(d), before + 1);
    EXPECT_EQ(Rows(d, Named(d, "x")), 0);
    EXPECT_EQ(Rows(d, Named(d, "  ")), 1);
  }
}

TEST_F(RecordDialogTest, InAddModeARowSteppedToIsAModelAndTheNewRecordKeepsAFreshCode) {
  for (const TDialogCase& d : kDialogs) {
    if (!*d.Code) continue;
    SCOPED_TRACE(d.Window);
    Show(d.Window, 1, {[&](TCustomForm* F) {
      auto* nav = dynamic_cast<TDBNavigator*>(F->FindComponent("DBNavigator1"));
      // The query stands on its first row: the last is a step away.
      ClickOn(nav->Buttons(nbLast));
      EXPECT_EQ(C(F, d.Name)->Text(), d.Stored);
      EXPECT_EQ(C(F, d.Code)->Text(), TodayCode(d, 1));
      Ok(F);
      EXPECT_EQ(TakeMessages(), std::vector<String>{});
      Cancel(F);
    }});
    EXPECT_EQ(Rows(d, String(d.CodeColumn) + "=" + SqlStr(TodayCode(d, 1))), 1);
    EXPECT_EQ(Rows(d, Named(d, d.Stored)), 3);
  }
}

TEST_F(RecordDialogTest, APaymentStoresItsContractsAmountLessThatOnePayment) {
  // HT1's amount is 1000 and it already has a payment of 60: only this payment counts.
  Show("TFrm_htfk", 1, {[&](TCustomForm* F) {
    TypeIntoEdit(C(F, "Edit_fkName"), "首付");
    TypeIntoEdit(C(F, "Edit_fkmoney"), "300");
    TypeIntoEdit(C(F, "Edit_js"), "250");
    Ok(F);
    Cancel(F);
  }});
  EXPECT_EQ(Scalar("select wfmoney from T_HTfk1 where fkname='首付'"), "700");
  EXPECT_EQ(Scalar("select jsmoney from T_HTfk1 where fkname='首付'"), "250");
  // An edited payment of HT2 (amount 500) reckons with its own contract, not the current one.
  ASSERT_TRUE(Frm_Data->Qry_htfk->Locate("HTCode", Variant("HT2"), {}));
  Show("TFrm_htfk", 0, {[&](TCustomForm* F) {
    EXPECT_EQ(C(F, "Edit_js")->Text(), "0");
    TypeIntoEdit(C(F, "Edit_fkmoney"), "120");
    Ok(F);
  }});
  EXPECT_EQ(Scalar("select wfmoney from T_HTfk1 where HTCode='HT2'"), "380");
}

TEST_F(RecordDialogTest, TheDropDownsShowTheirFirstChoicesAndSaveThemAsShown) {
  struct TCase {
    const char* Window;
    const char* Combo;
    const char* Column;
    std::vector<String> Items;
    const char* Shown;
  } const cases[] = {
      {"TFrm_htbg", "Combo_qr", "QRzt", {"已确认", "未确认"}, "已确认"},
      {"TFrm_htbg", "Combo_bgtype", "BGtype", {"甲方变更", "乙方变更", "其他"}, "甲方变更"},
      {"TFrm_htsp", "Combo_qr", "qrzt", {"已确认", "未确认"}, "未确认"},
      {"TFrm_htsp", "Combo_sptype", "SPtype", {"对方索赔", "向对方索赔"}, "向对方索赔"},
      {"TFrm_htjh", "Combo_zt", "Wczt", {"未完成 ", "已完成"}, "未完成 "},
      {"TFrm_htskjh", "Combo_zt", "wczt", {"未完成 ", "已完成"}, "未完成 "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Window) + "." + c.Combo);
    const TDialogCase* d = nullptr;
    for (const TDialogCase& k : kDialogs)
      if (String(k.Window) == c.Window) d = &k;
    Show(c.Window, 1, {[&](TCustomForm* F) {
      auto* combo = dynamic_cast<TCustomComboBox*>(C(F, c.Combo));
      ASSERT_NE(combo, nullptr);
      std::vector<String> items;
      for (int i = 0; i < combo->Items()->Count(); ++i) items.push_back(combo->Items()->Strings(i));
      EXPECT_EQ(items, c.Items);
      EXPECT_EQ(combo->Text(), c.Shown);
      TypeIntoEdit(C(F, d->Name), "下拉");
      Ok(F);
      // The next record starts from the same first choice.
      EXPECT_EQ(combo->Text(), c.Shown);
      Cancel(F);
    }});
    EXPECT_EQ(Value(*d, c.Column, Named(*d, "下拉")), c.Shown);
    Exec(String("delete from ") + d->Table + " where " + Named(*d, "下拉"));
  }
}

TEST_F(RecordDialogTest, EnterMovesToTheNextControlPressesTheFocusedButtonAndDoesNothingInTheReceiptDialog) {
  Show("TFrm_htbl", 1, {[&](TCustomForm* F) {
    EXPECT_TRUE(F->KeyPreview());
    ClickOn(C(F, "Edit_bLName"));
    Type("回车");
    Key(Qt::Key_Return);
    EXPECT_EQ(F->ActiveControl(), C(F, "Edit_blcode"));
    EXPECT_EQ(C(F, "Edit_bLName")->Text(), "回车");
    EXPECT_EQ(Count("select count(*) from T_htBl"), 2);
    C(F, "Btn_OK")->SetFocus();
    Key(Qt::Key_Return);
    EXPECT_EQ(Count("select count(*) from T_htBl where blname='回车'"), 1);
    EXPECT_EQ(C(F, "Edit_bLName")->Text(), "");
    Cancel(F);
  }});
  Show("TFrm_htsk", 1, {[&](TCustomForm* F) {
    EXPECT_FALSE(F->KeyPreview());
    ClickOn(C(F, "Edit_skName"));
    Key(Qt::Key_Return);
    EXPECT_EQ(F->ActiveControl(), C(F, "Edit_skName"));
    Cancel(F);
  }});
}

TEST_F(RecordDialogTest, TheDocumentsFileButtonNamesTheDocumentAndStoresItsPathAndTheTypeComesFromTheTree) {
  Show("TFrm_htwd", 1, {[&](TCustomForm* F) {
    auto* name = dynamic_cast<TRzButtonEdit*>(C(F, "Edit_wdname"));
    ASSERT_NE(name, nullptr);
    {
      TDialogScript person;
      person.File("/home/docs/合同扫描件.pdf");
      ClickOn(name->ButtonOf(TRzCustomButtonEdit::MainIndex));
      ASSERT_EQ(person.Asked().size(), 1u);
      EXPECT_EQ(person.Asked()[0].Kind, dkOpenFile);
      auto* open = dynamic_cast<TOpenDialog*>(person.Asked()[0].Dialog);
      ASSERT_NE(open, nullptr);
      EXPECT_EQ(open->Filter(), "所有的文件|*.*");
    }
    EXPECT_EQ(name->Text(), "/home/docs/合同扫描件.pdf");
    Ok(F);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    // The next document is named by hand and chooses no file.
    TypeIntoEdit(name, "手写的名称");
    Ok(F);
    // A cancelled choice gives back the previous one.
    {
      TDialogScript person;
      person.Cancel();
      ClickOn(name->ButtonOf(TRzCustomButtonEdit::MainIndex));
    }
    EXPECT_EQ(name->Text(), "/home/docs/合同扫描件.pdf");
    Cancel(F);
  }});
  EXPECT_EQ(Scalar("select wdlj from T_HTwd where wdname='/home/docs/合同扫描件.pdf'"), "/home/docs/合同扫描件.pdf");
  // The first document's file is not carried to the next.
  EXPECT_EQ(Scalar("select wdlj from T_HTwd where wdname='手写的名称'"), "");
}

TEST_F(RecordDialogTest, TheDocumentsTypeComesFromTheDocumentCategoryTreeAndAnEditKeepsTheStoredOne) {
  // The tree, opened over the dialog, offers a category; choosing it writes code and name back.
  auto choose = [](const char* Code, const char* Name) {
    return [=](TCustomForm* t) {
      auto* tree = dynamic_cast<TFrm_Tree*>(t);
      ASSERT_NE(tree, nullptr);
      EXPECT_EQ(tree->TableName, "Category_Cust");
      EXPECT_EQ(tree->Caption(), "文档类别");
      tree->Edit_Code->SetText(Code);
      tree->Edit_Name->SetText(Name);
      tree->ReturnSelection();
    };
  };
  Show("TFrm_htwd", 1, {[&](TCustomForm* F) {
                          auto* type = dynamic_cast<TRzButtonEdit*>(C(F, "Edit_wdtype"));
                          TModalSteps tree({choose("0101", "一类甲")});
                          ClickOn(type->ButtonOf(TRzCustomButtonEdit::MainIndex));
                          EXPECT_FALSE(tree.Overran());
                          EXPECT_EQ(type->Text(), "一类甲");
                        },
                        [&](TCustomForm* F) {
                          TypeIntoEdit(C(F, "Edit_wdname"), "图纸");
                          Ok(F);
                          // The next document starts without a category, as the first did.
                          EXPECT_EQ(C(F, "Edit_wdtype")->Text(), "");
                          TypeIntoEdit(C(F, "Edit_wdname"), "图纸二");
                          Ok(F);
                          Cancel(F);
                        }});
  EXPECT_EQ(Scalar("select wdtype from T_HTwd where wdname='图纸'"), "0101");
  EXPECT_EQ(Scalar("select wdtype from T_HTwd where wdname='图纸二'"), "");
  // An edit shows the stored category and saves it unchanged unless another is picked.
  ASSERT_TRUE(Frm_Data->Qry_htwd->Locate("HTCode", Variant("HT2"), {}));
  Show("TFrm_htwd", 0, {[&](TCustomForm* F) {
    EXPECT_EQ(C(F, "Edit_wdtype")->Text(), "01");
    TypeIntoEdit(C(F, "Edit_wddx"), "2MB");
    Ok(F);
  }});
  EXPECT_EQ(Scalar("select wdtype from T_HTwd where HTCode='HT2'"), "01");
  EXPECT_EQ(Scalar("select wddx from T_HTwd where HTCode='HT2'"), "2MB");
}

// What a dialog shows of a record: each control of its kind's table (dates as dated text),
// the type edit beside the category and the category's code (for the kinds that have one);
// the code edit apart.
struct TShown {
  std::map<String, String> Controls;
  String TypeCode;
  bool operator==(const TShown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TShown& s) {
  for (const auto& [name, text] : s.Controls) os << name << "=[" << text << "] ";
  return os << "TypeCode=[" << s.TypeCode << "]";
}

TShown ShownBy(TCustomForm* F, const TLegacyRecordKind& Kind) {
  auto* dialog = dynamic_cast<TLegacyRecordForm*>(F);
  TShown shown;
  for (const TLegacyField& f : Kind.Fields) {
    if (f.Kind == TLegacyValueKind::TypeCode) shown.TypeCode = dialog->TypeCode;
    if (f.Kind == TLegacyValueKind::TypeCode || f.Kind == TLegacyValueKind::Code) continue;
    auto* c = dynamic_cast<TControl*>(F->FindComponent(f.Control));
    if (auto* date = dynamic_cast<TCustomDateEdit*>(c)) shown.Controls[f.Control] = DateToStr(date->GetDateValue());
    else shown.Controls[f.Control] = c->Text();
  }
  for (const char* type : {"Edit_TYPE", "Edit_wdtype"})
    if (auto* c = dynamic_cast<TControl*>(F->FindComponent(type))) shown.Controls[type] = c->Text();
  return shown;
}

// Every control of the kind's table given a value of its own: texts and amounts typed, the
// last choice of each drop-down, an earlier date, and a category picked.
void FillEveryField(TCustomForm* F, const TLegacyRecordKind& Kind, const String& Name) {
  int n = 0;
  for (const TLegacyField& f : Kind.Fields) {
    auto* c = dynamic_cast<TControl*>(F->FindComponent(f.Control));
    if (f.Kind == TLegacyValueKind::TypeCode || f.Kind == TLegacyValueKind::Code || !c) continue;
    ++n;
    if (auto* date = dynamic_cast<TCustomDateEdit*>(c)) date->SetDateValue(EncodeDate(2025, 1, n));
    else if (auto* combo = dynamic_cast<TCustomComboBox*>(c)) combo->SetItemIndex(combo->Items()->Count() - 1);
    else if (f.Kind == TLegacyValueKind::Amount) c->SetText(IntToStr(100 + n));
    else c->SetText(String(f.Control) == Kind.NameControl ? Name : "值" + IntToStr(n));
  }
  for (const TLegacyField& f : Kind.Fields)
    if (f.Kind == TLegacyValueKind::TypeCode) dynamic_cast<TLegacyRecordForm*>(F)->TypeCode = "0101";
  for (const char* type : {"Edit_TYPE", "Edit_wdtype"})
    if (auto* c = dynamic_cast<TControl*>(F->FindComponent(type))) c->SetText("一类甲");
}

// A new record starts as the dialog first showed itself, whatever the one saved before held:
// amounts, drop-downs and the category included; only the code moves on.
TEST_F(RecordDialogTest, TheSecondAddStartsAsTheFirstDidNotFromTheRecordBeforeIt) {
  Exec("insert into Dict_Depart (Name) values ('固定总价')");
  Exec("insert into Dict_DepotName (Name) values ('分期')");
  std::vector<const TLegacyRecordKind*> kinds{&LegacyContractKind()};
  for (const TLegacyRecordKind& k : LegacyRecordKinds()) kinds.push_back(&k);
  for (const TLegacyRecordKind* kind : kinds) {
    SCOPED_TRACE(kind->Window);
    LegacyQuery(*kind)->Close();
    Frm_Data->OpenQuery(LegacyQuery(*kind), String("select * from ") + kind->Table);
    ASSERT_TRUE(Frm_Data->Qry_HT->Locate("HTCode", Variant("HT1"), {}));
    int before = Count(String("select count(*) from ") + kind->Table);
    bool contract = kind == &LegacyContractKind();
    EXPECT_TRUE(Show(kind->Window, 1, {[&](TCustomForm* F) {
      TShown first = ShownBy(F, *kind);
      FillEveryField(F, *kind, "第一个");
      ASSERT_NE(ShownBy(F, *kind), first);
      ClickOn(C(F, contract ? "Bit_OK" : "Btn_OK"));
      EXPECT_EQ(TakeMessages(), std::vector<String>{});
      EXPECT_EQ(ShownBy(F, *kind), first);
      ClickOn(C(F, contract ? "Btn_Exit" : "BitBtn1"));
    }}));
    EXPECT_EQ(Count(String("select count(*) from ") + kind->Table), before + 1);
  }
}

// The main window's actions of each kind, as its menus would run them.
struct TKindActions {
  const char* Window;
  const char* Add;
  const char* Edit;
  const char* Delete;
};
const TKindActions kKindActions[] = {
    {"TFrm_Addht", "AddHT", "editht", "delht"},           {"TFrm_htbg", "AddHTbg", "edithtbg", "delehtbg"},
    {"TFrm_htbl", "AddHTbL", "edithtbl", "delehtbl"},     {"TFrm_htsp", "AddHTsp", "edithtsp", "delehtsp"},
    {"TFrm_htjs", "AddHTjs", "edithtjs", "delehtjs"},     {"TFrm_htjh", "AddHTjh", "edithtjh", "delehtjh"},
    {"TFrm_htfk", "AddHTfk", "edithtfk", "delehtfk"},     {"TFrm_htwd", "AddHTWD", "edithtwd", "delehtwd"},
    {"TFrm_htskjh", "AddHTskjh", "edithtskjh", "delehtskjh"}, {"TFrm_htsk", "AddHTsk", "edithtsk", "delehtsk"},
};

class FirstUseTest : public LegacyDialogTest {
protected:
  // As at start: no query of the older records open.
  void CloseLegacyQueries() {
    Frm_Data->Qry_HT->Close();
    for (const TLegacyRecordKind& k : LegacyRecordKinds()) LegacyQuery(k)->Close();
  }
  TBasicAction* Action(const char* Name) {
    auto* a = dynamic_cast<TBasicAction*>(Frm_Main->FindComponent(Name));
    EXPECT_NE(a, nullptr) << Name;
    return a;
  }
  // Runs Action with a person at the window it opens; the window's caption ('' when none
  // opened).
  String RunWith(TBasicAction* Action, const std::function<void(TCustomForm*)>& Step) {
    String caption;
    TModalSteps person({[&](TCustomForm* F) {
      caption = F->Caption();
      Step(F);
    }});
    Action->Execute();
    Application->ProcessMessages();
    return caption;
  }
};

// Each kind's edit, add and delete work as the first thing done after start: what they need
// is opened when they are first used, on the first contract (HT1) and the first record.
TEST_F(FirstUseTest, EachKindsCommandsWorkAsTheFirstThingAfterStart) {
  for (const TKindActions& a : kKindActions) {
    SCOPED_TRACE(a.Window);
    const TLegacyRecordKind& kind = *FindLegacyKind(a.Window);
    bool contract = &kind == &LegacyContractKind();
    const char* ok = contract ? "Bit_OK" : "Btn_OK";
    const char* cancel = contract ? "Btn_Exit" : "BitBtn1";
    CloseLegacyQueries();
    EXPECT_EQ(RunWith(Action(a.Edit),
                      [&](TCustomForm* F) {
                        String shown = C(F, kind.NameControl)->Text();
                        EXPECT_EQ(shown, contract ? String("一号合同") : Scalar(String("select ") + kind.Fields[0].Column +
                                                                            " from " + kind.Table + " where HTCode='HT1'"));
                        ClickOn(C(F, cancel));
                      }),
              kind.EditCaption);
    CloseLegacyQueries();
    EXPECT_EQ(RunWith(Action(a.Add),
                      [&](TCustomForm* F) {
                        if (contract) {
                          for (const char* c : {"Edit_project", "Edit_HTJF", "Edit_HTYF", "Edit_TYPE"})
                            C(F, c)->SetText("甲");
                        }
                        TypeIntoEdit(C(F, kind.NameControl), "开机就加");
                        ClickOn(C(F, ok));
                        EXPECT_EQ(TakeMessages(), std::vector<String>{});
                        ClickOn(C(F, cancel));
                      }),
              kind.AddCaption);
    String named = String(" from ") + kind.Table + " where " + kind.Fields[contract ? 2 : 0].Column + "='开机就加'";
    EXPECT_EQ(Count("select count(*)" + named), 1);
    if (!contract) {
      EXPECT_EQ(Scalar("select HTCode" + named), "HT1");
    }
    // The delete asks about the first record (answered No here).
    CloseLegacyQueries();
    Answers = {IDNO};
    Action(a.Delete)->Execute();
    EXPECT_EQ(TakeMessages(),
              std::vector<String>{contract ? String(TFrm_Main::DeleteContractQuestion) : String(kind.DeleteQuestion)});
  }
}

// The old projects', internal units' and goods' edit and delete work as the first thing done
// after start too: each opens its query on its own statement, edits its first row and asks
// about it (answered No here).
TEST_F(FirstUseTest, ProjectUnitAndGoodsCommandsWorkAsTheFirstThingAfterStart) {
  Exec("insert into T_Goods (GoodsCode, GoodsName) values ('G1', '钢筋')");
  struct TFamily {
    TADOQuery* Query;
    const char* Edit;
    const char* Delete;
    const char* Caption;  // of the edit dialog
    const char* Control;  // shows the first row's name
    const char* Name;
    String Question;
  } families[] = {
      {Frm_Data->Qry_Project, "EditProject", "DelProject", "编辑项目", "Edit_ProjectName", "滨江大道",
       TFrm_Main::DeleteRowQuestion},
      {Frm_Data->Qry_emloyee, "editemployee", "delemployee", "编辑内部单位信息", "Edit_Name", "一公司",
       TFrm_Main::DeleteRowQuestion},
      {Frm_Data->Qry_Goods, "EditGoods", "DelGoods", "货品资料-编辑", "Edit_GoodsName", "钢筋", DeleteGoodsQuestion},
  };
  for (const TFamily& f : families) {
    SCOPED_TRACE(f.Edit);
    f.Query->Close();
    EXPECT_EQ(RunWith(Action(f.Edit),
                      [&](TCustomForm* F) {
                        EXPECT_EQ(C(F, f.Control)->Text(), f.Name);
                        ClickOn(C(F, F->FindComponent("BitBtn1") ? "BitBtn1" : "Btn_Exit"));
                      }),
              f.Caption);
    f.Query->Close();
    Answers = {IDNO};
    Action(f.Delete)->Execute();
    EXPECT_EQ(TakeMessages(), std::vector<String>{f.Question});
  }
  EXPECT_EQ(Count("select count(*) from T_Project"), 3);
  EXPECT_EQ(Count("select count(*) from Dict_Employee"), 2);
  EXPECT_EQ(Count("select count(*) from T_Goods"), 1);
}

TEST_F(RecordDialogTest, AScreenshotOfTheChangeDialog) {
  Show("TFrm_htbg", 1, {[&](TCustomForm* F) {
    TypeIntoEdit(C(F, "Edit_bgName"), "地基加深");
    TypeIntoEdit(C(F, "Edit_bgmoney"), "15000");
    ForceDirectories("screenshots");
    EXPECT_TRUE(GrabToPng(F, "screenshots/legacy_change_dialog.png"));
    Cancel(F);
  }});
}

}  // namespace
