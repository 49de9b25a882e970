/*
 * Turns an edit button's description into a control that presses, repeats and paints, and supplies
 * the painting and placement helpers around it. A description reports changes through
 * NotifyButtonChanged; ApplyEditButtonLookEh carries its look to a control, whose mouse methods
 * maintain FDownButton for Paint. Faces other than glyphs go through PaintEditButtonFace, which
 * asks the shared bitmap cache for a picture keyed by size and state and has it drawn on the first
 * request only. The cache, the flat button width and the check-box size sit in one state object
 * built on first use. The rest places button strips, check boxes and drop-down windows, draws
 * dotted and tree lines, and compares variants.
 */
#include "grid/ToolCtrlsEh.h"

#include "core/ClassBuilder.h"
#include "gui/Screen.h"
#include "gui/UxTheme.h"
#include "grid/GridUtilsEh.h"
#include "core/SysUtils.h"
#include "gui/ExtCtrls.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

// Looks the style up in a small table. A style without an entry returns false and leaves FaceStyle
// as it was, so a caller can preset a fallback, as TEditButtonControlEh::Paint does with
// bfsDropDown.
bool EditButtonFaceStyle(TEditButtonStyleEh Style, TButtonFaceStyle& FaceStyle) {
  struct TEntry {
    TEditButtonStyleEh Style;
    TButtonFaceStyle Face;
  };
  static constexpr TEntry kFaces[] = {
      {ebsDropDownEh, bfsDropDown}, {ebsEllipsisEh, bfsEllipsis}, {ebsUpDownEh, bfsUpDown},
      {ebsPlusEh, bfsPlus},         {ebsMinusEh, bfsMinus},
  };
  for (const TEntry& e : kFaces)
    if (e.Style == Style) {
      FaceStyle = e.Face;
      return true;
    }
  return false;
}

// ================================================================ TEditButtonEh

KELM_PUBLISH(TEditButtonEh) { Published(b); }

namespace {
// The collection hears of a new item only once it is fully made.
TCollection* BeginCollectionUpdate(TCollection* Collection) {
  // A null collection is allowed and passed through unchanged; the constructor makes the same test
  // before EndUpdate, so the two calls stay paired.
  if (Collection) Collection->BeginUpdate();
  return Collection;
}
}  // namespace

TEditButtonEh::TEditButtonEh(TWinControl* EditControl, bool AVisible, TShortCut AShortCut)
    : TCollectionItem(nullptr), FEditControl(EditControl), FShortCut(AShortCut), FVisible(AVisible) {
  InitGlyph();
}

// The base class is constructed before the members and the body, so the update has to begin inside
// the base initializer's argument. EndUpdate comes after InitGlyph, so whoever reacts to the new
// item finds FGlyph already made.
TEditButtonEh::TEditButtonEh(TCollection* Collection, bool AVisible, TShortCut AShortCut)
    : TCollectionItem(BeginCollectionUpdate(Collection)), FShortCut(AShortCut), FVisible(AVisible) {
  InitGlyph();
  if (Collection) Collection->EndUpdate();
}

TEditButtonEh::~TEditButtonEh() = default;

void TEditButtonEh::InitGlyph() {
  FGlyph = std::make_unique<TBitmap>();
  FGlyph->SetTransparent(true);
}

// Copies through the setters, so one Assign can raise several change notifications. The edit
// control and OnChanged stay those of the target. A source of another class is left to the base
// class.
void TEditButtonEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TEditButtonEh*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The events further down are plain assignments and notify nobody; a handler of OnChanged that
  // runs during the setters still sees the old OnClick and OnDown.
  SetDropdownMenu(src->FDropdownMenu);
  SetGlyph(src->Glyph());
  SetHint(src->FHint);
  SetNumGlyphs(src->FNumGlyphs);
  SetShortCut(src->FShortCut);
  SetStyle(src->FStyle);
  SetVisible(src->FVisible);
  SetWidth(src->FWidth);
  OnClick = src->OnClick;
  OnDown = src->OnDown;
}

// An OnChanged handler takes the place of the collection's notification: the collection hears of
// the change only when no handler is set. A button with neither changes silently.
void TEditButtonEh::NotifyButtonChanged() {
  if (OnChanged) OnChanged(this);
  else if (Collection()) Changed(false);
}

// The picture is assigned into the bitmap made by InitGlyph instead of replacing that object, so
// FGlyph is never null after construction.
void TEditButtonEh::SetGlyph(TBitmap* Value) {
  FGlyph->Assign(Value);
  NotifyButtonChanged();
}

void TEditButtonEh::SetHint(const String& Value) {
  if (FHint == Value) return;
  FHint = Value;
  NotifyButtonChanged();
}

// Values outside the range are pulled to its nearest end: 0 becomes 1 and 7 becomes 4. The
// notification goes out even when the number stays the same.
void TEditButtonEh::SetNumGlyphs(int Value) {
  FNumGlyphs = std::clamp(Value, 1, 4);
  NotifyButtonChanged();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh Value) {
  FStyle = Value;
  NotifyButtonChanged();
}

void TEditButtonEh::SetVisible(bool Value) {
  FVisible = Value;
  NotifyButtonChanged();
}

void TEditButtonEh::SetWidth(int Value) {
  if (FWidth == Value) return;
  FWidth = Value;
  NotifyButtonChanged();
}

// The edit control becomes both owner and parent. The 10 by 17 size is only a start;
// PlaceEditButtonStripEh gives a button its real bounds. The parent is set last, when the other
// properties are in place.
TEditButtonControlEh* TEditButtonEh::CreateEditButtonControl() {
  auto* control = new TEditButtonControlEh(FEditControl);
  control->SetControlStyle(control->ControlStyle() + csReplicatable);
  control->SetBounds(control->Left(), control->Top(), 10, 17);
  control->SetVisible(true);
  control->SetTransparent(false);
  control->SetParent(FEditControl);
  return control;
}

