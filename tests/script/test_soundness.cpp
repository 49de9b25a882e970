// Faults found by running the same small programs through the engine and through the
// interpreters of the languages the dialects come from: each table runs one program per
// language (PascalScript, C++Script, BasicScript, JScript) and expects what the reference
// interpreters print, worked out here from the arithmetic (Free Pascal and Duktape agree):
// - integer-typed arithmetic meeting a Variant value computes on the Variant's value;
// - a call leaving out an optional parameter passes the default, every time;
// - a long flat expression compiles and runs (no recursion along the chain);
// - StopRun from another thread ends an endless loop;
// - a character code too long for an integer is a compile error at the literal.
#include "ScriptTestUtil.h"
#include "script/fs_iwatch.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// One program in each language and what it emits ("|" between values).
struct TFourWays {
  const char* What;
  const char* Source[4];  // by kLanguages; nullptr where the language cannot say it
  String Expect;
};

// In a script of the language with the test module, and a `Get` (what `<...>` calls) that
// answers 0.75 for every name, as a data field holding that price would.
String RunInLanguage(const char* Language, const String& Source) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  s->RegisterFunction("function Get(Name: String): Variant",
                      [](TObject*, TClass, const String&, TfsMethodHelper*) { return Variant(0.75); });
  return RunScript(*s, Source);
}

void RunFourWays(std::initializer_list<TFourWays> Cases) {
  for (const TFourWays& c : Cases)
    for (int l = 0; l < 4; ++l) {
      if (!c.Source[l]) continue;
      EXPECT_EQ(RunInLanguage(kLanguages[l].Name, c.Source[l]), c.Expect) << c.What << " in " << kLanguages[l].Name;
    }
}

}  // namespace

// 2 * x + 1 with x = 0.75 is 2.5: the product is a Variant, not an Integer that the sum then
// rounds. The same for every operator and operand order that puts an Integer constant beside
// a Variant, for a Variant function result, and for a report-style data value (Get).
TEST(ScriptSoundness, IntegerBesideVariantComputesOnTheVariant) {
  RunFourWays({
      {"2 * x + 1, x = 0.75",
       {"var x: Variant; begin x := 0.75; Emit(2 * x + 1) end.", "Variant x; { x = 0.75; Emit(2 * x + 1); }",
        "Dim x\r\nx = 0.75\r\nEmit(2 * x + 1)", "var x = 0.75; Emit(2 * x + 1);"},
       "2.5"},
      {"(1 - x) + 1, x = 0.5",
       {"var x: Variant; begin x := 0.5; Emit((1 - x) + 1) end.", "Variant x; { x = 0.5; Emit((1 - x) + 1); }",
        "Dim x\r\nx = 0.5\r\nEmit((1 - x) + 1)", "var x = 0.5; Emit((1 - x) + 1);"},
       "1.5"},
      {"(1 + x) * 2, x = 0.5",
       {"var x: Variant; begin x := 0.5; Emit((1 + x) * 2) end.", "Variant x; { x = 0.5; Emit((1 + x) * 2); }",
        "Dim x\r\nx = 0.5\r\nEmit((1 + x) * 2)", "var x = 0.5; Emit((1 + x) * 2);"},
       "3"},
      {"1 + (1 + F(0)), F answering 2.5",
       {"function F(p: Variant): Variant; begin Result := 2.5 end; begin Emit(1 + (1 + F(0))) end.",
        "Variant F(Variant p) { return 2.5; } { Emit(1 + (1 + F(0))); }",
        "Function F(p)\r\nReturn 2.5\r\nEnd Function\r\nEmit(1 + (1 + F(0)))",
        "function F(p) { return 2.5; } Emit(1 + (1 + F(0)));"},
       "4.5"},
      {"10 - x * 4 - 1, x = 1.25",
       {"var x: Variant; begin x := 1.25; Emit(10 - x * 4 - 1) end.", "Variant x; { x = 1.25; Emit(10 - x * 4 - 1); }",
        "Dim x\r\nx = 1.25\r\nEmit(10 - x * 4 - 1)", "var x = 1.25; Emit(10 - x * 4 - 1);"},
       "4"},
      {"x * 3 div 2 with x = 2.5: the product 7.5 goes into div as it is",
       {"var x: Variant; begin x := 2.5; Emit(x * 3 div 2) end.", "Variant x; { x = 2.5; Emit(x * 3 div 2); }",
        "Dim x\r\nx = 2.5\r\nEmit(x * 3 \\ 2)", "var x = 2.5; Emit(x * 3 div 2);"},
       // 7.5 rounds half to even to 8 before the integer division: 4
       "4"},
      {"2 * <Price> + 1, the field holding 0.75",
       {"begin Emit(2 * <Price> + 1) end.", "{ Emit(2 * <Price> + 1); }", "Emit(2 * <Price> + 1)", "Emit(2 * <Price> + 1);"},
       "2.5"},
      {"Integers alone keep the 32-bit path: 2147483647 + 1 wraps",
       {"var i: Integer; begin i := 2147483647; Emit(i + 1 - 1 + 1) end.",
        "int i; { i = 2147483647; Emit(i + 1 - 1 + 1); }",
        "Dim i As Integer\r\ni = 2147483647\r\nEmit(i + 1 - 1 + 1)", nullptr},
       "-2147483648"},
  });
}

