// Structures a script nests far deeper than the native stack would hold if they were walked by
// recursion (an element chain, an owner chain, arrays in arrays), freed, cleared, saved or
// compared in each of the four languages: the run ends normally with what the script emits,
// and a saved chain is the text the toolkit's own XML writer gives for the same tree. Then
// script recursion: 10,000 calls deep runs in each language, and runaway recursion ends as the
// script error "堆栈溢出" that the script can catch. Last, programs whose text nests
// 1,000 deep, and deeper than the compiler takes.
#include "LimitedChild.h"
#include "ScriptTestUtil.h"
#include "TempFolder.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <QString>
#include <QXmlStreamWriter>

namespace {

// The depths: each well beyond what a walk by recursion survives on an 8 MB stack.
constexpr int kChainDepth = 200000;
constexpr int kArrayDepth = 300000;

struct TDeepCase {
  const char* What;  // structure and operation
  const char* Language;
  const char* Source;  // %N% stands for the depth, %FILE% for the file saved to
  int Depth;
  const char* Expect;  // %N% and %N-1% stand for the depth and one less
};

String Fill(String Text, int Depth, const String& File) {
  Text = StringReplace(Text, "%N-1%", IntToStr(Depth - 1), {rfReplaceAll});
  Text = StringReplace(Text, "%N%", IntToStr(Depth), {rfReplaceAll});
  return StringReplace(Text, "%FILE%", File, {rfReplaceAll});
}

// The programs. An element chain is built with Add from a lone element (free, clear) or from a
// document's root (save); an owner chain with the component constructor, each owning the
// next, then one more component under the root (its owned tree hears of it) before the root
// goes; arrays of two elements each hold the array before them and their own number.
const TDeepCase kDeepCases[] = {
    // ---- element chain: free and clear
    {"xml free", "PascalScript",
     "var d, it: TfsXMLItem; i, k: Integer;\r\n"
     "begin\r\n"
     "  d := TfsXMLItem.Create; it := d;\r\n"
     "  for i := 1 to %N% do it := it.Add;\r\n"
     "  k := 0; it := d;\r\n"
     "  while it.Count > 0 do begin it := it.Items[0]; k := k + 1 end;\r\n"
     "  Emit(k); d.Free; Emit('freed')\r\n"
     "end.",
     kChainDepth, "%N%|freed"},
    {"xml free", "C++Script",
     "{ TfsXMLItem d, it; int i, k;\r\n"
     "  d = new TfsXMLItem(); it = d;\r\n"
     "  for (i = 1; i <= %N%; i++) it = it.Add();\r\n"
     "  k = 0; it = d;\r\n"
     "  while (it.Count > 0) { it = it.Items[0]; k++; }\r\n"
     "  Emit(k); delete d; Emit(\"freed\"); }",
     kChainDepth, "%N%|freed"},
    {"xml free", "BasicScript",
     "Dim d, it, i, k\r\n"
     "d = New TfsXMLItem()\r\n"
     "it = d\r\n"
     "For i = 1 To %N%\r\n"
     "  it = it.Add()\r\n"
     "Next\r\n"
     "k = 0\r\n"
     "it = d\r\n"
     "While it.Count > 0\r\n"
     "  it = it.Items[0]\r\n"
     "  k = k + 1\r\n"
     "Wend\r\n"
     "Emit(k)\r\n"
     "Delete d\r\n"
     "Emit(\"freed\")\r\n",
     kChainDepth, "%N%|freed"},
    {"xml free", "JScript",
     "var d, it, i, k;\r\n"
     "d = new TfsXMLItem(); it = d;\r\n"
     "for (i = 1; i <= %N%; i++) it = it.Add();\r\n"
     "k = 0; it = d;\r\n"
     "while (it.Count > 0) { it = it.Items[0]; k++; }\r\n"
     "Emit(k); delete d; Emit(\"freed\");\r\n",
     kChainDepth, "%N%|freed"},
    {"xml clear", "PascalScript",
     "var d, it: TfsXMLItem; i: Integer;\r\n"
     "begin\r\n"
     "  d := TfsXMLItem.Create; it := d;\r\n"
     "  for i := 1 to %N% do it := it.Add;\r\n"
     "  d.Clear; Emit(d.Count); d.Free\r\n"
     "end.",
     kChainDepth, "0"},
    {"xml clear", "C++Script",
     "{ TfsXMLItem d, it; int i;\r\n"
     "  d = new TfsXMLItem(); it = d;\r\n"
     "  for (i = 1; i <= %N%; i++) it = it.Add();\r\n"
     "  d.Clear(); Emit(d.Count); delete d; }",
     kChainDepth, "0"},
    {"xml clear", "BasicScript",
     "Dim d, it, i\r\n"
     "d = New TfsXMLItem()\r\n"
     "it = d\r\n"
     "For i = 1 To %N%\r\n"
     "  it = it.Add()\r\n"
     "Next\r\n"
     "d.Clear()\r\n"
     "Emit(d.Count)\r\n"
     "Delete d\r\n",
     kChainDepth, "0"},
    {"xml clear", "JScript",
     "var d, it, i;\r\n"
     "d = new TfsXMLItem(); it = d;\r\n"
     "for (i = 1; i <= %N%; i++) it = it.Add();\r\n"
     "d.Clear(); Emit(d.Count); delete d;\r\n",
     kChainDepth, "0"},
    // ---- element chain: save
    {"xml save", "PascalScript",
     "var d: TfsXMLDocument; it: TfsXMLItem; i: Integer;\r\n"
     "begin\r\n"
     "  d := TfsXMLDocument.Create; it := d.Root; it.Name := 'root';\r\n"
     "  for i := 1 to %N% do begin it := it.Add; it.Name := 'e'; it.Text := 'n=' + Chr(34) + IntToStr(i) + Chr(34) end;\r\n"
     "  d.SaveToFile('%FILE%'); d.Free; Emit('saved')\r\n"
     "end.",
     kChainDepth, "saved"},
    {"xml save", "C++Script",
     "{ TfsXMLDocument d; TfsXMLItem it; int i;\r\n"
     "  d = new TfsXMLDocument(); it = d.Root; it.Name = \"root\";\r\n"
     "  for (i = 1; i <= %N%; i++) { it = it.Add(); it.Name = \"e\"; it.Text = \"n=\" + Chr(34) + IntToStr(i) + Chr(34); }\r\n"
     "  d.SaveToFile(\"%FILE%\"); delete d; Emit(\"saved\"); }",
     kChainDepth, "saved"},
    {"xml save", "BasicScript",
     "Dim d, it, i\r\n"
     "d = New TfsXMLDocument()\r\n"
     "it = d.Root\r\n"
     "it.Name = \"root\"\r\n"
     "For i = 1 To %N%\r\n"
     "  it = it.Add()\r\n"
     "  it.Name = \"e\"\r\n"
     "  it.Text = \"n=\" & Chr(34) & IntToStr(i) & Chr(34)\r\n"
     "Next\r\n"
     "d.SaveToFile(\"%FILE%\")\r\n"
     "Delete d\r\n"
     "Emit(\"saved\")\r\n",
     kChainDepth, "saved"},
    {"xml save", "JScript",
     "var d, it, i;\r\n"
     "d = new TfsXMLDocument(); it = d.Root; it.Name = \"root\";\r\n"
     "for (i = 1; i <= %N%; i++) { it = it.Add(); it.Name = \"e\"; it.Text = \"n=\" + Chr(34) + IntToStr(i) + Chr(34); }\r\n"
     "d.SaveToFile(\"%FILE%\"); delete d; Emit(\"saved\");\r\n",
     kChainDepth, "saved"},
    // ---- owner chain: one more owned by the root, then free the root
    {"component free", "PascalScript",
     "var root, c: TComponent; i: Integer;\r\n"
     "begin\r\n"
     "  root := TComponent.Create(nil); c := root;\r\n"
     "  for i := 1 to %N% do begin c := TComponent.Create(c); c.Tag := i end;\r\n"
     "  Emit(c.Owner.Tag); c := TComponent.Create(root); root.Free; Emit('freed')\r\n"
     "end.",
     kChainDepth, "%N-1%|freed"},
    {"component free", "C++Script",
     "{ TComponent root, c; int i;\r\n"
     "  root = new TComponent(nil); c = root;\r\n"
     "  for (i = 1; i <= %N%; i++) { c = new TComponent(c); c.Tag = i; }\r\n"
     "  Emit(c.Owner.Tag); c = new TComponent(root); delete root; Emit(\"freed\"); }",
     kChainDepth, "%N-1%|freed"},
    {"component free", "BasicScript",
     "Dim root, c, i\r\n"
     "root = New TComponent(Nil)\r\n"
     "c = root\r\n"
     "For i = 1 To %N%\r\n"
     "  c = New TComponent(c)\r\n"
     "  c.Tag = i\r\n"
     "Next\r\n"
     "Emit(c.Owner.Tag)\r\n"
     "c = New TComponent(root)\r\n"
     "Delete root\r\n"
     "Emit(\"freed\")\r\n",
     kChainDepth, "%N-1%|freed"},
    {"component free", "JScript",
     "var root, c, i;\r\n"
     "root = new TComponent(nil); c = root;\r\n"
     "for (i = 1; i <= %N%; i++) { c = new TComponent(c); c.Tag = i; }\r\n"
     "Emit(c.Owner.Tag); c = new TComponent(root); delete root; Emit(\"freed\");\r\n",
     kChainDepth, "%N-1%|freed"},
    // ---- arrays in arrays: release
    {"array release", "PascalScript",
     "var v, w: Variant; i: Integer;\r\n"
     "begin\r\n"
     "  v := 0;\r\n"
     "  for i := 1 to %N% do begin w := VarArrayCreate([0, 1], varVariant); w[0] := v; w[1] := i; v := w end;\r\n"
     "  Emit(v[1]); w := v[0]; Emit(w[1]); w := 0; v := 0; Emit('released')\r\n"
     "end.",
     kArrayDepth, "%N%|%N-1%|released"},
    {"array release", "C++Script",
     "{ Variant v, w; int i;\r\n"
     "  v = 0;\r\n"
     "  for (i = 1; i <= %N%; i++) { w = VarArrayCreate([0, 1], varVariant); w[0] = v; w[1] = i; v = w; }\r\n"
     "  Emit(v[1]); w = v[0]; Emit(w[1]); w = 0; v = 0; Emit(\"released\"); }",
     kArrayDepth, "%N%|%N-1%|released"},
    {"array release", "BasicScript",
     "Dim v, w, i\r\n"
     "v = 0\r\n"
     "For i = 1 To %N%\r\n"
     "  w = VarArrayCreate([0, 1], varVariant)\r\n"
     "  w[0] = v\r\n"
     "  w[1] = i\r\n"
     "  v = w\r\n"
     "Next\r\n"
     "Emit(v[1])\r\n"
     "w = v[0]\r\n"
     "Emit(w[1])\r\n"
     "w = 0\r\n"
     "v = 0\r\n"
     "Emit(\"released\")\r\n",
     kArrayDepth, "%N%|%N-1%|released"},
    {"array release", "JScript",
     "var v, w, i;\r\n"
     "v = 0;\r\n"
     "for (i = 1; i <= %N%; i++) { w = VarArrayCreate([0, 1], varVariant); w[0] = v; w[1] = i; v = w; }\r\n"
     "Emit(v[1]); w = v[0]; Emit(w[1]); w = 0; v = 0; Emit(\"released\");\r\n",
     kArrayDepth, "%N%|%N-1%|released"},
    // ---- arrays in arrays: compare two equal chains, then one that differs at the bottom
    {"array compare", "PascalScript",
     "function Chain(Bottom: Variant): Variant;\r\n"
     "var w: Variant; i: Integer;\r\n"
     "begin\r\n"
     "  Result := Bottom;\r\n"
     "  for i := 1 to %N% do begin w := VarArrayCreate([0, 1], varVariant); w[0] := Result; w[1] := i; Result := w end\r\n"
     "end;\r\n"
     "var a, b, c: Variant;\r\n"
     "begin\r\n"
     "  a := Chain(0); b := Chain(0); c := Chain(1);\r\n"
     "  if a = b then Emit('equal') else Emit('differ');\r\n"
     "  if a = c then Emit('equal') else Emit('differ')\r\n"
     "end.",
     kChainDepth, "equal|differ"},
    {"array compare", "C++Script",
     "Variant Chain(Variant Bottom) {\r\n"
     "  Variant r, w; int i;\r\n"
     "  r = Bottom;\r\n"
     "  for (i = 1; i <= %N%; i++) { w = VarArrayCreate([0, 1], varVariant); w[0] = r; w[1] = i; r = w; }\r\n"
     "  return r;\r\n"
     "}\r\n"
     "{ Variant a, b, c;\r\n"
     "  a = Chain(0); b = Chain(0); c = Chain(1);\r\n"
     "  if (a == b) Emit(\"equal\"); else Emit(\"differ\");\r\n"
     "  if (a == c) Emit(\"equal\"); else Emit(\"differ\"); }",
     kChainDepth, "equal|differ"},
    {"array compare", "BasicScript",
     "Function Chain(Bottom)\r\n"
     "  Dim r, w, i\r\n"
     "  r = Bottom\r\n"
     "  For i = 1 To %N%\r\n"
     "    w = VarArrayCreate([0, 1], varVariant)\r\n"
     "    w[0] = r\r\n"
     "    w[1] = i\r\n"
     "    r = w\r\n"
     "  Next\r\n"
     "  Return r\r\n"
     "End Function\r\n"
     "Dim a, b, c\r\n"
     "a = Chain(0)\r\n"
     "b = Chain(0)\r\n"
     "c = Chain(1)\r\n"
     "If a = b Then\r\n"
     "  Emit(\"equal\")\r\n"
     "Else\r\n"
     "  Emit(\"differ\")\r\n"
     "End If\r\n"
     "If a = c Then\r\n"
     "  Emit(\"equal\")\r\n"
     "Else\r\n"
     "  Emit(\"differ\")\r\n"
     "End If\r\n",
     kChainDepth, "equal|differ"},
    {"array compare", "JScript",
     "function Chain(Bottom) {\r\n"
     "  var r, w, i;\r\n"
     "  r = Bottom;\r\n"
     "  for (i = 1; i <= %N%; i++) { w = VarArrayCreate([0, 1], varVariant); w[0] = r; w[1] = i; r = w; }\r\n"
     "  return r;\r\n"
     "}\r\n"
     "var a, b, c;\r\n"
     "a = Chain(0); b = Chain(0); c = Chain(1);\r\n"
     "if (a == b) Emit(\"equal\"); else Emit(\"differ\");\r\n"
     "if (a == c) Emit(\"equal\"); else Emit(\"differ\");\r\n",
     kChainDepth, "equal|differ"},
};

// What the toolkit's XML writer gives for the chain the save programs build: root, then
// elements "e" with n="1" .. n="Depth", each inside the one before.
String ChainWrittenByToolkit(int Depth) {
  QString text;
  QXmlStreamWriter writer(&text);
  writer.writeStartDocument(QStringLiteral("1.0"));
  writer.writeStartElement(QStringLiteral("root"));
  for (int i = 1; i <= Depth; ++i) {
    writer.writeStartElement(QStringLiteral("e"));
    writer.writeAttribute(QStringLiteral("n"), QString::number(i));
  }
  writer.writeEndDocument();
  // The toolkit ends a document with a line break; the script's document is one line.
  String result = text.toStdString();
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

String RunDeepHere(const String& Language, const String& Source) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  return RunScript(*s, Source);
}

// On the stack the depths below are reckoned for, in every build.
String RunDeepIn(const String& Language, const String& Source) {
  String result;
  OnANormalBuildsStack([&] { result = RunDeepHere(Language, Source); });
  return result;
}

// The table's cases of one language: each its own test, so that the languages run side by side.
void RunDeepCases(const String& Language) {
  TempFolder dir;
  const String expectSaved = ChainWrittenByToolkit(kChainDepth);
  for (const TDeepCase& c : kDeepCases) {
    if (c.Language != Language) continue;
    const String file = dir / "chain.xml";
    EXPECT_EQ(RunDeepIn(c.Language, Fill(c.Source, c.Depth, file)), Fill(c.Expect, c.Depth, file))
        << c.What << " in " << c.Language;
    if (String(c.What) == "xml save") {
      const String saved = dir.Read("chain.xml");
      EXPECT_TRUE(saved == expectSaved) << "the saved chain in " << c.Language << " is " << saved.size()
                                        << " bytes and begins " << saved.substr(0, 80);
    }
  }
}

}  // namespace

