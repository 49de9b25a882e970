#include "core/Bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ushape.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cassert>
#include <memory>

namespace {

// Nothing below the Hebrew block reads right to left or joins: Latin, Greek, Cyrillic and
// Chinese text never reaches the algorithm.
constexpr char32_t kFirstRightToLeft = 0x0590;

bool ReadsRightToLeft(char32_t c) {
  if (c < kFirstRightToLeft) return false;
  switch (u_charDirection(UChar32(c))) {
    case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_ARABIC_NUMBER: case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE: case U_RIGHT_TO_LEFT_ISOLATE: case U_FIRST_STRONG_ISOLATE:
      return true;
    default:
      return false;
  }
}

bool Joins(char32_t c) {
  if (c < 0x0620 || c > 0x06FF) return false;
  const int type = u_getIntPropertyValue(UChar32(c), UCHAR_JOINING_TYPE);
  return type == U_JT_DUAL_JOINING || type == U_JT_RIGHT_JOINING;
}

// Characters the line rule sends back to the paragraph's level when they end a line or stand
// before a tab: whitespace, and the controls that take no place of their own.
bool IsTrailingKind(UCharDirection d) {
  switch (d) {
    case U_WHITE_SPACE_NEUTRAL: case U_BOUNDARY_NEUTRAL: case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE: case U_RIGHT_TO_LEFT_EMBEDDING: case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT: case U_LEFT_TO_RIGHT_ISOLATE: case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE: case U_POP_DIRECTIONAL_ISOLATE:
      return true;
    default:
      return false;
  }
}
bool IsSeparatorKind(UCharDirection d) { return d == U_SEGMENT_SEPARATOR || d == U_BLOCK_SEPARATOR; }

struct TBidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

std::u16string ToUtf16(std::u32string_view Text, std::vector<int>* UnitOf = nullptr) {
  std::u16string out;
  out.reserve(Text.size());
  if (UnitOf) UnitOf->reserve(Text.size());
  for (char32_t c : Text) {
    if (UnitOf) UnitOf->push_back(int(out.size()));
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      out.push_back(char16_t(U16_LEAD(c)));
      out.push_back(char16_t(U16_TRAIL(c)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

// Lam followed by an alef: one ligature of the two.
bool IsLam(char16_t c) { return c == 0x0644; }
bool IsAlef(char16_t c) { return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627; }
bool IsLamAlef(char16_t c) { return c >= 0xFEF5 && c <= 0xFEFC; }

}  // namespace

bool HasRightToLeft(std::u32string_view Text) { return std::any_of(Text.begin(), Text.end(), ReadsRightToLeft); }

bool HasRightToLeft(std::u16string_view Text) {
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    if (c < kFirstRightToLeft) continue;
    if (U16_IS_LEAD(c) && i + 1 < Text.size() && U16_IS_TRAIL(Text[i + 1])) c = U16_GET_SUPPLEMENTARY(c, Text[++i]);
    if (ReadsRightToLeft(c)) return true;
  }
  return false;
}

bool HasRightToLeft(std::string_view Utf8) {
  // Lead bytes below 0xD6 start characters below the Hebrew block.
  const auto* s = reinterpret_cast<const std::uint8_t*>(Utf8.data());
  const int32_t n = int32_t(Utf8.size());
  for (int32_t i = 0; i < n;) {
    if (s[i] < 0xD6) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c >= 0 && ReadsRightToLeft(char32_t(c))) return true;
  }
  return false;
}

std::vector<std::uint8_t> BidiLevels(std::u32string_view Paragraph, bool RightToLeft) {
  const UBiDiLevel base = RightToLeft ? 1 : 0;
  std::vector<std::uint8_t> levels(Paragraph.size(), base);
  if (Paragraph.empty() || (!RightToLeft && !HasRightToLeft(Paragraph))) return levels;
  std::vector<int> unitOf;
  const std::u16string units = ToUtf16(Paragraph, &unitOf);
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, TBidiCloser> bidi(ubidi_openSized(int32_t(units.size()), 0, &err));
  if (U_FAILURE(err)) return levels;
  ubidi_setPara(bidi.get(), units.data(), int32_t(units.size()), base, nullptr, &err);
  const UBiDiLevel* resolved = U_SUCCESS(err) ? ubidi_getLevels(bidi.get(), &err) : nullptr;
  if (!resolved || U_FAILURE(err)) return levels;
  for (std::size_t k = 0; k < Paragraph.size(); ++k) levels[k] = resolved[unitOf[k]];
  return levels;
}

std::vector<std::uint8_t> BidiLineLevels(std::u32string_view Line, std::span<const std::uint8_t> Levels,
                                         bool RightToLeft) {
  assert(Levels.size() == Line.size());
  const std::uint8_t base = RightToLeft ? 1 : 0;
  std::vector<std::uint8_t> levels(Levels.begin(), Levels.end());
  // From the end back: a run of trailing kinds at the end of the line or before a separator
  // takes the paragraph's level, and so does the separator.
  bool resetting = true;
  for (std::size_t k = Line.size(); k-- > 0;) {
    const UCharDirection d = u_charDirection(UChar32(Line[k]));
    if (IsSeparatorKind(d)) {
      levels[k] = base;
      resetting = true;
    } else if (resetting && IsTrailingKind(d)) {
      levels[k] = base;
    } else {
      resetting = false;
    }
  }
  return levels;
}

std::vector<int> BidiVisualOrder(std::u32string_view Line, std::span<const std::uint8_t> Levels, bool RightToLeft) {
  std::vector<int> order(Line.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = int(k);
  if (Line.empty()) return order;
  std::vector<std::uint8_t> levels = BidiLineLevels(Line, Levels, RightToLeft);
  if (std::all_of(levels.begin(), levels.end(), [](std::uint8_t l) { return l == 0; })) return order;
  std::vector<UBiDiLevel> icuLevels(levels.begin(), levels.end());
  ubidi_reorderVisual(icuLevels.data(), int32_t(icuLevels.size()), order.data());
  return order;
}

char32_t BidiMirror(char32_t C) { return C < 0x28 ? C : char32_t(u_charMirror(UChar32(C))); }

bool HasJoiningLetters(std::u32string_view Text) { return std::any_of(Text.begin(), Text.end(), Joins); }
bool HasJoiningLetters(std::u16string_view Text) { return std::any_of(Text.begin(), Text.end(), Joins); }

std::u16string ShapeJoiningLetters(std::u16string_view Text) {
  if (!HasJoiningLetters(Text)) return std::u16string(Text);
  UErrorCode err = U_ZERO_ERROR;
  // A lam-alef ligature makes the shaped text shorter than the source, never longer.
  std::u16string shaped(Text.size() + 1, u'\0');
  const int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(Text.data()), int32_t(Text.size()),
                                  reinterpret_cast<UChar*>(shaped.data()), int32_t(shaped.size()),
                                  U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LAMALEF_RESIZE, &err);
  if (U_FAILURE(err) || n < 0) return std::u16string(Text);
  // Character for character: a ligature stands for its lam, the alef's place joins it.
  std::u16string out(Text);
  std::size_t i = 0, j = 0;
  while (i < Text.size() && j < std::size_t(n)) {
    if (IsLamAlef(shaped[j]) && IsLam(Text[i]) && i + 1 < Text.size() && IsAlef(Text[i + 1])) {
      out[i] = shaped[j];
      out[i + 1] = char16_t(kJoinedAway);
      i += 2;
    } else {
      out[i++] = shaped[j];
    }
    ++j;
  }
  // Anything out of step leaves the text as it was rather than misplacing its letters.
  if (i != Text.size() || j != std::size_t(n)) return std::u16string(Text);
  return out;
}

std::u32string ShapeJoiningLetters(std::u32string_view Text) {
  if (!HasJoiningLetters(Text)) return std::u32string(Text);
  // Joining letters are all in the basic plane: characters beyond it pass through as they are.
  std::u16string units(Text.size(), u'\0');
  for (std::size_t k = 0; k < Text.size(); ++k) units[k] = Text[k] < 0x10000 ? char16_t(Text[k]) : u'\xFFFD';
  const std::u16string shaped = ShapeJoiningLetters(std::u16string_view(units));
  std::u32string out(Text);
  for (std::size_t k = 0; k < Text.size(); ++k)
    if (Text[k] < 0x10000) out[k] = shaped[k];
  return out;
}

bool IsJoinedForm(char32_t C) { return (C >= 0xFB50 && C <= 0xFDFF) || (C >= 0xFE70 && C <= 0xFEFF); }

std::u16string LettersOfJoinedForms(std::u16string_view Text) {
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&err);
  if (U_FAILURE(err)) return std::u16string(Text);
  std::u16string out;
  out.reserve(Text.size());
  for (char16_t c : Text) {
    if (!IsJoinedForm(c) || c == 0xFEFF) {
      out.push_back(c);
      continue;
    }
    UChar letters[8];
    err = U_ZERO_ERROR;
    const UChar form = c;
    const int32_t n = unorm2_normalize(nfkc, &form, 1, letters, 8, &err);
    if (U_FAILURE(err) || n <= 0) out.push_back(c);
    else out.append(reinterpret_cast<const char16_t*>(letters), std::size_t(n));
  }
  return out;
}