// A call that leaves out b passes b's default each time, whatever an earlier call passed and
// however deep the recursion. JScript declares no defaults.
TEST(ScriptSoundness, LeftOutParameterTakesItsDefault) {
  RunFourWays({
      {"Add2(1), Add2(1, 2), Add2(1)",
       {"function Add2(a: Integer; b: Integer = 10): Integer; begin Result := a + b end;\r\n"
        "begin Emit(Add2(1)); Emit(Add2(1, 2)); Emit(Add2(1)) end.",
        "int Add2(int a, int b = 10) { return a + b; }\r\n{ Emit(Add2(1)); Emit(Add2(1, 2)); Emit(Add2(1)); }",
        "Function Add2(a As Integer, b As Integer = 10) As Integer\r\nReturn a + b\r\nEnd Function\r\n"
        "Emit(Add2(1))\r\nEmit(Add2(1, 2))\r\nEmit(Add2(1))",
        nullptr},
       "11|3|11"},
      {"recursion leaving the default out: R(2, 1) = R(1) + 1 = (R(0) + 5) + 5 + 1, R(2) = 15",
       {"function R(n: Integer; d: Integer = 5): Integer; begin if n = 0 then Result := d else Result := R(n - 1) + d "
        "end;\r\nbegin Emit(R(2, 1)); Emit(R(2)) end.",
        "int R(int n, int d = 5) { if (n == 0) return d; return R(n - 1) + d; }\r\n{ Emit(R(2, 1)); Emit(R(2)); }",
        "Function R(n As Integer, d As Integer = 5) As Integer\r\nIf n = 0 Then Return d\r\nReturn R(n - 1) + d\r\n"
        "End Function\r\nEmit(R(2, 1))\r\nEmit(R(2))",
        nullptr},
       "11|15"},
      {"a text default and a procedure",
       {"procedure P(a: String; b: String = 'x'); begin Emit(a + b) end;\r\nbegin P('a', 'b'); P('c') end.",
        "void P(string a, string b = \"x\") { Emit(a + b); }\r\n{ P(\"a\", \"b\"); P(\"c\"); }",
        "Sub P(a As String, b As String = \"x\")\r\nEmit(a + b)\r\nEnd Sub\r\nP(\"a\", \"b\")\r\nP(\"c\")", nullptr},
       "ab|cx"},
  });
}

namespace {

// Count copies of Term joined by Op, in an Emit of the language.
String LongChain(int Language, const String& Term, const String& Op, int Count) {
  String chain;
  chain.reserve(static_cast<std::size_t>(Count) * (Term.size() + Op.size() + 2));
  for (int i = 0; i < Count; ++i) {
    if (i > 0) chain += " " + Op + " ";
    chain += Term;
  }
  switch (Language) {
    case 0: return "begin Emit(" + chain + ") end.";
    case 1: return "{ Emit(" + chain + "); }";
    case 2: return "Emit(" + chain + ")";
    default: return "Emit(" + chain + ");";
  }
}

}  // namespace

// 40,000 terms in one expression (160 KB, as a generated script may hold) compile and give
// their value, and so do 20,000 comparisons joined by "or" or "and"; the nesting of brackets
// stays guarded.
TEST(ScriptSoundness, LongFlatExpressionsCompileAndRun) {
  constexpr int kTerms = 40000;
  const char* strings[4] = {"'a'", "\"a\"", "\"a\"", "\"a\""};
  const char* joins[4] = {"+", "+", "&", "+"};
  const char* trues[4] = {"True", "true", "True", "true"};
  const char* ands[4] = {"and", "&&", "And", "&&"};
  for (int l = 0; l < 4; ++l) {
    SCOPED_TRACE(kLanguages[l].Name);
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, LongChain(l, "1", "+", kTerms)), IntToStr(kTerms));
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, LongChain(l, "3", "-", kTerms)), IntToStr(3 - 3 * (kTerms - 1)));
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, LongChain(l, "0.5", "+", kTerms)), IntToStr(kTerms / 2));
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, LongChain(l, "2 * 1", "+", kTerms)), IntToStr(2 * kTerms));
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, LongChain(l, strings[l], joins[l], kTerms)), String(kTerms, 'a'));
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, LongChain(l, trues[l], ands[l], kTerms)), "True");
  }
  // "or" and "and" over comparisons of a variable, which nothing folds: the chain is typed and
  // evaluated as it stands. x is the last term's number, so only the last comparison decides.
  constexpr int kCompared = 20000;
  const char* ors[4] = {"or", "||", "Or", "||"};
  const char* equals[4] = {"=", "==", "=", "=="};
  const char* unequals[4] = {"<>", "!=", "<>", "!="};
  const char* heads[4] = {"var x: Integer; begin x := %N%; ", "int x; { x = %N%; ", "Dim x\r\nx = %N%\r\n", "var x = %N%; "};
  const char* tails[4] = {" end.", " }", "", ""};
  auto compared = [&](int l, const char* Compare, const char* Op) {
    String chain;
    for (int i = 1; i <= kCompared; ++i)
      chain += (i > 1 ? String(" ") + Op + " " : String()) + "(x " + Compare + " " + IntToStr(i) + ")";
    const String emitted = "Emit(" + chain + (l == 1 || l == 3 ? ");" : ")");
    return StringReplace(heads[l], "%N%", IntToStr(kCompared), {rfReplaceAll}) + emitted + tails[l];
  };
  for (int l = 0; l < 4; ++l) {
    SCOPED_TRACE(kLanguages[l].Name);
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, compared(l, equals[l], ors[l])), "True");
    EXPECT_EQ(RunInLanguage(kLanguages[l].Name, compared(l, unequals[l], ands[l])), "False");
  }
  // A chain inside brackets, beside a Variant: (x + 1 + ... + 1) * 2 with x = 0.5.
  String chain = "x";
  for (int i = 1; i < kTerms; ++i) chain += " + 1";
  EXPECT_EQ(RunScript("var x: Variant; begin x := 0.5; Emit((" + chain + ") * 2) end."), IntToStr(2 * kTerms - 1));
  // Brackets nested beyond what the parser takes are still a compile error with a position.
  String nested = String(20000, '(') + "1" + String(20000, ')');
  const String r = RunScript("begin Emit(" + nested + ") end.");
  EXPECT_TRUE(StartsStr("error: 语句或表达式嵌套的层数太多 at 1:", r)) << r.substr(0, 80);
}

