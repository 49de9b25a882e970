// The goods dialog, the depot names, the batch category change and the bill search of the
// older records, driven offscreen as their openers open them.
#include "AppInput.h"
#include "LegacyFixture.h"
#include "StdTestUtil.h"

#include "app/U_Custom.h"
#include "app/U_Main.h"
#include "app/legacy/U_AddGoods.h"
#include "app/legacy/U_AllBill.h"
#include "app/legacy/U_BatchEdit.h"
#include "app/legacy/U_DepotName.h"
#include "app/legacy/U_SelectCust.h"
#include "app/legacy/U_SelectProject.h"
#include "app/U_tree.h"
#include "data/ADODB.h"
#include "core/FormatSettings.h"
#include "core/IniFiles.h"
#include "grid/DBGridEh.h"
#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/Edit.h"
#include "gui/StdCtrls.h"

#include <memory>

using namespace appinput;

namespace {

// Tests the windows for goods, depots, batch category change and bill search by creating them and
// using their members directly. Rows are inserted through the helpers here, a scripted person then
// works the window, and the tables, message list and ini file are checked. Dialogs run modally
// through ShowWith, while the bill search opens as an MDI child and is clicked straight from the
// test. Queries in Frm_Data are shared with the windows, so their current row decides what is
// edited or deleted. A window held by a fixture must be destroyed before the base TearDown runs.
class GoodsBillsTest : public LegacyTest {
protected:
  // Blocks until the window closes, so the last step has to close it. The script must exist before
  // ShowModal and live until it returns.
  template <class T> void ShowWith(T* Window, std::vector<TModalSteps::TStep> Steps) {
    TModalSteps person(std::move(Steps));
    Window->ShowModal();
  }
  // The limits 10 and 1 satisfy the check of upper against lower limit, so goods made here can be
  // saved again from the dialog unchanged.
  void Goods(const String& code, const String& name, const String& unit = "") {
    Exec("insert into T_Goods (GoodsType, GoodsCode, GoodsName, GoodsUnit, DepotUp, DepotDown) values ('01', " +
         SqlStr(code) + ", " + SqlStr(name) + ", " + SqlStr(unit) + ", 10, 1)");
  }
  // The stamp is stored as a number whose fraction is the time of day: Today() + 23.0 / 24 is
  // 23:00 today.
  void Bill(const String& code, TDateTime stamp, const String& depot = "一号库", const String& cust = "华建公司") {
    Exec("insert into T_Bill (BillCode, AddDate, BillType, DepotName, CustName, UserName) values (" + SqlStr(code) +
         ", " + SqlFloat(stamp) + ", '入库单', " + SqlStr(depot) + ", " + SqlStr(cust) + ", '小王')");
  }
  // The amounts agree with each other: 1 piece at price 2 with factor 1 gives money 2.
  void Line(const String& bill, const String& goods, const String& name) {
    Exec("insert into T_BillDetail (BillCode, GoodsCode, GoodsName, Number, Price, Discount, Money) values (" +
         SqlStr(bill) + ", " + SqlStr(goods) + ", " + SqlStr(name) + ", 1, 2, 1, 2)");
  }
  TIniFile* Ini() { return Frm_Data->ConfigIni(); }
};

// ---------------------------------------------------------------- goods

class GoodsDialogTest : public GoodsBillsTest {
protected:
  void SetUp() override {
    GoodsBillsTest::SetUp();
    // The only unit there is, so the dialog proposes it for new goods.
    Exec("insert into Dict_Units (Name) values ('个')");
    Goods("G0001", "螺栓", "M8");
    Goods("G0002", "螺母", "M8");
  }
  // Closing the dialog does not free it, so it is deleted here, before the data it uses goes.
  // Deleting null is harmless, which covers tests that never opened it or have reset D.
  void TearDown() override {
    delete D;
    GoodsBillsTest::TearDown();
  }
  // Overwrites D without freeing the old dialog, so a test that opens twice deletes the first one
  // itself. Mode 1 adds and 0 edits; it is set before the window is shown.
  TFrm_AddGoods* Open(int Mode) {
    D = CreateForm<TFrm_AddGoods>(Frm_Main, &Frm_AddGoods);
    D->AddMode = Mode;
    return D;
  }
  // The order by code makes G0002 the next row after G0001, which the stepping test counts on. A
  // failed ASSERT here returns only from this helper.
  void OpenGoods(const String& code) {
    Frm_Data->OpenQuery(Frm_Data->Qry_Goods, "select * from T_Goods order by GoodsCode");
    ASSERT_TRUE(Frm_Data->Qry_Goods->Locate("GoodsCode", Variant(code), {}));
  }
  TFrm_AddGoods* D = nullptr;
};

// The number is kept at four digits while it fits and grows when it does not: ABC0999 gives
// ABC1000, but ABC9999 gives ABC10000. The text before the digits stays, in any script, and may be
// missing altogether.
TEST(GoodsCodes, TheNextCodeCountsUpTheLastFourCharacters) {
  struct TCase {
    const char* Code;
    const char* Next;
  } cases[] = {{"ABC0009", "ABC0010"}, {"ABC0999", "ABC1000"}, {"ABC9999", "ABC10000"},
               {"0041", "0042"},       {"货品0007", "货品0008"}};
  for (const TCase& c : cases) EXPECT_EQ(TFrm_AddGoods::NextGoodsCode(c.Code), c.Next) << c.Code;
  // Empty text counts as an integer here, so a caller that needs a number has to test for
  // emptiness itself.
  EXPECT_TRUE(IsIntegerText(""));
  EXPECT_TRUE(IsIntegerText("0012"));
  EXPECT_FALSE(IsIntegerText("00A2"));
}

// Opens the dialog twice against the same ini file. The first run saves ABC0009 and leaves ABC0010
// remembered; the second starts from that code and turns the automatic numbering off.
TEST_F(GoodsDialogTest, WithoutTheKeyTheCodeIsAutomaticCountsUpAndIsRememberedAtClose) {
  // With the keys missing, not merely 0, the box must come up ticked.
  Ini()->EraseSection("OtherInfo");
  Open(1);
  ShowWith(D, {[&](TCustomForm*) {
    EXPECT_EQ(D->Caption(), "货品资料-新增");
    EXPECT_TRUE(D->CB1->Checked());
    EXPECT_EQ(D->Edit_DepotUp->Text(), "0");
    EXPECT_EQ(D->Combo_Units->Text(), "个");
    TypeIntoEdit(D->Edit_GoodsCode, "ABC0009");
    TypeIntoEdit(D->Edit_GoodsName, "O'Hara 垫片");
    ClickOn(D->Btn_OK);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    EXPECT_EQ(D->Edit_GoodsCode->Text(), "ABC0010");
    EXPECT_EQ(D->Edit_GoodsName->Text(), "");
    D->Close();
  }});
  // The doubled apostrophe is SQL's spelling of a single one, so this looks for O'Hara 垫片.
  EXPECT_EQ(Count("select count(*) from T_Goods where GoodsCode='ABC0009' and GoodsName='O''Hara 垫片' and Units='个'"), 1);
  EXPECT_EQ(Ini()->ReadString("OtherInfo", "GoodsCode", ""), "ABC0010");
  // The default -1 tells a key that was never written from a stored 0 or 1.
  EXPECT_EQ(Ini()->ReadInteger("OtherInfo", "AutoGoodsCode", -1), 1);

  // the next opening proposes it; unticked, the flag is cleared at close
  delete D;
  Open(1);
  ShowWith(D, {[&](TCustomForm*) {
    EXPECT_EQ(D->Edit_GoodsCode->Text(), "ABC0010");
    ClickOn(D->CB1);
    D->Close();
  }});
  EXPECT_EQ(Ini()->ReadInteger("OtherInfo", "AutoGoodsCode", -1), 0);
}

// Each case gets past the checks before it and fails at its own. N1 with 螺栓 and M8 matches name
// and unit of G0001, so the specification is the duplicate; N1 with 螺母 and no unit matches G0002
// by name alone.
TEST_F(GoodsDialogTest, AddRefusesMissingValuesBadLimitsAndDuplicatesInOrder) {
  // Automatic numbering is off, so the codes are just those typed by the cases.
  Ini()->WriteInteger("OtherInfo", "AutoGoodsCode", 0);
  struct TCase {
    const char* Code;
    const char* Name;
    const char* Unit;
    const char* Up;
    const char* Down;
    const char* Message;
  } cases[] = {
      {"  ", "甲", "", "0", "0", "请输入货品编码！!"},
      {"N1", " ", "", "0", "0", "请输入货品名称！!"},
      {"N1", "甲", "", "5", "10", "库存上限不能小于或等于库存下限！!"},
      {"G0001", "甲", "", "0", "0", "货品编码重复,请换一个货品编码!"},
      {"N1", "螺栓", "M8", "0", "0", "货品规格重复,不能录入!"},
      {"N1", "螺母", "", "0", "0", "货品名称重复,不能录入!"},
  };
  Open(1);
  ShowWith(D, {[&](TCustomForm*) {
    for (const TCase& c : cases) {
      TypeIntoEdit(D->Edit_GoodsCode, c.Code);
      TypeIntoEdit(D->Edit_GoodsName, c.Name);
      TypeIntoEdit(D->Edit_GoodsUnit, c.Unit);
      TypeIntoEdit(D->Edit_DepotUp, c.Up);
      TypeIntoEdit(D->Edit_DepotDown, c.Down);
      ClickOn(D->Btn_OK);
      EXPECT_EQ(TakeMessages(), std::vector<String>{c.Message}) << c.Code << " " << c.Name;
    }
    // equal limits pass
    TypeIntoEdit(D->Edit_GoodsCode, "N1");
    TypeIntoEdit(D->Edit_GoodsName, "垫圈");
    TypeIntoEdit(D->Edit_GoodsUnit, "");
    TypeIntoEdit(D->Edit_DepotUp, "0");
    TypeIntoEdit(D->Edit_DepotDown, "0");
    ClickOn(D->Btn_OK);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    D->Close();
  }});
  // Two goods from SetUp and the one accepted at the end; the six refused cases added nothing.
  EXPECT_EQ(Count("select count(*) from T_Goods"), 3);
}

// G0001 starts with three bill lines and G0002 with one. Taking G0002's code is refused, leaving 1
// and 3; a database refusal leaves 0 and 3; the last case moves all three lines to G0009. That
// case must stay last, since G0001 is gone after it.
TEST_F(GoodsDialogTest, ACodeChangedInEditCarriesTheBillLinesOrNothingAtAll) {
  Bill("B1", Today());
  for (int i = 0; i < 3; ++i) Line("B1", "G0001", "螺栓");
  Line("B1", "G0002", "螺母");
  struct TCase {
    const char* NewCode;
    bool Refused;
    std::vector<String> Messages;
    int LinesOfNew, LinesOfOld;
  } cases[] = {
      {"G0002", false, {"货品编码重复,请换一个货品编码!"}, 1, 3},
      {"G0009", true, {"数据出错,数据不能保存!"}, 0, 3},
      {"G0009", false, {}, 3, 0},
  };
  for (const TCase& c : cases) {
    // Stops the update of the bill lines, not of the goods row, so a goods row renamed on its own
    // would show up in the counts below.
    if (c.Refused) Refuse("UPDATE", "T_BillDetail");
    OpenGoods("G0001");
    Open(0);
    ShowWith(D, {[&](TCustomForm*) {
      EXPECT_EQ(D->Caption(), "货品资料-编辑");
      EXPECT_EQ(D->Edit_GoodsCode->Text(), "G0001");
      TypeIntoEdit(D->Edit_GoodsCode, c.NewCode);
      ClickOn(D->Btn_OK);
      EXPECT_EQ(TakeMessages(), c.Messages) << c.NewCode;
      D->Close();
    }});
    delete D;
    // TearDown deletes D again, so the pointer must not be left on the freed dialog.
    D = nullptr;
    // The next case saves the same code successfully, which it could not with the trigger still
    // there.
    if (c.Refused) RawSql("DROP TRIGGER refuse_T_BillDetail");
    EXPECT_EQ(Count("select count(*) from T_BillDetail where GoodsCode=" + SqlStr(c.NewCode)), c.LinesOfNew) << c.NewCode;
    EXPECT_EQ(Count("select count(*) from T_BillDetail where GoodsCode='G0001'"), c.LinesOfOld) << c.NewCode;
    // The goods row must go together with its lines: it is expected under the old code exactly
    // when lines still are.
    EXPECT_EQ(Count("select count(*) from T_Goods where GoodsCode='G0001'"), c.LinesOfOld ? 1 : 0) << c.NewCode;
  }
}

// Codes compare as the database compares them, without regard to letter case: a change of
// letter case only is the goods' own code again, a change to another goods' code in another case
// is refused.
TEST_F(GoodsDialogTest, ACodeChangedOnlyInLetterCaseIsNoDuplicateOfItself) {
  Bill("B1", Today());
  for (int i = 0; i < 2; ++i) Line("B1", "G0001", "螺栓");
  Line("B1", "G0002", "螺母");
  struct TCase {
    const char* Goods;
    const char* NewCode;
    std::vector<String> Messages;
  } cases[] = {
      {"G0002", "g0001", {"货品编码重复,请换一个货品编码!"}},
      {"G0001", "g0001", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.NewCode);
    OpenGoods(c.Goods);
    Open(0);
    ShowWith(D, {[&](TCustomForm*) {
      TypeIntoEdit(D->Edit_GoodsCode, c.NewCode);
      ClickOn(D->Btn_OK);
      EXPECT_EQ(TakeMessages(), c.Messages);
      D->Close();
    }});
    delete D;
    D = nullptr;
  }
  // The binary collation compares letter for letter; without it G0001 and g0001 would be counted
  // as one code.
  auto exact = [&](const char* table, const char* code) {
    return Count(String("select count(*) from ") + table + " where GoodsCode=" + SqlStr(code) + " collate binary");
  };
  EXPECT_EQ(exact("T_Goods", "g0001"), 1);
  EXPECT_EQ(exact("T_Goods", "G0001"), 0);
  EXPECT_EQ(exact("T_Goods", "G0002"), 1);
  EXPECT_EQ(exact("T_BillDetail", "g0001"), 2) << "the lines follow the new spelling";
  EXPECT_EQ(exact("T_BillDetail", "G0002"), 1);
}

// Twins whose codes differ only in letter case, as an import left them before it refused taken
// codes: deleting or renaming one of a contract or goods takes exactly its own rows, never its
// twin's.
TEST_F(GoodsDialogTest, CascadesTakeExactlyTheirRecordsRowsBesideATwinInAnotherCase) {
  Contract("ht1", "小写一号", 1);
  AllRecordsOf("ht1");
  Contract("ht2", "小写二号", 2);
  AllRecordsOf("ht2");
  Goods("g0001", "小写螺栓", "M9");
  Bill("B1", Today());
  for (int i = 0; i < 2; ++i) Line("B1", "G0001", "螺栓");
  Line("B1", "g0001", "小写螺栓");
  // Rows of a contract code letter for letter, the contract's own first.
  auto contractRows = [&](const String& code) {
    std::vector<int> rows{Count("select count(*) from T_ht where HTCode=" + SqlStr(code) + " collate binary")};
    for (const String& t : LegacyRecordTables())
      rows.push_back(Count("select count(*) from " + t + " where HTCode=" + SqlStr(code) + " collate binary"));
    return rows;
  };
  auto lines = [&](const String& code) {
    return Count("select count(*) from T_BillDetail where GoodsCode=" + SqlStr(code) + " collate binary");
  };
  // One row in each of the ten tables, or none in any of them.
  const std::vector<int> all(10, 1), none(10, 0);
  struct TCase {
    // The cases run in turn on one database. Act does the work through the main window's action,
    // Check then looks at the record's rows and at its twin's.
    const char* What;
    std::function<void()> Act;
    std::function<void()> Check;
  } cases[] = {
      {"the contract ht1 deleted",
       [&] {
         OpenLegacyQueries("ht1");
         Answers = {IDYES};
         Frm_Main->delhtExecute(nullptr);
         EXPECT_EQ(TakeMessages().size(), 1u) << "the question only";
       },
       [&] {
         EXPECT_EQ(contractRows("ht1"), none);
         // The twin HT1 must still have its row in every table; a delete comparing without regard
         // to case would have taken both.
         EXPECT_EQ(contractRows("HT1"), all);
       }},
      {"the contract ht2 given the code HT9",
       [&] {
         OpenLegacyQueries("ht2");
         // Armed before the edit action runs, because the action opens the dialog modally and
         // returns after this step has closed it.
         TModalSteps person({[&](TCustomForm* f) {
           auto* code = dynamic_cast<TCustomEdit*>(f->FindComponent("Edit_htcode"));
           ASSERT_NE(code, nullptr);
           EXPECT_EQ(code->Text(), "ht2");
           TypeIntoEdit(code, "HT9");
           ClickOn(dynamic_cast<TControl*>(f->FindComponent("Bit_OK")));
           EXPECT_EQ(TakeMessages(), std::vector<String>{});
           f->Close();
         }});
         Frm_Main->edithtExecute(nullptr);
       },
       [&] {
         EXPECT_EQ(contractRows("ht2"), none);
         EXPECT_EQ(contractRows("HT9"), all);
         EXPECT_EQ(contractRows("HT2"), all);
       }},
      {"the goods g0001 deleted",
       [&] {
         OpenGoods("g0001");
         Answers = {IDYES};
         Frm_Main->DelGoodsExecute(nullptr);
         EXPECT_EQ(TakeMessages(), std::vector<String>{DeleteGoodsQuestion});
       },
       [&] {
         EXPECT_EQ(lines("g0001"), 0);
         // Only the one line of g0001 went; the two lines of G0001 stay.
         EXPECT_EQ(lines("G0001"), 2);
         EXPECT_EQ(Count("select count(*) from T_Goods where GoodsCode='G0001' collate binary"), 1);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Act();
    c.Check();
  }
  // The goods' code changed in the dialog, beside a new twin.
  Goods("g0001", "小写螺栓", "M9");
  Line("B1", "g0001", "小写螺栓");
  OpenGoods("g0001");
  Open(0);
  ShowWith(D, {[&](TCustomForm*) {
    TypeIntoEdit(D->Edit_GoodsCode, "G0009");
    ClickOn(D->Btn_OK);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    D->Close();
  }});
  EXPECT_EQ(lines("G0009"), 1);
  EXPECT_EQ(lines("G0001"), 2);
}

// The first Next reaches G0002, the last row. Two more clicks there leave 螺母 on show and disable
// the button; Prior goes back to 螺栓 and enables it again.
TEST_F(GoodsDialogTest, PriorAndNextStepThroughTheGoodsAndStopAtTheEnds) {
  OpenGoods("G0001");
  Open(0);
  ShowWith(D, {[&](TCustomForm*) {
    ClickOn(D->btNext);
    EXPECT_EQ(D->Edit_GoodsName->Text(), "螺母");
    ClickOn(D->btNext);
    ClickOn(D->btNext);
    EXPECT_FALSE(D->btNext->Enabled());
    EXPECT_EQ(D->Edit_GoodsName->Text(), "螺母");
    ClickOn(D->btPrior);
    EXPECT_TRUE(D->btNext->Enabled());
    EXPECT_EQ(D->Edit_GoodsName->Text(), "螺栓");
    D->Close();
  }});
}

// Tries the delete three times: refused by the database, declined by the person, and carried out.
// The first two return false, and only the last returns true and removes the goods with its line.
TEST_F(GoodsDialogTest, DeletingGoodsTakesItsBillLinesOrNothing) {
  Bill("B1", Today());
  Line("B1", "G0001", "螺栓");
  Line("B1", "G0002", "螺母");
  // Refuses the delete of the lines, so the goods row must survive as well.
  Refuse("DELETE", "T_BillDetail");
  OpenGoods("G0001");
  Answers = {IDYES};
  EXPECT_FALSE(DeleteGoods());
  EXPECT_EQ(TakeMessages(), (std::vector<String>{DeleteGoodsQuestion, "数据出错,数据不能保存!"}));
  EXPECT_EQ(Count("select count(*) from T_Goods where GoodsCode='G0001'"), 1);
  EXPECT_EQ(Count("select count(*) from T_BillDetail"), 2);
  EXPECT_EQ(Frm_Data->Qry_Goods->RecordCount(), 2) << "the list shows what the table holds";

  RawSql("DROP TRIGGER refuse_T_BillDetail");
  OpenGoods("G0001");
  Answers = {IDNO};
  EXPECT_FALSE(DeleteGoods());
  Answers = {IDYES};
  EXPECT_TRUE(DeleteGoods());
  EXPECT_EQ(Count("select count(*) from T_Goods where GoodsCode='G0001'"), 0);
  EXPECT_EQ(Count("select count(*) from T_BillDetail where GoodsCode='G0001'"), 0);
  EXPECT_EQ(Count("select count(*) from T_BillDetail where GoodsCode='G0002'"), 1);
}

// ---------------------------------------------------------------- depots

class DepotTest : public GoodsBillsTest {
protected:
  // Two bills belong to 一号库 and one to 二号库, so the counts after a rename tell the depots apart.
  // The window is made last, when the rows are in.
  void SetUp() override {
    GoodsBillsTest::SetUp();
    Exec("insert into Dict_DepotName (Name) values ('一号库')");
    Exec("insert into Dict_DepotName (Name) values ('二号库')");
    Bill("B1", Today(), "一号库");
    Bill("B2", Today(), "一号库");
    Bill("B3", Today(), "二号库");
    D.reset(CreateForm<TFrm_DepotName>(Frm_Main));
  }
  void TearDown() override {
    // The window goes before the base TearDown takes away what it works with.
    D.reset();
    GoodsBillsTest::TearDown();
  }
  std::unique_ptr<TFrm_DepotName> D;
};

// Goes through rename, add and delete in one window. The two bills of 一号库 follow its new name; the
// bill of 二号库 keeps the name after the depot is deleted. The dictionary ends with one row: two at
// first, no add accepted, one deleted.
TEST_F(DepotTest, RenameReachesTheBillsDuplicateIsRefusedDeleteLeavesThem) {
  ShowWith(D.get(), {[&](TCustomForm*) {
    EXPECT_EQ(D->Caption(), "仓库名称管理");
    EXPECT_FALSE(D->TB_Save->Enabled());
    EXPECT_EQ(D->Edit_Name->Text(), "一号库");
    ClickOn(D->TB_Edit);
    // While a name is being edited only saving or cancelling is open: Add and the grid are off, so
    // the current row cannot change under the edit.
    EXPECT_TRUE(D->TB_Save->Enabled());
    EXPECT_FALSE(D->TB_Add->Enabled());
    EXPECT_FALSE(D->DBGridEh1->Enabled());
    TypeIntoEdit(D->Edit_Name, "二号库");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"仓库名称重复，请换一个仓库名称！"});
    TypeIntoEdit(D->Edit_Name, "O'Hara 库");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    EXPECT_FALSE(D->TB_Save->Enabled());
    EXPECT_TRUE(D->DBGridEh1->Enabled());

    ClickOn(D->TB_Add);
    TypeIntoEdit(D->Edit_Name, "二号库");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"仓库名称重复，请换一个仓库名称！"});
    TypeIntoEdit(D->Edit_Name, "");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"名称不能为空!"});
    // Ends the add that was refused twice, before a depot is deleted.
    ClickOn(D->TB_Cancel);

