// Every door by which the report library takes text from outside, tried with every class of
// bytes (TextByteClasses.h): what each piece reads as comes from Python's codecs, and what goes
// back out is the bytes that came in. A door added later joins the table.
#include "PythonCodec.h"
#include "ReportTestUtil.h"
#include "TempFolder.h"
#include "TextByteClasses.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "report/common/frxUnicodeUtils.h"
#include "report/model/frxClass.h"
#include "report/model/frxMemoView.h"
#include "report/serialize/frxXML.h"

#include <gtest/gtest.h>

namespace {

struct TQuietReport : TfrxReport {
  TQuietReport() : TfrxReport(nullptr) { EngineOptions()->SetNewSilentMode(simSilent); }
};

// The value of the attribute Name in a written text, as bytes; "<none>" when it is missing.
String WrittenValue(const String& Text, const String& Name) {
  const String head = " " + Name + "=\"";
  const std::size_t at = Text.find(head);
  if (at == String::npos) return "<none>";
  const std::size_t from = at + head.size();
  return Text.substr(from, Text.find('"', from) - from);
}

// A report definition whose report options hold the pieces (Author, then Name), and whose text
// objects M1, M2 hold them as their texts.
String Definition(const char* Declaration, const std::vector<String>& Pieces) {
  String attributes, memos;
  const char* const names[] = {"ReportOptions.Author", "ReportOptions.Name"};
  for (std::size_t i = 0; i < Pieces.size(); ++i) {
    attributes += String(" ") + names[i] + "=\"" + Pieces[i] + "\"";
    memos += "  <TfrxMemoView Name=\"M" + IntToStr(static_cast<int>(i + 1)) + "\" Text=\"" + Pieces[i] + "\"/>\r\n";
  }
  return String(Declaration) + "\r\n<TfrxReport" + attributes + ">\r\n" + memos + "</TfrxReport>\r\n";
}

bool HasStrayByte(std::string_view Text) {
  for (std::size_t p = 0; p < Text.size();)
    if (IsStrayCode(CharCodeAt(Text, p))) return true;
  return false;
}

String OptionValue(TfrxReport& R, std::size_t I) { return I == 0 ? R.ReportOptions()->Author() : R.ReportOptions()->Name(); }

String MemoText(TfrxReport& R, std::size_t I) {
  auto* memo = dynamic_cast<TfrxMemoView*>(R.FindObject("M" + IntToStr(static_cast<int>(I + 1))));
  return memo && memo->Memo()->Count() > 0 ? memo->Memo()->Strings(0) : String("<no memo>");
}

}  // namespace