namespace {

// Runs Source in the language on this thread while another thread calls StopRun after
// DelayMs; "stopped" when the run returned, else what it raised (a time limit catches a stop
// that never arrives).
String RunAndStopFromThread(const char* Language, const String& Source, int DelayMs) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  s->Lines()->SetText(Source);
  if (!s->CompileSource()) return "error: " + s->CompileError();
  s->SetRunTimeLimit(60 * 1000);  // a guard against a lost stop, not a measure
  std::atomic<bool> started{false};
  std::thread stopper([&] {
    while (!started.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
    s->StopRun();
  });
  String result = "stopped";
  try {
    started = true;
    s->RunProgram();
  } catch (const Exception& e) {
    result = e.Message();
  }
  stopper.join();
  return result;
}

}  // namespace

// An endless loop of each kind, in the main program and in a procedure, ends when another
// thread asks the script to stop: every try, whenever the request lands.
TEST(ScriptSoundness, StopRunFromAnotherThreadEndsEndlessLoops) {
  struct TLoop {
    const char* What;
    const char* Source[4];
  };
  const TLoop loops[] = {
      {"while true",
       {"var i: Integer; begin i := 0; while True do i := i + 1 end.", "int i; { i = 0; while (true) i++; }",
        "Dim i\r\ni = 0\r\nWhile True\r\ni = i + 1\r\nWend", "var i = 0; while (true) i++;"}},
      {"an empty loop body with continue",
       {"begin repeat continue until False end.", "{ for (;1 < 2;) continue; }", "Do\r\nLoop Until False",
        "do { continue; } while (true);"}},
      // A body that calls nothing, its rounds run on its slots; i never is less than itself.
      {"counting for ever",
       {"var i: Integer; begin i := 0; repeat i := i + 1 until i < i end.",
        "int i; { i = 0; while (i >= i) i = i + 1; }", "Dim i\r\ni = 0\r\nWhile i >= i\r\ni = i + 1\r\nWend",
        "var i = 0; while (i >= i) i = i + 1;"}},
      {"endless loop inside a procedure",
       {"procedure P; begin while True do ; end;\r\nbegin P end.", "void P() { while (true) ; }\r\n{ P(); }",
        "Sub P\r\nDo\r\nLoop Until False\r\nEnd Sub\r\nP", "function P() { while (true) {} }\r\nP();"}},
  };
  for (const TLoop& loop : loops)
    for (int l = 0; l < 4; ++l)
      for (int delay : {0, 1, 2, 5, 10}) {
        EXPECT_EQ(RunAndStopFromThread(kLanguages[l].Name, loop.Source[l], delay), "stopped")
            << loop.What << " in " << kLanguages[l].Name << " after " << delay << " ms";
      }
}

// A compile stops as a run does, as a compile error: StopRun while it goes on (here from the
// host's answer for a unit, then from another thread), or a watch of the thread that asks to
// stop. A stop asked for before the compile began, or during one that ended, stops nothing.
TEST(ScriptSoundness, ALongCompileStopsAsARunDoes) {
  String body;
  for (int i = 0; i < 3000; ++i) body += "  n := n + " + IntToStr(i % 7) + ";\r\n";
  const String source = "uses 'u.pas';\r\nvar n: Integer;\r\nbegin\r\n  n := 0;\r\n" + body + "  Emit(n)\r\nend.";
  auto s = NewTestScript();
  std::function<void()> onUnit = [] {};
  s->SetOnGetUnit(TfsGetUnitEvent::Lambda([&](TfsScript*, const String&, String& Text) {
    Text = "procedure FromUnit; begin end; begin end.";
    onUnit();
  }));
  auto compiles = [&] {
    s->DiscardProgram();
    s->Lines()->SetText(source);
    return s->CompileSource() ? String("compiled") : s->CompileError();
  };

  s->StopRun();
  EXPECT_EQ(compiles(), "compiled");
  onUnit = [&] { s->StopRun(); };
  EXPECT_EQ(compiles(), "脚本已停止");
  EXPECT_FALSE(s->CompileErrorPos().empty());
  onUnit = [&] { std::thread([&] { s->StopRun(); }).join(); };
  EXPECT_EQ(compiles(), "脚本已停止");
  onUnit = [] {};
  EXPECT_EQ(compiles(), "compiled");
  s->DiscardProgram();
  EXPECT_EQ(RunScript(*s, source), "8994");

  // The watch is asked once the watchdog's flag is up, which the host's answer waits for.
  int checks = 0;
  TfsRunWatch watch(0, [&](long long) { return ++checks >= 1; });
  onUnit = [] {
    while (!fsWatchDue.load()) std::this_thread::yield();
  };
  EXPECT_EQ(compiles(), "脚本已停止");
  EXPECT_EQ(checks, 1);
}