    // Delete takes the row the query stands on, so the depot is located first.
    Frm_Data->Qry_Other->Locate("Name", Variant("二号库"), {});
    Answers = {IDYES};
    ClickOn(D->TB_Del);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"您确定要删除该仓库吗？"});
    D->Close();
  }});
  EXPECT_EQ(Count("select count(*) from T_Bill where DepotName='O''Hara 库'"), 2);
  EXPECT_EQ(Count("select count(*) from T_Bill where DepotName='二号库'"), 1);
  EXPECT_EQ(Count("select count(*) from Dict_DepotName"), 1);
}

// The update of T_Bill is refused, the second half of a rename. Depot and bills must both keep
// 一号库, and the window stays in editing.
TEST_F(DepotTest, ARefusedRenameKeepsDepotAndBills) {
  Refuse("UPDATE", "T_Bill");
  ShowWith(D.get(), {[&](TCustomForm*) {
    ClickOn(D->TB_Edit);
    TypeIntoEdit(D->Edit_Name, "三号库");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"数据出错,数据不能保存!"});
    EXPECT_TRUE(D->TB_Save->Enabled()) << "the input stays for another try";
    D->Close();
  }});
  EXPECT_EQ(Count("select count(*) from Dict_DepotName where Name='一号库'"), 1);
  EXPECT_EQ(Count("select count(*) from T_Bill where DepotName='一号库'"), 2);
}

