// The dataset as a cursor: navigation, editing and its events, bookmarks, search, sort, filter,
// master/detail.
#include "core/ClassBuilder.h"
#include "core/Collation.h"
#include "DataTestUtil.h"
#include "data/RowMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace datatest;

namespace {

// The tests share this fixture's Owner, which is handed to the data sets they make. A test that
// needs several sets, such as one for each case of a table, calls Open again and gets a separate
// one with its own rows and counters.
class DataSetTest : public ::testing::Test {
protected:
  TComponent Owner{nullptr};
  // Gives an opened set standing on its first row. The tests count on row n having the code "C0n",
  // the name "Name 0n" and Qty n. A test that watches the opening, or must set something before
  // it, calls MakeNumbered itself.
  TMemDataSet* Open(int count) {
    TMemDataSet* ds = MakeNumbered(&Owner, count);
    ds->Open();
    return ds;
  }
  // Reads the field of the current record, so comparing its result is how the tests find out where
  // the cursor stands.
  static String Code(TDataSet* ds) { return ds->FieldByName("Code")->AsString(); }
};

// ---------------------------------------------------------------- navigation

TEST_F(DataSetTest, NavigationMovesAndReportsBofEofAndDistance) {
  TMemDataSet* ds = Open(5);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(ds->RecordCount(), 5);

  // `moved` is the signed distance really travelled, which may be shorter than the distance asked
  // for. The flags tell that a move ran against an end, not that the cursor stands on the last or
  // first row.
  struct Step { const char* op; int arg; int moved; const char* code; bool bof, eof; };
  // Each step starts where the one before it stopped. From C04, "moveby 5" can go one row, so it
  // answers 1, stops on C05 and sets Eof. The last step goes exactly four rows from C01 to C05 and
  // leaves Eof false, because nothing tried to pass the end.
  const Step steps[] = {
      {"next", 0, 1, "C02", false, false},  {"moveby", 2, 2, "C04", false, false},
      {"moveby", 5, 1, "C05", false, true}, {"next", 0, 0, "C05", false, true},
      {"prior", 0, -1, "C04", false, false}, {"moveby", -10, -3, "C01", true, false},
      {"prior", 0, 0, "C01", true, false},   {"last", 0, 0, "C05", false, true},
      {"first", 0, 0, "C01", true, false},   {"moveby", 4, 4, "C05", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(String(s.op) + " " + IntToStr(s.arg));
    int moved = 0;
    String op = s.op;
    if (op == "next") moved = ds->MoveBy(1);
    else if (op == "prior") moved = ds->MoveBy(-1);
    else if (op == "moveby") moved = ds->MoveBy(s.arg);
    else if (op == "last") ds->Last();
    else ds->First();
    // First and Last give back no distance, so `moved` is still 0 here and there is nothing to
    // compare.
    if (op != "last" && op != "first") {
      EXPECT_EQ(moved, s.moved);
    }
    EXPECT_EQ(Code(ds), s.code);
    EXPECT_EQ(ds->Bof(), s.bof);
    EXPECT_EQ(ds->Eof(), s.eof);
  }

  // The usual walk sees every record once.
  std::vector<String> seen;
  // The loop depends on Eof staying false on arrival at C05. It turns true with the Next that
  // finds no further row; set on arrival, it would end the walk before C05 was seen.
  for (ds->First(); !ds->Eof(); ds->Next()) seen.push_back(Code(ds));
  EXPECT_EQ(Join(seen), "C01,C02,C03,C04,C05");
}

TEST_F(DataSetTest, RecNoIsWritableAndOutOfRangeIsIgnored) {
  TMemDataSet* ds = Open(10);
  ds->SetRecNo(7);
  EXPECT_EQ(Code(ds), "C07");
  EXPECT_EQ(ds->RecNo(), 7);
  // 0 and 11 lie just outside the valid 1 to 10. Neither raises nor is moved to the nearest end,
  // so the cursor stays on row 7.
  ds->SetRecNo(0);
  ds->SetRecNo(11);
  EXPECT_EQ(ds->RecNo(), 7);
}

TEST_F(DataSetTest, EmptyDatasetIsAtBothEnds) {
  TMemDataSet* ds = Open(0);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  // With no rows the record number is 0, where a set with rows starts at 1. Moving answers 0, a
  // field reads as Null instead of raising, and the bookmark is the empty string.
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_EQ(ds->MoveBy(1), 0);
  EXPECT_TRUE(ds->FieldByName("Code")->IsNull());
  EXPECT_EQ(ds->GetBookmark(), "");
}

TEST_F(DataSetTest, ClosedDatasetRaisesThePlatformTexts) {
  TMemDataSet* ds = MakeNumbered(&Owner, 3);
  // The message itself is compared, so the error is caught by hand. FAIL ends the test when no
  // error comes, which would otherwise pass unnoticed.
  try {
    ds->RecordCount();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "无法对已关闭的数据集执行这个操作");
  }
  EXPECT_THROW(ds->Next(), EDatabaseError);
  // The name given here becomes the prefix of the missing-field message, "Qry_Cust: ".
  ds->SetName("Qry_Cust");
  ds->Open();
  try {
    ds->FieldByName("NoSuch");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Qry_Cust: 找不到字段“NoSuch”");
  }
  // Field names are matched without regard to case, and both calls answer the same field object.
  // For an unknown name FindField answers null where FieldByName raises.
  EXPECT_EQ(ds->FieldByName("code"), ds->FindField("CODE"));
  EXPECT_EQ(ds->FindField("NoSuch"), nullptr);
  EXPECT_EQ(ds->Fields()->Fields(1)->FieldName(), "Name");
  // The index counts from zero: 1 is the second field, Name, and 6 is already past the end.
  EXPECT_THROW(ds->Fields()->Fields(6), EListError);
}

TEST_F(DataSetTest, NonSequencedDatasetHasNoRecordNumbers) {
  TMemDataSet* ds = MakeNumbered(&Owner, 4);
  // Set before opening. Without sequence the record number reads -1 and writing it is ignored, so
  // the cursor stays on C01, while RecordCount still answers 4.
  ds->SetSequenced(false);
  ds->Open();
  EXPECT_FALSE(ds->IsSequenced());
  EXPECT_EQ(ds->RecNo(), -1);
  ds->SetRecNo(3);
  EXPECT_EQ(Code(ds), "C01");
  EXPECT_EQ(ds->RecordCount(), 4);
}

// ---------------------------------------------------------------- editing

TEST_F(DataSetTest, EventsFireInThePlatformOrder) {
  // The set is left closed so that the log, attached next, also catches the events of the opening.
  TMemDataSet* ds = MakeNumbered(&Owner, 3);
  TEventLog log;
  log.Attach(ds);
  struct Case { const char* name; std::function<void()> action; const char* events; };
  // The cases run in this order and each needs the state the one before it left: "post" ends the
  // edit begun by "edit", and "cancel" drops the row begun by "insert". In "next posts a modified
  // insert" it is the assignment to Code that makes the move post the appended row instead of
  // dropping it.
  const Case cases[] = {
      {"open", [&] { ds->Open(); }, "BeforeOpen,AfterOpen,AfterScroll"},
      {"next", [&] { ds->Next(); }, "BeforeScroll,AfterScroll"},
      {"edit", [&] { ds->Edit(); }, "BeforeEdit,AfterEdit"},
      {"post", [&] { ds->FieldByName("Qty")->SetAsInteger(9); ds->Post(); }, "BeforePost,AfterPost"},
      {"insert", [&] { ds->Insert(); }, "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll"},
      {"cancel", [&] { ds->Cancel(); }, "BeforeCancel,AfterCancel"},
      {"append", [&] { ds->Append(); }, "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll"},
      {"next posts a modified insert",
       [&] { ds->FieldByName("Code")->SetAsString("C09"); ds->Next(); },
       "BeforePost,AfterPost,BeforeScroll,AfterScroll"},
      {"delete", [&] { ds->Delete(); }, "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll"},
      {"close", [&] { ds->Close(); }, "BeforeClose,AfterClose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each action, so the text compared holds the events of that action alone.
    log.Clear();
    c.action();
    EXPECT_EQ(log.Text(), c.events);
  }
}

TEST_F(DataSetTest, EditOnAnEmptyDatasetInserts) {
  TMemDataSet* ds = Open(0);
  TEventLog log;
  log.Attach(ds);
  // There is no record to edit, so the call becomes an insertion. The log shows the insertion's
  // events and no BeforeEdit.
  ds->Edit();
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(log.Text(), "BeforeInsert,BeforeScroll,OnNewRecord,AfterInsert,AfterScroll");
  ds->FieldByName("Code")->SetAsString("N1");
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->InsertCount(), 1);
}

TEST_F(DataSetTest, CancelAndBrowseModeDropAnUntouchedInsert) {
  TMemDataSet* ds = Open(3);
  ds->SetRecNo(2);
  // The handler gives Qty a value while the new row is being prepared. That write must not mark
  // the row as modified, or the Next below would post a row the user never touched.
  ds->SetOnNewRecord(TDataSetNotifyEvent::Lambda([](TDataSet* d) { d->FieldByName("Qty")->SetAsInteger(1); }));
  ds->Insert();
  EXPECT_EQ(ds->RecordCount(), 4);  // the new row shows at once
  EXPECT_FALSE(ds->Modified());     // defaults from OnNewRecord do not count
  // The new row stood before C02. Dropping it brings the cursor back to C02, and the move then
  // goes on to C03.
  ds->Next();                       // leaving an untouched insert cancels it
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->InsertCount(), 0);
  EXPECT_EQ(Code(ds), "C03");