namespace {

// Runs Source in the language with a function Hold that lets another thread call StopRun and
// then waits SpinNs before it answers 1 (with SpinNs < 0: until StopRun has returned), so the
// stop lands while the procedure Hold is an argument of is being entered. "stopped" when the
// run returned, else what it raised: a stop that the entry lost leaves the procedure's endless
// loop to the time limit.
String StopWhileEntering(const char* Language, const String& Source, long SpinNs) {
  auto s = NewTestScript();
  s->SetSyntaxType(Language);
  std::atomic<bool> asked{false}, stopped{false};
  s->RegisterFunction("function Hold: Integer", [&](TObject*, TClass, const String&, TfsMethodHelper*) {
    asked = true;
    const auto from = std::chrono::steady_clock::now();
    if (SpinNs < 0)
      while (!stopped.load()) std::this_thread::yield();
    else
      while (std::chrono::steady_clock::now() - from < std::chrono::nanoseconds(SpinNs)) {
      }
    return Variant(1);
  });
  s->Lines()->SetText(Source);
  if (!s->CompileSource()) return "error: " + s->CompileError() + " at " + s->CompileErrorPos();
  s->SetRunTimeLimit(60 * 1000);  // a guard against a lost stop, not a measure
  std::thread stopper([&] {
    while (!asked.load()) std::this_thread::yield();
    s->StopRun();
    stopped = true;
  });
  String result = "stopped";
  try {
    s->RunProgram();
  } catch (const Exception& e) {
    result = e.Message();
  }
  asked = true;  // a program that never asked lets the stopper go
  stopper.join();
  return result;
}

}  // namespace

// A stop asked for from another thread while a procedure is being entered (its argument read,
// the call set up) stops the procedure's endless loop: entering a procedure clears its own
// exit, never the run's stop. Each program is stopped with the request landing before the
// procedure's entry, then many times with the request landing anywhere around it.
TEST(ScriptSoundness, AStopLandingAsAProcedureIsEnteredIsNeverLost) {
  struct TEntry {
    const char* What;
    const char* Source[4];
  };
  const TEntry entries[] = {
      {"a procedure called from the main program",
       {"procedure P(n: Integer); begin while True do ; end;\r\nbegin P(Hold) end.",
        "void P(int n) { while (true) ; }\r\n{ P(Hold()); }",
        "Sub P(n)\r\nDo\r\nLoop Until False\r\nEnd Sub\r\nP(Hold())",
        "function P(n) { while (true) {} }\r\nP(Hold());"}},
      // Stopped before its first statement, the function answers Null, which the Variant sum takes.
      {"a function called in an expression of a procedure",
       {"function F(n: Integer): Variant; begin Result := 0; while True do Result := Result + n end;\r\n"
        "procedure Q; var x: Variant; begin x := 1 + F(Hold) end;\r\nbegin Q end.",
        "Variant F(int n) { Variant r = 0; while (true) r = r + n; return r; }\r\nvoid Q() { Variant x; x = 1 + F(Hold()); }\r\n"
        "{ Q(); }",
        "Function F(n)\r\nDim r\r\nr = 0\r\nDo\r\nr = r + n\r\nLoop Until False\r\nReturn r\r\nEnd Function\r\n"
        "Sub Q\r\nDim x\r\nx = 1 + F(Hold())\r\nEnd Sub\r\nQ",
        "function F(n) { var r = 0; while (true) r = r + n; return r; }\r\nfunction Q() { var x = 1 + F(Hold()); }\r\n"
        "Q();"}},
      {"a recursive call",
       {"procedure R(n: Integer); begin if n = 0 then R(Hold) else while True do ; end;\r\nbegin R(0) end.",
        "void R(int n) { if (n == 0) R(Hold()); else while (true) ; }\r\n{ R(0); }",
        "Sub R(n)\r\nIf n = 0 Then\r\nR(Hold())\r\nElse\r\nDo\r\nLoop Until False\r\nEnd If\r\nEnd Sub\r\nR(0)",
        "function R(n) { if (n == 0) R(Hold()); else while (true) {} }\r\nR(0);"}},
  };
  for (const TEntry& e : entries)
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(StopWhileEntering(kLanguages[l].Name, e.Source[l], -1), "stopped") << e.What << " in " << kLanguages[l].Name;
      // Spins of up to 95 microseconds land the request before, during and after the entry,
      // however long it takes to arrive.
      int lost = 0;
      for (int round = 0; round < 40; ++round)
        if (StopWhileEntering(kLanguages[l].Name, e.Source[l], (round % 20) * 5000) != "stopped") ++lost;
      EXPECT_EQ(lost, 0) << e.What << " in " << kLanguages[l].Name;
    }
}

namespace {

// The platform's message for a number text that fits no integer.
String NoIntegerMessage(const String& Text) { return ErrorText([&] { StrToInt(Text); }); }

}  // namespace

