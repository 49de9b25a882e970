/*
 * Checks Variant against tables of expected results: which type a C++ value becomes, how
 * operators, comparisons and conversions treat it, and how texts, objects and arrays are shared
 * between copies. Most tests build rows of operands with an expected type and value and pass them
 * through ExpectVariant, RunCases or ExpectThrowText, which name the row when it fails. Sharing is
 * watched from outside, by comparing the addresses of texts and elements, by flags and counters
 * that destructors set, and by changing one holder and reading the other. Later tests go to
 * extremes: random text edits measured against plain string routines, arrays nested 300000 deep,
 * and copies used on several threads.
 */
#include "core/Variant.h"
#include "core/VarText.h"

#include "core/StrUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace {

// The two ends of the 64-bit range mark where integer results leave Int64: one step past either
// end is expected as a Double, as in kInt64Max + 1 giving 9223372036854775808.0.
constexpr Int64 kInt64Max = std::numeric_limits<Int64>::max();
constexpr Int64 kInt64Min = std::numeric_limits<Int64>::min();

// Currency counts in ten-thousandths, so Curr(2.5) holds the raw value 25000. Use this one where
// the amount can be written as a decimal.
Variant Curr(double v) { return Variant(Currency::FromDouble(v)); }
// Takes the ten-thousandths directly, so a row can name an amount without passing through a
// double: CurrRaw(10001) is 1.0001, and CurrRaw(kInt64Max) is the largest amount, which no double
// holds exactly.
Variant CurrRaw(Int64 raw) { return Variant(Currency::FromRaw(raw)); }
// The cast picks the 64-bit constructor. A bare 5 would become an Integer, and rows that test how
// Int64 mixes with Integer would then test nothing of the kind.
Variant I64(Int64 v) { return Variant(static_cast<long long>(v)); }

// The type must match, and the value too (Null and Empty only themselves).
void ExpectVariant(const Variant& actual, TVarType type, const Variant& value, const String& what) {
  // Types are compared by their names so that a failure reads as words instead of numbers. The
  // type needs its own check because VarSameValue takes 1 and 1.0 as the same value; the value is
  // compared once the type is right, so a wrong type gives one failure and not two.
  EXPECT_EQ(VarTypeAsText(VarType(actual)), VarTypeAsText(type)) << what;
  if (VarType(actual) == type) {
    EXPECT_TRUE(VarSameValue(actual, value)) << what << ": got " << VarToStr(actual);
  }
}

// Runs f and expects an exception of class E, or one derived from it, whose whole message equals
// the given text. A return without an exception is a failure, and so is another standard
// exception, which is reported with its own text instead of ending the test. The handler for E has
// to stand before the one for std::exception, or the general one would take E as well.
template <class E> void ExpectThrowText(const std::function<void()>& f, const String& text, const String& what) {
  try {
    f();
    ADD_FAILURE() << what << ": no exception";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), text) << what;
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": other exception " << e.what();
  }
}

// An object that reports its own end. The flag lets a test see the moment when the last share is
// gone, which cannot be asked of the object itself afterwards.
class TestObject : public IDispatchObject {
public:
  explicit TestObject(bool* destroyed = nullptr) : FDestroyed(destroyed) {}
  ~TestObject() override {
    if (FDestroyed) *FDestroyed = true;
  }

private:
  // Not owned, and null when nobody is watching. The bool has to outlive the object, since the
  // destructor writes through this pointer.
  bool* FDestroyed;
};

// An object with the Unknown interface but not the Dispatch one, needed to show that asking for a
// Dispatch fails when the object behind an Unknown does not offer it.
class PlainUnknown : public IUnknownObject {};

// ---------------------------------------------------------------------------------------

TEST(VariantConstruct, CppTypesGiveTheirVariantTypes) {
  // V is built by the constructor that the C++ type of the argument selects, so the casts in the
  // rows are the input under test. Removing one, for example writing 200 for Byte(200), turns the
  // row into a test of Integer.
  struct Case { const char* Name; Variant V; TVarType Type; };
  // Unsigned 64-bit values take one of two types by size: 5 fits and becomes an Int64, while the
  // largest one, 2^64 - 1, lies beyond Int64 and goes to Double. A long double is held as a
  // Double, and a single char becomes a text, not a number.
  const Case cases[] = {
      {"empty", Variant(), varEmpty},
      {"bool", Variant(true), varBoolean},
      {"char is a string", Variant('c'), varString},
      {"ShortInt", Variant(ShortInt(-5)), varShortInt},
      {"Byte", Variant(Byte(200)), varByte},
      {"Smallint", Variant(SmallInt(-300)), varSmallint},
      {"Word", Variant(Word(60000)), varWord},
      {"Integer", Variant(7), varInteger},
      {"LongWord", Variant(Cardinal(4000000000u)), varLongWord},
      {"Int64", Variant(Int64(1) << 40), varInt64},
      {"long long", Variant(5LL), varInt64},
      {"unsigned 64 in range", Variant(std::uint64_t(5)), varInt64},
      {"unsigned 64 beyond Int64", Variant(std::numeric_limits<std::uint64_t>::max()), varDouble},
      {"float", Variant(1.5f), varSingle},
      {"double", Variant(1.5), varDouble},
      {"long double", Variant(1.5L), varDouble},
      {"Currency", Variant(Currency(3)), varCurrency},
      {"literal", Variant("abc"), varString},
      {"String", Variant(String("abc")), varString},
      {"OleStr", Variant::FromOleStr("abc"), varOleStr},
      {"Date", Variant::FromDate(45292.5), varDate},
      {"Null", Null(), varNull},
      {"Unassigned", Unassigned(), varEmpty},
      {"error", VarError(7), varError},
  };
  for (const Case& c : cases) EXPECT_EQ(VarType(c.V), c.Type) << c.Name;
  // Values with the top bit set show that the unsigned types are read back without a sign. Taken
  // as signed, Byte 200 would read as -56, Word 60000 as -5536, and LongWord 4000000000 as
  // -294967296.
  EXPECT_EQ(Variant(Byte(200)).AsInteger(), 200);
  EXPECT_EQ(Variant(Word(60000)).AsInteger(), 60000);
  EXPECT_EQ(Variant(Cardinal(4000000000u)).AsInt64(), 4000000000LL);
  EXPECT_EQ(Variant('c').AsString(), "c");
}

TEST(VariantConstruct, CopiesAreIndependentValues) {
  // Assigning to a replaces what a holds and must not reach b, even where both held one text until
  // then. b still reads "first" after a has become 5.
  Variant a = "first";
  Variant b = a;
  a = Variant(5);
  EXPECT_EQ(b.AsString(), "first");
  EXPECT_EQ(a.AsInteger(), 5);
  Variant c = Variant("中文");
  EXPECT_EQ(c.AsString(), "中文");
  // Length counts characters, not bytes: the two characters here take six bytes in UTF-8.
  EXPECT_EQ(Length(c.AsString()), 2);
}

// GetWholeInt answers Integers and Int64s as they are and leaves every other value alone, the
// small integer types and Booleans included.
TEST(VariantConstruct, WholeIntegersReadAsTheyAre) {
  const struct {
    const char* What;
    Variant Value;
    bool Whole;
    Int64 Int;
  } cases[] = {
      {"Integer", Variant(-7), true, -7},
      {"Int64", I64(kInt64Min), true, kInt64Min},
      {"Smallint", Variant(short(3)), false, 0},
      {"Byte", Variant(Byte(3)), false, 0},
      {"LongWord", Variant(Cardinal(3)), false, 0},
      {"Boolean", Variant(true), false, 0},
      {"Double", Variant(3.0), false, 0},
      {"Currency", Curr(3), false, 0},
      {"digits", Variant("3"), false, 0},
      {"Null", Null(), false, 0},
      {"Empty", Variant(), false, 0},
  };
  for (const auto& c : cases) {
    // The preset 42 shows whether GetWholeInt wrote to its argument. A refusal has to leave the 42
    // standing, so a caller may put a default there before the call; a 0 as preset could not be
    // told from a written zero.
    Int64 out = 42;
    EXPECT_EQ(c.Value.GetWholeInt(out), c.Whole) << c.What;
    EXPECT_EQ(out, c.Whole ? c.Int : 42) << c.What;
  }
}

// ReplaceInt64 changes an Int64 where it is and refuses every other kind, an Integer included,
// so a copy made before keeps its value.
TEST(VariantConstruct, AnInt64TakesANewValueInPlace) {
  Variant v = I64(kInt64Min);
  // This copy is taken before the change so that it can prove the new number went into v alone: it
  // has to read kInt64Min after v has become 5000000000.
  const Variant before = v;
  EXPECT_TRUE(v.ReplaceInt64(5000000000LL));
  EXPECT_EQ(v.VType(), varInt64);
  EXPECT_EQ(v.AsInt64(), 5000000000LL);
  EXPECT_EQ(before.AsInt64(), kInt64Min);
  // The loop variable is a copy on purpose, as ReplaceInt64 needs a variant it could change. A
  // refused call must return false and leave the type as it was; without that, an Integer could
  // silently turn into an Int64.
  for (Variant other : {Variant(7), Variant(7.0), Variant("7"), Null(), Variant()}) {
    const TVarType type = other.VType();
    EXPECT_FALSE(other.ReplaceInt64(1)) << type;
    EXPECT_EQ(other.VType(), type);
  }
  // The loop above compares types, so this adds the value: the refused Integer still reads 7, not
  // 1.
  Variant seven(7);
  seven.ReplaceInt64(1);
  EXPECT_EQ(seven.AsInteger(), 7);
}

// AssignNull leaves what assigning Null() leaves, from every kind, and lets go of a shared text
// without touching the copy that still holds it.
TEST(VariantConstruct, AssignNullIsAssigningNull) {
  // A thousand characters make a text that is held by several variants at once here: this one, its
  // copy in the list, v and expected. Reading it at the end shows that letting go of one share did
  // not free the text for the others.
  const Variant text = Variant(String(1000, 'x'));
  for (const Variant& from : {Variant(7), I64(kInt64Min), Variant(7.5), text, Variant(true), Null(), Variant()}) {
    Variant v = from;
    v.AssignNull();
    // The expectation comes from a real assignment of Null() instead of a fixed type, so the two
    // ways stay tied together even if the result of assigning were to change.
    Variant expected = from;
    expected = Null();
    EXPECT_EQ(v.VType(), expected.VType()) << from.VType();
    EXPECT_TRUE(VarIsNull(v)) << from.VType();
  }
  EXPECT_EQ(text.AsString(), String(1000, 'x'));
}

TEST(VariantPredicates, TypeTests) {
  auto obj = std::make_shared<TestObject>();
  // The flags follow one pattern in the rows: Numeric holds exactly where Ordinal or Float does.
  // Booleans count as ordinal and Currency as float, while a Date is neither, although it can be
  // added to a number. Clear is true for Empty and for nil object references, but not for Null.
  struct Case { const char* Name; Variant V; bool Numeric, Ordinal, Float, Str, Clear, Null, Empty; };
  const Case cases[] = {
      {"Empty", Variant(), false, false, false, false, true, false, true},
      {"Null", Null(), false, false, false, false, false, true, false},
      {"Integer", Variant(1), true, true, false, false, false, false, false},
      {"Boolean", Variant(false), true, true, false, false, false, false, false},
      {"Int64", I64(1), true, true, false, false, false, false, false},
      {"Single", Variant(1.0f), true, false, true, false, false, false, false},
      {"Double", Variant(1.0), true, false, true, false, false, false, false},
      {"Currency", Curr(1), true, false, true, false, false, false, false},
      {"Date", Variant::FromDate(1), false, false, false, false, false, false, false},
      {"String", Variant(""), false, false, false, true, false, false, false},
      {"OleStr", Variant::FromOleStr("x"), false, false, false, true, false, false, false},
      {"Dispatch", Variant::FromDispatch(obj), false, false, false, false, false, false, false},
      {"nil Dispatch", Variant::FromDispatch(nullptr), false, false, false, false, true, false, false},
      {"nil Unknown", Variant::FromUnknown(nullptr), false, false, false, false, true, false, false},
      {"array", VarArrayOf({1}), false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarIsNumeric(c.V), c.Numeric) << c.Name;
    EXPECT_EQ(VarIsOrdinal(c.V), c.Ordinal) << c.Name;
    EXPECT_EQ(VarIsFloat(c.V), c.Float) << c.Name;
    EXPECT_EQ(VarIsStr(c.V), c.Str) << c.Name;
    EXPECT_EQ(VarIsClear(c.V), c.Clear) << c.Name;
    EXPECT_EQ(VarIsNull(c.V), c.Null) << c.Name;
    EXPECT_EQ(VarIsEmpty(c.V), c.Empty) << c.Name;
    // Arrays have no column of their own; the row's name decides. Renaming the row "array", or
    // adding another array row under a different name, would make this line fail.
    EXPECT_EQ(VarIsArray(c.V), String(c.Name) == "array") << c.Name;
  }
  // VarClear leaves Empty, not Null. The difference shows in the last check: Empty compares equal
  // to 0, whereas Null would be below it.
  Variant v = 5;
  VarClear(v);
  EXPECT_TRUE(VarIsEmpty(v));
  EXPECT_TRUE(v == Variant(0));
}

TEST(VariantPredicates, TypeNames) {
  EXPECT_EQ(VarTypeAsText(varInteger), "Integer");
  EXPECT_EQ(VarTypeAsText(varString), "String");
  EXPECT_EQ(VarTypeAsText(varOleStr), "OleStr");
  // The array flag is combined with the element type, and the name is put together the same way,
  // with "Array " in front of the element's name. A code without a name is shown as a dollar sign
  // and four hexadecimal digits, so 0x000F gives "$000F".
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), "Array Variant");
  EXPECT_EQ(VarTypeAsText(0x000F), "$000F");
}

