#include "report/designer/inspector/frxInsp.h"

#include "core/ClassBuilder.h"
#include "core/Collation.h"
#include "core/DateUtils.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "gui/Buttons.h"
#include "gui/Canvas.h"
#include "gui/ComCtrls.h"
#include "gui/ComboBox.h"
#include "gui/Edit.h"
#include "gui/ExtCtrls.h"
#include "gui/ListCtrls.h"
#include "gui/Pictures.h"
#include "gui/Screen.h"
#include "gui/StdCtrls.h"
#include "gui/Window.h"
#include "gui/WinUser.h"
#include "report/designer/surface/frxDesgnCtrls.h"
#include "report/designer/inspector/frxDesgnEditors.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxFormUtils.h"
#include "report/designtime/frxPropertyList.h"
#include "report/common/frxRes.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <optional>

// The panel inside the scroll box that carries the grid and its edit controls: the grid paints
// all of it that shows, so erasing or painting the panel first would only be drawn over.
class TInspPanel : public TPanel {
  KELM_CLASS(TInspPanel, TPanel)
public:
  explicit TInspPanel(TComponent* AOwner) : TPanel(AOwner) {}

protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_ERASEBKGND) {
      Message.Result = 1;
      return;
    }
    TPanel::WndProc(Message);
  }
  void Paint() override {}
};

KELM_PUBLISH(TInspPanel) {}
KELM_PUBLISH(TfrxObjectInspector) {}

namespace {

constexpr int kButtonSize = 15;
constexpr int kLevelIndent = 12;
constexpr int kSplitMargin = 30;
// A press that closed the drop-down by deactivating it must not reopen it.
constexpr Cardinal kReopenGuardMs = 100;

bool IsEventType(const String& TypeName) {
  return TypeName.size() >= 9 && TypeName.compare(0, 4, "Tfrx") == 0 &&
         TypeName.compare(TypeName.size() - 5, 5, "Event") == 0;
}

// The component behind an object, by its class line: a cast across the libraries compares
// type names, which on a report of thousands of objects cost more than the list itself.
const TComponent* AsComponent(const TObject* Object) {
  return Object && Object->InheritsFrom(TComponent::StaticClass()) ? static_cast<const TComponent*>(Object) : nullptr;
}

String ComboEntry(TObject* Object) {
  const TComponent* c = AsComponent(Object);
  return c ? c->Name() + ": " + c->ClassName() : String();
}

// Appends the entry of an object as the list shows it (its name and class), or nothing for an
// object that is no component.
void AppendComboEntry(String& To, const TObject* Object) {
  const TComponent* c = AsComponent(Object);
  if (!c) return;
  To += c->Name();
  To += ": ";
  To += c->ClassType()->Name();
}

// The entries of the object list in the order the box shows them, read by the box straight
// from the one block that holds all their texts: each entry becomes a string once, in the box.
// Nothing changes them through here.
class TEntryView final : public TStrings {
public:
  using TEntry = TfrxObjectInspector::TListedEntry;
  TEntryView(const String& Text, const std::vector<const TEntry*>& Entries) : FText(Text), FEntries(Entries) {}
  void Clear() override { Refuse(); }
  void Delete(int) override { Refuse(); }
  void Insert(int, const String&) override { Refuse(); }

protected:
  String Get(int Index) const override {
    const TEntry* e = At(Index);
    return FText.substr(e->At, e->Length);
  }
  int GetCount() const override { return static_cast<int>(FEntries.size()); }
  TObject* GetObject(int Index) const override { return At(Index)->Object; }
  void Put(int, const String&) override { Refuse(); }
  void PutObject(int, TObject*) override { Refuse(); }

private:
  const TEntry* At(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
    return FEntries[static_cast<std::size_t>(Index)];
  }
  [[noreturn]] void Refuse() const { throw EStringListError(ReportResources()->TextOf("oiReadOnlyList")); }

  const String& FText;
  const std::vector<const TEntry*>& FEntries;
};

}  // namespace

namespace {

// What one row of the off-screen picture shows. Selecting another object of the same class
// changes a few values, not the dozens of rows in view, and drawing texts is most of the cost
// of painting; so a row is drawn again only when what it would show differs from what it shows.
// An owner-drawn value cell is drawn from the value its text names (a check box, a colour, a
// line style), so its editor's class and value text stand for it.
struct TRowLook {
  String Name;
  String Value;
  TClass Editor = nullptr;
  int Level = 0;
  bool Sub = false;
  bool Expanded = false;
  bool Selected = false;
  // A slot below the last row: background only.
  bool Blank = false;
  bool operator==(const TRowLook&) const = default;
};

// What every row's look depends on besides its own contents.
struct TGridLook {
  int Width = -1;
  int NameColumnWidth = -1;
  int RowHeight = -1;
  TColor Color = clNone;
  String FontName;
  int FontSize = 0;
  TFontStyles FontStyle;
  TFontCharset FontCharset = 0;
  bool operator==(const TGridLook&) const = default;
};

}  // namespace

struct TfrxObjectInspector::TPicture {
  TBitmap Bitmap;
  TGridLook Grid;
  // Per row slot, what the bitmap shows there; empty (no value) where it shows nothing known.
  std::vector<std::optional<TRowLook>> Rows;
  // The window buffer under the grid keeps what was copied onto it (TCanvas::SurfaceLineage):
  // copying the whole visible bitmap at every paint would cost more than drawing the rows that
  // changed. So only rows whose pixels the buffer may lack are copied: per row slot, whether
  // the buffer of lineage Surface (0: none known) shows the bitmap's row as it is now, with
  // the grid at Origin.
  std::uint64_t Surface = 0;
  TPoint Origin;
  std::vector<bool> Copied;
  void Forget(std::size_t Slots) {
    Rows.resize(std::min(Rows.size(), Slots));
    Copied.resize(Rows.size());
  }
};

