/*
 * Draws the older engine's speed buttons and tool-bar pieces and stores window placements in the
 * registry. A paint runs from Paint, which chooses the screen or a work bitmap shared between
 * buttons, to DrawInto, which settles the drawing state, and on to TButtonGlyph for the image and
 * caption. TButtonGlyph lays both out and builds the image of a state pixel by pixel when the
 * cached glyph asks for it. Dispatch and PressEnded keep the mouse-inside mark that decides how a
 * flat button looks. The placement functions stand apart and share nothing with the buttons but
 * the file.
 */
#include "report_legacy/FR_Ctrls.h"

#include "core/ClassBuilder.h"
#include "core/Registry.h"
#include "core/Scope.h"
#include "gui/Canvas.h"
#include "gui/Colors.h"
#include "gui/Forms.h"
#include "gui/GdiDC.h"
#include "gui/GdiDraw.h"
#include "gui/GdiText.h"
#include "gui/Pictures.h"
#include "gui/WinUser.h"

#include <algorithm>
#include <cassert>

namespace {

// Shared by every button: the bitmap small buttons are drawn in before they reach the screen.
// Made at the first paint, freed with the last button.
int gButtonCount = 0;
TBitmap* gWorkBitmap = nullptr;
// Width and height of the work bitmap; a button larger than this either way is painted straight on
// its own canvas.
constexpr int kWorkSize = 100;

// The pointer goes back to null so that a button made after the last one was destroyed gets a
// fresh bitmap at its first paint.
void FreeWorkBitmap() {
  delete gWorkBitmap;
  gWorkBitmap = nullptr;
}

// Reads four bytes a pixel, stored blue, green, red. X and Y are not checked, so callers must stay
// inside the bitmap.
COLORREF PixelAt(const TBitmap* B, int X, int Y) {
  const Byte* p = B->ScanLine(Y) + 4 * X;
  return RGB(p[2], p[1], p[0]);
}

// The fourth byte is set to 255, fully opaque. The write bypasses the canvas, so callers finish a
// batch with ImageChanged.
void SetPixelAt(TBitmap* B, int X, int Y, COLORREF C) {
  Byte* p = B->ScanLine(Y) + 4 * X;
  p[0] = GetBValue(C);
  p[1] = GetGValue(C);
  p[2] = GetRValue(C);
  p[3] = 255;
}

// A W x H bitmap of the button face.
std::unique_ptr<TBitmap> FaceBitmap(int W, int H) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(W, H);
  b->Canvas()->Brush()->SetColor(clBtnFace);
  b->Canvas()->FillRect(Rect(0, 0, W, H));
  return b;
}

// The gray level below which a pixel counts as part of the drawing when a glyph is embossed.
bool IsInk(COLORREF C, COLORREF Transparent) {
  // The transparent colour is never ink, however dark it is; without this test a dark background
  // would be embossed too.
  if (C == Transparent) return false;
  // The weights add up to 256, so the shift brings the sum back to 0..255. Pure red gives 77 * 255
  // >> 8 = 76 and is ink; white gives 255 and is not.
  const int g = (77 * GetRValue(C) + 150 * GetGValue(C) + 29 * GetBValue(C)) >> 8;
  return g < 192;
}

}  // namespace

