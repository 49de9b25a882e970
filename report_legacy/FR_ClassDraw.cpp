// How views draw themselves: geometry scaled to the output, background and frames, band
// alignment, pictures, lines, and how bands, sub-reports and dialog controls look in the
// designer. Text layout is in FR_ClassText.cpp.
#include "report_legacy/FR_Class.h"
#include "report_legacy/FR_ClassShared_p.h"

#include "report_legacy/FR_Utils.h"

#include "core/Coord.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Controls.h"
#include "gui/Forms.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/GdiText.h"
#include "gui/GraphicsObjects.h"
#include "gui/Pictures.h"
#include "gui/metafile/ForeignMetafile.h"
#include "gui/WideLines.h"
#include "gui/WinControl.h"

#include <algorithm>
#include <cmath>

// Held within the drawing range first: positions and sizes read from a file may be anything.
int frNear(double X) { return static_cast<int>(std::nearbyint(ClampCoord(X))); }

namespace {

// Bits of FrameTyp, one for each side of the frame; 15 is a full box.
constexpr Word kRight = 1, kBottom = 2, kLeft = 4, kTop = 8;


}  // namespace

// ================================================================ geometry

void TfrView::StoreGeometry() {
  // The unscaled geometry is kept here while the fields hold output pixels. ScaledRight and
  // ScaledBottom work from this copy, so it must be filled before they are called, and each call
  // needs a RestoreGeometry after drawing.
  SavedGeometry = {Left, Top, Width, Height, GapX, GapY, FrameWidth};
  if (Designing()) {
    OutputScaleX = OutputScaleY = 1;
    OutputOffsetX = OutputOffsetY = 0;
  }
  const double sx = OutputScaleX, sy = OutputScaleY;
  Left = frNear(Left * sx) + OutputOffsetX;
  Top = frNear(Top * sy) + OutputOffsetY;
  Width = frNear(Width * sx);
  Height = frNear(Height * sy);
  const double w = SavedGeometry.FrameWidth;
  // The frame line is centred on the edge, so part of it falls inside the view. With FrameWidth 3
  // at scale 1, h1 is 2 and e1 is 1: the text gap grows by the first and the fill starts after the
  // second.
  const int h1 = frNear(sx * w / 2), e1 = frNear((sx * w - 1) / 2);
  const int h2 = frNear(sy * w / 2), e2 = frNear((sy * w - 1) / 2);
  FrameWidth = static_cast<float>(w * sx);
  GapX = frNear(sx * GapX) + h1;
  GapY = frNear(sy * GapY) + h2 / 2;
  const int r = ScaledRight(), b = ScaledBottom();
  // The right and bottom of a rectangle are exclusive, hence the extra pixel.
  PaintRect = {FrameTyp & kLeft ? Left + e1 : Left, FrameTyp & kTop ? Top + e2 : Top, r + 1, b + 1};
}

// The far edge is scaled as one sum, not as rounded Left plus rounded Width. With Left 1, Width 1
// and scale 1.3 the rounded parts give 2, but this gives 3, which is where a view starting at 2 is
// placed. Neighbours thus meet without a gap.
int TfrView::ScaledRight() const {
  const TfrSavedGeometry& g = SavedGeometry;
  int r = frNear((double(g.Left) + g.Width) * OutputScaleX + OutputOffsetX);
  if (FrameTyp & kRight) r -= frNear(OutputScaleX * g.FrameWidth / 2);
  return r;
}

int TfrView::ScaledBottom() const {
  const TfrSavedGeometry& g = SavedGeometry;
  int b = frNear((double(g.Top) + g.Height) * OutputScaleY + OutputOffsetY);
  if (FrameTyp & kBottom) b -= frNear(OutputScaleY * g.FrameWidth / 2);
  return b;
}

