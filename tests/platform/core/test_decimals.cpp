// Exact decimals and SQL time stamps, alone and as variants.
#include "core/FMTBcd.h"
#include "core/SqlTimSt.h"

#include "core/DateUtils.h"
#include "core/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(Decimals, TextsReadAndWrittenExactly) {
  const struct {
    const char* In;
    const char* Out;  // BcdToStr; nullptr: not a decimal
    // Places counts the digits after the point once trailing zeros are gone. Precision adds the
    // integer digits without leading zeros, so 0.0125 has 4 of each, zeros after the point
    // included. Zero itself has a precision of 1, and 64 digits are the limit.
    int Precision, Places;
  } cases[] = {
      {"0", "0", 1, 0},
      {"-0.000", "0", 1, 0},
      {"007.50", "7.5", 2, 1},
      {" -12345678901234567890.123456789 ", "-12345678901234567890.123456789", 29, 9},
      {".5", "0.5", 1, 1},
      {"1e3", "1000", 4, 0},
      {"1.25E-2", "0.0125", 4, 4},
      {"+3", "3", 1, 0},
      {"1234567890123456789012345678901234567890123456789012345678901234", "1234567890123456789012345678901234567890123456789012345678901234", 64, 0},
      {"12345678901234567890123456789012345678901234567890123456789012345", nullptr, 0, 0},  // 65 digits
      {"", nullptr, 0, 0},
      {"1.2.3", nullptr, 0, 0},
      {"1,5", nullptr, 0, 0},
      {"abc", nullptr, 0, 0},
      {"1e", nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    TBcd b;
    bool ok = TryStrToBcd(c.In, b);
    ASSERT_EQ(ok, c.Out != nullptr) << c.In;
    if (!ok) {
      // Both readers must agree: whatever TryStrToBcd refuses, StrToBcd has to raise for.
      EXPECT_THROW(StrToBcd(c.In), EBcdException) << c.In;
      continue;
    }
    EXPECT_EQ(BcdToStr(b), c.Out) << c.In;
    EXPECT_EQ(b.Precision, c.Precision) << c.In;
    EXPECT_EQ(BcdScale(b), c.Places) << c.In;
  }
  // The text follows the process's decimal separator.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(BcdToStr(StrToBcd("1,5")), "1,5");
  ResetFormatSettings();
}

