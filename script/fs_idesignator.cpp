// Designators: the classifier of shapes, the entry points' switches, the places a write reaches
// in place, the general chain and late binding.
#include "script/fs_idesignator.h"

#include "script/fs_iconst.h"
#include "script/fs_iexpression.h"
#include "script/fs_ihelpers.h"
#include "script/fs_iprogramcheck.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_iscript.h"
#include "script/fs_xml.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Arguments of a plain call held on the stack.
constexpr int kMaxPlainArgs = 8;

// The value before a chain's first step.
const Variant kNullValue = Null();

// The variable or parameter an argument names alone, writable where it lies; nullptr for any
// other argument.
TfsCustomVariable* VarArgument(TfsCustomVariable* Root) {
  if (!Root || !Root->IsKind(fsvkDesignatorNode)) return nullptr;
  TfsCustomVariable* v = static_cast<TfsDesignatorNode*>(Root)->PlainVariable();
  return v && !v->ReadOnly() && v->IsKind(fsvkVariable | fsvkParam) ? v : nullptr;
}

// A call of a script procedure whose parameters are plain (skPlainCall). Out of line, as the
// chain's other steps: a recursion through a chain keeps only the frames of the steps it takes.
[[gnu::noinline]] bool CallPlain(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult, Variant& Value, Integer* Int);
// The arguments of a plain call that runs in the locals' own slots, into its parameters.
inline void StorePlainArgs(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult);
// A step that calls a script procedure, with var parameters or not plain otherwise.
[[gnu::noinline]] bool EvaluateProcStep(TfsProcVariable* Proc, bool Wanted, TfsDesignatorItem* Item, bool Write,
                                        const Variant& AValue, Variant& Value, Integer* Int);
// Any other step.
[[gnu::noinline]] bool EvaluateStep(TfsScript* Script, bool Wanted, TfsDesignatorItem* Item, bool Write,
                                    const Variant& AValue, TfsCustomVariable* Preceding, Variant& Value, Integer* Int);

// An item whose value is what its slot holds, read without effects: a script variable or
// parameter, a constant.
bool ReadsFromSlot(const TfsCustomVariable* Item) {
  return fsIsExactly<TfsVariable, TfsParamItem, TfsStringVariable, TfsOperandNode>(Item);
}

// What a plain call reads an argument from, and a shape an index: a lone variable or parameter
// that keeps its value in its slot itself rather than the node that names it, one call less
// per argument (and a plain Integer index read where the variable holds it); a designator
// itself rather than the node that owns it, which only hands the reading on.
TfsCustomVariable* DirectRoot(TfsExpressionNode* Root) {
  if (!Root->IsKind(fsvkDesignatorNode)) return Root;
  auto* node = static_cast<TfsDesignatorNode*>(Root);
  if (node->Designator()) return node->Target();
  TfsCustomVariable* v = node->Target();
  return fsIsExactly<TfsVariable, TfsParamItem, TfsStringVariable>(v) ? v : Root;
}

// An expression whose evaluation reads slots and computes, and does nothing else: constants,
// variables and parameters (alone or through a designator of one), and operators over such.
// A shape that reads such an index once to try its own way and, when that fails, leaves it to
// the general chain to read again changes nothing by the second reading.
bool ReadsWithoutEffects(const TfsCustomVariable* Root) {
  if (!Root) return true;
  if (ReadsFromSlot(Root)) return true;
  const unsigned kinds = Root->VariableKinds();
  if (kinds & fsvkDesignatorNode) {
    const auto* node = static_cast<const TfsDesignatorNode*>(Root);
    return !node->Designator() ? ReadsWithoutEffects(node->Target())
                               : ReadsWithoutEffects(node->Designator());
  }
  if (kinds & fsvkDesignator) return static_cast<const TfsDesignator*>(Root)->ReadsOnly();
  if (kinds & fsvkOperatorNode) {
    const auto* op = static_cast<const TfsOperatorNode*>(Root);
    // `is` asks a class; `in` may hold a set of any expressions.
    return op->OpCode != opIn && op->OpCode != opIs && ReadsWithoutEffects(op->LeftValue) &&
           ReadsWithoutEffects(op->RightValue);
  }
  return false;
}

}  // namespace

bool fsReadsWithoutEffects(const TfsCustomVariable* Root) { return ReadsWithoutEffects(Root); }

namespace {

bool IsStringHelper(const TfsCustomHelper* H) { return H && fsIsExactly<TfsStringHelper>(H); }

// How many indexes a step into a Variant's array through the general array helper wrote, when
// that is one or two and the others are the constant defaults of those left out, which reading
// changes nothing: one indexes a one-dimensional array, two a two-dimensional one or, in one
// list, a one-dimensional array and then its element (C++Script's r[k][j]). 0 for any other step.
int IndexesIntoVariant(const TfsDesignatorItem* Step) {
  if (!Step->RefHelper || !fsIsExactly<TfsArrayHelper>(Step->RefHelper) || Step->ArgCount() < 1) return 0;
  const int given = Step->GivenIndexes ? Step->GivenIndexes : Step->ArgCount();
  if (given > 2) return 0;
  for (int k = given; k < Step->ArgCount(); ++k)
    if (!fsIsExactly<TfsOperandNode>(Step->Arg(k)->Root())) return 0;
  return given;
}
bool OneIndexIntoVariant(const TfsDesignatorItem* Step) { return IndexesIntoVariant(Step) == 1; }

// A script variable whose value is what its slot holds, named alone.
bool PlainVariableStep(const TfsDesignatorItem* Step) {
  return Step->Ref() && fsIsExactly<TfsVariable>(Step->Ref()) && Step->ArgCount() == 0;
}

// A script variable or parameter named alone, its value what its slot holds.
bool SlotStep(const TfsDesignatorItem* Step) {
  return Step->Ref() && Step->ArgCount() == 0 && fsIsExactly<TfsVariable, TfsParamItem>(Step->Ref());
}

// A property, or a method called with all its arguments (the builder adds the defaults of those
// left out), of a registered class: reached on an object with the general chain's one step.
bool ObjectMemberStep(const TfsDesignatorItem* Step) {
  const TfsCustomHelper* h = Step->RefHelper;
  if (!h || Step->Step != skMember || Step->GivenIndexes != 0) return false;
  if (fsIsExactly<TfsPropertyHelper>(h)) return Step->ArgCount() == 0;
  return fsIsExactly<TfsMethodHelper>(h) && !h->Macro() && h->TypeCode() != tcConstructor &&
         Step->ArgCount() == h->ParamCount() && Step->ArgCount() <= kMaxPlainArgs;
}

// A declared array variable (its helper the variable's Linked).
bool DeclaredArray(const TfsCustomVariable* Ref) {
  return Ref && Ref->IsKind(fsvkVariable) && Ref->TypeCode() == tcArray && Ref->Linked() &&
         Ref->Linked()->IsKind(fsvkArrayHelper);
}

// The element Index of Base, a one-dimensional array of variants, where it lies: writable (an
// array that another variant shares copied first) or not. nullptr for any other value and
// outside the bounds.
inline Variant* ElementAt(Variant& Base, Integer Index) { return Base.MutableElementRef(Index); }
inline const Variant* ElementAt(const Variant& Base, Integer Index) { return Base.ElementRef(Index); }

// How an index reads (TfsIndexRead); no index reads as from a slot.
TfsIndexRead IndexRead(const TfsCustomVariable* Root) {
  if (!Root || ReadsFromSlot(Root)) return irSlot;
  return ReadsWithoutEffects(Root) ? irPure : irOnce;
}

// An array of variants held in a slot: the element of a one-dimensional one is read and written
// in place (Variant::ElementRef finds no other), that of any other through the array helper.
inline bool HoldsVariantArray(const TfsSlot& Held) {
  return !Held.IntHeld && Held.Value.VType() == (varArray | varVariant);
}

// An element found in place (by a quick way: QuickHeldElement, QuickLateElement): a plain
// Integer read from it into I (true), or written into it; false, nothing done, for no element
// or another value.
inline bool TakeQuickInt(const Variant* E, Integer& I) {
  Int64 whole;
  if (!E || E->VType() != varInteger || !E->GetWholeInt(whole)) return false;
  I = static_cast<Integer>(whole);
  return true;
}
inline bool PutQuickInt(Variant* E, Integer I) {
  if (!E) return false;
  E->AssignInteger(I);
  return true;
}

// An element read where it lies, copied out as a read answers it: a plain Integer into *Int when
// one is wanted (true), else the value into Value.
inline bool CopyElementOut(const Variant& E, Variant& Value, Integer* Int) {
  if (Int && TakeQuickInt(&E, *Int)) return true;
  Value = E;
  return false;
}

// An element found in place, of an array of Type, written: *AValue, or WriteInt when AValue is
// nullptr, converted to the element type.
inline void PutHeldElement(Variant& E, TVarType Type, const Variant* AValue, Integer WriteInt) {
  if (AValue) StoreItem(E, Type, *AValue);
  else StoreItemInt(E, Type, WriteInt);
}

// An index's value as the array helper converts it: a plain Integer read where its slot holds
// it, any other value evaluated out of line (no Variant made for the first).
[[gnu::noinline]] Integer EvaluatedIndex(TfsCustomVariable* Root) {
  Integer i;
  Variant v;
  return Root->FetchInt(i, v) ? i : v.AsInteger();
}
inline Integer IndexValue(TfsCustomVariable* Root) {
  const TfsSlot& s = Root->Slot();
  return s.IntHeld ? s.Int : EvaluatedIndex(Root);
}
inline Integer IndexValue(TfsExpression* Index) { return IndexValue(Index->Root()); }

}  // namespace

void TfsDesignatorSteps::Grow() {
  auto* data = new TfsDesignatorItem*[FCapacity * 2];
  std::copy(FData, FData + FSize, data);
  Release();
  FData = data;
  FCapacity *= 2;
}

void TfsDesignatorSteps::Release() {
  if (FData != FInline) delete[] FData;
  FData = FInline;
  FCapacity = kInline;
}

void TfsDesignatorSteps::TakeFrom(TfsDesignatorSteps& Other) {
  assert(FSize == 0 && FData == FInline);
  if (Other.FData == Other.FInline) {
    std::copy(Other.FInline, Other.FInline + Other.FSize, FInline);
  } else {
    FData = Other.FData;
    FCapacity = Other.FCapacity;
    Other.FData = Other.FInline;
    Other.FCapacity = kInline;
  }
  FSize = Other.FSize;
  Other.FSize = 0;
}

void TfsDesignatorSteps::swap(TfsDesignatorSteps& Other) {
  TfsDesignatorSteps mine;
  mine.TakeFrom(*this);
  TakeFrom(Other);
  Other.TakeFrom(mine);
}

void TfsDesignatorItem::AddArg(TfsExpression* Expression) { Add(Expression); }

TfsExpression* TfsDesignatorItem::Arg(int Index) const { return static_cast<TfsExpression*>(Item(Index)); }

TfsDesignator::TfsDesignator(TfsScript* AScript) : TfsCustomVariable(tcVariant), FScript(AScript) {}

TfsDesignator::~TfsDesignator() {
  for (TfsDesignatorItem* i : FSteps) __builtin_prefetch(i);
  for (TfsDesignatorItem* i : FSteps) delete i;
}

void TfsDesignator::DropLastItem() {
  assert(!FSteps.empty());
  delete FSteps.back();
  FSteps.pop_back();
}

// ---------------------------------------------------------------- the classifier

