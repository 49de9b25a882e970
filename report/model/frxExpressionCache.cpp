/*
 * Compiles expression texts into small one-function scripts and runs them on request. Two stores
 * work together: FItems holds the compiled functions sorted by upper-case text, and FBindings
 * holds one binding for each exact text, found through a hash index. Both forms of Calc go through
 * Compiled to get an entry and then through Run; a binding remembers its entry and skips the
 * search next time. Bindings point into FItems without owning anything there, so entries are
 * removed only by Clear, which drops the bindings too.
 */
#include "report/model/frxExpressionCache.h"

#include "core/Scope.h"
#include "core/StrUtils.h"
#include "core/StringList.h"
#include "core/SysUtils.h"
#include "report/common/frxRes.h"
#include "script/fs_iinterpreter.h"

#include <algorithm>
#include <functional>
#include <string_view>

// Function is looked up in Script, so the two must be kept together. It is set before an entry
// joins the cache, so Run can use it unchecked.
struct TfrxCompiledExpression {
  String Key;   // the text folded to upper case
  String Name;  // "fr3f" + n
  std::unique_ptr<TfsScript> Script;
  TfsCustomVariable* Function = nullptr;
};

TfrxExpressionWork gExpressionWork;

namespace {

// The one function an expression compiles to, in the language's own words.
bool WrapperText(const String& Language, const String& Name, const String& Expr, String& Text) {
  // In PascalScript, "1+2" under the name fr3f0 becomes "function fr3f0: Variant; begin Result :=
  // 1+2 end; begin end.". For an unknown language Text is left untouched.
  if (SameText(Language, "PascalScript"))
    Text = "function " + Name + ": Variant; begin Result := " + Expr + " end; begin end.";
  else if (SameText(Language, "C++Script"))
    Text = "Variant " + Name + "() { return " + Expr + "; } {}";
  else if (SameText(Language, "BasicScript"))
    Text = "function " + Name + "\r\nreturn " + Expr + "\r\nend function";
  else if (SameText(Language, "JScript"))
    Text = "function " + Name + "() { return " + Expr + "; }";
  else
    return false;
  return true;
}

}  // namespace

TfrxExpressionCache::TfrxExpressionCache(TfsScript* MainScript) : FMainScript(MainScript) {}

TfrxExpressionCache::~TfrxExpressionCache() = default;

std::size_t TfrxExpressionCache::Find(const String& Key, bool& Found) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), Key,
                             [](const std::unique_ptr<TItem>& I, const String& K) { return I->Key < K; });
  // The search stops at the first key not less than Key, which is either the match or the place
  // where inserting keeps the order.
  Found = it != FItems.end() && (*it)->Key == Key;
  return static_cast<std::size_t>(it - FItems.begin());
}

String TfrxExpressionCache::FunctionNameOf(const String& Expr) const {
  bool found = false;
  std::size_t i = Find(AnsiUpperCase(Expr), found);
  return found ? FItems[i]->Name : String();
}

void TfrxExpressionCache::Clear() {
  FBindings.clear();
  FBindingIndex.clear();
  FRetired.clear();
  FItems.clear();
  // Moves on even when nothing was stored, unlike Retire.
  ++FGeneration;
}

void TfrxExpressionCache::Retire() {
  if (FBindings.empty()) return;
  // Only the owning pointers move; the bindings stay at their addresses, so references handed out
  // by Bind remain good. FItems is untouched, so a text bound afresh finds its function without
  // compiling.
  for (auto& bound : FBindings) FRetired.push_back(std::move(bound));
  FBindings.clear();
  FBindingIndex.clear();
  ++FGeneration;
}

// Takes the first free slot from the hash position on, wrapping round at the end. The index must
// already have a power-of-two size and a free slot, or the mask is wrong or the loop does not end;
// Bind sees to both.
void TfrxExpressionCache::IndexBinding(std::size_t Hash, TfrxBoundExpression* Bound) {
  const std::size_t mask = FBindingIndex.size() - 1;
  std::size_t at = Hash & mask;
  while (FBindingIndex[at].Bound) at = (at + 1) & mask;
  FBindingIndex[at] = {Hash, Bound};
}

