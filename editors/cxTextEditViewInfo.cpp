// Text view data and view info: the text rectangle and flags, selection colours, painting
// the text in place of the inner edit, content sizing and the truncation test for hints.
#include "editors/cxTextEditViewInfo.h"

#include "core/StrUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxCustomEdit.h"
#include "editors/cxEditUtils.h"
#include "editors/cxTextEdit.h"
#include "gui/Graphics.h"
#include "gui/SysColors.h"

#include <climits>

namespace {
// The bits that place text vertically. They are cleared together wherever rows must be counted
// from the top of the area.
constexpr TcxTextOutFlags kVertBits = tofCenterVert | tofBottom;

// "Z" reaches up to capital height and "g" below the baseline, so the result covers a full line
// even when the actual text has neither.
int ZgHeight(TcxCanvas* C) { return C->TextHeightOf("Zg"); }

// ColorToRGB comes first because a system colour is an index, not a mix of red, green and blue,
// and flipping its bits would mean nothing. For example 0x0000FF becomes 0xFFFF00.
TColor Inverse(TColor C) { return TColor(ColorToRGB(C) ^ 0xFFFFFF); }

// Bytes of the first Count characters of a UTF-8 text.
int BytesOf(const char* Text, int Count) {
  // Stops at the terminating zero, so a Count beyond the end is harmless. For "éa", Count 1 gives
  // 2 bytes, Count 2 gives 3, and Count 9 still gives 3.
  int bytes = 0;
  for (int i = 0; i < Count && Text[bytes]; ++i) bytes += static_cast<int>(Utf8CharLen(Text + bytes));
  return bytes;
}
}  // namespace

// ================================================================ view info

void TcxCustomTextEditViewInfo::CopyFrom(TObject* Source) {
  TcxCustomEditViewInfo::CopyFrom(Source);
  auto* s = dynamic_cast<TcxCustomTextEditViewInfo*>(Source);
  // A source of another class contributes only the base part copied above.
  if (!s) return;
  // OwnerDrawHook, its flag, TextOutData and the cached line height are not taken over; the target
  // keeps its own.
  NativeDropDownLook = s->NativeDropDownLook;
  Highlighted = s->Highlighted;
  LayoutFlags = s->LayoutFlags;
  EditingStyle = s->EditingStyle;
  PopupOpen = s->PopupOpen;
  InnerEditShown = s->InnerEditShown;
  MaxLineCount = s->MaxLineCount;
  SelStart = s->SelStart;
  SelLength = s->SelLength;
  SelTextColor = s->SelTextColor;
  SelBackgroundColor = s->SelBackgroundColor;
  Text = s->Text;
  TextRect = s->TextRect;
}

void TcxCustomTextEditViewInfo::ShiftBy(int DX, int DY) {
  TcxCustomEditViewInfo::ShiftBy(DX, DY);
  OffsetRect(TextRect, DX, DY);
  // A layout not yet prepared holds no positions worth moving. A prepared one stores absolute
  // coordinates, so its rectangle and every row must move along with TextRect or the text would
  // stay at the old place.
  if (!TextOutData.Prepared) return;
  OffsetRect(TextOutData.TextRect, DX, DY);
  for (TcxTextRow& r : TextOutData.Rows) {
    r.X += DX;
    r.Y += DY;
  }
}

