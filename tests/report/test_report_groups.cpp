// The record loop of the report engine and the totals of its footers: groups (nested, hidden
// single-row footers, a data set that cannot go back), SUM, AVG, MIN, MAX and COUNT with their
// flags, keep blocks that move rows and their totals, master-detail, RowCount, band columns,
// vertical bands wider than the page, and a run stopped in the middle.
#include "core/Exceptions.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/binding/frxAggregate.h"
#include "report/model/frxBands.h"
#include "report/model/frxClass.h"
#include "report/model/frxDBSet.h"
#include "report/engine/frxEngine.h"
#include "report/engine/frxEngine_p.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"
#include "report/model/frxVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A user data set over rows of values held by the test; fields by position.
class TTable {
public:
  // The rows are in place before the body runs, since members are initialised first, so the record
  // count can be taken from them. The value handler keeps a pointer to this table, so the table
  // must stay at its address while the data set is in use.
  TTable(const String& Name, const String& Fields, std::vector<std::vector<Variant>> Rows)
      : FRows(std::move(Rows)) {
    DataSet.SetUserName(Name);
    DataSet.Fields()->SetCommaText(Fields);
    DataSet.SetRangeEnd(reCount);
    DataSet.SetRangeEndCount(static_cast<int>(FRows.size()));
    // Values are looked up when the report asks for them, by field position and zero-based record
    // number. An unknown field or a record outside the rows gives Null instead of an index past
    // the end.
    DataSet.OnGetValue = TfrxGetValueEvent::Lambda([this](const String& Field, Variant& V) {
      int column = DataSet.Fields()->IndexOf(Field);
      int row = DataSet.RecNo();
      V = column >= 0 && row >= 0 && row < static_cast<int>(FRows.size()) ? FRows[static_cast<std::size_t>(row)]
                                                                               [static_cast<std::size_t>(column)]
                                                                         : Null();
    });
  }
  // The handler reads the new rows by itself, but the data set stops at its own count, so the
  // count has to be set again with every change of rows.
  void SetRows(std::vector<std::vector<Variant>> Rows) {
    FRows = std::move(Rows);
    DataSet.SetRangeEndCount(static_cast<int>(FRows.size()));
  }
  TfrxUserDataSet DataSet{nullptr};

private:
  std::vector<std::vector<Variant>> FRows;
};

// A data set that cannot go back a record.
class TForwardOnly : public TfrxUserDataSet {
public:
  using TfrxUserDataSet::TfrxUserDataSet;
  // Stepping back is what the engine tries when a group has ended and its footer needs the group's
  // last record; throwing here makes that step fail.
  void Prior() override { throw Exception("cannot go back"); }
};

// Three runs with known totals: A has two rows and 30, B has three equal rows and 15, C has one
// row and 7, 52 in all. B's equal amounts also form a single inner group when a test groups by
// amount.
std::vector<std::vector<Variant>> SalesRows() {
  return {{Variant("A"), Variant(10)}, {Variant("A"), Variant(20)}, {Variant("B"), Variant(5)},
          {Variant("B"), Variant(5)},  {Variant("B"), Variant(5)},  {Variant("C"), Variant(7)}};
}

// No band is named in the call, so the total covers the data band that the footer holding the text
// belongs to.
const String kSum = "[SUM(<Sales.\"Amount\">)]";

