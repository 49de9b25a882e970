#pragma once
// The base of the report object tree: TfrxComponent (parent and children, a name unique within
// the report, bounds, a font children may inherit, visibility, design restrictions and
// streaming to and from .fr3), TfrxReportComponent (what every printable object has),
// TfrxDialogComponent and TfrxDialogControl (objects that stand for components and controls
// of the program on dialog pages).
//
// The rest of the report unit has a header per concern: frxView.h (views), frxBands.h
// (bands), frxPages.h (pages), frxDBSet.h (data sets and a report's data-set list),
// frxOptions.h (the report's options), frxStyles.h (frames and styles), frxReport.h (the
// report); frxClass.h includes them all.
#include "core/Classes.h"
#include "core/Component.h"
#include "core/Exceptions.h"
#include "gui/Graphics.h"
#include "report/common/frxUtils.h"

#include <cstdint>
#include <memory>
#include <vector>

class TControl;
class TForm;
class TfrxDrawnProperties;
class TWinControl;
class TfrxPage;
class TfrxReport;

// A report definition that cannot be read.
KELM_EXCEPTION(EfrxFormatError, Exception);

KELM_ENUM(TfrxRestriction, rfDontModify, rfDontSize, rfDontMove, rfDontDelete)
KELM_SET(TfrxRestrictions, TfrxRestriction)

// The character set fonts of new report objects, highlights, pictures and styles take; 1 (the
// platform's default character set) at start.
extern TFontCharset DefaultCharset;

// Where a view places itself inside its parent (ArrangeAlignedChildren).
KELM_ENUM(TfrxAlign, baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient)

// ================================================================ the object tree

// Bounds kept around a print pass.
struct TfrxBounds {
  Extended Left = 0, Top = 0, Width = 0, Height = 0;
};

// A node of a report: parent and children, bounds in pixels, a font children may inherit,
// a name unique within its report.
//
// Created with a report object as owner, it becomes that object's child and is owned by the
// nearest report above it; created with any other owner it has no parent. Descendants publish
// the bounds, font and visibility that suit them; the base publishes nothing of its own.
class TfrxXMLItem;
class TfrxXMLSerializer;
struct TXmlBinary;  // core/XmlTree.h
using TXmlBinaries = std::vector<TXmlBinary>;
class TfrxComponent : public TComponent {
  KELM_CLASS(TfrxComponent, TComponent)
public:
  explicit TfrxComponent(TComponent* AOwner);
  ~TfrxComponent() override;
  // Report objects are made and freed by the thousand each time a report is read or cleared.
  // The block of a freed object is kept (up to a bound) for the next object of its size rather
  // than handed back to the heap, so reading a report over the one it replaces reuses the
  // blocks the old one leaves, whatever else the program has allocated meanwhile.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Block, std::size_t Size) noexcept;
  // The designer's constructor: the object is designing from its first moment. Flags are the
  // designer's insertion flags, unused here.
  static TfrxComponent* CreateForDesign(TClass Class, TComponent* AOwner, int Flags = 0);

  // ---- the tree
  TfrxComponent* Parent() const { return FParent; }
  // Moves the object to the end of the new parent's Objects; a child that inherits its font
  // takes the new parent's.
  virtual void SetParent(TfrxComponent* Value);
  int ObjectCount() const { return static_cast<int>(FObjects.size()); }
  TfrxComponent* Objects(int Index) const;
  // Every object below this one, depth first, each before its own children; rebuilt on each
  // call.
  const std::vector<TfrxComponent*>& AllObjects() const;
  // The engine's temporary and split bands list objects whose parent stays what it was: the
  // list is replaced as given, and given back (nothing freed) by UnlistObjects.
  void ListObjects(std::vector<TfrxComponent*> Objects) {
    FObjects = std::move(Objects);
    LayoutChanged();
  }
  std::vector<TfrxComponent*> UnlistObjects() {
    std::vector<TfrxComponent*> list;
    list.swap(FObjects);
    LayoutChanged();
    return list;
  }
  // This object or the nearest page above it; nullptr when there is none.
  TfrxPage* Page() const;
  // This object or the nearest report above it; nullptr when there is none.
  TfrxReport* FindParentReport() const;
  // The first object below this one (at any depth) of that name, ASCII case ignored.
  virtual TfrxComponent* FindObject(const String& AName) const;

