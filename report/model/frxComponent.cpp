/*
 * Base behaviour of the objects in a report tree: memory, parent links, bounds, fonts, names,
 * alignment, and loading, saving and copying through the XML serializer. A parent deletes its
 * children, and SetParent is where child lists, the report's name index and inherited fonts are
 * kept in step. The four bound setters feed LayoutChanged, while the absolute positions are summed
 * up the parent chain on demand. Reading goes through LoadFrom, which empties the object first and
 * gives it back its own name at the end. The dialog classes at the end wrap a live GUI control,
 * forward changes to it and choose the window that hosts it.
 */
#include "report/model/frxComponent.h"

#include "core/ClassBuilder.h"
#include "core/Filer.h"
#include "core/Format.h"
#include "core/Lists.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Control.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "gui/Pictures.h"
#include "gui/WinControl.h"
#include "report/model/frxDBSet.h"
#include "report/serialize/frxDrawnProperties.h"
#include "report/common/frxKind.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

// Read by the constructor for each new object's font, so a change reaches only objects created
// after it.
TFontCharset DefaultCharset = 1;

namespace {

// Set while CreateForDesign constructs, so the object is designing from its first moment.
thread_local bool gCreatingForDesign = false;

}  // namespace

// ================================================================ TfrxComponent

KELM_PUBLISH(TfrxComponent) {}

// Kind tests through the class table: every object of every page built passes here.
TComponent* TfrxComponent::PlatformOwner(TComponent* AOwner) {
  // A report component given as owner is not the platform owner: its report is, and the component
  // becomes the parent in the constructor. If it belongs to no report the platform owner is null,
  // and only the parent link ties the new object to anything.
  if (auto* parent = KindOf<TfrxComponent>(AOwner)) return parent->FindParentReport();
  return AOwner;
}

std::uint64_t TfrxComponent::FLayoutRevision = 0;

namespace {

// Freed report objects' blocks, by size in steps of 16 bytes, each list threaded through the
// blocks themselves. A block is always allocated at the full size of its step, so any block of a
// list fits any object of that step.
// Under AddressSanitizer nothing is kept, so that a use of a freed object is still caught.
constexpr std::size_t kBlockStep = 16;
#if defined(__SANITIZE_ADDRESS__)
// With 0, a request of one byte or more goes straight to the global allocator, and operator delete
// takes the matching path.
constexpr std::size_t kLargestKept = 0;
#else
// A multiple of kBlockStep: the largest size, 4096, gives step (4096 + 15) / 16 = 256, the last
// entry of Lists.
constexpr std::size_t kLargestKept = 4096;
#endif
// Limit over all the lists together, 32 * 1048576 = 33554432 bytes; blocks freed beyond it go back
// to the global allocator.
constexpr std::size_t kMostKeptBytes = std::size_t{32} << 20;

// Written over the first bytes of a freed block, so kBlockStep must stay at least as large as this
// struct.
struct TKeptBlock {
  TKeptBlock* Next;
};

// Lists is indexed by step, so entry 1 holds 16 byte blocks and entry 2 holds 32 byte blocks.
// Bytes counts whole steps, not the sizes asked for. Lock guards both.
struct TKeptBlocks {
  std::mutex Lock;
  TKeptBlock* Lists[kLargestKept / kBlockStep + 1] = {};
  std::size_t Bytes = 0;
};

// Never destroyed: report objects may still be freed while the program ends.
TKeptBlocks& KeptBlocks() {
  static TKeptBlocks* blocks = new TKeptBlocks;
  return *blocks;
}

}  // namespace

// Rounds up to a whole step: 100 bytes give (100 + 15) / 16 = 7, a block of 112. The block freed
// last is handed out first, with its old contents still in it, so constructors must set every
// field they rely on. The lock is dropped before the global allocator is called.
void* TfrxComponent::operator new(std::size_t Size) {
  if (Size > kLargestKept) return ::operator new(Size);
  const std::size_t step = (Size + kBlockStep - 1) / kBlockStep;
  TKeptBlocks& kept = KeptBlocks();
  {
    std::lock_guard<std::mutex> hold(kept.Lock);
    if (TKeptBlock* block = kept.Lists[step]) {
      kept.Lists[step] = block->Next;
      kept.Bytes -= step * kBlockStep;
      return block;
    }
  }
  return ::operator new(step * kBlockStep);
}

