#include "report/store/frxPreviewPages.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/ClassBuilder.h"
#include "core/FileUtils.h"
#include "core/FloatFormat.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/model/frxBands.h"
#include "report/model/frxFormUtils.h"
#include "report/common/frxKind.h"
#include "report/model/frxMemoView.h"
#include "report/model/frxPages.h"
#include "report/model/frxReport.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"
#include "report/serialize/frxXML.h"
#include "report/serialize/frxXMLSerializer.h"
#include "core/Format.h"

namespace {

constexpr std::size_t kPageCacheSize = 50;
// What an element costs beyond its name and attribute text: the element object and the
// child-list slot it takes.
constexpr std::size_t kElementOverhead = 64;

// Asked of every object the engine writes: the class's own name, not a copy of it.
bool IsCrossView(const TfrxComponent* Object) {
  // The lengths first: a string compared with a literal compares the bytes before the lengths.
  const String& name = Object->ClassType()->Name();
  return (name.size() == 13 && name == "TfrxCrossView") || (name.size() == 15 && name == "TfrxDBCrossView");
}

bool IsLeftOut(const TfrxComponent* Object) {
  return IsCrossView(Object) || KindOf<const TfrxDialogComponent>(Object) != nullptr;
}

int AttrInt(const TfrxXMLItem* Item, const String& Name, int Default) {
  String value = Item->AttrValue(Name);
  return value.empty() ? Default : StrToInt(value);
}

// Where an element of a page stands, typed: its own "l" and "t", or, where it leaves one out
// (the object stands where its source copy does), the copy's.
struct TElementPosition {
  Extended Left = 0, Top = 0;
};

Extended AttrFloatOr(const TfrxXMLItem* Item, const char* Name, Extended Default) {
  const String& value = Item->AttrValue(Name);
  return value.empty() ? Default : StrToFloatAnySep(value);
}

TElementPosition ElementPosition(const TfrxXMLItem* Item, const TfrxComponent* Copy) {
  return {AttrFloatOr(Item, "l", Copy ? Copy->Left() : 0), AttrFloatOr(Item, "t", Copy ? Copy->Top() : 0)};
}

void SetElementPosition(TfrxXMLItem* Item, TElementPosition At) {
  Item->SetAttrValue("l", FloatToXMLText(At.Left));
  Item->SetAttrValue("t", FloatToXMLText(At.Top));
}

}  // namespace

// ---------------------------------------------------------------- outline

KELM_PUBLISH(TfrxOutline) {}

TfrxOutline::TfrxOutline(TfrxPreviewPages* APreviewPages) : TfrxCustomOutline(APreviewPages), FStore(APreviewPages) {}

TfrxXMLItem* TfrxOutline::Root() { return FStore->Document()->Root()->ChildByName("outline"); }

TfrxXMLItem* TfrxOutline::CurItem() {
  if (!FCurItem) FCurItem = Root();
  return FCurItem;
}

void TfrxOutline::Forget() { FCurItem = nullptr; }

int TfrxOutline::Count() { return CurItem()->ChildCount(); }

void TfrxOutline::AddItem(const String& Text, int Top) {
  TfrxXMLItem* item = CurItem()->AddChild();
  item->SetName("item");
  item->SetText("text=\"" + XMLEscapeText(Text) + "\" page=\"" + IntToStr(FStore->CurPage()) + "\" top=\"" +
                IntToStr(Top) + "\"");
  FCurItem = item;
}

void TfrxOutline::LevelDown(int Index) { FCurItem = CurItem()->ChildAt(Index); }

void TfrxOutline::LevelRoot() { FCurItem = Root(); }

void TfrxOutline::LevelUp() {
  TfrxXMLItem* cur = CurItem();
  if (cur != Root()) FCurItem = cur->Parent();
}

void TfrxOutline::GetItem(int Index, String& Text, int& Page, int& Top) {
  TfrxXMLItem* item = CurItem()->ChildAt(Index);
  Text = item->AttrValue("text");
  Page = AttrInt(item, "page", Page);
  Top = AttrInt(item, "top", Top);
}

TfrxXMLItem* TfrxOutline::GetCurPosition() {
  TfrxXMLItem* cur = CurItem();
  return cur->ChildCount() ? cur->ChildAt(cur->ChildCount() - 1) : cur;
}

void TfrxOutline::ShiftItems(TfrxXMLItem* Item, int NewTop) {
  TfrxXMLItem* parent = Item->Parent();
  if (!parent) return;
  int index = parent->IndexOfChild(Item);
  if (index + 1 >= parent->ChildCount()) return;
  TfrxXMLItem* next = parent->ChildAt(index + 1);
  int delta = NewTop - AttrInt(next, "top", 0);
  std::vector<TfrxXMLItem*> todo{next};
  while (!todo.empty()) {
    TfrxXMLItem* e = todo.back();
    todo.pop_back();
    e->SetAttrValue("page", IntToStr(AttrInt(e, "page", 0) + 1));
    e->SetAttrValue("top", IntToStr(AttrInt(e, "top", 0) + delta));
    for (int i = 0; i < e->ChildCount(); ++i) todo.push_back(e->ChildAt(i));
  }
}

// ---------------------------------------------------------------- dictionary

std::size_t TfrxDictionary::THash::operator()(const String& Name) const noexcept { return WholeTextHash(Name); }

bool TfrxDictionary::TSame::operator()(const String& A, const String& B) const noexcept { return SameText(A, B); }

void TfrxDictionary::Add(const String& ShortName, const String& SourceName, TfrxComponent* Object) {
  // A name from outside may stand anywhere above where a walk would resume.
  FResumeExact.clear();
  FNames[ShortName] = TEntry{SourceName, Object};
}

String TfrxDictionary::CreateUniqueName(const String& Prefix) const {
  String name;
  UniqueName(Prefix, LowerCase(Prefix), name);
  return name;
}

