// The Office 2003 painter: the ultra-flat shapes in the colours of the Office 2003 scheme,
// gradient headers and bitmap expand buttons.
#include "editors/cxCanvas.h"
#include "editors/cxPainterShapes_p.h"
#include "editors/cxLookAndFeelPainters.h"
#include "editors/dxOffice11.h"
#include "gui/Graphics.h"

namespace {

// Gives the grid and editor controls their Office 2003 look by answering the ultra-flat painter's
// colour queries and replacing some of its paint steps. Most colours come from the shared Office11
// values, read when a method runs and not kept here. Headers are built in layers: background and
// text come from PaintContent, the edges from PaintHeaderFrame, and a pressed section is inverted
// last. Scroll bars and calendar buttons are handed to the Windows XP or standard painter. The
// expand button bitmaps are shared state, changed each time one is painted.
void StripsAround(TcxCanvas* C, const TRect& R, TColor Colour) { C->DrawBorderStrips(R, Colour, 1, cxBordersAll); }

}  // namespace

const TcxOffice11LookAndFeelPainter* TcxOffice11LookAndFeelPainter::Instance() {
  // Built on the first call and shared by all callers afterwards, so the pointer must not be
  // deleted. It points to a const object, which is why the paint methods are const.
  static const TcxOffice11LookAndFeelPainter p;
  return &p;
}

// Some indexes are aliases that call this method again, so both entries change together: 41 asks
// for 28 and ends at Office11Color34. An alias must not lead back to itself, or the calls would
// never end.
TColor TcxOffice11LookAndFeelPainter::DefaultColor(int Index) const {
  switch (Index) {
    case 3: return Office11Color16;
    case 4: return Office11HighlightColor;
    case 6: return Office11Color02;
    // There is no case for 14 here, so index 7 takes the base painter's answer for 14.
    case 7: return DefaultColor(14);
    case 9: return Office11Color32;
    case 11: return Office11BlendedShadowColor;
    case 12: return Office11Color00;
    case 13: return Office11HeaderMidColor();
    case 15: return DefaultColor(11);
    case 22: return Office11Color02;
    case 23: return Office11Color33;
    case 24: return clWindowText;
    case 27: return Office11Color35;
    case 28: return Office11Color34;
    case 34: return Office11Color03;
    case 36: return DefaultColor(34);
    case 39: return Office11Color02;
    case 41: return DefaultColor(28);
    default: return TcxCustomLookAndFeelPainter::DefaultColor(Index);
  }
}

TColor TcxOffice11LookAndFeelPainter::Office11HeaderDarkColor() const { return Office11Color01; }
TColor TcxOffice11LookAndFeelPainter::Office11HeaderLineColor() const { return Office11Color14; }
TColor TcxOffice11LookAndFeelPainter::Office11HeaderLightColor() const { return Office11Color15; }
// Blends in equal parts the same two colours that ButtonGradient gives a normal button, so the
// flat part of a header lies midway along the button gradient.
TColor TcxOffice11LookAndFeelPainter::Office11HeaderMidColor() const {
  return BlendColors(Office11Color00, Office11Color01, 50);
}

// Both out parameters are set on every path, so callers need not initialise them. Disabled and
// default buttons share the gradient of the normal state.
void TcxOffice11LookAndFeelPainter::ButtonGradient(TcxPainterButtonState State, TColor& From, TColor& To) {
  switch (State) {
    case pbsHot: From = Office11Color22, To = Office11Color23; break;
    case pbsPressed: From = Office11Color24, To = Office11Color25; break;
    default: From = Office11Color00, To = Office11Color01; break;
  }
}

TColor TcxOffice11LookAndFeelPainter::HighlightFrameColor() const { return Office11Color21; }

TColor TcxOffice11LookAndFeelPainter::FilterButtonFrameColor(TcxPainterButtonState State) const {
  // Only the normal state takes the header line colour; disabled and default buttons get the same
  // frame as hot and pressed ones.
  return State == pbsNormal ? Office11HeaderLineColor() : Office11Color21;
}

void TcxOffice11LookAndFeelPainter::PaintBorder(TcxCanvas* C, const TRect& R) const { StripsAround(C, R, Office11Color18); }