// Size must be the one operator new was given, or the block lands in the list of another step and
// is later handed to an object it can't hold. The language passes the right size when an object is
// deleted through a base whose destructor is virtual.
void TfrxComponent::operator delete(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  if (Size <= kLargestKept) {
    const std::size_t step = (Size + kBlockStep - 1) / kBlockStep;
    TKeptBlocks& kept = KeptBlocks();
    std::lock_guard<std::mutex> hold(kept.Lock);
    // Counts the block about to be added, so the total may reach the limit but not pass it.
    if (kept.Bytes + step * kBlockStep <= kMostKeptBytes) {
      auto* k = static_cast<TKeptBlock*>(Block);
      k->Next = kept.Lists[step];
      kept.Lists[step] = k;
      kept.Bytes += step * kBlockStep;
      return;
    }
  }
  ::operator delete(Block);
}

TfrxComponent::TfrxComponent(TComponent* AOwner)
    : TComponent(PlatformOwner(AOwner)), FIsDesigning(gCreatingForDesign) {
  // A new object may take the place in memory of one that is gone: it counts as changed.
  LayoutChanged();
  FFont.SetName("Arial");
  FFont.SetSize(10);
  FFont.SetColor(clBlack);
  FFont.SetCharset(DefaultCharset);
  // Hooked up after the defaults are set: FontChanged would otherwise run for each of them and
  // clear FParentFont.
  FFont.SetOnChange(MakeEvent(this, &TfrxComponent::FontChanged));
  // Inside a constructor this is the base SetParent, even for a derived class that overrides it.
  // TfrxDialogControl therefore places its control later, from InitControl.
  if (auto* parent = KindOf<TfrxComponent>(AOwner)) SetParent(parent);
}

// The handler goes first so that no font change reaches an object being torn down. The parent link
// is cut while the children are still attached, so the report drops the names of the whole subtree
// in one pass, before Clear deletes them.
TfrxComponent::~TfrxComponent() {
  FFont.SetOnChange(TNotifyEvent());
  if (FParent) SetParent(nullptr);
  Clear();
  LayoutChanged();
}

// Throws for a null class, one outside TfrxComponent or an abstract one. The last argument is
// ignored.
TfrxComponent* TfrxComponent::CreateForDesign(TClass Class, TComponent* AOwner, int) {
  if (!Class || !Class->InheritsFrom(TfrxComponent::StaticClass()) || Class->IsAbstract())
    throw EInvalidOperation(Format(ReportResources()->TextOf("exCreateClass"), {Class ? Class->Name() : String("nil")}));
  // Objects that the constructor itself creates on this thread are marked as designing too.
  TRestore<bool> designing(gCreatingForDesign, true);
  return static_cast<TfrxComponent*>(Class->Create(AOwner));
}

TfrxComponent* TfrxComponent::Objects(int Index) const {
  if (Index < 0 || Index >= ObjectCount()) ListIndexError(Index);
  return FObjects[static_cast<std::size_t>(Index)];
}

// Moves the object to the end of the new parent's list; null detaches it. The walk up from Value
// refuses the object itself and its descendants before anything has changed, so a refused call
// leaves the tree as it was.
void TfrxComponent::SetParent(TfrxComponent* Value) {
  if (Value == FParent) return;
  for (TfrxComponent* p = Value; p; p = p->FParent)
    if (p == this) throw EInvalidOperation(ReportResources()->TextOf("exInsideItself"));
  TfrxReport* oldReport = FParent ? FParent->FindParentReport() : nullptr;
  TfrxReport* newReport = Value ? Value->FindParentReport() : nullptr;
  // Must happen while the object still hangs under the old report. Adding to the new index comes
  // last, once the new link stands. A move within one report leaves the index alone.
  if (oldReport != newReport && oldReport) oldReport->IndexSubtree(this, false);
  if (FParent) {
    auto& siblings = FParent->FObjects;
    // Searched from the back because Clear deletes the last child first, which makes each removal
    // immediate. base() points one past the element found: for the last of three children it is
    // end(), and end() - 1 is that child. The object must be in the list.
    siblings.erase(std::find(siblings.rbegin(), siblings.rend(), this).base() - 1);
  }
  // The child lists of both parents change with the object's own place.
  if (FParent) FParent->LayoutChanged();
  FParent = Value;
  if (FParent) FParent->FObjects.push_back(this);
  if (FParent) FParent->LayoutChanged();
  LayoutChanged();
  if (oldReport != newReport && newReport) newReport->IndexSubtree(this, true);
  // An object that inherits its font takes the new parent's; for others this only stores the false
  // flag again.
  if (FParent) SetParentFont(FParentFont);
}

// The result is a buffer of this object that the next call refills. It does not follow later
// changes to the tree, so don't create or delete objects while walking it.
const std::vector<TfrxComponent*>& TfrxComponent::AllObjects() const {
  FAllObjects.clear();
  CollectObjects(FAllObjects);
  return FAllObjects;
}

// Lists a child before its own descendants and leaves out the object it is called on.
void TfrxComponent::CollectObjects(std::vector<TfrxComponent*>& List) const {
  for (TfrxComponent* c : FObjects) {
    List.push_back(c);
    c->CollectObjects(List);
  }
}