  // ---- bounds, in pixels; while designing, Restrictions hold the setters back
  Extended Left() const { return FLeft; }
  virtual void SetLeft(Extended Value);
  Extended Top() const { return FTop; }
  virtual void SetTop(Extended Value);
  Extended Width() const { return FWidth; }
  virtual void SetWidth(Extended Value);
  Extended Height() const { return FHeight; }
  virtual void SetHeight(Extended Value);
  void SetBounds(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight);
  // Left and Top summed up the parents; a dialog page's objects count from the page.
  Extended AbsLeft() const;
  Extended AbsTop() const;

  // ---- changes of the layout
  // One counter for every report object of the program moves on with each change of an
  // object's bounds, parent, children or of what else decides where it is drawn (a band's
  // direction, a page's band order); the changed object keeps the value the counter moved to,
  // as does a new object. Setters that store an equal value change nothing. Whoever lays
  // objects out remembers the counter: the same value later means nothing changed anywhere,
  // and objects with a larger value are the ones that changed. Report objects are used on one
  // thread only.
  static std::uint64_t LayoutRevision() { return FLayoutRevision; }
  std::uint64_t LayoutChangedAt() const { return FLayoutChangedAt; }
  // Marks the object changed; every path that moves, sizes or re-parents it ends here.
  void LayoutChanged() { FLayoutChangedAt = ++FLayoutRevision; }

  // ---- font and visibility
  TFont* Font() const { return &FFont; }
  // Copies the font; the object stops inheriting.
  virtual void SetFont(TFont* Value);
  bool ParentFont() const { return FParentFont; }
  // True takes the parent's font first.
  virtual void SetParentFont(bool Value);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value) { FVisible = Value; }
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  TfrxRestrictions Restrictions() const { return FRestrictions; }
  void SetRestrictions(TfrxRestrictions Value) { FRestrictions = Value; }
  // Runs on every change of Font: this object stops inheriting, inheriting children follow.
  virtual void PropagateFont();

  // ---- state
  // Set for the objects the designer edits; the bounds setters honour Restrictions only then.
  bool IsDesigning() const { return FIsDesigning; }
  void SetIsDesigning(bool Value) { FIsDesigning = Value; }
  // Set while the serializer applies attributes to the object.
  bool IsLoading() const { return FIsLoading; }
  void SetIsLoading(bool Value) { FIsLoading = Value; }
  // Set by the prepared-page store around printing.
  bool IsPrinting() const { return FIsPrinting; }
  void SetIsPrinting(bool Value) { FIsPrinting = Value; }
  // Set while the serializer builds the object's attribute text: the report's collections
  // then stream in the .fr3 list form.
  bool IsWriting() const { return FIsWriting; }
  void SetIsWriting(bool Value) { FIsWriting = Value; }
  bool IsLoadingNow() const;
  // Whether prepared pages keep the complete attribute text of the object (views set it).
  bool StoreFullAttributes() const { return FStoreFullAttributes; }
  void SetStoreFullAttributes(bool Value) { FStoreFullAttributes = Value; }
  const TfrxBounds& SavedBounds() const { return FSavedBounds; }
  void SetSavedBounds(const TfrxBounds& Value) { FSavedBounds = Value; }

  // ---- names
  // The class name without its first "Tfrx" and its first "View": the stem of new names.
  virtual String BaseName() const;
  // BaseName followed by the smallest number 1, 2, 3 ... no object of the report has yet.
  void AssignNumberedName();
  // The text of prDupl (名称重复) when another object of the report has the name.
  void SetName(const String& Value) override;
  virtual String DisplayTypeName() const { return ClassName(); }

  // ---- copies and streaming
  // From a report object: its attributes without children (Assign) or with them (AssignAll),
  // through the .fr3 form; this object's children go. Other sources are ignored.
  void Assign(TPersistent* Source) override;
  void AssignAll(TfrxComponent* Source);
  // The complete .fr3 attribute text; with a reference, the base's part of the difference
  // text follows. With Binaries, long binary values are kept there (TXmlBinary).
  String FullAttributes(TfrxComponent* Reference, TXmlBinaries* Binaries = nullptr);
  // The difference text of prepared pages: the drawn properties whose values differ from the
  // reference's, each after a blank.
  String DiffAttributes(TfrxComponent* Reference);
  // Only the base's part (l t w h, Visible, font parts, ParentFont, Tag): the first of two
  // passes keeps no more.
  String BaseDiffAttributes(TfrxComponent* Reference);
  // The properties a prepared page keeps of the object beside its source copy, in the order
  // the difference text writes them; each class adds its own after its parent's. The list is
  // the same for every object of a class: the serializer asks once per class.
  virtual void DrawnProperties(TfrxDrawnProperties& List) const;
  // Places the children that carry an Align property as they ask.
  virtual void ArrangeAlignedChildren();
  virtual void PrepareForRun() {}
  // Frees the children.
  virtual void Clear();
  // Reads the object from .fr3 text; its children go first, its own name stays, errors go to
  // the report's Errors.
  virtual void LoadFromStream(TStream* Stream);
  // As LoadFromStream, from an element already read.
  virtual void LoadFromItem(TfrxXMLItem* Item);
  virtual void SaveToStream(TStream* Stream, bool SaveChildren = true, bool SaveDefaultValues = false);
  // As SaveToStream, into an element: what it holds of pictures is their bytes, shared.
  virtual void SaveToItem(TfrxXMLItem* Item, bool SaveChildren = true, bool SaveDefaultValues = false);
  virtual void EngineNotify(TfrxComponent* Sender) {}
  virtual void AfterPaste() {}

  // ---- the text of text objects, which the serializer streams apart from the properties
  virtual bool IsTextObject() const { return false; }
  virtual WideString ObjectText() const { return WideString(); }
  virtual void SetObjectText(const WideString&) {}
  // The same text as UTF-8; text objects that keep UTF-8 take it without converting twice.
  virtual void SetObjectTextUtf8(const String& Value);
  // The same text in UTF-8, as files store it; objects that hold it so give it without the
  // round trip through UTF-16.
  virtual String ObjectTextUtf8() const;

