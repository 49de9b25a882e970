#pragma once
// TfsSharedText: a short text that many objects of a compiled program carry alike, held as one
// pointer instead of a string in each of them. The type name of every variable, expression
// node and designator ("Variant", "Integer", a class name) and the unit every statement stands
// in come from a handful of texts, while a long program makes such objects by the hundred
// thousand: a string apiece made each object 24 bytes larger for the same few words.
//
// The texts are kept once for the life of the process, so copying a shared text copies a
// pointer and no count needs keeping across threads. Past a bound on the number of texts kept
// (a program of made-up type names must not grow the process for good), a text is held by its
// object alone, as a string of its own, and copied with it.
// Declares TfsSharedText.
#include "core/System.h"

#include <cstdint>

class TfsSharedText {
public:
  TfsSharedText() = default;
  // No text, the type name of most objects a compile makes, is no call.
  explicit TfsSharedText(const String& Text) : FBits(Text.empty() ? 0 : Share(Text)) {}
  TfsSharedText(const TfsSharedText& Other) : FBits(Other.Owned() ? CopyOwned(Other.FBits) : Other.FBits) {}
  TfsSharedText& operator=(const TfsSharedText& Other) {
    if (this != &Other) Replace(Other.Owned() ? CopyOwned(Other.FBits) : Other.FBits);
    return *this;
  }
  TfsSharedText& operator=(const String& Text) {
    // Most assignments repeat the text already held: nothing to look up then.
    if (Text != this->Text()) Replace(Share(Text));
    return *this;
  }
  ~TfsSharedText() {
    if (Owned()) FreeOwned(FBits);
  }

  const String& Text() const { return FBits ? *reinterpret_cast<const String*>(FBits & ~kOwned) : kNoText; }
  bool IsEmpty() const { return FBits == 0; }

  // Texts kept for the process so far.
  static std::size_t KeptTexts();

private:
  static constexpr std::uintptr_t kOwned = 1;  // the string is this object's own
  bool Owned() const { return (FBits & kOwned) != 0; }
  void Replace(std::uintptr_t Bits) {
    if (Owned()) FreeOwned(FBits);
    FBits = Bits;
  }
  // 0 for an empty text.
  static std::uintptr_t Share(const String& Text);
  static std::uintptr_t CopyOwned(std::uintptr_t Bits);
  static void FreeOwned(std::uintptr_t Bits);
  static inline const String kNoText{};

  // A kept text's address, or an own string's address with kOwned set; 0 for no text.
  std::uintptr_t FBits = 0;
};
