// The program builder.
#include "script/fs_iilbuilder.h"

#include "script/fs_iclassvariable.h"
#include "script/fs_iconst.h"
#include "script/fs_idesignator.h"
#include "script/fs_iexpression.h"
#include "script/fs_ihelpers.h"
#include "script/fs_iilconst.h"
#include "script/fs_iilparser.h"
#include "script/fs_iparser.h"
#include "script/fs_iprogramcheck.h"
#include "script/fs_iprocvariable.h"
#include "script/fs_iscript.h"
#include "script/fs_istatements.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"
#include "core/Format.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/UserTexts.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// Lengths first, without a call: the statement builder asks each element against a long
// list of names.
[[gnu::always_inline]] inline bool Is(const TfsXMLItem* E, std::string_view Name) {
  return E->Name().size() == Name.size() && SameText(E->Name(), Name);
}

String TextOf(const TfsXMLItem* E) { return E->TextProp(); }

// The same where the value is only read: the front end's value itself, or a copy in Scratch
// for an element written by hand.
[[gnu::always_inline]] inline const String& TextOf(const TfsXMLItem* E, String& Scratch) {
  if (const String* kept = E->KeptText()) return *kept;
  Scratch = E->TextProp();
  return Scratch;
}

String Quoted(const String& Name) { return "'" + Name + "'"; }

// How many indexes a step takes: an array's dimensions, an index property's parameters, one
// for a text's character; 0 for any other step.
int IndexesTaken(const TfsDesignatorItem* P) {
  const TfsCustomVariable* r = P->Ref();
  if (!r) return 0;
  if (r->IsKind(fsvkArrayHelper) || fsIsExactly<TfsStringHelper>(r)) return r->ParamCount();
  // Kind bits first: a checked cast that misses walks the whole hierarchy.
  if (!r->IsKind(fsvkHelper)) return 0;
  if (auto* m = dynamic_cast<const TfsMethodHelper*>(r); m && m->IndexMethod()) return m->ParamCount();
  return 0;
}

[[noreturn]] void Fail(TfsMessage M) { throw Exception(fsMessage(M)); }
[[noreturn]] void Fail(TfsMessage M, const String& Name) { throw Exception(fsMessage(M) + Quoted(Name)); }

// The value an item holds at build time, without running anything.
Variant BuildTimeValue(TfsCustomVariable* Item) {
  if (Item->IsKind(fsvkVariable)) return Item->FetchValue();
  return Item->RawValue();
}

TfsScript* RootOf(TfsScript* S) {
  while (S->ParentScript()) S = S->ParentScript();
  return S;
}


}  // namespace

namespace {

// How far ahead of the element being built SetPos asks for memory.
constexpr std::size_t kAhead = 16 * sizeof(TfsXMLItem);
// How many children ahead DeclareRoutines asks for a child's name.
constexpr int kDeclareAhead = 8;

// Whether a designator's element is a lone name written as one element: no children, its
// `text` the name.
// An expression written as its literal alone is answered for before it is asked this.
bool NamesItself(const TfsXMLItem* Dsgn) {
  if (Dsgn->Count() != 0) return false;
  if (const String* kept = Dsgn->KeptText()) return !kept->empty();
  return !Dsgn->TextProp().empty();
}

// The element's `pos`, kept as numbers when the front end wrote it.
TfsSourcePos PosOf(const TfsXMLItem* E) {
  int line = 0, col = 0;
  if (E->ILPosition(line, col)) return TfsSourcePos(line, col);
  return TfsSourcePos(E->PosProp());
}

}  // namespace

TfsILBuilder::TfsILBuilder(TfsILParser* AParser) : FParser(AParser), FRoot(AParser->Script()) {}

TfsILBuilder::~TfsILBuilder() = default;

void TfsILBuilder::SetPos(const TfsXMLItem* E) {
  // The builder meets the elements about in the order the front end made them, side by side
  // in its arena; a long program's are cold by now, so the ones a few places on are asked for
  // ahead (an address past the arena's end is only a hint that comes to nothing).
  const auto* ahead = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(E) + kAhead);
  __builtin_prefetch(ahead);
  __builtin_prefetch(ahead + 64);
  __builtin_prefetch(ahead + 128);
  int line = 0, col = 0;
  if (E->ILPosition(line, col)) {
    if (line > 0) FParser->SetBuildErrorPos(line, col);
    return;
  }
  String pos = E->PosProp();
  if (!pos.empty()) FParser->SetBuildErrorPos(pos);
}

bool TfsILBuilder::SetPos1(const TfsXMLItem* E) {
  int line = 0, col = 0;
  if (E->ILPosition1(line, col)) {
    if (line <= 0) return false;
    FParser->SetBuildErrorPos(line, col);
    return true;
  }
  const String pos1 = E->Prop(String(fsil::AttrPos1));
  if (pos1.empty()) return false;
  FParser->SetBuildErrorPos(pos1);
  return true;
}

// ---------------------------------------------------------------- names and types

void TfsILBuilder::CheckIdent(TfsScript* S, const String& Name) {
  if (S->LookupLocalName(Name)) Fail(fsIdRedeclared, Name);
}

TfsCustomVariable* TfsILBuilder::FindOrCreateVariable(TfsScript* S, const String& Name) {
  if (TfsCustomVariable* v = S->LookupName(Name)) return v;
  if (FParser->DeclareVarsRequired()) Fail(fsIdUndeclared, Name);
  auto* v = new TfsVariable(Name, tcVariant, String());
  FRoot->PutItem(Name, v);
  return v;
}

TfsCustomVariable* TfsILBuilder::FindHelper(TfsScript* S, const String& Name) {
  // The system library registers the indexing helpers of strings and Variant arrays.
  TfsCustomVariable* h = S->LookupName(Name);
  if (!h || !h->IsKind(fsvkHelper)) Fail(fsIdUndeclared, Name);
  return h;
}

TfsClassVariable* TfsILBuilder::FindClass(const String& Name) {
  TfsClassVariable* c = FRoot->LookupClass(Name);
  if (!c) Fail(fsUnknownType, Name);
  return c;
}

const String& TfsILBuilder::AliasedTypeName(const String& TypeName) {
  const TfsXMLItem* program = FParser->CurrentProgramNode();
  if (program != FAliasesOf) {
    FAliasedTypes.clear();
    FAliasesOf = program;
  }
  if (auto known = FAliasedTypes.find(TypeName); known != FAliasedTypes.end()) return known->second;
  String t = TypeName;
  auto alias = [&t](const TfsXMLItem* Program) {
    if (!Program) return false;
    // `types` is a program's last child: looked for from the end, a program of many
    // declarations is not walked for every type name in it.
    const TfsXMLItem* types = nullptr;
    for (int i = Program->Count() - 1; i >= 0 && !types; --i)
      if (Is(Program->Items(i), fsil::Types)) types = Program->Items(i);
    if (!types) return false;
    int a = types->Find(t);
    if (a < 0) return false;
    t = types->Items(a)->Prop(String(fsil::AttrType));
    return true;
  };
  if (!alias(program) && FParser->ILDoc()) alias(FParser->ILDoc()->Root());
  return FAliasedTypes.emplace(TypeName, std::move(t)).first->second;
}

TfsTypeCode TfsILBuilder::TypeCodeOf(String& TypeName) {
  const String& t = AliasedTypeName(TypeName);
  TfsTypeCode code = TypeCodeOfName(t, FRoot);
  if (code == tcClass) FindClass(t);
  return code;
}

