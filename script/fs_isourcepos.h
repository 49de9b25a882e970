#pragma once
// TfsSourcePos: where a statement, variable or expression node begins, "line:column". A
// compile makes one for nearly every element it builds and reads very few of them (error
// messages, the run-line hook, the debugger), so the numbers are kept and the text is made
// only when asked for. A text not of the form "L:C" (both from 1, no leading zeros) is kept
// as given, so every text reads back unchanged.
// Declares TfsSourcePos.
#include "core/System.h"

#include <memory>

class TfsSourcePos {
public:
  TfsSourcePos() = default;
  // None when Line is under 1.
  TfsSourcePos(int Line, int Col) {
    if (Line > 0 && Col > 0) {
      FLine = Line;
      FCol = Col;
    } else if (Line > 0) {
      SetOddNumbers(Line, Col);
    }
  }
  TfsSourcePos(const String& Text);  // NOLINT: a text position stands wherever one is taken
  TfsSourcePos(const char* Text) : TfsSourcePos(String(Text)) {}  // NOLINT
  // Copied for nearly every object a compile makes: the numbers without a call, the rare
  // text out of line.
  TfsSourcePos(const TfsSourcePos& Other) : FLine(Other.FLine), FCol(Other.FCol) {
    if (Other.FOther) CopyOther(Other);
  }
  TfsSourcePos(TfsSourcePos&&) noexcept = default;
  TfsSourcePos& operator=(const TfsSourcePos& Other) {
    FLine = Other.FLine;
    FCol = Other.FCol;
    if (Other.FOther) {
      if (this != &Other) CopyOther(Other);
    } else {
      FOther.reset();
    }
    return *this;
  }
  TfsSourcePos& operator=(TfsSourcePos&&) noexcept = default;
  ~TfsSourcePos() = default;

  // "L:C", the text as given, or '' for none.
  String Text() const;
  bool Empty() const { return FLine == 0 && !FOther; }
  // 0 when the position is none or a text not of the form "L:C".
  int Line() const { return FLine; }
  int Col() const { return FCol; }

private:
  void SetOddNumbers(int Line, int Col);
  void CopyOther(const TfsSourcePos& Other);

  int FLine = 0;
  int FCol = 0;
  std::unique_ptr<String> FOther;
};
