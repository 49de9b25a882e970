// A regular-expression mask and a text: the first line is the expression, compiled as the
// masked editor compiles it; the rest is typed into it character by character, with steps
// back, as a user types.
#include "FuzzSupport.h"

#include "editors/cxRegExpr.h"

#include "core/StrUtils.h"

KELM_FUZZ_TARGET({
  const String input = fuzz::TextOf(Data, Size);
  const std::size_t eol = input.find('\n');
  try {
    TcxRegExpr e;
    e.SetCaseInsensitive(!input.empty() && (input[0] & 1));
    e.Compile(input.substr(0, eol));
    if (eol == String::npos) return 0;
    int typed = 0;
    for (char32_t c : Utf8ToUtf32(input.substr(eol + 1))) {
      if (c == U'\b') {
        e.StepBack();
        continue;
      }
      if (e.Accept(c)) ++typed;
      if (typed % 7 == 6) e.IsComplete();
    }
    e.IsComplete();
    e.Restart();
  } catch (const Exception&) {
  }
  return 0;
})
