#include "report/text/frxGraphicUtils.h"

#include "core/Bidi.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/GdiDC.h"
#include "gui/GdiText.h"
#include "gui/MeasuringDC.h"
#include "report/common/frxPrinter.h"
#include "report/common/frxUnicodeUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace {

// Rounding as the platform rounds: half to even. A position far outside any surface (a
// rotation's tangent near its pole) stays at the edge of the int range rather than wrapping.
int Rnd(double v) {
  if (std::isnan(v)) return 0;
  return int(std::clamp(std::nearbyint(v), double(INT_MIN), double(INT_MAX)));
}

char32_t Upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;  // а..я
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;  // ѐ..џ, ё among them
  return c;
}

// Letter classes of syllable breaking, upper-case Cyrillic.
bool IsVowel(char32_t c) { return std::u32string_view(U"АЕЁИОУЫЭЮЯ").find(c) != std::u32string_view::npos; }
bool IsConsonant(char32_t c) {
  return std::u32string_view(U"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ").find(c) != std::u32string_view::npos;
}
bool IsSign(char32_t c) { return c == U'Ь' || c == U'Ъ'; }
bool HasVowel(std::u32string_view s) { return std::any_of(s.begin(), s.end(), IsVowel); }

bool StartsWithNoCase(const std::u32string& s, std::size_t at, std::u32string_view what) {
  if (s.size() - at < what.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k)
    if (Upper(s[at + k]) != Upper(what[k])) return false;
  return true;
}

int WideHexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return int(c - U'0');
  if (c >= U'a' && c <= U'f') return int(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return int(c - U'A') + 10;
  return -1;
}

// The colour of a font tag's value: quoted "#RRGGBB" or the name of a colour without its "cl".
bool ColorOfValue(const std::u32string& v, TColor& Color) {
  if (v.size() >= 4 && v[0] == U'"' && v[1] == U'#' && v.back() == U'"') {
    std::u32string digits = v.substr(2, v.size() - 3);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t rgb = 0;
    for (char32_t c : digits) {
      int d = WideHexDigit(c);
      if (d < 0) return false;  // not a colour: the tag stays text
      rgb = rgb * 16 + std::uint32_t(d);
    }
    // RRGGBB as written; the platform's colours hold red in the low byte.
    Color = TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    return true;
  }
  return IdentToColor("cl" + Utf32ToUtf8(v), Color);
}

bool IsBlank(char32_t c) { return c == U' ' || c == 0xA0; }

}  // namespace

// ================================================================ TfrxHTMLTagsList

TfrxHTMLTagsList::TfrxHTMLTagsList() = default;
TfrxHTMLTagsList::~TfrxHTMLTagsList() = default;

void TfrxHTMLTagsList::Clear() {
  // The lines' storage is kept for the next layout (every text laid out passes here), as
  // much of it as a few texts of many lines take.
  for (auto& line : FLines) {
    if (FSpare.size() >= 64) break;
    // A long paragraph's records are not kept: its storage would stay with the engine.
    if (line->FItems.capacity() > 4096) continue;
    line->FItems.clear();
    line->FFirst = 0;
    FSpare.push_back(std::move(line));
  }
  FLines.clear();
  FPosition = 1;
}

std::unique_ptr<TfrxHTMLTags> TfrxHTMLTagsList::TakeLine() {
  if (FSpare.empty()) return std::make_unique<TfrxHTMLTags>();
  std::unique_ptr<TfrxHTMLTags> line = std::move(FSpare.back());
  FSpare.pop_back();
  return line;
}

void TfrxHTMLTagsList::SetDefaults(TColor Color, int Size, TFontStyles Style) {
  FDefColor = FColor = Color;
  FDefSize = FSize = Size;
  FDefStyle = FStyle = Style;
  FShift = 0;
  FPosition = 1;
}

void TfrxHTMLTagsList::NewLine() { FLines.push_back(TakeLine()); }

const TfrxHTMLTag* TfrxHTMLTagsList::PreviousTag() const {
  for (auto it = FLines.rbegin(); it != FLines.rend(); ++it)
    if ((*it)->Count() > 0) return &(*it)->Items((*it)->Count() - 1);
  return nullptr;
}

void TfrxHTMLTagsList::AddCharTag() {
  if (FLines.empty()) NewLine();
  TfrxHTMLTag t;
  t.SourcePos = FPosition;
  t.FontSize = FSize;
  t.FontStyle = FStyle;
  t.FontColor = FColor;
  t.ShiftDown = FShift;
  t.Reduced = FSize != FDefSize;
  if (!AllowTags) {
    t.SameAsPrevious = true;
  } else if (const TfrxHTMLTag* p = PreviousTag()) {
    t.SameAsPrevious = p->FontStyle == t.FontStyle && p->FontColor == t.FontColor && p->FontSize == t.FontSize;
  } else {
    t.SameAsPrevious = FDefStyle == t.FontStyle && FDefColor == t.FontColor && FDefSize == t.FontSize;
  }
  FLines.back()->Add(t);
  ++FPosition;
}

