// Text objects on a canvas: wrapping at scale 1 on the work canvas, then drawing scaled with
// alignment, justification, rotation and underlines. A wrapped line that ends a paragraph
// carries the character 1 (the paragraph mark); justification leaves such lines ragged.
//
// Wrapping works on characters, not bytes: a Chinese character is never split, and a word
// is hyphenated only between letters.
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/GdiDC.h"
#include "gui/GdiText.h"
#include "gui/GraphicsObjects.h"

#include <algorithm>
#include <cmath>

namespace {


// The mark counts only as the last character, so test for it before StripMark takes it off.
bool HasMark(const String& s) { return !s.empty() && s.back() == kMark; }
String StripMark(String s) {
  if (HasMark(s)) s.pop_back();
  return s;
}
bool IsBlank(char32_t c) { return c == U' ' || c == 0xA0; }
// Counts decoded characters: a no-break space is two bytes in UTF-8 but must count once.
int CountBlanks(const String& s) {
  int n = 0;
  for (char32_t c : Utf8ToUtf32(s)) n += IsBlank(c);
  return n;
}
// A global list that memos share: WrapMemo clears it, WrapLine appends to it, and DrawOnCanvas
// copies the result out before another memo overwrites it.
TStringList* WrapList() { return TfrGlobals::Instance()->WrapList.get(); }

// The widths of a line's character runs, measured once: extents add up, so any run's width
// is a difference of two cumulative extents.
class TMeasuredLine {
public:
  // The widths hold for the font and character spacing the canvas has at this moment, so set both
  // before building the object.
  TMeasuredLine(TCanvas* Canvas, const std::u32string& Chars) : FChars(Chars), FExt(Chars.size()) {
    if (!Chars.empty())
      GetTextExtentExPoint(Canvas->Handle(), Utf32ToUtf8(Chars), static_cast<int>(Chars.size()), 0, nullptr,
                           FExt.data(), nullptr);
  }
  // Characters [From, To).
  int Width(std::size_t From, std::size_t To) const {
    if (To <= From) return 0;
    // Characters 2 to 4 (From 2, To 5) measure FExt[4] - FExt[1].
    return FExt[To - 1] - (From ? FExt[From - 1] : 0);
  }
  String Text(std::size_t From, std::size_t To) const { return Utf32ToUtf8(FChars.substr(From, To - From)); }

private:
  // A reference, not a copy: the string must outlive this object.
  const std::u32string& FChars;
  std::vector<int> FExt;
};

}  // namespace

// ================================================================ hyphenation

namespace {

char32_t UpperCyrillic(char32_t c) {
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c == 0x451) return 0x401;
  return c;
}
// Expects a letter already put through UpperCyrillic. Latin letters are not vowels here, so
// BreakWord finds no break in a purely Latin word.
bool IsVowel(char32_t c) {
  switch (c) {
    case 0x401: case 0x410: case 0x415: case 0x418: case 0x41E: case 0x423: case 0x42B: case 0x42D: case 0x42E:
    case 0x42F:
      return true;
    default:
      return false;
  }
}
bool IsSign(char32_t c) { return c == 0x42A || c == 0x42C; }
bool IsSeparator(char32_t c) { return c == U' ' || c == U',' || c == U'-' || c == U'.'; }

}  // namespace

// Returns ascending counts p: a hyphen may follow the first p characters, with at least two left
// on either side. "молоко" gives 2 and 4 (мо-ло-ко), "карта" gives 3 (кар-та) and "письмо" gives 4
// (пись-мо).
std::vector<int> BreakWord(const String& Word) {
  std::u32string w = Utf8ToUtf32(Word);
  for (char32_t& c : w) c = UpperCyrillic(c);
  std::vector<int> points;
  const int n = static_cast<int>(w.size());
  if (n < 4) return points;
  auto at = [&w](int i) { return w[static_cast<std::size_t>(i - 1)]; };  // 1-based
  for (int i = 2; i <= n - 2; ++i) {
    const char32_t c = at(i), c1 = at(i + 1), c2 = at(i + 2);
    bool ok;
    if (IsVowel(c) && (IsVowel(c1) || IsVowel(c2))) ok = true;
    else if (IsSign(c)) ok = !IsSeparator(c2);
    else ok = !IsVowel(c1) && !IsSign(c1) && IsVowel(c2);
    if (ok) points.push_back(i);
  }
  return points;
}