// Builds a one-page report in code. A test adds bands and memos, calls Prepare, and then reads the
// stored pages through Flow, Out, TextsOf and CountOf, which show nothing useful before the run.
// Data sets are registered by address and stay owned by the test.
class GroupsFixture {
public:
  GroupsFixture() {
    Report.DataSets()->AddDataSet(&Sales.DataSet);
    Report.EngineOptions()->SetReloadAfterRun(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    Page = new TfrxReportPage(&Report);
    Page->SetName("Page1");
    // Paper size and margins fix the printable area the page-break tests calculate with: 718 wide
    // and 1046.9 high, which leaves 1006.9 above a page footer of 40.
    Page->SetPaperSize(9);
    Page->SetLeftMargin(10);
    Page->SetRightMargin(10);
    Page->SetTopMargin(10);
    Page->SetBottomMargin(10);
  }

  void Use(TfrxDataSet* DataSet) { Report.DataSets()->AddDataSet(DataSet); }

  // The band is created with the page as its parent, so the test does not delete it. Its width is
  // taken from the page at this moment, which is why the paper and margins are set in the
  // constructor.
  template <class T>
  T* AddBand(const String& Name, Extended Top, Extended Height = 20) {
    auto* band = new T(Page);
    band->SetName(Name);
    band->SetTop(Top);
    band->SetHeight(Height);
    band->SetWidth(Page->Width());
    return band;
  }
  // The text box is 20 high, as high as a band by default. Left and Width matter with vertical
  // bands, where a memo placed under the vertical band is repeated for its records.
  TfrxMemoView* AddMemo(TfrxComponent* Band, const String& Text, Extended Left = 0, Extended Width = 200) {
    auto* memo = new TfrxMemoView(Band);
    // The counter runs over all bands of the fixture, so no two memos of a report share a name.
    memo->SetName("Memo" + IntToStr(++FMemos));
    memo->SetText(Text);
    memo->SetBounds(Left, 0, Width, 20);
    return memo;
  }
  // Master "MasterData1" over Sales with "[Line]" and the amount.
  TfrxMasterData* AddSalesMaster(Extended Top = 100) {
    auto* m = AddBand<TfrxMasterData>("MasterData1", Top);
    m->SetDataSet(&Sales.DataSet);
    // The line number is the first text of the band, so Flow shows a row as "MasterData1:1". It
    // starts again at 1 in each group, which lets the expected flows show where a group began.
    AddMemo(m, "[Line]");
    return m;
  }
  // The header prints the value of its own condition: Sales."Cat" gives "GroupHeader1:A" for the
  // first run, and the quoted constant 'all' gives "GroupHeader1:all".
  TfrxGroupHeader* AddGroup(const String& Name, const String& Condition, Extended Top) {
    auto* g = AddBand<TfrxGroupHeader>(Name, Top);
    g->SetCondition(Condition);
    AddMemo(g, "[" + Condition + "]");
    return g;
  }

  TfrxPreviewPages& Store() { return *static_cast<TfrxPreviewPages*>(Report.PreviewPages()); }

  // One stored band, copied out of the page: where it landed and the texts of its memos in object
  // order.
  struct TOut {
    String Band;
    Extended Top;
    std::vector<String> Texts;
  };
  // Walks the top-level objects of a stored page, which are the printed bands, in the order they
  // were stored. Objects in a band that are not memos are passed over, so a band without memos has
  // empty Texts.
  std::vector<TOut> Out(int PageIndex) {
    std::vector<TOut> result;
    TfrxReportPage* page = Store().GetPage(PageIndex);
    for (int i = 0; i < page->ObjectCount(); ++i) {
      TfrxComponent* band = page->Objects(i);
      TOut o{band->Name(), band->Top(), {}};
      for (int k = 0; k < band->ObjectCount(); ++k)
        if (auto* memo = dynamic_cast<TfrxMemoView*>(band->Objects(k))) o.Texts.push_back(memo->Text());
      result.push_back(o);
    }
    return result;
  }
  // "Band:first text" for every stored band of every page, pages separated by "|".
  std::vector<String> Flow() {
    std::vector<String> result;
    for (int p = 0; p < Store().Count(); ++p) {
      if (p > 0) result.push_back("|");
      for (const TOut& o : Out(p)) result.push_back(o.Band + ":" + (o.Texts.empty() ? String() : o.Texts[0]));
    }
    return result;
  }
  // Gives one entry per stored band, with an empty string where the band has no memo or an empty
  // text. The length of the result is therefore also the number of times the band was printed.
  std::vector<String> TextsOf(const String& BandName) {
    std::vector<String> result;
    for (int p = 0; p < Store().Count(); ++p)
      for (const TOut& o : Out(p))
        if (o.Band == BandName) result.push_back(o.Texts.empty() ? String() : o.Texts[0]);
    return result;
  }
  int CountOf(int PageIndex, const String& BandName) {
    int n = 0;
    for (const TOut& o : Out(PageIndex)) n += o.Band == BandName;
    return n;
  }
  String Errors() { return Report.Errors()->Text(); }

  // Members are destroyed in reverse order, so Sales goes before the report it is registered with,
  // and so do the tables that tests declare after the fixture. The report has to bear a registered
  // data set going first.
  TfrxReport Report{nullptr};
  TTable Sales{"Sales", "Cat,Amount", SalesRows()};
  TfrxReportPage* Page = nullptr;

private:
  int FMemos = 0;
};

using Flow = std::vector<String>;

// ---------------------------------------------------------------- groups

TEST(ReportGroups, AGroupPrintsItsHeaderAndFooterAroundEachRunOfEqualValues) {
  struct Case {
    const char* condition;
    Flow flow;
  } cases[] = {
      {"Sales.\"Cat\"",
       {"GroupHeader1:A", "MasterData1:1", "MasterData1:2", "GroupFooter1:30", "GroupHeader1:B", "MasterData1:1",
        "MasterData1:2", "MasterData1:3", "GroupFooter1:15", "GroupHeader1:C", "MasterData1:1", "GroupFooter1:7"}},
      // A condition that never changes makes one group of all rows.
      {"'all'",
       {"GroupHeader1:all", "MasterData1:1", "MasterData1:2", "MasterData1:3", "MasterData1:4", "MasterData1:5",
        "MasterData1:6", "GroupFooter1:52"}},
  };
  // A new fixture for each case keeps bands, totals and stored pages of one condition out of the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    GroupsFixture f;
    f.AddGroup("GroupHeader1", c.condition, 50);
    f.AddSalesMaster();
    f.AddMemo(f.AddBand<TfrxGroupFooter>("GroupFooter1", 150), kSum);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.Flow(), c.flow);
  }
}

