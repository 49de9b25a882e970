#pragma once
// TfsScript: one script, with its source text and language, the symbol table of everything it
// can name, the compiled program and the run state.
//
// The symbol table (the item list) is sorted by name folded to upper case by the user's
// locale; equal names are kept, the newest first. A lookup goes through a hash index of the
// newest entry of each name, so it finds the name registered last. It holds variables,
// constants, types, classes, functions, procedures and helpers, each stamped with the
// OwnerTag current when it entered, and module objects, which enter under an empty name. The
// script owns everything in it.
//
// Scripts nest: each script procedure owns a local program whose ParentScript is the script
// that declared it. LookupName, the run-line hook and the search for the run root walk from a
// script up through its parents.
//
// Registration modules are listed process-wide (ScriptModuleClasses) in a fixed order by rank,
// the system library first, whatever order the libraries start in; InstallModules creates one
// of each into a script. What the modules register carries OwnerTag 1.
// Declares TfsGetUnitEvent, TfsRunLineEvent, TfsScript, TfsRTTIModule, TfsModuleRank and
// TfsModuleClass.
#include "script/fs_iflow.h"
#include "script/fs_ihelpers.h"
#include "script/fs_irecycle.h"
#include "core/Component.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class TStrings;
class TStringList;
class TfsClassVariable;
class TfsStatement;
class TfsVariable;
class TfsScript;
struct TfsCodeLineMarks;
class TfsSourcePos;

KELM_EVENT(TfsGetUnitEvent, void(TfsScript* Sender, const String& UnitName, String& UnitText));
KELM_EVENT(TfsRunLineEvent, void(TfsScript* Sender, const String& UnitName, const String& SourcePos));

// The tag of what the registration modules register.
constexpr TfsOwnerTag fsModuleOwnerTag = 1;

// Objects a host registers by name only when a lookup asks for one of them: a report of
// hundreds of objects whose program and expressions name a few registers a few, not every one
// with its variable and handle. List gives them once, at the first name the script's own
// entries miss, each with its name, in the order RegisterObject would have met them (the
// first of a name wins). An object asked for is registered as RegisterObject registers it,
// stamped with Tag, unless a parent script answers to its name or Alive says it no longer
// holds it (it was freed or renamed). Dropped with the items of Tag and with the program.
struct TfsObjectsOnDemand {
  TfsOwnerTag Tag = 0;
  std::function<std::vector<std::pair<String, TObject*>>()> List;
  std::function<bool(const String& Name, TObject* Object)> Alive;
};

class TfsScript : public TComponent {
  KELM_CLASS(TfsScript, TComponent)
  template <class B> static void Published(B& b) {
    b.Prop("Lines", &TfsScript::Lines, &TfsScript::SetLines);
    b.Prop("SyntaxType", &TfsScript::SyntaxType, &TfsScript::SetSyntaxType).Default("PascalScript");
    b.Prop("OnGetUnit", &TfsScript::OnGetUnit, &TfsScript::SetOnGetUnit);
    b.Prop("OnGetILUnit", &TfsScript::OnGetILUnit, &TfsScript::SetOnGetILUnit);
    b.Prop("OnRunLine", &TfsScript::OnRunLine, &TfsScript::SetOnRunLine);
  }
public:
  explicit TfsScript(TComponent* AOwner);
  ~TfsScript() override;

  // ---- published
  // The source text; the setter copies the lines.
  TStrings* Lines() const;
  void SetLines(TStrings* Value);
  // The registered language; "PascalScript" by default.
  const String& SyntaxType() const { return FSyntaxType; }
  void SetSyntaxType(const String& Value) { FSyntaxType = Value; }
  // Supplies the source of a unit named in a uses clause.
  const TfsGetUnitEvent& OnGetUnit() const { return FOnGetUnit; }
  void SetOnGetUnit(const TfsGetUnitEvent& Value) { FOnGetUnit = Value; }
  // Supplies the intermediate program of a unit.
  const TfsGetUnitEvent& OnGetILUnit() const { return FOnGetILUnit; }
  void SetOnGetILUnit(const TfsGetUnitEvent& Value) { FOnGetILUnit = Value; }
  // Called before each statement runs (NotifyRunLine).
  const TfsRunLineEvent& OnRunLine() const { return FOnRunLine; }
  void SetOnRunLine(const TfsRunLineEvent& Value);
  // Whether any script has an OnRunLine handler; statements skip the walk up the parents
  // while none has.
  static bool AnyRunLineHook();

