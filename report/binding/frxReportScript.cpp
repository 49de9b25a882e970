// The report's script binding: the names a report adds to its script, expression evaluation
// through the cache of compiled expressions, and the script events of report objects.
#include "report/model/frxDBSet.h"
#include "report/model/frxReport.h"
#include "report/binding/frxAggregate.h"

#include "core/Format.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/model/frxBands.h"
#include "report/model/frxClassBases.h"
#include "report/model/frxExpressionCache.h"
#include "report/model/frxMemoView.h"
#include "report/common/frxRes.h"
#include "report/model/frxShapes.h"
#include "report/model/frxVariables.h"
#include "report/model/frxView.h"
#include "script/fs_iinterpreter.h"

#include <algorithm>
#include <cctype>

namespace {

// What a report stamps on the names it registers, so the next compile drops them again.
TfsOwnerTag TagOf(const TfrxReport* Report) { return reinterpret_cast<TfsOwnerTag>(Report); }

// Whether the text can name a script variable: identifier characters only. Expressions, the
// common case, skip the symbol-table search.
bool CanBeIdentifier(const String& Name) {
  if (Name.empty()) return false;
  for (unsigned char c : Name)
    if (!(std::isalnum(c) || c == '_' || c >= 128)) return false;
  return true;
}

// The longest system variable is "TotalPages#"; SystemValue answers the first eight.
constexpr std::size_t kLongestSystemVariable = 11;
constexpr int kSystemVariableCount = 8;

// A field's value, Null turned into its type's empty value when the report says so.
void FieldValue(TfrxReport* Report, TfrxDataSet* DataSet, const String& Field, Variant& Value) {
  Value = DataSet->GetValue(Field);
  if (VarIsNull(Value) && Report->EngineOptions()->ConvertNulls()) {
    switch (DataSet->GetFieldType(Field)) {
      case fftNumeric: Value = Variant(0); break;
      case fftString: Value = Variant(String()); break;
      case fftBoolean: Value = Variant(false); break;
    }
  }
}

// The system variable at Index of SystemVariables.
bool SystemValue(TfrxReport* Report, int Index, Variant& Value) {
  TfrxCustomEngine* engine = Report->Engine();
  TfrxCustomPreviewPages* pages = Report->PreviewPages();
  switch (Index) {
    case 0: Value = Variant::FromDate(engine ? engine->StartDate() : 0); return true;
    case 1: Value = Variant::FromDate(engine ? engine->StartTime() : 0); return true;
    case 2: Value = Variant(pages ? pages->CurPage() - pages->FirstPage() + 1 : 1); return true;
    case 3: Value = Variant(pages ? pages->CurPage() + 1 : 1); return true;
    case 4: Value = Variant((engine ? engine->TotalPages() : 0) - (pages ? pages->FirstPage() : 0)); return true;
    case 5: Value = Variant(engine ? engine->TotalPages() : 0); return true;
    case 6: Value = Variant(engine ? engine->CurRow() : 0); return true;
    case 7: Value = Variant(engine ? engine->CurRowThrough() : 0); return true;
    default: return false;
  }
}

// What a call of Get, or of a macro function, keeps for its place in the source: the texts it
// was called with there and their bindings, for the compile they were bound in.
struct TBoundArguments : TfsCallSiteData {
  unsigned Generation = 0;
  std::vector<String> Texts;
  std::vector<TfrxBoundExpression*> Bound;
};

// The binding of Text as argument Index of the call being made: the one the call site keeps
// when it was called with the same text in this compile, else a new one it keeps from now on.
// Site is the call's CallSiteData (nullptr for a call from no place in the source); only the
// report's own functions keep data at their call sites, each of its own kind.
TfrxBoundExpression& BoundArgument(TfrxReport* Report, std::unique_ptr<TfsCallSiteData>* Site, int Index,
                                   const String& Text) {
  const unsigned generation = Report->ExpressionCache()->Generation();
  if (!Site) return Report->BindExpression(Text);
  if (!*Site) *Site = std::make_unique<TBoundArguments>();
  auto& kept = static_cast<TBoundArguments&>(**Site);
  if (kept.Generation != generation) {
    kept.Generation = generation;
    kept.Texts.clear();
    kept.Bound.clear();
  }
  const std::size_t i = static_cast<std::size_t>(Index);
  if (i >= kept.Texts.size()) {
    kept.Texts.resize(i + 1);
    kept.Bound.resize(i + 1, nullptr);
  }
  if (!kept.Bound[i] || kept.Texts[i] != Text) {
    kept.Texts[i] = Text;
    kept.Bound[i] = &Report->BindExpression(Text);
  }
  return *kept.Bound[i];
}

}  // namespace