// A character code beyond the integer range is a compile error at the code, with the
// conversion's message; so is a number no character has for its code, with the range error.
TEST(ScriptSoundness, OverlongCharacterCodeIsACompileError) {
  RunFourWays({
      {"#2147483648",
       {"begin Emit('a'#2147483648) end.", nullptr, nullptr, nullptr},
       "error: " + NoIntegerMessage("2147483648") + " at 1:15"},
      {"#99999999999999999999 after a text",
       {"begin\r\n  Emit('ab' + 'c'#99999999999999999999)\r\nend.", nullptr, nullptr, nullptr},
       "error: " + NoIntegerMessage("99999999999999999999") + " at 2:18"},
      {"\\x123456789 in C++Script",
       {nullptr, "{ Emit(\"a\\x123456789\"); }", nullptr, nullptr},
       "error: " + NoIntegerMessage("$123456789") + " at 1:10"},
      {"\\x123456789",
       {nullptr, nullptr, "Emit(\"a\\x123456789\")", "Emit(\"a\\x123456789\");"},
       "error: " + NoIntegerMessage("$123456789") + " at 1:8"},
      {"#1114112, past the last character",
       {"begin Emit('a'#1114112) end.", nullptr, nullptr, nullptr},
       "error: 范围检查错误 at 1:15"},
      {"#$D800, a surrogate",
       {"begin Emit(#65#$D800) end.", nullptr, nullptr, nullptr},
       "error: 范围检查错误 at 1:15"},
      {"\\x110000 in C++Script",
       {nullptr, "{ Emit(\"a\\x110000\"); }", nullptr, nullptr},
       "error: 范围检查错误 at 1:10"},
      {"\\x110000",
       {nullptr, nullptr, "Emit(\"a\\x110000\")", "Emit(\"a\\x110000\");"},
       "error: 范围检查错误 at 1:8"},
  });
}

// A code gives the character with that code, as Chr does: 321 is Ł (C5 81), $4E2D is 中, and a
// stray byte's code ($DC80 + the byte) the byte itself.
TEST(ScriptSoundness, CharacterCodesGiveTheirCharacters) {
  RunFourWays({
      {"#65#321#$4E2D#$DCE9",
       {"begin Emit(#65#321#$4E2D#$DCE9 = 'A\xC5\x81中\xE9') end.", nullptr, nullptr, nullptr},
       "True"},
      {"\\x41\\x141\\x4E2D\\xDCE9",
       {nullptr, "{ Emit(\"\\x41\\x141\\x4E2D\\xDCE9\" == \"A\xC5\x81中\xE9\"); }",
        "Emit(\"\\x41\\x141\\x4E2D\\xDCE9\" = \"A\xC5\x81中\xE9\")",
        "Emit(\"\\x41\\x141\\x4E2D\\xDCE9\" == \"A\xC5\x81中\xE9\");"},
       "True"},
  });
}

// Appends of several pieces and appends through a temporary grow the text in place; what they
// give is the expressions' value whatever the pieces do (Free Pascal prints the same).
TEST(ScriptSoundness, AppendsInPlaceGiveTheExpressionsValue) {
  RunFourWays({
      {"s := s + 'b' + 'c', then + 'd' & 'e'",
       {"var s: String; begin s := 'a'; s := s + 'b' + 'c'; Emit(s) end.",
        "string s; { s = \"a\"; s = s + \"b\" + \"c\"; Emit(s); }", "Dim s As String\r\ns = \"a\"\r\ns = s & \"b\" & \"c\"\r\nEmit(s)",
        "var s = \"a\"; s = s + \"b\" + \"c\"; Emit(s);"},
       "abc"},
      {"a piece reading the text: s + 'x' + s",
       {"var s: String; begin s := 'ab'; s := s + 'x' + s; Emit(s) end.",
        "string s; { s = \"ab\"; s = s + \"x\" + s; Emit(s); }", "Dim s As String\r\ns = \"ab\"\r\ns = s & \"x\" & s\r\nEmit(s)",
        "var s = \"ab\"; s = s + \"x\" + s; Emit(s);"},
       "abxab"},
      {"a piece changing the text: s + 'y' + F() where F sets s",
       {"var s: String; function F: String; begin s := 'Q'; Result := 'z' end;\r\nbegin s := 'ab'; s := s + 'y' + F; Emit(s) end.",
        "string s; string F() { s = \"Q\"; return \"z\"; }\r\n{ s = \"ab\"; s = s + \"y\" + F(); Emit(s); }",
        "Dim s As String\r\nFunction F()\r\ns = \"Q\"\r\nReturn \"z\"\r\nEnd Function\r\ns = \"ab\"\r\ns = s & \"y\" & F()\r\nEmit(s)",
        "var s = \"ab\"; function F() { s = \"Q\"; return \"z\"; } s = s + \"y\" + F(); Emit(s);"},
       "abyz"},
      {"a number piece: '1' + '2' + 3 adds",
       {"var v: Variant; begin v := '1'; v := v + '2' + 3; Emit(v) end.", "Variant v; { v = \"1\"; v = v + \"2\" + 3; Emit(v); }",
        "v = \"1\"\r\nv = v + \"2\" + 3\r\nEmit(v)", "var v = \"1\"; v = v + \"2\" + 3; Emit(v);"},
       "15"},
      {"through a temporary, three rounds",
       {"var s, t: String; i: Integer; begin s := ''; for i := 1 to 3 do begin t := s + 'x'; s := t end; Emit(s); Emit(t) end.",
        "string s, t; int i; { s = \"\"; for (i = 1; i <= 3; i++) { t = s + \"x\"; s = t; } Emit(s); Emit(t); }",
        "Dim s As String\r\nDim t As String\r\ns = \"\"\r\nFor i = 1 To 3\r\nt = s & \"x\"\r\ns = t\r\nNext\r\nEmit(s)\r\nEmit(t)",
        "var s = \"\", t; for (var i = 1; i <= 3; i++) { t = s + \"x\"; s = t; } Emit(s); Emit(t);"},
       "xxx|xxx"},
      {"through a temporary whose piece reads the temporary",
       {"var s, t: String; i: Integer; begin s := 'a'; t := 'b'; for i := 1 to 2 do begin t := s + t; s := t end; "
        "Emit(s); Emit(t) end.",
        "string s, t; int i; { s = \"a\"; t = \"b\"; for (i = 1; i <= 2; i++) { t = s + t; s = t; } Emit(s); Emit(t); }",
        "Dim s As String\r\nDim t As String\r\ns = \"a\"\r\nt = \"b\"\r\nFor i = 1 To 2\r\nt = s & t\r\ns = t\r\nNext\r\nEmit(s)\r\nEmit(t)",
        "var s = \"a\", t = \"b\"; for (var i = 1; i <= 2; i++) { t = s + t; s = t; } Emit(s); Emit(t);"},
       "abab|abab"},
      {"through a temporary on numbers",
       {"var s, t, i: Integer; begin s := 0; for i := 1 to 3 do begin t := s + 2; s := t end; Emit(s); Emit(t) end.",
        "int s, t, i; { s = 0; for (i = 1; i <= 3; i++) { t = s + 2; s = t; } Emit(s); Emit(t); }",
        "s = 0\r\nFor i = 1 To 3\r\nt = s + 2\r\ns = t\r\nNext\r\nEmit(s)\r\nEmit(t)",
        "var s = 0, t; for (var i = 1; i <= 3; i++) { t = s + 2; s = t; } Emit(s); Emit(t);"},
       "6|6"},
  });
}

