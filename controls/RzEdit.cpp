/*
 * Extends a masked edit with a custom-drawn frame, a background colour chosen by state, and an
 * optional drop button in a strip of the non-client area. Dispatch routes the window messages: the
 * size calculation reserves the strip, non-client painting draws frame and button on the shared
 * FCanvas, and the hit test reports the strip as client area so that clicks on it arrive as
 * ordinary mouse messages. Focus and mouse changes go through UpdateFrame, which records them in
 * FInControl and FOverControl, redraws what depends on them and then picks the colour. Setters
 * store a value and ask for a redraw, or for a new window where the change affects its layout.
 */
#include "controls/RzEdit.h"

#include "core/ClassBuilder.h"
#include "gui/OSVersion.h"
#include "core/Scope.h"

KELM_PUBLISH(TRzCustomEdit) {}

KELM_PUBLISH(TRzEdit) { Published(b); }

TRzCustomEdit::TRzCustomEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  SetControlStyle(ControlStyle() + csCaptureMouse - csSetCaption);
  FCanvas = std::make_unique<TControlCanvas>();
  FCanvas->SetControl(this);
}

TRzCustomEdit::~TRzCustomEdit() {
  if (FFrameController) FFrameController->UnregisterControl(this);
  FCanvas.reset();
}

// ---------------------------------------------------------------- window

void TRzCustomEdit::CreateParams(TCreateParams& P) {
  TCustomMaskEdit::CreateParams(P);
  P.Style |= WS_CLIPCHILDREN;
  // Right alignment is cleared with the others and added back only for taRightJustify, so
  // FAlignment alone decides it, whatever the inherited call put in.
  P.Style &= ~(ES_MULTILINE | ES_RIGHT | ES_CENTER);
  if (FAlignment == taRightJustify) P.Style |= ES_RIGHT;
}

bool TRzCustomEdit::UsingXPThemes() const { return FFramingPreference == fpXPThemes && RzThemesEnabled(); }

void TRzCustomEdit::Loaded() {
  TCustomMaskEdit::Loaded();
  // UpdateColors does nothing while loading, so the colour for the current state is first applied
  // here, after the inherited call.
  UpdateColors();
  UpdateFrame(false, false);
}

void TRzCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  // Counterpart of the FreeNotification call in SetFrameController: without it the destructor
  // would call UnregisterControl on a controller already gone.
  if (Operation == opRemove && AComponent == FFrameController) FFrameController = nullptr;
}

void TRzCustomEdit::DefineProperties(TFiler* Filer) {
  TCustomMaskEdit::DefineProperties(Filer);
  DefineOldFrameProperties(Filer, {&FFrameHotTrack, &FFrameStyle, &FFrameHotStyle});
}

void TRzCustomEdit::ValidateError() {
  if (OnMaskError) {
    String message;
    OnMaskError(this, message);
    // A handler that leaves the message empty lets the inherited error stand; otherwise its text
    // replaces that error.
    if (!message.empty()) {
      MessageBeep(0);
      throw EDBEditError(message);
    }
  }
  TCustomMaskEdit::ValidateError();
}

// ---------------------------------------------------------------- colours by state

void TRzCustomEdit::UpdateColors() {
  if (Loading()) return;
  // The flag tells SetColor that this is a state colour, not a new normal colour. With white as
  // normal and yellow as focus colour, gaining focus shows yellow while FNormalColor stays white,
  // ready for the way back.
  TRestore updating(FUpdatingColor, true);
  if (!Enabled()) SetColor(FDisabledColor);
  else if (Focused()) SetColor(FFocusColor);
  else SetColor(FNormalColor);
}

void TRzCustomEdit::SetColor(TColor Value) {
  if (Value == Color()) return;
  TControl::SetColor(Value);
  if (!FUpdatingColor) {
    // A focus colour equal to the normal one follows it; a different one is kept. The comparison
    // must come before FNormalColor changes: white and white both become red, white and yellow
    // become red and yellow.
    if (FFocusColor == FNormalColor) FFocusColor = Value;
    FNormalColor = Value;
  }
  if (FFrameVisible && !UsingXPThemes()) RepaintFrame();
}

