// Painting of the design surface: background and grid, the objects with their band frames,
// caption strips, corner and event marks, and the selection marks.
#include "report/designer/surface/frxDesgnWorkspace.h"
#include "report/designer/surface/frxSurfacePixels_p.h"

#include "report/model/frxBands.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/model/frxShapes.h"
#include "report/model/frxView.h"

#include "core/SysUtils.h"
#include "gui/Canvas.h"
#include "gui/Pictures.h"

#include <algorithm>
#include <memory>
#include <cmath>

namespace {

// The marker before a data band's data set, drawn on the strip's colour.
TBitmap* BandMarker() {
  // Loaded from the resource on the first call and kept for the life of the program, so repeated
  // paints don't reload it. The static pointer owns the bitmap; callers only borrow it.
  static std::unique_ptr<TBitmap> marker = [] {
    auto b = std::make_unique<TBitmap>();
    b->LoadFromResourceName("frxBAND");
    b->SetTransparent(true);
    return b;
  }();
  return marker.get();
}

// Decides whether DrawObjects puts the red event mark on an object: one non-empty handler is
// enough. A band has one more handler to look at, hence the cast after the common ones.
bool HasScriptEvent(TfrxReportComponent* C) {
  if (!C->OnBeforePrint().empty() || !C->OnAfterPrint().empty() || !C->OnAfterData().empty() ||
      !C->OnPreviewClick().empty())
    return true;
  auto* b = dynamic_cast<TfrxBand*>(C);
  return b && !b->OnAfterCalcHeight().empty();
}
}  // namespace

void TfrxDesignerWorkspace::Paint() {
  // Through an off-screen bitmap of the damaged area, so nothing flickers.
  TRect clip = Canvas()->ClipRect();
  // An empty clip would give a bitmap without pixels, so the whole client area is painted instead.
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) clip = ClientRect();
  TBitmap bmp;
  bmp.SetSize(clip.Right - clip.Left, clip.Bottom - clip.Top);
  TCanvas* c = bmp.Canvas();
  // Shifts the bitmap's coordinates so that PaintTo can keep drawing in workspace pixels: with
  // clip.Left at 100, a point drawn at x = 100 lands in the bitmap's column 0.
  SetWindowOrgEx(c->Handle(), clip.Left, clip.Top, nullptr);
  PaintTo(c, clip);
  // The origin goes back to zero before the copy, so that 0,0 is the bitmap's own top-left corner
  // again.
  SetWindowOrgEx(c->Handle(), 0, 0, nullptr);
  Canvas()->Draw(clip.Left, clip.Top, &bmp);
}

void TfrxDesignerWorkspace::PaintTo(TCanvas* C, const TRect& Area) {
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(FPageColor);
  C->FillRect(ClientRect());
  if (FShowGrid) DrawGrid(C, Area);
  // While updates are locked the objects are not touched; only the background and grid appear.
  if (FLocked) return;
  // The workspace starts inside the margins, so the picture is shifted back to the paper's corner:
  // a left margin of 40 at scale 2 puts it at x = -80.
  if (auto* rp = dynamic_cast<TfrxReportPage*>(FPage))
    rp->PaintBackPicture(C, FScale, FScale, -FMargins.Left * FScale, -FMargins.Top * FScale);
  DrawObjects(C);
}

void TfrxDesignerWorkspace::DrawGrid(TCanvas* C, const TRect& Area) {
  int w = Width(), h = Height();
  if (FGridType == gkCm || FGridType == gkInch) {
    TColor base = FGridLCD ? 0xE2E2E2 : 0xE8E8E8;
    Extended step = (FGridType == gkCm ? frx_units::PixPerMM : 9.6) * FScale;
    // One loop serves both directions, so it runs to the longer side; lines past the shorter side
    // fall outside the surface.
    int far = std::max(w, h);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    for (int k = 0; k * step < far; ++k) {
      // The centimetre grid keeps steps 0, 5, 10 and so on, while the inch grid draws each step.
      // Every tenth step gets the darker base colour, the others a lighter shade.
      if (FGridType == gkCm && k % 5 != 0) continue;
      C->Pen()->SetColor(k % 10 == 0 ? base : base + 0x101010);
      // Multiplying k by the step, rather than adding up rounded steps, keeps rounding errors from
      // growing across the page.
      int at = RoundToPixel(k * step);
      C->MoveTo(at, 0);
      C->LineTo(at, h);
      C->MoveTo(0, at);
      C->LineTo(w, at);
    }
    return;
  }
  Extended sx = FGridX * FScale, sy = FGridY * FScale;
  // Dots this close would nearly fill the page. The test also stops a zero step, with which the
  // loops below would never end.
  if (sx <= 2 || sy <= 2) return;
  // One prepared strip per grid row instead of a pixel per dot.
  TBitmap strip;
  strip.SetSize(w, 1);
  TCanvas* s = strip.Canvas();
  s->Brush()->SetColor(FPageColor);
  s->FillRect(TRect{0, 0, w, 1});
  TColor dot = FGridType == gkDialog ? clBlack : TColor(0x808080);
  for (int k = 0; k * sx < w; ++k) s->SetPixels(RoundToPixel(k * sx), 0, dot);
  for (int k = 0; k * sy < h; ++k) {
    int y = RoundToPixel(k * sy);
    if (y < Area.Top || y >= Area.Bottom) continue;
    // The strip is opaque and repaints its row in the page colour, so the grid has to be drawn
    // before the back picture and the objects.
    C->Draw(0, y, &strip);
  }
}

