// The classes module through compiled PascalScript programs: lists, string lists, streams,
// components and the XML tree, their results and the platform's errors.
#include "ScriptTestUtil.h"
#include "script/fs_iclassvariable.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A folder of its own for the test's files, removed afterwards.
class TTempDir {
public:
  TTempDir() {
    FPath = std::filesystem::temp_directory_path() / ("kelm_classes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(FPath);
  }
  ~TTempDir() { std::filesystem::remove_all(FPath); }
  String File(const char* Name) const { return (FPath / Name).string(); }

private:
  std::filesystem::path FPath;
};

}  // namespace

TEST(ScriptClasses, ConstantsAndEnumerations) {
  RunTable({
      {"begin Emit(fmCreate); Emit(fmOpenReadWrite); Emit(fmShareDenyNone); Emit(soFromEnd); Emit(dupError);"
       " Emit(poLandscape) end.",
       "65535|2|64|2|2|1"},
  });
}

TEST(ScriptClasses, Lists) {
  RunTable({
      {"var l: TList; a, b: TObject; begin l := TList.Create; a := TObject.Create; b := TObject.Create;"
       " Emit(l.Add(a)); Emit(l.Add(b)); Emit(l.Add(a)); Emit(l.Remove(l)); Emit(l.Count); Emit(l.Remove(a));"
       " Emit(l.IndexOf(b)); Emit(l[1] = a); l.Insert(0, b); Emit(l.IndexOf(a)); l[0] := a; Emit(l.IndexOf(a));"
       " l.Delete(0); Emit(l.Count); Emit(l.ClassName); l.Clear; Emit(l.Count); a.Free; b.Free; l.Free end.",
       "0|1|2|-1|3|0|0|True|2|0|2|TList|0"},
      {"var l: TList; begin l := TList.Create; try Emit(l[3]) finally l.Free end end.",
       "raised: 列表索引越界 (3)"},
  });
}

TEST(ScriptClasses, StringLists) {
  RunTable({
      {"var l: TStringList; begin l := TStringList.Create; Emit(l.Add('b')); Emit(l.Add('a')); Emit(l.Count);"
       " Emit(l.Strings[1]); Emit(l[1]); l.Sorted := True; Emit(l[0] + l[1]); l.Free end.",
       "0|1|2|a|a|ab"},
      {"var l: TStringList; i: Integer; begin l := TStringList.Create; l.Add('b'); l.Add('a'); l.Sorted := True;"
       " Emit(l.Find('b', i)); Emit(i); Emit(l.Find('ab', i)); Emit(i); l.Free end.",
       "True|1|False|1"},
      {"var l: TStringList; begin l := TStringList.Create; l.Add('x=1'); Emit(l.Values['x']); Emit(l.Values['y']);"
       " l.Values['y'] := '2'; Emit(l.Count); Emit(l[1]); Emit(l.Names[0]); l.Values['x'] := ''; Emit(l.Text);"
       " Emit(l.IndexOfName('y')); l.Free end.",
       "1||2|y=2|x|y=2\r\n|0"},
      {"var l: TStringList; begin l := TStringList.Create; l.CommaText := 'a,\"b c\",d'; Emit(l.Count); Emit(l[1]);"
       " l.Move(0, 2); Emit(l.CommaText); l.Insert(0, 'z'); Emit(l.IndexOf('z')); l.Delete(0); Emit(l.IndexOf('z'));"
       " l.Free end.",
       "3|b c|\"b c\",d,a|0|-1"},
      {"var l: TStringList; o: TObject; begin l := TStringList.Create; o := TObject.Create;"
       " Emit(l.AddObject('k', o)); Emit(l.Objects[0] = o); Emit(l.IndexOfObject(o)); l.Objects[0] := nil;"
       " Emit(l.IndexOfObject(o)); o.Free; l.Free end.",
       "0|True|0|-1"},
      {"var l: TStringList; begin l := TStringList.Create; try Emit(l[5]) finally l.Free end end.",
       "raised: 列表索引越界 (5)"},
      {"var l: TStringList; begin l := TStringList.Create; l.Sorted := True; l.Duplicates := dupError;"
       " Emit(l.Duplicates); l.Add('a'); try l.Add('a') finally l.Free end end.",
       "raised: 字符串列表不允许有重复项 after 2"},
      {"var l: TStringList; begin l := TStringList.Create; l.Sorted := True; try l.Insert(0, 'a') finally l.Free end"
       " end.",
       "raised: 不能对已排序的列表进行这个操作"},
      // A late-bound value finds the members of the object's own class.
      {"var v: Variant; begin v := TStringList.Create; v.Add('q'); Emit(v.Count); Emit(v.ClassName); v.Free end.",
       "1|TStringList"},
  });
}

