/*
 * Gives report objects their common ground: a tree of parents and children with bounds, fonts and
 * names, kept apart from platform ownership, which goes to the report at the root. An object
 * enters the tree through SetParent, which also keeps the report's name index and inherited fonts
 * in step. Loading, saving and copying go through the XML serializer, and loading first empties
 * the target. Data sets register in a list shared by the process, where reports find them by user
 * name, and are used between BeginUse and EndUse. The report ties together its options, styles,
 * data sets, script and stored pages, and decides which settings survive a load.
 */
#include "report/frxDBSet.h"
#include "report/frxDrawnProperties.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/Filer.h"
#include "core/Format.h"
#include "core/IniFiles.h"
#include "core/Registry.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "gui/Application.h"
#include "gui/Control.h"
#include "gui/Forms.h"
#include "gui/Messages.h"
#include "gui/Pictures.h"
#include "gui/Timers.h"
#include "gui/WinControl.h"
#include "report/frxClassBases.h"
#include "report/frxExpressionCache.h"
#include "script/fs_iscript.h"
#include "data/Fields.h"
#include "report/frxFormUtils.h"
#include "report/frxKind.h"
#include "report/frxEngine.h"
#include "report/frxPreviewDialogs.h"
#include "report/frxPreviewPages.h"
#include "report/frxGraphicUtils.h"
#include "report/frxPrinter.h"
#include "report/frxRes.h"
#include "report/frxUnicodeUtils.h"
#include "report/frxVariables.h"
#include "report/frxXML.h"
#include "report/frxXMLSerializer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

// Read while a component or a style item sets up its font, so a change affects objects made
// afterwards and leaves existing fonts alone.
TFontCharset DefaultCharset = 1;

namespace {

// Every report data set of the process in creation order; reports find theirs by user name.
struct TGlobalDataSets {
  // Held around each access to List below. It is not recursive, so nothing done while it is held
  // may create or destroy a data set, as their constructor and destructor take it too.
  std::mutex Lock;
  // Holds plain pointers and owns nothing: a data set adds itself in its constructor and takes
  // itself out in its destructor.
  std::vector<TfrxDataSet*> List;
};
// Built on the first call, so a data set constructed during static initialisation already finds a
// ready list.
TGlobalDataSets& Globals() {
  static TGlobalDataSets g;
  return g;
}

// Set while CreateForDesign constructs, so the object is designing from its first moment.
thread_local bool gCreatingForDesign = false;

}  // namespace

// ================================================================ TfrxComponent

KELM_PUBLISH(TfrxComponent) {}

