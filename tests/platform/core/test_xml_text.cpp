// Attribute values of the XML texts: escaping, and character references decoded to UTF-8,
// alike whether a value is decoded on its own or read from a file through the element tree.
// The cases of the script engine's tree (which decodes &quot; alone), of the report engine's
// (which decodes the five named entities) and of the older engine's export stand in one table.
#include "core/Exceptions.h"
#include "core/Streams.h"
#include "core/XmlTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The value of attribute v of the document's one element, as the tree reads it from a file.
String ReadAttr(const String& Escaped, TXmlNamedEntities Named) {
  TStringStream s("<?xml version=\"1.0\"?><r v=\"" + Escaped + "\"/>");
  TXmlReader reader(&s);
  TXmlItem root;
  reader.ReadHeader();
  reader.ReadTree(&root);
  return root.AttrValue("v", Named);
}

// A value set on an element, written and read back as the tree writes and reads files.
String WrittenAndRead(const String& Value, TXmlNamedEntities Named) {
  TXmlItem root;
  root.SetName("r");
  root.SetAttrValue("v", Value);
  TStringStream s;
  TXmlWriter writer(&s);
  writer.WriteHeader("<?xml version=\"1.0\"?>");
  writer.WriteTree(&root);
  s.SetPosition(0);
  TXmlReader reader(&s);
  TXmlItem back;
  reader.ReadHeader();
  reader.ReadTree(&back);
  return back.AttrValue("v", Named);
}

}  // namespace

TEST(XmlText, EscapingWritesCharacterReferencesForTheSixCharacters) {
  struct Case {
    const char* Value;
    const char* Escaped;
  } cases[] = {
      {"plain 中文", "plain 中文"},
      {"a<b & \"c\">", "a&#60;b &#38; &#34;c&#34;&#62;"},
      {"a<b & \"c\"", "a&#60;b &#38; &#34;c&#34;"},
      {"\r\n", "&#13;&#10;"},
      {"\r\n>", "&#13;&#10;&#62;"},
      {"x\r\ny>", "x&#13;&#10;y&#62;"},
      {"a\"b<c>d&e\r\nf", "a&#34;b&#60;c&#62;d&#38;e&#13;&#10;f"},
      {"&#65;", "&#38;#65;"},  // an entity written as text stays text
      {"&quot;", "&#38;quot;"},
      {"\t'", "\t'"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlEscapeText(c.Value), c.Escaped) << c.Value;
    TXmlItem item;
    item.SetAttrValue("v", c.Value);
    EXPECT_EQ(item.Text(), String("v=\"") + c.Escaped + "\"") << c.Value;
  }
}

