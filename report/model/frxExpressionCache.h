#pragma once
// The compiled bracketed expressions of a report: each distinct text (letter case ignored) is
// compiled once into a function of its own and afterwards only run, until Clear.
//
// A text that is evaluated again and again (a text object's bracketed expression, a group's
// condition, an aggregate's expression, a Get with a constant name, a macro function's
// argument) is bound once into a TfrxBoundExpression: a data-set field becomes its data set
// and field name, a system variable its number, any other text keeps its script variable or
// its compiled function. Evaluating a binding reads no text: the report asks its program
// (OnGetValue) and its variables by the name, as it asks them for any text, and nothing else.
// Bindings live until Clear (the next compile of the report's script), which moves
// Generation on, so that whoever keeps one knows to bind again.
// Declares TfrxBoundExpression, TfrxExpressionCache and the counters of work on texts.
#include "core/System.h"
#include "core/Variant.h"

#include <memory>
#include <unordered_map>
#include <vector>

class TfrxDataSet;
class TfsScript;
class TfsCustomVariable;
// One compiled expression: its function and the script it lives in (frxExpressionCache.cpp).
struct TfrxCompiledExpression;

// The work done on expression texts, counted for tests that show it is not done per row.
struct TfrxExpressionWork {
  long Splits = 0;       // a text split into data set and field (SplitDataSetField)
  long Scans = 0;        // a text object's text scanned for its bracketed expressions
  long TextLookups = 0;  // an expression evaluated from its text (TfrxReport::Calc of a text)
  long Compiles = 0;     // an expression compiled into a function
};
extern TfrxExpressionWork gExpressionWork;
inline TfrxExpressionWork& ExpressionWork() { return gExpressionWork; }

class TfrxBoundExpression {
public:
  enum TKind { bkField, bkSystemVariable, bkNamed };

  explicit TfrxBoundExpression(const String& AText) : FText(AText) {}
  const String& Text() const { return FText; }

  TKind Kind = bkNamed;
  // bkField: the data set and the field's name.
  TfrxDataSet* DataSet = nullptr;
  String Field;
  // bkSystemVariable: the position in the report's SystemVariables.
  int SystemVariable = -1;
  // bkNamed: the script variable of that name, when the script has one; looked for again once
  // when the binding is first evaluated without one.
  TfsCustomVariable* ScriptVariable = nullptr;
  bool LookedForVariable = false;

private:
  friend class TfrxExpressionCache;
  String FText;
  // The compiled function's entry of the cache, once compiled.
  TfrxCompiledExpression* FCompiled = nullptr;
};

class TfrxExpressionCache : public TObject {
public:
  // MainScript: the report's script, whose RunRoot is cleared while an expression runs.
  explicit TfrxExpressionCache(TfsScript* MainScript);
  ~TfrxExpressionCache() override;

  // The language expressions are compiled in; the report copies its own before each compile.
  const String& ScriptLanguage() const { return FScriptLanguage; }
  void SetScriptLanguage(const String& Value) { FScriptLanguage = Value; }

  // The value of Expr, evaluated with Script as the parent of its function (the procedure
  // running now when a macro function asks, else the report's script). A text that does not
  // compile, or fails while it runs with a general error, leaves ErrorText and Value Null.
  void Calc(const String& Expr, String& ErrorText, Variant& Value, TfsScript* Script);
  // The same for a binding: its function is found (compiled) once and kept with it.
  void Calc(TfrxBoundExpression& Expr, String& ErrorText, Variant& Value, TfsScript* Script);
  // Compiles the binding's function ahead of its first use; a text that does not compile
  // stays uncompiled, and says so when it is first evaluated.
  void Prepare(TfrxBoundExpression& Expr, TfsScript* Script);
  // Forgets every compiled expression and every binding.
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  // The function name the expression was compiled under ("fr3f0" ...); '' when not compiled.
  String FunctionNameOf(const String& Expr) const;

  // The binding of Text (exactly as written), made on the first request; Fresh tells the
  // caller to fill it in.
  TfrxBoundExpression& Bind(const String& Text, bool& Fresh);
  // Moves on with every Clear and Retire: a binding kept from an earlier generation is gone.
  unsigned Generation() const { return FGeneration; }
  // The report's data sets changed: texts are bound afresh from now on. The bindings made so
  // far stay valid until Clear, for an evaluation under way.
  void Retire();

private:
  using TItem = TfrxCompiledExpression;
  // Index of the expression, or where it would go (Found false).
  std::size_t Find(const String& Key, bool& Found) const;
  // The compiled entry of Expr: found, or compiled and added; nullptr with ErrorText when it
  // does not compile.
  TItem* Compiled(const String& Expr, String& ErrorText, TfsScript* Script);
  void Run(TItem* Item, String& ErrorText, Variant& Value, TfsScript* Script);

  TfsScript* FMainScript;
  String FScriptLanguage = "PascalScript";
  // Sorted by the folded text; each entry keeps the script its function lives in, so a
  // function stays callable while later expressions compile.
  std::vector<std::unique_ptr<TItem>> FItems;
  // The bindings of this generation, and an open-addressed index of them over a power of two
  // by the hash of their text: a text asked for on every row is found with one probe of a
  // small array, its hash compared before its text.
  struct TBindingSlot {
    std::size_t Hash = 0;
    TfrxBoundExpression* Bound = nullptr;  // nullptr: free
  };
  std::vector<std::unique_ptr<TfrxBoundExpression>> FBindings;
  std::vector<TBindingSlot> FBindingIndex;  // empty, or a power of two over twice the bindings
  void IndexBinding(std::size_t Hash, TfrxBoundExpression* Bound);
  std::vector<std::unique_ptr<TfrxBoundExpression>> FRetired;
  unsigned FGeneration = 1;
};
