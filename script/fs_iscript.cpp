// TfsScript: the item list, lookups, registration, running, code lines and cleaning.
#include "script/fs_iscript.h"
#include "script/fs_iwatch.h"

#include "script/fs_iclassvariable.h"
#include "script/fs_iilparser.h"
#include "script/fs_istatements.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_istatement.h"
#include "script/fs_itools.h"
#include "core/ClassBuilder.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StackSpace.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cassert>
#include <memory>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

KELM_PUBLISH(TfsScript) { Published(b); }

namespace {

// Stack a call leaves for the host after the deepest script call.
constexpr std::uintptr_t kScriptStackReserve = 256 * 1024;

// The sort key of a name: its upper case under the user's locale. ASCII names, nearly all of
// them, are folded into the caller's buffer without the general case mapping.
std::string_view FoldName(std::string_view Name, String& Buffer) {
  Buffer.resize(Name.size());
  if (!AsciiUpperInto(Name, Buffer.data())) Buffer = AnsiUpperCase(Name);
  return Buffer;
}

}  // namespace

// A build marks every statement's line: per unit, the lines its entry holds and the text still
// to be appended to it, so a mark costs the same however many lines came before it (searching
// and rewriting the entry each time made compiling grow with the square of the program).
// Written into CodeLines before anything reads it, and forgotten then, so CodeLines stays the
// one true list.
namespace {

// The number a line text stands for when it is written as digits alone without a leading
// zero (as positions write it); 0 otherwise, such a text being kept as it is.
int PlainLineNumber(std::string_view Text) {
  if (Text.empty() || Text.size() > 8 || Text[0] < '1' || Text[0] > '9') return 0;
  int n = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

struct TfsCodeLineMarks {
  struct TUnit {
    String Name;
    // The unit's entry in the code-lines list; -1 while it has none, which the first flush
    // adds: a compile that nobody asks for its code lines never builds the list.
    int Entry = -1;
    std::unordered_set<String> Lines;  // as written in the entry, without the comma
    std::vector<bool> Numbered;          // the same for lines written as plain numbers, by number
    String Pending;                    // "n," for each line marked since the last flush
  };
  std::vector<TUnit> Units;
};

struct TfsScript::TOnDemand {
  TfsObjectsOnDemand Source;
  bool Listed = false;
  std::unordered_map<String, std::pair<String, TObject*>> ByKey;  // by the folded name
};

TfsScript::TfsScript(TComponent* AOwner) : TComponent(AOwner) {
  // Made once the members are: the statement reads where the stop request is.
  FMainStatement = std::make_unique<TfsStatement>(this, String(), String());
}

bool TfsScript::AnyRunLineHook() { return TfsStatement::RunLineHooks() > 0; }

void TfsScript::SetOnRunLine(const TfsRunLineEvent& Value) {
  TfsStatement::RunLineHooks() += (Value.Assigned() ? 1 : 0) - (FOnRunLine.Assigned() ? 1 : 0);
  FOnRunLine = Value;
}

TfsScript::~TfsScript() {
  sChainGeneration.fetch_add(1, std::memory_order_relaxed);
  if (FOnRunLine.Assigned()) --TfsStatement::RunLineHooks();
  DiscardProgram();
  UninstallModules();
  RemoveItemsIf([](const TItem&) { return true; });
}

TStringList& TfsScript::LinesList() const {
  if (!FLines) FLines = std::make_unique<TStringList>();
  return *FLines;
}

TStringList& TfsScript::CodeLineList() const {
  if (!FCodeLines) FCodeLines = std::make_unique<TStringList>();
  return *FCodeLines;
}

TStrings* TfsScript::Lines() const { return &LinesList(); }

void TfsScript::SetLines(TStrings* Value) {
  if (Value) LinesList().Assign(Value);
  else if (FLines) FLines->Clear();
}

// ---------------------------------------------------------------- the item list

std::uint64_t TfsScript::KeyPrefix(std::string_view Key) {
  std::uint64_t p = 0;
  const std::size_t n = std::min<std::size_t>(Key.size(), 8);
  for (std::size_t i = 0; i < n; ++i) p |= std::uint64_t(static_cast<unsigned char>(Key[i])) << (56 - 8 * i);
  return p;
}

void* TfsScript::TItem::operator new(std::size_t Size) { return fsTakeBlock(Size); }
void TfsScript::TItem::operator delete(void* Block, std::size_t Size) noexcept { fsGiveBlock(Block, Size); }

TfsScript::TItem* TfsScript::FindIn(const TItemRun& Run, std::string_view Key) {
  const std::uint64_t prefix = KeyPrefix(Key);
  auto it = std::lower_bound(Run.begin(), Run.end(), Key, [prefix](const std::unique_ptr<TItem>& item, std::string_view k) {
    return item->Prefix != prefix ? item->Prefix < prefix : std::string_view(item->Key) < k;
  });
  return it == Run.end() || (*it)->Key != Key ? nullptr : it->get();
}

void TfsScript::Flush() const {
  if (FRecent.empty()) return;
  FModulesApart = false;
  // The recent entries wait in the order they came: sorted here at once, newest first among
  // equal keys (turned round, then a stable sort), where sorting each in as it came cost a
  // search and a move per entry. Lookups do not wait for this: they go through the index.
  std::reverse(FRecent.begin(), FRecent.end());
  std::stable_sort(FRecent.begin(), FRecent.end(),
                   [](const std::unique_ptr<TItem>& a, const std::unique_ptr<TItem>& b) { return KeyLess(*a, *b); });
  // Merged in place from the back, into room the list grows by doubling: a new list at every
  // flush would make a long program's build allocate (and the allocator tidy up) ever larger
  // blocks. Among equal keys the recent entries come first: they are newer.
  std::ptrdiff_t i = static_cast<std::ptrdiff_t>(FItems.size()) - 1;
  std::ptrdiff_t j = static_cast<std::ptrdiff_t>(FRecent.size()) - 1;
  FItems.resize(FItems.size() + FRecent.size());
  for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(FItems.size()) - 1; j >= 0; --k) {
    if (i >= 0 && !KeyLess(*FItems[static_cast<std::size_t>(i)], *FRecent[static_cast<std::size_t>(j)]))
      FItems[static_cast<std::size_t>(k)] = std::move(FItems[static_cast<std::size_t>(i--)]);
    else
      FItems[static_cast<std::size_t>(k)] = std::move(FRecent[static_cast<std::size_t>(j--)]);
  }
  FRecent.clear();
}

TfsScript::TItem* TfsScript::FindItem(const String& AName) const {
  thread_local String buffer;
  return FindKey(FoldName(AName, buffer));
}

TfsScript::TItem* TfsScript::FindKey(std::string_view Key, std::size_t Hash) const {
  if (FIndexUsed != 0)
    if (const std::size_t at = IndexFind(Key, Hash); at != std::size_t(-1)) return FIndex[at].Item;
  return FOnDemand ? RegisterOnDemand(Key) : nullptr;
}

void TfsScript::RegisterObjectsOnDemand(TfsObjectsOnDemand Objects) {
  FOnDemand = std::make_unique<TOnDemand>();
  FOnDemand->Source = std::move(Objects);
}

TfsScript::TItem* TfsScript::RegisterOnDemand(std::string_view Key) const {
  TOnDemand& d = *FOnDemand;
  if (!d.Listed) {
    d.Listed = true;
    std::vector<std::pair<String, TObject*>> listed = d.Source.List ? d.Source.List() : decltype(listed)();
    d.ByKey.reserve(listed.size());
    String key;
    for (auto& [name, object] : listed)
      if (!name.empty() && object) d.ByKey.try_emplace(String(FoldName(name, key)), std::move(name), object);
  }
  auto it = d.ByKey.find(String(Key));
  if (it == d.ByKey.end()) return nullptr;
  // Taken out before it is registered: registering looks names up again (its class's).
  const auto [name, object] = std::move(it->second);
  d.ByKey.erase(it);
  if (d.Source.Alive && !d.Source.Alive(name, object)) return nullptr;
  // A parent's name came first, as for RegisterObject. (The lookups from here on fold their
  // names into LookupName's buffer: the parent's the same name, the class's only once the
  // answer is made.)
  if (FParentScript && FParentScript->LookupName(name)) return nullptr;
  auto* self = const_cast<TfsScript*>(this);
  TRestore<TfsOwnerTag> tag(self->FOwnerTag, d.Source.Tag);
  return self->AddVariable(name, object->ClassName(), Variant(HandleOf(object)));
}

std::size_t TfsScript::HashKey(std::string_view Key) {
  // Eight bytes at a time, each word mixed in by a multiplication; the last shift brings the
  // high bits down to the low ones the table is indexed by.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ Key.size();
  std::size_t i = 0;
  for (; i + 8 <= Key.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, Key.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, Key.data() + i, Key.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

std::size_t TfsScript::IndexFind(std::string_view Key, std::size_t Hash) const {
  const std::size_t mask = FIndex.size() - 1;
  for (std::size_t i = Hash & mask;; i = (i + 1) & mask) {
    const TIndexSlot& slot = FIndex[i];
    if (!slot.Item) return std::size_t(-1);
    if (slot.Hash == Hash && std::string_view(slot.Item->Key) == Key) return i;
  }
}

void TfsScript::IndexResize(std::size_t Size) {
  std::vector<TIndexSlot> old(Size, TIndexSlot{0, nullptr});
  old.swap(FIndex);
  const std::size_t mask = FIndex.size() - 1;
  for (const TIndexSlot& slot : old) {
    if (!slot.Item) continue;
    std::size_t i = slot.Hash & mask;
    while (FIndex[i].Item) i = (i + 1) & mask;
    FIndex[i] = slot;
  }
}

void TfsScript::IndexPut(TItem* Item) {
  // At most half full, so a probe meets a free slot soon. It starts small: every routine's
  // local program has an index of its own for a handful of names, and a long program has
  // thousands of them, each a block to make, walk and free (installing the modules starts
  // at the size they need).
  if ((FIndexUsed + 1) * 2 > FIndex.size()) IndexResize(FIndex.size() < 16 ? 16 : FIndex.size() * 2);
  const std::size_t hash = HashKey(Item->Key);
  const std::size_t mask = FIndex.size() - 1;
  std::size_t i = hash & mask;
  for (; FIndex[i].Item; i = (i + 1) & mask)
    if (FIndex[i].Hash == hash && FIndex[i].Item->Key == Item->Key) {
      FIndex[i].Item = Item;
      return;
    }
  FIndex[i] = TIndexSlot{hash, Item};
  ++FIndexUsed;
}

void TfsScript::IndexForget(const TItem* Item) {
  if (FIndexUsed == 0) return;
  const std::size_t hash = HashKey(Item->Key);
  std::size_t at = IndexFind(Item->Key, hash);
  if (at == std::size_t(-1) || FIndex[at].Item != Item) return;
  // The next newest entry of the key, if one is left (the recent entries are newer).
  TItem* next = nullptr;
  for (auto it = FRecent.rbegin(); it != FRecent.rend() && !next; ++it)
    if ((*it)->Prefix == Item->Prefix && (*it)->Key == Item->Key) next = it->get();
  if (!next) next = FindIn(FItems, Item->Key);
  if (next) {
    FIndex[at].Item = next;
    return;
  }
  // Taken out, and the slots after it moved back where their probe may have passed over it.
  const std::size_t mask = FIndex.size() - 1;
  FIndex[at].Item = nullptr;
  --FIndexUsed;
  for (std::size_t j = (at + 1) & mask; FIndex[j].Item; j = (j + 1) & mask) {
    const std::size_t home = FIndex[j].Hash & mask;
    // The entry at j may stay when its home lies cyclically in (at, j].
    const bool stays = at <= j ? (home > at && home <= j) : (home > at || home <= j);
    if (stays) continue;
    FIndex[at] = FIndex[j];
    FIndex[j].Item = nullptr;
    at = j;
  }
}

void TfsScript::PutItem(const String& AName, TObject* AObject) {
  assert(AObject);
  AddItem(AName, AObject, dynamic_cast<TfsCustomVariable*>(AObject));
}

void TfsScript::PutItem(const String& AName, TfsCustomVariable* AVariable) {
  assert(AVariable);
  AddItem(AName, AVariable, AVariable);
}

TfsScript::TItem* TfsScript::AddItem(const String& AName, TObject* AObject, TfsCustomVariable* Variable) {
  if (Variable) Variable->SetOwnerTag(FOwnerTag);
  if (FOwnerTag == fsModuleOwnerTag) FModulesApart = false;
  // A variable entered under its own name has its key already: its upper-case name is the
  // same folding.
  String key;
  if (Variable && Variable->Name() == AName) key = Variable->UpperName();
  else FoldName(AName, key);
  // Registering modules adds hundreds of names; inserting each into the whole sorted list would
  // move the list each time: they wait in the recent run until the sorted list is asked for.
  const std::uint64_t prefix = KeyPrefix(key);
  auto item = std::make_unique<TItem>(TItem{std::move(key), AName, AObject, Variable, prefix});
  IndexPut(item.get());
  FRecent.push_back(std::move(item));
  return FRecent.back().get();
}

void TfsScript::RemoveItem(TObject* AObject) {
  Flush();
  FModulesApart = false;
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TItem>& i) { return i->Object == AObject; });
  if (it == FItems.end()) return;
  std::unique_ptr<TItem> taken = std::move(*it);
  FItems.erase(it);
  IndexForget(taken.get());
}

TfsCustomVariable* TfsScript::LookupLocalName(const String& AName) const {
  TItem* item = FindItem(AName);
  return item ? item->Variable : nullptr;
}

TfsCustomVariable* TfsScript::LookupName(const String& AName) const {
  // Folded once for the whole chain of scripts, into the thread's buffer: nothing between
  // here and the answer folds another name.
  thread_local String key;
  FoldName(AName, key);
  const std::size_t hash = HashKey(key);
  for (const TfsScript* s = this; s; s = s->FParentScript)
    if (TItem* item = s->FindKey(key, hash); item && item->Variable) return item->Variable;
  return nullptr;
}

TfsClassVariable* TfsScript::LookupClass(const String& AName) const {
  return dynamic_cast<TfsClassVariable*>(LookupName(AName));
}

template <class P> void TfsScript::RemoveItemsIf(P Drop, bool ModulesKept) {
  // One pass over each run keeps the rest in order; the dropped ones are freed afterwards, last
  // first, so a destructor that looks into the list finds it already without them. The recent
  // entries are not sorted in for this: a script going away would sort every name only to
  // drop it.
  // The first few dropped are held in place: a small program's discard allocates nothing.
  constexpr int kRoom = 16;
  std::unique_ptr<TItem> room[kRoom];
  int inRoom = 0;
  std::vector<std::unique_ptr<TItem>> more;
  auto filter = [&](TItemRun& Run) {
    auto kept = Run.begin();
    const auto end = Run.end();
    for (auto it = Run.begin(); it != end; ++it) {
      // Each entry, the variable behind it and the variable's names (its owner tag) are asked
      // for a few entries ahead: after a long compile they are cold, and Drop reads them.
      if (end - it > 8) __builtin_prefetch(it[8].get());
      if (end - it > 4) __builtin_prefetch(it[4]->Variable);
      if (end - it > 2 && it[2]->Variable) it[2]->Variable->PrefetchNames();
      if (Drop(**it)) {
        if (inRoom < kRoom) room[inRoom++] = std::move(*it);
        else more.push_back(std::move(*it));
      } else {
        *kept++ = std::move(*it);
      }
    }
    Run.erase(kept, Run.end());
  };
  if (!FModulesApart || !ModulesKept) {
    filter(FItems);
    if (more.size() + static_cast<std::size_t>(inRoom) > 0) FModulesApart = false;
  }
  filter(FRecent);
  // The index forgets the dropped entries before any object goes: one by one when few go,
  // else made again from what is left (the oldest of a name first, so the newest stays).
  const std::size_t dropped = more.size() + static_cast<std::size_t>(inRoom);
  if (dropped > FItems.size() + FRecent.size()) {
    std::fill(FIndex.begin(), FIndex.end(), TIndexSlot{0, nullptr});
    FIndexUsed = 0;
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) IndexPut(it->get());
    for (const auto& item : FRecent) IndexPut(item.get());
  } else if (dropped > 0) {
    // Forgetting looks for the next newest of each name; among many recent entries, sorted in
    // first, for more than a few names.
    if (dropped > kRoom) Flush();
    for (const auto& item : more) IndexForget(item.get());
    for (int i = 0; i < inRoom; ++i) IndexForget(room[i].get());
  }
  for (auto it = more.rbegin(); it != more.rend(); ++it) delete (*it)->Object;
  while (inRoom > 0) delete room[--inRoom]->Object;
}

