// The binary property stream: values byte for byte, records, reading back, and damaged data.
#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "LayoutFixture.h"
#include "core/StrUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Checks the writer and reader of the binary property stream against fixed hex strings and against
// each other. Value tests hand a callback to Written, which runs it on a new TWriter over a memory
// stream and returns the bytes as hex; LoadHex turns such a string back into a stream for a
// TReader. Component tests stream whole trees, read them back, and then cut or alter the bytes.
// Writing and reading share the one position of a stream, so it must be rewound between the two,
// while Hex goes by Memory() and Size() and works wherever the position stands.
String Hex(const TMemoryStream& s) {
  static const char d[] = "0123456789ABCDEF";
  String r;
  auto* p = static_cast<const Byte*>(s.Memory());
  for (Int64 i = 0; i < s.Size(); ++i) {
    r += d[p[i] >> 4];
    r += d[p[i] & 15];
  }
  return r;
}

// Builds the payload part of an expected value from the text itself, so HexOf("Ab") is "4162". A
// row with Chinese text relies on the literal being held as UTF-8.
String HexOf(const String& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  return Hex(m);
}

// The string option is set before the callback runs, so it covers every string the callback
// writes. The hex is taken while the writer still exists, so these tests also need its bytes to be
// in the stream as soon as the callback returns.
String Written(const std::function<void(TWriter&)>& write, bool gbk = false) {
  TMemoryStream m;
  TWriter w(&m);
  w.SetGbkStrings(gbk);
  write(w);
  return Hex(m);
}

// A memory stream holding the bytes of a hex string, positioned at its start.
void LoadHex(TMemoryStream& m, const String& hex) {
  // Comparing i + 1 rather than subtracting from the unsigned size makes an empty string load
  // nothing, and an unpaired last digit is not read.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    Byte b = static_cast<Byte>(std::stoi(hex.substr(i, 2), nullptr, 16));
    m.WriteBuffer(&b, 1);
  }
  // Writing leaves the position behind the last byte, where a reader would find nothing.
  m.SetPosition(0);
}

}  // namespace

