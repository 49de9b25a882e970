// Texts through every door of lines and streams: the string list's files and streams, the
// report library's wide list, a script's TStream.Read and Write and its TStringList, and the
// script's XML document. Each class of bytes is read by every reader, and each text written by
// every writer is read back by every reader. What bytes read as comes from Python, by the rule
// every text file is read by: UTF-8 after its mark, UTF-16 after its mark, UTF-8 when the whole
// is UTF-8, else GB18030, a byte no character takes a stray byte (Python's surrogate escapes,
// U+DC80..U+DCFF, which are the system's stray bytes).
#include "PythonCodec.h"
#include "RunCommand.h"
#include "TempFolder.h"
#include "TextByteClasses.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/Variant.h"
#include "report/common/frxUnicodeUtils.h"
#include "script/fs_iscript.h"
#include "script/fs_xml.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TListByteClass {
  const char* Name;
  String Bytes;
};

String RepeatedTo(const String& Unit, std::size_t Bytes) {
  String s;
  s.reserve(Bytes + Unit.size());
  while (s.size() < Bytes) s += Unit;
  return s;
}

// The classes of bytes a text file may hold. The bytes are written out by hand.
const std::vector<TListByteClass>& ListByteClasses() {
  static const std::vector<TListByteClass> classes = {
      {"ASCII", "contract 42\r\n"},
      {"Chinese UTF-8", "\xE5\x90\x88\xE5\x90\x8C\xE7\xAE\xA1\xE7\x90\x86\r\n"},  // 合同管理
      {"outside the BMP", "\xF0\x9F\x98\x80\xF0\xA0\x80\x80\n"},                 // 😀 𠀀
      {"a lone byte 80..FF", "a\xE9z\r\n\x80\xFF\r\n"},
      {"GBK bytes", "\xD6\xD0\xCE\xC4\r\n"},                                      // 中文
      {"GBK text valid as UTF-8", "\xE5\x90\x88\xE5\x90\x8C\r\n"},                // 鍚堝悓 in GBK
      {"UTF-8 with its mark", "\xEF\xBB\xBF\xE4\xB8\xAD\r\n"},
      {"ED B3 A9", "x\xED\xB3\xA9y\r\n"},
      {"CR, LF and CR LF", "a\rb\nc\r\nd"},
      {"NUL", String("a\0b\r\n", 5)},
      {"UTF-16 without its mark", String("h\0i\0", 4)},
      {"empty", ""},
      {"10 MB of UTF-8", RepeatedTo("\xE5\x90\x88\xE5\x90\x8C\xE7\xAE\xA1\xE7\x90\x86 line\r\n", 10 << 20)},
  };
  return classes;
}

struct TPythonRead {
  String Text;                 // the whole file as text
  std::vector<String> Lines;   // split at CR, LF and CR LF; a last empty piece is no line
};

// How Python reads each byte string by the file rule; through files, as the big ones are big.
std::vector<TPythonRead> PythonRead(const std::vector<String>& Files) {
  TempFolder dir;
  for (std::size_t i = 0; i < Files.size(); ++i) dir.Write("in" + IntToStr(static_cast<int>(i)), Files[i]);
  dir.Write("read.py",
            String("import re, sys\n"
                   "d, n = sys.argv[1], int(sys.argv[2])\n") +
                kPythonReadsAFile +
            "for i in range(n):\n"
            "    t = read(open(f'{d}/in{i}', 'rb').read())\n"
            "    held = lambda s: s.encode('utf-8', 'surrogatepass')\n"
            "    open(f'{d}/text{i}', 'wb').write(held(t))\n"
            "    lines = re.split('\\r\\n|\\r|\\n', t)\n"
            "    if lines[-1] == '': lines.pop()\n"
            "    open(f'{d}/lines{i}', 'wb').write(b''.join(held(l) + b'\\n' for l in lines))\n");
  const TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "read.py") + " " + Quoted(dir.Path()) + " " +
                                     IntToStr(static_cast<int>(Files.size())));
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  std::vector<TPythonRead> reads(Files.size());
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const String n = IntToStr(static_cast<int>(i));
    reads[i].Text = dir.Read("text" + n);
    const String lines = dir.Read("lines" + n);
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      reads[i].Lines.push_back(lines.substr(at, end - at));
      at = end + 1;
    }
  }
  return reads;
}

