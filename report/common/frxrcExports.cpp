#include "report/common/frxrcExports.h"
#include "core/Resources.h"

// No window of the report library reads these; they ship with the table.
const char* ExportResourceBlock() {
  static const String text = LoadResourceString("texts/report-exports.txt");
  return text.c_str();
}