// Tags 02, 03, 04 and 13 are followed by one, two, four and eight bytes, low byte first, in two's
// complement. The rows sit on both sides of each limit: 127 fits one signed byte as 7F, but 128
// would read back as -128, so it takes two bytes and becomes 038000.
TEST(BinaryValues, IntegersTakeTheSmallestEncoding) {
  struct Case { Int64 value; const char* hex; };
  const Case cases[] = {
      {0, "0200"},           {100, "0264"},           {-1, "02FF"},
      {127, "027F"},         {-128, "0280"},          {128, "038000"},
      {1000, "03E803"},      {-129, "037FFF"},        {32767, "03FF7F"},
      {32768, "0400800000"}, {70000, "0470110100"},   {-70000, "0490EEFEFF"},
      {2147483647, "04FFFFFF7F"}, {2147483648LL, "130000008000000000"},
      {-2147483649LL, "13FFFFFF7FFFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Written([&](TWriter& w) { w.WriteInteger(c.value); }), c.hex);
    TMemoryStream m;
    LoadHex(m, c.hex);
    TReader r(&m);
    EXPECT_EQ(r.ReadInt64(), c.value);
    // The right value is not enough: a reader that took too few or too many bytes would start the
    // next value in the wrong place.
    EXPECT_EQ(r.Position(), m.Size());
  }
}

// Tag 06 has a one-byte length, 0C and 14 a four-byte one, low byte first, so 256 becomes
// 00010000. Lengths count encoded bytes, not characters: "合同" is six bytes as UTF-8 under tag 14
// but four as GBK, which fits the short form 0604.
TEST(BinaryValues, StringsByLengthAndEncoding) {
  struct Case { const char* name; String value; bool gbk; String hex; };
  const String s255(255, 'a'), s256(256, 'b');
  const Case cases[] = {
      {"empty", "", false, "0600"},
      {"short ASCII", "Ab", false, "06024162"},
      {"255 characters", s255, false, "06FF" + HexOf(s255)},
      {"256 characters become a long string", s256, false, "0C00010000" + HexOf(s256)},
      {"non-ASCII is UTF-8", "合同", false, "1406000000" + HexOf("合同")},
      {"GBK on request", "合同", true, "0604BACFCDAC"},
      {"ASCII is the same under GBK", "x", true, "060178"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written([&](TWriter& w) { w.WriteString(c.value); }, c.gbk), c.hex);
    TMemoryStream m;
    LoadHex(m, c.hex);
    TReader r(&m);
    // The reader has to be told, because tag 06 stands before ASCII and GBK bytes alike and does
    // not say which it holds.
    r.SetGbkStrings(c.gbk);
    EXPECT_EQ(r.ReadString(), c.value);
  }
  // A long GBK string keeps its GBK bytes under the long-string tag.
  String longChinese;
  // The 200 characters take 600 bytes as UTF-8 but 400 as GBK. 400 is 0x190, so the count must
  // read 90010000, which shows it is taken after the conversion.
  for (int i = 0; i < 200; ++i) longChinese += "合";
  String hex = Written([&](TWriter& w) { w.WriteString(longChinese); }, true);
  EXPECT_EQ(hex.substr(0, 10), "0C90010000");  // 400 bytes
  EXPECT_EQ(hex.substr(10, 4), "BACF");
}

// Some rows need working out. A raw currency of 15000 is 0x3A98 and stands for 1.5, four decimal
// places. Set value 5 has bits 0 and 2, so two names follow tag 0B and an empty string, 00, ends
// them. WriteIdent turns nil, NULL and true into one-byte tags instead of names. WritePrefix puts
// the position after F6 as the ordinary integer 0203, and with no flags it writes nothing, even
// though 3 is passed.
TEST(BinaryValues, OtherValueKindsByteForByte) {
  struct Case { const char* name; std::function<void(TWriter&)> write; const char* hex; };
  const Case cases[] = {
      {"extended 1", [](TWriter& w) { w.WriteFloat(1.0); }, "050000000000000080FF3F"},
      {"extended 0.1 from a double", [](TWriter& w) { w.WriteFloat(0.1); }, "0500D0CCCCCCCCCCCCFB3F"},
      {"extended -2.5", [](TWriter& w) { w.WriteFloat(-2.5); }, "0500000000000000A000C0"},
      {"extended 0", [](TWriter& w) { w.WriteFloat(0.0); }, "0500000000000000000000"},
      {"single 1.5", [](TWriter& w) { w.WriteSingle(1.5f); }, "0F0000C03F"},
      {"currency 1.5", [](TWriter& w) { w.WriteCurrency(Currency::FromRaw(15000)); }, "10983A000000000000"},
      {"date 1.0", [](TWriter& w) { w.WriteDate(1.0); }, "11000000000000F03F"},
      {"True", [](TWriter& w) { w.WriteBoolean(true); }, "09"},
      {"False", [](TWriter& w) { w.WriteBoolean(false); }, "08"},
      {"identifier", [](TWriter& w) { w.WriteIdent("fxRed"); }, "07056678526564"},
      {"nil", [](TWriter& w) { w.WriteIdent("nil"); }, "0D"},
      {"Null", [](TWriter& w) { w.WriteIdent("NULL"); }, "00"},
      {"true as identifier", [](TWriter& w) { w.WriteIdent("true"); }, "09"},
      {"wide string", [](TWriter& w) { w.WriteWideString(WideString(u"A合")); }, "120200000041000854"},
      {"set", [](TWriter& w) { w.WriteSet(EnumInfo<TFxStyle>(), 5); }, "0B066673426F6C640B6673556E6465726C696E6500"},
      {"empty list", [](TWriter& w) { w.WriteListBegin(); w.WriteListEnd(); }, "0100"},
      {"binary", [](TWriter& w) { w.WriteBinary("\x01\xFF", 2); }, "0A0200000001FF"},
      {"char", [](TWriter& w) { w.WriteChar('x'); }, "060178"},
      {"signature", [](TWriter& w) { w.WriteSignature(); }, "54504630"},
      {"prefix with position", [](TWriter& w) { w.WritePrefix(TFilerFlags{ffInline, ffChildPos}, 3); }, "F60203"},
      {"no prefix without flags", [](TWriter& w) { w.WritePrefix(TFilerFlags{}, 3); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Written(c.write), c.hex);
  }
}

TEST(BinaryValues, ExtendedCodecIsExactForEveryDouble) {
  const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 123456.789, 1e300, -1e-300,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          45000.5, 9007199254740993.0};
  for (double d : cases) {
    SCOPED_TRACE(d);
    Byte b[10];
    ExtendedToBytes(d, b);
    double back = static_cast<double>(BytesToExtended(b));
    // Compared as bytes because -0.0 == 0.0 holds, so an equality test would not notice a lost
    // sign.
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << back;
  }
  Byte b[10];
  // NaN is kept out of the table and tested only with isnan, since here its exact bits are not
  // required to come back.
  ExtendedToBytes(std::numeric_limits<double>::quiet_NaN(), b);
  EXPECT_TRUE(std::isnan(BytesToExtended(b)));
  // The smallest double is a normal 80-bit number: exponent 16383 - 1074, integer bit set.
  ExtendedToBytes(std::numeric_limits<double>::denorm_min(), b);
  EXPECT_EQ(b[7], 0x80);
  // The last two bytes hold the sign and exponent, low byte first. 16383 - 1074 is 15309, or
  // 0x3BCD, so b[8] is CD and b[9] is 3B, with the sign bit clear.
  EXPECT_EQ(b[8] | (b[9] << 8), 16383 - 1074);
  // Values beyond a double keep their 64-bit mantissa on the way through.
  Extended third = 1.0L / 3;
  // The division is done in Extended, so where that type has 64 mantissa bits the value carries
  // more than the 53 of a double. A codec that went through double would drop them and fail the
  // comparison below.
  ExtendedToBytes(third, b);
  if (std::numeric_limits<Extended>::digits >= 64) {
    EXPECT_EQ(BytesToExtended(b), third);
  }
}

// The ten bytes of the format against the value they stand for, both ways where a writer can
// produce them, and the readings of encodings no arithmetic produces.
TEST(BinaryValues, ExtendedCodecMatchesTheFormatBytes) {
  // Lays out ten bytes as the stream has them: the mantissa low byte first, then the sign and
  // exponent word. Mantissa A000000000000000 with C000 gives seven zero bytes, then A0 00 C0,
  // which is -2.5.
  auto bytes = [](std::uint64_t mant, unsigned se) {
    std::array<Byte, 10> b{};
    for (int i = 0; i < 8; ++i) b[std::size_t(i)] = Byte(mant >> (8 * i));
    b[8] = Byte(se);
    b[9] = Byte(se >> 8);
    return b;
  };
  // A row with written false is only read, because the writer would give its value other bytes.
  // The unnormal row has mantissa 2^62 and exponent 0x4000, so 2^62 * 2^(16384 - 16383 - 63) is 1,
  // while 1 itself is written as mantissa 2^63 with 0x3FFF.
  struct Case { const char* name; std::uint64_t mant; unsigned se; Extended value; bool written; };
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const Case cases[] = {
      {"one", 0x8000000000000000ull, 0x3FFF, 1.0L, true},
      {"minus two and a half", 0xA000000000000000ull, 0xC000, -2.5L, true},
      {"zero", 0, 0, 0.0L, true},
      {"minus zero", 0, 0x8000, -0.0L, true},
      {"infinity", 0x8000000000000000ull, 0x7FFF, inf, true},
      {"minus infinity", 0x8000000000000000ull, 0xFFFF, -inf, true},
      {"smallest subnormal", 1, 0, std::ldexp(1.0L, -16445), true},
      {"largest subnormal", 0x7FFFFFFFFFFFFFFFull, 0, std::ldexp(Extended(0x7FFFFFFFFFFFFFFFull), -16445), true},
      {"largest", 0xFFFFFFFFFFFFFFFFull, 0x7FFE, std::numeric_limits<Extended>::max(), true},
      // No writer makes these; they read as their mantissa times their exponent's power.
      {"unnormal", 0x4000000000000000ull, 0x4000, 1.0L, false},
      {"pseudo-denormal", 0x8000000000000000ull, 0, std::ldexp(1.0L, -16382), false},
      {"pseudo-infinity", 0, 0x7FFF, inf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = bytes(c.mant, c.se);
    const Extended back = BytesToExtended(b.data());
    EXPECT_EQ(back, c.value);
    // The equality above takes 0.0 and -0.0 as the same, so the sign of the zero rows is checked
    // here.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    if (c.written) {
      std::array<Byte, 10> out{};
      ExtendedToBytes(c.value, out.data());
      EXPECT_EQ(out, b);
    }
  }
  // Every NaN is written as the one quiet NaN, whatever its payload; a NaN's bytes read as a NaN.
  for (Extended nan : {std::numeric_limits<Extended>::quiet_NaN(), std::nanl("7"), -std::nanl("")}) {
    std::array<Byte, 10> out{};
    ExtendedToBytes(nan, out.data());
    // The sign survives although the payload does not: nanl("7") loses its 7 and ends in 7FFF, and
    // a negative NaN ends in FFFF.
    EXPECT_EQ(out, bytes(0xC000000000000000ull, std::signbit(nan) ? 0xFFFF : 0x7FFF));
  }
  // With exponent 7FFF, any bit set in the low 63 of the mantissa makes a NaN, whether or not the
  // top bit is set. The infinity rows above have those 63 bits clear.
  EXPECT_TRUE(std::isnan(BytesToExtended(bytes(0xC000000000000123ull, 0x7FFF).data())));
  EXPECT_TRUE(std::isnan(BytesToExtended(bytes(0x4000000000000000ull, 0x7FFF).data())));
  // Normal numbers from mantissas and exponents across the range: bytes and value agree both ways.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 2000; ++i) {
    // A fixed seed and plain wrapping arithmetic give the same 2000 numbers on every run, so the
    // index printed on a failure leads back to the same case.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t mant = seed | 0x8000000000000000ull;
    // The remainder runs from 0 to 0x7FFD, so the exponent stays within 1 to 0x7FFE. That keeps
    // out 0, used by zero and subnormals, and 0x7FFF, used by infinities and NaNs; the top bit
    // forced into mant makes each number normal.
    const unsigned exp = 1 + unsigned(seed >> 11) % 0x7FFE;
    const unsigned se = exp | ((seed & 2) ? 0x8000u : 0u);
    // The mantissa is taken as a whole number, so the power is lowered by 63 as well as by the
    // bias 16383. Mantissa 2^63 with exponent 0x3FFF gives 2^63 * 2^-63, which is 1.
    const Extended v = (se & 0x8000 ? -1 : 1) * std::ldexp(Extended(mant), int(exp) - 16383 - 63);
    if (std::isinf(v) || v == 0) continue;  // where long double is narrower than the format
    std::array<Byte, 10> out{};
    ExtendedToBytes(v, out.data());
    ASSERT_EQ(out, bytes(mant, se)) << i;
    ASSERT_EQ(BytesToExtended(out.data()), v) << i;
  }
}

