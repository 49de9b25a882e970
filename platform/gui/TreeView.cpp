// Tree views: nodes, their rows, painting, keys, mouse, scrolling and label editing.
#include "gui/TreeView.h"

#include "core/ClassBuilder.h"
#include "gui/ComCtrls_p.h"
#include "gui/CtrlUtils_p.h"
#include "gui/Forms.h"
#include "gui/WinGDI.h"
#include "core/Lists.h"

#include "core/Exceptions.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/Scope.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

using namespace ctrl_utils;
using namespace comctrls;

namespace {

// Identifies the timer that SelectNode starts and ChangeTimer stops. TimerExpired compares against
// it to tell this timer from the others.
constexpr UINT_PTR ChangeDelayTimer = 0x7E02;

// Dotted connector lines: every other pixel.
void DotH(HDC DC, int X1, int X2, int Y, COLORREF C) {
  // X2 is left out of the run. The parity test uses x + Y, not a count from X1, so dots fall on
  // one fixed checkerboard and lines drawn by separate calls join without doubled or missing dots.
  for (int x = X1; x < X2; ++x)
    if (((x + Y) & 1) == 0) SetPixel(DC, x, Y, C);
}
void DotV(HDC DC, int X, int Y1, int Y2, COLORREF C) {
  for (int y = Y1; y < Y2; ++y)
    if (((X + y) & 1) == 0) SetPixel(DC, X, y, C);
}

}  // namespace


// ================================================================ TTreeNode

KELM_PUBLISH(TTreeNode) {}

TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {}

TTreeNode::~TTreeNode() {
  // Children go down with the node, with no call to the view and no change to the count.
  // TTreeNodes::Delete empties the list first, so this loop has work when the hidden root is
  // destroyed with nodes still under it.
  for (TTreeNode* c : FChildren) delete c;
  FChildren.clear();
}

// Copies what the node itself carries, not its children, expansion or selection.
// TTreeNodes::Assign walks the children and calls this for each copy.
void TTreeNode::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TTreeNode*>(Source)) {
    SetText(s->FText);
    FData = s->FData;
    FImageIndex = s->FImageIndex;
    FSelectedIndex = s->FSelectedIndex;
    FStateIndex = s->FStateIndex;
    FOverlayIndex = s->FOverlayIndex;
    FBold = s->FBold;
    FCut = s->FCut;
    FHasChildren = s->FHasChildren;
    Changed(false);
    return;
  }
  TPersistent::Assign(Source);
}

// Structure says that the set or order of shown rows may differ, so the row list is rebuilt. With
// false the rows stay and only widths, scroll bars and the picture are renewed.
void TTreeNode::Changed(bool Structure) {
  if (FOwner) FOwner->Changed(Structure);
}

TCustomTreeView* TTreeNode::TreeView() const { return FOwner ? FOwner->Owner() : nullptr; }

void TTreeNode::SetText(const String& v) {
  if (FText == v) return;
  FText = v;
  // The stamps of the width cache start at 0 and go up, so -1 matches none of them and the next
  // LabelWidth call looks the new text up again.
  FWidthStamp = -1;
  TCustomTreeView* tv = TreeView();
  // Under text sorting a rename can move the node among its siblings. The sort covers this one
  // level and does not go down.
  if (tv && (tv->SortType() == stText || tv->SortType() == stBoth) && FParent) tv->SortChildren(FParent, false);
  Changed(false);
}

void TTreeNode::SetImageIndex(int v) {
  FImageIndex = v;
  Changed(false);
}
void TTreeNode::SetSelectedIndex(int v) {
  FSelectedIndex = v;
  Changed(false);
}
void TTreeNode::SetStateIndex(int v) {
  FStateIndex = v;
  Changed(false);
}
void TTreeNode::SetOverlayIndex(int v) {
  FOverlayIndex = v;
  Changed(false);
}
void TTreeNode::SetBold(bool v) {
  FBold = v;
  Changed(true);
}
void TTreeNode::SetCut(bool v) {
  FCut = v;
  Changed(false);
}

// The view holds a single drop target, so marking one node unmarks the last. Setting false acts
// only if this node is the current target, and leaves another node's mark alone.
bool TTreeNode::DropTarget() const { return TreeView() && TreeView()->DropTarget() == this; }
void TTreeNode::SetDropTarget(bool v) {
  if (TCustomTreeView* tv = TreeView()) {
    if (v) tv->SetDropTarget(this);
    else if (tv->DropTarget() == this) tv->SetDropTarget(nullptr);
  }
}

bool TTreeNode::Selected() const { return TreeView() && TreeView()->Selected() == this; }
void TTreeNode::SetSelected(bool v) {
  if (TCustomTreeView* tv = TreeView()) {
    if (v) tv->SetSelected(this);
    else if (tv->Selected() == this) tv->SetSelected(nullptr);
  }
}
// Focus and selection are one state here: both read and write the view's selected node.
bool TTreeNode::Focused() const { return Selected(); }
void TTreeNode::SetFocused(bool v) { SetSelected(v); }

// Goes through Expand and Collapse, so the view's events run and may refuse. The node can
// therefore keep its old state after this call.
void TTreeNode::SetExpanded(bool v) {
  if (v) Expand(false);
  else Collapse(false);
}

void TTreeNode::SetHasChildren(bool v) {
  FHasChildren = v;
  Changed(false);
}

// Gives null for a top-level node even though its FParent is set to the hidden root. Code that
// edits child lists has to use FParent; walks such as Level and IsVisible use Parent() and so stop
// below the root.
TTreeNode* TTreeNode::Parent() const {
  if (!FParent || !FParent->FParent) return nullptr;  // the hidden root is no parent
  return FParent;
}

int TTreeNode::Level() const {
  int l = 0;
  for (TTreeNode* p = Parent(); p; p = p->Parent()) ++l;
  return l;
}

int TTreeNode::Index() const { return FParent ? FParent->IndexOf(this) : -1; }

// A linear search. Index, getNextSibling and getPrevSibling all rest on it, so stepping through a
// long sibling list costs a search per step.
int TTreeNode::IndexOf(const TTreeNode* Node) const {
  auto it = std::find(FChildren.begin(), FChildren.end(), Node);
  return it == FChildren.end() ? -1 : static_cast<int>(it - FChildren.begin());
}

// Counts the steps back to the first node in depth-first order. For A with child B, followed by C,
// the walk from C is C, B, A, which gives 2.
int TTreeNode::AbsoluteIndex() const {
  int i = -1;
  for (const TTreeNode* n = this; n; n = n->GetPrev()) ++i;
  return i;
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FChildren[static_cast<std::size_t>(Index)];
}

