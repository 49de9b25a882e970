/*
 * Lays out, measures and paints a string as rows of text inside a rectangle. Flags and font
 * metrics become a parameter record, rows are cut from the text, given positions and then drawn;
 * PrepareTextOutData runs the steps up to placement and DrawTextOutData adds the painting. Rows
 * point into the caller's text instead of copying it, so that text must stay alive and unchanged
 * until drawing is done. Lengths, offsets and selection positions count characters, while pointers
 * advance by UTF-8 bytes. Layout measures through a measurer object, and the device-context
 * overloads build one for the call.
 */
#include "editors/cxEditTextUtils.h"

#include "core/StrUtils.h"
#include "editors/cxGraphicsUtils.h"
#include "gui/Canvas.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/GdiText.h"
#include "gui/Window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

const char kEllipsis[] = "...";

inline int SeqLen(const char* p) { return static_cast<int>(Utf8CharLen(p)); }

// Byte length of the first Count characters of Text (stopping at NUL).
std::size_t ByteSpan(const char* Text, int Count) {
  // Converts a character count to bytes: two characters of a text that starts with a two-byte
  // letter and an ASCII one span 3 bytes.
  const char* p = Text;
  for (int i = 0; i < Count && *p; ++i) p += SeqLen(p);
  return std::size_t(p - Text);
}

int CharsIn(const char* Text) {
  int n = 0;
  for (const char* p = Text; *p; p += SeqLen(p)) ++n;
  return n;
}

char32_t CharAt(const char* p) {
  std::string_view s(p, std::size_t(SeqLen(p)));
  std::size_t pos = 0;
  return DecodeUtf8(s, pos);
}

bool IsJustified(const TcxTextParams& P) { return P.HorzAlign == tofJustify || P.HorzAlign == tofDistribute; }

}  // namespace

// ---------------------------------------------------------------- measuring

// The platform's text extents add up character by character (no kerning; character extra is
// part of each character's extent), so a text's width is the sum of its characters' widths,
// each measured once. Tab stops lie every 8 average widths, as the platform's tabbed extent has
// them.
struct TcxDCTextMeasurer::TCache {
  bool HaveMetrics = false;
  TEXTMETRIC Metrics;
  std::array<int, 128> Ascii;
  std::unordered_map<char32_t, int> Others;
  // -1 marks a width not yet measured, since 0 can be a real width.
  TCache() { Ascii.fill(-1); }
};

// The device context is borrowed, not owned. Cached metrics and widths are never dropped, so a
// measurer is good for one selected font; after a font change a new one is needed.
TcxDCTextMeasurer::TcxDCTextMeasurer(HDC DC) : FDC(DC), FCache(new TCache) {}
TcxDCTextMeasurer::~TcxDCTextMeasurer() { delete FCache; }

TEXTMETRIC TcxDCTextMeasurer::Metrics() {
  if (!FCache->HaveMetrics) {
    GetTextMetrics(FDC, &FCache->Metrics);
    FCache->HaveMetrics = true;
  }
  return FCache->Metrics;
}

TSize TcxDCTextMeasurer::Extent(const char* Text, int Count, bool ExpandTabs) {
  const TEXTMETRIC tm = Metrics();
  // At least 1, because the tab arithmetic below divides by it.
  const int pitch = std::max(1, 8 * tm.tmAveCharWidth);
  int x = 0;
  const char* p = Text;
  // A tab moves to the next stop strictly to the right. With an average width of 7 the pitch is
  // 56, so a tab at x = 60 goes to (60 / 56 + 1) * 56 = 112, and one at exactly 56 goes to 112 as
  // well.
  for (int i = 0; i < Count && *p; ++i, p += SeqLen(p))
    x = ExpandTabs && *p == '\t' ? (x / pitch + 1) * pitch : x + CharWidth(p);
  return {x, tm.tmHeight};
}