// Left and Top are left out when zero, while the three lists are written even when empty, each as
// its name and 0100. Left 1000 is 03E803 and Top -5 is 02FB.
TEST(BinaryValues, DefinedPropertiesOfANewReportMatchTheFileFormat) {
  struct Case { const char* name; int left, top; const char* hex; };
  const Case cases[] = {
      {"no position", 0, 0, "0844617461736574730100095661726961626C65730100055374796C650100"},
      {"left only", 100, 0, "044C65667402640844617461736574730100095661726961626C65730100055374796C650100"},
      {"both halves", 1000, -5, "044C65667403E80303546F7002FB0844617461736574730100095661726961626C65730100055374796C650100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFxPropData report;
    report.Left = c.left;
    report.Top = c.top;
    TMemoryStream m;
    TWriter w(&m);
    w.WriteProperties(&report);
    EXPECT_EQ(Hex(m), c.hex);

    // Read back record by record until the data ends, as the report file reader does.
    TFxPropData copy;
    // Starts with an entry so that reading the empty list has something to remove; on a new object
    // the check for emptiness would pass even if the record were ignored.
    copy.Datasets = {"stale"};
    m.SetPosition(0);
    // The bytes end with the last list and no closing 00 follows, so only the position can tell
    // the loop to stop.
    TReader r(&m);
    while (r.Position() < m.Size()) r.ReadProperty(&copy);
    EXPECT_EQ(copy.Left, c.left);
    EXPECT_EQ(copy.Top, c.top);
    EXPECT_TRUE(copy.Datasets.empty());
  }
}

TEST(BinaryValues, VariantsRoundTrip) {
  const Variant cases[] = {Variant(), Null(), Variant(7), Variant(Int64(1) << 40), Variant(2.25),
                           Variant("abc"), Variant("合同"), Variant(true), Variant(Currency::FromRaw(12345)),
                           Variant::FromDate(45000.25), Variant(1.5f), VarArrayOf({Variant(1), Variant("x")})};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Variant& v = cases[i];
    SCOPED_TRACE(i);
    TMemoryStream m;
    TWriter w(&m);
    w.WriteVariant(v);
    m.SetPosition(0);
    TReader r(&m);
    Variant back = r.ReadVariant();
    EXPECT_EQ(r.Position(), m.Size());
    // Arrays are checked by shape and content: a high bound of 1 means two elements counted from
    // 0, and element 1 is the "x".
    if (VarIsArray(v)) {
      ASSERT_TRUE(VarIsArray(back));
      EXPECT_EQ(VarArrayHighBound(back, 1), 1);
      EXPECT_EQ(VarToStr(back.GetElement({1})), "x");
      continue;
    }
    // The type is compared as well as the value, so a single that came back as a double would fail
    // even though 1.5 is the same number in both.
    EXPECT_EQ(VarType(back), VarType(v));
    EXPECT_TRUE(VarSameValue(back, v));
  }
}

