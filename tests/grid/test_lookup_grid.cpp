// The lookup drop-down grid on its own (key, search, keys, rows, special row, errors) and as
// the drop-down of a lookup column's in-cell editor, over in-memory tables and a database file.
#include "FileQuery.h"
#include "GridPaintFixture.h"
#include "GuiTestUtil.h"
#include "TempFolder.h"
#include "core/DateUtils.h"
#include "data/ADOConnection.h"
#include "data/MemDataSet.h"
#include "grid/DBGridEhInplace.h"
#include "grid/DBLookupGridEh.h"
#include "gui/Forms.h"

#include <gtest/gtest.h>

using guitest::TypeKey;

namespace {

// A Null key becomes the text "null", so an unset choice is told apart from a key that is an empty
// string.
String KeyOf(const TDBLookupGridEh* G) { return VarIsNull(G->ChosenKey()) ? String("null") : VarToStr(G->ChosenKey()); }

// A list of names keyed by code, shown by a lookup grid on a form.
class LookupGrid : public ::testing::Test {
protected:
  // The form owns the list, the data source and the grid, so deleting the form in TearDown frees
  // them all.
  void SetUp() override {
    EnsureGridTestApplication();
    Form = new TForm(Application);
    Form->SetBounds(50, 50, 400, 400);
    List = new TMemDataSet(Form);
    List->FieldDefs()->Add("Code", ftString, 10);
    List->FieldDefs()->Add("Name", ftString, 20);
    // A field the list does not show: the grid drops its column when the list fields resolve.
    List->FieldDefs()->Add("Price", ftFloat);
    // The codes ascend but the names are neither sorted nor in one case. The search test relies on
    // this: "a" finds Apple because its row comes first, not abacus, which sorts earlier.
    for (auto [code, name] : std::vector<std::pair<const char*, const char*>>{
             {"01", "Apple"}, {"02", "abacus"}, {"03", "Abd"}, {"04", "Banana"}, {"05", "abc"}})
      List->AddRow({Variant(code), Variant(name), Variant(1.5)});
    List->Open();
    ListSource = new TDataSource(Form);
    ListSource->SetDataSet(List);
    Grid = new TDBLookupGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 200, 150);
    Grid->SetKeyField("Code");
    Grid->SetListField("Name");
    Grid->SetListSource(ListSource);
  }
  // Runs even when an ASSERT has ended the test body early. The message loop then handles what the
  // deleted form left queued.
  void TearDown() override {
    delete Form;
    Application->ProcessMessages();
  }
  // The form has to be showing before the grid can take the focus. TypeKey names no target, so
  // tests that type call this first.
  void Focus() {
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  String Key() const { return KeyOf(Grid); }
  TForm* Form = nullptr;
  TMemDataSet* List = nullptr;
  TDataSource* ListSource = nullptr;
  TDBLookupGridEh* Grid = nullptr;
};

TEST_F(LookupGrid, ListRowsStayWithinOneToAHundredAndTheHeightSnapsToWholeRows) {
  Focus();
  ASSERT_EQ(Grid->Columns()->Count(), 1) << "one column, the list field's";
  EXPECT_EQ(Grid->Columns()->Items(0)->FieldName(), "Name");
  // Pairs of the row count asked for and the count kept: 0 is raised to 1, 150 is cut to 100, and
  // 5 is in range and stays.
  const std::pair<int, int> cases[] = {{0, 1}, {150, 100}, {5, 5}};
  int row = Grid->ListRowHeight();
  ASSERT_GT(row, 0);
  for (auto [set, expected] : cases) {
    Grid->SetListRows(set);
    EXPECT_EQ(Grid->ListRows(), expected) << set;
    EXPECT_EQ(Grid->Height(), Grid->FrameHeight() + expected * row) << set;
  }
  // A height between rows keeps the whole rows that fit.
  Grid->SetHeight(Grid->FrameHeight() + 3 * row + row / 2);
  // Three and a half rows were asked for. The half is dropped, and the height shrinks to match the
  // three rows kept.
  EXPECT_EQ(Grid->ListRows(), 3);
  EXPECT_EQ(Grid->Height(), Grid->FrameHeight() + 3 * row);
  // ListRows counts records only: with three of them and the special row showing, the grid is four
  // rows high.
  Grid->SpecRow()->SetVisible(true);
  Grid->SetListRows(3);
  EXPECT_EQ(Grid->Height(), Grid->FrameHeight() + 4 * row) << "the special row adds one row";
}

TEST_F(LookupGrid, TypedLettersSearchTheListFieldAndAPauseStartsANewSearch) {
  Focus();
  // The starting date does not matter, only the time that passes between letters.
  TDateTime t = EncodeDate(2026, 1, 5);
  // The clock reads t by reference, so adding to t moves the time the grid sees without any real
  // waiting.
  TClockOverride clock([&] { return t; });
  // TDateTime counts in days and a day has 86400000 ms, so 500 ms adds 500 / 86400000 of a day.
  auto after = [&](int ms) { t += ms / 86400000.0; };
  // PauseMs passes before the letter is typed; Key and Prefix are what the grid must hold after
  // it. The steps build on one another, so their order matters.
  struct TStep {
    int PauseMs;
    const char* Letter;
    const char* Key;
    const char* Prefix;
  };
  const TStep steps[] = {
      {0, "a", "01", "a"},      // Apple, the first beginning with a in any case
      {500, "b", "02", "ab"},   // abacus: the first with ab
      {500, "d", "03", "abd"},  // Abd
      {500, "x", "03", "abd"},  // nothing starts with abdx: the choice and the search stay
      {2100, "b", "04", "b"},   // after the pause the search starts again: Banana
  };
  for (const TStep& s : steps) {
    after(s.PauseMs);
    // Qt numbers its letter keys in a row from Key_A, so 'd' - 'a' = 3 gives Key_D.
    TypeKey(Qt::Key_A + (s.Letter[0] - 'a'), Qt::NoModifier, s.Letter);
    EXPECT_EQ(Key(), s.Key) << s.Letter;
    EXPECT_EQ(Grid->TypedPrefix(), s.Prefix) << s.Letter;
  }
  EXPECT_EQ(Grid->ChosenText(), "Banana");
  // The prefix is the single letter b at this point, so one Backspace empties it.
  TypeKey(Qt::Key_Backspace);
  EXPECT_EQ(Grid->TypedPrefix(), "");
  // The search text stops growing at 32 characters.
  for (int i = 0; i < 40; ++i) TypeKey(Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_LE(::Length(Grid->TypedPrefix()), 32);
}

TEST_F(LookupGrid, ArrowsMoveTheChoiceAndUpOnTheFirstRecordSelectsTheSpecialRow) {
  Grid->SpecRow()->SetVisible(true);
  Grid->SpecRow()->SetCellsText("（无）");
  // No record has the code 00, so reading that key back later can only mean the special row is
  // chosen.
  Grid->SpecRow()->SetValue(Variant("00"));
  // Starting on the second record, the first Up reaches 01 and the second leaves the records for
  // the special row.
  Grid->SetChosenKey(Variant("02"));
  Focus();
  EXPECT_FALSE(Grid->SpecRowSelected());
  TypeKey(Qt::Key_Up);
  EXPECT_EQ(Key(), "01");
  TypeKey(Qt::Key_Up);
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(Key(), "00");
  EXPECT_EQ(Grid->ChosenText(), "（无）");
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(Key(), "01") << "down from the special row starts at the first record";
  TypeKey(Qt::Key_End);
  EXPECT_EQ(Key(), "05");
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(Key(), "05") << "nothing below the last";
}

TEST_F(LookupGrid, AKeyNotInTheListSelectsTheSpecialRowOrShowsNoText) {
  Grid->SetChosenKey(Variant("99"));
  EXPECT_EQ(Grid->ChosenText(), "") << "no special row: no text, not the text of the record the list stands on";
  EXPECT_FALSE(Grid->KeyRowVisible());
  // The special row stands in for a missing key only while ShowIfNotInKeyList is on, as it is here
  // without being set.
  Grid->SpecRow()->SetVisible(true);
  Grid->SpecRow()->SetCellsText("未知");
  Grid->SetChosenKey(Variant("98"));
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->ChosenText(), "未知");
  Grid->SetChosenKey(Variant("04"));
  EXPECT_FALSE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->ChosenText(), "Banana");
  // Choosing a key also moves the current record of the list dataset, which anything else linked
  // to that dataset will see.
  EXPECT_EQ(List->FieldByName("Code")->AsString(), "04") << "the list stands on the key";
  // With this off, a missing key gives an empty text again although the special row is still
  // visible.
  Grid->SpecRow()->SetShowIfNotInKeyList(false);
  Grid->SetChosenKey(Variant("97"));
  EXPECT_FALSE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->ChosenText(), "");
}

