// The statements' Perform.
#include "script/fs_istatements.h"

#include "script/fs_idesignator.h"
#include "script/fs_iexpression.h"
#include "script/fs_iprogramcheck.h"
#include "script/fs_iscript.h"
#include "script/fs_iwatch.h"
#include "core/Collation.h"
#include "core/Scope.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <typeinfo>

// ---------------------------------------------------------------- assignments

namespace {

// The finished expression's tree; the expression around it goes (it evaluates through the
// tree alone), while it is in the cache, and its memory serves the next one's.
TfsExpressionNode* TreeOf(TfsExpression* Value) {
  if (!Value) return nullptr;
  TfsExpressionNode* root = Value->TakeRoot();
  delete Value;
  return root;
}

}  // namespace

TfsAssignmentStmt::~TfsAssignmentStmt() {
  // A discarded long program is cold: both parts are asked for before either goes.
  __builtin_prefetch(FDesignator.get());
  __builtin_prefetch(FExpression ? static_cast<void*>(FExpression.get()) : static_cast<void*>(FSourceTree.get()));
}

void TfsAssignmentStmt::SetDesignator(TfsDesignator* Value) { FDesignator.reset(Value); }
void TfsAssignmentStmt::SetVariable(TfsCustomVariable* Value) {
  FDesignator.reset();
  FTarget = Value;
}
void TfsAssignmentStmt::SetExpression(TfsExpression* Value) { FExpression.reset(Value); }

namespace {

// Whether Node is read from slots alone, so that TfsOperatorNode::SlotInt may answer it: a
// variable, a parameter or a constant, or an arithmetic operator over such, Depth levels deep at
// most. An element (a[i]) or a call never is: asking would cost every round and never answer.
bool SlotArithmetic(const TfsCustomVariable* Node, int Depth) {
  if (!Node || Depth == 0) return false;
  if (Node->IsKind(fsvkOperatorNode)) {
    const auto* op = static_cast<const TfsOperatorNode*>(Node);
    return op->Arithmetic && SlotArithmetic(op->LeftValue, Depth - 1) && SlotArithmetic(op->RightValue, Depth - 1);
  }
  return fsIsExactly<TfsVariable, TfsParamItem, TfsOperandNode>(Node);
}

}  // namespace

void TfsAssignmentStmt::Prepare() {
  if (!FExpression) return;  // prepared already
  if (FDesignator) FTarget = FDesignator->DesignatorKind() == dkVariable ? FDesignator->Linked() : FDesignator.get();
  // The tree's root rather than the expression: one call less per assignment.
  FSource = FExpression->SingleOperandTarget();
  if (!FSource) FSource = FExpression->Root();
  FIntegerPath = FTarget->TypeCode() == tcInteger && FExpression->TypeCode() == tcInteger;
  FSlotTarget = fsIsExactly<TfsVariable, TfsParamItem>(FTarget);
  FTextTarget = fsIsExactly<TfsStringVariable>(FTarget);
  FConstantSource = fsIsExactly<TfsOperandNode>(FSource);
  auto* op = FSource->IsKind(fsvkOperatorNode) ? static_cast<TfsOperatorNode*>(FSource) : nullptr;
  FSourceRead = op && op->Arithmetic && op->IntegerPath ? srInteger
                : FConstantSource || fsIsExactly<TfsVariable, TfsParamItem, TfsStringVariable>(FSource)
                    ? srSlot
                : FSource->IsKind(fsvkDesignator) && static_cast<TfsDesignator*>(FSource)->SingleCall()
                    ? srCall
                : op && ((op->OpCode >= opGreat && op->OpCode <= opEq) || op->OpCode == opAnd || op->OpCode == opOr ||
                         op->OpCode == opXor || op->OpCode == opNot)
                    ? srTruth
                    : srEvaluated;
  FQuotient = op && op->OpCode == opDivFloat && op->LeftValue && op->RightValue ? op : nullptr;
  FElementSource = FSource->IsKind(fsvkDesignator) ? static_cast<TfsDesignator*>(FSource) : nullptr;
  FArithSource = op && SlotArithmetic(op, 8) ? op : nullptr;
  // What a run never asks for goes now, while it is in the cache, and its memory serves the
  // next statement's: a plain variable's designator (the statement writes the variable), and
  // the expression around the tree (the statement reads the tree, which it keeps). A long
  // program keeps some 500 bytes less per assignment, and its discard reads them back no more.
  if (FDesignator && FTarget != FDesignator.get()) FDesignator.reset();
  FSourceTree.reset(FExpression->TakeRoot());
  FExpression.reset();
}

namespace {

// StoreInt, without the virtual call where the target keeps its value in its slot
// (TfsAssignmentStmt::FSlotTarget): what a variable's or parameter's StoreInt does.
inline void StoreIntInto(TfsCustomVariable* Target, bool Slot, Integer I) {
  if (!Slot) Target->StoreInt(I);
  else if (!Target->ReadOnly()) Target->SetRawInt(I);
}

}  // namespace

void TfsAssignmentStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  // A plain Integer held in the source's slot needs no Variant.
  const TfsSlot& held = FSource->Slot();
  if (held.IntHeld) {
    StoreIntInto(FTarget, FSlotTarget, held.Int);
    return;
  }
  // An arithmetic source over slots (i mod 6) answers from them without the Variant room the
  // evaluation sets up; not held, nothing was read, and it is evaluated as before.
  if (FArithSource)
    if (const TfsOperatorNode::TSlotInt e = FArithSource->SlotInt(); e.Held) {
      StoreIntInto(FTarget, FSlotTarget, e.Value);
      return;
    }
  PerformEvaluated();
}

void TfsAssignmentStmt::PerformUnreported() {
  const TfsSlot& held = FSource->Slot();
  if (held.IntHeld) return StoreIntInto(FTarget, FSlotTarget, held.Int);
  if (FArithSource)
    if (const TfsOperatorNode::TSlotInt e = FArithSource->SlotInt(); e.Held) return StoreIntInto(FTarget, FSlotTarget, e.Value);
  PerformEvaluated();
}

void TfsAssignmentStmt::PerformEvaluated() {
  Integer i;
  if (FSourceRead == srInteger) {
    i = FSource->FetchAsInteger();
  } else {
    if (FSourceRead == srSlot) {
      // Read where it lies and shared by a target that keeps it in its slot: no value of the
      // statement's own between them.
      const Variant& held = FSource->Slot().Value;
      if (FSlotTarget) {
        FTarget->StoreCopied(held);
        return;
      }
      if (FTextTarget && held.VType() == varString) {
        FTarget->Slot().Value = held;
        return;
      }
      // Any other target (an element, a property) stores a copy, shared, not the slot itself:
      // its store may evaluate an index or run a handler that writes the source meanwhile.
      const Variant copy = held;
      FTarget->StoreValue(copy);
      return;
    } else if (FSourceRead == srCall && (FSlotTarget || FTextTarget)) {
      // The function's value shared from its Result's slot as from a variable's: a target that
      // holds the text already (t := Same(s), round after round) counts no share, and the
      // value is never copied out and handed on. Only a target that keeps its value in its
      // slot: storing runs nothing that could call the function again meanwhile.
      if (const TfsSlot* result = static_cast<TfsDesignator*>(FSource)->CallInPlace()) {
        if (result->IntHeld) {
          i = result->Int;
        } else if (FSlotTarget) {
          FTarget->StoreCopied(result->Value);
          return;
        } else if (result->Value.VType() == varString) {
          FTarget->Slot().Value = result->Value;
          return;
        } else {
          FTarget->StoreValue(result->Value);
          return;
        }
        StoreIntInto(FTarget, FSlotTarget, i);
        return;
      }
    }
    Variant v;
    bool held;  // the value is in v, not in i
    if (FSourceRead == srTruth) {
      bool b;
      if (FSource->FetchTruth(b, v)) {
        // A truth into a target that keeps its value in its slot: written there.
        if (FSlotTarget) {
          FTarget->StoreBoolean(b);
          return;
        }
        v.AssignBoolean(b);
      }
      held = true;
    } else {
      held = !FSource->FetchInt(i, v);
    }
    if (held) {
      // The value is the statement's own: handed over to a target that keeps it in its slot.
      if (FSlotTarget) FTarget->StoreMoved(std::move(v));
      else if (FTextTarget && v.VType() == varString) FTarget->Slot().Value = std::move(v);
      else FTarget->StoreValue(v);
      return;
    }
  }
  StoreIntInto(FTarget, FSlotTarget, i);
}

