#pragma once
// Designators: the run-time form of a name chain (a variable, a call with arguments, a member
// of an object, an index, a character of a string, an element of an array, a typecast, a
// constructor call). The builder resolves the chain into items, one per step; three simple
// shapes get classes of their own that bypass the general chain.
//
// A general chain evaluates its items in order: arguments are all evaluated before any is
// stored into the target's parameters and before the target is called; a member helper gets
// the chain's value so far as its PrecedingValue; var parameters are written back through
// their argument expressions after the call; a recursive call of a script procedure keeps the
// caller's locals.
//
// Late binding: a chain whose shape depends on a Variant's value at run time keeps its
// intermediate XML and is (re)built whenever the Variant's kind or class differs from the
// one it was last built for.
// Declares TfsDesignatorKind, TfsDesignatorItem, TfsDesignator, TfsVariableDesignator,
// TfsStringDesignator and TfsArrayDesignator.
#include "script/fs_ivariables.h"

#include <memory>

class TfsArrayHelper;
class TfsDesignator;
class TfsCustomHelper;
class TfsMethodHelper;
class TfsProcVariable;
class TfsExpression;
class TfsXMLItem;

enum TfsDesignatorKind : Byte { dkGeneral, dkVariable, dkString, dkArray };

// One step: its target and its argument (or index) expressions, owned, in order.
class TfsDesignatorItem : public TfsItemList {
public:
  TfsDesignatorItem(TfsCustomVariable* ARef, const TfsSourcePos& ASourcePos) : FRef(ARef), FSourcePos(ASourcePos) {}

  TfsCustomVariable* Ref() const { return FRef; }
  void SetRef(TfsCustomVariable* Value) { FRef = Value; }
  String SourcePos() const { return FSourcePos.Text(); }
  const TfsSourcePos& SourcePosValue() const { return FSourcePos; }
  int ArgCount() const { return ItemCount(); }
  TfsExpression* Arg(int Index) const;
  void AddArg(TfsExpression* Expression);
  // The flags and the count side by side, in one word: a long program has a step for every
  // name it uses.
  // An index property step that already took its `[`.
  bool Indexed = false;
  bool HasVarParams = false;
  // A script procedure with plain parameters, no var ones, at most a few arguments: called
  // without building Variants for plain Integers.
  bool PlainCall = false;
  // A script procedure with plain parameters, some of them var ones, no macro, at most a few
  // arguments: a recursive call of it as a statement goes into its frame as a plain call does.
  bool VarCall = false;
  // A plain call whose arguments are all read from slots (variables, parameters, constants):
  // reading them does nothing else, so each goes from its slot into its parameter's at once.
  bool SlotArgs = false;
  // An index step into an array (its helper takes the indexes): how many indexes the source
  // wrote, before the defaults of those left out were added; 0 for any other step.
  Byte GivenIndexes = 0;
  // How many of a plain call's argument roots (ArgRoots) reach a parameter.
  int PlainArgCount = 0;
  // What the target is, found once by TfsDesignator::Finish so that evaluating casts nothing.
  TfsDesignator* RefDesignator = nullptr;
  TfsProcVariable* RefProc = nullptr;
  TfsCustomHelper* RefHelper = nullptr;
  // A plain call's argument expressions' roots, in order; for a lone variable or parameter
  // that keeps its value in its slot, the variable itself.
  std::unique_ptr<TfsCustomVariable*[]> ArgRoots;
  // A VarCall's argument expressions of its var parameters, nullptr for the others: what the
  // parameters' values are written back through.
  std::unique_ptr<TfsCustomVariable*[]> VarTargets;
  // What the host function called here keeps for this call (TfsCustomHelper::CallSiteData).
  std::unique_ptr<TfsCallSiteData> HostData;

private:
  TfsCustomVariable* FRef;
  TfsSourcePos FSourcePos;
};

// The items of a chain, in order. Nearly every chain has one or two: they are held in place,
// and only a longer chain takes a block of its own.
class TfsDesignatorSteps {
public:
  TfsDesignatorSteps() = default;
  ~TfsDesignatorSteps() { Release(); }
  TfsDesignatorSteps(const TfsDesignatorSteps&) = delete;
  TfsDesignatorSteps& operator=(const TfsDesignatorSteps&) = delete;

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  TfsDesignatorItem* operator[](std::size_t Index) const { return FData[Index]; }
  TfsDesignatorItem* back() const { return FData[FSize - 1]; }
  TfsDesignatorItem* const* begin() const { return FData; }
  TfsDesignatorItem* const* end() const { return FData + FSize; }
  void push_back(TfsDesignatorItem* Item) {
    if (FSize == FCapacity) Grow();
    FData[FSize++] = Item;
  }
  void pop_back() { --FSize; }
  void swap(TfsDesignatorSteps& Other);

private:
  static constexpr std::size_t kInline = 2;
  void Grow();
  void Release();
  // Takes Other's items into this empty list, leaving Other empty.
  void TakeFrom(TfsDesignatorSteps& Other);