int TfrxHTMLTagsList::MatchTag(const std::u32string& Line, std::size_t Index) {
  struct TSimpleTag {
    std::u32string_view Text;
    int Kind;
  };
  // Kinds: 1..4 add bold, italic, underline, strikeout; 5..8 remove them; 9 sub, 10 sup,
  // 11 end of sub or sup, 12 end of font.
  static const TSimpleTag tags[] = {{U"b>", 1},       {U"i>", 2},       {U"u>", 3},      {U"strike>", 4},
                                    {U"/b>", 5},      {U"/i>", 6},      {U"/u>", 7},     {U"/strike>", 8},
                                    {U"sub>", 9},     {U"sup>", 10},    {U"/sub>", 11},  {U"/sup>", 11},
                                    {U"/font>", 12}};
  std::size_t at = Index + 1;
  for (const TSimpleTag& t : tags) {
    if (!StartsWithNoCase(Line, at, t.Text)) continue;
    static const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    if (t.Kind <= 4) FStyle += styles[t.Kind - 1];
    else if (t.Kind <= 8) FStyle -= styles[t.Kind - 5];
    else if (t.Kind <= 10) {
      FSize = Rnd(FDefSize / 1.5);
      FShift = t.Kind == 9 ? 1 : 0;
    } else if (t.Kind == 11) {
      FSize = FDefSize;
      FShift = 0;
    } else {
      FColor = FDefColor;
    }
    return int(t.Text.size()) + 1;
  }
  if (!StartsWithNoCase(Line, at, U"font color")) return 0;
  std::size_t eq = Line.find(U'=', at + 10);
  if (eq == std::u32string::npos) return 0;
  std::size_t close = Line.find(U'>', eq);
  if (close == std::u32string::npos) return 0;
  std::size_t v = eq + 1;
  while (v < close && Line[v] == U' ') ++v;
  TColor color;
  if (!ColorOfValue(Line.substr(v, close - v), color)) return 0;
  FColor = color;
  return int(close - Index + 1);
}

void TfrxHTMLTagsList::ParseLine(std::u32string& Line) {
  if (FLines.empty()) NewLine();
  if (Line.empty()) return;
  std::vector<TfrxHTMLTag>& records = FLines.back()->FItems;
  records.reserve(records.size() + Line.size());
  if (!AllowTags) {
    // Without tags every character has the one look: its records differ in the position only.
    TfrxHTMLTag t;
    t.FontSize = FSize;
    t.FontStyle = FStyle;
    t.FontColor = FColor;
    t.ShiftDown = FShift;
    t.Reduced = FSize != FDefSize;
    t.SameAsPrevious = true;
    const std::size_t first = records.size();
    records.resize(first + Line.size(), t);
    for (std::size_t k = first; k < records.size(); ++k) records[k].SourcePos = FPosition++;
    return;
  }
  int start = FPosition;
  std::u32string plain;
  plain.reserve(Line.size());
  for (std::size_t k = 0; k < Line.size();) {
    if (Line[k] == U'<') {
      int n = MatchTag(Line, k);
      if (n > 0) {
        FPosition += n;
        k += std::size_t(n);
        continue;
      }
    }
    AddCharTag();
    plain += Line[k++];
  }
  if (plain.empty()) {
    // Tags only: one blank holds the line's place.
    int end = FPosition;
    FPosition = start;
    AddCharTag();
    FPosition = end;
    plain = U" ";
  }
  Line = std::move(plain);
}

// Keeps Count records in the last tag line and moves the others into a new one. With a hyphen
// the kept line gets one more record, a copy of its last. At a blank, a first moved record that
// continues the style takes the last kept record's fields, its source position included, so
// that the next line starts (for splitting) at the blank where the line was broken. Inside a
// word the moved records stay as they are: the next line starts at its own first character
// (taking the last kept one's position would carry that character over to the next page and
// leave the line it ended short of what was laid out).
// The kept records are the ones copied, into a line put before the last: a paragraph wrapped
// into many lines costs its records once, not the rest of it at every line.
void TfrxHTMLTagsList::SplitLastLine(int Count, TfrxLineBreak How) {
  if (FLines.empty()) return;
  TfrxHTMLTags& rest = *FLines.back();
  if (rest.Count() <= Count) return;
  std::unique_ptr<TfrxHTMLTags> keptLine = TakeLine();
  std::vector<TfrxHTMLTag>& kept = keptLine->FItems;
  const auto from = rest.FItems.begin() + std::ptrdiff_t(rest.FFirst);
  kept.assign(from, from + Count);
  rest.FFirst += std::size_t(Count);
  if (How == TfrxLineBreak::Hyphen) {
    if (!kept.empty()) kept.push_back(kept.back());
  } else if (How == TfrxLineBreak::Blank && !kept.empty() && rest.Items(0).SameAsPrevious) {
    rest.Items(0) = kept.back();
  }
  FLines.insert(FLines.end() - 1, std::move(keptLine));
}

// ================================================================ TfrxDrawText

TfrxDrawText::TfrxDrawText()
    : FCanvas(std::make_unique<TMeasuringCanvas>(ReferenceDpi)), FTags(std::make_unique<TfrxHTMLTagsList>()) {}

TfrxDrawText::~TfrxDrawText() = default;

void TfrxDrawText::Acquire() {
  // A repaint of the preview while a report is being built comes through the message loop.
  while (FBusy && Application) Application->ProcessMessages();
  FBusy = true;
}

void TfrxDrawText::AssignFont(TFont* Font) {
  FFontSize = std::clamp(std::abs(Font->Size()), 1, MaxFontSize);
  TFont* f = FCanvas->Font();
  f->SetName(Font->Name());
  f->SetStyle(Font->Style());
  f->SetCharset(Font->Charset());
  f->SetColor(Font->Color());
  FFontHeightRef = Rnd(FFontSize * double(ReferenceDpi) / 72);
  f->SetHeight(-FFontHeightRef);
}

void TfrxDrawText::SetLayoutOptions(bool WordWrap, bool AllowTags, int Rotation, bool Clipped, bool WordBreak,
                                    bool RightToLeft) {
  FWordWrap = WordWrap;
  FTags->AllowTags = AllowTags;
  FRotation = NormalizeRotation(Rotation);
  FWordBreak = WordBreak;
  FRightToLeft = RightToLeft;
  FOptions = (RightToLeft ? int(ETO_RTLREADING) : 0) | (Clipped ? int(ETO_CLIPPED) : 0);
}

