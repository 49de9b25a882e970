// List views: columns, items, the four views, painting, keys, mouse, scrolling and label
// editing.
#include "gui/ListView.h"

#include "core/ClassBuilder.h"
#include "gui/ComCtrls_p.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/WinGDI.h"
#include "core/Lists.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

#include <algorithm>
#include <functional>

using namespace ctrl_utils;
using namespace comctrls;

namespace {



// Side of the check box in pixels. GetLayout and ItemPart reserve CheckSize + 3 = 16 for it, and a
// report row with check boxes is at least CheckSize + 2 = 15 high, so a change here moves icons
// and labels too.
constexpr int CheckSize = 13;

// The check box before an item of the list, report and small-icon views.
TRect CheckBoxRect(const TRect& Item) {
  // Centred in the row: for a row from 40 to 57 this gives 40 + (17 - 13) / 2 = 42, so the box
  // spans 42 to 55.
  int top = Item.Top + (Item.Height() - CheckSize) / 2;
  return {Item.Left + 2, top, Item.Left + 2 + CheckSize, top + CheckSize};
}

// The first item from StartIndex (after it unless Inclusive; on from the first again with
// Wrap) that Match accepts.
template <class Pred>
TListItem* FindItemFrom(const TListItems* Items, int StartIndex, bool Inclusive, bool Wrap, Pred Match) {
  // At most Count() items are tried, so a wrapping search ends even when nothing matches. With 5
  // items, StartIndex 3, not Inclusive and Wrap, the order is 4, 0, 1, 2, 3: the starting item
  // comes last. StartIndex -1 without Inclusive begins at the first item.
  int n = Items->Count();
  int from = Inclusive ? StartIndex : StartIndex + 1;
  for (int k = 0; k < n; ++k) {
    int i = from + k;
    if (i >= n) {
      if (!Wrap) return nullptr;
      i %= n;
    }
    // The lower bound test comes first because Item passes an index below 0 to ListIndexError.
    if (i >= 0 && Match(Items->Item(i))) return Items->Item(i);
  }
  return nullptr;
}

}  // namespace


// ================================================================ columns

KELM_PUBLISH(TListColumn) { Published(b); }

TListColumn::TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}

// Copies the fields straight across instead of calling the setters, so the values are taken as
// they are, without clamping, and a single change is reported at the end.
void TListColumn::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TListColumn*>(Source)) {
    FAlignment = s->FAlignment;
    FAutoSize = s->FAutoSize;
    FCaption = s->FCaption;
    FImageIndex = s->FImageIndex;
    FMaxWidth = s->FMaxWidth;
    FMinWidth = s->FMinWidth;
    FTag = s->FTag;
    FWidth = s->FWidth;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

String TListColumn::DisplayName() const { return FCaption.empty() ? TCollectionItem::DisplayName() : FCaption; }

void TListColumn::SetAlignment(TAlignment v) {
  FAlignment = v;
  Changed(false);
}
void TListColumn::SetAutoSize(bool v) {
  FAutoSize = v;
  Changed(false);
}
void TListColumn::SetCaption(const String& v) {
  FCaption = v;
  Changed(false);
}
void TListColumn::SetImageIndex(int v) {
  FImageIndex = v;
  Changed(false);
}
void TListColumn::SetMaxWidth(int v) {
  // A negative limit is stored as 0, which Width and SetWidth read as no limit. FWidth itself is
  // left alone; a fixed column meets the new limit at its next SetWidth.
  FMaxWidth = std::max(0, v);
  Changed(false);
}
void TListColumn::SetMinWidth(int v) {
  FMinWidth = std::max(0, v);
  Changed(false);
}

// The width in use, which for an auto-sized column is worked out on each call from the client
// width and the stored widths of the fixed columns. FWidth is the fallback when the collection or
// its list view is not there.
int TListColumn::Width() const {
  if (!FAutoSize) return FWidth;
  // An auto-sized column takes what the others leave.
  auto* cols = dynamic_cast<TListColumns*>(Collection());
  if (!cols || !cols->Owner()) return FWidth;
  int others = 0, autos = 0;
  for (int i = 0; i < cols->Count(); ++i) {
    if (cols->Items(i)->FAutoSize) ++autos;
    else others += cols->Items(i)->FWidth;
  }
  // Auto-sized columns share the rest equally: with a client width of 400 and fixed columns of 100
  // and 60, two of them get (400 - 160) / 2 = 120 each. The limits are applied after the split,
  // the maximum last, so it wins over a larger minimum. When the fixed columns already overfill
  // the client area, the share is negative and ends as 0 unless a minimum lifts it.
  int w = (cols->Owner()->ClientWidth() - others) / std::max(1, autos);
  if (FMinWidth > 0) w = std::max(w, FMinWidth);
  if (FMaxWidth > 0) w = std::min(w, FMaxWidth);
  return std::max(w, 0);
}

// Clamps before comparing, so dragging a divider beyond a limit reports nothing once the limit is
// reached. With a minimum of 50, a request for 20 stores 50. An auto-sized column stores the value
// too, but Width does not return it while the column has an owning view.
void TListColumn::SetWidth(int v) {
  if (FMinWidth > 0) v = std::max(v, FMinWidth);
  if (FMaxWidth > 0) v = std::min(v, FMaxWidth);
  if (FWidth == v) return;
  FWidth = v;
  Changed(false);
}

KELM_PUBLISH(TListColumns) {}

TListColumns::TListColumns(TCustomListView* ListView)
    : TOwnedCollection(ListView, TListColumn::StaticClass()), FListView(ListView) {}

// Whichever column changed, the whole layout is dropped, because the width of a report row is the
// sum of its columns.
void TListColumns::Update(TCollectionItem*) {
  if (FListView) FListView->Changed(true);
}

// ================================================================ items

KELM_PUBLISH(TListItem) {}

// The sub-item list reports its changes back to the item, so editing a sub-item has the same
// effect as a new caption, a re-sort included. The callback holds a bare this, which is sound
// because the item owns the list and both go together.
TListItem::TListItem(TListItems* AOwner) : FOwner(AOwner) {
  FSubItems = std::make_unique<TStringList>();
  FSubItems->SetOnChange(TNotifyEvent::Lambda([this](TObject*) { Changed(ctText); }));
}

TListItem::~TListItem() = default;

// Copies content, not view state: selection, focus, position, cut and drop-target flags stay as
// they were. OnChanging is not asked. FData is copied as a pointer, so both items then refer to
// the same data.
void TListItem::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TListItem*>(Source)) {
    FCaption = s->FCaption;
    FSubItems->Assign(s->FSubItems.get());
    FImageIndex = s->FImageIndex;
    FStateIndex = s->FStateIndex;
    FData = s->FData;
    FChecked = s->FChecked;
    Changed(ctText);
    return;
  }
  TPersistent::Assign(Source);
}

TCustomListView* TListItem::ListView() const { return FOwner ? FOwner->Owner() : nullptr; }

