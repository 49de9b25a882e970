// Designators: kinds, the general chain, the three special shapes and late binding.
#include "script/fs_idesignator.h"

#include "script/fs_iconst.h"
#include "script/fs_iexpression.h"
#include "script/fs_ihelpers.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_iscript.h"
#include "script/fs_xml.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"

#include <algorithm>
#include <typeinfo>
#include <bit>
#include <cassert>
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

// A call of a script procedure whose parameters are plain (TfsDesignatorItem::PlainCall). Out
// of line, as the chain's other steps: a recursion through a chain keeps only the frames of
// the steps it takes.
[[gnu::noinline]] bool CallPlain(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult, Variant& Value, Integer* Int);
// The arguments of a plain call that runs in the locals' own slots, into its parameters.
inline void StorePlainArgs(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult);
// A step that calls a script procedure, with var parameters or not plain otherwise.
[[gnu::noinline]] bool EvaluateProcStep(TfsProcVariable* Proc, bool Wanted, TfsDesignatorItem* Item, bool Write,
                                        const Variant& AValue, Variant& Value, Integer* Int);

// An item whose value is what its slot holds, read without effects: a script variable or
// parameter, a constant.
bool ReadsFromSlot(const TfsCustomVariable* Item) {
  const std::type_info& t = typeid(*Item);
  return t == typeid(TfsVariable) || t == typeid(TfsParamItem) || t == typeid(TfsStringVariable) ||
         t == typeid(TfsOperandNode);
}

// What a plain call reads an argument from: a lone variable or parameter that keeps its value
// in its slot itself rather than the node that names it, one call less per argument.
TfsCustomVariable* PlainArgRoot(TfsExpressionNode* Root) {
  if (!Root->IsKind(fsvkDesignatorNode)) return Root;
  auto* node = static_cast<TfsDesignatorNode*>(Root);
  if (node->Designator()) return Root;
  TfsCustomVariable* v = node->Target();
  return typeid(*v) != typeid(TfsOperandNode) && ReadsFromSlot(v) ? v : Root;
}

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

TfsDesignator::TfsDesignator(TfsScript* AScript) : TfsCustomVariable(String(), tcVariant, String()), FScript(AScript) {}

TfsDesignator::~TfsDesignator() {
  for (TfsDesignatorItem* i : FSteps) __builtin_prefetch(i);
  for (TfsDesignatorItem* i : FSteps) delete i;
}

void TfsDesignator::DropLastItem() {
  assert(!FSteps.empty());
  delete FSteps.back();
  FSteps.pop_back();
}