// Watched by a run-line hook, an append through a temporary runs as its two statements: each
// reports its line, and a stop asked for at the second leaves the temporary assigned and the
// text as it was.
TEST(ScriptSoundness, AppendThroughATemporaryStopsBetweenItsStatements) {
  auto s = NewTestScript();
  std::vector<String> lines;
  s->SetOnRunLine(TfsRunLineEvent::Lambda([&](TfsScript* Sender, const String&, const String& Pos) {
    lines.push_back(Pos);
    if (Pos == "5:3") Sender->StopRun();
  }));
  const String r = RunScript(*s, "var s, t: String;\r\nbegin\r\n  s := 'a'; t := '';\r\n  t := s + 'x';\r\n  s := t\r\nend.");
  EXPECT_EQ(r, "");
  EXPECT_EQ(VarToStr(s->LookupName("s")->FetchValue()), "a");
  EXPECT_EQ(VarToStr(s->LookupName("t")->FetchValue()), "ax");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "5:3");
}

// The short paths of loop bodies give what the general ones give: an element read and written
// in place (a copy of the array keeps its own elements, an index outside the bounds raises), a
// quotient and a float accumulator (a division by zero and a result beyond the float range
// raise as the platform's operations do), a remainder by a constant, a character of a Variant's
// text read through an index that changes the text (the text read first is indexed).
TEST(ScriptSoundness, ShortPathsOfLoopBodiesKeepTheirResults) {
  RunFourWays({
      // n is 6, v[2] 6 mod 4; w keeps the 5 it shared before v's element changed.
      {"a Variant array's Integer elements read and written in place",
       {"var v, w: Variant; n: Integer; begin v := VarArrayCreate([0, 2], varVariant); v[0] := 5; v[1] := 'x';"
        " n := v[0] + 1; v[2] := n mod 4; w := v; v[0] := 9; Emit(n); Emit(v[2]); Emit(w[0]); Emit(v[0]); Emit(v[1]);"
        " v[3] := 1 end.",
        "Variant v, w; int n; { v = VarArrayCreate([0, 2], varVariant); v[0] = 5; v[1] = \"x\"; n = v[0] + 1;"
        " v[2] = n % 4; w = v; v[0] = 9; Emit(n); Emit(v[2]); Emit(w[0]); Emit(v[0]); Emit(v[1]); v[3] = 1; }",
        "Dim v\r\nDim w\r\nDim n As Integer\r\nv = VarArrayCreate([0, 2], varVariant)\r\nv[0] = 5\r\nv[1] = \"x\"\r\n"
        "n = v[0] + 1\r\nv[2] = n Mod 4\r\nw = v\r\nv[0] = 9\r\nEmit(n)\r\nEmit(v[2])\r\nEmit(w[0])\r\nEmit(v[0])\r\n"
        "Emit(v[1])\r\nv[3] = 1",
        "var v = VarArrayCreate([0, 2], varVariant), w, n; v[0] = 5; v[1] = \"x\"; n = v[0] + 1; v[2] = n % 4; w = v;"
        " v[0] = 9; Emit(n); Emit(v[2]); Emit(w[0]); Emit(v[0]); Emit(v[1]); v[3] = 1;"},
       "raised: Variant 或安全数组的索引越界 after 6|2|5|9|x"},
      // Truncated remainders (the dividend's sign): (-7 + 5) mod 10 = -2; '17' + 0 is 17.0 and
      // 7.5 + 0 rounds half to even to 8 before the Integer remainder; 49 + 3 = 52.
      {"remainders by a constant of values no variable holds as an Integer",
       {"var i: Integer; v, x: Variant; begin i := -7; v := '17'; x := 7.5; Emit((i + 5) mod 10); Emit((v + 0) mod 10);"
        " Emit((x + 0) mod 10); Emit((i * i + 3) mod 10) end.",
        "int i; Variant v, x; { i = -7; v = \"17\"; x = 7.5; Emit((i + 5) % 10); Emit((v + 0) % 10); Emit((x + 0) % 10);"
        " Emit((i * i + 3) % 10); }",
        "Dim i As Integer\r\nDim v\r\nDim x\r\ni = -7\r\nv = \"17\"\r\nx = 7.5\r\nEmit((i + 5) Mod 10)\r\n"
        "Emit((v + 0) Mod 10)\r\nEmit((x + 0) Mod 10)\r\nEmit((i * i + 3) Mod 10)",
        "var i = -7, v = \"17\", x = 7.5; Emit((i + 5) % 10); Emit((v + 0) % 10); Emit((x + 0) % 10);"
        " Emit((i * i + 3) % 10);"},
       "-2|7|8|2"},
      {"a copy keeps its elements; elements hold any value",
       {"var a, b: array[0..2] of Variant; begin a[0] := 1; a[1] := 'x'; b := a; b[0] := 5; a[2] := 2.5; "
        "Emit(a[0]); Emit(b[0]); Emit(a[1] + b[1]); Emit(a[2]) end.",
        "Variant a[3], b[3]; { a[0] = 1; a[1] = \"x\"; b = a; b[0] = 5; a[2] = 2.5; Emit(a[0]); Emit(b[0]); Emit(a[1] + b[1]); "
        "Emit(a[2]); }",
        "Dim a[3]\r\nDim b[3]\r\na[0] = 1\r\na[1] = \"x\"\r\nb = a\r\nb[0] = 5\r\na[2] = 2.5\r\nEmit(a[0])\r\nEmit(b[0])\r\n"
        "Emit(a[1] & b[1])\r\nEmit(a[2])",
        "var a[3], b; a[0] = 1; a[1] = \"x\"; b = a; b[0] = 5; a[2] = 2.5; Emit(a[0]); Emit(b[0]); Emit(a[1] + b[1]); "
        "Emit(a[2]);"},
       "1|5|xx|2.5"},
      {"an Integer over a text element, in an array another shares",
       {"var a, b: array[0..1] of Variant; begin a[0] := 'text'; a[1] := 2; b := a; a[0] := 7; Emit(a[0] + a[1]); "
        "Emit(b[0]) end.",
        "Variant a[2], b[2]; { a[0] = \"text\"; a[1] = 2; b = a; a[0] = 7; Emit(a[0] + a[1]); Emit(b[0]); }",
        "Dim a[2]\r\nDim b[2]\r\na[0] = \"text\"\r\na[1] = 2\r\nb = a\r\na[0] = 7\r\nEmit(a[0] + a[1])\r\nEmit(b[0])",
        "var a[2], b; a[0] = \"text\"; a[1] = 2; b = a; a[0] = 7; Emit(a[0] + a[1]); Emit(b[0]);"},
       "9|text"},
      {"an index past the end",
       {"var a: array[0..2] of Integer; i: Integer; begin i := 3; a[i] := 1 end.", "int a[3], i; { i = 3; a[i] = 1; }",
        "Dim a[3]\r\ni = 3\r\na[i] = 1", "var a[3], i = 3; a[i] = 1;"},
       "raised: Variant 或安全数组的索引越界"},
      {"quotients and a float accumulator",
       {"var s: Double; i: Integer; begin s := 0; for i := 1 to 4 do s := s + i / 8; Emit(s); Emit(7 / 2); Emit(s / 0.5) end.",
        "float s; int i; { s = 0; for (i = 1; i <= 4; i++) s = s + i / 8; Emit(s); Emit(7 / 2); Emit(s / 0.5); }",
        "Dim s As Double\r\ns = 0\r\nFor i = 1 To 4\r\ns = s + i / 8\r\nNext\r\nEmit(s)\r\nEmit(7 / 2)\r\nEmit(s / 0.5)",
        "var s = 0; for (var i = 1; i <= 4; i++) s = s + i / 8; Emit(s); Emit(7 / 2); Emit(s / 0.5);"},
       "1.25|3.5|2.5"},
      {"a quotient by zero",
       {"var i: Integer; begin i := 0; Emit(1 / i) end.", "int i; { i = 0; Emit(1 / i); }", "i = 0\r\nEmit(1 / i)",
        "var i = 0; Emit(1 / i);"},
       "raised: 浮点数被零除"},
      // 1.5 + 1/4 + 2/4 + 3/4 = 3; 3 - 3 / 0.5 = -3; -3 * (3 / 4) = -2.25.
      {"a float accumulator adding, subtracting and multiplying by quotients",
       {"var s, d: Double; i, k: Integer; begin s := 1.5; d := 0.5; k := 3; for i := 1 to 3 do s := s + i / 4; Emit(s); "
        "s := s - k / d; Emit(s); s := s * (k / 4); Emit(s) end.",
        "float s, d; int i, k; { s = 1.5; d = 0.5; k = 3; for (i = 1; i <= 3; i++) s = s + i / 4; Emit(s); s = s - k / d; "
        "Emit(s); s = s * (k / 4); Emit(s); }",
        "Dim s As Double\r\nDim d As Double\r\ns = 1.5\r\nd = 0.5\r\nk = 3\r\nFor i = 1 To 3\r\ns = s + i / 4\r\nNext\r\n"
        "Emit(s)\r\ns = s - k / d\r\nEmit(s)\r\ns = s * (k / 4)\r\nEmit(s)",
        "var s = 1.5, d = 0.5, k = 3; for (var i = 1; i <= 3; i++) s = s + i / 4; Emit(s); s = s - k / d; Emit(s); "
        "s = s * (k / 4); Emit(s);"},
       "3|-3|-2.25"},
      {"a quotient beyond the float range",
       {"var s, d: Double; begin s := 1; d := 1E308; s := s + d / 0.5 end.",
        "float s, d; { s = 1; d = 1E308; s = s + d / 0.5; }", "Dim s As Double\r\ns = 1\r\nd = 1E308\r\ns = s + d / 0.5",
        "var s = 1, d = 1E308; s = s + d / 0.5;"},
       "raised: " + ErrorText([] { Variant(1E308) / Variant(0.5); })},
      // Worked out as truncated division's remainders (the dividend's sign), in Python.
      {"remainders by constants, at the edges of the Integer range",
       {"var v: array[0..4] of Integer; a, r, k: Integer;\r\nbegin\r\n"
        "  v[0] := -2147483647 - 1; v[1] := 2147483647; v[2] := -7; v[3] := 0; v[4] := 123456789;\r\n"
        "  for k := 0 to 4 do begin\r\n    a := v[k];\r\n"
        "    r := a mod 10; Emit(r); r := a mod (-3); Emit(r); r := a mod 1; Emit(r);\r\n"
        "    r := a mod 2147483647; Emit(r); r := a mod (-2147483647 - 1); Emit(r); r := a mod 7; Emit(r)\r\n"
        "  end\r\nend.",
        "int v[5], a, r, k; { v[0] = -2147483647 - 1; v[1] = 2147483647; v[2] = -7; v[3] = 0; v[4] = 123456789;\r\n"
        "for (k = 0; k <= 4; k++) { a = v[k]; r = a % 10; Emit(r); r = a % (-3); Emit(r); r = a % 1; Emit(r);\r\n"
        "r = a % 2147483647; Emit(r); r = a % (-2147483647 - 1); Emit(r); r = a % 7; Emit(r); } }",
        "Dim v[5]\r\nv[0] = -2147483647 - 1\r\nv[1] = 2147483647\r\nv[2] = -7\r\nv[3] = 0\r\nv[4] = 123456789\r\n"
        "For k = 0 To 4\r\na = v[k]\r\nr = a Mod 10\r\nEmit(r)\r\nr = a Mod (-3)\r\nEmit(r)\r\nr = a Mod 1\r\nEmit(r)\r\n"
        "r = a Mod 2147483647\r\nEmit(r)\r\nr = a Mod (-2147483647 - 1)\r\nEmit(r)\r\nr = a Mod 7\r\nEmit(r)\r\nNext",
        "var v[5], a, r, k; v[0] = -2147483647 - 1; v[1] = 2147483647; v[2] = -7; v[3] = 0; v[4] = 123456789;\r\n"
        "for (k = 0; k <= 4; k++) { a = v[k]; r = a % 10; Emit(r); r = a % (-3); Emit(r); r = a % 1; Emit(r);\r\n"
        "r = a % 2147483647; Emit(r); r = a % (-2147483647 - 1); Emit(r); r = a % 7; Emit(r); }"},
       "-8|-2|0|-1|0|-2|7|1|0|0|2147483647|1|-7|-1|0|-7|-7|0|0|0|0|0|0|0|9|0|0|123456789|123456789|1"},
      {"a sum beyond the float range",
       {"var s, d: Double; begin s := 1.5E308; d := 1E308; s := s + d / 1 end.",
        "float s, d; { s = 1.5E308; d = 1E308; s = s + d / 1; }",
        "Dim s As Double\r\ns = 1.5E308\r\nd = 1E308\r\ns = s + d / 1", "var s = 1.5E308, d = 1E308; s = s + d / 1;"},
       "raised: " + ErrorText([] { Variant(1.5E308) + Variant(1E308); })},
  });
  // JScript's texts are Variants: an index that assigns the variable indexes the text read
  // before it.
  EXPECT_EQ(RunInLanguage("JScript", "var s = \"abc\"; function F() { s = \"xyz\"; return 2; } Emit(s[F()]); Emit(s[3]);"),
            "b|z");
}

