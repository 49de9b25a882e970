#pragma once
// How much room a character takes in fixed-pitch text (a code editor's grid of cells).
#include <cstdint>

// The character cells a character takes, by the Unicode data of the machine's ICU: 2 for the
// East Asian Wide and Fullwidth characters (Chinese characters, full-width punctuation and
// forms, kana, Hangul syllables, and the emoji drawn as pictures by default, U+1F600 among
// them); 0 for a mark that combines with the character before it and for a format control
// that takes no room (zero-width space, joiners; the soft hyphen excepted); 1 for every other
// character: the East Asian Ambiguous ones (Greek, Cyrillic, the times sign, curly quotes) as
// narrow, control characters and stray bytes too. A tab's stops are the caller's.
int CharCells(char32_t c);