namespace frctrls {

// ================================================================ TButtonGlyph

TButtonGlyph::TButtonGlyph() : TCachedGlyph(4, TColor(0x008080)) {}

// Resolves a system colour to plain RGB, because the result is compared with raw pixel values.
TColor TButtonGlyph::TakeTransparentColor(TBitmap* Picture) const {
  return TColor(ColorToRGB(Picture->TransparentColor()));
}

// W and H are the size of one image, not of the strip. Part matters only to the default case; the
// disabled and grayed images choose their own source image.
int TButtonGlyph::BuildStateImage(int State, int Part, int W, int H, TGlyphList* List) {
  TBitmap* original = Glyph();
  const COLORREF transparent = ColorToRGB(TransparentColor()), face = ColorToRGB(clBtnFace);
  std::unique_ptr<TBitmap> work = FaceBitmap(W, H);
  // Image Part of the bitmap through Pixel into the work bitmap.
  auto map = [&](int From, auto Pixel) {
    // Images lie side by side, so From * W skips the earlier ones: with W = 16, image 2 and x = 3,
    // column 35 is read.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) SetPixelAt(work.get(), x, y, Pixel(PixelAt(original, From * W + x, y)));
    work->ImageChanged();
  };
  switch (State) {
    case fbsDisabled: {
      // The drawing of the image embossed into the face: highlight one pixel right and down,
      // the shadow on top.
      const int from = NumGlyphs() >= 2 ? 1 : 0;
      const COLORREF highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
      // Highlights are laid in the first pass and shadows in the second, so where the two meet the
      // shadow wins. With ink at (3,3) and (4,4), pixel (4,4) first turns highlight, then shadow.
      for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            if (!IsInk(PixelAt(original, from * W + x, y), transparent)) continue;
            // Ink in the last column or row casts no highlight, since the shifted pixel would fall
            // outside the bitmap.
            if (pass == 0 && x + 1 < W && y + 1 < H) SetPixelAt(work.get(), x + 1, y + 1, highlight);
            if (pass == 1) SetPixelAt(work.get(), x, y, shadow);
          }
      work->ImageChanged();
      // No mask is passed, because the button face behind the embossing is part of the image.
      return List->AddImage(work.get(), nullptr);
    }
    case fbsGrayed:
      // Transparent pixels become face colour here, and the same face colour is then given as the
      // mask, which makes them transparent again in the list.
      map(0, [&](COLORREF c) { return c == transparent ? face : GrayOfColor(c, transparent); });
      return List->AddMasked(work.get(), TColor(face));
    default:
      map(Part, [](COLORREF c) { return c; });
      return List->AddMasked(work.get(), TColor(transparent));
  }
}

void TButtonGlyph::CalcLayout(TCanvas* Canvas, const TRect& Client, const String& Caption, TButtonLayout Layout,
                              int Margin, int Spacing, TPoint& GlyphPos, TRect& TextBounds) const {
  // An empty caption keeps the size 0 x 0. Otherwise the text is measured with the font currently
  // on Canvas, so the caller must set it first, as DrawInto does.
  TPoint text{0, 0};
  if (!Caption.empty()) {
    TRect r = Rect(0, 0, Client.Width(), 0);
    DrawText(Canvas->Handle(), Caption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    text = {r.Width(), r.Height()};
  }
  const TGlyphPlacement p =
      PlaceGlyphAndText(Client, {0, 0}, ImageSize(), text, Layout, Margin, Spacing, TGlyphCentring::Rounded);
  GlyphPos = p.GlyphPos;
  TextBounds = p.TextBounds;
}

TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const String& Caption, TfrButtonState State,
                         int Spacing, int Margin, TButtonLayout Layout) {
  TPoint glyphPos;
  TRect textBounds;
  CalcLayout(Canvas, Client, Caption, Layout, Margin, Spacing, glyphPos, textBounds);
  // The images carry their masks, so they sit on the checker and on the face alike.
  DrawState(Canvas, glyphPos.X, glyphPos.Y, State);
  if (!Caption.empty()) {
    // A clear brush keeps the text from painting a box over the checker or the face.
    Canvas->Brush()->SetStyle(bsClear);
    if (State == fbsDisabled) {
      TRect shifted = textBounds;
      // A disabled caption is drawn twice: white one pixel right and down, then gray at its true
      // place on top. The font colour stays changed, which is harmless to the next paint because
      // DrawInto sets the font again.
      OffsetRect(shifted, 1, 1);
      Canvas->Font()->SetColor(clWhite);
      DrawText(Canvas->Handle(), Caption, -1, &shifted, 0);
      Canvas->Font()->SetColor(TColor(RGB(128, 128, 128)));
      DrawText(Canvas->Handle(), Caption, -1, &textBounds, 0);
    } else {
      DrawText(Canvas->Handle(), Caption, -1, &textBounds, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  return textBounds;
}

}  // namespace frctrls

// ================================================================ TfrSpeedButton

KELM_PUBLISH(TfrSpeedButton) { Published(b); }

TfrSpeedButton::TfrSpeedButton(TComponent* AOwner) : TCustomSpeedButton(AOwner, CM_FRBUTTONPRESSED) {
  SetBounds(0, 0, 22, 22);
  // The button may be declared opaque because DrawInto fills its whole rectangle first. Double
  // clicks must be enabled for the WM_LBUTTONDBLCLK case in Dispatch.
  SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks});
  FGlyph = std::make_unique<frctrls::TButtonGlyph>();
  FGlyph->OnChange = TNotifyEvent(this, &TfrSpeedButton::GlyphChanged);
  SetParentFont(true);
  ++gButtonCount;
}