void TfsILBuilder::CheckAssignment(TfsCustomVariable* Target, TfsCustomVariable* Source) {
  if (!AssignmentCompatible(Target, Source, FRoot))
    throw Exception(fsMessage(fsIncompatibleTypes) + ": '" + VariableTypeName(Target) + "', '" +
                    VariableTypeName(Source) + "'");
}

// ---------------------------------------------------------------- program and routines

void TfsILBuilder::BuildProgram() {
  if (FParser->HasWithNames()) FParser->WithNames()->Clear();
  FParser->SetCurrentUnit(String());
  FRoot->SetCompileError(FRoot->CompileError(), FRoot->CompileErrorPos(), String());
  try {
    TRestore<TfsXMLItem*> outermost(FOutermost, FParser->ILDoc()->Root());
    BuildProgramNode(FParser->ILDoc()->Root(), FRoot);
    FRoot->SetCompileError(String(), String(), String());
  } catch (const Exception& e) {
    FRoot->SetCompileError(e.Message(), FParser->BuildErrorPos(), FErrorUnitKnown ? FErrorUnit : FParser->CurrentUnit());
  }
}

void TfsILBuilder::BuildProgramNode(TfsXMLItem* E, TfsScript* S) {
  TfsXMLItem* saved = FParser->CurrentProgramNode();
  FParser->SetCurrentProgramNode(E);
  TScopeExit restore([this, saved] { FParser->SetCurrentProgramNode(saved); });
  DeclareRoutines(E, S);
  BuildStatementList(E, S, S->MainStatement());
}

void TfsILBuilder::DeclareRoutines(TfsXMLItem* E, TfsScript* S) {
  for (int i = 0; i < E->Count(); ++i) {
    TfsXMLItem* c = E->Items(i);
    // Only a routine's first elements are read here, one routine after another far apart in a
    // long program (and the main block's statements, for their names only): the one a few
    // places on is asked for while this one is declared.
    if (i + kDeclareAhead < E->Count()) __builtin_prefetch(&E->Items(i + kDeclareAhead)->Name());
    if (Is(c, fsil::Procedure) || Is(c, fsil::Function)) DeclareRoutine(c, S);
    else if (Is(c, fsil::CompoundStmt)) DeclareRoutines(c, S);
  }
}

void TfsILBuilder::DeclareRoutine(TfsXMLItem* E, TfsScript* S) {
  SetPos(E);
  const bool isFunction = Is(E, fsil::Function);
  String name, typeName;
  TfsTypeCode code = isFunction ? tcVariant : tcInteger;
  if (!isFunction) {
    name = E->Count() > 0 ? TextOf(E->Items(0)) : String();
  } else {
    for (int i = 0; i < E->Count(); ++i) {
      TfsXMLItem* c = E->Items(i);
      if (Is(c, fsil::Type)) {
        SetPos(c);
        typeName = TextOf(c);
        if (!SameText(typeName, "void")) code = TypeCodeOf(typeName);
      } else if (Is(c, fsil::Name)) {
        SetPos(c);
        name = TextOf(c);
      }
    }
  }
  CheckIdent(S, name);
  const bool returns = isFunction && !SameText(typeName, "void");
  auto* proc = new TfsProcVariable(name, code, typeName, S, returns);
  proc->SetSourcePos(PosOf(E));
  proc->SetUnitName(FParser->CurrentUnit());
  S->PutItem(name, proc);

  int p = E->Find(String(fsil::Parameters));
  if (p < 0) return;
  TfsXMLItem* params = E->Items(p);
  TfsScript* local = proc->LocalProgram();
  bool groupByRef = false;
  for (int i = 0; i < params->Count(); ++i) {
    TfsXMLItem* g = params->Items(i);
    if (Is(g, fsil::VarParams)) {
      groupByRef = true;
      continue;
    }
    if (!Is(g, fsil::Var)) continue;
    bool nameByRef = false;
    for (int k = 0; k < g->Count(); ++k) {
      TfsXMLItem* c = g->Items(k);
      if (Is(c, fsil::VarParam)) {
        nameByRef = true;
        continue;
      }
      if (!Is(c, fsil::Ident)) continue;
      SetPos(c);
      String pname = TextOf(c);
      CheckIdent(local, pname);
      auto* param = static_cast<TfsParamItem*>(CreateVariable(g, local, groupByRef || nameByRef, true, nullptr, pname));
      param->SetDefaultValue(param->RawValue());
      proc->AddProcParam(param);
      nameByRef = false;
    }
    groupByRef = false;
  }
}

void TfsILBuilder::BuildRoutine(TfsXMLItem* E, TfsScript* S) {
  SetPos(E);
  String name;
  if (Is(E, fsil::Procedure)) {
    name = E->Count() > 0 ? TextOf(E->Items(0)) : String();
  } else {
    for (int i = 0; i < E->Count(); ++i)
      if (Is(E->Items(i), fsil::Name)) name = TextOf(E->Items(i));
  }
  // A routine declared inside a statement other than a block was never declared; a variable
  // of its name must not be taken for it.
  auto* proc = dynamic_cast<TfsProcVariable*>(S->LookupName(name));
  if (!proc) Fail(fsIdUndeclared, name);
  const void* from = fsArenaMark();
  // The routine's body is caught by its own try statements alone.
  TRestore<int> catching(FCatching, 0);
  TRestore<int> outermost(FStatementDepth, 0);
  BuildProgramNode(E, proc->LocalProgram());
  proc->SetBodyMemory(from, fsArenaMark());
  // Nothing reads a routine's elements once it is built: freed now, while they are still in
  // the cache, a long program's tree is not walked cold a second time at the end. Each goes as
  // the script's own kind, without a call through the tree's table.
  E->ClearFromEnd();
}

// ---------------------------------------------------------------- statements

void TfsILBuilder::BuildStatementList(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  // About a statement per element: the list grows once instead of doubling its way up.
  if (E->Count() > 1) List->ReserveMore(E->Count());
  const int from = List->StatementCount();
  if (E == FOutermost) BuildOutermostList(E, S, List);
  else
    for (int i = 0; i < E->Count(); ++i) BuildStatement(E->Items(i), S, List);
  // `t := s + e; s := t` appends to s in place. A pair made one in a block that stands in no
  // statement was checked as two.
  if (TfsAppendThroughStmt::FusePairs(List, from) > 0 && FStatementDepth == 0)
    for (int i = from; i < List->StatementCount(); ++i)
      if (typeid(*List->Statements(i)) == typeid(TfsAppendThroughStmt)) CheckBuilt(List, i, i + 1);
}

[[gnu::noinline]] void TfsILBuilder::BuildOutermostList(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  // A long program's front end holds about as much as its built program does (ten elements a
  // line against what those lines build), and the builder reads each of its statements once,
  // in the order the front end made them. Each statement done with is freed, out of the tree,
  // and with it every element made before it: the front end's memory then serves the objects
  // built after it, and the compile holds the larger of the two instead of both. A statement
  // of this level is made after the ones before it and before the ones after it, and the
  // elements around them (this one, the program) after all of them.
  std::vector<TfsXMLItem*> items = E->TakeItems();
  // `types`, read for every type name (AliasedTypeName), stays; its build does nothing.
  for (TfsXMLItem* c : items)
    if (Is(c, fsil::Types)) E->AddItem(c);
  std::size_t next = 0;
  // A failed build leaves the statements not yet built to the tree, freed with it.
  TScopeExit rest([&] {
    for (; next < items.size(); ++next)
      if (!items[next]->Parent()) E->AddItem(items[next]);
  });
  for (; next < items.size(); ++next) {
    TfsXMLItem* c = items[next];
    if (c->Parent()) {
      BuildStatement(c, S, List);
      continue;
    }
    {
      TRestore<TfsXMLItem*> outermost(FOutermost, Is(c, fsil::CompoundStmt) ? c : nullptr);
      BuildStatement(c, S, List);
    }
    c->ClearFromEnd();
    FParser->ReleaseILBefore(c);
    delete c;
  }
}

