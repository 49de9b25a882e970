/*
 * Draws simple controls, lays out panels and radio buttons, and scrolls or resizes neighbouring
 * controls. The Published templates hand a builder the property names with getter, setter and
 * often a default; where the property is stored in these classes, that default repeats the field
 * initialiser, so the two must change together. Setters that take an object pass it to Assign on
 * the object already held, so the caller keeps its own. Panel and radio group state sits in the
 * TCustom classes, which publish nothing here and leave that to TPanel and TRadioGroup. TScrollBox
 * and its two TControlScrollBar objects are friends and reach into one another's state.
 */
#pragma once
// Panels, bevels, shapes, pictures, paint boxes, splitters, radio groups and scroll boxes.
// Declares TShape, TPaintBox, TImage, TBevel, TCustomPanel, TPanel, TSplitter, TCustomRadioGroup,
// TRadioGroup, TControlScrollBar and TScrollBox.
#include "gui/Controls.h"
#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "gui/StdCtrls.h"

#include <memory>
#include <vector>

// Declared by name because TScrollBox holds it through a pointer. The full type is needed wherever
// that pointer is destroyed.
class TWindowScrollBars;

KELM_ENUM(TShapeType, stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)
KELM_ENUM(TBevelStyle, bsLowered, bsRaised)
KELM_ENUM(TBevelShape, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)
KELM_ENUM(TResizeStyle, rsNone, rsLine, rsUpdate, rsPattern)
using TPanelBevel = TBevelCut;
using TBevelWidth = int;

// NewSize and Accept are references, so a handler can write another size or a refusal back to the
// splitter that raised the event.
KELM_EVENT(TCanResizeSplitterEvent, void(TObject* Sender, int& NewSize, bool& Accept));

// ================================================================ TShape

class TShape : public TGraphicControl {
  KELM_CLASS(TShape, TGraphicControl)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishMouseEvents(b);
    b.Prop("Brush", &TShape::Brush, &TShape::SetBrush);
    b.Prop("Pen", &TShape::Pen, &TShape::SetPen);
    // The default must equal the initialiser of FShape, since a new shape starts from the field
    // and not from this line.
    b.Prop("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
  }
public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TBrush* Brush() const { return FBrush.get(); }
  // The pointer v is not kept. The owned brush takes over its settings through Assign, so pointers
  // got earlier from Brush() stay valid.
  void SetBrush(TBrush* v) { FBrush->Assign(v); }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* v) { FPen->Assign(v); }
  TShapeType Shape() const { return FShape; }
  // Not inline, unlike the brush and pen setters, which only forward to the objects they own.
  void SetShape(TShapeType v);

protected:
  void Paint() override;

private:
  // Ignores its argument: whichever object reports a change, the whole control is invalidated and
  // painted again later.
  void StyleChanged(TObject*) { Invalidate(); }
  // Brush and pen belong to the shape and go away with it, so callers of Brush() and Pen() must
  // neither delete the result nor keep it longer than the shape.
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  TShapeType FShape = stRectangle;
};

// ================================================================ TPaintBox

// A surface the window draws on in OnPaint.
class TPaintBox : public TGraphicControl {
  KELM_CLASS(TPaintBox, TGraphicControl)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishColors(b);
    PublishMouseEvents(b);
    // The event is a public field without accessors, so the same member pointer serves for reading
    // and for writing.
    b.Prop("OnPaint", &TPaintBox::OnPaint, &TPaintBox::OnPaint);
  }
public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
};

// ================================================================ TImage

