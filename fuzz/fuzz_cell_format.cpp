// A spreadsheet cell's number format as the workbook reader shows a cell through it: the
// first eight bytes are the value (a double as stored), the rest is the format code; the
// code shows that value, a few values of every kind, and a text.
#include "FuzzSupport.h"

#include "core/CellFormat.h"

#include <cstring>
#include <limits>

KELM_FUZZ_TARGET({
  if (Size < 8) return 0;
  double stored = 0;
  std::memcpy(&stored, Data, 8);
  const String code = fuzz::TextOf(Data + 8, Size - 8);
  for (double v : {stored, 0.0, -0.3, 2.5, 45292.75, 1e15, -1e300, std::numeric_limits<double>::denorm_min()})
    FormatCellNumber(code, v);
  FormatCellText(code, "合同");
  IsDateFormatCode(code);
  return 0;
})
