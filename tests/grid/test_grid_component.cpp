// The grid component: options and their base-grid translation, the edit hooks with the
// write-back by column kind, and its lifecycle (deferred layout, layouts, removal, scaling).
#include "TreeMemTable.h"
#include "DBGridFixture.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"

// Root of the layouts these tests write and read. The layout text further down names the class, so
// a new name has to be carried over there.
class TGridHostForm : public TForm {
  KELM_CLASS(TGridHostForm, TForm)
public:
  using TForm::TForm;
};

namespace {

// ---------------------------------------------------------------- options

using OptionsTest = DBGridFixture;

// Row selection wins over the always shown editor even when both are asked for in one call. The
// base grid has a set of the same name, which the derived one hides, so the qualified call is
// needed to see what was passed down.
TEST_F(OptionsTest, RowSelectDropsEditingAndTheAlwaysShownEditor) {
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgAlwaysShowEditor, dgRowSelect});
  EXPECT_TRUE(Grid->Options().Contains(dgRowSelect));
  EXPECT_FALSE(Grid->Options().Contains(dgEditing));
  EXPECT_FALSE(Grid->Options().Contains(dgAlwaysShowEditor));
  EXPECT_TRUE(Grid->TCustomGrid::Options().Contains(goRowSelect));
  EXPECT_FALSE(Grid->TCustomGrid::Options().Contains(goEditing));
}

// An option is taken out first and put back afterwards. Checking it just when set would also pass
// if the base options were on regardless. The product of two sets is their intersection: empty
// means that none of the base options is left, equal to Base means that all of them are there.
TEST_F(OptionsTest, EachOptionGivesItsBaseGridOptions) {
  struct {
    TDBGridOption Option;
    TGridOptions Base;
  } cases[] = {{dgColLines, {goFixedVertLine, goVertLine}},
               {dgRowLines, {goFixedHorzLine, goHorzLine}},
               {dgColumnResize, {goColSizing, goColMoving}},
               {dgTabs, {goTabs}},
               {dgEditing, {goEditing}}};
  for (auto& c : cases) {
    Grid->SetOptions(Grid->Options() - c.Option);
    EXPECT_TRUE((Grid->TCustomGrid::Options() * c.Base).Empty()) << int(c.Option);
    Grid->SetOptions(Grid->Options() + c.Option);
    EXPECT_EQ(Grid->TCustomGrid::Options() * c.Base, c.Base) << int(c.Option);
  }
  // Row sizing has its own property and is not reached through the options above.
  Grid->SetRowSizingAllowed(true);
  EXPECT_TRUE(Grid->TCustomGrid::Options().Contains(goRowSizing));
  // The indicator and the title row are the fixed column and row.
  EXPECT_EQ(Grid->FixedCols(), 1);
  EXPECT_EQ(Grid->FixedRows(), 1);
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgIndicator, dgTitles});
  EXPECT_EQ(Grid->FixedCols(), 0);
  EXPECT_EQ(Grid->FixedRows(), 0);
}

// Bookmarks collected under multi-selection would otherwise stay selected in a grid that no longer
// allows more than one row.
TEST_F(OptionsTest, ClearingMultiSelectClearsTheSelection) {
  Grid->SetOptions(Grid->Options() + dgMultiSelect);
  Select({1, 4});
  ASSERT_EQ(Grid->SelectedRows()->Count(), 2);
  Grid->SetOptions(Grid->Options() - dgMultiSelect);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
}

TEST_F(OptionsTest, ClearingMultiSortMarkingKeepsOnlyTheFirstMarker) {
  TColumnEh* a = AddColumn("Code");
  TColumnEh* b = AddColumn("Amount");
  TColumnEh* c = AddColumn("Qty");
  Grid->SetOptionsEh(Grid->OptionsEh() + dghMultiSortMarking);
  // The markers are set in the order Amount, Qty, Code, which differs from the column order. The
  // survivor is Amount, so "first" means the column marked first and not the leftmost one.
  b->Title()->SetSortMarker(smDownEh);
  c->Title()->SetSortMarker(smUpEh);
  a->Title()->SetSortMarker(smDownEh);
  ASSERT_EQ(Grid->SortMarkedColumns()->Count(), 3);
  Grid->SetOptionsEh(Grid->OptionsEh() - dghMultiSortMarking);
  EXPECT_EQ(b->Title()->SortMarker(), smDownEh);
  EXPECT_EQ(c->Title()->SortMarker(), smNoneEh);
  EXPECT_EQ(a->Title()->SortMarker(), smNoneEh);
}