// The search starts at the object itself, so a page returns itself. Null when no page is above.
TfrxPage* TfrxComponent::Page() const {
  for (const TfrxComponent* c = this; c; c = c->FParent)
    if (c->InheritsFrom(TfrxPage::StaticClass())) return static_cast<TfrxPage*>(const_cast<TfrxComponent*>(c));
  return nullptr;
}

// A report returns itself; null means the object hangs in a loose tree, which callers here must
// handle.
TfrxReport* TfrxComponent::FindParentReport() const {
  for (const TfrxComponent* c = this; c; c = c->FParent)
    if (c->FIsReport) return static_cast<TfrxReport*>(const_cast<TfrxComponent*>(c));
  return nullptr;
}

// Ignores case and never returns the object it is called on. The first match in tree order wins.
// It uses its own list so that a caller walking AllObjects is not disturbed.
TfrxComponent* TfrxComponent::FindObject(const String& AName) const {
  std::vector<TfrxComponent*> all;
  CollectObjects(all);
  for (TfrxComponent* c : all)
    if (SameText(c->Name(), AName)) return c;
  return nullptr;
}

namespace {
// Stores a bound and tells whether it changed; a NaN counts as a change each time.
bool StoreBound(Extended& Field, Extended Value) {
  // 0.0 and -0.0 compare equal, so the sign is compared as well and a change between them is
  // stored.
  if (Field == Value && std::signbit(Field) == std::signbit(Value)) return false;
  Field = Value;
  return true;
}
}  // namespace

// A restricted object ignores the new value silently. rfDontMove guards left and top, rfDontSize
// width and height.
void TfrxComponent::SetLeft(Extended Value) {
  if (!Restricted(rfDontMove) && StoreBound(FLeft, Value)) LayoutChanged();
}
void TfrxComponent::SetTop(Extended Value) {
  if (!Restricted(rfDontMove) && StoreBound(FTop, Value)) LayoutChanged();
}
void TfrxComponent::SetWidth(Extended Value) {
  if (!Restricted(rfDontSize) && StoreBound(FWidth, Value)) LayoutChanged();
}
void TfrxComponent::SetHeight(Extended Value) {
  if (!Restricted(rfDontSize) && StoreBound(FHeight, Value)) LayoutChanged();
}

// Each side passes its own restriction test, so an object that may not move can still be resized
// by the same call.
void TfrxComponent::SetBounds(Extended ALeft, Extended ATop, Extended AWidth, Extended AHeight) {
  SetLeft(ALeft);
  SetTop(ATop);
  SetWidth(AWidth);
  SetHeight(AHeight);
}

namespace {
// Objects on a dialog page are placed on its form, not below the page. Asked of the class
// chain rather than by a cast: the designer asks it of every object on every release.
bool IsOnDialogPage(const TfrxComponent* Parent) {
  return Parent->InheritsFrom(TfrxPage::StaticClass()) && static_cast<const TfrxPage*>(Parent)->IsDialogPage();
}
}  // namespace

// Adds up the offsets to the top of the tree: 10 inside a parent at 20, under a root at 0, gives
// 30. A child of a dialog page ends the sum with its own offset.
Extended TfrxComponent::AbsLeft() const {
  if (!FParent || IsOnDialogPage(FParent)) return FLeft;
  return FLeft + FParent->AbsLeft();
}

Extended TfrxComponent::AbsTop() const {
  if (!FParent || IsOnDialogPage(FParent)) return FTop;
  return FTop + FParent->AbsTop();
}

// Giving an object a font of its own ends its inheritance from the parent.
void TfrxComponent::SetFont(TFont* Value) {
  FFont.Assign(Value);
  FParentFont = false;
}

void TfrxComponent::SetParentFont(bool Value) {
  // SetFont clears FParentFont, so the flag can only be stored after it.
  if (Value && FParent) SetFont(FParent->Font());
  FParentFont = Value;
}

void TfrxComponent::FontChanged(TObject*) { PropagateFont(); }

// Also reached when a property of the font is edited in place, which makes the font the object's
// own. Children that inherit copy it through SetParentFont, and their own change handlers carry it
// further down.
void TfrxComponent::PropagateFont() {
  FParentFont = false;
  for (TfrxComponent* c : FObjects)
    if (c->ParentFont()) c->SetParentFont(true);
}

void TfrxComponent::SetObjectTextUtf8(const String& Value) { SetObjectText(Utf8ToUtf16(Value)); }

bool TfrxComponent::IsLoadingNow() const { return FIsLoading || ComponentState().Contains(csLoading); }