// Puts back what StoreGeometry saved. PaintRect and the output scale are not restored, so they
// keep the values of the last draw.
void TfrView::RestoreGeometry() {
  Left = SavedGeometry.Left;
  Top = SavedGeometry.Top;
  Width = SavedGeometry.Width;
  Height = SavedGeometry.Height;
  GapX = SavedGeometry.GapX;
  GapY = SavedGeometry.GapY;
  FrameWidth = SavedGeometry.FrameWidth;
}

// ================================================================ background and frame

void TfrView::PaintBackground() {
  if (frState().SuppressDrawing || !DrawCanvas) return;
  TCanvas* c = DrawCanvas;
  // A view without a fill colour is transparent in output, but is painted white in the designer.
  if (!Designing() && FillColor == clNone) return;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(FillColor == clNone ? clWhite : FillColor);
  SetBkMode(c->Handle(), OPAQUE);
  c->FillRect(Designing() ? PaintRect : TRect{Left, Top, ScaledRight(), ScaledBottom()});
}

// Takes horizontal and vertical lines only: X1 equal to X2 selects the vertical case, and that
// decides which way the parallel lines are shifted.
void TfrView::FrameLine(int X1, int Y1, int X2, int Y2) {
  TCanvas* c = DrawCanvas;
  TPen* pen = c->Pen();
  const int w = frNear(FrameWidth);
  const bool vertical = X1 == X2;
  if (FrameStyle >= 1 && FrameStyle <= 4) {
    // A wide dashed pen draws solid, so a dashed frame is as many one-pixel dashed lines as
    // it is wide; the gaps show the fill.
    const int saved = pen->Width();
    pen->SetWidth(1);
    if (FillColor != clNone) {
      SetBkMode(c->Handle(), OPAQUE);
      SetBkColor(c->Handle(), ColorToRGB(FillColor));
    }
    // The offsets are spread around the edge: width 4 gives -2 to 1, width 3 gives -1 to 1 and
    // width 1 gives just 0.
    ShiftedLines(c, X1, Y1, X2, Y2, -(w / 2), w - w / 2 - 1, vertical);
    pen->SetWidth(saved);
  } else if (FrameStyle == 5) {
    // The double frame is two lines, each one line width away from the edge, with the strip
    // between them painted in the fill colour. It therefore takes three widths in all, which
    // CreateClipRegion allows for.
    for (int side : {-1, 1}) {
      const int d = side * w;
      c->MoveTo(vertical ? X1 + d : X1, vertical ? Y1 : Y1 + d);
      c->LineTo(vertical ? X2 + d : X2, vertical ? Y2 : Y2 + d);
    }
    if (FillColor != clNone) {
      const TColor saved = pen->Color();
      pen->SetColor(FillColor);
      c->MoveTo(X1, Y1);
      c->LineTo(X2, Y2);
      pen->SetColor(saved);
    }
  } else {
    c->MoveTo(X1, Y1);
    c->LineTo(X2, Y2);
  }
}

// Expects output coordinates, so it must run between StoreGeometry and RestoreGeometry. In the
// designer it goes on even when no side is framed, because the corner marks are drawn here.
void TfrView::PaintFrame() {
  if (frState().SuppressDrawing || !DrawCanvas) return;
  if (!Designing() && (FrameTyp & 15) == 0) return;
  TCanvas* c = DrawCanvas;
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetStyle(psSolid);
  if (Designing() && Width > 0 && Height > 0) {
    // Corner marks: 3 or 4 pixels along both edges from each corner.
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(1);
    const int l = Left, t = Top, r = Left + Width, b = Top + Height;
    auto stroke = [c](int x1, int y1, int x2, int y2) {
      c->MoveTo(x1, y1);
      c->LineTo(x2, y2);
    };
    stroke(l, t, l, t + 3);
    stroke(l, t, l + 4, t);
    stroke(l, b, l, b - 3);
    stroke(l, b, l + 4, b);
    stroke(r, t, r - 3, t);
    stroke(r, t, r, t + 4);
    stroke(r, b, r - 3, b);
    stroke(r, b, r, b - 4);
  }
  c->Pen()->SetColor(FrameColor);
  // A frame scaled down to under half a pixel, such as 0.3, would round to 0; it is drawn with a
  // one-pixel pen instead.
  c->Pen()->SetWidth(std::max(1, frNear(FrameWidth)));
  // Styles 0 to 4 are used directly as pen styles, so their numbers must follow the order of
  // TPenStyle. Style 5, the double frame, keeps the solid pen.
  if (FrameStyle != 5 && FrameStyle <= 4) c->Pen()->SetStyle(static_cast<TPenStyle>(FrameStyle));
  const int r = ScaledRight(), b = ScaledBottom();
  if (FrameTyp & kRight) FrameLine(r, Top, r, b);
  if (FrameTyp & kLeft) FrameLine(Left, Top, Left, b);
  if (FrameTyp & kBottom) FrameLine(Left, b, r, b);
  if (FrameTyp & kTop) FrameLine(Left, Top, r, Top);
  c->Pen()->SetStyle(psSolid);
}