void TfsDesignator::FinishSteps() {
  for (TfsDesignatorItem* item : FSteps) {
    TfsCustomVariable* ref = item->Ref();
    const unsigned kinds = ref ? ref->VariableKinds() : 0;
    item->RefDesignator = kinds & fsvkDesignator ? static_cast<TfsDesignator*>(ref) : nullptr;
    item->RefProc = kinds & fsvkProc ? static_cast<TfsProcVariable*>(ref) : nullptr;
    item->RefHelper = kinds & fsvkHelper ? static_cast<TfsCustomHelper*>(ref) : nullptr;
    item->HasVarParams = false;
    bool plainParams = true;
    for (int k = 0; ref && k < ref->ParamCount(); ++k) {
      const TfsParamItem& param = *ref->Params(k);
      if (param.VarParam()) item->HasVarParams = true;
      if (!fsIsExactly<TfsParamItem>(&param)) plainParams = false;
    }
    // A script procedure with plain parameters, no macro, at most a few arguments: called
    // without building Variants for plain Integers, or, with var parameters, alone in its
    // chain as a statement, into its frame as a plain call goes (dsVarCall).
    const bool plainCall = item->RefProc && plainParams && !ref->Macro() && item->ArgCount() <= kMaxPlainArgs;
    item->Step = item->RefDesignator                  ? skDesignator
                 : plainCall && !item->HasVarParams   ? skPlainCall
                 : item->RefProc                      ? skProcCall
                 : item != FSteps.back() && SlotStep(item) ? skSlot
                                                      : skMember;
    item->ArgRoots.reset();
    item->VarTargets.reset();
    item->PlainArgCount = ref ? std::min(ref->ParamCount(), item->ArgCount()) : 0;
    item->SlotArgs = false;
    if (plainCall) {
      item->ArgRoots = std::make_unique<TfsCustomVariable*[]>(std::max(item->ArgCount(), 1));
      for (int k = 0; k < item->ArgCount(); ++k) item->ArgRoots[k] = DirectRoot(item->Arg(k)->Root());
    }
    if (item->Step == skPlainCall)
      item->SlotArgs = std::all_of(item->ArgRoots.get(), item->ArgRoots.get() + item->PlainArgCount, ReadsFromSlot);
    if (plainCall && item->HasVarParams) {
      item->VarTargets = std::make_unique<TfsCustomVariable*[]>(std::max(item->PlainArgCount, 1));
      for (int k = 0; k < item->PlainArgCount; ++k)
        item->VarTargets[k] = ref->Params(k)->VarParam() ? item->Arg(k) : nullptr;
    }
  }
}

void TfsDesignator::Finish() {
  FinishSteps();
  static_cast<TfsDesignatorShapeData&>(*this) = TfsDesignatorShapeData();
  FLinked = nullptr;
  TfsDesignatorItem* last = LastItem();
  if (!last) return;
  TfsCustomVariable* ref = last->Ref();
  FTypeCode = ref->TypeCode();
  SetTypeNameOf(ref);
  FReadOnly = ref->ReadOnly();
  if (FTypeCode == tcConstructor && Count() >= 2) {
    FTypeCode = tcClass;
    SetTypeName(FSteps[Count() - 2]->Ref()->Name());
  }
  if (FLateTail) {
    FTypeCode = tcVariant;
    SetTypeName("Variant");
    FReadOnly = false;
  }
  FShape = Classify();
  // The first index of the place the head names, read without walking to it.
  FHeadIndex = FHeadShape == dsHeldElement || FHeadShape == dsArrayElement ? DirectRoot(FSteps[1]->Arg(0)->Root()) : nullptr;
  FHeadVar = FSteps[0]->Ref();
  FIndexRead = FShape == dsHeldElement                            ? std::min(IndexRead(FIndex), IndexRead(FIndex2))
               : FShape == dsLateTail && FHeadShape == dsHeldElement ? IndexRead(FHeadIndex)
                                                                   : irOnce;
  CheckShape();
}

TfsDesignatorShape TfsDesignator::PlaceShape(int Steps, bool IndexOnce) const {
  if (Steps < 1 || Steps > Count()) return dsChain;
  const TfsDesignatorItem* first = FSteps[0];
  const TfsCustomVariable* ref = first->Ref();
  if (Steps == 1)
    return ref && first->ArgCount() == 0 &&
                   fsIsExactly<TfsVariable, TfsStringVariable, TfsParamItem>(ref)
               ? dsVariable
               : dsChain;
  if (Steps != 2) return dsChain;
  const TfsDesignatorItem* step = FSteps[1];
  if (IndexOnce && PlainVariableStep(first) && OneIndexIntoVariant(step)) return dsHeldElement;
  for (int k = 0; k < step->ArgCount(); ++k)
    if (!ReadsWithoutEffects(step->Arg(k)->Root())) return dsChain;
  if (DeclaredArray(ref) && step->ArgCount() >= 1 && step->ArgCount() <= 2 && step->RefHelper == ref->Linked())
    return dsArrayElement;
  if (PlainVariableStep(first) && OneIndexIntoVariant(step)) return dsHeldElement;
  return dsChain;
}

TfsDesignatorShape TfsDesignator::Classify() {
  TfsDesignatorItem* first = FSteps[0];
  TfsCustomVariable* ref = first->Ref();
  const unsigned kinds = ref ? ref->VariableKinds() : 0;
  // A chain whose later steps bind late walks as far as the tail; its place, when it names
  // one, lets a write through the tail land in place.
  if (FLateTail) {
    FHeadShape = PlaceShape(Count(), true);
    return dsLateTail;
  }
  // Built at its first use, and again whenever its late item's kind changes.
  if (FPendingXML) return dsPending;
  if (Count() == 1) {
    if (ReadsAsVariable(ref, first->ArgCount())) {
      FLinked = ref;
      return dsVariable;
    }
    if (first->Step == skPlainCall || (first->RefProc && first->VarTargets)) {
      FSingleProc = first->RefProc;
      FSingleArgs = first->ArgRoots.get();
      FSingleArgCount = first->PlainArgCount;
      FVarTargets = first->VarTargets.get();
      return first->Step == skPlainCall ? dsCall : dsVarCall;
    }
    // A global function with a direct way in, given all its arguments but optional ones left
    // out (nullptr in their place, the function knowing their defaults): they go straight to it.
    // A var parameter's argument goes in as the plain variable it names, which the straight call
    // writes; any other argument there leaves the call to its call-back.
    TfsCustomHelper* h = first->RefHelper;
    if (!h || !fsIsExactly<TfsMethodHelper>(h) || h->Macro() || first->ArgCount() > h->ParamCount())
      return first->Step == skMember ? dsMember : dsChain;
    auto* m = static_cast<TfsMethodHelper*>(h);
    bool direct = m->DirectCall() != nullptr;
    for (int k = 0; direct && k < m->ParamCount(); ++k) {
      if (k >= first->ArgCount()) direct = m->Params(k)->Optional();
      else if (m->Params(k)->VarParam()) direct = !first->Arg(k)->ReadOnly() && VarArgument(first->Arg(k)->Root());
    }
    if (!direct) return dsMember;
    FDirect = m;
    first->ArgRoots = std::make_unique<TfsCustomVariable*[]>(std::max(m->ParamCount(), 1));
    for (int k = 0; k < m->ParamCount(); ++k)
      first->ArgRoots[k] = k >= first->ArgCount()       ? nullptr
                           : m->Params(k)->VarParam() ? VarArgument(first->Arg(k)->Root())
                                                      : DirectRoot(first->Arg(k)->Root());
    return dsDirect;
  }
  TfsDesignatorItem* last = FSteps.back();
  if (Count() == 2 && SlotStep(first) && ObjectMemberStep(last)) {
    if (fsIsExactly<TfsPropertyHelper>(last->RefHelper)) FProperty = static_cast<TfsPropertyHelper*>(last->RefHelper);
    else DirectMemberFor(last);
    return dsObjectMember;
  }
  if (Count() == 2 && kinds & fsvkString && last->ArgCount() > 0) {
    FLinked = ref;
    FIndex = DirectRoot(last->Arg(0)->Root());
    return dsTextChar;
  }
  if (Count() == 2 && DeclaredArray(ref)) {
    FLinked = ref;
    FHelper = static_cast<TfsArrayHelper*>(ref->Linked());
    FIndexItem = last;
    if (FIndexItem->ArgCount() == 1) FIndex = DirectRoot(FIndexItem->Arg(0)->Root());
    if (FIndexItem->ArgCount() == 2) FIndex2 = DirectRoot(FIndexItem->Arg(1)->Root());
    FHeadShape = PlaceShape(2);
    return dsArrayElement;
  }
  if (Count() == 2 && PlainVariableStep(first) && IndexesIntoVariant(last)) {
    FIndex = DirectRoot(last->Arg(0)->Root());
    if (IndexesIntoVariant(last) == 2) FIndex2 = DirectRoot(last->Arg(1)->Root());
    // Its place too, when the index reads without effects: a late tail of an element finds it.
    FHeadShape = PlaceShape(2);
    return dsHeldElement;
  }
  // A character: its index and, for a write in place, the place of its text read without
  // effects.
  if (IsStringHelper(last->RefHelper) && last->ArgCount() == 1 && ReadsWithoutEffects(last->Arg(0)->Root())) {
    FIndex = DirectRoot(last->Arg(0)->Root());
    if (Count() == 2 && PlainVariableStep(first)) return dsHeldChar;
    FHeadShape = PlaceShape(Count() - 1);
    if (FHeadShape != dsChain) return dsPlaceChar;
    FIndex = nullptr;
  }
  return dsChain;
}

void TfsDesignator::CheckShape() const {
  assert(FHeadVar == FSteps[0]->Ref());
  assert(FIndexRead == irOnce || FShape == dsHeldElement || FShape == dsLateTail);
  switch (FShape) {
    case dsVariable: assert(Count() == 1 && FLinked == FSteps[0]->Ref()); break;
    case dsCall:
    case dsVarCall:
      assert(Count() == 1 && FSingleProc == FSteps[0]->RefProc && FSingleArgCount <= kMaxPlainArgs);
      assert((FShape == dsCall) == (FVarTargets == nullptr));
      break;
    case dsDirect: assert(Count() == 1 && FDirect == FSteps[0]->RefHelper && FSteps[0]->ArgRoots); break;
    case dsMember: assert(Count() == 1 && FSteps[0]->Step == skMember); break;
    case dsObjectMember:
      assert(Count() == 2 && SlotStep(FSteps[0]) && ObjectMemberStep(FSteps[1]));
      assert(!FProperty || FProperty == FSteps[1]->RefHelper);
      break;
    case dsTextChar: assert(Count() == 2 && FLinked->IsKind(fsvkString) && FIndex); break;
    case dsArrayElement: assert(Count() == 2 && FHelper && FIndexItem == FSteps[1] && FLinked == FSteps[0]->Ref()); break;
    case dsHeldElement:
    case dsHeldChar:
      assert(Count() == 2 && FIndex == DirectRoot(FSteps[1]->Arg(0)->Root()) && PlainVariableStep(FSteps[0]));
      assert(!FIndex2 || (FShape == dsHeldElement && FHeadShape == dsChain));
      // A late tail's element in place (FetchIn, StoreIn) is found at its head's index.
      assert(FHeadShape != dsHeldElement || FHeadIndex == FIndex);
      // The quick way reads the indexes from their slots.
      assert(FIndexRead != irSlot || (ReadsFromSlot(FIndex) && (!FIndex2 || ReadsFromSlot(FIndex2))));
      break;
    case dsPlaceChar: assert(Count() >= 2 && FIndex && FHeadShape != dsChain && IsStringHelper(FSteps.back()->RefHelper)); break;
    case dsLateTail:
      // The head's place: a variable alone, an element of a declared array whose indexes read
      // without effects (HeadAt), or an element of a Variant's array at an index evaluated once.
      assert(FLateTail && FLateHolder);
      assert(FHeadShape == dsChain || FHeadShape == dsVariable || (FHeadIndex && Count() == 2));
      assert(FIndexRead == irOnce || FHeadShape == dsHeldElement);
      assert(FIndexRead != irSlot || ReadsFromSlot(FHeadIndex));
      break;
    case dsPending: assert(FPendingXML); break;
    case dsChain: break;
  }
  // HeadAt finds a head's place without walking to it: a plain variable's slot, or an element
  // at a first index that reads without effects (read again when a guard fails).
  switch (FHeadShape) {
    case dsHeldElement:
      // A late tail's head evaluates its index once (FetchLateAt, StoreLateAt).
      assert(PlainVariableStep(FSteps[0]) && FHeadIndex && (FShape == dsLateTail || ReadsWithoutEffects(FHeadIndex)));
      break;
    case dsArrayElement: assert(DeclaredArray(FHeadVar) && FHeadIndex && ReadsWithoutEffects(FHeadIndex)); break;
    case dsVariable:
    case dsChain: break;
    default: assert(!"a head names a variable or an element");
  }
}