  ds->SetRecNo(2);
  ds->Insert();
  ds->FieldByName("Code")->SetAsString("X");
  ds->Cancel();  // an explicit cancel drops it even when touched
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(Code(ds), "C02");
  EXPECT_EQ(Join(Codes(ds)), "C01,C02,C03");
}

TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
  TMemDataSet* ds = Open(3);
  ds->SetRecNo(2);
  // InsertRecord begins the row, fills its fields from the left and posts it in one call. The row
  // takes place 2 and pushes C02 to place 3; fields with no value in the list are not assigned.
  ds->InsertRecord({Variant("I1")});
  EXPECT_EQ(Code(ds), "I1");
  EXPECT_EQ(ds->RecNo(), 2);
  ds->First();
  ds->AppendRecord({Variant("A1"), Variant("appended")});
  EXPECT_EQ(ds->RecNo(), 5);
  EXPECT_EQ(Join(Codes(ds)), "C01,I1,C02,C03,A1");
  EXPECT_EQ(ds->InsertCount(), 2);
  // Codes walks the set's own result, while StoredRows shows what was written behind it. Index
  // [4][1] is the fifth stored row and its Name column, so the appended row was stored last.
  auto stored = ds->StoredRows();
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(VarToStr(stored[4][1]), "appended");
}

TEST_F(DataSetTest, PostWritesOnlyWhatChanged) {
  TMemDataSet* ds = Open(3);
  std::vector<String> writes;
  // Runs for each write that reaches storage and notes the kind of update and its changed columns
  // with old and new values. The column number of the update is also the index into FieldDefs.
  ds->OnWrite = [&](const TRowUpdate& u) {
    String s = EnumName(u.Kind()) + ":";
    for (int c = 0; c < u.ColumnCount(); ++c)
      if (u.Changed(c)) s += ds->FieldDefs()->Items(c)->Name() + "=" + VarToStr(u.OldValue(c)) + ">" + VarToStr(u.NewValue(c)) + ";";
    writes.push_back(s);
  };
  ds->Edit();
  ds->Post();  // nothing changed
  ds->Edit();
  // An assignment alone does not count as a change. Qty already holds 1, so the post finds no
  // difference and calls no write.
  ds->FieldByName("Qty")->SetAsInteger(1);  // the same value
  ds->Post();
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(ds->UpdateCount(), 0);

  ds->Edit();
  ds->FieldByName("Qty")->SetAsInteger(7);
  // Name gets the value it already had, so the one write lists Qty alone: "usModified:Qty=1>7;".
  ds->FieldByName("Name")->SetAsString("Name 01");
  ds->Post();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], "usModified:Qty=1>7;");
  EXPECT_EQ(ds->FieldByName("Qty")->AsInteger(), 7);
  EXPECT_EQ(VarToStr(ds->StoredRows()[0][2]), "7");
}

