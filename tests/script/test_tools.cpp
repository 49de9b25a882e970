// Type rules, the grammar registry, messages, literal texts, signatures, the dictionary and
// argument lists.
#include "ScriptTestUtil.h"
#include "script/fs_iconst.h"
#include "script/fs_isharedtext.h"
#include "script/fs_isourcepos.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include <cstring>
#include <vector>

// Registering under a known name, compared without regard to case, swaps the text but keeps the
// first spelling and place, so "ToolsLangA" is still what gets listed. A name starting with @ can
// be looked up but does not show in the listing.
TEST(ScriptTools, GrammarRegistry) {
  RegisterGrammar("ToolsLangA", "a1");
  RegisterGrammar("@ToolsHidden", "h");
  RegisterGrammar("ToolsLangB", "b");
  RegisterGrammar("TOOLSLANGA", "a2");  // replaces, keeps its place
  EXPECT_EQ(FindGrammarText("toolslanga"), "a2");
  EXPECT_EQ(FindGrammarText("@ToolsHidden"), "h");
  TStringList names;
  names.Add("stale");
  // The list is handed over with an entry in it. "stale" is absent from the expected names, so the
  // call replaces what the list held instead of adding to it.
  ListGrammarNames(&names);
  std::vector<String> mine;
  // The registry is shared by the process and may hold languages registered elsewhere, so only the
  // names made here are compared. "stale" is let through on purpose, or a listing that kept it
  // would pass unseen.
  for (int i = 0; i < names.Count(); ++i)
    if (StartsText("Tools", names[i]) || StartsText("@Tools", names[i]) || names[i] == "stale") mine.push_back(names[i]);
  EXPECT_EQ(mine, (std::vector<String>{"ToolsLangA", "ToolsLangB"}));
  EXPECT_EQ(ErrorText([] { FindGrammarText("Foo"); }), "Language 'Foo' not found");
}

TEST(ScriptTools, MessagesAreLocalisedByKey) {
  EXPECT_EQ(fsMessage(fsClassError), "Class %s does not have a default property");
  EXPECT_STREQ(fsMessageKey(fsForError), "SForError");
  EXPECT_TRUE(SetScriptMessage("SLangNotFound", "Sprache '%s' fehlt"));
  EXPECT_FALSE(SetScriptMessage("SNoSuchKey", "x"));
  // The lookup error takes its text from the message table at the time it is raised, so the
  // replacement set under the key shows up here with the name filled in.
  EXPECT_EQ(ErrorText([] { FindGrammarText("Foo"); }), "Sprache 'Foo' fehlt");
  // Replacements last for the process. Without this reset, a test expecting the English wording,
  // such as the grammar one above, would depend on the order in which tests run.
  ResetScriptMessages();
  EXPECT_EQ(fsMessage(fsLangNotFound), "Language '%s' not found");
}