void TRzCustomEdit::SetDisabledColor(TColor Value) {
  FDisabledColor = Value;
  if (!Enabled()) UpdateColors();
}

void TRzCustomEdit::SetFocusColor(TColor Value) {
  FFocusColor = Value;
  if (Focused()) UpdateColors();
}

// ---------------------------------------------------------------- frame settings

void TRzCustomEdit::SetFrameController(TRzFrameController* Value) {
  if (Value == FFrameController) return;
  // The old controller is left before the new one is joined, so the edit is registered with one
  // controller at a time. A null Value just detaches it.
  if (FFrameController) {
    FFrameController->UnregisterControl(this);
    FFrameController->RemoveFreeNotification(this);
  }
  FFrameController = Value;
  if (Value) {
    Value->RegisterControl(this);
    Value->FreeNotification(this);
  }
}

void TRzCustomEdit::SetFrameColor(TColor Value) {
  if (Value == FFrameColor) return;
  FFrameColor = Value;
  RedrawFrame();
}

void TRzCustomEdit::SetFrameHotColor(TColor Value) {
  if (Value == FFrameHotColor) return;
  FFrameHotColor = Value;
  RedrawFrame();
}

void TRzCustomEdit::SetFrameHotStyle(TFrameStyle Value) {
  // fsFlatRounded lies beyond LastFrameStyle, so it is ignored here like any value outside the
  // range.
  if (Value == FFrameHotStyle || Value < fsNone || Value > LastFrameStyle) return;
  FFrameHotStyle = Value;
  RedrawFrame();
}

void TRzCustomEdit::SetFrameSides(TSides Value) {
  if (Value == FFrameSides) return;
  FFrameSides = Value;
  RedrawFrame();
}

void TRzCustomEdit::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle || Value < fsNone || Value > LastFrameStyle) return;
  FFrameStyle = Value;
  RedrawFrame();
}

void TRzCustomEdit::SetFrameVisible(bool Value) {
  if (Value == FFrameVisible) return;
  FFrameVisible = Value;
  if (Value) SetCtl3D(true);
  if (HandleAllocated()) RecreateWnd();
}

void TRzCustomEdit::SetFrameHotTrack(bool Value) {
  if (Value == FFrameHotTrack) return;
  FFrameHotTrack = Value;
  if (Value) {
    SetFrameVisible(true);
    // Hot tracking frames all four sides, but during loading the sides read from the layout must
    // not be overwritten. Switching it off again restores neither the sides nor the frame's
    // visibility.
    if (!Loading()) FFrameSides = sdAllSides;
  }
  RedrawFrame();
  Invalidate();
}

void TRzCustomEdit::SetFramingPreference(TFramingPreference Value) {
  if (Value == FFramingPreference) return;
  FFramingPreference = Value;
  if (Value == fpCustomFraming) RedrawFrame();
}

void TRzCustomEdit::SetFlatButtons(bool Value) {
  if (Value == FFlatButtons) return;
  FFlatButtons = Value;
  RepaintFrame();
}

void TRzCustomEdit::SetAlignment(TLeftRight Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  // The platform edit keeps the alignment its window is made with.
  TCustomEdit::SetAlignment(Value);
}

// ---------------------------------------------------------------- painting the frame

void TRzCustomEdit::RedrawFrame() {
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
}