// Lines as TStrings.Text gives them: each followed by CR LF.
String LinesText(const std::vector<String>& Lines) {
  std::size_t size = 0;
  for (const String& line : Lines) size += line.size() + 2;
  String s;
  s.reserve(size);
  for (const String& line : Lines) s.append(line).append("\r\n");
  return s;
}

// A short form of a text for a failure's message: long ones by their size and ends.
String ShownBytes(const String& Text) {
  if (Text.size() <= 80) return BytesHex(Text);
  return IntToStr(static_cast<int>(Text.size())) + " bytes " + BytesHex(Text.substr(0, 24)) + ".." +
         BytesHex(Text.substr(Text.size() - 24));
}

String StreamBytes(const TMemoryStream& S) {
  return String(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// A memory stream of the bytes, at its start, as a script knows it (a TMemoryStream).
struct TBytesIn : TMemoryStream {
  explicit TBytesIn(const String& Bytes) {
    WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
    SetPosition(0);
  }
  String DataString() const { return String(static_cast<const char*>(Memory()), static_cast<std::size_t>(Size())); }
};

// A PascalScript program run over the stream Bytes with the text T; what it left in R.
String RunScriptOver(const String& Program, TStream* Bytes, const String& T = String()) {
  TfsReusableScript s = TfsScript::WithModules();
  s->RegisterObject("Bytes", Bytes);
  s->RegisterVariable("T", "String", Variant(T));
  s->RegisterVariable("R", "String", Variant(String()));
  s->Lines()->SetText(Program);
  if (!s->CompileSource()) {
    ADD_FAILURE() << s->CompileError() << " in " << Program;
    return String();
  }
  s->RunProgram();
  return VarToStr(s->EvaluateExpression("R"));
}

// ---- the readers: each takes a file's bytes and gives its lines, or its whole text.
struct TTextReaderDoor {
  const char* Name;
  bool Whole;  // gives the whole text, not lines
  std::function<String(const String& Bytes, TempFolder& Dir)> Read;
};

String ListLinesText(TStrings& L) {
  String s;
  for (int i = 0; i < L.Count(); ++i) s.append(L.Strings(i)).append("\r\n");
  return s;
}
String WideLinesText(const TWideStrings& L) {
  String s;
  for (int i = 0; i < L.Count(); ++i) s.append(L.Line(i)).append("\r\n");
  return s;
}

const std::vector<TTextReaderDoor>& ReaderDoors() {
  static const std::vector<TTextReaderDoor> readers = {
      {"TStringList.LoadFromStream", false,
       [](const String& B, TempFolder&) {
         TStringStream s(B);
         TStringList l;
         l.LoadFromStream(&s);
         return ListLinesText(l);
       }},
      {"TStringList.LoadFromFile", false,
       [](const String& B, TempFolder& Dir) {
         Dir.Write("read.txt", B);
         TStringList l;
         l.LoadFromFile(Dir / "read.txt");
         return ListLinesText(l);
       }},
      {"TWideStrings.LoadFromStream", false,
       [](const String& B, TempFolder&) {
         TStringStream s(B);
         TWideStrings l;
         l.LoadFromStream(&s);
         return WideLinesText(l);
       }},
      {"TWideStrings.LoadFromFile", false,
       [](const String& B, TempFolder& Dir) {
         Dir.Write("read.txt", B);
         TWideStrings l;
         l.LoadFromFile(Dir / "read.txt");
         return WideLinesText(l);
       }},
      {"script TStringList.LoadFromStream", false,
       [](const String& B, TempFolder&) {
         TBytesIn s(B);
         return RunScriptOver("var L: TStringList; begin L := TStringList.Create; L.LoadFromStream(Bytes); R := L.Text; "
                        "L.Free; end.",
                        &s);
       }},
      {"script TStream.Read, at once", true,
       [](const String& B, TempFolder&) {
         TBytesIn s(B);
         return RunScriptOver("begin Bytes.Read(R, Bytes.Size) end.", &s);
       }},
      {"script TStream.Read, three characters at a time", true,
       [](const String& B, TempFolder&) {
         if (B.size() > 100000) return String("<skipped>");  // a piece at a time is for the short ones
         TBytesIn s(B);
         return RunScriptOver("var p: String; n: Integer; begin n := 1; while n > 0 do begin n := Bytes.Read(p, 3); "
                        "R := R + p; end; end.",
                        &s);
       }},
      {"script TFileStream.Read", true,
       [](const String& B, TempFolder& Dir) {
         Dir.Write("read.txt", B);
         TFileStream f(Dir / "read.txt", fmOpenRead);
         return RunScriptOver("begin Bytes.Read(R, Bytes.Size) end.", &f);
       }},
  };
  return readers;
}

// What a reader should give for bytes Python read as Expected (LinesOf: its lines as a text).
String WantedFrom(const TTextReaderDoor& Reader, const TPythonRead& Expected, const String& LinesOf, const String& Bytes) {
  if (String(Reader.Name).find("three characters") != String::npos && Bytes.size() > 100000) return "<skipped>";
  return Reader.Whole ? Expected.Text : LinesOf;
}

}  // namespace

// Every class of bytes, read by every reader, reads as Python reads it.
TEST(TextListDoors, EveryReaderReadsEachClassOfBytesByTheFileRule) {
  std::vector<String> files;
  for (const TListByteClass& c : ListByteClasses()) files.push_back(c.Bytes);
  const std::vector<TPythonRead> expected = PythonRead(files);
  TempFolder dir;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const String lines = LinesText(expected[i].Lines);
    for (const TTextReaderDoor& r : ReaderDoors())
      EXPECT_EQ(ShownBytes(r.Read(files[i], dir)), ShownBytes(WantedFrom(r, expected[i], lines, files[i])))
          << ListByteClasses()[i].Name << " by " << r.Name;
  }
}

