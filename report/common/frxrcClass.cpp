#include "report/common/frxrcClass.h"
#include "core/Resources.h"

// Merged at start-up before the script messages are refreshed from the table.
const char* ReportResourceBlock() {
  static const String text = LoadResourceString("texts/report.txt");
  return text.c_str();
}

const char* RunResourceBlock() {
  static const String text = LoadResourceString("texts/report-run.txt");
  return text.c_str();
}
