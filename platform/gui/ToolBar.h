/*
 * Two kinds of container control arrange their children here by overriding AlignControls, so
 * positions come from each bar's own layout. A tool bar keeps its children in an ordered vector,
 * and a tool button works out its bar and its index on request instead of storing them. A cool bar
 * owns a collection of bands; a band holds settings and points to one window control, while the
 * computed rectangles stay in the bar. Changes travel upward: friendship lets buttons, bands and
 * the band collection reach the protected ButtonsChanged and BandsChanged of their bar. The static
 * Published templates list the properties with their defaults, which repeat the member
 * initializers.
 */
#pragma once
// Tool bars with their buttons, and cool bars with their bands.
// Declares TToolButton, TToolBar, TCoolBand, TCoolBands and TCoolBar.
#include "core/Classes.h"
#include "gui/Controls.h"
#include "gui/ImgList.h"
#include "gui/Messages.h"

#include <memory>
#include <vector>

// Only pointers to these types appear in this header, so forward declarations are enough. Code
// that uses their members must include the headers that define them.
class TPopupMenu;
class TMenuItem;
class TCustomAction;
// TToolButton refers to its bar before TToolBar is defined below, and the bar in turn returns
// buttons.
class TToolBar;

// ================================================================ tool bars

KELM_ENUM(TToolButtonStyle, tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider)
KELM_ENUM(TEdgeBorder, ebLeft, ebTop, ebRight, ebBottom)
KELM_SET(TEdgeBorders, TEdgeBorder)
KELM_ENUM(TEdgeStyle, esNone, esRaised, esLowered)