int& TfrxDictionary::UniqueName(const String& Prefix, const String& Key, String& Name) const {
  // Short names of a prefix are handed out from 1 without gaps: halving finds the filled
  // range quickly, the walk upward the first free number. The start only moves up as names
  // are added, so the walk resumes where the last one for the prefix stopped when that is
  // further on: each name costs a constant number of lookups, however many there are.
  int& resume = FNextFree[Key];
  // Each name tried is written over the last in the caller's text, not made anew.
  auto named = [&](int N) -> const String& {
    char digits[16];
    Name.assign(Prefix);
    Name.append(digits, std::to_chars(digits, digits + sizeof digits, N).ptr);
    return Name;
  };
  int n = resume;
  // While only this dictionary's own names were added since the last halving, the halving
  // cannot land above the resume point (every number above it was free then and none was
  // handed out since): the walk goes on from there.
  if (!FResumeExact.count(Key)) {
    n = 10000;
    while (n > 1 && !Contains(named(n))) n /= 2;
    n = std::max(n, resume);
    FResumeExact.insert(Key);
  }
  while (Contains(named(n))) ++n;
  resume = n;
  named(n);
  return resume;
}

void TfrxDictionary::AddUnique(const String& Prefix, const String& SourceName, String& ShortName,
                               TfrxComponent* Object) {
  const String key = LowerCase(Prefix);
  int& next = UniqueName(Prefix, key, ShortName);
  FNames.insert_or_assign(ShortName, TEntry{SourceName, Object});
  // The number just given is taken now: the next walk starts past it.
  ++next;
  // The name also reads as another prefix's number where one prefix starts the other.
  if (FResumeExact.size() > 1)
    std::erase_if(FResumeExact, [&key](const String& Other) {
      return Other != key && (Other.starts_with(key) || key.starts_with(Other));
    });
}

bool TfrxDictionary::Contains(const String& ShortName) const { return FNames.count(ShortName) != 0; }

TfrxComponent* TfrxDictionary::Source(const String& ShortName) const {
  auto it = FNames.find(ShortName);
  return it == FNames.end() ? nullptr : it->second.Object;
}

String TfrxDictionary::SourceName(const String& ShortName) const {
  auto it = FNames.find(ShortName);
  return it == FNames.end() ? String() : it->second.SourceName;
}

void TfrxDictionary::Clear() {
  FNames.clear();
  FNextFree.clear();
  FResumeExact.clear();
}

void TfrxDictionary::Write(TfrxXMLItem* Item) const {
  std::vector<const std::pair<const String, TEntry>*> sorted;
  sorted.reserve(FNames.size());
  for (const auto& named : FNames) sorted.push_back(&named);
  std::sort(sorted.begin(), sorted.end(), [](auto* A, auto* B) { return CompareText(A->first, B->first) < 0; });
  for (const auto* named : sorted) {
    const auto& [name, entry] = *named;
    TfrxXMLItem* e = Item->AddChild();
    e->SetName(name);
    e->SetText("name=\"" + entry.SourceName + "\"");
  }
}

// ---------------------------------------------------------------- store

namespace {
// Every report keeps its prepared pages in this store.
[[maybe_unused]] const bool kPreviewPagesFactorySet = (PreviewPagesFactory = [](TfrxReport* R)
                                                           -> std::unique_ptr<TfrxCustomPreviewPages> {
                                                         return std::make_unique<TfrxPreviewPages>(R);
                                                       },
                                                       true);
}  // namespace

KELM_PUBLISH(TfrxPreviewPages) {}

TfrxPreviewPages::TfrxPreviewPages(TfrxReport* AReport)
    : TfrxCustomPreviewPages(AReport), FDocument(std::make_unique<TfrxXMLDocument>()) {
  FDocument->Root()->SetName("preparedreport");
  SetOutline(std::make_unique<TfrxOutline>(this));
}

TfrxPreviewPages::~TfrxPreviewPages() { FreeCachedPages(); }

TfrxOutline* TfrxPreviewPages::OutlineObj() const { return static_cast<TfrxOutline*>(Outline()); }

TfrxReportPage* TfrxPreviewPages::SourcePage(int Index) const { return FSourcePages.at(Index).get(); }

TfrxComponent* TfrxPreviewPages::SourceCopy(TfrxComponent* DesignObject) const {
  auto it = FDesignToCopy.find(DesignObject);
  return it == FDesignToCopy.end() ? nullptr : it->second.Copy;
}

void TfrxPreviewPages::LinkSource(TfrxComponent* Object, TfrxComponent* DesignObject) {
  if (TfrxComponent* copy = SourceCopy(DesignObject)) Link(Object, copy);
}

void TfrxPreviewPages::Link(TfrxComponent* Object, TfrxComponent* Copy) {
  FDesignToCopy[Object] = TLink{Copy, &FCopyInfo[Copy]};
}

void TfrxPreviewPages::UnlinkSource(TfrxComponent* Object) { FDesignToCopy.erase(Object); }

// The engine asks for the page list once per object it writes: the position found last is
// tried first, and only a miss (the document cleared, loaded or rearranged) searches by name.
int TfrxPreviewPages::PagesIndex() const {
  const TfrxXMLItem* root = FDocument->Root();
  if (FPagesIndex >= 0 && FPagesIndex < root->ChildCount() && root->ChildAt(FPagesIndex)->Name() == "previewpages")
    return FPagesIndex;
  FPagesIndex = root->IndexOfChildName("previewpages");
  return FPagesIndex;
}

TfrxXMLItem* TfrxPreviewPages::PagesItem() {
  const int i = PagesIndex();
  return i >= 0 ? FDocument->Root()->ChildAt(i) : FDocument->Root()->ChildByName("previewpages");
}

TfrxXMLItem* TfrxPreviewPages::PageItem(int Index) { return PagesItem()->ChildAt(Index); }

