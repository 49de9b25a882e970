// Expression trees: building by precedence, typing, and the operator nodes.
#include "script/fs_iexpression.h"
#include "core/Collation.h"

#include "script/fs_iblocks.h"
#include "script/fs_iclassvariable.h"
#include "script/fs_idesignator.h"
#include "script/fs_iprogramcheck.h"
#include "script/fs_itools.h"
#include "core/ObjectHandles.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"
#include "core/Format.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <typeinfo>

// ---------------------------------------------------------------- nodes

TfsExpressionNode::~TfsExpressionNode() {
  // A discarded long program is cold: the left branch is asked for while the right one goes.
  TfsExpressionNode* left = Left;
  __builtin_prefetch(left);
  delete Right;
  // Down the left branch in a loop: a chain of one level (1 + 1 + ... + 1) is a branch as long
  // as the chain, and a call per node would run out of stack on a long one. Right branches
  // are as deep as brackets nest, which the parser bounds.
  while (left) {
    TfsExpressionNode* next = left->Left;
    left->Left = nullptr;
    delete left;
    left = next;
  }
}

// The tree changes shape while it grows: what an operator reads its operands through is
// worked out once it is final, by typing (TfsExpression::Finish), not at every change.
void TfsExpressionNode::AddChild(TfsExpressionNode* Node) {
  if (!Left) Left = Node;
  else Right = Node;
  Node->Parent = this;
}

void TfsExpressionNode::RemoveChild(TfsExpressionNode* Node) {
  if (Left == Node) Left = nullptr;
  else if (Right == Node) Right = nullptr;
}

void TfsExpressionNode::LinkOperands() {}

void TfsExpressionNode::CheckParts(TfsProgramCheck& Check) const {
  // Another operand beside this one (`1 2`) would never be read.
  if (const TfsExpressionNode* other = Left ? Left : Right) Check.Need(false, other->SourcePosValue());
}

void TfsOperatorNode::CheckParts(TfsProgramCheck& Check) const {
  // Down the left operands in a loop: a chain of one level nests there as deep as it is long.
  const TfsExpressionNode* n = this;
  while (n->IsKind(fsvkOperatorNode)) {
    auto* op = static_cast<const TfsOperatorNode*>(n);
    if (!Check.Operands(op)) return;
    if (op->Right) Check.Node(op->Right, op->SourcePosValue());
    // No left node: a plain variable read through its value.
    if (!Check.Going() || !op->Left) return;
    n = op->Left;
  }
  n->CheckParts(Check);
}

namespace {

TfsCustomVariable* OperandValue(TfsExpressionNode* Node) {
  if (Node && Node->IsKind(fsvkDesignatorNode)) return static_cast<TfsDesignatorNode*>(Node)->Target();
  return Node;
}

bool AnswersTruth(const TfsExpressionNode* Node);

}  // namespace

void TfsOperatorNode::LinkOperands() {
  LeftValue = OperandValue(Left);
  RightValue = OperandValue(Right);
  if (OpCode >= opGreat && OpCode <= opEq) Truth = Left && Right;
  else if (OpCode == opNot) Truth = !Right && AnswersTruth(Left);
  else Truth = (OpCode == opAnd || OpCode == opOr || OpCode == opXor) && AnswersTruth(Left) && AnswersTruth(Right);
}

namespace {

// The node as a T when its class is one (Kind: T's TfsVariableKind bit), else nullptr.
template <class T> T* NodeAs(TfsCustomVariable* Node, unsigned Kind) {
  return Node && Node->IsKind(Kind) ? static_cast<T*>(Node) : nullptr;
}

TfsTypeCode OperandTypeCode(const Variant& V) {
  switch (VarType(V)) {
    case varBoolean: return tcBoolean;
    case varSingle:
    case varDouble:
    case varCurrency: return tcFloat;
    case varOleStr:
    case varString: return tcString;
    default: return tcInteger;
  }
}

}  // namespace

TfsOperandNode::TfsOperandNode(const Variant& AValue) : TfsExpressionNode(OperandTypeCode(AValue)) {
  SetRawValue(AValue);
}

TfsDesignatorNode::TfsDesignatorNode(TfsDesignator* ADesignator) : TfsOperandNode(fsNullValue), FDesignator(ADesignator) {
  SetTypeCode(ADesignator->TypeCode());
  SetTypeNameOf(ADesignator);
  FTarget = ADesignator->DesignatorKind() == dkVariable ? ADesignator->Linked() : ADesignator;
}

TfsDesignatorNode::TfsDesignatorNode(TfsCustomVariable* AVariable)
    : TfsOperandNode(fsNullValue), FDesignator(nullptr), FTarget(AVariable) {
  SetTypeCode(AVariable->TypeCode());
  SetTypeNameOf(AVariable);
}

TfsDesignatorNode::~TfsDesignatorNode() { delete FDesignator; }

TfsCustomVariable* TfsDesignatorNode::PlainVariable() const {
  if (!FDesignator) return FTarget;
  if (FDesignator->DesignatorKind() != dkVariable || FDesignator->Pending() || FDesignator->LateTail()) return nullptr;
  return FDesignator->Linked();
}

TfsCustomVariable* TfsDesignatorNode::FirstRef() const {
  if (!FDesignator) return FTarget;
  return FDesignator->Count() > 0 ? FDesignator->Items(0)->Ref() : nullptr;
}

bool TfsDesignatorNode::TargetReadOnly() const { return FDesignator ? FDesignator->ReadOnly() : FTarget->ReadOnly(); }

void TfsDesignatorNode::CheckParts(TfsProgramCheck& Check) const {
  TfsOperandNode::CheckParts(Check);
  if (FDesignator) Check.Designator(FDesignator, SourcePosValue());
  else Check.Need(FTarget != nullptr, SourcePosValue());
}

void TfsDesignatorNode::StoreTarget(const Variant& AValue) {
  if (FDesignator) FDesignator->StoreValue(AValue);
  else FTarget->StoreValue(AValue);
}

TfsSetNode::TfsSetNode(TfsSetExpression* ASet) : TfsOperandNode(fsNullValue), FSet(ASet) { SetTypeCode(tcVariant); }

TfsSetNode::~TfsSetNode() { delete FSet; }

Variant TfsSetNode::FetchValue() { return FSet->FetchValue(); }

void TfsSetNode::CheckParts(TfsProgramCheck& Check) const {
  TfsOperandNode::CheckParts(Check);
  Check.Set(FSet, SourcePosValue());
}

// ---------------------------------------------------------------- operators

namespace {

inline std::int32_t Wrap(std::uint32_t V) { return static_cast<std::int32_t>(V); }

[[noreturn]] void DivByZero() { throw EDivByZero(SIntZeroDivide); }

// The 32-bit operations; the operands come from Integer-typed nodes. Sums, differences and
// products wrap (in unsigned arithmetic); the one quotient that does not fit wraps too.
inline Integer IntAdd(Integer A, Integer B) { return Wrap(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B)); }
inline Integer IntSub(Integer A, Integer B) { return Wrap(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B)); }
inline Integer IntMul(Integer A, Integer B) { return Wrap(static_cast<std::uint32_t>(A) * static_cast<std::uint32_t>(B)); }
inline Integer IntDiv(Integer A, Integer B) {
  if (B == 0) DivByZero();
  if (B == -1) return Wrap(0u - static_cast<std::uint32_t>(A));
  return A / B;
}
inline Integer IntMod(Integer A, Integer B) {
  if (B == 0) DivByZero();
  if (B == -1) return 0;
  return A % B;
}

// The Variant operations on two plain Integers, as the platform computes them: in 64 bits, an
// Integer when the result fits and an Int64 otherwise (div and mod as for any integers).
inline long long WideAdd(Integer A, Integer B) { return static_cast<long long>(A) + B; }
inline long long WideSub(Integer A, Integer B) { return static_cast<long long>(A) - B; }
inline long long WideMul(Integer A, Integer B) { return static_cast<long long>(A) * B; }
inline long long WideDiv(Integer A, Integer B) {
  if (B == 0) DivByZero();
  return static_cast<long long>(A) / B;
}
inline long long WideMod(Integer A, Integer B) {
  if (B == 0) DivByZero();
  if (B == -1) return 0;
  return A % B;
}

// An arithmetic operator: on the 32-bit path both operands are fetched as Integers (left
// first) and the result is a plain Integer; else the platform's Variant operation, computed
// here when both values are plain Integers.
// Whether the item's value is what its slot holds, read without effects: a variable, a
// parameter or a constant.
bool ReadsSlot(const TfsCustomVariable* Item) {
  if (!Item) return false;
  const unsigned kinds = Item->VariableKinds();
  return (kinds & (fsvkVariable | fsvkParam)) != 0 || kinds == fsvkOperandNode;
}

// Two 8-bit strings where variables, parameters or constants keep them, joined as the Variant
// "+" joins them: read where they lie, without a copy of either to count a share of. False,
// nothing read, for any other values.
// AnyText: text concatenation, which takes wide strings as well and always gives an 8-bit one.
bool JoinSlotTexts(const TfsCustomVariable* Left, const TfsCustomVariable* Right, Variant& V, bool AnyText = false) {
  const Variant& l = Left->Slot().Value;
  const Variant& r = Right->Slot().Value;
  if (Left->Slot().IntHeld || Right->Slot().IntHeld) return false;
  if (AnyText ? !fsIsTextType(l.VType()) || !fsIsTextType(r.VType()) : l.VType() != varString || r.VType() != varString)
    return false;
  const String& a = VarStrRef(l);
  const String& b = VarStrRef(r);
  String joined;
  joined.reserve(a.size() + b.size());
  joined.append(a).append(b);
  V = Variant(std::move(joined));
  return true;
}