// From A 10 to A 20 only the amount changes, so just the inner group closes and opens. From A 20
// to B 5 both values change: InnerFooter and OuterFooter print in that order, then the headers
// from the outside in.
TEST(ReportGroups, AnOuterChangeClosesTheInnerGroupFirstAndOpensItAgainAfter) {
  GroupsFixture f;
  f.AddGroup("Outer", "Sales.\"Cat\"", 40);
  auto* inner = f.AddBand<TfrxGroupHeader>("Inner", 60);
  inner->SetCondition("Sales.\"Amount\"");
  // In a group header the line number counts the inner groups within the outer one: 1 and 2 under
  // A, then 1 again under B.
  f.AddMemo(inner, "[Line]");
  f.AddSalesMaster();
  f.AddMemo(f.AddBand<TfrxGroupFooter>("InnerFooter", 150), kSum);
  f.AddMemo(f.AddBand<TfrxGroupFooter>("OuterFooter", 170), kSum);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  Flow expected = {"Outer:A",        "Inner:1",       "MasterData1:1", "InnerFooter:10", "Inner:2",
                   "MasterData1:1",  "InnerFooter:20", "OuterFooter:30", "Outer:B",       "Inner:1",
                   "MasterData1:1",  "MasterData1:2", "MasterData1:3", "InnerFooter:15", "OuterFooter:15",
                   "Outer:C",        "Inner:1",       "MasterData1:1", "InnerFooter:7",  "OuterFooter:7"};
  EXPECT_EQ(f.Flow(), expected);
}

TEST(ReportGroups, HideIfSingleDataRecordCountsTheRowsOfEachGroup) {
  // A one-row group has no footer and its total does not reach the next group.
  {
    GroupsFixture f;
    // The one-row group comes first on purpose. Its footer is hidden, but its 100 must still be
    // cleared, otherwise the footer of group A would print 130 instead of 30.
    f.Sales.SetRows({{Variant("X"), Variant(100)}, {Variant("A"), Variant(10)}, {Variant("A"), Variant(20)}});
    f.AddGroup("GroupHeader1", "Sales.\"Cat\"", 50);
    f.AddSalesMaster();
    auto* footer = f.AddBand<TfrxGroupFooter>("GroupFooter1", 150);
    footer->SetHideIfSingleDataRecord(true);
    f.AddMemo(footer, kSum);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.TextsOf("GroupFooter1"), Flow{"30"});
  }
  // An outer group of three rows whose last inner group has one row keeps its footer.
  {
    GroupsFixture f;
    // The inner groups are {1, 1} and {2}. The first prints 2 and the second hides its footer. The
    // outer group has three rows and must print 4; judged by the row count of its last inner
    // group, it would be hidden too.
    f.Sales.SetRows({{Variant("K"), Variant(1)}, {Variant("K"), Variant(1)}, {Variant("K"), Variant(2)}});
    f.AddGroup("Outer", "Sales.\"Cat\"", 40);
    f.AddGroup("Inner", "Sales.\"Amount\"", 60);
    f.AddSalesMaster();
    for (const char* name : {"InnerFooter", "OuterFooter"}) {
      auto* footer = f.AddBand<TfrxGroupFooter>(name, String(name) == "InnerFooter" ? 150 : 170);
      footer->SetHideIfSingleDataRecord(true);
      f.AddMemo(footer, kSum);
    }
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.TextsOf("InnerFooter"), Flow{"2"});
    EXPECT_EQ(f.TextsOf("OuterFooter"), Flow{"4"});
  }
}

TEST(ReportGroups, ADataSetThatCannotGoBackStillGetsItsFootersAndTheRunSaysSo) {
  GroupsFixture f;
  TForwardOnly rows(nullptr);
  rows.SetUserName("Fwd");
  rows.Fields()->SetText("Cat");
  rows.SetRangeEnd(reCount);
  rows.SetRangeEndCount(4);
  // Records 0 and 1 read P, records 2 and 3 read Q, whatever field is asked for, which makes two
  // groups of two rows.
  rows.OnGetValue = TfrxGetValueEvent::Lambda([&](const String&, Variant& V) { V = Variant(rows.RecNo() < 2 ? "P" : "Q"); });
  f.Use(&rows);
  f.AddGroup("GroupHeader1", "Fwd.\"Cat\"", 50);
  auto* m = f.AddBand<TfrxMasterData>("MasterData1", 100);
  m->SetDataSet(&rows);
  f.AddMemo(m, "[Line]");
  f.AddMemo(f.AddBand<TfrxGroupFooter>("GroupFooter1", 150), "[COUNT()]");
  // The run counts as failed although its pages are complete. The message is listed once even
  // though two groups close, and both footers still count their 2 rows.
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_EQ(f.Report.Errors()->Count(), 1) << f.Errors();
  EXPECT_EQ(f.Report.Errors()->Strings(0), "cannot go back");
  EXPECT_EQ(f.TextsOf("GroupHeader1"), (Flow{"P", "Q"}));
  EXPECT_EQ(f.TextsOf("GroupFooter1"), (Flow{"2", "2"}));
}