namespace {

// `x op= e`: on Integers the 32-bit operation that `x := x op e` performs (it wraps), else
// the platform's Variant operation.

// X op Y (+, - or *) in 64 bits as the platform's integer arithmetic computes it; false when
// the result leaves them (the platform then goes on in floats).
inline bool WholeOp(TfsOpCode Op, Int64 X, Int64 Y, Int64& R) {
  switch (Op) {
    case opPlus: return !__builtin_add_overflow(X, Y, &R);
    case opMinus: return !__builtin_sub_overflow(X, Y, &R);
    default: return !__builtin_mul_overflow(X, Y, &R);
  }
}

// An Int64 result into a target that keeps its value in its slot: in place while the slot holds
// an Int64 still (the source, read after the target, may have stored something else there).
inline void StoreInt64(TfsCustomVariable* Target, Int64 W) {
  TfsSlot& s = Target->Slot();
  if (s.IntHeld || !s.Value.ReplaceInt64(W)) Target->SetRawInt64(W);
}

// The operation on the values read: the target's (a plain Integer in a when ta, else in t) and
// the source's (b when sb, else v).
template <class VarOp>
[[gnu::always_inline]] inline void CombineVariantOp(TfsCustomVariable* Target, bool Slot, bool ta, Integer a, Variant& t,
                                                    bool sb, Integer b, Variant& v, TfsOpCode Op, VarOp Var) {
  Integer r;
  if (ta && sb) {
    if (VariantIntArith(Op, a, b, r, v)) StoreIntInto(Target, Slot, r);
    else Target->StoreValue(v);
    return;
  }
  // A float and a float or plain Integer (an Extended accumulator): the platform's float rule
  // without its dispatch on both operands' kinds. A result beyond the double range takes the
  // general path, which raises the platform's overflow.
  const bool ft = !ta && t.VType() == varDouble, fv = !sb && v.VType() == varDouble;
  if ((ft || fv) && (ft || ta) && (fv || sb)) {
    const double x = ft ? t.AsDouble() : a, y = fv ? v.AsDouble() : b;
    const double r = Op == opPlus ? x + y : Op == opMinus ? x - y : x * y;
    if (!std::isinf(r) || !std::isfinite(x) || !std::isfinite(y)) {
      // A Double in the slot takes the result in place: what storing it would do there.
      if (!(Slot && !Target->ReadOnly() && Target->Slot().Value.ReplaceDouble(r))) Target->StoreValue(Variant(r));
      return;
    }
  }
  Int64 x = a, y = b, w;
  if ((ta || t.GetWholeInt(x)) && (sb || v.GetWholeInt(y)) && WholeOp(Op, x, y, w)) {
    const bool wide = (!ta && t.VType() == varInt64) || (!sb && v.VType() == varInt64);
    if (!wide && w >= INT_MIN && w <= INT_MAX) StoreIntInto(Target, Slot, static_cast<Integer>(w));
    else if (!Slot) Target->StoreValue(Variant(static_cast<long long>(w)));
    else if (!Target->ReadOnly()) StoreInt64(Target, w);
    return;
  }
  if (ta) t = Variant(a);
  if (sb) v = Variant(b);
  Target->StoreValue(Var(t, v));
}

// Target op Source as Variants (target fetched first). Integers and Int64s are combined in
// place with the platform's result: an Integer while both operands are Integers and the value
// fits, else an Int64, so an accumulator that has left 32 bits builds no Variant sum. Slot: the
// target keeps its value in its slot (TfsAssignmentStmt::FSlotTarget).
template <class VarOp>
void StoreVariantOp(TfsCustomVariable* Target, bool Slot, TfsCustomVariable* Source, TfsOpCode Op, VarOp Var) {
  Integer a = 0, b = 0;
  Variant t, v;
  bool ta;
  if (Slot && Target->SlotKind() == TfsCustomVariable::skOther) {
    ta = false;
    t = Target->SlotValue();
  } else {
    ta = Target->FetchInt(a, t);
  }
  const bool sb = Source->FetchInt(b, v);
  CombineVariantOp(Target, Slot, ta, a, t, sb, b, v, Op, Var);
}

// `x op= e` where x keeps its value in its slot and holds an Int64 there: the platform's
// result, an Int64 again, computed and stored in the slot without a Variant sum. False, nothing
// read, when the slot holds anything else; true when the statement is done.
template <class VarOp>
bool SlotInt64Op(TfsCustomVariable* Target, TfsCustomVariable* Source, TfsOpCode Op, VarOp Var) {
  Int64 x, y, w;
  const TfsSlot& t = Target->Slot();
  if (t.IntHeld || t.Value.VType() != varInt64 || Target->ReadOnly()) return false;
  t.Value.GetWholeInt(x);
  Integer b;
  Variant v;
  if (Source->FetchInt(b, v)) {
    y = b;
    if (WholeOp(Op, x, y, w)) {
      StoreInt64(Target, w);
      return true;
    }
    v = Variant(b);
  } else if (v.GetWholeInt(y) && WholeOp(Op, x, y, w)) {
    StoreInt64(Target, w);
    return true;
  }
  // Past 64 bits, or a source of another kind: the platform's rules.
  Target->StoreValue(Var(Variant(static_cast<long long>(x)), v));
  return true;
}

// `x op= e` where x keeps its value in its slot and holds a Double there (a float accumulator):
// x read, then e, and a Double result put in place of x's. False, nothing read, when the slot
// holds anything else; true when the statement is done. Element: the source when it is a
// designator, whose element a[i] is read where it lies when its quick way finds it (a sum over
// an array's elements copies none of them out).
template <class VarOp>
bool SlotDoubleOp(TfsCustomVariable* Target, TfsCustomVariable* Source, TfsOpCode Op, VarOp Var,
                  const TfsDesignator* Element = nullptr) {
  TfsSlot& t = Target->Slot();
  double x, y;
  if (t.IntHeld || !t.Value.GetDouble(x) || Target->ReadOnly()) return false;
  if (const Variant* e = Element ? Element->PeekItem() : nullptr; e && e->GetDouble(y)) {
    const double r = Op == opPlus ? x + y : Op == opMinus ? x - y : x * y;
    if (!std::isinf(r) || !std::isfinite(x) || !std::isfinite(y)) {
      t.Value.ReplaceDouble(r);
      return true;
    }
  }
  Integer b;
  Variant v;
  const bool sb = Source->FetchInt(b, v);
  if (sb || v.GetDouble(y)) {
    // The platform's float rule for a Double and a number; a result beyond the double range
    // takes the general path, which raises the platform's overflow.
    if (sb) y = b;
    const double r = Op == opPlus ? x + y : Op == opMinus ? x - y : x * y;
    if (!std::isinf(r) || !std::isfinite(x) || !std::isfinite(y)) {
      // The source may have stored something else into the variable: then the store.
      if (!Target->Slot().Value.ReplaceDouble(r) || Target->Slot().IntHeld) Target->StoreValue(Variant(r));
      return true;
    }
  }
  Variant tv(x);
  CombineVariantOp(Target, true, false, 0, tv, sb, b, v, Op, Var);
  return true;
}

template <class IntOp, class VarOp>
void PerformCompound(TfsCustomVariable* Target, bool Slot, TfsCustomVariable* Source, bool IntegerPath, TfsOpCode Op,
                     IntOp Int, VarOp Var) {
  if (IntegerPath) {
    const Integer t = Target->FetchAsInteger();
    StoreIntInto(Target, Slot,
                 static_cast<Integer>(Int(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(Source->FetchAsInteger()))));
    return;
  }
  if (Slot && SlotDoubleOp(Target, Source, Op, Var)) return;
  if (Slot && SlotInt64Op(Target, Source, Op, Var)) return;
  StoreVariantOp(Target, Slot, Source, Op, Var);
}

// `x := x + e` and `x := x & e` where x keeps a text of its own: e's text goes onto the end of
// x's buffer, instead of x being copied out, joined into a third string and copied back, which
// makes a loop of appends quadratic in the text's length. False, nothing done, when x holds no
// text (the general path then runs). The target is read before the source, as the statement
// reads them: a source that changes the target (a call assigning it) finds the text it had.
// A constant source (Fixed) changes nothing when read: its text goes on without the target's
// being held aside.
bool AppendInPlace(TfsCustomVariable* Target, TfsCustomVariable* Source, bool Join, bool Fixed) {
  Variant* slot = Target->TextSlot();
  if (!slot) return false;
  if (Fixed && !Source->Slot().IntHeld) {
    const Variant& suffix = Source->SlotValue();
    if (Join ? VarStrAppendText(*slot, suffix) : VarStrAppend(*slot, suffix)) return true;
  }
  Variant before = *slot;  // shares the text
  const Variant suffix = Source->FetchValue();
  slot = Target->TextSlot();
  if (slot && slot->VType() == before.VType() && &VarStrRef(*slot) == &VarStrRef(before)) {
    // Untouched while the source was read: once this copy lets go, the slot may be the text's
    // only holder and grow where it is.
    before = Variant();
    if (Join ? VarStrAppendText(*slot, suffix) : VarStrAppend(*slot, suffix)) return true;
    before = *slot;
  }
  Target->StoreValue(Join ? Variant(VarToStr(before) + VarToStr(suffix)) : before + suffix);
  return true;
}

// x++ and x--: the Variant sum with 1.
void StoreStep(TfsCustomVariable* Target, TfsOpCode Op) {
  Integer a, r;
  Variant v;
  if (Target->FetchInt(a, v)) {
    if (VariantIntArith(Op, a, 1, r, v)) Target->StoreInt(r);
    else Target->StoreValue(v);
    return;
  }
  Target->StoreValue(Op == opPlus ? v + Variant(1) : v - Variant(1));
}

// The 32-bit path's sum: it wraps as the machine's addition does.
inline Integer WrappedPlus(Integer A, Integer B) {
  return static_cast<Integer>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

// `x := x + e` on the 32-bit path, where x keeps a plain Integer A in its slot, read before e,
// and e's value is fetched now: the wrapped sum. Out of line, so that the statement's own steps
// keep their short call, and without a Variant: its frame is all a call among e's operands
// recurses through.
[[gnu::noinline]] void PlusFetchedInteger(TfsCustomVariable* Target, Integer A, TfsCustomVariable* Source) {
  const Integer b = Source->FetchAsInteger();
  Target->SetRawInt(WrappedPlus(A, b));
}

// `x := x + e` off the 32-bit path, where x keeps a plain Integer A in its slot, read before e,
// and e's value is fetched now: the sum stored as the general path stores it. Arith: e when it
// is an arithmetic operator over slots, which answers from them where it can (i mod 5), with
// no Variant set up for it.
[[gnu::noinline]] void PlusAfterInteger(TfsCustomVariable* Target, Integer A, TfsCustomVariable* Source,
                                        const TfsOperatorNode* Arith) {
  Integer b, r;
  if (Arith)
    if (const TfsOperatorNode::TSlotInt e = Arith->SlotInt(); e.Held && !__builtin_add_overflow(A, e.Value, &r)) {
      Target->Slot().Int = r;
      return;
    }
  Variant v;
  const bool sb = Source->FetchInt(b, v);
  // Two plain Integers whose sum fits: the platform's Integer sum.
  if (sb && !__builtin_add_overflow(A, b, &r)) {
    StoreIntInto(Target, true, r);
    return;
  }
  Variant t;
  CombineVariantOp(Target, true, true, A, t, sb, b, v, opPlus, [](const Variant& a, const Variant& b) { return a + b; });
}

// `x := x + e` where x keeps its value in its slot, done on the slots where they hold what the
// counter and accumulator steps of a loop hold, without the Variants and the frame the general
// path sets up: x a plain Integer (e then fetched as the general path fetches it, after x), or
// an Int64 with e's slot holding a plain Integer. The platform's sum: an Integer while it fits,
// else an Int64 (on the 32-bit path it wraps); an Int64 accumulator grows in place. False,
// nothing read, for everything else (and for a sum of two held values leaving 32 or 64 bits),
// which the general path then performs from the start.
[[gnu::always_inline]] inline bool PlusOnSlots(TfsCustomVariable* Target, TfsCustomVariable* Source, bool IntegerPath,
                                               const TfsOperatorNode* Arith) {
  if (Target->ReadOnly()) return false;
  const TfsSlot& src = Source->Slot();
  TfsSlot& t = Target->Slot();
  if (t.IntHeld) {
    Integer r;
    if (!src.IntHeld) {
      // The target is read before the source, as the general path reads them: a source that
      // changes the target (a call storing into it) finds the sum stored all the same.
      if (IntegerPath) PlusFetchedInteger(Target, t.Int, Source);
      else PlusAfterInteger(Target, t.Int, Source, Arith);
      return true;
    }
    if (IntegerPath) r = WrappedPlus(t.Int, src.Int);
    else if (__builtin_add_overflow(t.Int, src.Int, &r)) return false;
    t.Int = r;
    return true;
  }
  if (IntegerPath || !src.IntHeld) return false;
  Int64 x, w;
  if (!t.Value.GetWholeInt(x) || t.Value.VType() != varInt64 || __builtin_add_overflow(x, Int64(src.Int), &w))
    return false;
  t.Value.ReplaceInt64(w);
  return true;
}

}  // namespace

void TfsAssignPlusStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  if (FSlotTarget && PlusOnSlots(FTarget, FSource, FIntegerPath, FArithSource)) return;
  PerformGeneral();
}

namespace {

// A slot's value as a double where it is a plain Integer or a Double.
inline bool SlotDouble(const TfsSlot& S, double& D) {
  if (S.IntHeld) {
    D = S.Int;
    return true;
  }
  return S.Value.GetDouble(D);
}

// `x := x op a / b` where x keeps a Double in its slot and a and b plain numbers in theirs
// (b not 0): the quotient and the result computed on the slots, as the Variant operations
// compute them, the result put in place of x's. Reading the slots changes nothing, so the order
// of the reads does not matter. False, nothing done, for anything else, and where the platform
// would raise its overflow (which the general path then does).
inline bool QuotientOnSlots(TfsCustomVariable* Target, const TfsOperatorNode* Quotient, TfsOpCode Op) {
  TfsSlot& t = Target->Slot();
  double x, a, b;
  if (t.IntHeld || !t.Value.GetDouble(x) || Target->ReadOnly() || !SlotDouble(Quotient->LeftValue->Slot(), a) ||
      !SlotDouble(Quotient->RightValue->Slot(), b) || b == 0)
    return false;
  const double q = a / b;
  const double r = Op == opPlus ? x + q : Op == opMinus ? x - q : x * q;
  if (!std::isfinite(q) || (std::isinf(r) && std::isfinite(x))) return false;
  t.Value.ReplaceDouble(r);
  return true;
}

}  // namespace