void TfrxDrawText::SetSpacing(Extended LineSpacing, Extended CharSpacing, Extended ParagraphGap) {
  FLineSpacing = double(LineSpacing);
  FCharSpacing = double(CharSpacing);
  FParagraphGap = double(ParagraphGap);
}

void TfrxDrawText::SetRects(const TRect& LayoutRect, const TRect& ClipRect, Extended ScaleX, Extended ScaleY) {
  FLayoutRect = LayoutRect;
  FClipRect = ClipRect;
  FScaleX = double(ScaleX);
  FScaleY = double(ScaleY);
}

String TfrxDrawText::Lines(int Index) const { return Utf32ToUtf8(FLines[std::size_t(Index)].Text); }

void TfrxDrawText::LayoutText(const TWideStrings* Lines) {
  LayoutLines(Lines ? Lines->Count() : 0, [Lines](int k) -> const String& { return Lines->Line(k); });
}

void TfrxDrawText::LayoutText(const std::vector<String>& Lines) {
  LayoutLines(int(Lines.size()), [&Lines](int k) -> const String& { return Lines[std::size_t(k)]; });
}

template <class F> void TfrxDrawText::LayoutLines(int Count, F Line) {
  FSourceText.clear();
  FLines.clear();
  FTags->Clear();
  TFont* f = FCanvas->Font();
  TFontStyles style = f->Style();
  FTags->SetDefaults(f->Color(), FFontSize, style);
  bool sideways = (FRotation >= 90 && FRotation <= 179) || (FRotation >= 270 && FRotation <= 359);
  int w = sideways ? FLayoutRect.Bottom - FLayoutRect.Top : FLayoutRect.Right - FLayoutRect.Left;
  int maxWidth = Rnd(w * RefRatio), spacing = Rnd(FCharSpacing * RefRatio);
  int firstWidth = Rnd((w - FParagraphGap) * RefRatio);
  // Laying out to fit: the lines the rectangle holds and one more are enough to split it.
  std::size_t enough = SIZE_MAX;
  if (FLayoutToFit && LineStep() > 0)
    enough = std::size_t(std::min(1e9, std::max(0.0, std::trunc((FLayoutRect.Bottom - FLayoutRect.Top + 1) /
                                                                  double(LineStep()))))) + 1;
  FSourceLineStarts.clear();
  FNeedsMoreText = false;
  for (int k = 0; k < Count; ++k) {
    std::u32string line = Utf8ToUtf32(Line(k));
    if (line.empty()) line = U" ";
    FSourceLineStarts.push_back(int(FSourceText.size()));
    FSourceText += line;
    FSourceText += U"\r\n";
    if (FLines.size() >= enough) continue;
    std::size_t first = FLines.size();
    WrapParagraph(std::move(line), maxWidth, spacing, firstWidth, enough, FLastLineCut && k == Count - 1);
    if (FLines.size() > first) {
      FLines[first].Marks |= 1;
      FLines.back().Marks |= 2;
    }
  }
  // The lines given ran out before the layout had its lines: the text after them decides.
  if (FLayoutToFit && FTextContinues && FLines.size() < enough) FNeedsMoreText = true;
  f->SetStyle(style);
}

void TfrxDrawText::SetLayoutToFit(bool Value, bool TextContinues, bool LastLineCut) {
  FLayoutToFit = Value;
  FTextContinues = Value && TextContinues;
  FLastLineCut = FTextContinues && LastLineCut;
}

void TfrxDrawText::AddLine(std::u32string Text, int Start) {
  TLine& line = FLines.emplace_back();
  line.Text = std::move(Text);
  if (FParagraphLevels.empty()) return;
  // The line's characters keep their levels in the paragraph; a hyphen added at a syllable
  // break takes the level of the letter before it.
  line.Levels.resize(line.Text.size());
  std::uint8_t level = FRightToLeft ? 1 : 0;
  for (std::size_t j = 0; j < line.Text.size(); ++j) {
    const std::size_t at = std::size_t(Start) + j;
    if (at < FParagraph.size() && FParagraph[at] == line.Text[j]) level = FParagraphLevels[at];
    line.Levels[j] = level;
  }
}