// ================================================================ TVisibleEditButtonEh

KELM_PUBLISH(TVisibleEditButtonEh) { Published(b); }

// ================================================================ TEditButtonsEh

KELM_PUBLISH(TEditButtonsEh) {}

TEditButtonsEh::TEditButtonsEh(TPersistent* Owner, TClass EditButtonClass)
    : TCollection(EditButtonClass), FOwner(Owner) {}

// The cast is unchecked, so the class handed to the constructor must be TEditButtonEh or a
// descendant of it.
TEditButtonEh* TEditButtonsEh::Items(int Index) const {
  return static_cast<TEditButtonEh*>(TCollection::Items(Index));
}

void TEditButtonsEh::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  OnChanged(Item);
}

// ================================================================ TEditButtonControlEh

KELM_PUBLISH(TEditButtonControlEh) {}

KELM_PUBLISH(TSpeedButtonEh) { Published(b); }

TEditButtonControlEh::TEditButtonControlEh(TComponent* AOwner) : TSpeedButton(AOwner) {}

TEditButtonControlEh::~TEditButtonControlEh() = default;

void TEditButtonControlEh::SetStyle(TEditButtonStyleEh Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TEditButtonControlEh::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  Invalidate();
}

// Order matters, because a speed button stays down only as a member of a group. The group index
// therefore comes before SetDown(true), and on the way back AllowAllUp comes before
// SetDown(false), since a group that forbids all-up would hold its button down. FDownButton is set
// by hand because no mouse event does it here.
void TEditButtonControlEh::SetAlwaysDown(bool Value) {
  if (FAlwaysDown == Value) return;
  FAlwaysDown = Value;
  if (Value) {
    SetGroupIndex(1);
    SetDown(true);
    SetAllowAllUp(false);
    FDownButton = 1;
  } else {
    SetAllowAllUp(true);
    SetDown(false);
    SetGroupIndex(0);
    FDownButton = 0;
  }
}

// While the pointer has slid off the pressed half, a pressed button reports itself as up, though
// the base class still holds it down. Only bsDown is masked; a button held down by its group keeps
// its state.
TButtonState TEditButtonControlEh::State() const {
  TButtonState state = TSpeedButton::State();
  return FSlidOff && state == bsDown ? bsUp : state;
}

void TEditButtonControlEh::SetSlidOff(bool Value) {
  if (FSlidOff == Value) return;
  FSlidOff = Value;
  Invalidate();
}

bool TEditButtonControlEh::IsPressed() const { return State() == bsDown || State() == bsExclusive; }

// Works out the pressed part from the current state, so it must run after the base class has
// handled the mouse event. FDownButton is 0 for none, 1 for the upper half or a whole plain
// button, and 2 for the lower half. With a height of 17, Y from 0 to 7 gives 1, 8 gives 0, and 9
// and up gives 2.
void TEditButtonControlEh::UpdateDownButton(int Y) {
  int old = FDownButton;
  if (IsPressed()) {
    if (FStyle == ebsUpDownEh) {
      // The halves as the face paints them; an odd middle line belongs to neither.
      int half = Height() / 2;
      FDownButton = Y < half ? 1 : Y >= Height() - half ? 2 : 0;
    } else {
      FDownButton = 1;
    }
  } else {
    FDownButton = 0;
  }
  if (old != FDownButton) Invalidate();
}

void TEditButtonControlEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  bool autoRepeat = FStyle == ebsUpDownEh;
  // A mask left from an earlier drag would make State report the button as up, and
  // UpdateDownButton would then find nothing pressed.
  SetSlidOff(false);
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) UpdateDownButton(Y);
  if (FDownButton != 0) {
    bool handled = false;
    // The second argument is true for the upper half and for plain buttons. A handler that clears
    // autoRepeat keeps the timer below from starting.
    OnDown(this, FDownButton == 1, autoRepeat, handled);
  }
  if (autoRepeat) ResetTimer(400);
}

void TEditButtonControlEh::MouseMove(TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseMove(Shift, X, Y);
  // The speed button presses whenever the pointer is over it; sliding onto the other half of
  // a spin button lets the pressed half up, and coming back presses it again.
  int half = Height() / 2;
  bool otherHalf = (FDownButton == 1 && Y > Height() - half) || (FDownButton == 2 && Y < half);
  // The base state is asked here, not the masked State(). With the mask on, State() answers bsUp,
  // so the next move inside the other half would drop the mask and press the button again.
  SetSlidOff(MouseCapture() && FStyle == ebsUpDownEh && TSpeedButton::State() == bsDown && otherHalf);
}

// State must be read before the base class handles the release, which lifts the button, and before
// SetSlidOff(false) removes the mask. Afterwards UpdateDownButton brings FDownButton back to 0,
// unless the button is held down by its group.
void TEditButtonControlEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The pointer is still over the control when it has only slid to the other half, so the base
  // class would click. The flag makes Click swallow that call, and it is cleared at once so that
  // later clicks go through.
  if (FStyle == ebsUpDownEh && State() != bsDown) {
    // Released after sliding off the pressed half: no click.
    FSkipNextClick = true;
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    FSkipNextClick = false;
  } else {
    TSpeedButton::MouseUp(Button, Shift, X, Y);
  }
  SetSlidOff(false);
  UpdateDownButton(Y);
  StopTimer();
}

void TEditButtonControlEh::Click() {
  if (!FSkipNextClick) TSpeedButton::Click();
}

// Creates the timer on first use, with the control as its owner. Switching it off and on again
// restarts the wait, so a new press gets the full interval even if the timer was still running.
void TEditButtonControlEh::ResetTimer(Cardinal Interval) {
  if (!FTimer) {
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(TNotifyEvent(this, &TEditButtonControlEh::TimerEvent));
  }
  FTimer->SetEnabled(false);
  FTimer->SetInterval(Interval);
  FTimer->SetEnabled(true);
}

