#pragma once
// A workbook of one worksheet as the spreadsheet programs read it (.xls): the workbook stream
// of a compound document with its global records (code page, fonts, cell styles, the sheet's
// place) and the worksheet's cells. Texts go to the workbook's shared text table in Unicode,
// so every character of a text arrives, and the whole text up to what a cell holds.
//
// Cells are added in any order; the file is made when the sheet is complete. A cell beyond
// the sheet's rows or columns, or a text longer than a cell holds, raises an Exception saying
// so: nothing is cut or wrapped silently.
// Declares TWorkbookWriter.
#include "core/System.h"

#include <string_view>
#include <unordered_map>
#include <vector>

class TWorkbookWriter {
public:
  // What a worksheet of this record generation holds.
  static constexpr int MaxRows = 65536;
  static constexpr int MaxColumns = 256;
  // Characters (UTF-16 units) of one cell's text.
  static constexpr int MaxTextLength = 32767;

  void AddLabel(int Row, int Col, std::string_view Utf8);
  void AddNumber(int Row, int Col, double Value);
  // A whole number: compact when it has 30 bits or fewer, else as a number (exact to 2^53).
  void AddInteger(int Row, int Col, Int64 Value);
  void AddBlank(int Row, int Col);

  // The workbook stream: the global records, then the worksheet's.
  String WorkbookStream() const;
  // The .xls file: the workbook stream in a compound document.
  String FileBytes() const;

private:
  void Cell(Word Type, int Row, int Col, std::string_view Value);
  // The globals; SheetOffsetAt receives where the sheet's position is to be written.
  String GlobalRecords(std::size_t& SheetOffsetAt) const;
  String SharedTextRecords() const;
  String SheetRecords() const;

  String FCells;  // the cell records, in the order they were added
  std::vector<WideString> FTexts;
  std::unordered_map<String, std::uint32_t> FTextIndex;
  std::uint32_t FTextReferences = 0;
  int FRows = 0, FColumns = 0;  // one beyond the last row and column holding a cell
};
