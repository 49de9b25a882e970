#pragma once
// TfsProgramCheck: what a compile hands to the run is looked through whole before the compile
// is accepted. The run reads every part of a statement and every operand of an operator
// without asking whether it is there: one missing (an operator short of its operand, a
// condition never built) would be read at run time as memory that is no object, and end the
// process where no try statement of the script could catch it. Here it is a compile error at
// the part's position instead.
//
// Each kind of statement, expression node, designator and set says what it needs through its
// CheckParts, which hands its parts on here; the check goes through them once, in one pass, and
// stops at the first defect:
// - a statement: the parts its kind runs (a condition, a target and a source, a designator, a
//   loop's variable and bounds), and its blocks;
// - an operator: the operands its kind takes, both, or one for `not` and the minus sign; no
//   bracket left open and none of the building's own nodes;
// - an operand (a constant, a variable, a designator, a set): nothing beside it;
// - a designator: a target for every step and each argument whole; a set: each entry whole, a
//   range mark only between two entries.
// The builder checks each expression so when it has finished it, before any is evaluated
// while building (a constant, an array's bounds), and each statement that stands in no other
// as soon as it is built, with the statements inside it: every part is looked at once more
// while it is still in the cache, and no second walk over a long program's objects follows
// the build. A late-bound chain built at run time has its expressions checked the same way.
// The front end refuses every half-written text itself (fs_iilparser.h): the check refuses
// only what a host hands in as an intermediate program, or what a fault of the engine's own
// would leave, and Refusals counts those.
// Declares TfsProgramCheck.
#include "script/fs_isourcepos.h"

#include <atomic>

class TfsCustomVariable;
class TfsDesignator;
class TfsExpression;
class TfsExpressionNode;
class TfsOperatorNode;
class TfsScript;
class TfsSetExpression;
class TfsStatement;

class TfsProgramCheck {
public:
  // The program of Script: its main block and the blocks of its routines, nested ones too.
  // True when whole; else Message, Pos and Unit tell the first defect.
  bool Program(const TfsScript* Script);
  // The statements From .. To - 1 of Block, each with the statements inside it, the same way.
  bool Statements(const TfsStatement* Block, int From, int To);
  // One finished expression, the same way.
  bool Expression(const TfsExpression* X);

  const String& Message() const { return FMessage; }
  const TfsSourcePos& Pos() const { return FPos; }
  // The unit of the statement the defect is in; '' for the main text.
  const String& Unit() const { return FUnit; }
  // Programs and expressions refused since the process began.
  static int Refusals() { return sRefusals.load(std::memory_order_relaxed); }

  // ---- what the parts' CheckParts call
  // No defect found so far: the walk goes on.
  bool Going() const { return FMessage.empty(); }
  // A part that must be there: the defect, at Owner's position, when it is not. Inline: the
  // check asks it for nearly every part.
  bool Need(bool Present, const TfsSourcePos& Owner) {
    if (!Present) RefuseMissing(Owner);
    return Present && Going();
  }
  // Parts that must be there, each then looked through; Owner is where they are wanted.
  void Statement(const TfsStatement* S, const TfsSourcePos& Owner);
  void Node(const TfsExpressionNode* N, const TfsSourcePos& Owner);
  void Designator(const TfsDesignator* D, const TfsSourcePos& Owner);
  void Set(const TfsSetExpression* S, const TfsSourcePos& Owner);
  // An argument, an index, a set's entry: an expression, looked through; any other item
  // (a value a host put there) only needs to be there.
  void Value(const TfsCustomVariable* V, const TfsSourcePos& Owner);
  // The operands Op's kind takes (not its operand nodes' own parts).
  bool Operands(const TfsOperatorNode* Op);

private:
  void Refuse(const String& Message, const TfsSourcePos& Pos);
  // Need's defect.
  void RefuseMissing(const TfsSourcePos& Owner);

  String FMessage;
  TfsSourcePos FPos;
  String FUnit;
  // The statement whose parts are being looked through, for the defect's unit.
  const TfsStatement* FStatement = nullptr;
  static inline std::atomic<int> sRefusals{0};
};
