// Number conversions, the picture and standard float formats, and Format.
#include "CoreTestUtil.h"
#include "core/Exceptions.h"
#include "core/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

// Every test starts from the default settings and leaves them so.
class FormatTest : public ::testing::Test {
protected:
  // FormatSettings() hands out one shared object by reference, and some tests below write to it in
  // place. Without the reset, a comma set as decimal separator in one test would make the next one
  // fail on "1.5".
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

// ---------------------------------------------------------------- integers

TEST_F(FormatTest, StrToIntAcceptsThePlatformSyntax) {
  struct Case { const char* text; int value; };
  // Leading blanks pass, a sign stands before the prefix, and hexadecimal is taken as a 32-bit
  // pattern: $FFFFFFFF sets all 32 bits and reads as -1, $80000000 sets just the sign bit and
  // reads as INT32_MIN. Decimal text has to fit the signed range itself.
  const Case cases[] = {
      {"123", 123}, {"   123", 123}, {"-123", -123}, {"+5", 5}, {"0", 0},
      {"$FF", 255}, {"$ff", 255}, {"0x1F", 31}, {"0X1f", 31}, {"x10", 16}, {"X10", 16},
      {"-$10", -16}, {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"007", 7}, {"999999999", 999999999},
      {"1000000000", 1000000000}, {"000000000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(c.text), c.value);
    int v = 0;
    EXPECT_TRUE(TryStrToInt(c.text, v));
    EXPECT_EQ(v, c.value);
  }
}

TEST_F(FormatTest, StrToIntRejectsWithTheTextInTheMessage) {
  // Unlike leading blanks, a trailing blank is refused, as is a sign after the prefix. The
  // out-of-range entries lie one step past the accepted ones: 2147483648 is INT32_MAX + 1, and
  // $100000000 needs a 33rd bit. The last entry holds full-width digits, which do not count as
  // digits.
  const char* bad[] = {"", " ", "-", "+", "abc", "12a", "123 ", "1 2", "0x", "$", "2147483648",
                       "-2147483649", "$100000000", "1.5", "- 5", "0x-1", "１２"};
  for (const char* s : bad) {
    SCOPED_TRACE(s);
    // 77 is a marker that none of the texts could yield, so a parser that stores a partial result,
    // such as 12 from "12a", is caught by the check on v.
    int v = 77;
    EXPECT_FALSE(TryStrToInt(s, v));
    EXPECT_EQ(v, 77) << "a failed parse leaves the target alone";
    EXPECT_EQ(StrToIntDef(s, -9), -9);
    // The whole message is compared, so the text must appear in it exactly as passed, blanks
    // included; the empty string shows up as a pair of quotes with nothing between them.
    EXPECT_EQ(ConvertMessage([&] { StrToInt(s); }), "'" + std::string(s) + "' 不是有效的整数值");
  }
}

TEST_F(FormatTest, StrToInt64KeepsSixtyFourBits) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("3000000000"), 3000000000LL);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("$FFFFFFFF"), 0xFFFFFFFFLL) << "hexadecimal fills 64 bits here";
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_THROW(StrToInt64("-9223372036854775809"), EConvertError);
  // A one followed by sixteen hexadecimal zeros needs 65 bits, so it must fail instead of dropping
  // the top bit and returning 0.
  EXPECT_THROW(StrToInt64("$10000000000000000"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 42), 42);
  EXPECT_THROW(StrToInt("3000000000"), EConvertError) << "StrToInt stays within 32 bits";
}

TEST_F(FormatTest, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
  // The second argument is a minimum digit count: 255 is padded to four places, while ABCDEF keeps
  // its six digits although two were asked for.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  // For negative numbers the argument's type sets the length: -1 as a 32-bit int gives eight Fs,
  // the same value as Int64 sixteen. Changing a caller's type therefore changes the text.
  EXPECT_EQ(IntToHex(-1, 4), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 4), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(0), 0), "0");
  EXPECT_EQ(IntToHex(Cardinal(0xFFFFFFFF), 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::uint64_t(0x8000000000000000), 1), "8000000000000000");
  // A Word is widened without sign extension. 0xBEEF has its top bit set, and a signed path would
  // print FFFFBEEF.
  EXPECT_EQ(IntToHex(static_cast<Word>(0xBEEF), 8), "0000BEEF");
}

TEST_F(FormatTest, IntMinAndIntMaxServeTheGridAndTheEditControlsAlike) {
  static_assert(IntMin(3, -2) == -2 && IntMax(3, -2) == 3, "usable in constant expressions");
  struct TCase {
    int A, B, Min, Max;
  } cases[] = {{3, -2, -2, 3}, {-2, 3, -2, 3}, {7, 7, 7, 7}, {INT_MIN, INT_MAX, INT_MIN, INT_MAX}};
  // The INT_MIN and INT_MAX pair rules out a comparison by subtraction, since the difference of
  // the two does not fit in an int.
  for (const TCase& c : cases) {
    EXPECT_EQ(IntMin(c.A, c.B), c.Min);
    EXPECT_EQ(IntMax(c.A, c.B), c.Max);
  }
}

