#pragma once
// Loop shapes as users write them, generated: each kind of loop (a plain loop accumulating
// integers, a property of an object read and written in a loop, a matrix product, Copy(s, i, 1)
// over a short text, a recursive walk summing a property over a tree of objects) is written
// many ways from a seed: other variable names and counts, the variables local to a routine or
// global, the loop's bound a literal or an expression of variables, the loop a counted for, a
// for downwards, a step of two, a while or a repeat, the object held by a local or a global,
// its class and property (a component's published Tag or an element's registered Data), the
// arrays' size, the tree's fan-out and depth. Every variant is rendered in the four script
// languages and in Lua 5.4 as Lua is written (locals, its own operators, the same loop form),
// so a fast path that serves one exact text and not its neighbours shows as a slow variant. The
// Lua side computes the expected result; the script's must agree with it.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace loopshapes {

enum TKind { lkPlain, lkProperty, lkMatrix, lkCopy, lkTree, lkKindCount };
inline constexpr const char* kKindNames[lkKindCount] = {
    "a plain loop", "a property read and written in a loop", "a matrix product", "Copy(s, i, 1) over a short text",
    "a recursive walk over a tree of objects"};

enum TForm { lfFor, lfDown, lfStep, lfWhile, lfRepeat, lfFormCount };
inline constexpr const char* kFormNames[lfFormCount] = {"for", "for downwards", "a step of two", "while", "repeat"};

// Languages 0 .. 3 as bench::kScriptLanguages; 4 is Lua.
inline constexpr int kLua = 4;

struct TProgram {
  std::string Text[5];
  std::string What;  // the variant in words: its scope, form and bound
};

class TWriter {
public:
  // The kinds of the variables declared (Decl).
  enum TType { tInt, tStr, tObj, tMatrix };

  explicit TWriter(int Language) : L(Language) {}
  bool Pascal() const { return L == 0; }
  bool Cpp() const { return L == 1; }
  bool Basic() const { return L == 2; }
  bool JS() const { return L == 3; }
  bool Lua() const { return L == kLua; }

  void Line(const std::string& S) { FBody += std::string(FIndent * 2, ' ') + S + "\r\n"; }
  void In() { ++FIndent; }
  void Out() { --FIndent; }
  std::string End() const { return Basic() || Lua() ? "" : ";"; }
  void Assign(const std::string& X, const std::string& E) { Line(X + (Pascal() ? " := " : " = ") + E + End()); }
  std::string Mod(const std::string& A, const std::string& B) const {
    return "(" + A + (Pascal() ? " mod " : Basic() ? " Mod " : " % ") + B + ")";
  }
  std::string Eq(const std::string& A, const std::string& B) const {
    return A + (Pascal() || Basic() ? " = " : " == ") + B;
  }
  std::string Str(const std::string& S) const { return Pascal() || Lua() ? "'" + S + "'" : "\"" + S + "\""; }
  std::string Copy1(const std::string& S, const std::string& I) const {
    return Lua() ? S + ":sub(" + I + ", " + I + ")" : "Copy(" + S + ", " + I + ", 1)";
  }
  std::string Length(const std::string& S) const { return Lua() ? "#" + S : "Length(" + S + ")"; }
  std::string Index2(const std::string& A, const std::string& I, const std::string& J) const {
    return Cpp() || Lua() ? A + "[" + I + "][" + J + "]" : A + "[" + I + ", " + J + "]";
  }