// ---------------------------------------------------------------- registration

void TfsScript::RegisterType(const String& ATypeName, TfsTypeCode ATypeCode) {
  if (LookupName(ATypeName)) return;
  auto* type = new TfsTypeVariable(ATypeName, ATypeCode, ATypeName);
  AddItem(ATypeName, type, type);
}

TfsClassVariable* TfsScript::RegisterScriptClass(TClass AClassRef, const String& AAncestorName) {
  assert(AClassRef);
  if (LookupName(AClassRef->Name())) return nullptr;
  auto* cls = new TfsClassVariable(AClassRef, AAncestorName, this);
  AddItem(cls->Name(), cls, cls);
  if (TfsClassVariable* ancestor = LookupClass(AAncestorName))
    if (ancestor != cls) cls->SetDefaultProperty(ancestor->DefaultProperty());
  return cls;
}

void TfsScript::RegisterConst(const String& AName, const String& ATypeName, const Variant& AValue) {
  if (LookupName(AName)) return;
  auto* v = new TfsVariable(AName, TypeCodeOfName(ATypeName, this), ATypeName);
  v->SetInitialValue(AValue);
  v->SetReadOnly(true);
  AddItem(AName, v, v);
}

void TfsScript::RegisterVariable(const String& AName, const String& ATypeName, const Variant& AValue) {
  if (!LookupName(AName)) AddVariable(AName, ATypeName, AValue);
}