void TEditButtonControlEh::StopTimer() {
  if (FTimer) FTimer->SetEnabled(false);
}

// Repeats OnDown while the button is held. A tick that finds the pointer slid off does nothing but
// leaves the timer running, so repeating resumes when the pointer comes back.
void TEditButtonControlEh::TimerEvent(TObject*) {
  if (State() != bsDown) return;
  // The interval itself marks the first tick: a press waits 400 ms once, then repeats every 100
  // ms. The 400 here must match the one MouseDown passes to ResetTimer, or the speed-up is lost.
  if (FTimer->Interval() == 400) FTimer->SetInterval(100);
  bool autoRepeat = true, handled = false;
  OnDown(this, FDownButton == 1, autoRepeat, handled);
  if (!autoRepeat) StopTimer();
}

void TEditButtonControlEh::Paint() {
  TColor parentColor = Parent() ? Parent()->Color() : clBtnFace;
  HDC dc = Canvas()->Handle();
  TRect r = ClientRect();
  if (FStyle == ebsGlyphEh) {
    // Under a theme, or when not flat, the base class paints the whole button. The classic flat
    // look continues below, where the outermost pixel ring is kept out of the base painting by the
    // clip and then drawn separately.
    if (IsThemeActive() || !Flat()) {
      TSpeedButton::Paint();
      return;
    }
    {
      TRect inner = r;
      InflateRect(inner, -1, -1);
      TClipRectScopeEh clip(dc, inner);
      TSpeedButton::Paint();
    }
    if (FActive) {
      // This runs after the clip's scope has ended; inside it the one-pixel ring would be cut
      // away. An inactive button gets the ring in the parent's colour, so it seems to have no
      // border.
      DrawEdge(dc, r, IsPressed() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
      HBRUSH brush = CreateSolidBrush(ColorToRGB(parentColor));
      FrameRect(dc, r, brush);
      DeleteObject(brush);
    }
    return;
  }
  TButtonFaceStyle face = bfsDropDown;
  EditButtonFaceStyle(FStyle, face);
  // FDownButton keeps the half that was pressed while the pointer is slid off, so it is passed on
  // only when IsPressed agrees.
  PaintEditButtonFace(dc, r, parentColor, face, IsPressed() ? FDownButton : 0, Flat(), FActive, Enabled(), 0);
}

// ================================================================ painting helpers

namespace {

void FillSolid(HDC DC, const TRect& R, TColor Color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color));
  FillRect(DC, R, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC DC, const TRect& R, TColor Color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color));
  FrameRect(DC, R, brush);
  DeleteObject(brush);
}

UINT FrameControlState(bool Pressed, bool Flat, bool Enabled) {
  return (Pressed ? UINT(DFCS_PUSHED) : 0u) | (Flat ? UINT(DFCS_FLAT) : 0u) | (Enabled ? 0u : UINT(DFCS_INACTIVE));
}

// The theme data of a class while visual styles are on, closed at the end of the scope; 0 when
// the classic look applies.
class TThemeDataEh {
public:
  explicit TThemeDataEh(const char* Class) : FHandle(IsThemeActive() ? OpenThemeData(0, Class) : 0) {}
  ~TThemeDataEh() {
    if (FHandle) CloseThemeData(FHandle);
  }
  TThemeDataEh(const TThemeDataEh&) = delete;
  TThemeDataEh& operator=(const TThemeDataEh&) = delete;
  HTHEME Handle() const { return FHandle; }

private:
  HTHEME FHandle;
};

// Disabled, else pressed, else hot (the button is active), else normal.
int ThemeStateEh(bool Pressed, bool Active, bool Enabled) { return !Enabled ? 4 : Pressed ? 3 : Active ? 2 : 1; }

// The background of the ellipsis, plus and minus faces; returns the rectangle left for the
// symbol.
TRect DrawSymbolBackground(HDC DC, const TRect& ARect, bool Pressed, bool Active, bool Flat, bool Enabled) {
  // The symbol's area is inset by 1 pixel when flat and by 2 otherwise, with or without a theme,
  // so a 20 by 20 raised button leaves 16 by 16 for the symbol either way.
  TRect r = ARect;
  TThemeDataEh theme(Flat ? "ToolBar" : "Button");
  if (theme.Handle()) {
    DrawThemeBackground(theme.Handle(), DC, 1, ThemeStateEh(Pressed, Active, Enabled), r, nullptr);
    InflateRect(r, Flat ? -1 : -2, Flat ? -1 : -2);
    return r;
  }
  if (Flat) {
    FillSolid(DC, r, clBtnFace);
    InflateRect(r, -1, -1);
  } else {
    DrawEdge(DC, r, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    InflateRect(r, -2, -2);
  }
  return r;
}

// A symbol made of rectangles in the button-text colour; disabled it shows as a highlight
// copy one pixel down and right under a shadow copy.
void DrawSymbolBars(HDC DC, const std::vector<TRect>& Bars, bool Enabled) {
  if (Enabled) {
    for (const TRect& p : Bars) FillSolid(DC, p, clBtnText);
    return;
  }
  // The loop shifts copies, so the second pass still has the original places. All highlights are
  // drawn before the first shadow; bar by bar, the highlight of one would cover the shadow of
  // another where they cross, as in a plus.
  for (TRect p : Bars) {
    OffsetRect(p, 1, 1);
    FillSolid(DC, p, clBtnHighlight);
  }
  for (const TRect& p : Bars) FillSolid(DC, p, clBtnShadow);
}

// Cuts the longer side down to the shorter one around the middle. A 20 by 13 rectangle at 0
// becomes 3 to 16, with 3 pixels free on the left and 4 on the right.
TRect CenteredSquare(const TRect& R) {
  TRect s = R;
  int w = R.Width(), h = R.Height();
  // An odd difference leaves the extra pixel on the far side.
  if (w > h) {
    s.Left += (w - h) / 2;
    s.Right = s.Left + h;
  } else if (h > w) {
    s.Top += (h - w) / 2;
    s.Bottom = s.Top + w;
  }
  return s;
}

// A null face or an empty target draws nothing. The picture is stretched only if its size differs
// from R; PaintEditButtonFace asks for faces of exactly the target's size.
void CopyFace(HDC DC, const TRect& R, TBitmap* Face) {
  if (!Face || R.Width() <= 0 || R.Height() <= 0) return;
  StretchBlt(DC, R.Left, R.Top, R.Width(), R.Height(), Face->Canvas()->Handle(), 0, 0, Face->Width(),
             Face->Height(), SRCCOPY);
}

}  // namespace

