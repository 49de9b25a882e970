// TfsSourcePos: numbers kept, text made on request.
#include "script/fs_isourcepos.h"

#include "script/fs_xml.h"

namespace {

// The number of a run of 1 to 9 digits without a leading zero; 0 when it is none.
int PositiveNumber(const String& Text, std::size_t From, std::size_t To) {
  // At most nine digits keep n within 999999999, so the int cannot overflow; a leading zero is
  // refused because 07 would read back as 7.
  if (To <= From || To - From > 9 || Text[From] == '0') return 0;
  int n = 0;
  for (std::size_t i = From; i < To; ++i) {
    const char c = Text[i];
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

TfsSourcePos::TfsSourcePos(const String& Text) {
  if (Text.empty()) return;
  const std::size_t colon = Text.find(':');
  if (colon != String::npos) {
    // 12:5 gives 12 and 5, while 1:2:3 fails on its second colon and 0:4 on its zero, so both of
    // those stay text.
    const int line = PositiveNumber(Text, 0, colon), col = PositiveNumber(Text, colon + 1, Text.size());
    if (line > 0 && col > 0) {
      FBits = Pack(line, col);
      return;
    }
  }
  FBits = KeepText(Text);
}

std::uint64_t TfsSourcePos::KeepText(String Text) {
  // The string's address is even, so bit 0 stays clear and HasOther can tell it from packed
  // numbers; the position owns the string and Replace deletes it.
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(new String(std::move(Text))));
}

std::uint64_t TfsSourcePos::CopyOther(const TfsSourcePos& Other) { return KeepText(Other.Other()); }

void TfsSourcePos::SetOddNumbers(int Line, int Col) {
  String text;
  AppendLineCol(text, Line, Col);
  FBits = KeepText(std::move(text));
}

String TfsSourcePos::Text() const {
  if (HasOther()) return Other();
  String text;
  if (HasNumbers()) AppendLineCol(text, Line(), Col());
  return text;
}