TColor TcxOffice11LookAndFeelPainter::ButtonFaceColor(TcxPainterButtonState State) const {
  switch (State) {
    // Hot and pressed faces use the first colour of the matching ButtonGradient pair, so flat and
    // gradient buttons agree.
    case pbsHot: return Office11Color22;
    case pbsPressed: return Office11Color24;
    case pbsDisabled: return clBtnFace;
    default: return Office11Color02;
  }
}

TColor TcxOffice11LookAndFeelPainter::ButtonGlyphColor(TcxPainterButtonState State, TColor) const {
  // With a scheme taken from the theme, a pressed button passes both tests and gets the ordinary
  // glyph colour; only without one does it turn to the highlight text colour. The colour passed in
  // is ignored.
  if (State == pbsPressed && !Office11SchemeFromTheme()) return clHighlightText;
  if (State == pbsDisabled) return Office11Color31;
  return Office11Color30;
}

void TcxOffice11LookAndFeelPainter::PaintButtonFrame(TcxCanvas* C, const TRect& R,
                                                     TcxPainterButtonState State) const {
  switch (State) {
    case pbsDefault: TcxUltraFlatLookAndFeelPainter::PaintButtonFrame(C, R, State); break;
    case pbsNormal: StripsAround(C, R, clBtnText); break;
    case pbsDisabled: StripsAround(C, R, Office11Color31); break;
    // Reached by hot and pressed buttons, which share one frame colour; only the face tells them
    // apart.
    default: StripsAround(C, R, Office11Color21); break;
  }
}

TColor TcxOffice11LookAndFeelPainter::CheckBoxFaceColor(TcxPainterButtonState State) const {
  // Normal and default boxes stay in the window colour, where ButtonFaceColor would give them the
  // button face.
  return State == pbsHot || State == pbsPressed || State == pbsDisabled ? ButtonFaceColor(State) : clWindow;
}

void TcxOffice11LookAndFeelPainter::PaintExpandButton(TcxCanvas* C, const TRect& R, bool Expanded, TColor) const {
  TBitmap* bitmap = Office11ExpandButtonBitmap(Expanded);
  // Without a bitmap nothing is painted and the background stays as it was.
  if (!bitmap) return;
  // The corners take on the background, so the rounded button sits on any colour; the shared
  // bitmap keeps the last blend.
  TCanvas* bc = bitmap->Canvas();
  bc->SetPixels(0, 0, BlendColors(Office11ExpandButtonColor1, C->Canvas()->Pixels(R.Left, R.Top), 25));
  // The last pixel is at Right - 1 and Bottom - 1, as the far edges lie outside R. For R from 20
  // to 31 that is pixel 30, just where the bitmap's pixel 10 will land. Three corners share this
  // one sample; only the top left has its own. Both samples must be read before Draw covers the
  // background.
  const TColor corner = BlendColors(Office11ExpandButtonColor2, C->Canvas()->Pixels(R.Right - 1, R.Bottom - 1), 25);
  bc->SetPixels(10, 10, corner);
  bc->SetPixels(0, 10, corner);
  bc->SetPixels(10, 0, corner);
  C->Draw(R.Left, R.Top, bitmap);
}

void TcxOffice11LookAndFeelPainter::PaintSmallExpandButton(TcxCanvas* C, const TRect& R, bool Expanded, TColor,
                                                           TColor FaceColour) const {
  // The small button is the same bitmap at the same size, and the face colour passed on has no
  // effect there.
  PaintExpandButton(C, R, Expanded, FaceColour);
}

void TcxOffice11LookAndFeelPainter::PaintFilterDropDownButton(TcxCanvas* C, const TRect& R,
                                                              TcxPainterButtonState State, bool Active) const {
  StripsAround(C, R, FilterButtonFrameColor(State));
  // A positive distance moves the sides inward, so a button of 0,0,16,16 gives 1,1,15,15 and the
  // fill leaves the one-pixel frame standing.
  const TRect r = Inflated(R, 1);
  Fill(C, r, ButtonFaceColor(State));
  // An active filter shows a blue arrow in every state, even pressed or disabled.
  DrawArrowGlyph(C, r, Active ? clBlue : ButtonGlyphColor(State));
}