void DrawComboArrowButton(HDC DC, const TRect& ARect, bool Pressed, bool Active, bool Flat, bool Enabled) {
  TRect r = ARect;
  TThemeDataEh theme("ComboBox");
  if (theme.Handle()) {
    DrawThemeBackground(theme.Handle(), DC, 1, ThemeStateEh(Pressed, Active, Enabled), r, nullptr);
    return;
  }
  DrawFrameControl(DC, r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | FrameControlState(Pressed, Flat, Enabled));
}

// DownHalf names which half to draw, 0 for the upper and anything else for the lower. It is not
// the DownButton of PaintEditButtonFace, which says which half is pressed and counts from 1.
void DrawSpinHalfButton(HDC DC, const TRect& ARect, int DownHalf, bool Pressed, bool Active, bool Flat,
                        bool Enabled) {
  TRect r = ARect;
  TThemeDataEh theme("Spin");
  if (theme.Handle()) {
    DrawThemeBackground(theme.Handle(), DC, DownHalf == 0 ? 1 : 2, ThemeStateEh(Pressed, Active, Enabled), r, nullptr);
    return;
  }
  UINT kind = DownHalf == 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
  DrawFrameControl(DC, r, DFC_SCROLL, kind | FrameControlState(Pressed, Flat, Enabled));
}

void DrawDotsButton(HDC DC, const TRect& ARect, bool Pressed, bool Active, bool Flat, bool Enabled) {
  TRect r = DrawSymbolBackground(DC, ARect, Pressed, Active, Flat, Enabled);
  int w = r.Width(), h = r.Height();
  // Dot and gap shrink with the width so that three dots still fit. A width of 13 gives dots of 2
  // with gaps of 2, starting at 1, 5 and 9; a width of 8 gives gaps of 1 and starts at 0, 3 and 6.
  int dot = w > 7 ? 2 : 1;
  int gap = w < 12 ? 1 : 2;
  int x = r.Left + (w - dot) / 2, y = r.Top + (h - dot) / 2;
  if (Pressed) {
    ++x;
    ++y;
  }
  int step = gap + dot;
  std::vector<TRect> dots;
  for (int dx : {-step, 0, step}) dots.push_back(Bounds(x + dx, y, dot, dot));
  DrawSymbolBars(DC, dots, Enabled);
}

void DrawSignButton(HDC DC, const TRect& ARect, bool Plus, bool Pressed, bool Active, bool Flat, bool Enabled) {
  TRect r = DrawSymbolBackground(DC, ARect, Pressed, Active, Flat, Enabled);
  int w = r.Width(), h = r.Height();
  int s = std::min(w, h);
  // The bar is four sevenths of the shorter side and a third as thick as it is long, each at least
  // 1 pixel.
  int len = std::max(1, s * 4 / 7);
  int thick = std::max(1, len / 3);
  // A bar whose length has the same parity as the side can be centred exactly. For a plus, the
  // length must then match the parity of the thickness, or the two bars would not cross in the
  // middle. With a side of 13, length 7 and thickness 2 become length 6: the bars span 3 to 9 both
  // ways and cross at 5 to 7.
  if (len % 2 != s % 2) len += Flat ? -1 : 1;
  if (Plus && len % 2 != thick % 2) len += s < 12 ? 1 : -1;
  int x = r.Left + (w - len) / 2, y = r.Top + (h - thick) / 2;
  if (Pressed) {
    ++x;
    ++y;
  }
  std::vector<TRect> parts{Bounds(x, y, len, thick)};
  if (Plus) {
    int offset = len / 2 - thick / 2;
    parts.push_back(Bounds(x + offset, y - offset, thick, len));
  }
  DrawSymbolBars(DC, parts, Enabled);
}

void DrawCheckFrame(HDC DC, const TRect& ARect, int CheckState, bool Active, bool Pressed, bool Flat,
                    bool Enabled) {
  TRect square = CenteredSquare(ARect);
  UINT state = DFCS_BUTTONCHECK;
  if (CheckState == 1) state |= DFCS_CHECKED;
  else if (CheckState == 2) state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  if (!Enabled) state |= DFCS_INACTIVE;
  if (Pressed) state |= DFCS_PUSHED;
  TThemeDataEh theme("Button");
  if (theme.Handle()) {
    // The check-box element: unchecked, checked or mixed, each normal or disabled.
    DrawThemeBackground(theme.Handle(), DC, 3, CheckState * 4 + (Enabled ? 1 : 4), square, nullptr);
    return;
  }
  if (!Flat || IsThemeActive()) {
    DrawFrameControl(DC, square, DFC_BUTTON, state);
    return;
  }
  {
    TRect inner = square;
    InflateRect(inner, -1, -1);
    TClipRectScopeEh clip(DC, inner);
    // The control's 3-D frame falls outside the clip.
    TRect control = square;
    InflateRect(control, 1, 1);
    DrawFrameControl(DC, control, DFC_BUTTON, state);
  }
  FrameSolid(DC, square, Active ? clBtnFace : clBtnShadow);
}