// The value of a number as a double: a plain Integer (Held) or a Double variant.
inline bool AsPlainDouble(bool Held, Integer I, const Variant& V, double& D) {
  if (Held) {
    D = I;
    return true;
  }
  return V.GetDouble(D);
}

// An operand's number read where it lies, without effects: in its slot (an operand read from
// its slot), or in the element its designator's quick way finds (Element, TfsDesignator::
// PeekItem). True with the number in D, Whole telling a plain Integer from a Double; false for
// any other value, and where neither way reaches it.
[[gnu::always_inline]] inline bool NumberInPlace(const TfsCustomVariable* Operand, const TfsDesignator* Element, double& D, bool& Whole) {
  Int64 w;
  if (!Element) {
    const TfsSlot& s = Operand->Slot();
    Whole = s.IntHeld;
    return AsPlainDouble(s.IntHeld, s.Int, s.Value, D);
  }
  const Variant* e = Element->PeekItem();
  if (!e) return false;
  Whole = e->VType() == varInteger;
  if (Whole && e->GetWholeInt(w)) {
    D = static_cast<double>(w);
    return true;
  }
  return e->GetDouble(D);
}

// The operand as a designator whose element NumberInPlace may read, else nullptr.
inline const TfsDesignator* ElementOperand(const TfsCustomVariable* Operand) {
  return Operand && Operand->IsKind(fsvkDesignator) ? static_cast<const TfsDesignator*>(Operand) : nullptr;
}

// An operand's plain Integer as its slot holds it, or as an operator among the operands works it
// out from its own operands' slots (TfsOperatorNode::SlotInt): (i * 4 + 1) mod 7 over plain
// Integers. False, nothing evaluated, for anything else.
// Operator: the operand when it is an operator, else nullptr.
inline TfsOperatorNode::TSlotInt OperandSlotInt(const TfsCustomVariable* Operand, const TfsOperatorNode* Operator) {
  const TfsSlot& s = Operand->Slot();
  if (s.IntHeld) return {s.Int, true};
  return Operator ? Operator->SlotInt() : TfsOperatorNode::TSlotInt{};
}

inline const TfsOperatorNode* AsOperator(const TfsCustomVariable* Operand) {
  return Operand && Operand->IsKind(fsvkOperatorNode) ? static_cast<const TfsOperatorNode*>(Operand) : nullptr;
}

template <Integer (*IntOp)(Integer, Integer), long long (*WideOp)(Integer, Integer),
          Variant (*VarOp)(const Variant&, const Variant&)>
class TArithNode : public TfsOperatorNode {
public:
  TArithNode(TfsOpCode AOpCode, int APrecedence) : TfsOperatorNode(AOpCode, APrecedence) {
    ValuesOnly = true;
    Arithmetic = true;
  }
  Variant FetchValue() override {
    if (IntegerPath) return Variant(Compute());
    Integer i;
    Variant v;
    if (FSlotTexts && JoinSlotTexts(LeftValue, RightValue, v)) return v;
    return FetchVariant(i, v) ? Variant(i) : v;
  }
  void LinkOperands() override {
    TfsOperatorNode::LinkOperands();
    FLeftOperator = AsOperator(LeftValue);
    FRightOperator = AsOperator(RightValue);
    FSlotTexts = OpCode == opPlus && ReadsSlot(LeftValue) && ReadsSlot(RightValue);
    FSlotNumbers = (OpCode == opPlus || OpCode == opMinus || OpCode == opMul) && ReadsSlot(LeftValue) &&
                   ReadsSlot(RightValue);
    FRightSlotNumber = (OpCode == opPlus || OpCode == opMinus || OpCode == opMul) && ReadsSlot(RightValue);
    // An element on either side, the other from its slot or an element as well (a[i] * 0.5).
    FLeftElement = ElementOperand(LeftValue);
    FRightElement = ElementOperand(RightValue);
    FPlaceNumbers = (OpCode == opPlus || OpCode == opMinus || OpCode == opMul) && (FLeftElement || FRightElement) &&
                    (FLeftElement || ReadsSlot(LeftValue)) && (FRightElement || ReadsSlot(RightValue));
  }
  // Two plain Integers held in their slots (reading them has no effects), as a parameter and a
  // constant are: the operation without the frame the general path sets up.
  bool EvaluateInt(Integer& I, Variant& V) override {
    const TfsSlot& l = LeftValue->Slot();
    const TfsSlot& r = RightValue->Slot();
    if (l.IntHeld && r.IntHeld) {
      if (IntegerPath) {
        I = IntOp(l.Int, r.Int);
        return true;
      }
      const long long w = WideOp(l.Int, r.Int);
      if (w >= INT32_MIN && w <= INT32_MAX) {
        I = static_cast<Integer>(w);
        return true;
      }
    }
    return EvaluateIntGeneral(I, V);
  }
  TSlotInt SlotInt() const override {
    const TSlotInt a = LeftSlotInt();
    if (!a.Held) return {};
    const TSlotInt b = OperandSlotInt(RightValue, FRightOperator);
    if (!b.Held) return {};
    if (IntegerPath) return {IntOp(a.Value, b.Value), true};
    const long long w = WideOp(a.Value, b.Value);
    if (w < INT32_MIN || w > INT32_MAX) return {};
    return {static_cast<Integer>(w), true};
  }
  Integer EvaluateAsInteger() override {
    if (!IntegerPath) return FetchValueAsInteger();
    const TfsSlot& l = LeftValue->Slot();
    const TfsSlot& r = RightValue->Slot();
    if (l.IntHeld && r.IntHeld) return IntOp(l.Int, r.Int);
    // An operand that is itself an operator ((i * 2 + 4) mod 13): fetched from here.
    return Compute();
  }

protected:
  TSlotInt LeftSlotInt() const { return OperandSlotInt(LeftValue, FLeftOperator); }

private:
  // The operands when they are operators (their SlotInt is asked), else nullptr.
  const TfsOperatorNode* FLeftOperator = nullptr;
  const TfsOperatorNode* FRightOperator = nullptr;
  [[gnu::noinline]] bool EvaluateIntGeneral(Integer& I, Variant& V) {
    if (FSlotNumbers && !IntegerPath && SlotFloats(V)) return false;
    if (FPlaceNumbers && !IntegerPath && PlaceFloats(V)) return false;
    if (FSlotTexts && !IntegerPath && JoinSlotTexts(LeftValue, RightValue, V)) return false;
    if (!IntegerPath) return FetchVariant(I, V);
    I = Compute();
    return true;
  }
  // A call among the operands recurses through here: the Integer path keeps its frame to the
  // two fetches, and the Variant's way, whose frame holds a Variant and more, is a call of its
  // own (inlined here, it made every level of a recursion through an operand four times deeper).
  [[gnu::noinline]] Integer FetchValueAsInteger() { return FetchValue().AsInteger(); }
  Integer Compute() {
    Integer l = LeftValue->FetchAsInteger();
    return IntOp(l, RightValue->FetchAsInteger());
  }
  // "+" of two operands read from their slots: two texts there are joined in place.
  bool FSlotTexts = false;
  // +, - or * of two operands read from their slots: a Double with a Double or a plain Integer
  // there (i * 0.001) is worked out where they lie, without a Variant copied out of either.
  bool FSlotNumbers = false;
  // +, - or * whose right operand is read from its slot: a Double there is read where it lies
  // when the left one's value is a Double too (a[k] + 1.5).
  bool FRightSlotNumber = false;
  // +, - or * with an element on one side or both and a slot on the other: a Double among two
  // numbers read where they lie (NumberInPlace) is worked out there, as SlotFloats does.
  bool FPlaceNumbers = false;
  const TfsDesignator* FLeftElement = nullptr;
  const TfsDesignator* FRightElement = nullptr;
  bool PlaceFloats(Variant& V) const {
    double x, y;
    bool wholeX, wholeY;
    if (!NumberInPlace(LeftValue, FLeftElement, x, wholeX) || !NumberInPlace(RightValue, FRightElement, y, wholeY) ||
        (wholeX && wholeY))
      return false;
    return FloatResult(x, y, V);
  }
  // X op Y for +, - and * into V as a Double, the platform's float rule; false, V as it was,
  // where the platform refuses the result (an overflow).
  bool FloatResult(double X, double Y, Variant& V) const {
    const double result = OpCode == opPlus ? X + Y : OpCode == opMinus ? X - Y : X * Y;
    if (std::isinf(result) && std::isfinite(X) && std::isfinite(Y)) return false;
    V.AssignDouble(result);
    return true;
  }
  bool SlotFloats(Variant& V) const {
    const TfsSlot& l = LeftValue->Slot();
    const TfsSlot& r = RightValue->Slot();
    double x, y;
    if (l.IntHeld == r.IntHeld && l.IntHeld) return false;
    if (!AsPlainDouble(l.IntHeld, l.Int, l.Value, x) || !AsPlainDouble(r.IntHeld, r.Int, r.Value, y)) return false;
    return FloatResult(x, y, V);
  }
  // X op Y for +, - and * of two numbers, a Double among them, into V, which holds one of the
  // two Doubles already: the platform's float rule without its walk of kinds. False, V as it
  // was, for the other operators and for a result the platform refuses (an overflow).
  bool FloatInPlace(double X, double Y, Variant& V) const {
    double r;
    switch (OpCode) {
      case opPlus: r = X + Y; break;
      case opMinus: r = X - Y; break;
      case opMul: r = X * Y; break;
      default: return false;
    }
    if (std::isinf(r) && std::isfinite(X) && std::isfinite(Y)) return false;
    return V.ReplaceDouble(r);
  }
  // X op Y for +, - and * of an Int64 (a property of 64 bits) and a plain Integer, into V, which
  // holds the Int64: the platform's integer rule (an Int64 answer) without its walk of kinds.
  // False, V as it was, for the other operators and past 64 bits, where the platform goes on
  // in floats.
  bool WideInPlace(Int64 X, Integer Y, Variant& V) const {
    long long r;
    bool overflow;
    switch (OpCode) {
      case opPlus: overflow = __builtin_add_overflow(X, static_cast<long long>(Y), &r); break;
      case opMinus: overflow = __builtin_sub_overflow(X, static_cast<long long>(Y), &r); break;
      case opMul: overflow = __builtin_mul_overflow(X, static_cast<long long>(Y), &r); break;
      default: return false;
    }
    return !overflow && V.ReplaceInt64(r);
  }
  // The Variant operation: true with a plain Integer result in I, else the result in V. The
  // right operand is read on from the left one's kind, as the last act: an operand that
  // recurses (a call) keeps only the frame of the half it takes.
  [[gnu::always_inline]] bool FetchVariant(Integer& I, Variant& V) {
    Integer a;
    if (LeftValue->FetchInt(a, V)) return IntThenRight(a, I, V);
    return VariantThenRight(I, V);
  }
  // The left operand read as the plain Integer A.
  [[gnu::noinline]] bool IntThenRight(Integer A, Integer& I, Variant& V) {
    Integer b;
    if (RightValue->FetchInt(b, V)) {
      const long long r = WideOp(A, b);
      if (r >= INT32_MIN && r <= INT32_MAX) {
        I = static_cast<Integer>(r);
        return true;
      }
      return WideResult(r, V);
    }
    return IntWithValue(A, V);
  }
  [[gnu::noinline]] static bool WideResult(long long R, Variant& V) {
    V = Variant(R);
    return false;
  }
  // A plain Integer A and the right operand's value in V.
  [[gnu::noinline]] bool IntWithValue(Integer A, Variant& V) {
    if (double y; V.GetDouble(y) && FloatInPlace(A, y, V)) return false;
    V = VarOp(Variant(A), V);
    return false;
  }
  // The left operand's value in V.
  [[gnu::noinline]] bool VariantThenRight(Integer& I, Variant& V) {
    if (FRightSlotNumber)
      if (const TfsSlot& s = RightValue->Slot(); !s.IntHeld)
        if (double x, y; V.GetDouble(x) && s.Value.GetDouble(y) && FloatInPlace(x, y, V)) return false;
    Integer b;
    Variant r;
    const bool whole = RightValue->FetchInt(b, r);
    if (Int64 x; whole && V.VType() == varInt64 && V.GetWholeInt(x) && WideInPlace(x, b, V)) return false;
    if (double x, y; V.GetDouble(x) && AsPlainDouble(whole, b, r, y) && FloatInPlace(x, y, V)) return false;
    if (whole) r = Variant(b);
    // A text the left operand made for this sum alone ((a + b) + c) takes the right one onto
    // its end where it lies: a chain of joins costs each piece once.
    if (OpCode == opPlus && VarStrAppend(V, r)) return false;
    V = VarOp(V, r);
    return false;
  }
};