class TImage : public TGraphicControl {
  KELM_CLASS(TImage, TGraphicControl)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishMouseEvents(b);
    // AutoSize has no field in this class: the getter is inherited, while the setter is overridden
    // below.
    b.Prop("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
    b.Prop("Center", &TImage::Center, &TImage::SetCenter).Default(false);
    b.Prop("IncrementalDisplay", &TImage::IncrementalDisplay, &TImage::SetIncrementalDisplay).Default(false);
    // No default is given here, as the value is an object and not a plain setting that could be
    // compared with a constant.
    b.Prop("Picture", &TImage::Picture, &TImage::SetPicture);
    b.Prop("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
    b.Prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
    b.Prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
    b.Prop("OnProgress", &TImage::OnProgress, &TImage::OnProgress);
  }
public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() const { return FPicture.get(); }
  // Copies into the owned picture, so FPicture itself is not replaced and a pointer from Picture()
  // still refers to the shown picture afterwards.
  void SetPicture(TPicture* v) { FPicture->Assign(v); }
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v);
  // With Stretch: keeps the picture's aspect; without: shrinks only pictures too large.
  bool Proportional() const { return FProportional; }
  void SetProportional(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool IncrementalDisplay() const { return FIncrementalDisplay; }
  // Stores the flag and nothing more; a change does not repaint the control by itself.
  void SetIncrementalDisplay(bool v) { FIncrementalDisplay = v; }
  void SetAutoSize(bool v) override;
  // A canvas on the picture: an empty picture becomes a bitmap of the control's size;
  // EInvalidOperation "Can only modify an image if it contains a bitmap" for other pictures.
  TCanvas* ImageCanvas();
  // Where the picture is drawn within the control.
  TRect DestRect() const;

  // The picture's drawing moved on: a paint found it drawn otherwise than the paint before
  // (a metafile whose worker's image came back drawn in part names itself: Picture's
  // graphic's DrawError). A window shows the reason from here; it is never left to a poll.
  TNotifyEvent OnProgress;

protected:
  void Paint() override;
  // Both sizes are references, so the override can answer with the size it wants as well as with
  // its yes or no.
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;

private:
  void PictureChanged(TObject*);
  // Owned by the control and released with it.
  std::unique_ptr<TPicture> FPicture;
  // These start false to match the defaults published above. They can be combined, as Proportional
  // means something different with and without Stretch.
  bool FCenter = false, FStretch = false, FProportional = false, FTransparent = false;
  bool FIncrementalDisplay = false;
  bool FDrawing = false;
  String FDrawError;  // what the last paint found of the picture's drawings
};

// ================================================================ TBevel

class TBevel : public TGraphicControl {
  KELM_CLASS(TBevel, TGraphicControl)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    // Shape and Style are independent: one picks which edges or lines are drawn, the other whether
    // they look sunken or raised.
    b.Prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
    b.Prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
  }
public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle v);

protected:
  void Paint() override;

private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

// ================================================================ TPanel

class TCustomPanel : public TCustomControl {
  // Has accessors for the panel settings but no Published list, so a derived class can choose
  // which of them to publish.
  KELM_CLASS(TCustomPanel, TCustomControl)
public:
  explicit TCustomPanel(TComponent* AOwner);

  TAlignment Alignment() const { return FAlignment; }
  // Alignment and the bevel and border setters are defined out of line, while FullRepaint and
  // Locked below merely store a flag.
  void SetAlignment(TAlignment v);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel v);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel v);
  TBevelWidth BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth v);
  // The band between the bevels, in the panel's colour (the panel's own, not the window's).
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int v);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  bool FullRepaint() const { return FFullRepaint; }
  // Takes effect when the flag is next read; setting it causes no repaint at this point.
  void SetFullRepaint(bool v) { FFullRepaint = v; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool v) { FLocked = v; }

  // Rect is changed in place, so the caller's rectangle is the result. Bevels and border take room
  // from the area in which child controls are aligned.
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void CreateParams(TCreateParams& Params) override;

private:
  // A new panel has centred text and a single raised outer bevel one unit wide, with no inner
  // bevel, border band or window border.
  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  TBevelWidth FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FLocked = false;
};

