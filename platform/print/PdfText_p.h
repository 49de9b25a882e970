#pragma once
// Private to platform/print: text of a PDF document read as its letters. The toolkit's writer
// maps each glyph back to the first character its font maps onto that glyph; an Arabic letter
// drawn in a joined form has only the form's own character (a presentation form), so a reader
// would find the form, not the letter, and a search for the word would miss it. A font's map
// is rewritten so each joined form reads as the letters it stands for.
// (Standard C++17 only: the file that reads PDF documents includes it.)
#include <string>

// The text of a ToUnicode map (a CMap) with every joined form it maps to replaced by its
// letters; Changed tells whether anything was.
std::string ToUnicodeAsLetters(const std::string& Map, bool& Changed);