  // A loop of V over From..To (both inclusive) in the form asked for: downwards goes To..From;
  // a step of two visits From, From + 2, ... Each form visits the values the others do, but
  // for the step of two, which visits every other one.
  void BeginLoop(TForm Form, const std::string& V, const std::string& From, const std::string& To) {
    FLoops.push_back({Form, V, From, To});
    switch (Form) {
      case lfFor:
        if (Pascal()) Line("for " + V + " := " + From + " to " + To + " do begin");
        else if (Basic()) Line("For " + V + " = " + From + " To " + To);
        else if (Lua()) Line("for " + V + " = " + From + ", " + To + " do");
        else Line("for (" + V + " = " + From + "; " + V + " <= " + To + "; " + V + "++) {");
        break;
      case lfDown:
        if (Pascal()) Line("for " + V + " := " + To + " downto " + From + " do begin");
        else if (Basic()) Line("For " + V + " = " + To + " To " + From + " Step -1");
        else if (Lua()) Line("for " + V + " = " + To + ", " + From + ", -1 do");
        else Line("for (" + V + " = " + To + "; " + V + " >= " + From + "; " + V + "--) {");
        break;
      case lfStep:
        if (Pascal()) {  // no step in its for: the while a Pascal writer uses instead
          Assign(V, From);
          Line("while " + V + " <= " + To + " do begin");
        } else if (Basic()) {
          Line("For " + V + " = " + From + " To " + To + " Step 2");
        } else if (Lua()) {
          Line("for " + V + " = " + From + ", " + To + ", 2 do");
        } else {
          Line("for (" + V + " = " + From + "; " + V + " <= " + To + "; " + V + " = " + V + " + 2) {");
        }
        break;
      case lfWhile:
        Assign(V, From);
        if (Pascal()) Line("while " + V + " <= " + To + " do begin");
        else if (Basic()) Line("While " + V + " <= " + To);
        else if (Lua()) Line("while " + V + " <= " + To + " do");
        else Line("while (" + V + " <= " + To + ") {");
        break;
      case lfRepeat:
        Assign(V, From);
        if (Pascal()) Line("repeat");
        else if (Basic()) Line("Do");
        else if (Lua()) Line("repeat");
        else Line("do {");
        break;
      case lfFormCount: break;
    }
    In();
  }
  void EndLoop() {
    const TLoop l = FLoops.back();
    FLoops.pop_back();
    if (l.Form == lfStep && Pascal()) Assign(l.V, l.V + " + 2");
    if (l.Form == lfWhile || l.Form == lfRepeat) Assign(l.V, l.V + " + 1");
    Out();
    if (l.Form == lfRepeat) {
      if (Pascal()) Line("until " + l.V + " > " + l.To + ";");
      else if (Basic()) Line("Loop Until " + l.V + " > " + l.To);
      else if (Lua()) Line("until " + l.V + " > " + l.To);
      else Line("} while (" + l.V + " <= " + l.To + ");");
      return;
    }
    if (Pascal()) Line("end;");
    else if (Basic()) Line(l.Form == lfWhile ? "Wend" : "Next");
    else if (Lua()) Line("end");
    else Line("}");
  }
  void BeginIf(const std::string& Cond) {
    if (Pascal()) Line("if " + Cond + " then begin");
    else if (Basic()) Line("If " + Cond + " Then");
    else if (Lua()) Line("if " + Cond + " then");
    else Line("if (" + Cond + ") {");
    In();
  }
  void EndIf() {
    Out();
    Line(Pascal() ? "end;" : Basic() ? "End If" : Lua() ? "end" : "}");
  }
  void Return(const std::string& E) {
    if (Pascal()) Assign("Result", E);
    else if (Basic()) Line("Return " + E);
    else Line("return " + E + End());
  }
  // A routine of the program, written before everything else: its parameters (type and name),
  // whether it answers an Integer, its locals (Decl) and its body, written by Write on this
  // writer and taken off it again.
  struct TParam {
    TType Type;
    std::string Name;
  };
  template <class F>
  void Routine(const std::string& Name, const std::vector<TParam>& Params, const std::vector<std::string>& Locals, F Write) {
    const std::string outer = FBody;
    FBody.clear();
    ++FIndent;
    Write();
    --FIndent;
    std::string head, params;
    auto typeName = [this](TType T) -> std::string {
      if (T == tObj) return FClass;
      return Pascal() ? (T == tInt ? "Integer" : "String") : (T == tInt ? "int" : "String");
    };
    for (std::size_t k = 0; k < Params.size(); ++k) {
      const TParam& p = Params[k];
      if (Pascal()) params += (k ? "; " : "") + p.Name + ": " + typeName(p.Type);
      else if (Cpp()) params += (k ? ", " : "") + typeName(p.Type) + " " + p.Name;
      else params += (k ? ", " : "") + p.Name;
    }
    std::string r;
    if (Pascal()) {
      r = "function " + Name + "(" + params + "): Integer;\r\n";
      if (!Locals.empty()) r += "var\r\n";
      for (const std::string& d : Locals) r += "  " + d + "\r\n";
      r += "begin\r\n" + FBody + "end;\r\n";
    } else if (Cpp()) {
      r = "int " + Name + "(" + params + ") {\r\n";
      for (const std::string& d : Locals) r += "  " + d + "\r\n";
      r += FBody + "}\r\n";
    } else if (Basic()) {
      r = "Function " + Name + "(" + params + ")\r\n";
      for (const std::string& d : Locals) r += "  " + d + "\r\n";
      r += FBody + "End Function\r\n";
    } else if (JS()) {
      r = "function " + Name + "(" + params + ") {\r\n";
      for (const std::string& d : Locals) r += "  " + d + "\r\n";
      r += FBody + "}\r\n";
    } else {
      r = "local function " + Name + "(" + params + ")\r\n";
      for (const std::string& d : Locals) r += "  " + d + "\r\n";
      r += FBody + "end\r\n";
    }
    FRoutines += r;
    FBody = outer;
  }

