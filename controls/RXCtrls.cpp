/*
 * Draws and drives a speed button that can show a picture, a wrapped or shortened caption and a
 * drop-down mark, open a menu and repeat its click while held. Paint composes the face in an
 * off-screen bitmap, then PaintContent passes the inner rectangle to the glyph object, which lays
 * out and draws picture, text and mark. State pictures are built when first needed and kept in a
 * glyph list until released. A press runs from MouseDown to FinishPress; FMenuTracking is set
 * while a menu is open and holds back nested presses and the click.
 */
#include "controls/RXCtrls.h"

#include "controls/RXConst.h"
#include "controls/VCLUtils.h"
#include "core/ClassBuilder.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "gui/ActnList.h"
#include "gui/Application.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/Timers.h"

#include <algorithm>
#include <cassert>

namespace {

// Shortens each line of Text to Width with "..." appended, dropping characters from its end.
String ShortenText(TCanvas* Canvas, const String& Text, int Width) {
  std::vector<String> lines;
  std::size_t from = 0;
  for (;;) {
    std::size_t nl = Text.find('\n', from);
    lines.push_back(Text.substr(from, nl == String::npos ? String::npos : nl - from));
    if (nl == String::npos) break;
    from = nl + 1;
  }
  String out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    String line = lines[i];
    // The split at the line feed leaves the carriage return on the line. It is taken off before
    // measuring and put back with the line feed, so "ab\r\ncd" keeps its line end.
    bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    if (Canvas->TextWidth(line) > Width) {
      // Works on whole code points, so that a cut cannot fall inside a multi-byte character. At
      // least one character goes before the first measurement; when not even the dots fit, the
      // line becomes "..." alone.
      std::u32string chars = Utf8ToUtf32(line);
      while (!chars.empty()) {
        chars.pop_back();
        if (Canvas->TextWidth(Utf32ToUtf8(chars) + "...") <= Width) break;
      }
      line = Utf32ToUtf8(chars) + "...";
    }
    out += line;
    if (i + 1 < lines.size()) out += cr ? "\r\n" : "\n";
  }
  // Trailing blanks are removed, so a caption made only of blanks comes back empty and takes no
  // room in the layout.
  return TrimRight(out);
}

}  // namespace

// ================================================================ TRxButtonGlyph

TRxButtonGlyph::TRxButtonGlyph() : TCachedGlyph(5, TColor(0xFF00FF)) {}

// Clears one bit and keeps the rest: 0x02FF00FF becomes 0x00FF00FF.
TColor TRxButtonGlyph::TakeTransparentColor(TBitmap* Picture) const {
  return TColor(int(Picture->TransparentColor()) & ~0x02000000);
}

void TRxButtonGlyph::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Changed();
}

void TRxButtonGlyph::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Changed();
}

namespace {
// Every pixel of the W x H corner of Source through the gray mapping into Dest.
void GrayInto(TBitmap* Dest, TBitmap* Source, int W, int H, COLORREF Transparent) {
  // Pixels beyond the source keep what Dest already holds, so the caller fills Dest first. W and H
  // must not exceed the size of Dest. Source and Dest may be the same bitmap, because a pixel is
  // read before it is written.
  for (int y = 0; y < H && y < Source->Height(); ++y) {
    const Byte* s = Source->ScanLine(y);
    Byte* d = Dest->ScanLine(y);
    for (int x = 0; x < W && x < Source->Width(); ++x) {
      COLORREF c = GrayOfColor(RGB(s[4 * x + 2], s[4 * x + 1], s[4 * x]), Transparent);
      d[4 * x] = GetBValue(c);
      d[4 * x + 1] = GetGValue(c);
      d[4 * x + 2] = GetRValue(c);
      d[4 * x + 3] = 255;
    }
  }
  Dest->ImageChanged();
}
}  // namespace

