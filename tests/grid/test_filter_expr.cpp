// The filter row's condition language: what typed conditions parse into, the messages of
// malformed ones, operand conversion, a column filter keeping no half-parsed condition, and
// the registry of dataset features.
#include "GridTestUtil.h"
#include "core/FormatSettings.h"
#include "core/StringList.h"
#include "data/ADODB.h"
#include "grid/DBGridEhFilterExpr.h"
#include "grid/DBGridEh.h"

#include <gtest/gtest.h>

namespace {

// The values of an operand as texts ("1|2|3"), "null" for Null.
String ValuesOf(const Variant& V) {
  // Null gets a word of its own, so a table row can tell it apart from an operand that holds an
  // empty text.
  if (VarIsNull(V)) return "null";
  if (!VarIsArray(V)) return VarToStr(V);
  String r;
  // The array's own bounds drive the walk, so the helper works whatever index a list starts at.
  // Elements 1, 2 and 3 give "1|2|3".
  for (int i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i)
    r += (r.empty() ? "" : "|") + VarToStr(V.GetElement({i}));
  return r;
}

TEST(FilterExpression, ConditionsParseIntoOperatorsAndOperands) {
  // Operands are written the way ValuesOf renders them, with a list joined by "|" and a missing
  // operand as "null". Text also serves as the trace label of a failing row.
  struct TCase {
    const char* Text;
    TSTFilterExpressionTypeEh Type;
    TSTFilterOperatorEh Op1;
    const char* Operand1;
    TSTFilterOperatorEh Relation;
    TSTFilterOperatorEh Op2;
    const char* Operand2;
  };
  // The type decides what a condition without an operator means: "abc" as text becomes foLike, "5"
  // as a number becomes foEqual, and unquoted commas turn "1,2,3" into foIn. Quotes shield their
  // content, so 'a,b' stays one list element and 'x or y' holds no relation. Blank text leaves
  // foNon and a Null operand.
  const TCase cases[] = {
      {"abc", fetText, foLike, "abc", foNon, foNon, "null"},
      {"5", fetNumber, foEqual, "5", foNon, foNon, "null"},
      {"1,2,3", fetNumber, foIn, "1|2|3", foNon, foNon, "null"},
      {"=null", fetText, foNull, "null", foNon, foNon, "null"},
      {"<>null", fetNumber, foNotNull, "null", foNon, foNon, "null"},
      {"!=NULL", fetText, foNotNull, "null", foNon, foNon, "null"},
      {">1 and <5", fetNumber, foGreaterThan, "1", foAND, foLessThan, "5"},
      {">=2 | <= 3", fetNumber, foGreaterOrEqual, "2", foOR, foLessOrEqual, "3"},
      {"~a b", fetText, foLike, "a b", foNon, foNon, "null"},
      {"not like x%", fetText, foNotLike, "x%", foNon, foNon, "null"},
      {"!in (1, 2)", fetNumber, foNotIn, "1|2", foNon, foNon, "null"},
      {"in ('a,b', 'c')", fetText, foIn, "a,b|c", foNon, foNon, "null"},
      {"= 'x or y'", fetText, foEqual, "x or y", foNon, foNon, "null"},
      {">1 or in (2,3)", fetNumber, foGreaterThan, "1", foOR, foIn, "2|3"},
      {"  ", fetText, foNon, "null", foNon, foNon, "null"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // A fresh expression for each row keeps the operators of the previous row from satisfying this
    // one. The type must be set before the parse, which reads it.
    TSTFilterExpressionEh e;
    e.ExpressionType = c.Type;
    // The result says whether a second condition was parsed: true for ">1 and <5", false for "5".
    bool second = ParseSTFilterExpressionEh(c.Text, e);
    EXPECT_EQ(second, c.Op2 != foNon);
    EXPECT_EQ(e.Operator1, c.Op1);
    EXPECT_EQ(ValuesOf(e.Operand1), c.Operand1);
    EXPECT_EQ(e.Relation, c.Relation);
    EXPECT_EQ(e.Operator2, c.Op2);
    EXPECT_EQ(ValuesOf(e.Operand2), c.Operand2);
    EXPECT_EQ(e.ExpressionType, c.Type) << "the type the caller set stays";
  }
}

// One expression is reused for all the parses, so each step sets the type it needs and the next
// parse overwrites the operands.
TEST(FilterExpression, NumbersAreConvertedWithTheDecimalSeparatorAndACommaEndsNoList) {
  TSTFilterExpressionEh e;
  e.ExpressionType = fetNumber;
  ParseSTFilterExpressionEh(">1.5", e);
  EXPECT_EQ(VarType(e.Operand1), varDouble);
  EXPECT_DOUBLE_EQ(e.Operand1.AsDouble(), 1.5);
  // The settings are shared and changed in place, so a copy is kept. Without the later restore,
  // the comma would still be the decimal separator for code that runs after this point.
  TFormatSettings saved = FormatSettings();
  FormatSettings().DecimalSeparator = ',';
  // With a comma as decimal separator, a number column reads this as the single value 1.5. Under
  // the default separator the same shape is a list, as "1,2,3" is in the table above.
  ParseSTFilterExpressionEh("1,5", e);
  EXPECT_EQ(e.Operator1, foEqual);
  EXPECT_DOUBLE_EQ(e.Operand1.AsDouble(), 1.5);
  ParseSTFilterExpressionEh("in (1,5)", e);
  EXPECT_EQ(ValuesOf(e.Operand1), "1|5") << "inside an in-list commas always separate";
  // Only the type changes here: the text and the separator are those that gave 1.5 a moment ago.
  e.ExpressionType = fetText;
  ParseSTFilterExpressionEh("1,5", e);
  EXPECT_EQ(e.Operator1, foIn) << "texts still list";
  FormatSettings() = saved;
  e.ExpressionType = fetDateTime;
  ParseSTFilterExpressionEh(">=2024-03-05", e);
  EXPECT_EQ(VarType(e.Operand1), varDate);
  // A date operand is compared through its numeric day value, the form EncodeDate yields.
  EXPECT_DOUBLE_EQ(e.Operand1.AsDouble(), EncodeDate(2024, 3, 5));
  e.ExpressionType = fetNumber;
  // The operator is well formed and only the operand fails to convert, which raises EConvertError
  // instead of the general exception used for syntax faults.
  EXPECT_THROW(ParseSTFilterExpressionEh(">x", e), EConvertError);
}

TEST(FilterExpression, MalformedConditionsNameTheirFaultAndTheWholeText) {
  struct TCase {
    const char* Text;
    TSTFilterExpressionTypeEh Type;
    const char* Message;
  };
  // Each message ends with the complete typed text, even when the fault lies in the second
  // condition. A bare "null" is refused because it has no operator, while "=null" parses.
  const TCase cases[] = {
      {"null", fetText, "运算符之后有多余的表达式: null"},
      {"not null", fetText, "运算符之后有多余的表达式: not null"},
      {">1 <5", fetNumber, "多余的 AND 或 OR: >1 <5"},
      {"in (1,2", fetNumber, "缺少 ')': in (1,2"},
      {"in 1,2", fetNumber, "缺少 '(': in 1,2"},
      {"='abc", fetText, "缺少引号: ='abc"},
      {">null", fetNumber, "Null 之前有多余的表达式: >null"},
      {"(abc", fetText, "表达式错误: (abc"},
      {"= 'a' 'b'", fetText, "不正确的表达式: = 'a' 'b'"},
      // The second condition is checked as the first.
      {">1 or in (2", fetNumber, "缺少 ')': >1 or in (2"},
      {">1 and in (2) x", fetNumber, "不正确的表达式: >1 and in (2) x"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TSTFilterExpressionEh e;
    e.ExpressionType = c.Type;
    // EConvertError has to be caught before its base class Exception. In the other order a
    // conversion error would reach the message comparison and not be reported as the wrong kind of
    // error.
    try {
      ParseSTFilterExpressionEh(c.Text, e);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError&) {
      ADD_FAILURE() << "a conversion error";
    } catch (const Exception& x) {
      EXPECT_EQ(String(x.what()), c.Message);
    }
  }
}

TEST(FilterExpression, TheSqlSpellingsAndTheMarkerAreData) {
  const std::pair<TSTFilterOperatorEh, const char*> cases[] = {
      {foLike, "LIKE"}, {foNotLike, "NOT LIKE"}, {foNotIn, "NOT IN"}, {foNull, "IS NULL"},
      {foNotNull, "IS NOT NULL"}, {foOR, "OR"}, {foValue, ""}};
  // foValue has no SQL spelling of its own, so its text is empty.
  for (auto [op, text] : cases) EXPECT_EQ(STFilterOperatorSqlText(op), text);
  EXPECT_STREQ(SSTFilterSqlMarkerEh, "/*FILTER*/");
}

// A column's typed condition: written back in the filter row's spelling; a text that fails
// keeps no condition but stays as typed.
class ColumnFilter : public ::testing::Test {
protected:
  // Everything is created with Owner as its owner, which frees the objects when the fixture is
  // destroyed, so no TearDown is needed. The pointers below only refer to them.
  void SetUp() override {
    DS = gridtest::MakeAmounts(&Owner, {{Variant("A"), gridtest::V(1), Variant(1)}});
    Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    Grid = new TDBGridEh(&Owner);
    Grid->SetDataSource(Source);
    DS->Open();
  }
  TComponent Owner{nullptr};
  TMemDataSet* DS = nullptr;
  TDataSource* Source = nullptr;
  TDBGridEh* Grid = nullptr;
};

TEST_F(ColumnFilter, ConditionsAreWrittenBackAndAFailedTextLeavesNone) {
  TColumnEh* qty = Grid->Columns()->AddColumn();
  qty->SetFieldName("Qty");
  TSTColumnFilterEh* f = qty->STFilter();
  // Writing back normalises the text: the implied "=" of "5" appears, operators are set off by
  // spaces, and "and" becomes "AND".
  const std::pair<const char*, const char*> cases[] = {
      {"=null", "=Null"}, {"!=NULL", "<>Null"}, {"5", "= 5"}, {">1 and <5", "> 1 AND < 5"}};
  for (auto [typed, written] : cases) {
    f->SetExpressionText(typed);
    EXPECT_EQ(f->ExpressionText(), written) << typed;
  }
  // After a failure the two getters differ on purpose: Expression() is empty, while
  // ExpressionText() returns what was typed.
  EXPECT_THROW(f->SetExpressionText(">x"), EConvertError);
  EXPECT_EQ(f->Expression().Operator1, foNon) << "no half-parsed condition";
  EXPECT_EQ(f->ExpressionText(), ">x") << "the typed text stays in its cell";
  // The first half is valid by the time the second fails, so an empty Operator1 and Relation show
  // that the whole condition is dropped, not just its broken part.
  EXPECT_THROW(f->SetExpressionText(">1 and <"), Exception);
  EXPECT_EQ(f->Expression().Operator1, foNon);
  EXPECT_EQ(f->Expression().Relation, foNon);
}

// ================================================================ dataset features

class TNamedFeatures : public TDatasetFeaturesEh {
public:
  // The name tells the test which registration answered a lookup.
  explicit TNamedFeatures(const char* AName) : Name(AName) {}
  String Name;
};

TEST(DatasetFeatures, TheNearestRegisteredAncestorServesAndADuplicateIsRefused) {
  // dynamic_cast yields null for a null pointer as well as for another class, so "none" covers
  // both a missing registration and features this test did not register.
  auto name = [](TDataSet* DS) {
    auto* f = dynamic_cast<TNamedFeatures*>(DatasetFeaturesFor(DS));
    return f ? f->Name : String("none");
  };
  TComponent owner(nullptr);
  auto* query = new TADOQuery(&owner);
  auto* mem = new TMemDataSet(&owner);
  EXPECT_EQ(name(query), "none");
  RegisterDatasetFeaturesEh(TDataSet::StaticClass(), new TNamedFeatures("dataset"));
  EXPECT_EQ(name(query), "dataset") << "an ancestor's features serve";
  EXPECT_EQ(name(mem), "dataset");
  RegisterDatasetFeaturesEh(TADOQuery::StaticClass(), new TNamedFeatures("query"));
  EXPECT_EQ(name(query), "query") << "the nearest class wins";
  EXPECT_EQ(name(mem), "dataset");
  // A class can be registered once. The second attempt throws, and the lookup after it still
  // answers "query".
  EXPECT_THROW(RegisterDatasetFeaturesEh(TADOQuery::StaticClass(), new TNamedFeatures("again")), EStringListError);
  EXPECT_EQ(name(query), "query") << "the first registration stays";
  // Class names are matched without regard to case, and a name that is not among the ancestors
  // gives INT_MAX as the distance.
  EXPECT_EQ(DatasetClassDistanceEh(TADOQuery::StaticClass(), "tdataset"), DatasetClassDistanceEh(TADOQuery::StaticClass(), "TDataSet"));
  EXPECT_EQ(DatasetClassDistanceEh(TMemDataSet::StaticClass(), "TADOQuery"), INT_MAX);
  // The registry outlives the test, so both entries are removed again. The last lookup confirms
  // that neither the class nor its ancestor still answers.
  UnregisterDatasetFeaturesEh(TADOQuery::StaticClass());
  UnregisterDatasetFeaturesEh(TDataSet::StaticClass());
  EXPECT_EQ(name(query), "none");
}

}  // namespace