// A property or method of the object a variable or parameter holds: the object is the one the
// variable held before the arguments were evaluated (the chain reads its first step first), a
// 64-bit property stays 64 bits through a sum, and a late-bound variable that changes its
// object, its class or loses its object to Free finds each one's members.
TEST(ScriptClasses, AMemberOfTheObjectAVariableHolds) {
  RunTable({
      {"var a, b, l: TStringList;\nfunction F: String; begin l := b; Result := 'x' end;\n"
       "begin a := TStringList.Create; b := TStringList.Create; l := a; l.Add(F); Emit(a.Count); Emit(b.Count);"
       " Emit(l = b); a.Free; b.Free end.",
       "1|0|True"},
      {"var c: TComponent;\nprocedure P(x: TComponent); begin x.Tag := x.Tag + 5 end;\n"
       "begin c := TComponent.Create(nil); P(c); P(c); Emit(c.Tag); c.Free end.",
       "10"},
      {"var c: TComponent; begin c := TComponent.Create(nil); c.Tag := 5; c.Tag := c.Tag * 2; Emit(c.Tag);"
       " Emit(VarType(c.Tag)); c.Free end.",
       "10|20"},
      {"var c: TComponent; begin c := TComponent.Create(nil); c.Free; c.Tag := 1 end.",
       "raised: 无效的指针操作"},
  });
  auto s = NewTestScript();
  s->SetSyntaxType("JScript");
  EXPECT_EQ(RunScript(*s, "var o = new TStringList(), p;\r\no.Add(\"a\");\r\no.Add(\"b\");\r\np = o;\r\n"
                          "o = new TComponent(nil);\r\no.Tag = 7;\r\nEmit(o.Tag);\r\no.Free;\r\no = p;\r\n"
                          "Emit(o.Count);\r\no.Free;\r\no = new TComponent(nil);\r\no.Tag = o.Tag + 1;\r\n"
                          "Emit(o.Tag);\r\no.Tag = 3000000000;\r\nEmit(o.Tag + 1);\r\nEmit(o.Tag - 1);\r\n"
                          "Emit(o.Tag * 4);\r\no.Free;\r\ntry { Emit(o.Tag); } except { Emit(\"gone\"); }"),
            "7|2|1|3000000001|2999999999|12000000000|gone");
}