bool TfsDesignator::ReadsOnly() const {
  switch (FShape) {
    case dsVariable: return ReadsFromSlot(FLinked);
    // A function that answers from its arguments alone, given arguments that read so.
    case dsDirect: {
      if (!FDirect->Pure()) return false;
      TfsCustomVariable* const* args = FSteps[0]->ArgRoots.get();
      for (int k = 0; k < FDirect->ParamCount(); ++k)
        if (args[k] && !ReadsWithoutEffects(args[k])) return false;
      return true;
    }
    // An element at indexes that read without effects: its place is the head's own.
    case dsArrayElement:
    case dsHeldElement: return FHeadShape == FShape;
    default: return false;
  }
}

bool TfsDesignator::ReadsAsVariable(const TfsCustomVariable* Ref, int ArgCount) {
  // A procedure's parameter reads and writes like a variable.
  const unsigned kinds = Ref ? Ref->VariableKinds() : 0;
  return kinds & fsvkVariable || (kinds & fsvkParam && ArgCount == 0);
}

TfsDesignatorKind TfsDesignator::DesignatorKind() const {
  switch (FShape) {
    case dsVariable: return dkVariable;
    case dsTextChar: return dkString;
    case dsArrayElement: return dkArray;
    default: return dkGeneral;
  }
}

void TfsDesignator::TakeOver(TfsDesignator* Other) {
  FSteps.swap(Other->FSteps);
  static_cast<TfsDesignatorShapeData&>(*this) = static_cast<const TfsDesignatorShapeData&>(*Other);
  FLinked = Other->FLinked;
  FTypeCode = Other->FTypeCode;
  FTypeName = Other->FTypeName;
  FReadOnly = Other->FReadOnly;
  std::swap(FLateTail, Other->FLateTail);
  FLateHolder = Other->FLateHolder;
}

void TfsDesignator::SetLateTail(TfsDesignator* Tail, TfsCustomVariable* Holder) {
  FLateTail.reset(Tail);
  FLateHolder = Holder;
  Finish();
}

// ---------------------------------------------------------------- the entry points

Variant TfsDesignator::FetchValue() { return FetchAs(FShape); }

// The switches hand each shape on as their last act (a tail call, no frame of their own): a
// recursion through a call inside an argument list keeps only the frames of the ways it takes.
Variant TfsDesignator::FetchAs(TfsDesignatorShape Shape) {
  switch (Shape) {
    case dsVariable: return FLinked->FetchValue();
    case dsCall: return FetchCall();
    case dsDirect: return FetchDirect();
    case dsTextChar:
    case dsHeldChar:
    case dsPlaceChar: return FetchChar(Shape);
    case dsMember:
    case dsObjectMember:
    case dsArrayElement:
    case dsHeldElement:
    case dsLateTail: return FetchOther(Shape);
    case dsPending: return FetchPending();
    case dsChain:
    case dsVarCall: break;
  }
  return FetchChain();
}

bool TfsDesignator::EvaluateInt(Integer& I, Variant& V) { return EvaluateIntAs<true>(FShape, I, V); }

template <bool Entry> bool TfsDesignator::EvaluateIntAs(TfsDesignatorShape Shape, Integer& I, Variant& V) {
  switch (Shape) {
    case dsVariable: return FLinked->FetchInt(I, V);
    case dsCall:
      // A recursive call goes straight on into its frame: no stack of this call's own; any
      // other call of a script function straight to its call.
      if (FSingleProc->Executing()) return FSingleProc->CallFramed(FSingleArgs, FSingleArgCount, FResultWanted, I, V);
      return CallPlain(FSingleProc, FSteps[0], FResultWanted, V, &I);
    case dsDirect:
      // Asked of the helper each time: a host may have given the function another call-back since.
      if (TfsDirectCall call = FDirect->DirectCall()) return call(FSteps[0]->ArgRoots.get(), &I, V);
      break;
    case dsMember: return EvaluateMember(&I, V);
    case dsObjectMember: return FetchObjectMember(&I, V);
    case dsLateTail: return FetchLate(V, &I);
    case dsArrayElement:
      // Found where it lies, of any kind: the general way would work its index out again.
      if (const Variant* e = QuickArrayElement<false>(V)) return CopyElementOut(*e, V, &I);
      return FetchElement(I, V);
    case dsHeldElement:
      // v[i] of an array found where it lies, as a declared array's element is above.
      if (const Variant* e = QuickHeldItem()) return CopyElementOut(*e, V, &I);
      return FetchHeld(I, V);
    case dsPending: {
      TObject* found = ResolvePending();
      if (FBuilt == dsObjectMember) {
        TObject* o = PendingHead(found);
        // A registered Integer property (node.Count) read by its own way straight.
        if (Entry && FProperty && o)
          if (const TfsPropertyHelper::TIntGet get = FProperty->IntReader()) {
            I = get(o);
            return true;
          }
        return FetchObjectMemberOn(o, &I, V);
      }
      return EvaluateIntOther(FBuilt, I, V);
    }
    case dsTextChar:
    case dsHeldChar:
    case dsPlaceChar: return EvaluateIntOther(Shape, I, V);
    case dsChain:
    case dsVarCall: break;
  }
  return EvaluateIntChain(I, V);
}

Variant TfsDesignator::FetchCall() {
  // A recursive call goes straight on into its frame, as in EvaluateInt: a function recursing
  // through a condition nests as deep as one in a sum.
  if (!FSingleProc->Executing()) return FetchChain();
  Integer i;
  Variant v;
  if (FSingleProc->CallFramed(FSingleArgs, FSingleArgCount, FResultWanted, i, v)) return Variant(i);
  return v;
}

Variant TfsDesignator::FetchDirect() {
  TfsDirectCall call = FDirect->DirectCall();
  if (!call) return FetchChain();
  Variant v;
  call(FSteps[0]->ArgRoots.get(), nullptr, v);
  return v;
}

Variant TfsDesignator::FetchPending() {
  TObject* found = ResolvePending();
  if (FBuilt == dsObjectMember) {
    // Without an Integer asked for, the value comes in v.
    Variant v;
    FetchObjectMemberOn(PendingHead(found), nullptr, v);
    return v;
  }
  return FetchAs(FBuilt);
}

Variant TfsDesignator::FetchOther(TfsDesignatorShape Shape) {
  Integer i;
  Variant v;
  return EvaluateIntOther(Shape, i, v) ? Variant(i) : v;
}

bool TfsDesignator::EvaluateMember(Integer* I, Variant& V) {
  // The general chain's one step, without the walk.
  V = kNullValue;
  return EvaluateStep(FScript, FResultWanted, FSteps[0], false, kNullValue, nullptr, V, I);
}

TObject* TfsDesignator::HeadInstance() const {
  const TfsSlot& s = FHeadVar->Slot();
  if (s.IntHeld) return s.Int == 0 ? nullptr : FHeadObject.Of(s.Int);
  return VarIsOrdinal(s.Value) ? ObjectOf(s.Value.AsInteger()) : nullptr;
}

void TfsDesignator::DirectMemberFor(TfsDesignatorItem* Step) {
  auto* m = static_cast<TfsMethodHelper*>(Step->RefHelper);
  if (!m->DirectMember() || Step->HasVarParams) return;
  for (int k = 0; k < m->ParamCount(); ++k)
    if (m->Params(k)->VarParam()) return;
  Step->ArgRoots = std::make_unique<TfsCustomVariable*[]>(std::max(m->ParamCount(), 1));
  for (int k = 0; k < m->ParamCount(); ++k) Step->ArgRoots[k] = DirectRoot(Step->Arg(k)->Root());
  FMemberDirect = m;
  FMemberDirectWrites = m->IndexMethod() && !m->ReadOnly();
}

bool TfsDesignator::FetchObjectMemberOn(TObject* O, Integer* I, Variant& V) {
  if (FProperty) {
    if (I) return FProperty->ReadIntFrom(O, *I, V);
    V = FProperty->ReadFrom(O);
    return false;
  }
  // No object: the call-back's way says so as it does for every member. The way in is asked of
  // the helper each time: a host may have given the member another call-back since.
  if (FMemberDirect && O)
    if (TfsDirectMember direct = FMemberDirect->DirectMember()) return direct(O, FSteps[1]->ArgRoots.get(), nullptr, I, V);
  return CallObjectMethod(nullptr, V);
}

void TfsDesignator::StoreObjectMemberOn(TObject* O, const Variant* AValue, Integer WriteInt) {
  if (FProperty) {
    if (!AValue) return FProperty->WriteIntTo(O, WriteInt);
    // A sum of an Int64 property (Tag) comes back an Int64.
    if (Int64 w; AValue->VType() == varInt64 && AValue->GetWholeInt(w)) return FProperty->WriteInt64To(O, w);
    return FProperty->WriteTo(O, *AValue);
  }
  if (FMemberDirectWrites && O)
    if (TfsDirectMember direct = FMemberDirect->DirectMember()) {
      Variant v;
      if (AValue) {
        direct(O, FSteps[1]->ArgRoots.get(), AValue, nullptr, v);
      } else {
        const Variant written(WriteInt);
        direct(O, FSteps[1]->ArgRoots.get(), &written, nullptr, v);
      }
      return;
    }
  if (AValue) {
    Variant v;
    CallObjectMethod(AValue, v);
    return;
  }
  const Variant written(WriteInt);
  Variant v;
  CallObjectMethod(&written, v);
}


bool TfsDesignator::EvaluateIntOther(TfsDesignatorShape Shape, Integer& I, Variant& V) {
  switch (Shape) {
    case dsMember: return EvaluateMember(&I, V);
    case dsObjectMember: return FetchObjectMember(&I, V);
    case dsTextChar:
    case dsHeldChar:
    case dsPlaceChar: V = FetchChar(Shape); return false;
    case dsArrayElement: return FetchElement(I, V);
    case dsHeldElement: return FetchHeld(I, V);
    case dsLateTail: return FetchLate(V, &I);
    default: return EvaluateIntAs(Shape, I, V);
  }
}

Integer TfsDesignator::EvaluateAsInteger() {
  switch (FShape) {
    // A call of a script function straight in: an Integer sum of two calls comes here.
    case dsCall:
      if (FSingleProc->Executing()) return FSingleProc->CallFramedAsInteger(FSingleArgs, FSingleArgCount, FResultWanted);
      break;
    // An ordinal property of the object the head holds (o.Tag in an Integer sum): read as an
    // Integer, without the Variant of its general read.
    case dsObjectMember:
      if (Integer i; FProperty && FProperty->ReadAsIntegerFrom(HeadInstance(), i)) return i;
      break;
    default: break;
  }
  return EvaluateAsIntegerGeneral();
}

Integer TfsDesignator::EvaluateAsIntegerGeneral() {
  Integer i;
  Variant v;
  return EvaluateInt(i, v) ? i : v.AsInteger();
}

void TfsDesignator::PerformCall() {
  // A recursive call goes straight on into its frame, both ways a tail call: a procedure
  // recursing through its statements keeps no stack here and nests as deep as a function
  // called in an expression; with var parameters too, their values written back from the frame.
  switch (FShape) {
    case dsCall:
      if (FSingleProc->Executing()) return FSingleProc->CallFramedStatement(FSingleArgs, FSingleArgCount);
      break;
    case dsVarCall:
      if (FSingleProc->Executing()) return FSingleProc->CallFramedStatement(FSingleArgs, FSingleArgCount, FVarTargets);
      break;
    default: break;
  }
  PerformCallGeneral();
}