protected:
  void ChangeName(const String& NewName) override;
  // Called by the report's constructor: FindParentReport then knows it by this mark rather
  // than by asking each object's class on the way up, which a text object does for every
  // value it prints.
  void MarkAsReport() { FIsReport = true; }

private:
  static TComponent* PlatformOwner(TComponent* AOwner);
  // From the stream, the element, or what Writer would write of Copied.
  void LoadFrom(TStream* Stream, TfrxXMLItem* Item, TfrxComponent* Copied = nullptr, TfrxXMLSerializer* Writer = nullptr);
  void CollectObjects(std::vector<TfrxComponent*>& List) const;
  void FontChanged(TObject* Sender);
  bool Restricted(TfrxRestriction R) const { return FIsDesigning && FRestrictions.Contains(R); }

  static std::uint64_t FLayoutRevision;
  std::uint64_t FLayoutChangedAt = 0;
  TfrxComponent* FParent = nullptr;
  std::vector<TfrxComponent*> FObjects;
  mutable std::vector<TfrxComponent*> FAllObjects;
  Extended FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // Held in the object itself, as a view's frame and a text object's parts are: one block
  // less for each of the thousands of objects a report may load.
  mutable TFont FFont;
  bool FParentFont = true;
  bool FVisible = true;
  bool FIsDesigning = false;
  bool FIsLoading = false;
  bool FIsPrinting = false;
  bool FIsWriting = false;
  bool FStoreFullAttributes = false;
  bool FIsReport = false;
  int FGroupIndex = 0;
  TfrxRestrictions FRestrictions;
  TfrxBounds FSavedBounds;
};

// What every printable object has besides the tree: drawing, its bounds kept around a print
// pass, its value as text, and the objects the engine shifts with it.
class TfrxReportComponent : public TfrxComponent {
  KELM_CLASS(TfrxReportComponent, TfrxComponent)
  template <class B> static void Published(B& b) {
    b.Prop("Description", &TfrxReportComponent::Description, &TfrxReportComponent::SetDescription);
  }
public:
  explicit TfrxReportComponent(TComponent* AOwner);
  ~TfrxReportComponent() override;
  const String& Description() const { return FDescription; }
  void SetDescription(const String& Value) { FDescription = Value; }

  // Names of script procedures; the views publish them.
  const String& OnAfterData() const { return FOnAfterData; }
  void SetOnAfterData(const String& Value) { FOnAfterData = Value; }
  const String& OnAfterPrint() const { return FOnAfterPrint; }
  void SetOnAfterPrint(const String& Value) { FOnAfterPrint = Value; }
  const String& OnBeforePrint() const { return FOnBeforePrint; }
  void SetOnBeforePrint(const String& Value) { FOnBeforePrint = Value; }
  const String& OnPreviewClick() const { return FOnPreviewClick; }
  void SetOnPreviewClick(const String& Value) { FOnPreviewClick = Value; }
  // The objects that shift with this one; the engine fills it.
  std::vector<TfrxReportComponent*>& ShiftList() { return FShiftList; }
  // How much the object grew in the output being prepared; the engine passes it down.
  Extended ShiftAmount = 0;