TfrxObjectInspector::TfrxObjectInspector(TComponent* AOwner) : TForm(AOwner), FPicture(std::make_unique<TPicture>()) {
  FDesigner = dynamic_cast<TfrxCustomDesigner*>(AOwner);
  if (!FDesigner) throw Exception(ReportResources()->TextOf("oiDesignerOwner"));
  MergeInspectorTexts();
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  SetDragKind(dkDock);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetAutoScroll(false);
  SetWidth(210);
  SetHeight(452);
  OnMouseWheel = TMouseWheelEvent(this, &TfrxObjectInspector::FormMouseWheel);

  ObjectsCB = new TComboBox(this);
  ObjectsCB->SetParent(this);
  ObjectsCB->SetStyle(csOwnerDrawFixed);
  ObjectsCB->SetSorted(true);
  ObjectsCB->SetItemHeight(Screen && Screen->PixelsPerInch() > 96 ? 19 : 15);
  ObjectsCB->SetBounds(0, 0, ClientWidth(), 21);
  ObjectsCB->OnClick = TNotifyEvent(this, &TfrxObjectInspector::ObjectsCBChange);
  ObjectsCB->OnDrawItem = TDrawItemEvent::Lambda(
      [this](TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) { DrawObjectEntry(Index, Rect); });

  Tab = new TTabControl(this);
  Tab->SetParent(this);
  Tab->SetBounds(-2, ObjectsCB->Height() + 2, ClientWidth() + 10, ClientHeight() - ObjectsCB->Height());
  Tab->Tabs()->Add(ReportResources()->TextOf("oiProp"));
  Tab->Tabs()->Add(ReportResources()->TextOf("oiEvent"));
  Tab->SetTabIndex(0);
  Tab->OnChange = TNotifyEvent(this, &TfrxObjectInspector::TabChange);

  BackPanel = new TPanel(this);
  BackPanel->SetParent(Tab);
  BackPanel->SetBevelOuter(bvNone);
  BackPanel->SetBounds(2, 24, ClientWidth(), 300);

  HintPanel = new TPanel(this);
  HintPanel->SetParent(BackPanel);
  HintPanel->SetAlign(alBottom);
  HintPanel->SetBevelOuter(bvLowered);
  HintPanel->SetBorderWidth(2);
  HintPanel->SetHeight(65);
  PropL = new TLabel(this);
  PropL->SetParent(HintPanel);
  PropL->SetAlign(alTop);
  PropL->SetAutoSize(false);
  PropL->SetHeight(16);
  PropL->Font()->SetStyle({fsBold});
  PropL->SetColor(clInfoBk);
  DescrL = new TLabel(this);
  DescrL->SetParent(HintPanel);
  DescrL->SetAlign(alClient);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  DescrL->SetColor(clWhite);

  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(BackPanel);
  Splitter1->SetAlign(alBottom);
  Splitter1->SetHeight(3);

  Box = new TScrollBox(this);
  Box->SetParent(BackPanel);
  Box->SetAlign(alClient);
  Box->SetColor(clWindow);
  Box->HorzScrollBar()->SetVisible(false);
  // The box keeps a wheel turned over it from the window's handler (it scrolls itself by the
  // wheel), so it moves by a row through the same handler.
  Box->OnMouseWheel = OnMouseWheel;

  InnerPanel = new TInspPanel(this);
  InnerPanel->SetParent(Box);
  InnerPanel->SetBevelOuter(bvNone);
  InnerPanel->SetParentColor(true);

  PB = new TPaintBox(this);
  PB->SetParent(InnerPanel);
  PB->SetAlign(alClient);
  // The grid paints every pixel of its visible part, so the panel under it paints nothing.
  PB->SetControlStyle(PB->ControlStyle() + csOpaque);
  PB->OnPaint = TNotifyEvent(this, &TfrxObjectInspector::PaintGrid);
  PB->OnMouseDown = TMouseEvent(this, &TfrxObjectInspector::GridMouseDown);
  PB->OnMouseMove = TMouseMoveEvent(this, &TfrxObjectInspector::GridMouseMove);
  PB->OnMouseUp = TMouseEvent(this, &TfrxObjectInspector::GridMouseUp);
  PB->OnDblClick = TNotifyEvent(this, &TfrxObjectInspector::GridDblClick);
  PB->OnMouseLeave = TNotifyEvent(this, &TfrxObjectInspector::GridMouseLeave);

  Edit1 = new TEdit(this);
  Edit1->SetParent(InnerPanel);
  Edit1->SetBorderStyle(bsNone);
  Edit1->SetVisible(false);
  Edit1->OnKeyDown = TKeyEvent(this, &TfrxObjectInspector::EditKeyDown);
  Edit1->OnMouseDown = TMouseEvent(this, &TfrxObjectInspector::EditMouseDown);
  Edit1->OnDblClick = TNotifyEvent(this, &TfrxObjectInspector::EditDblClick);

  auto buttonPanel = [&](TSpeedButton*& Button, const char* Glyph) {
    auto* p = new TPanel(this);
    p->SetParent(InnerPanel);
    p->SetBevelOuter(bvNone);
    p->SetVisible(false);
    p->SetBounds(0, 0, kButtonSize, kButtonSize);
    Button = new TSpeedButton(this);
    Button->SetParent(p);
    Button->SetAlign(alClient);
    Button->SetCaption(Glyph);
    return p;
  };
  EditPanel = buttonPanel(EditBtn, "...");
  EditBtn->OnClick = TNotifyEvent(this, &TfrxObjectInspector::EditBtnClick);
  ComboPanel = buttonPanel(ComboBtn, "v");
  ComboBtn->OnMouseDown = TMouseEvent(this, &TfrxObjectInspector::ComboBtnMouseDown);
  ComboBtn->OnClick = TNotifyEvent(this, &TfrxObjectInspector::ComboBtnClick);

  HintWindow = new THintWindow(this);
  HintWindow->SetColor(clInfoBk);

  TCanvas* c = PB->Canvas();
  c->Font()->Assign(Font());
  FRowHeight = c->TextHeight("Wg") + 3;
  Box->VertScrollBar()->SetIncrement(FRowHeight);
  Box->VertScrollBar()->SetTracking(true);
  SetCaption(ResourceText(2000));
  Relayout();
  FNameColumnWidth = std::max(PB->Width(), Box->ClientWidth()) / 2;
}