// Sorting comes before the OnChange event, so a handler sees the item at its final index. Inside
// BeginUpdate the sort waits for EndUpdate. Only a text change drops the layout, since caption
// lengths set the cell width of the list and small-icon views; other changes just repaint. Code
// that holds an index across a text change must fetch it again.
void TListItem::Changed(TItemChange Change) {
  if (TCustomListView* lv = ListView()) {
    if (Change == ctText && (lv->SortType() == stText || lv->SortType() == stBoth) && FOwner->FUpdateCount == 0) lv->SortItems();
    lv->Change(this, Change);
    lv->Changed(Change == ctText);
  }
}

void TListItem::SetCaption(const String& v) {
  if (FCaption == v) return;
  // OnChanging may refuse, and then the old caption stays with no further notice. The image, state
  // and check setters do not ask.
  if (TCustomListView* lv = ListView(); lv && !lv->CanChange(this, ctText)) return;
  FCaption = v;
  Changed(ctText);
}

void TListItem::SetSubItems(TStrings* v) { FSubItems->Assign(v); }

void TListItem::SetImageIndex(int v) {
  if (FImageIndex == v) return;
  FImageIndex = v;
  Changed(ctImage);
}

void TListItem::SetStateIndex(int v) {
  if (FStateIndex == v) return;
  FStateIndex = v;
  Changed(ctState);
}

void TListItem::SetChecked(bool v) {
  if (FChecked == v) return;
  // A check mark is reported as ctState, the same kind of change as a selection, so a handler has
  // to look at the item to tell them apart.
  FChecked = v;
  Changed(ctState);
}

void TListItem::SetCut(bool v) {
  FCut = v;
  if (TCustomListView* lv = ListView()) lv->Invalidate();
}

void TListItem::SetDropTarget(bool v) {
  FDropTarget = v;
  if (TCustomListView* lv = ListView()) lv->Invalidate();
}

bool TListItem::Focused() const { return ListView() && ListView()->ItemFocused() == this; }

void TListItem::SetFocused(bool v) {
  if (TCustomListView* lv = ListView()) {
    // Taking focus away acts only on the item that holds it; clearing the flag on another item
    // must not disturb the focused one.
    if (v) lv->SetItemFocused(this);
    else if (lv->ItemFocused() == this) lv->SetItemFocused(nullptr);
  }
}

void TListItem::SetSelected(bool v) {
  // Goes through the view so that a single-selection list drops its previous item and the events
  // are raised. An item without a view just keeps the flag.
  if (TCustomListView* lv = ListView()) lv->SetItemSelected(this, v, false);
  else FSelected = v;
}

int TListItem::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }

TPoint TListItem::Position() const {
  TCustomListView* lv = ListView();
  if (!lv) return FPos;
  // ItemBounds gives client coordinates, and adding the scroll offset turns them into content
  // coordinates that stay the same while scrolling: an item drawn at -20 with FScrollX 100 is at
  // 80.
  TRect r = lv->ItemBounds(Index());
  return {r.Left + lv->FScrollX, r.Top + lv->FScrollY};
}

// ItemBounds uses the stored point in the icon and small-icon views only, and there only when X is
// 0 or more and AutoArrange is off.
void TListItem::SetPosition(TPoint v) {
  FPos = v;
  if (TCustomListView* lv = ListView()) lv->Changed(true);
}

// The item is destroyed on both paths, so the caller must not touch it afterwards.
void TListItem::Delete() {
  if (FOwner) FOwner->Delete(Index());
  else delete this;
}

void TListItem::MakeVisible(bool PartialOK) {
  if (TCustomListView* lv = ListView()) lv->EnsureVisible(Index(), PartialOK);
}

TRect TListItem::DisplayRect(TDisplayCode Code) const {
  TCustomListView* lv = ListView();
  return lv ? lv->ItemPart(Index(), Code) : TRect{};
}

// OnEditing or a read-only view can stop the edit, so the result is read back from the view
// instead of being assumed.
bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  if (!lv) return false;
  lv->StartEdit(this);
  return lv->IsEditing();
}

void TListItem::CancelEdit() {
  // Cancels only an edit of this very item; one running on another item goes on.
  if (TCustomListView* lv = ListView(); lv && lv->FEditItem == this) lv->FinishEdit(true);
}

void TListItem::Update() {
  if (TCustomListView* lv = ListView()) lv->Invalidate();
}

KELM_PUBLISH(TListItems) {}

TListItems::TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}

// Frees the items directly and not through Delete, so no OnDeletion is raised and the view, which
// may be half torn down, is not called.
TListItems::~TListItems() {
  for (TListItem* i : FItems) delete i;
  FItems.clear();
}

void TListItems::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TListItems*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  // The update bracket holds back sorting, layout and scroll bars until all items are copied, so
  // that work is done once instead of once for each item.
  BeginUpdate();
  Clear();
  for (TListItem* i : s->FItems) Add()->Assign(i);
  EndUpdate();
}

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

TListItem* TListItems::Add() { return AddItem(nullptr, -1); }

TListItem* TListItems::Insert(int Index) { return AddItem(nullptr, Index); }

// Puts an item under the ownership of this list, creating one when Item is null. An Index outside
// 0 to Count(), such as the -1 that Add passes, appends. On a text-sorted view the item may be
// moved at once, so use its Index() afterwards and not the Index passed in.
TListItem* TListItems::AddItem(TListItem* Item, int Index) {
  if (!Item) Item = new TListItem(this);
  Item->FOwner = this;
  if (Index < 0 || Index > Count()) Index = Count();
  FItems.insert(FItems.begin() + Index, Item);
  if (FOwner) {
    // Raised after the item is in FItems, so that Index() already works in an OnInsert handler,
    // and before sorting can move it.
    FOwner->InsertItem(Item);
    if ((FOwner->SortType() == stText || FOwner->SortType() == stBoth) && FUpdateCount == 0) FOwner->SortItems();
    FOwner->Changed(true);
  }
  return Item;
}

void TListItems::Delete(int Index) {
  TListItem* item = Item(Index);
  // Must come before the erase and the delete: the OnDeletion handler still finds the item at its
  // index, and the view lets go of its focused, anchor and edited pointers while the item is still
  // alive.
  if (FOwner) FOwner->ItemRemoved(item);
  FItems.erase(FItems.begin() + Index);
  delete item;
  if (FOwner) FOwner->Changed(true);
}

void TListItems::Clear() {
  // Items go from the last to the first, so no erase has to shift the rest, and the bracket leaves
  // one refresh for the end.
  BeginUpdate();
  while (!FItems.empty()) Delete(Count() - 1);
  EndUpdate();
}

// A linear search, which TListItem::Index() relies on; asking each item for its index in a loop
// costs quadratic time.
int TListItems::IndexOf(const TListItem* Value) const {
  auto it = std::find(FItems.begin(), FItems.end(), Value);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TListItems::BeginUpdate() { ++FUpdateCount; }

void TListItems::EndUpdate() {
  // Calls nest, and only the outermost one sorts and refreshes. The count stops at 0, so a surplus
  // call does not upset later brackets.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FOwner) {
    if (FOwner->SortType() == stText || FOwner->SortType() == stBoth) FOwner->SortItems();
    FOwner->Changed(true);
  }
}

// ================================================================ icon options

