// Drawing helpers of the editors: background and border, button frames and faces, button
// widths and small geometry helpers.
#include "editors/cxEditUtils.h"

#include "core/Scope.h"
#include "editors/cxCanvas.h"
#include "editors/cxContainer.h"
#include "editors/cxEditPaintUtils.h"
#include "editors/cxEditProperties.h"
#include "editors/cxEditViewInfo.h"
#include "editors/dxOffice11.h"
#include "editors/dxThemeManager.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/ImgList.h"
#include "gui/Pictures.h"
#include "gui/SysColors.h"

#include <algorithm>
#include <memory>

namespace {
// Each text pass of DrawCaption uses these same flags, so the disabled caption's highlight copy
// and shadow copy break and align alike and stay exactly one pixel apart.
constexpr TcxTextFlags kButtonCaptionFlags = txAlignHCenter | txAlignVCenter | txSingleLine | txShowPrefix | txEndEllipsis;

HTHEME ButtonTheme(const TcxEditButtonViewInfo* K) { return AcquireThemeHandle(K->ComboStyle ? tcComboBox : tcButton); }

// The left plus right (or top plus bottom) content margins of a theme class, part 1, state 1.
TRect ThemeMargins(HTHEME Theme, HDC DC) {
  TRect c;
  // Measures the theme on a 100 by 100 probe, so the far margins are 100 minus the content's right
  // and bottom. A content rectangle of 3, 3, 97, 97 gives margins 3, 3, 3, 3. A failed query gives
  // an empty rectangle, which callers add up as zero margins.
  const TRect probe = Rect(0, 0, 100, 100);
  if (GetThemeBackgroundContentRect(Theme, DC, 1, 1, probe, c) != S_OK) return TRect();
  return Rect(c.Left, c.Top, 100 - c.Right, 100 - c.Bottom);
}

// Shrinks R by the pixel it has just drawn, so calling it again nests the next frame inside: a 20
// by 20 rectangle leaves 18 by 18, then 16 by 16. Shade keeps the same contract.
void Frame(TcxCanvas* C, TRect& R, TColor Colour) {
  C->DrawBorderStrips(R, Colour, 1, cxBordersAll);
  InflateRect(R, -1, -1);
}

void Shade(TcxCanvas* C, TRect& R, TColor A, TColor B) {
  C->DrawShadedFrame(R, A, B, cxBordersAll, 1);
  InflateRect(R, -1, -1);
}
}  // namespace

// ================================================================ small helpers

TPoint PlaceCentred(const TRect& R, int W, int H, bool Pressed) {
  // With R 11 wide and W 7 the item starts 2 pixels in, or 3 when pressed. The pressed shift
  // happens on an axis only when there is room left on its far side, so an item that fills R stays
  // put.
  TPoint p{R.Left + (R.Width() - W) / 2, R.Top + (R.Height() - H) / 2};
  if (Pressed) {
    if (p.X + W < R.Right) ++p.X;
    if (p.Y + H < R.Bottom) ++p.Y;
  }
  return p;
}

void FillRingBetween(TcxCanvas* ACanvas, const TRect& O, const TRect& I, HBRUSH Brush) {
  if (IsRectEmpty(O) || O == I) return;
  HDC dc = ACanvas->Handle();
  if (IsRectEmpty(I)) {
    FillRect(dc, O, Brush);
    return;
  }
  FillRect(dc, Rect(O.Left, O.Top, I.Left, O.Bottom), Brush);
  FillRect(dc, Rect(I.Left, O.Top, I.Right, I.Top), Brush);
  FillRect(dc, Rect(I.Right, O.Top, O.Right, O.Bottom), Brush);
  FillRect(dc, Rect(I.Left, I.Bottom, I.Right, O.Bottom), Brush);
}

int InnerEditHeightCorrection(TcxCustomEditProperties* AProperties, bool InPlace) {
  return InPlace && AProperties->Buttons()->Count() > 0 ? 1 : 0;
}

TColor HighlightBorderColor(bool Office11) { return Office11 ? Office11Color21 : clHighlight; }

TColor HighlightedButtonFaceColor(bool Pressed, bool Office11) {
  const TcxPainterButtonState s = Pressed ? pbsPressed : pbsHot;
  if (Office11) return TcxOffice11LookAndFeelPainter::Instance()->ButtonFaceColor(s);
  return TcxUltraFlatLookAndFeelPainter::Instance()->ButtonFaceColor(s);
}

bool EditShowsShadow(TcxCustomEditViewData* D) {
  return D->Style->Shadow() && !TcxCustomEditViewData::UsesNativeEditTheme(D->Style->LookAndFeel());
}