void TfsAssignPlusStmt::PerformGeneral() {
  // A float accumulator taking a quotient of plain numbers: on the slots alone.
  if (FQuotient && FSlotTarget && QuotientOnSlots(FTarget, FQuotient, opPlus)) return;
  // A float accumulator; out of line, so that the Integer steps above keep their short call.
  if (FSlotTarget && !FIntegerPath &&
      SlotDoubleOp(FTarget, FSource, opPlus, [](const Variant& a, const Variant& b) { return a + b; }, FElementSource))
    return;
  // An integer in the slot (a Variant counter or accumulator) is no text: no call to ask; nor
  // is a Double.
  if (!FIntegerPath && FTarget->SlotKind() != TfsCustomVariable::skInt &&
      !(FSlotTarget && (FTarget->SlotValue().VType() == varInt64 || FTarget->SlotValue().VType() == varDouble)) &&
      AppendInPlace(FTarget, FSource, false, FConstantSource))
    return;
  PerformCompound(FTarget, FSlotTarget, FSource, FIntegerPath, opPlus, [](std::uint32_t a, std::uint32_t b) { return a + b; },
                  [](const Variant& a, const Variant& b) { return a + b; });
}

void TfsAssignMinusStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  if (FQuotient && FSlotTarget && QuotientOnSlots(FTarget, FQuotient, opMinus)) return;
  PerformCompound(FTarget, FSlotTarget, FSource, FIntegerPath, opMinus, [](std::uint32_t a, std::uint32_t b) { return a - b; },
                  [](const Variant& a, const Variant& b) { return a - b; });
}

void TfsAssignMulStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  if (FQuotient && FSlotTarget && QuotientOnSlots(FTarget, FQuotient, opMul)) return;
  PerformCompound(FTarget, FSlotTarget, FSource, FIntegerPath, opMul, [](std::uint32_t a, std::uint32_t b) { return a * b; },
                  [](const Variant& a, const Variant& b) { return a * b; });
}

// Division gives a float: always the Variant operation.
void TfsAssignDivStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  Variant t = FTarget->FetchValue();
  FTarget->StoreValue(t / FSource->FetchValue());
}

namespace {

// The texts of A and B joined, out of line: a join whose source calls a function, on the way of
// a recursion, keeps the strings' work out of its frame.
[[gnu::noinline]] Variant JoinedTexts(const Variant& A, const Variant& B) { return Variant(VarToStr(A) + VarToStr(B)); }

}  // namespace

void TfsAssignJoinStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  if (AppendInPlace(FTarget, FSource, true, FConstantSource)) return;
  const Variant t = FTarget->FetchValue();
  FTarget->StoreValue(JoinedTexts(t, FSource->FetchValue()));
}

// ---------------------------------------------------------------- appends

namespace {

// Pieces an append takes in place; a longer chain computes as its expression does.
constexpr std::size_t kMaxPieces = 8;

// A variable that keeps its value in its slot and may hold a text of its own there: a script
// variable (a text one included) or a parameter.
bool PlainTextHolder(const TfsCustomVariable* V) {
  if (!V || V->ReadOnly()) return false;
  return fsIsExactly<TfsVariable, TfsStringVariable, TfsParamItem>(V);
}

// V followed by Piece as the expression's operator computes it: text concatenation (`&`) or
// the Variant sum.
Variant Combined(const Variant& V, const Variant& Piece, bool Join) {
  return Join ? Variant(VarToStr(V) + VarToStr(Piece)) : V + Piece;
}

// Base followed by the pieces of P, the first Read of them with their values in Values, the
// others read as they come.
Variant CombinedAll(const TfsAppendPieces& P, Variant Base, const Variant* Values, std::size_t Read) {
  for (std::size_t k = 0; k < P.Sources.size(); ++k)
    Base = Combined(Base, k < Read ? Values[k] : P.Sources[k]->FetchValue(), P.Joins[k]);
  return Base;
}

// Target given its text Base (its own value when Base is nullptr) and the first Read pieces
// combined, as the expression computes them. Out of line: a statement's frame, on the way of a
// recursion through its pieces, holds none of the temporaries.
[[gnu::noinline]] void StoreCombined(TfsCustomVariable* Target, const TfsAppendPieces& P, const Variant* Base,
                                     const Variant* Values, std::size_t Read) {
  Target->StoreValue(CombinedAll(P, Base ? *Base : Target->FetchValue(), Values, Read));
}

// Reads the pieces in order after Base, a text. True when every piece joins onto a text (a `+`
// piece must be a text, a `&` piece may be anything): their values are in Values. Otherwise
// false with Base and the pieces combined in Result, as the expression computes them.
bool ReadPieces(const TfsAppendPieces& P, const Variant& Base, Variant* Values, Variant& Result) {
  const std::size_t n = P.Sources.size();
  for (std::size_t k = 0; k < n; ++k) {
    Values[k] = P.Sources[k]->FetchValue();
    if (!P.Joins[k] && !fsIsTextType(Values[k].VType())) {
      Result = CombinedAll(P, Base, Values, k + 1);
      return false;
    }
  }
  return true;
}

// Whether the text slot still holds the text Before shares.
bool Untouched(const Variant* Slot, const Variant& Before) {
  return Slot && Slot->VType() == Before.VType() && &VarStrRef(*Slot) == &VarStrRef(Before);
}

// The pieces onto the end of the text in Slot, its buffer grown in place where nothing else
// holds it.
void AppendAll(Variant& Slot, const TfsAppendPieces& P, const Variant* Values) {
  for (std::size_t k = 0; k < P.Sources.size(); ++k) {
    if (P.Joins[k]) VarStrAppendText(Slot, Values[k]);
    else VarStrAppend(Slot, Values[k]);
  }
}

}  // namespace

TfsAppendPieces TfsAppendPieces::Of(TfsCustomVariable* Root, TfsCustomVariable* Base) {
  TfsAppendPieces r;
  if (!PlainTextHolder(Base)) return r;
  std::vector<TfsOperatorNode*> chain;
  for (TfsCustomVariable* n = Root; n && n->IsKind(fsvkOperatorNode);) {
    auto* op = static_cast<TfsOperatorNode*>(n);
    // `+` and `&` share the code; the 32-bit sum is no text.
    if (op->OpCode != opPlus || op->IntegerPath || !op->RightValue || chain.size() == kMaxPieces) return r;
    chain.push_back(op);
    if (op->LeftValue == Base) break;
    n = op->Left;
  }
  if (chain.empty() || chain.back()->LeftValue != Base) return r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    r.Sources.push_back((*it)->RightValue);
    r.Joins.push_back((*it)->StrCat);
  }
  return r;
}

// ------------------------------------------------------- a property or an element changed

TfsPlaceChangeStmt::TfsPlaceChangeStmt(TfsAssignmentStmt* Plain, TfsDesignator* Read, TfsCustomVariable* By, bool Minus,
                                       bool Integer)
    : TfsStatement(Plain->Script(), Plain->SourcePosValue(), Plain->UnitName()),
      FPlain(Plain),
      FTarget(Plain->Designator()),
      FRead(Read),
      FBy(By),
      FMinus(Minus),
      FInteger(Integer),
      FBySlot(fsIsExactly<TfsVariable, TfsParamItem, TfsOperandNode>(By)) {}

TfsPlaceChangeStmt::~TfsPlaceChangeStmt() = default;

TfsStatement* TfsPlaceChangeStmt::Of(TfsAssignmentStmt* Plain) {
  if (typeid(*Plain) != typeid(TfsAssignmentStmt)) return nullptr;
  TfsDesignator* target = Plain->Designator();
  if (!target || Plain->Target() != target || !(target->MayNameProperty() || target->MayNameElement())) return nullptr;
  TfsCustomVariable* source = Plain->Source();
  if (!source->IsKind(fsvkOperatorNode)) return nullptr;
  auto* op = static_cast<TfsOperatorNode*>(source);
  if ((op->OpCode != opPlus && op->OpCode != opMinus) || !op->Arithmetic || op->StrCat) return nullptr;
  TfsCustomVariable* left = op->LeftValue;
  if (!left || !left->IsKind(fsvkDesignator)) return nullptr;
  if (const auto* read = static_cast<TfsDesignator*>(left); !read->MayNameProperty() && !read->MayNameElement())
    return nullptr;
  if (!op->RightValue || !fsReadsWithoutEffects(op->RightValue)) return nullptr;
  return new TfsPlaceChangeStmt(Plain, static_cast<TfsDesignator*>(left), op->RightValue, op->OpCode == opMinus,
                                op->IntegerPath);
}

void TfsPlaceChangeStmt::Store(TObject* Read, TfsPropertyHelper* Property, Int64 R, bool Wide) {
  // The target that names what was read is not bound again: it would find what the read found.
  if (FTarget->SamePropertyAs(*FRead)) {
    if (Property->WriteWhole(Read, R)) return;
  } else {
    TObject* o = nullptr;
    TfsPropertyHelper* p = nullptr;
    if (FTarget->PropertyPlace(o, p) && o == Read && p == Property && p->WriteWhole(o, R)) return;
  }
  if (Wide) FTarget->StoreValue(Variant(static_cast<long long>(R)));
  else FTarget->StoreInt(static_cast<Integer>(R));
}

bool TfsPlaceChangeStmt::ByInteger(Integer& B) {
  Variant v;
  return FBy->FetchInt(B, v);
}

void TfsPlaceChangeStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  if (FMisses >= kMissesBeforePlain) return FPlain->PerformUnreported();
  TObject* o = nullptr;
  TfsPropertyHelper* p = nullptr;
  Int64 w, r;
  bool wide;
  if (FRead->PropertyPlace(o, p) && o) {
    if (FInteger) {
      // The 32-bit path: the property read as an Integer (an Int64 beyond 32 bits raises on the
      // assignment's way), then e; the result wraps.
      if (p->ReadWhole(o, w, wide) && w >= INT32_MIN && w <= INT32_MAX) {
        const auto a = static_cast<Cardinal>(static_cast<Integer>(w)), b = static_cast<Cardinal>(FBy->FetchAsInteger());
        FMisses = 0;
        return Store(o, p, static_cast<Integer>(FMinus ? a - b : a + b), false);
      }
    } else {
      // e's plain Integer where its slot holds one (a variable), else evaluated.
      Integer b;
      const TfsSlot& held = FBy->Slot();
      if ((held.IntHeld ? (b = held.Int, true) : ByInteger(b)) && p->ReadWhole(o, w, wide) &&
          !(FMinus ? __builtin_sub_overflow(w, static_cast<Int64>(b), &r) : __builtin_add_overflow(w, static_cast<Int64>(b), &r))) {
        FMisses = 0;
        return Store(o, p, r, wide || r < INT32_MIN || r > INT32_MAX);
      }
    }
  } else if (!FInteger && FTarget->ChangeElementBy(*FRead, FBy, FBySlot, FMinus)) {
    FMisses = 0;
    return;
  }
  ++FMisses;
  FPlain->PerformUnreported();
}

TfsAssignAppendStmt::TfsAssignAppendStmt(TfsAssignmentStmt* Plain, TfsAppendPieces Pieces)
    : TfsStatement(Plain->Script(), Plain->SourcePosValue(), Plain->UnitName()), FPlain(Plain), FPieces(std::move(Pieces)) {}
TfsAssignAppendStmt::~TfsAssignAppendStmt() = default;

void TfsAssignAppendStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  TfsCustomVariable* target = FPlain->Target();
  Variant* slot = target->TextSlot();
  if (!slot) {
    StoreCombined(target, FPieces, nullptr, nullptr, 0);
    return;
  }
  Variant before = *slot;  // shares the text
  Variant values[kMaxPieces];
  Variant result;
  if (!ReadPieces(FPieces, before, values, result)) {
    target->StoreValue(result);
    return;
  }
  slot = target->TextSlot();
  if (!Untouched(slot, before)) {
    // A piece changed the variable: the expression's value, from the text read first.
    StoreCombined(target, FPieces, &before, values, FPieces.Sources.size());
    return;
  }
  // Once this copy lets go, the slot may be the text's only holder and grow where it is.
  before = Variant();
  AppendAll(*slot, FPieces, values);
}

TfsAppendThroughStmt::TfsAppendThroughStmt(TfsAssignmentStmt* First, TfsAssignmentStmt* Second, TfsAppendPieces Pieces)
    : TfsStatement(First->Script(), First->SourcePosValue(), First->UnitName()),
      FFirst(First),
      FSecond(Second),
      FPieces(std::move(Pieces)) {}