void TfsILBuilder::CheckBuilt(const TfsStatement* List, int From, int To) {
  if (TfsProgramCheck check; !check.Statements(List, From, To)) {
    FParser->SetBuildErrorPos(check.Pos());
    throw Exception(check.Message());
  }
}

namespace {

// Builds a statement of class T, appends it to List and marks its line.
template <class T> T* NewStatement(TfsILParser* P, TfsXMLItem* E, TfsScript* S) {
  return new T(S, PosOf(E), P->CurrentUnit());
}

}  // namespace

void TfsILBuilder::BuildStatement(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  const int before = List->StatementCount();
  bool own;
  {
    TRestore<int> nested(FStatementDepth, FStatementDepth + 1);
    own = BuildStatementOfKind(E, S, List);
  }
  // Checked whole while its parts are still in the cache: once, with its outermost statement.
  if (own && FStatementDepth == 0) CheckBuilt(List, before, List->StatementCount());
}

bool TfsILBuilder::BuildStatementOfKind(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  SetPos(E);
  FRoot->CompileStopPoint();
  const TfsSourcePos pos = PosOf(E);
  bool mark = true;
  if (Is(E, fsil::AssignStmt)) {
    BuildAssignment(E, S, List);
  } else if (Is(E, fsil::CallStmt)) {
    std::unique_ptr<TfsDesignator> d(BuildDesignator(E->Items(0), S, dmPlain));
    String mod;
    if (E->Count() > 1) {
      mod = TextOf(E->Items(1));
      if (d->ReadOnly()) Fail(fsLeftCantAssigned);
    }
    if (FCatching > 0 && mod.empty() && TfsRaiseStmt::IsRaiseCall(d.get())) {
      auto* st = NewStatement<TfsRaiseStmt>(FParser, E, S);
      st->SetDesignator(d.release());
      List->AddStatement(st);
    } else {
      auto* st = NewStatement<TfsCallStmt>(FParser, E, S);
      st->SetDesignator(d.release());
      st->SetModificator(mod);
      List->AddStatement(st);
    }
  } else if (Is(E, fsil::IfStmt)) {
    auto st = std::unique_ptr<TfsIfStmt>(NewStatement<TfsIfStmt>(FParser, E, S));
    st->SetCondition(BuildExpression(E->Items(0), S));
    for (int i = 1; i < E->Count(); ++i) {
      TfsXMLItem* c = E->Items(i);
      if (Is(c, fsil::ThenStmt)) BuildStatementList(c, S, st.get());
      else if (Is(c, fsil::ElseStmt)) BuildStatementList(c, S, st->ElseStmt());
    }
    List->AddStatement(st.release());
  } else if (Is(E, fsil::CaseStmt)) {
    auto st = std::unique_ptr<TfsCaseStmt>(NewStatement<TfsCaseStmt>(FParser, E, S));
    st->SetCondition(BuildExpression(E->Items(0), S));
    for (int i = 1; i < E->Count(); ++i) {
      TfsXMLItem* c = E->Items(i);
      if (Is(c, fsil::CaseSelector)) {
        if (c->Count() != 2) continue;
        SetPos(c);
        auto* sel = NewStatement<TfsCaseSelector>(FParser, c, S);
        st->AddStatement(sel);
        sel->SetSetExpression(BuildSet(c->Items(0), S));
        BuildStatement(c->Items(1), S, sel);
      } else if (i == E->Count() - 1) {
        BuildStatement(c, S, st->ElseStmt());
      }
    }
    List->AddStatement(st.release());
  } else if (Is(E, fsil::ForStmt)) {
    BuildFor(E, S, List, false);
  } else if (Is(E, fsil::VbForStmt)) {
    BuildFor(E, S, List, true);
  } else if (Is(E, fsil::CppForStmt)) {
    auto st = std::unique_ptr<TfsCppForStmt>(NewStatement<TfsCppForStmt>(FParser, E, S));
    if (E->Count() < 3) throw EListError(Format(SListIndexError, {E->Count()}));
    {
      TRestore<int> loose(FCatching, 0);
      BuildStatement(E->Items(0), S, st->FirstStmt());
      st->SetCondition(BuildExpression(E->Items(1), S));
      BuildStatement(E->Items(2), S, st->SecondStmt());
    }
    // A loop written without a body gets an empty one.
    if (E->Count() > 3) BuildStatement(E->Items(3), S, st.get());
    List->AddStatement(st.release());
  } else if (Is(E, fsil::WhileStmt)) {
    auto st = std::unique_ptr<TfsWhileStmt>(NewStatement<TfsWhileStmt>(FParser, E, S));
    st->SetCondition(BuildExpression(E->Items(0), S));
    if (E->Count() > 1) BuildStatement(E->Items(1), S, st.get());
    List->AddStatement(st.release());
  } else if (Is(E, fsil::RepeatStmt)) {
    auto st = std::unique_ptr<TfsRepeatStmt>(NewStatement<TfsRepeatStmt>(FParser, E, S));
    int cond = E->Count() - 1;
    if (cond >= 0 && Is(E->Items(cond), fsil::Inverse)) {
      st->InverseCondition = true;
      --cond;
    }
    for (int i = 0; i < cond; ++i) BuildStatement(E->Items(i), S, st.get());
    SetPos(E->Items(cond));
    st->SetCondition(BuildExpression(E->Items(cond), S));
    List->AddStatement(st.release());
  } else if (Is(E, fsil::TryStmt)) {
    auto st = std::unique_ptr<TfsTryStmt>(NewStatement<TfsTryStmt>(FParser, E, S));
    bool catches = false;
    for (int i = 0; i < E->Count(); ++i) catches = catches || Is(E->Items(i), fsil::ExceptStmt);
    for (int i = 0; i < E->Count(); ++i) {
      TfsXMLItem* c = E->Items(i);
      if (Is(c, fsil::ExceptStmt)) {
        st->IsExcept = true;
        BuildStatementList(c, S, st->ExceptStmt());
      } else if (Is(c, fsil::FinallyStmt)) {
        BuildStatementList(c, S, st->ExceptStmt());
      } else {
        TRestore<int> catching(FCatching, FCatching + (catches ? 1 : 0));
        BuildStatement(c, S, st.get());
      }
    }
    List->AddStatement(st.release());
  } else if (Is(E, fsil::Break)) {
    List->AddStatement(NewStatement<TfsBreakStmt>(FParser, E, S));
  } else if (Is(E, fsil::Continue)) {
    List->AddStatement(NewStatement<TfsContinueStmt>(FParser, E, S));
  } else if (Is(E, fsil::Exit)) {
    List->AddStatement(NewStatement<TfsExitStmt>(FParser, E, S));
  } else if (Is(E, fsil::Return)) {
    if (E->Count() == 1) {
      TfsXMLItem* expr = E->Items(0);
      TfsXMLItem* dsgn = new TfsXMLItem();
      dsgn->SetName(String(fsil::Dsgn));
      dsgn->SetText("pos=\"" + EscapeAttrText(expr->PosProp()) + "\"");
      TfsXMLItem* node = dsgn->Add();
      node->SetName(String(fsil::Node));
      node->SetText("text=\"Result\" pos=\"" + EscapeAttrText(expr->PosProp()) + "\"");
      E->InsertItem(0, dsgn);
      auto st = std::unique_ptr<TfsReturnStmt>(NewStatement<TfsReturnStmt>(FParser, E, S));
      BuildAssignment(E, S, st.get());
      st->Prepare();
      List->AddStatement(st.release());
    } else {
      List->AddStatement(NewStatement<TfsExitStmt>(FParser, E, S));
    }
  } else if (Is(E, fsil::With)) {
    BuildWith(E, S, List);
  } else if (Is(E, fsil::Delete)) {
    std::unique_ptr<TfsDesignator> d(BuildDesignator(E->Items(0), S, dmDelete));
    auto* st = NewStatement<TfsCallStmt>(FParser, E, S);
    st->SetDesignator(d.release());
    List->AddStatement(st);
  } else {
    mark = false;
    // A block and a unit are statements of the level they stand at, each checked as it is
    // built; a routine's body starts a level of its own.
    const bool block = Is(E, fsil::CompoundStmt);
    if (block || Is(E, fsil::Uses)) {
      TRestore<int> level(FStatementDepth, FStatementDepth - 1);
      if (block) BuildStatementList(E, S, List);
      else BuildUses(E, S, List);
      return false;
    }
    if (Is(E, fsil::Var)) BuildVar(E, S, List);
    else if (Is(E, fsil::Const)) BuildConst(E, S);
    else if (Is(E, fsil::Procedure) || Is(E, fsil::Function)) BuildRoutine(E, S);
  }
  if (mark && !pos.Empty()) FRoot->MarkCodeLineAt(FParser->CurrentUnit(), pos);
  return true;
}

