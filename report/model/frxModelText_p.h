#pragma once
// What the model's files share: an object kind's name as the report's texts give it, and a
// length in whole pixels.
#include "report/common/frxRes.h"

#include "core/System.h"

#include <cmath>

// The text of Key, or Fallback where the texts have none.
inline String TypeName(const char* Key, const char* Fallback) {
  String t = ReportResources()->TextOf(Key);
  return t == Key ? String(Fallback) : t;
}

inline int RoundPx(Extended v) { return static_cast<int>(std::lround(static_cast<double>(v))); }