  // Declarations of the scope being written (the routine's locals or the globals).
  std::string Decl(TType T, const std::string& Name, int Size = 0) const {
    const std::string n = std::to_string(Size), last = std::to_string(Size - 1);
    if (Pascal()) {
      const char* t[] = {"Integer", "String", FClass.c_str(), ""};
      if (T == tMatrix) return Name + ": array[0.." + last + ", 0.." + last + "] of Integer;";
      return Name + ": " + t[T] + ";";
    }
    if (Cpp()) {
      const char* t[] = {"int", "String", FClass.c_str(), "int"};
      return std::string(t[T]) + " " + Name + (T == tMatrix ? "[" + n + "][" + n + "]" : "") + ";";
    }
    if (Basic()) {
      const char* t[] = {"Integer", "String", FClass.c_str(), "Integer"};
      return "Dim " + Name + (T == tMatrix ? "[" + n + ", " + n + "]" : "") + " As " + t[T];
    }
    if (JS()) return "var " + Name + (T == tMatrix ? "[" + n + ", " + n + "]" : "") + ";";
    // Lua: a matrix is a table of rows from 0, as a Lua writer porting 0-based code keeps it.
    if (T == tMatrix) {
      std::string rows;
      for (int i = 0; i < Size; ++i) rows += (i ? ", " : "") + std::string("[") + std::to_string(i) + "] = {}";
      return "local " + Name + " = {" + rows + "}";
    }
    if (T == tObj) return "local " + Name + " = {" + FField + " = 0}";
    return "local " + Name;
  }
  // The class of the objects written (tObj) and the integer property read and written on them:
  // a component's Tag (published) or an element's Data (registered with a getter and setter).
  void SetObjectClass(const std::string& Class, const std::string& Field) {
    FClass = Class;
    FField = Field;
  }
  const std::string& Field() const { return FField; }
  std::string NewOf(const std::string& Class) const {
    const std::string args = Class == "TComponent" ? "(nil)" : Pascal() ? "" : "()";
    if (Pascal()) return Class + ".Create" + args;
    if (Basic()) return "New " + Class + args;
    return "new " + Class + args;
  }
  void NewObject(const std::string& O) {
    if (!Lua()) Assign(O, NewOf(FClass));  // Lua's is made with its declaration
  }
  void FreeObject(const std::string& O) {
    if (!Lua()) Line(O + ".Free" + End());
  }

  // The whole program: Decls and Body in a routine of their own (Local) or at the program's
  // level; the result in the global n (Lua returns it).
  std::string Program(const std::vector<std::string>& Decls, const std::string& Result, bool Local) {
    std::string body = FBody, out = FRoutines;
    auto add = [&out](const std::string& S) { out += S + "\r\n"; };
    auto indented = [](const std::string& B) {
      std::string r;
      std::size_t p = 0;
      while (p < B.size()) {
        const std::size_t e = B.find("\r\n", p);
        r += "  " + B.substr(p, e - p) + "\r\n";
        p = e + 2;
      }
      return r;
    };
    const std::string setN = Pascal() ? "n := " + Result + ";" : Basic() ? "n = " + Result : "n = " + Result + ";";
    if (Lua()) {
      for (const std::string& d : Decls) add(d);
      return out + body + "return " + Result + "\r\n";
    }
    if (Pascal()) {
      add("var n: Integer;");
      if (!Local) {
        for (const std::string& d : Decls) add("  " + d);
        return out + "begin\r\n" + indented(body) + "  " + setN + "\r\nend.";
      }
      add("procedure Work;");
      add("var");
      for (const std::string& d : Decls) add("  " + d);
      return out + "begin\r\n" + indented(body) + "  " + setN + "\r\nend;\r\nbegin\r\n  Work\r\nend.";
    }
    if (Cpp()) {
      add("int n;");
      if (!Local) {
        for (const std::string& d : Decls) add(d);
        return out + "{\r\n" + indented(body) + "  " + setN + "\r\n}";
      }
      add("void Work() {");
      for (const std::string& d : Decls) add("  " + d);
      return out + indented(body) + "  " + setN + "\r\n}\r\n{\r\n  Work();\r\n}";
    }
    if (Basic()) {
      add("Dim n As Integer");
      if (!Local) {
        for (const std::string& d : Decls) add(d);
        return out + body + setN + "\r\n";
      }
      add("Sub Work");
      for (const std::string& d : Decls) add("  " + d);
      return out + indented(body) + "  " + setN + "\r\nEnd Sub\r\nWork\r\n";
    }
    add("var n;");
    if (!Local) {
      for (const std::string& d : Decls) add(d);
      return out + body + setN + "\r\n";
    }
    add("function Work() {");
    for (const std::string& d : Decls) add("  " + d);
    return out + indented(body) + "  " + setN + "\r\n}\r\nWork();\r\n";
  }

private:
  struct TLoop {
    TForm Form;
    std::string V, From, To;
  };
  int L;
  std::string FClass = "TComponent", FField = "Tag";
  int FIndent = 0;
  std::string FBody, FRoutines;
  std::vector<TLoop> FLoops;
};

