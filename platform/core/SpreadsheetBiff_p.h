#pragma once
// Private to the workbook reader: workbooks of records read into a sheet's cells, the
// compound document's workbook stream (.xls) and the bare record stream the grid's export
// writes.
#include "core/Spreadsheet_p.h"

// The first worksheet of a compound-document workbook held in Bytes.
void ReadCompoundWorkbook(TSpreadsheet::TImpl& Sheet, const String& Bytes);
// A bare stream of a sheet's records.
void ReadRecordStream(TSpreadsheet::TImpl& Sheet, const String& Bytes);
