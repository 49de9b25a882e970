#pragma once
// Classes of source characters the parser's files share.

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