TfrSpeedButton::~TfrSpeedButton() {
  // The handler is cleared before the glyph goes, so that nothing the glyph does while being
  // destroyed calls back into this button.
  FGlyph->OnChange = TNotifyEvent();
  FGlyph.reset();
  if (--gButtonCount == 0) FreeWorkBitmap();
}

void TfrSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TfrSpeedButton::Loaded() {
  TCustomSpeedButton::Loaded();
  // Prepares an image as soon as the streamed properties are in. Disabled takes precedence over
  // grayed, the same order DrawInto uses.
  FGlyph->CreateStateImage(!Enabled() ? fbsDisabled : FGrayedInactive ? fbsGrayed : fbsUp);
}

void TfrSpeedButton::SetGlyph(TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

void TfrSpeedButton::SetNumGlyphs(int Value) {
  FGlyph->SetNumGlyphs(Value);
  Invalidate();
}

void TfrSpeedButton::SetGrayedInactive(bool Value) {
  if (Value == FGrayedInactive) return;
  FGrayedInactive = Value;
  Invalidate();
}

// ---- painting

void TfrSpeedButton::Paint() {
  if (!gWorkBitmap) {
    gWorkBitmap = new TBitmap;
    gWorkBitmap->SetSize(kWorkSize, kWorkSize);
  }
  // A button of exactly 100 x 100 still goes through the bitmap; one of 101 x 20 is drawn
  // directly.
  const bool direct = Width() > kWorkSize || Height() > kWorkSize;
  TCanvas* c = direct ? Canvas() : gWorkBitmap->Canvas();
  DrawInto(c);
  if (!direct) Canvas()->CopyRect(Rect(0, 0, Width(), Height()), c, Rect(0, 0, Width(), Height()));
}

void TfrSpeedButton::DrawInto(TCanvas* C) {
  const bool designing = ComponentState().Contains(csDesigning);
  // A button that was enabled again may still hold the disabled state. It returns to down if it is
  // a latched group member, otherwise to up.
  if (Enabled() && State() == fbsDisabled) SetStateIndex(Down() && GroupIndex() != 0 ? fbsDown : fbsUp);
  const TfrButtonState stored = State();
  TfrButtonState state = stored;
  // In the designer a disabled button keeps its stored look. At run time a press in progress is
  // dropped as well.
  if (!Enabled() && !designing) {
    state = fbsDisabled;
    SetDragging(false);
  } else if (FGrayedInactive && Enabled() && Flat() && !MouseInControl() && !designing) {
    state = fbsGrayed;
  }
  FPaintedState = state;
  const bool sunk = state == fbsPressed || state == fbsDown;
  C->SetFont(Font());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clBtnFace);
  TRect r = Rect(0, 0, Width(), Height());
  C->FillRect(r);
  TRect content = r;
  if (!Flat()) {
    TRect face = r;
    DrawEdge(C->Handle(), face, sunk ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
  }
  if (sunk) OffsetRect(content, 1, 1);
  // The checker marks a latched button. A flat one shows it only while the mouse is away, also
  // when it is painted gray, hence the look at the stored state.
  const bool checker = Flat() ? Enabled() && !MouseInControl() && (state == fbsDown || (state == fbsGrayed && stored == fbsDown))
                              : state == fbsDown;
  if (checker) {
    HBRUSH pattern = CreatePatternBrush(ButtonDitherPattern()->Handle());
    TRect fill = r;
    // The inset spares the edge: two pixels on a normal button, one on a flat button.
    InflateRect(fill, Flat() ? -1 : -2, Flat() ? -1 : -2);
    FillRect(C->Handle(), fill, pattern);
    // The brush belongs to this paint and must be deleted; the pattern bitmap is not owned here.
    DeleteObject(pattern);
  }
  FGlyph->Draw(C, content, Caption(), state, Spacing(), Margin(), Layout());
  // The frame comes last, over the glyph. A latched button painted gray is not sunk by its drawing
  // state, so the stored state is tested again to give it the sunken frame.
  if (Flat() && Enabled() && (MouseInControl() || stored == fbsDown)) {
    TRect frame = r;
    DrawEdge(C->Handle(), frame, sunk || stored == fbsDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else if (Flat() && designing && state == fbsUp) {
    TRect frame = r;
    DrawEdge(C->Handle(), frame, BDR_RAISEDINNER, BF_RECT);
  }
}

// ---- mouse

void TfrSpeedButton::PressEnded() {
  // Without a parent there is no window to convert the cursor position against.
  if (!Parent()) return;
  TPoint p;
  GetCursorPos(&p);
  const TPoint local = ScreenToClient(p);
  const bool over = Enabled() && Inside(local.X, local.Y);
  if (over == MouseInControl()) return;
  SetMouseInControl(over);
  Invalidate();
}

void TfrSpeedButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDBLCLK:
      TCustomSpeedButton::Dispatch(M);
      if (Down()) OnDblClick(this);
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // A non-zero LParam names another control whose message was passed up, as done below, so it
      // says nothing about this button's own mark.
      if (M.LParam != 0) break;
      const bool entering = M.Msg == CM_MOUSEENTER;
      // Only a flat button changes its look and says so.
      const bool tells = Flat() && Enabled() && MouseInControl() != entering;
      // The mark changes before the events fire, so handlers and the repaint see the new value.
      SetMouseInControl(entering);
      if (tells) {
        if (entering) {
          OnMouseEnter(this);
          Repaint();
        } else {
          OnMouseLeave(this);
          Invalidate();
        }
      }
      if (Parent()) Parent()->Perform(M.Msg, 0, reinterpret_cast<LPARAM>(this));
      return;
    }
    case CM_ENABLEDCHANGED:
      TCustomSpeedButton::Dispatch(M);
      FGlyph->CreateStateImage(Enabled() ? fbsUp : fbsDisabled);
      Invalidate();
      return;
    case CM_SYSCOLORCHANGE:
      // State images have the system face, highlight and shadow colours built in, so a change of
      // scheme makes them stale.
      FGlyph->ReleaseImages();
      Invalidate();
      return;
    default:
      break;
  }
  TCustomSpeedButton::Dispatch(M);
}