TEST(ScriptDeepStructures, FreeClearSaveReleaseCompareInPascalScript) { RunDeepCases("PascalScript"); }
TEST(ScriptDeepStructures, FreeClearSaveReleaseCompareInCppScript) { RunDeepCases("C++Script"); }
TEST(ScriptDeepStructures, FreeClearSaveReleaseCompareInBasicScript) { RunDeepCases("BasicScript"); }
TEST(ScriptDeepStructures, FreeClearSaveReleaseCompareInJScript) { RunDeepCases("JScript"); }

// Loading stays guarded: the chain saved above is far deeper than the reader accepts, and the
// script hears that as an error it can handle.
TEST(ScriptDeepStructures, AChainTooDeepToLoadIsAScriptError) {
  TempFolder dir;
  dir.Write("deep.xml", ChainWrittenByToolkit(kChainDepth));
  const String load = "d := TfsXMLDocument.Create; try d.LoadFromFile('" + dir / "deep.xml" + "') ";
  EXPECT_EQ(RunScript("var d: TfsXMLDocument; begin " + load + "except Emit('refused') end; d.Free; Emit('on') end."),
            "refused|on");
  EXPECT_EQ(RunScript("var d: TfsXMLDocument; begin " + load + "finally d.Free end end."), "raised: 文件格式无效");
}

