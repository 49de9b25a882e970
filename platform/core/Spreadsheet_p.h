#pragma once
// Private to the workbook reader: the cells of a sheet as the format readers fill them.
#include "core/Spreadsheet.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

enum class TCellKind : std::uint8_t { Number, Text, Boolean, Date, Error };

struct TCell {
  TCellKind Kind = TCellKind::Text;
  double Number = 0;  // numbers, dates (day count) and Booleans (0/1)
  String Text;        // texts and error codes
  int Format = -1;    // the cell's format code in TImpl::Formats; -1: General
};

struct TSpreadsheet::TImpl {
  String FileName;
  std::unordered_map<std::uint64_t, TCell> Cells;
  std::vector<String> Formats;  // the format codes of the workbook's cell styles, by style number
  int Rows = 0, Cols = 0;

  [[noreturn]] void Fail(const String& Reason) const;
  void Put(int Row, int Col, TCell Cell);
  // The style's code ('' for General and for a style the workbook does not have).
  const String& FormatOf(int Style) const;

  void ReadZipped();
};

// A part of a workbook larger than this is refused: a few bytes must not unpack (or claim)
// gigabytes.
constexpr std::uint64_t kMaxWorkbookPart = std::uint64_t(256) << 20;