TEST(BinaryValues, SkipValuePassesOverEveryKind) {
  const std::function<void(TWriter&)> values[] = {
      [](TWriter& w) { w.WriteInteger(5); },
      [](TWriter& w) { w.WriteInteger(Int64(1) << 50); },
      [](TWriter& w) { w.WriteFloat(2.5); },
      [](TWriter& w) { w.WriteSingle(2.5f); },
      [](TWriter& w) { w.WriteCurrency(Currency(3)); },
      [](TWriter& w) { w.WriteDate(3.5); },
      [](TWriter& w) { w.WriteString(String(300, 'x')); },
      [](TWriter& w) { w.WriteString("合同"); },
      [](TWriter& w) { w.WriteWideString(String("宽")); },
      [](TWriter& w) { w.WriteIdent("Something"); },
      [](TWriter& w) { w.WriteIdent("nil"); },
      [](TWriter& w) { w.WriteBoolean(true); },
      [](TWriter& w) { w.WriteSet(EnumInfo<TFxStyle>(), 7); },
      [](TWriter& w) { w.WriteBinary("abc", 3); },
      [](TWriter& w) { w.WriteListBegin(); w.WriteInteger(1); w.WriteListBegin(); w.WriteListEnd(); w.WriteListEnd(); },
      [](TWriter& w) {
        TFxEdit e(nullptr);
        // Two items, one left as created and one with a title, so the skip has to pass an item
        // without changes as well as one with a property.
        e.Columns()->Add();
        static_cast<TFxItem*>(e.Columns()->Add())->SetTitle("t");
        w.WriteCollection(e.Columns());
      },
  };
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    TMemoryStream m;
    TWriter w(&m);
    values[i](w);
    // A marker behind the value. If SkipValue stopped early or went too far, for instance by
    // taking the end of the inner list for the end of the outer one, the next read would not give
    // 4242.
    w.WriteInteger(4242);
    m.SetPosition(0);
    TReader r(&m);
    r.SkipValue();
    EXPECT_EQ(r.ReadInteger(), 4242);
  }
}

