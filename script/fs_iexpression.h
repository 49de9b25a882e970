#pragma once
// Expressions: a binary tree of operand and operator nodes over Variants. The program builder
// feeds operands and operator words in source order; the tree is arranged by precedence while
// it grows, checked and typed once by Finish, then evaluated any number of times.
//
// Typing fixes two paths at compile time: IntegerPath (both operands Integer-typed: plain
// 32-bit arithmetic that wraps, in unsigned arithmetic) and BooleanPath (both Boolean-typed:
// `and`/`or` short-circuit). Every other operator follows the platform's Variant operations,
// and answers as they would, but works out in place, at run time, the values that commonly
// meet there, each without a Variant copied out of its operands:
//   two plain Integers (+, -, *, div, mod, comparisons, "/", negation), in 64 bits as the
//     platform does, an Integer when the result fits;
//   a Double with a Double or a plain Integer (+, -, *, "/", comparisons), read from their
//     slots where variables, parameters or constants keep them; an Int64 with a plain Integer;
//   two texts: "+" joined where they lie, = and <> by their bytes;
//   Booleans and operators that answer one (and, or, xor, not), without a Variant;
//   mod by a constant, by a multiplication with the divisor's inverse.
// Anything else goes through the platform's Variant operation. Operators over constants are
// worked out once while typing, and so is `and`/`or` over Booleans with a constant side (False
// and X is False, True and X is X).
// Declares TfsCustomExpression, TfsExpression, TfsExpressionNode, TfsOperandNode,
// TfsDesignatorNode, TfsSetNode, TfsOperatorNode, TfsSetExpression and SetContains.
#include "script/fs_ivariables.h"

class TfsDesignator;
class TfsProgramCheck;
class TfsSetExpression;

class TfsExpressionNode : public TfsCustomVariable {
public:
  explicit TfsExpressionNode(TfsTypeCode ATypeCode) : TfsCustomVariable(ATypeCode) {}
  ~TfsExpressionNode() override;

  // The binding level; lower binds tighter.
  virtual int Precedence() const = 0;
  // Left link when free, else the right one.
  void AddChild(TfsExpressionNode* Node);
  void RemoveChild(TfsExpressionNode* Node);
  // Refreshes what an operator reads its operands through after its children changed.
  virtual void LinkOperands();
  // Hands its operands to the whole-program check (fs_iprogramcheck.h); an operand holds no
  // other node.
  virtual void CheckParts(TfsProgramCheck& Check) const;

  TfsExpressionNode* Left = nullptr;
  TfsExpressionNode* Right = nullptr;
  TfsExpressionNode* Parent = nullptr;
};

// A constant.
class TfsOperandNode : public TfsExpressionNode {
public:
  explicit TfsOperandNode(const Variant& AValue);
  static constexpr unsigned kKinds = fsvkOperandNode;
  unsigned VariableKinds() const override { return kKinds; }
  int Precedence() const override { return 0; }
  // A constant's truth read where it lies.
  bool FetchBool() override { return ReadSlotBool(); }
};

// An owned designator; fetched through its plain variable when it is one. A lone name of a
// variable or parameter has no designator at all: the node reads and writes the variable.
class TfsDesignatorNode : public TfsOperandNode {
public:
  explicit TfsDesignatorNode(TfsDesignator* ADesignator);
  explicit TfsDesignatorNode(TfsCustomVariable* AVariable);
  ~TfsDesignatorNode() override;
  unsigned VariableKinds() const override { return TfsOperandNode::kKinds | fsvkDesignatorNode; }
  Variant FetchValue() override { return FTarget->FetchValue(); }
  bool EvaluateInt(Integer& I, Variant& V) override { return FTarget->FetchInt(I, V); }
  Integer EvaluateAsInteger() override { return FTarget->FetchAsInteger(); }
  bool FetchBool() override { return FTarget->FetchBool(); }
  // nullptr for a node of a plain variable.
  TfsDesignator* Designator() const { return FDesignator; }
  // The designator's variable for a plain variable designator, else the designator.
  TfsCustomVariable* Target() const { return FTarget; }
  // The variable read without effects (no late binding), else nullptr.
  TfsCustomVariable* PlainVariable() const;
  // What the first step names.
  TfsCustomVariable* FirstRef() const;
  bool TargetReadOnly() const;
  void StoreTarget(const Variant& AValue);
  void CheckParts(TfsProgramCheck& Check) const override;

private:
  TfsDesignator* FDesignator;
  TfsCustomVariable* FTarget;
};