// ---------------------------------------------------------------- totals

TEST(ReportTotals, EachFunctionOverTheRowsOfTheSummary) {
  struct Case {
    const char* text;
    std::vector<Variant> values;
    const char* expected;
  } cases[] = {
      {"[AVG(<Vals.\"V\">)]", {Variant(4), Null(), Variant(6)}, "5"},
      {"[AVG(<Vals.\"V\">)]", {Null(), Null()}, "0"},
      {"[MIN(<Vals.\"V\">)]", {Variant(5), Null(), Variant(3)}, "3"},
      {"[MAX(<Vals.\"V\">)]", {}, "0"},
      {"[SUM(<Vals.\"V\"> > 4)]", {Variant(5), Variant(7), Variant(3)}, "2"},
      {"[SUM(<Vals.\"V\"> > 9)]", {Variant(5), Variant(7), Variant(3)}, "0"},
      {"[COUNT()]", {Variant(5), Null(), Variant(3)}, "3"},
      {"[SUM(<Vals.\"V\">) + MAX(<Vals.\"V\">)]", {Variant(5), Variant(7)}, "19"},
      // Nested in a function and in brackets of its own.
      {"[IIF(SUM(<Vals.\"V\">) > 10, 'big', 'small')]", {Variant(5), Variant(7)}, "big"},
      // Text before the brackets that is not ASCII moves nothing.
      {"合计：[SUM(<Vals.\"V\">)]，平均 [AVG(<Vals.\"V\">)]", {Variant(4), Variant(6)}, "合计：10，平均 5"},
  };
  // A comparison counts 1 when true, so SUM of V > 4 over 5, 7, 3 is 2. With no values to work on,
  // AVG and MAX give 0, and the summary still prints when the data set is empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GroupsFixture f;
    std::vector<std::vector<Variant>> rows;
    for (const Variant& v : c.values) rows.push_back({v});
    TTable vals("Vals", "V", rows);
    f.Use(&vals.DataSet);
    // Nulls must stay nulls here, since the functions skip them: AVG over 4, Null, 6 is 10 / 2 =
    // 5, while a null turned into 0 would give 10 / 3, and MIN over 5, Null, 3 would give 0.
    // COUNT() counts rows, so the null row is in its 3.
    f.Report.EngineOptions()->SetConvertNulls(false);
    // The band has no memo; it is there to run through the records that the summary adds up.
    auto* m = f.AddBand<TfrxMasterData>("MasterData1", 100);
    m->SetDataSet(&vals.DataSet);
    f.AddMemo(f.AddBand<TfrxReportSummary>("ReportSummary1", 200), c.text);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.TextsOf("ReportSummary1"), Flow{c.expected});
  }
}

