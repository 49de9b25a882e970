// The owner-drawn scroll bar: values, layout, hit testing, repeat and thumb tracking, painting.
#include "editors/cxScrollBar.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/SysUtils.h"
#include "editors/cxCanvas.h"
#include "editors/cxClasses.h"
#include "editors/cxTimer.h"
#include "editors/dxThemeManager.h"
#include "gui/GdiDraw.h"
#include "gui/Graphics.h"
#include "gui/SysColors.h"
#include "gui/Window.h"
#include "core/UserTexts.h"

#include <algorithm>

namespace {
// The thumb follows a drag while the mouse stays this close to the bar: along its axis and
// across it. Farther away the position snaps back to where the drag began.
constexpr int kTrackAlong = 34;
constexpr int kTrackAcross = 136;
// The wait before the first repeat is longer than the later ones, so that a short click scrolls
// just once.
constexpr Cardinal kFirstRepeat = 400;
constexpr Cardinal kNextRepeat = 60;

// The thumb is left out because it follows the mouse, not the timer.
bool IsRepeatArea(TcxScrollBarArea A) {
  return A == sbaStartArrow || A == sbaEndArrow || A == sbaStartPage || A == sbaEndPage;
}
}  // namespace

TPoint SystemScrollBarSize() { return {GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)}; }

KELM_PUBLISH(TcxScrollBar) { Published(b); }

TcxScrollBar::TcxScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  // The bitmap comes before the SetBounds call below, which skips its layout work while there is
  // no bitmap.
  FBitmap = std::make_unique<TBitmap>();
  FBitmapCanvas = std::make_unique<TcxCanvas>(FBitmap->Canvas());
  FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
  FLookAndFeel->SetOnChanged(TcxLookAndFeelChangedEvent(this, &TcxScrollBar::LookAndFeelChanged));
  SetControlStyle({csCaptureMouse, csFramed, csOpaque});
  FThemeWatcher = std::make_unique<TdxThemeChangedNotificator>();
  FThemeWatcher->SetOnThemeChanged(TdxThemeChangedEvent::Lambda([this] { ThemeChanged(); }));
  FRepeatTimer = std::make_unique<TcxTimer>(nullptr);
  FRepeatTimer->SetEnabled(false);
  FRepeatTimer->SetInterval(kFirstRepeat);
  FRepeatTimer->SetOnTimer(TNotifyEvent(this, &TcxScrollBar::RepeatTimerTick));
  SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
  // PlaceThumb reads the minimum thumb size, so it is computed before the parts are laid out.
  ComputeThumbMinSize();
  LayoutParts();
}

TcxScrollBar::~TcxScrollBar() {
  // The timer and the theme watcher both call back into this object, so they go first, while the
  // other members still exist.
  FRepeatTimer.reset();
  FThemeWatcher.reset();
}

// ---------------------------------------------------------------- values

void TcxScrollBar::AssignScrollValues(int AMin, int AMax, int APosition, int APageSize, bool Redraw) {
  // Counted in 64 bits: 0 to 2147483647 holds one value more than an int can express.
  const Int64 range = Int64(AMax) - AMin + 1;
  // The page may cover the whole range but no more: with 0 to 100, page sizes from 0 to 101 pass.
  if (AMax < AMin || APageSize < 0 || APageSize > range)
    throw EInvalidOperation(TranslateLibraryString(SScrollBarRange));
  Redraw = Redraw && HandleAllocated();
  // The position is limited to the range, not to the start of the last page; PlaceThumb handles
  // positions beyond that.
  APosition = std::clamp(APosition, AMin, AMax);
  if (AMin == FMin && AMax == FMax && APageSize == FPageSize && APosition == FPosition) return;
  FMin = AMin;
  FMax = AMax;
  FPageSize = APageSize;
  // A new range or page size with the same position moves the thumb but raises no change event.
  if (APosition == FPosition) {
    PlaceThumb();
    if (Redraw) Invalidate();
    return;
  }
  // Enabling comes before PlaceThumb, which gives a disabled bar no thumb.
  SetEnabled(true);
  FPosition = APosition;
  PlaceThumb();
  if (Redraw) Invalidate();
  NotifyChange();
}

void TcxScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  // During loading the size is left alone. Otherwise width and height change places, so a bar of
  // 121 by 17 becomes 17 by 121.
  if (ComponentState().Contains(csLoading)) LayoutParts();
  else SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TcxScrollBar::NotifyChange() {
  Changed();
  if (FOnChange) FOnChange(this);
}

void TcxScrollBar::NotifyScroll(TScrollCode Code, int& Pos) {
  if (FOnScroll) FOnScroll(this, Code, Pos);
}

// Works out the target position, offers it to OnScroll, and then applies what the handler left in
// it. OnScroll is called even if the position will not change, which is how scEndScroll and
// scPosition reach it.
void TcxScrollBar::ApplyScrollCode(TScrollCode Code) {
  int next = FPosition;
  switch (Code) {
    case scLineUp: next -= FSmallChange; break;
    case scLineDown: next += FSmallChange; break;
    case scPageUp: next -= FLargeChange; break;
    case scPageDown: next += FLargeChange; break;
    case scTop: next = FMin; break;
    case scBottom: next = FMax; break;
    default: break;  // scPosition, scTrack, scEndScroll keep it
  }
  next = std::clamp(next, FMin, FMax);
  NotifyScroll(Code, next);
  // The handler may have written any value into next, so it is limited again. With 0 to 100,
  // position 98 and a page step of 10, the handler sees 100, not 108; if it sets 250, 100 is used.
  next = std::clamp(next, FMin, FMax);
  if (next == FPosition) return;
  // TrackThumb has already stored the new position, so in a drag this is reached only when the
  // handler changed it. The value is stored without PlaceThumb, leaving the thumb where the mouse
  // holds it.
  if (Code == scTrack) {
    FPosition = next;
    Invalidate();
  } else {
    SetPosition(next);
  }
}

void TcxScrollBar::ScrollForArea(TcxScrollBarArea Area) {
  switch (Area) {
    case sbaStartArrow: ApplyScrollCode(scLineUp); break;
    case sbaEndArrow: ApplyScrollCode(scLineDown); break;
    case sbaThumb: ApplyScrollCode(scTrack); break;
    case sbaStartPage: ApplyScrollCode(scPageUp); break;
    case sbaEndPage: ApplyScrollCode(scPageDown); break;
    default: break;
  }
}

// ---------------------------------------------------------------- layout

void TcxScrollBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const TRect before = BoundsRect();
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Unchanged bounds, an empty size or a call before the bitmap exists leave the layout as it was.
  if (BoundsRect() == before || Width() <= 0 || Height() <= 0 || !FBitmap) return;
  FBitmap->SetSize(Width(), Height());
  LayoutParts();
}

void TcxScrollBar::LayoutParts() {
  if (Horizontal()) {
    // Each arrow takes at most half the bar: at a width of 20 and a system size of 17 both get 10,
    // and no track remains.
    int a = std::min(GetSystemMetrics(SM_CYHSCROLL), Width() / 2);
    FStartArrow = Rect(0, 0, a, Height());
    FEndArrow = Rect(Width() - a, 0, Width(), Height());
  } else {
    int a = std::min(GetSystemMetrics(SM_CXVSCROLL), Height() / 2);
    FStartArrow = Rect(0, 0, Width(), a);
    FEndArrow = Rect(0, Height() - a, Width(), Height());
  }
  PlaceThumb();
}