// Kind tests through the class table: every object of every page built passes here.
TComponent* TfrxComponent::PlatformOwner(TComponent* AOwner) {
  // The platform owner becomes the report, not the object named as owner; the constructor then
  // makes that object the tree parent through SetParent. A report object that stands in no report
  // yields nil, so its new child has a parent but no platform owner. An owner of another kind,
  // such as a form, is used as it is.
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
// With 0 the size of any real object is above the limit, so new and delete both go straight to the
// global operators and Lists shrinks to a single entry that is not used.
constexpr std::size_t kLargestKept = 0;
#else
// Larger objects are not recycled. 4096 in steps of 16 gives lists 0 to 256; list 0 stays empty,
// because one byte already rounds up to step 1.
constexpr std::size_t kLargestKept = 4096;
#endif
// The cap of 33,554,432 bytes counts all lists together; a block freed beyond it goes back to the
// global allocator.
constexpr std::size_t kMostKeptBytes = std::size_t{32} << 20;

// The link is written over the start of the freed object, so it must fit into the smallest block,
// which is 16 bytes.
struct TKeptBlock {
  TKeptBlock* Next;
};

// Lists is indexed by step and each list is used last in, first out. Bytes is the sum of the full
// step sizes of the blocks held, so new must subtract exactly what delete added; both change under
// Lock.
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

// Takes the most recently freed block of the right step when there is one, else allocates. Classes
// derived from TfrxComponent inherit this operator, so a list may hand a block of one class to an
// object of another class of the same step.
void* TfrxComponent::operator new(std::size_t Size) {
  if (Size > kLargestKept) return ::operator new(Size);
  // Rounds up to whole steps: a size of 100 gives (100 + 15) / 16 = 7, a block of 112 bytes, and
  // 112 itself gives 7 as well. The same formula stands in operator delete and the two must agree,
  // or a block would be filed in a list whose objects are larger than it.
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
  // Reached with the lock already released, so other threads are not held up while the global
  // allocator works.
  return ::operator new(step * kBlockStep);
}

// Size must be the size of the whole object, because it alone selects the list. The language
// passes the right value when an object is deleted through a virtual destructor or by its exact
// type.
void TfrxComponent::operator delete(void* Block, std::size_t Size) noexcept {
  if (!Block) return;
  if (Size <= kLargestKept) {
    const std::size_t step = (Size + kBlockStep - 1) / kBlockStep;
    TKeptBlocks& kept = KeptBlocks();
    std::lock_guard<std::mutex> hold(kept.Lock);
    // The test includes the block being freed, so Bytes never passes the cap. When there is no
    // room, control falls through to the global delete below, after the lock has been released.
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
  // Hooked up after the defaults are in place, so that setting them does not run FontChanged,
  // which would clear FParentFont. The parent's font, if it is to be followed, is taken over by
  // SetParent on the next line.
  FFont.SetOnChange(MakeEvent(this, &TfrxComponent::FontChanged));
  // While the base constructor runs, the SetParent and SetParentFont of TfrxComponent are the ones
  // called, whatever class is being built. Work that a derived class adds to them does not happen
  // here; a dialog control places its window control in InitControl instead.
  if (auto* parent = KindOf<TfrxComponent>(AOwner)) SetParent(parent);
}

TfrxComponent::~TfrxComponent() {
  FFont.SetOnChange(TNotifyEvent());
  // Leaves the parent while the children are still attached, so the report takes the names of the
  // whole subtree out of its index in one walk. The children deleted by Clear afterwards no longer
  // reach a report through this object and have nothing left to unregister.
  if (FParent) SetParent(nullptr);
  Clear();
  LayoutChanged();
}

// Creates an object that is designing from its constructor on. A nil class, a class outside the
// TfrxComponent family and an abstract class are refused before anything is made; the last
// argument is ignored.
TfrxComponent* TfrxComponent::CreateForDesign(TClass Class, TComponent* AOwner, int) {
  if (!Class || !Class->InheritsFrom(TfrxComponent::StaticClass()) || Class->IsAbstract())
    throw EInvalidOperation("Cannot create a report object of class " + String(Class ? Class->Name() : "nil"));
  // Put back on every way out, including a constructor that throws. Objects that the constructor
  // itself makes on this thread are designing too; other threads have a flag of their own.
  TRestore<bool> designing(gCreatingForDesign, true);
  return static_cast<TfrxComponent*>(Class->Create(AOwner));
}

TfrxComponent* TfrxComponent::Objects(int Index) const {
  if (Index < 0 || Index >= ObjectCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FObjects[static_cast<std::size_t>(Index)];
}

// Moves the object with all its children. The order is: refuse a cycle, drop the names from the
// old report's index, unlink, link at the end of the new parent's list, add the names to the new
// report's index, and last take over the font. A move inside one report leaves the index
// untouched, and nil just detaches.
void TfrxComponent::SetParent(TfrxComponent* Value) {
  if (Value == FParent) return;
  // Walks from the new parent up to the root. Meeting this object there means the new parent lies
  // inside it; the exception comes before anything has changed, so the tree stays as it was.
  for (TfrxComponent* p = Value; p; p = p->FParent)
    if (p == this) throw EInvalidOperation("A report object cannot be placed inside itself");
  TfrxReport* oldReport = FParent ? FParent->FindParentReport() : nullptr;
  TfrxReport* newReport = Value ? Value->FindParentReport() : nullptr;
  if (oldReport != newReport && oldReport) oldReport->IndexSubtree(this, false);
  if (FParent) {
    auto& siblings = FParent->FObjects;
    // Searches from the back, because Clear deletes the last child first: it is then found at once
    // and nothing has to be shifted. A reverse iterator's base lies one past its element, hence
    // the step back: for c in [a, b, c] base is the end of the list and base - 1 is c.
    siblings.erase(std::find(siblings.rbegin(), siblings.rend(), this).base() - 1);
  }
  // The child lists of both parents change with the object's own place.
  if (FParent) FParent->LayoutChanged();
  FParent = Value;
  if (FParent) FParent->FObjects.push_back(this);
  if (FParent) FParent->LayoutChanged();
  LayoutChanged();
  if (oldReport != newReport && newReport) newReport->IndexSubtree(this, true);
  // An object that follows its parent's font takes the new parent's font here; for one with a font
  // of its own this leaves the font as it is.
  if (FParent) SetParentFont(FParentFont);
}

// The list returned is a buffer inside this object that the next call on the same object refills,
// so a caller must finish its loop before asking again. FindObject collects into a list of its own
// and does not disturb it.
const std::vector<TfrxComponent*>& TfrxComponent::AllObjects() const {
  FAllObjects.clear();
  CollectObjects(FAllObjects);
  return FAllObjects;
}

// Adds descendants depth first, a parent before its children, and leaves out the object itself.
// This is the tree order that decides which of two objects with one name FindObject returns.
void TfrxComponent::CollectObjects(std::vector<TfrxComponent*>& List) const {
  for (TfrxComponent* c : FObjects) {
    List.push_back(c);
    c->CollectObjects(List);
  }
}

TfrxPage* TfrxComponent::Page() const {
  for (const TfrxComponent* c = this; c; c = c->FParent)
    if (c->InheritsFrom(TfrxPage::StaticClass())) return static_cast<TfrxPage*>(const_cast<TfrxComponent*>(c));
  return nullptr;
}

// The walk starts at the object itself, so a report answers with itself. An object that is not
// yet, or no longer, under a report gets nil, which callers must expect.
TfrxReport* TfrxComponent::FindParentReport() const {
  for (const TfrxComponent* c = this; c; c = c->FParent)
    if (c->FIsReport) return static_cast<TfrxReport*>(const_cast<TfrxComponent*>(c));
  return nullptr;
}

// Looks through all descendants without regard to case and returns the first in tree order.
// TfrxReport answers from its index and comes back here when the index cannot decide.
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
  // 0.0 and -0.0 compare equal, so the sign bit is compared as well: going from 0.0 to -0.0 is
  // stored and reported as a change.
  if (Field == Value && std::signbit(Field) == std::signbit(Value)) return false;
  Field = Value;
  return true;
}
}  // namespace

// When the restriction applies, the value is dropped without an error, so callers that need the
// real position must read it back. An equal value does not count as a layout change. The other
// three setters work the same way, the size ones with rfDontSize.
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

// Goes through the four setters, so each restriction is tested for its own part: an object that
// may not be moved can still be resized by the same call. Overrides, such as those that pass
// bounds on to a window control, take effect here too.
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

// Adds up the Left values towards the root: an object at 10 in a parent whose AbsLeft is 25 gives
// 35. Directly on a dialog page the sum stops, and the same object gives 10.
Extended TfrxComponent::AbsLeft() const {
  if (!FParent || IsOnDialogPage(FParent)) return FLeft;
  return FLeft + FParent->AbsLeft();
}

Extended TfrxComponent::AbsTop() const {
  if (!FParent || IsOnDialogPage(FParent)) return FTop;
  return FTop + FParent->AbsTop();
}

// A font given directly ends the tie to the parent's font, even when both are equal.
void TfrxComponent::SetFont(TFont* Value) {
  FFont.Assign(Value);
  FParentFont = false;
}

void TfrxComponent::SetParentFont(bool Value) {
  if (Value && FParent) SetFont(FParent->Font());
  // Must come after SetFont, which clears the flag. Without a parent only the flag is kept, and
  // SetParent copies the font once there is one.
  FParentFont = Value;
}

void TfrxComponent::FontChanged(TObject*) { PropagateFont(); }

// Runs on any change of this object's font. The object now counts as having a font of its own, and
// the children that follow it copy the new font; children with their own font are left alone.
// SetParentFont sets the flag again afterwards when the change came from the parent.
void TfrxComponent::PropagateFont() {
  FParentFont = false;
  for (TfrxComponent* c : FObjects)
    if (c->ParentFont()) c->SetParentFont(true);
}

void TfrxComponent::SetObjectTextUtf8(const String& Value) { SetObjectText(Utf8ToUtf16(Value)); }

bool TfrxComponent::IsLoadingNow() const { return FIsLoading || ComponentState().Contains(csLoading); }

// Forms the stem for numbered names by cutting the first "Tfrx" and the first "View" out of the
// class name: a class called TfrxMemoView gives Memo.
String TfrxComponent::BaseName() const {
  String name = ClassName();
  if (std::size_t p = name.find("Tfrx"); p != String::npos) name.erase(p, 4);
  if (std::size_t p = name.find("View"); p != String::npos) name.erase(p, 4);
  return name;
}

// Takes the lowest free number, so gaps are filled: with Memo1 and Memo3 present the next name is
// Memo2. Inside a report the whole report is searched. Without one, the names below the parent are
// gathered once into a sorted list, which makes each lookup a binary search; names that differ
// only in case count as taken.
void TfrxComponent::AssignNumberedName() {
  TfrxReport* report = FindParentReport();
  const TfrxComponent* scope = report ? static_cast<const TfrxComponent*>(report) : FParent;
  if (!scope) throw EInvalidOperation("An object without report or parent cannot be numbered");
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

// The clash is looked for before the base class is called, so a refused name leaves both the old
// name and the index as they were. An empty name and a change of case alone are not looked up.
void TfrxComponent::SetName(const String& Value) {
  if (!Value.empty() && !SameText(Value, Name()))
    if (TfrxReport* report = FindParentReport()) {
      TfrxComponent* other = report->FindObject(Value);
      if (other && other != this) {
        // The built-in texts lack the key; a language file may supply it.
        String text = ReportResources()->TextOf("prDupl");
        throw Exception(text == "prDupl" ? String("Duplicate name") : text);
      }
    }
  TComponent::SetName(Value);
}

// The index must see the old name when the object is taken out and the new one when it is put
// back; otherwise an entry under the old name would remain. The report is sought from the parent
// up, so a report does not enter its own index.
void TfrxComponent::ChangeName(const String& NewName) {
  TfrxReport* report = FParent ? FParent->FindParentReport() : nullptr;
  if (report) report->IndexRemove(this);
  TComponent::ChangeName(NewName);
  if (report) report->IndexAdd(this);
}

// Copies the source's own properties without its children. Loading starts by clearing the target,
// so the children the target had are deleted, while its name is put back at the end. A source that
// is not a report object is ignored.
void TfrxComponent::Assign(TPersistent* Source) {
  auto* src = KindOf<TfrxComponent>(Source);
  if (!src) return;
  if (KindOf<TfrxReport>(src) || KindOf<TfrxReport>(this)) {
    // A report streams more than its attributes.
    TMemoryStream stream;
    src->SaveToStream(&stream, false, true);
    stream.SetPosition(0);
    LoadFromStream(&stream);
    return;
  }
  // The element the stream would carry, handed over without writing and parsing the document:
  // every source copy of a run and every page built from the store is assigned.
  TfrxXMLItem item;
  TfrxXMLSerializer writer(nullptr);
  TfrxReport* report = src->FindParentReport();
  writer.SetOwner(report ? static_cast<TfrxComponent*>(report) : src);
  // Default values are written as well: the target may hold other values, and a property left out
  // of the element would keep them instead of becoming equal to the source.
  writer.SetSaveDefaultValues(true);
  writer.WriteTree(src, false, &item);
  LoadFromItem(&item);
}

// Unlike Assign this takes the children along, always by way of a stream. A nil source leaves the
// target untouched.
void TfrxComponent::AssignAll(TfrxComponent* Source) {
  if (!Source) return;
  TMemoryStream stream;
  Source->SaveToStream(&stream, true, true);
  stream.SetPosition(0);
  LoadFromStream(&stream);
}

// Joins the properties written in full with the Base part of the difference to Reference. Without
// a reference only the properties are returned, and the trim removes the separating space at the
// ends.
String TfrxComponent::FullAttributes(TfrxComponent* Reference) {
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(FindParentReport());
  String text = serializer.PropsToAttributes(this, String());
  if (Reference) text += " " + TfrxXMLSerializer::DiffToAttributes(this, Reference, TfrxDiffPart::Base);
  return Trim(text);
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
  List.AddAll<TfrxGetters<&C::Left>, TfrxGetters<&C::Top>, TfrxGetters<&C::Width>, TfrxGetters<&C::Height>,
              TfrxGetters<&C::Visible>, TfrxGetters<&C::Font, &TFont::Name>, TfrxGetters<&C::Font, &TFont::Size>,
              TfrxGetters<&C::Font, &TFont::Color>, TfrxGetters<&C::Font, &TFont::Style>,
              TfrxGetters<&C::Font, &TFont::Charset>, TfrxGetters<&C::ParentFont>, TfrxGetters<&C::Tag>>(
      {"Left", "Top", "Width", "Height", "Visible", "Font.Name", "Font.Size", "Font.Color", "Font.Style",
       "Font.Charset", "ParentFont", "Tag"});
  // Positions and sizes by their compact names.
  const char* const compact[][2] = {{"Left", "l"}, {"Top", "t"}, {"Width", "w"}, {"Height", "h"}};
  // Has to come before the two lines below, which look the same entries up under their short
  // names.
  for (const auto& names : compact) List.Find(names[0])->Attribute = names[1];
  List.Find("l")->Unless = "Align";      // an aligned view is placed by its parent
  List.Find("w")->Unless = "AutoWidth";  // a text object that sizes itself to its text
  // A font that is the parent's is not kept.
  for (const char* part : {"Font.Name", "Font.Size", "Font.Color", "Font.Style", "Font.Charset"})
    List.Find(part)->Skip = [](const TfrxComponent* Object) { return Object->ParentFont(); };
}

namespace {

// The align value of a child that carries one (views), else -1.
int AlignOf(const TfrxComponent* c) {
  // Asks the published property instead of casting, so any class with an enumerated Align takes
  // part. The -1 keeps objects without the property apart from those whose Align is baNone.
  const TPropInfo* p = GetPropInfo(c, "Align");
  return p && p->Kind == tkEnumeration ? static_cast<int>(p->Access->GetOrd(c)) : -1;
}

}  // namespace

// Works in three passes: left edges from left to right, right edges from right to left, then
// centre, bottom and client. Take views side by side in a parent 700 wide: a baLeft one 100 wide,
// a baWidth one and a baRight one 50 wide. The first goes to 0 and the second starts at 100; then
// the third goes to 700 - 50 = 650, and the second becomes 650 - 100 = 550 wide.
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
    if (AlignOf(c) < 0) continue;
    Extended l = c->Left();
    // The padding to nine characters makes text order agree with numeric order: 5 gives "1
    // 5.00", which sorts before 12.5 as "1    12.50". Without it "12.50" would come before "5.00".
    String key = l >= 0 ? "1" + Format("%9.2f", {l}) : "0" + Format("%9.2f", {-l});
    sorted.push_back({key, c});
  }
  // Stable, so views with equal left edges keep the order in which they are children.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TEntry& a, const TEntry& b) { return CompareText(a.Key, b.Key) < 0; });
  auto overlaps = [](TfrxComponent* a, TfrxComponent* b) {
    // Compares the vertical extents only. The 0.0001 keeps views that merely touch from counting
    // as neighbours: one ending at 20 and one starting at 20 do not overlap, since 20 is not below
    // 19.9999.
    return b->AbsTop() < a->AbsTop() + a->Height() - 0.0001 && a->AbsTop() < b->AbsTop() + b->Height() - 0.0001;
  };
  // Finds the nearest view in sorted order, in the direction of step, that shares some height with
  // this one. For baWidth, views that start further right are skipped on the way left, and views
  // that end earlier are skipped on the way right. Positions are read as they are now, while the
  // order stays the one taken before the first pass moved anything.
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
    // Relies on the neighbour having been placed already, which is why this pass runs from left to
    // right; the next one runs backwards for the same reason. With no neighbour the view goes to
    // the parent's left edge.
    v->SetLeft(n ? n->Left() + n->Width() : 0);
  }
  for (int i = static_cast<int>(sorted.size()) - 1; i >= 0; --i) {
    TfrxComponent* v = sorted[static_cast<std::size_t>(i)].View;
    int a = AlignOf(v);
    if (a != baRight && a != baWidth) continue;
    TfrxComponent* n = neighbour(i, 1);
    Extended edge = n ? n->Left() : Width();
    if (a == baRight) v->SetLeft(edge - v->Width());
    else v->SetWidth(edge - v->Left());
  }
  // Looks at all children again, including those without an Align, whose -1 falls to the default.
  // These alignments depend only on the parent's size and the view's own, so their order does not
  // matter.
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

// Reads from a stream or from an element already in memory; the two callers each pass one and nil
// for the other. The target is emptied first and gets its old name back at the end, even when
// reading fails. Both renames use ChangeName, which skips the duplicate test of SetName.
void TfrxComponent::LoadFrom(TStream* Stream, TfrxXMLItem* Item) {
  String savedName = Name();
  Clear();
  TfrxReport* report = FindParentReport();
  TfrxXMLSerializer serializer(Stream);
  // Declared after the serializer and therefore run before it is destroyed, so the report is not
  // left pointing at one that is gone.
  TScopeExit restore([&] {
    if (report) report->SetCurrentSerializer(nullptr);
    ChangeName(savedName);
  });
  if (report) report->SetCurrentSerializer(&serializer);
  ChangeName(String());  // the loaded tree may not clash with the old name
  serializer.SetOwner(report ? static_cast<TfrxComponent*>(report) : this);
  // Being declared last, this runs first on the way out. What the serializer had collected before
  // an exception thus still reaches the report's error list.
  TScopeExit errors([&] {
    if (report) report->Errors()->AddStrings(serializer.Errors());
  });
  serializer.ReadTree(this, Item);
}