void TcxCustomTextEditViewInfo::Draw(TcxCanvas* ACanvas) {
  // Without Properties the view counts as opaque.
  const bool transparent = Properties && Properties->Transparent();
  int frameMode = 0;
  if (NativeDropDownLook) frameMode = EditingStyle == tesFixedList || EditingStyle == tesNoEdit ? 2 : 1;
  // The fill is left out for a highlighted view because the highlight brush covers the area
  // further down, and for a transparent one so that what lies behind shows.
  DrawEditBackground(ACanvas, this, !transparent && !Highlighted, frameMode);
  TRect r = ContentRect;
  if (!InPlace) {
    // Paints the one-pixel ring between frame and content in the fill colour; with a theme this is
    // done only for a highlighted view.
    if ((!UsesTheme || Highlighted) && !transparent && EditingStyle != tesNoEdit)
      ACanvas->DrawBorderStrips(r, FillColor, 1, cxBordersAll);
    // The ring is taken off r even when it was not painted, so highlight and focus marker stay
    // inside it: 0,0,100,20 becomes 1,1,99,19.
    InflateRect(r, -1, -1);
  }
  // The hook replaces both highlight and text, but not the background above or the focus marker
  // below. The flag and the hook must both be set.
  if (OwnerDrawHookSet && OwnerDrawHook) {
    OwnerDrawHook(ACanvas, this, r);
  } else {
    if (Highlighted) {
      ACanvas->UseBrushColor(clHighlight);
      ACanvas->FillArea(r);
    }
    // A visible inner edit shows the text itself, so painting here would double it. PaintingCopy
    // forces the text in any case.
    if (PaintingCopy || !InnerEditVisible || !InnerEditShown) PaintText(ACanvas);
  }
  // The marker stands in for the inner edit's caret, so it is left out while that edit is shown,
  // in place, or while the popup is open.
  if (!InnerEditShown && Focused && !InPlace && !PopupOpen) {
    ACanvas->Font()->SetColor(Highlighted ? clHighlightText : clBtnText);
    ACanvas->UseBrushColor(Highlighted ? clHighlight : FillColor);
    ACanvas->DrawFocusMarker(r);
  }
}

void TcxCustomTextEditViewInfo::PaintText(TcxCanvas* ACanvas) {
  if (Text.empty()) return;
  // The font is assigned before its colour is set, because Assign also copies the colour and would
  // undo it.
  if (Font) ACanvas->Font()->Assign(Font);
  ACanvas->Font()->SetColor(Highlighted ? clHighlightText : TextColor);
  // A clear brush keeps the text output from painting boxes over the background or highlight.
  ACanvas->Canvas()->Brush()->SetStyle(bsClear);
  DrawTextOutData(ACanvas->Canvas(), TextOutData, Text, TextRect, LayoutFlags, SelStart, SelLength,
                  SelBackgroundColor, SelTextColor, MaxLineCount);
}

int TcxCustomTextEditViewInfo::LineHeightOn(TcxCanvas* ACanvas) {
  TFont* f = ACanvas->Font();
  const HDC dc = ACanvas->Handle();
  // The device handle is compared as well as the canvas, because one canvas object can be pointed
  // at another device where the same font has another height. The starting value -1 forces the
  // first measurement.
  if (FLineHeight < 0 || FLineCanvas != ACanvas || FLineDC != dc || !f->SameAs(FLineFont)) {
    FLineHeight = ZgHeight(ACanvas);
    FLineCanvas = ACanvas;
    FLineDC = dc;
    // A copy is kept, not the pointer, so that a later change to the canvas font is noticed by
    // SameAs.
    FLineFont.Assign(f);
  }
  return FLineHeight;
}

// Lays the text out afresh with no limit on height, then compares the row widths and the total
// height with TextRect. It leaves TextOutData alone, but changes the font of ACanvas.
bool TcxCustomTextEditViewInfo::IsTextTruncated(TcxCanvas* ACanvas) {
  if (Text.empty()) return false;
  if (Font) ACanvas->Font()->Assign(Font);
  TcxTextOutFlags flags = LayoutFlags & ~kVertBits;
  TRect area = TextRect;
  // Without word break the width is opened up too, so that an overlong row is measured whole.
  // INT_MAX / 2 leaves room for adding coordinates without overflow.
  if (!(flags & tofWordBreak)) area.Right = INT_MAX / 2;
  area.Bottom = INT_MAX / 2;
  TcxTextParams params;
  InitTextParams(ACanvas->Canvas(), flags, params);
  TcxTextRows rows;
  int count = 0;
  // A layout that fails is reported as truncated.
  if (!LayOutTextRows(ACanvas->Canvas(), Text.c_str(), area, MaxLineCount, count, rows, params)) return true;
  const int line = ZgHeight(ACanvas);
  int y = TextRect.Top;
  for (int i = 0; i < count; ++i) {
    // Rows point into the whole text and are not zero-terminated, and their length counts
    // characters, so it is converted to bytes first.
    String row = rows[i].Text ? String(rows[i].Text, BytesOf(rows[i].Text, rows[i].Length)) : String();
    while (!row.empty() && row.back() == ' ') row.pop_back();
    // Trailing spaces were removed above because cutting them off hides nothing.
    const int w = row.empty() ? 0 : ACanvas->TextWidthOf(row);
    if (w > TextRect.Width()) return true;
    y += row.empty() ? line : std::max(rows[i].Height, line);
  }
  // Ending exactly at the bottom still fits. With Top 2, Bottom 30 and two rows of 16, y goes 2,
  // 18, 34, so the text counts as cut off.
  return y > TextRect.Bottom;
}