// The angle is in tenths of a degree: the text turns by 90 degrees and runs upward, so
// DrawMemoText gives rotated lines a y from which they climb.
void TfrMemoView::CreateRotatedFont(TFont* Font) { Font->SetOrientation(900); }

// ================================================================ wrapping

void TfrMemoView::WrapLine(const String& S, int W) {
  TStringList* out = WrapList();
  TCanvas* c = WorkCanvas();
  const std::u32string chars = Utf8ToUtf32(S);
  const std::size_t n = chars.size();
  const bool hasBreak = chars.find_first_of(U"\r\n") != std::u32string::npos;
  TMeasuredLine m(c, chars);
  // An empty line passes here too and becomes a line holding just the mark, so blank memo lines
  // keep their height.
  if (!hasBreak && (n <= 1 || m.Width(0, n) <= W)) {
    out->Add(S + kMark);
    return;
  }
  const int hyphenWidth = c->TextWidth("-");
  const bool wordBreak = Flags & frmemo::WordBreak;
  // The printed line begins at start; cand is the last blank it may break at, or start itself
  // while there is none; i is the character being tested. With room for five equal characters, "ab
  // cde" overflows at the e, puts out "ab" and goes on with "cde".
  std::size_t start = 0, cand = 0, i = 0;
  while (i < n) {
    const char32_t ch = chars[i];
    if (ch == U'\r' || ch == U'\n') {
      // A run of CR and LF counts as one break, so "a\n\nb" gives two lines, and a run at the end
      // adds no empty line.
      out->Add(m.Text(start, i) + kMark);
      while (i < n && (chars[i] == U'\r' || chars[i] == U'\n')) ++i;
      start = cand = i;
      if (i >= n) return;
      continue;
    }
    if (IsBlank(ch)) {
      // Blanks are accepted without measuring: one may hang past the edge, where it becomes the
      // place to break.
      cand = i;
      ++i;
      continue;
    }
    if (m.Width(start, i + 1) <= W) {
      ++i;
      continue;
    }
    // The text from the line start to i no longer fits.
    std::size_t hyphenEnd = 0;
    if (wordBreak) {
      const std::size_t wordStart = IsBlank(chars[cand]) ? cand + 1 : cand;
      std::size_t wordEnd = wordStart;
      while (wordEnd < n && !IsSeparator(chars[wordEnd]) && !IsBlank(chars[wordEnd]) && chars[wordEnd] != U'\r' &&
             chars[wordEnd] != U'\n')
        ++wordEnd;
      for (int p : BreakWord(m.Text(wordStart, wordEnd))) {
        const std::size_t end = wordStart + static_cast<std::size_t>(p);
        // The points ascend, so the last one that fits together with its hyphen leaves the longest
        // piece on this line.
        if (end > start && m.Width(start, end) + hyphenWidth <= W) hyphenEnd = end;
      }
    }
    if (hyphenEnd) {
      // Lines broken inside a paragraph get no mark, which lets DrawMemoText stretch them when the
      // text is justified.
      out->Add(m.Text(start, hyphenEnd) + "-");
      start = cand = i = hyphenEnd;
    } else if (cand > start || (cand == start && IsBlank(chars[cand]) && cand < i)) {
      // Break at the last blank; the blank itself is not printed.
      out->Add(m.Text(start, cand));
      // i stays where it is: the loop measures again from the new start and breaks once more if
      // the rest is still too wide.
      start = cand = cand + 1;
    } else {
      // A word longer than the line breaks at the current character; a single character
      // wider than the line stands alone, so every break moves on and nothing is lost.
      const std::size_t end = i > start ? i : i + 1;
      out->Add(m.Text(start, end));
      start = cand = i = end;
    }
  }
  if (start < n) out->Add(m.Text(start, n) + kMark);
}