// Works along the bar's axis: Lo/Hi are the left and right (or top and bottom) of a rectangle.
void TcxScrollBar::PlaceThumb() {
  // Thumb and page areas are emptied first, so every early return below leaves a bar with arrows
  // only.
  FThumb = TRect();
  PlacePageAreas();
  if (!Enabled()) return;
  const bool h = Horizontal();
  const int trackStart = h ? FStartArrow.Right : FStartArrow.Bottom;
  const int track = (h ? FEndArrow.Left : FEndArrow.Top) - trackStart;
  int length = 0, offset = 0;
  if (FPageSize != 0) {
    const Int64 range = Int64(FMax) - FMin + 1;
    // The thumb's share of the track is the page's share of the range: values 0 to 99, page 10 and
    // a track of 200 give a length of 20.
    length = std::min(track, MulDiv(FPageSize, track, static_cast<int>(range)));
    // A track too short for the smallest thumb, or a range of one value, shows no thumb.
    if (track < FThumbMinSize || FMax == FMin) return;
    length = std::max(length, FThumbMinSize);
    // d <= 0: the page covers the range, the thumb stays at the start.
    const int d = FMax - FMin - FPageSize + 1;
    // With the numbers above d is 90 and the free room 180, so position 45 gives offset 90.
    // Positions past 90 are held at 90, which keeps the thumb inside the track.
    if (d > 0) offset = MulDiv(track - length, std::min(FPosition - FMin, d), d);
  } else {
    // Without a page size the thumb has the fixed system length, and its offset runs over the full
    // range: 100 free pixels, values 0 to 50 and position 25 give 50.
    length = GetSystemMetrics(h ? SM_CXHTHUMB : SM_CYVTHUMB);
    if (track < length) return;
    if (track - length > 0 && FMax != FMin) offset = MulDiv(track - length, FPosition - FMin, FMax - FMin);
  }
  const int from = trackStart + offset;
  FThumb = h ? Rect(from, 0, from + length, Height()) : Rect(0, from, Width(), from + length);
  // Page areas fill the space between arrows and thumb, so they are placed again once the thumb is
  // known.
  PlacePageAreas();
}

void TcxScrollBar::PlacePageAreas() {
  if (IsRectEmpty(FThumb)) {
    FStartPage = FEndPage = TRect();
    return;
  }
  if (Horizontal()) {
    FStartPage = Rect(FStartArrow.Right, 0, FThumb.Left, Height());
    FEndPage = Rect(FThumb.Right, 0, FEndArrow.Left, Height());
  } else {
    FStartPage = Rect(0, FStartArrow.Bottom, Width(), FThumb.Top);
    FEndPage = Rect(0, FThumb.Bottom, Width(), FEndArrow.Top);
  }
}

int TcxScrollBar::ThumbPosition() const {
  int range = FMax - FMin;
  // Undoes the mapping of PlaceThumb, so the last page is taken off the range in the same way: 0
  // to 99 with page 10 leaves 90 steps, and a thumb moved 60 of 180 pixels stands for 30.
  if (FPageSize > 0) range -= FPageSize - 1;
  const int moved = Horizontal() ? FThumb.Left - FStartArrow.Right : FThumb.Top - FStartArrow.Bottom;
  const int room = Horizontal() ? FEndArrow.Left - FStartArrow.Right - FThumb.Width()
                                : FEndArrow.Top - FStartArrow.Bottom - FThumb.Height();
  // A thumb that fills the track cannot move: it stands for the start.
  if (room <= 0) return FMin;
  return FMin + MulDiv(range, moved, room);
}

void TcxScrollBar::ComputeThumbMinSize() {
  // 8 is both the default and the lower limit; it stays when another painter is in use, no theme
  // opens or the first size query fails.
  FThumbMinSize = 8;
  if (CurrentPainter() != TcxWinXPLookAndFeelPainter::Instance()) return;
  HTHEME theme = AcquireThemeHandle(tcScrollBar);
  if (!theme) return;
  const int part = Horizontal() ? 9 : 8;
  TSize minimum, actual;
  if (GetThemePartSize(theme, 0, part, 1, nullptr, TS_MIN, minimum) != S_OK) return;
  int size = Horizontal() ? minimum.cx : minimum.cy;
  // With a minimum of 10 and an actual size of 9 the result is 13, as the actual size counts with
  // 4 pixels added.
  if (GetThemePartSize(theme, 0, part, 1, nullptr, TS_TRUE, actual) == S_OK)
    size = std::max(size, (Horizontal() ? actual.cx : actual.cy) + 4);
  FThumbMinSize = std::max(size, 8);
}