// The region covers the view and the part of its frame that lies outside it, b pixels at left and
// top and a pixels at right and bottom. A frame of width 3 gives b 2 and a 1; a double frame of
// width 2 gives b 3 and a 2. The caller owns the handle returned.
HRGN TfrView::CreateClipRegion(bool Widened) {
  const double w = FrameWidth;
  int a, b;
  if (FrameStyle == 5) {
    b = frNear(1.5 * w);
    a = frNear(w + (w - 1) / 2);
  } else {
    b = frNear(w / 2);
    a = frNear((w - 1) / 2);
  }
  TRect r{FrameTyp & kLeft ? Left - b : Left, FrameTyp & kTop ? Top - b : Top,
          Left + Width + 1 + (FrameTyp & kRight ? a : 0), Top + Height + 1 + (FrameTyp & kBottom ? a : 0)};
  if (Widened) r = {r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
  return CreateRectRgnIndirect(r);
}

// A line is widened only across its direction, and here the halves are cut off rather than
// rounded. A vertical line of width 3 has b 1 and a 1, so with Width 0 the region is three pixels
// wide.
HRGN TfrLineView::CreateClipRegion(bool Widened) {
  const double w = FrameWidth;
  int a, b;
  if (FrameStyle == 5) {
    b = static_cast<int>(w * 1.5);
    a = static_cast<int>(static_cast<int>((w - 1) / 2) + w);
  } else {
    b = static_cast<int>(w * 0.5);
    a = static_cast<int>((w - 1) / 2);
  }
  TRect r = FrameTyp == 4 ? TRect{Left - b, Top, Left + Width + 1 + a, Top + Height + 1}
                          : TRect{Left, Top - b, Left + Width + 1, Top + Height + 1 + a};
  if (Widened) r = {r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
  return CreateRectRgnIndirect(r);
}

// ================================================================ band alignment

namespace {

// Relies on the cross band types standing next to each other in the enumeration.
bool IsCrossBand(int t) { return t >= btCrossHeader && t <= btCrossFooter; }

// Left written with four digits: the order the neighbours are compared in.
String LeftKey(int Left) { return Format("%.4d", {Left}); }

// The band view of the page whose rectangle holds the point (the last in page order).
TfrBandView* BandUnder(TfrPage* Page, int X, int Y) {
  // The search does not stop at the first hit, so where bands overlap the later one wins. The
  // right and bottom edges count as inside.
  TfrBandView* found = nullptr;
  for (const auto& o : Page->Objects)
    if (auto* b = dynamic_cast<TfrBandView*>(o.get()))
      if (X >= b->Left && X < b->Left + b->Width + 1 && Y >= b->Top && Y < b->Top + b->Height + 1) found = b;
  return found;
}

}  // namespace

// Changes Left, Top and Width themselves. This happens before StoreGeometry saves them, so
// RestoreGeometry does not undo the move and the object stays where it was aligned.
void TfrView::ApplyBandAlign() {
  TfrPage* page = frState().CurrentPage;
  if (!page || BandAlign == 0) return;
  const int lm = page->LeftMarginPx(), rm = page->RightMarginPx();
  TfrBand* printing = Designing() ? nullptr : page->PrintingBand;
  // Objects on this object's row: at run time an object of another band than the printing
  // one is compared with the Top this object has inside its band.
  auto onRow = [&](TfrView* o) {
    // In the designer there is no printing band and Top alone is compared. When printing with
    // BandTop 300, an object at 320 is on the row of another band's object at 20. If bit 1 of
    // BandFlags is set, an equal Top counts as well.
    if (!printing || o->OwnerBand == printing) return o->Top == Top;
    if (o->Top == Top - printing->BandTop) return true;
    return (printing->BandFlags & 1) && o->Top == Top;
  };
  TfrView *leftN = nullptr, *rightN = nullptr;
  const String own = LeftKey(Left);
  for (const auto& po : page->Objects) {
    TfrView* o = po.get();
    if (o == this || dynamic_cast<TfrBandView*>(o) || !onRow(o)) continue;
    // Padding makes text order follow number order from 0 to 9999: 50 becomes 0050 and sorts
    // before 0100. The comparisons are strict, so objects with the same Left are not neighbours.
    const String key = LeftKey(o->Left);
    // Keeps the nearest object on the left that is itself aligned left; the next line does the
    // same for the right side. Objects with other alignments are passed over.
    if (o->BandAlign == 1 && key < own && (!leftN || key > LeftKey(leftN->Left))) leftN = o;
    if (o->BandAlign == 2 && key > own && (!rightN || key < LeftKey(rightN->Left))) rightN = o;
  }
  // Sums of positions are taken in 64 bits and held within the drawing range: each draw
  // moves the object by its neighbours, which a damaged file may have placed anywhere, and
  // a page drawn again starts from the places the last draw left.
  auto held = [](Int64 v) { return static_cast<int>(ClampCoord(v)); };
  switch (BandAlign) {
    // Objects aligned left stack up: after a neighbour at 40 with width 100 this one goes to 140.
    // The first in the row goes to the margin.
    case 1: Left = leftN ? held(Int64(leftN->Left) + leftN->Width) : lm; break;
    // Next to a neighbour at 500 an object 80 wide is placed at 419, leaving one pixel between
    // them. Without a neighbour it ends at the right margin.
    case 2: Left = held(rightN ? Int64(rightN->Left) - Width - 1 : Int64(rm) - Width); break;
    // With margins at 20 and 720 an object 100 wide is placed at 320.
    case 3: Left = held(lm + (Int64(rm) - lm - Width) / 2); break;
    case 4:
      // In the designer the band under the top left corner decides: a cross band is filled from
      // side to side, otherwise the object spans the margins. At run time this applies only while
      // no band is printing; inside a band the object keeps its place.
      if (Designing()) {
        TfrBandView* band = BandUnder(page, Left, Top);
        if (band && IsCrossBand(band->BandType())) {
          Left = band->Left;
          Width = band->Width;
        } else {
          Left = lm;
          Width = held(std::max<Int64>(0, Int64(rm) - lm));
        }
      } else if (!page->PrintingBand) {
        Left = lm;
        Width = held(std::max<Int64>(0, Int64(rm) - lm - 1));
      }
      break;
    case 5:
    // Alignment to the bottom (5) or top (6) of the band is done only in the designer, and an
    // object outside any band is left alone.
    case 6:
      if (Designing())
        if (TfrBandView* band = BandUnder(page, Left, Top))
          Top = BandAlign == 5 ? held(Int64(band->Top) + band->Height - Height) : band->Top;
      break;
    case 7:
      // Fills the space between the neighbours. Left must be set first, as the width is measured
      // from it.
      Left = leftN ? held(Int64(leftN->Left) + leftN->Width) : lm;
      // A neighbour past the margin would give a negative width: the object then has none.
      Width = held(std::max<Int64>(0, rightN ? Int64(rightN->Left) - Left : Int64(rm) - Left));
      break;
    default: break;
  }
}

// Each DrawOnCanvas here calls this before StoreGeometry, because alignment works in unscaled page
// units and would mix them with output pixels if it came later.
void TfrView::BeginDraw(TCanvas* Canvas) {
  DrawCanvas = Canvas;
  frState().CurrentView = this;
  ApplyBandAlign();
}

// The frame is painted after the background, as the fill would otherwise cover its inner half.
void TfrView::DrawOnCanvas(TCanvas* Canvas) {
  BeginDraw(Canvas);
  StoreGeometry();
  PaintBackground();
  PaintFrame();
  RestoreGeometry();
}

// ================================================================ pictures

namespace {

bool IsIcon(TGraphic* g) { return dynamic_cast<TIcon*>(g) != nullptr; }

// Printers get bitmaps and JPEG pictures as 24-bit copies; metafiles are drawn as they are.
void DrawPicture(TCanvas* c, const TRect& r, TGraphic* g, bool toPrinter) {
  if (!toPrinter) {
    c->StretchDraw(r, g);
    return;
  }
  if (IsIcon(g)) return;
  // A JPEG picture larger than where it goes is decoded at that size, never first at its own.
  const bool largeJpeg = dynamic_cast<TJPEGImage*>(g) &&
                         Int64(r.Width()) * r.Height() < Int64(g->Width()) * g->Height();
  if (dynamic_cast<TBitmap*>(g) || (dynamic_cast<TJPEGImage*>(g) && !largeJpeg)) {
    TBitmap copy;
    copy.SetPixelFormat(pf24bit);
    copy.SetSize(g->Width(), g->Height());
    copy.Canvas()->Draw(0, 0, g);
    c->StretchDraw(r, &copy);
    return;
  }
  // Metafiles and large JPEG pictures reach this line.
  c->StretchDraw(r, g);
}

}  // namespace

// Draws the picture between the background and the frame, so the frame stays visible over its
// edges. The box and the picture are both measured in output pixels.
void TfrPictureView::DrawOnCanvas(TCanvas* Canvas) {
  BeginDraw(Canvas);
  StoreGeometry();
  PaintBackground();
  TGraphic* g = Picture->Graphic();
  // Keeping the aspect ratio has an effect only on a stretched picture, and centring a stretched
  // one has an effect only when the ratio is kept.
  const bool stretched = Flags & 1, center = Flags & 2, keepAspect = Flags & 4;
  if (g && !g->Empty() && g->Width() > 0 && g->Height() > 0) {
    TRect r = PaintRect;
    const int pw = g->Width(), ph = g->Height();
    if (stretched) {
      if (keepAspect) {
        const double kx = double(Width) / pw, ky = double(Height) / ph;
        const int w = r.Right - r.Left, h = r.Bottom - r.Top;
        // The smaller factor wins, so the whole picture fits. A 100 by 100 picture in a view of
        // 200 by 100 has factors 2 and 1: it becomes 100 wide and keeps the full height of the
        // box.
        if (kx >= ky) r.Right = r.Left + frNear(pw * ky);
        else r.Bottom = r.Top + frNear(ph * kx);
        if (center) {
          const int dx = (w - (r.Right - r.Left)) / 2, dy = (h - (r.Bottom - r.Top)) / 2;
          r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
        }
      }
    } else {
      // Without stretching, the picture has its own size times the output scale. If it is larger
      // than the box, centring moves it out on both sides: 140 in a box of 100 starts 20 pixels to
      // the left.
      const int w = frNear(pw * OutputScaleX), h = frNear(ph * OutputScaleY);
      if (center) {
        r.Top += (PaintRect.Bottom - PaintRect.Top - h) / 2;
        r.Left += (PaintRect.Right - PaintRect.Left - w) / 2;
      }
      r.Right = r.Left + w;
      r.Bottom = r.Top + h;
    }
    DrawPicture(Canvas, r, g, ToPrinter);
  } else if (auto* metafile = dynamic_cast<TForeignMetafile*>(g); metafile && !metafile->PlayError().empty()) {
    // A metafile that cannot be played and so has no size of its own (a plain WMF takes its
    // size from its drawing): the box crossed, as one with a size is drawn.
    DrawCrossedFrame(Canvas, PaintRect);
  } else if (Designing() && !frState().SuppressDrawing) {
    // An empty picture gets a placeholder text and image in the designer; in output only its
    // background and frame are painted.
    Canvas->Font()->SetName("Arial");
    Canvas->Font()->SetSize(8);
    Canvas->Font()->SetStyle({});
    Canvas->Font()->SetColor(clBlack);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextRect(PaintRect, Left + 20, Top + 3, LocaleText(55228));
    // The loaded bitmap is owned by this statement and released at its end. If none is loaded,
    // just the text is shown.
    if (std::unique_ptr<TBitmap> empty{LocaleInstance()->LoadBitmap("FR_EMPTY")}) Canvas->Draw(Left + 1, Top + 2, empty.get());
    Canvas->Brush()->SetStyle(bsSolid);
  }
  PaintFrame();
  RestoreGeometry();
}

// ================================================================ lines

void TfrLineView::DrawOnCanvas(TCanvas* Canvas) {
  // Alignment may change Width, so it has to come before the direction is chosen from Width and
  // Height.
  BeginDraw(Canvas);
  // A line dragged wider than tall is horizontal, whatever its frame said.
  if (Height < Width) {
    Height = 0;
    FrameTyp = kTop;
  } else {
    // Equal width and height also count as vertical. The change is made before StoreGeometry, so
    // it outlasts the drawing.
    Width = 0;
    FrameTyp = kLeft;
  }
  StoreGeometry();
  PaintFrame();
  RestoreGeometry();
}

// ================================================================ designer looks of bands and sub-reports

namespace {

// Shared by BandLabelWidth and the drawing code, so that the tab is measured in the same font its
// caption is drawn in.
void CaptionFont(TCanvas* c) {
  c->Font()->SetName("Arial");
  c->Font()->SetSize(8);
  c->Font()->SetStyle({});
  c->Font()->SetColor(clBlack);
  c->Font()->SetCharset(static_cast<TFontCharset>(frState().DefaultCharset));
}

String BandCaption(int Type) {
  const auto& names = TfrGlobals::Instance()->BandKindNames;
  // A type without a name gives an empty caption, and its tab then has the minimum width.
  return Type >= 0 && Type < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(Type)] : String();
}

}  // namespace

// The tab is at least 100 pixels. A caption of 120 gives 128, which leaves 4 pixels on either side
// of the text.
int TfrBandView::BandLabelWidth() {
  TCanvas* c = TfrGlobals::Instance()->WorkCanvas();
  CaptionFont(c);
  return std::max(100, c->TextWidth(BandCaption(BandType())) + 8);
}

// The caption tab lies outside the band's rectangle, 18 pixels above it, or to its left for a
// cross band. It is joined to the region so that the region covers all that DrawOnCanvas paints.
HRGN TfrBandView::CreateClipRegion(bool Widened) {
  TRect r{Left, Top, Left + Width + 1, Top + Height + 1};
  if (Widened) r = {r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
  HRGN rgn = CreateRectRgnIndirect(r);
  const int tab = BandLabelWidth();
  const TRect t = IsCrossBand(BandType()) ? TRect{Left - 18, Top, Left, Top + tab} : TRect{Left, Top - 18, Left + tab, Top};
  HRGN tabRgn = CreateRectRgnIndirect(t);
  CombineRgn(rgn, rgn, tabRgn, RGN_OR);
  // CombineRgn has copied the tab into rgn, so the tab's own handle is freed here and only rgn
  // passes to the caller.
  DeleteObject(tabRgn);
  return rgn;
}

// A band is stretched across the page before drawing: a cross band over its full height, any other
// over its full width. These values are set before StoreGeometry and so remain in the view
// afterwards.
void TfrBandView::DrawOnCanvas(TCanvas* Canvas) {
  FrameWidth = 1;
  TfrPage* page = OwnerPage ? OwnerPage : frState().CurrentPage;
  const bool cross = IsCrossBand(BandType());
  if (page) {
    if (cross) {
      Top = 0;
      Height = page->PrinterInfo.PageHeight;
    } else {
      Left = 0;
      Width = page->PrinterInfo.PageWidth;
    }
  }
  BeginDraw(Canvas);
  StoreGeometry();
  if (!frState().SuppressDrawing) {
    TCanvas* c = Canvas;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetBitmap(TfrGlobals::Instance()->CheckerBitmap.get());
    c->FillRect(PaintRect);
    // The checker bitmap belongs to the globals and is shared, so the brush lets go of it once the
    // band is filled.
    c->Brush()->SetBitmap(nullptr);
    CaptionFont(c);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(clBtnFace);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(Left, Top, Left + Width + 1, Top + Height + 1);
    if (Columns > 1 && page) {
      c->Pen()->SetColor(clBlack);
      c->Pen()->SetStyle(psDot);
      for (int k = 0; k < Columns; ++k) {
        // With the margin at 30, columns 200 wide and a gap of 10, the dotted boxes start at 30,
        // 240 and 450.
        const int x = page->LeftMarginPx() + k * (ColumnWidth + ColumnGap);
        c->Rectangle(x, Top, x + ColumnWidth, Top + Height + 1);
      }
      c->Pen()->SetStyle(psSolid);
    }
    const String caption = BandCaption(BandType());
    const int tab = BandLabelWidth();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    if (cross) {
      c->FillRect({Left - 18, Top, Left, Top + tab});
      c->Pen()->SetColor(clBtnHighlight);
      c->MoveTo(Left - 18, Top);
      c->LineTo(Left - 18, Top + tab);
      c->Pen()->SetColor(clBtnShadow);
      c->MoveTo(Left - 18, Top + tab - 2);
      c->LineTo(Left, Top + tab - 2);
      c->Pen()->SetColor(clBlack);
      c->MoveTo(Left - 18, Top + tab - 1);
      c->LineTo(Left, Top + tab - 1);
      c->Brush()->SetStyle(bsClear);
      // The angle is in tenths of a degree, so 900 turns the caption to read upwards. The text
      // therefore starts at its lower end, and its width is added to Top. The orientation is set
      // back to 0 because later drawing uses the same font object.
      c->Font()->SetOrientation(900);
      c->TextOut(Left - 15, Top + c->TextWidth(caption) + 4, caption);
      c->Font()->SetOrientation(0);
    } else {
      c->FillRect({Left, Top - 18, Left + tab, Top});
      c->Pen()->SetColor(clBtnShadow);
      c->MoveTo(Left + tab - 2, Top - 18);
      c->LineTo(Left + tab - 2, Top);
      c->Pen()->SetColor(clBlack);
      c->MoveTo(Left + tab - 1, Top - 18);
      c->LineTo(Left + tab - 1, Top);
      c->Brush()->SetStyle(bsClear);
      c->TextOut(Left + 4, Top - 17, caption);
    }
    c->Brush()->SetStyle(bsSolid);
  }
  RestoreGeometry();
}

// Paints its own white box instead of using PaintBackground and PaintFrame, so the fill and frame
// settings of the view have no effect here.
void TfrSubReportView::DrawOnCanvas(TCanvas* Canvas) {
  FrameWidth = 1;
  BeginDraw(Canvas);
  StoreGeometry();
  if (!frState().SuppressDrawing) {
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Rectangle(Left, Top, Left + Width + 1, Top + Height + 1);
    CaptionFont(Canvas);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextRect(PaintRect, Left + 2, Top + 2, Name);
    Canvas->Brush()->SetStyle(bsSolid);
  }
  RestoreGeometry();
}

// ================================================================ dialog controls

void TfrControl::DrawOnCanvas(TCanvas* Canvas) {
  BeginDraw(Canvas);
  // Alignment may just have changed the width, so the hosted control is given the new size. This
  // is done while the geometry is still unscaled.
  if (HostedControl) HostedControl->SetBounds(HostedControl->Left(), HostedControl->Top(), Width, Height);
  StoreGeometry();
  PaintControl();
  RestoreGeometry();
}

// Paints the hosted control into a bitmap of the scaled size and copies that to the canvas. The
// control is left at 0, 0 afterwards; PlaceOnForm gives it its real position.
void TfrControl::PaintControl() {
  if (!DrawCanvas || !HostedControl || frState().SuppressDrawing) return;
  TBitmap bmp;
  bmp.SetSize(Width + 1, Height + 1);
  bmp.Canvas()->Brush()->SetColor(clBtnFace);
  bmp.Canvas()->FillRect({0, 0, Width + 1, Height + 1});
  TForm* form = TfrGlobals::Instance()->DialogForm();
  // A control needs a parent before it can paint, so one without any is put on the dialog form. An
  // existing parent is kept.
  if (HostedControl->Parent() != form && !HostedControl->Parent()) HostedControl->SetParent(form);
  HostedControl->SetBounds(0, 0, Width, Height);
  if (auto* w = dynamic_cast<TWinControl*>(HostedControl)) {
    w->PaintTo(bmp.Canvas(), 0, 0);
  } else {
    // A control without a window of its own cannot use PaintTo. It is sent the erase and paint
    // messages with the bitmap's device context, background first.
    HDC dc = bmp.Canvas()->Handle();
    HostedControl->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    HostedControl->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
  DrawCanvas->Draw(Left, Top, &bmp);
}

// Uses the unscaled position and size, so it must not be called between StoreGeometry and
// RestoreGeometry.
void TfrControl::PlaceOnForm(TWinControl* Form) {
  if (!HostedControl) return;
  HostedControl->SetParent(Form);
  HostedControl->SetBounds(Left, Top, Width, Height);
}

// ================================================================ page margins

int TfrPage::LeftMarginPx() const {
  if (!MarginsOn) return 0;
  // A margin of 0 means not set, and the edge of the printable area is used instead. The other
  // three sides follow the same rule.
  return LeftMargin ? LeftMargin : PrinterInfo.OffsetX;
}

int TfrPage::TopMarginPx() const {
  if (!MarginsOn) return 0;
  return TopMargin ? TopMargin : PrinterInfo.OffsetY;
}

// Returns a position measured from the left of the page, not a margin width. A page 800 wide with
// RightMargin 50 gives 750; with RightMargin 0, OffsetX 20 and PrintableWidth 760 it gives 780.
int TfrPage::RightMarginPx() const {
  const int w = PrinterInfo.PageWidth;
  if (!MarginsOn) return w;
  return RightMargin ? w - RightMargin : PrinterInfo.OffsetX + PrinterInfo.PrintableWidth;
}

int TfrPage::BottomMarginPx() const {
  const int h = PrinterInfo.PageHeight;
  int b = !MarginsOn ? h : BottomMargin ? h - BottomMargin : PrinterInfo.OffsetY + PrinterInfo.PrintableHeight;
  // While the page runs, its page footer takes the bottom.
  if (frState().EngineMode == 1 && Prepared && !BandTable.empty() && BandTable[btPageFooter]->Exists())
    b -= BandTable[btPageFooter]->BandHeight;
  return b;
}
