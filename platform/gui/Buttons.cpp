// Bitmap buttons and speed buttons.
#include "gui/Buttons.h"

#include "gui/Forms.h"
#include "gui/CtrlUtils_p.h"

#include "core/ClassBuilder.h"
#include "core/Exceptions.h"
#include "core/UserTexts.h"

#include <algorithm>

// ================================================================ TButtonGlyph

TButtonGlyph::TButtonGlyph() : FGlyph(std::make_unique<TBitmap>()) {}
TButtonGlyph::~TButtonGlyph() = default;

// A bitmap with a zero side counts as empty too, so the size and drawing code below never works
// from a strip without area.
bool TButtonGlyph::Empty() const { return FGlyph->Empty() || FGlyph->Width() == 0 || FGlyph->Height() == 0; }

// Null swaps in a fresh bitmap, so a pointer got earlier from Glyph() is then dangling; a real
// picture is assigned into the existing bitmap. Clearing keeps the image count as it was.
void TButtonGlyph::SetGlyph(TBitmap* Value) {
  if (Value) FGlyph->Assign(Value);
  else FGlyph = std::make_unique<TBitmap>();
  // Assumes square images: 64 x 16 gives 4, 80 x 16 gives 5 and falls back to 1, while 20 x 16
  // leaves a remainder and keeps the old count. The height test comes first because it guards the
  // division.
  if (Value && Value->Height() > 0 && Value->Width() % Value->Height() == 0) {
    int n = Value->Width() / Value->Height();
    FNumGlyphs = n >= 1 && n <= 4 ? n : 1;
  }
  // Fires even when the picture looks the same; the owning button relies on it to repaint.
  OnChange(nullptr);
}

// Clamping comes before the comparison, so asking for 9 when the count is already 4 is no change
// and raises no event.
void TButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  OnChange(nullptr);
}

// Integer division: a strip 50 wide with 3 images gives 16 a piece, and the last 2 columns belong
// to no image.
TSize TButtonGlyph::GlyphSize() const {
  if (Empty()) return {0, 0};
  return {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
}

// The state picks an image by its place in the strip. Down and stay-down fall back to the first
// image when the strip is too short; disabled gives -1 instead, which leads to the embossed
// drawing.
void TButtonGlyph::DrawGlyph(HDC DC, TPoint P, TButtonState State) const {
  TSize sz = GlyphSize();
  // Covers the empty glyph and also a strip narrower than its image count, where the division
  // gives 0.
  if (sz.cx == 0) return;
  int index = 0;
  switch (State) {
    case bsDisabled: index = FNumGlyphs > 1 ? 1 : -1; break;
    case bsDown: index = FNumGlyphs > 2 ? 2 : 0; break;
    case bsExclusive: index = FNumGlyphs > 3 ? 3 : 0; break;
    default: break;
  }
  HDC src = FGlyph->Canvas()->Handle();
  // Cut to the 24 colour bits, as the pixels read below are, so that the two compare equal.
  COLORREF transparent = ColorToRGB(FGlyph->TransparentColor()) & 0xFFFFFF;
  if (index >= 0) {
    // The source starts at index times the image width: with 16-pixel images the down image, index
    // 2, is read from x = 32.
    TransparentBlt(DC, P.X, P.Y, sz.cx, sz.cy, src, index * sz.cx, 0, sz.cx, sz.cy, transparent);
    return;
  }
  // No disabled image: the shape of the first one, embossed in the 3-D colours.
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // The highlight goes one pixel right and down in the first pass, the shadow in place in the
  // second, so the shadow wins where they overlap.
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 0; y < sz.cy; ++y)
      for (int x = 0; x < sz.cx; ++x) {
        COLORREF c = GetPixel(src, x, y) & 0xFFFFFF;
        if (c == transparent) continue;
        // Light pixels of the picture stay out of the embossed shape.
        int lum = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
        // Weighted brightness from 0 to 255: yellow (255, 255, 0) comes to 226 and is left out,
        // pure red comes to 76 and is kept.
        if (lum > 192) continue;
        if (pass == 0) SetPixel(DC, P.X + x + 1, P.Y + y + 1, light);
        else SetPixel(DC, P.X + x, P.Y + y, shadow);
      }
}