TfrxObjectInspector::~TfrxObjectInspector() {
  // An open drop-down is one of this window's components and would go with the form below
  // this class, its OnDestroy then reaching back into an inspector that is already gone.
  delete FPopup;
  FRows.clear();
  FCurrentList = nullptr;
}

// ---------------------------------------------------------------- lists and rows

bool TfrxObjectInspector::ListsServe(const std::vector<TObject*>& Objects) const {
  if (Objects != FListedSelection) return false;
  for (std::size_t i = 0; i < Objects.size(); ++i)
    if (Objects[i]->ClassType() != FListedClasses[i]) return false;
  for (const TfrxPropertyList* list : {FPropertyList.get(), FEventList.get()})
    if (list && !list->SubObjectsCurrent()) return false;
  return true;
}

void TfrxObjectInspector::BuildLists(const std::vector<TObject*>& Objects) {
  FEventList.reset();
  FPropertyList.reset();
  FListedSelection = Objects;
  FListedClasses.clear();
  for (TObject* o : Objects) FListedClasses.push_back(o->ClassType());
  FPropertyList = BuildCommonPropertyList(Objects, FDesigner);
  if (FPropertyList) {
    FEventList = std::make_unique<TfrxPropertyList>(FDesigner);
    for (int i = 0; i < FPropertyList->Count();) {
      TfrxPropertyEditor* ed = FPropertyList->ItemAt(i)->Editor();
      const TPropInfo* info = ed ? ed->FirstPropInfo() : nullptr;
      if (info && IsEventType(info->TypeName)) {
        FEventList->Append(FPropertyList->Extract(i));
      } else {
        ++i;
      }
    }
  }
}

void TfrxObjectInspector::InspectSelection(std::vector<TObject*>* Selection) {
  FSelection = Selection;
  FRows.clear();
  FCurrentList = nullptr;
  static const std::vector<TObject*> kNone;
  const std::vector<TObject*>& objects = Selection ? *Selection : kNone;
  // Every change of the report comes here. The rows for the same objects of the same classes
  // are the same rows: they read their values as they are drawn, so only a new selection (or
  // a replaced sub-object) builds them again, which costs much on large selections.
  if (!ListsServe(objects)) BuildLists(objects);
  FCurrentList = Tab->TabIndex() == 1 ? FEventList.get() : FPropertyList.get();

  {
    TRestore<bool> filling(FUpdatingCB, true);
    std::size_t n = Selection ? Selection->size() : 0;
    if (n == 1) {
      TObject* o = (*Selection)[0];
      int i = EntryIndexOf(o);
      if (i < 0) {
        FEntryOrder.clear();  // the box no longer holds only what was filled
        FEntrySlots.clear();
        i = ObjectsCB->Items()->AddObject(ComboEntry(o), o);
      }
      ObjectsCB->SetItemIndex(i);
    } else {
      ObjectsCB->SetItemIndex(-1);
    }
  }

  FRowIndex = -1;
  // The row chosen below places the editor; placing it for no row first would hide the edit
  // box and its buttons only to show them again.
  LayoutRows();
  int row = 0;
  for (int i = 0; i < RowCount(); ++i)
    if (RowName(i) == FLastProperty) {
      row = i;
      break;
    }
  SelectRow(row);
}

void TfrxObjectInspector::RefreshProperties() { InspectSelection(FSelection); }

bool TfrxObjectInspector::ListsObjects(const std::vector<TObject*>& Objects) const {
  if (Objects.size() != FListedObjects.size() || ObjectsCB->Items()->Count() != static_cast<int>(Objects.size()))
    return false;
  // Each entry compared in place with the name and class it would show, without making it.
  const std::string_view text(FListedText);
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    const TListedEntry& listed = FListedObjects[i];
    if (listed.Object != Objects[i]) return false;
    const std::string_view entry = text.substr(listed.At, listed.Length);
    const TComponent* c = AsComponent(listed.Object);
    if (!c) {
      if (!entry.empty()) return false;
      continue;
    }
    const String& name = c->Name();
    const String& cls = c->ClassType()->Name();  // no copy of the class name per object
    if (entry.size() != name.size() + 2 + cls.size() || entry.compare(0, name.size(), name) != 0 ||
        entry.compare(name.size(), 2, ": ") != 0 || entry.compare(name.size() + 2, cls.size(), cls) != 0)
      return false;
  }
  return true;
}