// Takes out the first "Tfrx" and the first "View": "TfrxMemoView" becomes "Memo".
String TfrxComponent::BaseName() const {
  String name = ClassName();
  if (std::size_t p = name.find("Tfrx"); p != String::npos) name.erase(p, 4);
  if (std::size_t p = name.find("View"); p != String::npos) name.erase(p, 4);
  return name;
}

// Takes the lowest free number from 1 up: with Memo1 and Memo3 in use the result is Memo2. Outside
// a report only the parent's descendants are compared; with neither report nor parent it throws.
void TfrxComponent::AssignNumberedName() {
  TfrxReport* report = FindParentReport();
  const TfrxComponent* scope = report ? static_cast<const TfrxComponent*>(report) : FParent;
  if (!scope) throw EInvalidOperation(ReportResources()->TextOf("exNumberedName"));
  String base = BaseName();
  if (report) {
    // The report's name index answers each candidate at once.
    for (int i = 1;; ++i) {
      String candidate = base + IntToStr(i);
      if (!report->FindObject(candidate)) {
        SetName(candidate);
        return;
      }
    }
  }
  // Without a report there is no index, so the names are gathered once and searched without regard
  // to case. The object's own present name is among them and counts as taken.
  TStringList names;
  names.SetSorted(true);
  names.SetCaseSensitive(false);
  for (TfrxComponent* c : scope->AllObjects()) names.Add(c->Name());
  for (int i = 1;; ++i) {
    String candidate = base + IntToStr(i);
    if (names.IndexOf(candidate) < 0) {
      SetName(candidate);
      return;
    }
  }
}

// The duplicate test is skipped for an empty name and for a change of case only, and applies only
// inside a report.
void TfrxComponent::SetName(const String& Value) {
  if (!Value.empty() && !SameText(Value, Name()))
    if (TfrxReport* report = FindParentReport()) {
      TfrxComponent* other = report->FindObject(Value);
      if (other && other != this) {
        throw Exception(ReportResources()->TextOf("prDupl"));
      }
    }
  TComponent::SetName(Value);
}

// The index goes by name, so the entry must be removed under the old name and added under the new
// one. The report is looked up from the parent, so a report does not index itself. Unlike SetName
// this tests for no duplicates.
void TfrxComponent::ChangeName(const String& NewName) {
  TfrxReport* report = FParent ? FParent->FindParentReport() : nullptr;
  if (report) report->IndexRemove(this);
  TComponent::ChangeName(NewName);
  if (report) report->IndexAdd(this);
}

// Copies properties without the source's children, and the children of this object are lost. A
// source that is no TfrxComponent is ignored.
void TfrxComponent::Assign(TPersistent* Source) {
  auto* src = KindOf<TfrxComponent>(Source);
  if (!src) return;
  if (KindOf<TfrxReport>(src) || KindOf<TfrxReport>(this)) {
    // A report streams more than its attributes.
    TfrxXMLItem item;
    src->SaveToItem(&item, false, true);
    LoadFromItem(&item);
    return;
  }
  TfrxXMLSerializer writer(nullptr);
  TfrxReport* report = src->FindParentReport();
  writer.SetOwner(report ? static_cast<TfrxComponent*>(report) : src);
  // Defaults have to be written too: a property left out would keep this object's old value
  // instead of taking the source's.
  writer.SetSaveDefaultValues(true);
  // This object's children go before it is read: a source among them, or this object itself,
  // is written out first.
  bool inside = false;
  // Walks up from the source; it ends with true when the source is this object or lies anywhere
  // below it.
  for (const TfrxComponent* p = src; p && !inside; p = p->Parent()) inside = p == this;
  if (inside) {
    TfrxXMLItem item;
    writer.WriteTree(src, false, &item);
    LoadFromItem(&item);
    return;
  }
  // What the element of the stream would give, read from the source's values: every source
  // copy of a run and every page built from the store is assigned.
  LoadFrom(nullptr, nullptr, src, &writer);
}

// Through elements, so that pictures are shared with the source, not copied.
void TfrxComponent::AssignAll(TfrxComponent* Source) {
  if (!Source) return;
  TfrxXMLItem item;
  // Children are included here, unlike in Assign. The source is written in full before
  // LoadFromItem deletes this object's children.
  Source->SaveToItem(&item, true, true);
  LoadFromItem(&item);
}

// Without a Reference this is the object's own property text; with one, the differences of the
// base part follow after a space.
String TfrxComponent::FullAttributes(TfrxComponent* Reference, TXmlBinaries* Binaries) {
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(FindParentReport());
  String text = serializer.PropsToAttributes(this, String(), Binaries);
  if (Reference) text += " " + TfrxXMLSerializer::DiffToAttributes(this, Reference, TfrxDiffPart::Base);
  return TrimAttributes(std::move(text), Binaries);
}

