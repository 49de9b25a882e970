#pragma once
// Designators: the run-time form of a name chain (a variable, a call with arguments, a member
// of an object, an index, a character of a string, an element of an array, a typecast, a
// constructor call). The builder resolves the chain into items, one per step.
//
// A general chain evaluates its items in order: arguments are all evaluated before any is
// stored into the target's parameters and before the target is called; a member helper gets
// the chain's value so far as its PrecedingValue; var parameters are written back through
// their argument expressions after the call; a recursive call of a script procedure keeps the
// caller's locals.
//
// Shapes: when a designator is finished, one classifier (TfsDesignator::Finish) gives it one
// shape (TfsDesignatorShape), and each entry point (FetchValue, EvaluateInt, EvaluateAsInteger,
// the writes StoreValue and StoreInt together, PerformCall, CallInPlace, TextSlot) is one switch
// over it. A shape is a way to the same answer the general chain gives, skipping what its guard
// proves needless; a guard that fails at run time sends the evaluation on to the general chain,
// having evaluated nothing that the chain evaluates again (or only indexes read without effects,
// whose second reading changes nothing). A write reaches its element or character where it
// lies, through every step of a chain (Variant arrays of arrays, declared arrays, texts); an
// index property's value is read once, changed as its only holder and written back.
// The element shapes (dsHeldElement, dsLateTail, dsArrayElement) first try a quick way that
// calls nothing: a value (a declared array's element: a plain Integer) read from or written to an
// element found through indexes whose slots hold plain Integers (a declared array's one index:
// any that reads without effects), in arrays no other variant shares; anything else takes the
// shape's general way, which reads those indexes again without effects.
//
// | shape          | pattern                                     | guard at run time              | skips                               | measured by (bench_script_programs)  |
// |----------------|---------------------------------------------|--------------------------------|-------------------------------------|--------------------------------------|
// | dsChain        | anything else                               | -                              | -                                   | -                                    |
// | dsVariable     | a variable or parameter alone (kind 1)      | -                              | the chain: the variable read and    | every body                           |
// |                |                                             |                                | written where it is                 |                                      |
// | dsCall         | a script procedure alone, plain parameters, | none; one running already is   | Variants for plain Integers; a      | fib(27), a call per round, a call    |
// |                | at most 8 arguments                         | called in a frame of its own   | recursion's own frames              | with five parameters of mixed kinds  |
// | dsVarCall      | the same with var parameters, a statement   | the procedure runs already     | a list of values per level          | (deep recursion tests)               |
// | dsDirect       | a host function with a direct way in, alone | the helper has it still        | the parameters, the call-back       | Copy, Pos and Length; Pos/Copy scan  |
// | dsMember       | any other host function or member, alone    | -                              | the walk's frame                    | (recursion through an argument)      |
// | dsObjectMember | o.P, o.M(args), o.M[args]: o a variable or  | -                              | the walk; for a property the helper | (bench_script_idioms) a property     |
// |                | parameter, P a property, M a method of its  |                                | fields and the Variant the object   | read and written; Values[...]; Find  |
// |                | class, its arguments all given              |                                | travels in                          |                                      |
// | dsTextChar     | s[i], s a script string variable (kind 2)   | i within the text              | the chain; a copy of the text       | a character of a string; a text      |
// |                |                                             |                                | per write                           | built character by character         |
// | dsArrayElement | a[i], a[i, j], a a declared array (kind 3)  | the array holds Variants       | the helper                          | an array read, an array write        |
// | dsHeldElement  | v[i], v[i, j], v a Variant variable         | v holds an array (in place: one | the rebuild's check; the helper     | a Variant array; C++Script's         |
// |                |                                             | dimension of any element type, |                                     | chained write (r[k][2] is r[k, 2]);  |
// |                |                                             | or two of Variants)            |                                     | (bench_script_shapes) an array of    |
// |                |                                             |                                |                                     | Doubles                              |
// | dsHeldChar     | v[i], v a Variant variable, i read without  | v holds a text                 | the rebuild's check; the chain;     | a text built character by            |
// |                | effects                                     |                                | a copy of the text per write        | character (JScript)                  |
// | dsPlaceChar    | p[i] on a place: a[k][i], a parameter's     | the place holds a text         | a copy of the text, its write back  | (the chained writes' tests)          |
// |                | s[i]; indexes read without effects          |                                |                                     |                                      |
// | dsLateTail     | a chain whose later steps bind late         | the head's element exists; the | the holder, the tail's rebuild      | a chained write on a Variant         |
// |                | (r[k][2], r[k][2][1], a[k][j])              | tail was built for its kind;   | check, a copy of the element and    | array of arrays; generated shapes    |
// |                |                                             | a declared array's indexes     | its write back; the general step    | (bench_script_shapes) reading        |
// |                |                                             | read without effects (a        | of the head's element               | g[f(x)][j]                           |
// |                |                                             | Variant's evaluated once)      |                                     |                                      |
// | dsPending      | a late-bound chain of any other shape       | -                              | -                                   | -                                    |
//
// The two composite shapes are made of others, and take one of these ways each evaluation:
//
// | shape      | way               | when                                           | what it does                                  |
// |------------|-------------------|------------------------------------------------|-----------------------------------------------|
// | dsLateTail | quick element     | head dsHeldElement and tail built dsHeldElement| r[k][j] read or written where it lies, calling|
// |            |                   | (one index each, both from slots, irSlot); the | nothing (QuickLateElement)                    |
// |            |                   | row of the kind the tail was built for         |                                               |
// |            | at the head's     | head dsHeldElement, the variable holding an    | the head's index evaluated once; the tail's   |
// |            | element           | array of Variants                              | way on the element where it lies (FetchIn,    |
// |            |                   |                                                | StoreIn), else the holder at that index       |
// |            | from the head's   | head dsVariable or dsArrayElement (HeadAt)     | the tail's way on that place                  |
// |            | place             |                                                |                                               |
// |            | through the holder| head dsChain, or a tail whose guard failed     | the late build's shape (Fallback), else the   |
// |            |                   |                                                | chain's walk, the tail built for the value    |
// |            | (the tail's ways) | the tail built dsHeldElement, dsHeldChar or    | an element, a character, or the next tail's   |
// |            |                   | dsLateTail for the value it indexes            | way on an element; any other: not taken       |
// | dsPending  | reused            | the late item a script variable still holding  | the shape last built (FBuilt) goes on         |
// |            |                   | the same living object, or a value of the same |                                               |
// |            |                   | kind that names no object (text, Double, array,|                                               |
// |            |                   | automation object, empty)                      |                                               |
// |            | rebound           | anything else                                  | the item's kind and class compared; a new     |
// |            |                   |                                                | build from the kept XML when either changed   |
// |            | self-guarded      | built dsHeldElement, dsHeldChar, or dsLateTail | the built shape stands in dsPending's place;  |
// |            |                   | with a dsHeldElement head, on the late item    | its own guard sends it back to rebind         |
//
// Late binding: a chain whose shape depends on a Variant's value at run time keeps its
// intermediate XML and is (re)built whenever the Variant's kind or class differs from the
// one it was last built for (dsPending, or a self-guarded shape built from it).
// Declares TfsDesignatorKind, TfsDesignatorShape, TfsStepKind, TfsDesignatorItem,
// TfsDesignatorSteps, TfsDesignatorShapeData, TfsDesignator,
// TfsVariableDesignator, TfsStringDesignator and TfsArrayDesignator.
#include "core/ObjectHandles.h"
#include "script/fs_ivariables.h"
#include "script/fs_xmlarena.h"