TfrxBoundExpression& TfrxExpressionCache::Bind(const String& Text, bool& Fresh) {
  const std::size_t hash = std::hash<std::string_view>()(Text);
  if (!FBindingIndex.empty()) {
    const std::size_t mask = FBindingIndex.size() - 1;
    // A free slot ends the search, which is why the index must never fill up.
    for (std::size_t at = hash & mask; TfrxBoundExpression* bound = FBindingIndex[at].Bound; at = (at + 1) & mask)
      if (FBindingIndex[at].Hash == hash && bound->Text() == Text) {
        Fresh = false;
        return *bound;
      }
  }
  // A new text: the index grows to stay at most half full.
  if (2 * (FBindings.size() + 1) > FBindingIndex.size()) {
    // The first binding makes 16 slots; the ninth needs 18 and doubles them to 32. The mask
    // changes with the size, so all earlier bindings are placed again.
    FBindingIndex.assign(std::max<std::size_t>(16, FBindingIndex.size() * 2), TBindingSlot());
    for (const auto& bound : FBindings) IndexBinding(std::hash<std::string_view>()(bound->Text()), bound.get());
  }
  FBindings.push_back(std::make_unique<TfrxBoundExpression>(Text));
  IndexBinding(hash, FBindings.back().get());
  Fresh = true;
  return *FBindings.back();
}

TfrxExpressionCache::TItem* TfrxExpressionCache::Compiled(const String& Expr, String& ErrorText, TfsScript* Script) {
  String key = AnsiUpperCase(Expr);
  bool found = false;
  std::size_t index = Find(key, found);
  // A hit ignores Script, since Run sets the parent anew each time.
  if (found) return FItems[index].get();
  ++ExpressionWork().Compiles;
  auto fresh = std::make_unique<TItem>();
  fresh->Key = std::move(key);
  // Entries leave only all together, so the count gives a name no other entry has. A failed
  // compile adds no entry and uses up no number.
  fresh->Name = "fr3f" + IntToStr(static_cast<int>(FItems.size()));
  fresh->Script = std::make_unique<TfsScript>(nullptr);
  TfsScript* s = fresh->Script.get();
  s->SetHighByteIdentChars(true);
  s->SetParentScript(Script);
  s->SetSyntaxType(FScriptLanguage);
  String text;
  if (WrapperText(FScriptLanguage, fresh->Name, Expr, text)) s->Lines()->SetText(text);
  bool compiled = false;
  String message;
  try {
    compiled = s->CompileSource();
    message = s->CompileError();
  } catch (const Exception& E) {
    // A language nobody registered is a compile failure of this expression, not of the run.
    message = E.Message();
  }
  if (compiled) fresh->Function = s->LookupLocalName(fresh->Name);
  if (!fresh->Function) {
    // The script compiled but holds no function of the expected name, so there is no compiler
    // message to show.
    if (compiled) message = "'" + fresh->Name + "' not compiled";
    ErrorText = ReportResources()->TextOf("clExprError") + " '" + Expr + "': " + message;
    return nullptr;
  }
  TItem* item = fresh.get();
  // The entry is owned through a pointer, so inserting it moves no other entry and the bindings'
  // FCompiled pointers stay valid.
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(index), std::move(fresh));
  return item;
}

void TfrxExpressionCache::Run(TItem* Item, String& ErrorText, Variant& Value, TfsScript* Script) {
  // One function may be asked for from different procedures, so its parent is set for each run.
  Item->Script->SetParentScript(Script);
  const bool runRoot = FMainScript->RunRoot();
  FMainScript->SetRunRoot(false);
  // Puts back the earlier value rather than true, so that nested runs leave the outer one's
  // setting alone.
  TScopeExit restore([this, runRoot] { FMainScript->SetRunRoot(runRoot); });
  try {
    Value = Item->Function->FetchValue();
  } catch (const Exception& E) {
    ErrorText = E.Message();
    Value = Null();
  }
}

void TfrxExpressionCache::Calc(const String& Expr, String& ErrorText, Variant& Value, TfsScript* Script) {
  ErrorText.clear();
  Value = Null();
  if (TItem* item = Compiled(Expr, ErrorText, Script)) Run(item, ErrorText, Value, Script);
}

void TfrxExpressionCache::Calc(TfrxBoundExpression& Expr, String& ErrorText, Variant& Value, TfsScript* Script) {
  ErrorText.clear();
  Value = Null();
  // After a failure FCompiled stays null, so the next evaluation compiles again and reports the
  // error again.
  if (!Expr.FCompiled) Expr.FCompiled = Compiled(Expr.Text(), ErrorText, Script);
  if (Expr.FCompiled) Run(Expr.FCompiled, ErrorText, Value, Script);
}

void TfrxExpressionCache::Prepare(TfrxBoundExpression& Expr, TfsScript* Script) {
  String ignored;
  if (!Expr.FCompiled) Expr.FCompiled = Compiled(Expr.Text(), ignored, Script);
}
