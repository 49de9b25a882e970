#include "report/designer/inspector/frxInsp.h"

#include "report/common/frxRes.h"
#include "core/Resources.h"

// The inspector's captions and a description per property name ("prop" + name), some
// narrowed to the class the property belongs to ("prop" + name + "." + class).
const char* InspectorResourceBlock() {
  static const String text = LoadResourceString("texts/designer-inspector.txt");
  return text.c_str();
}

void MergeInspectorTexts() {
  static const bool merged = (ReportResources()->MergeLines(InspectorResourceBlock()), true);
  (void)merged;
}
