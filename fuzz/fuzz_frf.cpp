// An older report file (.frf) as the program loads it; a report that loads is run and its
// first page drawn as the preview draws it.
#include "FuzzSupport.h"
#include "LegacyRun.h"

#include "core/Streams.h"

KELM_FUZZ_TARGET({
  fuzz::PrepareLegacyEngine();
  TfrReport r(nullptr);
  r.SetShowProgress(false);
  auto s = fuzz::StreamOf(Data, Size);
  const int before = fuzz::BoxesShown();
  r.LoadFromStream(s.get());
  if (fuzz::BoxesShown() != before) return 0;  // refused: one empty page
  try {
    fuzz::RunAndDrawLegacy(r);
  } catch (const Exception&) {
  }
  return 0;
})