TTreeNode* TTreeNode::getNextSibling() const {
  if (!FParent) return nullptr;
  int i = FParent->IndexOf(this);
  return i + 1 < FParent->Count() ? FParent->FChildren[static_cast<std::size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  if (!FParent) return nullptr;
  int i = FParent->IndexOf(this);
  return i > 0 ? FParent->FChildren[static_cast<std::size_t>(i - 1)] : nullptr;
}

// Depth-first order, whether or not nodes are expanded: the first child, else the next sibling of
// the nearest ancestor that has one. The climb stops at the hidden root, whose FParent is null.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n && n->FParent; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

// The reverse of GetNext: the last, deepest descendant of the previous sibling, or the parent if
// there is no previous sibling.
TTreeNode* TTreeNode::GetPrev() const {
  TTreeNode* s = getPrevSibling();
  if (s) {
    while (!s->FChildren.empty()) s = s->FChildren.back();
    return s;
  }
  return Parent();
}

// Like GetNext but enters expanded nodes only. It does not check that this node is itself shown;
// BuildRows may rely on it because it starts from a top-level node.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (FExpanded && !FChildren.empty()) return FChildren.front();
  for (const TTreeNode* n = this; n && n->FParent; n = n->FParent)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* s = getPrevSibling();
  if (s) {
    while (s->FExpanded && !s->FChildren.empty()) s = s->FChildren.back();
    return s;
  }
  return Parent();
}

// Tells whether the ancestors are all expanded, so that the node has a row. It says nothing about
// whether that row is scrolled into the window.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    if (!p->FExpanded) return false;
  return true;
}

// A node does not count as its own ancestor, and the hidden root does not match either, since the
// walk uses Parent().
bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
  if (!Value) return false;
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    if (p == Value) return true;
  return false;
}

// The object is gone when this returns, unless its deletion was already under way, so the caller
// must not touch the node afterwards.
void TTreeNode::Delete() {
  if (FOwner) FOwner->Delete(this);
  else delete this;
}

void TTreeNode::DeleteChildren() {
  while (!FChildren.empty()) FChildren.back()->Delete();
  FHasChildren = false;
  Changed(true);
}

// The node opens before its children do, because an OnExpanding handler may create them at that
// moment. The recursion goes on even if this node refused to open.
void TTreeNode::Expand(bool Recurse) {
  if (TCustomTreeView* tv = TreeView()) tv->DoExpand(this, true);
  else FExpanded = true;
  // Walks a copy of the child list: handlers run inside the loop and may add children, which would
  // invalidate iterators into FChildren.
  if (Recurse)
    for (TTreeNode* c : std::vector<TTreeNode*>(FChildren)) c->Expand(true);
}

// Goes from the bottom up, the reverse of Expand. A selection deep inside moves up to each
// collapsing ancestor in turn, so long as the change is allowed.
void TTreeNode::Collapse(bool Recurse) {
  if (Recurse)
    for (TTreeNode* c : std::vector<TTreeNode*>(FChildren)) c->Collapse(true);
  if (TCustomTreeView* tv = TreeView()) tv->DoExpand(this, false);
  else FExpanded = false;
}

// A handler may refuse to open one of the ancestors. The node then has no row, and ScrollIntoView
// does nothing.
void TTreeNode::MakeVisible() {
  for (TTreeNode* p = Parent(); p; p = p->Parent())
    if (!p->FExpanded) p->Expand(false);
  if (TCustomTreeView* tv = TreeView()) tv->ScrollIntoView(this);
}

bool TTreeNode::EditText() {
  TCustomTreeView* tv = TreeView();
  // The permission check belongs here, since StartEdit does not ask. CanEdit raises OnEditing, so
  // each call to this method on an editable tree runs the handler.
  if (!tv || !tv->CanEdit(this)) return false;
  tv->StartEdit(this);
  return tv->IsEditing();
}

// Ends the edit only if it is on this node; an edit on another node goes on.
void TTreeNode::EndEdit(bool Cancel) {
  if (TCustomTreeView* tv = TreeView(); tv && tv->FEditNode == this) tv->FinishEdit(Cancel);
}

bool TTreeNode::IsEditing() const { return TreeView() && TreeView()->FEditNode == this; }

// Empty if the node lies under a collapsed ancestor. A node that is merely scrolled away still
// gets a rectangle, outside the client area: row 5 with top row 2 and height 18 starts at 54,
// while row 0 starts at -36.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
  TCustomTreeView* tv = TreeView();
  if (!tv) return {};
  int row = tv->RowOf(this);
  if (row < 0) return {};
  if (TextOnly) return tv->LabelRect(this, row);
  int h = tv->ItemHeight();
  int y = (row - tv->FTopRow) * h;
  return {0, y, tv->ClientWidth(), y + h};
}

void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  // A node moved onto itself or under its own descendant would form a cycle cut off from the root,
  // so such a call does nothing.
  if (Destination == this || (Destination && Destination->HasAsParent(this))) return;
  TTreeNodes* owner = Destination ? Destination->FOwner : FOwner;
  if (!owner) return;
  TTreeNode* newParent;
  int pos;
  // naAdd, naAddFirst and naInsert place the node in Destination's own list, the two child modes
  // in the list below it. With no Destination the hidden root is the parent, so the node becomes
  // top-level.
  switch (Mode) {
    case naAdd:
      newParent = Destination ? Destination->FParent : owner->FRoot.get();
      pos = -1;
      break;
    case naAddFirst:
      newParent = Destination ? Destination->FParent : owner->FRoot.get();
      pos = 0;
      break;
    case naAddChild:
      newParent = Destination ? Destination : owner->FRoot.get();
      pos = -1;
      break;
    case naAddChildFirst:
      newParent = Destination ? Destination : owner->FRoot.get();
      pos = 0;
      break;
    case naInsert:
    default:
      newParent = Destination ? Destination->FParent : owner->FRoot.get();
      pos = Destination ? Destination->Index() : -1;
      break;
  }
  auto& old = FParent->FChildren;
  old.erase(std::find(old.begin(), old.end(), this));
  if (pos < 0 || pos > newParent->Count()) pos = newParent->Count();
  newParent->FChildren.insert(newParent->FChildren.begin() + pos, this);
  FParent = newParent;
  Changed(true);
}

bool TTreeNode::AlphaSort(bool Recurse) {
  if (TCustomTreeView* tv = TreeView()) {
    tv->SortChildren(this, Recurse);
    return true;
  }
  return false;
}

// ================================================================ TTreeNodes

KELM_PUBLISH(TTreeNodes) {}

// The hidden root is a node without text or parent that FCount leaves out. It gives top-level
// nodes a child list like the others, so adding, sorting and deleting need no special case for
// them.
TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) { FRoot = std::make_unique<TTreeNode>(this); }

TTreeNodes::~TTreeNodes() = default;

void TTreeNodes::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TTreeNodes*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  Clear();
  std::function<void(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* toParent) {
    for (TTreeNode* c : from->FChildren) {
      // Text and data go in with the new node, so the OnAddition handler already sees them; the
      // other properties follow in Assign. There SetText meets an equal text and returns early,
      // without a second sort.
      TTreeNode* n = InternalAdd(toParent, -1, c->Text(), c->Data());
      n->Assign(c);
      copy(c, n);
    }
  };
  copy(s->FRoot.get(), FRoot.get());
  EndUpdate();
}

// Index counts nodes of every level in depth-first order. The walk starts at the first node each
// time, so a loop over all indexes takes quadratic time; following GetNext does not.
TTreeNode* TTreeNodes::Item(int Index) const {
  if (Index < 0 || Index >= FCount) ListIndexError(Index);
  TTreeNode* n = GetFirstNode();
  for (int i = 0; i < Index && n; ++i) n = n->GetNext();
  return n;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return FRoot->getFirstChild(); }