TEST_F(OptionsTest, RowColoursFollowTheGridUntilAssignedEvenWithItsOwnColour) {
  EXPECT_EQ(Grid->EvenRowColor(), clWindow);
  Grid->SetColor(clYellow);
  EXPECT_EQ(Grid->EvenRowColor(), clYellow);
  EXPECT_EQ(Grid->OddRowColor(), clYellow);
  // Assigning the colour the grid already has must still count as an assignment. If equal colours
  // were taken as "not assigned", the even rows would turn aqua with the grid three lines below.
  Grid->SetEvenRowColor(Grid->Color());
  EXPECT_TRUE(Grid->EvenRowColorAssigned());
  EXPECT_FALSE(Grid->OddRowColorAssigned());
  Grid->SetColor(clAqua);
  EXPECT_EQ(Grid->EvenRowColor(), clYellow);
  EXPECT_EQ(Grid->OddRowColor(), clAqua);
  // The layout has to keep the same distinction: the assigned colour is written, while the one
  // that follows the grid is left out and so goes on following it after loading.
  String text = WriteComponentToText(Grid);
  EXPECT_NE(text.find("EvenRowColor = clYellow"), String::npos) << text;
  EXPECT_EQ(text.find("OddRowColor"), String::npos) << text;
}

// The two kinds of setter differ: a negative footer row count leaves the old 2 in place, whereas a
// negative row height or line count is stored as 0.
TEST_F(OptionsTest, NegativeCountsAreIgnoredOrStoredAsZero) {
  Grid->SetFooterRowCount(2);
  Grid->SetFooterRowCount(-1);
  EXPECT_EQ(Grid->FooterRowCount(), 2);
  Grid->SetRowHeight(-5);
  Grid->SetRowLines(-2);
  EXPECT_EQ(Grid->RowHeight(), 0);
  EXPECT_EQ(Grid->RowLines(), 0);
}

// ---------------------------------------------------------------- editing and write-back

class WriteBackTest : public DBGridFixture {
protected:
  TColumnEh* Flag = nullptr;
  void SetUp() override {
    DBGridFixture::SetUp();
    {
      // The lock spans the inner block, so the layout is settled at its closing brace, before the
      // lines below select a cell and move the focus. Keys and pick texts pair up by position:
      // "01" with "A", "02" with "B".
      TDBGridEhLayoutLock lock(Grid);
      AddColumn("Code");
      Flag = AddColumn("Flag");
      Flag->KeyList()->Add("01");
      Flag->KeyList()->Add("02");
      Flag->PickList()->Add("A");
      Flag->PickList()->Add("B");
    }
    DS->First();
    Grid->SetSelectedIndex(1);
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  // Types a new text over the current cell's editor and posts the record.
  void TypeAndPost(const String& Text) {
    Grid->Perform(WM_KEYDOWN, VK_F2, 0);
    TInplaceEdit* ed = Grid->InplaceEditor();
    // A failed ASSERT leaves just this helper, and the calling test runs on with the old value in
    // the field.
    ASSERT_NE(ed, nullptr);
    ASSERT_TRUE(ed->Visible());
    // With all text selected, the first character typed replaces what the cell held; otherwise the
    // new text would be added to the old.
    ed->SelectAll();
    for (char ch : Text) ed->Perform(WM_CHAR, Char(ch), 0);
    Application->ProcessMessages();
    DS->Post();
  }
  // Returns the variant and not a string, so that a test can tell null from an empty text.
  Variant FlagValue() { return DS->FieldByName("Flag")->Value(); }
};

TEST_F(WriteBackTest, AKeyListColumnStoresTheKeyOfThePickedText) {
  TypeAndPost("B");
  EXPECT_EQ(FlagValue(), Variant(String("02")));
  // With no handler for new texts, "C" is turned away and the editor keeps "B", so posting stores
  // "02" once more. Deleting the whole text is allowed and stores null, not an empty string.
  TypeAndPost("C");
  EXPECT_EQ(FlagValue(), Variant(String("02"))) << "a character no pick text starts with is not typed";
  Grid->Perform(WM_KEYDOWN, VK_F2, 0);
  Grid->InplaceEditor()->SelectAll();
  Grid->InplaceEditor()->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "");
  DS->Post();
  EXPECT_TRUE(VarIsNull(FlagValue())) << "an emptied key-list cell";
}

