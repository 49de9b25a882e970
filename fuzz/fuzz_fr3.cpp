// A report definition (.fr3) as the program loads it, then run and its first page drawn as
// the preview draws it. The script is left out: a script may loop for ever by design.
#include "FuzzSupport.h"

#include "core/StringList.h"
#include "core/Streams.h"
#include "gui/Graphics.h"
#include "report/model/frxClass.h"
#include "report/model/frxPages.h"
#include "report/store/frxPreviewPages.h"

KELM_FUZZ_TARGET({
  TfrxReport r(nullptr);
  r.EngineOptions()->SetNewSilentMode(simSilent);
  r.PrintOptions()->SetShowDialog(false);
  auto s = fuzz::StreamOf(Data, Size);
  try {
    r.LoadFromStream(s.get());
  } catch (const Exception&) {
    return 0;
  }
  r.ScriptText()->Clear();
  // Dialog pages wait for a user.
  for (int i = r.CountPages() - 1; i >= 0; --i)
    if (dynamic_cast<TfrxDialogPage*>(r.PageAt(i))) delete r.PageAt(i);
  if (!r.Prepare()) return 0;
  auto* pages = static_cast<TfrxPreviewPages*>(r.PreviewPages());
  if (pages->Count() == 0) return 0;
  auto bmp = fuzz::PageBitmap(420, 600);
  try {
    pages->DrawPage(0, bmp->Canvas(), 0.5, 0.5, 0, 0);
  } catch (const Exception&) {
  }
  return 0;
})