void TfrxObjectInspector::FillObjectList(const std::vector<TObject*>& Objects) {
  // Every change refreshes the inspector; the sorted list is refilled only when an entry
  // differs, since refilling costs far more than comparing on large reports.
  if (ListsObjects(Objects)) return;
  // All the entries' texts go into one block, and their sort keys into another: on a large
  // report thousands of small strings kept beside the box's own would cost more to make and
  // free than the list itself, and would scatter the heap that the report's objects reuse.
  String text;
  std::vector<TListedEntry> entries;
  entries.reserve(Objects.size());
  for (TObject* o : Objects) {
    const std::size_t at = text.size();
    AppendComboEntry(text, o);
    entries.push_back({o, at, text.size() - at});
  }
  TRestore<bool> filling(FUpdatingCB, true);
  TStrings* items = ObjectsCB->Items();
  if (ListsSameTexts(text, entries)) {
    // New objects with the texts the box holds (a report read again, an undo): the same texts
    // sort alike, so each place of the box only takes its new object. The box is left as a
    // refill leaves it: nothing chosen, scrolled to its top.
    for (std::size_t p = 0; p < FEntrySlots.size(); ++p) {
      TObject* o = entries[FEntrySlots[p]].Object;
      if (FEntryOrder[p] == o) continue;
      FEntryOrder[p] = o;
      items->SetObjects(static_cast<int>(p), o);
    }
    ObjectsCB->SetItemIndex(-1);
    ObjectsCB->Perform(CB_SETTOPINDEX, 0, 0);
    FListedObjects = std::move(entries);
    return;
  }
  // One layout of the list at the end, not one per object of a large report.
  items->BeginUpdate();
  TScopeExit endUpdate([items] { items->EndUpdate(); });
  items->Clear();
  // The sorted list puts each entry after those that do not sort after it; handing them over
  // already in that order appends each one instead of shifting thousands of items per insert.
  // The box's order (AnsiCompareText) is the byte order of the texts' collation keys: each
  // text is keyed once instead of collated in each of the sort's comparisons.
  struct TKeyed {
    std::size_t At, Length;
    const TListedEntry* Entry;
  };
  String keys;
  std::vector<TKeyed> keyed;
  keyed.reserve(entries.size());
  keys.reserve(text.size() * 3);
  for (const TListedEntry& e : entries) {
    const std::size_t at = keys.size();
    AppendCollationKey(keys, std::string_view(text).substr(e.At, e.Length), TCollationCase::Insensitive);
    keyed.push_back({at, keys.size() - at, &e});
  }
  const std::string_view all(keys);
  std::stable_sort(keyed.begin(), keyed.end(), [all](const TKeyed& a, const TKeyed& b) {
    return all.substr(a.At, a.Length) < all.substr(b.At, b.Length);
  });
  std::vector<const TListedEntry*> sorted;
  sorted.reserve(entries.size());
  for (const TKeyed& k : keyed) sorted.push_back(k.Entry);
  // Handed over in one batch: the box takes thousands of entries without two messages each.
  TEntryView batch(text, sorted);
  items->AddStrings(&batch);
  FEntryOrder.clear();
  FEntrySlots.clear();
  for (const auto* e : sorted) {
    FEntryOrder.push_back(e->Object);
    FEntrySlots.push_back(static_cast<std::size_t>(e - entries.data()));
  }
  FListedObjects = std::move(entries);
  FListedText = std::move(text);
}

bool TfrxObjectInspector::ListsSameTexts(const String& Text, const std::vector<TListedEntry>& Entries) const {
  if (Text != FListedText || Entries.size() != FListedObjects.size() || FEntryOrder.size() != Entries.size() ||
      FEntrySlots.size() != Entries.size() || ObjectsCB->Items()->Count() != static_cast<int>(Entries.size()))
    return false;
  for (std::size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i].Length != FListedObjects[i].Length) return false;
  return true;
}

int TfrxObjectInspector::EntryIndexOf(TObject* Object) const {
  // The box holds what the last fill put there, in this order, unless an entry was added or
  // renamed since: asking the box item by item costs two messages per entry.
  TStrings* items = ObjectsCB->Items();
  if (items->Count() != static_cast<int>(FEntryOrder.size())) return items->IndexOfObject(Object);
  auto it = std::find(FEntryOrder.begin(), FEntryOrder.end(), Object);
  return it == FEntryOrder.end() ? -1 : static_cast<int>(it - FEntryOrder.begin());
}

void TfrxObjectInspector::AddRows(TfrxPropertyList* List, int Level) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    TfrxPropertyItem* item = List->ItemAt(i);
    FRows.push_back({item, List, Level});
    if (item->SubProperties() && item->Expanded()) AddRows(item->SubProperties(), Level + 1);
  }
}

void TfrxObjectInspector::BuildRows() {
  FRows.clear();
  AddRows(FCurrentList, 0);
}

TfrxPropertyItem* TfrxObjectInspector::RowItem(int Row) const {
  return Row >= 0 && Row < RowCount() ? FRows[static_cast<std::size_t>(Row)].Item : nullptr;
}
TfrxPropertyEditor* TfrxObjectInspector::RowEditor(int Row) const {
  TfrxPropertyItem* item = RowItem(Row);
  return item ? item->Editor() : nullptr;
}
String TfrxObjectInspector::RowName(int Row) const {
  TfrxPropertyItem* item = RowItem(Row);
  return item ? item->Name() : String();
}
int TfrxObjectInspector::RowLevel(int Row) const {
  return Row >= 0 && Row < RowCount() ? FRows[static_cast<std::size_t>(Row)].Level : 0;
}

// ---------------------------------------------------------------- selection of a row

void TfrxObjectInspector::SelectRow(int Row) {
  if (Row >= RowCount()) Row = RowCount() - 1;
  if (Row < 0) Row = -1;
  Edit1->SetVisible(RowCount() > 0);
  // Each label takes its new text once: the same row of another object shows the same texts,
  // and clearing them first would have the hint panel painted for nothing.
  String name, description;
  if (RowCount() == 0) {
    FRowIndex = -1;
  } else {
    if (FRowIndex >= 0 && FRowIndex < RowCount() && Edit1->Modified()) CommitValueText(FRowIndex, Edit1->Text());
    FRowIndex = Row;
    if (Row != -1) {
      const TRow& r = FRows[static_cast<std::size_t>(Row)];
      FLastProperty = r.Item->Name();
      name = FLastProperty;
      TObject* owner = r.List->Component();
      if (!owner && FSelection && !FSelection->empty()) owner = FSelection->front();
      String key = "prop" + FLastProperty;
      String qualified = owner ? key + "." + owner->ClassName() : key;
      description = ReportResources()->TextOf(qualified);
      if (description == qualified) description = ReportResources()->TextOf(key);
      // A property without a description shows none: the key looked up means nothing to a user.
      if (description == key) description.clear();
    }
  }
  PropL->SetCaption(name);
  DescrL->SetCaption(description);
  PlaceEditor();
}