TfsAppendThroughStmt::~TfsAppendThroughStmt() = default;

int TfsAppendThroughStmt::FusePairs(TfsStatement* Block, int From) {
  int fused = 0;
  for (int i = std::max(From, 0); i + 1 < Block->StatementCount(); ++i) {
    TfsStatement* a = Block->Statements(i);
    TfsStatement* b = Block->Statements(i + 1);
    if (typeid(*a) != typeid(TfsAssignmentStmt) || typeid(*b) != typeid(TfsAssignmentStmt)) continue;
    auto* first = static_cast<TfsAssignmentStmt*>(a);
    auto* second = static_cast<TfsAssignmentStmt*>(b);
    TfsCustomVariable* temp = first->Target();
    TfsCustomVariable* text = second->Target();
    if (temp == text || second->Source() != temp || !PlainTextHolder(temp) || first->Script() != second->Script()) continue;
    TfsAppendPieces pieces = TfsAppendPieces::Of(first->Source(), text);
    if (pieces.Sources.empty()) continue;
    Block->ReplaceStatements(i, 2, new TfsAppendThroughStmt(first, second, std::move(pieces)));
    ++fused;
  }
  return fused;
}

void TfsAppendThroughStmt::Perform() {
  TfsScript* s = Script();
  TfsCustomVariable* text = FSecond->Target();
  Variant* slot = text->TextSlot();
  // Watched, or no text to append to: the two statements as written.
  if (TfsStatement::RunLineHooks().load(std::memory_order_relaxed) > 0 || !slot) {
    FFirst->Perform();
    if (!s->FlowInterrupted()) FSecond->Perform();
    return;
  }
  if (Stopped()) return;
  TfsCustomVariable* temp = FFirst->Target();
  Variant before = *slot;  // shares the text
  Variant values[kMaxPieces];
  Variant result;
  const bool texts = ReadPieces(FPieces, before, values, result);
  slot = text->TextSlot();
  if (!texts || s->FlowInterrupted() || !Untouched(slot, before)) {
    // The first statement's value, then the second unless the pieces asked to stop.
    if (texts) StoreCombined(temp, FPieces, &before, values, FPieces.Sources.size());
    else temp->StoreValue(result);
    if (!s->FlowInterrupted()) FSecond->Perform();
    return;
  }
  before = Variant();
  // The temporary takes the new text right after: it lets go of the old one first, so that
  // the variable may hold its text alone and grow it in place.
  if (Variant* held = temp->TextSlot()) {
    static const Variant kNoText{String()};
    *held = kNoText;
  }
  AppendAll(*slot, FPieces, values);
  temp->StoreValue(*slot);
}

// ---------------------------------------------------------------- call

TfsCallStmt::~TfsCallStmt() = default;
void TfsCallStmt::SetDesignator(TfsDesignator* Value) { FDesignator.reset(Value); }

void TfsCallStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  if (FStep == 0) {
    FDesignator->PerformCall();
    return;
  }
  if (!FStepTarget) {
    FStepTarget = FDesignator->DesignatorKind() == dkVariable ? FDesignator->Linked() : FDesignator.get();
    FSlotStep = fsIsExactly<TfsVariable, TfsParamItem>(FStepTarget);
  }
  // A counter's plain Integer steps where its slot keeps it, while the step stays in 32 bits.
  if (FSlotStep && !FStepTarget->ReadOnly()) {
    TfsSlot& s = FStepTarget->Slot();
    if (Integer r; s.IntHeld && !__builtin_add_overflow(s.Int, FStep, &r)) {
      s.Int = r;
      return;
    }
  }
  StoreStep(FStepTarget, FStep > 0 ? opPlus : opMinus);
}

// ---------------------------------------------------------------- if, case

TfsIfStmt::TfsIfStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName)
    : TfsStatement(AScript, ASourcePos, AUnitName),
      FElseStmt(std::make_unique<TfsStatement>(AScript, ASourcePos, AUnitName)) {}
TfsIfStmt::~TfsIfStmt() = default;

void TfsIfStmt::SetCondition(TfsExpression* Value) {
  FCondition.reset(TreeOf(Value));
  FCompare = nullptr;
  TfsExpressionNode* root = FCondition.get();
  if (root && root->IsKind(fsvkOperatorNode)) {
    auto* op = static_cast<TfsOperatorNode*>(root);
    if (op->OpCode >= opGreat && op->OpCode <= opEq && op->LeftValue && op->RightValue) FCompare = op;
  }
  // Bit 0: holds when less, bit 1: when equal, bit 2: when greater.
  switch (FCompare ? FCompare->OpCode : opNone) {
    case opGreat: FCompareHolds = 0b100; break;
    case opLess: FCompareHolds = 0b001; break;
    case opLessEq: FCompareHolds = 0b011; break;
    case opGreatEq: FCompareHolds = 0b110; break;
    case opNonEq: FCompareHolds = 0b101; break;
    default: FCompareHolds = 0b010; break;
  }
}

void TfsIfStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  // A comparison of two plain Integers held in their slots (a parameter against a constant)
  // answers here as its node would, without the call into the node.
  bool holds;
  const TfsOperatorNode* c = FCompare;
  if (c && c->LeftValue->Slot().IntHeld && c->RightValue->Slot().IntHeld) {
    const Integer a = c->LeftValue->Slot().Int, b = c->RightValue->Slot().Int;
    holds = (FCompareHolds >> ((a >= b) + (a > b))) & 1u;
  } else {
    holds = FCondition->FetchBool();
  }
  if (holds) PerformBlock();
  else FElseStmt->PerformBlock();
}

TfsCaseSelector::~TfsCaseSelector() = default;
void TfsCaseSelector::SetSetExpression(TfsSetExpression* Value) { FSetExpression.reset(Value); }
bool TfsCaseSelector::Contains(const Variant& Value) const { return SetContains(FSetExpression.get(), Value); }

TfsCaseStmt::TfsCaseStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName)
    : TfsStatement(AScript, ASourcePos, AUnitName),
      FElseStmt(std::make_unique<TfsStatement>(AScript, ASourcePos, AUnitName)) {}
TfsCaseStmt::~TfsCaseStmt() = default;
void TfsCaseStmt::SetCondition(TfsExpression* Value) { FCondition.reset(TreeOf(Value)); }

namespace {

// A selector's value as a whole number, when it is one of the integer types.
bool WholeValue(const Variant& V, long long& Out) {
  switch (VarType(V)) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      Out = V.AsInt64();
      return true;
    default: return false;
  }
}