int TfrxPreviewPages::Count() {
  const int i = PagesIndex();
  return i < 0 ? 0 : FDocument->Root()->ChildAt(i)->ChildCount();
}

void TfrxPreviewPages::FreeCachedPages() { FPageCache.clear(); }

void TfrxPreviewPages::ClearCache() {
  if (FReuse) KeepForReuse();
  FreeCachedPages();
  ++FRevisionBase;
  FPageRevisions.clear();
}

bool TfrxPreviewPages::ShowsPageCount(int Index) const {
  return Index < 0 || std::size_t(Index) >= FCountFreeAt.size() ||
         FCountFreeAt[std::size_t(Index)] != PageRevision(Index) + 1;
}

void TfrxPreviewPages::ForgetCachedPage(int Index) {
  FPageCache.remove_if([Index](const auto& Entry) { return Entry.first == Index; });
  if (Index < 0) return;
  if (std::size_t(Index) >= FPageRevisions.size()) FPageRevisions.resize(std::size_t(Index) + 1, 0);
  ++FPageRevisions[std::size_t(Index)];
}

std::uint64_t TfrxPreviewPages::PageRevision(int Index) const {
  const std::uint32_t own =
      Index >= 0 && std::size_t(Index) < FPageRevisions.size() ? FPageRevisions[std::size_t(Index)] : 0;
  return (std::uint64_t(FRevisionBase) << 32) | own;
}

void TfrxPreviewPages::Clear() {
  ClearCache();
  // The spare's objects point at source copies about to go.
  if (FReuse) FReuse = std::make_unique<TReuse>();
  FDesignToCopy.clear();
  FCopyInfo.clear();
  FNamedBandCopies.clear();
  FSourcePages.clear();
  FDocument->Clear();
  FDictionary.Clear();
  OutlineObj()->Forget();
  FCurPage = -1;
  FFirstPage = 0;
  FLinkShown.clear();
  FPassPage = -1;
  FPassObjectCount = 0;
  FMemoryEstimate = 0;
}

void TfrxPreviewPages::Initialize() { FDocument->SetTempDir(Report()->EngineOptions()->TempDir()); }

void TfrxPreviewPages::Finish() {
  FreeCachedPages();
  for (auto& page : FSourcePages) FCopyInfo[page.get()].Design = nullptr;
}

void TfrxPreviewPages::SetSourceText(TfrxComponent* Copy, bool Full) { SetSourceText(Copy, FCopyInfo[Copy], Full); }

void TfrxPreviewPages::SetSourceText(TfrxComponent* Copy, TSourceInfo& info, bool Full) {
  info.FromAttributes = Full || !Copy->StoreFullAttributes();
  info.TextMade = false;
  info.SourceText.clear();
  info.SourceBinaries.clear();
  info.Parsed.reset();
  info.ParsedTried = false;
  info.BuiltOnce = false;
}

const String& TfrxPreviewPages::SourceText(TfrxComponent* Copy, TSourceInfo& Info) {
  if (!std::exchange(Info.TextMade, true)) {
    TfrxXMLSerializer serializer(nullptr);
    Info.SourceText = Info.FromAttributes ? serializer.ObjectToText(Copy, &Info.SourceBinaries) : Copy->ClassName();
  }
  return Info.SourceText;
}

void TfrxPreviewPages::SetShortName(TfrxComponent* Copy, TSourceInfo& Info, const String& ShortName) {
  Info.ShortName = ShortName;
  if (!ShortName.empty() && KindOf<TfrxBand>(Copy)) FNamedBandCopies.push_back(Copy);
}

void TfrxPreviewPages::AddSourcePage(TfrxReportPage* Page) {
  int pageIndex = static_cast<int>(FSourcePages.size());
  auto copy = std::unique_ptr<TfrxReportPage>(static_cast<TfrxReportPage*>(Page->ClassType()->Create(nullptr)));
  copy->Assign(Page);
  copy->SetName(Page->Name());
  FCopyInfo[copy.get()].Design = Page;
  // Room for every object of the page at once: the tables are not rebuilt as they fill.
  std::size_t objects = 0;
  auto count = [&objects](auto& self, const TfrxComponent* c) -> void {
    objects += static_cast<std::size_t>(c->ObjectCount());
    for (int i = 0; i < c->ObjectCount(); ++i) self(self, c->Objects(i));
  };
  count(count, Page);
  auto reserve = [](auto& Table, std::size_t Added) {
    if (Table.size() + Added > Table.bucket_count()) Table.reserve(Table.size() + Added);
  };
  reserve(FDesignToCopy, objects + 1);
  reserve(FCopyInfo, objects + 1);
  // Depth first: a copy's parent copy exists before it; left-out objects take their subtree.
  std::vector<std::pair<TfrxComponent*, TfrxComponent*>> todo;
  for (int i = Page->ObjectCount() - 1; i >= 0; --i) todo.emplace_back(Page->Objects(i), copy.get());
  // "PageN." and each copy's name after it, in one text kept for the page.
  String sourceName = "Page" + IntToStr(pageIndex) + ".";
  const std::size_t pageNameLength = sourceName.size();
  String shortName;
  while (!todo.empty()) {
    auto [design, parentCopy] = todo.back();
    todo.pop_back();
    if (IsLeftOut(design)) continue;
    auto* c = static_cast<TfrxComponent*>(design->ClassType()->Create(parentCopy));
    c->Assign(design);
    c->SetName(design->Name());
    String prefix = KindOf<TfrxBand>(c) ? String("b") : AnsiLowerCase(c->BaseName().substr(0, 1));
    sourceName.resize(pageNameLength);
    sourceName += c->Name();
    FDictionary.AddUnique(prefix, sourceName, shortName, c);
    TSourceInfo& info = FCopyInfo[c];
    FDesignToCopy[design] = TLink{c, &info};
    info.Design = design;
    SetShortName(c, info, shortName);
    SetSourceText(c, info, false);
    for (int i = design->ObjectCount() - 1; i >= 0; --i) todo.emplace_back(design->Objects(i), c);
  }
  Link(Page, copy.get());
  FSourcePages.push_back(std::move(copy));
}