// Measures the caption with whatever font is selected in DC, so the caller must select the right
// one first. An empty caption counts as size 0 x 0.
void TButtonGlyph::CalcLayout(HDC DC, const TRect& Client, TPoint Offset, const String& Caption, TButtonLayout Layout,
                              int Margin, int Spacing, TPoint& GlyphPos, TRect& TextBounds) const {
  const TSize gs = GlyphSize();
  TPoint textSize{0, 0};
  if (!Caption.empty()) {
    TRect r = Rect(0, 0, Client.Width(), 0);
    DrawText(DC, Caption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    textSize = {r.Width(), r.Height()};
  }
  const TGlyphPlacement p = PlaceGlyphAndText(Client, Offset, {gs.cx, gs.cy}, textSize, Layout, Margin, Spacing,
                                              TGlyphCentring::Rounded);
  GlyphPos = p.GlyphPos;
  TextBounds = p.TextBounds;
}

// Changes the background mode and, when disabled, the text colour of DC without putting them back;
// TSpeedButton::Paint brackets the call with SaveDC and RestoreDC for that.
TRect TButtonGlyph::Draw(HDC DC, const TRect& Client, TPoint Offset, const String& Caption, TButtonLayout Layout,
                         int Margin, int Spacing, TButtonState State, bool, bool) {
  TPoint gp;
  TRect tb;
  CalcLayout(DC, Client, Offset, Caption, Layout, Margin, Spacing, gp, tb);
  DrawGlyph(DC, gp, State);
  if (!Caption.empty()) {
    SetBkMode(DC, TRANSPARENT);
    if (State == bsDisabled) {
      // The highlight copy is shifted on its own rectangle, since tb is still needed for the
      // second drawing and as the result.
      TRect r = tb;
      OffsetRect(r, 1, 1);
      SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawText(DC, Caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      // The shadow colour is used by the common DrawText below; in other states that call draws in
      // the colour the caller selected.
      SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
    }
    DrawText(DC, Caption, -1, &tb, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  return tb;
}

// ================================================================ TBitBtn

namespace {

// One row per kind. Rows are found by using the enum value as an index, so their order must follow
// TBitBtnKind.
struct TKindInfo {
  const char* Caption;
  TModalResult Result;
  bool Default, Cancel;
};
// The standard kinds, by TBitBtnKind.
const TKindInfo kKinds[] = {
    {"", mrNone, false, false},             {SOKButton, mrOk, true, false},      {SCancelButton, mrCancel, false, true},
    {SHelpButton, mrNone, false, false},    {SYesButton, mrYes, true, false},    {SNoButton, mrNo, false, true},
    {SCloseButton, mrNone, false, false},   {SAbortButton, mrAbort, false, true}, {SRetryButton, mrRetry, false, false},
    {SIgnoreButton, mrIgnore, false, false}, {SAllButton, mrAll, false, false},
};

// The kinds' pictures: a tick for the accepting kinds, a cross for the refusing ones, on a
// teal background; the lower-left pixel stays teal, the colour the glyph leaves out.
void MakeKindGlyph(TBitBtnKind Kind, TBitmap* Out) {
  bool tick = Kind == bkOK || Kind == bkYes || Kind == bkAll;
  bool cross = Kind == bkCancel || Kind == bkNo || Kind == bkAbort;
  // Help, close, retry, ignore and custom leave Out empty, which SetKind turns into a cleared
  // glyph.
  if (!tick && !cross) return;
  Out->SetSize(16, 16);
  TCanvas* c = Out->Canvas();
  c->Brush()->SetColor(clTeal);
  c->FillRect(Rect(0, 0, 16, 16));
  c->Pen()->SetWidth(2);
  // Every end point lies between 3 and 12, so even strokes two pixels wide stay clear of the
  // corner pixel (0, 15).
  if (tick) {
    c->Pen()->SetColor(clGreen);
    c->Polyline({{3, 8}, {6, 11}, {12, 4}});
  } else {
    c->Pen()->SetColor(clRed);
    c->MoveTo(4, 4);
    c->LineTo(12, 12);
    c->MoveTo(12, 4);
    c->LineTo(4, 12);
  }
  c->Pen()->SetWidth(1);
}

}  // namespace

KELM_PUBLISH(TBitBtn) { Published(b); }

// The change event is the route by which a new glyph or image count repaints the button and resets
// its kind.
TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TButtonGlyph>()) {
  FGlyph->OnChange = TNotifyEvent(this, &TBitBtn::GlyphChanged);
}

// Unhooked before the glyph member is destroyed, so no late event can reach a button being torn
// down.
TBitBtn::~TBitBtn() { FGlyph->OnChange = TNotifyEvent(); }

// FSettingKind tells a glyph that SetKind installs from one set from outside; only the latter
// makes the kind custom.
void TBitBtn::GlyphChanged(TObject*) {
  if (!FSettingKind) FKind = bkCustom;
  Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* v) { FGlyph->SetGlyph(v); }

// The answer is worked out on each call and FKind stays as it is: with bkOK, another caption reads
// as bkCustom, and putting the standard caption back reads as bkOK again.
TBitBtnKind TBitBtn::Kind() const {
  // A caption changed after the kind was chosen makes the button custom.
  if (FKind != bkCustom && Caption() != kKinds[FKind].Caption) return bkCustom;
  return FKind;
}

void TBitBtn::SetKind(TBitBtnKind v) {
  if (v == FKind) return;
  FKind = v;
  // Custom has nothing to install: caption, glyph and modal result stay as the last kind left
  // them.
  if (v == bkCustom) {
    Invalidate();
    return;
  }
  // Without this flag the SetGlyph call below would reach GlyphChanged and turn the new kind into
  // bkCustom at once.
  FSettingKind = true;
  const TKindInfo& k = kKinds[v];
  SetCaption(k.Caption);
  SetModalResult(k.Result);
  SetDefault(k.Default);
  SetCancel(k.Cancel);
  TBitmap g;
  MakeKindGlyph(v, &g);
  // Null removes the previous kind's picture, so going from OK to Retry drops the tick.
  FGlyph->SetGlyph(g.Empty() ? nullptr : &g);
  FSettingKind = false;
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout v) {
  if (v == FLayout) return;
  FLayout = v;
  Invalidate();
}

// Raised to -1 before the comparison, so -5 on a button already at -1 causes no repaint.
void TBitBtn::SetMargin(int v) {
  if (v < -1) v = -1;
  if (v == FMargin) return;
  FMargin = v;
  Invalidate();
}

// The glyph clamps the count and reports a change, so a new count also turns a standard kind into
// a custom one.
void TBitBtn::SetNumGlyphs(TNumGlyphs v) { FGlyph->SetNumGlyphs(v); }

void TBitBtn::SetSpacing(int v) {
  if (v == FSpacing) return;
  FSpacing = v;
  Invalidate();
}

// Asks Kind() and not FKind, so a close button with a changed caption behaves as an ordinary one.
// The close path skips TButton::Click and goes to the class above; without a parent form the
// ordinary click runs.
void TBitBtn::Click() {
  // The close kind closes its form.
  if (Kind() == bkClose) {
    if (TCustomForm* f = GetParentForm(this)) {
      f->Close();
      TButtonControl::Click();
      return;
    }
  }
  TButton::Click();
}

void TBitBtn::PaintButton(HDC DC) {
  TRect r = PaintFace(DC);
  TRect client = r;
  InflateRect(client, -2, -2);
  // One pixel right and down while pressed, for glyph and caption alike.
  TPoint offset = Pressed() ? TPoint{1, 1} : TPoint{0, 0};
  SetTextColor(DC, ColorToRGB(Font()->Color()));
  // Disabled wins over pressed. bsExclusive is not among the results, so a fourth image in the
  // strip goes unused here.
  TButtonState st = !Enabled() ? bsDisabled : Pressed() ? bsDown : bsUp;
  FGlyph->Draw(DC, client, offset, Caption(), FLayout, FMargin, FSpacing, st, true);
  PaintFocus(DC, r);
}

// ================================================================ TCustomSpeedButton

TBitmap* ButtonDitherPattern() {
  // Built once and kept for the life of the process; callers share it and must not delete it.
  static TBitmap* const pattern = [] {
    auto* b = new TBitmap;
    b->SetSize(8, 8);
    // A chequerboard: (0, 0) has an even sum and gets the face colour, (1, 0) the highlight.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) b->Canvas()->SetPixels(x, y, ((x + y) & 1) ? clBtnHighlight : clBtnFace);
    return b;
  }();
  return pattern;
}

KELM_PUBLISH(TCustomSpeedButton) {}

// Dispatch tests for this message before all others and stops there, so the number must not be one
// the button needs for something else.
TCustomSpeedButton::TCustomSpeedButton(TComponent* AOwner, UINT GroupMessage)
    : TGraphicControl(AOwner), FGroupMessage(GroupMessage) {}

// The broadcast carries the new value to the group, whose members copy it from the sender.
void TCustomSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

// A button that is down when it joins a group raises the member that was down there, through the
// broadcast.
void TCustomSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

// A button down without AllowAllUp refuses to be raised here. It still goes up when another member
// goes down, because GroupPressed writes the fields directly.
void TCustomSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  FState = Value ? bsExclusive : bsUp;
  Repaint();
  // FDown must be set by now, since the receivers ask the sender for it. Going up is not
  // broadcast, as it affects no other button.
  if (Value) UpdateExclusive();
}

// Setters that only change the look.
#define KELM_SPEED_SETTER(Name, Type, Field)       \
  void TCustomSpeedButton::Set##Name(Type Value) { \
    if (Value == Field) return;                    \
    Field = Value;                                 \
    Invalidate();                                  \
  }
KELM_SPEED_SETTER(Flat, bool, FFlat)
KELM_SPEED_SETTER(Layout, TButtonLayout, FLayout)
KELM_SPEED_SETTER(Spacing, int, FSpacing)
#undef KELM_SPEED_SETTER

void TCustomSpeedButton::SetMargin(int Value) {
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

// Runs through all the parent's controls at once, this button included; GroupPressed sorts out the
// sender. Without a parent there is nobody to tell.
void TCustomSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  TMessage m{FGroupMessage, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  for (int i = 0; i < Parent()->ControlCount(); ++i) Parent()->Controls(i)->Dispatch(m);
}

// With A down in group 1 and B pressed, B goes down and broadcasts: A finds the sender down and
// itself down, and goes up, while B skips its own message.
void TCustomSpeedButton::GroupPressed(TMessage& M) {
  if (M.WParam != WPARAM(FGroupIndex) || !HearsGroup()) return;
  auto* sender = dynamic_cast<TCustomSpeedButton*>(reinterpret_cast<TObject*>(M.LParam));
  if (!sender || sender == this) return;
  // Changes of the index or of AllowAllUp are broadcast too; a sender that is up leaves this
  // button as it is.
  if (sender->Down() && FDown) {
    FDown = false;
    FState = bsUp;
    Repaint();
  }
  // Assigned directly, since the setter would start another broadcast from inside this one.
  FAllowAllUp = sender->AllowAllUp();
}

// FDown survives disabling, so a button that was down in its group comes back as bsExclusive.
void TCustomSpeedButton::FollowEnabled() {
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
}

void TCustomSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A button already down keeps its look, but the press is tracked all the same so that the
  // release can count as a click.
  if (!FDown) {
    FState = bsDown;
    Repaint();
  }
  FDragging = true;
}

void TCustomSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // While held, the button shows down inside and up outside; one that is down in its group stays
  // so wherever the mouse goes.
  const int next = FDown ? bsExclusive : Inside(X, Y) ? bsDown : bsUp;
  if (next != FState) {
    FState = next;
    Repaint();
  }
}