int TcxDCTextMeasurer::CharWidth(const char* Text) {
  const unsigned char lead = static_cast<unsigned char>(*Text);
  int* slot = nullptr;
  // ASCII widths sit in a flat array and other characters in a map keyed by code point, so
  // repeated text costs one platform call per distinct character.
  if (lead < 128) {
    slot = &FCache->Ascii[lead];
    if (*slot >= 0) return *slot;
  } else {
    auto it = FCache->Others.find(CharAt(Text));
    if (it != FCache->Others.end()) return it->second;
  }
  TSize sz{0, 0};
  GetTextExtentPoint32(FDC, String(Text, std::size_t(SeqLen(Text))), -1, &sz);
  if (slot)
    *slot = sz.cx;
  else
    FCache->Others.emplace(CharAt(Text), sz.cx);
  return sz.cx;
}

TSize MeasureTextExtent(HDC DC, const char* Text, int Count, bool ExpandTabs) {
  // The cache lives for this one call; code that measures many pieces in the same font does better
  // to keep a measurer of its own.
  TcxDCTextMeasurer m(DC);
  return m.Extent(Text, Count, ExpandTabs);
}

void MeasureRow(TcxTextMeasurer& M, TcxTextRow& Row, const TcxTextParams& Params) {
  TSize sz = M.Extent(Row.Text, Row.Length, Params.ExpandTabs);
  Row.Width = sz.cx;
  Row.Height = sz.cy;
}

void MeasureRow(HDC DC, TcxTextRow& Row, const TcxTextParams& Params) {
  TcxDCTextMeasurer m(DC);
  MeasureRow(m, Row, Params);
}

// ---------------------------------------------------------------- clipping