// Leaves the painting to the next paint message, whereas RedrawFrame has it done before the call
// returns.
void TRzCustomEdit::RepaintFrame() {
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// True when the custom frame paints over every pixel of the non-client area: its two rings of
// face colour cover a two-pixel band, and that band is all there is (no drop-button strip, no
// scroll bars, no wider border). The platform border drawn beneath would not show.
bool TRzCustomEdit::FrameCoversBorder() const {
  if (!FFrameVisible || FDropButtonVisible || UsingXPThemes() || Color() == clNone) return false;
  const TRect nc = NonClientMargins();
  return nc.Left == 2 && nc.Top == 2 && nc.Right == 2 && nc.Bottom == 2;
}

void TRzCustomEdit::WMNCPaint(TMessage& M) {
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  // The inherited painting is skipped only when there is a device context and the custom frame
  // would hide the result anyway.
  if (!dc || !FrameCoversBorder()) TCustomMaskEdit::Dispatch(M);
  if (!dc) return;
  FCanvas->SetHandle(dc);
  // The context belongs to the message, so the canvas lets go of it on leaving, even if a painter
  // throws.
  TScopeExit release([this] { FCanvas->SetHandle(nullptr); });
  if (FFrameVisible && !UsingXPThemes()) {
    bool lit = FrameLit();
    PaintControlFrame(FCanvas.get(), Width(), Height(), lit ? FFrameHotStyle : FFrameStyle, Color(),
                      lit ? FFrameHotColor : FFrameColor, FFrameSides, false);
    M.Result = 0;
  }
  // The button comes after the frame because its strip lies within the rectangle the frame is
  // painted on.
  if (FDropButtonVisible) {
    TRect r = DropButtonRect();
    PaintDropButton(r);
    M.Result = 0;
  }
}

// Works in window coordinates, not client ones. For a bordered edit of 100 by 22 with an inset of
// 2 and a scroll bar width of 17, the inner area is (2, 2, 98, 20) and the button (81, 2, 98, 20),
// or (2, 2, 19, 20) when right to left.
TRect TRzCustomEdit::DropButtonRect() const {
  if (!FDropButtonVisible) return {};
  TRect r = Rect(0, 0, Width(), Height());
  if (BorderStyle() == bsSingle) {
    int inset = RzThemesEnabled() ? 1 : 2;
    InflateRect(r, -inset, -inset);
  }
  int w = GetSystemMetrics(SM_CXVSCROLL);
  if (RightToLeft()) r.Right = r.Left + w;
  else r.Left = r.Right - w;
  return r;
}

void TRzCustomEdit::PaintDropButton(const TRect& Rect) {
  TCanvas* c = FCanvas.get();
  const bool hot = FInControl || FOverControl, down = FButtonState == bsDown;
  if (RzThemesEnabled()) {
    // The flat unlit strip is the edit's own; the other themed states would be theme
    // elements, and with none to draw they take the classic strip below.
    if (FFlatButtons && !hot) {
      c->Brush()->SetColor(Color());
      c->FillRect(Rect);
      PaintDropDownGlyph(c, Rect, true, false, Enabled());
      return;
    }
  }
  if (!FFlatButtons) {
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (down) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!Enabled()) state |= DFCS_INACTIVE;
    c->Brush()->SetColor(clBtnFace);
    TRect r = Rect;
    DrawFrameControl(c->Handle(), r, DFC_SCROLL, state);
    return;
  }
  if (!hot) {
    c->Brush()->SetColor(Focused() ? FFocusColor : FNormalColor);
    c->FillRect(Rect);
    PaintDropDownGlyph(c, Rect, false, false, Enabled());
    return;
  }
  c->Brush()->SetColor(FFlatButtonColor);
  TRect inner;
  // On the plain button face, swapping highlight and shadow turns the raised bevel into a sunken
  // one; other colours get a border tinted from the colour itself.
  if (FFlatButtonColor == clBtnFace)
    inner = down ? PaintBevelRings(c, Rect, clBtnShadow, clBtnHighlight, 1, sdAllSides)
                 : PaintBevelRings(c, Rect, clBtnHighlight, clBtnShadow, 1, sdAllSides);
  else
    inner = PaintTintedBorder(c, Rect, FFlatButtonColor, down ? fsStatus : fsPopup);
  c->FillRect(inner);
  PaintDropDownGlyph(c, inner, false, down, Enabled());
}

// ---------------------------------------------------------------- the drop-button strip

