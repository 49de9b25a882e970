#pragma once
// The statements a program is made of. Each reports its line (ReportRunLine) before it acts,
// except break, continue, exit and with; "unless stopped" means that a statement whose
// script was asked to stop does nothing after reporting.
//
// A statement keeps the tree of each expression it evaluates, not the expression around it:
// SetCondition and the other setters take the tree out of a finished expression and free
// the rest at once.
//
// Break and continue travel up through blocks to the nearest loop, which clears them; exit
// leaves every block and loop of the procedure (a finally handler still runs to its end); a
// raise that a try/except of the procedure catches (TfsRaiseStmt) leaves every block and loop
// up to that try statement, finally handlers running on the way; a stop request ends every
// block before its next child.
//
// Loops look in with the run's watch on every round (fs_iwatch.h), so a run with a time limit
// (TfsScript::RunTimeLimit) or a host watching it ends with an error instead of hanging.
// Declares TfsAssignmentStmt and its five compound forms, TfsPlaceChangeStmt, TfsCallStmt,
// TfsIfStmt, TfsCaseSelector, TfsCaseStmt, TfsRepeatStmt, TfsWhileStmt, TfsForStmt, TfsVbForStmt,
// TfsCppForStmt, TfsTryStmt, TfsRaiseStmt, TfsBreakStmt, TfsContinueStmt, TfsExitStmt,
// TfsReturnStmt and TfsWithStmt.
#include "script/fs_istatement.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TfsDesignator;
class TfsPropertyHelper;
class TfsExpression;
class TfsExpressionNode;
class TfsSetExpression;
class TfsOperatorNode;
enum TfsOpCode : Byte;

class TfsAssignmentStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsAssignmentStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;

  // The target is a designator, or a plain variable or parameter (TfsDesignator::
  // ReadsAsVariable, no parameters) written straight: its designator would only be made for
  // Prepare to throw it away.
  void SetDesignator(TfsDesignator* Value);
  void SetVariable(TfsCustomVariable* Value);
  void SetExpression(TfsExpression* Value);
  // nullptr for a plain variable as the target.
  TfsDesignator* Designator() const { return FDesignator.get(); }
  // nullptr once prepared: the statement keeps the expression's tree alone.
  TfsExpression* Expression() const { return FExpression.get(); }
  // Picks the direct target (the plain variable or the designator) and the direct source
  // (the single operand or the expression's tree); a plain variable's designator and the
  // expression around its tree go.
  void Prepare();
  // Once prepared: what the statement writes and what it reads its value from.
  TfsCustomVariable* Target() const { return FTarget; }
  TfsCustomVariable* Source() const { return FSource; }
  // Once prepared: the 32-bit path (FIntegerPath), a target keeping its value in its slot
  // (FSlotTarget) and the arithmetic source over slots (FArithSource), for a loop that performs
  // the statement on its slots itself (TfsFlatBody).
  bool IntegerPath() const { return FIntegerPath; }
  bool SlotTarget() const { return FSlotTarget; }
  const TfsOperatorNode* ArithSource() const { return FArithSource; }

  // Perform past the line's report and the stop check: what a statement standing in for this
  // one does where its own way does not serve.
  [[gnu::noinline]] void PerformUnreported();

