// Every way bytes come into the program and go out of it, against one table of byte classes: a
// byte that is no UTF-8 (E9), a character's bytes that arrive or leave in two pieces (C3|A9,
// D6|82, F0 9F|98 80), a surrogate's three bytes that are no character (ED B3 82, ED B3 A9, the
// second the form a text holds a stray byte in), a GBK text and a GBK text that is also UTF-8.
// Each door in gives the characters worked out by hand for its kind of door (the bytes read by
// UTF-8's rule, every byte of no well-formed sequence a stray byte; or a text file, UTF-8 when
// it is well-formed and else GB18030), which Python's codecs confirm; each door out gives the
// bytes back, as other programs (sqlite3, Python) read them.
#include "core/FileUtils.h"
#include "core/IniFiles.h"
#include "core/Registry.h"
#include "core/Spreadsheet.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "data/ADODB.h"
#include "grid/DBGridEhImpExp.h"
#include "gui/Clipbrd.h"
#include "script/fs_iinterpreter.h"
#include "PythonCodec.h"
#include "RunCommand.h"
#include "TempFolder.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

using Codes = std::vector<char32_t>;

struct TPiece {
  String Bytes;
  Codes Chars;  // the piece's bytes read on their own
};

struct TByteClass {
  const char* Name;
  std::vector<TPiece> Pieces;  // as the bytes arrive or leave
  Codes AsBytes;               // the bytes read by UTF-8's rule
  Codes AsFile;                // a text file of the bytes
  String Bytes() const {
    String b;
    for (const TPiece& p : Pieces) b += p.Bytes;
    return b;
  }
};

// Worked out by hand: a stray byte's code is $DC00 + the byte; GB18030 reads ED B3 as 沓
// (U+6C93), D6 D0 CE C4 as 中文 and neither 80 nor FF alone; C2 A1 C2 A2 is GBK's 隆垄 and
// UTF-8's ¡¢, and a file reads it as UTF-8.
const TByteClass kClasses[] = {
    {"E9", {{"\xE9", {0xDCE9}}}, {0xDCE9}, {0xDCE9}},
    {"C3|A9", {{"\xC3", {0xDCC3}}, {"\xA9", {0xDCA9}}}, {0xE9}, {0xE9}},
    {"D6|82", {{"\xD6", {0xDCD6}}, {"\x82", {0xDC82}}}, {0x582}, {0x582}},
    {"ED B3 82", {{"\xED\xB3\x82", {0xDCED, 0xDCB3, 0xDC82}}}, {0xDCED, 0xDCB3, 0xDC82}, {0x6C93, 0xDC82}},
    {"ED B3 A9", {{"\xED\xB3\xA9", {0xDCED, 0xDCB3, 0xDCA9}}}, {0xDCED, 0xDCB3, 0xDCA9}, {0x6C93, 0xDCA9}},
    {"F0 9F|98 80", {{"\xF0\x9F", {0xDCF0, 0xDC9F}}, {"\x98\x80", {0xDC98, 0xDC80}}}, {0x1F600}, {0x1F600}},
    {"a GBK text", {{"\xD6\xD0\xCE\xC4", {0xDCD6, 0xDCD0, 0xDCCE, 0xDCC4}}}, {0xDCD6, 0xDCD0, 0xDCCE, 0xDCC4},
     {0x4E2D, 0x6587}},
    {"a GBK text valid as UTF-8", {{"\xC2\xA1\xC2\xA2", {0xA1, 0xA2}}}, {0xA1, 0xA2}, {0xA1, 0xA2}},
    {"ASCII", {{"Ab 1", {'A', 'b', ' ', '1'}}}, {'A', 'b', ' ', '1'}, {'A', 'b', ' ', '1'}},
    {"Chinese UTF-8", {{"\xE5\x90\x88\xE5\x90\x8C", {0x5408, 0x540C}}}, {0x5408, 0x540C}, {0x5408, 0x540C}},
    {"F0 9F 98 80 whole", {{"\xF0\x9F\x98\x80", {0x1F600}}}, {0x1F600}, {0x1F600}},
    {"80", {{"\x80", {0xDC80}}}, {0xDC80}, {0xDC80}},
    {"FF", {{"\xFF", {0xDCFF}}}, {0xDCFF}, {0xDCFF}},
};

Codes CodesOf(std::string_view Text) {
  Codes r;
  for (std::size_t p = 0; p < Text.size();) r.push_back(CharCodeAt(Text, p));
  return r;
}