// The glyph is a strip of pictures, each W wide. A strip with too few pictures has its disabled or
// inactive look derived from what it has; otherwise the picture numbered Part is cut out. Returns
// the index in List.
int TRxButtonGlyph::BuildStateImage(int State, int Part, int W, int H, TGlyphList* List) {
  TBitmap* original = Glyph();
  TBitmap work;
  work.SetSize(W, H);
  work.Canvas()->Brush()->SetColor(clBtnFace);
  work.Canvas()->FillRect(Rect(0, 0, W, H));
  int slot;
  if (State == rsDisabled && NumGlyphs() < 2) {
    std::unique_ptr<TBitmap> disabled = MakeDisabledImage(original, clBlack);
    slot = List->AddMasked(disabled.get(), TColor(ColorToRGB(clBtnFace)));
  } else if (State == rsInactive && NumGlyphs() < 5) {
    // Reading starts at the left edge of the strip, so the gray look is made from its first
    // picture.
    GrayInto(&work, original, W, H, ColorToRGB(TransparentColor()));
    slot = List->AddMasked(&work, TransparentColor());
  } else {
    // With W = 16 and Part = 2 this copies the columns 32 to 47 of the strip.
    work.Canvas()->CopyRect(Rect(0, 0, W, H), original->Canvas(), Rect(Part * W, 0, (Part + 1) * W, H));
    slot = List->AddMasked(&work, TransparentColor());
  }
  original->Dormant();
  return slot;
}

int TRxButtonGlyph::ListStateImage(TCustomImageList* Images, int Index, TRxDrawState State) {
  // A pressed button shows the same picture as a raised one, so both share one slot; Paint shows
  // the press by frame and offset.
  if (State == rsDown) State = rsUp;
  int& slot = Slot(State);
  // A slot of -1 means not built yet. It is also what the caller gets when the list is missing or
  // has nothing to draw, and DrawButtonGlyph then draws nothing.
  if (slot != -1 || !Images || Images->Count() == 0 || Images->Width() <= 0 || Images->Height() <= 0) return slot;
  const int w = Images->Width(), h = Images->Height();
  TGlyphList* list = NeedList(w, h);
  TBitmap work;
  work.SetSize(w, h);
  TCanvas* c = work.Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, w, h));
  if (State == rsDisabled) {
    DrawListImageDisabled(Images, c, 0, 0, Index, clBtnHighlight, clBtnShadow, true);
    slot = list->AddMasked(&work, TColor(ColorToRGB(clBtnFace)));
  } else if (State == rsInactive) {
    Images->Draw(c, 0, 0, Index, dsNormal, itImage);
    // Grays the bitmap in place. The ground is the face colour, which is also the mask colour of
    // the next step.
    GrayInto(&work, &work, w, h, ColorToRGB(clBtnFace));
    slot = list->AddMasked(&work, TColor(ColorToRGB(clBtnFace)));
  } else {
    Images->Draw(c, 0, 0, Index, dsNormal, itImage);
    // The list's own mask is drawn on white and kept as the mask. Masking by the face colour
    // instead would punch holes in a picture that uses that colour itself.
    TBitmap mask;
    mask.SetSize(w, h);
    mask.Canvas()->Brush()->SetColor(clWhite);
    mask.Canvas()->FillRect(Rect(0, 0, w, h));
    Images->Draw(mask.Canvas(), 0, 0, Index, dsNormal, itMask);
    mask.SetMonochrome(true);
    slot = list->AddImage(&work, &mask);
  }
  return slot;
}

TPoint TRxButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, TPoint P, TRxDrawState State, TCustomImageList* Images,
                                       int ImageIndex) {
  int index;
  // An index outside the list, such as the -1 that PaintContent passes, falls back to the button's
  // own glyph.
  if (Images && ImageIndex >= 0 && ImageIndex < Images->Count()) index = ListStateImage(Images, ImageIndex, State);
  else index = StateImage(State);
  // A size of zero tells RenderEx that there is no picture to put the drop-down mark beside.
  if (index < 0 || !GlyphList()) return {0, 0};
  GlyphList()->Draw(Canvas, P.X, P.Y, index);
  return {GlyphList()->Width(), GlyphList()->Height()};
}