TEST_F(FormatTest, BooleansAsText) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
  struct Case { const char* text; bool value; };
  // The names match in either case; other text is read as a number, where zero means false and any
  // other value true. That is why "2" is true, "0.0" is false and blanks around the 1 do no harm,
  // while "yes" is neither a name nor a number.
  const Case cases[] = {{"True", true}, {"true", true}, {"FALSE", false}, {"0", false}, {"-1", true},
                        {"2", true}, {"0.0", false}, {" 1 ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToBool(c.text), c.value);
  }
  EXPECT_EQ(ConvertMessage([] { StrToBool("yes"); }), "'yes' 不是有效的布尔值");
  EXPECT_TRUE(StrToBoolDef("maybe", true));
}

// ---------------------------------------------------------------- float parsing

TEST_F(FormatTest, StrToFloatSyntax) {
  struct Case { const char* text; long double value; };
  // Blanks are allowed on both sides here, whereas StrToInt refuses trailing ones. Either the
  // integer or the decimal digits may be left out, but not both. An exponent too small for the
  // type, as in 1e-5000, quietly gives zero.
  const Case cases[] = {
      {"1.5", 1.5L}, {"  1.5  ", 1.5L}, {"-1.5e3", -1500.0L}, {"+2", 2.0L}, {"1.", 1.0L},
      {".5", 0.5L}, {"1E-2", 0.01L}, {"1e+2", 100.0L}, {"0", 0.0L}, {"-0.25", -0.25L},
      {"1e-5000", 0.0L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The comparison is exact on purpose: the expected values carry the L suffix, so the compiler
    // rounds them to long double just as the parser must.
    EXPECT_EQ(StrToFloat(c.text), c.value);
  }
  // Overflow is an error although underflow is not: 1e5000 is refused. INF and NAN are refused
  // too, so the texts FloatToStr writes for those values cannot be read back.
  const char* bad[] = {"", ".", "1e", "1e+", "1,5", "1.5.5", "abc", "1 000", "INF", "NAN", "1e5000", "--1", "1.5x"};
  for (const char* s : bad) {
    SCOPED_TRACE(s);
    Extended v = 9;
    EXPECT_FALSE(TryStrToFloat(s, v));
    EXPECT_EQ(v, 9.0L);
    EXPECT_EQ(ConvertMessage([&] { StrToFloat(s); }), "'" + std::string(s) + "' 不是有效的数值");
  }
  EXPECT_EQ(StrToFloatDef("x", 2.5L), 2.5L);
}

TEST_F(FormatTest, StrToFloatReadsExtendedPrecision) {
  // 0.1 read into 64 mantissa bits differs from the double 0.1 widened.
  EXPECT_EQ(StrToFloat("0.1"), 0.1L);
  // This holds where long double has more mantissa bits than double; on a platform where the two
  // share one format, both sides would be equal and the check would fail.
  EXPECT_NE(StrToFloat("0.1"), static_cast<long double>(0.1));
  double d = 0;
  ASSERT_TRUE(TryStrToFloat("0.1", d));
  EXPECT_EQ(d, 0.1);
}

// Short numbers take a quicker road than long ones; on both sides of each of its limits (19
// significant digits, powers of ten to 27 either way) the value must be the correctly rounded
// one, as the C library reads it, sign of zero included.
TEST_F(FormatTest, StrToFloatRoundsCorrectlyAroundItsQuickRoad) {
  // Some entries sit on the edges of the 64-bit mantissa. 18446744073709551615 is 2^64 - 1 and
  // just fits; 18446744073709551617 is 2^64 + 1, halfway between two representable values, and
  // goes to the even one, 2^64. 9007199254740993 is 2^53 + 1 and would lose its last unit on a
  // detour through double. The long run of leading zeros leaves four significant digits.
  const char* texts[] = {
      "0.1", "0.3", "2500.5", "-17.25", "1234567.89", "0.000001", "-0", "-0.0e5", "000000000000000000000123.5",
      "1234567890123456789", "12345678901234567891", "9999999999999999999", "18446744073709551615",
      "18446744073709551617", "1.234567890123456789", "0.0000000000000000000000000001",
      "1e27", "1e28", "3e-27", "3e-28", "123456789e20", "123456789e-20", "9007199254740993",
      "0.1e-26", "7.7e27", "1.7976931348623157e308", "4.9e-324",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    Extended v = 0;
    ASSERT_TRUE(TryStrToFloat(t, v));
    // strtold takes its decimal point from the current C locale, so this reference relies on a
    // locale that uses a dot.
    const long double want = std::strtold(t, nullptr);
    EXPECT_EQ(v, want);
    // Negative and positive zero compare equal, so "-0" and "-0.0e5" need this separate check of
    // the sign bit.
    EXPECT_EQ(std::signbit(v), std::signbit(want));
  }
}

// Short numbers take a quicker way than long ones: both give the value nearest the decimal,
// bit for bit what the standard reader gives.
TEST_F(FormatTest, StrToFloatGivesTheNearestValueForShortAndLongNumbers) {
  const char* texts[] = {"0", "-0", "21", "718.1107", "0.1", "-0.3", "1e-27", "123e27", "9999999999999999999",
                         "1.0000000000000000001", "3.14159265358979323846", "0.000000000000000000000000001",
                         "5e-28", "1e28", "12345678901234567890", "2.5e-10", "-1234.5678e3", "0.0001220703125"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    Extended v = 0;
    ASSERT_TRUE(TryStrToFloat(t, v));
    long double expected = 0;
    const std::string s = t;
    // from_chars ignores the locale and accepts neither a leading plus nor leading blanks, so
    // texts added to the list must avoid both.
    ASSERT_EQ(std::from_chars(s.data(), s.data() + s.size(), expected).ec, std::errc());
    EXPECT_EQ(v, expected);
    EXPECT_EQ(std::signbit(v), std::signbit(expected));
  }
  // Random digits, point and exponent around the bounds of the quick way.
  std::mt19937 random(50);
  // The fixed seed of 50 gives the same texts on every run, so a failure can be repeated. The
  // ranges straddle both limits: 1 to 21 digits around the 19, exponents from -30 to 30 around the
  // 27.
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    const int digits = 1 + int(random() % 21);
    for (int k = 0; k < digits; ++k) s += char('0' + random() % 10);
    // The position runs from 0 to size - 1, so the point may come first, as in ".375", but does
    // not end the text.
    if (random() % 2) s.insert(random() % s.size(), ".");
    if (random() % 2) s += "e" + std::to_string(int(random() % 61) - 30);
    SCOPED_TRACE(s);
    Extended v = 0;
    ASSERT_TRUE(TryStrToFloat(s, v));
    long double expected = 0;
    ASSERT_EQ(std::from_chars(s.data(), s.data() + s.size(), expected).ec, std::errc());
    ASSERT_EQ(v, expected);
  }
}