// A name is checked, stored and given to the bills in one form, without its blanks: "二号库 "
// is the depot 二号库. A change of letter case only is the depot's own name again; the bills
// that follow a rename are exactly those of its name.
TEST_F(DepotTest, ANameWithBlanksIsTheSameNameAndALetterCaseChangeIsNoDuplicate) {
  Exec("insert into Dict_DepotName (Name) values ('Depot A')");
  Bill("B4", Today(), "Depot A");
  Bill("B5", Today(), "DEPOT a");  // a bill of another spelling, as data may hold
  ShowWith(D.get(), {[&](TCustomForm*) {
    ClickOn(D->TB_Edit);
    TypeIntoEdit(D->Edit_Name, "二号库 ");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"仓库名称重复，请换一个仓库名称！"});
    // Stored as 三号库 without the blanks, and the two bills of 一号库 must get that same text.
    TypeIntoEdit(D->Edit_Name, " 三号库  ");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});

    ClickOn(D->TB_Add);
    TypeIntoEdit(D->Edit_Name, "三号库 ");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"仓库名称重复，请换一个仓库名称！"});
    TypeIntoEdit(D->Edit_Name, "  ");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{"名称不能为空!"});
    ClickOn(D->TB_Cancel);

    ASSERT_TRUE(Frm_Data->Qry_Other->Locate("Name", Variant("Depot A"), {}));
    // Brings the row located from the test into the window's edit before editing starts.
    D->LoadFields();
    ClickOn(D->TB_Edit);
    TypeIntoEdit(D->Edit_Name, "DEPOT A");
    ClickOn(D->TB_Save);
    EXPECT_EQ(TakeMessages(), std::vector<String>{});
    D->Close();
  }});
  auto exact = [&](const char* table, const char* column, const char* name) {
    return Count(String("select count(*) from ") + table + " where " + column + "=" + SqlStr(name) + " collate binary");
  };
  EXPECT_EQ(exact("Dict_DepotName", "Name", "三号库"), 1);
  EXPECT_EQ(exact("T_Bill", "DepotName", "三号库"), 2);
  EXPECT_EQ(exact("T_Bill", "DepotName", "二号库"), 1) << "the other depot's bills stay its own";
  EXPECT_EQ(exact("Dict_DepotName", "Name", "DEPOT A"), 1);
  // Only the bill spelled exactly Depot A follows the rename. The one spelled DEPOT a keeps its
  // text, though the database would call the two names equal.
  EXPECT_EQ(exact("T_Bill", "DepotName", "DEPOT A"), 1);
  EXPECT_EQ(exact("T_Bill", "DepotName", "DEPOT a"), 1);
  // 三号库, 二号库 and DEPOT A: the refused adds left no row.
  EXPECT_EQ(Count("select count(*) from Dict_DepotName"), 3);
}