void TRxButtonGlyph::DrawButtonText(TCanvas* Canvas, const String& Caption, TRect TextBounds, TRxDrawState State,
                                    UINT Flags) {
  String text = Caption;
  if (Length(text) > 255) text = Copy(text, 1, 255);
  Canvas->Brush()->SetStyle(bsClear);
  const UINT format = (FWordWrap ? UINT(DT_WORDBREAK) : 0u) | DT_VCENTER | Flags;
  HDC dc = Canvas->Handle();
  if (State == rsDisabled) {
    // The disabled look is engraved: a light copy one pixel to the right and down, then the shadow
    // copy over it. The order matters, since the second must cover the first.
    TRect shifted = TextBounds;
    OffsetRect(shifted, 1, 1);
    Canvas->Font()->SetColor(clBtnHighlight);
    DrawText(Canvas->Handle(), text, -1, &shifted, format);
    Canvas->Font()->SetColor(clBtnShadow);
  }
  DrawText(Canvas->Handle(), text, -1, &TextBounds, format);
  (void)dc;
}

void TRxButtonGlyph::DrawPopupMark(TCanvas* Canvas, int X, int Y, TRxDrawState State) {
  auto triangle = [&](int x0, int y0, TColor Color) {
    Canvas->Pen()->SetColor(Color);
    // LineTo leaves out its end point, so the rows are 7, 5, 3 and 1 pixels long. For X = 10 and Y
    // = 20 the top row covers 10 to 16 at height 19 and the tip is the pixel (13, 22).
    for (int row = 0; row < 4; ++row) {
      const int len = 7 - 2 * row;
      Canvas->MoveTo(x0 + row, y0 - 1 + row);
      Canvas->LineTo(x0 + row + len, y0 - 1 + row);
    }
  };
  if (State == rsDisabled) {
    triangle(X + 1, Y + 1, clBtnHighlight);
    triangle(X, Y, clBtnShadow);
  } else {
    triangle(X, Y, clBtnText);
  }
}

void TRxButtonGlyph::CalcLayout(TCanvas* Canvas, const TRect& Client, TPoint Offset, String& Caption,
                                TButtonLayout Layout, int Margin, int Spacing, bool PopupMark,
                                TCustomImageList* Images, UINT Flags, TPoint& GlyphPos, TRect& TextBounds) {
  // Caption goes in and out: without word wrap it comes back shortened to the room left. RenderEx
  // must therefore draw the returned text and not the original, or it would not match TextBounds.
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  TPoint glyph = Images && Images->Width() > 0 ? TPoint{Images->Width(), Images->Height()} : ImageSize();
  // The text area along the axis and across it.
  TPoint area{Client.Width(), Client.Height()};
  if (horizontal) {
    // A Margin or Spacing of -1 counts as no width here, though it is passed on unchanged to the
    // placement. A client 100 wide with a 16 pixel glyph, margin -1, spacing 4 and a mark leaves
    // 100 - 16 - 4 - 9 = 71 for the text.
    area.X -= glyph.X + (Margin != -1 ? Margin : 0) + (Spacing != -1 ? Spacing : 0) + (PopupMark ? 9 : 0);
  } else {
    area.Y -= glyph.Y + (Margin != -1 ? Margin : 0) + (Spacing != -1 ? Spacing : 0);
  }
  // A glyph larger than the button would make the area negative; a 25 pixel glyph in a client of
  // 20 gives 0 instead of -5.
  area.X = std::max(area.X, 0);
  area.Y = std::max(area.Y, 0);
  if (!FWordWrap) Caption = ShortenText(Canvas, Caption, area.X);
  TPoint text{0, 0};
  if (!Caption.empty()) {
    // DT_CALCRECT only measures. With word wrap the given width stays the limit and the height
    // grows, so the result is cut to the area afterwards.
    TRect r = Rect(0, 0, area.X, 0);
    DrawText(Canvas->Handle(), Caption, -1, &r,
             DT_CALCRECT | DT_VCENTER | DT_CENTER | (FWordWrap ? UINT(DT_WORDBREAK) : 0u) | Flags);
    text = {std::min(r.Width(), area.X), std::min(r.Height(), area.Y)};
  }
  // The mark is counted as part of the block it follows, so that placement centres both together.
  // It follows the text when the glyph is on the left or absent, and the glyph otherwise; RenderEx
  // makes the matching choice when it draws the mark.
  if (PopupMark) {
    if (glyph.X == 0 || Layout == blGlyphLeft) text.X += 9;
    else glyph.X += 6;
  }
  const TGlyphPlacement p =
      PlaceGlyphAndText(Client, Offset, glyph, text, Layout, Margin, Spacing, TGlyphCentring::Halved);
  GlyphPos = p.GlyphPos;
  TextBounds = p.TextBounds;
}

