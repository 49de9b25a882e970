// Attribute values of the XML texts: escaping, and character references decoded to UTF-8.
#include "core/Exceptions.h"
#include "core/XmlText.h"

#include <gtest/gtest.h>

TEST(XmlText, EscapingWritesCharacterReferencesForTheSixCharacters) {
  struct Case {
    const char* Value;
    const char* Escaped;
  } cases[] = {
      {"plain 中文", "plain 中文"},
      {"a<b & \"c\">", "a&#60;b &#38; &#34;c&#34;&#62;"},
      {"\r\n", "&#13;&#10;"},
      {"&#65;", "&#38;#65;"},  // an entity written as text stays text
      {"\t'", "\t'"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEscapeText(c.Value), c.Escaped) << c.Value;
}

TEST(XmlText, CharacterReferencesBecomeTheirCharacterInUtf8) {
  struct Case {
    const char* Escaped;
    TXmlNamedEntities Named;
    const char* Value;
  } cases[] = {
      {"&#65;&#x42;&#X43;", xneQuotOnly, "ABC"},
      {"&#8364;", xneQuotOnly, "€"},
      {"&#x20AC;", xneAll, "€"},
      {"&#x1F600;", xneQuotOnly, "😀"},
      {"&#128512;", xneAll, "😀"},
      {"&#233;", xneQuotOnly, "é"},  // above 127: two bytes, not the byte E9
      {"&#0;|&#xD800;|&#1114112;", xneAll, "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
      {"&quot;&amp;&lt;&gt;&apos;", xneQuotOnly, "\"&amp;&lt;&gt;&apos;"},
      {"&quot;&amp;&lt;&gt;&apos;", xneAll, "\"&<>'"},
      {"&#38;#65;", xneAll, "&#65;"},  // a decoded '&' starts nothing
      {"x&#3", xneAll, "x&#3"},          // no ';': text
      {"a & b &bogus;", xneAll, "a & b &bogus;"},
      {"", xneAll, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlUnescapeText(c.Escaped, c.Named), c.Value) << c.Escaped;
  for (const char* bad : {"&#zz;", "&#;", "&#x;", "&#99999999999;"})
    EXPECT_THROW(XmlUnescapeText(bad, xneAll), EConvertError) << bad;
}

TEST(XmlText, EveryValueSurvivesEscapingAndDecoding) {
  for (const char* v : {"&#65;", "&quot;", "a&b", "&#", "&", "<&lt;>", "\"\"", "中&#20013;", "line\r\nbreak", "€"}) {
    EXPECT_EQ(XmlUnescapeText(XmlEscapeText(v), xneQuotOnly), v) << v;
    EXPECT_EQ(XmlUnescapeText(XmlEscapeText(v), xneAll), v) << v;
  }
}
