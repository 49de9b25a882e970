// An older prepared report (.frp) as the preview opens it, and its first page drawn.
#include "FuzzSupport.h"
#include "LegacyRun.h"

#include "report_legacy/FR_ClassPrepared.h"

#include "core/Streams.h"

KELM_FUZZ_TARGET({
  fuzz::PrepareLegacyEngine();
  TfrReport r(nullptr);
  auto s = fuzz::StreamOf(Data, Size);
  try {
    r.PreparedPages()->LoadFromStream(s.get());
    fuzz::DrawLegacyPage(r, 0);
  } catch (const Exception&) {
  }
  return 0;
})