String TextOf(const Codes& Chars) {
  String t;
  for (char32_t c : Chars) t += Chr(c);
  return t;
}

String Shown(const Codes& Chars) {
  String r;
  for (char32_t c : Chars) r += Format("%.4X ", {int(c)});
  return r;
}

String Hex(std::string_view Bytes) {
  String r;
  for (unsigned char c : Bytes) r += Format("%.2X", {int(c)});
  return r;
}

// A script with the library's modules, a procedure Got(s) that hands a text to the test and a
// function Piece(i) that gives one.
struct TTestScript {
  TfsScript Script{nullptr};
  String Got;
  std::vector<String> Pieces;
  TTestScript() {
    Script.InstallModules();
    Script.RegisterFunction("procedure Got(s: String)", [this](TObject*, TClass, const String&, TfsMethodHelper* C) {
      Got = C->ParamValue(0).AsString();
      return Variant();
    });
    Script.RegisterFunction("function Piece(i: Integer): String",
                            [this](TObject*, TClass, const String&, TfsMethodHelper* C) {
                              return Variant(Pieces.at(static_cast<std::size_t>(C->ParamValue(0).AsInteger())));
                            });
  }
  void Run() {
    ASSERT_TRUE(Script.CompileSource()) << Script.CompileError() << " at " << Script.CompileErrorPos();
    Script.RunProgram();
  }
  void Run(const String& Source) {
    Script.Lines()->SetText(Source);
    Run();
  }
};

class TextDoors : public ::testing::Test {
protected:
  TempFolder Dir;
  // Runs Check on each class, traced by its name.
  void ForEachClass(const std::function<void(const TByteClass&)>& Check) {
    for (const TByteClass& c : kClasses) {
      SCOPED_TRACE(c.Name);
      Check(c);
    }
  }
};

}  // namespace

// The hand-worked characters of each class are Python's: its UTF-8 codec with surrogateescape
// (each byte of no character U+DC80..U+DCFF, as the program holds one), and a file read as
// UTF-8 when it is well-formed, else as GB18030 likewise.
TEST_F(TextDoors, TheCharactersOfEachClassAreWhatPythonReads) {
  String input;
  for (const TByteClass& c : kClasses) {
    input += BytesHex(c.Bytes()) + "\n";
    for (const TPiece& p : c.Pieces) input += BytesHex(p.Bytes) + " ";
    input += "\n";
  }
  const std::vector<String> lines = PythonOutputLines(
      "import sys\n"
      "def codes(t): return ' '.join('%04X' % ord(ch) for ch in t)\n"
      "def asfile(b):\n"
      "  try: return b.decode('utf-8')\n"
      "  except UnicodeDecodeError: return b.decode('gb18030', 'surrogateescape')\n"
      "rows = open(sys.argv[1]).read().split('\\n')\n"
      "for i in range(0, len(rows) - 1, 2):\n"
      "  b = bytes.fromhex(rows[i])\n"
      "  print(codes(b.decode('utf-8', 'surrogateescape')) + '|' + codes(asfile(b)) + '|' +\n"
      "        ' '.join(codes(bytes.fromhex(p).decode('utf-8', 'surrogateescape')) for p in rows[i + 1].split()))\n",
      input);
  ASSERT_EQ(lines.size(), std::size(kClasses));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TByteClass& c = kClasses[i];
    const auto codes = [](const Codes& Chars) {
      String r;
      for (char32_t ch : Chars) r += (r.empty() ? "" : " ") + Format("%.4X", {int(ch)});
      return r;
    };
    String apart;
    for (const TPiece& p : c.Pieces) apart += (apart.empty() ? "" : " ") + codes(p.Chars);
    EXPECT_EQ(lines[i], codes(c.AsBytes) + "|" + codes(c.AsFile) + "|" + apart) << c.Name;
  }
}

// The bytes a script's TStream.Write puts into a new stream for Chars: their UTF-8, a stray
// byte as the byte (Python's encoder with surrogateescape), behind UTF-8's mark where those
// bytes alone would read as another text by the file rule (UTF-8 when well-formed, else
// GB18030, a byte of no character a stray one).
static String WrittenIntoANewStream(const Codes& Chars) {
  String codes;
  for (char32_t ch : Chars) codes += Format("%x ", {int(ch)});
  const std::vector<String> encoded = PythonOutputLines(
      String("import sys\nt = ''.join(chr(int(h, 16)) for h in open(sys.argv[1]).read().split())\n") +
          kPythonReadsAFile +
          "b = t.encode('utf-8', 'surrogateescape')\n"
          "if read(b) != t: b = b'\\xef\\xbb\\xbf' + b\n"
          "print(b.hex().upper())\n",
      codes);
  EXPECT_EQ(encoded.size(), 1u);
  return encoded.empty() ? String() : HexBytes(encoded[0]);
}