TfsScript::TItem* TfsScript::AddVariable(const String& AName, const String& ATypeName, const Variant& AValue) {
  auto* v = new TfsVariable(AName, TypeCodeOfName(ATypeName, this), ATypeName);
  v->SetInitialValue(AValue);
  return AddItem(AName, v, v);
}

void TfsScript::RegisterObject(const String& AName, TObject* AObject) {
  RegisterVariable(AName, AObject ? AObject->ClassName() : String("TObject"), Variant(HandleOf(AObject)));
}

void TfsScript::RegisterEnumValues(const String& ATypeName, const String& Names, bool Set) {
  auto* type = new TfsVariable(ATypeName, tcEnum, ATypeName);
  AddItem(ATypeName, type, type);
  int i = 0;
  for (const String& name : SplitTrimmed(Names, ',')) {
    auto* v = new TfsVariable(name, tcEnum, ATypeName);
    v->SetInitialValue(Variant(Set ? (1 << i) : i));
    v->SetReadOnly(true);
    AddItem(name, v, v);
    ++i;
  }
}

void TfsScript::RegisterEnum(const String& ATypeName, const String& Names) {
  RegisterEnumValues(ATypeName, Names, false);
}

void TfsScript::RegisterEnumSet(const String& ATypeName, const String& Names) {
  RegisterEnumValues(ATypeName, Names, true);
}

