// A stream's text read and written a piece at a time by the stream's one text encoding, the
// one a text file's bytes are read in (core/TextStreams.h). What the bytes read as comes from
// Python: UTF-8 after its mark, UTF-16 after its mark, UTF-8 when the whole is UTF-8, else
// GB18030, each byte no character takes a stray byte (Python's surrogate escapes).
#include "PythonCodec.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/TextStreams.h"

#include <gtest/gtest.h>

namespace {

// Each byte string as Python reads a text file of it, in the held form.
std::vector<String> PythonReads(const std::vector<String>& Files) {
  String input;
  for (const String& f : Files) input += (f.empty() ? String("-") : BytesHex(f)) + "\n";
  const std::vector<String> out = PythonOutputLines(
      String("import sys\n") + kPythonReadsAFile +
      "for line in open(sys.argv[1]):\n"
      "    h = line.strip()\n"
      "    b = b'' if h == '-' else bytes.fromhex(h)\n"
      "    print(read(b).encode('utf-8', 'surrogatepass').hex() or '-')\n",
      input);
  std::vector<String> texts;
  for (const String& h : out) texts.push_back(h == "-" ? String() : HexBytes(h));
  EXPECT_EQ(texts.size(), Files.size());
  texts.resize(Files.size());
  return texts;
}

// Streams of every encoding, with the bytes that try a reader in pieces: characters of four
// bytes, stray bytes beside characters, a UTF-16 pair and a lone surrogate, half a unit.
const std::vector<String>& StreamClasses() {
  static const std::vector<String> classes = {
      "plain ASCII",
      "\xE5\x90\x88\xE5\x90\x8C" "a\xF0\x9F\x98\x80" "b",                          // UTF-8
      "\xEF\xBB\xBF\xE4\xB8\xAD\xE9" "x\xED\xB3\xA9",                              // mark, strays
      "\xD6\xD0\xCE\xC4\x80" "a\xFF\x81\x30\x81\x30\xE9" "z\xE9",                  // GBK, GB18030
      String("\xFF\xFE\x2D\x4E\x3D\xD8\x00\xDE\xE9\xDC" "a\0" "b", 13),            // UTF-16LE
      String("\xFE\xFF\x4E\x2D\xD8\x3D\xDE\x00\x00" "a", 10),                      // UTF-16BE
      "",
  };
  return classes;
}

}  // namespace

// Pieces of any size read the characters the whole reads as, and stop where they end: the
// next piece starts with the next character.
TEST(TextStreams, PiecesOfAnySizeReadTheCharactersTheWholeReadsAs) {
  const std::vector<String> expected = PythonReads(StreamClasses());
  for (std::size_t c = 0; c < StreamClasses().size(); ++c)
    for (int size : {1, 2, 3, 7, 1000}) {
      SCOPED_TRACE(BytesHex(StreamClasses()[c]) + " by " + IntToStr(size));
      TStringStream s(StreamClasses()[c]);
      String text;
      int pieces = 0;
      for (;;) {
        int n = size;
        const String piece = ReadStreamText(&s, n);
        if (n == 0) break;
        EXPECT_LE(n, size);
        EXPECT_EQ(Length(piece), n);
        text += piece;
        ASSERT_LT(++pieces, 1000);
      }
      EXPECT_EQ(BytesHex(text), BytesHex(expected[c]));
      EXPECT_EQ(s.Position(), s.Size());
    }
}