// Files: a string list's file and stream, an INI file, a script's own source file and a unit
// it names read the text file's characters; the list, the INI file written again and a script
// writing the text with TStream.Write into a new stream give the bytes (the last the
// characters' UTF-8, which Python's encoder gives, marked where they would read otherwise).
TEST_F(TextDoors, TextFilesReadTheirCharactersAndWriteTheirBytesBack) {
  ForEachClass([&](const TByteClass& c) {
    const String bytes = c.Bytes();
    Dir.Write("in.txt", bytes);
    {
      TStringList list;
      list.LoadFromFile(Dir / "in.txt");
      EXPECT_EQ(Shown(CodesOf(list[0])), Shown(c.AsFile)) << "LoadFromFile";
      list.SaveToFile(Dir / "out.txt");
      EXPECT_EQ(Hex(Dir.Read("out.txt")), Hex(bytes)) << "SaveToFile";
    }
    {
      TStringList list;
      TStringStream in(bytes), out;
      list.LoadFromStream(&in);
      EXPECT_EQ(Shown(CodesOf(list[0])), Shown(c.AsFile)) << "LoadFromStream";
      list.SaveToStream(&out);
      EXPECT_EQ(Hex(out.DataString()), Hex(bytes)) << "SaveToStream";
    }
    {
      Dir.Write("in.ini", "[s]\r\nv=" + bytes + "\r\n");
      TIniFile ini(Dir / "in.ini");
      const String value = ini.ReadString("s", "v", "");
      EXPECT_EQ(Shown(CodesOf(value)), Shown(c.AsFile)) << "an INI value";
      ini.WriteString("s", "w", value);
      EXPECT_EQ(Hex(Dir.Read("in.ini")), Hex("[s]\r\nv=" + bytes + "\r\nw=" + bytes + "\r\n")) << "an INI value written";
    }
    const String utf8 = WrittenIntoANewStream(c.AsFile);
    {
      Dir.Write("script.pas", "begin\r\n  Got('" + bytes + "');\r\nend.\r\n");
      TTestScript s;
      s.Script.Lines()->LoadFromFile(Dir / "script.pas");
      s.Run();
      EXPECT_EQ(Shown(CodesOf(s.Got)), Shown(c.AsFile)) << "a script's source file";
    }
    {
      Dir.Write("unit.pas", "const S = '" + bytes + "';\r\nbegin end.\r\n");
      TTestScript s;
      s.Run("uses '" + Dir / "unit.pas" + "';\r\nvar M: TFileStream;\r\nbegin\r\n  Got(S);\r\n"
            "  M := TFileStream.Create('" + Dir / "unit.out" + "', fmCreate);\r\n"
            "  M.Write(S, Length(S));\r\n  M.Free;\r\nend.\r\n");
      EXPECT_EQ(Shown(CodesOf(s.Got)), Shown(c.AsFile)) << "a script unit";
      if (c.AsFile == c.AsBytes) EXPECT_EQ(Hex(Dir.Read("unit.out")), Hex(bytes)) << "TStream.Write";
      else EXPECT_EQ(Hex(Dir.Read("unit.out")), Hex(utf8)) << "TStream.Write";
    }
  });
}