void TfsDesignator::PerformCallGeneral() {
  SetResultWanted(false);
  switch (FShape) {
    case dsVarCall: return PerformVarCall();
    case dsChain: {
      // A chain of steps walks them here, without the frames of fetching its value.
      Variant v;
      TfsDesignatorItem* first = FSteps[0];
      if (Count() == 1 && first->Step == skProcCall) EvaluateProcStep(first->RefProc, false, first, false, kNullValue, v, nullptr);
      else Evaluate(false, kNullValue, v, nullptr);
      return;
    }
    default: FetchValue();
  }
}

const TfsSlot* TfsDesignator::CallInPlace() {
  if (FShape != dsCall || FSingleProc->Executing() || !FSingleProc->IsFunction()) return nullptr;
  StorePlainArgs(FSingleProc, FSteps[0], FResultWanted);
  return &FSingleProc->CallToResultSlot();
}

void TfsDesignator::StoreValue(const Variant& AValue) { StoreAs(FShape, &AValue, 0); }

void TfsDesignator::StoreInt(Integer I) { StoreAs(FShape, nullptr, I); }

void TfsDesignator::StoreAs(TfsDesignatorShape Shape, const Variant* AValue, Integer WriteInt) {
  switch (Shape) {
    case dsVariable:
      if (AValue) return FLinked->StoreValue(*AValue);
      return FLinked->StoreInt(WriteInt);
    case dsTextChar:
    case dsHeldChar:
    case dsPlaceChar:
      if (!AValue) return StoreIntAsValue(Shape, WriteInt);
      return StoreChar(Shape, *AValue);
    // An element takes a plain Integer in place, without a Variant to copy in.
    case dsArrayElement:
      if (!AValue) {
        Variant room;
        if (PutQuickInt(QuickArrayElement<true>(room), WriteInt)) return;
      }
      return StoreElement(AValue, WriteInt);
    case dsHeldElement:
      // v[i] written where it lies, as a declared array's element is above.
      if (TVarType type; Variant* e = QuickHeldItemToWrite(type)) return PutHeldElement(*e, type, AValue, WriteInt);
      return StoreHeld(AValue, WriteInt);
    case dsLateTail: return StoreLate(AValue, WriteInt);
    case dsPending: return StorePending(AValue, WriteInt);
    case dsObjectMember: return StoreObjectMember(AValue, WriteInt);
    case dsChain:
    case dsCall:
    case dsVarCall:
    case dsDirect:
    case dsMember: break;
  }
  if (!AValue) return StoreIntAsValue(Shape, WriteInt);
  StoreChain(*AValue);
}

void TfsDesignator::StoreIntAsValue(TfsDesignatorShape Shape, Integer I) {
  const Variant v(I);
  StoreAs(Shape, &v, 0);
}

void TfsDesignator::StorePending(const Variant* AValue, Integer WriteInt) {
  TObject* found = ResolvePending();
  if (FBuilt == dsObjectMember) return StoreObjectMemberOn(PendingHead(found), AValue, WriteInt);
  StoreBuilt(AValue, WriteInt);
}

void TfsDesignator::StoreBuilt(const Variant* AValue, Integer WriteInt) { StoreAs(FBuilt, AValue, WriteInt); }

Variant* TfsDesignator::TextSlot() {
  Variant* place = nullptr;
  switch (FShape) {
    case dsVariable: return FLinked->TextSlot();
    // An element whose index reads without effects, found again as often as asked.
    case dsArrayElement:
    case dsHeldElement:
      if (FHeadShape == FShape) place = HeadAt<true>();
      break;
    default: break;
  }
  return place && fsIsTextType(place->VType()) ? place : nullptr;
}

bool TfsDesignator::EvaluateIntFallback(TfsDesignatorShape Shape, Integer& I, Variant& V) {
  return EvaluateIntAs(Fallback(Shape), I, V);
}

void TfsDesignator::StoreFallback(TfsDesignatorShape Shape, const Variant* AValue, Integer WriteInt) {
  StoreAs(Fallback(Shape), AValue, WriteInt);
}

TfsDesignatorShape TfsDesignator::Fallback(TfsDesignatorShape Shape) {
  if (!FPendingXML) return dsChain;
  ResolvePending();
  // Rebuilt for another shape: that one, with its own guard; the same shape again has failed
  // its guard already.
  return FBuilt == Shape ? dsChain : FBuilt;
}

Variant TfsDesignator::FetchChain() {
  Variant v;
  Evaluate(false, kNullValue, v, nullptr);
  return v;
}

bool TfsDesignator::EvaluateIntChain(Integer& I, Variant& V) { return Evaluate(false, kNullValue, V, &I); }

void TfsDesignator::StoreChain(const Variant& AValue) {
  if (StoreCharThrough(AValue)) return;
  Variant v;
  Evaluate(true, AValue, v, nullptr);
}

// ---------------------------------------------------------------- places

template <bool Write> inline auto TfsDesignator::HeadAt() -> std::conditional_t<Write, Variant*, const Variant*> {
  using TBase = std::conditional_t<Write, Variant&, const Variant&>;
  switch (FHeadShape) {
    case dsVariable: {
      TfsCustomVariable* v = FHeadVar;
      TfsSlot& s = v->Slot();
      if ((Write && v->ReadOnly()) || s.IntHeld) return nullptr;
      return &s.Value;
    }
    case dsHeldElement: {
      // The index first (it reads without effects), then the element of the array the
      // variable holds.
      const Integer i = IndexValue(FHeadIndex);
      TfsSlot& s = FHeadVar->Slot();
      if (s.IntHeld) return nullptr;
      return ElementAt(static_cast<TBase>(s.Value), i);
    }
    case dsArrayElement: {
      const TfsDesignatorItem* step = FSteps[1];
      const Integer i = IndexValue(FHeadIndex);
      Variant& a = FHeadVar->RawValue();
      if (step->ArgCount() == 1) return ElementAt(static_cast<TBase>(a), i);
      const Integer j = IndexValue(step->Arg(1));
      if constexpr (Write) return a.MutableElementRef(i, j);
      else return static_cast<const Variant&>(a).ElementRef(i, j);
    }
    default: return nullptr;
  }
}

TfsDesignator::TElementAccess TfsDesignator::FetchIn(const Variant& Base, Variant& Value, Integer* Int) {
  // The tail's first step is the holder, for which Base stands: its shape holds for Base while
  // it was built for a value of Base's kind.
  if (!FLateBuilt || Base.VType() != FLateType) return eaNone;
  if (FBuilt == dsHeldElement && FHeadShape == dsHeldElement) {
    const Variant* e = ElementAt(Base, IndexValue(FHeadIndex));
    if (!e) return eaNone;
    return CopyElementOut(*e, Value, Int) ? eaInt : eaValue;
  }
  return FetchInTail(Base, Value, Int);
}

TfsDesignator::TElementAccess TfsDesignator::FetchInTail(const Variant& Base, Variant& Value, Integer* Int) {
  switch (FBuilt) {
    case dsHeldElement: {
      // An index with effects, evaluated once: the value indexed held first (the index may
      // change where Base lies), then the element where it lies, else the helper's answer at
      // that index with the holder (this chain's first step) holding the value, as the chain's.
      if (FIndexRead != irOnce || FIndex2) return eaNone;
      const Variant held = Base;
      const Integer j = IndexValue(FIndex);
      if (const Variant* e = held.ElementRef(j)) return CopyElementOut(*e, Value, Int) ? eaInt : eaValue;
      FHeadVar->StoreValue(held);
      ElementThroughHelper(j, 0, false, kNullValue, Value);
      return eaValue;
    }
    case dsLateTail: {
      if (FHeadShape != dsHeldElement || FIndexRead == irOnce) return eaNone;
      const Variant* e = ElementAt(Base, IndexValue(FHeadIndex));
      if (!e) return eaNone;
      return FLateTail->FetchIn(*e, Value, Int);
    }
    case dsHeldChar:
      Value = TfsStringHelper::CharOf(Base, IndexValue(FIndex));
      return eaValue;
    default: return eaNone;
  }
}

bool TfsDesignator::StoreIn(Variant& Base, const Variant* AValue, Integer WriteInt) {
  if (!FLateBuilt || Base.VType() != FLateType) return false;
  if (FBuilt == dsHeldElement && FHeadShape == dsHeldElement) {
    Variant* e = ElementAt(Base, IndexValue(FHeadIndex));
    if (!e) return false;
    if (AValue) *e = *AValue;
    else e->AssignInteger(WriteInt);
    return true;
  }
  return StoreInTail(Base, AValue, WriteInt);
}

bool TfsDesignator::StoreInTail(Variant& Base, const Variant* AValue, Integer WriteInt) {
  switch (FBuilt) {
    case dsLateTail: {
      if (FHeadShape != dsHeldElement || FIndexRead == irOnce) return false;
      Variant* e = ElementAt(Base, IndexValue(FHeadIndex));
      if (!e) return false;
      return FLateTail->StoreIn(*e, AValue, WriteInt);
    }
    case dsHeldChar: {
      // Outside the text the chain raises as it does.
      const Integer i = IndexValue(FIndex);
      std::size_t start, end;
      if (!VarStrCharRange(Base, i, start, end)) return false;
      TfsStringHelper::PutChar(Base, i, AValue ? *AValue : Variant(WriteInt));
      return true;
    }
    default: return false;
  }
}

template <bool Write> inline auto TfsDesignator::QuickLateElement() -> std::conditional_t<Write, Variant*, const Variant*> {
  // r[k][j]: the head an element of the variable's array, the tail built for the row's kind as
  // an element of it.
  const TfsDesignator* tail = FLateTail.get();
  if (!tail->FLateBuilt || tail->FBuilt != dsHeldElement || tail->FIndexRead != irSlot || tail->FIndex2) return nullptr;
  TfsSlot& held = FHeadVar->Slot();
  const TfsSlot& i = FHeadIndex->Slot();
  const TfsSlot& j = tail->FIndex->Slot();
  if (held.IntHeld || !i.IntHeld || !j.IntHeld) return nullptr;
  if constexpr (Write) {
    Variant* row = held.Value.OwnElementRef(i.Int);
    return row && row->VType() == tail->FLateType ? row->OwnElementRef(j.Int) : nullptr;
  } else {
    const Variant* row = std::as_const(held.Value).ElementRef(i.Int);
    return row && row->VType() == tail->FLateType ? row->ElementRef(j.Int) : nullptr;
  }
}

void TfsDesignator::StoreLate(const Variant* AValue, Integer WriteInt) {
  // Any value, a record's float or text as well as an Integer, into the element where it lies.
  if (FIndexRead == irSlot)
    if (Variant* e = QuickLateElement<true>()) {
      if (AValue) *e = *AValue;
      else e->AssignInteger(WriteInt);
      return;
    }
  StoreLateGeneral(AValue, WriteInt);
}

void TfsDesignator::StoreLateGeneral(const Variant* AValue, Integer WriteInt) {
  // The element (or character) named through every step, written where it lies.
  if (FHeadShape == dsHeldElement) return StoreLateAt(AValue, WriteInt);
  if (Variant* base = HeadAt<true>(); base && FLateTail->StoreIn(*base, AValue, WriteInt)) return;
  StoreLateThroughHolder(AValue, WriteInt);
}

void TfsDesignator::StoreLateThroughHolder(const Variant* AValue, Integer WriteInt) {
  if (const TfsDesignatorShape built = Fallback(dsLateTail); built != dsChain) return StoreAs(built, AValue, WriteInt);
  StoreThroughLateTail(AValue ? *AValue : Variant(WriteInt));
}

