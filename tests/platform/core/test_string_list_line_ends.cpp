// A text file read into a string list and written back comes back byte for byte, line ends
// included: LF, CR LF, CR, several kinds in one file, and a last line without its end, in each
// encoding a list reads. The files are made by Python's codecs; the expected bytes of a changed
// list are worked out by hand from its lines and the file's way of ending them.
#include "core/Classes.h"
#include "core/StrUtils.h"
#include "CoreTestUtil.h"
#include "PythonCodec.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Text with every line end made CR LF, the last line's too: what Text gives.
String WithCrLf(const String& Text) {
  String r;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' || Text[i] == '\n') {
      if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      r += "\r\n";
    } else {
      r += Text[i];
    }
  }
  if (!r.empty() && r.back() != '\n') r += "\r\n";
  return r;
}

// Each text encoded by Python's codecs (as EncodedByPython, in one run): [text][codec].
std::vector<std::vector<String>> EncodedEach(const std::vector<String>& Texts, const std::vector<const char*>& Codecs) {
  TempFolder dir;
  String codecs;
  for (const char* c : Codecs) codecs += String(" ") + c;
  for (std::size_t t = 0; t < Texts.size(); ++t) dir.Write("t" + std::to_string(t), Texts[t]);
  dir.Write("encode.py",
            "import sys\n"
            "d, n = sys.argv[1], int(sys.argv[2])\n"
            "for t in range(n):\n"
            "  s = open(f'{d}/t{t}', encoding='utf-8', newline='').read()\n"
            "  for c in sys.argv[3:]:\n"
            "    open(f'{d}/t{t}.{c}', 'wb').write(s.encode(c))\n");
  const TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "encode.py") + " " + Quoted(dir.Path()) + " " +
                                     std::to_string(Texts.size()) + codecs);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<std::vector<String>> r(Texts.size());
  for (std::size_t t = 0; t < Texts.size(); ++t)
    for (const char* c : Codecs) r[t].push_back(dir.Read("t" + std::to_string(t) + "." + c));
  return r;
}

struct TEncodingCase {
  const char* Codec;
  TTextFileEncoding Encoding;
};
const TEncodingCase kEncodings[] = {
    {"utf-8", tfUtf8}, {"utf-8-sig", tfUtf8Bom}, {"utf-16", tfUtf16LE}, {"gb18030", tfCodePage}};

}  // namespace

TEST(TStringsLineEnds, AFileReadAndSavedComesBackByteForByte) {
  TempFolder dir;
  const struct {
    const char* What;
    String Text;
  } texts[] = {
      {"LF", "合同编号,名称\n王璐,30\n张伟,41\n"},
      {"CR LF", "合同编号,名称\r\n王璐,30\r\n张伟,41\r\n"},
      {"CR", "甲\r乙\r"},
      {"mixed", "甲\r\n乙\n丙\r\n丁\n戊\r己\r\n"},
      {"LF then CR: an empty line between", "甲\n\r乙\n"},
      {"LF, no end after the last line", "甲\n乙\n丙"},
      {"CR LF, no end after the last line", "甲\r\n乙"},
      {"mixed, no end after the last line", "甲\n乙\r\n丙\n丁"},
      {"one line without its end", "只有一行"},
      {"empty lines", "\n\n甲\n\n"},
  };
  std::vector<String> all;
  for (const auto& t : texts) all.push_back(t.Text);
  std::vector<const char*> codecs;
  for (const TEncodingCase& e : kEncodings) codecs.push_back(e.Codec);
  const auto encoded = EncodedEach(all, codecs);
  for (std::size_t c = 0; c < codecs.size(); ++c)
    for (std::size_t i = 0; i < all.size(); ++i) {
      const TEncodingCase& e = kEncodings[c];
      const auto& t = texts[i];
      SCOPED_TRACE(String(e.Codec) + ", " + t.What);
      const String& bytes = encoded[i][c];
      dir.Write("in.txt", bytes);
      TStringList l;
      l.LoadFromFile(dir / "in.txt");
      EXPECT_EQ(l.Encoding(), e.Encoding);
      EXPECT_EQ(l.Text(), WithCrLf(t.Text)) << "Text ends every line with CR LF";
      l.SaveToFile(dir / "out.txt");
      EXPECT_TRUE(dir.Read("out.txt") == bytes) << "written back differently";
    }
}

// A list changed after it was read (UTF-8, whose bytes are the text's) keeps the file's way: its most lines' end for every line,
// and no end after the last line where the file had none, unless that line is empty (it would
// not be read back then).
TEST(TStringsLineEnds, AChangedListKeepsTheFilesLineEndsAndItsLastLinesEnd) {
  TempFolder dir;
  const struct {
    const char* What;
    String Read;
    std::function<void(TStringList&)> Change;
    String Written;
  } cases[] = {
      {"LF, a line added", "甲\n乙\n", [](TStringList& l) { l.Add("丙"); }, "甲\n乙\n丙\n"},
      {"LF without the last end, a line added", "甲\n乙", [](TStringList& l) { l.Add("丙"); }, "甲\n乙\n丙"},
      {"CR LF without the last end, a line deleted", "甲\r\n乙\r\n丙", [](TStringList& l) { l.Delete(2); }, "甲\r\n乙"},
      {"mixed, most lines CR LF, a line changed", "甲\r\n乙\n丙\r\n", [](TStringList& l) { l.SetStrings(1, "X"); },
       "甲\r\nX\r\n丙\r\n"},
      {"mixed, most lines LF, a line changed", "甲\n乙\r\n丙\n", [](TStringList& l) { l.SetStrings(0, "X"); },
       "X\n乙\n丙\n"},
      {"CR, sorted", "乙\r丙\r甲\r", [](TStringList& l) { l.SetSorted(true); }, "丙\r甲\r乙\r"},
      {"LF without the last end, the last line emptied", "甲\n乙", [](TStringList& l) { l.SetStrings(1, ""); }, "甲\n\n"},
      {"LF, text set", "甲\n乙\n", [](TStringList& l) { l.SetText("x\r\ny"); }, "x\ny\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    dir.Write("in.txt", c.Read);
    TStringList l;
    l.LoadFromFile(dir / "in.txt");
    c.Change(l);
    l.SaveToFile(dir / "out.txt");
    EXPECT_EQ(dir.Read("out.txt"), c.Written);
    TStringList back;
    back.LoadFromFile(dir / "out.txt");
    EXPECT_EQ(Of(back), Of(l)) << "read back as the list was";
  }
  // A list copied from one that was read writes as that one does; a list never read ends every
  // line with CR LF in the 8-bit code page.
  dir.Write("in.txt", EncodedByPython("甲\n乙", "utf-16"));
  TStringList read, copy, fresh;
  read.LoadFromFile(dir / "in.txt");
  copy.Assign(&read);
  copy.SaveToFile(dir / "copy.txt");
  EXPECT_TRUE(dir.Read("copy.txt") == EncodedByPython("甲\n乙", "utf-16"));
  fresh.Add("甲");
  fresh.Add("乙");
  fresh.SaveToFile(dir / "fresh.txt");
  EXPECT_TRUE(dir.Read("fresh.txt") == EncodedByPython("甲\r\n乙\r\n", "gb18030"));
}