namespace {

// ---- the writers: each writes lines (as a list would hold them) and gives the bytes.
struct TTextWriterDoor {
  const char* Name;
  std::function<String(const std::vector<String>& Lines, TempFolder& Dir)> Write;
};

void FillLines(TStrings& L, const std::vector<String>& Lines) {
  L.Clear();
  for (const String& line : Lines) L.Add(line);
}

const std::vector<TTextWriterDoor>& WriterDoors() {
  static const std::vector<TTextWriterDoor> writers = {
      {"a new TStringList, SaveToStream",
       [](const std::vector<String>& Lines, TempFolder&) {
         TStringList l;
         FillLines(l, Lines);
         TMemoryStream s;
         l.SaveToStream(&s);
         return StreamBytes(s);
       }},
      {"a TStringList read from a UTF-8 file, SaveToFile",
       [](const std::vector<String>& Lines, TempFolder& Dir) {
         Dir.Write("utf8.txt", "\xE5\x90\x88\xE5\x90\x8C\r\n");
         TStringList l;
         l.LoadFromFile(Dir / "utf8.txt");
         FillLines(l, Lines);
         l.SaveToFile(Dir / "written.txt");
         return Dir.Read("written.txt");
       }},
      {"a TStringList read from a GBK file, SaveToStream",
       [](const std::vector<String>& Lines, TempFolder&) {
         TStringStream in("\xD6\xD0\r\n");
         TStringList l;
         l.LoadFromStream(&in);
         FillLines(l, Lines);
         TMemoryStream s;
         l.SaveToStream(&s);
         return StreamBytes(s);
       }},
      {"a TStringList read from a UTF-16 file, SaveToStream",
       [](const std::vector<String>& Lines, TempFolder&) {
         TStringStream in(String("\xFF\xFE" "a\0\r\0\n\0", 8));
         TStringList l;
         l.LoadFromStream(&in);
         FillLines(l, Lines);
         TMemoryStream s;
         l.SaveToStream(&s);
         return StreamBytes(s);
       }},
      {"a new TWideStrings, SaveToFile",
       [](const std::vector<String>& Lines, TempFolder& Dir) {
         TWideStrings l;
         for (const String& line : Lines) l.Add(line);
         l.SaveToFile(Dir / "wide.txt");
         return Dir.Read("wide.txt");
       }},
      {"a TWideStrings read from a UTF-8 file, SaveToStream",
       [](const std::vector<String>& Lines, TempFolder&) {
         TStringStream in("\xE5\x90\x88\r\n");
         TWideStrings l;
         l.LoadFromStream(&in);
         l.Clear();
         for (const String& line : Lines) l.Add(line);
         TMemoryStream s;
         l.SaveToStream(&s);
         return StreamBytes(s);
       }},
      {"script TStringList.SaveToStream",
       [](const std::vector<String>& Lines, TempFolder&) {
         TMemoryStream s;
         RunScriptOver("var L: TStringList; begin L := TStringList.Create; L.Text := T; L.SaveToStream(Bytes); L.Free; end.",
                 &s, LinesText(Lines));
         return StreamBytes(s);
       }},
      {"script TStream.Write",
       [](const std::vector<String>& Lines, TempFolder&) {
         TMemoryStream s;
         RunScriptOver("begin Bytes.Write(T, Length(T)) end.", &s, LinesText(Lines));
         return StreamBytes(s);
       }},
      {"script TFileStream.Write",
       [](const std::vector<String>& Lines, TempFolder& Dir) {
         {
           TFileStream f(Dir / "script.txt", fmCreate);
           RunScriptOver("begin Bytes.Write(T, Length(T)) end.", &f, LinesText(Lines));
         }
         return Dir.Read("script.txt");
       }},
  };
  return writers;
}

}  // namespace