void TRzCustomEdit::WMNCCalcSize(TMessage& M) {
  // The strip is taken off before the inherited handling removes the border. With a width of 100,
  // a strip of 17 and a border of 2, the right edge goes from 100 to 83 and then 81, which is
  // where DropButtonRect starts the button.
  if (FDropButtonVisible)
    if (auto* r = reinterpret_cast<TRect*>(M.LParam)) {
      int w = GetSystemMetrics(SM_CXVSCROLL) - (RzThemesEnabled() ? 1 : 0);
      if (RightToLeft()) r->Left += w;
      else r->Right -= w;
    }
  TCustomMaskEdit::Dispatch(M);
}

void TRzCustomEdit::WMNCHitTest(TMessage& M) {
  TCustomMaskEdit::Dispatch(M);
  // The layer answers the frame as border: the strip is part of the frame here.
  TPoint p = ScreenToClient(PointFromLParam(M.LParam));
  // The result is kept for WM_SETCURSOR, which uses it to choose the cursor.
  FMouseOverButton = M.Result == HTNOWHERE || OverDropButton(p);
  if (FMouseOverButton) M.Result = HTCLIENT;
}

bool TRzCustomEdit::OverDropButton(TPoint Client) const {
  if (!FDropButtonVisible) return false;
  TRect nc = NonClientMargins();
  // Adding the margins turns client into window coordinates: with a left margin of 2, client x 80
  // becomes 82, inside a button spanning 81 to 98.
  return PtInRect(DropButtonRect(), {Client.X + nc.Left, Client.Y + nc.Top});
}

void TRzCustomEdit::SetButtonState(TButtonState Value) {
  if (Value == FButtonState || !FDropButtonVisible) return;
  FButtonState = Value;
  RepaintFrame();
}