String TfrxComponent::ObjectTextUtf8() const { return Utf16ToUtf8(ObjectText()); }

void TfrxComponent::SaveToStream(TStream* Stream, bool SaveChildren, bool SaveDefaultValues) {
  TfrxXMLSerializer serializer(Stream);
  TfrxReport* report = FindParentReport();
  serializer.SetOwner(report ? static_cast<TfrxComponent*>(report) : this);
  serializer.SetSaveDefaultValues(SaveDefaultValues);
  serializer.WriteTree(this, SaveChildren, nullptr);
}

// ================================================================ report components

KELM_PUBLISH(TfrxReportComponent) { Published(b); }

TfrxReportComponent::TfrxReportComponent(TComponent* AOwner) : TfrxComponent(AOwner) {}
TfrxReportComponent::~TfrxReportComponent() = default;

void TfrxReportComponent::SaveStateForPrint() { SetSavedBounds({Left(), Top(), Width(), Height()}); }

// Undoes bound changes made since SaveStateForPrint, which must have been called before. Only
// position and size are kept, and SetBounds applies its usual restrictions when they are put back.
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

KELM_PUBLISH(TfrxPage) { Published(b); }

// ================================================================ dialog controls

TForm* DialogParkingForm() {
  // The form is made on first demand. PlaceControl puts a control here while its object lies on
  // neither a dialog page nor a dialog control with a window of its own.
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
  // Calls the base version on purpose: this class's own SetParent would go on to PlaceControl and
  // give a new host to a control that is freed on the next line.
  if (Parent()) TfrxComponent::SetParent(nullptr);
  FControl.reset();
}

// Takes ownership of the control, frees the one held before and brings the new one up to date with
// the object's bounds and font. Passing nil just drops the old control. The free notification
// matters because something else, such as the window it sits in, may free the control first.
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
  // The control is already being destroyed when this arrives, so the pointer is given up and not
  // deleted; a reset would free the control a second time.
  if (Operation == opRemove && FControl && AComponent == FControl.get()) static_cast<void>(FControl.release());
}

// As in the base class, but with "Control" cut out: a class called TfrxButtonControl gives Button.
String TfrxDialogControl::BaseName() const {
  String name = ClassName();
  if (std::size_t p = name.find("Tfrx"); p != String::npos) name.erase(p, 4);
  if (std::size_t p = name.find("Control"); p != String::npos) name.erase(p, 7);
  return name;
}

void TfrxDialogControl::SetLeft(Extended Value) {
  TfrxReportComponent::SetLeft(Value);
  // Reads the position back instead of using Value, since the base setter may have refused the
  // move. Halves round away from zero, so 10.5 becomes pixel 11. The other three bounds are passed
  // on in the same way.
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

// The parent decides the host: a dialog control offers its own control if that is a windowed one,
// a dialog page offers its form, and anything else leads to the parking form. It has to run again
// whenever the parent or the control changes, which SetParent and InitControl see to.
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
  // Decided before the rename, while the old name can still be compared. A caption equal to the
  // old name is taken as not yet edited and follows the new one: Button1 renamed to OkButton shows
  // OkButton, but a caption of "Close" stays. During a load nothing follows, because the
  // definition brings its own caption.
  bool follow = FControl && FControl->ControlStyle().Contains(csSetCaption) && FControl->Caption() == old &&
                !IsLoadingNow();
  TfrxReportComponent::SetName(Value);
  if (follow) FControl->SetCaption(Value);
}

// Draws a picture of the control at the object's absolute position; the scale and offset arguments
// are ignored. The bitmap is filled with the button colour first, so places the control leaves
// unpainted show that colour.
void TfrxDialogControl::DrawOnCanvas(TCanvas* Canvas, Extended, Extended, Extended, Extended) {
  if (!FControl) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(static_cast<int>(std::lround(Width())), static_cast<int>(std::lround(Height())));
  bitmap.Canvas()->Brush()->SetColor(clBtnFace);
  bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  {
    Canvas->Lock();
    TScopeExit unlock([Canvas] { Canvas->Unlock(); });
    if (auto* windowed = dynamic_cast<TWinControl*>(FControl.get())) {
      windowed->PaintTo(bitmap.Canvas(), 0, 0);
    } else {
      // A control without a window cannot use PaintTo, so it is sent the two paint messages with
      // the bitmap's device context as the parameter and draws into that.
      HDC dc = bitmap.Canvas()->Handle();
      FControl->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
      FControl->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    }
  }
  Canvas->Draw(static_cast<int>(std::lround(AbsLeft())), static_cast<int>(std::lround(AbsTop())), &bitmap);
}

// The caption is kept by the control alone: without one the answer is empty and SetCaption does
// nothing. Enabled differs, as FEnabled remembers the value when there is no control to ask.
String TfrxDialogControl::Caption() const { return FControl ? FControl->Caption() : String(); }
void TfrxDialogControl::SetCaption(const String& Value) {
  if (FControl) FControl->SetCaption(Value);
}
void TfrxDialogControl::SetColor(TColor Value) {
  if (FControl) FControl->SetColor(Value);
}
bool TfrxDialogControl::Enabled() const { return FControl ? FControl->Enabled() : FEnabled; }
void TfrxDialogControl::SetEnabled(bool Value) {
  FEnabled = Value;
  if (FControl) FControl->SetEnabled(Value);
}
void TfrxDialogControl::SetFocus() {
  if (auto* w = dynamic_cast<TWinControl*>(FControl.get())) w->SetFocus();
}

// ================================================================ TfrxDataSet

KELM_PUBLISH(TfrxDataSet) { Published(b); }

TfrxDataSet::TfrxDataSet(TComponent* AOwner) : TfrxDialogComponent(AOwner) {
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  // Appending keeps creation order, and that matters: of several data sets with the same user name
  // FindByUserName returns the earliest.
  g.List.push_back(this);
}

TfrxDataSet::~TfrxDataSet() {
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  g.List.erase(std::remove(g.List.begin(), g.List.end(), this), g.List.end());
}

void TfrxDataSet::SetUserName(const String& Value) {
  // A name of blanks alone is refused like an empty one, but an accepted name is stored with its
  // blanks as given.
  if (Trim(Value).empty()) throw EPropertyError("Invalid property value");
  FUserName = Value;
}

void TfrxDataSet::SetName(const String& Value) {
  String old = Name();
  // The user name goes along with the component name until it is set to something else: Orders1
  // under both names becomes Orders2 under both, while a user name of "Sales" stays. Clearing the
  // component name does not touch the user name.
  bool follow = !Value.empty() && (FUserName.empty() || FUserName == old);
  TfrxDialogComponent::SetName(Value);
  if (follow) FUserName = Value;
}

void TfrxDataSet::GetFieldList(TStrings* List) { List->Clear(); }

Variant TfrxDataSet::GetValue(const String&) { return Null(); }

void TfrxDataSet::First() {
  FRecNo = 0;
  if (FOnFirst) FOnFirst(this);
}

void TfrxDataSet::Next() {
  // With a counted range of 3, First sets FRecNo to 0, two calls of Next reach 1 and 2 and raise
  // the event, the third reaches 3 without it, and from there on Next returns here and the number
  // stays at 3.
  if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) return;  // the counted range is done
  ++FRecNo;
  // The step onto the end of a counted range is not a record of its own.
  if (FOnNext && !(FRangeEnd == reCount && FRecNo >= FRangeEndCount)) FOnNext(this);
}

void TfrxDataSet::Prior() {
  --FRecNo;
  if (FOnPrior) FOnPrior(this);
}

bool TfrxDataSet::Eof() {
  bool eof = FRangeEnd == reCount && FRecNo >= FRangeEndCount;
  if (FOnCheckEOF) FOnCheckEOF(this, eof);
  return eof;
}

// A count is known here only for a range that runs from the first record to a fixed number; other
// ranges give 0, which therefore does not mean that there are no records.
int TfrxDataSet::RecordCount() { return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0; }

int TfrxDataSet::FieldsCount() {
  TStringList names;
  GetFieldList(&names);
  return names.Count();
}

bool TfrxDataSet::HasField(const String& FieldName) {
  TStringList names;
  GetFieldList(&names);
  return names.IndexOf(FieldName) >= 0;
}

// A data set owned by some other report is passed over, while one that no report owns is offered
// to all. An empty name gives nil even when a default was passed; the default is for a name that
// is not found.
TfrxDataSet* TfrxDataSet::FindByUserName(TfrxDataSet* Default, const String& AName, TfrxReport* AReport) {
  if (AName.empty()) return nullptr;
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  for (TfrxDataSet* ds : g.List) {
    auto* owner = dynamic_cast<TfrxReport*>(ds->Owner());
    if (owner && owner != AReport) continue;
    if (SameText(ds->UserName(), AName)) return ds;
  }
  return Default;
}

// Returns a copy made under the lock, so the caller can loop without holding it. The pointers in
// it are no protection against a data set being freed later.
std::vector<TfrxDataSet*> TfrxDataSet::GlobalDataSets() {
  auto& g = Globals();
  std::lock_guard<std::mutex> hold(g.Lock);
  return g.List;
}

// ================================================================ TfrxCustomDBDataSet

KELM_PUBLISH(TfrxCustomDBDataSet) { Published(b); }

TfrxCustomDBDataSet::TfrxCustomDBDataSet(TComponent* AOwner)
    : TfrxDataSet(AOwner), FFieldAliases(std::make_unique<TStringList>()), FFieldCache(std::make_unique<TStringList>()) {
  // Sorted, blind to case and ignoring duplicates: of field names that differ only in case the
  // first one stays, the same choice that TfrxDBDataset::IndexFields makes for its slots.
  FFieldCache->SetSorted(true);
  FFieldCache->SetDuplicates(dupIgnore);
  FFieldCache->SetCaseSensitive(false);
}

int TfrxCustomDBDataSet::FieldsCount() {
  TStringList names;
  GetFieldList(&names);
  return names.Count();
}

void TfrxCustomDBDataSet::Open() {
  if (FOnOpen) FOnOpen(this);
}

void TfrxCustomDBDataSet::Close() {
  if (FOnClose) FOnClose(this);
}

TfrxCustomDBDataSet::~TfrxCustomDBDataSet() = default;