// Every text a list can hold, written by every writer, is read back by every reader as the same
// lines; and Python, reading the bytes written, reads those lines too. The texts are those the
// classes of bytes read as, and a few that no file read gives: a stray byte before an ASCII
// letter (E9 62 is one GB18030 character), a text whose GB18030 bytes are UTF-8 ("鍚堝悓" is
// E5 90 88 E5 90 8C, 合同 in UTF-8), a first U+FEFF (the bytes of the mark), a stray FF FE first
// (the mark of UTF-16), and a big UTF-8 list (2.6 MB; the 10 MB class is read by every reader
// above) that gains a stray byte. A list's lines hold no CR or LF, by their nature.
TEST(TextListDoors, WhatEveryWriterWritesEveryReaderReadsAsTheSameLines) {
  std::vector<String> files;
  for (const TListByteClass& c : ListByteClasses()) files.push_back(c.Bytes);
  std::vector<std::vector<String>> texts;
  // The 10 MB class is read by every reader in the test before; here the big text is the one
  // that gains a stray byte, below.
  for (const TPythonRead& r : PythonRead(files))
    if (r.Text.size() < (1 << 20)) texts.push_back(r.Lines);
  const String stray = "\xED\xB3\xA9";  // Chr($DCE9), as a text holds it
  texts.push_back({"a" + stray + "b", "caf\xC3\xA9" + stray});
  texts.push_back({"\xE9\x8D\x9A\xE5\xA0\x9D\xE6\x82\x93"});  // 鍚堝悓
  texts.push_back({"\xEF\xBB\xBF" "first"});
  texts.push_back({"\xED\xB3\xBF\xED\xB3\xBE" "x"});  // stray FF, stray FE
  {
    std::vector<String> big(1 << 17, "\xE5\x90\x88\xE5\x90\x8C\xE7\xAE\xA1\xE7\x90\x86 line");  // ~2.6 MB
    big.push_back("pasted " + stray);
    texts.push_back(std::move(big));
  }

  TempFolder dir;
  std::vector<String> written;
  std::vector<std::pair<std::size_t, const TTextWriterDoor*>> what;
  for (std::size_t t = 0; t < texts.size(); ++t)
    for (const TTextWriterDoor& w : WriterDoors()) {
      written.push_back(w.Write(texts[t], dir));
      what.push_back({t, &w});
    }
  const std::vector<TPythonRead> python = PythonRead(written);
  for (std::size_t k = 0; k < written.size(); ++k) {
    const std::vector<String>& lines = texts[what[k].first];
    SCOPED_TRACE(String("text ") + IntToStr(static_cast<int>(what[k].first)) + " by " + what[k].second->Name +
                 ", bytes " + ShownBytes(written[k]));
    const String heard = LinesText(python[k].Lines);
    EXPECT_EQ(ShownBytes(heard), ShownBytes(LinesText(lines))) << "as Python reads the bytes";
    for (const TTextReaderDoor& r : ReaderDoors())
      EXPECT_EQ(ShownBytes(r.Read(written[k], dir)), ShownBytes(WantedFrom(r, python[k], heard, written[k]))) << r.Name;
  }
}