TEST_F(FormatTest, StrToFloatFollowsTheDecimalSeparator) {
  // The separator replaces the dot in both directions: the dot is now refused on input, and output
  // uses the comma.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,5"), 1.5L);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  // In a picture the point is still written as a dot; the configured separator appears just in the
  // result.
  EXPECT_EQ(FormatFloat("0.00", 2.5), "2,50");
}

// ---------------------------------------------------------------- digits

// The exact value to 18 significant digits, half to even, as printf gives it: (digits without
// trailing zeros, exponent with value = 0.digits * 10^exponent).
std::pair<std::string, int> ReferenceDigits(long double v) {
  char buf[64];
  // %.17Le prints one digit before the point and seventeen after it, eighteen in all. The value
  // must be finite, because the scan below stops at the 'e' of the exponent, which the texts for
  // infinity and NaN do not have.
  std::snprintf(buf, sizeof buf, "%.17Le", v < 0 ? -v : v);
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int e = std::atoi(p + 1);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // printf puts the point after the first digit, TFloatRec before it, hence the + 1: 1234.5 prints
  // as 1.2345 with exponent 3 and is returned as "12345" with exponent 4. Zero loses its last
  // digit to the trimming above and gets exponent 0 by convention.
  return {digits, digits.empty() ? 0 : e + 1};
}

TEST_F(FormatTest, EighteenDigitsAreExact) {
  std::mt19937_64 rng(20240308);
  std::vector<long double> values = {1e-5, 0.1, 0.285, 1.005, 1234.565, 0x1p53, 0x1p63 - 1024, 999999999999999999.0,
                                     1e18, 123456789012345678.0, 0x1p-20, 5e-324, 1.7976931348623157e308,
                                     0.1L, 1.0L / 3, 1e4000L};
  for (int i = 0; i < 100000; ++i) {
    // Any mantissa over a span of magnitudes around the fast range and beyond it.
    double mant = 1.0 + static_cast<double>(rng() >> 12) / 0x1p52;
    int exp = static_cast<int>(rng() % 110) - 30;
    // mant lies in [1, 2) with 52 random fraction bits, and exp runs from -30 to 79, so the values
    // reach from about 1e-9 to beyond 1e24.
    values.push_back(std::ldexp(mant, exp));
    // N / 2^15 with four integer digits has 19 significant digits ending in 5: an exact tie.
    std::uint64_t n = (1000 + rng() % 9000) * 32768 + (rng() % 32768 | 1);
    // The remainder is forced odd, so the fraction needs all fifteen decimals, and with four
    // integer digits that makes nineteen. n stays below 2^53 and the divisor is a power of two, so
    // the double is exact and the tie is real.
    values.push_back(static_cast<double>(n) / 32768.0);
    // Whole numbers of up to 19 digits.
    values.push_back(static_cast<double>(rng() >> (rng() % 63 + 1)));
  }
  for (long double v : values) {
    TFloatRec rec;
    // 9999 decimals is more than any of these values can use up, so the limit of 18 significant
    // digits alone decides where the rounding falls.
    FloatToDecimal(rec, v, 18, 9999);
    auto [digits, exponent] = ReferenceDigits(v);
    ASSERT_EQ(rec.Digits, digits) << static_cast<double>(v);
    ASSERT_EQ(rec.Exponent, exponent) << static_cast<double>(v);
    FloatToDecimal(rec, -v, 18, 9999);
    // The values in the list are zero or positive, so the negated one must set Negative; a zero,
    // recognised by its empty digits, is excused.
    ASSERT_TRUE(rec.Negative || digits.empty()) << static_cast<double>(v);
  }
}