void TfsDesignator::Finish() {
  FKind = dkGeneral;
  FHeldElement = false;
  FSingleCall = false;
  FVarCall = false;
  FSingleProc = nullptr;
  FSingleArgs = nullptr;
  FVarTargets = nullptr;
  FSingleArgCount = 0;
  FLinked = nullptr;
  FIndex = nullptr;
  FIndex2 = nullptr;
  FHelper = nullptr;
  FIndexItem = nullptr;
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
      if (typeid(param) != typeid(TfsParamItem)) plainParams = false;
    }
    item->PlainCall = item->RefProc && plainParams && !item->HasVarParams && !ref->Macro() &&
                      item->ArgCount() <= kMaxPlainArgs;
    item->VarCall = item->RefProc && plainParams && item->HasVarParams && !ref->Macro() &&
                    item->ArgCount() <= kMaxPlainArgs;
    item->ArgRoots.reset();
    item->VarTargets.reset();
    item->PlainArgCount = ref ? std::min(ref->ParamCount(), item->ArgCount()) : 0;
    item->SlotArgs = false;
    if (item->PlainCall || item->VarCall) {
      item->ArgRoots = std::make_unique<TfsCustomVariable*[]>(std::max(item->ArgCount(), 1));
      for (int k = 0; k < item->ArgCount(); ++k) item->ArgRoots[k] = PlainArgRoot(item->Arg(k)->Root());
    }
    if (item->PlainCall)
      item->SlotArgs = std::all_of(item->ArgRoots.get(), item->ArgRoots.get() + item->PlainArgCount, ReadsFromSlot);
    if (item->VarCall) {
      item->VarTargets = std::make_unique<TfsCustomVariable*[]>(std::max(item->PlainArgCount, 1));
      for (int k = 0; k < item->PlainArgCount; ++k)
        item->VarTargets[k] = ref->Params(k)->VarParam() ? item->Arg(k) : nullptr;
    }
  }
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
  if (FPendingXML || FLateTail) return;
  FTextIndex = Count() == 2 && FSteps[0]->Ref() && typeid(*FSteps[0]->Ref()) == typeid(TfsVariable) &&
               FSteps[0]->ArgCount() == 0 && FSteps[1]->RefHelper &&
               typeid(*FSteps[1]->RefHelper) == typeid(TfsStringHelper) && FSteps[1]->ArgCount() == 1;
  FVarIndex = Count() == 2 && FSteps[0]->Ref() && typeid(*FSteps[0]->Ref()) == typeid(TfsVariable) &&
              FSteps[0]->ArgCount() == 0 && FSteps[1]->RefHelper &&
              typeid(*FSteps[1]->RefHelper) == typeid(TfsArrayHelper) && FSteps[1]->ArgCount() >= 1;
  // One index written, the others the constant defaults of those left out, which reading
  // changes nothing and which a one-dimensional array does not ask for (a second index written
  // applies to the element).
  if (FVarIndex) {
    const TfsDesignatorItem* step = FSteps[1];
    FVarIndex = (step->GivenIndexes ? step->GivenIndexes : step->ArgCount()) == 1;
  }
  for (int k = 1; FVarIndex && k < FSteps[1]->ArgCount(); ++k)
    FVarIndex = typeid(*FSteps[1]->Arg(k)->Root()) == typeid(TfsOperandNode);
  FSingleCall = Count() == 1 && FSteps[0]->PlainCall;
  // A global function with a direct way in, given all its arguments but optional ones left
  // out (nullptr in their place, the function knowing their defaults): they go straight to it.
  FDirect = nullptr;
  if (Count() == 1 && FSteps[0]->RefHelper && typeid(*FSteps[0]->RefHelper) == typeid(TfsMethodHelper) &&
      !FSteps[0]->RefHelper->Macro() && FSteps[0]->ArgCount() <= FSteps[0]->RefHelper->ParamCount()) {
    auto* m = static_cast<TfsMethodHelper*>(FSteps[0]->RefHelper);
    TfsDesignatorItem* item = FSteps[0];
    // A var parameter's argument goes in as the plain variable it names, which the straight
    // call writes; any other argument there leaves the call to its call-back.
    bool direct = m->DirectCall() != nullptr;
    for (int k = 0; direct && k < m->ParamCount(); ++k) {
      if (k >= item->ArgCount()) direct = m->Params(k)->Optional();
      else if (m->Params(k)->VarParam()) direct = !item->Arg(k)->ReadOnly() && VarArgument(item->Arg(k)->Root());
    }
    if (direct) {
      FDirect = m;
      item->ArgRoots = std::make_unique<TfsCustomVariable*[]>(std::max(m->ParamCount(), 1));
      for (int k = 0; k < m->ParamCount(); ++k)
        item->ArgRoots[k] = k >= item->ArgCount()       ? nullptr
                            : m->Params(k)->VarParam() ? VarArgument(item->Arg(k)->Root())
                                                       : item->Arg(k)->Root();
    }
  }
  FVarCall = Count() == 1 && FSteps[0]->VarCall;
  if (FSingleCall || FVarCall) {
    FSingleProc = FSteps[0]->RefProc;
    FSingleArgs = FSteps[0]->ArgRoots.get();
    FSingleArgCount = FSteps[0]->PlainArgCount;
    FVarTargets = FSteps[0]->VarTargets.get();
  }
  TfsCustomVariable* first = FSteps[0]->Ref();
  const unsigned kinds = first ? first->VariableKinds() : 0;
  if (Count() == 1 && ReadsAsVariable(first, FSteps[0]->ArgCount())) {
    FKind = dkVariable;
    FLinked = first;
  } else if (Count() == 2 && kinds & fsvkString && FSteps[1]->ArgCount() > 0) {
    FKind = dkString;
    FLinked = first;
    FIndex = FSteps[1]->Arg(0);
  } else if (Count() == 2 && kinds & fsvkVariable && first->TypeCode() == tcArray && first->Linked() &&
             first->Linked()->IsKind(fsvkArrayHelper)) {
    FKind = dkArray;
    FLinked = first;
    FHelper = static_cast<TfsArrayHelper*>(first->Linked());
    FIndexItem = FSteps[1];
    if (FIndexItem->ArgCount() == 1) FIndex = FIndexItem->Arg(0);
    if (FIndexItem->ArgCount() == 2) FIndex2 = FIndexItem->Arg(1);
  }
  // A declared array's element has its own class (TfsArrayDesignator).
  FHeldElement = FVarIndex && FKind == dkGeneral;
  if (FHeldElement) {
    FLateItem = FSteps[0]->Ref();
    FIndex = FSteps[1]->Arg(0);
  }
}