// An element put under itself or under one of its own descendants would make a ring that no
// walk ends, and a document's root put under another element would be freed twice; the
// script hears of it instead, and the trees stay as they were.
TEST(ScriptDeepStructures, AnElementCannotBePutUnderItself) {
  EXPECT_EQ(RunScript("var a, b, c: TfsXMLItem;\r\n"
                      "begin\r\n"
                      "  a := TfsXMLItem.Create; b := a.Add; c := b.Add;\r\n"
                      "  try c.AddItem(a) except Emit('refused') end;\r\n"
                      "  try b.InsertItem(0, b) except Emit('refused') end;\r\n"
                      "  Emit(a.Count); Emit(b.Count); Emit(c.Count); Emit(c.Root = a);\r\n"
                      "  c.AddItem(TfsXMLItem.Create); a.AddItem(c); Emit(a.Count); Emit(b.Count);\r\n"
                      "  a.Free\r\n"
                      "end."),
            "refused|refused|1|1|0|True|2|0");
  EXPECT_EQ(RunScript("var a, b: TfsXMLItem; begin a := TfsXMLItem.Create; b := a.Add; b := b.Add;"
                      " try b.AddItem(a) finally a.Free end end."),
            "raised: 元素不能放在它自己下面");
  // A document's root stays the document's: another tree taking it in would free it again.
  EXPECT_EQ(RunScript("var d: TfsXMLDocument; x, c: TfsXMLItem;\r\n"
                      "begin\r\n"
                      "  d := TfsXMLDocument.Create; x := TfsXMLItem.Create; c := d.Root.Add;\r\n"
                      "  try x.AddItem(d.Root) except Emit('refused') end;\r\n"
                      "  try x.InsertItem(0, d.Root) except Emit('refused') end;\r\n"
                      "  x.AddItem(c); Emit(d.Root.Count); Emit(x.Count); Emit(d.Root.Parent = nil);\r\n"
                      "  x.Free; d.Free; Emit('freed')\r\n"
                      "end."),
            "refused|refused|0|1|True|freed");
  EXPECT_EQ(RunScript("var d: TfsXMLDocument; x: TfsXMLItem; begin d := TfsXMLDocument.Create;"
                      " x := TfsXMLItem.Create; try x.AddItem(d.Root) finally x.Free; d.Free end end."),
            "raised: 文档的根元素不能放在其他元素下面");
}