// Rounding for display: the 18 digits above, cut half away from zero at the wanted place.
TEST_F(FormatTest, DisplayRoundingOfTheEighteenDigits) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    double v = std::ldexp(1.0 + static_cast<double>(rng() >> 12) / 0x1p52, static_cast<int>(rng() % 90) - 25);
    if (i % 3 == 0) v = std::round(v * 1000) / 1000;  // many values near a decimal half
    int precision = static_cast<int>(rng() % 18) + 1, decimals = static_cast<int>(rng() % 24) - 4;
    auto [digits, exponent] = ReferenceDigits(v);
    // keep is the number of leading digits that survive. The exponent counts the places left of
    // the point, so exponent + decimals reaches the last wanted decimal, and precision caps it.
    // For 2.5 with no decimals the digits are "25", the exponent is 1 and keep is 1; the next
    // digit is 5, so the result is "3".
    int keep = std::min(precision, exponent + decimals);
    std::string want;
    int wantExp = exponent;
    if (keep < static_cast<int>(digits.size())) {
      // With keep at 0 the first digit alone decides: 0.5 with no decimals becomes 1. A negative
      // keep means the value starts further right still, as 0.05 does with no decimals, so it is
      // below half a unit and vanishes.
      bool up = keep >= 0 && digits[keep] >= '5';
      want = keep > 0 ? digits.substr(0, keep) : "";
      if (keep < 0) up = false;
      if (up) {
        // The carry runs left through the nines. 999.5 with no decimals keeps "999", which turns
        // into "000"; no digit is left to raise, so a 1 goes in front and the exponent grows from
        // 3 to 4. Trimming then leaves "1", that is 0.1 * 10^4 = 1000.
        int j = static_cast<int>(want.size()) - 1;
        while (j >= 0 && want[j] == '9') want[j--] = '0';
        if (j >= 0) ++want[j];
        else { want.insert(want.begin(), '1'); ++wantExp; }
      }
      while (!want.empty() && want.back() == '0') want.pop_back();
    } else {
      want = digits;
    }
    // A value rounded away entirely must look like a true zero: no digits and exponent 0, whatever
    // exponent it had before.
    if (want.empty()) wantExp = 0;
    TFloatRec rec;
    FloatToDecimal(rec, v, precision, decimals);
    ASSERT_EQ(rec.Digits, want) << v << " precision " << precision << " decimals " << decimals;
    ASSERT_EQ(rec.Exponent, wantExp) << v << " precision " << precision << " decimals " << decimals;
  }
}

TEST_F(FormatTest, DecimalDigitsTakeAnyCountOfDecimals) {
  struct Case { long double value; int precision, decimals; const char* digits; int exponent; };
  // The extreme counts must be clamped before they are added to the exponent, or the sum would
  // overflow. A precision below 1 acts as 1, so INT32_MIN leaves "1" of 1234.5. 995 at -1 decimals
  // is rounded to tens: keep is 2, the carry passes both nines, and 1000 comes out as "1" with
  // exponent 4.
  const Case cases[] = {
      {0.001, 15, INT32_MIN, "", 0},         {1234.5, 15, INT32_MIN, "", 0},
      {-0.001, 15, -2147483000, "", 0},      {1234.5, 15, INT32_MAX, "12345", 4},
      {1234.5, 15, 9998, "12345", 4},        {995, 15, -1, "1", 4},
      {1234.5, INT32_MAX, 0, "1235", 4},     {1234.5, INT32_MIN, 9999, "1", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.precision) + " " + std::to_string(c.decimals));
    TFloatRec rec;
    FloatToDecimal(rec, c.value, c.precision, c.decimals);
    EXPECT_STREQ(rec.Digits, c.digits);
    EXPECT_EQ(rec.Exponent, c.exponent);
  }
  TFloatRec rec;
  // The raw value counts ten-thousandths, so 125000 is 12.5, expected below as "125" with exponent
  // 2.
  CurrToDecimal(rec, Currency::FromRaw(125000), INT32_MIN);
  EXPECT_STREQ(rec.Digits, "");
  CurrToDecimal(rec, Currency::FromRaw(-125000), INT32_MAX);
  EXPECT_STREQ(rec.Digits, "125");
  EXPECT_EQ(rec.Exponent, 2);
}

// ---------------------------------------------------------------- FloatToStr / FloatToStrF

