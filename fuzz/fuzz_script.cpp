// A script's source in one of the four languages (KELM_FUZZ_LANGUAGE), compiled as a report
// or the designer compiles it.
#include "FuzzSupport.h"

#include "core/StringList.h"
#include "script/fs_iscript.h"

KELM_FUZZ_TARGET({
  TfsScript s(nullptr);
  s.SetSyntaxType(KELM_FUZZ_LANGUAGE);
  s.Lines()->SetText(fuzz::TextOf(Data, Size));
  try {
    s.CompileSource();
  } catch (const Exception&) {
  }
  return 0;
})