void TfrxDrawText::WrapParagraph(std::u32string Text, int MaxWidth, int CharSpacing, int FirstWidth,
                                 std::size_t Enough, bool Cut) {
  if (!FLines.empty()) FTags->NewLine();
  FTags->ParseLine(Text);
  FTags->AdvancePosition(2);
  // The paragraph is resolved whole; each of its lines is put in visual order when drawn (a
  // layout to fit is not drawn).
  FParagraphLevels.clear();
  FParagraph.clear();
  if (!FLayoutToFit && (FRightToLeft || HasRightToLeft(Text))) {
    FParagraph = Text;
    FParagraphLevels = BidiLevels(Text, FRightToLeft);
  }
  int n = int(Text.size());
  if (n <= 1 || !FWordWrap) return AddLine(std::move(Text), 0);
  int index = FTags->Count() - 1;
  MeasureLineWidths(index, Text, true, CharSpacing, FCanvas.get());
  std::vector<int>& cum = FCumulative;  // 1-based: cum[i] = width through character i
  cum.assign(std::size_t(n) + 1, 0);
  std::copy(FWidths.begin(), FWidths.end(), cum.begin() + 1);
  if (cum[std::size_t(n)] < FirstWidth) {
    AddLine(std::move(Text), 0);
    if (FMeasuredOneLook) {
      TLine& line = FLines.back();
      line.RefWidths.resize(std::size_t(n));
      for (std::size_t k = 0; k < std::size_t(n); ++k) line.RefWidths[k] = cum[k + 1] - cum[k];
      const TFont* f = FCanvas->Font();
      line.RefStyle = FMeasuredStyle;
      line.RefHeight = f->Height();
      line.RefFont = f->Name();
      line.RefExtra = CharSpacing;
    }
    return;
  }

  auto sub = [&](int from, int to) { return Text.substr(std::size_t(from - 1), std::size_t(std::max(0, to - from + 1))); };
  int limit = FirstWidth, base = 0, s = 1, b = 1;
  for (int i = 1; i <= n;) {
    if (Text[std::size_t(i - 1)] == U' ') b = i;
    if (cum[std::size_t(i)] - base <= limit) {
      ++i;
      continue;
    }
    // A word broken at a syllable is read up to 255 characters past the overflow: in a paragraph
    // cut short those may lie beyond what is given.
    if (FWordBreak && Cut && i + 256 > n) FNeedsMoreText = true;
    std::u32string line;
    if (b != s) {
      std::u32string part = FWordBreak ? BreakWordAtSyllable(Text, b + 1, i, n) : std::u32string();
      if (!part.empty()) {
        line = sub(s, b) + part + U"-";
        FTags->SplitLastLine(b - s + 1 + int(part.size()), TfrxLineBreak::Hyphen);
        b += int(part.size());
      } else {
        line = sub(s, b - 1);
        FTags->SplitLastLine(b - s + 1, TfrxLineBreak::Blank);
      }
    } else if (i == s) {
      line = sub(s, s);
      FTags->SplitLastLine(1, TfrxLineBreak::InWord);
    } else {
      std::u32string part = FWordBreak ? BreakWordAtSyllable(Text, s, i, n) : std::u32string();
      if (!part.empty()) {
        line = part + U"-";
        FTags->SplitLastLine(int(part.size()), TfrxLineBreak::Hyphen);
        b = s + int(part.size()) - 1;
      } else {
        line = sub(s, i - 1);
        FTags->SplitLastLine(i - s, TfrxLineBreak::InWord);
        b = i - 1;
      }
    }
    AddLine(std::move(line), s - 1);
    s = b + 1;
    // Laying out to fit, the rest of the paragraph goes on the last line needed: only where
    // that line begins counts.
    if (FLines.size() + 1 >= Enough) break;
    base = cum[std::size_t(b)];
    i = s;
    b = s;
    limit = MaxWidth;
  }
  if (s <= n) AddLine(sub(s, n), s - 1);
}

std::u32string TfrxDrawText::BreakWordAtSyllable(const std::u32string& Text, int W, int I, int E) {
  // Breaks are looked for before the overflow, each kept by the 255 letters after it at most:
  // the word is read that far and no further (a text without delimiters is one word).
  const int last = std::min(E, I + 255);
  int end = std::max(I, W);
  while (end <= last && std::u32string_view(U" .,-;").find(Text[std::size_t(end - 1)]) == std::u32string_view::npos)
    ++end;
  if (end <= W) return {};
  std::u32string word = Text.substr(std::size_t(W - 1), std::size_t(end - W));
  std::u32string upper = word;
  for (char32_t& c : upper) c = Upper(c);
  int n = I - W;
  int best = 0;
  for (int p : SyllableBreakPositions(upper))
    if (p < n) best = p;
  if (best == 0) return {};
  return word.substr(0, std::size_t(best));
}

std::vector<int> TfrxDrawText::SyllableBreakPositions(const std::u32string& Word) {
  std::vector<int> result;
  int len = int(Word.size());
  if (len < 4) return result;
  auto at = [&](int k) { return Word[std::size_t(k - 1)]; };  // 1-based
  for (int k = 1; k <= len; ++k) {
    char32_t c = at(k);
    bool proposed = false;
    if (IsConsonant(c)) {
      proposed = !(k + 1 <= len && (IsVowel(at(k + 1)) || IsSign(at(k + 1))));
    } else if (IsVowel(c)) {
      bool shortI = k + 1 <= len && at(k + 1) == U'Й';
      // A doubled consonant before a vowel is split between its two letters instead.
      bool doubled = k + 3 <= len && IsConsonant(at(k + 1)) && at(k + 1) == at(k + 2) && IsVowel(at(k + 3));
      proposed = !shortI && !doubled;
    }
    if (!proposed) continue;
    std::u32string_view head(Word.data(), std::size_t(k));
    std::u32string_view rest = std::u32string_view(Word).substr(std::size_t(k), 255);
    if (head.size() >= 2 && rest.size() >= 2 && HasVowel(head) && HasVowel(rest)) result.push_back(k);
  }
  return result;
}