namespace {

struct TRecursionCase {
  const char* Language;
  const char* Source;  // F(n) counts n calls down; Runaway never stops
};

const TRecursionCase kRecursionCases[] = {
    {"PascalScript",
     "function F(n: Integer): Integer;\r\n"
     "begin if n = 0 then Result := 0 else Result := F(n - 1) + 1 end;\r\n"
     "procedure Runaway(n: Integer); begin Runaway(n + 1) end;\r\n"
     "begin\r\n"
     "  Emit(F(10000));\r\n"
     "  try Runaway(0) except Emit('caught') end;\r\n"
     "  try Emit(F(10000000)) except Emit('caught') end;\r\n"
     "  Emit(F(10000));\r\n"
     "  Emit(F(10000000))\r\n"
     "end."},
    {"C++Script",
     "int F(int n) { if (n == 0) return 0; return F(n - 1) + 1; }\r\n"
     "void Runaway(int n) { Runaway(n + 1); }\r\n"
     "{ Emit(F(10000));\r\n"
     "  try { Runaway(0); } except { Emit(\"caught\"); }\r\n"
     "  try { Emit(F(10000000)); } except { Emit(\"caught\"); }\r\n"
     "  Emit(F(10000)); Emit(F(10000000)); }"},
    {"BasicScript",
     "Function F(n)\r\n"
     "  If n = 0 Then Return 0\r\n"
     "  Return F(n - 1) + 1\r\n"
     "End Function\r\n"
     "Sub Runaway(n)\r\n"
     "  Runaway(n + 1)\r\n"
     "End Sub\r\n"
     "Emit(F(10000))\r\n"
     "Try\r\n"
     "  Runaway(0)\r\n"
     "Catch\r\n"
     "  Emit(\"caught\")\r\n"
     "End Try\r\n"
     "Try\r\n"
     "  Emit(F(10000000))\r\n"
     "Catch\r\n"
     "  Emit(\"caught\")\r\n"
     "End Try\r\n"
     "Emit(F(10000))\r\n"
     "Emit(F(10000000))\r\n"},
    {"JScript",
     "function F(n) { if (n == 0) return 0; return F(n - 1) + 1; }\r\n"
     "function Runaway(n) { Runaway(n + 1); }\r\n"
     "Emit(F(10000));\r\n"
     "try { Runaway(0); } except { Emit(\"caught\"); }\r\n"
     "try { Emit(F(10000000)); } except { Emit(\"caught\"); }\r\n"
     "Emit(F(10000));\r\n"
     "Emit(F(10000000));\r\n"},
};

}  // namespace