#include <memory>
#include <type_traits>

class TfsArrayHelper;
class TfsDesignator;
class TfsCustomHelper;
class TfsMethodHelper;
class TfsProcVariable;
class TfsPropertyHelper;
class TfsExpression;
class TfsProgramCheck;
class TfsXMLItem;

enum TfsDesignatorKind : Byte { dkGeneral, dkVariable, dkString, dkArray };

// The shapes of the table above, one byte.
enum TfsDesignatorShape : Byte {
  dsChain,
  dsVariable,
  dsCall,
  dsVarCall,
  dsDirect,
  dsMember,
  dsObjectMember,
  dsTextChar,
  dsArrayElement,
  dsHeldElement,
  dsHeldChar,
  dsPlaceChar,
  dsLateTail,
  dsPending,
};

// How an element shape reads its indexes (dsHeldElement's, a dsLateTail's head's), decided with
// the shape: each with effects, evaluated once (irOnce); all without effects, read again where a
// guard fails (irPure); all from their slots (variables, parameters, constants), which the quick
// way reads calling nothing (irSlot).
enum TfsIndexRead : Byte { irOnce, irPure, irSlot };

// How the general chain takes one step, found by Finish: the value of another designator; a
// call of a script procedure with plain parameters (the dsCall rule); a call of any other
// script procedure; any other target (a variable, a member, a helper, a class); a script
// variable or parameter named alone before further steps (o in o.Value), read from its slot
// without the arguments' and the helper's round of a general step.
enum TfsStepKind : Byte { skDesignator, skPlainCall, skProcCall, skMember, skSlot };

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
  // The small fields side by side, in one word: a long program has a step for every name it
  // uses.
  TfsStepKind Step = skMember;
  // An index property step that already took its `[`.
  bool Indexed = false;
  bool HasVarParams = false;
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
  // A call's argument expressions' roots, in order; for a lone variable or parameter that
  // keeps its value in its slot, the variable itself.
  std::unique_ptr<TfsCustomVariable*[]> ArgRoots;
  // A dsVarCall's argument expressions of its var parameters, nullptr for the others: what the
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