int TfrxDrawText::MeasureLineWidths(int Index, const std::u32string& Text, bool Cumulative, int Extra, TCanvas* Canvas) {
  int n = int(Text.size());
  FWidths.assign(std::size_t(n), 0);
  if (n == 0) return 0;
  TfrxHTMLTags* tags = Index >= 0 && Index < FTags->Count() ? &FTags->Items(Index) : nullptr;
  auto rec = [&](int k) -> const TfrxHTMLTag* { return tags && k < tags->Count() ? &tags->Items(k) : nullptr; };
  if (const TfrxHTMLTag* r = rec(0); r && !r->SameAsPrevious) Canvas->Font()->SetStyle(r->FontStyle);
  FMeasuredOneLook = true;
  FMeasuredStyle = Canvas->Font()->Style();
  // Extents are taken run by run, a run being the characters of one look: kerning is off, so
  // the extents of a run measured alone are what measuring the whole line would give, and each
  // character is measured once however often the look changes.
  std::vector<int>& ext = FExtents;
  ext.assign(std::size_t(n), 0);
  auto newLook = [&](int k) {
    const TfrxHTMLTag* r = rec(k);
    return r && !r->SameAsPrevious;
  };
  auto measure = [&](int from) {
    int to = from + 1;
    while (to < n && !newLook(to)) ++to;
    FPart.clear();
    for (char32_t c : std::u32string_view(Text).substr(std::size_t(from), std::size_t(to - from)))
      if (c < 0x80) FPart += static_cast<char>(c);
      else AppendUtf8(FPart, c);
    GetTextExtentExPoint(Canvas->Handle(), FPart, -1, 0, nullptr, ext.data() + from, nullptr);
  };
  measure(0);
  int prev = 0, sum = 0;
  for (int k = 0; k < n; ++k) {
    const TfrxHTMLTag* r = rec(k);
    if (k > 0 && newLook(k)) {
      Canvas->Font()->SetStyle(r->FontStyle);
      measure(k);
      FMeasuredOneLook = false;
      prev = 0;
    }
    int w = ext[std::size_t(k)] - prev + Extra;
    prev = ext[std::size_t(k)];
    if (r && r->Reduced) w = Rnd(w / 1.5);
    sum += w;
    FWidths[std::size_t(k)] = Cumulative ? sum : w;
  }
  return sum;
}

// ---------------------------------------------------------------- measures

Extended TfrxDrawText::LineStep() const { return FFontHeightRef / RefRatio + FLineSpacing; }

Extended TfrxDrawText::LayoutHeight() const { return FLines.empty() ? 0 : LineStep() * Extended(FLines.size()); }

Extended TfrxDrawText::LayoutWidth() {
  double widest = 0;
  for (const TLine& l : FLines) {
    TSize size{0, 0};
    String text = Utf32ToUtf8(l.Text);
    GetTextExtentPoint32(FCanvas->Handle(), text, -1, &size);
    double w = size.cx + Rnd(double(l.Text.size()) * FCharSpacing * RefRatio) +
               ((l.Marks & 1) ? Rnd(FParagraphGap * RefRatio) : 0);
    widest = std::max(widest, w);
  }
  return widest / RefRatio;
}

Extended TfrxDrawText::UnusedHeight() const {
  double a = FLayoutRect.Bottom - FLayoutRect.Top + 1;
  double step = double(LineStep());
  if (step <= 0) return 0;
  double n = std::trunc(a / step);
  if (n <= 0) return 0;
  double rest = a - n * step;
  return rest == 0 ? 0.0001 : rest;
}

int TfrxDrawText::OverflowPosition(TfrxHTMLTag& First, int& Fit) const {
  double a = FLayoutRect.Bottom - FLayoutRect.Top + 1;
  double step = double(LineStep());
  int fit = step > 0 ? int(std::min(1e9, std::max(0.0, std::trunc(a / step)))) : 0;
  int n = std::min(int(FLines.size()), fit);
  Fit = n;
  if (n >= FTags->Count() || FTags->Items(n).Count() == 0) return -1;
  First = FTags->Items(n).Items(0);
  return std::clamp(First.SourcePos, 1, int(FSourceText.size()) + 1) - 1;
}

namespace {

// The tags that start a text in the look of its first character: colour, then the styles.
String LookPrefix(const TfrxHTMLTag& First) {
  COLORREF rgb = ColorToRGB(First.FontColor);
  String prefix = "<font color=\"#" + IntToHex(int(rgb & 0xFF), 2) + IntToHex(int((rgb >> 8) & 0xFF), 2) +
                  IntToHex(int((rgb >> 16) & 0xFF), 2) + "\">";
  if (First.FontStyle.Contains(fsUnderline)) prefix += "<u>";
  if (First.FontStyle.Contains(fsItalic)) prefix += "<i>";
  if (First.FontStyle.Contains(fsBold)) prefix += "<b>";
  return prefix;
}

}  // namespace

String TfrxDrawText::SplitOffOverflow() {
  TfrxHTMLTag first;
  int fit = 0;
  const int at = OverflowPosition(first, fit);
  if (at < 0) return {};
  const std::size_t p = std::size_t(at);
  FLines.resize(std::size_t(fit));
  std::u32string rest = FSourceText.substr(p);
  if (!rest.empty() && rest[0] == U' ') rest.erase(0, 1);
  FSourceText.resize(p);
  String result = Utf32ToUtf8(rest);
  if (FTags->AllowTags) result = LookPrefix(first) + result;
  return result;
}

bool TfrxDrawText::OverflowStart(int& Line, int& Char, String& Prefix) const {
  TfrxHTMLTag first;
  int fit = 0;
  const int at = OverflowPosition(first, fit);
  if (at < 0) return false;
  // The source line holding the position: the last that begins at or before it.
  auto it = std::upper_bound(FSourceLineStarts.begin(), FSourceLineStarts.end(), at);
  Line = it == FSourceLineStarts.begin() ? 0 : int(it - FSourceLineStarts.begin()) - 1;
  Char = FSourceLineStarts.empty() ? 0 : at - FSourceLineStarts[std::size_t(Line)];
  Prefix = FTags->AllowTags ? LookPrefix(first) : String();
  return true;
}

String TfrxDrawText::FittingText() const { return Utf32ToUtf8(FSourceText); }

// ================================================================ output

bool IsPrinterCanvas(TCanvas* Canvas) { return dynamic_cast<TfrxPrinterCanvas*>(Canvas) != nullptr; }

void DistributeIncrements(std::vector<int>& Items, int First, int Last, int Increment, int N) {
  if (N <= 0 || Last < First) return;
  if (First == Last) {
    Items[std::size_t(First)] += Increment * N;
    return;
  }
  int half = std::max((Last - First + 1) / 2, 1);
  if (N == 1) {
    Items[std::size_t(First + half - 1)] += Increment;
    return;
  }
  DistributeIncrements(Items, First, First + half - 1, Increment, N / 2);
  DistributeIncrements(Items, First + half, Last, Increment, N - N / 2);
}