Variant VarAdd(const Variant& A, const Variant& B) { return A + B; }
Variant VarSub(const Variant& A, const Variant& B) { return A - B; }
Variant VarMul(const Variant& A, const Variant& B) { return A * B; }

#define KELM_ARITH(Class, Code, Level, IntOp, WideOp, VarOp)         \
  class Class final : public TArithNode<IntOp, WideOp, VarOp> {      \
  public:                                                            \
    Class() : TArithNode(Code, Level) {}                             \
  };

KELM_ARITH(TPlusNode, opPlus, 3, IntAdd, WideAdd, VarAdd)
KELM_ARITH(TMinusNode, opMinus, 3, IntSub, WideSub, VarSub)
KELM_ARITH(TMulNode, opMul, 2, IntMul, WideMul, VarMul)
KELM_ARITH(TDivIntNode, opDivInt, 2, IntDiv, WideDiv, VarIntDiv)

#undef KELM_ARITH

// "mod" by a constant other than 0 (i mod 10): the remainder of two plain Integers by a
// multiplication with the divisor's inverse, worked out once, where a division instruction
// costs several times as much. The remainder takes the dividend's sign, as IntMod's does.
class TModNode final : public TArithNode<IntMod, WideMod, VarMod> {
public:
  TModNode() : TArithNode(opMod, 2) {}
  void LinkOperands() override {
    TArithNode::LinkOperands();
    FDivisor = 0;
    if (!RightValue || !fsIsExactly<TfsOperandNode>(RightValue)) return;
    const TfsSlot& r = RightValue->Slot();
    if (!r.IntHeld || r.Int == 0) return;
    FDivisor = r.Int;
    FMagnitude = r.Int < 0 ? 0u - static_cast<std::uint32_t>(r.Int) : static_cast<std::uint32_t>(r.Int);
    // ceil(2^64 / d): the low 64 bits of n times it, times d, have n mod d as their high bits,
    // for every 32-bit n (d 1 wraps to 0, and every remainder by 1 is 0).
    FInverse = UINT64_C(0xFFFFFFFFFFFFFFFF) / FMagnitude + 1;
  }
  bool EvaluateInt(Integer& I, Variant& V) override {
    const TfsSlot& l = LeftValue->Slot();
    if (FDivisor != 0) {
      if (l.IntHeld) {
        I = Remainder(l.Int);
        return true;
      }
      return ByConstant(I, V);
    }
    return ByAny(I, V);
  }
  TSlotInt SlotInt() const override {
    if (FDivisor == 0) return TArithNode::SlotInt();
    const TSlotInt a = LeftSlotInt();
    if (!a.Held) return {};
    return {Remainder(a.Value), true};
  }
  Integer EvaluateAsInteger() override {
    const TfsSlot& l = LeftValue->Slot();
    if (FDivisor != 0) {
      if (l.IntHeld) return Remainder(l.Int);
      // On the 32-bit path the dividend is fetched as an Integer, no Variant between them.
      if (IntegerPath) return Remainder(LeftValue->FetchAsInteger());
      return ByConstantAsInteger();
    }
    return TArithNode::EvaluateAsInteger();
  }

private:
  // A dividend that is no slot's plain Integer ((i + 5) mod 10): evaluated once, then as the
  // general path goes on with it, the divisor being a constant that reading changes nothing of.
  // Out of line: the remainder of a plain Integer in a slot saves no registers for it.
  [[gnu::noinline]] bool ByAny(Integer& I, Variant& V) { return TArithNode::EvaluateInt(I, V); }
  [[gnu::noinline]] Integer ByConstantAsInteger() {
    Integer i;
    Variant v;
    return ByConstant(i, v) ? i : v.AsInteger();
  }
  [[gnu::noinline]] bool ByConstant(Integer& I, Variant& V) {
    Integer a;
    if (LeftValue->FetchInt(a, V)) {
      I = Remainder(a);
      return true;
    }
    if (IntegerPath) {
      I = Remainder(V.AsInteger());
      return true;
    }
    V = VarMod(V, Variant(FDivisor));
    return false;
  }
  Integer Remainder(Integer A) const {
    const std::uint32_t n = A < 0 ? 0u - static_cast<std::uint32_t>(A) : static_cast<std::uint32_t>(A);
    const std::uint64_t low = FInverse * n;
    const auto r = static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * FMagnitude) >> 64);
    return A < 0 ? -static_cast<Integer>(r) : static_cast<Integer>(r);
  }

  Integer FDivisor = 0;  // 0: no constant divisor
  std::uint32_t FMagnitude = 0;
  std::uint64_t FInverse = 0;
};

// The value of a slot as a double when it is a plain number: a plain Integer or a Double.
inline bool SlotNumber(const TfsSlot& S, double& D) { return AsPlainDouble(S.IntHeld, S.Int, S.Value, D); }

// Whether an operand answers a Boolean whatever it reads: a Boolean constant, or an operator
// that noted so when its children were linked (TfsOperatorNode::Truth). A variable typed
// Boolean may hold another kind (a Variant assigned to it), so it is asked at run time instead.
bool AnswersTruth(const TfsExpressionNode* Node) {
  if (!Node) return false;
  if (Node->IsKind(fsvkOperatorNode)) return static_cast<const TfsOperatorNode*>(Node)->Truth;
  return fsIsExactly<TfsOperandNode>(Node) && !Node->Slot().IntHeld && Node->SlotValue().VType() == varBoolean;
}