TRect TRxButtonGlyph::RenderEx(TCanvas* Canvas, const TRect& Client, TPoint Offset, const String& Caption,
                               TButtonLayout Layout, int Margin, int Spacing, TRxDrawState State, bool PopupMark,
                               TCustomImageList* Images, int ImageIndex, UINT Flags) {
  String text = Caption;
  TPoint glyphPos;
  TRect textBounds;
  CalcLayout(Canvas, Client, Offset, text, Layout, Margin, Spacing, PopupMark, Images, Flags, glyphPos, textBounds);
  TPoint drawn = DrawButtonGlyph(Canvas, glyphPos, State, Images, ImageIndex);
  DrawButtonText(Canvas, text, textBounds, State, Flags);
  if (PopupMark) {
    int x, y;
    // Tests the size really drawn, so a picture that could not be drawn leaves the mark to the
    // text.
    if (Layout != blGlyphLeft && drawn.X > 0) {
      x = glyphPos.X + drawn.X + 1;
      y = glyphPos.Y + drawn.Y / 2;
    } else {
      // Without text the 7 pixel mark is centred: in a client from 0 to 25 it starts at (25 - 7) /
      // 2 = 9.
      x = !text.empty() ? textBounds.Right + 3 : (Client.Left + Client.Right - 7) / 2;
      y = textBounds.Top + textBounds.Height() / 2;
    }
    DrawPopupMark(Canvas, x, y, State);
  }
  return textBounds;
}

// ================================================================ frames and background

TRect PaintButtonFrame(TCanvas* Canvas, const TRect& Client, bool IsDown, bool IsFlat, TButtonStyle Style) {
  // Each ring narrows r by one pixel, so a second ring lies inside the first. The caller gets the
  // area left for the content, one pixel further in than the last ring.
  TRect r = Client;
  const bool newLook = Style == bsNew || (Style == bsAutoDetect && kNewStyleControls);
  auto ring = [&](TColor TopLeft, TColor BottomRight) { Frame3D(Canvas, r, TopLeft, BottomRight, 1); };
  if (IsDown) {
    if (newLook) {
      ring(clWindowFrame, clBtnHighlight);
      if (!IsFlat) ring(clBtnShadow, clBtnFace);
    } else if (IsFlat) {
      ring(clWindowFrame, clBtnHighlight);
    } else {
      ring(clWindowFrame, clWindowFrame);
      Canvas->Pen()->SetColor(clBtnShadow);
      // This line lies inside r without narrowing it, so the pressed classic frame leaves one more
      // pixel on every side than the raised one.
      Canvas->Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right, r.Top}});
    }
  } else if (newLook) {
    if (IsFlat) {
      ring(clBtnHighlight, clBtnShadow);
    } else {
      ring(clBtnHighlight, clWindowFrame);
      ring(clBtnFace, clBtnShadow);
    }
  } else if (IsFlat) {
    ring(clBtnHighlight, clWindowFrame);
  } else {
    ring(clWindowFrame, clWindowFrame);
    ring(clBtnHighlight, clBtnShadow);
  }
  // A raised new-look button of 25 by 25 ends at (3, 3, 22, 22), a flat one at (2, 2, 23, 23).
  InflateRect(r, -1, -1);
  return r;
}

