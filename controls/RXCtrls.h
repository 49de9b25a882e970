#pragma once
// The speed button of the date edit group: a windowless push button with a glyph of up to
// five images (up, disabled, down, stay-down, inactive), a caption, radio groups, a flat look
// that lights under the mouse, an attached drop-down menu, repeated clicks while held, and
// transparency to its parent. It paints into an off-screen bitmap and copies it in one step.
// The images of each state are built once and kept in the platform's shared glyph lists
// (gui/GlyphCache.h); pressing and groups are the platform's speed button's (gui/Buttons.h).
#include "gui/Buttons.h"

#include <memory>

class TPopupMenu;
class TTimer;

KELM_ENUM(TRxDrawState, rsUp, rsDisabled, rsDown, rsExclusive, rsInactive)
KELM_ENUM(TRxDropDownMenuPos, dmpBottom, dmpRight)
using TRxNumGlyphs = int;  // 1..5

// The group message: WParam = the group index, LParam = the button that went down.
constexpr UINT CM_RXBUTTONPRESSED = 0xB051;

// ================================================================ the glyph

// A glyph strip of up to five images, fuchsia transparent until the picture gives its colour;
// the disabled image is embossed from a one-image strip, the inactive one grayed from the first
// image of a strip of fewer than five.
class TRxButtonGlyph : public TCachedGlyph {
public:
  TRxButtonGlyph();

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  int StateImage(TRxDrawState State) { return TCachedGlyph::StateImage(State); }
  // The slot of image Index of an image list in State, built on first use.
  int ListStateImage(TCustomImageList* Images, int Index, TRxDrawState State);
  // Lays glyph, caption and drop-down mark out in Client and draws them; the text rectangle.
  TRect RenderEx(TCanvas* Canvas, const TRect& Client, TPoint Offset, const String& Caption, TButtonLayout Layout,
                 int Margin, int Spacing, TRxDrawState State, bool PopupMark, TCustomImageList* Images,
                 int ImageIndex, UINT Flags);
  // The glyph position and text rectangle without drawing.
  void CalcLayout(TCanvas* Canvas, const TRect& Client, TPoint Offset, String& Caption, TButtonLayout Layout,
                  int Margin, int Spacing, bool PopupMark, TCustomImageList* Images, UINT Flags, TPoint& GlyphPos,
                  TRect& TextBounds);

protected:
  TColor TakeTransparentColor(TBitmap* Picture) const override;
  int BuildStateImage(int State, int Part, int W, int H, TGlyphList* List) override;

private:
  TPoint DrawButtonGlyph(TCanvas* Canvas, TPoint P, TRxDrawState State, TCustomImageList* Images, int ImageIndex);
  void DrawButtonText(TCanvas* Canvas, const String& Caption, TRect TextBounds, TRxDrawState State, UINT Flags);
  void DrawPopupMark(TCanvas* Canvas, int X, int Y, TRxDrawState State);

  TAlignment FAlignment = taCenter;
  bool FWordWrap = false;
};

// The classic button frame, down or up, flat or raised, in the old or new look; the rectangle
// inside it.
TRect PaintButtonFrame(TCanvas* Canvas, const TRect& Client, bool IsDown, bool IsFlat, TButtonStyle Style);
// Draws the parent's background and the windowless siblings below the control into Canvas,
// as if the control were not there.
void PaintParentBackground(TControl* Control, TCanvas* Canvas);

// ================================================================ the speed button