TEST_F(LookupGrid, TheChoiceIsWrittenIntoTheDataFieldAndFollowsIt) {
  auto* data = new TMemDataSet(Form);
  data->FieldDefs()->Add("Id", ftInteger);
  data->FieldDefs()->Add("Code", ftString, 10);
  data->AddRow({Variant(1), Variant("03")});
  // The second record has a Null code, to show that moving to it clears the choice instead of
  // keeping 03.
  data->AddRow({Variant(2), Null()});
  data->Open();
  auto* source = new TDataSource(Form);
  source->SetDataSet(data);
  Grid->SetDataSource(source);
  Grid->SetDataField("Code");
  EXPECT_EQ(Key(), "03");
  EXPECT_EQ(Grid->ChosenText(), "Abd");
  data->Next();
  EXPECT_EQ(Key(), "null");
  // Back to the record with code 03, so that Down has a choice to move on from: 03 to 04.
  data->First();
  Focus();
  TypeKey(Qt::Key_Down);
  // The arrow key alone put the dataset into edit mode. The change is pending, not posted, which
  // is why Cancel can undo it.
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_EQ(data->FieldByName("Code")->AsString(), "04");
  EXPECT_EQ(Key(), "04") << "the key came back from the field";
  // Cancel brings the field back to 03, the value the read-only check below expects to survive
  // another Down.
  data->Cancel();
  Grid->SetReadOnly(true);
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(Key(), "03") << "a read-only grid changes nothing";
}