  // ---- the item list
  // Inserts before every older entry of the name; a TfsCustomVariable is stamped with OwnerTag.
  void PutItem(const String& AName, TObject* AObject);
  // The same for a variable, known as one without asking its class: the builder enters its
  // variables, routines and helpers so.
  void PutItem(const String& AName, TfsCustomVariable* AVariable);
  int ItemCount() const {
    Flush();
    return static_cast<int>(FItems.size());
  }
  // ItemCount without sorting recent entries in first.
  int ItemTotal() const { return static_cast<int>(FItems.size() + FRecent.size()); }
  TObject* ItemAt(int Index) const {
    Flush();
    return FItems[Index]->Object;
  }
  const String& ItemName(int Index) const {
    Flush();
    return FItems[Index]->Name;
  }
  // Takes the entry out without freeing its object.
  void RemoveItem(TObject* AObject);
  // The newest entry of the name in this script; nullptr when none or when it is no
  // TfsCustomVariable.
  TfsCustomVariable* LookupLocalName(const String& AName) const;
  // LookupLocalName here, then up through the parents.
  TfsCustomVariable* LookupName(const String& AName) const;
  // LookupName, answered only for a class.
  TfsClassVariable* LookupClass(const String& AName) const;
  // The script's own procedures (TfsProcVariable), in no order of note: without a look at
  // the other eight hundred items the modules register.
  template <class F> void ForEachProcedure(F Visit) const {
    for (const TItemRun* run : {&FItems, &FRecent})
      for (const std::unique_ptr<TItem>& item : *run)
        if (item->Variable && item->Variable->IsKind(fsvkProc)) Visit(item->Variable);
  }
  TfsScript* ParentScript() const { return FParentScript; }
  void SetParentScript(TfsScript* Value) {
    if (FParentScript == Value) return;
    FParentScript = Value;
    sChainGeneration.fetch_add(1, std::memory_order_relaxed);
  }
  // Changes whenever any script's parent or RunRoot flag changes, or a script goes: what a
  // procedure found walking up its parents stays valid while this does not change.
  static unsigned ChainGeneration() { return sChainGeneration.load(std::memory_order_relaxed); }
  // Stamped on every item that enters the list: 1 while modules register, a host's identity
  // while it registers its own names.
  TfsOwnerTag OwnerTag() const { return FOwnerTag; }
  void SetOwnerTag(TfsOwnerTag Value) { FOwnerTag = Value; }

  // ---- registration; an existing name is kept unless said otherwise
  void RegisterType(const String& ATypeName, TfsTypeCode ATypeCode);
  // The class variable, its published properties imported and the default property of a
  // registered ancestor taken over; nullptr when the name exists.
  TfsClassVariable* RegisterScriptClass(TClass AClassRef, const String& AAncestorName);
  void RegisterConst(const String& AName, const String& ATypeName, const Variant& AValue);
  void RegisterVariable(const String& AName, const String& ATypeName, const Variant& AValue);
  // A variable of the object's class name holding the object's handle.
  void RegisterObject(const String& AName, TObject* AObject);
  // Objects registered when a lookup first asks for one of them (TfsObjectsOnDemand):
  // replaces the ones given before.
  void RegisterObjectsOnDemand(TfsObjectsOnDemand Objects);
  // The type, then its values 0, 1, 2, ... (read-only, code 8); added regardless of names.
  void RegisterEnum(const String& ATypeName, const String& Names);
  // As RegisterEnum, valued 1, 2, 4, 8, ...
  void RegisterEnumSet(const String& ATypeName, const String& Names);
  // Added regardless: a newer function hides an older one of the name. The description
  // defaults to the function's name.
  TfsMethodHelper* RegisterFunction(const String& Signature, TfsCallMethod CallBack,
                                    const String& Category = String(), const String& Description = String());
  TfsMethodHelper* RegisterFunctionVarArray(const String& Signature, TfsCallMethodArray CallBack,
                                            const String& Category = String(),
                                            const String& Description = String());