  TfsDesignatorItem** FData = FInline;
  std::size_t FSize = 0;
  std::size_t FCapacity = kInline;
  TfsDesignatorItem* FInline[kInline] = {};
};

class TfsDesignator : public TfsCustomVariable {
public:
  explicit TfsDesignator(TfsScript* AScript);
  ~TfsDesignator() override;
  unsigned VariableKinds() const override { return fsvkDesignator; }

  Variant FetchValue() override;
  void StoreValue(const Variant& AValue) override;
  bool EvaluateInt(Integer& I, Variant& V) override;
  Integer EvaluateAsInteger() override;
  void StoreInt(Integer I) override;
  // The chain run as a statement, its value not wanted (a procedure called on its own line).
  void PerformCall();
  // A plain call of a script function that runs in its locals' own slots: made, and the slot
  // its Result keeps the value in answered, to be read where it lies until the function is
  // called again (a host reads it there after the call too). nullptr, nothing run, for any
  // other chain and while the function runs already (a call in a frame of its own hands its
  // value over as the frame goes).
  const TfsSlot* CallInPlace();

  TfsScript* Script() const { return FScript; }
  int Count() const { return static_cast<int>(FSteps.size()); }
  TfsDesignatorItem* Items(int Index) const { return FSteps[Index]; }
  TfsDesignatorItem* LastItem() const { return FSteps.empty() ? nullptr : FSteps.back(); }
  void AddItem(TfsDesignatorItem* Item) { FSteps.push_back(Item); }
  // Takes the last item out and frees it.
  void DropLastItem();
  TfsDesignatorKind DesignatorKind() const { return FKind; }
  // One step, a plain call of a script procedure (CallInPlace's chain when it is a function).
  bool SingleCall() const { return FSingleCall; }

  // Type, read-only flag and kind from the items.
  void Finish();
  // Whether a chain of the one step Ref with that many arguments reads and writes Ref as a
  // plain variable (kind dkVariable).
  static bool ReadsAsVariable(const TfsCustomVariable* Ref, int ArgCount);
  // Exchanges the item lists with Other and takes its kind, links, type and flags.
  void TakeOver(TfsDesignator* Other);