void TfrxPreviewPages::BeginPass() {
  FPassPage = Count() - 1;
  if (FPassPage >= 0) FPassObjectCount = PageItem(FPassPage)->ChildCount();
}

void TfrxPreviewPages::ClearFirstPass() {
  ClearCache();
  TfrxXMLItem* root = FDocument->Root();
  if (FPassPage == -1) {
    for (int i = 0; i < root->ChildCount(); ++i)
      if (!SameText(root->ChildAt(i)->Name(), "anchors")) root->ChildAt(i)->FreeChildren();
  } else {
    TfrxXMLItem* page = PageItem(FPassPage);
    EnsureLoaded(page);
    while (page->ChildCount() > FPassObjectCount) delete page->ChildAt(page->ChildCount() - 1);
    TfrxXMLItem* pages = PagesItem();
    while (pages->ChildCount() > FPassPage + 1) delete pages->ChildAt(pages->ChildCount() - 1);
  }
  OutlineObj()->Forget();
  FCurPage = FPassPage;
  FMemoryEstimate = 0;
}

void TfrxPreviewPages::EnsureLoaded(TfrxXMLItem* Item) {
  if (!Item->Loaded()) FDocument->SwapIn(Item);
}

void TfrxPreviewPages::AddPage(TfrxReportPage* Page) {
  TfrxEngineOptions* options = Report()->EngineOptions();
  if (options->UseFileCache() && FMemoryEstimate > std::size_t(options->MaxMemSize()) * 1048576) {
    TfrxXMLItem* pages = PagesItem();
    for (int i = pages->ChildCount() - 2; i >= 0; --i) {
      TfrxXMLItem* item = pages->ChildAt(i);
      if (!item->Loaded() || !item->Unloadable()) break;
      FDocument->SwapOut(item);
    }
    FMemoryEstimate = 0;
  }
  ++FCurPage;
  if (FAddPageMode == apWriteOver && FCurPage < Count()) {
    // The page is written to again: with the file cache it may be out.
    EnsureLoaded(PageItem(FCurPage));
    ForgetCachedPage(FCurPage);
    return;
  }
  int source = -1;
  for (int i = 0; i < SourcePageCount(); ++i)
    if (FCopyInfo[FSourcePages[i].get()].Design == Page) source = i;
  TfrxXMLItem* item = PagesItem()->AddChild();
  item->SetName("page" + IntToStr(source));
  if (Count() > 2) item->SetUnloadable(true);
  FAddPageMode = apWriteOver;
  FCurPage = Count() - 1;
  // The page being filled is one of the store's: the last one after an append.
  assert(FCurPage >= 0 && PagesItem()->ChildAt(FCurPage) == item);
}

void TfrxPreviewPages::AddObjectTo(TfrxXMLItem* Parent, TfrxComponent* Object) {
  if (!Object->Visible()) return;
  TfrxXMLItem* target = Parent;
  if (!KindOf<TfrxSubreport>(Object) && !IsLeftOut(Object)) {
    target = Parent->AddChild();
    auto link = FDesignToCopy.find(Object);
    if (link != FDesignToCopy.end()) {
      TfrxComponent* copy = link->second.Copy;
      target->SetName(link->second.Info->ShortName);
      bool firstPass = Report()->EngineOptions()->DoublePass() && Engine() && !Engine()->FinalPass();
      // A picture's data goes in as its bytes, shared with the object printed.
      TXmlBinaries binaries;
      if (firstPass || !Object->StoreFullAttributes()) {
        // Written into the store's own buffer, so the element's text is its exact size.
        FAttributes.clear();
        TfrxXMLSerializer::AppendDiffToAttributes(Object, copy, firstPass ? TfrxDiffPart::Base : TfrxDiffPart::All,
                                                  FAttributes, &binaries);
        target->SetText(TrimAttributes(FAttributes, &binaries), std::move(binaries));
      } else {
        String text = Object->FullAttributes(copy, &binaries);
        target->SetText(std::move(text), std::move(binaries));
      }
    } else {
      target->SetName(Object->ClassName());
      TXmlBinaries binaries;
      String text = Object->FullAttributes(nullptr, &binaries);
      target->SetText(std::move(text), std::move(binaries));
    }
    // The bytes of binary values are the objects' own, shared: only the text is the page's. A
    // small value counts as the digits it once stood in the text as.
    FMemoryEstimate += target->Name().size() + target->RawText().size() + kElementOverhead;
    if (const TXmlBinaries* values = target->Binaries())
      for (const TXmlBinary& b : *values)
        if (2 * b.Bytes.Size() < MinXmlBinaryDigits) FMemoryEstimate += 2 * b.Bytes.Size();
  }
  for (int i = 0; i < Object->ObjectCount(); ++i) AddObjectTo(target, Object->Objects(i));
}

void TfrxPreviewPages::AddObject(TfrxComponent* Object) {
  // The engine may go back to an earlier page (sub-reports side by side): with the file cache
  // that page may be out.
  TfrxXMLItem* page = PageItem(FCurPage);
  EnsureLoaded(page);
  ForgetCachedPage(FCurPage);
  AddObjectTo(page, Object);
}

int TfrxPreviewPages::CurPosition() {
  TfrxXMLItem* page = PageItem(FCurPage);
  EnsureLoaded(page);
  return page->ChildCount();
}

void TfrxPreviewPages::CutObjects(int FromPosition) {
  TfrxXMLItem* page = PageItem(FCurPage);
  EnsureLoaded(page);
  TfrxXMLItem* cutted = FDocument->Root()->ChildByName("cutted");
  ForgetCachedPage(FCurPage);
  while (page->ChildCount() > FromPosition) cutted->AdoptChild(page->ChildAt(FromPosition));
}