void PaintParentBackground(TControl* Control, TCanvas* Canvas) {
  TWinControl* parent = Control->Parent();
  if (!parent) return;
  HDC dc = Canvas->Handle();
  auto paintCopy = [&](TControl* Target, int X, int Y, int W, int H, bool Erase) {
    // The flag marks the target as painting a copy. It and the saved device context are restored
    // by the scope guards even when painting throws, so neither the target nor the canvas keeps a
    // foreign state.
    TControlState state = Target->ControlState();
    Target->SetControlState(state + csPaintCopy);
    TScopeExit clear([&] { Target->SetControlState(Target->ControlState() - csPaintCopy); });
    const int saved = SaveDC(dc);
    TScopeExit restore([&] { RestoreDC(dc, saved); });
    // Moves the origin so that the part under the button lands at (0, 0): a button at (30, 10)
    // draws its parent from (-30, -10).
    SetViewportOrgEx(dc, X, Y, nullptr);
    IntersectClipRect(dc, 0, 0, W, H);
    if (Erase) Target->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    Target->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  };
  // Only the parent erases its background. Siblings come later and are drawn over it without
  // erasing, or they would wipe out what lies below them.
  paintCopy(parent, -Control->Left(), -Control->Top(), parent->ClientWidth(), parent->ClientHeight(), true);
  const TRect self = Control->BoundsRect();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // Controls are listed from back to front, so those after this one lie above it and do not
    // belong in its background.
    if (c == Control) break;
    // Windowed siblings are left out because they paint in windows of their own.
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    TRect overlap;
    if (!IntersectRect(overlap, self, c->BoundsRect())) continue;
    paintCopy(c, c->Left() - Control->Left(), c->Top() - Control->Top(), c->Width(), c->Height(), false);
  }
}

// ================================================================ TRxSpeedButton

KELM_PUBLISH(TRxSpeedButton) { Published(b); }

TRxSpeedButton::TRxSpeedButton(TComponent* AOwner) : TCustomSpeedButton(AOwner, CM_RXBUTTONPRESSED) {
  InstallRxCursors();
  SetBounds(0, 0, 25, 25);
  SetControlStyle({csCaptureMouse, csOpaque, csDoubleClicks, csReplicatable});
  FDrawImage = std::make_unique<TBitmap>();
  FGlyph = std::make_unique<TRxButtonGlyph>();
  FGlyph->OnChange = TNotifyEvent(this, &TRxSpeedButton::GlyphChanged);
  SetLayout(blGlyphTop);
  SetSpacing(1);
  SetParentFont(true);
  SetParentShowHint(false);
  SetShowHint(true);
}

TRxSpeedButton::~TRxSpeedButton() {
  // The glyph object outlives this destructor body, so its handler is detached first; a late
  // change must not call Invalidate on a button that is being destroyed.
  FGlyph->OnChange = TNotifyEvent();
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TRxSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

void TRxSpeedButton::Loaded() {
  TCustomSpeedButton::Loaded();
  // Called to have the first picture ready before painting; the index itself is not needed.
  FGlyph->StateImage(Enabled() ? rsUp : rsDisabled);
}

// ---- setters

void TRxSpeedButton::SetAlignment(TAlignment Value) { FGlyph->SetAlignment(Value); }
void TRxSpeedButton::SetWordWrap(bool Value) { FGlyph->SetWordWrap(Value); }

void TRxSpeedButton::SetGlyph(TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

void TRxSpeedButton::SetNumGlyphs(TRxNumGlyphs Value) {
  FGlyph->SetNumGlyphs(Value);
  Invalidate();
}

// Assigning the value already held returns early and causes no repaint.
#define KELM_RX_SETTER(Name, Type, Field)      \
  void TRxSpeedButton::Set##Name(Type Value) { \
    if (Value == Field) return;                \
    Field = Value;                             \
    Invalidate();                              \
  }
KELM_RX_SETTER(Style, TButtonStyle, FStyle)
KELM_RX_SETTER(MarkDropDown, bool, FMarkDropDown)
KELM_RX_SETTER(Transparent, bool, FTransparent)
KELM_RX_SETTER(GrayedInactive, bool, FGrayedInactive)
#undef KELM_RX_SETTER

void TRxSpeedButton::SetAllowTimer(bool Value) {
  FAllowTimer = Value;
  // Switching the repeat off ends a running one at once. The next press creates a new timer if the
  // repeat has been allowed again.
  if (!Value && FRepeatTimer) {
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer.reset();
  }
}

void TRxSpeedButton::SetDropDownMenu(TPopupMenu* Value) {
  if (Value == FDropDownMenu) return;
  FDropDownMenu = Value;
  // Asks the menu to report its destruction, which Notification needs in order to clear the
  // pointer.
  if (Value) Value->FreeNotification(this);
  if (FMarkDropDown) Invalidate();
}

void TRxSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomSpeedButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDropDownMenu) {
    // Without this the button would keep a pointer to a destroyed menu and use it on the next
    // press or paint.
    FDropDownMenu = nullptr;
    if (FMarkDropDown) Invalidate();
  }
}