TEST_F(WriteBackTest, TextAddedByNotInListIsLookedUpAgainAndStored) {
  std::vector<String> asked;
  // With this handler set, the column accepts a text outside the list. The text and its key go in
  // at the same position of both lists, because the second lookup finds the text in one and takes
  // the key from the other: "C" is third, so "03" is stored.
  Flag->OnNotInList = TNotInListEventEh::Lambda([&](TObject*, const String& text, bool& recheck) {
    asked.push_back(text);
    Flag->PickList()->Add(text);
    Flag->KeyList()->Add("03");
    recheck = true;
  });
  TypeAndPost("C");
  EXPECT_EQ(asked, (std::vector<String>{"C"}));
  EXPECT_EQ(FlagValue(), Variant(String("03")));
  // Without the recheck the value stays empty.
  Flag->OnNotInList = TNotInListEventEh::Lambda([](TObject*, const String&, bool& recheck) { recheck = false; });
  // The cell held "03" from the first part. An unknown text that is not looked up again replaces
  // it with null and does not leave the old key in place.
  TypeAndPost("D");
  EXPECT_TRUE(VarIsNull(FlagValue()));
}

TEST_F(WriteBackTest, TheEditorShowsThePickTextOfTheStoredKey) {
  DS->Edit();
  DS->FieldByName("Flag")->SetAsString("02");
  DS->Post();
  // These calls take the grid's own column and row, which count the indicator and the title. The
  // field holds "02", yet the editor has to offer "B", since that is the text the user picks from.
  EXPECT_EQ(Grid->GetEditText(Grid->Col(), Grid->Row()), "B");
  EXPECT_EQ(Grid->EditText(), "B");
  // For an edit control 0 means no limit, so the length of a pick text is not capped.
  EXPECT_EQ(Grid->GetEditLimit(), 0);
}

TEST_F(WriteBackTest, APickListColumnStoresTheTextAndAsksAboutNewOnes) {
  // Without keys the column stores the pick text itself. A text outside the list is then asked
  // about once but stored even though the handler leaves the recheck flag alone; with a key list
  // the same answer would end in null.
  Flag->KeyList()->Clear();
  int asked = 0;
  Flag->OnNotInList = TNotInListEventEh::Lambda([&](TObject*, const String&, bool&) { ++asked; });
  TypeAndPost("A");
  EXPECT_EQ(FlagValue(), Variant(String("A")));
  EXPECT_EQ(asked, 0);
  TypeAndPost("Z");
  EXPECT_EQ(FlagValue(), Variant(String("Z")));
  EXPECT_EQ(asked, 1);
}