// A text written into a stream reads back, by Python and by the pieces, as the stream's text
// and then the text: into an empty stream as UTF-8 (its mark where the bytes alone would read
// as another text), into one that holds text in the stream's encoding.
TEST(TextStreams, WhatIsWrittenReadsBackInTheStreamsEncoding) {
  const String stray = Chr(0xDCE9);
  const String texts[] = {
      "ascii",
      "合同",
      "caf\xC3\xA9" + stray,
      "\xF0\x9F\x98\x80" + stray + "b",
      "\xE9\x8D\x9A\xE5\xA0\x9D\xE6\x82\x93",  // 鍚堝悓, whose GB18030 bytes are 合同 in UTF-8
      Chr(0xDCFF) + Chr(0xDCFE) + "x",
  };
  const String heads[] = {
      "",
      "\xEF\xBB\xBF" "a",
      String("\xFF\xFE" "a\0", 4),
      String("\xFE\xFF\0" "a", 4),
      "\xE5\x90\x88",  // UTF-8
      "\xBA\xCF",      // GBK
  };
  std::vector<String> files, wanted;
  for (const String& head : heads)
    for (const String& text : texts) {
      TStringStream s(head);
      s.SetPosition(s.Size());
      EXPECT_EQ(WriteStreamText(&s, text, Length(text)), Length(text));
      files.push_back(s.DataString());
    }
  const std::vector<String> heard = PythonReads(files);
  const std::vector<String> headTexts = PythonReads(std::vector<String>(std::begin(heads), std::end(heads)));
  std::size_t k = 0;
  for (std::size_t h = 0; h < std::size(heads); ++h)
    for (const String& text : texts) {
      SCOPED_TRACE(BytesHex(heads[h]) + " then " + BytesHex(text) + ": " + BytesHex(files[k]));
      // The inherent exceptions of a piece written after others, where the bytes cannot tell
      // the text apart (a list writes its text whole and chooses the mark instead): in the code
      // page a stray byte before a byte that ends a GB18030 pair (E9 62, FE 78) is one
      // character with it; and a stray byte makes a UTF-8 stream without its mark no UTF-8 as
      // a whole, so the stream is read in the code page.
      const bool strayBeforeTrail = text == "\xF0\x9F\x98\x80" + stray + "b" || text == Chr(0xDCFF) + Chr(0xDCFE) + "x";
      const bool hasStray = !IsValidUtf8(text);
      const bool inherent = (heads[h] == "\xBA\xCF" && strayBeforeTrail) || (heads[h] == "\xE5\x90\x88" && hasStray);
      if (inherent) EXPECT_NE(BytesHex(heard[k]), BytesHex(headTexts[h] + text));
      else EXPECT_EQ(BytesHex(heard[k]), BytesHex(headTexts[h] + text));
      TStringStream back(files[k]);
      int n = 1 << 20;
      EXPECT_EQ(BytesHex(ReadStreamText(&back, n)), BytesHex(heard[k]));
      ++k;
    }
  // Written in pieces, the count is of characters: a count past the text writes the text.
  TMemoryStream m;
  EXPECT_EQ(WriteStreamText(&m, "中文" + stray + "abc", 2), 2);
  EXPECT_EQ(WriteStreamText(&m, "中文" + stray + "abc", 99), 6);
  EXPECT_EQ(WriteStreamText(&m, "x", 0), 0);
  EXPECT_EQ(BytesHex(String(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()))),
            BytesHex("\xE4\xB8\xAD\xE6\x96\x87" "\xE4\xB8\xAD\xE6\x96\x87\xE9" "abc"));
}