// Draws one face at ARect by handing it to the routine for its style. In the classic flat look the
// face is drawn oversized under a clip, so that its thick border is lost and a thin edge can take
// its place.
void DrawButtonByStyle(HDC DC, TButtonFaceStyle FaceStyle, const TRect& ARect, int DownHalf, bool Pressed,
                       bool Active, bool Flat, bool Enabled) {
  bool flatFrame = Flat && !IsThemeActive();
  TRect r = ARect;
  {
    std::unique_ptr<TClipRectScopeEh> clip;
    if (flatFrame) {
      // The face's own 3-D border falls outside the clip; a flat edge replaces it below.
      TRect inner = ARect;
      InflateRect(inner, -1, -1);
      clip = std::make_unique<TClipRectScopeEh>(DC, inner);
      InflateRect(r, Active ? 1 : 2, Active ? 1 : 2);
    }
    switch (FaceStyle) {
      case bfsDropDown: DrawComboArrowButton(DC, r, Pressed, Active, Flat, Enabled); break;
      case bfsEllipsis: DrawDotsButton(DC, r, Pressed, Active, Flat, Enabled); break;
      case bfsUpDown: DrawSpinHalfButton(DC, r, DownHalf, Pressed, Active, Flat, Enabled); break;
      case bfsPlus: DrawSignButton(DC, r, true, Pressed, Active, Flat, Enabled); break;
      case bfsMinus: DrawSignButton(DC, r, false, Pressed, Active, Flat, Enabled); break;
      case bfsCheckBox: break;  // painted by DrawCheckFrame
    }
  }
  // The clip ended with the block above. It has to, because this edge lies in the very ring of
  // pixels the clip kept out.
  if (flatFrame) {
    TRect edge = ARect;
    DrawEdge(DC, edge, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
}

// ================================================================ the cache

TButtonFaceKey ButtonFaceKey(int Width, int Height, TButtonFaceStyle FaceStyle, bool Flat, bool Pressed, bool Active,
                             bool Enabled, int DownHalf, int CheckState) {
  // Negative sizes become 0, so a rectangle shrunk past nothing still gives a valid key, for which
  // GetButtonBitmap makes an empty bitmap.
  TButtonFaceKey key;
  key.Size = {std::max(0, Width), std::max(0, Height)};
  key.FaceStyle = FaceStyle;
  key.Flat = Flat;
  key.Pressed = Pressed;
  key.Active = Active;
  key.Enabled = Enabled;
  key.DownHalf = DownHalf;
  key.CheckState = CheckState;
  key.Themed = IsThemeActive() != 0;  // a face drawn classic is no face under a theme
  return key;
}

TButtonsBitmapCache::~TButtonsBitmapCache() { Clear(); }

void TButtonsBitmapCache::Clear() {
  // Each entry owns its bitmap, so pointers handed out by GetButtonBitmap are dead after this.
  // Take them afresh for each painting instead of keeping them.
  for (int i = 0; i < Count(); ++i) delete Items(i);
  TObjectList::Clear();
}

// Searches the entries one by one and draws a new face only when no key matches. The bitmap
// returned belongs to the cache. Entries are not evicted one at a time; the cache grows with each
// new size and state until Clear.
TBitmap* TButtonsBitmapCache::GetButtonBitmap(const TButtonFaceKey& Key) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Key == Key) return Items(i)->Bitmap.get();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(Key.Size.cx, Key.Size.cy);
  if (Key.Size.cx > 0 && Key.Size.cy > 0) {
    HDC dc = bitmap->Canvas()->Handle();
    TRect r = Rect(0, 0, Key.Size.cx, Key.Size.cy);
    if (Key.FaceStyle == bfsCheckBox)
      DrawCheckFrame(dc, r, Key.CheckState, Key.Active, Key.Pressed, Key.Flat, Key.Enabled);
    else
      DrawButtonByStyle(dc, Key.FaceStyle, r, Key.DownHalf, Key.Pressed, Key.Active, Key.Flat, Key.Enabled);
  }
  auto* info = new TButtonBitmapInfoBitmapEh(Key, std::move(bitmap));
  Add(info);
  return info->Bitmap.get();
}

namespace {

// The values the unit sets up once: the flat button width, then the cache, then the
// check-box glyph size.
struct TToolCtrlsUnitState {
  int FlatButtonWidth = 0;
  std::unique_ptr<TButtonsBitmapCache> Cache;
  int CheckBoxWidth = 0;
  int CheckBoxHeight = 0;
};

// The classic check-box glyph at 96 DPI.
constexpr int kCheckBoxGlyphSize = 13;

// Built at the first call of one of the accessors below, so the flat width is measured once and
// does not follow later font changes. Nothing called inside the initializer may use those
// accessors, since entering it again while it runs is undefined behaviour.
TToolCtrlsUnitState& UnitState() {
  static TToolCtrlsUnitState state = [] {
    TToolCtrlsUnitState s;
    s.FlatButtonWidth = CalcFlatButtonWidth();
    s.Cache = std::make_unique<TButtonsBitmapCache>();
    s.CheckBoxWidth = kCheckBoxGlyphSize;
    s.CheckBoxHeight = kCheckBoxGlyphSize;
    return s;
  }();
  return state;
}

}  // namespace

TButtonsBitmapCache* ButtonsBitmapCache() { return UnitState().Cache.get(); }
// ButtonFaceKey records the theme but not the system colours, so faces already drawn keep their
// old colours until the cache is emptied here.
void ResetButtonBitmapCache() { ButtonsBitmapCache()->Clear(); }
int FlatButtonWidth() { return UnitState().FlatButtonWidth; }
int CheckBoxGlyphWidth() { return UnitState().CheckBoxWidth; }
int CheckBoxGlyphHeight() { return UnitState().CheckBoxHeight; }

