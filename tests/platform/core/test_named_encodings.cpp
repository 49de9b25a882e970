// Files that name their encoding: their bytes read in it and written back in it by the one
// rule of the texts (core/StrUtils.h). What each reads as comes from Python's codecs, whose
// "surrogateescape" escapes a byte it cannot decode to U+DC00 + the byte: the stray byte's code.
#include "PythonCodec.h"
#include "core/NamedEncodings.h"
#include "core/StrUtils.h"
#include "core/XmlText.h"

#include <gtest/gtest.h>

namespace {

struct TNamed {
  const char* Declared;  // as a file names it
  const char* Python;    // the same encoding, as Python names it
};

// Bytes of every class: strays alone and in pairs, bytes that spell a held form, a GBK text, a
// GBK text that is UTF-8 too, Latin-1 text, an emoji, markup around them.
const char* const kBytes[] = {
    "\xE9", "caf\xE9", "\xC3\xA9", "\xC3|\xA9", "\xD6\x82", "\xED\xB3\x82", "\xED\xB3\xA9", "\xF0\x9F\x98\x80",
    "\xF0\x9F|\x98\x80", "\xD6\xD0\xCE\xC4", "\xC2\xBC", "\x80\xFF\x81", "a=\"\xB0\xA1\" &#65;", "",
};

}  // namespace

// Each file's bytes read in the encoding it names: Python's text, stray bytes where the
// encoding reads none; written back in it, the same bytes.
TEST(NamedEncodings, BytesReadInTheEncodingNamedAndWrittenBack) {
  const TNamed encodings[] = {
      {"UTF-8", "utf-8"}, {"utf8", "utf-8"}, {"GB18030", "gb18030"}, {"GBK", "gb18030"},
      {"gb2312", "gb18030"}, {"ISO-8859-1", "latin-1"}, {"windows-1252", "cp1252"},
  };
  String input;
  for (const TNamed& e : encodings)
    for (const char* b : kBytes) input += String(e.Python) + " " + (b[0] ? BytesHex(b) : String("-")) + "\n";
  const std::vector<String> python = PythonOutputLines(
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    codec, h = line.split()\n"
      "    b = b'' if h == '-' else bytes.fromhex(h)\n"
      "    print(b.decode(codec, 'surrogateescape').encode('utf-8', 'surrogatepass').hex() or '-')\n",
      input);
  ASSERT_EQ(python.size(), std::size(encodings) * std::size(kBytes));
  std::size_t k = 0;
  for (const TNamed& e : encodings)
    for (const char* b : kBytes) {
      SCOPED_TRACE(String(e.Declared) + " " + BytesHex(b));
      String text = "unchanged";
      ASSERT_TRUE(TryTextFromEncodedBytes(b, e.Declared, text));
      EXPECT_EQ(BytesHex(text), python[k++] == "-" ? String() : python[k - 1]);
      EXPECT_FALSE(HasRawStrayBytes(text));
      String bytes;
      ASSERT_TRUE(TryEncodedBytesFromText(text, e.Declared, bytes));
      EXPECT_EQ(BytesHex(bytes), BytesHex(b));
    }
}

// A name no converter knows changes nothing; a character the encoding lacks is written as the
// caller says ('?' unless told), a stray byte as the byte.
TEST(NamedEncodings, UnknownNamesAndCharactersTheEncodingLacks) {
  String text = "kept", bytes = "kept";
  EXPECT_FALSE(TryTextFromEncodedBytes("abc", "no-such-encoding", text));
  EXPECT_FALSE(TryEncodedBytesFromText("abc", "no-such-encoding", bytes));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(bytes, "kept");
  bytes.clear();
  ASSERT_TRUE(TryEncodedBytesFromText("é中" + Chr(0xDC81) + "x", "ISO-8859-1", bytes));
  EXPECT_EQ(BytesHex(bytes), BytesHex("\xE9?\x81x"));
  bytes.clear();
  ASSERT_TRUE(TryEncodedBytesFromText("a中b", "ISO-8859-1", bytes, [](String& Out, char32_t Code) {
    Out += "&#" + std::to_string(static_cast<unsigned>(Code)) + ";";
  }));
  EXPECT_EQ(bytes, "a&#20013;b");
}

// Markup read byte by byte stands where it stands only in an encoding that gives ASCII its own
// bytes.
TEST(NamedEncodings, AsciiCompatibleEncodings) {
  for (const char* name : {"UTF-8", "GBK", "GB18030", "ISO-8859-1", "windows-1252", "Big5", "EUC-JP"})
    EXPECT_TRUE(IsAsciiCompatibleEncoding(name)) << name;
  for (const char* name : {"UTF-16", "UTF-16LE", "UTF-32", "UTF-7", "no-such-encoding"})
    EXPECT_FALSE(IsAsciiCompatibleEncoding(name)) << name;
}

// The encoding an XML declaration names; a reference to a stray byte's code reads as that stray
// byte (U+DCE9 is 56553), any other surrogate as U+FFFD.
TEST(NamedEncodings, XmlDeclarationsAndReferencesToStrayBytes) {
  struct Case {
    const char* Text;
    const char* Encoding;
  };
  const Case cases[] = {
      {"version=\"1.0\" encoding=\"utf-8\"?", "utf-8"},
      {"version='1.0' encoding = 'GBK' ?", "GBK"},
      {"version=\"1.0\"?", ""},
      {"version=\"1.0\" xencoding=\"GBK\"?", ""},
      {"version=\"1.0\" encoding=\"GBK?", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlDeclaredEncoding(c.Text), c.Encoding) << c.Text;
  EXPECT_EQ(BytesHex(XmlUnescapeText("a&#56553;b&#xDCE9;", xneQuotOnly)), BytesHex("a\xED\xB3\xA9" "b\xED\xB3\xA9"));
  EXPECT_EQ(XmlUnescapeText("&#55296;&#56447;&#56576;", xneQuotOnly), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}