void TfrxObjectInspector::PlaceEditor() {
  if (FLocked) return;
  TfrxPropertyEditor* ed = RowEditor(FRowIndex);
  if (!ed) {
    EditPanel->SetVisible(false);
    ComboPanel->SetVisible(false);
    Edit1->SetVisible(false);
    PB->Invalidate();
    return;
  }
  {
    TRestore<bool> placing(FPlacing, true);
    TfrxPropertyTraits traits = ed->Traits();
    EditPanel->SetVisible(traits.Contains(TraitDialog));
    ComboPanel->SetVisible(traits.Contains(TraitValueList));
    Edit1->SetReadOnly(traits.Contains(TraitReadOnly));
    int width = PB->Width() - FNameColumnWidth - 2;
    int top = FRowIndex * FRowHeight;
    for (TPanel* p : {EditPanel, ComboPanel})
      if (p->Visible()) {
        p->SetBounds(PB->Width() - kButtonSize, top, kButtonSize, FRowHeight - 1);
        width -= kButtonSize;
      }
    Edit1->SetVisible(true);
    Edit1->SetText(ed->ValueText());
    Edit1->SetModified(false);
    Edit1->SetBounds(FNameColumnWidth + 2, top + 1, width, FRowHeight - 2);
    SelectValueText();
    TControlScrollBar* bar = Box->VertScrollBar();
    int bottom = top + FRowHeight;
    if (bottom > bar->Position() + Box->ClientHeight())
      bar->SetPosition(bottom - Box->ClientHeight());
    else if (top < bar->Position())
      bar->SetPosition(top);
  }
  PB->Invalidate();
}

// The whole value selected, as typing replaces it, with the caret at its start: the box shows
// the start of a value longer than it ("(not assigned)", not "t assigned)").
void TfrxObjectInspector::SelectValueText() {
  Edit1->Perform(EM_SETSEL, static_cast<WPARAM>(Length(Edit1->Text())), 0);
}

// ---------------------------------------------------------------- writing values

void TfrxObjectInspector::CommitValueText(int Row, const String& Text) {
  TfrxPropertyEditor* ed = RowEditor(Row);
  if (!ed) return;
  try {
    ed->ApplyValueText(Text);
    NotifyModified();
    PB->Invalidate();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    Edit1->SetText(ed->ValueText());
    Edit1->SetModified(false);
  }
}

void TfrxObjectInspector::NotifyModified() {
  if (FSelection && FSelection->size() == 1) {
    TObject* o = FSelection->front();
    int i = EntryIndexOf(o);
    if (i >= 0 && AsComponent(o)) {
      TRestore<bool> filling(FUpdatingCB, true);
      FEntryOrder.clear();  // the renamed entry moves to its new place
      FEntrySlots.clear();
      ObjectsCB->Items()->Delete(i);
      ObjectsCB->SetItemIndex(ObjectsCB->Items()->AddObject(ComboEntry(o), o));
    }
  }
  OnPropertyModified(this);
}

void TfrxObjectInspector::RunEditor() {
  TfrxPropertyEditor* ed = RowEditor(FRowIndex);
  if (!ed) return;
  if (ed->RunEdit()) {
    SelectRow(FRowIndex);
    NotifyModified();
  }
}

// ---------------------------------------------------------------- layout

void TfrxObjectInspector::Relayout() {
  LayoutRows();
  if (Tab) PlaceEditor();
}

void TfrxObjectInspector::LayoutRows() {
  BuildRows();
  if (!Tab) return;
  Tab->SetWidth(ClientWidth() + 10);
  Tab->SetHeight(ClientHeight() - Tab->Top() + 2);
  BackPanel->SetWidth(ClientWidth());
  BackPanel->SetHeight(Tab->ClientHeight() - 26);
  ObjectsCB->SetWidth(ClientWidth());
  const int height = RowCount() * FRowHeight;
  InnerPanel->SetBounds(0, -Box->VertScrollBar()->Position(), Box->ClientWidth(), height);
  // The scroll bars are worked out again only for another height: the designer lays the rows
  // out after every change, nearly always at the height they had.
  if (Box->VertScrollBar()->Range() != height) Box->VertScrollBar()->SetRange(height);
  // A grid taller than the box brings its scroll bar, which narrows the box.
  if (InnerPanel->Width() != Box->ClientWidth()) InnerPanel->SetWidth(Box->ClientWidth());
}

void TfrxObjectInspector::Resize() {
  TForm::Resize();
  if (Tab) Relayout();
}

namespace {
// A value longer than this is cut in its column rather than widening the window for it.
constexpr int kValueRoomLimit = 160;
}  // namespace

int TfrxObjectInspector::NameColumnNeeded() const {
  TCanvas* c = PB->Canvas();
  c->Font()->Assign(Font());
  int need = 0;
  for (const TRow& r : FRows) {
    const bool bold = r.Level == 0 && r.Item->Name() == "Name";
    if (bold) c->Font()->SetStyle({fsBold});
    need = std::max(need, r.Level * kLevelIndent + 13 + c->TextWidth(r.Item->Name()) + 4);
    if (bold) c->Font()->SetStyle({});
  }
  return need;
}

int TfrxObjectInspector::WidthNeeded() const {
  TCanvas* c = PB->Canvas();
  c->Font()->Assign(Font());
  int values = 0;
  for (const TRow& r : FRows) {
    TfrxPropertyEditor* ed = r.Item->Editor();
    if (!ed) continue;
    const TfrxPropertyTraits traits = ed->Traits();
    const int buttons = (traits.Contains(TraitDialog) ? kButtonSize : 0) + (traits.Contains(TraitValueList) ? kButtonSize : 0);
    // The edit box keeps a few pixels of margin round its text.
    values = std::max(values, std::min(kValueRoomLimit, c->TextWidth(ed->ValueText()) + 10 + buttons));
  }
  // Around the grid: the window's frame, the box's border and, when the rows outgrow it, its
  // scroll bar.
  int around = Width() - Box->ClientWidth();
  if (!Box->VertScrollBar()->IsScrollBarVisible() && RowCount() * FRowHeight > Box->ClientHeight())
    around += GetSystemMetrics(SM_CXVSCROLL);
  return NameColumnNeeded() + values + around;
}

void TfrxObjectInspector::SetNameColumnWidth(int Value) {
  FNameColumnWidth = Value;
  PlaceEditor();
}

int TfrxObjectInspector::HintPanelHeight() const { return HintPanel->Height(); }
void TfrxObjectInspector::SetHintPanelHeight(int Value) { HintPanel->SetHeight(Value); }

void TfrxObjectInspector::LockUpdates() { FLocked = true; }