// ---------------------------------------------------------------------------------------
// + - * /

struct ArithCase {
  // One row is one operation. Name is what a failure prints, so it is the only way to find the row
  // again.
  const char* Name;
  Variant A;
  // One character understood by Apply. 'd' and 'm' mean integer division and remainder, and '<'
  // and '>' mean the shifts, not comparisons.
  char Op;
  Variant B;
  // The result type is checked exactly, apart from the value: 6 / 3 has to be the Double 2.0, and
  // an Integer 2 would fail the row.
  TVarType Type;
  Variant Expected;
};

// Turns a row's character into the operator or function under test, keeping the operands in order,
// which matters for '-', '/', 'd', 'm' and the shifts. An unknown character throws, and RunCases
// reports that as a failure of the row, so a mistyped row cannot pass unnoticed.
Variant Apply(char op, const Variant& a, const Variant& b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    case 'd': return VarIntDiv(a, b);
    case 'm': return VarMod(a, b);
    case '&': return VarAnd(a, b);
    case '|': return VarOr(a, b);
    case '^': return VarXor(a, b);
    case '<': return VarShl(a, b);
    case '>': return VarShr(a, b);
  }
  throw std::logic_error("bad operator");
}

// The try block stands inside the loop so that a row whose operation raises is reported by name
// and the rows after it still run. Rows that are expected to raise do not belong here; they go
// through ExpectThrowText.
void RunCases(const std::vector<ArithCase>& cases) {
  for (const ArithCase& c : cases) {
    try {
      ExpectVariant(Apply(c.Op, c.A, c.B), c.Type, c.Expected, c.Name);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
}

TEST(VariantArithmetic, ResultTypesAndValues) {
  // A quarter of a day past midnight, so that a lost fraction would show. Date + 1 gives the Date
  // 45293.25, while Date - Date gives a plain Double of days: 45292.25 - 45290 = 2.25. Multiplying
  // a Date, or adding a text to it, also leaves the Date type.
  const Variant date = Variant::FromDate(45292.25);
  // An Integer result that no longer fits 32 bits widens to Int64 (65536 * 65536 = 4294967296),
  // and an Int64 that overflows goes on as Double. Nothing narrows back: an Int64 difference of 1
  // stays Int64. Currency products are rounded half to even in ten-thousandths: 10001 * 5000 /
  // 10000 = 5000.5 becomes 5000, and 10003 * 5000 / 10000 = 5001.5 becomes 5002. Two texts join
  // under '+', even "1" and "2", but a text beside a number is read as a number.
  RunCases({
      {"int + int", 7, '+', 5, varInteger, 12},
      {"int - int", 7, '-', 10, varInteger, -3},
      {"int * int", 6, '*', 7, varInteger, 42},
      {"int / int is float", 7, '/', 2, varDouble, 3.5},
      {"int / int exact still float", 6, '/', 3, varDouble, 2.0},
      {"small types give Integer", Variant(Byte(200)), '+', Variant(Byte(100)), varInteger, 300},
      {"Integer overflow widens", 2147483647, '+', 1, varInt64, I64(2147483648LL)},
      {"Integer underflow widens", -2147483647 - 1, '-', 1, varInt64, I64(-2147483649LL)},
      {"Integer product widens", 65536, '*', 65536, varInt64, I64(4294967296LL)},
      {"Int64 stays Int64", I64(5), '+', 1, varInt64, I64(6)},
      {"Int64 back within 32 bits stays Int64", I64(4294967296LL), '-', I64(4294967295LL), varInt64, I64(1)},
      {"int - Int64 is Int64", 3, '-', I64(5), varInt64, I64(-2)},
      {"Int64 * int", I64(3000000000LL), '*', -3, varInt64, I64(-9000000000LL)},
      {"Int64 underflow goes on as float", I64(kInt64Min), '-', 1, varDouble, -9223372036854775809.0},
      {"Int64 product overflow goes on as float", I64(kInt64Max), '*', I64(2), varDouble, 18446744073709551614.0},
      {"LongWord counts as wide", Variant(Cardinal(1)), '+', 1, varInt64, I64(2)},
      {"Int64 overflow goes on as float", I64(kInt64Max), '+', 1, varDouble, 9223372036854775808.0},
      {"float + int", 1.5, '+', 2, varDouble, 3.5},
      {"float - float", 2.5, '-', 0.75, varDouble, 1.75},
      {"int * float", 3, '*', 0.5, varDouble, 1.5},
      {"float / int", 7.5, '/', 2, varDouble, 3.75},
      {"single + int", 1.5f, '+', 1, varDouble, 2.5},
      {"numeric string + int", "1.5", '+', 2, varDouble, 3.5},
      {"int - numeric string", 2, '-', "0.5", varDouble, 1.5},
      {"string * string", "3", '*', "4", varDouble, 12.0},
      {"string + string joins", "ab", '+', "cd", varString, "abcd"},
      {"digit strings join", "1", '+', "2", varString, "12"},
      {"OleStr + OleStr", Variant::FromOleStr("a"), '+', Variant::FromOleStr("b"), varOleStr, Variant::FromOleStr("ab")},
      {"Chinese joins", "合同", '+', "编号", varString, "合同编号"},
      {"Empty + int", Variant(), '+', 5, varInteger, 5},
      {"Empty + string", Variant(), '+', "x", varString, "x"},
      {"string + Empty", "x", '+', Variant(), varString, "x"},
      {"Empty + Empty", Variant(), '+', Variant(), varInteger, 0},
      {"True is -1", true, '+', 1, varInteger, 0},
      {"Boolean * Boolean", true, '*', true, varInteger, 1},
      {"Currency + int", Curr(1.5), '+', 2, varCurrency, Curr(3.5)},
      {"Currency sums exactly", Curr(0.1), '+', Curr(0.2), varCurrency, Curr(0.3)},
      {"Currency * Currency", Curr(0.1), '*', Curr(0.3), varCurrency, Curr(0.03)},
      {"Currency product half to even", CurrRaw(10001), '*', CurrRaw(5000), varCurrency, CurrRaw(5000)},
      {"Currency product half to even, odd", CurrRaw(10003), '*', CurrRaw(5000), varCurrency, CurrRaw(5002)},
      {"Currency * int", Curr(2.5), '*', 3, varCurrency, Curr(7.5)},
      {"Currency / int is float", Curr(10), '/', 4, varDouble, 2.5},
      {"Currency + float is float", Curr(1), '+', 0.5, varDouble, 1.5},
      {"Currency overflow goes on as float", CurrRaw(kInt64Max), '+', Curr(1), varDouble,
       static_cast<double>(kInt64Max) / 10000.0 + 1},
      {"Date + int", date, '+', 1, varDate, Variant::FromDate(45293.25)},
      {"Date - float", date, '-', 0.25, varDate, Variant::FromDate(45292.0)},
      {"int + Date", 1, '+', date, varDate, Variant::FromDate(45293.25)},
      {"Date - Date is days", date, '-', Variant::FromDate(45290.0), varDouble, 2.25},
      {"Date * int is float", Variant::FromDate(2), '*', 3, varDouble, 6.0},
      {"Date + string is float", date, '+', "1", varDouble, 45293.25},
  });
}

// Appending to a text in place gives what the operators give, and never changes a variant that
// shares the text.
TEST(VariantArithmetic, AppendingToATextGivesWhatTheOperatorsGive) {
  struct Case {
    Variant Target, Suffix;
    bool Adds, Joins;  // VarStrAppend and VarStrAppendText take it
  } cases[] = {
      {Variant("ab"), Variant("c"), true, true},
      {Variant::FromOleStr("ab"), Variant::FromOleStr("c"), true, true},
      {Variant::FromOleStr("ab"), Variant("c"), true, true},
      {Variant("ab"), Variant::FromOleStr("中"), true, true},
      {Variant(""), Variant("x"), true, true},
      {Variant("ab"), Variant(""), true, true},
      {Variant("ab"), Variant(12), false, true},
      {Variant("ab"), Variant(2.5), false, true},
      {Variant("ab"), Null(), false, true},
      {Variant("ab"), Variant(), false, true},
      {Variant(1), Variant("x"), false, false},
      {Variant(), Variant("x"), false, false},
      {Null(), Variant("x"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VarTypeAsText(c.Target.VType()) + " " + VarToStr(c.Target) + " / " +
                 VarTypeAsText(c.Suffix.VType()) + " " + VarToStr(c.Suffix));
    // Both functions work on a copy of the target, because a refused call must leave it unchanged
    // and the row is used again for the second function.
    Variant added = c.Target;
    EXPECT_EQ(VarStrAppend(added, c.Suffix), c.Adds);
    // The operator is applied only where VarStrAppend takes the pair. For the others '+' means
    // arithmetic: "ab" + 12 would try to read "ab" as a number and raise.
    const Variant sum = c.Adds ? c.Target + c.Suffix : c.Target;
    EXPECT_EQ(added.VType(), sum.VType());
    EXPECT_EQ(VarToStr(added), VarToStr(sum));
    Variant joined = c.Target;
    EXPECT_EQ(VarStrAppendText(joined, c.Suffix), c.Joins);
    // VarStrAppendText takes a suffix of another kind by its text, so "ab" and 12 give "ab12", and
    // Null and Empty add nothing. Its result is a String even when the target was an OleStr,
    // unlike VarStrAppend, which keeps the type that '+' would give.
    EXPECT_EQ(joined.VType(), c.Joins ? varString : c.Target.VType());
    EXPECT_EQ(VarToStr(joined), c.Joins ? VarToStr(c.Target) + VarToStr(c.Suffix) : VarToStr(c.Target));
  }
  // A text no other variant holds grows where it is; a shared one is copied first.
  Variant a(String(100, 'x'));
  // The address of the String object stands for the identity of the text. It stays the same when
  // the text grows where it is, even if the characters inside move to a larger buffer.
  const String* own = &VarStrRef(a);
  ASSERT_TRUE(VarStrAppend(a, Variant("y")));
  EXPECT_EQ(&VarStrRef(a), own);
  // From here a and b share one text, so the append to b has to copy it first. a keeps its 101
  // characters, and the changed address shows that b now has a text of its own.
  Variant b = a;
  ASSERT_TRUE(VarStrAppendText(b, Variant(7)));
  EXPECT_EQ(VarToStr(a), String(100, 'x') + "y");
  EXPECT_EQ(VarToStr(b), String(100, 'x') + "y7");
  EXPECT_NE(&VarStrRef(b), own);
  // Here the suffix is the very text being changed. The append has to take the two characters it
  // started with, giving "abab", and not read from a text that is growing or has moved meanwhile.
  Variant self("ab");
  ASSERT_TRUE(VarStrAppend(self, self));
  EXPECT_EQ(VarToStr(self), "abab");
  // Appended to itself while another variant shares the text, or while it holds no text at all.
  Variant shared("cd");
  // The holder keeps the old text alive and shared, so the target must separate from it while the
  // suffix is still that same old text. "cdcd" on one side and "cd" on the other show that both
  // were kept apart.
  const Variant holder = shared;
  ASSERT_TRUE(VarStrAppendText(shared, shared));
  EXPECT_EQ(VarToStr(shared), "cdcd");
  EXPECT_EQ(VarToStr(holder), "cd");
  // Added to itself while another variant shares it: the holder keeps its text.
  Variant twice("ef");
  const Variant twiceHolder = twice;
  ASSERT_TRUE(VarStrAppend(twice, twice));
  EXPECT_EQ(VarToStr(twice), "efef");
  EXPECT_EQ(VarToStr(twiceHolder), "ef");
  // Joining nothing to nothing still has to succeed and keep the types apart: VarStrAppendText
  // leaves a String, VarStrAppend leaves the OleStr it was given.
  Variant empty(""), emptyOle = Variant::FromOleStr("");
  ASSERT_TRUE(VarStrAppendText(empty, empty));
  ASSERT_TRUE(VarStrAppend(emptyOle, emptyOle));
  EXPECT_EQ(VarToStr(empty), "");
  EXPECT_EQ(empty.VType(), varString);
  EXPECT_EQ(VarToStr(emptyOle), "");
  EXPECT_EQ(emptyOle.VType(), varOleStr);
}

// A text changed where it lies: the variant's own text is the one changed, a text another
// variant shares is copied first and the other keeps its own; the variant is an 8-bit string.
TEST(VariantArithmetic, ATextIsChangedWhereItLiesOnlyWhenItsOwn) {
  Variant own(String(40, 'a'));
  const String* where = &VarStrRef(own);
  // VarStrOwn gives the text itself to write on. Erasing 38 of the 40 characters leaves "aa" at
  // the same address, so no copy was made for a text without another holder.
  VarStrOwn(own).erase(0, 38);
  EXPECT_EQ(&VarStrRef(own), where);
  EXPECT_EQ(VarToStr(own), "aa");
  Variant shared("text");
  const Variant holder = shared;
  // With a second holder, the copy has to be made before the reference is handed out. Otherwise
  // the inserted ">" would appear in holder too.
  VarStrOwn(shared).insert(0, ">");
  EXPECT_EQ(VarToStr(shared), ">text");
  EXPECT_EQ(VarToStr(holder), "text");
  EXPECT_NE(&VarStrRef(shared), &VarStrRef(holder));
  Variant wide = Variant::FromOleStr("w");
  const Variant wideHolder = wide;
  // Asking for a writable text also turns an OleStr into a String. That change of type belongs to
  // this variant alone: wideHolder stays an OleStr with its old text.
  VarStrOwn(wide) += "!";
  EXPECT_EQ(wide.VType(), varString);
  EXPECT_EQ(VarToStr(wide), "w!");
  EXPECT_EQ(wideHolder.VType(), varOleStr);
  EXPECT_EQ(VarToStr(wideHolder), "w");
  Variant empty("");
  VarStrOwn(empty) = "filled";
  EXPECT_EQ(VarToStr(empty), "filled");
}

// Characters found by number where a text lies, as Copy counts them, walking from where the last
// one was found: in order, backwards, after an append, after a change elsewhere and in a copy
// that another variant shares; each answer checked against Copy on the plain text.
TEST(VariantText, CharactersByNumberAsCopyCountsThem) {
  // Characters of one, two, three and four bytes, 23 characters in 31 bytes, so that character
  // numbers and byte positions drift apart at different rates. The literal is split before "cdef"
  // because c, d, e and f are hexadecimal digits and would be read as part of the \x80 escape.
  const String text = "ab中文\xF0\xA0\x80\x80" "cdefghijklmnop\xC3\xA9xyz";
  Variant v(text);
  auto charOf = [](const Variant& V, int Index) {
    std::size_t start = 0, end = 0;
    if (!VarStrCharRange(V, Index, start, end)) return String("<none>");
    return VarStrRef(V).substr(start, end - start);
  };
  const int length = Length(text);
  ASSERT_EQ(length, 23);
  // In order first, then backwards: each search may start from where the last one ended, so the
  // second loop has to step back over characters of different sizes. For i = 4, the third
  // character starts at byte 2 and the fourth at byte 5.
  for (int i = 1; i <= length; ++i) EXPECT_EQ(charOf(v, i), Copy(text, i, 1)) << i;
  for (int i = length; i >= 1; --i) EXPECT_EQ(charOf(v, i), Copy(text, i, 1)) << i;
  // Numbers just outside and far outside on both sides. The far one matters after the loops above,
  // when a position near the end or the start may be remembered. An empty text and a number have
  // no characters at all and are refused the same way.
  for (int i : {0, -1, length + 1, length + 40}) EXPECT_EQ(charOf(v, i), "<none>") << i;
  EXPECT_EQ(charOf(Variant(""), 1), "<none>");
  EXPECT_EQ(charOf(Variant(5), 1), "<none>");
  // Found once in order, the characters stay where they are after an append; the appended
  // ones are found too.
  ASSERT_TRUE(VarStrAppend(v, Variant("甲z")));
  EXPECT_EQ(charOf(v, length + 1), "甲");
  EXPECT_EQ(charOf(v, 3), "中");
  EXPECT_EQ(charOf(v, length + 2), "z");
  // A change anywhere forgets where they were.
  VarStrOwn(v).insert(0, "乙");
  // The insert moves the old characters by one number and three bytes. A position remembered from
  // before would now give the neighbouring character, or a place in the middle of one. The text
  // now has length + 3 = 26 characters: the 23, the two appended and the one in front.
  for (int i = 1; i <= length + 3; ++i) EXPECT_EQ(charOf(v, i), Copy(VarStrRef(v), i, 1)) << i;
}

// A character put by number replaces one whole character with any number of bytes, where the
// text lies when no other variant shares it: the same length in place, other lengths moving the
// rest, an ASCII text staying findable at once after ASCII replacements.
TEST(VariantText, ACharacterPutByNumberReplacesOneWholeCharacter) {
  Variant v("a中b");
  const String* where = &VarStrRef(v);
  // Both characters take three bytes, so the text keeps its size and its place. The next writes
  // change the size: "a文b" has 5 bytes, "axb" has 3, and with a four-byte character in front it
  // has 6, while the count of characters stays 3 throughout.
  ASSERT_TRUE(VarStrPutChar(v, 2, "文"));
  EXPECT_EQ(VarToStr(v), "a文b");
  EXPECT_EQ(&VarStrRef(v), where);
  ASSERT_TRUE(VarStrPutChar(v, 2, "x"));
  EXPECT_EQ(VarToStr(v), "axb");
  ASSERT_TRUE(VarStrPutChar(v, 1, "\xF0\xA0\x80\x80"));
  EXPECT_EQ(VarToStr(v), "\xF0\xA0\x80\x80xb");
  EXPECT_EQ(Length(VarStrRef(v)), 3);
  // Unlike an insert, a put needs a character to replace, so the number just past the end is
  // refused as 0 is, and the text stays as it was.
  EXPECT_FALSE(VarStrPutChar(v, 4, "y"));
  EXPECT_FALSE(VarStrPutChar(v, 0, "y"));
  EXPECT_EQ(VarToStr(v), "\xF0\xA0\x80\x80xb");
  // Shared: the other holder keeps the text it had.
  const Variant holder = v;
  ASSERT_TRUE(VarStrPutChar(v, 3, "张"));
  EXPECT_EQ(VarToStr(v), "\xF0\xA0\x80\x80x张");
  EXPECT_EQ(VarToStr(holder), "\xF0\xA0\x80\x80xb");
  // A long text written one character after another, then read back from the end.
  Variant line(String(1000, ' '));
  // Each hundredth write puts three bytes in place of one, so the text grows from 1000 to 1020
  // bytes while it is being written, and what lies behind moves. Later writes must find their
  // character after that growth: number 101 starts at byte 102, not 100.
  for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(VarStrPutChar(line, i, i % 100 == 0 ? "中" : "x"));
  EXPECT_EQ(Length(VarStrRef(line)), 1000);
  std::size_t start = 0, end = 0;
  // Reading from the end right after writing up to the end makes the search go against the
  // direction in which the text was filled, across the ten wide characters.
  for (int i = 1000; i >= 1; --i) {
    ASSERT_TRUE(VarStrCharRange(line, i, start, end));
    EXPECT_EQ(VarStrRef(line).substr(start, end - start), i % 100 == 0 ? "中" : "x") << i;
  }
}

// What a text learns of its characters (count, mark, index) stays right through every change
// made where it lies: long texts (indexed) and short ones (walked) of one-, two-, three- and
// four-byte characters and stray bytes, held and raw, changed by character writes of every
// length (a raw stray byte written beside a raw lead byte joins it into a character; held ones
// never join), deletes, inserts and appends, each followed by reads forwards, backwards and at
// random, in copies shared before the change too. The plain routines on the text's bytes,
// which the character tests check against Python, are the measure; and what the text has
// learnt is checked whole against them after every change.
TEST(VariantText, WhatATextLearnsOfItsCharactersStaysRightThroughChanges) {
  // The single bytes \xE4, \xB8 and \xAD are the three bytes of 中. Placed next to each other by
  // chance they form a character, so the count can go down when something is added. "xyz" and "文字"
  // are the pieces of several characters, which the single-character write below leaves out.
  const char* const pieces[] = {"a",    "中",   "é",    "\xF0\xA0\x80\x80", "\xE4", "\xB8", "\xAD",
                                "\xFF", "xyz", "文字", "\xED\xB3\xA4",       "\xED\xB2\xB8"};
  // A fixed start makes the sequence the same on each run, so a failure in some round can be
  // repeated. Changing the number or the order of the draws changes the later texts and edits.
  std::uint64_t seed = 12345;
  // A small generator of our own: the unsigned product wraps by the rules of the language, and the
  // shift by 33 keeps the upper 31 bits, since the low bits of such a sequence repeat quickly.
  // Below is exclusive, and 0 gives 0 instead of a division by zero.
  auto next = [&seed](std::uint64_t Below) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return Below ? (seed >> 33) % Below : 0;
  };
  // Compares what V answers with the plain routines run on a separate String of the same bytes,
  // which has learnt nothing. An ASSERT in here leaves the lambda and not the test, so the edits
  // go on after a failure; Where then tells which of the texts was wrong.
  auto check = [](const Variant& V, const char* Where) {
    const String plain = VarToStr(V);
    const int length = Length(plain);
    ASSERT_EQ(VarStrLength(V), length) << Where;
    std::vector<int> order;
    for (int i = 1; i <= length; ++i) order.push_back(i);
    for (int i = length; i >= 1; --i) order.push_back(i);
    // After the two straight passes come jumps of seven characters down from the end, with 300
    // giving 300, 293, 286 and so on. They ask for places that are not next to the last one found.
    for (int i = 1; i <= length; i += 7) order.push_back(length + 1 - i);
    for (int i : order) {
      std::size_t start = 0, end = 0;
      ASSERT_TRUE(VarStrCharRange(V, i, start, end)) << Where << " " << i;
      ASSERT_EQ(plain.substr(start, end - start), Copy(plain, i, 1)) << Where << " " << i;
      ASSERT_EQ(VarToStr(VarStrCopy(V, i, 3)), Copy(plain, i, 3)) << Where << " " << i;
    }
    std::size_t start = 0, end = 0;
    EXPECT_FALSE(VarStrCharRange(V, length + 1, start, end)) << Where;
    // Asks for more than is left, to compare how the end is cut off: with 12 characters it starts
    // at 4 and wants 12, where 9 remain. For a text of fewer than 3 characters the start is 0, so
    // a number before the first one is compared too.
    EXPECT_EQ(VarToStr(VarStrCopy(V, length / 3, length)), Copy(plain, length / 3, length)) << Where;
    // Some of these are parts of a character: \xB8 and \xE4\xB8 also occur inside 中. Whether that
    // counts as a find is decided by Pos on the plain text, and VarStrPos has to agree. The
    // literal "\xFF" "a" is split because a is a hexadecimal digit.
    for (const char* sub : {"中", "\xB8", "\xE4\xB8", "xyz", "\xFF" "a", "\xED\xB2\xB8"})
      EXPECT_EQ(VarStrPos(sub, V), Pos(sub, plain)) << Where << " " << sub;
    // VarTextOf can give null, and then there is nothing learnt to compare. Otherwise the text
    // compares its own records with its bytes, which finds an error the reads above happened not
    // to touch.
    if (const TVarText* text = VarTextOf(V)) {
      EXPECT_EQ(text->Inconsistency(), "") << Where;
    }
  };
  for (int round = 0; round < 40; ++round) {
    // Short texts are walked, long ones indexed: both sizes.
    String text;
    const int pieceCount = round % 2 ? 300 : 12;
    // Every fourth round a text of well-formed characters only (until a change writes a stray
    // byte), as most texts are.
    static const int wellFormed[] = {0, 1, 2, 3, 8, 9, 10, 11};
    // round % 4 == 3 is true for odd rounds alone, so the well-formed texts are built from 300
    // pieces. The numbers in wellFormed are positions in pieces, and both lists have to be changed
    // together.
    for (int k = 0; k < pieceCount; ++k)
      text += pieces[round % 4 == 3 ? wellFormed[next(std::size(wellFormed))] : next(std::size(pieces))];
    Variant v(text);
    check(v, "fresh");
    for (int edit = 0; edit < 12; ++edit) {
      const int length = VarStrLength(v);
      // Sharing the text here makes the next change copy it first, together with what it has
      // learnt. Both sides are checked afterwards, since a record taken over by one and changed
      // for the other would be wrong on one side.
      const Variant before = v;  // shares the text: must not see the change
      const String beforeText = VarToStr(before);
      // The same edit is made twice, on this plain String by the ordinary routines and on v in
      // place. It is read from v anew for each edit, so an edit is judged by itself.
      String expect = VarToStr(v);
      switch (next(4)) {
        case 0: {
          // An empty text has no character to replace. The continue belongs to the loop over
          // edits, so this edit is dropped along with the checks after the switch; nothing was
          // changed.
          if (length == 0) continue;
          const int i = static_cast<int>(next(static_cast<std::uint64_t>(length))) + 1;
          // One character (a raw byte alone counts as one here).
          static const int single[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11};
          const char* piece = pieces[single[next(std::size(single))]];
          // i counts from 1 and CharToByteIndex is given the characters that go before, so i - 1.
          // In "a中b", i = 3 passes 2 and gives byte 4, and Utf8CharLen then says how many bytes
          // the old character takes there.
          const std::size_t at = CharToByteIndex(expect, i - 1);
          expect.replace(at, Utf8CharLen(expect, at), piece);
          ASSERT_TRUE(VarStrPutChar(v, i, piece));
          break;
        }
        case 1: {
          // The position runs from 0 to length + 1 and the count from 0 to 4, so deletes before
          // the text, past its end, of nothing and across the end occur as well. What these should
          // do is taken from the plain Delete.
          const int i = static_cast<int>(next(static_cast<std::uint64_t>(length + 2))), n = static_cast<int>(next(5));
          Delete(expect, i, n);
          VarStrDelete(v, i, n);
          break;
        }
        case 2: {
          // The same range as for deletes, 0 to length + 1, includes both positions outside the
          // text. A stray byte inserted between others may complete a character with its
          // neighbours, which changes the count on both sides of it.
          const int i = static_cast<int>(next(static_cast<std::uint64_t>(length + 2)));
          const char* piece = pieces[next(std::size(pieces))];
          Insert(piece, expect, i);
          VarStrInsert(piece, v, i);
          break;
        }
        default: {
          const char* piece = pieces[next(std::size(pieces))];
          expect += piece;
          ASSERT_TRUE(VarStrAppend(v, Variant(piece)));
        }
      }
      // This ASSERT stands in the test itself and ends it, as character checks on wrong bytes
      // would tell nothing further. The comparison of before with its saved text shows a write
      // that went into the shared text.
      ASSERT_EQ(VarToStr(v), expect);
      EXPECT_EQ(VarToStr(before), beforeText);
      check(v, "after a change");
      check(before, "the copy shared before it");
    }
  }
}

TEST(VariantArithmetic, IntegerOperators) {
  // Operands are rounded to whole numbers first, half to even, so 7.6 div 2 is 8 div 2 = 4.
  // Division cuts toward zero and the remainder follows the dividend: -7 div 2 = -3, -7 mod 3 =
  // -1. With a whole number a Boolean counts as -1 or 0, so True and 3 is 3. A left shift widens
  // when the result needs it, as 1 shl 31 does, but -1 shl 31 still fits. A right shift fills with
  // zeros at the operand's own width: -1 shr 28 is 15 as an Integer, and an Int64 needs 60 for the
  // same.
  RunCases({
      {"div", 7, 'd', 2, varInteger, 3},
      {"div truncates toward zero", -7, 'd', 2, varInteger, -3},
      {"mod", 7, 'm', 3, varInteger, 1},
      {"mod takes the dividend's sign", -7, 'm', 3, varInteger, -1},
      {"mod by -1", I64(kInt64Min), 'm', -1, varInt64, I64(0)},
      {"float operand is rounded", 7.6, 'd', 2, varInteger, 4},
      {"rounding is half to even", 2.5, 'd', 1, varInteger, 2},
      {"rounding is half to even, odd", 3.5, 'd', 1, varInteger, 4},
      {"string operands", "9", 'm', "4", varInteger, 1},
      {"Currency operand", Curr(2.5), 'd', 1, varInteger, 2},
      {"Int64 div", I64(Int64(1) << 40), 'd', 2, varInt64, I64(Int64(1) << 39)},
      {"mod of a negative dividend", -7, 'm', 3, varInteger, -1},
      {"mod by a negative divisor", 7, 'm', -3, varInteger, 1},
      {"mod by -1", -2147483647 - 1, 'm', -1, varInteger, 0},
      {"div by -1 past 32 bits", -2147483647 - 1, 'd', -1, varInt64, I64(2147483648LL)},
      {"Integer mod Int64 is Int64", 7, 'm', I64(4), varInt64, I64(3)},
      {"Int64 and Integer is Int64", I64(12), '&', 10, varInt64, I64(8)},
      {"and", 12, '&', 10, varInteger, 8},
      {"or", 12, '|', 3, varInteger, 15},
      {"xor", 12, '^', 10, varInteger, 6},
      // Two Booleans, every pair: the logical answer, a Boolean.
      {"Boolean and", true, '&', false, varBoolean, false},
      {"True and True", true, '&', true, varBoolean, true},
      {"False and True", false, '&', true, varBoolean, false},
      {"False and False", false, '&', false, varBoolean, false},
      {"Boolean or", false, '|', true, varBoolean, true},
      {"True or False", true, '|', false, varBoolean, true},
      {"True or True", true, '|', true, varBoolean, true},
      {"False or False", false, '|', false, varBoolean, false},
      {"Boolean xor", true, '^', true, varBoolean, false},
      {"True xor False", true, '^', false, varBoolean, true},
      {"False xor True", false, '^', true, varBoolean, true},
      {"False xor False", false, '^', false, varBoolean, false},
      {"Boolean with Int64 is bitwise", false, '|', I64(4), varInt64, I64(4)},
      {"Empty with Boolean is False", Variant(), '|', true, varBoolean, true},
      {"Boolean with integer is bitwise", true, '&', 3, varInteger, 3},
      {"shl", 1, '<', 4, varInteger, 16},
      {"shl into bit 31 widens", 1, '<', 31, varInt64, I64(2147483648LL)},
      {"shl past 32 bits widens", 1, '<', 40, varInt64, I64(Int64(1) << 40)},
      {"negative shl stays Integer", -1, '<', 31, varInteger, -2147483647 - 1},
      {"shr of Integer is 32-bit", -1, '>', 28, varInteger, 15},
      {"shr of Int64 is 64-bit", I64(-1), '>', 60, varInt64, I64(15)},
  });
}

TEST(VariantArithmetic, NullPropagatesExceptThreeValuedLogic) {
  const Variant n = Null();
  // Null is decided before the operation runs, so Null div 0 and Null / 0 give Null and raise
  // nothing. And and Or differ where the other side is a Boolean that settles the answer: False
  // with And, True with Or. An Integer 0 does not settle it, although it has the same bits as
  // False, and Xor has no such value.
  RunCases({
      {"Null + int", n, '+', 1, varNull, n},
      {"int - Null", 1, '-', n, varNull, n},
      {"Null * Null", n, '*', n, varNull, n},
      {"Null / 0", n, '/', 0, varNull, n},
      {"string + Null", "a", '+', n, varNull, n},
      {"Null div 0", n, 'd', 0, varNull, n},
      {"Null mod 2", n, 'm', 2, varNull, n},
      {"Null shl 1", n, '<', 1, varNull, n},
      {"Null xor True", n, '^', true, varNull, n},
      {"Null and False", n, '&', false, varBoolean, false},
      {"False and Null", false, '&', n, varBoolean, false},
      {"Null and True", n, '&', true, varNull, n},
      {"Null or True", n, '|', true, varBoolean, true},
      {"True or Null", true, '|', n, varBoolean, true},
      {"Null or False", n, '|', false, varNull, n},
      {"Null and 0 is not logical", n, '&', 0, varNull, n},
  });
  EXPECT_TRUE(VarIsNull(-n));
  EXPECT_TRUE(VarIsNull(VarNot(n)));
}

TEST(VariantArithmetic, NotAndNegation) {
  // Result is computed while the table is being built, outside the loop. An operation that raises
  // here would therefore end the whole test instead of failing one row.
  struct Case { const char* Name; Variant Result; TVarType Type; Variant Expected; };
  // Not on a number flips its bits: not 5 is -6, and not "2" reads the text as 2 and gives -3. On
  // a Boolean it is logical. Minus follows the number behind the value, so -True is 1 because True
  // is -1. The lowest values have no positive partner in their own type and move up to Int64 or
  // Double.
  const Case cases[] = {
      {"not True", VarNot(true), varBoolean, false},
      {"not False", VarNot(false), varBoolean, true},
      {"not 0", VarNot(0), varInteger, -1},
      {"not 5", VarNot(5), varInteger, -6},
      {"not Int64", VarNot(I64(0)), varInt64, I64(-1)},
      {"not Empty", VarNot(Variant()), varInteger, -1},
      {"not numeric string", VarNot("2"), varInteger, -3},
      {"-Integer", -Variant(5), varInteger, -5},
      {"-lowest Integer widens", -Variant(-2147483647 - 1), varInt64, I64(2147483648LL)},
      {"-lowest Int64 goes on as float", -I64(kInt64Min), varDouble, 9223372036854775808.0},
      {"-True", -Variant(true), varInteger, 1},
      {"-Single", -Variant(1.5f), varSingle, Variant(-1.5f)},
      {"-Double", VarNeg(2.5), varDouble, -2.5},
      {"-negative Double", -Variant(-0.5), varDouble, 0.5},
      {"-Currency", -Curr(1.25), varCurrency, Curr(-1.25)},
      {"-Date", -Variant::FromDate(3), varDate, Variant::FromDate(-3)},
      {"-string", -Variant("2.5"), varDouble, -2.5},
  };
  for (const Case& c : cases) ExpectVariant(c.Result, c.Type, c.Expected, c.Name);
}

TEST(VariantArithmetic, DivisionByZeroAndOverflow) {
  // Integer division and '/' raise different classes. For '/', a zero divisor gives EZeroDivide
  // unless the dividend is zero too, when 0 / 0 is EInvalidOp. This holds for whole operands as
  // well, because '/' works on floats. Empty counts as 0 in both places.
  ExpectThrowText<EDivByZero>([] { VarIntDiv(1, 0); }, "整数被零除", "int div 0");
  ExpectThrowText<EDivByZero>([] { VarMod(1, 0); }, "整数被零除", "int mod 0");
  ExpectThrowText<EDivByZero>([] { VarMod(1, Variant()); }, "整数被零除", "mod Empty");
  ExpectThrowText<EZeroDivide>([] { Variant(1) / Variant(0); }, "浮点数被零除", "int / 0");
  ExpectThrowText<EZeroDivide>([] { Variant(1.5) / Variant(0.0); }, "浮点数被零除", "float / 0");
  ExpectThrowText<EZeroDivide>([] { Variant(1.5) / Variant(0); }, "浮点数被零除", "float / int 0");
  ExpectThrowText<EInvalidOp>([] { Variant(0.0) / Variant(0); }, "无效的浮点运算", "0.0 / 0");
  ExpectThrowText<EZeroDivide>([] { Curr(1) / Curr(0); }, "浮点数被零除", "Currency / 0");
  ExpectThrowText<EZeroDivide>([] { Variant(1) / Variant(); }, "浮点数被零除", "int / Empty");
  ExpectThrowText<EInvalidOp>([] { Variant(0) / Variant(0); }, "无效的浮点运算", "0 / 0");
  // 1e309 is past the largest Double, about 1.8e308, so a result that became infinite from finite
  // operands is raised. The lowest Int64 divided by -1 would be 2^63, one past the top, and raises
  // as well: integer division has no step up to Double, unlike the minus sign.
  ExpectThrowText<EOverflow>([] { Variant(1e308) * Variant(10); }, "浮点运算溢出", "float overflow");
  ExpectThrowText<EIntOverflow>([] { VarIntDiv(I64(kInt64Min), -1); }, "整数溢出", "lowest Int64 div -1");
  // An infinity already present is no new overflow.
  Variant inf = Variant(std::numeric_limits<double>::infinity()) + Variant(1);
  EXPECT_TRUE(std::isinf(inf.AsDouble()));
}

TEST(VariantArithmetic, OperandsThatAreNotNumbers) {
  auto obj = std::make_shared<TestObject>();
  // The message names the type that the operation wanted: Double for '+' and '*', Integer for div.
  // An array is refused earlier, as an operand that the operation does not take at all, and so
  // raises another class without type names.
  ExpectThrowText<EVariantTypeCastError>([] { Variant("abc") + Variant(1); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Double)", "text + int");
  ExpectThrowText<EVariantTypeCastError>([] { VarIntDiv("x", 2); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Integer)", "text div");
  ExpectThrowText<EVariantTypeCastError>([] { VarError(5) + Variant(1); },
                                         "无法把类型为 (Error) 的 Variant 转换为类型 (Double)", "error + int");
  ExpectThrowText<EVariantTypeCastError>([&] { Variant::FromDispatch(obj) * Variant(2); },
                                         "无法把类型为 (Dispatch) 的 Variant 转换为类型 (Double)", "object");
  ExpectThrowText<EVariantInvalidOpError>([] { VarArrayOf({1}) + Variant(1); }, "无效的 Variant 操作", "array +");
  ExpectThrowText<EVariantInvalidOpError>([] { VarNot(VarArrayOf({1})); }, "无效的 Variant 操作", "not array");
  ExpectThrowText<EVariantInvalidOpError>([] { -VarArrayOf({1}); }, "无效的 Variant 操作", "-array");
}

// ---------------------------------------------------------------------------------------
// Comparison

TEST(VariantCompare, Relationships) {
  // Two separate objects of the same class, because objects compare by identity. With one object,
  // the row for different objects could not exist.
  auto obj1 = std::make_shared<TestObject>();
  auto obj2 = std::make_shared<TestObject>();
  struct Case { const char* Name; Variant A, B; TVariantRelationship Rel; };
  // The pair decides how it is compared. Two texts go byte by byte, so "10" is below "9", but a
  // text beside a number is read as one, so "10" is above 9. Empty turns into 0 or "" to match the
  // other side, and Null is below all values tried here, Empty included. Whole numbers are
  // compared without loss: 2^53 + 1 turned into a Double would become 2^53 and wrongly equal
  // 9007199254740992.0. Date text is read as a date, here day 45293 against 45292.
  const Case cases[] = {
      {"int < int", 1, 2, vrLessThan},
      {"int = float", 2, 2.0, vrEqual},
      {"float < int", 1.5, 2, vrLessThan},
      {"int > float", 2, 1.5, vrGreaterThan},
      {"float = float", 0.25, 0.25, vrEqual},
      {"float > float", -0.25, -0.5, vrGreaterThan},
      {"Single = Double", 0.5f, 0.5, vrEqual},
      {"numeric string against int compares as float", "10", 9, vrGreaterThan},
      {"int against numeric string", 9, "10", vrLessThan},
      {"numeric strings compare as text", "10", "9", vrLessThan},
      {"strings byte-wise", "abc", "abd", vrLessThan},
      {"upper case before lower case", "B", "a", vrLessThan},
      {"case-sensitive", "a", "A", vrGreaterThan},
      {"prefix first", "ab", "abc", vrLessThan},
      {"String = OleStr", "x", Variant::FromOleStr("x"), vrEqual},
      {"Null = Null", Null(), Null(), vrEqual},
      {"Null below any number", Null(), -1e300, vrLessThan},
      {"number above Null", 0, Null(), vrGreaterThan},
      {"Null below ''", Null(), "", vrLessThan},
      {"Null below Empty", Null(), Variant(), vrLessThan},
      {"Null below False", Null(), false, vrLessThan},
      {"Empty = 0", Variant(), 0, vrEqual},
      {"Empty = ''", Variant(), "", vrEqual},
      {"Empty = Empty", Variant(), Variant(), vrEqual},
      {"Empty < 1", Variant(), 1, vrLessThan},
      {"Empty < 'a'", Variant(), "a", vrLessThan},
      {"True = -1", true, -1, vrEqual},
      {"False = 0", false, 0, vrEqual},
      {"False < True", false, true, vrLessThan},
      {"True > False", true, false, vrGreaterThan},
      {"True = True", true, true, vrEqual},
      {"False = False", false, false, vrEqual},
      {"int = Int64", 5, I64(5), vrEqual},
      {"negative int < Int64", -3, I64(2), vrLessThan},
      {"Int64 beyond 32 bits > int", I64(Int64(1) << 40), 2147483647, vrGreaterThan},
      {"True = 'True'", true, "True", vrEqual},
      {"False < 'true'", false, "true", vrLessThan},
      {"Currency = float", Curr(1.5), 1.5, vrEqual},
      {"Currency exact against int", CurrRaw(10001), 1, vrGreaterThan},
      {"Currency = int", Curr(3), 3, vrEqual},
      {"Int64 exact near the top", I64(kInt64Max), I64(kInt64Max - 1), vrGreaterThan},
      {"Int64 against float without rounding", I64((Int64(1) << 53) + 1), 9007199254740992.0, vrGreaterThan},
      {"Date against number", Variant::FromDate(45292), 45292, vrEqual},
      {"Date against date text", Variant::FromDate(45292), "2024-01-02", vrLessThan},
      {"NaN is unordered", std::nan(""), 1, vrNotEqual},
      {"NaN against a float", 1.5, std::nan(""), vrNotEqual},
      {"same object", Variant::FromDispatch(obj1), Variant::FromDispatch(obj1), vrEqual},
      {"object as Unknown", Variant::FromDispatch(obj1), Variant::FromUnknown(obj1), vrEqual},
      {"different objects", Variant::FromDispatch(obj1), Variant::FromDispatch(obj2), vrNotEqual},
      {"same error code", VarError(3), VarError(3), vrEqual},
      {"different error codes", VarError(3), VarError(4), vrNotEqual},
      {"equal arrays", VarArrayOf({1, "a"}), VarArrayOf({1.0, "a"}), vrEqual},
      {"arrays by first difference", VarArrayOf({1, 5}), VarArrayOf({2, 0}), vrLessThan},
      {"arrays of different length", VarArrayOf({1}), VarArrayOf({1, 2}), vrNotEqual},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(VarCompareValue(c.A, c.B), c.Rel) << c.Name;
      // The operators are held to the answer of VarCompareValue, so the ways of asking cannot
      // drift apart. For the rows with an order, the four ordering operators follow from the same
      // Rel: vrEqual needs <= and >= true, < and > false.
      EXPECT_EQ(c.A == c.B, c.Rel == vrEqual) << c.Name;
      EXPECT_EQ(c.A != c.B, c.Rel != vrEqual) << c.Name;
      EXPECT_EQ(VariantsEqual(c.A, c.B), c.Rel == vrEqual) << c.Name;
      // Unequal without an order: for objects, error codes and arrays of different length the
      // ordering operators raise, and for NaN they are false. Both are tested separately below.
      if (c.Rel == vrNotEqual) continue;
      EXPECT_EQ(c.A < c.B, c.Rel == vrLessThan) << c.Name;
      EXPECT_EQ(c.A <= c.B, c.Rel != vrGreaterThan) << c.Name;
      EXPECT_EQ(c.A > c.B, c.Rel == vrGreaterThan) << c.Name;
      EXPECT_EQ(c.A >= c.B, c.Rel != vrLessThan) << c.Name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
}

TEST(VariantCompare, NaNIsNeitherLessNorGreater) {
  Variant nan = std::nan("");
  EXPECT_FALSE(nan < Variant(1));
  EXPECT_FALSE(nan > Variant(1));
  // The same variant stands on both sides, so comparing may not take a short cut and answer true
  // for one and the same value.
  EXPECT_FALSE(nan == nan);
}

TEST(VariantCompare, IncomparableValuesRaise) {
  auto obj = std::make_shared<TestObject>();
  const Variant disp = Variant::FromDispatch(obj);
  // Equality can raise too, when one side cannot be turned into the kind of the other. That
  // differs from two objects or two error codes, where == gives an answer and only the order is
  // refused. The casts to void mark the result as unused on purpose.
  ExpectThrowText<EVariantTypeCastError>([] { (void)(Variant("abc") == Variant(5)); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Double)", "text = int");
  ExpectThrowText<EVariantInvalidOpError>([&] { (void)(disp == Variant(1)); }, "无效的 Variant 操作", "obj = 1");
  ExpectThrowText<EVariantInvalidOpError>([&] { (void)(disp < Variant::FromDispatch(std::make_shared<TestObject>())); },
                                          "无效的 Variant 操作", "objects have no order");
  ExpectThrowText<EVariantInvalidOpError>([] { (void)(VarError(1) < VarError(2)); }, "无效的 Variant 操作",
                                          "error codes have no order");
  ExpectThrowText<EVariantInvalidOpError>([] { (void)(VarArrayOf({1}) == Variant(1)); }, "无效的 Variant 操作",
                                          "array = scalar");
  ExpectThrowText<EVariantInvalidOpError>([] { (void)(VarArrayOf({1}) < VarArrayOf({1, 2})); },
                                          "无效的 Variant 操作", "arrays of different shape have no order");
  ExpectThrowText<EVariantTypeCastError>([] { (void)(Variant(true) == Variant("yes")); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Boolean)", "bool text");
}

TEST(VariantCompare, EqualityHelpers) {
  // VariantsEqual never raises; VarSameValue keeps Empty and Null apart from everything else.
  EXPECT_FALSE(VariantsEqual("abc", 1));
  EXPECT_FALSE(VariantsEqual(VarArrayOf({1}), 1));
  // Empty equals 0 here just as with ==, and VarSameValue below says the opposite. Code that has
  // to tell a missing value from a zero needs the second.
  EXPECT_TRUE(VariantsEqual(Variant(), 0));
  EXPECT_TRUE(VariantsEqual(Null(), Null()));
  EXPECT_FALSE(VariantsEqual(Null(), Variant()));
  EXPECT_FALSE(VarSameValue(Variant(), 0));
  EXPECT_FALSE(VarSameValue(0, Variant()));
  EXPECT_FALSE(VarSameValue(Variant(), ""));
  EXPECT_TRUE(VarSameValue(Variant(), Variant()));
  EXPECT_TRUE(VarSameValue(Null(), Null()));
  EXPECT_FALSE(VarSameValue(Null(), Variant()));
  // Number types are not told apart, so a caller who cares about Integer against Double has to
  // compare the types as well, as ExpectVariant does.
  EXPECT_TRUE(VarSameValue(1, 1.0));
  EXPECT_FALSE(VarSameValue("a", "A"));
}

// ---------------------------------------------------------------------------------------
// Conversions

TEST(VariantConvert, ToIntegers) {
  struct Case { const char* Name; Variant V; Int64 Expected; };
  // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2. The smallest step past the
  // half already decides, as CurrRaw(25001), which is 2.5001, gives 3. Texts follow the same rules
  // after being read, so "2.5" is 2, "$1F" is 31, and "true" is -1 like the Boolean.
  const Case cases[] = {
      {"True", true, -1},
      {"False", false, 0},
      {"Empty", Variant(), 0},
      {"half to even down", 2.5, 2},
      {"half to even up", 3.5, 4},
      {"negative half", -2.5, -2},
      {"above half", 2.51, 3},
      {"Single", 1.5f, 2},
      {"Currency half", Curr(2.5), 2},
      {"Currency negative half", Curr(-3.5), -4},
      {"Currency fraction", CurrRaw(25001), 3},
      {"Date", Variant::FromDate(45292.75), 45293},
      {"digits", "42", 42},
      {"leading blanks and sign", "  -17", -17},
      {"hex", "$1F", 31},
      {"float text rounds", "2.5", 2},
      {"True text", "true", -1},
      {"Word", Variant(Word(65535)), 65535},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(c.V.AsInt64(), c.Expected) << c.Name;
      // The values fit 32 bits, so both conversions must agree. A larger row would raise here and
      // belongs with the separate checks after the loop.
      EXPECT_EQ(c.V.AsInteger(), c.Expected) << c.Name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
  EXPECT_EQ(I64(kInt64Max).AsInt64(), kInt64Max);
  // -2^63 is a Double exactly and also the lowest Int64, so it is still accepted. Its counterpart
  // 2^63 is one past the top and is refused in the next test.
  EXPECT_EQ(Variant(-9223372036854775808.0).AsInt64(), kInt64Min);
}

TEST(VariantConvert, IntegerErrors) {
  auto obj = std::make_shared<TestObject>();
  ExpectThrowText<EVariantTypeCastError>([] { Variant("abc").AsInteger(); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Integer)", "text");
  // Null raises where Empty gives 0. Code that reads a value which may be Null has to ask first.
  ExpectThrowText<EVariantTypeCastError>([] { Null().AsInteger(); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (Integer)", "Null");
  ExpectThrowText<EVariantTypeCastError>([] { Null().AsInt64(); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (Int64)", "Null Int64");
  ExpectThrowText<EVariantTypeCastError>([&] { Variant::FromDispatch(obj).AsInteger(); },
                                         "无法把类型为 (Dispatch) 的 Variant 转换为类型 (Integer)", "object");
  ExpectThrowText<EVariantTypeCastError>([] { VarArrayOf({1}).AsInteger(); },
                                         "无法把类型为 (Array Variant) 的 Variant 转换为类型 (Integer)", "arr");
  ExpectThrowText<EVariantOverflowError>([] { I64(3000000000LL).AsInteger(); },
                                         "把类型为 (Int64) 的 Variant 转换为类型 (Integer) 时溢出", "big");
  // The range is checked after rounding. 2147483647.5 goes to the even 2147483648, which is one
  // too many, while 2147483646.5 goes down to 2147483646 and is accepted by the last check of this
  // test.
  ExpectThrowText<EVariantOverflowError>([] { Variant(2147483647.5).AsInteger(); },
                                         "把类型为 (Double) 的 Variant 转换为类型 (Integer) 时溢出",
                                         "rounds past the top");
  ExpectThrowText<EVariantOverflowError>([] { Variant(1e19).AsInt64(); },
                                         "把类型为 (Double) 的 Variant 转换为类型 (Int64) 时溢出", "1e19");
  ExpectThrowText<EVariantOverflowError>([] { Variant(std::nan("")).AsInt64(); },
                                         "把类型为 (Double) 的 Variant 转换为类型 (Int64) 时溢出", "NaN");
  // kInt64Max turned into a Double is rounded up to this same 2^63, so a check of the form "not
  // greater than the top" made in Double would let the value through.
  ExpectThrowText<EVariantOverflowError>([] { Variant(9223372036854775808.0).AsInt64(); },
                                         "把类型为 (Double) 的 Variant 转换为类型 (Int64) 时溢出", "2^63");
  EXPECT_EQ(Variant(2147483646.5).AsInteger(), 2147483646);
}

TEST(VariantConvert, ToFloatCurrencyDateBoolean) {
  EXPECT_DOUBLE_EQ(Variant(true).AsDouble(), -1.0);
  EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
  EXPECT_DOUBLE_EQ(Variant("False").AsDouble(), 0.0);
  EXPECT_DOUBLE_EQ(Curr(2.5).AsDouble(), 2.5);
  EXPECT_DOUBLE_EQ(Variant().AsDouble(), 0.0);
  // A Single is widened as it is. 0.1f is not the Double 0.1, and the conversion must not tidy it
  // up by going through text.
  EXPECT_DOUBLE_EQ(Variant(0.1f).AsDouble(), double(0.1f));
  ExpectThrowText<EVariantTypeCastError>([] { Variant("1,5").AsDouble(); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Double)", "comma");
  ExpectThrowText<EVariantTypeCastError>([] { Null().AsDouble(); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (Double)", "Null");

  // Value is the raw number of ten-thousandths: 2.5 is 25000 and 12.3456 is 123456. True gives
  // -10000, the -1 it stands for.
  EXPECT_EQ(Variant(2.5).AsCurrency().Value, 25000);
  EXPECT_EQ(Variant(7).AsCurrency().Value, 70000);
  EXPECT_EQ(Variant(true).AsCurrency().Value, -10000);
  EXPECT_EQ(Variant("12.3456").AsCurrency().Value, 123456);
  // 1e15 would need 1e19 ten-thousandths, and Int64 ends at about 9.22e18. For the same reason a
  // large Int64 can be too big for Currency even though it is a valid whole number.
  ExpectThrowText<EVariantOverflowError>([] { Variant(1e15).AsCurrency(); },
                                         "把类型为 (Double) 的 Variant 转换为类型 (Currency) 时溢出",
                                         "double too big");
  ExpectThrowText<EVariantOverflowError>([] { I64(kInt64Max).AsCurrency(); },
                                         "把类型为 (Int64) 的 Variant 转换为类型 (Currency) 时溢出",
                                         "Int64 too big");
  ExpectThrowText<EVariantTypeCastError>([] { Variant("x").AsCurrency(); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Currency)", "text");

  // A date text, a whole number and a Date lead to the same count of days; day 45292 is
  // 2024-01-01.
  EXPECT_DOUBLE_EQ(Variant("2024-01-01").AsDateTime(), 45292.0);
  EXPECT_DOUBLE_EQ(Variant(45292).AsDateTime(), 45292.0);
  EXPECT_DOUBLE_EQ(Variant::FromDate(1.5).AsDateTime(), 1.5);
  ExpectThrowText<EVariantTypeCastError>([] { Variant("not a date").AsDateTime(); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Date)", "date text");

  struct BoolCase { const char* Name; Variant V; bool Expected; };
  // A text is taken as a Boolean by the words True and False in any case, or as a number that is
  // zero or not. "yes" is neither and raises instead of counting as False.
  const BoolCase bools[] = {
      {"True text any case", "tRuE", true}, {"False text", "false", false}, {"zero text", "0", false},
      {"number text", "2", true},           {"zero", 0, false},             {"minus one", -1, true},
      {"fraction", 0.5, true},              {"Empty", Variant(), false},    {"zero Currency", Curr(0), false},
  };
  for (const BoolCase& c : bools) EXPECT_EQ(c.V.AsBoolean(), c.Expected) << c.Name;
  ExpectThrowText<EVariantTypeCastError>([] { Variant("yes").AsBoolean(); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Boolean)", "yes");
  ExpectThrowText<EVariantTypeCastError>([] { Null().AsBoolean(); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (Boolean)", "Null");
}

TEST(VariantConvert, ToText) {
  struct Case { const char* Name; Variant V; const char* Expected; };
  const Case cases[] = {
      {"Null", Null(), ""},
      {"Empty", Variant(), ""},
      {"True", true, "True"},
      {"False", false, "False"},
      {"Integer", -42, "-42"},
      {"Int64", I64(kInt64Max), "9223372036854775807"},
      {"Double", 1.5, "1.5"},
      {"Double whole", 3.0, "3"},
      {"Currency", Curr(2.5), "2.5"},
      {"Date", Variant::FromDate(45292), "2024-01-01"},
      {"String", "合同", "合同"},
  };
  for (const Case& c : cases) EXPECT_EQ(VarToStr(c.V), c.Expected) << c.Name;
  // The default stands in for Null and Empty alone. 0 and the text "" are values and keep their
  // own text, so "" does not bring out the default.
  EXPECT_EQ(VarToStrDef(Null(), "无"), "无");
  EXPECT_EQ(VarToStrDef(Variant(), "无"), "无");
  EXPECT_EQ(VarToStrDef(0, "无"), "0");
  EXPECT_EQ(VarToStrDef("", "无"), "");
  EXPECT_EQ(Variant(7).AsString(), "7");
  // VarToStr gives "" for Null, as the table shows, but AsString raises. Replacing one by the
  // other changes what happens to a missing value. Error codes and arrays have no text in VarToStr
  // either.
  ExpectThrowText<EVariantTypeCastError>([] { Null().AsString(); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (String)", "Null");
  ExpectThrowText<EVariantTypeCastError>([] { VarToStr(VarError(1)); },
                                         "无法把类型为 (Error) 的 Variant 转换为类型 (String)", "error");
  ExpectThrowText<EVariantTypeCastError>([] { VarToStr(VarArrayOf({1})); },
                                         "无法把类型为 (Array Variant) 的 Variant 转换为类型 (String)", "arr");
}

TEST(VariantConvert, VarAsType) {
  struct Case { const char* Name; Variant V; TVarType To; Variant Expected; };
  // Conversions go to the edge of the narrow types: 255, -128, 65535 and 4294967295 are the last
  // values that fit. Null and Empty as targets discard the value, and Error takes a whole number
  // as its code.
  const Case cases[] = {
      {"to Byte", 255, varByte, Variant(Byte(255))},
      {"to ShortInt", -128, varShortInt, Variant(ShortInt(-128))},
      {"to Smallint", "-300", varSmallint, Variant(SmallInt(-300))},
      {"to Word", 65535.0, varWord, Variant(Word(65535))},
      {"to LongWord", I64(4294967295LL), varLongWord, Variant(Cardinal(4294967295u))},
      {"to Integer", "12", varInteger, 12},
      {"to Int64", 2.5, varInt64, I64(2)},
      {"to Single", 0.5, varSingle, Variant(0.5f)},
      {"to Double", "0.25", varDouble, 0.25},
      {"to Currency", 1.5, varCurrency, Curr(1.5)},
      {"to Date", "2024-01-01", varDate, Variant::FromDate(45292)},
      {"to Boolean", 0, varBoolean, false},
      {"to String", 12, varString, "12"},
      {"to OleStr", true, varOleStr, Variant::FromOleStr("True")},
      {"String to OleStr", "ab", varOleStr, Variant::FromOleStr("ab")},
      {"to Error", 5, varError, VarError(5)},
      {"to Null", 5, varNull, Null()},
      {"to Empty", 5, varEmpty, Variant()},
      {"to Variant keeps", 5, varVariant, 5},
  };
  for (const Case& c : cases) {
    try {
      Variant r = VarAsType(c.V, c.To);
      // varVariant is no type a value can have by itself; asking for it leaves the value alone.
      // The expected type is then the source's, Integer for 5.
      ExpectVariant(r, c.To == varVariant ? VarType(c.V) : c.To, c.Expected, c.Name);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
    }
  }
  EXPECT_EQ(VarAsType(5, varError).ErrorCode(), 5);

  struct ErrCase { const char* Name; Variant V; TVarType To; const char* Text; };
  // The counterpart to the fitting values above: 256 and -129 are one step too far, and -1 is
  // below both unsigned types. 1e40 is a valid Double but beyond the largest Single, about 3.4e38,
  // so it raises instead of becoming infinite.
  const ErrCase overflows[] = {
      {"Byte", 256, varByte, "把类型为 (Integer) 的 Variant 转换为类型 (Byte) 时溢出"},
      {"ShortInt", -129, varShortInt, "把类型为 (Integer) 的 Variant 转换为类型 (ShortInt) 时溢出"},
      {"Smallint", 70000, varSmallint, "把类型为 (Integer) 的 Variant 转换为类型 (Smallint) 时溢出"},
      {"Word", -1, varWord, "把类型为 (Integer) 的 Variant 转换为类型 (Word) 时溢出"},
      {"LongWord", -1, varLongWord, "把类型为 (Integer) 的 Variant 转换为类型 (LongWord) 时溢出"},
      {"Single", 1e40, varSingle, "把类型为 (Double) 的 Variant 转换为类型 (Single) 时溢出"},
  };
  for (const ErrCase& c : overflows)
    ExpectThrowText<EVariantOverflowError>([&] { VarAsType(c.V, c.To); }, c.Text, c.Name);
  ExpectThrowText<EVariantTypeCastError>([] { VarAsType(Null(), varInteger); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (Integer)", "Null");
  ExpectThrowText<EVariantTypeCastError>([] { VarAsType(Null(), varString); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (String)", "Null text");
  ExpectThrowText<EVariantTypeCastError>([] { VarAsType(1.5, varError); },
                                         "无法把类型为 (Double) 的 Variant 转换为类型 (Error)", "to error");
  // Two kinds of refusal: a type that exists but cannot be reached from this value is a failed
  // cast, with both types in the message, while 999 and varAny are refused as targets whatever the
  // value is.
  ExpectThrowText<EVariantTypeCastError>([] { VarAsType(1, varArray | varInteger); },
                                         "无法把类型为 (Integer) 的 Variant 转换为类型 (Array Integer)",
                                         "scalar to array");
  ExpectThrowText<EVariantBadVarTypeError>([] { VarAsType(1, 999); }, "无效的 Variant 类型", "no such type");
  ExpectThrowText<EVariantBadVarTypeError>([] { VarAsType(1, varAny); }, "无效的 Variant 类型", "varAny");
}

TEST(VariantObjects, DispatchAndUnknownShareTheObject) {
  // The flag and v are declared outside the block, so that the block's end takes away obj and unk
  // but not v. What is left of the object's life then depends on v alone.
  bool destroyed = false;
  Variant v;
  {
    auto obj = std::make_shared<TestObject>(&destroyed);
    v = Variant::FromDispatch(obj);
    EXPECT_EQ(v.AsDispatch().get(), obj.get());
    EXPECT_EQ(v.AsUnknown().get(), static_cast<IUnknownObject*>(obj.get()));
    // The way to Unknown and back leads to the same object, so the conversion shares it and does
    // not wrap or copy it.
    Variant unk = VarAsType(v, varUnknown);
    EXPECT_EQ(VarType(unk), varUnknown);
    EXPECT_EQ(unk.AsDispatch().get(), obj.get());
  }
  EXPECT_FALSE(destroyed);  // the variant keeps its object alive
  VarClear(v);
  EXPECT_TRUE(destroyed);

  // Empty gives a null object and does not raise, unlike the number 1 below. A caller has to look
  // at the result before using it.
  EXPECT_FALSE(Variant().AsDispatch());
  Variant plain = Variant::FromUnknown(std::make_shared<PlainUnknown>());
  ExpectThrowText<EVariantTypeCastError>([&] { plain.AsDispatch(); },
                                         "无法把类型为 (Unknown) 的 Variant 转换为类型 (Dispatch)", "plain");
  ExpectThrowText<EVariantTypeCastError>([] { Variant(1).AsDispatch(); },
                                         "无法把类型为 (Integer) 的 Variant 转换为类型 (Dispatch)", "int");
}

// The object a Dispatch holds, read without a share: the one AsDispatch shares, the count of its
// owners left as it was; none for anything else, an Unknown holding the same object included.
TEST(VariantObjects, DispatchHeldIsTheObjectWithoutAShare) {
  auto obj = std::make_shared<TestObject>();
  const Variant disp = Variant::FromDispatch(obj);
  // Counted after disp has taken its share, so a share taken by DispatchHeld would show as one
  // more. The pointer it gives keeps nothing alive and may be used only while some holder still
  // exists.
  const long owners = obj.use_count();
  EXPECT_EQ(disp.DispatchHeld(), obj.get());
  EXPECT_EQ(obj.use_count(), owners);
  EXPECT_EQ(disp.DispatchHeld(), disp.AsDispatch().get());
  const Variant copy = disp;
  EXPECT_EQ(copy.DispatchHeld(), obj.get());
  EXPECT_EQ(Variant::FromDispatch(nullptr).DispatchHeld(), nullptr);
  EXPECT_EQ(Variant::FromUnknown(obj).DispatchHeld(), nullptr);
  EXPECT_EQ(Variant().DispatchHeld(), nullptr);
  EXPECT_EQ(Variant(7).DispatchHeld(), nullptr);
}

TEST(VariantObjects, ErrorCodes) {
  Variant e = VarError(123);
  EXPECT_EQ(VarType(e), varError);
  EXPECT_EQ(e.ErrorCode(), 123);
  // The code is reached through ErrorCode and not as a number: AsInteger on an error raises, and
  // ErrorCode on the number 1 does too.
  ExpectThrowText<EVariantTypeCastError>([] { Variant(1).ErrorCode(); },
                                         "无法把类型为 (Integer) 的 Variant 转换为类型 (Error)", "not error");
  ExpectThrowText<EVariantTypeCastError>([&] { e.AsInteger(); },
                                         "无法把类型为 (Error) 的 Variant 转换为类型 (Integer)", "as int");
}

// ---------------------------------------------------------------------------------------
// Arrays

TEST(VariantArray, CreateBoundsAndDefaults) {
  // Bounds come in pairs of low and high, both included, so {1, 3} has three elements. Dimensions
  // are numbered from 1 in the bound functions, whatever the bounds of the elements are.
  Variant a = VarArrayCreate({1, 3}, varVariant);
  EXPECT_EQ(VarType(a), varArray | varVariant);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(VarIsEmpty(a[i]));

  struct Case { TVarType Type; Variant Default; };
  // A typed array starts with the zero value of its type, while an array of variants starts with
  // Empty. The exact type of the fresh element is checked, as an Empty would pass for 0 in a plain
  // comparison.
  const Case typed[] = {
      {varInteger, 0}, {varDouble, 0.0}, {varCurrency, Curr(0)}, {varBoolean, false},
      {varString, ""}, {varOleStr, Variant::FromOleStr("")}, {varByte, Variant(Byte(0))},
  };
  for (const Case& c : typed) {
    Variant t = VarArrayCreate({0, 1}, c.Type);
    EXPECT_EQ(VarType(t), varArray | c.Type);
    ExpectVariant(t[1], c.Type, c.Default, VarTypeAsText(c.Type));
  }
  Variant objects = VarArrayCreate({0, 0}, varDispatch);
  EXPECT_TRUE(VarIsClear(objects[0]));

  // A high bound one below the low one makes an array without elements. This is the lowest that is
  // allowed: {0, -2} is among the refused bounds below.
  Variant none = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(none, 1), -1);
  Variant negative = VarArrayCreate({-5, -3}, varVariant);
  EXPECT_EQ(VarArrayLowBound(negative, 1), -5);
  negative.PutElement({-4}, "mid");
  EXPECT_EQ(negative[-4].AsString(), "mid");

  // No bounds, an odd count of numbers (twice), a high bound too far below, and a size too large:
  // 100001 * 100001 is 10000200001 cells, more than 32 bits can count, so the product has to be
  // checked before it is used.
  const std::vector<int> badBounds[] = {{}, {0}, {0, 1, 2}, {0, -2}, {0, 100000, 0, 100000}};
  for (const auto& b : badBounds)
    ExpectThrowText<EVariantArrayCreateError>([&] { VarArrayCreate(b, varVariant); },
                                              "创建 Variant 或安全数组时出错", "bounds");
  for (TVarType t : {varEmpty, varNull, varAny, TVarType(varArray | varInteger)})
    ExpectThrowText<EVariantArrayCreateError>([&] { VarArrayCreate({0, 1}, t); },
                                              "创建 Variant 或安全数组时出错", "element type");
}

TEST(VariantArray, ElementsOfSeveralDimensions) {
  // Three dimensions of different sizes, 3 * 4 * 2 = 24 cells, with low bounds 0, 1 and -1. Equal
  // sizes or zero bounds would hide two dimensions mixed up or a low bound left out. The value i *
  // 100 + j * 10 + k is different for each triple; {0, 1, -1} holds 9 and {0, 1, 0} holds 10.
  Variant a = VarArrayCreate({0, 2, 1, 4, -1, 0}, varVariant);
  EXPECT_EQ(VarArrayDimCount(a), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), 1);
  EXPECT_EQ(VarArrayHighBound(a, 2), 4);
  EXPECT_EQ(VarArrayLowBound(a, 3), -1);
  for (int i = 0; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j)
      for (int k = -1; k <= 0; ++k) a.PutElement({i, j, k}, i * 100 + j * 10 + k);
  // Every cell holds its own value: no two index triples share a slot.
  for (int i = 0; i <= 2; ++i)
    for (int j = 1; j <= 4; ++j)
      for (int k = -1; k <= 0; ++k) {
        EXPECT_EQ(a.GetElement({i, j, k}).AsInteger(), i * 100 + j * 10 + k);
        // The indices can come as a braced list or as a vector, which is what a caller has when
        // their number is known only at run time. Both ways have to reach the same cell.
        EXPECT_EQ(a.GetElement(std::vector<int>{i, j, k}).AsInteger(), i * 100 + j * 10 + k);
      }
  a.PutElement(std::vector<int>{2, 4, 0}, "last");
  EXPECT_EQ(a.GetElement({2, 4, 0}).AsString(), "last");
}

TEST(VariantArray, IndexErrors) {
  Variant a = VarArrayCreate({0, 1, 0, 1}, varVariant);
  // Above and below the first dimension, above the second, then too few and too many indices. The
  // number of indices has to match the dimensions even if the ones given are within bounds.
  const std::vector<int> bad[] = {{2, 0}, {-1, 0}, {0, 2}, {0}, {0, 0, 0}};
  for (const auto& idx : bad) {
    ExpectThrowText<EVariantBadIndexError>([&] { a.GetElement(idx); }, "Variant 或安全数组的索引越界",
                                           "get");
    ExpectThrowText<EVariantBadIndexError>([&] { a.PutElement(idx, 1); }, "Variant 或安全数组的索引越界",
                                           "put");
  }
  // The square brackets take one index, so they work on arrays of one dimension; nested arrays are
  // read by repeating them. Dimension numbers start at 1, which makes both 0 and 3 wrong for this
  // array.
  ExpectThrowText<EVariantBadIndexError>([&] { (void)a[0]; }, "Variant 或安全数组的索引越界", "[] on 2 dims");
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayLowBound(a, 3); }, "Variant 或安全数组的索引越界",
                                         "dim 3");
  ExpectThrowText<EVariantBadIndexError>([&] { VarArrayHighBound(a, 0); }, "Variant 或安全数组的索引越界",
                                         "dim 0");
  Variant scalar = 5;
  // Asking for the number of dimensions is allowed for a scalar and gives 0, so it can be used as
  // a test before the calls below, which raise.
  EXPECT_EQ(VarArrayDimCount(scalar), 0);
  ExpectThrowText<EVariantNotAnArrayError>([&] { (void)scalar[0]; }, "Variant 不是数组", "scalar []");
  ExpectThrowText<EVariantNotAnArrayError>([&] { scalar.PutElement({0}, 1); }, "Variant 不是数组", "put");
  ExpectThrowText<EVariantNotAnArrayError>([&] { VarArrayLowBound(scalar, 1); }, "Variant 不是数组", "low");
  ExpectThrowText<EVariantNotAnArrayError>([&] { VarArrayRedim(scalar, 3); }, "Variant 不是数组", "redim");
}

TEST(VariantArray, TypedArraysConvertWhatIsPut) {
  Variant a = VarArrayCreate({0, 2}, varInteger);
  a.PutElement({0}, "42");
  a.PutElement({1}, 2.5);
  ExpectVariant(a[0], varInteger, 42, "text converted");
  ExpectVariant(a[1], varInteger, 2, "float rounded");
  ExpectThrowText<EVariantTypeCastError>([&] { a.PutElement({2}, "abc"); },
                                         "无法把类型为 (String) 的 Variant 转换为类型 (Integer)", "bad text");
  ExpectThrowText<EVariantTypeCastError>([&] { a.PutElement({2}, Null()); },
                                         "无法把类型为 (Null) 的 Variant 转换为类型 (Integer)", "Null");
  // The conversion comes before the store, so the two failed puts above leave the 0 that the array
  // was created with.
  ExpectVariant(a[2], varInteger, 0, "a failed put leaves the element");

  // An array can be converted to another element type as a whole. The result is a new array, and
  // the source keeps its Integers.
  Variant asDoubles = VarAsType(a, varArray | varDouble);
  EXPECT_EQ(VarType(asDoubles), varArray | varDouble);
  ExpectVariant(asDoubles[0], varDouble, 42.0, "converted array");
  EXPECT_EQ(VarType(a[0]), varInteger);  // the source is untouched
}

TEST(VariantArray, VarArrayOf) {
  // The low bound is 0, and the elements keep the types they came with, Null included, since the
  // array holds variants.
  Variant a = VarArrayOf({1, "二", Null(), 2.5});
  EXPECT_EQ(VarType(a), varArray | varVariant);
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  ExpectVariant(a[0], varInteger, 1, "0");
  ExpectVariant(a[1], varString, "二", "1");
  EXPECT_TRUE(VarIsNull(a[2]));
  ExpectVariant(a[3], varDouble, 2.5, "3");
  Variant nested = VarArrayOf({VarArrayOf({1, 2}), 3});
  EXPECT_EQ(nested[0][1].AsInteger(), 2);
  // The vector is written out because this makes an array with no elements, recognisable by the
  // high bound -1.
  Variant empty = VarArrayOf(std::vector<Variant>{});
  EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

TEST(VariantArray, CopiesDoNotShareWrites) {
  Variant a = VarArrayOf({1, 2, 3});
  Variant b = a;
  // The copy made by b = a may share the elements until one side writes. The write has to separate
  // b first, or a[0] would read 100 too.
  b.PutElement({0}, 100);
  EXPECT_EQ(a[0].AsInteger(), 1);
  EXPECT_EQ(b[0].AsInteger(), 100);
  Variant c = b;
  // A change of size counts as a write: c gets bounds of its own and b keeps its three elements.
  VarArrayRedim(c, 5);
  EXPECT_EQ(VarArrayHighBound(b, 1), 2);
  EXPECT_EQ(VarArrayHighBound(c, 1), 5);

  Variant outer = VarArrayOf({VarArrayOf({1, 2})});
  // Reading an element that is itself an array gives a variant of its own. To change the nested
  // array within outer, the changed inner has to be put back.
  Variant inner = outer[0];
  inner.PutElement({0}, 9);
  EXPECT_EQ(outer[0][0].AsInteger(), 1);

  // An array put into itself holds the value it had, not a loop.
  Variant self = VarArrayOf({1, 2});
  // The value put is the array being written to. It has to be held as it was before the write, so
  // self[0] is the old {1, 2}; sharing the live array instead would make it contain itself and its
  // count could not reach zero.
  self.PutElement({0}, self);
  EXPECT_TRUE(VarIsArray(self[0]));
  EXPECT_EQ(self[0][0].AsInteger(), 1);
  EXPECT_EQ(self[1].AsInteger(), 2);
}

// Elements in place: only of one-dimensional arrays of variants and within the bounds; a write
// through the writable place copies a shared array first.
TEST(VariantArray, ElementsInPlace) {
  Variant a = VarArrayCreate({5, 7}, varVariant);
  // ElementRef takes the array's own indices: with the bounds 5 to 7 the middle element is 6, and
  // 4 and 8 lie outside. An index outside gives null and raises nothing, so the result has to be
  // checked before use.
  a.PutElement({6}, 42);
  ASSERT_NE(a.ElementRef(6), nullptr);
  EXPECT_EQ(a.ElementRef(6)->AsInteger(), 42);
  EXPECT_EQ(a.ElementRef(4), nullptr);
  EXPECT_EQ(a.ElementRef(8), nullptr);
  ASSERT_NE(a.OwnElementRef(6), nullptr);
  // With a single holder, the place to read and the place to write are the same element.
  EXPECT_EQ(a.OwnElementRef(6), a.ElementRef(6));
  Variant b = a;
  // Shared: no element of its own until a writer copies the array.
  EXPECT_EQ(a.OwnElementRef(6), nullptr);
  EXPECT_EQ(b.OwnElementRef(6), nullptr);
  *b.MutableElementRef(5) = Variant("x");
  // The write through MutableElementRef gave b an array of its own, so a still has Empty there.
  // After the separation both have one holder again, and OwnElementRef answers for both.
  EXPECT_TRUE(VarIsEmpty(a[5]));
  EXPECT_EQ(VarToStr(b[5]), "x");
  EXPECT_NE(b.OwnElementRef(5), nullptr);
  EXPECT_NE(a.OwnElementRef(5), nullptr);
  EXPECT_EQ(b.MutableElementRef(8), nullptr);
  EXPECT_EQ(b.OwnElementRef(8), nullptr);
  EXPECT_EQ(Variant(3).ElementRef(0), nullptr);
  EXPECT_EQ(VarArrayCreate({0, 2, 0, 2}, varVariant).ElementRef(0), nullptr);
  // An array of Integers gives out no places. A writable Variant inside it could take a text
  // without the conversion that PutElement makes.
  Variant typed = VarArrayCreate({0, 2}, varInteger);
  EXPECT_EQ(typed.ElementRef(0), nullptr);
  EXPECT_EQ(typed.MutableElementRef(0), nullptr);
  EXPECT_EQ(typed.OwnElementRef(0), nullptr);
}

// Two-dimensional elements in place: the same element GetElement and PutElement reach, within
// both bounds; a write through the writable place copies a shared array first.
TEST(VariantArray, TwoDimensionalElementsInPlace) {
  Variant a = VarArrayCreate({1, 3, -1, 0}, varVariant);
  for (int i = 1; i <= 3; ++i)
    for (int j = -1; j <= 0; ++j) a.PutElement({i, j}, i * 10 + j);
  for (int i = 1; i <= 3; ++i)
    for (int j = -1; j <= 0; ++j) {
      ASSERT_NE(a.ElementRef(i, j), nullptr) << i << "," << j;
      EXPECT_EQ(a.ElementRef(i, j)->AsInteger(), i * 10 + j);
    }
  // Each index has to be checked against its own bounds. A check of the computed cell alone is not
  // enough: with the second index running fastest, {1, 1} would give (1 - 1) * 2 + (1 + 1) = 2,
  // which is the valid cell of {2, -1}.
  const struct {
    int I, J;
  } outside[] = {{0, 0}, {4, 0}, {1, -2}, {1, 1}, {3, 1}};
  for (const auto& o : outside) {
    EXPECT_EQ(a.ElementRef(o.I, o.J), nullptr) << o.I << "," << o.J;
    EXPECT_EQ(a.MutableElementRef(o.I, o.J), nullptr) << o.I << "," << o.J;
  }
  Variant b = a;
  *b.MutableElementRef(2, 0) = Variant("x");
  // {2, 0} was filled with 2 * 10 + 0 = 20, and a keeps it after the write through b, since b was
  // given its own cells first.
  EXPECT_EQ(a.GetElement({2, 0}).AsInteger(), 20);
  EXPECT_EQ(VarToStr(b.GetElement({2, 0})), "x");
  EXPECT_EQ(VarArrayOf({1, 2}).ElementRef(0, 0), nullptr);
  EXPECT_EQ(Variant(3).ElementRef(0, 0), nullptr);
  EXPECT_EQ(VarArrayCreate({0, 1, 0, 1}, varInteger).ElementRef(0, 0), nullptr);
}

TEST(VariantArray, RedimKeepsElements) {
  Variant a = VarArrayOf({1, 2, 3});
  // The number is the new high bound, not a count: 4 makes five elements out of three. The added
  // ones are Empty.
  VarArrayRedim(a, 4);
  EXPECT_EQ(VarArrayHighBound(a, 1), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].AsInteger(), i + 1);
  EXPECT_TRUE(VarIsEmpty(a[3]));
  EXPECT_TRUE(VarIsEmpty(a[4]));
  // Shrinking drops the elements for good, and their indices are out of range afterwards. -1
  // leaves an empty array, and one step further is refused in the same way as when an array is
  // created.
  VarArrayRedim(a, 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 0);
  EXPECT_EQ(a[0].AsInteger(), 1);
  ExpectThrowText<EVariantBadIndexError>([&] { (void)a[1]; }, "Variant 或安全数组的索引越界", "shrunk");
  VarArrayRedim(a, -1);
  EXPECT_EQ(VarArrayHighBound(a, 1), -1);
  ExpectThrowText<EVariantArrayCreateError>([&] { VarArrayRedim(a, -2); }, "创建 Variant 或安全数组时出错",
                                            "below empty");

  Variant typed = VarArrayCreate({1, 2}, varCurrency);
  typed.PutElement({2}, Curr(9.5));
  VarArrayRedim(typed, 3);
  ExpectVariant(typed[2], varCurrency, Curr(9.5), "kept");
  // A typed array grows by elements of its own type, a Currency 0 here and not an Empty.
  ExpectVariant(typed[3], varCurrency, Curr(0), "new element of the element type");

  // Only the last dimension grows; the cells already there keep their indices.
  Variant grid = VarArrayCreate({0, 2, 0, 1}, varVariant);
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 1; ++j) grid.PutElement({i, j}, i * 10 + j);
  // The rows grow from two cells to four. If the cells lie row after row, {1, 0} moves from place
  // 2 to place 4, so the old cells cannot just be kept as one block; the values read back below
  // show that each kept its indices.
  VarArrayRedim(grid, 3);
  EXPECT_EQ(VarArrayHighBound(grid, 1), 2);
  EXPECT_EQ(VarArrayHighBound(grid, 2), 3);
  for (int i = 0; i <= 2; ++i) {
    for (int j = 0; j <= 1; ++j) EXPECT_EQ(grid.GetElement({i, j}).AsInteger(), i * 10 + j);
    EXPECT_TRUE(VarIsEmpty(grid.GetElement({i, 3})));
  }
}

}  // namespace

// Arrays that hold arrays, each level holding the one before and its own number, as deep as a
// script builds them: freed and compared without running into the end of the stack.
namespace {

// Builds from the bottom up in a loop, as recursion would itself run out of stack. Depth 2 over
// the bottom 0 gives {{0, 1}, 2}: the outermost array carries the number Depth and the innermost
// carries 1.
Variant NestedArrays(int Depth, const Variant& Bottom) {
  Variant v = Bottom;
  for (int i = 1; i <= Depth; ++i) {
    Variant w = VarArrayCreate({0, 1}, varVariant);
    w.PutElement({0}, v);
    w.PutElement({1}, i);
    v = w;
  }
  return v;
}

// The number at each level from the top down, and the value at the bottom.
std::pair<std::vector<int>, Variant> NestedLevels(Variant v) {
  // Takes v by value and walks down element 0, giving up the level above at each step. For {{0,
  // 1}, 2} it returns the numbers 2, 1 and the bottom 0. The bottom must not be an array, or the
  // walk would go on into it and read its element 1 as a number.
  std::vector<int> levels;
  while (VarIsArray(v)) {
    levels.push_back(v.GetElement({1}).AsInteger());
    v = v.GetElement({0});
  }
  return {levels, v};
}

// Deep enough that one call per level cannot work: at a mere 100 bytes for each, 300000 levels
// would need about 30 MB of stack.
constexpr int kNestedDepth = 300000;

}  // namespace

TEST(VariantArrays, ArraysNestedFarDeeperThanTheStackGoAndCompare) {
  Variant a = NestedArrays(kNestedDepth, 0);
  Variant b = NestedArrays(kNestedDepth, 0);
  Variant c = NestedArrays(kNestedDepth, 1);  // differs at the very bottom only
  // a and b are built separately and share no level, so equality has to be found by going down all
  // 300000 levels. Against c the numbers on the way are equal as well, and the answer comes from
  // the very bottom.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(VariantsEqual(a, b));
  EXPECT_FALSE(a == c);
  EXPECT_EQ(VarCompareValue(a, c), vrLessThan);  // 0 against 1 at the bottom
  EXPECT_EQ(VarCompareValue(c, a), vrGreaterThan);
  EXPECT_TRUE(a < c);
  // A level in the middle that another variant still holds outlives the arrays above it,
  // whole down to its bottom.
  Variant middle = a;
  // Each step down lowers the number by one, so after half the depth middle is the array that
  // carries 150000.
  for (int i = 0; i < kNestedDepth / 2; ++i) middle = middle.GetElement({0});
  // Three ways of letting go of a deep array: by a number, by Empty and by Null. Each sets off the
  // release of a long chain, and the one of a has to stop at the level that middle still holds.
  a = 0;
  b = Variant();
  c = Null();
  const auto [levels, bottom] = NestedLevels(middle);
  ASSERT_EQ(levels.size(), static_cast<std::size_t>(kNestedDepth / 2));
  EXPECT_EQ(levels.front(), kNestedDepth / 2);
  EXPECT_EQ(levels.back(), 1);
  EXPECT_EQ(bottom.AsInteger(), 0);
}

TEST(VariantArrays, NestedArraysOfOtherShapesAreUnequalAndUnordered) {
  Variant a = NestedArrays(1000, 0);
  Variant b = NestedArrays(1000, VarArrayOf({1, 2}));  // a two-element array where a holds 0
  Variant d = NestedArrays(1000, VarArrayOf({1}));
  // The difference lies a thousand levels down, and the array against a number raises there just
  // as it does at the top. Arrays of different length are merely unequal, so comparing b with d
  // answers while ordering them raises.
  EXPECT_THROW((void)(a == b), EVariantError);  // an array against a number
  EXPECT_EQ(VarCompareValue(b, d), vrNotEqual);
  EXPECT_THROW((void)(b < d), EVariantError);
  EXPECT_TRUE(b == NestedArrays(1000, VarArrayOf({1, 2})));
}

// A detached copy is what one thread hands another: equal to the original, sharing no text,
// array or nested array with it, so neither side's counts are touched by the other's use.
TEST(VariantThreads, DetachedCopiesShareNothing) {
  const Variant text("a text long enough to need a buffer of its own");
  const Variant copy = VarDetached(text);
  EXPECT_TRUE(VarSameValue(copy, text));
  // Equal values at different addresses: this compares the String objects, so it would also fail
  // if the text were merely shared and not copied.
  EXPECT_NE(&VarStrRef(copy), &VarStrRef(text));
  EXPECT_EQ(VarType(VarDetached(Variant::FromOleStr("ole"))), varOleStr);

  Variant inner = VarArrayOf({Variant("inner text"), Variant(7)});
  Variant outer = VarArrayOf({Variant("outer text"), inner, Null()});
  const Variant detached = VarDetached(outer);
  EXPECT_TRUE(VariantsEqual(detached, outer));
  EXPECT_NE(detached.ElementRef(0), outer.ElementRef(0));
  EXPECT_NE(&VarStrRef(*detached.ElementRef(0)), &VarStrRef(*outer.ElementRef(0)));
  // The nested array is looked at separately, because a copy of the outer array alone would hold a
  // share of the inner one, and two threads would then meet in the inner array's count.
  const Variant* innerCopy = detached.ElementRef(1);
  ASSERT_NE(innerCopy, nullptr);
  EXPECT_NE(innerCopy->ElementRef(0), inner.ElementRef(0));
  EXPECT_NE(&VarStrRef(*innerCopy->ElementRef(0)), &VarStrRef(*inner.ElementRef(0)));
  // Writing into the original leaves the copy as it was.
  outer.PutElement({2}, Variant("changed"));
  EXPECT_TRUE(VarIsNull(*detached.ElementRef(2)));

  // An object keeps its identity; only the variant's box is new.
  struct TThing : IDispatchObject {};
  auto thing = std::make_shared<TThing>();
  const Variant object = Variant::FromDispatch(thing);
  // Objects are the exception to sharing nothing: both variants lead to the same object, so what
  // the object itself does on two threads is not settled by detaching.
  EXPECT_EQ(VarDetached(object).AsDispatch(), thing);
  EXPECT_TRUE(VarIsClear(VarDetached(Variant::FromDispatch(nullptr))));
}

// A share moved onto a variant sharing the same value leaves one holder fewer: the value goes
// with its last holder, whatever the order of copies, moves and assignments.
TEST(VariantThreads, SharesOfOneValueEndWithTheirLastHolder) {
  struct TThing : IDispatchObject {};
  auto thing = std::make_shared<TThing>();
  // A weak pointer sees whether the object still exists without keeping it alive. Once thing is
  // reset, the variants are the sole owners.
  const std::weak_ptr<TThing> watch = thing;
  {
    Variant a = Variant::FromDispatch(thing);
    thing.reset();
    Variant b = a;
    Variant c = b;
    // a and b hold the same object here. The move has to give up one of the two shares: dropping
    // none would keep the object for ever, and dropping both would take it away from c.
    a = std::move(b);  // the same value moved onto itself through another holder
    c = a;             // copied onto a holder of the same value
    Variant& self = a;
    // A move of a variant onto itself, made through the reference. It must not empty the variant
    // first and then take the value from the emptied one.
    a = std::move(self);
    EXPECT_FALSE(watch.expired());
    EXPECT_FALSE(VarIsClear(c));
  }
  // The end of the block takes a, b and c away, and with them the object. A share lost count of on
  // the way would leave it alive here.
  EXPECT_TRUE(watch.expired());
}

// Arrays nested far deeper than the stack would allow a recursive copy are detached level by
// level, and the copy holds every level down to its bottom.
TEST(VariantThreads, DeeplyNestedArraysDetach) {
  const Variant a = NestedArrays(kNestedDepth, 5);
  const Variant copy = VarDetached(a);
  EXPECT_NE(copy.ElementRef(0), a.ElementRef(0));
  const auto [levels, bottom] = NestedLevels(copy);
  ASSERT_EQ(levels.size(), static_cast<std::size_t>(kNestedDepth));
  // The bottom is 5 and not 0, so an unfilled or cleared element at the end of the chain would not
  // pass for a copied one.
  EXPECT_EQ(bottom.AsInteger(), 5);
}

// Detached copies used on many threads at once, each copied and released over and over there
// while the original stays with this thread: every copy keeps its text.
TEST(VariantThreads, DetachedCopiesLiveOnTheirOwnThreads) {
  // Has a text at the top and another in a nested array, so a detached copy that still shared
  // either would be counted up and down from several threads at once.
  const Variant original = VarArrayOf({Variant("shared by nothing"), VarArrayOf({Variant("deeper")})});
  constexpr int kThreads = 4, kRounds = 200000;
  std::vector<Variant> handed;
  // The copies are made here, before a thread runs, and then moved into the threads. Detaching
  // reads the original, so doing it inside the threads would bring the original's counts back
  // among them.
  for (int t = 0; t < kThreads; ++t) handed.push_back(VarDetached(original));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&wrong, v = std::move(handed[t])] {
      // Each round takes a share of the array and of its text and releases both, so a count used
      // by two threads without protection would soon be wrong and free the text under a reader.
      // The failures are counted in an atomic because the threads and this one add to it together.
      for (int r = 0; r < kRounds; ++r) {
        const Variant copy = v;
        const Variant text = *copy.ElementRef(0);
        if (VarStrRef(text) != "shared by nothing") ++wrong;
      }
    });
  // The original is used in the same way at the same time. Without this loop, a share left between
  // it and the copies could go unnoticed.
  for (int r = 0; r < kRounds; ++r) {
    const Variant copy = original;
    if (VarStrRef(*copy.ElementRef(0)) != "shared by nothing") ++wrong;
  }
  // The result may be read only after the threads have ended, and a std::thread that is destroyed
  // without being joined ends the program.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

namespace {

// A block that counts its ends: a share counted wrong shows as a block freed early (a holder
// left with a freed text) or never.
struct CountedBlock final : TVarBlock {
  // The counter is held by reference and belongs to the test, so it has to outlive the last
  // holder; that is why ends is declared outside the block in the test below.
  explicit CountedBlock(int& Ends) : FEnds(Ends) {}
  ~CountedBlock() override { ++FEnds; }
  int& FEnds;
};

}  // namespace

// Assigning a share of the block a holder has already (a parameter given the text it had last
// time, a variable given its own value, a holder assigned to itself) leaves the count as it
// was: the block goes with its last holder, once.
TEST(VariantShares, AssigningTheBlockHeldAlreadyKeepsTheCount) {
  int ends = 0;
  {
    // The holder takes over the new block with its first share, and b makes two. From here the
    // block belongs to the holders, and nothing else may delete it.
    TVarRef a(new CountedBlock(ends));
    TVarRef b = a;
    const TVarRef& same = b;
    struct Step {
      const char* What;
      std::function<void()> Do;
      // The number of shares expected after the step, counted through a, which holds the block
      // throughout. The steps build on one another: the last one needs the b that the step before
      // has emptied.
      std::size_t Shares;
    } steps[] = {
        {"a share of the block held", [&] { b = a; }, 2},
        {"the holder to itself", [&] { b = same; }, 2},
        {"back the other way", [&] { a = b; }, 2},
        {"a third holder", [&] { TVarRef c; c = a; c = b; }, 2},
        {"one holder lets go", [&] { b.reset(); }, 1},
        {"it takes a share again", [&] { b = a; }, 2},
    };
    for (const Step& s : steps) {
      // The count and the number of ends are both looked at after each step. A share released
      // before the new one was taken could end the block for a moment, and the count alone might
      // look right again afterwards.
      s.Do();
      EXPECT_EQ(a.use_count(), s.Shares) << s.What;
      EXPECT_EQ(ends, 0) << s.What;
    }
    // Giving b another block releases its share of the first, which a still holds, so nothing ends
    // yet. When the block closes, each of the two has one holder left and ends once, which makes 2
    // below; a count too high would give fewer.
    b = TVarRef(new CountedBlock(ends));
    EXPECT_EQ(a.use_count(), 1u);
    EXPECT_EQ(ends, 0);
  }
  EXPECT_EQ(ends, 2);

  // Through variants: a text assigned again and again to the holder that has it stays whole
  // after every other holder has let go.
  Variant s("shared text");
  Variant t = s;
  // Each pass assigns the text that t already has. If a pass lost a share, the text would be freed
  // when s becomes 5, with t still pointing to it.
  for (int i = 0; i < 3; ++i) t = s;
  s = Variant(5);
  EXPECT_EQ(VarToStr(t), "shared text");
  Variant u = t;
  t = u;
  u = Null();
  EXPECT_EQ(VarToStr(t), "shared text");
}