void TfrMemoView::WrapMemo() {
  TCanvas* c = WorkCanvas();
  c->Font()->Assign(Font.get());
  // Points to pixels at 96 per inch: 12 points give 16. The minus sign asks for the character
  // height without internal leading.
  c->Font()->SetHeight(-frNear(Font->Size() * 96.0 / 72));
  const bool rotated = IsRotated();
  if (rotated) CreateRotatedFont(c->Font());
  SetTextCharacterExtra(c->Handle(), CharSpacing);
  TStringList* out = WrapList();
  out->Clear();
  const int length = rotated ? Height - 2 * GapY : Width - 2 * GapX;
  // The font height is negative, so this adds: LineSpacing 2 and height -16 give 18.
  LineGap = LineSpacing - c->Font()->Height();
  const int gap = rotated ? GapX : GapY;
  // In the designer a single expression too wide for the object stays on one line; DrawMemoText
  // right-aligns one that overflows, so its end shows.
  if (Designing() && !rotated && ExpandedMemo.Count() == 1 && StartsStr("[", ExpandedMemo.Strings(0)) &&
      c->TextWidth(ExpandedMemo.Strings(0)) > length) {
    out->Add(ExpandedMemo.Strings(0));
  } else {
    for (int i = 0; i < ExpandedMemo.Count(); ++i) {
      const String line = ExpandedMemo.Strings(i);
      // Marks already in the text mean that it comes wrapped; wrapping it again would add second
      // marks.
      if (HasLineMarks) out->Add(line);
      else if (Flags & frmemo::WordWrap) WrapLine(line, length);
      else out->Add(line + kMark);
    }
  }
  // Gap 2, three lines of 18 and gap 2 again give 58. The 64-bit sum keeps a very long text from
  // overflowing before the clamp.
  WrappedExtent = ClampCoord(Int64(gap) + Int64(out->Count()) * LineGap + gap);
  // The work canvas is shared: spacing left on it would widen the next text measured there.
  SetTextCharacterExtra(c->Handle(), 0);
}

// ================================================================ drawing

namespace {

// The memo font on the output canvas, scaled unless the canvas is a printer's.
void ApplyMemoFont(TfrMemoView* v, TCanvas* c) {
  SetBkMode(c->Handle(), TRANSPARENT);
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(v->Font.get());
  if (!v->ToPrinter) {
    // At scale 1 the height is rounded as in WrapMemo; at other scales the fraction is cut off: 12
    // points at 1.3 make 20.8 and give 20.
    const double h = ClampCoord(v->Font->Size() * 96.0 / 72 * v->OutputScaleY);
    c->Font()->SetHeight(-(v->OutputScaleY == 1 ? frNear(h) : static_cast<int>(h)));
  }
  SetTextCharacterExtra(c->Handle(), frNear(v->CharSpacing * v->OutputScaleX));
}

// Frame bits a text line carries to an export filter: inner lines lose the lines between
// them.
Word LineFrameBits(Word frameTyp, int index, int count) {
  // Frame bits 15 on three lines become 13, 5 and 7: bit 8 stays with the first line and bit 2
  // with the last.
  if (count <= 1) return frameTyp;
  if (index == 0) return Word(frameTyp & ~2);
  if (index == count - 1) return Word(frameTyp & ~8);
  return Word(frameTyp & ~10);
}

}  // namespace