KELM_PUBLISH(TIconOptions) { Published(b); }

void TIconOptions::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TIconOptions*>(Source)) {
    FArrangement = s->FArrangement;
    FAutoArrange = s->FAutoArrange;
    FWrapText = s->FWrapText;
    // Arrangement and text wrapping feed GetLayout, and AutoArrange decides in ItemBounds whether
    // stored positions count, so any of them calls for a new layout.
    if (FOwner) FOwner->Changed(true);
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TIconOptions::GetOwner() const { return FOwner; }

void TIconOptions::SetArrangement(TIconArrangement v) {
  FArrangement = v;
  if (FOwner) FOwner->Changed(true);
}
void TIconOptions::SetAutoArrange(bool v) {
  FAutoArrange = v;
  if (FOwner) FOwner->Changed(true);
}
void TIconOptions::SetWrapText(bool v) {
  FWrapText = v;
  if (FOwner) FOwner->Changed(true);
}

// ================================================================ TCustomListView

KELM_PUBLISH(TCustomListView) {}

KELM_PUBLISH(TListView) { Published(b); }

TCustomListView::TCustomListView(TComponent* AOwner) : TCustomItemView(AOwner, 250, 150) {
  FItems = std::make_unique<TListItems>(this);
  FColumns = std::make_unique<TListColumns>(this);
  FIconOptions = std::make_unique<TIconOptions>(this);
}

TCustomListView::~TCustomListView() {
  // Comes first because ItemRemoved reads csDestroying to hold back OnDeletion. The image lists
  // are then told to forget FImageLink before it goes away.
  Destroying();
  for (TCustomImageList* l : {FLargeImages, FSmallImages})
    if (l) l->UnRegisterChanges(FImageLink.get());
  KillTimer(Handle(), EditDelayTimer);
  // These point into the items that the reset below frees.
  FFocused = FAnchor = nullptr;
  FEditItem = nullptr;
  FItems.reset();
}

// ---------------------------------------------------------------- properties

void TCustomListView::SetCheckboxes(bool v) {
  FCheckboxes = v;
  Changed(true);
}
void TCustomListView::SetGridLines(bool v) {
  FGridLines = v;
  Invalidate();
}
void TCustomListView::SetMultiSelect(bool v) {
  if (FMultiSelect == v) return;
  FMultiSelect = v;
  // A single selection keeps the first selected item only.
  if (!v) {
    bool first = true;
    for (TListItem* i : FItems->FItems)
      if (i->FSelected) {
        // Goes through SetItemSelected, so each item dropped here raises the usual selection
        // events.
        if (!first) SetItemSelected(i, false, false);
        first = false;
      }
  }
}
void TCustomListView::SetRowSelect(bool v) {
  FRowSelect = v;
  Invalidate();
}
void TCustomListView::SetShowColumnHeaders(bool v) {
  FShowColumnHeaders = v;
  Changed(true);
}
void TCustomListView::SetSortType(TSortType v) {
  FSortType = v;
  // Sorts at once. Other sort types leave the items in their present order; an earlier order is
  // not brought back.
  if (v == stText || v == stBoth) SortItems();
}
void TCustomListView::SetViewStyle(TViewStyle v) {
  if (FViewStyle == v) return;
  FViewStyle = v;
  // The offsets belong to the content of the old view, whose size and direction of flow may be
  // quite different, so the new view starts at its origin.
  FScrollX = FScrollY = 0;
  Changed(true);
}

void TCustomListView::SetLargeImages(TCustomImageList* v) {
  SwapImages(FLargeImages, v);
  Changed(true);
}
void TCustomListView::SetSmallImages(TCustomImageList* v) {
  SwapImages(FSmallImages, v);
  Changed(true);
}

// Drops the pointer to an image list that is being destroyed, before layout, painting or the
// destructor can use it. Both tests are needed, since one list may serve as large and small
// images.
void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomItemView::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FLargeImages) FLargeImages = nullptr;
  if (AComponent == FSmallImages) FSmallImages = nullptr;
}

// With several items selected this is the one with the lowest index, not the one selected last.
TListItem* TCustomListView::Selected() const {
  for (TListItem* i : FItems->FItems)
    if (i->FSelected) return i;
  return nullptr;
}

void TCustomListView::SetSelected(TListItem* v) {
  if (v) {
    SelectOnly(v, false);
    FocusItem(v);
  } else {
    // Clears the selection but leaves the focused item, so the keyboard carries on from where it
    // was.
    ClearSelection();
  }
}

void TCustomListView::SetItemFocused(TListItem* v) { FocusItem(v); }

int TCustomListView::SelCount() const {
  int n = 0;
  for (TListItem* i : FItems->FItems) n += i->FSelected ? 1 : 0;
  return n;
}

int TCustomListView::ItemIndex() const {
  TListItem* s = Selected();
  return s ? s->Index() : -1;
}

void TCustomListView::SetItemIndex(int v) {
  if (v < 0 || v >= FItems->Count()) ClearSelection();
  else SetSelected(FItems->Item(v));
}

// The first item by index whose bottom lies below the header. A row that ends exactly at the
// header's lower edge is hidden and does not count.
TListItem* TCustomListView::TopItem() const {
  for (int i = 0; i < FItems->Count(); ++i)
    if (ItemBounds(i).Bottom > (FViewStyle == vsReport ? HeaderHeight() : 0)) return FItems->Item(i);
  return nullptr;
}

void TCustomListView::ClearSelection() {
  // Walks a copy of the list because the event handlers run inside the loop; one that adds an item
  // or causes a sort would otherwise upset the iteration.
  for (TListItem* i : std::vector<TListItem*>(FItems->FItems))
    if (i->FSelected) SetItemSelected(i, false, false);
}

void TCustomListView::SelectAll() {
  if (!FMultiSelect) return;
  for (TListItem* i : std::vector<TListItem*>(FItems->FItems)) SetItemSelected(i, true, false);
}

TListItem* TCustomListView::GetNextSelected(TListItem* StartItem) const {
  // Null starts at the first item, so a caller can walk the selection by passing each result back
  // in until null is returned.
  int start = StartItem ? StartItem->Index() + 1 : 0;
  for (int i = start; i < FItems->Count(); ++i)
    if (FItems->Item(i)->FSelected) return FItems->Item(i);
  return nullptr;
}

TListItem* TCustomListView::FindCaption(int StartIndex, const String& Value, bool Partial, bool Inclusive, bool Wrap) const {
  return FindItemFrom(FItems.get(), StartIndex, Inclusive, Wrap, [&](TListItem* i) {
    return Partial ? CaptionStartsWith(i->Caption(), Value) : AnsiSameText(i->Caption(), Value);
  });
}

TListItem* TCustomListView::FindData(int StartIndex, void* Value, bool Inclusive, bool Wrap) const {
  return FindItemFrom(FItems.get(), StartIndex, Inclusive, Wrap, [&](TListItem* i) { return i->Data() == Value; });
}

bool TCustomListView::AlphaSort() {
  SortItems();
  return true;
}

