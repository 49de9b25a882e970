// A workbook as the spreadsheet import reads it, through the platform's workbook reader
// (whatever reads each kind of file behind it): every cell's value and text.
#include "FuzzSupport.h"

#include "core/Spreadsheet.h"

#include <algorithm>

KELM_FUZZ_TARGET({
  const String file = fuzz::FileOf(Data, Size, ".xls");
  try {
    TSpreadsheet sheet(file);
    const int rows = std::min(sheet.RowCount(), 200), cols = std::min(sheet.ColCount(), 50);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) {
        sheet.Value(r, c);
        sheet.Text(r, c);
      }
  } catch (const Exception&) {
  }
  return 0;
})