void TfrMemoView::DrawMemoText() {
  TCanvas* c = DrawCanvas;
  ApplyMemoFont(this, c);
  HDC dc = c->Handle();
  const TRect clip{PaintRect.Left + 1, PaintRect.Top, PaintRect.Right - 2, PaintRect.Bottom - 1};
  const int extent = frNear(WrappedExtent * OutputScaleY);
  const int prWidth = PaintRect.Right - PaintRect.Left, prHeight = PaintRect.Bottom - PaintRect.Top;
  // Placing the block changes these three fields; the guards put them back on return, or the next
  // drawing would start from shifted values.
  TRestore<int> keepLeft(Left), keepTop(Top), keepAlignment(Alignment);
  const bool rotated = IsRotated();
  // 8 centres the block and wins over 16, which sets it against the far edge. Rotated lines stack
  // along x, so there Left moves instead of Top. An extent of 58 centred in a height of 100 starts
  // 21 lower.
  if (Alignment & 24) {
    const bool centred = Alignment & 8;
    Alignment &= 7;
    if (rotated) {
      Left = centred ? Left + (prWidth - extent) / 2 : PaintRect.Right - extent;
    } else if (!ClipToRect) {
      Top = centred ? Top + (prHeight - extent) / 2 : PaintRect.Bottom - extent - 1;
    }
  }
  const UINT options = ETO_CLIPPED | ((Flags & frmemo::RTLReading) ? UINT(ETO_RTLREADING) : 0u);
  const int n = ExpandedMemo.Count();
  LinesDrawn = 0;
  // Line positions run on in 64 bits: many lines far apart go past any int, and the lines
  // stand where they fall (held within the drawing range when drawn).
  if (!rotated) {
    Int64 y = Top + GapY;
    const int step = frNear(LineSpacing * OutputScaleY) - c->Font()->Height();
    const bool overflow = Designing() && n == 1 && StartsStr("[", ExpandedMemo.Strings(0)) &&
                          c->TextWidth(ExpandedMemo.Strings(0)) > clip.Right - clip.Left;
    for (int i = 0; i < n; ++i) {
      // When clipping, a line that would not fit whole is left out, and LinesDrawn keeps the count
      // of those put out.
      if (ClipToRect && y + step > clip.Bottom) break;
      const String raw = ExpandedMemo.Strings(i);
      const String s = StripMark(raw);
      const int tw = c->TextWidth(s);
      const int align = overflow ? 1 : (Alignment & 3);
      int x = Left + GapX;
      if (align == 1) x = PaintRect.Right - (PaintRect.Left - Left) - GapX - tw - 1;
      else if (align == 2) x = Left + GapX + (prWidth - 2 * GapX - tw) / 2;
      // The free room is shared among the blanks: width 200, gaps of 2 and a text of 180 leave 16,
      // or 4 for each of four blanks.
      if (align == 3 && !HasMark(raw))
        if (int blanks = CountBlanks(s)) SetTextJustification(dc, prWidth - 2 * GapX - tw, blanks);
      if (!ToExport) ExtTextOut(dc, x, ClampCoord(y), options, &clip, s);
      else if (frState().CurrentReport)
        frState().CurrentReport->LineOutput(PaintRect, x, ClampCoord(y), this, s, LineFrameBits(FrameTyp, i, n));
      // Without the reset, the extra room would count in the next line's TextWidth.
      SetTextJustification(dc, 0, 0);
      ++LinesDrawn;
      y += step;
    }
  } else {
    CreateRotatedFont(c->Font());
    Int64 x = Left + GapX;
    const int step = frNear(LineSpacing * OutputScaleX) - c->Font()->Height();
    for (int i = 0; i < n; ++i) {
      const String raw = ExpandedMemo.Strings(i);
      const String s = StripMark(raw);
      const int tw = c->TextWidth(s);
      int y;
      // The text climbs from y: 5 ends it at the top gap, 6 centres it, 7 stretches unmarked lines
      // over the height, and other values start it at the bottom gap.
      switch (Alignment & 7) {
        case 5: y = Top + GapY + tw; break;
        case 6: y = PaintRect.Bottom - GapY - ((prHeight - 2 * GapY - tw) / 2) - 1; break;
        case 7:
          y = PaintRect.Bottom + Top - PaintRect.Top - GapY;
          if (!HasMark(raw))
            if (int blanks = CountBlanks(s)) SetTextJustification(dc, prHeight - 2 * GapY - tw, blanks);
          break;
        default: y = PaintRect.Bottom - GapY; break;
      }
      if (!ToExport) ExtTextOut(dc, ClampCoord(x), y, options, &clip, s);
      else if (frState().CurrentReport) frState().CurrentReport->LineOutput(PaintRect, ClampCoord(x), y, this, s, 0);
      SetTextJustification(dc, 0, 0);
      ++LinesDrawn;
      x += step;
    }
    c->Font()->SetOrientation(0);
  }
}