// Group messages reach a button only while its parent's window exists.
bool TRxSpeedButton::HearsGroup() const { return Parent() && Parent()->HandleAllocated(); }

void TRxSpeedButton::Click() {
  // Set before the inherited click, so that a click handler can still change the form's result.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TCustomSpeedButton::Click();
}

// ---- painting

void TRxSpeedButton::Paint() {
  // The parent drawn under a transparent button paints this button too: it stays out then.
  if (FPaintingBackground) return;
  FollowEnabled();
  const TRxDrawState state = State();
  const bool designing = ComponentState().Contains(csDesigning);
  // Two states are kept apart: state is the logical one and decides pressed or raised, while
  // painted turns inactive for a flat button without the mouse. In the designer a flat button
  // keeps its frame so that it stays visible.
  const TRxDrawState painted = Flat() && !MouseInControl() && !designing ? rsInactive : state;
  // Background, frame and content are composed here and reach the screen in one copy at the end,
  // which avoids flicker.
  FDrawImage->SetSize(Width(), Height());
  TCanvas* c = FDrawImage->Canvas();
  // Set anew for each paint, because drawing a disabled caption leaves the canvas font in the
  // shadow colour.
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  TRect r = Rect(0, 0, Width(), Height());
  c->FillRect(r);
  if (FTransparent) {
    TRestore<bool> guard(FPaintingBackground, true);
    PaintParentBackground(this, c);
  }
  // A flat button at rest has no frame unless it is locked down in its group. The inset of 2 used
  // instead equals what a flat frame takes, so the content does not jump when the mouse brings the
  // frame up.
  if (!(painted == rsInactive && state != rsExclusive)) {
    r = PaintButtonFrame(c, r, state == rsDown || state == rsExclusive, Flat(), FStyle);
  } else {
    InflateRect(r, -2, -2);
  }
  if (state == rsExclusive && !FTransparent && (!Flat() || painted == rsInactive)) {
    // Grows by the one pixel that PaintButtonFrame left free inside the frame, so the pattern
    // reaches the frame.
    TRect fill = r;
    InflateRect(fill, 1, 1);
    HBRUSH pattern = CreatePatternBrush(ButtonDitherPattern()->Handle());
    FillRect(c->Handle(), fill, pattern);
    // The brush belongs to this method; without the deletion every such paint would leak one.
    DeleteObject(pattern);
  }
  if (state == rsDown || state == rsExclusive) OffsetRect(r, 1, 1);
  // Graying at rest applies only to an enabled button; a disabled one keeps its disabled picture.
  TRxDrawState glyphState = state != rsDisabled && FGrayedInactive ? painted : state;
  PaintContent(c, r, FMarkDropDown && FDropDownMenu, glyphState);
  Canvas()->Draw(0, 0, FDrawImage.get());
}

void TRxSpeedButton::PaintContent(TCanvas* Canvas, const TRect& Client, bool PopupMark, TRxDrawState State) {
  static constexpr UINT kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  UINT flags = kAlign[FGlyph->Alignment()];
  // Right-to-left reading swaps left and right and leaves centred text centred.
  if (UseRightToLeftAlignment()) flags = (flags == DT_LEFT ? UINT(DT_RIGHT) : flags == DT_RIGHT ? UINT(DT_LEFT) : flags) | DT_RTLREADING;
  FGlyph->RenderEx(Canvas, Client, {0, 0}, Caption(), Layout(), Margin(), Spacing(), State, PopupMark, nullptr, -1,
                   flags);
}

// ---- mouse

TPoint TRxSpeedButton::MenuPoint() const {
  if (!FDropDownMenu) return {0, 0};
  const TPopupAlignment align = FDropDownMenu->Alignment();
  // The point is in client coordinates. For a button of 25 by 25 the menu below opens at (-1, 25)
  // when left-aligned, (26, 25) when right-aligned and (12, 25) when centred.
  if (FMenuPosition == dmpBottom) {
    const int x = align == paLeft ? -1 : align == paRight ? Width() + 1 : Width() / 2;
    return {x, Height()};
  }
  // Beside the button there is no sensible place for a centred menu, so it opens below here too.
  if (align == paCenter) return {Width() / 2, Height()};
  return align == paLeft ? TPoint{Width(), -1} : TPoint{-1, -1};
}

