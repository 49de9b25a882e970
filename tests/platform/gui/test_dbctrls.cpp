// The data-aware edit and the navigator over an in-memory dataset: the edit's text follows the
// current record (its OnChange is the windows' record hook), typing edits the record and
// leaving stores it; the navigator's buttons follow the dataset and move, edit and delete.
#include "ListsTestUtil.h"

#include "gui/DBCtrls.h"
#include "data/MemDataSet.h"
#include "core/SysUtils.h"

using namespace guitest;
using namespace stdtest;

namespace {

// Each test starts in browse state on record 1 of 4. Records 2 and 3 share the code HT002, so a
// step between them changes the record but not the PactCode text.
struct DBFixture : FormFixture {
  TMemDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  void SetUp() override {
    // The base SetUp runs first because Form is handed to the dataset and the data source below.
    FormFixture::SetUp();
    Data = new TMemDataSet(Form);
    Data->FieldDefs()->Add("PactCode", ftString, 10);
    Data->FieldDefs()->Add("PactName", ftWideString, 30);
    Data->FieldDefs()->Add("Money", ftFloat);
    const std::vector<std::vector<Variant>> rows = {{Variant("HT001"), Variant("采购合同"), Variant(100.0)},
                                                    {Variant("HT002"), Variant("销售合同"), Variant(250.5)},
                                                    {Variant("HT002"), Variant("同号合同"), Variant(7.0)},
                                                    {Variant("HT004"), Variant("服务合同"), Variant(80.0)}};
    for (const auto& r : rows) Data->AddRow(r);
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Data->Open();
  }
};

}  // namespace

TEST_F(DBFixture, TheEditsTextFollowsTheRecordAndItsChangeIsTheRecordHook) {
  auto* edit = Add<TDBEdit>(Rect(8, 8, 128, 29));
  std::vector<std::string> seen;
  // The handler is attached before the source and field are set, so the first text, HT001, is
  // recorded too.
  edit->OnChange = TNotifyEvent::Lambda([&](TObject*) { seen.push_back(edit->Text()); });
  edit->SetDataSource(Source);
  edit->SetDataField("PactCode");
  EXPECT_EQ(edit->Text(), "HT001");
  EXPECT_EQ(edit->Field(), Data->FieldByName("PactCode"));
  Data->Next();
  Data->Next();  // the same code: the shown text does not change
  Data->Next();
  // Three moves give two new entries: record 2 shows HT002, record 3 shows the same text and
  // raises no change, record 4 shows HT004.
  EXPECT_EQ(seen, (std::vector<std::string>{"HT001", "HT002", "HT004"}));
  Data->Close();
  EXPECT_EQ(edit->Text(), "");
  Data->Open();
  EXPECT_EQ(edit->Text(), "HT001");
  EXPECT_FALSE(edit->Modified()) << "text shown for a record is no change of the value";
  EXPECT_EQ(Data->State(), dsBrowse);
  // A hidden edit follows the records just the same.
  edit->SetVisible(false);
  // Reopening put the edit back on HT001, so Last changes its text and must report HT004 although
  // the edit is hidden.
  Data->Last();
  EXPECT_EQ(seen.back(), "HT004");
}

TEST_F(DBFixture, TypingEditsTheRecordAndLeavingStoresIt) {
  auto* edit = Add<TDBEdit>(Rect(8, 8, 128, 29));
  // The second edit is there to take the focus; losing it is what makes the first edit store its
  // text.
  auto* other = Add<TEdit>(Rect(8, 40, 128, 61));
  edit->SetDataSource(Source);
  edit->SetDataField("PactName");
  edit->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Data->State(), dsBrowse) << "entering is not editing";
  // With everything selected, the committed text replaces the old name instead of being inserted
  // into it.
  edit->SelectAll();
  Commit(edit, "新合同");
  EXPECT_EQ(Data->State(), dsEdit) << "typing puts the dataset into edit state";
  EXPECT_EQ(edit->Text(), "新合同");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Data->FieldByName("PactName")->AsString(), "新合同") << "leaving stores the text in the field";
  // Leaving the edit fills the field of the record being edited; the stored row is checked after
  // Post, as row 0, column 1 (PactName).
  Data->Post();
  EXPECT_EQ(Data->StoredRows()[0][1].AsString(), "新合同");
  // Escape drops the typed text and shows the field's value again.
  edit->SetFocus();
  edit->SelectAll();
  Commit(edit, "丢弃");
  Key(Qt::Key_Escape);
  EXPECT_EQ(edit->Text(), "新合同");
}