// 10,000 nested calls run in each language; recursion without end, or deeper than the stack
// holds, is the error "堆栈溢出": the script catches it, calls as deep run again after,
// and uncaught it ends the run with that message.
TEST(ScriptDeepStructures, RecursionTenThousandDeepInEveryLanguage) {
  for (const TRecursionCase& c : kRecursionCases)
    EXPECT_EQ(RunDeepIn(c.Language, c.Source), "raised: 堆栈溢出 after 10000|caught|caught|10000") << c.Language;
}

// Endless recursion under an unlimited stack limit (`ulimit -s unlimited`), in a process whose
// memory is capped at 4 GB: it ends as the script error "堆栈溢出", as under a limited
// one, where the process grew until the memory ran out.
TEST(ScriptDeepStructures, RunawayRecursionUnderAnUnlimitedStackIsAStackOverflow) {
  if (InLimitedChild()) {
    struct TRunaway {
      const char* Language;
      const char* Source;
    };
    const TRunaway runaways[] = {
        {"PascalScript", "procedure Runaway(n: Integer); begin Runaway(n + 1) end;\r\nbegin Emit('on'); Runaway(0) end."},
        {"C++Script", "void Runaway(int n) { Runaway(n + 1); }\r\n{ Emit(\"on\"); Runaway(0); }"},
        {"BasicScript", "Sub Runaway(n)\r\n  Runaway(n + 1)\r\nEnd Sub\r\nEmit(\"on\")\r\nRunaway(0)\r\n"},
        {"JScript", "function Runaway(n) { Runaway(n + 1); }\r\nEmit(\"on\");\r\nRunaway(0);\r\n"},
    };
    // The main thread's own stack, whose limit is the one lifted.
    for (const TRunaway& c : runaways) EXPECT_EQ(RunDeepHere(c.Language, c.Source), "raised: 堆栈溢出 after on") << c.Language;
    return;
  }
  TLimitedRun run;
  if (!RunCaseUnderLimits(rlim_t{4} << 30, run)) GTEST_SKIP() << run.Output;
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
}