// A script's stream read in pieces of one, two and five characters reads the bytes' characters
// whole, as a string list reads them; written into a new stream whole they are their UTF-8
// bytes, and written in the pieces the bytes arrived in, the bytes.
TEST_F(TextDoors, AScriptsStreamReadsTheCharactersAndWritesTheBytes) {
  ForEachClass([&](const TByteClass& c) {
    const String bytes = c.Bytes();
    Dir.Write("in.bin", bytes);
    // Into a new stream the characters go as UTF-8: a UTF-8 file copied through a script keeps
    // its bytes, one in the code page comes out as the same characters in UTF-8.
    const String written = c.AsFile == c.AsBytes ? bytes : WrittenIntoANewStream(c.AsFile);
    for (int count : {1, 2, 5}) {
      SCOPED_TRACE(count);
      TTestScript s;
      s.Run("var M: TFileStream; t, p: String;\r\nbegin\r\n"
            "  M := TFileStream.Create('" + Dir / "in.bin" + "', fmOpenRead);\r\n"
            "  t := '';\r\n  while M.Read(p, " + IntToStr(count) + ") > 0 do t := t + p;\r\n  M.Free;\r\n  Got(t);\r\n"
            "  M := TFileStream.Create('" + Dir / "out.bin" + "', fmCreate);\r\n"
            "  if M.Write(t, Length(t)) <> Length(t) then Got('short');\r\n  M.Free;\r\nend.\r\n");
      // A stream has one text encoding, the one a string list finds in its bytes.
      EXPECT_EQ(Shown(CodesOf(s.Got)), Shown(c.AsFile)) << "TStream.Read";
      EXPECT_EQ(Hex(Dir.Read("out.bin")), Hex(written)) << "TStream.Write";
    }
    // The pieces apart: written one after the other they are the bytes, behind UTF-8's mark
    // where the first piece's bytes alone would read as another text (stray bytes that spell a
    // character in the code page): the stream is then UTF-8, and a string list reading it
    // reads the pieces.
    const String first = c.Pieces.empty() ? String() : WrittenIntoANewStream(c.Pieces.front().Chars);
    const String mark = first.compare(0, 3, "\xEF\xBB\xBF") == 0 ? "\xEF\xBB\xBF" : "";
    TTestScript s;
    for (const TPiece& p : c.Pieces) s.Pieces.push_back(TextOf(p.Chars));
    s.Run("var M: TFileStream; i: Integer;\r\nbegin\r\n"
          "  M := TFileStream.Create('" + Dir / "apart.bin" + "', fmCreate);\r\n"
          "  for i := 0 to " + IntToStr(static_cast<int>(c.Pieces.size()) - 1) + " do M.Write(Piece(i), Length(Piece(i)));\r\n"
          "  M.Free;\r\nend.\r\n");
    EXPECT_EQ(Hex(Dir.Read("apart.bin")), Hex(mark + bytes)) << "TStream.Write of the pieces";
  });
}

// A row another program wrote (sqlite3 puts the bytes in a text column) reads as the bytes'
// characters; the program finds the row by the text it shows, in SQL text and through a
// parameter; the text written into another column is the bytes again for sqlite3; the grid's
// export in UTF-8 and its copy to the clipboard give the bytes, which Python reads back as the
// same characters; its workbook export reads back in the spreadsheet reader as those
// characters.
TEST_F(TextDoors, ADatabaseRowReadsItsCharactersIsFoundByThemAndGoesOutAsItsBytes) {
  ForEachClass([&](const TByteClass& c) {
    const String bytes = c.Bytes(), file = Dir / (IntToStr(&c - kClasses) + ".db");
    const TCommandRun made = RunCommand(
        "sqlite3 " + Quoted(file) +
        " \"CREATE TABLE t (id INTEGER, name TEXT(50) COLLATE NOCASE, copy TEXT(50) COLLATE NOCASE);"
        " INSERT INTO t VALUES (1, CAST(X'" + Hex(bytes) + "' AS TEXT), NULL);\"");
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    TComponent owner(nullptr);
    auto* conn = new TADOConnection(&owner);
    conn->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False");
    conn->Open();
    auto* query = new TADOQuery(&owner);
    query->SetConnection(conn);
    query->SQL()->SetText("select * from t");
    query->Open();
    const String shown = query->FieldByName("name")->AsString();
    EXPECT_EQ(Shown(CodesOf(shown)), Shown(c.AsBytes)) << "a database read";
    auto* found = new TADOQuery(&owner);
    found->SetConnection(conn);
    found->SQL()->SetText("select id from t where name = '" + shown + "'");
    found->Open();
    EXPECT_EQ(found->RecordCount(), 1) << "found by the text shown";
    found->Close();
    found->SQL()->SetText("select id from t where name = :name");
    found->Parameters()->ParamByName("name")->SetValue(Variant(shown));
    found->Open();
    EXPECT_EQ(found->RecordCount(), 1) << "found through a parameter";
    query->Edit();
    query->FieldByName("copy")->SetAsString(shown);
    query->Post();
    const TCommandRun stored = RunCommand("sqlite3 " + Quoted(file) + " 'select hex(copy) from t'");
    EXPECT_EQ(stored.Output, Hex(bytes) + "\n") << "a database write";

    // The grid over the column.
    auto* source = new TDataSource(&owner);
    source->SetDataSet(query);
    auto* grid = new TDBGridEh(&owner);
    grid->SetDataSource(source);
    TColumnEh* column = grid->Columns()->AddColumn();
    column->SetFieldName("name");
    column->Title()->SetCaption("name");
    {
      std::unique_ptr<TDBGridEhExport> e(NewExporter<TDBGridEhExportAsText>());
      e->SetDBGrid(grid);
      e->SetEncoding(teUtf8);
      e->ExportGridToFile(Dir / "export.txt", true);
    }
    EXPECT_EQ(Hex(Dir.Read("export.txt")), Hex("name\r\n" + bytes)) << "the grid's export";
    const std::vector<String> read = PythonOutputLines(
        "import sys\nprint(' '.join('%04X' % ord(c) for c in open(sys.argv[1], 'rb').read().decode('utf-8', "
        "'surrogateescape').split('\\r\\n')[1]))\n",
        Dir.Read("export.txt"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0] + " ", Shown(c.AsBytes)) << "the export read by Python";
    // The grid's workbook export read by the spreadsheet reader: its texts are UTF-16, a stray
    // byte its lone surrogate, so every class comes back as the characters shown.
    {
      std::unique_ptr<TDBGridEhExport> e(NewExporter<TDBGridEhExportAsXLS>());
      e->SetDBGrid(grid);
      e->ExportGridToFile(Dir / "export.xls", true);
    }
    {
      TSpreadsheet sheet(Dir / "export.xls");
      EXPECT_EQ(sheet.Text(1, 1), "name");
      EXPECT_EQ(Shown(CodesOf(sheet.Text(2, 1))), Shown(c.AsBytes)) << "the workbook export read back";
    }
    CopyGridSelection(grid, true);
    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    EXPECT_EQ(Hex(std::string_view(copied.constData(), static_cast<std::size_t>(copied.size()))), Hex("name\r\n" + bytes))
        << "the grid's copy";
  });
}