TEST(ReportTotals, FlagsInvisibleRowsRunningTotalsAndCallsWithoutAccumulator) {
  // The third argument is a set of flags: 1 also counts rows of invisible bands, 2 keeps the total
  // running past the footer that prints it. With 2 the group counts 2, 3, 1 read 2, 5, 6. A call
  // placed in the data band itself has no total behind it and prints an empty text for each of the
  // six rows.
  struct Case {
    const char* what;
    bool visible;
    const char* band;  // where the text goes: "summary", "group" or "data"
    const char* text;
    Flow expected;
  } cases[] = {
      {"invisible rows do not count", false, "summary", "[SUM(<Sales.\"Amount\">)]", {"0"}},
      {"flag 1 counts them", false, "summary", "[SUM(<Sales.\"Amount\">, MasterData1, 1)]", {"52"}},
      {"count in the summary", true, "summary", "[COUNT(MasterData1)]", {"6"}},
      {"running count in a group footer", true, "group", "[COUNT(MasterData1, 2)]", {"2", "5", "6"}},
      {"a count per group", true, "group", "[COUNT(MasterData1)]", {"2", "3", "1"}},
      {"a call in the data band", true, "data", "[SUM(<Sales.\"Amount\">)]", {"", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupsFixture f;
    f.AddGroup("GroupHeader1", "Sales.\"Cat\"", 50);
    auto* m = f.AddBand<TfrxMasterData>("MasterData1", 100);
    m->SetDataSet(&f.Sales.DataSet);
    m->SetVisible(c.visible);
    // Footer and summary exist in all cases, also when they stay without text, so the cases differ
    // just in where the call stands and whether the data band is visible.
    auto* footer = f.AddBand<TfrxGroupFooter>("GroupFooter1", 150);
    auto* summary = f.AddBand<TfrxReportSummary>("ReportSummary1", 300);
    String where = c.band;
    TfrxBand* target = where == "summary" ? static_cast<TfrxBand*>(summary) : where == "group" ? static_cast<TfrxBand*>(footer) : m;
    f.AddMemo(target, c.text);
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    String name = where == "summary" ? "ReportSummary1" : where == "group" ? "GroupFooter1" : "MasterData1";
    EXPECT_EQ(f.TextsOf(name), c.expected);
  }
}

TEST(ReportTotals, TheCallsOfAFooterTextAreFoundWithTheirBandsAndFlags) {
  GroupsFixture f;
  auto* m = f.AddSalesMaster();
  auto* footer = f.AddBand<TfrxFooter>("Footer1", 150);
  // The call hides in the value of a variable, so the search has to follow [Total] into its
  // expression. Flags 3 is 1 + 2: invisible rows count and the total runs on.
  f.Report.Variables()->SetVariables("Total", Variant(String("SUM(<Sales.\"Amount\">, MasterData1, 3)")));
  // SUM(1) stands in quotes and is a plain string, so it is printed as it is and must not become a
  // total. The angle brackets around [MAX] are outside the square brackets and stay in the text as
  // "<20>".
  f.AddMemo(footer, "x [COUNT()] and [Total] <[MAX(<Sales.\"Amount\">)]> [ 'SUM(1)' ]");
  auto* other = f.AddMemo(footer, "[AVG(<Sales.\"Amount\">)]");
  // With expressions off the memo's text is not searched, so its AVG adds nothing and the list has
  // three items, not four.
  other->SetAllowExpressions(false);
  f.Page->SetName("Page1");
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  // The seam reaches the engine's own list of totals, which can still be read after the run.
  TfrxAggregateList* list = TfrxEngineSeam::Aggregates(*static_cast<TfrxEngine*>(f.Report.Engine()));
  ASSERT_EQ(list->Count(), 3);
  // Items are expected in the order the calls stand in the text, the one from the variable in the
  // place of [Total]. COUNT() names no band and still gets the footer's data band.
  struct Want {
    int function;
    const char* expression;
    bool invisible, running;
    const char* call;
  } want[] = {{4, "", false, false, "COUNT()"},
              {0, "<Sales.\"Amount\">", true, true, "SUM(<Sales.\"Amount\">, MasterData1, 3)"},
              {3, "<Sales.\"Amount\">", false, false, "MAX(<Sales.\"Amount\">)"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TfrxAggregateItem* item = list->Items(i);
    EXPECT_EQ(item->AggFunction, want[i].function);
    EXPECT_EQ(item->Expression, want[i].expression);
    EXPECT_EQ(item->CountInvisible, want[i].invisible);
    EXPECT_EQ(item->RunningTotal, want[i].running);
    EXPECT_EQ(item->CallText, want[i].call);
    EXPECT_EQ(item->DataBand, m);
    EXPECT_EQ(item->ParentBand, footer);
  }
  EXPECT_EQ(f.TextsOf("Footer1"), Flow{"x 6 and 52 <20> SUM(1)"});
}

// The band argument may be left empty, but flags must be a number. The run ends with an error that
// quotes the argument.
TEST(ReportTotals, AFlagsArgumentThatIsNotANumberEndsThePrepare) {
  GroupsFixture f;
  f.AddSalesMaster();
  f.AddMemo(f.AddBand<TfrxFooter>("Footer1", 150), "[SUM(<Sales.\"Amount\">, , x1)]");
  EXPECT_FALSE(f.Report.Prepare());
  EXPECT_NE(f.Errors().find("x1"), String::npos) << f.Errors();
}

// ---------------------------------------------------------------- keeping together

TEST(ReportKeeping, AKeptFooterTakesTheLastRowAlongAndThePageTotalsFollowIt) {
  GroupsFixture f;
  std::vector<std::vector<Variant>> rows;
  for (int i = 1; i <= 50; ++i) rows.push_back({Variant("A"), Variant(i)});
  f.Sales.SetRows(rows);
  auto* m = f.AddSalesMaster();
  m->SetKeepFooter(true);
  f.AddMemo(f.AddBand<TfrxFooter>("Footer1", 150), kSum);
  f.AddMemo(f.AddBand<TfrxPageFooter>("PageFooter1", 400, 40), kSum);
  // 1006.9 above the page footer: fifty rows of 20 fit, the footer after them does not.
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 49);
  // The amount of row 50 has to leave the first page's total together with the row: 49 * 50 / 2 =
  // 1225 there and 50 on the second page. The footer's 1275 still covers all fifty rows.
  EXPECT_EQ(f.TextsOf("PageFooter1"), (Flow{"1225", "50"}));
  auto second = f.Out(1);
  ASSERT_GE(second.size(), 3u);
  EXPECT_EQ(second[0].Band, "MasterData1");
  EXPECT_EQ(second[0].Texts[0], "50");
  EXPECT_EQ(second[0].Top, 0);
  EXPECT_EQ(second[1].Band, "Footer1");
  EXPECT_EQ(second[1].Texts[0], "1275");
  EXPECT_EQ(second[1].Top, 20);
}

TEST(ReportKeeping, KeepTogetherMovesALaterRecordWithItsDetailsButNotTheFirst) {
  GroupsFixture f;
  std::vector<std::vector<Variant>> rows;
  for (int i = 1; i <= 13; ++i) rows.push_back({Variant("A"), Variant(i)});
  f.Sales.SetRows(rows);
  auto* m = f.AddSalesMaster();
  m->SetKeepTogether(true);
  // Each record also adds an outline entry, which must follow its record when the record moves to
  // another page.
  m->SetOutlineText("<Sales.\"Amount\">");
  // The three rows do not depend on the master record, so each record is 20 + 3 * 20 = 80 high.
  // Twelve take 960; the thirteenth would end at 1040, past 1006.9.
  TTable det("Det", "D", {{Variant(1)}, {Variant(1)}, {Variant(1)}});
  f.Use(&det.DataSet);
  auto* d = f.AddBand<TfrxDetailData>("DetailData1", 120);
  d->SetDataSet(&det.DataSet);
  f.AddMemo(d, "[Det.\"D\"]");
  f.AddMemo(f.AddBand<TfrxPageFooter>("PageFooter1", 400, 40), kSum);
  // A record is 80 high: twelve fit above the page footer, the thirteenth moves whole.
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 12);
  EXPECT_EQ(f.CountOf(1, "MasterData1"), 1);
  EXPECT_EQ(f.CountOf(1, "DetailData1"), 3);
  EXPECT_EQ(f.TextsOf("PageFooter1"), (Flow{"78", "13"}));
  TfrxOutline* outline = f.Store().OutlineObj();
  // The outline is read from a current position, so it is taken to the root before its entries are
  // counted. Entry 12, counted from zero, is the thirteenth record: second page, at the top.
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 13);
  String text;
  int page = -1, top = -1;
  outline->GetItem(12, text, page, top);
  EXPECT_EQ(text, "13");
  EXPECT_EQ(page, 1);
  EXPECT_EQ(top, 0);

  // The first record of the page run does not move even when it does not fit: it would not
  // fit on the next page either.
  det.SetRows(std::vector<std::vector<Variant>>(60, {Variant(1)}));
  // One record with 60 details is 20 + 60 * 20 = 1220 high, more than any page holds. It must
  // start on the first page and break there, leaving room for well over 40 details.
  f.Sales.SetRows({{Variant("A"), Variant(1)}});
  // The same report is prepared a second time, and page 0 must show the new run: one master row,
  // not the twelve of the run before.
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 1);
  EXPECT_GT(f.CountOf(0, "DetailData1"), 40);
}

