// The platform layer's texts for a user: the constants and the list that walks them, both made
// from the one table.
#include "core/UserTexts.h"

#define KELM_USER_TEXT(Name, Text) const char* const Name = Text;
#include "core/UserTexts.inc"
#undef KELM_USER_TEXT

const TUserText* UserTexts(int& Count) {
  static const TUserText kTexts[] = {
#define KELM_USER_TEXT(Name, Text) {#Name, Name},
#include "core/UserTexts.inc"
#undef KELM_USER_TEXT
  };
  Count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
  return kTexts;
}