  // ---- the program and running
  // Compiles Lines (each followed by CR LF) in SyntaxType; true on success, else the compile
  // error fields tell what and where. Raises "Language '%s' not found" for an unknown language.
  // A compile stops as a run does: StopRun while it goes on, or a watch of the thread
  // (fs_iwatch.h) that asks to stop, ends it as a compile error with the stop's message
  // (SScriptStopped).
  bool CompileSource();
  // The value of an expression text, evaluated in a temporary script whose parent is the
  // procedure running now (or this script), with the run-line hook off. A text that does not
  // compile answers its compile message; the overload tells that case through Error.
  Variant EvaluateExpression(const String& Text);
  Variant EvaluateExpression(const String& Text, String& Error);
  // Script procedure calls nested deeper than this raise SStackOverflow (the outermost
  // script's value counts). By default no count: the calls go as deep as the thread's stack
  // holds (at most kStackBudget of it, whatever the stack's limit, StackSpace.h), less a
  // reserve for the host, and one more is refused with that error.
  int MaxCallDepth() const { return FMaxCallDepth; }
  void SetMaxCallDepth(int Value) { FMaxCallDepth = Value; }
  // Milliseconds a run started by this script may take (0: no limit); beyond it the run stops
  // at its next loop round or call with "Script run time limit exceeded" (fs_iwatch.h).
  int RunTimeLimit() const { return FRunTimeLimit; }
  void SetRunTimeLimit(int Value) { FRunTimeLimit = Value; }
  // Script procedure calls in progress under this (outermost) script.
  int& CallDepth() { return FCallDepth; }
  // The lowest stack address a script procedure call may start at (0: no limit); set by the
  // outermost call.
  std::uintptr_t StackFloor() const { return FStackFloor; }
  void SetStackFloor(std::uintptr_t Value) { FStackFloor = Value; }
  // Outermost runs in progress on this script: its program, when no script is above it, and
  // the calls of procedures below it made from outside any run. The first finds the stack's
  // floor; while one is in progress, a call below sets up nothing of its own.
  void BeginOuterRun();
  void EndOuterRun() { --FOuterRuns; }
  bool InOuterRun() const { return FOuterRuns > 0; }
  TfsStatement* MainStatement() const { return FMainStatement.get(); }
  const String& CompileError() const { return FCompileError; }
  const String& CompileErrorPos() const { return FCompileErrorPos; }
  const String& CompileErrorUnit() const { return FCompileErrorUnit; }
  void SetCompileError(const String& Error, const String& Pos, const String& UnitName);
  // Performs the main statement; the run flags are cleared however it ends.
  void RunProgram();
  // Asks the run of this script to stop: the script and the local programs of its procedures
  // share one stop request, which StopRun sets and nothing but the end of the run clears (a
  // procedure entered after it runs nothing). Another thread may ask while the script runs:
  // the request is an atomic word, and StopRun touches nothing else.
  void StopRun();
  // Calls a procedure of this script (not of a parent) by name. Element i of an array
  // argument goes into parameter i, surplus elements are dropped, unsupplied parameters take
  // their default (Null when none). Null when the name is no script procedure.
  Variant InvokeFunction(const String& AName, const Variant& Params);
  // InvokeFunction, then the parameters' values copied back into the array's elements.
  Variant InvokeFunctionVarParams(const String& AName, Variant& Params);
  // Calls the OnRunLine of the first script up the chain that has one, Sender = this.
  void NotifyRunLine(const String& AUnitName, const String& SourcePos);