void TfsILBuilder::BuildAssignment(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  // A lone name of a plain variable, the target of most assignments, is written straight: the
  // statement would throw its designator away unused (TfsAssignmentStmt::Prepare).
  std::unique_ptr<TfsDesignator> d;
  TfsCustomVariable* variable = nullptr;
  if (TfsXMLItem* name = LoneName(E->Items(0), dmPlain)) {
    TfsCustomVariable* ref = ResolveLoneName(E->Items(0), name, S);
    if (WrittenStraight(ref)) variable = ref;
    else d.reset(LoneDesignator(ref, S));
  } else {
    d.reset(BuildDesignator(E->Items(0), S, dmPlain));
  }
  TfsCustomVariable* target = variable ? variable : d.get();
  String mod;
  int x = 1;
  if (E->Count() > 2 && Is(E->Items(1), fsil::Modificator)) {
    mod = TextOf(E->Items(1));
    x = 2;
  }
  if (target->ReadOnly()) Fail(fsLeftCantAssigned);
  std::unique_ptr<TfsExpression> expr(BuildExpression(E->Items(x), S));
  CheckAssignment(target, expr.get());
  if (mod.empty() && (variable || d->DesignatorKind() == dkVariable)) {
    String m = expr->RewriteCompoundAssignment(variable ? variable : d->Linked());
    if (m != " ") mod = m;
  }
  const TfsSourcePos pos = PosOf(E);
  const String& unit = FParser->CurrentUnit();
  std::unique_ptr<TfsAssignmentStmt> st;
  switch (mod.empty() ? ' ' : mod[0]) {
    case '+': st = std::make_unique<TfsAssignPlusStmt>(S, pos, unit); break;
    case '-': st = std::make_unique<TfsAssignMinusStmt>(S, pos, unit); break;
    case '*': st = std::make_unique<TfsAssignMulStmt>(S, pos, unit); break;
    case '/': st = std::make_unique<TfsAssignDivStmt>(S, pos, unit); break;
    case '&': st = std::make_unique<TfsAssignJoinStmt>(S, pos, unit); break;
    default: st = std::make_unique<TfsAssignmentStmt>(S, pos, unit);
  }
  if (variable) st->SetVariable(variable);
  else st->SetDesignator(d.release());
  st->SetExpression(expr.release());
  st->Prepare();
  TfsStatement* made = st.get();
  // `x := x + e1 + e2 ...` appends in place while x holds a text; `o.P := o.P + e` changes an
  // Integer property where it lies, `v[i][j] := v[i][j] + e` an element.
  if (typeid(*made) == typeid(TfsAssignmentStmt)) {
    if (TfsAppendPieces pieces = TfsAppendPieces::Of(st->Source(), st->Target()); pieces.Sources.size() >= 2)
      made = new TfsAssignAppendStmt(st.get(), std::move(pieces));
    else if (TfsStatement* change = TfsPlaceChangeStmt::Of(st.get()))
      made = change;
  }
  st.release();
  List->AddStatement(made);
}

void TfsILBuilder::BuildFor(TfsXMLItem* E, TfsScript* S, TfsStatement* List, bool Vb) {
  SetPos(E->Items(0));
  TfsCustomVariable* v = FindOrCreateVariable(S, TextOf(E->Items(0)));
  if (!v || !v->IsKind(fsvkVariable) ||
      !(v->TypeCode() == tcInteger || v->TypeCode() == tcFloat || v->TypeCode() == tcVariant))
    Fail(fsForError);
  auto build = [&](int I) {
    std::unique_ptr<TfsExpression> x(BuildExpression(E->Items(I), S));
    CheckAssignment(v, x.get());
    return x.release();
  };
  int i = 1;
  if (Vb) {
    auto st = std::unique_ptr<TfsVbForStmt>(NewStatement<TfsVbForStmt>(FParser, E, S));
    st->SetVariable(v);
    st->SetBeginValue(build(i++));
    st->SetEndValue(build(i++));
    if (i < E->Count() && Is(E->Items(i), fsil::Expr)) st->SetStep(build(i++));
    if (i < E->Count()) BuildStatement(E->Items(i), S, st.get());
    List->AddStatement(st.release());
    return;
  }
  auto st = std::unique_ptr<TfsForStmt>(NewStatement<TfsForStmt>(FParser, E, S));
  st->SetVariable(v);
  st->SetBeginValue(build(i++));
  if (i < E->Count() && Is(E->Items(i), fsil::DownTo)) {
    st->Down = true;
    ++i;
  }
  st->SetEndValue(build(i++));
  if (i < E->Count()) BuildStatement(E->Items(i), S, st.get());
  List->AddStatement(st.release());
}

void TfsILBuilder::BuildWith(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  TStringList* names = FParser->WithNames();
  const int pushedFrom = names->Count();
  TScopeExit pop([names, pushedFrom] {
    while (names->Count() > pushedFrom) names->Delete(names->Count() - 1);
  });
  for (int i = 0; i + 1 < E->Count(); ++i) {
    std::unique_ptr<TfsDesignator> d(BuildDesignator(E->Items(i), S, dmPlain));
    if (d->TypeCode() != tcClass && d->TypeCode() != tcVariant) Fail(fsClassRequired);
    int n = 0;
    while (S->LookupLocalName(IntToStr(n)) || names->IndexOf(IntToStr(n)) >= 0) ++n;
    String name = IntToStr(n);
    auto* v = new TfsVariable(name, d->TypeCode(), d->TypeName());
    S->PutItem(name, v);
    auto* st = NewStatement<TfsWithStmt>(FParser, E, S);
    st->SetDesignator(d.release());
    st->SetVariable(v);
    List->AddStatement(st);
    names->AddObject(name, st);
  }
  if (E->Count() > 0) BuildStatement(E->Items(E->Count() - 1), S, List);
}

