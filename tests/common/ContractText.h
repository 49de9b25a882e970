#pragma once
// A contract's text as a user pastes it into a text object, of any length, the same on every
// run: numbered clauses of Chinese phrases and Latin words with blanks between them, Chinese
// punctuation, now and then a reference number longer than a line of a narrow box and a run of
// Chinese without a blank; as paragraphs with an empty line between clauses, or all of it one
// paragraph.
#include "core/StrUtils.h"
#include "core/System.h"

#include <string>

namespace contract_text {

// Chars characters (a line break CR LF counts two), ending in neither a blank nor a line break.
inline String Make(int Chars, bool Paragraphs) {
  static const char32_t* const chinese[] = {U"甲方",     U"乙方",     U"合同",     U"约定",     U"付款",
                                            U"金额",     U"违约责任", U"争议解决", U"履行期限", U"保密义务",
                                            U"不可抗力", U"知识产权", U"验收标准", U"交付",     U"质量保证",
                                            U"双方",     U"应当",     U"书面通知", U"工作日",   U"之内"};
  static const char32_t* const latin[] = {U"Party",  U"A",     U"B",          U"shall", U"pay",    U"the",
                                          U"amount", U"of",    U"RMB",        U"within", U"days",  U"after",
                                          U"acceptance", U"Contract", U"No.", U"invoice", U"clause", U"term"};
  unsigned seed = 20240601u;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  std::u32string t;
  t.reserve(std::size_t(Chars) + 64);
  int clause = 1, sentences = 0;
  auto lineBreak = [&] {
    if (Paragraphs) t += U"\r\n";
    else t += U' ';
  };
  t += U"第1条 ";
  while (int(t.size()) < Chars) {
    const unsigned pick = next(100);
    if (pick < 45) {
      t += chinese[next(20)];
    } else if (pick < 85) {
      if (!t.empty() && t.back() != U' ') t += U' ';
      t += latin[next(18)];
      t += U' ';
    } else if (pick < 93) {
      t += next(2) ? U"，" : U"；";
    } else if (pick < 98) {
      t += U"。";
      if (++sentences % 6 == 0) {
        lineBreak();
        if (sentences % 18 == 0) lineBreak();  // an empty line between clauses
        t += U"第" + Utf8ToUtf32(std::to_string(++clause)) + U"条 ";
      }
    } else if (pick == 98) {
      // A reference number no line of a narrow box holds.
      t += U" HT";
      for (int k = 0; k < 120; ++k) t += char32_t(U'0' + next(10));
      t += U' ';
    } else {
      for (int k = 0; k < 200; ++k) t += chinese[next(20)][0];
    }
  }
  t.resize(std::size_t(Chars));
  // Neither a cut line break nor a blank at the end.
  for (std::size_t k = t.size(); k-- > 0 && (t[k] == U' ' || t[k] == U'\r' || t[k] == U'\n');) t[k] = U'。';
  return Utf32ToUtf8(t);
}

}  // namespace contract_text