HRGN SaveAndIntersectClip(HDC DC, const TRect& Rect) {
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when the context has a clip region. Otherwise null is returned,
  // which RestoreClip passes to SelectClipRgn to remove clipping again. The caller owns the saved
  // region until RestoreClip deletes it.
  if (GetClipRgn(DC, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  IntersectClipRect(DC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  return saved;
}

void RestoreClip(HDC DC, HRGN& Region) {
  // SelectClipRgn works on a copy, so the saved region can be deleted right after. Nested saves
  // must be restored in reverse order.
  SelectClipRgn(DC, Region);
  if (Region) DeleteObject(Region);
  Region = nullptr;
}

// ---------------------------------------------------------------- parameters

void InitTextParams(TcxTextMeasurer& M, TcxTextOutFlags Flags, TcxTextParams& Params) {
  Params = TcxTextParams{};
  TEXTMETRIC tm = M.Metrics();
  Params.Height = tm.tmHeight;
  Params.UseExternalLeading = (Flags & tofExternalLeading) != 0;
  Params.ExternalLeading = Params.UseExternalLeading ? tm.tmExternalLeading : 0;
  // The distance from one row to the next: a font height of 16 with an external leading of 2 gives
  // 18, or 16 when the flag is off.
  Params.RowHeight = Params.Height + Params.ExternalLeading;
  Params.EndEllipsis = (Flags & tofEndEllipsis) != 0;
  Params.EllipsisWidth = Params.EndEllipsis ? M.Extent(kEllipsis, 3, false).cx : 0;
  Params.BreakChar = tm.tmBreakChar;
  // The low three bits hold the horizontal alignment and bits 4 and 5 the vertical one, so flags
  // with 0x20 set and 0x10 clear give a vertical alignment of 2.
  Params.HorzAlign = Byte(Flags & 7);
  Params.VertAlign = Byte((Flags & 0x30) >> 4);
  Params.WordBreak = (Flags & tofWordBreak) != 0;
  Params.SingleLine = (Flags & tofSingleLine) != 0;
  Params.ExpandTabs = (Flags & tofExpandTabs) != 0;
  Params.WholeRows = (Flags & tofWholeRows) != 0;
  Params.NoClip = (Flags & tofNoClip) != 0;
  Params.PreventLeftExceed = (Flags & tofPreventLeftExceed) != 0;
  Params.PreventTopExceed = (Flags & tofPreventTopExceed) != 0;
  // A Far East locale allows breaks inside words even when the flag is not given.
  Params.CharBreak = (Flags & tofCharBreak) != 0 || SysLocale().FarEast;
  Params.MeasureOnly = (Flags & tofMeasureOnly) != 0;
  Params.CharSet = tm.tmCharSet;
}

void InitTextParams(HDC DC, TcxTextOutFlags Flags, TcxTextParams& Params) {
  TcxDCTextMeasurer m(DC);
  InitTextParams(m, Flags, Params);
}

namespace {
HDC ReadyHandle(TCanvas* Canvas) {
  // The handle and font must be valid before the raw context is used, or metrics would be read for
  // a font other than the canvas's.
  Canvas->RequiredState({csHandleValid, csFontValid});
  return Canvas->Handle();
}
}  // namespace

void InitTextParams(TCanvas* Canvas, TcxTextOutFlags Flags, TcxTextParams& Params) {
  InitTextParams(ReadyHandle(Canvas), Flags, Params);
}

// ---------------------------------------------------------------- layout

bool IsLastTextRow(const TcxTextParams& P, int MaxRowCount, int RowCount, int TotalHeight, int AvailHeight) {
  if (P.SingleLine) return true;
  // When the text is not top-aligned, or is just being measured, the height sets no limit and only
  // a positive MaxRowCount ends the layout.
  if (P.VertAlign != 0 || P.MeasureOnly) return MaxRowCount > 0 && RowCount == MaxRowCount;
  // TotalHeight already includes the row being tested. With 50 pixels and rows of 16, whole rows
  // end at the third (50 < 48 + 16), while otherwise a fourth, partly visible row is laid out (50
  // < 64).
  if (P.WholeRows && !P.NoClip) return AvailHeight < TotalHeight + P.RowHeight;
  return AvailHeight < TotalHeight;
}

// Cuts one row from TextPos, then moves TextPos and lowers Remaining past the row and the breaks
// after it, so the caller can loop until nothing remains.
void BreakNextRow(TcxTextMeasurer& M, const char*& TextPos, int& Remaining, TcxTextRow& Row,
                  const TcxTextParams& P, bool IsLastRow, int AvailWidth) {
  Row = TcxTextRow{};
  if (!TextPos) return;
  const bool justified = IsJustified(P);
  const bool wrap = !P.SingleLine && (P.WordBreak || justified);
  const bool breakInWords = wrap && P.CharBreak;
  // On a last row that will end in an ellipsis, line ends do not stop the scan; it runs until the
  // width is exceeded. The overflowing character stays in the row, and the resulting excess width
  // is what makes DrawTextRows draw the ellipsis.
  const bool cutForEllipsis = IsLastRow && P.EndEllipsis && !P.WholeRows && !P.NoClip && !justified;
  // When nothing depends on the width, the row simply runs to the next line end and the measuring
  // is saved.
  const bool measures = wrap || cutForEllipsis || P.SingleLine;

  const char* start = TextPos;
  const char* p = start;
  int lastBreak = -1;
  int width = 0;
  for (int i = 0; i < Remaining; ++i) {
    const char c = *p;
    const char* next = p + SeqLen(p);
    Row.Length = i + 1;
    const char32_t ch = CharAt(p);
    if (ch == P.BreakChar || c == '\t') {
      ++Row.BreakCount;
      lastBreak = i;
    } else if ((c == '\r' || c == '\n') && !cutForEllipsis && !P.SingleLine) {
      // The line end is not part of the row. A justified row that ends a paragraph gets a break
      // count of 0, so it is not stretched.
      --Row.Length;
      if (P.HorzAlign == tofJustify) Row.BreakCount = 0;
      break;
    }
    if (!measures) {
      p = next;
      continue;
    }
    // A tab's width depends on where it starts, so with tabs the whole prefix is measured again;
    // otherwise a running sum is enough.
    if (P.ExpandTabs)
      width = M.Extent(start, Row.Length, true).cx;
    else
      width += M.CharWidth(p);
    if (width <= AvailWidth) {
      p = next;
      continue;
    }
    if (cutForEllipsis || P.SingleLine) break;
    // The row ends just after the last break seen. If "abc def" overflows at the f, lastBreak is 3
    // and the row keeps 4 characters, "abc " with its space.
    if (lastBreak >= 0) {
      Row.Length = lastBreak + 1;
      break;
    }
    if (breakInWords) {
      // The character that overflowed goes to the next row, unless it is the only one: a row must
      // take at least one character or the layout would not advance.
      if (Row.Length > 1) --Row.Length;
      break;
    }
    // Without breaks inside words, a word wider than the row runs on past the edge until the next
    // break.
    p = next;
  }
  Row.Text = start;
  const char* end = start + ByteSpan(start, Row.Length);
  if (justified) {
    // Trailing breaks would take stretch pixels at the row's right edge.
    while (Row.Length > 0) {
      const char* q = start + Utf8PrevChar(std::string_view(start, std::size_t(end - start)), std::size_t(end - start));
      char32_t last = CharAt(q);
      if (last != P.BreakChar && last != U'\t') break;
      --Row.Length;
      end = q;
      if (Row.BreakCount > 0) --Row.BreakCount;
    }
  }
  // Measured after trimming, so that the width matches the final length.
  MeasureRow(M, Row, P);

  // Advance past the row (all of it, trimmed breaks included) and the breaks after it.
  int taken = Row.Length;
  const char* pos = start + ByteSpan(start, Row.Length);
  auto step = [&] { pos += SeqLen(pos); ++taken; };
  while (taken < Remaining && *pos && CharAt(pos) == P.BreakChar) step();
  // After the break characters at most one tab, one CR and one LF are consumed, so CR LF counts as
  // a single line end, and a second LF in a row is left to produce an empty row.
  if (taken < Remaining && *pos == '\t') step();
  bool passedCR = false;
  if (taken < Remaining && *pos == '\r') {
    step();
    passedCR = true;
  }
  if (taken < Remaining && *pos == '\n') step();
  Remaining -= taken;
  TextPos = pos;
  // Covers a justified row that wrapped right before a line end, and the final row of the text;
  // neither is stretched.
  if (P.HorzAlign == tofJustify && (passedCR || Remaining == 0)) Row.BreakCount = 0;
}

bool LayOutTextRows(TcxTextMeasurer& M, const char* Text, const TRect& Rect, int MaxRowCount, int& RowCount,
                    TcxTextRows& Rows, TcxTextParams& Params) {
  Rows.clear();
  RowCount = 0;
  if (!Text) return true;
  // Measuring a single line takes the entire text as one row, line ends included, with no regard
  // for the rectangle's width.
  if (Params.MeasureOnly && Params.SingleLine) {
    TcxTextRow row;
    row.Text = Text;
    row.Length = CharsIn(Text);
    MeasureRow(M, row, Params);
    Rows.push_back(row);
    RowCount = 1;
    return true;
  }
  int remaining = CharsIn(Text);
  const int availWidth = Rect.Width();
  const int availHeight = Rect.Height();
  int totalHeight = 0, offset = 0;
  bool stop = false;
  const char* pos = Text;
  while (*pos && !stop) {
    ++RowCount;
    if (std::size_t(RowCount) > Rows.capacity()) Rows.reserve(Rows.capacity() + 4);
    totalHeight += Params.RowHeight;
    // Must be known before the row is cut, because BreakNextRow treats the last row differently
    // when an ellipsis is wanted.
    stop = IsLastTextRow(Params, MaxRowCount, RowCount, totalHeight, availHeight);
    TcxTextRow row;
    const int before = remaining;
    BreakNextRow(M, pos, remaining, row, Params, stop, availWidth);
    // Offsets include the skipped breaks and so stay character indexes into the whole text, as
    // selection drawing needs: in "ab", CR LF, "cd" the second row starts at 4.
    row.StartOffset = offset;
    offset += before - remaining;
    Rows.push_back(row);
    // Text that ends in a line end gets no extra empty row after it.
    if (!stop) stop = remaining == 0;
  }
  Rows.shrink_to_fit();
  // False only when the layout ended exactly at a positive MaxRowCount with text left over,
  // outside the single-line and measure-only modes.
  return Params.SingleLine || Params.MeasureOnly || MaxRowCount <= 0 || RowCount != MaxRowCount || remaining == 0;
}

bool LayOutTextRows(HDC DC, const char* Text, const TRect& Rect, int MaxRowCount, int& RowCount,
                    TcxTextRows& Rows, TcxTextParams& Params) {
  TcxDCTextMeasurer m(DC);
  return LayOutTextRows(m, Text, Rect, MaxRowCount, RowCount, Rows, Params);
}

bool LayOutTextRows(TCanvas* Canvas, const char* Text, const TRect& Rect, int MaxRowCount, int& RowCount,
                    TcxTextRows& Rows, TcxTextParams& Params) {
  Rows.clear();
  return LayOutTextRows(ReadyHandle(Canvas), Text, Rect, MaxRowCount, RowCount, Rows, Params);
}

void PlaceTextRows(const TRect& Rect, TcxTextParams& P, int RowCount, TcxTextRows& Rows) {
  RowCount = std::min(RowCount, int(Rows.size()));
  int remainder = 0;
  if (P.VertAlign == 3 && RowCount > 1) {
    // Spreads the rows over the full height when that leaves gaps. For a height of 101, a font
    // height of 16 and 4 rows, the slack is 85, giving a pitch of 28 and 1 pixel over; the rows
    // start at 0, 29, 57 and 85, and the last ends at 101. The new RowHeight stays in P, where
    // DrawTextRows reads it.
    const int slack = Rect.Height() - P.Height;
    if (double(P.Height) < double(slack) / (RowCount - 1)) {
      P.RowHeight = slack / (RowCount - 1);
      remainder = slack % (RowCount - 1);
    }
  }
  int y;
  switch (P.VertAlign) {
    case 1: y = Rect.Top + (Rect.Height() - RowCount * P.RowHeight) / 2; break;
    // The leading below the last row is added back so that its text touches the bottom edge: with
    // the bottom at 100 and two rows of 16 + 2, they start at 66 and 84.
    case 2: y = Rect.Bottom - RowCount * P.RowHeight + P.ExternalLeading; break;
    default: y = Rect.Top;
  }
  // If the rows are taller than the rectangle, centred or bottom-aligned text starts at the top
  // edge, keeping its first rows visible.
  if (P.PreventTopExceed) y = std::max(y, Rect.Top);
  for (int i = 0; i < RowCount; ++i) {
    TcxTextRow& row = Rows[std::size_t(i)];
    int x;
    switch (P.HorzAlign) {
      case tofCenterHorz: x = Rect.Left + (Rect.Width() - row.Width) / 2; break;
      case tofRight: x = Rect.Right - row.Width; break;
      default: x = Rect.Left;
    }
    if (P.PreventLeftExceed) x = std::max(x, Rect.Left);
    row.X = x;
    row.Y = y;
    y += P.RowHeight;
    if (remainder > 0) {
      ++y;
      --remainder;
    }
  }
}

void PlaceTextRows(HDC, const TRect& Rect, TcxTextParams& Params, int RowCount, TcxTextRows& Rows) {
  PlaceTextRows(Rect, Params, RowCount, Rows);
}

// ---------------------------------------------------------------- drawing

namespace {

void OutRow(HDC DC, const TcxTextRow& Row, const TcxTextParams& P) {
  String s(Row.Text, ByteSpan(Row.Text, Row.Length));
  // Tab stops are counted from the row's own start, Row.X, which matches how Extent measures them.
  if (P.ExpandTabs)
    TabbedTextOut(DC, Row.X, Row.Y, s, -1, 0, nullptr, Row.X);
  else
    TextOut(DC, Row.X, Row.Y, s);
}

int PartialExtent(TcxTextMeasurer& M, const TcxTextRow& Row, int Chars, bool ExpandTabs) {
  if (Chars <= 0) return 0;
  return M.Extent(Row.Text, Chars, ExpandTabs).cx;
}

}  // namespace

void DrawTextRows(HDC DC, const TRect& Rect, TcxTextParams& P, bool TextCut, TColor SelTextColor,
                  TColor SelBackgroundColor, int SelLength, int SelStart, int RowCount, TcxTextRows& Rows) {
  const COLORREF selText = ColorToRGB(SelTextColor);
  const COLORREF selBack = ColorToRGB(SelBackgroundColor);
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  HBRUSH selBrush = SelLength > 0 ? CreateSolidBrush(selBack) : nullptr;
  const int availWidth = Rect.Width();
  TRect r = Rect;
  RowCount = std::min(RowCount, int(Rows.size()));
  TcxDCTextMeasurer measurer(DC);
  for (int i = 0; i < RowCount; ++i) {
    TcxTextRow& row = Rows[std::size_t(i)];
    const bool last = i == RowCount - 1;
    // An empty last row is still processed when the text was cut, because the ellipsis has to be
    // shown there.
    if (row.Length == 0 && !(TextCut && P.EndEllipsis && last)) continue;
    r.Top = row.Y;
    r.Bottom = row.Y + P.RowHeight;
    const bool ellipsis = P.EndEllipsis && last && (row.Width > availWidth || TextCut);
    int extra = 0;
    // The spare width is shared among the row's breaks by the device context. That setting
    // persists in the context, so it is reset at the end of the row.
    if (IsJustified(P) && !ellipsis) {
      extra = availWidth - row.Width;
      if (row.BreakCount > 0 && extra > 0)
        SetTextJustification(DC, extra, row.BreakCount);
    }
    HRGN clip = nullptr;
    bool clipped = false;
    // Clipping is set up just for rows that stick out of the rectangle.
    if (!P.NoClip && (row.Width > availWidth || r.Top < Rect.Top || r.Bottom > Rect.Bottom)) {
      r.Top = std::max(r.Top, Rect.Top);
      r.Bottom = std::min(r.Bottom, Rect.Bottom);
      clip = SaveAndIntersectClip(DC, r);
      clipped = true;
    }
    if (ellipsis && row.Length > 0) {
      const int allowed = std::max(0, availWidth - P.EllipsisWidth);
      int fit = 0;
      String s(row.Text, ByteSpan(row.Text, row.Length));
      if (!GetTextExtentExPoint(DC, s, -1, allowed, &fit, nullptr, nullptr)) fit = 0;
      // At least one character stays even if the ellipsis takes up all the room. The new length
      // and width are written to the row because the selection and the ellipsis position below
      // depend on them.
      row.Length = std::max(1, fit);
      MeasureRow(measurer, row, P);
    }
    if (row.Length > 0) OutRow(DC, row, P);
    if (SelLength > 0 && SelStart < row.StartOffset + row.Length && row.StartOffset < SelStart + SelLength) {
      // Clamps the selection to this row. For a row at offset 4 with 3 characters and a selection
      // of 10 from 5, s is 1 and e is 3, so the last two characters are highlighted.
      const int s = std::max(SelStart, row.StartOffset) - row.StartOffset;
      const int e = std::min(SelStart + SelLength, row.StartOffset + row.Length) - row.StartOffset;
      if (e > s) {
        const int xs = PartialExtent(measurer, row, s, P.ExpandTabs);
        const int xe = PartialExtent(measurer, row, e, P.ExpandTabs);
        String rowText(row.Text, ByteSpan(row.Text, row.Length));
        // For a mirrored charset the character extents are counted from the row's right edge
        // instead of its left.
        TRect sel = IsMirroredTextCharset(P.CharSet, rowText)
                        ? TRect{row.X + row.Width - xe, r.Top, row.X + row.Width - xs, r.Bottom}
                        : TRect{row.X + xs, r.Top, row.X + xe, r.Bottom};
        if (sel.Left < sel.Right && sel.Top < sel.Bottom) {
          // The whole row is drawn again in the selection colour and clipped to the highlight, so
          // the selected glyphs land exactly on the positions of the plain ones.
          HRGN selClip = SaveAndIntersectClip(DC, sel);
          FillRect(DC, sel, selBrush);
          const COLORREF oldColor = SetTextColor(DC, selText);
          OutRow(DC, row, P);
          SetTextColor(DC, oldColor);
          RestoreClip(DC, selClip);
        }
      }
    }
    if (ellipsis) {
      const int x = r.Left + row.Width;
      if (x < r.Right) {
        HRGN ellClip = nullptr;
        const bool clipEll = !P.NoClip && x + P.EllipsisWidth > r.Right;
        if (clipEll) ellClip = SaveAndIntersectClip(DC, TRect{x, r.Top, Rect.Right, r.Bottom});
        TextOut(DC, x, row.Y, kEllipsis);
        if (clipEll) RestoreClip(DC, ellClip);
      }
    }
    if (clipped) RestoreClip(DC, clip);
    if (extra > 0) SetTextJustification(DC, 0, 0);
  }
  if (selBrush) DeleteObject(selBrush);
  SetBkMode(DC, oldMode);
}

int MaxRowWidth(const TcxTextRows& Rows, int Count) {
  // A Count beyond the rows present is cut down; with no rows the result is 0.
  int n = std::min(Count, int(Rows.size())), w = 0;
  for (int i = 0; i < n; ++i) w = std::max(w, Rows[std::size_t(i)].Width);
  return w;
}

TRect IndentRect(const TRect& Rect, int LeftIndent, int RightIndent) {
  TRect r = Rect;
  r.Left += LeftIndent;
  r.Right -= RightIndent;
  return r;
}

void PrepareTextOutData(TcxTextMeasurer& M, TcxTextOutData& Data, const String& Text, const TRect& Rect,
                        TcxTextOutFlags Flags, int SelStart, int SelLength, TColor SelBackgroundColor,
                        TColor SelTextColor, int MaxLineCount, int LeftIndent, int RightIndent) {
  // Set before the early returns, so empty text or a rectangle with no room left counts as
  // prepared with zero rows and drawing does not try again.
  Data.Prepared = true;
  Data.RowCount = 0;
  Data.Rows.clear();
  if (Text.empty()) return;
  InitTextParams(M, Flags, Data.Params);
  Data.TextRect = IndentRect(Rect, LeftIndent, RightIndent);
  if (Data.TextRect.Width() <= 0 || Data.TextRect.Height() <= 0) return;
  const bool allFit = LayOutTextRows(M, Text.c_str(), Data.TextRect, MaxLineCount, Data.RowCount, Data.Rows,
                                     Data.Params);
  Data.TextCut = !allFit;
  if (Data.RowCount == 0) return;
  if (MaxLineCount > 0 && Data.RowCount >= MaxLineCount) {
    Data.RowCount = MaxLineCount;
    // With whole rows the last row is wrapped like the others, so nothing in its width shows that
    // text is missing; the flag is kept for that case to make DrawTextRows add the ellipsis.
    Data.TextCut = Data.TextCut && Data.Params.EndEllipsis && Data.Params.WholeRows && !Data.Params.SingleLine;
  } else {
    Data.TextCut = false;
  }
  PlaceTextRows(Data.TextRect, Data.Params, Data.RowCount, Data.Rows);
  const int n = CharsIn(Text.c_str());
  // A start outside the text drops the selection, and one that runs past the end is shortened: 5
  // characters from 8 in a text of 10 become 2.
  if (SelStart < 0 || SelStart >= n)
    SelLength = 0;
  else if (SelStart + SelLength > n)
    SelLength = n - SelStart;
  Data.SelStart = SelStart;
  Data.SelLength = SelLength;
  Data.SelBackgroundColor = SelBackgroundColor;
  Data.SelTextColor = SelTextColor;
}

void PrepareTextOutData(TCanvas* Canvas, TcxTextOutData& Data, const String& Text, const TRect& Rect,
                        TcxTextOutFlags Flags, int SelStart, int SelLength, TColor SelBackgroundColor,
                        TColor SelTextColor, int MaxLineCount, int LeftIndent, int RightIndent) {
  TcxDCTextMeasurer m(ReadyHandle(Canvas));
  PrepareTextOutData(m, Data, Text, Rect, Flags, SelStart, SelLength, SelBackgroundColor, SelTextColor,
                     MaxLineCount, LeftIndent, RightIndent);
}

void DrawTextOutData(TCanvas* Canvas, TcxTextOutData& Data, const String& Text, const TRect& Rect,
                     TcxTextOutFlags Flags, int SelStart, int SelLength, TColor SelBackgroundColor,
                     TColor SelTextColor, int MaxLineCount, int LeftIndent, int RightIndent) {
  // Once Data is prepared, the text, rectangle, flags, selection and colours passed here are
  // ignored in favour of the stored ones; a change to them takes effect only after Prepared is
  // cleared or the data is prepared again.
  if (!Data.Prepared)
    PrepareTextOutData(Canvas, Data, Text, Rect, Flags, SelStart, SelLength, SelBackgroundColor, SelTextColor,
                       MaxLineCount, LeftIndent, RightIndent);
  HDC dc = ReadyHandle(Canvas);
  DrawTextRows(dc, Data.TextRect, Data.Params, Data.TextCut, Data.SelTextColor, Data.SelBackgroundColor,
               Data.SelLength, Data.SelStart, Data.RowCount, Data.Rows);
}