// An operand read once (left before right): true with its truth in B where it is a Boolean,
// else false with its value in V. Known: the operand answers a Boolean (AnswersTruth); Slot:
// it is a variable, parameter or constant (ReadsSlot), whose Boolean is read where it lies.
[[gnu::always_inline]] inline bool OperandTruth(TfsCustomVariable* Node, bool Known, bool& B, Variant& V,
                                                 bool Slot = false) {
  if (Slot) {
    const TfsSlot& s = Node->Slot();
    if (!s.IntHeld && s.Value.VType() == varBoolean) {
      B = s.Value.AsBoolean();
      return true;
    }
  }
  if (Known) {
    B = Node->FetchBool();
    return true;
  }
  return Node->FetchTruth(B, V);
}

// V's truth in B when it is a Boolean (true), else false.
inline bool TruthOf(const Variant& V, bool& B) {
  if (V.VType() != varBoolean) return false;
  B = V.AsBoolean();
  return true;
}

// The value and the truth of a logic operator whose FetchTruth answers both (xor, not): its
// truth as a Boolean, else the value it gave.
template <class TNode> Variant ValueOf(TNode& Node) {
  bool b;
  Variant v;
  return Node.TNode::FetchTruth(b, v) ? Variant(b) : v;
}
template <class TNode> bool TruthOfValue(TNode& Node) {
  bool b;
  Variant v;
  return Node.TNode::FetchTruth(b, v) ? b : v.AsBoolean();
}

// Both operands of "and", "or" or "xor" over values of any kind, left first, each once: the
// platform's operator is logical on two Booleans, which are answered here without it.
class TLogicOperands {
public:
  void Link(const TfsOperatorNode* Op) {
    FLeftTruth = AnswersTruth(Op->Left);
    FRightTruth = AnswersTruth(Op->Right);
    FLeftSlot = ReadsSlot(Op->LeftValue);
    FRightSlot = ReadsSlot(Op->RightValue);
  }
  // True with both truths in A and B, else false with both values in VA and VB.
  [[gnu::always_inline]] bool Fetch(const TfsOperatorNode* Op, bool& A, bool& B, Variant& VA, Variant& VB) const {
    const bool ta = OperandTruth(Op->LeftValue, FLeftTruth, A, VA, FLeftSlot);
    const bool tb = OperandTruth(Op->RightValue, FRightTruth, B, VB, FRightSlot);
    if (ta && tb) return true;
    if (ta) VA = Variant(A);
    if (tb) VB = Variant(B);
    return false;
  }

private:
  bool FLeftTruth = false, FRightTruth = false;
  bool FLeftSlot = false, FRightSlot = false;
};

// A comparison: two plain Integers compare as such, anything else by the platform's rules.
// Equality: = or <>, which two texts answer by their bytes alone.
template <bool (*IntCmp)(Integer, Integer), bool (*VarCmp)(const Variant&, const Variant&), bool Equality>
class TCompareNode : public TfsOperatorNode {
public:
  TCompareNode(TfsOpCode AOpCode, int APrecedence) : TfsOperatorNode(AOpCode, APrecedence) { ValuesOnly = true; }
  Variant FetchValue() override { return Variant(FetchBool()); }
  bool FetchTruth(bool& B, Variant&) override {
    B = FetchBool();
    return true;
  }
  bool FetchBool() override {
    // Two plain Integers held in their slots: reading them has no effects, so nothing is
    // evaluated out of order.
    const TfsSlot& l = LeftValue->Slot();
    const TfsSlot& r = RightValue->Slot();
    if (l.IntHeld) {
      if (r.IntHeld) return IntCmp(l.Int, r.Int);
      // A plain Integer held in the left one's slot (read first, as the general way reads it)
      // against anything but a slot (a member read, a sum with one): only the right one fetched.
      if (FIntLeftWay) return CompareWithInt(l.Int);
    }
    if (FSlotOperands) {
      // Two texts where variables, parameters or constants keep them: compared where they
      // lie, by the one routine every string comparison takes, without a copy of either (a
      // copy counts a share of the text, twice per comparison).
      if (fsIsTextType(l.Value.VType()) && fsIsTextType(r.Value.VType())) return TextCmp(l.Value, r.Value);
      return SlotCompare(l, r);
    }
    return Compare();
  }
  void LinkOperands() override {
    TfsOperatorNode::LinkOperands();
    FSlotOperands = ReadsSlot(LeftValue) && ReadsSlot(RightValue);
    FLeftTruth = AnswersTruth(Left);
    FRightTruth = AnswersTruth(Right);
    FIntLeftWay = !FSlotOperands && !FLeftTruth && !FRightTruth;
  }

private:
  bool FSlotOperands = false;
  // CompareWithInt answers for a plain Integer on the left: the operands are not both read from
  // slots (SlotCompare's way) and neither answers a Boolean (Compare's way by truths).
  bool FIntLeftWay = false;
  // The operand answers a Boolean (AnswersTruth): asked for it without a Variant.
  bool FLeftTruth = false, FRightTruth = false;

  // x op y for two texts, by the one routine every string comparison takes.
  static bool TextCmp(const Variant& L, const Variant& R) {
    if constexpr (Equality) return IntCmp(SameCodePageStr(VarStrRef(L), VarStrRef(R)) ? 0 : 1, 0);
    return IntCmp(CompareCodePageStr(VarStrRef(L), VarStrRef(R)), 0);
  }

  // x op y for two doubles, as the platform orders two numbers (a NaN equal to nothing and
  // ordered before or after nothing), which is how the operators on doubles answer.
  static bool NumberCmp(double X, double Y) {
    if constexpr (Equality) return IntCmp(X == Y ? 0 : 1, 0);
    if (X < Y) return IntCmp(0, 1);
    if (X > Y) return IntCmp(1, 0);
    if (X == Y) return IntCmp(0, 0);
    return false;
  }

  // Operands read from their slots that are not two texts: apart from the texts' path, which
  // string comparisons take and which stays short.
  [[gnu::noinline]] bool SlotCompare(const TfsSlot& L, const TfsSlot& R) {
    // Two numbers there, a Double among them: as floats, as the platform compares them.
    if (double x, y; SlotNumber(L, x) && SlotNumber(R, y)) return NumberCmp(x, y);
    // Two Booleans there: False before True.
    if (L.Value.VType() == varBoolean && R.Value.VType() == varBoolean)
      return IntCmp(L.Value.AsBoolean(), R.Value.AsBoolean());
    return Compare();
  }

  // Compare with the left operand's value known to be the plain Integer A: the right one
  // fetched, then compared as Compare compares a plain Integer with it.
  [[gnu::noinline]] bool CompareWithInt(Integer A) {
    Integer b;
    Variant vb;
    if (RightValue->FetchInt(b, vb)) return IntCmp(A, b);
    if (double y; vb.GetDouble(y)) return NumberCmp(A, y);
    return VarCmp(Variant(A), vb);
  }

  [[gnu::noinline]] bool Compare() {
    Integer a, b;
    Variant va, vb;
    if (FLeftTruth || FRightTruth) {
      // False orders before True, as the platform orders two Booleans.
      bool x, y;
      const bool tx = OperandTruth(LeftValue, FLeftTruth, x, va);
      const bool ty = OperandTruth(RightValue, FRightTruth, y, vb);
      if (tx && ty) return IntCmp(x, y);
      if (tx) va = Variant(x);
      if (ty) vb = Variant(y);
      return VarCmp(va, vb);
    }
    const bool ia = LeftValue->FetchInt(a, va);
    const bool ib = RightValue->FetchInt(b, vb);
    if (ia && ib) return IntCmp(a, b);
    // Two texts fetched (elements of arrays, results of calls): as where slots keep them.
    if (!ia && !ib && fsIsTextType(va.VType()) && fsIsTextType(vb.VType())) return TextCmp(va, vb);
    // Plain numbers, a Double among them: as floats, without the platform's walk of kinds.
    double x, y;
    if (AsPlainDouble(ia, a, va, x) && AsPlainDouble(ib, b, vb, y)) return NumberCmp(x, y);
    return VarCmp(ia ? Variant(a) : va, ib ? Variant(b) : vb);
  }
};

#define KELM_CMP(Class, Code, Op, Equality)                                                    \
  inline bool Class##Int(Integer A, Integer B) { return A Op B; }                              \
  inline bool Class##Var(const Variant& A, const Variant& B) { return A Op B; }                \
  class Class final : public TCompareNode<Class##Int, Class##Var, Equality> {                  \
  public:                                                                                      \
    Class() : TCompareNode(Code, 4) {}                                                         \
  };

KELM_CMP(TGreatNode, opGreat, >, false)
KELM_CMP(TLessNode, opLess, <, false)
KELM_CMP(TLessEqNode, opLessEq, <=, false)
KELM_CMP(TGreatEqNode, opGreatEq, >=, false)
KELM_CMP(TNonEqNode, opNonEq, !=, true)
KELM_CMP(TEqNode, opEq, ==, true)

#undef KELM_CMP

#define KELM_OP(Class, Code, Level, ...)                                   \
  class Class final : public TfsOperatorNode {                              \
  public:                                                                   \
    Class() : TfsOperatorNode(Code, Level) {}                               \
    Variant FetchValue() override { __VA_ARGS__ }                                \
  };