namespace {

// Each shape recursing N levels deep adds up N + (N - 1) + ... + 1 (50005000 for 10,000) and
// emits it: a procedure called as a statement, with a var parameter carrying the sum, a
// function recursing through a condition, and a function recursing through another call's
// argument. %N% stands for the depth.
struct TShapeCase {
  const char* Shape;
  const char* Language;
  const char* Source;
};

const TShapeCase kShapeCases[] = {
    {"procedure statement", "PascalScript",
     "var s: Integer;\r\n"
     "procedure P(n: Integer); begin if n > 0 then begin s := s + n; P(n - 1) end end;\r\n"
     "begin s := 0; P(%N%); Emit(s) end."},
    {"procedure statement", "C++Script",
     "int s;\r\nvoid P(int n) { if (n > 0) { s = s + n; P(n - 1); } }\r\n{ s = 0; P(%N%); Emit(s); }"},
    {"procedure statement", "BasicScript",
     "Dim s\r\nSub P(n)\r\n  If n > 0 Then\r\n    s = s + n\r\n    P(n - 1)\r\n  End If\r\nEnd Sub\r\n"
     "s = 0\r\nP(%N%)\r\nEmit(s)\r\n"},
    {"procedure statement", "JScript",
     "var s;\r\nfunction P(n) { if (n > 0) { s = s + n; P(n - 1); } }\r\ns = 0; P(%N%); Emit(s);\r\n"},
    {"var parameter", "PascalScript",
     "var s: Integer;\r\n"
     "procedure P(var acc: Integer; n: Integer); begin if n > 0 then begin acc := acc + n; P(acc, n - 1) end end;\r\n"
     "begin s := 0; P(s, %N%); Emit(s) end."},
    {"var parameter", "C++Script",
     "int s;\r\nvoid P(int &acc, int n) { if (n > 0) { acc = acc + n; P(acc, n - 1); } }\r\n"
     "{ s = 0; P(s, %N%); Emit(s); }"},
    {"var parameter", "BasicScript",
     "Dim s\r\nSub P(ByRef acc, n)\r\n  If n > 0 Then\r\n    acc = acc + n\r\n    P(acc, n - 1)\r\n  End If\r\n"
     "End Sub\r\ns = 0\r\nP(s, %N%)\r\nEmit(s)\r\n"},
    {"var parameter", "JScript",
     "var s;\r\nfunction P(&acc, n) { if (n > 0) { acc = acc + n; P(acc, n - 1); } }\r\n"
     "s = 0; P(s, %N%); Emit(s);\r\n"},
    {"function in a condition", "PascalScript",
     "var s: Integer;\r\n"
     "function F(n: Integer): Boolean;\r\n"
     "begin s := s + n; if n = 0 then Result := True else if F(n - 1) then Result := True else Result := False end;\r\n"
     "begin s := 0; if F(%N%) then Emit(s) end."},
    {"function in a condition", "C++Script",
     "int s;\r\nbool F(int n) { s = s + n; if (n == 0) return true; if (F(n - 1)) return true; return false; }\r\n"
     "{ s = 0; if (F(%N%)) Emit(s); }"},
    {"function in a condition", "BasicScript",
     "Dim s\r\nFunction F(n)\r\n  s = s + n\r\n  If n = 0 Then Return True\r\n  If F(n - 1) Then Return True\r\n"
     "  Return False\r\nEnd Function\r\ns = 0\r\nIf F(%N%) Then Emit(s)\r\n"},
    {"function in a condition", "JScript",
     "var s;\r\nfunction F(n) { s = s + n; if (n == 0) return true; if (F(n - 1)) return true; return false; }\r\n"
     "s = 0; if (F(%N%)) Emit(s);\r\n"},
    // A call evaluated inside another call's argument list: a host method's (the list keeps each
    // level's sum, read back), script functions' nested, host functions' nested.
    {"host method's argument", "PascalScript",
     "var sl: TStringList;\r\n"
     "function M(n: Integer): Integer;\r\n"
     "begin if n = 0 then Result := 0 else begin sl.Add(IntToStr(M(n - 1))); Result := n + StrToInt(sl[sl.Count - 1]) end end;\r\n"
     "begin sl := TStringList.Create; try Emit(M(%N%)) finally sl.Free end end."},
    {"host method's argument", "C++Script",
     "TStringList sl;\r\n"
     "int M(int n) { if (n == 0) return 0; sl.Add(IntToStr(M(n - 1))); return n + StrToInt(sl[sl.Count - 1]); }\r\n"
     "{ sl = new TStringList; try { Emit(M(%N%)); } finally { sl.Free; } }"},
    {"host method's argument", "BasicScript",
     "Dim sl\r\nFunction M(n)\r\n  If n = 0 Then Return 0\r\n  sl.Add(IntToStr(M(n - 1)))\r\n"
     "  Return n + StrToInt(sl[sl.Count - 1])\r\nEnd Function\r\n"
     "sl = New TStringList\r\nTry\r\n  Emit(M(%N%))\r\nFinally\r\n  sl.Free\r\nEnd Try\r\n"},
    {"host method's argument", "JScript",
     "var sl;\r\nfunction M(n) { if (n == 0) return 0; sl.Add(IntToStr(M(n - 1))); return n + StrToInt(sl[sl.Count - 1]); }\r\n"
     "sl = new TStringList(); try { Emit(M(%N%)); } finally { sl.Free; }\r\n"},
    // The host method's result taken into an expression (Add hands back the new line's index,
    // the count less one), on a typed list where the language has types.
    {"host method's result", "PascalScript",
     "var sl: TStringList;\r\n"
     "function M(n: Integer): Integer;\r\n"
     "begin if n = 0 then Result := 0 else Result := sl.Add(IntToStr(M(n - 1))) - sl.Count + 1 + n + StrToInt(sl[sl.Count - 1]) end;\r\n"
     "begin sl := TStringList.Create; try Emit(M(%N%)) finally sl.Free end end."},
    {"host method's result", "C++Script",
     "TStringList sl;\r\n"
     "int M(int n) { if (n == 0) return 0; return sl.Add(IntToStr(M(n - 1))) - sl.Count + 1 + n + StrToInt(sl[sl.Count - 1]); }\r\n"
     "{ sl = new TStringList; try { Emit(M(%N%)); } finally { sl.Free; } }"},
    {"host method's result", "BasicScript",
     "Dim sl\r\nFunction M(n)\r\n  If n = 0 Then Return 0\r\n"
     "  Return sl.Add(IntToStr(M(n - 1))) - sl.Count + 1 + n + StrToInt(sl[sl.Count - 1])\r\nEnd Function\r\n"
     "sl = New TStringList\r\nTry\r\n  Emit(M(%N%))\r\nFinally\r\n  sl.Free\r\nEnd Try\r\n"},
    {"host method's result", "JScript",
     "var sl;\r\nfunction M(n) { if (n == 0) return 0; return sl.Add(IntToStr(M(n - 1))) - sl.Count + 1 + n + StrToInt(sl[sl.Count - 1]); }\r\n"
     "sl = new TStringList(); try { Emit(M(%N%)); } finally { sl.Free; }\r\n"},
    {"script functions' argument", "PascalScript",
     "function Id(x: Integer): Integer; begin Result := x end;\r\n"
     "function M(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := n + Id(Id(M(n - 1))) end;\r\n"
     "begin Emit(M(%N%)) end."},
    {"script functions' argument", "C++Script",
     "int Id(int x) { return x; }\r\nint M(int n) { if (n == 0) return 0; return n + Id(Id(M(n - 1))); }\r\n"
     "{ Emit(M(%N%)); }"},
    {"script functions' argument", "BasicScript",
     "Function Id(x)\r\n  Return x\r\nEnd Function\r\n"
     "Function M(n)\r\n  If n = 0 Then Return 0\r\n  Return n + Id(Id(M(n - 1)))\r\nEnd Function\r\nEmit(M(%N%))\r\n"},
    {"script functions' argument", "JScript",
     "function Id(x) { return x; }\r\nfunction M(n) { if (n == 0) return 0; return n + Id(Id(M(n - 1))); }\r\n"
     "Emit(M(%N%));\r\n"},
    {"host functions' argument", "PascalScript",
     "function M(n: Integer): Integer;\r\n"
     "begin if n = 0 then Result := 0 else Result := n + StrToInt(IntToStr(M(n - 1))) end;\r\n"
     "begin Emit(M(%N%)) end."},
    {"host functions' argument", "C++Script",
     "int M(int n) { if (n == 0) return 0; return n + StrToInt(IntToStr(M(n - 1))); }\r\n{ Emit(M(%N%)); }"},
    {"host functions' argument", "BasicScript",
     "Function M(n)\r\n  If n = 0 Then Return 0\r\n  Return n + StrToInt(IntToStr(M(n - 1)))\r\nEnd Function\r\n"
     "Emit(M(%N%))\r\n"},
    {"host functions' argument", "JScript",
     "function M(n) { if (n == 0) return 0; return n + StrToInt(IntToStr(M(n - 1))); }\r\nEmit(M(%N%));\r\n"},
};

}  // namespace

