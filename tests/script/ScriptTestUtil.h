#pragma once
// Shorthands the script tests share: a script with the test module installed, a statement that
// runs a C++ action, programs run to the text of what they emit, and the message of an error.
#include "NormalStack.h"
#include "ScriptTestModule.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

// A statement that reports its line, then (unless the script was stopped) runs an action.
class TTestStmt : public TfsStatement {
public:
  TTestStmt(TfsScript* AScript, const String& APos, std::function<void()> AAction)
      : TfsStatement(AScript, APos, String()), FAction(std::move(AAction)) {}
  void Perform() override {
    ReportRunLine();
    if (Script()->StopRequested()) return;
    FAction();
  }

private:
  std::function<void()> FAction;
};

// A script with the test module installed.
inline std::unique_ptr<TfsScript> NewTestScript() {
  RegisterScriptTestModule();
  auto s = std::make_unique<TfsScript>(nullptr);
  s->InstallModules();
  return s;
}

// The values the test module's Emit received, as text joined by Sep ("Null" for Null).
String Joined(const char* Sep = "|");

// Compiles through CompileSource and runs: the emitted values joined by "|", "error: <message>
// at <L:C>" for a compile error, "raised: <message>" (and " after <values>" when some were
// emitted) for a run-time error. Without a script, in a new one with the test module.
String RunScript(TfsScript& S, const String& Source, const char* Sep = "|");
String RunScript(const String& Source);

// A program and what it emits.
struct TCase {
  String Source;
  String Expect;
};
// Runs each case through RunScript.
void RunTable(std::initializer_list<TCase> Cases);

// The four languages, each with the extension of its check programs (languages/<case>.<ext>).
struct TLanguage {
  const char* Name;
  const char* Extension;
};
inline constexpr TLanguage kLanguages[] = {
    {"PascalScript", "pas"}, {"C++Script", "cpp"}, {"BasicScript", "bas"}, {"JScript", "js"}};
// The text of a check program in one language.
String ProgramText(const String& Case, const char* Extension);

// "<message>" of what f raises; "no error" when it raises nothing.
template <class F> String ErrorText(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}