  // ---- run flags
  bool BreakRequested() const { return (Flow() & kBreak) != 0; }
  void SetBreakRequested(bool Value) { SetFlow(kBreak, Value); }
  bool ContinueRequested() const { return (Flow() & kContinue) != 0; }
  void SetContinueRequested(bool Value) { SetFlow(kContinue, Value); }
  // A stop asks for an exit too.
  bool ExitRequested() const { return (Flow() & kExit) != 0 || Stopping(); }
  void SetExitRequested(bool Value) { SetFlow(kExit, Value); }
  bool StopRequested() const { return Stopping(); }
  void SetStopRequested(bool Value) { FStopWord->store(Value ? static_cast<std::uint32_t>(fbStop) : 0u, std::memory_order_relaxed); }
  // The stop request (fbStop or 0), for statements that test it inline: the word of the
  // script that declared this one's procedure, up to the one that declared them all.
  const std::atomic<std::uint32_t>& StopWord() const { return *FStopWord; }
  // Break, continue, exit and raise (TfsFlowBit), for statements that test them inline.
  const std::atomic<std::uint32_t>& FlowWord() const { return FFlow; }
  // Break, continue, exit, raise or stop: a block performs no further child.
  bool FlowInterrupted() const { return (Flow() | FStopWord->load(std::memory_order_relaxed)) != 0; }
  // The end of a loop's round, Stop being the loop's stop word (TfsStatement::StopWord): true
  // when the loop leaves (break, exit, raise or a stop), else a continue asked for in the round is
  // over. Each word is read once. Inline in every loop's round, as fsLoopWatchPoint.
  [[gnu::always_inline]] bool RoundEnds(const std::atomic<std::uint32_t>& Stop) {
    const std::uint32_t flow = Flow();
    if (((flow & (kBreak | kExit | kRaise)) | Stop.load(std::memory_order_relaxed)) != 0) return true;
    if (flow & kContinue) FFlow.store(flow & ~static_cast<std::uint32_t>(kContinue), std::memory_order_relaxed);
    return false;
  }
  // An error raised as a flag (fbRaise): every block stops and every loop leaves, as for an
  // exit, up to the try statement that runs its handler. Message: the error's text.
  bool RaiseRequested() const { return (Flow() & kRaise) != 0; }
  void RequestRaise(String Message) {
    FRaisedMessage = std::move(Message);
    FFlow.store(Flow() | kRaise, std::memory_order_relaxed);
  }
  // Clears the flag; whether it was set (a try/except catches the error).
  bool TakeRaise() {
    const std::uint32_t flow = Flow();
    if (!(flow & kRaise)) return false;
    FFlow.store(flow & ~static_cast<std::uint32_t>(kRaise), std::memory_order_relaxed);
    return true;
  }
  const String& RaisedMessage() const { return FRaisedMessage; }
  // A raised flag that reaches the end of its routine's run (none should: only a raise that a
  // try/except of the routine encloses travels as one) goes on as the error it stands for.
  void EndRaise() {
    if (RaiseRequested()) [[unlikely]]
      ThrowRaised();
  }
  // Exit cleared, as a call starts and ends; the stop request stays (it belongs to the run).
  void ClearExit() { FFlow.store(Flow() & ~static_cast<std::uint32_t>(kExit), std::memory_order_relaxed); }
  // SetExitRequested(true) without asking first (exit and return statements).
  void RequestExit() { FFlow.store(Flow() | kExit, std::memory_order_relaxed); }
  // Makes this script (a procedure's local program) share the stop request of Declaring, the
  // script that declares the procedure; called before any statement of its own is built.
  void ShareStopWith(TfsScript* Declaring);
  // A run of this script or one of its procedures begins or ends (RunProgram, a call from
  // outside any run): the first to begin and the last to end clear the stop request, so a
  // stop asked for while nothing ran stops nothing later, and one asked for during the run
  // lasts to its end, however many procedures it enters.
  void BeginRun();
  void EndRun();
  // Where a compile looks whether it is to stop: StopRun asked for it (EfsRunStopped "Script
  // stopped"), or a watch of the thread (fsWatchPoint).
  void CompileStopPoint() const;
  bool Running() const { return FRunning; }
  void SetRunning(bool Value) { FRunning = Value; }
  bool RunRoot() const { return FRunRoot; }
  void SetRunRoot(bool Value) {
    if (FRunRoot == Value) return;
    FRunRoot = Value;
    sChainGeneration.fetch_add(1, std::memory_order_relaxed);
  }
  // On the run root: the local program of the procedure running now, nullptr when none.
  TfsScript* ActiveLocalProgram() const { return FActiveLocalProgram; }
  void SetActiveLocalProgram(TfsScript* Value) { FActiveLocalProgram = Value; }
  // Lets bytes 128 to 255 appear in identifiers.
  bool HighByteIdentChars() const { return FHighByteIdentChars; }
  void SetHighByteIdentChars(bool Value) { FHighByteIdentChars = Value; }