  // Draws the object; Scale maps report pixels to target pixels, Offset is added after.
  virtual void DrawOnCanvas(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) {}
  virtual void SaveStateForPrint();
  virtual void FetchData() {}
  virtual void RestoreStateAfterPrint();
  virtual String ComponentValueText() { return String(); }
  TfrxRect AbsoluteRect() const;

private:
  String FDescription;
  String FOnAfterData, FOnAfterPrint, FOnBeforePrint, FOnPreviewClick;
  std::vector<TfrxReportComponent*> FShiftList;
};

// An object that stands for a non-visual component of the program. It starts off every page
// (-10000, -10000); old definitions give its place as "pLeft"/"pTop", which are read, never
// written.
class TfrxDialogComponent : public TfrxReportComponent {
  KELM_CLASS(TfrxDialogComponent, TfrxReportComponent)
public:
  explicit TfrxDialogComponent(TComponent* AOwner);
  ~TfrxDialogComponent() override;
  // The program component the object stands for; owned.
  TComponent* WrappedComponent() const { return FWrappedComponent.get(); }
  void SetWrappedComponent(TComponent* Value) { FWrappedComponent.reset(Value); }
  void DefineProperties(TFiler* Filer) override;

private:
  std::unique_ptr<TComponent> FWrappedComponent;
};

// An object that stands for a control of the program on a dialog page. The control mirrors
// the object: bounds (rounded), visibility, font and, while it shows the object's name, its
// caption. Its window parent is the control of a dialog control above, else the window of
// the dialog page, else the hidden parking form.
class TfrxDialogControl : public TfrxReportComponent {
  KELM_CLASS(TfrxDialogControl, TfrxReportComponent)
  template <class B> static void Published(B& b) {
    b.Prop("Left", &TfrxDialogControl::Left, &TfrxDialogControl::SetLeft);
    b.Prop("Top", &TfrxDialogControl::Top, &TfrxDialogControl::SetTop);
    b.Prop("Width", &TfrxDialogControl::Width, &TfrxDialogControl::SetWidth);
    b.Prop("Height", &TfrxDialogControl::Height, &TfrxDialogControl::SetHeight);
    b.Prop("Font", &TfrxDialogControl::Font, &TfrxDialogControl::SetFont).StoredUnless(&TfrxDialogControl::ParentFont);
    b.Prop("GroupIndex", &TfrxDialogControl::GroupIndex, &TfrxDialogControl::SetGroupIndex).Default(0);
    b.Prop("ParentFont", &TfrxDialogControl::ParentFont, &TfrxDialogControl::SetParentFont).Default(true);
    b.Prop("Enabled", &TfrxDialogControl::Enabled, &TfrxDialogControl::SetEnabled).Default(true);
    b.Prop("Visible", &TfrxDialogControl::Visible, &TfrxDialogControl::SetVisible).Default(true);
  }
public:
  explicit TfrxDialogControl(TComponent* AOwner);
  ~TfrxDialogControl() override;

  // The wrapped control; owned.
  TControl* Control() const { return FControl.get(); }
  // Takes the control over and places it; descendants call it from their constructor.
  void InitControl(TControl* AControl);

  String BaseName() const override;
  void SetLeft(Extended Value) override;
  void SetTop(Extended Value) override;
  void SetWidth(Extended Value) override;
  void SetHeight(Extended Value) override;
  void SetVisible(bool Value) override;
  void PropagateFont() override;
  void SetParentFont(bool Value) override;
  void SetParent(TfrxComponent* Value) override;
  void SetName(const String& Value) override;
  // The control painted into a bitmap at (AbsLeft, AbsTop); scale and offset do not apply.
  void DrawOnCanvas(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  String Caption() const;
  void SetCaption(const String& Value);
  void SetColor(TColor Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  void SetFocus();

protected:
  // A window that frees the controls on it takes this one too: the object then lets go.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void PlaceControl();
  std::unique_ptr<TControl> FControl;
  bool FEnabled = true;
};

// The hidden form without owner that holds the controls of dialog controls outside any dialog
// page; made on first use, freed at the end with its controls taken off first.
TForm* DialogParkingForm();

// Asks the program for the value of a name; the report and user data sets ask it.
KELM_EVENT(TfrxGetValueEvent, void(const String& VarName, Variant& Value));