void TCustomListView::Arrange(TListArrangement) {
  // A negative X marks an item as not placed by hand, which makes ItemBounds put it back on the
  // grid.
  for (TListItem* i : FItems->FItems) i->FPos = {-1, -1};
  Changed(true);
}

void TCustomListView::Scroll(int DX, int DY) { ScrollTo(FScrollX + DX, FScrollY + DY); }

// ---------------------------------------------------------------- overridables

bool TCustomListView::CanChange(TListItem* Item, TItemChange Change) {
  // Stays true when no handler is set, so changes are accepted by default.
  bool allow = true;
  OnChanging(this, Item, Change, allow);
  return allow;
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) { OnChange(this, Item, Change); }

void TCustomListView::DoSelectItem(TListItem* Item, bool Selected) { OnSelectItem(this, Item, Selected); }

void TCustomListView::ColClick(TListColumn* Column) { OnColumnClick(this, Column); }

// Below 0 puts A first. A handler replaces the caption comparison altogether, and one that leaves
// r alone reports the two as equal. Its answers must form a consistent order, as std::stable_sort
// requires.
int TCustomListView::CompareItems(TListItem* A, TListItem* B) {
  if (OnCompare) {
    int r = 0;
    OnCompare(this, A, B, 0, r);
    return r;
  }
  return AnsiCompareText(A->Caption(), B->Caption());
}

// Raises the event only; the item is freed by TListItems::Delete.
void TCustomListView::Delete(TListItem* Item) { OnDeletion(this, Item); }

void TCustomListView::InsertItem(TListItem* Item) { OnInsert(this, Item); }

// ---------------------------------------------------------------- the native model

void TCustomListView::Changed(bool Layout) {
  // The flag is cleared even inside BeginUpdate, so a query made meanwhile gets a fresh layout,
  // and the refresh held back here is made good by EndUpdate.
  if (Layout) FLayoutValid = false;
  if (FItems && FItems->FUpdateCount > 0) return;
  UpdateScrollBars();
  Invalidate();
}

int TCustomListView::TextHeight() const { return CellHeight(); }

int TCustomListView::HeaderHeight() const {
  // Zero outside the report view, which lets painting and hit testing use the height without
  // asking for the view style.
  if (FViewStyle != vsReport || !FShowColumnHeaders) return 0;
  return TextHeight() + 6;
}

TCustomImageList* TCustomListView::ItemImages() const { return FViewStyle == vsIcon ? FLargeImages : FSmallImages; }

// Works out cell size, cells per row and content size, and keeps them until Changed(true) drops
// them. Cols is 0 where the items run down in columns. Content is in unscrolled pixels and sets
// the limits for scrolling.
const TCustomListView::TLayout& TCustomListView::GetLayout() const {
  if (FLayoutValid) return FLayout;
  // Set before the work starts, so a call that came back here during the calculation would return
  // instead of recursing.
  FLayoutValid = true;
  TLayout& L = FLayout;
  L = TLayout{};
  int th = TextHeight();
  int n = FItems ? FItems->Count() : 0;
  int iw = ItemImages() ? ItemImages()->Width() : 0, ih = ItemImages() ? ItemImages()->Height() : 0;
  int check = FCheckboxes ? CheckSize + 3 : 0;
  int cw = std::max(1, ClientWidth()), ch = std::max(1, ClientHeight());
  switch (FViewStyle) {
    case vsIcon: {
      // With images 16 wide the cell takes the minimum of 75, with 48 it is 80. A client width of
      // 250 then holds 250 / 75 = 3 columns, and one column is kept even when the cell is wider
      // than the view.
      L.CellW = std::max(iw + 32, 75);
      L.CellH = std::max(ih, 32) + 6 + (FIconOptions->WrapText() ? 2 : 1) * th + 4;
      L.Cols = FIconOptions->Arrangement() == iaTop ? std::max(1, cw / L.CellW) : 0;
      break;
    }
    case vsSmallIcon:
    case vsList: {
      int maxText = 0;
      // Measures all captions, so each new layout costs time in proportion to the items. The
      // longest one sets the width for all cells, capped at 300: with check boxes, 16-pixel images
      // and a longest text of 100, a cell is 16 + 16 + 4 + 100 + 8 = 144 wide.
      for (int i = 0; i < n; ++i) maxText = std::max(maxText, TextWidthOf(Font(), FItems->Item(i)->Caption()));
      L.CellW = check + iw + 4 + std::min(maxText, 300) + 8;
      L.CellH = std::max(th + 2, ih + 1);
      L.Cols = FViewStyle == vsSmallIcon ? std::max(1, cw / L.CellW) : 0;
      break;
    }
    case vsReport: {
      // A row must hold the tallest of its text, image and check box.
      L.CellH = std::max({th + 2, ih + 1, FCheckboxes ? CheckSize + 2 : 0});
      int w = 0;
      for (int c = 0; c < FColumns->Count(); ++c) w += FColumns->Items(c)->Width();
      L.CellW = w;
      L.Cols = 1;
      break;
    }
  }
  if (FViewStyle == vsReport) {
    L.Content = {L.CellW, n * L.CellH};
  } else if (FViewStyle == vsList) {
    int rows = std::max(1, ch / L.CellH);
    // Rounded up so that a partly filled column counts: 10 items in columns of 4 rows give (10 +
    // 3) / 4 = 3.
    int cols = (n + rows - 1) / rows;
    L.Content = {cols * L.CellW, std::min(n, rows) * L.CellH};
  } else if (L.Cols > 0) {
    int rows = (n + L.Cols - 1) / L.Cols;
    // With fewer items than columns the content is only as wide as the items: 2 items in a grid of
    // 3 take 2 cells and 1 row.
    L.Content = {std::min(n, L.Cols) * L.CellW, rows * L.CellH};
  } else {
    // Arranged to the left: columns top to bottom.
    int rows = std::max(1, ch / L.CellH);
    int cols = (n + rows - 1) / rows;
    L.Content = {cols * L.CellW, std::min(n, rows) * L.CellH};
  }
  return L;
}

// Bounds in client coordinates, with the scroll offset already taken off. An index outside the
// list gives an empty rectangle, which ItemPart and EnsureVisible test for.
TRect TCustomListView::ItemBounds(int Index) const {
  const TLayout& L = GetLayout();
  if (Index < 0 || Index >= FItems->Count()) return {};
  int x, y;
  switch (FViewStyle) {
    case vsReport:
      // With a header of 19, rows of 15 and FScrollY 10, item 2 spans 19 + 30 - 10 = 39 to 54.
      return {-FScrollX, HeaderHeight() + Index * L.CellH - FScrollY, L.CellW - FScrollX,
              HeaderHeight() + (Index + 1) * L.CellH - FScrollY};
    case vsList: {
      // Must be the same row count as in GetLayout, or the items would not fit the content size.
      // With 4 rows, item 6 lands in column 1, row 2.
      int rows = std::max(1, ClientHeight() / L.CellH);
      x = Index / rows * L.CellW;
      y = Index % rows * L.CellH;
      break;
    }
    default: {
      TListItem* it = FItems->Item(Index);
      // Positions set by hand count only while AutoArrange is off; other items fall back to the
      // cell of their index.
      if (it->FPos.X >= 0 && !FIconOptions->AutoArrange()) {
        x = it->FPos.X;
        y = it->FPos.Y;
      } else if (L.Cols > 0) {
        // Filled row by row: with 3 columns, item 7 is in column 1 of row 2.
        x = Index % L.Cols * L.CellW;
        y = Index / L.Cols * L.CellH;
      } else {
        int rows = std::max(1, ClientHeight() / L.CellH);
        x = Index / rows * L.CellW;
        y = Index % rows * L.CellH;
      }
      break;
    }
  }
  return {x - FScrollX, y - FScrollY, x - FScrollX + L.CellW, y - FScrollY + L.CellH};
}