// An inside release toggles Down. Where SetDown refuses, the button stays down, yet the result is
// still true and the click follows.
bool TCustomSpeedButton::EndPress(TMouseButton Button, int X, int Y) {
  if (!FDragging || Button != mbLeft) return false;
  FDragging = false;
  const bool inside = Inside(X, Y);
  if (FGroupIndex == 0) FState = bsUp;
  else if (inside) SetDown(!FDown);
  else FState = FDown ? bsExclusive : bsUp;
  Repaint();
  return inside;
}

// The click comes last, so its handler already sees the settled Down and State.
void TCustomSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  const bool click = EndPress(Button, X, Y);
  PressEnded();
  if (click) Click();
}

// The group message is a field, not a constant, so it cannot be a case label and is tested ahead
// of the switch.
void TCustomSpeedButton::Dispatch(TMessage& M) {
  if (M.Msg == FGroupMessage) {
    GroupPressed(M);
    return;
  }
  switch (M.Msg) {
    case CM_DIALOGCHAR:
      // The accelerator calls Click directly, without the press code, so this path by itself does
      // not toggle Down. Result 1 marks the character as used.
      if (Enabled() && Visible() && Parent() && Parent()->Showing() && IsAccel(static_cast<Char>(M.WParam), Caption())) {
        Click();
        M.Result = 1;
        return;
      }
      break;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
      TGraphicControl::Dispatch(M);
      Invalidate();
      return;
    default:
      break;
  }
  TGraphicControl::Dispatch(M);
}