void TcxOffice11LookAndFeelPainter::PaintContent(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                 TcxPainterButtonState State, TAlignment HAlign,
                                                 TcxAlignmentVert VAlign, bool MultiLine, bool EndEllipsis,
                                                 const String& Text, TFont* Font, TColor TextColour, TColor,
                                                 const TcxDrawBackgroundEvent& CustomDraw, bool Solid) const {
  // A handler that returns true has painted the background itself; with no handler, or a false
  // result, it is painted here.
  if (!CustomDraw || !CustomDraw(C, R)) {
    const bool hot = State == pbsHot;
    const TColor start = hot ? Office11Color00 : Office11HeaderMidColor();
    const TColor end = hot ? Office11Color00 : Office11HeaderDarkColor();
    if (Solid) {
      FillColorRect(C->Handle(), R, start);
    } else {
      // The flat part ends one row below the start of the gradient, and the gradient, painted
      // second, wins that row. With Top 0 and Bottom 20 the flat fill covers rows 0 to 16 and the
      // gradient rows 16 to 19. A hot header has equal start and end colours, so its gradient
      // looks flat.
      FillColorRect(C->Handle(), {R.Left, R.Top, R.Right, R.Bottom - 3}, start);
      FillGradientRect(C->Handle(), {R.Left, R.Bottom - 4, R.Right, R.Bottom}, start, end, false);
    }
  }
  // The text as the base painter draws it, over the background just painted.
  TcxCustomLookAndFeelPainter::PaintContent(C, R, TextRect, State, HAlign, VAlign, MultiLine, EndEllipsis, Text,
                                            Font, TextColour, clNone,
                                            TcxDrawBackgroundEvent::Lambda([](TcxCanvas*, const TRect&) {
                                              // Reports the background as done. CustomDraw itself
                                              // is not passed on, so it is not asked a second
                                              // time.
                                              return true;
                                            }),
                                            Solid);
  // Drawn after the text so that the highlight lies on top. It is three rows high and reaches one
  // pixel left of R and one below it: for 0,0,100,20 it covers -1,18,100,21.
  if (State == pbsHot)
    FillGradientRect(C->Handle(), {R.Left - 1, R.Bottom - 2, R.Right, R.Bottom + 1}, Office11Color22,
                     Office11Color23, false);
}

void TcxOffice11LookAndFeelPainter::PaintHeader(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                TcxNeighbours Neighbours, int Sides, TcxPainterButtonState State,
                                                TAlignment HAlign, TcxAlignmentVert VAlign, bool MultiLine,
                                                bool EndEllipsis, const String& Text, TFont* Font,
                                                TColor TextColour, TColor Background,
                                                const TcxDrawBackgroundEvent&, bool IsLast) const {
  TcxUltraFlatLookAndFeelPainter::PaintHeader(C, R, TextRect, Neighbours, Sides, State, HAlign, VAlign, MultiLine,
                                              EndEllipsis, Text, Font, TextColour, Background, nullptr, IsLast);
}

// Sides chooses which edges are drawn, and Neighbours whether a vertical edge is a separator
// between two headers or the end of the row. The horizontal edges go first, because the vertical
// ones then replace some of their corner pixels.
void TcxOffice11LookAndFeelPainter::PaintHeaderFrame(TcxCanvas* C, const TRect& R, TcxNeighbours Neighbours,
                                                     int Sides) const {
  const TColor mid = Office11HeaderMidColor(), dark = Office11HeaderDarkColor(), line = Office11HeaderLineColor(),
               light = Office11HeaderLightColor();
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  if (Sides & nTop) Fill(C, {L, T, Rt, T + 1}, mid);
  if (Sides & nBottom) Fill(C, {L, B - 1, Rt, B}, line);
  if (Sides & nLeft) {
    C->SetPixel(L, T + 1, mid);
    // Beside a neighbour the light line stops sooner and fades through a blend into the dark
    // colour, following the background gradient of PaintContent. With T 0 and B 20 the light line
    // ends at row 16, row 17 is the blend, row 18 is dark and row 19 belongs to the bottom edge.
    // Without a neighbour it runs from row 1 to row 17.
    if (Neighbours & nLeft) {
      C->SetPixel(L, T + 2, mid);
      Fill(C, {L, T + 2, L + 1, B - 3}, light);
      C->SetPixel(L, B - 3, BlendColors(mid, dark, 25));
      C->SetPixel(L, B - 2, dark);
    } else {
      Fill(C, {L, T + 1, L + 1, B - 2}, light);
      C->SetPixel(L, B - 2, dark);
    }
  }
  if (Sides & nRight) {
    if (Neighbours & nRight) {
      C->SetPixel(Rt - 1, T + 1, mid);
      C->SetPixel(Rt - 1, T + 2, mid);
      Fill(C, {Rt - 1, T + 2, Rt, B - 3}, line);
      C->SetPixel(Rt - 1, B - 3, BlendColors(mid, dark, 25));
      C->SetPixel(Rt - 1, B - 2, dark);
    } else {
      // At the end of the row the corners are softened by half blends. With T 0 and B 20, row 0
      // replaces the last pixel of the top edge, rows 1 to 17 are plain line and row 18 is blended
      // again.
      C->SetPixel(Rt - 1, T, BlendColors(mid, line, 50));
      Fill(C, {Rt - 1, T + 1, Rt, B - 2}, line);
      C->SetPixel(Rt - 1, B - 2, BlendColors(dark, line, 50));
    }
  }
}

