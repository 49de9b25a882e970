// Footer sums of a grid over a real database file: the query the application opens, edits
// that reach the file, a delete the database refuses, and a filter change.
#include "FileQuery.h"
#include "data/ADODB.h"
#include "TestGrid.h"

#include <sqlite3.h>

using namespace gridtest;

namespace {

// The nulls sit in different rows, amount in B and qty in C, so a record count and a count of
// values give different results. The money values need all four decimals: 100.25 + 0.0001 +
// 99.7499 is exactly 200, and a sum that lost a digit on the way would show it.
const char* const kPayScript = R"(
CREATE TABLE t_pay (payid COUNTER, code TEXT(10), amount DOUBLE, qty INTEGER, money CURRENCY);
INSERT INTO t_pay (code, amount, qty, money) VALUES ('A', 1, 10, 100.25);
INSERT INTO t_pay (code, amount, qty, money) VALUES ('B', null, 20, 0.0001);
INSERT INTO t_pay (code, amount, qty, money) VALUES ('C', 2, null, 99.7499);
)";

// SetUp builds the whole chain of file, query, source and grid, so each test starts from three
// fresh records with the sums already computed. The tests change data through Query alone, then
// compare the footer texts with Stored, which asks the database.
class SqliteSumTest : public ::testing::Test {
protected:
  TComponent Owner{nullptr};
  TempFolder Dir;
  TADOConnection* Conn = nullptr;
  TADOQuery* Query = nullptr;
  TDataSource* Source = nullptr;
  TTestGrid* Grid = nullptr;
  TColumnEh *Amount = nullptr, *Money = nullptr;

  void SetUp() override {
    String file = Dir / "pay.db";
    CreateDatabaseFromScript(file, kPayScript);
    // A rule the program's own dialect cannot state: record B may not be deleted.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The trigger goes in over a separate connection, which is closed before the query opens the
    // file. ABORT makes the DELETE statement fail and undoes what it did, so record B stays
    // stored.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER keep_b BEFORE DELETE ON t_pay WHEN old.code = 'B' "
                           "BEGIN SELECT RAISE(ABORT, 'B is referenced'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Query = FileQuery(&Owner, file, "select * from t_pay");
    Conn = Query->Connection();
    Conn->Open();
    Source = new TDataSource(&Owner);
    Source->SetDataSet(Query);
    Grid = new TTestGrid(&Owner);
    Grid->SetDataSource(Source);
    Grid->SetFooterRowCount(3);
    // One column per field: footer row 0 the sum, 1 the average, 2 the record count.
    for (const char* name : {"amount", "money"}) {
      TColumnEh* c = Grid->Columns()->AddColumn();
      c->SetFieldName(name);
      c->Footer()->SetValueType(fvtSum);
      // The entries added to Footers are the footer rows, in order of adding. Text(Amount, 1) is
      // the average only because fvtAvg is added second.
      c->Footers()->Add()->SetValueType(fvtSum);
      c->Footers()->Add()->SetValueType(fvtAvg);
      TColumnFooterEh* count = c->Footers()->Add();
      count->SetValueType(fvtCount);
    }
    Amount = Grid->Columns()->Items(0);
    Money = Grid->Columns()->Items(1);
    // The sum list is active before the query opens, so opening the query is what produces the
    // first figures.
    Grid->SumList()->SetActive(true);
    Query->Open();
  }
  String Text(TColumnEh* Column, int Row) { return Grid->GetFooterText(Row, Column); }
  TDBSum* Avg(const char* Field) { return Grid->SumList()->SumCollection()->FindSum(goAvg, Field); }
  bool Locate(const char* Code) { return Query->Locate("code", Variant(Code), TLocateOptions()); }
  void SetAmount(const char* Code, const Variant& Value) {
    // A failed ASSERT returns from this helper only, so the calling test carries on with the
    // record unchanged.
    ASSERT_TRUE(Locate(Code));
    Query->Edit();
    Query->FieldByName("amount")->SetValue(Value);
    Query->Post();
  }
  // The same figures read back from the file by a fresh query.
  String Stored(const String& Sql) {
    // A query of its own leaves the current record of Query, and what the grid shows, untouched.
    TADOQuery q(nullptr);
    q.SetConnection(Conn);
    q.SQL()->SetText(Sql);
    q.Open();
    return q.Fields()->Fields(0)->AsString();
  }
};

