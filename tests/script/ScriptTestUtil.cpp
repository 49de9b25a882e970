#include "ScriptTestUtil.h"
#include "core/Sanitizer.h"

#include <pthread.h>
#include <sys/resource.h>

#include "core/StringList.h"

String Joined(const char* Sep) {
  String s;
  for (const Variant& v : ScriptTestEmitted()) {
    if (!s.empty()) s += Sep;
    s += VarIsNull(v) ? String("Null") : VarToStr(v);
  }
  return s;
}

String RunScript(TfsScript& S, const String& Source, const char* Sep) {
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

void OnANormalBuildsStack(const std::function<void()>& Action) {
#ifndef KELM_ADDRESS_SANITIZER
  Action();  // the calling thread's own stack is the one meant
#else
  constexpr std::size_t kFrameGrowth = 8;
  rlimit limit{};
  std::size_t bytes = std::size_t(8) << 20;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) bytes = limit.rlim_cur;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes * kFrameGrowth);
  pthread_t thread;
  auto run = [](void* A) -> void* {
    (*static_cast<const std::function<void()>*>(A))();
    return nullptr;
  };
  const int made = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&Action));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(made, 0) << "no thread for the deep run";
  pthread_join(thread, nullptr);
#endif
}