TEST_F(DBFixture, AReadOnlyEditOrFieldDoesNotEdit) {
  auto* edit = Add<TDBEdit>(Rect(8, 8, 128, 29));
  edit->SetDataSource(Source);
  edit->SetDataField("PactCode");
  edit->SetReadOnly(true);
  edit->SetFocus();
  Type("X");
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(edit->Text(), "HT001");
  // The edit's own flag is cleared before the field's is set, so each of the two is shown to block
  // typing by itself.
  edit->SetReadOnly(false);
  Data->FieldByName("PactCode")->SetReadOnly(true);
  Type("X");
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(edit->Text(), "HT001");
  Data->FieldByName("PactCode")->SetReadOnly(false);
  // A character the field cannot take beeps and is dropped.
  edit->SetDataField("Money");
  // Money holds 100.0, which the edit shows as "100"; the refused letter must leave that text as
  // it is.
  TBeepCounter beeps;
  Type("a");
  EXPECT_EQ(beeps.Count, 1);
  EXPECT_EQ(edit->Text(), "100");
}

namespace {

// Adds a navigator on the same data source. Clicks is filled from OnClick, so a button whose
// action was stopped leaves no entry in it.
struct NavFixture : DBFixture {
  TDBNavigator* Nav = nullptr;
  std::vector<std::string> Clicks;
  void SetUp() override {
    DBFixture::SetUp();
    Nav = Add<TDBNavigator>(Rect(8, 100, 248, 125));
    Nav->SetDataSource(Source);
    Nav->OnClick = ENavClick::Lambda([this](TObject*, TNavigateBtn b) { Clicks.push_back(EnumName(b)); });
  }
  // Gives one digit per button in the order of the TNavigateBtn values 0 to 9. On the first record
  // "0011111001" reads: First and Prior off, Next to Edit on, Post and Cancel off, Refresh on.
  std::string Enabled() {
    std::string s;
    for (int i = 0; i < 10; ++i) s += Nav->Buttons(static_cast<TNavigateBtn>(i))->Enabled() ? '1' : '0';
    return s;
  }
  // Clicks the middle of the button and then handles waiting messages, so the result can be
  // checked at once.
  void Press(TNavigateBtn b) {
    TNavButton* btn = Nav->Buttons(b);
    Click(btn, {btn->Width() / 2, btn->Height() / 2});
    Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(NavFixture, ButtonsFollowTheDatasetsPlaceAndState) {
  //                      first prior next last insert delete edit post cancel refresh
  EXPECT_EQ(Enabled(), "0011111001");
  Data->Next();
  EXPECT_EQ(Enabled(), "1111111001");
  Data->Last();
  EXPECT_EQ(Enabled(), "1100111001");
  Data->Edit();
  EXPECT_EQ(Enabled(), "1100110111") << "while editing Post and Cancel, not Edit";
  // The edit is cancelled before Close, so the row of zeros comes from the closed dataset alone.
  Data->Cancel();
  Data->Close();
  EXPECT_EQ(Enabled(), "0000000000");
  Data->Open();
  // The dataset is reopened after the flag is set, which also returns it to record 1: Next, Last
  // and Refresh are what remains.
  Data->SetReadOnly(true);
  Data->Close();
  Data->Open();
  EXPECT_EQ(Enabled(), "0011000001") << "a read-only dataset offers no changes";
}

TEST_F(NavFixture, ButtonsMoveAndTellWhichButtonRan) {
  Press(nbNext);
  Press(nbNext);
  EXPECT_EQ(Data->RecNo(), 3);
  Press(nbLast);
  EXPECT_EQ(Data->RecNo(), 4);
  Press(nbFirst);
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_EQ(Clicks, (std::vector<std::string>{"nbNext", "nbNext", "nbLast", "nbFirst"}));
  // BeforeAction may stop the button.
  Nav->BeforeAction = ENavClick::Lambda([](TObject*, TNavigateBtn b) {
    // The exception must end the action without reaching the test, which has no handler for it;
    // both the move and OnClick are skipped.
    if (b == nbNext) throw EAbort("");
  });
  Press(nbNext);
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_EQ(Clicks.size(), 4u);
}

TEST_F(NavFixture, DeleteAsksFirstUnlessToldNotTo) {
  TBoxRecorder boxes;
  boxes.Answer = IDCANCEL;
  Press(nbDelete);
  EXPECT_EQ(Data->RecordCount(), 4);
  ASSERT_EQ(boxes.Calls.size(), 1u);
  EXPECT_EQ(boxes.Calls[0].Text, "删除这条记录吗？");
  EXPECT_EQ(boxes.Calls[0].Caption, "确认");
  boxes.Answer = IDOK;
  Press(nbDelete);
  EXPECT_EQ(Data->RecordCount(), 3);
  // The count drops from 3 to 2 while the recorder stays at two calls, which shows that no
  // question was asked.
  Nav->SetConfirmDelete(false);
  Press(nbDelete);
  EXPECT_EQ(Data->RecordCount(), 2);
  EXPECT_EQ(boxes.Calls.size(), 2u);
}

// The buttons' hints are Chinese unless Hints gives a line of its own for the button.
TEST_F(NavFixture, HintsSpeakChineseAndHintsLinesReplaceThem) {
  const char* defaults[] = {"第一条记录", "上一条记录", "下一条记录", "最后一条记录", "插入记录",
                            "删除记录",   "编辑记录",   "保存修改",   "取消修改",     "刷新数据"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Nav->Controls(i)->Hint(), defaults[i]) << i;
  TStringList own;
  own.Add("到最前");
  // Lines belong to buttons by position, so the empty line holds the second button's place.
  own.Add("");
  Nav->SetHints(&own);
  EXPECT_EQ(Nav->Controls(0)->Hint(), "到最前");
  EXPECT_EQ(Nav->Controls(1)->Hint(), "上一条记录") << "an empty line keeps the button's own";
}

TEST_F(NavFixture, FourButtonsWithCaptionsAsTheRecordDialogsShowThem) {
  Nav->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
  const char* captions[] = {"第一条", "前一条", "后一条", "末一条"};
  for (int i = 0; i < 4; ++i) {
    auto* b = dynamic_cast<TSpeedButton*>(Nav->Controls(i));
    ASSERT_NE(b, nullptr);
    b->SetCaption(captions[i]);
    b->SetGlyph(nullptr);
  }
  int visible = 0;
  // Hidden buttons stay among the controls, so the visible ones are counted rather than relying on
  // ControlCount.
  for (int i = 0; i < Nav->ControlCount(); ++i) visible += Nav->Controls(i)->Visible() ? 1 : 0;
  EXPECT_EQ(visible, 4);
  EXPECT_EQ(Nav->Controls(0)->Width(), Nav->ClientWidth() / 4) << "the shown buttons share the width";
  // The fourth button must end exactly at the right edge, leaving no strip uncovered.
  EXPECT_EQ(Nav->Controls(3)->Left() + Nav->Controls(3)->Width(), Nav->ClientWidth());
  Press(nbNext);
  EXPECT_EQ(Data->RecNo(), 2);
  Shot("lists_navigator");
}