TfsMethodHelper* TfsScript::RegisterFunction(const String& Signature, TfsCallMethod CallBack,
                                             const String& Category, const String& Description) {
  auto* m = new TfsMethodHelper(Signature, this);
  m->SetOnCall(std::move(CallBack));
  m->SetCategory(Category);
  m->SetDescription(Description.empty() ? m->Name() : Description);
  AddItem(m->Name(), m, m);
  return m;
}

TfsMethodHelper* TfsScript::RegisterFunctionVarArray(const String& Signature, TfsCallMethodArray CallBack,
                                                     const String& Category, const String& Description) {
  auto* m = new TfsMethodHelper(Signature, this);
  m->SetOnCallArray(std::move(CallBack));
  m->SetCategory(Category);
  m->SetDescription(Description.empty() ? m->Name() : Description);
  AddItem(m->Name(), m, m);
  return m;
}

// ---------------------------------------------------------------- running

void TfsScript::SetCompileError(const String& Error, const String& Pos, const String& UnitName) {
  FCompileError = Error;
  FCompileErrorPos = Pos;
  FCompileErrorUnit = UnitName;
}

namespace {

// Runs a piece of a script so that nothing but an Exception leaves it: a foreign error (memory
// running out, a library's own error) becomes one with its message.
template <class F> auto RunGuarded(F&& Action) -> decltype(Action()) {
  try {
    return Action();
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw Exception(SOutOfMemory);
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
}

}  // namespace

bool TfsScript::CompileSource() {
  FCompileError.clear();
  // A stop asked for while the compile goes on ends it; one asked for before does not.
  BeginRun();
  TScopeExit ended([this] { EndRun(); });
  // The program's objects come from an arena of this compile's own, released at once when
  // the last of them goes (the parser's own objects go before the scope ends).
  TfsBlockArenaScope arena;
  TfsILParser parser(this);
  parser.LoadGrammar(FSyntaxType);
  // Each line with CR LF after it, every line read once.
  const String text = LinesList().Text();
  if (parser.SourceToIL(text)) parser.BuildProgram();
  // Only a program whose every part is there goes to the run: the builder checked each
  // statement as it finished it (fs_iprogramcheck.h).
  if (!FCompileError.empty()) return false;
  FCompileErrorPos.clear();
  return true;
}

Variant TfsScript::EvaluateExpression(const String& Text) {
  String error;
  return EvaluateExpression(Text, error);
}

Variant TfsScript::EvaluateExpression(const String& Text, String& Error) {
  Error.clear();
  TfsScript temp(nullptr);
  temp.InstallModules();
  temp.SetParentScript(FActiveLocalProgram ? FActiveLocalProgram : this);
  // The hook stays counted: statements then merely find no handler.
  TfsRunLineEvent none;
  TRestore<TfsRunLineEvent> hook(FOnRunLine, none);
  temp.Lines()->SetText("function __f__: Variant; begin Result := " + Text + " end; begin end.");
  if (!temp.CompileSource()) {
    Error = temp.CompileError();
    return Variant(temp.CompileError());
  }
  TfsCustomVariable* f = temp.LookupLocalName("__f__");
  return RunGuarded([f] { return f->FetchValue(); });
}

void TfsScript::RunProgram() {
  ClearExit();
  BeginRun();
  FRunning = true;
  SetRunRoot(true);
  // With no script above, the program is the outermost run of the calls it makes.
  const bool outer = !FParentScript;
  if (outer) BeginOuterRun();
  TScopeExit done([this, outer] {
    if (outer) EndOuterRun();
    ClearExit();
    EndRun();
    FRunning = false;
  });
  TfsRunTimeScope limit(FRunTimeLimit);
  TfsRunScope run;
  RunGuarded([this] {
    FMainStatement->Perform();
    EndRaise();
  });
}

void TfsScript::ThrowRaised() {
  TakeRaise();
  throw Exception(std::exchange(FRaisedMessage, String()));
}

void TfsScript::BeginOuterRun() {
  if (FOuterRuns++ > 0) return;
  char here = 0;
  const std::size_t left = StackSpaceLeft();
  FStackFloor = left == static_cast<std::size_t>(-1) ? 0 : reinterpret_cast<std::uintptr_t>(&here) - left + kScriptStackReserve;
}

void TfsScript::CompileStopPoint() const {
  if (Stopping()) [[unlikely]]
    throw EfsRunStopped(SScriptStopped);
  fsWatchPoint();
}

void TfsScript::StopRun() { FStopWord->store(fbStop, std::memory_order_relaxed); }

void TfsScript::ShareStopWith(TfsScript* Declaring) {
  FStopOwner = Declaring->FStopOwner;
  FStopWord = &FStopOwner->FStop;
  FMainStatement->ShareStopOf(this);
}

void TfsScript::BeginRun() {
  if (FStopOwner->FRuns++ == 0) FStopWord->store(0, std::memory_order_relaxed);
}

void TfsScript::EndRun() {
  if (--FStopOwner->FRuns == 0) FStopWord->store(0, std::memory_order_relaxed);
}

Variant TfsScript::InvokeFunction(const String& AName, const Variant& Params) {
  Variant params = Params;
  return Invoke(AName, params, false);
}

Variant TfsScript::InvokeFunctionVarParams(const String& AName, Variant& Params) { return Invoke(AName, Params, true); }

Variant TfsScript::Invoke(const String& AName, Variant& Params, bool CopyBack) {
  auto* proc = dynamic_cast<TfsProcVariable*>(LookupLocalName(AName));
  if (!proc) return Null();
  // Elements beyond the parameters are dropped; parameters beyond the elements take their
  // defaults, so nothing of an earlier call leaks into this one.
  int supplied = 0, low = 0;
  if (VarIsArray(Params)) {
    low = VarArrayLowBound(Params, 1);
    supplied = VarArrayHighBound(Params, 1) - low + 1;
  }
  // A call while the procedure runs (a host called back from it) keeps the running call's
  // locals as they are.
  TfsProcFrame frame(proc);
  for (int i = 0; i < proc->ParamCount(); ++i) {
    TfsParamItem* p = proc->Params(i);
    p->StoreValue(i < supplied ? Params.GetElement({low + i}) : p->DefaultValue());
  }
  TfsRunTimeScope limit(FRunTimeLimit);
  Variant result = RunGuarded([proc, &frame] { return proc->CallValue(frame.Pushed()); });
  if (CopyBack) {
    const int count = std::min(supplied, proc->ParamCount());
    for (int i = 0; i < count; ++i) Params.PutElement({low + i}, proc->Params(i)->FetchValue());
  }
  return result;
}

void TfsScript::NotifyRunLine(const String& AUnitName, const String& SourcePos) {
  for (TfsScript* s = this; s; s = s->FParentScript)
    if (s->FOnRunLine.Assigned()) {
      s->FOnRunLine(this, AUnitName, SourcePos);
      return;
    }
}

// ---------------------------------------------------------------- code lines

namespace {

// The entry of a unit in the code-lines list ("unit=3,5,"), -1 when none.
int UnitEntry(const TStringList& List, const String& AUnitName) {
  for (int i = 0; i < List.Count(); ++i) {
    String entry = List[i];
    std::size_t eq = entry.find('=');
    if (eq != String::npos && AnsiSameText(std::string_view(entry).substr(0, eq), AUnitName)) return i;
  }
  return -1;
}

}  // namespace

void TfsScript::FlushCodeLineMarks() const {
  if (!FCodeLineMarks) return;
  for (TfsCodeLineMarks::TUnit& u : FCodeLineMarks->Units) {
    if (u.Pending.empty()) continue;
    if (u.Entry < 0) CodeLineList().Add(u.Name + "=" + u.Pending);
    else FCodeLines->SetStrings(u.Entry, (*FCodeLines)[u.Entry] + u.Pending);
  }
  FCodeLineMarks->Units.clear();
}

TStringList* TfsScript::CodeLines() const {
  FlushCodeLineMarks();
  return &CodeLineList();
}

void TfsScript::MarkCodeLine(const String& AUnitName, const String& SourcePos) {
  const std::string_view line = std::string_view(SourcePos).substr(0, SourcePos.find(':'));
  MarkLine(AUnitName, line, PlainLineNumber(line));
}

void TfsScript::MarkCodeLineAt(const String& AUnitName, const TfsSourcePos& SourcePos) {
  // Numbers as the text would give them, without making the text.
  if (const int n = SourcePos.Line(); n > 0 && n <= 99999999) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    MarkLine(AUnitName, std::string_view(digits, static_cast<std::size_t>(end - digits)), n);
  } else if (!SourcePos.Empty()) {
    MarkCodeLine(AUnitName, SourcePos.Text());
  }
}