class TRxSpeedButton : public TCustomSpeedButton {
  KELM_CLASS(TRxSpeedButton, TCustomSpeedButton)
  template <class B> static void Published(B& b) {
    using C = TRxSpeedButton;
    PublishAction(b);
    b.Prop("Alignment", &C::Alignment, &C::SetAlignment).Default(taCenter);
    b.Prop("AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp).Default(false);
    PublishAnchors(b);
    PublishBiDiMode(b);
    PublishConstraints(b);
    PublishDragKind(b);
    PublishParentBiDiMode(b);
    b.Prop("AllowTimer", &C::AllowTimer, &C::SetAllowTimer).Default(false);
    b.Prop("GroupIndex", &C::GroupIndex, &C::SetGroupIndex).Default(0);
    b.Prop("Down", &C::Down, &C::SetDown).Default(false);
    b.Prop("DropDownMenu", &C::DropDownMenu, &C::SetDropDownMenu);
    b.Prop("MenuPosition", &C::MenuPosition, &C::SetMenuPosition).Default(dmpBottom);
    PublishCaption(b);
    PublishDragCursor(b);
    PublishDragMode(b);
    PublishEnabled(b);
    b.Prop("Flat", &C::Flat, &C::SetFlat).Default(false);
    PublishFont(b);
    b.Prop("Glyph", &C::Glyph, &C::SetGlyph);
    b.Prop("GrayedInactive", &C::GrayedInactive, &C::SetGrayedInactive).Default(true);
    b.Prop("InitPause", &C::InitPause, &C::SetInitPause).Default(500);
    b.Prop("Layout", &C::Layout, &C::SetLayout).Default(blGlyphTop);
    b.Prop("Margin", &C::Margin, &C::SetMargin).Default(-1);
    b.Prop("MarkDropDown", &C::MarkDropDown, &C::SetMarkDropDown).Default(true);
    b.Prop("ModalResult", &C::ModalResult, &C::SetModalResult).Default(0);
    b.Prop("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs).Type("TRxNumGlyphs").Default(1);
    PublishParentFont(b);
    PublishParentShowHint(b).Default(false);
    b.Prop("RepeatInterval", &C::RepeatInterval, &C::SetRepeatInterval).Default(100);
    PublishShowHint(b);
    b.Prop("Spacing", &C::Spacing, &C::SetSpacing).Default(1);
    b.Prop("Style", &C::Style, &C::SetStyle).Default(bsAutoDetect);
    b.Prop("Transparent", &C::Transparent, &C::SetTransparent).Default(false);
    b.Prop("WordWrap", &C::WordWrap, &C::SetWordWrap).Default(false);
    PublishVisible(b);
    PublishOnClick(b);
    PublishOnDblClick(b);
    PublishOnDragDrop(b);
    PublishOnDragOver(b);
    PublishOnEndDrag(b);
    PublishOnMouseDown(b);
    PublishOnMouseMove(b);
    PublishOnMouseUp(b);
    PublishOnMouseEnter(b);
    PublishOnMouseLeave(b);
    PublishOnStartDrag(b);
    PublishOnEndDock(b);
    PublishOnStartDock(b);
  }
public:
  explicit TRxSpeedButton(TComponent* AOwner);
  ~TRxSpeedButton() override;
  void Dispatch(TMessage& Message) override;
  void Click() override;
  void Loaded() override;

  // ---- published
  TAlignment Alignment() const { return FGlyph->Alignment(); }
  void SetAlignment(TAlignment Value);
  bool AllowTimer() const { return FAllowTimer; }
  void SetAllowTimer(bool Value);
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  TRxDropDownMenuPos MenuPosition() const { return FMenuPosition; }
  void SetMenuPosition(TRxDropDownMenuPos Value) { FMenuPosition = Value; }
  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* Value);
  bool GrayedInactive() const { return FGrayedInactive; }
  void SetGrayedInactive(bool Value);
  Word InitPause() const { return FInitPause; }
  void SetInitPause(Word Value) { FInitPause = Value; }
  bool MarkDropDown() const { return FMarkDropDown; }
  void SetMarkDropDown(bool Value);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  TRxNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TRxNumGlyphs Value);
  Word RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(Word Value) { FRepeatInterval = Value; }
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FGlyph->WordWrap(); }
  void SetWordWrap(bool Value);

  // ---- state
  TRxDrawState State() const { return static_cast<TRxDrawState>(StateIndex()); }
  bool MenuTracking() const { return FMenuTracking; }
  TTimer* RepeatTimer() const { return FRepeatTimer.get(); }
  TRxButtonGlyph* ButtonGlyph() const { return FGlyph.get(); }
  // Shows the attached menu at a client point; true when it was shown.
  bool ShowDropDownMenu(TPoint P, bool Manual);
  // Ends a press as a release at (X, Y) would.
  void FinishPress(TMouseButton Button, int X, int Y);
  // Recomputes whether the mouse is over the button.
  void UpdateTracking();

protected:
  void Paint() override;
  virtual void PaintContent(TCanvas* Canvas, const TRect& Client, bool PopupMark, TRxDrawState State);
  virtual void DoMouseEnter() { OnMouseEnter(this); }
  virtual void DoMouseLeave() { OnMouseLeave(this); }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  bool HearsGroup() const override;

private:
  void GlyphChanged(TObject* Sender);
  void RepeatTick(TObject* Sender);
  TPoint MenuPoint() const;
  void DropQueuedPress();
  void SetMouseOver(bool Value, bool Fire);

  std::unique_ptr<TRxButtonGlyph> FGlyph;
  std::unique_ptr<TBitmap> FDrawImage;
  std::unique_ptr<TTimer> FRepeatTimer;
  TButtonStyle FStyle = bsAutoDetect;
  TModalResult FModalResult = 0;
  bool FTransparent = false;
  bool FMarkDropDown = true;
  TPopupMenu* FDropDownMenu = nullptr;
  TRxDropDownMenuPos FMenuPosition = dmpBottom;
  bool FGrayedInactive = true;
  bool FMenuTracking = false;
  bool FAllowTimer = false;
  Word FInitPause = 500;
  Word FRepeatInterval = 100;
  bool FPaintingBackground = false;
};

// A speed button that repeats its click while held: the calendar's navigation buttons.
class TRxTimerSpeedButton : public TRxSpeedButton {
  KELM_CLASS(TRxTimerSpeedButton, TRxSpeedButton)
  template <class B> static void Published(B& b) {
    b.Prop("AllowTimer", &TRxSpeedButton::AllowTimer, &TRxSpeedButton::SetAllowTimer).Default(true);
    b.Prop("Style", &TRxSpeedButton::Style, &TRxSpeedButton::SetStyle).Default(bsWin31);
  }
public:
  explicit TRxTimerSpeedButton(TComponent* AOwner);
};