HFONT CreateRotatedFont(TFont* Font, int Rotation) {
  LOGFONT lf;
  GetObject(Font->Handle(), &lf);
  lf.lfEscapement = lf.lfOrientation = Rotation * 10;
  return CreateFontIndirect(lf);
}

TfrxDrawText& SharedDrawText() {
  // Lives until the process ends: its fonts must not go after the application that made them.
  static TfrxDrawText* shared = new TfrxDrawText;
  return *shared;
}

void TfrxDrawText::SetCanvasFontHeight(TCanvas* Canvas, int Size) {
  Canvas->Font()->SetHeight(FPrinter ? -Rnd(Size * double(FDpiY) / 72) : -Rnd(Size * FScaleY * ScreenDpi / 72));
}

void TfrxDrawText::SelectRotatedFont(TCanvas* Canvas) {
  if (FRotation == 0) return;
  HDC dc = Canvas->Handle();
  HFONT rotated = CreateRotatedFont(Canvas->Font(), FRotation);
  SelectObject(dc, rotated);
  if (FRotatedFont) DeleteObject(FRotatedFont);
  FRotatedFont = rotated;
}

void TfrxDrawText::DeselectRotatedFont(TCanvas* Canvas) {
  if (!FRotatedFont) return;
  SelectObject(Canvas->Handle(), Canvas->Font()->Handle());
  DeleteObject(FRotatedFont);
  FRotatedFont = nullptr;
}

void TfrxDrawText::DrawLayout(TCanvas* Canvas, TfrxHAlign HAlign, TfrxVAlign VAlign) {
  if (FLines.empty() || FTags->Count() == 0) return;
  FPrinter = IsPrinterCanvas(Canvas);
  HDC dc = Canvas->Handle();
  FDpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  FDpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  TFont* mf = FCanvas->Font();
  TFont* cf = Canvas->Font();
  cf->SetName(mf->Name());
  cf->SetCharset(mf->Charset());
  cf->SetStyle(mf->Style());
  cf->SetColor(mf->Color());
  SetCanvasFontHeight(Canvas, FFontSize);
  if (FTags->Items(0).Count() > 0) {
    TfrxHTMLTag& first = FTags->Items(0).Items(0);
    if (!first.SameAsPrevious) {
      cf->SetStyle(first.FontStyle);
      cf->SetColor(first.FontColor);
      SetCanvasFontHeight(Canvas, first.FontSize);
      first.SameAsPrevious = true;
    }
  }
  SelectRotatedFont(Canvas);

  // Heights: the lines together as high as at the reference resolution, converted.
  int n = int(FLines.size());
  int tH = std::abs(cf->Height());
  int rH = FFontHeightRef;
  int ideal;
  if (FPrinter) {
    double r = double(ReferenceDpi) / FDpiY;
    ideal = Rnd((FLineSpacing * FScaleY * r * n + double(rH) * n) / r);
  } else {
    ideal = Rnd((FLineSpacing * RefRatio * n + double(rH) * n) / RefRatio * FScaleY);
  }
  int step = Rnd(FLineSpacing * FScaleY) + tH;
  std::vector<int> gaps(std::size_t(std::max(n - 1, 0)), 0);
  int d = ideal - n * step;
  if (n > 1 && d != 0) {
    int sign = d < 0 ? -1 : 1, a = std::abs(d);
    if (a < n) {
      DistributeIncrements(gaps, 0, n - 2, sign, a);
    } else {
      for (int& g : gaps) g = sign * (a / (n - 1));
      DistributeIncrements(gaps, 0, n - 2, sign, a % (n - 1));
    }
  }

  // The origin of the first line, its length and the free extent across the lines.
  const double rad = FRotation * std::numbers::pi / 180;
  // Upright text (most of it) needs no trigonometry.
  const double sinr = FRotation ? std::sin(rad) : 0, cosr = FRotation ? std::cos(rad) : 1;
  const double s = std::abs(sinr), c = std::abs(cosr);
  const int L = FClipRect.Left, T = FClipRect.Top, R = FClipRect.Right, B = FClipRect.Bottom;
  const int H = ideal;
  int x = L, y = T, w = R - L, e = B - T;
  int slanted = c > 0 ? Rnd((R - L - H * s) / c) : R - L;
  int rot = FRotation;
  double p = 1, q = 0;
  if (rot == 0) {
  } else if (rot < 90) {
    w = slanted;
    y = T + Rnd(w * s);
    e = (B - y) - Rnd(H * c) + H;
  } else if (rot == 90) {
    y = B, w = B - T, e = R - L, p = 0, q = 1;
  } else if (rot < 180) {
    w = slanted;
    x = L + Rnd(w * c);
    y = B;
    e = (B - T) - Rnd(H * c + w * s) + H;
    p = -1;
  } else if (rot == 180) {
    x = R, y = B, p = -1;
  } else if (rot < 270) {
    w = slanted;
    x = R;
    y = B - Rnd(w * s);
    e = (y - T) - Rnd(H * c) + H;
    p = -1;
  } else if (rot == 270) {
    x = R, y = T, w = B - T, e = R - L, p = 0, q = -1;
  } else {
    w = slanted;
    x = L + Rnd(H * s);
    e = (B - T) - Rnd(w * s + H * c) + H;
  }
  if (VAlign != vaTop) {
    double f = e - H;
    if (VAlign == vaCenter) f /= 2;
    f = Rnd(f);
    y += Rnd(f * p);
    x += Rnd(f * q);
  }

  for (int k = 0; k < n; ++k) {
    // Clipped upright lines below the area draw nothing, and the lines after them neither.
    if (rot == 0 && (FOptions & ETO_CLIPPED) && y >= B) break;
    const TLine& line = FLines[std::size_t(k)];
    bool first = line.Marks & 1, last = line.Marks & 2;
    int indent = first && (HAlign == haLeft || HAlign == haBlock) ? Rnd(FParagraphGap * FScaleX) : 0;
    TfrxHAlign align = HAlign;
    if (HAlign == haBlock && last) align = FRightToLeft ? haRight : haLeft;
    OutputLine(Canvas, line.Text, x + indent, y, w - indent, k, align);
    if (k < n - 1) {
      int lineStep = step + gaps[std::size_t(k)];
      y += Rnd(lineStep * cosr);
      x += Rnd(lineStep * sinr);
    }
  }
  DeselectRotatedFont(Canvas);
}