TEST_F(LookupGrid, LinkingTheListToTheDataSourceAndUnknownListFieldsAreErrors) {
  // The error messages begin with the component's name, so the grid needs a known one.
  static_cast<TComponent*>(Grid)->SetName("lg");
  try {
    Grid->SetListField("Name;Nope");
    // Reached only if nothing was thrown. FAIL returns from the test and does not throw, so the
    // catch below cannot swallow it.
    FAIL();
  } catch (const EDatabaseError& e) {
    // The message quotes the whole field list as given, not just the unknown name in it.
    EXPECT_EQ(String(e.what()), "lg: 找不到字段“Name;Nope”");
  }
  Grid->SetListField("Name");
  try {
    // The list's own source is used as the data source, so choosing a key would move the very
    // dataset the key is read from. Either of the two calls may raise the error.
    Grid->SetDataSource(ListSource);
    Grid->SetDataField("Code");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(String(e.what()), "lg: 不允许循环的数据链接");
  }
}

TEST_F(LookupGrid, ALookupFieldDefinesTheListAndItsSettingsAreThenRefused) {
  auto* data = new TMemDataSet(Form);
  data->FieldDefs()->Add("Code", ftString, 10);
  data->AddRow({Variant("05")});
  auto* code = new TStringField(Form);
  code->SetFieldName("Code");
  code->SetDataSet(data);
  // The lookup field has no entry in FieldDefs and gets its value through the key: Code 05 in data
  // finds Code 05 in List, whose Name is abc.
  auto* name = new TStringField(Form);
  name->SetFieldName("NameOf");
  name->SetFieldKind(fkLookup);
  name->SetKeyFields("Code");
  name->SetLookupDataSet(List);
  name->SetLookupKeyFields("Code");
  name->SetLookupResultField("Name");
  name->SetDataSet(data);
  data->Open();
  auto* source = new TDataSource(Form);
  source->SetDataSet(data);
  // A fresh grid is used because the fixture's one already has its own key field and list source.
  auto* lg = new TDBLookupGridEh(Form);
  lg->SetParent(Form);
  lg->SetDataSource(source);
  lg->SetDataField("NameOf");
  EXPECT_TRUE(lg->LookupMode());
  // The master field is the one in data that holds the key, while KeyField below is the matching
  // field in the list. Both happen to be called Code.
  EXPECT_EQ(lg->MasterFieldNames(), "Code");
  EXPECT_EQ(lg->KeyField(), "Code");
  EXPECT_EQ(lg->ChosenText(), "abc");
  // The lookup field already supplies these settings, so setting them by hand raises an error
  // instead of overriding it.
  EXPECT_THROW(lg->SetKeyField("Name"), EDatabaseError);
  EXPECT_THROW(lg->SetListSource(ListSource), EDatabaseError);
}