TcxLookAndFeelPainterClass TcxScrollBar::CurrentPainter() { return FLookAndFeel->PainterForThemeClass(tcScrollBar); }

// ---------------------------------------------------------------- hit testing and states

TcxScrollBarArea TcxScrollBar::AreaAt(TPoint P) const {
  if (!PtInRect(ClientRect(), P)) return sbaNone;
  if (PtInRect(FStartArrow, P)) return sbaStartArrow;
  if (PtInRect(FEndArrow, P)) return sbaEndArrow;
  // Without a thumb there are no page areas either, so a click on the bare track hits nothing.
  if (IsRectEmpty(FThumb)) return sbaNone;
  if (PtInRect(FThumb, P)) return sbaThumb;
  if (PtInRect(FStartPage, P)) return sbaStartPage;
  if (PtInRect(FEndPage, P)) return sbaEndPage;
  return sbaNone;
}

TcxPainterButtonState TcxScrollBar::AreaState(TcxScrollBarArea Area) const {
  if (!Enabled()) return pbsDisabled;
  auto* self = const_cast<TcxScrollBar*>(this);
  if (Area == sbaThumb && !self->CurrentPainter()->HotTracksButtons()) return pbsNormal;
  // While something is pressed, no other area lights up. A pressed arrow looks pressed only with
  // the mouse over it; the thumb stays pressed for the whole drag, because FHotArea is not updated
  // while it is dragged.
  if (FPressedArea != sbaNone) return Area == FPressedArea && Area == FHotArea ? pbsPressed : pbsNormal;
  if (Area == FHotArea && !ComponentState().Contains(csDesigning)) return pbsHot;
  return pbsNormal;
}

// ---------------------------------------------------------------- mouse

void TcxScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const TcxScrollBarArea area = AreaAt({X, Y});
  if (area == sbaNone) return;
  if (area == sbaThumb) {
    // TrackThumb measures from these three values, and returns to the start position when the
    // mouse strays too far.
    FDragStartMouse = {X, Y};
    FDragStartPosition = FPosition;
    FDragStartThumb = FThumb.TopLeft();
    ApplyScrollCode(scTrack);
  }
  FPressedArea = FHotArea = area;
  if (IsRepeatArea(area)) {
    // The first step happens at once; the timer supplies the later ones.
    ScrollForArea(area);
    // An earlier press may have left the short interval, so the long first wait is set again.
    FRepeatTimer->SetInterval(kFirstRepeat);
    FRepeatTimer->SetEnabled(true);
  }
  Invalidate();
}

void TcxScrollBar::RepeatTimerTick(TObject*) {
  // If the mouse capture is gone, no button release may arrive, so the press is ended here.
  if (MouseCapture() && IsRepeatArea(FPressedArea)) {
    if (FRepeatTimer->Interval() == kFirstRepeat) FRepeatTimer->SetInterval(kNextRepeat);
    ScrollForArea(FPressedArea);
    // Repeating pauses when the mouse is off the pressed area; MouseMove starts it again when the
    // mouse returns.
    FRepeatTimer->SetEnabled(AreaAt(ScreenToClient(Mouse->CursorPos())) == FPressedArea);
  } else {
    EndTracking();
  }
}

void TcxScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  // A drag takes all mouse moves, so hot tracking stands still until it ends.
  if (FPressedArea == sbaThumb) return TrackThumb(X, Y);
  const TcxScrollBarArea area = AreaAt({X, Y});
  if (FPressedArea != sbaNone) FRepeatTimer->SetEnabled(area == FPressedArea);
  if (area != FHotArea) {
    FHotArea = area;
    if (CurrentPainter()->HotTracksButtons()) Invalidate();
  }
}

void TcxScrollBar::TrackThumb(int X, int Y) {
  const bool h = Horizontal();
  // For a horizontal bar of 121 by 17 the band covers x from -34 to 154 and y from -136 to 152, as
  // PtInRect leaves out the right and bottom edges.
  const TRect band = h ? Rect(-kTrackAlong, -kTrackAcross, Width() + kTrackAlong, Height() + kTrackAcross)
                       : Rect(-kTrackAcross, -kTrackAlong, Width() + kTrackAcross, Height() + kTrackAlong);
  if (FUnlimitedTracking || PtInRect(band, {X, Y})) {
    // The distance counts from the start of the drag, not from the last move, so rounding does not
    // add up.
    const int d = h ? X - FDragStartMouse.X : Y - FDragStartMouse.Y;
    if (d == 0) return;
    const int length = h ? FThumb.Width() : FThumb.Height();
    const int lo = h ? FStartArrow.Right : FStartArrow.Bottom;
    const int hi = (h ? FEndArrow.Left : FEndArrow.Top) - length;
    // std::clamp needs its upper bound not below the lower one, hence the max when the thumb
    // leaves no room in the track.
    const int from = std::clamp((h ? FDragStartThumb.X : FDragStartThumb.Y) + d, lo, std::max(lo, hi));
    FThumb = h ? Rect(from, 0, from + length, Height()) : Rect(0, from, Width(), from + length);
    PlacePageAreas();
    Invalidate();
    // The thumb follows each pixel, but the position changes only when the thumb reaches a pixel
    // that stands for another value. It is stored before the scroll event, so OnScroll receives
    // the new value.
    if (ThumbPosition() != FPosition) {
      FPosition = ThumbPosition();
      ScrollForArea(sbaThumb);
    }
  } else if (FPosition != FDragStartPosition) {
    SetPosition(FDragStartPosition);
    ScrollForArea(sbaThumb);
  }
}

void TcxScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // EndTracking clears FHotArea, so the area under the mouse is determined after it.
  EndTracking();
  FHotArea = AreaAt({X, Y});
}

void TcxScrollBar::EndTracking() {
  // Makes the call harmless when nothing is pressed; the timer, disabling, hiding and cancel mode
  // all end up here.
  if (FPressedArea == sbaNone) return;
  if (FPressedArea == sbaThumb) {
    // The final position is read from the thumb before PlaceThumb below moves it, and is then
    // reported as scPosition.
    SetPosition(ThumbPosition());
    ApplyScrollCode(scPosition);
  }
  FRepeatTimer->SetEnabled(false);
  // Cleared before scEndScroll is sent, so a handler that leads back here finds no press to end.
  FPressedArea = FHotArea = sbaNone;
  ApplyScrollCode(scEndScroll);
  // Moves the thumb from the pixel where the mouse left it to the one that belongs to the
  // position.
  PlaceThumb();
  Invalidate();
}

void TcxScrollBar::HandleMouseEnter(TControl*) {
  if (CurrentPainter()->HotTracksButtons() || IsRepeatArea(FPressedArea)) Invalidate();
}

void TcxScrollBar::HandleMouseLeave(TControl*) {
  // A thumb drag goes on outside the bar, so the thumb keeps its hot state and its pressed look.
  if (FPressedArea != sbaThumb) FHotArea = sbaNone;
  if (CurrentPainter()->HotTracksButtons() || IsRepeatArea(FPressedArea)) Invalidate();
}

// ---------------------------------------------------------------- painting and changes