// Recursion 10,000 deep in every shape a script recurses in: each adds up 1..10000. The same
// shapes recursing 10,000,000 deep end as the script error "堆栈溢出", never as a crash,
// and the script catches it.
TEST(ScriptDeepStructures, RecursionTenThousandDeepInEveryShape) {
  for (const TShapeCase& c : kShapeCases) {
    const String source = StringReplace(c.Source, "%N%", "10000", {rfReplaceAll});
    EXPECT_EQ(RunDeepIn(c.Language, source), "50005000") << c.Shape << " in " << c.Language;
    const String runaway = StringReplace(c.Source, "%N%", "10000000", {rfReplaceAll});
    EXPECT_EQ(RunDeepIn(c.Language, runaway), "raised: 堆栈溢出") << c.Shape << " in " << c.Language;
  }
}
// A procedure with var parameters recursing as a statement keeps as small a frame per level as
// one without: 25,000 levels (1 + ... + 25000 = 312512500) on the stack that holds the others,
// where a list of argument values per level ran out near 14,000.
TEST(ScriptDeepStructures, VarParameterRecursionTwentyFiveThousandDeep) {
  for (const TShapeCase& c : kShapeCases) {
    if (String(c.Shape) != "var parameter") continue;
    EXPECT_EQ(RunDeepIn(c.Language, StringReplace(c.Source, "%N%", "25000", {rfReplaceAll})), "312512500")
        << c.Language;
  }
}