// Each line of the alias list reads real name = alias, so the value is compared and the name
// returned: with "CUST_NO=Customer", Customer gives CUST_NO. A name that is no alias comes back
// unchanged, which lets callers pass any field name.
String TfrxCustomDBDataSet::RealFieldName(const String& Alias) const {
  for (int i = 0; i < FFieldAliases->Count(); ++i)
    if (SameText(FFieldAliases->ValueFromIndex(i), Alias)) return FFieldAliases->Names(i);
  return Alias;
}

// Once there are aliases they replace the data set's own list: fields without an alias line are
// not offered, and a line whose real name starts with "-" is hidden. Without aliases the
// underlying data set is asked.
void TfrxCustomDBDataSet::GetFieldList(TStrings* List) {
  List->Clear();
  if (FFieldAliases->Count() > 0) {
    for (int i = 0; i < FFieldAliases->Count(); ++i)
      if (!StartsStr("-", FFieldAliases->Names(i))) List->Add(FFieldAliases->ValueFromIndex(i));
    return;
  }
  try {
    if (TDataSet* ds = SourceDataSet()) ds->GetFieldNames(List);
  } catch (const Exception&) {
    // A dataset that cannot tell its fields offers none.
  }
}

// ================================================================ TfrxDBDataset

KELM_PUBLISH(TfrxDBDataset) { Published(b); }

TfrxDBDataset::~TfrxDBDataset() = default;

// A data set linked directly wins over one reached through the data source. The answer may be nil,
// and it may change when a link changes, so methods ask again on each call instead of keeping it.
TDataSet* TfrxDBDataset::EffectiveDataSet() const {
  if (TDataSet* ds = DataSet()) return ds;
  return DataSource() ? DataSource()->DataSet() : nullptr;
}

bool TfrxDBDataset::IsActive() const {
  TDataSet* ds = EffectiveDataSet();
  return ds && ds->Active();
}

bool TfrxDBDataset::LinksStored() const { return !dynamic_cast<TfrxReport*>(Owner()); }

// Starts a run: puts this object's handlers in front of the data set's open and close events and
// marks the fields as not yet read, so that the next access opens the data set. EndUse has to
// follow, as it gives the data set its own handlers back.
void TfrxDBDataset::BeginUse() {
  TDataSet* ds = EffectiveDataSet();
  if (!ds) {
    String text = ReportResources()->TextOf("dbNotConn");
    throw Exception(text.find("%s") != String::npos ? Format(text, {Name()}) : text + " " + Name());
  }
  // Guards against a second BeginUse without an EndUse between. Saving the events again would save
  // this object's own handlers as the originals, and each would then call itself without end.
  if (FUsed != ds) {
    FUsed = ds;
    FSavedAfterOpen = ds->AfterOpen();
    FSavedBeforeClose = ds->BeforeClose();
    ds->SetAfterOpen(MakeEvent(this, &TfrxDBDataset::DataSetAfterOpen));
    ds->SetBeforeClose(MakeEvent(this, &TfrxDBDataset::DataSetBeforeClose));
  }
  FRangeEof = false;
  FInitialized = false;
}

// The order counts: the position is restored while the data set is still open, then it is closed
// if so configured, with the handlers still in place, and only then do the original handlers
// return. They go back to FUsed, the data set they were taken from, even if the link points
// elsewhere by now.
void TfrxDBDataset::EndUse() {
  TDataSet* ds = EffectiveDataSet();
  if (!ds) return;
  if (FHasRangeBookmark) {
    // A record deleted meanwhile cannot be gone back to; the rest of the cleanup still runs.
    if (ds->Active() && ds->BookmarkValid(FRangeBookmark)) ds->GotoBookmark(FRangeBookmark);
    FRangeBookmark.clear();
    FHasRangeBookmark = false;
  }
  if (CloseDataSource()) Close();
  if (FUsed) {
    FUsed->SetAfterOpen(FSavedAfterOpen);
    FUsed->SetBeforeClose(FSavedBeforeClose);
    FUsed = nullptr;
  }
  FInitialized = false;
}

void TfrxDBDataset::DataSetAfterOpen(TDataSet* DataSet) {
  // The field index is rebuilt before the original handler runs, so a handler that asks for field
  // values already finds the new fields.
  RefreshFieldCache();
  if (FSavedAfterOpen) FSavedAfterOpen(DataSet);
}

void TfrxDBDataset::DataSetBeforeClose(TDataSet* DataSet) {
  // The reverse of opening: the original handler runs first, while the cached fields can still be
  // used, and afterwards they are dropped.
  if (FSavedBeforeClose) FSavedBeforeClose(DataSet);
  ReleaseOnClose();
}

// Drops whatever is valid only while the data set is open: the field pointers, which a close may
// free, and the bookmark. With FInitialized cleared, the next access through EnsureOpen opens the
// data set again.
void TfrxDBDataset::ReleaseOnClose() {
  FFieldSlots.clear();
  FRangeBookmark.clear();
  FHasRangeBookmark = false;
  FInitialized = false;
}

// Rebuilds both the sorted name list and the hashed slots from one pass, so that they agree. A
// name for which no field is found is stored with nil, which keeps a known name without a field
// apart from an unknown name in GetValue.
void TfrxDBDataset::RefreshFieldCache() {
  FieldCache()->Clear();
  FFieldSlots.clear();
  TDataSet* ds = EffectiveDataSet();
  TStringList names;
  GetFieldList(&names);
  std::vector<TField*> fields;
  fields.reserve(static_cast<std::size_t>(names.Count()));
  for (int i = 0; i < names.Count(); ++i) {
    TField* f = ds ? ds->FindField(RealFieldName(names.Strings(i))) : nullptr;
    FieldCache()->AddObject(names.Strings(i), f);
    fields.push_back(f);
  }
  IndexFields(names, fields);
}

void TfrxDBDataset::Open() {
  if (FInitialized) return;
  // Set before the data set is opened, since opening raises AfterOpen, and a handler there that
  // reads a value comes back through EnsureOpen; it must then find the work begun and not start it
  // again.
  FInitialized = true;
  TDataSet* ds = EffectiveDataSet();
  if (!ds) return;
  ds->Open();
  // Needed although DataSetAfterOpen does the same: a data set that was already open raises no
  // event, and its fields would stay unread.
  RefreshFieldCache();
  // The current record has to be marked here, before First or Next moves away from it. It serves
  // as the start of the range, as its end, or as both.
  FHasRangeBookmark = RangeBegin() == rbCurrent || RangeEnd() == reCurrent;
  FRangeBookmark = FHasRangeBookmark ? ds->GetBookmark() : String();
  TfrxCustomDBDataSet::Open();
}

void TfrxDBDataset::EnsureOpen() {
  if (!FInitialized) Open();
}

void TfrxDBDataset::Close() {
  TfrxCustomDBDataSet::Close();
  ReleaseOnClose();
  if (TDataSet* ds = EffectiveDataSet()) ds->Close();
}

void TfrxDBDataset::First() {
  EnsureOpen();
  TDataSet* ds = EffectiveDataSet();
  if (ds) {
    // A range that starts at the current record goes back to the marked one. If that record no
    // longer exists, the range starts at the first record instead.
    if (RangeBegin() == rbCurrent && FHasRangeBookmark && ds->BookmarkValid(FRangeBookmark)) ds->GotoBookmark(FRangeBookmark);
    else ds->First();
  }
  FRangeEof = false;
  TfrxCustomDBDataSet::First();
}

// When the range ends at the current record, that record is the last one delivered. Next on it
// does not move: it sets FRangeEof, which Eof reports, and leaves before the base class counts a
// record or raises the event. Calling it again there gives the same result.
void TfrxDBDataset::Next() {
  EnsureOpen();
  FRangeEof = false;
  TDataSet* ds = EffectiveDataSet();
  if (ds && RangeEnd() == reCurrent && FHasRangeBookmark &&
      ds->CompareBookmarks(ds->GetBookmark(), FRangeBookmark) == 0) {
    FRangeEof = true;
    return;
  }
  // The data set moves before the base class raises its event, so a handler already sees the new
  // record.
  if (ds) ds->Next();
  TfrxCustomDBDataSet::Next();
}

void TfrxDBDataset::Prior() {
  EnsureOpen();
  if (TDataSet* ds = EffectiveDataSet()) ds->Prior();
  TfrxCustomDBDataSet::Prior();
}

bool TfrxDBDataset::Eof() {
  EnsureOpen();
  TDataSet* ds = EffectiveDataSet();
  // Any of three ends will do: the counted range or the event of the base class, the data set's
  // own end, or the marked record. The base class comes first so that its event is raised on each
  // call.
  return TfrxCustomDBDataSet::Eof() || (ds && ds->Eof()) || FRangeEof;
}

// Builds an open-addressed hash table with linear probing; Names and Fields must run in parallel.
// The size is a power of two, so size - 1 works as a mask, and at least twice the number of
// fields: 5 fields give 16 slots, 4 give 8. At least half the slots therefore stay free, and that
// ends each probe.
void TfrxDBDataset::IndexFields(const TStringList& Names, const std::vector<TField*>& Fields) {
  std::size_t size = 8;
  while (size < 2 * Fields.size()) size *= 2;
  FFieldSlots.assign(size, TFieldSlot());
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const String& name = Names.Strings(static_cast<int>(i));
    // The first of names that differ only in case is the one found.
    for (std::size_t at = TextHash(name) & (size - 1);; at = (at + 1) & (size - 1)) {
      TFieldSlot& slot = FFieldSlots[at];
      if (!slot.Used) {
        slot.Name = name;
        slot.Field = Fields[i];
        slot.Used = true;
        break;
      }
      if (SameText(slot.Name, name)) break;
    }
  }
}

// Tells two cases apart: false means the name is unknown, while true with a nil Field means the
// name is listed but has no field behind it. Field is always set, so callers may ignore the
// result.
bool TfrxDBDataset::CachedField(const String& Name, TField*& Field) const {
  Field = nullptr;
  // Without this test the mask of an empty table would wrap round to the largest number and the
  // probe would read past the vector.
  if (FFieldSlots.empty()) return false;
  const std::size_t mask = FFieldSlots.size() - 1;
  for (std::size_t at = TextHash(Name) & mask;; at = (at + 1) & mask) {
    const TFieldSlot& slot = FFieldSlots[at];
    if (!slot.Used) return false;
    if (SameText(slot.Name, Name)) {
      Field = slot.Field;
      return true;
    }
  }
}

// Sends the message to the report using the data set, else to the one that contains it, prefixed
// with the object being processed. The report's error list ignores duplicates, so the same failure
// on a thousand records is listed once. Without a report nothing is recorded.
void TfrxDBDataset::FieldNotFound(const String& Field, const String& Prefix) {
  TfrxReport* report = ReportRef() ? ReportRef() : FindParentReport();
  if (report) report->Errors()->Add(report->CurrentObjectName() + ": " + Prefix);
}