// ================================================================ PaintEditButtonFace

void PaintEditButtonFace(HDC DC, const TRect& ARect, TColor ParentColor, TButtonFaceStyle FaceStyle, int DownButton,
                         bool Flat, bool Active, bool Enabled, int CheckState) {
  TButtonsBitmapCache* cache = ButtonsBitmapCache();
  TRect r = ARect;
  // A flat check box gives up one pixel on each side for a ring: a 15 by 15 square holds a 13 by
  // 13 face. The ring is drawn straight onto DC because its colour may be the parent's, which is
  // not part of the cache key.
  if (FaceStyle == bfsCheckBox) {
    r = CenteredSquare(r);
    if (Flat) InflateRect(r, -1, -1);
    TButtonFaceKey key =
        ButtonFaceKey(r.Width(), r.Height(), bfsCheckBox, Flat, DownButton != 0, Active, Enabled, 0, CheckState);
    CopyFace(DC, r, cache->GetButtonBitmap(key));
    if (Flat) {
      TRect ring = r;
      InflateRect(ring, 1, 1);
      if (Active) DrawEdge(DC, ring, BDR_SUNKENOUTER, BF_RECT);
      else FrameSolid(DC, ring, ParentColor);
    }
    return;
  }

  // Only an inactive flat button outside a theme gives up its outer ring, which is painted in the
  // parent's colour at the end. An active one uses the full rectangle.
  bool flatFrame = Flat && !Active && !IsThemeActive();
  if (flatFrame) InflateRect(r, -1, -1);
  if (FaceStyle == bfsUpDown) {
    // Both halves get the same height. With 17 lines the upper takes 0 to 8 and the lower 9 to 17,
    // and the line left between them is filled below with the parent's colour.
    int h = r.Height(), half = h / 2;
    TRect top = Rect(r.Left, r.Top, r.Right, r.Top + half);
    TRect bottom = Rect(r.Left, r.Bottom - half, r.Right, r.Bottom);
    CopyFace(DC, top,
             cache->GetButtonBitmap(
                 ButtonFaceKey(top.Width(), top.Height(), bfsUpDown, Flat, DownButton == 1, Active, Enabled, 0, 0)));
    CopyFace(DC, bottom,
             cache->GetButtonBitmap(ButtonFaceKey(bottom.Width(), bottom.Height(), bfsUpDown, Flat, DownButton == 2,
                                                  Active, Enabled, 1, 0)));
    if (h % 2 != 0 || flatFrame) {
      TRect middle = Rect(r.Left, top.Bottom, r.Right, bottom.Top);
      // With the flat frame the gap is widened by one line each way, over the inner edges of both
      // halves. It is therefore filled after the halves have been copied, even when the height is
      // even and no line is left over.
      if (flatFrame) {
        --middle.Top;
        ++middle.Bottom;
      }
      FillSolid(DC, middle, ParentColor);
    }
  } else {
    CopyFace(DC, r,
             cache->GetButtonBitmap(
                 ButtonFaceKey(r.Width(), r.Height(), FaceStyle, Flat, DownButton != 0, Active, Enabled, 0, 0)));
  }
  if (flatFrame) {
    InflateRect(r, 1, 1);
    FrameSolid(DC, r, ParentColor);
  }
}

// ================================================================ sizes and placement

int CalcFlatButtonWidth() {
  TEXTMETRIC tm;
  GetTextMetrics(GetScreenDC(), &tm);
  int width = int(Round(tm.tmHeight * 2.0L / 3.0L));
  if (width % 2 == 0) ++width;
  return std::min(width, GetSystemMetrics(SM_CXVSCROLL));
}

int EditButtonHeightFor(int Width, bool Flat) { return Flat ? int(Round(Width * 3.0L / 2.0L)) : Width; }

// Carries over only the look. Width and visibility go through EditButtonWidthEh and
// PlaceEditButtonStripEh instead.
void ApplyEditButtonLookEh(TEditButtonControlEh* Button, TEditButtonEh* Description) {
  Button->SetStyle(Description->Style());
  Button->Glyph()->Assign(Description->Glyph());
  Button->SetNumGlyphs(Description->NumGlyphs());
  Button->SetHint(Description->Hint());
}

// A hidden button takes no room even if it has a preferred width. A preferred width of 0 or less
// means the default for the look.
int EditButtonWidthEh(bool Visible, int Preferred, bool Flat) {
  if (!Visible) return 0;
  if (Preferred > 0) return Preferred;
  return Flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
}

int PlaceEditButtonStripEh(const std::vector<TEditButtonSlotEh>& Slots, const std::vector<int>& Widths,
                           int ClientWidth, int Height, bool RightToLeft) {
  // Widths runs parallel to Slots, one width for each button.
  assert(Slots.size() == Widths.size());
  int x = RightToLeft ? 0 : ClientWidth;
  // Runs from the last slot to the first, starting at the outer edge, so the last button sits at
  // the edge and each separator on the inner side of its button. With a client width of 100, two
  // widths of 17 and both separators visible, the buttons start at 83 and 65, the separators at 82
  // and 64, and the result is 36, the room taken.
  for (std::size_t k = Slots.size(); k-- > 0;) {
    const TEditButtonSlotEh& e = Slots[k];
    const int w = Widths[k];
    const int s = e.Separator->Visible() ? 1 : 0;
    if (RightToLeft) {
      e.Button->SetBounds(x, 0, w, Height);
      e.Separator->SetBounds(x + w, 0, s, Height);
      x += w + s;
    } else {
      e.Button->SetBounds(x - w, 0, w, Height);
      e.Separator->SetBounds(x - w - s, 0, s, Height);
      x -= w + s;
    }
  }
  return RightToLeft ? x : ClientWidth - x;
}