void TcxOffice11LookAndFeelPainter::PaintHeaderSection(TcxCanvas* C, const TRect& R, const TRect& TextRect,
                                                       TcxNeighbours Neighbours, int Sides,
                                                       TcxPainterButtonState State, TAlignment HAlign,
                                                       TcxAlignmentVert VAlign, bool MultiLine, bool EndEllipsis,
                                                       const String& Text, TFont* Font, TColor TextColour,
                                                       TColor Background) const {
  PaintHeader(C, R, TextRect, Neighbours, Sides, State, HAlign, VAlign, MultiLine, EndEllipsis, Text, Font,
              TextColour, Background, nullptr, false);
  // Must follow PaintHeader, since it works on the finished section; inverted earlier, the area
  // would be painted over.
  if (State == pbsPressed) InvertHeaderArea(C, R);
}

void TcxOffice11LookAndFeelPainter::PaintSortMark(TcxCanvas* C, const TRect& R, bool Ascending) const {
  PaintSortTriangle(C, R, Office11HeaderLineColor(), Office11HeaderLightColor(), Ascending);
}

void TcxOffice11LookAndFeelPainter::PaintScrollBarArea(TcxCanvas* C, bool Horizontal, const TRect& R,
                                                       TcxScrollBarArea Area, TcxPainterButtonState State) const {
  // Asked at each paint, so switching visual styles on or off takes effect with the next one.
  if (VisualStylesActive({tcScrollBar}))
    TcxWinXPLookAndFeelPainter::Instance()->PaintScrollBarArea(C, Horizontal, R, Area, State);
  else
    TcxStandardLookAndFeelPainter::Instance()->PaintScrollBarArea(C, Horizontal, R, Area, State);
}

void TcxOffice11LookAndFeelPainter::PaintMonthHeader(TcxCanvas* C, const TRect& R, const String& Text,
                                                     TcxNeighbours, const TcxViewParams& Params, int Arrows,
                                                     int ArrowOffset,
                                                     const TcxDrawBackgroundEvent& CustomDraw) const {
  // The area inside a one-pixel margin. The handler, the fill and the text use it, while the
  // navigation arrows are placed by the full R.
  const TRect r = Inflated(R, 1);
  if (!CustomDraw || !CustomDraw(C, r)) C->FillAreaWithBorders(r, Params, {}, clDefault, 0);
  if (!Text.empty()) {
    // A clear brush keeps the text from painting a box over the background, which a handler may
    // have drawn. The solid style is put back below for later fills on this canvas.
    C->Brush()->SetStyle(bsClear);
    if (Params.Font) C->SetFont(Params.Font);
    // Set after the font, so that the colour from Params has the last word. Without a font in
    // Params the canvas keeps its current one.
    C->Font()->SetColor(Params.TextColor);
    C->OutputText(Text, r, txAlignHCenter | txAlignVCenter | txSingleLine);
    C->Brush()->SetStyle(bsSolid);
  }
  PaintNavigationArrows(C, R, Arrows, ArrowOffset, clWindowText);
}

void TcxOffice11LookAndFeelPainter::PaintCalendarFrame(TcxCanvas* C, const TRect& R) const {
  StripsAround(C, R, DefaultColor(27));
}

void TcxOffice11LookAndFeelPainter::PaintCalendarButton(TcxCanvas* C, const TRect& R,
                                                        TcxPainterButtonState State) const {
  // Goes to the Windows XP painter without the visual styles test that scroll bars make.
  TcxWinXPLookAndFeelPainter::Instance()->PaintCalendarButton(C, R, State);
}