namespace {
// Names the place as Customers."City". A resource text without %s gets the place added at its end,
// so the message names the field either way.
String NotFoundText(const String& UserName, const String& Field) {
  String text = ReportResources()->TextOf("dbFldNotFound");
  String where = UserName + ".\"" + Field + "\"";
  return text.find("%s") != String::npos ? Format(text, {where}) : text + " " + where;
}
}  // namespace

// An unknown name is reported and gives Null; a listed name without a field gives Null silently.
// Two field types are converted to plain numbers, FMTBcd to a double and Largeint to a 64-bit
// integer, and there a null is tested first so that it stays Null and is not converted as a
// number.
Variant TfrxDBDataset::GetValue(const String& Field) {
  EnsureOpen();
  TField* f;
  if (!CachedField(Field, f)) {
    FieldNotFound(Field, NotFoundText(UserName(), Field));
    return Null();
  }
  if (!f) return Null();
  if (f->DataType() == ftFMTBcd) return f->IsNull() ? Null() : Variant(static_cast<double>(f->AsVariant().AsDouble()));
  if (f->DataType() == ftLargeint) return f->IsNull() ? Null() : Variant(f->AsVariant().AsInt64());
  return f->Value();
}

WideString TfrxDBDataset::DisplayText(const String& Field) {
  // Tested before EnsureOpen, so asking for the text of a closed data set does not open it; the
  // field's place, such as Customers."City", is shown in its stead.
  if (!IsActive()) return Utf8ToUtf16(UserName() + ".\"" + Field + "\"");
  EnsureOpen();
  TDataSet* ds = EffectiveDataSet();
  if (FieldCache()->Count() == 0) {
    TField* f = ds->FindField(Field);
    return f ? Utf8ToUtf16(f->DisplayText()) : WideString();
  }
  TField* f;
  if (!CachedField(Field, f)) {
    String text = NotFoundText(UserName(), Field);
    FieldNotFound(Field, text);
    // An unknown field shows the message itself in place of a value, in addition to the entry in
    // the error list.
    return Utf8ToUtf16(text);
  }
  return f ? Utf8ToUtf16(f->DisplayText()) : WideString();
}

// Does not open the data set. It asks a field that exists, then the field definitions, where a
// string field of size 30 gives 30, and in all other cases settles for 10.
int TfrxDBDataset::DisplayWidth(const String& Field) {
  TDataSet* ds = EffectiveDataSet();
  if (!ds) return 10;
  String real = RealFieldName(Field);
  if (TField* f = ds->FindField(real)) return f->DisplayWidth();
  try {
    ds->FieldDefs()->Update();
  } catch (const Exception&) {
    return 10;
  }
  for (int i = 0; i < ds->FieldDefs()->Count(); ++i) {
    TFieldDef* d = ds->FieldDefs()->Items(i);
    if (!SameText(d->Name(), real)) continue;
    switch (d->DataType()) {
      case ftString: case ftWideString: return d->Size();
      case ftDateTime: return 20;
      case ftLargeint: return 15;
      default: return 10;
    }
  }
  return 10;
}

TfrxFieldType TfrxDBDataset::GetFieldType(const String& Field) {
  TDataSet* ds = EffectiveDataSet();
  TField* f = ds ? ds->FindField(RealFieldName(Field)) : nullptr;
  // A field that cannot be found counts as numeric, as do all types that are neither text nor
  // Boolean, dates among them.
  if (!f) return fftNumeric;
  switch (FieldTypeGroup(f->DataType())) {
    case TFieldTypeGroup::Text: return fftString;
    case TFieldTypeGroup::Boolean: return fftBoolean;
    default: return fftNumeric;
  }
}

bool TfrxDBDataset::IsBlobField(const String& Field) {
  EnsureOpen();
  TField* f;
  return CachedField(Field, f) && f && f->IsBlob();
}

void TfrxDBDataset::CopyBlobTo(const String& Field, TObject* Target) {
  EnsureOpen();
  TField* f;
  // The result can be ignored: for an unknown name f is nil, the cast gives nil as well, and the
  // target is left unchanged.
  CachedField(Field, f);
  auto* blob = dynamic_cast<TBlobField*>(f);
  if (!blob) return;
  if (auto* lines = dynamic_cast<TWideStrings*>(Target)) {
    TMemoryStream data;
    blob->SaveToStream(&data);
    String text(static_cast<std::size_t>(data.Size()), '\0');
    data.SetPosition(0);
    if (data.Size() > 0) data.ReadBuffer(text.data(), data.Size());
    // The bytes carry no mark of their encoding, so they are taken as UTF-8 if they form valid
    // UTF-8 and are otherwise converted from GBK.
    lines->SetText(IsValidUtf8(text) ? text : GbkToUtf8(text));
  } else if (auto* stream = dynamic_cast<TStream*>(Target)) {
    blob->SaveToStream(stream);
    // Rewound so that the reader finds the data from the start of the stream.
    stream->SetPosition(0);
  }
}

int TfrxDBDataset::RecordCount() {
  TDataSet* ds = EffectiveDataSet();
  return ds ? ds->RecordCount() : 0;
}

void TfrxDBDataset::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxCustomDBDataSet::Notification(AComponent, Operation);
  FLinks.Notification(AComponent, Operation);
  // Forgets a data set that is being freed; EndUse would otherwise write the saved handlers into
  // it.
  if (Operation == opRemove && AComponent == FUsed) FUsed = nullptr;
}

// ================================================================ options

KELM_PUBLISH(TfrxEngineOptions) { Published(b); }

void TfrxEngineOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxEngineOptions*>(Source);
  if (!s) return;  // only the same kind of object is taken
  FConvertNulls = s->FConvertNulls;
  FDoublePass = s->FDoublePass;
  FMaxMemSize = s->FMaxMemSize;
  FPrintIfEmpty = s->FPrintIfEmpty;
  FNewSilentMode = s->FNewSilentMode;
  FTempDir = s->FTempDir;
  FUseFileCache = s->FUseFileCache;
}

// Resets just the two options that belong to a report definition. The others are settings of the
// program and stay when a report is cleared or loaded.
void TfrxEngineOptions::Clear() {
  FConvertNulls = true;
  FDoublePass = false;
}

KELM_PUBLISH(TfrxPreviewOptions) { Published(b); }

TfrxPreviewButtons TfrxPreviewOptions::AllButtons() {
  TfrxPreviewButtons all;
  // Counts through the enumeration, so a button added to it must lie between pbPrint and
  // pbExportQuick to be part of the full set.
  for (int b = pbPrint; b <= pbExportQuick; ++b) all.Include(static_cast<TfrxPreviewButton>(b));
  return all;
}

void TfrxPreviewOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxPreviewOptions*>(Source);
  if (!s) return;
  FAllowEdit = s->FAllowEdit;
  FButtons = s->FButtons;
  FDoubleBuffered = s->FDoubleBuffered;
  FMaximized = s->FMaximized;
  FMDIChild = s->FMDIChild;
  FModal = s->FModal;
  FOutlineExpand = s->FOutlineExpand;
  FOutlineVisible = s->FOutlineVisible;
  FOutlineWidth = s->FOutlineWidth;
  FShowCaptions = s->FShowCaptions;
  FZoom = s->FZoom;
  FZoomMode = s->FZoomMode;
}

// Resets just the outline options, the part of the preview settings that a definition carries;
// TfrxReport::LoadFromStream relies on the same division.
void TfrxPreviewOptions::Clear() {
  FOutlineExpand = true;
  FOutlineVisible = false;
  FOutlineWidth = 120;
}

const char* const TfrxPrintOptions::DefaultPrinterName = "预设";

KELM_PUBLISH(TfrxPrintOptions) { Published(b); }

void TfrxPrintOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxPrintOptions*>(Source);
  if (!s) return;
  FCopies = s->FCopies;
  FCollate = s->FCollate;
  FPageNumbers = s->FPageNumbers;
  FPrinter = s->FPrinter;
  FPrintPages = s->FPrintPages;
  FReverse = s->FReverse;
  FShowDialog = s->FShowDialog;
}

void TfrxPrintOptions::Clear() {
  TfrxPrintOptions fresh;
  Assign(&fresh);
}

KELM_PUBLISH(TfrxReportOptions) { Published(b); }

const char* const frxConnectionsKey = "\\Software\\Zude Vizerav\\Connections";

// The name is stored in any case; the lookup is made only for a name that is not empty and when
// the report has a handler. If the key cannot be opened, the handler is called with an empty
// string.
void TfrxReportOptions::SetConnectionName(const String& Value) {
  FConnectionName = Value;
  if (Value.empty() || !FReport || !FReport->OnConnectionStringEdit) return;
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  String connection;
  if (registry.OpenKeyReadOnly(frxConnectionsKey)) connection = registry.ReadString(Value);
  FReport->OnConnectionStringEdit(connection);
}

TfrxReportOptions::TfrxReportOptions(TfrxReport* AReport)
    : FReport(AReport), FDescription(std::make_unique<TStringList>()), FPicture(std::make_unique<TPicture>()) {
  Clear();
}

TfrxReportOptions::~TfrxReportOptions() = default;

void TfrxReportOptions::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxReportOptions*>(Source);
  if (!s) return;
  FAuthor = s->FAuthor;
  FCompressed = s->FCompressed;
  // Copied straight into the field, so an assignment does not look up the connection or call the
  // handler as SetConnectionName would. FPrevPassword is not copied at all: it records which
  // password was accepted by this object.
  FConnectionName = s->FConnectionName;
  FCreateDate = s->FCreateDate;
  FDescription->Assign(s->FDescription.get());
  FInitString = s->FInitString;
  FName = s->FName;
  FLastChange = s->FLastChange;
  FPassword = s->FPassword;
  FPicture->Assign(s->FPicture.get());
  FVersionBuild = s->FVersionBuild;
  FVersionMajor = s->FVersionMajor;
  FVersionMinor = s->FVersionMinor;
  FVersionRelease = s->FVersionRelease;
}

void TfrxReportOptions::Clear() {
  FAuthor.clear();
  FCompressed = false;
  FConnectionName.clear();
  FCreateDate = Now();
  FDescription->Clear();
  FInitString.clear();
  FName.clear();
  // Copies the value instead of asking the clock again, so a new report has exactly equal dates.
  FLastChange = FCreateDate;
  FPassword.clear();
  FPicture->Assign(nullptr);
  FVersionBuild.clear();
  FVersionMajor.clear();
  FVersionMinor.clear();
  FVersionRelease.clear();
  FPrevPassword.clear();
}

namespace {
// One prompt serves the whole process and starts as AskReportPassword. SetPasswordPrompt replaces
// it, and an empty one is allowed; CheckPassword tests for that.
TfrxPasswordPrompt& PasswordPrompt() {
  static TfrxPasswordPrompt prompt = AskReportPassword;
  return prompt;
}
}  // namespace

void SetPasswordPrompt(TfrxPasswordPrompt Prompt) { PasswordPrompt() = std::move(Prompt); }

void TfrxReportOptions::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