void TfrxPreviewPages::PasteObjects(Extended X, Extended Y) {
  TfrxXMLItem* root = FDocument->Root();
  int i = root->IndexOfChildName("cutted");
  if (i < 0) return;
  std::unique_ptr<TfrxXMLItem> cutted(root->ChildAt(i));
  if (cutted->ChildCount() == 0) return;
  TfrxXMLItem* page = PageItem(FCurPage);
  EnsureLoaded(page);
  ForgetCachedPage(FCurPage);
  auto positionOf = [&](const TfrxXMLItem* e) { return ElementPosition(e, FDictionary.Source(e->Name())); };
  const TElementPosition first = positionOf(cutted->ChildAt(0));
  const Extended dx = X - first.Left, dy = Y - first.Top;
  while (cutted->ChildCount() > 0) {
    TfrxXMLItem* e = cutted->ChildAt(0);
    const TElementPosition at = positionOf(e);
    SetElementPosition(e, {at.Left + dx, at.Top + dy});
    page->AdoptChild(e);
  }
}

// ---------------------------------------------------------------- pages reused

// One object of a page built while pages are reused: where it came from, which attributes its
// element set, and, for a line, the geometry it had before drawing straightened it.
struct TfrxPreviewPages::TReuse {
  struct TObject {
    TfrxComponent* Object = nullptr;
    TfrxComponent* Copy = nullptr;
    int Parent = -1;  // index of the parent object; -1 for the page
    String Names;
    Extended Width = 0, Height = 0;
    TfrxFrameTypes Frame;
  };
  struct TBuilt {
    TfrxReportPage* Page = nullptr;
    int Source = -1;
    bool Reusable = false;
    std::vector<TObject> Objects;
  };
  TBuilt Last;   // the page built last
  TBuilt Spare;  // a page dropped after it was drawn, waiting to be reused
  std::unique_ptr<TfrxReportPage> SparePage;
  // Scratch of the matching walk: elements with their parents' indexes, found and to visit.
  std::vector<std::pair<TfrxXMLItem*, int>> Elements, Todo;
  String Names;

  // Whether drawing leaves every object as it was built, apart from what a rebuild sets again:
  // plain texts without the page count or width of their own, bands, lines and shapes, none
  // aligned against the others.
  static bool Reusable(const TBuilt& Built) {
    for (const TObject& o : Built.Objects) {
      TfrxComponent* c = o.Object;
      if (KindOf<TfrxBand>(c)) continue;
      auto* view = KindOf<TfrxView>(c);
      if (!view || view->Align() != baNone) return false;
      const TClass cls = c->ClassType();
      if (cls == TfrxMemoView::StaticClass()) {
        auto* memo = static_cast<TfrxMemoView*>(c);
        if (memo->AutoWidth() || memo->FlowTo() || memo->ShowsTotalPages()) return false;
      } else if (cls != TfrxLineView::StaticClass() && cls != TfrxShapeView::StaticClass()) {
        return false;
      }
    }
    return true;
  }

  static void Record(TObject& o) {
    if (o.Object->ClassType() != TfrxLineView::StaticClass()) return;
    auto* line = static_cast<TfrxLineView*>(o.Object);
    o.Width = line->Width();
    o.Height = line->Height();
    o.Frame = line->Frame()->Typ();
  }
};

void TfrxPreviewPages::SetReusePages(bool On) {
  if (On && !FReuse) FReuse = std::make_unique<TReuse>();
  if (!On) FReuse.reset();
}

// The page last built, dropped from the cache after drawing, becomes the spare.
void TfrxPreviewPages::KeepForReuse() {
  TReuse& r = *FReuse;
  if (!r.Last.Page || !r.Last.Reusable) return;
  for (auto it = FPageCache.begin(); it != FPageCache.end(); ++it)
    if (it->second.get() == r.Last.Page) {
      r.SparePage = std::move(it->second);
      FPageCache.erase(it);
      r.Spare = std::move(r.Last);
      r.Last = TReuse::TBuilt();
      return;
    }
}

// The spare's objects given the attributes of Item's elements, when Item has the spare's shape;
// nullptr (the spare kept) otherwise.
TfrxReportPage* TfrxPreviewPages::ReusePage(TfrxXMLItem* Item, int Source) {
  TReuse& r = *FReuse;
  if (!r.SparePage || r.Spare.Source != Source) return nullptr;
  // The elements in the order a new build makes their objects, each with its parent's index.
  r.Elements.clear();
  std::vector<std::pair<TfrxXMLItem*, int>>& todo = r.Todo;
  todo.clear();
  for (int i = Item->ChildCount() - 1; i >= 0; --i) todo.emplace_back(Item->ChildAt(i), -1);
  while (!todo.empty()) {
    auto [e, parent] = todo.back();
    todo.pop_back();
    const int index = int(r.Elements.size());
    if (std::size_t(index) >= r.Spare.Objects.size()) return nullptr;
    const TReuse::TObject& o = r.Spare.Objects[std::size_t(index)];
    if (o.Parent != parent || FDictionary.Source(e->Name()) != o.Copy) return nullptr;
    AttributeNames(e->RawText(), r.Names);
    if (r.Names != o.Names) return nullptr;
    r.Elements.emplace_back(e, parent);
    for (int i = e->ChildCount() - 1; i >= 0; --i) todo.emplace_back(e->ChildAt(i), index);
  }
  if (r.Elements.size() != r.Spare.Objects.size()) return nullptr;
  TfrxXMLSerializer serializer(nullptr);
  serializer.SetCollectErrors(false);
  for (std::size_t i = 0; i < r.Elements.size(); ++i) {
    TReuse::TObject& o = r.Spare.Objects[i];
    if (o.Object->ClassType() == TfrxLineView::StaticClass()) {
      auto* line = static_cast<TfrxLineView*>(o.Object);
      line->SetWidth(o.Width);
      line->SetHeight(o.Height);
      line->Frame()->SetTyp(o.Frame);
    }
    const TfrxXMLItem* e = r.Elements[i].first;
    serializer.ReapplyAttributes(o.Object, e->RawText(), e->Binaries());
    TReuse::Record(o);
  }
  TfrxReportPage* page = r.SparePage.release();
  page->ArrangeAlignedChildren();
  r.Last = std::move(r.Spare);
  r.Spare = TReuse::TBuilt();
  r.Last.Page = page;
  r.Last.Reusable = TReuse::Reusable(r.Last);
  ++FReusedPages;
  return page;
}