TEST_F(FormatTest, FloatToStrGeneralFifteenDigits) {
  struct Case { long double value; const char* text; };
  // Rounding to fifteen digits hides binary noise: 0.1 + 0.2 is slightly above 0.3 as a double and
  // still prints as 0.3. It comes before the choice of notation, and a negative zero loses its
  // sign.
  const Case cases[] = {
      {0, "0"}, {1.5, "1.5"}, {-1.5, "-1.5"}, {100, "100"}, {0.1, "0.1"}, {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"}, {-2.0 / 3, "-0.666666666666667"},
      {123456789012345.0, "123456789012345"}, {1e14, "100000000000000"}, {999999999999999.0, "999999999999999"},
      // Exponent switching: fixed while the decimal exponent is -4..14.
      {1e15, "1E15"}, {1234567890123456.0, "1.23456789012346E15"}, {9999999999999999.0, "1E16"},
      {0.0001, "0.0001"}, {0.00012345, "0.00012345"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"},
      {-2.5e-10, "-2.5E-10"}, {1e100, "1E100"}, {1.7976931348623157e308, "1.79769313486232E308"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value), c.text);
  }
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
}

TEST_F(FormatTest, FloatToStrFFormats) {
  struct Case { long double value; TFloatFormat format; int precision, digits; const char* text; };
  // precision counts significant digits, while the meaning of digits depends on the format:
  // decimals for fixed, number and currency, minimum exponent places for exponent and general. So
  // 12345 in general format with 3 and 2 gives 1.23E04. Fixed falls back to scientific form when
  // the integer part exceeds the precision, as 1e20 does, and a value rounded to zero drops its
  // minus sign.
  const Case cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234.57"},
      {1234.5678, ffNumber, 15, 2, "1,234.57"},
      {-1234567.5, ffNumber, 15, 1, "-1,234,567.5"},
      {123, ffNumber, 15, 0, "123"},
      {1234.5, ffExponent, 5, 2, "1.2345E+03"},
      {1234.5, ffExponent, 4, 2, "1.235E+03"},
      {0.00012, ffExponent, 3, 0, "1.20E-4"},
      {0, ffExponent, 3, 2, "0.00E+00"},
      {-5, ffExponent, 1, 1, "-5E+0"},
      {0.5, ffFixed, 15, 0, "1"},
      {2.5, ffFixed, 15, 0, "3"},
      {-0.001, ffFixed, 15, 2, "0.00"},
      {0.05, ffFixed, 15, 1, "0.1"},
      {1e20, ffFixed, 15, 2, "1E20"},
      {123.456, ffGeneral, 4, 0, "123.5"},
      {12345, ffGeneral, 3, 2, "1.23E04"},
      {1.5, ffGeneral, 2, 0, "1.5"},
      {1234.5, ffCurrency, 15, 2, "¥1,234.50"},
      {-1234.5, ffCurrency, 15, 2, "¥-1,234.50"},
      {0.004, ffCurrency, 15, 2, "¥0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text);
  }
}

TEST_F(FormatTest, CurrencyPatternsFollowTheSettings) {
  // The index in each array is the setting's value, so the order of the entries is part of the
  // expectation and must not be rearranged.
  const char* positive[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
  const char* negative[] = {"($1.50)", "-$1.50", "$-1.50", "$1.50-", "(1.50$)", "-1.50$",
                            "1.50-$", "1.50$-", "-1.50 $", "-$ 1.50", "1.50 $-", "$ 1.50-",
                            "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
  TFormatSettings& fs = FormatSettings();
  fs.CurrencyString = "$";
  for (int i = 0; i < 4; ++i) {
    fs.CurrencyFormat = static_cast<Byte>(i);
    EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2), positive[i]) << "CurrencyFormat " << i;
  }
  // CurrencyFormat is still 3 from the loop above, a trailing sign after a blank, yet results such
  // as "-$1.50" show that negative amounts are laid out by NegCurrFormat alone.
  for (int i = 0; i < 16; ++i) {
    fs.NegCurrFormat = static_cast<Byte>(i);
    EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2), negative[i]) << "NegCurrFormat " << i;
  }
}

// ---------------------------------------------------------------- FormatFloat

TEST_F(FormatTest, FormatFloatPictures) {
  // A 0 forces a digit and a # shows one just when it is needed. One comma among the integer
  // places turns on grouping by threes wherever it stands: "#,0000" makes 1 into 0001 and then
  // 0,001. Integer digits beyond the placeholders are still written, and literals keep their place
  // between digits, counted from the right.
  struct Case { const char* fmt; long double value; const char* text; };
  // The section is chosen by the rounded value. -0.01 at one decimal becomes zero and so takes the
  // third section, or the first without a sign if there is no third. An empty negative section
  // falls back to the first one with a minus in front, which turns -5 into -5.00.
  const Case cases[] = {
      // Digits: the exact value to 18 significant digits, then half away from zero.
      {"0.00", 0.125, "0.13"},
      {"#,##0.00", 1234.565, "1,234.57"},
      {"0.00", 1.005, "1.00"},   // 1.00499999999999989...
      {"0.00", 0.285, "0.28"},   // 0.284999999999999976: 15 digits would say 0.29
      {"0.00", 2.675, "2.67"},
      {"0", 0.5, "1"},
      {"0", 1.5, "2"},
      {"0", 2.5, "3"},
      {"0", -0.5, "-1"},
      {"0.00", -0.125, "-0.13"},
      // 0 and # placeholders.
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.00", 0.5, "0.50"},
      {"#,0", 1, "1"},
      {"#,0000", 1, "0,001"},
      {"00000", 42, "00042"},
      {"#.##", 0, ""},
      {"#.##", 0.5, ".5"},
      {"#.###", 0.005, ".005"},
      {"0.##", 1, "1"},
      {"0.0#", 1.5, "1.5"},
      {"0.0#", 1.25, "1.25"},
      {"0.0#", 1.999, "2.0"},
      {"0.0", 123.456, "123.5"},
      {"#", 0, ""},
      {"0", 0, "0"},
      {"0.000", 0.0005, "0.001"},
      {"0", 1e20, "100000000000000000000"},
      {"0.00", 123456789012345678.0, "123456789012345680.00"},
      // Literals between digits, quoted text, other characters.
      {"000-00", 12345, "123-45"},
      {"000-00", 123, "001-23"},
      {"\"Total: \"0.00", 5, "Total: 5.00"},
      {"'¥'#,##0.00", 1234, "¥1,234.00"},
      {"0.00元", 3, "3.00元"},
      {"0.0 'E+'", 2, "2.0 E+"},
      {"\"a;b\"0", 7, "a;b7"},
      {"\"n/a\"", 7, "n/a"},
      // Exponents.
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E-00", 1234.5, "1.23E03"},
      {"0.00E+00", 0.00012345, "1.23E-04"},
      {"0.00e-0", 0.00012345, "1.23e-4"},
      {"0.###E+0", 1000, "1E+3"},
      {"0.00E+00", 0, "0.00E+00"},
      {"00.0E+0", 12345, "12.3E+3"},
      {"0.0E+0000", 1e100, "1.0E+0100"},
      {"0E+0", -5, "-5E+0"},
      // Sections: positive; negative; zero.
      {"0.00;(0.00)", -5, "(5.00)"},
      {"0.00;(0.00)", 5, "5.00"},
      {"0.00;(0.00)", 0, "0.00"},
      {"0.00;(0.00);\"zero\"", 0, "zero"},
      {"0.00;(0.00);\"zero\"", -1.5, "(1.50)"},
      {"0.00;;\"zero\"", -5, "-5.00"},
      {"0.0;(0.0);\"zero\"", -0.01, "zero"},
      {"0.0;(0.0)", -0.01, "0.0"},
      {"0.0", -0.01, "0.0"},
      {";(0)", 5, "5"},
      {"", 1.5, "1.5"},
      {"0.00", std::numeric_limits<double>::infinity(), "INF"},
      {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fmt) + " -> " + c.text);
    // With an exponent, the integer placeholders set how many digits stand before the point:
    // "00.0E+0" writes 12345 as 12.3E+3. E+ prints the sign either way, E- just for negative
    // exponents.
    EXPECT_EQ(FormatFloat(c.fmt, c.value), c.text);
  }
}