// Passes when there is no password or when this one was accepted before. Otherwise the prompt must
// return true and the typed text must match exactly, case included; only then is the password
// remembered, so a failed attempt asks again next time.
bool TfrxReportOptions::CheckPassword() {
  if (FPassword.empty() || FPassword == FPrevPassword) return true;
  String typed;
  // Without a prompt the question counts as cancelled: a protected report stays closed.
  if (!PasswordPrompt() || !PasswordPrompt()(typed) || typed != FPassword) return false;
  FPrevPassword = FPassword;
  return true;
}

// ================================================================ data-set list

KELM_PUBLISH(TfrxDataSetItem) { Published(b); }

TfrxDataSetItem::TfrxDataSetItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TfrxReport* TfrxDataSetItem::Report() const {
  auto* list = dynamic_cast<TfrxReportDataSets*>(Collection());
  return list ? list->Report() : nullptr;
}

void TfrxDataSetItem::SetDataSet(TfrxDataSet* Value) {
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : String();
  TfrxReport* r = Report();
  // The report drops the entry when the data set is freed.
  if (Value && r) Value->FreeNotification(r);
  // Field references are bound to the data sets of the list.
  if (r && r->ExpressionCache()) r->ExpressionCache()->Retire();
}

// While a data set is bound, its present user name is returned, so a later rename shows; the
// stored text serves only when none is bound.
String TfrxDataSetItem::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxDataSetItem::SetDataSetName(const String& Value) {
  FDataSetName = Value;
  if (Value.empty()) {
    FDataSet = nullptr;
    return;
  }
  // When no data set of this name exists yet, only the text is stored and nothing is raised, so a
  // definition can be loaded before its data is there.
  TfrxDataSet* found = TfrxDataSet::FindByUserName(nullptr, Value, Report());
  if (found) SetDataSet(found);
}

KELM_PUBLISH(TfrxReportDataSets) {}

TfrxReportDataSets::TfrxReportDataSets(TfrxReport* AReport)
    : TCollection(TfrxDataSetItem::StaticClass()), FReport(AReport) {}

TPersistent* TfrxReportDataSets::GetOwner() const { return FReport; }

TfrxDataSetItem* TfrxReportDataSets::AddDataSet(TfrxDataSet* DataSet) {
  auto* item = static_cast<TfrxDataSetItem*>(Add());
  item->SetDataSet(DataSet);
  return item;
}

TfrxDataSetItem* TfrxReportDataSets::FindItemOf(TfrxDataSet* DataSet) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() == DataSet) return Items(i);
  return nullptr;
}

void TfrxReportDataSets::BeginUseAll() {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* ds = Items(i)->DataSet()) {
      // Set before BeginUse, so that messages about missing fields reach this report from the
      // first access on. BeginUse may throw for a data set that is not connected, and the entries
      // after it are then not begun.
      ds->SetReportRef(FReport);
      ds->BeginUse();
    }
}

void TfrxReportDataSets::EndUseAll() {
  for (int i = 0; i < Count(); ++i)
    if (TfrxDataSet* ds = Items(i)->DataSet()) ds->EndUse();
}

TfrxDataSetItem* TfrxReportDataSets::FindItemByName(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataSet() && SameText(Items(i)->DataSet()->UserName(), AName)) return Items(i);
  return nullptr;
}

// ================================================================ frames and styles

KELM_PUBLISH(TfrxFrame) { Published(b); }

void TfrxFrame::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxFrame*>(Source);
  if (!s) return;
  FColor = s->FColor;
  FDropShadow = s->FDropShadow;
  FShadowColor = s->FShadowColor;
  FShadowWidth = s->FShadowWidth;
  FStyle = s->FStyle;
  FTyp = s->FTyp;
  FWidth = s->FWidth;
}

KELM_PUBLISH(TfrxStyleItem) { Published(b); }

TfrxStyleItem::TfrxStyleItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FFont(std::make_unique<TFont>()), FFrame(std::make_unique<TfrxFrame>()) {
  FFont->SetName("Arial");
  FFont->SetSize(10);
  FFont->SetColor(clBlack);
  FFont->SetCharset(DefaultCharset);
}

TfrxStyleItem::~TfrxStyleItem() = default;

void TfrxStyleItem::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TfrxStyleItem*>(Source);
  if (!s) return;
  // Comes first because it throws when the name is taken in the collection; nothing else has been
  // copied by then and the style stays as it was.
  SetName(s->FName);
  FColor = s->FColor;
  FFont->Assign(s->FFont.get());
  FFrame->Assign(s->FFrame.get());
}

void TfrxStyleItem::SetName(const String& Value) {
  // Names must be unique within one collection, without regard to case; a style in no collection
  // takes any name. The item itself is left out of the comparison, so its own name can be set
  // again.
  if (TCollection* c = Collection())
    for (int i = 0; i < c->Count(); ++i) {
      auto* other = static_cast<TfrxStyleItem*>(c->Items(i));
      if (other != this && AnsiSameText(other->FName, Value)) throw Exception("Duplicate name");
    }
  FName = Value;
}

// Tries Style1, Style2 and so on until one is free in the collection; outside a collection it is
// Style1 at once. FName is set directly, as the loop has already done the test of SetName.
void TfrxStyleItem::AssignNumberedName() {
  TCollection* c = Collection();
  for (int n = 1;; ++n) {
    String candidate = "Style" + IntToStr(n);
    bool used = false;
    for (int i = 0; c && i < c->Count() && !used; ++i)
      used = AnsiSameText(static_cast<TfrxStyleItem*>(c->Items(i))->FName, candidate);
    if (!used) {
      FName = candidate;
      return;
    }
  }
}

KELM_PUBLISH(TfrxStyles) {}

TfrxStyles::TfrxStyles(TfrxReport* AReport) : TCollection(TfrxStyleItem::StaticClass()), FReport(AReport) {}

TfrxStyleItem* TfrxStyles::FindByName(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(ItemAt(i)->Name(), AName)) return ItemAt(i);
  return nullptr;
}

void TfrxStyles::ListNames(TStrings* List) const {
  List->Clear();
  for (int i = 0; i < Count(); ++i) List->Add(ItemAt(i)->Name());
}

void TfrxStyles::ApplyToMemos() {
  // The collections of a style sheet are made without a report, so reading them changes no
  // objects.
  if (!FReport) return;
  for (TfrxComponent* c : FReport->AllObjects()) {
    if (!c->IsTextObject()) continue;
    const TPropInfo* style = GetPropInfo(c, "Style");
    if (!style || !style->IsString()) continue;
    String name = style->Access->GetStr(c);
    if (name.empty()) continue;
    // Setting the name again applies the style's colour, font and frame; a style that is gone
    // leaves the object as it looks.
    style->Access->SetStr(c, FindByName(name) ? name : String());
  }
}

void TfrxStyles::WriteToXMLItem(TfrxXMLItem* Item) {
  Item->SetName("style");
  Item->SetText("Name=\"" + XMLEscapeText(FName) + "\"");
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Count(); ++i) {
    TfrxXMLItem* child = Item->AddChild();
    child->SetName("item");
    child->SetText(TrimLeft(serializer.PropsToAttributes(ItemAt(i), String())));
  }
}

// Replaces the whole collection and skips children that are not items. The styles are applied once
// at the end, when all of them are present; doing it earlier would make objects lose the names of
// styles still to be read.
void TfrxStyles::ReadFromXMLItem(TfrxXMLItem* Item) {
  Clear();
  FName = Item->AttrValue("Name");
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Item->ChildCount(); ++i) {
    TfrxXMLItem* child = Item->ChildAt(i);
    if (!SameText(child->Name(), "item")) continue;
    serializer.ReadAttributes(child->Text(), AppendItem());
  }
  ApplyToMemos();
}

void TfrxStyles::WriteToStream(TStream* Stream) {
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  WriteToXMLItem(doc.Root());
  doc.WriteToStream(Stream);
}

void TfrxStyles::ReadFromStream(TStream* Stream) {
  // Emptied before reading, so a document with another root element leaves an empty collection and
  // not the old styles.
  Clear();
  TfrxXMLDocument doc;
  doc.ReadFromStream(Stream, false);
  if (SameText(doc.Root()->Name(), "style")) ReadFromXMLItem(doc.Root());
}

void TfrxStyles::WriteToFile(const String& FileName) {
  TMemoryStream f;
  WriteToStream(&f);
  f.SaveToFile(FileName);
}

void TfrxStyles::ReadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(&f);
}

TfrxStyleSheet::TfrxStyleSheet() = default;
TfrxStyleSheet::~TfrxStyleSheet() = default;

void TfrxStyleSheet::RemoveAll() { FItems.clear(); }

void TfrxStyleSheet::RemoveAt(int Index) {
  if (Index < 0 || Index >= StylesCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.erase(FItems.begin() + Index);
}

TfrxStyles* TfrxStyleSheet::AppendStyles() {
  // Held by pointer, so the address returned stays valid when the vector grows; it ends when the
  // entry is removed. The nil report keeps these styles from being applied to any objects.
  FItems.push_back(std::make_unique<TfrxStyles>(nullptr));
  return FItems.back().get();
}

TfrxStyles* TfrxStyleSheet::ItemAt(int Index) const {
  if (Index < 0 || Index >= StylesCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)].get();
}

TfrxStyles* TfrxStyleSheet::FindByName(const String& AName) const {
  for (const auto& s : FItems)
    if (AnsiSameText(s->Name(), AName)) return s.get();
  return nullptr;
}

void TfrxStyleSheet::ListNames(TStrings* List) const {
  List->Clear();
  for (const auto& s : FItems) List->Add(s->Name());
}

void TfrxStyleSheet::ReadFromStream(TStream* Stream) {
  RemoveAll();
  TfrxXMLDocument doc;
  doc.ReadFromStream(Stream, false);
  if (!SameText(doc.Root()->Name(), "stylesheet")) return;
  for (int i = 0; i < doc.Root()->ChildCount(); ++i)
    if (SameText(doc.Root()->ChildAt(i)->Name(), "style")) AppendStyles()->ReadFromXMLItem(doc.Root()->ChildAt(i));
}

void TfrxStyleSheet::ReadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  ReadFromStream(&f);
}

// ================================================================ TfrxReport

const char* const TfrxReport::LibraryVersion = "3.23.7";
const char* const TfrxReport::DefaultIniFile = "\\Software\\Zude Vizerav";

KELM_PUBLISH(TfrxReport) { Published(b); }