void TfsILBuilder::BuildUses(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  // A unit's statements stand wherever the unit's program puts them: no try of the text that
  // names the unit encloses them.
  TRestore<int> catching(FCatching, 0);
  TRestore<String> unit(const_cast<String&>(FParser->CurrentUnit()));
  FParser->SetCurrentUnit(E->Prop(String(fsil::AttrUnit)));
  // Runs before the name is restored: an error leaving the unit (the innermost first) is its.
  TScopeExit named([this, name = FParser->CurrentUnit(), errors = std::uncaught_exceptions()] {
    if (std::uncaught_exceptions() > errors && !FErrorUnitKnown) {
      FErrorUnit = name;
      FErrorUnitKnown = true;
    }
  });
  String text;
  if (FRoot->OnGetILUnit().Assigned()) FRoot->OnGetILUnit()(FRoot, FParser->CurrentUnit(), text);
  if (!text.empty()) {
    TfsXMLDocument doc;
    TStringStream stream(text);
    doc.LoadFromStream(&stream);
    BuildProgramNode(doc.Root(), S);
    return;
  }
  for (int i = 0; i < E->Count(); ++i) {
    TfsXMLItem* c = E->Items(i);
    if (Is(c, fsil::Program)) BuildProgramNode(c, S);
    else BuildStatement(c, S, List);
  }
}

void TfsILBuilder::BuildVar(TfsXMLItem* E, TfsScript* S, TfsStatement* List) {
  for (int i = 0; i < E->Count(); ++i) {
    TfsXMLItem* c = E->Items(i);
    if (!Is(c, fsil::Ident)) continue;
    SetPos(c);
    String name = TextOf(c);
    CheckIdent(S, name);
    TfsCustomVariable* v = CreateVariable(E, S, false, false, List, name);
    S->PutItem(name, v);
  }
}

Variant TfsILBuilder::EvaluateNow(TfsXMLItem* X, TfsScript* S) {
  std::unique_ptr<TfsExpression> x(BuildExpression(X, S));
  return x->FetchValue();
}

void TfsILBuilder::BuildConst(TfsXMLItem* E, TfsScript* S) {
  SetPos(E->Items(0));
  String name = TextOf(E->Items(0));
  CheckIdent(S, name);
  std::unique_ptr<TfsExpression> x(BuildExpression(E->Items(1), S));
  auto* v = new TfsVariable(name, x->TypeCode(), x->TypeName());
  v->SetInitialValue(x->FetchValue());
  v->SetReadOnly(true);
  S->PutItem(name, v);
}

TfsCustomVariable* TfsILBuilder::CreateVariable(TfsXMLItem* G, TfsScript* S, bool ByRef, bool AsParam,
                                                TfsStatement* List, const String& N) {
  const TfsSourcePos pos = FParser->BuildErrorSourcePos();
  // The group's type and its first name, in one walk over its few children.
  int typeAt = -1, firstIdent = -1;
  for (int i = 0; i < G->Count() && (typeAt < 0 || firstIdent < 0); ++i) {
    const TfsXMLItem* c = G->Items(i);
    if (typeAt < 0 && Is(c, fsil::Type)) typeAt = i;
    else if (firstIdent < 0 && Is(c, fsil::Ident)) firstIdent = i;
  }
  bool typeFirst = typeAt >= 0 && typeAt < firstIdent;
  String typeName = typeAt >= 0 ? TextOf(G->Items(typeAt)) : String("Variant");
  TfsTypeCode code = TypeCodeOf(typeName);
  Variant value = Null();
  switch (code) {
    case tcInteger: case tcFloat: case tcClass: value = Variant(0); break;
    case tcBoolean: value = Variant(false); break;
    case tcChar: case tcString: value = Variant(String()); break;
    default: break;
  }
  TfsXMLItem* arrayItem = nullptr;
  TfsXMLItem* init = nullptr;
  int at = -1;
  for (int i = 0; i < G->Count(); ++i)
    if (Is(G->Items(i), fsil::Ident) && SameText(TextOf(G->Items(i)), N)) {
      at = i;
      break;
    }
  for (int i = at + 1; at >= 0 && i < G->Count(); ++i) {
    TfsXMLItem* c = G->Items(i);
    if (typeFirst && Is(c, fsil::Ident)) break;
    if (Is(c, fsil::Array)) arrayItem = c;
    else if (Is(c, fsil::Init)) init = c;
  }
  TfsArrayHelper* helper = nullptr;
  if (arrayItem) {
    std::vector<int> bounds;
    for (int i = 0; i < arrayItem->Count(); ++i) {
      TfsXMLItem* dim = arrayItem->Items(i);
      if (!Is(dim, fsil::Dim)) continue;
      SetPos(dim);
      int low = EvaluateNow(dim->Items(0), S).AsInteger();
      if (dim->Count() > 1) {
        bounds.push_back(low);
        bounds.push_back(EvaluateNow(dim->Items(1), S).AsInteger());
      } else {
        bounds.push_back(0);
        bounds.push_back(low - 1);
      }
    }
    if (bounds.empty()) bounds = {0, 0};
    value = VarArrayCreate(bounds, varVariant);
    const int dims = static_cast<int>(bounds.size() / 2);
    helper = new TfsArrayHelper(String(), dims, dims, code, typeName);
    FRoot->PutItem(String(), helper);
  }
  if (init && !List) {
    TfsVariable temp(N, code, typeName);
    std::unique_ptr<TfsExpression> x(BuildExpression(init->Items(0), S));
    value = x->FetchValue();
    CheckAssignment(&temp, x.get());
  }
  std::unique_ptr<TfsCustomVariable> v;
  TfsTypeCode varCode = helper ? tcArray : code;
  if (AsParam) {
    v = std::make_unique<TfsParamItem>(N, varCode, typeName, init != nullptr, ByRef);
    v->StoreValue(value);
  } else {
    auto* var = varCode == tcChar || varCode == tcString ? new TfsStringVariable(N, varCode, typeName)
                                                        : new TfsVariable(N, varCode, typeName);
    v.reset(var);
    var->SetInitialValue(value);
  }
  v->SetLinked(helper);
  v->SetSourcePos(pos);
  v->SetUnitName(FParser->CurrentUnit());
  if (init && List) {
    std::unique_ptr<TfsExpression> x(BuildExpression(init->Items(0), S));
    CheckAssignment(v.get(), x.get());
    auto st = std::make_unique<TfsAssignmentStmt>(S, PosOf(G), FParser->CurrentUnit());
    st->SetVariable(v.get());
    st->SetExpression(x.release());
    st->Prepare();
    List->AddStatement(st.release());
  }
  return v.release();
}

// ---------------------------------------------------------------- expressions and sets

namespace {

// A Boolean or Integer constant the modules registered (True, False, the codes of the variant
// types) reads one value for ever: its value, which an expression then takes as a literal, so
// that operators over it are worked out once (not True, x and True); nullptr for any other name.
const Variant* ModuleConstant(const TfsCustomVariable* Ref) {
  if (!Ref || !fsIsExactly<TfsVariable>(Ref) || !Ref->ReadOnly() || Ref->OwnerTag() != fsModuleOwnerTag)
    return nullptr;
  const Variant& v = static_cast<const TfsVariable*>(Ref)->InitialValue();
  const bool typed = (Ref->TypeCode() == tcBoolean && v.VType() == varBoolean) ||
                     (Ref->TypeCode() == tcInteger && v.VType() == varInteger);
  return typed ? &v : nullptr;
}

}  // namespace