void TfsScript::MarkLine(const String& AUnitName, std::string_view line, int Number) {
  if (!FCodeLineMarks) FCodeLineMarks = std::make_unique<TfsCodeLineMarks>();
  std::vector<TfsCodeLineMarks::TUnit>& units = FCodeLineMarks->Units;
  // Nearly every mark is in the unit of the one before: the name as given is compared first.
  auto u = std::find_if(units.begin(), units.end(), [&](const auto& x) { return x.Name == AUnitName || AnsiSameText(x.Name, AUnitName); });
  if (u == units.end()) {
    TfsCodeLineMarks::TUnit fresh;
    fresh.Name = AUnitName;
    // A unit without an entry lists no line yet: nothing to read back, and its entry waits
    // for the flush.
    fresh.Entry = FCodeLines && FCodeLines->Count() > 0 ? UnitEntry(*FCodeLines, AUnitName) : -1;
    if (fresh.Entry >= 0) {
      const String entryText = (*FCodeLines)[fresh.Entry];
      TStringList lines;
      lines.SetCommaText(entryText.substr(entryText.find('=') + 1));
      for (int i = 0; i < lines.Count(); ++i)
        if (int n = PlainLineNumber(lines[i]); n > 0) {
          if (fresh.Numbered.size() <= static_cast<std::size_t>(n)) fresh.Numbered.resize(static_cast<std::size_t>(n) + 1);
          fresh.Numbered[static_cast<std::size_t>(n)] = true;
        } else {
          fresh.Lines.insert(lines[i]);
        }
    }
    units.push_back(std::move(fresh));
    u = units.end() - 1;
  }
  // A table by number: a set of texts is slow to search once a program has thousands of lines.
  if (const int n = Number; n > 0) {
    if (u->Numbered.size() <= static_cast<std::size_t>(n)) u->Numbered.resize(std::max<std::size_t>(static_cast<std::size_t>(n) + 1, u->Numbered.size() * 2));
    if (u->Numbered[static_cast<std::size_t>(n)]) return;
    u->Numbered[static_cast<std::size_t>(n)] = true;
  } else if (!u->Lines.insert(String(line)).second) {
    return;
  }
  u->Pending += line;
  u->Pending += ',';
}

