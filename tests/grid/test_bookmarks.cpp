// Selected rows as bookmarks in dataset order, the data link's field map and its forwarding.
#include "DBGridFixture.h"

namespace {

using BookmarkTest = DBGridFixture;

// Selecting 5, 2, 9 must read back as R02, R05, R09: the list is ordered by dataset position, not
// by the order of picking. Select adds to what is already selected, so the repeated 5 tests a
// duplicate.
TEST_F(BookmarkTest, RowsSelectedInAnyOrderAreKeptInDatasetOrderOnceEach) {
  AddColumn("Code");
  Select({5, 2, 9});
  EXPECT_EQ(SelectedCodes(), (std::vector<String>{"R02", "R05", "R09"}));
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstRecordBookmarks);
  // Taken before the repeated selection, so the later comparison covers both calls that change
  // nothing: selecting 5 again and deselecting 7, which was not selected.
  int changes = SelectionChanges;
  Select({5});
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3) << "selecting twice keeps one";
  DS->SetRecNo(7);
  Grid->SelectedRows()->SetCurrentRowSelected(false);
  EXPECT_EQ(SelectionChanges, changes) << "no change, no notification";
  DS->SetRecNo(5);
  EXPECT_TRUE(Grid->SelectedRows()->CurrentRowSelected());
  Grid->SelectedRows()->SetCurrentRowSelected(false);
  EXPECT_EQ(SelectedCodes(), (std::vector<String>{"R02", "R09"}));
  // Two rows remain, so 0 and 1 are the valid indexes and 2 is the first one past the end.
  EXPECT_THROW(Grid->SelectedRows()->Items(2), EListError);
}

// Find answers twice: its return value says whether the bookmark is listed, and the index it fills
// in is the position found or, for a missing one, the place where it would be inserted.
// LastFindCached tells which way the last answer was obtained.
TEST_F(BookmarkTest, SecondFindComesFromTheCacheUntilTheListChanges) {
  Select({3, 8});
  TBookmarkListEh* list = Grid->SelectedRows();
  String b = Bm(8);
  int i = -1;
  EXPECT_TRUE(list->Find(b, i));
  EXPECT_FALSE(list->LastFindCached());
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(list->Find(b, i));
  EXPECT_TRUE(list->LastFindCached());
  Select({1});  // an insertion clears the cache
  EXPECT_TRUE(list->Find(b, i));
  EXPECT_FALSE(list->LastFindCached());
  // Row 1 sorts before the others, so the list is now 1, 3, 8 and bookmark 8 has moved from index
  // 1 to 2. An index kept from before the insertion would still say 1.
  EXPECT_EQ(i, 2) << "the fresh answer, not the cached index";
  // A missing one answers its insertion place.
  EXPECT_FALSE(list->Find(Bm(5), i));
  // 5 belongs between 3 and 8 in the list 1, 3, 8, which is index 2.
  EXPECT_EQ(i, 2);
}

// The BeforeDelete handler notes each record as it goes, which shows the walk running from the end
// of the list. Three of twelve records go, nine stay, and the dataset's controls must be enabled
// again afterwards.
TEST_F(BookmarkTest, DeleteSelectedGoesLastToFirstAndEmptiesTheList) {
  Select({2, 5, 9});
  std::vector<String> order;
  DS->SetBeforeDelete(TDataSetNotifyEvent::Lambda([&](TDataSet* d) { order.push_back(d->FieldByName("Code")->AsString()); }));
  Grid->SelectedRows()->DeleteSelected();
  EXPECT_EQ(order, (std::vector<String>{"R09", "R05", "R02"}));
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(DS->RecordCount(), 9);
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
  EXPECT_FALSE(DS->ControlsDisabled());
}

// With the walk going from last to first, 9 is deleted, 5 raises and 2 is not reached: twelve
// records become eleven and the list keeps R02 and R05. The exception must reach the caller and
// still leave the controls enabled.
TEST_F(BookmarkTest, ARefusedDeleteStopsAndLeavesTheRestListedWithControlsBackOn) {
  Select({2, 5, 9});
  DS->SetBeforeDelete(TDataSetNotifyEvent::Lambda([](TDataSet* d) {
    if (d->FieldByName("Code")->AsString() == "R05") throw Exception("refused by the trigger");
  }));
  EXPECT_THROW(Grid->SelectedRows()->DeleteSelected(), Exception);
  EXPECT_FALSE(DS->ControlsDisabled());
  EXPECT_EQ(DS->RecordCount(), 11);
  DS->SetBeforeDelete(TDataSetNotifyEvent());
  EXPECT_EQ(SelectedCodes(), (std::vector<String>{"R02", "R05"}));
}

