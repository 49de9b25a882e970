/*
 * Turns a script run into one text a test can compare: emitted values, a compile error or a
 * run-time error all come back as a string.
 */
#include "ScriptTestUtil.h"

#include "core/StringList.h"

String Joined(const char* Sep) {
  String s;
  for (const Variant& v : ScriptTestEmitted()) {
    // Looks at the text so far, not the position: "a" then "" gives "a|", while "" then "a" gives
    // "a".
    if (!s.empty()) s += Sep;
    s += VarIsNull(v) ? String("Null") : VarToStr(v);
  }
  return s;
}

String RunScript(TfsScript& S, const String& Source, const char* Sep) {
  // Only the emitted values start afresh; names in ScriptTestCalls stay from earlier runs.
  ScriptTestEmitted().clear();
  S.Lines()->SetText(Source);
  if (!S.CompileSource()) return "error: " + S.CompileError() + " at " + S.CompileErrorPos();
  try {
    S.RunProgram();
  } catch (const Exception& e) {
    String emitted = Joined(Sep);
    return "raised: " + e.Message() + (emitted.empty() ? String() : " after " + emitted);
  }
  return Joined(Sep);
}

String RunScript(const String& Source) {
  auto s = NewTestScript();
  return RunScript(*s, Source);
}

void RunTable(std::initializer_list<TCase> Cases) {
  for (const TCase& c : Cases) EXPECT_EQ(RunScript(c.Source), c.Expect) << c.Source;
}

String ProgramText(const String& Case, const char* Extension) {
  TStringList lines;
  lines.LoadFromFile(String(KELM_SCRIPT_LANGUAGES_DIR) + "/" + Case + "." + Extension);
  return lines.Text();
}