bool TfsScript::IsCodeLine(const String& AUnitName, int Line) const {
  FlushCodeLineMarks();
  if (!FCodeLines) return false;
  int entry = UnitEntry(*FCodeLines, AUnitName);
  if (entry < 0) return false;
  String entryText = (*FCodeLines)[entry];
  String value = entryText.substr(entryText.find('=') + 1);
  return ("," + value).find("," + IntToStr(Line) + ",") != String::npos;
}

// ---------------------------------------------------------------- cleaning and modules

void TfsScript::FreeProgram() {
  FMainStatement->FreeItems();
  if (FCodeLineMarks) FCodeLineMarks->Units.clear();
  if (FCodeLines && FCodeLines->Count() > 0) FCodeLines->Clear();
}

void TfsScript::RemoveOwnerItems(TfsOwnerTag Tag) {
  if (FOnDemand && FOnDemand->Source.Tag == Tag) FOnDemand.reset();
  RemoveItemsIf([Tag](const TItem& item) { return item.Variable && item.Variable->OwnerTag() == Tag; },
                Tag != fsModuleOwnerTag);
}

void TfsScript::DropOwnerItems(TfsOwnerTag Tag) {
  RemoveOwnerItems(Tag);
  FreeProgram();
}

void TfsScript::DiscardProgram() {
  FOnDemand.reset();
  RemoveItemsIf([](const TItem& item) {
    // Variables first: nearly every item is one, and no module is a variable.
    if (item.Variable) return item.Variable->OwnerTag() != fsModuleOwnerTag;
    return !dynamic_cast<TfsRTTIModule*>(item.Object);
  }, true);
  FreeProgram();
  SetCompileError(String(), String(), String());
}