void TfrMemoView::DrawUnderlines() {
  TCanvas* c = DrawCanvas;
  ApplyMemoFont(this, c);
  c->Pen()->SetColor(FrameColor);
  c->Pen()->SetWidth(std::max(1, frNear(FrameWidth)));
  c->Pen()->SetStyle(psSolid);
  const int fh = c->Font()->Height();
  const int h = frNear(LineSpacing * OutputScaleY) - fh;
  // A step of 0 would divide by zero below.
  if (h <= 0) return;
  // Only the rules on the canvas are drawn: a tall object has millions of them.
  const Int64 base = Int64(Top) + GapY + frNear(2 * OutputScaleY) - fh;
  const TRect clip = c->ClipRect();
  // With base 20, step 18 and a clip from 200 to 300, rules 10 to 15 are drawn, at 200 to 290, if
  // Height allows that many; last is exclusive.
  const Int64 first = std::max<Int64>(0, (clip.Top - base) / h), last = std::min<Int64>(Height / h, (clip.Bottom - base) / h + 1);
  for (Int64 k = first; k < last; ++k) {
    const int y = ClampCoord(base + k * h);
    c->MoveTo(Left, y);
    c->LineTo(Left + Width - 1, y);
  }
}

int TfrMemoView::CalcTextWidth() {
  String text;
  for (int i = 0; i < Memo.Count(); ++i) {
    if (i) text += "\r\n";
    text += StripMark(Memo.Strings(i));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  TCanvas* c = WorkCanvas();
  ApplyMemoFont(this, c);
  TRect r{0, 0, 0, 0};
  DrawText(c->Handle(), text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
  SetTextCharacterExtra(c->Handle(), 0);
  // The measure is at output scale and is divided back: 150 at scale 1.5 is 100, and a frame of 1,
  // two gaps of 2 and 1 more give 106.
  return frNear((r.Right - r.Left) / OutputScaleX + FrameWidth + 2 * GapX + 1);
}

void TfrMemoView::DrawOnCanvas(TCanvas* Canvas) {
  const bool running = !Designing();
  if ((Flags & frmemo::AutoWidth) && running && Memo.Count() > 0) {
    const int w = CalcTextWidth();
    if (IsRotated()) {
      Height = w;
    } else {
      // Right-aligned text keeps its right edge: Left 10 and Width 100 with a new width of 60 move
      // Left to 50.
      if ((Alignment & 3) == 1) Left += Width - w;
      Width = w;
    }
  }
  BeginDraw(Canvas);
  ClipToRect = false;
  ExpandedMemo.Assign(&Memo);
  if (ExpandedMemo.Count() > 0) {
    HasLineMarks = ExpandedMemo.Text().find(kMark) != String::npos;
    if (ExpandedMemo.Strings(ExpandedMemo.Count() - 1) == String(1, kMark)) ExpandedMemo.Delete(ExpandedMemo.Count() - 1);
    {
      // Text is wrapped at scale 1 and drawn scaled, so a preview at any zoom breaks lines
      // where the printed page does.
      TRestore<double> sx(OutputScaleX, 1.0), sy(OutputScaleY, 1.0);
      StoreGeometry();
      // The width was just fitted to the text; the extra room keeps a small rounding difference
      // from wrapping it, and RestoreGeometry takes it back.
      if (running && (Flags & frmemo::AutoWidth)) Width += 100;
      WrapMemo();
    }
    RestoreGeometry();
    ExpandedMemo.Assign(WrapList());
  }
  StoreGeometry();
  // For an export nothing is painted here; DrawMemoText hands the lines to the report's LineOutput
  // instead.
  if (!ToExport) {
    PaintBackground();
    PaintFrame();
    if (Flags & frmemo::Underlines) DrawUnderlines();
  }
  if (ExpandedMemo.Count() > 0) DrawMemoText();
  SetTextCharacterExtra(Canvas->Handle(), 0);
  RestoreGeometry();
}