TEST(XmlText, CharacterReferencesBecomeTheirCharacterInUtf8) {
  // As it stands in a file; as the script's tree reads it (&quot; alone decoded); as the
  // report's reads it (the five named entities decoded).
  struct Case {
    const char* Escaped;
    const char* QuotOnly;
    const char* All;
  } cases[] = {
      {"&#65;", "A", "A"},
      {"&#65;&#x42;&#X43;", "ABC", "ABC"},
      {"&#65;&#10;", "A\n", "A\n"},
      {"a&#34;b", "a\"b", "a\"b"},
      {"a&#34;b&#38;c", "a\"b&c", "a\"b&c"},
      {"&#20013;", "中", "中"},
      {"&#x4E2D;", "中", "中"},
      {"&#20013;&#x4E2D;", "中中", "中中"},
      {"&#233;t&#xE9;", "été", "été"},  // above 127: two bytes each, not the byte E9
      {"&#300;", "\xC4\xAC", "\xC4\xAC"},  // the code's character, not its low byte
      {"&#8364;", "€", "€"},
      {"&#x20AC;", "€", "€"},
      {"&#x1F600;", "😀", "😀"},
      {"&#128512;", "😀", "😀"},
      // A code that names no character (0, a surrogate, beyond U+10FFFF) becomes U+FFFD.
      {"&#0;", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"&#55296;|&#xD800;|&#1114112;", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD", "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
      {"&quot;&amp;&lt;&gt;&apos;", "\"&amp;&lt;&gt;&apos;", "\"&<>'"},
      {"&amp;&lt;&gt;&apos;&quot;", "&amp;&lt;&gt;&apos;\"", "&<>'\""},
      {"&#20013;&amp;", "中&amp;", "中&"},
      {"&#38;#65;", "&#65;", "&#65;"},  // a decoded '&' starts nothing
      {"&#38;quot;", "&quot;", "&quot;"},
      {"x&#3", "x&#3", "x&#3"},  // no ';': text
      {"&#65", "&#65", "&#65"},
      {"a&", "a&", "a&"},
      {"&bogus;", "&bogus;", "&bogus;"},
      {"a & b &bogus;", "a & b &bogus;", "a & b &bogus;"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Escaped);
    EXPECT_EQ(XmlUnescapeText(c.Escaped, xneQuotOnly), c.QuotOnly);
    EXPECT_EQ(XmlUnescapeText(c.Escaped, xneAll), c.All);
    EXPECT_EQ(ReadAttr(c.Escaped, xneQuotOnly), c.QuotOnly);
    EXPECT_EQ(ReadAttr(c.Escaped, xneAll), c.All);
  }
}

TEST(XmlText, AReferenceWithoutANumberIsAConversionError) {
  for (const char* bad : {"&#zz;", "&#ab;", "&#;", "&#x;", "&#99999999999;", "ok&#1x;"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(XmlUnescapeText(bad, xneAll), EConvertError);
    EXPECT_THROW(XmlUnescapeText(bad, xneQuotOnly), EConvertError);
    EXPECT_THROW(ReadAttr(bad, xneQuotOnly), EConvertError);
  }
}

TEST(XmlText, EveryValueSurvivesEscapingAndDecoding) {
  for (const char* v : {"&#65;", "&quot;", "a&b", "a&amp;b", "&#", "&", "x&#34", "<&lt;>", "\"\"", "中&#20013;",
                        "line\r\nbreak <tag>", "€", "中文 & &#8364; &amp;"}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(XmlUnescapeText(XmlEscapeText(v), xneQuotOnly), v);
    EXPECT_EQ(XmlUnescapeText(XmlEscapeText(v), xneAll), v);
    EXPECT_EQ(WrittenAndRead(v, xneQuotOnly), v);
    EXPECT_EQ(WrittenAndRead(v, xneAll), v);
  }
}

// Binary values' bytes written as digits: the C library's upper-case pairs, from every start
// and for every length up to past two of the widest steps, and nothing written past them.
TEST(XmlText, BytesAreWrittenAsTheirUpperCaseDigits) {
  std::vector<Byte> bytes(256 + 40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<Byte>(i * 11 + 5);
  String expected;
  for (Byte b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", b);
    expected += two;
  }
  String whole;
  AppendXmlHex(whole, bytes.data(), bytes.size());
  EXPECT_EQ(whole, expected);
  for (std::size_t from = 0; from < 17; ++from)
    for (std::size_t count = 0; count <= 40; ++count) {
      String out(2 * count + 1, '#');
      char* end = EncodeXmlHex(bytes.data() + from, count, out.data());
      EXPECT_EQ(end, out.data() + 2 * count) << from << " " << count;
      EXPECT_EQ(out, expected.substr(2 * from, 2 * count) + "#") << from << " " << count;
    }
}

// Binary values' digits decoded: every byte from its two digits written by the C library, in
// either case, from every start and for every length up to past two of the widest steps, so
// each step and the pairs left after it are crossed; and a character that is no digit refused
// wherever it stands.
TEST(XmlText, HexDigitsDecodeToTheirBytesAndAnythingElseIsRefused) {
  std::vector<Byte> bytes(256 + 40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<Byte>(i * 7 + 3);
  for (const char* format : {"%02X", "%02x"}) {
    SCOPED_TRACE(format);
    String digits;
    for (Byte b : bytes) {
      char two[3];
      std::snprintf(two, sizeof two, format, b);
      digits += two;
    }
    std::vector<Byte> out(bytes.size());
    ASSERT_TRUE(DecodeXmlHex(digits.data(), bytes.size(), out.data()));
    EXPECT_EQ(out, bytes);
    for (std::size_t from = 0; from < 9; ++from)
      for (std::size_t count = 0; count <= 40; ++count) {
        std::vector<Byte> part(count + 1, 0xEE);
        ASSERT_TRUE(DecodeXmlHex(digits.data() + 2 * from, count, part.data())) << from << " " << count;
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(count), bytes.begin() + static_cast<std::ptrdiff_t>(from)))
            << from << " " << count;
        EXPECT_EQ(part[count], 0xEE) << "written past the end: " << from << " " << count;
      }
  }
  // Each character just outside the digits' and letters' ranges, a blank, a control character
  // and a byte of a multi-byte character, at every place of a run crossing every step.
  const String good = "0123456789ABCDEFabcdef0123456789abcdefABCDEF0123456789ABCDEF0123456789012345";
  for (char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\x10', '\xE4'})
    for (std::size_t at = 0; at < good.size(); ++at) {
      String digits = good;
      digits[at] = bad;
      std::vector<Byte> out(good.size() / 2);
      EXPECT_FALSE(DecodeXmlHex(digits.data(), out.size(), out.data())) << int(static_cast<unsigned char>(bad)) << " at " << at;
    }
}