KELM_OP(TNoneNode, opNone, 7, return Left->FetchValue();)
KELM_OP(TShlNode, opShl, 2, Variant l = Left->FetchValue(); return VarShl(l, Right->FetchValue());)
KELM_OP(TShrNode, opShr, 2, Variant l = Left->FetchValue(); return VarShr(l, Right->FetchValue());)
KELM_OP(TLeftBracketNode, opLeftBracket, 6, return Left->FetchValue();)
KELM_OP(TRightBracketNode, opRightBracket, 5, return Left->FetchValue();)

#undef KELM_OP

// A minus before an operand: a plain Integer's negation stays a plain Integer, as the
// platform's negation gives it (all but the lowest Integer, whose negation widens).
class TUnMinusNode final : public TfsOperatorNode {
public:
  TUnMinusNode() : TfsOperatorNode(opUnMinus, 1) {}
  Variant FetchValue() override {
    Integer i;
    Variant v;
    return EvaluateInt(i, v) ? Variant(i) : v;
  }
  bool EvaluateInt(Integer& I, Variant& V) override {
    Integer a;
    if (Left->FetchInt(a, V)) {
      if (a != std::numeric_limits<Integer>::min()) {
        I = -a;
        return true;
      }
      V = Variant(a);
    } else if (double d; V.GetDouble(d)) {
      // A Double the operand made for this minus alone: turned over where it lies.
      V.ReplaceDouble(-d);
      return false;
    }
    V = VarNeg(V);
    return false;
  }
};

// "/": the platform's division, computed here for plain Integers and Doubles with a divisor
// other than zero and a finite quotient (the platform raises for the others).
class TDivFloatNode final : public TfsOperatorNode {
public:
  TDivFloatNode() : TfsOperatorNode(opDivFloat, 2) { ValuesOnly = true; }
  Variant FetchValue() override {
    Variant v;
    Quotient(v);
    return v;
  }
  bool EvaluateInt(Integer&, Variant& V) override {
    Quotient(V);
    return false;
  }

private:
  void Quotient(Variant& V) {
    // Two plain Integers held in their slots (a counter and a constant): read without effects.
    const TfsSlot& l = LeftValue->Slot();
    const TfsSlot& r = RightValue->Slot();
    if (l.IntHeld && r.IntHeld && r.Int != 0) {
      const double q = static_cast<double>(l.Int) / r.Int;
      if (!V.ReplaceDouble(q)) V = Variant(q);
      return;
    }
    Integer a, b;
    Variant va, vb;
    const bool ia = LeftValue->FetchInt(a, va);
    const bool ib = RightValue->FetchInt(b, vb);
    double x, y;
    if (AsPlainDouble(ia, a, va, x) && AsPlainDouble(ib, b, vb, y) && y != 0) {
      const double r = x / y;
      if (std::isfinite(r)) {
        if (!V.ReplaceDouble(r)) V = Variant(r);
        return;
      }
    }
    V = (ia ? Variant(a) : va) / (ib ? Variant(b) : vb);
  }
};

// Boolean operators short-circuit when both operands are Boolean-typed; over other operands
// both are evaluated, and two Booleans combine logically as the platform's operator combines
// them. "or" and "and" differ only in which truth of the left operand settles the answer.
template <bool IsOr>
class TShortCircuitNode final : public TfsOperatorNode {
public:
  TShortCircuitNode() : TfsOperatorNode(IsOr ? opOr : opAnd, IsOr ? 3 : 2) {}
  Variant FetchValue() override {
    // Two sides that answer Booleans give the answer's very value as a truth.
    if (BooleanPath && Truth) return Variant(FetchBool());
    if (BooleanPath) {
      Variant l = Left->FetchValue();
      return l.AsBoolean() == IsOr ? l : Right->FetchValue();
    }
    bool a, b;
    Variant va, vb;
    if (FOperands.Fetch(this, a, b, va, vb)) return Variant(Combine(a, b));
    return Platform(va, vb);
  }
  bool FetchBool() override {
    if (BooleanPath) {
      const bool l = Left->FetchBool();
      return l == IsOr ? l : Right->FetchBool();
    }
    return AnyBool();
  }
  bool FetchTruth(bool& B, Variant& V) override {
    if (BooleanPath && Truth) {
      B = FetchBool();
      return true;
    }
    if (BooleanPath) {
      // As FetchValue: the left operand's value when its truth settles the answer, else the
      // right one's; each read as a truth where it is a Boolean.
      if (Left->FetchTruth(B, V)) {
        if (B == IsOr) return true;
      } else if (V.AsBoolean() == IsOr) {
        return false;
      }
      return Right->FetchTruth(B, V);
    }
    // The left operand's value, where it is no Boolean, is read into V itself.
    bool a, b;
    Variant vb;
    if (FOperands.Fetch(this, a, b, V, vb)) {
      B = Combine(a, b);
      return true;
    }
    return TruthOf(V = Platform(V, vb), B);
  }
  void LinkOperands() override {
    TfsOperatorNode::LinkOperands();
    FOperands.Link(this);
  }

private:
  static bool Combine(bool a, bool b) { return IsOr ? (a || b) : (a && b); }
  static Variant Platform(const Variant& a, const Variant& b) { return IsOr ? VarOr(a, b) : VarAnd(a, b); }
  // Over operands of any kind: apart, so that the Boolean path above keeps its short frame.
  [[gnu::noinline]] bool AnyBool() {
    bool a, b;
    Variant va, vb;
    if (FOperands.Fetch(this, a, b, va, vb)) return Combine(a, b);
    return Platform(va, vb).AsBoolean();
  }
  TLogicOperands FOperands;
};
using TOrNode = TShortCircuitNode<true>;
using TAndNode = TShortCircuitNode<false>;

class TXorNode final : public TfsOperatorNode {
public:
  TXorNode() : TfsOperatorNode(opXor, 3) {}
  Variant FetchValue() override { return ValueOf(*this); }
  bool FetchBool() override { return TruthOfValue(*this); }
  bool FetchTruth(bool& B, Variant& V) override {
    bool a, b;
    Variant vb;
    if (FOperands.Fetch(this, a, b, V, vb)) {
      B = a != b;
      return true;
    }
    return TruthOf(V = VarXor(V, vb), B);
  }
  void LinkOperands() override {
    TfsOperatorNode::LinkOperands();
    FOperands.Link(this);
  }

private:
  TLogicOperands FOperands;
};

// "not": of an operand that answers a Boolean (a comparison, "or" of two), its answer turned
// over without a Variant; of a Boolean any operand gave, its truth turned over; of anything else
// the platform's not (bitwise for numbers).
class TNotNode final : public TfsOperatorNode {
public:
  TNotNode() : TfsOperatorNode(opNot, 1) {}
  Variant FetchValue() override { return ValueOf(*this); }
  bool FetchBool() override { return TruthOfValue(*this); }
  bool FetchTruth(bool& B, Variant& V) override {
    if (FOfTruth) {
      B = !Left->FetchBool();
      return true;
    }
    if (Left->FetchTruth(B, V)) {
      B = !B;
      return true;
    }
    return TruthOf(V = VarNot(V), B);
  }
  void LinkOperands() override {
    TfsOperatorNode::LinkOperands();
    FOfTruth = AnswersTruth(Left);
  }

private:
  bool FOfTruth = false;
};

// Text concatenation: any operands, joined as text.
class TStrCatNode final : public TfsOperatorNode {
public:
  TStrCatNode() : TfsOperatorNode(opPlus, 3) { StrCat = true; }
  Variant FetchValue() override {
    Variant l;
    if (FSlotTexts && JoinSlotTexts(LeftValue, RightValue, l, true)) return l;
    l = Left->FetchValue();
    const Variant r = Right->FetchValue();
    // A text the left operand made for this join alone takes the right one onto its end.
    if (VarStrAppendText(l, r)) return l;
    return Variant(VarToStr(l) + VarToStr(r));
  }
  void LinkOperands() override {
    TfsOperatorNode::LinkOperands();
    FSlotTexts = ReadsSlot(LeftValue) && ReadsSlot(RightValue);
  }

private:
  bool FSlotTexts = false;
};

// Whether V is among the elements of a one-dimensional array, a Null element marking a range
// between its neighbours.
bool ArrayContains(const Variant& A, const Variant& V) {
  if (VarArrayDimCount(A) != 1) throw EVariantNotAnArrayError(SVarNotArray);
  int low = VarArrayLowBound(A, 1), high = VarArrayHighBound(A, 1);
  for (int i = low; i <= high; ++i) {
    Variant e = A.GetElement({i});
    if (i + 2 <= high && VarIsNull(A.GetElement({i + 1}))) {
      if (V >= e && V <= A.GetElement({i + 2})) return true;
      i += 2;
    } else if (V == e) {
      return true;
    }
  }
  return false;
}

class TInNode final : public TfsOperatorNode {
public:
  TInNode() : TfsOperatorNode(opIn, 4) {}
  Variant FetchValue() override {
    if (auto* set = NodeAs<TfsSetNode>(Right, fsvkSetNode)) {
      Variant l = Left->FetchValue();
      return Variant(SetContains(set->Set(), l));
    }
    Variant a = Right->FetchValue();
    // A set held as bits (a set property, a set-typed item) answers by its bits.
    if (VarIsOrdinal(a) && VarType(a) != varBoolean) return Variant(SetBitsContain(a, Left->FetchValue()));
    return Variant(ArrayContains(a, Left->FetchValue()));
  }
};