// The Add and Insert variants all end here. The node is linked and counted first, then sorted into
// place, and only then announced through Added, so a handler finds it where it belongs.
TTreeNode* TTreeNodes::InternalAdd(TTreeNode* Parent, int Position, const String& S, void* Ptr) {
  if (!Parent) Parent = FRoot.get();
  auto* n = new TTreeNode(this);
  n->FText = S;
  n->FData = Ptr;
  n->FParent = Parent;
  // A negative position means append, and so does one past the end.
  if (Position < 0 || Position > Parent->Count()) Position = Parent->Count();
  Parent->FChildren.insert(Parent->FChildren.begin() + Position, n);
  ++FCount;
  if (FOwner) {
    // Text sorting overrules the requested position. The sort is stable, so the position still
    // decides the order among nodes that compare equal.
    if (FOwner->SortType() == stText || FOwner->SortType() == stBoth) FOwner->SortChildren(Parent, false);
    FOwner->Added(n);
  }
  Changed(true);
  return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
// Sibling only names the list. The node goes to the end of that list, not next to Sibling, and
// without a Sibling it becomes the last top-level node.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
  return InternalAdd(Sibling ? Sibling->FParent : nullptr, -1, S, Ptr);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const String& S) { return AddObjectFirst(Sibling, S, nullptr); }
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const String& S, void* Ptr) {
  return InternalAdd(Sibling ? Sibling->FParent : nullptr, 0, S, Ptr);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr) { return InternalAdd(Parent, -1, S, Ptr); }
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const String& S) { return AddChildObjectFirst(Parent, S, nullptr); }
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const String& S, void* Ptr) { return InternalAdd(Parent, 0, S, Ptr); }
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const String& S) { return InsertObject(Sibling, S, nullptr); }
// The new node takes Sibling's place and pushes it down by one. Without a Sibling it is appended
// at the top level.
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const String& S, void* Ptr) {
  if (!Sibling) return InternalAdd(nullptr, -1, S, Ptr);
  return InternalAdd(Sibling->FParent, Sibling->Index(), S, Ptr);
}

// Nodes leave in the order: children, notice to the view, unlinking, freeing. The hidden root is
// refused, and so is a node already on its way out, as when a deletion handler deletes the same
// node again.
void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node || Node == FRoot.get() || Node->FDeleting) return;
  // Set before the children go. If the selected child is deleted, NodeDeleting would otherwise
  // pick this node as the new selection although it is next to be freed.
  Node->FDeleting = true;
  // Children go first, each told to the tree.
  while (!Node->FChildren.empty()) Delete(Node->FChildren.back());
  // Must come before the unlinking below, because the view looks for a new selection among the
  // node's siblings and its parent.
  if (FOwner) FOwner->NodeDeleting(Node);
  if (TTreeNode* p = Node->FParent) {
    auto& v = p->FChildren;
    v.erase(std::remove(v.begin(), v.end(), Node), v.end());
  }
  --FCount;
  delete Node;
  Changed(true);
}

void TTreeNodes::Clear() {
  // Keeps NodeDeleting from selecting one neighbour after another while the tree empties. Both
  // this flag and the update count are put back even if a handler throws.
  if (FOwner) FOwner->FClearing = true;
  BeginUpdate();
  TryFinally([&] { while (FRoot->Count() > 0) Delete(FRoot->FChildren.back()); },
             [&] {
               EndUpdate();
               if (FOwner) FOwner->FClearing = false;
             });
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

// Calls nest, and the view is refreshed when the outermost one ends. A surplus call leaves the
// count at 0 and merely refreshes again.
void TTreeNodes::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0) Changed(true);
}

// During a batch even a change of text marks the rows stale. BuildRows then runs afresh and drops
// the cached content width as well, so neither outlives the batch.
void TTreeNodes::Changed(bool Structure) {
  if (FOwner && FUpdateCount == 0) FOwner->Changed(Structure);
  else if (FOwner) FOwner->FRowsValid = false;
}

// ================================================================ TCustomTreeView

KELM_PUBLISH(TCustomTreeView) {}

KELM_PUBLISH(TTreeView) { Published(b); }

// Cached label widths for one font. A node's own FTextWidth holds while its FWidthStamp equals
// Stamp; raising Stamp outdates the widths of all nodes at once without visiting them. ByText lets
// nodes with the same text share one measurement.
struct TCustomTreeView::TLabelWidths {
  // The font the widths were measured in.
  String FontName;
  int FontHeight = 0, FontStyle = 0, FontPitch = 0;
  int Stamp = 0;
  std::unordered_map<String, int> ByText;
};

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomItemView(AOwner, 121, 97), FLabelWidths(std::make_unique<TLabelWidths>()) {
  FNodes = std::make_unique<TTreeNodes>(this);
}

TCustomTreeView::~TCustomTreeView() {
  // From here on ComponentState holds csDestroying, which NodeDeleting checks before it raises
  // events or moves the selection.
  Destroying();
  FClearing = true;
  if (FImages) FImages->UnRegisterChanges(FImageLink.get());
  KillTimer(Handle(), EditDelayTimer);
  KillTimer(Handle(), ChangeDelayTimer);
  FSelected = nullptr;
  // The nodes are freed here, while the view's other members still exist. They go through the node
  // destructor, not TTreeNodes::Delete, so OnDeletion is not raised for them.
  FNodes.reset();
}

// FEditor can outlive an edit as a hidden control, so it is handed out only while a node is being
// edited.
TCustomEdit* TCustomTreeView::EditControl() const { return FEditNode ? FEditor : nullptr; }

// ---------------------------------------------------------------- properties

void TCustomTreeView::SetSelected(TTreeNode* v) { SelectNode(v, false); }

// FTopRow is an index into FRows, so the rows must be current before it is used. An empty tree
// gives null.
TTreeNode* TCustomTreeView::TopItem() const {
  BuildRows();
  return FTopRow < static_cast<int>(FRows.size()) ? FRows[static_cast<std::size_t>(FTopRow)] : nullptr;
}

// The node must have a row before it can be scrolled to. Near the end of the tree it does not
// reach the top: with 20 rows and 8 to a page, row 15 is asked for but the top row stops at 12.
void TCustomTreeView::SetTopItem(TTreeNode* v) {
  if (!v) return;
  v->MakeVisible();
  int r = RowOf(v);
  if (r >= 0) ScrollToRow(r);
}

void TCustomTreeView::SetDropTarget(TTreeNode* v) {
  if (FDropTarget == v) return;
  FDropTarget = v;
  Invalidate();
}

void TCustomTreeView::SetImages(TCustomImageList* v) {
  if (SwapImages(FImages, v)) Changed(true);
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomItemView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    // The list is being destroyed, so the pointer has to go before Changed, which reads the image
    // sizes through it.
    FImages = nullptr;
    Changed(true);
  }
}

void TCustomTreeView::SetIndent(int v) {
  FIndent = std::max(0, v);
  Changed(true);
}
void TCustomTreeView::SetRowSelect(bool v) {
  FRowSelect = v;
  Invalidate();
}
void TCustomTreeView::SetShowButtons(bool v) {
  FShowButtons = v;
  Changed(true);
}
void TCustomTreeView::SetShowLines(bool v) {
  FShowLines = v;
  Invalidate();
}
void TCustomTreeView::SetShowRoot(bool v) {
  FShowRoot = v;
  Changed(true);
}
// Switching to a text order sorts the whole tree at once. Other values leave the nodes as they
// stand; an earlier order is not brought back.
void TCustomTreeView::SetSortType(TSortType v) {
  if (FSortType == v) return;
  FSortType = v;
  if (v == stText || v == stBoth) AlphaSort(true);
}

