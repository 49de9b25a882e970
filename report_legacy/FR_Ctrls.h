#pragma once
// The older engine's own small controls: a graphic push button that can be flat (framed only
// under the mouse), shows its glyph in gray while the mouse is away and can be a latched member
// of a group; the tool-bar button and separator built on it; and the saving and restoring of a
// window's placement in the registry.
//
// The button's glyph holds up to four images side by side (up, disabled, pressed, down). The
// image of each drawing state is built on first use and kept in the platform's shared glyph
// lists (gui/GlyphCache.h); pressing and groups are the platform's speed button's.
#include "gui/Buttons.h"

#include <memory>

class TCustomForm;
class TWinControl;

// The drawing states of a speed button; the numbers index the glyph's images.
enum TfrButtonState { fbsUp = 0, fbsDisabled = 1, fbsPressed = 2, fbsDown = 3, fbsGrayed = 4 };

// The group message: WParam = the group index, LParam = the button that went down.
constexpr UINT CM_FRBUTTONPRESSED = 0xB052;

namespace frctrls {

// A strip of up to four images, olive transparent until the picture gives its colour; the
// disabled image is embossed from the strip's first (or second) image, the grayed one is the
// first image in gray on the button face.
class TButtonGlyph : public TCachedGlyph {
public:
  TButtonGlyph();

  int CreateStateImage(TfrButtonState State) { return StateImage(State); }
  // Lays glyph and caption out in Client, draws them and returns the caption's rectangle.
  TRect Draw(TCanvas* Canvas, const TRect& Client, const String& Caption, TfrButtonState State, int Spacing, int Margin,
             TButtonLayout Layout);
  // The positions Draw uses, without drawing.
  void CalcLayout(TCanvas* Canvas, const TRect& Client, const String& Caption, TButtonLayout Layout, int Margin,
                  int Spacing, TPoint& GlyphPos, TRect& TextBounds) const;

protected:
  TColor TakeTransparentColor(TBitmap* Picture) const override;
  int BuildStateImage(int State, int Part, int W, int H, TGlyphList* List) override;
};

}  // namespace frctrls

class TfrSpeedButton : public TCustomSpeedButton {
  KELM_CLASS(TfrSpeedButton, TCustomSpeedButton)
  template <class B> static void Published(B& b) {
    using C = TfrSpeedButton;
    b.Prop("AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp).Default(false);
    b.Prop("GroupIndex", &C::GroupIndex, &C::SetGroupIndex).Default(0);
    b.Prop("Down", &C::Down, &C::SetDown).Default(false);
    b.Prop("Flat", &C::Flat, &C::SetFlat).Default(false);
    PublishCaption(b);
    PublishEnabled(b);
    PublishFont(b);
    b.Prop("Glyph", &C::Glyph, &C::SetGlyph);
    b.Prop("GrayedInactive", &C::GrayedInactive, &C::SetGrayedInactive).Default(true);
    b.Prop("Layout", &C::Layout, &C::SetLayout).Default(blGlyphLeft);
    b.Prop("Margin", &C::Margin, &C::SetMargin).Default(-1);
    b.Prop("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs).Default(1);
    PublishParentFont(b);
    PublishParentShowHint(b);
    PublishShowHint(b);
    b.Prop("Spacing", &C::Spacing, &C::SetSpacing).Default(4);
    PublishVisible(b);
    PublishOnClick(b);
    PublishOnDblClick(b);
    PublishOnMouseDown(b);
    PublishOnMouseMove(b);
    PublishOnMouseUp(b);
    PublishOnMouseEnter(b);
    PublishOnMouseLeave(b);
  }
public:
  explicit TfrSpeedButton(TComponent* AOwner);
  ~TfrSpeedButton() override;
  void Dispatch(TMessage& Message) override;
  void Loaded() override;

  // ---- published
  TBitmap* Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(TBitmap* Value);
  bool GrayedInactive() const { return FGrayedInactive; }
  void SetGrayedInactive(bool Value);
  int NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(int Value);

  // ---- state
  TfrButtonState State() const { return static_cast<TfrButtonState>(StateIndex()); }
  // The state the last paint drew (grayed while flat and away from the mouse).
  TfrButtonState PaintedState() const { return FPaintedState; }
  frctrls::TButtonGlyph* ButtonGlyph() const { return FGlyph.get(); }

protected:
  void Paint() override;
  // The mouse-inside mark follows the cursor after a release.
  void PressEnded() override;

private:
  void GlyphChanged(TObject* Sender);
  void DrawInto(TCanvas* Canvas);

  std::unique_ptr<frctrls::TButtonGlyph> FGlyph;
  bool FGrayedInactive = true;
  TfrButtonState FPaintedState = fbsUp;
};

// A tool-bar button: a flat speed button aligned left.
class TfrTBButton : public TfrSpeedButton {
  KELM_CLASS(TfrTBButton, TfrSpeedButton)
  template <class B> static void Published(B& b) {
    b.Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alLeft);
    b.Prop("Flat", &TfrSpeedButton::Flat, &TfrSpeedButton::SetFlat).Default(true);
  }
public:
  explicit TfrTBButton(TComponent* AOwner);
  void SetParent(TWinControl* AParent) override;
};

// A gap between tool-bar buttons, with an etched line across it.
class TfrTBSeparator : public TGraphicControl {
  KELM_CLASS(TfrTBSeparator, TGraphicControl)
  template <class B> static void Published(B& b) {
    using C = TfrTBSeparator;
    b.Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alLeft);
    b.Prop("DrawBevel", &C::DrawBevel, &C::SetDrawBevel).Default(true);
  }
public:
  explicit TfrTBSeparator(TComponent* AOwner);
  void SetParent(TWinControl* AParent) override;
  bool DrawBevel() const { return FDrawBevel; }
  void SetDrawBevel(bool Value);

protected:
  void Paint() override;

private:
  bool FDrawBevel = true;
};

// Tool-bar pieces stack from the top on a panel whose own parent is aligned left or right
// (a vertical tool bar) and run from the left otherwise.
TAlign ToolbarAlignFor(TWinControl* Panel);

// Under "Software\Vizerav Report", section "Form\" + the window's class name.
void SaveFormPlacement(TCustomForm* Form);
void RestoreFormPlacement(TCustomForm* Form);