// ---------------------------------------------------------------- the record loop

TEST(ReportRecordLoop, DetailsFootersAfterEachAndRowCounts) {
  // A record without details of its own is skipped; its footer still follows it.
  {
    GroupsFixture f;
    f.Sales.SetRows({{Variant("M"), Variant(1)}});
    f.AddSalesMaster();
    TTable det("Det", "Cat", {{Variant("A")}, {Variant("B")}, {Variant("C")}});
    f.Use(&det.DataSet);
    auto* d = f.AddBand<TfrxDetailData>("DetailData1", 120);
    d->SetDataSet(&det.DataSet);
    // Together these two settings give the case its point: detail B is not printed, yet its footer
    // is. The line number counts printed rows, so A and C read 1 and 2 while the footers read A,
    // B, C.
    d->SetPrintIfDetailEmpty(false);
    d->SetFooterAfterEach(true);
    f.AddMemo(d, "[Line]");
    f.AddMemo(f.AddBand<TfrxFooter>("Footer1", 140), "[Det.\"Cat\"]");
    TTable sub("Sub", "S", {{Variant("s")}});
    f.Use(&sub.DataSet);
    auto* s = f.AddBand<TfrxSubdetailData>("SubdetailData1", 160);
    s->SetDataSet(&sub.DataSet);
    // Detail B has no rows below it; A and C one each.
    sub.DataSet.SetOnFirst(TNotifyEvent::Lambda([&](TObject*) {
      // The count is set when the sub-detail set goes to its first record, which happens anew for
      // each detail record, so it has to be decided here from the detail that is current at that
      // moment.
      sub.DataSet.SetRangeEndCount(VarToStr(det.DataSet.GetValue("Cat")) == "B" ? 0 : 1);
    }));
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.TextsOf("DetailData1"), (Flow{"1", "2"}));
    EXPECT_EQ(f.TextsOf("Footer1"), (Flow{"A", "B", "C"}));
    EXPECT_EQ(f.CountOf(0, "SubdetailData1"), 2);
  }
  struct Case {
    const char* what;
    int records;  // -1: no data set
    int rowCount;
    int rows;
  } cases[] = {{"RowCount below the records", 10, 3, 3}, {"RowCount without data set", -1, 3, 3},
               {"an empty data set", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupsFixture f;
    // The -1 that means no data set is raised to 0 before it becomes an unsigned size. All rows
    // are equal, so there is one group and its header and footer print once.
    f.Sales.SetRows(std::vector<std::vector<Variant>>(static_cast<std::size_t>(std::max(c.records, 0)),
                                                      {Variant("A"), Variant(1)}));
    f.AddMemo(f.AddBand<TfrxHeader>("Header1", 30), "head");
    f.AddGroup("GroupHeader1", "Sales.\"Cat\"", 50);
    auto* m = f.AddSalesMaster();
    // Without a data set, RowCount alone decides how often the band prints. With one it is an
    // upper limit: 10 records and a RowCount of 3 give 3 rows.
    if (c.records < 0) m->SetDataSet(nullptr);
    m->SetRowCount(c.rowCount);
    f.AddMemo(f.AddBand<TfrxGroupFooter>("GroupFooter1", 150), "gf");
    f.AddMemo(f.AddBand<TfrxFooter>("Footer1", 170), "foot");
    ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
    EXPECT_EQ(f.CountOf(0, "MasterData1"), c.rows);
    // With no rows nothing around the band prints either: no header, no group bands, no footer.
    int around = c.rows > 0 ? 1 : 0;
    for (const char* band : {"Header1", "GroupHeader1", "GroupFooter1", "Footer1"})
      EXPECT_EQ(f.CountOf(0, band), around) << band;
  }
}