String TfrxComponent::DiffAttributes(TfrxComponent* Reference) {
  return TfrxXMLSerializer::DiffToAttributes(this, Reference, TfrxDiffPart::All);
}

String TfrxComponent::BaseDiffAttributes(TfrxComponent* Reference) {
  return TfrxXMLSerializer::DiffToAttributes(this, Reference, TfrxDiffPart::Base);
}

void TfrxComponent::DrawnProperties(TfrxDrawnProperties& List) const {
  using C = TfrxComponent;
  List.SetLevel(C::StaticClass());
  // Getters and names are paired by position, so a new property must be added at the same place in
  // both lists.
  List.AddAll<TfrxGetters<&C::Left>, TfrxGetters<&C::Top>, TfrxGetters<&C::Width>, TfrxGetters<&C::Height>,
              TfrxGetters<&C::Visible>, TfrxGetters<&C::Font, &TFont::Name>, TfrxGetters<&C::Font, &TFont::Size>,
              TfrxGetters<&C::Font, &TFont::Color>, TfrxGetters<&C::Font, &TFont::Style>,
              TfrxGetters<&C::Font, &TFont::Charset>, TfrxGetters<&C::ParentFont>, TfrxGetters<&C::Tag>>(
      {"Left", "Top", "Width", "Height", "Visible", "Font.Name", "Font.Size", "Font.Color", "Font.Style",
       "Font.Charset", "ParentFont", "Tag"});
  // Positions and sizes by their compact names.
  const char* const compact[][2] = {{"Left", "l"}, {"Top", "t"}, {"Width", "w"}, {"Height", "h"}};
  for (const auto& names : compact) List.Find(names[0])->Attribute = names[1];
  // Looked up by the compact name, so these lines must follow the loop that assigns it.
  List.Find("l")->Unless = "Align";      // an aligned view is placed by its parent
  List.Find("w")->Unless = "AutoWidth";  // a text object that sizes itself to its text
  // A font that is the parent's is not kept.
  for (const char* part : {"Font.Name", "Font.Size", "Font.Color", "Font.Style", "Font.Charset"})
    List.Find(part)->Skip = [](const TfrxComponent* Object) { return Object->ParentFont(); };
}

namespace {

// The align value of a child that carries one (views), else -1.
int AlignOf(const TfrxComponent* c) {
  const TPropInfo* p = GetPropInfo(c, "Align");
  return p && p->Kind == tkEnumeration ? static_cast<int>(p->Access->GetOrd(c)) : -1;
}

}  // namespace

// Works in three passes: left edges from left to right, right edges from right to left, then
// center, bottom and client. In a parent 200 wide, take a baLeft view 50 wide, a baWidth view at
// 60 and a baRight view 40 wide, side by side. The first pass puts them at 0 and 50, the second
// moves the last to 160 and gives the middle one a width of 110.
void TfrxComponent::ArrangeAlignedChildren() {
  // Views sorted by their left edge as text, as the designer always has: negative positions
  // first ("0" + magnitude), then the others ("1" + value).
  struct TEntry {
    String Key;
    TfrxComponent* View;
  };
  // Most pages align nothing: then nothing moves.
  if (std::none_of(FObjects.begin(), FObjects.end(), [](const TfrxComponent* c) { return AlignOf(c) > baNone; }))
    return;
  std::vector<TEntry> sorted;
  for (TfrxComponent* c : FObjects) {
    // Views with baNone stay in the list: they are not moved by these passes but can be the
    // neighbour another view is placed against.
    if (AlignOf(c) < 0) continue;
    Extended l = c->Left();
    // Padding to nine characters makes text order match number order: 60 sorts before 150. Among
    // negatives the smaller magnitude comes first, so -5 precedes -10. Keys are taken before
    // anything moves, so the order holds through both passes.
    String key = l >= 0 ? "1" + Format("%9.2f", {l}) : "0" + Format("%9.2f", {-l});
    sorted.push_back({key, c});
  }
  // Stable, so views with the same left edge keep their order as children.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TEntry& a, const TEntry& b) { return CompareText(a.Key, b.Key) < 0; });
  // Compares vertical extents only. The tolerance keeps views that merely touch apart: one from 0
  // to 20 and one starting at 20 do not overlap, as 20 is not below 19.9999.
  auto overlaps = [](TfrxComponent* a, TfrxComponent* b) {
    return b->AbsTop() < a->AbsTop() + a->Height() - 0.0001 && a->AbsTop() < b->AbsTop() + b->Height() - 0.0001;
  };
  // The nearest view in sorted order, in the direction of step, that shares some height with this
  // one; null when there is none. A baWidth view passes over those starting right of its own left
  // edge when looking left, and those ending before its right edge when looking right.
  auto neighbour = [&](int index, int step) -> TfrxComponent* {
    TfrxComponent* v = sorted[static_cast<std::size_t>(index)].View;
    for (int i = index + step; i >= 0 && i < static_cast<int>(sorted.size()); i += step) {
      TfrxComponent* c = sorted[static_cast<std::size_t>(i)].View;
      if (AlignOf(v) == baWidth) {
        if (step < 0 && c->Left() > v->Left()) continue;
        if (step > 0 && c->Left() + c->Width() < v->Left() + v->Width()) continue;
      }
      if (overlaps(v, c)) return c;
    }
    return nullptr;
  };
  for (int i = 0; i < static_cast<int>(sorted.size()); ++i) {
    TfrxComponent* v = sorted[static_cast<std::size_t>(i)].View;
    int a = AlignOf(v);
    if (a != baLeft && a != baWidth) continue;
    TfrxComponent* n = neighbour(i, -1);
    // Left neighbours were handled earlier in this loop, so their positions are final for this
    // pass.
    v->SetLeft(n ? n->Left() + n->Width() : 0);
  }
  // Runs backwards so that the view to the right is placed before its edge is used. A baWidth view
  // already has its left edge from the first pass and only its width is set here.
  for (int i = static_cast<int>(sorted.size()) - 1; i >= 0; --i) {
    TfrxComponent* v = sorted[static_cast<std::size_t>(i)].View;
    int a = AlignOf(v);
    if (a != baRight && a != baWidth) continue;
    TfrxComponent* n = neighbour(i, 1);
    Extended edge = n ? n->Left() : Width();
    if (a == baRight) v->SetLeft(edge - v->Width());
    else v->SetWidth(edge - v->Left());
  }
  // These alignments depend on the parent's size alone and take no account of neighbours.
  for (TfrxComponent* v : FObjects) {
    switch (AlignOf(v)) {
      case baCenter: v->SetLeft((Width() - v->Width()) / 2); break;
      case baBottom: v->SetTop(Height() - v->Height()); break;
      case baClient: v->SetBounds(0, 0, Width(), Height()); break;
      default: break;
    }
  }
}