// Another program's text on the clipboard (its bytes) reads as their characters; the text put
// back is the bytes for other programs.
TEST_F(TextDoors, TheClipboardsTextReadsItsCharactersAndGoesOutAsItsBytes) {
  ForEachClass([&](const TByteClass& c) {
    const String bytes = c.Bytes();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    const String text = Clipboard()->AsText();
    EXPECT_EQ(Shown(CodesOf(text)), Shown(c.AsBytes)) << "the clipboard";
    Clipboard()->SetAsText("");
    Clipboard()->SetAsText(text);
    const QByteArray out = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    EXPECT_EQ(Hex(std::string_view(out.constData(), static_cast<std::size_t>(out.size()))), Hex(bytes)) << "the clipboard's text";
    // The pieces apart, as the program holds them: the bytes for other programs, the same
    // characters for the program's own paste.
    String apart;
    for (const TPiece& p : c.Pieces) apart += TextOf(p.Chars);
    Clipboard()->SetAsText(apart);
    const QByteArray apartOut = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
    EXPECT_EQ(Hex(std::string_view(apartOut.constData(), static_cast<std::size_t>(apartOut.size()))), Hex(bytes))
        << "the clipboard's text of the pieces";
    EXPECT_EQ(Shown(CodesOf(Clipboard()->AsText())), Shown(CodesOf(apart))) << "the program's own paste";
  });
}

