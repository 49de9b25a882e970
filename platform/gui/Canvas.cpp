// TCanvas: the drawing object over a device context. It selects its font, pen and brush into
// the context only when they changed since the last drawing, as the platform's canvas does,
// so settings made on the context directly (SetBkMode, SetTextColor) last until then.
#include "gui/Canvas.h"

#include "core/ClassBuilder.h"
#include "gui/QtBridge_p.h"
#include "core/UserTexts.h"

KELM_PUBLISH(TCanvas) { Published(b); }

// The three objects exist for the whole life of the canvas, so Font(), Pen() and Brush() return a
// pointer even when there is no device context.
TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  // Through these hooks a change to the font, pen or brush drops its flag in FState. Without them
  // a new colour would not reach the context, since RequiredState would still count the old
  // selection as current.
  FFont->SetOnChange(TNotifyEvent(this, &TCanvas::FontChanged));
  FPen->SetOnChange(TNotifyEvent(this, &TCanvas::PenChanged));
  FBrush->SetOnChange(TNotifyEvent(this, &TCanvas::BrushChanged));
}

TCanvas::TCanvas(HDC OwnedDC) : TCanvas() { OwnHandle(OwnedDC); }


// Runs before the members are destroyed, so the context lets go of the font, pen and brush while
// they still exist.
TCanvas::~TCanvas() { FreeHandle(); }

// ---------------------------------------------------------------- the device context

// Code that draws on the context directly (DrawText on Canvas->Handle()) expects the canvas's
// font, text colour, pen and brush to be in it, as the platform's canvas selects them here.
HDC TCanvas::Handle() {
  // The flags stay set after the handle is given out. A caller that selects another object into
  // the context directly is not noticed, and Refresh makes the canvas select its own again.
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC v) {
  // Giving the same context again keeps its selections and its ownership.
  if (v == FHandle) return;
  FreeHandle();
  FHandle = v;
  FOwnsHandle = false;
  // Only the handle counts as valid: nothing of the canvas has been selected into the new context
  // yet, so the first drawing selects what it needs.
  FState = v ? TCanvasState{csHandleValid} : TCanvasState{};
  // The pen position moves over to the new context; FreeHandle saved it from the old one.
  if (v) MoveToEx(v, FPenPos.X, FPenPos.Y, nullptr);
}

void TCanvas::OwnHandle(HDC v) {
  SetHandle(v);
  // Must follow SetHandle, which marks a new context as not owned.
  FOwnsHandle = v != nullptr;
}

void TCanvas::FreeHandle() {
  if (!FHandle) return;
  // The objects are taken out and the position is read while FHandle is still set; both need a
  // live context.
  DeselectHandles();
  GetCurrentPositionEx(FHandle, &FPenPos);
  HDC dc = FHandle;
  bool owned = FOwnsHandle;
  // The members are cleared before DeleteDC, so the canvas does not refer to a context that is
  // being deleted.
  FHandle = nullptr;
  FOwnsHandle = false;
  FState = {};
  if (owned) DeleteDC(dc);
}

// The stock objects go back into the context, so that it holds none of the canvas's own
// objects any more (they may be freed, and a context that outlives the canvas stays valid).
void TCanvas::DeselectHandles() {
  // On these sets * is the intersection: with none of the three flags set, the context is left as
  // it is.
  if (FHandle && !(FState * TCanvasState{csFontValid, csPenValid, csBrushValid}).Empty()) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
  // The handle flag stays, so the same context is used again and only the selections are repeated.
  FState -= TCanvasState{csFontValid, csPenValid, csBrushValid};
}

void TCanvas::RequiredState(TCanvasState ReqState) {
  // Only what is missing gets done. With {csHandleValid, csPenValid} current and kShapeState asked
  // for, needed is {csBrushValid} and CreateBrush alone runs.
  TCanvasState needed = ReqState - FState;
  if (needed.Empty()) return;
  // The handle comes first because the other three select into it. The base CreateHandle does
  // nothing, so a plain canvas that was given no context ends in the exception.
  if (needed.Contains(csHandleValid)) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation(SNoCanvasHandle);
    FState += csHandleValid;
  }
  if (needed.Contains(csFontValid)) CreateFont();
  if (needed.Contains(csPenValid)) CreatePen();
  if (needed.Contains(csBrushValid)) CreateBrush();
  FState += needed;
}