// Text files as the lists write them read back as the same text, whatever the text and the
// encoding: the writer takes UTF-8's mark where the bytes alone would read as another text.
// Python reads every file written.
TEST(TextStreams, EveryTextFileWrittenReadsBackAsItsText) {
  const String stray = Chr(0xDCE9);
  const String texts[] = {
      "",
      "ascii\r\n",
      "合同\r\n",
      "a" + stray + "b",
      "\xE9\x8D\x9A\xE5\xA0\x9D\xE6\x82\x93",
      "\xEF\xBB\xBF" "first",
      Chr(0xDCFF) + Chr(0xDCFE) + "x",
      String("nul\0", 4) + stray,
      "\xF0\x9F\x98\x80",
      // Stray bytes that spell a character side by side: as bytes, in UTF-8 or the code page,
      // nothing tells them from the character (C3 A9 is é in UTF-8, 茅 in GB18030; EF BB BF is
      // U+FEFF, or the mark); only UTF-16 keeps them apart.
      Chr(0xDCC3) + Chr(0xDCA9),
      Chr(0xDCEF) + Chr(0xDCBB) + Chr(0xDCBF) + "y",
  };
  const std::size_t firstInherent = std::size(texts) - 2;
  const TTextFileEncoding encodings[] = {tfCodePage, tfUtf8, tfUtf8Bom, tfUtf16LE, tfUtf16BE};
  std::vector<String> files;
  for (const String& text : texts)
    for (TTextFileEncoding e : encodings) files.push_back(Utf8ToTextFile(text, e));
  const std::vector<String> heard = PythonReads(files);
  std::size_t k = 0;
  for (std::size_t t = 0; t < std::size(texts); ++t)
    for (TTextFileEncoding e : encodings) {
      SCOPED_TRACE(BytesHex(texts[t]) + " in " + IntToStr(e) + ": " + BytesHex(files[k]));
      EXPECT_EQ(BytesHex(TextFileToUtf8(files[k])), BytesHex(heard[k])) << "the program reads as Python";
      const bool inherent = t >= firstInherent && e != tfUtf16LE && e != tfUtf16BE;
      if (inherent) EXPECT_NE(BytesHex(heard[k]), BytesHex(texts[t]));
      else EXPECT_EQ(BytesHex(heard[k]), BytesHex(texts[t]));
      ++k;
    }
  // A text with no stray byte whose GB18030 bytes are no UTF-8 stays in the code page.
  EXPECT_EQ(BytesHex(Utf8ToTextFile("合同", tfCodePage)), "bacfcdac");
  EXPECT_EQ(BytesHex(Utf8ToTextFile("合同", tfUtf8)), BytesHex("合同"));
}

// A stream read a piece at a time keeps its encoding from piece to piece, but not once another
// door has changed it: bytes written just before the place the next piece starts, or bytes
// added at the end, make the next piece look the stream over again. Each stream is UTF-8 when
// its first piece is read, and the code page after the change; what the rest reads as is what
// Python reads the bytes from that place as in GB18030.
TEST(TextStreams, AStreamChangedByAnotherDoorIsLookedOverAgain) {
  struct Case {
    const char* What;
    String Bytes;
    Int64 At;       // where the other door writes
    String Change;  // what it writes there
  };
  const Case cases[] = {
      {"rewritten before the place", "\xE5\x90\x88\xE5\x90\x8C\xE7\xAE\xA1", 0, "\xD6\xD0\xE9"},
      {"grown at the end", "\xE5\x90\x88\xE5\x90\x8C\xE7\xAE\xA1", 9, "\xE9"},
  };
  std::vector<String> rests;
  for (const Case& c : cases) {
    String changed = c.Bytes;
    changed.replace(static_cast<std::size_t>(c.At), c.Change.size(), c.Change);
    rests.push_back(changed.substr(3));
  }
  String input;
  for (const String& r : rests) input += BytesHex(r) + "\n";
  std::vector<String> gb = PythonOutputLines(
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    print(bytes.fromhex(line.strip()).decode('gb18030', 'surrogateescape').encode('utf-8', 'surrogatepass').hex())\n",
      input);
  for (String& h : gb) h = HexBytes(h);
  ASSERT_EQ(gb.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].What);
    TStringStream s(cases[i].Bytes);
    int n = 1;
    EXPECT_EQ(ReadStreamText(&s, n), "合");
    const Int64 place = s.Position();
    s.SetPosition(cases[i].At);
    s.WriteBuffer(cases[i].Change.data(), static_cast<Int64>(cases[i].Change.size()));
    s.SetPosition(place);
    n = 100;
    EXPECT_EQ(BytesHex(ReadStreamText(&s, n)), BytesHex(gb[i]));
  }
}