// ================================================================ tool-bar pieces

TAlign ToolbarAlignFor(TWinControl* Panel) {
  // A missing panel, or one without a parent, is treated as a horizontal bar.
  if (!Panel || !Panel->Parent()) return alLeft;
  const TAlign a = Panel->Parent()->Align();
  return a == alLeft || a == alRight ? alTop : alLeft;
}

KELM_PUBLISH(TfrTBButton) { Published(b); }

TfrTBButton::TfrTBButton(TComponent* AOwner) : TfrSpeedButton(AOwner) {
  SetAlign(alLeft);
  SetFlat(true);
}

void TfrTBButton::SetParent(TWinControl* AParent) {
  TfrSpeedButton::SetParent(AParent);
  // Replaces an alignment set earlier. Removal from a parent passes null and leaves the alignment
  // alone.
  if (AParent) SetAlign(ToolbarAlignFor(AParent));
}

KELM_PUBLISH(TfrTBSeparator) { Published(b); }

TfrTBSeparator::TfrTBSeparator(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 8, 8);
  SetAlign(alLeft);
}

void TfrTBSeparator::SetParent(TWinControl* AParent) {
  TGraphicControl::SetParent(AParent);
  if (AParent) SetAlign(ToolbarAlignFor(AParent));
}

void TfrTBSeparator::SetDrawBevel(bool Value) {
  if (Value == FDrawBevel) return;
  FDrawBevel = Value;
  Invalidate();
}