TEST_F(BookmarkTest, AClosedDatasetRefusesRowSelection) {
  Select({4});
  DS->Close();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0) << "the link's activity change empties the list";
  // A try block instead of EXPECT_THROW, because the message text is compared as well. FAIL also
  // leaves the test, so the query below is not reached when nothing is thrown.
  try {
    Grid->SelectedRows()->SetCurrentRowSelected(true);
    FAIL() << "no error";
  } catch (const EInvalidGridOperation& e) {
    EXPECT_EQ(e.Message(), "无法对已关闭的数据集执行这个操作");
  }
  EXPECT_THROW(Grid->SelectedRows()->CurrentRowSelected(), EInvalidGridOperation);
}

// A close and open reads the rows anew: whether the grid followed it or was held still
// meanwhile, no row stays selected (an old selection would name other records of the new rows).
TEST_F(BookmarkTest, ADatasetOpenedAgainLeavesNoRowSelectedEvenUnderAHold) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    Select({2, 5});
    {
      // The first pass hands over null, so the grid follows the close and the open one by one; the
      // second keeps it still through both. The inner braces end the hold before the selection is
      // read.
      TControlsHold hold(held ? DS : nullptr);
      DS->Close();
      DS->Open();
    }
    EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
    // Row 2 was selected before the reopening, so a bookmark that outlived it would show here.
    DS->SetRecNo(2);
    EXPECT_FALSE(Grid->SelectedRows()->CurrentRowSelected());
  }
}

// The records are deleted through the dataset, not through the bookmark list, which has to drop
// their entries by itself. The selection kind stays at bookmarks while one entry is left and turns
// to gstNon with the last. Later rows are found by code because record numbers shift: once record
// 5 is gone, R09 is number 8.
TEST_F(BookmarkTest, ARecordDeletedElsewhereLeavesTheListSoWalksComplete) {
  Select({2, 5, 9});
  DS->SetRecNo(5);
  DS->Delete();
  EXPECT_EQ(SelectedCodes(), (std::vector<String>{"R02", "R09"}));
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstRecordBookmarks);
  // The last one gone too: nothing selected any more.
  DS->Locate("Code", Variant(String("R02")), TLocateOptions());
  DS->Delete();
  DS->Locate("Code", Variant(String("R09")), TLocateOptions());
  DS->Delete();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(Grid->Selection()->SelectionKind(), gstNon);
}

// Sorting by descending amount reverses these three rows, and the list must be put in the new
// order too, since an insertion place has a meaning only in an ordered list. R03 was not selected
// and is the counter-check that lookups do not simply answer true.
TEST_F(BookmarkTest, AfterASortTheListFollowsTheNewOrderAndRowsStillReadSelected) {
  Select({2, 5, 9});
  DS->SetSort("Amount DESC");
  EXPECT_EQ(SelectedCodes(), (std::vector<String>{"R09", "R05", "R02"}));
  for (const char* code : {"R02", "R05", "R09", "R03"}) {
    DS->Locate("Code", Variant(String(code)), TLocateOptions());
    EXPECT_EQ(Grid->SelectedRows()->CurrentRowSelected(), String(code) != "R03") << code;
  }
}

TEST_F(BookmarkTest, RowsInViewNamesTheShownRowsThatAreSelected) {
  DS->First();
  Select({3, 5});
  // Returns the active record to buffer row 0, so the check below can tell whether the walk over
  // the shown rows put it back.
  DS->First();
  // The answer is one bounding rectangle in grid coordinates: it also covers grid row 4, whose
  // record is not selected. With nothing selected each side is -1.
  TGridRect r = Grid->SelectedRows()->RowsInView();
  EXPECT_EQ(r.Top, 3);  // buffer rows 2 and 4 under one title row
  EXPECT_EQ(r.Bottom, 5);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Right, Grid->ColCount() - 1);
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), 0) << "the active record is restored";
  Grid->SelectedRows()->Clear();
  EXPECT_EQ(Grid->SelectedRows()->RowsInView(), (TGridRect{-1, -1, -1, -1}));
}

// ---------------------------------------------------------------- field map

using FieldMapTest = DBGridFixture;

// A column whose field does not exist keeps its slot with a null field, so the slots after it
// still match their columns: Amount stays at 2. Indexes outside the map, here -1 and 3, answer
// null as well instead of raising.
TEST_F(FieldMapTest, AColumnOnNoFieldMapsToNothingAndFieldsAreNotAllMapped) {
  {
    // The three columns are added under one lock, and the end of the block releases it before the
    // map is read.
    TDBGridEhLayoutLock lock(Grid);
    AddColumn("Code");
    AddColumn("Missing");
    AddColumn("Amount");
  }
  TGridDataLinkEh* link = Grid->DataLink();
  ASSERT_EQ(link->FieldCount(), 3);
  EXPECT_TRUE(link->SparseFieldMap());
  EXPECT_EQ(link->FieldAt(0), DS->FieldByName("Code"));
  EXPECT_EQ(link->FieldAt(1), nullptr);
  EXPECT_EQ(link->FieldAt(2), DS->FieldByName("Amount"));
  EXPECT_EQ(link->FieldAt(3), nullptr);
  EXPECT_EQ(link->FieldAt(-1), nullptr);
  EXPECT_FALSE(link->AllFieldsMapped());
  Grid->Columns()->Items(1)->SetFieldName("Qty");
  Grid->RebuildLayout();
  EXPECT_TRUE(link->AllFieldsMapped());
}