TRect PlaceCheckBoxInCell(const TRect& Rect, TAlignment Alignment) {
  int gw = CheckBoxGlyphWidth(), gh = CheckBoxGlyphHeight();
  int w = std::min(gw, Rect.Width()), h = std::min(gh, Rect.Height());
  int left = Alignment == taRightJustify && Rect.Width() > gw ? Rect.Right - w : Rect.Left;
  // Each half is rounded down by itself: a 13-pixel glyph in a row of 20 starts at 10 - 6 = 4. In
  // a row no taller than the glyph it starts at the top, cut to the row's height.
  int top = Rect.Height() > gh ? Rect.Top + (Rect.Height() / 2 - gh / 2) : Rect.Top;
  return Bounds(left, top, w, h);
}

void DrawImageCentered(TCanvas* Canvas, const TRect& Rect, TCustomImageList* Images, bool Selected, int ImageIndex) {
  if (!Canvas || !Images) return;
  int x = Rect.Left + (Rect.Width() - Images->Width()) / 2;
  int y = Rect.Top + (Rect.Height() - Images->Height()) / 2;
  TRect image = Bounds(x, y, Images->Width(), Images->Height());
  // Clipping is set up only when the image sticks out of Rect on some side; the common case draws
  // directly.
  bool inside = image.Left >= Rect.Left && image.Top >= Rect.Top && image.Right <= Rect.Right &&
                image.Bottom <= Rect.Bottom;
  TDrawingStyle style = Selected ? dsSelected : Images->DrawingStyle();
  if (inside) {
    Images->Draw(Canvas, x, y, ImageIndex, style, Images->ImageType(), true);
    return;
  }
  TClipRectScopeEh clip(Canvas->Handle(), Rect);
  Images->Draw(Canvas, x, y, ImageIndex, style, Images->ImageType(), true);
}

namespace {
// Falls back to the whole primary screen when there is no Screen object or it finds no monitor.
TRect WorkAreaNear(const TRect& R) {
  if (Screen)
    if (TMonitor* m = Screen->MonitorFromRect(R, mdNearest)) return m->WorkareaRect();
  return Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}
}  // namespace

// Finds the screen position for a drop-down window beside MasterRect and keeps it within the work
// area. It may shrink DropDown on the way and tells it the grip sides, but leaves the moving to
// the caller.
TPoint PlaceDropDownAtRect(const TRect& MasterRect, TWinControl* DropDown, TDropDownAlign Align) {
  TRect work = WorkAreaNear(MasterRect);
  TPoint p;
  int h = DropDown->Height();
  int roomBelow = work.Bottom - MasterRect.Bottom, roomAbove = MasterRect.Top - work.Top;
  bool fitsBelow = h <= roomBelow, fitsAbove = h <= roomAbove;
  // Below is preferred. Above is chosen when only that side fits, or when neither fits and above
  // has more room; a tie stays below. With a work area of 0 to 1000, a master at 900 to 920 and a
  // height of 200, only 80 pixels are free below, so the window starts at 700.
  bool above = (!fitsBelow && fitsAbove) || (!fitsBelow && !fitsAbove && roomAbove > roomBelow);
  WPARAM vertical;
  if (above) {
    if (roomAbove < h) DropDown->SetHeight(h = roomAbove);
    p.Y = MasterRect.Top - h;
    vertical = kGripSideTopEh;
  } else {
    if (roomBelow < h) DropDown->SetHeight(h = roomBelow);
    p.Y = MasterRect.Bottom;
    vertical = kGripSideBottomEh;
  }
  DropDown->Perform(CM_GRIPSIDE, vertical, 0);

  int w = DropDown->Width();
  switch (Align) {
    case daLeft: p.X = MasterRect.Left; break;
    case daRight: p.X = MasterRect.Right - w; break;
    case daCenter: p.X = MasterRect.Left + (MasterRect.Width() - w) / 2; break;
  }
  // The position above was worked out with the full width. One of the tests below corrects it
  // where needed, so a window cut to the work area's width starts at its left edge.
  if (w > work.Width()) DropDown->SetWidth(w = work.Width());
  WPARAM horizontal;
  // A window pushed back from the right edge reports the left grip side, one pushed back from the
  // left edge the right side. With an untouched position the alignment decides.
  if (p.X + w > work.Right) {
    p.X = work.Right - w;
    horizontal = kGripSideLeftEh;
  } else if (p.X < work.Left) {
    p.X = work.Left;
    horizontal = kGripSideRightEh;
  } else {
    horizontal = Align == daRight ? kGripSideLeftEh : kGripSideRightEh;
  }
  DropDown->Perform(CM_GRIPSIDE, horizontal, 0);
  return p;
}

TPoint PlaceDropDownUnder(TControl* MasterControl, TWinControl* DropDown, TDropDownAlign Align) {
  // The control's bounds are relative to its parent, so the parent converts them. Without a parent
  // they are taken as screen coordinates already.
  TPoint origin = MasterControl->Parent() ? MasterControl->Parent()->ClientToScreen(MasterControl->BoundsRect().TopLeft())
                                          : MasterControl->BoundsRect().TopLeft();
  return PlaceDropDownAtRect(Bounds(origin.X, origin.Y, MasterControl->Width(), MasterControl->Height()), DropDown,
                             Align);
}

// ================================================================ small helpers

void DrawRequiredMarkEh(HDC DC, const TRect& TextArea, int Y) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.Pen()->SetColor(clRed);
  DrawDottedLine(&canvas, {TextArea.Left + 2, Y}, TextArea.Right - 3 - (TextArea.Left + 2), false, true);
  // The canvas only borrows the caller's DC, so it is detached before the canvas is destroyed.
  canvas.SetHandle(nullptr);
}