TEST_F(SqliteSumTest, OpeningTheQueryWalksItOnce) {
  EXPECT_EQ(Text(Amount, 0), "3");
  EXPECT_EQ(Text(Amount, 1), "1.5");  // 1, null, 2: two values count
  EXPECT_EQ(Avg("amount")->NonNullCount(), 2);
  EXPECT_EQ(Text(Amount, 2), "3");
  EXPECT_EQ(Text(Money, 0), "200");
  EXPECT_EQ(Grid->SumList()->SumCollection()->FindSum(goSum, "money")->ResultValue(), C("200"));
  // 200 / 3 is rounded to four decimals in the text.
  EXPECT_EQ(Text(Money, 1), "66.6667");
}

TEST_F(SqliteSumTest, EditingNullToAValueAndBackMovesTheAverageCount) {
  SetAmount("B", Variant(5.0));
  EXPECT_EQ(Avg("amount")->NonNullCount(), 3);
  EXPECT_EQ(Text(Amount, 0), "8");
  // 1 + 5 + 2 = 8 over three values gives 2.6667. Going back to null must take away both the 5 and
  // its place in the count, or the average would be 3 / 3 instead of 3 / 2.
  EXPECT_EQ(Text(Amount, 1), "2.6667");
  EXPECT_EQ(Stored("select sum(amount) from t_pay"), "8");
  SetAmount("B", Null());
  EXPECT_EQ(Avg("amount")->NonNullCount(), 2);
  EXPECT_EQ(Text(Amount, 0), "3");
  EXPECT_EQ(Text(Amount, 1), "1.5");
}

TEST_F(SqliteSumTest, AnInsertCountsOnlyOncePosted) {
  Query->Insert();
  Query->FieldByName("code")->SetAsString("D");
  Query->FieldByName("amount")->SetAsFloat(4);
  // The pending 4 is dropped with the record, so neither the sum nor the count may have taken it
  // in.
  Query->Cancel();
  EXPECT_EQ(Text(Amount, 0), "3");
  EXPECT_EQ(Text(Amount, 2), "3");
  Query->Append();
  Query->FieldByName("code")->SetAsString("D");
  Query->FieldByName("amount")->SetAsFloat(4);
  Query->FieldByName("money")->SetAsCurrency(C("0.0003"));
  Query->Post();
  EXPECT_EQ(Text(Amount, 0), "7");
  EXPECT_EQ(Text(Amount, 2), "4");
  EXPECT_EQ(Text(Money, 0), "200.0003");
  EXPECT_EQ(Stored("select count(*) from t_pay"), "4");
  // A fresh walk over the reopened query finds the same figures.
  Query->Close();
  Query->Open();
  EXPECT_EQ(Text(Amount, 0), "7");
  EXPECT_EQ(Text(Money, 0), "200.0003");
}

TEST_F(SqliteSumTest, ADeleteTheDatabaseRefusesLeavesTheSums) {
  ASSERT_TRUE(Locate("B"));
  EXPECT_ANY_THROW(Query->Delete());
  EXPECT_EQ(Text(Money, 0), "200");
  EXPECT_EQ(Text(Amount, 2), "3");
  EXPECT_EQ(Stored("select count(*) from t_pay"), "3");
  ASSERT_TRUE(Locate("C"));
  Query->Delete();
  // Record C takes its amount 2 and its money 99.7499 with it: 200 - 99.7499 = 100.2501.
  EXPECT_EQ(Text(Money, 0), "100.2501");
  EXPECT_EQ(Text(Amount, 0), "1");
  EXPECT_EQ(Text(Amount, 2), "2");
  EXPECT_EQ(Stored("select count(*) from t_pay"), "2");
}

TEST_F(SqliteSumTest, AFilterChangeRecalculatesAtTheNextScroll) {
  int walks = 0;
  Grid->OnSumListRecalcAll = TNotifyEvent::Lambda([&](TObject*) { ++walks; });
  Query->SetOnFilterRecord(TFilterRecordEvent::Lambda(
      [](TDataSet* d, bool& accept) { accept = !d->FieldByName("amount")->IsNull(); }));
  Query->SetFilter("amount is not null");
  Query->Next();
  EXPECT_EQ(walks, 0);  // the filter is not on yet
  Query->SetFiltered(true);
  EXPECT_EQ(walks, 1);
  EXPECT_EQ(Text(Amount, 2), "2");
  // Record B is filtered out, and its 0.0001 is missing from the sum: 100.25 + 99.7499.
  EXPECT_EQ(Text(Money, 0), "199.9999");
  Query->First();
  Query->Next();
  // Moving through the filtered records must not cost another walk; only switching the filter
  // does.
  EXPECT_EQ(walks, 1);
  Query->SetFiltered(false);
  EXPECT_EQ(walks, 2);
  EXPECT_EQ(Text(Money, 0), "200");
}

}  // namespace