void TfrTBSeparator::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, Width(), Height()));
  if (FDrawBevel) {
    auto line = [&](TColor Color, int X1, int Y1, int X2, int Y2) {
      c->Pen()->SetColor(Color);
      c->MoveTo(X1, Y1);
      c->LineTo(X2, Y2);
    };
    if (Align() == alTop || Align() == alBottom) {
      // With a height of 8 the shadow runs in row 3 and the highlight in row 4, which together
      // look like a groove.
      const int y = Height() / 2 - 1;
      line(clBtnShadow, 2, y, Width() - 2, y);
      line(clBtnHighlight, 2, y + 1, Width() - 2, y + 1);
    } else {
      const int x = Width() / 2 - 1;
      line(clBtnShadow, x, 2, x, Height() - 2);
      line(clBtnHighlight, x + 1, 2, x + 1, Height() - 2);
    }
  }
  if (ComponentState().Contains(csDesigning)) {
    c->Pen()->SetStyle(psDot);
    c->Pen()->SetColor(clBtnShadow);
    // The clear brush lets Rectangle draw its outline without covering the groove. The pen must
    // return to solid, since the line helper sets only its colour.
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, Width(), Height());
    c->Pen()->SetStyle(psSolid);
  }
}

// ================================================================ window placement

namespace {
const char* const kPlacementKey = "Software\\Vizerav Report";
// Windows of the same class share one section, so the one saved last decides.
String PlacementSection(TCustomForm* Form) { return "Form\\" + Form->ClassName(); }
}  // namespace

void SaveFormPlacement(TCustomForm* Form) {
  TRegistryIniFile ini(kPlacementKey);
  const String section = PlacementSection(Form);
  ini.WriteInteger(section, "XPosition", Form->Left());
  ini.WriteInteger(section, "YPosition", Form->Top());
  ini.WriteInteger(section, "Width", Form->Width());
  ini.WriteInteger(section, "Height", Form->Height());
  // A minimized window is stored as not maximized.
  ini.WriteBool(section, "Maximized", Form->WindowState() == wsMaximized);
}

void RestoreFormPlacement(TCustomForm* Form) {
  TRegistryIniFile ini(kPlacementKey);
  const String section = PlacementSection(Form);
  // The missing entry reads as true, so a window never saved keeps its state. Nothing here
  // maximizes a window; a stored false only returns it to normal, before the bounds are set.
  if (!ini.ReadBool(section, "Maximized", true)) Form->SetWindowState(wsNormal);
  // Each missing value falls back to the window's present one, so a partial entry changes only
  // what it holds.
  Form->SetBounds(ini.ReadInteger(section, "XPosition", Form->Left()), ini.ReadInteger(section, "YPosition", Form->Top()),
                  ini.ReadInteger(section, "Width", Form->Width()), ini.ReadInteger(section, "Height", Form->Height()));
}