protected:
  // Perform past the checks, for a source whose value is not held in its slot: the Variant
  // room the evaluation needs is set up only here.
  [[gnu::noinline]] void PerformEvaluated();

  std::unique_ptr<TfsDesignator> FDesignator;
  std::unique_ptr<TfsExpression> FExpression;
  std::unique_ptr<TfsExpressionNode> FSourceTree;
  TfsCustomVariable* FTarget = nullptr;
  TfsCustomVariable* FSource = nullptr;
  // Target and expression are Integer-typed: compound forms use the 32-bit operations.
  bool FIntegerPath = false;
  // The target is a script variable or parameter that keeps its value in its slot (no
  // override of the value protocol): compound forms read and write the slot directly.
  bool FSlotTarget = false;
  // The target is a string variable: an 8-bit string goes into its slot as it is.
  bool FTextTarget = false;
  // The source is a constant: reading it changes nothing.
  bool FConstantSource = false;
  // How the source is read when its slot holds no plain Integer: evaluated into a Variant; an
  // arithmetic operator on the 32-bit path, its value a plain Integer read without a Variant;
  // a script variable, parameter or constant whose value is what its slot holds, a text or any
  // other value going from slot to slot, shared; a plain call of a script function, its value read
  // where its Result keeps it and shared from there as from a variable's slot; a comparison or
  // a logic operator, its truth read without a Variant between its operators where it is a
  // Boolean. One byte, so the general way asks one question.
  enum TSourceRead : Byte { srEvaluated, srInteger, srSlot, srCall, srTruth };
  TSourceRead FSourceRead = srEvaluated;
  // The source is a float division (`i / 2`): the compound forms compute it from its operands'
  // slots while they hold plain numbers.
  TfsOperatorNode* FQuotient = nullptr;
  // The source when it is a designator: a float accumulator reads its element where it lies
  // (TfsDesignator::PeekItem) while it has one.
  TfsDesignator* FElementSource = nullptr;
  // The source when it is an arithmetic operator: an Integer accumulator off the 32-bit path
  // asks it for its value from its operands' slots (TfsOperatorNode::SlotInt) first.
  const TfsOperatorNode* FArithSource = nullptr;
};

class TfsAssignPlusStmt final : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Perform() override;

private:
  [[gnu::noinline]] void PerformGeneral();
};
class TfsAssignMinusStmt final : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Perform() override;
};
class TfsAssignMulStmt final : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Perform() override;
};
class TfsAssignDivStmt final : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Perform() override;
};
// `x := x & e`: the target's text followed by the source's, as text concatenation joins them.
class TfsAssignJoinStmt final : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Perform() override;
};

// Texts joined onto the end of a variable's text: the pieces of `x + e1 + e2 ...` (`&` as
// well) after x, each read through its item, and for each whether it is joined as text (`&`)
// or added (`+`).
struct TfsAppendPieces {
  std::vector<TfsCustomVariable*> Sources;
  std::vector<bool> Joins;
  // The pieces when Root is a chain of `+` and `&` operators (no 32-bit ones) whose lowest
  // left operand is Base, a variable that may hold a text of its own; empty otherwise.
  static TfsAppendPieces Of(TfsCustomVariable* Root, TfsCustomVariable* Base);
};

// `x := x + e1 + e2 ...` (two pieces or more, `&` too) where x is a variable: while x holds a
// text and every piece gives one, the pieces go onto the end of x's own buffer, where the
// expression would copy x's text once per piece, which makes a loop of such appends
// quadratic in the text's length. Anything else computes as the expression does.
class TfsAssignAppendStmt final : public TfsStatement {
public:
  // Takes Plain (a prepared assignment whose source has the shape) and its pieces.
  TfsAssignAppendStmt(TfsAssignmentStmt* Plain, TfsAppendPieces Pieces);
  ~TfsAssignAppendStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;

private:
  std::unique_ptr<TfsAssignmentStmt> FPlain;
  TfsAppendPieces FPieces;
};

// `t := s + e1 ...` right followed by `s := t` (an append through a temporary), s and t
// variables: the pieces go onto the end of s's own buffer and t takes the text, where the pair
// would copy s's text into t every time. Both statements are kept: with a run-line hook
// watching they run as written, and a stop asked for while the pieces are read leaves t
// assigned and s as it was, as the pair would.
class TfsAppendThroughStmt final : public TfsStatement {
public:
  TfsAppendThroughStmt(TfsAssignmentStmt* First, TfsAssignmentStmt* Second, TfsAppendPieces Pieces);
  ~TfsAppendThroughStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  // Replaces each such pair among the statements of Block from index From on; answers how
  // many it replaced.
  static int FusePairs(TfsStatement* Block, int From);

private:
  std::unique_ptr<TfsAssignmentStmt> FFirst;
  std::unique_ptr<TfsAssignmentStmt> FSecond;
  TfsAppendPieces FPieces;
};