  // ---- code lines: per unit, the source lines that hold a statement
  // One entry per unit: the unit name, "=", each line number followed by ",".
  TStringList* CodeLines() const;
  void MarkCodeLine(const String& AUnitName, const String& SourcePos);
  // The same for a position kept as numbers.
  void MarkCodeLineAt(const String& AUnitName, const TfsSourcePos& SourcePos);
  bool IsCodeLine(const String& AUnitName, int Line) const;

  // ---- cleaning and modules
  // Frees every item carrying the tag (module objects carry none).
  void RemoveOwnerItems(TfsOwnerTag Tag);
  // RemoveOwnerItems, then frees the program and empties CodeLines; the compile error stays.
  void DropOwnerItems(TfsOwnerTag Tag);
  // Frees everything but the modules and what they registered, the program and the code
  // lines, and clears the compile error.
  void DiscardProgram();
  bool ModulesInstalled() const { return FModulesInstalled; }
  // Creates one object of each registered module, in order; once.
  void InstallModules();
  void UninstallModules();
  // A script with the modules installed, unowned, as a new one is after InstallModules: the
  // one last given back on this thread (fs_irecycle.h) when there is one, else a new one.
  static TfsReusableScript WithModules();

private:
  friend struct TfsScriptRecycler;
  // Makes the script what a new one with the modules installed is, for the next owner; false
  // when it cannot be (it runs, is owned, named or owns components, or the module list has
  // changed since it installed them).
  bool Renew();
  // InvokeFunction, and with CopyBack InvokeFunctionVarParams.
  Variant Invoke(const String& AName, Variant& Params, bool CopyBack);
  // Marks Line (its text; Number its value, 0 when it is no plain number) for the unit.
  void MarkLine(const String& AUnitName, std::string_view Line, int Number);
  struct TItem {
    // Made for every name a program declares, and some eight hundred times when the modules
    // install: from the compile's arena or the thread's kept blocks (fs_iblocks.h).
    static void* operator new(std::size_t Size);
    static void operator delete(void* Block, std::size_t Size) noexcept;
    String Key;  // the name folded to upper case
    String Name;
    TObject* Object;
    TfsCustomVariable* Variable;  // Object as a variable, nullptr for a module: asked once
    // The key's first eight bytes, big-endian and padded with zeros: it orders most pairs of
    // keys as their texts do without reading the texts.
    std::uint64_t Prefix;
  };
  static std::uint64_t KeyPrefix(std::string_view Key);
  // The order of the sorted list: by key, as the texts compare.
  static bool KeyLess(const TItem& A, const TItem& B) {
    return A.Prefix != B.Prefix ? A.Prefix < B.Prefix : A.Key < B.Key;
  }
  using TItemRun = std::vector<std::unique_ptr<TItem>>;
  // The newest entry of the name, nullptr when none.
  TItem* FindItem(const String& AName) const;
  // The same for a name folded already, and for one whose HashKey is known: a lookup up a
  // chain of scripts hashes the name once.
  TItem* FindKey(std::string_view Key) const { return FindKey(Key, HashKey(Key)); }
  TItem* FindKey(std::string_view Key, std::size_t Hash) const;
  // The first entry of the key in a sorted run, or nullptr.
  static TItem* FindIn(const TItemRun& Run, std::string_view Key);
  // PutItem for an object whose variable side is known (nullptr: none); the entry made.
  TItem* AddItem(const String& AName, TObject* AObject, TfsCustomVariable* Variable);
  // RegisterVariable without asking whether the name is taken.
  TItem* AddVariable(const String& AName, const String& ATypeName, const Variant& AValue);
  // The objects registered on demand, and the entry of the one whose folded name is Key, made
  // now; nullptr when none answers to it.
  struct TOnDemand;
  std::unique_ptr<TOnDemand> FOnDemand;
  TItem* RegisterOnDemand(std::string_view Key) const;
  // Merges the recent entries into the list.
  void Flush() const;
  // The name index: for every key, its newest entry. Open addressing over a power-of-two
  // table, so a lookup hashes once and compares one key where a search of the sorted runs
  // compared a dozen (registering the modules asks for a name well over a thousand times).
  struct TIndexSlot {
    std::size_t Hash;
    TItem* Item;  // nullptr: free
  };
  static std::size_t HashKey(std::string_view Key);
  std::size_t IndexFind(std::string_view Key, std::size_t Hash) const;
  // Makes Item the newest entry of its key.
  void IndexPut(TItem* Item);
  // Item has left the lists: its key points at the newest entry left, or leaves the index.
  void IndexForget(const TItem* Item);
  // Size: a power of two, more than twice the entries.
  void IndexResize(std::size_t Size);
  void FreeProgram();
  void RegisterEnumValues(const String& ATypeName, const String& Names, bool Set);
  // Frees and removes the entries Drop picks, from the last to the first. ModulesKept: Drop
  // picks no entry of the modules', so while they stand apart their list is not walked.
  template <class P> void RemoveItemsIf(P Drop, bool ModulesKept = false);