// What the classifier decides for a chain: reset by Finish, taken over with the items
// (TakeOver). The small fields side by side, in one word: a long program has a designator for
// nearly every name it uses.
struct TfsDesignatorShapeData {
  TfsDesignatorShape FShape = dsChain;
  // dsPending: the shape the chain was last built for; dsLateTail and dsPlaceChar (and the
  // element shapes): the shape of the place the steps before the tail (or the character) name
  // (TfsDesignator::PlaceShape).
  TfsDesignatorShape FBuilt = dsChain;
  TfsDesignatorShape FHeadShape = dsChain;
  // dsCall and dsVarCall: the step's procedure and argument roots, reached in one read.
  int FSingleArgCount = 0;
  TfsProcVariable* FSingleProc = nullptr;
  TfsCustomVariable* const* FSingleArgs = nullptr;
  TfsCustomVariable* const* FVarTargets = nullptr;
  // dsDirect: the host function's helper.
  TfsMethodHelper* FDirect = nullptr;
  // dsObjectMember: the property, read and written on the object itself; nullptr for a method.
  TfsPropertyHelper* FProperty = nullptr;
  // dsObjectMember: the method whose own way in (TfsDirectMember) is taken, when it has one and
  // no argument is var; the step's ArgRoots are its argument roots. nullptr for the call-back's.
  TfsMethodHelper* FMemberDirect = nullptr;
  // Whether a write takes it: an index property that is not read-only.
  bool FMemberDirectWrites = false;
  // The root of the index read by dsTextChar, dsHeldElement, dsHeldChar, dsPlaceChar and
  // dsArrayElement with one index; of the second of dsArrayElement with two, and of dsHeldElement
  // with two written. Roots, read without the expression around them.
  TfsCustomVariable* FIndex = nullptr;
  TfsCustomVariable* FIndex2 = nullptr;
  // A dsHeldElement or dsArrayElement head (FHeadShape): the root of the place's first index.
  TfsCustomVariable* FHeadIndex = nullptr;
  // The first step's target, where the element and character shapes and a head's place start:
  // read without walking the steps.
  TfsCustomVariable* FHeadVar = nullptr;
  // dsHeldElement, and a dsLateTail whose head is a Variant's element: how their indexes read.
  TfsIndexRead FIndexRead = irOnce;
  TfsArrayHelper* FHelper = nullptr;        // dsArrayElement
  TfsDesignatorItem* FIndexItem = nullptr;  // dsArrayElement: the item holding the indexes
};