bool TcxCustomTextEditViewInfo::NeedsHintInRect(TcxCanvas* ACanvas, TPoint P, String& AText, const TRect& R) {
  TRect area = TextRect;
  // An empty R means no clipping. Otherwise R, like P, is moved into the view's own coordinates:
  // with OffsetX 10, a point at X 15 is tested at 5.
  if (!IsRectEmpty(R)) {
    TRect visible = R;
    OffsetRect(visible, -OffsetX, -OffsetY);
    IntersectRect(area, area, visible);
  }
  const TPoint at{P.X - OffsetX, P.Y - OffsetY};
  // The cheap position test comes first, so the text is laid out only when the point is over its
  // visible part. AText is left untouched when the answer is false.
  if (!PtInRect(area, at) || !IsTextTruncated(ACanvas)) return false;
  AText = Text;
  return true;
}

// ================================================================ view data

void TcxCustomTextEditViewData::InitializeFromProperties() {
  TcxCustomEditViewData::InitializeFromProperties();
  ValueFormattedByProvider = Properties->HasProviderDisplayFormat();
}

// Without an editor the answer is false, and the view info then paints the text itself.
bool TcxCustomTextEditViewData::OwnerShowsInnerEdit() { return Edit && Edit->IsInnerEditShown(); }

void TcxCustomTextEditViewData::ComputeViewInfo(TcxCanvas* ACanvas, const TRect& R, TPoint P, TcxMouseButtonCode Button,
                                                TcxCustomEditViewInfo* V, TShiftState Shift, bool Recalculate) {
  TcxCustomEditViewData::ComputeViewInfo(ACanvas, R, P, Button, V, Shift, Recalculate);
  auto* t = dynamic_cast<TcxCustomTextEditViewInfo*>(V);
  if (!t) return;
  t->Highlighted = false;
  t->EditingStyle = TextProperties()->EditingStyle();
  t->InnerEditShown = OwnerShowsInnerEdit();
  t->PopupOpen = Edit && Edit->IsPopupOpen();
  // The rectangle must be ready before CalculateTextFlags, which wraps the text to its width and
  // compares the rows with its height.
  ComputeTextRect(ACanvas, t);
  t->MaxLineCount = GetMaxLineCount();
  // Rectangle and flags may have changed, so an earlier layout must not be used again.
  t->TextOutData.Prepared = false;
  CalculateTextFlags(ACanvas, t);
}

void TcxCustomTextEditViewData::GetTextMargins(TRect& M) {
  const TcxEditContentParameters& c = ContentParameters;
  M = Rect(c.OffsetLeft, c.OffsetTop, c.OffsetRight, c.OffsetBottom);
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  if (!InPlace && (s == tesFixedList || s == tesNoEdit)) {
    // Moves top-aligned text down a pixel without changing its height: with offsets of 2 in a
    // content of 0 to 20, the text spans 3 to 19 instead of 2 to 18.
    if (VertAlignment == taTopJustify) {
      M.Top += 1;
      M.Bottom -= 1;
    }
    // The extra pixel goes to the side the text leans on; centred text counts as left here.
    if (HorzAlignment == taRightJustify) M.Right += 1;
    else M.Left += 1;
  }
}

void TcxCustomTextEditViewData::ComputeTextRect(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* V) {
  TRect m;
  GetTextMargins(m);
  const TRect& c = V->ContentRect;
  V->TextRect = Rect(c.Left + m.Left, c.Top + m.Top, c.Right - m.Right, c.Bottom - m.Bottom);
  // In place the area given by the host is kept, even if a line does not fit.
  if (InPlace) return;
  if (V->Font) ACanvas->Font()->Assign(V->Font);
  const int line = V->LineHeightOn(ACanvas);
  // Raises a height that is too small to one full line, even past the content: with Top 2 and a
  // line of 16, Bottom becomes 18.
  if (V->TextRect.Height() < line) V->TextRect.Bottom = std::min(V->TextRect.Top + line, std::max(c.Bottom, V->TextRect.Top + line));
}