void TfsDesignator::StoreLateAt(const Variant* AValue, Integer WriteInt) {
  // While the variable holds no array of Variants nothing is evaluated: the late build may
  // have to be redone.
  TfsSlot& held = FHeadVar->Slot();
  if (!HoldsVariantArray(held)) return StoreLateThroughHolder(AValue, WriteInt);
  // The index once, then the element of the array the variable holds by then.
  const Integer i = IndexValue(FHeadIndex);
  if (HoldsVariantArray(held))
    if (Variant* head = held.Value.MutableElementRef(i); head && FLateTail->StoreIn(*head, AValue, WriteInt)) return;
  // Through the holder: the element read and written back by the array's helper, at the index
  // already evaluated, as the chain's step would.
  Variant value;
  ElementThroughHelper(i, 0, false, kNullValue, value);
  Variant unused;
  if (WriteThroughHolder(value, AValue ? *AValue : Variant(WriteInt))) ElementThroughHelper(i, 0, true, value, unused);
}

bool TfsDesignator::FetchLate(Variant& V, Integer* Int) {
  if (FIndexRead == irSlot)
    if (const Variant* e = QuickLateElement<false>()) return CopyElementOut(*e, V, Int);
  return FetchLateGeneral(V, Int);
}

bool TfsDesignator::FetchLateGeneral(Variant& V, Integer* Int) {
  if (FHeadShape == dsHeldElement) return FetchLateAt(V, Int);
  if (const Variant* base = HeadAt<false>())
    if (const TElementAccess a = FLateTail->FetchIn(*base, V, Int); a != eaNone) return a == eaInt;
  return FetchLateThroughHolder(V, Int);
}

bool TfsDesignator::FetchLateAt(Variant& V, Integer* Int) {
  const TfsSlot& held = FHeadVar->Slot();
  if (!HoldsVariantArray(held)) return FetchLateThroughHolder(V, Int);
  const Integer i = IndexValue(FHeadIndex);
  if (HoldsVariantArray(held))
    if (const Variant* head = std::as_const(held.Value).ElementRef(i)) {
      if (const TElementAccess a = FLateTail->FetchIn(*head, V, Int); a != eaNone) return a == eaInt;
      V = ReadThroughHolder(*head);
      return false;
    }
  Variant value;
  ElementThroughHelper(i, 0, false, kNullValue, value);
  V = ReadThroughHolder(value);
  return false;
}

Variant TfsDesignator::ReadThroughHolder(const Variant& Head) {
  FLateHolder->StoreValue(Head);
  FLateTail->SetResultWanted(FResultWanted);
  return FLateTail->FetchValue();
}

bool TfsDesignator::FetchLateThroughHolder(Variant& V, Integer* Int) {
  // Guarded by its head while its late item holds an array: the shape may have to be built
  // anew first.
  if (const TfsDesignatorShape built = Fallback(dsLateTail); built != dsChain) {
    Integer i;
    if (!EvaluateIntAs(built, Int ? *Int : i, V)) return false;
    if (Int) return true;
    V = Variant(i);
    return false;
  }
  FillLateHolder();
  FLateTail->SetResultWanted(FResultWanted);
  V = FLateTail->FetchValue();
  return false;
}

// ---------------------------------------------------------------- characters

Variant TfsDesignator::FetchChar(TfsDesignatorShape Shape) {
  switch (Shape) {
    case dsTextChar: {
      // Kind 2: the index first, then the character of the variable's text.
      const Integer i = IndexValue(FIndex);
      const Variant& text = FLinked->Slot().Value;
      if (!FLinked->Slot().IntHeld && fsIsTextType(text.VType())) return TfsStringHelper::CharOf(text, i);
      return TfsStringHelper::CharOf(Variant(VarToStr(FLinked->FetchValue())), i);
    }
    case dsHeldChar: {
      const TfsSlot& held = FHeadVar->Slot();
      if (held.IntHeld || !fsIsTextType(held.Value.VType())) return FetchAs(Fallback(Shape));
      // As the chain reads them: the text first (shared, not copied), then the index.
      const Variant text = held.Value;
      return TfsStringHelper::CharOf(text, IndexValue(FIndex));
    }
    default: {
      assert(Shape == dsPlaceChar);
      const Variant* place = HeadAt<false>();
      if (!place || !fsIsTextType(place->VType())) return FetchChain();
      const Variant text = *place;
      return TfsStringHelper::CharOf(text, IndexValue(FIndex));
    }
  }
}

void TfsDesignator::StoreChar(TfsDesignatorShape Shape, const Variant& AValue) {
  switch (Shape) {
    case dsTextChar: {
      // Kind 2: the index first; the character replaced where the variable keeps its text.
      const Integer i = IndexValue(FIndex);
      TfsSlot& s = FLinked->Slot();
      if (fsIsExactly<TfsStringVariable>(FLinked) && !s.IntHeld && fsIsTextType(s.Value.VType())) {
        TfsStringHelper::PutChar(s.Value, i, AValue);
        return;
      }
      Variant text = FLinked->FetchValue();
      TfsStringHelper::PutChar(text, i, AValue);
      FLinked->StoreValue(text);
      return;
    }
    case dsHeldChar: {
      TfsCustomVariable* var = FHeadVar;
      TfsSlot& s = var->Slot();
      if (var->ReadOnly() || s.IntHeld || !fsIsTextType(s.Value.VType())) return StoreAs(Fallback(Shape), &AValue, 0);
      // The index reads without effects: the text is still there.
      TfsStringHelper::PutChar(s.Value, IndexValue(FIndex), AValue);
      return;
    }
    default: {
      assert(Shape == dsPlaceChar);
      if (Variant* place = HeadAt<true>(); place && fsIsTextType(place->VType())) {
        TfsStringHelper::PutChar(*place, IndexValue(FIndex), AValue);
        return;
      }
      StoreChain(AValue);
    }
  }
}

// ---------------------------------------------------------------- elements


namespace {

// Element (I) or (I, J) of A, an array of variants, where it lies: (I, J) of a two-dimensional
// one, or J of the one-dimensional array that element I of a one-dimensional one holds. nullptr
// for any other shape and outside the bounds.
// Element I of A, a one-dimensional array of any element type, where it lies: writable (the
// array copied first while another variant shares it, Type its element type) or not.
inline Variant* ItemAt(Variant& A, Integer I, TVarType& Type) { return A.MutableItemRef(I, Type); }
inline const Variant* ItemAt(const Variant& A, Integer I, TVarType&) { return A.ItemRef(I); }

// Element (I) or (I, J) of A where it lies: I of a one-dimensional array of any element type,
// (I, J) of a two-dimensional array of variants, or J of the one-dimensional array (of any
// element type) that element I of a one-dimensional array of variants holds. Type: the
// element's type, which a write converts to. nullptr for any other shape and outside the bounds.
template <class TArray>
auto HeldElementAt(TArray& A, bool Two, Integer I, Integer J, TVarType& Type) -> decltype(ElementAt(A, I)) {
  Type = varVariant;
  if (!Two) return ItemAt(A, I, Type);
  // A one-dimensional array's element first (ElementRef finds none in an array of two).
  if (auto* row = ElementAt(A, I)) return ItemAt(*row, J, Type);
  if constexpr (std::is_const_v<TArray>) return A.ElementRef(I, J);
  else return A.MutableElementRef(I, J);
}

// An array held in a slot, whose elements dsHeldElement's general ways find in place where
// they can (HeldElementAt) and through the array helper where they cannot.
inline bool HoldsArray(const TfsSlot& Held) { return !Held.IntHeld && (Held.Value.VType() & varArray) != 0; }

}  // namespace

TfsDesignator::TElementAccess TfsDesignator::ReadHeldElement(Variant& Value, Integer* Int) {
  const TfsSlot& held = FHeadVar->Slot();
  if (!HoldsArray(held)) return eaNone;
  // As the chain: the indexes evaluated and converted to Integers as the helper converts them
  // (Value holds each meanwhile), then the element of the array the variable holds by then.
  Integer i, j = 0;
  if (!FIndex->FetchInt(i, Value)) i = Value.AsInteger();
  if (FIndex2 && !FIndex2->FetchInt(j, Value)) j = Value.AsInteger();
  // Still an array: HeldElementAt finds no element of any other shape, nor outside the bounds.
  TVarType type;
  if (HoldsArray(held))
    if (const Variant* e = HeldElementAt(held.Value, FIndex2 != nullptr, i, j, type))
      return CopyElementOut(*e, Value, Int) ? eaInt : eaValue;
  ElementThroughHelper(i, j, false, kNullValue, Value);
  return eaValue;
}

bool TfsDesignator::WriteHeldElement(const Variant* AValue, Integer WriteInt) {
  TfsSlot& held = FHeadVar->Slot();
  if (!HoldsArray(held)) return false;
  const Integer i = IndexValue(FIndex), j = FIndex2 ? IndexValue(FIndex2) : 0;
  // Written where it lies: the array is copied first only while another variant shares it.
  TVarType type;
  if (HoldsArray(held))
    if (Variant* e = HeldElementAt(held.Value, FIndex2 != nullptr, i, j, type)) {
      PutHeldElement(*e, type, AValue, WriteInt);
      return true;
    }
  Variant unused;
  ElementThroughHelper(i, j, true, AValue ? *AValue : Variant(WriteInt), unused);
  return true;
}

template <bool Write>
inline auto TfsDesignator::QuickHeldElement(TVarType& Type) -> std::conditional_t<Write, Variant*, const Variant*> {
  // v[i] of a one-dimensional array of any element type, or v[i][j] (C++Script's r[k][j],
  // written r[k, j]) through a row held in an array of variants.
  TfsSlot& held = FHeadVar->Slot();
  const TfsSlot& i = FIndex->Slot();
  if (held.IntHeld || !i.IntHeld) return nullptr;
  if (!FIndex2) {
    if constexpr (Write) return held.Value.OwnItemRef(i.Int, Type);
    else return std::as_const(held.Value).ItemRef(i.Int);
  }
  std::conditional_t<Write, Variant*, const Variant*> e;
  if constexpr (Write) e = held.Value.OwnElementRef(i.Int);
  else e = std::as_const(held.Value).ElementRef(i.Int);
  if (!e) return nullptr;
  const TfsSlot& j = FIndex2->Slot();
  if (!j.IntHeld) return nullptr;
  if constexpr (Write) return e->OwnItemRef(j.Int, Type);
  else return e->ItemRef(j.Int);
}

template <bool Write>
inline auto TfsDesignator::QuickArrayElement(Variant& Room) -> std::conditional_t<Write, Variant*, const Variant*> {
  // a[i]: the index a plain Integer in its slot, or worked out here when it reads without
  // effects (the general way reads it again), and the array one of Variants no other holds
  // (a write).
  if (!FIndex || FIndex2) return nullptr;
  const TfsSlot& index = FIndex->Slot();
  Integer i = index.Int;
  if (!index.IntHeld && (FHeadShape != dsArrayElement || !FIndex->FetchInt(i, Room))) return nullptr;
  TfsSlot& held = FLinked->Slot();
  if (held.IntHeld) return nullptr;
  if constexpr (Write) return held.Value.OwnElementRef(i);
  else return std::as_const(held.Value).ElementRef(i);
}

inline bool TfsDesignator::SameElementAs(const TfsDesignator& Other) const {
  if (FShape != Other.FShape || FHeadVar != Other.FHeadVar || FIndexRead != irSlot || Other.FIndexRead != irSlot)
    return false;
  auto same = [](const TfsCustomVariable* A, const TfsCustomVariable* B) {
    if (A == B) return true;
    if (!A || !B) return false;
    const TfsSlot &a = A->Slot(), &b = B->Slot();
    return a.IntHeld && b.IntHeld && a.Int == b.Int;
  };
  if (FShape == dsHeldElement) return same(FIndex, Other.FIndex) && same(FIndex2, Other.FIndex2);
  if (FShape != dsLateTail || FHeadShape != dsHeldElement || Other.FHeadShape != dsHeldElement) return false;
  // The rows' elements: each tail one index from a slot.
  const TfsDesignator *a = FLateTail.get(), *b = Other.FLateTail.get();
  return same(FHeadIndex, Other.FHeadIndex) && a->FIndexRead == irSlot && b->FIndexRead == irSlot && !a->FIndex2 &&
         !b->FIndex2 && a->FIndex && b->FIndex && same(a->FIndex, b->FIndex);
}