// ================================================================ TSpeedButton

KELM_PUBLISH(TSpeedButton) { Published(b); }

// The style set has no csOpaque, in step with FTransparent starting as true.
TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TCustomSpeedButton(AOwner, CM_BUTTONPRESSED), FGlyph(std::make_unique<TButtonGlyph>()) {
  SetControlStyle({csCaptureMouse, csDoubleClicks});
  SetBounds(0, 0, 23, 22);
  SetColor(clBtnFace);
  FGlyph->OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged);
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = TNotifyEvent(); }

bool TSpeedButton::ActionClientValue(TActionLinkProp Prop, Variant& Value) const {
  if (Prop != alpChecked) return TCustomSpeedButton::ActionClientValue(Prop, Value);
  Value = Down();
  return true;
}

void TSpeedButton::SetActionClientValue(TActionLinkProp Prop, const Variant& Value) {
  if (Prop == alpChecked) SetDown(Value.AsBoolean());
  else TCustomSpeedButton::SetActionClientValue(Prop, Value);
}

void TSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  // The group first: only a button of a group can be down.
  auto* a = dynamic_cast<TBasicAction*>(Sender);
  // An action is read by property name, as not every action has a group. With CheckDefaults an
  // index the button already has is kept.
  if (a && a == Action() && IsPublishedProp(a, "GroupIndex") && (!CheckDefaults || GroupIndex() == 0))
    SetGroupIndex(static_cast<int>(GetOrdProp(a, "GroupIndex")));
  TCustomSpeedButton::ActionChange(Sender, CheckDefaults);
}