TEST(Decimals, OrderConversionsAndFormats) {
  // The expectations look only at the sign of the result. Values are compared, not their spelling,
  // so 1.50 equals 1.5 and -0 equals 0.
  auto cmp = [](const char* a, const char* b) { return BcdCompare(StrToBcd(a), StrToBcd(b)); };
  EXPECT_EQ(cmp("1.50", "1.5"), 0);
  EXPECT_LT(cmp("-2", "-1.99"), 0);
  EXPECT_GT(cmp("10", "9.999"), 0);
  EXPECT_LT(cmp("0.1", "0.10000000000000000000000001"), 0);
  EXPECT_GT(cmp("0", "-0.0001"), 0);
  EXPECT_EQ(cmp("-0", "0"), 0);

  EXPECT_EQ(BcdToStr(DoubleToBcd(0.1)), "0.1");  // the double's shortest digits, not its binary tail
  EXPECT_EQ(BcdToStr(DoubleToBcd(-1.5e20)), "-150000000000000000000");
  // Infinity has no decimal digits to take over.
  EXPECT_THROW(DoubleToBcd(1.0 / 0.0), EBcdException);
  EXPECT_DOUBLE_EQ(BcdToDouble(StrToBcd("-123.25")), -123.25);
  EXPECT_EQ(BcdToStr(IntegerToBcd(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(BcdToStr(CurrToBcd(Currency::FromRaw(-5))), "-0.0005");
  // Currency keeps four places, the fifth rounds half to even.
  EXPECT_EQ(BcdToCurr(StrToBcd("1.00005")).Value, 10000);
  EXPECT_EQ(BcdToCurr(StrToBcd("1.00015")).Value, 10002);
  EXPECT_EQ(BcdToCurr(StrToBcd("1.000050001")).Value, 10001);
  EXPECT_EQ(BcdToCurr(StrToBcd("-2.5")).Value, -25000);
  // Currency ends near 9.2e14. Here the overflow comes as an EBcdException, not the EOverflow that
  // Currency's own conversions raise.
  EXPECT_THROW(BcdToCurr(StrToBcd("1e20")), EBcdException);

  EXPECT_EQ(BcdToStrF(StrToBcd("1234.5600"), ffGeneral, 0, 0), "1234.56");
  // Text output rounds a tie away from zero: 1234.565 gives .57, where half to even, as used by
  // BcdToCurr, would give .56.
  EXPECT_EQ(BcdToStrF(StrToBcd("1234.565"), ffFixed, 0, 2), "1234.57");
  EXPECT_EQ(BcdToStrF(StrToBcd("-1234567.5"), ffNumber, 0, 2), "-1,234,567.50");
  // The carry runs through all the nines and adds an integer digit.
  EXPECT_EQ(BcdToStrF(StrToBcd("9.999"), ffFixed, 0, 2), "10.00");
  // Once the value rounds to zero its sign is dropped too, so no "-0.00" appears.
  EXPECT_EQ(BcdToStrF(StrToBcd("-0.001"), ffFixed, 0, 2), "0.00");
}

TEST(Decimals, AsVariants) {
  Variant d = VarFMTBcdCreate(StrToBcd("12345678901234567890.5"));
  EXPECT_TRUE(VarIsFMTBcd(d));
  EXPECT_EQ(VarTypeAsText(VarType(d)), "FMTBcd");
  EXPECT_EQ(VarToStr(d), "12345678901234567890.5");  // every digit, not a double's
  EXPECT_DOUBLE_EQ(d.AsDouble(), 12345678901234567890.5);
  // About 1.2e19 is far beyond Currency's range. Through a Variant the failure has the variant
  // error type, not EBcdException.
  EXPECT_THROW(d.AsCurrency(), EVariantOverflowError);
  EXPECT_EQ(VarFMTBcdCreate(StrToBcd("2.25")).AsCurrency().Value, 22500);
  EXPECT_EQ(VarFMTBcdCreate(StrToBcd("2.5")).AsInteger(), 2);  // half to even, as doubles go

  // Comparison converts the other side to a decimal.
  Variant small = VarFMTBcdCreate(StrToBcd("0.1"));
  // The double converts by its shortest digits, "0.1", so it matches the decimal exactly in spite
  // of its binary tail.
  EXPECT_TRUE(small == Variant(0.1));
  EXPECT_TRUE(small == Variant("0.10"));
  EXPECT_TRUE(small < Variant(1));
  EXPECT_TRUE(Variant(Currency::FromRaw(2000)) > small);
  EXPECT_TRUE(Null() < small);
  // Text that is no number makes VariantsEqual answer false, while the ordering on the next line
  // raises, because no order can be given.
  EXPECT_FALSE(VariantsEqual(small, Variant("x")));
  EXPECT_THROW((void)(small < Variant("x")), EVariantTypeCastError);

  // Conversions into the type.
  EXPECT_EQ(VarToStr(VarAsType(Variant("-7.250"), VarFMTBcd())), "-7.25");
  EXPECT_EQ(VarToStr(VarAsType(Variant(Currency::FromRaw(15)), VarFMTBcd())), "0.0015");
  // A true Boolean counts as -1 when a Variant turns it into a number.
  EXPECT_EQ(VarToStr(VarAsType(Variant(true), VarFMTBcd())), "-1");
  EXPECT_THROW(VarAsType(Variant("seven"), VarFMTBcd()), EVariantTypeCastError);
  // Null sorts below a decimal, as shown above, but it cannot be converted into one.
  EXPECT_THROW(VarAsType(Null(), VarFMTBcd()), EVariantTypeCastError);
  EXPECT_EQ(BcdToStr(VarToBcd(Variant(42))), "42");

  // Arithmetic takes the decimal as a double.
  Variant sum = small + Variant(1);
  // The result is an ordinary double, so digits beyond a double's precision are lost in a sum, and
  // even in a plain negation.
  EXPECT_EQ(VarType(sum), varDouble);
  EXPECT_DOUBLE_EQ(sum.AsDouble(), 1.1);
  EXPECT_EQ(VarType(-small), varDouble);
}

TEST(SqlTimeStamps, FieldsDatesAndTexts) {
  TDateTime when = EncodeDateTime(2024, 2, 29, 13, 5, 9, 250);
  TSQLTimeStamp t = DateTimeToSQLTimeStamp(when);
  EXPECT_EQ(t.Year, 2024);
  EXPECT_EQ(t.Month, 2);
  EXPECT_EQ(t.Day, 29);
  EXPECT_EQ(t.Hour, 13);
  EXPECT_EQ(t.Minute, 5);
  EXPECT_EQ(t.Second, 9);
  // Fractions holds milliseconds here, so 250 is a quarter of a second.
  EXPECT_EQ(t.Fractions, 250u);
  EXPECT_DOUBLE_EQ(SQLTimeStampToDateTime(t), when);
  // An empty format gives the default date and time, which leaves the fractions out.
  EXPECT_EQ(SQLTimeStampToStr("", t), "2024-02-29 13:05:09");
  EXPECT_EQ(SQLTimeStampToStr("yyyy/mm/dd", t), "2024-02-29");  // "/" is the date separator
  // A stamp with all fields zero stands for day number 0. It does not raise, although month 0 is
  // no real month.
  EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp{}), 0);

  TSQLTimeStamp bad = t;
  // A stamp's fields can hold anything; they are checked only when it is converted to a date.
  bad.Month = 13;
  EXPECT_THROW(SQLTimeStampToDateTime(bad), EConvertError);
  bad = t;
  bad.Hour = 24;
  EXPECT_THROW(SQLTimeStampToDateTime(bad), EConvertError);

  // Fields decide in order, fractions last.
  TSQLTimeStamp later = t;
  later.Fractions = 251;
  EXPECT_LT(CompareSQLTimeStamps(t, later), 0);
  later = t;
  later.Year = 2025;
  later.Month = 1;
  // The year decides before the month is looked at: January 2025 is later than February 2024.
  EXPECT_LT(CompareSQLTimeStamps(t, later), 0);
  TSQLTimeStamp negative = t;
  // Comparison works on the bare fields without converting them, so a year that no date can have
  // still finds its place.
  negative.Year = -1;
  EXPECT_GT(CompareSQLTimeStamps(t, negative), 0);
}

TEST(SqlTimeStamps, AsVariants) {
  TDateTime when = EncodeDateTime(2023, 12, 31, 23, 59, 58, 0);
  Variant v = VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(when));
  EXPECT_TRUE(VarIsSQLTimeStamp(v));
  EXPECT_EQ(VarTypeAsText(VarType(v)), "SQLTimeStamp");
  EXPECT_EQ(VarToStr(v), "2023-12-31 23:59:58");
  // At midnight the text is the date alone, as with DateTimeToStr.
  EXPECT_EQ(VarToStr(VarSQLTimeStampCreate(DateTimeToSQLTimeStamp(EncodeDate(2023, 1, 2)))), "2023-01-02");
  EXPECT_DOUBLE_EQ(v.AsDateTime(), when);
  EXPECT_EQ(VarType(VarAsType(v, varDate)), varDate);
  EXPECT_TRUE(v == Variant::FromDate(when));
  // The text is read as a point in time and not compared letter by letter; 2023-12-31 23:59:58
  // lies two seconds before it.
  EXPECT_TRUE(v < Variant("2024-01-01"));
  EXPECT_TRUE(v > Variant::FromDate(when - 1));
  // A date moved by days stays a date.
  Variant next = v + Variant(1);
  // The sum is a plain varDate and no longer the time stamp type.
  EXPECT_EQ(VarType(next), varDate);
  EXPECT_DOUBLE_EQ(next.AsDateTime(), when + 1);

  Variant fromText = VarAsType(Variant("2020-05-06 07:08:09"), VarSQLTimeStamp());
  TSQLTimeStamp t = VarToSQLTimeStamp(fromText);
  EXPECT_EQ(t.Year, 2020);
  EXPECT_EQ(t.Second, 9);
  EXPECT_THROW(VarAsType(Variant("not a date"), VarSQLTimeStamp()), EVariantTypeCastError);
  TSQLTimeStamp bad{2020, 2, 30, 0, 0, 0, 0};
  // Creating the variant accepts 30 February. The error comes with the first conversion, to a date
  // or to text, and then as an EVariantTypeCastError, where SQLTimeStampToDateTime raises
  // EConvertError.
  Variant invalid = VarSQLTimeStampCreate(bad);
  EXPECT_THROW(invalid.AsDateTime(), EVariantTypeCastError);
  EXPECT_THROW(VarToStr(invalid), EVariantTypeCastError);
}

}  // namespace
