#pragma once
// The order of two texts as variant comparisons and the script engine's comparison operators
// see it: one routine, so that every way a script compares strings agrees. Answers -1, 0 or 1.
// Texts are compared byte by byte, case-sensitively; equal prefixes and ASCII cost one memcmp.
#include <string_view>

int VarCompareText(std::string_view A, std::string_view B);