TEST_F(DataSetTest, DeletePositionsOnTheNextRecordOrThePreviousAtTheEnd) {
  struct Case { int recNo; const char* current; const char* rest; };
  // After a deletion the cursor takes the row that followed: deleting row 1 leaves C02 current.
  // Row 4 has no follower, so the cursor falls back to C03.
  const Case cases[] = {
      {1, "C02", "C02,C03,C04"}, {2, "C03", "C01,C03,C04"}, {4, "C03", "C01,C02,C03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recNo);
    TMemDataSet* ds = Open(4);
    ds->SetRecNo(c.recNo);
    ds->Delete();
    EXPECT_EQ(Code(ds), c.current);
    EXPECT_EQ(Join(Codes(ds)), c.rest);
    EXPECT_EQ(ds->DeleteCount(), 1);
    EXPECT_EQ(ds->StoredRowCount(), 3);
  }
  // Deleting the last remaining row leaves an empty set that is at both ends. A further Delete has
  // no record to work on and raises.
  TMemDataSet* one = Open(1);
  one->Delete();
  EXPECT_TRUE(one->IsEmpty());
  EXPECT_TRUE(one->Bof() && one->Eof());
  EXPECT_THROW(one->Delete(), EDatabaseError);
}

TEST_F(DataSetTest, EditingErrorsUseThePlatformTexts) {
  TMemDataSet* ds = Open(2);
  try {
    ds->FieldByName("Code")->SetAsString("x");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "数据集不在编辑或插入状态");
  }
  EXPECT_THROW(ds->Post(), EDatabaseError);

  // The required check happens in Post, before anything is written. The post is refused,
  // InsertCount stays 0 and the set stays in dsInsert, so the user can fill in the field and post
  // again.
  ds->FieldByName("Code")->SetRequired(true);
  ds->Insert();
  ds->FieldByName("Name")->SetAsString("no code");
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "字段“Code”必须有值");
  }
  EXPECT_EQ(ds->State(), dsInsert);  // still editing, nothing written
  EXPECT_EQ(ds->InsertCount(), 0);
  // Once a display label is set, the message names the field by the label instead of its field
  // name.
  ds->FieldByName("Code")->SetDisplayLabel("代码");
  ds->FieldByName("Code")->Clear();
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "字段“代码”必须有值");
  }
  ds->Cancel();

  ds->SetReadOnly(true);
  try {
    ds->Edit();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "不能修改只读的数据集");
  }
  // The field itself is not read-only; it answers false because its data set is.
  EXPECT_FALSE(ds->FieldByName("Code")->CanModify());
}

TEST_F(DataSetTest, PostErrorHandlerCanRetryOrAbort) {
  TMemDataSet* ds = Open(1);
  int failures = 1;
  // The counter is lowered after the comparison. With 1, the first write throws and leaves 0; the
  // retry sees 0, goes through and leaves -1.
  ds->OnWrite = [&](const TRowUpdate&) {
    if (failures-- > 0) throw EDatabaseError("disk full");
  };
  int calls = 0;
  ds->SetOnPostError(TDataSetErrorEvent::Lambda([&](TDataSet*, EDatabaseError* e, TDataAction& action) {
    ++calls;
    EXPECT_EQ(e->Message(), "disk full");
    // Asking for a retry makes Post write again instead of raising. The error handler therefore
    // runs once for two attempts, and one update is counted.
    action = daRetry;
  }));
  ds->Edit();
  ds->FieldByName("Qty")->SetAsInteger(5);
  ds->Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds->UpdateCount(), 1);

  // The counter went below zero in the retry, so it must be set again before another write can
  // fail.
  failures = 1;
  // With daAbort the caller gets EAbort in place of the original error. The set stays in dsEdit
  // with Qty 6 still pending.
  ds->SetOnPostError(TDataSetErrorEvent::Lambda([](TDataSet*, EDatabaseError*, TDataAction& a) { a = daAbort; }));
  ds->Edit();
  ds->FieldByName("Qty")->SetAsInteger(6);
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_EQ(ds->State(), dsEdit);
  // With no handler the database error itself reaches the caller. The edit stays open through both
  // failures, so the last Post needs no new Edit and stores the 6.
  ds->SetOnPostError(TDataSetErrorEvent());
  failures = 1;
  EXPECT_THROW(ds->Post(), EDatabaseError);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("Qty")->AsInteger(), 6);
}

// EditRecord writes a record whole or leaves it as stored: a failure of the writing or of the
// post cancels the edit (or the insert an Append began) and goes on to the caller.
TEST_F(DataSetTest, EditRecordPostsTheWriteOrCancelsItOnFailure) {
  enum class TStart { Browse, Appended };
  // InWrite throws from the caller's own assignments, InPost lets them finish and makes Post
  // refuse the record. Both must end with the same clean-up.
  enum class TFault { None, InWrite, InPost };
  struct TCase {
    const char* Name;
    TStart Start;
    TFault Fault;
  };
  const TCase cases[] = {
      {"edit posted", TStart::Browse, TFault::None},
      {"edit whose write fails", TStart::Browse, TFault::InWrite},
      {"edit whose post fails", TStart::Browse, TFault::InPost},
      {"append posted", TStart::Appended, TFault::None},
      {"append whose write fails", TStart::Appended, TFault::InWrite},
      {"append whose post fails", TStart::Appended, TFault::InPost},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemDataSet* ds = Open(2);
    ds->Last();
    // The append is begun before EditRecord is called, so EditRecord has to carry on an insertion
    // already under way. On failure that whole row must go, not just the values given by the
    // write.
    if (c.Start == TStart::Appended) {
      ds->Append();
      ds->FieldByName("Code")->SetAsString("C03");
    }
    // A required field cleared in the write makes the post fail.
    if (c.Fault == TFault::InPost) ds->FieldByName("Name")->SetRequired(true);
    // Qty is changed before either fault strikes, so each failure leaves a half-changed record for
    // EditRecord to undo. The assertion proves that the set was already in edit or insert when the
    // write ran.
    auto write = [&] {
      ASSERT_TRUE(ds->State() == dsEdit || ds->State() == dsInsert);
      ds->FieldByName("Qty")->SetAsInteger(99);
      if (c.Fault == TFault::InPost) ds->FieldByName("Name")->Clear();
      if (c.Fault == TFault::InWrite) throw EDatabaseError("the write failed");
    };
    if (c.Fault == TFault::None) { EXPECT_NO_THROW(EditRecord(ds, write)); }
    else EXPECT_THROW(EditRecord(ds, write), EDatabaseError);
    EXPECT_EQ(ds->State(), dsBrowse) << "nothing is left in edit";
    const bool posted = c.Fault == TFault::None;
    const bool appended = c.Start == TStart::Appended;
    // A third row remains only when an append was posted. Edits and failed appends leave the two
    // original rows.
    EXPECT_EQ(ds->RecordCount(), appended && posted ? 3 : 2);
    EXPECT_EQ(ds->InsertCount(), appended && posted ? 1 : 0);
    ds->Last();
    EXPECT_EQ(Code(ds), appended && posted ? "C03" : "C02");
    EXPECT_EQ(ds->FieldByName("Qty")->AsInteger(), posted ? 99 : 2) << "the stored record, as it was";
    // The posted append never received a Name, and an empty value reads as "" through AsString. In
    // the other cases the last row is C02 with its stored name, even where the write had cleared
    // it.
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), appended && posted ? "" : "Name 02");
    delete ds;
  }
}