// Scripts on several threads at once, each reading characters of its text round after round:
// the one-character texts a read hands out are kept per thread, so the threads never count
// shares of one text together (the counts are plain integers), and every run answers whole.
TEST(ScriptSoundness, ScriptsOnSeveralThreadsReadCharactersAtOnce) {
  constexpr int kThreads = 4;
  const String source =
      "var s, t: String; i, n: Integer;\r\nbegin\r\n  s := 'abcdefghij';\r\n  n := 0;\r\n"
      "  for i := 1 to 200000 do\r\n  begin\r\n    t := s[i mod 10 + 1];\r\n    if t = 'a' then n := n + 1\r\n"
      "  end\r\nend.";
  std::vector<String> results(kThreads);
  std::vector<std::thread> threads;
  // Read from the script's own variable: the test module's list of emitted values is one for
  // the process.
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&results, &source, k] {
      auto s = NewTestScript();
      s->Lines()->SetText(source);
      if (!s->CompileSource()) {
        results[k] = "error: " + s->CompileError();
        return;
      }
      try {
        s->RunProgram();
        results[k] = VarToStr(s->LookupName("n")->FetchValue());
      } catch (const Exception& e) {
        results[k] = "raised: " + e.Message();
      }
    });
  for (std::thread& t : threads) t.join();
  // Every tenth round reads the 'a'.
  for (const String& r : results) EXPECT_EQ(r, "20000");
}