// Splits the bounds into icon and label for painting, hit testing and editing alike, so all three
// agree on where things are. A code other than bounds, icon or label gives the selectable area:
// both parts joined, or the whole row with row select in the report view.
TRect TCustomListView::ItemPart(int Index, TDisplayCode Code) const {
  TRect b = ItemBounds(Index);
  if (IsRectEmpty(b) || Code == drBounds) return b;
  TListItem* it = FItems->Item(Index);
  TCustomImageList* il = ItemImages();
  int iw = il ? il->Width() : 0, ih = il ? il->Height() : 0;
  // The 4 extra pixels are the 2 on either side that PaintItem takes off again before it draws the
  // text in the views other than vsIcon.
  int tw = TextWidthOf(Font(), it->Caption()) + 4;
  if (FViewStyle == vsIcon) {
    // At least 32 by 32 even without images, matching the minimum height in GetLayout, so labels
    // keep their place.
    int iconW = std::max(iw, 32), iconH = std::max(ih, 32);
    TRect icon{b.Left + (b.Width() - iconW) / 2, b.Top + 2, b.Left + (b.Width() - iconW) / 2 + iconW, b.Top + 2 + iconH};
    int lw = std::min(tw, b.Width() - 2);
    TRect label{b.Left + (b.Width() - lw) / 2, icon.Bottom + 3, b.Left + (b.Width() - lw) / 2 + lw, b.Bottom - 2};
    if (Code == drIcon) return icon;
    if (Code == drLabel) return label;
    TRect u;
    UnionRect(u, icon, label);
    return u;
  }
  int x = b.Left + 2 + (FCheckboxes ? CheckSize + 3 : 0);
  TRect icon{x, b.Top, x + iw, b.Bottom};
  // In the report view the label ends with the first column, so that a long caption does not reach
  // into the sub-items.
  int right = FViewStyle == vsReport && FColumns->Count() > 0 ? b.Left + FColumns->Items(0)->Width() : b.Right;
  // With no check boxes, 16-pixel images and a row starting at 0, the icon spans 2 to 18 and the
  // label starts at 20. A caption 60 wide would end at 84, or at 80 if that is the width of the
  // first column.
  TRect label{icon.Right + (iw ? 2 : 0), b.Top, std::min(icon.Right + (iw ? 2 : 0) + tw, right), b.Bottom};
  if (Code == drIcon) return icon;
  if (Code == drLabel) return label;
  if (FViewStyle == vsReport && FRowSelect) return b;
  TRect u;
  UnionRect(u, icon, label);
  return u;
}

// What counts as a hit depends on the view: the whole cell in the list and small-icon views, the
// whole row in a report with row select, and just icon and label otherwise. Where items placed by
// hand overlap, the lower index wins.
TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  for (int i = 0; i < FItems->Count(); ++i) {
    TRect r = ItemPart(i, FViewStyle == vsReport && !FRowSelect ? drSelectBounds : drBounds);
    if (FViewStyle == vsIcon) r = ItemPart(i, drSelectBounds);
    if (PtInRect(r, {X, Y})) return FItems->Item(i);
  }
  return nullptr;
}

int TCustomListView::ColumnAtPos(int X) const {
  if (FViewStyle != vsReport) return -1;
  int x = -FScrollX;
  for (int c = 0; c < FColumns->Count(); ++c) {
    int w = FColumns->Items(c)->Width();
    // The left edge belongs to the column and the right edge to the next one: with widths 100 and
    // 50, X = 100 is column 1. A column of width 0 is never hit.
    if (X >= x && X < x + w) return c;
    x += w;
  }
  return -1;
}

// Also pulls the offsets back into range, which matters after items were removed or the content
// became smaller. The list view scrolls sideways only, so its vertical offset is held at 0.
void TCustomListView::UpdateScrollBars() {
  const TLayout& L = GetLayout();
  int top = FViewStyle == vsReport ? HeaderHeight() : 0;
  int cw = std::max(1, ClientWidth()), ch = std::max(1, ClientHeight() - top);
  bool horizontalOnly = FViewStyle == vsList;
  FScrollX = std::clamp(FScrollX, 0, std::max(0, L.Content.cx - cw));
  FScrollY = horizontalOnly ? 0 : std::clamp(FScrollY, 0, std::max(0, L.Content.cy - ch));
  // A scroll bar's range includes its last value, hence the - 1: content 500 wide with a page of
  // 200 gives a range of 0 to 499 and a last position of 300, the same limit as the clamp above.
  FBars->SetInfo(SB_HORZ, 0, std::max(0, L.Content.cx - 1), cw, FScrollX);
  FBars->SetInfo(SB_VERT, 0, horizontalOnly ? 0 : std::max(0, L.Content.cy - 1), ch, FScrollY);
}

void TCustomListView::ScrollTo(int X, int Y) {
  const TLayout& L = GetLayout();
  int top = FViewStyle == vsReport ? HeaderHeight() : 0;
  X = std::clamp(X, 0, std::max(0, L.Content.cx - ClientWidth()));
  Y = std::clamp(Y, 0, std::max(0, L.Content.cy - (ClientHeight() - top)));
  if (X == FScrollX && Y == FScrollY) return;
  // The editor was placed at client coordinates and would stay behind while its item moves, so an
  // open edit is accepted first. A scroll that changes nothing has returned already and leaves it
  // open.
  if (FEditItem) FinishEdit(false);
  FScrollX = X;
  FScrollY = Y;
  FBars->SetPos(SB_HORZ, X);
  FBars->SetPos(SB_VERT, Y);
  Invalidate();
}

// Scrolls by the least distance that shows the item. Rows of the report view are not followed
// sideways, as they span all columns.
void TCustomListView::EnsureVisible(int Index, bool PartialOK) {
  TRect r = ItemBounds(Index);
  if (IsRectEmpty(r)) return;
  int top = FViewStyle == vsReport ? HeaderHeight() : 0;
  int dx = 0, dy = 0;
  if (r.Top < top) dy = r.Top - top;
  else if (r.Bottom > ClientHeight() && !(PartialOK && r.Top < ClientHeight())) dy = std::min(r.Bottom - ClientHeight(), r.Top - top);
  if (FViewStyle != vsReport) {
    if (r.Left < 0) dx = r.Left;
    else if (r.Right > ClientWidth() && !(PartialOK && r.Left < ClientWidth())) dx = std::min(r.Right - ClientWidth(), r.Left);
  }
  if (dx || dy) ScrollTo(FScrollX + dx, FScrollY + dy);
}

