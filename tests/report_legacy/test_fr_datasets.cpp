// The older engine's data sets walking their ranges, the look-ups of data sets, components
// and fields by name, field values; and the virtual printer's papers and page geometry.
#include "FrTestSupport.h"

#include "report_legacy/FR_DBRel.h"

#include "core/StringList.h"
#include "data/Fields.h"
#include "data/MemDataSet.h"
#include "gui/DataModule.h"

#include <limits>
#include <string>

namespace {

using frtest::TEngineTest;

// Runs the engine's data sets and name look-ups against a small in-memory table, then checks the
// virtual printer's papers. Before each data set test the fixture builds ten records, wraps them
// in a report data set and makes its report the current one, which the look-ups without a report
// argument depend on. A walk goes through BeginRun, GoFirst, AtEnd and GoNext in turn, then
// EndRun, and moves the wrapped table itself, so the codes are read straight from that table. The
// printer tests need only the base fixture, but share one global printer whose paper settings
// carry over from step to step.
class FrDataSets : public TEngineTest {
protected:
  void SetUp() override {
    TEngineTest::SetUp();
    Owner = std::make_unique<TComponent>(nullptr);
    Report = new TfrReport(Owner.get());
    frState().CurrentReport = Report;
    Data = new TMemDataSet(Owner.get());
    Data->SetName("Qry");
    Data->FieldDefs()->Add("Code", ftInteger);
    // The dot in this field name is what makes quoting necessary in a reference such as Qry."a.b".
    Data->FieldDefs()->Add("a.b", ftString, 10);
    Data->FieldDefs()->Add("Note", ftString, 10);
    // Codes run from 1 to 10, so a code is also the record's position; only record 2 has a Null
    // note.
    for (int i = 1; i <= 10; ++i) Data->AddRow({Variant(i), Variant("r" + IntToStr(i)), i == 2 ? Null() : Variant("n")});
    Data->Open();
    DS = new TfrDBDataSet(Owner.get());
    DS->SetName("frDS");
    DS->SetDataSet(Data);
    DS->SetOnNext(TNotifyEvent::Lambda([this](TObject*) { ++Nexts; }));
  }

  // Codes of the records a band would print.
  std::vector<int> Walk(TfrDataset* ds) {
    std::vector<int> codes;
    ds->BeginRun();
    ds->GoFirst();
    // The limit of 100 is far above the ten records; it turns a range that never ends into a
    // failed comparison instead of a hang.
    while (!ds->AtEnd() && codes.size() < 100) {
      codes.push_back(Data->FieldByName("Code")->AsInteger());
      ds->GoNext();
    }
    ds->EndRun();
    return codes;
  }