class TIsNode final : public TfsOperatorNode {
public:
  TIsNode() : TfsOperatorNode(opIs, 4) {}
  Variant FetchValue() override {
    Variant l = Left->FetchValue();
    TObject* obj = ObjectOf(l.AsInteger());
    auto* d = NodeAs<TfsDesignatorNode>(Right, fsvkDesignatorNode);
    auto* cls = d ? dynamic_cast<TfsClassVariable*>(d->FirstRef()) : nullptr;
    return Variant(obj && cls && obj->InheritsFrom(cls->ClassRef()));
  }
};

struct TOpWord {
  std::string_view Word;  // lengths compared before the bytes
  TfsOperatorNode* (*Create)();
};

template <class T> TfsOperatorNode* Make() { return new T(); }

constexpr TOpWord kOpWords[] = {
    {" ", Make<TNoneNode>},       {">", Make<TGreatNode>},     {"<", Make<TLessNode>},
    {"<=", Make<TLessEqNode>},    {">=", Make<TGreatEqNode>},  {"<>", Make<TNonEqNode>},
    {"=", Make<TEqNode>},         {"+", Make<TPlusNode>},      {"STRCAT", Make<TStrCatNode>},
    {"-", Make<TMinusNode>},      {"OR", Make<TOrNode>},       {"XOR", Make<TXorNode>},
    {"*", Make<TMulNode>},        {"/", Make<TDivFloatNode>},  {"DIV", Make<TDivIntNode>},
    {"MOD", Make<TModNode>},      {"AND", Make<TAndNode>},     {"SHL", Make<TShlNode>},
    {"SHR", Make<TShrNode>},      {"(", Make<TLeftBracketNode>}, {")", Make<TRightBracketNode>},
    {"NOT", Make<TNotNode>},      {"UNMINUS", Make<TUnMinusNode>}, {"IN", Make<TInNode>},
    {"IS", Make<TIsNode>},
};

bool IsComparison(TfsOpCode Op) { return (Op >= opGreat && Op <= opEq) || Op == opIn || Op == opIs; }

}  // namespace

namespace {

// Whether Word is Upper ignoring the case of ASCII letters (the operator words are ASCII).
bool SameOpWord(std::string_view Word, std::string_view Upper) {
  if (Word.size() != Upper.size()) return false;
  for (std::size_t i = 0; i < Word.size(); ++i) {
    const char c = Word[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != Upper[i]) return false;
  }
  return true;
}

// The level of ")" (TRightBracketNode): it climbs to the nearest "(" and no further.
constexpr int kRightBracketLevel = 5;

}  // namespace

namespace {

// The one-character operators by their character: an expression's operators are nearly all
// of them, and none is a letter, so no case folds one.
using TOpMaker = TfsOperatorNode* (*)();
struct TOneCharOps {
  TOpMaker ByChar[128] = {};
  constexpr TOneCharOps() {
    for (const TOpWord& o : kOpWords)
      if (o.Word.size() == 1) ByChar[static_cast<unsigned char>(o.Word[0]) & 127] = o.Create;
  }
};
constexpr TOneCharOps kOneCharOps;

}  // namespace

TfsOperatorNode* CreateOperatorNode(const String& Word) {
  if (Word.size() == 1) {
    const auto c = static_cast<unsigned char>(Word[0]);
    const TOpMaker make = c < 128 ? kOneCharOps.ByChar[c] : nullptr;
    return make ? make() : nullptr;
  }
  for (const TOpWord& o : kOpWords)
    if (SameOpWord(Word, o.Word)) return o.Create();
  return nullptr;
}

// ---------------------------------------------------------------- sets

Variant TfsSetExpression::FetchValue() {
  std::vector<Variant> values;
  values.reserve(ItemCount());
  for (int i = 0; i < ItemCount(); ++i) values.push_back(Entry(i) ? Entry(i)->FetchValue() : Null());
  return VarArrayOf(values);
}

void TfsSetExpression::CheckParts(TfsProgramCheck& Check, const TfsSourcePos& Owner) const {
  const int n = ItemCount();
  for (int i = 0; i < n && Check.Going(); ++i) {
    if (TfsCustomVariable* e = Entry(i)) Check.Value(e, Owner);
    // A range mark stands between its low and its high bound.
    else Check.Need(i > 0 && i + 1 < n && Entry(i - 1) && Entry(i + 1), Owner);
  }
}