// A file that was read is written back byte for byte by the list doors: the mark added for a
// stray byte changes no file read, since one read as UTF-8 without its mark holds none.
TEST(TextListDoors, AFileReadIsWrittenBackAsItsBytes) {
  for (const TListByteClass& c : ListByteClasses()) {
    SCOPED_TRACE(c.Name);
    TStringStream in(c.Bytes);
    TStringList list;
    list.LoadFromStream(&in);
    TMemoryStream out;
    list.SaveToStream(&out);
    EXPECT_EQ(ShownBytes(StreamBytes(out)), ShownBytes(c.Bytes));
    in.SetPosition(0);
    TWideStrings wide;
    wide.LoadFromStream(&in);
    TMemoryStream wideOut;
    wide.SaveToStream(&wideOut);
    EXPECT_EQ(ShownBytes(StreamBytes(wideOut)), ShownBytes(c.Bytes));
  }
}

// A script's stream has one encoding, the one a list finds in its bytes: what a list writes,
// Read reads, and what Write writes, a list reads. The issue's own two cases.
TEST(TextListDoors, AScriptsStreamAndListMeetOnTheSameCharacters) {
  TMemoryStream s;
  EXPECT_EQ(RunScriptOver("var L: TStringList; begin L := TStringList.Create; L.Add('中文'); L.SaveToStream(Bytes); "
                    "Bytes.Position := 0; Bytes.Read(R, 100); L.Free; end.",
                    &s),
            "中文\r\n");
  EXPECT_EQ(BytesHex(StreamBytes(s)), "d6d0cec40d0a") << "a new list writes the code page";
  TMemoryStream t;
  EXPECT_EQ(BytesHex(RunScriptOver("var L: TStringList; begin Bytes.Write('café' + Chr($DCE9), 5); Bytes.Position := 0; "
                             "L := TStringList.Create; L.LoadFromStream(Bytes); R := L[0]; L.Free; end.",
                             &t)),
            BytesHex("caf\xC3\xA9\xED\xB3\xA9"));
  // Written into a stream that holds text already, a text takes the stream's encoding.
  TBytesIn utf8("\xE5\x90\x88\r\n");
  utf8.SetPosition(utf8.Size());
  RunScriptOver("begin Bytes.Write('同', 1) end.", &utf8);
  EXPECT_EQ(BytesHex(utf8.DataString()), "e59088" "0d0a" "e5908c");
  TBytesIn gbk("\xD6\xD0\r\n");
  gbk.SetPosition(gbk.Size());
  RunScriptOver("begin Bytes.Write('文', 1) end.", &gbk);
  EXPECT_EQ(BytesHex(gbk.DataString()), "d6d0" "0d0a" "cec4");
}

// Written a piece at a time into a stream, a text can meet bytes it cannot be told apart from:
// these are the inherent exceptions of pieces in the code page, where a list writes the whole
// and can choose. After an ASCII piece, "鍚堝悓" in GB18030 is E5 90 88 E5 90 8C, which is
// UTF-8 as a whole, so the stream reads as 合同; and a stray E9 before 'b' makes E9 62, one GB18030
// character. Each is what Python reads those bytes as too.
TEST(TextListDoors, PiecesWrittenIntoAStreamMeetTheBytesBefore) {
  struct Case {
    String Piece;
    String Bytes;   // what the stream holds after "x" and the piece
  };
  const Case cases[] = {
      {"\xE9\x8D\x9A\xE5\xA0\x9D\xE6\x82\x93", "x\xE5\x90\x88\xE5\x90\x8C"},
      {"\xED\xB3\xA9" "b", "x\xE9" "b"},
  };
  std::vector<String> files;
  for (const Case& c : cases) files.push_back(c.Bytes);
  const std::vector<TPythonRead> python = PythonRead(files);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TMemoryStream s;
    const String read = RunScriptOver("begin Bytes.Write('x', 1); Bytes.Write(T, Length(T)); Bytes.Position := 0; "
                                "Bytes.Read(R, 100) end.",
                                &s, cases[i].Piece);
    EXPECT_EQ(BytesHex(StreamBytes(s)), BytesHex(cases[i].Bytes));
    EXPECT_EQ(BytesHex(read), BytesHex(python[i].Text));
    EXPECT_NE(BytesHex(read), BytesHex("x" + cases[i].Piece)) << "the bytes cannot tell it apart";
  }
}