void TfrxObjectInspector::UnlockUpdates() {
  FLocked = false;
  PlaceEditor();
}

void TfrxObjectInspector::SetPanelColor(TColor Value) {
  ObjectsCB->SetColor(Value);
  Box->SetColor(Value);
  PB->Invalidate();
}

void TfrxObjectInspector::Deactivate() {
  TForm::Deactivate();
  if (!FLocked) SelectRow(FRowIndex);
}

void TfrxObjectInspector::DoShow() {
  TForm::DoShow();
  PlaceEditor();
}

// ---------------------------------------------------------------- painting

void TfrxObjectInspector::PaintGrid(TObject*) {
  if (FPlacing) return;
  TCanvas* c = PB->Canvas();
  // Only the rows in the visible part of the box: the grid is as tall as all its rows.
  int top = Box->VertScrollBar()->Position();
  int bottom = std::min(top + std::max(Box->ClientHeight(), Box->Height()), PB->Height());
  const int w = PB->Width();
  TPicture& pic = *FPicture;
  if (FLocked || FRowHeight <= 0 || w <= 0 || bottom <= top) {
    pic.Surface = 0;
    c->Brush()->SetColor(Box->Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect{0, top, w, bottom});
    return;
  }
  TGridLook grid{w, FNameColumnWidth, FRowHeight, Box->Color(), Font()->Name(), Font()->Size(), Font()->Style(),
                 Font()->Charset()};
  if (!(grid == pic.Grid)) {
    pic.Grid = grid;
    pic.Forget(0);
  }
  if (pic.Bitmap.Width() != w || pic.Bitmap.Height() != PB->Height()) {
    // The pixels of the rows kept stay where they are; rows that now lie outside are forgotten.
    pic.Bitmap.SetSize(w, PB->Height());
    pic.Forget(static_cast<std::size_t>(PB->Height() / FRowHeight));
  }
  TCanvas* b = pic.Bitmap.Canvas();
  b->Font()->Assign(Font());
  int first = top / FRowHeight;
  int last = (bottom - 1) / FRowHeight;
  if (pic.Rows.size() <= static_cast<std::size_t>(last)) {
    pic.Rows.resize(static_cast<std::size_t>(last) + 1);
    pic.Copied.resize(pic.Rows.size());
  }
  for (int i = first; i <= last; ++i) {
    TRowLook look;
    if (i < RowCount()) {
      const TRow& r = FRows[static_cast<std::size_t>(i)];
      TfrxPropertyEditor* ed = r.Item->Editor();
      look.Name = r.Item->Name();
      look.Level = r.Level;
      look.Sub = r.Item->SubProperties() != nullptr;
      look.Expanded = r.Item->Expanded();
      look.Selected = i == FRowIndex;
      // The selected row's value lies under the edit box and is not drawn.
      if (ed && !look.Selected) {
        look.Editor = ed->ClassType();
        look.Value = ed->ValueText();
      }
    } else {
      look.Blank = true;
    }
    std::optional<TRowLook>& shown = pic.Rows[static_cast<std::size_t>(i)];
    if (shown && *shown == look) continue;
    b->Brush()->SetColor(grid.Color);
    b->Brush()->SetStyle(bsSolid);
    b->FillRect(TRect{0, i * FRowHeight, w, (i + 1) * FRowHeight});
    if (!look.Blank) DrawRow(b, i, look.Value);
    shown = std::move(look);
    pic.Copied[static_cast<std::size_t>(i)] = false;
  }
  const TRect visible{0, top, w, bottom};
  const std::uint64_t surface = c->SurfaceLineage();
  // Where the grid lies on the window: a scroll of the box moves it, and what was copied where
  // it lay before is no longer in place.
  const TPoint origin{PB->Left() + InnerPanel->Left(), PB->Top() + InnerPanel->Top()};
  const TRect clip = c->ClipRect();
  const bool clipped = clip.Left > 0 || clip.Top > top || clip.Right < w || clip.Bottom < bottom;
  // A row cut by the visible part's edge is copied only in part, and stays to be copied.
  auto whole = [&](int Row) { return Row * FRowHeight >= top && (Row + 1) * FRowHeight <= bottom; };
  if (surface == 0 || surface != pic.Surface || origin != pic.Origin || clipped) {
    c->CopyRect(visible, b, visible);
    std::fill(pic.Copied.begin(), pic.Copied.end(), false);
    // A copy cut by the paint's clip leaves the buffer partly unknown.
    pic.Surface = clipped ? 0 : surface;
    pic.Origin = origin;
    if (!clipped)
      for (int i = first; i <= last; ++i) pic.Copied[static_cast<std::size_t>(i)] = whole(i);
    return;
  }
  // Each run of rows the buffer lacks in one copy.
  for (int i = first; i <= last;) {
    if (pic.Copied[static_cast<std::size_t>(i)]) {
      ++i;
      continue;
    }
    int j = i;
    for (; j <= last && !pic.Copied[static_cast<std::size_t>(j)]; ++j) pic.Copied[static_cast<std::size_t>(j)] = whole(j);
    TRect run{0, std::max(top, i * FRowHeight), w, std::min(bottom, j * FRowHeight)};
    c->CopyRect(run, b, run);
    i = j;
  }
}