TcxLookAndFeelPainterClass ButtonPainterClass(bool NativeStyle, TcxLookAndFeelKind Kind) {
  // The native painter wins over Kind only while visual styles are active; otherwise the choice
  // falls through to Kind, and a kind without a case gets the standard painter.
  if (NativeStyle && VisualStylesActive()) return TcxWinXPLookAndFeelPainter::Instance();
  switch (Kind) {
    case lfFlat: return TcxFlatLookAndFeelPainter::Instance();
    case lfUltraFlat: return TcxUltraFlatLookAndFeelPainter::Instance();
    case lfOffice11: return TcxOffice11LookAndFeelPainter::Instance();
    default: return TcxStandardLookAndFeelPainter::Instance();
  }
}

// Accepts null, so callers can test the glyph here before reading its size.
bool HasUsableGlyph(TBitmap* B) { return B && !B->Empty() && B->Width() >= 1 && B->Height() >= 1; }

// ================================================================ lines

void DrawPixelLines(TcxCanvas* C, const std::vector<TPoint>& P, TColor Colour, bool UseBrush) {
  if (P.empty()) return;
  if (!UseBrush) {
    C->Pen()->SetColor(Colour);
    C->Polyline(P);
    // Polyline leaves out the final point, so the last pixel is set by hand.
    C->SetPixel(P.back().X, P.back().Y, Colour);
    return;
  }
  HBRUSH b = GetSolidBrush(Colour);
  HDC dc = C->Handle();
  // Segments must be horizontal or vertical; one that is not vertical is filled as a horizontal
  // run at its first point's Y. Each run includes its start pixel and leaves its end pixel to the
  // next run.
  for (size_t i = 0; i + 1 < P.size(); ++i) {
    TPoint a = P[i], z = P[i + 1];
    if (a.X == z.X) {
      // FillRect excludes the far edge, so a run going up is moved by one to keep its start and
      // drop its end: from 5 to 2 becomes 6 and 3, filling rows 3, 4 and 5.
      if (a.Y > z.Y) ++a.Y, ++z.Y;
      FillRect(dc, Rect(a.X, std::min(a.Y, z.Y), a.X + 1, std::max(a.Y, z.Y)), b);
    } else {
      if (a.X > z.X) ++a.X, ++z.X;
      FillRect(dc, Rect(std::min(a.X, z.X), a.Y, std::max(a.X, z.X), a.Y + 1), b);
    }
  }
  // The last point belongs to no run, so it is filled separately; this also draws a path of a
  // single point.
  FillRect(dc, Rect(P.back().X, P.back().Y, P.back().X + 1, P.back().Y + 1), b);
}