// Names a writer gives its variables: no two alike in any case, none a word of a language.
inline std::vector<std::string> PickNames(std::mt19937_64& R, int Count) {
  static const char* const pool[] = {"i",     "j",     "k",       "idx",    "row",   "col",   "cnt",    "total",
                                     "acc",   "x",     "y",       "value",  "counter", "ItemNo", "q",    "posn",
                                     "steps", "limit", "amount",  "Tally",  "w",     "runner", "p2",   "kk",
                                     "Acc2",  "nSum",  "lineNo",  "bucket", "z9",    "h",     "score",  "r"};
  std::vector<std::string> names(std::begin(pool), std::end(pool));
  std::shuffle(names.begin(), names.end(), R);
  names.resize(Count);
  return names;
}

// The variant Seed of Kind, in all five languages.
inline TProgram Generate(TKind Kind, std::uint64_t Seed) {
  std::mt19937_64 r(Seed * 7919 + static_cast<std::uint64_t>(Kind) * 104729 + 17);
  auto pick = [&r](int N) { return static_cast<int>(r() % static_cast<std::uint64_t>(N)); };
  const bool local = Seed % 2 == 0;  // half the variants in a routine, half at the program's level
  const TForm form = static_cast<TForm>((Seed / 2) % lfFormCount);
  const bool boundExpr = pick(2) == 1;
  const std::vector<std::string> v = PickNames(r, 8);
  TProgram p;
  p.What = std::string(local ? "locals" : "globals") + ", " + kFormNames[form] + ", bound " +
           (boundExpr ? "an expression" : "a literal");
  for (int l = 0; l <= kLua; ++l) {
    TWriter w(l);
    std::vector<std::string> decls;
    std::string result;
    // The loop's bound: a literal, or variables set before the loop (b * c + d).
    auto bound = [&](int Value, const std::string& B, const std::string& C) {
      if (!boundExpr) return std::to_string(Value);
      decls.push_back(w.Decl(TWriter::tInt, B));
      decls.push_back(w.Decl(TWriter::tInt, C));
      const int c = 1000;
      w.Assign(B, std::to_string(Value / c));
      w.Assign(C, std::to_string(Value % c));
      return B + " * " + std::to_string(c) + " + " + C;
    };
    std::mt19937_64 same(Seed);  // the same figures in every language
    auto fig = [&same](int Lo, int Hi) { return Lo + static_cast<int>(same() % static_cast<std::uint64_t>(Hi - Lo + 1)); };
    switch (Kind) {
      case lkPlain: {
        const std::string &i = v[0], &s = v[1], &t = v[2];
        const int count = fig(200000, 400000), k = fig(3, 13), a = fig(2, 9), b = fig(0, 5);
        const bool two = fig(0, 1) == 1, scaled = fig(0, 1) == 1;
        decls.push_back(w.Decl(TWriter::tInt, i));
        decls.push_back(w.Decl(TWriter::tInt, s));
        if (two) decls.push_back(w.Decl(TWriter::tInt, t));
        w.Assign(s, "0");
        if (two) w.Assign(t, "0");
        const std::string to = bound(count, v[3], v[4]);
        w.BeginLoop(form, i, "1", to);
        w.Assign(s, s + " + " + w.Mod(scaled ? "(" + i + " * " + std::to_string(a) + " + " + std::to_string(b) + ")" : i, std::to_string(k)));
        if (two) w.Assign(t, t + " + 1");
        w.EndLoop();
        result = two ? s + " + " + t : s;
        break;
      }
      case lkProperty: {
        const std::string &i = v[0], &o = v[1], &d = v[2];
        const int count = fig(200000, 400000), k = fig(3, 11);
        const bool through = fig(0, 1) == 1;  // the added value in a variable first
        // A component's Tag or an element's Data: a published property or a registered one.
        if (fig(0, 1) == 1) w.SetObjectClass("TfsXMLItem", "Data");
        const std::string tag = o + "." + w.Field();
        decls.push_back(w.Decl(TWriter::tInt, i));
        decls.push_back(w.Decl(TWriter::tObj, o));
        if (through) decls.push_back(w.Decl(TWriter::tInt, d));
        w.NewObject(o);
        const std::string to = bound(count, v[3], v[4]);
        w.BeginLoop(form, i, "1", to);
        if (through) {
          w.Assign(d, w.Mod(i, std::to_string(k)));
          w.Assign(tag, tag + " + " + d);
        } else {
          w.Assign(tag, tag + " + " + w.Mod(i, std::to_string(k)));
        }
        w.EndLoop();
        decls.push_back(w.Decl(TWriter::tInt, v[5]));
        w.Assign(v[5], tag);
        w.FreeObject(o);
        result = v[5];
        break;
      }
      case lkMatrix: {
        const int size = fig(40, 60), ma = fig(5, 9), mb = fig(3, 7);
        const std::string &i = v[0], &j = v[1], &k = v[2], &a = v[3], &b = v[4], &c = v[5], &s = v[6], &t = v[7];
        const std::string last = std::to_string(size - 1);
        for (const std::string& x : {i, j, k, s, t}) decls.push_back(w.Decl(TWriter::tInt, x));
        for (const std::string& x : {a, b, c}) decls.push_back(w.Decl(TWriter::tMatrix, x, size));
        // The fill and the sum in plain for loops; the product's loops in the variant's form,
        // which covers every index only when it is not the step of two.
        const TForm f = form == lfStep ? lfFor : form;
        w.BeginLoop(lfFor, i, "0", last);
        w.BeginLoop(lfFor, j, "0", last);
        w.Assign(w.Index2(a, i, j), w.Mod("(" + i + " + " + j + ")", std::to_string(ma)));
        w.Assign(w.Index2(b, i, j), w.Mod("(" + i + " * " + j + " + 1)", std::to_string(mb)));
        w.EndLoop();
        w.EndLoop();
        w.BeginLoop(f, i, "0", last);
        w.BeginLoop(f, j, "0", last);
        w.Assign(t, "0");
        w.BeginLoop(f, k, "0", last);
        w.Assign(t, t + " + " + w.Index2(a, i, k) + " * " + w.Index2(b, k, j));
        w.EndLoop();
        w.Assign(w.Index2(c, i, j), t);
        w.EndLoop();
        w.EndLoop();
        w.Assign(s, "0");
        w.BeginLoop(lfFor, i, "0", last);
        w.BeginLoop(lfFor, j, "0", last);
        w.Assign(s, s + " + " + w.Mod("(" + w.Index2(c, i, j) + " * (" + j + " + 1))", "1000003"));
        w.EndLoop();
        w.EndLoop();
        result = s;
        break;
      }
      case lkCopy: {
        static const char kLetters[] = "abcdefghxyz,;-. ";
        std::string text;
        const int len = fig(6, 30), rounds = 100000 / len;
        for (int q = 0; q < len; ++q) text += kLetters[fig(0, 15)];
        const std::string ch(1, kLetters[fig(0, 7)]);
        const std::string &i = v[0], &m = v[1], &s = v[2], &cnt = v[3], &len2 = v[4];
        const bool lengthFirst = fig(0, 1) == 1;  // the length in a variable, or asked every round
        for (const std::string& x : {i, m, cnt}) decls.push_back(w.Decl(TWriter::tInt, x));
        decls.push_back(w.Decl(TWriter::tStr, s));
        if (lengthFirst) decls.push_back(w.Decl(TWriter::tInt, len2));
        w.Assign(s, w.Str(text));
        w.Assign(cnt, "0");
        if (lengthFirst) w.Assign(len2, w.Length(s));
        w.BeginLoop(lfFor, m, "1", std::to_string(rounds));
        w.BeginLoop(form == lfStep ? lfFor : form, i, "1", lengthFirst ? len2 : w.Length(s));
        w.BeginIf(w.Eq(w.Copy1(s, i), w.Str(ch)));
        w.Assign(cnt, cnt + " + 1");
        w.EndIf();
        w.EndLoop();
        w.EndLoop();
        result = cnt;
        break;
      }
      case lkTree: {
        // A tree of elements (Add, Items, Count, Data) built by a recursive routine and walked
        // by another, summing every element's Data, round after round; Lua's tree is of
        // tables, each with its Data and its list of Items, as a Lua writer keeps one.
        const int fan = fig(2, 5), a = fig(3, 17), k = fig(50, 250);
        const bool childFirst = fig(0, 1) == 1;  // the child in a variable before the call
        const bool whileWalk = fig(0, 1) == 1;   // the walk's loop a while
        int depth = 1, nodes = fan;
        for (int level = fan; nodes + level * fan <= 4000; nodes += level * fan) level *= fan, ++depth;
        const int rounds = std::max(1, 60000 / nodes);
        const std::string &r = v[0], &root = v[1], &total = v[2], &q = v[5], &wi = v[6], &ws = v[7];
        w.SetObjectClass("TfsXMLItem", "Data");
        w.Routine("Build", {{TWriter::tObj, "node"}, {TWriter::tInt, "depth"}, {TWriter::tInt, "seq"}},
                  {w.Decl(TWriter::tInt, "bi"), w.Lua() ? "local made" : w.Decl(TWriter::tObj, "made")}, [&] {
                    w.BeginLoop(lfFor, "bi", "1", std::to_string(fan));
                    if (w.Lua()) {
                      w.Line("made = {Data = 0, Items = {}}");
                      w.Line("node.Items[#node.Items + 1] = made");
                    } else {
                      w.Assign("made", w.Pascal() ? "node.Add" : "node.Add()");
                    }
                    w.Assign("seq", "seq + 1");
                    w.Assign("made.Data", w.Mod("seq * " + std::to_string(a), std::to_string(k)));
                    w.BeginIf("depth > 1");
                    w.Assign("seq", "Build(made, depth - 1, seq)");
                    w.EndIf();
                    w.EndLoop();
                    w.Return("seq");
                  });
        std::vector<std::string> walkLocals = {w.Decl(TWriter::tInt, wi), w.Decl(TWriter::tInt, ws)};
        if (childFirst) walkLocals.push_back(w.Lua() ? "local kid" : w.Decl(TWriter::tObj, "kid"));
        w.Routine("Walk", {{TWriter::tObj, "node"}}, walkLocals, [&] {
          w.Assign(ws, "node.Data");
          const std::string from = w.Lua() ? "1" : "0", to = w.Lua() ? "#node.Items" : "node.Count - 1";
          w.BeginLoop(whileWalk ? lfWhile : lfFor, wi, from, to);
          const std::string child = "node.Items[" + wi + "]";
          if (childFirst) {
            w.Assign("kid", child);
            w.Assign(ws, ws + " + Walk(kid)");
          } else {
            w.Assign(ws, ws + " + Walk(" + child + ")");
          }
          w.EndLoop();
          w.Return(ws);
        });
        decls.push_back(w.Decl(TWriter::tInt, r));
        decls.push_back(w.Decl(TWriter::tInt, total));
        decls.push_back(w.Decl(TWriter::tInt, q));
        if (w.Lua()) decls.push_back("local " + root + " = {Data = 0, Items = {}}");
        else decls.push_back(w.Decl(TWriter::tObj, root));
        if (!w.Lua()) w.Assign(root, w.NewOf("TfsXMLItem"));
        w.Assign(q, "Build(" + root + ", " + std::to_string(depth) + ", 0)");
        w.Assign(total, "0");
        const std::string to = bound(rounds, v[3], v[4]);
        w.BeginLoop(form == lfStep ? lfFor : form, r, "1", to);
        w.Assign(total, total + " + Walk(" + root + ")");
        w.EndLoop();
        w.FreeObject(root);
        result = total + " + " + q;
        break;
      }
      case lkKindCount: break;
    }
    p.Text[l] = w.Program(decls, result, local);
  }
  return p;
}

}  // namespace loopshapes