void TfsILBuilder::AddExpressionItems(TfsExpression* Expr, TfsXMLItem* X, TfsScript* S) {
  if (X->Count() == 0 && X->ILLiteral()) return AddLiteralOperand(Expr, X);
  // An expression written as a lone name alone is the designator of its one item too.
  if (X->Count() == 0 && NamesItself(X)) {
    if (TfsXMLItem* name = LoneName(X, dmPlain)) {
      SetPos(X);
      Expr->SetSourcePos(FParser->BuildErrorSourcePos());
      AddLoneNameOperand(Expr, X, name, S);
      return;
    }
    SpellOutName(X);
  }
  for (int i = 0; i < X->Count(); ++i) {
    TfsXMLItem* c = X->Items(i);
    SetPos(c);
    Expr->SetSourcePos(FParser->BuildErrorSourcePos());
    if (Is(c, fsil::Op)) {
      String scratch;
      Expr->AddOperator(TextOf(c, scratch), FSpareBracket);  // the words are read ignoring case
    } else if (Is(c, fsil::NumberLiteral) || Is(c, fsil::StringLiteral)) {
      String scratch;
      Expr->AddConstOperand(ParseConstantText(TextOf(c, scratch)));
    } else if (Is(c, fsil::Dsgn)) {
      if (TfsXMLItem* name = LoneName(c, dmPlain)) AddLoneNameOperand(Expr, c, name, S);
      else Expr->AddDesignatorOperand(BuildDesignator(c, S, dmPlain));
    } else if (Is(c, fsil::Set)) {
      Expr->AddSetOperand(BuildSet(c, S));
    } else if (Is(c, fsil::New)) {
      Expr->AddDesignatorOperand(BuildDesignator(c->Items(0), S, dmNew));
    } else if (Is(c, fsil::Expr)) {
      AddExpressionItems(Expr, c, S);
      if (c->ILBare()) AfterBare(Expr, c);
    }
  }
}

void TfsILBuilder::AddLiteralOperand(TfsExpression* Expr, const TfsXMLItem* X) {
  // The literal's own position was the expression's `pos1`.
  if (int line = 0, col = 0; X->ILPosition1(line, col) && line > 0) {
    FParser->SetBuildErrorPos(line, col);
    Expr->SetSourcePos(TfsSourcePos(line, col));
  } else {
    SetPos1(X);
    Expr->SetSourcePos(FParser->BuildErrorSourcePos());
  }
  String scratch;
  Expr->AddConstOperand(ParseConstantText(TextOf(X, scratch)));
}

void TfsILBuilder::AddLoneNameOperand(TfsExpression* Expr, TfsXMLItem* Xml, TfsXMLItem* Name, TfsScript* S) {
  // A lone name of a variable or parameter is read straight from it: its designator would
  // only pass every read on, and a long program has one for nearly every name it uses.
  TfsCustomVariable* ref = ResolveLoneName(Xml, Name, S);
  if (const Variant* constant = ModuleConstant(ref)) Expr->AddConstOperand(*constant);
  else if (WrittenStraight(ref)) Expr->AddVariableOperand(ref);
  else Expr->AddDesignatorOperand(LoneDesignator(ref, S));
}

void TfsILBuilder::AfterBare(TfsExpression* Expr, const TfsXMLItem* X) {
  // The closing bracket the front end left out stood where the expression ends, and gave its
  // position last, as every item does.
  SetPos1(X);
  Expr->SetSourcePos(FParser->BuildErrorSourcePos());
}

TfsExpression* TfsILBuilder::BuildExpression(TfsXMLItem* X, TfsScript* S) { return BuildExpression(X, S, false); }

TfsExpression* TfsILBuilder::BuildArgument(TfsXMLItem* X, TfsScript* S, const TfsCustomVariable* For) {
  return BuildExpression(X, S, For && For->Macro());
}

TfsExpression* TfsILBuilder::BuildExpression(TfsXMLItem* X, TfsScript* S, bool WithSource) {
  SetPos(X);
  auto expr = std::make_unique<TfsExpression>(S);
  expr->SetSourcePos(FParser->BuildErrorSourcePos());
  AddExpressionItems(expr.get(), X, S);
  if (X->ILBare()) AfterBare(expr.get(), X);
  // The source text, for macro functions. The front end's elements hold their positions as
  // numbers; hand-written ones as text, read for every expression alike (a malformed one is
  // refused wherever it stands).
  TPoint a{0, 0}, b{0, 0};
  bool both = false;
  if (X->ILPosition(a.Y, a.X) && X->ILPosition1(b.Y, b.X)) {
    both = a.Y > 0 && b.Y > 0;
  } else {
    const String p0 = X->PosProp(), p1 = X->Prop(String(fsil::AttrPos1));
    both = !p0.empty() && !p1.empty();
    if (both) {
      a = SourcePosToPoint(p0);
      b = SourcePosToPoint(p1);
    }
  }
  if (WithSource && both && FParser->Lexer()) {
    int from = FParser->Lexer()->LineColToPosition(a.X, a.Y);
    int to = FParser->Lexer()->LineColToPosition(b.X, b.Y);
    const String& text = FParser->Lexer()->Text();
    if (from >= 1 && to >= from && static_cast<std::size_t>(to - 1) <= text.size())
      expr->SetSource(Trim(std::string_view(text).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from))));
  }
  String error = expr->Finish();
  // Whole before anything reads it: constants and an array's bounds are evaluated while
  // building, and a late-bound chain's expressions as it is built at run time.
  if (TfsProgramCheck check; !check.Expression(expr.get())) {
    FParser->SetBuildErrorPos(check.Pos());
    throw Exception(check.Message());
  }
  if (!error.empty()) {
    FParser->SetBuildErrorPos(error);
    Fail(fsIncompatibleTypes);
  }
  return expr.release();
}

TfsSetExpression* TfsILBuilder::BuildSet(TfsXMLItem* X, TfsScript* S) {
  auto set = std::make_unique<TfsSetExpression>();
  for (int i = 0; i < X->Count(); ++i) {
    TfsXMLItem* c = X->Items(i);
    if (Is(c, fsil::Expr)) set->AddExpression(BuildExpression(c, S));
    else if (Is(c, fsil::Range)) set->AddRange();
  }
  return set.release();
}

// ---------------------------------------------------------------- designators

bool TfsILBuilder::ResolveWith(TfsDesignator* D, TfsXMLItem* Xml, const String& Name, TfsScript* S, bool& Late) {
  if (!FParser->HasWithNames()) return false;
  TStringList* names = FParser->WithNames();
  for (int i = names->Count() - 1; i >= 0; --i) {
    TfsCustomVariable* v = S->LookupLocalName((*names)[i]);
    if (!v) continue;
    if (v->TypeCode() == tcVariant) {
      if (S->LookupName(Name)) return false;
      D->LastItem()->SetRef(v);
      auto copy = std::make_unique<TfsXMLItem>();
      copy->CopyFrom(Xml);
      TfsXMLItem* node = new TfsXMLItem();
      node->SetName(String(fsil::Node));
      node->SetText("text=\"" + EscapeAttrText(v->Name()) + "\" pos=\"" + D->LastItem()->SourcePos() + "\"");
      copy->InsertItem(0, node);
      D->SetPending(copy.get(), v);
      D->Finish();
      Late = true;
      return true;
    }
    TfsClassVariable* cls = FindClass(v->TypeName());
    if (TfsCustomHelper* m = cls->FindMember(Name)) {
      TfsDesignatorItem* item = D->LastItem();
      item->SetRef(v);
      D->AddItem(new TfsDesignatorItem(m, item->SourcePosValue()));
      return true;
    }
  }
  return false;
}

