#pragma once
// TfsSourcePos: where a statement, variable or expression node begins, "line:column". A
// compile makes one for nearly every element it builds and reads very few of them (error
// messages, the run-line hook, the debugger), so the numbers are kept and the text is made
// only when asked for. A text not of the form "L:C" (both from 1, no leading zeros) is kept
// as given, so every text reads back unchanged.
// Declares TfsSourcePos.
#include "core/System.h"

#include <cstdint>
#include <memory>

class TfsSourcePos {
public:
  TfsSourcePos() = default;
  TfsSourcePos(int Line, int Col) {
    if (Line > 0 && Col > 0) FBits = Pack(Line, Col);
    else if (Line > 0) SetOddNumbers(Line, Col);
  }
  TfsSourcePos(const String& Text);  // NOLINT: a text position stands wherever one is taken
  TfsSourcePos(const char* Text) : TfsSourcePos(String(Text)) {}  // NOLINT
  TfsSourcePos(const TfsSourcePos& Other) : FBits(Other.HasOther() ? CopyOther(Other) : Other.FBits) {}
  // A moved-from position keeps its numbers and gives up its text.
  TfsSourcePos(TfsSourcePos&& Other) noexcept : FBits(Other.FBits) {
    if (Other.HasOther()) Other.FBits = 0;
  }
  TfsSourcePos& operator=(const TfsSourcePos& Other) {
    if (this != &Other) Replace(Other.HasOther() ? CopyOther(Other) : Other.FBits);
    return *this;
  }
  TfsSourcePos& operator=(TfsSourcePos&& Other) noexcept {
    if (this != &Other) {
      Replace(Other.FBits);
      if (Other.HasOther()) Other.FBits = 0;
    }
    return *this;
  }
  ~TfsSourcePos() { Replace(0); }

  String Text() const;
  bool Empty() const { return FBits == 0; }
  // 0 for a position kept as text.
  int Line() const { return HasNumbers() ? static_cast<int>(FBits >> 33) : 0; }
  int Col() const { return HasNumbers() ? static_cast<int>((FBits >> 1) & 0xFFFFFFFFu) : 0; }

private:
  // One word, in every statement, expression node and variable a compile makes: the numbers
  // (line above bit 33, column in bits 1 to 32, bit 0 set), or the address of the text kept
  // as given (bit 0 clear), or 0 for no position.
  static std::uint64_t Pack(int Line, int Col) {
    return (static_cast<std::uint64_t>(Line) << 33) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Col)) << 1) | 1u;
  }
  bool HasNumbers() const { return (FBits & 1u) != 0; }
  bool HasOther() const { return FBits != 0 && !HasNumbers(); }
  const String& Other() const { return *reinterpret_cast<const String*>(static_cast<std::uintptr_t>(FBits)); }
  void Replace(std::uint64_t Bits) {
    if (HasOther()) delete reinterpret_cast<String*>(static_cast<std::uintptr_t>(FBits));
    FBits = Bits;
  }
  void SetOddNumbers(int Line, int Col);
  static std::uint64_t CopyOther(const TfsSourcePos& Other);
  static std::uint64_t KeepText(String Text);

  std::uint64_t FBits = 0;
};
