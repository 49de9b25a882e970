#include "report/designer/base/frxrcDesgn.h"

#include "report/common/frxRes.h"
#include "core/Resources.h"

const char* DesignerResourceBlock() {
  static const String text = LoadResourceString("texts/designer.txt");
  return text.c_str();
}

namespace {
// Merged once at start, after the report library's own block, before any window exists.
[[maybe_unused]] const bool kDesignerTextsMerged = (ReportResources()->MergeLines(DesignerResourceBlock()), true);
}  // namespace