// Returns false only when OnChanging refused; a null item or one already in the wanted state
// counts as done. The flag is set before OnChange and OnSelectItem, so handlers read the new
// state.
bool TCustomListView::SetItemSelected(TListItem* Item, bool Value, bool ByUser) {
  if (!Item || Item->FSelected == Value) return true;
  if (!CanChange(Item, ctState)) return false;
  if (Value && !FMultiSelect)
    for (TListItem* i : FItems->FItems)
      if (i != Item && i->FSelected) {
        // Set directly instead of through a nested call, so OnChanging is not asked about the item
        // that gives way; it is told by OnChange and OnSelectItem.
        i->FSelected = false;
        Change(i, ctState);
        DoSelectItem(i, false);
      }
  Item->FSelected = Value;
  Invalidate();
  Change(Item, ctState);
  DoSelectItem(Item, Value);
  return true;
}

void TCustomListView::SelectRange(int A, int B) {
  // The ends may come in either order: 6 and 2 select items 2 to 6. Everything outside the range
  // is deselected.
  int lo = std::min(A, B), hi = std::max(A, B);
  for (int i = 0; i < FItems->Count(); ++i) SetItemSelected(FItems->Item(i), i >= lo && i <= hi, true);
}

void TCustomListView::SelectOnly(TListItem* Item, bool ByUser) {
  // The others go first and the wanted item comes last, so an item that is already selected stays
  // so without events. A null Item just empties the selection. The copy guards the loop against
  // handlers that change the list.
  for (TListItem* i : std::vector<TListItem*>(FItems->FItems))
    if (i != Item && i->FSelected) SetItemSelected(i, false, ByUser);
  if (Item) SetItemSelected(Item, true, ByUser);
}

void TCustomListView::FocusItem(TListItem* Item) {
  if (FFocused == Item) return;
  FFocused = Item;
  // Sets the anchor only when there is none, so that extending a range with Shift keeps its
  // origin. Callers that start a new range set FAnchor themselves.
  if (Item) FAnchor = FAnchor ? FAnchor : Item;
  Invalidate();
}

void TCustomListView::ItemRemoved(TListItem* Item) {
  // The handler runs while the view's pointers to the item still hold; after it they are cleared
  // so that none outlives the item.
  if (!ComponentState().Contains(csDestroying)) Delete(Item);
  if (Item == FEditItem) {
    FEditItem = nullptr;
    // The editor is merely hidden and FinishEdit is not called, so the typed text is dropped
    // without OnEdited.
    if (FEditor) FEditor->SetVisible(false);
  }
  if (Item == FFocused) FFocused = nullptr;
  if (Item == FAnchor) FAnchor = nullptr;
}

void TCustomListView::SortItems() {
  if (!FItems) return;
  // Only the pointers move, so selection, focus and anchor stay with their items while indices
  // change. Being stable, the sort keeps items that compare equal in their previous order.
  std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(),
                   [this](TListItem* a, TListItem* b) { return CompareItems(a, b) < 0; });
  Changed(true);
}

// ---------------------------------------------------------------- editing

void TCustomListView::StartEdit(TListItem* Item) {
  if (!Item || FReadOnly) return;
  bool allow = true;
  OnEditing(this, Item, allow);
  if (!allow) return;
  // Before FEditItem is set and the rectangle is taken: scrolling ends a running edit, and it also
  // moves the label that the editor must cover.
  Item->MakeVisible(false);
  FEditItem = Item;
  TRect r = ItemPart(Item->Index(), drLabel);
  ShowLabelEditor([this](bool Cancel) { FinishEdit(Cancel); }, r, std::max(r.Height(), TextHeight() + 4),
                  Item->Caption());
}

void TCustomListView::FinishEdit(bool Cancel) {
  TListItem* item = FEditItem;
  if (!item) return;
  // Cleared before the editor is hidden, so that a second call reached from there, or from a
  // handler below, finds nothing to finish and returns.
  FEditItem = nullptr;
  String s = HideLabelEditor();
  if (!Cancel) {
    OnEdited(this, item, s);
    // Runs the usual caption path, so OnChanging can still refuse the text and a sorted view may
    // move the item.
    item->SetCaption(s);
  }
  Invalidate();
}

// ---------------------------------------------------------------- messages

void TCustomListView::EditDelayExpired() {
  // The delay began with a click on the label; the selection may have changed since, so it is
  // checked again.
  if (FFocused && FFocused->FSelected) StartEdit(FFocused);
}

// Dragging a column divider.
bool TCustomListView::MouseMoveDefault(TMessage& M) {
  // FPressedColumn holds two states: 0 to 999 is a header column held down, and 1000 + c is a drag
  // of the divider at the right of column c. -1 means neither.
  if (FPressedColumn < 1000) return false;
  int c = FPressedColumn - 1000;
  int x = -FScrollX;
  for (int k = 0; k < c; ++k) x += FColumns->Items(k)->Width();
  // The new width is the distance from the column's left edge to the mouse: with a first column of
  // 100 and no scrolling, dragging the divider of column 1 to 230 makes it 130 wide, within the
  // column's limits.
  FColumns->Items(c)->SetWidth(std::max(0, GetXLParam(M.LParam) - x));
  return true;
}

void TCustomListView::CharDefault(TMessage& M) {
  Char c = static_cast<Char>(M.WParam);
  // Control characters such as Enter, Tab and Escape are not search text.
  if (c < 32) return;
  String s;
  AppendUtf8(s, c);
  // The search starts after the focused item and wraps, so typing the same letter again steps
  // through the items that begin with it. Without a focused item, -1 starts it at the first.
  int start = FFocused ? FFocused->Index() : -1;
  if (TListItem* i = FindCaption(start, s, true, false, true)) {
    SelectOnly(i, true);
    FocusItem(i);
    FAnchor = i;
    i->MakeVisible(false);
  }
}

void TCustomListView::WMLButtonUp(TMessage& M) {
  int pressed = FPressedColumn;
  // Reset before anything else, which ends a divider drag and lets an OnColumnClick handler run
  // with no column marked as pressed.
  FPressedColumn = -1;
  if (pressed >= 0 && pressed < 1000) {
    Invalidate();
    TPoint p = PointFromLParam(M.LParam);
    // A click needs press and release over the same header column; moving away before letting go
    // cancels it.
    if (p.Y >= 0 && p.Y < HeaderHeight() && ColumnAtPos(p.X) == pressed) ColClick(FColumns->Items(pressed));
  }
}

void TCustomListView::WMMouseWheelDefault(TMessage& M) {
  int steps = WheelSteps(M.WParam);
  // The list view has no vertical scrolling, so the wheel moves it by whole columns.
  if (FViewStyle == vsList) ScrollTo(FScrollX - steps * GetLayout().CellW, FScrollY);
  else ScrollTo(FScrollX, FScrollY - steps * GetLayout().CellH);
}