TfrxReport::TfrxReport(TComponent* AOwner)
    : TfrxComponent(AOwner),
      FEngineOptions(std::make_unique<TfrxEngineOptions>()),
      FPreviewOptions(std::make_unique<TfrxPreviewOptions>()),
      FPrintOptions(std::make_unique<TfrxPrintOptions>()),
      FReportOptions(std::make_unique<TfrxReportOptions>(this)),
      FScriptText(std::make_unique<TStringList>()),
      FDataSets(std::make_unique<TfrxReportDataSets>(this)),
      FOfferedDataSets(std::make_unique<TfrxReportDataSets>(this)),
      FVariables(std::make_unique<TfrxVariables>()),
      FStyles(std::make_unique<TfrxStyles>(this)),
      FSystemVariables(std::make_unique<TStringList>()),
      FStoredPages(std::make_unique<TStringList>()),
      FErrors(std::make_unique<TStringList>()),
      FScript(std::make_unique<TfsScript>(nullptr)),
      FExpressionCache(std::make_unique<TfrxExpressionCache>(FScript.get())) {
  // Comes before Clear and the other steps, because objects find their report by walking up to the
  // one that is marked.
  MarkAsReport();
  FScript->SetHighByteIdentChars(true);
  FScript->InstallModules();
  // Sorted together with dupIgnore keeps a message once however often it is added; on an unsorted
  // list duplicates would not be detected.
  FErrors->SetSorted(true);
  FErrors->SetDuplicates(dupIgnore);
  InstallReportCursors();  // the screen exists once reports are made, not at library start
  // Also supplies the starting values, such as the script language, the empty script and the list
  // of system variables, and so needs all the members above to exist.
  Clear();
  // Every report keeps its prepared pages in a store of its own.
  SetPreviewPages(std::make_unique<TfrxPreviewPages>(this));
  SetEngine(std::make_unique<TfrxEngine>(this));
}

TfrxReport::~TfrxReport() {
  if (FPrepareWindow) DeallocateHWnd(FPrepareWindow);
  DropTree();  // the pages go while the name index still exists
  // Detaches the preview while this report and its prepared pages still exist, since the preview
  // holds pointers to both.
  SetPreview(nullptr);
  if (FPreviewForm) FPreviewForm->RemoveFreeNotification(this);
}

// ---- the name index

void TfrxReport::IndexAdd(TfrxComponent* Object) {
  if (!FDroppingTree) FNameIndex.Add(Object);
}

void TfrxReport::IndexRemove(TfrxComponent* Object) {
  if (!FDroppingTree) FNameIndex.Remove(Object);
}

// Drops every object of the tree; the index goes at once instead of one object at a time, and
// names asked for meanwhile are looked for in what is left of the tree.
void TfrxReport::DropTree() {
  TRestore<bool> dropping(FDroppingTree, true);
  FNameIndex.Clear();
  TfrxComponent::Clear();
}

// Covers the object and everything below it. SetParent calls it to remove names before unlinking
// and to add them after linking.
void TfrxReport::IndexSubtree(TfrxComponent* Object, bool Add) {
  Add ? IndexAdd(Object) : IndexRemove(Object);
  for (int i = 0; i < Object->ObjectCount(); ++i) IndexSubtree(Object->Objects(i), Add);
}

TfrxComponent* TfrxReport::FindObject(const String& AName) const {
  // An empty name is left to the walk over the tree, and so is any name while the tree is being
  // dropped, because the index is empty by then.
  if (AName.empty() || FDroppingTree) return TfrxComponent::FindObject(AName);
  bool several = false;
  TfrxComponent* found = FNameIndex.Find(AName, &several);
  // Two objects of one name (moved in from elsewhere): the first in tree order answers.
  return several ? TfrxComponent::FindObject(AName) : found;
}

void TfrxReport::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  auto* object = dynamic_cast<TfrxComponent*>(AComponent);
  if (!object || object->FindParentReport() != this) {
    TfrxComponent::ValidateRename(AComponent, CurName, NewName);
    return;
  }
  // The objects of the tree are the components this report owns: the index answers for them.
  if (NewName.empty() || SameText(CurName, NewName)) return;
  TfrxComponent* other = FindObject(NewName);
  if (other && other != object) throw EComponentError("A component named " + NewName + " already exists");
}

// ---- content

void TfrxReport::Clear() {
  // The objects go first: a data set among them still reports its removal, and Notification then
  // finds the collections intact. The error list and the file name are not reset here;
  // LoadFromStream and LoadFromFile do that themselves.
  DropTree();
  FDataSets->Clear();
  FVariables->Clear();
  FEngineOptions->Clear();
  FPreviewOptions->Clear();
  FPrintOptions->Clear();
  FReportOptions->Clear();
  FStyles->Clear();
  FStoredPages->Clear();
  SetDataSet(nullptr);
  FDataSetName.clear();
  FDotMatrixReport = false;
  FScriptLanguage = "PascalScript";
  FScriptText->SetText("begin\r\n\r\nend.");
  FSystemVariables->SetCommaText("Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#");
  FOnRunDialogs.clear();
  FOnStartReport.clear();
  FOnStopReport.clear();
}

namespace {

// A stored password is its characters moved 10 codes down (up again on load), modulo 256 for
// single-byte codes. Characters above them move within their own range, so any password
// survives the round trip.
String PasswordTransform(const String& Password, int Delta) {
  WideString w = Utf8ToUtf16(Password);
  for (WideChar& c : w) {
    int code = c;
    // The added 256 keeps the sum from going negative before the remainder is taken. Moving down
    // by 10, code 65 becomes 55, and code 5 becomes 251; moving up again, 251 + 10 + 256 = 517
    // gives 5. Higher codes do the same within 65280 values starting at 256, so 256 goes to 65526
    // and back.
    if (code < 256) code = (code + Delta + 256) % 256;
    else code = 256 + (code - 256 + Delta + (0x10000 - 256)) % (0x10000 - 256);
    c = static_cast<WideChar>(code);
  }
  return Utf16ToUtf8(w);
}

// The name of the file a stream reads, for messages; '' for other streams.
String StreamFileName(TStream* Stream) {
  auto* file = dynamic_cast<TFileStream*>(Stream);
  return file ? file->FileName() : String();
}

}  // namespace

void TfrxReport::LoadFromStream(TStream* Stream) {
  FErrors->Clear();
  // Only the content, two engine options and the outline options come from a definition.
  TfrxEngineOptions engine;
  // The settings of the program are set aside here and for the preview below, since the definition
  // is read into the live option objects and may overwrite any of them.
  engine.Assign(FEngineOptions.get());
  TfrxPreviewOptions preview;
  preview.Assign(FPreviewOptions.get());
  TRestore<String> iniFile(FIniFile);
  TRestore<TfrxCustomPreview*> previewControl(FPreview);
  TRestore<bool> oldStyle(FOldStyleProgress), showProgress(FShowProgress), storeInDFM(FStoreInDFM);
  Extended designLeft = Left(), designTop = Top();
  // Runs on success and on failure. It first notes the few values the definition may decide, then
  // puts the saved settings back and lays those values over them. If loading failed or the
  // password was refused, Clear has run before this, so the values noted are the defaults. The
  // position on the form is kept too.
  TScopeExit restore([&] {
    bool convertNulls = FEngineOptions->ConvertNulls(), doublePass = FEngineOptions->DoublePass();
    FEngineOptions->Assign(&engine);
    FEngineOptions->SetConvertNulls(convertNulls);
    FEngineOptions->SetDoublePass(doublePass);
    bool expand = FPreviewOptions->OutlineExpand(), visible = FPreviewOptions->OutlineVisible();
    int width = FPreviewOptions->OutlineWidth();
    FPreviewOptions->Assign(&preview);
    FPreviewOptions->SetOutlineExpand(expand);
    FPreviewOptions->SetOutlineVisible(visible);
    FPreviewOptions->SetOutlineWidth(width);
    SetLeft(designLeft);
    SetTop(designTop);
  });
  try {
    TfrxComponent::LoadFromStream(Stream);
  } catch (const Exception& e) {
    // Nothing of a definition that cannot be read stays, and the reason names the file.
    String file = StreamFileName(Stream);
    String message = file.empty() ? e.Message() : file + ": " + e.Message();
    Clear();
    FErrors->Clear();
    FErrors->Add(message);
    throw EfrxFormatError(message);
  }
  // Turned back into plain text before the check, because CheckPassword compares it with what the
  // user typed.
  FReportOptions->SetPassword(PasswordTransform(FReportOptions->Password(), 10));
  // A reload does not ask for the password. Errors in a readable definition are shown but the
  // report stays loaded, whereas a refused password empties it.
  if (FReloading || FReportOptions->CheckPassword()) {
    if (FErrors->Count() > 0)
      ReportErrorByMode(this, ReportResources()->TextOf("clErrors") + "\r\n" + FErrors->Text());
  } else {
    Clear();
  }
}

void TfrxReport::SaveToStream(TStream* Stream, bool SaveChildren, bool SaveDefaultValues) {
  String password = FReportOptions->Password();
  // Marks the current password as accepted, so whoever saved the report is not asked for it by the
  // next CheckPassword.
  FReportOptions->SetPrevPassword(password);
  // Set up before the password is changed, so that the plain one returns even if writing throws;
  // otherwise the altered text would remain as the password.
  TScopeExit restorePassword([&] { FReportOptions->SetPassword(password); });
  FReportOptions->SetPassword(PasswordTransform(password, -10));
  TRestore<TfrxCustomPreview*> preview(FPreview, nullptr);  // never written
  TfrxComponent::SaveToStream(Stream, SaveChildren, SaveDefaultValues);
}

bool TfrxReport::LoadFromFile(const String& AFileName, bool ExceptionIfNotFound) {
  // The report is emptied before the file is looked for, so a missing file leaves an empty report
  // and a result of false, or raises when ExceptionIfNotFound is set. The file name is recorded
  // only after a load that did not throw.
  Clear();
  FFileName.clear();
  bool exists = FileExists(AFileName);
  if (exists || ExceptionIfNotFound) {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);  // EFOpenError when missing
    LoadFromStream(&stream);
    FFileName = AFileName;
  }
  return exists;
}

// The report goes to a file beside the target that replaces it only when whole: a write that
// fails (a full disk) keeps the old report instead of leaving it cut short.
void TfrxReport::SaveToFile(const String& AFileName) {
  TBufferedFileStream stream(AFileName);
  SaveToStream(&stream, true, false);
  stream.Commit();
}

TfrxPage* TfrxReport::PageAt(int Index) const { return dynamic_cast<TfrxPage*>(Objects(Index)); }

void TfrxReport::AssignStyles(TfrxStyles* AStyles) {
  if (!AStyles) {
    FStyles->Clear();
    return;
  }
  FStyles->Assign(AStyles);
  // Set separately after the items are assigned, and before the styles are applied to the objects.
  // A nil argument only empties the collection and leaves the look of the objects alone.
  FStyles->SetName(AStyles->Name());
  FStyles->ApplyToMemos();
}

TfrxDrawText& TfrxReport::DrawTextEngine() {
  if (!FDrawText) FDrawText = std::make_unique<TfrxDrawText>();
  return *FDrawText;
}

// ---- data sets