TEST(BinaryValues, WrongKindsAndDamageAreReadErrors) {
  struct Case { const char* name; const char* hex; std::function<void(TReader&)> read; const char* text; };
  const Case cases[] = {
      {"string for an integer", "060178", [](TReader& r) { r.ReadInteger(); }, "应为整数，却是字符串"},
      {"integer for a string", "0201", [](TReader& r) { r.ReadString(); }, "应为字符串，却是整数"},
      {"int64 beyond Integer", "130000008000000000", [](TReader& r) { r.ReadInteger(); }, "整数值超出范围"},
      {"unknown value type", "3F", [](TReader& r) { r.ReadValue(); }, "未知的值类型 63"},
      {"bad signature", "54504631", [](TReader& r) { r.ReadSignature(); }, "流格式无效"},
      {"string past the end", "0C10000000414243", [](TReader& r) { r.ReadString(); }, "读取流时出错"},
      {"short integer", "04E803", [](TReader& r) { r.ReadInteger(); }, "读取流时出错"},
      {"two characters for one", "06026162", [](TReader& r) { r.ReadChar(); }, "无效的字符值“ab”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream m;
    LoadHex(m, c.hex);
    TReader r(&m);
    try {
      c.read(r);
      // Reached only when the read raised nothing. Just EReadError is caught, so an exception of
      // another kind also fails the test.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      // The expected text need only be part of the message. In the two cut-off rows the stream
      // promises more than it has: a count of 16 with three bytes behind it, and a four-byte
      // integer with two.
      EXPECT_NE(e.Message().find(c.text), String::npos) << e.Message();
    }
  }
}

TEST(ComponentRecords, RootRecordByteForByte) {
  TFxTimer timer(nullptr);
  timer.SetName("Timer1");
  timer.SetInterval(500);
  timer.SetTag(-1);
  TMemoryStream m;
  WriteComponentToBinary(&timer, &m);
  // TPF0, class, name, Tag (base class first), Interval, end of properties, end of children.
  EXPECT_EQ(Hex(m), "54504630" "0854467854696D6572" "0654696D657231" "03546167" "02FF"
                    "08496E74657276616C" "03F401" "00" "00");
  m.SetPosition(0);
  // With no root passed in, the reader creates the object from the class name in the stream, and
  // the test has to delete it.
  auto* back = dynamic_cast<TFxTimer*>(ReadComponentFromBinary(nullptr, &m));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Name(), "Timer1");
  EXPECT_EQ(back->Interval(), 500);
  EXPECT_EQ(back->Tag(), -1);
  delete back;
}

