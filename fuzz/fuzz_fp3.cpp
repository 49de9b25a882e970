// Prepared pages (.fp3) as the preview opens them, and the first page drawn.
#include "FuzzSupport.h"

#include "core/Streams.h"
#include "gui/Graphics.h"
#include "report/model/frxClass.h"
#include "report/store/frxPreviewPages.h"

KELM_FUZZ_TARGET({
  TfrxReport r(nullptr);
  r.EngineOptions()->SetNewSilentMode(simSilent);
  auto* pages = static_cast<TfrxPreviewPages*>(r.PreviewPages());
  auto s = fuzz::StreamOf(Data, Size);
  try {
    pages->LoadFromStream(s.get());
    if (pages->Count() == 0) return 0;
    auto bmp = fuzz::PageBitmap(420, 600);
    pages->DrawPage(0, bmp->Canvas(), 0.5, 0.5, 0, 0);
  } catch (const Exception&) {
  }
  return 0;
})