// Pictures of placeholders, separators and points only are laid out from the digits directly;
// an empty quoted text changes nothing in the text but sends the picture through the walk over
// its characters. Both must agree everywhere: forced and optional places on either side of the
// point, separators, values far larger than the places, rounding up to a new digit, negative
// sections and the zero section.
TEST_F(FormatTest, FormatFloatPlainPicturesMatchTheGeneralWalk) {
  const char* const pictures[] = {"0",        "#",          "0.00",     "#,##0.00",   "#,##0",  "#.##",
                                  "#,#.0#",   "00000.000",  "#,0000",   "0.0#",       "#0.#0#", "##,##,##0.0000",
                                  "0,000.",   "#.",         "0..0",     "#,##0.00;(#,##0.00)", "0.0;-0.0;#"};
  const long double values[] = {0,       0.5,       -0.5,     1,        -1,        0.005,    0.0049,  0.04999,
                                9.995,   99.995,    999.5,    1234.565, -1234.565, 1e-7,     0.125,   123456789.0,
                                98765432.1, 1e20,  -1e20,    1e17 + 8, 42.42,     -0.004,   7777.777, 1e-3};
  for (const char* picture : pictures) {
    const std::string walked = std::string(picture) + "\"\"";
    for (long double v : values) {
      SCOPED_TRACE(std::string(picture) + " with " + std::to_string(static_cast<double>(v)));
      // This proves agreement, not correctness; the expected texts themselves are pinned down in
      // FormatFloatPictures, so a change in layout rules has to be checked there as well.
      EXPECT_EQ(FormatFloat(picture, v), FormatFloat(walked, v));
    }
  }
  // Far more integer digits than the plain layout keeps room for: the walk writes them.
  EXPECT_EQ(FormatFloat("#,##0.00", 1e200L).size(), 201u + 66u + 3u);
  // 1e150 has no exact binary form, yet zeros follow the 1, because places past the eighteenth
  // significant digit are filled with zeros instead of the stored value's own digits.
  EXPECT_EQ(FormatFloat("0.00", -1e150L), "-1" + std::string(150, '0') + ".00");
  // A point before every placeholder is not plain: the first placeholder takes the integer
  // digits and one more.
  EXPECT_EQ(FormatFloat(".##", 5), "5.0");
  EXPECT_EQ(FormatFloat(".00", 12.5), "12.50");
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ' ';
  // Two decimals are kept at most: .2151 is cut after 21, the next digit is 5, and the last place
  // rises to 22.
  EXPECT_EQ(FormatFloat("#,##0.0#", -9876543.2151, fs), "-9 876 543,22");
  EXPECT_EQ(FormatFloat("#,##0.0#", -9876543.2151, fs), FormatFloat("#,##0.0#\"\"", -9876543.2151, fs));
}

TEST_F(FormatTest, FormatFloatUsesTheSettingsSeparators) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, fs), "1.234.567,89");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1,234,567.89") << "the global settings are untouched";
}

// ---------------------------------------------------------------- Format