// A button of a tool bar. A check button (tbsCheck) stays down when clicked; in a Grouped run
// of check buttons one is down at a time (none with AllowAllUp). A drop-down button
// (tbsDropDown) shows its DropdownMenu from the arrow at its right and runs Click from the
// rest; a plain button with a DropdownMenu shows the menu when pressed. Bound to an action, it
// follows the action's Caption, Enabled, Hint, Visible, Checked (Down) and ImageIndex.
class TToolButton : public TGraphicControl {
  KELM_CLASS(TToolButton, TGraphicControl)
  template <class B> static void Published(B& b) {
    PublishAction(b);
    // The defaults in this list repeat the initializers of the fields, for example -1 for
    // FImageIndex and tbsButton for FStyle. Change both places together, or the declared default
    // no longer describes a fresh button.
    b.Prop("AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(false);
    PublishAutoSize(b);
    PublishCaption(b);
    PublishDragCursor(b);
    PublishDragMode(b);
    b.Prop("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
    // TPopupMenu is an incomplete type in this header, so its class name is given as text. The
    // text must stay equal to the real class name, since the compiler does not check it.
    b.Prop("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu).Type("TPopupMenu");
    PublishEnabled(b);
    b.Prop("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
    b.Prop("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
    b.Prop("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false);
    b.Prop("Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(false);
    PublishParentShowHint(b);
    PublishPopupMenu(b);
    PublishShowHint(b);
    b.Prop("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
    PublishVisible(b);
    b.Prop("Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(false);
    PublishOnClick(b);
    PublishOnContextPopup(b);
    PublishOnDragDrop(b);
    PublishOnDragOver(b);
    PublishOnEndDrag(b);
    PublishOnMouseDown(b);
    PublishOnMouseMove(b);
    PublishOnMouseUp(b);
    PublishOnStartDrag(b);
  }
public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;

  // The button has no field for its bar or its index, so both are looked up at each call. An index
  // kept by a caller can go stale as soon as buttons are added, removed or moved.
  TToolBar* ToolBar() const;
  int Index() const;
  bool AllowAllUp() const { return FAllowAllUp; }
  // Only stores the flag. Buttons that are already down stay as they are and no repaint is asked
  // for.
  void SetAllowAllUp(bool v) { FAllowAllUp = v; }
  bool Down() const { return FDown; }
  void SetDown(bool v);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* v);
  bool Grouped() const { return FGrouped; }
  // Like SetAllowAllUp this only stores the flag, so joining a run of check buttons does not by
  // itself release another button that is down.
  void SetGrouped(bool v) { FGrouped = v; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v);
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool v);
  bool Marked() const { return FMarked; }
  void SetMarked(bool v);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle v);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool v);
  // The width of the arrow part of a drop-down button.
  static constexpr int DropDownWidth = 14;
  // Shows the drop-down menu under the button; true when there was one to show.
  bool CheckMenuDropdown();
  // Covers both styles that stand for a gap instead of a clickable button, so code that leaves out
  // separators needs one test. A further gap style would have to be added here.
  bool IsSeparator() const { return FStyle == tbsSeparator || FStyle == tbsDivider; }

  void Click() override;
  void Dispatch(TMessage& Message) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetParent(TWinControl* AParent) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Reads the button's side of an action property, and SetActionClientValue writes it. The two
  // must agree on which properties they handle and on the mapping, notably the action's Checked to
  // the button's Down.
  bool ActionClientValue(TActionLinkProp Prop, Variant& Value) const override;
  void SetActionClientValue(TActionLinkProp Prop, const Variant& Value) override;
  // FDropdownMenu is a raw pointer to a component the button does not own, so it must not outlive
  // the menu. This override is where the button hears that another component is going away.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // No list of group members exists; a group follows from the Grouped flags and the order of the
  // buttons on the bar. Moving a button can therefore change which buttons belong together.
  void UpdateGroup();
  // Needs only X because the arrow part is a vertical strip at the right. In a button 37 wide the
  // strip starts at 37 - DropDownWidth = 23, so X = 30 lies in it and X = 10 does not.
  bool InArrow(int X) const;
  // ---- painting steps
  void PaintSeparator(HDC DC, const TRect& R, bool Flat);
  // The face and the arrow are separate rectangles handed in by the caller, so a drop-down button
  // can show its main part pressed without its arrow part.
  void PaintFace(HDC DC, const TRect& Face, bool Flat, bool Pressed);
  void PaintDropDownArrow(HDC DC, const TRect& Arrow, bool Flat);
  void PaintImageAndCaption(HDC DC, const TRect& Face, bool Sunk);
  // Gives two answers: the list to draw from, and through DrawDisabled whether the image still has
  // to be given a disabled look while drawing. A caller needs both, since the list alone does not
  // tell.
  TCustomImageList* ShownImages(bool& DrawDisabled) const;
  void PaintCaption(HDC DC, const TRect& TextRect, bool List);

  bool FAllowAllUp = false;
  bool FDown = false;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FGrouped = false;
  int FImageIndex = -1;
  bool FIndeterminate = false;
  bool FMarked = false;
  TToolButtonStyle FStyle = tbsButton;
  bool FWrap = false;
  // The four flags from here on are passing mouse and menu state. They are neither published nor
  // readable from outside, unlike the settings above.
  bool FHot = false;
  bool FPressed = false;   // the button is held down by the mouse
  // Held apart from FPressed because the mouse can leave the button while it is still held down.
  bool FPressInside = false;
  bool FMenuShowing = false;
};

// A window that parents its buttons and other controls and sets them out in rows. The buttons are
// graphic controls without a window of their own, so they are painted on the bar's surface.
class TToolBar : public TWinControl {
  KELM_CLASS(TToolBar, TWinControl)
  template <class B> static void Published(B& b) {
    PublishAutoSize(b);
    PublishBorderWidth(b);
    PublishAnchors(b);
    // Align and ParentColor have no field in this class, so no initializer here backs their
    // defaults. The constructor has to set alTop and false for the declared defaults to hold.
    PublishAlign(b).Default(alTop);
    b.Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
    b.Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
    b.Prop("Caption", &TToolBar::Caption, &TToolBar::SetCaption);
    PublishColor(b);
    PublishConstraints(b);
    PublishCtl3D(b);
    b.Prop("DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
    PublishDragCursor(b);
    PublishDragMode(b);
    b.Prop("EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders).Default(TEdgeBorders{ebTop});
    b.Prop("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner).Default(esRaised);
    b.Prop("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter).Default(esLowered);
    PublishEnabled(b);
    b.Prop("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
    PublishFont(b);
    b.Prop("HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
    b.Prop("Images", &TToolBar::Images, &TToolBar::SetImages);
    b.Prop("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0);
    b.Prop("List", &TToolBar::List, &TToolBar::SetList).Default(false);
    PublishParentFont(b);
    PublishParentShowHint(b);
    PublishPopupMenu(b);
    PublishParentColor(b).Default(false);
    b.Prop("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
    PublishShowHint(b);
    PublishTabOrder(b);
    PublishTabStop(b);
    b.Prop("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent).Default(false);
    PublishVisible(b);
    b.Prop("Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(true);
    PublishOnClick(b);
    PublishOnContextPopup(b);
    PublishOnDblClick(b);
    PublishOnDragDrop(b);
    PublishOnDragOver(b);
    PublishOnEndDrag(b);
    PublishOnEnter(b);
    PublishOnExit(b);
    PublishOnMouseDown(b);
    PublishOnMouseMove(b);
    PublishOnMouseUp(b);
    PublishOnResize(b);
    PublishOnStartDrag(b);
  }
public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;

  // The bar's tool buttons in their order; other controls on the bar (boxes, panels) are not
  // among them, so ButtonCount, Buttons and TToolButton::Index number the same set.
  int ButtonCount() const;
  TToolButton* Buttons(int Index) const;
  // Has no setter, as the count is a result and not a setting. It starts at 1, so a bar that has
  // not been laid out yet reports one row.
  int RowCount() const { return FRowCount; }

  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int v);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int v);
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  bool List() const { return FList; }
  void SetList(bool v);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool v);
  bool Wrapable() const { return FWrapable; }
  void SetWrapable(bool v);
  int Indent() const { return FIndent; }
  void SetIndent(int v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* v);
  TCustomImageList* DisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* v);
  TCustomImageList* HotImages() const { return FHotImages; }
  void SetHotImages(TCustomImageList* v);
  TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders v);
  TEdgeStyle EdgeInner() const { return FEdgeInner; }
  void SetEdgeInner(TEdgeStyle v);
  TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
  void SetEdgeOuter(TEdgeStyle v);
  void SetAutoSize(bool v) override;

  // The size every button of the bar takes (a drop-down button adds its arrow).
  TSize ButtonSize() const;

  void Dispatch(TMessage& Message) override;
  // Replaces the usual alignment of children by the bar's own placement. Rect is passed by
  // reference, so the caller sees what is left of it afterwards.
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
  // Gives buttons access to ButtonsChanged and to the bar's private fields. A change to those
  // fields can therefore affect TToolButton code as well.
  friend class TToolButton;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintWindow(HDC DC) override;
  void CreateParams(TCreateParams& Params) override;
  void ButtonsChanged();

private:
  void ImagesChanged(TObject* Sender);
  // Derives the order in FButtons from where the controls stand. Running it can renumber the
  // buttons, so indexes taken earlier no longer count.
  void SortButtonsByPosition();

  // A position in this vector is not a button index, because other controls are stored here too.
  // With a button, a box and a button in it, the second button is at position 2 but has Index 1.
  std::vector<TControl*> FButtons;  // the bar's controls in their order
  // These are the plain property values. Code that places or measures a button should ask
  // ButtonSize, and add the arrow for a drop-down button: a size 23 wide gives 23 + 14 = 37.
  int FButtonHeight = 22, FButtonWidth = 23;
  bool FFlat = false, FList = false, FShowCaptions = false, FWrapable = true, FTransparent = false;
  int FIndent = 0;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  // The bar owns this link, while the three image lists above are raw pointers to lists it does
  // not own.
  std::unique_ptr<TChangeLink> FImageLink;
  TEdgeBorders FEdgeBorders = {ebTop};
  // A lowered outer edge with a raised inner edge is the pair Windows calls an etched edge. With
  // FEdgeBorders holding just ebTop, it makes a single groove along the top of the bar.
  TEdgeStyle FEdgeInner = esRaised, FEdgeOuter = esLowered;
  int FRowCount = 1;
  bool FLaying = false;
};

// ================================================================ cool bar

class TCoolBar;

// A band of a cool bar: a row piece that holds one control, with a grip and a text before it.
class TCoolBand : public TCollectionItem {
  KELM_CLASS(TCoolBand, TCollectionItem)
  template <class B> static void Published(B& b) {
    b.Prop("Break", &TCoolBand::Break, &TCoolBand::SetBreak).Default(true);
    b.Prop("Control", &TCoolBand::Control, &TCoolBand::SetControl);
    b.Prop("FixedSize", &TCoolBand::FixedSize, &TCoolBand::SetFixedSize).Default(false);
    b.Prop("ImageIndex", &TCoolBand::ImageIndex, &TCoolBand::SetImageIndex).Default(-1);
    b.Prop("MinHeight", &TCoolBand::MinHeight, &TCoolBand::SetMinHeight).Default(25);
    b.Prop("MinWidth", &TCoolBand::MinWidth, &TCoolBand::SetMinWidth).Default(0);
    b.Prop("Text", &TCoolBand::Text, &TCoolBand::SetText);
    b.Prop("Visible", &TCoolBand::Visible, &TCoolBand::SetVisible).Default(true);
    b.Prop("Width", &TCoolBand::Width, &TCoolBand::SetWidth).Default(0);
  }
public:
  explicit TCoolBand(TCollection* Collection);
  ~TCoolBand() override;
  // Source may be of another class, so its type has to be checked before its fields are read. A
  // property added to Published needs to be handled here too if copies are to carry it.
  void Assign(TPersistent* Source) override;
  String DisplayName() const override;

  // A band takes only a TWinControl, a control with a window. A tool button cannot be placed in a
  // band directly; the tool bar that holds it can.
  TWinControl* Control() const { return FControl; }
  void SetControl(TWinControl* v);
  bool Break() const { return FBreak; }
  void SetBreak(bool v);
  bool FixedSize() const { return FFixedSize; }
  void SetFixedSize(bool v);
  int MinHeight() const { return FMinHeight; }
  void SetMinHeight(int v);
  int MinWidth() const { return FMinWidth; }
  void SetMinWidth(int v);
  const String& Text() const { return FText; }
  void SetText(const String& v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v);
  // The band stores no pointer to its bar. That pointer is kept once, in the TCoolBands collection
  // the band belongs to.
  TCoolBar* CoolBar() const;

private:
  // The bar can write a band's fields directly, for example FWidth, which bypasses the setter and
  // anything the setter would trigger.
  friend class TCoolBar;
  TWinControl* FControl = nullptr;
  bool FBreak = true;
  bool FFixedSize = false;
  int FMinHeight = 25;
  int FMinWidth = 0;
  String FText;
  bool FVisible = true;
  int FWidth = 0;
  int FImageIndex = -1;
};

// The typed collection of a cool bar's bands. It adds the way back to the bar, which the bands use
// to report changes.
class TCoolBands : public TOwnedCollection {
  KELM_CLASS(TCoolBands, TOwnedCollection)
public:
  explicit TCoolBands(TCoolBar* CoolBar);
  TCoolBand* Add() { return static_cast<TCoolBand*>(TCollection::Add()); }
  // The casts here and in Add are unchecked. They hold only while the collection creates nothing
  // but TCoolBand items, which the constructor has to arrange through the item class it passes on.
  TCoolBand* Items(int Index) const { return static_cast<TCoolBand*>(TCollection::Items(Index)); }
  // Accepts any TControl although a band's control is a TWinControl, so a caller can ask about any
  // child without casting first.
  TCoolBand* FindBand(TControl* AControl) const;
  TCoolBar* CoolBar() const { return FCoolBar; }

protected:
  void Update(TCollectionItem* Item) override;

private:
  // Not owned. The bar owns this collection through FBands, so the pointer is good for as long as
  // the bar keeps it.
  TCoolBar* FCoolBar;
};

// Bands in rows; each band places its control beside its grip and text.
class TCoolBar : public TWinControl {
  KELM_CLASS(TCoolBar, TWinControl)
  template <class B> static void Published(B& b) {
    PublishAutoSize(b);
    PublishAnchors(b);
    PublishAlign(b).Default(alTop);
    b.Prop("BandBorderStyle", &TCoolBar::BandBorderStyle, &TCoolBar::SetBandBorderStyle).Default(bsSingle);
    b.Prop("Bands", &TCoolBar::Bands, &TCoolBar::SetBands);
    PublishBorderWidth(b);
    PublishColor(b);
    PublishConstraints(b);
    PublishCtl3D(b);
    PublishDragCursor(b);
    PublishDragMode(b);
    b.Prop("EdgeBorders", &TCoolBar::EdgeBorders, &TCoolBar::SetEdgeBorders)
        .Default(TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom});
    PublishEnabled(b);
    b.Prop("FixedOrder", &TCoolBar::FixedOrder, &TCoolBar::SetFixedOrder).Default(false);
    b.Prop("FixedSize", &TCoolBar::FixedSize, &TCoolBar::SetFixedSize).Default(false);
    PublishFont(b);
    b.Prop("Images", &TCoolBar::Images, &TCoolBar::SetImages);
    PublishParentFont(b);
    PublishParentShowHint(b);
    PublishPopupMenu(b);
    PublishShowHint(b);
    PublishParentColor(b).Default(false);
    b.Prop("ShowText", &TCoolBar::ShowText, &TCoolBar::SetShowText).Default(true);
    PublishVisible(b);
    PublishOnClick(b);
    PublishOnContextPopup(b);
    PublishOnDblClick(b);
    PublishOnDragDrop(b);
    PublishOnDragOver(b);
    PublishOnEndDrag(b);
    PublishOnMouseDown(b);
    PublishOnMouseMove(b);
    PublishOnMouseUp(b);
    PublishOnResize(b);
    PublishOnStartDrag(b);
  }
public:
  explicit TCoolBar(TComponent* AOwner);
  ~TCoolBar() override;

  TCoolBands* Bands() const { return FBands.get(); }
  // Assigns into the collection the bar already has and does not take over v. FBands itself is
  // never replaced here, so a pointer obtained from Bands stays valid.
  void SetBands(TCoolBands* v) { FBands->Assign(v); }
  bool FixedOrder() const { return FFixedOrder; }
  // Only stores the flag and starts no layout, and so does SetFixedSize. The bar's FixedSize is
  // separate from the FixedSize of a single band, and setting one leaves the other unchanged.
  void SetFixedOrder(bool v) { FFixedOrder = v; }
  bool FixedSize() const { return FFixedSize; }
  void SetFixedSize(bool v) { FFixedSize = v; }
  bool ShowText() const { return FShowText; }
  void SetShowText(bool v);
  TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders v);
  TBorderStyle BandBorderStyle() const { return FBandBorderStyle; }
  void SetBandBorderStyle(TBorderStyle v);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* v);
  void SetAutoSize(bool v) override;
  // The rectangle of a band in client coordinates (empty when hidden).
  TRect BandRect(int Index) const;

  void Dispatch(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

protected:
  friend class TCoolBand;
  friend class TCoolBands;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintWindow(HDC DC) override;
  void BandsChanged();

private:
  // Asked per band, because the space before the control depends on the band's own text and not
  // just on the bar.
  int GripWidth(const TCoolBand* Band) const;
  // Members are destroyed in reverse order, so unless the destructor resets it sooner, FBands goes
  // after FBandRects. Code that runs while bands are being destroyed must not count on the
  // rectangles then.
  std::unique_ptr<TCoolBands> FBands;
  // Layout results, kept apart from the bands, which hold settings only. They describe the last
  // layout, so they are out of date between a change to a band and the next layout.
  std::vector<TRect> FBandRects;
  bool FFixedOrder = false, FFixedSize = false, FShowText = true;
  TEdgeBorders FEdgeBorders = {ebLeft, ebTop, ebRight, ebBottom};
  TBorderStyle FBandBorderStyle = bsSingle;
  TCustomImageList* FImages = nullptr;
  bool FLaying = false;
};