TcxTextOutFlags TcxCustomTextEditViewData::GetTextFlags() {
  // Left and top alignment have no bit of their own; they apply when none of the bits below is
  // added.
  TcxTextOutFlags f = tofSingleLine | tofPreventLeftExceed | tofPreventTopExceed;
  if (HorzAlignment == taRightJustify) f |= tofRight;
  else if (HorzAlignment == taCenter) f |= tofCenterHorz;
  if (VertAlignment == taBottomJustify) f |= tofBottom;
  else if (VertAlignment == taVCenter) f |= tofCenterVert;
  return f;
}

void TcxCustomTextEditViewData::CalculateTextFlags(TcxCanvas* ACanvas, TcxCustomTextEditViewInfo* V) {
  V->LayoutFlags = GetTextFlags();
  const bool rowsAllowed = !TextProperties()->ForcesSingleRow() && (Properties->GetFeatureFlags() & 2) &&
                           (PaintOptions & 2);
  if (rowsAllowed && Style && Style->Font() && (V->PaintOptions & 2)) {
    ACanvas->Font()->Assign(Style->Font());
    TcxTextOutFlags multi = (V->LayoutFlags & ~tofSingleLine) | tofWordBreak | tofWholeRows;
    TRect m;
    GetTextMargins(m);
    // Adds the margins back and takes off the plain offsets and the borders, so only the extra
    // pixel of GetTextMargins stays. With a text width of 100, margins 3 and 2, offsets 2 and 2
    // and borders 1 and 1, the result is 99.
    int width = V->TextRect.Width() + m.Left + m.Right - ContentParameters.OffsetLeft - ContentParameters.OffsetRight -
                V->BorderExtent.Left - V->BorderExtent.Right;
    if (HorzAlignment == taRightJustify) ++width;
    TcxTextParams params;
    InitTextParams(ACanvas->Canvas(), multi, params);
    TcxTextRows rows;
    int count = 0;
    // The width is kept at 1 or more, since TextRect can be narrower than the borders taken off.
    LayOutTextRows(ACanvas->Canvas(), V->Text.c_str(), Rect(0, 0, std::max(width, 1), INT_MAX / 2), 0, count, rows,
                   params);
    // Text that fits on one row keeps the single-line flags and its vertical alignment.
    if (count > 1) {
      V->LayoutFlags = multi;
      int height = 0;
      for (int i = 0; i < count; ++i) height += rows[i].Height;
      // Rows too tall for the area start at the top, so the beginning stays readable: three rows
      // of 16 need 48 and do not fit into 40.
      if (height > V->TextRect.Height()) V->LayoutFlags &= ~kVertBits;
    }
  }
  if (V->PaintOptions & 8) V->LayoutFlags |= tofEndEllipsis;
  V->NativeDropDownLook = HasNativeDropDownLook();
}

void TcxCustomTextEditViewData::PrepareDisplayText(const Variant& Value, String& Text) {
  // A value formatted by a provider is already the text to show, so the properties' own formatting
  // is skipped.
  if (ValueFormattedByProvider) {
    Text = VarToStr(Value);
  } else {
    Variant shown;
    TextProperties()->FormatValue(Value, IsEditFocusedForDisplay(), shown);
    Text = VarToStr(shown);
  }
  TextProperties()->ApplyEchoAndCase(Text);
}

void TcxCustomTextEditViewData::FillValueText(TcxCanvas*, const Variant& Value, TcxCustomEditViewInfo* V) {
  auto* t = dynamic_cast<TcxCustomTextEditViewInfo*>(V);
  if (!t) return;
  if (TextFlag) t->Text.clear();
  else PrepareDisplayText(Value, t->Text);
  t->SelStart = SelStart;
  t->SelLength = SelLength;
  // Without a selection the colours are left as they are, since nothing is drawn with them.
  if (SelLength == 0) return;
  // A single given colour yields the other by inversion: text 0x0000FF alone gets the background
  // 0xFFFF00. With neither given, the system highlight colours apply.
  if (TextColorB == clDefault) {
    if (TextColorA != clDefault) {
      t->SelTextColor = TextColorA;
      t->SelBackgroundColor = Inverse(TextColorA);
    } else if (Style && Style->Color() == clHighlight) {
      // Highlight on highlight would hide the selection.
      t->SelTextColor = clWhite;
      t->SelBackgroundColor = clBlack;
    } else {
      t->SelTextColor = clHighlightText;
      t->SelBackgroundColor = clHighlight;
    }
  } else {
    t->SelBackgroundColor = TextColorB;
    t->SelTextColor = TextColorA != clDefault ? TextColorA : Inverse(TextColorB);
  }
}