void TfrxDesignerWorkspace::DrawObjects(TCanvas* C) {
  // Runs before the loop so that the bounds read below are already the arranged ones.
  if (FPage && !FPage->IsDialogPage()) FPage->ArrangeAlignedChildren();
  for (TfrxComponent* o : *FObjects) {
    auto* rc = dynamic_cast<TfrxReportComponent*>(o);
    if (!rc) continue;
    rc->SetIsDesigning(true);
    rc->DrawOnCanvas(C, FScale, FScale, 0, 0);
    if (auto* b = dynamic_cast<TfrxBand*>(rc)) {
      DrawBand(C, b);
    } else if (auto* v = dynamic_cast<TfrxView*>(rc); v && FShowEdges && !dynamic_cast<TfrxCustomLineView*>(v)) {
      TfrxFrameTypes all{ftLeft, ftRight, ftTop, ftBottom};
      // A view with all four frame lines already shows its corners, so it gets no marks.
      if (v->Frame()->Typ() != all) {
        // Corner marks, 3 and 4 document pixels long.
        int l = RoundToPixel(v->AbsLeft() * FScale), t = RoundToPixel(v->AbsTop() * FScale);
        int r = RoundToPixel((v->AbsLeft() + v->Width()) * FScale), btm = RoundToPixel((v->AbsTop() + v->Height()) * FScale);
        int a = RoundToPixel(3 * FScale), b4 = RoundToPixel(4 * FScale);
        C->Pen()->SetColor(clBlack);
        C->Pen()->SetStyle(psSolid);
        // Each row holds three points, the end of one arm, the corner and the end of the other
        // arm, joined by two lines.
        const int marks[4][6] = {{l, t + b4, l, t, l + b4, t}, {r - a, t, r, t, r, t + b4},
                                 {l, btm - a, l, btm, l + b4, btm}, {r - a, btm, r, btm, r, btm - a}};
        for (const auto& m : marks) {
          C->MoveTo(m[0], m[1]);
          C->LineTo(m[2], m[3]);
          C->LineTo(m[4], m[5]);
        }
      }
    }
    if (HasScriptEvent(rc)) {
      int x = RoundToPixel(rc->AbsLeft() * FScale) + 2, y = RoundToPixel(rc->AbsTop() * FScale) + 1;
      // A horizontal band's mark moves up into its caption strip, which lies above the band's Top.
      if (auto* b = dynamic_cast<TfrxBand*>(rc); b && !b->Vertical()) y = RoundToPixel((b->Top() - FCaptionHeight) * FScale) + 1;
      C->Pen()->SetColor(clRed);
      // Four vertical lines of 7, 5, 3 and 1 pixels, side by side, make a small triangle pointing
      // right.
      for (int i = 0; i < 4; ++i) {
        C->MoveTo(x + i, y + i);
        C->LineTo(x + i, y + 7 - i);
      }
    }
  }
  // The selection marks are left out while the mouse button is held.
  if (!FMouseDown) DrawSelection(C);
}