// A label's value when it is a literal: a constant operand, or a minus before one.
bool LiteralLabel(TfsCustomVariable* Label, Variant& Out) {
  auto* e = dynamic_cast<TfsExpression*>(Label);
  const TfsExpressionNode* root = e ? e->Root() : nullptr;
  if (!root) return false;
  const TfsExpressionNode* literal = root;
  if (root->IsKind(fsvkOperatorNode)) {
    const auto* op = static_cast<const TfsOperatorNode*>(root);
    if (op->OpCode != opUnMinus || op->Right) return false;
    literal = op->Left;
  }
  // Exactly an operand node: a designator or a set node adds a kind of its own.
  if (!literal || literal->VariableKinds() != fsvkOperandNode) return false;
  try {
    Out = e->FetchValue();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// A label's value when it is an Integer literal (a negative one is a minus before a literal).
bool IntegerLabel(TfsCustomVariable* Label, long long& Out) {
  Variant v;
  return LiteralLabel(Label, v) && WholeValue(v, Out);
}

// A label's text when it is a text literal.
bool TextLabel(TfsCustomVariable* Label, String& Out) {
  Variant v;
  if (!LiteralLabel(Label, v) || !fsIsTextType(v.VType())) return false;
  Out = VarStrRef(v);
  return true;
}

// Calls Label(Low, High, Branch) for each label of the selectors in order, as SetContains reads
// a set: a value (Low = High), or a low bound, a range mark and a high bound. False as soon as
// Label answers false.
template <class F> bool EachLabel(TfsStatement* Case, F Label) {
  for (int b = 0; b < Case->StatementCount(); ++b) {
    TfsSetExpression* set = static_cast<TfsCaseSelector*>(Case->Statements(b))->SetExpression();
    const int n = set ? set->ItemCount() : 0;
    for (int i = 0; i < n; ++i) {
      TfsCustomVariable* e = set->Entry(i);
      if (!e) continue;
      TfsCustomVariable* high = e;
      if (i + 2 < n && !set->Entry(i + 1) && set->Entry(i + 2)) {
        high = set->Entry(i + 2);
        i += 2;
      }
      if (!Label(e, high, b)) return false;
    }
  }
  return true;
}

// The selector's value as a text the text labels are compared with: a text, or Empty as ''.
bool SelectorText(const Variant& V, std::string_view& Out) {
  if (fsIsTextType(V.VType())) {
    Out = VarStrRef(V);
    return true;
  }
  if (V.VType() != varEmpty) return false;
  Out = std::string_view();
  return true;
}

}  // namespace

void TfsCaseStmt::BuildTable() {
  FTable = BuildWholeTable() ? TTable::Whole : BuildTextTable() ? TTable::Text : TTable::None;
}

bool TfsCaseStmt::BuildWholeTable() {
  std::vector<TLabelRange> ranges;
  const bool whole = EachLabel(this, [&](TfsCustomVariable* Low, TfsCustomVariable* High, int Branch) {
    long long low, high;
    if (!IntegerLabel(Low, low) || !IntegerLabel(High, high)) return false;
    if (low <= high) ranges.push_back({low, high, Branch});
    return true;
  });
  if (!whole) return false;
  // Labels close together: one entry per value; else the ranges in order.
  constexpr long long kDenseSpan = 1024;
  if (!ranges.empty()) {
    long long lo = ranges[0].Low, hi = ranges[0].High;
    for (const TLabelRange& r : ranges) lo = std::min(lo, r.Low), hi = std::max(hi, r.High);
    if (hi - lo < kDenseSpan) {
      FDenseLow = lo;
      FDense.assign(static_cast<std::size_t>(hi - lo + 1), -1);
      for (const TLabelRange& r : ranges)
        for (long long v = r.Low; v <= r.High; ++v)
          if (FDense[static_cast<std::size_t>(v - lo)] < 0) FDense[static_cast<std::size_t>(v - lo)] = r.Branch;
    } else {
      FRanges = std::move(ranges);
    }
  }
  return true;
}

namespace {

// FNV-1a: labels are short texts, hashed whole and with their case (core/StrUtils.h's
// TextHash ignores case and reads three characters).
std::size_t LabelHash(std::string_view Text) {
  std::uint32_t h = 2166136261u;
  for (const char c : Text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

bool TfsCaseStmt::BuildTextTable() {
  std::vector<TTextSlot> texts;
  std::vector<TTextRange> ranges;
  const bool text = EachLabel(this, [&](TfsCustomVariable* Low, TfsCustomVariable* High, int Branch) {
    String low, high;
    if (!TextLabel(Low, low) || !TextLabel(High, high)) return false;
    if (Low == High) texts.push_back({std::move(low), Branch});
    else if (CompareCodePageStr(low, high) <= 0) ranges.push_back({std::move(low), std::move(high), Branch});
    return true;
  });
  if (!text || (texts.empty() && ranges.empty())) return false;
  std::size_t places = 4;
  while (places < 2 * texts.size()) places *= 2;
  FTexts.assign(places, TTextSlot());
  for (TTextSlot& t : texts) {
    std::size_t at = LabelHash(t.Text) & (places - 1);
    while (FTexts[at].Branch >= 0 && FTexts[at].Text != t.Text) at = (at + 1) & (places - 1);
    // The first label of a text wins.
    if (FTexts[at].Branch < 0) FTexts[at] = std::move(t);
  }
  FTextRanges = std::move(ranges);
  return true;
}

int TfsCaseStmt::Branch(long long V) const {
  if (!FDense.empty()) {
    const unsigned long long at = static_cast<unsigned long long>(V - FDenseLow);
    return V >= FDenseLow && at < FDense.size() ? FDense[at] : -1;
  }
  for (const TLabelRange& r : FRanges)
    if (V >= r.Low && V <= r.High) return r.Branch;
  return -1;
}

int TfsCaseStmt::TextBranch(std::string_view V) const {
  const std::size_t mask = FTexts.size() - 1;
  std::size_t at = LabelHash(V) & mask;
  while (FTexts[at].Branch >= 0 && FTexts[at].Text != V) at = (at + 1) & mask;
  const int label = FTexts[at].Branch;
  // A range of an earlier selector comes first.
  for (const TTextRange& r : FTextRanges) {
    if (label >= 0 && r.Branch >= label) break;
    if (CompareCodePageStr(V, r.Low) >= 0 && CompareCodePageStr(V, r.High) <= 0) return r.Branch;
  }
  return label;
}

void TfsCaseStmt::Perform() {
  Integer n = 0;
  Variant value;
  const bool isInt = FCondition->FetchInt(n, value);
  ReportRunLine();
  if (Stopped()) return;
  if (FTable == TTable::Unbuilt) BuildTable();
  long long whole = n;
  std::string_view text;
  int b;
  if (FTable == TTable::Whole && (isInt || WholeValue(value, whole))) b = Branch(whole);
  else if (FTable == TTable::Text && !isInt && SelectorText(value, text)) b = TextBranch(text);
  else b = SelectorBranch(isInt ? Variant(n) : value);
  if (b >= 0) Statements(b)->Perform();
  else FElseStmt->Perform();
}

int TfsCaseStmt::SelectorBranch(const Variant& Value) const {
  for (int i = 0; i < StatementCount(); ++i)
    if (static_cast<TfsCaseSelector*>(Statements(i))->Contains(Value)) return i;
  return -1;
}

namespace {

// A plain variable read without effects: the designator of a variable, resolved.
TfsCustomVariable* PlainVariable(TfsDesignator* D) {
  if (!D || D->DesignatorKind() != dkVariable || D->Pending() || D->LateTail()) return nullptr;
  return D->Linked();
}

// An operand read without effects: a constant or a plain variable.
TfsCustomVariable* PlainOperand(TfsExpressionNode* Node) {
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(Node)) return d->PlainVariable();
  if (dynamic_cast<TfsSetNode*>(Node) || !dynamic_cast<TfsOperandNode*>(Node)) return nullptr;
  return Node;
}

// The same, or +, - or * over such operands (a loop's bound n - i): read again where a
// condition is worked out both ways, it changes nothing.
TfsCustomVariable* PlainBound(TfsExpressionNode* Node) {
  auto* op = dynamic_cast<TfsOperatorNode*>(Node);
  if (!op) return PlainOperand(Node);
  if (op->OpCode != opPlus && op->OpCode != opMinus && op->OpCode != opMul) return nullptr;
  const bool left = op->Left ? PlainBound(op->Left) != nullptr : op->LeftValue != nullptr && !op->LeftValue->IsKind(fsvkDesignator);
  const bool right = op->Right ? PlainBound(op->Right) != nullptr : op->RightValue != nullptr && !op->RightValue->IsKind(fsvkDesignator);
  return left && right ? Node : nullptr;
}

bool CompareInt(TfsOpCode Op, Integer A, Integer B) {
  switch (Op) {
    case opLess: return A < B;
    case opLessEq: return A <= B;
    case opGreat: return A > B;
    case opGreatEq: return A >= B;
    case opEq: return A == B;
    default: return A != B;
  }
}

bool IsPlainComparison(TfsOpCode Op) {
  return Op == opLess || Op == opLessEq || Op == opGreat || Op == opGreatEq || Op == opEq || Op == opNonEq;
}

// The plain script variables of a bound that reads without effects (PlainBound), collected into
// Leaves: false for one that reads anything else but constants, or too many of them.
bool CollectBoundLeaves(TfsCustomVariable* Node, TfsBoundLeaves& Leaves) {
  if (auto* op = dynamic_cast<TfsOperatorNode*>(Node))
    return CollectBoundLeaves(op->Left ? op->Left : op->LeftValue, Leaves) &&
           CollectBoundLeaves(op->Right ? op->Right : op->RightValue, Leaves);
  if (!Node) return false;
  if (auto* d = dynamic_cast<TfsDesignatorNode*>(Node)) Node = d->PlainVariable();
  else if (fsIsExactly<TfsOperandNode>(Node)) return true;  // a constant
  // A script variable or parameter keeps its value in its slot alone (no override of the value
  // protocol), as an assignment's slot target does.
  if (!Node || !fsIsExactly<TfsVariable, TfsParamItem>(Node) || Leaves.Count >= TfsBoundLeaves::kMax)
    return false;
  Leaves.Vars[Leaves.Count++] = Node;
  return true;
}

// Where a bound of + - * over plain variables and constants (n * 1000 + k) is kept.
TfsBoundLeaves BoundLeavesOf(TfsCustomVariable* Bound) {
  TfsBoundLeaves leaves;
  leaves.Count = 0;
  if (!Bound || !dynamic_cast<TfsOperatorNode*>(Bound) || !PlainBound(static_cast<TfsExpressionNode*>(Bound)) ||
      !CollectBoundLeaves(Bound, leaves))
    leaves.Count = -1;
  return leaves;
}

// A loop's bound read round after round: worked out again only when one of the variables it is
// worked out from holds another Integer than when it was last worked out. Its operations are
// those of Integers alone then, so the same Integers give the same bound; a variable holding
// anything else has it worked out every round, as the condition would.
class TKeptBound {
public:
  // The variables' slots stay the same while the loop runs: a call the body makes points a
  // routine's locals back before it returns, however it ends.
  TKeptBound(TfsCustomVariable* Root, const TfsBoundLeaves& Leaves) : FRoot(Root), FCount(Leaves.Count) {
    for (int k = 0; k < FCount; ++k) FSlots[k] = &Leaves.Vars[k]->Slot();
  }
  // Root->FetchInt.
  [[gnu::always_inline]] bool Fetch(Integer& Bound, Variant& Room) {
    // A literal or a plain variable as the bound: its slot's Integer, read as FetchInt reads it.
    if (const TfsSlot& s = FRoot->Slot(); s.IntHeld) {
      Bound = s.Int;
      return true;
    }
    if (FKept && Unchanged()) {
      Bound = FValue;
      return true;
    }
    return Refetch(Bound, Room);
  }

private:
  [[gnu::noinline]] bool Refetch(Integer& Bound, Variant& Room) {
    FKept = false;
    if (!FRoot->FetchInt(Bound, Room)) return false;
    for (int k = 0; k < FCount; ++k) {
      if (!FSlots[k]->IntHeld) return true;
      FInts[k] = FSlots[k]->Int;
    }
    FKept = FCount >= 0;
    FValue = Bound;
    return true;
  }
  bool Unchanged() const {
    for (int k = 0; k < FCount; ++k)
      if (!FSlots[k]->IntHeld || FSlots[k]->Int != FInts[k]) return false;
    return true;
  }
  TfsCustomVariable* FRoot;
  int FCount;
  const TfsSlot* FSlots[TfsBoundLeaves::kMax] = {};
  Integer FInts[TfsBoundLeaves::kMax] = {};
  Integer FValue = 0;
  bool FKept = false;
};

// The test of a while or repeat loop when it compares a plain variable with a bound that reads
// without effects (i <= n * 2 + 1).
TfsLoopTest LoopTestOf(TfsExpressionNode* Condition) {
  TfsLoopTest t;
  auto* cmp = dynamic_cast<TfsOperatorNode*>(Condition);
  if (!cmp || !IsPlainComparison(cmp->OpCode)) return t;
  TfsCustomVariable* left = cmp->Left ? PlainOperand(cmp->Left) : cmp->LeftValue;
  TfsCustomVariable* right = cmp->Right ? PlainBound(cmp->Right) : cmp->RightValue;
  if (!left || !right || left->IsKind(fsvkDesignator) || right->IsKind(fsvkDesignator)) return t;
  t.Left = left;
  t.Right = right;
  t.Compare = cmp->OpCode;
  t.Leaves = BoundLeavesOf(right);
  return t;
}

// The children of Loop's own block in order, as the block performs them, Stop its stop word:
// false when every child ran and neither the script's flow word nor the stop word was set after
// the last one (TfsStatement::Interrupted), so the round's end has nothing to look at; true
// otherwise, for TfsScript::RoundEnds to tell what ends the loop. Out of line, as the block's
// own Perform is: the loop's frame, which a recursion through its body pays at every level,
// keeps no room for the walk over the children.
[[gnu::noinline]] bool PerformChildren(TfsStatement& Loop, const std::atomic<std::uint32_t>& Stop) {
  if (Stop.load(std::memory_order_relaxed)) return true;
  const std::atomic<std::uint32_t>& flow = Loop.Script()->FlowWord();
  for (int k = 0, n = Loop.StatementCount(); k < n; ++k) {
    Loop.Statements(k)->Perform();
    if (TfsStatement::Interrupted(flow, Stop)) return true;
  }
  return false;
}

// One round of a loop, Loop its own block: a single child performed in place (the round's end
// then looks at the words), several through PerformChildren; true where the round's end has
// something to look at.
[[gnu::always_inline]] inline bool PerformRound(TfsStatement& Loop, const std::atomic<std::uint32_t>& Stop) {
  const int n = Loop.StatementCount();
  if (n > 1) return PerformChildren(Loop, Stop);
  if (n == 1 && !Stop.load(std::memory_order_relaxed)) Loop.Statements(0)->Perform();
  return true;
}

// The constant a loop's last statement steps Counter by (i := i + 2, i = i - 1, i += 3), as a
// counting loop written with while or repeat ends its rounds; 0 for any other last statement.
int StepAtEnd(const TfsStatement& Loop, const TfsCustomVariable* Counter) {
  const int n = Loop.StatementCount();
  if (n < 1 || !Counter || !fsIsExactly<TfsVariable, TfsParamItem>(Counter)) return 0;
  TfsStatement* step = Loop.Statements(n - 1);
  const bool plus = typeid(*step) == typeid(TfsAssignPlusStmt);
  if (!plus && typeid(*step) != typeid(TfsAssignMinusStmt)) return 0;
  auto* assign = static_cast<TfsAssignmentStmt*>(step);
  TfsCustomVariable* by = assign->Source();
  if (assign->Designator() || assign->Target() != Counter || !by || !fsIsExactly<TfsOperandNode>(by) ||
      !by->Slot().IntHeld || by->Slot().Int <= 0 || by->Slot().Int > (1 << 20))
    return 0;
  return plus ? by->Slot().Int : -by->Slot().Int;
}

// One round of a loop whose last statement steps Counter by StepBy (StepAtEnd): the block's
// statements as the block performs them, the last one done in place while it adds to a plain
// Integer that stays one and no run-line hook watches; else the statement itself.
void PerformSteppedRound(TfsStatement& Loop, TfsScript& S, TfsCustomVariable& Counter, int StepBy) {
  const std::atomic<std::uint32_t>& stop = Loop.StopWord();
  if (stop.load(std::memory_order_relaxed)) return;
  const std::atomic<std::uint32_t>& flow = S.FlowWord();
  const int last = Loop.StatementCount() - 1;
  for (int k = 0; k < last; ++k) {
    Loop.Statements(k)->Perform();
    if (TfsStatement::Interrupted(flow, stop)) return;
  }
  TfsSlot& slot = Counter.Slot();
  Integer a;
  if (TfsStatement::RunLineHooks().load(std::memory_order_relaxed) == 0 && slot.IntHeld && !Counter.ReadOnly() &&
      !__builtin_add_overflow(slot.Int, StepBy, &a))
    slot.Int = a;
  else
    Loop.Statements(last)->Perform();
}

// The loop's test: read as Integers while both sides hold them, the bound kept (TKeptBound);
// else the condition itself.
inline bool TestHolds(const TfsLoopTest& Test, TKeptBound& Bound, TfsExpressionNode& Condition, Variant& Room) {
  Integer a, b;
  if (Test.Left && Test.Left->FetchInt(a, Room) && Bound.Fetch(b, Room)) return CompareInt(Test.Compare, a, b);
  return Condition.FetchBool();
}

// A flat loop's test: its variable's slot read straight while it holds a plain Integer (nothing
// in the body can put anything else there behind the slot's back), else as TestHolds reads it.
inline bool FlatTestHolds(const TfsLoopTest& Test, const TfsSlot& Left, TKeptBound& Bound, TfsExpressionNode& Condition,
                          Variant& Room) {
  Integer b;
  return Left.IntHeld && Bound.Fetch(b, Room) ? CompareInt(Test.Compare, Left.Int, b) : Condition.FetchBool();
}

}  // namespace

// ---------------------------------------------------------------- loops that can call nothing

// A loop's body that can call nothing: assignments alone (x := e, x := x + e, x := x - e,
// x := x * e), each writing a plain script variable that keeps its value in its slot, from a
// constant, a plain variable or parameter, or arithmetic over such (TfsOperatorNode::SlotInt
// answers it), the plain blocks among them looked through. None of them runs a routine, a
// method, a getter or an event, so a loop running such a body is on no recursion's way: its
// rounds run in a function of their own, with the frame they need, and the general loop's
// frame, which a recursion through a body that calls pays at every level, stays as it is.
struct TfsFlatBody {
  static constexpr int kMax = 8;
  struct TStep {
    TfsAssignmentStmt* Stmt;
    TfsOpCode Op;  // opNone for x := e
  };
  TStep Steps[kMax];
  int Count = 0;

  // The body of Loop's block, or nullptr for any other.
  static std::unique_ptr<TfsFlatBody> Of(const TfsStatement& Loop) {
    auto body = std::make_unique<TfsFlatBody>();
    return body->Add(Loop) ? std::move(body) : nullptr;
  }

private:
  bool Add(const TfsStatement& Block) {
    for (int k = 0, n = Block.StatementCount(); k < n; ++k) {
      TfsStatement* st = Block.Statements(k);
      const std::type_info& type = typeid(*st);
      if (type == typeid(TfsStatement)) {  // a block performs its children as the loop does
        if (!Add(*st)) return false;
        continue;
      }
      const TfsOpCode op = type == typeid(TfsAssignmentStmt)  ? opNone
                           : type == typeid(TfsAssignPlusStmt)  ? opPlus
                           : type == typeid(TfsAssignMinusStmt) ? opMinus
                           : type == typeid(TfsAssignMulStmt)   ? opMul
                                                                : opIs;
      if (op == opIs || Count == kMax) return false;
      auto* a = static_cast<TfsAssignmentStmt*>(st);
      TfsCustomVariable* source = a->Source();
      // Prepared, writing a plain variable's slot, reading slots alone.
      if (!source || a->Designator() || !a->SlotTarget() || a->Target()->ReadOnly() ||
          !(a->ArithSource() || fsIsExactly<TfsVariable, TfsParamItem, TfsOperandNode>(source)))
        return false;
      Steps[Count++] = {a, op};
    }
    return true;
  }
};

TfsFlatLoop::TfsFlatLoop() = default;
TfsFlatLoop::~TfsFlatLoop() = default;

namespace {

// Whether Loop's body can call nothing (TfsFlatBody), looked for at the loop's first run.
// Control: the loop's own test and steps read and write slots alone.
bool FlatBody(TfsFlatLoop& Flat, const TfsStatement& Loop, bool Control) {
  if (!Flat.Known) {
    Flat.Known = true;
    if (Control) Flat.Body = TfsFlatBody::Of(Loop);
  }
  return Flat.Body != nullptr;
}

// Whether a plain operand (PlainOperand) or a bound (PlainBound) of a loop's test reads slots
// alone: a script variable, parameter or constant, or a bound whose variables TfsBoundLeaves
// holds (CollectBoundLeaves takes nothing else).
bool SlotOperand(const TfsCustomVariable* Node) { return Node && fsIsExactly<TfsVariable, TfsParamItem, TfsOperandNode>(Node); }
bool SlotTest(const TfsLoopTest& Test) {
  return SlotOperand(Test.Left) && (SlotOperand(Test.Right) || (Test.Right && Test.Leaves.Count >= 0));
}

// The rounds of a flat body, its statements bound to the slots they read and write for one run
// of the loop: the slots stay where they are while it runs, since nothing in it calls.
class TFlatRounds {
public:
  TFlatRounds(TfsStatement& Loop, const TfsFlatBody& Body) : FLoop(Loop), FCount(Body.Count) {
    for (int k = 0; k < FCount; ++k) {
      TfsAssignmentStmt* a = Body.Steps[k].Stmt;
      FSteps[k] = {&a->Target()->Slot(), &a->Source()->Slot(), a->ArithSource(), a, Body.Steps[k].Op, a->IntegerPath()};
    }
  }
  // One round, as the loop's block performs it (PerformChildren): each statement on its slots
  // where they hold plain Integers and the statement's own way would give a plain Integer,
  // else the statement itself; a run-line hook sees the statements themselves. None of them
  // sets the flow word: true where a stop was asked for, for the round's end to see.
  [[gnu::always_inline]] bool Perform(TfsStatement&, const std::atomic<std::uint32_t>& Stop) { return Perform(Stop); }
  [[gnu::always_inline]] bool Perform(const std::atomic<std::uint32_t>& Stop) {
    if (TfsStatement::RunLineHooks().load(std::memory_order_relaxed) != 0) return PerformChildren(FLoop, Stop);
    if (Stop.load(std::memory_order_relaxed)) return true;
    for (int k = 0; k < FCount; ++k) {
      if (!OnSlots(FSteps[k])) FSteps[k].Stmt->Perform();
      if (Stop.load(std::memory_order_relaxed)) return true;
    }
    return false;
  }

private:
  struct TStep {
    TfsSlot* Target;
    const TfsSlot* Source;
    const TfsOperatorNode* Arith;
    TfsAssignmentStmt* Stmt;
    TfsOpCode Op;
    bool Wrap;  // the 32-bit path: the operation wraps as the machine's does
  };
  // The statement on its slots: the source read as the statement reads it (its slot's plain
  // Integer; else on the 32-bit path its Integer fetched, else what its operator works out from
  // slots), the target a plain Integer; on the 32-bit path the wrapped result, else the
  // platform's, while it is an Integer. False, nothing written, for anything else: reading
  // slots has no effects, so the statement then runs whole.
  [[gnu::always_inline]] static bool OnSlots(const TStep& S) {
    TfsSlot& t = *S.Target;
    if (!t.IntHeld) return false;
    Integer e;
    if (S.Source->IntHeld) {
      e = S.Source->Int;
    } else if (S.Wrap && S.Arith) {
      e = S.Stmt->Source()->FetchAsInteger();
    } else {
      if (!S.Arith) return false;
      const TfsOperatorNode::TSlotInt v = S.Arith->SlotInt();
      if (!v.Held) return false;
      e = v.Value;
    }
    const auto a = static_cast<std::uint32_t>(t.Int), b = static_cast<std::uint32_t>(e);
    Integer r = e;
    switch (S.Op) {
      case opPlus:
        if (S.Wrap) r = static_cast<Integer>(a + b);
        else if (__builtin_add_overflow(t.Int, e, &r)) return false;
        break;
      case opMinus:
        if (S.Wrap) r = static_cast<Integer>(a - b);
        else if (__builtin_sub_overflow(t.Int, e, &r)) return false;
        break;
      case opMul:
        if (S.Wrap) r = static_cast<Integer>(a * b);
        else if (__builtin_mul_overflow(t.Int, e, &r)) return false;
        break;
      default: break;
    }
    t.Int = r;
    return true;
  }

  TfsStatement& FLoop;
  int FCount;
  TStep FSteps[TfsFlatBody::kMax];
};

// A round of a loop's own block as the general loops run it (PerformRound).
struct TBlockRound {
  [[gnu::always_inline]] static bool Perform(TfsStatement& Loop, const std::atomic<std::uint32_t>& Stop) {
    return PerformRound(Loop, Stop);
  }
};

}  // namespace

// ---------------------------------------------------------------- loops

TfsRepeatStmt::~TfsRepeatStmt() = default;
void TfsRepeatStmt::SetCondition(TfsExpression* Value) {
  FCondition.reset(TreeOf(Value));
  FTested = false;
}

// A condition loop's test, worked out on its first run: the compare it makes and the step its
// last statement takes, if any.
template <class TLoop> void PrepareLoopTest(TLoop& Loop, TfsExpressionNode* Condition, TfsLoopTest& Test, bool& Tested) {
  if (Tested) return;
  Test = LoopTestOf(Condition);
  Test.StepBy = StepAtEnd(Loop, Test.Left);
  Tested = true;
}

void TfsRepeatStmt::Perform() {
  ReportRunLine();
  TfsScript* s = Script();
  if (Stopped()) return;
  const std::atomic<std::uint32_t>& stop = StopWord();
  PrepareLoopTest(*this, FCondition.get(), FTest, FTested);
  if ((!FFlat.Known || FFlat.Body) && PerformFlat()) return;
  TKeptBound bound(FTest.Right, FTest.Leaves);
  Variant room;
  for (;;) {
    if (FTest.StepBy) {
      PerformSteppedRound(*this, *s, *FTest.Left, FTest.StepBy);
      if (s->RoundEnds(stop)) break;
    } else if (PerformRound(*this, stop) && s->RoundEnds(stop)) {
      break;
    }
    if (TestHolds(FTest, bound, *FCondition, room) == !InverseCondition) break;
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
}

bool TfsRepeatStmt::PerformFlat() {
  if (!FlatBody(FFlat, *this, SlotTest(FTest))) return false;
  TfsScript* s = Script();
  const std::atomic<std::uint32_t>& stop = StopWord();
  TFlatRounds rounds(*this, *FFlat.Body);
  TKeptBound bound(FTest.Right, FTest.Leaves);
  const TfsSlot& left = FTest.Left->Slot();
  Variant room;
  for (;;) {
    if (rounds.Perform(stop) && s->RoundEnds(stop)) break;
    if (FlatTestHolds(FTest, left, bound, *FCondition, room) == !InverseCondition) break;
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
  return true;
}

TfsWhileStmt::~TfsWhileStmt() = default;
void TfsWhileStmt::SetCondition(TfsExpression* Value) {
  FCondition.reset(TreeOf(Value));
  FTested = false;
}

void TfsWhileStmt::Perform() {
  ReportRunLine();
  TfsScript* s = Script();
  if (Stopped()) return;
  const std::atomic<std::uint32_t>& stop = StopWord();
  PrepareLoopTest(*this, FCondition.get(), FTest, FTested);
  if ((!FFlat.Known || FFlat.Body) && PerformFlat()) return;
  TKeptBound bound(FTest.Right, FTest.Leaves);
  Variant room;
  while (TestHolds(FTest, bound, *FCondition, room)) {
    if (FTest.StepBy) {
      PerformSteppedRound(*this, *s, *FTest.Left, FTest.StepBy);
      if (s->RoundEnds(stop)) break;
    } else if (PerformRound(*this, stop) && s->RoundEnds(stop)) {
      break;
    }
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
}

bool TfsWhileStmt::PerformFlat() {
  if (!FlatBody(FFlat, *this, SlotTest(FTest))) return false;
  TfsScript* s = Script();
  const std::atomic<std::uint32_t>& stop = StopWord();
  TFlatRounds rounds(*this, *FFlat.Body);
  TKeptBound bound(FTest.Right, FTest.Leaves);
  const TfsSlot& left = FTest.Left->Slot();
  Variant room;
  for (;;) {
    if (!FlatTestHolds(FTest, left, bound, *FCondition, room) || (rounds.Perform(stop) && s->RoundEnds(stop))) break;
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
  return true;
}

TfsForStmt::~TfsForStmt() = default;
void TfsForStmt::SetBeginValue(TfsExpression* Value) { FBeginValue.reset(TreeOf(Value)); }
void TfsForStmt::SetEndValue(TfsExpression* Value) { FEndValue.reset(TreeOf(Value)); }

void TfsForStmt::Perform() {
  const Integer first = FBeginValue->FetchValue().AsInteger();
  const Integer last = FEndValue->FetchValue().AsInteger();
  ReportRunLine();
  TfsScript* s = Script();
  if (Stopped()) return;
  if ((!FFlat.Known || FFlat.Body) && PerformFlat(first, last)) return;
  const std::atomic<std::uint32_t>& stop = StopWord();
  // The counter's slot stays the same from round to round: a call the body makes points a
  // procedure's locals back before it returns, however it ends.
  TfsCustomVariable& counter = *FVariable;
  TfsSlot& slot = counter.Slot();
  // Counted in 64 bits: a loop ending at the edge of the Integer range stops there.
  auto rounds = [&](long long Step) {
    for (long long i = first; Step < 0 ? i >= last : i <= last; i += Step) {
      if (!slot.IntHeld) counter.SetRawInt(static_cast<Integer>(i));
      else slot.Int = static_cast<Integer>(i);
      PerformBlock();
      if (s->RoundEnds(stop)) break;
      fsLoopWatchPoint();
    }
  };
  if (Down) rounds(-1);
  else rounds(1);
  s->SetBreakRequested(false);
}

namespace {

// The rounds of a flat for loop from First to Last, Step 1 or -1, counted in 64 bits as the
// general loop counts.
template <int Step>
void CountFlat(TFlatRounds& Rounds, TfsScript& S, const std::atomic<std::uint32_t>& Stop, TfsCustomVariable& Counter,
               Integer First, Integer Last) {
  TfsSlot& slot = Counter.Slot();
  for (long long i = First; Step < 0 ? i >= Last : i <= Last; i += Step) {
    if (!slot.IntHeld) Counter.SetRawInt(static_cast<Integer>(i));
    else slot.Int = static_cast<Integer>(i);
    if (Rounds.Perform(Stop) && S.RoundEnds(Stop)) break;
    fsLoopWatchPoint();
  }
}

}  // namespace

bool TfsForStmt::PerformFlat(Integer First, Integer Last) {
  if (!FlatBody(FFlat, *this, true)) return false;
  TfsScript* s = Script();
  const std::atomic<std::uint32_t>& stop = StopWord();
  TFlatRounds rounds(*this, *FFlat.Body);
  if (Down) CountFlat<-1>(rounds, *s, stop, *FVariable, First, Last);
  else CountFlat<1>(rounds, *s, stop, *FVariable, First, Last);
  s->SetBreakRequested(false);
  return true;
}

TfsVbForStmt::~TfsVbForStmt() = default;
void TfsVbForStmt::SetBeginValue(TfsExpression* Value) { FBeginValue.reset(TreeOf(Value)); }
void TfsVbForStmt::SetEndValue(TfsExpression* Value) { FEndValue.reset(TreeOf(Value)); }
void TfsVbForStmt::SetStep(TfsExpression* Value) { FStep.reset(TreeOf(Value)); }

void TfsVbForStmt::Perform() {
  Variant i = FBeginValue->FetchValue();
  const Variant last = FEndValue->FetchValue();
  const Variant step = FStep ? FStep->FetchValue() : Variant(1);
  const bool down = step < Variant(0);
  ReportRunLine();
  TfsScript* s = Script();
  if (Stopped()) return;
  const std::atomic<std::uint32_t>& stop = StopWord();
  if (VarType(i) == varInteger && VarType(last) == varInteger && VarType(step) == varInteger) {
    // Integers count as the Variant rules would (passing the Integer range widens, as their sum
    // does) without a Variant sum and comparison each round.
    const long long to = last.AsInteger(), by = step.AsInteger();
    if ((!FFlat.Known || FFlat.Body) && PerformFlat(i.AsInteger(), to, by)) return;
    // The counter's slot stays the same from round to round (TfsForStmt::Perform).
    TfsSlot& slot = FVariable->Slot();
    for (long long n = i.AsInteger(); down ? n >= to : n <= to; n += by) {
      if (n < -2147483647LL - 1 || n > 2147483647LL) FVariable->RawValue() = Variant(n);
      else if (slot.IntHeld) slot.Int = static_cast<int>(n);
      else FVariable->SetRawInt(static_cast<int>(n));
      if (PerformRound(*this, stop) && s->RoundEnds(stop)) break;
      fsLoopWatchPoint();
    }
    s->SetBreakRequested(false);
    return;
  }
  while (down ? !(i < last) : !(i > last)) {
    FVariable->RawValue() = i;
    if (PerformRound(*this, stop) && s->RoundEnds(stop)) break;
    i = i + step;
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
}

bool TfsVbForStmt::PerformFlat(long long From, long long To, long long By) {
  if (!FlatBody(FFlat, *this, true)) return false;
  TfsScript* s = Script();
  const std::atomic<std::uint32_t>& stop = StopWord();
  TFlatRounds rounds(*this, *FFlat.Body);
  TfsSlot& slot = FVariable->Slot();
  // Counted as the general loop counts.
  for (long long n = From; By < 0 ? n >= To : n <= To; n += By) {
    if (n < -2147483647LL - 1 || n > 2147483647LL) FVariable->RawValue() = Variant(n);
    else if (slot.IntHeld) slot.Int = static_cast<int>(n);
    else FVariable->SetRawInt(static_cast<int>(n));
    if (rounds.Perform(stop) && s->RoundEnds(stop)) break;
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
  return true;
}

TfsCppForStmt::TfsCppForStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName)
    : TfsStatement(AScript, ASourcePos, AUnitName),
      FFirstStmt(std::make_unique<TfsStatement>(AScript, ASourcePos, AUnitName)),
      FSecondStmt(std::make_unique<TfsStatement>(AScript, ASourcePos, AUnitName)) {}
TfsCppForStmt::~TfsCppForStmt() = default;
void TfsCppForStmt::SetCondition(TfsExpression* Value) {
  FCondition.reset(TreeOf(Value));
  FCounted = false;
}

namespace {

template <TfsOpCode Op>
inline bool Holds(Integer A, Integer B) {
  if constexpr (Op == opLess) return A < B;
  else if constexpr (Op == opLessEq) return A <= B;
  else if constexpr (Op == opGreat) return A > B;
  else if constexpr (Op == opGreatEq) return A >= B;
  else if constexpr (Op == opEq) return A == B;
  else return A != B;
}

// The rounds of a loop whose condition compares its stepped script variable with a fixed
// Integer, while the variable holds a plain Integer: the condition tests the value the step
// stored without fetching it again, as PascalScript's `for` does with its counter. The body may
// change the variable; the step reads it again after the body. True when the loop ended; false
// when a round left the variable holding something else, the general loop going on from the
// condition with everything that round did done.
// A bound that is no constant (n - i) is BoundRoot, read without effects: read again each
// round, as the condition reads it; while it is no plain Integer the general loop goes on.
// Round: how a round of Loop's block runs (TBlockRound, or TFlatRounds for a body that calls
// nothing).
template <TfsOpCode Op, bool Up, class TRound>
bool CountByOne(TfsStatement& Loop, TRound& Round, TfsStatement& StepBlock, TfsScript& S,
                TfsCustomVariable& Counter, Integer Bound, TKeptBound* BoundRoot, int Step) {
  // Past its edge the Integer sum would widen: the step statement itself goes on from there.
  const Integer edge = Up ? INT_MAX - Step : INT_MIN - Step;
  const std::atomic<int>& hooks = TfsStatement::RunLineHooks();
  const std::atomic<std::uint32_t>& stop = Loop.StopWord();
  // The counter's slot stays the same from round to round: a call the body makes points a
  // procedure's locals back before it returns, however it ends.
  TfsSlot& slot = Counter.Slot();
  if (!slot.IntHeld) return false;
  Integer a = slot.Int;
  Variant room;
  for (;;) {
    if (BoundRoot && !BoundRoot->Fetch(Bound, room)) return false;
    if (!Holds<Op>(a, Bound)) return true;
    if (Round.Perform(Loop, stop) && S.RoundEnds(stop)) return true;
    // What the step statement does when no run-line hook watches it (the round's end has just
    // found no stop asked for: one asked for now is seen at the next round's end).
    if (hooks.load(std::memory_order_relaxed) == 0 && slot.IntHeld && (Up ? (a = slot.Int) <= edge : (a = slot.Int) >= edge)) {
      a += Step;
      slot.Int = a;
    } else {
      StepBlock.PerformBlock();
      if (!slot.IntHeld) {
        fsLoopWatchPoint();
        return false;
      }
      a = slot.Int;
    }
    fsLoopWatchPoint();
  }
}

// CountByOne for the comparison and the direction of the step.
template <TfsOpCode Op, class TRound>
bool CountByOneWay(TfsStatement& Loop, TRound& Round, TfsStatement& StepBlock, TfsScript& S,
                   TfsCustomVariable& Counter, Integer Bound, TKeptBound* BoundRoot, int Step) {
  return Step > 0 ? CountByOne<Op, true>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step)
                  : CountByOne<Op, false>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
}

// CountByOneWay for the comparison Compare.
template <class TRound>
bool CountWay(TfsOpCode Compare, TfsStatement& Loop, TRound& Round, TfsStatement& StepBlock, TfsScript& S,
              TfsCustomVariable& Counter, Integer Bound, TKeptBound* BoundRoot, int Step) {
  switch (Compare) {
    case opLess: return CountByOneWay<opLess>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
    case opLessEq: return CountByOneWay<opLessEq>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
    case opGreat: return CountByOneWay<opGreat>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
    case opGreatEq: return CountByOneWay<opGreatEq>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
    case opEq: return CountByOneWay<opEq>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
    default: return CountByOneWay<opNonEq>(Loop, Round, StepBlock, S, Counter, Bound, BoundRoot, Step);
  }
}

}  // namespace

TfsCppForStmt::TCounting TfsCppForStmt::Counting() const {
  TCounting c;
  if (auto* cmp = dynamic_cast<TfsOperatorNode*>(FCondition.get()); cmp && IsPlainComparison(cmp->OpCode)) {
    // A plain variable's node is gone from the final tree: the comparison reads the variable.
    TfsCustomVariable* left = cmp->Left ? PlainOperand(cmp->Left) : cmp->LeftValue;
    TfsCustomVariable* right = cmp->Right ? PlainBound(cmp->Right) : cmp->RightValue;
    if (left && right) {
      c.Left = left;
      c.Right = right;
      c.Compare = cmp->OpCode;
      c.Leaves = BoundLeavesOf(right);
    }
  }
  if (FSecondStmt->StatementCount() == 1) {
    TfsStatement* step = FSecondStmt->Statements(0);
    if (auto* call = dynamic_cast<TfsCallStmt*>(step); call && call->Step() != 0) {
      if (TfsCustomVariable* v = PlainVariable(call->Designator())) {
        c.Stepped = v;
        c.StepStmt = call;
        c.Step = call->Step();
      }
    } else if (typeid(*step) == typeid(TfsAssignPlusStmt) || typeid(*step) == typeid(TfsAssignMinusStmt)) {
      // i = i + 2, i += 2, i = i - 3: a plain variable stepped by a constant Integer, as the
      // statement steps it while the sum stays an Integer.
      auto* assign = static_cast<TfsAssignmentStmt*>(step);
      TfsCustomVariable* v = assign->Target();
      TfsCustomVariable* by = assign->Source();
      if (v && by && !assign->Designator() && fsIsExactly<TfsOperandNode>(by) && by->Slot().IntHeld &&
          by->Slot().Int > 0 && by->Slot().Int <= (1 << 20)) {
        c.Stepped = v;
        c.StepStmt = step;
        c.Step = typeid(*step) == typeid(TfsAssignPlusStmt) ? by->Slot().Int : -by->Slot().Int;
      }
    }
  }
  return c;
}

bool TfsCppForStmt::PerformFlat(TfsCustomVariable& Counter, Integer Bound, TfsCustomVariable* Bounds, bool& Ended) {
  // The condition and the step read and write slots alone: the counted variable against a
  // plain operand or a kept bound, stepped by the counted step (Counting).
  const TCounting& c = FCounting;
  if (!FlatBody(FFlat, *this, SlotOperand(c.Left) && (SlotOperand(c.Right) || c.Leaves.Count >= 0) && c.StepStmt))
    return false;
  TFlatRounds rounds(*this, *FFlat.Body);
  TKeptBound kept(Bounds ? Bounds : c.Right, c.Leaves);
  Ended = CountWay(c.Compare, *this, rounds, *FSecondStmt, *Script(), Counter, Bound, Bounds ? &kept : nullptr, c.Step);
  return true;
}

void TfsCppForStmt::Perform() {
  ReportRunLine();
  TfsScript* s = Script();
  if (Stopped()) return;
  const std::atomic<std::uint32_t>& stop = StopWord();
  FFirstStmt->Perform();
  if (Stopped()) return;
  if (!FCounted) {
    FCounting = Counting();
    FCounted = true;
  }
  const TCounting& c = FCounting;
  // The step's Integer sum stays within the range; past its edge the Variant sum widens.
  const Integer edge = c.Step > 0 ? INT_MAX - c.Step : INT_MIN - c.Step;
  // A script variable stores an Integer straight into its slot.
  TfsCustomVariable* const raw =
      c.Stepped && fsIsExactly<TfsVariable>(c.Stepped) && !c.Stepped->ReadOnly() ? c.Stepped : nullptr;
  const std::atomic<int>& hooks = TfsStatement::RunLineHooks();
  Variant v;
  Integer bound = 0;
  // A constant bound read once; a bound that reads without effects (a variable, n - i) each round.
  const bool fixed = raw && c.Left == raw && fsIsExactly<TfsOperandNode>(c.Right) && c.Right->FetchInt(bound, v);
  TfsCustomVariable* const bounds = !fixed && raw && c.Left == raw && !c.Right->IsKind(fsvkDesignator) ? c.Right : nullptr;
  // A bound worked out from variables (n * 1000 + k) is kept while they hold the same Integers.
  TKeptBound kept(bounds ? bounds : c.Right, c.Leaves);
  TKeptBound* const keptBounds = bounds ? &kept : nullptr;
  if (fixed || bounds) {
    bool ended = false;
    if ((FFlat.Known && !FFlat.Body) || !PerformFlat(*raw, bound, bounds, ended)) {
      TBlockRound round;
      ended = CountWay(c.Compare, *this, round, *FSecondStmt, *s, *raw, bound, keptBounds, c.Step);
    }
    if (ended) {
      s->SetBreakRequested(false);
      return;
    }
  }
  for (;;) {
    Integer a, b;
    const bool go = c.Left && c.Left->FetchInt(a, v) && kept.Fetch(b, v) ? CompareInt(c.Compare, a, b)
                                                                                : FCondition->FetchBool();
    if (!go) break;
    if (PerformRound(*this, stop) && s->RoundEnds(stop)) break;
    // What the step statement does when no run-line hook watches it (the round's end has just
    // found no stop asked for).
    if (c.Stepped && hooks.load(std::memory_order_relaxed) == 0 && c.Stepped->FetchInt(a, v) && (c.Step > 0 ? a <= edge : a >= edge)) {
      if (raw) raw->SetRawInt(a + c.Step);
      else c.Stepped->StoreInt(a + c.Step);
    } else {
      FSecondStmt->PerformBlock();
    }
    fsLoopWatchPoint();
  }
  s->SetBreakRequested(false);
}

// ---------------------------------------------------------------- try

TfsTryStmt::TfsTryStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName)
    : TfsStatement(AScript, ASourcePos, AUnitName),
      FExceptStmt(std::make_unique<TfsStatement>(AScript, ASourcePos, AUnitName)) {}
TfsTryStmt::~TfsTryStmt() = default;

void TfsTryStmt::Perform() {
  ReportRunLine();
  TfsScript* s = Script();
  if (Stopped()) return;
  if (IsExcept) {
    bool failed = false;
    try {
      TfsStatement::Perform();
      failed = s->TakeRaise();
    } catch (const EfsRunStopped&) {
      // A stopped run ends: a handler that went on would loop on past the stop.
      throw;
    } catch (...) {
      // Every other error, a foreign one included (memory, for instance), runs the handler.
      failed = true;
    }
    if (failed) FExceptStmt->Perform();
    return;
  }
  // The handler runs whatever happened in the block; an error then goes on outward.
  std::exception_ptr error;
  try {
    TfsStatement::Perform();
  } catch (...) {
    error = std::current_exception();
  }
  // A pending exit, break, continue or raise waits while the handler runs: a block stops after
  // any statement that finds one set, which would leave the handler after its first statement.
  const bool exiting = s->ExitRequested(), breaking = s->BreakRequested(), continuing = s->ContinueRequested();
  const bool raised = s->TakeRaise();
  // The handler may raise and catch errors of its own.
  String message = raised ? s->RaisedMessage() : String();
  s->SetExitRequested(false);
  s->SetBreakRequested(false);
  s->SetContinueRequested(false);
  FExceptStmt->Perform();
  // An error the handler raised goes on in place of the block's, as a thrown one would.
  if (s->RaiseRequested()) return;
  s->SetExitRequested(exiting);
  s->SetBreakRequested(breaking);
  s->SetContinueRequested(continuing);
  if (raised) s->RequestRaise(std::move(message));
  if (error) std::rethrow_exception(error);
}

// ---------------------------------------------------------------- raise

TfsRaiseStmt::~TfsRaiseStmt() = default;
void TfsRaiseStmt::SetDesignator(TfsDesignator* Value) { FDesignator.reset(Value); }

bool TfsRaiseStmt::IsRaiseCall(const TfsDesignator* D) {
  if (!D || D->Count() != 1 || D->Pending() || D->LateTail()) return false;
  const TfsDesignatorItem* step = D->Items(0);
  const auto* f = dynamic_cast<const TfsMethodHelper*>(step->RefHelper);
  return f && f->RaisesText() && step->Ref() == f && f->ParamCount() == 1 && step->ArgCount() == 1 && !f->Macro();
}

void TfsRaiseStmt::Perform() {
  ReportRunLine();
  if (Stopped()) return;
  // As the call's step hands the argument over (its text is what the function raises).
  TfsDesignatorItem* step = FDesignator->Items(0);
  TfsParamItem* p = step->Ref()->Params(0);
  Integer i;
  Variant v;
  if (step->Arg(0)->Root()->FetchInt(i, v)) p->StoreInt(i);
  else p->StoreValue(v);
  Script()->RequestRaise(static_cast<TfsMethodHelper*>(step->RefHelper)->RaisedText());
}

// ---------------------------------------------------------------- flags and with

void TfsBreakStmt::Perform() { Script()->SetBreakRequested(true); }
void TfsContinueStmt::Perform() { Script()->SetContinueRequested(true); }
void TfsExitStmt::Perform() { Script()->RequestExit(); }

void TfsReturnStmt::Prepare() {
  TfsStatement* assignment = StatementCount() == 1 ? Statements(0) : nullptr;
  FPlainAssignment =
      assignment && typeid(*assignment) == typeid(TfsAssignmentStmt) ? static_cast<TfsAssignmentStmt*>(assignment) : nullptr;
}

void TfsReturnStmt::Perform() {
  if (FPlainAssignment) FPlainAssignment->TfsAssignmentStmt::Perform();
  else static_cast<TfsStatement*>(FItems[0])->Perform();
  Script()->RequestExit();
}

TfsWithStmt::~TfsWithStmt() = default;
void TfsWithStmt::SetDesignator(TfsDesignator* Value) { FDesignator.reset(Value); }

void TfsWithStmt::Perform() {
  TfsStatement::Perform();
  FVariable->StoreValue(FDesignator->FetchValue());
}

// ---------------------------------------------------------------- what each statement runs

void TfsAssignmentStmt::CheckParts(TfsProgramCheck& Check) const {
  const TfsSourcePos& at = SourcePosValue();
  // Prepared, it writes its target and reads its source, which lies in the tree it keeps (or
  // is the variable the tree's one operand reads); before, it holds both whole.
  if (FExpression) {
    // A plain variable as the target has no designator (SetVariable).
    if (FDesignator || !FTarget) Check.Designator(FDesignator.get(), at);
    Check.Value(FExpression.get(), at);
    return;
  }
  if (!Check.Need(FTarget && FSource, at)) return;
  if (FDesignator) Check.Designator(FDesignator.get(), at);
  Check.Node(FSourceTree.get(), at);
}

void TfsAssignAppendStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Statement(FPlain.get(), SourcePosValue());
  for (TfsCustomVariable* piece : FPieces.Sources) Check.Need(piece != nullptr, SourcePosValue());
}

void TfsPlaceChangeStmt::CheckParts(TfsProgramCheck& Check) const { Check.Statement(FPlain.get(), SourcePosValue()); }

void TfsAppendThroughStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Statement(FFirst.get(), SourcePosValue());
  Check.Statement(FSecond.get(), SourcePosValue());
  for (TfsCustomVariable* piece : FPieces.Sources) Check.Need(piece != nullptr, SourcePosValue());
}

void TfsCallStmt::CheckParts(TfsProgramCheck& Check) const { Check.Designator(FDesignator.get(), SourcePosValue()); }

void TfsIfStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Node(FCondition.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
  Check.Statement(FElseStmt.get(), SourcePosValue());
}

void TfsCaseSelector::CheckParts(TfsProgramCheck& Check) const {
  Check.Set(FSetExpression.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
}

void TfsCaseStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Node(FCondition.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
  Check.Statement(FElseStmt.get(), SourcePosValue());
}

void TfsRepeatStmt::CheckParts(TfsProgramCheck& Check) const {
  TfsStatement::CheckParts(Check);
  Check.Node(FCondition.get(), SourcePosValue());
}

void TfsWhileStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Node(FCondition.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
}

void TfsForStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Need(FVariable != nullptr, SourcePosValue());
  Check.Node(FBeginValue.get(), SourcePosValue());
  Check.Node(FEndValue.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
}

void TfsVbForStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Need(FVariable != nullptr, SourcePosValue());
  Check.Node(FBeginValue.get(), SourcePosValue());
  Check.Node(FEndValue.get(), SourcePosValue());
  if (FStep) Check.Node(FStep.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
}

void TfsCppForStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Statement(FFirstStmt.get(), SourcePosValue());
  Check.Node(FCondition.get(), SourcePosValue());
  Check.Statement(FSecondStmt.get(), SourcePosValue());
  TfsStatement::CheckParts(Check);
}

void TfsTryStmt::CheckParts(TfsProgramCheck& Check) const {
  TfsStatement::CheckParts(Check);
  Check.Statement(FExceptStmt.get(), SourcePosValue());
}

void TfsRaiseStmt::CheckParts(TfsProgramCheck& Check) const { Check.Designator(FDesignator.get(), SourcePosValue()); }

void TfsWithStmt::CheckParts(TfsProgramCheck& Check) const {
  Check.Designator(FDesignator.get(), SourcePosValue());
  Check.Need(FVariable != nullptr, SourcePosValue());
}
