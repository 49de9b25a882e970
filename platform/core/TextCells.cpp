#include "core/TextCells.h"

#include <unicode/uchar.h>

int CharCells(char32_t c) {
  // Nothing below the combining marks is wide or takes no room (the soft hyphen, a format
  // control there, is drawn where a line breaks at it and keeps its cell).
  if (c < 0x300 || c > 0x10FFFF) return 1;
  const UChar32 u = static_cast<UChar32>(c);
  switch (u_getIntPropertyValue(u, UCHAR_EAST_ASIAN_WIDTH)) {
    case U_EA_WIDE: case U_EA_FULLWIDTH: return 2;
    default: break;
  }
  switch (u_charType(u)) {
    case U_NON_SPACING_MARK: case U_ENCLOSING_MARK: case U_FORMAT_CHAR: return 0;
    default: return 1;
  }
}