void TcxCustomTextEditViewData::SetDisplayTextFromEditValue(const String& Text, TcxCustomTextEditViewInfo* V) {
  String t = Text;
  // Text is taken as formatted already; only echo mode and case are applied, on a copy.
  TextProperties()->ApplyEchoAndCase(t);
  V->Text = t;
  V->TextOutData.Prepared = false;
}

void TcxCustomTextEditViewData::ComputeContentExtent(TcxCanvas* ACanvas, TcxCustomEditViewInfo* V, TRect& E) {
  TcxCustomEditViewData::ComputeContentExtent(ACanvas, V, E);
  if (!InPlace && HasNativeDropDownLook() && NativeStyle) E.Right += 1;
}

TSize TcxCustomTextEditViewData::MeasureText(TcxCanvas* ACanvas, const String& Text,
                                             const TcxEditSizeParameters& Parameters, TcxTextOutFlags Flags) {
  if (Style && Style->VisibleFont()) ACanvas->Font()->Assign(Style->VisibleFont());
  const TcxTextEditingStyle s = TextProperties()->EditingStyle();
  // Allows for the extra pixel GetTextMargins adds, unless a native drop-down look is drawn.
  const bool adjust = !InPlace && (s == tesFixedList || s == tesNoEdit) && !(HasNativeDropDownLook() && NativeStyle);
  const int line = ZgHeight(ACanvas);
  const TPoint sums = GetContentOffsetSums();
  TSize size{0, 0};
  // A width of zero or more is fixed, and the height follows from it; a negative one asks for the
  // natural width of the text on one line.
  if (Parameters.Width >= 0) {
    if (Parameters.LineCount > 0 && !(Flags & tofSingleLine) && false) {
      size = TSize{Parameters.Width, Parameters.LineCount * line};
    } else {
      const int w = Parameters.Width - (InPlace ? 2 : 0) - (adjust ? 1 : 0);
      size.cx = w <= 0 ? 0 : Parameters.Width;
      if (w <= 0 || Text.empty() || (Flags & tofSingleLine)) {
        size.cy = Text.empty() && TextFlag ? 0 : line;
      } else {
        TcxTextOutFlags f = ((Flags & ~tofSingleLine) | tofWordBreak | tofWholeRows) & ~kVertBits;
        TcxTextParams params;
        InitTextParams(ACanvas->Canvas(), f, params);
        TcxTextRows rows;
        int count = 0;
        LayOutTextRows(ACanvas->Canvas(), Text.c_str(), Rect(0, 0, w, INT_MAX / 2), 0, count, rows, params);
        // LineCount is an upper limit: five rows with a limit of 3 and a line of 16 give 48.
        if (Parameters.LineCount > 0) count = std::min(count, Parameters.LineCount);
        size.cy = line * std::max(count, 1);
      }
    }
  } else {
    size.cy = line;
    size.cx = Text.empty() ? 0 : ACanvas->TextWidthOf(Text);
    if (adjust) size.cx += 1;
    size.cx += sums.X;
  }
  // Offsets are added only to a real height, so an empty text that takes no room stays at 0.
  if (size.cy > 0) size.cy += sums.Y;
  return size;
}

void TcxCustomTextEditViewData::GetTextSize(TcxCanvas* ACanvas, const Variant& Value, TSize& Size,
                                            const TcxEditSizeParameters& Parameters) {
  TcxCustomEditViewData::GetTextSize(ACanvas, Value, Size, Parameters);
  String text;
  PrepareDisplayText(Value, text);
  const TSize t = MeasureText(ACanvas, text, Parameters, GetTextFlags());
  // Added to the size the base class computed, so the base call has to come first.
  Size.cx += t.cx;
  Size.cy += t.cy;
}