TfrxReportPage* TfrxPreviewPages::BuildPage(TfrxXMLItem* Item) {
  EnsureLoaded(Item);
  const String& name = Item->Name();
  std::unique_ptr<TfrxReportPage> page;
  TfrxXMLSerializer serializer(nullptr);
  // A built page stands apart from the report: what it refers to by name does not resolve, and
  // nobody reads the list of what did not.
  serializer.SetCollectErrors(false);
  if (name == "TfrxReportPage" || name == "TfrxDMPPage") {
    TClass cls = FindClass(name);
    page.reset(static_cast<TfrxReportPage*>(cls->Create(nullptr)));
    serializer.ReadTree(page.get(), Item);
    return page.release();
  }
  int source = name.size() > 4 ? StrToIntDef(name.substr(4), -1) : -1;
  if (name.substr(0, 4) != "page" || source < 0 || source >= SourcePageCount())
    throw Exception(Format(ReportResources()->TextOf("exNoSourcePage"), {name}));
  if (FReuse)
    if (TfrxReportPage* reused = ReusePage(Item, source)) return reused;
  TfrxReportPage* src = FSourcePages[source].get();
  page.reset(static_cast<TfrxReportPage*>(src->ClassType()->Create(nullptr)));
  page->Assign(src);
  TReuse::TBuilt* built = nullptr;
  if (FReuse) {
    built = &FReuse->Last;
    // Started afresh, its list keeping the room the last page's objects took: pages mostly
    // hold alike numbers of objects.
    built->Page = nullptr;
    built->Reusable = false;
    built->Objects.clear();
    built->Source = source;
  }
  // Each element with its parent object and, when the build is recorded, the parent's index.
  struct TTodo {
    TfrxXMLItem* Element;
    TfrxComponent* Parent;
    int ParentIndex;
  };
  std::vector<TTodo> todo;
  for (int i = Item->ChildCount() - 1; i >= 0; --i) todo.push_back({Item->ChildAt(i), page.get(), -1});
  while (!todo.empty()) {
    auto [e, parent, parentIndex] = todo.back();
    todo.pop_back();
    TfrxComponent* copy = FDictionary.Source(e->Name());
    TfrxComponent* obj;
    if (copy) {
      TSourceInfo& info = FCopyInfo[copy];
      const String& text = e->RawText();
      if (!std::exchange(info.BuiltOnce, true)) {
        obj = info.FromAttributes ? serializer.ObjectFromCopy(parent, copy, text, e->Binaries())
                                  : serializer.ObjectFromText(parent, copy->ClassName(), text, e->Binaries());
      } else {
        const String& source = SourceText(copy, info);
        if (!info.ParsedTried) {
          info.Parsed = TfrxParsedAttributes::Parse(source, &info.SourceBinaries);
          info.ParsedTried = true;
        }
        // Read once per source copy; an unknown class still raises through the text.
        obj = info.Parsed ? serializer.ObjectFromParsed(parent, *info.Parsed, text, AttributesSetObjectText(text),
                                                        e->Binaries())
                          : serializer.ObjectFromText(parent, source + " " + text);
      }
      obj->SetName(copy->Name());
    } else {
      obj = serializer.ObjectFromText(parent, e->Name(), e->RawText(), e->Binaries());
    }
    int index = -1;
    if (built) {
      index = int(built->Objects.size());
      TReuse::TObject& o = built->Objects.emplace_back();
      o.Object = obj;
      o.Copy = copy;
      o.Parent = parentIndex;
      AttributeNames(e->RawText(), o.Names);
      TReuse::Record(o);
    }
    for (int i = e->ChildCount() - 1; i >= 0; --i) todo.push_back({e->ChildAt(i), obj, index});
  }
  page->ArrangeAlignedChildren();
  if (built) {
    built->Page = page.get();
    // An object made without a source copy is read whole from its text: never reused.
    built->Reusable = std::all_of(built->Objects.begin(), built->Objects.end(),
                                  [](const TReuse::TObject& o) { return o.Copy != nullptr; }) &&
                      TReuse::Reusable(*built);
  }
  return page.release();
}

// While the engine runs, the pages it has finished stay cached: every change it makes to a
// page (objects added, cut or pasted, the page written over) drops that page's entry first.
TfrxReportPage* TfrxPreviewPages::GetPage(int Index) {
  if (Count() == 0) return nullptr;
  for (auto it = FPageCache.begin(); it != FPageCache.end(); ++it)
    if (it->first == Index) {
      FPageCache.splice(FPageCache.begin(), FPageCache, it);
      return FPageCache.front().second.get();
    }
  TfrxXMLItem* item = PageItem(Index);
  FPageCache.emplace_front(Index, std::unique_ptr<TfrxReportPage>(BuildPage(item)));
  TfrxReportPage* result = FPageCache.front().second.get();
  result->SetPreparedIn(Report());
  if (FPageCache.size() > kPageCacheSize) {
    int dropped = FPageCache.back().first;
    FPageCache.pop_back();
    if (Report()->EngineOptions()->UseFileCache() && dropped < Count()) {
      TfrxXMLItem* d = PageItem(dropped);
      if (d->Unloadable() && d->Loaded()) FDocument->SwapOut(d);
    }
  }
  return result;
}