void TfrxObjectInspector::DrawRow(TCanvas* c, int Index, const String& Value) {
  const TRow& r = FRows[static_cast<std::size_t>(Index)];
  TfrxPropertyEditor* ed = r.Item->Editor();
  int y0 = Index * FRowHeight;
  int w = PB->Width();
  if (ed) ed->SetItemHeight(FRowHeight);

  auto drawName = [&] {
    int x = r.Level * kLevelIndent;
    if (r.Item->SubProperties()) {
      c->Pen()->SetColor(RGB(128, 128, 128));
      c->Brush()->SetColor(clWhite);
      c->Rectangle(x + 1, y0 + 3, x + 10, y0 + 12);
      c->Pen()->SetColor(clBlack);
      c->MoveTo(x + 3, y0 + 7);
      c->LineTo(x + 8, y0 + 7);
      if (!r.Item->Expanded()) {
        c->MoveTo(x + 5, y0 + 5);
        c->LineTo(x + 5, y0 + 10);
      }
    }
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBlack);
    // Only the object's own name is bold, not a font's.
    bool bold = r.Level == 0 && r.Item->Name() == "Name";
    if (bold) c->Font()->SetStyle({fsBold});
    c->TextRect(TRect{0, y0, FNameColumnWidth, y0 + FRowHeight - 1}, x + 13, y0 + 1, r.Item->Name());
    if (bold) c->Font()->SetStyle({});
    c->Brush()->SetStyle(bsSolid);
  };

  c->Pen()->SetColor(clBtnFace);
  c->MoveTo(0, y0 + FRowHeight - 1);
  c->LineTo(w, y0 + FRowHeight - 1);
  if (Index == FRowIndex) {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, y0, FNameColumnWidth, y0 + FRowHeight - 1});
    drawName();
    return;
  }
  c->MoveTo(FNameColumnWidth - 1, y0);
  c->LineTo(FNameColumnWidth - 1, y0 + FRowHeight);
  drawName();
  if (!ed) return;
  c->Font()->SetColor(RGB(0, 0, 128));
  if (ed->Traits().Contains(TraitOwnerDraw)) {
    ed->DrawValueCell(c, TRect{FNameColumnWidth + 2, y0 + 1, Width(), y0 + FRowHeight + 1});
  } else {
    // Clipped to the cell rather than written with TextOut, which measures every text again
    // to move the pen after it.
    c->Brush()->SetStyle(bsClear);
    // The text the row's look was compared by: formatting it again costs as much again.
    c->TextRect(TRect{FNameColumnWidth, y0, w, y0 + FRowHeight - 1}, FNameColumnWidth + 2, y0 + 1, Value);
    c->Brush()->SetStyle(bsSolid);
  }
}

// ---------------------------------------------------------------- mouse on the grid

void TfrxObjectInspector::GridMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  FToggled = false;
  if (RowCount() == 0 || Button != mbLeft) return;
  if (PB->Cursor() == crHSplit) {
    FDragging = true;
    return;
  }
  int row = Y / FRowHeight;
  if (row >= RowCount()) row = RowCount() - 1;
  TfrxPropertyEditor* ed = RowEditor(row);
  if (X > FNameColumnWidth && X < FNameColumnWidth + kButtonSize && dynamic_cast<TfrxBooleanProperty*>(ed)) {
    ed->RunEdit();
    NotifyModified();
    if (row == FRowIndex) {
      Edit1->SetText(ed->ValueText());
      Edit1->SetModified(false);
    }
    PB->Invalidate();
    return;
  }
  SelectRow(row);
  if (Edit1->Visible() && Edit1->CanFocus()) {
    // Focused by the grid, the box selects its whole text from the end: shown from the start.
    Edit1->SetFocus();
    SelectValueText();
  }
  FLastPressTick = GetTickCount();
  int level = RowLevel(row);
  TfrxPropertyItem* item = RowItem(row);
  if (item && item->SubProperties() && X > level * kLevelIndent && X < level * kLevelIndent + 13) {
    item->SetExpanded(!item->Expanded());
    Relayout();
    FToggled = true;
  }
}

void TfrxObjectInspector::GridMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FDragging) {
    // Clamped rather than ignored: a quick drag skips pixels and would stop short of the limit.
    FNameColumnWidth = std::clamp(X, kSplitMargin, std::max(kSplitMargin, PB->Width() - kSplitMargin));
    PlaceEditor();
    return;
  }
  bool onSplit = X > FNameColumnWidth - 4 && X < FNameColumnWidth + 2;
  PB->SetCursor(onSplit ? crHSplit : crDefault);
  int row = Y / FRowHeight;
  if (X <= kLevelIndent || onSplit || row < 0 || row >= RowCount()) {
    HideHint();
    return;
  }
  String text;
  int left, room;
  if (X > FNameColumnWidth - 4) {
    if (row == FRowIndex || !RowEditor(row)) {
      HideHint();
      return;
    }
    text = RowEditor(row)->ValueText();
    left = FNameColumnWidth + 1;
    room = PB->Width() - FNameColumnWidth;
  } else {
    text = RowName(row);
    left = RowLevel(row) * kLevelIndent + kLevelIndent;
    room = FNameColumnWidth - left;
  }
  if (PB->Canvas()->TextWidth(text) <= room) {
    HideHint();
    return;
  }
  TRect r = HintWindow->CalcHintRect(1000, text, nullptr);
  TPoint p = PB->ClientToScreen(TPoint{left - 2, row * FRowHeight - 2});
  HintWindow->ActivateHint(TRect{p.X, p.Y, p.X + r.Right - r.Left, p.Y + r.Bottom - r.Top}, text);
}

void TfrxObjectInspector::GridMouseUp(TObject*, TMouseButton, TShiftState, int, int) { FDragging = false; }

void TfrxObjectInspector::GridDblClick(TObject*) {
  if (FToggled) return;
  TfrxPropertyItem* item = RowItem(FRowIndex);
  if (item && item->SubProperties()) {
    item->SetExpanded(!item->Expanded());
    Relayout();
  }
}

void TfrxObjectInspector::GridMouseLeave(TObject*) { HideHint(); }

void TfrxObjectInspector::HideHint() {
  if (HintWindow->HandleAllocated()) HintWindow->ReleaseHandle();
}

void TfrxObjectInspector::FormMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
  TControlScrollBar* bar = Box->VertScrollBar();
  bar->SetPosition(bar->Position() + (WheelDelta < 0 ? FRowHeight : -FRowHeight));
  Handled = true;
}

// ---------------------------------------------------------------- the edit box