// `o.P := q.R + e` or `- e` (most often o.P := o.P + e), o and q variables or parameters
// holding objects (declared or late bound), R a property read as a whole number (an Integer
// one, published or registered with its own ways, or a published Int64 one), e an expression
// that reads without effects. The property is read from the object straight, e evaluated, the
// sum worked out as the expression would (in 32 bits on the Integer path, else an Integer while
// it fits and an Int64 beyond) and, where the target is that same property of that same object,
// written back straight; any other target stores the sum as the assignment would.
// The same for `v[i][j] := v[i][j] + e` (v[i] and v[i, j] alike), an element of a Variant's
// array or of a row held in one, its indexes read from slots, off the Integer path: the element
// found once where it lies, for the read and the write, the sum worked out as the expression
// would (two plain Integers an Integer while it fits, an Int64 beyond; a Double with a Double
// or a plain Integer a Double) and stored there as the write stores it.
// Whatever these ways do not serve (no object, another element, a value that is no number, an
// overflow) takes the assignment as written, which reads everything again: none of it has
// effects.
class TfsPlaceChangeStmt final : public TfsStatement {
public:
  // The statement standing in for Plain (prepared), or nullptr, Plain left as it is, for any
  // other assignment.
  static TfsStatement* Of(TfsAssignmentStmt* Plain);
  ~TfsPlaceChangeStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;

private:
  TfsPlaceChangeStmt(TfsAssignmentStmt* Plain, TfsDesignator* Read, TfsCustomVariable* By, bool Minus, bool Integer);
  // The sum R (an Int64 where Wide, else an Integer) into the target, as the assignment stores
  // it: straight into the property where the target is Property of Read, the object read.
  [[gnu::always_inline]] inline void Store(TObject* Read, TfsPropertyHelper* Property, Int64 R, bool Wide);
  // e evaluated: true with a plain Integer in B, else false. Out of line: the Variant room it
  // needs is set up only where e is no variable holding an Integer.
  [[gnu::noinline]] bool ByInteger(Integer& B);

  std::unique_ptr<TfsAssignmentStmt> FPlain;
  TfsDesignator* FTarget;
  TfsDesignator* FRead;
  TfsCustomVariable* FBy;
  bool FMinus;
  bool FInteger;  // the operator's 32-bit path
  // e is a variable, a parameter or a constant: its value is what its slot holds.
  bool FBySlot;
  // Rounds in a row whose read and write named no one place: a statement whose two sides never
  // do (r[k][2] := r[k][1] + 1) is the plain assignment once it has had kMissesBeforePlain.
  std::uint8_t FMisses = 0;
  static constexpr std::uint8_t kMissesBeforePlain = 16;
};

class TfsCallStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsCallStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetDesignator(TfsDesignator* Value);
  TfsDesignator* Designator() const { return FDesignator.get(); }
  // '', "+" or "-" (x++ and x--).
  const String& Modificator() const { return FModificator; }
  void SetModificator(const String& Value) {
    FModificator = Value;
    FStep = Value.empty() ? 0 : Value == "+" ? 1 : -1;
  }
  // +1 for x++, -1 for x--, 0 for a call.
  int Step() const { return FStep; }

private:
  std::unique_ptr<TfsDesignator> FDesignator;
  String FModificator;
  int FStep = 0;
  // What x++ and x-- step, found at their first run: a plain variable's designator gives its
  // variable, which FSlotStep says keeps its value in its slot.
  TfsCustomVariable* FStepTarget = nullptr;
  bool FSlotStep = false;
};

