#pragma once
// The program builder: turns the intermediate program (fs_iilconst.h) into the runtime's
// objects (variables, routines, designators, expressions, statements) in a script. Names are
// resolved, types checked and argument counts matched here; every error is an Exception whose
// position is the parser's BuildErrorPos, the `pos` of the element being built.
// Declares TfsILBuilder.
#include "script/fs_ivariables.h"

#include <memory>
#include <unordered_map>

class TfsClassVariable;
class TfsDesignator;
class TfsExpression;
class TfsExpressionNode;
class TfsILParser;
class TfsSetExpression;
class TfsStatement;
class TfsXMLItem;

enum TfsDesignatorMode { dmPlain, dmNew, dmDelete };

class TfsILBuilder {
public:
  explicit TfsILBuilder(TfsILParser* AParser);
  ~TfsILBuilder();

  // Builds the parser's intermediate program into its script; failures go into the script's
  // CompileError, CompileErrorPos and CompileErrorUnit.
  void BuildProgram();
  // A program or routine element, in two passes: routines first, then everything in order.
  void BuildProgramNode(TfsXMLItem* E, TfsScript* S);
  // Builds the statement (or, for a block, a unit or a routine, the statements in it) into
  // List; a statement that stands in no other is checked whole once built (fs_iprogramcheck.h).
  void BuildStatement(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  void BuildStatementList(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  TfsExpression* BuildExpression(TfsXMLItem* X, TfsScript* S);
  // An argument of a designator's step whose target is For: an expression that keeps its source
  // text when For is a macro function, which receives that text. No other expression is ever
  // asked for it, and finding it in the source costs a walk along the line.
  TfsExpression* BuildArgument(TfsXMLItem* X, TfsScript* S, const TfsCustomVariable* For);
  TfsSetExpression* BuildSet(TfsXMLItem* X, TfsScript* S);
  TfsDesignator* BuildDesignator(TfsXMLItem* D, TfsScript* S, TfsDesignatorMode Mode);
  // The designator as the class of its kind (variable, string, array, or the general one),
  // moved into a new object when it was made as another.
  TfsDesignator* Specialized(std::unique_ptr<TfsDesignator> D, TfsScript* S);
  TfsCustomVariable* CreateVariable(TfsXMLItem* G, TfsScript* S, bool ByRef, bool AsParam, TfsStatement* List,
                                    const String& N);
  void CheckIdent(TfsScript* S, const String& Name);
  TfsCustomVariable* FindOrCreateVariable(TfsScript* S, const String& Name);
  // An indexing helper of the system library; undeclared when the script has none.
  TfsCustomVariable* FindHelper(TfsScript* S, const String& Name);
  TfsClassVariable* FindClass(const String& Name);
  TfsTypeCode TypeCodeOf(String& TypeName);
  void CheckAssignment(TfsCustomVariable* Target, TfsCustomVariable* Source);

private:
  void SetPos(const TfsXMLItem* E);
  // The same from `pos1`; false when the element has none.
  bool SetPos1(const TfsXMLItem* E);
  // BuildStatement without the check: false for a block or a unit, whose statements were
  // checked as they were built.
  bool BuildStatementOfKind(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  // The statements From .. To - 1 of List, checked whole; a defect is the build's error.
  void CheckBuilt(const TfsStatement* List, int From, int To);
  void DeclareRoutines(TfsXMLItem* E, TfsScript* S);
  void DeclareRoutine(TfsXMLItem* E, TfsScript* S);
  void BuildRoutine(TfsXMLItem* E, TfsScript* S);
  // BuildStatementList for the list of the program's outermost level, or of a block standing
  // there (FOutermost): each statement freed once built, and the front end's memory made
  // before it given back.
  void BuildOutermostList(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  TfsExpression* BuildExpression(TfsXMLItem* X, TfsScript* S, bool WithSource);
  void AddExpressionItems(TfsExpression* Expr, TfsXMLItem* X, TfsScript* S);
  // The operand of an expression written as its literal alone (TfsXMLItem::ILLiteral).
  void AddLiteralOperand(TfsExpression* Expr, const TfsXMLItem* X);
  // After the items of X, when the front end left out the brackets around all of them
  // (TfsXMLItem::ILBare): the position the closing one gave.
  void AfterBare(TfsExpression* Expr, const TfsXMLItem* X);
  // The element of a lone name (no arguments, no with-statement open), most designators of a
  // program: its `node`, or the designator itself when written as the name alone; nullptr for
  // any other designator.
  TfsXMLItem* LoneName(TfsXMLItem* Xml, TfsDesignatorMode Mode) const;
  // A designator or an expression written as its name alone given the child it stands for
  // (a `node`, a `dsgn` written as the name alone), for the general build, which reads those.
  void SpellOutName(TfsXMLItem* Xml);
  // The operand of a lone name: Name is what LoneName gave for Xml.
  void AddLoneNameOperand(TfsExpression* Expr, TfsXMLItem* Xml, TfsXMLItem* Name, TfsScript* S);
  // What a lone name names, found or (where undeclared names are allowed) made: Name is what
  // LoneName gave for Xml.
  TfsCustomVariable* ResolveLoneName(TfsXMLItem* Xml, TfsXMLItem* Name, TfsScript* S);
  // The designator of a resolved lone name, as the class of its kind.
  TfsDesignator* LoneDesignator(TfsCustomVariable* Ref, TfsScript* S);
  // Whether what a lone name names is read and written as a plain variable or parameter, with
  // no designator between: its designator would pass every read and write straight on.
  static bool WrittenStraight(const TfsCustomVariable* Ref);
  void BuildAssignment(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  void BuildFor(TfsXMLItem* E, TfsScript* S, TfsStatement* List, bool Vb);
  void BuildWith(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  void BuildUses(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  void BuildVar(TfsXMLItem* E, TfsScript* S, TfsStatement* List);
  void BuildConst(TfsXMLItem* E, TfsScript* S);
  // Resolves the first name through the open with-statements; true when the designator was
  // completed (resolved to a member or made late-bound).
  bool ResolveWith(TfsDesignator* D, TfsXMLItem* Xml, const String& Name, TfsScript* S, bool& Late);
  void MatchArguments(TfsDesignator* D);
  void BuildLateChain(TfsDesignator* D, TfsXMLItem* Xml, int From, TfsScript* S);
  Variant EvaluateNow(TfsXMLItem* X, TfsScript* S);
  // The type name a name stands for after the aliases of the program being built (`int`
  // stands for `integer`), the name itself when none: a long program names the same few types
  // thousands of times, and the aliases do not change while it is built.
  const String& AliasedTypeName(const String& TypeName);

  TfsILParser* FParser;
  TfsScript* FRoot;
  // The try/except statements of the routine being built whose protected block is being built:
  // a raise there travels to them as a flag (TfsRaiseStmt). 0 in a routine's body, in a unit's
  // statements and in the first and step statements of a C-style for, whose loops go on after
  // them.
  int FCatching = 0;
  // The unit an error was raised in, named as the error leaves it (its name is restored on the
  // way out, before the error is reported); '' while none has.
  String FErrorUnit;
  bool FErrorUnitKnown = false;
  // Statements being built around the one being built now, in this routine's body.
  int FStatementDepth = 0;
  // A closed bracket's node, for the next bracket any expression opens (TfsExpression::AddOperator).
  std::unique_ptr<TfsExpressionNode> FSpareBracket;
  // The element whose statements are the program's outermost level being built: the program,
  // then a block that stands there; nullptr inside any other statement, a routine or a unit.
  TfsXMLItem* FOutermost = nullptr;
  // AliasedTypeName's answers for the program element FAliasesOf.
  const TfsXMLItem* FAliasesOf = nullptr;
  std::unordered_map<String, String> FAliasedTypes;
};
