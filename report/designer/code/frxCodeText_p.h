#pragma once
// What the code editor's files share about its lines.
#include <string>

// The Tab key's stops and a tab's: every eight cells, at columns 8, 16, ... of cells.
inline constexpr int kTabWidth = 8;

// The line without the blanks and control characters at its end.
inline void TrimRight(std::u32string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] <= U' ') --e;
  s.resize(e);
}