void TCustomListView::ScrollDefault(TMessage& M, bool Horizontal) {
  const TLayout& L = GetLayout();
  // One step sideways is a whole column in the list view and 16 pixels elsewhere; one step down is
  // a row.
  int line = Horizontal ? (FViewStyle == vsList ? L.CellW : 16) : L.CellH;
  int page = Horizontal ? ClientWidth() : ClientHeight() - HeaderHeight();
  int v;
  if (!ScrollBarTarget(M.WParam, Horizontal ? FScrollX : FScrollY, line, page, Horizontal ? L.Content.cx : L.Content.cy, v)) return;
  if (Horizontal) ScrollTo(v, FScrollY);
  else ScrollTo(FScrollX, v);
}

void TCustomListView::KeyDownDefault(TMessage& M) {
  int n = FItems->Count();
  if (n == 0) return;
  const TLayout& L = GetLayout();
  int cur = FFocused ? FFocused->Index() : -1;
  int rowsPerCol = std::max(1, ClientHeight() / std::max(1, L.CellH));
  // How far Up and Down move: a full grid row in the icon views, so with 4 columns Down goes from
  // 5 to 9. Where Cols is 0 the result is 1, as the items run down the columns.
  int perRow = FViewStyle == vsReport || FViewStyle == vsList ? 1 : std::max(1, L.Cols);
  int next = -1;
  switch (M.WParam) {
    case VK_UP: next = FViewStyle == vsList ? cur - 1 : cur - perRow; break;
    case VK_DOWN: next = FViewStyle == vsList ? cur + 1 : cur + perRow; break;
    case VK_LEFT:
      if (FViewStyle == vsReport) return;
      next = FViewStyle == vsList ? cur - rowsPerCol : cur - 1;
      break;
    case VK_RIGHT:
      if (FViewStyle == vsReport) return;
      next = FViewStyle == vsList ? cur + rowsPerCol : cur + 1;
      break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    // A page is one row less than fits, so that one row stays in sight as a reference: with 10
    // rows in a report, Page Down moves by 9.
    case VK_PRIOR: next = cur - std::max(1, rowsPerCol - 1) * perRow; break;
    case VK_NEXT: next = cur + std::max(1, rowsPerCol - 1) * perRow; break;
    case VK_SPACE:
      if (FFocused) {
        // Check boxes take the space bar first. Otherwise Ctrl+Space toggles the item, which
        // together with Ctrl+arrow allows picking separate items by keyboard.
        if (FCheckboxes) FFocused->SetChecked(!FFocused->Checked());
        else if (FMultiSelect && IsKeyDown(VK_CONTROL)) SetItemSelected(FFocused, !FFocused->FSelected, true);
        else SetItemSelected(FFocused, true, true);
      }
      return;
    case VK_F2:
      if (FFocused) StartEdit(FFocused);
      return;
    default:
      return;
  }
  // With nothing focused there is no place to move from, so the first item is taken whichever of
  // the moving keys was pressed.
  if (cur < 0) next = 0;
  next = std::clamp(next, 0, n - 1);
  TListItem* item = FItems->Item(next);
  bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
  // Shift selects from the anchor, which stays where it is, so the range can grow and shrink. Ctrl
  // moves the focus and leaves the selection alone. A plain key selects the one item and makes it
  // the new anchor.
  if (FMultiSelect && shift && FAnchor) {
    SelectRange(FAnchor->Index(), next);
  } else if (!(FMultiSelect && ctrl)) {
    SelectOnly(item, true);
    FAnchor = item;
  }
  FocusItem(item);
  item->MakeVisible(false);
}

void TCustomListView::MouseDownDefault(TMessage& M, bool Right, bool Double) {
  TPoint p = PointFromLParam(M.LParam);
  if (!Right && CanFocus() && GetFocus() != Handle()) SetFocus();
  // Accepting the text may re-sort the items, so it has to happen before the click is matched to
  // an item.
  if (FEditItem) FinishEdit(false);
  // Stops an edit that an earlier click set going, so that the second press of a double click does
  // not end in the label editor.
  KillTimer(Handle(), EditDelayTimer);
  if (!Right && p.Y < HeaderHeight()) {
    // The header: a divider starts a resize, a column a click.
    int x = -FScrollX;
    for (int c = 0; c < FColumns->Count(); ++c) {
      x += FColumns->Items(c)->Width();
      // x is the right edge of column c, with 3 pixels of reach on both sides: for a first column
      // of 100, a press from 97 to 103 takes its divider. This is tested before the column itself,
      // or a divider could not be grabbed.
      if (std::abs(p.X - x) <= 3) {
        FPressedColumn = 1000 + c;
        return;
      }
    }
    int c = ColumnAtPos(p.X);
    if (c >= 0 && FColumnClick) {
      FPressedColumn = c;
      Invalidate();
    }
    return;
  }
  if (!Right && FCheckboxes && FViewStyle != vsIcon) {
    // The check box before an item toggles it and selects nothing.
    for (int i = 0; i < FItems->Count(); ++i) {
      if (PtInRect(CheckBoxRect(ItemBounds(i)), p)) {
        FItems->Item(i)->SetChecked(!FItems->Item(i)->Checked());
        return;
      }
    }
  }
  TListItem* item = GetItemAt(p.X, p.Y);
  if (!item) {
    // A click on empty space clears the selection, but not with Ctrl or Shift held, where the user
    // is adding to it.
    if (!Right && !(M.WParam & (MK_CONTROL | MK_SHIFT))) ClearSelection();
    return;
  }
  int index = item->Index();
  bool ctrl = (M.WParam & MK_CONTROL) != 0, shift = (M.WParam & MK_SHIFT) != 0;
  // Read before the selection changes below, since only a click on an item that was already
  // selected and focused may start an edit.
  bool wasSelected = item->FSelected && item == FFocused;
  if (FMultiSelect && !Right && ctrl) {
    SetItemSelected(item, !item->FSelected, true);
    FAnchor = item;
  } else if (FMultiSelect && !Right && shift && FAnchor) {
    SelectRange(FAnchor->Index(), index);
  } else if (!(Right && item->FSelected)) {
    SelectOnly(item, true);
    FAnchor = item;
  }
  FocusItem(item);
  // A partly visible item is left where it is, so that it does not move away under the mouse.
  item->MakeVisible(true);
  // The label is looked up after any scrolling. The edit waits half a second, which leaves time
  // for a double click to cancel it.
  if (!Right && !Double && wasSelected && !FReadOnly && PtInRect(ItemPart(index, drLabel), p))
    SetTimer(Handle(), EditDelayTimer, 500);
}

// ---------------------------------------------------------------- painting

