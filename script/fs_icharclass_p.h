#pragma once
// Classes of source characters the parser's files share.

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// What the lexer reads as one punctuation character: any printable ASCII character that is no
// letter, digit or blank. A token, a loop's separator and the grammar's first sets all ask this.
inline bool IsPunct(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