// The script's XML document reads its values by the one rule, in the encoding its declaration
// names (UTF-8 when none): a byte E9 is Chr($DCE9), two values never join, and a stray byte
// written goes out as the byte itself. What each piece reads as comes from Python.
TEST(TextListDoors, TheScriptsXmlDocumentReadsAndWritesByTheOneRule) {
  const char* const declarations[] = {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"GBK\"?>"};
  const char* const codecs[] = {"utf-8", "gb18030"};
  std::vector<TTextQuestion> questions;
  for (const char* codec : codecs)
    for (const TTextByteClass& c : TextByteClasses())
      for (const String& piece : c.Pieces) questions.push_back({codec, String(), piece});
  const std::vector<String> expected = TextOracle(questions);
  std::size_t q = 0;
  for (std::size_t d = 0; d < std::size(declarations); ++d)
    for (const TTextByteClass& c : TextByteClasses()) {
      SCOPED_TRACE(String(c.Name) + " under " + declarations[d]);
      String attributes;
      for (std::size_t i = 0; i < c.Pieces.size(); ++i)
        attributes += " v" + IntToStr(static_cast<int>(i)) + "=\"" + c.Pieces[i] + "\"";
      const String bytes = String(declarations[d]) + "\r\n<doc" + attributes + "/>\r\n";
      TStringStream in(bytes);
      String joined, wanted;
      for (std::size_t i = 0; i < c.Pieces.size(); ++i, ++q) {
        const String name = "v" + IntToStr(static_cast<int>(i));
        TBytesIn s(bytes);
        const String value = RunScriptOver("var D: TfsXMLDocument; begin D := TfsXMLDocument.Create; D.LoadFromStream(Bytes); "
                                     "R := D.Root.Prop('" + name + "'); D.Free; end.",
                                     &s);
        EXPECT_EQ(BytesHex(value), BytesHex(expected[q])) << name;
        joined += value;
        wanted += expected[q];
      }
      // Joined, the values are the pieces' characters side by side, never one made of both.
      EXPECT_EQ(Length(joined), Length(wanted));
      // Written back, the document gives each value's bytes in UTF-8, a stray byte as itself.
      TfsXMLDocument doc;
      doc.LoadFromStream(&in);
      TMemoryStream out;
      doc.SaveToStream(&out);
      const String saved = StreamBytes(out);
      TfsXMLDocument again;
      TStringStream back(saved);
      again.LoadFromStream(&back);
      for (std::size_t i = 0; i < c.Pieces.size(); ++i) {
        const String name = "v" + IntToStr(static_cast<int>(i));
        EXPECT_EQ(BytesHex(again.Root()->Prop(name)), BytesHex(doc.Root()->Prop(name))) << name;
      }
    }
  // The issue's cases: a byte E9 equals Chr($DCE9), Pos finds it, Chr(Ord(c)) = c, and a value
  // holding Chr($DCE9) is saved as the byte E9.
  TBytesIn e9("<?xml version=\"1.0\"?><doc v=\"\xE9\" a=\"\xC3\" b=\"\xA9\"/>");
  EXPECT_EQ(RunScriptOver("var D: TfsXMLDocument; c: String; begin D := TfsXMLDocument.Create; D.LoadFromStream(Bytes); "
                    "c := D.Root.Prop('v'); "
                    "if (c = Chr($DCE9)) and (Pos(Chr($DCE9), 'x' + c) = 2) and (Chr(Ord(c)) = c) and "
                    "(D.Root.Prop('a') + D.Root.Prop('b') <> 'é') and (Length(D.Root.Prop('a') + D.Root.Prop('b')) = 2) "
                    "then R := 'one rule'; D.Free; end.",
                    &e9),
            "one rule");
  TMemoryStream saved;
  RunScriptOver("var D: TfsXMLDocument; begin D := TfsXMLDocument.Create; D.Root.Name := 'doc'; "
          "D.Root.Text := 'v=\"' + T + '\"'; D.SaveToStream(Bytes); D.Free; end.",
          &saved, "caf\xC3\xA9" + String("\xED\xB3\xA9"));
  EXPECT_NE(StreamBytes(saved).find("v=\"caf\xC3\xA9\xE9\""), String::npos) << BytesHex(StreamBytes(saved));
  // Python reads the value saved as the text written: UTF-8, the stray byte escaped.
  const std::vector<String> value = TextOracle({{"utf-8", String(), "caf\xC3\xA9\xE9"}});
  TStringStream back(StreamBytes(saved));
  TfsXMLDocument doc;
  doc.LoadFromStream(&back);
  EXPECT_EQ(BytesHex(doc.Root()->Prop("v")), BytesHex(value[0]));
}