// The then branch is the statement's own block.
class TfsIfStmt final : public TfsStatement {
public:
  TfsIfStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName);
  ~TfsIfStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetCondition(TfsExpression* Value);
  TfsStatement* ElseStmt() const { return FElseStmt.get(); }

private:
  std::unique_ptr<TfsExpressionNode> FCondition;
  std::unique_ptr<TfsStatement> FElseStmt;
  // The condition's root when it is a comparison (=, <>, <, <=, >, >=), else nullptr.
  TfsOperatorNode* FCompare = nullptr;
  // Which outcomes of comparing two Integers make FCompare hold, as bits (less, equal, greater).
  unsigned FCompareHolds = 0;
};

// A case label set with its branch (the selector's own block).
class TfsCaseSelector final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsCaseSelector() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetSetExpression(TfsSetExpression* Value);
  bool Contains(const Variant& Value) const;
  TfsSetExpression* SetExpression() const { return FSetExpression.get(); }

private:
  std::unique_ptr<TfsSetExpression> FSetExpression;
};

class TfsCaseStmt final : public TfsStatement {
public:
  TfsCaseStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName);
  ~TfsCaseStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetCondition(TfsExpression* Value);
  TfsStatement* ElseStmt() const { return FElseStmt.get(); }

private:
  // Where every label is a literal of one kind, the labels are read once, at the first run,
  // into a table from value to branch, and a selector of that kind finds its branch there
  // instead of comparing with each label in turn:
  // - Integer literals (the usual case): an Integer selector, by a dense table or the ranges;
  // - text literals (a code, a state, a name): a text selector (Empty reads as ''), by the
  //   labels' texts, which the comparison operators equal byte for byte, and the ranges
  //   between texts ordered as they order texts (CompareCodePageStr).
  // A selector of another kind compares with each label as SetContains does.
  void BuildTable();
  bool BuildWholeTable();
  bool BuildTextTable();
  // The branch (selector index) of V in the table, -1 for the else branch.
  int Branch(long long V) const;
  int TextBranch(std::string_view V) const;
  // The same by comparing with each label in turn (TfsCaseSelector::Contains).
  int SelectorBranch(const Variant& Value) const;

  struct TLabelRange {
    long long Low, High;
    int Branch;
  };
  struct TTextRange {
    String Low, High;
    int Branch;
  };
  // A place of the open table of texts; Branch -1 when free.
  struct TTextSlot {
    String Text;
    int Branch = -1;
  };
  enum class TTable : std::uint8_t { Unbuilt, Whole, Text, None };
  std::unique_ptr<TfsExpressionNode> FCondition;
  std::unique_ptr<TfsStatement> FElseStmt;
  TTable FTable = TTable::Unbuilt;
  long long FDenseLow = 0;
  std::vector<int> FDense;            // branch per value from FDenseLow (labels close together)
  std::vector<TLabelRange> FRanges;   // else: the labels in order, the first holding V wins
  // Each label's text with its first branch, at the place its hash gives (the next free one
  // after it when taken; at most half the places are), and the ranges of texts in order.
  std::vector<TTextSlot> FTexts;
  std::vector<TTextRange> FTextRanges;
};

// The plain script variables a loop's bound is worked out from (n * 1000 + k) when it reads
// nothing else but constants: while each holds the Integer it held when the bound was worked
// out, the bound is the same one and is not worked out again round after round.
struct TfsBoundLeaves {
  static constexpr int kMax = 4;
  TfsCustomVariable* Vars[kMax] = {};
  int Count = -1;  // -1: the bound is worked out every round
};

// A loop's body when it can call nothing (TfsFlatBody, in the statements' source): found at the
// loop's first run; Known once looked for, Body nullptr for any other body.
struct TfsFlatBody;
struct TfsFlatLoop {
  TfsFlatLoop();
  ~TfsFlatLoop();
  std::unique_ptr<TfsFlatBody> Body;
  bool Known = false;
};