  // The source lines, the code lines and the marks of a build are made when first asked
  // for: a routine's local program, one per routine of a long program, never needs them.
  mutable std::unique_ptr<TStringList> FLines;
  TStringList& LinesList() const;
  String FSyntaxType = "PascalScript";
  TfsGetUnitEvent FOnGetUnit;
  TfsGetUnitEvent FOnGetILUnit;
  TfsRunLineEvent FOnRunLine;

  // The list sorted by key, newest first among equal keys, and the entries added since the last
  // merge, in the order they came and all newer. Held by pointer, so merging moves pointers only.
  // Scripts of other threads change it too; what they change is no chain of this thread's.
  static inline std::atomic<unsigned> sChainGeneration{0};
  mutable TItemRun FItems;
  mutable TItemRun FRecent;
  std::vector<TIndexSlot> FIndex;
  std::size_t FIndexUsed = 0;
  TfsOwnerTag FOwnerTag = 0;
  TfsScript* FParentScript = nullptr;
  std::unique_ptr<TfsStatement> FMainStatement;
  String FCompileError;
  String FCompileErrorPos;
  String FCompileErrorUnit;
  // Break, continue, exit, stop and a raise requested (TfsFlowBit).
  enum : std::uint32_t { kBreak = fbBreak, kContinue = fbContinue, kExit = fbExit, kStop = fbStop, kRaise = fbRaise };
  // Clears the raise flag and throws its error.
  [[noreturn, gnu::noinline]] void ThrowRaised();
  String FRaisedMessage;
  // Break, continue and exit are set and cleared by the thread that runs the script alone,
  // each procedure's local program its own. The stop request may come from another thread: it
  // is a word of its own, one for a script and all its procedures (FStopWord points at the
  // declaring script's FStop), so no write of the running thread's flags can put it back and
  // no procedure's entry clears it. Both are atomic and read relaxed (plain loads, which a
  // loop cannot keep in a register across its rounds), and written with plain stores.
  std::uint32_t Flow() const { return FFlow.load(std::memory_order_relaxed); }
  bool Stopping() const { return FStopWord->load(std::memory_order_relaxed) != 0; }
  void SetFlow(std::uint32_t Bits, bool Value) {
    const std::uint32_t flow = Flow();
    const std::uint32_t next = Value ? flow | Bits : flow & ~Bits;
    if (next != flow) FFlow.store(next, std::memory_order_relaxed);
  }
  std::atomic<std::uint32_t> FFlow{0};
  std::atomic<std::uint32_t> FStop{0};
  std::atomic<std::uint32_t>* FStopWord = &FStop;
  // The script whose FStop is FStopWord; on it, the runs in progress (BeginRun, EndRun).
  TfsScript* FStopOwner = this;
  int FRuns = 0;
  bool FRunning = false;
  bool FRunRoot = false;
  TfsScript* FActiveLocalProgram = nullptr;
  bool FModulesInstalled = false;
  // The module list's generation when the modules were installed (Renew).
  unsigned FModulesGeneration = 0;
  // Whether the sorted list holds the modules' entries, all of them and nothing else, as the
  // install of the modules into an empty script leaves it: then dropping a program's names
  // walks the recent entries alone, not the eight hundred of the modules, and a renewal resets
  // the modules' variables a program may write (FModuleVariables) without a look at the rest.
  // Cleared for good by anything that mixes or removes them.
  mutable bool FModulesApart = false;
  std::vector<TfsVariable*> FModuleVariables;
  bool FHighByteIdentChars = false;
  mutable std::unique_ptr<TStringList> FCodeLines;
  TStringList& CodeLineList() const;
  // The lines a build is marking, not yet written into CodeLines (fs_iscript.cpp).
  mutable std::unique_ptr<TfsCodeLineMarks> FCodeLineMarks;
  void FlushCodeLineMarks() const;
  int FMaxCallDepth = std::numeric_limits<int>::max();
  int FRunTimeLimit = 0;
  int FCallDepth = 0;
  std::uintptr_t FStackFloor = 0;
  int FOuterRuns = 0;
};