TEST_F(FormatTest, FormatSpecifiers) {
  // The argument lists below outlive the table, so the texts they view must too.
  static const std::string str = "str", longText(300, 'x');
  struct Case { const char* fmt; std::vector<TVarRec> args; std::string text; };
  // An explicit index also moves the running position: in "%1:s %s %0:s" the middle specifier
  // takes argument 2, giving "b c a". A star takes its number from the list before the value
  // itself, and a negative width means left alignment. For %e the precision counts significant
  // digits, so %.3e gives 1.23E+003.
  const Case cases[] = {
      {"%d", {42}, "42"},
      {"%D", {42}, "42"},
      {"%5d|", {42}, "   42|"},
      {"%-5d|", {42}, "42   |"},
      {"%.5d", {-12}, "-00012"},
      {"%d", {Int64(-9000000000)}, "-9000000000"},
      {"%d", {18446744073709551615ULL}, "18446744073709551615"},
      {"%u", {-1}, "4294967295"},
      {"%u", {Int64(-1)}, "18446744073709551615"},
      {"%x", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {Int64(-1)}, "FFFFFFFFFFFFFFFF"},
      {"%s", {"abc"}, "abc"},
      {"%s", {str}, "str"},
      {"%s", {'c'}, "c"},
      {"%5s|", {"ab"}, "   ab|"},
      {"%-5s|", {"ab"}, "ab   |"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%.1s", {"中文"}, "中"},
      {"%4s", {"中文"}, "  中文"},
      {"%f", {3.14159}, "3.14"},
      {"%.3f", {2.5}, "2.500"},
      {"%.0f", {2.5}, "3"},
      {"%.2f", {0.125}, "0.13"},
      {"%f", {-0.001}, "0.00"},
      {"%e", {1234.5678}, "1.23456780000000E+003"},
      {"%.3e", {1234.5678}, "1.23E+003"},
      {"%g", {1234.5678}, "1234.5678"},
      {"%g", {1e20}, "1E20"},
      {"%.3g", {1234.5678}, "1.23E3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {1234567.891}, "1,234,568"},
      {"%m", {1234.5}, "¥1,234.50"},
      {"%m", {-1234.5}, "¥-1,234.50"},
      {"%.0m", {2.5}, "¥3"},
      {"%f", {Currency::FromRaw(12345)}, "1.23"},
      {"%.4f", {Currency::FromRaw(-5)}, "-0.0005"},
      {"%10.2f|", {3.14159}, "      3.14|"},
      {"%p", {reinterpret_cast<const void*>(0x1234)}, "0000000000001234"},
      {"%p", {nullptr}, "0000000000000000"},
      {"100%%", {}, "100%"},
      {"%s%%%s", {"a", "b"}, "a%b"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%1:s %s %0:s", {"a", "b", "c"}, "b c a"},
      {"%*d|", {5, 42}, "   42|"},
      {"%-*d|", {5, 42}, "42   |"},
      {"%*d|", {-5, 42}, "42   |"},
      {"%.*f", {1, 2.25}, "2.3"},
      {"%*.*f|", {8, 3, 1.5}, "   1.500|"},
      {"no specifiers", {1}, "no specifiers"},
      {"%s=%d; %s", {"a", 1, "x"}, "a=1; x"},
      {"%s", {longText}, longText},  // no cut at 255 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    // Width and precision for %s count characters, not bytes: two Chinese characters padded to
    // four get two blanks, and %.1s keeps one whole character. For integers the argument's type
    // matters, as -1 under %x gives eight digits as an int and sixteen as Int64.
    EXPECT_EQ(Format(c.fmt, c.args), c.text);
  }
}

TEST_F(FormatTest, FormatTakesABracedListOfTemporaries) {
  String name = "合同";
  // The temporary made by name + "2" lives until the end of the full expression, so its text is
  // still valid while Format runs; a list stored for later use would not have that guarantee.
  EXPECT_EQ(Format("%s-%d-%s-%.1f", {name, 7, name + "2", 1.25}), "合同-7-合同2-1.3");
  EXPECT_EQ(Format("%s", {std::string_view("view")}), "view");
  // An unsigned char is taken as a number, whereas the plain char in the table above is accepted
  // by %s as text.
  EXPECT_EQ(Format("%d %d", {static_cast<short>(-3), static_cast<unsigned char>(200)}), "-3 200");
}

TEST_F(FormatTest, FormatErrorsNameTheFormat) {
  struct Case { const char* fmt; std::vector<TVarRec> args; const char* message; };
  // There are two messages: one for a malformed specifier or an argument of the wrong kind, one
  // for a list that is too short. Kinds are not converted, so %f refuses the integer 5 and %d
  // refuses 1.5. INT32_MIN as a width is a special case, since its magnitude does not fit in 32
  // bits.
  const Case cases[] = {
      {"%d", {"abc"}, "格式 '%d' 无效或与参数不匹配"},
      {"%d", {1.5}, "格式 '%d' 无效或与参数不匹配"},
      {"%d", {true}, "格式 '%d' 无效或与参数不匹配"},
      {"%d", {Currency(1)}, "格式 '%d' 无效或与参数不匹配"},
      {"%s", {5}, "格式 '%s' 无效或与参数不匹配"},
      {"%s", {true}, "格式 '%s' 无效或与参数不匹配"},
      {"%f", {5}, "格式 '%f' 无效或与参数不匹配"},
      {"%x", {2.0}, "格式 '%x' 无效或与参数不匹配"},
      {"%p", {5}, "格式 '%p' 无效或与参数不匹配"},
      {"%*d", {"w", 5}, "格式 '%*d' 无效或与参数不匹配"},
      {"abc %", {1}, "格式 'abc %' 无效或与参数不匹配"},
      {"%z", {1}, "格式 '%z' 无效或与参数不匹配"},
      {"%5", {1}, "格式 '%5' 无效或与参数不匹配"},
      {"%d %d", {1}, "格式 '%d %d' 缺少参数"},
      {"%s", {}, "格式 '%s' 缺少参数"},
      {"%2:d", {1, 2}, "格式 '%2:d' 缺少参数"},
      // widths and precisions that would only allocate
      {"%*d", {2147483647, 1}, "格式 '%*d' 无效或与参数不匹配"},
      {"%*d", {INT32_MIN, 1}, "格式 '%*d' 无效或与参数不匹配"},
      {"%-*s", {-65537, "a"}, "格式 '%-*s' 无效或与参数不匹配"},
      {"%99999999d", {1}, "格式 '%99999999d' 无效或与参数不匹配"},
      {"%.*f", {2147483647, 1.5}, "格式 '%.*f' 无效或与参数不匹配"},
      {"%.65537d", {1}, "格式 '%.65537d' 无效或与参数不匹配"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(ConvertMessage([&] { Format(c.fmt, c.args); }), c.message);
  }
}

TEST_F(FormatTest, FormatTakesWidthsUpToTheBound) {
  // 65536 is the largest accepted width, one below the refused 65537 in the error table; the 7
  // fills one place and blanks the other 65535.
  EXPECT_EQ(Format("%*d", {65536, 7}), String(65535, ' ') + "7");
  EXPECT_EQ(Format("%*d|", {-65536, 7}), "7" + String(65535, ' ') + "|");
  // INT32_MIN is written as a subtraction because 2147483648 does not fit in an int, so the plain
  // negative literal would have a wider type.
  EXPECT_EQ(Format("%.*d", {-2147483647 - 1, 7}), "7");  // a negative precision is none
  EXPECT_EQ(Format("%.65536s", {"abc"}), "abc");
}

TEST_F(FormatTest, FormatWithOwnSettings) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ' ';
  fs.CurrencyString = "EUR";
  fs.CurrencyFormat = 3;
  std::vector<TVarRec> args{1234.5, 1234.5};
  // CurrencyFormat 3 puts the currency string after the amount with a blank between, and %m takes
  // its separators from the same settings object as %n.
  EXPECT_EQ(Format("%n|%m", args, fs), "1 234,50|1 234,50 EUR");
}

// ---------------------------------------------------------------- rounding

TEST_F(FormatTest, RoundHalfToEvenIntoInt64) {
  struct Case { long double value; Int64 rounded; };
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, unlike the display rounding
  // above, where 2.5 prints as 3. The last row is 2^53 + 1, which survives just if the value is
  // not narrowed to double on the way.
  const Case cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {-0.5, 0},
      {2.4999999, 2}, {2.5000001, 3}, {-2.5000001, -3}, {0, 0},
      {3000000000.0, 3000000000LL}, {-3000000000.5, -3000000000LL},
      {1e15 + 0.5, 1000000000000000LL}, {9007199254740993.0L, 9007199254740993LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(Round(c.value), c.rounded);
  }
  // Int64 ends near 9.22e18, so 1e19 has no valid result and must raise an exception instead of
  // returning some wrapped number.
  EXPECT_THROW(Round(1e19), EInvalidOp);
  EXPECT_THROW(Round(-1e19), EInvalidOp);
  EXPECT_THROW(Round(std::nan("")), EInvalidOp);
  EXPECT_THROW(Trunc(std::numeric_limits<double>::infinity()), EInvalidOp);
}

TEST_F(FormatTest, TruncIntFrac) {
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Trunc(2.7), 2);
  EXPECT_EQ(Trunc(5e9), 5000000000LL);
  EXPECT_EQ(Int(-2.7L), -2.0L);
  EXPECT_EQ(Int(2.7L), 2.0L);
  // Frac keeps the sign of its argument. 2.7 has no exact binary form, hence the tolerance; 2.25
  // has one, so the next line allows no deviation.
  EXPECT_NEAR(static_cast<double>(Frac(-2.7L)), -0.7, 1e-15);
  EXPECT_NEAR(static_cast<double>(Frac(2.25L)), 0.25, 0);
}

TEST_F(FormatTest, MulDivRoundsHalfAwayFromZero) {
  struct Case { int a, b, c, result; };
  // 10 * 3 / 4 is 7.5 and gives 8, with the sign applied symmetrically. A zero divisor or a
  // quotient beyond 32 bits returns -1, but an oversized product alone is fine: INT32_MAX * 2 / 2
  // comes back as INT32_MAX. 0x3FFFFFFF / 2 ends in a half and rounds up to 0x20000000.
  const Case cases[] = {
      {10, 3, 4, 8}, {-10, 3, 4, -8}, {10, -3, 4, -8}, {-10, -3, -4, -8}, {5, 1, 2, 3}, {-5, 1, 2, -3},
      {7, 1, 3, 2}, {96, 72, 96, 72}, {1000000, 1000000, 1000000, 1000000}, {10, 3, 0, -1},
      {INT32_MAX, 2, 1, -1}, {INT32_MAX, 2, 2, INT32_MAX},
      // Halves and signs on both sides of 2^30, where the narrow division gives way to the wide.
      {7, 1, -2, -4}, {-7, 1, 2, -4}, {-7, 1, -2, 4}, {-7, 1, -3, 2}, {10, 96, 72, 13}, {-3, 96, 72, -4},
      {0x3FFFFFFF, 1, 2, 0x20000000}, {0x40000000, 1, 3, 357913941}, {-0x40000001, 1, 2, -0x20000001},
      {0x20000000, 2, -3, -357913941}, {3, 1, 0x40000000, 0}, {0x40000000, 1, 0x40000000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
  }
}

}  // namespace