// Draws the chosen sides one pixel thick and takes that pixel off R on each of them. A rectangle
// of 0, 0, 10, 10 with left and top sides becomes 1, 1, 10, 10.
void DrawEdgeLines(TcxCanvas* C, TRect& R, TcxBorders Sides, TColor Colour) {
  // Taken before R shrinks, so each side runs the full original length and the corners meet. The
  // right and bottom are reduced by one because the lines include their end points.
  const TRect E = Rect(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
  C->Pen()->SetColor(Colour);
  if (Sides.Contains(bLeft)) {
    DrawPixelLines(C, {{E.Left, E.Top}, {E.Left, E.Bottom}}, Colour, false);
    ++R.Left;
  }
  if (Sides.Contains(bRight)) {
    DrawPixelLines(C, {{E.Right, E.Top}, {E.Right, E.Bottom}}, Colour, false);
    --R.Right;
  }
  if (Sides.Contains(bTop)) {
    DrawPixelLines(C, {{E.Left, E.Top}, {E.Right, E.Top}}, Colour, false);
    ++R.Top;
  }
  if (Sides.Contains(bBottom)) {
    DrawPixelLines(C, {{E.Left, E.Bottom}, {E.Right, E.Bottom}}, Colour, false);
    --R.Bottom;
  }
}

// ================================================================ glyphs

void DrawGlyph(TCanvas* C, int X, int Y, TBitmap* Back, TColor BackColour, bool Enabled, TBitmap* Glyph) {
  // When Back is given it is also the work surface: the glyph is painted into it and the result is
  // copied to C, so its contents change. Otherwise BackColour goes behind the glyph, and clNone
  // leaves what is already on C showing.
  const int w = Glyph->Width(), h = Glyph->Height();
  const TRect size = Rect(0, 0, w, h);
  if (Enabled) {
    TBrush* brush = Back ? Back->Canvas()->Brush() : C->Brush();
    const TBrushStyle saved = brush->Style();
    if (Back || BackColour == clNone) brush->SetStyle(bsClear);
    else brush->SetColor(BackColour);
    if (Back) {
      Back->Canvas()->BrushCopy(size, Glyph, size, Glyph->TransparentColor());
      C->Draw(X, Y, Back);
    } else {
      C->BrushCopy(Rect(X, Y, X + w, Y + h), Glyph, size, Glyph->TransparentColor());
    }
    brush->SetStyle(saved);
    return;
  }
  // The disabled look comes from the image list's drawing with its enabled argument false, so a
  // list of one image is built for the call, with the glyph's transparent colour as its mask.
  std::unique_ptr<TCustomImageList> images(TCustomImageList::CreateSize(w, h));
  images->AddMasked(Glyph, Glyph->TransparentColor());
  if (!Back && BackColour != clNone) {
    // Background and glyph are put together off screen, so C receives the finished picture in one
    // copy.
    TBitmap tmp;
    tmp.SetSize(w, h);
    FillRect(tmp.Canvas()->Handle(), size, GetSolidBrush(BackColour));
    images->Draw(tmp.Canvas(), 0, 0, 0, false);
    C->Draw(X, Y, &tmp);
  } else if (Back) {
    images->Draw(Back->Canvas(), 0, 0, 0, false);
    C->Draw(X, Y, Back);
  } else {
    images->Draw(C, X, Y, 0, false);
  }
}

void DrawGlyph(TcxCanvas* C, int X, int Y, TBitmap* Back, TColor BackColour, bool Enabled, TBitmap* Glyph) {
  DrawGlyph(C->Canvas(), X, Y, Back, BackColour, Enabled, Glyph);
}

// ================================================================ background

namespace {
void DrawPlainBackground(TcxCanvas* C, TcxCustomEditViewInfo* V, bool FillContent, HBRUSH B) {
  // The frame is built outwards from the inside rectangle, by the border width w.
  TRect F = V->InsideBorderRect;
  const int w = ContainerBorderWidth(TcxContainerBorderStyle(V->EditBorderStyle));
  F.Left -= w;
  F.Top -= w;
  // For the shadow, the right and bottom grow only where the edge is shown; the hidden ones are
  // added afterwards for the frame. With an inside of 10, 10, 90, 30, w of 1 and the right edge
  // hidden, the shadow gets 9, 9, 90, 31 and the frame 9, 9, 91, 31.
  if (V->ShownEdges.Contains(bRight)) F.Right += w;
  if (V->ShownEdges.Contains(bBottom)) F.Bottom += w;
  if (V->ShadowVisible) DrawContainerShadow(C, F);
  if (!V->ShownEdges.Contains(bRight)) F.Right += w;
  if (!V->ShownEdges.Contains(bBottom)) F.Bottom += w;
  switch (V->EditBorderStyle) {
    case ebsSingle:
    case ebsThick: C->DrawBorderStrips(F, V->ShownBorderColor, w, cxBordersAll); break;
    case ebsFlat:
      C->DrawEdge3D(F, true, true, V->ShownEdges);
      InflateRect(F, -1, -1);
      C->DrawBorderStrips(F, clBtnFace, 1, cxBordersAll);
      break;
    case ebs3D:
      C->DrawEdge3D(F, true, true, V->ShownEdges);
      InflateRect(F, -1, -1);
      C->DrawShadedFrame(F, cl3DDkShadow, cl3DLight, V->ShownEdges, 1);
      break;
    default: break;  // none; ultra-flat and Office 2003 are shown as single by the view data
  }
  HDC dc = C->Handle();
  const TRect& O = V->OuterBounds;
  const TRect& I = V->InsideBorderRect;
  // In place, the fill reaches out to OuterBounds, either whole or, when the content is left
  // alone, as a ring around the inside. Elsewhere only the inside rectangle is filled, and only on
  // request.
  if (V->InPlace) {
    if (FillContent) {
      FillRect(dc, O, B);
    } else if (V->InPlaceBorderSet) {
      FillRect(dc, Rect(O.Left, O.Top, I.Left, O.Bottom), B);
      FillRect(dc, Rect(I.Left, O.Top, I.Right, I.Top), B);
      FillRect(dc, Rect(I.Left, I.Bottom, I.Right, O.Bottom), B);
      FillRect(dc, Rect(I.Right, O.Top, O.Right, O.Bottom), B);
    }
  } else if (FillContent) {
    FillRect(dc, I, B);
  }
}

void DrawThemedBackground(TcxCanvas* C, TcxCustomEditViewInfo* V, bool FillContent, int FrameMode, HBRUSH B) {
  HDC dc = C->Handle();
  // Without a themed frame the whole outer rectangle is filled, whatever FillContent says.
  if (V->InPlace || V->EditBorderStyle == ebsNone) {
    FillRect(dc, V->OuterBounds, B);
    return;
  }
  HTHEME theme = AcquireThemeHandle(tcEdit);
  TRect c = V->OuterBounds;
  {
    const int saved = SaveDC(dc);
    // FrameMode decides where the frame ends and the content starts: 0 asks the theme, 1 takes
    // three pixels off the left, top and bottom and ends one pixel before the content's right, and
    // other values use ContentRect itself.
    if (FrameMode == 0) {
      GetThemeBackgroundContentRect(theme, dc, 1, V->ThemeState, V->OuterBounds, c);
    } else if (FrameMode == 1) {
      InflateRect(c, -3, -3);
      c.Right = V->ContentRect.Right - 1;
    } else {
      c = V->ContentRect;
    }
    // The content is cut out of the clip so the theme paints only the frame around it. The clip
    // has to be restored before the fills below, which paint inside that hole.
    ExcludeClipRect(dc, c.Left, c.Top, c.Right, c.Bottom);
    DrawThemeBackground(theme, dc, 1, V->ThemeState, V->OuterBounds, nullptr);
    RestoreDC(dc, saved);
  }
  // With the content left alone, only the gap between the themed frame and the inside rectangle is
  // filled. In mode 2 nothing is.
  if (!FillContent && FrameMode != 2) FillRingBetween(C, c, V->InsideBorderRect, B);
  else if (FillContent) FillRect(dc, c, B);
}
}  // namespace

namespace {
// The plain frame drawn with the inside filled around the buttons rather than under a clip
// that leaves them out, when that is the same: the frame lies outside the inside rectangle,
// so only the fill meets the buttons, and buttons that lie within the inside and take its
// whole height leave bands of it to fill. Whether it could, and then done.
bool DrawPlainBackgroundAroundButtons(TcxCanvas* C, TcxCustomEditViewInfo* V, bool FillContent, HBRUSH B) {
  // The limit of eight matches the fixed array below and counts hidden buttons too. Every false
  // return comes before any drawing, so the caller can start afresh with the clipped way.
  if (V->UsesTheme || V->InPlace || V->Buttons.size() > 8) return false;
  const TRect& I = V->InsideBorderRect;
  TRect shown[8];
  int n = 0;
  for (TcxEditButtonViewInfo* b : V->Buttons) {
    const TRect& r = b->VisibleBounds;
    if (IsRectEmpty(r)) continue;
    // A button that does not span the full height, or sticks out of the inside, would leave areas
    // that plain vertical bands cannot cover.
    if (r.Top > I.Top || r.Bottom < I.Bottom || r.Left < I.Left || r.Right > I.Right) return false;
    shown[n++] = r;
  }
  DrawPlainBackground(C, V, false, B);
  if (!FillContent || IsRectEmpty(I)) return true;
  for (int i = 1; i < n; ++i)  // by their left edges; there are a few
    for (int j = i; j > 0 && shown[j].Left < shown[j - 1].Left; --j) std::swap(shown[j], shown[j - 1]);
  HDC dc = C->Handle();
  // Everything left of x is already filled or belongs to a button. With an inside from 0 to 100
  // and buttons at 40 to 60 and 80 to 100, the bands are 0 to 40 and 60 to 80, and nothing is left
  // after the loop.
  int x = I.Left;
  for (int i = 0; i < n; ++i) {
    if (shown[i].Left > x) FillRect(dc, Rect(x, I.Top, shown[i].Left, I.Bottom), B);
    // The maximum keeps x from moving back when one button ends inside an earlier one.
    x = std::max(x, shown[i].Right);
  }
  if (x < I.Right) FillRect(dc, Rect(x, I.Top, I.Right, I.Bottom), B);
  return true;
}
}  // namespace

void DrawEditBackground(TcxCanvas* C, TcxCustomEditViewInfo* V, bool FillContent, int FrameMode) {
  HBRUSH B = GetSolidBrush(V->FillColor);
  HDC dc = C->Handle();
  int saved = 0;
  // The first button's transparency stands for all of them. This shortcut refuses in-place
  // editors, so it does not bypass the OnCustomDrawEditor handler below.
  if (!V->Buttons.empty() && !V->Buttons[0]->PartlyTransparentTheme && DrawPlainBackgroundAroundButtons(C, V, FillContent, B)) {
    V->PaintButtons(C);
    return;
  }
  if (!V->Buttons.empty() && !V->Buttons[0]->PartlyTransparentTheme) {
    // Opaque buttons are cut out of the clip so the background is not painted under them first.
    // Partly transparent ones skip this because the background must show through.
    saved = SaveDC(dc);
    for (TcxEditButtonViewInfo* b : V->Buttons) {
      const TRect& r = b->VisibleBounds;
      ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    }
  }
  bool done = false;
  // A handler that sets done replaces the default background only; the buttons are still painted.
  if (V->InPlace && V->OnCustomDrawEditor) V->OnCustomDrawEditor(V, C, done);
  if (!done) {
    if (V->UsesTheme) DrawThemedBackground(C, V, FillContent, FrameMode, B);
    else DrawPlainBackground(C, V, FillContent, B);
  }
  // Must come before PaintButtons, because the clip still leaves out the very areas the buttons
  // are drawn in.
  if (saved) RestoreDC(dc, saved);
  V->PaintButtons(C);
}

// ================================================================ button frames

namespace {
void UltraFlatFrame(TcxCanvas* C, TcxCustomEditViewInfo* V, TcxEditButtonViewInfo* K, int Index, TRect R,
                    bool Office) {
  TColor F;
  if (K->Transparent) F = K->BackgroundColor;
  else if (K->State == ebsDisabled) F = clBtnFace;
  else if (K->State == ebsNormal) F = Office ? Office11Color02 : clBtnFace;
  else F = HighlightedButtonFaceColor(K->State == ebsPressed, Office);
  const TColor H = HighlightBorderColor(Office);
  const bool quiet = K->State == ebsDisabled || K->State == ebsNormal;
  if (quiet || (K->InPlace && !(V->PaintOptions & 4))) {
    // A quiet button's frame takes the background colour, so it keeps its pixel of space without
    // standing out, and the size stays the same when the highlight appears.
    Frame(C, R, quiet ? K->BackgroundColor : H);
    TRect content = R;
    ++content.Left;
    --content.Right;
    V->PaintButtonFace(C, Index, F, clBtnText, content, R);
    return;
  }
  // From here R becomes the content rectangle and G the face background. A side with a drawn line
  // shrinks both; a side without one shrinks only R, so the background runs up to the editor's
  // edge. A rightmost, right-aligned button at 80, 0, 100, 20, away from the inside's left edge,
  // ends with R 82, 1, 98, 19 and G 81, 0, 100, 20.
  TRect G = R;
  if (K->LeftAligned) {
    if (K->IsLeftmost) {
      ++R.Left;
    } else {
      DrawEdgeLines(C, R, {bLeft}, H);
      ++G.Left;
    }
    if (R.Right != V->InsideBorderRect.Right) {
      DrawEdgeLines(C, R, {bRight}, H);
      --G.Right;
    } else {
      --R.Right;
    }
  } else {
    if (K->IsRightmost) {
      --R.Right;
    } else {
      DrawEdgeLines(C, R, {bRight}, H);
      --G.Right;
    }
    if (R.Left == V->InsideBorderRect.Left) {
      ++R.Left;
    } else {
      DrawEdgeLines(C, R, {bLeft}, H);
      ++G.Left;
    }
  }
  InflateRect(R, -1, -1);
  V->PaintButtonFace(C, Index, F, clBtnText, R, G);
}

void HotFlatFrame(TcxCanvas* C, TcxCustomEditViewInfo* V, TcxEditButtonViewInfo* K, int Index, TRect R) {
  static const TColor kFace[] = {clBtnFace, clBtnFace, clBtnText, clBtnShadow};
  const TColor F = K->Transparent ? K->BackgroundColor : kFace[K->State & 3];
  // The button that closes its group gets a full frame. The others draw the side facing inwards in
  // the face colour, so two neighbours are separated by one shadow line and not two.
  const bool alone = K->LeftAligned ? K->IsRightmost : K->IsLeftmost;
  if (alone) {
    Frame(C, R, clBtnShadow);
  } else {
    TcxBorders outer{bTop, bBottom};
    outer += K->LeftAligned ? bLeft : bRight;
    DrawEdgeLines(C, R, outer, clBtnShadow);
    DrawEdgeLines(C, R, {K->LeftAligned ? bRight : bLeft}, F);
  }
  // Both branches above take one pixel off every side, so the face has the same size either way: a
  // 20 by 20 button is left with 16 by 18.
  DrawEdgeLines(C, R, {bLeft, bRight}, F);
  TColor content = clBtnText;
  if (K->State == ebsHot) content = K->Transparent ? clBtnShadow : clWindow;
  else if (K->State == ebsPressed) content = clWindow;
  V->PaintButtonFace(C, Index, F, content, R, R);
}
}  // namespace

void DrawEditButtonFrame(TcxCanvas* C, TcxCustomEditViewInfo* V, int Index, const TRect& Bounds,
                         TcxEditButtonStyle Style) {
  TcxEditButtonViewInfo* K = V->Buttons[Index];
  HDC dc = C->Handle();
  // A nonzero ThemeState, set by CalculateButtonThemeData, selects theme drawing, which uses the
  // button's own Bounds and ignores Style.
  if (K->ThemeState != 0) {
    if (K->ComboStyle) {
      DrawThemeBackground(AcquireThemeHandle(tcComboBox), dc, 1, K->ThemeState, K->Bounds, nullptr);
      // The combo box theme part draws its own arrow, so no face is painted over it.
      return;
    }
    HTHEME theme = AcquireThemeHandle(tcButton);
    DrawThemeBackground(theme, dc, 1, K->ThemeState, K->Bounds, nullptr);
    TRect c = K->Bounds;
    GetThemeBackgroundContentRect(theme, dc, 1, K->ThemeState, K->Bounds, c);
    V->PaintButtonFace(C, Index, TColor(0), clBtnText, c, c);
    return;
  }
  TRect R = Bounds;
  const TColor F = K->Transparent ? K->BackgroundColor : clBtnFace;
  const bool pressed = K->State == ebsPressed;
  // Pressed and unpressed variants of a style take the same number of pixels, so the content area
  // does not change size with the state. ButtonFrameHeightAllowance depends on the heights used
  // here: two pixels at top and bottom for bts3D, one for the other drawn styles.
  switch (Style) {
    case btsDefault: return;
    case bts3D:
      if (pressed) {
        Frame(C, R, clBtnShadow);
        Frame(C, R, F);
      } else {
        Shade(C, R, cl3DLight, cl3DDkShadow);
        Shade(C, R, clBtnHighlight, clBtnShadow);
      }
      break;
    case btsFlat:
      DrawEdgeLines(C, R, {bLeft}, F);
      // Swapping the two colours turns the raised edge into a sunken one.
      if (pressed) Shade(C, R, clBtnShadow, clBtnHighlight);
      else Shade(C, R, clBtnHighlight, clBtnShadow);
      DrawEdgeLines(C, R, {bRight}, F);
      break;
    case btsSimple:
      Frame(C, R, K->BackgroundColor);
      DrawEdgeLines(C, R, {bLeft, bRight}, F);
      break;
    case btsHotFlat: return HotFlatFrame(C, V, K, Index, R);
    case btsUltraFlat:
    case btsOffice11: return UltraFlatFrame(C, V, K, Index, R, Style == btsOffice11);
  }
  V->PaintButtonFace(C, Index, F, clBtnText, R, R);
}

// ================================================================ button faces

namespace {
void DrawEllipsis(TcxCanvas* C, TcxEditButtonViewInfo* K, TColor Colour, const TRect& R) {
  // Three dots with gaps of two pixels take 3 * d + 4: 10 pixels with dots of two, 7 with dots of
  // one. The larger dots are used from a width of 12.
  const int d = R.Width() > 11 ? 2 : 1;
  const TPoint p = PlaceCentred(R, 3 * d + 4, d, K->State == ebsPressed);
  auto dots = [&](int dx, int dy, TColor c) {
    HBRUSH b = GetSolidBrush(c);
    for (int x : {p.X, p.X + d + 2, p.X + 2 * d + 4})
      FillRect(C->Handle(), Rect(x + dx, p.Y + dy, x + dx + d, p.Y + dy + d), b);
  };
  if (K->State == ebsDisabled) {
    // The highlight copy goes first, one pixel down and right, so the shadow dots lie on top and
    // give the engraved look.
    dots(1, 1, clBtnHighlight);
    dots(0, 0, clBtnShadow);
  } else {
    dots(0, 0, Colour);
  }
}

// Widens the content rectangle to the button's extent along one axis (odd leftovers on the
// far side when pressed, the near side otherwise).
void Widen(int& Lo, int& Hi, int Extent, bool Pressed) {
  // Widening 2 to 11 to an extent of 14 leaves D at 5 and h at 2. Pressed gives 0 to 14, otherwise
  // -1 to 13: the same width, one pixel further right when pressed.
  const int D = Extent - (Hi - Lo), h = D / 2;
  if (D % 2 == 0) {
    Lo -= h;
    Hi += h;
  } else if (Pressed) {
    Lo -= h;
    Hi += D - h;
  } else {
    Hi += h;
    Lo += h - D;
  }
}

void DrawDownArrow(TcxCanvas* C, TcxCustomEditViewInfo* V, TcxEditButtonViewInfo* K, TColor Colour, const TRect& R) {
  const bool pressed = K->State == ebsPressed;
  TRect A = R;
  Widen(A.Left, A.Right, K->Bounds.Width(), pressed);
  // When the leftover width is odd, Widen has already moved the pressed arrow one pixel right;
  // only an even leftover needs the shift here, so the arrow moves by one in both cases.
  if ((K->Bounds.Width() - R.Width()) % 2 == 0 && pressed) OffsetRect(A, 1, 0);
  if (pressed) OffsetRect(A, 0, 1);
  if (V->InPlace) Widen(A.Top, A.Bottom, K->Bounds.Height(), pressed);
  const auto* painter = TcxStandardLookAndFeelPainter::Instance();
  if (K->State == ebsDisabled) {
    TRect shifted = A;
    OffsetRect(shifted, 1, 1);
    painter->DrawArrow(C, shifted, padDown, clBtnHighlight);
    painter->DrawArrow(C, A, padDown, clBtnShadow);
  } else {
    painter->DrawArrow(C, A, padDown, Colour);
  }
}

void DrawCaption(TcxCanvas* C, TcxCustomEditViewInfo* V, TcxEditButtonViewInfo* K, TColor Colour, const TRect& R) {
  C->Brush()->SetStyle(bsClear);
  if (V->Font) C->Canvas()->Font()->Assign(V->Font);
  const bool disabled = K->State == ebsDisabled;
  if (!disabled) {
    TColor c;
    // The passed colour is used only for a hot or pressed btsHotFlat button, whose face changes
    // with its state. Otherwise the button's own text colour applies, with clDefault standing for
    // the editor's.
    if (K->Style == btsHotFlat && (K->State == ebsPressed || K->State == ebsHot)) c = Colour;
    else if (K->TextColor == clDefault) c = V->TextColor;
    else c = K->TextColor;
    C->Canvas()->Font()->SetColor(c);
  }
  TRect T = R;
  ++T.Left;
  --T.Right;
  if (!V->InPlace) {
    ++T.Top;
    --T.Bottom;
  }
  if (disabled) {
    TRect s = T;
    OffsetRect(s, 1, 1);
    C->Canvas()->Font()->SetColor(clBtnHighlight);
    C->OutputText(K->Caption, s, kButtonCaptionFlags, true);
    C->Canvas()->Font()->SetColor(clBtnShadow);
    C->OutputText(K->Caption, T, kButtonCaptionFlags, true);
  } else {
    if (K->State == ebsPressed) OffsetRect(T, 1, 1);
    C->OutputText(K->Caption, T, kButtonCaptionFlags, true);
  }
  // The brush is left solid whatever style it had on entry.
  C->Brush()->SetStyle(bsSolid);
}

void DrawGlyphFace(TcxCanvas* C, TcxCustomEditViewInfo* V, TcxEditButtonViewInfo* K, int Index, TColor BackColour,
                   const TRect& Cr, const TRect& G) {
  TBitmap* glyph = K->Glyph;
  if (!HasUsableGlyph(glyph)) return;
  // The glyph counts as no larger than the content area, so an oversized one starts at the area's
  // corner and is not centred with a negative offset: 20 pixels in a width of 16 gives sw 16 and
  // an offset of 0.
  const int sw = std::min(glyph->Width(), Cr.Width()), sh = std::min(glyph->Height(), Cr.Height());
  const TPoint p = PlaceCentred(Cr, sw, sh, K->State == ebsPressed);
  const int x2 = std::min(p.X + glyph->Width(), Cr.Right), y2 = std::min(p.Y + glyph->Height(), Cr.Bottom);
  const bool enabled = K->State != ebsDisabled;
  TBitmap tmp;
  if (K->ThemeState != 0) {
    tmp.SetSize(x2 - p.X, y2 - p.Y);
    TRect b = K->Bounds;
    // Moves the button so the glyph's corner falls on the bitmap's origin; the bitmap then
    // receives exactly the piece of themed background that lies behind the glyph.
    OffsetRect(b, -p.X, -p.Y);
    const TRect clip = Rect(0, 0, x2 - p.X, y2 - p.Y);
    DrawThemeBackground(AcquireThemeHandle(tcButton), tmp.Canvas()->Handle(), 1, K->ThemeState, b, &clip);
    DrawGlyph(C, p.X, p.Y, &tmp, clNone, enabled, glyph);
    return;
  }
  tmp.SetSize(G.Width(), G.Height());
  TcxCanvas wrapper(tmp.Canvas());
  TPoint old;
  // With this origin, painting in the editor's coordinates lands in the bitmap, G's corner at 0,
  // 0. It is put back before the glyph is drawn, because that call subtracts G's corner itself.
  SetWindowOrgEx(tmp.Canvas()->Handle(), G.Left, G.Top, &old);
  V->PaintButtonBackground(&wrapper, Index, BackColour, G);
  SetWindowOrgEx(tmp.Canvas()->Handle(), old.X, old.Y, nullptr);
  DrawGlyph(tmp.Canvas(), p.X - G.Left, p.Y - G.Top, nullptr, clNone, enabled, glyph);
  C->Draw(G.Left, G.Top, &tmp);
}
}  // namespace

void DrawEditButtonFace(TcxCanvas* C, TcxCustomEditViewInfo* V, int Index, TColor BackColour, TColor ContentColour,
                        const TRect& Cr, const TRect& G) {
  if (IsRectEmpty(G)) return;
  TcxEditButtonViewInfo* K = V->Buttons[Index];
  // A themed button already has its background from the frame, and a usable glyph brings its own
  // in DrawGlyphFace's bitmap. A glyph button without a usable glyph still gets the background,
  // and nothing on top.
  if (!K->Themed && !(K->Kind == bkGlyph && HasUsableGlyph(K->Glyph))) V->PaintButtonBackground(C, Index, BackColour, G);
  switch (K->Kind) {
    case bkEllipsis: DrawEllipsis(C, K, ContentColour, Cr); break;
    case bkDown: DrawDownArrow(C, V, K, ContentColour, Cr); break;
    case bkGlyph: DrawGlyphFace(C, V, K, Index, BackColour, Cr, G); break;
    case bkText: DrawCaption(C, V, K, ContentColour, Cr); break;
  }
}

// ================================================================ theme data and sizes

void CalculateButtonThemeData(TcxEditButtonViewInfo* K) {
  HTHEME theme = K->Themed ? ButtonTheme(K) : 0;
  K->ThemePart = theme ? 1 : 0;
  // A zero ThemeState is what sends DrawEditButtonFrame to the hand-drawn styles, so it must be
  // cleared when the button is not themed or no theme handle is available.
  if (K->ThemePart == 0) {
    K->PartlyTransparentTheme = false;
    K->ThemeState = 0;
    return;
  }
  K->PartlyTransparentTheme = IsThemeBackgroundPartiallyTransparent(theme, K->ThemePart, K->ThemeState);
  // Indexed by the numeric value of State, so the table must follow the order of that enumeration,
  // as must the colour table in HotFlatFrame.
  static const int kThemeStates[] = {4, 1, 3, 2};
  K->ThemeState = kThemeStates[K->State & 3];
}

int EditButtonWidth(TcxCanvas* C, TcxEditButtonViewInfo* K) {
  // This also changes the button: Themed is cleared when no theme is available, and code that
  // reads it afterwards sees the new value.
  if (K->Themed) K->Themed = IsThemeAvailable(true, K->ComboStyle ? 2 : 0);
  int A = 4;
  if (K->Themed) {
    const TRect m = ThemeMargins(ButtonTheme(K), C->Handle());
    A = m.Left + m.Right;
  }
  // A set width is used as it is, but never below the margins: a Width of 3 with margins of 4
  // gives 4. Zero or less means the width follows the content.
  if (K->Width >= 1) return std::max(K->Width, A);
  if (K->Kind == bkGlyph && HasUsableGlyph(K->Glyph)) return K->Glyph->Width() + A;
  // A caption 30 pixels wide with margins of 4 gives 37; short captions are held to the scroll bar
  // size, which is also the width of the arrow and ellipsis buttons.
  if (K->Kind == bkText) return std::max(A + C->TextWidthOf(K->VisibleCaption) + 3, GetSystemMetrics(SM_CYHSCROLL));
  return GetSystemMetrics(SM_CYHSCROLL);
}

int ButtonFrameHeightAllowance(TcxCanvas* C, TcxCustomEditViewInfo* V) {
  if (V->UsesTheme) {
    const TRect m = ThemeMargins(AcquireThemeHandle(tcButton), C->Handle());
    return m.Top + m.Bottom;
  }
  if (V->Buttons.empty()) return 0;
  // The first button's style stands for all of them.
  switch (V->Buttons[0]->Style) {
    case btsDefault: return 0;
    case bts3D: return 4;
    default: return 2;
  }
}