// A check box has no text to type. F2 must therefore neither show the editor nor put the dataset
// into edit mode. The in-place editor may not exist at all at this point, hence the test for null
// before its visibility is asked.
TEST_F(WriteBackTest, ACheckBoxColumnRefusesModificationAndTheEditor) {
  Flag->SetCheckboxes(true);
  Grid->SetSelectedIndex(1);
  EXPECT_FALSE(Grid->CanEditModify());
  EXPECT_FALSE(Grid->CanEditShow());
  Grid->Perform(WM_KEYDOWN, VK_F2, 0);
  EXPECT_FALSE(Grid->InplaceEditor() && Grid->InplaceEditor()->Visible());
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(WriteBackTest, ABlobIsEditableOnlyAsAMemoShownAsText) {
  TColumnEh* note = nullptr;
  {
    TDBGridEhLayoutLock lock(Grid);
    note = AddColumn("Note");
  }
  Grid->SetSelectedIndex(note->Index());
  EXPECT_FALSE(Grid->CanEditModify());
  Grid->SetDrawMemoText(true);
  // The question has a side effect: a yes puts the dataset into edit mode and marks the link as
  // modified. The test must cancel at its end, or the record would stay in edit.
  EXPECT_TRUE(Grid->CanEditModify());
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_TRUE(Grid->DataLink()->Modified());
  DS->Cancel();
}

TEST_F(WriteBackTest, AReadOnlyGridAcceptsNoEdit) {
  Grid->SetSelectedIndex(0);
  Grid->SetReadOnly(true);
  EXPECT_FALSE(Grid->CanEditModify());
  Grid->SetReadOnly(false);
  EXPECT_TRUE(Grid->CanEditModify());
  // Ends the edit that the successful check just above began, before the data source is taken
  // away.
  DS->Cancel();
  // Without a data source nothing is editable.
  Grid->SetDataSource(nullptr);
  EXPECT_FALSE(Grid->CanEditModify());
}

// ---------------------------------------------------------------- lifecycle

using LifecycleTest = DBGridFixture;

// Two counters are followed: DeferredMessages for the queued messages that got handled and Passes
// for the layouts run. Three requests make one of each. A direct rebuild adds a pass but no
// message, because it removes the queued one.
TEST_F(LifecycleTest, DeferredRequestsQueueOneMessageAndRunOnePass) {
  int passes = Grid->Passes;
  Grid->DeferLayout();
  Grid->DeferLayout();
  Grid->DeferLayout();
  Application->ProcessMessages();
  EXPECT_EQ(Grid->DeferredMessages, 1);
  EXPECT_EQ(Grid->Passes, passes + 1);
  // A pass that runs first takes the queued request away.
  Grid->DeferLayout();
  Grid->RebuildLayout();
  Application->ProcessMessages();
  EXPECT_EQ(Grid->DeferredMessages, 1);
  EXPECT_EQ(Grid->Passes, passes + 2);
  // Under a lock the request is posted again instead of run.
  Grid->BeginLayout();
  Grid->Perform(WM_DEFERREDLAYOUT);
  TMsg m;
  // PM_NOREMOVE looks at the queue without taking the message out, so the check itself does not
  // disturb what EndLayout finds. Unlocking then runs the third pass and removes the message that
  // had been posted again.
  EXPECT_TRUE(PeekMessage(m, Grid->Handle(), WM_DEFERREDLAYOUT, WM_DEFERREDLAYOUT, PM_NOREMOVE));
  Grid->EndLayout();
  EXPECT_FALSE(PeekMessage(m, Grid->Handle(), WM_DEFERREDLAYOUT, WM_DEFERREDLAYOUT, PM_NOREMOVE));
  EXPECT_EQ(Grid->Passes, passes + 3);
}

// The pass has to wait until the new column is complete. Two grid columns are expected, the
// indicator and the new one, and the width of the second must already equal the column's own.
TEST_F(LifecycleTest, AddingAColumnRunsOnePassOnTheWholeColumn) {
  int passes = Grid->Passes;
  TColumnEh* c = Grid->Columns()->AddColumn();
  EXPECT_EQ(Grid->Passes, passes + 1);
  EXPECT_EQ(Grid->ColCount(), 2);
  EXPECT_EQ(Grid->ColWidths(1), c->Width());
}

TEST_F(LifecycleTest, AFreedDataSourceLeavesTheGridWithout) {
  AddColumn("Code");
  delete Source;
  // The fixture's pointer is cleared because the object behind it is gone.
  Source = nullptr;
  EXPECT_EQ(Grid->DataSource(), nullptr);
  EXPECT_FALSE(Grid->DataLink()->Active());
  EXPECT_EQ(Grid->DataLink()->FieldCount(), 0);
}

// Closing destroys the default fields, so a column that kept its pointer would hold a dead one.
// Reopening makes new field objects, and for this reason the checks ask the dataset for the field
// again and do not compare with one saved earlier.
TEST_F(LifecycleTest, CloseAndReopenUnbindAndRebindTheFields) {
  {
    TDBGridEhLayoutLock lock(Grid);
    AddColumn("Code");
    AddColumn("Amount");
  }
  TColumnEh* amount = Grid->Columns()->Items(1);
  EXPECT_EQ(amount->Field(), DS->FieldByName("Amount"));
  DS->Close();
  EXPECT_EQ(amount->Field(), nullptr);
  EXPECT_EQ(Grid->DataLink()->FieldCount(), 0);
  DS->Open();
  EXPECT_EQ(amount->Field(), DS->FieldByName("Amount"));
  EXPECT_EQ(Grid->DataLink()->FieldAt(1), DS->FieldByName("Amount"));
}

// Rounding each width alone would give 17 three times, 51 in all, while 75 * 2 / 3 is 50. Scaling
// the running totals 25, 50 and 75 gives 17, 33 and 50, and their differences are the expected 17,
// 16 and 17.
TEST_F(LifecycleTest, ScalingTwoThirdsKeepsTheTotalOfTheWidths) {
  {
    TDBGridEhLayoutLock lock(Grid);
    for (const char* f : {"Code", "Amount", "Qty"}) AddColumn(f)->SetWidth(25);
  }
  Grid->ChangeScale(2, 3);
  std::vector<int> w;
  for (int i = 0; i < 3; ++i) w.push_back(Grid->Columns()->Items(i)->Width());
  EXPECT_EQ(w, (std::vector<int>{17, 16, 17}));
  EXPECT_EQ(Grid->ColWidths(2), 16) << "the grid columns follow";
}

TEST_F(LifecycleTest, AHiddenColumnTakesNoWidthAndYieldsTheCurrentCell) {
  {
    TDBGridEhLayoutLock lock(Grid);
    AddColumn("Code");
    AddColumn("Amount");
    AddColumn("Qty");
  }
  Grid->SetSelectedIndex(1);
  // The column with index 1 is grid column 2, since the indicator takes 0. Hiding it does not
  // renumber the others: the third column still answers as grid column 3 below.
  Grid->Columns()->Items(1)->SetVisible(false);
  EXPECT_EQ(Grid->ColWidths(2), -1) << "with column lines: -1, so the line goes too";
  EXPECT_EQ(Grid->SelectedIndex(), 0) << "the first visible column becomes current";
  Grid->SetOptions(Grid->Options() - dgColLines);
  EXPECT_EQ(Grid->ColWidths(2), 0);
  Grid->Columns()->Items(2)->SetWidth(40);
  EXPECT_EQ(Grid->ColWidths(3), 40);
}

TEST_F(LifecycleTest, UnderAutoFitAWidthChangeRescalesTheInitialWidths) {
  {
    TDBGridEhLayoutLock lock(Grid);
    AddColumn("Code")->SetWidth(100);
    AddColumn("Amount")->SetWidth(100);
  }
  TColumnEh* a = Grid->Columns()->Items(0);
  TColumnEh* b = Grid->Columns()->Items(1);
  Grid->SetAutoFitColWidths(true);
  EXPECT_EQ(a->InitialWidth(), 100) << "switching auto-fit on takes the widths as the shares";
  // Under auto-fit the initial widths are shares and not pixels. Both are set to 50, so that the
  // total of 100, which the change must keep, is easy to follow.
  a->SetInitialWidth(50);
  b->SetInitialWidth(50);
  int shown = Grid->ColWidths(Grid->DataToRawColumn(0));  // what the fit gave the grid column
  ASSERT_GT(shown, 0);
  // The share grows in the ratio of the new width to the shown one. If 180 were shown, the new
  // width would be 270, the share 50 * 270 / 180 = 75, and the neighbour would be left with 25.
  a->SetWidth(shown * 3 / 2);
  EXPECT_EQ(a->InitialWidth(), MulDiv(50, shown * 3 / 2, shown));
  EXPECT_EQ(b->InitialWidth(), 100 - a->InitialWidth()) << "the neighbour gives what the column took";
}

TEST_F(LifecycleTest, ALayoutGridOnAnotherFormsSourceLoadsAndWritesBackEqual) {
  auto* other = new TForm(Application);
  static_cast<TComponent*>(other)->SetName("DataForm");
  // The source belongs to the other form and dies with it, which the end of the test relies on.
  // The form is registered before the layout is read, so that the name "DataForm.SrcPact" can be
  // resolved across forms.
  auto* src = new TDataSource(other);
  src->SetName("SrcPact");
  src->SetDataSet(DS);
  RegisterRoot(other);
  const char* text =
      "object Host: TGridHostForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Width = 400\n"
      "  Height = 300\n"
      "  object Grid1: TDBGridEh\n"
      "    Left = 0\n"
      "    Top = 0\n"
      "    Width = 380\n"
      "    Height = 260\n"
      "    DataSource = DataForm.SrcPact\n"
      "    FooterRowCount = 1\n"
      "    SumList.Active = True\n"
      "    UseMultiTitle = True\n"
      "    Columns = <\n"
      "      item\n"
      "        FieldName = 'Code'\n"
      "        Title.Caption = '合同|编号'\n"
      "        Title.SortIndex = 2000000000\n"
      "        Title.SortMarker = smDownEh\n"
      "      end\n"
      "      item\n"
      "        FieldName = 'Amount'\n"
      "        Footer.ValueType = fvtSum\n"
      "        Title.Caption = '合同|金额'\n"
      "        Width = 90\n"
      "      end>\n"
      "  end\n"
      "end\n";
  auto* host = new TGridHostForm(Application);
  ReadComponentFromText(host, text);
  auto* g = dynamic_cast<TDBGridEh*>(host->FindComponent("Grid1"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->DataSource(), src);
  ASSERT_EQ(g->Columns()->Count(), 2);
  EXPECT_EQ(g->Columns()->Items(1)->Title()->Caption(), "合同|金额");
  EXPECT_EQ(g->Columns()->Items(1)->Field(), DS->FieldByName("Amount"));
  EXPECT_TRUE(g->SumList()->Active());
  EXPECT_EQ(g->GetFooterText(0, g->Columns()->Items(1)), "78") << "1 + 2 + ... + 12";
  ASSERT_EQ(g->SortMarkedColumns()->Count(), 1) << "a huge stored sort index loads at once";
  EXPECT_EQ(g->ColCount(), 3);
  String written = WriteComponentToText(host);
  delete host;
  auto* again = new TGridHostForm(Application);
  ReadComponentFromText(again, written);
  // The comparison is between two written texts and not with the one typed above, because the
  // writer may order or add properties differently. What it wrote once must load and come out
  // unchanged.
  EXPECT_EQ(WriteComponentToText(again), written);
  EXPECT_NE(written.find("Columns = <"), String::npos);
  EXPECT_NE(written.find("DataSource = DataForm.SrcPact"), String::npos) << written;
  // The source's form goes first: the grid is left without it.
  g = dynamic_cast<TDBGridEh*>(again->FindComponent("Grid1"));
  delete other;
  EXPECT_EQ(g->DataSource(), nullptr);
  EXPECT_FALSE(g->SumList()->DataSet());
  delete again;
}

// The grid has no columns of its own yet. If those derived from the dataset were written, loading
// the layout would turn them into fixed ones that no longer follow the fields.
TEST_F(LifecycleTest, GeneratedColumnsAreNotWritten) {
  String text = WriteComponentToText(Grid);
  EXPECT_EQ(text.find("Columns"), String::npos) << text;
  AddColumn("Code");
  text = WriteComponentToText(Grid);
  EXPECT_NE(text.find("Columns = <"), String::npos) << text;
}

TEST_F(LifecycleTest, FieldsFreedWhileControlsAreOffAreUnboundAndLaidOutLater) {
  AddColumn("Code");
  TColumnEh* amount = AddColumn("Amount");
  ASSERT_EQ(amount->Field(), DS->FieldByName("Amount"));
  int deferred = Grid->DeferredMessages;
  // With controls disabled the grid may not lay itself out, but the fields still go when the
  // dataset closes. The columns must let go of them at once and leave the layout for later, with
  // no layout or update lock still held.
  DS->DisableControls();
  DS->Close();  // frees the default fields
  EXPECT_EQ(amount->Field(), nullptr);
  EXPECT_EQ(Grid->LayoutLockCount(), 0);
  EXPECT_EQ(Grid->Columns()->UpdateLockCount(), 0);
  TMsg m;
  EXPECT_TRUE(PeekMessage(m, Grid->Handle(), WM_DEFERREDLAYOUT, WM_DEFERREDLAYOUT, PM_NOREMOVE));
  DS->Open();
  // Taken after the reopening, so that the pass looked for below is the one EnableControls causes.
  int passes = Grid->Passes;
  DS->EnableControls();
  // The controls coming back take the new layout at once, so the queued request goes unused.
  EXPECT_GT(Grid->Passes, passes);
  EXPECT_EQ(amount->Field(), DS->FieldByName("Amount"));
  EXPECT_FALSE(PeekMessage(m, Grid->Handle(), WM_DEFERREDLAYOUT, WM_DEFERREDLAYOUT, PM_NOREMOVE));
  Application->ProcessMessages();
  // The queue was emptied without the message being handled, so the count is still the one from
  // the start.
  EXPECT_EQ(Grid->DeferredMessages, deferred);
  EXPECT_EQ(Grid->DataLink()->FieldAt(1), DS->FieldByName("Amount"));
}

}  // namespace

KELM_PUBLISH(TGridHostForm) {}

namespace {

// ---------------------------------------------------------------- publishing

TEST(GridPublishing, EveryDeclaredDefaultIsWhatANewGridHolds) {
  EnsureGridTestApplication();
  auto* form = new TForm(Application);
  int checked = 0;
  for (TClass c : {TDBGridEh::StaticClass()}) {
    TObject* o = c->Create(form);
    for (const TPropInfo* p : c->Properties()) {
      if (!p->Writable()) continue;
      if (p->IsOrdinal() && p->HasDefault) {
        ++checked;
        EXPECT_EQ(p->Access->GetOrd(o), p->OrdDefault) << p->Name;
      }
    }
    delete o;
  }
  // Guards against a loop that finds no properties and so passes without having compared anything.
  EXPECT_GT(checked, 30);
  // Every event of the table is there for layouts to name.
  for (const char* e : {"OnApplyFilter", "OnCellClick", "OnCheckButton", "OnColEnter", "OnColExit", "OnColumnMoved",
                        "OnColWidthsChanged", "OnDrawColumnCell", "OnDrawDataCell", "OnDrawFooterCell",
                        "OnEditButtonClick", "OnGetBtnParams", "OnGetCellParams", "OnGetFooterParams",
                        "OnMoveRecords", "OnSelectionChanged", "OnSortMarkingChanged", "OnSumListRecalcAll",
                        "OnSumListAfterRecalcAll", "OnTitleBtnClick", "OnTitleClick", "OnKeyDown", "OnExit"})
    EXPECT_NE(GetPropInfo(TDBGridEh::StaticClass(), e), nullptr) << e;
  delete form;
}

TEST(GridPublishing, ANewGridWritesNoSettingsAndSettingsSurviveALayout) {
  EnsureGridTestApplication();
  auto* form = new TGridHostForm(Application);
  static_cast<TComponent*>(form)->SetName("Host2");
  auto* g = new TDBGridEh(form);
  static_cast<TComponent*>(g)->SetName("G");
  g->SetParent(form);
  String plain = WriteComponentToText(form);
  for (const char* name : {"Options", "OptionsEh", "AllowedOperations", "AllowedSelections", "FixedColor",
                           "FooterColor", "VTitleMargin", "DefaultDrawing", "TabStop", "BorderStyle", "ParentColor"})
    EXPECT_EQ(plain.find(String("    ") + name + " ="), String::npos) << name << "\n" << plain;
  // One option is added and one removed, so the loaded set has to restore both differences from
  // the default and not just the additions.
  g->SetOptions(g->Options() + dgMultiSelect - dgTabs);
  g->SetAllowedSelections({gstRecordBookmarks});
  g->SetFrozenCols(1);
  g->STFilter()->SetVisible(true);
  g->HorzScrollBar()->SetTracking(true);
  g->SetVTitleMargin(4);
  String text = WriteComponentToText(form);
  delete form;
  auto* back = new TGridHostForm(Application);
  ReadComponentFromText(back, text);
  auto* r = dynamic_cast<TDBGridEh*>(back->FindComponent("G"));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Options().Contains(dgMultiSelect));
  EXPECT_FALSE(r->Options().Contains(dgTabs));
  EXPECT_EQ(r->AllowedSelections(), TDBGridEhAllowedSelections{gstRecordBookmarks});
  EXPECT_EQ(r->FrozenCols(), 1);
  EXPECT_TRUE(r->STFilter()->Visible());
  EXPECT_EQ(r->FixedRows(), 2) << "title and filter rows";
  EXPECT_TRUE(r->HorzScrollBar()->Tracking());
  EXPECT_EQ(r->VTitleMargin(), 4);
  EXPECT_EQ(WriteComponentToText(back), text);
  delete back;
}

}  // namespace