void TSpeedButton::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  // Opaque and transparent are kept as opposites, so the style always tells whether the button
  // covers its background.
  SetControlStyle(v ? ControlStyle() - csOpaque : ControlStyle() + csOpaque);
  Invalidate();
}

void TSpeedButton::Click() { TCustomSpeedButton::Click(); }

void TSpeedButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case CM_MOUSEENTER:
      // Only a flat button changes its look under the mouse, so only that is repainted. Entering
      // needs an enabled button, leaving does not, so one disabled under the mouse still loses the
      // mark.
      if (M.LParam == 0 && Enabled()) {
        SetMouseInControl(true);
        if (Flat()) Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      if (M.LParam == 0) {
        SetMouseInControl(false);
        if (Flat()) Invalidate();
      }
      break;
    case CM_ENABLEDCHANGED:
      TCustomSpeedButton::Dispatch(M);
      Invalidate();
      return;
    default:
      break;
  }
  TCustomSpeedButton::Dispatch(M);
}

void TSpeedButton::Paint() {
  // Must come before State() is read, because the state is matched to Enabled() here at paint
  // time.
  FollowEnabled();
  const TButtonState state = State();
  HDC dc = Canvas()->Handle();
  int saved = SaveDC(dc);
  SelectObject(dc, Font()->Handle());
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  TRect r = ClientRect();
  bool down = state == bsDown || state == bsExclusive;
  if (!Flat()) {
    // DFCS_ADJUSTRECT shrinks r to the inside of the frame, where the dither and glyph then go.
    DrawFrameControl(dc, r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0u));
  } else {
    // A flat button has an edge only when down, or when enabled under the mouse. BF_MIDDLE fills
    // the inside unless the button is transparent.
    if (down || (MouseInControl() && state != bsDisabled)) {
      TRect e = r;
      DrawEdge(dc, e, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | (FTransparent ? 0u : UINT(BF_MIDDLE)));
    } else if (!FTransparent) {
      ctrl_utils::Fill(dc, r, ColorToRGB(Color()));
    }
    // Done with or without an edge, so the glyph does not jump when the edge appears.
    InflateRect(r, -1, -1);
  }
  if (state == bsExclusive && (!Flat() || !MouseInControl())) {
    // A button that stays down shows the dithered face.
    HBRUSH br = CreatePatternBrush(ButtonDitherPattern()->Handle());
    FillRect(dc, r, br);
    // The brush belongs to this paint; the pattern bitmap behind it is shared and stays.
    DeleteObject(br);
  }
  TPoint offset = down ? TPoint{1, 1} : TPoint{0, 0};
  FGlyph->Draw(dc, r, offset, Caption(), Layout(), Margin(), Spacing(), state, FTransparent);
  RestoreDC(dc, saved);
}