// A property changed by a sum or a difference (o.P := o.P + e) gives what the same change
// through a variable of its own gives (t := o.P + e; o.P := t): a component's Tag and an
// element's Data wrapping on the Integer path of a typed language, or refusing a Tag past 32
// bits there, and leaving 32 bits where nothing is typed, a text added, another object's
// property read, an object without the property, a nil or freed object, and a routine's
// parameter holding objects of one class, then of another, then a freed one. Each pair's
// figures are worked out by hand where they are written.
TEST(ScriptClasses, APropertyChangedBySumGivesWhatAVariableBetweenGives) {
  struct TPair {
    const char* Language;
    const char* Changed;  // the change itself; CHANGE stands for the statement in both forms
    const char* Direct;   // the change as o.P := o.P + e
    const char* Through;  // the same through t
    const char* Expect;   // worked out by hand; nullptr where the two forms must only agree
  };
  const TPair pairs[] = {
      {"PascalScript",
       "var c, d: TComponent; x: TfsXMLItem; t: Variant; i: Integer;\n"
       "begin c := TComponent.Create(nil); d := TComponent.Create(nil); x := TfsXMLItem.Create;\n"
       " c.Tag := 2147483640; for i := 1 to 3 do begin CHANGE1 end; Emit(c.Tag);\n"
       " x.Data := 2147483646; for i := 1 to 2 do begin CHANGE2 end; Emit(x.Data);\n"
       " d.Tag := 5; CHANGE3; Emit(d.Tag); c.Tag := 3000000000; CHANGE1; Emit(c.Tag); d.Free; x.Free;\n"
       " c.Free; c := nil; CHANGE1 end.",
       "c.Tag := c.Tag + i|x.Data := x.Data + i|d.Tag := c.Tag - 7",
       "t := c.Tag + i; c.Tag := t|t := x.Data + i; x.Data := t|t := c.Tag - 7; d.Tag := t",
       nullptr},
      {"PascalScript",
       "var c: TComponent; x: TfsXMLItem; t: Integer; i: Integer;\n"
       "begin c := TComponent.Create(nil); x := TfsXMLItem.Create;\n"
       " c.Tag := 2147483640; for i := 1 to 3 do begin CHANGE1 end; Emit(c.Tag); i := 4; CHANGE1; Emit(c.Tag);\n"
       " x.Data := 2147483646; i := 3; CHANGE2; Emit(x.Data); c.Free; x.Free end.",
       "c.Tag := c.Tag + i|x.Data := x.Data + i",
       "t := c.Tag + i; c.Tag := t|t := x.Data + i; x.Data := t",
       "2147483646|-2147483646|-2147483647"},
      {"JScript",
       "var c = new TComponent(nil), x = new TfsXMLItem(), s = new TStringList(), t, i;\r\n"
       "c.Tag = 3000000000; for (i = 1; i <= 3; i++) { CHANGE1; } Emit(c.Tag);\r\n"
       "x.Data = 7; for (i = 1; i <= 3; i++) { CHANGE2; } Emit(x.Data);\r\n"
       "x.Data = 2147483647; try { CHANGE3; } except { Emit(\"past 32 bits\"); } Emit(x.Data);\r\n"
       "try { CHANGE4; } except { Emit(\"no Tag\"); } Emit(c.Tag);\r\n"
       "CHANGE5; Emit(c.Tag); c.Free; try { CHANGE1; } except { Emit(\"gone\"); }",
       "c.Tag = c.Tag + i|x.Data = x.Data - i * 2|x.Data = x.Data + 1|s.Tag = s.Tag + 1|c.Tag = c.Tag + \"5\"",
       "t = c.Tag + i; c.Tag = t|t = x.Data - i * 2; x.Data = t|t = x.Data + 1; x.Data = t|t = s.Tag + 1; s.Tag = t|"
       "t = c.Tag + \"5\"; c.Tag = t",
       nullptr},
      {"JScript",
       "var a = new TComponent(nil), b = new TComponent(nil), s = new TStringList(), t, i;\r\n"
       "function Bump(o, k) { var t; CHANGE1; return o.Tag; }\r\n"
       "a.Tag = 10; b.Tag = 20;\r\n"
       "for (i = 1; i <= 3; i++) { Emit(Bump(a, i)); Emit(Bump(b, i)); }\r\n"
       "try { Bump(s, 1); } except { Emit(\"no Tag\"); }\r\n"
       "Emit(Bump(a, 100)); b.Free; try { Bump(b, 1); } except { Emit(\"gone\"); } a.Free;",
       "o.Tag = o.Tag + k",
       "t = o.Tag + k; o.Tag = t",
       "11|21|13|23|16|26|no Tag|116|gone"},
      {"BasicScript",
       "Dim c, x, t, i\r\nc = New TComponent(nil)\r\nx = New TfsXMLItem()\r\nc.Tag = 3000000000\r\n"
       "For i = 1 To 3\r\n  CHANGE1\r\nNext\r\nEmit(c.Tag)\r\nx.Data = 5\r\n"
       "For i = 1 To 3\r\n  CHANGE2\r\nNext\r\nEmit(x.Data)\r\nc.Free\r\nx.Free\r\n",
       "c.Tag = c.Tag + i|x.Data = x.Data - i",
       "t = c.Tag + i\r\n  c.Tag = t|t = x.Data - i\r\n  x.Data = t",
       "3000000006|-1"},
  };
  for (const TPair& p : pairs) {
    const std::vector<String> direct = SplitTrimmed(p.Direct, '|'), through = SplitTrimmed(p.Through, '|');
    ASSERT_EQ(direct.size(), through.size()) << p.Changed;
    String a = p.Changed, b = p.Changed;
    for (std::size_t k = direct.size(); k-- > 0;) {
      const String mark = "CHANGE" + std::to_string(k + 1);
      a = StringReplace(a, mark, direct[k], {rfReplaceAll});
      b = StringReplace(b, mark, through[k], {rfReplaceAll});
    }
    auto run = [&p](const String& Source) {
      auto s = NewTestScript();
      s->SetSyntaxType(p.Language);
      return RunScript(*s, Source);
    };
    const String got = run(a);
    EXPECT_EQ(got, run(b)) << p.Language << ": " << a;
    if (p.Expect) {
      EXPECT_EQ(got, p.Expect) << p.Language << ": " << a;
    }
  }
}