class TfsSetNode : public TfsOperandNode {
public:
  explicit TfsSetNode(TfsSetExpression* ASet);
  ~TfsSetNode() override;
  unsigned VariableKinds() const override { return TfsOperandNode::kKinds | fsvkSetNode; }
  Variant FetchValue() override;
  bool FetchBool() override { return FetchValue().AsBoolean(); }
  TfsSetExpression* Set() const { return FSet; }
  void CheckParts(TfsProgramCheck& Check) const override;

private:
  TfsSetExpression* FSet;
};

// Operator codes; several words share the code of "+" (STRCAT).
enum TfsOpCode : Byte {
  opNone, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor, opMul,
  opDivFloat, opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot, opUnMinus,
  opIn, opIs
};

class TfsOperatorNode : public TfsExpressionNode {
public:
  TfsOperatorNode(TfsOpCode AOpCode, int APrecedence)
      : TfsExpressionNode(tcVariant), OpCode(AOpCode), FPrecedence(APrecedence) {}
  unsigned VariableKinds() const override { return fsvkOperatorNode; }
  int Precedence() const override { return FPrecedence; }
  void LinkOperands() override;
  // The operands its kind takes, each looked through.
  void CheckParts(TfsProgramCheck& Check) const override;
  // The value worked out from what the operands' slots hold, where that is what it takes and
  // the value is a plain Integer (i mod 5, i + 1 over plain Integers): Held, with the Integer
  // FetchInt would answer. Not held, nothing evaluated, otherwise. Reading slots has no effects,
  // so a caller may ask before it would evaluate, and evaluate as before when it is not held.
  // Answered in registers: asking puts nothing in the caller's frame.
  struct TSlotInt {
    Integer Value = 0;
    bool Held = false;
  };
  virtual TSlotInt SlotInt() const { return {}; }

  TfsOpCode OpCode;
  // What the operators read their operands through: the children, or for a designator child
  // the item it fetches from (its plain variable, or the designator), one call less per
  // operand. Set by typing, which runs on the final tree.
  TfsCustomVariable* LeftValue = nullptr;
  TfsCustomVariable* RightValue = nullptr;
  bool IntegerPath = false;
  bool BooleanPath = false;
  // The word as the intermediate program writes it, upper case ("STRCAT" apart from "+").
  bool StrCat = false;
  // Evaluating reads the operands through LeftValue and RightValue alone (arithmetic and
  // comparisons): a child that is a plain variable's node can go once the tree is final.
  bool ValuesOnly = false;
  // +, -, *, div or mod: on the 32-bit path its value is always a plain Integer, which
  // FetchAsInteger answers as FetchInt would.
  bool Arithmetic = false;
  // It answers a Boolean whatever its operands read: a comparison, and "not", "and", "or" and
  // "xor" over such operands. Noted from the children's notes whenever they are linked, so a
  // parent asks its children and never walks their subtrees: a chain of n operators is linked
  // in n steps, not n * n.
  bool Truth = false;

private:
  int FPrecedence;
};

// The platform's Variant +, - or * (opPlus, opMinus, opMul) of two plain Integers, computed
// in place: true with the result in I when it is an Integer, else false with the Int64 in V.
inline bool VariantIntArith(TfsOpCode Op, Integer A, Integer B, Integer& I, Variant& V) {
  const long long a = A, b = B;
  const long long r = Op == opPlus ? a + b : Op == opMinus ? a - b : a * b;
  if (r >= -2147483647LL - 1 && r <= 2147483647LL) {
    I = static_cast<Integer>(r);
    return true;
  }
  V = Variant(r);
  return false;
}

// The node of an operator word (compared upper-cased); nullptr for an unknown word.
TfsOperatorNode* CreateOperatorNode(const String& Word);