TPoint TfrxPreviewPages::GetPageSize(int Index) {
  if (Index < 0 || Index >= Count()) return TPoint{0, 0};
  TfrxXMLItem* item = PageItem(Index);
  const String& name = item->Name();
  TfrxComponent* page = nullptr;
  if (name.substr(0, 4) == "page") {
    int source = StrToIntDef(name.substr(4), -1);
    if (source >= 0 && source < SourcePageCount()) page = FSourcePages[source].get();
  }
  if (!page) page = GetPage(Index);
  return TPoint{static_cast<int>(std::lround(page->Width())), static_cast<int>(std::lround(page->Height()))};
}

void TfrxPreviewPages::AddToSourcePage(TfrxComponent* Object) {
  if (FSourcePages.empty()) return;
  int pageIndex = SourcePageCount() - 1;
  TfrxReportPage* page = FSourcePages.back().get();
  auto* c = static_cast<TfrxComponent*>(Object->ClassType()->Create(page));
  c->Assign(Object);
  String base = c->BaseName();
  int n = 1;
  while (page->FindObject(base + IntToStr(n))) ++n;
  c->SetName(base + IntToStr(n));
  String shortName;
  FDictionary.AddUnique(AnsiLowerCase(base.substr(0, 1)), "Page" + IntToStr(pageIndex) + "." + c->Name(), shortName, c);
  TSourceInfo& info = FCopyInfo[c];
  info.Design = Object;
  SetShortName(c, info, shortName);
  SetSourceText(c, false);
  Link(Object, c);
}

bool TfrxPreviewPages::BandExists(TfrxComponent* Band) {
  if (FCurPage < 0 || FCurPage >= Count()) return false;
  TfrxXMLItem* page = PageItem(FCurPage);
  EnsureLoaded(page);
  bool pageFooter = KindOf<TfrxPageFooter>(Band) != nullptr;
  bool columnFooter = KindOf<TfrxColumnFooter>(Band) != nullptr;
  // The short names that answer yes, found once: the page's elements are then only compared
  // by name, not each looked up in the dictionary (the engine asks for every page it ends).
  // The copy of a band is a band, and so is a footer's: for a band only the band copies are
  // asked, however many other objects the source pages hold.
  std::vector<const String*> names;
  auto consider = [&](TfrxComponent* copy, const TSourceInfo& info) {
    if (!info.ShortName.empty() && (info.Design == Band || (pageFooter && KindOf<TfrxPageFooter>(copy)) ||
                                    (columnFooter && KindOf<TfrxColumnFooter>(copy))))
      names.push_back(&info.ShortName);
  };
  if (KindOf<TfrxBand>(Band)) {
    for (TfrxComponent* copy : FNamedBandCopies) consider(copy, FCopyInfo.at(copy));
  } else {
    for (const auto& [copy, info] : FCopyInfo) consider(copy, info);
  }
  if (names.empty()) return false;
  for (int i = 0; i < page->ChildCount(); ++i) {
    const String& name = page->ChildAt(i)->Name();
    for (const String* n : names)
      if (SameText(name, *n)) return true;
  }
  return false;
}

Extended TfrxPreviewPages::LastBandBottom() {
  if (FCurPage < 0 || FCurPage >= Count()) return 0;
  TfrxXMLItem* page = PageItem(FCurPage);
  EnsureLoaded(page);
  Extended result = 0;
  for (int i = 0; i < page->ChildCount(); ++i) {
    TfrxXMLItem* e = page->ChildAt(i);
    TfrxComponent* copy = FDictionary.Source(e->Name());
    if (!KindOf<TfrxBand>(copy) || KindOf<TfrxPageFooter>(copy) || KindOf<TfrxOverlay>(copy))
      continue;
    result = std::max(result, ElementPosition(e, copy).Top + AttrFloatOr(e, "h", copy->Height()));
  }
  return result;
}

// ---------------------------------------------------------------- anchors

void TfrxPreviewPages::AddAnchor(const String& Text) {
  TfrxXMLItem* item = FDocument->Root()->ChildByName("anchors")->AddChild();
  item->SetName("item");
  int top = Engine() ? static_cast<int>(std::lround(Engine()->CurY())) : 0;
  item->SetText("text=\"" + XMLEscapeText(Text) + "\" page=\"" + IntToStr(FCurPage) + "\" top=\"" +
                IntToStr(top) + "\"");
}

TfrxXMLItem* TfrxPreviewPages::FindAnchor(const String& Text) {
  TfrxXMLItem* root = FDocument->Root();
  int i = root->IndexOfChildName("anchors");
  if (i < 0) return nullptr;
  TfrxXMLItem* anchors = root->ChildAt(i);
  for (int k = anchors->ChildCount() - 1; k >= 0; --k)
    if (AnsiSameText(anchors->ChildAt(k)->AttrValue("text"), Text)) return anchors->ChildAt(k);
  return nullptr;
}

int TfrxPreviewPages::GetAnchorPage(const String& Text) {
  TfrxXMLItem* item = FindAnchor(Text);
  return item ? AttrInt(item, "page", 0) + 1 : 1;
}

// ---------------------------------------------------------------- .fp3

namespace {
TfrxCompressorFactory gCompressor = nullptr;
}  // namespace

void RegisterPreparedCompressor(TfrxCompressorFactory Factory) { gCompressor = Factory; }

TfrxCompressorFactory PreparedCompressor() { return gCompressor; }

void TfrxPreviewPages::SaveToStream(TStream* Stream) {
  if (gCompressor && Report()->ReportOptions()->Compressed()) {
    std::unique_ptr<TfrxCustomCompressor> compressor = gCompressor();
    TMemoryStream plain;
    WriteDocument(&plain);
    plain.SetPosition(0);
    compressor->Compress(&plain, Stream);
    return;
  }
  WriteDocument(Stream);
}