// A while or repeat loop's condition when it compares a plain variable with a bound that reads
// without effects (i <= n * 2 + 1): each round compares Integers while both sides hold them.
struct TfsLoopTest {
  TfsCustomVariable* Left = nullptr;  // nullptr: no such condition
  TfsCustomVariable* Right = nullptr;
  TfsOpCode Compare{};
  TfsBoundLeaves Leaves;
  // The loop's last statement steps Left by this constant (i := i + 2, i = i - 1); 0 for none.
  int StepBy = 0;
};

class TfsRepeatStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsRepeatStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetCondition(TfsExpression* Value);
  // Loops while the condition holds (do ... while) instead of until it holds.
  bool InverseCondition = false;

private:
  std::unique_ptr<TfsExpressionNode> FCondition;
  // The rounds of a body that can call nothing (TfsFlatBody), out of line: the general loop's
  // frame, on the way of a recursion through its body, stays as it is. False, nothing done,
  // for any other body.
  [[gnu::noinline]] bool PerformFlat();

  // The condition's test, found at the first run (the tree stays as built).
  TfsLoopTest FTest;
  bool FTested = false;
  TfsFlatLoop FFlat;
};

class TfsWhileStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsWhileStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetCondition(TfsExpression* Value);

private:
  std::unique_ptr<TfsExpressionNode> FCondition;
  // The rounds of a body that can call nothing (TfsFlatBody), out of line: the general loop's
  // frame, on the way of a recursion through its body, stays as it is. False, nothing done,
  // for any other body.
  [[gnu::noinline]] bool PerformFlat();

  // The condition's test, found at the first run (the tree stays as built).
  TfsLoopTest FTest;
  bool FTested = false;
  TfsFlatLoop FFlat;
};

class TfsForStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsForStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetVariable(TfsCustomVariable* Value) { FVariable = Value; }
  void SetBeginValue(TfsExpression* Value);
  void SetEndValue(TfsExpression* Value);
  bool Down = false;

private:
  // The rounds from First to Last of a body that can call nothing (TfsFlatBody), out of line as
  // the condition loops' are. False, nothing done, for any other body.
  [[gnu::noinline]] bool PerformFlat(Integer First, Integer Last);

  TfsCustomVariable* FVariable = nullptr;
  std::unique_ptr<TfsExpressionNode> FBeginValue;
  std::unique_ptr<TfsExpressionNode> FEndValue;
  TfsFlatLoop FFlat;
};

class TfsVbForStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsVbForStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetVariable(TfsCustomVariable* Value) { FVariable = Value; }
  void SetBeginValue(TfsExpression* Value);
  void SetEndValue(TfsExpression* Value);
  void SetStep(TfsExpression* Value);

private:
  // The Integer rounds From, From + By, ... up to To (down to it for a negative By) of a body
  // that can call nothing (TfsFlatBody), out of line as the other loops' are. False, nothing
  // done, for any other body.
  [[gnu::noinline]] bool PerformFlat(long long From, long long To, long long By);

  TfsCustomVariable* FVariable = nullptr;
  std::unique_ptr<TfsExpressionNode> FBeginValue;
  std::unique_ptr<TfsExpressionNode> FEndValue;
  std::unique_ptr<TfsExpressionNode> FStep;
  TfsFlatLoop FFlat;
};

class TfsCppForStmt final : public TfsStatement {
public:
  TfsCppForStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName);
  ~TfsCppForStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetCondition(TfsExpression* Value);
  TfsStatement* FirstStmt() const { return FFirstStmt.get(); }
  TfsStatement* SecondStmt() const { return FSecondStmt.get(); }

