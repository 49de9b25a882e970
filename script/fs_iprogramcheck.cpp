// The whole-program check: the walk, and what an operator's kind takes.
#include "script/fs_iprogramcheck.h"

#include "script/fs_idesignator.h"
#include "script/fs_iexpression.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_iscript.h"
#include "script/fs_istatement.h"
#include "core/UserTexts.h"

#include <typeinfo>

bool TfsProgramCheck::Program(const TfsScript* Script) {
  Statement(Script->MainStatement(), TfsSourcePos());
  // The routines' blocks are their local programs'; a routine declared in one is among its
  // items.
  Script->ForEachProcedure([this](TfsCustomVariable* Item) {
    auto* proc = static_cast<const TfsProcVariable*>(Item);
    if (Going() && Need(proc->LocalProgram() != nullptr, proc->SourcePosValue())) Program(proc->LocalProgram());
  });
  return Going();
}

bool TfsProgramCheck::Statements(const TfsStatement* Block, int From, int To) {
  for (int i = From; i < To && Going(); ++i) Statement(Block->Statements(i), Block->SourcePosValue());
  return Going();
}

bool TfsProgramCheck::Expression(const TfsExpression* X) {
  Value(X, X ? X->SourcePosValue() : TfsSourcePos());
  return Going();
}

void TfsProgramCheck::Refuse(const String& Message, const TfsSourcePos& Pos) {
  if (!Going()) return;
  FMessage = Message;
  FPos = Pos;
  FUnit = FStatement ? FStatement->UnitName() : String();
  sRefusals.fetch_add(1, std::memory_order_relaxed);
}

void TfsProgramCheck::RefuseMissing(const TfsSourcePos& Owner) { Refuse(SScriptSyntaxError, Owner); }

void TfsProgramCheck::Statement(const TfsStatement* S, const TfsSourcePos& Owner) {
  if (!Need(S != nullptr, Owner)) return;
  const TfsStatement* outer = FStatement;
  FStatement = S;
  S->CheckParts(*this);
  FStatement = outer;
}

void TfsProgramCheck::Node(const TfsExpressionNode* N, const TfsSourcePos& Owner) {
  if (Need(N != nullptr, Owner)) N->CheckParts(*this);
}

void TfsProgramCheck::Designator(const TfsDesignator* D, const TfsSourcePos& Owner) {
  if (Need(D != nullptr, Owner)) D->CheckParts(*this, Owner);
}

void TfsProgramCheck::Set(const TfsSetExpression* S, const TfsSourcePos& Owner) {
  if (Need(S != nullptr, Owner)) S->CheckParts(*this, Owner);
}

void TfsProgramCheck::Value(const TfsCustomVariable* V, const TfsSourcePos& Owner) {
  if (!Need(V != nullptr, Owner) || typeid(*V) != typeid(TfsExpression)) return;
  auto* x = static_cast<const TfsExpression*>(V);
  Node(x->Root(), x->SourcePosValue().Empty() ? Owner : x->SourcePosValue());
}

bool TfsProgramCheck::Operands(const TfsOperatorNode* Op) {
  const TfsSourcePos& at = Op->SourcePosValue();
  // The building's own nodes never stay in a finished tree: the root it grows under, and the
  // brackets, which ")" closes; one still there was opened and never closed.
  switch (Op->OpCode) {
    case opNone:
    case opRightBracket: Refuse(SScriptSyntaxError, at); return false;
    case opLeftBracket: Refuse(SScriptUnbalancedBrackets, at); return false;
    default: break;
  }
  // An operand is read through its value; a node that reads its operands through their values
  // alone keeps no node of a plain variable.
  auto present = [Op](const TfsExpressionNode* Child, const TfsCustomVariable* Value) {
    return Value && (Child || Op->ValuesOnly);
  };
  const bool unary = Op->OpCode == opNot || Op->OpCode == opUnMinus;
  const bool whole = present(Op->Left, Op->LeftValue) &&
                     (unary ? !Op->Right && !Op->RightValue : present(Op->Right, Op->RightValue));
  return Need(whole, at);
}
