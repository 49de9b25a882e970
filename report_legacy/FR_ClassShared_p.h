#pragma once
// What the report classes' files share: the mark a memo's expanded text carries at its line
// starts, the canvas texts are measured on, and a format picked from a list by its index.
#include "report_legacy/FR_Class.h"

#include "core/System.h"

#include <vector>

inline constexpr char kMark = '\x01';

inline TCanvas* WorkCanvas() { return TfrGlobals::Instance()->WorkCanvas(); }

// The entry e of the list, or nothing when there is none.
inline String PickFormat(const std::vector<String>& list, int e) {
  return e >= 0 && e < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(e)] : String();
}