void TfrxPreviewPages::WriteDocument(TStream* Stream) {
  TfrxXMLItem* root = FDocument->Root();
  TfrxXMLItem* report = root->ChildByName("report");
  report->FreeChildren();
  TfrxXMLItem* r = report->AddChild();
  r->SetName(Report()->ClassName());
  r->SetText(String("DotMatrixReport=\"") + (Report()->DotMatrixReport() ? "1" : "0") +
             "\" PreviewOptions.OutlineVisible=\"" + (Report()->PreviewOptions()->OutlineVisible() ? "1" : "0") +
             "\" PreviewOptions.OutlineWidth=\"" + IntToStr(Report()->PreviewOptions()->OutlineWidth()) + "\"");
  TfrxXMLItem* sources = root->ChildByName("sourcepages");
  sources->FreeChildren();
  TfrxXMLSerializer serializer(nullptr);
  for (std::size_t i = 0; i < FSourcePages.size(); ++i)
    serializer.WriteObject(FSourcePages[i].get(), sources->AddChild(), true, i == 0);
  TfrxXMLItem* dictionary = root->ChildByName("dictionary");
  dictionary->FreeChildren();
  FDictionary.Write(dictionary);
  FDocument->WriteToStream(Stream);
  // The source pages live as objects; the document keeps only what the run wrote.
  sources->FreeChildren();
}

void TfrxPreviewPages::ReadSourcePages(TfrxXMLItem* Item) {
  TfrxXMLSerializer serializer(nullptr);
  for (int i = 0; i < Item->ChildCount(); ++i) {
    TfrxXMLItem* e = Item->ChildAt(i);
    TClass cls = FindClass(e->Name() == "TfrxDMPPage" ? String("TfrxDMPPage") : String("TfrxReportPage"));
    auto page = std::unique_ptr<TfrxReportPage>(static_cast<TfrxReportPage*>(cls->Create(nullptr)));
    serializer.ReadTree(page.get(), e);
    SetSourceText(page.get(), true);
    for (TfrxComponent* c : page->AllObjects()) SetSourceText(c, true);
    FSourcePages.push_back(std::move(page));
  }
  Item->FreeChildren();
}

void TfrxPreviewPages::ReadDictionary(TfrxXMLItem* Item) {
  FDictionary.Clear();
  for (int i = 0; i < Item->ChildCount(); ++i) {
    TfrxXMLItem* e = Item->ChildAt(i);
    const String& text = e->Text();
    if (text.size() < 7 || text.compare(0, 6, "name=\"") != 0 || text.back() != '"')
      XmlFormatError();
    String sourceName = text.substr(6, text.size() - 7);
    std::size_t dot = sourceName.find('.');
    int index = dot == String::npos ? -1 : StrToIntDef(sourceName.substr(4, dot - 4), -1);
    if (sourceName.compare(0, 4, "Page") != 0 || index < 0 || index >= SourcePageCount())
      XmlFormatError();
    TfrxComponent* object = FSourcePages[index]->FindObject(sourceName.substr(dot + 1, 255));
    FDictionary.Add(e->Name(), sourceName, object);
    if (object) SetShortName(object, FCopyInfo[object], e->Name());
  }
}

void TfrxPreviewPages::LoadFromStream(TStream* Stream, bool AllowPartialLoading) {
  Clear();
  if (gCompressor) {
    std::unique_ptr<TfrxCustomCompressor> compressor = gCompressor();
    TMemoryStream plain;
    try {
      compressor->Decompress(Stream, &plain);
    } catch (const Exception&) {
      Report()->Errors()->Add(ReportResources()->TextOf("clDecompressError"));
      ReportErrorByMode(Report(), ReportResources()->TextOf("clErrors") + "\r\n" + Report()->Errors()->Text());
      return;
    }
    plain.SetPosition(0);
    ReadDocument(&plain, false);
    return;
  }
  ReadDocument(Stream, AllowPartialLoading);
}

void TfrxPreviewPages::ReadDocument(TStream* Stream, bool AllowPartialLoading) {
  // Whatever fails below leaves nothing half read behind.
  TScopeExit emptyOnFailure([this] { Clear(); });
  FDocument->ReadFromStream(Stream, AllowPartialLoading);
  TfrxXMLItem* root = FDocument->Root();
  if (!SameText(root->Name(), "preparedreport")) XmlFormatError();
  int r = root->IndexOfChildName("report");
  if (r >= 0 && root->ChildAt(r)->ChildCount() > 0) {
    TfrxXMLSerializer serializer(nullptr);
    serializer.ReadAttributes(root->ChildAt(r)->ChildAt(0)->Text(), Report());
  }
  int s = root->IndexOfChildName("sourcepages");
  if (s >= 0) ReadSourcePages(root->ChildAt(s));
  int d = root->IndexOfChildName("dictionary");
  if (d >= 0) ReadDictionary(root->ChildAt(d));
  // Every page must name a source page it can be rebuilt from.
  for (int i = 0; i < Count(); ++i) {
    const String& name = PageItem(i)->Name();
    if (name == "TfrxReportPage" || name == "TfrxDMPPage") continue;
    int source = name.size() > 4 && name.compare(0, 4, "page") == 0 ? StrToIntDef(name.substr(4), -1) : -1;
    if (source < 0 || source >= SourcePageCount()) XmlFormatError();
  }
  FCurPage = Count() - 1;
  emptyOnFailure.Dismiss();
}

bool TfrxPreviewPages::LoadFromFile(const String& FileName, bool Force) {
  bool exists = FileExists(FileName);
  if (exists || Force) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream, false);
  }
  return exists;
}

// Prepared pages replace the file only when written whole (see TfrxReport::SaveToFile).
void TfrxPreviewPages::SaveToFile(const String& FileName) {
  TBufferedFileStream stream(FileName);
  SaveToStream(&stream);
  stream.Commit();
}
