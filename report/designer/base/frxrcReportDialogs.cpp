/*
 * Loads the report dialogs' texts and merges them into the shared table once, however many windows
 * ask for it.
 */
#include "report/designer/base/frxrcReportDialogs.h"

#include "report/common/frxRes.h"
#include "core/Resources.h"

const char* ReportDialogsResourceBlock() {
  static const String text = LoadResourceString("texts/designer-dialogs.txt");
  return text.c_str();
}

void MergeReportDialogsTexts() {
  static const bool merged = [] {
    ReportResources()->MergeLines(ReportDialogsResourceBlock());
    return true;
  }();
  (void)merged;
}