bool TRxSpeedButton::ShowDropDownMenu(TPoint P, bool Manual) {
  if (ComponentState().Contains(csDesigning) || !FDropDownMenu) return false;
  if (!FDropDownMenu->AutoPopup() && !Manual) return false;
  // Ends any mouse tracking still going on in the form before the menu takes over the mouse.
  if (TCustomForm* form = GetParentForm(this)) form->SendCancelMode(nullptr);
  FDropDownMenu->SetPopupComponent(this);
  const TPoint s = ClientToScreen(P);
  // Popup returns once the menu has closed, so a true result also tells MouseDown that the user is
  // done with it.
  FDropDownMenu->Popup(s.X, s.Y);
  return true;
}

// A press the user made on the button while its menu was open closed the menu; it must not
// open the menu again.
void TRxSpeedButton::DropQueuedPress() {
  TMsg msg;
  // Looks only at the front of the queue and does not remove anything yet, so a press elsewhere
  // still reaches its target.
  if (!PeekMessage(msg, 0, 0, 0, PM_NOREMOVE)) return;
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK) return;
  TWinControl* target = FindControl(msg.hwnd);
  if (!target) return;
  // The message holds coordinates of the window it was sent to, so they go through the screen to
  // those of this button.
  const TPoint p = ScreenToClient(target->ClientToScreen(PointFromLParam(msg.lParam)));
  if (Inside(p.X, p.Y)) PeekMessage(msg, msg.hwnd, msg.message, msg.message, PM_REMOVE);
}

void TRxSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The menu handles messages while it is open, so a press can arrive here before the first one
  // has finished.
  if (FMenuTracking) return;
  // A press can come without a mouse-enter before it; the button then takes on its hover look
  // first.
  if (!MouseInControl() && Enabled()) {
    SetMouseInControl(true);
    Repaint();
  }
  TCustomSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  {
    TRestore<bool> tracking(FMenuTracking, true);
    // The menu takes the release of the mouse button, so the press is ended here. FMenuTracking is
    // still set, which keeps FinishPress from turning it into a click.
    if (ShowDropDownMenu(MenuPoint(), false)) FinishPress(Button, X, Y);
    DropQueuedPress();
  }
  if (FAllowTimer) {
    if (!FRepeatTimer) FRepeatTimer = std::make_unique<TTimer>(nullptr);
    // Stopped and started again so that the first repeat waits the full FInitPause after this
    // press.
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(FInitPause);
    FRepeatTimer->SetOnTimer(TNotifyEvent(this, &TRxSpeedButton::RepeatTick));
    FRepeatTimer->SetEnabled(true);
  }
}

void TRxSpeedButton::FinishPress(TMouseButton Button, int X, int Y) {
  // A button of no group forgets the mouse: the tracking below finds it again.
  const bool ungrouped = Dragging() && Button == mbLeft && GroupIndex() == 0;
  const bool inside = EndPress(Button, X, Y);
  if (ungrouped) SetMouseInControl(false);
  // Only a release over the button clicks, and not the press that opened the menu.
  if (inside && !FMenuTracking) Click();
  UpdateTracking();
}

void TRxSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Passes over the direct base class, because FinishPress ends the press and raises the click in
  // its place.
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  FinishPress(Button, X, Y);
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TRxSpeedButton::RepeatTick(TObject*) {
  // The first tick comes after the longer or shorter initial pause; from then on the repeat
  // interval holds.
  FRepeatTimer->SetInterval(FRepeatInterval);
  // Dragging the pointer off the button skips the clicks but leaves the timer running, so coming
  // back resumes them.
  if (State() != rsDown || !MouseCapture()) return;
  // A click that fails stops the repeating; the failure goes on to be shown.
  bool clicked = false;
  TScopeExit stopOnFailure([&] {
    // The click handler may have switched the repeat off and so freed the timer, hence the null
    // test.
    if (!clicked && FRepeatTimer) FRepeatTimer->SetEnabled(false);
  });
  // The release still adds its own click: three ticks and a release over the button make four.
  Click();
  clicked = true;
}