  std::unique_ptr<TComponent> Owner;
  TfrReport* Report = nullptr;
  TMemDataSet* Data = nullptr;
  TfrDBDataSet* DS = nullptr;
  int Nexts = 0;
};

// A Null field reads as its type group's empty value: '' for every text type (a fixed-length
// one and a memo included), false for a Boolean, 0 for the others.
TEST_F(FrDataSets, ANullFieldReadsAsTheEmptyValueOfItsTypeGroup) {
  auto* d = new TMemDataSet(Owner.get());
  const struct {
    const char* Name;
    TFieldType Type;
    Variant Expected;
  } cases[] = {
      {"Fixed", ftFixedChar, Variant(String())}, {"Wide", ftWideString, Variant(String())},
      {"Memo", ftMemo, Variant(String())},       {"Flag", ftBoolean, Variant(false)},
      {"Qty", ftInteger, Variant(0)},            {"Price", ftFloat, Variant(0)},
  };
  std::vector<Variant> row;
  for (const auto& c : cases) {
    d->FieldDefs()->Add(c.Name, c.Type, c.Type == ftFixedChar ? 4 : c.Type == ftWideString ? 10 : 0);
    row.push_back(Null());
  }
  d->AddRow(row);
  d->Open();
  for (const auto& c : cases) {
    const Variant v = FieldValueAsVariant(d->FieldByName(c.Name));
    // The type is compared as well as the text, since the text alone could not tell a number 0
    // from the string "0". Price is a float field, yet its expected value has the same Variant
    // type as that of Qty.
    EXPECT_EQ(VarType(v), VarType(c.Expected)) << c.Name;
    EXPECT_EQ(VarToStr(v), VarToStr(c.Expected)) << c.Name;
  }
}

TEST_F(FrDataSets, RangesDecideWhichRecordsAWalkVisits) {
  struct Case {
    TRangeBegin Begin;
    TRangeEnd End;
    int Count;
    std::vector<int> Expect;
    int Nexts;
  };
  // The last number is how often OnNext fires, not how often Walk calls GoNext, which is once per
  // visited record. A range that stops by count or at the current record ends without a further
  // move: three records give 2. One that runs out of data also counts the move past the last
  // record: ten records give 10, even with a count of 30.
  const Case cases[] = {
      {TRangeBegin::rbFirst, TRangeEnd::reLast, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {TRangeBegin::rbFirst, TRangeEnd::reCount, 3, {1, 2, 3}, 2},
      {TRangeBegin::rbFirst, TRangeEnd::reCount, 30, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {TRangeBegin::rbCurrent, TRangeEnd::reCurrent, 0, {4}, 0},
      {TRangeBegin::rbFirst, TRangeEnd::reCurrent, 0, {1, 2, 3, 4}, 3},
      {TRangeBegin::rbCurrent, TRangeEnd::reLast, 0, {4, 5, 6, 7, 8, 9, 10}, 7},
  };
  for (const Case& c : cases) {
    Data->First();
    Data->MoveBy(3);  // the fourth record is current
    DS->SetRangeBegin(c.Begin);
    DS->SetRangeEnd(c.End);
    DS->SetRangeEndCount(c.Count);
    Nexts = 0;
    EXPECT_EQ(Walk(DS), c.Expect) << int(c.Begin) << "/" << int(c.End) << "/" << c.Count;
    EXPECT_EQ(Nexts, c.Nexts) << int(c.Begin) << "/" << int(c.End) << "/" << c.Count;
    // Ranges tied to the current record must put the table back on it after the run; for the
    // others the final position is not checked.
    if (c.Begin == TRangeBegin::rbCurrent || c.End == TRangeEnd::reCurrent) {
      EXPECT_EQ(Data->FieldByName("Code")->AsInteger(), 4);  // back where it began
    }
  }
}

TEST_F(FrDataSets, AnEmptyDataSetEndsAtOnceAndNoDataSetIsAnError) {
  Data->Close();
  Data->EmptyTable();
  Data->Open();
  DS->BeginRun();
  DS->GoFirst();
  EXPECT_TRUE(DS->AtEnd());
  DS->EndRun();
  TfrDBDataSet none(nullptr);
  none.SetName("frNone");
  EXPECT_THROW(none.BeginRun(), EDSError);
  EXPECT_THROW(none.GoNext(), EDSError);
  // DataSet and DataSource exclude each other.
  TDataSource source(nullptr);
  DS->SetDataSource(&source);
  EXPECT_EQ(DS->DataSet(), nullptr);
  // This also detaches DS from the local source, which is destroyed before DS is.
  DS->SetDataSet(Data);
  EXPECT_EQ(DS->DataSource(), nullptr);
}

TEST_F(FrDataSets, FindDatasetMakesCountedSetsAndFindsComponents) {
  // Tells who owns the result: a counted set made for the call is deleted by the caller, while a
  // component that was found stays with its owner.
  bool created = false;
  TfrDataset* five = FindDataset("5", created);
  ASSERT_NE(five, nullptr);
  EXPECT_TRUE(created);
  int records = 0;
  five->GoFirst();
  while (!five->AtEnd()) {
    ++records;
    five->GoNext();
  }
  EXPECT_EQ(records, 5);
  delete five;

  EXPECT_EQ(FindDataset("frDS", created), DS);
  EXPECT_FALSE(created);
  DS->EndRun();
  EXPECT_EQ(FindDataset("Nothing", created), nullptr);
  EXPECT_THROW(FindDataset("Qry", created), EInvalidCast);  // no report data set
  // A name starting with a digit is taken as a count, so a bad one raises a conversion error,
  // whereas the unknown name above just gives null.
  EXPECT_THROW(FindDataset("5x", created), EConvertError);

  // A user data set ends only when told.
  TzeVodaDataset user(nullptr);
  int calls = 0;
  // The first three checks answer false and the fourth true, so GoNext runs three times and the
  // index goes from 0 to 3.
  user.SetOnCheckEOF(TCheckEOFEvent::Lambda([&](TObject*, bool& eof) { eof = ++calls > 3; }));
  user.GoFirst();
  while (!user.AtEnd()) user.GoNext();
  EXPECT_EQ(user.RecordIndex(), 3);
}

TEST_F(FrDataSets, FieldReferencesResolveToComponentsAndFields) {
  struct Case {
    const char* Text;
    bool Found;
    const char* Field;
  };
  // An unknown field still yields its component, with an empty field name; an unknown component or
  // too many parts yields neither.
  const Case cases[] = {
      {"Qry.\"a.b\"", true, "a.b"},
      {"Qry.Code", true, "Code"},
      {"Qry.\"Missing\"", true, ""},
      {"Nobody.Code", false, ""},
      {"A.B.C.D.E", false, ""},
  };
  for (const Case& c : cases) {
    TComponent* component = nullptr;
    String field;
    ParseFieldReference(c.Text, component, field);
    EXPECT_EQ(component == Data, c.Found) << c.Text;
    EXPECT_EQ(field, c.Field) << c.Text;
  }
  // Preset because a reference without a component part is looked up in the component passed in.
  TComponent* component = Data;
  String field;
  ParseFieldReference("\"Note\"", component, field);
  EXPECT_EQ(field, "Note");
  EXPECT_EQ(UnquoteName("\"x\""), "x");
  // A pair of quotes with nothing between them comes back unchanged.
  EXPECT_EQ(UnquoteName("\"\""), "\"\"");

  Data->First();
  Data->Next();  // the second record has a Null note
  EXPECT_TRUE(IsFieldNull("Qry.Note"));
  Data->Next();
  EXPECT_FALSE(IsFieldNull("Qry.Note"));
  // A reference that cannot be resolved counts as Null and does not raise an error.
  EXPECT_TRUE(IsFieldNull("Gone.Note"));
  Data->First();
  Data->Next();
  EXPECT_EQ(VarToStr(FieldValueAsVariant(Data->FieldByName("Note"))), "");  // Null text is ''
  EXPECT_EQ(FieldValueAsVariant(Data->FieldByName("Code")).AsInteger(), 2);

  // Until bands exist, the band's data set is the report's.
  EXPECT_EQ(CurrentBandDataSet(), nullptr);
  Report->SetDataset(DS);
  EXPECT_EQ(CurrentBandDataSet(), Data);
  // With this on, the bare name Note is found through the report's own data set, which stands on
  // record 2.
  Report->SetUseDefaultDataSetName(true);
  EXPECT_TRUE(IsFieldNull("Note"));

  TStringList names;
  CollectFieldNames(Data, &names);
  EXPECT_EQ(names.CommaText(), "Code,a.b,Note");
  // A component that is no data set still clears the list, which held three names.
  CollectFieldNames(Report, &names);
  EXPECT_EQ(names.Count(), 0);
}

TEST_F(FrDataSets, ComponentsAreFoundOnFormsAndDataModules) {
  auto* module = new TDataModule(nullptr);
  module->SetName("Frm_Data");
  auto* q = new TMemDataSet(module);
  q->SetName("Qry_Project");
  EXPECT_EQ(FindComponentByName(Owner.get(), "Frm_Data.Qry_Project"), q);
  EXPECT_EQ(FindComponentByName(Owner.get(), "Qry"), Data);
  EXPECT_EQ(FindComponentByName(Owner.get(), "Frm_Data.Nothing"), nullptr);
  TStringList list;
  CollectComponents(TDataSet::StaticClass(), &list, nullptr);
  EXPECT_GE(list.IndexOf("Frm_Data.Qry_Project"), 0);
  // The last argument is a component to leave out. The same list is passed again, so the earlier
  // entry must be gone as well.
  CollectComponents(TDataSet::StaticClass(), &list, q);
  EXPECT_LT(list.IndexOf("Frm_Data.Qry_Project"), 0);
  delete module;
}

// ================================================================ the virtual printer

class FrPrinter : public TEngineTest {};

TEST_F(FrPrinter, TheVirtualPrinterKnowsItsPapersAndPageGeometry) {
  TfrPrinter* prn = GlobalPrinter();
  ASSERT_EQ(prn->PrinterNames->Count(), 1);
  EXPECT_EQ(prn->PrinterNames->Strings(0), "虚拟打印机");
  EXPECT_TRUE(prn->IsVirtual());
  EXPECT_EQ(prn->PaperNameList->Count(), frPaperCount);
  EXPECT_EQ(prn->PaperCodes.back(), 256);
  // List positions start at 0 and paper codes at 1 here: A4 is at index 8 but has code 9.
  EXPECT_EQ(prn->PaperNameList->Strings(8), "A4");
  EXPECT_EQ(DefaultPaperSize(), 9);
  EXPECT_TRUE(PrinterReady());
  EXPECT_EQ(prn->PaperWidth, 2100);
  EXPECT_EQ(prn->PaperHeight, 2970);

  TPrnPageInfo info;
  prn->GetPageInfo(info);
  EXPECT_EQ(info.PageWidth, 758);
  EXPECT_EQ(info.PageHeight, 1071);
  EXPECT_EQ(info.OffsetX, 18);
  EXPECT_EQ(info.OffsetY, 18);
  // The page less the offset on both sides: 758 - 2 * 18 = 722, and 1071 - 2 * 18 = 1035 for the
  // height.
  EXPECT_EQ(info.PrintableWidth, 722);
  EXPECT_EQ(info.PrintableHeight, 1035);

  // The last argument, 1, turns the sheet, so width and height change places; the zero sizes are
  // ignored for a paper known by its code.
  prn->SetPaper(9, 0, 0, -1, 1);
  EXPECT_EQ(prn->PaperWidth, 2970);
  EXPECT_EQ(prn->PaperHeight, 2100);

  // For code 256 the sizes decide, with one unit of tolerance: 2101 matches 2100, 2102 does not.
  // The fourth argument is not compared here (3 against 7), but for code 11 below 2 against 4
  // differs, while -1 matches.
  prn->SetPaper(256, 2100, 2970, 3, 0);
  EXPECT_TRUE(prn->SameSettings(256, 2101, 2969, 7, 0));
  EXPECT_FALSE(prn->SameSettings(256, 2102, 2970, 3, 0));
  EXPECT_FALSE(prn->SameSettings(256, 2100, 2970, 3, 1));
  // Sizes from a damaged file anywhere in int's range: only neighbours are the same paper.
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // A plain int subtraction would go wrong here: lo - hi overflows and would typically wrap to 1,
  // making the two ends look like neighbours, and the absolute value of lo does not fit in an int.
  struct Extreme {
    int kept, asked;
    bool same;
  } extremes[] = {{lo, hi, false}, {hi, lo, false}, {lo, 0, false}, {0, lo, false},
                  {lo, lo + 1, true}, {hi, hi - 1, true}, {hi - 2, hi, false}, {lo, 1, false}};
  for (const Extreme& e : extremes) {
    SCOPED_TRACE(std::to_string(e.kept) + " against " + std::to_string(e.asked));
    // Written straight to the fields, so that SetPaper has no part in the kept value; width and
    // height are tried in turn while the other one matches.
    prn->PaperWidth = e.kept;
    prn->PaperHeight = 2970;
    EXPECT_EQ(prn->SameSettings(256, e.asked, 2970, 3, 0), e.same);
    prn->PaperWidth = 2100;
    prn->PaperHeight = e.kept;
    EXPECT_EQ(prn->SameSettings(256, 2100, e.asked, 3, 0), e.same);
  }
  prn->SetPaper(11, 0, 0, 2, 0);
  EXPECT_TRUE(prn->SameSettings(11, 0, 0, -1, 0));
  EXPECT_FALSE(prn->SameSettings(11, 0, 0, 4, 0));

  // A page asks the printer for its paper.
  TfrPage page(8, 0, 0, -1, 0);
  EXPECT_EQ(page.Width, 2970);
  EXPECT_EQ(page.Height, 4200);
  EXPECT_EQ(page.GetScriptProp("Width").AsInteger(), 1069);  // 297 mm at the report's 3.6 per mm
  // Going back loses a tenth of a millimetre: 1069 / 3.6 is about 296.94 mm, kept as 2969 and not
  // 2970.
  page.SetScriptProp("Width", Variant(1069));
  EXPECT_EQ(page.Width, 2969);
}

}  // namespace