void TfrxComponent::Clear() {
  while (!FObjects.empty()) delete FObjects.back();  // each takes itself out of the list
}

void TfrxComponent::LoadFromStream(TStream* Stream) { LoadFrom(Stream, nullptr); }

void TfrxComponent::LoadFromItem(TfrxXMLItem* Item) { LoadFrom(nullptr, Item); }

// Reads from Stream, from Item, or straight from Copied; with Copied a Writer is required, as it
// is dereferenced. The object keeps its own name whatever the source called it.
void TfrxComponent::LoadFrom(TStream* Stream, TfrxXMLItem* Item, TfrxComponent* Copied, TfrxXMLSerializer* Writer) {
  String savedName = Name();
  Clear();
  TfrxReport* report = FindParentReport();
  TfrxXMLSerializer serializer(Stream);
  // Declared after the serializer and so run before it is destroyed, also when reading throws. The
  // report is never left pointing at a dead serializer, nor this object without its name.
  TScopeExit restore([&] {
    if (report) report->SetCurrentSerializer(nullptr);
    ChangeName(savedName);
  });
  if (report) report->SetCurrentSerializer(&serializer);
  ChangeName(String());  // the loaded tree may not clash with the old name
  serializer.SetOwner(report ? static_cast<TfrxComponent*>(report) : this);
  // Declared last, so it runs first: the messages reach the report while the serializer still
  // exists.
  TScopeExit errors([&] {
    if (report) report->Errors()->AddStrings(serializer.Errors());
  });
  // What is read from no stream reads as its report wrote it: in that report's file's encoding.
  if (TfrxReport* writer = Copied ? Copied->FindParentReport() : report) serializer.SetEncoding(writer->FileEncoding());
  if (Copied) {
    serializer.ReadCopy(Copied, this, *Writer);
    return;
  }
  serializer.ReadTree(this, Item);
  // A report read from bytes is saved in their encoding.
  if (auto* self = dynamic_cast<TfrxReport*>(this); self && Stream) self->SetFileEncoding(serializer.Encoding());
}

String TfrxComponent::ObjectTextUtf8() const { return Utf16ToUtf8(ObjectText()); }

namespace {

// The component's tree written into Stream, or into Item when Stream is nullptr; names are
// resolved against its report, or itself when it belongs to none.
void WriteComponentTree(TfrxComponent* C, TStream* Stream, TfrxXMLItem* Item, bool SaveChildren,
                        bool SaveDefaultValues) {
  TfrxXMLSerializer serializer(Stream);
  TfrxReport* report = C->FindParentReport();
  serializer.SetOwner(report ? static_cast<TfrxComponent*>(report) : C);
  serializer.SetSaveDefaultValues(SaveDefaultValues);
  // Only a report written as a whole sets its file's encoding; for an object inside one the
  // serializer's own setting stands.
  if (report == C) serializer.SetEncoding(report->FileEncoding());
  serializer.WriteTree(C, SaveChildren, Item);
}

}  // namespace