TEST(ComponentRecords, BinaryRoundTripRebuildsTheTree) {
  RegisterFxColors();
  std::unique_ptr<TFxForm> f(BuildFxForm());
  TMemoryStream first;
  WriteComponentToBinary(f.get(), &first);
  first.SetPosition(0);
  std::unique_ptr<TFxForm> g(dynamic_cast<TFxForm*>(ReadComponentFromBinary(nullptr, &first)));
  ASSERT_TRUE(g);
  ASSERT_TRUE(g->Edit1 && g->Panel1 && g->Timer1);
  TFxEdit* e = g->Edit1;
  EXPECT_EQ(g->Caption(), "合同管理");
  EXPECT_EQ(e->ParentComponent(), g->Panel1);
  EXPECT_EQ(e->Big(), Int64(1) << 40);
  EXPECT_EQ(e->Ratio(), 0.1);
  EXPECT_EQ(e->Scale(), 1.5f);
  EXPECT_EQ(e->Stamp(), 45000.5);
  EXPECT_EQ(e->Accel(), 'x');
  EXPECT_TRUE(e->Options().Empty());
  EXPECT_EQ(e->Font()->Style(), (TFxStyles{fsBold, fsItalic}));
  EXPECT_EQ(e->Lines()->Text(), "a\r\n\r\n合同\r\n");
  ASSERT_EQ(e->Columns()->Count(), 2);
  EXPECT_EQ(e->Columns()->Item(0)->Title(), "Code");
  EXPECT_FALSE(e->Columns()->Item(1)->Visible());
  EXPECT_EQ(e->Picture, (TBytes{1, 2, 0xFF}));
  EXPECT_EQ(e->Extra, (std::vector<int>{1, 1000, -70000}));
  // The reference must lead to the copy's own Edit2. Pointing at the original form's control would
  // leave it dangling once that form is gone.
  EXPECT_EQ(e->Buddy(), g->FindComponent("Edit2"));
  int v = 1;
  // The handler adds 100 to the variable it is given, so 1 becoming 101 proves that the event is
  // connected; the target checked next must be the copy, not the form it was written from.
  e->OnChange(e, v);
  EXPECT_EQ(v, 101);
  EXPECT_EQ(e->OnChange.Target(), g.get());

  // Writing the copy gives the same bytes.
  TMemoryStream second;
  WriteComponentToBinary(g.get(), &second);
  // Equal bytes also cover the streamed properties that are not checked one by one above.
  EXPECT_EQ(Hex(second), Hex(first));
}

TEST(ComponentRecords, EveryTruncationFailsCleanly) {
  RegisterFxColors();
  std::unique_ptr<TFxForm> f(BuildFxForm());
  TMemoryStream full;
  WriteComponentToBinary(f.get(), &full);
  // Taken after the source form is built, so its objects are part of the count that every failed
  // read must return to.
  const int live = FxLive();
  // Runs from no bytes at all to one byte short of the full record, so even a stream lacking only
  // its last end mark must raise an error.
  for (Int64 n = 0; n < full.Size(); ++n) {
    SCOPED_TRACE(n);
    TMemoryStream cut;
    cut.WriteBuffer(full.Memory(), n);
    cut.SetPosition(0);
    EXPECT_THROW(ReadComponentFromBinary(nullptr, &cut), EFilerError);
    // Compared before this pass creates its own root. The count after the loop is taken when the
    // last root has been destroyed, and so covers the reads into a root as well.
    EXPECT_EQ(FxLive(), live);

    // Into a root the caller owns: the root survives, empty and no longer loading.
    TFxForm root(nullptr);
    // The failed read above moved the position, and the second attempt must see the same bytes
    // from the start.
    cut.SetPosition(0);
    EXPECT_THROW(ReadComponentFromBinary(&root, &cut), EFilerError);
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_EQ(root.Edit1, nullptr);
    EXPECT_EQ(root.Panel1, nullptr);
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
  }
  EXPECT_EQ(FxLive(), live);
}