TEST_F(LookupGrid, ThePopUpTracksTheMouseAndClosesOnRelease) {
  auto* popup = new TPopupDataGridEh(Form);
  popup->SetKeyField("Code");
  popup->SetListField("Name");
  popup->SetListSource(ListSource);
  popup->SetBounds(100, 100, 200, 10);
  popup->SetListRows(5);
  std::vector<bool> closes;
  int userChoices = 0;
  // Both handlers refer to locals of this test, while the popup lives until TearDown deletes the
  // form.
  popup->OnListCloseUp = TListCloseUpEventEh::Lambda([&](TObject*, bool A) { closes.push_back(A); });
  popup->OnUserKeyChoice = TNotifyEvent::Lambda([&](TObject*) { ++userChoices; });
  Form->Show();
  ShowPopupAt(popup, 100, 100, Form, [] {});
  Application->ProcessMessages();
  int row = popup->ListRowHeight();
  // Two and a half row heights down is the middle of the third row, hence 03. Moving alone changes
  // the choice, with no button pressed.
  guitest::Move(popup, {20, 2 * row + row / 2});
  EXPECT_EQ(KeyOf(popup), "03") << "the record under the pointer";
  EXPECT_GE(userChoices, 1);
  // Half a row down is the middle of the first row. The click includes the release that closes the
  // list.
  guitest::Click(popup, {20, row / 2});
  EXPECT_EQ(KeyOf(popup), "01");
  // Exactly one close must be reported, and the check has to stop the test before closes[0] is
  // read.
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_TRUE(closes[0]);
  // The popup cannot take the focus, so the keyboard stays with the control that opened it.
  EXPECT_FALSE(popup->CanFocus());
  HidePopup(popup);
}

// ================================================================ the in-cell editor's drop-down

// Orders whose city is looked up by code in a list of three cities.
class LookupDropDown : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridTestApplication();
    Form = new TForm(Application);
    Form->SetBounds(40, 40, 400, 200);
    Cities = new TMemDataSet(Form);
    Cities->FieldDefs()->Add("Code", ftString, 10);
    Cities->FieldDefs()->Add("Name", ftWideString, 20);
    for (auto [code, name] : std::vector<std::pair<const char*, const char*>>{
             {"01", "北京"}, {"02", "上海"}, {"03", "广州"}})
      Cities->AddRow({Variant(code), Variant(String(name))});
    Cities->Open();
    Build(Cities);
  }
  // Takes the list as a parameter so a test can build the orders again over another dataset. A
  // second call replaces the member pointers, and the earlier Orders stays with the form until
  // TearDown.
  void Build(TDataSet* List) {
    Orders = new TMemDataSet(Form);
    Orders->FieldDefs()->Add("OrderNo", ftInteger);
    Orders->FieldDefs()->Add("CityCode", ftString, 10);
    Orders->AddRow({Variant(1), Variant("01")});
    // The fields are created by hand before Orders opens, because CityName is a lookup field and
    // has no entry in FieldDefs.
    AddField(new TIntegerField(Form), "OrderNo", fkData);
    CityCode = AddField(new TStringField(Form), "CityCode", fkData);
    CityName = AddField(new TWideStringField(Form), "CityName", fkLookup);
    CityName->SetKeyFields("CityCode");
    CityName->SetLookupDataSet(List);
    CityName->SetLookupKeyFields("Code");
    CityName->SetLookupResultField("Name");
    Orders->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Orders);
    Grid = new TDBGridEh(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 380, 160);
    // The only column shows the looked-up name, so the in-cell editor opens on the lookup field
    // while the code itself stays out of sight.
    Grid->Columns()->AddColumn()->SetFieldName("CityName");
    Grid->SetDataSource(source);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    Application->ProcessMessages();
  }
  // Attaches the field to Orders, which must therefore exist already, and returns it so that the
  // lookup settings can follow.
  TField* AddField(TField* F, const char* Name, TFieldKind Kind) {
    F->SetFieldName(Name);
    F->SetFieldKind(Kind);
    F->SetDataSet(Orders);
    return F;
  }
  // F2 opens the in-cell editor and Alt+Down asks it to drop its list. Whether the list really
  // opened is left to the caller, since one test expects that it does not.
  TDBGridInplaceEdit* Open() {
    Grid->SetFocus();
    Application->ProcessMessages();
    TypeKey(Qt::Key_F2);
    auto* ed = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
    EXPECT_TRUE(ed && ed->Visible());
    // EXPECT does not stop the function, and gtest's ASSERT cannot be used in one that returns a
    // value, so a missing editor is handed back as null for the caller to check.
    if (!ed) return nullptr;
    TypeKey(Qt::Key_Down, Qt::AltModifier);
    return ed;
  }
  TForm* Form = nullptr;
  TMemDataSet *Cities = nullptr, *Orders = nullptr;
  TField *CityCode = nullptr, *CityName = nullptr;
  TDBGridEh* Grid = nullptr;
};