void TfsILBuilder::BuildLateChain(TfsDesignator* D, TfsXMLItem* Xml, int From, TfsScript* S) {
  for (int i = From; i < Xml->Count(); ++i) {
    TfsXMLItem* c = Xml->Items(i);
    SetPos(c);
    if (Is(c, fsil::Node)) {
      if (TextOf(c) == fsil::NodeIndex) continue;
      auto* h = new TfsOLEHelper(TextOf(c));
      FRoot->PutItem(String(), h);
      D->AddItem(new TfsDesignatorItem(h, FParser->BuildErrorSourcePos()));
    } else if (Is(c, fsil::Expr) && D->LastItem()) {
      D->LastItem()->AddArg(BuildArgument(c, S, D->LastItem()->Ref()));
      D->LastItem()->Ref()->AddParam(new TfsParamItem(String(), tcVariant, "Variant", false, false));
    }
  }
}

TfsXMLItem* TfsILBuilder::LoneName(TfsXMLItem* Xml, TfsDesignatorMode Mode) const {
  if (Mode != dmPlain || FParser->HasWithNames()) return nullptr;
  if (Xml->Count() == 0) return NamesItself(Xml) ? Xml : nullptr;
  if (Xml->Count() == 1 && Is(Xml->Items(0), fsil::Node)) return Xml->Items(0);
  return nullptr;
}

TfsCustomVariable* TfsILBuilder::ResolveLoneName(TfsXMLItem* Xml, TfsXMLItem* Name, TfsScript* S) {
  // A designator (or an expression) written as its name alone holds the name's own position
  // as `pos1`.
  if (Name != Xml || !SetPos1(Name)) SetPos(Name);
  String scratch;
  return FindOrCreateVariable(S, TextOf(Name, scratch));
}

void TfsILBuilder::SpellOutName(TfsXMLItem* Xml) {
  // An expression's becomes the designator it stands for, written as the name alone; a
  // designator's the `node` it stands for, at the name's own position.
  const String name = TextOf(Xml), pos = Xml->PosProp(), pos1 = Xml->Prop(String(fsil::AttrPos1));
  const bool expr = Is(Xml, fsil::Expr);
  const String& at = expr || pos1.empty() ? pos : pos1;
  String text = "text=\"" + EscapeAttrText(name) + "\"";
  if (!at.empty()) text += " pos=\"" + at + "\"";
  if (expr && !pos1.empty()) text += " pos1=\"" + pos1 + "\"";
  TfsXMLItem* item = Xml->Add();
  item->SetName(String(expr ? fsil::Dsgn : fsil::Node));
  item->SetText(text);
}

bool TfsILBuilder::WrittenStraight(const TfsCustomVariable* Ref) {
  return TfsDesignator::ReadsAsVariable(Ref, 0) && Ref->ParamCount() == 0;
}

TfsDesignator* TfsILBuilder::LoneDesignator(TfsCustomVariable* Ref, TfsScript* S) {
  auto v = std::make_unique<TfsVariableDesignator>(S);
  v->AddItem(new TfsDesignatorItem(Ref, FParser->BuildErrorSourcePos()));
  v->Finish();
  MatchArguments(v.get());
  if (v->DesignatorKind() == dkVariable) return v.release();
  return Specialized(std::move(v), S);
}