// ---------------------------------------------------------------- handlers taken over

// A component that takes the dataset's AfterScroll over and calls the handler it replaced first,
// as footer sums do.
class TScrollWatcher : public TComponent {
  KELM_CLASS(TScrollWatcher, TComponent)
public:
  using TComponent::TComponent;
  // Belongs to the test and is used without a null check, so it must be set before a handler of
  // this class runs.
  std::vector<String>* Log = nullptr;
  // The handler that was in place when Hook ran. The watcher calls it on each scroll, and Unhook
  // puts it back.
  TDataSetNotifyEvent Saved;
  TDataSet* Hooked = nullptr;
  // The current handler is read before it is replaced. In the opposite order Saved would hold the
  // watcher's own handler, which would then call itself without end.
  void Hook(TDataSet* ds) {
    Hooked = ds;
    Saved = ds->AfterScroll();
    ds->SetAfterScroll(TDataSetNotifyEvent(this, &TScrollWatcher::WatcherAfterScroll));
  }
  // Puts the saved handler back whatever is assigned by now, so a handler set since Hook is lost.
  // Hook must have run first, since Hooked is null until then.
  void Unhook() { Hooked->SetAfterScroll(Saved); }
  void WatcherAfterScroll(TDataSet* ds) {
    // The replaced handler runs before the watcher's own line, which is why the log reads "form
    // C02,watcher C02".
    Saved(ds);
    Log->push_back("watcher " + ds->FieldByName("Code")->AsString());
  }
  void FormAfterScroll(TDataSet* ds) { Log->push_back("form " + ds->FieldByName("Code")->AsString()); }
};

// Publishing the two handlers gives them names at run time: MethodAddress finds FormAfterScroll by
// its text below, and MethodName turns the bound handler back into that text.
KELM_PUBLISH(TScrollWatcher) {
  b.Method("WatcherAfterScroll", &TScrollWatcher::WatcherAfterScroll);
  b.Method("FormAfterScroll", &TScrollWatcher::FormAfterScroll);
}

TEST_F(DataSetTest, AfterScrollHandlersAreReplacedAndChained) {
  TMemDataSet* ds = Open(3);
  std::vector<String> log;
  TScrollWatcher form(nullptr), watcher(nullptr);
  form.Log = watcher.Log = &log;

  // Bound by name as a layout does, then taken over.
  SetMethodProp(ds, "AfterScroll", MethodAddress(&form, "FormAfterScroll"));
  // Kept as a value to compare with later: Unhook must bring back an equal handler, not merely one
  // that behaves alike.
  TDataSetNotifyEvent original = ds->AfterScroll();
  EXPECT_EQ(MethodName(GetMethodProp(ds, "AfterScroll")), "FormAfterScroll");
  watcher.Hook(ds);
  EXPECT_FALSE(ds->AfterScroll() == original);
  ds->Next();
  EXPECT_EQ(Join(log), "form C02,watcher C02");

  // A handler assigned afterwards takes the watcher's place.
  log.clear();
  ds->SetAfterScroll(TDataSetNotifyEvent(&form, &TScrollWatcher::FormAfterScroll));
  ds->Next();
  EXPECT_EQ(Join(log), "form C03");

  // Putting the saved one back restores exactly the original handler.
  watcher.Hook(ds);
  // The handler saved this time is the one assigned directly a few lines above. It has the same
  // object and method as the one bound by name, so it compares equal to `original`.
  watcher.Unhook();
  EXPECT_TRUE(ds->AfterScroll() == original);
  EXPECT_EQ(GetPropInfo(ds, "AfterScroll")->TypeName, "TDataSetNotifyEvent");
}

// ---------------------------------------------------------------- bookmarks