// ---------------------------------------------------------------- batch change

class CategoryBatchTest : public GoodsBillsTest {
protected:
  // C01 and C02 come from the base fixture. The customers are added before the list window opens,
  // so that it shows them; running the action is also what sets Frm_Custom.
  void SetUp() override {
    GoodsBillsTest::SetUp();
    for (const char* c : {"C03", "C04", "C05"}) Customer(c, String("客户") + c, "01");
    Frm_Main->Cust_M->Execute();
    ASSERT_NE(Frm_Custom, nullptr);
  }
  // Selects the customers of the codes in the customer list's grid.
  void Select(std::initializer_list<const char*> codes) {
    // Each Locate makes one customer the current row, and marking the current row adds it to the
    // selection, so the codes collect.
    TDataSet* q = Frm_Data->Qry_Cust;
    for (const char* c : codes) {
      ASSERT_TRUE(q->Locate("CustCode", Variant(c), {}));
      Frm_Custom->dgCust->SelectedRows()->SetCurrentRowSelected(true);
    }
  }
  // Mode 2 changes the selected customers, mode 1 is the goods mode. The first OK is refused for
  // want of a category, the second is the real try; its message is left in the list for the caller
  // to check.
  void Run(int Mode) {
    std::unique_ptr<TFrm_BatchEdit> d(CreateForm<TFrm_BatchEdit>(Application, &Frm_BatchEdit));
    d->Mode = Mode;
    ShowWith(d.get(), {[&](TCustomForm*) {
      EXPECT_EQ(d->Caption(), "批量修改分类");
      if (Mode == 2) { EXPECT_EQ(d->lbl_Num->Caption(), "3"); }
      ClickOn(d->Btn_OK);
      EXPECT_EQ(TakeMessages(), std::vector<String>{"行业类别不能为空!"});
      d->TypeCode = "0101";
      d->Edit_Category->SetText("一类甲");
      ClickOn(d->Btn_OK);
      d->Close();
    }});
  }
};