// ---------------------------------------------------------------- overridables

bool TCustomTreeView::CanChange(TTreeNode* Node) {
  // The change goes ahead unless an OnChanging handler sets this to false. CanExpand, CanCollapse
  // and CanEdit work the same way.
  bool allow = true;
  OnChanging(this, Node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) { OnChange(this, Node); }

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
  bool allow = true;
  OnExpanding(this, Node, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) { OnExpanded(this, Node); }

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
  bool allow = true;
  OnCollapsing(this, Node, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) { OnCollapsed(this, Node); }

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
  // Answered without raising OnEditing, so handlers are not asked about a read-only tree or a null
  // node.
  if (FReadOnly || !Node) return false;
  bool allow = true;
  OnEditing(this, Node, allow);
  return allow;
}

void TCustomTreeView::Edit(TTreeNode* Node, String& S) { OnEdited(this, Node, S); }

void TCustomTreeView::Delete(TTreeNode* Node) { OnDeletion(this, Node); }

void TCustomTreeView::Added(TTreeNode* Node) { OnAddition(this, Node); }

// PaintNode calls this right before it reads ImageIndex, so a handler can supply the index when
// the node is first drawn.
void TCustomTreeView::GetImageIndex(TTreeNode* Node) { OnGetImageIndex(this, Node); }

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) { OnGetSelectedIndex(this, Node); }

// An OnCompare handler replaces the text comparison entirely. If it leaves r alone the nodes count
// as equal and keep their order.
int TCustomTreeView::CompareNodes(TTreeNode* A, TTreeNode* B) {
  if (OnCompare) {
    int r = 0;
    OnCompare(this, A, B, 0, r);
    return r;
  }
  return AnsiCompareText(A->Text(), B->Text());
}

// False means that the handler has drawn the item itself; PaintNode then leaves out the
// background, text and focus frame.
bool TCustomTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State) {
  bool def = true;
  OnCustomDrawItem(this, Node, State, def);
  return def;
}

// ---------------------------------------------------------------- operations

void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->getNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->getNextSibling()) n->Collapse(true);
}

bool TCustomTreeView::AlphaSort(bool Recurse) {
  SortChildren(FNodes->FRoot.get(), Recurse);
  return true;
}

// The comparison has to be consistent (if a comes before b, then b not before a, and so on through
// chains), because std::stable_sort has undefined behaviour otherwise. That binds OnCompare
// handlers too.
void TCustomTreeView::SortChildren(TTreeNode* Parent, bool Recurse) {
  if (!Parent) return;
  std::stable_sort(Parent->FChildren.begin(), Parent->FChildren.end(),
                   [this](TTreeNode* a, TTreeNode* b) { return CompareNodes(a, b) < 0; });
  if (Recurse)
    for (TTreeNode* c : Parent->FChildren) SortChildren(c, true);
  Changed(true);
}

void TCustomTreeView::LoadFromStream(TStream* Stream) {
  TStringList lines;
  lines.LoadFromStream(Stream);
  // Clear opens and closes a batch of its own; this outer one keeps the view from refreshing until
  // the new nodes are in.
  FNodes->BeginUpdate();
  FNodes->Clear();
  // levels[i] is the last node read at depth i, the parent for a following line at depth i + 1.
  // For lines A, tab B, tab tab C, tab D it grows to A, B, C; D then finds A at index 0 and the
  // list becomes A, D.
  std::vector<TTreeNode*> levels;
  for (int i = 0; i < lines.Count(); ++i) {
    String s = lines[i];
    int level = 0;
    while (level < static_cast<int>(s.size()) && (s[static_cast<std::size_t>(level)] == '\t' || s[static_cast<std::size_t>(level)] == ' ')) ++level;
    String text = s.substr(static_cast<std::size_t>(level));
    if (Trim(text).empty()) continue;
    // A line can be at most one level deeper than the one before it. After a top-level line, three
    // tabs count as one, so the index below stays within the list.
    level = std::min(level, static_cast<int>(levels.size()));
    TTreeNode* parent = level > 0 ? levels[static_cast<std::size_t>(level - 1)] : nullptr;
    TTreeNode* n = FNodes->AddChild(parent, text);
    levels.resize(static_cast<std::size_t>(level));
    levels.push_back(n);
  }
  FNodes->EndUpdate();
}

void TCustomTreeView::SaveToStream(TStream* Stream) {
  TStringList lines;
  // Depth-first order with one tab per level, the form LoadFromStream reads. Only text and depth
  // are written, not images, data or expansion.
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNext()) lines.Add(String(static_cast<std::size_t>(n->Level()), '\t') + n->Text());
  lines.SaveToStream(Stream);
}

void TCustomTreeView::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(&f);
}

void TCustomTreeView::SaveToFile(const String& FileName) {
  // The tree is written to memory first, so a failure while the lines are gathered happens before
  // the file is touched.
  TMemoryStream f;
  SaveToStream(&f);
  f.SaveToFile(FileName);
}

// ---------------------------------------------------------------- the native model

void TCustomTreeView::Changed(bool Structure) {
  if (Structure) FRowsValid = false;
  FContentWidth.Valid = false;  // a text, image or level may have changed
  // In a batch the caches are marked stale but nothing is measured or painted; EndUpdate makes
  // this call again once the count is back to 0.
  if (FNodes && FNodes->FUpdateCount > 0) return;
  UpdateScrollBars();
  Invalidate();
}

// All rows share this height, and scrolling, hit tests and painting multiply or divide by it. A
// text cell of 15 gives 18; with images 20 high the row becomes 21.
int TCustomTreeView::ItemHeight() const {
  int h = CellHeight() + 3;
  if (FImages) h = std::max(h, FImages->Height() + 1);
  if (FStateImages) h = std::max(h, FStateImages->Height() + 1);
  return h;
}

// FRows lists the nodes whose ancestors are all expanded, from top to bottom. It holds bare
// pointers and is rebuilt on demand, so a method that reads it needs this call first, and whatever
// changes the tree must clear FRowsValid.
void TCustomTreeView::BuildRows() const {
  if (FRowsValid) return;
  FRowsValid = true;
  // The content width is the widest of the shown rows, so it goes stale along with them.
  FContentWidth.Valid = false;
  FRows.clear();
  if (!FNodes) return;
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextVisible()) FRows.push_back(n);
}

// Gives -1 for a null node or one hidden under a collapsed ancestor. The search is linear in the
// number of shown rows.
int TCustomTreeView::RowOf(const TTreeNode* Node) const {
  BuildRows();
  auto it = std::find(FRows.begin(), FRows.end(), Node);
  return it == FRows.end() ? -1 : static_cast<int>(it - FRows.begin());
}

// Counts whole rows, so one cut off at the bottom is left out: 100 pixels at 18 per row give 5.
// The lower limit of 1 keeps paging and clamping meaningful in a tiny window.
int TCustomTreeView::VisibleRowCount() const { return std::max(1, ClientHeight() / std::max(1, ItemHeight())); }

