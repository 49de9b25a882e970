#pragma once
// What the report classes' files share: the report running and the one at the root of the
// run, the kinds of data bands, running a script, the mark a memo's expanded text carries at its
// line starts, the canvas texts are measured on, a format picked from a list by its index.
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassObjects.h"

#include "core/Exceptions.h"
#include "core/StringList.h"
#include "core/SysUtils.h"

#include "core/System.h"

#include <vector>

inline constexpr char kMark = '\x01';

inline TCanvas* WorkCanvas() { return TfrGlobals::Instance()->WorkCanvas(); }

// The entry e of the list, or nothing when there is none.
inline String PickFormat(const std::vector<String>& list, int e) {
  return e >= 0 && e < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(e)] : String();
}

inline TfrReport* Running() { return frState().CurrentReport; }
inline TfrReport* Root() { return frState().RootReport ? frState().RootReport : frState().CurrentReport; }
inline bool Terminated() { return Root() && Root()->Terminated; }
inline bool Designing() { return frState().EngineMode == 0; }
inline bool IsDataKind(int k) { return k == btMasterData || k == btDetailData || k == btSubDetailData; }
inline TfrParser* GlobalParser() { return TfrGlobals::Instance()->Parser.get(); }
inline String Str(int V) { return IntToStr(V); }

// A script run; what it raises is the running report's expression error.
inline void RunScript(TStrings* Script) {
  if (Script->Count() == 0) return;
  try {
    TfrGlobals::Instance()->Interpretator->RunSource(Script);
  } catch (const Exception& e) {
    if (TfrReport* r = Running()) r->BuildExpressionError(e);
  }
}

inline void RunEventScript(TfrView* v) {
  if (v->EventScript.Count() > 0) TfrGlobals::Instance()->Interpretator->RunSource(&v->EventScript);
}