// Three runs: a refused one that must leave no customer changed, a good one that changes exactly
// three, and one in goods mode that touches no customer.
TEST_F(CategoryBatchTest, TheSelectedCustomersTakeTheCategoryTogetherOrNotAtAll) {
  Select({"C01", "C03", "C05"});
  // Refuses only C03, the middle one of the selection, so a change made row by row without a
  // transaction would leave C01 altered.
  RawSql("CREATE TRIGGER refuse_second BEFORE UPDATE ON t_custom WHEN old.CustCode='C03' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  Run(2);
  EXPECT_EQ(TakeMessages(), std::vector<String>{"数据出错,数据不能保存!"});
  EXPECT_EQ(Count("select count(*) from t_custom where CustType='0101'"), 0);

  RawSql("DROP TRIGGER refuse_second");
  // The selection was not made again, so it must have survived the failed run; Run expects the
  // label to say 3.
  Run(2);
  EXPECT_EQ(TakeMessages(), std::vector<String>{"批量修改成功"});
  EXPECT_EQ(Count("select count(*) from t_custom where CustType='0101' and CustCode in ('C01','C03','C05')"), 3);
  // The same number without the list of codes: no customer outside the selection got the category.
  EXPECT_EQ(Count("select count(*) from t_custom where CustType='0101'"), 3);

  // Clears the category everywhere, so any 0101 found below could only come from the goods mode
  // run.
  Exec("update t_custom set CustType='02'");
  Run(1);
  EXPECT_EQ(TakeMessages(), std::vector<String>{}) << "the goods mode changes nothing";
  EXPECT_EQ(Count("select count(*) from t_custom where CustType='0101'"), 0);
}

// ---------------------------------------------------------------- bill search

class BillSearchTest : public GoodsBillsTest {
protected:
  // B1 has the same goods on two lines, B2 is stamped 23:00 today and B3 lies before the first of
  // the month. They show in turn whether a bill is listed twice, whether the last day counts to
  // its end, and whether the start date holds.
  void SetUp() override {
    GoodsBillsTest::SetUp();
    Exec("insert into Dict_Bill (Name, F_Flag) values ('入库单', true)");
    // Its flag is false, so the type list offers one entry and not two.
    Exec("insert into Dict_Bill (Name, F_Flag) values ('旧单', false)");
    Bill("B1", Today() - 1, "一号库");
    Line("B1", "G1", "螺栓");
    Line("B1", "G1", "螺栓");
    Bill("B2", Today() + 23.0 / 24, "二号库", "O'Hara");  // later today
    Line("B2", "G2", "螺母");
    Bill("B3", EncodeDate(2026, 2, 27), "一号库");  // last month
    Line("B3", "G1", "螺栓");
    Frm_Main->ExportFileName = "";
    OpenMDIChild(Frm_AllBill, Frm_Main);
    W = Frm_AllBill;
    ASSERT_NE(W, nullptr);
  }
  void TearDown() override {
    // Asks the global pointer and not W, which would still hold the old address if the window had
    // already gone.
    if (Frm_AllBill) delete Frm_AllBill;
    GoodsBillsTest::TearDown();
  }
  std::vector<String> Listed() { return Column(Frm_Data->Qry_AllBill, "BillCode"); }
  String CountText() { return Frm_Main->StatusBar1->Panels()->Items(2)->Text(); }
  TFrm_AllBill* W = nullptr;
};

// The pickers propose the first of the month to today, yet the opening list is not limited by
// them: B3 of February is in it.
TEST_F(BillSearchTest, OpensOnEveryBillWithTheMonthAndTheTypesOffered) {
  EXPECT_EQ(W->Caption(), "查看所有单据");
  EXPECT_EQ(Listed(), (std::vector<String>{"B1", "B2", "B3"}));
  EXPECT_EQ(CountText(), "当前共有 3 条单据");
  EXPECT_EQ(W->DateTimePicker1->Date(), EncodeDate(2026, 3, 1));
  EXPECT_EQ(W->DateTimePicker2->Date(), Today());
  EXPECT_EQ(W->Combo_Type->Items()->Count(), 1);
}

// The same search runs under two date formats, as a date put into the query by the display format
// could swap day and month. 螺栓 finds B1 once despite its two lines and leaves out B3, which is too
// old; an empty search gives B1 and B2.
TEST_F(BillSearchTest, SearchListsEachBillOnceWhateverTheDateFormat) {
  struct TCase {
    const char* Format;
    const char* GoodsName;
    const char* Customer;
    std::vector<String> Bills;
  } cases[] = {
      {"yyyy-mm-dd", "螺栓", "", {"B1"}},
      {"dd/mm/yyyy", "螺栓", "", {"B1"}},
      {"yyyy-mm-dd", "螺母", "O'H", {"B2"}},
      {"dd/mm/yyyy", "", "", {"B1", "B2"}},
  };
  for (const TCase& c : cases) {
    FormatSettings().ShortDateFormat = c.Format;
    W->Edit_GoodsName->SetText(c.GoodsName);
    W->Edit_Cust->SetText(c.Customer);
    ClickOn(W->Btn_Search);
    // The format is global, so it is put back before the checks.
    ResetFormatSettings();
    EXPECT_EQ(TakeMessages(), std::vector<String>{}) << c.Format << " " << c.GoodsName;
    std::vector<String> listed = Listed();
    // Sorted because the order of the found bills is not what this test is about.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.Bills) << c.Format << " " << c.GoodsName;
    EXPECT_EQ(CountText(), "当前共有 " + IntToStr(int(c.Bills.size())) + " 条单据");
  }
  W->Edit_GoodsName->SetText("没有的货品");
  W->Edit_Cust->SetText("");
  ClickOn(W->Btn_Search);
  EXPECT_EQ(TakeMessages(), std::vector<String>{"没有找到您想要的单据!"});
  // Lists all three bills again although the goods name without a match is still in its edit.
  ClickOn(W->BitBtn1);
  EXPECT_EQ(Listed().size(), 3u);
}

// Calls three button handlers and answers the picker each opens. The last two choose the same
// project row, P0101, but one edit must get its code and the other its name.
TEST_F(BillSearchTest, ThePickersWriteTheCustomerAndTheProjectsCodeOrName) {
  // Each button's handler is called through a function: gcc's vptr check takes a called
  // member-function pointer for the object and stops the sanitizer build on it.
  struct TCase {
    void (*Button)(TFrm_AllBill*);
    const char* Expect;
  };
  const TCase cases[] = {{[](TFrm_AllBill* w) { w->Edit_CustButtonClick(nullptr); }, "O'Neil Ltd"},
                         {[](TFrm_AllBill* w) { w->Edit_ProjectCodeButtonClick(nullptr); }, "P0101"},
                         {[](TFrm_AllBill* w) { w->Edit_ProjectNameButtonClick(nullptr); }, "O'Neil"}};
  // In the order of the cases: entry i is the edit that button i has to fill.
  TCustomEdit* edits[] = {W->Edit_Cust, W->Edit_ProjectCode, W->Edit_ProjectName};
  for (int i = 0; i < 3; ++i) {
    TModalSteps person({[&](TCustomForm* f) {
      if (auto* cust = dynamic_cast<TFrm_SelectCust*>(f)) {
        ASSERT_TRUE(cust->Qry_Cust->Locate("CustName", Variant("O'Neil Ltd"), {}));
        cust->Btn_SelectClick(nullptr);
      } else if (auto* prj = dynamic_cast<TFrm_SelectProject*>(f)) {
        ASSERT_TRUE(prj->Qry_Select->Locate("ProjectCode", Variant("P0101"), {}));
        prj->Btn_SelectClick(nullptr);
      } else {
        ADD_FAILURE() << "no picker";
        // Closes the unexpected window so that the modal call can return and the test ends with a
        // failure instead of waiting.
        f->Close();
      }
    }});
    cases[i].Button(W);
    EXPECT_EQ(edits[i]->Text(), cases[i].Expect) << i;
  }
}

// Uses one choice in the category tree for two receivers, the goods dialog and then the batch
// change, and expects code and name to reach the one that opened the tree.
TEST_F(GoodsBillsTest, TheCategoryTreesWriteIntoTheGoodsDialogAndTheBatchChange) {
  Category("Category_Goods", "03", "五金");
  // The tree offers its node; choosing it writes code and name into the dialog that opened it.
  auto choose = [](TCustomForm* f) {
    auto* tree = dynamic_cast<TFrm_Tree*>(f);
    ASSERT_NE(tree, nullptr);
    // Filled by hand instead of clicking a node; ReturnSelection then hands over 03 and 五金.
    tree->Edit_Code->SetText("03");
    tree->Edit_Name->SetText("五金");
    tree->ReturnSelection();
  };
  std::unique_ptr<TFrm_AddGoods> goods(CreateForm<TFrm_AddGoods>(Frm_Main, &Frm_AddGoods));
  {
    // The inner scope ends this script before the second tree is opened with its own.
    TModalSteps tree({choose});
    goods->Edit_TypeButtonClick(nullptr);
  }
  EXPECT_EQ(goods->TypeCode, "03");
  EXPECT_EQ(goods->Edit_Type->Text(), "五金");
  std::unique_ptr<TFrm_BatchEdit> batch(CreateForm<TFrm_BatchEdit>(Application, &Frm_BatchEdit));
  // Goods mode, to match the goods category inserted above.
  batch->Mode = 1;
  {
    TModalSteps tree({choose});
    batch->Edit_CategoryButtonClick(nullptr);
  }
  EXPECT_EQ(batch->TypeCode, "03");
  EXPECT_EQ(batch->Edit_Category->Text(), "五金");
}

}  // namespace