private:
  // A counting loop, `for (...; i < n; i++)`: the condition compares a plain variable with a
  // constant or another plain variable, the step is `i++` or `i--` on a plain variable. While
  // the values are plain Integers, each round compares and steps them as Integers, as the
  // Variant operations would; anything else takes the statements' own way.
  struct TCounting {
    TfsCustomVariable* Left = nullptr;  // the compared variable; nullptr: no such condition
    TfsCustomVariable* Right = nullptr;
    TfsOpCode Compare{};
    TfsCustomVariable* Stepped = nullptr;  // the stepped variable; nullptr: no such step
    TfsStatement* StepStmt = nullptr;
    int Step = 0;
    TfsBoundLeaves Leaves;  // of Right
  };
  TCounting Counting() const;
  // The counted rounds (Counting) of a body that can call nothing (TfsFlatBody), out of line as
  // the other loops' are: true with Ended as the general counting answers it; false, nothing
  // done, for any other body. Bounds: the bound read each round, nullptr for the constant Bound.
  [[gnu::noinline]] bool PerformFlat(TfsCustomVariable& Counter, Integer Bound, TfsCustomVariable* Bounds, bool& Ended);

  std::unique_ptr<TfsStatement> FFirstStmt;
  std::unique_ptr<TfsExpressionNode> FCondition;
  std::unique_ptr<TfsStatement> FSecondStmt;
  // Counting() as the first run found it: the statements and their items stay as built, and
  // an inner loop is entered anew every round of the outer one.
  TCounting FCounting;
  bool FCounted = false;
  TfsFlatLoop FFlat;
};

// The protected block is the statement's own; the handler is ExceptStmt. An error comes out of
// the block as a C++ exception or, from a raise statement (TfsRaiseStmt), as a flag; either
// runs a try/except's handler, and a try/finally's handler lets either go on as it came.
class TfsTryStmt final : public TfsStatement {
public:
  TfsTryStmt(TfsScript* AScript, const TfsSourcePos& ASourcePos, const String& AUnitName);
  ~TfsTryStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  TfsStatement* ExceptStmt() const { return FExceptStmt.get(); }
  // try/except when set, try/finally when clear.
  bool IsExcept = false;

private:
  std::unique_ptr<TfsStatement> FExceptStmt;
};

// A call of the system library's raise function (TfsMethodHelper::RaisesText) inside the
// protected block of a try/except of the same routine; the builder makes one nowhere else. The
// argument is read and handed to the function's parameter as the call would hand it, and the
// parameter's text is raised as a flag (fbRaise): every block stops and every loop leaves on
// the way out, a finally handler runs, and the try/except runs its handler, as for the thrown
// error, which would cost a C++ throw and unwind where the flag costs a write.
class TfsRaiseStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsRaiseStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  // A call statement's designator that is such a call: one step, the function, one argument.
  static bool IsRaiseCall(const TfsDesignator* D);
  void SetDesignator(TfsDesignator* Value);

private:
  std::unique_ptr<TfsDesignator> FDesignator;
};

class TfsBreakStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Perform() override;
};
class TfsContinueStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Perform() override;
};
class TfsExitStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Perform() override;
};

// `return e`: its block holds the assignment of e to Result, performed as that statement
// performs, and then the procedure exits, as an assignment followed by exit would: one step of
// the enclosing block instead of two.
class TfsReturnStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Perform() override;
  // Takes note of the assignment to Result added as its statement: a plain one runs without
  // a virtual call.
  void Prepare();

private:
  TfsAssignmentStmt* FPlainAssignment = nullptr;
};

// Fills its hidden variable with the designator's value; the body's designators start from it.
class TfsWithStmt final : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsWithStmt() override;
  void Perform() override;
  void CheckParts(TfsProgramCheck& Check) const override;
  void SetDesignator(TfsDesignator* Value);
  void SetVariable(TfsCustomVariable* Value) { FVariable = Value; }
  TfsCustomVariable* Variable() const { return FVariable; }

private:
  std::unique_ptr<TfsDesignator> FDesignator;
  TfsCustomVariable* FVariable = nullptr;
};

