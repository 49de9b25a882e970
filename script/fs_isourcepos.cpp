// TfsSourcePos: numbers kept, text made on request.
#include "script/fs_isourcepos.h"

#include "script/fs_xml.h"

namespace {

// The number of a run of 1 to 9 digits without a leading zero; 0 when it is none.
int PositiveNumber(const String& Text, std::size_t From, std::size_t To) {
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
    const int line = PositiveNumber(Text, 0, colon), col = PositiveNumber(Text, colon + 1, Text.size());
    if (line > 0 && col > 0) {
      FLine = line;
      FCol = col;
      return;
    }
  }
  FOther = std::make_unique<String>(Text);
}

void TfsSourcePos::CopyOther(const TfsSourcePos& Other) { FOther = std::make_unique<String>(*Other.FOther); }

void TfsSourcePos::SetOddNumbers(int Line, int Col) {
  FOther = std::make_unique<String>();
  AppendLineCol(*FOther, Line, Col);
}

String TfsSourcePos::Text() const {
  if (FOther) return *FOther;
  String text;
  if (FLine > 0) AppendLineCol(text, FLine, FCol);
  return text;
}