TEST_F(DataSetTest, BookmarksCompareInResultOrderAndSurviveSort) {
  TMemDataSet* ds = Open(10);
  // Moves the cursor to the row before taking its bookmark, so the three marks below leave the set
  // on row 9.
  auto markAt = [&](int recNo) {
    ds->SetRecNo(recNo);
    return ds->GetBookmark();
  };
  TDataSet::TBookmark b5 = markAt(5), b2 = markAt(2), b9 = markAt(9);
  // Bookmarks compare by the place of their records in the current result. Qty rises with the row
  // number, so sorting by it descending turns each order around, and only a bookmark compared with
  // itself stays 0.
  struct Case { const TDataSet::TBookmark *a, *b; int ascending, descending; };
  const Case cases[] = {
      {&b5, &b2, 1, -1}, {&b2, &b9, -1, 1}, {&b9, &b5, 1, -1}, {&b2, &b2, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ds->CompareBookmarks(*c.a, *c.b), c.ascending);

  ds->SetSort("Qty DESC");
  for (const Case& c : cases) EXPECT_EQ(ds->CompareBookmarks(*c.a, *c.b), c.descending);
  EXPECT_TRUE(ds->BookmarkValid(b5));
  // In descending order the ten rows run C10, C09, C08, C07, C06, C05, so the same record is now
  // number 6.
  ds->GotoBookmark(b5);
  EXPECT_EQ(Code(ds), "C05");
  EXPECT_EQ(ds->RecNo(), 6);

  // The empty bookmark, which an empty set or an unposted row gives, is accepted here: it equals
  // itself and comes before a real one.
  EXPECT_EQ(ds->CompareBookmarks("", ""), 0);
  EXPECT_EQ(ds->CompareBookmarks("", b2), -1);
  EXPECT_EQ(ds->CompareBookmarks(b2, ""), 1);
}

TEST_F(DataSetTest, StaleBookmarksAreInvalidAndRaise) {
  TMemDataSet* ds = Open(4);
  ds->SetRecNo(3);
  TDataSet::TBookmark b = ds->GetBookmark();
  ds->Delete();
  // BookmarkValid answers false for the deleted record without raising. GotoBookmark on the same
  // bookmark raises, so callers who are unsure ask first.
  EXPECT_FALSE(ds->BookmarkValid(b));
  try {
    ds->GotoBookmark(b);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "找不到记录");
  }
  EXPECT_FALSE(ds->BookmarkValid("junk"));
  EXPECT_THROW(ds->GotoBookmark("junk"), EDatabaseError);
  ds->Insert();
  EXPECT_EQ(ds->GetBookmark(), "");  // a record not yet posted has none
  ds->Cancel();
  ds->SetRecNo(1);
  TDataSet::TBookmark first = ds->GetBookmark();
  ds->Close();
  EXPECT_FALSE(ds->BookmarkValid(b));
  // Opened again, the rows are read anew: a bookmark of the earlier opening names none of them,
  // though a row of the same place is there.
  ds->Open();
  EXPECT_EQ(Code(ds), "C01");
  EXPECT_FALSE(ds->BookmarkValid(first));
  EXPECT_THROW(ds->GotoBookmark(first), EDatabaseError);
  EXPECT_TRUE(ds->BookmarkValid(ds->GetBookmark()));
}

// ---------------------------------------------------------------- Locate and Lookup