namespace {

// The index size the last install needed: the next script's index starts there instead of
// growing to it step by step.
std::atomic<std::size_t> sModuleIndexSize{0};

// Changes whenever a module is registered or taken out: a script given back with the modules
// of another list is not handed on.
std::atomic<unsigned> sModulesGeneration{0};

// The registered modules as they stand, and the generation they belong to (below).
TfsModuleList ModulesNow(unsigned& Generation);

// The script last given back on this thread, renewed (fs_irecycle.h). Plain data, readable as
// long as the thread is: the keeper frees the spare when the thread ends, and a script given
// back after that (by a report kept in static storage, destroyed on the way out of the process
// after the thread's own objects) is freed, not kept (Closed).
struct TSpareScript {
  TfsScript* Script;
  bool Closed;
};
thread_local TSpareScript tSpareScript{nullptr, false};

struct TSpareScriptKeeper {
  ~TSpareScriptKeeper() {
    tSpareScript.Closed = true;
    delete std::exchange(tSpareScript.Script, nullptr);
  }
};
thread_local TSpareScriptKeeper tSpareScriptKeeper;

}  // namespace

TfsReusableScript TfsScript::WithModules() {
  std::unique_ptr<TfsScript> spare(std::exchange(tSpareScript.Script, nullptr));
  if (spare && spare->FModulesGeneration == sModulesGeneration.load(std::memory_order_relaxed))
    return TfsReusableScript(spare.release());
  spare.reset();
  TfsReusableScript made(new TfsScript(nullptr));
  made->InstallModules();
  return made;
}

bool TfsScript::Renew() {
  if (!FModulesInstalled || FModulesGeneration != sModulesGeneration.load(std::memory_order_relaxed) || Owner() ||
      ComponentCount() > 0 || !Name().empty() || ComponentState() != TComponentState() || FParentScript ||
      FStopOwner != this || FRunning || FRuns > 0 || FOuterRuns > 0 || FCallDepth > 0)
    return false;
  // What was found walking this script's chain is stale, as when a script goes.
  sChainGeneration.fetch_add(1, std::memory_order_relaxed);
  SetOnRunLine(TfsRunLineEvent());
  DiscardProgram();
  // What is left is the modules' own; a variable of theirs a program wrote to starts again
  // from the value the module gave it, as in a script made new.
  if (FModulesApart) {
    for (TfsVariable* v : FModuleVariables) v->Reset();
  } else {
    for (const TItemRun* run : {&FItems, &FRecent})
      for (const std::unique_ptr<TItem>& item : *run)
        if (item->Variable && fsIsExactly<TfsVariable>(item->Variable))
          static_cast<TfsVariable*>(item->Variable)->Reset();
  }
  FMainStatement = std::make_unique<TfsStatement>(this, String(), String());
  FLines.reset();
  FSyntaxType = "PascalScript";
  FOnGetUnit = TfsGetUnitEvent();
  FOnGetILUnit = TfsGetUnitEvent();
  SetTag(0);
  FOwnerTag = 0;
  FRaisedMessage.clear();
  FFlow.store(0, std::memory_order_relaxed);
  FStop.store(0, std::memory_order_relaxed);
  FRunRoot = false;
  FActiveLocalProgram = nullptr;
  FHighByteIdentChars = false;
  FCodeLines.reset();
  FCodeLineMarks.reset();
  FMaxCallDepth = std::numeric_limits<int>::max();
  FRunTimeLimit = 0;
  FStackFloor = 0;
  return true;
}