void TfrxReport::SetDataSet(TfrxDataSet* Value) {
  // The subscription is shared with the data-set list: if the old data set is still listed there,
  // the report must go on hearing of its end, so the notification stays.
  if (FDataSet && FDataSet != Value && !FDataSets->FindItemOf(FDataSet)) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : String();
  if (Value) Value->FreeNotification(this);
}

String TfrxReport::DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }

void TfrxReport::SetDataSetName(const String& Value) {
  FDataSetName = Value;
  if (Value.empty()) {
    SetDataSet(nullptr);
    return;
  }
  if (TfrxDataSet* found = TfrxDataSet::FindByUserName(nullptr, Value, this)) SetDataSet(found);
}

TfrxDataSet* TfrxReport::GetDataset(const String& Alias) const {
  TfrxDataSetItem* item = FDataSets->FindItemByName(Alias);
  return item ? item->DataSet() : nullptr;
}

String TfrxReport::AliasOfDataSet(TfrxDataSet* ADataSet) const {
  if (!ADataSet) return String();
  if (FDataSets->FindItemOf(ADataSet)) return ADataSet->UserName();
  String text = ReportResources()->TextOf("clDSNotIncl");
  return text.find("%s") != String::npos ? Format(text, {ADataSet->UserName()}) : text;
}

// Splits at the first point followed by a quote: Customers."City" has it at 9 and 16 characters in
// all, so the data set is the first 9 and the field is the 16 - 9 - 3 = 4 characters from 11,
// City. Text without that mark gives nil and an empty field. An unknown data set gives nil, but
// the field is still filled in.
void TfrxReport::SplitDataSetField(const String& Text, TfrxDataSet*& ADataSet, String& Field) const {
  ++ExpressionWork().Splits;
  ADataSet = nullptr;
  Field.clear();
  std::size_t p = Text.find(".\"");
  if (p == String::npos) return;
  ADataSet = GetDataset(Text.substr(0, p));
  if (Text.size() >= p + 3) Field = Text.substr(p + 2, Text.size() - p - 3);
}

void TfrxReport::ListDataSets(TStrings* List, bool SkipUserDataSets) const {
  List->Clear();
  // The class is looked up by name, so it need not be part of the program; when it is not
  // registered, no data set is skipped.
  TClass userClass = GetClass("TfrxUserDataSet");
  for (int i = 0; i < FDataSets->Count(); ++i) {
    TfrxDataSet* ds = FDataSets->Items(i)->DataSet();
    if (!ds || (SkipUserDataSets && userClass && ds->InheritsFrom(userClass))) continue;
    List->AddObject(ds->UserName(), ds);
  }
}

std::unique_ptr<TCustomIniFile> TfrxReport::OpenSettingsStore() const {
  if (StartsText("\\Software\\", FIniFile)) return std::make_unique<TRegistryIniFile>(FIniFile);
  return std::make_unique<TIniFile>(FIniFile);
}

void TfrxReport::ApplyPrinterOption() {
  int index = ReportPrinters()->IndexOfName(FPrintOptions->Printer());
  // A printer that is not installed leaves the current selection as it is, without an error.
  if (index != -1) ReportPrinters()->SelectPrinter(index);
}

void TfrxReport::SetPreview(TfrxCustomPreview* Value) {
  if (FPreview == Value) return;
  if (FPreview) {
    static_cast<TComponent*>(FPreview)->RemoveFreeNotification(this);
    if (!Value) {
      FPreview->SetReport(nullptr);
      FPreview->SetPreviewPages(nullptr);
      FPreviewForm = nullptr;
    }
  }
  // The preview receives the report and its pages before AttachReport, so both are in place when
  // it attaches. The free notification lets Notification clear the pointer if the preview is freed
  // first.
  FPreview = Value;
  if (FPreview) {
    static_cast<TComponent*>(FPreview)->FreeNotification(this);
    FPreview->SetReport(this);
    FPreview->SetPreviewPages(FPreviewPages.get());
    FPreview->AttachReport(this);
  }
}

String TfrxReport::DisplayTypeName() const { return ReportResources()->TextOf("obReport"); }

void TfrxReport::Notification(TComponent* AComponent, TOperation Operation) {
  // The report's own objects come and go by the thousand with every load; telling each of
  // them of every other would make a load quadratic. An object that refers to another object
  // of the report subscribes to it (FreeNotification) instead.
  // (While an object is being made it is not a report object yet: ownership is the test.)
  bool ownObject = AComponent && AComponent->Owner() == this;
  // Only the broadcast is skipped for the report's own objects. The clean-up below still runs for
  // them, since a data set may itself be owned by the report.
  if (!ownObject) TfrxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSet) {
    FDataSet = nullptr;
    FDataSetName.clear();
  }
  bool removed = false;
  // Goes backwards because Delete moves the later entries down; counting up would skip the one
  // after a deleted entry.
  for (int i = FDataSets->Count() - 1; i >= 0; --i)
    if (FDataSets->Items(i)->DataSet() == AComponent) {
      FDataSets->Delete(i);
      removed = true;
    }
  // No binding goes on reading a data set that is gone.
  if (removed && FExpressionCache) FExpressionCache->Retire();
  for (int i = FOfferedDataSets->Count() - 1; i >= 0; --i)
    if (FOfferedDataSets->Items(i)->DataSet() == AComponent) FOfferedDataSets->Delete(i);
  if (removed && FDesigner) FDesigner->RefreshDataTree();
  if (FPreview && AComponent == static_cast<TComponent*>(FPreview)) FPreview = nullptr;
  if (FPreviewForm && AComponent == FPreviewForm) FPreviewForm = nullptr;
}

// ---- streaming: defined properties and the layout's pages

bool TfrxReport::IsSerializing() const { return IsWriting() || FCurrentSerializer; }

void TfrxReport::DefineProperties(TFiler* Filer) {
  TfrxComponent::DefineProperties(Filer);
  // The design position on the form that holds the report.
  Filer->DefineProperty(
      "Left", [this](TReader* r) { SetLeft(r->ReadInteger()); },
      [this](TWriter* w) { w->WriteInteger(static_cast<Int64>(std::lround(Left()))); }, std::lround(Left()) != 0);
  Filer->DefineProperty(
      "Top", [this](TReader* r) { SetTop(r->ReadInteger()); },
      [this](TWriter* w) { w->WriteInteger(static_cast<Int64>(std::lround(Top()))); }, std::lround(Top()) != 0);
  // A definition states all three collections; a layout only those with items.
  bool always = IsWriting();
  Filer->DefineProperty(
      "Datasets", [this](TReader* r) { ReadReportCollection(FDataSets.get(), r, this); },
      [this](TWriter* w) { WriteReportCollection(FDataSets.get(), w, this); }, always || FDataSets->Count() > 0);
  Filer->DefineProperty(
      "Variables", [this](TReader* r) { ReadReportCollection(FVariables.get(), r, this); },
      [this](TWriter* w) { WriteReportCollection(FVariables.get(), w, this); }, always || FVariables->Count() > 0);
  Filer->DefineProperty(
      "Style", [this](TReader* r) { ReadReportCollection(FStyles.get(), r, this); },
      [this](TWriter* w) { WriteReportCollection(FStyles.get(), w, this); }, always || FStyles->Count() > 0);
  // A report definition carries the pages as child objects, so the text form below is offered only
  // when the report is streamed as part of a form.
  if (IsSerializing()) return;
  Filer->DefineProperty(
      "StoredPages",
      [this](TReader* r) {
        FStoredPages->Clear();
        r->ReadListBegin();
        while (!r->EndOfList()) FStoredPages->Add(r->ReadString());
        r->ReadListEnd();
      },
      [this](TWriter* w) {
        TStringList lines;
        WriteStoredPages(&lines);
        w->WriteListBegin();
        for (int i = 0; i < lines.Count(); ++i) w->WriteString(lines.Strings(i));
        w->WriteListEnd();
      },
      FStoredPages->Count() > 0 || ObjectCount() > 0);
}

// Tests the stored text before anything is built from it. One unknown class makes the whole text
// unreadable; Loaded then leaves it alone, and WriteStoredPages writes it back as it was, so pages
// this program cannot build are not lost.
bool TfrxReport::StoredPagesReadable() const {
  // Every element the text names must be a report class this program has.
  String text = FStoredPages->Text();
  for (std::size_t p = text.find('<'); p != String::npos; p = text.find('<', p + 1)) {
    std::size_t e = p + 1;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_')) ++e;
    // The character after "<" is a slash in a closing tag, which stops the scan at once and leaves
    // an empty name to skip.
    if (e == p + 1) continue;  // a closing tag
    TClass cls = GetClass(text.substr(p + 1, e - p - 1));
    if (!cls || !cls->InheritsFrom(TfrxComponent::StaticClass()) || cls->InheritsFrom(TfrxReport::StaticClass()))
      return false;
  }
  return true;
}

void TfrxReport::Loaded() {
  TfrxComponent::Loaded();
  if (FStoredPages->Count() > 0 && StoredPagesReadable()) ReadStoredPages();
}

void TfrxReport::ReadStoredPages() {
  // The stored lines may hold several page elements side by side, while a document needs one root,
  // so they are wrapped in one.
  String text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<pages>\r\n" + FStoredPages->Text() + "</pages>\r\n";
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  stream.SetPosition(0);
  TfrxXMLDocument doc;
  try {
    doc.ReadFromStream(&stream, false);
  } catch (const Exception& e) {
    FErrors->Add("StoredPages: " + e.Message());  // kept as text, written back unchanged
    return;
  }
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(this);
  // Makes IsSerializing true while the pages are read and puts the previous value back afterwards,
  // even if reading throws.
  TRestore<TfrxXMLSerializer*> current(FCurrentSerializer, &serializer);
  serializer.ReadChildren(doc.Root(), this);
  FErrors->AddStrings(serializer.Errors());
  // From here on the live objects stand for the pages. Were the text kept, WriteStoredPages would
  // write it again and later changes to the pages would be lost.
  FStoredPages->Clear();
}

void TfrxReport::WriteStoredPages(TStrings* Lines) {
  // Text still present was not turned into objects, so it is passed on unchanged and the object
  // tree is not written.
  if (FStoredPages->Count() > 0) {
    Lines->Assign(FStoredPages.get());
    return;
  }
  TfrxXMLDocument doc;
  doc.SetAutoIndent(true);
  doc.Root()->SetName("pages");
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetOwner(this);
  for (int i = 0; i < ObjectCount(); ++i) serializer.WriteObject(Objects(i), doc.Root()->AddChild(), true, false);
  TMemoryStream stream;
  doc.WriteToStream(&stream);
  String text(static_cast<std::size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(text.data(), stream.Size());
  TStringList all;
  all.SetText(text);
  // Lines between <pages> and </pages>, one level less indented.
  for (int i = 2; i + 1 < all.Count(); ++i) Lines->Add(all.Strings(i).substr(std::min<std::size_t>(2, all.Strings(i).size())));
}