// Dots fall only on pixels where X + Y is even, or odd when Parity is true, so lines drawn
// separately share one pattern. With a pen of width 1, a line from (4, 3) of length 5 and Parity
// false starts on an odd sum; it moves to X = 5 with length 4 and puts dots at 5 and 7.
void DrawDottedLine(TCanvas* Canvas, TPoint From, int Length, bool Parity, bool Horizontal) {
  int step = 2 * std::max(1, Canvas->Pen()->Width());
  bool odd = ((From.X + From.Y) & 1) != 0;
  if (odd != Parity) {
    if (Horizontal) ++From.X;
    else ++From.Y;
    --Length;
  }
  if (Length <= 0) return;
  int count = Length / step + (Length % 2 != 0 ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    TPoint dot = Horizontal ? TPoint{From.X + i * step, From.Y} : TPoint{From.X, From.Y + i * step};
    // A polyline leaves out its last point, so a segment one pixel long draws a single dot.
    TPoint end = Horizontal ? TPoint{dot.X + 1, dot.Y} : TPoint{dot.X, dot.Y + 1};
    Canvas->Polyline({dot, end});
  }
}

// Kinds 0 to 5 draw a box with a minus, or a plus from 3 on; the line goes both up and down for 0
// and 3, up only for 1 and 4, down only for 2 and 5. Without a box, 6 is a full vertical with a
// branch to the right, 7 and 8 are a branch with the upper or lower half, and 9 is the vertical
// alone. Another kind draws nothing.
void DrawTreeNodeLines(TCanvas* Canvas, const TRect& Rect, int Kind, double UnitY, double UnitX, bool Parity) {
  auto units = [](double v) { return int(Round(v)); };
  TColor oldPen = Canvas->Pen()->Color();
  TColor oldBrush = Canvas->Brush()->Color();
  TBrushStyle oldBrushStyle = Canvas->Brush()->Style();
  int cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  auto dottedV = [&](int y1, int y2) { DrawDottedLine(Canvas, {cx, y1}, y2 - y1, Parity, false); };
  auto dottedH = [&](int x1) { DrawDottedLine(Canvas, {x1, cy}, Rect.Right - x1, false, true); };
  if (Kind >= 0 && Kind <= 5) {
    int hw = units(4 * UnitX), hh = units(4 * UnitY);
    // The parameter Rect hides the function of that name, hence the leading colons. The extra 1
    // makes the size odd, so cx and cy are the true middle: with units of 1 the box is 9 by 9.
    TRect box = ::Rect(cx - hw, cy - hh, cx + hw + 1, cy + hh + 1);
    Canvas->Pen()->SetColor(clBtnShadow);
    Canvas->Brush()->SetColor(clWindow);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Rectangle(box);
    Canvas->Pen()->SetColor(clWindowText);
    int insetX = units(2 * UnitX), insetY = units(2 * UnitY);
    Canvas->Polyline({{box.Left + insetX, cy}, {box.Right - insetX, cy}});
    if (Kind >= 3) Canvas->Polyline({{cx, box.Top + insetY}, {cx, box.Bottom - insetY}});
    Canvas->Pen()->SetColor(clBtnShadow);
    dottedH(box.Right - 1 + units(UnitX));
    if (Kind == 0 || Kind == 1 || Kind == 3 || Kind == 4) dottedV(Rect.Top, box.Top);
    if (Kind == 0 || Kind == 2 || Kind == 3 || Kind == 5) dottedV(box.Bottom - 1 + units(UnitY), Rect.Bottom);
  } else {
    Canvas->Pen()->SetColor(clBtnShadow);
    if (Kind == 6 || Kind == 9) dottedV(Rect.Top, Rect.Bottom);
    if (Kind == 6 || Kind == 7 || Kind == 8) dottedH(cx);
    if (Kind == 7) dottedV(Rect.Top, cy);
    if (Kind == 8) dottedV(cy, Rect.Bottom);
  }
  // The canvas belongs to the caller, so the colours and brush style changed above are put back.
  Canvas->Pen()->SetColor(oldPen);
  Canvas->Brush()->SetColor(oldBrush);
  Canvas->Brush()->SetStyle(oldBrushStyle);
}

// All three limits are inclusive, and each axis is tested by itself, so a diagonal move may reach
// both limits at once.
bool IsSecondClickOfDoubleClick(TPoint OldPos, TPoint NewPos, DWORD Interval) {
  return Interval <= kDoubleClickTimeEh && std::abs(NewPos.X - OldPos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
         std::abs(NewPos.Y - OldPos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

namespace ToolCtrlsEh {

namespace {
// The element at Index of the first dimension, at the low bounds of any further ones.
Variant FirstDimensionElement(const Variant& A, int Index) {
  std::vector<int> indices{Index};
  for (int d = 2; d <= VarArrayDimCount(A); ++d) indices.push_back(VarArrayLowBound(A, d));
  return A.GetElement(indices);
}
}  // namespace

// Compares two variants without letting an exception out: a comparison that throws counts as
// unequal. Arrays must agree in the number of dimensions and in the bounds of the first, and are
// then compared element by element along that first dimension.
bool VariantsEqual(const Variant& A, const Variant& B) {
  try {
    bool arrayA = VarIsArray(A), arrayB = VarIsArray(B);
    if (arrayA != arrayB) return false;
    if (arrayA) {
      if (VarArrayDimCount(A) != VarArrayDimCount(B)) return false;
      int low = VarArrayLowBound(A, 1), high = VarArrayHighBound(A, 1);
      if (low != VarArrayLowBound(B, 1) || high != VarArrayHighBound(B, 1)) return false;
      for (int i = low; i <= high; ++i)
        if (!(FirstDimensionElement(A, i) == FirstDimensionElement(B, i))) return false;
      return true;
    }
    // Empty values are settled before the general comparison, so an empty variant equals only
    // another empty one, whatever the operator would make of it.
    if (VarIsEmpty(A) || VarIsEmpty(B)) return VarIsEmpty(A) && VarIsEmpty(B);
    return A == B;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace ToolCtrlsEh