TEST(ComponentRecords, DamagedBytesNeverCrashOrLeak) {
  RegisterFxColors();
  std::unique_ptr<TFxForm> f(BuildFxForm());
  TMemoryStream full;
  WriteComponentToBinary(f.get(), &full);
  const int live = FxLive();
  int failures = 0;
  for (Int64 i = 0; i < full.Size(); ++i) {
    for (Byte b : {Byte(0x00), Byte(0x01), Byte(0x0E), Byte(0x7F), Byte(0xF3), Byte(0xFF)}) {
      TMemoryStream bad;
      bad.WriteBuffer(full.Memory(), full.Size());
      // The change goes into a new copy each time, so damage never adds up and a failure points to
      // one byte and one value.
      static_cast<Byte*>(bad.Memory())[i] = b;
      bad.SetPosition(0);
      try {
        // Altered bytes may still form a valid record, for example when the new value equals the
        // old or falls inside a text. The component is then returned and must be deleted for the
        // count below to match.
        delete ReadComponentFromBinary(nullptr, &bad);
      } catch (const EFilerError&) {
        ++failures;
      }
      ASSERT_EQ(FxLive(), live) << "byte " << i << " set to " << int(b);
      // The same damaged bytes go through the conversion to text, which may succeed or raise
      // EFilerError; both outcomes are accepted.
      bad.SetPosition(0);
      TMemoryStream text;
      try {
        ObjectBinaryToText(&bad, &text);
      } catch (const EFilerError&) {
      }
    }
  }
  // Guards against a loop that proves nothing: at least one of the changes must have been refused.
  EXPECT_GT(failures, 0);
}

TEST(ComponentRecords, ReaderEventsCanSteerTheRead) {
  RegisterFxColors();
  std::unique_ptr<TFxForm> f(BuildFxForm());
  TMemoryStream m;
  WriteComponentToBinary(f.get(), &m);

  // The timer's class is withheld, names get a prefix and references follow the rename.
  m.SetPosition(0);
  TReader r(&m);
  std::vector<String> errors;
  r.OnFindComponentClass = [](TReader*, const String& name, TClass& cls) {
    if (name == "TFxTimer") cls = nullptr;
  };
  r.OnSetName = [](TReader*, TComponent*, String& name) { name = "X" + name; };
  // References need the same prefix as the names. Without it Buddy would still ask for Edit2,
  // while the component is now called XEdit2.
  r.OnReferenceName = [](TReader*, String& name) { name = "X" + name; };
  r.OnError = [&](TReader*, const String& msg, bool& handled) {
    errors.push_back(msg);
    // Marking the error as handled lets the read go on past the timer, so the rest of the form is
    // still built and can be checked.
    handled = true;
  };
  std::unique_ptr<TComponent> g(r.ReadRootComponent(nullptr));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Name(), "XFxMain");
  ASSERT_EQ(errors.size(), 1u);  // the timer's class was withheld: the record is skipped
  EXPECT_NE(errors[0].find("找不到类 TFxTimer"), String::npos) << errors[0];
  auto* e1 = dynamic_cast<TFxEdit*>(g->FindComponent("XEdit1"));
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(e1->Buddy(), g->FindComponent("XEdit2"));
  EXPECT_EQ(g->FindComponent("XTimer1"), nullptr);
  EXPECT_EQ(static_cast<TFxForm*>(g.get())->Edit1, nullptr);  // the field is named Edit1, not XEdit1
}

TEST(ComponentRecords, GbkReaderOptionDecodesAnsiStrings) {
  TMemoryStream m;
  TWriter w(&m);
  w.SetGbkStrings(true);
  w.WriteString("合同");
  // 300 letters and one two-byte character make 302 bytes, more than a one-byte length can hold,
  // so the option is tested on the long form as well as the short one.
  w.WriteString(String(300, 'a') + "合");
  m.SetPosition(0);
  TReader r(&m);
  r.SetGbkStrings(true);
  EXPECT_EQ(r.ReadString(), "合同");
  EXPECT_EQ(r.ReadString(), String(300, 'a') + "合");
}