void TCanvas::CreateFont() {
  SelectObject(FHandle, FFont->Handle());
  // The text colour belongs to the context and not to the font object, so it is set together with
  // the font and covered by the same flag.
  SetTextColor(FHandle, ColorToRGB(FFont->Color()));
}

void TCanvas::CreatePen() {
  // Indexed by the pen's mode, so the order of these sixteen entries must follow the order of the
  // mode enumeration.
  static const int modes[] = {R2_BLACK,      R2_WHITE,     R2_NOP,         R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
                              R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                              R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  SelectObject(FHandle, FPen->Handle());
  SetROP2(FHandle, modes[FPen->Mode()]);
}

void TCanvas::CreateBrush() {
  SelectObject(FHandle, FBrush->Handle());
  COLORREF rgb = ColorToRGB(FBrush->Color());
  // The brush also decides the text background: a solid one gives opaque text cells in its colour,
  // others leave the background transparent. The colour is then the inverse, masked to 24 bits:
  // 0x0000FF becomes 0xFFFF00.
  if (FBrush->Style() == bsSolid) {
    SetBkColor(FHandle, rgb);
    SetBkMode(FHandle, OPAQUE);
  } else {
    SetBkColor(FHandle, ~rgb & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
}

// Only the flag is dropped. Several changes in a row thus cost one selection, made at the next
// drawing that needs the object.
void TCanvas::FontChanged(TObject*) { FState -= csFontValid; }
void TCanvas::PenChanged(TObject*) { FState -= csPenValid; }
void TCanvas::BrushChanged(TObject*) { FState -= csBrushValid; }

void TCanvas::Changed() { FOnChange(this); }
// Drawing methods call this before RequiredState, so a pen or brush altered by an OnChanging
// handler still applies to the drawing about to be made.
void TCanvas::Changing() { FOnChanging(this); }

void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Lock() {
  FLock.lock();
  // The count changes only while the lock is held. The mutex is recursive, so one thread may lock
  // again, with one Unlock for each Lock or successful TryLock.
  ++FLockCount;
}

bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

void TCanvas::Unlock() {
  --FLockCount;
  FLock.unlock();
}

// ---------------------------------------------------------------- drawing

namespace {
constexpr TCanvasState kShapeState{csHandleValid, csPenValid, csBrushValid};
// Text needs the brush because CreateBrush sets the background colour and mode.
constexpr TCanvasState kTextState{csHandleValid, csFontValid, csBrushValid};
}  // namespace

void TCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Changing();
  // An arc has no interior, so the brush is not asked for.
  RequiredState({csHandleValid, csPenValid});
  ::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Changing();
  RequiredState(kShapeState);
  ::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
  Changing();
  RequiredState(kShapeState);
  ::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState(kShapeState);
  ::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Changing();
  RequiredState(kShapeState);
  ::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
  Changing();
  RequiredState(kShapeState);
  ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  Changing();
  RequiredState(kShapeState);
  ::Polygon(FHandle, Points.data(), int(Points.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) { Polyline(Points.data(), int(Points.size())); }

void TCanvas::Polyline(const TPoint* Points, int Count) {
  Changing();
  // Lines ask for the brush too: on the platform, the background colour and mode it sets decide
  // how the gaps of a dashed pen look.
  RequiredState(kShapeState);
  ::Polyline(FHandle, Points, Count);
  Changed();
}

void TCanvas::PolyPolyline(const std::vector<TPoint>& Points, const std::vector<DWORD>& Counts) {
  std::size_t total = 0;
  for (DWORD c : Counts) total += c;
  // Counts {3, 4} need 7 points, so 6 points throw before any event runs or anything is drawn.
  // Surplus points are allowed and ignored.
  if (total > Points.size()) throw EInvalidOperation(SPolyCountsExceed);
  Changing();
  RequiredState(kShapeState);
  ::PolyPolyline(FHandle, Points.data(), Counts.data(), int(Counts.size()));
  Changed();
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  Changing();
  RequiredState(kShapeState);
  ::PolyBezier(FHandle, Points.data(), int(Points.size()));
  Changed();
}

void TCanvas::MoveTo(int X, int Y) {
  // Stored first, so that a context made by the next call already starts at this position.
  FPenPos = {X, Y};
  RequiredState({csHandleValid});
  ::MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
  Changing();
  RequiredState(kShapeState);
  ::LineTo(FHandle, X, Y);
  FPenPos = {X, Y};
  Changed();
}

TPoint TCanvas::PenPos() {
  // Code drawing on the handle directly may have moved the position, so the context is asked;
  // without one, the remembered position answers.
  if (FHandle) GetCurrentPositionEx(FHandle, &FPenPos);
  return FPenPos;
}

void TCanvas::FillRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FillRect(FHandle, Rect, FBrush->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::FrameRect(FHandle, Rect, FBrush->Handle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::DrawFocusRect(FHandle, Rect);
  Changed();
}

// With fsSurface, Color is the colour of the connected area to fill; with fsBorder it is the edge
// at which filling stops.
void TCanvas::FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  ::ExtFloodFill(FHandle, X, Y, ColorToRGB(Color), FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER);
  Changed();
}

TColor TCanvas::Pixels(int X, int Y) {
  RequiredState({csHandleValid});
  return TColor(::GetPixel(FHandle, X, Y));
}

void TCanvas::SetPixels(int X, int Y, TColor Color) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::SetPixel(FHandle, X, Y, ColorToRGB(Color));
  Changed();
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  TRect r;
  GetClipBox(FHandle, &r);
  return r;
}

std::uint64_t TCanvas::SurfaceLineage() {
  RequiredState({csHandleValid});
  // A context without a lineage gives 0, the value that promises nothing.
  return FHandle && FHandle->Lineage ? *FHandle->Lineage : 0;
}

void TCanvas::TextOut(int X, int Y, const String& Text) {
  Changing();
  RequiredState(kTextState);
  ::ExtTextOut(FHandle, X, Y, UINT(FTextFlags), nullptr, Text);
  // The pen moves to the end of the text: at X 10 with a width of 42 it stands at 52, on the same
  // Y.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const String& Text) {
  Changing();
  RequiredState(kTextState);
  UINT options = ETO_CLIPPED | UINT(FTextFlags);
  // Unless the brush is clear, the whole of Rect is filled with the background colour, not just
  // the cells behind the letters.
  if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
  ::ExtTextOut(FHandle, X, Y, options, &Rect, Text);
  Changed();
}

TSize TCanvas::TextExtent(const String& Text) {
  RequiredState({csHandleValid, csFontValid});
  TSize size;
  GetTextExtentPoint32(FHandle, Text, -1, &size);
  return size;
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // The source's FHandle is read directly below, so its context must exist by then.
  Canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Canvas->FHandle, Source.Left, Source.Top,
             Source.Width(), Source.Height(), DWORD(FCopyMode));
  Changed();
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
  // A missing or empty graphic draws nothing and runs no events.
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  Graphic->Draw(this, Rect);
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap || Bitmap->Empty()) return;
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  // The bitmap's pixels of the given colour show the brush instead.
  ::FillRect(FHandle, Dest, FBrush->Handle());
  // Comes after the fill, which would otherwise cover the copied pixels.
  TransparentBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Bitmap->Canvas()->Handle(), Source.Left,
                 Source.Top, Source.Width(), Source.Height(), ColorToRGB(Color));
  Changed();
}

// ---------------------------------------------------------------- Frame3D

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
  // One pixel per ring. The caller's pen is not restored: it keeps this width and the last colour
  // set.
  Canvas->Pen()->SetWidth(1);
  // Right and Bottom lie one past the edge, while lines are drawn on pixels. For {0, 0, 10, 10}
  // and Width 2 the rings run 0 to 9 and 1 to 8; shrinking leaves 2 to 7, and the increments at
  // the end return {2, 2, 8, 8}.
  --Rect.Bottom;
  --Rect.Right;
  for (; Width > 0; --Width) {
    // Top and left from the bottom-left corner; bottom and right from the top-right corner,
    // ending one past the left edge so the bottom-left pixel is the bottom colour.
    Canvas->Pen()->SetColor(TopColor);
    Canvas->Polyline({{Rect.Left, Rect.Bottom}, {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}});
    Canvas->Pen()->SetColor(BottomColor);
    Canvas->Polyline({{Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom}, {Rect.Left - 1, Rect.Bottom}});
    InflateRect(Rect, -1, -1);
  }
  ++Rect.Bottom;
  ++Rect.Right;
}