TEST(ReportRecordLoop, TerminatedInARowStopsTheLoopAtTheNextRecord) {
  GroupsFixture f;
  std::vector<std::vector<Variant>> rows(30, {Variant("A"), Variant(1)});
  f.Sales.SetRows(rows);
  auto* m = f.AddSalesMaster();
  f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
    // The flag is set while row 10 is being printed. That row is still finished and stored, and
    // the loop ends before row 11, hence 10 rows out of 30.
    if (Sender == m && f.Report.Engine()->CurRow() == 10) f.Report.SetTerminated(true);
  });
  f.Report.Prepare();
  EXPECT_EQ(f.CountOf(0, "MasterData1"), 10);
}

TEST(ReportRecordLoop, BandColumnsShareARowAndAnOverflowingRowMovesWhole) {
  GroupsFixture f;
  std::vector<std::vector<Variant>> rows;
  for (int i = 1; i <= 106; ++i) rows.push_back({Variant("A"), Variant(i)});
  f.Sales.SetRows(rows);
  auto* m = f.AddBand<TfrxMasterData>("MasterData1", 100);
  m->SetDataSet(&f.Sales.DataSet);
  f.AddMemo(m, "[Sales.\"Amount\"]");
  m->SetColumns(2);
  m->SetColumnWidth(300);
  m->SetColumnGap(10);
  // Row 104 is taller: the row of 103 and 104 starts at 1020 and ends at 1060, below the page.
  f.Report.OnBeforePrint = TfrxBeforePrintEvent::Lambda([&](TfrxReportComponent* Sender) {
    // Record numbers start at 0, so 103 is the row with amount 104. Row 103 alone would fit,
    // ending at 1040, but it shares a line with 104 and has to move along, although it was the
    // first of the two to be placed.
    if (Sender == m && f.Sales.DataSet.RecNo() == 103) m->SetHeight(40);
  });
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 2);
  auto first = f.Out(0);
  // 51 lines of two rows fit, from 0 to 1020, which makes 102 bands; the last line starts at 50 *
  // 20 = 1000.
  ASSERT_EQ(first.size(), 102u);
  EXPECT_EQ(first[0].Top, first[1].Top);
  EXPECT_EQ(first[0].Texts[0], "1");
  EXPECT_EQ(first[1].Texts[0], "2");
  // The second column starts one column width and one gap further right: 300 + 10.
  EXPECT_EQ(f.Store().GetPage(0)->Objects(1)->Left() - f.Store().GetPage(0)->Objects(0)->Left(), 310);
  EXPECT_EQ(first[101].Top, 1000);
  auto second = f.Out(1);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[0].Texts[0], "103");
  EXPECT_EQ(second[1].Texts[0], "104");
  EXPECT_EQ(second[0].Top, 0);
  EXPECT_EQ(second[1].Top, 0);
  // The next line starts below the taller of the two rows above it, at 40, although row 103 is 20
  // high.
  EXPECT_EQ(second[2].Top, 40);
  EXPECT_EQ(second[3].Top, 40);
}

// ---------------------------------------------------------------- vertical bands