TEST_F(DataSetTest, LocateMatchesExactlyOrAsOptionsSay) {
  // The Day column is not given here, but the cases below rely on it: the second row has
  // 2024-01-02 and the third 2024-01-03.
  TMemDataSet* ds = MakeTable(&Owner, {{"A1", "Alpha", 1},
                                       {"A2", "alphabet", 2},
                                       {"B1", "Beta", 3},
                                       {"B2", "beta ", 3},
                                       {"Z1", "中文名称", 4},
                                       {"E1", "Ärger", 6},
                                       {"N1", Null(), 5}});
  ds->Open();
  struct Case { const char* fields; Variant key; TLocateOptions options; const char* found; };
  // The first match in row order wins. "alph" as a partial key skips "Alpha" for its capital and
  // finds A2, but with case ignored "ALPH" finds A1. "beta" fails without options because "Beta"
  // differs in case and "beta " is longer. An empty partial key matches the first row.
  const Case cases[] = {
      {"Name", "Alpha", {}, "A1"},
      {"Name", "alpha", {}, ""},  // case matters without options
      {"Name", "alpha", {loCaseInsensitive}, "A1"},
      {"Name", "alph", {loPartialKey}, "A2"},
      {"Name", "ALPH", {loCaseInsensitive, loPartialKey}, "A1"},
      {"Name", "beta", {}, ""},  // length matters too
      {"Name", "beta", {loCaseInsensitive}, "B1"},
      {"Name", "中文", {loPartialKey}, "Z1"},
      {"Name", Null(), {}, "N1"},
      {"Qty", 3, {}, "B1"},
      {"Qty", "4", {}, "Z1"},
      {"name;QTY", VarArrayOf({Variant("beta "), Variant(3)}), {}, "B2"},
      {"Name;Qty", VarArrayOf({Variant("Beta"), Variant(4)}), {}, ""},
      {"Day", Variant::FromDate(EncodeDate(2024, 1, 3)), {}, "B1"},
      {"Day", "2024-01-02", {}, "A2"},
      {"Name", "äRGER", {loCaseInsensitive}, "E1"},
      {"Name", "äR", {loCaseInsensitive, loPartialKey}, "E1"},
      {"Name", "Ärger!", {loPartialKey}, ""},  // a key longer than the text
      {"Name", "alphabetical", {loCaseInsensitive, loPartialKey}, ""},
      {"Name", "", {loPartialKey}, "A1"},
      {"Name", "中文名称", {loCaseInsensitive}, "Z1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.fields) + " " + (VarIsArray(c.key) ? String("(array)") : VarToStr(c.key)));
    // Starting from the last row shows that the search covers rows before the cursor. It also
    // makes a failed search visible, since the cursor must then still be on N1. For the Null key,
    // which finds N1 itself, the returned value is what tells the two apart.
    ds->Last();
    bool found = ds->Locate(c.fields, c.key, c.options);
    EXPECT_EQ(found, *c.found != 0);
    EXPECT_EQ(Code(ds), found ? String(c.found) : String("N1"));  // not found: no move
  }
  EXPECT_THROW(ds->Locate("NoSuch", 1, {}), EDatabaseError);
}

TEST_F(DataSetTest, LookupAnswersWithoutMoving) {
  TMemDataSet* ds = Open(5);
  ds->SetRecNo(2);
  TEventLog log;
  log.Attach(ds);
  EXPECT_EQ(VarToStr(ds->Lookup("Code", "C04", "Name")), "Name 04");
  // Several result fields come back as an array in the order they were named, here Code and then
  // Amount. A single field gives a plain value, and no match gives Null.
  Variant both = ds->Lookup("Qty", 3, "Code;Amount");
  ASSERT_TRUE(VarIsArray(both));
  EXPECT_EQ(VarToStr(both[0]), "C03");
  EXPECT_DOUBLE_EQ(both[1].AsDouble(), 4.5);
  EXPECT_TRUE(VarIsNull(ds->Lookup("Code", "nope", "Name")));
  EXPECT_EQ(Code(ds), "C02");
  // The log was attached after the opening, so an empty text proves that the lookups caused no
  // scroll, not even one that was undone.
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(VarToStr(ds->FieldValues("Code")), "C02");
  ds->Edit();
  // The array's values go to the fields in the order they are listed: "two" to Name and 22 to Qty.
  ds->SetFieldValues("Name;Qty", VarArrayOf({Variant("two"), Variant(22)}));
  ds->Post();
  EXPECT_EQ(ds->FieldByName("Name")->AsString(), "two");
  EXPECT_EQ(ds->FieldByName("Qty")->AsInteger(), 22);
}

// ---------------------------------------------------------------- Sort

TEST_F(DataSetTest, SortTakesThePlatformFormKeepsTheRecordAndIsStable) {
  TMemDataSet* ds = MakeTable(&Owner, {{"1", "bob", 2},
                                       {"2", "Alice", 1},
                                       {"3", "alice", 2},
                                       {"4", "Carl", Null()},
                                       {"5", "BOB", 1}});
  ds->Open();
  ds->SetRecNo(3);
  struct Case { const char* sort; const char* codes; };
  // Ties keep the order in which the rows were added. By Name, "Alice" and "alice" are equal and
  // stay 2,3, then "bob" and "BOB" stay 1,5. By "Qty,Name" the Null row 4 comes first, then
  // quantity 1 gives 2,5 and quantity 2 gives 3,1. A descending sort moves the Null to the end.
  const Case cases[] = {
      {"Name", "2,3,1,5,4"},
      {"  Name DESC , Code", "4,1,5,2,3"},
      {"Qty,Name", "4,2,5,3,1"},  // Null sorts first
      {"qty desc, name desc", "1,3,5,2,4"},
      {"[Name] asc", "2,3,1,5,4"},
      {"", "1,2,3,4,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    ds->SetSort(c.sort);
    EXPECT_EQ(ds->Sort(), c.sort);
    std::vector<String> codes = Codes(ds);
    EXPECT_EQ(Join(codes), c.codes);
    EXPECT_EQ(Code(ds), "3");  // still on the same record
  }
  try {
    // The first field is good and the second unknown. The list is refused as a whole, so no
    // half-applied sort is left behind.
    ds->SetSort("Name, Nope DESC");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "找不到字段“Nope”");
  }
  EXPECT_EQ(ds->Sort(), "");  // a failed sort changes nothing

  // Given before opening, the order applies at open.
  ds->Close();
  ds->SetSort("Code DESC");
  ds->Open();
  EXPECT_EQ(Join(Codes(ds)), "5,4,3,2,1");
}

TEST_F(DataSetTest, SortOfManyRowsKeepsTiesInTheirOrderSortAfterSort) {
  // Thousands of rows, most of them tied with hundreds of others: names equal but for case,
  // quantities of five values and Null. The expected order is worked out here by rank: names
  // by hand (Latin before Chinese, 李 li before 张 zhang, case ignored), then the row's place.
  const char* names[] = {"bob", "BOB", "Alice", "alice", "李", "张"};
  // Runs parallel to `names`. Spellings that differ only in case share a rank, so those rows tie
  // and must be ordered by place.
  const int nameRank[] = {1, 1, 0, 0, 2, 3};
  const int count = 3000;
  auto* ds = new TMemDataSet(&Owner);
  ds->FieldDefs()->Add("Code", ftString, 10);
  ds->FieldDefs()->Add("Name", ftWideString, 30);
  ds->FieldDefs()->Add("Qty", ftInteger);
  std::vector<int> nameOf(count), qtyOf(count);  // qty -1: Null
  for (int i = 0; i < count; ++i) {
    // The remainder runs through the six names in turn, 500 rows each, so "bob" and "BOB" together
    // make 1000 tied rows.
    nameOf[i] = (i * 7) % 6;
    // Rows 0, 11, 22 and so on are Null, 273 of them. The others take 0 to 4: row 1 gives 13 % 5 =
    // 3.
    qtyOf[i] = i % 11 == 0 ? -1 : (i * 13) % 5;
    ds->AddRow({Variant(IntToStr(i)), Variant(names[nameOf[i]]), qtyOf[i] < 0 ? Null() : Variant(qtyOf[i])});
  }
  ds->Open();
  // Starts from the row numbers in ascending order and sorts them stably by the key, so rows with
  // equal keys keep their place. This gives the expected order without using the collation or the
  // sort under test.
  auto expected = [&](auto key) {
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    std::vector<String> codes;
    for (int i : order) codes.push_back(IntToStr(i));
    return codes;
  };
  struct Case {
    const char* Sort;
    std::function<std::pair<int, int>(int)> Key;
  };
  // A descending key is negated rather than the result reversed, because reversing would also turn
  // the ties around. Null is -1, so it comes first ascending; negated it is 1, above 0 to -4, so
  // it comes last.
  const Case cases[] = {
      {"Qty", [&](int i) { return std::pair(qtyOf[i], 0); }},
      {"Name", [&](int i) { return std::pair(nameRank[nameOf[i]], 0); }},
      {"Name DESC, Qty", [&](int i) { return std::pair(-nameRank[nameOf[i]], qtyOf[i]); }},
      {"Qty DESC, Name", [&](int i) { return std::pair(-qtyOf[i], nameRank[nameOf[i]]); }},
  };
  // Twice over, each sort after another: what one sort leaves behind is no part of the next.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Sort);
      ds->SetSort(c.Sort);
      EXPECT_EQ(Codes(ds), expected(c.Key));
    }
  ds->SetSort("");
  // A constant key ties all rows, so the expected order is the one in which they were added.
  // Clearing the sort must bring it back after eight sorts.
  EXPECT_EQ(Codes(ds), expected([](int) { return 0; }));
  // Closed and opened again, the rows are read afresh and sort as before.
  ds->Close();
  ds->SetSort("Name DESC, Qty");
  ds->Open();
  EXPECT_EQ(Codes(ds), expected(cases[2].Key));
}