void TfrxDesignerWorkspace::DrawBand(TCanvas* C, TfrxBand* B) {
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(0x808080);
  C->Brush()->SetStyle(bsClear);
  if (!B->Vertical()) {
    // Painting writes to the object here: a horizontal band is pinned to the left edge, as a
    // vertical one is to the top edge below.
    B->SetLeft(0);
    // The frame takes in the caption strip above the band. With Top 100, a caption height of 20
    // and scale 1 it starts at y = 80, and the strip fills 81 to 99. The added 1 makes up for
    // Rectangle leaving out its right and bottom edge.
    int top = RoundToPixel((B->Top() - FCaptionHeight) * FScale), right = RoundToPixel(B->Width() * FScale) + 1;
    C->Rectangle(0, top, right, RoundToPixel((B->Top() + B->Height()) * FScale) + 1);
    if (FShowBandCaptions) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(dynamic_cast<TfrxDataBand*>(B) ? TColor(0xEEBB00) : clBtnFace);
      C->FillRect(TRect{1, top + 1, right - 1, RoundToPixel(B->Top() * FScale)});
      C->Brush()->SetStyle(bsClear);
      C->Font()->SetName("Tahoma");
      // Kept at 1 or more, since a very small zoom would round the size to 0.
      C->Font()->SetSize(std::max(1, RoundToPixel(8 * FScale)));
      C->Font()->SetColor(clBlack);
      C->Font()->SetStyle({fsBold});
      String kind = B->KindName();
      C->TextOut(6, top + 2, kind);
      // Measured while the font is still bold, so that the name starts right where the kind ends.
      int x = 6 + C->TextWidth(kind);
      C->Font()->SetStyle({});
      C->TextOut(x, top + 2, ": " + B->Name());
      DrawBandExtras(C, B, top, right);
    }
    if (auto* d = dynamic_cast<TfrxDataBand*>(B); d && d->Columns() > 1) {
      // Each column's place, dotted.
      C->Pen()->SetColor(clBlack);
      C->Pen()->SetStyle(psDot);
      C->Brush()->SetStyle(bsClear);
      for (int i = 0; i < d->Columns(); ++i) {
        // Columns 200 wide with a gap of 10 start at 0, 210 and 420.
        Extended l = i * (d->ColumnWidth() + d->ColumnGap());
        C->Rectangle(RoundToPixel(l * FScale), RoundToPixel(B->Top() * FScale), RoundToPixel((l + d->ColumnWidth()) * FScale) + 1,
                     RoundToPixel((B->Top() + B->Height()) * FScale) + 1);
      }
      C->Pen()->SetStyle(psSolid);
    }
  } else {
    B->SetTop(0);
    int left = RoundToPixel((B->Left() - FCaptionHeight) * FScale);
    C->Rectangle(left, 0, RoundToPixel((B->Left() + B->Width()) * FScale) + 1, RoundToPixel(B->Height() * FScale) + 1);
    if (FShowBandCaptions) {
      C->Brush()->SetStyle(bsSolid);
      C->Brush()->SetColor(dynamic_cast<TfrxDataBand*>(B) ? TColor(0xEEBB00) : clBtnFace);
      C->FillRect(TRect{left + 1, 1, RoundToPixel(B->Left() * FScale), RoundToPixel(B->Height() * FScale)});
      // Read upward: the text runs from the bottom to 4 pixels below the top.
      C->Brush()->SetStyle(bsClear);
      C->Font()->SetName("Tahoma");
      C->Font()->SetSize(std::max(1, RoundToPixel(8 * FScale)));
      C->Font()->SetColor(clBlack);
      C->Font()->SetStyle({fsBold});
      String kind = B->KindName() + ": ";
      int kindWidth = C->TextWidth(kind);
      C->Font()->SetStyle({});
      int nameWidth = C->TextWidth(B->Name());
      // The widths are taken before the font is turned, each in its own style. With 40 for the
      // kind and 60 for the name, y is 104: the kind runs up from 104 to 64 and the name from 64
      // to 4.
      int y = 4 + kindWidth + nameWidth;
      C->Font()->SetOrientation(900);
      C->Font()->SetStyle({fsBold});
      C->TextOut(left + 2, y, kind);
      C->Font()->SetStyle({});
      C->TextOut(left + 2, y - kindWidth, B->Name());
      // Without this reset, text drawn later with this font would come out turned as well.
      C->Font()->SetOrientation(0);
    }
  }
  C->Brush()->SetStyle(bsSolid);
}