void TfrxReport::SetEngine(std::unique_ptr<TfrxCustomEngine> Value) {
  FEngine = std::move(Value);
  if (FEngine) FEngine->SetPreviewPages(FPreviewPages.get());
  if (FPreviewPages) FPreviewPages->SetEngine(FEngine.get());
}

void TfrxReport::SetPreviewPages(std::unique_ptr<TfrxCustomPreviewPages> Value) {
  FPreviewPages = std::move(Value);
  if (FPreviewPages) FPreviewPages->SetEngine(FEngine.get());
  if (FEngine) FEngine->SetPreviewPages(FPreviewPages.get());
}

void TfrxReport::SetTerminated(bool Value) {
  FTerminated = Value;
  if (Value) FScript->StopRun();
}

// ---- compiling

bool TfrxReport::CompileReportScript() {
  FExpressionCache->Clear();
  FExpressionCache->SetScriptLanguage(FScriptLanguage);
  if (FEngine) FEngine->RowNotifyList().clear();

  TfsScript* s = FScript.get();
  s->DropOwnerItems(TagOf(this));
  FValueVariable = nullptr;
  s->SetOwnerTag(TagOf(this));
  s->SetRunRoot(true);
  TScopeExit untag([s] { s->SetOwnerTag(0); });

  const std::vector<TfrxComponent*>& objects = AllObjects();
  for (TfrxComponent* c : objects) {
    c->SetIsDesigning(false);
    c->PrepareForRun();
    if (auto* picture = dynamic_cast<TfrxPictureView*>(c)) picture->SetPictureChanged(false);
  }
  // The objects, then the report, its engine and its outline, are registered by name when the
  // program or an expression first names one (most are never named): an object of the name
  // comes first, as when every object was registered before the report's own names.
  TfrxCustomOutline* outline = FPreviewPages ? FPreviewPages->Outline() : nullptr;
  auto objectNamed = [this, s](const char* Name) {
    if (TfrxComponent* o = FindObject(Name)) s->RegisterObject(o->Name(), o);
  };
  for (const char* name : {"Report", "Engine", "Outline", "Value"}) objectNamed(name);
  // Without an engine or store the names exist and hold nil, so a script still compiles.
  if (!FEngine) s->RegisterVariable("Engine", "TfrxCustomEngine", Variant(0));
  if (!outline) s->RegisterVariable("Outline", "TfrxCustomOutline", Variant(0));
  s->RegisterVariable("Value", "Variant", Null());
  FValueVariable = s->LookupLocalName("Value");
  TfsObjectsOnDemand onDemand;
  onDemand.Tag = TagOf(this);
  // The objects of the compile that the report still holds: one freed since is not read.
  onDemand.List = [this, compiled = objects]() {
    std::vector<TfrxComponent*> held = AllObjects();
    std::sort(held.begin(), held.end());
    std::vector<std::pair<String, TObject*>> list;
    list.reserve(compiled.size() + 3);
    for (TfrxComponent* c : compiled)
      if (std::binary_search(held.begin(), held.end(), c)) list.emplace_back(c->Name(), c);
    list.emplace_back("Report", this);
    if (FEngine) list.emplace_back("Engine", FEngine.get());
    if (TfrxCustomOutline* now = FPreviewPages ? FPreviewPages->Outline() : nullptr) list.emplace_back("Outline", now);
    return list;
  };
  onDemand.Alive = [this](const String& Name, TObject* Object) {
    if (Object == this) return true;
    if (Object == FEngine.get()) return SameText(Name, "Engine");
    if (FPreviewPages && Object == FPreviewPages->Outline()) return SameText(Name, "Outline");
    return FindObject(Name) == Object;
  };
  s->RegisterObjectsOnDemand(std::move(onDemand));

  s->RegisterFunction("function Get(Name: String): Variant",
                      [this](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
                        String name = VarToStr(C->ParamValue(0));
                        Variant v;
                        if (LookupValue(BoundArgument(this, C->CallSiteData(), 0, name), v)) return v;
                        std::size_t p = name.find('(');
                        if (p != String::npos && IsAggregateName(UpperCase(Trim(name.substr(0, p)))))
                          return Calc(name);
                        FErrors->Add(ReportResources()->TextOf("clUnknownVar") + " " + name);
                        return Null();
                      });
  s->RegisterFunction("procedure Set(Name: String; Value: Variant)",
                      [this](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
                        FVariables->SetVariables(VarToStr(C->ParamValue(0)), C->ParamValue(1));
                        return Null();
                      });
  // Macro functions get their arguments as source text; they are evaluated in the scope of
  // the procedure running now, so its locals are visible.
  auto scope = [this]() -> TfsScript* {
    TfsScript* local = FScript->ActiveLocalProgram();
    return local ? local : FScript.get();
  };
  // Each argument text is bound once where the call stands in the source.
  s->RegisterFunction("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                      [this, scope](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
                        std::unique_ptr<TfsCallSiteData>* site = C->CallSiteData();
                        TfsScript* at = scope();
                        Variant cond = Calc(BoundArgument(this, site, 0, VarToStr(C->ParamValue(0))), at);
                        bool chosen = !VarIsNull(cond) && !VarIsEmpty(cond) && cond.AsBoolean();
                        int branch = chosen ? 1 : 2;
                        return Calc(BoundArgument(this, site, branch, VarToStr(C->ParamValue(branch))), at);
                      });
  auto aggregate = [this, scope](const String& Name, bool HasExpr) {
    return [this, scope, Name, HasExpr](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
      std::unique_ptr<TfsCallSiteData>* site = C->CallSiteData();
      TfsScript* at = scope();
      int first = HasExpr ? 1 : 0;
      auto operand = [&](int i) {
        String text = Trim(VarToStr(C->ParamValue(i)));
        return text.empty() ? Variant(0) : Calc(BoundArgument(this, site, i, text), at);
      };
      Variant band = operand(first), flags = operand(first + 1);
      String expr = HasExpr ? VarToStr(C->ParamValue(0)) : String();
      if (!FEngine) return Null();
      auto* b = ObjectOf<TfrxBand>(VarIsNull(band) ? 0 : band.AsInteger());
      return FEngine->AggregateValue(Name, expr, b, VarIsNull(flags) ? 0 : flags.AsInteger());
    };
  };
  s->RegisterFunction("macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                      aggregate("SUM", true));
  s->RegisterFunction("macrofunction AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                      aggregate("AVG", true));
  s->RegisterFunction("macrofunction MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                      aggregate("MIN", true));
  s->RegisterFunction("macrofunction MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                      aggregate("MAX", true));
  s->RegisterFunction("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant",
                      aggregate("COUNT", false));

  s->SetLines(FScriptText.get());
  s->SetSyntaxType(FScriptLanguage);
  if (s->CompileSource()) {
    // Every text object's bracketed expressions are bound now, once: the records of the run
    // only evaluate them.
    for (TfrxComponent* c : AllObjects())
      if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c)) memo->BindExpressions();
    return true;
  }
  FErrors->Add(Format(ReportResources()->TextOf("clScrError"), {s->CompileErrorPos(), s->CompileError()}));
  return false;
}

// ---- values

Variant TfrxReport::Calc(const String& Expression, TfsScript* AScript) {
  // A text asked for again is found bound: it is split and looked up by its rules once.
  ++ExpressionWork().TextLookups;
  return Calc(BindExpression(Expression), AScript);
}

Variant TfrxReport::Calc(TfrxBoundExpression& Expression, TfsScript* AScript) {
  if (!AScript) AScript = FScript.get();
  Variant value;
  if (LookupValue(Expression, value)) return value;
  String error;
  FExpressionCache->Calc(Expression, error, value, AScript);
  if (!error.empty()) {
    if (!FCurrentObjectName.empty()) error = FCurrentObjectName + ": " + error;
    FErrors->Add(error);
    throw Exception(error);
  }
  return value;
}

TfrxBoundExpression& TfrxReport::BindExpression(const String& Expression, bool CompileNow) {
  bool fresh = false;
  TfrxBoundExpression& bound = FExpressionCache->Bind(Expression, fresh);
  if (!fresh) return bound;
  // The rules of LookupValue that depend on the text alone are decided here, once.
  TfrxDataSet* ds = nullptr;
  String field;
  SplitDataSetField(Expression, ds, field);
  if (ds && !field.empty()) {
    bound.Kind = TfrxBoundExpression::bkField;
    bound.DataSet = ds;
    bound.Field = field;
    return bound;
  }
  int system = Expression.size() <= kLongestSystemVariable ? FSystemVariables->IndexOf(Expression) : -1;
  if (system >= 0 && system < kSystemVariableCount) {
    bound.Kind = TfrxBoundExpression::bkSystemVariable;
    bound.SystemVariable = system;
    return bound;
  }
  bound.ScriptVariable = CanBeIdentifier(Expression) ? FScript->LookupLocalName(Expression) : nullptr;
  if (CompileNow && !bound.ScriptVariable) FExpressionCache->Prepare(bound, FScript.get());
  return bound;
}

namespace {

// Rules 3 and 4 of a name, which change while a report runs: the program's answer, then a
// report variable (one holding a one-line text holds an expression).
bool ProgramOrVariableValue(TfrxReport* Report, const String& Name, Variant& Value) {
  if (Report->OnGetValue.Assigned()) {
    Variant v;
    Report->OnGetValue(Name, v);
    if (!VarIsEmpty(v)) {
      Value = v;
      return true;
    }
  }
  TfrxVariables* variables = Report->Variables();
  int i = variables->Count() > 0 ? variables->FindIndex(Name) : -1;
  if (i < 0) return false;
  Variant v = variables->ItemAt(i)->Value();
  if (VarIsStr(v) && VarToStr(v).find("\r\n") == String::npos)
    Value = Report->Calc(Report->BindExpression(VarToStr(v)));
  else
    Value = v;
  return true;
}

}  // namespace

bool TfrxReport::LookupValue(const String& Name, Variant& Value) {
  // A name is looked up by the rules its binding decided; asked again, it is found bound.
  ++ExpressionWork().TextLookups;
  return LookupValue(BindExpression(Name), Value);
}

bool TfrxReport::LookupValue(TfrxBoundExpression& Expression, Variant& Value) {
  switch (Expression.Kind) {
    case TfrxBoundExpression::bkField: FieldValue(this, Expression.DataSet, Expression.Field, Value); return true;
    case TfrxBoundExpression::bkSystemVariable: return SystemValue(this, Expression.SystemVariable, Value);
    case TfrxBoundExpression::bkNamed: break;
  }
  if (ProgramOrVariableValue(this, Expression.Text(), Value)) return true;
  // A script variable registered after the binding was made is found at its first use.
  if (!Expression.ScriptVariable && !Expression.LookedForVariable) {
    Expression.LookedForVariable = true;
    if (CanBeIdentifier(Expression.Text())) Expression.ScriptVariable = FScript->LookupLocalName(Expression.Text());
  }
  if (Expression.ScriptVariable) {
    Value = Expression.ScriptVariable->FetchValue();
    return true;
  }
  Value = Null();
  return false;
}

void TfrxReport::SetCurrentValue(const Variant& Value) {
  if (FValueVariable) FValueVariable->StoreValue(Value);
}

// ---- events

void TfrxReport::RunScriptEvent(TObject* Object, const String& ProcName, bool Force) {
  if (ProcName.empty() || (!Force && !(FEngine && FEngine->Running()))) return;
  FScript->InvokeFunction(ProcName, VarArrayOf({Variant(HandleOf(Object))}));
}

void TfrxReport::RunScriptEventWithParams(const String& ProcName, Variant& Params, bool Force) {
  if (ProcName.empty() || (!Force && !(FEngine && FEngine->Running()))) return;
  FScript->InvokeFunctionVarParams(ProcName, Params);
}

void TfrxReport::FireBeforePrint(TfrxReportComponent* Object) {
  if (OnBeforePrint.Assigned()) OnBeforePrint(Object);
  RunScriptEvent(Object, Object->OnBeforePrint());
}

void TfrxReport::FireAfterPrint(TfrxReportComponent* Object) {
  if (OnAfterPrint.Assigned()) OnAfterPrint(Object);
  RunScriptEvent(Object, Object->OnAfterPrint());
}

void TfrxReport::FirePreviewClick(TfrxView* View, int Button, int Shift, bool& Modified) {
  Variant params = VarArrayOf({Variant(HandleOf(View)), Variant(Button), Variant(Shift), Variant(Modified)});
  RunScriptEventWithParams(View->OnPreviewClick(), params, true);
  if (!View->OnPreviewClick().empty()) Modified = params.GetElement({3}).AsBoolean();
  if (OnClickObject.Assigned()) OnClickObject(View, Button, Shift, Modified);
}