// Compatibility has a direction: the target comes first, the source second. A char fits a string
// and an integer fits a float, while a string does not fit an integer. Enums fit each other only
// under the same type name, ignoring case, and classes follow ancestry as the script knows it.
TEST(ScriptTools, TypeRules) {
  auto s = NewTestScript();
  s->RegisterEnum("TFoo", "fA, fB");
  s->RegisterEnum("TBar", "bA");
  struct Case {
    TfsTypeCode TargetCode;
    const char* TargetName;
    TfsTypeCode SourceCode;
    const char* SourceName;
    bool Expect;
  } cases[] = {
      {tcInteger, "", tcFloat, "", true},          {tcInteger, "", tcEnum, "TFoo", true},
      {tcInteger, "", tcString, "", false},        {tcBoolean, "", tcInteger, "", false},
      {tcFloat, "", tcInteger, "", true},          {tcFloat, "", tcBoolean, "", false},
      {tcString, "", tcChar, "", true},        {tcChar, "", tcInteger, "", false},
      {tcArray, "", tcArray, "", true},        {tcArray, "", tcInteger, "", false},
      {tcVariant, "", tcClass, "X", true},     {tcInteger, "", tcVariant, "", true},
      {tcEnum, "TFoo", tcInteger, "", true},       {tcEnum, "TFoo", tcEnum, "tfoo", true},
      {tcEnum, "TFoo", tcEnum, "TBar", false}, {tcConstructor, "", tcVariant, "", false},
      {tcClass, "TTestObj", tcClass, "TTestChild", true},  // a descendant fits
      {tcClass, "TTestChild", tcClass, "TTestObj", false}, // an ancestor does not
      {tcClass, "TTestObj", tcClass, "TUnknown", false},
      {tcClass, "TTestObj", tcVariant, "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TypesCompatible(c.TargetCode, c.TargetName, c.SourceCode, c.SourceName, s.get()), c.Expect)
        << int(c.TargetCode) << " " << c.TargetName << " <- " << int(c.SourceCode) << " " << c.SourceName;

  // Two rules of different strictness are set side by side. TypesCompatible, used for operands,
  // lets a float meet an integer; AssignmentCompatible refuses to store one there, though it
  // accepts the widening from Integer to Extended.
  TfsVariable i("i", tcInteger, "Integer"), f("f", tcFloat, "Extended");
  EXPECT_FALSE(AssignmentCompatible(&i, &f, s.get()));  // 1.5 into an Integer is refused
  EXPECT_TRUE(AssignmentCompatible(&f, &i, s.get()));
  EXPECT_TRUE(TypesCompatible(i.TypeCode(), "", f.TypeCode(), "", s.get()));  // but i + 1.5 is fine

  EXPECT_EQ(TypeCodeOfName("Integer", s.get()), tcInteger);
  EXPECT_EQ(TypeCodeOfName("TDateTime", s.get()), tcFloat);
  EXPECT_EQ(TypeCodeOfName("TFoo", s.get()), tcEnum);
  EXPECT_EQ(TypeCodeOfName("TTestObj", s.get()), tcClass);
  // An unknown name gives tcClass and no error, so the code alone does not tell a caller whether
  // the type exists.
  EXPECT_EQ(TypeCodeOfName("NoSuchType", s.get()), tcClass);

  TfsVariable e("e", tcEnum, "TFoo"), k("k", tcConstructor, ""), c("c", tcClass, "TTestObj");
  EXPECT_EQ(VariableTypeName(&f), "Extended");
  EXPECT_EQ(VariableTypeName(&e), "TFoo");
  // A constructor variable with no type name reports itself as Variant.
  EXPECT_EQ(VariableTypeName(&k), "Variant");
  EXPECT_EQ(VariableTypeName(&c), "TTestObj");
}

// The form of the text picks the type. 2147483647 is the largest 32-bit value and stays
// varInteger, one more becomes varInt64, and a point or exponent gives varDouble. Quoted text
// loses its outer quotes only: the doubled quote inside 'it''s' stays doubled. Empty text is Null,
// which differs from the empty string that '' gives.
TEST(ScriptTools, ConstantTexts) {
  struct Case {
    const char* Text;
    TVarType Type;
    const char* Value;
  } cases[] = {
      {"2147483647", varInteger, "2147483647"}, {"2147483648", varInt64, "2147483648"},
      {"$FF", varInteger, "255"},               {"-5", varInteger, "-5"},
      {"'it''s'", varString, "it''s"},          {"''", varString, ""},
      {"1.5", varDouble, "1.5"},                {"2e3", varDouble, "2000"},
      {"", varNull, ""},
      // Short runs of digits, the literals most programs hold, and the lengths around nine.
      {"0", varInteger, "0"},                   {"007", varInteger, "7"},
      {"999999999", varInteger, "999999999"},   {"1000000000", varInteger, "1000000000"},
      {"'", varString, ""},                     {"'x'", varString, "x"},
  };
  // Script literals use a point whatever the user's settings say. With a comma set as separator, a
  // parser that followed the settings would fail on 1.5. TRestore puts the old separator back when
  // the test ends, also when it leaves early.
  TRestore<char> comma(FormatSettings().DecimalSeparator, ',');
  for (const Case& c : cases) {
    Variant v = ParseConstantText(c.Text);
    EXPECT_EQ(VarType(v), c.Type) << c.Text;
    // Floats are compared as numbers because their text form may follow the separator changed
    // above.
    if (VarIsFloat(v)) { EXPECT_DOUBLE_EQ(v.AsDouble(), std::stod(c.Value)) << c.Text; }
    else EXPECT_EQ(VarToStr(v), c.Value) << c.Text;
  }
  EXPECT_THROW(ParseConstantText("abc"), EConvertError);
  // Trailing letters make the whole text an error; the leading 12 is not taken on its own.
  EXPECT_THROW(ParseConstantText("12a"), EConvertError);

  EXPECT_EQ(SourcePosToPoint("12:7"), (TPoint{7, 12}));
  EXPECT_EQ(SourcePosToPoint(""), (TPoint{0, 0}));
  EXPECT_THROW(SourcePosToPoint("x:1"), EConvertError);
}

namespace {

// A plain copy of what one parameter reports, so that whole lists compare with a single ==. The
// cases below fill it by position, so the order of the fields matters.
struct ParamView {
  String Name, Type;
  bool Var, Optional;
  // The default as text. Both a missing default and Null read as "" here, so Optional has to be
  // looked at to know whether there is one.
  String Default;
  bool operator==(const ParamView&) const = default;
};

std::vector<ParamView> Params(const TfsCustomVariable* v) {
  std::vector<ParamView> r;
  for (int i = 0; i < v->ParamCount(); ++i) {
    TfsParamItem* p = v->Params(i);
    r.push_back({p->Name(), p->TypeName(), p->VarParam(), p->Optional(), VarToStr(p->DefaultValue())});
  }
  return r;
}

}  // namespace

// Names sharing one type, as in "from, count: Integer", become separate parameters. A procedure
// has an empty type name and the code tcClass, the same code an unknown name gets. A default makes
// a parameter optional, except Null: "d: Variant = Null" reads as having no default.
TEST(ScriptTools, Signatures) {
  auto s = NewTestScript();
  struct Case {
    const char* Signature;
    const char* Name;
    const char* Type;
    TfsTypeCode Code;
    bool Macro;
    std::vector<ParamView> Params;
  } cases[] = {
      {"procedure Inc(var i: Integer; incr: Integer = 1)", "Inc", "", tcClass, false,
       {{"i", "Integer", true, false, ""}, {"incr", "Integer", false, true, "1"}}},
      {"function Copy(s: String; from, count: Integer): String", "Copy", "String", tcString, false,
       {{"s", "String", false, false, ""}, {"from", "Integer", false, false, ""}, {"count", "Integer", false, false, ""}}},
      {"macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", "SUM", "Variant",
       tcVariant, true,
       {{"Expr", "Variant", false, false, ""}, {"Band", "Variant", false, true, "0"}, {"Flags", "Integer", false, true, "0"}}},
      {"function EncodeDate(Year, Month, Day: Word): TDateTime", "EncodeDate", "TDateTime", tcFloat, false,
       {{"Year", "Word", false, false, ""}, {"Month", "Word", false, false, ""}, {"Day", "Word", false, false, ""}}},
      {"function F(const a: String = 'x'; b: Integer = -3; c: Boolean = True; d: Variant = Null): Integer", "F",
       "Integer", tcInteger, false,
       {{"a", "String", false, true, "x"}, {"b", "Integer", false, true, "-3"}, {"c", "Boolean", false, true, "True"},
        {"d", "Variant", false, false, ""}}},
      {"function Create: Constructor", "Create", "Constructor", tcConstructor, false, {}},
      {"procedure P(a, b)", "P", "", tcClass, false, {}},  // names without a type declare nothing
  };
  for (const Case& c : cases) {
    // The caller owns the variable that ParseSignature returns.
    std::unique_ptr<TfsCustomVariable> v(ParseSignature(c.Signature, s.get()));
    EXPECT_EQ(v->Name(), c.Name) << c.Signature;
    EXPECT_EQ(v->TypeName(), c.Type) << c.Signature;
    EXPECT_EQ(v->TypeCode(), c.Code) << c.Signature;
    EXPECT_EQ(v->Macro(), c.Macro) << c.Signature;
    EXPECT_EQ(Params(v.get()), c.Params) << c.Signature;
  }
}

// ASCII names fold as the general case mapping folds them, every length and the characters
// next to the letters included; a byte beyond ASCII is refused, left to the general mapping.
TEST(ScriptTools, AsciiNamesFoldAsTheGeneralMappingDoes) {
  // The characters just outside the letter ranges: @ and [ surround A to Z, ` and { surround a to
  // z. A range check off by one would change one of them.
  const String edges = "@AZ[`az{~0_";
  for (std::size_t length = 0; length <= 19; ++length) {
    String name;
    // The step of 7 shares no factor with the 11 edge characters, so names of 11 or more hold them
    // all, and adding the length shifts where each one lands. Length 3 picks indexes 3, 10 and 6,
    // giving "[_z".
    for (std::size_t i = 0; i < length; ++i) name += edges[(i * 7 + length) % edges.size()];
    // The function writes into room the caller provides, as many bytes as the name has. The filler
    // ? is not among the edge characters, so a byte left unwritten shows up.
    String out(name.size(), '?');
    ASSERT_TRUE(AsciiUpperInto(name, out.data())) << name;
    EXPECT_EQ(out, AnsiUpperCase(name)) << name;
  }
  // The byte beyond ASCII stands first, right after eight plain letters, and last of sixteen, so a
  // check that works in blocks or skips the tail would miss one of them.
  for (const char* name : {"\xC3\xA4pfel", "abcdefgh\xC3\xA4", "abcdefghijklmno\x80"}) {
    String out(std::strlen(name), '?');
    EXPECT_FALSE(AsciiUpperInto(name, out.data())) << name;
  }
}

// A signature read before says nothing of the script reading it again: type codes and named
// defaults come from what that script knows.
TEST(ScriptTools, ASignatureTakesTypesAndDefaultsFromEachScript) {
  const char* signature = "function G(a: TMeasure; b: TMeasure = Ten): TMeasure";
  // Neither script has a parent to inherit names from, so TMeasure and Ten are known only where
  // they are registered below.
  TfsScript plain(nullptr), measured(nullptr);
  measured.RegisterType("TMeasure", tcFloat);
  measured.RegisterConst("Ten", "Integer", Variant(10));
  // In the first round the script without the type reads the text first; in the second it reads
  // after the other has. Type codes or defaults carried over in either direction would show.
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<TfsCustomVariable> p(ParseSignature(signature, &plain));
    std::unique_ptr<TfsCustomVariable> m(ParseSignature(signature, &measured));
    EXPECT_EQ(p->TypeCode(), tcClass);
    EXPECT_EQ(m->TypeCode(), tcFloat);
    // A wrong count must stop the test here, since the checks below index both parameters.
    ASSERT_EQ(p->ParamCount(), 2);
    ASSERT_EQ(m->ParamCount(), 2);
    EXPECT_EQ(p->Params(0)->TypeCode(), tcClass);
    EXPECT_EQ(m->Params(1)->TypeCode(), tcFloat);
    EXPECT_FALSE(p->Params(1)->Optional());  // no Ten to default to
    EXPECT_TRUE(m->Params(1)->Optional());
    EXPECT_EQ(m->Params(1)->DefaultValue().AsInteger(), 10);
  }
}

TEST(ScriptTools, DictionaryListsRegisteredNamesAndRoundTrips) {
  TfsScript s(nullptr);
  s.RegisterType("Integer", tcInteger);
  s.RegisterType("String", tcString);
  // The value holds a quote, < and &, which must be escaped on saving and decoded on loading to
  // come back unchanged.
  s.RegisterConst("Odd", "String", Variant("a\"<&b"));
  s.RegisterVariable("Counter", "Integer", Variant(0));
  s.RegisterEnum("TFoo", "fA, fB");
  s.RegisterFunction("function Twice(x: Integer): Integer", nullptr, "ctMath", "doubles \"x\"");
  TfsClassVariable* cls = s.RegisterScriptClass(TTestObj::StaticClass(), "TComponent");
  cls->RegisterDefaultProperty("Items", "Integer", "String", nullptr);
  cls->RegisterMethod("procedure Go", nullptr);

  // The dictionary is saved and loaded again before it is looked at, so the checks on the reloaded
  // tree cover the escaping as well as the content.
  TfsXMLDocument doc;
  doc.Root()->SetName("dictionary");
  FillDictionaryXML(&s, doc.Root(), false);
  TStringStream out;
  doc.SaveToStream(&out);
  TStringStream in(out.DataString());
  TfsXMLDocument back;
  back.LoadFromStream(&in);
  TfsXMLItem* r = back.Root();

  // The branches have fixed places: functions, classes, types, variables, constants. Functions are
  // grouped one level deeper, under their category.
  ASSERT_EQ(r->Count(), 5);
  EXPECT_EQ(r->Items(0)->Name(), "Functions");
  EXPECT_EQ(r->Items(4)->Name(), "Constants");
  TfsXMLItem* math = r->Items(0)->Items(0);
  EXPECT_EQ(math->Prop("text"), "ctMath");
  EXPECT_EQ(math->Items(0)->Prop("text"), "function Twice(x: Integer): Integer");
  EXPECT_EQ(math->Items(0)->Prop("description"), "doubles \"x\"");
  EXPECT_EQ(r->Items(4)->Items(0)->Prop("text"), "Odd: String = a\"<&b");
  EXPECT_EQ(r->Items(3)->Items(0)->Prop("text"), "Counter: Integer");
  // The plain types Integer and String registered above are not listed; only the enum is, with the
  // blanks in its value list dropped.
  ASSERT_EQ(r->Items(2)->Count(), 1);
  EXPECT_EQ(r->Items(2)->Items(0)->Name(), "item");
  EXPECT_EQ(r->Items(2)->Items(0)->Prop("text"), "TFoo: (fA,fB)");

  TfsXMLItem* c = r->Items(1)->Items(0);
  EXPECT_EQ(c->Prop("text"), "TTestObj = class(TComponent)");
  std::vector<String> members;
  for (int i = 0; i < c->Count(); ++i) members.push_back(c->Items(i)->Prop("text"));
  // The properties the class itself publishes come first, then what was registered by hand. The
  // index parameter was registered by type only, so it is given the name p0.
  EXPECT_EQ(members, (std::vector<String>{"property Caption: String", "property Flag: Boolean",
                                          "property Name: String", "property Tag: Integer",
                                          "index property Items(p0: Integer): String", "procedure Go"}));

  // Functions only: the other branches stay empty.
  TfsXMLDocument f;
  FillDictionaryXML(&s, f.Root(), true);
  EXPECT_EQ(f.Root()->Items(0)->Count(), 1);
  // The branches still exist in this mode, so code that reaches them by position keeps working.
  EXPECT_EQ(f.Root()->Items(1)->Count(), 0);
  EXPECT_EQ(f.Root()->Items(4)->Count(), 0);
}

TEST(ScriptTools, ArgumentLists) {
  String longText(300, 'x');
  // The numbers sit outside the easy range: 1 shl 40 needs 64 bits, and 4000000000 would turn into
  // -294967296 if squeezed into a signed 32-bit value.
  Variant a = VarArrayOf({Variant(7), Variant(longText), Variant(2.5), Variant(true), Variant(Int64(1) << 40),
                          Variant(4000000000u), Variant(short(-2))});
  TfsConstArgs args = VariantArrayToConstArgs(a);
  ASSERT_EQ(args.Count(), 7);
  EXPECT_EQ(args.Args()[1].VString.size(), 300u);  // kept whole
  EXPECT_EQ(Format("%s", std::vector<TVarRec>{args.Args()[1]}), longText);
  EXPECT_EQ(Format("%d %d %d", std::vector<TVarRec>{args.Args()[4], args.Args()[5], args.Args()[6]}),
            "1099511627776 4000000000 -2");
  EXPECT_EQ(args.Args()[3].VType, vtBoolean);
  // The texts live as long as the list, also after it is moved.
  TfsConstArgs moved = std::move(args);
  EXPECT_EQ(String(moved.Args()[1].VString), longText);
  // Freeing leaves an empty list behind, so the count can still be asked.
  FreeConstArgs(moved);
  EXPECT_EQ(moved.Count(), 0);

  // A value that is not an array gives no arguments, not a list of one.
  EXPECT_EQ(VariantArrayToConstArgs(Variant(5)).Count(), 0);
  EXPECT_EQ(VarToStr(ConstArgToVariant(TVarRec('c'))), "c");
  EXPECT_EQ(ConstArgToVariant(TVarRec(Currency::FromDouble(1.25))).AsDouble(), 1.25);
  TComponent obj(nullptr);
  // An object travels as an integer handle, and ObjectOf leads from the handle back to the same
  // object.
  EXPECT_EQ(ObjectOf(ConstArgToVariant(TVarRec(static_cast<const void*>(&obj))).AsInteger()), &obj);
  EXPECT_EQ(VarType(ConstArgToVariant(TVarRec("s"))), varString);
}

TEST(ScriptTools, SourcePositionsReadBackAsWritten) {
  struct TCase {
    const char* Text;
    int Line, Col;  // the numbers kept; 0 when the text is kept as given
  };
  // Numbers are kept only if writing them out gives the same text again: "01:5" would come back as
  // "1:5", so it stays text. The same goes for zeros, signs, blanks and a part of ten digits, even
  // where the value would fit an int.
  const TCase cases[] = {
      {"", 0, 0},        {"1:1", 1, 1},         {"12:345", 12, 345},     {"999999999:7", 999999999, 7},
      {"01:5", 0, 0},    {"5:0", 0, 0},         {"0:3", 0, 0},           {":", 0, 0},
      {"x", 0, 0},       {"1:2:3", 0, 0},       {"1234567890:1", 0, 0},  {"-1:2", 0, 0},
      {"3:", 0, 0},      {" 3:4", 0, 0},
  };
  for (const TCase& c : cases) {
    const TfsSourcePos p(c.Text);
    EXPECT_EQ(p.Text(), c.Text);
    EXPECT_EQ(p.Line(), c.Line) << c.Text;
    EXPECT_EQ(p.Col(), c.Col) << c.Text;
    EXPECT_EQ(p.Empty(), String(c.Text).empty()) << c.Text;
    TfsSourcePos copy(p);
    // The target starts out holding numbers, so assigning a position kept as text makes it change
    // kind.
    TfsSourcePos assigned("9:9");
    assigned = p;
    EXPECT_EQ(copy.Text(), c.Text);
    EXPECT_EQ(assigned.Text(), c.Text);
  }
  // From numbers: the text the front end writes for them; none before the first line.
  const struct {
    int Line, Col;
    const char* Text;
  } numbers[] = {{3, 7, "3:7"},
                 {3, 0, "3:0"},
                 {3, -1, "3:-1"},
                 {0, 5, ""},
                 {-2, 4, ""},
                 {2147483647, 2147483647, "2147483647:2147483647"},
                 {1, 2147483647, "1:2147483647"},
                 {2147483647, 1, "2147483647:1"}};
  for (const auto& n : numbers) {
    const TfsSourcePos p(n.Line, n.Col);
    EXPECT_EQ(p.Text(), n.Text) << n.Line << ":" << n.Col;
    // Both numbers must be positive to be reported. {3, 0} still writes "3:0" but answers 0 for
    // line and column, as the same text read in does. The limit of nine digits applies to reading
    // only: 2147483647 is kept here.
    EXPECT_EQ(p.Line(), n.Line > 0 && n.Col > 0 ? n.Line : 0) << n.Line << ":" << n.Col;
    EXPECT_EQ(p.Col(), n.Line > 0 && n.Col > 0 ? n.Col : 0) << n.Line << ":" << n.Col;
  }
  // Moved: numbers stay with both, a kept text goes with the move.
  TfsSourcePos numbered(4, 9), text("x"), odd(3, 0);
  TfsSourcePos fromNumbers(std::move(numbered)), fromText(std::move(text));
  EXPECT_EQ(fromNumbers.Text(), "4:9");
  EXPECT_EQ(numbered.Text(), "4:9");  // NOLINT: what a move leaves is the point
  EXPECT_EQ(fromText.Text(), "x");
  EXPECT_TRUE(text.Empty());  // NOLINT
  fromText = std::move(odd);
  EXPECT_EQ(fromText.Text(), "3:0");
  // Numbers are assigned over a kept text, which must not show through afterwards.
  fromText = TfsSourcePos(7, 7);
  EXPECT_EQ(fromText.Text(), "7:7");
  EXPECT_EQ(fromText.Line(), 7);
}

// Type and unit names are kept once and pointed at; past the bound of texts kept, each object
// holds its own copy, and both kinds copy and assign alike.
TEST(ScriptTools, SharedTextsReadBackAndCopyPastTheBound) {
  const TfsSharedText variant(String("Variant")), again(String("Variant"));
  // Equal addresses, not just equal texts, prove that both objects point at one kept text.
  EXPECT_EQ(&variant.Text(), &again.Text());
  EXPECT_TRUE(TfsSharedText(String()).IsEmpty());
  EXPECT_EQ(TfsSharedText().Text(), "");
  // Fills the kept texts up, then a few more: each still reads back as given.
  std::vector<TfsSharedText> many;
  // 4100 different names exceed the bound of 4096 whatever was kept before, so the last of them
  // already hold their own copies.
  for (int i = 0; i < 4100; ++i) many.emplace_back(String("TSharedTextCase") + IntToStr(i));
  EXPECT_EQ(TfsSharedText::KeptTexts(), 4096u);
  // The bound is reached by now, so these eight are sure to be own copies.
  for (int i = 0; i < 8; ++i) many.emplace_back(String("TSharedTextPastTheBound") + IntToStr(i));
  // Adding 8 on the left avoids subtracting from an unsigned size. The last eight have other names
  // and are left out.
  for (std::size_t i = 0; i + 8 < many.size(); ++i) EXPECT_EQ(many[i].Text(), String("TSharedTextCase") + IntToStr(static_cast<int>(i)));
  // This refers into the vector, so nothing may be added to it from here on: growth would move the
  // elements.
  const TfsSharedText& own = many.back();
  EXPECT_EQ(own.Text(), "TSharedTextPastTheBound7");
  TfsSharedText copy(own), assigned(String("Variant"));
  // The target goes from pointing at a kept text to holding its own copy, and a few lines on back
  // to the shared one, where the address is compared again.
  assigned = own;
  EXPECT_EQ(copy.Text(), own.Text());
  EXPECT_EQ(assigned.Text(), own.Text());
  assigned = variant;
  EXPECT_EQ(&assigned.Text(), &variant.Text());
  assigned = String("Integer");
  EXPECT_EQ(assigned.Text(), "Integer");
  const TfsSharedText& same = copy;
  // Assigning an object to itself must keep its text; letting go of the own copy before reading
  // the source would lose it.
  copy = same;
  EXPECT_EQ(copy.Text(), "TSharedTextPastTheBound7");
  // A text kept before the bound is still shared.
  EXPECT_EQ(&TfsSharedText(String("Variant")).Text(), &variant.Text());
}