void TCustomListView::PaintItems(HDC DC) {
  if (!DC) return;
  TRect c = ClientRect();
  Fill(DC, c, ColorToRGB(Color()));
  int top = HeaderHeight();
  // The clip keeps half-scrolled rows off the header; RestoreDC lifts it again before the header
  // is painted.
  int saved = SaveDC(DC);
  IntersectClipRect(DC, 0, top, c.Right, c.Bottom);
  for (int i = 0; i < FItems->Count(); ++i) {
    TRect b = ItemBounds(i);
    if (b.Bottom <= top || b.Top >= c.Bottom || b.Right <= 0 || b.Left >= c.Right) continue;
    PaintItem(DC, i);
  }
  if (FViewStyle == vsReport && FGridLines) {
    const TLayout& L = GetLayout();
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(DC, pen);
    int x = -FScrollX;
    for (int k = 0; k < FColumns->Count(); ++k) {
      x += FColumns->Items(k)->Width();
      // The line takes the last pixel inside the column, as x is already where the next one
      // starts.
      MoveToEx(DC, x - 1, top, nullptr);
      LineTo(DC, x - 1, c.Bottom);
    }
    // Starts at the last pixel of the first visible row: with a header of 19, rows of 15 and
    // FScrollY 20 that is 19 + 14 - 5 = 28. The lines run on below the last item to the bottom of
    // the view.
    for (int y = top + L.CellH - 1 - (FScrollY % std::max(1, L.CellH)); y < c.Bottom; y += L.CellH) {
      MoveToEx(DC, 0, y, nullptr);
      LineTo(DC, std::min(c.Right, L.CellW - FScrollX), y);
    }
    // The pen has to be out of the device context before it can be deleted.
    SelectObject(DC, old);
    DeleteObject(pen);
  }
  RestoreDC(DC, saved);
  PaintHeader(DC);
}

void TCustomListView::PaintHeader(HDC DC) {
  int h = HeaderHeight();
  if (h == 0) return;
  TRect c = ClientRect();
  HGDIOBJ old = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  int x = -FScrollX;
  for (int k = 0; k < FColumns->Count(); ++k) {
    TListColumn* col = FColumns->Items(k);
    TRect r{x, 0, x + col->Width(), h};
    // Advanced before the visibility test, so that columns skipped at the left still shift the
    // ones after them.
    x += col->Width();
    if (r.Right <= 0 || r.Left >= c.Right) continue;
    Fill(DC, r, GetSysColor(COLOR_BTNFACE));
    TRect e = r;
    DrawEdge(DC, e, k == FPressedColumn ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (k == FPressedColumn ? 0u : UINT(BF_SOFT)));
    TRect t = r;
    InflateRect(t, -6, 0);
    if (k == FPressedColumn) OffsetRect(t, 1, 1);
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (col->Alignment() == taCenter) fmt |= DT_CENTER;
    else if (col->Alignment() == taRightJustify) fmt |= DT_RIGHT;
    DrawText(DC, col->Caption(), -1, &t, fmt);
  }
  if (x < c.Right) {
    // Fills the header to the right of the last column; when the columns are scrolled out to the
    // left, it starts at 0.
    TRect rest{std::max(x, 0), 0, c.Right, h};
    Fill(DC, rest, GetSysColor(COLOR_BTNFACE));
    TRect e = rest;
    DrawEdge(DC, e, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  SelectObject(DC, old);
}

void TCustomListView::PaintItem(HDC DC, int Index) {
  TListItem* it = FItems->Item(Index);
  TRect b = ItemBounds(Index);
  bool focused = ViewFocused();
  // Without focus a selection shows only if FHideSelection is off, and then in the button colour.
  // A drop target is highlighted in full either way.
  bool hilite = (it->FSelected && (focused || !FHideSelection)) || it->FDropTarget;
  COLORREF selBack = focused || it->FDropTarget ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  COLORREF selFore = focused || it->FDropTarget ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(Font()->Color());
  COLORREF fore = Enabled() ? ColorToRGB(Font()->Color()) : GetSysColor(COLOR_GRAYTEXT);
  TCustomImageList* il = ItemImages();
  HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
  SetBkMode(DC, TRANSPARENT);
  if (FCheckboxes && FViewStyle != vsIcon) {
    TRect box = CheckBoxRect(b);
    DrawFrameControl(DC, box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (it->Checked() ? UINT(DFCS_CHECKED) : 0u));
  }
  TRect icon = ItemPart(Index, drIcon), label = ItemPart(Index, drLabel);
  // An index outside the list, such as -1, draws no image, but the space for it stays.
  if (il && it->ImageIndex() >= 0 && it->ImageIndex() < il->Count()) {
    int ix = icon.Left + (icon.Width() - il->Width()) / 2, iy = icon.Top + (icon.Height() - il->Height()) / 2;
    PaintOnCanvas(*FCanvas, DC, [&] {
      il->Draw(FCanvas.get(), ix, iy, it->ImageIndex(), hilite && focused ? dsSelected : dsNormal, itImage, Enabled());
    });
    // Drawing through the canvas may leave another font in the device context, so the view's own
    // is selected again for the text.
    SelectObject(DC, Font()->Handle());
  }
  if (FViewStyle == vsReport) {
    TRect sel = FRowSelect ? TRect{b.Left, b.Top, b.Right, b.Bottom} : label;
    if (hilite) Fill(DC, sel, selBack);
    int x = b.Left;
    // Runs at least once, so the caption is handled even when there are no columns.
    for (int k = 0; k < std::max(1, FColumns->Count()); ++k) {
      int w = FColumns->Count() > 0 ? FColumns->Items(k)->Width() : b.Width();
      TRect cell{x, b.Top, x + w, b.Bottom};
      x += w;
      // Column 0 is the caption and column k shows sub-item k - 1. An item with fewer sub-items
      // than columns leaves the rest blank.
      String text = k == 0 ? it->Caption() : (k - 1 < it->SubItems()->Count() ? it->SubItems()->Strings(k - 1) : String());
      // The first cell's text starts at the label, clear of check box and icon, but may use the
      // column up to its right edge for alignment.
      TRect t = k == 0 ? TRect{label.Left, b.Top, cell.Right, b.Bottom} : cell;
      InflateRect(t, -2, 0);
      if (k > 0) t.Left += 4;
      UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
      TAlignment a = FColumns->Count() > 0 ? FColumns->Items(k)->Alignment() : taLeftJustify;
      if (a == taCenter) fmt |= DT_CENTER;
      else if (a == taRightJustify) fmt |= DT_RIGHT;
      // Without row select the highlight covers just the label, so the sub-items keep the normal
      // text colour and stay readable on the plain background.
      SetTextColor(DC, hilite && (k == 0 || FRowSelect) ? selFore : fore);
      DrawText(DC, text, -1, &t, fmt);
    }
    if (focused && it == FFocused) DrawFocusRect(DC, sel);
  } else {
    if (hilite) Fill(DC, label, selBack);
    SetTextColor(DC, hilite ? selFore : fore);
    TRect t = label;
    UINT fmt = DT_NOPREFIX | DT_END_ELLIPSIS;
    // Only the icon view can wrap its text. The others use a single line, which DT_VCENTER needs
    // in order to work.
    if (FViewStyle == vsIcon) fmt |= DT_CENTER | (FIconOptions->WrapText() ? UINT(DT_WORDBREAK | DT_EDITCONTROL) : UINT(DT_SINGLELINE));
    else fmt |= DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    if (FViewStyle != vsIcon) InflateRect(t, -2, 0);
    DrawText(DC, it->Caption(), -1, &t, fmt);
    if (focused && it == FFocused) DrawFocusRect(DC, label);
  }
  SelectObject(DC, oldFont);
}