// ---- hover

void TRxSpeedButton::SetMouseOver(bool Value, bool Fire) {
  SetMouseInControl(Value);
  if (Flat()) {
    if (Value) Repaint();
    else Invalidate();
  }
  if (!Fire) return;
  if (Value) DoMouseEnter();
  else DoMouseLeave();
}

void TRxSpeedButton::UpdateTracking() {
  if (!Parent()) return;
  TPoint p;
  GetCursorPos(&p);
  // Asks the screen which control lies under the pointer, so a button covered by another control
  // does not count as hovered.
  const bool over = Enabled() && FindDragTarget(p, true) == this && ActiveWindowIsOwn();
  // Acts only on a change, so repeated calls do not raise the enter and leave events again.
  if (over != MouseInControl()) SetMouseOver(over, true);
}

void TRxSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TCustomSpeedButton::ActionChange(Sender, CheckDefaults);
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  // A button outside a group does not follow the action. With CheckDefaults, a button already down
  // keeps its own setting.
  if (GroupIndex() != 0 && !(CheckDefaults && Down())) SetDown(action->Checked());
  TCustomImageList* images = action->ActionList() ? action->ActionList()->Images() : nullptr;
  // The action's picture only fills a gap; a glyph the button already has stays.
  if (Glyph()->Empty() && images && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count()) {
    TBitmap b;
    b.SetSize(images->Width(), images->Height());
    // The ground gets the colour declared transparent below, so areas the image leaves empty do
    // not show on the button.
    b.Canvas()->Brush()->SetColor(TColor(0xFF00FF));
    b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
    images->Draw(b.Canvas(), 0, 0, action->ImageIndex());
    b.SetTransparentColor(TColor(0xFF00FF));
    SetGlyph(&b);
  }
}

void TRxSpeedButton::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDBLCLK:
      if (FMenuTracking) return;
      TCustomSpeedButton::Dispatch(M);
      if (Down()) OnDblClick(this);
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      TCustomSpeedButton::Dispatch(M);
      UpdateTracking();
      return;
    case CM_MOUSEENTER:
      // A non-zero LParam names the child control that the notice came from, as in the message
      // sent to the parent below; such a notice is not about this button.
      if (M.LParam != 0) break;
      if (!MouseInControl() && Enabled() && ActiveWindowIsOwn()) SetMouseOver(true, true);
      if (Parent()) Parent()->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
      return;
    case CM_MOUSELEAVE:
      if (M.LParam != 0) break;
      // During a press the hover state is kept although the pointer leaves; UpdateTracking settles
      // it on release.
      if (MouseInControl() && Enabled() && !Dragging()) SetMouseOver(false, true);
      if (Parent()) Parent()->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
      return;
    case CM_ENABLEDCHANGED:
      TCustomSpeedButton::Dispatch(M);
      FGlyph->StateImage(!Enabled() ? rsDisabled : Flat() ? rsInactive : rsUp);
      UpdateTracking();
      Repaint();
      return;
    case CM_VISIBLECHANGED:
      TCustomSpeedButton::Dispatch(M);
      if (Visible()) UpdateTracking();
      return;
    case CM_SYSCOLORCHANGE:
      // The cached pictures were built with the old system colours, so they are dropped and built
      // again at the next paint.
      FGlyph->ReleaseImages();
      Invalidate();
      return;
    default:
      break;
  }
  TCustomSpeedButton::Dispatch(M);
}

// ================================================================ TRxTimerSpeedButton

KELM_PUBLISH(TRxTimerSpeedButton) { Published(b); }

TRxTimerSpeedButton::TRxTimerSpeedButton(TComponent* AOwner) : TRxSpeedButton(AOwner) {
  SetStyle(bsWin31);
  // Holding the button down repeats its click, which lets the calendar's arrows run through months
  // and years.
  SetAllowTimer(true);
  TControlStyle style = ControlStyle();
  style += csReplicatable;
  SetControlStyle(style);
}