namespace {

// A program nested N levels deep in one shape: its head, what each level k (1 to N) opens and
// closes, what stands innermost and its tail. Every shape emits N.
struct TNestedShape {
  const char* Shape;
  const char* Language;
  const char* Head;
  const char* Open;  // %K% stands for the level
  const char* Inner;
  const char* Close;
  const char* Tail;
};

// Blocks under conditions, loops that each run once (level k's loop runs while x < k), a
// bracket around each addition, and a call around each call.
const TNestedShape kNestedShapes[] = {
    {"if blocks", "PascalScript", "var x: Integer;\r\nbegin x := 0;\r\n", "if x >= 0 then begin x := x + 1;\r\n", "",
     "end;\r\n", "Emit(x) end."},
    {"if blocks", "C++Script", "int x;\r\n{ x = 0;\r\n", "if (x >= 0) { x = x + 1;\r\n", "", "}\r\n", "Emit(x); }"},
    {"if blocks", "BasicScript", "Dim x\r\nx = 0\r\n", "If x >= 0 Then\r\nx = x + 1\r\n", "", "End If\r\n", "Emit(x)\r\n"},
    {"if blocks", "JScript", "var x;\r\nx = 0;\r\n", "if (x >= 0) { x = x + 1;\r\n", "", "}\r\n", "Emit(x);\r\n"},
    {"loops", "PascalScript", "var x: Integer;\r\nbegin x := 0;\r\n", "while x < %K% do begin x := x + 1;\r\n", "",
     "end;\r\n", "Emit(x) end."},
    {"loops", "C++Script", "int x;\r\n{ x = 0;\r\n", "while (x < %K%) { x = x + 1;\r\n", "", "}\r\n", "Emit(x); }"},
    {"loops", "BasicScript", "Dim x\r\nx = 0\r\n", "While x < %K%\r\nx = x + 1\r\n", "", "Wend\r\n", "Emit(x)\r\n"},
    {"loops", "JScript", "var x;\r\nx = 0;\r\n", "while (x < %K%) { x = x + 1;\r\n", "", "}\r\n", "Emit(x);\r\n"},
    {"brackets", "PascalScript", "begin Emit(", "(", "0", " + 1)", ") end."},
    {"brackets", "C++Script", "{ Emit(", "(", "0", " + 1)", "); }"},
    {"brackets", "BasicScript", "Emit(", "(", "0", " + 1)", ")\r\n"},
    {"brackets", "JScript", "Emit(", "(", "0", " + 1)", ");\r\n"},
    {"calls", "PascalScript", "function F(n: Integer): Integer; begin Result := n + 1 end;\r\nbegin Emit(", "F(", "0", ")",
     ") end."},
    {"calls", "C++Script", "int F(int n) { return n + 1; }\r\n{ Emit(", "F(", "0", ")", "); }"},
    {"calls", "BasicScript", "Function F(n)\r\nReturn n + 1\r\nEnd Function\r\nEmit(", "F(", "0", ")", ")\r\n"},
    {"calls", "JScript", "function F(n) { return n + 1; }\r\nEmit(", "F(", "0", ")", ");\r\n"},
};

String NestedProgram(const TNestedShape& S, int Depth) {
  String text = S.Head;
  for (int k = 1; k <= Depth; ++k) text += StringReplace(S.Open, "%K%", IntToStr(k), {rfReplaceAll});
  text += S.Inner;
  for (int k = 1; k <= Depth; ++k) text += S.Close;
  return text + S.Tail;
}

}  // namespace

// A program nested 1,000 deep in any shape compiles and runs in each language. Nesting far
// beyond what the compiler takes is a compile error that says so, where the nesting got to:
// the line of an `if` well inside the thousands of them, never the first.
TEST(ScriptDeepStructures, ProgramsNestedAThousandDeepCompileAndRun) {
  for (const TNestedShape& s : kNestedShapes)
    EXPECT_EQ(RunDeepIn(s.Language, NestedProgram(s, 1000)), "1000") << s.Shape << " in " << s.Language;
  const String tooDeep = String("error: ") + SScriptNestedTooDeep + " at ";
  for (const TNestedShape& s : kNestedShapes) {
    if (String(s.Shape) != "if blocks") continue;
    const String r = RunDeepIn(s.Language, NestedProgram(s, 20000));
    ASSERT_TRUE(StartsStr(tooDeep, r)) << s.Language << ": " << r.substr(0, 80);
    const int line = StrToInt(r.substr(tooDeep.size(), r.find(':', tooDeep.size()) - tooDeep.size()));
    EXPECT_GT(line, 1000) << s.Language;
    EXPECT_LT(line, 20000) << s.Language;
  }
}