// The first mapping allocates eight slots; the 9th raises the capacity to 16 and the 17th to 32,
// while a map that is just full, with 8 or 16 entries, does not grow. The count of added fields
// carries over between steps, and the same field may be mapped repeatedly.
TEST_F(FieldMapTest, TheMapGrowsFromNothingToEightThenDoubles) {
  TGridDataLinkEh* link = Grid->DataLink();
  link->ClearFieldMap();
  EXPECT_EQ(link->MapCapacity(), 0);
  link->SetSparseFieldMap(true);
  struct {
    int Count, Capacity;
  } steps[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}};
  int added = 0;
  for (auto& s : steps) {
    while (added < s.Count) {
      link->AddFieldMapping("Code");
      ++added;
    }
    EXPECT_EQ(link->FieldCount(), s.Count);
    EXPECT_EQ(link->MapCapacity(), s.Capacity) << s.Count;
  }
}

// A sparse map would take the unknown name as an empty slot. A strict one raises an error naming
// the field and leaves no slot behind.
TEST_F(FieldMapTest, AStrictMapNamesTheMissingField) {
  TGridDataLinkEh* link = Grid->DataLink();
  link->ClearFieldMap();
  link->SetSparseFieldMap(false);
  try {
    link->AddFieldMapping("Nowhere");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Nowhere"), String::npos) << e.Message();
  }
  EXPECT_EQ(link->FieldCount(), 0);
}

TEST_F(FieldMapTest, WithoutCustomisedColumnsEveryVisibleFieldIsMappedInOrder) {
  // A hidden field takes no slot at all, unlike a missing one in a sparse map, so Flag is found at
  // index 2 and every remaining slot has a field.
  DS->FieldByName("Qty")->SetVisible(false);
  Grid->RebuildLayout();
  TGridDataLinkEh* link = Grid->DataLink();
  EXPECT_FALSE(link->SparseFieldMap());
  ASSERT_EQ(link->FieldCount(), 4);
  EXPECT_EQ(link->FieldAt(2), DS->FieldByName("Flag"));
  EXPECT_TRUE(link->AllFieldsMapped());
}

TEST_F(FieldMapTest, TheLayoutFlagIsRestoredWhenThePassFails) {
  struct TFailing : TProbeDBGrid {
    using TProbeDBGrid::TProbeDBGrid;
    bool Armed = false, Seen = false;
    void LayoutChanged() override {
      // Passes that run while the grid is being created and attached return here, so they neither
      // raise nor touch Seen.
      if (!Armed) return;
      Seen = InDataLinkLayoutChange();
      throw Exception("pass failed");
    }
  };
  auto* g = new TFailing(Form);
  g->SetParent(Form);
  g->SetDataSource(Source);
  g->Armed = true;
  // Hiding a field makes the data link start a layout pass, and the exception travels back through
  // it to this call. The flag and all three counters must be unwound on the way, or the grid would
  // stay locked.
  EXPECT_THROW(DS->FieldByName("Qty")->SetVisible(false), Exception);
  EXPECT_TRUE(g->Seen);
  EXPECT_FALSE(g->InDataLinkLayoutChange());
  EXPECT_EQ(g->LayoutLockCount(), 0);
  EXPECT_EQ(g->InternalUpdateCount(), 0);
  EXPECT_EQ(g->Columns()->UpdateLockCount(), 0);
  // Disarmed first, because detaching the source may run another layout pass, which would raise
  // again.
  g->Armed = false;
  g->SetDataSource(nullptr);
  delete g;
}

// ResetRecord depends on the data link's own modified flag, not on the dataset's state. With the
// flag off it cancels the edit and Qty goes from 99 back to 20; with it on it clears the flag and
// the dataset stays in edit state.
TEST_F(FieldMapTest, EscapeReReadsAModifiedRecordElseCancelsTheEdit) {
  DS->SetRecNo(2);
  DS->Edit();
  DS->FieldByName("Qty")->SetAsInteger(99);
  Grid->DataLink()->ResetRecord();
  EXPECT_EQ(DS->State(), dsBrowse) << "not modified through the grid: the edit is cancelled";
  EXPECT_EQ(DS->FieldByName("Qty")->AsInteger(), 20);
  DS->Edit();
  Grid->DataLink()->MarkModified();
  Grid->DataLink()->ResetRecord();
  EXPECT_FALSE(Grid->DataLink()->Modified());
  EXPECT_EQ(DS->State(), dsEdit) << "modified: only the editor's text is dropped";
  DS->Cancel();
}

}  // namespace