TEST(ReportVerticalBands, ARowWiderThanThePageGoesOnAtTheSameHeightOfTheNextPage) {
  GroupsFixture f;
  f.Sales.SetRows({{Variant("A"), Variant(1)}, {Variant("B"), Variant(2)}, {Variant("C"), Variant(3)}});
  TTable cols("Cols", "N", {});
  std::vector<std::vector<Variant>> c;
  for (int i = 1; i <= 10; ++i) c.push_back({Variant(i)});
  cols.SetRows(c);
  f.Use(&cols.DataSet);
  f.AddMemo(f.AddBand<TfrxPageHeader>("PageHeader1", 0, 40), "page");
  auto* header = f.AddBand<TfrxHeader>("Header1", 50);
  f.AddMemo(header, "head", 0, 90);
  auto* m = f.AddBand<TfrxMasterData>("MasterData1", 100);
  m->SetDataSet(&f.Sales.DataSet);
  // The memo has the same left and width as the vertical band, so it is repeated for each record
  // of Cols. The header's memo ends at 90, left of that band, and prints once.
  f.AddMemo(m, "[Sales.\"Amount\"]-[Cols.\"N\"]", 100, 100);
  auto* v = f.AddBand<TfrxMasterData>("Columns1", 0, 0);
  v->SetVertical(true);
  v->SetLeft(100);
  v->SetWidth(100);
  v->SetDataSet(&cols.DataSet);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  // 718 wide: seven cells of 100 on the first page, three on the next.
  ASSERT_EQ(f.Store().Count(), 2);
  auto first = f.Out(0), second = f.Out(1);
  // The tops of the rows on the first page are kept so that the rest of each row can be compared
  // with them: row n on the second page must stand at the height of row n on the first.
  std::vector<Extended> tops;
  std::vector<String> firstRow, lastRow;
  for (const auto& o : first)
    if (o.Band == "MasterData1") {
      tops.push_back(o.Top);
      EXPECT_EQ(o.Texts.size(), 7u);
    }
  ASSERT_EQ(tops.size(), 3u);
  int rowsOnSecond = 0;
  for (const auto& o : second)
    if (o.Band == "MasterData1") {
      ASSERT_EQ(o.Texts.size(), 3u);
      EXPECT_EQ(o.Top, tops[static_cast<std::size_t>(rowsOnSecond)]);
      if (rowsOnSecond == 0) firstRow = o.Texts;
      lastRow = o.Texts;
      ++rowsOnSecond;
    }
  EXPECT_EQ(rowsOnSecond, 3);
  // The cells go on where the first page stopped, with column 8, and the master record stays the
  // same across the break: row 1 continues as 1-8, not as a new record.
  EXPECT_EQ(firstRow, (Flow{"1-8", "1-9", "1-10"}));
  EXPECT_EQ(lastRow, (Flow{"3-8", "3-9", "3-10"}));
  EXPECT_EQ(f.CountOf(1, "PageHeader1"), 1);
  EXPECT_EQ(f.CountOf(1, "Header1"), 0);
  EXPECT_EQ(f.CountOf(0, "Header1"), 1);
}

TEST(ReportVerticalBands, PerColumnTotalsGoPastAThousandColumns) {
  GroupsFixture f;
  f.Sales.SetRows({{Variant("A"), Variant(1)}, {Variant("B"), Variant(2)}, {Variant("C"), Variant(3)}});
  TTable cols("Cols", "N", {});
  std::vector<std::vector<Variant>> c;
  for (int i = 1; i <= 1200; ++i) c.push_back({Variant(i)});
  cols.SetRows(c);
  f.Use(&cols.DataSet);
  auto* m = f.AddBand<TfrxMasterData>("MasterData1", 100);
  m->SetDataSet(&f.Sales.DataSet);
  // Cells of 0.5 keep 1200 columns within 600, so starting from 100 they still fit the 718 of one
  // page and no page break disturbs the totals.
  f.AddMemo(m, "[<Sales.\"Amount\"> * <Cols.\"N\">]", 100, 0.5);
  // The sum is kept apart for each column: column N adds 1 * N + 2 * N + 3 * N = 6 * N, so column
  // 1000 gives 6000. The memo lies under the vertical band like the data memo, which puts 1200
  // totals into one footer.
  f.AddMemo(f.AddBand<TfrxFooter>("Footer1", 150), "[SUM(<Sales.\"Amount\"> * <Cols.\"N\">, MasterData1)]", 100,
            0.5);
  auto* v = f.AddBand<TfrxMasterData>("Columns1", 0, 0);
  v->SetVertical(true);
  v->SetLeft(100);
  v->SetWidth(0.5);
  v->SetDataSet(&cols.DataSet);
  ASSERT_TRUE(f.Report.Prepare()) << f.Errors();
  ASSERT_EQ(f.Store().Count(), 1);
  std::vector<String> totals;
  for (const auto& o : f.Out(0))
    if (o.Band == "Footer1") totals = o.Texts;
  ASSERT_EQ(totals.size(), 1200u);
  // The columns around 1000 are checked one by one, as a total lost or mixed up with another
  // column's would show there; 1 and 1200 cover both ends.
  for (int col : {1, 999, 1000, 1001, 1200}) EXPECT_EQ(totals[static_cast<std::size_t>(col - 1)], IntToStr(6 * col)) << col;
}

}  // namespace