// A GBK string holding a byte no GBK character has reads with that byte as the stray byte it
// is ($DC00 + the byte), the characters about it whole, and is written back as its bytes: D6 D0
// is 中 and CE C4 文, worked out by hand from GBK's table.
TEST(ComponentRecords, GbkReaderOptionHoldsAByteItCannotReadAsAStrayByte) {
  struct TCase {
    String Hex;  // a short string of the bytes
    String Text;
  };
  // The rows place the unreadable byte between two characters, after one, and alone. The last is
  // the first half of a two-byte character with nothing behind it: 0xDC00 + 0xD6 is 0xDCD6.
  const TCase cases[] = {
      {"0605D6D0FFCEC4", "中" + Chr(0xDCFF) + "文"},
      {"0603D6D080", "中" + Chr(0xDC80)},
      {"0601D6", Chr(0xDCD6)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Hex);
    TMemoryStream m;
    LoadHex(m, c.Hex);
    TReader r(&m);
    r.SetGbkStrings(true);
    const String text = r.ReadString();
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(Written([&](TWriter& w) { w.WriteString(text); }, true), c.Hex);
  }
}

// ================================================================ WideString properties

// A component whose texts are held as UTF-16, as a wide-string property of a stored form is.
class TFxNote : public TComponent {
  KELM_CLASS(TFxNote, TComponent)
public:
  using TComponent::TComponent;
  const WideString& Text() const { return FText; }
  void SetText(const WideString& v) { FText = v; }
  const WideString& Hint() const { return FHint; }
  void SetHint(const WideString& v) { FHint = v; }

private:
  WideString FText;
  // Must stay the same text as the default declared for Hint below. A property at its default is
  // not written, so an object read back has only this initial value; if the two differed, the text
  // would change on a round trip.
  WideString FHint = u"无";
};

KELM_PUBLISH(TFxNote) {
  b.Prop("Text", &TFxNote::Text, &TFxNote::SetText);
  b.Prop("Hint", &TFxNote::Hint, &TFxNote::SetHint).Default(u"无");
}

TEST(WideStringProperties, ByNameTheyReadAndTakeUtf8) {
  TFxNote n(nullptr);
  // Asked for in lower case although published as "Text": the lookup ignores case.
  const TPropInfo* p = GetPropInfo(&n, "text");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, tkWString);
  EXPECT_EQ(p->TypeName, "WideString");
  // A character outside the basic plane takes two UTF-16 units and must survive both ways.
  SetStrProp(&n, "Text", "合同 A\xF0\xA0\x80\x80");
  // The four bytes F0 A0 80 80 are the one character U+20000, held in UTF-16 as the pair D840
  // DC00.
  EXPECT_EQ(n.Text(), WideString(u"合同 A\U00020000"));
  EXPECT_EQ(GetStrProp(&n, "Text"), "合同 A\xF0\xA0\x80\x80");
  SetPropValue(&n, "Text", Variant(String("付款")));
  EXPECT_EQ(n.Text(), WideString(u"付款"));
  EXPECT_EQ(VarToStr(GetPropValue(&n, "Text")), "付款");
  // The declared default is compared in the same encoding.
  EXPECT_TRUE(GetPropInfo(&n, "Hint")->IsDefault(&n));
  n.SetHint(u"有");
  EXPECT_FALSE(GetPropInfo(&n, "Hint")->IsDefault(&n));
}

TEST(WideStringProperties, StreamAsWideStringsAndReadBack) {
  TFxNote n(nullptr);
  n.SetName("Note1");
  n.SetText(u"A合");
  TMemoryStream m;
  WriteComponentToBinary(&n, &m);
  // Hint keeps its default and is left out; Text is tag 0x12, a unit count and UTF-16LE.
  EXPECT_EQ(Hex(m), "54504630" "075446784E6F7465" "054E6F746531" "0454657874" "12020000004100" "0854" "00" "00");
  m.SetPosition(0);
  std::unique_ptr<TComponent> back(ReadComponentFromBinary(nullptr, &m));
  auto* b = dynamic_cast<TFxNote*>(back.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), WideString(u"A合"));
  // Nothing in the stream set this; it comes from the member's initial value.
  EXPECT_EQ(b->Hint(), WideString(u"无"));

  // Moves Hint off its default so that the text form has to carry it, and both properties are
  // tested on the way back.
  n.SetHint(u"提示");
  std::unique_ptr<TComponent> viaText(ReadComponentFromText(nullptr, WriteComponentToText(&n), "note.txt"));
  auto* t = dynamic_cast<TFxNote*>(viaText.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text(), WideString(u"A合"));
  EXPECT_EQ(t->Hint(), WideString(u"提示"));
}