void TfrxObjectInspector::EditKeyDown(TObject*, Word& Key, TShiftState) {
  int page = std::max(1, Box->Height() / FRowHeight);
  switch (Key) {
    case VK_ESCAPE:
      // Drops the typing: the row's value as it stands comes back.
      if (Edit1->Modified() && RowEditor(FRowIndex)) {
        Edit1->SetText(RowEditor(FRowIndex)->ValueText());
        SelectValueText();
      }
      Edit1->SetModified(false);
      break;
    case VK_UP:
      SelectRow(std::max(0, FRowIndex - 1));
      Key = 0;
      break;
    case VK_DOWN:
      if (FRowIndex < RowCount() - 1) SelectRow(FRowIndex + 1);
      Key = 0;
      break;
    case VK_PRIOR:
      SelectRow(std::max(0, FRowIndex - page));
      Key = 0;
      break;
    case VK_NEXT:
      SelectRow(FRowIndex + page);
      Key = 0;
      break;
    case VK_RETURN: {
      TfrxPropertyEditor* ed = RowEditor(FRowIndex);
      if (ed && ed->Traits().Contains(TraitDialog))
        RunEditor();
      else if (Edit1->Modified())
        CommitValueText(FRowIndex, Edit1->Text());
      Edit1->SetModified(false);
      SelectValueText();
      Key = 0;
      break;
    }
    default:
      break;
  }
}

void TfrxObjectInspector::EditMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button == mbLeft && GetTickCount() - FLastPressTick < GetDoubleClickTime()) RunEditor();
}

void TfrxObjectInspector::EditDblClick(TObject*) { RunEditor(); }

void TfrxObjectInspector::EditBtnClick(TObject*) { RunEditor(); }

// ---------------------------------------------------------------- the drop-down

void TfrxObjectInspector::ComboBtnMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  FDropDownSuppressed = GetTickCount() - TfrxPopupForm::PopupFormCloseTime() < kReopenGuardMs;
}

void TfrxObjectInspector::ComboBtnClick(TObject*) {
  TfrxPropertyEditor* ed = RowEditor(FRowIndex);
  if (FDropDownSuppressed || !ed) {
    FDropDownSuppressed = false;
    if (Edit1->CanFocus()) Edit1->SetFocus();
    return;
  }
  bool ownerDraw = ed->Traits().Contains(TraitOwnerDraw);
  ed->FillValueList();
  if (ed->Values()->Count() == 0) return;
  auto* popup = new TfrxPopupForm(this);
  auto* list = new TListBox(popup);
  list->SetParent(popup);
  list->SetAlign(alClient);
  list->SetBorderStyle(bsNone);
  list->SetItemHeight(FRowHeight);
  if (ownerDraw) {
    list->SetStyle(lbOwnerDrawFixed);
    list->OnDrawItem = TDrawItemEvent::Lambda([this](TWinControl*, int Index, const TRect& Rect, TOwnerDrawState) {
      if (FPopupEditor && FPopupList) FPopupEditor->DrawListItem(FPopupList, Index, Rect);
    });
  }
  list->OnClick = TNotifyEvent(this, &TfrxObjectInspector::PopupListClick);
  list->Items()->Assign(ed->Values());
  list->SetItemIndex(list->Items()->IndexOf(ed->ValueText()));
  int width = 0;
  list->Canvas()->Font()->Assign(list->Font());
  for (int i = 0; i < list->Items()->Count(); ++i)
    width = std::max(width, list->Canvas()->TextWidth(list->Items()->Strings(i)));
  width += 8;
  if (ownerDraw) width += ed->ListExtraWidth();
  int rows = list->Items()->Count();
  if (rows >= 9) {
    width += GetSystemMetrics(SM_CXVSCROLL);
    rows = 8;
  }
  int valueColumn = PB->Width() - FNameColumnWidth;
  TPoint editAt = Edit1->ClientToScreen(TPoint{0, 0});
  int x;
  if (width < valueColumn) {
    x = editAt.X - 3;
    width = valueColumn + 1;
  } else {
    x = PB->Width() + editAt.X - FNameColumnWidth - width - 2;
  }
  popup->SetBounds(x, editAt.Y + Edit1->Height(), width, rows * FRowHeight + 2);
  FPopup = popup;
  FPopupList = list;
  FPopupEditor = ed;
  popup->OnDestroy = TNotifyEvent::Lambda([this, popup](TObject*) {
    if (FPopup == popup) {
      FPopup = nullptr;
      FPopupList = nullptr;
      FPopupEditor = nullptr;
    }
  });
  TRestore<bool> locked(FLocked, true);
  popup->Show();
}

void TfrxObjectInspector::PopupListClick(TObject*) {
  if (!FPopupList || FPopupList->ItemIndex() < 0) return;
  String text = FPopupList->Items()->Strings(FPopupList->ItemIndex());
  Edit1->SetText(text);
  TfrxPopupForm* popup = FPopup;
  FPopup = nullptr;
  FPopupList = nullptr;
  FPopupEditor = nullptr;
  popup->Hide();
  popup->Release();
  if (Edit1->CanFocus()) Edit1->SetFocus();
  SelectValueText();
  CommitValueText(FRowIndex, text);
}

// ---------------------------------------------------------------- combo box and tabs

void TfrxObjectInspector::ObjectsCBChange(TObject*) {
  if (FUpdatingCB || !FSelection) return;
  int i = ObjectsCB->ItemIndex();
  if (i < 0) return;
  TObject* o = ObjectsCB->Items()->Objects(i);
  FSelection->clear();
  FSelection->push_back(o);
  InspectSelection(FSelection);
  if (Edit1->Visible() && Edit1->CanFocus()) {
    Edit1->SetFocus();
    SelectValueText();
  }
  OnObjectChosen(this);
}

void TfrxObjectInspector::DrawObjectEntry(int Index, const TRect& Rect) {
  if (FLocked) return;
  TCanvas* c = ObjectsCB->Canvas();
  c->FillRect(Rect);
  c->TextOut(Rect.Left + 2, Rect.Top + 1, ObjectsCB->Items()->Strings(Index));
}

void TfrxObjectInspector::TabChange(TObject*) {
  FCurrentList = Tab->TabIndex() == 1 ? FEventList.get() : FPropertyList.get();
  FRowIndex = -1;
  Relayout();
  SelectRow(-1);
}