void TcxScrollBar::Paint() {
  // SetBounds leaves the bitmap alone in some cases, so its size is checked again before drawing.
  if (FBitmap->Width() != Width() || FBitmap->Height() != Height()) FBitmap->SetSize(Width(), Height());
  TcxLookAndFeelPainterClass painter = CurrentPainter();
  TcxCanvas* c = FBitmapCanvas.get();
  const bool h = Horizontal();
  // With no thumb the whole bar is painted as page background, and the arrows are drawn over it.
  if (IsRectEmpty(FThumb)) painter->PaintScrollBarArea(c, h, ClientRect(), sbaStartPage, pbsNormal);
  else painter->PaintScrollBarArea(c, h, FThumb, sbaThumb, AreaState(sbaThumb));
  painter->PaintScrollBarArea(c, h, FStartArrow, sbaStartArrow, AreaState(sbaStartArrow));
  painter->PaintScrollBarArea(c, h, FEndArrow, sbaEndArrow, AreaState(sbaEndArrow));
  if (!IsRectEmpty(FStartPage)) painter->PaintScrollBarArea(c, h, FStartPage, sbaStartPage, AreaState(sbaStartPage));
  if (!IsRectEmpty(FEndPage)) painter->PaintScrollBarArea(c, h, FEndPage, sbaEndPage, AreaState(sbaEndPage));
  // Everything is drawn off screen and copied in one step, which avoids flicker.
  BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), FBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TcxScrollBar::LookAndFeelChanged(TcxLookAndFeel*, TcxLookAndFeelValues) {
  ComputeThumbMinSize();
  LayoutParts();
  Invalidate();
}

void TcxScrollBar::ThemeChanged() {
  // The minimum thumb size can depend on the theme and feeds the layout, so it is renewed first.
  ComputeThumbMinSize();
  LayoutParts();
  RefreshScrollBarBitmaps();
  Invalidate();
  if (Parent()) Parent()->Realign();
}

void TcxScrollBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(M);
      // Whether there is a thumb depends on Enabled, so the parts are laid out after the inherited
      // handling.
      LayoutParts();
      if (!Enabled()) EndTracking();
      Invalidate();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TCustomControl::Dispatch(M);
      // A null LParam means the bar itself; messages that name another control go no further.
      auto* c = M.LParam ? reinterpret_cast<TControl*>(M.LParam) : this;
      if (c != this) return;
      if (M.Msg == CM_MOUSEENTER) HandleMouseEnter(c);
      else HandleMouseLeave(c);
      return;
    }
    case CM_SYSCOLORCHANGE:
      RefreshScrollBarBitmaps();
      TCustomControl::Dispatch(M);
      return;
    case CM_VISIBLECHANGED:
      if (!Visible()) EndTracking();
      TCustomControl::Dispatch(M);
      return;
    case CN_HSCROLL:
    case CN_VSCROLL:
      // The low word holds the scroll code; anything above scEndScroll is treated as scEndScroll.
      ApplyScrollCode(static_cast<TScrollCode>(std::min<int>(LoWord(M.WParam), scEndScroll)));
      return;
    case CN_CTLCOLORSCROLLBAR: {
      RefreshScrollBarBitmaps();
      TMessage copy = M;
      DefaultHandler(copy);  // its answer is not passed on
      return;
    }
    case WM_CANCELMODE:
      // The system asks for modal states such as a mouse capture to be dropped, so a running drag
      // or repeat ends.
      EndTracking();
      TCustomControl::Dispatch(M);
      return;
    case WM_ERASEBKGND:
      // A nonzero result tells the system that the background is done; Paint copies a bitmap of
      // the bar's full size, so erasing first would only flicker.
      M.Result = 1;
      return;
    default:
      TCustomControl::Dispatch(M);
  }
}

namespace {
// Layouts find the bar by its class name.
const bool gScrollBarRegistered = (RegisterClass(TcxScrollBar::StaticClass()), true);
}  // namespace