void TfsScriptRecycler::operator()(TfsScript* Script) const noexcept {
  std::unique_ptr<TfsScript> given(Script);
  if (!given) return;
  try {
    if (!given->Renew()) return;
  } catch (...) {
    return;  // freed: a script that could not be renewed is no new one
  }
  if (tSpareScript.Closed) return;  // the thread's objects are gone: freed
  (void)&tSpareScriptKeeper;  // the keeper exists once a spare is kept
  delete std::exchange(tSpareScript.Script, given.release());
}

void TfsScript::InstallModules() {
  if (FModulesInstalled) return;
  if (const std::size_t size = sModuleIndexSize.load(std::memory_order_relaxed); size > FIndex.size()) IndexResize(size);
  const bool empty = FItems.empty() && FRecent.empty();
  unsigned generation = 0;
  const TfsModuleList modules = ModulesNow(generation);
  {
    TRestore<TfsOwnerTag> tag(FOwnerTag, fsModuleOwnerTag);
    for (const TfsModuleClass& m : *modules) PutItem(String(), m.Create(this));
  }
  FOwnerTag = 0;
  // Into an empty script, the modules' entries make the sorted list alone (FModulesApart).
  if (empty) {
    Flush();
    FModulesApart = true;
    FModuleVariables.clear();
    for (const std::unique_ptr<TItem>& item : FItems)
      if (item->Variable && fsIsExactly<TfsVariable>(item->Variable) && !item->Variable->ReadOnly())
        FModuleVariables.push_back(static_cast<TfsVariable*>(item->Variable));
  }
  FModulesInstalled = true;
  // The generation of the list installed: one registered meanwhile makes this script stale.
  FModulesGeneration = generation;
  sModuleIndexSize.store(FIndex.size(), std::memory_order_relaxed);
}

void TfsScript::UninstallModules() {
  if (!FModulesInstalled) return;
  FModulesApart = false;
  FModuleVariables.clear();
  RemoveItemsIf([](const TItem& item) {
    if (!item.Variable) return dynamic_cast<TfsRTTIModule*>(item.Object) != nullptr;
    return item.Variable->OwnerTag() == fsModuleOwnerTag;
  });
  FModulesInstalled = false;
}

// ---------------------------------------------------------------- the module list

namespace {

// Hosts register modules at start-up, tests while scripts on other threads install theirs: the
// list is never changed in place. A change makes a new list under the lock, and an install
// walks the list it took, whatever is registered meanwhile. Made on first use and never freed,
// like every registry a script may reach on the way out of the process.
struct TModuleRegistry {
  std::mutex Lock;
  TfsModuleList List = std::make_shared<const std::vector<TfsModuleClass>>();
};

TModuleRegistry& Modules() {
  static TModuleRegistry* registry = new TModuleRegistry;
  return *registry;
}

// The list as it stands and the generation it belongs to, taken together.
TfsModuleList ModulesNow(unsigned& Generation) {
  TModuleRegistry& modules = Modules();
  std::lock_guard<std::mutex> lock(modules.Lock);
  Generation = sModulesGeneration.load(std::memory_order_relaxed);
  return modules.List;
}

// Replaces the list by Change applied to a copy of it.
template <typename F>
void ChangeModules(F&& Change) {
  TModuleRegistry& modules = Modules();
  std::lock_guard<std::mutex> lock(modules.Lock);
  std::vector<TfsModuleClass> list = *modules.List;
  Change(list);
  modules.List = std::make_shared<const std::vector<TfsModuleClass>>(std::move(list));
  sModulesGeneration.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void RegisterScriptModule(const String& AName, TfsModuleRank Rank, TfsModuleFactory Create) {
  ChangeModules([&](std::vector<TfsModuleClass>& list) {
    for (TfsModuleClass& m : list)
      if (SameText(m.Name, AName)) {
        m.Create = std::move(Create);
        return;
      }
    auto at = std::find_if(list.begin(), list.end(), [Rank](const TfsModuleClass& m) { return m.Rank > Rank; });
    list.insert(at, TfsModuleClass{AName, Rank, std::move(Create)});
  });
}

void UnregisterScriptModule(const String& AName) {
  ChangeModules([&](std::vector<TfsModuleClass>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const TfsModuleClass& m) { return SameText(m.Name, AName); }),
               list.end());
  });
}

TfsModuleList ScriptModuleClasses() {
  unsigned generation = 0;
  return ModulesNow(generation);
}