void TfrxComponent::SaveToStream(TStream* Stream, bool SaveChildren, bool SaveDefaultValues) {
  WriteComponentTree(this, Stream, nullptr, SaveChildren, SaveDefaultValues);
}

void TfrxComponent::SaveToItem(TfrxXMLItem* Item, bool SaveChildren, bool SaveDefaultValues) {
  WriteComponentTree(this, nullptr, Item, SaveChildren, SaveDefaultValues);
}

// ================================================================ report components

KELM_PUBLISH(TfrxReportComponent) { Published(b); }

TfrxReportComponent::TfrxReportComponent(TComponent* AOwner) : TfrxComponent(AOwner) {}
TfrxReportComponent::~TfrxReportComponent() = default;

void TfrxReportComponent::SaveStateForPrint() { SetSavedBounds({Left(), Top(), Width(), Height()}); }

// Goes through SetBounds, so a side the restrictions protect keeps its present value.
void TfrxReportComponent::RestoreStateAfterPrint() {
  const TfrxBounds& b = SavedBounds();
  SetBounds(b.Left, b.Top, b.Width, b.Height);
}

TfrxRect TfrxReportComponent::AbsoluteRect() const {
  return MakeFloatRect(AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height());
}

KELM_PUBLISH(TfrxDialogComponent) {}

TfrxDialogComponent::TfrxDialogComponent(TComponent* AOwner) : TfrxReportComponent(AOwner) {
  // Off every page until a designer places it.
  SetLeft(-10000);
  SetTop(-10000);
}

TfrxDialogComponent::~TfrxDialogComponent() = default;

void TfrxDialogComponent::DefineProperties(TFiler* Filer) {
  TfrxReportComponent::DefineProperties(Filer);
  // Older definitions placed dialog components by these; they are read, never written.
  Filer->DefineProperty("pLeft", [this](TReader* r) { SetLeft(r->ReadInteger()); }, nullptr, false);
  Filer->DefineProperty("pTop", [this](TReader* r) { SetTop(r->ReadInteger()); }, nullptr, false);
}

// ================================================================ dialog controls

TForm* DialogParkingForm() {
  static TForm* form = nullptr;
  if (!form) {
    form = new TForm(nullptr);
    AddExitProc([] {
      // The controls belong to their dialog controls, not to the form.
      while (form->ControlCount() > 0) form->Controls(form->ControlCount() - 1)->SetParent(nullptr);
      delete form;
      form = nullptr;
    });
  }
  return form;
}

KELM_PUBLISH(TfrxDialogControl) { Published(b); }

TfrxDialogControl::TfrxDialogControl(TComponent* AOwner) : TfrxReportComponent(AOwner) {}

TfrxDialogControl::~TfrxDialogControl() {
  // Child objects first: their controls sit inside this one, which would free them too.
  TfrxComponent::Clear();
  // Calls the base version by name: this class's SetParent would place the control on another host
  // just before it is deleted. The base destructor then finds no parent left.
  if (Parent()) TfrxComponent::SetParent(nullptr);
  FControl.reset();
}

// Takes ownership of the control and drops the one held before; null only drops it. Bounds and
// font set earlier never reached a control, so they are copied now. Sizes round to the nearest
// pixel, halves away from zero: 10.5 becomes 11.
void TfrxDialogControl::InitControl(TControl* AControl) {
  FControl.reset(AControl);
  if (!FControl) return;
  FControl->FreeNotification(this);
  FControl->SetBounds(static_cast<int>(std::lround(Left())), static_cast<int>(std::lround(Top())),
                      static_cast<int>(std::lround(Width())), static_cast<int>(std::lround(Height())));
  FControl->Font()->Assign(Font());
  FControl->SetParentFont(ParentFont());
  PlaceControl();
}

void TfrxDialogControl::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxReportComponent::Notification(AComponent, Operation);
  // The control is already being destroyed by someone else, so ownership is given up without
  // deleting it a second time.
  if (Operation == opRemove && FControl && AComponent == FControl.get()) static_cast<void>(FControl.release());
}

// "TfrxButtonControl" becomes "Button"; unlike the base version, "View" is left in.
String TfrxDialogControl::BaseName() const {
  String name = ClassName();
  if (std::size_t p = name.find("Tfrx"); p != String::npos) name.erase(p, 4);
  if (std::size_t p = name.find("Control"); p != String::npos) name.erase(p, 7);
  return name;
}