Variant* TfsDesignator::ElementToChange(const TfsDesignator& Read, TVarType& Type) {
  if (!SameElementAs(Read)) return nullptr;
  if (FShape == dsHeldElement) return QuickHeldElement<true>(Type);
  // A row's element takes what is written as it is (StoreLate).
  Type = varVariant;
  return QuickLateElement<true>();
}

bool TfsDesignator::ChangeElementBy(const TfsDesignator& Read, TfsCustomVariable* By, bool BySlot, bool Minus) {
  // The read names the element the write changes: the element found once, shared by neither.
  TVarType type;
  Variant* e = ElementToChange(Read, type);
  if (!e) return false;
  // e from its slot where it keeps its value there (a variable, a constant), else evaluated.
  Integer b = 0;
  Variant room;
  const TfsSlot& held = By->Slot();
  const bool whole = held.IntHeld ? (b = held.Int, true) : !BySlot && By->FetchInt(b, room);
  const Variant& bv = BySlot ? held.Value : room;
  const TVarType et = e->VType();
  Int64 a;
  if (whole && et == varInteger && e->GetWholeInt(a)) {
    // Two plain Integers: an Integer while it fits, else an Int64 (VariantIntArith's rule), put
    // in as the write puts it (StoreItemInt's rule); an array of any other type converts on the
    // assignment's way.
    const Int64 r = Minus ? a - b : a + b;
    if (r >= INT32_MIN && r <= INT32_MAX) {
      if (type == varVariant || type == varInteger) e->AssignInteger(static_cast<Integer>(r));
      else if (type == varDouble) e->AssignDouble(static_cast<double>(r));
      else return false;
    } else if (type == varVariant) {
      e->AssignInt64(r);
    } else {
      return false;
    }
    return true;
  }
  // A Double with a Double or a plain Integer, either side: a Double, as the float rule gives it.
  double x, y;
  const bool floatX = e->GetDouble(x), floatY = !whole && bv.GetDouble(y);
  if (!floatX) {
    if (et != varInteger || !e->GetWholeInt(a)) return false;
    x = static_cast<double>(a);
  }
  if (!floatY) {
    if (!whole) return false;
    y = b;
  }
  if (!floatX && !floatY) return false;
  const double r = Minus ? x - y : x + y;
  // An overflow raises on the assignment's way.
  if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return false;
  if (type != varVariant && type != varDouble) return false;
  e->AssignDouble(r);
  return true;
}

bool TfsDesignator::FetchHeld(Integer& I, Variant& V) {
  TVarType type;
  if (FIndexRead == irSlot)
    if (const Variant* e = QuickHeldElement<false>(type)) return CopyElementOut(*e, V, &I);
  return FetchHeldGeneral(I, V);
}

bool TfsDesignator::FetchHeldGeneral(Integer& I, Variant& V) {
  if (const TElementAccess a = ReadHeldElement(V, &I); a != eaNone) return a == eaInt;
  return EvaluateIntFallback(dsHeldElement, I, V);
}

void TfsDesignator::StoreHeld(const Variant* AValue, Integer WriteInt) {
  TVarType type;
  if (FIndexRead == irSlot)
    if (Variant* e = QuickHeldElement<true>(type)) {
      PutHeldElement(*e, type, AValue, WriteInt);
      return;
    }
  StoreHeldGeneral(AValue, WriteInt);
}

void TfsDesignator::StoreHeldGeneral(const Variant* AValue, Integer WriteInt) {
  if (WriteHeldElement(AValue, WriteInt)) return;
  StoreFallback(dsHeldElement, AValue, WriteInt);
}

void TfsDesignator::ElementThroughHelper(Integer Index, Integer Index2, bool Write, const Variant& AValue, Variant& Value) {
  // Outside the bounds, an array of other dimensions, an element that is no such array, or no
  // such array any longer: the helper answers with the indexes given, as the chain's last step
  // would.
  TfsDesignatorItem* step = FSteps[1];
  TfsCustomHelper* h = step->RefHelper;
  const int given = FIndex2 ? 2 : 1;
  h->Params(0)->StoreInt(Index);
  if (FIndex2) h->Params(1)->StoreInt(Index2);
  for (int k = given; k < step->ArgCount() && k < h->ParamCount(); ++k)
    h->Params(k)->StoreValue(step->Arg(k)->Root()->FetchValue());
  h->SetPrecedingItem(FSteps[0]->Ref());
  h->ReleasePrecedingValue();
  static_cast<TfsArrayHelper*>(h)->SetGivenIndexes(given);
  if (Write) h->StoreValue(AValue);
  else Value = h->FetchValue();
}

namespace {

// A declared array that holds Variants in Dims dimensions: its elements are found in place at
// indexes converted as its helper converts them.
bool HoldsVariants(const Variant& A, int Dims) {
  return A.VType() == (varArray | varVariant) && VarArrayDimCount(A) == Dims;
}

}  // namespace

bool TfsDesignator::TwoIndexes(Integer& I, Integer& J, Variant (&Indexes)[2]) {
  const bool first = FIndexItem->Arg(0)->Root()->FetchInt(I, Indexes[0]);
  const bool second = FIndex2->FetchInt(J, Indexes[1]);
  if (first && second) return true;
  // Values a computation gave (Variants, floats), converted in order as the helper would.
  if (HoldsVariants(FLinked->RawValue(), 2)) {
    if (!first) I = Indexes[0].AsInteger();
    if (!second) J = Indexes[1].AsInteger();
    return true;
  }
  if (first) Indexes[0] = Variant(I);
  if (second) Indexes[1] = Variant(J);
  return false;
}

bool TfsDesignator::OneIndex(Integer& I, Variant& Index) {
  if (FIndex->FetchInt(I, Index)) return true;
  if (!HoldsVariants(FLinked->RawValue(), 1)) return false;
  I = Index.AsInteger();
  return true;
}

bool TfsDesignator::FetchElement(Integer& I, Variant& V) {
  if (FIndex2) {
    Integer i, j;
    Variant indexes[2];
    if (TwoIndexes(i, j, indexes)) {
      if (const Variant* e = FLinked->RawValue().ElementRef(i, j)) return CopyElementOut(*e, V, &I);
      indexes[0] = Variant(i);
      indexes[1] = Variant(j);
    }
    V = AccessArrayWith(false, kNullValue, indexes, 2);
    return false;
  }
  if (!FIndex) {
    V = AccessArrayFrom(false, kNullValue, FIndexItem->ArgCount() > 0 ? FIndexItem->Arg(0)->FetchValue() : Variant());
    return false;
  }
  Integer i;
  Variant index;
  if (!OneIndex(i, index)) {
    V = AccessArrayFrom(false, kNullValue, index);
    return false;
  }
  if (const Variant* e = FLinked->RawValue().ElementRef(i)) return CopyElementOut(*e, V, &I);
  V = AccessArrayFrom(false, kNullValue, Variant(i));
  return false;
}

void TfsDesignator::StoreElement(const Variant* AValue, Integer WriteInt) {
  auto put = [AValue, WriteInt](Variant* E) {
    if (AValue) *E = *AValue;
    else E->AssignInteger(WriteInt);
  };
  const auto value = [AValue, WriteInt] { return AValue ? *AValue : Variant(WriteInt); };
  if (FIndex2) {
    Integer i, j;
    Variant indexes[2];
    if (TwoIndexes(i, j, indexes)) {
      if (Variant* e = FLinked->RawValue().MutableElementRef(i, j)) return put(e);
      indexes[0] = Variant(i);
      indexes[1] = Variant(j);
    }
    AccessArrayWith(true, value(), indexes, 2);
    return;
  }
  if (!FIndex) {
    AccessArrayFrom(true, value(), FIndexItem->ArgCount() > 0 ? FIndexItem->Arg(0)->FetchValue() : Variant());
    return;
  }
  Integer i;
  Variant index;
  if (!OneIndex(i, index)) {
    AccessArrayFrom(true, value(), index);
    return;
  }
  if (Variant* e = FLinked->RawValue().MutableElementRef(i)) return put(e);
  AccessArrayFrom(true, value(), Variant(i));
}

Variant TfsDesignator::AccessArrayFrom(bool Write, const Variant& AValue, const Variant& First) {
  int n = FIndexItem->ArgCount();
  Variant indexes[3];
  assert(n <= 3);
  // All indexes first: an index may itself use the same helper.
  if (n > 0) indexes[0] = First;
  for (int k = 1; k < n && k < 3; ++k) indexes[k] = FIndexItem->Arg(k)->FetchValue();
  return AccessArrayWith(Write, AValue, indexes, std::min(n, 3));
}

Variant TfsDesignator::AccessArrayWith(bool Write, const Variant& AValue, const Variant* Indexes, int Count) {
  for (int k = 0; k < Count && k < FHelper->ParamCount(); ++k) FHelper->Params(k)->StoreValue(Indexes[k]);
  FHelper->SetGivenIndexes(Count);
  FHelper->SetPrecedingItem(FLinked);
  FHelper->SetCallerScript(FScript);
  if (Write) {
    FHelper->StoreValue(AValue);
    return Variant();
  }
  return FHelper->FetchValue();
}

// ---------------------------------------------------------------- the general chain