namespace {

TEST_F(WriteBackTest, LeavingTheGridKeepsTheEditorTextAndCancelsAnUntouchedInsert) {
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 345, 50, 10);
  Grid->SetSelectedIndex(0);
  Grid->Perform(WM_KEYDOWN, VK_F2, 0);
  ASSERT_TRUE(Grid->InplaceEditorVisible());
  Grid->InplaceEditor()->SelectAll();
  for (char ch : String("X9")) Grid->InplaceEditor()->Perform(WM_CHAR, Char(ch), 0);
  // Losing the focus moves the editor's text into the field but does not post it, so the record
  // stays in edit and can still be cancelled.
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(DS->FieldByName("Code")->AsString(), "X9") << "in the field, not yet posted";
  DS->Cancel();
  int count = DS->RecordCount();
  Grid->SetFocus();
  // Nothing is typed into the new record. Leaving the grid then drops it, and the record count
  // shows that no empty record was stored.
  DS->Insert();
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), count);
}

TEST_F(WriteBackTest, AFieldAskedForFocusSelectsItsColumnAndOpensTheEditor) {
  // Starts from another column with the editor closed, so that the selection and the open editor
  // found afterwards can come just from the field's request.
  Grid->SetSelectedIndex(0);
  Grid->HideEditor();
  DS->FieldByName("Flag")->FocusControl();
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  EXPECT_TRUE(Grid->HasInputFocus());
  EXPECT_TRUE(Grid->EditorMode());
}