// ---------------------------------------------------------------- registration modules

// The base of registration modules: a descendant registers its types, classes and functions
// into the script in its constructor.
class TfsRTTIModule : public TObject {
public:
  explicit TfsRTTIModule(TfsScript* AScript) : FScript(AScript) {}
  TfsScript* Script() const { return FScript; }

private:
  TfsScript* FScript;
};

// The fixed order in which modules install: what a later module's signatures name must be
// registered first.
enum TfsModuleRank { fmrSystem, fmrClasses, fmrDialogs, fmrGraphics, fmrForms, fmrReport, fmrOther };

using TfsModuleFactory = std::function<TfsRTTIModule*(TfsScript* Script)>;

struct TfsModuleClass {
  String Name;
  TfsModuleRank Rank;
  TfsModuleFactory Create;
};

// Adds a module after every module of the same or a lower rank; a module of a name already
// listed is replaced in place.
void RegisterScriptModule(const String& AName, TfsModuleRank Rank, TfsModuleFactory Create);
void UnregisterScriptModule(const String& AName);
// The modules in install order, as listed when asked: a registration on another thread
// afterwards makes a new list and leaves this one as it is.
using TfsModuleList = std::shared_ptr<const std::vector<TfsModuleClass>>;
TfsModuleList ScriptModuleClasses();