// Right-aligned in a horizontal band's strip: a data band's data set (after the marker) or row
// count, a group header's condition.
void TfrxDesignerWorkspace::DrawBandExtras(TCanvas* C, TfrxBand* B, int Top, int Right) {
  String text;
  bool marker = false;
  if (auto* d = dynamic_cast<TfrxDataBand*>(B)) {
    TfrxReport* report = B->FindParentReport();
    // A data set takes precedence over the row count, and its alias can only be looked up through
    // the report. A row count of 0 shows nothing.
    if (d->DataSet() && report) {
      text = report->AliasOfDataSet(d->DataSet());
      marker = FScale > 0.7;
    } else if (d->RowCount() != 0) {
      text = IntToStr(d->RowCount());
    }
  } else if (auto* g = dynamic_cast<TfrxGroupHeader*>(B)) {
    text = g->Condition();
  }
  // Also skips the marker when the alias is empty. The text below uses the plain font and clear
  // brush DrawBand has left set.
  if (text.empty()) return;
  int x = Right - 4 - C->TextWidth(text);
  C->TextOut(x, Top + 2, text);
  if (marker) C->Draw(x - BandMarker()->Width() - 2, Top + 2, BandMarker());
}

void TfrxDesignerWorkspace::DrawSelection(TCanvas* C) {
  int n = SelectedCount();
  if (n == 0) return;
  // The sizes are odd so that a mark centres on its point: size 5 around 100 covers 98 to 102.
  int size = FScale < 0.7 ? 3 : FScale <= 1.7 ? 5 : 7;
  int half = size / 2;
  TfrxComponent* anchor = n > 1 ? GetAnchorObject() : nullptr;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(clWhite);
  // XOR keeps the marks visible on light and dark objects alike.
  C->Pen()->SetMode(pmXor);
  C->Brush()->SetStyle(bsClear);
  auto mark = [&](Extended x, Extended y, TColor color) {
    int cx = RoundToPixel(x * FScale), cy = RoundToPixel(y * FScale);
    C->Pen()->SetColor(color);
    C->Rectangle(cx - half, cy - half, cx - half + size, cy - half + size);
  };
  for (int i = 0; i < n; ++i) {
    TfrxComponent* o = (*FSelected)[static_cast<size_t>(i)];
    Extended l = o->AbsLeft(), t = o->AbsTop(), w = o->Width(), h = o->Height();
    bool line = dynamic_cast<TfrxCustomLineView*>(o) != nullptr;
    mark(l, t, clWhite);
    // In a multiple selection the anchor object is told apart by the colour of its bottom-right
    // mark.
    mark(l + w, t + h, o == anchor ? TColor(0x808000) : clWhite);
    // A line has just its two ends to mark. Other objects get all four corners, and a lone one
    // also the middle of each side, eight marks in all.
    if (!line) {
      mark(l + w, t, clWhite);
      mark(l, t + h, clWhite);
      if (n == 1) {
        mark(l + w / 2, t, clWhite);
        mark(l + w / 2, t + h, clWhite);
        mark(l, t + h / 2, clWhite);
        mark(l + w, t + h / 2, clWhite);
      }
    }
  }
  // Left in XOR mode, the pen would invert whatever is drawn next on this canvas.
  C->Pen()->SetMode(pmCopy);
  C->Brush()->SetStyle(bsSolid);
}

// The paper: its edge, a shadow line along the bottom and right, and the printable area
// dotted in silver.
void TMarginsPanel::Paint() {
  TCanvas* c = Canvas();
  int w = Width(), h = Height();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(TRect{0, 0, w, h});
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetColor(0x505050);
  // Stops one pixel short at the right and bottom, leaving the last column and row for the shadow
  // line.
  c->Rectangle(0, 0, w - 1, h - 1);
  c->MoveTo(1, h - 1);
  c->LineTo(w - 1, h - 1);
  c->LineTo(w - 1, 0);
  // The two ends of the shadow, which the lines above don't reach, get a lighter grey.
  c->SetPixels(0, h - 1, 0x808080);
  c->SetPixels(w - 1, 0, 0x808080);
  const TRect& m = FWorkspace->Margins();
  Extended s = FWorkspace->Scale();
  c->Pen()->SetColor(0xC0C0C0);
  c->Pen()->SetStyle(psDot);
  // Lies one pixel outside the workspace, which would otherwise cover it. With a width of 800 and
  // side margins of 40 at scale 1, the dotted sides fall on columns 39 and 760, around a workspace
  // spanning 40 to 759.
  c->Rectangle(RoundToPixel(m.Left * s) - 1, RoundToPixel(m.Top * s) - 1, w - RoundToPixel(m.Right * s) + 1, h - RoundToPixel(m.Bottom * s) + 1);
  c->Pen()->SetStyle(psSolid);
  c->Brush()->SetStyle(bsSolid);
}