TfsDesignator* TfsILBuilder::BuildDesignator(TfsXMLItem* Xml, TfsScript* S, TfsDesignatorMode Mode) {
  // A lone name outside any with-statement, most designators of a program: made as a
  // variable's designator from the start, and given its own class only when it is no
  // variable, instead of built in general and copied into a variable's designator.
  if (TfsXMLItem* c = LoneName(Xml, Mode)) return LoneDesignator(ResolveLoneName(Xml, c, S), S);
  // A name written as the designator's element alone is read here as the `node` it stands
  // for: the steps below (and a late-bound chain's copy of the element) read nodes.
  if (NamesItself(Xml)) SpellOutName(Xml);
  auto d = std::make_unique<TfsDesignator>(S);
  for (int ci = 0; ci < Xml->Count(); ++ci) {
    TfsXMLItem* c = Xml->Items(ci);
    if (Is(c, fsil::Addr)) {
      if (Xml->Count() != 2) Fail(fsVarRequired);
      TfsXMLItem* target = Xml->Items(1);
      SetPos(target);
      auto* name = new TfsStringVariable(String(), tcString, "String");
      name->SetInitialValue(Variant(TextOf(target)));
      FRoot->PutItem(String(), name);
      d->AddItem(new TfsDesignatorItem(name, FParser->BuildErrorSourcePos()));
      break;
    }
    // The indexes written after a step that takes indexes (an array's, an index property's,
    // a text's character) are one run, in one list or in brackets of their own (C++Script's
    // grammar joins a[i][j] into one list): the step takes as many as it declares, and an index
    // beyond those indexes its value, as a bracket of its own would. A Variant's array, whose
    // dimensions only its value tells, takes what its own bracket holds.
    bool elementIndex = false;
    if (Is(c, fsil::Expr)) {
      TfsDesignatorItem* p = d->LastItem();
      const int takes = p ? IndexesTaken(p) : 0;
      elementIndex = takes && p->ArgCount() == takes;
      if (!elementIndex) {
        if (p) p->AddArg(BuildArgument(c, S, p->Ref()));
        continue;
      }
    } else if (!Is(c, fsil::Node)) {
      continue;
    } else if (TfsDesignatorItem* p = d->LastItem(); p && p->ArgCount() && TextOf(c) == fsil::NodeIndex &&
                                                     IndexesTaken(p) && p->ArgCount() < p->Ref()->RequiredParamCount()) {
      continue;  // a bracket going on with the indexes its step still takes
    }
    SetPos(c);
    const String t = elementIndex ? String(fsil::NodeIndex) : TextOf(c);
    if (!d->LastItem()) {
      d->AddItem(new TfsDesignatorItem(nullptr, FParser->BuildErrorSourcePos()));
      bool late = false;
      if (!ResolveWith(d.get(), Xml, t, S, late)) d->LastItem()->SetRef(FindOrCreateVariable(S, t));
      if (late) return d.release();
      if (Mode == dmNew) {
        auto* cls = dynamic_cast<TfsClassVariable*>(d->LastItem()->Ref());
        if (!cls) Fail(fsClassRequired);
        TfsCustomHelper* create = cls->FindMember("Create");
        if (!create) Fail(fsIdUndeclared, "Create");
        d->AddItem(new TfsDesignatorItem(create, FParser->BuildErrorSourcePos()));
      }
      continue;
    }
    TfsDesignatorItem* p = d->LastItem();
    TfsCustomVariable* r = p->Ref();
    if (auto* m = r && r->IsKind(fsvkHelper) ? dynamic_cast<TfsMethodHelper*>(r) : nullptr;
        m && m->IndexMethod() && !p->Indexed && !elementIndex) {
      p->Indexed = true;
      FParser->SetBuildErrorPos(p->SourcePos());
      if (t != fsil::NodeIndex) Fail(fsIndexRequired);
      continue;
    }
    TfsTypeCode code = r->TypeCode();
    String typeName = r->TypeName();
    if (code == tcConstructor && d->Count() >= 2) {
      // A constructor's value is an object of the class before it.
      code = tcClass;
      typeName = d->Items(d->Count() - 2)->Ref()->Name();
    }
    TfsCustomVariable* ref = nullptr;
    if (code == tcVariant) {
      Variant v = BuildTimeValue(r);
      TObject* obj = VarIsOrdinal(v) && VarType(v) != varBoolean ? ObjectOf(v.AsInteger()) : nullptr;
      if (VarType(v) == varDispatch) {
        d->Finish();
        BuildLateChain(d.get(), Xml, ci, S);
        d->Finish();
        MatchArguments(d.get());
        return d.release();
      }
      if (VarIsArray(v)) {
        if (t != fsil::NodeIndex) Fail(fsIndexRequired);
        ref = FindHelper(S, "__ArrayHelper");
      } else if (VarIsStr(v)) {
        code = tcString;
      } else if (obj) {
        code = tcClass;
        typeName = obj->ClassName();
      } else if (d->Count() == 1 && (r && r->IsKind(fsvkVariable | fsvkParam))) {
        // Null, or a number that is no object: the shape is known only at run time.
        d->SetPending(Xml, r);
        d->Finish();
        MatchArguments(d.get());
        return d.release();
      } else {
        // A later step's value (a member's, a call's) is known only by running the chain so
        // far: the rest binds late on a hidden variable that receives it at each evaluation.
        const String pos = FParser->BuildErrorPos();
        const String holderName = "late@" + FParser->CurrentUnit() + ":" + pos;
        TfsCustomVariable* holder = FRoot->LookupLocalName(holderName);
        if (!holder) {
          holder = new TfsVariable(holderName, tcVariant, "Variant");
          FRoot->PutItem(holderName, holder);
        }
        TfsXMLItem tailXml;
        tailXml.SetName(Xml->Name());
        TfsXMLItem* first = tailXml.Add();
        first->SetName(String(fsil::Node));
        first->SetText("text=\"" + EscapeAttrText(holderName) + "\" pos=\"" + pos + "\"");
        if (elementIndex) {
          TfsXMLItem* bracket = tailXml.Add();
          bracket->SetName(String(fsil::Node));
          bracket->SetText("text=\"" + String(fsil::NodeIndex) + "\" pos=\"" + pos + "\"");
        }
        for (int j = ci; j < Xml->Count(); ++j) tailXml.Add()->CopyFrom(Xml->Items(j));
        auto tail = std::make_unique<TfsDesignator>(S);
        tail->AddItem(new TfsDesignatorItem(holder, pos));
        tail->SetPending(&tailXml, holder);
        tail->Finish();
        d->Finish();
        MatchArguments(d.get());
        d->SetLateTail(tail.release(), holder);
        return d.release();
      }
    }
    if (!ref) {
      if (code == tcString) {
        if (t != fsil::NodeIndex) Fail(fsStringError);
        ref = FindHelper(S, "__StringHelper");
      } else if (code == tcClass) {
        TfsClassVariable* cls = FindClass(typeName);
        if (t == fsil::NodeIndex) {
          ref = cls->DefaultProperty();
          if (!ref) throw Exception(Format(fsMessage(fsClassError), {typeName}));
        } else {
          ref = cls->FindMember(t);
          if (!ref) Fail(fsIdUndeclared, t);
        }
      } else if (code == tcArray && r->Linked()) {
        ref = r->Linked();
      } else {
        Fail(fsArrayRequired);
      }
    }
    auto* item = new TfsDesignatorItem(ref, FParser->BuildErrorSourcePos());
    // `obj[i]` on a default property: the index that follows is the property's argument.
    if (code == tcClass && t == fsil::NodeIndex) item->Indexed = true;
    d->AddItem(item);
    if (elementIndex) item->AddArg(BuildArgument(c, S, ref));
  }
  if (!d->LastItem()) Fail(fsVarRequired);
  if (Mode == dmDelete) {
    TfsCustomVariable* r = d->LastItem()->Ref();
    if (r->TypeCode() != tcClass && r->TypeCode() != tcVariant && r->TypeCode() != tcConstructor)
      Fail(fsClassRequired);
    TfsClassVariable* obj = FindClass("TObject");
    TfsCustomHelper* free = obj->FindMember("Free");
    if (!free) Fail(fsIdUndeclared, "Free");
    d->AddItem(new TfsDesignatorItem(free, FParser->BuildErrorSourcePos()));
  }
  d->Finish();
  MatchArguments(d.get());
  return Specialized(std::move(d), S);
}

TfsDesignator* TfsILBuilder::Specialized(std::unique_ptr<TfsDesignator> D, TfsScript* S) {
  const TfsDesignatorKind kind = D->DesignatorKind();
  const std::type_info& wanted = kind == dkVariable ? typeid(TfsVariableDesignator)
                                 : kind == dkString ? typeid(TfsStringDesignator)
                                 : kind == dkArray  ? typeid(TfsArrayDesignator)
                                                    : typeid(TfsDesignator);
  const TfsDesignator& given = *D;
  if (typeid(given) == wanted) return D.release();
  std::unique_ptr<TfsDesignator> special;
  switch (kind) {
    case dkVariable: special = std::make_unique<TfsVariableDesignator>(S); break;
    case dkString: special = std::make_unique<TfsStringDesignator>(S); break;
    case dkArray: special = std::make_unique<TfsArrayDesignator>(S); break;
    default: special = std::make_unique<TfsDesignator>(S); break;
  }
  special->TakeOver(D.get());
  return special.release();
}

void TfsILBuilder::MatchArguments(TfsDesignator* D) {
  bool defaulted = false;
  for (int i = 0; i < D->Count(); ++i) {
    TfsDesignatorItem* item = D->Items(i);
    TfsCustomVariable* ref = item->Ref();
    if (ref && ref->IsKind(fsvkDesignator)) continue;
    FParser->SetBuildErrorPos(item->SourcePosValue());
    if (item->ArgCount() < ref->RequiredParamCount()) Fail(fsNotEnoughParams);
    if (item->ArgCount() > ref->ParamCount()) Fail(fsTooManyParams);
    // The array's helper learns at each use how many of its indexes were written: those
    // beyond the array's dimensions apply to its element, defaults do not.
    if (ref->IsKind(fsvkArrayHelper)) item->GivenIndexes = static_cast<Byte>(item->ArgCount());
    for (int k = item->ArgCount(); k < ref->ParamCount(); ++k) {
      auto x = std::make_unique<TfsExpression>(D->Script());
      x->AddConstOperand(ref->Params(k)->DefaultValue());
      x->Finish();
      item->AddArg(x.release());
      defaulted = true;
    }
    for (int k = 0; k < item->ArgCount(); ++k) {
      if (const TfsSourcePos& pos = item->Arg(k)->SourcePosValue(); !pos.Empty()) FParser->SetBuildErrorPos(pos);
      CheckAssignment(ref->Params(k), item->Arg(k));
    }
  }
  // A call reads its arguments through what Finish found (a plain call's argument roots):
  // found again with the defaults, or a left-out parameter would keep the previous call's value.
  if (defaulted) D->Finish();
}

// ---------------------------------------------------------------- entry points

void TfsILParser::BuildProgram() {
  TfsILBuilder builder(this);
  builder.BuildProgram();
}

TfsDesignator* BuildLateDesignator(TfsScript* Script, const TfsXMLItem* Xml) {
  TfsScript* root = RootOf(Script);
  TfsILParser parser(root);
  TfsILBuilder builder(&parser);
  TfsXMLItem copy;
  copy.CopyFrom(Xml);
  return builder.BuildDesignator(&copy, Script, dmPlain);
}
