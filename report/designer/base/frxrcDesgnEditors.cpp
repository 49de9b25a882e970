/*
 * Merges the editors' texts into the shared table on the first call only: a function-local static
 * runs its initialiser once.
 */
#include "report/designer/base/frxrcDesgnEditors.h"

#include "report/common/frxRes.h"
#include "core/Resources.h"

const char* DesignerEditorsResourceBlock() {
  static const String text = LoadResourceString("texts/designer-editors.txt");
  return text.c_str();
}

void MergeDesignerEditorsTexts() {
  static const bool merged = [] {
    ReportResources()->MergeLines(DesignerEditorsResourceBlock());
    return true;
  }();
  (void)merged;
}
