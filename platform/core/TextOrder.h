#pragma once
// The order of two texts as variant comparisons and the script engine's comparison operators
// see it: one routine, so that every way a script compares strings agrees. Answers -1, 0 or 1.
// Texts compare case-sensitively as the program's code page orders them (GB18030: '李' < '张');
// equal prefixes and ASCII cost one memcmp, only the first differing character is looked up.
#include <string_view>

int VarCompareText(std::string_view A, std::string_view B);