bool TfsDesignator::ReadsAsVariable(const TfsCustomVariable* Ref, int ArgCount) {
  // A procedure's parameter reads and writes like a variable.
  const unsigned kinds = Ref ? Ref->VariableKinds() : 0;
  return kinds & fsvkVariable || (kinds & fsvkParam && ArgCount == 0);
}

void TfsDesignator::TakeOver(TfsDesignator* Other) {
  FSteps.swap(Other->FSteps);
  FKind = Other->FKind;
  FLinked = Other->FLinked;
  FIndex = Other->FIndex;
  FIndex2 = Other->FIndex2;
  FHelper = Other->FHelper;
  FIndexItem = Other->FIndexItem;
  FSingleCall = Other->FSingleCall;
  FVarCall = Other->FVarCall;
  FVarTargets = Other->FVarTargets;
  FTextIndex = Other->FTextIndex;
  FVarIndex = Other->FVarIndex;
  FHeldElement = Other->FHeldElement;
  FSingleProc = Other->FSingleProc;
  FSingleArgs = Other->FSingleArgs;
  FSingleArgCount = Other->FSingleArgCount;
  FDirect = Other->FDirect;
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

void TfsDesignator::FillLateHolder() {
  // The steps before the tail always deliver their value, whatever the whole chain is for.
  TRestore<bool> wanted(FResultWanted, true);
  Variant v;
  Evaluate(false, Variant(), v, nullptr);
  FLateHolder->StoreValue(v);
}

namespace {

// A chain's last step that a value read through it can be written back through: an element of
// an array, a property, an index property.
bool WritesBack(const TfsDesignatorItem* Step) {
  const TfsCustomHelper* h = Step->RefHelper;
  if (!h) return false;
  if (h->IsKind(fsvkArrayHelper) || typeid(*h) == typeid(TfsPropertyHelper)) return true;
  return typeid(*h) == typeid(TfsMethodHelper) && static_cast<const TfsMethodHelper*>(h)->IndexMethod() &&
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
    // The shortcuts read the whole chain: the shorter one walks its steps.
    TRestore<bool> noText(FTextIndex, false), noElement(FVarIndex, false);
    TRestore<TfsMethodHelper*> noDirect(FDirect, nullptr);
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
    Evaluate(false, Variant(), preceding, nullptr);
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
  const bool through = ChangeThrough(Count(), [&](Variant& Value) {
    FLateHolder->StoreValue(Value);
    Value.AssignNull();
    FLateTail->StoreValue(AValue);
    // Only a tail that indexed the value (an element of the array it is, a character of its
    // text) changed the holder's copy, which goes back.
    const TfsDesignatorItem* tailStep = FLateTail->Count() > 1 ? FLateTail->Items(1) : nullptr;
    TfsCustomHelper* indexed = tailStep ? tailStep->RefHelper : nullptr;
    if (!indexed || !(indexed->IsKind(fsvkArrayHelper) || typeid(*indexed) == typeid(TfsStringHelper))) return false;
    Value = FLateHolder->FetchValue();
    // The holder shares the value no longer: the write back takes it over without a copy.
    FLateHolder->StoreValue(Null());
    return true;
  });
  if (through) return;
  FillLateHolder();
  FLateTail->StoreValue(AValue);
}

bool TfsDesignator::StoreCharThrough(const Variant& AValue) {
  // A character of a text read through a property or an element (o.Caption[2] := 'x'): the
  // text changed and written back there.
  TfsDesignatorItem* last = FSteps.back();
  if (Count() < 2 || !last->RefHelper || typeid(*last->RefHelper) != typeid(TfsStringHelper)) return false;
  return ChangeThrough(Count() - 1, [&](Variant& Value) {
    String text = VarToStr(Value);
    TfsStringHelper::PutCharAt(text, last->Arg(0)->FetchValue().AsInteger(), AValue);
    Value = Variant(std::move(text));
    return true;
  });
}

void TfsDesignator::SetPending(const TfsXMLItem* Xml, TfsCustomVariable* LateItem) {
  FPendingXML = std::make_unique<TfsXMLItem>();
  FPendingXML->CopyFrom(Xml);
  FLateItem = LateItem;
  FLateBuilt = false;
}

namespace {

// The item's value: fetched from a variable, else the one it holds. Read in place, without a
// copy, where that is what fetching would answer (Held: a plain Integer made into Room).
const Variant& CurrentValue(TfsCustomVariable* Item, Variant& Room) {
  const bool variable = Item->IsKind(fsvkVariable);
  if (!variable || typeid(*Item) == typeid(TfsVariable)) {
    const TfsSlot& s = Item->Slot();
    if (!s.IntHeld) return s.Value;
    Room = Variant(s.Int);
    return Room;
  }
  Room = Item->FetchValue();
  return Room;
}

}  // namespace

void TfsDesignator::ResolvePending() {
  // The shape of the last build while the item still holds a value of that kind which is no
  // ordinal (only an ordinal names an object, whose class decides the shape too): read from a
  // script variable's slot, no call.
  if (FLateBuilt && typeid(*FLateItem) == typeid(TfsVariable)) {
    const TfsSlot& s = FLateItem->Slot();
    const TVarType t = s.IntHeld ? varInteger : s.Value.VType();
    if (t == FLateType && (fsIsTextType(t) || t == varDouble || (t & varArray) || t <= varNull)) return;
  }
  Variant room;
  const Variant& v = CurrentValue(FLateItem, room);
  TVarType type = VarType(v);
  const void* cls = nullptr;
  if (VarIsOrdinal(v))
    if (TObject* obj = ObjectOf(v.AsInteger())) cls = obj->ClassType();
  if (FLateBuilt && type == FLateType && cls == FLateClass) return;
  // Each shape is built afresh from the kept XML; a failed build raises at every evaluation.
  FLateBuilt = false;
  std::unique_ptr<TfsDesignator> built(BuildLateDesignator(FScript, FPendingXML.get()));
  if (built->Pending()) throw Exception(fsMessage(fsClassRequired));
  TakeOver(built.get());
  // The element read straight while the item that decides the shape holds an array: the
  // variable indexed is that item.
  FHeldElement = FHeldElement && FSteps[0]->Ref() == FLateItem;
  FLateBuilt = true;
  FLateType = type;
  FLateClass = cls;
}

namespace {

// An array of variants held in a slot: the element of a one-dimensional one is read and written
// in place (Variant::ElementRef finds no other), that of any other through the array helper.
inline bool HoldsVariantArray(const TfsSlot& Held) {
  return !Held.IntHeld && Held.Value.VType() == (varArray | varVariant);
}

}  // namespace

TfsDesignator::TElementAccess TfsDesignator::ReadVarElement(TfsCustomVariable* Var, TfsCustomVariable* Index,
                                                           Variant& Value, Integer* Int) {
  const TfsSlot& held = Var->Slot();
  if (!HoldsVariantArray(held)) return eaNone;
  // As the chain: the index evaluated and converted to an Integer as the helper converts it
  // (Value holds it meanwhile), then the element of the array the variable holds by then.
  Integer i;
  if (!Index->FetchInt(i, Value)) i = Value.AsInteger();
  // Still an array of variants: ElementRef finds no element of any other shape, nor outside
  // the bounds.
  if (HoldsVariantArray(held))
    if (const Variant* e = held.Value.ElementRef(i)) {
      // An Integer element as a plain Integer where one is wanted: no Variant copied out.
      Int64 whole;
      if (Int && e->VType() == varInteger && e->GetWholeInt(whole)) {
        *Int = static_cast<Integer>(whole);
        return eaInt;
      }
      Value = *e;
      return eaValue;
    }
  ElementThroughHelper(Var, i, false, kNullValue, Value);
  return eaValue;
}

bool TfsDesignator::WriteVarElement(TfsCustomVariable* Var, TfsCustomVariable* Index, const Variant* AValue,
                                    Integer WriteInt) {
  TfsSlot& held = Var->Slot();
  if (!HoldsVariantArray(held)) return false;
  Integer i;
  Variant index;
  if (!Index->FetchInt(i, index)) i = index.AsInteger();
  // Written where it lies: the array is copied first only while another variant shares it.
  if (HoldsVariantArray(held))
    if (Variant* e = held.Value.MutableElementRef(i)) {
      if (AValue) *e = *AValue;
      else e->AssignInteger(WriteInt);
      return true;
    }
  ElementThroughHelper(Var, i, true, AValue ? *AValue : Variant(WriteInt), index);
  return true;
}

Variant TfsDesignator::FetchValue() {
  // A recursive call goes straight on into its frame, as in EvaluateInt: a function recursing
  // through a condition nests as deep as one in a sum.
  if (FSingleCall && FSingleProc->Executing()) [[likely]] {
    Integer i;
    Variant v;
    if (FSingleProc->CallFramed(FSingleArgs, FSingleArgCount, FResultWanted, i, v)) return Variant(i);
    return v;
  }
  return FetchValueGeneral();
}

Variant TfsDesignator::FetchValueGeneral() {
  if (FHeldElement) {
    Variant v;
    if (ReadVarElement(FLateItem, FIndex->Root(), v, nullptr) != eaNone) return v;
  }
  if (FPendingXML) ResolvePending();
  if (FLateTail) {
    FillLateHolder();
    FLateTail->SetResultWanted(FResultWanted);
    return FLateTail->FetchValue();
  }
  switch (FKind) {
    case dkVariable: return FLinked->FetchValue();
    case dkString: return FetchString();
    case dkArray: return AccessArray(false, Variant());
    default: {
      Variant v;
      Evaluate(false, Variant(), v, nullptr);
      return v;
    }
  }
}

bool TfsDesignator::EvaluateInt(Integer& I, Variant& V) {
  // A recursive call goes straight on into its frame: no stack of this call's own; any other
  // call of a script function straight to its call.
  if (FSingleCall) {
    if (FSingleProc->Executing()) return FSingleProc->CallFramed(FSingleArgs, FSingleArgCount, FResultWanted, I, V);
    return CallPlain(FSingleProc, FSteps[0], FResultWanted, V, &I);
  }
  return EvaluateIntGeneral(I, V);
}

const TfsSlot* TfsDesignator::CallInPlace() {
  TfsProcVariable* const proc = FSingleProc;
  if (!FSingleCall || proc->Executing() || !proc->IsFunction()) return nullptr;
  StorePlainArgs(proc, FSteps[0], FResultWanted);
  return &proc->CallToResultSlot();
}

bool TfsDesignator::EvaluateIntGeneral(Integer& I, Variant& V) {
  if (FSingleCall) return CallPlain(FSingleProc, FSteps[0], FResultWanted, V, &I);
  if (FHeldElement)
    if (const TElementAccess a = ReadVarElement(FLateItem, FIndex->Root(), V, &I); a != eaNone) return a == eaInt;
  if (FPendingXML) ResolvePending();
  if (FLateTail) {
    V = FetchValue();
    return false;
  }
  switch (FKind) {
    case dkVariable: return FLinked->FetchInt(I, V);
    case dkString: V = FetchString(); return false;
    case dkArray: V = AccessArray(false, Variant()); return false;
    default: return Evaluate(false, Variant(), V, &I);
  }
}

Integer TfsDesignator::EvaluateAsInteger() {
  // A call of a script function straight in: an Integer sum of two calls comes here.
  if (FSingleCall && FSingleProc->Executing())
    return FSingleProc->CallFramedAsInteger(FSingleArgs, FSingleArgCount, FResultWanted);
  return EvaluateAsIntegerGeneral();
}

void TfsDesignator::PerformCall() {
  // A recursive call goes straight on into its frame, both ways a tail call: a procedure
  // recursing through its statements keeps no stack here and nests as deep as a function
  // called in an expression.
  if (FSingleCall && FSingleProc->Executing()) return FSingleProc->CallFramedStatement(FSingleArgs, FSingleArgCount);
  // With var parameters too: their values are written back from the frame.
  if (FVarCall && FSingleProc->Executing())
    return FSingleProc->CallFramedStatement(FSingleArgs, FSingleArgCount, FVarTargets);
  PerformCallGeneral();
}

void TfsDesignator::PerformCallGeneral() {
  SetResultWanted(false);
  // A chain of steps walks them here, without the frames of fetching its value.
  if (FKind != dkGeneral || FPendingXML || FLateTail) {
    FetchValue();
    return;
  }
  Variant v;
  // A call with var parameters, alone in its chain, goes straight to its step.
  TfsDesignatorItem* first = FSteps[0];
  if (Count() == 1 && first->RefProc && !first->PlainCall) {
    EvaluateProcStep(first->RefProc, false, first, false, kNullValue, v, nullptr);
    return;
  }
  Evaluate(false, Variant(), v, nullptr);
}

Integer TfsDesignator::EvaluateAsIntegerGeneral() {
  Integer i;
  Variant v;
  return EvaluateInt(i, v) ? i : v.AsInteger();
}

void TfsDesignator::StoreValue(const Variant& AValue) {
  if (FHeldElement && WriteVarElement(FLateItem, FIndex->Root(), &AValue, 0)) return;
  if (FPendingXML) ResolvePending();
  if (FLateTail) {
    StoreThroughLateTail(AValue);
    return;
  }
  switch (FKind) {
    case dkVariable: FLinked->StoreValue(AValue); break;
    case dkString: StoreString(AValue); break;
    case dkArray: AccessArray(true, AValue); break;
    default: {
      if (StoreCharThrough(AValue)) return;
      Variant v;
      Evaluate(true, AValue, v, nullptr);
    }
  }
}

void TfsDesignator::StoreInt(Integer I) {
  // An element of a Variant array takes the Integer in place.
  if (FHeldElement && WriteVarElement(FLateItem, FIndex->Root(), nullptr, I)) return;
  if (FPendingXML) ResolvePending();
  if (FKind == dkVariable && !FLateTail) FLinked->StoreInt(I);
  else StoreValue(Variant(I));
}

namespace {

// The 0-based index of character I (1-based) of S; ERangeError outside the text.
std::size_t CharIndex(const String& S, const Variant& I) {
  Integer i = I.AsInteger();
  if (i < 1 || static_cast<std::size_t>(i) > S.size()) throw ERangeError("Range check error");
  return static_cast<std::size_t>(i - 1);
}

}  // namespace

Variant TfsDesignator::FetchString() {
  Variant index = FIndex->FetchValue();
  const String& s = static_cast<TfsStringVariable*>(FLinked)->Str();
  return fsByteText(s[CharIndex(s, index)]);
}

void TfsDesignator::StoreString(const Variant& AValue) {
  Variant index = FIndex->FetchValue();
  String s = static_cast<TfsStringVariable*>(FLinked)->Str();
  std::size_t i = CharIndex(s, index);
  String text = VarToStr(AValue);
  if (text.empty()) return;
  s[i] = text[0];
  FLinked->StoreValue(Variant(s));
}

namespace {

// An element read in place, as EvaluateInt answers: a plain Integer in I (true), else its copy
// in V.
bool ElementInt(const Variant& E, Integer& I, Variant& V) {
  Int64 w;
  if (E.VType() == varInteger && E.GetWholeInt(w)) {
    I = static_cast<Integer>(w);
    return true;
  }
  V = E;
  return false;
}

}  // namespace

bool TfsArrayDesignator::TwoIndexes(Integer& I, Integer& J, Variant (&Indexes)[2]) {
  const bool first = FIndexItem->Arg(0)->Root()->FetchInt(I, Indexes[0]);
  const bool second = FIndex2->Root()->FetchInt(J, Indexes[1]);
  if (first && second) return true;
  if (first) Indexes[0] = Variant(I);
  if (second) Indexes[1] = Variant(J);
  return false;
}

bool TfsArrayDesignator::EvaluateInt(Integer& I, Variant& V) {
  if (FIndex2) {
    Integer i, j;
    Variant indexes[2];
    if (TwoIndexes(i, j, indexes)) {
      if (const Variant* e = FLinked->RawValue().ElementRef(i, j)) return ElementInt(*e, I, V);
      indexes[0] = Variant(i);
      indexes[1] = Variant(j);
    }
    V = AccessArrayWith(false, Variant(), indexes, 2);
    return false;
  }
  if (!FIndex) {
    V = AccessArray(false, Variant());
    return false;
  }
  Integer i;
  Variant index;
  if (!FIndex->Root()->FetchInt(i, index)) {
    V = AccessArrayFrom(false, Variant(), index);
    return false;
  }
  if (const Variant* e = FLinked->RawValue().ElementRef(i)) return ElementInt(*e, I, V);
  V = AccessArrayFrom(false, Variant(), Variant(i));
  return false;
}

void TfsArrayDesignator::StoreValue(const Variant& AValue) {
  if (FIndex2) {
    Integer i, j;
    Variant indexes[2];
    if (TwoIndexes(i, j, indexes)) {
      if (Variant* e = FLinked->RawValue().MutableElementRef(i, j)) {
        *e = AValue;
        return;
      }
      indexes[0] = Variant(i);
      indexes[1] = Variant(j);
    }
    AccessArrayWith(true, AValue, indexes, 2);
    return;
  }
  if (!FIndex) {
    AccessArray(true, AValue);
    return;
  }
  Integer i;
  Variant index;
  if (!FIndex->Root()->FetchInt(i, index)) {
    AccessArrayFrom(true, AValue, index);
    return;
  }
  if (Variant* e = FLinked->RawValue().MutableElementRef(i)) {
    *e = AValue;
    return;
  }
  AccessArrayFrom(true, AValue, Variant(i));
}

void TfsArrayDesignator::StoreInt(Integer I) {
  if (FIndex2) {
    Integer i, j;
    Variant indexes[2];
    if (TwoIndexes(i, j, indexes)) {
      if (Variant* e = FLinked->RawValue().MutableElementRef(i, j)) {
        e->AssignInteger(I);
        return;
      }
      indexes[0] = Variant(i);
      indexes[1] = Variant(j);
    }
    AccessArrayWith(true, Variant(I), indexes, 2);
    return;
  }
  Integer i;
  Variant index;
  if (FIndex && FIndex->Root()->FetchInt(i, index)) {
    if (Variant* e = FLinked->RawValue().MutableElementRef(i)) {
      e->AssignInteger(I);
      return;
    }
    AccessArrayFrom(true, Variant(I), Variant(i));
    return;
  }
  if (FIndex) AccessArrayFrom(true, Variant(I), index);
  else AccessArray(true, Variant(I));
}

Variant TfsDesignator::AccessArray(bool Write, const Variant& AValue) {
  return AccessArrayFrom(Write, AValue, FIndexItem->ArgCount() > 0 ? FIndexItem->Arg(0)->FetchValue() : Variant());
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

namespace {

constexpr int kInline = 4;


// Values kept on the stack for up to kInline entries, on the heap beyond; only the entries in
// use are constructed.
class TValueList {
public:
  explicit TValueList(int Count) : FValues(reinterpret_cast<TfsSlot*>(FRoom)) {
    if (Count > kInline) Grow(Count);
  }
  ~TValueList() {
    if (!FMore)
      for (int k = 0; k < FMade; ++k) FValues[k].~TfsSlot();
  }
  TValueList(const TValueList&) = delete;
  TValueList& operator=(const TValueList&) = delete;
  // The next entry, empty.
  TfsSlot& Add() {
    TfsSlot* v = FMore ? &FValues[FMade] : new (&FValues[FMade]) TfsSlot();
    ++FMade;
    return *v;
  }
  int Count() const { return FMade; }
  TfsSlot& operator[](int Index) { return FValues[Index]; }

private:
  void Grow(int Count) {
    FMore = std::make_unique<TfsSlot[]>(Count);
    FValues = FMore.get();
  }

  alignas(TfsSlot) unsigned char FRoom[kInline * sizeof(TfsSlot)];
  TfsSlot* FValues;
  std::unique_ptr<TfsSlot[]> FMore;
  int FMade = 0;
};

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
    else if (typeid(*p) == typeid(TfsParamItem)) p->StoreMoved(std::move(Args[k].Value));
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
  TValueList list(Item->ArgCount());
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
  TValueList list(Item->ArgCount());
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

// The arguments of a plain call: plain Integers as such, a Variant built only for any other
// value (a bit per argument in FHeld); the Variants are destroyed however the call ends.
class TPlainArgs {
public:
  TPlainArgs() = default;
  ~TPlainArgs() {
    for (unsigned m = FHeld; m; m &= m - 1) Value(std::countr_zero(m)).~Variant();
  }
  TPlainArgs(const TPlainArgs&) = delete;
  TPlainArgs& operator=(const TPlainArgs&) = delete;

  Integer Int[kMaxPlainArgs];
  void Hold(int Index, Variant&& V) {
    new (FRoom[Index]) Variant(std::move(V));
    FHeld |= 1u << Index;
  }
  // Into the procedure's first Count parameters; plain ones, so no store needs a virtual call.
  void StoreInto(TfsProcVariable* Proc, int Count) {
    for (int k = 0; k < Count; ++k) {
      TfsParamItem* p = Proc->Params(k);
      if (!((FHeld >> k) & 1u)) p->TfsParamItem::StoreInt(Int[k]);
      else p->StoreMoved(std::move(Value(k)));
    }
  }

private:
  Variant& Value(int Index) { return *std::launder(reinterpret_cast<Variant*>(FRoom[Index])); }

  unsigned FHeld = 0;
  alignas(Variant) unsigned char FRoom[kMaxPlainArgs][sizeof(Variant)];
};

// A plain parameter takes what a slot holds, as StoreInt or StoreValue would store it.
inline void StoreFromSlot(TfsParamItem* Param, const TfsSlot& Held) {
  if (Held.IntHeld) Param->TfsParamItem::StoreInt(Held.Int);
  else Param->StoreCopied(Held.Value);
}

// The arguments of a plain call that runs in the locals' own slots, into its parameters.
// Every argument is evaluated before any is stored: an argument may call the procedure, which
// then runs there too and is over before this call stores anything. Arguments read from
// slots do nothing else: each is shared from its slot into its parameter's, none held between.
[[gnu::always_inline]] inline void StorePlainArgs(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult) {
  const int count = Item->PlainArgCount;
  TfsCustomVariable* const* roots = Item->ArgRoots.get();
  if (Item->SlotArgs) {
    for (int k = 0; k < count; ++k) StoreFromSlot(Proc->Params(k), roots[k]->Slot());
    Proc->SetResultWanted(WantResult);
  } else {
    TPlainArgs args;
    Variant v;
    for (int k = 0; k < count; ++k)
      if (!roots[k]->FetchInt(args.Int[k], v)) args.Hold(k, std::move(v));
    Proc->SetResultWanted(WantResult);
    args.StoreInto(Proc, count);
  }
}

bool CallPlain(TfsProcVariable* Proc, TfsDesignatorItem* Item, bool WantResult, Variant& Value, Integer* Int) {
  const int count = Item->PlainArgCount;
  if (Proc->Executing()) {
    if (Int) return Proc->CallFramed(Item->ArgRoots.get(), count, WantResult, *Int, Value);
    Integer i;
    if (Proc->CallFramed(Item->ArgRoots.get(), count, WantResult, i, Value)) Value = Variant(i);
    return false;
  }
  StorePlainArgs(Proc, Item, WantResult);
  if (Int) return Proc->CallInt(*Int, Value, false);
  Value = Proc->CallValue(false);
  return false;
}

}  // namespace

bool TfsDesignator::FetchTextIndex(Variant& Value) {
  const TfsSlot& held = FSteps[0]->Ref()->Slot();
  if (held.IntHeld || !fsIsTextType(held.Value.VType())) return false;
  // As the chain reads them: the text first (shared, not copied), then the index, converted
  // to an Integer as the helper converts it.
  const Variant text = held.Value;
  Integer i;
  Variant index;
  if (!FSteps[1]->Arg(0)->Root()->FetchInt(i, index)) i = index.AsInteger();
  Value = TfsStringHelper::CharAt(VarStrRef(text), i);
  return true;
}

void TfsDesignator::ElementThroughHelper(TfsCustomVariable* Var, Integer Index, bool Write, const Variant& AValue,
                                         Variant& Value) {
  // Outside the bounds, an array of more dimensions, or no such array any longer: the helper
  // answers with the index given, as the chain's last step would.
  TfsDesignatorItem* step = FSteps[1];
  TfsCustomHelper* h = step->RefHelper;
  h->Params(0)->StoreInt(Index);
  for (int k = 1; k < step->ArgCount() && k < h->ParamCount(); ++k) h->Params(k)->StoreValue(step->Arg(k)->Root()->FetchValue());
  h->SetPrecedingItem(Var);
  h->ReleasePrecedingValue();
  static_cast<TfsArrayHelper*>(h)->SetGivenIndexes(1);
  if (Write) h->StoreValue(AValue);
  else Value = h->FetchValue();
}

bool TfsDesignator::Evaluate(bool Write, const Variant& AValue, Variant& Value, Integer* Int) {
  // Asked of the helper each time: a host may have given the function another call-back since.
  if (FDirect && !Write)
    if (TfsDirectCall call = FDirect->DirectCall()) return call(FSteps[0]->ArgRoots.get(), Int, Value);
  if (FTextIndex && !Write && FetchTextIndex(Value)) return false;
  if (FVarIndex) {
    TfsCustomVariable* var = FSteps[0]->Ref();
    TfsCustomVariable* index = FSteps[1]->Arg(0)->Root();
    if (Write) {
      if (WriteVarElement(var, index, &AValue, 0)) return false;
    } else if (const TElementAccess a = ReadVarElement(var, index, Value, Int); a != eaNone) {
      return a == eaInt;
    }
  }
  Value = kNullValue;
  bool intValue = false;
  TfsCustomVariable* preceding = nullptr;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    TfsDesignatorItem* item = FSteps[i];
    const bool last = i == count - 1;
    Integer* want = last ? Int : nullptr;
    if (TfsDesignator* d = item->RefDesignator) {
      if (want) intValue = d->FetchInt(*want, Value);
      else Value = d->FetchValue();
      preceding = d;
      continue;
    }
    if (item->PlainCall && !(Write && last)) {
      intValue = CallPlain(item->RefProc, item, !(last && !FResultWanted), Value, want);
      preceding = item->RefProc;
      continue;
    }
    const bool wanted = !(last && !FResultWanted);
    if (TfsProcVariable* proc = item->RefProc)
      intValue = EvaluateProcStep(proc, wanted, item, Write && last, AValue, Value, want);
    else
      intValue = EvaluateStep(FScript, wanted, item, Write && last, AValue, preceding, Value, want);
    preceding = item->Ref();
  }
  return intValue;
}