// Texts of their own kind: a leading U+FEFF (a byte order mark's bytes, EF BB BF), the three
// line breaks, NUL, the empty text and a 10 MB text. Each door gives each back as it was
// written where it can hold it: the settings store, the clipboard, a database row (for sqlite3
// too, as the text's bytes) and the grid's workbook export read by the spreadsheet reader. The
// exceptions are the doors' own: an INI file holds a value on one line, so not a value with a
// line break; the data layer refuses a text with NUL in a text field (SQL's text functions
// would cut it there), saying so and leaving the row as it was; an empty text is stored as
// NULL (the data layer's rule), which reads as the empty text again.
TEST_F(TextDoors, TextsOfTheirOwnKindComeBackFromEveryDoorThatCanHoldThem) {
  String big;
  while (big.size() < 10 * 1024 * 1024) big += "合同café😀" + IntToStr(static_cast<int>(big.size() % 97)) + " ";
  struct TText {
    const char* Name;
    String Text;
    bool OneLine;  // an INI file can hold it
  };
  const TText texts[] = {
      {"a leading U+FEFF", "\xEF\xBB\xBF合同", true}, {"CR", "a\rb", false},      {"LF", "a\nb", false},
      {"CR LF", "a\r\nb", false},                      {"NUL", String("a\0b", 3), true}, {"empty", "", true},
      {"10 MB", big, true},
  };
  // The settings store in a folder of the test's own, the user's folder named again however the
  // test ends.
  struct TConfigFolder {
    bool Had = false;
    String Old;
    explicit TConfigFolder(const String& Folder) {
      if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) {
        Had = true;
        Old = xdg;
      }
      ForceDirectories(Folder);
      ::setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
      TRegistry::FlushStores();  // the stores read from the folder just named
    }
    ~TConfigFolder() {
      TRegistry::FlushStores();
      if (Had) ::setenv("XDG_CONFIG_HOME", Old.c_str(), 1);
      else ::unsetenv("XDG_CONFIG_HOME");
    }
  } config(Dir / "config");
  for (const TText& t : texts) {
    SCOPED_TRACE(t.Name);
    if (t.OneLine) {
      TIniFile(Dir / "t.ini").WriteString("s", "v", t.Text);
      EXPECT_EQ(BytesHex(TIniFile(Dir / "t.ini").ReadString("s", "v", "<none>")), BytesHex(t.Text)) << "an INI value";
    }
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey("Software\\TextDoors", true));
      reg.WriteString("v", t.Text);
    }
    TRegistry::FlushStores();
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\TextDoors"));
      EXPECT_EQ(BytesHex(reg.ReadString("v")), BytesHex(t.Text)) << "the settings store";
    }
    Clipboard()->SetAsText(t.Text);
    EXPECT_EQ(BytesHex(Clipboard()->AsText()), BytesHex(t.Text)) << "the clipboard";

    const String file = Dir / "own.db";
    DeleteFile(file);
    const TCommandRun made = RunCommand("sqlite3 " + Quoted(file) + " \"CREATE TABLE t (id INTEGER, name TEXT COLLATE NOCASE);"
                                        " INSERT INTO t VALUES (1, NULL);\"");
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    TComponent owner(nullptr);
    auto* conn = new TADOConnection(&owner);
    conn->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False");
    conn->Open();
    auto* query = new TADOQuery(&owner);
    query->SetConnection(conn);
    query->SQL()->SetText("select * from t");
    query->Open();
    query->Edit();
    if (t.Text.find('\0') != String::npos) {
      String refused;
      try {
        query->FieldByName("name")->SetAsString(t.Text);
        query->Post();
      } catch (const Exception& e) {
        refused = e.Message();
      }
      EXPECT_NE(refused.find("NUL"), String::npos) << refused;
      query->Cancel();
      EXPECT_EQ(RunCommand("sqlite3 " + Quoted(file) + " 'select count(*) from t where name is null'").Output, "1\n")
          << "the row as it was";
      continue;
    }
    query->FieldByName("name")->SetAsString(t.Text);
    query->Post();
    const TCommandRun stored = RunCommand("sqlite3 " + Quoted(file) + " 'select hex(name) from t'");
    EXPECT_EQ(stored.Output.size() < 200 ? stored.Output : stored.Output.substr(0, 200),
              (Hex(t.Text) + "\n").substr(0, 200)) << "the row for sqlite3";
    EXPECT_EQ(stored.Output.size(), Hex(t.Text).size() + 1) << "the row for sqlite3";
    query->Close();
    query->Open();
    EXPECT_EQ(BytesHex(query->FieldByName("name")->AsString()), BytesHex(t.Text)) << "the row read back";
    auto* source = new TDataSource(&owner);
    source->SetDataSet(query);
    auto* grid = new TDBGridEh(&owner);
    grid->SetDataSource(source);
    TColumnEh* column = grid->Columns()->AddColumn();
    column->SetFieldName("name");
    column->Title()->SetCaption("name");
    if (t.Text.size() < 32768) {  // a workbook's cell holds at most 32767 characters
      {
        std::unique_ptr<TDBGridEhExport> e(NewExporter<TDBGridEhExportAsXLS>());
        e->SetDBGrid(grid);
        e->ExportGridToFile(Dir / "own.xls", true);
      }
      TSpreadsheet sheet(Dir / "own.xls");
      EXPECT_EQ(BytesHex(sheet.Text(2, 1)), BytesHex(t.Text)) << "the workbook export read back";
    }
  }
}