void TfrxDialogControl::SetLeft(Extended Value) {
  TfrxReportComponent::SetLeft(Value);
  // Takes the stored value, not the argument: when the base setter refuses a restricted move, the
  // control stays put as well. The other bound setters do the same.
  if (FControl) FControl->SetLeft(static_cast<int>(std::lround(Left())));
}

void TfrxDialogControl::SetTop(Extended Value) {
  TfrxReportComponent::SetTop(Value);
  if (FControl) FControl->SetTop(static_cast<int>(std::lround(Top())));
}

void TfrxDialogControl::SetWidth(Extended Value) {
  TfrxReportComponent::SetWidth(Value);
  if (FControl) FControl->SetWidth(static_cast<int>(std::lround(Width())));
}

void TfrxDialogControl::SetHeight(Extended Value) {
  TfrxReportComponent::SetHeight(Value);
  if (FControl) FControl->SetHeight(static_cast<int>(std::lround(Height())));
}

void TfrxDialogControl::SetVisible(bool Value) {
  TfrxReportComponent::SetVisible(Value);
  if (FControl) FControl->SetVisible(Visible());
}

void TfrxDialogControl::PropagateFont() {
  TfrxReportComponent::PropagateFont();
  if (FControl) FControl->Font()->Assign(Font());
}

void TfrxDialogControl::SetParentFont(bool Value) {
  TfrxReportComponent::SetParentFont(Value);
  if (FControl) FControl->SetParentFont(Value);
}

void TfrxDialogControl::SetParent(TfrxComponent* Value) {
  TfrxReportComponent::SetParent(Value);
  PlaceControl();
}

// The host is the parent's control if that is windowed, or the form of a dialog page; otherwise
// the parking form, so the control has a parent either way.
void TfrxDialogControl::PlaceControl() {
  if (!FControl) return;
  TWinControl* host = nullptr;
  if (auto* control = dynamic_cast<TfrxDialogControl*>(Parent()))
    host = dynamic_cast<TWinControl*>(control->Control());
  else if (auto* page = dynamic_cast<TfrxPage*>(Parent()); page && page->IsDialogPage())
    host = page->DialogForm();
  FControl->SetParent(host ? host : DialogParkingForm());
}

void TfrxDialogControl::SetName(const String& Value) {
  String old = Name();
  // Decided before the name changes, as it compares the caption with the old one. A control
  // captioned "Button1" like its name follows a rename to "Ok"; one captioned "Close" keeps its
  // text. While loading the caption is left alone.
  bool follow = FControl && FControl->ControlStyle().Contains(csSetCaption) && FControl->Caption() == old &&
                !IsLoadingNow();
  TfrxReportComponent::SetName(Value);
  if (follow) FControl->SetCaption(Value);
}

// Paints the control at its own size into a bitmap and draws that at the absolute position; the
// scale and offset arguments are not used.
void TfrxDialogControl::DrawOnCanvas(TCanvas* Canvas, Extended, Extended, Extended, Extended) {
  if (!FControl) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(static_cast<int>(std::lround(Width())), static_cast<int>(std::lround(Height())));
  bitmap.Canvas()->Brush()->SetColor(clBtnFace);
  bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  {
    Canvas->Lock();
    // Unlocks also when painting throws, and before the bitmap is drawn.
    TScopeExit unlock([Canvas] { Canvas->Unlock(); });
    if (auto* windowed = dynamic_cast<TWinControl*>(FControl.get())) {
      windowed->PaintTo(bitmap.Canvas(), 0, 0);
    } else {
      // A control without a window can't use PaintTo, so it is sent the erase and paint messages
      // directly, with the bitmap's device context in place of a window's.
      HDC dc = bitmap.Canvas()->Handle();
      FControl->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
      FControl->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
  }
  Canvas->Draw(static_cast<int>(std::lround(AbsLeft())), static_cast<int>(std::lround(AbsTop())), &bitmap);
}

String TfrxDialogControl::Caption() const { return FControl ? FControl->Caption() : String(); }
// The caption lives only in the control: without one the text is dropped and Caption returns an
// empty string.
void TfrxDialogControl::SetCaption(const String& Value) {
  if (FControl) FControl->SetCaption(Value);
}
void TfrxDialogControl::SetColor(TColor Value) {
  if (FControl) FControl->SetColor(Value);
}
// The control's state wins when there is one; FEnabled answers only without it.
bool TfrxDialogControl::Enabled() const { return FControl ? FControl->Enabled() : FEnabled; }
void TfrxDialogControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FControl) FControl->SetEnabled(Value);
}
void TfrxDialogControl::SetFocus() {
  // The cast gives null for a missing or windowless control, and then nothing happens.
  if (auto* w = dynamic_cast<TWinControl*>(FControl.get())) w->SetFocus();
}

// ================================================================ TfrxDataSet
