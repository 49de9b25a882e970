#pragma once
// The classes of bytes every door that takes text from outside is tried with: a byte that no
// character takes, two bytes that spell one character but come apart, a GBK character whose
// bytes are also UTF-8, bytes that spell a held stray byte's form, an emoji cut in two, a GBK
// text and a GBK text that is UTF-8 too ("录" is C2 BC in GBK, "¼" in UTF-8). A '|' in a name is
// where the bytes come apart: the pieces stand in two places of the door (two values, two
// lines), never side by side.
// What each piece reads as is worked out by Python's codecs (TextOracle): UTF-8 or GB18030
// with the undecodable bytes escaped to U+DC80..U+DCFF, which are the system's stray bytes.
#include "PythonCodec.h"

#include <vector>

struct TTextByteClass {
  const char* Name;
  std::vector<String> Pieces;
};

inline const std::vector<TTextByteClass>& TextByteClasses() {
  static const std::vector<TTextByteClass> classes = {
      {"E9", {"\xE9"}},
      {"C3|A9 apart", {"\xC3", "\xA9"}},
      {"D6|82", {"\xD6", "\x82"}},
      {"ED B3 82", {"\xED\xB3\x82"}},
      {"ED B3 A9", {"\xED\xB3\xA9"}},
      {"F0 9F|98 80", {"\xF0\x9F", "\x98\x80"}},
      {"GBK text", {"\xD6\xD0\xCE\xC4\xC3\xA8"}},       // 中文猫
      {"GBK text valid as UTF-8", {"\xC2\xBC"}},       // 录
  };
  return classes;
}

// One question to the oracle: how the bytes Piece read in Codec ("utf-8", "gb18030", or
// "auto": UTF-8 when the whole file File is UTF-8, else GB18030).
struct TTextQuestion {
  String Codec;
  String File;
  String Piece;
};

// The text each piece reads as, in the form the system holds texts in (UTF-8, stray bytes as
// the three bytes of their codes), each answer from Python.
inline std::vector<String> TextOracle(const std::vector<TTextQuestion>& Questions) {
  String input;
  for (const TTextQuestion& q : Questions)
    input += q.Codec + " " + (q.File.empty() ? String("-") : BytesHex(q.File)) + " " +
             (q.Piece.empty() ? String("-") : BytesHex(q.Piece)) + "\n";
  const std::vector<String> out = PythonOutputLines(
      "import sys\n"
      "def b(h): return b'' if h == '-' else bytes.fromhex(h)\n"
      "for line in open(sys.argv[1]):\n"
      "    codec, whole, piece = line.split()\n"
      "    if codec == 'auto':\n"
      "        try:\n"
      "            b(whole).decode('utf-8')\n"
      "            codec = 'utf-8'\n"
      "        except UnicodeDecodeError:\n"
      "            codec = 'gb18030'\n"
      "    print(b(piece).decode(codec, 'surrogateescape').encode('utf-8', 'surrogatepass').hex() or '-')\n",
      input);
  std::vector<String> texts;
  for (const String& h : out) texts.push_back(h == "-" ? String() : HexBytes(h));
  EXPECT_EQ(texts.size(), Questions.size());
  texts.resize(Questions.size());
  return texts;
}
