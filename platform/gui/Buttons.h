#pragma once
// Buttons with pictures: the bitmap button (a push button with a glyph and standard kinds)
// and the speed button (a windowless tool button that can stay down, alone or in a group).
// Declares TButtonGlyph, TBitBtn, TCustomSpeedButton and TSpeedButton.
#include "gui/Controls.h"
#include "gui/GlyphCache.h"
#include "gui/Graphics.h"
#include "gui/StdCtrls.h"

#include <memory>
KELM_ENUM(TButtonState, bsUp, bsDisabled, bsDown, bsExclusive)
KELM_ENUM(TButtonStyle, bsAutoDetect, bsWin31, bsNew)
KELM_ENUM(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll)
using TNumGlyphs = int;

// A glyph strip (up to four images side by side: up, disabled, down, stay-down) drawn with
// the lower-left pixel's colour transparent, and laid out with a caption.
class TButtonGlyph {
public:
  TButtonGlyph();
  ~TButtonGlyph();
  TBitmap* Glyph() const { return FGlyph.get(); }
  // Copies the picture; a strip whose width is a multiple (up to 4) of its height gives the
  // number of images.
  void SetGlyph(TBitmap* Value);
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs Value);
  bool Empty() const;
  TSize GlyphSize() const;
  // Lays glyph and caption out in Client and draws both; returns the caption's rectangle.
  TRect Draw(HDC DC, const TRect& Client, TPoint Offset, const String& Caption, TButtonLayout Layout, int Margin,
             int Spacing, TButtonState State, bool Transparent, bool WordWrap = false);
  // The positions of glyph and caption without drawing.
  void CalcLayout(HDC DC, const TRect& Client, TPoint Offset, const String& Caption, TButtonLayout Layout, int Margin,
                  int Spacing, TPoint& GlyphPos, TRect& TextBounds) const;

  TNotifyEvent OnChange;

private:
  void DrawGlyph(HDC DC, TPoint P, TButtonState State) const;
  std::unique_ptr<TBitmap> FGlyph;
  TNumGlyphs FNumGlyphs = 1;
};

// ================================================================ TBitBtn

class TBitBtn : public TButton {
  KELM_CLASS(TBitBtn, TButton)
  template <class B> static void Published(B& b) {
    b.Prop("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
    b.Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    b.Prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
    b.Prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
    b.Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
    b.Prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
    b.Prop("Style", &TBitBtn::Style, &TBitBtn::SetStyle).Default(bsAutoDetect);
  }
public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;

  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* v);
  // A standard kind gives caption, glyph, modal result and Default/Cancel; a glyph or
  // caption set afterwards makes the button custom again.
  TBitBtnKind Kind() const;
  void SetKind(TBitBtnKind v);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout v);
  int Margin() const { return FMargin; }
  void SetMargin(int v);
  TNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs v);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int v);
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle v) { FStyle = v; }
  void Click() override;

protected:
  void PaintButton(HDC DC) override;

private:
  void GlyphChanged(TObject*);
  std::unique_ptr<TButtonGlyph> FGlyph;
  TBitBtnKind FKind = bkCustom;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  TButtonStyle FStyle = bsAutoDetect;
  bool FSettingKind = false;
};

// ================================================================ TCustomSpeedButton

// The 8 x 8 dither of button face and highlight that a button staying down shows, one for the
// process (made on first use; the colours are the system's at that moment).
TBitmap* ButtonDitherPattern();

// What every speed button shares, the platform's and the libraries' with their own looks and
// glyphs: the state (up, disabled, down while held, down in its group), a left press that
// follows the mouse while held and clicks when released inside, the group of the parent's
// buttons with one non-zero index of which one stays down (unless AllowAllUp) and which share
// AllowAllUp, told by a message of the family's own (WParam the index, LParam the sender), and
// a caption's accelerator. The state is numbered as a glyph strip's images.
class TCustomSpeedButton : public TGraphicControl {
  KELM_CLASS(TCustomSpeedButton, TGraphicControl)
public:
  TCustomSpeedButton(TComponent* AOwner, UINT GroupMessage);

  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  // Without a group a button never stays down; a button down stays down unless AllowAllUp;
  // going down tells the group.
  void SetDown(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Below -1 is ignored.
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  bool MouseInControl() const { return FMouseInControl; }
  bool Dragging() const { return FDragging; }

  void Dispatch(TMessage& Message) override;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Ends a left press as a release at (X, Y) would: the state follows the group; true when the
  // release was inside, so a click is due.
  bool EndPress(TMouseButton Button, int X, int Y);
  // After a release, before its click: a family that tracks the mouse looks again.
  virtual void PressEnded() {}
  // A disabled button shows disabled and ends its press; enabled again it is down in its group
  // or up.
  void FollowEnabled();
  // Whether a group message reaches this button now.
  virtual bool HearsGroup() const { return true; }
  void UpdateExclusive();
  bool Inside(int X, int Y) const { return X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight(); }
  int StateIndex() const { return FState; }
  void SetStateIndex(int Value) { FState = Value; }
  void SetMouseInControl(bool Value) { FMouseInControl = Value; }
  void SetDragging(bool Value) { FDragging = Value; }

private:
  void GroupPressed(TMessage& M);

  UINT FGroupMessage;
  int FState = 0;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FDragging = false;
  bool FFlat = false;
  bool FMouseInControl = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
};

// ================================================================ TSpeedButton

class TSpeedButton : public TCustomSpeedButton {
  KELM_CLASS(TSpeedButton, TCustomSpeedButton)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishCaption(b);
    PublishAction(b);
    PublishMouseEvents(b);
    PublishFont(b);
    PublishParentFont(b);
    b.Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
    b.Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    b.Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
    b.Prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
    b.Prop("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
    b.Prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
    b.Prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
    b.Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
    b.Prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
    b.Prop("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(true);
  }
public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* v) { FGlyph->SetGlyph(v); }
  // Below -1 is -1.
  void SetMargin(int v) { TCustomSpeedButton::SetMargin(v < -1 ? -1 : v); }
  TNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TNumGlyphs v) { FGlyph->SetNumGlyphs(v); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  TButtonState State() const { return static_cast<TButtonState>(StateIndex()); }
  void Click() override;

  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  // A bound action's GroupIndex and Checked become GroupIndex and Down.
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  bool ActionClientValue(TActionLinkProp Prop, Variant& Value) const override;
  void SetActionClientValue(TActionLinkProp Prop, const Variant& Value) override;

private:
  void GlyphChanged(TObject*) { Invalidate(); }
  std::unique_ptr<TButtonGlyph> FGlyph;
  bool FTransparent = true;
};