bool SetContains(TfsSetExpression* Set, const Variant& Value) {
  int n = Set->ItemCount();
  for (int i = 0; i < n; ++i) {
    TfsCustomVariable* e = Set->Entry(i);
    if (!e) continue;
    if (i + 2 < n && !Set->Entry(i + 1) && Set->Entry(i + 2)) {
      if (Value >= e->FetchValue() && Value <= Set->Entry(i + 2)->FetchValue()) return true;
      i += 2;
    } else if (Value == e->FetchValue()) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- the expression

TfsExpression::TfsExpression(TfsScript* AScript)
    : TfsCustomExpression(tcVariant), FScript(AScript), FRoot(nullptr), FCurrent(nullptr) {}

TfsExpression::~TfsExpression() {
  delete FRoot;
  SetSource(std::string_view());
}

void TfsExpression::SetSource(std::string_view Value) {
  if (FSource) fsGiveBlock(FSource, FSourceSize);
  FSource = nullptr;
  FSourceSize = 0;
  if (Value.empty()) return;
  FSource = static_cast<char*>(fsTakeBlock(Value.size()));
  std::memcpy(FSource, Value.data(), Value.size());
  FSourceSize = Value.size();
}

void TfsExpression::StoreValue(const Variant& AValue) {
  if (FReadOnly) return;
  if (auto* d = NodeAs<TfsDesignatorNode>(FRoot, fsvkDesignatorNode)) d->StoreTarget(AValue);
}

void TfsExpression::AttachNode(TfsExpressionNode* Node) {
  Node->SetSourcePos(FSourcePos);
  if (FCurrent) FCurrent->AddChild(Node);
  else FRoot = Node;
  FCurrent = Node;
}

void TfsExpression::AddConstOperand(const Variant& AValue) { AttachNode(new TfsOperandNode(AValue)); }

void TfsExpression::AddDesignatorOperand(TfsDesignator* ADesignator) { AttachNode(new TfsDesignatorNode(ADesignator)); }

void TfsExpression::AddVariableOperand(TfsCustomVariable* AVariable) { AttachNode(new TfsDesignatorNode(AVariable)); }

void TfsExpression::AddSetOperand(TfsSetExpression* ASet) { AttachNode(new TfsSetNode(ASet)); }

void TfsExpression::AddOperator(const String& Word) {
  std::unique_ptr<TfsExpressionNode> none;
  AddOperator(Word, none);
}

void TfsExpression::AddOperator(const String& Word, std::unique_ptr<TfsExpressionNode>& Spare) {
  // The tree has no node above its top while it grows: where the top changes, FRoot follows.
  // ")" closes the nearest "(" and leaves no node: none is made for it.
  if (Word == ")") {
    TfsExpressionNode* b = FCurrent;
    while (b && b->Precedence() <= kRightBracketLevel) b = b->Parent;
    if (!b) throw EConvertError(SScriptUnbalancedBrackets);
    TfsExpressionNode* child = b->Left;
    TfsExpressionNode* parent = b->Parent;
    b->Left = nullptr;
    // Keep the child in the bracket's link of the parent (or at the top).
    if (!parent) FRoot = child;
    else if (parent->Left == b) parent->Left = child;
    else parent->Right = child;
    if (child) child->Parent = parent;
    // A bracket holds nothing once closed but its links, set again when it is used again.
    if (!Spare && !b->Right) {
      b->Parent = nullptr;
      Spare.reset(b);
    } else {
      delete b;
    }
    FCurrent = child ? child : parent;
    return;
  }
  TfsOperatorNode* n = Spare && Word.size() == 1 && Word[0] == '(' ? static_cast<TfsOperatorNode*>(Spare.release())
                                                                    : CreateOperatorNode(Word);
  if (!n) throw EConvertError(Format(SScriptInvalidOperator, {Word}));
  n->SetSourcePos(FSourcePos);
  if (n->OpCode == opLeftBracket || n->OpCode == opUnMinus || n->OpCode == opNot || !FCurrent) {
    AttachNode(n);
    return;
  }
  TfsExpressionNode* x = FCurrent;
  TfsExpressionNode* p = FCurrent->Parent;
  if (auto* op = NodeAs<TfsOperatorNode>(FCurrent, fsvkOperatorNode); op && op->OpCode == opLeftBracket) {
    x = nullptr;
    p = FCurrent;
  }
  while (p && n->Precedence() >= p->Precedence()) {
    x = p;
    p = p->Parent;
  }
  if (p) {
    if (x) p->RemoveChild(x);
    p->AddChild(n);
  } else {
    // Above the top: the operator takes the whole tree as its left operand.
    n->Parent = nullptr;
    FRoot = n;
  }
  if (x) n->AddChild(x);
  FCurrent = n;
}

namespace {

// The operator nodes down the left branch from a node (the node first), where operators of
// one level chain: 1 + 2 + 3 is (1 + 2) + 3. Walks that go along it in a loop and recurse
// only into right branches need no more stack than brackets nest, however long the chain.
class TLeftSpine {
public:
  explicit TLeftSpine(TfsExpressionNode* Top) {
    for (TfsExpressionNode* n = Top; n && n->IsKind(fsvkOperatorNode); n = n->Left) Push(static_cast<TfsOperatorNode*>(n));
  }
  int Count() const { return FCount; }
  TfsOperatorNode* operator[](int Index) const { return Index < kInline ? FInline[Index] : FMore[Index - kInline]; }

private:
  static constexpr int kInline = 16;
  void Push(TfsOperatorNode* Op) {
    if (FCount < kInline) FInline[FCount] = Op;
    else FMore.push_back(Op);
    ++FCount;
  }
  TfsOperatorNode* FInline[kInline];
  std::vector<TfsOperatorNode*> FMore;
  int FCount = 0;
};

void TypeOperator(TfsOperatorNode* op, TfsScript* Script, String& Error);

// Whether the constant's value reads alike whatever the run's settings: a number or a
// Boolean (a text read as a number, or a number written as a text, follows the decimal
// separator the host may set before the run).
bool SettledOperand(const TfsExpressionNode* Node) {
  return Node->Slot().IntHeld || VarIsNumeric(Node->SlotValue());
}

bool IsConstant(const TfsExpressionNode* Node) { return Node && fsIsExactly<TfsOperandNode>(Node); }

// Whether an operator over constants gives the same value at every evaluation, so that it may
// be worked out once: a minus before any constant (its text, if any, read as the minus reads
// it), and the arithmetic, logical and comparing operators over numbers and Booleans, or "+"
// over two texts.
bool FoldsOnce(const TfsOperatorNode* Op) {
  if (!IsConstant(Op->Left)) return false;
  if (Op->OpCode == opUnMinus) return !Op->Right;
  if (Op->OpCode == opNot) return !Op->Right && SettledOperand(Op->Left);
  if (!IsConstant(Op->Right)) return false;
  if (Op->OpCode == opPlus && !Op->StrCat && fsIsTextType(VarType(Op->Left->SlotValue())) &&
      fsIsTextType(VarType(Op->Right->SlotValue())))
    return true;
  switch (Op->OpCode) {
    case opGreat: case opLess: case opLessEq: case opGreatEq: case opNonEq: case opEq: case opPlus: case opMinus:
    case opOr: case opXor: case opMul: case opDivFloat: case opDivInt: case opMod: case opAnd: case opShl: case opShr:
      return !Op->StrCat && SettledOperand(Op->Left) && SettledOperand(Op->Right);
    default: return false;
  }
}

// What a short-circuiting "and"/"or" over two Booleans answers when one side is a constant: the
// constant when it settles the answer before the other side is read (False and X, True or X);
// the other side when the constant can never settle it: True and X, False or X, and X and True,
// X or False where X answers a Boolean itself (its False or True is the answer's very value).
// Null for any other operator or constant.
TfsExpressionNode* DecidedLogic(TfsOperatorNode* Op) {
  if (!Op->BooleanPath || (Op->OpCode != opAnd && Op->OpCode != opOr) || !Op->Left || !Op->Right) return nullptr;
  const bool settles = Op->OpCode == opOr;  // the truth of the left side that settles the answer
  if (IsConstant(Op->Left) && AnswersTruth(Op->Left))
    return Op->Left->SlotValue().AsBoolean() == settles ? Op->Left : Op->Right;
  if (IsConstant(Op->Right) && AnswersTruth(Op->Right) && AnswersTruth(Op->Left) &&
      Op->Right->SlotValue().AsBoolean() != settles)
    return Op->Left;
  return nullptr;
}

// Node in Op's place under Op's parent (or at the top, without one); Op goes, with what else it
// held.
TfsExpressionNode* TakeOperatorsPlace(TfsOperatorNode* Op, TfsExpressionNode* Node) {
  if (Op->Left == Node) Op->Left = nullptr;
  if (Op->Right == Node) Op->Right = nullptr;
  TfsExpressionNode* p = Op->Parent;
  if (p) {
    if (p->Left == Op) p->Left = Node;
    else p->Right = Node;
  }
  Node->Parent = p;
  delete Op;
  return Node;
}

// A typed operator over constants (`-2.25`, `(-2)`, `- -1`, `1e2 * 2.25`, `7 mod 3 + 3`): the
// constant it makes, computed once as the operator would compute it at every evaluation, with
// the operator's type, in its place under its parent; the operator goes. A logical operator
// one constant side decides (DecidedLogic) gives way to the side that answers, unless that is a
// variable left alone at the top, which would make the expression a place to write. Anything
// else, and constants the operator refuses (a division by zero, a text that is no number),
// which the run then raises at, stays as it is.
TfsExpressionNode* FoldedConstant(TfsOperatorNode* Op) {
  if (TfsExpressionNode* side = DecidedLogic(Op); side && (Op->Parent || !side->IsKind(fsvkDesignatorNode)))
    return TakeOperatorsPlace(Op, side);
  if (!FoldsOnce(Op)) return Op;
  Variant v;
  try {
    v = Op->FetchValue();
  } catch (...) {
    return Op;
  }
  auto* c = new TfsOperandNode(v);
  c->SetTypeCode(Op->TypeCode());
  c->SetTypeNameOf(Op);
  c->SetSourcePos(Op->SourcePosValue());
  return TakeOperatorsPlace(Op, c);
}

// Types the subtree; Error receives the first offending operator's position. Children are
// typed before their parent, left before right. An operator over constants below the
// subtree's top becomes the constant it makes (FoldedConstant); the parent, typed after, reads
// that.
void InferNodeType(TfsExpressionNode* Node, TfsScript* Script, String& Error) {
  const TLeftSpine spine(Node);
  for (int i = spine.Count() - 1; i >= 0; --i) {
    TfsOperatorNode* op = spine[i];
    if (op->Right) InferNodeType(op->Right, Script, Error);
    TypeOperator(op, Script, Error);
    if (op->Parent && Error.empty()) FoldedConstant(op);
  }
}

// The type names an operator may take for its own: shared, not made for every operator.
const String& TypeNameText(TfsTypeCode Code) {
  static const String kString("String"), kVariant("Variant"), kExtended("Extended"), kBoolean("Boolean");
  switch (Code) {
    case tcString: return kString;
    case tcFloat: return kExtended;
    case tcBoolean: return kBoolean;
    default: return kVariant;
  }
}

// One operator whose operands are typed.
void TypeOperator(TfsOperatorNode* op, TfsScript* Script, String& Error) {
  // Brackets relinked children without AddChild.
  op->LinkOperands();
  TfsTypeCode l = op->Left ? op->Left->TypeCode() : tcVariant;
  TfsTypeCode r = op->Right ? op->Right->TypeCode() : tcVariant;
  // Read where they lie: the operands outlive the typing.
  static const String kNoName;
  const String& ln = op->Left ? op->Left->TypeName() : kNoName;
  const String& rn = op->Right ? op->Right->TypeName() : kNoName;
  op->IntegerPath = l == tcInteger && r == tcInteger;
  op->BooleanPath = l == tcBoolean && r == tcBoolean;
  if (op->StrCat) {
    // Joins any operands as text.
    op->SetTypeCode(tcString);
    op->SetTypeName(TypeNameText(tcString));
    return;
  }
  TfsOpCode c = op->OpCode;
  bool ok = true;
  if (!(c == opIs && l == tcClass && r == tcClass)) {
    ok = TypesCompatible(l, ln, r, rn, Script);
    if (ok) switch (l) {
        case tcBoolean:
          ok = c == opNonEq || c == opEq || c == opOr || c == opXor || c == opAnd || c == opNot;
          break;
        case tcChar:
        case tcString: ok = (c >= opGreat && c <= opEq) || c == opPlus || c == opIn; break;
        case tcClass:
        case tcArray: ok = c == opNonEq || c == opEq; break;
        default: break;
      }
  }
  if (!ok) {
    if (Error.empty()) Error = op->SourcePos().empty() ? String("1:1") : op->SourcePos();
    return;
  }
  TfsTypeCode t = l;
  const String* tn = &ln;
  if ((l == tcInteger && r == tcFloat) || (l == tcFloat && r == tcInteger)) t = tcFloat;
  // An Integer beside a Variant makes a Variant: typed Integer, 2 * x would send x's 0.75 as
  // 1.5 into a parent on the 32-bit path, which rounds it.
  if (op->Left && op->Right && l == tcInteger && r == tcVariant) {
    t = tcVariant;
    tn = &TypeNameText(tcVariant);
  }
  if (l == tcInteger && r == tcInteger && c == opDivFloat) t = tcFloat;
  if (t == tcFloat && l != tcFloat) tn = &TypeNameText(tcFloat);
  if (IsComparison(c)) {
    t = tcBoolean;
    tn = &TypeNameText(tcBoolean);
  }
  op->SetTypeCode(t);
  if (op->Left && *tn == ln) op->SetTypeNameOf(op->Left);
  else op->SetTypeName(*tn);
}

}  // namespace

namespace {

// A chain of operators of one level longer than this evaluates in a loop (TLoopedChain):
// evaluated node by node, each node would nest a call into its left operand, and a long chain
// would run out of stack. Short chains keep the direct calls.
constexpr int kLoopedChain = 16;

// Operators chained on their left operands, evaluated bottom up in a loop: the lowest node
// as it is, then each node above it with its left operand read from a holder that takes the
// value so far. Every operator kept here reads its left operand before evaluating its right
// one (an `in` on a variable is no part of a chain), so a call in a right operand that
// evaluates the same chain again finds the holder read already.
class TLoopedChain final : public TfsExpressionNode {
public:
  // Nodes: the chain from the lowest node up; the lowest one keeps its left operand.
  TLoopedChain(std::vector<TfsOperatorNode*> Nodes) : TfsExpressionNode(Nodes.back()->TypeCode()), FNodes(std::move(Nodes)) {
    SetTypeNameOf(FNodes.back());
    SetSourcePos(FNodes.back()->SourcePosValue());
    FHolder = new TfsOperandNode(Null());
    for (std::size_t k = 1; k < FNodes.size(); ++k) {
      TfsOperatorNode* n = FNodes[k];
      n->Left = FHolder;
      n->Parent = nullptr;
      n->LinkOperands();
    }
    FNodes[0]->Parent = nullptr;
  }
  ~TLoopedChain() override {
    for (std::size_t k = 1; k < FNodes.size(); ++k) FNodes[k]->Left = nullptr;
    for (TfsOperatorNode* n : FNodes) delete n;
    delete FHolder;
  }
  int Precedence() const override { return 0; }
  void CheckParts(TfsProgramCheck& Check) const override {
    // Above the lowest node each reads the value so far from the holder, an operand alone.
    for (const TfsOperatorNode* n : FNodes) Check.Node(n, SourcePosValue());
  }
  Variant FetchValue() override {
    Integer i;
    Variant v;
    return EvaluateInt(i, v) ? Variant(i) : v;
  }
  bool EvaluateInt(Integer& I, Variant& V) override { return Through(FNodes.size())->FetchInt(I, V); }
  bool FetchBool() override { return Through(FNodes.size())->FetchBool(); }
  const std::vector<TfsOperatorNode*>& Nodes() const { return FNodes; }

private:
  // The holder filled with the value of the first Count - 1 nodes: the node at Count - 1
  // answers the chain's value so far.
  TfsOperatorNode* Through(std::size_t Count) {
    Integer i = 0;
    Variant v;
    bool held = FNodes[0]->FetchInt(i, v);
    for (std::size_t k = 1; k + 1 < Count; ++k) {
      if (held) FHolder->SetRawInt(i);
      else FHolder->SetRawValue(v);
      held = FNodes[k]->FetchInt(i, v);
    }
    if (Count > 1) {
      if (held) FHolder->SetRawInt(i);
      else FHolder->SetRawValue(v);
    }
    return FNodes[Count - 1];
  }

  std::vector<TfsOperatorNode*> FNodes;
  TfsOperandNode* FHolder;
};

// Whether the operator reads its right operand before its left one.
bool RightFirst(const TfsOperatorNode* Op) { return Op->OpCode == opIn; }

// The node at *Link, a chain of Count operators down its left operands, as a TLoopedChain.
void LoopChain(TfsExpressionNode** Link, int Count) {
  std::vector<TfsOperatorNode*> nodes(static_cast<std::size_t>(Count));
  TfsExpressionNode* n = *Link;
  TfsExpressionNode* parent = n->Parent;
  for (int k = Count - 1; k >= 0; --k) {
    nodes[static_cast<std::size_t>(k)] = static_cast<TfsOperatorNode*>(n);
    n = n->Left;
  }
  auto* chain = new TLoopedChain(std::move(nodes));
  chain->Parent = parent;
  *Link = chain;
  if (parent) parent->LinkOperands();
}

// Every chain longer than kLoopedChain in the tree at *Link becomes a TLoopedChain; whether
// any did (an operator above a changed subtree links its operands again).
bool LoopLongChains(TfsExpressionNode** Link) {
  TfsExpressionNode** top = Link;  // where the chain being walked begins
  int length = 0;
  bool looped = false;
  for (TfsExpressionNode** at = Link; *at && (*at)->IsKind(fsvkOperatorNode);) {
    auto* op = static_cast<TfsOperatorNode*>(*at);
    if (op->Right) {
      const bool changed = LoopLongChains(&op->Right);
      op->Right->Parent = op;
      if (changed) {
        op->LinkOperands();
        looped = true;
      }
    }
    if (RightFirst(op)) {
      if (length > kLoopedChain) {
        LoopChain(top, length);
        looped = true;
      }
      top = &op->Left;
      length = 0;
    } else {
      ++length;
    }
    at = &op->Left;
  }
  if (length > kLoopedChain) {
    LoopChain(top, length);
    looped = true;
  }
  return looped;
}

}  // namespace

String TfsExpression::Finish() {
  if (!FRoot) FRoot = new TfsOperandNode(Null());
  FRoot->Parent = nullptr;
  String error;
  InferNodeType(FRoot, FScript, error);
  if (FRoot->IsKind(fsvkOperatorNode) && error.empty()) FRoot = FoldedConstant(static_cast<TfsOperatorNode*>(FRoot));
  if (error.empty()) LoopLongChains(&FRoot);
  FCurrent = FRoot;
  FTypeCode = FRoot->TypeCode();
  SetTypeNameOf(FRoot);
  auto* d = NodeAs<TfsDesignatorNode>(FRoot, fsvkDesignatorNode);
  FReadOnly = !(d && !d->TargetReadOnly());
  return error;
}

namespace {

// Frees the plain variables' nodes (no designator) below operators that read them through
// their values alone, in the subtree of Node.
void DropPlainLeaves(TfsExpressionNode* Node);

// The child at *Child of an operator: freed when it is a plain variable's node that Op reads
// through its value, else walked.
void DropPlainChild(TfsOperatorNode* Op, TfsExpressionNode** Child) {
  TfsExpressionNode* c = *Child;
  if (!c) return;
  auto* d = Op->ValuesOnly ? NodeAs<TfsDesignatorNode>(c, fsvkDesignatorNode) : nullptr;
  if (d && !d->Designator()) {
    *Child = nullptr;
    delete d;
  } else if (!c->IsKind(fsvkOperatorNode) || Child != &Op->Left) {
    // The left operator is the next node of the caller's loop.
    DropPlainLeaves(c);
  }
}

void DropPlainLeaves(TfsExpressionNode* Node) {
  // The class is final: its exact type tells it without a walk up the hierarchy.
  if (Node && typeid(*Node) == typeid(TLoopedChain)) {
    auto* chain = static_cast<TLoopedChain*>(Node);
    for (std::size_t k = 0; k < chain->Nodes().size(); ++k) {
      TfsOperatorNode* op = chain->Nodes()[k];
      // Above the lowest node the left operand is the chain's holder.
      if (k == 0) DropPlainLeaves(op);
      else DropPlainChild(op, &op->Right);
    }
    return;
  }
  const TLeftSpine spine(Node);
  for (int i = 0; i < spine.Count(); ++i) {
    TfsOperatorNode* op = spine[i];
    DropPlainChild(op, &op->Left);
    DropPlainChild(op, &op->Right);
  }
}

}  // namespace

TfsExpressionNode* TfsExpression::TakeRoot() {
  TfsExpressionNode* root = FRoot;
  FRoot = FCurrent = nullptr;
  DropPlainLeaves(root);
  return root;
}

TfsCustomVariable* TfsExpression::SingleOperandTarget() const {
  if (auto* d = NodeAs<TfsDesignatorNode>(FRoot, fsvkDesignatorNode)) return d->Target();
  if (NodeAs<TfsSetNode>(FRoot, fsvkSetNode)) return nullptr;
  if (auto* c = NodeAs<TfsOperandNode>(FRoot, fsvkOperandNode)) return c;
  return nullptr;
}

namespace {

TfsCustomVariable* PlainVariableOf(TfsExpressionNode* Node) {
  auto* d = NodeAs<TfsDesignatorNode>(Node, fsvkDesignatorNode);
  if (!d || (d->Designator() && d->Designator()->DesignatorKind() != dkVariable)) return nullptr;
  return d->Designator() ? d->Designator()->Linked() : d->Target();
}

}  // namespace

String TfsExpression::RewriteCompoundAssignment(TfsCustomVariable* Variable) {
  auto* op = NodeAs<TfsOperatorNode>(FRoot, fsvkOperatorNode);
  if (!op || !op->Left || !op->Right) return " ";
  const char* word = nullptr;
  switch (op->OpCode) {
    case opPlus: word = op->StrCat ? "&" : "+"; break;
    case opMinus: word = "-"; break;
    case opMul: word = "*"; break;
    case opDivFloat: word = "/"; break;
    default: return " ";
  }
  TfsExpressionNode* keep = nullptr;
  if (Variable && PlainVariableOf(op->Left) == Variable) {
    keep = op->Right;
  } else if (Variable && !op->StrCat && (op->OpCode == opPlus || op->OpCode == opMul) &&
             PlainVariableOf(op->Right) == Variable && Variable->TypeCode() != tcString &&
             Variable->TypeCode() != tcVariant) {
    keep = op->Left;
  } else {
    return " ";
  }
  op->RemoveChild(keep);
  keep->Parent = nullptr;
  delete op;
  FRoot = FCurrent = keep;
  auto* d = NodeAs<TfsDesignatorNode>(FRoot, fsvkDesignatorNode);
  FReadOnly = !(d && !d->TargetReadOnly());
  return word;
}