// A sort decides by the first bytes of each value and reads the whole value only where those
// tie: texts alike in their first characters (and texts the quick keys do not cover, which the
// collator's own keys order), numbers of every sign and size (-0 equal to 0), Nulls. The order
// expected is a stable sort made here by the rules: Null, then numbers by value, then texts by
// the collation; ties in their place, in either direction.
TEST_F(DataSetTest, SortReadsTheWholeValueWhereTheFirstBytesTie) {
  // Several names share their first four characters or first eight letters and differ only later.
  // Rows 4 and 5 are equal once case is ignored, and rows 0 and 11 are identical, so these pairs
  // must stay in row order.
  const Variant names[] = {Variant("中华人民共和国乙"), Variant("中华人民共和国甲"), Variant("中华人民共和"), Variant("中华人民"),
                           Variant("ABCDEFGHij"), Variant("abcdefghIJ"), Variant("ABCDEFGHIK"), Variant("ABCDEFGH"),
                           Null(), Variant("Café au lait"), Variant("Cafe au lait"), Variant("中华人民共和国乙")};
  // Ascending, the rows come out as 7,0,1,10,8,2,3,11,4,5,9,6. Null leads, the two -2.5 stay 1,10,
  // and the zeros stay 2,3,11 whatever their sign. The values 1e-300 and -1e-300 must not be taken
  // for zero and fall on either side of them.
  const Variant amounts[] = {Variant(-1e9), Variant(-2.5), Variant(-0.0), Variant(0.0), Variant(1e-300), Variant(2.5),
                             Variant(1e9), Null(), Variant(-1e-300), Variant(2.5), Variant(-2.5), Variant(0.0)};
  std::vector<std::vector<Variant>> rows;
  // Qty is left Null, as no case sorts by it. The row number serves as Code, so the codes read
  // back are directly the order of the rows.
  for (int i = 0; i < 12; ++i) rows.push_back({Variant(IntToStr(i)), names[i], Null(), amounts[i]});
  TMemDataSet* ds = MakeTable(&Owner, rows);
  ds->Open();
  // <0, 0, >0 by the rules.
  auto compare = [](const Variant& a, const Variant& b) {
    // Ranks the kind of value before the value: Null 0, number 1, text 2. Two Nulls fall through
    // to the end and compare equal.
    const int ka = VarIsNull(a) ? 0 : VarIsNumeric(a) ? 1 : 2, kb = VarIsNull(b) ? 0 : VarIsNumeric(b) ? 1 : 2;
    if (ka != kb) return ka < kb ? -1 : 1;
    if (ka == 1) return a.AsDouble() < b.AsDouble() ? -1 : b.AsDouble() < a.AsDouble() ? 1 : 0;
    if (ka == 2) return CollateCompare(VarToStr(a), VarToStr(b), TCollationCase::Insensitive);
    return 0;
  };
  struct TKey {
    // Points to the first element of one of the arrays above and is indexed by row number, so the
    // array must have twelve values and outlive the key.
    const Variant* Values;
    bool Descending;
  };
  auto expected = [&](std::vector<TKey> keys) {
    std::vector<int> order(12);
    for (int i = 0; i < 12; ++i) order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      for (const TKey& k : keys) {
        const int c = compare(k.Values[a], k.Values[b]);
        // Descending turns the test around for differing values only. Equal values go on to the
        // next key, and when no key decides, the answer false leaves both rows in their place.
        if (c != 0) return k.Descending ? c > 0 : c < 0;
      }
      return false;
    });
    std::vector<String> codes;
    for (int i : order) codes.push_back(IntToStr(i));
    return codes;
  };
  const struct {
    const char* Sort;
    std::vector<TKey> Keys;
  } cases[] = {
      {"Name", {{names, false}}},
      {"Amount", {{amounts, false}}},
      {"Name DESC", {{names, true}}},
      {"Amount DESC, Name", {{amounts, true}, {names, false}}},
      {"Name, Amount DESC", {{names, false}, {amounts, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sort);
    ds->SetSort(c.Sort);
    EXPECT_EQ(Codes(ds), expected(c.Keys));
  }
}

// ---------------------------------------------------------------- filtering

TEST_F(DataSetTest, OnFilterRecordDecidesWhileFilteredAndFilterTextIsKept) {
  TMemDataSet* ds = Open(6);
  ds->SetRecNo(4);
  // While the handler runs, the set is in dsFilter and its fields read the row being judged, not
  // the row the user is on. The answer goes back through `accept`.
  ds->SetOnFilterRecord(TFilterRecordEvent::Lambda([](TDataSet* d, bool& accept) {
    EXPECT_EQ(d->State(), dsFilter);
    accept = d->FieldByName("Qty")->AsInteger() % 2 == 0;
  }));
  EXPECT_EQ(ds->RecordCount(), 6);  // not filtered yet
  ds->SetFiltered(true);
  EXPECT_EQ(Join(Codes(ds)), "C02,C04,C06");
  EXPECT_EQ(Code(ds), "C04");  // still visible, still current
  ds->SetFilter("Qty > 100");  // kept and reported only
  EXPECT_EQ(ds->Filter(), "Qty > 100");
  // No row has a Qty above 100, so applying the text would leave nothing. The count stays 3
  // because the handler alone decides.
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 6);
  EXPECT_EQ(Code(ds), "C04");
}

// ---------------------------------------------------------------- master/detail

TEST_F(DataSetTest, DetailFollowsItsMasterAndNewRowsTakeTheMasterKey) {
  TMemDataSet* master = Open(3);
  TDataSource src(nullptr);
  src.SetDataSet(master);
  auto* detail = new TMemDataSet(&Owner);
  detail->FieldDefs()->Add("OrderNo", ftInteger);
  detail->FieldDefs()->Add("CustCode", ftString, 10);
  // Orders 1 to 3 belong to C01, 4 and 5 to C03. C02 has none, which gives the walk over the
  // master an empty detail.
  for (int i = 1; i <= 5; ++i) detail->AddRow({Variant(i), Variant(i <= 3 ? "C01" : "C03")});
  detail->SetMasterSource(&src);
  detail->Open();
  EXPECT_EQ(detail->RecordCount(), 5);  // no master fields: the master does nothing
  detail->SetDetailFields("CustCode");
  detail->SetMasterFields("Code");
  // Once both field lists are set, the link takes effect at once, without reopening: the master
  // stands on C01, so three rows remain.
  EXPECT_EQ(detail->RecordCount(), 3);
  master->Next();
  EXPECT_TRUE(detail->IsEmpty());
  master->Next();
  EXPECT_EQ(detail->RecordCount(), 2);
  EXPECT_EQ(detail->FieldByName("OrderNo")->AsInteger(), 4);
  // The master stands on C03. CustCode is not assigned below; it is filled from the master's key,
  // so the new row stays inside the detail it was added to.
  detail->Append();
  detail->FieldByName("OrderNo")->SetAsInteger(6);
  detail->Post();
  EXPECT_EQ(detail->FieldByName("CustCode")->AsString(), "C03");
  master->First();
  // Order 6 went to C03, so C01 still has its three. It shows up in the 6 counted after the master
  // closes.
  EXPECT_EQ(detail->RecordCount(), 3);
  master->Close();
  EXPECT_EQ(detail->RecordCount(), 6);  // without an active master every row shows
}

}  // namespace