// A routine's parameter holding objects of two classes by turns, and several of each: each
// object's own member is read, whichever class the parameter held before.
TEST(ScriptClasses, AParameterHoldingObjectsOfTwoClassesByTurnsReadsEachOnesMember) {
  auto s = NewTestScript();
  s->SetSyntaxType("JScript");
  EXPECT_EQ(RunScript(*s, "function C(o) { return o.Count; }\r\n"
                          "var s = new TStringList(), x = new TfsXMLItem(), y = new TStringList(), i;\r\n"
                          "s.Add(\"a\"); s.Add(\"b\"); x.Add(); x.Add(); x.Add(); y.Add(\"c\");\r\n"
                          "for (i = 1; i <= 2; i++) { Emit(C(s)); Emit(C(y)); Emit(C(x)); Emit(C(x)); }\r\n"
                          "y.Free; try { C(y); } except { Emit(\"gone\"); } Emit(C(s)); s.Free; x.Free;"),
            "2|1|3|3|2|1|3|3|gone|2");
}

// An index property of the object a variable holds, read and written the short way, and the
// same through a chain (a function's result): both answer alike. The object is the one the
// variable held before the index was evaluated; the index and the value are taken as texts or
// numbers as the property's types say; a read-only property takes no write; a nil or freed
// object refuses.
TEST(ScriptClasses, IndexPropertiesOfTheObjectAVariableHolds) {
  RunTable({
      {"var l: TStringList;\nfunction L2: TStringList; begin Result := l end;\n"
       "begin l := TStringList.Create; l.Add('甲=1'); l.Add('Abc=2'); l.Add('5=五');\n"
       " Emit(l.Values['甲'] + L2.Values['甲']); Emit(l.Values['ABC'] + L2.Values['abc']); Emit(l.Values['5']);\n"
       " l.Values['ABC'] := '3'; Emit(l[1]); L2.Values['abc'] := '4'; Emit(l[1]); l.Values['甲'] := l.Values['甲'] + '0';\n"
       " Emit(L2.Values['甲']); l.Values['乙'] := ''; l.Values['甲'] := ''; Emit(l.CommaText);\n"
       " Emit(l.Strings[0] + L2.Strings[0]); l.Strings[1] := 'x=y'; Emit(L2.Names[1]); Emit(l.Names[0]); l.Free end.",
       "11|22|五|ABC=3|abc=4|10|abc=4,5=五|abc=4abc=4|x|abc"},
      {"var a, b, l: TStringList;\nfunction K: String; begin l := b; Result := 'k' end;\n"
       "begin a := TStringList.Create; b := TStringList.Create; a.Add('k=a'); b.Add('k=b'); l := a;\n"
       " Emit(l.Values[K]); l := a; l.Values[K] := 'c'; Emit(a[0] + b[0]); a.Free; b.Free end.",
       "a|k=ck=b"},
      {"var l: TStringList; o: TObject; begin l := TStringList.Create; o := TObject.Create; l.Add('a');"
       " l.Objects[0] := o; Emit(l.Objects[0] = o); l.Objects[0] := nil; Emit(l.Objects[0] = nil); o.Free; l.Free end.",
       "True|True"},
      {"var l: TStringList; begin l := nil; Emit(l.Values['a']) end.", "raised: 无效的指针操作"},
      {"var l: TStringList; begin l := TStringList.Create; l.Free; l.Values['a'] := 'b' end.",
       "raised: 无效的指针操作"},
      {"var l: TStringList; begin l := TStringList.Create; try Emit(l.Strings[2]) finally l.Free end end.",
       "raised: 列表索引越界 (2)"},
  });
}