void TRzCustomEdit::SetDropButtonVisible(bool Value) {
  if (Value == FDropButtonVisible) return;
  FDropButtonVisible = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TRzCustomEdit::PressDropButton(bool FocusFirst) {
  if (FocusFirst && !Focused() && CanFocus()) SetFocus();
  // While this flag is set, ReleaseDropButton does not raise the button, so a mouse-up or focus
  // loss arriving during the two handlers leaves it drawn as pressed. The capture taken next is
  // given back by ReleaseDropButton, not here.
  TRestore dropped(FDroppedDown, true);
  SetMouseCapture(true);
  SetButtonState(bsDown);
  DoDropButtonDown();
  DoDropButtonUp();
  SetButtonState(bsUp);
}

void TRzCustomEdit::ReleaseDropButton() {
  if (!FDroppedDown) SetButtonState(bsUp);
  if (MouseCapture()) SetMouseCapture(false);
}

// True when the message was the drop button's.
bool TRzCustomEdit::DropButtonMouse(TMessage& M) {
  if (!FDropButtonVisible) return false;
  bool over = OverDropButton(PointFromLParam(M.LParam));
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!over) {
        if (M.Msg == WM_LBUTTONDOWN) {
          TCustomMaskEdit::Dispatch(M);
          // If the click did not bring focus to the edit, button state and capture are reset at
          // once.
          if (!Focused()) ReleaseDropButton();
          return true;
        }
        return false;
      }
      PressDropButton(true);
      M.Result = 0;
      return true;
    // Not limited to the strip, since with the mouse captured the button can be let go anywhere.
    case WM_LBUTTONUP:
      TCustomMaskEdit::Dispatch(M);
      ReleaseDropButton();
      return true;
    case WM_RBUTTONDOWN:
      // Over the strip a right press counts as handled and does not reach the inherited edit.
      return over;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- hot state

TRect TRzCustomEdit::StripRedrawRect() const {
  TRect r = ClientRect();
  // The button itself is outside the client area, so this is the client band next to it: a client
  // width of 79 and a scroll bar width of 17 give 60 to 79.
  int w = GetSystemMetrics(SM_CXVSCROLL) + 2;
  if (RightToLeft()) r.Right = r.Left + w;
  else r.Left = r.Right - w;
  return r;
}

void TRzCustomEdit::UpdateFrame(bool IsMouse, bool Value) {
  if (IsMouse) FOverControl = Value;
  else FInControl = Value;
  if (FDropButtonVisible) {
    // A pressed button is left alone here; SetButtonState repaints it when its state changes.
    if ((FFlatButtons || FFrameHotTrack || RzThemesEnabled()) && FButtonState != bsDown && HandleAllocated()) {
      TRect r = FFrameHotTrack ? ClientRect() : StripRedrawRect();
      RedrawWindow(Handle(), &r, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_NOERASE | RDW_INVALIDATE);
    }
  } else if (FFrameHotTrack) {
    RedrawFrame();
  }
  UpdateColors();
}

// ---------------------------------------------------------------- keys

void TRzCustomEdit::KeyPress(Char& Key) {
  if (FTabOnEnter && Key == 13) {
    Key = 0;
    // Posted rather than sent, so the Tab is handled after this key press has finished; the
    // inherited handler does not see the Enter.
    PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  // The version 4.0 edit beeps on Enter when right-aligned.
  if (Key == 13 && FAlignment == taRightJustify && PlatformVersion().Is(4, 0)) {
    Key = 0;
    return;
  }
  TCustomMaskEdit::KeyPress(Key);
}

void TRzCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  TCustomMaskEdit::KeyDown(Key, Shift);
  // Tested after the inherited call, so a handler that changes Key can suppress the drop. Shift
  // must be exactly Alt, and no focus change is requested.
  if (FDropButtonVisible && Key == VK_DOWN && Shift == TShiftState{ssAlt}) {
    PressDropButton(false);
    Key = 0;
  }
}

// ---------------------------------------------------------------- messages

void TRzCustomEdit::Dispatch(TMessage& M) {
  // Cases that return have done any inherited handling themselves, while those that break rely on
  // the call at the end; mixing the two would handle a message twice or not at all.
  switch (M.Msg) {
    case WM_NCPAINT:
      WMNCPaint(M);
      return;
    case WM_NCCALCSIZE:
      WMNCCalcSize(M);
      return;
    case WM_NCHITTEST:
      WMNCHitTest(M);
      return;
    // The low word holds the hit code and is replaced by 0; the high word, the mouse message, is
    // kept.
    case WM_SETCURSOR:
      // The ordinary arrow over the strip.
      if (FMouseOverButton) M.LParam = MakeLParam(0, HiWord(static_cast<WPARAM>(M.LParam)));
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (DropButtonMouse(M)) return;
      break;
    case WM_KILLFOCUS:
      TCustomMaskEdit::Dispatch(M);
      if (FDropButtonVisible) ReleaseDropButton();
      return;
    case CM_ENTER:
      if (PlatformVersion().Is(4, 0) && AutoSelect() && !ControlState().Contains(csLButtonDown)) SelectAll();
      UpdateFrame(false, true);
      TCustomMaskEdit::Dispatch(M);
      return;
    case CM_EXIT:
      // If the inherited handling throws, UpdateFrame is not reached and the edit keeps its
      // entered look.
      TCustomMaskEdit::Dispatch(M);
      UpdateFrame(false, false);
      return;
    case CM_MOUSEENTER:
      TCustomMaskEdit::Dispatch(M);
      if (!ComponentState().Contains(csDesigning)) {
        UpdateFrame(true, true);
        DoMouseEnter();
      }
      return;
    case CM_MOUSELEAVE:
      TCustomMaskEdit::Dispatch(M);
      UpdateFrame(true, false);
      DoMouseLeave();
      return;
    case CM_ENABLEDCHANGED:
      TCustomMaskEdit::Dispatch(M);
      // Needed besides UpdateColors, which repaints nothing when the colour stays the same, while
      // the button is drawn differently when disabled.
      RepaintFrame();
      UpdateColors();
      return;
    case CM_PARENTCOLORCHANGED:
    case WM_SIZE:
      TCustomMaskEdit::Dispatch(M);
      // The frame spans the whole window, so a new size moves its sides.
      if (FFrameVisible && !UsingXPThemes()) RedrawFrame();
      return;
    default:
      break;
  }
  TCustomMaskEdit::Dispatch(M);
}