TEST_F(WriteBackTest, SizingAndMovingWithTheMouseReachTheColumns) {
  Grid->SetSelectedIndex(0);
  int widthEvents = 0;
  std::vector<std::pair<int, int>> moves;
  Grid->OnColWidthsChanged = TNotifyEvent::Lambda([&](TObject*) { ++widthEvents; });
  Grid->OnColumnMoved = TMovedEvent::Lambda([&](TObject*, int from, int to) { moves.push_back({from, to}); });
  TColumnEh* code = Grid->Columns()->Items(0);
  TRect title = Grid->CellRect(1, 0);
  // Pressing on the right border of the title starts a sizing, and the 30 pixels of the drag are
  // added to the column's width. The change is announced once, not for each mouse message.
  Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam({title.Right, 5}));
  Grid->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({title.Right + 30, 5}));
  Grid->Perform(WM_LBUTTONUP, 0, PointToLParam({title.Right + 30, 5}));
  EXPECT_EQ(code->Width(), title.Width() + 30);
  EXPECT_EQ(widthEvents, 1);
  // The rectangles are read again because the column is now wider. This press lands 10 pixels
  // inside the title, away from the border, so the drag moves the column.
  title = Grid->CellRect(1, 0);
  TRect target = Grid->CellRect(2, 0);
  Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam({title.Left + 10, 5}));
  Grid->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({target.Left + 10, 5}));
  Grid->Perform(WM_LBUTTONUP, 0, PointToLParam({target.Left + 10, 5}));
  // The grid moves its columns 1 and 2, but the event must report them without the indicator, as 0
  // and 1.
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 1}})) << "column indices";
  EXPECT_EQ(Grid->Columns()->Items(1), code);
  EXPECT_EQ(Grid->ColWidths(2), code->Width());
  EXPECT_EQ(Grid->DataLink()->FieldAt(1), DS->FieldByName("Code")) << "the field map follows the move";
}

}  // namespace