// A host that gives an index property a call-back of its own after the program is compiled has
// its call-back called from then on, for reads and writes alike.
TEST(ScriptClasses, AHostsNewCallBackReplacesAnIndexPropertysStraightWay) {
  auto s = NewTestScript();
  EXPECT_EQ(RunScript(*s, "var l: TStringList; begin l := TStringList.Create; l.Add('a=1'); l.Values['a'] := '2';"
                          " Emit(l.Values['a']); Emit(l[0]); l.Free end."),
            "2|a=2");
  auto* strings = dynamic_cast<TfsClassVariable*>(s->LookupName("TStrings"));
  ASSERT_NE(strings, nullptr);
  auto* values = dynamic_cast<TfsMethodHelper*>(strings->FindMember("Values"));
  ASSERT_NE(values, nullptr);
  values->SetOnCall([](TObject*, TClass, const String& Name, TfsMethodHelper* C) {
    return Variant("host " + Name + " " + VarToStr(C->ParamValue(0)));
  });
  // The program as compiled, run again: the write goes to the host, the line stays as added.
  ScriptTestEmitted().clear();
  s->RunProgram();
  ASSERT_EQ(ScriptTestEmitted().size(), 2u);
  EXPECT_EQ(VarToStr(ScriptTestEmitted()[0]), "host VALUES.GET a");
  EXPECT_EQ(VarToStr(ScriptTestEmitted()[1]), "a=1");
}

TEST(ScriptClasses, AbstractClassesAndFreedObjectsRefuse) {
  RunTable({
      {"var l: TStringList; begin l := TStringList.Create; l.Free; l.Free end.", "raised: 无效的指针操作"},
      {"var l: TStringList; begin l := TStringList.Create; l.Free; l.Add('x') end.",
       "raised: 无效的指针操作"},
      {"var l: TStringList; begin l := nil; l.Free; Emit(1) end.", "1"},
      {"var l: TStrings; begin l := TStrings.Create end.",
       "raised: 无法创建抽象类 TStrings 的实例"},
      {"var s: TStream; begin s := TStream.Create end.",
       "raised: 无法创建抽象类 TStream 的实例"},
  });
}

TEST(ScriptClasses, Streams) {
  RunTable({
      {"var m: TMemoryStream; s: String; begin m := TMemoryStream.Create; Emit(m.Write('abcdef', 6));"
       " Emit(m.Position); m.Position := 2; Emit(m.Read(s, 10)); Emit(s); Emit(Length(s)); Emit(m.Seek(-3, soFromEnd));"
       " Emit(m.Read(s, 2)); Emit(s); Emit(m.Size); m.Free end.",
       "6|6|4|cdef|4|3|2|de|6"},
      // Bytes beyond the text do not exist: the text is written, its length answered.
      {"var m: TMemoryStream; begin m := TMemoryStream.Create; Emit(m.Write('abc', 10)); Emit(m.Size);"
       " Emit(m.Write('xyz', -1)); m.Free end.",
       "3|3|0"},
      {"var a, b: TMemoryStream; s: String; begin a := TMemoryStream.Create; b := TMemoryStream.Create;"
       " a.Write('hello', 5); Emit(b.CopyFrom(a, 0)); b.Position := 0; b.Read(s, 5); Emit(s); a.Clear; Emit(a.Size);"
       " a.LoadFromStream(b); Emit(a.Size); a.Free; b.Free end.",
       "5|hello|0|5"},
  });
}