// A client coordinate that shrinks as the view scrolls right and may be negative. Level 2 with the
// root column shown, an indent of 19 and a scroll of 10 gives 3 * 19 - 10 = 47.
int TCustomTreeView::NodeIndent(const TTreeNode* Node) const {
  // Where the node's own column begins: one indent per level, one more for the root's lines.
  return (Node->Level() + (FShowRoot ? 1 : 0)) * FIndent - FScrollX;
}

// The offsets here are repeated in ContentWidth, GetHitTestInfoAt and PaintNode and must be
// changed together. A column at 47 with images 16 wide and no state image puts the label at 47 + 2
// + 17 = 66; a text of 50 then ends it at 120.
TRect TCustomTreeView::LabelRect(const TTreeNode* Node, int Row) const {
  int h = ItemHeight();
  int y = (Row - FTopRow) * h;
  int x = NodeIndent(Node) + 2;
  if (FStateImages && Node->StateIndex() >= 0) x += FStateImages->Width();
  if (FImages) x += FImages->Width() + 1;
  return {x, y, x + LabelWidth(Node) + 4, y + h};
}

// Has to run before the LabelWidth overload that takes a device context, which trusts the stamp as
// it finds it. The font's colour is not compared, since it has no bearing on widths.
void TCustomTreeView::CheckLabelFont() const {
  const TFont* font = Font();
  TLabelWidths& m = *FLabelWidths;
  const int style = static_cast<int>(font->Style().Bits()), pitch = static_cast<int>(font->Pitch());
  if (m.FontName == font->Name() && m.FontHeight == font->Height() && m.FontStyle == style && m.FontPitch == pitch)
    return;
  m.FontName = font->Name();
  m.FontHeight = font->Height();
  m.FontStyle = style;
  m.FontPitch = pitch;
  ++m.Stamp;  // every node's width is stale
  m.ByText.clear();
}

// The device context is fetched at the first text that really needs measuring, so a pass answered
// from the caches takes none.
HDC TCustomTreeView::TLazyDC::Get() {
  if (!DC) {
    DC = GetDC(0);
    Old = SelectObject(DC, View->Font()->Handle());
  }
  return DC;
}

TCustomTreeView::TLazyDC::~TLazyDC() {
  if (!DC) return;
  // The font goes out of the device context before release: GDI expects the original object to be
  // selected back.
  SelectObject(DC, Old);
  ReleaseDC(0, DC);
}