namespace {

// Values kept on the stack for up to Inline entries (kept small: a call's frame stays on the
// stack while its arguments are evaluated, which may recurse), in a block beyond; only the
// entries in use are constructed.
class TValueList {
public:
  TValueList(const TValueList&) = delete;
  TValueList& operator=(const TValueList&) = delete;
  // The next entry, empty.
  TfsSlot& Add() {
    assert(FMade < FCapacity);
    TfsSlot* v = new (&FValues[FMade]) TfsSlot();
    ++FMade;
    return *v;
  }
  int Count() const { return FMade; }
  TfsSlot& operator[](int Index) { return FValues[Index]; }

protected:
  TValueList(TfsSlot* Room, int Inline, int Count) : FValues(Room), FCapacity(Inline) {
    if (Count > Inline) {
      FValues = static_cast<TfsSlot*>(fsTakeBlock(static_cast<std::size_t>(Count) * sizeof(TfsSlot)));
      FCapacity = Count;
      FBlock = true;
    }
  }
  ~TValueList() {
    for (int k = 0; k < FMade; ++k) FValues[k].~TfsSlot();
    if (FBlock) fsGiveBlock(FValues, static_cast<std::size_t>(FCapacity) * sizeof(TfsSlot));
  }

private:
  TfsSlot* FValues;
  int FCapacity;
  int FMade = 0;
  bool FBlock = false;
};

template <int Inline> class TValueRoom final : public TValueList {
public:
  explicit TValueRoom(int Count) : TValueList(reinterpret_cast<TfsSlot*>(FRoom), Inline, Count) {}

private:
  alignas(TfsSlot) unsigned char FRoom[Inline * sizeof(TfsSlot)];
};

// A step's arguments: one in its frame, the common case (a property's index, a method's one
// argument).
using TStepArgs = TValueRoom<1>;
// A plain call's arguments not all read from slots: two in its frame.
using TPlainArgs = TValueRoom<2>;

// Var parameters' values after a call, for writing back through the arguments: read while the
// call's frame is still there, into the entries that held the arguments (stored by then).
[[gnu::noinline]] void TakeVarParams(TfsDesignatorItem* Item, TValueList& Args) {
  TfsCustomVariable* t = Item->Ref();
  for (int k = 0; k < Args.Count(); ++k)
    if (t->Params(k)->VarParam()) {
      Args[k].IntHeld = false;
      Args[k].Value = t->Params(k)->FetchValue();
    }
}

// Once the call's frame has gone, so that a var argument naming a local of the calling
// procedure writes into the call that goes on.
[[gnu::noinline]] void WriteBackVarParams(TfsDesignatorItem* Item, TValueList& Values) {
  TfsCustomVariable* t = Item->Ref();
  for (int k = 0; k < Values.Count(); ++k)
    if (t->Params(k)->VarParam()) Item->Arg(k)->StoreValue(Values[k].Value);
}

// The values are the step's own, read by nothing after: a plain parameter takes its value over
// (a text changes hands without counting a share and letting it go again).
void StoreArgs(TfsCustomVariable* Target, TValueList& Args) {
  for (int k = 0; k < Args.Count(); ++k) {
    TfsParamItem* p = Target->Params(k);
    if (Args[k].IntHeld) p->StoreInt(Args[k].Int);
    else if (fsIsExactly<TfsParamItem>(p)) p->StoreMoved(std::move(Args[k].Value));
    else p->StoreValue(Args[k].Value);
  }
}

// A macro's argument: its source text.
[[gnu::noinline]] void MacroArgs(TfsDesignatorItem* Item, int Count, TValueList& List) {
  for (int k = 0; k < Count; ++k) List.Add().Value = Variant(String(Item->Arg(k)->Source()));
}

// A step's arguments, every one evaluated before any is stored: an argument may call the target.
inline int StepArgs(TfsCustomVariable* Target, TfsDesignatorItem* Item, TValueList& List) {
  const int args = std::min(Target->ParamCount(), Item->ArgCount());
  if (args > 0 && Target->Macro()) [[unlikely]] {
    MacroArgs(Item, args, List);
    return args;
  }
  for (int k = 0; k < args; ++k) {
    TfsSlot& a = List.Add();
    a.IntHeld = Item->Arg(k)->Root()->FetchInt(a.Int, a.Value);
  }
  return args;
}

// One step of a chain that calls a script procedure: the arguments evaluated, then stored in
// the call's frame, then the procedure called (or its value stored, Write); var parameters'
// values are written back through their arguments after. A step of its own, as small as it
// can be: a recursion through a chain keeps one of these per level.
[[gnu::noinline]] bool EvaluateProcStep(TfsProcVariable* Proc, bool Wanted, TfsDesignatorItem* Item, bool Write,
                                        const Variant& AValue, Variant& Value, Integer* Int) {
  TStepArgs list(Item->ArgCount());
  StepArgs(Proc, Item, list);
  bool intValue = false;
  {
    // The call's frame comes after the arguments, which read the calling call's locals.
    TfsProcFrame frame(Proc);
    StoreArgs(Proc, list);
    if (Write) {
      Proc->StoreValue(AValue);
    } else {
      Proc->SetResultWanted(Wanted);
      if (Int) intValue = Proc->CallInt(*Int, Value, frame.Pushed());
      else Value = Proc->CallValue(frame.Pushed());
    }
    if (Item->HasVarParams) TakeVarParams(Item, list);
  }
  if (Item->HasVarParams) WriteBackVarParams(Item, list);
  return intValue;
}

// Any other step: the arguments evaluated, then stored, then the target fetched or stored
// (Write); var parameters' values are written back through their arguments after.
[[gnu::noinline]] bool EvaluateStep(TfsScript* Script, bool Wanted, TfsDesignatorItem* Item, bool Write,
                                    const Variant& AValue, TfsCustomVariable* Preceding, Variant& Value, Integer* Int) {
  TfsCustomVariable* t = Item->Ref();
  TStepArgs list(Item->ArgCount());
  StepArgs(t, Item, list);
  StoreArgs(t, list);
  TfsCustomHelper* h = Item->RefHelper;
  if (h) {
    h->SetPrecedingItem(Preceding);
    // Handed over: the step's own value replaces it, and after a write nothing reads it.
    h->SetPrecedingValue(std::move(Value));
    h->SetCallerScript(Script);
    h->SetCallSiteData(&Item->HostData);
    if (const int given = Item->GivenIndexes) static_cast<TfsArrayHelper*>(h)->SetGivenIndexes(given);
  }
  bool intValue = false;
  {
    // The call site is this call's only: a later call from elsewhere (the host's own) has
    // none. Nor does the chain's value outlast the step: a Variant array kept there would make
    // the next write into the variable's array copy every element first.
    TScopeExit noSite([h] {
      if (h) {
        h->SetCallSiteData(nullptr);
        h->ReleasePrecedingValue();
      }
    });
    if (Write) {
      t->StoreValue(AValue);
    } else {
      t->SetResultWanted(Wanted);
      if (Int) intValue = t->FetchInt(*Int, Value);
      else Value = t->FetchValue();
    }
    if (Item->HasVarParams) TakeVarParams(Item, list);
  }
  if (Item->HasVarParams) WriteBackVarParams(Item, list);
  return intValue;
}

// A slot step (skSlot): read where it lies, as its variable's FetchInt (Int) or FetchValue answers
// it; written (a chain cut short to end at it) as any other step. Called as EvaluateStep is, so
// that the chain's walk, which a recursion through a step's arguments keeps once per level,
// keeps its frame.
[[gnu::noinline]] bool EvaluateSlotStep(TfsScript* Script, bool Wanted, TfsDesignatorItem* Item, bool Write,
                                        const Variant& AValue, TfsCustomVariable* Preceding, Variant& Value, Integer* Int) {
  if (Write) return EvaluateStep(Script, Wanted, Item, Write, AValue, Preceding, Value, Int);
  const TfsSlot& s = Item->Ref()->Slot();
  if (!s.IntHeld) {
    Value = s.Value;
    return false;
  }
  if (Int) {
    *Int = s.Int;
    return true;
  }
  Value.AssignInteger(s.Int);
  return false;
}

[[gnu::noinline]] void StoreEvaluatedArgs(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult);

// The one argument of such a call (Id(F(n - 1))): its value in this frame alone.
[[gnu::noinline]] void StoreEvaluatedArg(TfsProcVariable* Proc, TfsCustomVariable* Root, bool WantResult) {
  TfsSlot a;
  a.IntHeld = Root->FetchInt(a.Int, a.Value);
  Proc->SetResultWanted(WantResult);
  TfsParamItem* p = Proc->Params(0);
  if (a.IntHeld) p->TfsParamItem::StoreInt(a.Int);
  else p->StoreMoved(std::move(a.Value));
}

// A plain parameter takes what a slot holds, as StoreInt or StoreValue would store it.
inline void StoreFromSlot(TfsParamItem* Param, const TfsSlot& Held) {
  if (Held.IntHeld) Param->TfsParamItem::StoreInt(Held.Int);
  else Param->StoreCopied(Held.Value);
}

// Arguments read from slots, each shared from its slot into its parameter's at once.
[[gnu::noinline]] void StoreSlotArgs(TfsProcVariable* Proc, TfsCustomVariable* const* Roots, int Count, bool WantResult) {
  for (int k = 0; k < Count; ++k) StoreFromSlot(Proc->Params(k), Roots[k]->Slot());
  Proc->SetResultWanted(WantResult);
}

// The arguments of a plain call that runs in the locals' own slots, into its parameters, each
// way out of line (the call's frame stays small).
// Every argument is evaluated before any is stored: an argument may call the procedure, which
// then runs there too and is over before this call stores anything. Arguments read from
// slots do nothing else: each is shared from its slot into its parameter's, none held between.
[[gnu::always_inline]] inline void StorePlainArgs(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult) {
  const int count = Item->PlainArgCount;
  TfsCustomVariable* const* roots = Item->ArgRoots.get();
  if (Item->SlotArgs) StoreSlotArgs(Proc, roots, count, WantResult);
  else StoreEvaluatedArgs(Proc, Item, WantResult);
}

// The arguments of a plain call that are not all read from slots: evaluated into a list of
// their own first, out of line, so that the call runs without the list's frame.
void StoreEvaluatedArgs(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult) {
  const int count = Item->PlainArgCount;
  TfsCustomVariable* const* roots = Item->ArgRoots.get();
  if (count == 1) return StoreEvaluatedArg(Proc, roots[0], WantResult);
  TPlainArgs args(count);
  for (int k = 0; k < count; ++k) {
    TfsSlot& a = args.Add();
    a.IntHeld = roots[k]->FetchInt(a.Int, a.Value);
  }
  Proc->SetResultWanted(WantResult);
  // Into the procedure's plain parameters, so no store needs a virtual call.
  for (int k = 0; k < count; ++k) {
    TfsParamItem* p = Proc->Params(k);
    if (args[k].IntHeld) p->TfsParamItem::StoreInt(args[k].Int);
    else p->StoreMoved(std::move(args[k].Value));
  }
}

// A plain call of a procedure that runs already: into a frame of its own.
[[gnu::noinline]] bool CallPlainFramed(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult, Variant& Value,
                                       Integer* Int) {
  const int count = Item->PlainArgCount;
  if (Int) return Proc->CallFramed(Item->ArgRoots.get(), count, WantResult, *Int, Value);
  Integer i;
  if (Proc->CallFramed(Item->ArgRoots.get(), count, WantResult, i, Value)) Value.AssignInteger(i);
  return false;
}

[[gnu::noinline]] bool CallPlainValue(TfsProcVariable* Proc, Variant& Value) {
  Value = Proc->CallValue(false);
  return false;
}

// Small, each way out of line: a recursion through the arguments of nested calls (F(F(G(n))))
// keeps this frame once per call.
bool CallPlain(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult, Variant& Value, Integer* Int) {
  if (Proc->Executing()) return CallPlainFramed(Proc, Item, WantResult, Value, Int);
  StorePlainArgs(Proc, Item, WantResult);
  if (Int) return Proc->CallInt(*Int, Value, false);
  return CallPlainValue(Proc, Value);
}

}  // namespace

bool TfsDesignator::CallObjectMethod(const Variant* Written, Variant& V) {
  TfsDesignatorItem* step = FSteps[1];
  auto* m = static_cast<TfsMethodHelper*>(step->RefHelper);
  // The head's value first, as the general chain reads it before the step's arguments.
  const TfsSlot& head = FHeadVar->Slot();
  const bool intHead = head.IntHeld;
  const Integer headInt = head.Int;
  if (!intHead) V = head.Value;
  {
    // Every argument evaluated before any is stored: an argument may call the same member.
    TStepArgs list(step->ArgCount());
    StepArgs(m, step, list);
    StoreArgs(m, list);
  }
  m->SetPrecedingItem(FHeadVar);
  if (intHead) m->SetPrecedingInt(headInt);
  else m->SetPrecedingValue(std::move(V));
  m->SetCallerScript(FScript);
  m->SetCallSiteData(&step->HostData);
  {
    // The call site is this call's only, and the object's value does not outlast the call.
    TScopeExit noSite([m] {
      m->SetCallSiteData(nullptr);
      m->ReleasePrecedingValue();
    });
    TObject* instance = intHead ? ObjectOf(headInt) : m->PrecedingValueInstance();
    if (Written) {
      m->StoreOn(instance, *Written);
    } else {
      m->SetResultWanted(FResultWanted);
      V = m->CallOn(instance);
    }
  }
  // Var parameters' values written back through their arguments once the call is over.
  if (step->HasVarParams)
    for (int k = 0; k < step->ArgCount(); ++k)
      if (m->Params(k)->VarParam()) step->Arg(k)->StoreValue(m->Params(k)->FetchValue());
  return false;
}