bool TfrxDrawText::MeasuresAsReference(TCanvas* Canvas, int Extra) {
  if (!FPrinter || FRotation != 0 || FDpiX != ReferenceDpi || FDpiY != ReferenceDpi) return false;
  if (Extra != Rnd(FCharSpacing * RefRatio)) return false;
  HDC dc = Canvas->Handle();
  if (GetMapMode(dc) != MM_TEXT || GetTextCharacterExtra(dc) != 0) return false;
  const TFont* cf = Canvas->Font();
  const TFont* rf = FCanvas->Font();
  return cf->Height() == rf->Height() && cf->Style() == rf->Style() && cf->Name() == rf->Name() &&
         cf->Charset() == rf->Charset() && cf->Pitch() == rf->Pitch() && cf->Orientation() == rf->Orientation();
}

// The reference widths of line Index as measuring it again would give them, when its layout
// kept them: the same characters in the same style and font (the look of a line measured in one
// style does not change after the layout). False when it has to be measured.
bool TfrxDrawText::TakeKeptWidths(int Index, const std::u32string& Text, int Extra, int& Sum) {
  if (Index < 0 || std::size_t(Index) >= FLines.size() || Index >= FTags->Count()) return false;
  const TLine& line = FLines[std::size_t(Index)];
  if (&line.Text != &Text || line.RefWidths.empty() || line.RefWidths.size() != Text.size() || line.RefExtra != Extra)
    return false;
  TfrxHTMLTags& tags = FTags->Items(Index);
  const TfrxHTMLTag* r = tags.Count() > 0 ? &tags.Items(0) : nullptr;
  TFont* f = FCanvas->Font();
  const TFontStyles style = r && !r->SameAsPrevious ? r->FontStyle : f->Style();
  if (style != line.RefStyle || f->Height() != line.RefHeight || f->Name() != line.RefFont) return false;
  f->SetStyle(style);
  FWidths = line.RefWidths;
  Sum = 0;
  for (int w : FWidths) Sum += w;
  return true;
}

void TfrxDrawText::OutputLine(TCanvas* Canvas, const std::u32string& Text, int X, int Y, int Length, int Index,
                              TfrxHAlign Align) {
  TFont* cf = Canvas->Font();
  TFontStyles style = cf->Style();
  FTags->SetDefaultStyle(style);
  FCanvas->Font()->SetStyle(style);
  int extraRef = Rnd(FCharSpacing * RefRatio);
  int wr = 0;
  if (!TakeKeptWidths(Index, Text, extraRef, wr)) wr = MeasureLineWidths(Index, Text, false, extraRef, FCanvas.get());
  wr -= extraRef;
  int extra = Rnd(FCharSpacing * FScaleX);
  // A printer at the reference resolution, with the reference font, measures every character as
  // the reference canvas does: the widths just measured are its own.
  int wt = MeasuresAsReference(Canvas, extra) ? wr : MeasureLineWidths(Index, Text, false, extra, Canvas) - extra;
  cf->SetStyle(style);

  int n = int(Text.size());
  if (n == 0) return;
  int ideal = FPrinter ? Rnd(wr / (double(ReferenceDpi) / FDpiX)) : Rnd(wr / RefRatio * FScaleX);
  int d = ideal - wt;
  const double rad = FRotation * std::numbers::pi / 180;
  const double cosr = FRotation ? std::cos(rad) : 1, sinr = FRotation ? std::sin(rad) : 0;
  int blanks = 0;
  if (Align == haBlock) {
    blanks = int(std::count_if(Text.begin(), Text.end(), IsBlank));
    if (blanks == 0) Align = haLeft;
    else d = std::abs(Length) - wt;
  }
  if (Align == haRight) {
    double v = Length - ideal + 1;
    X += Rnd(v * cosr);
    Y -= Rnd(v * sinr);
    X -= 1;
    if ((style.Contains(fsBold) || style.Contains(fsItalic)) && FRotation == 0) X -= 1;
  } else if (Align == haCenter) {
    double v = (Length - ideal) / 2.0;
    X += Rnd(v * cosr);
    Y -= Rnd(v * sinr);
  }

  // The correction goes into the advances.
  int sign = d < 0 ? -1 : (d > 0 ? 1 : 0), a = std::abs(d);
  if (Align == haBlock) {
    int each = a / blanks, more = a % blanks + 1, seen = 0;
    for (int k = 0; k < n; ++k)
      if (IsBlank(Text[std::size_t(k)])) FWidths[std::size_t(k)] += sign * (each + (seen++ < more ? 1 : 0));
  } else if (a < n) {
    DistributeIncrements(FWidths, 0, n - 1, sign, a);
  } else {
    for (int& w : FWidths) w += sign * (a / n);
    DistributeIncrements(FWidths, 0, n - 1, sign, a % n);
  }

  TfrxHTMLTags& tags = FTags->Items(Index);
  auto rec = [&](int k) -> TfrxHTMLTag* { return k < tags.Count() ? &tags.Items(k) : nullptr; };
  if (!FLines[std::size_t(Index)].Levels.empty()) {
    OutputVisualLine(Canvas, FLines[std::size_t(Index)], X, Y, Index);
    n = 0;  // drawn: only the records after its characters are left
  }
  // Runs of characters of one look.
  auto shiftOf = [&](const TfrxHTMLTag* r) { return r ? Rnd(r->ShiftDown * r->FontSize * FScaleY) : 0; };
  int shift = n > 0 ? shiftOf(rec(0)) : 0;
  for (int start = 0; start < n;) {
    int end = start + 1;
    while (end < n && !(rec(end) && !rec(end)->SameAsPrevious)) ++end;
    HDC dc = Canvas->Handle();
    if (FRotation != 0 && GetCurrentObject(dc, OBJ_FONT) != FRotatedFont) SelectRotatedFont(Canvas);
    SetBkMode(dc, TRANSPARENT);
    FPart.clear();
    for (char32_t c : std::u32string_view(Text).substr(std::size_t(start), std::size_t(end - start)))
      if (c < 0x80) FPart += static_cast<char>(c);
      else AppendUtf8(FPart, c);
    ExtTextOut(dc, X + Rnd(shift * sinr), Y + Rnd(shift * cosr), UINT(FOptions), &FClipRect, FPart,
               FWidths.data() + start);
    int width = 0;
    for (int k = start; k < end; ++k) width += FWidths[std::size_t(k)];
    if (end < n) {
      TfrxHTMLTag* r = rec(end);
      r->SameAsPrevious = true;
      SetCanvasFontHeight(Canvas, r->FontSize);
      cf->SetStyle(r->FontStyle);
      cf->SetColor(r->FontColor);
      shift = shiftOf(r);
    }
    if (FRotation == 0) {
      X += width;
    } else {
      X += Rnd(width * cosr);
      Y -= Rnd(width * sinr);
      if (end < n) SelectRotatedFont(Canvas);
    }
    start = end;
  }
  // A line broken at a blank keeps the blank's record after its characters: where the look
  // changes there, the next line starts in it.
  for (int k = int(Text.size()); k < tags.Count(); ++k) {
    TfrxHTMLTag* r = rec(k);
    if (r->SameAsPrevious) continue;
    r->SameAsPrevious = true;
    SetCanvasFontHeight(Canvas, r->FontSize);
    cf->SetStyle(r->FontStyle);
    cf->SetColor(r->FontColor);
  }
}