// Looks in three places, cheapest first: the node's own stamp, the widths by text, then DrawText.
// An empty text is 0 wide and needs no device context.
int TCustomTreeView::LabelWidth(const TTreeNode* Node, TLazyDC& DC) const {
  TLabelWidths& m = *FLabelWidths;
  if (Node->FWidthStamp == m.Stamp) return Node->FTextWidth;
  int width = 0;
  if (!Node->Text().empty()) {
    // The map is emptied once it holds the larger of 1024 and twice the node count: 300 nodes
    // allow 1024 texts, 5000 nodes allow 10000. Widths already stored in nodes stay valid, as the
    // stamp does not move.
    auto known = m.ByText.find(Node->Text());
    if (known != m.ByText.end()) {
      width = known->second;
    } else {
      TRect r{0, 0, 0, 0};
      // DT_CALCRECT measures without drawing. DT_NOPREFIX makes an ampersand count as an ordinary
      // character, matching the call in PaintNode that draws the text.
      DrawText(DC.Get(), Node->Text(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      width = r.Width();
      // Texts of nodes long gone are let go once they far outnumber the nodes.
      if (m.ByText.size() >= std::max<std::size_t>(1024, 2 * static_cast<std::size_t>(FNodes->Count()))) m.ByText.clear();
      m.ByText.emplace(Node->Text(), width);
    }
  }
  Node->FTextWidth = width;
  Node->FWidthStamp = m.Stamp;
  return width;
}

int TCustomTreeView::LabelWidth(const TTreeNode* Node) const {
  CheckLabelFont();
  TLazyDC dc{this};
  return LabelWidth(Node, dc);
}

int TCustomTreeView::ContentWidth() const {
  BuildRows();
  const TFont* font = Font();
  // The key holds what may change without a call to Changed: the font and the image sizes. Indent
  // and ShowRoot are left out because their setters call Changed, which clears Valid.
  TContentWidth key;
  key.FontName = font->Name();
  key.FontHeight = font->Height();
  key.FontStyle = static_cast<int>(font->Style().Bits());
  key.FontPitch = static_cast<int>(font->Pitch());
  // -1 stands for no image list, so it differs from any real width.
  key.ImagesWidth = FImages ? FImages->Width() : -1;
  key.StateWidth = FStateImages ? FStateImages->Width() : -1;
  TContentWidth& cached = FContentWidth;
  if (cached.Valid && cached.FontName == key.FontName && cached.FontHeight == key.FontHeight &&
      cached.FontStyle == key.FontStyle && cached.FontPitch == key.FontPitch && cached.ImagesWidth == key.ImagesWidth &&
      cached.StateWidth == key.StateWidth)
    return cached.Width;
  // Each label's right edge as LabelRect places it unscrolled. Only labels not measured yet in
  // this font are measured, all on one device context: a node added, renamed or removed
  // outside a batch costs one measure, not one per node.
  CheckLabelFont();
  int w = 0;
  TLazyDC dc{this};
  for (const TTreeNode* node : FRows) {
    // NodeIndent subtracts the scroll offset; adding it back makes the result independent of the
    // current scroll position.
    int x = NodeIndent(node) + FScrollX + 2;
    if (FStateImages && node->StateIndex() >= 0) x += FStateImages->Width();
    if (FImages) x += FImages->Width() + 1;
    w = std::max(w, x + LabelWidth(node, dc) + 4);
  }
  key.Valid = true;
  key.Width = w;
  cached = std::move(key);
  return w;
}

void TCustomTreeView::UpdateScrollBars() {
  BuildRows();
  int rows = static_cast<int>(FRows.size());
  int page = VisibleRowCount();
  // Rows may have vanished since the last call, so the old top row is pulled back into range. With
  // 20 rows and a page of 8 the range is 0 to 19 and the top row at most 12.
  FTopRow = std::clamp(FTopRow, 0, std::max(0, rows - page));
  FBars->SetInfo(SB_VERT, 0, std::max(0, rows - 1), page, FTopRow);
  int cw = ContentWidth();
  int w = std::max(1, ClientWidth());
  FScrollX = std::clamp(FScrollX, 0, std::max(0, cw - w));
  FBars->SetInfo(SB_HORZ, 0, std::max(0, cw - 1), w, FScrollX);
}

// Out-of-range rows are clamped, so callers may pass FTopRow plus or minus any step. If the top
// row does not move, nothing is repainted and an open edit stays open.
void TCustomTreeView::ScrollToRow(int Row) {
  BuildRows();
  int rows = static_cast<int>(FRows.size());
  Row = std::clamp(Row, 0, std::max(0, rows - VisibleRowCount()));
  if (Row == FTopRow) return;
  FTopRow = Row;
  FBars->SetPos(SB_VERT, Row);
  // The label editor was placed over the label's old position, so the edit is closed, keeping its
  // text, when the rows move.
  if (FEditNode) FinishEdit(false);
  Invalidate();
}

// Scrolls no further than needed. With top row 0 and a page of 8, row 10 makes row 3 the top, so
// the node is the last whole row; a row already in view moves nothing.
void TCustomTreeView::ScrollIntoView(const TTreeNode* Node) {
  int r = RowOf(Node);
  if (r < 0) return;
  int page = VisibleRowCount();
  if (r < FTopRow) ScrollToRow(r);
  else if (r >= FTopRow + page) ScrollToRow(r - page + 1);
}

// Clicks, keys, code and deletion all change the selection through here. False means OnChanging
// refused and nothing was altered; selecting the current node again succeeds without events. A
// null Node clears the selection.
bool TCustomTreeView::SelectNode(TTreeNode* Node, bool ByUser) {
  if (Node == FSelected) return true;
  if (!CanChange(Node)) return false;
  if (FEditNode) FinishEdit(false);
  FSelected = Node;
  if (Node) Node->MakeVisible();
  Invalidate();
  // Only user moves wait. SetTimer with the same id restarts the wait, so holding an arrow key
  // down reports the node where it stops, not those passed on the way.
  if (FChangeDelay > 0 && ByUser) {
    // The change is reported once the selection rests.
    FPendingChange = Node;
    SetTimer(Handle(), ChangeDelayTimer, static_cast<UINT>(FChangeDelay));
  } else {
    Change(Node);
  }
  return true;
}

void TCustomTreeView::ChangeTimer() {
  // A window timer repeats until killed, and one report is wanted.
  KillTimer(Handle(), ChangeDelayTimer);
  // Code may have selected another node during the wait. That change was reported at once, so the
  // pending one is dropped.
  if (FPendingChange && FPendingChange == FSelected) Change(FPendingChange);
  FPendingChange = nullptr;
}

// The state flips between two events: the question, which may refuse, and the notice afterwards.
// True means the node is in the wanted state, also when it was there already; a null node counts
// as nothing to do.
bool TCustomTreeView::DoExpand(TTreeNode* Node, bool ExpandIt) {
  if (!Node || Node->FExpanded == ExpandIt) return true;
  if (ExpandIt) {
    // Lazy trees fill the node here.
    if (!CanExpand(Node)) return false;
    // Asked after CanExpand, so children added by an OnExpanding handler count.
    if (!Node->HasChildren()) return false;
    Node->FExpanded = true;
    FRowsValid = false;
    Changed(true);
    Expand(Node);
  } else {
    if (!CanCollapse(Node)) return false;
    Node->FExpanded = false;
    // A hidden selection moves to the collapsed node.
    if (FSelected && FSelected->HasAsParent(Node)) SelectNode(Node, true);
    FRowsValid = false;
    Changed(true);
    Collapse(Node);
  }
  return true;
}

// Called by TTreeNodes::Delete while the node is still linked. The deletion event comes first,
// with the node whole; then each pointer the view keeps to it is cleared, since the node is freed
// soon after. A new pointer member to a node needs a line here as well.
void TCustomTreeView::NodeDeleting(TTreeNode* Node) {
  if (!ComponentState().Contains(csDestroying)) Delete(Node);
  if (Node == FDropTarget) FDropTarget = nullptr;
  if (Node == FHot) FHot = nullptr;
  if (Node == FPendingChange) FPendingChange = nullptr;
  if (Node == FClickedSelected) FClickedSelected = nullptr;
  if (Node == FEditNode) {
    // The edit is dropped without OnEdited. Clearing the node first means that a FinishEdit call
    // made while the editor hides finds nothing to write to.
    FEditNode = nullptr;
    if (FEditor) FEditor->SetVisible(false);
  }
  if (Node == FSelected) {
    // The selection moves to a neighbour, as the platform's tree does; emptying the tree
    // leaves nothing selected without telling.
    TTreeNode* next = nullptr;
    if (!FClearing) {
      next = Node->getNextSibling();
      if (!next) next = Node->getPrevSibling();
      if (!next) next = Node->Parent();
      // A parent marked this way is being deleted with its whole subtree. Nothing is selected
      // then, and Change(nullptr) reports it.
      if (next && next->FDeleting) next = nullptr;
    }
    // Cleared before SelectNode runs: if a handler refuses the neighbour, the selection is empty
    // and does not point at the dying node.
    FSelected = nullptr;
    if (next && !ComponentState().Contains(csDestroying)) SelectNode(next, false);
    else if (!FClearing && !ComponentState().Contains(csDestroying)) Change(nullptr);
  }
  // Must stay last. SelectNode above may have rebuilt FRows while Node was still in its parent's
  // list, and the rows would then keep a pointer to freed memory.
  FRowsValid = false;
}

// ---------------------------------------------------------------- hit tests

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
  THitTests h = GetHitTestInfoAt(X, Y);
  if (!(h.Contains(htOnItem) || h.Contains(htOnButton) || h.Contains(htOnIndent) || h.Contains(htOnRight))) return nullptr;
  BuildRows();
  int row = FTopRow + Y / std::max(1, ItemHeight());
  return row >= 0 && row < static_cast<int>(FRows.size()) ? FRows[static_cast<std::size_t>(row)] : nullptr;
}

THitTests TCustomTreeView::GetHitTestInfoAt(int X, int Y) const {
  THitTests r;
  if (Y < 0) r += htAbove;
  if (Y >= ClientHeight()) r += htBelow;
  if (X < 0) r += htToLeft;
  if (X >= ClientWidth()) r += htToRight;
  // Points outside the client area end here, possibly with two flags, such as above and to the
  // left.
  if (!r.Empty()) return r;
  BuildRows();
  // With top row 3 and height 18, Y = 40 falls in row 3 + 2 = 5.
  int row = FTopRow + Y / std::max(1, ItemHeight());
  if (row >= static_cast<int>(FRows.size())) return {htNowhere};
  TTreeNode* n = FRows[static_cast<std::size_t>(row)];
  int col = NodeIndent(n);
  TRect label = LabelRect(n, row);
  int x = col + 2;
  // The whole indent column reacts as the button, wider than the painted box: a column at 47 with
  // an indent of 19 takes X from 28 to 46.
  if (X < col) {
    // The button sits in the column before the node's.
    if (FShowButtons && n->HasChildren() && (FShowRoot || n->Level() > 0) && X >= col - FIndent) return {htOnButton};
    return {htOnIndent};
  }
  // The tests run from left to right, with x moving past each image the node has. Each test may
  // assume that the point lies right of the parts before it.
  if (FStateImages && n->StateIndex() >= 0) {
    if (X < x + FStateImages->Width()) return {htOnStateIcon};
    x += FStateImages->Width();
  }
  if (FImages) {
    if (X < x + FImages->Width() + 1) return {htOnItem, htOnIcon};
  }
  if (X < label.Right) return {htOnItem, htOnLabel};
  return {htOnRight};
}

// ---------------------------------------------------------------- editing

void TCustomTreeView::StartEdit(TTreeNode* Node) {
  if (!Node) return;
  Node->MakeVisible();
  int row = RowOf(Node);
  if (row < 0) return;
  // Set after MakeVisible, which may scroll. ScrollToRow ends the edit in progress, and with
  // FEditNode set earlier it would end this one before it began.
  FEditNode = Node;
  TRect r = LabelRect(Node, row);
  ShowLabelEditor([this](bool Cancel) { FinishEdit(Cancel); }, r, r.Height(), Node->Text());
}

void TCustomTreeView::FinishEdit(bool Cancel) {
  TTreeNode* node = FEditNode;
  if (!node) return;
  // Cleared before the editor is hidden and OnEdited runs, so a second call from either of them
  // returns at once and the text is applied once.
  FEditNode = nullptr;
  String s = HideLabelEditor();
  if (!Cancel) {
    // The handler gets the text by reference and may alter it before it becomes the node's.
    Edit(node, s);
    node->SetText(s);
  }
  Invalidate();
}

// ---------------------------------------------------------------- messages

void TCustomTreeView::EditDelayExpired() {
  // Last step of a slow click: a press on the label of the selected node sets FClickedSelected,
  // the release starts the delay, and the edit opens here if that node is still selected.
  TTreeNode* n = FClickedSelected;
  FClickedSelected = nullptr;
  if (n && n == FSelected && CanEdit(n)) StartEdit(n);
}

bool TCustomTreeView::TimerExpired(UINT_PTR Id) {
  if (Id != ChangeDelayTimer) return false;
  ChangeTimer();
  return true;
}

// Hot tracking follows the node under the mouse.
bool TCustomTreeView::MouseMoveDefault(TMessage& M) {
  if (!FHotTrack) return false;
  TPoint p = PointFromLParam(M.LParam);
  // Only the icon and label make a node hot, not the empty space beside them.
  TTreeNode* n = GetHitTestInfoAt(p.X, p.Y).Contains(htOnItem) ? GetNodeAt(p.X, p.Y) : nullptr;
  if (n != FHot) {
    FHot = n;
    Invalidate();
  }
  return false;
}

void TCustomTreeView::WMLButtonUp(TMessage& M) {
  if (FClickedSelected) {
    // The release must fall on the same node's label as the press; otherwise the click does not
    // lead to an edit.
    TPoint p = PointFromLParam(M.LParam);
    if (GetNodeAt(p.X, p.Y) == FClickedSelected && GetHitTestInfoAt(p.X, p.Y).Contains(htOnLabel))
      SetTimer(Handle(), EditDelayTimer, 500);
    else
      FClickedSelected = nullptr;
  }
}

void TCustomTreeView::WMMouseWheelDefault(TMessage& M) {
  int steps = WheelSteps(M.WParam);
  // Positive steps move toward the top of the tree. ScrollToRow clamps at both ends.
  if (steps != 0) ScrollToRow(FTopRow - steps);
}

void TCustomTreeView::ScrollDefault(TMessage& M, bool Horizontal) {
  if (Horizontal) {
    if (!IsScrollMove(M.WParam)) return;  // before measuring every row's width
    int w = ClientWidth(), content = ContentWidth(), x = FScrollX;
    ScrollBarTarget(M.WParam, FScrollX, FIndent, w, content, x);
    // If the content is narrower than the window the upper bound is 0, which pins the view to the
    // left edge.
    x = std::clamp(x, 0, std::max(0, content - w));
    if (x == FScrollX) return;
    FScrollX = x;
    FBars->SetPos(SB_HORZ, x);
    Invalidate();
    return;
  }
  int top;
  if (ScrollBarTarget(M.WParam, FTopRow, 1, VisibleRowCount(), static_cast<int>(FRows.size()), top)) ScrollToRow(top);
}

void TCustomTreeView::KeyDownDefault(TMessage& M) {
  BuildRows();
  if (FRows.empty()) return;
  TTreeNode* cur = FSelected;
  int row = cur ? RowOf(cur) : -1;
  int last = static_cast<int>(FRows.size()) - 1;
  // One row less than a page, so a row of the old page stays in view as a guide. With 8 rows
  // shown, Page Down moves from row 10 to row 17.
  int page = std::max(1, VisibleRowCount() - 1);
  // Clamping turns a step past either end into the end row. If that row is selected already,
  // SelectNode returns without events.
  auto go = [&](int r) { SelectNode(FRows[static_cast<std::size_t>(std::clamp(r, 0, last))], true); };
  switch (M.WParam) {
    case VK_UP: go(row < 0 ? 0 : row - 1); return;
    case VK_DOWN: go(row < 0 ? 0 : row + 1); return;
    case VK_PRIOR: go(row - page); return;
    case VK_NEXT: go(row + page); return;
    case VK_HOME: go(0); return;
    case VK_END: go(last); return;
    // Left first closes an open node; on a closed or childless one it goes to the parent.
    case VK_LEFT:
      if (!cur) return;
      if (cur->Expanded() && cur->HasChildren()) DoExpand(cur, false);
      else if (cur->Parent()) SelectNode(cur->Parent(), true);
      return;
    // Right first opens the node; pressed again, it goes to the first child.
    case VK_RIGHT:
      if (!cur) return;
      if (cur->HasChildren() && !cur->Expanded()) DoExpand(cur, true);
      else if (cur->getFirstChild()) SelectNode(cur->getFirstChild(), true);
      return;
    case VK_ADD:
      if (cur) DoExpand(cur, true);
      return;
    case VK_SUBTRACT:
      if (cur) DoExpand(cur, false);
      return;
    case VK_MULTIPLY:
      if (cur) cur->Expand(true);
      return;
    case VK_F2:
      if (cur) cur->EditText();
      return;
    default:
      return;
  }
}

void TCustomTreeView::CharDefault(TMessage& M) {
  Char c = static_cast<Char>(M.WParam);
  // Control characters such as Backspace, Enter and Escape arrive as characters too and must not
  // enter the search text.
  if (c < 32) return;
  BuildRows();
  if (FRows.empty()) return;
  // Characters typed within a second search on: the next shown node that begins with them.
  DWORD now = GetTickCount();
  // The unsigned subtraction also gives the right gap when the tick counter has wrapped round to 0
  // in between.
  if (now - FSearchTime > 1000) FSearch.clear();
  FSearchTime = now;
  AppendUtf8(FSearch, c);
  int n = static_cast<int>(FRows.size());
  int start = FSelected ? RowOf(FSelected) : -1;
  // A single character starts at the row after the selection, so pressing it in a later search
  // moves to the next match: from row 3 of 5 the order is 4, 0, 1, 2, 3. A longer text starts at
  // row 3 itself, so a selection that still matches stays.
  bool single = Length(FSearch) == 1;
  for (int k = single ? 1 : 0; k <= n; ++k) {
    int r = ((start < 0 ? 0 : start) + k) % n;
    TTreeNode* node = FRows[static_cast<std::size_t>(r)];
    if (CaptionStartsWith(node->Text(), FSearch)) {
      SelectNode(node, true);
      return;
    }
  }
}

void TCustomTreeView::MouseDownDefault(TMessage& M, bool Right, bool Double) {
  TPoint p = PointFromLParam(M.LParam);
  if (!Right && CanFocus() && GetFocus() != Handle()) SetFocus();
  // Comes before the hit test, because storing the edited text can re-sort the nodes or change a
  // label's width.
  if (FEditNode) FinishEdit(false);
  THitTests h = GetHitTestInfoAt(p.X, p.Y);
  TTreeNode* n = GetNodeAt(p.X, p.Y);
  if (!n) return;
  if (Right) {
    if (FRightClickSelect && (h.Contains(htOnItem) || FRowSelect)) SelectNode(n, true);
    return;
  }
  // The button opens or closes the node without selecting it.
  if (h.Contains(htOnButton)) {
    DoExpand(n, !n->Expanded());
    return;
  }
  bool onItem = h.Contains(htOnItem) || h.Contains(htOnStateIcon) || (FRowSelect && (h.Contains(htOnRight) || h.Contains(htOnIndent)));
  if (!onItem) return;
  if (Double) {
    // The first click of the pair may have started the edit delay; stopping it keeps the editor
    // from opening after a double click.
    FClickedSelected = nullptr;
    KillTimer(Handle(), EditDelayTimer);
    if (n->HasChildren()) DoExpand(n, !n->Expanded());
    return;
  }
  // A press on the label of the selected node is only remembered, and WMLButtonUp decides whether
  // it starts the edit delay.
  if (n == FSelected && h.Contains(htOnLabel) && !FReadOnly) FClickedSelected = n;
  else {
    FClickedSelected = nullptr;
    SelectNode(n, true);
    // SelectNode may have been refused, so the node opens only if it really became the selection.
    if (FAutoExpand && n == FSelected) DoExpand(n, true);
  }
}

// ---------------------------------------------------------------- painting

void TCustomTreeView::PaintItems(HDC DC) {
  if (!DC) return;
  TRect c = ClientRect();
  Fill(DC, c, ColorToRGB(Color()));
  BuildRows();
  int h = ItemHeight();
  int rows = static_cast<int>(FRows.size());
  // Goes on while a row's top edge is inside the window, so a row cut off at the bottom is painted
  // too: at height 18 a window of 100 gets six rows.
  for (int r = FTopRow; r < rows && (r - FTopRow) * h < c.Bottom; ++r) PaintNode(DC, FRows[static_cast<std::size_t>(r)], r);
}

void TCustomTreeView::PaintNode(HDC DC, TTreeNode* Node, int Row) {
  int h = ItemHeight();
  int y = (Row - FTopRow) * h;
  int cy = y + h / 2;
  int col = NodeIndent(Node);
  COLORREF lineColor = GetSysColor(COLOR_GRAYTEXT);
  bool focused = ViewFocused();
  bool selected = Node == FSelected;
  // Connector lines: through the columns of the ancestors that go on below, and to this node.
  if (FShowLines && (FShowRoot || Node->Level() > 0)) {
    // The middle of the column before the node's, shared with the button below. A column at 47
    // with an indent of 19 gives 47 - 9 - 1 = 37.
    int x = col - FIndent / 2 - 1;
    // The first node of the tree has nothing above it, so its line starts at mid-height. A last
    // sibling's line ends there, as nothing follows.
    bool first = !Node->getPrevSibling() && !Node->Parent();
    DotV(DC, x, first ? cy : y, Node->getNextSibling() ? y + h : cy + 1, lineColor);
    DotH(DC, x, col, cy, lineColor);
    // Each ancestor's line lies one indent further left. It is drawn only where that ancestor has
    // a later sibling for the line to lead to.
    int ax = x - FIndent;
    for (TTreeNode* a = Node->Parent(); a && (FShowRoot || a->Level() > 0); a = a->Parent(), ax -= FIndent)
      if (a->getNextSibling()) DotV(DC, ax, y, y + h, lineColor);
  }
  if (FShowButtons && Node->HasChildren() && (FShowRoot || Node->Level() > 0)) {
    int bx = col - FIndent / 2 - 1;
    TRect b{bx - 4, cy - 4, bx + 5, cy + 5};
    // Painted over the connector lines, so they seem to stop at the box.
    Fill(DC, b, ColorToRGB(Color()));
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRect(DC, b, frame);
    DeleteObject(frame);
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    for (int i = bx - 2; i <= bx + 2; ++i) SetPixel(DC, i, cy, ink);
    // The horizontal stroke alone is a minus; the vertical one turns it into a plus for a
    // collapsed node.
    if (!Node->Expanded())
      for (int i = cy - 2; i <= cy + 2; ++i) SetPixel(DC, bx, i, ink);
  }
  int x = col + 2;
  if (FStateImages && Node->StateIndex() >= 0) {
    if (Node->StateIndex() < FStateImages->Count()) FStateImages->Draw(FCanvas.get(), x, y + (h - FStateImages->Height()) / 2, Node->StateIndex());
    x += FStateImages->Width();
  }
  if (FImages) {
    if (selected) GetSelectedIndex(Node);
    else GetImageIndex(Node);
    int img = selected ? Node->SelectedIndex() : Node->ImageIndex();
    PaintOnCanvas(*FCanvas, DC, [&] {
      // An index outside the list draws nothing, yet the label keeps its offset, because LabelRect
      // reserves the image width for every node.
      if (img >= 0 && img < FImages->Count())
        FImages->Draw(FCanvas.get(), x, y + (h - FImages->Height()) / 2, img, selected && focused ? dsSelected : dsNormal, itImage, Enabled());
    });
  }
  TRect label = LabelRect(Node, Row);
  bool hilite = selected && (focused || !FHideSelection);
  bool drop = Node == FDropTarget;
  COLORREF back = ColorToRGB(Color()), fore = ColorToRGB(Font()->Color());
  // Later tests override earlier ones. A drop target or focused selection gets the highlight
  // colours, an unfocused selection only a grey back; a disabled view then changes the text
  // colour, and hot tracking has the last word on it.
  if (drop || (hilite && focused)) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (hilite) {
    back = GetSysColor(COLOR_BTNFACE);
  }
  if (!Enabled()) fore = GetSysColor(COLOR_GRAYTEXT);
  if (Node == FHot && FHotTrack && !hilite) fore = GetSysColor(COLOR_HOTLIGHT);
  TCustomDrawState state;
  if (selected) state += cdsSelected;
  if (selected && focused) state += cdsFocused;
  if (!Enabled()) state += cdsDisabled;
  if (Node == FHot) state += cdsHot;
  // The item's colours and font go to the canvas, where a custom-draw handler may change them.
  PaintOnCanvas(*FCanvas, DC, [&] {
    // Assigned afresh for each node, since the bold style or a handler's changes would otherwise
    // carry over to the next one.
    FCanvas->Font()->Assign(Font());
    if (Node->Bold()) FCanvas->Font()->SetStyle(FCanvas->Font()->Style() + fsBold);
    FCanvas->Font()->SetColor(static_cast<TColor>(fore));
    FCanvas->Brush()->SetColor(static_cast<TColor>(back));
    // The handler is asked even for the node being edited. That node's text is then left out
    // because the editor lies over it. The return leaves the lambda, not PaintNode.
    if (!CustomDrawItem(Node, state) || Node == FEditNode) return;
    TRect fillRect = label;
    // A whole-row selection is the platform's only for trees without lines: with lines the
    // label alone is highlighted, and the lines and the expander stay.
    if (FRowSelect && !FShowLines) {
      fillRect.Left = 0;
      fillRect.Right = ClientWidth();
    }
    // The background is filled only when it is not the tree's own colour (a system colour's
    // value compared as the colour it stands for).
    if (hilite || drop || ColorToRGB(FCanvas->Brush()->Color()) != ColorToRGB(Color())) FCanvas->FillRect(fillRect);
    HDC cdc = FCanvas->Handle();
    SetBkMode(cdc, TRANSPARENT);
    TRect t = label;
    // LabelRect adds 4 to the text width; shifting by 2 leaves 2 pixels on either side.
    t.Left += 2;
    DrawText(cdc, Node->Text(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (selected && focused) DrawFocusRect(cdc, fillRect);
  });
}