// Adds no state or behaviour to TCustomPanel, only the published list and a constructor that
// forwards the owner.
class TPanel : public TCustomPanel {
  KELM_CLASS(TPanel, TCustomPanel)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishColors(b);
    // The call returns the property entry, which lets the panel state its own default for
    // ParentColor.
    PublishParentColor(b).Default(false);
    PublishCaption(b);
    PublishMouseEvents(b);
    PublishWindowed(b);
    PublishResizeEvents(b);
    b.Prop("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
    b.Prop("AutoSize", &TPanel::AutoSize, &TPanel::SetAutoSize).Default(false);
    b.Prop("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
    b.Prop("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
    b.Prop("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
    b.Prop("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).Default(bsNone);
    b.Prop("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0);
    b.Prop("FullRepaint", &TPanel::FullRepaint, &TPanel::SetFullRepaint).Default(true);
    b.Prop("Locked", &TPanel::Locked, &TPanel::SetLocked).Default(false);
  }
public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// ================================================================ TSplitter

// Resizes the control aligned beside it (on its left for alLeft, above for alTop ...) when
// dragged; the other side keeps at least MinSize.
class TSplitter : public TGraphicControl {
  KELM_CLASS(TSplitter, TGraphicControl)
  template <class B> static void Published(B& b) {
    // Uses the accessors of TControl directly, so Align keeps its usual meaning and only the
    // default, alLeft, is stated for splitters.
    b.Prop("Align", &TControl::Align, &TControl::SetAlign).Default(alLeft);
    PublishColor(b);
    PublishParentColor(b);
    PublishConstraints(b);
    // The sideways cursor belongs with the alLeft default above: a splitter aligned left is
    // dragged horizontally. If one default changes, look at the other.
    PublishCursor(b).Default(crHSplit);
    b.Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    b.Prop("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(true);
    b.Prop("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
    b.Prop("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
    b.Prop("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern);
    b.Prop("OnCanResize", &TSplitter::OnCanResize, &TSplitter::OnCanResize);
    b.Prop("OnMoved", &TSplitter::OnMoved, &TSplitter::OnMoved);
  }
public:
  explicit TSplitter(TComponent* AOwner);
  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool v) { FAutoSnap = v; }
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool v);
  int MinSize() const { return FMinSize; }
  // Keeps FMinSize at 1 or more: 0 and -5 both become 1, while 30 is stored as it is. A resized
  // control therefore has a lower limit that is not zero.
  void SetMinSize(int v) { FMinSize = v < 1 ? 1 : v; }
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  // Only stores the style, so nothing is redrawn at the moment it changes.
  void SetResizeStyle(TResizeStyle v) { FResizeStyle = v; }
  // The control the splitter resizes, found beside it when a drag starts.
  TControl* FindControl() const;

  // Being public fields, both events can be assigned directly by code as well as through the
  // published list.
  TCanResizeSplitterEvent OnCanResize;
  TNotifyEvent OnMoved;

protected:
  void Paint() override;
  // The three mouse handlers make up one drag and share the private fields below, so a change to
  // one must keep the start values, the latest size and the control in step for the others.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  // Works out a size for a mouse position without changing the splitter, as it is const. Setting a
  // size is left to ApplySize.
  int NewSizeAt(TPoint ParentPoint) const;
  void ApplySize(int Size);
  bool FAutoSnap = true;
  bool FBeveled = false;
  int FMinSize = 30;
  TResizeStyle FResizeStyle = rsPattern;
  // A plain pointer to a control that the splitter does not own, so the splitter must not delete
  // it.
  TControl* FControl = nullptr;  // during a drag
  // The parent's coordinates stay put while the splitter moves; its own coordinates would shift
  // along with it and spoil the distance dragged.
  TPoint FDownPos;               // parent coordinates
  int FStartSize = 0;
  int FMaxSize = 0;
  int FNewSize = 0;
};

// ================================================================ TRadioGroup

class TCustomRadioGroup : public TCustomGroupBox {
  KELM_CLASS(TCustomRadioGroup, TCustomGroupBox)
public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;

  TStrings* Items() const { return FItems.get(); }
  // Copies the lines into the owned list. The list object stays the same, so a pointer from
  // Items() remains good.
  void SetItems(TStrings* v) { FItems->Assign(v); }
  // -1 for none. Choosing an item (also from code) runs OnClick.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int v);
  int Columns() const { return FColumns; }
  void SetColumns(int v);
  // Counts the buttons that exist at the moment, not the lines in Items. The two are separate
  // containers, and UpdateButtons is there to match them.
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  TRadioButton* Buttons(int Index) const;

  void Dispatch(TMessage& Message) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
  void Loaded() override;
  // Allows the change here. It is virtual, so a derived group can answer false.
  virtual bool CanModify() { return true; }

private:
  void ItemsChanged(TObject*);
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClick(TObject* Sender);
  std::unique_ptr<TStringList> FItems;
  // Plain pointers: clearing or destroying this vector does not delete the buttons.
  std::vector<TRadioButton*> FButtons;
  // Starts at -1, meaning that no item is chosen, in step with the published default.
  int FItemIndex = -1;
  int FColumns = 1;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  KELM_CLASS(TRadioGroup, TCustomRadioGroup)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishColors(b);
    PublishCaption(b);
    PublishMouseEvents(b);
    PublishWindowed(b);
    // Items stands before ItemIndex, so code that applies the properties in this order has the
    // lines in place before an index picks one of them.
    b.Prop("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1);
    b.Prop("Items", &TRadioGroup::Items, &TRadioGroup::SetItems);
    b.Prop("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1);
  }
public:
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};

// ================================================================ TScrollBox

// One scroll bar of a scroll box: the range is the extent of the children (or set), the
// position is how far the children are moved.
class TControlScrollBar : public TPersistent {
  KELM_CLASS(TControlScrollBar, TPersistent)
  template <class B> static void Published(B& b) {
    b.Prop("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement).Default(8);
    b.Prop("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin).Default(0);
    b.Prop("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition).Default(0);
    b.Prop("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange).Default(0);
    b.Prop("Tracking", &TControlScrollBar::Tracking, &TControlScrollBar::SetTracking).Default(false);
    b.Prop("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible).Default(true);
  }
public:
  // With both arguments left out this is a vertical bar that belongs to no control, so code using
  // FControl has to allow for null.
  TControlScrollBar(TScrollingWinControl* Control = nullptr, bool Horizontal = false)
      : FControl(Control), FHorizontal(Horizontal) {}
  void Assign(TPersistent* Source) override;
  int Increment() const { return FIncrement; }
  // Zero and negative steps fall back to 8, the default: -3 becomes 8, 20 stays 20. The increment
  // is thus positive at all times.
  void SetIncrement(int v) { FIncrement = v > 0 ? v : 8; }
  int Margin() const { return FMargin; }
  // Stores the value unchecked, so a negative margin is kept as given.
  void SetMargin(int v) { FMargin = v; }
  int Position() const { return FPosition; }
  void SetPosition(int v);
  int Range() const { return FRange; }
  void SetRange(int v);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool v) { FTracking = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  // Tells whether the bar is shown now, while Visible() is the setting. They can differ: a new bar
  // has Visible true and FShown false.
  bool IsScrollBarVisible() const { return FShown; }
  TScrollBarKind Kind() const { return FHorizontal ? sbHorizontal : sbVertical; }

private:
  // Lets the box read and write the private fields directly, without passing through the setters.
  friend class TScrollBox;
  // Not owned: the bar points back to its control, and the control may hold the bar.
  TScrollingWinControl* FControl;
  bool FHorizontal;
  int FIncrement = 8, FMargin = 0, FPosition = 0, FRange = 0;
  bool FTracking = false, FVisible = true;
  bool FShown = false;
  bool FRangeSet = false;
};

class TScrollBox : public TScrollingWinControl {
  KELM_CLASS(TScrollBox, TScrollingWinControl)
  template <class B> static void Published(B& b) {
    PublishPlacement(b);
    PublishColors(b);
    PublishMouseEvents(b);
    PublishWindowed(b);
    PublishResizeEvents(b);
    b.Prop("AutoScroll", &TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll).Default(true);
    // Scroll boxes start with a single border, whereas panels start with none.
    b.Prop("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle).Default(bsSingle);
    b.Prop("HorzScrollBar", &TScrollBox::HorzScrollBar, &TScrollBox::SetHorzScrollBar);
    b.Prop("VertScrollBar", &TScrollBox::VertScrollBar, &TScrollBox::SetVertScrollBar);
  }
public:
  explicit TScrollBox(TComponent* AOwner);
  ~TScrollBox() override;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  TControlScrollBar* HorzScrollBar() const { return FHorz.get(); }
  // Copies the settings of v into the box's own bar. The bar object is not exchanged, so its link
  // back to the box is not replaced by this call.
  void SetHorzScrollBar(TControlScrollBar* v) { FHorz->Assign(v); }
  TControlScrollBar* VertScrollBar() const { return FVert.get(); }
  void SetVertScrollBar(TControlScrollBar* v) { FVert->Assign(v); }
  // Scrolls so that the child is fully visible.
  void ScrollInView(TControl* AControl);
  // Recomputes the ranges from the children and shows or hides the bars.
  void UpdateScrollBars();
  // Lets callers that hold a base class pointer learn that this control handles the wheel itself.
  bool ScrollsItselfByWheel() const override { return true; }

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

private:
  // The other half of the mutual friendship: a bar can call the private scrolling methods of its
  // box.
  friend class TControlScrollBar;
  // Horizontal selects the bar, so one method serves both directions; the same holds for DoScroll.
  void ScrollTo(bool Horizontal, int Pos);
  void DoScroll(bool Horizontal, int Code, int Pos);
  TBorderStyle FBorderStyle = bsSingle;
  // Both bars live as long as the box, and pointers from HorzScrollBar() and VertScrollBar() must
  // not outlive it.
  std::unique_ptr<TControlScrollBar> FHorz, FVert;
  // The type is only declared in this header, so the destructor of TScrollBox has to be defined
  // where TWindowScrollBars is complete.
  std::unique_ptr<TWindowScrollBars> FBars;
  bool FUpdating = false;
};
