// The report's script binding: the names a report adds to its script, expression evaluation
// through the cache of compiled expressions, and the script events of report objects.
#include "report/frxDBSet.h"
#include "report/frxReport.h"

#include "core/Format.h"
#include "core/ObjectHandles.h"
#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/frxBands.h"
#include "report/frxClassBases.h"
#include "report/frxExpressionCache.h"
#include "report/frxRes.h"
#include "report/frxShapes.h"
#include "report/frxVariables.h"
#include "report/frxView.h"
#include "script/fs_iinterpreter.h"

#include <cctype>

namespace {

// What a report stamps on the names it registers, so the next compile drops them again.
TfsOwnerTag TagOf(const TfrxReport* Report) { return reinterpret_cast<TfsOwnerTag>(Report); }

// Whether the text can name a script variable: identifier characters only. Expressions, the
// common case, skip the symbol-table search.
bool CanBeIdentifier(const String& Name) {
  // An empty name must be refused here, because the loop below would accept it without testing a
  // character.
  if (Name.empty()) return false;
  // Reading bytes as unsigned keeps isalnum within its defined range. Bytes from 128 up pass, so
  // names with non-ASCII letters reach the lookup. A leading digit passes too, as this is a filter
  // and not a syntax check.
  for (unsigned char c : Name)
    if (!(std::isalnum(c) || c == '_' || c >= 128)) return false;
  return true;
}

// The longest system variable is "TotalPages#".
constexpr std::size_t kLongestSystemVariable = 11;

// The comparison is case-sensitive, so the caller passes the name in upper case.
bool IsAggregateName(const String& Name) {
  static const char* const kNames[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
  for (const char* n : kNames)
    if (Name == n) return true;
  return false;
}

}  // namespace

void TfrxReport::SetEngine(std::unique_ptr<TfrxCustomEngine> Value) {
  // Engine and page store point at each other without owning, so either setter has to refresh both
  // links. A null engine is handed on as well, which clears the store's pointer.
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
  // Setting the flag also stops a script that is running now; clearing it only resets the flag.
  if (Value) FScript->StopRun();
}

// ---- compiling

bool TfrxReport::CompileReportScript() {
  // Cached expressions were compiled against the names of the previous compile, which are dropped
  // below.
  FExpressionCache->Clear();
  FExpressionCache->SetScriptLanguage(FScriptLanguage);
  if (FEngine) FEngine->RowNotifyList().clear();

  TfsScript* s = FScript.get();
  // Dropping by tag removes what this report registered last time, so compiling again does not
  // register the same names twice.
  s->DropOwnerItems(TagOf(this));
  // The variable belongs to the dropped items. Until it is looked up again, null makes
  // SetCurrentValue do nothing.
  FValueVariable = nullptr;
  s->SetOwnerTag(TagOf(this));
  s->SetRunRoot(true);
  // The tag is cleared on each way out, exceptions included, so names registered later by others
  // are not taken for this report's.
  TScopeExit untag([s] { s->SetOwnerTag(0); });

  for (TfrxComponent* c : AllObjects()) {
    c->SetIsDesigning(false);
    c->PrepareForRun();
    if (auto* picture = dynamic_cast<TfrxPictureView*>(c)) picture->SetPictureChanged(false);
    // Unnamed objects are prepared like the others but cannot be reached from the script.
    if (!c->Name().empty()) s->RegisterObject(c->Name(), c);
  }
  s->RegisterObject("Report", this);
  // Without an engine or store the names exist and hold nil, so a script still compiles.
  if (FEngine)
    s->RegisterObject("Engine", FEngine.get());
  else
    s->RegisterVariable("Engine", "TfrxCustomEngine", Variant(0));
  TfrxCustomOutline* outline = FPreviewPages ? FPreviewPages->Outline() : nullptr;
  if (outline)
    s->RegisterObject("Outline", outline);
  else
    s->RegisterVariable("Outline", "TfrxCustomOutline", Variant(0));
  s->RegisterVariable("Value", "Variant", Null());
  // The pointer is kept so that SetCurrentValue can store without a name search each time.
  FValueVariable = s->LookupLocalName("Value");

  s->RegisterFunction("function Get(Name: String): Variant",
                      [this](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
                        String name = VarToStr(C->ParamValue(0));
                        Variant v;
                        if (LookupValue(name, v)) return v;
                        // Text that is no known name may still be an aggregate call: for "sum (x)"
                        // p is 4, and "sum " trimmed and upper-cased is "SUM", so the whole text
                        // goes to Calc. Other unknown names are logged and give Null without
                        // raising.
                        std::size_t p = name.find('(');
                        if (p != String::npos && IsAggregateName(UpperCase(Trim(name.substr(0, p)))))
                          return Calc(name);
                        FErrors->Add(ReportResources()->TextOf("clUnknownVar") + " " + name);
                        return Null();
                      });
  s->RegisterFunction("procedure Set(Name: String; Value: Variant)",
                      [this](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
                        // This changes the report variables, which LookupValue consults after
                        // dataset fields, system variables and OnGetValue; a name found in one of
                        // those keeps hiding the value set here.
                        FVariables->SetVariables(VarToStr(C->ParamValue(0)), C->ParamValue(1));
                        return Null();
                      });
  // Macro functions get their arguments as source text; they are evaluated in the scope of
  // the procedure running now, so its locals are visible.
  auto scope = [this]() -> TfsScript* {
    TfsScript* local = FScript->ActiveLocalProgram();
    return local ? local : FScript.get();
  };
  s->RegisterFunction("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant",
                      [this, scope](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
                        TfsScript* at = scope();
                        Variant cond = Calc(VarToStr(C->ParamValue(0)), at);
                        // A Null or empty condition counts as false. Only the chosen branch is
                        // evaluated, so in IIF(a = 0, 0, 1 / a) with a = 0 the division never
                        // runs.
                        bool chosen = !VarIsNull(cond) && !VarIsEmpty(cond) && cond.AsBoolean();
                        return Calc(VarToStr(C->ParamValue(chosen ? 1 : 2)), at);
                      });
  auto aggregate = [this, scope](const String& Name, bool HasExpr) {
    // Name and HasExpr are captured by value because this closure stays registered after the
    // factory call has returned.
    return [this, scope, Name, HasExpr](TObject*, TClass, const String&, TfsMethodHelper* C) -> Variant {
      TfsScript* at = scope();
      // COUNT has no expression, so its band and flags are parameters 0 and 1; for the others they
      // are 1 and 2.
      int first = HasExpr ? 1 : 0;
      auto operand = [&](int i) {
        String text = Trim(VarToStr(C->ParamValue(i)));
        return text.empty() ? Variant(0) : Calc(text, at);
      };
      Variant band = operand(first), flags = operand(first + 1);
      // The expression is passed on as source text, not as a value, since the engine has to
      // aggregate it over rows.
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

  // The source is compiled last, when the names it may use are all registered.
  s->SetLines(FScriptText.get());
  s->SetSyntaxType(FScriptLanguage);
  if (s->CompileSource()) return true;
  FErrors->Add(Format(ReportResources()->TextOf("clScrError"), {s->CompileErrorPos(), s->CompileError()}));
  return false;
}

// ---- values

Variant TfrxReport::Calc(const String& Expression, TfsScript* AScript) {
  if (!AScript) AScript = FScript.get();
  Variant value;
  // Plain names are answered without compiling; only text that LookupValue does not know reaches
  // the cache.
  if (LookupValue(Expression, value)) return value;
  String error;
  FExpressionCache->Calc(Expression, error, value, AScript);
  // An error is both collected and thrown. The object being processed is put in front when known,
  // as in "Memo1: " followed by the message.
  if (!error.empty()) {
    if (!FCurrentObjectName.empty()) error = FCurrentObjectName + ": " + error;
    FErrors->Add(error);
    throw Exception(error);
  }
  return value;
}

bool TfrxReport::LookupValue(const String& Name, Variant& Value) {
  // The first source that knows the name wins: dataset field, system variable, OnGetValue, report
  // variable, script variable. Value is Null when none does.
  Value = Null();
  TfrxDataSet* ds = nullptr;
  String field;
  SplitDataSetField(Name, ds, field);
  if (ds && !field.empty()) {
    Value = ds->GetValue(field);
    // A Null field still counts as found. With ConvertNulls it becomes 0, an empty string or false
    // by field type; other types stay Null.
    if (VarIsNull(Value) && FEngineOptions->ConvertNulls()) {
      switch (ds->GetFieldType(field)) {
        case fftNumeric: Value = Variant(0); break;
        case fftString: Value = Variant(String()); break;
        case fftBoolean: Value = Variant(false); break;
      }
    }
    return true;
  }

  // Longer text cannot be a system variable and skips the search. The case numbers are positions
  // in FSystemVariables, so the order of that list and of these cases must change together.
  switch (Name.size() <= kLongestSystemVariable ? FSystemVariables->IndexOf(Name) : -1) {
    case 0: Value = Variant::FromDate(FEngine ? FEngine->StartDate() : 0); return true;
    case 1: Value = Variant::FromDate(FEngine ? FEngine->StartTime() : 0); return true;
    case 2:
      // Counts from the first page of this run: CurPage 4 with FirstPage 2 gives 3, while the next
      // case gives 5.
      Value = Variant(FPreviewPages ? FPreviewPages->CurPage() - FPreviewPages->FirstPage() + 1 : 1);
      return true;
    case 3: Value = Variant(FPreviewPages ? FPreviewPages->CurPage() + 1 : 1); return true;
    case 4:
      Value = Variant((FEngine ? FEngine->TotalPages() : 0) - (FPreviewPages ? FPreviewPages->FirstPage() : 0));
      return true;
    case 5: Value = Variant(FEngine ? FEngine->TotalPages() : 0); return true;
    case 6: Value = Variant(FEngine ? FEngine->CurRow() : 0); return true;
    case 7: Value = Variant(FEngine ? FEngine->CurRowThrough() : 0); return true;
    default: break;
  }

  if (OnGetValue.Assigned()) {
    Variant v;
    OnGetValue(Name, v);
    // A handler that leaves v empty declines the name and the search goes on; Null is accepted as
    // an answer.
    if (!VarIsEmpty(v)) {
      Value = v;
      return true;
    }
  }

  int i = FVariables->FindIndex(Name);
  if (i >= 0) {
    Variant v = FVariables->ItemAt(i)->Value();
    // A string variable holds an expression, so "2 + 3" yields 5 and may name other variables.
    // Text containing a CR LF is returned literally.
    if (VarIsStr(v) && VarToStr(v).find("\r\n") == String::npos)
      Value = Calc(VarToStr(v));
    else
      Value = v;
    return true;
  }

  if (TfsCustomVariable* var = CanBeIdentifier(Name) ? FScript->LookupLocalName(Name) : nullptr) {
    Value = var->FetchValue();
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
  // An empty name means no handler is attached. Without Force, events run only while the engine is
  // running.
  if (ProcName.empty() || (!Force && !(FEngine && FEngine->Running()))) return;
  FScript->InvokeFunction(ProcName, VarArrayOf({Variant(HandleOf(Object))}));
}

void TfrxReport::RunScriptEventWithParams(const String& ProcName, Variant& Params, bool Force) {
  if (ProcName.empty() || (!Force && !(FEngine && FEngine->Running()))) return;
  // Params is passed by reference so that the caller can read back what the procedure changed.
  FScript->InvokeFunctionVarParams(ProcName, Params);
}

void TfrxReport::FireBeforePrint(TfrxReportComponent* Object) {
  // The host's handler runs before the script's, so the script sees the object as the handler left
  // it.
  if (OnBeforePrint.Assigned()) OnBeforePrint(Object);
  RunScriptEvent(Object, Object->OnBeforePrint());
}

void TfrxReport::FireAfterPrint(TfrxReportComponent* Object) {
  if (OnAfterPrint.Assigned()) OnAfterPrint(Object);
  RunScriptEvent(Object, Object->OnAfterPrint());
}

void TfrxReport::FirePreviewClick(TfrxView* View, int Button, int Shift, bool& Modified) {
  Variant params = VarArrayOf({Variant(HandleOf(View)), Variant(Button), Variant(Shift), Variant(Modified)});
  // Forced, because a click in the preview comes when the engine need not be running.
  RunScriptEventWithParams(View->OnPreviewClick(), params, true);
  // Element 3 is Modified, the last of the four parameters counted from 0. The host handler below
  // runs after the script and receives the updated flag.
  if (!View->OnPreviewClick().empty()) Modified = params.GetElement({3}).AsBoolean();
  if (OnClickObject.Assigned()) OnClickObject(View, Button, Shift, Modified);
}
