#pragma once
// Reads a spreadsheet file with a second reader besides the office suite: Debian's
// python3-xlrd, run by /usr/bin/python3 (where Debian's Python packages are; a `python3`
// earlier on the PATH may be another one). Answers the first sheet's cells as text, row by
// row: texts as they are, numbers as Python writes a float ("42.0"), empty cells as ''. The
// reader missing, or refusing the file, fails the test.
#include "RunCommand.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

inline std::vector<std::vector<String>> ReadWithXlrd(const String& File) {
  TempFolder dir;
  // Cells end with 0x1F and rows with 0x1E, so tabs and line breaks inside a text stay its own.
  dir.Write("read.py",
            "import sys, xlrd\n"
            "book = xlrd.open_workbook(sys.argv[1])\n"
            "sheet = book.sheet_by_index(0)\n"
            "def text(cell):\n"
            "    if cell.ctype == xlrd.XL_CELL_NUMBER: return repr(cell.value)\n"
            "    if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): return ''\n"
            "    return str(cell.value)\n"
            "with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:\n"
            "    for r in range(sheet.nrows):\n"
            "        out.write(''.join(text(sheet.cell(r, c)) + '\\x1f' for c in range(sheet.ncols)) + '\\x1e')\n");
  TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "read.py") + " " + Quoted(File) + " " +
                               Quoted(dir / "cells.txt"));
  std::vector<std::vector<String>> rows;
  if (run.ExitCode != 0) {
    ADD_FAILURE() << "the second reader failed (python3-xlrd is in tools/deps.txt):\n" << run.Output;
    return rows;
  }
  const String cells = dir.Read("cells.txt");
  std::vector<String> row;
  String cell;
  for (char ch : cells) {
    if (ch == '\x1f') {
      row.push_back(cell);
      cell.clear();
    } else if (ch == '\x1e') {
      rows.push_back(row);
      row.clear();
    } else {
      cell += ch;
    }
  }
  return rows;
}

// The text of a file as Python's codec of that name (e.g. "gb18030") decodes it, in UTF-8;
// a byte the codec refuses fails the test.
inline String DecodedByPython(const String& File, const String& Encoding) {
  TempFolder dir;
  dir.Write("decode.py",
            "import sys\n"
            "text = open(sys.argv[1], 'rb').read().decode(sys.argv[2])\n"
            "open(sys.argv[3], 'w', encoding='utf-8', newline='').write(text)\n");
  TCommandRun run = RunCommand("/usr/bin/python3 " + Quoted(dir / "decode.py") + " " + Quoted(File) + " " +
                               Quoted(Encoding) + " " + Quoted(dir / "text.txt"));
  if (run.ExitCode != 0) {
    ADD_FAILURE() << "Python could not decode " << File << " as " << Encoding << ":\n" << run.Output;
    return String();
  }
  return dir.Read("text.txt");
}