  // ---- late binding
  // Keeps the chain's XML; LateItem's value decides the shape at each evaluation.
  void SetPending(const TfsXMLItem* Xml, TfsCustomVariable* LateItem);
  bool Pending() const { return FPendingXML != nullptr; }
  // Builds the chain from the kept XML when the late item's value changed its shape.
  void ResolvePending();
  // The rest of the chain after a step whose value decides its shape: each evaluation runs
  // this chain, stores its value into Holder and goes on through Tail (late bound on Holder).
  void SetLateTail(TfsDesignator* Tail, TfsCustomVariable* Holder);
  TfsDesignator* LateTail() const { return FLateTail.get(); }

protected:
  // The FTextIndex read: false, nothing evaluated, when the variable holds no text.
  bool FetchTextIndex(Variant& Value);
  // The element FVarIndex reads or writes: Var's, at the value of the index expression Index.
  // In place in a one-dimensional array of variants, through the array helper in any other
  // array of variants; nothing evaluated (eaNone, false) while Var holds no array of variants.
  // A read answers eaInt with a plain Integer in *Int (given when one is wanted), else eaValue
  // with the value in Value; a write stores *AValue, or WriteInt when AValue is nullptr.
  enum TElementAccess { eaNone, eaValue, eaInt };
  [[gnu::always_inline]] inline TElementAccess ReadVarElement(TfsCustomVariable* Var, TfsCustomVariable* Index,
                                                              Variant& Value, Integer* Int);
  [[gnu::always_inline]] inline bool WriteVarElement(TfsCustomVariable* Var, TfsCustomVariable* Index,
                                                     const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void ElementThroughHelper(TfsCustomVariable* Var, Integer Index, bool Write, const Variant& AValue,
                                              Variant& Value);
  // Walks the chain; Write: the last step stores AValue. Otherwise the last step's value lands
  // in Value, or in *Int (answering true) when Int is given and the value is a plain Integer.
  bool Evaluate(bool Write, const Variant& AValue, Variant& Value, Integer* Int);
  // EvaluateInt for everything but a call of a procedure running already.
  [[gnu::noinline]] bool EvaluateIntGeneral(Integer& I, Variant& V);
  [[gnu::noinline]] Integer EvaluateAsIntegerGeneral();
  [[gnu::noinline]] void PerformCallGeneral();
  [[gnu::noinline]] Variant FetchValueGeneral();
  Variant FetchString();
  void StoreString(const Variant& AValue);
  Variant AccessArray(bool Write, const Variant& AValue);
  // AccessArray with the first of at most three indexes evaluated already.
  Variant AccessArrayFrom(bool Write, const Variant& AValue, const Variant& First);
  // AccessArray with all Count indexes evaluated already.
  Variant AccessArrayWith(bool Write, const Variant& AValue, const Variant* Indexes, int Count);

  TfsScript* FScript;
  TfsDesignatorSteps FSteps;
  // The small fields side by side, in one word: a long program has a designator for nearly
  // every name it uses.
  TfsDesignatorKind FKind = dkGeneral;
  // One step, a plain call (TfsDesignatorItem::PlainCall): no chain to walk. The step's
  // procedure and argument roots are kept here too, so a call reaches them in one read.
  bool FSingleCall = false;
  // Two steps, a plain script variable and one index through the string helper (a late-bound
  // `s[i]` on a Variant): read from the variable's text without the chain while it holds one.
  bool FTextIndex = false;
  // Two steps, a plain script variable and one index through the array helper (a late-bound
  // `v[i]` on a Variant): the element read or written in place while it holds a
  // one-dimensional array of variants.
  bool FVarIndex = false;
  // FVarIndex with nothing after it: the element is read and written from the entry points
  // while the variable holds an array of variants, without the late-bound shape resolved
  // (that value gives it the shape it was built for) nor the chain walked.
  bool FHeldElement = false;
  // The shape the chain was last built for (late binding): the Variant kind and, for an
  // object, its class (FLateClass).
  bool FLateBuilt = false;
  TVarType FLateType = varEmpty;
  // One step, a VarCall: its procedure and argument roots in FSingleProc and FSingleArgs too.
  bool FVarCall = false;
  int FSingleArgCount = 0;
  TfsProcVariable* FSingleProc = nullptr;
  TfsCustomVariable* const* FSingleArgs = nullptr;
  TfsCustomVariable* const* FVarTargets = nullptr;
  // A call of a global function with a direct way in (TfsDirectCall): its helper.
  TfsMethodHelper* FDirect = nullptr;
  // Kind 2, kind 3 with one index, and a held element (FHeldElement): the second item's first
  // argument.
  TfsExpression* FIndex = nullptr;
  // Kind 3 with two indexes: the second (the first is FIndexItem's first argument).
  TfsExpression* FIndex2 = nullptr;
  TfsArrayHelper* FHelper = nullptr;         // kind 3
  TfsDesignatorItem* FIndexItem = nullptr;   // kind 3: the item holding the indexes
  // Runs the chain as far as the late tail and hands its value to the tail's holder.
  void FillLateHolder();
  // A write through the late tail; one that indexed the holder's value (v[i][j] := x, the
  // element v[i] known only at run time; o.Prop[j] := x) writes the value back where it was read.
  void StoreThroughLateTail(const Variant& AValue);
  // The value of the chain's first Steps steps, the last of them an element, a property or an
  // index property, read with everything before it run once and its arguments evaluated once,
  // handed to Change, and written back through that step when Change answers true. False,
  // nothing run, for any other last step.
  // Defined where it is used.
  template <class F> bool ChangeThrough(int Steps, F Change);
  // A write of a character of a text that a property or an element holds: false, nothing run,
  // for any other chain.
  bool StoreCharThrough(const Variant& AValue);

  std::unique_ptr<TfsXMLItem> FPendingXML;
  std::unique_ptr<TfsDesignator> FLateTail;
  TfsCustomVariable* FLateHolder = nullptr;
  // The item whose value decides the shape (late binding); the variable a held element's array
  // lies in (FHeldElement).
  TfsCustomVariable* FLateItem = nullptr;
  const void* FLateClass = nullptr;
};

class TfsVariableDesignator final : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  Variant FetchValue() override { return FLinked->FetchValue(); }
  void StoreValue(const Variant& AValue) override { FLinked->StoreValue(AValue); }
  bool EvaluateInt(Integer& I, Variant& V) override { return FLinked->FetchInt(I, V); }
  void StoreInt(Integer I) override { FLinked->StoreInt(I); }
  bool FetchBool() override { return FLinked->FetchBool(); }
};

class TfsStringDesignator final : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  Variant FetchValue() override { return FetchString(); }
  void StoreValue(const Variant& AValue) override { StoreString(AValue); }
  bool EvaluateInt(Integer&, Variant& V) override {
    V = FetchString();
    return false;
  }
};

// An element of a script array variable. With one index into a one-dimensional array of
// variants, the element is read or written in place; anything else goes through the array
// helper as the general chain would.
class TfsArrayDesignator final : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  Variant FetchValue() override {
    Integer i;
    Variant v;
    return EvaluateInt(i, v) ? Variant(i) : v;
  }
  void StoreValue(const Variant& AValue) override;
  bool EvaluateInt(Integer& I, Variant& V) override;
  // A plain Integer goes into the element as it is, without a Variant to copy in.
  void StoreInt(Integer I) override;

private:
  // a[i, j]: both indexes evaluated (in order), in I and J when both are plain Integers (true),
  // else as Variants in Indexes.
  bool TwoIndexes(Integer& I, Integer& J, Variant (&Indexes)[2]);
};

// Builds a chain from its intermediate XML against the script (late binding); defined by the
// program builder.
TfsDesignator* BuildLateDesignator(TfsScript* Script, const TfsXMLItem* Xml);