// ---------------------------------------------------------------- row memory

// The rows of a closed result leave their memory for the next result, which holds its own
// values in it; what is kept stays within its bound, and FreeSpareRowMemory gives it back.
TEST_F(DataSetTest, ClosedResultsLeaveTheirRowMemoryForTheNextWithinABound) {
  // The text of a row ends in its Id, so the right value of a row can be worked out from the row
  // itself when it is read back.
  auto table = [&](int rows, const String& text) {
    auto* ds = new TMemDataSet(&Owner);
    ds->FieldDefs()->Add("Id", ftInteger);
    ds->FieldDefs()->Add("Text", ftWideString, 0);
    for (int i = 0; i < rows; ++i) ds->AddRow({Variant(i), Variant(text + IntToStr(i))});
    return ds;
  };
  // Spare memory is shared beyond one data set, so what earlier results left must go before the
  // amounts below mean anything.
  FreeSpareRowMemory();
  EXPECT_EQ(SpareRowMemory(), 0u);

  TMemDataSet* first = table(20000, "first result, row ");
  first->Open();
  EXPECT_EQ(SpareRowMemory(), 0u);
  first->Close();
  const std::size_t kept = SpareRowMemory();
  EXPECT_GT(kept, std::size_t(20000) * 20) << "the closed result's rows left their memory";

  TMemDataSet* second = table(20000, "2nd, ");
  second->Open();
  // Compared with "less than" and not with zero, because the second result has shorter texts and
  // need not use up what the first one left.
  EXPECT_LT(SpareRowMemory(), kept) << "the next result took it";
  std::vector<int> wrong;
  for (second->First(); !second->Eof(); second->Next()) {
    const int id = second->FieldByName("Id")->AsInteger();
    // The second result lies in memory that held other texts, so a leftover of the first would
    // show as a wrong Text. Ids start at 0 and record numbers at 1, hence the difference of one.
    if (second->FieldByName("Text")->AsString() != "2nd, " + IntToStr(id) || id != second->RecNo() - 1)
      wrong.push_back(id);
  }
  // The streamed part is evaluated only when the check fails, and then `wrong` has at least one
  // element, so front() is valid there.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " rows hold something else, the first " << wrong.front();
  second->Close();

  // Rows of 1 MiB each: far more than the bound is given back, only the bound kept.
  TMemDataSet* large = table(80, String(1024 * 1024, 'x'));
  large->Open();
  large->Close();
  EXPECT_GT(SpareRowMemory(), std::size_t(32) * 1024 * 1024);
  EXPECT_LE(SpareRowMemory(), std::size_t(64) * 1024 * 1024);
  FreeSpareRowMemory();
  EXPECT_EQ(SpareRowMemory(), 0u);
}

// A large result's rows lie partly in the pieces mapped from the system: they hold the values,
// are counted while in use and while spare, serve the next result, and go back to the system.
TEST_F(DataSetTest, LargeResultsHoldTheirRowsInMappedPiecesThatGoBackToTheSystem) {
  auto table = [&](const String& text) {
    auto* ds = new TMemDataSet(&Owner);
    ds->FieldDefs()->Add("Id", ftInteger);
    ds->FieldDefs()->Add("Text", ftWideString, 0);
    for (int i = 0; i < 100000; ++i) ds->AddRow({Variant(i), Variant(text + IntToStr(i))});
    return ds;
  };
  auto wrongRows = [](TDataSet* ds, const String& text) {
    int wrong = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const int id = ds->FieldByName("Id")->AsInteger();
      if (ds->FieldByName("Text")->AsString() != text + IntToStr(id) || id != ds->RecNo() - 1) ++wrong;
    }
    return wrong;
  };
  FreeSpareRowMemory();
  // Taken after the spare memory is freed, so what is still mapped here is in use elsewhere. The
  // amounts below are differences from it, and the last check expects exactly this value again.
  const std::size_t before = MappedRowMemory();
  const String long1(60, 'a'), long2(50, 'b');

  TMemDataSet* first = table(long1);
  first->Open();
  const std::size_t mapped = MappedRowMemory() - before;
  // 100000 rows with a text of 60 letters and a number of up to five digits fill at least one
  // piece of each size, 2 + 4 = 6 MiB.
  EXPECT_GE(mapped, std::size_t(6) * 1024 * 1024) << "rows of about 9 MB fill the 2 and 4 MiB pieces";
  EXPECT_EQ(wrongRows(first, long1), 0);
  first->Close();
  // Closing moves the pieces from use to spare without unmapping them, so the mapped amount is
  // unchanged and the spare amount must cover it.
  EXPECT_EQ(MappedRowMemory() - before, mapped) << "the closed result's pieces stay, spare";
  EXPECT_GE(SpareRowMemory(), mapped);

  TMemDataSet* second = table(long2);
  second->Open();
  // Its texts are ten letters shorter than the first result's, so it fits in the spare pieces and
  // no new ones are mapped. A longer text here could raise the amount and break the comparison.
  EXPECT_EQ(MappedRowMemory() - before, mapped) << "the next result took the spare pieces";
  EXPECT_EQ(wrongRows(second, long2), 0);
  second->Close();

  FreeSpareRowMemory();
  EXPECT_EQ(MappedRowMemory(), before);
}