class TfsDesignator : public TfsCustomVariable, protected TfsDesignatorShapeData {
public:
  explicit TfsDesignator(TfsScript* AScript);
  ~TfsDesignator() override;
  unsigned VariableKinds() const override { return fsvkDesignator; }

  Variant FetchValue() override;
  void StoreValue(const Variant& AValue) override;
  bool EvaluateInt(Integer& I, Variant& V) override;
  Integer EvaluateAsInteger() override;
  void StoreInt(Integer I) override;
  // Where the value lies, for a var parameter's host function to change in place: a text in a
  // variable's slot or in an element (s, a[i], v[i]). nullptr for every other shape and value.
  Variant* TextSlot() override;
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
  // Kinds 1 to 3 are shapes of their own; every other shape is kind 0.
  TfsDesignatorKind DesignatorKind() const;
  TfsDesignatorShape Shape() const { return FShape; }
  // One step, a plain call of a script procedure (CallInPlace's chain when it is a function).
  bool SingleCall() const { return FShape == dsCall; }
  // v[i] (one index read from a slot) where the element lies, as the quick way finds it, to be
  // read in place: nullptr for any other shape, index or value (FetchInt then reads it). The
  // read changes nothing, so whoever reads there instead of fetching reads the same value.
  const Variant* PeekItem() const { return FShape == dsHeldElement ? QuickHeldItem() : nullptr; }

  // v[i], v[i, j] or v[i][j] (an element of a Variant's array, of a row held in one), its
  // indexes read from slots, when Read, read now, names the same element (the same shape over
  // the same variable, each index the same variable's or an equal plain Integer): the element
  // where it lies, to be changed there, as the write's quick way finds it; Type the array's
  // element type, varVariant where a value goes in as it is. nullptr for any other shape, value
  // or element, and for an array another variant shares too. Finding it changes no value.
  Variant* ElementToChange(const TfsDesignator& Read, TVarType& Type);
  // That element changed by By, added (or taken away: Minus), where Read reads it: the sum
  // worked out as the expression would (two plain Integers an Integer while it fits, an Int64
  // beyond; a Double with a Double or a plain Integer a Double) and put in as the write puts it.
  // By reads without effects; BySlot: its value is what its slot holds. False, nothing
  // changed, for any other element, value or array type, and for a float overflow (which the
  // expression raises).
  bool ChangeElementBy(const TfsDesignator& Read, TfsCustomVariable* By, bool BySlot, bool Minus);

  // o.P, a property of the object a variable or parameter holds (late bound too, bound now as an
  // evaluation binds it): true with the object (nullptr for none) and the property. False for
  // any other chain, where nothing but the late binding ran.
  bool PropertyPlace(TObject*& Object, TfsPropertyHelper*& Property);
  // Whether this chain, evaluated now, names the property Read named when its PropertyPlace
  // answered true just now, on the same object, and would bind nothing anew to find it: o.P
  // both, or both late bound on the same variable, built for the class its object has.
  [[gnu::always_inline]] bool SamePropertyAs(const TfsDesignator& Read) const {
    if (!FProperty || FProperty != Read.FProperty || FHeadVar != Read.FHeadVar) return false;
    if (FShape == dsObjectMember) return Read.FShape == dsObjectMember;
    return FShape == dsPending && Read.FShape == dsPending && FBuilt == dsObjectMember && FLateBuilt &&
           Read.FLateBuilt && FLateItem == Read.FLateItem && FLateType == Read.FLateType &&
           FLateClass == Read.FLateClass;
  }
  // Whether the chain may name such a property: o.P already, or late bound.
  bool MayNameProperty() const { return (FShape == dsObjectMember && FProperty) || FShape == dsPending; }
  // Whether the chain may name an element ElementToChange finds: one of a Variant's array
  // already, or late bound.
  bool MayNameElement() const { return FShape == dsHeldElement || FShape == dsLateTail || FShape == dsPending; }