// A definition with a declaration reads every attribute, the texts of text objects too, in the
// encoding declared (the GBK family: the code page, GB18030); one without reads them in UTF-8
// when the file is UTF-8 as a whole, else in the original's layout: its values in the code
// page, its texts in UTF-8. Saved, every value is the bytes it was read from, under the
// declaration it was read with, and a file true to its declaration reads in a standard XML
// reader (Python's, after its codec has decoded the bytes: its XML reader takes no multi-byte
// encoding itself) as the same texts. The original's layout is no XML a standard reader takes
// once a value holds a byte of no UTF-8: that exception is its own.
TEST(ReportTextDoors, DefinitionsReadEachClassOnceForTheFileAndWriteItsBytesBack) {
  struct TDoor {
    const char* Name;
    const char* Declaration;
    const char* ValueCodec;  // for the oracle; "auto" decides by the whole file
    const char* TextCodec;
  };
  const TDoor doors[] = {
      {"declared GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?>", "gb18030", "gb18030"},
      {"declared GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?>", "gb18030", "gb18030"},
      {"declared gb18030", "<?xml version=\"1.0\" encoding=\"gb18030\"?>", "gb18030", "gb18030"},
      {"declared windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "cp1252", "cp1252"},
      {"undeclared", "<?xml version=\"1.0\"?>", "auto", "utf-8"},
  };
  std::vector<TTextQuestion> questions;
  for (const TDoor& d : doors)
    for (const TTextByteClass& c : TextByteClasses()) {
      const String file = Definition(d.Declaration, c.Pieces);
      for (const String& piece : c.Pieces) {
        questions.push_back({d.ValueCodec, file, piece});
        questions.push_back({d.TextCodec, file, piece});  // a text object's text
      }
    }
  const std::vector<String> expected = TextOracle(questions);
  std::size_t q = 0;
  for (const TDoor& d : doors)
    for (const TTextByteClass& c : TextByteClasses()) {
      SCOPED_TRACE(String(d.Name) + ", " + c.Name);
      const String file = Definition(d.Declaration, c.Pieces);
      TQuietReport r;
      LoadText(r, file);
      for (std::size_t i = 0; i < c.Pieces.size(); ++i, q += 2) {
        EXPECT_EQ(BytesHex(OptionValue(r, i)), BytesHex(expected[q])) << "value " << i;
        EXPECT_EQ(BytesHex(MemoText(r, i)), BytesHex(expected[q + 1])) << "text " << i;
      }
      const String saved = SaveText(r);
      const char* const names[] = {"ReportOptions.Author", "ReportOptions.Name"};
      for (std::size_t i = 0; i < c.Pieces.size(); ++i) {
        EXPECT_EQ(BytesHex(WrittenValue(saved, names[i])), BytesHex(c.Pieces[i])) << "value " << i;
        EXPECT_EQ(BytesHex(WrittenValue(saved.substr(saved.find("\"M" + IntToStr(static_cast<int>(i + 1)) + "\"")), "Text")),
                  BytesHex(c.Pieces[i]))
            << "text " << i;
      }
      const bool declared = String(d.TextCodec) != "utf-8";
      EXPECT_EQ(saved.substr(0, saved.find('>') + 1),
                declared ? String(d.Declaration) : String("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
      if (declared || IsValidUtf8(saved)) {
        // What a standard reader reads: each attribute's text, as the texts read by the program.
        // A byte the encoding does not read was kept as it came: the file is no more readable
        // than the one read.
        bool strays = false;
        for (std::size_t i = 0; i < c.Pieces.size(); ++i) strays = strays || HasStrayByte(OptionValue(r, i)) || HasStrayByte(MemoText(r, i));
        const std::vector<String> read = PythonOutputLines(
            "import sys, xml.etree.ElementTree as ET\n"
            "b = open(sys.argv[1], 'rb').read()\n"
            "try: t = b.decode('" + String(d.TextCodec) + "')\n"
            "except UnicodeDecodeError: print('undecodable'); sys.exit()\n"
            "root = ET.fromstring(t)\n"
            "for n in ('ReportOptions.Author', 'ReportOptions.Name'):\n"
            "  if n in root.attrib: print(root.attrib[n].encode('utf-8', 'surrogatepass').hex() or '-')\n"
            "for m in root: print(m.attrib['Text'].encode('utf-8', 'surrogatepass').hex() or '-')\n",
            saved);
        if (strays) EXPECT_EQ(read, std::vector<String>{"undecodable"});
        else EXPECT_EQ(read.size(), 2 * c.Pieces.size()) << "the saved file parses";
        for (std::size_t i = 0; i < c.Pieces.size() && read.size() == 2 * c.Pieces.size(); ++i) {
          EXPECT_EQ(read[i], BytesHex(OptionValue(r, i))) << "value " << i << " in a standard reader";
          EXPECT_EQ(read[c.Pieces.size() + i], BytesHex(MemoText(r, i))) << "text " << i << " in a standard reader";
        }
      }
      // Read back, the saved file is the same report.
      TQuietReport back;
      LoadText(back, saved);
      for (std::size_t i = 0; i < c.Pieces.size(); ++i) {
        EXPECT_EQ(BytesHex(OptionValue(back, i)), BytesHex(OptionValue(r, i)));
        EXPECT_EQ(BytesHex(MemoText(back, i)), BytesHex(MemoText(r, i)));
      }
    }
}

// A document read partially keeps an element's children on the stream; brought in later they
// read as a whole read reads them (the file's encoding is decided once, for the whole file),
// and a document written while they are out writes their bytes back.
TEST(ReportTextDoors, PartialLoadingReadsLaterElementsInTheFilesEncoding) {
  const auto file = [](const std::vector<String>& Pieces) {
    String attributes;
    for (std::size_t i = 0; i < Pieces.size(); ++i) attributes += " x" + IntToStr(static_cast<int>(i)) + "=\"" + Pieces[i] + "\"";
    return "<?xml version=\"1.0\"?>\r\n<pages><page a=\"1\" ld=\"0\"><item" + attributes + "/></page></pages>";
  };
  std::vector<TTextQuestion> questions;
  for (const TTextByteClass& c : TextByteClasses())
    for (const String& piece : c.Pieces) questions.push_back({"auto", file(c.Pieces), piece});
  const std::vector<String> expected = TextOracle(questions);
  std::size_t q = 0;
  for (const TTextByteClass& c : TextByteClasses()) {
    SCOPED_TRACE(c.Name);
    const String bytes = file(c.Pieces);
    auto* source = new TStringStream(bytes);  // the document's once read partially
    TfrxXMLDocument partial;
    partial.ReadFromStream(source, true);
    TfrxXMLItem* page = partial.Root()->ChildAt(0);
    ASSERT_FALSE(page->Loaded());
    // Written while out: read back for the writing only, in the file's encoding.
    TStringStream written;
    partial.WriteToStream(&written);
    partial.SwapIn(page);
    ASSERT_EQ(page->ChildCount(), 1);
    TfrxXMLDocument whole;
    TStringStream all(bytes);
    whole.ReadFromStream(&all, false);
    for (std::size_t i = 0; i < c.Pieces.size(); ++i, ++q) {
      const String name = "x" + IntToStr(static_cast<int>(i));
      EXPECT_EQ(BytesHex(page->ChildAt(0)->AttrValue(name)), BytesHex(expected[q])) << name;
      EXPECT_EQ(BytesHex(whole.Root()->ChildAt(0)->ChildAt(0)->AttrValue(name)), BytesHex(expected[q])) << name;
      EXPECT_EQ(BytesHex(WrittenValue(written.DataString(), name)), BytesHex(c.Pieces[i])) << name;
    }
  }
}

// The wide list reads a plain text file as every text file is read, and writes it back in the
// encoding and with the line ends it read; the pieces stand on lines of their own.
TEST(ReportTextDoors, TheWideListReadsEachClassAsATextFileAndWritesItsBytesBack) {
  std::vector<TTextQuestion> questions;
  const auto join = [](const std::vector<String>& Pieces, const char* End) {
    String s;
    for (std::size_t i = 0; i < Pieces.size(); ++i) s += (i ? End : "") + Pieces[i];
    return s;
  };
  const char* const ends[] = {"\r\n", "\n"};
  for (const char* end : ends)
    for (const TTextByteClass& c : TextByteClasses())
      for (const String& piece : c.Pieces) questions.push_back({"auto", join(c.Pieces, end), piece});
  const std::vector<String> expected = TextOracle(questions);
  TempFolder dir;
  std::size_t q = 0;
  for (const char* end : ends)
    for (const TTextByteClass& c : TextByteClasses()) {
      SCOPED_TRACE(String(c.Name) + (end[0] == '\r' ? ", CR LF" : ", LF"));
      const String bytes = join(c.Pieces, end);
      TWideStrings fromStream;
      TStringStream in(bytes);
      fromStream.LoadFromStream(&in);
      dir.Write("lines.txt", bytes);
      TWideStrings fromFile;
      fromFile.LoadFromFile(dir / "lines.txt");
      ASSERT_EQ(fromStream.Count(), static_cast<int>(c.Pieces.size()));
      ASSERT_EQ(fromFile.Count(), static_cast<int>(c.Pieces.size()));
      for (std::size_t i = 0; i < c.Pieces.size(); ++i, ++q) {
        EXPECT_EQ(BytesHex(fromStream.Strings(static_cast<int>(i))), BytesHex(expected[q]));
        EXPECT_EQ(BytesHex(fromFile.Strings(static_cast<int>(i))), BytesHex(expected[q]));
      }
      TStringStream out;
      fromStream.SaveToStream(&out);
      EXPECT_EQ(BytesHex(out.DataString()), BytesHex(bytes));
      fromFile.SaveToFile(dir / "back.txt");
      EXPECT_EQ(BytesHex(dir.Read("back.txt")), BytesHex(bytes));
    }
}

// A report that holds a stray byte (a text from a file in another encoding) is saved as UTF-8
// that stays UTF-8 as a whole, the stray byte written as the reference to its code
// (U+DCE9: 56553), and reads back with every character it had.
TEST(ReportTextDoors, AStrayByteInAValueComesBackFromSaveAndLoad) {
  TQuietReport r;
  const String description = "中文猫尾" + Chr(0xDCE9);
  r.ReportOptions()->Description()->SetText(description);
  r.ReportOptions()->SetAuthor("作者");
  const String saved = SaveText(r);
  EXPECT_TRUE(IsValidUtf8(saved));
  EXPECT_EQ(WrittenValue(saved, "ReportOptions.Description.Text"), "中文猫尾&#56553;");
  TQuietReport back;
  LoadText(back, saved);
  EXPECT_EQ(BytesHex(back.ReportOptions()->Description()->Strings(0)), BytesHex(description));
  EXPECT_EQ(back.ReportOptions()->Author(), "作者");
}

// A file of the original's writer declares UTF-8 whatever it holds: GBK values and UTF-8
// texts. Read whole, "录入员" (C2 BC C8 EB D4 B1) is GBK though its first two bytes are UTF-8.
// Saved, it keeps that layout, declaration and all: the values' bytes and the texts' bytes.
TEST(ReportTextDoors, TheOriginalsFilesReadTheirValuesInTheCodePageAndKeepThem) {
  const String author = "\xC2\xBC\xC8\xEB\xD4\xB1";  // 录入员 in GBK
  const String file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport ReportOptions.Author=\"" + author +
                      "\">\r\n  <TfrxMemoView Name=\"M1\" Text=\"合计\"/>\r\n</TfrxReport>\r\n";
  TQuietReport r;
  LoadText(r, file);
  EXPECT_EQ(r.ReportOptions()->Author(), "录入员");
  EXPECT_EQ(MemoText(r, 0), "合计");
  for (const String& value : {String("录入员"), String("录")}) {
    SCOPED_TRACE(value);
    r.ReportOptions()->SetAuthor(value);
    const String saved = SaveText(r);
    EXPECT_EQ(WrittenValue(saved, "ReportOptions.Author"), author.substr(0, value.size() == 3 ? 2 : 6));
    EXPECT_EQ(WrittenValue(saved, "Text"), "合计");
    EXPECT_EQ(saved.substr(0, saved.find('>') + 1), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    TQuietReport back;
    LoadText(back, saved);
    EXPECT_EQ(back.ReportOptions()->Author(), value);
    EXPECT_EQ(MemoText(back, 0), "合计");
  }
}

// A document in the original's layout whose values all come out as bytes that are UTF-8 as well
// ("录" alone is C2 BC, UTF-8's "¼") would read back as UTF-8, the value as other characters: it
// is written in UTF-8 throughout instead, true to its declaration, and Python's reader reads the
// same texts. While a value's bytes give the layout away, it is written as it was read.
TEST(ReportTextDoors, TheOriginalsLayoutIsNeverWrittenAsBytesThatReadAsOtherText) {
  const String file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport a=\"\xC2\xBC\xC8\xEB\xD4\xB1\">"
                      "<TfrxMemoView Name=\"M1\" Text=\"合计\"/></TfrxReport>";
  struct TCase {
    const char* Value;
    String Written;  // the value's bytes in the file
  };
  const TCase cases[] = {
      {"录入员", "\xC2\xBC\xC8\xEB\xD4\xB1"},
      {"录", "录"},
      {"abc", "abc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TfrxXMLDocument doc;
    TStringStream in(file);
    doc.ReadFromStream(&in, false);
    TfrxXMLItem* report = doc.Root();
    ASSERT_EQ(report->ChildCount(), 1);
    EXPECT_EQ(report->AttrValue("a"), "录入员");
    report->SetAttrValue("a", c.Value);
    TStringStream out;
    doc.WriteToStream(&out);
    const String saved = out.DataString();
    EXPECT_EQ(BytesHex(WrittenValue(saved, "a")), BytesHex(c.Written));
    EXPECT_EQ(WrittenValue(saved, "Text"), "合计");
    EXPECT_EQ(saved.substr(0, saved.find('>') + 1), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    TfrxXMLDocument back;
    TStringStream again(saved);
    back.ReadFromStream(&again, false);
    EXPECT_EQ(back.Root()->AttrValue("a"), c.Value);
    ASSERT_EQ(back.Root()->ChildCount(), 1);
    EXPECT_EQ(back.Root()->ChildAt(0)->AttrValue("Text"), "合计");
    if (IsValidUtf8(saved)) {
      const std::vector<String> read = PythonOutputLines(
          "import sys, xml.etree.ElementTree as ET\n"
          "root = ET.parse(sys.argv[1]).getroot()\n"
          "print(root.attrib['a'] + '|' + root[0].attrib['Text'])\n",
          saved);
      EXPECT_EQ(read, std::vector<String>{String(c.Value) + "|合计"});
    }
  }
}

// A file that declares the code page (as another program writes one) holds its texts in it
// too: every text object prints its own characters. The file is Python's, and so is the reading
// of the saved file.
TEST(ReportTextDoors, AFileDeclaringTheCodePageHoldsItsTextsInIt) {
  const String text = "中文内容：甲乙丙丁";
  for (const char* codec : {"gbk", "gb2312", "gb18030"}) {
    SCOPED_TRACE(codec);
    const String file = EncodedByPython("<?xml version=\"1.0\" encoding=\"" + String(codec) +
                                            "\"?>\r\n<TfrxReport ReportOptions.Author=\"作者\">\r\n"
                                            "  <TfrxMemoView Name=\"M1\" Text=\"" + text + "&#13;&#10;第二行\"/>\r\n"
                                            "</TfrxReport>\r\n",
                                        codec);
    TQuietReport r;
    LoadText(r, file);
    EXPECT_EQ(r.ReportOptions()->Author(), "作者");
    auto* memo = dynamic_cast<TfrxMemoView*>(r.FindObject("M1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Memo()->Text(), text + "\r\n第二行\r\n");
    memo->Memo()->SetText("乙丙\r\n" + text);
    const String saved = SaveText(r);
    const std::vector<String> read = PythonOutputLines(
        "import sys, xml.etree.ElementTree as ET\n"
        "root = ET.fromstring(open(sys.argv[1], 'rb').read().decode('" + String(codec) + "'))\n"
        "print(root.attrib['ReportOptions.Author'] + '|' + root[0].attrib['Text'].replace('\\r\\n', '/'))\n",
        saved);
    EXPECT_EQ(read, std::vector<String>{"作者|乙丙/" + text});
  }
}