void TfrxDrawText::OutputVisualLine(TCanvas* Canvas, const TLine& Line, int X, int Y, int Index) {
  const std::u32string& text = Line.Text;
  const int n = int(text.size());
  TfrxHTMLTags& tags = FTags->Items(Index);
  auto rec = [&](int k) -> TfrxHTMLTag* { return k < tags.Count() ? &tags.Items(k) : nullptr; };
  auto newLook = [&](int k) { return k > 0 && rec(k) && !rec(k)->SameAsPrevious; };
  TFont* cf = Canvas->Font();
  // Pieces are drawn out of their logical order: each takes its own look from its records,
  // which hold it whole, rather than from the changes between them.
  auto takeLook = [&](const TfrxHTMLTag* r) {
    if (!r) return;
    SetCanvasFontHeight(Canvas, r->FontSize);
    cf->SetStyle(r->FontStyle);
    cf->SetColor(r->FontColor);
    if (FRotation != 0) SelectRotatedFont(Canvas);
  };
  const std::vector<std::uint8_t> levels = BidiLineLevels(text, Line.Levels, FRightToLeft);
  const std::vector<int> order = BidiVisualOrder(text, Line.Levels, FRightToLeft);
  const double rad = FRotation * std::numbers::pi / 180;
  const double cosr = FRotation ? std::cos(rad) : 1, sinr = FRotation ? std::sin(rad) : 0;
  double offset = 0;  // along the line from its start, target pixels
  for (int v = 0; v < n;) {
    // A piece: characters next to each other both in logical and in visual order, of one
    // level and one look. A right-to-left piece runs backwards through the text.
    const int first = order[std::size_t(v)];
    const bool odd = levels[std::size_t(first)] & 1;
    int lo = first, hi = first, end = v + 1;
    for (; end < n; ++end) {
      const int next = order[std::size_t(end)];
      if (levels[std::size_t(next)] != levels[std::size_t(first)] || next != (odd ? lo - 1 : hi + 1)) break;
      if (newLook(odd ? lo : next)) break;
      (odd ? lo : hi) = next;
    }
    const TfrxHTMLTag* r = rec(lo);
    takeLook(r);
    const int shift = r ? Rnd(r->ShiftDown * r->FontSize * FScaleY) : 0;
    HDC dc = Canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    const UINT options = UINT(FOptions & ~int(ETO_RTLREADING)) | (odd ? UINT(ETO_RTLREADING) : 0u);
    ExtTextOut(dc, X + Rnd(offset * cosr) + Rnd(shift * sinr), Y - Rnd(offset * sinr) + Rnd(shift * cosr), options,
               &FClipRect, Utf32ToUtf8(text.substr(std::size_t(lo), std::size_t(hi - lo + 1))), FWidths.data() + lo);
    for (int k = lo; k <= hi; ++k) offset += FWidths[std::size_t(k)];
    v = end;
  }
  // As after drawing in logical order: every record passed, the font in the look of the last
  // character.
  for (int k = 0; k < n; ++k)
    if (TfrxHTMLTag* t = rec(k)) t->SameAsPrevious = true;
  if (n > 0) takeLook(rec(n - 1));
}