  // Type, read-only flag and shape from the items.
  void Finish();
  // Reading the chain does nothing but read, so that reading it again changes nothing: a
  // variable, an element of an array at indexes that read without effects, or a call of a pure
  // function (TfsMethodHelper::Pure) with arguments that read so.
  bool ReadsOnly() const;
  // Whether a chain of the one step Ref with that many arguments reads and writes Ref as a
  // plain variable (kind dkVariable).
  static bool ReadsAsVariable(const TfsCustomVariable* Ref, int ArgCount);
  // Exchanges the item lists with Other and takes its shape, links, type and flags.
  void TakeOver(TfsDesignator* Other);
  // A target for every step, the arguments its parameters take, each whole; the late tail's
  // too (fs_iprogramcheck.h). Owner is where the chain stands.
  void CheckParts(TfsProgramCheck& Check, const TfsSourcePos& Owner) const;

  // ---- late binding
  // Keeps the chain's XML; LateItem's value decides the shape at each evaluation.
  void SetPending(const TfsXMLItem* Xml, TfsCustomVariable* LateItem);
  bool Pending() const { return static_cast<bool>(FPendingXML); }
  // Builds the chain from the kept XML when the late item's value changed its shape. Answers the
  // living object the late item holds where it found it so (the same one as last time), else
  // nullptr.
  TObject* ResolvePending();
  // A store in the shape of the last build other than a member of the late item, out of line:
  // the member's store keeps no frame for the other shapes' ways.
  [[gnu::noinline]] void StoreBuilt(const Variant* AValue, Integer WriteInt);
  // The object a member of it (dsObjectMember) is read or written on: the one ResolvePending
  // found, when the late item is the head, else the head's own.
  TObject* PendingHead(TObject* Found) const { return Found && FHeadVar == FLateItem ? Found : HeadInstance(); }
  // The part of it that reads the late item's value and builds anew where its shape changed,
  // out of line: the check that the last build still holds takes no frame. Answers as
  // ResolvePending does: the living object the item holds where it found it still of the class
  // last built for, else nullptr.
  [[gnu::noinline]] TObject* Rebind();
  // The late item holding an object by Handle other than the one last seen: that object when it
  // lives and is of the class last built for (a routine walking objects of one class), found
  // without Rebind's reading of the value; else what Rebind answers. Out of line, as Rebind.
  [[gnu::noinline]] TObject* OtherOfClass(Integer Handle);
  // The rest of the chain after a step whose value decides its shape: each evaluation runs
  // this chain, stores its value into Holder and goes on through Tail (late bound on Holder).
  void SetLateTail(TfsDesignator* Tail, TfsCustomVariable* Holder);
  TfsDesignator* LateTail() const { return FLateTail.get(); }

protected:
  // ---- the general chain
  // Walks the chain; Write: the last step stores AValue. Otherwise the last step's value lands
  // in Value, or in *Int (answering true) when Int is given and the value is a plain Integer.
  bool Evaluate(bool Write, const Variant& AValue, Variant& Value, Integer* Int);
  // The entry points' switches, on a shape given: a pending chain switches again on the shape
  // it was built for, a guard that fails on dsChain (or on the shape a rebuild gave). The
  // switches of EvaluateInt and of both writes are their entry points' own bodies: no call
  // between the entry and the shape's way.
  Variant FetchAs(TfsDesignatorShape Shape);
  // Entry: EvaluateInt's own switch, where a pending chain's registered Integer property is read
  // by its own way straight (the other switches go on through FetchObjectMemberOn).
  template <bool Entry = false>
  [[gnu::always_inline]] inline bool EvaluateIntAs(TfsDesignatorShape Shape, Integer& I, Variant& V);
  // Both writes in one switch: *AValue, or the plain Integer WriteInt when AValue is nullptr,
  // which an element takes in place without a Variant.
  [[gnu::always_inline]] inline void StoreAs(TfsDesignatorShape Shape, const Variant* AValue, Integer WriteInt);
  // The shape to go on with once a self-guarded shape's guard failed: the late build redone
  // when the chain binds late, then the shape it gave unless that is Shape again (its guard
  // failed already), else the general chain.
  TfsDesignatorShape Fallback(TfsDesignatorShape Shape);
  // The switches again on that shape, out of line: a shape's own way keeps its frame small.
  [[gnu::noinline]] bool EvaluateIntFallback(TfsDesignatorShape Shape, Integer& I, Variant& V);
  [[gnu::noinline]] void StoreFallback(TfsDesignatorShape Shape, const Variant* AValue, Integer WriteInt);
  // The ways the switches hand a shape on to, out of line: an evaluation inside an argument list
  // keeps only the frames of the ways it takes.
  [[gnu::noinline]] Variant FetchCall();
  [[gnu::noinline]] Variant FetchDirect();
  [[gnu::noinline]] Variant FetchPending();
  [[gnu::noinline]] Variant FetchOther(TfsDesignatorShape Shape);
  [[gnu::noinline]] bool EvaluateIntOther(TfsDesignatorShape Shape, Integer& I, Variant& V);
  [[gnu::noinline]] bool EvaluateMember(Integer* I, Variant& V);
  // dsObjectMember: the member of the object the head variable holds, read (a plain Integer in
  // *I when one is wanted, true) or written (*AValue, or WriteInt when AValue is nullptr).
  [[gnu::noinline]] bool FetchObjectMember(Integer* I, Variant& V) { return FetchObjectMemberOn(HeadInstance(), I, V); }
  void StoreObjectMember(const Variant* AValue, Integer WriteInt) { StoreObjectMemberOn(HeadInstance(), AValue, WriteInt); }
  // The same on the object the head holds, O (nullptr for none), found already.
  [[gnu::noinline]] bool FetchObjectMemberOn(TObject* O, Integer* I, Variant& V);
  [[gnu::noinline]] void StoreObjectMemberOn(TObject* O, const Variant* AValue, Integer WriteInt);
  // Takes the member's own way in for dsObjectMember where it has one (FMemberDirect).
  void DirectMemberFor(TfsDesignatorItem* Step);
  // The object the head variable holds, as a member helper finds it in the chain's value.
  TObject* HeadInstance() const;
  // dsObjectMember's method, called with the head's value as it was before the arguments were
  // evaluated (the general chain reads its first step first): read into V, or written
  // (*Written).
  bool CallObjectMethod(const Variant* Written, Variant& V);
  [[gnu::noinline]] Variant FetchChain();
  [[gnu::noinline]] bool EvaluateIntChain(Integer& I, Variant& V);
  [[gnu::noinline]] void StoreChain(const Variant& AValue);
  // A plain Integer written by a way that takes a Variant.
  [[gnu::noinline]] void StoreIntAsValue(TfsDesignatorShape Shape, Integer I);
  [[gnu::noinline]] void StorePending(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void PerformCallGeneral();
  // dsVarCall's way when its procedure is not running already.
  [[gnu::noinline]] void PerformVarCall();
  [[gnu::noinline]] Integer EvaluateAsIntegerGeneral();

  // How a read by a shape's own way went: not taken (its guard failed, nothing evaluated that
  // the general chain must not evaluate again), a value in Value, a plain Integer in *Int.
  enum TElementAccess { eaNone, eaValue, eaInt };

  // ---- places: where a value lies, for a write that changes it there (template: const for a
  // read, writable for a write, an array shared with another variant copied first)
  // The element or variable the steps before the tail or the character name (FHeadShape):
  // nullptr while its guard fails. Its indexes are read without effects.
  template <bool Write> [[gnu::always_inline]] inline auto HeadAt() -> std::conditional_t<Write, Variant*, const Variant*>;
  // A late tail's value or write within Base, the value its holder would be handed: found in
  // place while the tail was built for a value of Base's kind (and its indexes read without
  // effects); eaNone or false, nothing changed, else. A write stores *AValue, or WriteInt when
  // AValue is nullptr. Inline for the tail of one element (r[k][j]); a longer tail goes on out
  // of line.
  [[gnu::always_inline]] inline TElementAccess FetchIn(const Variant& Base, Variant& Value, Integer* Int);
  [[gnu::always_inline]] inline bool StoreIn(Variant& Base, const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] TElementAccess FetchInTail(const Variant& Base, Variant& Value, Integer* Int);
  [[gnu::noinline]] bool StoreInTail(Variant& Base, const Variant* AValue, Integer WriteInt);
  // dsLateTail's ways: an element of a row (r[k][j]) quickly, calling nothing;
  // anything else in place (General) or else through the holder.
  template <bool Write>
  [[gnu::always_inline]] inline auto QuickLateElement() -> std::conditional_t<Write, Variant*, const Variant*>;
  [[gnu::noinline]] void StoreLate(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void StoreLateGeneral(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void StoreLateThroughHolder(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] bool FetchLate(Variant& V, Integer* Int);
  [[gnu::noinline]] bool FetchLateGeneral(Variant& V, Integer* Int);
  [[gnu::noinline]] bool FetchLateThroughHolder(Variant& V, Integer* Int);
  // A head that is an element of a Variant's array (dsHeldElement): its index evaluated once,
  // the element found where it lies and the tail read or written within it; else the element's
  // value, read by the array's helper at that index, handed through the holder (and written
  // back by it). While the variable holds no array of Variants, nothing evaluated, the way
  // through the holder, a late build redone first.
  [[gnu::noinline]] bool FetchLateAt(Variant& V, Integer* Int);
  [[gnu::noinline]] void StoreLateAt(const Variant* AValue, Integer WriteInt);
  // The tail read from, or written into, the holder given Head's value; a write answers whether
  // the tail indexed the value, which then is in Value to be written back.
  Variant ReadThroughHolder(const Variant& Head);
  bool WriteThroughHolder(Variant& Value, const Variant& AValue);

  // ---- the shapes' own ways
  // dsTextChar, dsHeldChar, dsPlaceChar: a character read or written where its text lies.
  [[gnu::noinline]] Variant FetchChar(TfsDesignatorShape Shape);
  [[gnu::noinline]] void StoreChar(TfsDesignatorShape Shape, const Variant& AValue);
  // dsHeldElement: the element of the variable's array at the value of the index (or two:
  // FIndex2), read or written in place where it can be (HeldElementAt), else through the array
  // helper; nothing evaluated (eaNone, false) while the variable holds no array. A read answers
  // eaInt with a plain Integer in *Int (given when one is wanted), else eaValue with the value
  // in Value; a write stores *AValue, or WriteInt when AValue is nullptr, converted to the
  // array's element type.
  [[gnu::always_inline]] inline TElementAccess ReadHeldElement(Variant& Value, Integer* Int);
  // dsHeldElement's ways: an element found quickly, calling nothing; anything else in
  // place (General), else the shape the guard's failure leaves.
  template <bool Write>
  [[gnu::always_inline]] inline auto QuickHeldElement(TVarType& Type) -> std::conditional_t<Write, Variant*, const Variant*>;
  // v[i] alone (one index from a slot), read: the quick way's element of any one-dimensional
  // array, inline where the switches ask for it.
  const Variant* QuickHeldItem() const {
    if (FIndexRead != irSlot || FIndex2) return nullptr;
    const TfsSlot& held = FHeadVar->Slot();
    const TfsSlot& i = FIndex->Slot();
    if (held.IntHeld || !i.IntHeld) return nullptr;
    return held.Value.ItemRef(i.Int);
  }
  // The same written: the element of an array no other variant shares, Type its element type.
  Variant* QuickHeldItemToWrite(TVarType& Type) {
    if (FIndexRead != irSlot || FIndex2) return nullptr;
    TfsSlot& held = FHeadVar->Slot();
    const TfsSlot& i = FIndex->Slot();
    if (held.IntHeld || !i.IntHeld) return nullptr;
    return held.Value.OwnItemRef(i.Int, Type);
  }
  // Whether Other names the element this chain names (ElementToChange).
  bool SameElementAs(const TfsDesignator& Other) const;
  [[gnu::noinline]] bool FetchHeld(Integer& I, Variant& V);
  [[gnu::noinline]] bool FetchHeldGeneral(Integer& I, Variant& V);
  [[gnu::always_inline]] inline bool WriteHeldElement(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void StoreHeld(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void StoreHeldGeneral(const Variant* AValue, Integer WriteInt);
  [[gnu::noinline]] void ElementThroughHelper(Integer Index, Integer Index2, bool Write, const Variant& AValue,
                                              Variant& Value);
  // dsArrayElement with one index: a plain Integer element quickly, calling nothing but the
  // index's evaluation where it reads without effects; nullptr where the general way goes on
  // (Room takes a value the index's evaluation may leave).
  template <bool Write>
  [[gnu::always_inline]] inline auto QuickArrayElement(Variant& Room) -> std::conditional_t<Write, Variant*, const Variant*>;
  // dsArrayElement: the element of the declared array, in place while the array holds
  // Variants, else through its helper.
  [[gnu::noinline]] bool FetchElement(Integer& I, Variant& V);
  [[gnu::noinline]] void StoreElement(const Variant* AValue, Integer WriteInt);
  // a[i, j]: both indexes evaluated (in order), in I and J when both are plain Integers or the
  // array holds Variants in two dimensions (true: the values converted as its helper converts
  // them), else as Variants in Indexes.
  bool TwoIndexes(Integer& I, Integer& J, Variant (&Indexes)[2]);
  // a[i]: the index evaluated, in I the same way, else as a Variant in Index.
  bool OneIndex(Integer& I, Variant& Index);
  // The helper with all Count indexes evaluated already.
  Variant AccessArrayWith(bool Write, const Variant& AValue, const Variant* Indexes, int Count);
  // With the first of at most three indexes evaluated already.
  Variant AccessArrayFrom(bool Write, const Variant& AValue, const Variant& First);

  // ---- the classifier's parts (Finish)
  void FinishSteps();
  TfsDesignatorShape Classify();
  // The shape of the place the first Steps steps name: dsVariable, dsHeldElement or
  // dsArrayElement with indexes read without effects; dsChain for any other. IndexOnce: a
  // Variant's element at any index, which the caller evaluates once (a late tail's head).
  TfsDesignatorShape PlaceShape(int Steps, bool IndexOnce = false) const;
  // The invariants the shape's ways rely on, asserted once it is decided.
  void CheckShape() const;

  TfsScript* FScript;
  TfsDesignatorSteps FSteps;
  // The shape the chain was last built for (late binding): the Variant kind and, for an
  // object, its class (FLateClass).
  bool FLateBuilt = false;
  TVarType FLateType = varEmpty;
  // The object the chain was last built for, by its handle (0 for none): while the late item
  // holds it and it lives, its class is the one it was built for (a handle names one object).
  Integer FLateHandle = 0;
  // The object the head (or the late item) held when last looked up.
  mutable TRememberedObject FHeadObject;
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

  TfsXMLPackedCopy FPendingXML;
  std::unique_ptr<TfsDesignator> FLateTail;
  TfsCustomVariable* FLateHolder = nullptr;
  // The item whose value decides the shape (late binding).
  TfsCustomVariable* FLateItem = nullptr;
  // The late item is a plain script variable or parameter, its value read from its slot.
  bool FLateItemPlain = false;
  const void* FLateClass = nullptr;
};

// The classes of kinds 1 to 3, which the builder makes for them: the shapes dsVariable,
// dsTextChar and dsArrayElement, evaluated by the switches every designator has.
class TfsVariableDesignator final : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  bool FetchBool() override { return FLinked->FetchBool(); }
};

class TfsStringDesignator final : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
};

class TfsArrayDesignator final : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
};

// An expression whose evaluation reads slots and computes, and does nothing else: constants,
// variables and parameters (alone or through a designator of one), and operators over such.
bool fsReadsWithoutEffects(const TfsCustomVariable* Root);

// Builds a chain from its intermediate XML against the script (late binding); defined by the
// program builder.
TfsDesignator* BuildLateDesignator(TfsScript* Script, const TfsXMLItem* Xml);