TEST_F(LookupDropDown, AShortListShowsItsRowsAndEnterWritesTheChosenKey) {
  TDBGridInplaceEdit* ed = Open();
  ASSERT_TRUE(ed);
  ASSERT_TRUE(ed->ListVisible());
  TPopupDataGridEh* list = ed->LookupGrid();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ListRows(), 3) << "3 records, 7 rows asked for";
  EXPECT_EQ(list->ChosenText(), "北京");
  EXPECT_GE(list->Width(), ed->Width());
  TypeKey(Qt::Key_Down);
  // Only the editor's text has changed so far; the code is written on Enter.
  EXPECT_EQ(ed->Text(), "上海") << "the editor follows the list";
  TypeKey(Qt::Key_Down);
  TypeKey(Qt::Key_Return);
  EXPECT_FALSE(ed->ListVisible());
  // Two Downs went from 01 to 03. The key goes into CityCode, and the name shown is looked up from
  // it.
  EXPECT_EQ(CityCode->AsString(), "03");
  EXPECT_EQ(ed->Text(), "广州");
  EXPECT_EQ(ed->SelText(), "广州");
}

TEST_F(LookupDropDown, EscapePutsTheEditorTextBack) {
  TDBGridInplaceEdit* ed = Open();
  ASSERT_TRUE(ed && ed->ListVisible());
  TypeKey(Qt::Key_Down);
  EXPECT_EQ(ed->Text(), "上海");
  TypeKey(Qt::Key_Escape);
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->Text(), "北京");
  // Moving in the list wrote nothing, so only the editor's text had to be put back.
  EXPECT_EQ(CityCode->AsString(), "01");
}

TEST_F(LookupDropDown, ARefusedKeyLeavesTheFieldsTextAndABlankAndReportsTheError) {
  // The handler sits on CityCode, not on the lookup field, because that is where the chosen key is
  // written. Throwing from it keeps the new value out, so the code stays 01.
  CityCode->SetOnValidate(TFieldNotifyEvent::Lambda([](TField* F) {
    if (F->AsString() == "03") throw EDatabaseError("no deliveries there");
  }));
  TDBGridInplaceEdit* ed = Open();
  ASSERT_TRUE(ed && ed->ListVisible());
  // Ctrl+End jumps to the last record, 03, the one code the handler refuses.
  TypeKey(Qt::Key_End, Qt::ControlModifier);
  // Must exist before Enter is pressed, so that the error box is recorded.
  guitest::TBoxRecorder boxes;
  TypeKey(Qt::Key_Return);
  ASSERT_EQ(boxes.Calls.size(), 1u);
  // The handler's text has no full stop; one is added when the error is shown.
  EXPECT_EQ(boxes.Calls[0].Text, "no deliveries there.");
  EXPECT_EQ(ed->Text(), "北京 ");
  EXPECT_EQ(CityCode->AsString(), "01");
}

TEST_F(LookupDropDown, TheListComesFromADatabaseFile) {
  TempFolder dir;
  String file = dir / "cities.db";
  CreateDatabaseFromScript(file, "CREATE TABLE Cities (Code TEXT(10), Name TEXT(20));\n"
                                 "INSERT INTO Cities (Code, Name) VALUES ('01', '北京');\n"
                                 "INSERT INTO Cities (Code, Name) VALUES ('02', '上海');\n");
  // The order fixes 01 as the first record, so a single Down lands on 02.
  auto* list = FileQuery(Form, file, "select Code, Name from Cities order by Code");
  list->Open();
  // SetUp already built a grid over the in-memory cities. It goes first, because Build puts a new
  // one in the same place and overwrites the pointer.
  delete Grid;
  Build(list);
  TDBGridInplaceEdit* ed = Open();
  ASSERT_TRUE(ed && ed->ListVisible());
  // Two rows, not three, shows that the list comes from the file and not from Cities.
  EXPECT_EQ(ed->LookupGrid()->ListRows(), 2);
  TypeKey(Qt::Key_Down);
  TypeKey(Qt::Key_Return);
  EXPECT_EQ(CityCode->AsString(), "02");
  EXPECT_EQ(ed->Text(), "上海");
}

TEST_F(LookupDropDown, ALookupColumnWithoutAListOpensNothing) {
  // Orders was opened in SetUp, so it is closed while the field's lookup dataset is taken away.
  Orders->Close();
  CityName->SetLookupDataSet(nullptr);
  Orders->Open();
  TDBGridInplaceEdit* ed = Open();
  // The in-cell editor itself still opens; only Alt+Down has no effect, and no list grid is
  // created.
  ASSERT_TRUE(ed);
  EXPECT_FALSE(ed->ListVisible());
  EXPECT_EQ(ed->LookupGrid(), nullptr);
}

}  // namespace