TEST(ScriptClasses, FileStreams) {
  TTempDir dir;
  String file = dir.File("data.bin");
  {
    std::ofstream out(file);
    out << "old content";
  }
  RunTable({
      {"var f: TFileStream; begin f := TFileStream.Create('" + file + "', fmOpenRead); Emit(f.Size); f.Free end.",
       "11"},
      // Creating an existing file empties it.
      {"var f: TFileStream; begin f := TFileStream.Create('" + file + "', fmCreate); Emit(f.Size); f.Write('ab', 2);"
       " f.Free; f := TFileStream.Create('" + file + "', fmOpenRead or fmShareDenyNone); Emit(f.Size); f.Free end.",
       "0|2"},
      {"var m: TMemoryStream; l: TStringList; begin m := TMemoryStream.Create; m.LoadFromFile('" + file + "');"
       " Emit(m.Size); l := TStringList.Create; l.Add('one'); l.SaveToFile('" + dir.File("l.txt") + "'); l.Clear;"
       " l.LoadFromFile('" + dir.File("l.txt") + "'); Emit(l[0]); m.Free; l.Free end.",
       "2|one"},
  });
  String missing = RunScript("var f: TFileStream; begin f := TFileStream.Create('" + dir.File("none.bin") +
                             "', fmOpenRead) end.");
  EXPECT_TRUE(StartsStr("raised: 无法打开文件“" + dir.File("none.bin") + "”。", missing)) << missing;
}

TEST(ScriptClasses, ComponentsAndXml) {
  RunTable({
      {"var a, b: TComponent; begin a := TComponent.Create(nil); b := TComponent.Create(a); Emit(b.Owner = a);"
       " Emit(a.Owner = nil); b.Name := 'inner'; Emit(b.Name); a.Free end.",
       "True|True|inner"},
      {"var d: TfsXMLDocument; r, c: TfsXMLItem; m: TMemoryStream; begin d := TfsXMLDocument.Create; r := d.Root;"
       " r.Name := 'top'; c := r.Add; c.Name := 'child'; c.Text := 'a=\"1\"'; Emit(r.Count); Emit(r[0].Prop('a'));"
       " Emit(c.Parent = r); Emit(c.Root = r); m := TMemoryStream.Create; d.SaveToStream(m); d.Free;"
       " d := TfsXMLDocument.Create; m.Position := 0; d.LoadFromStream(m); Emit(d.Root.Name); Emit(d.Root.Count);"
       " Emit(d.Root.FindItem('child').Prop('a')); Emit(d.Root.Find('child')); d.Free; m.Free end.",
       "1|1|True|True|top|1|1|0"},
      {"var x, y: TfsXMLItem; begin x := TfsXMLItem.Create; y := TfsXMLItem.Create; y.Name := 'y'; x.AddItem(y);"
       " x.InsertItem(0, TfsXMLItem.Create); Emit(x.Count); Emit(x.Find('y')); x.Data := 7; Emit(x.Data); x.Clear;"
       " Emit(x.Count); x.Free end.",
       "2|1|7|0"},
  });
}

TEST(ScriptClasses, DictionaryShowsTheClassesWithTheirAncestors) {
  auto s = NewTestScript();
  TfsXMLDocument doc;
  FillDictionaryXML(s.get(), doc.Root(), false);
  TfsXMLItem* classes = doc.Root()->FindItem("Classes");
  std::vector<String> texts;
  for (int i = 0; i < classes->Count(); ++i) texts.push_back(classes->Items(i)->Prop("text"));
  for (const char* expect : {"TStringList = class(TStrings)", "TStrings = class(TPersistent)", "TObject = class()",
                             "TFileStream = class(TStream)", "TfsXMLDocument = class(TObject)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expect), texts.end()) << expect;
}