void TfsDesignator::PerformVarCall() {
  // Not running already (PerformCall took that way): the arguments into the parameters where
  // they are, every one read first, as a plain call stores them; the body run in the locals' own
  // slots; then each var parameter's value written back through its argument, in order, a
  // plain variable's straight into it.
  TfsProcVariable* proc = FSingleProc;
  TfsDesignatorItem* first = FSteps[0];
  StorePlainArgs(proc, first, false);
  proc->CallValue(false);
  TfsCustomVariable* const* roots = first->ArgRoots.get();
  for (int k = 0; k < FSingleArgCount; ++k) {
    TfsCustomVariable* to = FVarTargets[k];
    if (!to) continue;
    if (roots[k]->IsKind(fsvkVariable | fsvkParam)) to = roots[k];
    const TfsSlot& held = proc->Params(k)->Slot();
    if (held.IntHeld) to->StoreInt(held.Int);
    else to->StoreValue(held.Value);
  }
}

bool TfsDesignator::Evaluate(bool Write, const Variant& AValue, Variant& Value, Integer* Int) {
  Value = kNullValue;
  bool intValue = false;
  TfsCustomVariable* preceding = nullptr;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    TfsDesignatorItem* item = FSteps[i];
    const bool last = i == count - 1;
    Integer* want = last ? Int : nullptr;
    const bool wanted = !(last && !FResultWanted);
    switch (item->Step) {
      case skDesignator: {
        TfsDesignator* d = item->RefDesignator;
        if (want) intValue = d->FetchInt(*want, Value);
        else Value = d->FetchValue();
        break;
      }
      case skPlainCall:
        if (!(Write && last)) {
          intValue = CallPlain(item->RefProc, item, wanted, Value, want);
          break;
        }
        [[fallthrough]];
      case skProcCall:
        intValue = EvaluateProcStep(item->RefProc, wanted, item, Write && last, AValue, Value, want);
        break;
      case skSlot:
        intValue = EvaluateSlotStep(FScript, wanted, item, Write && last, AValue, preceding, Value, want);
        break;
      case skMember:
        intValue = EvaluateStep(FScript, wanted, item, Write && last, AValue, preceding, Value, want);
        break;
    }
    preceding = item->Ref();
  }
  return intValue;
}

// ---------------------------------------------------------------- late binding

void TfsDesignator::FillLateHolder() {
  // The steps before the tail always deliver their value, whatever the whole chain is for.
  TRestore<bool> wanted(FResultWanted, true);
  Variant v;
  Evaluate(false, kNullValue, v, nullptr);
  FLateHolder->StoreValue(v);
}

namespace {

// A chain's last step that a value read through it can be written back through: an element of
// an array, a property, an index property.
bool WritesBack(const TfsDesignatorItem* Step) {
  const TfsCustomHelper* h = Step->RefHelper;
  if (!h) return false;
  if (h->IsKind(fsvkArrayHelper) || fsIsExactly<TfsPropertyHelper>(h)) return true;
  return fsIsExactly<TfsMethodHelper>(h) && static_cast<const TfsMethodHelper*>(h)->IndexMethod() &&
         Step->Indexed;
}

// The helper's arguments, at most this many kept for a write back.
constexpr int kMaxKeptArgs = 8;

}  // namespace

template <class F> bool TfsDesignator::ChangeThrough(int Steps, F Change) {
  TfsDesignatorItem* last = FSteps[Steps - 1];
  TfsCustomHelper* h = last->RefHelper;
  const int count = std::min(h ? h->ParamCount() : 0, last->ArgCount());
  if (!WritesBack(last) || count > kMaxKeptArgs) return false;
  // The steps before it give the value it reads from, always delivered.
  Variant preceding;
  {
    TRestore<bool> wanted(FResultWanted, true);
    // The step itself, and a character's after it.
    const int dropped = Count() - Steps + 1;
    assert(dropped >= 1 && dropped <= 2);
    TfsDesignatorItem* after[2] = {};
    for (int k = dropped - 1; k >= 0; --k) {
      after[k] = FSteps.back();
      FSteps.pop_back();
    }
    TScopeExit back([this, &after, dropped] {
      for (int k = 0; k < dropped; ++k) FSteps.push_back(after[k]);
    });
    Evaluate(false, kNullValue, preceding, nullptr);
  }
  TfsCustomVariable* precedingItem = Steps > 1 ? FSteps[Steps - 2]->Ref() : nullptr;
  Variant args[kMaxKeptArgs];
  for (int k = 0; k < count; ++k) args[k] = last->Arg(k)->FetchValue();
  // Each use of the helper as the chain's step uses it: its arguments, what precedes it, the
  // call site; the chain's value is not kept past it.
  auto through = [&](auto Use) {
    for (int k = 0; k < count; ++k) h->Params(k)->StoreValue(args[k]);
    h->SetPrecedingItem(precedingItem);
    h->SetPrecedingValue(preceding);
    h->SetCallerScript(FScript);
    h->SetCallSiteData(&last->HostData);
    if (last->GivenIndexes) static_cast<TfsArrayHelper*>(h)->SetGivenIndexes(last->GivenIndexes);
    TScopeExit done([h] {
      h->SetCallSiteData(nullptr);
      h->ReleasePrecedingValue();
    });
    Use();
  };
  Variant value;
  through([&] { value = h->FetchValue(); });
  if (Change(value)) through([&] { h->StoreValue(value); });
  return true;
}

void TfsDesignator::StoreThroughLateTail(const Variant& AValue) {
  // A value the chain reads through an element, a property or an index property (v[i], o.Prop,
  // o.Items[i]), indexed further by the tail (v[i][j] := x, o.Prop[j] := x): read into the
  // holder, written there by the tail, and written back where it was read. Any other chain
  // writes into what its value is (an object's member, a function's result).
  if (ChangeThrough(Count(), [&](Variant& Value) { return WriteThroughHolder(Value, AValue); })) return;
  FillLateHolder();
  FLateTail->StoreValue(AValue);
}

bool TfsDesignator::WriteThroughHolder(Variant& Value, const Variant& AValue) {
  FLateHolder->StoreValue(Value);
  Value.AssignNull();
  FLateTail->StoreValue(AValue);
  // Only a tail that indexed the value (an element of the array it is, a character of its
  // text) changed the holder's copy, which goes back.
  const TfsDesignatorItem* tailStep = FLateTail->Count() > 1 ? FLateTail->Items(1) : nullptr;
  TfsCustomHelper* indexed = tailStep ? tailStep->RefHelper : nullptr;
  if (!indexed || !(indexed->IsKind(fsvkArrayHelper) || fsIsExactly<TfsStringHelper>(indexed))) return false;
  Value = FLateHolder->FetchValue();
  // The holder shares the value no longer: the write back takes it over without a copy.
  FLateHolder->StoreValue(Null());
  return true;
}

bool TfsDesignator::StoreCharThrough(const Variant& AValue) {
  // A character of a text read through a property or an element (o.Caption[2] := 'x'): the
  // text changed and written back there.
  TfsDesignatorItem* last = FSteps.back();
  if (Count() < 2 || !last->RefHelper || !fsIsExactly<TfsStringHelper>(last->RefHelper)) return false;
  return ChangeThrough(Count() - 1, [&](Variant& Value) {
    TfsStringHelper::PutChar(Value, last->Arg(0)->FetchValue().AsInteger(), AValue);
    return true;
  });
}

void TfsDesignator::SetPending(const TfsXMLItem* Xml, TfsCustomVariable* LateItem) {
  FPendingXML = TfsXMLPackedCopy(Xml);
  FLateItem = LateItem;
  FLateItemPlain = LateItem && fsIsExactly<TfsVariable, TfsParamItem>(LateItem);
  FLateBuilt = false;
}

namespace {

// The item's value: fetched from a variable, else the one it holds. Read in place, without a
// copy, where that is what fetching would answer (Held: a plain Integer made into Room).
const Variant& CurrentValue(TfsCustomVariable* Item, Variant& Room) {
  const bool variable = Item->IsKind(fsvkVariable);
  if (!variable || fsIsExactly<TfsVariable>(Item)) {
    const TfsSlot& s = Item->Slot();
    if (!s.IntHeld) return s.Value;
    Room = Variant(s.Int);
    return Room;
  }
  Room = Item->FetchValue();
  return Room;
}

}  // namespace

[[gnu::always_inline]] inline TObject* TfsDesignator::ResolvePending() {
  // The shape of the last build while the item still holds a value of that kind which is no
  // ordinal (only an ordinal names an object, whose class decides the shape too), or the same
  // living object: read from a script variable's slot, no call but the object's lookup.
  if (FLateBuilt && FLateItemPlain) {
    const TfsSlot& s = FLateItem->Slot();
    if (s.IntHeld) {
      if (FLateHandle != 0) {
        if (s.Int != FLateHandle) return OtherOfClass(s.Int);
        if (TObject* o = FHeadObject.Of(FLateHandle)) return o;
      }
    } else {
      const TVarType t = s.Value.VType();
      if (t == FLateType && (fsIsTextType(t) || t == varDouble || (t & varArray) || t <= varNull || t == varDispatch ||
                             t == varUnknown))
        return nullptr;
    }
  }
  return Rebind();
}

bool TfsDesignator::PropertyPlace(TObject*& Object, TfsPropertyHelper*& Property) {
  if (FShape == dsObjectMember) {
    if (!FProperty) return false;
    Object = HeadInstance();
  } else if (FShape == dsPending) {
    TObject* found = ResolvePending();
    if (FBuilt != dsObjectMember || !FProperty) return false;
    Object = PendingHead(found);
  } else {
    return false;
  }
  Property = FProperty;
  return true;
}

TObject* TfsDesignator::OtherOfClass(Integer Handle) {
  // Another handle than the one kept last (ResolvePending): the kept object is not asked.
  if (TObject* o = FHeadObject.OfAnother(Handle); o && o->ClassType() == FLateClass) {
    FLateHandle = Handle;
    return o;
  }
  return Rebind();
}

TObject* TfsDesignator::Rebind() {
  Variant room;
  const Variant& v = CurrentValue(FLateItem, room);
  TVarType type = VarType(v);
  const void* cls = nullptr;
  Integer handle = 0;
  if (VarIsOrdinal(v))
    if (TObject* obj = ObjectOf(handle = v.AsInteger())) cls = obj->ClassType();
  // An object held as a plain Integer, as a script variable holds one.
  FLateHandle = cls && type == varInteger ? handle : 0;
  if (FLateBuilt && type == FLateType && cls == FLateClass) return nullptr;
  // Each shape is built afresh from the kept XML; a failed build raises at every evaluation.
  FLateBuilt = false;
  std::unique_ptr<TfsDesignator> built(BuildLateDesignator(FScript, FPendingXML.Root()));
  if (built->Pending()) throw Exception(fsMessage(fsClassRequired));
  TakeOver(built.get());
  // A shape that guards itself on the value of the variable it indexes skips this check while
  // its guard holds, when that variable is the item that decides the shape; any other shape
  // comes here first each time.
  FBuilt = FShape;
  assert(FBuilt != dsPending);
  const bool guarded = (FShape == dsHeldElement || FShape == dsHeldChar ||
                        (FShape == dsLateTail && FHeadShape == dsHeldElement)) &&
                       FSteps[0]->Ref() == FLateItem;
  if (!guarded) FShape = dsPending;
  FLateBuilt = true;
  FLateType = type;
  FLateClass = cls;
  return nullptr;
}

void TfsDesignator::CheckParts(TfsProgramCheck& Check, const TfsSourcePos& Owner) const {
  if (!Check.Need(!FSteps.empty(), Owner)) return;
  for (const TfsDesignatorItem* item : FSteps) {
    const TfsSourcePos& at = item->SourcePosValue().Empty() ? Owner : item->SourcePosValue();
    const TfsCustomVariable* ref = item->Ref();
    if (!Check.Need(ref != nullptr, at)) return;
    // A parameter left out was given its default by the builder; a designator's own value
    // takes none.
    if (!Check.Need(ref->IsKind(fsvkDesignator) || item->ArgCount() >= ref->RequiredParamCount(), at)) return;
    for (int k = 0; k < item->ArgCount() && Check.Going(); ++k) Check.Value(item->Arg(k), at);
  }
  if (FLateTail) Check.Designator(FLateTail.get(), Owner);
}