namespace {

TEST_F(LifecycleTest, EditButtonsTakeTheirSizeWhenTheWindowIsMade) {
  EXPECT_EQ(Grid->EditButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
  // One and a half times 17 is 25.5, so a default row height of 24 still passes and is taken for
  // the buttons.
  EXPECT_EQ(Grid->EditButtonHeight(), Grid->DefaultRowHeight()) << "24 is within one and a half of 17";
}

TEST_F(LifecycleTest, ADatasetWithTheMemoryTableInterfaceIsMovedByRecordNumber) {
  // A dataset that offers the memory-table interface (none of the system's does).
  auto* table = new TTreeMemTable(Form);
  table->TreeView = false;
  // Twenty records on one level, numbered from 1; with the tree view off, record numbers and
  // positions agree.
  for (int i = 1; i <= 20; ++i) table->Node(i, 0, IntToStr(i));
  EXPECT_EQ(Grid->MemTableSupport(), nullptr);
  Source->SetDataSet(table);
  table->Open();
  EXPECT_EQ(Grid->MemTableSupport(), static_cast<IMemTableEh*>(table));
  int scrolls = 0;
  table->SetAfterScroll(TDataSetNotifyEvent::Lambda([&](TDataSet*) { ++scrolls; }));
  // From record 1 this leads to record 6. The next call asks for 50 but finds 14 records left, and
  // the return value is the distance really moved. Both moves together fire AfterScroll twice, so
  // a move of several records counts as one scroll and not one per record.
  EXPECT_EQ(Grid->DataLink()->MoveBy(5), 5);
  EXPECT_EQ(table->RecNo(), 6);
  EXPECT_EQ(Grid->DataLink()->MoveBy(50), 14) << "beyond the end: the ordinary move";
  EXPECT_EQ(table->RecNo(), 20);
  EXPECT_EQ(scrolls, 2);
  // The interface must be asked for again when the source changes its dataset; a kept pointer
  // would still lead to the table.
  Source->SetDataSet(DS);
  EXPECT_EQ(Grid->MemTableSupport(), nullptr);
}

}  // namespace