class TfsCustomExpression : public TfsCustomVariable {
public:
  using TfsCustomVariable::TfsCustomVariable;
};

// Final: the whole-program check tells an expression among other values by its exact type.
class TfsExpression final : public TfsCustomExpression {
public:
  explicit TfsExpression(TfsScript* AScript);
  ~TfsExpression() override;

  Variant FetchValue() override { return FRoot->FetchValue(); }
  bool EvaluateInt(Integer& I, Variant& V) override { return FRoot->FetchInt(I, V); }
  bool FetchBool() override { return FRoot->FetchBool(); }
  // Into the root's designator; nothing when ReadOnly.
  void StoreValue(const Variant& AValue) override;

  // ---- building, in source order
  void AddConstOperand(const Variant& AValue);
  void AddDesignatorOperand(TfsDesignator* ADesignator);
  // A plain variable or parameter (TfsDesignator::ReadsAsVariable), read without a designator.
  void AddVariableOperand(TfsCustomVariable* AVariable);
  void AddSetOperand(TfsSetExpression* ASet);
  // Raises EConvertError for a word that is no operator.
  void AddOperator(const String& Word);
  // The same, the bracket node a ")" closes kept in Spare for the next "(" (of this expression
  // or another) instead of freed: a builder makes and drops one for nearly every comparison a
  // program writes between brackets. Spare holds an unused bracket node or nothing.
  void AddOperator(const String& Word, std::unique_ptr<TfsExpressionNode>& Spare);
  // Types the tree (a Null constant when nothing was added): '' when the operand types fit,
  // else the position of the first offending operator.
  String Finish();

  // ---- for the builder's statements
  // The designator's variable (plain variable designator) or the designator when the root is
  // a designator node; the node when it is a constant; nullptr otherwise.
  TfsCustomVariable* SingleOperandTarget() const;
  // " " or the operator ("+", "-", "*", "/", "&" for text concatenation) of `x := x op e` (or
  // `e op x` for + and * on non-string, non-variant x), the tree then reduced to e. Variable is
  // the plain variable x (a variable designator's variable).
  String RewriteCompoundAssignment(TfsCustomVariable* Variable);

  TfsScript* Script() const { return FScript; }
  TfsExpressionNode* Root() const { return FRoot; }
  // Hands the finished tree over to the caller, who frees it and asks it for values alone;
  // the expression is left empty, to be freed and asked for nothing more. The nodes of plain
  // variables below operators that read them through their values go first: the tree keeps
  // what evaluating it reads.
  TfsExpressionNode* TakeRoot();
  // The source text of the expression; macro functions receive it.
  std::string_view Source() const { return {FSource, FSourceSize}; }
  void SetSource(std::string_view Value);

private:
  void AttachNode(TfsExpressionNode* Node);

  TfsScript* FScript;
  // The top of the tree, nullptr while nothing was added; the node added last.
  TfsExpressionNode* FRoot;
  TfsExpressionNode* FCurrent;
  // The text lies in a block taken like the expression's own (fs_iblocks.h): a long
  // program's thousands of texts lie with the program and go with it, instead of each being
  // freed cold from the heap when the program is discarded.
  char* FSource = nullptr;
  std::size_t FSourceSize = 0;
};

// Set entries in order; a nullptr entry between two expressions marks a range between them.
class TfsSetExpression : public TfsCustomVariable {
public:
  TfsSetExpression() : TfsCustomVariable(tcVariant) {}
  void AddExpression(TfsCustomVariable* Expression) { Add(Expression); }
  void AddRange() { Add(nullptr); }
  TfsCustomVariable* Entry(int Index) const { return static_cast<TfsCustomVariable*>(Item(Index)); }
  // Each entry whole, a range mark between two entries (fs_iprogramcheck.h); Owner is where
  // the set stands.
  void CheckParts(TfsProgramCheck& Check, const TfsSourcePos& Owner) const;
  // A Variant array, one element per entry, Null for a range mark.
  Variant FetchValue() override;
};

// Whether the value is one of the set's entries or within one of its ranges; a range's high
// bound is evaluated only when the low test passed.
bool SetContains(TfsSetExpression* Set, const Variant& Value);
